// Commands of the screen, input and system, run one at a time as the
// console runs them.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "test/engines/agi/agi_rig.h"

#include <string.h>

using namespace AgiFixture;

namespace {

struct CommandRig {
	CommandRig() {
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.logics[0].messages = { "123456789", "Hi" };
		rig.write(game);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm) {
			vm->initGameState();
			vm->_game.lognum = 0;
			vm->_curLogic = &vm->_game.logics[0];
		}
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

} // namespace
