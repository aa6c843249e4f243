#include "sound/midiparser.h"

#include "common/debug.h"
#include "common/endian.h"
#include "sound/mididrv.h"

#include <stdlib.h>
#include <string.h>

// Standard MIDI Files of formats 0, 1 and 2, optionally behind a RIFF
// header, and the older GMF form. The tracks of a format-1 file are merged
// into one when the file loads, so that only one track ever plays.
class MidiParser_SMF : public MidiParser {
public:
	MidiParser_SMF() : _buffer(0), _malformedPitchBends(false), _isGMF(false) {}
	~MidiParser_SMF() override;

	bool loadMusic(byte *data, uint32 size) override;
	void property(int prop, int value) override;

protected:
	void parseNextEvent(EventInfo &info) override;

private:
	// Decodes one event at pos (its delta first) with running status; false
	// when the track's data ends inside it.
	bool decodeEvent(EventInfo &info, byte *&pos, const byte *end, byte &runningStatus);
	// Reads a status byte at pos (or takes the running status), dropping
	// malformed pitch bends when asked to. False when the data ends first.
	bool readStatus(byte *&pos, const byte *end, byte runningStatus, byte &status) const;
	// Merges the format-1 tracks into one track in _buffer.
	void compressToType0(uint32 bufferSize);

	byte *_buffer;
	bool _malformedPitchBends;
	bool _isGMF;
};

static const char *const kSMFName = "MidiParser_SMF";

MidiParser_SMF::~MidiParser_SMF() {
	free(_buffer);
}

void MidiParser_SMF::property(int prop, int value) {
	if (prop == MP_MALFORMED_PITCH_BENDS)
		_malformedPitchBends = (value > 0);
	MidiParser::property(prop, value);
}

bool MidiParser_SMF::readStatus(byte *&pos, const byte *end, byte runningStatus, byte &status) const {
	while (true) {
		if (!bytesLeft(pos, end, 1))
			return false;
		if (*pos & 0x80)
			status = *pos++;
		else
			status = runningStatus;
		if (!_malformedPitchBends || (status & 0xF0) != 0xE0)
			return true;
		// One family of game data writes pitch bends with a single data byte;
		// such a bend and the byte after it are dropped.
		if (!bytesLeft(pos, end, 1))
			return false;
		++pos;
	}
}

bool MidiParser_SMF::decodeEvent(EventInfo &info, byte *&pos, const byte *end, byte &runningStatus) {
	byte *p = pos;
	info.start = p;
	info.delta = 0;
	if (!bytesLeft(p, end, 1))
		return false;
	info.delta = readVLQ(p, end);

	if (!readStatus(p, end, runningStatus, info.event))
		return false;
	if (info.event < 0x80) {
		pos = p;
		return true;
	}
	runningStatus = info.event;

	switch (info.command()) {
	case 0x8:
	case 0x9:
	case 0xA:
	case 0xB:
	case 0xE:
		if (!readChannelParams(info, p, end, 2))
			return false;
		info.length = 0;
		if (info.command() == 0x9 && info.param2 == 0)
			info.event = 0x80 | info.channel();
		break;
	case 0xC:
	case 0xD:
		if (!readChannelParams(info, p, end, 1))
			return false;
		break;
	default:
		if (!parseSystemEvent(info, p, end, kSMFName))
			return false;
		break;
	}
	pos = p;
	return true;
}

void MidiParser_SMF::parseNextEvent(EventInfo &info) {
	byte *pos = _position.playPos;
	if (!decodeEvent(info, pos, trackEnd(), _position.runningStatus)) {
		// GMF data has no end-of-track event of its own: its end is the end
		// of the data.
		if (_isGMF) {
			info.event = 0xFF;
			info.param1 = 0x2F;
			info.data = 0;
			info.length = 0;
		} else {
			endTrackCutShort(info, kSMFName);
		}
		return;
	}
	_position.playPos = pos;
}

