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

// The later games' map data, an EXT item of the script file: the cell
// geometry, (screen width / cell width) x (200 / cell height) passability
// bytes, the way points, three name lists (the third counts the goblins)
// and each goblin's state lists.
//
//   GobFixture::MapFileV2 m;                              // 8 x 8 cells: 40 x 25
//   m.pass = { "..#", ".B." };                            // rows: 1, 1, 0 / 1, 18, 1
//   m.wayPoints = { { 2, 0, 0 } };
//   m.goblins.push_back({ { 8, 0, 1, {} } });            // state 8: animation 0, layer 1
//   Bytes item = GobFixture::writeMapV2(m);
struct GoblinSoundV2 {
	int8 item = -1;
	byte frame = 0;
	int16 frequency = 0;
	int8 repeatCount = 0;
	byte speaker = 0;
};

struct GoblinStateV2 {
	int8 state;
	int16 animation, layer;
	std::vector<GoblinSoundV2> sounds;
};

struct MapFileV2 {
	byte screenType = 0;  // 3: 640 pixels wide; 1: 40 way points follow
	int16 cellWidth = 8;
	byte cellHeight = 8;
	bool tallCells = false;
	// Row by row; '.' is 1, '#' 0, any other character its code less '0'
	// (':' 10, 'B' 18, 'C' 19, 'D' 20); cells not given are 0.
	std::vector<std::string> pass;
	struct WayPoint {
		int8 x, y, closed;
	};
	std::vector<WayPoint> wayPoints;
	// One list of states per goblin.
	std::vector<std::vector<GoblinStateV2>> goblins;
	// Written instead of the real counts when 0 or more.
	int32 wayPointCountField = -1;
	int32 goblinCountField = -1;
};

// The passability byte a map row's character stands for.
byte passByte(char c);
Bytes writeMapV2(const MapFileV2 &map);

} // End of namespace GobFixture

#endif
