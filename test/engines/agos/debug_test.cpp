// The console's commands and the dump of drawn images. Both open what the
// program keeps for good (the GUI's system, the working folder), so each
// case runs in a process of its own.

#include <gtest/gtest.h>

#include <stdarg.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/agos/agos.h"
#include "engines/agos/debugger.h"
#include "common/stream.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/console_reply.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <string.h>
#include <unistd.h>

using namespace AGOSFixture;

namespace {

// Ends a death test's child with the code and what differed, which the
// failing test then shows.
[[noreturn]] void failWith(int code, const char *format, ...) GCC_PRINTF(2, 3);
void failWith(int code, const char *format, ...) {
	va_list args;
	va_start(args, format);
	vfprintf(stderr, format, args);
	va_end(args);
	fprintf(stderr, "\n");
	exit(code);
}

class AgosDebugDeathTest : public ::testing::Test {
protected:
	void SetUp() override {
		GTEST_FLAG_SET(death_test_style, "threadsafe");
		resetEngineEnvironment(_dir.path());
		_system.setOverlaySize(320, 200);
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	}

	// Each ends the process: 0 when all held.
	void consoleCommands() {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, elvira1Row());
		struct Case {
			const char *line;
			const char *reply;
		} cases[] = {
			{ "level 10", "Debug level set to level 10\n" },
			{ "level 11", "Not a valid debug level (0 - 10)\n" },
			{ "level", "Debugging is currently set at level 10\n" },
			{ "level -1", "Debugging is now disabled\n" },
			{ "level", "Debugging is not enabled at this time\n" },
			{ "var 600", "Var out of range (0 - 511)\n" },
			{ "var 7 300", "Set var 7 to 300\n" },
			{ "var 7", "Var 7 is 300\n" },
			{ "bit 3 2", "Bit value out of range (0 - 1)\n" },
			{ "bit", "Syntax: bit <bitnum> <value>\n" },
			{ "bit 3", "This game has no bit flags\n" },
			{ "music 35", "Music out of range (0 - 34)\n" },
			{ "music", "Syntax: music <musicnum>\n" },
			{ "sound 128", "Sound out of range (0 - 127)\n" },
			{ "sound", "Syntax: sound <soundnum>\n" },
			{ "voice 1997", "Voice out of range (0 - 1996)\n" },
			{ "voice", "Syntax: voice <voicenum>\n" },
			{ "var", "Syntax: var <varnum> <value>\n" },
			{ "sub", "Subroutine 0\n" },
		};
		int failures = 0;
		for (const Case &c : cases) {
			const std::string reply = consoleReply(e->getDebugger(), c.line);
			if (reply != c.reply) {
				fprintf(stderr, "'%s' gave '%s'\n", c.line, reply.c_str());
				failures++;
			}
		}
		if (gDebugLevel != -1) {
			fprintf(stderr, "the debug level is %d, not -1\n", gDebugLevel);
			failures++;
		}
		// Simon 2 counts its music from its own base (94 songs), has more
		// effects and voices, and bit flags to set.
		std::unique_ptr<AGOS::AGOSEngine> simon2 = makeEngine(&_system, simon2Row());
		const Case simon2Cases[] = {
			{ "music 94", "Music out of range (0 - 93)\n" },
			{ "sound 223", "Sound out of range (0 - 222)\n" },
			{ "voice 3633", "Voice out of range (0 - 3632)\n" },
			{ "bit 3 1", "Set bit 3 to 1\n" },
			{ "bit 3", "Bit 3 is 1\n" },
			// Its two arrays of 16 words hold flags 0 to 511.
			{ "bit 511 1", "Set bit 511 to 1\n" },
			{ "bit 512 1", "Bit out of range (0 - 511)\n" },
			{ "bit 512", "Bit out of range (0 - 511)\n" },
			{ "bit -1 1", "Bit out of range (0 - 511)\n" },
			{ "var 255", "Var out of range (0 - 254)\n" },
		};
		for (const Case &c : simon2Cases) {
			const std::string reply = consoleReply(simon2->getDebugger(), c.line);
			if (reply != c.reply) {
				fprintf(stderr, "'%s' in Simon 2 gave '%s'\n", c.line, reply.c_str());
				failures++;
			}
		}
		if (!simon2->testBitFlag(3)) {
			fprintf(stderr, "bit 3 of Simon 2 was not set\n");
			failures++;
		}
		exit(failures == 0 ? 0 : 1);
	}

