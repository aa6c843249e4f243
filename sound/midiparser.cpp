/*
 * Turns decoded events into timed driver messages. One event waits in _nextEvent, decoded but
 * unplayed, with the play position already past it; onTimer plays it once its time falls within
 * the tick, then decodes the one after. setTrack and jumpToTick decode ahead themselves, so that
 * event is ready before the timer runs again. Sounding notes are kept either as channel bits in
 * _activeNotes, ended by a note-off in the data, or as countdowns in _hangingNotes; allNotesOff
 * ends both kinds. A jump or unload made from inside onTimer raises _abortParse, which stops
 * onTimer from overwriting the new position.
 */
#include "sound/midiparser.h"

#include "common/debug.h"
#include "sound/mididrv.h"

#include <string.h>

// Track 255 stands for no track, since it lies above kMaxTracks. The 5208 microseconds per tick
// match the default tempo and resolution: 500000 / 96.
MidiParser::MidiParser()
	: _hangingNotesCount(0), _driver(0), _timerRate(0x4A0000), _ppqn(96), _tempo(500000), _psecPerTick(5208),
	  _autoLoop(false), _smartJump(false), _centerPitchWheelOnUnload(false), _numTracks(0), _activeTrack(255),
	  _abortParse(false), _warnedCutShort(false) {
	memset(_activeNotes, 0, sizeof(_activeNotes));
	for (int i = 0; i < kMaxTracks; ++i) {
		_tracks[i] = 0;
		_trackEnds[i] = 0;
	}
}

// May still send note-offs, so the driver must be alive at this point or have been set to null.
MidiParser::~MidiParser() {
	allNotesOff();
}

void MidiParser::property(int prop, int value) {
	switch (prop) {
	case MP_AUTO_LOOP:
		_autoLoop = (value != 0);
		break;
	case MP_SMART_JUMP:
		_smartJump = (value != 0);
		break;
	case MP_CENTER_PITCH_WHEEL_ON_UNLOAD:
		_centerPitchWheelOnUnload = (value != 0);
		break;
	default:
		break;
	}
}

void MidiParser::sendToDriver(uint32 b) {
	if (_driver)
		_driver->send(b);
}

void MidiParser::setTempo(uint32 tempo) {
	_tempo = tempo;
	if (_ppqn) {
		// A quarter of _ppqn is added before dividing, so only a large remainder rounds up: 500000
		// at 96 gives 500024 / 96 = 5208.
		_psecPerTick = (tempo + (_ppqn >> 2)) / _ppqn;
		// A tick of no time at all would stop the clock and divide by zero.
		if (_psecPerTick == 0)
			_psecPerTick = 1;
	}
}

uint32 MidiParser::readVLQ(byte *&data) {
	uint32 value = 0;
	for (int i = 0; i < 4; ++i) {
		const byte str = *data++;
		// Seven bits per byte, highest group first; a set top bit means another byte follows. 0x81
		// 0x48 gives (1 << 7) | 0x48 = 200.
		value = (value << 7) | (str & 0x7F);
		if (!(str & 0x80))
			break;
	}
	return value;
}

uint32 MidiParser::readVLQ(byte *&data, const byte *end) {
	uint32 value = 0;
	for (int i = 0; i < 4 && data < end; ++i) {
		const byte str = *data++;
		value = (value << 7) | (str & 0x7F);
		if (!(str & 0x80))
			break;
	}
	return value;
}

const byte *MidiParser::trackEnd() const {
	if (_activeTrack < _numTracks)
		return _trackEnds[_activeTrack];
	// With no track chosen the end equals the play position, so bytesLeft finds nothing to read.
	return _position.playPos;
}

void MidiParser::endTrackCutShort(EventInfo &info, const char *parserName) {
	if (!_warnedCutShort)
		warning("%s: track data ends inside an event, track ended", parserName);
	_warnedCutShort = true;
	// The delta stays as decoded and the play position is not moved, so decoding again ends the
	// track again.
	info.event = 0xFF;
	info.param1 = 0x2F;
	info.param2 = 0;
	info.data = 0;
	info.length = 0;
}

bool MidiParser::readChannelParams(EventInfo &info, byte *&pos, const byte *end, int count) {
	if (!bytesLeft(pos, end, count))
		return false;
	info.param1 = count > 0 ? pos[0] : 0;
	info.param2 = count > 1 ? pos[1] : 0;
	pos += count;
	return true;
}

