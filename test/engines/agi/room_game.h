#ifndef TEST_ENGINES_AGI_ROOM_GAME_H
#define TEST_ENGINES_AGI_ROOM_GAME_H

// Small whole games of the tests and of the whole-program runs:
//
//   rig.write(AgiFixture::roomGame());      // a picture, a view, a message, quit
//   rig.write(AgiFixture::walkingGame());   // ego walks in room 1 under the player's keys

#include "test/engines/agi/agi_writers.h"

namespace AgiFixture {

// A room picture: a white box outline filled with colour 1 inside, and a
// priority band line at row 100.
Bytes roomPicture();

// Logic 0 draws picture 1, shows view 1 at (40, 80) in colour 14, prints
// message 1 and quits.
GameSpec roomGame(int version = 2);

// A room with ego in it: the new-room block draws picture 1, puts ego (view
// 1, 6 x 10) at (130, 100) in the first room and gives the player control;
// touching the right border goes to room 2. A block rectangle spans x 0-100.
GameSpec walkingGame();

} // namespace AgiFixture

#endif
