#ifndef TEST_ENGINES_GOB_MAP_WRITER_H
#define TEST_ENGINES_GOB_MAP_WRITER_H

// Version-1 map data: the ".avo" form starts with the 26 x 28 map (the
// passability and item grids, 40 way points, 20 item places), then both
// forms hold the goblin samples' names, the goblins' and objects' positions
// and records (each a 40 x 6 table of state entries) and the item table.
//
//   GobFixture::MapFile map;
//   map.pass[3][5] = 1;                                    // [y][x]
//   GobFixture::GoblinRecord gob;
//   gob.states.push_back({ 0, 0, { 0, 2 } });             // row 0, column 0: animation 0, layer 2
//   map.goblins.push_back(gob);
//   Bytes avo = GobFixture::writeMap(map);                 // "<name>.avo"
//   Bytes plain = GobFixture::writeMap(map, false);        // the named file

#include "test/engines/gob/stk_writer.h"

#include <string>
#include <vector>

namespace GobFixture {

struct GoblinStateDecl {
	int row = 0, column = 0;
	struct Entry {
		int16 animation = 0, layer = 0;
		bool hasSound = false;
		int16 soundItem = 0, frequency = 0, repeatCount = 0, soundFrame = 0;
	} entry;
};

// The entry at row, column showing a layer of an animation, without sound.
GoblinStateDecl stateEntry(int row, int column, int16 animation, int16 layer);

struct GoblinRecord {
	int16 x = 0, y = 0, order = 0, state = 0;
	byte borrowedGoblin = 0;
	std::vector<GoblinStateDecl> states;
};

struct MapFile {
	static const int kWidth = 26, kHeight = 28;
	byte pass[kHeight][kWidth] = {};
	int8 items[kHeight][kWidth] = {};
	struct Point {
		int16 x, y;
	};
	std::vector<Point> wayPoints;  // up to 40, the rest 0
	struct Place {
		int8 x, y, facing;
	};
	std::vector<Place> itemPlaces;  // up to 20
	std::vector<std::string> soundNames;
	std::vector<GoblinRecord> goblins;
	std::vector<GoblinRecord> objects;
	bool hasItemTable = false;
	std::vector<int16> itemObjects;
	// Written instead of the real counts when 0 or more.
	int32 goblinCountField = -1;
	int32 objectCountField = -1;
};

Bytes writeMap(const MapFile &map, bool avoForm = true);

} // End of namespace GobFixture

#endif
