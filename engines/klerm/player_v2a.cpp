/*
 * Plays the Amiga versions' sounds by recognising a resource from a CRC over part of its data and
 * building the effect object that imitates it. startSound puts the object in a free slot and calls
 * its start, which launches samples on Player_MOD's channels. Player_MOD then calls tickProc at 60
 * ticks a second, and the effect's update changes rates and volumes until it returns false, when
 * the slot is stopped and deleted. The slots are shared by the game and audio threads under the
 * mixer's lock. An effect must be started before update or stop, since both rely on its _id.
 */
#include "engines/klerm/player_v2a.h"

#include "common/endian.h"
#include "common/mutex.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/player_mod.h"
#include "sound/mixer.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Dividing this by a period gives samples per second, so a larger period means a lower pitch
// throughout these effects.
const int kAmigaClock = 3579545;
const int kTicksPerSecond = 60;
const int8 kLeft = -127, kCentre = 0, kRight = 127;
// Four-channel effects: channels 0 and 3 on the left, 1 and 2 on the right.
const int8 kFourPans[4] = {kLeft, kRight, kRight, kLeft};

// The playback rate of an Amiga period; 0 (refused by the mixer) for a
// period of 0, which only broken data gives.
int rate(int period) {
	// Period 428 plays 8363 samples a second.
	return period > 0 ? kAmigaClock / period : 0;
}
// 0..63 and 0..127 onto the mixer's 0..255.
uint8 vol6(int v) {
	// The high bits are repeated at the bottom so that the range is filled: 63 gives 255 and 50
	// gives 203.
	return (uint8)((v << 2) | (v >> 4));
}
uint8 vol7(int v) {
	// 127 gives 255, but 63 gives just 127, about half, which suits the effects that play two
	// channels at once.
	return (uint8)((v << 1) | (v >> 5));
}
// Ticks a sample of size bytes lasts at the period.
int32 sampleTicks(uint32 size, uint32 period) {
	// 1848 bytes at period 508 last 15 whole ticks. The 64-bit product cannot overflow for 16-bit
	// sizes and periods.
	return (int32)((uint64)kTicksPerSecond * size * period / kAmigaClock);
}

} // End of anonymous namespace

// The base of the sampled effects.

template<int N> void V2A_Sound_Base<N>::stop() {
	// Silences the effect's N channels and drops the copy made by keepResource. An effect that
	// kept none frees a null pointer, which does nothing.
	assert(_id);
	for (int k = 0; k < N; k++)
		_mod->stopChannel(channelId(k));
	_id = 0;
	free(_data);
	_data = 0;
	_dataSize = 0;
}

// Copies the resource for effects that start samples again from update, where the caller's pointer
// is no longer at hand. The length is the resource's own little-endian first word, held to the
// size passed in; the malloc of at least one byte gives a valid pointer even for an empty one.
template<int N> void V2A_Sound_Base<N>::keepResource(const byte *data, uint32 size) {
	uint32 total = size >= 2 ? READ_LE_UINT16(data) : 0;
	if (total > size)
		total = size;
	_dataSize = total;
	_data = (byte *)malloc(MAX<uint32>(total, 1));
	memcpy(_data, data, total);
}

template<int N>
void V2A_Sound_Base<N>::startSample(int k, const byte *data, uint32 dataSize, uint32 offset, uint32 size, int rate,
                                    uint8 vol, bool looped, int8 pan) {
	// Comparing with dataSize - offset after the offset test avoids a sum that could wrap. On
	// failure no channel starts, but the effect keeps its slot until its update ends or it is
	// stopped.
	if (!data || offset > dataSize || size > dataSize - offset) {
		warning("player_v2a - sound %d: a sample of %u bytes at %u lies past its %u bytes", _id, size, offset,
		        dataSize);
		return;
	}
	// The channel gets its own copy, which is not freed here. A looped sample repeats as a whole;
	// an unlooped one passes a loop of 0 to 0.
	byte *sample = (byte *)malloc(MAX<uint32>(size, 1));
	memcpy(sample, data + offset, size);
	_mod->startChannel(channelId(k), sample, size, rate, vol, 0, looped ? size : 0, pan);
}

// The template's bodies are in this source file, so each channel count in use needs a line here,
// or the classes built on it would not link.
template class V2A_Sound_Base<1>;
template class V2A_Sound_Base<2>;
template class V2A_Sound_Base<4>;

void V2A_Sound_Unsupported::start(Player_MOD *, int id, const byte *, uint32) {
	warning("player_v2a - sound %i not supported yet", id);
}

// The generic effects.

void V2A_Sound_Single::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	startSample(0, data, size, _offset, _size, rate(_period), vol6(_volume), false, kCentre);
	// The length is rounded down, so one more tick keeps the end of the sample from being cut: 15
	// ticks become 16.
	_ticks = 1 + sampleTicks(_size, _period);
}

bool V2A_Sound_Single::update() {
	assert(_id);
	return --_ticks != 0;
}

void V2A_Sound_SingleLooped::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	// The loop covers part of the sample, which startSample cannot express, so the range is tested
	// here as well. In the bad case startSample makes the same test and prints its warning.
	if (_offset > size || _size > size - _offset) {
		startSample(0, data, size, _offset, _size, 0, 0, false, kCentre);
		return;
	}
	byte *sample = (byte *)malloc(MAX<uint32>(_size, 1));
	memcpy(sample, data + _offset, _size);
	// With size 10684, loop offset 7124 and loop size 3560 the sample plays through once, and then
	// its bytes from 7124 to 10684 repeat.
	_mod->startChannel(_id, sample, _size, rate(_period), vol6(_volume), _loopOffset, _loopOffset + _loopSize, kCentre);
}

bool V2A_Sound_SingleLooped::update() {
	assert(_id);
	// No end of its own: it sounds until the game stops it.
	return true;
}

void V2A_Sound_MultiLooped::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	// One sample loops on both sides at two periods. When these lie close together, as 124 and 123
	// do, the sides drift slowly against each other.
	startSample(0, data, size, _offset, _size, rate(_freq1), vol7(_vol1), true, kLeft);
	startSample(1, data, size, _offset, _size, rate(_freq2), vol7(_vol2), true, kRight);
}

bool V2A_Sound_MultiLooped::update() {
	assert(_id);
	return true;
}

void V2A_Sound_MultiLoopedDuration::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	V2A_Sound_MultiLooped::start(mod, id, data, size);
	_ticks = 0;
}

