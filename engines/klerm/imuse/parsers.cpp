// Two music formats of the games that are no MIDI files: the old "RO" byte
// stream with its markers, and the Euphony song ("SO") with its own note
// records and custom instruments. Both read the resource in place and
// never past its end.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "sound/midiparser.h"

#include <string.h>

namespace Klerm {

namespace {

// Turns the byte stream into MIDI events, one per call. The position comes from counted markers,
// the bytes 0xA0 to 0xAF, and not from the delays between events.
class MidiParser_RO : public MidiParser {
public:
	MidiParser_RO() : _markerCount(0), _lastMarkerCount(0) {}

	bool loadMusic(byte *data, uint32 size) override {
		unloadMusic();
		if (size < 2 || memcmp(data, "RO", 2))
			error("'RO' header expected but found '%c%c' instead", size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
		_numTracks = 1;
		_tracks[0] = data + 2;
		_trackEnds[0] = data + size;
		_ppqn = 120;
		_markerCount = _lastMarkerCount = 0;
		resetTracking();
		setTempo(500000);
		setTrack(0);
		return true;
	}

	// Two markers make one beat of the music's position.
	uint32 getTick() const override { return _markerCount * _ppqn / 2; }

protected:
	void parseNextEvent(EventInfo &info) override {
		// A marker read in the previous call counts from this one on, so the position moves only
		// after the marker has been handed out.
		_markerCount += _lastMarkerCount;
		_lastMarkerCount = 0;
		info.delta = 0;
		info.length = 0;
		info.data = 0;
		byte *pos = _position.playPos;
		const byte *end = trackEnd();
		info.start = pos;
		byte b = pos < end ? *pos++ : 0;
		// Each 0xF0 is followed by a delay byte, and delays in a row add up: F0 20 F0 10 gives a
		// delta of 0x30. Data that run out set b to 0, which ends the loop.
		while (b == 0xF0) {
			info.delta += pos < end ? *pos++ : 0;
			info.start = pos;
			b = pos < end ? *pos++ : 0;
		}
		if (b >= 0xA0 && b <= 0xAF) {
			// The marker travels on as 0xF0 and becomes a meta event 0x7F below, which
			// Player::metaEvent ignores.
			_lastMarkerCount++;
			b = 0xF0;
		}
		if (b == 0) {
			// The stream's end, also where the data run out.
			info.event = 0xFF;
			info.param1 = 0x2F;
			_position.playPos = pos;
			return;
		}
		if (b < 0x80) {
			info.event = b;
			_position.playPos = pos;
			return;
		}
		info.event = b;
		_position.runningStatus = b;
		switch (b >> 4) {
		case 0x8:
		case 0x9:
		case 0xB:
			info.param1 = pos < end ? *pos++ : 0;
			info.param2 = pos < end ? *pos++ : 0;
			if ((b >> 4) == 0x9 && info.param2 == 0)
				info.event = 0x80 | (b & 0x0F);
			break;
		case 0xC:
			info.param1 = pos < end ? *pos++ : 0;
			info.param2 = 0;
			break;
		case 0xF:
			if (b == 0xFF) {
				// The end marker: the music loops.
				_autoLoop = true;
				info.param1 = 0x2F;
			} else {
				info.param1 = 0x7F;
			}
			info.event = 0xFF;
			break;
		default:
			break;
		}
		_position.playPos = pos;
	}

private:
	uint32 _markerCount;
	uint32 _lastMarkerCount;
};

// Keeps pointers into the song's own tables, so the resource must stay in memory while it plays.
// Only the instruments are copied, because each needs a two-byte message header.
class MidiParser_EUP : public MidiParser {
public:
	enum { kMaxInstruments = 6, kInstrumentSize = 48 };

	MidiParser_EUP()
		: _assignments(0), _trackOn(0), _trackChannel(0), _trackVelocity(0), _trackTranspose(0), _presend(0),
		  _baseTick(0) {
		memset(_instruments, 0, sizeof(_instruments));
	}

