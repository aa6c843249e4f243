#ifndef TEST_ENGINES_AGOS_RELEASE_FIXTURE_H
#define TEST_ENGINES_AGOS_RELEASE_FIXTURE_H

// A game directory that the detector recognises: the files of a release
// row, written with contents of the test's own, and a detection table of
// that one row with their checksums (the real table is back afterwards).
//
//   TempGameDir dir("agos");
//   ReleaseFixture release(*AGOS::releaseTable(), dir);   // or any row
//   release.configure("elvira1");      // blank program, the target's domain
//   Engine *e = driver.start(AGOS::registerPlugin, dir.path());
//
//   ReleaseFixture game(row, dir, { { "gamepc", database.bytes() } });   // given contents

#include "engines/agos/detection.h"
#include "test/support/temp_dir.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace AGOSFixture {

class ReleaseFixture {
public:
	// Files named in contents get those bytes, the others bytes of their own;
	// contents that no row file names are written too.
	ReleaseFixture(const AGOS::AGOSGameDescription &like, TempGameDir &dir,
		const std::map<std::string, std::vector<uint8_t>> &contents = {});
	~ReleaseFixture();

	// A blank program whose active target is gameid over the directory, in
	// the release's language.
	void configure(const char *gameid);

private:
	TempGameDir &_dir;
	std::vector<std::string> _md5s;
	AGOS::AGOSGameDescription _rows[2];
};

// The first row of the release table with that game id and platform (-1
// any), or null.
const AGOS::AGOSGameDescription *releaseRow(int gameId, int platform = -1, int features = -1);

} // namespace AGOSFixture

#endif