bool V2A_Sound_MultiLoopedDuration::update() {
	assert(_id);
	// A duration of 30 ends on the 30th update, after half a second.
	return ++_ticks < _duration;
}

// Starts a loop whose period update moves from _freq1 towards _freq2.
void V2A_Sound_SingleLoopedPitchbend::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq1;
	startSample(0, data, size, _offset, _size, rate(_freq1), vol6(_vol), true, kCentre);
}

bool V2A_Sound_SingleLoopedPitchbend::update() {
	assert(_id);
	// Past the target the period holds: the last rate set stays.
	if (_freq2 > _freq1) {
		// From 1000 to 400 in steps of 5 the bend takes 120 ticks, two seconds; the sample then
		// loops on at the last rate.
		_curfreq += _step;
		if (_curfreq > _freq2)
			_curfreq = _freq2;
		else
			_mod->setChannelFreq(_id, rate(_curfreq));
	} else {
		_curfreq -= _step;
		if (_curfreq < _freq2)
			_curfreq = _freq2;
		else
			_mod->setChannelFreq(_id, rate(_curfreq));
	}
	return true;
}

// The music of note lists.

namespace {

// A note record, an instrument record and an envelope.
enum {
	// Offsets and sizes are in bytes, and the words inside the records are read big-endian.
	kNoteSize = 16,
	kNoteStart = 0,
	kNotePeriod = 2,
	kNoteDuration = 4,
	kNoteChannel = 7,
	kNoteInstrument = 8,
	kEndOfList = 0xFFFF,
	kInstrumentSize = 32,
	kInstrumentEnvelope = 0,
	kInstrumentLoopLength = 16,
	kInstrumentAttackOffset = 20,
	kInstrumentLoopOffset = 22,
	kInstrumentAttackLength = 24,
	// 256 entries of two bytes, one entry a tick; the second byte of an entry is the volume.
	kEnvelopeSize = 512
};

// Subtracting after the first test keeps the check right even where offset + size would wrap.
bool fits(uint32 offset, uint32 size, uint32 dataSize) {
	return offset <= dataSize && size <= dataSize - offset;
}

} // End of anonymous namespace

V2A_Sound_Music::V2A_Sound_Music(uint16 instoff, uint16 voloff, uint16 chan1off, uint16 chan2off, uint16 chan3off,
                                 uint16 chan4off, uint16 sampoff, bool looped)
    : _id(0), _mod(0), _instoff(instoff), _voloff(voloff), _chan1off(chan1off), _chan2off(chan2off),
      _chan3off(chan3off), _chan4off(chan4off), _sampoff(sampoff), _looped(looped), _data(0), _dataSize(0) {
	memset(_chan, 0, sizeof(_chan));
}

void V2A_Sound_Music::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	uint32 total = size >= 2 ? READ_LE_UINT16(data) : 0;
	_dataSize = MIN(total, size);
	_data = (byte *)malloc(MAX<uint32>(_dataSize, 1));
	memcpy(_data, data, _dataSize);
	const uint16 starts[4] = {_chan1off, _chan2off, _chan3off, _chan4off};
	for (int i = 0; i < 4; i++) {
		memset(&_chan[i], 0, sizeof(_chan[i]));
		// dataptr walks through the note list, while dataptr_i keeps its start for looping.
		_chan[i].dataptr_i = _chan[i].dataptr = starts[i];
	}
	// A first update right away lets notes at time 0 sound without waiting for a tick.
	update();
}

// Starts one note from its record, instrument and envelope. All ranges are checked before the
// track or a channel is touched, so a bad record leaves the sounding note alone; update moves on
// to the next record either way.
bool V2A_Sound_Music::playNote(Track &t, uint32 note) {
	const byte *n = _data + note;
	const uint32 instrument = _instoff + READ_BE_UINT16(n + kNoteInstrument) * kInstrumentSize;
	if (!fits(instrument, kInstrumentSize, _dataSize)) {
		warning("player_v2a - music %d: instrument at %u lies past the resource", _id, instrument);
		return false;
	}
	const byte *inst = _data + instrument;
	const uint32 envelope = _voloff + READ_BE_UINT16(inst + kInstrumentEnvelope) * kEnvelopeSize;
	const uint32 attack = _sampoff + READ_BE_UINT16(inst + kInstrumentAttackOffset);
	const uint32 attackLength = READ_BE_UINT16(inst + kInstrumentAttackLength);
	const uint32 loop = _sampoff + READ_BE_UINT16(inst + kInstrumentLoopOffset);
	const uint32 loopLength = READ_BE_UINT16(inst + kInstrumentLoopLength);
	if (!fits(envelope, kEnvelopeSize, _dataSize) || !fits(attack, attackLength, _dataSize) ||
	    !fits(loop, loopLength, _dataSize)) {
		warning("player_v2a - music %d: an envelope or sample lies past the resource", _id);
		return false;
	}
	t.volbase = envelope;
	t.volptr = 0;
	t.chan = n[kNoteChannel] & 3;
	const int channel = _id | (t.chan << 8);
	// A note still running on this track is cut off before the channel is used again.
	if (t.dur)
		_mod->stopChannel(channel);
	t.dur = READ_BE_UINT16(n + kNoteDuration);
	// The first envelope entry is spent on the start volume, so update goes on from entry 1.
	const uint8 volume = _data[t.volbase + 1];
	t.volptr = 1;
	// Attack and loop part may lie apart in the resource and are joined here. With an attack of
	// 100 bytes and a loop of 50 the channel plays 0 to 150 and then repeats 100 to 150.
	byte *sample = (byte *)malloc(MAX<uint32>(attackLength + loopLength, 1));
	memcpy(sample, _data + attack, attackLength);
	memcpy(sample + attackLength, _data + loop, loopLength);
	const int8 pan = (t.chan == 0 || t.chan == 3) ? kLeft : kRight;
	_mod->startChannel(channel, sample, attackLength + loopLength, rate(READ_BE_UINT16(n + kNotePeriod)), volume,
	                   attackLength, attackLength + loopLength, pan);
	return true;
}

