// The plugin: its games, the variant table and the engine it makes.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/md5.h"
#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/support/game_driver.h"

#include <memory>
#include <stdio.h>
#include <string.h>

namespace {


// Passes a made-up file off as a known release. writeRelease() must come first, since it puts the
// file in place and pairs its checksum with the release's; create() then makes the engine that
// detection finds for it.
struct DetectionTest : public ::testing::Test {
	// The body runs before the members are destroyed, so the registered pointer into fixtureMd5 is
	// withdrawn while the string still exists.
	~DetectionTest() override { Kyra::setTestChecksum(nullptr, nullptr); }

	// A file standing in for the release whose checksum is releaseMd5.
	void writeRelease(const char *name, const char *releaseMd5, size_t size = 1048576 + 100) {
		std::vector<byte> data(size);
		for (size_t i = 0; i < size; ++i)
			data[i] = (byte)(i * 7 + 3);
		rig.game.writeFile(name, data);
		// Only the first megabyte counts.
		data.back() ^= 0xFF;
		// The file on disk holds the unflipped last byte, yet the checksum still fits, because
		// that byte lies past the first 1048576. With a size of 1048576 or less the flip would
		// change the hashed part and the release would not be recognised.
		fixtureMd5 = md5OfFirstMegabyte(data);
		Kyra::setTestChecksum(releaseMd5, fixtureMd5.c_str());
	}

	// Takes its input through the transient settings. A null language leaves that setting as it
	// was. On failure the result is empty and lastError holds the reason.
	std::unique_ptr<Kyra::KyraEngine> create(const char *gameid, const char *language = nullptr) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("gameid", gameid, Common::ConfigManager::kTransientDomain);
		if (language)
			conf.set("language", language, Common::ConfigManager::kTransientDomain);
		StaticPlugin plugin(Kyra::registerPlugin());
		Engine *engine = nullptr;
		lastError = plugin.createInstance(&rig.system, &engine);
		// The cast is unchecked, so tests that care about the engine's class ask with
		// dynamic_cast.
		return std::unique_ptr<Kyra::KyraEngine>(static_cast<Kyra::KyraEngine *>(engine));
	}

	KyraRig rig;
	std::string fixtureMd5;
	PluginError lastError = kPluginNoError;
};

TEST_F(DetectionTest, ThePluginListsTheThreeGames) {
	std::unique_ptr<EnginePluginRecord> record(Kyra::registerPlugin());
	EXPECT_STREQ("Zuvevo zi Zezedivu Vizazo", record->_name);
	ASSERT_EQ(3u, record->_games.size());
	const char *const ids[] = { "kyra1", "kyra2", "kyra3" };
	const char *const names[] = { "The Legend of Kyrandia", "The Legend of Kyrandia: The Hand of Fate",
	                              "The Legend of Kyrandia: Malcolm's Revenge" };
	for (int i = 0; i < 3; ++i) {
		EXPECT_EQ(ids[i], record->_games[i].gameid());
		EXPECT_EQ(names[i], record->_games[i].description());
		EXPECT_EQ(names[i], record->_qf(ids[i]).description());
	}
	// An unknown id gives an entry with an empty gameid.
	EXPECT_EQ("", record->_qf("queen").gameid());
}

TEST_F(DetectionTest, TheTableHoldsTheTwentyTwoVariants) {
	int rows = 0, demos = 0, doubleResolution = 0;
	// A row with a null gameid ends the table and is not counted.
	for (const Kyra::KyraGameDescription *r = Kyra::detectionTable(); r->desc.gameid; ++r, ++rows) {
		// The rows leave language and platform open at -1; an engine made from a row carries the
		// detected values instead.
		EXPECT_EQ(-1, r->flags.lang);
		EXPECT_EQ(-1, r->flags.platform);
		EXPECT_EQ(r->flags.demo, (r->desc.flags & Common::kDetectionEntryDemo) != 0);
		demos += r->flags.demo;
		doubleResolution += r->flags.doubleResolution;
		// The fifth character tells the game, counted from zero: "kyra2" has '2' there, which
		// gives 1.
		const int game = r->desc.gameid[4] - '1';
		EXPECT_EQ(game, r->flags.gameNumber) << rows;
	}
	EXPECT_EQ(22, rows);
	EXPECT_EQ(2, demos);
	EXPECT_EQ(1, doubleResolution);
}

TEST_F(DetectionTest, AFloppyReleaseIsTheFirstGameInEnglishOnDos) {
	writeRelease("gemcut.emc", "3c244298395520bb62b5edfe41688879");
	const GameList games = GameDriver::detect(Kyra::registerPlugin, rig.game.path());
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("kyra1", games[0].gameid());
	EXPECT_EQ(Common::EN_ANY, games[0].language());
	EXPECT_EQ(Common::kPlatformPC, games[0].platform());

	std::unique_ptr<Kyra::KyraEngine> engine = create("kyra1");
	ASSERT_TRUE(engine);
	EXPECT_EQ(Common::EN_ANY, engine->gameFlags().lang);
	EXPECT_EQ(Common::kPlatformPC, engine->gameFlags().platform);
	EXPECT_EQ(Kyra::kGameKyra1, engine->gameFlags().gameNumber);
	EXPECT_TRUE(dynamic_cast<Kyra::KyraEngine_v1 *>(engine.get()));
}

