// The first game's game functions for scenes, exits, scene animations and
// the player's place and size, called from scripts in the first room of a
// release.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/events.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/wsamovie.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/support/game_driver.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

enum {
	kFnSetSpecialExitList = 8,
	kFnBlockInWalkableRegion = 9,
	kFnBlockOutWalkableRegion = 10,
	kFnSceneAnimOn = 16,
	kFnSceneAnimOff = 17,
	kFnSceneToDirection = 29,
	kFnClearSceneAnimatorBeacon = 68,
	kFnQuerySceneAnimatorBeacon = 69,
	kFnSceneAnimationActive = 88,
	kFnWaitForConfirmationMouseClick = 100,
	kFnSetSceneAnimCurrXY = 109,
	kFnSetNoDrawShapesFlag = 125,
	kFnShrinkBrandonDown = 133,
	kFnGrowBrandonUp = 134,
	kFnSetBrandonScaleXAndY = 135
};

struct SceneFunctions {
	explicit SceneFunctions(Kyra::KyraEngine &engine) : e(engine) {}
	~SceneFunctions() { e.scriptInterpreter()->unload(&module); }
	int call(int number, const std::vector<int> &arguments) { return callGameFunction(e, module, state, number, arguments); }
	Kyra::KyraEngine &e;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
};

TEST(Kyra1SceneFunctionsTest, ExitsMaskAndSceneAnimationsAnswerTheScripts) {
	Kyra1Game game;
	game.firstRoomExits[0] = 3;
	game.firstRoomExits[1] = 6;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		SceneFunctions f(e);
		struct Case {
			int room, direction, exit;
		};
		testing::internal::CaptureStderr();
		for (const Case &c : { Case{ 5, 0, 3 }, Case{ 5, 2, 6 }, Case{ 5, 4, -1 }, Case{ 5, 6, -1 }, Case{ 5, 3, -1 }, Case{ 300, 0, -1 } })
			EXPECT_EQ(c.exit, f.call(kFnSceneToDirection, { c.room, c.direction })) << c.room << " " << c.direction;

		// The walk mask: a blocked square with one pixel opened again.
		Kyra::Screen &screen = *e.screen();
		f.call(kFnBlockOutWalkableRegion, { 5, 15, 14, 24 });
		f.call(kFnBlockInWalkableRegion, { 10, 20, 10, 20 });
		EXPECT_EQ(1, screen.getShapeFlag1(10, 20));
		EXPECT_EQ(0, screen.getShapeFlag1(11, 20));
		EXPECT_EQ(0, screen.getShapeFlag1(10, 21));
		EXPECT_EQ(1, screen.getShapeFlag1(15, 20));

		// Scene animations by number; numbers outside the eleven warn.
		f.call(kFnSceneAnimOn, { 4 });
		EXPECT_EQ(1, f.call(kFnSceneAnimationActive, { 4 }));
		f.call(kFnSetSceneAnimCurrXY, { 4, 120, 80 });
		EXPECT_EQ(120, e.sprites()->_anims[4].x);
		EXPECT_EQ(80, e.sprites()->_anims[4].y);
		f.call(kFnSceneAnimOff, { 4 });
		EXPECT_EQ(0, f.call(kFnSceneAnimationActive, { 4 }));
		f.call(kFnSceneAnimOn, { 11 });
		EXPECT_EQ(0, f.call(kFnSceneAnimationActive, { -1 }));
		e.sprites()->_sceneAnimatorBeacon = 5;
		EXPECT_EQ(5, f.call(kFnQuerySceneAnimatorBeacon, {}));
		f.call(kFnClearSceneAnimatorBeacon, {});
		EXPECT_EQ(0, f.call(kFnQuerySceneAnimatorBeacon, {}));
		f.call(kFnSetNoDrawShapesFlag, { 1 });
		EXPECT_EQ(1, e.animator()->_drawingSuspended);
		f.call(kFnSetNoDrawShapesFlag, { 0 });
		f.call(kFnSetBrandonScaleXAndY, { 200, 180 });
		EXPECT_EQ(200, e.animator()->_lastPlayerScaleX);
		EXPECT_EQ(180, e.animator()->_lastPlayerScaleY);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find("scene animation 11 out of range"));
		EXPECT_NE(std::string::npos, err.find("room 300 out of range"));
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1SceneFunctionsTest, AnExitRectangleTakesThePlayerToItsRoomAndEntry) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	GameDriver::Result r = g.driver.play({
		g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			e.setGameFlag(0xEE);
			// x 200 to 220, y 50 to 70; entry (52, 80) of room 6, facing east.
			callGameFunction(e, module, state, kFnSetSpecialExitList, { 200, 50, 220, 70, 52, 80, 6, 2, 0, 0 });
			g.driver.click(260, 60);
		}).within(20000),
		g.driver.when([&] { return e.currentRoom() == 6; }, [] {}).within(20000),
		g.driver.after(200, [&] { g.driver.quit(); }),
	});
	e.scriptInterpreter()->unload(&module);
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(52, e.character(0).x1);
	EXPECT_EQ(80, e.character(0).y1);
	EXPECT_EQ(2, e.character(0).facing);
	EXPECT_EQ(0, e.queryGameFlag(0xEE));
	EXPECT_EQ(1, e.queryGameFlag(201)) << "room 6's script ran";
}

