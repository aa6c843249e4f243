/*
 * Turns a compact one-track song into the events the base MidiParser plays. loadMusic points the
 * single track past a four-byte header, and parseNextEvent then decodes one event a call from
 * _position.playPos. The calls share _noDelta: an event that sets it makes the next call skip
 * reading a delta. This code moves the position on only when an event was read whole.
 */
#include "engines/agos/midiparser_s1d.h"

#include "common/debug.h"

namespace AGOS {

namespace {

const byte kS1DHeader = 0xFC;
const uint32 kS1DEventsStart = 4;
// 666667 microseconds a quarter note at the base's 96 ticks.
const uint32 kS1DTempo = 666667;
const byte kEndOfTrack = 0x2F;

} // End of anonymous namespace

MidiParser *createS1DParser() {
	return new MidiParser_S1D();
}

bool MidiParser_S1D::loadMusic(byte *data, uint32 size) {
	unloadMusic();
	if (!data || size < kS1DEventsStart)
		return false;
	if (data[0] != kS1DHeader)
		debug(1, "Expected 0xFC header but found 0x%02X instead", data[0]);
	_data = data + kS1DEventsStart;
	_tracks[0] = _data;
	_trackEnds[0] = data + size;
	_numTracks = 1;
	resetTracking();
	setTempo(kS1DTempo);
	setTrack(0);
	return true;
}

void MidiParser_S1D::resetTracking() {
	MidiParser::resetTracking();
	// A flag left over from before the reset would make the first event's delta be taken for an
	// event byte.
	_noDelta = false;
}

// Little-endian groups of seven bits, at most four of them.
uint32 MidiParser_S1D::readDelta(byte *&pos, const byte *end) {
	// The bytes 0x81 0x02 give 1 + (2 << 7) = 257.
	uint32 value = 0;
	for (int i = 0; i < 4 && pos < end; i++) {
		const byte b = *pos++;
		value |= (uint32)(b & 0x7F) << (7 * i);
		if (!(b & 0x80))
			break;
	}
	return value;
}

void MidiParser_S1D::parseNextEvent(EventInfo &info) {
	const byte *end = trackEnd();
	byte *pos = _position.playPos;
	info.start = pos;
	info.length = 0;
	info.data = nullptr;
	info.delta = _noDelta ? 0 : readDelta(pos, end);
	_noDelta = false;
	if (!bytesLeft(pos, end, 1)) {
		endTrackCutShort(info, "MidiParser_S1D");
		return;
	}
	info.event = *pos++;
	// A clear top bit says that the following event comes without a delta: 0x13 is handled as 0x93
	// and sets the flag.
	if (info.event < 0x80) {
		_noDelta = true;
		info.event += 0x80;
	}
	bool complete = true;
	switch (info.command()) {
	case 0x8:
		complete = readChannelParams(info, pos, end, 1);
		info.param2 = 0;
		break;
	case 0x9:
		complete = readChannelParams(info, pos, end, 2);
		break;
	case 0xA:
	case 0xB:
		complete = readChannelParams(info, pos, end, 1);
		info.param2 = 0;
		break;
	case 0xC:
		// The program comes with a byte the songs do not use.
		complete = readChannelParams(info, pos, end, 2);
		info.param2 = 0;
		break;
	case 0xD:
	case 0xE:
		debug(10, "MidiParser_S1D: Unexpected event 0x%02X found", info.event);
		break;
	default:
		// 0x7C ends the song too, as 0x80 was added to it above.
		if (info.event == kS1DHeader) {
			// The song's end, as the base knows it.
			info.event = 0xFF;
			info.param1 = kEndOfTrack;
			info.length = 0;
		} else if (info.event == 0xF2 || info.event == 0xF3 || info.event == 0xF8 || info.event == 0xFF) {
			complete = parseSystemEvent(info, pos, end, "MidiParser_S1D");
		} else {
			debug(10, "MidiParser_S1D: Unexpected type 0x%02X found", info.event);
		}
		break;
	}
	if (!complete) {
		endTrackCutShort(info, "MidiParser_S1D");
		return;
	}
	_position.playPos = pos;
}

} // End of namespace AGOS
