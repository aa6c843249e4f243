// Engine start-up: the screen, the per-game settings, speech and subtitles,
// and the debug switches, each from a detected release.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/agos/agos.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "sound/mixer.h"
#include "common/file.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/music_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "base/plugins.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/message_text.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

class AgosEngineTest : public ::testing::Test {
protected:
	void TearDown() override { gDebugLevel = _savedDebugLevel; }

	// The release row's engine after init; settings apply before it.
	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription *row, const std::function<void()> &settings = nullptr,
		const std::map<std::string, std::vector<uint8_t>> &contents = {}) {
		if (!row) {
			ADD_FAILURE() << "no such row";
			return nullptr;
		}
		_driver.reset();
		// The old fixture restores the real table when it goes.
		_release.reset();
		_dir.reset(new TempGameDir("agos"));
		_release.reset(new ReleaseFixture(*row, *_dir, contents));
		_release->configure(row->desc.gameid);
		if (settings)
			settings();
		_driver.reset(new GameDriver(_system));
		Engine *e = _driver->start(AGOS::registerPlugin, _dir->path());
		EXPECT_NE(nullptr, e) << _driver->lastError();
		return static_cast<AGOS::AGOSEngine *>(e);
	}

	TestSystem _system;
	std::unique_ptr<TempGameDir> _dir;
	std::unique_ptr<ReleaseFixture> _release;
	std::unique_ptr<GameDriver> _driver;
	int _savedDebugLevel = gDebugLevel;
};

TEST_F(AgosEngineTest, EachGameGetsItsScreenSizesAndWindows) {
	struct Case {
		int gameId;
		int width, height;
		int vars;
		uint32 itemHeap, tableHeap, vgaHeap;
		uint16 window0x, window4height;
	} cases[] = {
		{ AGOS::kGameIdElvira1, 320, 200, 512, 64000, 256000, 1000000, 3, 127 },
		{ AGOS::kGameIdElvira2, 320, 200, 255, 64000, 100000, 1000000, 3, 127 },
		{ AGOS::kGameIdWaxworks, 320, 200, 255, 80000, 50000, 1000000, 3, 127 },
		{ AGOS::kGameIdSimon1Dos, 320, 200, 255, 20000, 50000, 1000000, 0, 134 },
		{ AGOS::kGameIdSimon2, 320, 200, 255, 20000, 100000, 2000000, 0, 134 },
		{ AGOS::kGameIdFeeble, 640, 480, 255, 20000, 200000, 7500000, 3, 127 },
		{ AGOS::kGameIdDimp, 496, 400, 2048, 20000, 200000, 7500000, 3, 127 },
		{ AGOS::kGameIdSwampy, 640, 480, 2048, 20000, 200000, 7500000, 3, 127 },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(releaseRow(c.gameId));
		ASSERT_NE(nullptr, e) << c.gameId;
		EXPECT_EQ(c.width, _system.getWidth()) << c.gameId;
		EXPECT_EQ(c.height, _system.getHeight()) << c.gameId;
		EXPECT_EQ(c.vars, e->numVars()) << c.gameId;
		EXPECT_EQ(c.itemHeap, e->itemHeapSize()) << c.gameId;
		EXPECT_EQ(c.tableHeap, e->tableHeapSize()) << c.gameId;
		EXPECT_EQ(c.vgaHeap, e->vgaHeapSize()) << c.gameId;
		EXPECT_EQ(c.window0x, e->videoWindow(0).x) << c.gameId;
		EXPECT_EQ(c.window4height, e->videoWindow(4).height) << c.gameId;
	}
}

TEST_F(AgosEngineTest, SimonTwoChoosesItsMusicBaseBySynthesiser) {
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon2));
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(282, e->musicIndexBase());
	e = start(releaseRow(AGOS::kGameIdSimon2), [] { Common::ConfigManager::instance().set("native_mt32", true); });
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(435, e->musicIndexBase());
	EXPECT_STREQ("SIMON2", e->soundFileNames()->speech);
	EXPECT_STREQ("", e->soundFileNames()->effects);
}

