/*
 * Keeps numbered rectangles, called zones, for the room screen and the panel, and tells which one
 * lies under a point. readGridSection() loads the tables of all rooms, and setupNewRoom() turns
 * one room's entries into zones, objects first and areas after them. The current room's object
 * count is therefore the dividing line that areaAt() and findObjectNumber() use to tell the two
 * kinds apart. saveState() and loadState() stream the areas without counts, so the tables must be
 * loaded before either runs.
 */
#include "engines/queen/grid.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "engines/queen/display.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"

#include <string.h>

namespace Queen {

namespace {

// The position in kPanelZones plus one is the zone number, which is how verbAtCursor() gets from a
// zone back to its verb.
struct PanelZone {
	Box box;
	int verb;
};

// Panel boxes are relative to row 150.
const PanelZone kPanelZones[] = {
	{ { 0, 10, 19, 49 }, 1 },
	{ { 20, 10, 39, 49 }, 2 },
	{ { 40, 10, 59, 49 }, 3 },
	{ { 60, 10, 79, 49 }, 5 },
	{ { 80, 10, 99, 49 }, 9 },
	{ { 100, 10, 119, 49 }, 7 },
	{ { 120, 10, 139, 49 }, 8 },
	{ { 140, 10, 159, 49 }, 6 },
	{ { 160, 10, 179, 29 }, 11 },
	{ { 160, 30, 179, 49 }, 12 },
	{ { 180, 10, 213, 49 }, 13 },
	{ { 214, 10, 249, 49 }, 14 },
	{ { 250, 10, 284, 49 }, 15 },
	{ { 285, 10, 320, 49 }, 16 }
};

} // End of anonymous namespace

Grid::Grid(QueenEngine *vm)
	: _objMax(0), _areaMax(0), _area(0), _numRoomAreas(0), _objectBox(0), _numObjects(0),
	  _currentRoom(0), _currentRoomBase(0), _vm(vm) {
	memset(_zones, 0, sizeof(_zones));
}

Grid::~Grid() {
	freeTables();
}

// Zeroing the pointers lets this run twice without harm, and zeroing the counts makes the range
// checks refuse every room until new tables are read.
void Grid::freeTables() {
	delete[] _objMax;
	delete[] _areaMax;
	delete[] _area;
	delete[] _objectBox;
	_objMax = _areaMax = 0;
	_area = 0;
	_objectBox = 0;
	_numRoomAreas = _numObjects = 0;
}

// Rooms and objects count from 1, so the tables have one entry more than their number and entry 0
// stays blank. All are cleared first, so after an early return the unread rooms have no objects or
// areas.
bool Grid::readGridSection(uint16 numObjects, uint16 numRooms, TableReader &r) {
	freeTables();
	_numRoomAreas = numRooms;
	_objMax = new int16[numRooms + 1];
	_areaMax = new int16[numRooms + 1];
	_area = new Area[numRooms + 1][MAX_AREAS_NUMBER];
	memset(_objMax, 0, sizeof(int16) * (numRooms + 1));
	memset(_areaMax, 0, sizeof(int16) * (numRooms + 1));
	memset(_area, 0, sizeof(Area) * MAX_AREAS_NUMBER * (numRooms + 1));
	_numObjects = numObjects;
	_objectBox = new Box[numObjects + 1];
	memset(_objectBox, 0, sizeof(Box) * (numObjects + 1));

	for (uint32 i = 1; i <= numRooms; ++i) {
		int16 objMax = r.readSint16();
		int16 areaMax = r.readSint16();
		if (r.failed()) {
			warning("Grid::readGridSection() - the areas end at room %d", i);
			return false;
		}
		// A bad object count can be clamped, 40 to 31 for example, because it does not decide how
		// many bytes follow. The area count does, so too many areas end the reading.
		if (objMax < 0 || objMax >= MAX_ZONES_NUMBER) {
			warning("Grid::readGridSection() - room %d has %d object slots", i, objMax);
			objMax = objMax < 0 ? 0 : MAX_ZONES_NUMBER - 1;
		}
		if (areaMax < 0) {
			warning("Grid::readGridSection() - room %d has %d areas", i, areaMax);
			areaMax = 0;
		}
		if (areaMax >= MAX_AREAS_NUMBER) {
			warning("Assertion failed j < MAX_AREAS_NUMBER (%s, %d): room %d has %d areas, more than %d", __FILE__, __LINE__, i,
			        areaMax, MAX_AREAS_NUMBER - 1);
			return false;
		}
		// An area takes 16 bytes: the mask, four box edges, two scales and the object, each 16
		// bits wide.
		if (!r.holds(areaMax, 16)) {
			warning("Grid::readGridSection() - the areas of room %d are cut short", i);
			r.fail();
			return false;
		}
		// Zones past 31 could never be found; keep what fits.
		if (objMax + areaMax >= MAX_ZONES_NUMBER)
			warning("Grid::readGridSection() - room %d has more zones than a screen holds", i);
		// The counts are stored after the checks, so a room that fails them keeps 0 areas.
		_objMax[i] = objMax;
		_areaMax[i] = areaMax;
		for (int16 j = 1; j <= areaMax; ++j)
			_area[i][j].readFromBE(r);
	}

	// A box is four 16-bit edges, hence 8 bytes.
	if (!r.holds(numObjects, 8)) {
		warning("Grid::readGridSection() - the object boxes are cut short");
		r.fail();
		return false;
	}
	for (uint32 i = 1; i <= numObjects; ++i)
		_objectBox[i].readFromBE(r);
	return true;
}

// The edges are inclusive, as Box::contains() tests them. Zone 0 passes the assert, but searches
// start at 1 because 0 means that nothing was found.
void Grid::setZone(GridScreen screen, uint16 zoneNum, uint16 x1, uint16 y1, uint16 x2, uint16 y2) {
	debug(9, "Grid::setZone(%d, %d, (%d,%d), (%d,%d))", screen, zoneNum, x1, y1, x2, y2);
	assert(zoneNum < MAX_ZONES_NUMBER);
	ZoneSlot *pzs = &_zones[screen][zoneNum];
	pzs->valid = true;
	pzs->box.x1 = x1;
	pzs->box.y1 = y1;
	pzs->box.x2 = x2;
	pzs->box.y2 = y2;
}

void Grid::setZone(GridScreen screen, uint16 zoneNum, const Box &box) {
	debug(9, "Grid::setZone(%d, %d, (%d,%d), (%d,%d))", screen, zoneNum, box.x1, box.y1, box.x2, box.y2);
	assert(zoneNum < MAX_ZONES_NUMBER);
	ZoneSlot *pzs = &_zones[screen][zoneNum];
	pzs->valid = true;
	pzs->box = box;
}

void Grid::clear(GridScreen screen) {
	debug(9, "Grid::clear(%d)", screen);
	for (int i = 1; i < MAX_ZONES_NUMBER; ++i)
		_zones[screen][i].valid = false;
}

// Takes the object table from the logic. Without one the object slots are skipped with warnings,
// while the areas still get their zones.
void Grid::setupNewRoom(uint16 room, uint16 firstRoomObjNum) {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || logic->numObjects() == 0) {
		setupNewRoom(room, firstRoomObjNum, 0, 0);
		return;
	}
	setupNewRoom(room, firstRoomObjNum, logic->objectData(0), logic->numObjects());
}

