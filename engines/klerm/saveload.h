#ifndef KLERM_SAVELOAD_H
#define KLERM_SAVELOAD_H

#include "common/array.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/types.h"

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

// The "INFO" section of a save: when it was saved and how long it had been
// played.
struct SaveInfos {
	// Day in bits 24-31, month in bits 16-23, year in bits 0-15.
	uint32 date;
	// Hour in bits 8-15, minute in bits 0-7.
	uint16 time;
	uint32 playtime;
};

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
	Serializer(Common::SeekableReadStream *in, Common::WriteStream *out, uint32 version)
		: _in(in), _out(out), _version(version), _failed(false) {}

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
		// A piece of values at a time through one read or write of the
		// stream: a stream call for every value was most of a load's time.
		int64 piece[kPieceValues];
		for (uint32 done = 0; done < count;) {
			const uint32 n = count - done < kPieceValues ? count - done : kPieceValues;
			if (isSaving()) {
				for (uint32 i = 0; i < n; i++)
					piece[i] = (int64)values[done + i];
				writeValues(piece, n, type);
			} else {
				readValues(piece, n, type);
				for (uint32 i = 0; i < n; i++)
					values[done + i] = (T)piece[i];
			}
			done += n;
		}
	}
	template<typename T>
	void sync(T &value, SaveFileType type, byte first = 8, byte last = CURRENT_VER) {
		sync(&value, 1, type, first, last);
	}
	// Values the file holds but the engine keeps nowhere: zeros on saving.
	void placeholder(uint32 count, SaveFileType type, byte first, byte last);
	void syncBytes(byte *data, uint32 size, byte first = 8, byte last = CURRENT_VER);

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

	int64 readValue(SaveFileType type);
	void writeValue(int64 value, SaveFileType type);
	// n values of the file type; past the stream's end they read as 0.
	void readValues(int64 *values, uint32 n, SaveFileType type);
	void writeValues(const int64 *values, uint32 n, SaveFileType type);

	Common::SeekableReadStream *_in;
	Common::WriteStream *_out;
	uint32 _version;
	bool _failed;
	const char *_why = "the file ends early";
};

// A stream into memory, for the state kept while a load is tried. It
// doubles its room when full: the state is written a byte at a time, and
// growing by a fixed step would copy it over and over.
class MemoryWriteStream : public Common::WriteStream {
public:
	MemoryWriteStream() : _data(0), _size(0), _capacity(0) {}
	~MemoryWriteStream() override { delete[] _data; }
	MemoryWriteStream(const MemoryWriteStream &) = delete;
	MemoryWriteStream &operator=(const MemoryWriteStream &) = delete;

	uint32 write(const void *data, uint32 size) override;
	const byte *data() const { return _size ? _data : 0; }
	uint32 size() const { return _size; }

private:
	byte *_data;
	uint32 _size;
	uint32 _capacity;
};

} // End of namespace Klerm

#endif
