/*
 * Finds the event lists in a block of XMIDI data and decodes them one event at a time. loadMusic
 * checks the outer form, takes the track count from the INFO chunk or assumes one track, and
 * records where the EVNT chunks start and end. parseNextEvent then decodes the event at
 * _position.playPos, within trackEnd(), and moves that position on. The tracks are pointers into
 * the caller's buffer, not copies, so the buffer must stay alive and writable while the music is
 * loaded.
 */
#include "sound/midiparser.h"

#include "common/debug.h"
#include "common/endian.h"
#include "sound/mididrv.h"

#include <string.h>

// XMIDI: IFF-style forms holding event lists whose note-ons carry their own
// duration, with delta times summed from bytes. The music runs at a fixed
// 120 ticks per second.
class MidiParser_XMIDI : public MidiParser {
public:
	bool loadMusic(byte *data, uint32 size) override;

protected:
	void parseNextEvent(EventInfo &info) override;
};

static const char *const kXMIDIName = "MidiParser_XMIDI";

void MidiParser_XMIDI::parseNextEvent(EventInfo &info) {
	byte *pos = _position.playPos;
	const byte *end = trackEnd();
	info.start = pos;
	// The bytes are added up, not joined as in a standard variable-length number: 7F 7F 05 before
	// a status gives 127 + 127 + 5 = 259 ticks.
	info.delta = 0;

	// The delta is the sum of the bytes below 0x80 before the status.
	while (bytesLeft(pos, end, 1) && !(*pos & 0x80))
		info.delta += *pos++;
	if (!bytesLeft(pos, end, 1)) {
		endTrackCutShort(info, kXMIDIName);
		return;
	}

	// Bytes below 0x80 ahead of the status have gone into the delta, so there is no running status
	// and p points at a status byte here.
	byte *p = pos;
	info.event = *p++;
	bool complete;
	switch (info.command()) {
	case 0x9:
		// Every note-on carries its duration, also one of velocity 0, which
		// is a note-off.
		complete = readChannelParams(info, p, end, 2) && bytesLeft(p, end, 1);
		if (complete) {
			// The duration is read before the velocity is looked at, because its bytes must be
			// passed over to reach the next event. With velocity 0 a status of 93 then becomes 83.
			info.length = readVLQ(p, end);
			if (info.param2 == 0) {
				info.event = 0x80 | info.channel();
				info.length = 0;
			}
		}
		break;
	case 0x8:
	case 0xA:
	case 0xB:
	case 0xE:
		complete = readChannelParams(info, p, end, 2);
		break;
	case 0xC:
	case 0xD:
		complete = readChannelParams(info, p, end, 1);
		break;
	default:
		complete = parseSystemEvent(info, p, end, kXMIDIName);
		// The pace is fixed: tempo events are rewritten in place to 500000.
		if (complete && info.event == 0xFF && info.param1 == 0x51 && info.length == 3) {
			// 07 A1 20 is 500000 in big-endian order, the tempo loadMusic sets. The length test
			// makes sure that the three bytes belong to this event.
			info.data[0] = 0x07;
			info.data[1] = 0xA1;
			info.data[2] = 0x20;
		}
		break;
	}
	if (!complete) {
		endTrackCutShort(info, kXMIDIName);
		return;
	}
	_position.playPos = p;
}

// The four characters at pos, or blanks where the data ends.
static void chunkName(const byte *pos, const byte *end, char name[4]) {
	for (int i = 0; i < 4; ++i)
		name[i] = (pos + i < end) ? (char)pos[i] : ' ';
}

