// Encoded pointers: a script value names a block and an offset in it.

#include <gtest/gtest.h>

#include "engines/sword2/memory.h"

#include <string.h>

#include <string>

using Sword2::MemoryManager;

TEST(Sword2Memory, PointersEncodeAsBlockAndOffset) {
	MemoryManager mem(nullptr);
	EXPECT_EQ(0u, mem.encodePointer(nullptr));
	EXPECT_EQ(nullptr, mem.decodePointer(0));

	byte *a = mem.allocBlock(100, 1);
	byte *b = mem.allocBlock(50, 2);
	EXPECT_EQ(2, mem.blockCount());
	EXPECT_EQ(150u, mem.bytesInUse());
	// Block 0 is handed out first, so its values start at 1 << 22.
	EXPECT_EQ((1u << 22) | 0, mem.encodePointer(a));
	EXPECT_EQ((1u << 22) | 99, mem.encodePointer(a + 99));
	// Block 1 encodes as (1 + 1) << 22, so b + 7 becomes 0x800007. The added one keeps offset 0 of
	// block 0 distinct from 0, the null value.
	EXPECT_EQ((2u << 22) | 7, mem.encodePointer(b + 7));
	EXPECT_EQ(a + 99, mem.decodePointer(mem.encodePointer(a + 99)));
	EXPECT_EQ(b + 49, mem.decodePointer(mem.encodePointer(b + 49)));
}

TEST(Sword2Memory, FreedNumbersAreReusedFirst) {
	MemoryManager mem(nullptr);
	mem.allocBlock(10, 1);
	byte *b = mem.allocBlock(10, 2);
	mem.allocBlock(10, 3);
	mem.freeBlock(b);
	byte *d = mem.allocBlock(20, 4);
	// b held number 1, which encodes as 2 << 22. The new block takes that number rather than the
	// unused 3, and the bytes in use become 10 + 10 + 20.
	EXPECT_EQ(2u << 22, mem.encodePointer(d));
	EXPECT_EQ(3, mem.blockCount());
	EXPECT_EQ(40u, mem.bytesInUse());
}

TEST(Sword2Memory, FreeingTwiceWarnsAndKeepsTheCounts) {
	MemoryManager mem(nullptr);
	byte *a = mem.allocBlock(10, 1);
	mem.allocBlock(10, 2);
	mem.freeBlock(a);
	// Capturing has to start before the second free, or its warning would be missed.
	testing::internal::CaptureStderr();
	mem.freeBlock(a);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Freeing non-allocated pointer"));
	EXPECT_EQ(1, mem.blockCount());
	EXPECT_EQ(10u, mem.bytesInUse());
}

TEST(Sword2Memory, TextsStopAtTheEndOfTheirBlock) {
	MemoryManager mem(nullptr);
	// The four letters fill the block with no terminating zero, so only the block's size can end
	// the text; from offset 2 that leaves two characters.
	byte *a = mem.allocBlock(4, 1);
	memcpy(a, "abcd", 4);
	EXPECT_STREQ("abcd", mem.decodeText(mem.encodePointer(a)).c_str());
	EXPECT_STREQ("cd", mem.decodeText(mem.encodePointer(a + 2)).c_str());
}

TEST(Sword2MemoryDeathTest, BadPointersAndTheBlockLimitAreFatal) {
	// Each statement dies in a child process, so it builds its own manager. a + 16 is one past the
	// last byte and belongs to no block.
	EXPECT_DEATH({
		MemoryManager mem(nullptr);
		byte *a = mem.allocBlock(16, 1);
		mem.encodePointer(a + 16);
	}, "Assertion failed idx != -1");
	// 5 << 22 names block 4, which a new manager has not handed out.
	EXPECT_DEATH({
		MemoryManager mem(nullptr);
		mem.decodePointer(5u << 22);
	}, "Assertion failed _memBlocks\\[id\\].ptr \\(engines/sword2/memory");
	// A block number beyond the table is no live block either.
	EXPECT_DEATH({
		MemoryManager mem(nullptr);
		mem.decodePointer(0xffc00000u);
	}, "Assertion failed _memBlocks\\[id\\].ptr \\(engines/sword2/memory");
	EXPECT_DEATH({
		MemoryManager mem(nullptr);
		byte *a = mem.allocBlock(16, 1);
		mem.decodePointer(mem.encodePointer(a) + 16);
	}, "Assertion failed offset < _memBlocks\\[id\\].size");
	// Offset 10 is valid by itself in 16 bytes, but the 8 bytes asked for would end at 18.
	EXPECT_DEATH({
		MemoryManager mem(nullptr);
		byte *a = mem.allocBlock(16, 1);
		mem.decodePointer(mem.encodePointer(a + 10), 8);
	}, "runs past its block");
	EXPECT_DEATH({
		MemoryManager mem(nullptr);
		for (int i = 0; i < 1000; i++)
			mem.allocBlock(1, 0);
	}, "Assertion failed _idStackPtr > 0");
}
