// One playing sequence: its parser's events go to the parts it borrows,
// with the player's own settings, loop, hooks, faders and scans.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "sound/midiparser.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

// One bit per channel for each note, shared by all players and filled only during a scan: note 60
// held on channels 0 and 3 is stored as 0x0009.
uint16 Player::_active_notes[128];

Player::Player()
	: _midi(0), _parser(0), _passThrough(false), _parts(0), _active(false), _scanning(false), _id(0),
	  _priority(0), _volume(0), _pan(0), _transpose(0), _detune(0), _vol_eff(0), _track_index(0),
	  _loop_to_beat(0), _loop_from_beat(0), _loop_counter(0), _loop_to_tick(0), _loop_from_tick(0), _speed(128),
	  _music_tick(0), _isMT32(false), _isMIDI(false), _se(0), _vol_chan(0) {
	memset(&_hook, 0, sizeof(_hook));
	for (ParameterFader &f : _parameterFaders)
		memset(&f, 0, sizeof(f));
}

Player::~Player() {
	delete _parser;
}

// Settings go back to their defaults before the sequence starts, and _midi must be set by then,
// because setSpeed reads the driver's tempo. If the sequence cannot start, the player is inactive
// again.
bool Player::startSound(int sound, MidiDriver *midi, bool passThrough) {
	if (!_se->findStartOfSound(sound))
		error("Player::startSound(): Couldn't find start of sound %d!", sound);
	_isMT32 = _se->isMt32Sound(sound);
	_isMIDI = _se->isMidiSound(sound);
	_priority = 0x80;
	_vol_chan = 0xFFFF;
	_volume = 0x7F;
	_midi = midi;
	_parts = 0;
	_active = true;
	_id = sound;
	_passThrough = passThrough;
	_vol_eff = (byte)_se->effectiveVolume(0xFFFF);
	_pan = 0;
	_transpose = 0;
	_detune = 0;
	for (ParameterFader &f : _parameterFaders)
		f.init();
	memset(&_hook, 0, sizeof(_hook));
	if (startSequence(sound, true)) {
		_midi = 0;
		_active = false;
		return false;
	}
	debugChannelMessage(kDebugIMuse, "Starting music %d", sound);
	return true;
}

// Returns 0 on success. With reset false, as after loading a game, the loop, track and speed stay
// as they are.
int Player::startSequence(int sound, bool reset) {
	if (reset) {
		_loop_to_beat = 1;
		_loop_from_beat = 1;
		_track_index = 0;
		_loop_counter = 0;
		_loop_to_tick = 0;
		_loop_from_tick = 0;
	}
	uint32 size = 0;
	byte *ptr = _se->findStartOfSound(sound, &size);
	if (!ptr)
		return -1;
	delete _parser;
	_parser = 0;
	// The first bytes of the resource choose the parser; whatever matches none of the three is
	// taken as a standard MIDI file.
	if (!memcmp(ptr, "RO", 2))
		_parser = createRoParser();
	else if (!memcmp(ptr, "SO", 2))
		_parser = createEuphonyParser();
	else if (!memcmp(ptr, "FORM", 4))
		_parser = MidiParser::createXMIDIParser();
	else
		_parser = MidiParser::createSMFParser();
	_parser->setMidiDriver(this);
	_parser->property(MidiParser::MP_SMART_JUMP, 1);
	// The parsers read no further than the resource's end.
	_parser->loadMusic(ptr, size);
	_parser->setTrack(_track_index);
	setSpeed(reset ? 128 : _speed);
	return 0;
}

void Player::uninitParts() {
	// Part::uninit unlinks the part from this list, so the head moves on until the list is empty.
	while (_parts)
		_parts->uninit();
	if (_midi)
		_se->reassignChannels(_midi);
}

void Player::clear() {
	if (!_active)
		return;
	debugChannelMessage(kDebugIMuse, "Stopping music %d", _id);
	if (_parser) {
		_parser->unloadMusic();
		delete _parser;
		_parser = 0;
	}
	uninitParts();
	// Triggers need the sound's number, so it is zeroed only afterwards.
	_se->fireTriggers(_id);
	_active = false;
	_midi = 0;
	_id = 0;
}

uint32 Player::getBaseTempo() {
	return _midi ? _midi->getBaseTempo() : 0;
}