TEST(Kyra1SceneFunctionsTest, ThePlayerShrinksAndGrowsBackToTheRoomsScale) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		SceneFunctions f(e);
		const int row = e.character(0).y1;
		std::vector<int> scales;
		g.driver.setEveryWait([&] {
			const int s = e.scaleTable()[row];
			if (scales.empty() || scales.back() != s)
				scales.push_back(s);
		});
		const uint32 start = g.sys.getMillis();
		f.call(kFnShrinkBrandonDown, { 10 });
		EXPECT_GE(g.sys.getMillis() - start, (129u + 10) * 16);
		ASSERT_FALSE(scales.empty());
		EXPECT_EQ(256, scales.front());
		EXPECT_EQ(128, scales.back()) << "down to half, held for the ticks";
		EXPECT_EQ(256, e.scaleTable()[row]) << "the room's scale comes back";
		scales.clear();
		f.call(kFnGrowBrandonUp, {});
		EXPECT_EQ(128, scales.front());
		EXPECT_EQ(256, e.scaleTable()[row]);
		g.driver.setEveryWait([] {});
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

// A script's walk stops at a press of the button only when it asked to be
// interruptible, and then tells the script so.
TEST(Kyra1SceneFunctionsTest, APressEndsAnInterruptibleScriptWalkAndSaysSo) {
	enum { kFnWalkPlayerToPoint = 11 };
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		SceneFunctions f(e);
		int waits = 0;
		g.driver.setEveryWait([&] {
			if (++waits == 30)
				g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 250, 60));
		});
		const int startX = e.character(0).x1;
		EXPECT_EQ(1, f.call(kFnWalkPlayerToPoint, { 300, 60, 1, 0 }));
		EXPECT_GT(e.character(0).x1, startX) << "the walk began";
		EXPECT_LT(e.character(0).x1, 300) << "and ended at the press";
		waits = 0;
		EXPECT_EQ(0, f.call(kFnWalkPlayerToPoint, { 300, 60, 0, 0 }));
		EXPECT_EQ(300, e.character(0).x1) << "a walk that cannot be interrupted arrives";
		g.driver.setEveryWait([] {});
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

