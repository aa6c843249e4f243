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

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class OSystem;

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

// The engine starts with the pointer hidden and leaves showing it to the
// game. This makes the start subroutine (101) show it first of all, as a
// game the player clicks in does: picture 9900 of zone 99, whose image
// script is MOUSE_ON.
void showPointerAtStart(Elvira1Files &game);
const uint16_t kPointerPicture = 9900;

} // namespace AGOSFixture

#endif
