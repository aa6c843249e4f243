// The fixture game played through the plugin on the headless system.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "sound/mididrv.h"
#include "engines/touche/detection.h"
#include "engines/touche/graphics.h"
#include "engines/touche/midi.h"
#include "engines/touche/touche.h"
#include "sound/mixer.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/game_driver.h"
#include "test/support/md5_of.h"
#include "test/support/sound_fixtures.h"
#include "test/support/temp_dir.h"
#include "test/support/failing_saves.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace ToucheFixture;

namespace {

TestSystem &toucheSystem() {
	return toucheTestSystem();
}

// Tells the driver when the game is waiting for the player: an episode is set up and no other is
// pending, the talk list is empty, no button is down, and the current key char is neither in anim
// 1 nor paused by its script. start() installs it as the idle check, so the steps made by idle()
// depend on it.
bool engineIdle(Touche::ToucheEngine *e) {
	if (e->_episodeNum == 0 || e->_newEpisodeNum != 0 || e->_talkListHead != e->_talkListEnd)
		return false;
	// A held button counts as busy. A step that must run while the right button holds the action
	// menu open therefore needs when() or after(); an idle() step would wait for the release.
	if (e->_leftButtonDown || e->_rightButtonDown)
		return false;
	const Touche::KeyChar &k = e->_keyCharsTable[e->_currentKeyCharNum];
	return k.anim != 1 && (k.flags & Touche::kScriptPaused) == 0;
}

class ToucheGameTest : public ::testing::Test {
protected:
	// The environment is reset first, since the domain and the settings below are then put into
	// the fresh configuration. Game and saves get separate folders, and the data file is on disk
	// before a test calls start().
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("touche");
		conf.setActiveDomain("touche");
		conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("gameid", "touche", Common::ConfigManager::kTransientDomain);
		conf.set("path", _game.path().c_str(), Common::ConfigManager::kTransientDomain);
		_system.setSavefileManager(&_saveManager);
		_system.setEventManager(nullptr);
		writeGame(fixtureGame());
	}
	// The engine ends first, while the save manager is still in place. The manager is a member of
	// this fixture, so the system must let go of its pointer before the fixture is destroyed. The
	// detection row is set through a free function and would otherwise carry over into the next
	// test.
	void TearDown() override {
		_driver.endEngine();
		Touche::setTestDetectionRow(nullptr, 0, 0);
		_system.setSavefileManager(nullptr);
		Common::File::resetDefaultDirectories();
	}

	// Keeps the written bytes in _dataFile, from which tests take the checksum and size for a
	// detection row, or cut a damaged copy.
	void writeGame(const FixtureGame &game) {
		_dataFile = dataFileBytes(game.data);
		_game.writeFile("touche.dat", _dataFile);
		for (const auto &s : game.speech)
			_game.writeFile(s.first, s.second);
	}

	// Starts the engine through the plugin but does not run its loop; play() does that. The check
	// for null is an EXPECT because ASSERT cannot be used in a function that returns a value, so
	// each caller must test the pointer before using it.
	Touche::ToucheEngine *start() {
		_engine = static_cast<Touche::ToucheEngine *>(_driver.start(Touche::registerPlugin, _game.path()));
		EXPECT_NE(nullptr, _engine) << _driver.lastError();
		Touche::ToucheEngine *e = _engine;
		// The driver ends a game by setting the quit flag directly, so the quit question does not
		// come up and wait for an answer.
		_driver.setQuitAction([e] { e->_flagsTable[Touche::kFlagQuit] = 1; });
		_driver.setIdleCheck([e] { return engineIdle(e); }, 300);
		return e;
	}

