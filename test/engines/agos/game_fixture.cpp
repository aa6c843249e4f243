/*
 * Turns descriptions of AGOS games into files on disk and engines that run on them. Elvira1Files
 * and ReleaseFiles lay out a game as a map from file name to bytes, built from its database,
 * tables and extras. loadRelease writes such a map to a directory, points the environment there,
 * and has makeEngine build the engine that then loads the database. PluginGame reaches an engine
 * the longer way, through the plugin's own detection. The row, a game description, decides the
 * engine class and, for ReleaseFiles, the names and kinds of files.
 */
#include "test/engines/agos/game_fixture.h"

#include "common/codes.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <cstdio>

namespace AGOSFixture {

// The description goes in before setUpGame runs. A setup that returns anything but 0 gives the
// caller a null pointer, so callers check the result.
std::unique_ptr<AGOS::AGOSEngine> makeEngine(OSystem *system, const AGOS::AGOSGameDescription *row) {
	std::unique_ptr<AGOS::AGOSEngine> e;
	switch (row->gameType) {
	case AGOS::kGameTypeElvira1:
		e.reset(new AGOS::AGOSEngine_Elvira1(system));
		break;
	case AGOS::kGameTypeElvira2:
		e.reset(new AGOS::AGOSEngine_Elvira2(system));
		break;
	case AGOS::kGameTypeWaxworks:
		e.reset(new AGOS::AGOSEngine_Waxworks(system));
		break;
	case AGOS::kGameTypeSimon1:
		e.reset(new AGOS::AGOSEngine_Simon1(system));
		break;
	case AGOS::kGameTypeSimon2:
		e.reset(new AGOS::AGOSEngine_Simon2(system));
		break;
	case AGOS::kGameTypeFeeble:
		e.reset(new AGOS::AGOSEngine_Feeble(system));
		break;
	default:
		e.reset(new AGOS::AGOSEngine_PuzzlePack(system));
		break;
	}
	e->setGameDescription(row);
	if (e->setUpGame() != 0)
		e.reset();
	return e;
}

const AGOS::AGOSGameDescription *elvira1Row() {
	return releaseRow(AGOS::kGameIdElvira1, Common::kPlatformPC);
}

std::map<std::string, std::vector<uint8_t>> Elvira1Files::files() const {
	std::map<std::string, std::vector<uint8_t>> out;
	out["gamepc"] = database.bytes();
	out["tbllist"] = elvira1TableList(tableList);
	out["icon.dat"] = std::vector<uint8_t>(16, 0);
	out["start"] = std::vector<uint8_t>(16, 0);
	for (const auto &t : tables) {
		char name[16];
		// Table files are named by number, padded to two digits: 7 becomes TABLES07.
		snprintf(name, sizeof(name), "TABLES%02u", t.first);
		out[name] = tableFile(AGOS::kGameTypeElvira1, t.second);
	}
	// Extras come last, so one with the name of a built file replaces it.
	for (const auto &f : extraFiles)
		out[f.first] = f.second;
	return out;
}

ReleaseFiles::ReleaseFiles(const AGOS::AGOSGameDescription *row) : row(row), database(row->gameType) {}

std::map<std::string, std::vector<uint8_t>> ReleaseFiles::files() const {
	std::map<std::string, std::vector<uint8_t>> out;
	// The row's file list ends at the entry with a null name. A file of a type not handled below
	// keeps its 16 zero bytes, so it exists but holds nothing meaningful.
	for (int f = 0; row->desc.files[f].fileName; f++) {
		std::vector<uint8_t> bytes(16, 0);
		switch (row->desc.files[f].fileType) {
		case AGOS::kFileGameDatabase:
			bytes = database.bytes();
			break;
		case AGOS::kFileTableList:
			// Elvira 2 shares Elvira 1's table list, which refers to files by number; the other
			// games list theirs by name.
			bytes = row->gameType == AGOS::kGameTypeElvira2 ? elvira1TableList(tableList) : tableNameList(tableNames);
			break;
		case AGOS::kFileXTableList:
			bytes = tableNameList(extraTableNames);
			break;
		case AGOS::kFileStrip:
			bytes = stripList(strips);
			break;
		case AGOS::kFileRoomsList:
			bytes = { 0 };
			break;
		default:
			break;
		}
		out[row->desc.files[f].fileName] = bytes;
	}
	for (const auto &t : tables)
		out[t.first] = tableFile(row->gameType, t.second);
	// Every number in Elvira 2's list gets a file, with an empty table set where the caller gave
	// none: an entry for file 3 adds TABLES03 unless it is already there. For other games the
	// condition fails at once.
	for (unsigned n = 0; row->gameType == AGOS::kGameTypeElvira2 && n < tableList.size(); n++) {
		char name[16];
		snprintf(name, sizeof(name), "TABLES%02u", tableList[n].file);
		if (!out.count(name))
			out[name] = tableFile(row->gameType, {});
	}
	for (const auto &f : extraFiles)
		out[f.first] = f.second;
	return out;
}

std::unique_ptr<AGOS::AGOSEngine> loadRelease(OSystem *system, const ReleaseFiles &game, TempGameDir &dir) {
	for (const auto &file : game.files())
		dir.writeFile(file.first, file.second);
	// The environment must point at the directory before the engine is built and reads from it.
	resetEngineEnvironment(dir.path());
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(system, game.row);
	if (!e)
		return e;
	e->loadGamePcFile();
	// Only a row that names a bundle has one to open.
	if (e->getFileName(AGOS::kFileBundle))
		e->openGameFile();
	return e;
}

const AGOS::AGOSGameDescription *elvira2Row() {
	return releaseRow(AGOS::kGameIdElvira2, Common::kPlatformPC);
}

const AGOS::AGOSGameDescription *waxworksRow() {
	return releaseRow(AGOS::kGameIdWaxworks, Common::kPlatformPC, 0x02);
}

const AGOS::AGOSGameDescription *simon1Row() {
	return releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 0x02);
}

