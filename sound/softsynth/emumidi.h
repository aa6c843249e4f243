#ifndef SOUND_SOFTSYNTH_EMUMIDI_H
#define SOUND_SOFTSYNTH_EMUMIDI_H

// The base of the software synthesizers: a MIDI driver that is also the audio
// stream the mixer pulls. Each pull is cut at the driver's own tick
// boundaries, so the engine's timer callback runs on the audio thread in
// exact step with the samples produced, whatever the output rate.

#include "sound/audiostream.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"

class MidiDriver_Emulated : public Audio::AudioStream, public MidiDriver {
protected:
	bool _isOpen;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _mixerSoundHandle;

private:
	Common::TimerManager::TimerProc _timerProc;
	void *_timerParam;

	// 16.16 fixed point, in output frames.
	int _nextTick;
	int _samplesPerTick;

protected:
	// Renders numFrames frames (two samples each when stereo); may be 0.
	virtual void generateSamples(int16 *buf, int numFrames) = 0;
	// Per-tick synthesizer work.
	virtual void onTimer() {}

	// Ticks per second; a subclass may change it before opening.
	int _baseFreq;

public:
	explicit MidiDriver_Emulated(Audio::Mixer *mixer)
		: _isOpen(false), _mixer(mixer), _timerProc(0), _timerParam(0), _nextTick(0), _samplesPerTick(0),
		  _baseFreq(250) {}

	// The owner closes the driver first: the mixer reads the stream until
	// its handle is stopped.
	~MidiDriver_Emulated() override {}

	// Computes the tick length; the synthesizer's own open checks for a
	// second open and starts playback.
	int open() override {
		_isOpen = true;
		const int rate = getRate();
		const int f = _baseFreq;
		// An output slower than the tick rate gives ticks shorter than a
		// frame: a pull then fires several of them in one frame.
		_samplesPerTick = ((rate / f) << 16) + (((rate % f) << 16) / f);
		return 0;
	}

	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override {
		_timerProc = timerProc;
		_timerParam = timerParam;
	}

	uint32 getBaseTempo() override { return 1000000 / _baseFreq; }

	// AudioStream
	int readSamples(int16 *data, const int numSamples) override {
		const int stereoFactor = isStereo() ? 2 : 1;
		int len = numSamples / stereoFactor;
		int step;

		do {
			step = len;
			if (step > (_nextTick >> 16))
				step = (_nextTick >> 16);

			generateSamples(data, step);

			_nextTick -= step << 16;
			if (!(_nextTick >> 16)) {
				if (_timerProc)
					(*_timerProc)(_timerParam);
				onTimer();
				_nextTick += _samplesPerTick > 0 ? _samplesPerTick : (1 << 16);
			}

			data += step * stereoFactor;
			len -= step;
		} while (len);

		return numSamples;
	}
	bool endOfData() const override { return false; }

protected:
	// Plays the driver itself in a permanent channel of the mixer.
	void startPlayback() {
		_mixer->playInputStream(Audio::Plain, &_mixerSoundHandle, this, -1, 255, 0, false, true, false);
	}
	void stopPlayback() { _mixer->stopHandle(_mixerSoundHandle); }
};

#endif
