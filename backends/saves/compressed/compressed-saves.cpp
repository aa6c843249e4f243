#include "backends/saves/compressed/compressed-saves.h"

#include "common/debug.h"
#include "common/util.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

namespace {

// The zlib version text the save streams are set up with; zlib takes any
// text of its own major version.
const char kSaveZlibVersion[] = "1.2.1";

} // End of anonymous namespace

enum {
	BUFSIZE = 16384,
	kSkipChunkSize = 1024,
	// Written into the gzip header in place of zlib's own guess.
	kGzipOsCode = 255
};

// The first two bytes, big-endian: gzip's magic, or a zlib header (deflate
// with a valid check value).
static bool isGzipHeader(uint16 header) {
	return header == 0x1F8B;
}

static bool isZlibHeader(uint16 header) {
	return (header & 0x0F00) == 0x0800 && header % 31 == 0;
}

class CompressedInSaveFile : public Common::InSaveFile {
public:
	explicit CompressedInSaveFile(Common::InSaveFile *w);
	~CompressedInSaveFile() override;

	bool ioFailed() const override { return _zlibErr != Z_OK && _zlibErr != Z_STREAM_END; }
	void clearIOFailed() override {}
	// Ended also after an error: a truncated or damaged save delivers
	// nothing more, and callers reading until the end must not wait forever.
	bool eos() const override { return _zlibErr != Z_OK; }

	uint32 read(void *dataPtr, uint32 dataSize) override;
	uint32 pos() const override { return _pos; }
	uint32 size() const override { return _origSize; }
	void seek(int32 offset, int whence = SEEK_SET) override;

private:
	bool wholeStreamIsIntact();

	byte _inBuf[BUFSIZE];
	Common::InSaveFile *_wrapped;
	z_stream _stream;
	int _zlibErr;
	uint32 _pos;
	uint32 _origSize;
};

CompressedInSaveFile::CompressedInSaveFile(Common::InSaveFile *w) : _wrapped(w), _pos(0), _origSize(0) {
	assert(w != 0);

	_wrapped->seek(0, SEEK_SET);
	const uint16 header = _wrapped->readUint16BE();
	if (isGzipHeader(header)) {
		// The trailer's length field: the last four bytes.
		const uint32 fileSize = _wrapped->size();
		if (fileSize >= 4) {
			_wrapped->seek(fileSize - 4, SEEK_SET);
			_origSize = _wrapped->readUint32LE();
		}
	} else {
		assert(isZlibHeader(header));
	}
	_wrapped->seek(0, SEEK_SET);

	memset(&_stream, 0, sizeof(_stream));
	// 15 bits of window, plus 32: zlib tells gzip and zlib headers apart.
	_zlibErr = inflateInit2_(&_stream, MAX_WBITS + 32, kSaveZlibVersion, (int)sizeof(z_stream));
	_stream.next_in = _inBuf;
	_stream.avail_in = 0;

	// Loaders read what they need and stop, mostly before the checksum at
	// the end; so a save is checked whole before it hands out anything, and
	// a damaged one hands out nothing at all.
	if (_zlibErr == Z_OK && !wholeStreamIsIntact())
		_zlibErr = Z_DATA_ERROR;
}

bool CompressedInSaveFile::wholeStreamIsIntact() {
	z_stream check;
	memset(&check, 0, sizeof(check));
	if (inflateInit2_(&check, MAX_WBITS + 32, kSaveZlibVersion, (int)sizeof(z_stream)) != Z_OK)
		return false;

	// At its end zlib compares the inflated bytes with the trailer: CRC and
	// length for gzip, Adler-32 for zlib data.
	byte scratch[4096];
	int err = Z_OK;
	while (err == Z_OK) {
		if (check.avail_in == 0) {
			check.next_in = _inBuf;
			check.avail_in = _wrapped->read(_inBuf, BUFSIZE);
			// The data ended before the stream did.
			if (check.avail_in == 0)
				break;
		}
		check.next_out = scratch;
		check.avail_out = sizeof(scratch);
		err = inflate(&check, Z_NO_FLUSH);
		// More than the trailer announces cannot be right; no need to
		// inflate the rest to know.
		if (_origSize != 0 && check.total_out > _origSize)
			err = Z_DATA_ERROR;
	}

	// Nothing may follow the stream: the file is one save.
	byte extra;
	bool intact = err == Z_STREAM_END && check.avail_in == 0 && _wrapped->read(&extra, 1) == 0;
	inflateEnd(&check);

	_wrapped->clearIOFailed();
	_wrapped->seek(0, SEEK_SET);
	return intact;
}

CompressedInSaveFile::~CompressedInSaveFile() {
	inflateEnd(&_stream);
	delete _wrapped;
}

uint32 CompressedInSaveFile::read(void *dataPtr, uint32 dataSize) {
	_stream.next_out = (Bytef *)dataPtr;
	_stream.avail_out = dataSize;

	if (_zlibErr == Z_OK && dataSize > 0) {
		do {
			if (_stream.avail_in == 0 && !_wrapped->eos()) {
				_stream.next_in = _inBuf;
				_stream.avail_in = _wrapped->read(_inBuf, BUFSIZE);
			}
			// With no input left, zlib answers Z_BUF_ERROR: the data ended
			// before the stream did.
			_zlibErr = inflate(&_stream, Z_NO_FLUSH);
		} while (_zlibErr == Z_OK && _stream.avail_out > 0);
	}

	const uint32 delivered = dataSize - _stream.avail_out;
	_pos += delivered;
	return delivered;
}

