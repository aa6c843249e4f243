#ifndef GOB_DATAIO_H
#define GOB_DATAIO_H

#include "common/file.h"
#include "common/types.h"

namespace Gob {

class GobEngine;

// Game data by name: from the open STK archives, or else from a plain file
// of the game directory. Handles 0 to 29 are plain files; an open entry of
// archive a, chunk slot c, is 50 + 10 a + c.
class DataIO {
public:
	enum {
		kMaxFiles = 30,
		kMaxDataFiles = 8,
		kChunksPerFile = 4,
		kChunkHandleBase = 50,
		kChunkHandleLast = 127,
		kNameLength = 13,
		kEntrySize = 22,
		kReadPiece = 16384,
		kMaxDataFileName = 127
	};

	struct ChunkDesc {
		char chunkName[kNameLength + 1];
		uint32 size;
		uint32 offset;
		byte packed;
	};

	explicit DataIO(GobEngine *vm);
	~DataIO();

	void openDataFile(const char *src, bool itk = false);
	void closeDataFile(bool itk = false);

	int16 openData(const char *path, Common::File::AccessMode mode = Common::File::kFileReadMode);
	void closeData(int16 handle);
	int32 readData(int16 handle, byte *buf, uint16 size);
	byte readDataByte(int16 handle);
	uint16 readDataUint16(int16 handle);
	uint32 readDataUint32(int16 handle);
	void seekData(int16 handle, int32 pos, int16 from);
	int32 getDataPos(int16 handle);
	int32 getDataSize(const char *name);
	// The whole item, owned by the caller (delete[]); getDataSize bytes.
	byte *getData(const char *path);
	// A packed archive entry unpacked, or null when the name is no packed
	// entry of an open archive.
	byte *getUnpackedData(const char *name);

	// Unpacks a packed stream (its first four bytes the unpacked size) of
	// srcSize bytes into dest, which holds destSize bytes; returns the bytes
	// written: the stored size, or less when dest or the stream is shorter.
	static uint32 unpackData(const byte *src, uint32 srcSize, byte *dest, uint32 destSize);
	// The unpacked size a packed stream declares, capped at what a stream of
	// that length can produce (so a bad size cannot ask for gigabytes).
	static uint32 unpackedSize(const byte *src, uint32 srcSize);
	// The declared size of a packed stream of srcSize bytes (its size field
	// included), cut to what such a stream can make.
	static uint32 cappedSize(uint32 declared, uint32 srcSize);

private:
	struct ChunkSlot {
		int32 pos; // -1: free
		uint32 offset;
		uint32 size;
		bool current;
	};

	struct DataFile {
		ChunkDesc *chunks;
		int16 count;
		int16 handle; // -1: slot free
		bool itk;
		ChunkSlot slots[kChunksPerFile];
	};

	Common::File _filesHandles[kMaxFiles];
	DataFile _dataFiles[kMaxDataFiles];
	int32 _packedSize;

	int16 getFreeFileHandle() const;
	int16 openPlainFile(const char *path, Common::File::AccessMode mode);
	Common::File *plainFile(int16 handle);
	int16 openChunk(const char *name);
	int32 getChunkSize(const char *name);
	int32 readChunk(int16 handle, byte *buf, uint16 size);
	ChunkSlot *chunkSlot(int16 handle, int *file);
	const ChunkDesc *findEntry(const char *name, int *file) const;
	void clearCurrent(DataFile &file);
	void readEntryTable(DataFile &file, Common::File &stream, const char *name);
};

} // End of namespace Gob

#endif
