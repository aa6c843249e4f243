// The game through its plugin on the headless system: detection, the start
// without the compact file, and the main loop's pace and keys.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/savefile.h"
#include "gui/console.h"
#include "engines/sky/debug.h"
#include "engines/sky/logic.h"
#include "engines/sky/text.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/sky.h"
#include "sound/mixer.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/music/adlibmusic.h"
#include "test/engines/sky/data_writer.h"
#include "test/engines/sky/room_game.h"
#include "test/engines/sky/sky_system.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>

using namespace SkyFixture;

namespace {

// The terminating zero is left out, so an item holds exactly the letters and later comparisons
// must give their own length.
Bytes bytesOf(const char *text) {
	return Bytes((const byte *)text, (const byte *)text + strlen(text));
}

// The entry count alone decides which release detection sees for most cases; the default of 5099
// makes a v0.0368 CD game. Item 60600 is the English text and item 49 the resident file that
// StartUp looks up again through fetchItem().
DataDisk fixtureDisk(uint32 entries = 5099) {
	DataDisk d;
	d.entries = entries;
	d.add(60600, bytesOf("english text"));
	d.add(49, bytesOf("resident"));
	return d;
}

// Each test gets its own game directory, while the system object is shared by them all. Whatever a
// test hangs on the system therefore has to be taken off again. The usual order is writeGame(),
// start(), perhaps skipIntro(), then _driver.play(), and endEngine() before another case starts.
class SkyGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		freshSettings();
		_system.setEventManager(nullptr);
	}
	// The environment of a new run, with the game's own domain active.
	void freshSettings() {
		// The reset comes first because the domain and the settings below have to be put into the
		// fresh configuration. With "sky" active, a later conf.set() without a domain goes into
		// the game's own settings. Loops call this again when a key of one case must not reach the
		// next.
		resetEngineEnvironment(_game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("sky");
		conf.setActiveDomain("sky");
		conf.set("gameid", "sky", Common::ConfigManager::kTransientDomain);
		conf.set("path", _game.path().c_str(), Common::ConfigManager::kTransientDomain);
	}
	// Looped tests end each engine themselves, so this also runs with none left. It matters when
	// an ASSERT leaves the test body early with the engine still running.
	void TearDown() override {
		_driver.endEngine();
		Common::File::resetDefaultDirectories();
	}

	// Escape breaks the intro off at its first wait.
	void skipIntro() {
		// The keys are queued, not handled here: they wait until the engine polls for events, so
		// this may be called before play().
		_system.pushEvent(TestSystem::keyDown(27, 27));
		_system.pushEvent(TestSystem::keyUp(27, 27));
	}

	// Returns null after recording a failure, so callers assert on the result before they use it.
	// The game files and settings must be in place by now. Standard output is captured in here,
	// and googletest allows one capture per stream, so a caller may capture only standard error
	// around this call.
	Sky::SkyEngine *start() {
		testing::internal::CaptureStdout();
		Sky::SkyEngine *e = static_cast<Sky::SkyEngine *>(_driver.start(Sky::registerPlugin, _game.path()));
		_stdout = testing::internal::GetCapturedStdout();
		EXPECT_NE(nullptr, e) << _driver.lastError();
		// The action touches only static state and holds no engine pointer, so it stays valid from
		// one engine to the next.
		_driver.setQuitAction([] { Sky::SkyEngine::_state.quitRequested = true; });
		return e;
	}

	// Members are built in this order and destroyed in reverse: the driver needs the system
	// reference at construction, and it is gone before the game directory is.
	TempGameDir _game{ "sky" };
	TestSystem &_system = sharedSystem();
	GameDriver _driver{ _system };
	std::string _stdout;
};

