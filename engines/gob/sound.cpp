/*
 * Parses sound resources into SoundSample objects and plays them through the mixer, beside a
 * square wave stream for speaker tones. The constructor attaches both streams and the destructor
 * detaches them. Calls from the game set up the player's state, and readSamples resamples the
 * data, applies the volume and moves on to a repeat or the next composition entry. Both sides
 * share that state under _mutex. The player only points at a sample's data, so a sample has to be
 * stopped before its data is freed, as freeSample does.
 */
#include "engines/gob/sound.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/util.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	// Byte 0 carries a flag, bytes 1 to 3 the sample count and bytes 4 and 5 the rate, high byte
	// first.
	kSndHeaderSize = 6,
	kLowestRate = 4700,
	kDefaultFlag = 8,
	kFullVolume = 65536,
	kSpeakerRate = 44100,
	kSpeakerAmplitude = 6000,
	kEscapeKey = 0x011B,
	kVarAnimFrame = 57,
	kSoundWaitMillis = 200
};

} // End of anonymous namespace

bool SoundSample::load(int16 newType, int16 newSource, byte *newData, uint32 dataSize) {
	free();
	source = newSource;
	if (newType == kTypeAdlib) {
		set(newType, newSource, newData, dataSize);
		return true;
	}
	if (newType != kTypeSnd)
		return false;
	if (!newData || dataSize <= kSndHeaderSize) {
		// A header without a single sample is no sound; the game goes on
		// without it.
		warning("Assertion failed dSize > 6 (%s, %d)", __FILE__, __LINE__);
		// loadSample does not delete the buffer when load fails, so an owned one is released here.
		if (newData && newSource != kSourceBorrowed)
			delete[] newData;
		return false;
	}
	type = kTypeSnd;
	data = newData;
	samples = newData + kSndHeaderSize;
	const int16 rate = (int16)((newData[4] << 8) | newData[5]);
	// A rate word of 0x8000 or more turns negative as int16 and so, like 4000, is raised to 4700.
	frequency = MAX<int16>(rate, kLowestRate);
	flag = newData[0] & 0x7F;
	if (flag == 0)
		flag = kDefaultFlag;
	// The flag sits in the top byte of the size, so it is read first and then cleared: 08 00 01 00
	// gives 256 samples, not 134217984.
	newData[0] = 0;
	const uint32 declared = ((uint32)newData[0] << 24) | (newData[1] << 16) | (newData[2] << 8) | newData[3];
	size = MIN<uint32>(declared, dataSize - kSndHeaderSize);
	return true;
}

void SoundSample::set(int16 newType, int16 newSource, byte *newData, uint32 dataSize) {
	free();
	type = newType;
	source = newSource;
	data = samples = newData;
	size = dataSize;
}

void SoundSample::free() {
	if (source != kSourceBorrowed)
		delete[] data;
	id = 0;
	data = 0;
	samples = 0;
}

void SoundSample::toSigned() {
	if (type != kTypeSnd || !samples)
		return;
	// Flipping the top bit turns 0x80 into 0 and 0xFF into 127; a second call would undo it.
	for (uint32 i = 0; i < size; i++)
		samples[i] ^= 0x80;
}

// The PC speaker

Snd::SquareWaveStream::SquareWaveStream()
	: _rate(kSpeakerRate), _forever(false), _halfPeriod(0), _periodCount(0), _remaining(0), _made(0),
	  _amplitude(0) {
}

void Snd::SquareWaveStream::play(int frequency, int32 length, int rate) {
	Common::StackLock lock(_mutex);
	_rate = rate;
	// A tone of 0 Hz or less is no tone: it would divide by zero.
	if (frequency <= 0) {
		_remaining = 0;
		_forever = false;
		return;
	}
	_halfPeriod = (uint32)(rate / (2 * frequency));
	_periodCount = 0;
	_amplitude = kSpeakerAmplitude;
	if (length == -1) {
		// Any nonzero count will do, since readSamples does not count down while _forever is set.
		_remaining = 1;
		_forever = true;
	} else {
		// The length is in milliseconds: 500 at 44100 gives 22050 samples. A negative length other
		// than -1 gives silence.
		_remaining = (uint32)((uint64)rate * (uint32)MAX<int32>(length, 0) / 1000);
		_forever = false;
	}
	_made = 0;
}