bool MidiParser_XMIDI::loadMusic(byte *data, uint32 size) {
	// The old music goes before the checks, so a refused file does not leave it playing.
	unloadMusic();
	if (!data || size < 12 || memcmp(data, "FORM", 4))
		return false;

	const byte *end = data + size;
	const uint32 len = READ_BE_UINT32(data + 4);
	byte *pos;
	int tracksTotal = 0;
	char name[4];

	if (!memcmp(data + 8, "XMID", 4)) {
		warning("XMIDI doesn't have XDIR");
		pos = data + 12;
		tracksTotal = 1;
	} else if (memcmp(data + 8, "XDIR", 4)) {
		chunkName(data + 8, end, name);
		warning("Expected 'XDIR' but found '%c%c%c%c'", name[0], name[1], name[2], name[3]);
		return false;
	} else {
		pos = data + 12;
		// The counter runs one byte ahead per chunk of what the chunks take;
		// the walk ends at the first INFO chunk in practice.
		for (uint32 i = 4; i < len;) {
			if (!bytesLeft(pos, end, 8)) {
				warning("XDIR form runs past the end of the data");
				return false;
			}
			const uint32 chunkLen = READ_BE_UINT32(pos + 4);
			if (!memcmp(pos, "INFO", 4)) {
				if (chunkLen < 2) {
					warning("Invalid chunk length %d for 'INFO' block", (int)chunkLen);
					return false;
				}
				if (!bytesLeft(pos + 8, end, 2)) {
					warning("INFO chunk runs past the end of the data");
					return false;
				}
				tracksTotal = pos[8];
				if (chunkLen > 2)
					warning("Chunk length %d is greater than 2", (int)chunkLen);
				break;
			}
			const uint32 padded = chunkLen + (chunkLen & 1);
			if (padded > (uint32)(end - pos) - 8) {
				warning("XDIR chunk runs past the end of the data");
				return false;
			}
			pos += 8 + padded;
			i += 9 + padded;
		}

		if (tracksTotal == 0) {
			warning("Didn't find a valid track count");
			return false;
		}

		// A form's length leaves out its own 8-byte header, and an odd length is followed by a pad
		// byte: length 14 puts the next chunk at 22, length 15 at 24.
		const uint32 catOffset = 8 + len + (len & 1);
		if (len > size || catOffset > size - 12 || size < 12) {
			warning("Expected 'CAT ' but found it past the end of the data");
			return false;
		}
		pos = data + catOffset;
		if (memcmp(pos, "CAT ", 4)) {
			chunkName(pos, end, name);
			warning("Expected 'CAT ' but found '%c%c%c%c'", name[0], name[1], name[2], name[3]);
			return false;
		}
		if (memcmp(pos + 8, "XMID", 4)) {
			chunkName(pos + 8, end, name);
			warning("Expected 'XMID' but found '%c%c%c%c'", name[0], name[1], name[2], name[3]);
			return false;
		}
		// Must come before the scan below, which uses the running track number as an index into
		// _tracks and _trackEnds.
		if (tracksTotal > kMaxTracks) {
			warning("Can only handle %d tracks but was handed %d", (int)kMaxTracks, tracksTotal);
			return false;
		}
		pos += 12;
	}

	int tracksRead = 0;
	while (tracksRead < tracksTotal) {
		if (!bytesLeft(pos, end, 4)) {
			warning("XMIDI data ends after %d of %d tracks", tracksRead, tracksTotal);
			return false;
		}
		if (!memcmp(pos, "FORM", 4)) {
			// Skips just the id and length, so the scan goes into the form instead of over it.
			pos += 8;
		} else if (!memcmp(pos, "XMID", 4)) {
			pos += 4;
		} else if (!memcmp(pos, "TIMB", 4) || !memcmp(pos, "EVNT", 4)) {
			if (!bytesLeft(pos, end, 8)) {
				warning("XMIDI chunk header cut short");
				return false;
			}
			uint32 chunkLen = READ_BE_UINT32(pos + 4);
			const uint32 left = (uint32)(end - pos) - 8;
			const bool isEvents = !memcmp(pos, "EVNT", 4);
			if (chunkLen > left) {
				warning("XMIDI chunk length %u runs past the end of the data, cut to %u", chunkLen, left);
				chunkLen = left;
			}
			if (isEvents) {
				_tracks[tracksRead] = pos + 8;
				_trackEnds[tracksRead] = pos + 8 + chunkLen;
				++tracksRead;
			}
			// The pad byte is skipped only if the data still holds it: an odd chunk that ends
			// exactly with the buffer has none.
			const uint32 padded = chunkLen + ((chunkLen & 1) && chunkLen < left ? 1 : 0);
			pos += 8 + padded;
		} else {
			warning("Hit invalid block '%c%c%c%c' while scanning for track locations", pos[0], pos[1], pos[2],
			        pos[3]);
			return false;
		}
	}

	_numTracks = (byte)tracksTotal;
	// 60 ticks per quarter note at 500000 microseconds each make 120 ticks per second.
	_ppqn = 60;
	resetTracking();
	setTempo(500000);
	setTrack(0);
	return true;
}

MidiParser *MidiParser::createXMIDIParser() {
	return new MidiParser_XMIDI();
}
