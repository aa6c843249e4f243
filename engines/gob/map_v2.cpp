// The later games' map: a passability grid of a size the room's data
// chooses, kept in the script variables, way points that can be closed,
// and the goblins' state lists, all from an EXT item of the script file.

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/data_reader.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "engines/gob/parse.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kNameSize = 14,
	kSecondListTail = 28,
	// One sound record as loadMultGoblinStates reads it: seven single bytes and one 16-bit word,
	// nine bytes in all.
	kSoundRecordSize = 9,
	// A state entry's animation and layer before its sound count.
	kStateHeadSize = 4,
	// Marks one of the 100 state numbers as having no record in the data, so neither pass over the
	// states may read anything for it.
	kUnusedState = -1,
	kSearchSoundSlot = 1
};

// Skips a list of 14-byte names and gives its count.
int16 skipNameList(DataReader &reader, uint32 tail) {
	// A count of 3 with a tail of 28 moves the reader 2 + 42 + 28 bytes. A zero or negative count
	// skips no names but still skips the tail, and it is returned as read, so the caller has to
	// deal with a negative one.
	const int16 n = reader.s16();
	reader.skip((n > 0 ? (uint32)n * kNameSize : 0) + tail);
	return n;
}

} // End of anonymous namespace

// Works the pointer out anew from the offset on each call, so the result must not be kept while
// script code may run. size is what remains up to the end of the variables, not the size of the
// grid: offset 1000 in 4000 bytes gives 3000.
int8 *Map_v2::passBytes(uint32 &size) const {
	const Global &global = *_vm->_global;
	size = 0;
	if (_passOffset < 0 || !global._variables || (uint32)_passOffset >= global._variablesSize)
		return 0;
	size = global._variablesSize - (uint32)_passOffset;
	return (int8 *)global._variables + _passOffset;
}

// Only the grid's first byte has to lie inside the variables. A grid that runs over their end is
// accepted here and cut by the size tests of the reads and writes. After a refusal the offset is
// -1, and getPass then gives kBlocked for each cell.
bool Map_v2::pointAtVariables(int32 offset) {
	const Global &global = *_vm->_global;
	if (offset < 0 || (uint32)offset >= global._variablesSize) {
		warning("Map_v2::loadMapObjects(): the passability at %d lies outside the %u bytes of variables", offset,
		        global._variablesSize);
		_passOffset = -1;
		return false;
	}
	_passOffset = offset;
	return true;
}

Map::PassView Map_v2::passView() const {
	PassView view;
	view.bytes = passBytes(view.size);
	view.stride = _passStride;
	return view;
}

// A stride of -1 stands for the map's own. Another stride changes both the place of a row and the
// limit for x: with 40, cell (5, 3) is byte 125. Without the test of x against the stride, a cell
// past the right edge would read the start of the next row.
int8 Map_v2::getPass(int x, int y, int stride) const {
	if (stride == -1)
		stride = _passStride;
	uint32 size;
	const int8 *bytes = passBytes(size);
	if (!bytes || x < 0 || y < 0 || x >= stride)
		return kBlocked;
	const uint32 at = (uint32)y * (uint32)stride + (uint32)x;
	return at < size ? bytes[at] : (int8)kBlocked;
}

// A write outside the row or the variables is dropped silently, matching the kBlocked that getPass
// gives there. The size tags of the variables are not touched here; loadMapData sets them when it
// fills the grid.
void Map_v2::setPass(int x, int y, int8 value, int stride) {
	if (stride == -1)
		stride = _passStride;
	uint32 size;
	int8 *bytes = passBytes(size);
	if (!bytes || x < 0 || y < 0 || x >= stride)
		return;
	const uint32 at = (uint32)y * (uint32)stride + (uint32)x;
	if (at < size)
		bytes[at] = value;
}

void Map_v2::loadMapObjects(const char *) {
	const int32 passOffset = _vm->_parse->parseVarIndex();
	const int16 id = _vm->_inter->readInt16();
	// With an id of -1 only the grid's place in the variables changes: cell sizes, way points and
	// goblin states stay as they were, and no sound list is read from the script.
	if (id == -1) {
		pointAtVariables(passOffset);
		return;
	}

	int32 size = 0;
	byte *data = _vm->_game->loadExtData(id, 0, 0, &size);
	if (data && size > 0) {
		DataReader reader(data, (uint32)size);
		loadMapData(reader, passOffset);
		if (reader.isShort())
			warning("Map data %d ends early (%d bytes)", id, size);
	} else {
		warning("Map data %d is missing", id);
	}
	delete[] data;
	// The script names the goblins' sounds whether the map came or not.
	loadSoundSlots();
}

