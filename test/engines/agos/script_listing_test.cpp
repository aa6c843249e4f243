// The game-script listings: each release's opcode names with their
// operands decoded by letter (variables, items, strings, jumps), the end
// of a line's code, opcodes a release lacks, and whole subroutines listed
// as the database brings them.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/debug.h"
#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

class AgosScriptListingTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	AGOS::AGOSEngine *start(int gameId, int features = -1) {
		_engine = makeEngine(&_system, releaseRow(gameId, -1, features));
		if (!_engine)
			return nullptr;
		Database db(_engine->getGameType());
		db.strings = { "room", "lamp" };
		_bytes = db.bytes();
		Common::MemoryReadStream in(_bytes.data(), (uint32)_bytes.size());
		return _engine->readGameDatabase(in) ? _engine.get() : nullptr;
	}

	// What one listed instruction prints, and whether the listing goes on.
	std::string list(const std::vector<uint8_t> &code, bool &more) {
		testing::internal::CaptureStdout();
		const byte *next = _engine->dumpOpcode(code.data(), code.data() + code.size());
		more = next != nullptr;
		return testing::internal::GetCapturedStdout();
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
	std::vector<uint8_t> _bytes;
};

TEST_F(AgosScriptListingTest, OperandsAreShownByTheirLetters) {
	struct Case {
		const char *name;
		int gameId, features;
		std::vector<uint8_t> code;
		const char *text;
		bool more;
	} cases[] = {
		// Elvira 1's opcodes are words; W names a variable from 30000 on.
		{ "E1 SET", AGOS::kGameIdElvira1, -1, { 0, 64, 0x75, 0x35, 0xFF, 0xFE }, "SET [5] -2 \n", true },
		{ "E1 end of code", AGOS::kGameIdElvira1, -1, { 0x27, 0x10 }, "", false },
		// B and V: 255 says the next byte is a variable.
		{ "E2 SET", AGOS::kGameIdElvira2, -1, { 42, 3, 0, 7 }, "SET [3] 7 \n", true },
		{ "E2 ADD of a variable", AGOS::kGameIdElvira2, -1, { 43, 255, 4, 0, 1 }, "ADD [[4]] 1 \n", true },
		{ "E2 DEBUG", AGOS::kGameIdElvira2, -1, { 82, 255, 9 }, "DEBUG [9] \n", true },
		// I: the special items by name; J reads nothing.
		{ "E2 AT subject", AGOS::kGameIdElvira2, -1, { 1, 0xFF, 0xFF }, "AT SUBJECT_ITEM -> \n", true },
		{ "E2 AT item", AGOS::kGameIdElvira2, -1, { 1, 0, 5 }, "AT <5> -> \n", true },
		// T: a string id.
		{ "E2 string", AGOS::kGameIdElvira2, -1, { 64, 0, 1 }, "SHOW_STRING \"lamp\"(1) \n", true },
		{ "E2 no string", AGOS::kGameIdElvira2, -1, { 63, 0xFF, 0xFF }, "SHOW_STRING_NL NULL_STRING \n", true },
		// x ends the line's code after the mnemonic.
		{ "E2 END", AGOS::kGameIdElvira2, -1, { 68, 1, 2 }, "END \n", false },
		{ "E2 end of code", AGOS::kGameIdElvira2, -1, { 255 }, "", false },
		// The Puzzle Pack's variables start at 60000.
		{ "PP SET", AGOS::kGameIdDimp, -1, { 42, 0xEA, 0x6A, 0x75, 0x35 }, "SET [10] 30005 \n", true },
		// The same number reads other operands in the speech release.
		{ "S1 floppy text", AGOS::kGameIdSimon1Dos, 0x02, { 67, 1, 0, 0 }, "SET_LONG_TEXT 1 \"room\"(0) \n", true },
		{ "S1 CD text", AGOS::kGameIdSimon1Talkie, -1, { 67, 1, 0, 0, 0, 9 }, "SET_LONG_TEXT 1 \"room\"(0) 9 \n", true },
		// Operands cut short by the end of the code stop the listing.
		{ "E2 cut short", AGOS::kGameIdElvira2, -1, { 42, 3 }, "SET [3] 0 \n", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_NE(nullptr, start(c.gameId, c.features));
		bool more = false;
		EXPECT_EQ(c.text, list(c.code, more));
		EXPECT_EQ(c.more, more);
		_engine.reset();
	}
}

// A text of the text files is shown as the game would print it, also
// when its file is not loaded yet.
TEST_F(AgosScriptListingTest, ATextFromATextFileIsShownWithItsText) {
	TempGameDir dir("agos");
	ASSERT_NE(nullptr, start(AGOS::kGameIdElvira1));
	const std::vector<uint8_t> strip = stripList({ { "TEXT01", 0x8002 } });
	_engine->setStrippedText(strip.data(), (uint32)strip.size());
	dir.writeFile("TEXT01", textFile({ "one", "two", "spare" }));
	bool more = false;
	EXPECT_EQ("SHOW_STRING \"two\"(32769) \n", list({ 0, 92, 0x80, 0x01 }, more));
	EXPECT_TRUE(more);
}

TEST_F(AgosScriptListingTest, AnOpcodeTheReleaseLacksEndsTheListing) {
	struct Case {
		int gameId;
		std::vector<uint8_t> code;
	} cases[] = {
		{ AGOS::kGameIdElvira2, { 3 } },  // Elvira 2 has no opcode 3
		{ AGOS::kGameIdSimon1Dos, { 8, 0, 1, 0, 2 } },  // Simon 1 dropped Elvira 2's IS_AT
		{ AGOS::kGameIdElvira1, { 0x01, 0x2C } },  // 300 lies past Elvira 1's table
	};
	for (const Case &c : cases) {
		ASSERT_NE(nullptr, start(c.gameId, c.gameId == AGOS::kGameIdSimon1Dos ? 0x02 : -1));
		bool more = true;
		testing::internal::CaptureStderr();
		EXPECT_EQ("", list(c.code, more)) << c.gameId;
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("dumpOpcode: INVALID OPCODE"));
		EXPECT_FALSE(more);
		_engine.reset();
	}
}

TEST_F(AgosScriptListingTest, SubroutinesAreListedAsTheyLoad) {
	const int saved = gDebugLevel;
	gDebugLevel = 4;
	const AGOS::AGOSGameDescription *row = elvira1Row();
	_engine = makeEngine(&_system, row);
	gDebugLevel = saved;
	ASSERT_NE(nullptr, _engine);
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	Script verbLine(AGOS::kGameTypeElvira1);
	verbLine.op(64).word(30003).word(7).end();
	Script plain(AGOS::kGameTypeElvira1);
	plain.op(0).itemValue(1).end();
	db.subroutines = { { 101, { Line(plain), Line(plain) } }, { 0, { Line(verbLine, 1, -1, -2) } } };
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	testing::internal::CaptureStdout();
	const bool read = _engine->readGameDatabase(in);
	const std::string out = testing::internal::GetCapturedStdout();
	ASSERT_TRUE(read) << _engine->dataFault().c_str();
	const char *expected =
		"\n******************************************\n;Subroutine, ID=101:\nSUB_101:\n"
		"; ****\nAT SUBJECT_ITEM -> \n; ****\nAT SUBJECT_ITEM -> \n"
		"\nEND ******************************************\n"
		"\n******************************************\n;Subroutine, ID=0:\nSUB_0:\n"
		"; ****\n; verb=1, noun1=-1, noun2=-2\nSET [3] 7 \n"
		"\nEND ******************************************\n";
	EXPECT_EQ(expected, out);
}

} // namespace
