// The plugin: its game list, the detection table and the engine factory.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/codes.h"
#include "common/fs.h"
#include "common/md5.h"
#include "engines/agi/agi.h"
#include "engines/agi/detection.h"
#include "test/engines/agi/agi_rig.h"

#include <memory>
#include <string.h>
#include <string>
#include <type_traits>
#include <vector>

namespace Agi {
// These must keep matching the engine's definitions: a changed parameter list would declare
// another overload here and fail only at link time.
EnginePluginRecord *registerPlugin();
GameList pluginGameList();
}

// A stand-in found by Agi::GameDescription only while the engine declares
// no type of that name itself.
namespace AgiNameProbe {
// Qualified lookup of Agi::GameDescription takes a member declared in Agi first and follows the
// using-directive only when there is none, so the two types never clash.
struct GameDescription {};
}
namespace Agi {
using namespace AgiNameProbe;
}

using namespace AgiFixture;

namespace {

TEST(AgiDetectionTest, ThePluginListsEveryGameIdInItsOrder) {
	std::unique_ptr<EnginePluginRecord> record(Agi::registerPlugin());
	EXPECT_STREQ("AGI v2 + v3 Engine", record->_name);
	ASSERT_EQ(24u, record->_games.size());
	EXPECT_EQ("agi", record->_games[0].gameid());
	EXPECT_EQ("Sierra AGI game", record->_games[0].description());
	EXPECT_EQ("agi-fanmade", record->_games[1].gameid());
	EXPECT_EQ("ddp", record->_games[5].gameid());
	EXPECT_EQ("Donald Duck's Playground", record->_games[5].description());
	EXPECT_EQ("xmascard", record->_games[23].gameid());
	EXPECT_EQ("Xmas Card", record->_games[23].description());
	// The detector's own list holds the single engine id alone.
	GameList detectorList = Agi::pluginGameList();
	ASSERT_EQ(1u, detectorList.size());
	EXPECT_EQ("agi", detectorList[0].gameid());
	EXPECT_EQ("King's Quest I: Quest for the Crown", record->_qf("kq1").description());
	// An id outside the list gives a descriptor with an empty id, which is how a miss shows.
	EXPECT_EQ("", record->_qf("monkey").gameid());
}

TEST(AgiDetectionTest, TheTableHoldsEveryReleaseWithItsColumns) {
	// Null selects the engine's own table, so a fixture table left in place cannot be counted
	// instead.
	Agi::useDetectionTable(nullptr);
	const Agi::GameDescription *rows = Agi::detectionTable();
	int count = 0;
	const Agi::GameDescription *groza = nullptr, *macGoldRush = nullptr, *kq4 = nullptr;
	// The row with a null gameid ends the table and is not counted.
	for (const Agi::GameDescription *r = rows; r->desc.gameid; r++, count++) {
		// No release is known by its checksum yet: no row may match.
		for (int f = 0; r->desc.files[f].fileName; f++)
			ASSERT_STREQ("", r->desc.files[f].md5) << r->desc.gameid;
		if (r->desc.extra && !strcmp(r->desc.extra, "Groza (russian) [AGDS sample]"))
			groza = r;
		if (!strcmp(r->desc.gameid, "goldrush") && r->desc.platform == Common::kPlatformMacintosh)
			macGoldRush = r;
		if (!strcmp(r->desc.gameid, "kq4") && r->desc.extra && !strcmp(r->desc.extra, "2.3 1988-09-27"))
			kq4 = r;
		// Checked one way only: 0x3086 demands the V3 type, while a V3 row with a version up to
		// 0x2999 would pass unnoticed.
		if (r->version > 0x2999) {
			EXPECT_EQ(Agi::kGameTypeV3, r->gameType) << r->desc.gameid;
		}
	}
	// Adding or dropping a row changes this total; the pointers checked below stay null when no
	// row matches them.
	EXPECT_EQ(286, count);
	ASSERT_TRUE(groza);
	EXPECT_EQ(0x02u, groza->features);
	EXPECT_EQ(0x2440, groza->version);
	ASSERT_TRUE(macGoldRush);
	EXPECT_EQ(0x20u, macGoldRush->features);
	EXPECT_STREQ("grdir", macGoldRush->desc.files[0].fileName);
	EXPECT_EQ(2399, macGoldRush->desc.files[0].fileSize);
	EXPECT_STREQ("vol.0", macGoldRush->desc.files[1].fileName);
	ASSERT_TRUE(kq4);
	EXPECT_STREQ("kq4dir", kq4->desc.files[0].fileName);
	EXPECT_EQ(0x3086, kq4->version);
	EXPECT_EQ(Agi::kGameKq4, kq4->gameID);
}

// Scans one folder under two tables, so a different result comes from the active table and not
// from the files.
TEST(AgiDetectionTest, AFixtureIsDetectedOnlyThroughItsOwnRow) {
	GameRig rig;
	GameSpec game;
	game.logics[0].code = { 0x00 };
	rig.write(game);
	std::unique_ptr<EnginePluginRecord> record(Agi::registerPlugin());
	FilesystemNodeList files;
	FilesystemNode(Common::String(rig.path().c_str())).listDir(files, FilesystemNode::kListAll);
	GameList found = record->_df(files);
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ("agi", found[0].gameid());
	// The descriptor carries the engine's id, agi; the game itself is told by preferredtarget.
	EXPECT_EQ("kq1", found[0].getVal("preferredtarget"));
	// With the engine's own table the same files are no known release.
	Agi::useDetectionTable(nullptr);
	EXPECT_EQ(0u, record->_df(files).size());
	Engine *engine = nullptr;
	EXPECT_EQ(kPluginNoGameData, record->_ef(&rig.system(), &engine));
	EXPECT_EQ(nullptr, engine);
}

TEST(AgiDetectionTest, TheDescriptionRowGoesByItsOwnName) {
	// Callers reach a detection row through Agi::GameDescription, which is
	// the type the table is made of.
	EXPECT_FALSE((std::is_same<Agi::GameDescription, AgiNameProbe::GameDescription>::value))
	    << "the engine declares no Agi::GameDescription";
	// The extra parentheses keep the comma between the template arguments from splitting the
	// macro's arguments.
	EXPECT_TRUE((std::is_same<const Agi::GameDescription *, decltype(Agi::detectionTable())>::value));
}

// EXPECT_DEATH runs each call in a child process, so the test goes on after the first abort. The
// expected texts contain AGI and syst as the factory's assertions print them, so renaming those
// there fails this test.
TEST(AgiDetectionDeathTest, TheFactoryWithoutItsOutArgumentStopsNamingIt) {
	GameRig rig;
	std::unique_ptr<EnginePluginRecord> record(Agi::registerPlugin());
	EXPECT_DEATH(record->_ef(&rig.system(), nullptr), "Assertion failed AGI \\(.*detection\\.cpp, [0-9]+\\)");
	Engine *engine = nullptr;
	EXPECT_DEATH(record->_ef(nullptr, &engine), "Assertion failed syst \\(.*detection\\.cpp, [0-9]+\\)");
}

TEST(AgiDetectionTest, AKingsQuestFourReleaseRunsOnTheVersionThreeLoader) {
	// The table outlives the engine, which keeps its row.
	std::vector<Agi::GameDescription> table(2);
	GameRig rig("kq4");
	GameSpec game;
	game.version = 3;
	game.name = "kq4";
	game.logics[0].code = { 0x00 };
	rig.write(game, 0x3086);
	// The table's own row of the DOS release, given the fixture's checksum.
	Agi::useDetectionTable(nullptr);
	const Agi::GameDescription *known = nullptr;
	for (const Agi::GameDescription *r = Agi::detectionTable(); r->desc.gameid; r++)
		if (!strcmp(r->desc.gameid, "kq4") && r->desc.extra && !strcmp(r->desc.extra, "2.3 1988-09-27"))
			known = r;
	ASSERT_TRUE(known);
	// Room for 32 hex digits and the closing zero.
	char md5[33];
	ASSERT_TRUE(Common::md5_file_string((rig.path() + "/kq4dir").c_str(), md5, 5000));
	// Row 1 ends the table through its null gameid. Language and platform are set by name instead
	// of relying on zero to mean unknown.
	memset(&table[1], 0, sizeof(table[1]));
	table[1].desc.language = Common::UNK_LANG;
	table[1].desc.platform = Common::kPlatformUnknown;
	// Everything but the first file's checksum comes from the engine's row, so the version and
	// game id checked below are the engine's own.
	table[0] = *known;
	table[0].desc.files[0].md5 = md5;
	Agi::useDetectionTable(table.data());

	std::unique_ptr<EnginePluginRecord> record(Agi::registerPlugin());
	FilesystemNodeList files;
	FilesystemNode(Common::String(rig.path().c_str())).listDir(files, FilesystemNode::kListAll);
	GameList found = record->_df(files);
	ASSERT_EQ(1u, found.size());
	EXPECT_EQ("agi", found[0].gameid());
	EXPECT_EQ("kq4", found[0].getVal("preferredtarget"));

	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	// The capture ends before the assertion, since a return with it still open would break the
	// next CaptureStdout.
	testing::internal::GetCapturedStdout();
	ASSERT_TRUE(vm);
	EXPECT_EQ(Agi::kGameKq4, vm->gameNumber());
	EXPECT_EQ(0x3086, vm->descriptionVersion());
	EXPECT_EQ(3, vm->loaderVersion());
	EXPECT_EQ(0x3086, vm->emulatedVersion());
	// The local table must be out of use before it is destroyed.
	Agi::useDetectionTable(nullptr);
}

} // namespace