bool MidiParser::parseSystemEvent(EventInfo &info, byte *&pos, const byte *end, const char *parserName) {
	// Works on a copy, so that a failed read leaves the caller's position alone.
	byte *p = pos;
	switch (info.event) {
	case 0xF2:
		if (!readChannelParams(info, p, end, 2))
			return false;
		break;
	case 0xF3:
		if (!readChannelParams(info, p, end, 1))
			return false;
		break;
	case 0xF6:
	case 0xF8:
	case 0xFA:
	case 0xFB:
	case 0xFC:
	case 0xFE:
		// These carry no data bytes; the call just zeroes both parameters.
		readChannelParams(info, p, end, 0);
		break;
	case 0xFF:
		// A meta event is a type byte and then a body like an exclusive one.
		if (!bytesLeft(p, end, 1))
			return false;
		info.param1 = *p++;
		// fall through
	case 0xF0:
		if (!bytesLeft(p, end, 1))
			return false;
		info.length = readVLQ(p, end);
		if (!bytesLeft(p, end, info.length))
			return false;
		// Points into the track data rather than at a copy, so that memory must outlive the event.
		info.data = p;
		p += info.length;
		break;
	default:
		warning("%s::parseNextEvent: Unsupported event code %x", parserName, info.event);
		break;
	}
	pos = p;
	return true;
}

void MidiParser::activeNote(byte channel, byte note, bool active) {
	if (note >= 128 || channel >= 16)
		return;

	// One word per note, one bit per channel: note 60 on channel 2 is bit 0x0004 of
	// _activeNotes[60].
	if (active)
		_activeNotes[note] |= (1 << channel);
	else
		_activeNotes[note] &= ~(1 << channel);

	// A note that was hanging is no longer: the note-off came, or the note
	// sounds anew without a duration.
	for (int i = 0; i < kMaxHangingNotes; ++i) {
		NoteTimer &ptr = _hangingNotes[i];
		if (ptr.channel == channel && ptr.note == note && ptr.timeLeft) {
			ptr.timeLeft = 0;
			--_hangingNotesCount;
			break;
		}
	}
}

void MidiParser::hangingNote(byte channel, byte note, uint32 timeLeft, bool recycle) {
	if (_hangingNotesCount >= kMaxHangingNotes) {
		warning("MidiParser::hangingNote(): Exceeded polyphony");
		return;
	}

	NoteTimer *best = 0;
	for (int i = 0; i < kMaxHangingNotes; ++i) {
		NoteTimer *ptr = &_hangingNotes[i];
		// A slot that last held this channel and note is preferred to the first free one, so a
		// note never occupies two running slots.
		if (ptr->channel == channel && ptr->note == note) {
			if (ptr->timeLeft && ptr->timeLeft < timeLeft && recycle)
				return;
			best = ptr;
			if (ptr->timeLeft) {
				// When onTimer starts a note that is still counting down, this note-off goes out
				// before the new note-on, which is sent after this method returns.
				if (recycle)
					sendToDriver(0x80 | channel, note, 0);
				--_hangingNotesCount;
			}
			break;
		} else if (!best && ptr->timeLeft == 0) {
			best = ptr;
		}
	}

	// Durations already over, or shorter than the rest of this tick, end at
	// the next tick.
	if (timeLeft == 0 || (timeLeft & 0x80000000))
		timeLeft = 1;

	if (best) {
		best->channel = channel;
		best->note = note;
		best->timeLeft = timeLeft;
		++_hangingNotesCount;
	} else {
		warning("MidiParser::hangingNote(): Internal error");
	}
}

