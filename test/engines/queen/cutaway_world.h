#ifndef TEST_ENGINES_QUEEN_CUTAWAY_WORLD_H
#define TEST_ENGINES_QUEEN_CUTAWAY_WORLD_H

// A small world for whole scenes, shared by the cutaway tests and the
// scene fuzz harnesses (so it needs nothing of the test framework). Room 1:
// a door (mute), a guard (a person who talks, bob 1) and a lamp (a static
// object: bob 20, frame slot 39). Room 2: a clerk (a person, mute) and a
// hidden crate. Room 3 is empty. Rooms 1 and 2 are walkable from row 100.

#include <string.h>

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

inline std::vector<byte> worldJas() {
	QueenFixture::JasTables t;
	t.rooms = kWorldRooms;
	t.names = kWorldObjects;
	t.descriptions = 1;
	for (const WorldObject &o : kWorld)
		t.objects.push_back({ o.name, o.x, o.y, 1, 0, o.room, o.state, o.image });
	t.roomData = { 0, 3, 5, 5 };
	for (uint16 i = 1; i <= 62; ++i)  // items, none carried
		t.items.push_back({ (int16)-(int16)i, 0, 0, 1, 0 });
	t.graphics = { { 200, 60, 1, 0, 0 } };  // one static graphic
	// Areas: rooms 1 and 2 walkable from row 100 to 149, scaled 50 to 100
	// in room 1; room 3 none.
	t.grid = {
		{ 3, { { 0, 0, 100, 319, 149, 50, 100, 0 } } },
		{ 2, { { 0, 0, 100, 319, 149, 100, 100, 0 } } },
	};
	t.areaChanges.assign(2, { 0, 0, 0 });
	t.entryObj = 1;  // the door
	// actors: the guard and the clerk, both bob 1
	t.actorNames = 2;
	t.actors = {
		{ 1, 1, 1, 5, 0, 0, 1, 150, 130, 0, 0, 0 },
		{ 2, 1, 2, 5, 0, 0, 2, 200, 130, 0, 0, 0 },
	};
	return QueenFixture::jasBytes(t);
}

inline std::vector<byte> worldTexts() {
	std::string t = "A plain thing\r\nDoor\r\nGuard\r\nLamp\r\nClerk\r\nCrate\r\n";
	for (uint16 r = 1; r <= kWorldRooms; ++r)
		t += "ROOM" + std::to_string(r) + "\r\n";
	for (int i = 0; i < 12; ++i)
		t += "Verb\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + "\r\n";
	t += "Guard\r\nClerk";
	return std::vector<byte>(t.begin(), t.end());
}

} // namespace QueenCutawayWorld

#endif
