// Recognising the Gob releases in a directory and making the engine.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/gob/detection.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "sound/mixer.h"
#include "test/engines/gob/stk_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

namespace {

TestSystem &gobSystem() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(320, 200);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

void writeFiles(TempGameDir &dir, const std::vector<std::string> &names) {
	for (const std::string &name : names)
		dir.writeFile(name, name == "intro.stk" ? GobFixture::writeStk(GobFixture::StkArchive()) : GobFixture::Bytes());
}

void configureTarget(const TempGameDir &dir, const char *gameid) {
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("gobtest");
	conf.setActiveDomain("gobtest");
	conf.set("gameid", gameid, "gobtest");
	conf.set("path", dir.path().c_str(), "gobtest");
}

TEST(GobDetection, FileNamesAloneNameTheRelease) {
	struct Case {
		std::vector<std::string> files;
		const char *target;      // the proposed target name, the release's id
		bool found;
	} cases[] = {
		{ { "intro.stk", "gob.lic" }, "gob1cd", true },
		{ { "intro.stk" }, "gob2", true },
		{ { "intro.stk", "disk1.stk", "disk2.stk", "disk3.stk", "disk4.stk" }, "gob1", true },
		{ { "intro.stk", "gobnew.lic" }, "gob2cd", true },
		{ { "intro.stk", "imd.itk" }, "gob3", true },
		{ { "intro.stk", "mus_gob3.lic" }, "gob3cd", true },
		{ { "intro.stk", "scaa.imd", "scba.imd", "scbf.imd" }, "bargon", true },
		{ { "gob.lic" }, "", false },
	};
	for (const Case &c : cases) {
		TempGameDir dir("gob");
		writeFiles(dir, c.files);
		resetEngineEnvironment(dir.path());
		GameList games = GameDriver::detect(Gob::registerPlugin, dir.path());
		if (!c.found) {
			EXPECT_TRUE(games.empty()) << c.files[0];
			continue;
		}
		ASSERT_EQ(1u, games.size()) << c.target;
		EXPECT_STREQ("gob", games[0].gameid().c_str()) << c.target;
		EXPECT_STREQ(c.target, games[0].getVal("preferredtarget").c_str());
		if (std::string(c.target) != "bargon")
			EXPECT_NE(std::string::npos, std::string(games[0].description().c_str()).find("unknown")) << c.target;
	}
}

TEST(GobDetection, TheTableKeepsItsReleasesAndNeverMatchesUnrecordedData) {
	const Gob::GOBGameDescription *rows = Gob::gameDescriptions();
	ASSERT_EQ(77, Gob::gameDescriptionCount());
	struct Row {
		int index;
		const char *gameid;
		uint32 features;
		const char *start;
		int32 platform;
	} expected[] = {
		{ 0, "gob1", 0x41, "intro", Common::kPlatformPC },
		{ 23, "gob2", 0x02, "intro", Common::kPlatformMacintosh },
		{ 36, "gob2", 0x02, "usa", Common::kPlatformPC },
		{ 49, "ween", 0x02, "show", Common::kPlatformPC },
		{ 51, "bargon", 0x10, "intro", Common::kPlatformPC },
		{ 62, "gob3", 0x04, "menu", Common::kPlatformAmiga },
		{ 64, "gob3cd", 0x24, "intro", Common::kPlatformPC },
		{ 76, "woodruff", 0x08, "intro", Common::kPlatformPC },
	};
	for (const Row &r : expected) {
		EXPECT_STREQ(r.gameid, rows[r.index].desc.gameid) << r.index;
		EXPECT_EQ(r.features, rows[r.index].features) << r.index;
		EXPECT_STREQ(r.start, rows[r.index].startTotBase) << r.index;
		EXPECT_EQ(r.platform, rows[r.index].desc.platform) << r.index;
	}
	// A row without a recorded checksum must not take any "intro.stk": each
	// one names a checksum, and the demo rows carry the demo flag.
	for (int i = 0; i < Gob::gameDescriptionCount(); i++) {
		EXPECT_NE(nullptr, rows[i].desc.files[0].md5) << i;
		const bool demo = rows[i].desc.extra && std::string(rows[i].desc.extra).find("emo") != std::string::npos;
		EXPECT_EQ(demo, (rows[i].desc.flags & Common::kDetectionEntryDemo) != 0) << i;
	}
}

TEST(GobEngineStart, ObsoleteIdsAreRewrittenAndMissingDataRefused) {
	{
		TempGameDir dir("gob");
		writeFiles(dir, { "intro.stk", "gob.lic" });
		configureTarget(dir, "gob1");
		GameDriver driver(gobSystem());
		Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
		ASSERT_NE(nullptr, engine) << driver.lastError();
		EXPECT_STREQ("gob", Common::ConfigManager::instance().get("gameid", "gobtest").c_str());
		EXPECT_EQ(0x21u, engine->_features);
		EXPECT_STREQ("intro.tot", engine->_startTot.c_str());
		EXPECT_EQ(0x13, engine->_global->_videoMode);
		EXPECT_EQ(0x400D, engine->_global->_soundFlags);
		driver.endEngine();
	}
	{
		TempGameDir dir("gob");
		configureTarget(dir, "gob");
		StaticPlugin plugin(Gob::registerPlugin());
		Engine *engine = nullptr;
		EXPECT_EQ(kPluginNoGameData, plugin.createInstance(&gobSystem(), &engine));
		EXPECT_EQ(nullptr, engine);
	}
}

TEST(GobEngineStart, TheConfiguredLanguageMapsToTheGameCode) {
	struct Case {
		const char *language; // null: not configured
		int32 platform;
		int16 code;
		int16 reportedMode;
	} cases[] = {
		{ "ru", Common::kPlatformPC, 0, 0x13 },
		{ "jp", Common::kPlatformPC, 2, 0x13 },
		{ "de", Common::kPlatformPC, 1, 0x13 },
		{ "us", Common::kPlatformPC, 5, 0x13 },
		{ "hb", Common::kPlatformPC, 8, 0x13 },
		{ nullptr, Common::kPlatformPC, 2, 0x13 },
	};
	for (const Case &c : cases) {
		TempGameDir dir("gob");
		writeFiles(dir, { "intro.stk", "gob.lic" });
		configureTarget(dir, "gob");
		if (c.language)
			Common::ConfigManager::instance().set("language", c.language, "gobtest");
		GameDriver driver(gobSystem());
		Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
		ASSERT_NE(nullptr, engine) << driver.lastError();
		EXPECT_EQ(c.code, engine->_global->_language) << (c.language ? c.language : "none");
		EXPECT_EQ(c.code, engine->_global->_requestedLanguage);
		EXPECT_EQ(c.reportedMode, engine->_global->_reportedVideoMode);
		driver.endEngine();
	}
}

TEST(GobEngineStartDeathTest, LaterVersionsStopWithAClearError) {
	TempGameDir dir("gob");
	writeFiles(dir, { "intro.stk" });
	configureTarget(dir, "gob");
	GameDriver driver(gobSystem());
	EXPECT_DEATH(driver.start(Gob::registerPlugin, dir.path()), "version-2 games are not supported yet");
}

TEST(GobEngineDeathTest, UnsupportedVideoModesAreFatal) {
	TempGameDir dir("gob");
	writeFiles(dir, { "intro.stk", "gob.lic" });
	configureTarget(dir, "gob");
	GameDriver driver(gobSystem());
	Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
	ASSERT_NE(nullptr, engine);
	engine->validateVideoMode(0x13);
	engine->validateVideoMode(0x14);
	EXPECT_DEATH(engine->validateVideoMode(0x12), "Video mode 0x12 is not supported!");
}

} // End of anonymous namespace