// Gives an endless tone its final length, measured from its start: 100 ms at 44100 needs 4410
// samples, so with 4000 made 410 remain, and with 5000 made it stops at once. Tones of fixed
// length are left alone.
void Snd::SquareWaveStream::update(uint32 milliseconds) {
	Common::StackLock lock(_mutex);
	if (!_forever || _remaining == 0)
		return;
	const uint32 needed = (uint32)((uint64)_rate * milliseconds / 1000);
	_forever = false;
	_remaining = needed > _made ? needed - _made : 0;
}

int Snd::SquareWaveStream::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	int i = 0;
	for (; i < numSamples && _remaining != 0; i++) {
		buffer[i] = _amplitude;
		if (_periodCount++ > _halfPeriod) {
			_periodCount = 0;
			_amplitude = -_amplitude;
		}
		if (!_forever)
			_remaining--;
		_made++;
	}
	for (; i < numSamples; i++)
		buffer[i] = 0;
	return numSamples;
}

// The sample player

Snd::Snd(GobEngine *vm)
	: _sampleActive(0), _vm(vm), _speakerStart(0), _compositionSamples(0), _compositionCount(0),
	  _compositionPos(-1), _current(0), _end(true), _samples(0), _length(0), _rate(0), _repeat(0), _position(0),
	  _fraction(0), _stepWhole(0), _stepFraction(0), _cur(0), _prev(0), _fading(false), _volume(kFullVolume),
	  _volumeStep(0), _fadeSamples(0), _fadeDone(0) {
	memset(_composition, 0, sizeof(_composition));
	Audio::Mixer *mixer = _vm->mixer();
	_rate = (int)mixer->getOutputRate();
	// The mixer may call readSamples as soon as the stream is attached, so _rate is set before.
	// Neither stream is the mixer's to free.
	mixer->playInputStream(Audio::SFX, &_handle, this, -1, 255, 0, false, true);
	mixer->playInputStream(Audio::SFX, &_speakerHandle, &_speaker, -1, 255, 0, false, true);
}

Snd::~Snd() {
	_vm->mixer()->stopHandle(_speakerHandle);
	_vm->mixer()->stopHandle(_handle);
}

int Snd::loadSample(SoundSample &sample, const char *name) {
	const int32 size = _vm->_dataIO->getDataSize(name);
	byte *data = _vm->_dataIO->getData(name);
	if (!data)
		return 0;
	// The header's size word counts the samples; a file cut short plays
	// what it holds.
	if (size > kSndHeaderSize) {
		const uint32 declared = (data[1] << 16) | (data[2] << 8) | data[3];
		const uint32 held = (uint32)size - kSndHeaderSize;
		if (declared > held)
			warning("%s: its samples run past the end of the file: %u of their %u bytes are there", name, held, declared);
	}
	return sample.load(SoundSample::kTypeSnd, SoundSample::kSourceOwned, data, size > 0 ? (uint32)size : 0) ? 1 : 0;
}

uint32 Snd::fadeSamples(int16 fadeLength) const {
	// The length counts tenths of a second.
	return (uint32)((double)fadeLength * ((double)_rate / 10));
}

