#include "engines/klerm/smush/chunk.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"

#include <string.h>

namespace Klerm {

namespace {

const uint32 kHeaderSize = 8;

// Movies whose frame index was not rebuilt after compression point past
// their chunks.
void seekPastEnd(const Common::String &name, uint32 position, uint32 size, int32 delta) {
	warning("Looks like you compressed file %s in wrong way. It has FLU index which was not updated", name.c_str());
	error("invalid seek request : %d > %d (delta == %d)", position, size, delta);
}

} // End of anonymous namespace

void BaseChunk::seek(int32 delta, int dir) {
	switch (dir) {
	case SEEK_SET:
		if (delta < 0)
			error("invalid seek request");
		_curPos = (uint32)delta;
		break;
	case SEEK_CUR:
		_curPos += (uint32)delta;
		break;
	case SEEK_END:
		if (delta > 0 || (uint32)(-(int64)delta) > _size)
			error("invalid seek request");
		_curPos = _size + delta;
		break;
	default:
		break;
	}
	if (_curPos > _size)
		seekPastEnd(_name, _curPos, _size, delta);
}

void BaseChunk::skipSubChunk(uint32 childSize) {
	// Counted wide: a size near 4 GB would otherwise wrap round to a step
	// back and a walk over the chunks that never ends.
	const uint64 end = (uint64)_curPos + kHeaderSize + childSize;
	if (end > _size)
		seekPastEnd(_name, (uint32)MIN<uint64>(end, 0xFFFFFFFF), _size, (int32)(kHeaderSize + childSize));
	_curPos = (uint32)end;
}

FileChunk::FileChunk(KlermEngine *vm, const Common::String &name, uint32 offset)
	: _data(0), _deleteData(true), _offset(0) {
	KlermFile *file = new KlermFile;
	if (!vm->openFile(*file, name)) {
		delete file;
		error("FileChunk: Unable to open file %s", name.c_str());
	}
	_data = file;
	_name = name;
	readHeader(offset);
}

FileChunk::FileChunk(BaseKlermFile *data, uint32 offset) : _data(data), _deleteData(false), _offset(0) {
	readHeader(offset);
}

void FileChunk::readHeader(uint32 offset) {
	_data->seek(offset, SEEK_SET);
	// In one read: what a file cut short lacks reads as zeros, as it would
	// byte by byte.
	byte header[kHeaderSize] = {};
	_data->read(header, kHeaderSize);
	_type = READ_BE_UINT32(header);
	_size = READ_BE_UINT32(header + 4);
	_offset = _data->pos();
	_curPos = 0;
}

FileChunk::~FileChunk() {
	if (_deleteData)
		delete _data;
}

uint32 FileChunk::read(void *buffer, uint32 size) {
	if (size == 0 || size > _size - _curPos)
		error("invalid buffer read request");
	const uint32 delivered = _data->read(buffer, size);
	_curPos += delivered;
	return delivered;
}

Chunk *FileChunk::subBlock() {
	// The child's header is read from the file even where it crosses the
	// parent's end; the parent's advance then fails.
	FileChunk *child = new FileChunk(_data, _offset + _curPos);
	const uint32 childSize = child->size();
	if ((uint64)_curPos + kHeaderSize + childSize > _size)
		delete child;
	skipSubChunk(childSize);
	return child;
}

void FileChunk::reseek() {
	_data->seek(_offset + _curPos, SEEK_SET);
}

MemoryChunk::MemoryChunk(const byte *data, uint32 available) {
	if (!data)
		error("Chunk() called with NULL pointer");
	if (available < kHeaderSize)
		error("invalid buffer read request");
	_type = READ_BE_UINT32(data);
	_size = READ_BE_UINT32(data + 4);
	_data = data + kHeaderSize;
	if (_size > available - kHeaderSize)
		error("invalid seek request : %d > %d (delta == %d)", _size, available - kHeaderSize, 0);
	_curPos = 0;
}

uint32 MemoryChunk::read(void *buffer, uint32 size) {
	if (size == 0 || size > _size - _curPos)
		error("invalid buffer read request");
	memcpy(buffer, _data + _curPos, size);
	_curPos += size;
	return size;
}

Chunk *MemoryChunk::subBlock() {
	// The header must lie in this chunk before it is read.
	if (_size - _curPos < kHeaderSize)
		skipSubChunk(0);
	MemoryChunk *child = new MemoryChunk(_data + _curPos);
	const uint32 childSize = child->size();
	if ((uint64)_curPos + kHeaderSize + childSize > _size)
		delete child;
	skipSubChunk(childSize);
	return child;
}

} // End of namespace Klerm