void MidiParser::onTimer() {
	if (!_position.playPos || !_driver)
		return;

	_abortParse = false;
	const uint32 endTime = _position.playTime + _timerRate;

	// Runs before the events, so a note started in this tick is not also counted down in it.
	if (_hangingNotesCount) {
		for (int i = 0; i < kMaxHangingNotes; ++i) {
			NoteTimer &ptr = _hangingNotes[i];
			if (!ptr.timeLeft)
				continue;
			if (ptr.timeLeft <= _timerRate) {
				sendToDriver(0x80 | ptr.channel, ptr.note, 0);
				ptr.timeLeft = 0;
				--_hangingNotesCount;
			} else {
				ptr.timeLeft -= _timerRate;
			}
		}
	}

	while (!_abortParse) {
		EventInfo &info = _nextEvent;

		// Measured from the previous event rather than from the tick, so rounding to ticks does
		// not add up.
		const uint32 eventTime = _position.lastEventTime + info.delta * _psecPerTick;
		if (eventTime > endTime)
			break;

		_position.lastEventTick += info.delta;
		if (info.event < 0x80) {
			warning("Bad command or running status %02X", info.event);
			_position.playPos = 0;
			return;
		}

		if (info.event == 0xF0) {
			// The trailing end-of-exclusive byte is not part of the body.
			if (info.length > 0 && info.data[info.length - 1] == 0xF7)
				_driver->sysEx(info.data, (uint16)(info.length - 1));
			else
				_driver->sysEx(info.data, (uint16)info.length);
		} else if (info.event == 0xFF) {
			if (info.param1 == 0x2F) {
				if (_autoLoop) {
					jumpToTick(0);
				} else {
					// The parser is already stopped when the driver hears of the end, so music
					// started by the driver's handler is not reset here.
					allNotesOff();
					resetTracking();
					_driver->metaEvent(info.param1, info.data, (uint16)info.length);
				}
				return;
			}
			// Three bytes, highest first, in microseconds per quarter note: 07 A1 20 is 500000.
			// Countdowns already running keep their length, being stored in microseconds.
			if (info.param1 == 0x51 && info.length >= 3)
				setTempo((info.data[0] << 16) | (info.data[1] << 8) | info.data[2]);
			_driver->metaEvent(info.param1, info.data, (uint16)info.length);
		} else {
			if (info.command() == 0x8) {
				activeNote(info.channel(), info.param1, false);
			} else if (info.command() == 0x9) {
				// A decoder must set length to 0 for a note-on without a duration, because info is
				// reused between events. Otherwise the rest of this tick is taken off: 10 ticks of
				// 5208 with 20000 left in the tick gives 32080. A shorter note wraps below zero,
				// which hangingNote turns into 1.
				if (info.length > 0)
					hangingNote(info.channel(), info.param1,
					            info.length * _psecPerTick - (endTime - eventTime));
				else
					activeNote(info.channel(), info.param1, true);
			}
			sendToDriver(info.event, info.param1, info.param2);
		}

		// The driver call may have led to a jump or unload; the position then belongs to the new
		// state.
		if (_abortParse)
			return;

		_position.lastEventTime = eventTime;
		parseNextEvent(_nextEvent);
	}

	if (!_abortParse) {
		_position.playTime = endTime;
		// Whole ticks since the last event are added to its tick: 20000 microseconds at 5208 add
		// 3.
		_position.playTick = (endTime - _position.lastEventTime) / _psecPerTick + _position.lastEventTick;
	}
}

void MidiParser::allNotesOff() {
	if (!_driver)
		return;

	for (int i = 0; i < 128; ++i) {
		if (!_activeNotes[i])
			continue;
		for (int j = 0; j < 16; ++j) {
			if (_activeNotes[i] & (1 << j))
				sendToDriver(0x80 | j, i, 0);
		}
	}

	for (int i = 0; i < kMaxHangingNotes; ++i) {
		if (_hangingNotes[i].timeLeft) {
			sendToDriver(0x80 | _hangingNotes[i].channel, _hangingNotes[i].note, 0);
			_hangingNotes[i].timeLeft = 0;
		}
	}
	_hangingNotesCount = 0;

	// Controller 123, all notes off, also reaches notes that the bookkeeping does not hold.
	for (int i = 0; i < 16; ++i)
		sendToDriver(0xB0 | i, 0x7B, 0);

	memset(_activeNotes, 0, sizeof(_activeNotes));
}

void MidiParser::resetTracking() {
	_position.clear();
}

// Reads ahead in the current track for the note-off of each sounding note and turns the distance
// into a countdown. This uses up the play position and _nextEvent, so callers must restore or
// replace both afterwards.
void MidiParser::hangAllActiveNotes() {
	uint16 tempActive[128];
	memcpy(tempActive, _activeNotes, sizeof(tempActive));
	int sounding = 0;
	for (int i = 0; i < 128; ++i)
		sounding += __builtin_popcount(tempActive[i]);

	const uint32 advanceTick = _position.lastEventTick;
	uint32 t = advanceTick;
	// The next event is already decoded but not yet played: it is the first
	// to look at, or a note-off due right away would be missed.
	bool pendingEvent = _position.playPos != 0;
	while (sounding > 0) {
		// A track that stopped or broke is treated as ended: its notes go off
		// now rather than never.
		bool trackEnded = !_position.playPos;
		if (!trackEnded) {
			if (!pendingEvent)
				parseNextEvent(_nextEvent);
			pendingEvent = false;
			t += _nextEvent.delta;
			trackEnded = _nextEvent.event < 0x80 || (_nextEvent.event == 0xFF && _nextEvent.param1 == 0x2F);
		}

		if (trackEnded) {
			for (int i = 0; i < 128; ++i) {
				if (!tempActive[i])
					continue;
				for (int j = 0; j < 16; ++j) {
					if (tempActive[i] & (1 << j)) {
						activeNote(j, i, false);
						sendToDriver(0x80 | j, i, 0);
					}
				}
			}
			break;
		}

		if (_nextEvent.command() == 0x8) {
			const byte note = _nextEvent.param1;
			const byte channel = _nextEvent.channel();
			if (note < 128 && (tempActive[note] & (1 << channel))) {
				// A note-off 48 ticks ahead at 5208 leaves 249984 microseconds. The tempo in force
				// is used; tempo events passed on the way are not applied.
				hangingNote(channel, note, (t - advanceTick) * _psecPerTick, false);
				tempActive[note] &= ~(1 << channel);
				--sounding;
			}
		}
	}
}