void CompressedInSaveFile::seek(int32 offset, int whence) {
	int32 target;
	switch (whence) {
	case SEEK_SET:
		target = offset;
		break;
	case SEEK_CUR:
		target = (int32)_pos + offset;
		break;
	case SEEK_END:
		target = (int32)size() - offset;
		break;
	default:
		target = 0;
		break;
	}

	int32 delta = target - (int32)_pos;
	if (delta < 0)
		error("Backward seeking not supported in compressed savefiles");

	byte scratch[kSkipChunkSize];
	while (delta > 0 && !ioFailed()) {
		const uint32 skipped = read(scratch, MIN<int32>(delta, kSkipChunkSize));
		if (skipped == 0)
			break;
		delta -= skipped;
	}
}

class CompressedOutSaveFile : public Common::OutSaveFile {
public:
	explicit CompressedOutSaveFile(Common::OutSaveFile *w);
	~CompressedOutSaveFile() override;

	bool ioFailed() const override {
		return (_zlibErr != Z_OK && _zlibErr != Z_STREAM_END) || _wrapped->ioFailed();
	}
	void clearIOFailed() override { _wrapped->clearIOFailed(); }

	uint32 write(const void *dataPtr, uint32 dataSize) override;
	void finalize() override;

private:
	// Hands count bytes of _outBuf to the wrapped file; a short write is
	// remembered as Z_ERRNO.
	bool writeOut(uint32 count);

	byte _outBuf[BUFSIZE];
	Common::OutSaveFile *_wrapped;
	z_stream _stream;
	gz_header _header;
	int _zlibErr;
};

CompressedOutSaveFile::CompressedOutSaveFile(Common::OutSaveFile *w) : _wrapped(w) {
	assert(w != 0);

	memset(&_stream, 0, sizeof(_stream));
	// 15 bits of window, plus 16: a gzip wrapper instead of zlib's.
	_zlibErr = deflateInit2_(&_stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY,
	                         kSaveZlibVersion, (int)sizeof(z_stream));
	assert(_zlibErr == Z_OK);

	// No name, comment, extra field or time; one fixed system code, so
	// that a save is the same bytes whichever machine wrote it.
	memset(&_header, 0, sizeof(_header));
	_header.os = kGzipOsCode;
	_zlibErr = deflateSetHeader(&_stream, &_header);
	assert(_zlibErr == Z_OK);

	_stream.next_out = _outBuf;
	_stream.avail_out = BUFSIZE;
}

CompressedOutSaveFile::~CompressedOutSaveFile() {
	finalize();
	deflateEnd(&_stream);
	delete _wrapped;
}

bool CompressedOutSaveFile::writeOut(uint32 count) {
	if (_wrapped->write(_outBuf, count) != count) {
		_zlibErr = Z_ERRNO;
		return false;
	}
	return true;
}

uint32 CompressedOutSaveFile::write(const void *dataPtr, uint32 dataSize) {
	if (ioFailed())
		return 0;

	_stream.next_in = (Bytef *)dataPtr;
	_stream.avail_in = dataSize;

	while (_zlibErr == Z_OK && _stream.avail_in > 0) {
		if (_stream.avail_out == 0) {
			if (!writeOut(BUFSIZE))
				break;
			_stream.next_out = _outBuf;
			_stream.avail_out = BUFSIZE;
		}
		_zlibErr = deflate(&_stream, Z_NO_FLUSH);
	}

	const uint32 consumed = dataSize - _stream.avail_in;
	_stream.next_in = 0;
	_stream.avail_in = 0;
	return consumed;
}

void CompressedOutSaveFile::finalize() {
	if (_zlibErr != Z_OK)
		return;

	do {
		if (_stream.avail_out == 0) {
			if (!writeOut(BUFSIZE))
				break;
			_stream.next_out = _outBuf;
			_stream.avail_out = BUFSIZE;
		}
		_zlibErr = deflate(&_stream, Z_FINISH);
	} while (_zlibErr == Z_OK);

	const uint32 remainder = BUFSIZE - _stream.avail_out;
	if (remainder > 0)
		writeOut(remainder);

	_wrapped->finalize();
}

Common::OutSaveFile *wrapCompressedWriteStream(Common::OutSaveFile *toBeWrapped) {
	if (!toBeWrapped)
		return 0;
	return new CompressedOutSaveFile(toBeWrapped);
}

Common::InSaveFile *wrapCompressedReadStream(Common::InSaveFile *toBeWrapped) {
	if (!toBeWrapped)
		return 0;

	// Back to where the header began by absolute position: a file shorter
	// than two bytes cannot step back by two.
	const uint32 start = toBeWrapped->pos();
	const uint16 header = toBeWrapped->readUint16BE();
	toBeWrapped->seek(start, SEEK_SET);

	if (isGzipHeader(header) || isZlibHeader(header))
		return new CompressedInSaveFile(toBeWrapped);
	return toBeWrapped;
}