// Reads strictly in the data's order: six bytes of header, the grid, the way points, three name
// lists, then the states of each goblin. When the cell size is refused, the previous map stays in
// place untouched.
void Map_v2::loadMapData(DataReader &reader, int32 passOffset) {
	Goblin &goblin = *_vm->_goblin;
	const byte screenType = reader.u8();
	const byte wayPointCount = reader.u8();
	const int16 cellWidth = reader.s16();
	const byte cellHeight = reader.u8();
	const bool tallCells = reader.u8() == 0;

	const bool wide = screenType == kTypeWide;
	const int16 screenWidth = wide ? (int16)kWideWidth : (int16)kNarrowWidth;
	// Only a size that would divide by zero or count backwards is refused:
	// cells larger than the screen give a grid of no columns or no rows,
	// and the way points and goblins that follow are read all the same.
	if (cellWidth <= 0 || cellHeight == 0) {
		warning("Map data: cells of %d x %d pixels make no map", cellWidth, cellHeight);
		return;
	}
	// Cells of 8 x 10 pixels on the narrow screen give 40 columns and 20 rows.
	const int16 columns = (int16)(screenWidth / cellWidth);
	const int16 rows = (int16)(kScreenHeight / cellHeight);
	_screenWidth = screenWidth;
	_passStride = wide ? (int16)kWideStride : (int16)kNarrowStride;
	_cellWidth = cellWidth;
	_cellHeight = cellHeight;
	_tallCells = tallCells;
	_width = columns;
	_height = rows;
	// The data's own row length stays in columns while _width is cut. Cells 4 pixels wide on the
	// narrow screen give rows of 80 bytes, of which 40 are kept, so the skip and the seeks below
	// must go on counting with 80.
	if (_width > _passStride) {
		warning("Map data: %d columns, but a row holds %d", _width, _passStride);
		_width = _passStride;
	}

	const uint32 passStart = reader.pos();
	reader.skip((uint32)columns * (uint32)rows);

	delete[] _wayPoints;
	// For this screen type the count byte is read but not used.
	_wayPointCount = screenType == kTypeFixedWayPoints ? (int16)kWayPoints : (int16)wayPointCount;
	_wayPoints = new WayPoint[MAX<int16>(_wayPointCount, 1)]();
	for (int16 i = 0; i < _wayPointCount; i++) {
		_wayPoints[i].x = (int8)reader.u8();
		_wayPoints[i].y = (int8)reader.u8();
		_wayPoints[i].closed = (int8)reader.u8();
	}

	// An offset of 0 copies no grid and leaves _passOffset as it was; the reader already stands
	// behind the way points.
	if (passOffset != 0 && pointAtVariables(passOffset)) {
		Global &global = *_vm->_global;
		if (_width > 0 && _height > 0 &&
		    (uint32)passOffset + (uint32)(_height - 1) * (uint32)_passStride + (uint32)_width > global._variablesSize)
			warning("Map data: the passability runs past the variables' end; the rest is dropped");
		const uint32 afterWayPoints = reader.pos();
		// A row at a time: the cells that lie inside the variables take the
		// row's bytes (those past the data's end read as 0), and their size
		// tags become bytes.
		uint32 passSize;
		int8 *pass = passBytes(passSize);
		byte row[kWideStride];
		for (int16 y = 0; y < _height; y++) {
			reader.seek(passStart + (uint32)y * (uint32)columns);
			reader.bytes((char *)row, (uint32)_width);
			const uint32 rowAt = (uint32)y * (uint32)_passStride;
			if (rowAt >= passSize)
				continue;
			const uint32 cells = MIN<uint32>((uint32)_width, passSize - rowAt);
			memcpy(pass + rowAt, row, cells);
			memset(global._variableSizes + passOffset + rowAt, 0, cells);
		}
		reader.seek(afterWayPoints);
	}

	skipNameList(reader, 0);
	skipNameList(reader, kSecondListTail);
	// The third list has one name for each goblin, so its length is the goblin count.
	int16 goblins = skipNameList(reader, 0);
	Mult &mult = *_vm->_mult;
	if (goblins < 0) {
		warning("Map data: %d goblins", goblins);
		goblins = 0;
	}
	if (goblins > mult._objCount || (goblins > 0 && !mult._multObjects)) {
		warning("Map data: %d goblins, but %d mult objects", goblins, mult._multObjects ? mult._objCount : 0);
		goblins = mult._multObjects ? mult._objCount : 0;
	}
	goblin._goblinCount = goblins;
	for (int16 i = 0; i < goblins; i++)
		loadMultGoblinStates(reader, i);
}