TEST_F(AgosEngineTest, SpeechAndSubtitlesFollowTheReleaseAndTheSettings) {
	struct Case {
		const char *name;
		int gameId;
		const char *language;
		bool speechMute, subtitles;
		bool speech, shown;
	} cases[] = {
		{ "floppy", AGOS::kGameIdElvira1, "en", false, false, false, true },
		{ "puzzle pack", AGOS::kGameIdJumble, "en", true, true, true, false },
		{ "Simon 1 CD English", AGOS::kGameIdSimon1Talkie, "en", true, true, true, false },
		{ "Simon 1 CD German", AGOS::kGameIdSimon1Talkie, "de", false, true, true, false },
		{ "Simon 1 CD French", AGOS::kGameIdSimon1Talkie, "fr", true, true, true, true },
		{ "Simon 1 CD Italian, no subtitles", AGOS::kGameIdSimon1Talkie, "it", true, false, true, false },
		{ "Simon 2 CD muted, no subtitles", AGOS::kGameIdSimon2Talkie, "en", true, false, true, false },
		{ "Simon 2 CD muted, subtitles", AGOS::kGameIdSimon2Talkie, "en", true, true, false, true },
		{ "Simon 2 CD both", AGOS::kGameIdSimon2Talkie, "en", false, true, true, true },
	};
	for (const Case &c : cases) {
		// Detection picks rows of the configured language only.
		AGOS::AGOSGameDescription row = *releaseRow(c.gameId);
		row.desc.language = Common::parseLanguage(c.language);
		AGOS::AGOSEngine *e = start(&row, [&c] {
			Common::ConfigManager::instance().set("language", c.language);
			Common::ConfigManager::instance().set("speech_mute", c.speechMute);
			Common::ConfigManager::instance().set("subtitles", c.subtitles);
		});
		ASSERT_NE(nullptr, e) << c.name;
		EXPECT_EQ(c.speech, e->speech()) << c.name;
		EXPECT_EQ(c.shown, e->subtitles()) << c.name;
	}
}

TEST_F(AgosEngineTest, TheDebugLevelTurnsOnOneDumpAtMost) {
	struct Case {
		int level;
		bool debugMode;
		int dump;
	} cases[] = { { -1, false, 0 }, { 0, true, 0 }, { 1, true, 0 }, { 2, true, 2 }, { 3, true, 3 }, { 4, true, 4 }, { 5, true, 5 }, { 6, true, 0 } };
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdElvira1), [&c] { gDebugLevel = c.level; });
		ASSERT_NE(nullptr, e) << c.level;
		EXPECT_EQ(c.debugMode, e->debugMode()) << c.level;
		EXPECT_EQ(c.dump, e->dumpLevel()) << c.level;
	}
}

TEST_F(AgosEngineTest, MutedEffectsStartSwitchedOffWhereTheGamePlaysThem) {
	const struct {
		int gameId;
		bool effectsPaused, midiEffects;
	} cases[] = {
		// Simon 1's DOS floppy plays its effects through the MIDI player.
		{ AGOS::kGameIdSimon1Dos, false, false },
		{ AGOS::kGameIdElvira1, true, true },
		{ AGOS::kGameIdSimon2, true, true },
	};
	for (const auto &c : cases) {
		AGOS::AGOSEngine *e = start(releaseRow(c.gameId), [] { Common::ConfigManager::instance().set("sfx_mute", true); });
		ASSERT_NE(nullptr, e) << c.gameId;
		EXPECT_EQ(c.effectsPaused, e->effectsPaused()) << c.gameId;
		EXPECT_EQ(c.midiEffects, e->midi().sfxEnabled()) << c.gameId;
	}
}