	// The obj command over Elvira 1's object records, which have no
	// attribute values, and over a later game's, which have one per bit.
	void objectCommands() {
		int failures = 0;
		struct Game {
			int gameId;
			const char *line;
			const char *reply;
		} cases[] = {
			// Item 2 is an object with flag bits 1 and 4, but no values.
			{ AGOS::kGameIdElvira1, "obj 2 0", "Object flag out of range\n" },
			{ AGOS::kGameIdElvira1, "obj 2 1", "Object flag out of range\n" },
			{ AGOS::kGameIdElvira1, "obj 2 4 7", "Object flag out of range\n" },
			{ AGOS::kGameIdElvira1, "obj 3 0", "Item isn't an object\n" },
			{ AGOS::kGameIdElvira1, "obj 9 0", "Item out of range (1 - 3)\n" },
			{ AGOS::kGameIdElvira1, "obj 2", "Syntax: obj <itemnum> <flag> <value>\n" },
			{ AGOS::kGameIdElvira2, "obj 2 1", "Object 2 Flag 1 is -4\n" },
			{ AGOS::kGameIdElvira2, "obj 2 3", "Object flag out of range\n" },
			{ AGOS::kGameIdElvira2, "obj 2 16", "Object flag out of range\n" },
			{ AGOS::kGameIdElvira2, "obj 2 4 70000", "Object 2 Flag 4 set to 70000\n" },
			{ AGOS::kGameIdElvira2, "obj 2 4", "Object 2 Flag 4 is 4464\n" },
			{ AGOS::kGameIdElvira2, "obj 2 1", "Object 2 Flag 1 is -4\n" },
			{ AGOS::kGameIdElvira2, "obj 3 1", "Item isn't an object\n" },
		};
		std::unique_ptr<AGOS::AGOSEngine> engines[2];
		for (int g = 0; g < 2; g++) {
			const int gameId = g == 0 ? AGOS::kGameIdElvira1 : AGOS::kGameIdElvira2;
			Database db(g == 0 ? AGOS::kGameTypeElvira1 : AGOS::kGameTypeElvira2);
			db.strings = { "lamp" };
			db.item(2).properties = { g == 0 ? db.objectE1(0, 1, 2, 0x12) : db.object(0x12, { -4, 9 }, 0) };
			db.item(3);
			engines[g] = makeEngine(&_system, releaseRow(gameId));
			const std::vector<uint8_t> bytes = db.bytes();
			Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
			if (!engines[g]->readGameDatabase(in))
				failWith(2, "game %d: the database was refused: %s", gameId, engines[g]->dataFault().c_str());
		}
		for (const Game &c : cases) {
			AGOS::AGOSEngine *e = engines[c.gameId == AGOS::kGameIdElvira1 ? 0 : 1].get();
			const std::string reply = consoleReply(e->getDebugger(), c.line);
			if (reply != c.reply) {
				fprintf(stderr, "'%s' gave '%s'\n", c.line, reply.c_str());
				failures++;
			}
		}
		exit(failures == 0 ? 0 : 1);
	}

