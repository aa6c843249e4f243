#ifndef TEST_PROGRAMS_FIXTURE_RELEASE_H
#define TEST_PROGRAMS_FIXTURE_RELEASE_H

// The release that the fixture programs (zivezez-fixtures,
// zivezez-ce-fixtures) recognise a test game as. The engines' detection
// tables know releases only by the checksums of real files, so a game made
// by a test's writers is no release of theirs; its writer names the engine
// and the row of that engine's table in a file beside the game's files:
//
//   nameFixtureRelease(dir, "agos", row);      // the writer, in the test
//   ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures -p <dir> elvira1
//
// and the program, before its start-up, hashes the files of that row found
// in the directory and puts the row with those checksums first.

#include "test/support/temp_dir.h"

#include <fstream>
#include <string>

namespace FixtureRelease {

// The environment variable that names the game's directory.
const char *const kGamesVariable = "ZZ_FIXTURE_GAMES";
// The file in it that names the release: "<engine> <row>".
const char *const kReleaseFile = "zz-fixture-release";

struct Release {
	std::string engine;
	int row = -1;
};

inline void nameFixtureRelease(const TempDir &dir, const std::string &engine, int row) {
	dir.writeFile(kReleaseFile, engine + " " + std::to_string(row) + "\n");
}

// The release named in the directory; an empty engine when there is none.
inline Release readFixtureRelease(const std::string &dir) {
	Release release;
	std::ifstream in(dir + "/" + kReleaseFile);
	if (!(in >> release.engine >> release.row))
		release.engine.clear();
	return release;
}

} // End of namespace FixtureRelease

#endif
