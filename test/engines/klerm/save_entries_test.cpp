// The save-entry tables: one table describes a structure's saved members
// for both directions, each row in the save versions that have it, arrays
// of rows a stride apart, and placeholders of zeros.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/klerm/saveload.h"

#include <string.h>

#include <vector>

namespace {

using Klerm::SaveLoadEntry;
using Klerm::Serializer;

// The first four members differ in width from their file types in the table, so their rows must
// convert: wide has 32 bits here and 16 in the file, small one byte here and four there.
struct Record {
	int32 wide;
	uint32 unsignedWide;
	int16 narrow;
	byte small;
	uint16 rows[2][3];
	byte old;
	uint32 added;
};

// The rows stand in file order for saving and loading alike, so moving one changes the format. An
// array takes two rows: the first has its offset, types and versions, the second the 3 elements of
// a row, the 2 rows and the stride of 6 bytes.
const SaveLoadEntry kRecordEntries[] = {
	KLERM_SAVE_MEMBER(Record, wide, Klerm::sleInt16, 8, Klerm::CURRENT_VER),
	KLERM_SAVE_MEMBER(Record, unsignedWide, Klerm::sleUint16, 8, Klerm::CURRENT_VER),
	KLERM_SAVE_MEMBER(Record, narrow, Klerm::sleInt32, 8, Klerm::CURRENT_VER),
	KLERM_SAVE_MEMBER(Record, small, Klerm::sleUint32, 8, Klerm::CURRENT_VER),
	KLERM_SAVE_PLACEHOLDER(Klerm::sleUint32, 8, Klerm::CURRENT_VER),
	KLERM_SAVE_PLACEHOLDER(Klerm::sleUint32, 8, 50),
	// Two rows of three, one row's width apart.
	{(uint32)offsetof(Record, rows), Klerm::sleUint16 | Klerm::kSaveArrayRow, 2, 8, Klerm::CURRENT_VER},
	{3, 0, 2, (byte)sizeof(((Record *)0)->rows[0]), 0},
	KLERM_SAVE_MEMBER(Record, old, Klerm::sleByte, 8, 50),
	KLERM_SAVE_MEMBER(Record, added, Klerm::sleUint32, 51, Klerm::CURRENT_VER),
	KLERM_SAVE_END
};

// With no stream to read from, the serializer writes. The record comes by value, as
// saveLoadEntries takes a pointer it can also load through, and the bytes are copied out before
// the stream ends with the function.
std::vector<byte> save(Record r, uint32 version) {
	Klerm::MemoryWriteStream out;
	Serializer s(nullptr, &out, version);
	s.saveLoadEntries(&r, kRecordEntries);
	return std::vector<byte>(out.data(), out.data() + out.size());
}

Record load(const std::vector<byte> &bytes, uint32 version, bool *failed = nullptr) {
	Record r;
	// The fill marks what the load leaves alone: a skipped byte stays 0x5A and a skipped uint32
	// 0x5A5A5A5A, where zeros could pass for loaded values.
	memset(&r, 0x5A, sizeof(r));
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	Serializer s(&in, nullptr, version);
	s.saveLoadEntries(&r, kRecordEntries);
	if (failed)
		*failed = s.failed();
	return r;
}

Record sample() {
	Record r;
	memset(&r, 0, sizeof(r));
	// -2 as an int16 and 65534 as a uint16 are the same two bytes, FE FF, so only the row's file
	// type can tell them apart on loading.
	r.wide = -2;
	r.unsignedWide = 65534;
	r.narrow = -3;
	r.small = 200;
	for (int row = 0; row < 2; row++)
		for (int i = 0; i < 3; i++)
			r.rows[row][i] = (uint16)(1000 * (row + 1) + i);
	r.old = 9;
	r.added = 0x01020304;
	return r;
}

TEST(KlermSaveEntries, ARecordGoesOutInItsFileTypesAndComesBack) {
	const std::vector<byte> bytes = save(sample(), Klerm::CURRENT_VER);
	// int16, uint16, int32, uint32, the placeholder of the current version,
	// six uint16 and the added uint32; the rows up to version 50 are not
	// written.
	const std::vector<byte> want = {0xFE, 0xFF, 0xFE, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF, 200, 0, 0, 0, 0, 0, 0, 0,
	                                0xE8, 0x03, 0xE9, 0x03, 0xEA, 0x03, 0xD0, 0x07, 0xD1, 0x07, 0xD2, 0x07,
	                                0x04, 0x03, 0x02, 0x01};
	EXPECT_EQ(want, bytes);
	// Starts true, so that the false below must come from the serializer.
	bool failed = true;
	const Record r = load(bytes, Klerm::CURRENT_VER, &failed);
	EXPECT_FALSE(failed);
	EXPECT_EQ(-2, r.wide) << "an int16 is sign-extended";
	EXPECT_EQ(65534u, r.unsignedWide) << "a uint16 is not";
	EXPECT_EQ(-3, r.narrow);
	EXPECT_EQ(200, r.small);
	for (int row = 0; row < 2; row++)
		for (int i = 0; i < 3; i++)
			EXPECT_EQ(1000 * (row + 1) + i, r.rows[row][i]) << row << " " << i;
	EXPECT_EQ(0x5A, r.old) << "a row the version does not have keeps its value";
	EXPECT_EQ(0x01020304u, r.added);
}

TEST(KlermSaveEntries, AnOlderFileHoldsTheRowsOfItsVersion) {
	struct Case {
		uint32 version;
		size_t size;
		bool hasOld;
	};
	// Up to 50: the second placeholder and the old byte, no added value.
	const Case cases[] = {{40, 2 + 2 + 4 + 4 + 4 + 4 + 12 + 1, true}, {60, 2 + 2 + 4 + 4 + 4 + 12 + 4, false}};
	for (const Case &c : cases) {
		Record in = sample();
		const std::vector<byte> bytes = save(in, c.version);
		ASSERT_EQ(c.size, bytes.size()) << c.version;
		const Record r = load(bytes, c.version);
		EXPECT_EQ(c.hasOld ? 9 : 0x5A, r.old) << c.version;
		EXPECT_EQ(c.hasOld ? 0x5A5A5A5Au : 0x01020304u, r.added) << c.version;
		// The rows lie behind the placeholders, so this value comes out wrong if a load skips more
		// or fewer placeholder bytes than the save wrote.
		EXPECT_EQ(1002, r.rows[0][2]) << c.version;
	}
}

TEST(KlermSaveEntries, ArraysAndStructuresOfTheRecord) {
	// One row without a stride: the elements one after the other.
	const SaveLoadEntry table[] = {
		{0, Klerm::sleInt16 | Klerm::kSaveArrayRow, 4, 8, Klerm::CURRENT_VER},
		{3, 0, 1, 0, 0},
		KLERM_SAVE_END
	};
	// 70000 is 0x11170: its low 16 bits are 0x1170, or 4464, which is positive as an int16 too.
	int32 values[3] = {-1, 7, 70000};
	Klerm::MemoryWriteStream out;
	{
		Serializer s(nullptr, &out, Klerm::CURRENT_VER);
		s.saveLoadEntries(values, table);
	}
	ASSERT_EQ(6u, out.size());
	int32 back[3] = {0, 0, 0};
	Common::MemoryReadStream in(out.data(), out.size());
	Serializer s(&in, nullptr, Klerm::CURRENT_VER);
	s.saveLoadEntries(back, table);
	EXPECT_EQ(-1, back[0]);
	EXPECT_EQ(7, back[1]);
	EXPECT_EQ(70000 - 65536, back[2]) << "16 bits of the file keep the low bits, read signed";

	Record records[2] = {sample(), sample()};
	records[1].small = 17;
	Klerm::MemoryWriteStream two;
	{
		Serializer w(nullptr, &two, Klerm::CURRENT_VER);
		w.saveLoadArrayOfStructs(records, 2, sizeof(Record), kRecordEntries);
	}
	// In the file the records follow each other without a gap, 32 bytes each; sizeof(Record) is
	// the step in memory only.
	ASSERT_EQ(2 * save(sample(), Klerm::CURRENT_VER).size(), two.size());
	Record loaded[2];
	Common::MemoryReadStream twoIn(two.data(), two.size());
	Serializer r(&twoIn, nullptr, Klerm::CURRENT_VER);
	r.saveLoadArrayOfStructs(loaded, 2, sizeof(Record), kRecordEntries);
	EXPECT_EQ(200, loaded[0].small);
	EXPECT_EQ(17, loaded[1].small);
}

// EXPECT_EXIT runs its statement in a child process, so an error that ends the program there
// leaves this one and its streams as they were for the next check. The third argument is the width
// of a value in memory, the fourth its file type.
TEST(KlermSaveEntries, ATableOfAnInvalidSizeOrTypeIsAnError) {
	int32 value = 0;
	Klerm::MemoryWriteStream out;
	Serializer w(nullptr, &out, Klerm::CURRENT_VER);
	EXPECT_EXIT(w.saveArrayOf(&value, 1, 3, Klerm::sleInt16), testing::ExitedWithCode(1), "saveArrayOf: invalid size 3");
	EXPECT_EXIT(w.saveArrayOf(&value, 1, 4, 6), testing::ExitedWithCode(1), "saveArrayOf: invalid filetype 6");
	const byte bytes[4] = {};
	Common::MemoryReadStream in(bytes, 4);
	Serializer r(&in, nullptr, Klerm::CURRENT_VER);
	EXPECT_EXIT(r.loadArrayOf(&value, 1, 4, 0), testing::ExitedWithCode(1), "loadArrayOf: invalid filetype 0");
	EXPECT_EXIT(r.loadArrayOf(&value, 1, 8, Klerm::sleByte), testing::ExitedWithCode(1), "loadArrayOf: invalid size 8");
}

} // End of anonymous namespace
