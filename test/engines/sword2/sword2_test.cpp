// The engine through its plugin on the headless system: the game table,
// detection, creation, start-up from the boot script, start points, the
// input records and the main loop.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>

using namespace Sword2Fixture;

namespace {

// A global variable that the scripts of these tests write and the tests read back, to tell which
// script ran or how often.
const uint16 kMarker = 500;

// The boot script writes its number into kMarker and starts a session of
// an empty run list, so the game runs without its console.
Bytes bootWritingMarker(int32 marker) {
	// The marker is stored before the session is set. The caller has to supply the run list,
	// resource 300.
	return Script().pushInt(marker).popGlobal(kMarker).pushInt(300).call(kFnSetSession, 1).endScript().code();
}

} // End of anonymous namespace

// The position in the table counts, since detection lists its matches in the same order. A lookup
// by id ignores case and answers an unknown id with an empty entry rather than failing.
TEST(Sword2Plugin, ListsAndFindsTheThreeGames) {
	std::unique_ptr<EnginePluginRecord> record(Sword2::registerPlugin());
	EXPECT_STREQ("Broken Sword 2", record->_name);
	ASSERT_EQ(3u, record->_games.size());
	EXPECT_EQ("sword2", record->_games[0].gameid());
	EXPECT_EQ("Broken Sword 2: The Smoking Mirror (alt)", record->_games[1].description());
	EXPECT_EQ("sword2demo", record->_qf("Sword2Demo").gameid());
	EXPECT_EQ("", record->_qf("sword1").gameid());
}