// For each track, first ages the sounding note, then starts the next one if its time has come. The
// order matters: a note that ends in this tick has released its channel before a new one claims
// it. The music is over when all four tracks have ended.
bool V2A_Sound_Music::update() {
	assert(_id);
	int ended = 0;
	for (Track &t : _chan) {
		if (t.dur) {
			const int channel = _id | (t.chan << 8);
			if (!--t.dur) {
				_mod->stopChannel(channel);
			} else {
				_mod->setChannelVol(channel, _data[t.volbase + 2 * t.volptr + 1]);
				if (!++t.volptr) {
					// All 256 envelope entries used: the note ends.
					_mod->stopChannel(channel);
					t.dur = 0;
				}
			}
		}
		// A list that starts at 0 or runs past the resource ends its track.
		if (!t.dataptr || !fits(t.dataptr, kNoteSize, _dataSize)) {
			t.dataptr = 0;
			ended++;
			continue;
		}
		uint32 note = t.dataptr;
		// A note's start is counted in ticks from the beginning of its list. A track starts at
		// most one note a tick, so two records with the same start sound one tick apart.
		if (t.ticks < READ_BE_UINT16(_data + note + kNoteStart)) {
			t.ticks++;
			continue;
		}
		if (READ_BE_UINT16(_data + note + kNotePeriod) == kEndOfList) {
			if (!_looped || !fits(t.dataptr_i, kNoteSize, _dataSize)) {
				ended++;
				t.dataptr = 0;
				continue;
			}
			t.dataptr = t.dataptr_i;
			t.ticks = 0;
			note = t.dataptr;
			if (READ_BE_UINT16(_data + note + kNoteStart)) {
				// This tick already counts as tick 0 of the new pass, just as it does when the
				// first note starts at once, so both cases keep the same time.
				t.ticks = 1;
				continue;
			}
		}
		playNote(t, note);
		t.dataptr += kNoteSize;
		t.ticks++;
	}
	return ended < 4;
}

void V2A_Sound_Music::stop() {
	assert(_id);
	// All four channels, not only the tracks' last ones: a track whose next
	// note takes another channel leaves the one before sounding.
	for (int k = 0; k < 4; k++)
		_mod->stopChannel(_id | (k << 8));
	free(_data);
	_data = 0;
	_dataSize = 0;
	_id = 0;
}

// The special effects.

void V2A_Sound_Special_Zak37::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	// Four levels per unit of volume, with one taken off each tick: volume 63 starts at 252 and
	// fades out in 4.2 seconds.
	_level = _vol * 4;
	startSample(0, data, size, _offset, _size, rate(_freq), _level & 0xFF, true, kCentre);
}

bool V2A_Sound_Special_Zak37::update() {
	assert(_id);
	// The end comes as the level reaches 0, so volume 0 is never sent to the channel.
	if (!--_level)
		return false;
	_mod->setChannelVol(_id, _level & 0xFF);
	return true;
}

void V2A_Sound_Special_Zak54::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	// The second sample is started from update, so the resource must be kept.
	keepResource(data, size);
	_level = 252;
	startSample(0, data, size, _offset1, _size1, rate(_freq), 252, true, kCentre);
	// The first sample loops, so this count is what ends it after about one pass.
	_phase = sampleTicks(_size1, _freq);
}

bool V2A_Sound_Special_Zak54::update() {
	assert(_id);
	// While _phase counts down the first sample plays. At 0 the second takes over the channel, and
	// from the next tick on the level falls from 252 by one a tick.
	if (_phase) {
		if (--_phase)
			return true;
		_mod->stopChannel(_id);
		startSample(0, _data, _dataSize, _offset2, _size2, rate(_freq), _level & 0xFF, true, kCentre);
		return true;
	}
	if (!--_level)
		return false;
	_mod->setChannelVol(_id, _level & 0xFF);
	return true;
}

void V2A_Sound_Special_Zak70::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	// One sample sounds at four periods, spread over both sides.
	for (int k = 0; k < 4; k++)
		startSample(k, data, size, _offset, _size, rate(_freq[k]), _vol, true, kFourPans[k]);
}

bool V2A_Sound_Special_Zak70::update() {
	assert(_id);
	return true;
}

void V2A_Sound_Special_Zak101::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	// The inherited start launches the four loops; all this class adds is an end.
	V2A_Sound_Special_Zak70::start(mod, id, data, size);
	_ticks = _duration;
}

bool V2A_Sound_Special_Zak101::update() {
	assert(_id);
	if (!--_ticks)
		return false;
	// Full volume holds until fewer ticks than the volume remain, and from then on the ticks left
	// are the volume. With volume 63 the fade begins at 62 and falls by one a tick.
	if (_ticks >= _vol)
		return true;
	for (int k = 0; k < 4; k++)
		_mod->setChannelVol(channelId(k), _ticks & 0xFF);
	return true;
}

void V2A_Sound_Special_Zak71::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	const uint16 periods[4] = {200, 400, 800, 1600};
	memcpy(_freq, periods, sizeof(_freq));
	// Lasts 120 ticks, two seconds. The cap of 50 holds the volume until the level drops to 93,
	// where 46 + 3 = 49 begins the fade.
	_level = 120;
	for (int k = 0; k < 4; k++)
		startSample(k, data, size, _offset, _size, rate(_freq[k]), MIN(_level / 2 + 3, 50), true, kFourPans[k]);
}

bool V2A_Sound_Special_Zak71::update() {
	assert(_id);
	const uint16 steps[4] = {20, 30, 50, 80};
	for (int k = 0; k < 4; k++) {
		// Higher channels have longer periods and larger steps, so the four fall in pitch roughly
		// together.
		_freq[k] += steps[k];
		_mod->setChannelFreq(channelId(k), rate(_freq[k]));
	}
	if (!--_level)
		return false;
	for (int k = 0; k < 4; k++)
		_mod->setChannelVol(channelId(k), MIN(_level / 2 + 3, 50));
	return true;
}

void V2A_Sound_Special_ZakTram::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq1;
	startSample(0, data, size, _offset, _size, rate(_freq1), vol6(_vol), true, kCentre);
	_step = 8;
	_stepCount = 100;
	_tail = 30;
}

bool V2A_Sound_Special_ZakTram::update() {
	assert(_id);
	// The rate is set before the period moves, so the first update repeats the starting rate. Once
	// the period is below _freq2 the loop holds its last rate for the tail of 30 ticks.
	if (_curfreq >= _freq2) {
		_mod->setChannelFreq(_id, rate(_curfreq));
		_curfreq -= _step;
		// The count is not reloaded: the step changes once.
		if (!--_stepCount) {
			_step--;
			if (_step <= 1)
				_step = 2;
		}
		return true;
	}
	return --_tail != 0;
}

