// Games of versions 1 and 2 through the plugin: the classic index and the
// rooms of 8 x 8 cells of version 1; the enhanced index, the opcode set
// with its byte variables, bit flags and object state bits, the verbs and
// the sentence line built from clicks, the untagged rooms with their
// objects and boxes, the picture stream, and the 8 x 8 text.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/program_game.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::V2Assembler;

// Engine variables of versions 1 and 2.
const int kVarEgo = 0, kVarActiveVerb = 8, kVarActiveObject1 = 9, kVarActiveObject2 = 10;
const int kVarSentenceVerb = 26, kVarSentenceObject1 = 27, kVarSentenceObject2 = 28;
const int kVarVirtMouseX = 30, kVarVirtMouseY = 31, kVarClickArea = 32, kVarClickVerb = 33;
const int kVarCutsceneExitKey = 40;
// Where the test scripts leave what they saw.
const int kResult = 100, kSecond = 101, kThird = 102, kCalls = 103;

struct V2Rig {
	explicit V2Rig(const char *gameid = "maniac") : t(gameid) {}
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	std::string out;

	Klerm::KlermEngine_v2 *v2() const { return static_cast<Klerm::KlermEngine_v2 *>(e); }
	int var(int n) const { return e->_klermVars[n]; }

	bool start(const KlermTest::V2Game &game) {
		KlermTest::writeV2Game(t.dir, game);
		testing::internal::CaptureStdout();
		e = t.start();
		out = testing::internal::GetCapturedStdout();
		if (!e)
			return false;
		t.driver.setQuitAction([this] { e->quitGame(); });
		return true;
	}

	// Boots and runs frames by hand until the boot script sets kResult's
	// companion flag or the limit.
	void runFrames(int frames) {
		e->_fastMode = 2;
		e->runBootscript();
		for (int i = 0; i < frames && !e->_quitFlag; i++)
			e->runFrame(1);
	}
};

// Where the room on the screen (320 x 128 pixels below the 16 rows above
// it) differs from want(x, y), -1 for a pixel not looked at: how many
// pixels, and the first.
struct RoomDifference {
	int count = 0, x = -1, y = -1;
};

RoomDifference roomDifference(const TestSystem &system, const std::function<int(int, int)> &want) {
	RoomDifference d;
	for (int y = 0; y < 128; y++) {
		for (int x = 0; x < 320; x++) {
			const int w = want(x, y);
			if (w >= 0 && system.screenPixel(x, 16 + y) != w && d.count++ == 0) {
				d.x = x;
				d.y = y;
			}
		}
	}
	return d;
}

// The room's picture, column by column, where the door (drawn over it in
// the sentence game) leaves it visible.
std::function<int(int, int)> pictureOutsideTheDoor(const std::vector<byte> &pixels) {
	return [&pixels](int x, int y) { return x >= 160 && x < 192 && y >= 48 && y < 80 ? -1 : pixels[x * 128 + y]; };
}

KlermTest::V2Game bootOnly(const V2Assembler &boot) {
	KlermTest::V2Game game;
	game.rooms.push_back(KlermTest::V2Room{1});
	game.scripts.push_back({1, 1, boot.code()});
	return game;
}

TEST(KlermV2Game, TheEnhancedIndexStartsAVersionTwoGame) {
	V2Rig rig;
	V2Assembler boot;
	boot.assignVarByte(kResult, 7).stopObjectCode();
	ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
	EXPECT_NE(std::string::npos, rig.out.find("Enhanced V2 game detected")) << rig.out;
	EXPECT_EQ(2, rig.e->_game.version);
	EXPECT_EQ(100, rig.e->_numGlobalObjects);
	rig.runFrames(3);
	EXPECT_EQ(7, rig.var(kResult));
}

// The scroll limits are raised to half a screen first and then lowered to
// half a screen short of the room's end, so a room narrower than the
// screen ends up below half a screen.
TEST(KlermV2Game, ScrollLimitsAreRaisedFirstAndThenLoweredToTheRoomsEnd) {
	const int kVarCameraMinX = 23, kVarCameraMaxX = 24;
	struct Case {
		int roomWidth, minX, maxX;
		int wantMin, wantMax;
	} cases[] = {
		{320, 0, 50, 160, 160},
		{640, 10, 70, 160, 480},
		{240, 0, 30, 80, 80},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		V2Assembler boot;
		boot.loadRoom(1).scrollLimits(c.minX, c.maxX).assignVarByte(kResult, 1).stopObjectCode();
		KlermTest::V2Game game = bootOnly(boot);
		game.rooms[0].width = c.roomWidth;
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		rig.runFrames(3);
		ASSERT_EQ(1, rig.var(kResult)) << c.roomWidth;
		EXPECT_EQ(c.wantMin, rig.var(kVarCameraMinX)) << c.roomWidth;
		EXPECT_EQ(c.wantMax, rig.var(kVarCameraMaxX)) << c.roomWidth;
	}
}

TEST(KlermV2Game, ByteVariablesBitFlagsAndUnsignedComparisons) {
	V2Rig rig;
	V2Assembler boot;
	// Variable 15 names the variable its reads see; writes go to it.
	boot.assignVarByte(120, 9).assignVarByte(15, 120).moveVar(kResult, 15).move(15, 5);
	// The cutscene-exit variable takes Escape for 13; any other keeps 13.
	boot.move(kVarCutsceneExitKey, 13).move(121, 13);
	// 5 is not greater than 65535: the comparison jumps.
	boot.move(122, -1);
	KlermTest::V2Assembler::Label greater = boot.jumpUnlessLess(122, 5);
	boot.assignVarByte(kSecond, 1);
	boot.bind(greater);
	// Bit 0x713 is bit 3 of variable 0x71; a clear and a read back.
	boot.setBitVar(0x700, 0x13, 1).setBitVar(0x700, 0x14, 1).setBitVar(0x700, 0x14, 0).getBitVar(kThird, 0x700, 0x13);
	// Through the variable that names it.
	boot.assignVarByte(123, 124).move(124, 40).addIndirect(123, 2).add(125, 7).subtract(125, 3);
	// The four state bits, and a jump on one of them.
	boot.setState(30, 8).setState(30, 2).setState(30, 1).clearState(30, 1);
	KlermTest::V2Assembler::Label notSet = boot.jumpUnlessState(30, 4);
	boot.assignVarByte(126, 1);
	boot.bind(notSet);
	boot.assignVarByte(kCalls, 1).stopObjectCode();
	ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
	rig.runFrames(3);
	ASSERT_EQ(1, rig.var(kCalls));
	EXPECT_EQ(9, rig.var(kResult));
	EXPECT_EQ(5, rig.var(15));
	EXPECT_EQ(27, rig.var(kVarCutsceneExitKey));
	EXPECT_EQ(13, rig.var(121));
	EXPECT_EQ(0, rig.var(kSecond)) << "an unsigned comparison";
	EXPECT_EQ(1 << 3, rig.var(0x71));
	EXPECT_EQ(1, rig.var(kThird));
	EXPECT_EQ(42, rig.var(124));
	EXPECT_EQ(4, rig.var(125));
	EXPECT_EQ(10, rig.e->getState(30));
	EXPECT_EQ(0, rig.var(126)) << "state bit 4 is clear: the test jumps";
}