	// Runs the game loop with the given steps and returns once the game has ended. The steps may
	// therefore hold references to the caller's locals. A failed step is reported without stopping
	// the test, so the checks after the call still run.
	void play(std::vector<GameDriver::Step> steps) {
		const GameDriver::Result r = _driver.play(std::move(steps), 60000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	GameDriver::Step idle(std::function<void()> act) { return _driver.whenIdle(std::move(act)); }
	// With 17 in the money: the options panel, its save list, row 3 named
	// "abc"; the save button is next.
	std::vector<GameDriver::Step> nameSlot3(Touche::ToucheEngine *e) {
		// The steps run after this function has returned, so the engine pointer is captured by
		// value. Row 3 is clicked at y 120 + 48 + 4 = 172, four pixels below the row's top edge at
		// 168.
		return {
			idle([this, e] {
				// An amount the callers can recognise: they set the money to something else after
				// saving and expect 17 back from the restore.
				e->_keyCharsTable[0].money = 17;
				_driver.key(Common::KEYCODE_F5);
			}),
			_driver.after(200, [this] { _driver.click(460, 160); }),   // save list
			_driver.after(200, [this] { _driver.click(200, 120 + 16 * 3 + 4); }),  // row 3
			_driver.after(200, [this] { _driver.type("abc"); }),
		};
	}

	// The room's pixel as the screen shows it at the view's scroll position.
	void expectRoomOnScreen(int x, int y) {
		// Turns a screen position into a room position by adding the scroll flags: with the view
		// scrolled by 159 and 0, screen pixel 10,10 must equal backdrop pixel 169,10. It reads
		// _engine, so start() must have succeeded.
		const int sx = _engine->_flagsTable[Touche::kFlagScrollX], sy = _engine->_flagsTable[Touche::kFlagScrollY];
		EXPECT_EQ(fixtureBackdropPixel(sx + x, sy + y), _system.screenPixel(x, y)) << "at " << x << "," << y;
	}

	TempGameDir _game{ "touche" };
	TempDir _saves{ "touche-saves" };
	DefaultSaveFileManager _saveManager;
	TestSystem &_system = toucheSystem();
	// Built from _system, so it has to be declared after it. Members are destroyed in reverse
	// order, which removes the driver before the save manager and the two folders.
	GameDriver _driver{ _system };
	// Borrowed from the driver: the pointer is stale after endEngine(), until start() sets it
	// again.
	Touche::ToucheEngine *_engine = nullptr;
	Bytes _dataFile;
};

TEST_F(ToucheGameTest, AnUnknownDataFileIsTheEnglishReleaseByItsName) {
	// Which way detection took is told by a printed message, so standard output is captured around
	// the call. The generated data file matches no known checksum, which leaves its name to go by.
	testing::internal::CaptureStdout();
	const GameList games = GameDriver::detect(Touche::registerPlugin, _game.path());
	const std::string out = testing::internal::GetCapturedStdout();
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("touche", games[0].gameid());
	EXPECT_EQ("touche", games[0]["preferredtarget"]);
	EXPECT_NE(std::string::npos, out.find("filename matching"));
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	EXPECT_EQ(Common::EN_ANY, e->_gameLanguage);
	EXPECT_EQ(142, Touche::fontGlyphCount());
}

TEST_F(ToucheGameTest, ThePluginNamesItsOneGameAndTheDemoRowGetsItsOwnTarget) {
	EnginePluginRecord *record = Touche::registerPlugin();
	EXPECT_STREQ("Touche Engine", record->_name);
	ASSERT_EQ(1u, record->_games.size());
	EXPECT_EQ("touche", record->_games[0].gameid());
	EXPECT_EQ("Touche: The Adventures of the Fifth Musketeer", record->_games[0].description());
	EXPECT_EQ("touche", record->_qf("touche").gameid());
	// The whole id has to match; a known id followed by another character gives an empty result.
	EXPECT_EQ("", record->_qf("touche2").gameid());
	delete record;

	// The demo's row: by checksum and size it is the English demo.
	Touche::setTestDetectionRow(TestSupport::md5OfFirstBytes(_dataFile, 4096).c_str(), (int32)_dataFile.size(), Common::EN_ANY, 7);
	testing::internal::CaptureStdout();
	const GameList games = GameDriver::detect(Touche::registerPlugin, _game.path());
	const std::string out = testing::internal::GetCapturedStdout();
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("touche", games[0].gameid());
	EXPECT_EQ("touche-demo", games[0]["preferredtarget"]);
	EXPECT_NE(std::string::npos, std::string(games[0].description().c_str()).find("Demo")) << games[0].description().c_str();
	EXPECT_EQ(std::string::npos, out.find("filename matching")) << "found by its checksum";
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	EXPECT_EQ(Common::EN_ANY, e->_gameLanguage);
}

// The data file stays the same throughout; the detection row and the configured language are what
// change. Each engine that does start is ended before the next start.
TEST_F(ToucheGameTest, AConfiguredLanguageThatNoReleaseOfTheDataFileHasFailsTheStart) {
	// The data file is the English release by its checksum.
	Touche::setTestDetectionRow(TestSupport::md5OfFirstBytes(_dataFile, 4096).c_str(), (int32)_dataFile.size(), Common::EN_ANY, 1);
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("language", "de", Common::ConfigManager::kTransientDomain);
	// The error dialog waits for a key.
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	// Calls the driver directly, because start() would record the expected null as a failure. The
	// key had to be queued beforehand, since the call does not return while the error dialog
	// waits.
	Engine *e = _driver.start(Touche::registerPlugin, _game.path());
	EXPECT_EQ(nullptr, e);
	EXPECT_EQ("init answered -1", _driver.lastError());
	EXPECT_EQ("Error", _system.windowCaption()) << "the error dialog was shown";
	// The same file as the German release starts in German.
	Touche::setTestDetectionRow(TestSupport::md5OfFirstBytes(_dataFile, 4096).c_str(), (int32)_dataFile.size(), Common::DE_DEU, 4);
	// The configured language is still "de" here, so the row's language alone turns the refusal
	// into a start.
	Touche::ToucheEngine *german = start();
	ASSERT_TRUE(german);
	EXPECT_EQ(Common::DE_DEU, german->_gameLanguage);
	_driver.endEngine();
	// English, the language of the release the file name stands for, fails
	// as well for a data file known as another release.
	Touche::setTestDetectionRow(TestSupport::md5OfFirstBytes(_dataFile, 4096).c_str(), (int32)_dataFile.size(), Common::FR_FRA, 3);
	conf.set("language", "en", Common::ConfigManager::kTransientDomain);
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	EXPECT_EQ(nullptr, _driver.start(Touche::registerPlugin, _game.path()));
	EXPECT_EQ("init answered -1", _driver.lastError());
	// An unknown data file is the English release by its name, in English.
	Touche::setTestDetectionRow(nullptr, 0, 0);
	Touche::ToucheEngine *english = start();
	ASSERT_TRUE(english);
	EXPECT_EQ(Common::EN_ANY, english->_gameLanguage);
	_driver.endEngine();
	// The setting belongs to the configuration and not to the engine, so ending the engine leaves
	// it in place and it is removed by hand.
	conf.removeKey("language", Common::ConfigManager::kTransientDomain);
}

// Each EXPECT_EXIT runs its statement in a child process, so the failed assertion ends the child
// while this process goes on to the second case and deletes the record.
TEST_F(ToucheGameTest, TheFactoryStopsWithoutASystemOrAnEnginePointer) {
	EnginePluginRecord *record = Touche::registerPlugin();
	Engine *engine = nullptr;
	EXPECT_EXIT(record->_ef(nullptr, &engine), ::testing::ExitedWithCode(1), "Assertion failed syst \\(engines/touche/detection, 117\\)");
	EXPECT_EXIT(record->_ef(&_system, nullptr), ::testing::ExitedWithCode(1), "Assertion failed TOUCHE \\(engines/touche/detection, 117\\)");
	delete record;
}

// Two kinds of failure share the table: files too short for their contents, and start episodes
// without a program. Each case expects exit code 1 and a message that names the data file.
TEST_F(ToucheGameTest, ADamagedDataFileOrAMissingStartEpisodeEndsTheGameNamingIt) {
	Bytes half = _dataFile;
	half.resize(half.size() / 2);
	Bytes tablesCut = _dataFile;
	// 3000 bytes is less than the 3596 the resource tables need. The half file gets past that
	// check and fails on a resource instead, whose number depends on the generated file and is
	// matched by a pattern.
	tablesCut.resize(3000);
	const struct {
		const char *what;
		Bytes data;
		int bootParam;
		const char *message;
	} cases[] = {
		{ "an empty file", Bytes(), 0, "'TOUCHE.DAT' is damaged: its 0 bytes cannot hold its resource tables \\(3596 bytes\\)" },
		{ "the tables cut", tablesCut, 0, "'TOUCHE.DAT' is damaged: its 3000 bytes cannot hold" },
		{ "cut to half", half, 0, "'TOUCHE.DAT' is damaged: resource [0-9]+ of type [0-9] lies at [0-9]+, beyond the file's end" },
		{ "a start episode it lacks", _dataFile, 77, "Episode 77 has no program in 'TOUCHE.DAT'" },
		{ "a start episode beyond the table", _dataFile, 400, "Episode 400 has no program in 'TOUCHE.DAT'" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		_game.writeFile("touche.dat", c.data);
		Common::ConfigManager::instance().set("boot_param", c.bootParam, Common::ConfigManager::kTransientDomain);
		// The child inherits the file and the setting prepared above. The error may come in
		// start() or once the loop runs, so both are tried; if neither stops the program, exit(0)
		// gives the wrong code and the case fails.
		EXPECT_EXIT(
			{
				if (start())
					play({});
				exit(0);
			},
			::testing::ExitedWithCode(1), c.message);
	}
	Common::ConfigManager::instance().removeKey("boot_param", Common::ConfigManager::kTransientDomain);
}

TEST_F(ToucheGameTest, AFrenchReleaseTakesItsFontAndSetsFlag621AtEveryReset) {
	Touche::setTestDetectionRow(TestSupport::md5OfFirstBytes(_dataFile, 4096).c_str(), (int32)_dataFile.size(), Common::FR_FRA);
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	EXPECT_EQ(Common::FR_FRA, e->_gameLanguage);
	EXPECT_EQ(194, Touche::fontGlyphCount());
	// The flag is cleared by hand first, so the 1 found afterwards can only come from resetGame()
	// and not from the start.
	e->_flagsTable[Touche::kFlagFrenchGame] = 0;
	e->resetGame();
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagFrenchGame]);
}

// Follows one walk across the room in two clicks, checking position, scroll and picture at each
// stop. The drawn height is kept from the first and the last stop and compared once the game has
// ended.
TEST_F(ToucheGameTest, TheStartEpisodeSetsUpItsRoomAndTheClickedWalkScrollsTheViewAndScalesThePlayer) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	Touche::KeyChar &player = e->_keyCharsTable[0];
	int sizeAtStart = 0, scaledSize = 0;
	play({
		idle([&] {
			EXPECT_EQ(90, e->_episodeNum);
			EXPECT_EQ(kFixtureStartX, player.xPos);
			EXPECT_EQ(0, e->_flagsTable[Touche::kFlagScrollX]);
			expectRoomOnScreen(5, 5);
			expectRoomOnScreen(600, 340);
			sizeAtStart = player.drawnRect.height();
			_driver.click(639, 300);
		}),
		idle([&] {
			EXPECT_EQ(639, player.xPos);
			// The view keeps the player 480 pixels from its left edge once he is far enough into
			// the room: 639 - 480 = 159, and for the next stop 1000 - 480 = 520.
			EXPECT_EQ(159, e->_flagsTable[Touche::kFlagScrollX]);
			expectRoomOnScreen(10, 10);
			// Room x 1000 lies on walk 1, towards the far point.
			_driver.click(1000 - 159, 300);
		}),
		idle([&] {
			EXPECT_EQ(1000, player.xPos);
			// The depth changes evenly along the walk: 100 of its 400 pixels are covered, so a
			// quarter of 80 is added to 80, giving 100.
			EXPECT_EQ(80 + 80 * 100 / 400, player.zPos);
			scaledSize = player.drawnRect.height();
			EXPECT_EQ(1000 - 480, e->_flagsTable[Touche::kFlagScrollX]);
			expectRoomOnScreen(3, 3);
		}),
		_driver.quitWhenIdle(),
	});
	EXPECT_EQ(40, sizeAtStart);
	EXPECT_GT(scaledSize, 0);
	EXPECT_LT(scaledSize, sizeAtStart);
}

