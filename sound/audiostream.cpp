/*
 * Makes streams over raw PCM in memory and opens compressed files by trying known extensions. The
 * two factories for raw data turn the flag byte into template arguments through
 * makeStreamForFlags, so each format has its own class and readSamples decodes by decodeSamples
 * without looking at the flags. The linear stream reads one finished buffer in place and may loop
 * part of it. The appendable one plays a queue of buffers that another thread fills, with a mutex
 * around the queue.
 */
#include "sound/audiostream.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/list.h"
#include "common/mutex.h"
#include "common/str.h"
#include "common/util.h"
#include "sound/mp3.h"
#include "sound/vorbis.h"

#include <stdlib.h>

namespace Audio {

namespace {

// One row of the table that openCompressedFile walks; a null extension ends it.
struct CompressedFileType {
	const char *description;
	const char *extension;
	AudioStream *(*openStream)(Common::File *file, bool disposeAfterUse, uint32 startTime, uint32 duration,
	                           uint numLoops);
};

// Tried in this order: a game that ships both plays the Ogg Vorbis file.
const CompressedFileType kCompressedFileTypes[] = {
	{"Ogg Vorbis", ".ogg", makeVorbisStream},
	{"MPEG Layer 3", ".mp3", makeMP3Stream},
	{0, 0, 0}
};

// One sample of raw PCM as a signed 16-bit value; the format is fixed at
// compile time so that the decoding loops test nothing per sample.
template<bool is16Bit, bool isUnsigned, bool isLE>
inline int16 decodeSample(const byte *ptr) {
	uint16 value;
	if (is16Bit)
		value = isLE ? (uint16)((ptr[1] << 8) | ptr[0]) : (uint16)((ptr[0] << 8) | ptr[1]);
	else
		value = (uint16)(ptr[0] << 8);
	// Flipping the top bit moves the midpoint to 0: an unsigned byte 0x80 becomes 0x8000, then 0,
	// and 0xFF becomes 0x7F00.
	if (isUnsigned)
		value ^= 0x8000;
	return (int16)value;
}

template<bool is16Bit, bool isUnsigned, bool isLE>
inline const byte *decodeSamples(const byte *ptr, int16 *buffer, int count) {
	const int sampleSize = is16Bit ? 2 : 1;
	for (int i = 0; i < count; i++, ptr += sampleSize)
		buffer[i] = decodeSample<is16Bit, isUnsigned, isLE>(ptr);
	return ptr;
}

inline uint32 frameSizeOf(byte flags) {
	return ((flags & Bits16) ? 2 : 1) * ((flags & Stereo) ? 2 : 1);
}

// Expects len and the loop range already cut to whole frames inside the buffer, as
// makeLinearInputStream does; a null loop start means no loop.
template<bool stereo, bool is16Bit, bool isUnsigned, bool isLE>
class LinearMemoryStream : public AudioStream {
public:
	LinearMemoryStream(int rate, const byte *data, uint32 len, const byte *loopStart, const byte *loopEnd,
	                   bool autoFree)
		: _ptr(data), _end(data + len), _loopPtr(loopStart), _loopEnd(loopEnd), _rate(rate),
		  _bufferToFree(autoFree ? data : 0) {}
	// _ptr moves while playing, so the start of the buffer is kept apart for this; without
	// AutoFree it is null and free() does nothing.
	~LinearMemoryStream() override { free(const_cast<byte *>(_bufferToFree)); }

	int readSamples(int16 *buffer, const int numSamples) override {
		const int sampleSize = is16Bit ? 2 : 1;
		int count = 0;
		if (numSamples <= 0)
			return 0;
		while (count < numSamples && _ptr < _end) {
			const int n = MIN(numSamples - count, (int)((_end - _ptr) / sampleSize));
			if (n <= 0)
				break;
			_ptr = decodeSamples<is16Bit, isUnsigned, isLE>(_ptr, buffer + count, n);
			count += n;
			// The end moves to the loop's end only after the whole buffer has played: with 10
			// one-byte frames and a loop of 4..8, bytes 0 to 9 come once, then 4 to 7 repeat.
			// Switching at once, within the same call, also keeps endOfData false for a looping
			// stream.
			if (_loopPtr && _ptr >= _end) {
				_ptr = _loopPtr;
				_end = _loopEnd;
			}
		}
		return count;
	}
	bool isStereo() const override { return stereo; }
	bool endOfData() const override { return _ptr >= _end; }
	int getRate() const override { return _rate; }

private:
	const byte *_ptr;
	const byte *_end;
	const byte *const _loopPtr;
	const byte *const _loopEnd;
	const int _rate;
	const byte *const _bufferToFree;
};

template<bool stereo, bool is16Bit, bool isUnsigned, bool isLE>
class AppendableMemoryStream : public AppendableAudioStream {
public:
	explicit AppendableMemoryStream(int rate) : _finalized(false), _rate(rate), _pos(0) {}
	~AppendableMemoryStream() override {
		// Frees buffers never played and the one in progress, by its start and not by _pos.
		for (typename Common::List<Buffer>::iterator i = _bufferQueue.begin(); i != _bufferQueue.end(); ++i)
			delete[] i->start;
	}

