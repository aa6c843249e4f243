// The chunk reader over memory and over a game file: a tree walked child by
// child with no pad after odd sizes, the bounded seeks and reads, two
// chunks sharing a file, and chunks that run past their parent stopping.

#include <gtest/gtest.h>

#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/chunk.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<byte> chunk(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.tag(tag).be32((uint32)data.size()).raw(data);
	return w.bytes();
}

std::vector<byte> concat(std::initializer_list<std::vector<byte>> parts) {
	std::vector<byte> all;
	for (const std::vector<byte> &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

// "ANIM" of an odd-sized "FRME" right before an "NPAL" holding "XPAL".
std::vector<byte> movie() {
	return chunk("ANIM", concat({chunk("FRME", {1, 2, 3}), chunk("NPAL", chunk("XPAL", {9, 8}))}));
}

// The children's types and their data, read after a reseek.
std::string walk(Klerm::Chunk &root) {
	std::string seen;
	while (!root.eos()) {
		std::unique_ptr<Klerm::Chunk> child(root.subBlock());
		const uint32 type = child->getType();
		seen += std::string({(char)(type >> 24), (char)(type >> 16), (char)(type >> 8), (char)type}) + ":";
		child->reseek();
		std::vector<byte> data(child->size());
		if (!data.empty())
			child->read(data.data(), (uint32)data.size());
		for (byte b : data)
			seen += std::to_string(b) + ",";
		seen += " ";
	}
	return seen;
}

const char kWalked[] = "FRME:1,2,3, NPAL:88,80,65,76,0,0,0,2,9,8, ";

TEST(KlermSmushChunk, ATreeIsWalkedChildByChildWithoutPads) {
	const std::vector<byte> bytes = movie();
	Klerm::MemoryChunk inMemory(bytes.data(), (uint32)bytes.size());
	EXPECT_EQ(0x414E494Du, inMemory.getType());
	EXPECT_EQ(kWalked, walk(inMemory));

	const Klerm::DetectorResult dr = KlermTarget::unstartedGame("ft", Klerm::GID_FT, 7, 0, Common::kPlatformPC);
	TestSystem system;
	TempGameDir dir;
	dir.writeFile("intro.san", concat({{0xAA, 0xBB}, movie()}));
	std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v7(&system, dr));
	Klerm::FileChunk inFile(e.get(), "intro.san", 2);
	EXPECT_EQ(bytes.size() - 8, inFile.size());
	EXPECT_EQ(kWalked, walk(inFile));

	// Two chunks of one file read alternately: right after each reseek.
	Klerm::FileChunk root(e.get(), "intro.san", 2);
	std::unique_ptr<Klerm::Chunk> frame(root.subBlock()), palette(root.subBlock());
	byte a = 0, b = 0;
	frame->reseek();
	frame->read(&a, 1);
	palette->reseek();
	palette->read(&b, 1);
	frame->reseek();
	frame->read(&a, 1);
	EXPECT_EQ(2, a);
	EXPECT_EQ('X', b);
	EXPECT_EXIT(Klerm::FileChunk(e.get(), "missing.san"), testing::ExitedWithCode(1),
	            "FileChunk: Unable to open file missing.san");
}

TEST(KlermSmushChunk, AFileEndingInsideAHeaderReadsWhatItLacksAsZeros) {
	// The movie claims more than the file holds: the last child's header
	// stops after two bytes of its type, and its own header too.
	const Klerm::DetectorResult dr = KlermTarget::unstartedGame("ft", Klerm::GID_FT, 7, 0, Common::kPlatformPC);
	TestSystem system;
	TempGameDir dir;
	dir.writeFile("intro.san", concat({{'A', 'N', 'I', 'M', 0, 0, 0, 40}, chunk("FRME", {7}), {'N', 'P'}}));
	std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v7(&system, dr));
	Klerm::FileChunk root(e.get(), "intro.san");
	EXPECT_EQ(40u, root.size());
	std::unique_ptr<Klerm::Chunk> frame(root.subBlock()), cut(root.subBlock());
	EXPECT_EQ(1u, frame->size());
	EXPECT_EQ(0x4E500000u, cut->getType());
	EXPECT_EQ(0u, cut->size());
	EXPECT_FALSE(root.eos());
}

