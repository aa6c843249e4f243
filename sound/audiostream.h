#ifndef SOUND_AUDIOSTREAM_H
#define SOUND_AUDIOSTREAM_H

// The pull interface through which the mixer reads every sound, and the
// streams over raw PCM held in memory.

#include "common/types.h"

namespace Common {
class String;
class File;
class SeekableReadStream;
}

namespace Audio {

// A source of signed 16-bit samples in the machine's byte order at a fixed
// rate, mono or interleaved stereo (left first).
//
// The mixer calls readSamples, endOfData and endOfStream on the audio thread
// while it holds its own mutex; a stream whose state the game thread also
// changes guards that state itself and never calls into the mixer while it
// holds its own lock.
class AudioStream {
public:
	virtual ~AudioStream() {}

	// Writes up to numSamples samples and returns how many were written.
	// Stereo counts both channels and always returns an even count. A short
	// count means nothing more is available now, not that the sound ended.
	virtual int readSamples(int16 *buffer, const int numSamples) = 0;

	// Fixed for the stream's life.
	virtual bool isStereo() const = 0;

	// No sample can be delivered now; the mixer skips the stream this pass.
	virtual bool endOfData() const = 0;

	// No sample will ever be delivered again; the mixer then removes the
	// channel. Streams that can run dry and be refilled override it.
	virtual bool endOfStream() const { return endOfData(); }

	// Hz, fixed for the stream's life.
	virtual int getRate() const = 0;

	// Opens basename + ".ogg", else basename + ".mp3", and returns a stream
	// that plays it (startTime and duration in milliseconds, duration 0 to
	// the end; numLoops 0 repeats for ever). Null when neither opens.
	static AudioStream *openCompressedFile(const Common::String &basename, uint32 startTime = 0,
	                                       uint32 duration = 0, uint numLoops = 1);
};

// A stream to which the game thread appends buffers of raw PCM while the
// audio thread plays them.
class AppendableAudioStream : public AudioStream {
public:
	// Appends size bytes (a whole number of frames); the stream takes the
	// buffer, which must come from new[], and releases it with delete[] once
	// played. Not allowed after finalize.
	virtual void queueBuffer(byte *data, uint32 size) = 0;

	// No more buffers follow: the stream ends once its queue is empty.
	virtual void finalize() = 0;
};

// The byte that describes raw sample data. Only these bits have a meaning.
enum RawFlags {
	Unsigned = 0x01,      // midpoint 0x80 / 0x8000; otherwise two's complement
	Bits16 = 0x02,        // 16-bit samples; otherwise 8-bit
	LittleEndian = 0x04,  // 16-bit samples are little-endian; otherwise big-endian
	Stereo = 0x08,        // two interleaved channels, left first
	ReverseStereo = 0x10, // the mixer channel swaps left and right
	AutoFree = 0x20,      // the linear stream free()s the buffer (from malloc)
	Loop = 0x40           // the linear stream loops over loopStart..loopEnd
};

// A stream over a complete buffer of raw PCM (len bytes at rate Hz), read in
// place. With Loop it plays the whole buffer once and then the byte range
// loopStart..loopEnd for ever (loopEnd 0 stands for len; an empty range
// plays the buffer once). The caller owns the stream.
AudioStream *makeLinearInputStream(const byte *data, uint32 len, int rate, byte flags,
                                   uint32 loopStart = 0, uint32 loopEnd = 0);

// An empty appendable stream of the format given by the Unsigned, Bits16,
// LittleEndian and Stereo bits of flags. The caller owns it.
AppendableAudioStream *makeAppendableAudioStream(int rate, byte flags);

} // End of namespace Audio

#endif