bool MidiParser_SMF::loadMusic(byte *data, uint32 size) {
	unloadMusic();
	if (!data)
		return false;

	byte *pos = data;
	const byte *end = data + size;
	int format;
	_isGMF = false;

	if (bytesLeft(pos, end, 4) && !memcmp(pos, "RIFF", 4)) {
		if (!bytesLeft(pos, end, 8)) {
			warning("RIFF header cut short");
			return false;
		}
		pos += 8;
	}

	if (bytesLeft(pos, end, 4) && !memcmp(pos, "MThd", 4)) {
		if (!bytesLeft(pos, end, 14)) {
			warning("MThd header cut short");
			return false;
		}
		const uint32 len = READ_BE_UINT32(pos + 4);
		if (len != 6) {
			warning("MThd length 6 expected but found %d", (int)len);
			return false;
		}
		_numTracks = pos[11];
		format = pos[9];
		if (format > 2) {
			warning("No support for a Type %d MIDI with %d tracks", format, _numTracks);
			_numTracks = 0;
			return false;
		}
		_ppqn = READ_BE_UINT16(pos + 12);
		pos += 14;
	} else if (bytesLeft(pos, end, 7) && !memcmp(pos, "GMF\x1", 4)) {
		format = 0;
		_numTracks = 1;
		_ppqn = 192;
		pos += 7;
		_isGMF = true;
	} else {
		char found[4] = {' ', ' ', ' ', ' '};
		for (int i = 0; i < 4 && bytesLeft(pos, end, i + 1); ++i)
			found[i] = (char)pos[i];
		warning("Expected MThd or GMD header but found '%c%c%c%c' instead", found[0], found[1], found[2], found[3]);
		return false;
	}

	if (_numTracks > kMaxTracks) {
		warning("Can only handle %d tracks but was handed %d", (int)kMaxTracks, (int)_numTracks);
		_numTracks = 0;
		return false;
	}

	for (int tracksRead = 0; tracksRead < _numTracks; ++tracksRead) {
		if (_isGMF) {
			// The events run to the end of the data, which ends the track.
			_tracks[tracksRead] = pos;
			_trackEnds[tracksRead] = end;
			break;
		}
		if (!bytesLeft(pos, end, 8) || memcmp(pos, "MTrk", 4)) {
			warning("Position: %p ('%c')", (void *)pos, bytesLeft(pos, end, 1) ? *pos : ' ');
			char found[4] = {' ', ' ', ' ', ' '};
			for (int i = 0; i < 4 && bytesLeft(pos, end, i + 1); ++i)
				found[i] = (char)pos[i];
			warning("Hit invalid block '%c%c%c%c' while scanning for track locations", found[0], found[1],
			        found[2], found[3]);
			_numTracks = 0;
			return false;
		}
		uint32 len = READ_BE_UINT32(pos + 4);
		pos += 8;
		if (len > (uint32)(end - pos)) {
			warning("MTrk length %u runs past the end of the data, track cut to %u bytes", len,
			        (uint32)(end - pos));
			len = (uint32)(end - pos);
		}
		_tracks[tracksRead] = pos;
		_trackEnds[tracksRead] = pos + len;
		pos += len;
	}

	free(_buffer);
	_buffer = 0;

	if (format == 1 && _numTracks > 0) {
		const uint32 bufferSize = size * 2 + 16;
		_buffer = (byte *)malloc(bufferSize);
		if (!_buffer) {
			warning("Out of memory merging the MIDI tracks");
			_numTracks = 0;
			return false;
		}
		compressToType0(bufferSize);
		_numTracks = 1;
	}

	resetTracking();
	setTempo(500000);
	setTrack(0);
	return true;
}

// Writes value as a variable-length number of at most four bytes.
static void writeVLQ(byte *&out, uint32 value) {
	if (value > 0x0FFFFFFF)
		value = 0x0FFFFFFF;
	byte groups[4];
	int count = 0;
	do {
		groups[count++] = value & 0x7F;
		value >>= 7;
	} while (value);
	while (count > 1)
		*out++ = groups[--count] | 0x80;
	*out++ = groups[0];
}

