/*
 * Keeps the goblins and objects of a scene as records whose state tables choose an animation, a
 * layer and sounds. loadObjects frees the old set, has the map read the new one and places the
 * records on one list, which animateObjects steps and drawObjects paints. A state number is a row
 * of the record's own table or, from kBorrowedStates up, of another goblin's. Scripts see the
 * current goblin and the action object as variables, written by writeGoblinToVars and read back by
 * readGoblinFromVars.
 */
#include "engines/gob/goblin.h"

#include "common/debug.h"
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

Goblin::Goblin(GobEngine *vm)
	: _currentGoblin(0), _objectCount(0), _goblinCount(0), _pocketObject(5), _pocketItem(2), _targetItem(-1),
	  _actionItem(0), _actionObject(0), _placedGoblin(5), _pathState(0), _clickX(0), _clickY(0), _objectList(0),
	  _readyToAct(0), _atTarget(0), _action(0), _walkLayer(0), _idleCounter(0), _itemLayer(0), _pickingOff(0),
	  _targetX(0), _targetY(0), _soundSlotCount(0), _goblin1Busy(0), _goblin2Busy(0), _goblin1IdleVar(0),
	  _goblin2IdleVar(0), _goblin1NoTurn(0), _goblin2NoTurn(0), _actionKind(0), _actionState(0), _vm(vm) {
	memset(_goblins, 0, sizeof(_goblins));
	memset(_objects, 0, sizeof(_objects));
	memset(_itemObject, 0, sizeof(_itemObject));
	memset(_cells, 0, sizeof(_cells));
	for (int i = 0; i < kForcedStates; i++)
		_forcedStates[i] = i < 7 ? -1 : 0;
	memset(_turnStates, 0, sizeof(_turnStates));
	for (int i = 0; i < kSoundSlots; i++)
		_soundSlots[i] = -1;
}

Goblin::~Goblin() {
	if (_objectList)
		Util::deleteList(_objectList);
	_objectList = 0;
	// Records are freed through the slot tables, which own them. Slot 3 has its own row count, and
	// the wrong one would leak entries or read past the table.
	for (int i = 0; i < kGoblins; i++) {
		freeRecord(_goblins[i], i == 3 ? kLibraryStateRows : kStateRows);
		_goblins[i] = 0;
	}
	for (int i = 0; i < kObjects; i++) {
		freeRecord(_objects[i], kStateRows);
		_objects[i] = 0;
	}
	for (int i = 0; i < kSounds; i++)
		_sounds[i].free();
}

// The row count is not stored in the record, so freeRecord must be given the same one. Both table
// pointers start on the same rows; stateTable may later point at another goblin's, while
// ownStateTable keeps the one to free.
Goblin::GobObject *Goblin::newRecord(int16 rows) {
	GobObject *object = new GobObject();
	memset(object, 0, sizeof(*object));
	object->stateTable = new StateRow[rows];
	memset(object->stateTable, 0, sizeof(StateRow) * rows);
	object->ownStateTable = object->stateTable;
	return object;
}

void Goblin::freeRecord(GobObject *object, int16 rows) {
	if (!object)
		return;
	// Only the own table is released: stateTable may be on loan from another record, which frees
	// it itself.
	if (object->ownStateTable) {
		for (int16 r = 0; r < rows; r++)
			for (int c = 0; c < kStateColumns; c++)
				delete object->ownStateTable[r][c];
		delete[] object->ownStateTable;
	}
	delete object;
}

int16 Goblin::rowsOf(const GobObject *object) const {
	// This asks which table is in use, not whose record it is: a goblin using the table of slot 3
	// gets the library's row count here, but kStateRows from ownRowsOf.
	if (object && _goblins[3] && object->stateTable == _goblins[3]->ownStateTable)
		return kLibraryStateRows;
	return kStateRows;
}

int16 Goblin::ownRowsOf(const GobObject *object) const {
	return object && object == _goblins[3] ? kLibraryStateRows : kStateRows;
}

Goblin::GobState *Goblin::currentEntry(GobObject *object, int column) const {
	if (!object || !object->stateTable || column < 0 || column >= kStateColumns || object->state < 0 ||
	    object->state >= rowsOf(object))
		return 0;
	return object->stateTable[object->state][column];
}

