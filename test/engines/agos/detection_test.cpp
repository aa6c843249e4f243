// The plugin: game list, release table, detection and the engine classes.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "engines/agos/agos.h"
#include "engines/agos/detection.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <map>
#include <memory>
#include <string.h>

using namespace AGOSFixture;

namespace {

// Exercises the AGOS plugin through the record it registers, whose function pointers look up an
// id, detect games in a file list and create an engine. The helper lists a real directory and
// passes it to the detector, so a result depends on the files a test wrote and on the release
// table in force at that moment. That table is shared state: one test selects it explicitly, and
// another has ReleaseFixture set up one row and its files before detecting and starting each game.
GameList detectIn(const std::string &path) {
	std::unique_ptr<EnginePluginRecord> record(AGOS::registerPlugin());
	FilesystemNodeList files;
	FilesystemNode(Common::String(path.c_str())).listDir(files, FilesystemNode::kListAll);
	return record->_df(files);
}

TEST(AgosDetectionTest, ThePluginListsTheTenGamesAndTheOldIds) {
	std::unique_ptr<EnginePluginRecord> record(AGOS::registerPlugin());
	EXPECT_STREQ("AGOS", record->_name);
	// Fatal on a mismatch, because the fixed indexes 0 and 9 below need all ten entries.
	ASSERT_EQ(10u, record->_games.size());
	EXPECT_EQ("elvira1", record->_games[0].gameid());
	EXPECT_EQ("Elvira - Mistress of the Dark", record->_games[0].description());
	EXPECT_EQ("swampy", record->_games[9].gameid());
	EXPECT_EQ("NoPatience", record->_qf("puzzle").description());
	// A retired id still yields an entry with a description, whereas an unknown one yields an
	// entry with an empty id.
	EXPECT_EQ("Obsolete game ID", record->_qf("simon2mac").description());
	EXPECT_EQ("", record->_qf("monkey").gameid());
}

TEST(AgosDetectionTest, TheReleaseTableHoldsEveryReleaseButOnlyTwoCanBeRecognised) {
	int rows = 0, recognisable = 0;
	std::map<int, int> rowsPerType;
	const AGOS::AGOSGameDescription *e1Dos = nullptr;
	// The row without a gameid ends the table and is not counted.
	for (const AGOS::AGOSGameDescription *r = AGOS::releaseTable(); r->desc.gameid; r++, rows++) {
		rowsPerType[r->gameType]++;
		bool all = true;
		for (int f = 0; r->desc.files[f].fileName; f++) {
			// One file without an md5 is enough to make the whole row unrecognisable.
			all = all && r->desc.files[f].md5;
			EXPECT_EQ(-1, r->desc.files[f].fileSize);
		}
		if (all) {
			recognisable++;
			if (r->gameType == AGOS::kGameTypeElvira1)
				e1Dos = r;
		}
		// The detector's demo flag marks the demos; the engine's demo feature
		// only those with demo-only behaviour.
		EXPECT_EQ(strstr(r->desc.extra, "Demo") != nullptr, !!(r->desc.flags & Common::kDetectionEntryDemo)) << r->desc.gameid;
		if (r->features & AGOS::kFeatureDemo) {
			EXPECT_TRUE(r->desc.flags & Common::kDetectionEntryDemo) << r->desc.gameid;
		}
	}
	EXPECT_EQ(89, rows);
	EXPECT_EQ(2, recognisable);
	// These four types make up 64 of the 89 rows; the other 25 are checked only through the total.
	EXPECT_EQ(8, rowsPerType[AGOS::kGameTypeElvira1]);
	EXPECT_EQ(31, rowsPerType[AGOS::kGameTypeSimon1]);
	EXPECT_EQ(19, rowsPerType[AGOS::kGameTypeSimon2]);
	EXPECT_EQ(6, rowsPerType[AGOS::kGameTypePuzzlePack]);
	ASSERT_TRUE(e1Dos);
	EXPECT_EQ(Common::kPlatformPC, e1Dos->desc.platform);
	EXPECT_EQ(Common::EN_ANY, e1Dos->desc.language);
	EXPECT_STREQ("tbllist", e1Dos->desc.files[3].fileName);
}

TEST(AgosDetectionTest, FilesWithTheNamesButNotTheContentsOfAReleaseAreNoGame) {
	TempGameDir dir("agos");
	// The names are real but each file is 64 bytes of value 1, so only the contents can rule a
	// release out.
	for (const char *name : { "gamepc", "icon.dat", "start", "tbllist", "Gdimp", "Gjumble", "game22", "save.999" })
		dir.writeFile(name, std::vector<uint8_t>(64, 1));
	AGOS::useDetectionTable(nullptr);
	EXPECT_EQ(0u, detectIn(dir.path()).size());
}

TEST(AgosDetectionTest, EachGameIsDetectedThroughItsRowAndCreatesItsClass) {
	struct Case {
		int gameId;
		const char *id;
		// A cast to a base class also succeeds for its descendants, so the first six checks also
		// require the cast to the next class down to fail. A Simon 2 engine, for instance, passes
		// as AGOSEngine_Simon1, and only the failed cast to AGOSEngine_Simon2 proves a plain Simon
		// 1 engine.
		bool (*isClass)(Engine *);
	} cases[] = {
		{ AGOS::kGameIdElvira1, "elvira1", [](Engine *e) { return !dynamic_cast<AGOS::AGOSEngine_Elvira2 *>(e) && dynamic_cast<AGOS::AGOSEngine_Elvira1 *>(e); } },
		{ AGOS::kGameIdElvira2, "elvira2", [](Engine *e) { return !dynamic_cast<AGOS::AGOSEngine_Waxworks *>(e) && dynamic_cast<AGOS::AGOSEngine_Elvira2 *>(e); } },
		{ AGOS::kGameIdWaxworks, "waxworks", [](Engine *e) { return !dynamic_cast<AGOS::AGOSEngine_Simon1 *>(e) && dynamic_cast<AGOS::AGOSEngine_Waxworks *>(e); } },
		{ AGOS::kGameIdSimon1Dos, "simon1", [](Engine *e) { return !dynamic_cast<AGOS::AGOSEngine_Simon2 *>(e) && dynamic_cast<AGOS::AGOSEngine_Simon1 *>(e); } },
		{ AGOS::kGameIdSimon2, "simon2", [](Engine *e) { return !dynamic_cast<AGOS::AGOSEngine_Feeble *>(e) && dynamic_cast<AGOS::AGOSEngine_Simon2 *>(e); } },
		{ AGOS::kGameIdFeeble, "feeble", [](Engine *e) { return !dynamic_cast<AGOS::AGOSEngine_PuzzlePack *>(e) && dynamic_cast<AGOS::AGOSEngine_Feeble *>(e); } },
		{ AGOS::kGameIdDimp, "dimp", [](Engine *e) { return dynamic_cast<AGOS::AGOSEngine_PuzzlePack *>(e) != nullptr; } },
		{ AGOS::kGameIdJumble, "jumble", [](Engine *e) { return dynamic_cast<AGOS::AGOSEngine_PuzzlePack *>(e) != nullptr; } },
		{ AGOS::kGameIdPuzzle, "puzzle", [](Engine *e) { return dynamic_cast<AGOS::AGOSEngine_PuzzlePack *>(e) != nullptr; } },
		{ AGOS::kGameIdSwampy, "swampy", [](Engine *e) { return dynamic_cast<AGOS::AGOSEngine_PuzzlePack *>(e) != nullptr; } },
	};
	for (const Case &c : cases) {
		TempGameDir dir("agos");
		const AGOS::AGOSGameDescription *like = releaseRow(c.gameId);
		ASSERT_TRUE(like) << c.id;
		// Has to exist before detection runs, since the directory is empty until the fixture fills
		// it.
		ReleaseFixture release(*like, dir);
		const GameList found = detectIn(dir.path());
		ASSERT_EQ(1u, found.size()) << c.id;
		EXPECT_EQ(c.id, found[0].gameid());

		release.configure(c.id);
		// Locals are destroyed in reverse order, so the driver goes before the system it was
		// given, and the fixture and directory outlive both.
		TestSystem system;
		GameDriver driver(system);
		Engine *engine = driver.start(AGOS::registerPlugin, dir.path());
		ASSERT_NE(nullptr, engine) << c.id << ": " << driver.lastError();
		EXPECT_TRUE(c.isClass(engine)) << c.id;
		// Tells apart the four puzzle games, which share one class and so pass the same class
		// check.
		EXPECT_EQ(c.gameId, static_cast<AGOS::AGOSEngine *>(engine)->getGameId());
	}
}

TEST(AgosDetectionDeathTest, AnOldIdIsKnownButCreatesNoEngine) {
	resetEngineEnvironment();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("simon2mac");
	// The domain must be active before the next call, which names no domain and so writes to the
	// active one.
	conf.setActiveDomain("simon2mac");
	conf.set("gameid", "simon2mac");
	std::unique_ptr<EnginePluginRecord> record(AGOS::registerPlugin());
	TestSystem system;
	Engine *engine = nullptr;
	// The statement runs in a child process, so the exit does not end the test run and engine
	// stays null here.
	EXPECT_DEATH(record->_ef(&system, &engine), "AGOS engine created with invalid gameid");
}

} // namespace
