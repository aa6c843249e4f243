/*
 * Serves game data by name, first from the entries of open archives and then from plain files,
 * through numeric handles for reading, seeking and closing. Opening an archive loads its entry
 * table into memory, and later lookups walk those tables slot by slot. All entries open in one
 * archive share its single stream, so each keeps its own position, and a flag tells whose position
 * the stream stands at. Reads through a handle give the stored bytes; unpacking happens only in
 * the calls that return a whole item. Archives and plain files draw on one pool of file objects.
 */
#include "engines/gob/dataio.h"

#include "common/debug.h"
#include "common/str.h"
#include "common/util.h"
#include "engines/gob/gob.h"
#include "engines/gob/lzss.h"

#include <ctype.h>
#include <string.h>

namespace Gob {

namespace {

// The archives' names come from a DOS code page; these letters stand for
// their accented forms.
const struct {
	byte from;
	char to;
} kNameLetters[] = {
	{ 0x85, 'E' }, { 0x8A, 'K' }, { 0x8E, 'O' }, { 0x91, 'C' }, { 0x92, 'T' }
};

// Such a group of 17 bytes makes 144, a ratio of about 8.5, which is rounded up to 9.
enum {
	kWindowFill = 4078,
	// A control byte and eight two-byte references give 8 x 18 bytes.
	kMaxExpansionPerByte = 9
};

// Two dots in a row are refused anywhere in the name, so "a..b" is turned down too.
bool isUnsafeName(const char *name) {
	if (!*name || strchr(name, '/') || strchr(name, '\\') || strchr(name, ':'))
		return true;
	return strstr(name, "..") != 0;
}

// Ignores case. The casts matter because tolower is undefined for most negative values, and a
// plain char may be negative.
bool namesEqual(const char *a, const char *b) {
	for (; *a && *b; a++, b++)
		if (tolower((byte)*a) != tolower((byte)*b))
			return false;
	// At least one string has ended here; they match only if both have, so "intro" and "intro.tot"
	// differ.
	return *a == *b;
}

uint32 readLE32(const byte *p) {
	return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24);
}

} // End of anonymous namespace

DataIO::DataIO(GobEngine *vm) : _packedSize(0) {
	// A handle of -1 marks a free archive slot and a pos of -1 a free chunk slot; the searches
	// depend on both.
	for (int i = 0; i < kMaxDataFiles; i++) {
		DataFile &file = _dataFiles[i];
		file.chunks = 0;
		file.count = 0;
		file.handle = -1;
		file.itk = false;
		for (int j = 0; j < kChunksPerFile; j++) {
			file.slots[j].pos = -1;
			file.slots[j].offset = 0;
			file.slots[j].size = 0;
			file.slots[j].current = false;
		}
	}
}

DataIO::~DataIO() {
	for (int i = 0; i < kMaxDataFiles; i++) {
		if (_dataFiles[i].handle != -1)
			_filesHandles[_dataFiles[i].handle].close();
		delete[] _dataFiles[i].chunks;
	}
}

// A file object's open state is the only record of its use, so the lowest closed one is handed out
// again.
int16 DataIO::getFreeFileHandle() const {
	for (int i = 0; i < kMaxFiles; i++)
		if (!_filesHandles[i].isOpen())
			return i;
	return -1;
}

Common::File *DataIO::plainFile(int16 handle) {
	if (handle < 0 || handle >= kMaxFiles || !_filesHandles[handle].isOpen())
		return 0;
	return &_filesHandles[handle];
}

int16 DataIO::openPlainFile(const char *path, Common::File::AccessMode mode) {
	// The scripts name files; none of them may reach outside the game
	// directory.
	if (isUnsafeName(path)) {
		warning("DataIO: refusing the file name \"%s\"", path);
		return -1;
	}
	const int16 handle = getFreeFileHandle();
	if (handle < 0)
		return -1;
	if (!_filesHandles[handle].open(path, mode))
		return -1;
	return handle;
}

