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

// The General MIDI program that sounds most like each MT-32 program.
const byte MidiDriver::mt32ToGm[128] = {
	//  0    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15
	   0,   1,   0,   4,   5,   4,   5,   3,  16,  17,  18,  18,  19,  19,  20,  21,  // 0x
	   6,   6,   6,   7,   7,   7,   8,   8,  62,  63,  62,  63,  38,  39,  38,  39,  // 1x
	  88,  90,  52,  98,  97,  99,  89,  85, 102,  96,  68,  95,  81,  87,  91,  80,  // 2x
	  48,  48,  49,  45,  40,  40,  42,  42,  43,  46,  46,  24,  25,  26,  27, 104,  // 3x
	  32,  32,  33,  34,  36,  37,  35,  35,  73,  73,  72,  72,  74,  75,  64,  65,  // 4x
	  66,  67,  71,  71,  68,  69,  70,  22,  56,  59,  57,  57,  60,  60,  58,  61,  // 5x
	  61,  11,  11,  12,  14,   9,  14,  13,  12, 107, 111,  77,  78,  78,  76, 121,  // 6x
	  47, 117, 118, 118, 118, 116, 115, 119, 115, 112,  55, 124, 123, 100,  98, 101   // 7x
};

// The inverse of mt32ToGm, made from it: a General MIDI program that some
// MT-32 programs map to takes the lowest of them. One that none maps to
// (35 of the 128) takes the inverse of the nearest program of its own
// family of eight that has one, the lower on a tie; every family has one.
// So mt32ToGm[gmToMt32[g]] is g wherever g has an MT-32 sound, and an
// instrument of g's family otherwise.
const byte MidiDriver::gmToMt32[128] = {
	//  0    1    2    3    4    5    6    7    8    9   10   11   12   13   14   15
	   0,   1,   1,   7,   3,   4,  16,  19,  22, 101, 101,  97,  99, 103, 100, 100,  // 0x
	   8,   9,  10,  12,  14,  15,  87,  87,  59,  60,  61,  62,  62,  62,  62,  62,  // 1x
	  64,  66,  67,  70,  68,  69,  28,  29,  52,  52,  54,  56,  56,  51,  57, 112,  // 2x
	  48,  50,  50,  34,  34,  34, 122, 122,  88,  90,  94,  89,  92,  95,  24,  25,  // 3x
	  78,  79,  80,  81,  42,  85,  86,  82,  74,  72,  76,  77, 110, 107, 108, 108,  // 4x
	  47,  44,  44,  44,  39,  39,  39,  45,  32,  38,  33,  46,  46,  46,  43,  43,  // 5x
	  41,  36,  35,  37, 125, 127,  40,  40,  63,  63, 105, 105, 105, 105, 106, 106,  // 6x
	 121, 121, 118, 118, 117, 113, 114, 119, 111, 111, 111, 124, 123, 123, 123, 123   // 7x
};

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