	void dumpImage() {
		std::vector<uint8_t> pixels(16 * 4);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (uint8_t)(i % 16);
		VgaZoneFiles zone;
		zone.bitmaps = { VgaBitmap::fromPixels(pixels, 1, 4, true) };
		VgaScript s(AGOS::kGameTypeElvira1);
		zone.images = { { 101, 0, s.op(32).word(3).op(10).word(1).word(0).word(0).word(0).end().bytes() } };
		_dir.writeFile("011.VGA", scriptsFile(zone));
		_dir.writeFile("012.VGA", imagesFile(zone));
		_dir.makeDir("dumps");
		if (chdir(_dir.path().c_str()) != 0)
			failWith(2, "cannot enter %s", _dir.path().c_str());
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, elvira1Row());
		e->setDumpDrawnImages(true);
		e->setImage(101);
		const std::vector<byte> bmp = _dir.readFile("dumps/File1_Image1.bmp");
		// 16 by 4 pixels after the 1078 bytes of headers, the bottom row first.
		if (bmp.size() != 1078 + 64 || bmp[0] != 'B' || bmp[10] != (1078 & 0xFF) || bmp[11] != (1078 >> 8))
			failWith(3, "the dump has %d bytes, not 1078 + 64, or another header", (int)bmp.size());
		for (int row = 0; row < 4; row++)
			for (int x = 0; x < 16; x++)
				if (bmp[1078 + (3 - row) * 16 + x] != pixels[row * 16 + x])
					failWith(4, "pixel %d of row %d is %d, not %d", x, row, bmp[1078 + (3 - row) * 16 + x], pixels[row * 16 + x]);
		// A second drawing leaves the file alone.
		_dir.writeFile("dumps/File1_Image1.bmp", std::vector<byte>(3, 0));
		e->setImage(101);
		const size_t size = _dir.readFile("dumps/File1_Image1.bmp").size();
		if (size != 3)
			failWith(5, "the second drawing wrote the dump again (%d bytes)", (int)size);
		exit(0);
	}

	// The Feeble Files' images are one byte a pixel, a column at a time
	// when packed: a 5-pixel image has rows of 8 bytes in the bitmap.
	static void feebleImageDumps() {
		TestSystem system;
		TempGameDir dir("agos-debug-feeble");
		resetEngineEnvironment(dir.path());
		dir.makeDir("dumps");
		if (chdir(dir.path().c_str()) != 0)
			failWith(2, "cannot enter %s", dir.path().c_str());
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
		if (!e)
			failWith(3, "the Feeble Files did not start");
		const byte plain[10] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 };
		// Packed by columns: each column a run of its two rows' value.
		const byte packed[10] = { 1, 11, 1, 12, 1, 13, 1, 14, 1, 15 };
		struct Case {
			uint image;
			const byte *data;
			byte flags;
			byte top[5], bottom[5];
		} cases[] = {
			{ 1, plain, 0, { 1, 2, 3, 4, 5 }, { 6, 7, 8, 9, 10 } },
			{ 2, packed, 0x08, { 11, 12, 13, 14, 15 }, { 11, 12, 13, 14, 15 } },
		};
		for (const Case &c : cases) {
			AGOS::ImageDrawState state;
			memset(&state, 0, sizeof(state));
			state.width = 5;
			state.height = 2;
			state.srcPtr = c.data;
			state.srcEnd = c.data + 10;
			state.flags = c.flags;
			e->dumpSingleBitmap(3, c.image, state, 0);
			const std::vector<byte> bmp = dir.readFile("dumps/File3_Image" + std::to_string(c.image) + ".bmp");
			if (bmp.size() != 1078 + 16 || bmp[18] != 5 || bmp[22] != 2)
				failWith(4, "image %d: a dump of %d bytes, not a 5 by 2 bitmap", c.image, (int)bmp.size());
			for (int x = 0; x < 8; x++) {
				if (bmp[1078 + x] != (x < 5 ? c.bottom[x] : 0) || bmp[1078 + 8 + x] != (x < 5 ? c.top[x] : 0))
					failWith(5, "image %d: column %d holds %d above %d", c.image, x, bmp[1078 + 8 + x], bmp[1078 + x]);
			}
		}
		exit(0);
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-debug" };
};


