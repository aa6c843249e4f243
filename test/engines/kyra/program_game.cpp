#include "test/engines/kyra/program_game.h"

#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

#include <string.h>

namespace KyraFixture {

int floppyRow() {
	for (int row = 0; Kyra::detectionTable()[row].desc.gameid; row++) {
		if (!strcmp(Kyra::detectionTable()[row].desc.files[0].md5, Kyra1Game::releaseChecksum()))
			return row;
	}
	return -1;
}

void writeProgramGame(const TempDir &dir) {
	const Kyra1Game game;
	game.writeStartable(dir);
	FixtureRelease::nameFixtureRelease(dir, "kyra", floppyRow());
}

} // End of namespace KyraFixture