// Object i of the room has global number firstRoomObjNum + i and zone i; area j gets the zone
// after the objects. With base 100 and 5 object slots, object 103 is zone 3 and area 2 is zone 7.
void Grid::setupNewRoom(uint16 room, uint16 firstRoomObjNum, const ObjectData *objects, uint16 numObjects) {
	debug(9, "Grid::setupNewRoom()");
	clear(GS_ROOM);
	_currentRoom = room;
	_currentRoomBase = firstRoomObjNum;
	if (room == 0 || room > _numRoomAreas) {
		warning("Grid::setupNewRoom() - room %d has no areas", room);
		return;
	}

	const uint16 maxObjRoom = _objMax[room];
	for (uint16 i = 1; i <= maxObjRoom; ++i) {
		// The sum is made in 32 bits so that it cannot wrap round and pass the range check.
		const uint32 obj = (uint32)firstRoomObjNum + i;
		if (obj > numObjects || obj > _numObjects || !objects) {
			warning("Grid::setupNewRoom() - object %d of room %d is not in the tables", obj, room);
			continue;
		}
		// An object without a name gets no zone but keeps its number, so the area zones do not
		// shift.
		if (objects[obj].name != 0) {
			// This is a copy, so the change below leaves the table's box as it was read.
			Box box = _objectBox[obj];
			// The second object of this pair must not cover the first.
			if (room == 41 && obj == 303 && _numObjects >= 295)
				box.y1 = _objectBox[295].y2 + 1;
			setZone(GS_ROOM, i, box);
		}
	}

	for (int16 j = 1; j <= _areaMax[room]; ++j) {
		const uint16 zoneNum = maxObjRoom + j;
		// Areas beyond zone 31 are dropped: 28 object slots leave room for areas 1 to 3.
		if (zoneNum >= MAX_ZONES_NUMBER)
			break;
		setZone(GS_ROOM, zoneNum, _area[room][j].box);
	}
}