TEST_F(SkyGameTest, TheDinnerTableNamesTheRelease) {
	struct Case {
		uint32 entries, dataDiskSize;
		const char *description;
	};
	// Two floppy releases share 1445 entries and differ by the data disk's size: 8830435 bytes
	// give v0.0348, one byte less gives v0.0331. The count 77 belongs to no listed release, and
	// the game is still found, under its bare title.
	const Case cases[] = {
		{ 5099, 0, "Beneath a Steel Sky (v0.0368 cd)" },
		{ 5097, 0, "Beneath a Steel Sky (v0.0372 cd)" },
		{ 1445, 8830435, "Beneath a Steel Sky (v0.0348 floppy)" },
		{ 1445, 8830434, "Beneath a Steel Sky (v0.0331 floppy)" },
		{ 243, 0, "Beneath a Steel Sky (v0.0109 pc gamer demo)" },
		{ 1711, 0, "Beneath a Steel Sky (v0.0365 cd demo)" },
		{ 77, 0, "Beneath a Steel Sky" },
	};
	for (const Case &c : cases) {
		// Files of the case before would otherwise still be there to be detected.
		_game.clear();
		DataDisk d = fixtureDisk(c.entries);
		d.dataDiskSize = c.dataDiskSize;
		// No compact file is written: detection does without it, though the start does not, as the
		// next test shows.
		writeGame(_game, d, nullptr);
		const GameList games = GameDriver::detect(Sky::registerPlugin, _game.path());
		// An assertion rather than an expectation, because games[0] below needs an entry to exist.
		ASSERT_EQ(1u, games.size()) << c.entries;
		EXPECT_EQ("sky", games[0].gameid());
		EXPECT_EQ(c.description, games[0].description()) << c.entries;
	}

	_game.clear();
	_game.writeFile("SKY.DNR", dinnerTableBytes(fixtureDisk()));
	EXPECT_EQ(0u, GameDriver::detect(Sky::registerPlugin, _game.path()).size()) << "the dinner table alone";
	// A single byte is enough here: the disk file has to exist for detection, but its contents do
	// not have to make sense.
	_game.writeFile("Sky.Dsk", bytesOf("x"));
	EXPECT_EQ(1u, GameDriver::detect(Sky::registerPlugin, _game.path()).size()) << "names in any case";
}

TEST_F(SkyGameTest, WithoutTheCompactFileTheStartEndsNamingIt) {
	writeGame(_game, fixtureDisk(), nullptr);
	// The statement runs in a child process, since the start ends the process with code 1 instead
	// of returning. The text is matched as a pattern against the child's standard error. The key
	// is queued beforehand because nothing after start() would be reached.
	EXPECT_EXIT(
	    {
		    _system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		    start();
	    },
	    ::testing::ExitedWithCode(1),
	    "Unable to find \"sky.cpt\" file\n"
	    "Please download it from www.zivezez.org!");
}

TEST_F(SkyGameTest, StartUpReadsTheSettingsAndKeepsTheResidentFiles) {
	struct Case {
		uint32 entries;
		const char *language;
		bool subtitles, speechMute;
		uint32 flagsSet, flagsClear;
		uint16 skyLanguage;
	};
	// The second case mutes speech and asks for subtitles, so only text remains. The third is a
	// floppy release: it gets text and no speech although the settings ask for the opposite. The
	// last has empty flag masks, so only its language is checked.
	const Case cases[] = {
		{ 5099, "", false, false, Sky::FLAG_ALLOW_SPEECH | Sky::FLAG_PLAY_VOC, Sky::FLAG_ALLOW_TEXT, 0 },
		{ 5099, "de", true, true, Sky::FLAG_ALLOW_TEXT, Sky::FLAG_ALLOW_SPEECH, 1 },
		{ 1445, "fr", false, false, Sky::FLAG_ALLOW_TEXT, Sky::FLAG_ALLOW_SPEECH, 2 },
		// Swedish is not on the fixture disk: English instead.
		{ 5099, "se", false, false, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		_game.clear();
		DataDisk d = fixtureDisk(c.entries);
		// A language's text is item 60600 plus 8 times its number: German is 1 and lands on 60608,
		// French is 2 and lands on 60616.
		d.add(60600 + 8, bytesOf("german"));
		d.add(60600 + 16, bytesOf("french"));
		const CompactFile cpt = gameCompactFile();
		writeGame(_game, d, &cpt);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("language", c.language);
		conf.set("subtitles", c.subtitles ? "true" : "false");
		conf.set("speech_mute", c.speechMute ? "true" : "false");
		Sky::SkyEngine *e = start();
		ASSERT_NE(nullptr, e);
		// Every bit of flagsSet has to be there and, in the next check, no bit of flagsClear. Bits
		// in neither mask are not looked at.
		EXPECT_EQ(c.flagsSet, Sky::SkyEngine::_state.flags & c.flagsSet) << c.language;
		EXPECT_EQ(0u, Sky::SkyEngine::_state.flags & c.flagsClear) << c.language;
		EXPECT_EQ(c.skyLanguage, Sky::SkyEngine::_state.language) << c.language;
		EXPECT_EQ(50, Sky::SkyEngine::_state.frameTime);
		ASSERT_NE(nullptr, Sky::SkyEngine::fetchItem(49));
		EXPECT_EQ(0, memcmp("resident", Sky::SkyEngine::fetchItem(49), 8));
		EXPECT_EQ(100, e->compacts()->compactAt(0)->x);
		_driver.endEngine();
		// fetchItem() is static, so it can still be asked once the engine is gone.
		EXPECT_EQ(nullptr, Sky::SkyEngine::fetchItem(49)) << "the engine frees its items";
	}
}

TEST_F(SkyGameTest, AMissingLanguageFallsBackToEnglishThenUsEnglishThenTheFirstThere) {
	struct Case {
		std::vector<uint16> languagesOnDisk;
		const char *setting;
		uint16 expected;
		bool warns;
	};
	// The order is the chosen language, then 0, then 3, then the lowest number present. With 3 and
	// 2 on the disk, 3 wins although 2 is lower; with 6 and 2 the result is 2 although 6 was added
	// first. Finding the chosen language gives no warning, as in the first and last cases.
	const Case cases[] = {
		{ { 0, 1 }, "de", 1, false },
		{ { 0, 3 }, "it", 0, true },
		{ { 3, 2 }, "it", 3, true },
		{ { 6, 2 }, "it", 2, true },
		{ { 3 }, "us", 3, false },
	};
	for (const Case &c : cases) {
		freshSettings();
		Common::ConfigManager::instance().set("language", c.setting);
		_game.clear();
		// Built by hand because fixtureDisk() already adds item 60600, the English text, which
		// would hide the later fallbacks.
		DataDisk d;
		d.entries = 5099;
		for (uint16 l : c.languagesOnDisk)
			d.add((uint16)(60600 + 8 * l), bytesOf("text"));
		const CompactFile cpt = gameCompactFile();
		writeGame(_game, d, &cpt);
		testing::internal::CaptureStderr();
		Sky::SkyEngine *e = start();
		// Fetched before the assertion below, so that the capture is closed even when the start
		// failed.
		const std::string warnings = testing::internal::GetCapturedStderr();
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.expected, Sky::SkyEngine::_state.language) << c.setting;
		// Compares two truth values, so a warning that appears without need fails the test as well
		// as a missing one.
		EXPECT_EQ(c.warns, warnings.find("The language you selected does not exist in your BASS version.") != std::string::npos)
		    << c.setting;
		_driver.endEngine();
	}
}