	int readSamples(int16 *buffer, const int numSamples) override {
		Common::StackLock lock(_mutex);
		const int sampleSize = is16Bit ? 2 : 1;
		int count = 0;
		if (numSamples <= 0)
			return 0;
		while (count < numSamples && !_bufferQueue.empty()) {
			Buffer &buf = _bufferQueue.front();
			// A null _pos means the front buffer has not been started.
			if (!_pos)
				_pos = buf.start;
			// An empty buffer gives n 0 and is removed like a used-up one.
			const int n = MIN(numSamples - count, (int)((buf.end - _pos) / sampleSize));
			if (n <= 0) {
				// Used up: released by the first call that reaches it.
				delete[] buf.start;
				_bufferQueue.pop_front();
				_pos = 0;
				continue;
			}
			decodeSamples<is16Bit, isUnsigned, isLE>(_pos, buffer + count, n);
			_pos += n * sampleSize;
			count += n;
		}
		return count;
	}
	bool isStereo() const override { return stereo; }
	// The queue is shared with the game thread: these take the stream's
	// mutex too (the mixer's is already held, which keeps the lock order).
	bool endOfData() const override {
		Common::StackLock lock(_mutex);
		return _bufferQueue.empty();
	}
	bool endOfStream() const override {
		Common::StackLock lock(_mutex);
		// An empty queue alone is a pause: more buffers may follow until finalize is called.
		return _finalized && _bufferQueue.empty();
	}
	int getRate() const override { return _rate; }

	void queueBuffer(byte *data, uint32 size) override {
		const uint32 frameSize = (is16Bit ? 2 : 1) * (stereo ? 2 : 1);
		assert(!_finalized);
		// An odd sample in a stereo buffer would swap left and right in the buffers after it. The
		// cut bytes are still freed, as start is unchanged.
		if (size % frameSize != 0) {
			warning("AppendableMemoryStream: buffer of %u bytes is not a whole number of frames", size);
			size -= size % frameSize;
		}
		Buffer buf;
		buf.start = data;
		buf.end = data + size;
		Common::StackLock lock(_mutex);
		_bufferQueue.push_back(buf);
	}
	void finalize() override { _finalized = true; }

private:
	struct Buffer {
		byte *start;
		byte *end;
	};