// Direct writes past the variables, and a boot script that restarts the
// game at once, stop with their messages.
TEST(KlermV2Game, DirectWritesToVariablesPastTheTableStop) {
	struct Case {
		const char *what;
		std::function<void(V2Assembler &)> code;
		const char *message;
	};
	const Case cases[] = {
		{"added through a variable", [](V2Assembler &a) { a.move(60, 900).addIndirect(60, 1); },
		 "variable \\(writing\\) 900 is out of bounds"},
		{"a bit flag", [](V2Assembler &a) { a.setBitVar(0xFFF0, 0x20, 1); }, "variable \\(writing\\) 4097 is out of bounds"},
		{"a restart that restarts again at once", [](V2Assembler &a) { a.raw({0x98}); },
		 "The boot script restarts the game again before it has run"},
		{"a bit flag read", [](V2Assembler &a) { a.getBitVar(kResult, 0xFFF0, 0x20); },
		 "variable \\(reading\\) 4097 is out of bounds"},
	};
	for (const Case &c : cases) {
		EXPECT_EXIT(
		    {
			    V2Rig rig;
			    V2Assembler boot;
			    c.code(boot);
			    boot.stopObjectCode();
			    if (!rig.start(bootOnly(boot)))
				    exit(3);
			    rig.runFrames(2);
			    exit(0);
		    },
		    testing::ExitedWithCode(1), c.message)
		    << c.what;
	}
}

// A message of plain characters is kept whole up to the 511 characters
// that fit before its end.
TEST(KlermV2Game, APrintedLineKeepsEveryCharacterThatFitsItsBuffer) {
	for (const int length : {500, 508, 510}) {
		V2Rig rig;
		V2Assembler boot;
		boot.print(255, std::string(length, 'a')).assignVarByte(kResult, 1).stopObjectCode();
		ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
		rig.runFrames(1);
		ASSERT_EQ(1, rig.var(kResult)) << length;
		EXPECT_EQ((size_t)length, strlen((const char *)rig.e->_charsetBuffer)) << length;
	}
}

// The reads and writes of variables tell of themselves on the "VARS"
// channel whenever it is on, whatever the debug level.
TEST(KlermV2Game, VariableTracesPrintOnTheVarsChannel) {
	V2Rig rig;
	V2Assembler boot;
	boot.assignVarByte(120, 9).moveVar(kResult, 120).stopObjectCode();
	ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
	Common::enableEngineDebugLevel("VARS");
	const int level = gDebugLevel;
	gDebugLevel = -1;
	testing::internal::CaptureStdout();
	rig.runFrames(1);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	Common::disableEngineDebugLevel("VARS");
	ASSERT_EQ(9, rig.var(kResult));
	EXPECT_NE(std::string::npos, out.find("readvar(120) = 9")) << out;
	EXPECT_NE(std::string::npos, out.find("writeVar(100) = 9")) << out;
}

using KlermTest::stripedPixels;
using KlermTest::v2SentenceGame;
const int kDoor = KlermTest::kV2Door, kOpenVerb = KlermTest::kV2OpenVerb, kRoomEntryScript = 5;

TEST(KlermV2Game, AVerbAndAnObjectClickedBuildTheSentenceTheEgoWalksThereAndTheVerbRuns) {
	V2Rig rig;
	ASSERT_TRUE(rig.start(v2SentenceGame())) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	std::string afterVerb, afterObject;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.after(300, [&] { rig.t.driver.click(12, 162); }),
	    rig.t.driver.when([&] { return rig.var(kCalls) >= 1; }, [&] {
		    afterVerb = (const char *)rig.v2()->_sentenceBuf;
		    rig.t.driver.click(170, 16 + 60);
	    }).within(3000),
	    rig.t.driver.when([&] { return rig.var(kCalls) >= 2; }, [&] { afterObject = (const char *)rig.v2()->_sentenceBuf; })
	        .within(3000),
	    rig.t.driver.when([&] { return rig.var(kResult) == 55; }, [&] { e->quitGame(); }).within(10000),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ("Open", afterVerb);
	EXPECT_EQ("Open door", afterObject);
	EXPECT_EQ(kOpenVerb, rig.var(kVarActiveVerb));
	EXPECT_EQ(kDoor, rig.var(kVarActiveObject1));
	const Klerm::Actor *ego = e->derefActor(1, "test");
	EXPECT_EQ(22, ego->_position.x);
	EXPECT_EQ(48, ego->_position.y);
}