// The archive starts with a two-byte entry count, followed by 22-byte records: name at byte 0,
// size at 13, offset at 17, packed flag at 21.
void DataIO::readEntryTable(DataFile &file, Common::File &stream, const char *name) {
	const uint32 fileSize = stream.size();
	byte countBytes[2] = { 0, 0 };
	int16 count = 0;
	if (stream.read(countBytes, 2) == 2)
		count = (int16)(countBytes[0] | (countBytes[1] << 8));
	if (count < 0)
		count = 0;
	if ((uint32)count * kEntrySize > (fileSize > 2 ? fileSize - 2 : 0)) {
		// A file of 100 bytes has room for (100 - 2) / 22 = 4 records. The result is below count
		// here, so it fits an int16.
		const int16 fits = (int16)((fileSize > 2 ? fileSize - 2 : 0) / kEntrySize);
		warning("DataIO::openDataFile(): \"%s\" lists %d entries, only %d fit", name, count, fits);
		count = fits;
	}

	file.count = count;
	file.chunks = new ChunkDesc[count > 0 ? count : 1];
	debugChannel(7, kDebugFileIO, "DataChunks: %d [for %s]", count, name);
	for (int i = 0; i < count; i++) {
		byte entry[kEntrySize];
		stream.read(entry, kEntrySize);
		ChunkDesc &chunk = file.chunks[i];
		memcpy(chunk.chunkName, entry, kNameLength);
		// A stored name may fill all 13 bytes without a terminator.
		chunk.chunkName[kNameLength] = 0;
		chunk.size = readLE32(entry + 13);
		chunk.offset = readLE32(entry + 17);
		chunk.packed = entry[21];
		// The comparison needs the cast to byte: as a signed char, 0x85 would be -123 and match no
		// row.
		for (char *c = chunk.chunkName; *c; c++)
			for (size_t l = 0; l < ARRAYSIZE(kNameLetters); l++)
				if ((byte)*c == kNameLetters[l].from)
					*c = kNameLetters[l].to;
		// Testing the offset first keeps the subtraction from wrapping. In a file of 1000 bytes,
		// offset 900 with size 200 keeps 100 bytes, and offset 1200 becomes 1000 with size 0.
		if (chunk.offset > fileSize || chunk.size > fileSize - chunk.offset) {
			warning("DataIO::openDataFile(): entry \"%s\" of \"%s\" lies beyond the archive's end", chunk.chunkName, name);
			chunk.offset = MIN(chunk.offset, fileSize);
			chunk.size = fileSize - chunk.offset;
		}
		debugChannel(7, kDebugFileIO, "%d: %s %d", i, chunk.chunkName, chunk.size);
	}
}

void DataIO::openDataFile(const char *src, bool itk) {
	// Room for 127 characters, the four of ".stk" and the terminator.
	char path[kMaxDataFileName + 1 + 4];
	strncpy(path, src, kMaxDataFileName);
	path[kMaxDataFileName] = 0;
	if (!strchr(path, '.'))
		strcat(path, ".stk");

	// The lowest free slot is taken, so an archive opened after a close can come before older ones
	// in the search order.
	int slot = 0;
	while (slot < kMaxDataFiles && _dataFiles[slot].handle != -1)
		slot++;
	if (slot == kMaxDataFiles)
		error("DataIO::openDataFile(): Data file slots are full");

	const int16 handle = openPlainFile(path, Common::File::kFileReadMode);
	if (handle < 0)
		error("DataIO::openDataFile(): Can't open data file \"%s\"", path);

	DataFile &file = _dataFiles[slot];
	file.handle = handle;
	file.itk = itk;
	readEntryTable(file, _filesHandles[handle], path);
	// Closing an archive leaves its chunk positions as they were, so they are freed here before
	// the slot is used again.
	for (int j = 0; j < kChunksPerFile; j++)
		file.slots[j].pos = -1;
}