bool MidiParser::setTrack(int track) {
	if (track < 0 || track >= _numTracks)
		return false;
	// Choosing the track already active does not restart it.
	if (track == _activeTrack)
		return true;

	// Must come before the reset and the change of track, since reading ahead needs the old
	// position and the old track's end.
	if (_smartJump)
		hangAllActiveNotes();
	else
		allNotesOff();

	resetTracking();
	// After a smart jump the countdowns own these notes; bits left here would end them a second
	// time.
	memset(_activeNotes, 0, sizeof(_activeNotes));
	_activeTrack = (byte)track;
	_position.playPos = _tracks[track];
	parseNextEvent(_nextEvent);
	return true;
}

// Replays the track from its start up to tick. Returns false, with position and pending event put
// back, when the track ends first.
bool MidiParser::jumpToTick(uint32 tick, bool fireEvents) {
	if (_activeTrack >= _numTracks)
		return false;

	const Tracker currentPos(_position);
	const EventInfo currentEvent(_nextEvent);

	resetTracking();
	_position.playPos = _tracks[_activeTrack];
	parseNextEvent(_nextEvent);

	if (tick > 0) {
		while (true) {
			EventInfo &info = _nextEvent;
			// An event exactly at tick stays pending and is played by the next onTimer. For tick
			// 100 with the last event at 96 and a delta of 10, playTime grows by 4 ticks.
			if (_position.lastEventTick + info.delta >= tick) {
				_position.playTime += (tick - _position.lastEventTick) * _psecPerTick;
				_position.playTick = tick;
				break;
			}

			_position.lastEventTick += info.delta;
			_position.lastEventTime += info.delta * _psecPerTick;
			_position.playTick = _position.lastEventTick;
			_position.playTime = _position.lastEventTime;

			// A broken event ends the track here as it would while playing.
			if (info.event < 0x80 || (info.event == 0xFF && info.param1 == 0x2F)) {
				_position = currentPos;
				_nextEvent = currentEvent;
				return false;
			}

			if (info.event == 0xFF) {
				// Tempo changes count even when events are not fired, or the times after them
				// would be wrong.
				if (info.param1 == 0x51 && info.length >= 3)
					setTempo((info.data[0] << 16) | (info.data[1] << 8) | info.data[2]);
				if (fireEvents && _driver)
					_driver->metaEvent(info.param1, info.data, (uint16)info.length);
			} else if (fireEvents && _driver) {
				if (info.event == 0xF0) {
					if (info.length > 0 && info.data[info.length - 1] == 0xF7)
						_driver->sysEx(info.data, (uint16)(info.length - 1));
					else
						_driver->sysEx(info.data, (uint16)info.length);
				} else {
					sendToDriver(info.event, info.param1, info.param2);
				}
			}

			parseNextEvent(_nextEvent);
		}
	}

	if (_smartJump && currentPos.playPos) {
		const Tracker newPos(_position);
		const EventInfo newEvent(_nextEvent);
		// The old place is put back for a moment, because the sounding notes' note-offs lie ahead
		// of it and not of the target.
		_position = currentPos;
		_nextEvent = currentEvent;
		hangAllActiveNotes();
		_position = newPos;
		_nextEvent = newEvent;
	} else {
		allNotesOff();
	}

	_abortParse = true;
	return true;
}

void MidiParser::unloadMusic() {
	resetTracking();
	allNotesOff();
	_numTracks = 0;
	// Lets the next setTrack(0) take effect instead of being seen as the track already active.
	_activeTrack = 255;
	_abortParse = true;
	_warnedCutShort = false;

	if (_centerPitchWheelOnUnload && _driver) {
		// The data bytes 0 and 0x40 make the 14-bit value 0x40 << 7 = 8192, the wheel's centre.
		for (int i = 0; i < 16; ++i)
			sendToDriver(0xE0 | i, 0, 0x40);
	}
}
