#include "sound/mods/paula.h"

#include "common/debug.h"

#include <math.h>
#include <string.h>

namespace Audio {

namespace {

// The chip's clock on PAL machines; a period counts clock ticks per sample.
const double kPalClock = 3546894.6;

// Adds frames output frames of data, read from start at step samples per
// frame, to out. The caller has made sure every index stays below length;
// the check in the loop only guards against rounding.
template<bool stereo>
inline void mixBuffer(int16 *out, const int8 *data, uint32 length, double start, double step, int frames,
                      int volume, int panning) {
	const int leftVolume = (255 - panning) * volume;
	const int rightVolume = panning * volume;
	for (int i = 0; i < frames; i++) {
		uint32 index = (uint32)(start + step * i);
		if (index >= length)
			break;
		const int s = data[index];
		if (stereo) {
			out[2 * i] = (int16)(out[2 * i] + ((leftVolume * s) >> 7));
			out[2 * i + 1] = (int16)(out[2 * i + 1] + ((rightVolume * s) >> 7));
		} else {
			out[i] = (int16)(out[i] + volume * s);
		}
	}
}

} // End of anonymous namespace

Paula::Paula(bool stereo, int rate, int interruptFreq)
	: _outputRate(rate), _interruptPeriod(interruptFreq > 0 ? interruptFreq : rate), _stereo(stereo) {
	_playing = false;
	for (int i = 0; i < NUM_VOICES; i++) {
		_voices[i].panning = 0;
		clearVoice(i);
	}
	_voices[0].panning = 63;
	_voices[1].panning = 191;
	_voices[2].panning = 191;
	_voices[3].panning = 63;
	_framesSinceInterrupt = _interruptPeriod;
	_ended = true;
}

Paula::~Paula() {
}

void Paula::clearVoice(byte voice) {
	assert(voice < NUM_VOICES);
	Voice &v = _voices[voice];
	v.data = 0;
	v.dataRepeat = 0;
	v.length = 0;
	v.lengthRepeat = 0;
	v.period = 0;
	v.volume = 0;
	v.offset = 0;
}

template<bool stereo>
void Paula::mixVoice(Voice &voice, int16 *out, int frames) {
	if (!voice.data || voice.period <= 0 || frames <= 0 || _outputRate <= 0)
		return;
	const int channels = stereo ? 2 : 1;
	double step = kPalClock / voice.period / _outputRate;
	if (voice.volume > 64)
		voice.volume = 64;
	const int volume = voice.volume;
	const int panning = voice.panning;
	const bool loops = voice.lengthRepeat > 2 && voice.dataRepeat;
	const double end = voice.offset + frames * step;

	if (loops && end >= voice.length) {
		int k = voice.offset < voice.length ? (int)((voice.length - voice.offset) / step) : 0;
		if (k > frames)
			k = frames;
		mixBuffer<stereo>(out, voice.data, voice.length, voice.offset, step, k, volume, panning);
		out += channels * k;

		voice.data = voice.dataRepeat;
		voice.length = voice.lengthRepeat;
		voice.offset = 0;
		int remaining = frames - k;
		while (remaining > 0) {
			int m = (int)(voice.lengthRepeat / step);
			if (m <= remaining) {
				// A loop shorter than one step would be passed over whole:
				// the step is cut below the loop's length instead.
				if (step > voice.lengthRepeat) {
					step = fmod(step, (double)voice.lengthRepeat);
					if (step <= 0)
						step = voice.lengthRepeat;
					m = (int)(voice.lengthRepeat / step);
					if (m > remaining)
						continue;
				}
				mixBuffer<stereo>(out, voice.data, voice.length, 0, step, m, volume, panning);
				out += channels * m;
				voice.data = voice.dataRepeat;
				voice.length = voice.lengthRepeat;
				voice.offset = 0;
				remaining -= m;
			} else {
				mixBuffer<stereo>(out, voice.data, voice.length, 0, step, remaining, volume, panning);
				voice.offset = step * remaining;
				if (ceil(voice.offset) >= voice.lengthRepeat) {
					voice.data = voice.dataRepeat;
					voice.length = voice.lengthRepeat;
					voice.offset = 0;
				}
				remaining = 0;
			}
		}
		return;
	}

	if (voice.offset >= voice.length)
		return;
	if (end >= voice.length) {
		int k = (int)((voice.length - voice.offset) / step);
		if (k > frames)
			k = frames;
		mixBuffer<stereo>(out, voice.data, voice.length, voice.offset, step, k, volume, panning);
		voice.offset = voice.length;
	} else {
		mixBuffer<stereo>(out, voice.data, voice.length, voice.offset, step, frames, volume, panning);
		voice.offset += frames * step;
	}
}

int Paula::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);

	memset(buffer, 0, numSamples * sizeof(int16));
	if (!_playing)
		return numSamples;

	int framesLeft = _stereo ? numSamples / 2 : numSamples;
	int16 *out = buffer;
	while (framesLeft > 0) {
		// A player may shorten the period below the frames already made,
		// or set none: both count as an interrupt being due.
		if (_interruptPeriod < 1)
			_interruptPeriod = 1;
		if (_framesSinceInterrupt >= _interruptPeriod) {
			interrupt();
			_framesSinceInterrupt = 0;
			if (_interruptPeriod < 1)
				_interruptPeriod = 1;
		}
		int n = _interruptPeriod - _framesSinceInterrupt;
		if (n > framesLeft)
			n = framesLeft;

		for (int v = 0; v < NUM_VOICES; v++) {
			if (_stereo)
				mixVoice<true>(_voices[v], out, n);
			else
				mixVoice<false>(_voices[v], out, n);
		}

		out += _stereo ? 2 * n : n;
		_framesSinceInterrupt += n;
		framesLeft -= n;
	}
	return numSamples;
}

} // End of namespace Audio
