#include "sound/vorbis.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/stream.h"
#include "sound/audiostream.h"

#include <tremor/ivorbisfile.h>

#include <stdio.h>
#include <string.h>

namespace Audio {

namespace {

// The decoder reads the compressed data through these, from one of our
// seekable streams.
size_t readStreamWrap(void *ptr, size_t size, size_t nmemb, void *datasource) {
	Common::SeekableReadStream *stream = (Common::SeekableReadStream *)datasource;
	if (size == 0)
		return 0;
	const uint64 wanted = (uint64)size * nmemb;
	const uint32 result = stream->read(ptr, wanted > 0xFFFFFFFF ? 0xFFFFFFFF : (uint32)wanted);
	return result / size;
}

// Seeks are turned into absolute positions here, because the stream classes
// differ in what an offset from the end means; a target outside the data
// fails as the runtime library's fseek would.
int seekStreamWrap(void *datasource, ogg_int64_t offset, int whence) {
	Common::SeekableReadStream *stream = (Common::SeekableReadStream *)datasource;
	int64 target;
	switch (whence) {
	case SEEK_SET:
		target = offset;
		break;
	case SEEK_CUR:
		target = (int64)stream->pos() + offset;
		break;
	case SEEK_END:
		target = (int64)stream->size() + offset;
		break;
	default:
		return -1;
	}
	if (target < 0 || target > (int64)stream->size())
		return -1;
	stream->seek((int32)target, SEEK_SET);
	return (int)stream->pos();
}

int closeStreamWrap(void *datasource) {
	// The stream deletes its input itself.
	return 0;
}

long tellStreamWrap(void *datasource) {
	Common::SeekableReadStream *stream = (Common::SeekableReadStream *)datasource;
	return (long)stream->pos();
}

const ov_callbacks kStreamCallbacks = {readStreamWrap, seekStreamWrap, closeStreamWrap, tellStreamWrap};

enum {
	kBufferSamples = 4096
};

class VorbisInputStream : public AudioStream {
public:
	VorbisInputStream(Common::SeekableReadStream *inStream, bool disposeAfterUse, int64 startTime, int64 endTime,
	                  uint numLoops);
	~VorbisInputStream() override;

	// False when the data could not be opened as Ogg Vorbis.
	bool isValid() const { return _isValid; }

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _isStereo; }
	bool endOfData() const override { return _pos >= _bufferEnd; }
	int getRate() const override { return _rate; }

private:
	void refill();
	bool atWindowEnd() { return ov_time_tell(&_ovFile) >= _endTime; }
	void restartWindow();

	Common::SeekableReadStream *_inStream;
	bool _disposeAfterUse;
	bool _isStereo;
	int _rate;
	uint _numLoops;
	int64 _startTime;
	int64 _endTime;
	OggVorbis_File _ovFile;
	bool _isValid;
	// Channels in the file; beyond two only the first two are kept.
	int _channels;