TEST_F(SkyGameTest, StartUpChoosesTheMusicPlayerMutesAndVolumes) {
	enum Player { kAdlib, kGm, kMt32 };
	struct Case {
		const char *what;
		std::vector<std::pair<const char *, const char *>> settings;
		Player player;
		uint32 flagsSet, flagsClear;
		int sfxVolume, musicVolume;  // the mixer's, -1: not looked at
	};
	// With the "null" driver the player is General MIDI unless native_mt32 is set. In the last two
	// cases "nosubtitles" decides against "subtitles": false there allows text even though
	// "subtitles" is false too.
	const Case cases[] = {
		{ "AdLib", { { "music_driver", "adlib" }, { "sfx_volume", "100" }, { "music_volume", "60" } }, kAdlib,
		  Sky::FLAG_ADLIB, Sky::FLAG_ROLAND, 100, 60 },
		{ "General MIDI", { { "music_driver", "null" } }, kGm, Sky::FLAG_ROLAND, Sky::FLAG_ADLIB, -1, -1 },
		{ "MT-32", { { "music_driver", "null" }, { "native_mt32", "true" } }, kMt32, Sky::FLAG_ROLAND, Sky::FLAG_ADLIB, -1, -1 },
		{ "muted", { { "music_driver", "adlib" }, { "sfx_mute", "true" }, { "music_mute", "true" } }, kAdlib,
		  Sky::FLAG_FX_OFF | Sky::FLAG_MUSIC_OFF, 0, -1, -1 },
		{ "subtitles the old way", { { "music_driver", "adlib" }, { "nosubtitles", "false" }, { "subtitles", "false" } },
		  kAdlib, Sky::FLAG_ALLOW_TEXT, 0, -1, -1 },
		{ "no subtitles the old way", { { "music_driver", "adlib" }, { "nosubtitles", "true" }, { "subtitles", "false" } },
		  kAdlib, 0, Sky::FLAG_ALLOW_TEXT, -1, -1 },
	};
	// Declared before the guard below and so destroyed after it: the system lets go of the mixer
	// while the mixer still exists, also when an assertion leaves the test early.
	Audio::Mixer mixer;
	_system.setMixer(&mixer);
	// The shared system must not keep this mixer past the test.
	struct MixerRelease {
		TestSystem &system;
		~MixerRelease() { system.setMixer(nullptr); }
	} release{ _system };
	for (const Case &c : cases) {
		// Without new settings, keys such as native_mt32 or sfx_mute would carry over into the
		// cases after them.
		freshSettings();
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		for (const auto &setting : c.settings)
			conf.set(setting.first, setting.second);
		_game.clear();
		const CompactFile cpt = gameCompactFile();
		writeGame(_game, fixtureDisk(), &cpt);
		testing::internal::CaptureStderr();
		Sky::SkyEngine *e = start();
		const std::string warnings = testing::internal::GetCapturedStderr();
		ASSERT_NE(nullptr, e) << c.what;
		Sky::MusicBase *music = e->music();
		// The three checks together demand that exactly the expected player type matches and the
		// other two do not.
		EXPECT_EQ(c.player == kAdlib, dynamic_cast<Sky::AdlibMusic *>(music) != nullptr) << c.what;
		EXPECT_EQ(c.player == kGm, dynamic_cast<Sky::GmMusic *>(music) != nullptr) << c.what;
		EXPECT_EQ(c.player == kMt32, dynamic_cast<Sky::MT32Music *>(music) != nullptr) << c.what;
		EXPECT_EQ(c.flagsSet, Sky::SkyEngine::_state.flags & c.flagsSet) << c.what;
		EXPECT_EQ(0u, Sky::SkyEngine::_state.flags & c.flagsClear) << c.what;
		// Only the first case gives volumes. Its music setting of 60 becomes level 30 in the
		// player and 60 again in the mixer.
		if (c.sfxVolume >= 0) {
			EXPECT_EQ(c.sfxVolume, mixer.getVolumeForSoundType(Audio::SFX)) << c.what;
			EXPECT_EQ(c.musicVolume, mixer.getVolumeForSoundType(Audio::Music)) << c.what << ": twice half the setting";
			EXPECT_EQ(30, music->volumeLevel()) << c.what;
		}
		EXPECT_EQ(conf.hasKey("nosubtitles"), warnings.find("'nosubtitles' is deprecated") != std::string::npos) << c.what;
		_driver.endEngine();
	}
}

