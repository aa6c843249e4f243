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

#include "engines/agos/detection.h"
#include "test/support/temp_dir.h"

#include <string>
#include <vector>

namespace AGOSFixture {

class ReleaseFixture {
public:
	ReleaseFixture(const AGOS::AGOSGameDescription &like, TempGameDir &dir);
	~ReleaseFixture();

	// A blank program whose active target is gameid over the directory.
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
