#ifndef TEST_ENGINES_SAGA_PROGRAM_GAME_H
#define TEST_ENGINES_SAGA_PROGRAM_GAME_H

// The first game's floppy release for runs of the whole program: scene 1
// shows a detailed room (a brick wall, a bookshelf, a window and a plant,
// 320 x 137 pixels) and runs an idle scene script. The folder names its
// release for the fixture programs; the target starts in the scene with the
// setting start_scene=1 (the game has no introduction), and a saved game
// given at the start (-x N, without start_scene) is loaded in the same room,
// which is also the release's start scene:
//
//   SagaFixture::writeProgramGame(dir);
//   // then: ZZ_FIXTURE_GAMES=<dir> zivezez-fixtures --config=<ini with start_scene=1> ruz

#include "test/engines/saga/saga_rig.h"

class TempDir;

namespace SagaFixture {

// The release's files, and the scene's picture and palette (768 bytes).
std::vector<GameFile> programGameFiles();
Bytes programRoomPixels();
Bytes programRoomPalette();

void writeProgramGame(const TempDir &dir);

} // End of namespace SagaFixture

#endif
