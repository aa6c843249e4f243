// One MIDI channel of a playing sequence: its own settings, combined with
// its player's into what the driver channel receives, kept while the part
// holds no channel and sent whole when it gets one.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/saveload.h"

namespace Klerm {

// Shared by all parts, since their drums go to the driver's percussion channel. 128 lies above the
// MIDI range, so the first drum note sends its volume.
byte Part::_lastPercussionVolume = 128;

namespace {

// Drum notes below 35 of the MT-32's rhythm set as General MIDI plays them.
const byte kRhythmMap[35] = {0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0,  0, 0,
                             0,  0,  0,  0,  0,  0,  36, 37, 38, 39, 40, 41, 66, 47, 65, 48, 56};

} // End of anonymous namespace

// Moves x by whole octaves until it is within the limit: with a limit of 24, 30 becomes 18 and -40
// becomes -16. The added 11 rounds the octave count up.
int foldTranspose(int x, int limit) {
	if (x < -limit)
		x += 12 * ((-limit - x + 11) / 12);
	else if (x > limit)
		x -= 12 * ((x - limit + 11) / 12);
	return x;
}

Part::Part() {
	_se = 0;
	_slot = 0;
	_next = _prev = 0;
	_mc = 0;
	_player = 0;
	_pitchbend = 0;
	_pitchbendFactor = 0;
	_transpose = _transposeEff = 0;
	_vol = _volEff = 0;
	_detune = _detuneEff = 0;
	_pan = _panEff = 0;
	_on = false;
	_modwheel = 0;
	_pedal = false;
	_pri = 0;
	_priEff = 0;
	_chan = 0;
	_effectLevel = 0;
	_chorus = 0;
	_percussion = false;
	_bank = 0;
	_unassignedInstrument = false;
}

void Part::init() {
	_next = _prev = 0;
	_mc = 0;
	_player = 0;
}

// _chan must be set before this call, because the percussion test reads it. The part starts from
// its player's current settings, without an instrument and without a channel.
void Part::setup(Player *player) {
	_player = player;
	_percussion = player->isMIDI() && _chan == 9;
	_on = true;
	_priEff = player->getPriority();
	_pri = 0;
	_vol = 127;
	_volEff = player->getEffectiveVolume();
	_pan = (int8)CLIP(player->getPan(), -64, 63);
	_transposeEff = (int8)player->getTranspose();
	_transpose = 0;
	_detune = 0;
	_detuneEff = (int8)player->getDetune();
	_pitchbendFactor = 2;
	_pitchbend = 0;
	_effectLevel = 64;
	_instrument.clear();
	_unassignedInstrument = true;
	_chorus = 0;
	_modwheel = 0;
	_bank = 0;
	_pedal = false;
	_mc = 0;
}

// The channel goes back first, then the part leaves the player's list. Player::uninitParts relies
// on this unlinking to end its loop.
void Part::uninit() {
	if (!_player)
		return;
	off();
	_player->removePart(this);
	_player = 0;
}

void Part::off() {
	if (_mc) {
		// Notes must stop while the channel is still this part's, as a released one can go to
		// another part.
		_mc->allNotesOff();
		_mc->release();
		_mc = 0;
	}
}

void Part::setOnOff(bool on) {
	if (_on == on)
		return;
	_on = on;
	if (!on)
		off();
	if (!_percussion && _player)
		_se->reassignChannels(_player->getMidiDriver());
}

void Part::sendPitchBend() {
	if (!_mc)
		return;
	int bend = _pitchbend;
	// The MT-32 takes no range message: the range is applied here.
	if (_se->nativeMT32())
		bend = bend * _pitchbendFactor / 12;
	// Transpose and detune travel as pitch bend: 3 semitones add 3 * 8192 / 12 = 2048, and a
	// detune of 12 adds 64. On an MT-32, a bend of 4096 with range 2 has already become 682.
	bend += _detuneEff * 64 / 12 + _transposeEff * 8192 / 12;
	_mc->pitchBend((int16)CLIP(bend, -8192, 8191));
}

void Part::setPitchBend(int16 value) {
	_pitchbend = value;
	sendPitchBend();
}

void Part::setPitchBendRange(byte value) {
	if (value > 12)
		return;
	// Centring comes first, so that no old bend is heard at the new range.
	setPitchBend(0);
	_pitchbendFactor = value;
	if (_mc)
		_mc->setPitchBendRange(value);
}

void Part::setSustain(bool value) {
	_pedal = value;
	if (_mc)
		_mc->setSustain(value);
}

void Part::setModulation(byte value) {
	_modwheel = value;
	if (_mc)
		_mc->setModulation(value);
}

void Part::setEffectLevel(byte value) {
	_effectLevel = value;
	if (_mc)
		_mc->setEffectLevel(value);
}

void Part::setChorusLevel(byte value) {
	_chorus = value;
	if (_mc)
		_mc->setChorusLevel(value);
}

void Part::setVolume(byte value) {
	_vol = value;
	// Adding 1 lets 127 pass the player's volume unchanged; 63 with a player volume of 100 gives
	// 64 * 100 >> 7 = 50. A part without a player gets 0.
	_volEff = (byte)(((value + 1) * (_player ? _player->getEffectiveVolume() : 0)) >> 7);
	if (_mc)
		_mc->setVolume(_volEff);
}

void Part::setPan(int8 value) {
	_pan = value;
	_panEff = (int8)CLIP(value + (_player ? _player->getPan() : 0), -64, 63);
	if (_mc)
		_mc->setPan(_panEff + 64);
}

void Part::setDetune(int8 value) {
	_detune = value;
	_detuneEff = (int8)CLIP(value + (_player ? _player->getDetune() : 0), -128, 127);
	sendPitchBend();
}

void Part::setPriority(int8 value) {
	_pri = value;
	_priEff = (byte)CLIP(value + (_player ? _player->getPriority() : 0), 0, 255);
	if (_mc)
		_mc->setPriority(_priEff);
}

void Part::setTranspose(int8 value) {
	_transpose = value;
	_transposeEff = (int8)foldTranspose(value + (_player ? _player->getTranspose() : 0), 24);
	sendPitchBend();
}

void Part::allNotesOff() {
	if (_mc)
		_mc->allNotesOff();
}

void Part::programChange(byte value) {
	_bank = 0;
	_instrument.setProgram(value, _player && _player->isMT32());
	if (mayTransmit())
		_instrument.send(_mc);
}

void Part::setInstrumentBank(uint16 value) {
	_bank = (byte)(value >> 8);
	if (_bank)
		error("Non-zero instrument bank selection. Please report this");
	programChange((byte)(value & 0xFF));
}

void Part::loadGlobalInstrument(byte slot) {
	_se->copyGlobalAdlibInstrument(slot, &_instrument);
	if (mayTransmit())
		_instrument.send(_mc);
}

void Part::setAdlibInstrument(const byte *data) {
	_instrument.setAdlib(data);
	if (mayTransmit())
		_instrument.send(_mc);
}

// A part without a channel asks for one here if its instrument is valid. The answer is false even
// when the reassignment has just found one, so the caller sends only if a channel was held before.
bool Part::mayTransmit() {
	if (_mc)
		return true;
	if (_instrument.isValid() && _player)
		_se->reassignChannels(_player->getMidiDriver());
	return false;
}

void Part::noteOn(byte note, byte velocity) {
	if (!_on)
		return;
	// This check runs once, at the first note after setup; later notes without an instrument are
	// dropped silently further down.
	if (_unassignedInstrument && !_percussion) {
		_unassignedInstrument = false;
		if (!_instrument.isValid()) {
			debug(0, "[%02d] No instrument specified", _chan);
			return;
		}
	}
	if (_mc && _instrument.isValid()) {
		_mc->noteOn(note, velocity);
		return;
	}
	if (!_percussion || !_player || !_player->getMidiDriver())
		return;
	MidiChannel *mc = _player->getMidiDriver()->getPercussionChannel();
	if (!mc)
		return;
	if (_volEff != _lastPercussionVolume) {
		mc->setVolume(_volEff);
		_lastPercussionVolume = _volEff;
	}
	// Other devices than the MT-32 get replacement notes, such as 36 for 24 and 66 for 30; notes
	// from 35 up pass unchanged.
	if (note < 35 && !_se->nativeMT32())
		note = kRhythmMap[note];
	mc->noteOn(note, velocity);
}

void Part::noteOff(byte note) {
	if (!_on)
		return;
	MidiChannel *mc = _mc;
	if (!mc && _percussion && _player && _player->getMidiDriver())
		mc = _player->getMidiDriver()->getPercussionChannel();
	if (mc)
		mc->noteOff(note);
}

void Part::sendAll() {
	if (!mayTransmit())
		return;
	// The range precedes the bend, because the receiver scales a bend by the range it knows.
	_mc->setPitchBendRange(_pitchbendFactor);
	sendPitchBend();
	_mc->setVolume(_volEff);
	_mc->setSustain(_pedal);
	_mc->setModulation(_modwheel);
	_mc->setPan(_panEff + 64);
	_mc->setEffectLevel(_effectLevel);
	if (_instrument.isValid())
		_instrument.send(_mc);
	_mc->setChorusLevel(_chorus);
	_mc->setPriority(_priEff);
}

// A part's effective values are not saved. They are worked out again from its own values and its
// player's, so the players must be loaded first.
void Part::fixAfterLoad() {
	setTranspose(_transpose);
	setVolume(_vol);
	setDetune(_detune);
	setPriority(_pri);
	setPan(_pan);
	sendAll();
}

bool Part::saveOrLoad(Serializer *s) {
	uint16 next, prev, player;
	if (s->isSaving()) {
		// Links are stored as index + 1, with 0 for none: 5 means part 4.
		next = _next ? (uint16)(_se->partIndex(_next) + 1) : 0;
		prev = _prev ? (uint16)(_se->partIndex(_prev) + 1) : 0;
		player = _player ? (uint16)(_se->playerIndex(_player) + 1) : 0;
		s->saveUint16(next);
		s->saveUint16(prev);
		s->saveUint16(player);
	} else {
		next = s->loadUint16();
		prev = s->loadUint16();
		player = s->loadUint16();
		if (next > kNumParts || prev > kNumParts || player > kNumPlayers)
			return false;
		_next = next ? _se->part(next - 1) : 0;
		_prev = prev ? _se->part(prev - 1) : 0;
		_player = player ? _se->player(player - 1) : 0;
		_mc = 0;
	}
	// Loading and saving share these lines, so their order is the layout of the record.
	s->sync(_pitchbend, sleInt16);
	s->sync(_pitchbendFactor, sleByte);
	s->sync(_transpose, sleByte);
	s->sync(_vol, sleByte);
	s->sync(_detune, sleByte);
	s->sync(_pan, sleByte);
	s->sync(_on, sleByte);
	s->sync(_modwheel, sleByte);
	s->sync(_pedal, sleByte);
	s->placeholder(1, sleByte, 8, 16);
	s->sync(_pri, sleByte);
	s->sync(_chan, sleByte);
	s->sync(_effectLevel, sleByte);
	s->sync(_chorus, sleByte);
	s->sync(_percussion, sleByte);
	s->sync(_bank, sleByte);
	if (s->isLoading()) {
		// The channel is cut to 0-15 and the bend range to the 12 that setPitchBendRange allows.
		_chan &= 0x0F;
		if (_pitchbendFactor > 12)
			_pitchbendFactor = 12;
	}
	return true;
}

} // End of namespace Klerm
