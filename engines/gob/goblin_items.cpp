// The version-1 items: goblin 0 carries one, picks up what it reached,
// puts the carried one down beside it or swaps the two; the other goblins
// hand what they reached to the scripts.

#include "common/debug.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/map.h"
#include "engines/gob/scenery.h"

namespace Gob {

namespace {

enum {
	kActLeft = 10,
	kActRight = 11,
	// The frame of the action animation at which the hands reach the item.
	kGrabFrame = 9,
	kFacingRight = 4
};

bool acting(int16 state) {
	return state == kActLeft || state == kActRight;
}

} // End of anonymous namespace

int16 Goblin::treatItem(int16 action) {
	GobObject *current = _goblins[_currentGoblin];
	GobObject *g0 = _goblins[0];
	if (!current || !g0)
		return 0;
	const int16 s = current->state;
	if (acting(s) && current->frame == 0)
		_readyToAct = 0;
	if (action == 3 && _currentGoblin == 0 && acting(s) && g0->frame == 0) {
		writeGoblinToVars(_cells[0][0], _cells[0][1], 0);
		_atTarget = 1;
		return -1;
	}
	if (!_pickingOff && _currentGoblin == 0 && acting(s)) {
		handleItemExchange(_actionItem);
		writeGoblinToVars(_cells[0][0], _cells[0][1], 0);
		return 0;
	}
	const int16 cellX = _cells[_currentGoblin][0], cellY = _cells[_currentGoblin][1];
	if (_atTarget) {
		if (_actionItem != 0 && _actionItem >= 0 && _actionItem < kItems && _itemObject[_actionItem] != kItemNotSet)
			_actionObject = objectAt(_itemObject[_actionItem]);
		_atTarget = 0;
		writeGoblinToVars(cellX, cellY, 0);
		return _actionItem;
	}
	writeGoblinToVars(cellX, cellY, 0);
	return 0;
}

void Goblin::handleItemExchange(int16 itemId) {
	GobObject *current = _goblins[_currentGoblin];
	if (!current || current->frame != kGrabFrame || current->stateTable != current->ownStateTable)
		return;
	_readyToAct = 0;
	_atTarget = 0;
	int16 index = objectOfItem(itemId);
	if (index != -1 && itemId != 0 && !_objects[index]->pickable)
		index = -1;
	const bool carrying = _pocketObject != -1;
	if (carrying && index == _pocketObject)
		index = -1;
	if (carrying && index != -1 && _objects[index]->pickable) {
		exchangeItems(index, itemId);
		_pocketObject = index;
		_pocketItem = itemId;
	} else if (carrying && index == -1) {
		putDownItem(_pocketObject, _pocketItem);
	} else if (!carrying && index != -1) {
		pickUpItem(index, itemId);
	}
}

// Clears the item from the byte of every grid cell its layer names, or puts
// with into that byte instead.
static void replaceInGrid(Map &map, byte layer, int16 id, int16 with) {
	// An empty byte holds no item: id 0 would fill every free cell.
	if (!map._itemGrid || (id & 0xFF) == 0)
		return;
	const int shift = layer ? 8 : 0;
	const int16 mask = (int16)(0xFF << shift);
	for (int16 y = 0; y < map._height; y++) {
		for (int16 x = 0; x < map._width; x++) {
			int16 &cell = map._itemGrid[y][x];
			if (((cell >> shift) & 0xFF) == (id & 0xFF))
				cell = (int16)((cell & ~mask) | ((with & 0xFF) << shift));
		}
	}
}

void Goblin::pickUpItem(int16 index, int16 itemId) {
	GobObject *object = objectAt(index);
	if (!object || !object->pickable)
		return;
	object->kind = kKindPickedUp;
	_pocketObject = index;
	_pocketItem = itemId;
	Map &map = *_vm->_map;
	replaceInGrid(map, _itemLayer, itemId, 0);
	if (itemId >= 0 && itemId < kItems)
		map._itemPlaces[itemId] = Map::ItemPlace{ 0, 0, 0 };
}

void Goblin::placeBesideGoblin0(GobObject *object, bool toRight, int16 column) {
	Scenery &scenery = *_vm->_scenery;
	GobObject *g0 = _goblins[0];
	object->needsRedraw = 1;
	object->frame = 0;
	object->kind = kKindShown;
	object->order = g0 ? g0->order : object->order;
	if (const GobState *entry = currentEntry(object, 0))
		object->animation = entry->animation;
	const GobState *variant = currentEntry(object, column);
	scenery._redrawLeft = scenery._redrawRight = scenery._redrawBottom = 0;
	scenery.updateAnimLayer(variant ? variant->layer : -1, 0, object->animation, 0, object->x, object->y, 0);
	object->y = (int16)(object->y + _cells[0][1] * Map_v1::kCellHeight + 5 - scenery._redrawBottom);
	object->x = (int16)(object->x + _cells[0][0] * Map_v1::kCellWidth -
	                    (scenery._redrawLeft + scenery._redrawRight) / 2 + (toRight ? 14 : 0));
}

void Goblin::putDownItem(int16 index, int16 itemId) {
	GobObject *object = objectAt(index);
	GobObject *g0 = _goblins[0];
	_pocketObject = -1;
	_pocketItem = 0;
	if (!object || !g0) {
		warning("Goblin::putDownItem(): no object %d to put down", index);
		return;
	}
	const int16 cx = _cells[0][0], cy = _cells[0][1];
	const int16 f = g0->facing;
	object->pickable = 1;
	placeBesideGoblin0(object, (f & 4) != 0, object->stateVariant);

	// Two cells wide and two high, on the side the goblin faces.
	Map &map = *_vm->_map;
	int16 side = -1;
	if ((f & 4) && cx + 1 < map._width)
		side = (int16)(cx + 1);
	else if (cx > 0)
		side = (int16)(cx - 1);
	const int16 columns[2] = { cx, side };
	for (int16 x : columns) {
		if (x < 0)
			continue;
		map.putItem(x, cy, itemId);
		if (cy > 0)
			map.putItem(x, (int16)(cy - 1), itemId);
	}

	if (itemId < 0 || itemId >= kItems)
		return;
	Map::ItemPlace &place = map._itemPlaces[itemId];
	place.x = (int8)cx;
	place.y = (int8)cy;
	place.facing = (int8)(f & 4);
	// Reached from the side it faces, where there is floor.
	if (place.facing == 0 && map.getPass(place.x + 1, place.y) == Map::kWalkable)
		place.x++;
	else if (place.facing == 4 && map.getPass(place.x - 1, place.y) == Map::kWalkable)
		place.x--;
}

void Goblin::exchangeItems(int16 index, int16 itemId) {
	GobObject *picked = objectAt(index);
	GobObject *put = objectAt(_pocketObject);
	const int16 putId = _pocketItem;
	if (picked)
		picked->kind = kKindPickedUp;
	_pocketObject = index;
	_pocketItem = itemId;

	Map &map = *_vm->_map;
	replaceInGrid(map, _itemLayer, itemId, putId);
	// Only an item that has a place of its own hands it over; the item
	// taking it can be any id the map has room for, loaded place or not.
	if (itemId >= 0 && itemId < kItems && putId >= 0 && putId < Map::kItemPlaces) {
		map._itemPlaces[putId] = map._itemPlaces[itemId];
		map._itemPlaces[itemId] = Map::ItemPlace{ 0, 0, 0 };
	}
	_pocketObject = -1;
	_pocketItem = 0;

	if (!put) {
		warning("Goblin::exchangeItems(): no carried object to put down");
		return;
	}
	put->nextState = -1;
	put->queuedState = -1;
	put->loops = 0;
	const bool toRight = putId >= 0 && putId < Map::kItemPlaces && map._itemPlaces[putId].facing == kFacingRight;
	placeBesideGoblin0(put, toRight, put->stateVariant);
}

} // End of namespace Gob