// In room 45 frame 18 alone is held under the pointer, which stays shown;
// any other frames there hide it while they play.
TEST(Kyra1SceneFunctionsTest, RoomFortyFiveHoldsFrameEighteenUnderThePointer) {
	enum { kFnOpenWSAFile = 41, kFnDisplayWSASequentialFrames = 64, kMovie = 2 };
	Kyra1Game game;
	WsaWriter wsa(16, 8);
	for (int f = 0; f < 20; ++f)
		wsa.frames.push_back(std::vector<byte>(16 * 8, (byte)(100 + f)));
	game.extraFiles["HELD.WSA"] = wsa.bytes();
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		e.enterNewScene(45, 2, 0, 0, 1);
		ASSERT_EQ(45, e.currentRoom());
		Kyra::ScriptModule module = {};
		Kyra::ScriptRunState state = {};
		callGameFunction(e, module, state, kFnOpenWSAFile, { 0, kMovie, 0, 1 }, { "HELD.WSA" });
		ASSERT_TRUE(e.movieObject(kMovie)->opened());
		struct Case {
			int frame;
			bool pointerShown;
		};
		for (const Case &c : { Case{ 18, true }, Case{ 17, false } }) {
			bool hidden = false;
			g.driver.setEveryWait([&] { hidden |= !g.sys.cursor().visible; });
			const uint32 start = g.sys.getMillis();
			callGameFunction(e, module, state, kFnDisplayWSASequentialFrames, { c.frame, c.frame, 40, 30, 3, kMovie, 0 });
			g.driver.setEveryWait([] {});
			EXPECT_EQ(100 + c.frame, e.screen()->getPagePixel(0, 43, 32)) << c.frame;
			EXPECT_GE(g.sys.getMillis() - start, 3u * 16) << c.frame;
			EXPECT_EQ(!c.pointerShown, hidden) << c.frame;
		}
		e.scriptInterpreter()->unload(&module);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1SceneFunctionsTest, TheConfirmationClickGivesItsPlaceToTheScript) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	bool waited = false;
	// A place on the panel, where the release itself walks nowhere.
	const int x = 123, y = 170;
	GameDriver::Result r = g.driver.play({
		g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			callGameFunction(e, module, state, kFnWaitForConfirmationMouseClick, {});
			waited = true;
		}).within(20000),
		g.driver.after(300, [&] {
			EXPECT_FALSE(waited);
			g.driver.moveMouse(x, y);
			g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y));
		}),
		g.driver.after(300, [&] {
			EXPECT_FALSE(waited) << "until the button is released";
			g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, x, y));
		}),
		g.driver.when([&] { return waited; }, [&] { g.driver.quit(); }).within(5000),
	});
	e.scriptInterpreter()->unload(&module);
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(x, state.regs[1]);
	EXPECT_EQ(y, state.regs[2]);
}

} // End of anonymous namespace

namespace {

// Writes game as the release of platform, whose KYRA.DAT members carry
// suffix, and starts it.
Kyra::KyraEngine &startOn(KyraRig &rig, Kyra1Game &game, Common::Platform platform, const char *suffix) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = platform;
	game.datFeatures = KyraRig::datFeatures(flags);
	game.datSuffix = suffix;
	game.bigEndianArchives = platform == Common::kPlatformAmiga;
	game.writeStartable(rig.game);
	return rig.started(flags);
}

// The FM-Towns release loads another effects bank when the player crosses
// between two parts of the game, in either direction, and only then.
TEST(Kyra1SceneFunctionsTest, CrossingBetweenPartsLoadsTheFmTownsEffectsBank) {
	NullSoundScope nullSound;
	KyraRig rig;
	Kyra1Game game;
	Kyra::KyraEngine &e = startOn(rig, game, Common::kPlatformFMTowns, ".TNS");
	auto loaded = [&] { return static_cast<Kyra::SoundNullDriver *>(e.sound())->loadedFile(); };
	struct Step {
		int room, bank;
	};
	// From room 7 on, each step enters the room and expects the bank
	// loaded since (-1: the one loaded at the start).
	const int first = loaded();
	const Step steps[] = { { 7, -1 }, { 24, 2 }, { 25, 2 }, { 109, 3 }, { 120, 3 }, { 37, 4 }, { 120, 3 },
	                       { 109, 3 }, { 25, 2 }, { 24, 2 }, { 7, 1 }, { 52, 1 }, { 199, 5 }, { 52, 5 } };
	for (const Step &step : steps) {
		e.enterNewScene(step.room, 2, 0, 0, 1);
		ASSERT_EQ(step.room, e.currentRoom());
		EXPECT_EQ(step.bank < 0 ? first : step.bank, loaded()) << "entering " << step.room;
	}
}