// goblinStates is indexed by state number and points into goblinStateList, where each state takes
// one entry for itself and one for each sound right behind it: a state with two sounds takes
// three. Both arrays belong to the object and are released by Mult::freeObjects.
void Map_v2::loadMultGoblinStates(DataReader &reader, int16 index) {
	Mult::MultObject &obj = _vm->_mult->_multObjects[index];
	delete[] obj.goblinStates;
	delete[] obj.goblinStateList;
	// The extra element makes 100 a valid index, which the range test below allows. States without
	// a record stay null.
	obj.goblinStates = new Mult::GobStateEntry *[kMaxGoblinStates + 1]();
	obj.goblinStateList = 0;

	int8 numbers[kMaxGoblinStates];
	for (int8 &n : numbers)
		n = (int8)reader.u8();

	// A first pass counts the entries: each state's, and one a sound.
	const uint32 start = reader.pos();
	int entries = 0;
	for (int8 n : numbers) {
		if (n == kUnusedState)
			continue;
		reader.skip(kStateHeadSize);
		const byte sounds = reader.u8();
		reader.skip(sounds * (uint32)kSoundRecordSize);
		entries += 1 + sounds;
	}
	if (entries > kMaxStateEntries)
		warning("Map data: goblin %d's states take %d entries, only %d are kept", index, entries,
		        (int)kMaxStateEntries);
	entries = MIN<int>(entries, kMaxStateEntries);
	if (entries == 0)
		return;
	obj.goblinStateList = new Mult::GobStateEntry[entries]();
	// Without a state 0 of its own, state 0 is the list's first.
	obj.goblinStates[0] = obj.goblinStateList;

	reader.seek(start);
	int next = 0;
	for (int8 n : numbers) {
		if (n == kUnusedState)
			continue;
		const int16 animation = reader.s16();
		const int16 layer = reader.s16();
		const byte sounds = reader.u8();
		// A state is kept whole or not at all. With 250 of 255 entries used, one with four sounds
		// still fits and one with five does not; a shorter one after it may fit again.
		const bool fits = n >= 0 && n <= kMaxGoblinStates && next + 1 + sounds <= entries;
		if (n < 0 || n > kMaxGoblinStates)
			warning("Map data: goblin %d has a state %d", index, n);
		Mult::GobStateEntry *entry = fits ? &obj.goblinStateList[next] : 0;
		if (entry) {
			obj.goblinStates[n] = entry;
			entry->animation = animation;
			entry->layer = layer;
			entry->soundCount = sounds;
			next += 1 + sounds;
		}
		// The records of a dropped state are read as well, or the next state would start in the
		// middle of them.
		for (byte k = 0; k < sounds; k++) {
			reader.u8();
			const int8 item = (int8)reader.u8();
			reader.u8();
			const byte frame = reader.u8();
			reader.u8();
			const int16 frequency = reader.s16();
			const int8 repeatCount = (int8)reader.u8();
			const byte speaker = reader.u8();
			if (!entry)
				continue;
			Mult::GobStateEntry &sound = entry[1 + k];
			sound.soundItem = item;
			sound.soundFrame = frame;
			sound.frequency = frequency;
			sound.repeatCount = repeatCount;
			sound.speaker = speaker;
		}
	}
}

void Map_v2::loadSoundSlots() {
	Goblin &goblin = *_vm->_goblin;
	const int16 count = _vm->_inter->readInt16();
	if (count > kMaxSoundSlots)
		warning("Map data: %d goblin sounds, at most %d", count, (int)kMaxSoundSlots);
	goblin._soundSlotCount = (int16)CLIP<int16>(count, 0, kMaxSoundSlots);
	// Runs over the full count, not the clipped one, so that the script moves past each sound;
	// those beyond the table are loaded and freed at once. A negative count loads nothing.
	for (int16 i = 0; i < count && !_vm->_inter->_endOfScript; i++) {
		const int16 slot = _vm->_inter->loadSound(kSearchSoundSlot);
		if (i < kMaxSoundSlots)
			goblin._soundSlots[i] = slot;
		else
			_vm->_game->freeSoundSlot((int16)(slot & 0x7FFF));
	}
}

void Map_v2::findNearestToGob(Mult::MultObject *obj) {
	if (!obj)
		return;
	// When no way point is found, the goblin keeps the one it had.
	const int16 i = nearestWayPoint(obj->cellX, obj->cellY);
	if (i != -1)
		obj->nearPoint = (byte)i;
}

void Map_v2::findNearestToDest(Mult::MultObject *obj) {
	if (!obj)
		return;
	const int16 i = nearestWayPoint(obj->stepX, obj->stepY);
	if (i != -1)
		obj->goalPoint = (byte)i;
}

// Moves nearPoint to the way point closest to the goal that a straight walk from (x, y) reaches.
// An unreachable point does not end the search: from 2 to 5, with 2, 3 and 5 reachable, the result
// is 5.
void Map_v2::optimizePoints(Mult::MultObject *obj, int16 x, int16 y) {
	if (!obj || !wayPointInside(obj->nearPoint) || !wayPointInside(obj->goalPoint))
		return;
	const int16 from = obj->nearPoint, to = obj->goalPoint;
	if (from < to) {
		for (int16 i = from; i <= to; i++)
			if (checkStraightPath(obj, x, y, _wayPoints[i].x, _wayPoints[i].y) == kPathReached)
				obj->nearPoint = (byte)i;
	} else {
		for (int16 i = from; i >= to; i--) {
			// Going down, a closed way point ends the search, so nearPoint cannot jump past it.
			if (_wayPoints[i].closed == 1)
				break;
			if (checkStraightPath(obj, x, y, _wayPoints[i].x, _wayPoints[i].y) == kPathReached)
				obj->nearPoint = (byte)i;
		}
	}
}

} // End of namespace Gob
