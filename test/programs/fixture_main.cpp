// The entry of the fixture programs: the program's own main, which the
// build renames to fixtureProgramMain, run after the release that the test
// game's writer names (fixture_release.h) has been put first in its
// engine's detection table with the checksums of the game's files. It
// runs in main, not in a static constructor: the engines' detection tables
// keep the test rows' checksums in strings of their own, which must be
// made before they are filled.

#include "common/fs.h"
#include "common/md5.h"
#include "common/str.h"
#include "engines/agi/detection.h"
#include "engines/agos/detection.h"
#include "engines/cine/detection.h"
#include "engines/kyra/detection.h"
#include "engines/saga/detection.h"
#include "test/programs/fixture_release.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <vector>

int fixtureProgramMain(int argc, char *argv[]);

namespace {

typedef std::vector<std::string> Checksums;

// The rows of a table ended by a row without game id.
template<class Row>
int rowsOf(const Row *table) {
	int rows = 0;
	while (table[rows].desc.gameid)
		rows++;
	return rows;
}

int agosRows() {
	return rowsOf(AGOS::releaseTable());
}

const Common::DetectionEntry &agosRow(int row) {
	return AGOS::releaseTable()[row].desc;
}

// The named row with the game's checksums, then the releases the detector
// knows: those whose files all carry checksums.
void installAgos(int row, const Checksums &md5s) {
	static Checksums kept;
	static std::vector<AGOS::AGOSGameDescription> table;
	kept = md5s;
	table.assign(1, AGOS::releaseTable()[row]);
	for (size_t f = 0; f < kept.size(); f++)
		table[0].desc.files[f].md5 = kept[f].c_str();
	for (const AGOS::AGOSGameDescription *r = AGOS::releaseTable(); r->desc.gameid; r++) {
		bool checksummed = true;
		for (int f = 0; r->desc.files[f].fileName; f++)
			checksummed = checksummed && r->desc.files[f].md5 && r->desc.files[f].md5[0];
		if (checksummed)
			table.push_back(*r);
	}
	AGOS::AGOSGameDescription end = AGOS::AGOSGameDescription();
	table.push_back(end);
	AGOS::useDetectionTable(&table[0]);
}

const Common::DetectionEntry &sagaRow(int row) {
	return Saga::description(row).desc;
}

void installSaga(int row, const Checksums &md5s) {
	std::vector<const char *> list;
	for (const std::string &md5 : md5s)
		list.push_back(md5.c_str());
	Saga::setTestDescription(row, &list[0], (int)list.size());
}

int kyraRows() {
	return rowsOf(Kyra::detectionTable());
}

const Common::DetectionEntry &kyraRow(int row) {
	return Kyra::detectionTable()[row].desc;
}

// A row of this engine has one file; every row that knows the release by
// that file's checksum takes the game's instead.
void installKyra(int row, const Checksums &md5s) {
	Kyra::setTestChecksum(kyraRow(row).files[0].md5, md5s[0].c_str());
}

int agiRows() {
	return rowsOf(Agi::detectionTable());
}

const Common::DetectionEntry &agiRow(int row) {
	return Agi::detectionTable()[row].desc;
}

// The engine reads its table through a pointer: the named row alone, with
// the game's checksum.
void installAgi(int row, const Checksums &md5s) {
	static std::string kept;
	static Agi::GameDescription table[2];
	kept = md5s[0];
	table[0] = Agi::detectionTable()[row];
	table[0].desc.files[0].md5 = kept.c_str();
	table[1] = Agi::GameDescription();
	Agi::useDetectionTable(table);
}

int cineRows() {
	int rows = 0;
	while (Cine::detectionTable()[rows].entry.gameid)
		rows++;
	return rows;
}

const Common::DetectionEntry &cineRow(int row) {
	return Cine::detectionTable()[row].entry;
}

void installCine(int row, const Checksums &md5s) {
	const Cine::CineGameEntry &release = Cine::detectionTable()[row];
	Cine::setTestDetectionRow(md5s[0].c_str(), release.gameType, release.entry.language, release.entry.platform, release.features);
}

struct FixtureEngine {
	const char *name;
	// The leading bytes the engine's detector hashes of each file.
	uint32 md5Bytes;
	int (*rowCount)();
	const Common::DetectionEntry &(*row)(int row);
	void (*install)(int row, const Checksums &md5s);
};

const FixtureEngine kEngines[] = {
	{ "agos", 5000, agosRows, agosRow, installAgos },
	{ "saga", 5000, Saga::descriptionCount, sagaRow, installSaga },
	{ "kyra", 1048576, kyraRows, kyraRow, installKyra },
	{ "agi", 5000, agiRows, agiRow, installAgi },
	{ "cine", 5000, cineRows, cineRow, installCine },
};

// The checksums of the row's files in the directory, found in any letter
// case as the detector finds them; false when one is missing.
bool hashRowFiles(const std::string &dir, const Common::DetectionEntry &row, uint32 md5Bytes, Checksums &md5s) {
	FilesystemNodeList files;
	if (!FilesystemNode(Common::String(dir.c_str())).listDir(files, FilesystemNode::kListFilesOnly))
		return false;
	for (int f = 0; row.files[f].fileName; f++) {
		bool found = false;
		for (const FilesystemNode &file : files) {
			char md5[32 + 1];
			if (file.name().equalsIgnoreCase(row.files[f].fileName) && Common::md5_file_string(file, md5, md5Bytes)) {
				md5s.push_back(md5);
				found = true;
				break;
			}
		}
		if (!found) {
			fprintf(stderr, "fixture release: no file %s in %s\n", row.files[f].fileName, dir.c_str());
			return false;
		}
	}
	return true;
}

void installFixtureRelease(const char *dir) {
	if (!dir || !*dir)
		return;
	const FixtureRelease::Release release = FixtureRelease::readFixtureRelease(dir);
	for (const FixtureEngine &engine : kEngines) {
		if (release.engine != engine.name)
			continue;
		if (release.row < 0 || release.row >= engine.rowCount()) {
			fprintf(stderr, "fixture release: %s has no row %d\n", engine.name, release.row);
			return;
		}
		Checksums md5s;
		if (hashRowFiles(dir, engine.row(release.row), engine.md5Bytes, md5s) && !md5s.empty())
			engine.install(release.row, md5s);
		return;
	}
	fprintf(stderr, "fixture release: no release named in %s\n", dir);
}

} // End of anonymous namespace

int main(int argc, char *argv[]) {
	installFixtureRelease(getenv(FixtureRelease::kGamesVariable));
	return fixtureProgramMain(argc, argv);
}
