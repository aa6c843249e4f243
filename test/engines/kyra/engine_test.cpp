// The engine object: initialisation, the player's status, the waits and
// their input, and the first game's table of game functions.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/wsamovie.h"
#include "graphics/cursorman.h"
#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

#include <sstream>
#include <vector>

namespace {

struct KyraWaitTest : public ::testing::Test {
	Kyra::KyraEngine &start(Kyra::GameVariantFlags flags = KyraRig::flags()) { return rig.started(flags); }
	KyraRig rig;
};

TEST_F(KyraWaitTest, ADelayLastsItsTimeInTenMillisecondSteps) {
	Kyra::KyraEngine &e = start();
	std::vector<uint> sleeps;
	rig.system.setDelayHook([&](uint ms) { sleeps.push_back(ms); });
	const uint32 t0 = rig.system.getMillis();
	e.delay(35);
	EXPECT_EQ(40u, rig.system.getMillis() - t0);
	EXPECT_EQ(std::vector<uint>({ 10, 10, 10, 10 }), sleeps);
	// A wrapped amount polls once, sleeps once and returns.
	sleeps.clear();
	e.delay((uint32)-20);
	EXPECT_EQ(1u, sleeps.size());
	// Ticks are 16 ms. The last milliseconds of a tick wait read the clock
	// without sleeping, so here the clock moves with every reading too.
	rig.system.setMillisPerClockRead(1);
	const uint32 t1 = rig.system.getMillis();
	e.waitTicks(3);
	EXPECT_GE(rig.system.getMillis() - t1, 48u);
	EXPECT_LT(rig.system.getMillis() - t1, 60u);
	rig.system.setMillisPerClockRead(0);
	const uint32 t2 = rig.system.getMillis();
	e.delayUntil(t2 + 100);
	EXPECT_GE(rig.system.getMillis(), t2 + 100);
	EXPECT_LT(rig.system.getMillis(), t2 + 110);
}

// The rest of a tick wait below 10 ms is spent reading the clock, not
// sleeping: after the first 10 ms step the clock jumps to 5 ms before the
// end, and from then on each reading moves it by 1 ms.
TEST_F(KyraWaitTest, ATickWaitSpendsItsLastMillisecondsWithoutSleeping) {
	Kyra::KyraEngine &e = start();
	const uint32 end = rig.system.getMillis() + 4 * 16;
	std::vector<uint> sleeps;
	rig.system.setDelayHook([&](uint ms) {
		if (sleeps.empty()) {
			rig.system.setMillis(end - 5);
			rig.system.setMillisPerClockRead(1);
		}
		sleeps.push_back(ms);
	});
	e.waitTicks(4);
	rig.system.setMillisPerClockRead(0);
	rig.system.setDelayHook(nullptr);
	EXPECT_GE(rig.system.getMillis(), end);
	EXPECT_EQ(std::vector<uint>({ 10 }), sleeps);
}

// A wait until a time stamp spends its last milliseconds as the tick wait
// does: reading the clock, with no sleep shorter than the 10 ms steps.
TEST_F(KyraWaitTest, ATimedWaitSpendsItsLastMillisecondsWithoutSleeping) {
	Kyra::KyraEngine &e = start();
	const uint32 end = rig.system.getMillis() + 40;
	std::vector<uint> sleeps;
	rig.system.setDelayHook([&](uint ms) {
		if (sleeps.empty()) {
			rig.system.setMillis(end - 5);
			rig.system.setMillisPerClockRead(1);
		}
		sleeps.push_back(ms);
	});
	e.delayUntil(end);
	rig.system.setMillisPerClockRead(0);
	rig.system.setDelayHook(nullptr);
	EXPECT_GE(rig.system.getMillis(), end);
	EXPECT_EQ(std::vector<uint>({ 10 }), sleeps);
}

TEST_F(KyraWaitTest, KeysAndClicksEndWaitsAsTheScriptsAllow) {
	Kyra::KyraEngine &e = start();
	struct Case {
		const char *what;
		Common::Event event;
		bool clickSkipsFlag;
		bool skips, aborts, quits;
	};
	const Case cases[] = {
		{ "escape", TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27), false, true, true, false },
		{ "space", TestSystem::keyDown(Common::KEYCODE_SPACE, ' '), false, true, true, false },
		{ "return", TestSystem::keyDown(Common::KEYCODE_RETURN, 13), false, true, true, false },
		{ "full stop", TestSystem::keyDown('.', '.'), false, false, false, false },
		{ "full stop while clicks skip", TestSystem::keyDown('.', '.'), true, true, false, false },
		{ "click", TestSystem::mouseEvent(Common::kEventLeftButtonUp, 5, 5), false, false, false, false },
		{ "click while clicks skip", TestSystem::mouseEvent(Common::kEventLeftButtonUp, 5, 5), true, true, false, false },
		{ "ctrl+q", TestSystem::keyDown('q', 17, Common::KBD_CTRL), false, false, false, true },
		{ "ctrl+escape", TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27, Common::KBD_CTRL), false, false, false, false },
		{ "quit", TestSystem::simpleEvent(Common::kEventQuit), false, false, false, true },
	};
	for (const Case &c : cases) {
		Kyra::KyraEngine &engine = start();
		if (c.clickSkipsFlag)
			engine.setGameFlag(Kyra::kFlagClickSkips);
		rig.system.pushEvent(c.event);
		const uint32 t0 = rig.system.getMillis();
		engine.delay(1000);
		const bool endedEarly = rig.system.getMillis() - t0 < 1000;
		EXPECT_EQ(c.skips || c.quits, endedEarly) << c.what;
		EXPECT_EQ(c.skips, engine.skipRequested()) << c.what;
		EXPECT_EQ(c.aborts, engine.introAborted()) << c.what;
		EXPECT_EQ(c.quits, engine.quitRequested()) << c.what;
	}
	(void)e;
}