// The Amiga release brings a room in on palettes of its own: slot 2, made
// black unless game flag 0xF0 keeps its colours, is shown while the room
// is copied on (in room 117 not with game flag 0xB3), then slot 0, with
// two colour bytes of slot 4 in room 45 and, for a poisoned player in
// rooms 229 to 245, its first 64 bytes taken from 960 bytes on in the
// palette block.
TEST(Kyra1SceneFunctionsTest, AnAmigaRoomComesInOnItsOwnPalettes) {
	enum { kPoisonColours = 960, kBlackoutSlot = 2, kHeldSlot = 4, kColours = 32 };
	KyraRig rig;
	Kyra1Game game;
	game.mainPalette.assign(64, 0x12);
	for (int i = (int)game.rooms.size(); i <= 245; ++i)
		game.rooms.push_back({ (byte)i, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF });
	Kyra::KyraEngine &e = startOn(rig, game, Common::kPlatformAmiga, ".AMG");
	Kyra::Screen &screen = *e.screen();
	// Tick waits spend their last milliseconds reading the clock.
	rig.system.setMillisPerClockRead(1);

	// The 32 colours the system shows, as 6-bit components.
	auto shown = [&] {
		std::vector<byte> colours;
		for (int i = 0; i < kColours * 4; ++i)
			if (i % 4 != 3)
				colours.push_back(rig.system.palette()[i] >> 2);
		return colours;
	};
	auto pattern = [](int seed) {
		std::vector<byte> p(Kyra::kAmigaPaletteSize);
		for (size_t i = 0; i < p.size(); ++i)
			p[i] = (byte)((i * 7 + seed) % 64);
		return p;
	};
	const std::vector<byte> before = pattern(1), room = pattern(2), kept = pattern(3), held = pattern(4), poison = pattern(5);
	std::vector<byte> heldRoom = room, poisonRoom = room;
	heldRoom[36] = held[36];
	heldRoom[37] = held[37];
	std::copy(poison.begin(), poison.begin() + 64, poisonRoom.begin());
	const std::vector<byte> black(Kyra::kAmigaPaletteSize, 0);

	struct Case {
		const char *what;
		int room;
		int flag;  // set before entering, 0: none
		bool poisoned;
		const std::vector<byte> &duringCopy, &slot2After, &after;
	};
	const Case cases[] = {
		{ "an ordinary room", 7, 0, false, black, black, room },
		{ "flag 0xF0 keeps slot 2", 7, 0xF0, false, kept, kept, room },
		{ "room 117", 117, 0, false, black, black, room },
		{ "room 117 with flag 0xB3", 117, 0xB3, false, before, black, room },
		{ "room 45", 45, 0, false, black, black, heldRoom },
		{ "a poisoned player in room 229", 229, 0, true, black, black, poisonRoom },
		{ "a poisoned player in room 245", 245, 0, true, black, black, poisonRoom },
		{ "a healthy player in room 229", 229, 0, false, black, black, room },
		{ "a poisoned player in room 228", 228, 0, true, black, black, room },
	};
	for (const Case &c : cases) {
		for (const int flag : { 0xF0, 0xB3 })
			e.resetGameFlag(flag);
		if (c.flag)
			e.setGameFlag(c.flag);
		e.setBrandonStatusBits(c.poisoned ? Kyra::kBrandonPoisoned : 0);
		uint8 *block = screen.getPalette(0);
		memcpy(block, room.data(), room.size());
		memcpy(screen.getPalette(kBlackoutSlot), kept.data(), kept.size());
		memcpy(screen.getPalette(kHeldSlot), held.data(), held.size());
		memcpy(block + kPoisonColours, poison.data(), 64);
		screen.setScreenPalette(before.data());
		// The room comes in by the dissolve, which waits between its steps.
		std::vector<byte> duringCopy;
		rig.system.setDelayHook([&](uint) {
			if (duringCopy.empty())
				duringCopy = shown();
		});
		e.transcendScenes(c.room, c.room);
		rig.system.setDelayHook(nullptr);
		ASSERT_EQ(c.room, e.currentRoom()) << c.what;
		EXPECT_EQ(c.duringCopy, duringCopy) << c.what;
		EXPECT_EQ(c.slot2After, std::vector<byte>(screen.getPalette(kBlackoutSlot), screen.getPalette(kBlackoutSlot) + 96)) << c.what;
		EXPECT_EQ(c.after, std::vector<byte>(block, block + 96)) << c.what;
		EXPECT_EQ(c.after, shown()) << c.what;
	}
}

} // End of anonymous namespace

