// Commands of the screen, input and system, run one at a time as the
// console runs them.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "test/engines/agi/agi_rig.h"

#include <map>
#include <string.h>
#include <string>

using namespace AgiFixture;

namespace {

struct CommandRig {
	explicit CommandRig(std::map<std::string, int> words = {}) {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.logics[0].messages = { "123456789", "Hi", "AB\nCD" };
		game.words = words;
		rig.write(game);
		testing::internal::CaptureStdout();
		vm = AgiFixture::createAtFirstLogic(rig);
		testing::internal::GetCapturedStdout();
	}
	void run(int code, std::initializer_list<int> args) {
		testing::internal::CaptureStdout();
		AgiFixture::runCommand(vm, code, args);
		out = testing::internal::GetCapturedStdout();
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	std::string out;
};

TEST(AgiCommandsTest, PriorityBaseSpreadsTheBands) {
	CommandRig r;
	ASSERT_TRUE(r.vm);
	r.run(174, { 48 });
	EXPECT_EQ("Priority base set to 48\n", r.out);
	EXPECT_EQ(4, r.vm->_game.priTable[47]);
	EXPECT_EQ(5, r.vm->_game.priTable[48]);
	EXPECT_EQ(5 + (100 - 48) / 12, r.vm->_game.priTable[100]);
	EXPECT_EQ(14, r.vm->_game.priTable[167]);
}

TEST(AgiCommandsTest, KeysMouseAndScreenSettings) {
	CommandRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	r.run(121, { 0, 0x48, 3 });
	EXPECT_EQ(0x4800, vm->_game.controllers[3].keycode);
	r.run(121, { 9, 0, 3 });
	EXPECT_EQ(0x4800, vm->_game.controllers[3].keycode);
	Agi::AgiEngine::_mouse.x = 100;
	Agi::AgiEngine::_mouse.y = 100;
	r.run(180, { 40, 41 });
	EXPECT_EQ(50, vm->getVar(40));
	EXPECT_EQ(92, vm->getVar(41));
	Agi::AgiEngine::_mouse.y = 4;
	r.run(180, { 40, 41 });
	EXPECT_EQ(231, vm->getVar(41));
	// Text attributes: graphics mode forces black on white.
	vm->_game.gfxMode = 1;
	r.run(109, { 0, 1 });
	EXPECT_EQ(0u, vm->_game.colorFg);
	EXPECT_EQ(15u, vm->_game.colorBg);
	vm->_game.gfxMode = 0;
	r.run(109, { 0, 1 });
	EXPECT_EQ(1u, vm->_game.colorBg);
	r.run(106, {});
	EXPECT_EQ(9, vm->_gfx->workingScreen()[100 * 320 + 100]);
	// clear.lines with a second row of 0 clears the first row only.
	vm->_gfx->clearScreen(3);
	r.run(105, { 5, 0, 0 });
	EXPECT_EQ(0, vm->_gfx->workingScreen()[(5 * 8 + 3) * 320 + 10]);
	EXPECT_EQ(3, vm->_gfx->workingScreen()[(6 * 8 + 3) * 320 + 10]);
	// set.game.id keeps 8 characters; set.cursor.char takes a message's first.
	r.run(143, { 1 });
	EXPECT_EQ("Game ID: \"12345678\"\n", r.out);
	r.run(108, { 2 });
	EXPECT_EQ('H', vm->_game.cursorChar);
	r.run(108, { 9 });
	EXPECT_EQ('_', vm->_game.cursorChar);
	// Commands without effect say their name.
	r.run(173, {});
	EXPECT_EQ("hold.key\n", r.out);
	r.run(142, { 7 });
	EXPECT_EQ("script.size(7)\n", r.out);
}

TEST(AgiCommandsTest, ScreenObjectsOutsideTheTableAreRefused) {
	CommandRig r;
	ASSERT_TRUE(r.vm);
	// Object 255 names no entry: position, set.view, draw and the motion
	// commands leave the table alone.
	for (int code : { 37, 41, 35, 36, 77, 81, 83, 84 })
		r.run(code, { 255, 10, 20, 1, 1 });
	r.run(69, { 255, 0, 40 });
	EXPECT_EQ(255, r.vm->getVar(40));
}

TEST(AgiCommandsTest, DisplayIndentsOnlyTheFirstLine) {
	CommandRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->_gfx->clearScreen(0);
	vm->_game.colorFg = 15;
	vm->_game.colorBg = 0;
	r.run(103, { 3, 5, 3 });  // display(row 3, column 5, "AB\nCD")
	auto ink = [&](int column, int row) {
		int n = 0;
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 8; x++)
				n += vm->_gfx->workingScreen()[(8 * row + y) * 320 + 8 * column + x] == 15;
		return n;
	};
	EXPECT_EQ(0, ink(0, 3));
	EXPECT_GT(ink(5, 3), 0);
	EXPECT_GT(ink(6, 3), 0);
	EXPECT_GT(ink(0, 4), 0);
	EXPECT_GT(ink(1, 4), 0);
	EXPECT_EQ(0, ink(5, 4));
	// display.v takes the three values from variables.
	vm->_gfx->clearScreen(0);
	vm->setVar(40, 10);
	vm->setVar(41, 2);
	vm->setVar(42, 2);
	r.run(104, { 40, 41, 42 });  // "Hi" at row 10, column 2
	EXPECT_GT(ink(2, 10), 0);
	EXPECT_GT(ink(3, 10), 0);
	EXPECT_EQ(0, ink(0, 10));
}

TEST(AgiCommandsTest, ClearTextRectFillsCellsAndStopsAtTheScreenEdges) {
	struct Case {
		const char *name;
		int r1, c1, r2, c2, colour;
		int x1, y1, x2, y2;  // the pixels expected to change
		int fill;
	};
	const Case cases[] = {
		{ "cells of rows 2-4, columns 3-5, in white", 2, 3, 4, 5, 1, 24, 16, 47, 39, 15 },
		{ "a colour of 0 fills black", 10, 0, 10, 39, 0, 0, 80, 319, 87, 0 },
		// Rows past 25 start at the last pixel row; columns past 40 at the
		// last pixel column.
		{ "past the edges only the corner pixel", 26, 41, 30, 45, 1, 319, 199, 319, 199, 15 },
		{ "a bottom row past the screen ends at 199", 24, 0, 27, 0, 1, 0, 192, 7, 199, 15 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CommandRig r;
		ASSERT_TRUE(r.vm);
		Agi::GraphicsManager *gfx = r.vm->_gfx;
		gfx->clearScreen(3);
		gfx->flushUpdateArea();
		r.run(154, { c.r1, c.c1, c.r2, c.c2, c.colour });
		int changed = 0;
		for (int y = 0; y < 200; y++) {
			for (int x = 0; x < 320; x++) {
				const bool in = x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2;
				const uint8 pixel = gfx->workingScreen()[y * 320 + x];
				if (in)
					EXPECT_EQ(c.fill, pixel) << x << "," << y;
				else if (pixel != 3)
					changed++;
				// The rectangle reaches the display screen too.
				EXPECT_EQ(pixel, gfx->displayScreen()[y * 320 + x]);
			}
		}
		EXPECT_EQ(0, changed);
	}
}

TEST(AgiCommandsTest, ParseReadsAGameStringAndWordToStringGivesAWordBack) {
	CommandRig r({ { "look", 10 }, { "door", 20 } });
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	strcpy(vm->_game.strings[3], "look %s4");
	strcpy(vm->_game.strings[4], "door");
	vm->setVar(9, 7);
	vm->setFlag(4, 1);
	r.run(117, { 3 });
	// The string is expanded before parsing.
	ASSERT_EQ(2, vm->_game.numEgoWords);
	EXPECT_EQ(10, vm->_game.egoWords[0].id);
	EXPECT_EQ(20, vm->_game.egoWords[1].id);
	EXPECT_EQ(0, vm->getVar(9));
	EXPECT_TRUE(vm->getFlag(2));
	EXPECT_FALSE(vm->getFlag(4));

	r.run(116, { 5, 1 });
	EXPECT_STREQ("door", vm->_game.strings[5]);
	r.run(116, { 6, 0 });
	EXPECT_STREQ("look", vm->_game.strings[6]);
	// A word past the parsed ones leaves the string as it was.
	r.run(116, { 5, 2 });
	EXPECT_STREQ("door", vm->_game.strings[5]);

	// An unknown word is counted in variable 9 from 1.
	strcpy(vm->_game.strings[3], "look xyzzy");
	r.run(117, { 3 });
	EXPECT_EQ(2, vm->getVar(9));
	// A string number past the game's strings parses nothing.
	vm->setFlag(2, 0);
	r.run(117, { 30 });
	EXPECT_FALSE(vm->getFlag(2));
}

// print.at.v is print.at with the message number taken from a variable:
// both report their message, row, column and width on the Scripts channel.
TEST(AgiCommandsTest, PrintAtFromAVariableReportsItsArgumentsLikePrintAt) {
	CommandRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	gDebugLevel = 4;
	gEngineDebugMask = Agi::kDebugLevelScripts;
	vm->setVar(40, 2);
	vm->setFlag(15, 1);  // the message stays up without waiting
	r.run(151, { 2, 3, 4, 20 });
	const std::string printAt = r.out;
	vm->setFlag(15, 1);
	r.run(152, { 40, 3, 4, 20 });
	const std::string printAtV = r.out;
	gDebugLevel = level;
	gEngineDebugMask = mask;
	EXPECT_NE(std::string::npos, printAt.find("\n2 3 4 20\n")) << printAt;
	EXPECT_NE(std::string::npos, printAtV.find("\n2 3 4 20\n")) << printAtV;
}

} // namespace