void V2A_Sound_Special_ZakAirplane::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq1;
	_level = 63;
	startSample(0, data, size, _offset, _size, rate(_freq1), 255, true, kCentre);
	_ticks = 0;
}

bool V2A_Sound_Special_ZakAirplane::update() {
	assert(_id);
	// Three ticks out of four pass without a change.
	if (++_ticks <= 3)
		return true;
	_ticks = 0;
	// Once the target is reached the level falls from 63, one step every four ticks, for 252 ticks
	// in all.
	if (_curfreq == _freq2) {
		if (!--_level)
			return false;
		_mod->setChannelVol(_id, vol6(_level));
		return true;
	}
	// Single steps cannot jump over the target, which the test for equality above needs. From 275
	// to 551 they take 276 * 4 = 1104 ticks.
	_curfreq += _freq2 > _freq1 ? 1 : -1;
	_mod->setChannelFreq(_id, rate(_curfreq));
	return true;
}

void V2A_Sound_Special_ZakStereoDing::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_level = 1;
	_rising = true;
	// Both sides begin almost silent, at the level from which the fade rises.
	startSample(0, data, size, _offset, _size, rate(_freq1), 1, true, kLeft);
	startSample(1, data, size, _offset, _size, rate(_freq2), 1, true, kRight);
}

// The fade of the dings: up by one step to the top, then down by the other.
static bool fadeInThenOut(int32 &level, bool &rising, int fadeIn, int fadeOut) {
	if (rising) {
		// With steps of 8 up and 1 down, level 1 passes 9, 17 and so on and is held at 63 on the
		// eighth tick. The fall then takes 63 more, and the result is false at 0.
		level += fadeIn;
		if (level > 63) {
			level = 63;
			rising = false;
		}
		return true;
	}
	level -= fadeOut;
	return level > 0;
}

bool V2A_Sound_Special_ZakStereoDing::update() {
	assert(_id);
	if (!fadeInThenOut(_level, _rising, _fadeIn, _fadeOut))
		return false;
	// The same level goes to both channels, so the fade leaves the balance unchanged.
	_mod->setChannelVol(channelId(0), vol7(_level));
	_mod->setChannelVol(channelId(1), vol7(_level));
	return true;
}

// What the period loses per tick, indexed by _phase, which runs from 1 to 7.
const uint16 V2A_Sound_Special_Maniac44::kSweepSteps[8] = {0, 2, 2, 3, 4, 8, 15, 2};

void V2A_Sound_Special_Maniac44::startBoth(uint16 offset, uint16 size) {
	startSample(0, _data, _dataSize, offset, size, rate(_curfreq), vol7(_vol), true, kLeft);
	// Three periods more than the left side, so the two are slightly out of tune. update keeps the
	// same distance.
	startSample(1, _data, _dataSize, offset, size, rate(_curfreq + 3), vol7(_vol), true, kRight);
}

void V2A_Sound_Special_Maniac44::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	keepResource(data, size);
	_curfreq = _freq1;
	// Phase and step must agree with kSweepSteps, whose entry 1 is this 2.
	_phase = 1;
	_step = 2;
	startBoth(_offset1, _size1);
}

bool V2A_Sound_Special_Maniac44::update() {
	assert(_id);
	_mod->setChannelFreq(channelId(0), rate(_curfreq));
	_mod->setChannelFreq(channelId(1), rate(_curfreq + 3));
	_curfreq -= _step;
	// The last sweep has no target period: it rises until the rate would reach 65536. Period 55
	// still passes with 65082, while 54 gives 66287 and ends the sound.
	if (_phase == 7)
		return _curfreq > 0 && rate(_curfreq) < 65536;
	if (_curfreq >= _freq2)
		return true;
	// A finished sweep starts over from _freq1 with the next step. Before the seventh, both
	// channels are stopped and restarted with the second sample.
	_phase++;
	_step = kSweepSteps[_phase];
	_curfreq = _freq1;
	if (_phase == 7) {
		_mod->stopChannel(channelId(0));
		_mod->stopChannel(channelId(1));
		startBoth(_offset2, _size2);
	}
	return true;
}

void V2A_Sound_Special_Maniac61::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq1;
	_level = 63;
	startSample(0, data, size, _offset, _size, rate(_freq1), 255, true, kCentre);
}

bool V2A_Sound_Special_Maniac61::update() {
	assert(_id);
	_curfreq++;
	// One level is lost for every four periods. Going from 200 to 450 takes 250 ticks and leaves
	// level 1, so there the target ends the sound before the level does.
	if (!(_curfreq % 4))
		_level--;
	if (_curfreq == _freq2 || !_level)
		return false;
	_mod->setChannelFreq(_id, rate(_curfreq));
	_mod->setChannelVol(_id, vol6(_level));
	return true;
}

void V2A_Sound_Special_ManiacDing::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_level = 1;
	_rising = true;
	startSample(0, data, size, _offset, _size, rate(_freq), 1, true, kCentre);
}

bool V2A_Sound_Special_ManiacDing::update() {
	assert(_id);
	// The fade of the stereo ding on a single channel.
	if (!fadeInThenOut(_level, _rising, _fadeIn, _fadeOut))
		return false;
	_mod->setChannelVol(_id, vol6(_level));
	return true;
}

// Starts both bells from the kept copy; start and update share it.
void V2A_Sound_Special_ManiacPhone::ring() {
	startSample(0, _data, _dataSize, _offset, _size, rate(_freq1), vol7(_vol1), true, kLeft);
	startSample(1, _data, _dataSize, _offset, _size, rate(_freq2), vol7(_vol2), true, kRight);
}

void V2A_Sound_Special_ManiacPhone::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	keepResource(data, size);
	ring();
	_rhythm = 0;
	_ticks = 0;
}

bool V2A_Sound_Special_ManiacPhone::update() {
	assert(_id);
	// _rhythm counts the ticks since the last ring. With _offTick 5 and _restartTick 6 the bells
	// sound for five ticks and rest for one, and the pattern repeats every six until _numframes
	// updates have passed.
	if (_rhythm == _offTick) {
		_mod->stopChannel(channelId(0));
		_mod->stopChannel(channelId(1));
	}
	if (_rhythm == _restartTick) {
		_rhythm = 0;
		ring();
	}
	_ticks++;
	_rhythm++;
	return _ticks < _numframes;
}

