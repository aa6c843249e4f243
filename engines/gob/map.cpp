/*
 * Keeps the walk map's grids and way points, finds steps and paths over them, and fills them and
 * the goblin and object records from the map data. The path checks walk a copy of the position
 * cell by cell through stepDirection(), so no goblin moves while a route is tested. Map_v1::init()
 * has to allocate the grids before loadMapObjects() fills them, and loadMapsInitGobs() comes last,
 * since it needs both the loaded records and the _mapLoaded flag set by that load.
 */
#include "engines/gob/map.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/data_reader.h"
#include "engines/gob/dataio.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"

#include <stdio.h>
#include <string.h>

namespace Gob {

namespace {

// Wish bits of stepDirection.
enum {
	// The bits are ORed into a row number of kCandidatesByWish: left and up give 1 + 2 = 3, the
	// row that starts with kDirNW. Opposite bits are never set together, which leaves rows such as
	// 5 (left and right) empty. Changing a value means reordering that table.
	kWishLeft = 1,
	kWishUp = 2,
	kWishRight = 4,
	kWishDown = 8
};

// The step of each direction, by its code's high byte from kDirNW's on:
// the codes are the keypad's scan codes, and the keys between them (the
// centre, the minus and plus keys) move nowhere.
struct Step {
	int8 dx, dy;
};

const Step kStepsFromNW[] = {
	{ -1, -1 }, // kDirNW
	{ 0, -1 },  // kDirN
	{ 1, -1 },  // kDirNE
	{ 0, 0 },
	{ -1, 0 },  // kDirW
	{ 0, 0 },
	{ 1, 0 },   // kDirE
	{ 0, 0 },
	{ -1, 1 },  // kDirSW
	{ 0, 1 },   // kDirS
	{ 1, 1 },   // kDirSE
};

// Moves x and y one cell, or leaves them alone for a code outside the table or with a nonzero low
// byte. kDirE lies six codes after kDirNW, so it takes entry 6, { 1, 0 }.
void applyStep(int16 direction, int16 &x, int16 &y) {
	const int index = (direction >> 8) - (Map::kDirNW >> 8);
	if ((direction & 0xFF) != 0 || index < 0 || index >= (int)ARRAYSIZE(kStepsFromNW))
		return;
	x += kStepsFromNW[index].dx;
	y += kStepsFromNW[index].dy;
}

// The directions a walk tries, in order, by the wish bits toward its
// target: straight toward it first, then the two steps beside.
const int16 kCandidatesByWish[16][3] = {
	{ 0, 0, 0 },
	{ Map::kDirW, 0, 0 },                        // left
	{ Map::kDirN, Map::kDirNW, Map::kDirNE },    // up
	{ Map::kDirNW, Map::kDirN, Map::kDirW },     // up, left
	{ Map::kDirE, 0, 0 },                        // right
	{ 0, 0, 0 },
	{ Map::kDirNE, Map::kDirN, Map::kDirE },     // up, right
	{ 0, 0, 0 },
	{ Map::kDirS, Map::kDirSW, Map::kDirSE },    // down
	{ Map::kDirSW, Map::kDirS, Map::kDirW },     // down, left
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ Map::kDirSE, Map::kDirS, Map::kDirE },     // down, right
	{ 0, 0, 0 },
	{ 0, 0, 0 },
	{ 0, 0, 0 },
};

} // End of anonymous namespace

// Starts without grids. The sizes of -1 mark a map not set up yet, and the cell sizes of 0 make
// nearestPassableCell() return at once.
Map::Map(GobEngine *vm)
	: _width(-1), _height(-1), _screenWidth(0), _cellWidth(0), _cellHeight(0), _passStride(0), _tallCells(false),
	  _passGrid(0), _itemGrid(0), _wayPointCount(0), _wayPoints(0), _nearWayPoint(0),
	  _destWayPoint(0), _goblinX(0), _goblinY(0), _destX(0), _destY(0), _mapLoaded(false), _vm(vm) {
	memset(_itemPlaces, 0, sizeof(_itemPlaces));
	memset(_baseName, 0, sizeof(_baseName));
}

Map::~Map() {
	freeGrids();
}

// The rows are counted by _height, so it must still hold the value the item grid was allocated
// with. The pointers are cleared so that a second call does nothing and init() can allocate again.
void Map::freeGrids() {
	delete[] _passGrid;
	_passGrid = 0;
	if (_itemGrid) {
		for (int16 y = 0; y < _height; y++)
			delete[] _itemGrid[y];
		delete[] _itemGrid;
		_itemGrid = 0;
	}
	delete[] _wayPoints;
	_wayPoints = 0;
}

