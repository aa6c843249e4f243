// The engine through its plugin on the headless system: detection, the
// target upgrade, start-up and the frame loop's input.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "engines/cine/cine.h"
#include "engines/cine/detection.h"
#include "engines/cine/object.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/game_fixture.h"
#include "test/engines/cine/rig.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string>

using namespace CineFixture;

namespace {

// Boots a small generated Future Wars game through the plugin entry points on the headless system
// and plays it with scripted input. A detection row ties the game's checksum to a type and
// platform, a target is configured, and the driver then starts the engine and works through a list
// of steps. The steps read engine globals such as waitForClick, selectedVerb and globalVars, along
// with screen pixels, the palette and the audio peak. The detection row, the configuration and
// those globals outlive a test object, so set-up resets the environment and tear-down ends the
// engine before it withdraws the row.
class CineGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		// The checksum is taken from the files just written, so the detection row can follow a
		// change of the fixture without a fixed hash in the tests.
		_md5 = writeFixtureGame(_game);
	}
	void TearDown() override {
		// This also runs after a failed ASSERT and in tests that started no engine. The engine
		// ends first, while its detection row and directories are still in place.
		_driver.endEngine();
		// A null hash withdraws the row, so that the next test begins with data the detector does
		// not know.
		Cine::setTestDetectionRow(nullptr, 0, 0, 0, 0);
		Common::File::resetDefaultDirectories();
	}
	void configureTarget(const char *target, const char *gameid) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		// The set calls below name no domain, so the target has to exist and be active before
		// gameid and path can be stored under it.
		conf.addGameDomain(target);
		conf.setActiveDomain(target);
		conf.set("gameid", gameid);
		conf.set("path", _game.path().c_str());
	}
	// Kept apart from startFixture because some tests need to look at the undetected state first
	// or configure another target.
	void knowTheFixture() {
		Cine::setTestDetectionRow(_md5.c_str(), Cine::GType_FW, Common::EN_ANY, Common::kPlatformPC, 0);
	}

	// Returns null when the plugin makes no engine, in which case no quit action or idle check is
	// installed; callers assert on the result before they play.
	Cine::CineEngine *startFixture() {
		knowTheFixture();
		configureTarget("cine", "cine");
		Cine::CineEngine *e = static_cast<Cine::CineEngine *>(_driver.start(Cine::registerPlugin, _game.path()));
		if (!e)
			return nullptr;
		_driver.setQuitAction([] { Cine::exitRequested = 1; });
		// The game counts as idle at a message or once the player may act. With the first
		// condition alone, steps that follow a closed message would not be reached, since
		// waitForClick is 0 by then.
		_driver.setIdleCheck([] { return Cine::waitForClick != 0 || Cine::allowPlayerInput != 0; }, 300);
		return e;
	}

	// Members are destroyed in reverse order, so the directory outlives the driver, and the system
	// reference is bound before the driver takes it.
	TempGameDir _game{ "cine" };
	TestSystem &_system = cineTestSystem();
	GameDriver _driver{ _system };
	std::string _md5;
};

TEST_F(CineGameTest, TheFixtureIsDetectedAsCineWithTheFutureWarsTarget) {
	// Asked before the row is set, so that the match further down can only come from that row.
	EXPECT_EQ(0u, GameDriver::detect(Cine::registerPlugin, _game.path()).size()) << "no row knows the fixture";
	knowTheFixture();
	const GameList games = GameDriver::detect(Cine::registerPlugin, _game.path());
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("cine", games[0].gameid());
	// A result of 0 means the target starts with fw; whatever follows the prefix is accepted,
	// while a name without fw gives npos and fails.
	EXPECT_EQ(0u, std::string(games[0]["preferredtarget"].c_str()).find("fw")) << games[0]["preferredtarget"].c_str();

	StaticPlugin plugin(Cine::registerPlugin());
	EXPECT_STREQ("Cinematique evo 1 engine", plugin.getName());
	struct Case {
		const char *id;
		const char *description;
	} cases[] = {
		{ "cine", "Cinematique evo.1 engine game" },
		{ "fw", "Future Wars" },
		{ "os", "Operation Stealth" },
		{ "nothing", "" },
	};
	// An unknown id yields an empty description and not an error.
	for (const Case &c : cases)
		EXPECT_STREQ(c.description, plugin.findGame(c.id).description().c_str()) << c.id;
	// Only cine is offered in the list, although findGame above also answers to fw and os.
	ASSERT_EQ(1u, plugin.getSupportedGames().size());
	EXPECT_EQ("cine", plugin.getSupportedGames()[0].gameid());
}

