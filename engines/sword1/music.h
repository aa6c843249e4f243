#ifndef SWORD1_MUSIC_H
#define SWORD1_MUSIC_H

#include "common/file.h"
#include "common/mutex.h"
#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Audio {
class RateConverter;
}

namespace Sword1 {

enum { TOTAL_TUNES = 270, MUSIC_BUFFER_SIZE = 8192 };

// A WAV or AIFF tune streamed from its file through one buffer.
class BaseAudioStream : public Audio::AudioStream {
public:
	BaseAudioStream(Common::SeekableReadStream *source, bool loop);
	~BaseAudioStream() override;
	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _isStereo; }
	bool endOfData() const override { return _remaining <= 0; }
	int getRate() const override { return _rate; }

protected:
	// Back to the first sample; false when the header is refused.
	virtual bool rewind() = 0;
	void setFormat(int32 size, int32 rate, byte flags);
	virtual bool bigEndianSamples() const = 0;
	// The constructor of each kind rewinds once its table is in place.
	void start();

	Common::SeekableReadStream *_sourceStream;
	byte *_buffer;
	int32 _rate;
	bool _isStereo;
	int32 _remaining;
	uint16 _bitsPerSample;
	bool _unsignedBytes = false;
	bool _loop;
};

class WaveAudioStream : public BaseAudioStream {
public:
	WaveAudioStream(Common::SeekableReadStream *source, bool loop);

protected:
	bool rewind() override;
	bool bigEndianSamples() const override { return false; }
};

class AiffAudioStream : public BaseAudioStream {
public:
	AiffAudioStream(Common::SeekableReadStream *source, bool loop);

protected:
	bool rewind() override;
	bool bigEndianSamples() const override { return true; }
};

// One tune of the music, with its fade in or out.
class MusicHandle : public Audio::AudioStream {
public:
	MusicHandle() : _fadeStepsLeft(0), _fadeLength(0), _decoder(0) {}
	~MusicHandle() override;
	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _decoder && _decoder->isStereo(); }
	bool endOfData() const override { return !isPlaying(); }
	bool endOfStream() const override { return false; }
	int getRate() const override { return _decoder ? _decoder->getRate() : 11025; }

	bool play(const char *fileBase, bool loop);
	void fadeUp();
	void fadeDown();
	void stop();
	bool isPlaying() const { return _decoder && !_decoder->endOfStream(); }
	bool isFading() const { return _fadeStepsLeft != 0; }
	int32 fadeStepsLeft() const { return _fadeStepsLeft; }

private:
	Common::File _file;
	int32 _fadeStepsLeft;
	int32 _fadeLength;
	Audio::AudioStream *_decoder;
};

// The game's music: one permanent stereo stream of the mixer in which two
// handles play a tune each, so that a new tune fades in while the old one
// fades out.
class Music : public Audio::AudioStream {
public:
	explicit Music(Audio::Mixer *pMixer);
	~Music() override;
	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return true; }
	bool endOfData() const override { return false; }
	int getRate() const override { return (int)_sampleRate; }

	void startMusic(int32 tuneId, int32 loopFlag);
	void fadeDown();
	void setVolume(uint8 volL, uint8 volR);
	void volumeLevel(uint8 *volL, uint8 *volR) const;
	bool handlePlaying(int handle) const { return _tuneHandles[handle].isPlaying(); }
	const MusicHandle &handle(int n) const { return _tuneHandles[n]; }

	static const char tuneList[TOTAL_TUNES][8];

private:
	uint16 _volumeLeft, _volumeRight;
	MusicHandle _tuneHandles[2];
	Audio::RateConverter *_converters[2];
	Audio::Mixer *_mixer;
	Audio::SoundHandle _soundHandle;
	uint32 _sampleRate;
	Common::Mutex _mutex;
};

} // End of namespace Sword1

#endif