void Grid::preparePanelZones() {
	for (uint i = 0; i < ARRAYSIZE(kPanelZones); ++i)
		setZone(GS_PANEL, i + 1, kPanelZones[i].box);
}

// The lowest valid zone wins where boxes overlap, so objects come before areas. For the panel, a y
// above it wraps round and turns negative in the int16 cast, which misses the panel boxes since
// they start at row 10.
uint16 Grid::findZoneForPos(GridScreen screen, uint16 x, uint16 y) const {
	debug(9, "Logic::findZoneForPos(%d, (%d,%d))", screen, x, y);
	if (screen == GS_PANEL)
		y -= ROOM_ZONE_HEIGHT;
	for (int i = 1; i < MAX_ZONES_NUMBER; ++i) {
		const ZoneSlot *pzs = &_zones[screen][i];
		if (pzs->valid && pzs->box.contains((int16)x, (int16)y))
			return i;
	}
	return 0;
}

// With 5 object slots zone 7 is area 2; an object's zone, or no zone, gives 0.
uint16 Grid::areaAt(GridScreen screen, uint16 x, uint16 y) const {
	uint16 zoneNum = findZoneForPos(screen, x, y);
	const uint16 objCount = objMax(_currentRoom);
	return zoneNum > objCount ? zoneNum - objCount : 0;
}

// Takes screen coordinates and adds the scroll to get room ones. The result is a zone number,
// possibly an area's, which findObjectNumber() can resolve.
uint16 Grid::objectAtCursor(uint16 x, uint16 y) const {
	if (y >= ROOM_ZONE_HEIGHT)
		return 0;
	return findZoneForPos(GS_ROOM, x + scroll(), y);
}

int Grid::verbAtCursor(uint16 x, uint16 y) const {
	uint16 zoneNum = findZoneForPos(GS_PANEL, x, y);
	if (zoneNum == 0 || zoneNum > ARRAYSIZE(kPanelZones))
		return 0;
	return kPanelZones[zoneNum - 1].verb;
}

// The result counts from the room's first object. An area stores a global number, so the base is
// taken off: with base 100, an area whose object is 103 gives 3.
uint16 Grid::findObjectNumber(uint16 zoneNum) const {
	debug(9, "Grid::findObjectNumber(%X, %X)", zoneNum, _currentRoomBase);
	const uint16 objCount = objMax(_currentRoom);
	if (zoneNum <= objCount)
		return zoneNum;
	const uint16 a = zoneNum - objCount;
	if (a >= MAX_AREAS_NUMBER || a > areaMax(_currentRoom))
		return 0;
	uint16 obj = _area[_currentRoom][a].object;
	return obj != 0 ? (uint16)(obj - _currentRoomBase) : 0;
}