// A cell packs two items, one in each byte. With the high byte free, the id goes there and the low
// byte stays: 0x0005 and id 7 give 0x0705. With it taken, the id replaces the low byte: id 9 then
// gives 0x0709.
void Map::putItem(int16 x, int16 y, int16 id) {
	if (!_itemGrid || !inside(x, y)) {
		warning("Map::putItem(): cell (%d, %d) lies outside the map", x, y);
		return;
	}
	int16 &cell = _itemGrid[y][x];
	if ((cell & 0xFF00) == 0)
		cell = (int16)((cell & 0x00FF) | ((id & 0xFF) << 8));
	else
		cell = (int16)((cell & 0xFF00) | (id & 0xFF00) | (id & 0x00FF));
}

int16 Map::stepDirection(int16 x0, int16 y0, int16 x1, int16 y1) const {
	return stepDirection(passView(), x0, y0, x1, y1);
}

// Picks one step from (x0, y0) toward (x1, y1), or kDirNone when already there, when the target is
// out of range or when no candidate cell is passable. It looks one cell ahead and plans nothing,
// so a walk can run into a dead end.
int16 Map::stepDirection(const PassView &view, int16 x0, int16 y0, int16 x1, int16 y1) const {
	if (x0 == x1 && y0 == y1)
		return kDirNone;
	if (x1 < 0 || x1 > _width || y1 < 0 || y1 > _height)
		return kDirNone;

	int wish = 0;
	if (y1 > y0)
		wish |= kWishDown;
	else if (y1 < y0)
		wish |= kWishUp;
	if (x1 > x0)
		wish |= kWishRight;
	else if (x1 < x0)
		wish |= kWishLeft;

	const int8 here = passAt(view, x0, y0);
	// On a climbing cell the vertical step comes before the table. With a target up and to the
	// left the table would try kDirNW first; here kDirN wins as long as the cell above is
	// passable.
	if (here == kClimb || here == kClimbGoblin1) {
		if ((wish & kWishUp) && passAt(view, x0, y0 - 1) != 0)
			return kDirN;
		if ((wish & kWishDown) && passAt(view, x0, y0 + 1) != 0)
			return kDirS;
	}

	// The first passable candidate wins. For up and left, with the north-west cell blocked and the
	// north one open, the answer is kDirN. A purely sideways wish has one candidate, because a
	// detour up or down would add 2 to the sum that checkStraightPath() needs to fall.
	for (int16 direction : kCandidatesByWish[wish]) {
		if (direction == kDirNone)
			break;
		int16 x = x0, y = y0;
		applyStep(direction, x, y);
		if (passAt(view, x, y) != 0)
			return direction;
	}
	return kDirNone;
}

// Walks local copies of the coordinates with the same step choice until they meet the target or no
// step is left. A null obj skips the way point tests; otherwise a closed way point on the object's
// route makes the path stuck before any step is tried.
int16 Map::checkStraightPath(const Mult::MultObject *obj, int16 x0, int16 y0, int16 x1, int16 y1) const {
	if (obj) {
		if (obj->nearPoint < obj->goalPoint && wayPointClosed((int16)(obj->nearPoint + 1)))
			return kPathStuck;
		if (obj->nearPoint > obj->goalPoint && obj->goalPoint > 0 && wayPointClosed((int16)(obj->goalPoint - 1)))
			return kPathStuck;
	}
	// Every step brings the walk nearer (2 |dy| + |dx| falls), so this ends.
	const PassView view = passView();
	for (;;) {
		if (x0 == x1 && y0 == y1)
			return kPathReached;
		const int16 direction = stepDirection(view, x0, y0, x1, y1);
		if (direction == kDirNone)
			return kPathStuck;
		applyStep(direction, x0, y0);
	}
}

