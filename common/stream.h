#ifndef COMMON_STREAM_H
#define COMMON_STREAM_H

// The byte sources and sinks of the whole system. Every reader gives 0 past
// the end of its data and sets its failure state; no reader ever touches a
// byte outside its buffer or window, whatever length or seek it is asked for.

#include "common/types.h"

namespace Common {

class String;
class MemoryReadStream;

// One error flag shared by the readable and the writable side of a stream
// (both derive from this class virtually).
class Stream {
public:
	virtual ~Stream() {}

	// True after a short read or write; streams without error tracking say false.
	virtual bool ioFailed() const { return false; }
	virtual void clearIOFailed() {}
};

class WriteStream : virtual public Stream {
public:
	// Returns the number of bytes taken.
	virtual uint32 write(const void *dataPtr, uint32 dataSize) = 0;
	virtual void flush() {}

	// Each integer byte goes through its own one-byte write.
	void writeByte(byte value) { write(&value, 1); }
	void writeSByte(int8 value) { writeByte((byte)value); }

	void writeUint16LE(uint16 value) {
		writeByte((byte)(value & 0xFF));
		writeByte((byte)(value >> 8));
	}
	void writeUint32LE(uint32 value) {
		writeUint16LE((uint16)(value & 0xFFFF));
		writeUint16LE((uint16)(value >> 16));
	}
	void writeUint16BE(uint16 value) {
		writeByte((byte)(value >> 8));
		writeByte((byte)(value & 0xFF));
	}
	void writeUint32BE(uint32 value) {
		writeUint16BE((uint16)(value >> 16));
		writeUint16BE((uint16)(value & 0xFFFF));
	}
	void writeSint16LE(int16 value) { writeUint16LE((uint16)value); }
	void writeSint32LE(int32 value) { writeUint32LE((uint32)value); }
	void writeSint16BE(int16 value) { writeUint16BE((uint16)value); }
	void writeSint32BE(int32 value) { writeUint32BE((uint32)value); }

	// The string's bytes without the terminating NUL.
	void writeString(const String &str);
};

class ReadStream : virtual public Stream {
public:
	// True once the end of the data has been reached.
	virtual bool eos() const = 0;
	// Returns the number of bytes copied; fewer than asked at the end.
	virtual uint32 read(void *dataPtr, uint32 dataSize) = 0;

	// 0 at the end of the data or after an error; callers test eos or ioFailed.
	byte readByte() {
		byte b = 0;
		read(&b, 1);
		return b;
	}
	int8 readSByte() { return (int8)readByte(); }

	uint16 readUint16LE() {
		uint16 a = readByte();
		uint16 b = readByte();
		return (uint16)(a | (b << 8));
	}
	uint32 readUint32LE() {
		uint32 a = readUint16LE();
		uint32 b = readUint16LE();
		return a | (b << 16);
	}
	uint16 readUint16BE() {
		uint16 a = readByte();
		uint16 b = readByte();
		return (uint16)((a << 8) | b);
	}
	uint32 readUint32BE() {
		uint32 a = readUint16BE();
		uint32 b = readUint16BE();
		return (a << 16) | b;
	}
	int16 readSint16LE() { return (int16)readUint16LE(); }
	int32 readSint32LE() { return (int32)readUint32LE(); }
	int16 readSint16BE() { return (int16)readUint16BE(); }
	int32 readSint32BE() { return (int32)readUint32BE(); }

	// Reads up to dataSize bytes into a new memory stream that owns them. The
	// new stream's size is the number of bytes actually delivered; at the end
	// of the data it is an empty stream. The caller deletes it.
	MemoryReadStream *readStream(uint32 dataSize);
};

class SeekableReadStream : virtual public ReadStream {
public:
	virtual uint32 pos() const = 0;
	virtual uint32 size() const = 0;
	// whence takes SEEK_SET, SEEK_CUR and SEEK_END; each class says what
	// SEEK_END means for it.
	virtual void seek(int32 offset, int whence = 0) = 0;