TEST_F(CineGameTest, AnOldTargetIsUpgradedAndTheConfigurationWritten) {
	knowTheFixture();
	TempDir configDir("cine-config");
	const std::string configFile = configDir.file("zivezez.ini");
	// The configuration needs a file of its own before the engine starts, because the upgrade
	// writes it out and the test reads it back.
	Common::ConfigManager::instance().loadConfigFile(configFile.c_str());
	configureTarget("fw", "fw");
	testing::internal::CaptureStderr();
	Cine::CineEngine *e = static_cast<Cine::CineEngine *>(_driver.start(Cine::registerPlugin, _game.path()));
	// The capture ends before the ASSERT, so a failed start does not leave stderr redirected.
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	EXPECT_NE(std::string::npos, err.find("Target upgraded from fw to cine")) << err;
	EXPECT_EQ("cine", std::string(Common::ConfigManager::instance().get("gameid").c_str()));
	// Read from the disk, since the value in memory alone would not show that the upgrade was
	// saved.
	const std::vector<byte> written = configDir.readFile("zivezez.ini");
	const std::string text(written.begin(), written.end());
	EXPECT_NE(std::string::npos, text.find("gameid=cine")) << text;
	// The gameid is now cine for every game, so the type and platform have to come from the
	// detection row.
	EXPECT_EQ(Cine::GType_FW, e->getGameType());
	EXPECT_EQ(Common::kPlatformPC, e->getPlatform());
}

TEST_F(CineGameTest, UnknownDataMakesNoEngine) {
	// The gameid is already the current one, so no upgrade is involved and the start fails purely
	// because no row matches.
	configureTarget("fw", "cine");
	EXPECT_EQ(nullptr, _driver.start(Cine::registerPlugin, _game.path()));
	EXPECT_EQ("the plugin made no engine (error 2)", _driver.lastError());

	// An engine made anyway does not start: init shows the error dialog.
	_system.setWindowCaption("");
	Cine::CineEngine engine(&_system);
	// Pressed and released: a held key would repeat into later tests.
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	_system.pushEvent(TestSystem::keyUp(Common::KEYCODE_ESCAPE, 27));
	// The dialog runs inside this call, which is why its key had to be queued beforehand.
	EXPECT_EQ(-1, engine.init());
	EXPECT_STREQ("Error", _system.windowCaption().c_str());
	EXPECT_EQ(0u, _system.pendingEventCount()) << "the dialog took its key";
	EXPECT_EQ(nullptr, Cine::g_cineSound);
}