TEST_F(ToucheGameTest, ASpeechLinePlaysItsVoiceAndShowsItsText) {
	// Set before start(), so that the engine begins with voice and text together, which is mode 2.
	// From there each 't' moves on one mode: 2 to 0, then 0 to 1.
	Common::ConfigManager::instance().set("subtitles", true);
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	bool textShown = false;
	// The text may be gone again by the time the game is idle, so it is looked for at each wait of
	// the engine and remembered.
	_driver.setEveryWait([&] {
		if (e->_talkTextShown)
			textShown = true;
	});
	play({
		idle([&] {
			// Clears the peak so that the level read later belongs to this line and not to earlier
			// sound.
			_driver.resetPeak();
			EXPECT_TRUE(e->restartKeyCharScriptOnAction(5, kFixtureThingItem, 0));
		}),
		_driver.when([&] { return e->_speechActive; }, [] {}).within(3000),
		idle([&] {
			EXPECT_GT(_driver.peak(), 1000);
			EXPECT_TRUE(textShown);
			// 't' goes through text only, voice only and both.
			EXPECT_EQ(2, e->_speechTextMode);
			_driver.key('t', 't');
		}),
		_driver.after(1500, [&] {
			EXPECT_EQ(0, e->_speechTextMode);
			_driver.key('t', 't');
		}),
		_driver.after(1500, [&] { EXPECT_EQ(1, e->_speechTextMode); }),
		_driver.quitWhenIdle(),
	});
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// The game ended in mode 1, voice only, so both settings are false. This also shows that the
	// end of the game replaced the subtitles setting of true made at the top.
	EXPECT_EQ("false", conf.get("speech_mute"));
	EXPECT_EQ("false", conf.get("subtitles"));
}

