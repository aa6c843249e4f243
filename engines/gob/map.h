#ifndef GOB_MAP_H
#define GOB_MAP_H

#include "common/types.h"
#include "engines/gob/mult.h"

namespace Gob {

class GobEngine;
class DataReader;

// Where the goblins can stand and walk in the current room: a grid of
// passability values, a grid of item ids, way points leading around
// obstacles and the places where items lie; and the direction and path
// searches over them.
class Map {
public:
	// The numeric keypad's scan codes, in the high byte.
	enum Direction {
		kDirNone = 0,
		kDirNW = 0x4700,
		kDirN = 0x4800,
		kDirNE = 0x4900,
		kDirW = 0x4B00,
		kDirE = 0x4D00,
		kDirSW = 0x4F00,
		kDirS = 0x5000,
		kDirSE = 0x5100
	};

	enum Passability {
		kBlocked = 0,
		kWalkable = 1,
		kClimb = 3,
		kClimbGoblin1 = 6,
		// The later games' maps.
		kDiagonalStep = 10,
		kClimbLadder = 18,
		kClimbUpDownSlow = 19,
		kClimbUpDownFast = 20
	};

	enum {
		kWayPoints = 40,
		kItemPlaces = 40,
		kBaseNameLength = 14
	};

	// What checkStraightPath finds.
	enum {
		kPathReached = 1,
		kPathStuck = 3
	};

	struct WayPoint {
		int16 x, y;
		int16 closed;
	};

	struct ItemPlace {
		int8 x, y;
		int8 facing;
	};

	explicit Map(GobEngine *vm);
	virtual ~Map();

	virtual int8 getPass(int x, int y, int stride = -1) const = 0;
	virtual void setPass(int x, int y, int8 value, int stride = -1) = 0;
	virtual void loadMapObjects(const char *fileName) = 0;
	// The version-1 walk keeps its way points in the map, the later ones
	// in the goblin's mult object (and optimise from its cell x, y).
	virtual void findNearestToGob(Mult::MultObject *obj = 0) = 0;
	virtual void findNearestToDest(Mult::MultObject *obj = 0) = 0;
	virtual void optimizePoints(Mult::MultObject *obj = 0, int16 x = 0, int16 y = 0) = 0;
	virtual void init() = 0;

	// Stores an item id in a cell, which holds two of them, one a byte.
	void putItem(int16 x, int16 y, int16 id);
	// The two item ids of a cell; 0 outside the map.
	int16 itemCell(int x, int y) const { return _itemGrid && inside(x, y) ? _itemGrid[y][x] : 0; }
	bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
	int16 stepDirection(int16 x0, int16 y0, int16 x1, int16 y1) const;
	// Simulates a walk by stepDirection: kPathReached or kPathStuck.
	int16 checkStraightPath(int16 x0, int16 y0, int16 x1, int16 y1) const { return checkStraightPath(0, x0, y0, x1, y1); }
	// With a goblin object, a closed way point next on its route blocks.
	int16 checkStraightPath(const Mult::MultObject *obj, int16 x0, int16 y0, int16 x1, int16 y1) const;
	// 1 when (x1, y1) is reached walking through way points i0 to i1.
	int16 checkWayPointPath(int16 x0, int16 y0, int16 x1, int16 y1, int16 i0, int16 i1) const;
	int16 nearestWayPoint(int16 x, int16 y) const;
	// Moves a blocked cell of the later games' maps to the nearest
	// passable one in its row or column (pixelX, pixelY: the point in it);
	// cellX becomes -1 when there is none.
	void nearestPassableCell(int16 &cellX, int16 &cellY, int16 pixelX, int16 pixelY) const;
	// Places the three goblins after their map was loaded.
	void loadMapsInitGobs();

	int16 _width;
	int16 _height;
	// The later games' geometry: a cell covers _cellWidth x _cellHeight
	// pixels, the grid has _passStride bytes a row.
	int16 _screenWidth;
	int16 _cellWidth;
	int16 _cellHeight;
	int16 _passStride;
	bool _tallCells;
	// Row-major, _width bytes a row; version 1 only (the later maps keep
	// theirs in the script variables).
	int8 *_passGrid;
	// _height rows of _width cells.
	int16 **_itemGrid;
	int16 _wayPointCount;
	WayPoint *_wayPoints;
	int16 _nearWayPoint;
	int16 _destWayPoint;
	int16 _goblinX, _goblinY;
	int16 _destX, _destY;
	ItemPlace _itemPlaces[kItemPlaces];
	char _baseName[kBaseNameLength + 1];
	bool _mapLoaded;

protected:
	GobEngine *_vm;

