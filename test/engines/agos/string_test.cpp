// Text resources: resident and file texts by id, the two alternating
// buffers, the speech widths, and the names shown for hit areas and items.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <cstdio>
#include <memory>
#include <string>

using namespace AGOSFixture;

namespace {

enum { opDefWindow = 229, opWindow = 230 };

class AgosStringTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	// Elvira 1 with the strings "cellar" and "lamp", the lamp 3 an object
	// named 1 and item 4 without an object record; window 1 is open for
	// the name line.
	AGOS::AGOSEngine *load(int gameId = AGOS::kGameIdElvira1) {
		const int type = releaseRow(gameId)->gameType;
		Database db(type);
		db.strings = { "cellar", "lamp" };
		db.place(3, 2);
		db.place(4, 2);
		db.item(3).nameText = 1;
		db.item(3).properties = { type == AGOS::kGameTypeElvira1 ? db.objectE1(1, 0, 1, 0) : db.object(0, {}, 1) };
		Script open(AGOS::kGameTypeElvira1);
		open.op(opDefWindow).word(1).word(2).word(16).word(40).word(1).word(0).word(1500);
		open.op(opWindow).word(1).end();
		if (gameId == AGOS::kGameIdElvira1)
			db.subroutines = { { 101, { Line(open) } } };
		_engine = makeEngine(&_system, releaseRow(gameId));
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		if (gameId == AGOS::kGameIdElvira1)
			_engine->runSubroutine(_engine->getSubroutineByID(101));
		return _engine.get();
	}

	// TEXT01 holds ids 0x8000 to 0x8002, TEXT02 0x8003 and 0x8004; each
	// file has one text more than its range, as the games' files do.
	void writeTexts(TempGameDir &dir) {
		const std::vector<uint8_t> strip = stripList({ { "TEXT01", 0x8003 }, { "TEXT02", 0x8005 } });
		_engine->setStrippedText(strip.data(), (uint32)strip.size());
		dir.writeFile("TEXT01", textFile({ "one", "two", "three", "spare" }));
		dir.writeFile("TEXT02", textFile({ "four", "five", "spare" }));
	}