TEST_F(AgosEngineTest, FileRolesAreFoundInTheRow) {
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos));
	ASSERT_NE(nullptr, e);
	EXPECT_STREQ("gdemo", e->getFileName(AGOS::kFileGameDatabase));
	EXPECT_STREQ("tbllist", e->getFileName(AGOS::kFileTableList));
	EXPECT_EQ(nullptr, e->getFileName(AGOS::kFileBundle));
	const byte bytes[] = { 0x12, 0x34, 0x56, 0x78 };
	EXPECT_EQ(0x1234, e->readGameWord(bytes));
	EXPECT_EQ(0x12345678u, e->readGameLong(bytes));

	e = start(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(0x3412, e->readGameWord(bytes));
	EXPECT_EQ(0x78563412u, e->readGameLong(bytes));
	EXPECT_EQ(nullptr, e->getFileName(AGOS::kFileGraphics));
}

TEST_F(AgosEngineTest, AnEmptyDirectoryIsNoGame) {
	TempGameDir empty("agos");
	ReleaseFixture release(*releaseRow(AGOS::kGameIdElvira1), empty);
	release.configure("elvira1");
	// The same row over another directory finds none of its files.
	TempGameDir other("agos-other");
	Common::ConfigManager::instance().set("path", other.path().c_str());
	resetEngineEnvironment(other.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("elvira1");
	conf.setActiveDomain("elvira1");
	conf.set("gameid", "elvira1");
	std::unique_ptr<EnginePluginRecord> record(AGOS::registerPlugin());
	Engine *engine = nullptr;
	ASSERT_EQ(kPluginNoError, record->_ef(&_system, &engine));
	std::unique_ptr<Engine> owned(engine);
	// The player reads the message, then closes it.
	std::string shown;
	_system.setDelayHook([&](uint) {
		if (!shown.empty())
			return;
		shown = messageText();
		if (!shown.empty())
			_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	});
	EXPECT_EQ(-1, engine->init());
	_system.setDelayHook(nullptr);
	EXPECT_STREQ("Error", _system.windowCaption().c_str());
	EXPECT_EQ("No valid games were found in the specified directory.", shown);
}

} // namespace

namespace {

// The Atari ST demo of Elvira 1 is a slide show: pictures 9902 to 9905 in
// the whole screen, 9906 to 9917 in the room window, a second each, round
// and round until the player quits. Each picture's script notes its number
// in variable 10; its clear colour (its number less 9900) shows where it
// went: the whole screen, or the room window only.
TEST_F(AgosEngineTest, TheAtariDemoOfElvira1ShowsItsPicturesRoundAndRound) {
	const unsigned kSetVar = 52;
	VgaZoneFiles pictures;
	for (unsigned image = 9902; image <= 9917; image++)
		pictures.images.push_back({ (uint16_t)image, (uint16_t)(image - 9900),
			VgaScript(AGOS::kGameTypeElvira1).op(kSetVar).word(10).word(image).end().bytes() });
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdElvira1, Common::kPlatformAtariST, 0xC2);
	// The zone's effects, packed as the demo's sounds are.
	const std::vector<uint8_t> effects = crunch(std::vector<uint8_t>(64, 0x80));
	AGOS::AGOSEngine *e = start(row, nullptr,
		{ { "991.out", scriptsFile(pictures) }, { "992.out", imagesFile(pictures) }, { "993.out", effects } });
	ASSERT_NE(nullptr, e);
	struct Shown {
		unsigned image, screenColour;
		uint32 at;
	};
	std::vector<Shown> shown;
	_driver->setEveryWait([&] {
		const unsigned image = (uint16)e->readVariable(10);
		if (image && (shown.empty() || shown.back().image != image))
			shown.push_back({ image, e->getFrontBuf()[0], _system.getMillis() });
		if (shown.size() == 18 && _system.pendingEventCount() == 0)
			_driver->quit();
	});
	GameDriver::Result r = _driver->play({}, 60000);
	EXPECT_FALSE(r.hitLimit) << r.failure;
	ASSERT_GE(shown.size(), 18u);
	for (unsigned i = 0; i < 18; i++) {
		const unsigned image = 9902 + i % 16;
		EXPECT_EQ(image, shown[i].image) << i;
		// The last whole-screen picture stays round the room window.
		EXPECT_EQ(image <= 9905 ? image - 9900 : 5u, shown[i].screenColour) << image;
		if (i > 0) {
			EXPECT_GE(shown[i].at - shown[i - 1].at, 1000u) << image;
		}
	}
}

} // namespace

