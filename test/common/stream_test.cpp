#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/str.h"
#include "common/stream.h"

namespace {

typedef std::vector<uint8_t> Bytes;

// The same bytes as a plain memory stream and as a window cut out of a larger
// parent whose bytes around the window must never show through.
struct StreamUnderTest {
	Bytes parentBytes;
	std::unique_ptr<Common::MemoryReadStream> parent;
	std::unique_ptr<Common::SeekableReadStream> stream;
};

StreamUnderTest makeMemory(const Bytes &data) {
	StreamUnderTest s;
	s.parentBytes = data;
	s.stream.reset(new Common::MemoryReadStream(s.parentBytes.data(), s.parentBytes.size()));
	return s;
}

StreamUnderTest makeWindow(const Bytes &data) {
	StreamUnderTest s;
	s.parentBytes.assign(3, 0xEE);
	s.parentBytes.insert(s.parentBytes.end(), data.begin(), data.end());
	s.parentBytes.insert(s.parentBytes.end(), {0xDD, 0xDD, 0xDD, 0xDD});
	s.parent.reset(new Common::MemoryReadStream(s.parentBytes.data(), s.parentBytes.size()));
	s.stream.reset(new Common::SeekableSubReadStream(s.parent.get(), 3, 3 + data.size()));
	return s;
}

TEST(Stream, IntegerReadersInBothByteOrdersStopAtTheEnd) {
	struct Case {
		const char *what;
		Bytes data;
		std::function<uint32(Common::ReadStream &)> reader;
		uint32 expected;
		bool endsAfter;
		bool failed;
	};
	const Case cases[] = {
		{"u16 LE", {0x01, 0x02}, [](Common::ReadStream &s) { return s.readUint16LE(); }, 0x0201, true, false},
		{"u16 BE", {0x01, 0x02}, [](Common::ReadStream &s) { return s.readUint16BE(); }, 0x0102, true, false},
		{"u32 LE", {0x01, 0x02, 0x03, 0x04}, [](Common::ReadStream &s) { return s.readUint32LE(); }, 0x04030201, true, false},
		{"u32 BE", {0x01, 0x02, 0x03, 0x04}, [](Common::ReadStream &s) { return s.readUint32BE(); }, 0x01020304, true, false},
		{"u32 BE short", {0x01, 0x02}, [](Common::ReadStream &s) { return s.readUint32BE(); }, 0x01020000, true, true},
		{"u32 LE short", {0x01, 0x02, 0x03}, [](Common::ReadStream &s) { return s.readUint32LE(); }, 0x00030201, true, true},
		{"byte on empty", {}, [](Common::ReadStream &s) { return s.readByte(); }, 0, true, true},
		{"s16 LE", {0xFE, 0xFF, 0x00}, [](Common::ReadStream &s) { return (uint32)(int32)s.readSint16LE(); }, (uint32)-2, false, false},
		{"s16 BE", {0xFF, 0x85}, [](Common::ReadStream &s) { return (uint32)(int32)s.readSint16BE(); }, (uint32)-123, true, false},
		{"s32 BE", {0xFF, 0xFF, 0xFF, 0xFE, 0x00}, [](Common::ReadStream &s) { return (uint32)s.readSint32BE(); }, (uint32)-2, false, false},
		{"s32 LE", {0x00, 0x00, 0x00, 0x80}, [](Common::ReadStream &s) { return (uint32)s.readSint32LE(); }, 0x80000000, true, false},
		{"s8", {0x80}, [](Common::ReadStream &s) { return (uint32)(int32)s.readSByte(); }, (uint32)-128, true, false},
	};
	for (const Case &c : cases) {
		for (int kind = 0; kind < 2; kind++) {
			SCOPED_TRACE(std::string(c.what) + (kind ? " in a window" : " in memory"));
			StreamUnderTest s = kind ? makeWindow(c.data) : makeMemory(c.data);
			EXPECT_EQ(c.reader(*s.stream), c.expected);
			EXPECT_EQ(s.stream->eos(), c.endsAfter);
			EXPECT_EQ(s.stream->ioFailed(), c.failed);
			// Past the end every reader gives 0 and the failure state is set.
			while (!s.stream->eos())
				s.stream->readByte();
			EXPECT_EQ(s.stream->readUint32BE(), 0u);
			EXPECT_EQ(s.stream->readUint16LE(), 0u);
			EXPECT_TRUE(s.stream->ioFailed());
		}
	}
}

TEST(Stream, WritersInBothByteOrders) {
	struct Case {
		const char *what;
		std::function<void(Common::WriteStream &)> writer;
		Bytes expected;
	};
	const Case cases[] = {
		{"u16 LE", [](Common::WriteStream &s) { s.writeUint16LE(0x1234); }, {0x34, 0x12}},
		{"u16 BE", [](Common::WriteStream &s) { s.writeUint16BE(0x1234); }, {0x12, 0x34}},
		{"u32 LE", [](Common::WriteStream &s) { s.writeUint32LE(0x01020304); }, {0x04, 0x03, 0x02, 0x01}},
		{"u32 BE", [](Common::WriteStream &s) { s.writeUint32BE(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
		{"s16 LE", [](Common::WriteStream &s) { s.writeSint16LE(-2); }, {0xFE, 0xFF}},
		{"s32 BE", [](Common::WriteStream &s) { s.writeSint32BE(-2); }, {0xFF, 0xFF, 0xFF, 0xFE}},
		{"byte", [](Common::WriteStream &s) { s.writeByte(0xA5); }, {0xA5}},
		{"string without its NUL", [](Common::WriteStream &s) { s.writeString(Common::String("ab")); }, {'a', 'b'}},
		{"empty string", [](Common::WriteStream &s) { s.writeString(Common::String()); }, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		uint8_t buf[8];
		memset(buf, 0xCC, sizeof(buf));
		Common::MemoryWriteStream w(buf, sizeof(buf));
		c.writer(w);
		EXPECT_EQ(Bytes(buf, buf + c.expected.size()), c.expected);
		EXPECT_EQ(buf[c.expected.size()], 0xCC);
		EXPECT_FALSE(w.ioFailed());
	}
}

TEST(Stream, MemoryWriterDropsWhatExceedsItsCapacity) {
	uint8_t buf[6] = {0, 0, 0, 0, 0x77, 0x77};
	Common::MemoryWriteStream w(buf, 4);
	const uint8_t data[6] = {1, 2, 3, 4, 5, 6};
	EXPECT_EQ(w.write(data, 6), 4u);
	EXPECT_EQ(w.write(data, 1), 0u);
	EXPECT_TRUE(w.ioFailed());
	EXPECT_EQ(Bytes(buf, buf + 6), Bytes({1, 2, 3, 4, 0x77, 0x77}));
	// An integer writer on a full buffer changes nothing either.
	w.writeUint32BE(0xFFFFFFFF);
	EXPECT_EQ(buf[4], 0x77);
}

TEST(Stream, SeeksStayInsideTheBufferOrWindow) {
	struct Step {
		int32 offset;
		int whence;
		uint32 pos;
		bool eos;
		bool failed;
	};
	// Each sequence runs on a fresh 10-byte stream, in memory and in a window.
	const std::vector<std::vector<Step>> sequences = {
		{{0, SEEK_END, 10, true, false}},
		{{3, SEEK_END, 7, false, false}, {-3, SEEK_CUR, 4, false, false}},
		{{4, SEEK_SET, 4, false, false}, {2, SEEK_CUR, 6, false, false}, {99, 7, 6, false, false}},
		{{11, SEEK_SET, 10, true, true}},
		{{-1, SEEK_SET, 0, false, true}},
		{{5, SEEK_SET, 5, false, false}, {-6, SEEK_CUR, 0, false, true}},
		{{-1, SEEK_END, 10, true, true}},
		{{11, SEEK_END, 0, false, true}},
		{{0x7FFFFFFF, SEEK_CUR, 10, true, true}},
		// A seek that lands inside again clears the failure of one that did not.
		{{11, SEEK_SET, 10, true, true}, {2, SEEK_END, 8, false, false}},
	};
	Bytes data = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
	for (size_t i = 0; i < sequences.size(); i++) {
		for (int kind = 0; kind < 2; kind++) {
			SCOPED_TRACE("sequence " + std::to_string(i) + (kind ? " in a window" : " in memory"));
			StreamUnderTest s = kind ? makeWindow(data) : makeMemory(data);
			for (const Step &step : sequences[i]) {
				s.stream->seek(step.offset, step.whence);
				EXPECT_EQ(s.stream->pos(), step.pos);
				EXPECT_EQ(s.stream->eos(), step.eos);
				EXPECT_EQ(s.stream->ioFailed(), step.failed);
			}
			// What comes next is the byte at the position, never one outside.
			uint32 p = s.stream->pos();
			byte b = s.stream->readByte();
			EXPECT_EQ(b, p < 10 ? data[p] : 0);
		}
	}
}

TEST(Stream, MemoryReaderShortReadsAndXor) {
	const uint8_t data[3] = {0x00, 0x0F, 0x33};
	Common::MemoryReadStream s(data, 3);
	s.setEnc(0xFF);
	uint8_t out[8] = {0};
	EXPECT_EQ(s.read(out, 2), 2u);
	EXPECT_EQ(out[0], 0xFF);
	EXPECT_EQ(out[1], 0xF0);
	EXPECT_EQ(data[0], 0x00);
	EXPECT_FALSE(s.ioFailed());
	EXPECT_EQ(s.read(out, 8), 1u);
	EXPECT_EQ(out[0], 0xCC);
	EXPECT_TRUE(s.eos());
	EXPECT_TRUE(s.ioFailed());
	EXPECT_EQ(s.read(out, 8), 0u);
	EXPECT_EQ(s.readByte(), 0);
	s.clearIOFailed();
	EXPECT_FALSE(s.ioFailed());
	// A read of nothing is not a failure, even at the end.
	EXPECT_EQ(s.read(out, 0), 0u);
	EXPECT_FALSE(s.ioFailed());
}

TEST(Stream, MemoryAndWindowReadersGiveLinesAgainAfterAShortReadAndASeekBack) {
	// Reading a buffer to its end and going back to its start is ordinary
	// use of a memory stream (a header looked at whole, then its text lines).
	// The cut read is reported, so that loaders can refuse truncated data,
	// but the seek back starts afresh: the lines are all there afterwards.
	const Bytes text = {'a', 'b', '\n', 'c', 'd', '\n'};
	const std::pair<const char *, StreamUnderTest (*)(const Bytes &)> kinds[] = {
		{"memory", makeMemory},
		{"window", makeWindow},
	};
	for (const auto &kind : kinds) {
		SCOPED_TRACE(kind.first);
		StreamUnderTest s = kind.second(text);
		uint8_t whole[16];
		EXPECT_EQ(s.stream->read(whole, sizeof(whole)), text.size());
		EXPECT_TRUE(s.stream->eos());
		EXPECT_TRUE(s.stream->ioFailed());
		s.stream->seek(0, SEEK_SET);
		EXPECT_FALSE(s.stream->ioFailed());
		char line[16];
		for (const char *expected : {"ab", "cd"}) {
			const char *got = s.stream->readLine(line, sizeof(line));
			EXPECT_STREQ(got ? got : "<no line>", expected);
		}
		EXPECT_EQ(s.stream->readLine(line, sizeof(line)), nullptr);
	}
}

TEST(Stream, WindowLetsThroughItsBytesOnly) {
	const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	Common::MemoryReadStream parent(data, 10);
	parent.seek(1);
	Common::SubReadStream sub(&parent, 4);
	uint8_t out[10];
	EXPECT_EQ(sub.read(out, 10), 4u);
	EXPECT_EQ(out[0], 1);
	EXPECT_EQ(out[3], 4);
	EXPECT_TRUE(sub.eos());
	EXPECT_EQ(parent.pos(), 5u);
	EXPECT_EQ(sub.readByte(), 0);
	EXPECT_EQ(parent.pos(), 5u);
}

TEST(Stream, WindowOverATruncatedParentEnds) {
	const uint8_t data[3] = {1, 2, 3};
	Common::MemoryReadStream parent(data, 3);
	Common::SubReadStream sub(&parent, 1000);
	int bytes = 0;
	while (!sub.eos() && bytes < 2000) {
		sub.readByte();
		bytes++;
	}
	EXPECT_EQ(bytes, 4);
	EXPECT_TRUE(sub.ioFailed());
}

TEST(Stream, OwnedParentIsDeletedWithTheWindow) {
	uint8_t *buf = (uint8_t *)malloc(4);
	memcpy(buf, "abcd", 4);
	// Both the window's parent and the parent's buffer are owned; the leak
	// checker reports it if either is not freed.
	Common::SeekableReadStream *parent = new Common::MemoryReadStream(buf, 4, true);
	Common::SeekableSubReadStream *w = new Common::SeekableSubReadStream(parent, 1, 3, true);
	EXPECT_EQ(w->readByte(), 'b');
	delete w;
}

TEST(Stream, SeekableWindowPositionsTheParent) {
	const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	Common::MemoryReadStream parent(data, 10);
	Common::SeekableSubReadStream w(&parent, 2, 6);
	EXPECT_EQ(w.pos(), 0u);
	EXPECT_EQ(w.size(), 4u);
	EXPECT_EQ(parent.pos(), 2u);
	w.seek(0, SEEK_END);
	EXPECT_EQ(w.pos(), 4u);
	EXPECT_TRUE(w.eos());
	w.seek(1, SEEK_SET);
	EXPECT_EQ(parent.pos(), 3u);
	EXPECT_EQ(w.readByte(), 3);
	uint8_t out[8];
	EXPECT_EQ(w.read(out, 8), 2u);
	EXPECT_EQ(out[1], 5);
	EXPECT_TRUE(w.eos());
}

TEST(Stream, BadWindowBoundsAreCut) {
	const uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
	struct Case {
		uint32 begin, end;
		uint32 size;
		int firstByte; // -1: nothing to read
	};
	const Case cases[] = {
		{8, 20, 2, 8},
		{12, 20, 0, -1},
		{6, 4, 0, -1},
		{0, 0xFFFFFFFF, 10, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.begin) + ".." + std::to_string(c.end));
		Common::MemoryReadStream parent(data, 10);
		Common::SeekableSubReadStream w(&parent, c.begin, c.end);
		EXPECT_EQ(w.size(), c.size);
		uint8_t out[32];
		uint32 n = w.read(out, 32);
		EXPECT_EQ(n, c.size);
		if (c.firstByte >= 0) {
			EXPECT_EQ(out[0], c.firstByte);
		}
		EXPECT_TRUE(w.eos());
	}
}

TEST(Stream, ReadStreamCopiesWhatIsThere) {
	const uint8_t data[5] = {1, 2, 3, 4, 5};
	struct Case {
		uint32 skip, wanted, size;
	};
	const Case cases[] = {
		{0, 3, 3},
		{1, 100, 4},
		{0, 0xFFFFFFFF, 5},
		{5, 2, 0},
		{2, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.skip) + " then " + std::to_string(c.wanted));
		Common::MemoryReadStream s(data, 5);
		s.seek(c.skip);
		std::unique_ptr<Common::MemoryReadStream> copy(s.readStream(c.wanted));
		ASSERT_TRUE(copy != nullptr);
		EXPECT_EQ(copy->size(), c.size);
		EXPECT_EQ(copy->eos(), c.size == 0);
		if (c.size) {
			EXPECT_EQ(copy->readByte(), data[c.skip]);
		}
		EXPECT_EQ(s.pos(), c.skip + c.size);
	}
}

TEST(Stream, ReadLineSplitsOnEveryLineEnd) {
	struct Case {
		const char *what;
		std::string data;
		uint32 bufSize;
		std::vector<std::string> lines;
	};
	const Case cases[] = {
		{"lone CR puts the next byte back", "ab\rcd\n", 16, {"ab", "cd"}},
		{"CR LF", "ab\r\ncd\n", 16, {"ab", "cd"}},
		{"NUL ends a line", std::string("ab\0cd\n", 6), 16, {"ab", "cd"}},
		{"last line without end kept whole", "ab\ncd", 16, {"ab", "cd"}},
		{"CR then one last byte", "ab\rc", 16, {"ab", "c"}},
		{"empty lines", "\n\r\n", 16, {"", ""}},
		{"buffer of one", "xy\n", 1, {"", "", ""}},
		{"line cut to the buffer", "abcdef\n", 4, {"abc", "ef"}},
		{"empty stream", "", 16, {}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Common::MemoryReadStream s((const byte *)c.data.data(), c.data.size());
		std::vector<std::string> got;
		char buf[16];
		for (int guard = 0; guard < 20; guard++) {
			char *line = s.readLine(buf, c.bufSize);
			if (!line)
				break;
			EXPECT_EQ(line, buf);
			got.push_back(line);
		}
		EXPECT_EQ(got, c.lines);
		EXPECT_TRUE(s.eos());
		EXPECT_FALSE(s.ioFailed());
	}
}

// A seekable reader that records how it is read: the size of every read and
// every seek, whose end indicator turns true only after a read has come up
// short (as a file's does).
class RecordingStream : public Common::SeekableReadStream {
public:
	explicit RecordingStream(const std::string &data) : _data(data) {}

	bool eos() const override { return _eos; }
	uint32 read(void *dataPtr, uint32 dataSize) override {
		readSizes.push_back(dataSize);
		uint32 n = dataSize;
		if (n > _data.size() - _pos) {
			n = (uint32)(_data.size() - _pos);
			_eos = true;
		}
		memcpy(dataPtr, _data.data() + _pos, n);
		_pos += n;
		return n;
	}
	uint32 pos() const override { return _pos; }
	uint32 size() const override { return (uint32)_data.size(); }
	void seek(int32 offset, int whence) override {
		seeks.push_back(std::make_pair(offset, whence));
		int64 target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? (int64)_pos + offset : (int64)_data.size() - offset;
		if (target >= 0 && target <= (int64)_data.size())
			_pos = (uint32)target;
		_eos = false;
	}

	std::vector<uint32> readSizes;
	std::vector<std::pair<int32, int>> seeks;

private:
	std::string _data;
	uint32 _pos = 0;
	bool _eos = false;
};

// Streams that cannot go back (a compressed save) and streams that cost a
// call per seek read their lines too: the line reader takes one byte per
// read and goes back only over the byte that follows a lone CR.
TEST(Stream, ReadLineReadsOneByteAtATimeAndPutsBackOnlyAfterALoneCr) {
	struct Case {
		const char *what;
		std::string data;
		std::vector<std::string> lines;
		size_t putBacks;
	};
	const Case cases[] = {
		{"LF", "ab\ncd\n", {"ab", "cd"}, 0},
		{"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}, 0},
		{"NUL", std::string("ab\0cd\0", 6), {"ab", "cd"}, 0},
		{"lone CR", "ab\rcd\n", {"ab", "cd"}, 1},
		{"last line without end", "ab\ncd", {"ab", "cd"}, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RecordingStream s(c.data);
		std::vector<std::string> got;
		char buf[16];
		for (int guard = 0; guard < 10; guard++) {
			char *line = s.readLine(buf, sizeof(buf));
			if (!line)
				break;
			got.push_back(line);
		}
		EXPECT_EQ(got, c.lines);
		for (uint32 size : s.readSizes)
			EXPECT_EQ(1u, size);
		ASSERT_EQ(c.putBacks, s.seeks.size());
		for (const auto &seek : s.seeks)
			EXPECT_EQ(std::make_pair((int32)-1, (int)SEEK_CUR), seek);
	}
}

// A reader whose medium fails after a number of bytes: the failed read
// delivers nothing and sets the error flag, and the end of the data is not
// reached (a bad sector, a pulled card).
class FailingStream : public Common::SeekableReadStream {
public:
	FailingStream(const std::string &data, uint32 failAt) : _data(data), _failAt(failAt) {}

	bool ioFailed() const override { return _failed; }
	void clearIOFailed() override { _failed = false; }
	bool eos() const override { return false; }
	uint32 read(void *dataPtr, uint32 dataSize) override {
		uint32 n = 0;
		while (n < dataSize && _pos < _failAt && _pos < _data.size())
			((char *)dataPtr)[n++] = _data[_pos++];
		if (n < dataSize)
			_failed = true;
		return n;
	}
	uint32 pos() const override { return _pos; }
	uint32 size() const override { return (uint32)_data.size(); }
	void seek(int32 offset, int whence) override {
		int64 target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? (int64)_pos + offset : (int64)_data.size() - offset;
		if (target >= 0 && target <= (int64)_data.size())
			_pos = (uint32)target;
	}

private:
	std::string _data;
	uint32 _failAt;
	uint32 _pos = 0;
	bool _failed = false;
};

// A line that a read error cut short is no line: the reader gives null and
// leaves the error for the caller to see.
TEST(Stream, ReadLineGivesNoLineWhenAReadFailsInsideIt) {
	struct Case {
		const char *what;
		std::string data;
		uint32 failAt;
	};
	const Case cases[] = {
		{"after the first byte", "abcdef\n", 1},
		{"in the middle", "abcdef\n", 3},
		{"just before the line end", "abcdef\n", 6},
		{"on the first byte", "abcdef\n", 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		FailingStream s(c.data, c.failAt);
		char buf[16];
		EXPECT_EQ(s.readLine(buf, sizeof(buf)), (char *)0);
		EXPECT_TRUE(s.ioFailed());
	}

	// The lines before the failure come through whole.
	FailingStream s("ab\ncd\nef", 5);
	char buf[16];
	ASSERT_NE(s.readLine(buf, sizeof(buf)), (char *)0);
	EXPECT_STREQ(buf, "ab");
	EXPECT_EQ(s.readLine(buf, sizeof(buf)), (char *)0);
	EXPECT_TRUE(s.ioFailed());
}

} // End of anonymous namespace