// Several games can share a detect file, so players.clu alone yields both sword2 and sword2demo.
// The clusters folder is consulted only when the game folder itself matched nothing: with
// r2ctlns.ocx on top, the players.clu below it adds no game.
TEST(Sword2Plugin, DetectionLooksForItsFilesThenInClusters) {
	struct Case {
		const char *name;
		std::vector<std::string> files;
		std::vector<std::string> gameids;
	} cases[] = {
		{ "players.clu", { "players.clu" }, { "sword2", "sword2demo" } },
		{ "upper case", { "PLAYERS.CLU" }, { "sword2", "sword2demo" } },
		{ "the alt release", { "r2ctlns.ocx" }, { "sword2alt" } },
		{ "both", { "r2ctlns.ocx", "players.clu" }, { "sword2", "sword2alt", "sword2demo" } },
		{ "in clusters", { "Clusters/players.clu" }, { "sword2", "sword2demo" } },
		{ "clusters only as fallback", { "r2ctlns.ocx", "clusters/players.clu" }, { "sword2alt" } },
		{ "another folder", { "data/players.clu" }, {} },
		{ "a folder of the name", { "players.clu/x" }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempGameDir dir("sword2-detect");
		// Each file holds the same four zero bytes, so the name alone decides. A path with a slash
		// creates the folder too, which is how the last case gets a folder called players.clu.
		for (const std::string &f : c.files)
			dir.writeFile(f, Bytes(4, 0));
		const GameList games = GameDriver::detect(Sword2::registerPlugin, dir.path());
		// Asserted, not expected, because the loop below indexes the expected ids by the number of
		// games found.
		ASSERT_EQ(c.gameids.size(), games.size());
		for (size_t i = 0; i < games.size(); i++)
			EXPECT_EQ(c.gameids[i], games[i].gameid().c_str());
	}
}

// In the first case neither the game folder nor the outer clusters folder matches, so the search
// goes down twice, whatever the case of the folder's name. In the second the outer one matches
// r2ctlns.ocx and the search ends there, leaving players.clu unseen.
TEST(Sword2Plugin, AClustersFolderIsSearchedLikeTheGameFolderItself) {
	// The search of a clusters folder is the whole detection again: its own
	// clusters folder is looked into when it holds no detect file.
	struct Case {
		const char *name;
		std::vector<std::string> files;
		std::vector<std::string> gameids;
	} cases[] = {
		{ "two levels down", { "clusters/CLUSTERS/players.clu" }, { "sword2", "sword2demo" } },
		{ "the outer match wins", { "clusters/r2ctlns.ocx", "clusters/clusters/players.clu" }, { "sword2alt" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempGameDir dir("sword2-detect");
		for (const std::string &f : c.files)
			dir.writeFile(f, Bytes(4, 0));
		const GameList games = GameDriver::detect(Sword2::registerPlugin, dir.path());
		ASSERT_EQ(c.gameids.size(), games.size());
		for (size_t i = 0; i < games.size(); i++)
			EXPECT_EQ(c.gameids[i], games[i].gameid().c_str());
	}
}

// The two refusals differ in their error: 2 when the folder is there but the configured id is not
// accepted, 1 when the folder itself does not exist.
TEST(Sword2Plugin, TheFactoryMakesAnEngineForTheConfiguredGame) {
	struct Case {
		const char *gameid;
		bool made;
	// The configured id is matched as it is spelt.
	} cases[] = { { "sword2", true }, { "SWORD2", false }, { "sword2demo", true }, { "sword2alt", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		TempGameDir dir("sword2");
		writeGameFiles(dir, GameFiles());
		resetEngineEnvironment(dir.path());
		configureGame(c.gameid, dir.path());
		GameDriver driver(sword2System());
		Engine *e = driver.start(Sword2::registerPlugin, dir.path());
		EXPECT_EQ(c.made, e != nullptr) << driver.lastError();
		if (!c.made) {
			EXPECT_EQ("the plugin made no engine (error 2)", driver.lastError());
		}
		// The engine ends while its folder still exists; dir goes away at the end of each round.
		// The default directories are shared by the whole process, so they are cleared before the
		// next case sets its own.
		driver.endEngine();
		Common::File::resetDefaultDirectories();
	}
	// The environment is reset without a folder this time, so nothing of the last case can stand
	// in for the missing path.
	resetEngineEnvironment();
	configureGame("sword2", "/nonexistent/sword2");
	GameDriver driver(sword2System());
	EXPECT_EQ(nullptr, driver.start(Sword2::registerPlugin, "/nonexistent/sword2"));
	EXPECT_EQ("the plugin made no engine (error 1)", driver.lastError());
}

TEST(Sword2Engine, WithoutTheIndexInitAnswersOne) {
	Rig rig;
	// The hook runs once the rig has written the game files and before the engine opens them, so
	// everything except the index is in place.
	rig.afterWrite = [](const TempDir &d) { remove(d.file("resource.inf").c_str()); };
	// Capturing has to begin before the start, since the error is printed during it.
	testing::internal::CaptureStderr();
	EXPECT_EQ(nullptr, rig.start());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Broken Sword 2: Cannot open resource.inf"));
	EXPECT_EQ(1, rig.initResult);
}

// Each possible start script writes a number of its own, so the marker names the one that ran: 949
// for the full game, 19 for the demo, 77 for the boot parameter.
TEST(Sword2Engine, TheStartScriptDependsOnTheReleaseAndTheBootParameter) {
	struct Case {
		const char *gameid;
		int bootParam;
		int32 marker;
		int32 demoVariable;
	} cases[] = {
		{ "sword2", 0, 949, 0 },
		{ "sword2demo", 0, 19, 1 },
		{ "sword2", 77, 77, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.gameid) + " " + std::to_string(c.bootParam));
		Rig rig;
		rig.files.bootScript = bootWritingMarker(949);
		rig.files.demoBootScript = bootWritingMarker(19);
		// The first script of a screen manager registers start points and is empty here; the
		// second is the one that the boot parameter runs.
		rig.files.game.resource(77) = screenManagerResource("boot 77", Script().endScript().code(), bootWritingMarker(77));
		rig.files.game.resource(300) = runListResource({});
		rig.settings["boot_param"] = std::to_string(c.bootParam);
		ASSERT_NE(nullptr, rig.start(c.gameid));
		EXPECT_EQ(c.marker, globalVar(rig.engine.get(), kMarker));
		// The scripts can tell the demo by variable 1153, which is 1 for it and 0 otherwise.
		EXPECT_EQ(c.demoVariable, globalVar(rig.engine.get(), 1153));
		EXPECT_EQ(300u, rig.engine->_logic->currentRunList());
	}
}

TEST(Sword2Engine, WithoutARunListTheConsoleWaitsForAStartCommand) {
	Rig rig;
	// With its default files the rig's boot script sets no session, so the run list stays 0.
	ASSERT_NE(nullptr, rig.start());
	EXPECT_EQ(0u, rig.engine->_logic->currentRunList());
	EXPECT_FALSE(rig.engine->_debugger->isAttached());
	// The console opens from the game cycle, not from the start, which is why it is checked on
	// both sides of this call.
	rig.engine->gameCycle();
	EXPECT_TRUE(rig.engine->_debugger->isAttached());
	ASSERT_NE(nullptr, rig.engine->_debugger->pendingMessage());
	EXPECT_STREQ("AWAITING START COMMAND: (Enter 's 1' then 'q' to start from beginning)",
	             rig.engine->_debugger->pendingMessage());
}

TEST(Sword2Engine, StartPointsComeFromTheScreenManagersOfStartupInf) {
	Rig rig;
	// Longer than a description can be: of the 120 characters 99 are kept, as the last check
	// shows.
	const std::string longName(120, 'x');
	rig.files.game.resource(60) = screenManagerResource(
		"paris", Script().pushInt(3).pushString("Paris").call(kFnRegisterStartPoint, 2)
		             .pushInt(4).pushString(longName.c_str()).call(kFnRegisterStartPoint, 2).endScript().code(),
		Script().endScript().code());
	rig.files.game.resource(61) = resourceOf(1, "an animation", Bytes(8, 0));
	// One good line and four bad ones. A bad line gives a warning with its number, counted from 1,
	// and reading goes on with the next, so the only start points are the two that screen manager
	// 60 registers.
	rig.files.startup = { "60", "12a", "9999", "61", "" };
	testing::internal::CaptureStderr();
	ASSERT_NE(nullptr, rig.start());
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("startup.inf:2: Invalid string '12a'"));
	EXPECT_NE(std::string::npos, warnings.find("startup.inf:3: Invalid resource 9999"));
	EXPECT_NE(std::string::npos, warnings.find("startup.inf:4: 'an animation' (61) is not a screen manager"));
	// An empty line is the number 0, which names no resource here.
	EXPECT_NE(std::string::npos, warnings.find("startup.inf:5: Invalid resource 0"));
	// Two, and no fewer, must exist before the entries are indexed below.
	ASSERT_EQ(2, rig.engine->startPointCount());
	EXPECT_STREQ("Paris", rig.engine->startPoint(0).description);
	EXPECT_EQ(60u, rig.engine->startPoint(0).screenManager);
	EXPECT_EQ(3u, rig.engine->startPoint(0).key);
	EXPECT_EQ(std::string(99, 'x'), rig.engine->startPoint(1).description);
}

namespace {

// startup.inf naming one screen manager 101 times, then a bad line; each
// run of its script 0 registers one start point.
void startWithAHundredScreenManagers(Rig &rig) {
	// A single resource serves all 101 lines, since a repeated number is not filtered out.
	rig.files.game.resource(60) = screenManagerResource(
		"paris", Script().pushInt(3).pushString("Paris").call(kFnRegisterStartPoint, 2).endScript().code(),
		Script().endScript().code());
	rig.files.startup = std::vector<std::string>(101, "60");
	// Its warning would appear only if reading went on past the limit, so its absence shows that
	// reading stopped.
	rig.files.startup.push_back("12a");
	rig.start();
}

// A game whose boot script sets a session running the player alone, with
// the files given; started by the driver.
Sword2::Sword2Engine *startPlayersSession(GameDriver &driver, const TempGameDir &dir, GameFiles files = GameFiles()) {
	// files is a copy, so setting the boot script and the run list leaves the caller's own
	// untouched, while scripts the caller gave the player are kept. The files have to be written
	// before the driver starts the engine. The result is null when the start fails; dir and driver
	// must outlive the engine, and the caller ends it with endEngine().
	files.bootScript = Script().pushInt(300).call(kFnSetSession, 1).endScript().code();
	files.game.resource(300) = runListResource({ kPlayer });
	writeGameFiles(dir, files);
	resetEngineEnvironment(dir.path());
	configureGame("sword2", dir.path());
	return static_cast<Sword2::Sword2Engine *>(driver.start(Sword2::registerPlugin, dir.path()));
}

} // End of anonymous namespace

TEST(Sword2Engine, StartupInfIsReadUpToAHundredScreenManagers) {
	Rig rig;
	testing::internal::CaptureStderr();
	startWithAHundredScreenManagers(rig);
	const std::string warnings = testing::internal::GetCapturedStderr();
	// The engine starts all the same: too many entries are a warning, not an error.
	ASSERT_NE(nullptr, rig.engine);
	EXPECT_NE(std::string::npos, warnings.find("Too many entries in startup.inf"));
	EXPECT_EQ(std::string::npos, warnings.find("Invalid string")) << "reading stopped";
	// The 101st line is dropped. The hundred accepted each register one start point, which fills
	// that list exactly.
	EXPECT_EQ(100, rig.engine->screenManagerCount());
	EXPECT_EQ(100, rig.engine->startPointCount());
}

// The helper leaves the list of start points full at 100, so one further call made directly
// reaches the assertion.
TEST(Sword2EngineDeathTest, The101stStartPointIsFatal) {
	EXPECT_DEATH({
		Rig rig;
		startWithAHundredScreenManagers(rig);
		rig.engine->registerStartPoint(4, "one more");
	}, "Assertion failed _totalStartups < MAX_starts");
}

// One engine serves all the steps, so each depends on the last: a record is taken before the next
// event is pushed, and the filter stays cleared once it has been changed.
TEST(Sword2Engine, InputRecordsFollowTheFilter) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	TestSystem &sys = sword2System();

	// During play a release is not recorded, a press is.
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 10, 10));
	e->pollInput();
	EXPECT_FALSE(e->hasMouseEvent());
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 10));
	e->pollInput();
	ASSERT_TRUE(e->hasMouseEvent());
	EXPECT_EQ(Sword2::RD_RIGHTBUTTONDOWN, e->takeMouseEvent()->buttons);
	// Taking a record uses it up; with none left the answer is null.
	EXPECT_EQ(nullptr, e->takeMouseEvent());

	// A dialog that clears the filter sees releases.
	const uint32 old = e->setInputFilter(0);
	// The call returns the filter it replaces, which lets a dialog put the old one back.
	EXPECT_EQ(0x3Au, old);
	sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 10, 10));
	e->pollInput();
	ASSERT_TRUE(e->hasMouseEvent());
	EXPECT_EQ(Sword2::RD_LEFTBUTTONUP, e->takeMouseEvent()->buttons);

	// Ctrl+F doubles the cycles; the key is recorded too.
	EXPECT_EQ(12, e->cyclesPerSecond());
	// Each key is let go, or the event manager would repeat it.
	sys.pushEvent(TestSystem::keyDown('f', 6, Common::KBD_CTRL));
	sys.pushEvent(TestSystem::keyUp('f', 6, Common::KBD_CTRL));
	e->pollInput();
	// The shortcut acts while the input is polled, with no game cycle needed: 12 becomes 24.
	EXPECT_EQ(24, e->cyclesPerSecond());
	Sword2::KeyboardEvent *key = e->takeKey();
	ASSERT_NE(nullptr, key);
	// The record keeps the key, 'f', apart from the character 6 that came with it under Ctrl.
	EXPECT_EQ('f', key->keycode);
	sys.pushEvent(TestSystem::keyDown('f', 6, Common::KBD_CTRL));
	sys.pushEvent(TestSystem::keyUp('f', 6, Common::KBD_CTRL));
	e->pollInput();
	// A second press undoes the first, 24 back to 12.
	EXPECT_EQ(12, e->cyclesPerSecond());
}