const AGOS::AGOSGameDescription *simon1TalkieRow() {
	return releaseRow(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC, 0x01);
}

const AGOS::AGOSGameDescription *simon2Row() {
	return releaseRow(AGOS::kGameIdSimon2, Common::kPlatformPC);
}

const AGOS::AGOSGameDescription *feebleRow() {
	return releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
}

// Returns null on failure and leaves the reason in _failure. Detection must find exactly one game:
// none or two both stop here, before an engine is started.
AGOS::AGOSEngine *PluginGame::start(const AGOS::AGOSGameDescription &row,
	const std::map<std::string, std::vector<uint8_t>> &files, const char *gameid) {
	_release.reset(new ReleaseFixture(row, _dir, files));
	_release->configure(gameid);
	_driver.reset(new GameDriver(_system));
	const size_t found = GameDriver::detect(AGOS::registerPlugin, _dir.path()).size();
	if (found != 1) {
		_failure = "the directory holds " + std::to_string(found) + " games, not the one release";
		return nullptr;
	}
	AGOS::AGOSEngine *e = static_cast<AGOS::AGOSEngine *>(_driver->start(AGOS::registerPlugin, _dir.path()));
	if (!e)
		_failure = _driver->lastError();
	return e;
}

void PluginGame::end() {
	// Torn down in the reverse of start's order: the driver goes while the release it ran on still
	// stands.
	_driver.reset();
	_release.reset();
}

// Call this before files(), which copies the extras and the database. The picture's script does
// nothing but turn the mouse on.
void showPointerAtStart(Elvira1Files &game) {
	enum { opPicture = 224, vgaMouseOn = 34 };
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira1;
	zone.images = { { kPointerPicture, 0, VgaScript(AGOS::kGameTypeElvira1).op(vgaMouseOn).end().bytes() } };
	game.extraFiles["991.VGA"] = scriptsFile(zone);
	game.extraFiles["992.VGA"] = imagesFile(zone);
	Line show(Script(AGOS::kGameTypeElvira1).op(opPicture).word(kPointerPicture).word(4).end());
	for (SubroutineRecord &sub : game.database.subroutines) {
		if (sub.id == 101) {
			// Placed first, the line comes ahead of those subroutine 101 already has; without a
			// subroutine 101, one is added holding just this line.
			sub.lines.insert(sub.lines.begin(), show);
			return;
		}
	}
	game.database.subroutines.push_back({ 101, { show } });
}

} // namespace AGOSFixture