const Scenery::AnimLayer *Goblin::stateLayer(GobObject *object, int column) {
	const GobState *entry = currentEntry(object, column);
	Scenery &scenery = *_vm->_scenery;
	if (!entry || object->animation < 0 || object->animation >= Scenery::kMaxAnims ||
	    scenery._animPicCount[object->animation] == 0 || entry->layer < 0 ||
	    entry->layer >= scenery.getAnimLayersCount(object->animation))
		return 0;
	return scenery.getAnimLayer(object->animation, entry->layer);
}

void Goblin::borrowStateTable(GobObject *object) {
	const byte n = object->borrowedGoblin;
	if (n < kGoblins && _goblins[n])
		object->stateTable = _goblins[n]->ownStateTable;
	else
		warning("Goblin::borrowStateTable(): no goblin %d to borrow states from", n);
}

// Enters a state row; a row outside the table or without an entry leaves
// the record where it is.
static bool enterState(Goblin::GobObject *object, Goblin::StateRow *table, int16 rows, int16 state) {
	if (!table || state < 0 || state >= rows || !table[state][0]) {
		warning("Goblin: no state %d to enter", state);
		return false;
	}
	// Column 0 gives the animation for the whole row. The frame is left alone, as animateObjects
	// and setStateAnim zero it themselves.
	object->stateTable = table;
	object->state = state;
	object->animation = table[state][0]->animation;
	return true;
}

bool Goblin::enterStateNumber(GobObject *object, int16 number) {
	// For example, kBorrowedStates + 3 is row 3 of the lender's own table. A missing lender passes
	// a null table, which enterState refuses with a warning.
	if (number < kBorrowedStates)
		return enterState(object, object->ownStateTable, ownRowsOf(object), number);
	const byte n = object->borrowedGoblin;
	const GobObject *lender = n < kGoblins ? _goblins[n] : 0;
	return enterState(object, lender ? lender->ownStateTable : 0, ownRowsOf(lender), number - kBorrowedStates);
}

void Goblin::animateObjects() {
	if (!_objectList)
		return;
	for (Util::ListNode *node = _objectList->pHead; node; node = node->pNext) {
		GobObject *object = (GobObject *)node->pData;
		if (object->animated != 1 || object->kind != kKindShown || object->frozen)
			continue;
		// With a period of 3 and a count of 1, the first call counts to 2 and stops; the second
		// reaches 3 and moves on a frame. The count then restarts at 1, so a period of 1 steps on
		// every call.
		if (object->tickCount < object->tickPeriod) {
			object->tickCount++;
			if (object->tickCount < object->tickPeriod)
				continue;
		}
		object->tickCount = 1;
		object->frame++;
		const Scenery::AnimLayer *layer = stateLayer(object, 0);
		if (!layer || object->frame < layer->framesCount)
			continue;

		// The animation has run out: its deltas move the object, so that the next run starts where
		// this one ended.
		object->frame = 0;
		object->x += layer->deltaX;
		object->y += layer->deltaY;
		if (object->nextState == -1 && object->queuedState == -1) {
			// A record that does not loop rests on its last frame, 11 of a 12-frame layer, with
			// its redraw flag cleared.
			if (!object->loops) {
				object->needsRedraw = 0;
				object->frame = layer->framesCount - 1;
			}
			continue;
		}
		bool entered;
		// A queued state comes before the next one, which stays pending for the following end.
		// Whichever is tried is cleared even when it cannot be entered, or it would be tried again
		// each time.
		if (object->queuedState != -1) {
			entered = enterStateNumber(object, object->queuedState);
			object->queuedState = -1;
		} else {
			// The next state is a row of the goblin's own table, whichever
			// table its last state came from.
			entered = enterState(object, object->ownStateTable, ownRowsOf(object), object->nextState);
			object->nextState = -1;
		}
		if (entered)
			object->needsRedraw = 1;
	}
}

int16 Goblin::setStateAnim(GobObject *object) {
	// States 10 and 11 also set the facing, even if the state then proves missing. A return of 0
	// can mean either layer 0 or no such state. nextState is not cleared here.
	const int16 next = object->nextState;
	if (next == 10)
		object->facing = 0;
	else if (next == 11)
		object->facing = 4;
	if (!enterStateNumber(object, next))
		return 0;
	object->frame = 0;
	return object->stateTable[object->state][0]->layer;
}

int16 Goblin::getObjectMaxFrame(GobObject *object) {
	const Scenery::AnimLayer *layer = stateLayer(object, 0);
	return layer ? layer->framesCount - 1 : 0;
}