// The interface opcodes, each from a boot script in the door's room.
TEST(KlermV2Game, InterfaceStateVerbKeysScrollLimitsAndCutscenes) {
	struct Case {
		const char *what;
		std::function<void(V2Assembler &)> code;
		std::function<void(Klerm::KlermEngine_v2 *)> check;
	};
	const int kVarCameraMinX = 23, kVarCameraMaxX = 24, kVarCursorState = 21;
	const Case cases[] = {
		{"0x85 shows the verbs only and leaves the cursor", [](V2Assembler &a) { a.cursorCommand(0x8500); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(0x80, e->_userState);
			 EXPECT_EQ(1, e->_userPut);
		 }},
		{"0x87 also switches the cursor off", [](V2Assembler &a) { a.cursorCommand(0x8700); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(0x80, e->_userState);
			 EXPECT_EQ(0, e->_userPut);
			 EXPECT_EQ(0, e->_cursorState);
		 }},
		{"the low byte is the cursor state", [](V2Assembler &a) { a.cursorCommand(0x0009); },
		 [=](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(9, e->_klermVars[kVarCursorState]); }},
		{"scroll limits within half a screen of the edges", [](V2Assembler &a) { a.scrollLimits(0, 50); },
		 [=](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(160, e->_klermVars[kVarCameraMinX]);
			 EXPECT_EQ(160, e->_klermVars[kVarCameraMaxX]);
		 }},
		{"a room colour of version 2", [](V2Assembler &a) { a.roomColor(9, 4); },
		 [](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(9, e->_roomPalette[4]); }},
		{"keys of the first 15 verb slots", [](V2Assembler &a) { a.newVerb(6, 1, 21, 15, "Push").newVerb(7, 10, 21, 16, "Pull"); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ('q', e->_verbs[1].key);
			 EXPECT_EQ('b', e->_verbs[15].key);
			 EXPECT_EQ(0, e->_verbs[16].key);
			 EXPECT_EQ(14, e->_verbs[15].highlightColor);
		 }},
		{"a cutscene and its end bring back the interface",
		 [](V2Assembler &a) { a.cutscene().cursorCommand(0x0500).endCutscene(); },
		 [=](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(0xE0, e->_userState);
			 EXPECT_EQ(1, e->_userPut);
			 EXPECT_EQ(1, e->_klermVars[kVarCursorState]);
		 }},
		{"lights with c = 2 change nothing", [](V2Assembler &a) { a.lights(4, 0, 2); },
		 [](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(11, e->_klermVars[12]); }},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		KlermTest::V2Game game = v2SentenceGame();
		// The boot script's loop gets the case's code before it.
		V2Assembler boot;
		boot.assignVarByte(kVarEgo, 1).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 5, 50).loadRoom(1);
		boot.cursorCommand((0xF7 << 8) | 1).newVerb(kOpenVerb, 1, 20, 1, "Open");
		c.code(boot);
		boot.assignVarByte(kCalls, 99);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts[0].code = boot.code();
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		rig.runFrames(5);
		ASSERT_EQ(99, rig.var(kCalls)) << c.what;
		SCOPED_TRACE(c.what);
		c.check(rig.v2());
	}
}

