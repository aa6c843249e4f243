#ifndef TEST_ENGINES_AGOS_GAME_FIXTURE_H
#define TEST_ENGINES_AGOS_GAME_FIXTURE_H

// An engine over the test's own game files, two ways:
//
//   // set up from a release row without detection (unit tests, fuzzing)
//   std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, row);
//   e->readGameDatabase(stream);
//
//   // a whole Elvira 1 release for the plugin and GameDriver
//   Elvira1Files game;
//   game.database.item(2) ...; game.tables[1] = { { 200, { Line(s) } } };
//   game.tableList = { { 200, 299, 1 } };      // subroutines 200-299 in TABLES01
//   TempGameDir dir("agos");
//   ReleaseFixture release(*elvira1Row(), dir, game.files());
//   release.configure("elvira1");

#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class OSystem;
class TestSystem;

namespace AGOSFixture {

// The engine class of the row's game, set up as init does after detection.
std::unique_ptr<AGOS::AGOSEngine> makeEngine(OSystem *system, const AGOS::AGOSGameDescription *row);

// The DOS release of Elvira 1 that the detection table knows.
const AGOS::AGOSGameDescription *elvira1Row();

struct Elvira1Files {
	Database database{ AGOS::kGameTypeElvira1 };
	std::vector<TableListEntry> tableList;
	// Table file number to its subroutines ("TABLES%02d").
	std::map<unsigned, std::vector<SubroutineRecord>> tables;
	// Further files of the release by name (VGA zones and the like).
	std::map<std::string, std::vector<uint8_t>> extraFiles;

	// gamepc, tbllist, the table files, and blank icon.dat and start.
	std::map<std::string, std::vector<uint8_t>> files() const;
};

// A whole release of a later game from its row: the database in the game's
// own layout, its table list (Elvira 2's numbered one, or the named lists
// of Waxworks on), its table and text files by name, and every other file
// the row names with content of its own (blank icons, menus, restart file,
// an empty strip and rooms list). Files given in extraFiles win.
//
//   ReleaseFiles game(waxworksRow());
//   game.database.subroutines = { { 101, { Line(start) } } };
//   game.tableNames = { { "TABLES01", { { 200, 299 } } } };
//   game.tables["TABLES01"] = { { 200, { Line(s) } } };
//   ReleaseFixture release(*game.row, dir, game.files());
struct ReleaseFiles {
	explicit ReleaseFiles(const AGOS::AGOSGameDescription *row);

	const AGOS::AGOSGameDescription *row;
	Database database;
	std::vector<TableListEntry> tableList;   // Elvira 2: "TABLES%02d" by number
	std::vector<NamedRanges> tableNames;     // Waxworks on
	std::vector<NamedRanges> extraTableNames;
	std::map<std::string, std::vector<SubroutineRecord>> tables;
	std::vector<std::pair<std::string, uint16_t>> strips;
	std::map<std::string, std::vector<uint8_t>> extraFiles;

	std::map<std::string, std::vector<uint8_t>> files() const;
};

// The release's files written into dir, a blank program over them, and
// the row's engine with the game files loaded that go loads before the
// start script (the bundle opened where the row has one).
std::unique_ptr<AGOS::AGOSEngine> loadRelease(OSystem *system, const ReleaseFiles &game, TempGameDir &dir);

// The rows the later games' tests start: the DOS or Windows releases.
const AGOS::AGOSGameDescription *elvira2Row();
const AGOS::AGOSGameDescription *waxworksRow();
const AGOS::AGOSGameDescription *simon1Row();
const AGOS::AGOSGameDescription *simon1TalkieRow();
const AGOS::AGOSGameDescription *simon2Row();
const AGOS::AGOSGameDescription *feebleRow();

// A release started through the plugin as the program starts a game: its
// files in a directory of their own, detected as that one release, and
// the driver that plays it.
//
//   PluginGame game(system);
//   AGOS::AGOSEngine *e = game.start(*row, files.files(), "elvira2");
//   game.driver().play({ ... }, 10000);
class PluginGame {
public:
	explicit PluginGame(TestSystem &system) : _system(system) {}
	// Null, with failure() saying why, when the release is not detected
	// as itself or does not start.
	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription &row, const std::map<std::string, std::vector<uint8_t>> &files,
		const char *gameid);
	const std::string &failure() const { return _failure; }
	GameDriver &driver() { return *_driver; }
	TempGameDir &dir() { return _dir; }
	// Ends the engine and takes the release's detection table back.
	void end();

private:
	TestSystem &_system;
	TempGameDir _dir{ "agos" };
	std::unique_ptr<ReleaseFixture> _release;
	std::unique_ptr<GameDriver> _driver;
	std::string _failure;
};

// The engine starts with the pointer hidden and leaves showing it to the
// game. This makes the start subroutine (101) show it first of all, as a
// game the player clicks in does: picture 9900 of zone 99, whose image
// script is MOUSE_ON.
void showPointerAtStart(Elvira1Files &game);
const uint16_t kPointerPicture = 9900;

} // namespace AGOSFixture

#endif
