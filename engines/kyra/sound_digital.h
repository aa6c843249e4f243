#ifndef KYRA_SOUND_DIGITAL_H
#define KYRA_SOUND_DIGITAL_H

#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

namespace Common {
class SeekableReadStream;
}

namespace Kyra {

class KyraEngine;

// An AUD file decoded a chunk at a time as the mixer pulls it: mono
// unsigned 8-bit samples, raw or in the delta codes, with an optional loop
// and fades of two seconds. Damaged files warn and end the stream; nothing
// here stops the game, since all of it runs on the audio thread.
class AUDStream : public Audio::AudioStream {
public:
	// The stream owns file from now on, also when its header is refused.
	AUDStream(Common::SeekableReadStream *file, bool loop = false);
	~AUDStream() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return _endOfData; }
	int getRate() const override { return _rate; }

	// A fade under way turns round from the level it has reached.
	void fadeIn();
	void fadeOut();

	// Decodes one chunk's codes; output and input are never overrun. The
	// number of bytes written is returned (fewer than outSize when the codes
	// end first).
	static uint32 decodeChunk(const uint8 *in, uint32 inSize, uint8 *out, uint32 outSize);

private:
	int readChunk(int16 *buffer, int maxSamples);
	// Reads the next chunk into _outBuffer; false ends the stream.
	bool nextChunk();
	// Buffers only grow, so that a stream allocates once for its largest
	// chunk.
	static void grow(uint8 *&buffer, uint32 &capacity, uint32 size);

	Common::SeekableReadStream *_file;
	bool _loop;
	int32 _loopStart;
	bool _endOfData;
	int _rate;
	uint32 _processedSize;
	uint32 _totalSize;
	int _bytesLeft;
	uint8 *_outBuffer;
	uint32 _outBufferPos;
	uint32 _outBufferSize;
	uint8 *_inBuffer;
	uint32 _inBufferSize;
	int _fadeSamples;
	int _fadeCount;
	int _fadeState;
	// Samples handed out since the stream last started from its first
	// chunk; a loop over chunks that yield none would never end.
	uint32 _samplesThisPass;
};

// Four channels for the AUD sounds of the third game.
class SoundDigital {
public:
	enum { SOUND_STREAMS = 4 };

	// The engine plays the files it opens; the channels need only the
	// mixer.
	SoundDigital(KyraEngine *engine, Audio::Mixer *mixer);
	~SoundDigital();

	bool init() { return true; }
	// channel -1 (or above 3) takes a free channel. The call owns file in
	// every outcome. Returns the channel, -1 when nothing plays.
	int playSound(Common::SeekableReadStream *file, bool loop = false, bool fadeIn = false, int channel = -1);
	bool isPlaying(int channel);
	void stopSound(int channel);
	void beginFadeOut(int channel);

private:
	struct Sound {
		Audio::SoundHandle handle;
		AUDStream *stream;
	};

	Audio::Mixer *_mixer;
	Sound _sounds[SOUND_STREAMS];
};

} // End of namespace Kyra

#endif
