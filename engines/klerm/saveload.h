#ifndef KLERM_SAVELOAD_H
#define KLERM_SAVELOAD_H

#include "common/array.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/types.h"

#include <stddef.h>
#include <string.h>

#include <type_traits>

namespace Klerm {

enum {
	// The save version this engine writes; files of 7 to it are read.
	CURRENT_VER = 71,
	kOldestSaveVersion = 7,
	kSaveHeaderSize = 44,
	kSaveDescriptionSize = 32,
	kInfoVersion = 2,
	kInfoSize = 26,
	kThumbnailVersion = 1,
	kThumbnailHeadSize = 14,
	// A cursor image is at most this many bytes.
	kMaxCursorBytes = 8192
};

const uint32 kThumbnailTag = MKTAG('T', 'H', 'M', 'B');
// Some old saves carry the tag the wrong way round.
const uint32 kThumbnailTagReversed = MKTAG('B', 'M', 'H', 'T');

// The header at the start of a save, as it stands in the file.
struct SaveGameHeader {
	uint32 tag;
	uint32 size;
	uint32 version;
	char description[kSaveDescriptionSize];
};

// The "INFO" section of a save: when it was saved and how long it had been
// played.
struct InfoStuff {
	// Day in bits 24-31, month in bits 16-23, year in bits 0-15.
	uint32 date;
	// Hour in bits 8-15, minute in bits 0-7.
	uint16 time;
	uint32 playtime;
};

struct GrowingBytes;

// One row of a table that tells which members of a structure go to a save:
// where the member lies, the file type that holds it (with kSaveArrayRow
// for an array), how wide it is in memory (0 for a placeholder, which
// writes zeros and reads a value it drops) and the save versions that have
// it. An array row is followed by a row of its shape: the elements of a row
// in offset, the number of rows in size, and the bytes from one row to the
// next in the two version bytes (low byte first). A row whose offset is
// kEndOfSaveEntries ends the table.
struct SaveLoadEntry {
	uint32 offset;
	byte type;
	uint16 size;
	byte minVersion;
	byte maxVersion;
};

enum {
	kSaveArrayRow = 0x80,
	kEndOfSaveEntries = 0xFFFF
};

#define KLERM_SAVE_MEMBER(structType, member, fileType, first, last)                                                   \
	{(uint32)offsetof(structType, member), (byte)(fileType), (uint16)sizeof(((structType *)0)->member), (byte)(first),  \
	 (byte)(last)}
#define KLERM_SAVE_ARRAY(structType, member, fileType, count, first, last)                                             \
	{(uint32)offsetof(structType, member), (byte)((fileType) | Klerm::kSaveArrayRow),                                  \
	 (uint16)sizeof(((structType *)0)->member[0]), (byte)(first), (byte)(last)},                                       \
	{(uint32)(count), 0, 1, 0, 0}
#define KLERM_SAVE_PLACEHOLDER(fileType, first, last) {0, (byte)(fileType), 0, (byte)(first), (byte)(last)}
#define KLERM_SAVE_END {Klerm::kEndOfSaveEntries, 0, 0, 0, 0}

// How a value lies in the file; integers are little-endian.
enum SaveFileType {
	sleByte = 1,
	sleInt16 = 2,
	sleUint16 = 3,
	sleInt32 = 4,
	sleUint32 = 5
};

// Writes the engine state to a stream or reads it back, value by value; a
// value exists in the files of its version range only. Reading never trusts
// the file: a short file or a value the engine cannot hold marks the read as
// failed, and the caller restores what it had.
class Serializer {
public:
	Serializer(Common::SeekableReadStream *in, Common::WriteStream *out, uint32 version);

	bool isSaving() const { return _out != 0; }
	bool isLoading() const { return _in != 0; }
	uint32 version() const { return _version; }
	bool inVersions(byte first, byte last) const { return _version >= first && _version <= last; }

	// count values of the file type in members of type T.
	template<typename T>
	void sync(T *values, uint32 count, SaveFileType type, byte first = 8, byte last = CURRENT_VER) {
		if (!inVersions(first, last))
			return;
		// Most values stand alone: they go without the piece's buffers.
		if (count == 1) {
			if (isSaving())
				writeValue((int64)*values, type);
			else
				*values = (T)readValue(type);
			return;
		}
		syncPieces(values, count, type);
	}
	template<typename T>
	void sync(T &value, SaveFileType type, byte first = 8, byte last = CURRENT_VER) {
		sync(&value, 1, type, first, last);
	}
	// Values the file holds but the engine keeps nowhere: zeros on saving.
	void placeholder(uint32 count, SaveFileType type, byte first, byte last);
	void syncBytes(byte *data, uint32 size, byte first = 8, byte last = CURRENT_VER);