TEST(Sword2Engine, TheMainLoopRunsCyclesUntilQuit) {
	TempGameDir dir("sword2");
	GameFiles files;
	// The player's script 0 counts its runs; it yields, so each cycle runs
	// it twice: its turn, then once more from its entry.
	Script count;
	// quit ends the run but keeps the place in the script. The next run goes on behind it, jumps
	// back to the label and counts once more.
	Script::Label loop = count.label();
	count.bind(loop).pushInt(1).addToGlobal(kMarker).quit().skipAlways(loop);
	files.playerScripts = { count.code() };
	GameDriver driver(sword2System());
	Sword2::Sword2Engine *e = startPlayersSession(driver, dir, files);
	ASSERT_NE(nullptr, e) << driver.lastError();
	// Taken after the start, so the time spent on loading is not counted as cycles.
	const uint32 startedAt = sword2System().getMillis();
	// The step asks to quit after a second; the 10000 bounds the run should that fail.
	const GameDriver::Result r = driver.play({ driver.after(1000, [&] { driver.quit(); }) }, 10000);
	EXPECT_EQ(0, r.goResult);
	// 12 cycles a second, two runs of the script each.
	const uint32 expected = (sword2System().getMillis() - startedAt) / 83;
	// Both bounds allow two cycles of difference. The 2 is added on either side rather than
	// subtracted, because the values are unsigned and a small one would wrap round.
	EXPECT_GE(e->_cycleCount + 2, expected);
	EXPECT_LE(e->_cycleCount, expected + 2);
	// Exact, unlike the bounds above, since neither side depends on the clock: 12 cycles make 24.
	EXPECT_EQ(2 * (int32)e->_cycleCount, globalVar(e, kMarker));
	driver.endEngine();
	Common::File::resetDefaultDirectories();
}