TEST_F(KyraWaitTest, TheButtonStateFollowsTheMouse) {
	Kyra::KyraEngine &e = start();
	rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	e.delay(10);
	EXPECT_TRUE(e.mouseButtonDown());
	rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 10, 10));
	e.delay(10);
	EXPECT_FALSE(e.mouseButtonDown());

	// A key or a click ends the key wait; the click also asks for a skip.
	rig.system.pushEvent(TestSystem::keyDown('a', 'a'));
	e.waitForEvent();
	EXPECT_FALSE(e.skipRequested());
	rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	e.waitForEvent();
	EXPECT_TRUE(e.skipRequested());
}

TEST_F(KyraWaitTest, TheDoubleResolutionReleaseHalvesTheMouse) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	flags.doubleResolution = true;
	Kyra::KyraEngine &e = start(flags);
	rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 201, 99));
	e.delay(10);
	EXPECT_EQ(100, e.getMousePos().x);
	EXPECT_EQ(49, e.getMousePos().y);
}

// Waits keep the scene updated also before the first room is entered (the
// start-up script runs there): a wait with updates sets the cursor for the
// mouse (without exits the west band shows the blocked cursor), and a tick
// wait draws the objects, which takes the pending change off the screen.
TEST_F(KyraWaitTest, WaitsUpdateTheSceneAlsoBeforeTheFirstRoom) {
	Kyra::KyraEngine &e = start();
	ASSERT_EQ(0xFFFF, e.currentRoom());
	rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 5, 100));
	e.delay(10);
	EXPECT_EQ(-1, e.cursorShown());
	e.delay(10, true);
	EXPECT_EQ(-2, e.cursorShown());

	e.animator()->_updateScreen = true;
	rig.system.setMillisPerClockRead(1);
	e.waitTicks(2);
	EXPECT_FALSE(e.animator()->_updateScreen);
}

TEST(KyraWaitInRoomTest, TickWaitsKeepTheRoomAnimatedAndMouseMovesRedraw) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		// Drawing the objects puts a pending change on the screen.
		e.animator()->_updateScreen = true;
		e.waitTicks(2);
		EXPECT_FALSE(e.animator()->_updateScreen);
		// A wait without updates still marks the screen for the next
		// drawing when the mouse moves.
		g.sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 100, 100));
		e.delay(10);
		EXPECT_TRUE(e.animator()->_updateScreen);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(KyraEngineInitTest, TheLaterGamesPickTheirTextLanguage) {
	struct Case {
		int game;
		const char *language;
		int expected;
		bool warns;
	};
	const Case cases[] = {
		{ Kyra::kGameKyra2, "fr", 1, false }, { Kyra::kGameKyra2, "de", 2, false }, { Kyra::kGameKyra2, "gb", 0, false },
		{ Kyra::kGameKyra2, "it", 0, true }, { Kyra::kGameKyra1, "it", 0, false },
	};
	for (const Case &c : cases) {
		KyraRig rig;
		Common::ConfigManager::instance().set("language", c.language, Common::ConfigManager::kTransientDomain);
		testing::internal::CaptureStderr();
		Kyra::KyraEngine &e = rig.started(KyraRig::flags(c.game));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.expected, e.textLanguage()) << c.language;
		EXPECT_EQ(c.warns, err.find("unsupported language, switching back to English") != std::string::npos) << c.language;
		EXPECT_NE(std::string::npos, err.find("Sound initialization failed."));
	}
}