TEST_F(ToucheGameTest, TheOptionsPanelSavesSlot3AndLoadsItBack) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	play({
		idle([&] {
			e->_keyCharsTable[0].money = 17;
			_driver.key(Common::KEYCODE_F5);
		}),
		_driver.after(200, [&] { _driver.click(460, 160); }),   // save list
		_driver.after(200, [&] { _driver.click(200, 120 + 16 * 3 + 4); }),  // row 3
		_driver.after(200, [&] { _driver.type("abc"); }),
		_driver.after(400, [&] { _driver.click(460, 220); }),   // save
		idle([&] {
			e->_keyCharsTable[0].money = 2;
			EXPECT_TRUE(e->restoreGameState(3));
			EXPECT_EQ(17, e->_keyCharsTable[0].money);
		}),
		_driver.quitWhenIdle(),
	});
	// Reads the file itself to pin down its layout: a four-byte version of 6, low byte first, then
	// the zero-terminated name at byte 4, and the end mark AA 55 AA 55 as the last four bytes.
	Common::InSaveFile *in = _saveManager.openForLoading("touche.3");
	ASSERT_NE(nullptr, in);
	std::vector<byte> bytes(1 << 16);
	// Shrinks the buffer to what was read, so that its last bytes are the end of the file. A save
	// longer than 65536 bytes would be cut here and fail the end mark checks.
	bytes.resize(in->read(bytes.data(), bytes.size()));
	delete in;
	// Makes sure that the fixed positions below lie inside the buffer; being an ASSERT, it stops
	// the test before they are read.
	ASSERT_GT(bytes.size(), 40u);
	EXPECT_EQ(6, bytes[0]);
	EXPECT_EQ(0, bytes[1] | bytes[2] | bytes[3]);
	EXPECT_EQ("abc", std::string((const char *)&bytes[4]));
	const size_t n = bytes.size();
	EXPECT_EQ(0xAA, bytes[n - 4]);
	EXPECT_EQ(0x55, bytes[n - 3]);
	EXPECT_EQ(0xAA, bytes[n - 2]);
	EXPECT_EQ(0x55, bytes[n - 1]);
}

// A save into a folder that is not there names the file in a message box;
// the save list stays up, and once the folder is back the same button
// saves.
TEST_F(ToucheGameTest, TheSaveListTakes32PrintableCharactersAndBackspaceOnNothingIsHarmless) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	const std::string typed = "abcdefghijklmnopqrstuvwxyz 0.,!?Q";  // 33
	play({
		idle([&] { _driver.key(Common::KEYCODE_F5); }),
		_driver.after(200, [&] { _driver.click(460, 160); }),   // save list
		_driver.after(200, [&] { _driver.click(200, 120 + 16 * 3 + 4); }),  // row 3, no save yet
		_driver.after(200, [&] {
			// Comes before anything is typed, so it acts on an empty name. The two keys with codes
			// 1 and 7 must add nothing either, although their keycodes are letters.
			_driver.key(Common::KEYCODE_BACKSPACE, 8);
			_driver.key('a', 1);   // not printable
			_driver.type(typed);
			_driver.key('x', 7);
			// Two off the 32 kept: the save's header, which holds 31, then
			// shows whether a 33rd was taken.
			_driver.key(Common::KEYCODE_BACKSPACE, 8);
			_driver.key(Common::KEYCODE_BACKSPACE, 8);
		}),
		_driver.after(400, [&] { _driver.click(460, 220); }),   // save
		idle([&] {
			char title[64] = {};
			e->readGameStateTitle(3, title, 40);
			// 32 kept less two leaves 30. Had a 33rd been taken, 31 would be left, which the
			// header can still hold, and the comparison would fail. A single backspace would leave
			// 31 or 32, and both would read as 31 from the header.
			EXPECT_EQ(typed.substr(0, 30), std::string(title));
		}),
		_driver.quitWhenIdle(),
	});
}

TEST_F(ToucheGameTest, TheQuitButtonAsksAndClosingTheWindowInThePanelDoesNot) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	// Calls the driver's play() itself because the last step ends the game on its own, without the
	// usual quitWhenIdle().
	const GameDriver::Result r = _driver.play({
		idle([&] { _driver.key(Common::KEYCODE_F5); }),
		_driver.after(200, [&] { _driver.click(460, 252); }),   // quit
		// The question waits on the status line; any key but the yes
		// letter goes on with the game.
		_driver.after(400, [&] {
			EXPECT_EQ(215, _system.screenPixel(320, 8)) << "the question is shown";
			_driver.key('n', 'n');
		}),
		idle([&] {
			EXPECT_EQ(0, e->_flagsTable[Touche::kFlagQuit]);
			// The same pixel that showed the question must show the room again, so the status line
			// was wiped after the answer.
			expectRoomOnScreen(320, 8);
			_driver.key(Common::KEYCODE_F5);
		}),
		// The window closed while the panel is up ends the game at once:
		// no question waits for a key.
		_driver.after(200, [&] { _driver.quit(); }),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	// The engine object is still there after the loop has ended; it goes with endEngine() in
	// TearDown().
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagQuit]);
}

TEST_F(ToucheGameTest, ASaveThatIsNotWrittenIsShownAndTheListStaysUp) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	MessageWatch messages(_system);
	// The watch is called at each wait of the engine, so it notices a message box that comes and
	// goes between two steps.
	_driver.setEveryWait([&] { messages.onWait(); });
	std::vector<GameDriver::Step> steps = nameSlot3(e);
	steps.insert(steps.end(), {
		_driver.after(400, [&] {
			conf.set("savepath", (_saves.path() + "/missing").c_str(), Common::ConfigManager::kTransientDomain);
			_driver.click(460, 220);   // save
		}),
		_driver.when([&] { return !messages.seen.empty() && !g_gui.topDialog(); }, [&] {
			EXPECT_EQ("Failed to save game state to file:\n\ntouche.3", messages.seen[0]);
			conf.set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		}).within(5000),
		_driver.after(400, [&] { _driver.click(460, 220); }),   // save again
		idle([&] {
			// Still the one message from the first attempt, so the second save raised none.
			// Restoring 17 then shows that the file was really written with the state from before
			// the failure.
			EXPECT_EQ(1u, messages.seen.size());
			e->_keyCharsTable[0].money = 2;
			EXPECT_TRUE(e->restoreGameState(3));
			EXPECT_EQ(17, e->_keyCharsTable[0].money);
		}),
		_driver.quitWhenIdle(),
	});
	play(steps);
}