	bool loadMusic(byte *data, uint32 size) override {
		unloadMusic();
		if (size < 2 || memcmp(data, "SO", 2))
			error("'SO' header expected but found '%c%c' instead.", size > 0 ? data[0] : 0, size > 1 ? data[1] : 0);
		if (size < 18) {
			warning("Euphony song of %u bytes", size);
			return false;
		}
		const int declared = data[16];
		if (declared > kMaxInstruments)
			warning("Euphony song with %d instruments: the first %d are kept", declared, kMaxInstruments);
		// All declared instruments count here, kept or not, since the tables follow them. With 2
		// of them, base is 18 + 96 = 114 and the note records start at 264.
		const uint32 base = 18 + kInstrumentSize * declared;
		if (size < base + 150) {
			warning("Euphony song of %u bytes is cut short", size);
			return false;
		}
		for (int i = 0; i < MIN(declared, (int)kMaxInstruments); i++) {
			// 0x7C is the code by which Player::sysEx recognises such an instrument; the channel
			// goes into byte 1 before sending.
			_instruments[i][0] = 0x7C;
			memcpy(&_instruments[i][2], data + 18 + kInstrumentSize * i, kInstrumentSize);
		}
		_trackOn = data + base;
		_trackChannel = data + base + 32;
		_trackVelocity = data + base + 64;
		_trackTranspose = data + base + 96;
		_assignments = data + base + 136;
		const byte tempo = data[base + 147];
		if (!tempo) {
			warning("Euphony song of tempo 0");
			return false;
		}
		_ppqn = 120;
		_numTracks = 1;
		_tracks[0] = data + base + 150;
		_trackEnds[0] = data + size;
		resetTracking();
		// Beats per minute become microseconds per beat, 120 giving 500000; the check above keeps
		// zero out of the division.
		setTempo(60000000 / tempo);
		setTrack(0);
		return true;
	}

protected:
	void resetTracking() override {
		MidiParser::resetTracking();
		_baseTick = 0;
		_presend = 0;
	}

	void parseNextEvent(EventInfo &info) override {
		info.length = 0;
		info.data = 0;
		info.param1 = info.param2 = 0;
		// Before any note, up to six channels get two messages each: even steps send controller
		// 121, odd ones the instrument. Step 5 is the instrument of entry 2. An assignment above
		// 15 skips both.
		while (_presend < 12) {
			const int c = _presend / 2;
			if (_assignments[c] > 15) {
				_presend++;
				continue;
			}
			info.delta = 0;
			info.start = _position.playPos;
			if (!(_presend & 1)) {
				info.event = 0xB0 | c;
				info.param1 = 121;
				info.param2 = 0;
			} else {
				// The instrument blocks beyond the song's own are zeros.
				_instruments[c][1] = _assignments[c];
				info.event = 0xF0;
				info.data = _instruments[c];
				info.length = kInstrumentSize;
			}
			_presend++;
			return;
		}

		byte *pos = _position.playPos;
		const byte *end = trackEnd();
		while (bytesLeft(pos, end, 6)) {
			const byte cmd = pos[0];
			if (cmd == 0xF2) {
				// The song time advances by a 14-bit number, low seven bits first: 0x40 and 0x01
				// add 64 + 128 = 192.
				_baseTick += pos[2] | (pos[3] << 7);
				pos += 6;
			} else if (cmd == 0xF8) {
				pos += 6;
			} else if (cmd == 0xFD || cmd == 0xFE) {
				break;
			} else if (cmd >= 0x90 && cmd <= 0x9F) {
				// A note takes two six-byte records, the second holding its length, so both must
				// lie before the end.
				if (!bytesLeft(pos, end, 12))
					break;
				const byte track = pos[1] & 0x1F;
				if (!_trackOn[track]) {
					pos += 12;
					continue;
				}
				const byte channel = _trackChannel[track] <= 15 ? _trackChannel[track] : (cmd & 0x0F);
				info.event = 0x90 | channel;
				info.param1 = (byte)(pos[4] + (int8)_trackTranspose[track]);
				// Velocity 0 stands for 127 before the track's signed offset is added: with -7 the
				// note plays at 120.
				info.param2 = (byte)CLIP((pos[5] ? pos[5] : 127) + (int8)_trackVelocity[track], 0, 127);
				info.length = pos[7] | (pos[8] << 4);
				const uint32 time = (uint16)(_baseTick + (pos[2] | (pos[3] << 7)));
				// A note timed before the last event plays at once; the unsigned difference would
				// otherwise wrap to a huge delay.
				info.delta = time > _position.lastEventTick ? time - _position.lastEventTick : 0;
				info.start = pos + 6;
				_position.playPos = pos + 12;
				return;
			} else {
				error("Unknown Euphony music event 0x%02X", cmd);
			}
		}
		// The end of the stream, also where the data run out.
		info.event = 0xFF;
		info.param1 = 0x2F;
		// Time added after the last note is kept as a delay before the end.
		info.delta = _baseTick > _position.lastEventTick ? _baseTick - _position.lastEventTick : 0;
		info.data = pos;
		info.start = pos;
		_position.playPos = pos;
	}

private:
	byte _instruments[kMaxInstruments][2 + kInstrumentSize];
	const byte *_assignments;
	const byte *_trackOn;
	const byte *_trackChannel;
	const byte *_trackVelocity;
	const byte *_trackTranspose;
	byte _presend;
	uint32 _baseTick;
};

} // End of anonymous namespace

MidiParser *createRoParser() {
	return new MidiParser_RO();
}

MidiParser *createEuphonyParser() {
	return new MidiParser_EUP();
}

} // End of namespace Klerm