TEST(KyraEngineInitTest, TheMovieObjectsAreOfTheGamesKind) {
	enum Kind { kFirst, kAmiga, kLater };
	struct Case {
		int game;
		int platform;
		Kind kind;
	};
	const Case cases[] = {
		{ Kyra::kGameKyra1, Common::kPlatformPC, kFirst }, { Kyra::kGameKyra1, Common::kPlatformAmiga, kAmiga },
		{ Kyra::kGameKyra2, Common::kPlatformPC, kFirst }, { Kyra::kGameKyra3, Common::kPlatformPC, kLater },
	};
	for (const Case &c : cases) {
		KyraRig rig;
		Kyra::GameVariantFlags flags = KyraRig::flags(c.game);
		flags.platform = c.platform;
		testing::internal::CaptureStderr();
		Kyra::KyraEngine &e = rig.started(flags);
		testing::internal::GetCapturedStderr();
		for (int i = 0; i < Kyra::kMovieObjects; ++i) {
			Kyra::Movie *movie = e.movieObject(i);
			ASSERT_NE(nullptr, movie) << c.game << " " << i;
			EXPECT_EQ(c.kind == kAmiga, dynamic_cast<Kyra::WSAMovieAmiga *>(movie) != nullptr) << c.game;
			EXPECT_EQ(c.kind == kLater, dynamic_cast<Kyra::WSAMovieV2 *>(movie) != nullptr) << c.game;
		}
	}
}

// The demo's run is its sequences alone: no story flags, no start-up
// script (the demo has none) and no room.
TEST(KyraEngineInitTest, TheDemoPlaysItsSequencesInsteadOfTheGame) {
	NullSoundScope nullSound;
	KyraRig rig;
	rig.game.writeFile("8FAT.FNT", FntWriter().bytes());
	Kyra::GameVariantFlags demo = KyraRig::flags();
	demo.demo = true;
	Kyra::KyraEngine &e = rig.started(demo);
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, e.go());
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("couldn't load bitmap: 'START.CPS'")) << "the demo's pictures were asked for";
	for (const int flag : { 0xF3, 0xFD, 0xEF })
		EXPECT_EQ(0, e.queryGameFlag(flag)) << flag;
	EXPECT_EQ(0xFFFF, e.currentRoom());
}

TEST(KyraEngineInitTest, TheSettingsAreReadAtInitialisation) {
	struct Case {
		const char *what;
		std::vector<std::pair<const char *, const char *>> settings;
		int platform;
		int textSpeed, voice, music;
		bool sounds;
		int walkSpeed;
	};
	const Case cases[] = {
		{ "program defaults", {}, Common::kPlatformPC, 1, 1, 1, true, 2 },
		{ "talkspeed 0 waits for a click", { { "talkspeed", "0" } }, Common::kPlatformPC, 3, 1, 1, true, 2 },
		{ "talkspeed 50 is slow", { { "talkspeed", "50" } }, Common::kPlatformPC, 0, 1, 1, true, 2 },
		{ "talkspeed 150 is normal", { { "talkspeed", "150" } }, Common::kPlatformPC, 1, 1, 1, true, 2 },
		{ "talkspeed 151 is fast", { { "talkspeed", "151" } }, Common::kPlatformPC, 2, 1, 1, true, 2 },
		{ "subtitles add the text", { { "subtitles", "true" } }, Common::kPlatformPC, 1, 2, 1, true, 2 },
		{ "speech mute wins over subtitles", { { "speech_mute", "true" }, { "subtitles", "true" } }, Common::kPlatformPC, 1, 0, 1, true, 2 },
		{ "music and effects muted", { { "music_mute", "true" }, { "sfx_mute", "true" } }, Common::kPlatformPC, 1, 1, 0, false, 2 },
		{ "CD audio only on FM-Towns", { { "cdaudio", "true" } }, Common::kPlatformPC, 1, 1, 1, true, 2 },
		{ "FM-Towns CD audio", {}, Common::kPlatformFMTowns, 1, 1, 2, true, 2 },
		{ "walkspeed 4", { { "walkspeed", "4" } }, Common::kPlatformPC, 1, 1, 1, true, 4 },
		{ "walkspeed past the table", { { "walkspeed", "9" } }, Common::kPlatformPC, 1, 1, 1, true, 4 },
	};
	for (const Case &c : cases) {
		KyraRig rig;
		for (const auto &setting : c.settings)
			Common::ConfigManager::instance().set(setting.first, setting.second, Common::ConfigManager::kTransientDomain);
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.platform = c.platform;
		testing::internal::CaptureStderr();
		Kyra::KyraEngine &e = rig.started(flags);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.textSpeed, e.textSpeed()) << c.what;
		EXPECT_EQ(c.voice, e.voiceSetting()) << c.what;
		EXPECT_EQ(c.music, e.musicSetting()) << c.what;
		EXPECT_EQ(c.music, e.sound()->_musicEnabled) << c.what;
		EXPECT_EQ(c.sounds, e.soundsSetting()) << c.what;
		EXPECT_EQ(c.sounds, e.sound()->_sfxEnabled) << c.what;
		EXPECT_EQ(c.walkSpeed, e.walkSpeedSetting()) << c.what;
	}
	// A walk speed past either end of the table is taken to the nearest
	// one, and says so.
	for (const auto &c : { std::make_pair("9", 4), std::make_pair("-3", 0) }) {
		KyraRig rig;
		Common::ConfigManager::instance().set("walkspeed", c.first, Common::ConfigManager::kTransientDomain);
		testing::internal::CaptureStderr();
		Kyra::KyraEngine &e = rig.started();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.second, e.walkSpeedSetting()) << c.first;
		EXPECT_NE(std::string::npos, err.find(std::string("walkspeed ") + c.first + " is not one of the speeds 0 to 4")) << err;
	}
}

