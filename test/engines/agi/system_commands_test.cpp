// Whole runs of the engine's own loop: the commands that ask the player
// (quit, restart, saving, get.num, the version box) and the pacing of the
// interpreter by the cycle delay.

#include <gtest/gtest.h>

#include "base/version.h"
#include "common/events.h"
#include "engines/agi/agi.h"
#include "test/engines/agi/agi_rig.h"
#include "test/support/failing_saves.h"

#include <string>
#include <vector>

using namespace AgiFixture;

namespace {

struct Key {
	int keycode;
	uint16 ascii;
};

// Plays a game whose logic 0 is the given code, pressing the keys one
// after another from 400 ms on; returns go's result.
int playWithKeys(GameRig &rig, const Bytes &code, const std::vector<Key> &keys, uint16 version = 0x2917,
                 std::vector<std::string> messages = {}) {
	GameSpec game;
	game.version = version > 0x2999 ? 3 : 2;
	game.logics[0].code = code;
	game.logics[0].messages = messages;
	rig.write(game, version);
	testing::internal::CaptureStdout();
	if (!rig.create()) {
		testing::internal::GetCapturedStdout();
		return -1;
	}
	uint32 t = 400;
	for (const Key &k : keys) {
		rig.at(t, [&rig, k] { rig.key(k.keycode, k.ascii); });
		t += 150;
	}
	int result = rig.play(8000);
	testing::internal::GetCapturedStdout();
	return result;
}

const Key kEnter = { Common::KEYCODE_RETURN, 13 };
const Key kTab = { Common::KEYCODE_TAB, 9 };
const Key kEscape = { Common::KEYCODE_ESCAPE, 27 };

TEST(AgiSystemCommandsTest, QuitAsksUnlessToldNotTo) {
	struct Case {
		const char *name;
		int argument;
		std::vector<Key> keys;
		bool wentOn;  // the logic ran on after the quit command
	};
	const Case cases[] = {
		{ "quit(1) quits at once", 1, {}, false },
		{ "quit(0) answered Quit", 0, { kEnter }, false },
		{ "quit(0) answered Continue", 0, { kTab, kEnter }, true },
		{ "quit(0) dismissed", 0, { kEscape }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		// quit(n); v30 += 1; quit(1)
		int result = playWithKeys(rig, { 0x86, (byte)c.argument, 0x01, 30, 0x86, 1, 0x00 }, c.keys);
		ASSERT_NE(-1, result);
		EXPECT_EQ(0, result);
		EXPECT_FALSE(rig.hitLimit());
		EXPECT_EQ(c.wentOn ? 1 : 0, rig.engine()->getVar(30));
	}
}

TEST(AgiSystemCommandsTest, RestartAsksUnlessTheGameForbidsIt) {
	struct Case {
		const char *name;
		Bytes setup;
		std::vector<Key> keys;
	};
	// Neither case restarts: the logic runs on and quits.
	const Case cases[] = {
		{ "flag 16 set: no question", { 0x0C, 16 }, {} },
		{ "answered Continue", {}, { kTab, kEnter } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		Bytes code = c.setup;
		// restart.game; v30 += 1; quit(1)
		const Bytes rest = { 0x80, 0x01, 30, 0x86, 1, 0x00 };
		code.insert(code.end(), rest.begin(), rest.end());
		int result = playWithKeys(rig, code, c.keys);
		ASSERT_NE(-1, result);
		EXPECT_EQ(0, result);
		EXPECT_FALSE(rig.hitLimit());
		EXPECT_EQ(1, rig.engine()->getVar(30));
		EXPECT_EQ(0, rig.engine()->getFlag(Agi::fRestartGame));
	}
}

TEST(AgiSystemCommandsTest, ARestartBuildsTheGameAgainButKeepsTheControllers) {
	GameRig rig;
	// if (isset(6)) { v30 += 1; quit(1) }
	// v40 = 77; set.key('a', 0, 5); restart.game
	const Bytes code = { 0xFF, 0x07, 6, 0xFF, 4, 0, 0x01, 30, 0x86, 1, 0x03, 40, 77, 0x79, 'a', 0, 5, 0x80, 0x00 };
	int result = playWithKeys(rig, code, { kEnter });
	ASSERT_NE(-1, result);
	EXPECT_EQ(0, result);
	EXPECT_FALSE(rig.hitLimit());
	Agi::AgiEngine *vm = rig.engine();
	// The second run saw flag 6 and started from cleared variables.
	EXPECT_EQ(1, vm->getVar(30));
	EXPECT_EQ(0, vm->getVar(40));
	EXPECT_EQ('a', vm->_game.controllers[5].keycode);
}

TEST(AgiSystemCommandsTest, SimpleSavingWritesTheFirstSlotWithoutTheDialog) {
	GameRig rig;
	// if (isset(12)) quit(1)   -- the restore just ran
	// set.simple(0); v40 = 9; save.game; v40 = 1; restore.game
	const Bytes code = { 0xFF, 0x07, 12, 0xFF, 2, 0, 0x86, 1, 0xAA, 0, 0x03, 40, 9, 0x7D, 0x03, 40, 1, 0x7E, 0x00 };
	// The one answer: "Game restored." (the quick save says nothing).
	int result = playWithKeys(rig, code, { kEnter });
	ASSERT_NE(-1, result);
	EXPECT_FALSE(rig.hitLimit());
	Agi::AgiEngine *vm = rig.engine();
	char description[40];
	vm->_firstSlot = 0;
	vm->readSlotDescription(0, description, true);
	EXPECT_STREQ("Default savegame", description);
	EXPECT_EQ(9, vm->getVar(40));
}

// A quick save goes on with the game at once; one that failed waits for
// the player to read "Game NOT saved.".
TEST(AgiSystemCommandsTest, AQuickSaveSpeaksOnlyWhenItFails) {
	struct Case {
		const char *name;
		bool fails;
		std::vector<Key> keys;
		bool wentOn;
	};
	const Case cases[] = {
		{ "a save that works asks nothing", false, {}, true },
		{ "a failed save waits for a key", true, {}, false },
		{ "a failed save goes on after Enter", true, { kEnter }, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		FailingSaves failing;
		Common::SaveFileManager *own = rig.system().getSavefileManager();
		if (c.fails)
			rig.system().setSavefileManager(&failing);
		// set.simple(0); save.game; v40 = 9; quit(1)
		const Bytes code = { 0xAA, 0, 0x7D, 0x03, 40, 9, 0x86, 1, 0x00 };
		testing::internal::CaptureStderr();
		int result = playWithKeys(rig, code, c.keys);
		testing::internal::GetCapturedStderr();
		ASSERT_NE(-1, result);
		EXPECT_EQ(!c.wentOn, rig.hitLimit());
		Agi::AgiEngine *vm = rig.engine();
		EXPECT_EQ(c.wentOn ? 9 : 0, vm->getVar(40));
		if (c.fails) {
			EXPECT_EQ(1u, failing.attempts.size());
		} else {
			char description[40];
			vm->_firstSlot = 0;
			vm->readSlotDescription(0, description, true);
			EXPECT_STREQ("Default savegame", description);
		}
		rig.system().setSavefileManager(own);
	}
}

TEST(AgiSystemCommandsTest, TheCycleDelayPacesTheInterpreter) {
	struct Case {
		int delay;
		int runsPerSecond;
	};
	// A second is 20 main cycles, counted 1 to 20; the interpreter runs
	// when the count plus one is a multiple of the delay.
	const Case cases[] = { { 0, 20 }, { 1, 20 }, { 2, 10 }, { 3, 7 }, { 7, 3 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.delay);
		GameRig rig;
		// v10 = delay; if (v11 == 1) v30 += 1; if (v11 == 2) quit(1)
		const Bytes code = { 0x03, 10, (byte)c.delay, 0xFF, 0x01, 11, 1, 0xFF, 2, 0, 0x01, 30,
			                 0xFF, 0x01, 11, 2, 0xFF, 2, 0, 0x86, 1, 0x00 };
		int result = playWithKeys(rig, code, {});
		ASSERT_NE(-1, result);
		EXPECT_FALSE(rig.hitLimit());
		EXPECT_EQ(c.runsPerSecond, rig.engine()->getVar(30));
	}
}

TEST(AgiSystemCommandsTest, GetNumKeepsTheTypedNumberAsAByte) {
	struct Case {
		const char *typed;
		int expected;
	};
	const Case cases[] = { { "12", 12 }, { "300", 44 }, { "abc", 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.typed);
		GameRig rig;
		std::vector<Key> keys;
		for (const char *s = c.typed; *s; s++)
			keys.push_back({ *s, (uint16)*s });
		keys.push_back(kEnter);
		// get.num(1, v30); quit(1)
		int result = playWithKeys(rig, { 0x76, 1, 30, 0x86, 1, 0x00 }, keys, 0x2917, { "How many?" });
		ASSERT_NE(-1, result);
		EXPECT_FALSE(rig.hitLimit());
		EXPECT_EQ(c.expected, rig.engine()->getVar(30));
	}
}

TEST(AgiSystemCommandsTest, VersionCentresTheEngineLineOverTheEmulatedVersion) {
	struct Case {
		const char *name;
		uint16 version;
		const char *emulating;  // after the line's two leading spaces
		int lineWidth;          // the template's first line, between its newlines
	};
	const Case cases[] = {
		{ "version 2", 0x2917, "Emulating Sierra AGI v2.917", 31 },
		{ "version 3", 0x3149, "Emulating AGI v3.002.149", 29 },
	};
	const std::string engineLine = std::string("AGI engine v") + gVersion;
	struct Place {
		int x = -1, y = -1;
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		Place engine, emulating;
		auto find = [&rig](const std::string &text) {
			Place p;
			for (int y = 0; y + 8 <= 200 && p.x < 0; y++) {
				for (int x = 0; x + 8 * (int)text.size() <= 320; x += 8) {
					if (showsGlyphs(rig.system(), x, y, text, rig.engine()->_gfx)) {
						p.x = x;
						p.y = y;
						break;
					}
				}
			}
			return p;
		};
		rig.at(300, [&] {
			engine = find(engineLine);
			emulating = find(c.emulating);
		});
		// version; quit(1)
		int result = playWithKeys(rig, { 0x8D, 0x86, 1, 0x00 }, { kEnter }, c.version);
		ASSERT_NE(-1, result);
		EXPECT_FALSE(rig.hitLimit());
		ASSERT_NE(-1, engine.x);
		ASSERT_NE(-1, emulating.x);
		// The engine line, an empty line, then the emulated version.
		EXPECT_EQ(engine.y + 16, emulating.y);
		const int gap = c.lineWidth + 1 - (int)engineLine.size();
		EXPECT_EQ(gap < 0 ? 0 : gap / 2, (engine.x - (emulating.x - 16)) / 8);
	}
}

TEST(AgiSystemCommandsTest, ATimedMessageClosesByItselfOrOnEnter) {
	struct Case {
		const char *name;
		bool pressEnter;
		bool doneAt500;  // the logic went on past the print by 500 ms
	};
	const Case cases[] = {
		{ "variable 21 = 2 shows the box for 20 cycles", false, false },
		{ "Enter ends it early", true, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GameRig rig;
		GameSpec game;
		// if (isset(11)) { reset(11); v21 = 2; print(1); v30 = 1; }
		game.logics[0].code = { 0xFF, 0x07, 11, 0xFF, 10, 0, 0x0D, 11, 0x03, 21, 2, 0x65, 1, 0x03, 30, 1, 0x00 };
		game.logics[0].messages = { "Wait a moment" };
		rig.write(game);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		ASSERT_TRUE(vm);
		int windowAt200 = -1, doneAt500 = -1, doneAt1500 = -1, windowAt1500 = -1, v21 = -1;
		rig.at(200, [&] { windowAt200 = vm->_game.window.active; });
		if (c.pressEnter)
			rig.at(300, [&] { rig.key(Common::KEYCODE_RETURN, 13); });
		rig.at(500, [&] { doneAt500 = vm->getVar(30); });
		rig.at(1500, [&] {
			doneAt1500 = vm->getVar(30);
			windowAt1500 = vm->_game.window.active;
			v21 = vm->getVar(21);
			rig.quit();
		});
		rig.play(5000);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(1, windowAt200);
		EXPECT_EQ(c.doneAt500 ? 1 : 0, doneAt500);
		EXPECT_EQ(1, doneAt1500);
		EXPECT_EQ(0, windowAt1500);
		EXPECT_EQ(0, v21);
	}
}

} // namespace