TEST(KlermSmushChunk, SeeksAndReadsStayInsideTheChunk) {
	const std::vector<byte> four = chunk("TEXT", {5, 6, 7, 8});
	struct Seek {
		int32 from, offset;
		int whence;
		uint32 position;
	};
	const Seek seeks[] = {{3, 0, SEEK_SET, 0}, {0, 4, SEEK_SET, 4}, {2, -4, SEEK_END, 0}, {1, 0, SEEK_END, 4},
	                      {1, 2, SEEK_CUR, 3},  {3, -3, SEEK_CUR, 0}, {2, 1, 7, 2}};
	for (const Seek &s : seeks) {
		Klerm::MemoryChunk c(four.data());
		c.seek(s.from);
		c.seek(s.offset, s.whence);
		EXPECT_EQ(s.position, c.pos()) << s.from << " then " << s.offset << " from " << s.whence;
		EXPECT_EQ(s.position == 4, c.eos());
	}
	const std::vector<byte> empty = chunk("STOR", {});
	Klerm::MemoryChunk none(empty.data());
	EXPECT_TRUE(none.eos());
	none.seek(0, SEEK_END);
	none.seek(0);

	struct Fatal {
		const char *what;
		int32 offset;
		int whence;
		uint32 readSize;
		const char *message;
	};
	const Fatal fatals[] = {
	    {"one past the end", 5, SEEK_SET, 0, "compressed file  in wrong way(.|\n)*invalid seek request : 5 > 4 \\(delta == 5\\)"},
	    {"before the start", -1, SEEK_SET, 0, "invalid seek request"},
	    {"forwards from the end", 1, SEEK_END, 0, "invalid seek request"},
	    {"back from the end beyond the start", -5, SEEK_END, 0, "invalid seek request"},
	    {"a read of nothing", 0, SEEK_SET, 0xFFFF, "invalid buffer read request"},
	    {"a read past the end", 1, SEEK_SET, 4, "invalid buffer read request"},
	};
	for (const Fatal &f : fatals)
		EXPECT_EXIT(
		    {
			    Klerm::MemoryChunk c(four.data());
			    c.seek(f.offset, f.whence);
			    byte buffer[8];
			    if (f.readSize)
				    c.read(buffer, f.readSize == 0xFFFF ? 0 : f.readSize);
			    exit(0);
		    },
		    testing::ExitedWithCode(1), f.message)
		    << f.what;
	EXPECT_EXIT(Klerm::MemoryChunk(nullptr), testing::ExitedWithCode(1), "Chunk\\(\\) called with NULL pointer");
}

TEST(KlermSmushChunk, AChildRunningPastItsParentStops) {
	struct Case {
		const char *what;
		std::vector<byte> bytes;
	};
	std::vector<byte> huge = chunk("ANIM", concat({chunk("FRME", {1}), {'F', 'R', 'M', 'E', 0xFF, 0xFF, 0xFF, 0xF8}}));
	const Case cases[] = {
	    {"a size beyond the parent", chunk("ANIM", {'F', 'R', 'M', 'E', 0, 0, 0, 9, 1, 2})},
	    {"a header cut by the parent's end", chunk("ANIM", {'F', 'R', 'M', 'E', 0, 0})},
	    // 8 + the size would wrap round to a step back.
	    {"a size near 4 GB", huge},
	};
	for (const Case &c : cases) {
		EXPECT_EXIT(
		    {
			    Klerm::MemoryChunk root(c.bytes.data(), (uint32)c.bytes.size());
			    while (!root.eos())
				    delete root.subBlock();
			    exit(0);
		    },
		    testing::ExitedWithCode(1), "invalid seek request : ")
		    << c.what;
	}
	// A root larger than its buffer is refused at once.
	const std::vector<byte> cut = {'A', 'N', 'I', 'M', 0, 0, 1, 0, 1};
	EXPECT_EXIT(Klerm::MemoryChunk(cut.data(), (uint32)cut.size()), testing::ExitedWithCode(1), "invalid seek request");
}

TEST(KlermSmushChunk, AFileChildWhoseHeaderCrossesItsParentsEndIsReadThenStopsTheParent) {
	// The root holds 2 bytes; the child's header goes on in the file behind
	// it and gives a size of 1. The child is read from the file as it is, and
	// the parent's step past its 9 bytes is what fails.
	const Klerm::DetectorResult dr = KlermTarget::unstartedGame("ft", Klerm::GID_FT, 7, 0, Common::kPlatformPC);
	TestSystem system;
	TempGameDir dir;
	dir.writeFile("intro.san", std::vector<byte>{'A', 'N', 'I', 'M', 0, 0, 0, 2, 'F', 'R', 'M', 'E', 0, 0, 0, 1, 7});
	std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v7(&system, dr));
	EXPECT_EXIT(
	    {
		    Klerm::FileChunk root(e.get(), "intro.san");
		    delete root.subBlock();
		    exit(0);
	    },
	    testing::ExitedWithCode(1),
	    "compressed file intro.san in wrong way(.|\n)*invalid seek request : 9 > 2 \\(delta == 9\\)");
}

} // End of anonymous namespace
