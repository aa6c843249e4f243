/*
 * Reads game data whose bytes may be stored XOR-ed with a key, either straight from disk or from a
 * copy built in memory. KlermFile keeps a start and a length that turn one stretch of a container
 * into a file of its own; a length of 0 means no window. openSubFile finds that stretch in the
 * container's directory and clears the key, so setEnc has to come after it for a scrambled
 * sub-file. KlermBuiltFile passes reads to a stream over a buffer it owns, and its static helpers
 * write complemented bytes.
 */
#include "engines/klerm/file.h"

#include "common/debug.h"
#include "common/endian.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Container directory records: data offset, data length, name.
const uint32 kContainerRecordSize = 40;
const uint32 kContainerNameSize = 32;

// XORs size bytes with key, eight at a time: a room is tens of kilobytes,
// and byte by byte its unscrambling cost more than reading it.
void scrambleBytes(byte *data, uint32 size, byte key) {
	// The product repeats the key in all eight bytes: 0x69 gives 0x6969696969696969, the same in
	// either byte order.
	const uint64 key8 = 0x0101010101010101ULL * key;
	uint32 i = 0;
	for (; size - i >= 8; i += 8) {
		uint64 word;
		memcpy(&word, data + i, 8);
		word ^= key8;
		memcpy(data + i, &word, 8);
	}
	for (; i < size; i++)
		data[i] ^= key;
}

} // End of anonymous namespace

KlermFile::KlermFile() : _scrambleByte(0), _subFileStart(0), _subFileLen(0) {
}

bool KlermFile::open(const Common::String &filename, AccessMode mode) {
	if (!Common::File::open(filename, mode))
		return false;
	resetSubfile();
	return true;
}

bool KlermFile::open(const FilesystemNode &node, AccessMode mode) {
	if (!Common::File::open(node, mode))
		return false;
	resetSubfile();
	return true;
}

// Both values count from the container's start, even when a window is already set. They are stored
// before the seek, which then lands on the window's first byte.
void KlermFile::setSubfileRange(uint32 start, uint32 len) {
	uint32 fileSize = Common::File::size();
	assert(start <= fileSize);
	assert(start + len <= fileSize);
	_subFileStart = start;
	_subFileLen = len;
	seek(0, SEEK_SET);
}

void KlermFile::resetSubfile() {
	_subFileStart = 0;
	_subFileLen = 0;
	seek(0, SEEK_SET);
}

bool KlermFile::eof() const {
	return _subFileLen ? pos() >= _subFileLen : Common::File::eof();
}

uint32 KlermFile::pos() const {
	return Common::File::pos() - _subFileStart;
}

uint32 KlermFile::size() const {
	return _subFileLen ? _subFileLen : Common::File::size();
}

void KlermFile::seek(int32 offs, int whence) {
	if (!_subFileLen) {
		Common::File::seek(offs, whence);
		return;
	}
	switch (whence) {
	case SEEK_END:
		// Counts back from the window's end.
		offs = _subFileStart + _subFileLen - offs;
		break;
	case SEEK_CUR:
		// The base position already counts from the container's start, so the window's start is
		// not added again.
		offs += Common::File::pos();
		break;
	default:
		offs += _subFileStart;
		break;
	}
	assert((int32)_subFileStart <= offs && offs <= (int32)(_subFileStart + _subFileLen));
	Common::File::seek(offs, SEEK_SET);
}

uint32 KlermFile::read(void *dataPtr, uint32 dataSize) {
	if (_subFileLen) {
		uint32 curPos = pos();
		assert(_subFileLen >= curPos);
		// A read past the window is cut short and flagged: at 90 of 100, asking for 20 gives 10
		// bytes.
		if (curPos + dataSize > _subFileLen) {
			dataSize = _subFileLen - curPos;
			_ioFailed = true;
		}
	}
	uint32 got = Common::File::read(dataPtr, dataSize);
	if (_scrambleByte)
		scrambleBytes((byte *)dataPtr, got, _scrambleByte);
	return got;
}

