#ifndef TEST_ENGINES_QUEEN_CUTAWAY_WORLD_H
#define TEST_ENGINES_QUEEN_CUTAWAY_WORLD_H

// A small world for whole scenes, shared by the cutaway tests and the
// scene fuzz harnesses (so it needs nothing of the test framework). Room 1:
// a door (mute), a guard (a person who talks, bob 1) and a lamp (a static
// object: bob 20, frame slot 39). Room 2: a clerk (a person, mute) and a
// hidden crate. Room 3 is empty. Rooms 1 and 2 are walkable from row 100.

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "common/types.h"
#include "test/engines/queen/jas_writer.h"
#include "test/engines/queen/picture_fixture.h"
#include "test/support/byte_writer.h"

namespace QueenCutawayWorld {

struct WorldObject {
	int16 name;
	uint16 x, y;
	uint16 room, state;
	int16 image;
};
const uint16 kTalks = 1 << 9;
const WorldObject kWorld[] = {
	{ 1, 100, 120, 1, 0, 0 },
	{ 2, 150, 130, 1, kTalks, -3 },
	{ 3, 0, 0, 1, 0, 1 },
	{ 4, 200, 130, 2, 0, -4 },
	{ -5, 0, 0, 2, 0, 1 },
};
const uint16 kWorldObjects = sizeof(kWorld) / sizeof(kWorld[0]);
const uint16 kWorldRooms = 3;

using QueenPictures::colourBank;

// edit, when given, changes the tables before they are written.
std::vector<byte> worldJas(const std::function<void(QueenFixture::JasTables &)> &edit = nullptr);

std::vector<byte> worldTexts();

} // namespace QueenCutawayWorld

#endif
