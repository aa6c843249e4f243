#ifndef TEST_ENGINES_GOB_PROGRAM_FIXTURE_H
#define TEST_ENGINES_GOB_PROGRAM_FIXTURE_H

// A small version-1 game for runs of the whole program: the maker's logo,
// then a first script that paints coloured boxes over it and holds them on
// the screen for half a minute, so that a player (or a scripted run) sees
// the game playing before it ends.
//
//   TempGameDir dir("gob");
//   GobFixture::writeProgramGame(dir);   // then: zivezez -p <dir> gob

#include "test/engines/gob/stk_writer.h"
#include "test/support/temp_dir.h"

namespace GobFixture {

// A 256-colour palette file: colour i is (i / 4, 63 - i / 4, i % 64), in
// the games' 6-bit components.
Bytes rampPalette();

void writeProgramGame(const TempDir &dir);

} // End of namespace GobFixture

#endif
