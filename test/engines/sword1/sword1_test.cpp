// Detection, the data-file check and the start of the engine, through the
// plugin on the headless system.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string>

using namespace Sword1Fixture;

namespace {

std::string gameIdOf(Release release) {
	static const char *const ids[] = { "sword1", "sword1demo", "sword1mac", "sword1macdemo" };
	return ids[release];
}

class Sword1EngineTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		_system.setEventManager(nullptr);
		_files.clusters.resource(0x04000005) = { 1, 2, 3, 4 };
	}
	void TearDown() override {
		_driver.endEngine();
		Common::File::resetDefaultDirectories();
	}

	void configure(const std::string &gameid) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain(gameid.c_str());
		conf.setActiveDomain(gameid.c_str());
		conf.set("gameid", gameid.c_str(), Common::ConfigManager::kTransientDomain);
		// The program ends the path with a separator.
		conf.set("path", (_game.path() + "/").c_str(), Common::ConfigManager::kTransientDomain);
	}

	// Starts the engine over the files; its warnings come back in warnings.
	Sword1::SwordEngine *start(const std::string &gameid, bool captureWarnings = true) {
		writeGameFiles(_game, _files);
		configure(gameid);
		if (captureWarnings)
			testing::internal::CaptureStderr();
		Engine *e = _driver.start(Sword1::registerPlugin, _game.path());
		if (captureWarnings)
			_warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(nullptr, e) << _driver.lastError();
		return static_cast<Sword1::SwordEngine *>(e);
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	GameDriver _driver{ _system };
	GameFiles _files;
	std::string _warnings;
};

} // End of anonymous namespace

TEST(Sword1Plugin, ListsAndFindsTheFourGames) {
	std::unique_ptr<EnginePluginRecord> record(Sword1::registerPlugin());
	ASSERT_EQ(4u, record->_games.size());
	EXPECT_EQ("sword1macdemo", record->_games[3].gameid());
	EXPECT_EQ("Broken Sword 1: The Shadow of the Templars (Demo)", record->_games[1].description());
	EXPECT_EQ("sword1mac", record->_qf("SWORD1MAC").gameid());
	EXPECT_EQ("", record->_qf("sword2").gameid());
}

