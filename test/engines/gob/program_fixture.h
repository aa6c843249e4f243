#ifndef TEST_ENGINES_GOB_PROGRAM_FIXTURE_H
#define TEST_ENGINES_GOB_PROGRAM_FIXTURE_H

// A small version-1 game for runs of the whole program: the maker's logo
// (a short video with its sound), then a first script that paints
// coloured boxes for a moment and goes on to a goblin room, where a left
// click walks the current goblin (round a rock, up a ladder to a ledge)
// and a right click on one of the two items lying about picks it up
// (elsewhere: puts it down), until the game ends.
//
//   TempGameDir dir("gob");
//   GobFixture::writeProgramGame(dir);   // then: zivezez -p <dir> gob

#include "test/engines/gob/stk_writer.h"
#include "test/support/temp_dir.h"

namespace GobFixture {

// A 256-colour palette file: colour i is (i / 4, 63 - i / 4, i % 64), in
// the games' 6-bit components.
Bytes rampPalette();

// The goblin room's cells (12 x 6 pixels): the floor from row
// kGoblinFloorTop down, the goblins on row kGoblinFloorY, goblin 0 in
// column kGoblin0X; a rock of 2 x 2 cells at the floor's top; a ladder up
// to a ledge.
enum {
	kBoxesMillis = 1200,
	kGoblinFloorTop = 21,
	kGoblinFloorY = 25,
	kGoblin0X = 3,
	kGoblinRockX = 10,
	kGoblinLadderX = 18,
	kGoblinLedgeY = 12
};

void writeProgramGame(const TempDir &dir);

// A small version-2 game: the same logo, then a room of 640 x 200 whose
// window a left click scrolls to its right half and a right click back; a
// sign with a text in its font stands at its left.
enum {
	kV2ScreenWidth = 640,
	kV2SignLeft = 120,
	kV2SignTop = 40
};

void writeV2ProgramGame(const TempDir &dir);

} // End of namespace GobFixture

#endif