namespace {

// At start the engine takes the volumes and the music switch of the
// settings, and finds the game's files in its sub-folders one level down.
TEST_F(AgosEngineTest, StartUpTakesTheSoundSettingsAndLooksInTheGamesSubfolders) {
	TempGameDir dir("agos-folders");
	for (const char *name : { "voices/a.wav", "GFX/b.vga", "SPEECH/c.voc", "execute/d.bin", "gfx/deeper/e.vga" })
		dir.writeFile(name, std::vector<uint8_t>(4, 1));
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("path", Common::String((dir.path() + "/").c_str()), Common::ConfigManager::kTransientDomain);
	conf.set("sfx_volume", 100);
	conf.set("music_volume", 150);
	conf.set("music_mute", true);
	Audio::Mixer mixer;
	_system.setMixer(&mixer);
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon2));
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(100, mixer.getVolumeForSoundType(Audio::SFX));
	EXPECT_EQ(150, mixer.getVolumeForSoundType(Audio::Music));
	EXPECT_TRUE(e->musicPaused());
	EXPECT_FALSE(e->effectsPaused());
	for (const char *name : { "a.wav", "b.vga", "c.voc", "d.bin" })
		EXPECT_TRUE(Common::File::exists(name)) << name;
	EXPECT_FALSE(Common::File::exists("e.vga")) << "two levels down";
	e.reset();
	_system.setMixer(nullptr);
}

} // namespace

namespace {

// The emulated synthesisers play through the mixer: a system without one
// gives the game no music rather than a synthesiser with nowhere to play.
TEST_F(AgosEngineTest, WithoutAMixerTheGameHasNoMusicDriver) {
	resetEngineEnvironment();
	Common::ConfigManager::instance().set("music_driver", "adlib", Common::ConfigManager::kTransientDomain);
	_system.setMixer(nullptr);
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon1Dos));
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(329, e->musicIndexBase());
}

} // namespace

namespace {

// Before the start script the game queues its display step: every 5 VGA
// ticks in Simon 2, its display period in the other column games; The
// Feeble Files and the Puzzle Pack compose their frames on the tick.
TEST_F(AgosEngineTest, TheGameQueuesItsDisplayStepBeforeItsStartScript) {
	struct Case {
		const AGOS::AGOSGameDescription *row;
		int displayDelay;  // 0: no display step
	} cases[] = {
		{ elvira1Row(), 4 },
		{ simon1Row(), 1 },
		{ releaseRow(AGOS::kGameIdSimon2, Common::kPlatformPC), 5 },
		{ feebleRow(), 0 },
	};
	for (const Case &c : cases) {
		ASSERT_NE(nullptr, c.row);
		SCOPED_TRACE(c.row->desc.gameid);
		ReleaseFiles game(c.row);
		game.database.strings = { "" };
		game.database.item(2);
		game.extraFiles = { { "simon2.gme", bundleFile({}, 1) }, { "0081.VGA", std::vector<uint8_t>(16, 0) },
			{ "0082.VGA", std::vector<uint8_t>(16, 0) } };
		AGOS::AGOSEngine *e = start(c.row, nullptr, game.files());
		ASSERT_NE(nullptr, e);
		int displaySteps = -1, delay = 0;
		_driver->setEveryWait([&] {
			if (displaySteps >= 0)
				return;
			displaySteps = 0;
			for (const AGOS::VgaTimer *t = e->vgaTimers(); t->delay; t++) {
				if (t->type == AGOS::kDisplayEvent) {
					displaySteps++;
					delay = t->delay;
				}
			}
			_driver->quit();
		});
		_driver->play({}, 5000);
		EXPECT_EQ(c.displayDelay ? 1 : 0, displaySteps);
		// Seen at the first wait, before the step has been counted down.
		EXPECT_EQ(c.displayDelay, delay);
	}
}

} // namespace