	// Mutable, because the const queries lock it as well.
	mutable Common::Mutex _mutex;
	Common::List<Buffer> _bufferQueue;
	volatile bool _finalized;
	const int _rate;
	byte *_pos;
};

// Instantiates Stream<stereo, 16-bit, unsigned, little-endian> for the flags;
// 8-bit data has no byte order, so its little-endian bit is ignored.
template<template<bool, bool, bool, bool> class Stream, class Result, class Maker>
Result *makeStreamForFlags(byte flags, const Maker &maker) {
	const bool stereo = (flags & Stereo) != 0;
	const bool is16Bit = (flags & Bits16) != 0;
	const bool isUnsigned = (flags & Unsigned) != 0;
	const bool isLE = (flags & LittleEndian) != 0;
// Template arguments must be constants, so each line below compares the run-time flags with one
// fixed combination and returns on a match.
#define ZZ_MAKE_STREAM(st, b16, uns, le) \
	if (stereo == st && is16Bit == b16 && isUnsigned == uns && (!b16 || isLE == le)) \
		return maker.template make<Stream<st, b16, uns, le> >();
	ZZ_MAKE_STREAM(false, false, false, false)
	ZZ_MAKE_STREAM(false, false, true, false)
	ZZ_MAKE_STREAM(false, true, false, false)
	ZZ_MAKE_STREAM(false, true, false, true)
	ZZ_MAKE_STREAM(false, true, true, false)
	ZZ_MAKE_STREAM(false, true, true, true)
	ZZ_MAKE_STREAM(true, false, false, false)
	ZZ_MAKE_STREAM(true, false, true, false)
	ZZ_MAKE_STREAM(true, true, false, false)
	ZZ_MAKE_STREAM(true, true, false, true)
	ZZ_MAKE_STREAM(true, true, true, false)
	ZZ_MAKE_STREAM(true, true, true, true)
#undef ZZ_MAKE_STREAM
	return 0;
}

// Carries the constructor's arguments, so that makeStreamForFlags can pick the class S without
// knowing them.
struct LinearMaker {
	int rate;
	const byte *data;
	uint32 len;
	const byte *loopStart;
	const byte *loopEnd;
	bool autoFree;
	template<class S>
	AudioStream *make() const { return new S(rate, data, len, loopStart, loopEnd, autoFree); }
};

struct AppendableMaker {
	int rate;
	template<class S>
	AppendableAudioStream *make() const { return new S(rate); }
};

} // End of anonymous namespace

AudioStream *makeLinearInputStream(const byte *data, uint32 len, int rate, byte flags, uint32 loopStart,
                                   uint32 loopEnd) {
	const uint32 frameSize = frameSizeOf(flags);

	// Sizes usually come from a file's headers: a partial last frame is
	// dropped and a loop outside the data is cut to it, instead of reading
	// past the buffer.
	if (len % frameSize != 0) {
		warning("makeLinearInputStream: %u bytes are not a whole number of frames", len);
		// With 16-bit stereo a frame is 4 bytes, so 1003 bytes become 1000.
		len -= len % frameSize;
	}
	uint32 loopOffset = 0, loopLen = 0;
	if (flags & Loop) {
		if (loopEnd == 0 || loopEnd > len) {
			if (loopEnd > len)
				warning("makeLinearInputStream: loop end %u lies past the data (%u bytes)", loopEnd, len);
			loopEnd = len;
		}
		if (loopStart > loopEnd) {
			warning("makeLinearInputStream: loop start %u lies after the loop end %u", loopStart, loopEnd);
			loopStart = loopEnd;
		}
		loopOffset = loopStart;
		loopLen = loopEnd - loopStart;
		if (loopLen % frameSize != 0) {
			warning("makeLinearInputStream: loop of %u bytes is not a whole number of frames", loopLen);
			loopLen -= loopLen % frameSize;
		}
	}

	LinearMaker maker;
	maker.rate = rate;
	maker.data = data;
	maker.len = len;
	// A loop shorter than a frame, or empty after the cuts above, leaves null pointers, and the
	// buffer plays once.
	maker.loopStart = loopLen ? data + loopOffset : 0;
	maker.loopEnd = loopLen ? data + loopOffset + loopLen : 0;
	maker.autoFree = (flags & AutoFree) != 0;
	return makeStreamForFlags<LinearMemoryStream, AudioStream>(flags, maker);
}

AppendableAudioStream *makeAppendableAudioStream(int rate, byte flags) {
	AppendableMaker maker;
	maker.rate = rate;
	return makeStreamForFlags<AppendableMemoryStream, AppendableAudioStream>(flags, maker);
}

AudioStream *AudioStream::openCompressedFile(const Common::String &basename, uint32 startTime, uint32 duration,
                                             uint numLoops) {
	Common::File *file = new Common::File();

	for (const CompressedFileType *type = kCompressedFileTypes; type->extension; type++) {
		Common::String filename = basename;
		filename += type->extension;
		// The same File object serves each attempt until a name opens.
		if (!file->open(filename))
			continue;
		// From here on the file belongs to the factory, which deletes it
		// when it cannot make a stream.
		AudioStream *stream = type->openStream(file, true, startTime, duration, numLoops);
		if (stream)
			return stream;
		// The factory has already deleted the file, so the pointer is cleared to keep the delete
		// below from freeing it twice. The next extension is not tried: an .ogg that opens but
		// yields no stream hides an .mp3.
		file = 0;
		break;
	}

	delete file;
	debug(1, "AudioStream: Could not open compressed AudioFile %s", basename.c_str());
	return 0;
}

} // End of namespace Audio