TEST(KyraEngineInitTest, PoisonTurnsFiveColoursOfThePlayerGreen) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	e.setBrandonPoisonFlags(true);
	EXPECT_EQ(Kyra::kBrandonPoisoned, e.brandonStatusBits());
	const int from[] = { 153, 154, 155, 156, 157 };
	const int to[] = { 52, 53, 55, 56, 43 };
	for (int i = 0; i < 5; ++i)
		EXPECT_EQ(to[i], e.brandonPoisonColourMap()[from[i]]);
	EXPECT_EQ(152, e.brandonPoisonColourMap()[152]);
	e.resetBrandonPoisonFlags();
	EXPECT_EQ(0, e.brandonStatusBits());
	EXPECT_EQ(153, e.brandonPoisonColourMap()[153]);
}

TEST(KyraEngineInitTest, InitialisationLeavesTheDocumentedState) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	EXPECT_EQ(Kyra::kNoDeathHandler, e.deathHandler());
	EXPECT_EQ(16, e.tickMillis());
	EXPECT_EQ(1, e.roomColoursLoaded());
	EXPECT_EQ(2, Common::ConfigManager::instance().getInt("walkspeed"));
	EXPECT_FALSE(Common::ConfigManager::instance().getBool("cdaudio"));
	EXPECT_EQ(320u, (unsigned)rig.system.getWidth());
	EXPECT_EQ(200u, (unsigned)rig.system.getHeight());
}

struct GameFunctionTest : public ::testing::Test {
	~GameFunctionTest() override {
		if (engine)
			engine->scriptInterpreter()->unload(&module);
	}
	// Runs a function that calls game function number with the arguments
	// and stores the result in register 0.
	int call(int number, const std::vector<int> &arguments) {
		if (!engine)
			engine = &rig.started();
		return callGameFunction(*engine, module, state, number, arguments);
	}
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
};

TEST_F(GameFunctionTest, TheTableHasOneEntryPerNumberAndStubsSayTheirName) {
	call(156, {});
	EXPECT_EQ(157u, engine->opcodes().size());
	struct Case {
		int number;
		const char *name;
	};
	const Case cases[] = {
		{ 7, "o1_runNPCScript" }, { 35, "o1_runNPCSubscript" }, { 62, "o1_loadSoundFile" },
		{ 75, "o1_specificItemInInventory" }, { 101, "o1_pageFlip" }, { 145, "o1_unusedFunction145" },
		{ 146, "o1_setPlayingLoop" }, { 149, "o1_unusedFunction149" }, { 151, "o1_resetMaskRegion" },
	};
	for (const Case &c : cases) {
		testing::internal::CaptureStderr();
		EXPECT_EQ(0, call(c.number, { 1, 2 }));
		EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find(std::string("STUB: ") + c.name)) << c.number;
	}
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, call(157, {}));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("calling unimplemented opcode(0x9D)"));
}