// The status is in the low byte and the two parameters above it: 0x643C91 is a note-on for channel
// 1, note 60, velocity 100. Pass-through hands the message to the driver without using parts.
void Player::send(uint32 b) {
	if (_passThrough) {
		if (_midi)
			_midi->send(b);
		return;
	}
	const byte cmd = b & 0xF0;
	const byte chan = b & 0x0F;
	const byte param1 = (b >> 8) & 0xFF;
	const byte param2 = (b >> 16) & 0xFF;
	Part *part;

	switch (cmd >> 4) {
	case 0x8:
		// A scan only records which notes are held; playActiveNotes starts them at the end.
		if (_scanning) {
			_active_notes[param1 & 0x7F] &= ~(1 << chan);
			return;
		}
		if ((part = getPart(chan)))
			part->noteOff(param1);
		return;
	case 0x9: {
		if (_scanning) {
			_active_notes[param1 & 0x7F] |= (1 << chan);
			return;
		}
		byte velocity = param2;
		// MT-32 music on another device gets its low velocities raised: 40 becomes 30 + 32 = 62,
		// while 127 stays 95 + 32 = 127.
		if (_isMT32 && !_se->nativeMT32())
			velocity = (byte)((((velocity * 3) >> 2) + 32) & 0x7F);
		if ((part = getPart(chan)))
			part->noteOn(param1, velocity);
		return;
	}
	case 0xB:
		// All notes off must not create a part just to silence it, so it looks only for an
		// existing one.
		part = param1 == 123 ? getActivePart(chan) : getPart(chan);
		if (!part)
			return;
		switch (param1) {
		case 0:
		case 116:
		case 117:
			break;
		case 1:
			part->setModulation(param2);
			break;
		case 7:
			part->setVolume(param2);
			break;
		case 10:
			part->setPan(param2 - 0x40);
			break;
		case 16:
			part->setPitchBendRange(param2);
			break;
		case 17:
			part->setDetune(param2 - 0x40);
			break;
		case 18:
			part->setPriority(param2 - 0x40);
			_se->reassignChannels(_midi);
			break;
		case 64:
			part->setSustain(param2 != 0);
			break;
		case 91:
			part->setEffectLevel(param2);
			break;
		case 93:
			part->setChorusLevel(param2);
			break;
		case 123:
			part->allNotesOff();
			break;
		default:
			error("Player::send(): Invalid control change %d", param1);
		}
		return;
	case 0xC:
		if ((part = getPart(chan))) {
			if (_isMIDI) {
				if (param1 < 128)
					part->programChange(param1);
			} else if (param1 <= 31) {
				part->loadGlobalInstrument(param1);
			}
		}
		return;
	case 0xE:
		if ((part = getPart(chan)))
			part->setPitchBend((int16)(((param2 << 7) | param1) - 0x2000));
		return;
	case 0xA:
	case 0xD:
	case 0xF:
		return;
	default:
		if (!_scanning)
			error("Player::send(): Invalid command %d", cmd);
		return;
	}
}

void Player::sysEx(const byte *msg, uint16 length) {
	if (_passThrough) {
		if (_midi)
			_midi->sysEx(msg, length);
		return;
	}
	if (length < 1)
		return;
	const byte code = msg[0];
	if (code == 0x7D) {
		if (length < 2)
			return;
		// n leaves out the manufacturer byte and the code after it. The handler gets the code
		// followed by n bytes, also during a scan; only the log line is left out there.
		const uint16 n = length - 2;
		if (n > 255)
			return;
		if (!_scanning) {
			char buf[19 * 3 + 4];
			int at = 0;
			for (int i = 0; i < 19 && i < n + 1; i++)
				at += snprintf(buf + at, sizeof(buf) - at, " %02X", msg[i + 1]);
			if (n + 1 > 19)
				snprintf(buf + at, sizeof(buf) - at, "...");
			debugChannelMessage(kDebugIMuse, "[%02d] SysEx:%s", _id, buf);
		}
		if (_se->_sysex)
			(*_se->_sysex)(this, msg + 1, n);
		return;
	}
	if (code == 0x41) {
		if (length < 2)
			return;
		Part *part = getPart(msg[1] & 0x0F);
		if (part) {
			// A short timbre message is padded with zeros.
			byte timbre[Instrument::kRolandSize];
			memset(timbre, 0, sizeof(timbre));
			memcpy(timbre, msg, MIN<uint16>(length, sizeof(timbre)));
			part->_instrument.setRoland(timbre);
			if (part->mayTransmit())
				part->_instrument.send(part->_mc);
		}
		return;
	}
	if (code == 0x7C) {
		// This matches what the Euphony parser builds: the channel in byte 1, the definition from
		// byte 2 on.
		if (length >= 2 && _midi)
			_midi->setCustomInstrument(msg[1], MKTAG('E', 'U', 'P', ' '), msg + 2);
		return;
	}
	if (code == 0x00)
		warning("Unknown SysEx manufacturer 0x00 0x%02X 0x%02X", length > 1 ? msg[1] : 0, length > 2 ? msg[2] : 0);
	else
		warning("Unknown SysEx manufacturer 0x%02X", code);
}