	// Reads one line (ended by LF, CR, CR LF or NUL, none of them stored)
	// into buf, at most bufSize - 1 bytes and a NUL; of a longer line the
	// byte after them is dropped. Returns buf, or null when the stream is at
	// its end or fails. The stream stands right after the line's end, and
	// its end indicator is set only when the line ran into the end of the
	// data. Past the NUL, buf may hold bytes read beyond the line.
	virtual char *readLine(char *buf, uint32 bufSize);
};

// A reader over a memory buffer. SEEK_END counts the offset backwards from
// the end: seek(4, SEEK_END) stands four bytes before it.
class MemoryReadStream : public SeekableReadStream {
public:
	// With disposeMemory the stream owns the buffer, which came from malloc.
	MemoryReadStream(const byte *dataPtr, uint32 dataSize, bool disposeMemory = false);
	~MemoryReadStream() override;

	// Every delivered byte is XORed with value (0: none).
	void setEnc(byte value) { _encbyte = value; }

	bool ioFailed() const override { return _ioFailed; }
	void clearIOFailed() override { _ioFailed = false; }

	bool eos() const override { return _pos == _size; }
	uint32 read(void *dataPtr, uint32 dataSize) override;
	uint32 pos() const override { return _pos; }
	uint32 size() const override { return _size; }
	void seek(int32 offset, int whence = 0) override;

private:
	MemoryReadStream(const MemoryReadStream &);
	MemoryReadStream &operator=(const MemoryReadStream &);

	const byte *_ptrOrig;
	const byte *_ptr;
	uint32 _size;
	uint32 _pos;
	byte _encbyte;
	bool _disposeMemory;
	bool _ioFailed;
};

// Lets through the next `end` bytes of the parent, from where the parent
// stood at construction; the parent's own end is not asked.
class SubReadStream : virtual public ReadStream {
public:
	SubReadStream(ReadStream *parentStream, uint32 end, bool disposeParentStream = false);
	~SubReadStream() override;

	bool ioFailed() const override { return _ioFailed; }
	void clearIOFailed() override { _ioFailed = false; }

	// Also true once the parent ran dry inside the window, so that a loop
	// over a truncated parent ends.
	bool eos() const override { return _pos == _end || _parentEnded; }
	uint32 read(void *dataPtr, uint32 dataSize) override;

protected:
	ReadStream *_parentStream;
	uint32 _pos;
	uint32 _end;
	bool _disposeParentStream;
	bool _ioFailed;
	bool _parentEnded;

private:
	SubReadStream(const SubReadStream &);
	SubReadStream &operator=(const SubReadStream &);
};

// A window from begin to end of a seekable parent. Positions are relative to
// the window; SEEK_END counts backwards from the window's end. Reads go on
// from where construction or the last seek left the parent.
class SeekableSubReadStream : public SubReadStream, public SeekableReadStream {
public:
	// A window that reaches past the parent's end is cut at it.
	SeekableSubReadStream(SeekableReadStream *parentStream, uint32 begin, uint32 end, bool disposeParentStream = false);

	uint32 pos() const override { return _pos - _begin; }
	uint32 size() const override { return _end - _begin; }
	void seek(int32 offset, int whence = 0) override;

protected:
	SeekableReadStream *_parentStream;
	uint32 _begin;
};

// A writer into a caller's fixed buffer; bytes beyond its capacity are
// dropped (write returns the smaller count and the failure state is set).
class MemoryWriteStream : public WriteStream {
public:
	MemoryWriteStream(byte *buf, uint32 len) : _ptr(buf), _bufSize(len), _pos(0), _ioFailed(false) {}

	bool ioFailed() const override { return _ioFailed; }
	void clearIOFailed() override { _ioFailed = false; }

	uint32 write(const void *dataPtr, uint32 dataSize) override;

private:
	byte *_ptr;
	uint32 _bufSize;
	uint32 _pos;
	bool _ioFailed;
};

} // End of namespace Common

#endif
