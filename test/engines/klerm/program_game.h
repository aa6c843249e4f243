#ifndef TEST_ENGINES_KLERM_PROGRAM_GAME_H
#define TEST_ENGINES_KLERM_PROGRAM_GAME_H

// A small playable monkey2 for runs of the whole program: room 1 shows a
// detailed picture with a door and the ego standing in its walk box, two
// verbs below it, the ego says a line, a song plays, a click walks the ego
// there, and F5 opens the main menu.
//
//   KlermTest::writeProgramGame(dir);   // then: zivezez -p <dir> monkey2

#include "test/engines/klerm/game_builder.h"

class TempDir;

namespace KlermTest {

// The ego's standing cel: 16 x 24 pixels of colours 1 to 15 with a
// transparent corner at the top left.
Picture egoCel();
// A costume of that one cel, in colours 64 to 79.
Costume egoCostume();

Game programGame();
void writeProgramGame(const TempDir &dir);

} // End of namespace KlermTest

#endif