void Player::metaEvent(byte type, byte *, uint16) {
	if (type == 0x2F)
		clear();
}

// Faders run first, and a finished fade-out clears the player, hence the check after them. The
// loop is tested before the parser moves on, so that the jump comes ahead of further events.
void Player::onTimer() {
	transitionParameters();
	if (!_active || !_parser)
		return;
	if (_loop_counter) {
		const uint tick = _parser->getTick();
		const uint beat = tick / kTicksPerBeat + 1;
		if (beat > _loop_from_beat || (beat == _loop_from_beat && tick % kTicksPerBeat >= _loop_from_tick)) {
			_loop_counter--;
			jump(_track_index, _loop_to_beat, _loop_to_tick);
		}
	}
	_parser->onTimer();
}

void Player::transitionParameters() {
	const uint32 advance = getBaseTempo();
	for (ParameterFader &f : _parameterFaders) {
		if (!f.param)
			continue;
		f.currentTime += advance;
		if (f.currentTime > f.totalTime)
			f.currentTime = f.totalTime;
		// Linear interpolation, in 64 bits because difference times time can exceed 32: from 100
		// to 0, halfway through, it gives 50. A total of 0 goes straight to the end value.
		const int32 value =
			f.totalTime ? (int32)(f.start + (int64)(f.end - f.start) * (int64)f.currentTime / (int64)f.totalTime)
			            : f.end;
		switch (f.param) {
		case ParameterFader::pfTranspose:
			// Hundredths of a semitone are split up: 250 gives 2 semitones and a detune of 50,
			// -150 gives -1 and -50.
			setTranspose(0, value / 100);
			setDetune(value % 100);
			break;
		case ParameterFader::pfSpeed:
			setSpeed((byte)value);
			break;
		case ParameterFader::pfVolume:
			// A volume fade that reaches its target of 0 ends the sound; the return keeps the
			// remaining faders from acting on a stopped player.
			if (!value && !f.end) {
				clear();
				return;
			}
			setVolume((byte)value);
			break;
		default:
			f.param = 0;
			break;
		}
		if (f.currentTime >= f.totalTime)
			f.param = 0;
	}
}

bool Player::isFadingOut() const {
	for (const ParameterFader &f : _parameterFaders) {
		if (f.param == ParameterFader::pfVolume && f.end == 0)
			return true;
	}
	return false;
}

// Passing each part its own value again makes it combine that with the new player value; volume,
// pan, detune and transpose below work the same way.
void Player::setPriority(int pri) {
	_priority = (byte)pri;
	for (Part *part = _parts; part; part = part->_next)
		part->setPriority(part->_pri);
	_se->reassignChannels(_midi);
}

int Player::setVolume(byte vol) {
	if (vol > 127)
		return -1;
	_volume = vol;
	// This is the first of two scalings, the part's being the second: with an effective volume of
	// 100, vol 63 gives 50, and a part at 63 then sends 25.
	_vol_eff = (byte)((_se->effectiveVolume(_vol_chan) * (vol + 1)) >> 7);
	for (Part *part = _parts; part; part = part->_next)
		part->setVolume(part->_vol);
	return 0;
}

void Player::setPan(int pan) {
	_pan = (int8)pan;
	for (Part *part = _parts; part; part = part->_next)
		part->setPan(part->_pan);
}

void Player::setDetune(int detune) {
	_detune = (int8)detune;
	for (Part *part = _parts; part; part = part->_next)
		part->setDetune(part->_detune);
}