// The bytes of an event after its status, as the merge copies them; false
// when they run past end. isEnd is set for an end-of-track event.
static bool mergeEventRest(const byte *pos, const byte *end, byte status, uint32 &rest, bool &isEnd) {
	isEnd = false;
	const uint32 left = pos <= end ? (uint32)(end - pos) : 0;
	byte *p = const_cast<byte *>(pos);
	switch (status & 0xF0) {
	case 0x80:
	case 0x90:
	case 0xA0:
	case 0xB0:
	case 0xE0:
		rest = 2;
		break;
	case 0xC0:
	case 0xD0:
		rest = 1;
		break;
	default:
		if (status == 0xF2) {
			rest = 2;
		} else if (status == 0xF1 || status == 0xF3) {
			rest = 1;
		} else if (status == 0xF0) {
			if (left < 1)
				return false;
			const uint32 len = MidiParser::readVLQ(p, end);
			rest = (uint32)(p - pos);
			if (len > left - rest)
				return false;
			rest += len;
		} else if (status == 0xFF) {
			if (left < 2)
				return false;
			isEnd = (pos[0] == 0x2F);
			++p;
			const uint32 len = MidiParser::readVLQ(p, end);
			rest = (uint32)(p - pos);
			if (len > left - rest)
				return false;
			rest += len;
		} else {
			rest = 0;
		}
		break;
	}
	return rest <= left;
}

void MidiParser_SMF::compressToType0(uint32 bufferSize) {
	byte *trackPos[kMaxTracks];
	uint32 trackTimer[kMaxTracks];
	byte runningStatus[kMaxTracks];

	for (int i = 0; i < _numTracks; ++i) {
		trackPos[i] = _tracks[i];
		trackTimer[i] = readVLQ(trackPos[i], _trackEnds[i]);
		runningStatus[i] = 0;
	}

	int activeTracks = _numTracks;
	byte *output = _buffer;
	// Room for the longest event header (delta and status) and the final 0.
	const byte *outputEnd = _buffer + bufferSize - 6;

	while (activeTracks) {
		int best = -1;
		for (int i = 0; i < _numTracks; ++i) {
			if (trackPos[i] && (best < 0 || trackTimer[i] < trackTimer[best]))
				best = i;
		}
		if (best < 0) {
			warning("Premature end of tracks");
			break;
		}

		const uint32 delta = trackTimer[best];
		byte *pos = trackPos[best];
		const byte *end = _trackEnds[best];
		byte event;
		uint32 rest = 0;
		bool isEnd = false;

		if (!readStatus(pos, end, runningStatus[best], event)) {
			warning("MIDI track %d ends without an end-of-track event", best);
			trackPos[best] = 0;
			--activeTracks;
			continue;
		}
		if (event < 0x80) {
			warning("Bad MIDI command %02X", event);
			trackPos[best] = 0;
			--activeTracks;
			continue;
		}
		if (!mergeEventRest(pos, end, event, rest, isEnd)) {
			warning("MIDI track %d ends inside an event", best);
			trackPos[best] = 0;
			--activeTracks;
			continue;
		}

		bool write = true;
		if (isEnd) {
			if (activeTracks > 1) {
				trackPos[best] = 0;
				write = false;
			}
			--activeTracks;
		}

		if (write) {
			for (int i = 0; i < _numTracks; ++i) {
				if (i != best && trackPos[i])
					trackTimer[i] -= delta;
			}
			if (output + rest > outputEnd) {
				warning("Merged MIDI track does not fit, cut short");
				break;
			}
			writeVLQ(output, delta);
			*output++ = event;
			memcpy(output, pos, rest);
			output += rest;
			trackTimer[best] = 0;
		}

		if (trackPos[best]) {
			trackPos[best] = pos + rest;
			if (activeTracks)
				trackTimer[best] += readVLQ(trackPos[best], end);
		}
		runningStatus[best] = event;
	}

	*output++ = 0;
	_tracks[0] = _buffer;
	_trackEnds[0] = output;
}

MidiParser *MidiParser::createSMFParser() {
	return new MidiParser_SMF();
}
