/*
 * Plays sound effects and music out of sound resources by turning both into sample channels on a
 * Player_MOD. startSound either starts an effect channel straight away or copies a song, whose
 * note records update then reads and hands to playNote. update runs once per tick: it frees
 * channels whose time is up, bends effects and moves the song on. Both sides share the channel
 * tables and the song state, so starting and stopping hold the mixer's mutex. The instruments are
 * loaded at the first sound started.
 */
#include "engines/klerm/player_v3a.h"

#include "common/endian.h"
#include "common/mutex.h"
#include "common/util.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/player_mod.h"
#include "sound/mixer.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

// The fourth row ends as the third does: the games' own table has it so.
const uint16 Player_V3A::kNotePeriods[kPeriodRows][12] = {
	{1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 904},
	{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 452},
	{428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226},
	{214, 202, 190, 180, 169, 160, 151, 142, 134, 127, 240, 226}};

namespace {

const int kAmigaClock = 3579545;
const int kTicksPerSecond = 60;
const int kTicksPerTimerStep = 30;
// A bending effect's period never falls below 55 (16.16).
const int32 kLowestBendPeriod = 0x370000;

// The instrument set of each game: its sound resource, how many
// instruments it holds and how many bytes each takes.
struct InstrumentSet {
	int gameId;
	int resource;
	int count;
	int instrumentSize;
};
const InstrumentSet kInstrumentSets[] = {
	{GID_INDY3, 83, 12, 62},
	{GID_LOOM, 79, 9, 64},
};
const int kFirstInstrument = 4;
// Six ranges of 10 bytes fill the first 60 bytes of an instrument. A 62-byte instrument ends
// before this offset and gets no adjustment; a 64-byte one ends with it.
const int kPitchAdjustOffset = 62;

// An effect or song resource.
enum {
	kSampleOffset = 8,
	kLoopOffset = 10,
	kSampleLength = 12,
	kLoopEnd = 14,
	kBendFlag = 16,
	kPeriod = 20,
	kVolume = 24,
	kIsMusic = 26,
	kPlays = 27,
	kFirstNote = 28,
	kBendStep = 32,
	kBendDuration = 40,
	kEffectHeaderSize = 44
};
const byte kSongLoop = 0xFB;

const InstrumentSet *instrumentSetOf(int gameId) {
	for (const InstrumentSet &set : kInstrumentSets) {
		if (set.gameId == gameId)
			return &set;
	}
	return 0;
}

// A copy of size bytes at offset of the resource, or null when they lie
// past its end.
byte *copySample(const byte *data, uint32 dataSize, uint32 offset, uint32 size) {
	// Comparing size with what is left after offset, instead of adding the two, cannot wrap: 20
	// bytes at 90 of 100 fail because 20 > 10.
	if (!size || offset > dataSize || size > dataSize - offset)
		return 0;
	byte *copy = (byte *)malloc(size);
	memcpy(copy, data + offset, size);
	return copy;
}

} // End of anonymous namespace

Player_V3A::Player_V3A(KlermEngine *engine, Audio::Mixer *mixer)
    : _vm(engine), _mixer(mixer), _mod(new Player_MOD(mixer)), _curSong(0), _songData(0), _songSize(0), _songPtr(0), _songDelay(0),
      _musicTimer(0), _isInit(false), _numInstruments(0) {
	memset(_music, 0, sizeof(_music));
	memset(_effects, 0, sizeof(_effects));
	memset(_instruments, 0, sizeof(_instruments));
	_mod->setUpdateProc(&updateProc, this, kTicksPerSecond);
}

Player_V3A::~Player_V3A() {
	// The mixer's stream goes first, so the audio thread no longer runs us.
	delete _mod;
	freeInstruments();
	free(_songData);
}

void Player_V3A::freeInstruments() {
	for (Instrument *&inst : _instruments) {
		if (!inst)
			continue;
		for (int j = 0; j < kOctaveRanges; j++) {
			free(inst->attack[j]);
			free(inst->loop[j]);
		}
		delete inst;
		inst = 0;
	}
}

void Player_V3A::setMusicVolume(int volume) {
	_mod->setMusicVolume(volume);
}

// Looking for id 0 finds a free channel, since stopped channels have their id reset to 0. Only
// that search warns when it fails.
int Player_V3A::findMusicChannel(int id) const {
	for (int i = 0; i < kMusicChannels; i++) {
		if (_music[i].id == id)
			return i;
	}
	if (!id)
		warning("player_v3a - out of music channels");
	return -1;
}