	std::string str(uint id) { return (const char *)_engine->fetchString(id); }

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosStringTest, IdsFromTheLocalRangeComeFromTheirTextFile) {
	TempGameDir dir("agos");
	AGOS::AGOSEngine *e = load();
	writeTexts(dir);
	const struct {
		uint id;
		const char *text;
	} cases[] = {
		{ 1, "lamp" },
		{ 0x8000, "one" },
		{ 0x8002, "three" },
		// A file's bound is the next file's first id.
		{ 0x8003, "four" },
		{ 0x8004, "five" },
		// Back to the first file, which is loaded again.
		{ 0x8001, "two" },
		{ 0, "cellar" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.text, str(c.id)) << std::hex << c.id;
	// Only one text file is held at a time, and on the table heap.
	EXPECT_GT(e->tableHeapUsed(), 0u);
}

// A text file that holds exactly the ids of its range, from the previous
// bound up to its own, serves every one of them.
TEST_F(AgosStringTest, ATextFileHoldingJustItsRangeServesItsLastText) {
	TempGameDir dir("agos");
	load();
	const std::vector<uint8_t> strip = stripList({ { "TEXT01", 0x8002 } });
	_engine->setStrippedText(strip.data(), (uint32)strip.size());
	dir.writeFile("TEXT01", textFile({ "one", "two" }));
	// A refused file ends the game; the texts are checked where it may.
	EXPECT_EXIT(exit(str(0x8001) == "two" && str(0x8000) == "one" ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

// A text file short of a text of its range ends the game with a clear
// message rather than reading past the file.
TEST_F(AgosStringTest, ATextFileShortOfItsRangeEndsTheGame) {
	TempGameDir dir("agos");
	load();
	const std::vector<uint8_t> strip = stripList({ { "TEXT01", 0x8002 } });
	_engine->setStrippedText(strip.data(), (uint32)strip.size());
	dir.writeFile("TEXT01", textFile({ "one" }));
	EXPECT_DEATH(str(0x8000), "'TEXT01' holds fewer than 2 texts");
}

// The CD releases of Simon keep their table and text files in the bundle:
// table file n at entry n - 1 past the subroutine base (394, 395), text
// file n past the text base (365, 375).
TEST_F(AgosStringTest, TheCdReleasesKeepTheirTableAndTextFilesInTheBundle) {
	struct Case {
		int gameId;
		unsigned tableEntry, textEntry;
	} cases[] = { { AGOS::kGameIdSimon1Talkie, 394 + 3 - 1, 365 + 5 - 1 }, { AGOS::kGameIdSimon2Talkie, 395 + 3 - 1, 375 + 5 - 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameId);
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId, Common::kPlatformPC);
		ASSERT_NE(nullptr, row);
		const int type = row->gameType;
		ReleaseFiles game(row);
		game.database.strings = { "" };
		game.database.item(2);
		game.tableNames = { { "TABLES03", { { 300, 300 } } } };
		game.strips = { { "TEXT05", 0x8002 } };
		const std::vector<uint8_t> table = tableFile(type, { { 300, { Line(Script(type).op(42).byteArg(7).word(77).end()) } } });
		game.extraFiles[row->gameType == AGOS::kGameTypeSimon1 ? "simon.gme" : "simon2.gme"] =
			bundleFile({ { c.tableEntry, table }, { c.textEntry, textFile({ "one", "two", "spare" }) } }, 420);
		TempGameDir dir("agos-bundle");
		_engine = loadRelease(&_system, game, dir);
		ASSERT_NE(nullptr, _engine);
		_engine->runSubroutine(_engine->getSubroutineByID(300));
		EXPECT_EQ(77, _engine->readVariable(7));
		EXPECT_EQ("one", str(0x8000));
		EXPECT_EQ("two", str(0x8001));
		_engine.reset();
	}
}

TEST_F(AgosStringTest, TwoBuffersAlternate) {
	AGOS::AGOSEngine *e = load();
	const byte *first = e->fetchString(0);
	const byte *second = e->fetchString(1);
	EXPECT_NE(first, second);
	EXPECT_STREQ("cellar", (const char *)first);
	EXPECT_STREQ("lamp", (const char *)second);
	EXPECT_EQ(first, e->fetchString(1));
	// A resident id without a string gives an empty text.
	EXPECT_STREQ("", (const char *)e->fetchString(0x7FFF));
}

TEST_F(AgosStringTest, MissingTextsAndLocationsAreFatal) {
	TempGameDir dir("agos");
	load();
	writeTexts(dir);
	EXPECT_DEATH(str(0x8005), "loadTextIntoMem: didn't find 32773");
	EXPECT_DEATH(_engine->getTextLocation(3), "getTextLocation: Invalid text location 3");
	std::remove(dir.file("TEXT02").c_str());
	EXPECT_DEATH(str(0x8003), "loadTextFile: Can't open 'TEXT02'");
	for (uint n : { 1u, 2u, 101u, 102u })
		EXPECT_NE(nullptr, _engine->getTextLocation(n));
}

// Simon 1's table heap holds 50000 bytes: the pointers alone of a text file
// covering every id from 0x8000 up do not fit, whatever the file holds.
TEST_F(AgosStringTest, ATextFileWhosePointersDoNotFitTheHeapIsFatal) {
	TempGameDir dir("agos");
	load(AGOS::kGameIdSimon1Dos);
	const std::vector<uint8_t> strip = stripList({ { "TEXT01", 0xFFFF } });
	_engine->setStrippedText(strip.data(), (uint32)strip.size());
	dir.writeFile("TEXT01", textFile({ "one", "spare" }));
	EXPECT_DEATH(str(0x8000), "loadTextIntoMem: Out of table memory");
}

// The list of text files is the game's data: a name in it that goes up out
// of the game's folders is never opened, though the file is there.
TEST_F(AgosStringTest, ATextFileOutsideTheGamesFoldersIsNotRead) {
	TempGameDir dir("agos");
	load();
	const std::string beside = dir.path().substr(0, dir.path().rfind('/')) + "/FARTEXT";
	const std::vector<uint8_t> text = textFile({ "far", "spare" });
	FILE *f = fopen(beside.c_str(), "wb");
	ASSERT_NE(nullptr, f);
	fwrite(text.data(), 1, text.size(), f);
	fclose(f);
	const std::vector<uint8_t> strip = stripList({ { "../FARTEXT", 0x8001 } });
	_engine->setStrippedText(strip.data(), (uint32)strip.size());
	EXPECT_DEATH(str(0x8000), "loadTextFile: '../FARTEXT' names a file outside the game's folders");
	std::remove(beside.c_str());
}

TEST_F(AgosStringTest, MeasureTextStopsAtTheFirstCharacterThatDoesNotFit) {
	const struct {
		const char *text;
		uint maxWidth, stop, width;
	} cases[] = {
		// "a" and "b" are 7 pixels, "i" 2, space 6.
		{ "ab", 14, 2, 14 },
		{ "ab", 13, 1, 7 },
		{ "i ab", 15, 3, 15 },
		{ "", 10, 0, 0 },
		{ "\xE1\xE3", 7, 2, 7 },
		{ "\xFF" "a", 6, 1, 0 },
	};
	for (const auto &c : cases) {
		uint width = 99;
		EXPECT_EQ(c.stop, AGOS::AGOSEngine::measureText((const byte *)c.text, c.maxWidth, width)) << c.text;
		EXPECT_EQ(c.width, width) << c.text;
	}
}

TEST_F(AgosStringTest, ItemNamesNeedAnObjectRecord) {
	AGOS::AGOSEngine *e = load();
	AGOS::WindowRecord *w = e->windowTable(1);
	ASSERT_NE(nullptr, w);
	EXPECT_FALSE(e->printItemName(nullptr, 0, 0));
	EXPECT_FALSE(e->printItemName(e->derefItem(4), 0, 0));
	EXPECT_EQ(0, w->textLength);
	EXPECT_TRUE(e->printItemName(e->derefItem(3), 0, 0));
	EXPECT_EQ(4, w->textLength);
}

TEST_F(AgosStringTest, HitAreaNamesComeFromTheGamesTextBoxes) {
	// Waxworks has ten; Elvira 1 none.
	AGOS::AGOSEngine *e = load(AGOS::kGameIdWaxworks);
	e->setHitAreaText(9, 1);
	e->setHitAreaText(10, 1);
	EXPECT_EQ(1u, e->hitAreaText(9));
	EXPECT_TRUE(e->printVerbName(9, 0, 0));
	EXPECT_FALSE(e->printVerbName(10, 0, 0));
	AGOS::AGOSEngine *e1 = load();
	EXPECT_FALSE(e1->printVerbName(0, 0, 0));
}

TEST_F(AgosStringTest, Simon2HandsNamesToItsScriptWhenAsked) {
	AGOS::AGOSEngine *e = load(AGOS::kGameIdSimon2);
	// Past its twenty boxes, but the script takes every number.
	e->changeBitFlag(79, 1);
	EXPECT_TRUE(e->printVerbName(30, 0, 0));
	EXPECT_EQ(30, e->readVariable(84));
	e->changeBitFlag(79, 0);
	EXPECT_FALSE(e->printVerbName(30, 0, 0));
}

} // namespace