bool Goblin::objectsIntersect(const GobObject *a, const GobObject *b) const {
	// Edges are inclusive: a box ending at x 10 and one starting at x 10 meet if their heights
	// overlap.
	if (a->kind == kKindHidden || b->kind == kKindHidden)
		return false;
	return b->left <= a->right && a->left <= b->right && b->top <= a->bottom && a->top <= b->bottom;
}

void Goblin::playGoblinSound(SoundSample &sample, int16 repeatCount, int16 frequency) {
	if (sample.empty())
		return;
	_vm->_snd->stopSound(0);
	_vm->_snd->playSample(sample, repeatCount, frequency, 0);
}

void Goblin::sortObjectsForDrawing() {
	if (!_objectList)
		return;
	// List order is paint order, so what sorts later covers what came before: order 4 with bottom
	// 120, then order 4 with bottom 130, then order 5. In a full tie the current goblin goes last.
	// The record pointers are swapped, not the nodes.
	GobObject *current = _goblins[_currentGoblin];
	for (Util::ListNode *a = _objectList->pHead; a; a = a->pNext) {
		for (Util::ListNode *b = a->pNext; b; b = b->pNext) {
			const GobObject *oa = (GobObject *)a->pData;
			const GobObject *ob = (GobObject *)b->pData;
			if (ob->order < oa->order || (ob->order == oa->order && ob->bottom < oa->bottom) ||
			    (ob->order == oa->order && ob->bottom == oa->bottom && oa == current)) {
				void *t = a->pData;
				a->pData = b->pData;
				b->pData = t;
			}
		}
	}
}

void Goblin::drawObjects() {
	if (!_objectList)
		return;
	Draw &draw = *_vm->_draw;
	Scenery &scenery = *_vm->_scenery;
	SurfaceDesc *background = _vm->_mult->_animSurface;

	// A picked up object needs one more pass to be erased from its old place; a hidden one has
	// nothing left to erase.
	for (Util::ListNode *node = _objectList->pHead; node; node = node->pNext) {
		GobObject *object = (GobObject *)node->pData;
		if (object->kind == kKindPickedUp)
			object->needsRedraw = 1;
		else if (object->kind == kKindHidden)
			object->needsRedraw = 0;
	}

	for (Util::ListNode *node = _objectList->pHead; node; node = node->pNext) {
		GobObject *object = (GobObject *)node->pData;
		if (!object->needsRedraw)
			continue;
		// Old rectangles are restored from the background before any object is painted; doing it
		// during the painting would wipe out neighbours already drawn.
		if (background && draw._backSurface)
			_vm->_video->drawSprite(background, draw._backSurface, object->left, object->top, object->right,
			                        object->bottom, object->left, object->top, 0);
		draw.invalidateRect(object->left, object->top, object->right, object->bottom);
		// A changed object that is shown marks the whole 320 by 200 screen dirty, so the unchanged
		// visible ones are painted again below. A picked up object keeps the dirty rectangle it
		// had.
		if (object->kind == kKindShown) {
			object->dirtyLeft = 0;
			object->dirtyTop = 0;
			object->dirtyRight = 319;
			object->dirtyBottom = 199;
		}
	}

	sortObjectsForDrawing();

	for (Util::ListNode *node = _objectList->pHead; node; node = node->pNext) {
		GobObject *object = (GobObject *)node->pData;
		const GobState *entry = currentEntry(object, object->stateVariant);
		const int16 layer = entry ? entry->layer : -1;
		if (object->needsRedraw) {
			if (object->kind != kKindShown) {
				object->left = object->top = object->right = object->bottom = 0;
				object->kind = kKindHidden;
				continue;
			}
			// A marker: if it is still there after updateAnimLayer, no rectangle was set and the
			// object takes an empty one.
			scenery._redrawLeft = Scenery::kEmptyRect;
			if (object->visible)
				scenery.updateAnimLayer(layer, object->frame, object->animation, Scenery::kClipToAnimArea, object->x,
				                        object->y, 1);
			else
				scenery.updateAnimLayer(layer, object->frame, object->animation, 0, object->x, object->y, 0);
			if (scenery._redrawLeft == Scenery::kEmptyRect) {
				object->left = object->top = object->right = object->bottom = 0;
			} else {
				draw.invalidateRect(scenery._redrawLeft, scenery._redrawTop, scenery._redrawRight,
				                    scenery._redrawBottom);
				object->left = scenery._redrawLeft;
				object->top = scenery._redrawTop;
				object->right = scenery._redrawRight;
				object->bottom = scenery._redrawBottom;
				scenery.updateStatic(object->order);
			}
		} else if (object->kind == kKindShown && object->visible) {
			// An unchanged object is repainted once for each changed one whose dirty area it
			// meets, clipped to that area, so that the erasing leaves no hole in it.
			for (Util::ListNode *other = _objectList->pHead; other; other = other->pNext) {
				const GobObject *changed = (GobObject *)other->pData;
				if (!changed->needsRedraw || changed->dirtyRight < object->left ||
				    changed->dirtyLeft > object->right || changed->dirtyBottom < object->top ||
				    changed->dirtyTop > object->bottom)
					continue;
				scenery._redrawLeft = changed->dirtyLeft;
				scenery._redrawTop = changed->dirtyTop;
				scenery._redrawRight = changed->dirtyRight;
				scenery._redrawBottom = changed->dirtyBottom;
				scenery.updateAnimLayer(layer, object->frame, object->animation, Scenery::kClipToRedrawRect,
				                        object->x, object->y, 1);
				scenery.updateStatic(object->order);
			}
		}
	}

	for (Util::ListNode *node = _objectList->pHead; node; node = node->pNext) {
		GobObject *object = (GobObject *)node->pData;
		if (!object->needsRedraw || object->kind == kKindHidden)
			continue;
		const GobState *entry = currentEntry(object, object->stateVariant);
		if (!entry)
			continue;
		// A nonzero high byte means two sounds packed in bytes: soundFrame 0x0307 with soundItem
		// 0x0205 plays item 2 at frame 3 and item 5 at frame 7. Frequency bytes count hundreds, so
		// 0x6E gives 11000. Item 0xFF plays nothing.
		if ((entry->soundFrame >> 8) & 0xFF) {
			const int16 frames[2] = { (int16)((entry->soundFrame >> 8) & 0xFF), (int16)(entry->soundFrame & 0xFF) };
			const int shifts[2] = { 8, 0 };
			for (int i = 0; i < 2; i++) {
				const byte item = (byte)(entry->soundItem >> shifts[i]);
				if (object->frame != frames[i] || item == 0xFF || item >= kSounds)
					continue;
				playGoblinSound(_sounds[item], (byte)(entry->repeatCount >> shifts[i]),
				                (int16)(100 * (byte)(entry->frequency >> shifts[i])));
			}
		} else if (object->frame == entry->soundFrame && entry->soundItem >= 0 && entry->soundItem < kSounds) {
			playGoblinSound(_sounds[entry->soundItem], entry->repeatCount, entry->frequency);
		}
	}
}

