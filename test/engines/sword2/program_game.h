#ifndef TEST_ENGINES_SWORD2_PROGRAM_GAME_H
#define TEST_ENGINES_SWORD2_PROGRAM_GAME_H

// A game whose boot script enters a detailed room where the player stands,
// with the control panel's resources behind the system bar's icons, for
// runs of the whole program and for tests that need a room on screen:
//
//   Sword2Fixture::writeProgramGame(dir);     // then: zivezez -p <dir> sword2
//
//   files.playerScripts = { Sword2Fixture::registerFrameEachCycle() };
//   files.playerVars = Sword2Fixture::graphicVars(8, anim, 0);  // sorted list

#include "test/engines/sword2/cluster_writer.h"

class TempDir;

namespace Sword2Fixture {

// The player's script 0 registers its graphic (local offset 0) each cycle.
Bytes registerFrameEachCycle();
// Local variables that start with a graphic record: type, animation, frame.
Bytes graphicVars(uint32 type, uint32 anim, uint32 frame);

void writeProgramGame(const TempDir &dir);

} // End of namespace Sword2Fixture

#endif