// Expects room coordinates, as no scroll is added. Where no area is found, or an object's zone
// lies on top, the size is 100.
uint16 Grid::scaleAt(uint16 x, uint16 y) const {
	uint16 a = areaAt(GS_ROOM, x, y);
	if (a == 0 || a >= MAX_AREAS_NUMBER)
		return 100;
	// For a box from y 100 to 150 with scaleAtBottom 50 and scaleAtTop 90, y 125 is 50 percent of
	// the way down and gives 50 + 20 = 70.
	return _area[_currentRoom][a].scaleForY(y);
}

// Callers must know that the zone is valid, for instance from zoneValid(). The pointer leads to
// the live slot, which a later setZone() overwrites.
const Box *Grid::zone(GridScreen screen, uint16 index) const {
	assert(index < MAX_ZONES_NUMBER);
	const ZoneSlot *zs = &_zones[screen][index];
	assert(zs->valid);
	return &zs->box;
}

bool Grid::zoneValid(GridScreen screen, uint16 index) const {
	return index < MAX_ZONES_NUMBER && _zones[screen][index].valid;
}

// Number 0 is accepted because roomAreas() uses it to get the start of the row. The pointer is
// dead once readGridSection() runs again.
Area *Grid::area(int room, int num) {
	if (room <= 0 || room > _numRoomAreas || num < 0 || num >= MAX_AREAS_NUMBER)
		return 0;
	return &_area[room][num];
}

Area *Grid::roomAreas(int room) {
	return area(room, 0);
}

uint16 Grid::objMax(int room) const {
	if (room <= 0 || room > _numRoomAreas)
		return 0;
	return _objMax[room];
}

uint16 Grid::areaMax(int room) const {
	if (room <= 0 || room > _numRoomAreas)
		return 0;
	return _areaMax[room];
}

int16 Grid::scroll() const {
	return (_vm && _vm->display()) ? _vm->display()->horizontalScroll() : 0;
}

void Grid::outlineZones() {
	if (!_vm || !_vm->display())
		return;
	for (int i = 1; i < MAX_ZONES_NUMBER; ++i) {
		const ZoneSlot *pzs = &_zones[GS_ROOM][i];
		if (pzs->valid) {
			const Box &b = pzs->box;
			_vm->display()->drawBox(b.x1, b.y1, b.x2, b.y2, 3);
		}
	}
}

void Grid::saveState(Common::WriteStream *out) const {
	for (uint32 i = 1; i <= _numRoomAreas; ++i) {
		for (int16 j = 1; j <= _areaMax[i]; ++j) {
			// One record of eight big-endian values a write, as loadState
			// reads them: a whole game has thousands.
			const Area &a = _area[i][j];
			// The order must stay that of Area::readFromBE(). The casts keep the bits of negative
			// values, which are read back as signed.
			const uint16 values[8] = { (uint16)a.neighbourMask, (uint16)a.box.x1, (uint16)a.box.y1, (uint16)a.box.x2,
			                           (uint16)a.box.y2, a.scaleAtBottom, a.scaleAtTop, a.object };
			uint8 record[16];
			for (int k = 0; k < 8; ++k)
				WRITE_BE_UINT16(record + 2 * k, values[k]);
			out->write(record, sizeof(record));
		}
	}
}

// Overwrites the areas in place, walking rooms and areas in the order in which saveState() wrote
// them.
bool Grid::loadState(Common::ReadStream *in) {
	for (uint32 i = 1; i <= _numRoomAreas; ++i) {
		for (int16 j = 1; j <= _areaMax[i]; ++j) {
			uint8 record[16];
			if (in->read(record, sizeof(record)) != sizeof(record)) {
				warning("Grid::loadState() - the saved areas end at room %d", i);
				return false;
			}
			TableReader r(record, sizeof(record));
			_area[i][j].readFromBE(r);
		}
	}
	return true;
}

} // End of namespace Queen