// The bound variables are written without their size tags, and only inside
// the variables.
void Goblin::writeVar(int n, int32 value) {
	_vm->_inter->writeVar32Untagged(n * 4, (uint32)value);
}

int32 Goblin::readVar(int n) const {
	return (int32)_vm->_inter->variable(n);
}

void Goblin::writeRecordVars(GobObject *o, int first, int extra) {
	// The order must match the kRec indices that readRecordVars uses, as both address the block by
	// position.
	const int32 values[kRecordVars] = { o->state, o->frame, o->queuedState, o->nextState, o->x, o->y,
		                                o->left, o->top, o->right, o->bottom, o->animated, o->order,
		                                o->frozen, o->kind, o->tickPeriod, o->tickCount, o->startState,
		                                o->facing };
	for (int i = 0; i < kRecordVars; i++)
		writeVar(first + i, values[i]);
	writeVar(extra, o->pickable);
	writeVar(extra + 1, o->idleTime);
}

void Goblin::readRecordVars(GobObject *o, int first, int extra) {
	int16 *words[kRecordVars] = { &o->state, &o->frame, &o->queuedState, &o->nextState, &o->x, &o->y,
		                          &o->left, &o->top, &o->right, &o->bottom };
	// A slot is null where the field is not of that width, which is how the loop picks the target.
	// Narrowing matters for the order: 255 comes back as -1 there, but stays 255 in a byte field.
	byte *bytes[kRecordVars] = {};
	bytes[kRecAnimated] = &o->animated;
	bytes[kRecFrozen] = &o->frozen;
	bytes[kRecKind] = &o->kind;
	bytes[kRecTickPeriod] = &o->tickPeriod;
	bytes[kRecTickCount] = &o->tickCount;
	words[kRecStartState] = &o->startState;
	words[kRecFacing] = &o->facing;
	for (int i = 0; i < kRecordVars; i++) {
		const int32 v = readVar(first + i);
		if (i == kRecOrder)
			o->order = (int8)v;
		else if (words[i])
			*words[i] = (int16)v;
		else if (bytes[i])
			*bytes[i] = (byte)v;
	}
	o->pickable = (int16)readVar(extra);
	o->idleTime = (int16)readVar(extra + 1);
}