// Returns 1 when the target can be reached from (x0, y0) by way of the points from i0 toward i1,
// else 0. With an index that is not a usable way point, only the straight path counts.
int16 Map::checkWayPointPath(int16 x0, int16 y0, int16 x1, int16 y1, int16 i0, int16 i1) const {
	if (!wayPointInside(i0) || !wayPointInside(i1))
		return checkStraightPath(x0, y0, x1, y1) == kPathReached ? 1 : 0;
	const PassView view = passView();
	int16 legX = x0, legY = y0;
	bool newLeg = true;
	for (;;) {
		// At the start and at the end of a leg the straight path is tried first, so remaining way
		// points are skipped once the target is within reach. Otherwise the leg is aimed at i0
		// before i0 moves on: from 2 to 4, the legs go to 2, 3 and 4, and i0 then stays at 4.
		if (newLeg || (x0 == legX && y0 == legY)) {
			newLeg = false;
			if (checkStraightPath(x0, y0, x1, y1) == kPathReached)
				return 1;
			legX = _wayPoints[i0].x;
			legY = _wayPoints[i0].y;
			if (i0 > i1)
				i0--;
			else if (i0 < i1)
				i0++;
		}
		// The last way point has been reached, so the straight path from here decides. Without
		// this exit the next stepDirection() would have no way left to go.
		if (i0 == i1 && x0 == _wayPoints[i0].x && y0 == _wayPoints[i0].y)
			return checkStraightPath(x0, y0, x1, y1) == kPathReached ? 1 : 0;
		const int16 direction = stepDirection(view, x0, y0, legX, legY);
		if (direction == kDirNone)
			return 0;
		applyStep(direction, x0, y0);
	}
}

// Measures by |dx| + |dy|. The first way point outside the map ends the list, and -1 means that
// none was found.
int16 Map::nearestWayPoint(int16 x, int16 y) const {
	int16 best = 30000;
	int16 result = -1;
	for (int16 i = 0; i < _wayPointCount; i++) {
		const WayPoint &w = _wayPoints[i];
		if (!inside(w.x, w.y))
			break;
		const int16 distance = (int16)(ABS(x - w.x) + ABS(y - w.y));
		// An equal distance replaces the earlier find, so with points 1 and 3 both five cells away
		// the result is 3.
		if (distance <= best) {
			best = distance;
			result = i;
		}
	}
	return result;
}

// Moves the cell to the nearest passable one in its row or column, judged by pixels from the given
// point. The starting cell itself is not tested. If nothing is found, cellX becomes -1 and cellY
// keeps its value.
void Map::nearestPassableCell(int16 &cellX, int16 &cellY, int16 pixelX, int16 pixelY) const {
	if (_cellWidth <= 0 || _cellHeight <= 0)
		return;
	const int16 columns = (int16)(_screenWidth / _cellWidth);
	const int16 rows = (int16)(Map_v2::kScreenHeight / _cellHeight);
	const int16 inCellX = (int16)(pixelX % _cellWidth), inCellY = (int16)(pixelY % _cellHeight);
	// The searches in the order that wins a tie: left, right, down, up.
	struct Search {
		int16 dx, dy;
		int16 count;
		// In pixels; -1 means that this search found nothing.
		int32 distance;
	} searches[4] = { { -1, 0, 0, -1 }, { 1, 0, 0, -1 }, { 0, 1, 0, -1 }, { 0, -1, 0, -1 } };
	const PassView view = passView();
	for (int i = 1; i <= cellX; i++)
		if (passInView(view, cellX - i, cellY) != 0) {
			searches[0].count = (int16)i;
			// Distance to the nearest pixel column of the cell found. With cells 12 wide and the
			// point at column 3 of its cell, the left neighbour is 0 + 3 + 1 = 4 away and the
			// right one 12 - 3 = 9, so left wins.
			searches[0].distance = (i - 1) * _cellWidth + inCellX + 1;
			break;
		}
	for (int i = 1; cellX + i < columns; i++)
		if (passInView(view, cellX + i, cellY) != 0) {
			searches[1].count = (int16)i;
			searches[1].distance = i * _cellWidth - inCellX;
			break;
		}
	for (int i = 1; cellY + i < rows; i++)
		if (passInView(view, cellX, cellY + i) != 0) {
			searches[2].count = (int16)i;
			searches[2].distance = i * _cellHeight - inCellY;
			break;
		}
	for (int i = 1; i <= cellY; i++)
		if (passInView(view, cellX, cellY - i) != 0) {
			searches[3].count = (int16)i;
			searches[3].distance = (i - 1) * _cellHeight + inCellY + 1;
			break;
		}
	const Search *chosen = 0;
	// The strict comparison keeps the earlier search on a tie, so the order of the array matters.
	for (const Search &search : searches)
		if (search.distance >= 0 && (!chosen || search.distance < chosen->distance))
			chosen = &search;
	if (!chosen) {
		cellX = -1;
		return;
	}
	cellX = (int16)(cellX + chosen->dx * chosen->count);
	cellY = (int16)(cellY + chosen->dy * chosen->count);
}

