#ifndef QUEEN_GRID_H
#define QUEEN_GRID_H

#include "common/types.h"
#include "engines/queen/structs.h"

namespace Common {
class ReadStream;
class WriteStream;
}

namespace Queen {

class QueenEngine;

struct Box {
	int16 x1, y1, x2, y2;

	bool contains(int16 x, int16 y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
	int16 xDiff() const { return (int16)(x2 - x1); }
	int16 yDiff() const { return (int16)(y2 - y1); }
	void readFromBE(TableReader &r) {
		x1 = r.readSint16();
		y1 = r.readSint16();
		x2 = r.readSint16();
		y2 = r.readSint16();
	}
};

struct Area {
	int16 neighbourMask;
	Box box;
	uint16 scaleAtBottom;
	uint16 scaleAtTop;
	uint16 object;

	// The person's size in percent at height y; 100 where the box is flat
	// or the formula gives 0.
	uint16 scaleForY(int16 y) const {
		uint16 dy = (uint16)box.yDiff();
		int16 ds = (int16)(scaleAtTop - scaleAtBottom);
		uint16 scale = 0;
		if (dy)
			scale = (uint16)(((int32)(y - box.y1) * 100 / dy) * ds / 100 + scaleAtBottom);
		return scale == 0 ? 100 : scale;
	}
	bool switchedOff() const { return neighbourMask < 0; }
	void readFromBE(TableReader &r) {
		neighbourMask = r.readSint16();
		box.readFromBE(r);
		scaleAtBottom = r.readUint16();
		scaleAtTop = r.readUint16();
		object = r.readUint16();
	}
};

struct ZoneSlot {
	bool valid;
	Box box;
};

enum GridScreen {
	GS_ROOM = 0,
	GS_PANEL = 1,
	GS_COUNT = 2
};

enum {
	MAX_ZONES_NUMBER = 32,
	MAX_AREAS_NUMBER = 11
};

// What lies where on the screen: the zones of the room and the panel, and
// the walkable areas of each room with their depth scaling.
class Grid {
public:
	// vm may be null; then the horizontal scroll is taken as 0 and the room
	// layout comes only from setupNewRoom's arguments.
	explicit Grid(QueenEngine *vm);
	~Grid();

	// The grid section of QUEEN.JAS. False (with a warning) when the section
	// is cut short or names more areas than a room can hold; the rooms read
	// up to that point stay, the rest is empty.
	bool readGridSection(uint16 numObjects, uint16 numRooms, TableReader &r);

	void setZone(GridScreen screen, uint16 zoneNum, uint16 x1, uint16 y1, uint16 x2, uint16 y2);
	void setZone(GridScreen screen, uint16 zoneNum, const Box &box);
	void clear(GridScreen screen);

	// Zones of the current room's objects, then its areas. The object table
	// is the logic's (indexed by global object number).
	void setupNewRoom(uint16 room, uint16 firstRoomObjNum);
	void setupNewRoom(uint16 room, uint16 firstRoomObjNum, const ObjectData *objects, uint16 numObjects);
	void preparePanelZones();

	uint16 findZoneForPos(GridScreen screen, uint16 x, uint16 y) const;
	uint16 findAreaForPos(GridScreen screen, uint16 x, uint16 y) const { return areaAt(screen, x, y); }
	uint16 areaAt(GridScreen screen, uint16 x, uint16 y) const;
	uint16 objectAtCursor(uint16 x, uint16 y) const;
	int verbAtCursor(uint16 x, uint16 y) const;
	uint16 findObjectNumber(uint16 zoneNum) const;
	uint16 scaleAt(uint16 x, uint16 y) const;
	uint16 findScale(uint16 x, uint16 y) const { return scaleAt(x, y); }

	const Box *zone(GridScreen screen, uint16 index) const;
	bool zoneValid(GridScreen screen, uint16 index) const;

	Area *area(int room, int num);
	Area *roomAreas(int room);
	uint16 objMax(int room) const;
	uint16 areaMax(int room) const;
	uint16 numRooms() const { return _numRoomAreas; }
	uint16 currentRoom() const { return _currentRoom; }

	void outlineZones();

	// Areas of every room, 16 bytes each; no counts (the same QUEEN.JAS
	// gives them back).
	void saveState(Common::WriteStream *out) const;
	// False (with a warning) when the stream ends early; the areas read so
	// far stay.
	bool loadState(Common::ReadStream *in);

private:
	void freeTables();
	int16 scroll() const;

	ZoneSlot _zones[GS_COUNT][MAX_ZONES_NUMBER];

	// Per room: object slots and areas (index 0 unused).
	int16 *_objMax;
	int16 *_areaMax;
	Area (*_area)[MAX_AREAS_NUMBER];
	uint16 _numRoomAreas;

	Box *_objectBox;
	uint16 _numObjects;

	uint16 _currentRoom;
	uint16 _currentRoomBase;

	QueenEngine *_vm;
};

} // End of namespace Queen

#endif
