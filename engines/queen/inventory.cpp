// Joe's inventory: the items he carries, the four slots of the panel that
// show them and their scrolling.

#include "engines/queen/logic.h"

#include "common/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"

#include <stdlib.h>

namespace Queen {

uint16 Logic::itemInSlot(int slot) const {
	return (slot >= 0 && slot < 4) ? _inventoryItem[slot] : 0;
}

// The sign of the name tells whether Joe has the item: positive when carried, negative after
// removeItemFromInventory().
bool Logic::itemCarried(int item) const {
	return item >= 1 && item <= _numItems && _itemData[item].name > 0;
}

// Searches upwards from first, then wraps round to 1 and stops before first. With items 2, 5 and 9
// carried, 9 leads to 2; 0 means that no other item was found.
uint16 Logic::nextCarriedItem(int16 first) const {
	// The scan never reaches the last item number.
	for (int i = first + 1; i < _numItems; ++i)
		if (i >= 1 && itemCarried(i))
			return i;
	if (first > 1) {
		for (int i = 1; i < first && i < _numItems; ++i)
			if (itemCarried(i))
				return i;
	}
	return 0;
}

// The same search downwards, wrapping round to the top: with 2, 5 and 9 carried, 2 leads to 9.
uint16 Logic::previousCarriedItem(int16 first) const {
	for (int i = first - 1; i >= 1; --i)
		if (itemCarried(i))
			return i;
	for (int i = _numItems; i > first && i >= 1; --i)
		if (itemCarried(i))
			return i;
	return 0;
}

uint16 Logic::countCarriedItems() const {
	uint16 count = 0;
	for (int i = 1; i < _numItems; ++i)
		if (itemCarried(i))
			++count;
	return count;
}

// The leftmost slot of an equal pair keeps the item and the other becomes empty.
void Logic::removeDuplicateItems() {
	for (int i = 0; i < 3; ++i)
		for (int j = i + 1; j < 4; ++j)
			if (_inventoryItem[i] == _inventoryItem[j])
				_inventoryItem[j] = 0;
}

// The item goes into the first slot and its successors fill the rest. Adding 9 to 2 and 5 gives 9,
// 2, 5, and then 9 again, which is cleared to 0.
void Logic::addItemToInventory(int16 item, bool refresh) {
	const int num = abs(item);
	if (num < 1 || num > _numItems) {
		warning("Logic::addItemToInventory() - there is no item %d", item);
		return;
	}
	_inventoryItem[0] = num;
	_itemData[num].name = abs(_itemData[num].name);
	for (int i = 1; i < 4; ++i) {
		_inventoryItem[i] = nextCarriedItem(_inventoryItem[i - 1]);
		// Must run at every step: a search from an empty slot starts again at item 1 and finds
		// items already shown.
		removeDuplicateItems();
	}
	if (refresh)
		drawInventorySlots();
}

void Logic::removeItemFromInventory(int16 item, bool refresh) {
	const int num = abs(item);
	if (num < 1 || num > _numItems) {
		warning("Logic::removeItemFromInventory() - there is no item %d", item);
		return;
	}
	// The item is marked as gone before the slots are refilled, or a later search could bring it
	// back. Taking abs first keeps a second removal from turning the sign round.
	_itemData[num].name = -abs(_itemData[num].name);
	_inventoryItem[0] = nextCarriedItem(num);
	removeDuplicateItems();
	for (int i = 1; i < 4; ++i) {
		_inventoryItem[i] = nextCarriedItem(_inventoryItem[i - 1]);
		removeDuplicateItems();
	}
	if (refresh)
		drawInventorySlots();
}

void Logic::scrollInventory(int count, bool backwards) {
	// Up to four items fit into the slots at once, so there is nothing to scroll.
	if (countCarriedItems() <= 4)
		return;
	for (int n = 0; n < count; ++n) {
		if (backwards) {
			_inventoryItem[3] = _inventoryItem[2];
			_inventoryItem[2] = _inventoryItem[1];
			_inventoryItem[1] = _inventoryItem[0];
			_inventoryItem[0] = previousCarriedItem(_inventoryItem[0]);
		} else {
			_inventoryItem[0] = _inventoryItem[1];
			_inventoryItem[1] = _inventoryItem[2];
			_inventoryItem[2] = _inventoryItem[3];
			_inventoryItem[3] = nextCarriedItem(_inventoryItem[2]);
		}
	}
	drawInventorySlots();
}

void Logic::drawInventorySlots() {
	for (int i = 0; i < 4; ++i) {
		const uint16 item = _inventoryItem[i];
		const uint16 x = 182 + 35 * i;
		if (item >= 1 && item <= _numItems) {
			// The last three slots share frame 9, so each item is drawn before the next one is
			// unpacked over it.
			const uint32 dst = (i == 0) ? 8 : 9;
			unpackFrame(_itemData[item].frame, dst, 14);
			_vm->graphics()->drawInventoryItem(dst, x, 14);
		} else {
			_vm->graphics()->drawInventoryItem(0, x, 14);
		}
	}
}

// Sets the slots directly and leaves the carried marks in _itemData alone.
void Logic::initInventory() {
	_vm->bankMan()->load("OBJECTS.BBK", 14);
	if (_vm->resource()->isInterview()) {
		for (int i = 0; i < 4; ++i)
			_inventoryItem[i] = i + 1;
	} else {
		_inventoryItem[0] = 1;
		_inventoryItem[1] = 2;
		_inventoryItem[2] = 0;
		_inventoryItem[3] = 0;
	}
}

void Logic::dropHotelItems() {
	// The game state makes this happen once, on the first call in room 1.
	if (_currentRoom != 1 || gameState(VAR_HOTEL_ITEMS_REMOVED) != 0)
		return;
	static const int16 kHotelItems[] = { 54, 56, 58, 59, 60, 61 };
	// No refresh here, since the panel is drawn once after the last removal.
	for (uint i = 0; i < ARRAYSIZE(kHotelItems); ++i)
		removeItemFromInventory(kHotelItems[i], false);
	gameState(VAR_HOTEL_ITEMS_REMOVED, 1);
	drawInventorySlots();
}

} // End of namespace Queen