int Player_V3A::findEffectChannel(int id) const {
	for (int i = 0; i < kEffectChannels; i++) {
		if (_effects[i].id == id)
			return i;
	}
	if (!id)
		warning("player_v3a - out of sfx channels");
	return -1;
}

// _isInit is set before anything can fail, so a missing resource is not looked for again at the
// next sound.
void Player_V3A::loadInstruments() {
	_isInit = true;
	const InstrumentSet *set = instrumentSetOf(_vm->_game.id);
	byte *ptr;
	uint32 size;
	if (!soundResourceOf(_vm, set->resource, ptr, size)) {
		warning("player_v3a - instrument resource %d is missing: the music is silent", set->resource);
		return;
	}
	for (int i = 0; i < set->count; i++) {
		const uint32 base = kFirstInstrument + i * set->instrumentSize;
		if (base + set->instrumentSize > size) {
			warning("player_v3a - instrument resource %d holds %d of its %d instruments", set->resource, i,
			        set->count);
			break;
		}
		const byte *p = ptr + base;
		Instrument *inst = new Instrument;
		memset(inst, 0, sizeof(*inst));
		// Each range has five big-endian words: attack offset and length, loop offset and length,
		// period row. The offsets count from the start of the resource, not of the instrument.
		for (int j = 0; j < kOctaveRanges; j++) {
			const uint16 attackOffset = READ_BE_UINT16(p + 10 * j), attackLength = READ_BE_UINT16(p + 10 * j + 2);
			const uint16 loopOffset = READ_BE_UINT16(p + 10 * j + 4), loopLength = READ_BE_UINT16(p + 10 * j + 6);
			inst->attack[j] = copySample(ptr, size, attackOffset, attackLength);
			// A sample that could not be copied gets length 0, so playNote can go by the lengths
			// alone.
			inst->attackLength[j] = inst->attack[j] ? attackLength : 0;
			inst->loop[j] = copySample(ptr, size, loopOffset, loopLength);
			inst->loopLength[j] = inst->loop[j] ? loopLength : 0;
			if (inst->attackLength[j] != attackLength || inst->loopLength[j] != loopLength)
				warning("player_v3a - instrument %d, range %d: a sample lies past the resource", i, j);
			inst->row[j] = READ_BE_UINT16(p + 10 * j + 8);
		}
		inst->pitchAdjust = set->instrumentSize > kPitchAdjustOffset ? (int16)READ_BE_UINT16(p + kPitchAdjustOffset) : 0;
		_instruments[i] = inst;
		_numInstruments = i + 1;
	}
}

