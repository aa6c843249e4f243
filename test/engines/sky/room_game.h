#ifndef TEST_ENGINES_SKY_ROOM_GAME_H
#define TEST_ENGINES_SKY_ROOM_GAME_H

// A game whose first room stands still on the screen: a script of the
// object on the logic list sets the room's palette (a compact of its own),
// names the room's layer (resident item 49), the draw list and the screen,
// then pauses; three sprites (item 50) stand on the draw list, two sorted
// by their bottoms and one in the foreground. A restart starts in the room;
// F5 opens the control panel (its sprite files and font are on the disk).
//
//   SkyFixture::writeRoomGame(dir);        // sky.dnr, sky.dsk, sky.cpt
//   byte expected = SkyFixture::roomPixel(x, y);

#include "common/types.h"

class TempDir;

namespace SkyFixture {

// The room layer's colour at (x, y): no two neighbours alike.
byte roomPixel(int x, int y);
// Word i of the room's palette compact, which the room script sets.
uint16 roomPaletteWord(int i);

void writeRoomGame(const TempDir &dir);

} // End of namespace SkyFixture

#endif