TEST_F(ToucheGameTest, AnOldOrDamagedSaveIsRefusedAndTheGameGoesOn) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	play({
		idle([&] {
			ASSERT_TRUE(e->storeGameState(4, "good"));
			// Changed after the good save was made, so the save and the running game differ. If a
			// refused file were taken over even in part, the older amount could show up in place
			// of 99.
			e->_keyCharsTable[0].money = 99;
			// Version 5.
			Common::OutSaveFile *out = _saveManager.openForSaving("touche.5");
			out->writeUint32LE(5);
			// Four bytes for three letters: the closing zero is written too, as in the name of a
			// real save.
			out->write("old", 4);
			out->finalize();
			delete out;
			expectWarning([&] { EXPECT_FALSE(e->restoreGameState(5)); }, "Unsupported gamestate version 5 (index 5)");
			// A good save with its end mark damaged.
			Common::InSaveFile *in = _saveManager.openForLoading("touche.4");
			std::vector<byte> bytes(1 << 16);
			bytes.resize(in->read(bytes.data(), bytes.size()));
			delete in;
			// Flips all bits of the last byte, turning the 0x55 of the end mark into 0xAA. The
			// rest of the copy stays valid, so the end mark alone decides.
			bytes[bytes.size() - 1] ^= 0xFF;
			out = _saveManager.openForSaving("touche.6");
			out->write(bytes.data(), bytes.size());
			out->finalize();
			delete out;
			EXPECT_FALSE(e->restoreGameState(6));
			EXPECT_EQ(99, e->_keyCharsTable[0].money);
			EXPECT_EQ(0, e->_flagsTable[Touche::kFlagQuit]);
			// Long target names keep their slots apart.
			EXPECT_EQ("touche.12", std::string(e->makeGameStateFileName(12, false).c_str()));
		}),
		_driver.quitWhenIdle(),
	});
}

// Runs runGameLoop() directly on a rig. The quit is queued before the loop starts, so a single
// tick has to take the quit, then the key pushed during its delay, and then write the settings on
// the way out.
TEST(ToucheMainLoop, AQuitFromTheWindowEndsTheLoopAtTheEndOfItsTickAndTheSettingsAreWritten) {
	Rig rig(&toucheSystem());
	Touche::ToucheEngine *e = rig.engine.get();
	TestSystem &sys = *rig.system;
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("speech_mute", false);
	conf.set("subtitles", false);
	sys.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	// A key pressed after the quit, within the same 27 ms tick, is still
	// taken by that tick's polls.
	// The settings are changed behind the game's back meanwhile: the end
	// writes the game's own over them.
	bool pushed = false;
	// Called at each delay of the loop; the flag makes it act on the first one alone.
	sys.setDelayHook([&](uint) {
		if (!pushed) {
			sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_F9, 0));
			conf.set("speech_mute", true);
			conf.set("subtitles", true);
		}
		pushed = true;
	});
	// Starts from false, so that true afterwards proves the F9 key was handled within the tick
	// that had already taken the quit.
	e->_fastWalk = false;
	e->runGameLoop();
	// The hook refers to local variables, so it must be removed before they go out of scope.
	sys.setDelayHook(nullptr);
	EXPECT_EQ(1, e->_flagsTable[Touche::kFlagQuit]);
	EXPECT_TRUE(e->_fastWalk);
	EXPECT_EQ(1, e->_speechTextMode);
	// Both were turned to true by the hook. They read false again because mode 1, which the engine
	// held from the start, is written as voice on and subtitles off.
	EXPECT_FALSE(conf.getBool("speech_mute"));
	EXPECT_FALSE(conf.getBool("subtitles"));
}

TEST(ToucheMusic, TheSongLoopsAtThePlayersVolume) {
	TestSystem &sys = toucheSystem();
	// Declared before the player that is built on it, so it is destroyed after the player.
	TimedRecordingMidiDriver driver;
	Touche::MidiPlayer player(&driver);
	const Bytes song = smfSong(20);
	// The level sent for the channel is the song's own 100 scaled by volume / 255 and rounded
	// down: at 128 that is 12800 / 255 = 50.
	struct Case { int volume; int channelLevel; } cases[] = { { 255, 100 }, { 128, 50 }, { 0, 0 } };
	for (const Case &c : cases) {
		// Each volume is judged by its own messages; those of the case before would carry another
		// level.
		driver._messages.clear();
		player.setMusicVolume(c.volume);
		Common::MemoryReadStream stream(song.data(), song.size());
		player.startSong(&stream, song.size(), true);
		sys.tickTimers(2000);
		EXPECT_GT(driver.noteOns(), 1) << "the song loops";
		const std::vector<int> levels = driver.controllerValues(7);
		// Without this check an empty list would let the loop below pass without comparing
		// anything.
		EXPECT_FALSE(levels.empty());
		for (int level : levels)
			EXPECT_EQ(c.channelLevel, level) << "volume " << c.volume;
		EXPECT_TRUE(player.isPlaying());
	}
	// The volume is held within 0 to 255: 250 + 16 stops at 255 and not 266, 10 - 16 stops at 0,
	// and 100 + 16 gives a plain 116.
	struct VolumeCase { int start, diff, result; } changes[] = { { 250, 16, 255 }, { 10, -16, 0 }, { 100, 16, 116 } };
	for (const VolumeCase &v : changes) {
		player.setMusicVolume(v.start);
		player.changeMusicVolume(v.diff);
		EXPECT_EQ(v.result, player.getMusicVolume());
	}
	player.stopSong();
	EXPECT_FALSE(player.isPlaying());
}