void V2A_Sound_Special_ManiacSiren::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	const int16 periods[4] = {720, 290, 700, 270}, steps[4] = {-10, 10, -5, 7};
	memcpy(_freq, periods, sizeof(_freq));
	memcpy(_step, steps, sizeof(_step));
	for (int k = 0; k < 4; k++) {
		// Channels 0 and 2 loop the first sample, 1 and 3 the second.
		const bool first = k == 0 || k == 2;
		startSample(k, data, size, first ? _offset1 : _offset2, first ? _size1 : _size2, rate(_freq[k]), _vol, true,
		            kFourPans[k]);
	}
}

bool V2A_Sound_Special_ManiacSiren::update() {
	assert(_id);
	// Channels 0 and 2 run between 170 and 250, 1 and 3 between 410 and 950.
	const int16 lower[4] = {170, 410, 170, 410}, upper[4] = {250, 950, 250, 950};
	for (int k = 0; k < 4; k++) {
		_freq[k] += _step[k];
		// A period that meets or passes a bound is set on it and its step is reversed, so it turns
		// back on the next tick.
		if (_freq[k] <= lower[k]) {
			_freq[k] = lower[k];
			_step[k] = -_step[k];
		}
		if (_freq[k] >= upper[k]) {
			_freq[k] = upper[k];
			_step[k] = -_step[k];
		}
	}
	for (int k = 0; k < 4; k++)
		_mod->setChannelFreq(channelId(k), rate(_freq[k]));
	return true;
}

void V2A_Sound_Special_ManiacWrench::strike() {
	startSample(0, _data, _dataSize, _offset, _size, rate(_freq), vol6(_vol), false, kCentre);
}

void V2A_Sound_Special_ManiacWrench::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	keepResource(data, size);
	strike();
	_ticks = 0;
	_played = 0;
}

bool V2A_Sound_Special_ManiacWrench::update() {
	assert(_id);
	if (++_ticks != _interval)
		return true;
	_ticks = 0;
	// The strike made by start counts as well: with an interval of 40 and 3 repeats it strikes at
	// ticks 0, 40 and 80 and ends at 120.
	if (++_played == _repeats)
		return false;
	_mod->stopChannel(_id);
	strike();
	return true;
}

void V2A_Sound_Special_ManiacNuclear::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq;
	// Widens a 6-bit volume to nine bits: 63 becomes 7 | 504 = 511. Half of it is the channel's
	// volume, so the fade loses one step every two ticks and lasts about 8.5 seconds.
	_level = (_vol >> 3) | (_vol << 3);
	startSample(0, data, size, _offset, _size, rate(_freq), (_level >> 1) & 0xFF, true, kCentre);
}

bool V2A_Sound_Special_ManiacNuclear::update() {
	assert(_id);
	_curfreq += 2;
	_mod->setChannelFreq(_id, rate(_curfreq));
	if (!--_level)
		return false;
	_mod->setChannelVol(_id, (_level >> 1) & 0xFF);
	return true;
}

void V2A_Sound_Special_ManiacElectric::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq1;
	// 2 lengthens the period, 1 shortens it again, and 0 holds it at _freq1.
	_direction = 2;
	startSample(0, data, size, _offset, _size, rate(_freq1), vol6(_vol), true, kCentre);
}

bool V2A_Sound_Special_ManiacElectric::update() {
	assert(_id);
	if (_direction == 2) {
		_curfreq += _step;
		// The bound is set as the period before the turn, so its rate is heard for one tick.
		if (_curfreq > _freq2) {
			_curfreq = _freq2;
			_direction = 1;
		}
		_mod->setChannelFreq(_id, rate(_curfreq));
	} else if (_direction == 1) {
		_curfreq -= _step;
		if (_curfreq < _freq1) {
			_curfreq = _freq1;
			_direction = 0;
		}
		_mod->setChannelFreq(_id, rate(_curfreq));
	}
	return true;
}

void V2A_Sound_Special_ManiacTentacle::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	_curfreq = _freq1;
	_level = 63;
	startSample(0, data, size, _offset, _size, rate(_freq1), 255, true, kCentre);
}

bool V2A_Sound_Special_ManiacTentacle::update() {
	assert(_id);
	// Past _freq2 the overshoot is taken from the volume: with _freq2 at 365, period 366 gives 62
	// and 428 gives 0, which ends the sound. A larger step therefore also fades faster.
	if (_curfreq > _freq2)
		_level = 63 + _freq2 - _curfreq;
	if (_level <= 0)
		return false;
	_curfreq += _step;
	_mod->setChannelFreq(_id, rate(_curfreq));
	_mod->setChannelVol(_id, vol6(_level));
	return true;
}

// Ticks from one strike to the next.
const byte V2A_Sound_Special_ManiacTypewriter::kDurationsA[8] = {32, 65, 4, 33, 8, 16, 19, 7};
const byte V2A_Sound_Special_ManiacTypewriter::kDurationsB[2] = {20, 17};
const byte V2A_Sound_Special_ManiacTypewriter::kDurationsC[7] = {15, 11, 4, 15, 30, 15, 102};

void V2A_Sound_Special_ManiacTypewriter::strike() {
	startSample(0, _data, _dataSize, _offset, _size, rate(_freq), vol6(_vol), false, kCentre);
}

void V2A_Sound_Special_ManiacTypewriter::start(Player_MOD *mod, int id, const byte *data, uint32 size) {
	_mod = mod;
	_id = id;
	keepResource(data, size);
	strike();
	// The first wait is taken here, so _index already names the second.
	_ticks = _durations[0];
	_index = 1;
}

bool V2A_Sound_Special_ManiacTypewriter::update() {
	assert(_id);
	if (--_ticks)
		return true;
	// The last entry is waited out before the list ends or starts again. List B without looping
	// strikes at ticks 0 and 20 and ends at 37.
	if (_index == _numDurs) {
		if (!_looped)
			return false;
		_index = 0;
	}
	_mod->stopChannel(_id);
	strike();
	_ticks = _durations[_index++];
	return true;
}

// The recognition table.

