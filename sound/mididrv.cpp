#include "sound/mididrv.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/str.h"
#include "common/system.h"

#include <ctype.h>
#include <string.h>

static const MidiDriverDescription s_musicDrivers[] = {
	{"auto", "Default", MD_AUTO, MDT_PCSPK | MDT_ADLIB | MDT_TOWNS | MDT_MIDI},
	{"null", "No music", MD_NULL, MDT_PCSPK | MDT_ADLIB | MDT_TOWNS | MDT_MIDI},
	{"adlib", "Adlib", MD_ADLIB, MDT_ADLIB},
	{"pcspk", "PC Speaker", MD_PCSPK, MDT_PCSPK},
	{"pcjr", "IBM PCjr", MD_PCJR, MDT_PCSPK},
	{"towns", "FM Towns", MD_TOWNS, MDT_TOWNS},
	{0, 0, MD_NULL, MDT_NONE}
};

// True when the first len characters of text begin name, in any letter case.
static bool beginsWithIgnoringCase(const char *name, const char *text, size_t len) {
	for (size_t i = 0; i < len; ++i) {
		if (!name[i] || tolower((byte)name[i]) != tolower((byte)text[i]))
			return false;
	}
	return true;
}

void MidiDriver::setPitchBendRange(byte channel, byte range) {
	const uint32 status = 0xB0 | (channel & 0x0F);
	send(status | (101 << 8) | (0 << 16));
	send(status | (100 << 8) | (0 << 16));
	send(status | (6 << 8) | ((uint32)range << 16));
	send(status | (38 << 8) | (0 << 16));
	send(status | (101 << 8) | (127 << 16));
	send(status | (100 << 8) | (127 << 16));
}

const MidiDriverDescription *MidiDriver::getAvailableDrivers() {
	return s_musicDrivers;
}

const MidiDriverDescription *MidiDriver::findDriverRow(const Common::String &name) {
	if (name.empty())
		return &s_musicDrivers[0];

	const char *text = name.c_str();
	const char *colon = strchr(text, ':');
	const size_t len = colon ? (size_t)(colon - text) : strlen(text);

	for (const MidiDriverDescription *md = s_musicDrivers; md->name; ++md) {
		if (beginsWithIgnoringCase(md->name, text, len))
			return md;
	}
	return &s_musicDrivers[0];
}

int MidiDriver::driverIdFromName(const Common::String &name) {
	return findDriverRow(name)->id;
}

int MidiDriver::getNativeMidiDriver() {
	return MD_NULL;
}

int MidiDriver::detectMusicDriver(int flags) {
	const MidiDriverDescription *md = findDriverRow(Common::ConfigManager::instance().get("music_driver"));
	if ((md->flags & flags) && md->id != MD_AUTO)
		return md->id;

	// Preferring MIDI means something only to an engine that plays MIDI; one
	// that asks for it alone plays nothing.
	if ((flags & MDT_PREFER_MIDI) && (flags & MDT_MIDI)) {
		const int native = getNativeMidiDriver();
		if (native != MD_NULL && native != MD_AUTO)
			return native;
	}

	if (flags & MDT_TOWNS)
		return MD_TOWNS;
	if (flags & MDT_ADLIB)
		return MD_ADLIB;
	if (flags & MDT_PCSPK)
		return MD_PCJR;
	if (flags & MDT_MIDI)
		return getNativeMidiDriver();
	return MD_NULL;
}

MidiDriver *MidiDriver::createMidi(int midiDriver) {
	switch (midiDriver) {
	case MD_NULL:
		return createNullMidiDriver();
	case MD_ADLIB:
		return createAdlibMidiDriver(g_system->getMixer());
	case MD_TOWNS:
		return createYM2612MidiDriver(g_system->getMixer());
	case MD_PCSPK:
	case MD_PCJR:
		return 0;
	default:
		error("Invalid midi driver selected");
	}
}

const char *MidiDriver::getErrorName(int errorCode) {
	static const char *const names[] = {
		"No error",
		"Cannot connect",
		"Streaming not available",
		"Device not available",
		"Driver already open"
	};
	if (errorCode < 0 || errorCode >= (int)ARRAYSIZE(names))
		return "Unknown Error";
	return names[errorCode];
}