// A drawing function hides the cursor for its drawing and shows it again,
// and the cursor is back when it returns.
TEST_F(GameFunctionTest, DrawingFunctionsHideTheCursorWhileTheyDraw) {
	struct Case {
		int number;
		std::vector<int> arguments;
		std::vector<std::string> text;
	};
	const Case cases[] = {
		{ 3, { 0, 10, 10, 0, 0 }, {} },            // o1_drawSceneAnimShape
		{ 51, { 0, 0 }, { "SEENPAGE.TMP" } },      // o1_loadPageFromDisk
		{ 52, { 0, 10, 10, 15 }, { "Hello" } },    // o1_customPrintTalkString
		{ 53, {}, {} },                            // o1_restoreCustomPrintBackground
		{ 59, { 0, 0, 16, 16, 2, 0 }, {} },        // o1_copyWSARegion
		{ 60, { 0, 10, 10, 15, 0 }, { "Hello" } }, // o1_printText
		{ 85, { 0, 10, 10, 15, 0, 0 }, { "Hello" } },  // o1_fatPrint
		{ 91, { 1 }, {} },                         // o1_bkgdScrollSceneAndMasksRight
		{ 153, { 0, 0, 0, 15, 15, 7 }, {} },       // o1_fillRect
	};
	call(156, {});
	const byte pixel = 1;
	CursorMan.replaceCursor(&pixel, 1, 1, 0, 0);
	for (const Case &c : cases) {
		engine->screen()->resetMouseLockCount();
		engine->screen()->showMouse();
		CursorMan.showMouse(true);
		if (c.number == 51)
			engine->screen()->savePageToDisk("SEENPAGE.TMP", 0);
		std::vector<bool> shown;
		rig.system.setShowMouseHook([&](bool visible) { shown.push_back(visible); });
		callGameFunction(*engine, module, state, c.number, c.arguments, c.text);
		rig.system.setShowMouseHook(nullptr);
		if (shown.empty()) {
			ADD_FAILURE() << c.number << " leaves the cursor alone";
			continue;
		}
		EXPECT_FALSE(shown.front()) << c.number;
		EXPECT_TRUE(shown.back()) << c.number;
		EXPECT_TRUE(rig.system.cursor().visible) << c.number;
		EXPECT_EQ(0, engine->screen()->mouseLockCount()) << c.number;
	}
}

// The functions that put a character on the screen at once draw too: the
// cursor is hidden while the objects are copied to the screen.
TEST_F(GameFunctionTest, FunctionsThatRedrawACharacterHideTheCursorWhileTheyDraw) {
	struct Case {
		int number;
		std::vector<int> arguments;
	};
	const Case cases[] = {
		{ 58, { 0, 3, 7 } },        // o1_changeCharactersFacing
		{ 48, { 100, 80, 3, 0 } },  // o1_popBrandonIntoScene
		{ 65, { 0, 7, 3, 1 } },     // o1_drawCharacterStanding, with the update
		{ 76, { 1, 5, 7, 3, 100, 80 } },  // o1_popMobileNPCIntoScene
	};
	call(156, {});
	engine->screen()->setShapePages(5, 3);
	const byte pixel = 1;
	CursorMan.replaceCursor(&pixel, 1, 1, 0, 0);
	for (const Case &c : cases) {
		engine->screen()->resetMouseLockCount();
		engine->screen()->showMouse();
		CursorMan.showMouse(true);
		std::vector<bool> shown;
		rig.system.setShowMouseHook([&](bool visible) { shown.push_back(visible); });
		callGameFunction(*engine, module, state, c.number, c.arguments);
		rig.system.setShowMouseHook(nullptr);
		if (shown.empty()) {
			ADD_FAILURE() << c.number << " leaves the cursor alone";
			continue;
		}
		EXPECT_FALSE(shown.front()) << c.number;
		EXPECT_TRUE(shown.back()) << c.number;
		EXPECT_TRUE(rig.system.cursor().visible) << c.number;
		EXPECT_EQ(0, engine->screen()->mouseLockCount()) << c.number;
	}
}