// Does nothing while the grids exist, so repeated calls keep the loaded map. The new cells are
// zeroed, and 0 is impassable to the walks.
void Map_v1::init() {
	if (_passGrid)
		return;
	_width = kWidth;
	_height = kHeight;
	_passGrid = new int8[kWidth * kHeight]();
	_itemGrid = new int16 *[kHeight];
	for (int16 y = 0; y < kHeight; y++)
		_itemGrid[y] = new int16[kWidth]();
	_wayPointCount = kWayPoints;
	_wayPoints = new WayPoint[kWayPoints]();
}

Map::PassView Map_v1::passView() const {
	// Without a grid the cell count must be given as 0: before init() both sizes are -1, and their
	// product would claim one cell.
	const PassView view = { _passGrid, _passGrid ? (uint32)(_width * _height) : 0, _width };
	return view;
}

int8 Map_v1::getPass(int x, int y, int) const {
	return inside(x, y) ? _passGrid[y * _width + x] : (int8)kBlocked;
}

void Map_v1::setPass(int x, int y, int8 value, int) {
	if (inside(x, y))
		_passGrid[y * _width + x] = value;
}

// When no way point is found, the previous _nearWayPoint stays.
void Map_v1::findNearestToGob(Mult::MultObject *) {
	const int16 i = nearestWayPoint(_goblinX, _goblinY);
	if (i != -1)
		_nearWayPoint = i;
}

void Map_v1::findNearestToDest(Mult::MultObject *) {
	const int16 i = nearestWayPoint(_destX, _destY);
	if (i != -1)
		_destWayPoint = i;
}

// Moves _nearWayPoint as far toward _destWayPoint as the goblin can walk straight. The loop does
// not stop at a failure: going from 2 to 5 with 4 out of reach but 5 within it, the result is 5.
void Map_v1::optimizePoints(Mult::MultObject *, int16, int16) {
	if (!wayPointInside(_nearWayPoint) || !wayPointInside(_destWayPoint))
		return;
	// Copies, because the loops change _nearWayPoint while they run.
	const int16 from = _nearWayPoint, to = _destWayPoint;
	if (from < to) {
		for (int16 i = from; i <= to; i++)
			if (checkStraightPath(_goblinX, _goblinY, _wayPoints[i].x, _wayPoints[i].y) == kPathReached)
				_nearWayPoint = i;
	} else if (from > to) {
		for (int16 i = from; i >= to; i--)
			if (checkStraightPath(_goblinX, _goblinY, _wayPoints[i].x, _wayPoints[i].y) == kPathReached)
				_nearWayPoint = i;
	}
}

} // End of namespace Gob