namespace {

// The Amiga release's special fade is not made in room 45; elsewhere
// fade 13 takes its colours from 1152 bytes on in the palette block.
TEST(Kyra1SceneFunctionsTest, TheAmigaSpecialFadeIsLeftOutInRoomFortyFive) {
	enum { kFnFadeSpecialPalette = 22, kBytes = 96 };
	KyraRig rig;
	Kyra1Game game;
	Kyra::KyraEngine &e = startOn(rig, game, Common::kPlatformAmiga, ".AMG");
	Kyra::Screen &screen = *e.screen();
	SceneFunctions f(e);
	struct Case {
		int room;
		bool fades;
	};
	for (const Case &c : { Case{ 45, false }, Case{ 7, true } }) {
		e.enterNewScene(c.room, 2, 0, 0, 1);
		ASSERT_EQ(c.room, e.currentRoom());
		uint8 *block = screen.getPalette(0);
		memset(block, 5, kBytes);
		memset(block + 1152, 40, kBytes);
		testing::internal::CaptureStderr();
		f.call(kFnFadeSpecialPalette, { 13, 0, 0 });
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.fades ? 40 : 5, block[0]) << c.room;
		EXPECT_EQ(!c.fades, err.find("o1_fadeSpecialPalette not implemented") != std::string::npos) << c.room;
	}
}

} // End of anonymous namespace

namespace {

// Fat text from a script, which room 117 does without.
TEST(Kyra1SceneFunctionsTest, RoomOneHundredSeventeenPrintsNoFatText) {
	enum { kFnFatPrint = 85, kBlank = 3 };
	KyraRig rig;
	Kyra1Game game;
	Kyra::KyraEngine &e = startOn(rig, game, Common::kPlatformPC, "");
	Kyra::Screen &screen = *e.screen();
	screen.loadFont(1, "8FAT.FNT");
	screen.setFont(1);
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	struct Case {
		int room;
		bool prints;
	};
	for (const Case &c : { Case{ 117, false }, Case{ 7, true } }) {
		e.enterNewScene(c.room, 2, 0, 0, 1);
		ASSERT_EQ(c.room, e.currentRoom());
		screen.setCurPage(0);
		memset(screen.getPagePtr(0), kBlank, 64000);
		callGameFunction(e, module, state, kFnFatPrint, { 0, 80, 20, 5, 12, 0 }, { "AA" });
		int printed = 0;
		for (int i = 0; i < 64000; ++i)
			printed += screen.getPagePtr(0)[i] == 5;
		EXPECT_EQ(c.prints, printed > 0) << c.room;
	}
	e.scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace
