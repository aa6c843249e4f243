#include "test/engines/queen/cutaway_world.h"

#include "test/engines/queen/jas_writer.h"

namespace QueenCutawayWorld {

std::vector<byte> worldJas(const std::function<void(QueenFixture::JasTables &)> &edit) {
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
	if (edit)
		edit(t);
	return QueenFixture::jasBytes(t);
}

std::vector<byte> worldTexts() {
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
