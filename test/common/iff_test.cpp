#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/iff_container.h"
#include "common/stream.h"

namespace {

typedef std::vector<uint8_t> Bytes;

void putBE32(Bytes &out, uint32 v) {
	out.push_back(v >> 24);
	out.push_back(v >> 16);
	out.push_back(v >> 8);
	out.push_back(v);
}

void putTag(Bytes &out, const char *tag) {
	for (int i = 0; i < 4; i++)
		out.push_back((byte)tag[i]);
}

// A chunk with its header, its data and, for an odd size, a pad byte.
void putChunk(Bytes &out, const char *tag, const std::string &data, bool pad = true) {
	putTag(out, tag);
	putBE32(out, data.size());
	out.insert(out.end(), data.begin(), data.end());
	if (pad && (data.size() & 1))
		out.push_back(0xEE);
}

// A FORM of the given type around the chunks; formSize 0 means the true size.
Bytes form(const char *type, const Bytes &chunks, uint32 formSize = 0) {
	Bytes out;
	putTag(out, "FORM");
	putBE32(out, formSize ? formSize : chunks.size() + 4);
	putTag(out, type);
	out.insert(out.end(), chunks.begin(), chunks.end());
	return out;
}

std::string tagText(uint32 id) {
	std::string s;
	for (int shift = 24; shift >= 0; shift -= 8)
		s += (char)(id >> shift);
	return s;
}

// Walks a FORM the way a decoder does, reading up to readLimit bytes of each
// chunk, and notes what it saw: "TAG:data" for each chunk.
struct Walker : Common::IFFParser {
	std::vector<std::string> seen;
	uint32 readLimit;

	Walker(Common::ReadStream &input, uint32 limit) : Common::IFFParser(input), readLimit(limit) {}

