#include "test/engines/agi/program_game.h"

#include "engines/agi/agi.h"
#include "common/codes.h"
#include "engines/agi/detection.h"
#include "test/engines/agi/room_game.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

#include <string.h>

namespace AgiFixture {

namespace {

// The row of the release the game stands for.
int releaseRow() {
	const Agi::GameDescription *table = Agi::detectionTable();
	int row = 0;
	while (table[row].desc.gameid && !(!strcmp(table[row].desc.gameid, "kq1") && table[row].version == 0x2917 &&
	                                   table[row].desc.platform == Common::kPlatformPC))
		row++;
	return row;
}

} // End of anonymous namespace

void writeProgramGame(const TempDir &dir) {
	GameSpec game = walkingGame();
	Code keys;
	keys.op({ 0x79, 0, 63, 1 })                 // set.key(F5, controller 1)
	    .op({ 0x79, 0, 65, 2 })                 // set.key(F7, controller 2)
	    .op({ 0xFF, 0x0C, 1, 0xFF, 1, 0, 0x7D })  // if (controller(1)) save.game
	    .op({ 0xFF, 0x0C, 2, 0xFF, 1, 0, 0x7E }); // if (controller(2)) restore.game
	Bytes &code = game.logics[0].code;
	code.insert(code.begin(), keys.bytes.begin(), keys.bytes.end());
	writeGame(dir.path(), game);
	FixtureRelease::nameFixtureRelease(dir, "agi", releaseRow());
}

} // namespace AgiFixture
