#ifndef GOB_SOUND_H
#define GOB_SOUND_H

#include "common/mutex.h"
#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Gob {

// A sample or a piece of music data, as the game's sound slots keep them.
class SoundSample {
public:
	enum Type {
		kTypeSnd = 0,
		kTypeAdlib = 1
	};

	enum Source {
		kSourceOwned = 0,
		// The buffer lies inside a loaded resource: not freed here.
		kSourceBorrowed = 1,
		kSourceExt = 2
	};

	SoundSample()
		: repeatLeft(0), frequency(0), flag(0), id(0), data(0), samples(0), size(0), type(kTypeSnd),
		  source(kSourceOwned) {}

	// An SND buffer (type 0) or music data (type 1); false for an SND
	// buffer too short for its header, which leaves the sample empty.
	bool load(int16 newType, int16 newSource, byte *newData, uint32 dataSize);
	void set(int16 newType, int16 newSource, byte *newData, uint32 dataSize);
	void free();
	void toSigned();
	bool empty() const { return samples == 0; }

	int16 repeatLeft;
	int16 frequency;
	int16 flag;
	int16 id;
	byte *data;
	byte *samples;
	uint32 size;
	int16 type;
	int16 source;
};

class GobEngine;

// The digital sound player: one 8-bit sample at a time at any rate, with
// repeats, fades and compositions, and the PC-speaker tone. Both are
// permanent mixer channels; the mixer's thread reads them under their
// locks, the game thread changes them under the same.
class Snd : public Audio::AudioStream {
public:
	enum {
		kCompositionSize = 50
	};

	// The PC speaker: a square wave of a given frequency.
	class SquareWaveStream : public Audio::AudioStream {
	public:
		SquareWaveStream();

		void play(int frequency, int32 length, int rate);
		void update(uint32 milliseconds);
		void stop(uint32 elapsedMillis);

		int readSamples(int16 *buffer, const int numSamples) override;
		bool isStereo() const override { return false; }
		bool endOfData() const override { return false; }
		bool endOfStream() const override { return false; }
		int getRate() const override { return _rate; }

	private:
		Common::Mutex _mutex;
		int _rate;
		bool _forever;
		uint32 _halfPeriod;
		uint32 _periodCount;
		uint32 _remaining;
		uint32 _made;
		int16 _amplitude;
	};

	explicit Snd(GobEngine *vm);
	~Snd() override;

	// A whole data item as an SND sample; 0 when there is no such item.
	int loadSample(SoundSample &sample, const char *name);
	void playSample(SoundSample &sample, int16 repCount, int16 frequency, int16 fadeLength = 0);
	void stopSound(int16 fadeLength, SoundSample *sample = 0);
	void freeSample(SoundSample &sample);
	void startComposition(const int16 *composition, int16 freqVal, SoundSample *samples = 0, int16 count = 60);
	void endComposition();
	void waitForSound(bool interruptible, bool endComposition);
	void setRepeatCount(int32 repCount);

	void speakerOn(int16 frequency, int32 length);
	void speakerOff();
	void speakerUpdate(uint32 milliseconds);

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return _end; }
	bool endOfStream() const override { return false; }
	int getRate() const override { return _rate; }

	byte _sampleActive;

private:
	// The common start of a sample and of a composition entry; the caller
	// holds the lock.
	void startSample(SoundSample &sample, int16 repCount, int16 frequency, int16 fadeLength);
	void nextCompositionEntry();
	void endOfSample();
	uint32 fadeSamples(int16 fadeLength) const;

	GobEngine *_vm;
	SquareWaveStream _speaker;
	Audio::SoundHandle _speakerHandle;
	uint32 _speakerStart;

	SoundSample *_compositionSamples;
	int8 _compositionCount;
	int16 _composition[kCompositionSize];
	int8 _compositionPos;

	Audio::SoundHandle _handle;
	Common::Mutex _mutex;
	SoundSample *_current;
	volatile bool _end;
	const byte *_samples;
	uint32 _length;
	int _rate;
	int32 _repeat;

	uint32 _position;
	uint32 _fraction;
	uint32 _stepWhole;
	uint32 _stepFraction;
	int16 _cur;
	int16 _prev;

	bool _fading;
	int32 _volume;
	int32 _volumeStep;
	uint32 _fadeSamples;
	uint32 _fadeDone;
};

} // End of namespace Gob

#endif