void Snd::startSample(SoundSample &sample, int16 repCount, int16 frequency, int16 fadeLength) {
	if (frequency <= 0)
		frequency = sample.frequency;
	if (frequency <= 0)
		frequency = kLowestRate;
	sample.repeatLeft = repCount - 1;
	// Written back to the sample, so a later start with frequency 0 reuses this rate.
	sample.frequency = frequency;

	_repeat = repCount;
	_samples = sample.samples;
	_length = sample.size;
	_current = &sample;
	_end = _samples == 0 || _length == 0;
	_sampleActive = _end ? 0 : 1;
	_position = _fraction = 0;

	// The step through the data per output sample, in 16.16 fixed point: 11025 at 44100 gives
	// 0x4000, four outputs for each source sample.
	const uint32 step = _rate > 0 ? (uint32)(((uint64)(uint16)frequency << 16) / (uint32)_rate) : 0;
	_stepWhole = step >> 16;
	_stepFraction = step & 0xFFFF;
	// Keeping the last level lets the interpolation glide into the new sound instead of jumping.
	_prev = _cur;
	_cur = _length ? (int8)_samples[0] : 0;

	_fadeDone = 0;
	if (fadeLength <= 0) {
		_fading = false;
		_volume = kFullVolume;
		_volumeStep = 0;
		_fadeSamples = 0;
		return;
	}
	_fading = true;
	_volume = 0;
	_fadeSamples = MAX<uint32>(fadeSamples(fadeLength), 1);
	const int32 step16 = (int32)(kFullVolume / _fadeSamples);
	// readSamples subtracts the step, so a fade-in needs a negative one. Past 65536 samples the
	// division gives 0, and -1 keeps the volume moving.
	_volumeStep = step16 == 0 ? -1 : -step16;
}

void Snd::playSample(SoundSample &sample, int16 repCount, int16 frequency, int16 fadeLength) {
	Common::StackLock lock(_mutex);
	// A running sound is not replaced; the request is dropped.
	if (!_end)
		return;
	startSample(sample, repCount, frequency, fadeLength);
}

void Snd::stopSound(int16 fadeLength, SoundSample *sample) {
	Common::StackLock lock(_mutex);
	if (sample && sample != _current)
		return;
	if (fadeLength > 0) {
		_fading = true;
		_volume = kFullVolume;
		_fadeSamples = MAX<uint32>(fadeSamples(fadeLength), 1);
		// At least 1, because readSamples takes a smaller step for a fade-in and would return to
		// full volume. The data stays in use until the fade is over.
		_volumeStep = MAX<int32>((int32)(kFullVolume / _fadeSamples), 1);
		_fadeDone = 0;
		return;
	}
	_current = 0;
	_end = true;
	_samples = 0;
	_sampleActive = 0;
}

void Snd::freeSample(SoundSample &sample) {
	stopSound(0, &sample);
	sample.free();
}

void Snd::nextCompositionEntry() {
	// At most one pass over the entries: a composition of nothing playable
	// ends instead of searching for ever.
	for (int tried = 0; tried < kCompositionSize; tried++) {
		_compositionPos++;
		if (_compositionPos >= kCompositionSize) {
			// The last entry ends the composition when it played; when it
			// could not play, the search goes round to the first one.
			if (tried == 0)
				break;
			_compositionPos = 0;
		}
		// Only the low byte counts: 0x0103 picks slot 3, and 0x00FF ends the composition.
		if ((int8)(_composition[_compositionPos] & 0xFF) == -1)
			break;
		const int8 slot = (int8)(_composition[_compositionPos] & 0xFF);
		if (slot < 0 || slot >= _compositionCount || !_compositionSamples)
			continue;
		SoundSample &sample = _compositionSamples[slot];
		if (sample.empty() || sample.type != SoundSample::kTypeSnd)
			continue;
		startSample(sample, 1, 0, 0);
		return;
	}
	_compositionPos = -1;
	_end = true;
	_sampleActive = 0;
}

