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
#include "test/engines/queen/picture_fixture.h"
#include "test/support/byte_writer.h"

namespace QueenCutawayWorld {

// Where the version id lies inside QUEEN.JAS of a full game.
const size_t kWorldJasVersionOffset = 74884;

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
	ByteWriter w;
	w.fill(0, 20);
	w.be16(kWorldRooms).be16(kWorldObjects).be16(kWorldObjects).be16(1);
	for (const WorldObject &o : kWorld)
		w.be16((uint16)o.name).be16(o.x).be16(o.y).be16(1).be16(0).be16(o.room).be16(o.state).be16((uint16)o.image);
	w.be16(0).be16(3).be16(5).be16(5);  // room data
	for (uint16 r = 1; r <= kWorldRooms; ++r)
		w.be16(0);  // room sounds
	w.be16(62);     // items, none carried
	for (uint16 i = 1; i <= 62; ++i)
		w.be16((uint16)-(int16)i).be16(0).be16(0).be16(1).be16(0);
	w.be16(1);  // one static graphic
	w.be16(200).be16(60).be16(1).be16(0).be16(0);
	// Areas: rooms 1 and 2 walkable from row 100 to 149, scaled 50 to 100
	// in room 1; room 3 none. Then the object boxes.
	w.be16(3).be16(1);
	w.be16(0).be16(0).be16(100).be16(319).be16(149).be16(50).be16(100).be16(0);
	w.be16(2).be16(1);
	w.be16(0).be16(0).be16(100).be16(319).be16(149).be16(100).be16(100).be16(0);
	w.be16(0).be16(0);
	for (uint16 i = 1; i <= kWorldObjects; ++i)
		w.be16(0).be16(0).be16(0).be16(0);
	w.be16(0);  // walk-offs
	w.be16(0);  // descriptions
	w.be16(0).fill(0, 20).be16(2).fill(0, 12).be16(0).fill(0, 6).be16(0).fill(0, 6).be16(0).fill(0, 8);
	w.be16(1);                          // entry object: the door
	w.be16(0);                          // furniture
	w.be16(2).be16(0).be16(2).be16(0);  // actors: the guard and the clerk, both bob 1
	w.be16(1).be16(1).be16(1).be16(5).be16(0).be16(0).be16(1).be16(150).be16(130).be16(0).be16(0).be16(0);
	w.be16(2).be16(1).be16(2).be16(5).be16(0).be16(0).be16(2).be16(200).be16(130).be16(0).be16(0).be16(0);
	w.be16(0).fill(0, 6);  // room animations
	w.tag("PEM10");
	std::vector<byte> &b = w.bytes();
	b.resize(kWorldJasVersionOffset + 6, 0);
	memcpy(&b[kWorldJasVersionOffset], "PEM10", 6);
	return b;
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