// Closes at most one archive per call, the one in the highest slot whose itk mark matches.
void DataIO::closeDataFile(bool itk) {
	for (int slot = kMaxDataFiles - 1; slot >= 0; slot--) {
		DataFile &file = _dataFiles[slot];
		if (file.handle == -1 || file.itk != itk)
			continue;
		delete[] file.chunks;
		file.chunks = 0;
		file.count = 0;
		_filesHandles[file.handle].close();
		file.handle = -1;
		return;
	}
}

const DataIO::ChunkDesc *DataIO::findEntry(const char *name, int *fileOut) const {
	// The walk ends at the first free archive slot, even with archives above
	// it: the games rely on closing an archive hiding the ones opened later.
	for (int slot = 0; slot < kMaxDataFiles && _dataFiles[slot].handle != -1; slot++) {
		const DataFile &file = _dataFiles[slot];
		for (int i = 0; i < file.count; i++) {
			if (namesEqual(name, file.chunks[i].chunkName)) {
				*fileOut = slot;
				return &file.chunks[i];
			}
		}
	}
	return 0;
}

// Needed whenever the shared stream is moved for another purpose; a chunk still marked current
// would skip its seek and read from the wrong place.
void DataIO::clearCurrent(DataFile &file) {
	for (int j = 0; j < kChunksPerFile; j++)
		file.slots[j].current = false;
}

// Reserves a chunk slot without touching the stream; the first read does the seek. Archive 2 with
// chunk slot 3 gives handle 50 + 20 + 3 = 73.
int16 DataIO::openChunk(const char *name) {
	for (int slot = 0; slot < kMaxDataFiles && _dataFiles[slot].handle != -1; slot++) {
		DataFile &file = _dataFiles[slot];
		int free = 0;
		while (free < kChunksPerFile && file.slots[free].pos != -1)
			free++;
		// An archive with all its chunks open ends the search: the name is
		// then looked for as a plain file.
		if (free == kChunksPerFile)
			return -1;
		for (int i = 0; i < file.count; i++) {
			if (!namesEqual(name, file.chunks[i].chunkName))
				continue;
			ChunkSlot &chunk = file.slots[free];
			chunk.offset = file.chunks[i].offset;
			chunk.size = file.chunks[i].size;
			chunk.current = false;
			chunk.pos = 0;
			return (int16)(kChunkHandleBase + slot * 10 + free);
		}
	}
	return -1;
}

// Reverses the numbering of openChunk: 73 gives archive 2, slot 3. The last handle, 127, still
// gives archive 7, and final digits 4 to 9 are rejected.
DataIO::ChunkSlot *DataIO::chunkSlot(int16 handle, int *fileOut) {
	if (handle < kChunkHandleBase || handle > kChunkHandleLast)
		return 0;
	const int file = (handle - kChunkHandleBase) / 10;
	const int slot = (handle - kChunkHandleBase) % 10;
	if (slot >= kChunksPerFile || _dataFiles[file].handle == -1 || _dataFiles[file].slots[slot].pos == -1)
		return 0;
	*fileOut = file;
	return &_dataFiles[file].slots[slot];
}

int32 DataIO::getChunkSize(const char *name) {
	int slot;
	const ChunkDesc *entry = findEntry(name, &slot);
	if (!entry)
		return -1;
	if (!entry->packed) {
		_packedSize = -1;
		return entry->size;
	}
	DataFile &file = _dataFiles[slot];
	// The unpacked size stands in the entry's first four bytes, so reading it moves the stream
	// under any open chunk.
	clearCurrent(file);
	Common::File &stream = _filesHandles[file.handle];
	stream.seek(entry->offset);
	byte size[4] = { 0, 0, 0, 0 };
	stream.read(size, 4);
	_packedSize = entry->size;
	// The size the entry's buffer will have: callers read that many bytes.
	return (int32)cappedSize(readLE32(size), entry->size);
}