// The steps share the locals by reference, so these have to stay alive until play() returns. The
// palette pointer is fetched once and read in later steps, where it shows the colours of that
// moment.
TEST(Sword2Engine, PKeyPausesWithADarkPaletteAndNotDuringAFade) {
	TempGameDir dir("sword2");
	GameDriver driver(sword2System());
	Sword2::Sword2Engine *e = startPlayersSession(driver, dir);
	ASSERT_NE(nullptr, e) << driver.lastError();
	const byte *shown = sword2System().palette();
	const byte colour[4] = { 200, 100, 51, 0 };
	uint32 cycles = 0;
	const GameDriver::Result r = driver.play({
	    driver.after(300, [&] {
		    // Set at once rather than faded in, because a running fade would refuse the pause that
		    // follows.
		    e->_screen->setColours(0, 1, colour, Sword2::RDPAL_INSTANT);
		    e->_screen->setDetailLevel(3);
		    driver.key('p', 'p');
	    }),
	    driver.after(200, [&] {
		    EXPECT_TRUE(e->isPaused());
		    // Half as bright, and the best detail level is lowered.
		    EXPECT_EQ(100, shown[0]);
		    EXPECT_EQ(50, shown[1]);
		    // Halving rounds down: 51 gives 25.
		    EXPECT_EQ(25, shown[2]);
		    EXPECT_EQ(2, e->_screen->getDetailLevel());
		    // Remembered here for the next two steps: the count must still be the same before the
		    // pause ends and higher after it.
		    cycles = e->_cycleCount;
	    }),
	    driver.after(300, [&] {
		    // No game cycle runs while paused.
		    EXPECT_EQ(cycles, e->_cycleCount);
		    driver.key('p', 'p');
	    }),
	    driver.after(200, [&] {
		    EXPECT_FALSE(e->isPaused());
		    EXPECT_EQ(200, shown[0]);
		    // The old palette comes back as it was. Doubling the dark one would give 50 here,
		    // which is why the colour has an odd part.
		    EXPECT_EQ(51, shown[2]);
		    EXPECT_EQ(3, e->_screen->getDetailLevel());
		    EXPECT_GT(e->_cycleCount, cycles);
		    // A fade refuses the pause.
		    e->_screen->fadeOut(0.75f);
		    // Pressed while the fade of 0.75 seconds has only begun.
		    driver.key('p', 'p');
	    }),
	    driver.after(200, [&] {
		    EXPECT_FALSE(e->isPaused());
		    driver.quit();
	    }),
	}, 10000);
	EXPECT_EQ(0, r.goResult);
	driver.endEngine();
	Common::File::resetDefaultDirectories();
}

