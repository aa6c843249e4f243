#include "common/stream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "common/debug.h"
#include "common/line_reader.h"
#include "common/str.h"

namespace Common {

namespace {

// Brings a seek target back into 0..limit; true when it had to.
bool clampSeekTarget(int64 &target, uint32 limit) {
	if (target < 0) {
		target = 0;
		return true;
	}
	if (target > (int64)limit) {
		target = limit;
		return true;
	}
	return false;
}

} // End of anonymous namespace

MemoryReadStream *ReadStream::readStream(uint32 dataSize) {
	// The buffer grows as bytes arrive, so that a bogus size taken from
	// damaged data costs no more memory than the data that is really there.
	const uint32 kFirstStep = 64 * 1024;
	byte *buf = 0;
	uint32 capacity = 0;
	uint32 got = 0;
	while (got < dataSize) {
		if (got == capacity) {
			uint64 wanted = capacity ? (uint64)capacity * 2 : kFirstStep;
			uint32 newCapacity = wanted < dataSize ? (uint32)wanted : dataSize;
			byte *grown = (byte *)realloc(buf, newCapacity);
			if (!grown) {
				warning("ReadStream::readStream: out of memory for %u bytes", newCapacity);
				break;
			}
			buf = grown;
			capacity = newCapacity;
		}
		uint32 wantedNow = capacity - got;
		uint32 n = read(buf + got, wantedNow);
		got += n;
		if (n < wantedNow)
			break;
	}
	if (got == 0) {
		free(buf);
		return new MemoryReadStream(0, 0, false);
	}
	return new MemoryReadStream(buf, got, true);
}

namespace {

// Bytes of any seekable stream, one read per byte: a stream that cannot go
// back (a compressed save) reads its lines too, and only the byte after a
// lone CR is put back.
class ByteLineSource {
public:
	explicit ByteLineSource(SeekableReadStream &stream) : _stream(stream) {}

	bool next(byte &c) { return _stream.read(&c, 1) == 1; }
	void putBack() { _stream.seek(-1, SEEK_CUR); }
	void finish() {}

private:
	SeekableReadStream &_stream;
};

} // End of anonymous namespace

char *SeekableReadStream::readLine(char *buf, uint32 bufSize) {
	ByteLineSource src(*this);
	return readLineFrom(*this, src, buf, bufSize);
}

void WriteStream::writeString(const String &str) {
	write(str.c_str(), str.size());
}

MemoryReadStream::MemoryReadStream(const byte *dataPtr, uint32 dataSize, bool disposeMemory)
	: _ptrOrig(dataPtr), _ptr(dataPtr), _size(dataSize), _pos(0), _encbyte(0),
	  _disposeMemory(disposeMemory), _ioFailed(false) {
	if (!dataPtr)
		_size = 0;
}

MemoryReadStream::~MemoryReadStream() {
	if (_disposeMemory)
		free(const_cast<byte *>(_ptrOrig));
}

uint32 MemoryReadStream::read(void *dataPtr, uint32 dataSize) {
	uint32 n = dataSize;
	if (n > _size - _pos) {
		n = _size - _pos;
		_ioFailed = true;
	}
	if (n == 0)
		return 0;
	memcpy(dataPtr, _ptr, n);
	if (_encbyte) {
		byte *p = (byte *)dataPtr;
		for (uint32 i = 0; i < n; i++)
			p[i] ^= _encbyte;
	}
	_ptr += n;
	_pos += n;
	return n;
}

void MemoryReadStream::seek(int32 offset, int whence) {
	int64 target;
	switch (whence) {
	case SEEK_SET:
		target = offset;
		break;
	case SEEK_CUR:
		target = (int64)_pos + offset;
		break;
	case SEEK_END:
		target = (int64)_size - offset;
		break;
	default:
		return;
	}
	// A seek that lands inside the buffer clears the failure state left by a
	// read cut at the end, as a file's seek clears its end state: the data
	// read after going back is whole again.
	_ioFailed = clampSeekTarget(target, _size);
	if (_ioFailed)
		warning("MemoryReadStream::seek: offset %d (whence %d) leaves the buffer of %u bytes", offset, whence, _size);
	_pos = (uint32)target;
	_ptr = _ptrOrig + _pos;
}

SubReadStream::SubReadStream(ReadStream *parentStream, uint32 end, bool disposeParentStream)
	: _parentStream(parentStream), _pos(0), _end(end), _disposeParentStream(disposeParentStream),
	  _ioFailed(false), _parentEnded(false) {
	assert(parentStream);
}

SubReadStream::~SubReadStream() {
	if (_disposeParentStream)
		delete _parentStream;
}

uint32 SubReadStream::read(void *dataPtr, uint32 dataSize) {
	uint32 wanted = dataSize;
	if (wanted > _end - _pos) {
		wanted = _end - _pos;
		_ioFailed = true;
	}
	if (wanted == 0)
		return 0;
	uint32 n = _parentStream->read(dataPtr, wanted);
	if (n > wanted)
		n = wanted;
	if (n < wanted) {
		_ioFailed = true;
		_parentEnded = true;
	}
	_pos += n;
	return n;
}

SeekableSubReadStream::SeekableSubReadStream(SeekableReadStream *parentStream, uint32 begin, uint32 end, bool disposeParentStream)
	: SubReadStream(parentStream, end, disposeParentStream), _parentStream(parentStream), _begin(begin) {
	if (_begin > _end) {
		warning("SeekableSubReadStream: window begins at %u after its end %u", _begin, _end);
		_end = _begin;
	}
	uint32 parentSize = _parentStream->size();
	if (_end > parentSize) {
		warning("SeekableSubReadStream: window %u..%u reaches past the parent's %u bytes", _begin, _end, parentSize);
		_end = parentSize;
		if (_begin > _end)
			_begin = _end;
	}
	_pos = _begin;
	_parentStream->seek(_begin, SEEK_SET);
}

void SeekableSubReadStream::seek(int32 offset, int whence) {
	int64 target = _pos;
	switch (whence) {
	case SEEK_SET:
		target = (int64)_begin + offset;
		break;
	case SEEK_CUR:
		target = (int64)_pos + offset;
		break;
	case SEEK_END:
		target = (int64)_begin + ((int64)size() - offset);
		break;
	default:
		break;
	}
	int64 relative = target - _begin;
	// As with a memory stream, a seek inside the window starts it afresh.
	_ioFailed = clampSeekTarget(relative, size());
	if (_ioFailed)
		warning("SeekableSubReadStream::seek: offset %d (whence %d) leaves the window of %u bytes", offset, whence, size());
	_pos = _begin + (uint32)relative;
	_parentEnded = false;
	_parentStream->seek(_pos, SEEK_SET);
}

uint32 MemoryWriteStream::write(const void *dataPtr, uint32 dataSize) {
	uint32 n = dataSize;
	if (n > _bufSize - _pos) {
		n = _bufSize - _pos;
		_ioFailed = true;
	}
	if (n == 0)
		return 0;
	memcpy(_ptr, dataPtr, n);
	_ptr += n;
	_pos += n;
	return n;
}

} // End of namespace Common