// Returns -2 for a handle with no open chunk, as distinct from 0 at the chunk's end.
int32 DataIO::readChunk(int16 handle, byte *buf, uint16 size) {
	int fileIndex;
	ChunkSlot *chunk = chunkSlot(handle, &fileIndex);
	if (!chunk)
		return -2;
	DataFile &file = _dataFiles[fileIndex];
	// A chunk moved before its start or past its end reads nothing.
	if (chunk->pos < 0 || (uint32)chunk->pos >= chunk->size)
		return 0;
	if (!chunk->current) {
		clearCurrent(file);
		debugChannel(7, kDebugFileIO, "seek: %d, %d", chunk->offset, chunk->pos);
		_filesHandles[file.handle].seek(chunk->offset + chunk->pos);
		chunk->current = true;
	}
	// Clipped to the chunk, as the stream would run on into whatever follows it in the archive. At
	// pos 90 of 100, a request for 16 reads 10.
	const uint32 count = MIN<uint32>(size, chunk->size - chunk->pos);
	const uint32 got = _filesHandles[file.handle].read(buf, count);
	chunk->pos += got;
	return (int32)(uint16)got;
}

int16 DataIO::openData(const char *path, Common::File::AccessMode mode) {
	if (mode == Common::File::kFileReadMode) {
		const int16 handle = openChunk(path);
		if (handle >= 0)
			return handle;
	}
	return openPlainFile(path, mode);
}

void DataIO::closeData(int16 handle) {
	int fileIndex;
	ChunkSlot *chunk = chunkSlot(handle, &fileIndex);
	if (chunk) {
		// Only the slot is freed; the archive's stream stays open for its other chunks.
		chunk->pos = -1;
		chunk->current = false;
		return;
	}
	if (Common::File *file = plainFile(handle))
		file->close();
}

int32 DataIO::readData(int16 handle, byte *buf, uint16 size) {
	if (handle >= kChunkHandleBase && handle <= kChunkHandleLast) {
		const int32 got = readChunk(handle, buf, size);
		// A stale chunk handle falls through to plainFile, which rejects numbers of 30 and above,
		// so the result is 0 bytes.
		if (got >= 0)
			return got;
	}
	if (Common::File *file = plainFile(handle))
		return (int32)file->read(buf, size);
	return 0;
}

byte DataIO::readDataByte(int16 handle) {
	byte b = 0;
	readData(handle, &b, 1);
	return b;
}

uint16 DataIO::readDataUint16(int16 handle) {
	// Bytes past the end count as 0: a lone last byte 0x34 gives 0x0034.
	byte b[2] = { 0, 0 };
	readData(handle, b, 2);
	return b[0] | (b[1] << 8);
}

uint32 DataIO::readDataUint32(int16 handle) {
	byte b[4] = { 0, 0, 0, 0 };
	readData(handle, b, 4);
	return readLE32(b);
}

void DataIO::seekData(int16 handle, int32 pos, int16 from) {
	int fileIndex;
	if (ChunkSlot *chunk = chunkSlot(handle, &fileIndex)) {
		// The position is not range-checked here, since readChunk does that; clearing the flag
		// makes the next read seek.
		chunk->current = false;
		// Any origin but the start moves from the current position, the
		// end included.
		chunk->pos = from == SEEK_SET ? pos : chunk->pos + pos;
		return;
	}
	if (Common::File *file = plainFile(handle))
		file->seek(pos, from == 1 ? SEEK_CUR : from == 2 ? SEEK_END : SEEK_SET);
}

int32 DataIO::getDataPos(int16 handle) {
	int fileIndex;
	if (ChunkSlot *chunk = chunkSlot(handle, &fileIndex))
		return chunk->pos;
	if (Common::File *file = plainFile(handle))
		return (int32)file->pos();
	return 0;
}