uint32 KlermFile::write(const void *, uint32) {
	error("KlermFile does not support writing!");
}

bool KlermFile::openSubFile(const Common::String &name) {
	assert(isOpen());
	// The directory is stored plain and spans the whole container.
	_scrambleByte = 0;
	resetSubfile();
	// A short read of an earlier sub-file says nothing about this lookup.
	clearIOFailed();

	uint32 fileSize = size();
	uint32 dirOffset = readUint32BE();
	uint32 dirLength = readUint32BE();
	// Testing dirOffset first keeps the subtraction from wrapping below zero.
	if (ioFailed() || dirOffset > fileSize || dirLength > fileSize - dirOffset)
		return false;
	if (dirLength % kContainerRecordSize)
		return false;

	for (uint32 i = 0; i * kContainerRecordSize < dirLength; i++) {
		seek(dirOffset + i * kContainerRecordSize, SEEK_SET);
		uint32 dataOffset = readUint32BE();
		uint32 dataLength = readUint32BE();
		// The extra byte ends a name that fills all 32.
		char file_name[kContainerNameSize + 1];
		memset(file_name, 0, sizeof(file_name));
		read(file_name, kContainerNameSize);
		assert(file_name[0]);
		if (dataOffset > fileSize || dataLength > fileSize - dataOffset)
			return false;
		if (name.equalsIgnoreCase(file_name)) {
			setSubfileRange(dataOffset, dataLength);
			return true;
		}
	}
	return false;
}

KlermBuiltFile::~KlermBuiltFile() {
	delete _stream;
	free(_buf);
}

// The stream reads from the old buffer, so it goes first.
void KlermBuiltFile::replaceStream(byte *buf, uint32 size) {
	delete _stream;
	_stream = 0;
	free(_buf);
	_buf = buf;
	if (buf)
		_stream = new Common::MemoryReadStream(buf, size);
}

// The key reaches the current stream only; set it again after replaceStream.
void KlermBuiltFile::setEnc(byte value) {
	if (_stream)
		_stream->setEnc(value);
}

uint32 KlermBuiltFile::writeScrambledByte(Common::WriteStream *out, byte b) {
	if (out)
		out->writeByte(b ^ 0xFF);
	return 1;
}

// With an out stream, the caller's data is left complemented; without one it is untouched.
uint32 KlermBuiltFile::writeScrambledBytes(Common::WriteStream *out, byte *data, uint32 size) {
	if (out) {
		scrambleBytes(data, size, 0xFF);
		out->write(data, size);
	}
	return size;
}

uint32 KlermBuiltFile::writeScrambledUint16LE(Common::WriteStream *out, uint16 v) {
	writeScrambledByte(out, v & 0xFF);
	writeScrambledByte(out, v >> 8);
	return 2;
}

// "05.LFL" gives 5; the length test keeps dot[-2] inside the string.
int KlermBuiltFile::roomFileNumber(const Common::String &name) {
	const char *dot = strrchr(name.c_str(), '.');
	if (!dot || dot - name.c_str() < 2)
		return -1;
	const char hi = dot[-2], lo = dot[-1];
	if (hi < '0' || hi > '9' || lo < '0' || lo > '9')
		return -1;
	return (hi - '0') * 10 + (lo - '0');
}

// Without a built file the end is reached at once.
bool KlermBuiltFile::eof() const {
	return !_stream || _stream->eos();
}

uint32 KlermBuiltFile::pos() const {
	return _stream ? _stream->pos() : 0;
}

uint32 KlermBuiltFile::size() const {
	return _stream ? _stream->size() : 0;
}

void KlermBuiltFile::seek(int32 offs, int whence) {
	if (_stream)
		_stream->seek(offs, whence);
}

uint32 KlermBuiltFile::read(void *dataPtr, uint32 dataSize) {
	if (!_stream) {
		_ioFailed = true;
		return 0;
	}
	const uint32 got = _stream->read(dataPtr, dataSize);
	if (got < dataSize)
		_ioFailed = true;
	return got;
}

} // End of namespace Klerm