// Shift does not excuse a second modifier: together with Alt the key is refused, just as with Alt
// alone. Every case gets a new engine, so no pause carries over.
TEST(Sword2Engine, ThePauseKeyTakesShiftButNoOtherModifier) {
	struct Case {
		byte flags;
		bool pauses;
	} cases[] = {
		{ 0, true },
		{ Common::KBD_SHIFT, true },
		{ Common::KBD_CTRL, false },
		{ Common::KBD_ALT, false },
		{ Common::KBD_SHIFT | Common::KBD_ALT, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.flags);
		TempGameDir dir("sword2");
		GameDriver driver(sword2System());
		Sword2::Sword2Engine *e = startPlayersSession(driver, dir);
		ASSERT_NE(nullptr, e) << driver.lastError();
		bool paused = false;
		const GameDriver::Result r = driver.play({
			driver.after(200, [&] {
				sword2System().pushEvent(TestSystem::keyDown('p', 'p', c.flags));
				// The release follows at once, since a repeated press would switch the pause off
				// again.
				sword2System().pushEvent(TestSystem::keyUp('p', 'p', c.flags));
			}),
			driver.after(200, [&] {
				// Kept in a local, so the state is the one before quitting and can be compared
				// after the loop has returned.
				paused = e->isPaused();
				driver.quit();
			}),
		}, 10000);
		EXPECT_EQ(0, r.goResult);
		EXPECT_EQ(c.pauses, paused);
		driver.endEngine();
		Common::File::resetDefaultDirectories();
	}
}