void Player_V3A::startSound(int nr) {
	if (!_vm)
		error("Assertion failed _vm (engines/klerm/player_v3a, %d)", __LINE__);
	byte *data;
	uint32 size;
	if (!soundResourceOf(_vm, nr, data, size)) {
		warning("player_v3a - sound %d is missing", nr);
		return;
	}
	if (!instrumentSetOf(_vm->_game.id))
		error("player_v3a - unknown game!");
	if (size < (uint32)kFirstNote) {
		warning("player_v3a - sound %d is %u bytes, too short for its header", nr, size);
		return;
	}
	if (!_isInit) {
		// Read from the disk here, not under the mixer's lock; loading it may
		// make room by dropping other resources, so the sound is asked again.
		byte *set;
		uint32 setSize;
		soundResourceOf(_vm, instrumentSetOf(_vm->_game.id)->resource, set, setSize);
		if (!soundResourceOf(_vm, nr, data, size) || size < (uint32)kFirstNote)
			return;
	}
	// stopSound locks this mutex again below, so it has to be one that its holder can lock twice.
	Common::StackLock lock(_mixer->mutex());
	if (!_isInit)
		loadInstruments();
	if (getSoundStatus(nr))
		stopSound(nr);

	if (data[kIsMusic]) {
		if (_curSong)
			stopSound(_curSong);
		_musicTimer = 0;
		_curSong = nr;
		_songData = (byte *)malloc(size);
		memcpy(_songData, data, size);
		_songSize = size;
		_songPtr = kFirstNote;
		// A delay of 1 runs out in the next update, which then reads the first notes.
		_songDelay = 1;
		return;
	}

	// The header ends before the first note; only a bending effect also
	// has its step and duration after it.
	const bool bends = READ_BE_UINT16(data + kBendFlag) != 0;
	if (bends && size < (uint32)kEffectHeaderSize) {
		warning("player_v3a - effect %d is %u bytes, too short for its header", nr, size);
		return;
	}
	const uint16 offset = READ_BE_UINT16(data + kSampleOffset), length = READ_BE_UINT16(data + kSampleLength);
	const uint16 period = READ_BE_UINT16(data + kPeriod);
	// Ruled out before the division below. Any other 16-bit period gives a rate of at least
	// 3579545 / 65535 = 54, never 0.
	if (!period) {
		warning("player_v3a - effect %d has period 0", nr);
		return;
	}
	const int rate = kAmigaClock / period;
	const int plays = data[kPlays];
	int loopStart = 0, loopEnd = 0;
	if (plays >= 2) {
		// The loop start is stored relative to the resource, the loop end relative to the sample.
		// With the sample at 44 and a loop offset of 144, the loop starts at sample byte 100.
		loopStart = READ_BE_UINT16(data + kLoopOffset) - offset;
		loopEnd = READ_BE_UINT16(data + kLoopEnd);
		// A loop end of 0 loops to the end of the sample.
		if (loopStart < 0 || loopStart > (loopEnd ? loopEnd : length) || loopEnd > length) {
			warning("player_v3a - effect %d loops from %d to %d in %d bytes", nr, loopStart, loopEnd, length);
			return;
		}
	}
	byte *sample = copySample(data, size, offset, length);
	if (!sample) {
		warning("player_v3a - effect %d's sample of %d bytes at %d lies past its %u bytes", nr, length, offset,
		        size);
		return;
	}
	const int c = findEffectChannel(0);
	if (c == -1) {
		free(sample);
		return;
	}
	EffectChannel &e = _effects[c];
	e.id = nr;
	// Every play counts the full sample length: 2 plays of 8363 bytes at rate 8363 last 120 ticks,
	// plus 1. The extra tick keeps the count above 0, because update decrements before it tests.
	e.duration = (plays * length * kTicksPerSecond) / rate + 1;
	if (bends) {
		e.period = (int32)((uint32)period << 16);
		e.periodStep = (int32)READ_BE_UINT32(data + kBendStep);
		e.duration = READ_BE_UINT32(data + kBendDuration);
	} else {
		e.period = (int32)((uint32)period << 16);
		e.periodStep = 0;
	}
	// Doubles the volume and fills the low bits from the top ones: 127 gives 254 | 3 = 255.
	const int v = data[kVolume];
	// The bit keeps effect ids apart from the music channels, which use 1 to 24 on the same
	// Player_MOD.
	_mod->startChannel(nr | kEffectChannelBit, sample, length, rate, (uint8)((v << 1) | (v >> 5)), loopStart,
	                   loopEnd);
}

// Takes no lock itself: stopSound and stopAllSounds call it with the mutex held.
void Player_V3A::stopMusic() {
	for (MusicChannel &m : _music) {
		if (!m.id)
			continue;
		_mod->stopChannel(m.id);
		m.id = 0;
		m.duration = 0;
	}
	_curSong = 0;
	free(_songData);
	_songData = 0;
	_songSize = 0;
	_songPtr = 0;
	_songDelay = 0;
}

void Player_V3A::stopSound(int nr) {
	if (!nr) {
		stopAllSounds();
		return;
	}
	Common::StackLock lock(_mixer->mutex());
	if (nr == _curSong) {
		stopMusic();
		return;
	}
	const int c = findEffectChannel(nr);
	if (c == -1)
		return;
	_mod->stopChannel(nr | kEffectChannelBit);
	_effects[c].id = 0;
	_effects[c].duration = 0;
}

void Player_V3A::stopAllSounds() {
	Common::StackLock lock(_mixer->mutex());
	stopMusic();
	for (EffectChannel &e : _effects) {
		if (!e.id)
			continue;
		_mod->stopChannel(e.id | kEffectChannelBit);
		e.id = 0;
		e.duration = 0;
	}
}

int Player_V3A::getSoundStatus(int nr) {
	// Sound 0 names the free song and the free channels.
	if (nr == _curSong)
		return 1;
	// Music channels are not searched, as their ids are channel numbers and not sound numbers.
	for (int i = 0; i < kEffectChannels; i++) {
		if (_effects[i].id == nr)
			return 1;
	}
	return 0;
}

int Player_V3A::getMusicTimer() {
	return _musicTimer / kTicksPerTimerStep;
}

void Player_V3A::updateProc(void *param) {
	((Player_V3A *)param)->update();
}