	int16 _buffer[kBufferSamples];
	const int16 *_bufferEnd;
	const int16 *_pos;
};

VorbisInputStream::VorbisInputStream(Common::SeekableReadStream *inStream, bool disposeAfterUse, int64 startTime,
                                     int64 endTime, uint numLoops)
	: _inStream(inStream), _disposeAfterUse(disposeAfterUse), _isStereo(false), _rate(0), _numLoops(numLoops),
	  _startTime(startTime), _endTime(endTime), _isValid(false), _channels(1), _bufferEnd(_buffer + kBufferSamples),
	  _pos(_bufferEnd) {
	memset(&_ovFile, 0, sizeof(_ovFile));
	if (ov_open_callbacks(_inStream, &_ovFile, NULL, 0, kStreamCallbacks) < 0) {
		warning("Could not open Vorbis stream");
		return;
	}
	_isValid = true;

	const vorbis_info *info = ov_info(&_ovFile, -1);
	_channels = info && info->channels > 0 ? info->channels : 1;
	_isStereo = _channels > 1;
	_rate = info ? (int)info->rate : 0;

	const ogg_int64_t total = ov_time_total(&_ovFile, -1);
	if (_endTime == 0 || _endTime > total)
		_endTime = total;

	if (_startTime < _endTime) {
		ov_time_seek(&_ovFile, _startTime);
		refill();
	} else {
		_pos = _bufferEnd;
	}
}

VorbisInputStream::~VorbisInputStream() {
	if (_isValid)
		ov_clear(&_ovFile);
	if (_disposeAfterUse)
		delete _inStream;
}

void VorbisInputStream::restartWindow() {
	if (_numLoops != 0)
		_numLoops--;
	ov_time_seek(&_ovFile, _startTime);
}

int VorbisInputStream::readSamples(int16 *buffer, const int numSamples) {
	int samples = 0;
	while (samples < numSamples && _pos < _bufferEnd) {
		int len = numSamples - samples;
		if (len > _bufferEnd - _pos)
			len = (int)(_bufferEnd - _pos);
		memcpy(buffer, _pos, len * sizeof(int16));
		buffer += len;
		_pos += len;
		samples += len;
		if (_pos >= _bufferEnd) {
			refill();
			if (_pos >= _bufferEnd && _numLoops != 1 && atWindowEnd()) {
				restartWindow();
				refill();
			}
		}
	}
	return samples;
}

void VorbisInputStream::refill() {
	const int frameBytes = (int)sizeof(int16) * _channels;
	const int keptFrameBytes = (int)sizeof(int16) * (_isStereo ? 2 : 1);
	int lenLeft = (int)sizeof(_buffer);
	char *readPos = (char *)_buffer;

	while (lenLeft > 0) {
		if (atWindowEnd()) {
			if (_numLoops == 1)
				break;
			restartWindow();
		}

		// With more than two channels the decoder writes whole frames of all
		// of them, which are cut to two below.
		const int ask = lenLeft - lenLeft % frameBytes;
		if (ask == 0)
			break;
		const long result = ov_read(&_ovFile, readPos, ask, NULL);
		if (result == OV_HOLE) {
			// Each gap the decoder reports has used up at least one page, so
			// a finite file ends the gaps.
			warning("Corrupted data in Vorbis file");
			continue;
		} else if (result < 0) {
			debug(1, "Decode error %ld in Vorbis file", result);
			memset(readPos, 0, lenLeft);
			break;
		} else if (result == 0) {
			memset(readPos, 0, lenLeft);
			break;
		}

		long kept = result;
		if (_channels > 2) {
			const long frames = result / frameBytes;
			int16 *frame = (int16 *)readPos;
			for (long i = 0; i < frames; i++) {
				frame[i * 2] = frame[i * _channels];
				frame[i * 2 + 1] = frame[i * _channels + 1];
			}
			kept = frames * keptFrameBytes;
		}
		readPos += kept;
		lenLeft -= (int)kept;
	}

	_pos = _buffer;
	_bufferEnd = (const int16 *)readPos;
}

} // End of anonymous namespace

AudioStream *makeVorbisStream(Common::File *file, bool disposeAfterUse, uint32 startTime, uint32 duration,
                              uint numLoops) {
	const int64 endTime = duration ? (int64)startTime + duration : 0;
	VorbisInputStream *stream = new VorbisInputStream(file, disposeAfterUse, startTime, endTime, numLoops);
	if (!stream->isValid()) {
		delete stream;
		return 0;
	}
	return stream;
}

AudioStream *makeVorbisStream(Common::SeekableReadStream *stream, uint32 size) {
	assert(stream);
	if (size == 0)
		size = stream->size() > stream->pos() ? stream->size() - stream->pos() : 0;
	Common::SeekableReadStream *copy = stream->readStream(size);
	VorbisInputStream *vorbis = new VorbisInputStream(copy, true, 0, 0, 1);
	if (!vorbis->isValid()) {
		delete vorbis;
		return 0;
	}
	return vorbis;
}

} // End of namespace Audio
