#include "test/engines/kyra/program_game.h"

#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

#include <string.h>

namespace KyraFixture {

void writeProgramGame(const TempDir &dir) {
	Kyra1Game game;
	game.writeStartable(dir);
	int row = 0;
	while (Kyra::detectionTable()[row].desc.gameid && strcmp(Kyra::detectionTable()[row].desc.files[0].md5, Kyra1Game::releaseChecksum()))
		row++;
	FixtureRelease::nameFixtureRelease(dir, "kyra", row);
}

} // End of namespace KyraFixture