void Player_V3A::update() {
	// Channels that end in this tick are freed first, so notes read further down can take them at
	// once.
	for (MusicChannel &m : _music) {
		if (m.id && !--m.duration) {
			_mod->stopChannel(m.id);
			m.id = 0;
		}
	}
	for (EffectChannel &e : _effects) {
		if (!e.id)
			continue;
		if (e.periodStep) {
			const int32 before = e.period >> 16;
			// In 32 bits as the machine added them: a bend past the
			// largest period wraps, and is held at the lowest.
			e.period = (int32)((uint32)e.period + (uint32)e.periodStep);
			if (e.period < kLowestBendPeriod)
				e.period = kLowestBendPeriod;
			if ((e.period >> 16) != before)
				_mod->setChannelFreq(e.id | kEffectChannelBit, kAmigaClock / (e.period >> 16));
		}
		if (!--e.duration) {
			_mod->stopChannel(e.id | kEffectChannelBit);
			e.id = 0;
		}
	}

	_musicTimer++;
	if (!_curSong)
		return;
	if (_songDelay && --_songDelay)
		return;
	if (!_songPtr) {
		// The notes of its end have played out.
		_curSong = 0;
		free(_songData);
		_songData = 0;
		_songSize = 0;
		return;
	}
	// Records are read until a pause, the end or a lack of channels, so notes with no pause
	// between them start together.
	for (;;) {
		const byte *record = (uint32)_songPtr + 4 <= _songSize ? _songData + _songPtr : 0;
		if (!record || (record[0] & 0xF0) != 0x80) {
			// The song's end: it waits for its longest note.
			int32 longest = 0;
			for (const MusicChannel &m : _music)
				longest = MAX(longest, m.id ? m.duration : 0);
			// A looping song starts over after this wait. With 40 ticks left on the longest note,
			// its channel is freed in the same update that reads the first notes again.
			_songDelay = (uint16)longest;
			_songPtr = record && record[0] == kSongLoop ? kFirstNote : 0;
			return;
		}
		// Moved on before the note is tried, so a note dropped for want of a channel is not tried
		// again; the next tick reads the record after it.
		_songPtr += 4;
		if (!record[1]) {
			_songDelay = record[3];
			return;
		}
		if (!playNote(record))
			return;
	}
}

// The low four bits of byte 0 pick the instrument, byte 1 is the pitch, byte 2 the volume, and
// byte 3 the length in ticks of a looped note. Unplayable notes return true, so the rest of the
// song is still read.
bool Player_V3A::playNote(const byte *record) {
	const int i = record[0] & 15;
	Instrument *inst = i < _numInstruments ? _instruments[i] : 0;
	if (!inst) {
		warning("player_v3a - note on instrument %d, which the game does not have", i);
		return true;
	}
	const int pitch = record[1] + inst->pitchAdjust;
	// Pitches up to 35 use range 0 and those from 84 up range 5. The range selects the samples and
	// the period row, the pitch within the octave the column: pitch 57 gives range 2 and column 9,
	// which in row 1 is period 508 and rate 7046.
	const int range = CLIP(pitch / 12 - 2, 0, kOctaveRanges - 1);
	const int row = inst->row[range];
	if (row >= kPeriodRows || pitch < 0) {
		warning("player_v3a - instrument %d plays pitch %d from period row %d", i, pitch, row);
		return true;
	}
	const int rate = kAmigaClock / kNotePeriods[row][pitch % 12];
	const int attack = inst->attackLength[range], loop = inst->loopLength[range];
	if (!attack && !loop) {
		warning("player_v3a - instrument %d has no sample for pitch %d", i, pitch);
		return true;
	}
	int duration = record[3];
	if (!loop)
		duration = (attack * kTicksPerSecond) / rate;
	const int c = findMusicChannel(0);
	if (c == -1)
		return false;
	// Attack and loop are joined in one buffer, so the loop bounds passed below cover only the
	// second part. The instrument keeps its own samples for the next note.
	byte *sample = (byte *)malloc(attack + loop);
	if (attack)
		memcpy(sample, inst->attack[range], attack);
	if (loop)
		memcpy(sample + attack, inst->loop[range], loop);
	_music[c].id = c + 1;
	_music[c].duration = duration + 1;
	_mod->startChannel(c + 1, sample, attack + loop, rate, record[2] & 0x7F, attack, attack + loop);
	return true;
}

} // End of namespace Klerm