// The opcodes whose effect depends on the release, and those of actors,
// resources and object prepositions, each from a boot script in the door's
// room; the release is set before the game boots.
TEST(KlermV2Game, ReleaseBranchesOfActorsResourcesPrepositionsAndCutscenes) {
	struct Case {
		const char *what;
		std::function<void(Klerm::KlermEngine_v2 *)> release;
		std::function<void(V2Assembler &)> code;
		std::function<void(Klerm::KlermEngine_v2 *, const std::string &)> check;
	};
	const auto keep = [](Klerm::KlermEngine_v2 *) {};
	const auto demo = [](Klerm::KlermEngine_v2 *e) { e->_game.features |= Klerm::GF_DEMO; };
	const auto zak = [](Klerm::KlermEngine_v2 *e) { e->_game.id = Klerm::GID_ZAK; };
	const auto zakDemo = [](Klerm::KlermEngine_v2 *e) {
		e->_game.id = Klerm::GID_ZAK;
		e->_game.features |= Klerm::GF_DEMO;
	};
	const int kLoadedScript = 7, kDemoBootScript = 9;
	const byte kScript = (byte)kLoadedScript;
	const byte kDoorLow = (byte)kDoor, kDoorHigh = (byte)(kDoor >> 8);
	const Case cases[] = {
		// actorOps: actor, argument, sub-opcode.
		{"actor 0 and 5 colour the narrator's text", keep, [](V2Assembler &a) { a.raw({0x13, 0, 9, 5}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(9, e->_textSlots[0].color); }},
		{"the talk colour 1 of the demo is 15", demo, [](V2Assembler &a) { a.raw({0x13, 1, 1, 5}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(15, e->derefActor(1, "test")->_speechColor); }},
		{"outside the demo it stays 1", keep, [](V2Assembler &a) { a.raw({0x13, 1, 1, 5}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(1, e->derefActor(1, "test")->_speechColor); }},
		{"version 2 names the colour map's entry", keep, [](V2Assembler &a) { a.raw({0x13, 1, 7, 2, 3}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_EQ(7, e->derefActor(1, "test")->_colorMap[3]);
			 EXPECT_NE(7, e->derefActor(1, "test")->_colorMap[1]);
		 }},
		{"the actor's sound", keep, [](V2Assembler &a) { a.raw({0x13, 1, 42, 1}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(42, e->derefActor(1, "test")->_soundList[0]); }},
		// resourceRoutines: the number, then type and operation in nibbles.
		{"0x51 loads a script", keep, [=](V2Assembler &a) { a.raw({0x0C, kScript, 0x51}); },
		 [=](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtScript, kLoadedScript));
			 EXPECT_FALSE(e->_res->isLocked(Klerm::rtScript, kLoadedScript));
		 }},
		{"0x53 locks it", keep, [=](V2Assembler &a) { a.raw({0x0C, kScript, 0x51, 0x0C, kScript, 0x53}); },
		 [=](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_TRUE(e->_res->isLocked(Klerm::rtScript, kLoadedScript));
		 }},
		{"0x52 unlocks it", keep,
		 [=](V2Assembler &a) { a.raw({0x0C, kScript, 0x51, 0x0C, kScript, 0x53, 0x0C, kScript, 0x52}); },
		 [=](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtScript, kLoadedScript));
			 EXPECT_FALSE(e->_res->isLocked(Klerm::rtScript, kLoadedScript));
		 }},
		{"0x50 and 0x71 do nothing", keep, [=](V2Assembler &a) { a.raw({0x0C, kScript, 0x50, 0x0C, kScript, 0x71}); },
		 [=](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_FALSE(e->_res->isResourceLoaded(Klerm::rtScript, kLoadedScript));
		 }},
		// Loading sound 1 from the demo's boot script 9 is skipped.
		{"the demo's script 9 loads no sound 1", demo, [](V2Assembler &a) { a.raw({0x0C, 1, 0x61}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_FALSE(e->_res->isResourceLoaded(Klerm::rtSound, 1));
		 }},
		{"script 1 loads it", keep, [](V2Assembler &a) { a.raw({0x0C, 1, 0x61}); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtSound, 1));
		 }},
		// Object prepositions: set on the door, read back; an object in no
		// room has none.
		{"a preposition set and read back", keep,
		 [=](V2Assembler &a) {
			 a.raw({0x0B, kDoorLow, kDoorHigh, 3, 0x6C, (byte)kResult, kDoorLow, kDoorHigh});
			 a.raw({0x6C, (byte)kSecond, 77, 0});
		 },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_EQ(3, e->_klermVars[kResult]);
			 EXPECT_EQ(0xFF, e->_klermVars[kSecond]);
		 }},
		// The dummy opcodes: 0xEE is silent; the costume set of the PC is one.
		{"0xEE says nothing", keep, [](V2Assembler &a) { a.raw({0xEE}); },
		 [](Klerm::KlermEngine_v2 *, const std::string &err) {
			 EXPECT_EQ(std::string::npos, err.find("o2_dummy invoked")) << err;
		 }},
		{"0x5C warns", keep, [](V2Assembler &a) { a.raw({0x5C}); },
		 [](Klerm::KlermEngine_v2 *, const std::string &err) {
			 EXPECT_NE(std::string::npos, err.find("o2_dummy invoked (opcode 92)")) << err;
		 }},
		{"a costume set on the PC is a dummy", keep, [](V2Assembler &a) { a.raw({0xAB}); },
		 [](Klerm::KlermEngine_v2 *, const std::string &err) {
			 EXPECT_NE(std::string::npos, err.find("o2_dummy invoked (opcode 171)")) << err;
		 }},
		// The end of a cutscene: maniac takes back its camera mode, the
		// other games follow the ego.
		{"maniac's camera keeps its mode", keep, [](V2Assembler &a) { a.cutscene().endCutscene(); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(Klerm::kNormalCameraMode, e->camera._mode); }},
		{"zak's camera follows the ego", zak, [](V2Assembler &a) { a.cutscene().endCutscene(); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_EQ(Klerm::kFollowActorCameraMode, e->camera._mode);
			 EXPECT_EQ(1, e->camera._followedActor);
		 }},
		// The narrator's text colour and the verbs' colours of the demo.
		{"maniac's demo prints the narrator in 15", demo,
		 [](V2Assembler &a) { a.raw({0x13, 0, 9, 5}).print(255, "Hi"); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(15, e->_textSlots[0].color); }},
		{"zak's demo keeps the narrator's colour", zakDemo,
		 [](V2Assembler &a) { a.raw({0x13, 0, 9, 5}).print(255, "Hi"); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(9, e->_textSlots[0].color); }},
		{"maniac's demo draws verbs in 13", demo, [](V2Assembler &a) { a.newVerb(7, 10, 21, 16, "Pull"); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) {
			 EXPECT_EQ(13, e->_verbs[16].color);
			 EXPECT_EQ(8, e->_verbs[16].dimColor);
		 }},
		{"elsewhere version 2 draws them in 2", zakDemo, [](V2Assembler &a) { a.newVerb(7, 10, 21, 16, "Pull"); },
		 [](Klerm::KlermEngine_v2 *e, const std::string &) { EXPECT_EQ(2, e->_verbs[16].color); }},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		KlermTest::V2Game game = v2SentenceGame();
		game.scripts.push_back({kLoadedScript, 1, V2Assembler().stopObjectCode().code()});
		game.sounds.push_back({1, 1, std::vector<byte>(16, 0)});
		V2Assembler boot;
		boot.assignVarByte(kVarEgo, 1).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 5, 50).loadRoom(1);
		boot.cursorCommand((0xF7 << 8) | 1).newVerb(kOpenVerb, 1, 20, 1, "Open");
		c.code(boot);
		boot.assignVarByte(kCalls, 99);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts[0].code = boot.code();
		// The demo of maniac boots from script 9.
		game.scripts.push_back({kDemoBootScript, 1, boot.code()});
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		c.release(rig.v2());
		testing::internal::CaptureStderr();
		rig.runFrames(3);
		const std::string err = testing::internal::GetCapturedStderr();
		ASSERT_EQ(99, rig.var(kCalls)) << c.what << "\n" << err;
		SCOPED_TRACE(c.what);
		c.check(rig.v2(), err);
	}
}

TEST(KlermV2Game, ThePrepositionOfTheSentenceLineIsInTheGamesLanguage) {
	struct Case {
		const char *language;
		const char *sentence;
	};
	const Case cases[] = {
		{"en", "Open door with door"}, {"de", "Open door mit door"}, {"fr", "Open door avec door"},
		{"it", "Open door con door"}, {"es", "Open door con door"},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		Common::ConfigManager::instance().set("language", c.language);
		KlermTest::V2Game game = v2SentenceGame();
		V2Assembler boot;
		boot.assignVarByte(kVarEgo, 1).lights(11, 0, 0).loadRoom(1).cursorCommand((0xF7 << 8) | 1);
		boot.newVerb(kOpenVerb, 1, 20, 1, "Open").assignVarByte(29, 2).doSentence(kOpenVerb, kDoor, kDoor, 2);
		boot.assignVarByte(kCalls, 99);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts[0].code = boot.code();
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		rig.runFrames(3);
		ASSERT_EQ(99, rig.var(kCalls)) << c.language;
		EXPECT_STREQ(c.sentence, (const char *)rig.v2()->_sentenceBuf) << c.language;
	}
}