TEST_F(AgosDebugDeathTest, TheConsoleAnswersItsCommands) {
	EXPECT_EXIT(consoleCommands(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AgosDebugDeathTest, TheFeebleFilesDumpOneBytePerPixel) {
	EXPECT_EXIT(feebleImageDumps(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AgosDebugDeathTest, TheObjectCommandReadsEachGamesObjectRecord) {
	EXPECT_EXIT(objectCommands(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AgosDebugDeathTest, ADrawnImageIsDumpedOnceAsABitmap) {
	EXPECT_EXIT(dumpImage(), ::testing::ExitedWithCode(0), "");
}

} // namespace

namespace {

// A started script is listed with its operands as the letters of its
// opcodes say, up to the instruction that ends it.
TEST(AgosVgaListingTest, AStartedScriptIsListedToItsEnd) {
	TempGameDir dir("agos-listing");
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeWaxworks;
	VgaScript s(AGOS::kGameTypeWaxworks);
	// DELAY 3, SET_VAR [7] 9, HALT_SPRITE, then code that is not listed.
	s.op(12).word(3).op(39).word(7).word(9).op(25).op(30).word(1);
	zone.animations = { { 150, 0, s.end().bytes() } };
	// Opcode 64 lies past Waxworks' opcodes; its slot 58 has no entry.
	for (unsigned opcode : { 64u, 58u }) {
		VgaScript bad(AGOS::kGameTypeWaxworks);
		bad.op(12).word(3).op(opcode).op(12).word(4);
		zone.animations.push_back({ (uint16_t)(opcode == 64 ? 151 : 152), 0, bad.end().bytes() });
	}
	// A script that runs to its end code: RET ends the listing as well.
	zone.animations.push_back({ 153, 0, VgaScript(AGOS::kGameTypeWaxworks).op(12).word(2).end().bytes() });
	dir.writeFile("011.VGA", scriptsFile(zone));
	dir.writeFile("012.VGA", imagesFile(zone));
	resetEngineEnvironment(dir.path());
	TestSystem system;
	// Level 5 lists every started script; the level comes back whatever happens.
	struct LevelGuard {
		int old;
		~LevelGuard() { gDebugLevel = old; }
	} guard{ gDebugLevel };
	gDebugLevel = 5;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(AGOS::kGameIdWaxworks, Common::kPlatformPC));
	ASSERT_NE(nullptr, e);
	testing::internal::CaptureStdout();
	e->animate(1, 1, 150, 0, 0, 0);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(std::string::npos, out.find("vgasprite=150")) << out;
	EXPECT_NE(std::string::npos, out.find("12: DELAY 3 \n")) << out;
	EXPECT_NE(std::string::npos, out.find("39: SET_VAR [7] 9 \n")) << out;
	EXPECT_NE(std::string::npos, out.find("25: HALT_SPRITE \n; end")) << out;
	EXPECT_EQ(std::string::npos, out.find("SET_FRAME_RATE")) << out;
	testing::internal::CaptureStdout();
	e->animate(1, 1, 153, 0, 0, 0);
	const std::string ret = testing::internal::GetCapturedStdout();
	EXPECT_NE(std::string::npos, ret.find("12: DELAY 2 \n00: RET \n; end\n")) << ret;

	// Code that no opcode of the game names ends the listing with a warning:
	// a slot past the game's opcodes, or one of them without an entry.
	struct Case {
		uint16 sprite;
		const char *warning;
	} cases[] = {
		{ 151, "Invalid opcode 40" },
		{ 152, "dumpVideoScript: INVALID OPCODE 58" },
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		e->animate(1, 1, c.sprite, 0, 0, 0);
		const std::string listed = testing::internal::GetCapturedStdout();
		const std::string warned = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warned.find(c.warning)) << warned;
		EXPECT_NE(std::string::npos, listed.find("12: DELAY 3 \n")) << listed;
		EXPECT_EQ(std::string::npos, listed.find("DELAY 4")) << listed;
	}
}

} // namespace