// A step of the scene animations called by a script draws the objects
// onto the screen: the cursor is hidden while it does.
TEST_F(GameFunctionTest, SceneAnimationStepsHideTheCursorWhileTheyDraw) {
	struct Case {
		int number;
		std::vector<int> arguments;
	};
	const Case cases[] = {
		{ 70, {} },   // o1_refreshSceneAnimator
		{ 87, { 2 } },  // o1_updateSceneAnimations
	};
	call(156, {});
	engine->screen()->setShapePages(5, 3);
	const byte pixel = 1;
	CursorMan.replaceCursor(&pixel, 1, 1, 0, 0);
	for (const Case &c : cases) {
		engine->screen()->resetMouseLockCount();
		engine->screen()->showMouse();
		CursorMan.showMouse(true);
		std::vector<bool> shown;
		rig.system.setShowMouseHook([&](bool visible) { shown.push_back(visible); });
		callGameFunction(*engine, module, state, c.number, c.arguments);
		rig.system.setShowMouseHook(nullptr);
		if (shown.empty()) {
			ADD_FAILURE() << c.number << " leaves the cursor alone";
			continue;
		}
		EXPECT_FALSE(shown.front()) << c.number;
		EXPECT_TRUE(shown.back()) << c.number;
		EXPECT_TRUE(rig.system.cursor().visible) << c.number;
		EXPECT_EQ(0, engine->screen()->mouseLockCount()) << c.number;
	}
}

TEST_F(GameFunctionTest, FlagsStateAndInputFunctions) {
	EXPECT_EQ(1, call(5, { 10 }));   // o1_setGameFlag
	EXPECT_EQ(1, call(4, { 10 }));   // o1_queryGameFlag
	EXPECT_EQ(0, call(6, { 10 }));   // o1_resetGameFlag
	EXPECT_EQ(0, call(4, { 10 }));
	EXPECT_EQ(1, call(26, {}));      // o1_setScenePhasingFlag
	EXPECT_EQ(1, call(28, {}));
	EXPECT_EQ(0, call(27, {}));
	EXPECT_EQ(0, call(28, {}));
	EXPECT_EQ(1, call(19, {}));      // o1_mouseIsPointer
	EXPECT_EQ(-1, call(122, {}));    // o1_getMouseState: the pointer
	EXPECT_EQ(7, call(152, { 7 }));  // o1_setPaletteChangeFlag
	EXPECT_EQ(7, engine->roomColoursLoaded());
	call(95, { 0x105 });             // o1_setDeathHandlerFlag: the low byte
	EXPECT_EQ(5, engine->deathHandler());

	call(123, { 10, 20, 30, 40, 4 });  // o1_setEntranceMouseCursorTrack
	const uint16 *track = engine->entranceMouseCursorTrack();
	EXPECT_EQ(std::vector<uint16>({ 10, 20, 39, 59, 4 }), std::vector<uint16>(track, track + 5));

	for (int i = 0; i < 20; ++i) {
		const int r = call(61, { 3, 6 });  // o1_random
		EXPECT_GE(r, 3);
		EXPECT_LE(r, 6);
	}
	EXPECT_EQ(4, call(61, { 4, 2 }));

	rig.system.setMillis(125000);
	EXPECT_EQ(125, call(18, {}));    // o1_getElapsedSeconds

	call(121, { 33, 44 });           // o1_setMousePos
	EXPECT_EQ(33, rig.system.cursor().x);
	EXPECT_EQ(44, rig.system.cursor().y);

	const byte pixel = 1;
	CursorMan.replaceCursor(&pixel, 1, 1, 0, 0);
	call(55, {});                    // o1_showMouse
	EXPECT_TRUE(rig.system.cursor().visible);
	call(54, {});                    // o1_hideMouse
	EXPECT_FALSE(rig.system.cursor().visible);
}

TEST_F(GameFunctionTest, EachCallTracesOneLineOnTheScriptFunctionChannel) {
	struct Case {
		int number;
		std::vector<int> arguments;
		const char *line;
	};
	const Case cases[] = {
		{ 4, { 10 }, "o1_queryGameFlag(" },
		{ 150, { 0 }, "o1_pauseMusicSeconds(" },
		{ 33, { 0 }, "o1_pauseSeconds(" },
	};
	call(156, {});
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	for (const Case &c : cases) {
		gDebugLevel = 3;
		gEngineDebugMask = Kyra::kDebugScriptFuncs;
		testing::internal::CaptureStdout();
		call(c.number, c.arguments);
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		gEngineDebugMask = mask;
		std::istringstream text(out);
		int lines = 0;
		for (std::string line; std::getline(text, line);)
			lines += line.find("o1_") != std::string::npos;
		EXPECT_EQ(1, lines) << c.line << "\n" << out;
		EXPECT_EQ(0u, out.find(c.line)) << out;
	}
}

