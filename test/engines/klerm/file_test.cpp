#include <gtest/gtest.h>

#include "engines/klerm/file.h"
#include "test/engines/klerm/container_writer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/support/temp_dir.h"
#include "test/support/byte_writer.h"

#include <string.h>

#include <algorithm>

namespace {

using KlermTest::containerFile;

TEST(KlermFile, ScramblingByteIsUndoneOnRead) {
	TempDir dir("klerm");
	dir.writeFile("a.bin", std::vector<byte>{0x69, 0x00, 0x12});
	Klerm::KlermFile f;
	ASSERT_TRUE(f.open(dir.file("a.bin").c_str()));
	f.setEnc(0x69);
	byte buf[3];
	EXPECT_EQ(3u, f.read(buf, 3));
	EXPECT_EQ(0x00, buf[0]);
	EXPECT_EQ(0x69, buf[1]);
	EXPECT_EQ(0x7B, buf[2]);
	// The byte survives close and open.
	f.close();
	ASSERT_TRUE(f.open(dir.file("a.bin").c_str()));
	EXPECT_EQ(0x00, f.readByte());
}

// Rooms are read whole and unscrambled in words: every length and start,
// up to the file's end and past it, gives each byte XORed back.
TEST(KlermFile, ReadsOfEveryLengthAndStartUndoTheScramblingByte) {
	TempDir dir("klerm");
	std::vector<byte> plain(61);
	for (size_t i = 0; i < plain.size(); i++)
		plain[i] = (byte)(i * 37 + 5);
	std::vector<byte> scrambled = plain;
	for (byte &b : scrambled)
		b ^= 0xA7;
	dir.writeFile("a.bin", scrambled);
	Klerm::KlermFile f;
	ASSERT_TRUE(f.open(dir.file("a.bin").c_str()));
	f.setEnc(0xA7);
	for (uint32 start : {0u, 1u, 7u, 8u, 13u, 40u, 58u}) {
		for (uint32 length = 0; length <= 20; length++) {
			f.seek(start, SEEK_SET);
			byte buf[24];
			memset(buf, 0xEE, sizeof(buf));
			const uint32 expected = std::min<uint32>(length, (uint32)plain.size() - start);
			ASSERT_EQ(expected, f.read(buf, length)) << start << "+" << length;
			EXPECT_EQ(0, memcmp(buf, plain.data() + start, expected)) << start << "+" << length;
			// Nothing past what was read is touched.
			EXPECT_EQ(0xEE, buf[expected]) << start << "+" << length;
			f.clearIOFailed();
		}
	}
}

TEST(KlermFile, WindowOfAContainer) {
	TempDir dir("klerm");
	dir.writeFile("box.dat", containerFile({{"first.000", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
	                                                    {"second.001", {20, 21, 22, 23}}}));
	Klerm::KlermFile f;
	ASSERT_TRUE(f.open(dir.file("box.dat").c_str()));
	f.setEnc(0x55);
	ASSERT_TRUE(f.openSubFile("FIRST.000"));
	EXPECT_EQ(10u, f.size());
	EXPECT_EQ(0u, f.pos());

	// A read past the window's end is cut short and marks the failure.
	f.seek(6, SEEK_SET);
	byte buf[10];
	EXPECT_EQ(4u, f.read(buf, 10));
	EXPECT_EQ(7, buf[0]);  // the lookup left the scrambling off
	EXPECT_TRUE(f.ioFailed());
	EXPECT_TRUE(f.eof());

	f.seek(0, SEEK_END);
	EXPECT_EQ(10u, f.pos());
	f.seek(4, SEEK_END);
	EXPECT_EQ(6u, f.pos());
	EXPECT_EXIT(f.seek(-4, SEEK_END), testing::ExitedWithCode(1), "Assertion failed");

	ASSERT_TRUE(f.openSubFile("second.001"));
	EXPECT_EQ(20, f.readByte());
	EXPECT_FALSE(f.openSubFile("third.002"));

	// open removes the window.
	f.close();
	ASSERT_TRUE(f.open(dir.file("box.dat").c_str()));
	EXPECT_GT(f.size(), 14u);
}

TEST(KlermFile, InconsistentContainersFindNothing) {
	TempDir dir("klerm");
	struct Case {
		const char *what;
		std::vector<byte> bytes;
	};
	std::vector<byte> pastEnd = containerFile({{"first.000", {1, 2}}, {"second.001", {3}}});
	// The first record's data now ends beyond the file.
	pastEnd[pastEnd.size() - 80 + 7] = 0x7F;
	std::vector<byte> shortHeader = {0, 0, 0, 8};
	Case cases[] = {
		{"directory length not a multiple of 40", containerFile({{"second.001", {3}}}, 1)},
		{"record past the end", pastEnd},
		{"short header", shortHeader},
	};
	for (Case &c : cases) {
		dir.writeFile("box.dat", c.bytes);
		Klerm::KlermFile f;
		ASSERT_TRUE(f.open(dir.file("box.dat").c_str()));
		EXPECT_FALSE(f.openSubFile("second.001")) << c.what;
	}
}

// A record with no name is corrupt data the lookup does not step over.
TEST(KlermFile, ContainerRecordWithoutANameFailsItsAssertion) {
	TempDir dir("klerm");
	dir.writeFile("box.dat", containerFile({{"", {1, 2}}, {"second.001", {3}}}));
	Klerm::KlermFile f;
	ASSERT_TRUE(f.open(dir.file("box.dat").c_str()));
	EXPECT_EXIT(f.openSubFile("second.001"), testing::ExitedWithCode(1),
	            "Assertion failed file_name\\[0\\]");
}

TEST(KlermFile, WritingIsRefused) {
	TempDir dir("klerm");
	dir.writeFile("a.bin", std::vector<byte>{1});
	Klerm::KlermFile f;
	ASSERT_TRUE(f.open(dir.file("a.bin").c_str()));
	EXPECT_EXIT(f.write("x", 1), testing::ExitedWithCode(1), "KlermFile does not support writing!");
}

} // End of anonymous namespace
