/*
 * Writes the fixture game into a folder, then names the folder after a row of the detection table.
 */
#include "test/engines/cine/program_game.h"

#include "engines/cine/cine.h"
#include "engines/cine/detection.h"
#include "test/engines/cine/game_fixture.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

namespace CineFixture {

void writeProgramGame(const TempDir &dir) {
	writeFixtureGame(dir);
	const Cine::CineGameEntry *table = Cine::detectionTable();
	int row = 0;
	// Stops at the first match, or at the entry without a gameid.
	while (table[row].entry.gameid && !(table[row].gameType == Cine::GType_FW && table[row].entry.platform == Common::kPlatformPC))
		row++;
	FixtureRelease::nameFixtureRelease(dir, "cine", row);
}

} // End of namespace CineFixture