// The trace line names the arguments the function takes, in their order,
// after the run state.
TEST_F(GameFunctionTest, TraceLinesListTheArgumentsAfterTheRunState) {
	struct Case {
		int number;
		std::vector<int> arguments;
		const char *list;
	};
	const Case cases[] = {
		{ 4, { 10 }, "(0xA)" },                                             // o1_queryGameFlag
		{ 109, { 1, 2, 3 }, "(1, 2, 3)" },                                  // o1_setSceneAnimCurrXY
		{ 8, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 11 }, "(1, 2, 3, 4, 5, 6, 7, 8, 9, 11)" },  // o1_setSpecialExitList
	};
	call(156, {});
	const int level = gDebugLevel;
	const uint32 mask = gEngineDebugMask;
	for (const Case &c : cases) {
		gDebugLevel = 3;
		gEngineDebugMask = Kyra::kDebugScriptFuncs;
		testing::internal::CaptureStdout();
		call(c.number, c.arguments);
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		gEngineDebugMask = mask;
		const size_t state = out.find(") (");
		EXPECT_TRUE(state != std::string::npos && out.compare(state + 2, strlen(c.list), c.list) == 0) << c.number << ": " << out;
	}
}

TEST_F(GameFunctionTest, PausesWaitUnlessASkipIsPendingAndClearIt) {
	call(156, {});
	uint32 t0 = rig.system.getMillis();
	call(33, { 2 });                 // o1_pauseSeconds
	EXPECT_GE(rig.system.getMillis() - t0, 2000u);
	EXPECT_LT(rig.system.getMillis() - t0, 2020u);

	// Escape ends the pause, and the pause clears the request.
	rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	t0 = rig.system.getMillis();
	call(150, { 5 });                // o1_pauseMusicSeconds
	EXPECT_LT(rig.system.getMillis() - t0, 100u);
	EXPECT_FALSE(engine->skipRequested());
	EXPECT_TRUE(engine->introAborted());

	t0 = rig.system.getMillis();
	call(33, { -3 });
	EXPECT_EQ(t0, rig.system.getMillis());

	t0 = rig.system.getMillis();
	testing::internal::CaptureStderr();
	call(2, { 5, 1 });               // o1_pauseTicks, special
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("STUB: special o1_pauseTicks"));
	EXPECT_GE(rig.system.getMillis() - t0, 80u);
}

// The key wait: a key ends it, a press ends it as a skip, a quit ends it
// and the game; other events (moves, releases) wait on.
TEST_F(GameFunctionTest, TheKeyWaitEndsOnAKeyAPressOrAQuit) {
	struct Case {
		const char *what;
		std::vector<Common::Event> events;
		bool skips, quits;
	};
	const Case cases[] = {
		{ "a key", { TestSystem::keyDown('x', 'x') }, false, false },
		{ "a move, then a press", { TestSystem::mouseEvent(Common::kEventMouseMove, 5, 5), TestSystem::mouseEvent(Common::kEventLeftButtonDown, 5, 5) }, true, false },
		{ "a release, then a quit", { TestSystem::mouseEvent(Common::kEventLeftButtonUp, 5, 5), TestSystem::simpleEvent(Common::kEventQuit) }, false, true },
	};
	engine = &rig.started();
	for (const Case &c : cases) {
		Kyra::KyraEngine &e = *engine;
		for (const Common::Event &event : c.events)
			rig.system.pushEvent(event);
		const uint32 before = rig.system.getMillis();
		EXPECT_EQ(0, call(74, {})) << c.what;  // o1_getKey
		// Every pass of the wait sleeps its 10 ms, the last one too.
		EXPECT_GE(rig.system.getMillis() - before, 10u) << c.what;
		EXPECT_EQ(c.skips, e.skipRequested()) << c.what;
		EXPECT_EQ(c.quits, e.quitRequested()) << c.what;
		call(33, { -1 });  // clears a skip request
	}
}

TEST_F(GameFunctionTest, TheScriptsAskWhoStandsUnderAPoint) {
	enum { kFnCheckClickOnNPC = 140 };
	engine = &rig.started();
	Kyra::Character &other = engine->character(2);
	other.sceneId = engine->character(0).sceneId;
	other.x1 = 100;
	other.y1 = 100;
	EXPECT_EQ(2, call(kFnCheckClickOnNPC, { 100, 90 }));
	EXPECT_EQ(-1, call(kFnCheckClickOnNPC, { 200, 130 }));
}