TEST_F(ToucheGameTest, TheQuitQuestionTakesTheLanguagesYesLetter) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	// Covers both letter cases, and 'y' as a refusal where the language has another letter for
	// yes.
	struct Case { int language; int ascii; bool yes; } cases[] = {
		{ Common::DE_DEU, 'j', true }, { Common::DE_DEU, 'y', false }, { Common::ES_ESP, 'S', true },
		{ Common::FR_FRA, 'o', true }, { Common::FR_FRA, 'y', false }, { Common::EN_ANY, 'y', true },
		{ Common::IT_ITA, 'Y', true }, { Common::EN_ANY, 'n', false }
	};
	// The question is asked here without the game loop running, so the test opens the archive and
	// then allocates the buffers itself, and undoes both in the opposite order at the end.
	e->res_openArchive();
	e->res_allocateBuffers();
	for (const Case &c : cases) {
		e->_gameLanguage = c.language;
		// Queued before the call, because displayQuitDialog() does not return until it has an
		// answer. Changing _gameLanguage just above saves a new start for each language.
		_system.pushEvent(TestSystem::keyDown(c.ascii, c.ascii));
		EXPECT_EQ(c.yes, e->displayQuitDialog()) << "language " << c.language << " key " << (char)c.ascii;
	}
	e->res_freeBuffers();
	e->res_closeArchive();
}

TEST_F(ToucheGameTest, TheQuitQuestionTakesEveryEventPendingWhenItIsAnswered) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	e->res_openArchive();
	e->res_allocateBuffers();
	e->_gameLanguage = Common::EN_ANY;
	// The answer and what the player did right after it, all waiting in
	// the same pass: the click was made while the question was up, and must
	// not reach the room once it has gone.
	_system.pushEvent(TestSystem::keyDown('n', 'n'));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 320, 200));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 320, 200));
	EXPECT_FALSE(e->displayQuitDialog());
	// Shows that the question took the click out of the queue. The poll after it checks the other
	// way the click could leak out, as a button still marked as down.
	EXPECT_EQ(0u, _system.pendingEventCount());
	e->pollInputEvents(false);
	EXPECT_FALSE(e->_leftButtonDown);
	e->res_freeBuffers();
	e->res_closeArchive();
}

// Each event of the pass answers in turn, so the last one holds: a window
// closed right after a "no" still ends the game, and a key pressed again
// changes the answer.
TEST_F(ToucheGameTest, TheQuitQuestionTakesTheLastAnswerOfThePass) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	e->res_openArchive();
	e->res_allocateBuffers();
	e->_gameLanguage = Common::EN_ANY;
	struct Case {
		const char *what;
		std::vector<Common::Event> events;
		bool yes;
	} cases[] = {
		{ "no, then the window closed", { TestSystem::keyDown('n', 'n'), TestSystem::simpleEvent(Common::kEventQuit) }, true },
		{ "yes, then no", { TestSystem::keyDown('y', 'y'), TestSystem::keyDown('n', 'n') }, false },
		{ "no, then yes", { TestSystem::keyDown('n', 'n'), TestSystem::keyDown('y', 'y') }, true },
	};
	for (const Case &c : cases) {
		// All events are queued before the question opens, so that it finds them together in one
		// pass and cannot return between the first and the second.
		for (const Common::Event &ev : c.events)
			_system.pushEvent(ev);
		EXPECT_EQ(c.yes, e->displayQuitDialog()) << c.what;
		EXPECT_EQ(0u, _system.pendingEventCount()) << c.what;
	}
	e->res_freeBuffers();
	e->res_closeArchive();
}


// Pixels of a screen region, and the same region drawn as the engine's
// primitives would: a fill, then centred text.
std::vector<byte> screenRegion(TestSystem &sys, int x, int y, int w, int h) {
	// Collected row by row from the top left, the same order that textOnFill() and shownImage()
	// use, so the results can be compared directly.
	std::vector<byte> out;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i)
			out.push_back(sys.screenPixel(i, j));
	return out;
}

std::vector<byte> textOnFill(int x, int y, int w, int h, byte fill, uint16 color, int centreX, int textY, const char *text) {
	// A whole screen in size, so the same coordinates serve here and on the real screen. The text
	// starts half its width left of the centre: 12 pixels wide and centred on 94, it begins at 88.
	std::vector<byte> canvas(Touche::kScreenWidth * Touche::kScreenHeight, 0);
	Touche::fillRect(canvas.data(), Touche::kScreenWidth, x, y, w, h, fill);
	Touche::drawString(canvas.data(), Touche::kScreenWidth, color, centreX - Touche::getStringWidth(text) / 2, textY, text);
	std::vector<byte> out;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i)
			out.push_back(canvas[j * Touche::kScreenWidth + i]);
	return out;
}

// An image as the engine shows it: colours 1..63 move up by 192.
std::vector<byte> shownImage(const Image &img, int x, int y, int w, int h) {
	std::vector<byte> out;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i) {
			const byte c = img.pixels[j * img.width + i];
			// Colour 1 becomes 193 and 63 becomes 255, while 0 and everything from 64 up comes out
			// as 0.
			out.push_back(c == 0 || c >= 64 ? 0 : c + 192);
		}
	return out;
}

// For places where it matters only whether a colour appears: a count above zero means something
// was drawn in it, and zero means nothing was.
int countColour(TestSystem &sys, int x, int y, int w, int h, byte colour) {
	int n = 0;
	for (int j = y; j < y + h; ++j)
		for (int i = x; i < x + w; ++i)
			n += sys.screenPixel(i, j) == colour;
	return n;
}

