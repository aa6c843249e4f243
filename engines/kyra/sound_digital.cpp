/*
 * Plays AUD sounds through the mixer, decoding them while they sound. playSound() wraps a file in
 * an AUDStream and, if the header was accepted, gives it to the mixer, which pulls samples through
 * readSamples(). That call takes bytes from _outBuffer by way of readChunk(); when _bytesLeft runs
 * out, nextChunk() refills the buffer, raw or through decodeChunk(). _endOfData is the one signal
 * that ends a stream, whether the file is done, damaged or faded out. The stream pointers in
 * _sounds are borrowed, since the mixer deletes what it plays.
 */
#include "engines/kyra/sound_digital.h"

#include "common/mutex.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"

namespace Kyra {

namespace {

enum {
	kHeaderSize = 8,
	kChunkHeaderSize = 8,
	kChunkId = 0x0000DEAF
};

const int8 kDeltas2[4] = { -2, -1, 0, 1 };
const int8 kDeltas4[16] = { -9, -8, -6, -5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 8 };

} // End of anonymous namespace

AUDStream::AUDStream(Common::SeekableReadStream *file, bool loop)
	: _file(file), _loop(loop), _loopStart(0), _endOfData(true), _rate(0), _processedSize(0), _totalSize(0),
	  _bytesLeft(0), _outBuffer(0), _outBufferPos(0), _outBufferSize(0), _inBuffer(0), _inBufferSize(0), _fadeSamples(0),
	  _fadeCount(0), _fadeState(0), _samplesThisPass(0) {
	if (!_file)
		return;
	// Bytes a short file does not hold read as 0.
	uint8 header[kHeaderSize] = {};
	const uint32 got = _file->read(header, kHeaderSize);
	// Rate and size are stored low byte first, then flags and type. With no file or a refused
	// header _endOfData keeps its starting value of true, and playSound() goes by that.
	_rate = header[0] | (header[1] << 8);
	_totalSize = (uint32)header[2] | ((uint32)header[3] << 8) | ((uint32)header[4] << 16) | ((uint32)header[5] << 24);
	const uint8 flags = header[6], type = header[7];
	_loopStart = _file->pos();
	// At a rate of 22050 a fade takes 44100 samples.
	_fadeSamples = _rate * 2;
	if (got == kHeaderSize && type == 1 && flags == 0)
		_endOfData = false;
	else
		warning("No AUD file (rate: %d, size: %d, flags: 0x%X, type: %d)", _rate, (int)_totalSize, flags, type);
}

AUDStream::~AUDStream() {
	delete[] _outBuffer;
	delete[] _inBuffer;
	delete _file;
}

void AUDStream::fadeIn() {
	if (_fadeState == 0)
		_fadeCount = 0;
	_fadeState = 1;
}

void AUDStream::fadeOut() {
	if (_fadeState == 0)
		_fadeCount = _fadeSamples;
	_fadeState = -1;
}

int AUDStream::readSamples(int16 *buffer, const int numSamples) {
	int written = 0;
	// readChunk() returns 0 when it has just loaded a chunk, so a pass without samples is normal.
	// The result is short only when the stream ends.
	while (written < numSamples && !_endOfData)
		written += readChunk(buffer + written, numSamples - written);
	return written;
}

int AUDStream::readChunk(int16 *buffer, int maxSamples) {
	if (_bytesLeft <= 0) {
		if (!nextChunk())
			_endOfData = true;
		return 0;
	}
	const int n = MIN(maxSamples, _bytesLeft);
	_bytesLeft -= n;
	// A rate below 128 Hz fades in one step: its samples stay silent until
	// the fade is done.
	const int step = MAX(_fadeSamples / 256, 1);
	for (int i = 0; i < n; ++i) {
		// Unsigned 8-bit to signed 16-bit: 0x80 becomes 0, 0xFF becomes 32512 and 0 becomes
		// -32768.
		int v = (int16)(((int)_outBuffer[_outBufferPos++] << 8) ^ 0x8000);
		if (_endOfData) {
			// The fade ran out earlier in this block; its remaining samples are still counted, so
			// they must be silent.
			v = 0;
		} else if (_fadeState) {
			// Counting in units of 256 keeps the product within an int. At a rate of 22050 step is
			// 172; halfway, at a count of 22050, the factor is 86 / 172 and the sample is halved.
			v = ((_fadeCount / 256) * v) / step;
			_fadeCount += _fadeState;
			if (_fadeCount < 0) {
				_fadeCount = 0;
				_endOfData = true;
			} else if (_fadeCount > _fadeSamples) {
				_fadeCount = _fadeSamples;
				_fadeState = 0;
			}
		}
		buffer[i] = (int16)v;
	}
	if (_fadeState == -1 && _fadeCount == 0)
		_fadeState = 0;
	_samplesThisPass += n;
	return n;
}

void AUDStream::grow(uint8 *&buffer, uint32 &capacity, uint32 size) {
	if (capacity >= size)
		return;
	delete[] buffer;
	buffer = new uint8[size];
	capacity = size;
}

bool AUDStream::nextChunk() {
	if (_processedSize >= _totalSize) {
		if (!_loop)
			return false;
		if (!_samplesThisPass) {
			warning("AUD file loops without a sample");
			return false;
		}
		_file->seek(_loopStart);
		_processedSize = 0;
		_samplesThisPass = 0;
	}
	uint8 header[kChunkHeaderSize];
	if (_file->read(header, kChunkHeaderSize) != kChunkHeaderSize) {
		warning("Assertion failed id == 0x0000DEAF (%s, %d)", __FILE__, __LINE__);
		return false;
	}
	const uint16 dataSize = (uint16)(header[0] | (header[1] << 8));
	const uint16 outSize = (uint16)(header[2] | (header[3] << 8));
	const uint32 id = (uint32)header[4] | ((uint32)header[5] << 8) | ((uint32)header[6] << 16) | ((uint32)header[7] << 24);
	if (id != kChunkId) {
		warning("Assertion failed id == 0x0000DEAF (%s, %d)", __FILE__, __LINE__);
		return false;
	}
	// Progress is measured with the chunk headers included, hence the 8 extra bytes.
	_processedSize += dataSize + kChunkHeaderSize;
	_outBufferPos = 0;
	// Equal sizes mark a raw chunk, read straight into _outBuffer; other chunks pass through
	// _inBuffer and decodeChunk().
	if (dataSize == outSize) {
		grow(_outBuffer, _outBufferSize, outSize);
		// A short raw chunk gives what it holds; the next header ends it.
		_bytesLeft = (int)_file->read(_outBuffer, dataSize);
		return true;
	}
	grow(_outBuffer, _outBufferSize, outSize);
	grow(_inBuffer, _inBufferSize, dataSize);
	if (_file->read(_inBuffer, dataSize) != dataSize)
		return false;
	_bytesLeft = (int)decodeChunk(_inBuffer, dataSize, _outBuffer, outSize);
	return true;
}

uint32 AUDStream::decodeChunk(const uint8 *in, uint32 inSize, uint8 *out, uint32 outSize) {
	// The running sample carries over from code to code, but each chunk starts again at the
	// middle, 128. Chunks therefore decode independently, which lets a loop jump back to the first
	// one.
	int16 sample = 128;
	uint32 ip = 0, op = 0;
	while (op < outSize && ip < inSize) {
		const uint8 code = in[ip++];
		// The top two bits pick the kind of code. The lower six are a count, one less than the
		// number of bytes or repeats, except in the single-step form of kind 2.
		const int count = code & 0x3F;
		switch (code >> 6) {
		case 0:
			for (int i = 0; i <= count && ip < inSize; ++i) {
				const uint8 deltas = in[ip++];
				// Four steps per byte, lowest bits first: from 128, the byte 0xE4 gives -2, -1, 0
				// and 1, so 126, 125, 125, 126.
				for (int shift = 0; shift < 8 && op < outSize; shift += 2) {
					sample = (int16)CLIP(sample + kDeltas2[(deltas >> shift) & 3], 0, 255);
					out[op++] = (uint8)sample;
				}
			}
			break;
		case 1:
			for (int i = 0; i <= count && ip < inSize; ++i) {
				const uint8 deltas = in[ip++];
				// Two steps per byte, low half first: from 128, 0x8F gives 8 and then 0, so 136
				// twice.
				for (int shift = 0; shift < 8 && op < outSize; shift += 4) {
					sample = (int16)CLIP(sample + kDeltas4[(deltas >> shift) & 15], 0, 255);
					out[op++] = (uint8)sample;
				}
			}
			break;
		case 2:
			if (count & 0x20) {
				// A five-bit two's complement step, -16 to 15: code 0xBF holds 0x1F, which is -1.
				const int delta = (count & 0x10) ? (count & 0x1F) - 32 : (count & 0x1F);
				sample = (int16)(sample + delta);
				out[op++] = (uint8)sample;
			} else {
				for (int i = 0; i <= count && ip < inSize && op < outSize; ++i) {
					out[op++] = in[ip];
					sample = in[ip++];
				}
			}
			break;
		default:
			for (int i = 0; i <= count && op < outSize; ++i)
				out[op++] = (uint8)sample;
			break;
		}
	}
	return op;
}

SoundDigital::SoundDigital(KyraEngine *, Audio::Mixer *mixer) : _mixer(mixer) {
	for (Sound &sound : _sounds)
		sound.stream = 0;
}

SoundDigital::~SoundDigital() {
	for (int i = 0; i < SOUND_STREAMS; ++i)
		stopSound(i);
}

int SoundDigital::playSound(Common::SeekableReadStream *file, bool loop, bool fadeIn, int channel) {
	if (channel >= 0 && channel < SOUND_STREAMS) {
		// The old sound is gone even when the new one is refused below.
		stopSound(channel);
	} else if (channel < -1) {
		delete file;
		stopSound(channel);  // stops the game: no such channel
		return -1;
	} else {
		channel = -1;
		// A sound that ended by itself leaves its channel to the next one.
		for (int i = 0; i < SOUND_STREAMS && channel == -1; ++i)
			if (!_sounds[i].stream || !_mixer || !_mixer->isSoundHandleActive(_sounds[i].handle))
				channel = i;
		if (channel == -1) {
			warning("no free sound channel");
			delete file;
			return -1;
		}
	}
	Sound &sound = _sounds[channel];
	AUDStream *stream = new AUDStream(file, loop);
	if (stream->endOfData() || !_mixer) {
		delete stream;
		sound.stream = 0;
		return -1;
	}
	// The fade is set before the mixer gets the stream, because the audio thread may read it from
	// then on.
	if (fadeIn)
		stream->fadeIn();
	sound.stream = stream;
	_mixer->playInputStream(Audio::Plain, &sound.handle, stream, -1, 255, 0, true, false, false);
	return channel;
}

bool SoundDigital::isPlaying(int channel) {
	if (channel == -1)
		return false;
	KYRA_ASSERT(channel >= 0 && channel < SOUND_STREAMS);
	return _mixer && _mixer->isSoundHandleActive(_sounds[channel].handle);
}

void SoundDigital::stopSound(int channel) {
	KYRA_ASSERT(channel >= 0 && channel < SOUND_STREAMS);
	if (_mixer)
		_mixer->stopHandle(_sounds[channel].handle);
	_sounds[channel].stream = 0;
}

void SoundDigital::beginFadeOut(int channel) {
	if (channel == -1 || !_mixer)
		return;
	KYRA_ASSERT(channel >= 0 && channel < SOUND_STREAMS);
	// The mixer deletes an ended stream under its lock: holding it, a
	// stream seen playing stays alive for the fade.
	Common::StackLock lock(_mixer->mutex());
	if (_mixer->isSoundHandleActive(_sounds[channel].handle) && _sounds[channel].stream)
		_sounds[channel].stream->fadeOut();
}

} // End of namespace Kyra