	// count values of memory size bytes each (0: placeholders) as the file
	// type holds them, one after the other in memory.
	void saveArrayOf(const void *values, uint32 count, uint32 size, byte type);
	void loadArrayOf(void *values, uint32 count, uint32 size, byte type);
	void saveLoadArrayOf(void *values, uint32 count, uint32 size, byte type);
	// The members of one structure by its table; of count structures stride
	// bytes apart, in their order.
	void saveEntries(const void *data, const SaveLoadEntry *table);
	void loadEntries(void *data, const SaveLoadEntry *table);
	void saveLoadEntries(void *data, const SaveLoadEntry *table);
	void saveLoadArrayOfStructs(void *data, uint32 count, uint32 stride, const SaveLoadEntry *table);
	void saveBytes(const void *data, uint32 count) { writeBytes((const byte *)data, count); }
	void loadBytes(void *data, uint32 count);

	uint16 loadUint16() { return (uint16)readValue(sleUint16); }
	void saveUint16(uint16 v) { writeValue(v, sleUint16); }
	uint32 loadUint32() { return (uint32)readValue(sleUint32); }
	void saveUint32(uint32 v) { writeValue(v, sleUint32); }
	byte loadByte() { return (byte)readValue(sleByte); }
	void saveByte(byte v) { writeValue(v, sleByte); }

	// The read cannot go on: what was read is not a state of this engine.
	void fail(const char *why);
	bool failed() const { return _failed || (_in && _in->ioFailed()) || (_out && _out->ioFailed()); }
	const char *whyFailed() const { return _why; }

private:
	static const uint32 kPieceValues = 64;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
	static const bool kHostIsLittleEndian = true;
#else
	static const bool kHostIsLittleEndian = false;
#endif
	static const uint32 kReadAheadBytes = 4096;

	int64 readValue(SaveFileType type);
	void writeValue(int64 value, SaveFileType type);
	// How a value of a file type lies in its bytes: how many it takes, the
	// bits of them it holds and its sign bit. Every value is read and
	// written by the same steps through these: a state is thousands of
	// values, each alone.
	struct FileTypeLayout {
		uint32 width, mask, signBit;
	};
	// The layout of the file type; what names the caller in the error for
	// no type of the file.
	static FileTypeLayout layoutOf(SaveFileType type, const char *what) {
		switch (type) {
		case sleByte:
			return {1, 0xFF, 0};
		case sleInt16:
			return {2, 0xFFFF, 0x8000};
		case sleUint16:
			return {2, 0xFFFF, 0};
		case sleInt32:
			return {4, 0xFFFFFFFF, 0x80000000};
		case sleUint32:
			return {4, 0xFFFFFFFF, 0};
		}
		return badFileType(type, what);
	}
	static FileTypeLayout badFileType(SaveFileType type, const char *what);

	static uint32 littleEndian32(const byte *b) {
		return (uint32)b[0] | (uint32)b[1] << 8 | (uint32)b[2] << 16 | (uint32)b[3] << 24;
	}
	static void putLittleEndian32(byte *b, uint32 v) {
		b[0] = (byte)v;
		b[1] = (byte)(v >> 8);
		b[2] = (byte)(v >> 16);
		b[3] = (byte)(v >> 24);
	}
	// The value that the bytes (read as four, little-endian) hold. The sign
	// bit flipped and taken away again spreads it over the upper bits.
	static int64 valueOf(uint32 raw, const FileTypeLayout &layout) {
		return (int64)((raw & layout.mask) ^ layout.signBit) - (int64)layout.signBit;
	}