TEST_F(SkyGameTest, FramesKeepTheirPaceAndTheKeysChangeIt) {
	const CompactFile cpt = gameCompactFile();
	writeGame(_game, fixtureDisk(), &cpt);
	Sky::SkyEngine *e = start();
	ASSERT_NE(nullptr, e);
	int frames = 0;
	uint32 from = 0;
	// Takes the frame count and the clock together, so that frames and time are measured over the
	// same span.
	auto mark = [&] {
		frames = _system.updateScreenCount();
		from = _system.getMillis();
	};
	auto framesSince = [&] { return _system.updateScreenCount() - frames; };
	skipIntro();
	// The starting values fail the checks at the end: if the very fast stretch is never measured,
	// 0 frames are too few and 1 millisecond is too many.
	int normal = 0, fast = 0, paused = 0, veryFastFrames = 0;
	uint32 veryFastMillis = 1;
	// Each delay counts from the step before. A key press is followed by a short step that calls
	// mark(), so the change of speed has taken hold before counting starts.
	const GameDriver::Result r = _driver.play({
	    _driver.after(100, mark),
	    _driver.after(1000, [&] {
		    normal = framesSince();
		    EXPECT_EQ(1000u, _system.getMillis() - from);
		    _driver.key('f', 'f', Common::KBD_CTRL);
	    }),
	    _driver.after(100, mark),
	    _driver.after(1000, [&] {
		    fast = framesSince();
		    _driver.key('f', 'f', Common::KBD_CTRL);
	    }),
	    // Ctrl+g: frames without waiting, so no game time passes. With no
	    // waits the driver gets no turn, so the frames are counted at each
	    // screen update, which ends the mode again after 200 of them.
	    _driver.after(100, [&] {
		    _driver.key('g', 'g', Common::KBD_CTRL);
		    int updates = 0;
		    // The counter is captured by value because the step that declares it returns long
		    // before the last update; the copy lives inside the hook. The other captures refer to
		    // variables of the test itself.
		    _system.setUpdateHook([&, updates]() mutable {
			    // Counting starts at the third update and ends at the 203rd, which leaves 200
			    // frames between them. The key pressed there switches the mode off, so waits
			    // return and the driver can go on to its next step.
			    if (++updates == 3)
				    mark();
			    else if (updates == 203) {
				    veryFastFrames = framesSince();
				    veryFastMillis = _system.getMillis() - from;
				    _driver.key('g', 'g', Common::KBD_CTRL);
			    }
		    });
	    }),
	    _driver.after(100, [&] {
		    // The hook refers to variables of this test, so the shared system must not keep it.
		    _system.setUpdateHook(nullptr);
		    _driver.key('p', 'p');
	    }),
	    _driver.after(200, [&] {
		    EXPECT_TRUE(Sky::SkyEngine::_state.paused);
		    // Ctrl+g is used to end the pause because it would visibly change the speed if it were
		    // also taken as a command.
		    _driver.key('g', 'g', Common::KBD_CTRL);
	    }),
	    _driver.after(200, [&] {
		    EXPECT_FALSE(Sky::SkyEngine::_state.paused);
		    EXPECT_EQ(0, e->speedMode()) << "the key that ends the pause does nothing else";
		    mark();
	    }),
	    _driver.after(1000, [&] {
		    paused = framesSince();
		    _driver.quit();
	    }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	// A second holds 1000 / 50 = 20 frames at normal pace and 1000 / 10 = 100 with Ctrl+f. The
	// tolerance covers frames that fall on the edges of the measured span.
	EXPECT_NEAR(20, normal, 1) << "one frame each 50 ms";
	EXPECT_NEAR(100, fast, 5) << "Ctrl+f: 10 ms a frame";
	EXPECT_NEAR(20, paused, 1);
	EXPECT_GE(veryFastFrames, 200);
	EXPECT_EQ(0u, veryFastMillis) << "Ctrl+g: no waits between frames";
}

TEST_F(SkyGameTest, AFrameThatFallsFarBehindRestartsTheClock) {
	const CompactFile cpt = gameCompactFile();
	writeGame(_game, fixtureDisk(), &cpt);
	Sky::SkyEngine *e = start();
	ASSERT_NE(nullptr, e);
	skipIntro();
	int frames = 0, after = 0;
	const GameDriver::Result r = _driver.play({
	    _driver.after(300, [&] {
		    // One frame that took a second: the frames it missed are not
		    // made up without waiting.
		    _system.advanceMillis(1000);
		    // Read after the jump, so only frames drawn from then on are counted.
		    frames = _system.updateScreenCount();
	    }),
	    // The step's time counts from before the jump: 500 ms after it.
	    _driver.after(1500, [&] {
		    after = _system.updateScreenCount() - frames;
		    _driver.quit();
	    }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	// Of the 1500 ms, 1000 went in the jump, and the 500 left hold 500 / 50 = 10 frames. Making up
	// the missed second would add about 20 more and break the check.
	EXPECT_NEAR(10, after, 1) << "one frame each 50 ms from the late one on";
}

// A game with the control panel's files, the panel's texts, the main font
// and a walk grid; a restart starts from variable 702 at 31.
struct PanelGame {
	TextTree tree = textTree(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:");
	DataDisk disk = fixtureDisk();
	CompactFile cpt = gameCompactFile();

	PanelGame() {
		// The tree is installed in static state under 368, the version that fixtureDisk()'s 5099
		// entries stand for. The count passed is a quarter of the node data's size. The destructor
		// takes the tree out again, so a PanelGame has to live as long as its game needs texts.
		Sky::Text::installHuffmanTree(368, tree.nodes.data(), (uint32)(tree.nodes.size() / 4));
		addPanelFiles(disk);
		disk.add(60607, textFileBytes(tree, std::vector<std::string>(0x60, "LABEL")));
		disk.add(60150, plainFont(6));
		// The walk grid of screen 0 blocks its top left cell.
		disk.add(60000, gridFile([](int column, int row) { return column == 0 && row == 0; }));
		// The two ids stand in the same order as the compacts put into the reset data below; a
		// save or reset block carries its compacts in that order.
		cpt.saveIds = { 0, 1 };
		SaveData reset;
		reset.variables = { { 702, 31 }, { Sky::LOGIC_LIST_NO, 141 } };
		reset.compacts = { cpt.lists[0][0].words, cpt.lists[0][1].words };
		cpt.resetData = asWords(saveDataBytes(reset));
	}
	~PanelGame() { Sky::Text::installHuffmanTree(368, nullptr, 0); }
};

std::string consoleText(Sky::SkyEngine *e) {
	GUI::ConsoleDialog *console = e->debugger()->console();
	std::string text;
	// The current line is included, so text not yet followed by a new line is found too.
	for (int l = 0; l <= console->currentLine(); ++l)
		text += std::string(console->bufferLine(l).c_str()) + "\n";
	return text;
}

TEST_F(SkyGameTest, EscapeRestartsF5SavesAndRestoresAndTheConsoleTellsTheVersion) {
	_system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	// The manager and its directory are locals, while the system is shared: the pointer is cleared
	// at the end of the test.
	DefaultSaveFileManager saves;
	TempDir saveDir{ "sky-game-saves" };
	Common::ConfigManager::instance().set("savepath", saveDir.path().c_str(), Common::ConfigManager::kTransientDomain);
	_system.setSavefileManager(&saves);
	PanelGame game;
	writeGame(_game, game.disk, &game.cpt);
	Sky::SkyEngine *e = start();
	ASSERT_NE(nullptr, e);
	skipIntro();
	auto typeLine = [&](const char *line) {
		_driver.type(line);
		_driver.key(Common::KEYCODE_RETURN, 13);
	};
	std::string names;
	byte gridCell = 0, freeCell = 0;
	const GameDriver::Result r = _driver.play({
	    _driver.after(300, [&] {
		    EXPECT_TRUE(Sky::SkyEngine::_state.introDone) << "the skipped intro restarted the game";
		    EXPECT_EQ(31u, Sky::Logic::_scriptVariables[702]);
		    // Escape restarts only while the game is in its intro part.
		    Sky::Logic::_scriptVariables[702] = 5;
		    // introDone is true at this point, so the 5 must survive this Escape. The next step
		    // clears the flag by hand, and the same key then brings back 31 from the reset data.
		    _driver.key(Common::KEYCODE_ESCAPE, 27);
	    }),
	    _driver.after(200, [&] {
		    EXPECT_EQ(5u, Sky::Logic::_scriptVariables[702]);
		    Sky::SkyEngine::_state.introDone = false;
		    _driver.key(Common::KEYCODE_ESCAPE, 27);
	    }),
	    _driver.after(200, [&] {
		    EXPECT_EQ(31u, Sky::Logic::_scriptVariables[702]);
		    EXPECT_TRUE(Sky::SkyEngine::_state.introDone);
		    // Two marks, one in a script variable and one in a compact. After the save both are
		    // overwritten with 1, so 4321 and 77 can only come back through the restore.
		    Sky::Logic::_scriptVariables[700] = 4321;
		    e->compacts()->compactAt(0)->x = 77;
		    _driver.key(Common::KEYCODE_F5, 319);
	    }),
	    _driver.after(400, [&] { _driver.click(138, 57); }),  // save
	    _driver.after(600, [&] { _driver.type("DRIVEN"); }),
	    _driver.after(400, [&] { _driver.click(69, 157); }),  // save it
	    _driver.after(600, [&] {
		    std::unique_ptr<Common::InSaveFile> in(saves.openForLoading("SKY-QN.SAV"));
		    // Inside a step an assertion leaves just that step. The names then stay empty, and the
		    // comparison after play() fails as well.
		    ASSERT_NE(nullptr, in);
		    char text[7] = {};
		    // Six letters and the zero that ends the name. The comparison after play() gives the
		    // length 7 explicitly, as the zero would otherwise cut the expected string short.
		    in->read(text, 7);
		    names.assign(text, 7);
		    EXPECT_TRUE(saveDir.exists("SKY-QN.000"));
		    Sky::Logic::_scriptVariables[700] = 1;
		    e->compacts()->compactAt(0)->x = 1;
		    _driver.key(Common::KEYCODE_F5, 319);
	    }),
	    _driver.after(400, [&] { _driver.click(138, 37); }),  // restore
	    _driver.after(600, [&] { _driver.click(69, 157); }),  // the first slot
	    _driver.after(600, [&] {
		    EXPECT_EQ(4321u, Sky::Logic::_scriptVariables[700]);
		    EXPECT_EQ(77, e->compacts()->compactAt(0)->x);
		    _driver.key('d', 'd', Common::KBD_CTRL);
	    }),
	    _driver.after(500, [&] { typeLine("info"); }),
	    _driver.after(300, [&] { typeLine("showgrid"); }),
	    _driver.after(300, [&] { typeLine("exit"); }),
	    _driver.after(300, [&] {
		    // The fixture's walk grid blocks only the top left cell. Pixel (3, 0) lies in it and
		    // shows the grid's colour; (3, 8) lies in the cell below and must not.
		    gridCell = _system.screenPixel(3, 0);
		    freeCell = _system.screenPixel(3, 8);
		    _driver.quit();
	    }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(std::string("DRIVEN\0", 7), names);
	EXPECT_EQ(255, gridCell) << "the console's grid over the picture";
	EXPECT_NE(255, freeCell);
	EXPECT_NE(std::string::npos, consoleText(e).find("Beneath a Steel Sky version: 0.0368")) << consoleText(e);
	// Counts the pixels of colour 255 in one row through the message: 20 characters, spaces
	// included, with 4 pixels each make 80.
	int ink = 0;
	for (int x = 0; x < 320; x++)
		ink += _system.screenPixel(x, 81) == 255;
	EXPECT_EQ(4 * 20, ink) << "\"Game over player one\" as the game ends";
	_system.setSavefileManager(nullptr);
}

TEST_F(SkyGameTest, TheFloppyDemosStartTheirFirstScreenWithoutAnIntro) {
	struct Case {
		uint32 entries;
		bool firstScreen;
	};
	// 300 ms in: the intro's first wait alone is 3 seconds.
	const Case cases[] = { { 243, true }, { 247, true }, { 1445, false }, { 1711, false } };
	for (const Case &c : cases) {
		_game.clear();
		const CompactFile cpt = gameCompactFile();
		writeGame(_game, fixtureDisk(c.entries), &cpt);
		Sky::SkyEngine *e = start();
		ASSERT_NE(nullptr, e);
		const GameDriver::Result r = _driver.play({ _driver.after(300, [&] { _driver.quit(); }) });
		EXPECT_TRUE(r.ok()) << r.failure;
		// No Escape is queued in this test, so a release with an intro is still in it after 300 ms
		// and has no piece chosen yet, while the first screen has already set piece 2.
		EXPECT_EQ(c.firstScreen ? 2 : 0, Sky::SkyEngine::_state.musicPiece) << c.entries << ": the first screen's piece";
		_driver.endEngine();
	}
}

TEST_F(SkyGameTest, TheAutosaveComesDueAndWaitsOutTheRoomsThatForbidSaving) {
	DefaultSaveFileManager saves;
	TempDir saveDir{ "sky-game-saves" };
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("savepath", saveDir.path().c_str(), Common::ConfigManager::kTransientDomain);
	conf.set("autosave_period", "2", Common::ConfigManager::kTransientDomain);
	_system.setSavefileManager(&saves);
	struct Case {
		uint32 screen;
		bool savedAt3s, savedAt20s, savedAt40s;
	};
	// In room 83 the first attempt is refused and the next comes 30 s on.
	const Case cases[] = { { 0, true, true, true }, { 83, false, false, true } };
	// The looks come at 3, 20 and 40 seconds: 100 + 2900, then 17000, then 20000 ms. With a period
	// of 2 seconds, room 0 has its file at the first look. Room 83 is refused at about 2 seconds
	// and tried again at about 32, between the last two looks.
	for (const Case &c : cases) {
		_game.clear();
		// The file saved in the first case would otherwise pass for one of the second.
		saveDir.clear();
		PanelGame game;
		writeGame(_game, game.disk, &game.cpt);
		Sky::SkyEngine *e = start();
		ASSERT_NE(nullptr, e);
		skipIntro();
		bool at3 = false, at20 = false, at40 = false;
		const GameDriver::Result r = _driver.play({
		    _driver.after(100, [&] { Sky::Logic::_scriptVariables[Sky::SCREEN] = c.screen; }),
		    _driver.after(2900, [&] {
			    at3 = saveDir.exists("SKY-QN-CD.ASD");
			    // The room that forbids saving is left before the retry, which can then succeed.
			    Sky::Logic::_scriptVariables[Sky::SCREEN] = 0;
		    }),
		    _driver.after(17000, [&] { at20 = saveDir.exists("SKY-QN-CD.ASD"); }),
		    _driver.after(20000, [&] {
			    at40 = saveDir.exists("SKY-QN-CD.ASD");
			    _driver.quit();
		    }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(c.savedAt3s, at3) << c.screen;
		EXPECT_EQ(c.savedAt20s, at20) << c.screen;
		EXPECT_EQ(c.savedAt40s, at40) << c.screen;
		_driver.endEngine();
	}
	_system.setSavefileManager(nullptr);
}

TEST_F(SkyGameTest, TheAlternateIntroSettingPlaysTheFloppyIntroOnTheCd) {
	struct Case {
		const char *altIntro;
		const char *shown, *notShown;  // the first picture of each intro's second list
	};
	const Case cases[] = { { "true", "nr. 60081", "nr. 59502" }, { "false", "nr. 59502", "nr. 60081" } };
	for (const Case &c : cases) {
		freshSettings();
		Common::ConfigManager::instance().set("alt_intro", c.altIntro);
		_game.clear();
		const CompactFile cpt = gameCompactFile();
		writeGame(_game, fixtureDisk(), &cpt);
		Sky::SkyEngine *e = start();
		ASSERT_NE(nullptr, e);
		// The fixture disk holds none of the intro's pictures, so the warnings about missing
		// items, which carry their numbers, tell which intro is running. The capture starts after
		// start() and so covers only what the main loop reports.
		testing::internal::CaptureStderr();
		const GameDriver::Result r = _driver.play({ _driver.after(25000, [&] { _driver.quit(); }) });
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_NE(std::string::npos, warnings.find(c.shown)) << c.altIntro;
		EXPECT_EQ(std::string::npos, warnings.find(c.notShown)) << c.altIntro;
		_driver.endEngine();
	}
}

TEST_F(SkyGameTest, ASaveSlotSettingRestoresInsteadOfTheIntro) {
	DefaultSaveFileManager saves;
	TempDir saveDir{ "sky-game-saves" };
	Common::ConfigManager::instance().set("savepath", saveDir.path().c_str(), Common::ConfigManager::kTransientDomain);
	_system.setSavefileManager(&saves);
	struct Case {
		const char *slot;  // null: no setting
		uint32 variable702;
	};
	// Escape at the start: it skips an intro, which restarts the game from
	// its reset data (702 at 31), but does nothing in a restored game (77).
	const Case cases[] = { { "1", 77 }, { "2", 31 }, { "-1", 31 }, { nullptr, 31 } };
	for (const Case &c : cases) {
		_game.clear();
		PanelGame game;
		writeGame(_game, game.disk, &game.cpt);
		SaveData save;
		save.variables = { { 702, 77 }, { Sky::LOGIC_LIST_NO, 141 } };
		save.compacts = { game.cpt.lists[0][0].words, game.cpt.lists[0][1].words };
		const Bytes data = saveDataBytes(save);
		std::unique_ptr<Common::OutSaveFile> out(saves.openForSaving("SKY-QN.000"));
		out->write(data.data(), (uint32)data.size());
		// The stream is finished and released before the engine starts, so the whole save is on
		// disk when it is read.
		out->finalize();
		out.reset();
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		// The configuration is kept from case to case here, so the case without a setting has to
		// remove the key the one before it left.
		if (c.slot)
			conf.set("save_slot", c.slot);
		else
			conf.removeKey("save_slot", conf.getActiveDomainName());
		Sky::SkyEngine *e = start();
		ASSERT_NE(nullptr, e);
		skipIntro();
		const GameDriver::Result r = _driver.play({ _driver.after(300, [&] { _driver.quit(); }) });
		EXPECT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(c.variable702, Sky::Logic::_scriptVariables[702]) << (c.slot ? c.slot : "no setting");
		EXPECT_TRUE(Sky::SkyEngine::_state.introDone);
		_driver.endEngine();
	}
	Common::ConfigManager::instance().removeKey("save_slot", Common::ConfigManager::instance().getActiveDomainName());
	_system.setSavefileManager(nullptr);
}

// The first room of the fixture: a script of the object on the logic list
// names the room's layer (resident item 49), the draw list and the screen,
// then pauses; the sprites (item 50) stand on the draw list.
TEST_F(SkyGameTest, TheFirstRoomIsBuiltFromItsLayerAndSortedSprites) {
	writeRoomGame(_game);

	Sky::SkyEngine *e = start();
	ASSERT_NE(nullptr, e);
	// A 6-bit colour value is widened to 8 bits by repeating its top two bits: 39 gives 39 * 4 +
	// (39 >> 4) = 156 + 2 = 158.
	EXPECT_EQ((byte)(((13 * 3) % 64) * 4 + ((13 * 3) % 64 >> 4)), _system.palette()[4]) << "the start palette";
	std::vector<uint32> checksums;
	skipIntro();
	_driver.setEveryWait([&] {
		uint32 sum = 0;
		for (int i = 0; i < 320 * 192; i++)
			sum = sum * 31 + _system.screen()[i];
		checksums.push_back(sum);
	});
	const GameDriver::Result r = _driver.play({ _driver.after(300, [&] { _driver.quit(); }) });
	EXPECT_TRUE(r.ok()) << r.failure;

	std::vector<byte> expected(320 * 192);
	for (int y = 0; y < 192; y++)
		for (int x = 0; x < 320; x++)
			expected[y * 320 + x] = roomPixel(x, y);
	// Paints a 16 by 40 sprite as the engine should show it: column 0 is left to the background,
	// and rows below the 192 of the picture are cut off.
	auto paint = [&](int sx, int sy, byte colour) {
		for (int y = 0; y < 40; y++)
			for (int x = 1; x < 16; x++)
				if (sy + y < 192)
					expected[(sy + y) * 320 + sx + x] = colour;
	};
	// The calls follow the expected drawing order, so the later one wins where they meet. These
	// two share x 45 to 55 and y 110 to 119, which must show 230.
	paint(44, 80, 231);   // bottom 120: drawn first
	paint(40, 110, 230);  // bottom 150: over it
	paint(200, 10, 232);  // the foreground sprite
	EXPECT_EQ(0, memcmp(expected.data(), _system.screen(), expected.size())) << "the room as built";
	// Both points lie in one sprite only, in its first painted column. They name the wrong sprite
	// directly where the comparison of the whole picture only says that something differs.
	EXPECT_EQ(230, _system.screenPixel(41, 115));
	EXPECT_EQ(231, _system.screenPixel(45, 100));
	// 300 ms at 50 ms a frame give six pictures. It also makes sure that there is a first checksum
	// to compare the others with.
	ASSERT_GE(checksums.size(), 6u);
	for (uint32 sum : checksums)
		EXPECT_EQ(checksums.front(), sum) << "a still room stays the same frame after frame";
}

} // End of anonymous namespace
