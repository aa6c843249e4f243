#ifndef KLERM_SMUSH_CHUNK_H
#define KLERM_SMUSH_CHUNK_H

// The chunks of movie files and their sound tracks: a 4-byte type, a
// big-endian data size, the data, which may be chunks again. Each chunk is a
// stream bounded to its data; a sub-chunk is opened at the current position.

#include "common/str.h"
#include "common/stream.h"

#include <stdio.h>

namespace Klerm {

class BaseKlermFile;
class KlermEngine;

class Chunk : public Common::SeekableReadStream {
public:
	virtual uint32 getType() const = 0;
	// The sub-chunk at the current position, which the caller deletes; the
	// position moves past it.
	virtual Chunk *subBlock() = 0;
	// Puts a shared file back at this chunk's position.
	virtual void reseek() = 0;
};

// A sub-chunk held while it is handled: it goes at the end of the scope,
// also when a fatal error that the engine outlives ends the handling.
class HeldChunk {
public:
	explicit HeldChunk(Chunk *chunk) : _chunk(chunk) {}
	~HeldChunk() { delete _chunk; }
	HeldChunk(const HeldChunk &) = delete;
	HeldChunk &operator=(const HeldChunk &) = delete;
	Chunk &operator*() const { return *_chunk; }
	Chunk *operator->() const { return _chunk; }

private:
	Chunk *_chunk;
};

class BaseChunk : public Chunk {
public:
	bool eos() const override { return _curPos >= _size; }
	uint32 pos() const override { return _curPos; }
	uint32 size() const override { return _size; }
	void seek(int32 delta, int dir = SEEK_SET) override;
	uint32 getType() const override { return _type; }

protected:
	BaseChunk() : _type(0), _size(0), _curPos(0) {}

	// Moves past a sub-chunk of childSize data bytes at the position; one
	// that runs past this chunk's end is the seek's fatal error.
	void skipSubChunk(uint32 childSize);

	uint32 _type;
	uint32 _size;
	uint32 _curPos;
	Common::String _name;
};

class FileChunk : public BaseChunk {
public:
	// Opens the named game file, through its container when it has one.
	FileChunk(KlermEngine *vm, const Common::String &name, uint32 offset = 0);
	FileChunk(BaseKlermFile *data, uint32 offset);
	~FileChunk() override;

	uint32 read(void *buffer, uint32 size) override;
	Chunk *subBlock() override;
	void reseek() override;

private:
	BaseKlermFile *_data;
	bool _deleteData;
	uint32 _offset;

	void readHeader(uint32 offset);
};

// Over a buffer that outlives the chunk and its sub-chunks. The buffer's
// length, where known, bounds the chunk: a header or a size running past it
// is refused.
class MemoryChunk : public BaseChunk {
public:
	explicit MemoryChunk(const byte *data, uint32 available = 0xFFFFFFFF);

	uint32 read(void *buffer, uint32 size) override;
	Chunk *subBlock() override;
	void reseek() override {}

private:
	const byte *_data;
};

} // End of namespace Klerm

#endif