TEST_F(CineGameTest, TheBootScriptShowsTheRoomAndItsWelcomeMessage) {
	Cine::CineEngine *e = startFixture();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	// An ASSERT inside the step leaves only the lambda, and a step might not be reached; in both
	// cases this stays false and fails the test at the end.
	bool checked = false;
	const GameDriver::Result r = _driver.play({
		_driver.whenIdle([&] {
			ASSERT_EQ(1, Cine::waitForClick);
			// The message box over the room, the door's sprite through its
			// mask, and the room's palette on the screen.
			EXPECT_EQ(2, _system.screenPixel(kWelcomeX, kWelcomeY));
			// Going inwards one pixel at a time, the box has an outer line of colour 2, an inner
			// line of colour 0 and then the message's own colour.
			EXPECT_EQ(0, _system.screenPixel(kWelcomeX + 1, kWelcomeY + 1));
			EXPECT_EQ(kWelcomeColor, _system.screenPixel(kWelcomeX + 2, kWelcomeY + 2));
			EXPECT_EQ(kSpriteColor, _system.screenPixel(kDoorX + 3, kDoorY + 3));
			// The sprite's corner pixel is masked out, while the pixel three further in and down
			// is opaque.
			EXPECT_EQ(fixtureBackgroundPixel(kDoorX, kDoorY), _system.screenPixel(kDoorX, kDoorY));
			EXPECT_EQ(kSpriteColor, _system.screenPixel(kKeyX + 3, kKeyY + 3));
			EXPECT_EQ(fixtureBackgroundPixel(300, 190), _system.screenPixel(300, 190));
			const byte *pal = _system.palette();
			for (int i = 0; i < 16; ++i) {
				// Three bits per component are scaled by 32, so a full 7 becomes 224 and not 255.
				// The screen palette has four bytes per colour, with red at offset 0 and blue at
				// offset 2.
				EXPECT_EQ(((kFixturePalette[i] >> 8) & 7) * 32, pal[i * 4]) << i;
				EXPECT_EQ((kFixturePalette[i] & 7) * 32, pal[i * 4 + 2]) << i;
			}
			checked = true;
		}),
		_driver.quitWhenIdle(),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(checked);
	EXPECT_TRUE(_system.cursor().visible);
}

TEST_F(CineGameTest, AClickEndsTheMessageAndFramesRunAtMostFourteenASecond) {
	Cine::CineEngine *e = startFixture();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	int framesAtClick = -1;
	const GameDriver::Result r = _driver.play({
		_driver.whenIdle([&] { _driver.click(5, 5); }),
		_driver.when([] { return Cine::waitForClick == 0 && Cine::globalVars[kFrameCounterVar] > 0; },
		             [&] { framesAtClick = Cine::globalVars[kFrameCounterVar]; }),
		_driver.after(1000, [&] { _driver.quit(); }),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	// One frame is at least seven 10 ms ticks.
	const int frames = Cine::globalVars[kFrameCounterVar] - framesAtClick;
	// At 70 ms a frame, a second holds 1000 / 70 = 14.3 frames; the range leaves room for where in
	// a frame the two samples fall.
	EXPECT_GE(frames, 13);
	EXPECT_LE(frames, 15);
	EXPECT_EQ(1, Cine::allowPlayerInput);
}

TEST_F(CineGameTest, VerbsAndObjectsRunTheirRelationsAndShowTheirMessages) {
	Cine::CineEngine *e = startFixture();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	// A single pixel identifies a box: its corner has the border colour, and two pixels further in
	// lies the fill.
	auto boxAt = [&](int x, int y, int color) { return _system.screenPixel(x, y) == color; };
	// The menu opens where the right button goes down. The later click at y = 40 + 4 + 9 + 3 = 56
	// picks its second entry, verb 1.
	const int verbMenuX = 60, verbMenuY = 40;
	const GameDriver::Result r = _driver.play({
		_driver.whenIdle([&] { _driver.click(5, 5); }),       // the welcome message
		// F1 examines; a click on the door runs relation 0.
		_driver.whenIdle([&] { _driver.key(Common::KEYCODE_F1); }),
		_driver.whenIdle([&] {
			EXPECT_EQ(0, Cine::selectedVerb);
			EXPECT_STREQ("EXAMINE", Cine::commandLine);
			_driver.click(kDoorX + 5, kDoorY + 5);
		}),
		_driver.whenIdle([&] {
			EXPECT_EQ(1, Cine::waitForClick);
			EXPECT_TRUE(boxAt(20, 60, 2)) << "the door's message box";
			EXPECT_TRUE(boxAt(22, 62, 5));
			// Running the relation uses up the verb, so the next action has to choose one again.
			EXPECT_EQ(Cine::kNoVerb, Cine::selectedVerb);
			_driver.click(5, 5);
		}),
		// The verb menu on the right button: TAKE, then the key.
		_driver.whenIdle([&] { _driver.click(verbMenuX, verbMenuY, true); }),
		_driver.whenIdle([&] { _driver.click(verbMenuX + 5, verbMenuY + 4 + 9 + 3); }),
		_driver.whenIdle([&] {
			EXPECT_EQ(1, Cine::selectedVerb);
			_driver.click(kKeyX + 5, kKeyY + 5);
		}),
		_driver.whenIdle([&] {
			// The relation's script has moved the key by the time its message waits for a click.
			EXPECT_EQ(Cine::kLocationCarried, Cine::objectTable[kKeyObject].location);
			EXPECT_EQ(1, Cine::waitForClick);
			_driver.click(5, 5);
		}),
		// No relation: one of the verb's failure sentences.
		_driver.whenIdle([&] { _driver.key(Common::KEYCODE_F6); }),
		_driver.whenIdle([&] { _driver.click(kDoorX + 5, kDoorY + 5); }),
		_driver.whenIdle([&] {
			EXPECT_EQ(1, Cine::waitForClick);
			EXPECT_TRUE(boxAt(160, 82, 4)) << "the failure box";
			_driver.click(5, 5);
		}),
		_driver.quitWhenIdle(),
	}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(CineGameTest, DosMusicPlaysOnTheAdlibAndTheBellInterruptsIt) {
	Cine::CineEngine *e = startFixture();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	int musicPeak = 0, bellPeak = 0;
	const GameDriver::Result r = _driver.play({
		_driver.whenIdle([&] {
			musicPeak = _driver.peak();
			_driver.click(5, 5);
		}),
		_driver.whenIdle([&] { _driver.key(Common::KEYCODE_F1); }),
		_driver.whenIdle([&] {
			// Reset directly before the click, so that the theme's earlier peak cannot count for
			// the bell.
			_driver.resetPeak();
			_driver.click(kDoorX + 5, kDoorY + 5);
		}),
		_driver.whenIdle([&] {
			bellPeak = _driver.peak();
			_driver.click(5, 5);
		}),
		_driver.quitWhenIdle(),
	}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	// The threshold only asks for clearly audible output; it does not compare the tune.
	EXPECT_GT(musicPeak, 1000) << "the theme through the OPL emulator";
	EXPECT_GT(bellPeak, 1000) << "the bell effect";
}

TEST_F(CineGameTest, AmigaMusicPlaysThroughSoundFxAndPaula) {
	// The files and checksum are the same as for DOS; the row's platform alone selects the other
	// music path. startFixture would install the PC row, so its steps are repeated here.
	Cine::setTestDetectionRow(_md5.c_str(), Cine::GType_FW, Common::EN_ANY, Common::kPlatformAmiga, 0);
	configureTarget("cine", "cine");
	Cine::CineEngine *e = static_cast<Cine::CineEngine *>(_driver.start(Cine::registerPlugin, _game.path()));
	ASSERT_NE(nullptr, e) << _driver.lastError();
	_driver.setQuitAction([] { Cine::exitRequested = 1; });
	_driver.setIdleCheck([] { return Cine::waitForClick != 0; }, 300);
	int peak = 0;
	const GameDriver::Result r = _driver.play({
		_driver.whenIdle([&] {
			peak = _driver.peak();
			_driver.quit();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_GT(peak, 1000);
}

TEST_F(CineGameTest, TheScriptChannelTracesEveryOpcodeAtLevelFive) {
	Cine::CineEngine *e = startFixture();
	ASSERT_NE(nullptr, e) << _driver.lastError();
	// What the program does for "debugflags=Script" and "debuglevel=5".
	Common::enableEngineDebugLevel("Script");
	// The level is global to the process and is put back below, or later tests would print traces
	// too.
	const int oldLevel = gDebugLevel;
	gDebugLevel = 5;
	testing::internal::CaptureStdout();
	const GameDriver::Result r = _driver.play({ _driver.quitWhenIdle() }, 20000);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = oldLevel;
	Common::disableEngineDebugLevel("Script");
	EXPECT_TRUE(r.ok()) << r.failure;
	// Position 0 means the first traced opcode is also the first output of the play, so the
	// capture has to start before any script runs.
	EXPECT_EQ(0u, out.find("Line: 0: loadMusic(THEME)")) << out.substr(0, 200);
	EXPECT_NE(std::string::npos, out.find("Line: 7: playMusic()"));
	EXPECT_NE(std::string::npos, out.find(": loadBg(\"ROOM.PI1\")"));
	EXPECT_NE(std::string::npos, out.find(": request data load"));
}

} // End of anonymous namespace