namespace {

enum SoundClass {
	kSingle, kSingleLooped, kMultiLooped, kMultiLoopedDuration, kSingleLoopedPitchbend, kMusic, kUnsupported,
	kZak37, kZak54, kZak70, kZak101, kZak71, kZakTram, kZakAirplane, kZakStereoDing, kManiac44, kManiac61,
	kManiacDing, kManiacPhone, kManiacSiren, kManiacWrench, kManiacNuclear, kManiacElectric, kManiacTentacle,
	kManiacTypewriter
};

// A sound the games have, by the CRC of its data: its effect class and the
// class's arguments in the order of its constructor. The typewriter's list
// argument names list A, B or C (0, 1, 2).
struct RecognisedSound {
	uint32 crc;
	SoundClass kind;
	// Arguments that a row does not give are 0.
	int32 args[9];
};

// The arguments are matched by position, so a changed constructor needs its rows and its case in
// makeSound changed too. findSound takes the first row with a matching CRC.
const RecognisedSound kRecognisedSounds[Player_V2A::kNumRecognised] = {
	{0x754D75EF, kSingle, {118, 1848, 508, 63}},
	{0x6E3454AF, kSingle, {118, 1290, 380, 63}},
	{0x92F0BBB6, kSingle, {118, 12936, 302, 63}},
	{0x1B52280C, kSingle, {152, 2648, 127, 50}},
	{0x38D4A810, kSingle, {152, 12092, 600, 50}},
	{0x09F98FC2, kSingle, {152, 2646, 300, 50}},
	{0x90440A65, kSingle, {152, 520, 120, 40}},
	{0x985C76EF, kSingle, {152, 3438, 200, 50}},
	{0x76156137, kSingle, {152, 9744, 380, 57}},
	{0x5D95F88C, kSingle, {152, 2648, 127, 30}},
	{0x92F5513C, kSingle, {158, 3540, 500, 63}},
	{0xCC2F3B5A, kSingle, {158, 222, 428, 63}},
	{0x153207D3, kSingle, {158, 3590, 680, 63}},
	{0xC4F370CE, kSingle, {174, 816, 428, 63}},
	{0x928C4BAC, kSingle, {174, 2262, 428, 63}},
	{0x62D5B11F, kSingle, {174, 5724, 459, 63}},
	{0x3AB22CB5, kSingle, {174, 10574, 298, 63}},
	{0xEDFF3D41, kSingle, {248, 10974, 504, 63}},
	{0x01508B48, kSingle, {118, 3468, 380, 63}},
	{0x9C18DC46, kSingle, {118, 3468, 350, 63}},
	{0xF98F7EAC, kSingle, {118, 3468, 320, 63}},
	{0xA31FE4FD, kSingle, {148, 874, 225, 63}},
	{0x0A1AE0F5, kSingle, {158, 2166, 360, 63}},
	{0xD01A66CB, kSingle, {158, 1192, 360, 63}},
	{0x5497B912, kSingle, {158, 408, 500, 63}},
	{0x2B50362F, kSingle, {158, 2486, 573, 63}},
	{0x7BFB6E72, kSingle, {158, 3348, 120, 63}},
	{0xB803A792, kSingle, {158, 8962, 700, 63}},
	{0x28057CEC, kSingle, {152, 4076, 320, 50}},
	{0x1180A2FC, kSingle, {152, 3846, 400, 50}},
	{0x12616755, kSingle, {152, 5320, 572, 20}},
	{0xDEE56848, kSingle, {154, 3974, 256, 63}},
	{0xC73487B2, kSingle, {176, 6330, 1144, 63}},
	{0x32D8F925, kSingle, {176, 11846, 240, 63}},
	{0x988C83A5, kSingle, {176, 3552, 603, 63}},
	{0x8F1E3B3D, kSingle, {176, 1534, 1250, 63}},
	{0x0A2A7646, kSingle, {176, 14078, 366, 63}},
	{0x6F1FC435, kSingle, {176, 10248, 1100, 63}},
	{0x8FAB08C4, kSingleLooped, {108, 11096, 0, 11096, 366, 63}},
	{0xB673160A, kSingleLooped, {108, 7800, 0, 7800, 450, 30}},
	{0x92D704EA, kSingleLooped, {156, 10684, 7124, 3560, 300, 63}},
	{0x8E2C8AB3, kSingleLooped, {92, 3878, 0, 3878, 360, 60}},
	{0x3792071F, kSingleLooped, {96, 6680, 0, 6680, 1700, 63}},
	{0xF192EDE9, kSingleLooped, {98, 84, 0, 84, 508, 30}},
	{0xCEB51670, kSingleLooped, {172, 9948, 0, 9948, 300, 63}},
	{0x10347B51, kSingleLooped, {108, 224, 0, 224, 1428, 63}},
	{0x7AB82E39, kSingleLooped, {160, 10812, 4120, 6692, 366, 63}},
	{0x4DB1D0B2, kMultiLooped, {114, 7112, 573, 63, 548, 63}},
	{0x9D2FADC0, kMultiLooped, {114, 8136, 362, 63, 462, 63}},
	{0xFAD2C676, kMultiLooped, {118, 16, 128, 63, 144, 59}},
	{0xE1B13982, kMultiLoopedDuration, {120, 64, 124, 63, 123, 63, 30}},
	{0x288B16CF, kMultiLoopedDuration, {122, 64, 124, 63, 123, 63, 10}},
	{0xA7565268, kMultiLoopedDuration, {122, 64, 248, 63, 247, 63, 10}},
	{0x7D419BFC, kMultiLoopedDuration, {126, 64, 300, 63, 329, 63, 30}},
	{0xC925FBEF, kMultiLoopedDuration, {128, 16, 128, 63, 144, 59, 360}},
	{0x2D70BBE9, kSingleLoopedPitchbend, {180, 5890, 1000, 400, 63, 5}},
	{0x870EFC29, kSingleLoopedPitchbend, {186, 256, 1000, 200, 63, 3}},
	{0xB1AB065C, kMusic, {50, 178, 2226, 4642, 6738, 9154, 12404, 0}},
	{0x091F5D9C, kMusic, {50, 306, 2354, 6146, 9170, 16034, 20228, 0}},
	{0x42F9469F, kMusic, {1526, 1590, 1110, 1302, 1494, 1510, 2614, 1}},
	{0x038BBD78, kMusic, {1358, 1486, 1102, 1214, 1326, 1342, 3022, 1}},
	{0x06FFADC5, kMusic, {1574, 1670, 1094, 1270, 1542, 1558, 3206, 1}},
	{0xCE20ECF0, kMusic, {1590, 1686, 1094, 1398, 1558, 1574, 3734, 1}},
	{0xBDA01BB6, kMusic, {1656, 1720, 1112, 1608, 1624, 1640, 3768, 0}},
	{0x59976529, kMusic, {2190, 2350, 1166, 1518, 1870, 2030, 4398, 1}},
	{0xED1EED02, kMusic, {2256, 2384, 1088, 2016, 2224, 2240, 4944, 0}},
	{0x5A16C037, kMusic, {25418, 25802, 1178, 6394, 14730, 20762, 27850, 0}},
	{0xB0F77006, kUnsupported, {}},
	{0xA4F40F97, kUnsupported, {}},
	{0x348F85CE, kUnsupported, {}},
	{0x84A0BA90, kUnsupported, {}},
	{0x92680D9F, kUnsupported, {}},
	{0xABFFDB02, kUnsupported, {}},
	{0x41045447, kUnsupported, {}},
	{0xC8EEBD34, kUnsupported, {}},
	{0x642723AA, kZak37, {162, 5890, 500, 63}},
	{0xF9BE27B8, kZak37, {284, 5892, 552, 63}},
	{0xAE68ED91, kZak54, {212, 7710, 6693, 2944, 500}},
	{0xC43B0245, kZak70, {108, 5742, 200, 400, 800, 1600, 50}},
	{0xCAB35257, kZak101, {218, 16988, 572, 2288, 1600, 1144, 63, 300}},
	{0x788CC749, kZak71, {200, 2871}},
	{0x2E2AB1FA, kZakTram, {212, 1264, 4067, 128, 63}},
	{0x5AE9D6A7, kZakAirplane, {202, 8868, 275, 551}},
	{0xABE0D3B0, kZakAirplane, {206, 8868, 551, 275}},
	{0x0BF59774, kZakStereoDing, {190, 32, 248, 247, 8, 1}},
	{0x656FFEDE, kZakStereoDing, {190, 32, 196, 195, 8, 1}},
	{0xFC4D41E5, kZakStereoDing, {190, 32, 165, 164, 8, 1}},
	{0xC0DD2089, kZakStereoDing, {190, 32, 156, 155, 8, 1}},
	{0x627DFD92, kZakStereoDing, {190, 32, 139, 138, 8, 1}},
	{0x703E05C1, kZakStereoDing, {190, 32, 124, 123, 8, 1}},
	{0x753EAFE3, kManiac44, {380, 16, 396, 32, 200, 128, 63}},
	{0xB641ACF6, kManiac61, {200, 256, 200, 450}},
	{0x19D50D67, kManiacDing, {182, 32, 200, 16, 2}},
	{0xED773699, kManiacDing, {180, 32, 300, 8, 4}},
	{0xE1A91583, kManiacPhone, {208, 64, 124, 63, 123, 63, 60, 5, 6}},
	{0x64816ED5, kManiacPhone, {208, 64, 190, 55, 189, 55, 60, 5, 6}},
	{0x15606D06, kManiacSiren, {328, 32, 360, 32, 63}},
	{0x639D72C2, kManiacWrench, {208, 4260, 128, 63, 40, 3}},
	{0xFA4C1B1C, kManiacNuclear, {178, 5890, 400, 63}},
	{0x28895106, kManiacElectric, {192, 254, 233, 273, 4, 10}},
	{0x3E6FBE15, kManiacTentacle, {178, 16, 124, 365, 1}},
	{0x5305753C, kManiacTentacle, {178, 16, 124, 365, 7}},
	{0xE8826D92, kManiacTypewriter, {236, 602, 572, 63, 0, 1}},
	{0x1304CF20, kManiacTypewriter, {220, 1572, 572, 60, 1, 0}},
	{0xD473AB86, kManiacTypewriter, {290, 1000, 190, 63, 2, 0}},
};

struct DurationList {
	const byte *entries;
	byte count;
};
// Indexed by the typewriter's list argument. The counts must match the arrays' lengths, since
// update relies on them to stop.
const DurationList kTypewriterLists[3] = {
	{V2A_Sound_Special_ManiacTypewriter::kDurationsA, 8},
	{V2A_Sound_Special_ManiacTypewriter::kDurationsB, 2},
	{V2A_Sound_Special_ManiacTypewriter::kDurationsC, 7},
};

// Builds a new effect from a row; the caller owns it. A kind without a case gives 0, which
// startSound treats as an unrecognised sound.
V2A_Sound *makeSound(const RecognisedSound &s) {
	const int32 *a = s.args;
	switch (s.kind) {
	case kSingle:
		return new V2A_Sound_Single(a[0], a[1], a[2], a[3]);
	case kSingleLooped:
		return new V2A_Sound_SingleLooped(a[0], a[1], a[2], a[3], a[4], a[5]);
	case kMultiLooped:
		return new V2A_Sound_MultiLooped(a[0], a[1], a[2], a[3], a[4], a[5]);
	case kMultiLoopedDuration:
		return new V2A_Sound_MultiLoopedDuration(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
	case kSingleLoopedPitchbend:
		return new V2A_Sound_SingleLoopedPitchbend(a[0], a[1], a[2], a[3], a[4], a[5]);
	case kMusic:
		return new V2A_Sound_Music(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7] != 0);
	case kUnsupported:
		return new V2A_Sound_Unsupported();
	case kZak37:
		return new V2A_Sound_Special_Zak37(a[0], a[1], a[2], a[3]);
	case kZak54:
		return new V2A_Sound_Special_Zak54(a[0], a[1], a[2], a[3], a[4]);
	case kZak70:
		return new V2A_Sound_Special_Zak70(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
	case kZak101:
		return new V2A_Sound_Special_Zak101(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
	case kZak71:
		return new V2A_Sound_Special_Zak71(a[0], a[1]);
	case kZakTram:
		return new V2A_Sound_Special_ZakTram(a[0], a[1], a[2], a[3], a[4]);
	case kZakAirplane:
		return new V2A_Sound_Special_ZakAirplane(a[0], a[1], a[2], a[3]);
	case kZakStereoDing:
		return new V2A_Sound_Special_ZakStereoDing(a[0], a[1], a[2], a[3], a[4], a[5]);
	case kManiac44:
		return new V2A_Sound_Special_Maniac44(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
	case kManiac61:
		return new V2A_Sound_Special_Maniac61(a[0], a[1], a[2], a[3]);
	case kManiacDing:
		return new V2A_Sound_Special_ManiacDing(a[0], a[1], a[2], a[3], a[4]);
	case kManiacPhone:
		return new V2A_Sound_Special_ManiacPhone(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
	case kManiacSiren:
		return new V2A_Sound_Special_ManiacSiren(a[0], a[1], a[2], a[3], a[4]);
	case kManiacWrench:
		return new V2A_Sound_Special_ManiacWrench(a[0], a[1], a[2], a[3], a[4], a[5]);
	case kManiacNuclear:
		return new V2A_Sound_Special_ManiacNuclear(a[0], a[1], a[2], a[3]);
	case kManiacElectric:
		return new V2A_Sound_Special_ManiacElectric(a[0], a[1], a[2], a[3], a[4], a[5]);
	case kManiacTentacle:
		return new V2A_Sound_Special_ManiacTentacle(a[0], a[1], a[2], a[3], a[4]);
	case kManiacTypewriter: {
		const DurationList &list = kTypewriterLists[a[4]];
		return new V2A_Sound_Special_ManiacTypewriter(a[0], a[1], a[2], a[3], list.count, list.entries, a[5] != 0);
	}
	}
	return 0;
}

struct CrcTable {
	uint32 entries[256];
	CrcTable() {
		for (uint32 i = 0; i < 256; i++) {
			uint32 c = i;
			// Eight shifts of the reflected CRC-32 polynomial, so that crc can handle a whole byte
			// with one lookup.
			for (int k = 0; k < 8; k++)
				c = (c & 1) ? 0xEDB88320 ^ (c >> 1) : c >> 1;
			entries[i] = c;
		}
	}
};

// Where the length of the covered data lies, and the data.
const uint32 kCoveredLength = 8, kCoveredData = 10;

} // End of anonymous namespace

// The common CRC-32 with inverted start and result: the ASCII digits 1 to 9 give 0xCBF43926, and
// no data gives 0. The table is built on the first call.
uint32 Player_V2A::crc(const byte *data, uint32 size) {
	static const CrcTable table;
	uint32 c = 0xFFFFFFFF;
	for (uint32 i = 0; i < size; i++)
		c = table.entries[(c ^ data[i]) & 0xFF] ^ (c >> 8);
	return ~c;
}

// A new object for each call, so two sounds with the same data share no state.
V2A_Sound *Player_V2A::findSound(uint32 crc) {
	for (const RecognisedSound &s : kRecognisedSounds) {
		if (s.crc == crc)
			return makeSound(s);
	}
	return 0;
}

uint32 Player_V2A::recognisedCrc(int index) {
	return index >= 0 && index < kNumRecognised ? kRecognisedSounds[index].crc : 0;
}

// The player.

Player_V2A::Player_V2A(KlermEngine *engine, Audio::Mixer *mixer) : _vm(engine), _mixer(mixer), _mod(0) {
	memset(_slot, 0, sizeof(_slot));
	_mod = new Player_MOD(mixer);
	// Registered last, because ticks may come from the audio thread from now on and read _slot.
	_mod->setUpdateProc(&tickProc, this, kTicksPerSecond);
}

Player_V2A::~Player_V2A() {
	// What still plays gives back its channels and resident copies first.
	stopAllSounds();
	delete _mod;
}

void Player_V2A::setMusicVolume(int volume) {
	_mod->setMusicVolume(volume);
}

// The game thread's starts and stops take the mixer's lock, which the
// audio thread holds while it ticks the effects.

void Player_V2A::startSound(int nr) {
	assert(_vm);
	byte *data;
	uint32 size;
	if (!soundResourceOf(_vm, nr, data, size)) {
		warning("player_v2a - sound %d is missing", nr);
		return;
	}
	uint32 covered = size >= kCoveredData ? READ_BE_UINT16(data + kCoveredLength) : 0;
	// The size is tested first, since size - kCoveredData would wrap for a shorter resource. Bytes
	// after the covered part do not affect the CRC.
	if (size < kCoveredData || covered > size - kCoveredData) {
		warning("player_v2a - sound %d is %u bytes, too short for the %u it covers", nr, size, covered);
		return;
	}
	const uint32 sum = crc(data + kCoveredData, covered);
	V2A_Sound *sound = findSound(sum);
	if (!sound) {
		warning("player_v2a - sound %i not recognized yet (crc %08X)", nr, sum);
		return;
	}
	Common::StackLock lock(_mixer->mutex());
	// A restart ends the old run, so a number occupies one slot at most. stopSound takes the
	// mixer's lock a second time, so that mutex must allow nested locking by one thread.
	stopSound(nr);
	Slot *slot = 0;
	for (Slot &s : _slot) {
		if (!s.id) {
			slot = &s;
			break;
		}
	}
	if (!slot) {
		warning("player_v2a - out of sound slots");
		// It was never started, so it is deleted without stop, which asserts a set _id.
		delete sound;
		return;
	}
	slot->id = nr;
	slot->sound = sound;
	// The whole resource is passed, not just the covered part: the effects' offsets count from its
	// first byte.
	sound->start(_mod, nr, data, size);
}

void Player_V2A::stopSlot(Slot &slot) {
	// stop comes before the delete because it needs the object's data to silence its channels.
	slot.sound->stop();
	delete slot.sound;
	slot.sound = 0;
	slot.id = 0;
}

void Player_V2A::stopSound(int nr) {
	// Number 0 marks a free slot; searching for it would find one and call stop on a null pointer.
	if (!nr)
		return;
	Common::StackLock lock(_mixer->mutex());
	for (Slot &s : _slot) {
		if (s.id == nr) {
			stopSlot(s);
			return;
		}
	}
}

void Player_V2A::stopAllSounds() {
	Common::StackLock lock(_mixer->mutex());
	for (Slot &s : _slot) {
		if (s.id)
			stopSlot(s);
	}
}

int Player_V2A::getSoundStatus(int nr) {
	for (const Slot &s : _slot) {
		if (s.id == nr)
			return 1;
	}
	return 0;
}

void Player_V2A::tickProc(void *param) {
	((Player_V2A *)param)->tick();
}

void Player_V2A::tick() {
	// Runs on the audio thread. The slots are a fixed array, so freeing one inside the loop does
	// not disturb the rest.
	for (Slot &s : _slot) {
		if (s.id && !s.sound->update())
			stopSlot(s);
	}
}

} // End of namespace Klerm
