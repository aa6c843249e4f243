// The version-1 goblin opcodes: the goblin and object records' fields, the
// map's item grid and item places, the pocket and the goblin world's load,
// animation and drawing.

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/dataio.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/music.h"
#include "engines/gob/scenery.h"

#include <string.h>

namespace Gob {

// Returns the pointer stored in the object or goblin table, or null after a warning when the index
// is outside it. A slot inside the range can be empty as well, so callers test the result before
// they use it.
Goblin::GobObject *Inter_v1::goblinRecord(int16 index, bool object) {
	Goblin &goblin = *_vm->_goblin;
	const int16 count = object ? Goblin::kObjects : Goblin::kGoblins;
	if (index < 0 || index >= count) {
		warning("o1_goblinFunc: no %s %d", object ? "object" : "goblin", index);
		return 0;
	}
	return object ? goblin._objects[index] : goblin._goblins[index];
}

// The getters and query opcodes hand their answer to the script through variable 59. A variable
// number times 4 is its byte offset, so the value lands at byte 236.
void Inter_v1::goblinResult(int32 value) {
	writeVar32Untagged(59 * 4, (uint32)value);
}

// Copies the value just set into the script's view of the action object, when that is the object
// being changed. The first test keeps a null target from matching a null _actionObject, which
// would write a value that belongs to no object.
void Inter_v1::setActionField(const GoblinOpParams &p, int variable) {
	if (target(p) && target(p) == _vm->_goblin->_actionObject)
		writeVar32Untagged(variable * 4, (uint32)(int32)p.extraValue);
}

// Setters: the record and the value come from o1_goblinFunc.
namespace {
// A record field's variable number is kActionFirst plus the field's kRec index. The pickable flag
// and the idle time do not follow that sum and have numbers of their own, the idle time directly
// after the flag.
enum {
	kActionFirst = Goblin::kVarAction,
	kActionPickable = Goblin::kVarActionPickable,
	kActionIdleTime = Goblin::kVarActionPickable + 1
};
} // End of anonymous namespace

void Inter_v1::o1_setState(GoblinOpParams &p) { setField(p, &Goblin::GobObject::state, kActionFirst + Goblin::kRecState); }
void Inter_v1::o1_setCurFrame(GoblinOpParams &p) { setField(p, &Goblin::GobObject::frame, kActionFirst + Goblin::kRecFrame); }
void Inter_v1::o1_setNextState(GoblinOpParams &p) { setField(p, &Goblin::GobObject::nextState, kActionFirst + Goblin::kRecNextState); }
void Inter_v1::o1_setMultState(GoblinOpParams &p) { setField(p, &Goblin::GobObject::queuedState, kActionFirst + Goblin::kRecQueuedState); }
void Inter_v1::o1_setOrder(GoblinOpParams &p) { setField(p, &Goblin::GobObject::order, kActionFirst + Goblin::kRecOrder); }
void Inter_v1::o1_setActionStartState(GoblinOpParams &p) { setField(p, &Goblin::GobObject::startState, kActionFirst + Goblin::kRecStartState); }
void Inter_v1::o1_setCurLookDir(GoblinOpParams &p) { setField(p, &Goblin::GobObject::facing, kActionFirst + Goblin::kRecFacing); }
// Besides storing the kind as a byte, a value of 0 marks the object for redrawing. The target is
// used without a null test, so the caller has to resolve it first.
void Inter_v1::o1_setType(GoblinOpParams &p) {
	target(p)->kind = (byte)p.extraValue;
	if (p.extraValue == 0)
		target(p)->needsRedraw = 1;
	setActionField(p, kActionFirst + Goblin::kRecKind);
}
void Inter_v1::o1_setNoTick(GoblinOpParams &p) { setField(p, &Goblin::GobObject::frozen, kActionFirst + Goblin::kRecFrozen); }
void Inter_v1::o1_setPickable(GoblinOpParams &p) { setField(p, &Goblin::GobObject::pickable, kActionPickable); }
void Inter_v1::o1_setXPos(GoblinOpParams &p) { setField(p, &Goblin::GobObject::x, kActionFirst + Goblin::kRecX); }
void Inter_v1::o1_setYPos(GoblinOpParams &p) { setField(p, &Goblin::GobObject::y, kActionFirst + Goblin::kRecY); }
void Inter_v1::o1_setDoAnim(GoblinOpParams &p) { setField(p, &Goblin::GobObject::animated, kActionFirst + Goblin::kRecAnimated); }
void Inter_v1::o1_setRelaxTime(GoblinOpParams &p) { setField(p, &Goblin::GobObject::idleTime, kActionIdleTime); }
void Inter_v1::o1_setMaxTick(GoblinOpParams &p) { setField(p, &Goblin::GobObject::tickPeriod, kActionFirst + Goblin::kRecTickPeriod); }

// Getters: 16-bit fields sign-extended, byte fields unsigned but the order.
void Inter_v1::o1_getState(GoblinOpParams &p) { goblinResult(target(p)->state); }
void Inter_v1::o1_getCurFrame(GoblinOpParams &p) { goblinResult(target(p)->frame); }
void Inter_v1::o1_getNextState(GoblinOpParams &p) { goblinResult(target(p)->nextState); }
void Inter_v1::o1_getMultState(GoblinOpParams &p) { goblinResult(target(p)->queuedState); }
void Inter_v1::o1_getOrder(GoblinOpParams &p) { goblinResult(target(p)->order); }
void Inter_v1::o1_getActionStartState(GoblinOpParams &p) { goblinResult(target(p)->startState); }
void Inter_v1::o1_getCurLookDir(GoblinOpParams &p) { goblinResult(target(p)->facing); }
void Inter_v1::o1_getType(GoblinOpParams &p) { goblinResult(target(p)->kind); }
void Inter_v1::o1_getNoTick(GoblinOpParams &p) { goblinResult(target(p)->frozen); }
void Inter_v1::o1_getPickable(GoblinOpParams &p) { goblinResult(target(p)->pickable); }
void Inter_v1::o1_getObjMaxFrame(GoblinOpParams &p) { goblinResult(_vm->_goblin->getObjectMaxFrame(target(p))); }
void Inter_v1::o1_getXPos(GoblinOpParams &p) { goblinResult(target(p)->x); }
void Inter_v1::o1_getYPos(GoblinOpParams &p) { goblinResult(target(p)->y); }
void Inter_v1::o1_getDoAnim(GoblinOpParams &p) { goblinResult(target(p)->animated); }
void Inter_v1::o1_getRelaxTime(GoblinOpParams &p) { goblinResult(target(p)->idleTime); }
void Inter_v1::o1_getMaxTick(GoblinOpParams &p) { goblinResult(target(p)->tickPeriod); }

// A grid cell holds two item numbers, one in its low byte and one in its high byte, 0 meaning
// empty. The item is first taken off the whole map, then written into a block of up to four cells
// with (x, y) at the lower left, and last a walkable cell beside it is recorded as the item's
// place.
void Inter_v1::placeItem(int16 x, int16 y, int16 item) {
	Map &map = *_vm->_map;
	if (!map._itemGrid || x < 0 || y < 0 || x >= map._width || y >= map._height) {
		warning("o1_manipulateMap: cell (%d, %d) lies outside the map", x, y);
		return;
	}
	for (int16 cy = 0; cy < map._height; cy++) {
		for (int16 cx = 0; cx < map._width; cx++) {
			int16 &cell = map._itemGrid[cy][cx];
			// The half that holds the item is zeroed and the other item in the cell stays: for
			// item 5, 0x0305 becomes 0x0300 and 0x0507 becomes 0x0007.
			if ((cell & 0xFF) == item)
				cell &= 0xFF00;
			else if (((cell >> 8) & 0xFF) == item)
				cell &= 0x00FF;
		}
	}
	const int16 xs[2] = { x, (int16)(x + 1) }, ys[2] = { y, (int16)(y - 1) };
	const int columns = x >= map._width - 1 ? 1 : 2;
	const int rows = y <= 0 ? 1 : 2;
	// One decision serves the whole block, so the item sits in the same half in all its cells. If
	// one high byte is in use the low bytes are overwritten: item 5 turns cells 0x0700 and 0x0000
	// into 0x0705 and 0x0005. With the high bytes free, a cell of 0x0003 becomes 0x0503.
	bool highTaken = false;
	for (int r = 0; r < rows; r++)
		for (int c = 0; c < columns; c++)
			highTaken |= (map._itemGrid[ys[r]][xs[c]] & 0xFF00) != 0;
	for (int r = 0; r < rows; r++) {
		for (int c = 0; c < columns; c++) {
			int16 &cell = map._itemGrid[ys[r]][xs[c]];
			if (highTaken)
				cell = (int16)((cell & 0xFF00) | (item & 0xFF));
			else
				cell = (int16)((cell & 0x00FF) | ((item & 0xFF) << 8));
		}
	}
	if (item < 0 || item >= Goblin::kItems)
		return;
	static const struct {
		int dx;
		int8 facing;
	} kBeside[] = { { -2, 4 }, { 2, 0 }, { 1, 0 }, { -1, 4 } };
	// Candidates are tried in table order and the first walkable one wins: for x = 5 the columns
	// 3, 7, 6 and 4. Places left of the item get facing 4, those to its right facing 0. When none
	// is walkable the item keeps the place it had before.
	for (const auto &b : kBeside) {
		const int px = x + b.dx;
		if (px < 0 || px >= map._width || map.getPass(px, y, -1) != Map::kWalkable)
			continue;
		map._itemPlaces[item].x = (int8)px;
		map._itemPlaces[item].y = (int8)y;
		map._itemPlaces[item].facing = b.facing;
		return;
	}
}

// The high half wins when a cell holds two items: 0x0705 gives 7, 0x0005 gives 5. A cell outside
// the map gives 0, the same answer as an empty one.
int16 Inter_v1::itemAt(int16 x, int16 y) {
	Map &map = *_vm->_map;
	if (!map._itemGrid || x < 0 || y < 0 || x >= map._width || y >= map._height) {
		warning("o1_getItem: cell (%d, %d) lies outside the map", x, y);
		return 0;
	}
	const int16 cell = map._itemGrid[y][x];
	return (cell & 0xFF00) ? (int16)((cell >> 8) & 0xFF) : (int16)(cell & 0xFF);
}

void Inter_v1::o1_manipulateMap(GoblinOpParams &) {
	const int16 x = readInt16();
	const int16 y = readInt16();
	// Just one script read stays inside the call. C++ does not fix the order in which arguments
	// are evaluated, so x and y are read into locals first to keep the script's order.
	placeItem(x, y, readInt16());
}

void Inter_v1::o1_getItem(GoblinOpParams &) {
	const int16 x = readInt16();
	goblinResult(itemAt(x, readInt16()));
}

void Inter_v1::o1_manipulateMapIndirect(GoblinOpParams &) {
	const int16 x = (int16)variable(readInt16());
	const int16 y = (int16)variable(readInt16());
	placeItem(x, y, (int16)variable(readInt16()));
}

void Inter_v1::o1_getItemIndirect(GoblinOpParams &) {
	const int16 x = (int16)variable(readInt16());
	goblinResult(itemAt(x, (int16)variable(readInt16())));
}

void Inter_v1::o1_setPassMap(GoblinOpParams &) {
	const int16 x = readInt16();
	const int16 y = readInt16();
	_vm->_map->setPass(x, y, (int8)readInt16(), -1);
}

// Halves the stored cell coordinate, the counterpart of the doubling in o1_setGoblinPosH: cell 6
// gives 3, and cell 7 gives 3 too. An index that is no playable goblin gives 0.
void Inter_v1::o1_getGoblinPosXH(GoblinOpParams &) {
	const int16 i = readInt16();
	goblinResult(i >= 0 && i < Goblin::kPlayableGoblins ? _vm->_goblin->_cells[i][0] / 2 : 0);
}

void Inter_v1::o1_getGoblinPosYH(GoblinOpParams &) {
	const int16 i = readInt16();
	goblinResult(i >= 0 && i < Goblin::kPlayableGoblins ? _vm->_goblin->_cells[i][1] / 2 : 0);
}

void Inter_v1::o1_getGoblinPosX(GoblinOpParams &) {
	const int16 i = readInt16();
	goblinResult(i >= 0 && i < Goblin::kPlayableGoblins ? _vm->_goblin->_cells[i][0] : 0);
}

void Inter_v1::o1_getGoblinPosY(GoblinOpParams &) {
	const int16 i = readInt16();
	goblinResult(i >= 0 && i < Goblin::kPlayableGoblins ? _vm->_goblin->_cells[i][1] : 0);
}

// Takes both the object index and the value from the script, unlike the setters above, whose
// target and value are already in p. Both words are read before the lookup, so a bad index leaves
// the script in step.
void Inter_v1::o1_setGoblinUnk14(GoblinOpParams &p) {
	p.extraValue = readInt16();
	const int16 value = readInt16();
	p.targetObject = goblinRecord(p.extraValue, true);
	if (target(p))
		target(p)->loops = (byte)value;
}

// The pocket is kept as two separate numbers, an item and an object. o1_initGoblin takes -1 in
// _pocketObject as nothing to put down.
void Inter_v1::o1_setItemIdInPocket(GoblinOpParams &) { _vm->_goblin->_pocketItem = readInt16(); }
void Inter_v1::o1_setItemIndInPocket(GoblinOpParams &) { _vm->_goblin->_pocketObject = readInt16(); }
void Inter_v1::o1_getItemIdInPocket(GoblinOpParams &) { goblinResult(_vm->_goblin->_pocketItem); }
void Inter_v1::o1_getItemIndInPocket(GoblinOpParams &) { goblinResult(_vm->_goblin->_pocketObject); }

void Inter_v1::o1_setItemPos(GoblinOpParams &) {
	const int16 item = readInt16();
	const int16 x = readInt16();
	const int16 y = readInt16();
	const int16 facing = readInt16();
	// The four words are read before this range test, so that a refused item still leaves the
	// script pointer behind its parameters.
	if (item < 0 || item >= Map::kItemPlaces) {
		warning("o1_setItemPos: no item place %d", item);
		return;
	}
	Map::ItemPlace &place = _vm->_map->_itemPlaces[item];
	place.x = (int8)x;
	place.y = (int8)y;
	place.facing = (int8)facing;
}

// Counts the idle time down by one per call. Below zero it keeps falling until the animation
// stands on its last frame; then the animation restarts at frame 0 with a new wait, a random
// number plus 50. An animation is therefore not cut off midway.
void Inter_v1::o1_decRelaxTime(GoblinOpParams &p) {
	p.targetObject = goblinRecord(readInt16(), true);
	Goblin::GobObject *object = target(p);
	if (!object)
		return;
	object->idleTime--;
	if (object->idleTime < 0 && object->frame == _vm->_goblin->getObjectMaxFrame(object)) {
		object->idleTime = (int16)(_vm->_util->getRandom(100) + 50);
		object->frame = 0;
		object->needsRedraw = 1;
	}
}

void Inter_v1::o1_clearPathExistence(GoblinOpParams &) { _vm->_goblin->_pathState = 0; }

void Inter_v1::o1_setGoblinVisible(GoblinOpParams &) {
	if (Goblin::GobObject *g = goblinRecord(readInt16(), false))
		g->visible = 1;
}

void Inter_v1::o1_setGoblinInvisible(GoblinOpParams &) {
	if (Goblin::GobObject *g = goblinRecord(readInt16(), false))
		g->visible = 0;
}

void Inter_v1::o1_getObjectIntersect(GoblinOpParams &) {
	Goblin::GobObject *object = goblinRecord(readInt16(), true);
	Goblin::GobObject *g = goblinRecord(readInt16(), false);
	goblinResult(object && g && _vm->_goblin->objectsIntersect(object, g) ? 1 : 0);
}

void Inter_v1::o1_getGoblinIntersect(GoblinOpParams &) {
	Goblin::GobObject *a = goblinRecord(readInt16(), false);
	Goblin::GobObject *b = goblinRecord(readInt16(), false);
	goblinResult(a && b && _vm->_goblin->objectsIntersect(a, b) ? 1 : 0);
}

void Inter_v1::o1_loadObjects(GoblinOpParams &) {
	Global &global = *_vm->_global;
	Game &game = *_vm->_game;
	// The script word is a variable number and the name starts at that variable's first byte. A
	// negative number fails the loop's test at once and leaves an empty name; a long name is cut
	// to 39 characters.
	const int32 offset = (int32)readInt16() * 4;
	char name[40];
	int n = 0;
	// The name is a string in the variables; it ends at their end at most.
	while (n < (int)sizeof(name) - 1 && offset >= 0 && (uint32)(offset + n) < global._variablesSize &&
	       global._variables[offset + n])
		name[n] = (char)global._variables[offset + n], n++;
	name[n] = 0;
	// The external data file is closed while the objects load and opened again afterwards, which
	// also renews the handle. The order matters: a handle closed here must not stay in
	// _extFileHandle.
	if (game._extFileHandle >= 0)
		_vm->_dataIO->closeData(game._extFileHandle);
	_vm->_goblin->loadObjects(name);
	game._extFileHandle = _vm->_dataIO->openData(game._extName);
}

void Inter_v1::o1_freeObjects(GoblinOpParams &) { _vm->_goblin->freeAllObjects(); }
void Inter_v1::o1_animateObjects(GoblinOpParams &) { _vm->_goblin->animateObjects(); }

void Inter_v1::o1_drawObjects(GoblinOpParams &) {
	_vm->_goblin->drawObjects();
	// On the Macintosh the room music is asked for with each call. Elsewhere the scene music
	// starts when the CD reports position -1, so a track that is playing is left alone.
	if (_vm->_platform == Common::kPlatformMacintosh) {
		if (_vm->_adlib)
			_vm->_adlib->playRoomMusic();
	} else if (_vm->_cdrom->getTrackPos() == -1) {
		_vm->_cdrom->startSceneMusic();
	}
}

void Inter_v1::o1_loadMap(GoblinOpParams &) { _vm->_map->loadMapsInitGobs(); }

// Puts a playable goblin on a cell in state 21. nextState is set before setStateAnim runs, since
// that call takes the state to enter from it, and its result goes to placeInCell along with the
// cell.
void Inter_v1::placeGoblin(int16 index, int16 x, int16 y) {
	Goblin &goblin = *_vm->_goblin;
	Goblin::GobObject *g = index >= 0 && index < Goblin::kPlayableGoblins ? goblin._goblins[index] : 0;
	if (!g) {
		warning("o1_setGoblinPos: no goblin %d", index);
		return;
	}
	goblin._cells[index][0] = (byte)x;
	goblin._cells[index][1] = (byte)y;
	g->nextState = 21;
	goblin.placeInCell(g, x, y, goblin.setStateAnim(g));
	g->frame = 0;
	g->state = 21;
	// The script variables describe the current goblin, so placing another one leaves them alone.
	// The click position moves along with the goblin, so that it does not point to the cell it has
	// left.
	if (index == goblin._currentGoblin) {
		goblin.writeCurrentVar(Goblin::kRecX, g->x);
		goblin.writeCurrentVar(Goblin::kRecY, g->y);
		goblin.writeCurrentVar(Goblin::kRecFrame, 0);
		goblin.writeCurrentVar(Goblin::kRecState, 18);
		goblin._clickX = x;
		goblin._clickY = y;
	}
}

// Scripts count here in units of two cells: (3, 4) becomes cell (6, 8).
void Inter_v1::o1_setGoblinPosH(GoblinOpParams &) {
	const int16 index = readInt16();
	const int16 x = readInt16();
	placeGoblin(index, (int16)(2 * x), (int16)(2 * readInt16()));
}

void Inter_v1::o1_setGoblinPos(GoblinOpParams &) {
	const int16 index = readInt16();
	const int16 x = readInt16();
	placeGoblin(index, x, readInt16());
}

// Enters a state through nextState and setStateAnim, then moves the record to the position stored
// in the state's animation layer. False comes back for a null record alone; a state without a
// usable layer still counts as started and keeps the old position.
bool Inter_v1::startState(Goblin::GobObject *record, int16 state) {
	if (!record)
		return false;
	record->nextState = state;
	_vm->_goblin->setStateAnim(record);
	const Goblin::GobState *entry = _vm->_goblin->currentEntry(record, 0);
	Scenery &scenery = *_vm->_scenery;
	if (entry && record->animation >= 0 && record->animation < Scenery::kMaxAnims &&
	    scenery._animPicCount[record->animation] != 0 && entry->layer >= 0 &&
	    entry->layer < scenery.getAnimLayersCount(record->animation)) {
		const Scenery::AnimLayer *layer = scenery.getAnimLayer(record->animation, entry->layer);
		record->x = layer->posX;
		record->y = layer->posY;
	}
	return true;
}

void Inter_v1::o1_setGoblinState(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	const int16 index = readInt16();
	const int16 state = readInt16();
	Goblin::GobObject *g = goblinRecord(index, false);
	// startState runs for whichever goblin the script named; the second test just decides whether
	// the current goblin's variables have to follow.
	if (!startState(g, state) || index != goblin._currentGoblin)
		return;
	goblin.writeCurrentVar(Goblin::kRecX, g->x);
	goblin.writeCurrentVar(Goblin::kRecY, g->y);
	goblin.writeCurrentVar(Goblin::kRecFrame, 0);
	goblin.writeCurrentVar(Goblin::kRecState, g->state);
	goblin.writeCurrentVar(Goblin::kRecQueuedState, g->queuedState);
}

void Inter_v1::o1_setGoblinStateRedraw(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	const int16 index = readInt16();
	const int16 state = readInt16();
	Goblin::GobObject *object = goblinRecord(index, true);
	if (!startState(object, state))
		return;
	object->needsRedraw = 1;
	object->kind = Goblin::kKindShown;
	if (object != goblin._actionObject)
		return;
	const int n = Goblin::kVarAction;
	writeVar32Untagged((n + Goblin::kRecX) * 4, (uint32)(int32)object->x);
	writeVar32Untagged((n + Goblin::kRecY) * 4, (uint32)(int32)object->y);
	writeVar32Untagged((n + Goblin::kRecState) * 4, (uint32)(int32)object->state);
	writeVar32Untagged((n + Goblin::kRecFrame) * 4, 0);
	writeVar32Untagged((n + Goblin::kRecNextState) * 4, (uint32)-1);
	writeVar32Untagged((n + Goblin::kRecQueuedState) * 4, (uint32)-1);
}

void Inter_v1::o1_moveGoblin(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	const int16 actionVar = readInt16();
	const int16 flagVar = readInt16();
	// A nonzero flag variable overrides the action variable with action 3; o1_writeTreatItem
	// applies the same rule.
	const int16 action = (int16)variable(flagVar) != 0 ? 3 : (int16)variable(actionVar);
	const int16 clicked = goblin.moveGoblinStep(goblin._goblins[goblin._currentGoblin], 1, action);
	if (clicked)
		goblin.switchGoblin(clicked);
}

void Inter_v1::o1_moveGoblin0(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	goblin.moveGoblinStep(goblin._goblins[goblin._currentGoblin], 0, 0);
}

void Inter_v1::o1_setGoblinTarget(GoblinOpParams &) {
	_vm->_goblin->_atTarget = variable(readInt16()) != 0 ? 1 : 0;
}

void Inter_v1::o1_setGoblinObjectsPos(GoblinOpParams &) {
	const int16 x = (int16)variable(readInt16());
	const int16 y = (int16)variable(readInt16());
	enum { kFixedObject = 10 };
	if (Goblin::GobObject *object = _vm->_goblin->_objects[kFixedObject]) {
		object->x = x;
		object->y = y;
	}
}

// The last word selects the meaning of the one before it. With b nonzero, (a, b) is a cell and the
// goblin waits there in state 21; with b zero, a is a state played in place. Words 0, 12, 6 put
// goblin 0 on cell (12, 6), and 0, 9, 0 play state 9. Row 0 can therefore not be reached through
// this opcode.
void Inter_v1::o1_setGoblinMultState(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	const int16 index = readInt16();
	const int16 a = readInt16();
	const int16 b = readInt16();
	Goblin::GobObject *g = index >= 0 && index < Goblin::kPlayableGoblins ? goblin._goblins[index] : 0;
	if (!g) {
		warning("o1_setGoblinMultState: no goblin %d", index);
		return;
	}
	if (b != 0) {
		// Placed on the cell (a, b), waiting.
		g->queuedState = g->nextState = g->state = 21;
		goblin.placeInCell(g, a, b, goblin.setStateAnim(g));
		goblin._cells[index][0] = (byte)a;
		goblin._cells[index][1] = (byte)b;
		goblin._clickX = _vm->_map->_goblinX = a;
		goblin._clickY = _vm->_map->_goblinY = b;
		goblin.writeCurrentVar(Goblin::kRecX, g->x);
		goblin.writeCurrentVar(Goblin::kRecY, g->y);
		goblin.writeCurrentVar(Goblin::kRecFrame, 0);
		goblin.writeCurrentVar(Goblin::kRecState, 21);
		goblin.writeCurrentVar(Goblin::kRecNextState, 21);
		goblin.writeCurrentVar(Goblin::kRecQueuedState, -1);
		goblin._pickingOff = 0;
		return;
	}
	// State a played in place; the items wait until the goblin is placed.
	g->queuedState = a;
	startState(g, a);
	goblin.writeCurrentVar(Goblin::kRecX, g->x);
	goblin.writeCurrentVar(Goblin::kRecY, g->y);
	goblin.writeCurrentVar(Goblin::kRecFrame, 0);
	goblin.writeCurrentVar(Goblin::kRecState, g->state);
	goblin.writeCurrentVar(Goblin::kRecNextState, g->nextState);
	goblin.writeCurrentVar(Goblin::kRecQueuedState, g->queuedState);
	_vm->_inter->writeVar32Untagged(Goblin::kVarCurrentLastFrame * 4, (uint32)goblin.getObjectMaxFrame(g));
	goblin._pickingOff = 1;
}

void Inter_v1::o1_writeTreatItem(GoblinOpParams &) {
	const int16 actionVar = readInt16();
	const int16 resultVar = readInt16();
	const int16 flagVar = readInt16();
	const int16 action = (int16)variable(flagVar) != 0 ? 3 : (int16)variable(actionVar);
	writeVariable(resultVar, (uint32)(int32)_vm->_goblin->treatItem(action));
}

// Brings goblin 0 back as the current goblin and lets it put the carried item down. The drop
// depends on the animation: state 10 is started first, and the object is placed when that state is
// found at frame 10, so the opcode has to run again while the animation plays.
void Inter_v1::o1_initGoblin(GoblinOpParams &) {
	Goblin &goblin = *_vm->_goblin;
	Map &map = *_vm->_map;
	Goblin::GobObject *g0 = goblin._goblins[0];
	if (!g0)
		return;
	if (goblin._currentGoblin != 0) {
		if (Goblin::GobObject *current = goblin._goblins[goblin._currentGoblin]) {
			current->animated = 1;
			current->nextState = 21;
			goblin.setStateAnim(current);
		}
		goblin._currentGoblin = 0;
		g0->animated = 0;
		g0->kind = Goblin::kKindShown;
		g0->needsRedraw = 1;
		// Click, destination and target are set to the cell goblin 0 stands on, so no goal of the
		// former goblin carries over.
		goblin._clickX = map._destX = goblin._targetX = goblin._cells[0][0];
		goblin._clickY = map._destY = goblin._targetY = goblin._cells[0][1];
		_vm->_inter->writeVar32Untagged(Goblin::kVarCurrentGoblin * 4, 0);
		goblin._pathState = 0;
		goblin._readyToAct = 0;
	}
	// A drop the scripts asked for: goblin 0 puts the carried item down.
	if (g0->state != 10 && goblin._pocketObject != -1 && g0->frame == goblin.getObjectMaxFrame(g0)) {
		g0->stateTable = g0->ownStateTable;
		g0->nextState = 10;
		goblin.placeInCell(g0, goblin._cells[0][0], goblin._cells[0][1], goblin.setStateAnim(g0));
	}
	if (g0->state != 10 || goblin._pocketObject == -1 || g0->frame != 10)
		return;
	if (Goblin::GobObject *object = goblin.objectAt(goblin._pocketObject))
		goblin.placeBesideGoblin0(object, g0->facing == 4, 0);
	// With _pocketObject at -1 neither drop test above can pass, so the object is put down once.
	goblin._pocketItem = -1;
	goblin._pocketObject = -1;
	_vm->_util->beep(50);
}

void Inter_v1::o1_switchGoblin(GoblinOpParams &) { _vm->_goblin->switchGoblin(0); }
void Inter_v1::o1_loadGoblin(GoblinOpParams &) { _vm->_goblin->readGoblinFromVars(); }

} // End of namespace Gob