TEST_F(Sword1EngineTest, DetectionTellsTheReleasesByTheirFiles) {
	struct Case {
		const char *name;
		std::vector<std::string> files;
		std::string folder;
		const char *gameid;  // null: nothing detected
	} cases[] = {
		{ "PC full", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu" }, "", "sword1" },
		{ "PC demo", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu", "cows.mad" }, "", "sword1demo" },
		{ "Mac full", { "swordres.rif", "general.clm", "compacts.clm", "scripts.clm", "paris2.clm" }, "", "sword1mac" },
		{ "Mac without paris2", { "swordres.rif", "general.clm", "compacts.clm", "scripts.clm" }, "", "sword1macdemo" },
		{ "Mac demo", { "swordres.rif", "scripts.clm" }, "", "sword1macdemo" },
		{ "upper-case names", { "SWORDRES.RIF", "GENERAL.CLU", "COMPACTS.CLU", "SCRIPTS.CLU" }, "", "sword1" },
		{ "in clusters", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu" }, "Clusters", "sword1" },
		{ "in speech", { "swordres.rif", "scripts.clm" }, "SPEECH", "sword1macdemo" },
		{ "in another folder", { "swordres.rif", "general.clu", "compacts.clu", "scripts.clu" }, "data", nullptr },
		{ "two levels deep", { "swordres.rif", "scripts.clm" }, "clusters/clusters", nullptr },
		{ "no description", { "general.clu", "compacts.clu", "scripts.clu" }, "", nullptr },
		{ "description alone", { "swordres.rif" }, "", nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_game.clear();
		for (const std::string &f : c.files)
			_game.writeFile((c.folder.empty() ? "" : c.folder + "/") + f, std::vector<byte>(4, 0));
		const GameList games = GameDriver::detect(Sword1::registerPlugin, _game.path());
		if (!c.gameid) {
			EXPECT_EQ(0u, games.size());
			continue;
		}
		ASSERT_EQ(1u, games.size());
		EXPECT_EQ(c.gameid, games[0].gameid());
	}
}

TEST_F(Sword1EngineTest, TheDataFileCheckWarnsAboutWhatWillNotWork) {
	struct Case {
		const char *name;
		Release release;
		const char *startAs;
		std::set<std::string> leaveOut;
		std::vector<std::string> extra;
		const char *warning;    // expected in the warnings; null: none of the list below
		bool fromCd;
	} cases[] = {
		{ "full game without speech", kPcFull, "sword1", {}, {}, "Unable to find the speech files.", false },
		{ "only the CD 2 speech", kPcFull, "sword1", {}, { "speech2.cl3" }, "speech file from CD 1.", false },
		{ "only the CD 1 speech", kPcFull, "sword1", {}, { "speech1.clv" }, "speech file from CD 2.", false },
		{ "both speech clusters", kPcFull, "sword1", {}, { "speech1.clu", "speech2.clu" }, nullptr, false },
		{ "no CD 2 data at all", kPcFull, "sword1", { "ireland.clu", "scotland.clu", "spain.clu", "syria.clu", "train.clu" },
		  { "speech1.clu", "speech2.clu" }, "CD2 data files not found.", true },
		{ "demo files started as the Mac demo", kMacDemo, "sword1macdemo", {}, {},
		  "looks like a demo version but you are starting it as a full version", false },
		{ "full data started as the demo", kPcFull, "sword1demo", {}, { "speech1.clu", "speech2.clu" },
		  "looks like a full version but you are starting it as a demo version", false },
		{ "the demo without paris2 or speech", kPcDemo, "sword1demo", {}, {}, nullptr, false },
		{ "Mac full game", kMacFull, "sword1mac", {}, { "speech1.clu", "speech2.clu" }, nullptr, false },
	};
	const char *const anyWarning[] = { "Unable to find", "CD2 data files", "looks like", "files missing" };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_driver.endEngine();
		_game.clear();
		_files.release = c.release;
		_files.leaveOut = c.leaveOut;
		_files.extra = c.extra;
		Sword1::SwordEngine *e = start(c.startAs);
		ASSERT_NE(nullptr, e);
		if (c.warning) {
			EXPECT_NE(std::string::npos, _warnings.find(c.warning)) << _warnings;
		} else {
			for (const char *w : anyWarning)
				EXPECT_EQ(std::string::npos, _warnings.find(w)) << _warnings;
		}
		EXPECT_EQ(c.fromCd, Sword1::SwordEngine::_state.fromCd);
		EXPECT_EQ(std::string(c.startAs) == "sword1demo", Sword1::SwordEngine::_state.isDemo);
		EXPECT_EQ(c.release == kMacFull || c.release == kMacDemo, e->_resMan->isBigEndian());
	}
}

TEST_F(Sword1EngineTest, AMissingCd2FileIsShownInADialogAndTheGameStarts) {
	_files.leaveOut = { "ireland.clu" };
	_files.extra = { "speech1.clu", "speech2.clu" };
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	EXPECT_NE(std::string::npos, _warnings.find("1 files missing"));
	EXPECT_NE(std::string::npos, _warnings.find("The file \"ireland.clu\" is missing.\nEven though"));
	EXPECT_NE(std::string::npos, _warnings.find("Please copy the file from CD 2 and start the game again."));
}

TEST_F(Sword1EngineTest, MissingEssentialFilesEndTheProgramWithTheirMessage) {
	struct Case {
		const char *name;
		Release release;
		const char *startAs;
		std::set<std::string> leaveOut;
		const char *message;
	} cases[] = {
		{ "one file", kPcFull, "sword1", { "scripts.clu" },
		  "The file \"scripts.clu\" is missing and the game doesn't work without it.\nPlease copy it from CD 1" },
		{ "two files", kPcFull, "sword1", { "scripts.clu", "general.clu" },
		  "2 important files are missing, the game can't start without them.\nPlease copy these files from "
		  "their corresponding CDs:\n\"general.clu\" \\(CD 1\\)\n\"scripts.clu\" \\(CD 1\\)" },
		{ "a demo file of the demo", kPcDemo, "sword1demo", { "cows.mad" }, "The file \"cows.mad\" is missing and" },
		{ "Mac description", kMacFull, "sword1mac", { "swordres.rif" }, "The file \"swordres.rif\" is missing and" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_game.clear();
		_files.release = c.release;
		_files.leaveOut = c.leaveOut;
		_files.extra.clear();
		if (c.release != kPcDemo)
			_files.extra = { "speech1.clu", "speech2.clu" };
		EXPECT_DEATH({
			_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
			start(c.startAs, false);
		}, c.message);
	}
}

TEST_F(Sword1EngineTest, SettingsAreReadAtTheStart) {
	struct Case {
		const char *name;
		int musicVolume;
		const char *language;
		uint32 expectedMusic;
		int expectedLanguage;
	} cases[] = {
		{ "loud music, German", 300, "de", 255, 2 },
		{ "negative volume", -1, "br", 255, 6 },
		{ "quiet, unknown language", 100, "xx", 100, 0 },
		{ "Czech", 254, "cz", 254, 5 },
	};
	_files.extra = { "speech1.clu", "speech2.clu" };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_driver.endEngine();
		configure("sword1");
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("music_volume", c.musicVolume);
		conf.set("language", c.language);
		conf.set("subtitles", true);
		Sword1::SwordEngine *e = start("sword1");
		ASSERT_NE(nullptr, e);
		EXPECT_EQ(c.expectedMusic, e->_musicVolume);
		EXPECT_EQ(c.expectedLanguage, Sword1::SwordEngine::_state.language);
		EXPECT_TRUE(Sword1::SwordEngine::_state.showText);
		EXPECT_EQ(Sword1::PANEL_NEW_GAME, Sword1::SwordEngine::_state.panelMode);
	}
}

TEST_F(Sword1EngineTest, ClustersAreFoundInTheirFolderAndTheWindowsQuitEndsTheGame) {
	_files.clusterFolder = "CLUSTERS";
	_files.extra = { "speech1.clu", "speech2.clu" };
	Sword1::SwordEngine *e = start("sword1");
	ASSERT_NE(nullptr, e);
	const byte *data = (const byte *)e->_resMan->acquireData(0x04000005);
	EXPECT_EQ(3, data[2]);
	e->_resMan->release(0x04000005);
	const GameDriver::Result r = _driver.play({ _driver.after(500, [&] { _driver.quit(); }) }, 5000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(Sword1::SwordEngine::_state.mustQuit);
}