void Goblin::bindScriptVariables() {
	writeVar(kVarPocket, -2);
}

void Goblin::writeCurrentVar(RecordVar field, int32 value) {
	writeVar(kVarCurrent + field, value);
}

void Goblin::writeGoblinToVars(int16 cellX, int16 cellY, int16 value) {
	writeVar(kVarValue, value);
	writeVar(kVarCellX, cellX);
	writeVar(kVarCellY, cellY);
	writeVar(kVarPocket, _pocketObject);
	if (GobObject *current = _goblins[_currentGoblin]) {
		writeRecordVars(current, kVarCurrent, kVarCurrentPickable);
		writeVar(kVarCurrentLastFrame, getObjectMaxFrame(current));
	}
	if (_actionObject) {
		writeRecordVars(_actionObject, kVarAction, kVarActionPickable);
		writeVar(kVarActionLastFrame, getObjectMaxFrame(_actionObject));
		// Kept so that readGoblinFromVars can tell whether the object's variables were changed in
		// between.
		_actionKind = _actionObject->kind;
		_actionState = _actionObject->state;
	}
}

void Goblin::readGoblinFromVars() {
	_pocketObject = (int16)readVar(kVarPocket);
	if (GobObject *current = _goblins[_currentGoblin])
		readRecordVars(current, kVarCurrent, kVarCurrentPickable);
	if (_actionObject) {
		readRecordVars(_actionObject, kVarAction, kVarActionPickable);
		// A new kind asks for a redraw whatever it is; a new state does so only while the object
		// is shown.
		if (_actionObject->kind != _actionKind ||
		    (_actionObject->state != _actionState && _actionObject->kind == kKindShown))
			_actionObject->needsRedraw = 1;
	}
}

void Goblin::switchGoblin(int16 n) {
	debugChannel(4, kDebugGameFlow, "switchGoblin");
	GobObject *current = _goblins[_currentGoblin];
	// No switch while the result variable is set or the goblin is partway through one of its own
	// states; a borrowed state may be cut off at any frame.
	if (!current || readVar(kVarResult) != 0 || (current->state < kBorrowedStates && current->frame != 0))
		return;
	int16 next;
	// 0 asks for the next goblin in turn; other numbers count from 1, so 2 means slot 1.
	if (n == 0) {
		next = (int16)((_currentGoblin + 1) % kPlayableGoblins);
	} else {
		next = (int16)(n - 1);
		if (next < 0 || next >= kPlayableGoblins || !_goblins[next] || _goblins[next]->kind != kKindShown)
			return;
	}
	Map &map = *_vm->_map;
	const int8 pass = map.getPass(map._goblinX, map._goblinY);
	if (pass == Map::kClimb || pass == Map::kClimbGoblin1)
		return;
	GobObject *other1 = _goblins[(_currentGoblin + 1) % kPlayableGoblins];
	GobObject *other2 = _goblins[(_currentGoblin + 2) % kPlayableGoblins];
	if ((!other1 || other1->kind != kKindShown) && (!other2 || other2->kind != kKindShown))
		return;

	// The map's goblin position is that of the current goblin, so the outgoing one's cell is kept
	// here and read back when it is chosen again.
	_cells[_currentGoblin][0] = (byte)map._goblinX;
	_cells[_currentGoblin][1] = (byte)map._goblinY;
	current->animated = 1;
	current->nextState = 21;
	setStateAnim(current);

	_currentGoblin = next;
	// In turn order the next goblin may be hidden. The test above found one of the other two
	// shown, so one more step reaches it.
	if (!_goblins[_currentGoblin] || _goblins[_currentGoblin]->kind != kKindShown)
		_currentGoblin = (int16)((next + 1) % kPlayableGoblins);
	GobObject *now = _goblins[_currentGoblin];
	if (!now)
		return;
	now->animated = 0;
	now->nextState = now->facing == 4 ? 18 : 19;
	now->needsRedraw = 1;
	setStateAnim(now);

	// Click, destination, target and position all become the stored cell, so nothing of the old
	// goblin's goal carries over.
	_clickX = map._destX = _targetX = map._goblinX = _cells[_currentGoblin][0];
	_clickY = map._destY = _targetY = map._goblinY = _cells[_currentGoblin][1];
	writeVar(kVarCurrentGoblin, _currentGoblin);
	_readyToAct = 0;
	_pathState = 0;
}