void Snd::startComposition(const int16 *composition, int16, SoundSample *samples, int16 count) {
	// The wait comes before the lock, since readSamples needs _mutex to reach the end of the
	// running sound.
	waitForSound(false, true);
	endComposition();
	Common::StackLock lock(_mutex);
	_compositionSamples = samples ? samples : _vm->_game->_sounds;
	// The count is kept in 8 signed bits; 200 would turn negative and rule out every slot.
	_compositionCount = (int8)MIN<int16>(count, 127);
	int i = 0;
	for (; i < kCompositionSize; i++) {
		_composition[i] = composition[i];
		if ((int8)(composition[i] & 0xFF) == -1)
			break;
	}
	_compositionPos = -1;
	nextCompositionEntry();
}

void Snd::endComposition() {
	if (_compositionPos == -1)
		return;
	stopSound(0);
	Common::StackLock lock(_mutex);
	_compositionPos = -1;
}

void Snd::waitForSound(bool interruptible, bool endComposition) {
	if (endComposition) {
		Common::StackLock lock(_mutex);
		// With no position set, endOfSample does not start the next entry, so the wait covers the
		// current sample alone.
		_compositionPos = -1;
	}
	while (!_end && !_vm->_quitRequested) {
		if (interruptible && _vm->_util->checkKey() == kEscapeKey) {
			_vm->_inter->writeVariable(kVarAnimFrame, (uint32)-1);
			break;
		}
		_vm->_util->longDelay(kSoundWaitMillis);
	}
	stopSound(0);
}

void Snd::setRepeatCount(int32 repCount) {
	Common::StackLock lock(_mutex);
	_repeat = repCount;
}

void Snd::speakerOn(int16 frequency, int32 length) {
	_speaker.play(frequency, length, (int)_vm->mixer()->getOutputRate());
	_speakerStart = _vm->_util->getTime();
}

void Snd::speakerOff() {
	// The time since speakerOn becomes the length of an endless tone.
	speakerUpdate(_vm->_util->getTime() - _speakerStart);
}

void Snd::speakerUpdate(uint32 milliseconds) {
	_speaker.update(milliseconds);
}

void Snd::endOfSample() {
	if (_compositionPos != -1) {
		nextCompositionEntry();
		return;
	}
	// A count of -1 repeats without counting down. With 3, the data restarts after the first and
	// second pass but not after the third.
	if (_repeat == -1 || --_repeat > 0) {
		_position = _fraction = 0;
		_end = false;
		_sampleActive = 1;
		return;
	}
	_end = true;
	_sampleActive = 0;
}

int Snd::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	int i = 0;
	for (; i < numSamples; i++) {
		if (!_samples)
			break;
		if (_end || _position >= _length) {
			endOfSample();
			if (_end || !_samples)
				break;
		}
		// Interpolates with rounding: from 0 to 100 at fraction 0x4000 gives 25, which becomes
		// 6400 in 16 bits and 3200 at half volume.
		const int32 between = _prev + (((int32)_fraction * (_cur - _prev) + 0x8000) >> 16);
		const int32 value = (int32)(int8)between * 256;
		buffer[i] = (int16)(((int64)value * _volume) >> 16);

		_fraction += _stepFraction;
		const uint32 from = _position;
		_position += _stepWhole + (_fraction >> 16);
		_fraction &= 0xFFFF;
		if (_position != from) {
			_prev = _cur;
			// Index from was checked against _length above; the advanced _position may already lie
			// past the end.
			_cur = (int8)_samples[from];
		}

		if (_fading) {
			_fadeDone++;
			if (_fadeDone < _fadeSamples) {
				_volume = CLIP<int32>(_volume - _volumeStep, 0, kFullVolume);
			} else if (_volumeStep < 1) {
				// Rounded steps can fall short: 22050 samples at 2 each reach only 44098, so the
				// full volume is set here.
				_volume = kFullVolume;
				_fading = false;
			} else {
				_end = true;
				_compositionPos = -1;
				_current = 0;
				_samples = 0;
				_sampleActive = 0;
			}
		}
	}
	return i;
}

} // End of namespace Gob