	// A piece of values at a time through one read or write of the stream,
	// turned into its bytes or out of them by a loop without a choice of
	// the type for each value: a stream call and that choice for every value
	// were most of a load's time.
	template<typename T>
	void syncPieces(T *values, uint32 count, SaveFileType type) {
		if (!count)
			return;
		const FileTypeLayout layout = layoutOf(type, isSaving() ? "saveArrayOf" : "loadArrayOf");
		// Integers as wide as the file type lie in a little-endian host's
		// memory as in the file, whatever their signs: their bytes go as
		// they are. Most of a state is such tables.
		if (kHostIsLittleEndian && std::is_integral<T>::value && !std::is_same<T, bool>::value &&
		    sizeof(T) == layout.width) {
			const uint32 size = count * layout.width;
			if (isSaving()) {
				writeBytes((const byte *)values, size);
			} else {
				const uint32 got = readBytes((byte *)values, size);
				// Past the stream's end the values read as 0.
				memset((byte *)values + got, 0, size - got);
			}
			return;
		}
		// Three bytes more than the values take: each value is read or
		// written as four bytes, and those past its width are the next
		// value's, or nobody's.
		byte bytes[kPieceValues * 4 + 3];
		for (uint32 done = 0; done < count;) {
			const uint32 n = count - done < kPieceValues ? count - done : kPieceValues;
			const uint32 size = n * layout.width;
			if (isSaving()) {
				for (uint32 i = 0; i < n; i++)
					putLittleEndian32(bytes + i * layout.width, (uint32)(int64)values[done + i]);
				writeBytes(bytes, size);
			} else {
				const uint32 got = readBytes(bytes, size);
				// Past the stream's end the values read as 0.
				memset(bytes + got, 0, size + 3 - got);
				for (uint32 i = 0; i < n; i++)
					values[done + i] = (T)valueOf(littleEndian32(bytes + i * layout.width), layout);
			}
			done += n;
		}
	}

	// The stream's next bytes, as its read gives them: a state is read a
	// value at a time, and a stream call for each (a compressed save's an
	// inflate for each) was most of a load.
	uint32 readBytes(byte *to, uint32 size) {
		if (size > _aheadSize - _aheadPos)
			return readFromStream(to, size);
		memcpy(to, _ahead + _aheadPos, size);
		_aheadPos += size;
		return size;
	}
	uint32 readFromStream(byte *to, uint32 size);
	void writeBytes(const byte *from, uint32 size);

	Common::SeekableReadStream *_in;
	Common::WriteStream *_out;
	// The bytes of the engine's own memory stream, when it is the stream.
	GrowingBytes *_memoryOut;
	uint32 _version;
	bool _failed;
	const char *_why = "the file ends early";
	// Bytes read from the stream ahead of the values that take them. Never
	// past the end the stream gives for itself: the read that reaches it
	// goes to the stream, which answers it as it would have without this.
	// Three bytes more than it holds, so that a value of any width is read
	// as four bytes (the window's last one too).
	byte _ahead[kReadAheadBytes + 3];
	uint32 _aheadPos = 0, _aheadSize = 0;
	// The stream gave nothing for a read at its end.
	bool _inEnded = false;
};

// Bytes in memory that double their room when full: a state is written a
// value at a time, and growing by a fixed step would copy it over and over.
// The stream that holds them frees them.
struct GrowingBytes {
	byte *data = 0;
	uint32 size = 0, capacity = 0;

	// Takes count bytes; none when they would pass 4 GB.
	uint32 append(const void *bytes, uint32 count);
	// The value's lowest bytes, as many as width (at most 4), little-endian.
	void appendValue(uint32 value, uint32 width) {
		if (capacity - size < 4) {
			const byte bytes[4] = {(byte)value, (byte)(value >> 8), (byte)(value >> 16), (byte)(value >> 24)};
			append(bytes, width);
			return;
		}
		// All four go in: those past the width are the next value's.
		byte *b = data + size;
		b[0] = (byte)value;
		b[1] = (byte)(value >> 8);
		b[2] = (byte)(value >> 16);
		b[3] = (byte)(value >> 24);
		size += width;
	}
};

// A stream into memory, for the state kept while a load is tried.
class MemoryWriteStream : public Common::WriteStream {
public:
	MemoryWriteStream() {}
	~MemoryWriteStream() override { delete[] _bytes.data; }
	MemoryWriteStream(const MemoryWriteStream &) = delete;
	MemoryWriteStream &operator=(const MemoryWriteStream &) = delete;

	uint32 write(const void *data, uint32 size) override { return _bytes.append(data, size); }
	const byte *data() const { return _bytes.size ? _bytes.data : 0; }
	uint32 size() const { return _bytes.size; }
	// Its bytes, apart from the stream: the serializer writes into them
	// without a call through the stream, and without the checks of the
	// stream's type that each of its members costs under the sanitizers,
	// for each value.
	GrowingBytes &bytes() { return _bytes; }

private:
	GrowingBytes _bytes;
};

} // End of namespace Klerm

#endif