TEST_F(ToucheGameTest, SpeechComesFromTheFirstSpeechFileThatExists) {
	// Each file either holds the line's voice or has nothing for it; the
	// voice is heard only when the file taken holds it.
	enum Content { kAbsent, kSilent, kVoiced };
	struct Case { Content sog, so3, voc; bool heard; } cases[] = {
		{ kVoiced, kSilent, kSilent, true },    // Ogg Vorbis first
		{ kSilent, kVoiced, kVoiced, false },   // ... even when the others speak
		{ kAbsent, kVoiced, kSilent, true },    // then MP3
		{ kAbsent, kSilent, kVoiced, false },   // ... before the VOC files
		{ kAbsent, kAbsent, kVoiced, true },    // then "V1" and "OBJ"
	};
	const Bytes ogg = readSoundFixture(SOUND_FIXTURE_OGG), mp3 = readSoundFixture(SOUND_FIXTURE_MP3);
	// Builds a compressed speech file with the voice as entry 1 of group 1. For a silent file that
	// group is left out, so the file exists but has nothing for the line.
	auto compressed = [](Content c, const Bytes &voice) {
		std::map<int, std::vector<Bytes>> groups;
		groups[0] = { Bytes() };
		if (c == kVoiced)
			groups[1] = { Bytes(), voice };
		return compressedSpeechFileBytes(groups);
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "SOG " << c.sog << " SO3 " << c.so3 << " VOC " << c.voc);
		// The cases share one folder, so the files of the case before are removed first; otherwise
		// an absent file would still be found.
		unlink(_game.file("TOUCHE.SOG").c_str());
		unlink(_game.file("TOUCHE.SO3").c_str());
		if (c.sog != kAbsent)
			_game.writeFile("TOUCHE.SOG", compressed(c.sog, ogg));
		if (c.so3 != kAbsent)
			_game.writeFile("TOUCHE.SO3", compressed(c.so3, mp3));
		// Written in each case, with an empty entry 1 unless the case wants the voice there.
		_game.writeFile("V1", speechFileBytes({ Bytes(), c.voc == kVoiced ? vocSound(4000, 80) : Bytes() }));
		Touche::ToucheEngine *e = start();
		ASSERT_TRUE(e);
		play({
			idle([&] {
				_driver.resetPeak();
				EXPECT_TRUE(e->restartKeyCharScriptOnAction(kFixtureLookAction, kFixtureThingItem, 0));
			}),
			idle([&] {
				if (c.heard)
					EXPECT_GT(_driver.peak(), 1000);
				else
					EXPECT_EQ(0, _driver.peak());
			}),
			_driver.quitWhenIdle(),
		});
		// Ends this engine so that the next case starts a new one, which has to look for its
		// speech files again.
		_driver.endEngine();
	}
}

TEST_F(ToucheGameTest, ARightClickOpensTheActionMenuAndTalkingOffersTheConversationsChoices) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	int thingX = 0, thingY = 0;
	Common::Rect menu;
	std::vector<int> choiceOneSeen;
	// The flag of choice one need not still be set when the game is next idle, so its value is
	// recorded at each wait and searched for a 1 at the end.
	_driver.setEveryWait([&] { choiceOneSeen.push_back(e->_flagsTable[kFixtureChoiceOneFlag]); });
	play({
		idle([&] {
			// A point 30 pixels inside the thing's rectangle on both axes, moved from room to
			// screen coordinates by taking off the scroll.
			thingX = kFixtureThingRect[0] + 30 - e->_flagsTable[Touche::kFlagScrollX];
			thingY = kFixtureThingRect[1] + 30 - e->_flagsTable[Touche::kFlagScrollY];
			_driver.moveMouse(thingX, thingY);
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, thingX, thingY));
		}),
		// The button is held: the menu stays open, its first entry under
		// the mouse.
		_driver.when([&] { return e->_panelRedrawCount != 0 && e->_rightButtonDown; }, [&] {
			menu = e->_panelRect;
			// The menu opens 24 pixels above the mouse, which puts its first 16-pixel entry right
			// at the mouse's height and the second 16 pixels further down.
			EXPECT_EQ(thingY - 24, menu.top);
			EXPECT_GT(countColour(_system, menu.left, menu.top, menu.width(), menu.height(), 248), 0);
			// "Look at" highlighted, "Talk to" not.
			EXPECT_GT(countColour(_system, menu.left, thingY, menu.width(), 16, 255), 0);
			EXPECT_GT(countColour(_system, menu.left, thingY + 16, menu.width(), 16, 249), 0);
			EXPECT_EQ(0, countColour(_system, menu.left, thingY + 16, menu.width(), 16, 255));
			// 20 pixels down is 4 pixels into the second entry, which spans 16 to 31 below the
			// first one's top.
			_driver.moveMouse(thingX, thingY + 20);
		}).within(2000),
		_driver.after(50, [&] {
			EXPECT_GT(countColour(_system, menu.left, thingY + 16, menu.width(), 16, 255), 0) << "Talk to highlighted";
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonUp, thingX, thingY + 20));
		}),
		// "Talk to" runs its script: the conversation panel replaces the
		// inventory with its two choices.
		idle([&] {
			EXPECT_TRUE(e->_inventoryHidden);
			EXPECT_EQ(e->_talkListHead, e->_talkListEnd) << "not the Look at line";
			// The choices are rows of 16 pixels from 328 down. Text in the first two and none in
			// the third means exactly two are offered; the click at 332 falls in the first.
			EXPECT_GT(countColour(_system, 42, 328, 300, 16, 214), 0);
			EXPECT_GT(countColour(_system, 42, 344, 300, 16, 214), 0);
			EXPECT_EQ(0, countColour(_system, 42, 360, 300, 16, 214));
			_driver.click(100, 332);
		}),
		// Choice one sets its flag and leaves one choice, which is taken at
		// once and ends the conversation: the inventory comes back.
		idle([&] {
			EXPECT_EQ(1, e->_flagsTable[kFixtureChoiceTwoFlag]);
			EXPECT_FALSE(e->_inventoryHidden);
			// The panel picture starts at screen row 352, so its row 40 belongs at 392. Finding it
			// there means the inventory was drawn again and not just marked as visible.
			EXPECT_EQ(shownImage(fixturePanelImage(0), 0, 40, 60, 8), screenRegion(_system, 0, 392, 60, 8));
		}),
		_driver.quitWhenIdle(),
	});
	EXPECT_NE(choiceOneSeen.end(), std::find(choiceOneSeen.begin(), choiceOneSeen.end(), 1));
}

