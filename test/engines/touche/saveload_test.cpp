// Loading a saved game from what the save folder holds: a file as the
// engine wrote it, one packed in a form that does not tell its unpacked
// size, and one larger than any save.

#include <gtest/gtest.h>
#include <zlib.h>

#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <string>

using namespace ToucheFixture;

namespace {

// Each test takes the bytes of a real save, often changes some of them, writes them under the file
// name the engine gives a slot, and has the engine restore that slot. SaveLayout finds where a
// part of the file lies, and the little-endian helpers read or patch it there. Between saving and
// loading, the tests overwrite the engine's fields with other values, so that what is seen
// afterwards shows whether the file was applied. Refused files are judged by the return value, the
// warnings and mostly by a field that must keep its value.
Bytes zlibPacked(const Bytes &plain) {
	uLongf size = compressBound(plain.size());
	Bytes packed(size);
	EXPECT_EQ(Z_OK, compress(packed.data(), &size, plain.data(), plain.size()));
	// compress has replaced the worst-case size with the number of bytes it wrote; without the
	// cut, the file would end in unused zero bytes.
	packed.resize(size);
	return packed;
}

TEST(ToucheSaveLoad, ASaveLoadsWhateverItsStreamSaysOfItsSizeAndAnOversizedOneIsRefused) {
	const FixtureGame small = smallFixtureGame();
	Rig rig(&toucheTestSystem(), &small);
	Touche::ToucheEngine *e = rig.engine.get();
	e->_keyCharsTable[0].money = 23;
	const Bytes plain = savedGameBytes(rig, 1, "money");
	ASSERT_GT(plain.size(), 40u);
	Bytes oversized = plain;
	// One byte more than 1 MiB (1048577). The front is still a complete save, so a refusal can
	// come from the length alone; and because the padding is zeros, the packed form stays small
	// and goes past the limit only once unpacked.
	oversized.resize((1 << 20) + 1, 0);

	struct Case {
		const char *what;
		Bytes file;
		bool loads;
	} cases[] = {
		{ "as written", plain, true },
		{ "packed without its size", zlibPacked(plain), true },
		{ "past the largest save", oversized, false },
		{ "packed, past the largest save", zlibPacked(oversized), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		rig.saves->writeFile(std::string(e->makeGameStateFileName(3, false).c_str()), c.file);
		// Differs from the saved 23, and is set again for each case, since a case that loaded
		// leaves 23 behind.
		e->_keyCharsTable[0].money = 5;
		EXPECT_EQ(c.loads, e->restoreGameState(3));
		EXPECT_EQ(c.loads ? 23 : 5, e->_keyCharsTable[0].money);
	}
}

enum {
	// 4 bytes of version and 32 of description, the last of which is its terminating 0.
	kHeaderBytes = 36,
	// The distance between two records: the one of key character k starts k * 302 bytes into the
	// block.
	kKeyCharBytes = 302,
	// Where a key character's stack position lies in its record: 104
	// 16-bit fields come before it.
	kStackPositionAt = 208
};

// The low byte comes first. Nothing checks the range, so at + 1 must lie inside b.
uint16 le16At(const Bytes &b, size_t at) { return b[at] | (b[at + 1] << 8); }

// Keeps the low 16 bits: 300 (0x012C) is stored as 2C 01. Both bytes must already exist, as b is
// not grown.
void putLE16(Bytes &b, size_t at, int v) {
	b[at] = v & 0xFF;
	b[at + 1] = (v >> 8) & 0xFF;
}

// The value is shifted as unsigned, so a negative one is stored in two's complement: -40 becomes
// D8 FF FF FF.
void putLE32(Bytes &b, size_t at, int32 v) {
	for (int i = 0; i < 4; ++i)
		b[at + i] = (byte)((uint32)v >> (8 * i));
}

// Offsets of the parts of a saved game, found through its table counts.
struct SaveLayout {
	size_t updateLog, flags, keyChars;
	// The tables vary in length, so the offsets hold just for the save they were computed from.
	// Work them out again if a table count in the bytes changes.
	explicit SaveLayout(const Bytes &b) {
		// Record sizes of the five tables in file order; the order matters, since each count is
		// found by stepping over the tables before it.
		const int recordBytes[5] = { 42, 20, 20, 10, 8 };
		// Between header and tables lie 12 bytes of single fields, among them the music number at
		// 2 and the scroll at 6 and 8.
		size_t pos = kHeaderBytes + 12;
		// A table is a 16-bit count and then its records: two records of 42 bytes move pos by 2 +
		// 84 = 86, and an empty table still by 2.
		for (int r : recordBytes)
			pos += 2 + le16At(b, pos) * r;
		updateLog = pos;
		// The update log takes 200 bytes, and another 28 lie between it and the flags.
		flags = updateLog + 200 + 7 * 4;
		// The file holds flags 0 to 1023 as 16-bit values (2048 bytes), followed by 206 more
		// 16-bit values (412 bytes) before the first key character.
		keyChars = flags + 1024 * 2 + (100 + 100 + 6) * 2;
	}
};

class ToucheSaveTest : public ::testing::Test {
protected:
	void write(int slot, const Bytes &file) {
		rig.saves->writeFile(std::string(e->makeGameStateFileName(slot, false).c_str()), file);
	}
	// Slot 7 is fixed because expected warnings name it, by index or by file name. The tests save
	// to other slots, so their source file is not overwritten.
	bool load(const Bytes &file) {
		write(7, file);
		return e->restoreGameState(7);
	}

	Rig rig{ &toucheTestSystem() };
	// Must stay below rig: members are initialised in the order they are declared, and this one
	// reads rig.
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST_F(ToucheSaveTest, TheHeaderHoldsTheVersionAndAtMost31CharactersOfTheDescription) {
	// 36 characters, so the stored text has to break off after the "4".
	const char *longDescription = "abcdefghijklmnopqrstuvwxyz0123456789";
	const Bytes b = savedGameBytes(rig, 2, longDescription);
	ASSERT_GT(b.size(), 40u);
	EXPECT_EQ(Bytes({ 6, 0, 0, 0 }), Bytes(b.begin(), b.begin() + 4));
	EXPECT_EQ(std::string(longDescription, 31), std::string((const char *)&b[4]));
	EXPECT_EQ(0, b[4 + 31]);
	EXPECT_EQ(Bytes({ 0xAA, 0x55, 0xAA, 0x55 }), Bytes(b.end() - 4, b.end()));
	// The slot list reads the description back.
	char title[33];
	// Filled with a character other than 0, so that a missing terminator would show in the
	// comparison.
	memset(title, 'x', sizeof(title));
	e->readGameStateTitle(2, title, 32);
	EXPECT_EQ(std::string(longDescription, 31), std::string(title));
	// A slot with no file leaves the buffer as it was.
	memset(title, 'x', sizeof(title));
	title[32] = 0;
	e->readGameStateTitle(9, title, 32);
	EXPECT_EQ(std::string(32, 'x'), std::string(title));
}

TEST_F(ToucheSaveTest, ATableOf0xFFFFRecordsIsFatalNamingTheFileAndLineOfTheCheck) {
	// The statement runs in a child process, so the enlarged table does not stay behind in this
	// one. 0xFFFF is the smallest count that breaks the condition, and the pattern asks for a line
	// number of 2 or more.
	EXPECT_DEATH({
		e->_programPointsTable.resize(0xFFFF);
		e->storeGameState(3, "full");
	}, "Assertion failed count < 0xFFFF \\(engines/touche/saveload[^,]*, ([2-9]|[1-9][0-9]+)\\)");
}

TEST_F(ToucheSaveTest, VersionsAbove5LoadAndOlderOnesAreRefusedUnchanged) {
	e->_keyCharsTable[0].money = 31;
	const Bytes good = savedGameBytes(rig, 1, "v");
	struct Case { int version; bool loads; const char *warning; } cases[] = {
		{ 6, true, "" },
		{ 7, true, "" },
		{ 5, false, "Unsupported gamestate version 5 (index 7)" },
		{ 0, false, "Unsupported gamestate version 0 (index 7)" },
	};
	for (const Case &c : cases) {
		Bytes b = good;
		// Just the version is patched; the rest stays as saved, so a difference between the cases
		// comes from this field.
		putLE32(b, 0, c.version);
		e->_keyCharsTable[0].money = 2;
		expectWarning([&] { EXPECT_EQ(c.loads, load(b)) << c.version; }, c.warning);
		EXPECT_EQ(c.loads ? 31 : 2, e->_keyCharsTable[0].money) << c.version;
	}
	// No file at all: false, silently.
	expectWarning([&] { EXPECT_FALSE(e->restoreGameState(42)); }, "");
}

TEST_F(ToucheSaveTest, AFileCutShortIsReportedAsUnreadableAndAsCorrupted) {
	e->_keyCharsTable[0].money = 31;
	const Bytes good = savedGameBytes(rig, 1, "cut");
	const std::string name = std::string(e->makeGameStateFileName(7, false).c_str());
	// The first length drops exactly the four closing bytes AA 55 AA 55, the second ends halfway,
	// and the third keeps the header and four bytes more.
	for (size_t keep : { good.size() - 4, good.size() / 2, (size_t)40 }) {
		SCOPED_TRACE(keep);
		e->_keyCharsTable[0].money = 2;
		// Captured by hand because two messages are looked for in the output of one load.
		testing::internal::CaptureStderr();
		EXPECT_FALSE(load(Bytes(good.begin(), good.begin() + keep)));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("Can't read file '" + name + "'")) << err;
		EXPECT_NE(std::string::npos, err.find("Corrupted gamestate data")) << err;
	}
}

TEST_F(ToucheSaveTest, AFileCutWithinItsVersionFieldIsJudgedByTheVersionItsBytesGive) {
	// The version is read as a 16-bit number whose missing bytes are 0: an
	// empty file gives version 0, refused as old; a file that breaks off
	// after a 6 gives version 6 and is a save cut short, reported as
	// unreadable and as corrupted. Either way the game stays as it was.
	const std::string name = std::string(e->makeGameStateFileName(7, false).c_str());
	struct Case {
		const char *what;
		Bytes file;
		std::vector<std::string> warnings;
	} cases[] = {
		{ "empty", {}, { "Unsupported gamestate version 0 (index 7)" } },
		{ "one byte of version 5", { 5 }, { "Unsupported gamestate version 5 (index 7)" } },
		{ "one byte of version 6", { 6 }, { "Can't read file '" + name + "'", "Corrupted gamestate data" } },
		{ "two bytes", { 6, 0 }, { "Can't read file '" + name + "'", "Corrupted gamestate data" } },
		{ "three bytes", { 6, 0, 0 }, { "Can't read file '" + name + "'", "Corrupted gamestate data" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		e->_keyCharsTable[0].money = 2;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(load(c.file));
		const std::string err = testing::internal::GetCapturedStderr();
		for (const std::string &w : c.warnings)
			EXPECT_NE(std::string::npos, err.find(w)) << err;
		EXPECT_EQ(2, e->_keyCharsTable[0].money);
	}
}

TEST_F(ToucheSaveTest, SuspendedScriptsComeBackWithTheirStacks) {
	Touche::KeyChar &busy = e->_keyCharsTable[1];
	Touche::KeyChar &idle = e->_keyCharsTable[2];
	// The stack grows downwards and size - 1 means empty, so size - 3 says that the two cells
	// above it, size - 2 and size - 1, are in use.
	busy.scriptTop = Touche::kKeyCharStackSize - 3;
	busy.scriptStack[Touche::kKeyCharStackSize - 2] = 5;
	busy.scriptStack[Touche::kKeyCharStackSize - 1] = 6;
	busy.scriptResume = 77;
	busy.scriptDelay = 4;
	busy.awaitedKeyChar = 2;
	busy.awaitedState[1] = 3;
	idle.scriptTop = Touche::kKeyCharStackSize - 1;
	const Bytes b = savedGameBytes(rig, 1, "stacks");
	const SaveLayout layout(b);
	auto storedPosition = [&](int k) {
		const size_t at = layout.keyChars + k * kKeyCharBytes + kStackPositionAt;
		// The top byte is widened to unsigned before the shift, so that a set sign bit does not
		// overflow an int; the cast back then gives the negative position.
		return (int32)(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((uint32)b[at + 3] << 24));
	};
	// The file holds scriptTop relative to an empty stack: (size - 3) - (size - 1) = -2, and 0 for
	// the idle script.
	EXPECT_EQ(-2, storedPosition(1));
	EXPECT_EQ(0, storedPosition(2));

	// Wipes what was saved, so that the values checked below must come from the file.
	busy.scriptTop = idle.scriptTop = 10;
	busy.scriptStack[Touche::kKeyCharStackSize - 2] = busy.scriptStack[Touche::kKeyCharStackSize - 1] = 0;
	busy.scriptResume = busy.scriptDelay = busy.awaitedKeyChar = busy.awaitedState[1] = 0;
	ASSERT_TRUE(load(b));
	EXPECT_EQ(Touche::kKeyCharStackSize - 3, busy.scriptTop);
	EXPECT_EQ(5, busy.scriptStack[Touche::kKeyCharStackSize - 2]);
	EXPECT_EQ(6, busy.scriptStack[Touche::kKeyCharStackSize - 1]);
	EXPECT_EQ(77, busy.scriptResume);
	EXPECT_EQ(4, busy.scriptDelay);
	EXPECT_EQ(2, busy.awaitedKeyChar);
	EXPECT_EQ(3, busy.awaitedState[1]);
	EXPECT_EQ(Touche::kKeyCharStackSize - 1, idle.scriptTop);

	// A position outside the stack is never used as a cell: that script
	// starts over on an empty stack.
	for (int32 bad : { 1, -40, -100000 }) {
		Bytes broken = b;
		// Key character 1's position lies 302 + 208 = 510 bytes into the block. An empty stack is
		// 0 and used cells count downwards, so 1 is too high and the other two are too low.
		putLE32(broken, layout.keyChars + 1 * kKeyCharBytes + kStackPositionAt, bad);
		busy.scriptStart = 12;
		expectWarning([&] { EXPECT_TRUE(load(broken)) << bad; }, "Saved stack position");
		EXPECT_EQ(Touche::kKeyCharStackSize - 1, busy.scriptTop) << bad;
	}
}

TEST_F(ToucheSaveTest, TheScrollComesFromTheHeaderFieldsAndHighFlagsStayAsTheyWere) {
	e->_flagsTable[Touche::kFlagScrollX] = 120;
	e->_flagsTable[Touche::kFlagScrollY] = 8;
	e->_flagsTable[900] = 9;
	e->_flagsTable[1500] = 15;
	Bytes b = savedGameBytes(rig, 1, "scroll");
	const SaveLayout layout(b);
	EXPECT_EQ(120, le16At(b, kHeaderBytes + 6));
	EXPECT_EQ(8, le16At(b, kHeaderBytes + 8));
	// The flags block says otherwise: the header fields win.
	putLE16(b, layout.flags + Touche::kFlagScrollX * 2, 300);
	putLE16(b, layout.flags + Touche::kFlagScrollY * 2, 30);
	e->_flagsTable[Touche::kFlagScrollX] = e->_flagsTable[Touche::kFlagScrollY] = 0;
	e->_flagsTable[900] = 0;
	// Flag 1500 lies beyond the 1024 flags in the file, so the load must leave this 44 and not
	// bring back the 15 held when saving.
	e->_flagsTable[1500] = 44;
	ASSERT_TRUE(load(b));
	EXPECT_EQ(120, e->_flagsTable[Touche::kFlagScrollX]);
	EXPECT_EQ(8, e->_flagsTable[Touche::kFlagScrollY]);
	EXPECT_EQ(9, e->_flagsTable[900]);
	EXPECT_EQ(44, e->_flagsTable[1500]);
}

TEST_F(ToucheSaveTest, TheMusicPlayingWhenSavedIsRequestedOnLoad) {
	e->_playingMusicNum = 5;
	const Bytes b = savedGameBytes(rig, 1, "music");
	EXPECT_EQ(5, le16At(b, kHeaderBytes + 2));
	// Cleared so that the 5 expected after the load has to come from the saved field.
	e->_requestedMusicNum = 0;
	ASSERT_TRUE(load(b));
	EXPECT_EQ(5, e->_requestedMusicNum);
	EXPECT_EQ(5, e->_playingMusicNum);
}

TEST(ToucheSaveAreas, TheUpdateLogReplaysItsAreasInTheirOrderAndTablesOfAnotherReleaseAreNotApplied) {
	// Two one-pixel areas paste different backdrop pixels onto one spot.
	const int destX = 600, destY = 50;
	int source[2][2] = { { -1, -1 }, { -1, -1 } };
	const byte original = fixtureBackdropPixel(destX, destY);
	for (int x = 0, found = 0; x < kFixtureBackdropWidth && found < 2; ++x) {
		const byte p = fixtureBackdropPixel(x, 300);
		// The original pixel and the two sources must all differ in value, or the final pixel
		// could not tell which area was pasted last.
		if (p == 0 || p == original || (found == 1 && p == fixtureBackdropPixel(source[0][0], 300)))
			continue;
		source[found][0] = x;
		source[found][1] = 300;
		++found;
	}
	// The second source is filled only after the first, so this one check covers both.
	ASSERT_NE(-1, source[1][0]);
	FixtureGame game = fixtureGame();
	Program p = fixtureProgram(90);
	p.areas = { { { destX, destY, 1, 1 }, source[0][0], source[0][1], 7, 0, 0, 0 },
		{ { destX, destY, 1, 1 }, source[1][0], source[1][1], 8, 0, 0, 0 } };
	// The changed program has to be in place before the rig is built from the game.
	game.data.resources[{ Touche::kResProgram, 90 }] = programBytes(p);
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	ASSERT_EQ(2u, e->_programAreasTable.size());
	const byte first = fixtureBackdropPixel(source[0][0], source[0][1]);
	const byte second = fixtureBackdropPixel(source[1][0], source[1][1]);

	struct Case {
		const char *what;
		std::vector<int> ids;
		byte expected;
	} cases[] = {
		{ "7 then 8", { 7, 8 }, second },
		{ "8 then 7", { 8, 7 }, first },
		{ "nothing logged", {}, original },
	};
	for (const Case &c : cases) {
		// Byte 0 of the log is the next free index and entries start at 1: an empty log has 1
		// there, and two logged areas make it 3.
		e->clearRoomAreaUpdateLog();
		for (int id : c.ids)
			e->updateRoomAreas(id, 0);
		const Bytes b = savedGameBytes(rig, 1, "areas");
		// Spoils the spot after saving. For "7 then 8" it now shows area 7's pixel, so the
		// expected one can only return through the load; with nothing logged, the load must bring
		// back the original backdrop.
		e->updateRoomAreas(c.ids.empty() ? 7 : c.ids[0], 0);
		rig.saves->writeFile(std::string(e->makeGameStateFileName(4, false).c_str()), b);
		ASSERT_TRUE(e->restoreGameState(4)) << c.what;
		EXPECT_EQ(c.expected, e->_backdropPixels[destY * e->_backdropWidth + destX]) << c.what;
		// The replay logs nothing a second time.
		EXPECT_EQ((int)c.ids.size() + 1, e->_roomAreaUpdateLog[0]) << c.what;
	}

	// A saved area table of another length is not laid over the program's.
	e->setRoomAreaState(7, 3);
	Bytes b = savedGameBytes(rig, 1, "areas");
	// The same walk as in SaveLayout, stopped at the third table: hit boxes of 42 bytes, then
	// backgrounds of 20, then the areas.
	const size_t hitBoxes = kHeaderBytes + 12;
	const size_t backgrounds = hitBoxes + 2 + le16At(b, hitBoxes) * 42;
	const size_t areas = backgrounds + 2 + le16At(b, backgrounds) * 20;
	ASSERT_EQ(2, le16At(b, areas));
	e->setRoomAreaState(7, 0);
	// First the untouched file, to show that a table of matching length does bring back state 3.
	ASSERT_TRUE(e->restoreGameState(1));
	EXPECT_EQ(3, e->_programAreasTable[0].state);
	// Dropping the second record and telling one: the program's stay.
	b.erase(b.begin() + areas + 2 + 20, b.begin() + areas + 2 + 40);
	// The count must agree with the record just erased, or the tables after it would be read from
	// the wrong offset.
	putLE16(b, areas, 1);
	rig.saves->writeFile(std::string(e->makeGameStateFileName(5, false).c_str()), b);
	expectWarning([&] { EXPECT_TRUE(e->restoreGameState(5)); }, "does not match");
	// The load before this left state 3 in the engine, so 0 shows that the program's own value is
	// back and neither the old state nor the file's was kept.
	EXPECT_EQ(0, e->_programAreasTable[0].state);
}

TEST(ToucheSaveAreas, ASavedUpdateLogWhoseNextIndexIs200ReplaysEntries1To199) {
	// Two one-pixel areas paste different backdrop pixels onto one spot.
	const int destX = 600, destY = 50;
	const byte original = fixtureBackdropPixel(destX, destY);
	int sourceX[2] = { -1, -1 };
	for (int x = 0, found = 0; x < kFixtureBackdropWidth && found < 2; ++x) {
		const byte px = fixtureBackdropPixel(x, 300);
		if (px == 0 || px == original || (found == 1 && px == fixtureBackdropPixel(sourceX[0], 300)))
			continue;
		sourceX[found++] = x;
	}
	ASSERT_NE(-1, sourceX[1]);
	FixtureGame game = fixtureGame();
	Program p = fixtureProgram(90);
	p.areas = { { { destX, destY, 1, 1 }, sourceX[0], 300, 7, 0, 0, 0 },
		{ { destX, destY, 1, 1 }, sourceX[1], 300, 8, 0, 0, 0 } };
	game.data.resources[{ Touche::kResProgram, 90 }] = programBytes(p);
	Rig rig(&toucheTestSystem(), &game);
	Touche::ToucheEngine *e = rig.engine.get();
	ASSERT_EQ(2u, e->_programAreasTable.size());

	// Byte 0 one past the last entry the log can hold: every byte of the
	// 200 is inside the log, so entries 1 to 199 are all replayed, the
	// last one (area 8) pasted last.
	e->clearRoomAreaUpdateLog();
	// Saved with an empty log, just to get a well-formed file whose log bytes can then be
	// replaced.
	Bytes b = savedGameBytes(rig, 1, "log");
	const SaveLayout layout(b);
	b[layout.updateLog] = 200;
	for (int i = 1; i < 200; ++i)
		b[layout.updateLog + i] = 0;
	b[layout.updateLog + 1] = 7;
	// Areas 7 and 8 are the program's only ones, so the zeros between match none. If the replay
	// stopped before entry 199, area 7's pixel would be left on the spot.
	b[layout.updateLog + 199] = 8;
	rig.saves->writeFile(std::string(e->makeGameStateFileName(4, false).c_str()), b);
	ASSERT_TRUE(e->restoreGameState(4));
	EXPECT_EQ(fixtureBackdropPixel(sourceX[1], 300), e->_backdropPixels[destY * e->_backdropWidth + destX]);
	// The log itself must come back whole as well, with its full index and its last entry.
	EXPECT_EQ(200, e->_roomAreaUpdateLog[0]);
	EXPECT_EQ(8, e->_roomAreaUpdateLog[199]);
}

} // End of anonymous namespace