TEST(KlermV2Game, ASaveLoadsBackTheRoomTheInterfaceAndTheEgo) {
	V2Rig rig;
	TempDir saves("klermsaves");
	DefaultSaveFileManager manager;
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	rig.t.system.setSavefileManager(&manager);
	ASSERT_TRUE(rig.start(v2SentenceGame())) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	Klerm::KlermEngine_v2 *v2 = rig.v2();
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.after(300, [&] {
		    e->_klermVars[kSecond] = 1234;
		    e->derefActor(1, "test")->putActor(12, 55, 1);
		    ASSERT_TRUE(e->saveState(2, false));
		    e->_klermVars[kSecond] = 0;
		    v2->_userState = 0;
		    e->derefActor(1, "test")->putActor(3, 45, 1);
		    e->putState(kDoor, 0);
		    ASSERT_TRUE(e->loadState(2, false));
		    e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(1234, rig.var(kSecond));
	EXPECT_EQ(0xE0, v2->_userState) << "sentence line, inventory and verbs shown";
	EXPECT_EQ(1, e->_currentRoom);
	EXPECT_EQ(8, e->getState(kDoor));
	const Klerm::Actor *ego = e->derefActor(1, "test");
	EXPECT_EQ(12, ego->_position.x);
	EXPECT_EQ(55, ego->_position.y);
	const int slot = e->getVerbSlot(kOpenVerb, 0);
	ASSERT_GT(slot, 0);
	EXPECT_STREQ("Open", (const char *)e->getResourceAddress(Klerm::rtVerb, slot));
	rig.t.system.setSavefileManager(nullptr);
}

TEST(KlermV2Game, TheRoomPictureAndTheSentenceLineReachTheScreen) {
	V2Rig rig;
	KlermTest::V2Game game = v2SentenceGame();
	// Also a dither run: its 3 rows repeat the column before.
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	Klerm::KlermEngine *e = rig.e;
	const std::vector<byte> pixels = stripedPixels(320, 128);
	RoomDifference wrong;
	int sentenceInk = 0, inkBelowLine = 0;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.after(300, [&] { rig.t.driver.click(12, 162); }),
	    rig.t.driver.when([&] { return rig.var(kCalls) >= 1; }, [] {}).within(3000),
	    rig.t.driver.afterFrames(3, [&] {
		    // The door (state 8) is drawn over the room: its place is left out.
		    wrong = roomDifference(rig.t.system, pictureOutsideTheDoor(pixels));
		    // "Open" in the sentence line, in the text colour of version 2.
		    for (int y = 144; y < 152; y++)
			    for (int x = 0; x < 320; x++)
				    sentenceInk += rig.t.system.screenPixel(x, y) == 13;
		    for (int y = 152; y < 160; y++)
			    for (int x = 40; x < 320; x++)
				    inkBelowLine += rig.t.system.screenPixel(x, y) == 13;
		    e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrong.count) << "first at " << wrong.x << ", " << wrong.y;

	EXPECT_GT(sentenceInk, 20);
	EXPECT_EQ(0, inkBelowLine) << "8 x 8 text stays in its row";
}

// The mask's stream after the picture: runs of one byte and of literal
// bytes, a byte a row, column after column. The room's mask buffer holds
// it for every strip, when the room is drawn and when a strip is drawn
// alone from where the room's table says its mask starts.
TEST(KlermV2Game, TheRoomsMaskComesFromItsStreamForEveryStrip) {
	const int width = 320, height = 128, columns = width / 8;
	std::vector<byte> mask(columns * height);
	for (size_t i = 0; i < mask.size(); i++)
		mask[i] = (i / 50) % 2 ? (byte)(i * 37 + 1) : (byte)(0x3C + i / 200);
	KlermTest::V2Game game = v2SentenceGame();
	game.rooms[0].picture = KlermTest::v2Picture(stripedPixels(width, height), width, height, mask);
	V2Rig rig;
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	rig.runFrames(3);
	ASSERT_EQ(1, rig.e->_currentRoom);
	auto wrongBytes = [&](std::string *first) {
		int wrong = 0;
		for (int s = 0; s < columns; s++) {
			for (int y = 0; y < height; y++) {
				// The door's own mask stands over the room's.
				if (s >= 20 && s < 24 && y >= 48 && y < 80)
					continue;
				const byte *m = rig.e->_gdi->getMaskBuffer(s, y, 1);
				if ((!m || *m != mask[s * height + y]) && wrong++ == 0)
					*first = std::to_string(s) + ", " + std::to_string(y);
			}
		}
		return wrong;
	};
	std::string first;
	EXPECT_EQ(0, wrongBytes(&first)) << "first at strip " << first;
	for (int strip = 0; strip < columns; strip++)
		rig.e->redrawBackgroundStrip(strip, 1);
	EXPECT_EQ(0, wrongBytes(&first)) << "strips alone, first at strip " << first;
}

// The picture stream's runs carry from one column into the next and over
// strip ends, where the room's strip table must take them up mid-run for a
// strip drawn alone; a count of 0 after a zero count never ends.
TEST(KlermV2Game, RoomPicturesOfLongAndEndlessRunsReachTheScreenWhole) {
	const int width = 320, height = 128;
	std::vector<byte> bands(width * height);
	for (size_t i = 0; i < bands.size(); i++)
		bands[i] = (byte)((i / 300 + i / 7000) % 16);
	// Column 0 in colour 5, then colour 6 to the end: the zero mask's bytes
	// follow the runs as the writer lays them out, after its 161 runs of
	// one colour over the whole picture.
	std::vector<byte> endless(width * height, 6);
	std::fill(endless.begin(), endless.begin() + height, 5);
	const std::vector<byte> zeros = KlermTest::v2Picture(std::vector<byte>(width * height, 0), width, height);
	std::vector<byte> endlessStream = {0x05, 128, 0x06, 0};
	endlessStream.insert(endlessStream.end(), zeros.begin() + 2 * 161, zeros.end());

	struct Case {
		const char *what;
		std::vector<byte> stream, pixels;
	};
	const Case cases[] = {
		{"runs over columns and strips", KlermTest::v2Picture(bands, width, height), bands},
		{"an endless run", endlessStream, endless},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		V2Rig rig;
		KlermTest::V2Game game = v2SentenceGame();
		game.rooms[0].picture = c.stream;
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		RoomDifference wrong;
		GameDriver::Result r = rig.t.driver.play({
		    rig.t.driver.when([&] { return rig.e->_currentRoom == 1; }, [] {}).within(3000),
		    // Each strip drawn alone, from where the room's table says it
		    // starts in the stream.
		    rig.t.driver.afterFrames(30, [&] {
			    for (int strip = 0; strip < width / 8; strip++)
				    rig.e->redrawBackgroundStrip(strip, 1);
		    }),
		    rig.t.driver.afterFrames(2, [&] {
			    wrong = roomDifference(rig.t.system, pictureOutsideTheDoor(c.pixels));
			    rig.e->quitGame();
		    }),
		}, 30000);
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(0, wrong.count) << "first at " << wrong.x << ", " << wrong.y;
	}
}

TEST(KlermV2Game, TheNarratorsLineIsPrintedIn8x8TextAboveTheRoom) {
	V2Rig rig;
	ASSERT_TRUE(rig.start(v2SentenceGame(true))) << rig.t.lastError();
	int rowsWithText[16] = {0};
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.after(300, [&] {
		    // The text screen: the 16 rows above the room.
		    for (int y = 0; y < 16; y++)
			    for (int x = 0; x < 320; x++)
				    rowsWithText[y] += rig.t.system.screenPixel(x, y) == 15;
		    rig.e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	int first = -1, last = -1, ink = 0;
	for (int y = 0; y < 16; y++) {
		ink += rowsWithText[y];
		if (rowsWithText[y]) {
			if (first < 0)
				first = y;
			last = y;
		}
	}
	EXPECT_GE(first, 0);
	EXPECT_LE(first, 1) << "from the top";
	EXPECT_LE(last, 7) << "one row of 8 x 8 characters";
	EXPECT_GT(ink, 100);
}

using KlermTest::detailedCells;

TEST(KlermV1Game, TheClassicIndexStartsZakAndItsRoomOfCellsIsDrawnPixelForPixel) {
	V2Rig rig("zak");
	KlermTest::V2Game game;
	game.version = 1;
	game.numGlobalObjects = 775;
	game.numRooms = 61;
	game.numCostumes = 37;
	game.numScripts = 155;
	game.numSounds = 120;
	KlermTest::V2Room room{1};
	room.cells = detailedCells(40, 16);
	game.rooms.push_back(room);
	// The room the detection looks for.
	game.rooms.push_back(KlermTest::V2Room{58});
	V2Assembler boot;
	boot.lights(11, 0, 0).loadRoom(1).assignVarByte(kCalls, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	game.scripts.push_back({kRoomEntryScript, 1, V2Assembler().stopObjectCode().code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	EXPECT_NE(std::string::npos, rig.out.find("Classic V1 game detected")) << rig.out;
	EXPECT_EQ(1, rig.e->_game.version);
	// Every actor has the costume of its number; zak's room starts below
	// the text line and ends at row 144.
	EXPECT_EQ(7, rig.e->derefActor(7, "test")->_costumeNum);
	EXPECT_EQ(16, rig.e->_virtScreens[Klerm::kMainVirtScreen].topline);
	EXPECT_EQ(128, rig.e->_virtScreens[Klerm::kMainVirtScreen].h);

	const KlermTest::V1Cells &c = room.cells;
	RoomDifference wrong;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.when([&] { return rig.var(kCalls) == 1; }, [] {}).within(3000),
	    // After the room's entry transition.
	    rig.t.driver.after(500, [&] {
		    wrong = roomDifference(rig.t.system, [&](int x, int y) { return KlermTest::v1CellPixel(c, 16, x, y); });
		    rig.e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrong.count) << "first at " << wrong.x << ", " << wrong.y;
}

// Maniac of version 1 off the NES has a taller room than zak.
TEST(KlermV1Game, ManiacOfVersionOneHasATallerRoom) {
	V2Rig rig("maniac");
	Common::ConfigManager::instance().set("platform", "pc");
	KlermTest::V2Game game;
	game.version = 1;
	game.numGlobalObjects = 800;
	game.numRooms = 55;
	game.numCostumes = 35;
	game.numScripts = 200;
	game.numSounds = 100;
	game.rooms.push_back(KlermTest::V2Room{1});
	game.scripts.push_back({1, 1, V2Assembler().stopObjectCode().code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	EXPECT_EQ(16, rig.e->_virtScreens[Klerm::kMainVirtScreen].topline);
	EXPECT_EQ(136, rig.e->_virtScreens[Klerm::kMainVirtScreen].h);
}

// The opcodes of version 1 that differ from version 2, in maniac and zak
// of the PC: the light modes of maniac, the colour map's entry named by the
// actor, the verbs' colours and maniac's verb rows, the room's colours,
// and zak's script that walks the ego by a number that is no actor.
TEST(KlermV1Game, VersionOneBranchesOfLightsActorsVerbsRoomColoursAndWalks) {
	const int kVarCurrentLights = 12, kVarSentencePreposition = 29, kEgoWalkScript = 115, kNotAnActor = 249;
	struct Case {
		const char *what;
		const char *gameid;
		std::function<void(V2Assembler &)> code;
		std::function<void(Klerm::KlermEngine_v2 *)> check;
	};
	const Case cases[] = {
		{"maniac's lights 2 are the mode 11", "maniac", [](V2Assembler &a) { a.lights(2, 0, 0); },
		 [=](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(11, e->_klermVars[kVarCurrentLights]); }},
		{"maniac's lights 1 are the mode 4", "maniac", [](V2Assembler &a) { a.lights(1, 0, 0); },
		 [=](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(4, e->_klermVars[kVarCurrentLights]); }},
		{"maniac's other lights are off", "maniac", [](V2Assembler &a) { a.lights(5, 0, 0); },
		 [=](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(0, e->_klermVars[kVarCurrentLights]); }},
		{"zak's lights are the value", "zak", [](V2Assembler &a) { a.lights(5, 0, 0); },
		 [=](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(5, e->_klermVars[kVarCurrentLights]); }},
		{"the colour map's entry is the actor's number", "zak", [](V2Assembler &a) { a.raw({0x13, 3, 7, 2}); },
		 [](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(7, e->derefActor(3, "test")->_colorMap[3]); }},
		{"maniac's verbs stand a row lower", "maniac", [](V2Assembler &a) { a.newVerb(6, 1, 21, 2, "Push"); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(21 * 8 + 8, e->_verbs[2].rect.top);
			 EXPECT_EQ(8, e->_verbs[2].rect.left);
			 EXPECT_EQ('w', e->_verbs[2].key);
			 EXPECT_EQ(5, e->_verbs[2].color);
			 EXPECT_EQ(7, e->_verbs[2].highlightColor);
			 EXPECT_EQ(11, e->_verbs[2].dimColor);
		 }},
		{"zak's verbs stand where they say", "zak", [](V2Assembler &a) { a.newVerb(6, 1, 21, 2, "Push"); },
		 [](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(21 * 8, e->_verbs[2].rect.top); }},
		{"the room's three colours", "zak", [](V2Assembler &a) { a.roomColor(9, 4); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(255, e->_roomPalette[0]);
			 EXPECT_EQ(9, e->_roomPalette[1]);
			 EXPECT_EQ(4, e->_roomPalette[2]);
		 }},
		// A verb without a preposition of its own takes the object's, in
		// maniac only.
		{"maniac's sentence takes the object's preposition", "maniac",
		 [](V2Assembler &a) { a.newVerb(7, 1, 21, 1, "Use", 0xFF).doSentence(7, kDoor, 0, 2); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(2, e->_klermVars[kVarSentencePreposition]);
			 EXPECT_STREQ("Use door with", (const char *)e->_sentenceBuf);
		 }},
		{"zak's sentence has none", "zak",
		 [](V2Assembler &a) { a.newVerb(7, 1, 21, 1, "Use", 0xFF).doSentence(7, kDoor, 0, 2); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(0, e->_klermVars[kVarSentencePreposition]);
			 EXPECT_STREQ("Use door", (const char *)e->_sentenceBuf);
		 }},
		{"zak's script 115 walks the ego for actor 249", "zak",
		 [=](V2Assembler &a) { a.startScript(kEgoWalkScript); },
		 [](Klerm::KlermEngine_v2 *e) {
			 // The ego stands in no room: the walk puts it at its end.
			 EXPECT_EQ(30, e->derefActor(1, "test")->_position.x);
			 EXPECT_EQ(50, e->derefActor(1, "test")->_position.y);
		 }},
	};
	for (const Case &c : cases) {
		V2Rig rig(c.gameid);
		Common::ConfigManager::instance().set("platform", "pc");
		KlermTest::V2Game game = KlermTest::classicV1Game(std::string(c.gameid) == "maniac");
		KlermTest::V2Object door{kDoor, 160, 48, 32, 32};
		door.name = "door";
		door.preposition = 2;
		game.rooms[0].objects.push_back(door);
		V2Assembler boot;
		boot.assignVarByte(kVarEgo, 1).loadRoom(1).cursorCommand((0xF7 << 8) | 1);
		c.code(boot);
		boot.assignVarByte(kCalls, 99);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({kRoomEntryScript, 1, V2Assembler().stopObjectCode().code()});
		game.scripts.push_back(
		    {kEgoWalkScript, 1, V2Assembler().walkActorTo(kNotAnActor, 30, 50).stopObjectCode().code()});
		ASSERT_TRUE(rig.start(game)) << c.what << ": " << rig.t.lastError();
		ASSERT_EQ(1, rig.e->_game.version) << c.what;
		rig.runFrames(2);
		ASSERT_EQ(99, rig.var(kCalls)) << c.what;
		SCOPED_TRACE(c.what);
		c.check(rig.v2());
	}
}

} // End of anonymous namespace

namespace {

// The version 2 maniac demo compares with 180 in its script 173 where it
// meant 100: only there, and only in the demo.
TEST(KlermV2Game, TheManiacDemoMeansACountOf100WhereItsScript173Compares180) {
	struct Case {
		const char *what;
		bool demo, script173Runs;
		int equal;
	};
	const Case cases[] = {
	    {"the demo while script 173 runs", true, true, 1},
	    {"the demo without script 173", true, false, 0},
	    {"the full game", false, true, 0},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		if (c.demo)
			Common::ConfigManager::instance().set("demo_mode", true);
		V2Assembler boot;
		if (c.script173Runs)
			boot.startScript(173);
		boot.move(kSecond, 100);
		V2Assembler::Label differs = boot.jumpUnlessEqual(kSecond, 180);
		boot.assignVarByte(kResult, 1);
		boot.bind(differs);
		boot.assignVarByte(kCalls, 1).stopObjectCode();
		KlermTest::V2Game game = bootOnly(boot);
		game.numScripts = 200;
		// The demo boots with script 9.
		if (c.demo)
			game.scripts[0].number = 9;
		V2Assembler waiting;
		const size_t loop = waiting.here();
		waiting.breakHere().jumpTo(loop);
		game.scripts.push_back({173, 1, waiting.code()});
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		rig.runFrames(2);
		ASSERT_EQ(1, rig.var(kCalls)) << c.what;
		EXPECT_EQ(c.equal, rig.var(kResult)) << c.what;
	}
}

// A script started in these versions whose code cannot be had ends at
// once, and the script that started it goes on.
TEST(KlermV2Game, AScriptWhoseCodeIsGoneEndsQuietly) {
	V2Rig rig;
	V2Assembler boot;
	boot.startScript(9).assignVarByte(kResult, 1).stopObjectCode();
	ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
	rig.runFrames(2);
	EXPECT_EQ(1, rig.var(kResult));
	EXPECT_FALSE(rig.e->isScriptRunning(9));
}

// Walking up to another actor counts the distance in the units of these
// versions (8 pixels across) and fits the point into the boxes; 255 is
// just a long way, not the two actors' widths of the later versions.
TEST(KlermV2Game, AnActorWalksUpToAnotherInUnitsOfEightPixels) {
	struct Case {
		const char *what;
		int distance;
		int wantX;
	};
	const Case cases[] = {
	    {"three units beside the other", 3, 13},
	    {"255 units: as far as the box goes", 255, 79},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		V2Assembler boot;
		boot.putActorInRoom(1, 1).putActor(1, 70, 40).putActorInRoom(2, 1).putActor(2, 10, 40).loadRoom(1);
		boot.raw({0x0D, 1, 2, (byte)c.distance});
		const size_t loop = boot.here();
		boot.add(kCalls, 1).breakHere().jumpTo(loop);
		KlermTest::V2Game game = bootOnly(boot);
		game.rooms[0].width = 640;
		game.rooms[0].boxes = {KlermTest::rectangleBox(0, 20, 79, 60)};
		game.scripts.push_back({5, 1, V2Assembler().stopObjectCode().code()});
		ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
		rig.runFrames(200);
		const Klerm::Actor *a = rig.e->derefActor(1, "test");
		EXPECT_EQ(c.wantX, a->_position.x) << c.what;
		EXPECT_EQ(40, a->_position.y) << c.what;
	}
}

} // End of anonymous namespace

namespace {

// maniac of version 1 asks its scripts' save question with 1 for loading
// slot 1 and 2 for saving, which scripts cannot; anything else is a fault.
TEST(KlermV1Game, ManiacLoadsSlotOneForTheQuestionOne) {
	struct Case {
		const char *what;
		int question;
		int result;
	};
	const Case cases[] = {
	    {"1 loads slot 1, which has no save", 1, 5},
	    {"2 asks for a save", 2, 2},
	};
	for (const Case &c : cases) {
		V2Rig rig;
		TempDir saves("klermsaves");
		DefaultSaveFileManager manager;
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		rig.t.system.setSavefileManager(&manager);
		V2Assembler boot;
		boot.raw({0x22, kResult, (byte)c.question}).assignVarByte(kCalls, 1).stopObjectCode();
		ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
		rig.e->_game.version = 1;
		// A scripts' save in slot 2, the slot of the later versions'
		// numbering.
		ASSERT_TRUE(rig.e->saveState(2, true));
		rig.runFrames(2);
		EXPECT_EQ(1, rig.var(kCalls)) << c.what;
		EXPECT_EQ(c.result, rig.var(kResult)) << c.what;
		rig.t.system.setSavefileManager(nullptr);
	}

	V2Rig rig;
	V2Assembler boot;
	boot.raw({0x22, kResult, 5}).stopObjectCode();
	ASSERT_TRUE(rig.start(bootOnly(boot))) << rig.t.lastError();
	rig.e->_game.version = 1;
	rig.e->_fastMode = 2;
	EXPECT_EXIT(rig.e->runBootscript(), testing::ExitedWithCode(1), "o5_saveLoadGame: unknown subopcode 5");
}

} // End of anonymous namespace

namespace {

// These versions mark no slot as run in a frame: a script started in a
// later slot during the frame's pass runs once more when the pass gets
// there.
TEST(KlermV2Game, AScriptStartedDuringTheFramesPassRunsAgainInIt) {
	V2Rig rig;
	V2Assembler boot;
	boot.breakHere().startScript(2);
	const size_t idle = boot.here();
	boot.breakHere().jumpTo(idle);
	V2Assembler counter;
	const size_t top = counter.here();
	counter.add(kResult, 1).breakHere().jumpTo(top);
	KlermTest::V2Game game = bootOnly(boot);
	game.scripts.push_back({2, 1, counter.code()});
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	rig.e->runBootscript();
	rig.e->runAllScripts();
	EXPECT_EQ(2, rig.var(kResult));
}

} // End of anonymous namespace

namespace {

// The verbs of versions 1 and 2 light up under the mouse only while the
// interface shows them.
TEST(KlermV2Game, VerbsLightUpOnlyWhileTheyAreShown) {
	V2Rig rig;
	KlermTest::V2Game game = v2SentenceGame();
	V2Assembler boot;
	boot.assignVarByte(kVarEgo, 1).putActorInRoom(1, 1).putActor(1, 5, 50).loadRoom(1);
	boot.cursorCommand((0xF7 << 8) | 1).newVerb(kOpenVerb, 1, 20, 1, "Open");
	boot.assignVarByte(kCalls, 99);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts[0].code = boot.code();
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	rig.runFrames(3);
	ASSERT_EQ(99, rig.var(kCalls));
	Klerm::KlermEngine_v2 *e = rig.v2();
	const int slot = e->getVerbSlot(kOpenVerb, 0);
	ASSERT_GT(slot, 0);
	ASSERT_NE(0, e->_verbs[slot].highlightColor);
	struct Case {
		uint16 userState;
		int highlighted;
	};
	const Case cases[] = {{0x40, 0}, {0xC0, slot}};
	for (const Case &c : cases) {
		e->verbMouseOver(0);
		e->_highlightedVerb = 0;
		e->_userState = c.userState;
		e->verbMouseOver(slot);
		EXPECT_EQ(c.highlighted, e->_highlightedVerb) << c.userState;
		e->_highlightedVerb = 0;
		e->_mousePos = Common::Point(e->_verbs[slot].rect.left + 1, e->_verbs[slot].rect.top + 1);
		e->redrawVerbs();
		EXPECT_EQ(c.highlighted, e->_highlightedVerb) << c.userState;
	}
}

} // End of anonymous namespace

#include "engines/klerm/debugger.h"
#include "test/support/console_reply.h"

namespace {

// The console shows the walk matrix of versions 1 and 2 as the table it
// is: the next box from each box to each.
TEST(KlermV2Game, TheConsoleShowsTheWalkMatrixAsATable) {
	V2Rig rig;
	rig.t.system.setOverlaySize(640, 400);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	KlermTest::V2Game game = v2SentenceGame();
	game.rooms[0].boxes = {KlermTest::rectangleBox(0, 40, 19, 63), KlermTest::rectangleBox(20, 40, 39, 63)};
	V2Assembler boot;
	boot.assignVarByte(kVarEgo, 1).loadRoom(1).assignVarByte(kCalls, 99);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts[0].code = boot.code();
	ASSERT_TRUE(rig.start(game)) << rig.t.lastError();
	rig.runFrames(2);
	ASSERT_EQ(99, rig.var(kCalls));
	ASSERT_EQ(2, rig.e->getNumBoxes());
	EXPECT_EQ("Walk matrix:\n0: [0] [1]\n1: [0] [1]\n", consoleReply(rig.e->getDebugger(), "matrix"));
}

} // End of anonymous namespace