int Player::setTranspose(byte relative, int b) {
	if (relative > 1 || b > 24 || b < -24)
		return -1;
	// A relative change is folded by octaves, so 20 + 10 becomes 18. A step or value beyond 24
	// either way is refused above.
	if (relative)
		b = foldTranspose(_transpose + b, 24);
	_transpose = (int8)b;
	for (Part *part = _parts; part; part = part->_next)
		part->setTranspose(part->_transpose);
	return 0;
}

void Player::setSpeed(byte speed) {
	_speed = speed;
	// Speed 128 is normal, so 64 halves the rate; the tempo factor is a percentage.
	if (_parser)
		_parser->setTimerRate(((getBaseTempo() * speed) >> 7) * _se->tempoFactor() / 100);
}

// Beats count from 1, so beat 3, tick 10 lies at 2 * kTicksPerBeat + 10. The new track is noted
// only if the parser accepts it.
bool Player::jump(uint track, uint beat, uint tick) {
	if (!_parser)
		return false;
	if (_parser->setTrack(track))
		_track_index = track;
	// Beat 0 lies before the song: its tick wraps past the song's end, and
	// the parser refuses it.
	if (!_parser->jumpToTick((beat - 1) * kTicksPerBeat + tick))
		return false;
	// The pedal's release may lie in the stretch that was jumped over, which would leave notes
	// hanging.
	turnOffPedals();
	return true;
}

bool Player::maybeJump(byte cmd, uint track, uint beat, uint tick) {
	if (cmd && _hook.jump[0] != cmd)
		return false;
	// Commands below 0x80 are used up and the next one moves forward: {5, 7} becomes {7, 0}. From
	// 0x80 on, a hook stays armed; command 0 needs none.
	if (cmd && cmd < 0x80) {
		_hook.jump[0] = _hook.jump[1];
		_hook.jump[1] = 0;
	}
	return jump(track, beat, tick);
}

bool Player::setLoop(uint count, uint tobeat, uint totick, uint frombeat, uint fromtick) {
	// For a start at beat 1, the end must be beat 3 or later. A start of 0 is tested as 0 and
	// becomes 1 only afterwards.
	if (tobeat + 1 >= frombeat)
		return false;
	if (tobeat == 0)
		tobeat = 1;
	_loop_counter = count;
	_loop_to_beat = tobeat;
	_loop_to_tick = totick;
	_loop_from_beat = frombeat;
	_loop_from_tick = fromtick;
	return true;
}

void Player::turnOffPedals() {
	for (Part *part = _parts; part; part = part->_next) {
		if (part->_pedal)
			part->setSustain(false);
	}
}

void Player::turnOffParts() {
	for (Part *part = _parts; part; part = part->_next)
		part->off();
	_se->reassignChannels(_midi);
}

// Runs through the song up to the target without sounding its notes, so that controllers and
// programs end up as if it had been played. The notes held at that point then start.
int Player::scan(uint totrack, uint tobeat, uint totick) {
	if (!_active || !_parser)
		return -1;
	if (tobeat == 0)
		tobeat = 1;
	turnOffParts();
	memset(_active_notes, 0, sizeof(_active_notes));
	_scanning = true;
	if ((int)totrack != _track_index) {
		_parser->jumpToTick(0xFFFFFFFF, true);
		_parser->setTrack(totrack);
	}
	if (!_parser->jumpToTick((tobeat - 1) * kTicksPerBeat + totick, true)) {
		// The flag must fall on this path too, or later notes would be recorded instead of played.
		_scanning = false;
		return -1;
	}
	_scanning = false;
	// The parts gave up their channels above and need them back before the held notes start.
	_se->reassignChannels(_midi);
	playActiveNotes();
	if ((int)totrack != _track_index) {
		_track_index = totrack;
		// The loop's beats refer to the old track.
		_loop_counter = 0;
	}
	return 0;
}

void Player::playActiveNotes() {
	for (int i = 0; i < 16; i++) {
		Part *part = getPart(i);
		if (!part)
			continue;
		const uint mask = 1 << i;
		for (int j = 0; j < 128; j++) {
			// The masks keep no velocities, so each held note starts at 80.
			if (_active_notes[j] & mask)
				part->noteOn(j, 80);
		}
	}
}