// The loader places the game's own object 10 itself, hidden; where the
// data has more than ten objects it stands in their count too, and a
// second placement would list it twice and show it.
bool Goblin::isListed(const GobObject *object) const {
	if (!_objectList)
		return false;
	for (const Util::ListNode *node = _objectList->pHead; node; node = node->pNext)
		if (node->pData == object)
			return true;
	return false;
}

void Goblin::createObjectList() {
	_objectList = new Util::List();
}

void Goblin::clearObjectSlots() {
	// The pointers are forgotten, not freed: freeObjects has to run first.
	memset(_goblins, 0, sizeof(_goblins));
	memset(_objects, 0, sizeof(_objects));
	for (int i = 0; i < kSounds; i++)
		_sounds[i].free();
}

void Goblin::loadObjects(const char *fileName) {
	// Records still held go first: forgetting them would lose them.
	freeObjects();
	clearObjectSlots();
	for (int i = 0; i < kItems; i++)
		_itemObject[i] = kItemNotSet;
	if (_objectList)
		Util::deleteList(_objectList);
	createObjectList();

	Map &map = *_vm->_map;
	const size_t length = strlen(fileName);
	// The last four characters are cut as the extension: "ab.ext" gives "ab". A name of four
	// characters or fewer gives an empty base name, and longer stems are cut to kBaseNameLength.
	const size_t stem = length > 4 ? MIN<size_t>(length - 4, Map::kBaseNameLength) : 0;
	memcpy(map._baseName, fileName, stem);
	map._baseName[stem] = 0;
	map.loadMapObjects(fileName);

	for (int i = 0; i < _goblinCount; i++)
		if (_goblins[i])
			placeObject(_goblins[i], 0);
	for (int i = 0; i < _objectCount; i++)
		if (_objects[i] && !isListed(_objects[i]))
			placeObject(_objects[i], 1);
	bindScriptVariables();
	// It may point into the old set, whose records are gone.
	_actionObject = 0;
}

void Goblin::freeAllObjects() {
	if (_objectList)
		Util::deleteList(_objectList);
	_objectList = 0;
	freeObjects();
}

Goblin_v1::~Goblin_v1() {
}

void Goblin_v1::placeObject(GobObject *object, byte animated, int16, int16, int16, int16) {
	const GobState *entry = currentEntry(object, 0);
	if (!entry)
		return;
	object->animation = entry->animation;
	object->frozen = 0;
	object->needsRedraw = 1;
	object->animated = animated;
	object->tickPeriod = 1;
	object->tickCount = 1;
	object->frame = 0;
	object->kind = kKindShown;
	object->startState = 0;
	object->nextState = -1;
	object->queuedState = -1;
	object->stateVariant = 0;
	object->facing = 0;
	object->visible = 1;
	object->pickable = 0;
	object->loops = 0;
	object->idleTime = _vm->_util->getRandom(30);

	Scenery &scenery = *_vm->_scenery;
	// Zeroed so that an earlier rectangle cannot count. The lower the layer reaches, the later the
	// object is painted: a bottom of 120 gives 120 / 24 + 3 = 8, and no rectangle gives 3.
	scenery._redrawBottom = 0;
	scenery.updateAnimLayer(entry->layer, 0, object->animation, 0, object->x, object->y, 0);
	object->order = (int8)(scenery._redrawBottom / 24 + 3);
	object->left = object->right = object->dirtyLeft = object->dirtyRight = object->x;
	object->top = object->bottom = object->dirtyTop = object->dirtyBottom = object->y;
	if (!_objectList)
		createObjectList();
	Util::listInsertBack(_objectList, object);
}

void Goblin_v1::freeObjects() {
	for (int i = 0; i < kSounds; i++)
		_sounds[i].free();
	for (int i = 0; i < kGoblins; i++) {
		if (!_goblins[i])
			continue;
		_goblins[i]->stateTable = _goblins[i]->ownStateTable;
		freeRecord(_goblins[i], i == 3 ? kLibraryStateRows : kStateRows);
		_goblins[i] = 0;
	}
	for (int i = 0; i < kObjects; i++) {
		freeRecord(_objects[i], kStateRows);
		_objects[i] = 0;
	}
	// The object list is not touched here; loadObjects and freeAllObjects delete it themselves.
	_goblinCount = _objectCount = 0;
}

} // End of namespace Gob