TEST_F(DetectionTest, TheLanguageSettingPicksAmongRowsSharingAFile) {
	writeRelease("TWMUSIC.PAK", "e53bca3a3e3fb49107d59463ec387a59");
	// Both rows match the same name and checksum, so the file alone cannot decide between them.
	EXPECT_EQ(2u, GameDriver::detect(Kyra::registerPlugin, rig.game.path()).size());
	struct Case {
		const char *language;
		int32 expected;
		bool doubleResolution;
	};
	// The choice changes more than the language: only the Japanese row has double resolution.
	const Case cases[] = { { "en", Common::EN_ANY, false }, { "jp", Common::JA_JPN, true } };
	for (const Case &c : cases) {
		std::unique_ptr<Kyra::KyraEngine> engine = create("kyra1", c.language);
		ASSERT_TRUE(engine) << c.language;
		EXPECT_EQ(c.expected, engine->gameFlags().lang) << c.language;
		EXPECT_EQ(Common::kPlatformFMTowns, engine->gameFlags().platform);
		EXPECT_EQ(c.doubleResolution, engine->gameFlags().doubleResolution) << c.language;
		EXPECT_TRUE(engine->gameFlags().altShapeHeader);
	}
}

TEST_F(DetectionTest, TheLaterGamesGetTheirOwnEngines) {
	writeRelease("FATE.PAK", "28cbad1c5bf06b2d3825ae57d760d032");
	std::unique_ptr<Kyra::KyraEngine> engine = create("kyra2", "fr");
	ASSERT_TRUE(engine);
	EXPECT_TRUE(dynamic_cast<Kyra::KyraEngine_v2 *>(engine.get()));
	EXPECT_EQ(Common::FR_FRA, engine->gameFlags().lang);
	EXPECT_EQ(Kyra::kGameKyra2, engine->gameFlags().gameNumber);
}

// The rows' own flags reach the engine: the third game speaks, the demo
// rows are demos.
TEST_F(DetectionTest, TheEngineGetsTheFlagsOfItsRow) {
	struct Case {
		const char *file, *md5, *gameid, *language;
		int32 lang;
		bool demo, speech;
		int gameNumber;
	};
	const Case cases[] = {
		{ "ONETIME.PAK", "3833ff312757b8e6147f464cca0a6587", "kyra3", "de", Common::DE_DEU, false, true, Kyra::kGameKyra3 },
		{ "DEMO1.WSA", "fb722947d94897512b13b50cc84fd648", "kyra1", "en", Common::EN_ANY, true, false, Kyra::kGameKyra1 },
		{ "GENERAL.PAK", "35825783e5b60755fd520360079f9c15", "kyra2", "en", Common::EN_ANY, true, false, Kyra::kGameKyra2 },
	};
	for (const Case &c : cases) {
		writeRelease(c.file, c.md5);
		// Each case names its language, as the setting of the pass before would otherwise still
		// apply.
		std::unique_ptr<Kyra::KyraEngine> engine = create(c.gameid, c.language);
		ASSERT_TRUE(engine) << c.file;
		EXPECT_EQ(c.lang, engine->gameFlags().lang) << c.file;
		EXPECT_EQ(c.demo, engine->gameFlags().demo) << c.file;
		EXPECT_EQ(c.speech, engine->gameFlags().speech) << c.file;
		EXPECT_EQ(c.gameNumber, engine->gameFlags().gameNumber) << c.file;
		if (c.gameNumber == Kyra::kGameKyra3) {
			EXPECT_TRUE(dynamic_cast<Kyra::KyraEngine_v3 *>(engine.get()));
		}
		// The engine goes before its file, and the file before the next pass, so each pass finds a
		// single release.
		engine.reset();
		remove((rig.game.path() + "/" + c.file).c_str());
	}
}

TEST_F(DetectionTest, WithoutAMatchingFileNoEngineIsMade) {
	// No checksum is substituted in this test, so the content has to match by itself, and 100
	// bytes of value 1 match no row.
	rig.game.writeFile("GEMCUT.EMC", std::vector<byte>(100, 1));
	EXPECT_EQ(0u, GameDriver::detect(Kyra::registerPlugin, rig.game.path()).size());
	EXPECT_FALSE(create("kyra1"));
	// create() in the check above sets this, so the two checks must stay in this order.
	EXPECT_EQ(kPluginNoGameData, lastError);
}

// With eight flags to a byte, flag 10 is bit 2 of byte 1.
TEST(KyraEngineTest, GameFlagsAreBitsOfTheFlagBytes) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.engine(KyraRig::flags());
	EXPECT_EQ(0, e.queryGameFlag(10));
	EXPECT_EQ(1, e.setGameFlag(10));
	EXPECT_EQ(1, e.queryGameFlag(10));
	EXPECT_EQ(0, e.queryGameFlag(11));
	// Flag 2 is the same bit one byte lower, so it would read as set if the byte index were
	// ignored.
	EXPECT_EQ(0, e.queryGameFlag(2));
	// The last flag: bit 7 of byte 68, the end of the 69 bytes that 552 flags take.
	EXPECT_EQ(1, e.setGameFlag(551));
	EXPECT_EQ(1, e.queryGameFlag(551));
	EXPECT_EQ(0, e.resetGameFlag(10));
	EXPECT_EQ(0, e.queryGameFlag(10));
	// Outside the 552 flags: nothing stored, nothing read.
	e.setGameFlag(552);
	e.setGameFlag(-1);
	EXPECT_EQ(0, e.queryGameFlag(552));
	EXPECT_EQ(0, e.queryGameFlag(-1));
}

} // End of anonymous namespace