int Player::setHook(byte cls, byte value, byte chan) {
	switch (cls) {
	case 0:
		// Two commands can wait: after 5, a new 7 gives {7, 5}. Repeating the current one changes
		// nothing.
		if (value != _hook.jump[0]) {
			_hook.jump[1] = _hook.jump[0];
			_hook.jump[0] = value;
		}
		return 0;
	case 1:
		_hook.transpose = value;
		return 0;
	case 2:
	case 3:
	case 4:
	case 5: {
		byte *table = cls == 2 ? _hook.partOnOff : cls == 3 ? _hook.partVolume
		                                           : cls == 4 ? _hook.partProgram : _hook.partTranspose;
		if (chan < 16)
			table[chan] = value;
		else if (chan == 16)
			memset(table, value, 16);
		return 0;
	}
	default:
		return -1;
	}
}

int Player::queryHook(int param, int chan) {
	switch (param) {
	case 18:
		return _hook.jump[0];
	case 19:
		return _hook.transpose;
	case 20:
	case 21:
	case 22:
	case 23: {
		if (chan < 0 || chan > 15)
			return -1;
		const byte *table = param == 20 ? _hook.partOnOff : param == 21 ? _hook.partVolume
		                                                  : param == 22 ? _hook.partProgram : _hook.partTranspose;
		return table[chan];
	}
	default:
		return -1;
	}
}

int Player::getParam(int param, byte chan) {
	switch (param) {
	case 0:
		return _priority;
	case 1:
		return _volume;
	case 2:
		return _pan;
	case 3:
		return _transpose;
	case 4:
		return _detune;
	case 5:
		return _speed;
	case 6:
		return _track_index;
	case 7:
		return getBeatIndex();
	case 8:
		return _parser ? _parser->getTick() % kTicksPerBeat : 0;
	case 9:
		return _loop_counter;
	case 10:
		return _loop_to_beat;
	case 11:
		return _loop_to_tick;
	case 12:
		return _loop_from_beat;
	case 13:
		return _loop_from_tick;
	case 14:
	case 15:
	case 16:
	case 17: {
		Part *part = _parts;
		while (part && part->_chan != chan)
			part = part->_next;
		// 129 reports that the channel has no part.
		if (!part)
			return 129;
		switch (param) {
		case 14:
			return part->_on;
		case 15:
			return part->_vol;
		case 16:
			// A part's instrument cannot be queried.
			return -1;
		default:
			return part->_transpose;
		}
	}
	case 18:
	case 19:
	case 20:
	case 21:
	case 22:
	case 23:
		return queryHook(param, chan);
	default:
		return -1;
	}
}

int Player::addParameterFader(int param, int target, int time) {
	int start;
	switch (param) {
	case ParameterFader::pfVolume:
		// An immediate volume of 0 only mutes, whereas a fader ending at 0 stops the sound.
		if (!target && !time) {
			setVolume(0);
			return 0;
		}
		start = _volume;
		break;
	case ParameterFader::pfTranspose:
		start = _transpose;
		break;
	case ParameterFader::pfSpeed:
		start = _speed;
		break;
	case 127:
		for (ParameterFader &f : _parameterFaders)
			f.init();
		return 0;
	default:
		debug(0, "Player::addParameterFader(%d, %d, %d): Unknown parameter", param, target, time);
		return 0;
	}
	ParameterFader *slot = 0;
	for (ParameterFader &f : _parameterFaders) {
		// A new fade of the same parameter takes over the running fader, so that two do not write
		// one setting. It starts from the earlier fade's target, not from the value reached so
		// far.
		if (f.param == param) {
			slot = &f;
			start = f.end;
			break;
		}
	}
	if (!slot) {
		for (ParameterFader &f : _parameterFaders) {
			if (!f.param)
				slot = &f;
		}
	}
	if (!slot) {
		debug(0, "IMuse Player %d: Out of parameter faders", _id);
		return -1;
	}
	slot->param = param;
	slot->start = start;
	slot->end = target;
	// One unit of time is 10000 microseconds, so 50 lasts half a second; 0 counts as 1.
	slot->totalTime = (uint32)(time ? time : 1) * 10000;
	slot->currentTime = 0;
	return 0;
}