// A plain file is opened just for its size and closed again. A name that cannot be opened ends in
// error(), so callers see no failure value.
int32 DataIO::getDataSize(const char *name) {
	const int32 chunkSize = getChunkSize(name);
	if (chunkSize >= 0)
		return chunkSize;
	const int16 handle = openPlainFile(name, Common::File::kFileReadMode);
	if (handle < 0)
		error("DataIO::getDataSize(): Can't find data \"%s\"", name);
	const int32 size = (int32)_filesHandles[handle].size();
	_filesHandles[handle].close();
	return size;
}

byte *DataIO::getUnpackedData(const char *name) {
	int slot;
	const ChunkDesc *entry = findEntry(name, &slot);
	if (!entry || !entry->packed)
		return 0;
	const uint32 storedSize = entry->size;
	const int16 handle = openChunk(name);
	if (handle < 0)
		return 0;

	byte *packed = new byte[storedSize > 0 ? storedSize : 1];
	uint32 have = 0;
	while (have < storedSize) {
		// Reading goes in pieces because readChunk takes a 16-bit size.
		const uint16 piece = (uint16)MIN<uint32>(kReadPiece, storedSize - have);
		const int32 got = readChunk(handle, packed + have, piece);
		if (got <= 0)
			break;
		have += got;
	}
	closeData(handle);

	// As large as getDataSize reports, even when the stream read short:
	// what the stream does not make stays 0.
	const uint32 size = MAX(unpackedSize(packed, have), have >= 4 ? cappedSize(readLE32(packed), storedSize) : 0);
	// With 104 bytes stored, 900 declared and only 54 read, the two candidates are 450 and 900,
	// and the larger is allocated.
	byte *unpacked = new byte[size > 0 ? size : 1];
	memset(unpacked, 0, size > 0 ? size : 1);
	unpackData(packed, have, unpacked, size);
	delete[] packed;
	return unpacked;
}

byte *DataIO::getData(const char *path) {
	if (byte *unpacked = getUnpackedData(path))
		return unpacked;

	const int32 size = getDataSize(path);
	byte *data = new byte[size > 0 ? size : 1];
	// After a short read or a failed open the caller still gets the full size, with the missing
	// part 0.
	memset(data, 0, size > 0 ? size : 1);
	const int16 handle = openData(path);
	if (handle < 0)
		return data;
	int32 have = 0;
	while (have < size) {
		const uint16 piece = (uint16)MIN<int32>(kReadPiece, size - have);
		const int32 got = readData(handle, data + have, piece);
		if (got <= 0)
			break;
		have += got;
	}
	closeData(handle);
	return data;
}

uint32 DataIO::cappedSize(uint32 declared, uint32 srcSize) {
	if (srcSize < 4)
		return 0;
	// The size field makes no output, so 104 stored bytes allow 100 x 9 = 900. The product can
	// exceed 32 bits, and it is narrowed only when smaller than declared.
	const uint64 possible = (uint64)(srcSize - 4) * kMaxExpansionPerByte;
	return declared > possible ? (uint32)possible : declared;
}

uint32 DataIO::unpackedSize(const byte *src, uint32 srcSize) {
	if (srcSize < 4)
		return 0;
	const uint32 declared = readLE32(src);
	const uint32 size = cappedSize(declared, srcSize);
	if (size < declared)
		warning("DataIO: a packed stream of %u bytes declares %u unpacked bytes", srcSize - 4, declared);
	return size;
}

uint32 DataIO::unpackData(const byte *src, uint32 srcSize, byte *dest, uint32 destSize) {
	if (srcSize < 4)
		return 0;
	const uint32 size = MIN(readLE32(src), destSize);
	// The output is the decoder's window.
	LzssDecoder decoder(src + 4, src + srcSize, kWindowFill, false);
	const uint32 written = decoder.decode(dest, 0, size);
	if (written < size) {
		warning("DataIO: a packed stream ends after %u of %u bytes", written, size);
		// The tail is cleared but not counted in the result.
		memset(dest + written, 0, size - written);
	}
	return written;
}

} // End of namespace Gob