namespace Gob {

namespace {

enum {
	// Byte counts that the loaders step over. The data is read in sequence, so a wrong count
	// shifts the fields read after it.
	kHeaderSkip = 132,
	kNameSize = 14,
	kAfterSoundsSkip = 28,
	kFlagsSkip = 160,
	kEntrySize = 30,
	kAfterSkippedSkip = 50,
	kItemTableSkip = 1456,
	kItemEntrySkip = 20,
	kItemEntryTail = 5
};

} // End of anonymous namespace

// Prefers the file named after _baseName with ".avo", which starts with the grids, way points and
// item places. If it can't be opened, fileName is read instead, and its data starts directly at
// the part common to both.
void Map_v1::loadMapObjects(const char *fileName) {
	// The later games' map opcode names no file.
	if (!fileName || !*fileName) {
		warning("Map_v1::loadMapObjects(): no map data named");
		return;
	}
	DataIO &io = *_vm->_dataIO;
	char avoName[kBaseNameLength + 5];
	snprintf(avoName, sizeof(avoName), "%s.avo", _baseName);
	const char *name = fileName;
	const int16 handle = io.openData(avoName);
	if (handle >= 0) {
		io.closeData(handle);
		_mapLoaded = true;
		name = avoName;
	} else {
		_mapLoaded = false;
	}
	const int32 size = io.getDataSize(name);
	byte *data = io.getData(name);
	if (!data || size <= 0) {
		delete[] data;
		warning("Map data \"%s\" is missing", name);
		return;
	}
	DataReader reader(data, (uint32)size);

	// Needs the arrays that init() allocates. The order of the reads is the file's layout:
	// passability, items, way points, item places.
	if (_mapLoaded) {
		for (int16 y = 0; y < _height; y++)
			for (int16 x = 0; x < _width; x++)
				setPass(x, y, (int8)reader.u8());
		for (int16 y = 0; y < _height; y++)
			for (int16 x = 0; x < _width; x++)
				_itemGrid[y][x] = (int8)reader.u8();
		for (int i = 0; i < kWayPoints; i++) {
			_wayPoints[i].x = (int16)reader.u16();
			_wayPoints[i].y = (int16)reader.u16();
		}
		for (int i = 0; i < 20; i++) {
			_itemPlaces[i].x = (int8)reader.u8();
			_itemPlaces[i].y = (int8)reader.u8();
			_itemPlaces[i].facing = (int8)reader.u8();
		}
	}

	reader.skip(kHeaderSkip);
	for (int list = 0; list < 3; list++) {
		// Read as signed, so a negative count skips no names.
		const int16 n = (int16)reader.u16();
		reader.skip(n > 0 ? (uint32)n * kNameSize : 0);
	}
	loadSoundList(reader);
	reader.skip(kAfterSoundsSkip);
	const uint16 goblinPositions = reader.u16();
	const uint16 objectPositions = reader.u16();
	// The positions of goblins and objects stand together, eight bytes each, ahead of the records.
	// They are stepped over here and fetched later by loadRecord(); with 4 goblins, the objects'
	// positions begin 32 bytes in.
	const uint32 positions = reader.pos();
	reader.skip(8u * goblinPositions + 8u * objectPositions);
	loadGoblinRecords(reader, positions);
	loadObjectRecords(reader, positions + 8u * goblinPositions);

	const int16 skipped = (int16)reader.u16();
	// An entry takes 30 + 4 + 56 = 90 bytes, or 120 when its flag is set. Testing isShort() keeps
	// a large count from running on after the data has ended.
	for (int16 i = 0; i < skipped && !reader.isShort(); i++) {
		reader.skip(30);
		const uint32 flag = reader.u32();
		reader.skip(56);
		if (flag)
			reader.skip(30);
	}
	reader.skip(kAfterSkippedSkip);
	loadItemObjectTable(reader);
	if (reader.isShort())
		warning("Map data \"%s\" ends early (%d bytes)", name, size);
	delete[] data;
}

// Reads the names first and loads the samples afterwards. Names beyond kSounds are still read,
// since the reader has to end up behind the whole list.
void Map_v1::loadSoundList(DataReader &reader) {
	Goblin &goblin = *_vm->_goblin;
	Snd &snd = *_vm->_snd;
	const int16 n = (int16)reader.u16();
	char names[Goblin::kSounds][kNameSize + 5];
	int16 count = 0;
	for (int16 i = 0; i < n && !reader.isShort(); i++) {
		char name[kNameSize + 1];
		reader.bytes(name, kNameSize);
		name[kNameSize] = 0;
		if (i < Goblin::kSounds)
			snprintf(names[count++], sizeof(names[0]), "%s.SND", name);
	}
	if (n > Goblin::kSounds)
		warning("Map data: %d goblin samples, only %d are kept", n, Goblin::kSounds);
	snd.loadSample(goblin._sounds[Goblin::kPickUpSound], "diamant1.snd");
	for (int16 i = 0; i < count; i++) {
		// Opened just to see whether the file exists; without it the slot keeps what it had. The
		// free() below matters because a slot may already hold a sample, such as the pick-up sound
		// loaded above.
		const int16 handle = _vm->_dataIO->openData(names[i]);
		if (handle < 0)
			continue;
		_vm->_dataIO->closeData(handle);
		goblin._sounds[i].free();
		snd.loadSample(goblin._sounds[i], names[i]);
	}
}

// Builds one record from two places: its position from the table at positions, then the rest from
// where the reader stood. positions moves on by 8 for the next record, so records must be loaded
// in file order.
void *Map_v1::loadRecord(DataReader &reader, uint32 &positions, int16 rows) {
	Goblin::GobObject *object = Goblin::newRecord(rows);
	const uint32 here = reader.pos();
	reader.seek(positions);
	object->x = (int16)reader.u16();
	object->y = (int16)reader.u16();
	object->order = (int8)(reader.u16() & 0xFF);
	object->state = (int16)reader.u16();
	positions += 8;
	reader.seek(here);

	uint32 flags[Goblin::kStateRows * Goblin::kStateColumns];
	for (uint32 &flag : flags)
		flag = reader.u32();
	reader.skip(kFlagsSkip);
	object->borrowedGoblin = reader.u8();
	reader.u8();
	for (int i = 0; i < Goblin::kStateRows * Goblin::kStateColumns; i++) {
		// A zero flag means that no entry is stored, so nothing may be read for it. The entries
		// present follow in the order of the flags, row by row.
		if (!flags[i] || reader.isShort())
			continue;
		Goblin::GobState *entry = new Goblin::GobState();
		memset(entry, 0, sizeof(*entry));
		entry->animation = (int16)reader.u16();
		entry->layer = (int16)reader.u16();
		reader.skip(8);
		entry->spare1 = (int16)reader.u16();
		entry->spare2 = (int16)reader.u16();
		reader.skip(2);
		const uint32 hasSound = reader.u32();
		// The sound number is stored even when there is no sound, so it has to be read before -1
		// replaces it.
		entry->soundItem = (int16)reader.u16();
		if (!hasSound)
			entry->soundItem = -1;
		entry->frequency = (int16)reader.u16();
		entry->repeatCount = (int16)reader.u16();
		entry->soundFrame = (int16)reader.u16();
		object->stateTable[i / Goblin::kStateColumns][i % Goblin::kStateColumns] = entry;
	}
	return object;
}

static Goblin::GobState *fixedEntry(int16 animation, int16 layer) {
	Goblin::GobState *entry = new Goblin::GobState();
	memset(entry, 0, sizeof(*entry));
	entry->animation = animation;
	entry->layer = layer;
	entry->soundItem = -1;
	return entry;
}

// The table owns its entries: the old one is deleted, and a null entry just empties the place.
static void replaceEntry(Goblin::GobObject *object, int row, int column, Goblin::GobState *entry) {
	delete object->ownStateTable[row][column];
	object->ownStateTable[row][column] = entry;
}

// Fills slots and returns the count, cut to slotCount. The goblins' call is recognised by its
// slotCount, so kObjects has to differ from kGoblins, or the fourth object would get the library's
// rows.
int16 Map_v1::loadRecords(DataReader &reader, uint32 positions, void **slots, int16 slotCount, const char *what) {
	const uint16 count = reader.u16();
	if (count > slotCount)
		warning("Map data: %d %s, at most %d", count, what, slotCount);
	for (uint16 i = 0; i < count && !reader.isShort(); i++) {
		// Only the fourth goblin has the library's rows.
		const int16 rows = slotCount == Goblin::kGoblins && i == 3 ? Goblin::kLibraryStateRows : Goblin::kStateRows;
		void *object = loadRecord(reader, positions, rows);
		// A record without a slot is still parsed in full, then freed, so that the reader stands
		// at the data that follows.
		if (i < slotCount)
			slots[i] = object;
		else
			Goblin::freeRecord((Goblin::GobObject *)object, rows);
	}
	return (int16)MIN<uint16>(count, (uint16)slotCount);
}

// Loads the records, then puts fixed entries over them, so the order matters. Row 39 gets layer 98
// for goblin 0 and 99 for goblin 1.
void Map_v1::loadGoblinRecords(DataReader &reader, uint32 positions) {
	Goblin &goblin = *_vm->_goblin;
	goblin._goblinCount = loadRecords(reader, positions, (void **)goblin._goblins, Goblin::kGoblins, "goblins");
	for (int i = 0; i < Goblin::kPlayableGoblins; i++)
		if (goblin._goblins[i])
			replaceEntry(goblin._goblins[i], 39, 0, fixedEntry(0, (int16)(98 + i)));
	static const struct {
		int goblin, row;
	} kThirteens[] = { { 2, 10 }, { 2, 11 }, { 2, 28 }, { 2, 29 }, { 1, 10 }, { 1, 11 } };
	for (const auto &t : kThirteens) {
		Goblin::GobObject *object = goblin._goblins[t.goblin];
		// Changes the entry in place, and just where the data supplied one.
		if (object && object->ownStateTable[t.row][0])
			object->ownStateTable[t.row][0]->soundFrame = 13;
	}
	if (Goblin::GobObject *library = goblin._goblins[3]) {
		// The file holds kStateRows rows per record, so the library's further rows are made here,
		// with layers counting up from 0.
		for (int r = Goblin::kStateRows; r < Goblin::kLibraryStateRows; r++) {
			replaceEntry(library, r, 0, fixedEntry(9, (int16)(r - Goblin::kStateRows)));
			replaceEntry(library, r, 1, 0);
		}
	}
}

void Map_v1::loadObjectRecords(DataReader &reader, uint32 positions) {
	Goblin &goblin = *_vm->_goblin;
	goblin._objectCount = loadRecords(reader, positions, (void **)goblin._objects, Goblin::kObjects, "objects");

	// Object 10 is the game's own: a hidden, looping one.
	enum { kFixedObject = 10 };
	// A record that the data put into this slot is released before the fixed one takes its place.
	Goblin::freeRecord(goblin._objects[kFixedObject], Goblin::kStateRows);
	Goblin::GobObject *fixed = Goblin::newRecord(Goblin::kStateRows);
	fixed->ownStateTable[0][0] = fixedEntry(9, 27);
	goblin._objects[kFixedObject] = fixed;
	goblin.placeObject(fixed, 1);
	fixed->kind = Goblin::kKindHidden;
	fixed->loops = 1;
}

void Map_v1::loadItemObjectTable(DataReader &reader) {
	Goblin &goblin = *_vm->_goblin;
	// A zero word means that there is no table, and nothing more is read.
	if (!reader.u16())
		return;
	reader.skip(kItemTableSkip);
	const uint16 n = reader.u16();
	if (n > Goblin::kItems)
		warning("Map data: %d items, at most %d", n, Goblin::kItems);
	// An entry is 20 + 2 + 5 = 27 bytes, of which the object number is kept. Entries beyond kItems
	// are read but not stored.
	for (uint16 i = 0; i < n && !reader.isShort(); i++) {
		reader.skip(kItemEntrySkip);
		const int16 object = (int16)reader.u16();
		reader.skip(kItemEntryTail);
		if (i < Goblin::kItems)
			goblin._itemObject[i] = object;
	}
}

// Sets the goblins' starting states, places them by their cells and selects goblin 0. It needs a
// map loaded from the .avo file, as error() does not return.
void Map::loadMapsInitGobs() {
	if (!_mapLoaded)
		error("Map::loadMapsInitGobs(): Loading .pas/.pos files is not supported!");
	Goblin &goblin = *_vm->_goblin;
	Scenery &scenery = *_vm->_scenery;
	for (int i = 0; i < Goblin::kPlayableGoblins; i++)
		if (goblin._goblins[i] && goblin._goblins[i]->nextState != -1)
			goblin.setStateAnim(goblin._goblins[i]);
	for (int i = 0; i < Goblin::kPlayableGoblins; i++) {
		Goblin::GobObject *object = goblin._goblins[i];
		if (!object)
			continue;
		const Goblin::GobState *entry = goblin.currentEntry(object, 0);
		// Cleared first, so a goblin without an entry is placed with an extent of 0 instead of the
		// previous goblin's.
		scenery._redrawLeft = scenery._redrawBottom = 0;
		scenery._firstPieceLeft = scenery._firstPieceTop = 0;
		if (entry)
			scenery.updateAnimLayer(entry->layer, 0, object->animation, 0, object->x, object->y, 0);
		// Takes the lower edge of the goblin's cell and goes up by the measured height. With cells
		// 6 high, row 20 and a height of 40, y is 21 * 6 - 40 = 86.
		object->y = (int16)((goblin._cells[i][1] + 1) * Map_v1::kCellHeight -
		                    (scenery._redrawBottom - scenery._firstPieceTop));
		object->x = (int16)(goblin._cells[i][0] * Map_v1::kCellWidth - (scenery._redrawLeft - scenery._firstPieceLeft));
		// The order grows with the bottom edge, in bands of 24 pixels: a bottom of 100 gives 100 /
		// 24 + 3 = 7.
		object->order = (int8)(scenery._redrawBottom / 24 + 3);
	}
	goblin._pathState = 0;
	// The click position starts at goblin 0's own cell.
	goblin._clickX = goblin._cells[0][0];
	goblin._clickY = goblin._cells[0][1];
	goblin._currentGoblin = 0;
	for (int i = 0; i < Goblin::kPlayableGoblins; i++)
		if (goblin._goblins[i])
			goblin._goblins[i]->animated = i == 0 ? 0 : 1;
}

} // End of namespace Gob