int Player::getMusicTimer() const {
	if (!_parser || !_parser->getPPQN())
		return 0;
	// The result is in half beats: tick 360 at 120 per beat gives 6.
	return _parser->getTick() * 2 / _parser->getPPQN();
}

int Player::getBeatIndex() const {
	return _parser ? (int)(_parser->getTick() / kTicksPerBeat + 1) : 0;
}

Part *Player::getActivePart(byte chan) {
	for (Part *part = _parts; part; part = part->_next) {
		if (part->_chan == chan)
			return part;
	}
	return 0;
}

// Gives the channel's part, borrowing a new one if needed. Null means that none was available, so
// callers check. The channel is stored before setup, whose percussion test reads it.
Part *Player::getPart(byte chan) {
	Part *part = getActivePart(chan);
	if (part)
		return part;
	part = _se->allocatePart(_priority, _midi);
	if (!part) {
		debug(1, "No parts available");
		return 0;
	}
	part->_player = this;
	part->_prev = 0;
	part->_next = _parts;
	if (_parts)
		_parts->_prev = part;
	_parts = part;
	part->_chan = chan;
	part->setup(this);
	return part;
}

void Player::removePart(Part *part) {
	if (part->_next)
		part->_next->_prev = part->_prev;
	if (part->_prev)
		part->_prev->_next = part->_next;
	else if (_parts == part)
		_parts = part->_next;
	part->_next = part->_prev = 0;
}

// Driver, parser and kind of sound are not saved but found again from _id. A sound without a
// driver or data is cleared.
void Player::fixAfterLoad() {
	_midi = _se->pickDriver(_id);
	if (!_midi) {
		clear();
		return;
	}
	if (startSequence(_id, false)) {
		clear();
		return;
	}
	setSpeed(_speed);
	_parser->jumpToTick(_music_tick);
	_isMT32 = _se->isMt32Sound(_id);
	_isMIDI = _se->isMidiSound(_id);
}

bool Player::saveOrLoad(Serializer *s) {
	if (s->isSaving()) {
		// The parser itself is not saved, only its position, from which fixAfterLoad resumes.
		_music_tick = _parser ? _parser->getTick() : 0;
		s->saveUint16(_parts ? (uint16)(_se->partIndex(_parts) + 1) : 0);
	} else {
		delete _parser;
		_parser = 0;
		_music_tick = 0;
		const uint16 head = s->loadUint16();
		if (head > kNumParts)
			return false;
		_parts = head ? _se->part(head - 1) : 0;
	}
	s->sync(_active, sleByte);
	s->sync(_id, sleUint16);
	s->sync(_priority, sleByte);
	s->sync(_volume, sleByte);
	s->sync(_pan, sleByte);
	s->sync(_transpose, sleByte);
	s->sync(_detune, sleByte);
	s->sync(_vol_chan, sleUint16);
	s->sync(_vol_eff, sleByte);
	s->sync(_speed, sleByte);
	s->placeholder(1, sleUint16, 8, 19);
	s->sync(_track_index, sleUint16);
	s->placeholder(1, sleUint16, 8, 17);
	s->sync(_loop_to_beat, sleUint16);
	s->sync(_loop_from_beat, sleUint16);
	s->sync(_loop_counter, sleUint16);
	s->sync(_loop_to_tick, sleUint16);
	s->sync(_loop_from_tick, sleUint16);
	s->placeholder(1, sleUint32, 8, 19);
	s->placeholder(3, sleUint32, 8, 17);
	s->placeholder(3, sleUint16, 8, 17);
	s->sync(_music_tick, sleUint32, 19);
	s->sync(_hook.jump[0], sleByte);
	s->sync(_hook.transpose, sleByte);
	s->sync(_hook.partOnOff, 16, sleByte);
	s->sync(_hook.partVolume, 16, sleByte);
	s->sync(_hook.partProgram, 16, sleByte);
	s->sync(_hook.partTranspose, 16, sleByte);
	for (ParameterFader &f : _parameterFaders) {
		s->sync(f.param, sleInt16, 17);
		s->sync(f.start, sleInt16, 17);
		s->sync(f.end, sleInt16, 17);
		s->sync(f.totalTime, sleUint32, 17);
		s->sync(f.currentTime, sleUint32, 17);
	}
	return true;
}

} // End of namespace Klerm
