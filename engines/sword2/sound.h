#ifndef SWORD2_SOUND_H
#define SWORD2_SOUND_H

#include "common/file.h"
#include "common/types.h"
#include "sound/audiostream.h"

namespace Sword2 {

enum AudioClusterKind {
	kAudioClusterNone = 0,
	kAudioClusterCLU = 1,
	kAudioClusterMP3 = 2,
	kAudioClusterVorbis = 3
};

enum {
	AUDIO_BUFFER_SAMPLES = 4096,
	CLU_RATE = 22050
};

// One speech or music cluster of a CD, opened on first use, with its index
// of {offset, sample count, encoded length} per sample id.
struct AudioClusterFile {
	Common::File file;
	uint32 *idxTab;
	uint32 idxLen;
	int32 fileType;
	// Set while a music stream is built on the file outside the sound's lock.
	bool inUse;

	AudioClusterFile() : idxTab(nullptr), idxLen(0), fileType(kAudioClusterNone), inUse(false) {}
	~AudioClusterFile();
	void close();
};

// A new stream of sample id of the cluster (base name "speech" or "music",
// with or without the CD number, of the first of the extensions "clg",
// "cl3", "clu" that exists), or null; numSamples, when given, receives the
// index's sample count.
Audio::AudioStream *getAudioStream(AudioClusterFile *fh, const char *base, int cd, uint32 id, uint32 *numSamples);

// The plain form: one byte a sample, deltas on the sample before.
class CLUInputStream : public Audio::AudioStream {
public:
	// The file stands at the sample's data.
	CLUInputStream(Common::File *file, uint32 size);
	~CLUInputStream() override {}

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return _pos >= _bufferEnd; }
	int getRate() const override { return CLU_RATE; }

private:
	void refill();

	Common::File *_file;
	bool _firstTime;
	uint32 _filePos;
	uint32 _endPos;
	int16 _outbuf[AUDIO_BUFFER_SAMPLES];
	byte _inbuf[AUDIO_BUFFER_SAMPLES];
	const int16 *_bufferEnd;
	const int16 *_pos;
	uint16 _prev;
};

// One music track: looping, fading in at its start and out at its end.
class MusicInputStream : public Audio::AudioStream {
public:
	MusicInputStream(int cd, AudioClusterFile *fh, uint32 musicId, bool looping);
	~MusicInputStream() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _decoder ? _decoder->isStereo() : false; }
	bool endOfData() const override;
	int getRate() const override { return _decoder ? _decoder->getRate() : CLU_RATE; }

	bool hasDecoder() const { return _decoder != nullptr; }
	void startFadeIn();
	void startFadeOut();
	int32 fadeState() const { return _fading; }
	bool isFinished() const { return _finished; }
	int cdNumber() const { return _cd; }
	uint32 secondsRemaining() const;

private:
	void refill();

	int _cd;
	AudioClusterFile *_fh;
	uint32 _musicId;
	Audio::AudioStream *_decoder;
	int16 _buffer[AUDIO_BUFFER_SAMPLES];
	const int16 *_bufferEnd;
	const int16 *_pos;
	bool _finished;
	uint32 _numSamples;
	uint32 _samplesLeft;
	bool _looping;
	int32 _fading;
	int32 _fadeSamples;
};

} // End of namespace Sword2

#endif