	void walk() {
		while (nextChunk() && seen.size() < 100) {
			std::string data;
			while (data.size() < readLimit && !_chunk.eos())
				data += (char)_chunk.readByte();
			seen.push_back(tagText(_chunk.id) + ":" + data);
		}
	}
	bool damaged() const { return _formChunk.ioFailed(); }
	uint32 type() const { return _typeId; }
};

TEST(IffParser, WalksTheChunksOfAForm) {
	Bytes chunks;
	putChunk(chunks, "ODD1", "abc");
	putChunk(chunks, "EVEN", "wxyz");
	putChunk(chunks, "NONE", "");
	Bytes whole = form("TEST", chunks);

	// Broken forms: the size that the FORM header claims decides.
	Bytes unpaddedLast;
	putChunk(unpaddedLast, "EVEN", "wx");
	putChunk(unpaddedLast, "ODD1", "abc", false);
	Bytes overlong;
	putChunk(overlong, "EVEN", "wx");
	putTag(overlong, "HUGE");
	putBE32(overlong, 0xFFFFFFF0);
	overlong.insert(overlong.end(), {'d', 'a', 't', 'a'});
	Bytes trailing;
	putChunk(trailing, "EVEN", "wx");
	trailing.insert(trailing.end(), {'j', 'u', 'n', 'k'});
	Bytes truncatedChunk;
	putChunk(truncatedChunk, "EVEN", "wx");
	putTag(truncatedChunk, "LONG");
	putBE32(truncatedChunk, 100);
	truncatedChunk.insert(truncatedChunk.end(), {'s', 'h', 'o', 'r', 't'});

	struct Case {
		const char *what;
		Bytes input;
		uint32 readLimit;
		std::vector<std::string> seen;
		bool damaged;
	};
	const Case cases[] = {
		{"decoder reads everything", whole, 100, {"ODD1:abc", "EVEN:wxyz", "NONE:"}, false},
		{"decoder reads part, the rest is skipped", whole, 1, {"ODD1:a", "EVEN:w", "NONE:"}, false},
		{"decoder reads nothing", whole, 0, {"ODD1:", "EVEN:", "NONE:"}, false},
		{"type only", form("TEST", {}), 100, {}, false},
		{"odd last chunk without its pad", form("TEST", unpaddedLast), 100, {"EVEN:wx", "ODD1:abc"}, true},
		// The decoder reads what the input holds of it, zeros beyond.
		{"chunk larger than its FORM", form("TEST", overlong), 8,
			{"EVEN:wx", std::string("HUGE:data\0\0\0\0", 13)}, true},
		{"bytes after the last chunk", form("TEST", trailing), 100, {"EVEN:wx"}, true},
		{"chunk cut off by the input's end", form("TEST", truncatedChunk, 4 + 10 + 8 + 100), 8,
			{"EVEN:wx", std::string("LONG:short\0\0\0", 13)}, false},
		{"FORM cut off by the input's end", form("TEST", truncatedChunk, 4 + 10 + 8 + 100 + 64), 8,
			{"EVEN:wx", std::string("LONG:short\0\0\0", 13)}, true},
		{"FORM too small for its type", form("TEST", {}, 2), 100, {}, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Common::MemoryReadStream input(c.input.data(), c.input.size());
		Walker walker(input, c.readLimit);
		walker.walk();
		EXPECT_EQ(walker.seen, c.seen);
		EXPECT_EQ(walker.damaged(), c.damaged);
		// The walk stays ended.
		EXPECT_FALSE(walker.nextChunk());
		EXPECT_EQ(walker.damaged(), c.damaged);
	}
}

TEST(IffParser, AnInputThatIsNoFormHasNoChunks) {
	const Bytes inputs[] = {
		{'R', 'I', 'F', 'F', 0, 0, 0, 4, 'W', 'A', 'V', 'E'},
		{'F', 'O', 'R'},
		{},
	};
	for (const Bytes &bytes : inputs) {
		Common::MemoryReadStream input(bytes.data(), bytes.size());
		Walker walker(input, 100);
		walker.walk();
		EXPECT_TRUE(walker.seen.empty());
		EXPECT_TRUE(walker.damaged());
	}
	Bytes good = form("ILBM", {});
	Common::MemoryReadStream input(good.data(), good.size());
	Walker walker(input, 100);
	EXPECT_EQ(walker.type(), MKTAG('I', 'L', 'B', 'M'));
}

// An input that starts with "FORM" is a FORM: when its size field is cut
// off, the size it holds (0) cannot even hold the type, which is an
// overread, not another kind of file.
TEST(IffParser, AFormWhoseSizeIsCutOffWarnsOfAnOverread) {
	const Bytes inputs[] = {
		{'F', 'O', 'R', 'M'},
		{'F', 'O', 'R', 'M', 0, 0},
		{'F', 'O', 'R', 'M', 0, 0, 0},
	};
	for (const Bytes &bytes : inputs) {
		SCOPED_TRACE(bytes.size());
		Common::MemoryReadStream input(bytes.data(), bytes.size());
		testing::internal::CaptureStderr();
		Walker walker(input, 100);
		walker.walk();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(walker.seen.empty());
		EXPECT_TRUE(walker.damaged());
		EXPECT_NE(warnings.find("Chunk overead"), std::string::npos) << warnings;
		EXPECT_EQ(warnings.find("IFFDecoder input is not a FORM type IFF file"), std::string::npos) << warnings;
	}
}

TEST(IffParser, AChunkReadStopsAtTheChunksEnd) {
	Bytes chunks;
	putChunk(chunks, "DATA", "12345678");
	putChunk(chunks, "NEXT", "after");
	Bytes bytes = form("TEST", chunks);

	struct Case {
		uint32 asked;
		uint32 got;
		bool failed;
	};
	const Case cases[] = {
		{8, 8, false},
		{10, 8, true},
		{3, 3, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.asked);
		Common::MemoryReadStream input(bytes.data(), bytes.size());
		struct Reader : Common::IFFParser {
			using Common::IFFParser::IFFParser;
			Common::IFFChunk &chunk() { return _chunk; }
		} reader(input);
		ASSERT_TRUE(reader.nextChunk());
		char buf[16] = {0};
		EXPECT_EQ(reader.chunk().read(buf, c.asked), c.got);
		EXPECT_EQ(std::string(buf, c.got), std::string("12345678").substr(0, c.got));
		EXPECT_EQ(reader.chunk().eos(), c.got == 8);
		EXPECT_EQ(reader.chunk().ioFailed(), c.failed);
		if (c.failed) {
			EXPECT_EQ(reader.chunk().readByte(), 0);
		}
		// Nothing of the next chunk came through, and the walk goes on to it.
		ASSERT_TRUE(reader.nextChunk());
		EXPECT_EQ(reader.chunk().id, MKTAG('N', 'E', 'X', 'T'));
		EXPECT_EQ(reader.chunk().readByte(), 'a');
	}
}

} // End of anonymous namespace

namespace {

// A chunk whose size runs past the end of its FORM still reaches the decoder,
// read as far as the chunk goes; the walk ends damaged when the next step
// accounts for it.
TEST(IffParser, AChunkRunningPastItsFormIsReadBeforeTheWalkEnds) {
	struct Case {
		const char *what;
		uint32 formSize;
		std::vector<std::string> seen;
	};
	Bytes chunks;
	putChunk(chunks, "EVEN", "wx");
	putChunk(chunks, "LAST", "abcdef");
	const Case cases[] = {
		// The FORM ends two bytes into the last chunk's data.
		{"data cut by the FORM", 4 + 10 + 8 + 4, {"EVEN:wx", "LAST:abcdef"}},
		// The FORM ends right after the last chunk's header.
		{"header only in the FORM", 4 + 10 + 8, {"EVEN:wx", "LAST:abcdef"}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Bytes bytes = form("TEST", chunks, c.formSize);
		Common::MemoryReadStream input(bytes.data(), bytes.size());
		Walker walker(input, 100);
		walker.walk();
		EXPECT_EQ(walker.seen, c.seen);
		EXPECT_TRUE(walker.damaged());
		EXPECT_FALSE(walker.nextChunk());
	}
}

} // End of anonymous namespace

namespace {

size_t countOf(const std::string &text, const std::string &what) {
	size_t count = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		count++;
	return count;
}

// Each chunk is a stream of its own: a read past the end of one chunk is
// reported for that chunk, and the chunks after it start without a failure.
TEST(IffParser, EveryChunkReportsItsOwnOverread) {
	Bytes chunks;
	putChunk(chunks, "ONE ", "1234");
	putChunk(chunks, "GOOD", "ok");
	putChunk(chunks, "TWO ", "5678");
	Bytes bytes = form("TEST", chunks);

	Common::MemoryReadStream input(bytes.data(), bytes.size());
	struct Reader : Common::IFFParser {
		using Common::IFFParser::IFFParser;
		Common::IFFChunk &chunk() { return _chunk; }
	} reader(input);

	char buf[16];
	testing::internal::CaptureStderr();
	ASSERT_TRUE(reader.nextChunk());
	EXPECT_EQ(reader.chunk().read(buf, 6), 4u);
	EXPECT_TRUE(reader.chunk().ioFailed());

	ASSERT_TRUE(reader.nextChunk());
	EXPECT_EQ(reader.chunk().id, MKTAG('G', 'O', 'O', 'D'));
	EXPECT_FALSE(reader.chunk().ioFailed());
	EXPECT_EQ(reader.chunk().read(buf, 2), 2u);
	EXPECT_FALSE(reader.chunk().ioFailed());

	ASSERT_TRUE(reader.nextChunk());
	EXPECT_EQ(reader.chunk().id, MKTAG('T', 'W', 'O', ' '));
	EXPECT_EQ(reader.chunk().read(buf, 5), 4u);
	EXPECT_TRUE(reader.chunk().ioFailed());
	const std::string warnings = testing::internal::GetCapturedStderr();

	EXPECT_EQ(countOf(warnings, "Chunk overead"), 2u) << warnings;
}

} // End of anonymous namespace