TEST(GameFunctionTableTest, EachEngineCallsItsOwnFunctions) {
	KyraRig rig;
	Kyra::KyraEngine &a = rig.started();
	Kyra::KyraEngine_v1 b(&rig.system, KyraRig::flags());
	b.init();
	Kyra::ScriptRunState state = {};
	state.sp = 59;
	state.stack[59] = 12;
	(*a.opcodes()[5])(&state);
	EXPECT_EQ(1, a.queryGameFlag(12));
	EXPECT_EQ(0, b.queryGameFlag(12));
	(*b.opcodes()[5])(&state);
	EXPECT_EQ(1, b.queryGameFlag(12));
}

} // End of anonymous namespace

namespace {

struct MousePointerTest : public ::testing::Test {
	MousePointerTest() {
		game.write(rig.game);
		engine = &rig.started();
		engine->screen()->setAnimBlockPtr(3750);
		engine->loadMouseShapes();
		engine->loadItems();
		engine->setCurrentExits(7, 0xFFFF, 0xFFFF, 0xFFFF);
	}
	int pointerAt(int x, int y) {
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, (int16)y));
		engine->delay(0);
		engine->updateMousePointer();
		return engine->cursorShown();
	}
	Kyra1Game game;
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
};

TEST_F(MousePointerTest, EdgeBandsShowArrowsOrTheBlockedCursor) {
	struct Case {
		int x, y, id;
	};
	const Case cases[] = {
		{ 160, 5, -6 },   // north: an exit
		{ 5, 100, -2 },   // west: none
		{ 315, 100, -2 }, // east: none
		{ 160, 140, -2 }, // south: none
		{ 160, 170, -1 }, // the interface: the pointer
		{ 160, 80, -1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.id, pointerAt(c.x, c.y)) << c.x << "," << c.y;
	// The arrow's shape and hot spot.
	pointerAt(160, 5);
	EXPECT_EQ(5, rig.system.cursor().hotspotX);
	EXPECT_EQ(1, rig.system.cursor().hotspotY);

	// The entrance track's code 4 gives the south arrow in its rectangle.
	Kyra::ScriptRunState state = {};
	state.sp = 55;
	const int16 args[] = { 0, 90, 20, 30, 4 };
	for (int i = 0; i < 5; ++i)
		state.stack[55 + i] = args[i];
	(*engine->opcodes()[123])(&state);
	EXPECT_EQ(-4, pointerAt(5, 100));
	EXPECT_EQ(-2, pointerAt(5, 130));

	// A carried item is the cursor away from the bands.
	engine->createMouseItem(12);
	EXPECT_EQ(12, pointerAt(160, 80));
	EXPECT_EQ(8, rig.system.cursor().hotspotX);
	EXPECT_EQ(15, rig.system.cursor().hotspotY);
}

} // End of anonymous namespace

namespace {

TEST(KyraClickTest, TheCharacterUnderAClickIsThePlayerOrTheLowestOther) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	Kyra::Character &player = e.character(0);
	player.sceneId = 5;
	player.x1 = 100;
	player.y1 = 100;
	// Scale 256 at the player's feet: 12 pixels either side, 48 up.
	struct Case {
		int x, y, answer;
	};
	const Case onPlayer[] = { { 100, 100, 0 }, { 88, 52, 0 }, { 112, 100, 0 }, { 113, 100, -1 }, { 100, 51, -1 }, { 100, 101, -1 } };
	for (const Case &c : onPlayer)
		EXPECT_EQ(c.answer, e.checkForNPCScriptRun(c.x, c.y)) << c.x << "," << c.y;

	for (int c = 1; c <= 3; ++c) {
		e.character(c).sceneId = 5;
		e.character(c).x1 = 200;
	}
	e.character(1).y1 = 90;
	e.character(2).y1 = 110;
	e.character(3).y1 = 110;
	e.character(4).sceneId = 6;
	e.character(4).x1 = 200;
	e.character(4).y1 = 130;
	EXPECT_EQ(3, e.checkForNPCScriptRun(200, 80));  // 2 and 3 stand lowest: the higher number
	EXPECT_EQ(1, e.checkForNPCScriptRun(200, 55));
	EXPECT_EQ(-1, e.checkForNPCScriptRun(200, 125));  // character 4 is in another room
	e.character(1).x1 = 10;
	EXPECT_EQ(-1, e.checkForNPCScriptRun(10, 80)) << "the margins answer nothing";

	// The game function answers the same.
	Kyra::ScriptRunState state = {};
	state.sp = 58;
	state.stack[58] = 100;
	state.stack[59] = 90;
	EXPECT_EQ(0, (*e.opcodes()[140])(&state));
}

} // End of anonymous namespace
