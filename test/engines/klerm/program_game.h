#ifndef TEST_ENGINES_KLERM_PROGRAM_GAME_H
#define TEST_ENGINES_KLERM_PROGRAM_GAME_H

// A small playable monkey2 for runs of the whole program: room 1 shows a
// detailed picture with a door and the ego standing in its walk box, two
// verbs below it, the ego says a line, a click walks the ego there, and F5
// opens the main menu.
//
//   KlermTest::writeProgramGame(dir);   // then: zivezez -p <dir> monkey2

#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/stack_assembler.h"

class TempDir;

namespace KlermTest {

// The ego's standing cel: 16 x 24 pixels of colours 1 to 15 with a
// transparent corner at the top left.
Picture egoCel();
// A costume of that one cel, in colours 64 to 79.
Costume egoCostume();

Game programGame();
void writeProgramGame(const TempDir &dir);

// A small "dig" of version 7 for the same runs: room 1 shows a detailed
// picture over the whole screen with the ego standing in it in an AKOS
// costume of the same cel.
//
//   KlermTest::writeDigProgramGame(dir);   // then: zivezez -p <dir> dig
AkosCostume egoAkosCostume();
Game digProgramGame();
void writeDigProgramGame(const TempDir &dir);

} // End of namespace KlermTest

#endif