// The three variables set below part what is reloaded from what is kept. 600 returns to the 7 of
// the file and 1256 to 0, while 1153 keeps its 1 although the file holds 0.
TEST(Sword2Engine, ARestartReloadsTheGlobalsAndKeepsTheDemoFlag) {
	Rig rig;
	rig.files.globals[600] = 7;
	rig.files.game.resource(300) = runListResource({ kPlayer });
	rig.files.bootScript = bootWritingMarker(949);
	// Needed even though the game starts as the full release: setting 1153 makes the restart
	// choose this script, and the marker goes from 949 to 19.
	rig.files.demoBootScript = bootWritingMarker(19);
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	// The state before the restart, without which the 19 further down would not show a change of
	// script.
	EXPECT_EQ(949, globalVar(e, kMarker));
	e->_logic->setVar(600, 1);
	e->_logic->setVar(1153, 1);
	e->_logic->setVar(1256, 1);
	e->restartGame();
	EXPECT_EQ(7, globalVar(e, 600));
	EXPECT_EQ(1, globalVar(e, 1153));
	EXPECT_EQ(0, globalVar(e, 1256));
	// The start script of the kept release ran again on the fresh variables.
	EXPECT_EQ(19, globalVar(e, kMarker));
	EXPECT_EQ(300u, e->_logic->currentRunList());
	EXPECT_EQ(99, e->_screen->_roomInfo.paletteFlag);
}

// The second case reverses both settings, so the first cannot pass merely because the values never
// change; the third spells out what the first leaves to the defaults.
TEST(Sword2Engine, SettingsTheUserLeftUnsetReadAsTheProgramsDefaults) {
	// The program's defaults: labels on, the music not muted.
	struct Case {
		const char *objectLabels;  // null: not set
		const char *musicMute;
		bool labels;
		bool muted;
	} cases[] = {
		{ nullptr, nullptr, true, false },
		{ "false", "true", false, true },
		{ "true", "false", true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.objectLabels ? c.objectLabels : "unset");
		Rig rig;
		rig.files.game.resource(300) = runListResource({ kPlayer });
		rig.files.bootScript = bootWritingMarker(949);
		// A null leaves the key out of the settings altogether, which is not the same as giving it
		// a value; only then is the default read.
		if (c.objectLabels)
			rig.settings["object_labels"] = c.objectLabels;
		if (c.musicMute)
			rig.settings["music_mute"] = c.musicMute;
		ASSERT_NE(nullptr, rig.start());
		EXPECT_EQ(c.labels, rig.engine->_mouse->_showLabels);
		EXPECT_EQ(c.muted, rig.engine->_sound->isMusicMuted());
	}
}