TEST_F(ToucheGameTest, TheInventoryPanelShowsTheItemsAndTheMoney) {
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	const int kSlot0 = 245, kSlot1 = 303, kPanelY = 352;
	play({
		idle([&] {
			// Item 2 in the first slot, the second slot empty, 25 coins.
			EXPECT_EQ(shownImage(fixtureIconImage(2), 0, 0, Touche::kIconWidth, Touche::kIconHeight),
				screenRegion(_system, kSlot0, 353, Touche::kIconWidth, Touche::kIconHeight));
			// An empty slot shows the panel picture itself. The picture's row 1 lies at screen row
			// 353, the row where the icons begin.
			EXPECT_EQ(shownImage(fixturePanelImage(0), kSlot1, 1, Touche::kIconWidth, Touche::kIconHeight),
				screenRegion(_system, kSlot1, kPanelY + 1, Touche::kIconWidth, Touche::kIconHeight));
			// The text sits in the middle of its field: 74 + 40 / 2 = 94. Taking 10 coins must
			// then change it from 25 to 15, and putting them back must restore 25.
			EXPECT_EQ(textOnFill(74, 354, 40, 16, 210, 217, 94, 355, "25"), screenRegion(_system, 74, 354, 40, 16));
			EXPECT_EQ(0, countColour(_system, 150, 353, 40, 41, 217)) << "no money in hand";
			_driver.click(95, 389);  // take 10 coins
		}),
		idle([&] {
			EXPECT_EQ(textOnFill(74, 354, 40, 16, 210, 217, 94, 355, "15"), screenRegion(_system, 74, 354, 40, 16));
			EXPECT_GT(countColour(_system, 150, 353, 40, 41, 217), 0) << "10 in hand";
			_driver.click(90, 360);  // back into the purse
		}),
		idle([&] {
			EXPECT_EQ(textOnFill(74, 354, 40, 16, 210, 217, 94, 355, "25"), screenRegion(_system, 74, 354, 40, 16));
			EXPECT_EQ(0, countColour(_system, 150, 353, 40, 41, 217));
			_driver.click(kSlot0 + 20, 370);  // pick up item 2
		}),
		idle([&] {
			EXPECT_EQ(2, e->_cursorObject);
			EXPECT_EQ(shownImage(fixturePanelImage(0), kSlot0, 1, Touche::kIconWidth, Touche::kIconHeight),
				screenRegion(_system, kSlot0, kPanelY + 1, Touche::kIconWidth, Touche::kIconHeight));
			EXPECT_TRUE(_system.cursor().visible);
			EXPECT_EQ(shownImage(fixtureIconImage(2), 0, 0, Touche::kIconWidth, Touche::kIconHeight), _system.cursor().image);
			// A click in the room with the item in hand puts it back.
			_driver.click(100, 100);
		}),
		idle([&] {
			EXPECT_EQ(0, e->_cursorObject);
			EXPECT_EQ(shownImage(fixtureIconImage(2), 0, 0, Touche::kIconWidth, Touche::kIconHeight),
				screenRegion(_system, kSlot0, 353, Touche::kIconWidth, Touche::kIconHeight));
		}),
		_driver.quitWhenIdle(),
	});
}

TEST_F(ToucheGameTest, BootParamPicksTheEpisodeAndThePlayersHeightScrollsTheViewByFlag615) {
	Common::ConfigManager::instance().set("boot_param", kFixtureSecondEpisode, Common::ConfigManager::kTransientDomain);
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	Touche::KeyChar &player = e->_keyCharsTable[0];
	int scrollX = 0;
	play({
		idle([&] {
			EXPECT_EQ(kFixtureSecondEpisode, e->_episodeNum);
			EXPECT_EQ(kFixtureHighX, player.xPos);
			EXPECT_EQ(kFixtureHighY, player.yPos);
			// The view follows the player's height: 168 rows above it.
			EXPECT_EQ(kFixtureHighY - 168, e->_flagsTable[Touche::kFlagScrollY]);
			expectRoomOnScreen(5, 5);
			expectRoomOnScreen(600, 340);
			scrollX = e->_flagsTable[Touche::kFlagScrollX];
			// The target is given in room coordinates, so the current scroll is taken off on both
			// axes to get the place to click.
			_driver.click(kFixtureStartX - scrollX, kFixtureStartY - e->_flagsTable[Touche::kFlagScrollY]);
		}),
		idle([&] {
			EXPECT_EQ(kFixtureStartX, player.xPos);
			EXPECT_EQ(kFixtureStartY, player.yPos);
			// As far down as the 400-row backdrop lets the 352-row view go.
			EXPECT_EQ(400 - 352, e->_flagsTable[Touche::kFlagScrollY]);
			expectRoomOnScreen(5, 5);
			expectRoomOnScreen(600, 340);
		}),
		_driver.quitWhenIdle(),
	});
}

TEST_F(ToucheGameTest, TheSongLoopsThroughTheMusicDriverAtTheOptionsPanelsVolume) {
	Common::ConfigManager::instance().set("music_volume", 128);
	Touche::ToucheEngine *e = start();
	ASSERT_TRUE(e);
	// The program's drivers play on a device; the recording driver takes
	// the place of the one init made from "music_driver".
	TimedRecordingMidiDriver *driver = new TimedRecordingMidiDriver();
	// The player goes before the driver it was built on. The replacements are stored in the
	// engine's own fields, which it uses from here on.
	delete e->_musicPlayer;
	delete e->_musicDriver;
	e->_musicDriver = driver;
	e->_musicPlayer = new Touche::MidiPlayer(driver);
	// The volume of 128 was given to the player that has just been deleted, so the settings are
	// loaded again for the new one.
	e->loadSettings();
	play({
		_driver.after(3000, [&] {
			// The 1 s song has started over at least once, its channel
			// volume of 100 at 128/255.
			EXPECT_GE(driver->noteOns(), 2);
			const std::vector<int> levels = driver->controllerValues(7);
			ASSERT_FALSE(levels.empty());
			for (int level : levels)
				EXPECT_EQ(100 * 128 / 255, level);
			driver->_messages.clear();
			_driver.key(Common::KEYCODE_F5);
		}),
		_driver.after(300, [&] { _driver.click(408, 262); }),  // volume up
		_driver.after(300, [&] { _driver.click(499, 228); }),  // back to the game
		idle([&] {
			EXPECT_EQ(128 + 16, e->_musicPlayer->getMusicVolume());
			const std::vector<int> levels = driver->controllerValues(7);
			ASSERT_FALSE(levels.empty());
			// One step up adds 16, and 14400 / 255 rounds down to 56. The last level is the one to
			// check, as the list may begin with levels sent before the click.
			EXPECT_EQ(100 * 144 / 255, levels.back());
		}),
		_driver.quitWhenIdle(),
	});
	// The changed volume is in the configuration once the game has ended, so the panel's change
	// outlasts the player object.
	EXPECT_EQ(144, Common::ConfigManager::instance().getInt("music_volume"));
}

} // End of anonymous namespace