	// The passability as a walk reads it, taken once for all its steps:
	// rows of stride bytes, of which size can be read; no bytes, every
	// cell blocked.
	struct PassView {
		const int8 *bytes;
		uint32 size;
		int stride;
	};
	virtual PassView passView() const = 0;
	// What getPass gives, read through the view; a neighbour outside the
	// grid counts as blocked.
	int8 passAt(const PassView &view, int x, int y) const {
		if (x >= _width || y >= _height)
			return kBlocked;
		return passInView(view, x, y);
	}
	// What getPass gives, read through the view: the later maps bound a
	// cell by the rows' stride and the bytes that can be read, not by the
	// map's width and height.
	static int8 passInView(const PassView &view, int x, int y) {
		if (!view.bytes || x < 0 || y < 0 || x >= view.stride)
			return kBlocked;
		const uint32 at = (uint32)y * (uint32)view.stride + (uint32)x;
		return at < view.size ? view.bytes[at] : (int8)kBlocked;
	}
	int16 stepDirection(const PassView &view, int16 x0, int16 y0, int16 x1, int16 y1) const;
	bool wayPointInside(int16 i) const { return i >= 0 && i < _wayPointCount && _wayPoints; }
	bool wayPointClosed(int16 i) const { return wayPointInside(i) && _wayPoints[i].closed == 1; }
	void freeGrids();
};

class Map_v1 : public Map {
public:
	enum {
		kWidth = 26,
		kHeight = 28,
		kCellWidth = 12,
		kCellHeight = 6
	};

	explicit Map_v1(GobEngine *vm) : Map(vm) {}

	int8 getPass(int x, int y, int stride = -1) const override;
	void setPass(int x, int y, int8 value, int stride = -1) override;
	void loadMapObjects(const char *fileName) override;
	void findNearestToGob(Mult::MultObject *obj = 0) override;
	void findNearestToDest(Mult::MultObject *obj = 0) override;
	void optimizePoints(Mult::MultObject *obj = 0, int16 x = 0, int16 y = 0) override;
	void init() override;

protected:
	PassView passView() const override;

private:
	void loadSoundList(DataReader &reader);
	void loadGoblinRecords(DataReader &reader, uint32 positions);
	void loadObjectRecords(DataReader &reader, uint32 positions);
	void loadItemObjectTable(DataReader &reader);
	// A goblin or object record of the map data; its position from
	// positions, which moves on.
	void *loadRecord(DataReader &reader, uint32 &positions, int16 rows);
	// count records into slotCount slots; those beyond are read and dropped.
	int16 loadRecords(DataReader &reader, uint32 positions, void **slots, int16 slotCount, const char *what);
};

// The later games' map: its geometry and passability come with the room's
// data, the passability lying in the script variables.
class Map_v2 : public Map {
public:
	enum {
		kScreenHeight = 200,
		kNarrowWidth = 320,
		kNarrowStride = 40,
		kWideWidth = 640,
		kWideStride = 65,
		// Screen types of the map data.
		kTypeFixedWayPoints = 1,
		kTypeWide = 3,
		kMaxGoblinStates = 100,
		kMaxStateEntries = 255,
		kMaxSoundSlots = 60
	};

	explicit Map_v2(GobEngine *vm) : Map(vm), _passOffset(-1) {}

	int8 getPass(int x, int y, int stride = -1) const override;
	void setPass(int x, int y, int8 value, int stride = -1) override;
	// The operands come from the script: the variables holding the
	// passability and the EXT item; the name is not used.
	void loadMapObjects(const char *fileName) override;
	void findNearestToGob(Mult::MultObject *obj = 0) override;
	void findNearestToDest(Mult::MultObject *obj = 0) override;
	void optimizePoints(Mult::MultObject *obj = 0, int16 x = 0, int16 y = 0) override;
	void init() override {}

	// The byte offset of the passability in the script variables, -1
	// none. An offset, not a pointer: a sub-script may swap the variables.
	int32 _passOffset;

protected:
	PassView passView() const override;

private:
	// The passability's bytes in the variables, and how many of them
	// can be reached; null when it lies outside them.
	int8 *passBytes(uint32 &size) const;
	bool pointAtVariables(int32 offset);
	void loadMapData(DataReader &reader, int32 passOffset);
	void loadMultGoblinStates(DataReader &reader, int16 index);
	void loadSoundSlots();
};

} // End of namespace Gob

#endif
