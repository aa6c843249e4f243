// The inventory screen of the status command.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/picture.h"

#include <string.h>

namespace Agi {

namespace {

// The two 255s are unrelated: kCarried is compared with an object's location, while kNoSelection
// goes into vSelItem on Escape.
enum {
	kCarried = 255,
	kBlack = 0,
	kWhite = 15,
	kNoSelection = 255
};

} // End of anonymous namespace

// Lays the list out in two columns from row 2 down: even positions start at column 1, odd ones are
// right-aligned to end at column 38. Position 5 goes to row 4 on the right, where a name of 6
// letters starts at column 33.
void AgiEngine::drawInventoryItem(int position, int fg, int bg) {
	const char *name = objectName(_inventory[position]);
	const int row = position / 2 + 2;
	const int column = (position & 1) ? 39 - (int)strlen(name) : 1;
	printMessageAt(name, 0, column, row, 40, fg, bg, false);
}

// Writes by index without growing _inventory, which must already have room for every carried
// object.
int AgiEngine::drawInventoryItems() {
	int count = 0;
	for (int i = 0; i < _game.numObjects; i++) {
		if (_objects[i].location == kCarried)
			_inventory[count++] = (uint8)i;
	}
	if (count == 0) {
		printMessageAt("nothing", 0, 16, 3, 40, kBlack, kWhite, false);
		return 0;
	}
	for (int i = 0; i < count; i++)
		drawInventoryItem(i, kBlack, kWhite);
	return count;
}

// Reverses the layout of drawInventoryItem: a click in text row 4, column 30 gives 2 * (4 - 2) + 1
// = 5. The result can lie past the last item, so the caller must compare it with the count.
int AgiEngine::inventoryItemAtMouse() {
	const int r = _mouse.y / 8, c = _mouse.x / 8;
	debugChannel(3, kDebugLevelInventory, "r = %d, c = %d", r, c);
	if (r <= 1)
		return -1;
	return 2 * (r - 2) + (c > 20 ? 1 : 0);
}

void AgiEngine::selectInventoryItem(int count) {
	int position = 0;
	for (;;) {
		if (count > 0)
			drawInventoryItem(position, kWhite, kBlack);
		int key = waitForAnyKey();
		// Quitting leaves vSelItem as it was.
		if (_game.quitProgNow)
			break;
		if (key == KEY_ENTER) {
			setVar(vSelItem, _inventory[position]);
			break;
		}
		if (key == KEY_ESCAPE) {
			setVar(vSelItem, kNoSelection);
			break;
		}
		if (key == BUTTON_LEFT) {
			int at = inventoryItemAtMouse();
			if (at >= 0 && at < count) {
				position = at;
				setVar(vSelItem, _inventory[position]);
				debugChannel(3, kDebugLevelInventory, "item found: %d", position);
				drawInventoryItems();
				drawInventoryItem(position, kWhite, kBlack);
				_gfx->flushUpdateArea();
				break;
			}
		}
		switch (key) {
		case KEY_UP:
			// A move to a place without an item is ignored: with 3 items, Right from position 2
			// fails because 3 is not below the count.
			if (position > 1)
				position -= 2;
			break;
		case KEY_DOWN:
			if (position + 2 < count)
				position += 2;
			break;
		case KEY_LEFT:
			if (position & 1)
				position--;
			break;
		case KEY_RIGHT:
			if (!(position & 1) && position + 1 < count)
				position++;
			break;
		default:
			break;
		}
		// Repaints every item in normal colours to remove the old highlight; the top of the loop
		// draws the new one.
		drawInventoryItems();
		_gfx->flushUpdateArea();
	}
	debugChannel(3, kDebugLevelInventory, "selected: %d", position);
}

void AgiEngine::showInventory() {
	const unsigned int fg = _game.colorFg, bg = _game.colorBg;
	_game.colorFg = kBlack;
	_game.colorBg = kWhite;
	_gfx->clearScreen(kWhite);
	printMessageAt("You are carrying:", 0, 11, 0, 40, kBlack, kWhite, false);

	// One byte per object and four to spare, cleared, as the list is read
	// at position 0 even when nothing is carried.
	_inventory.clear();
	for (int i = 0; i < _game.numObjects + 4; i++)
		_inventory.push_back(0);
	int count = drawInventoryItems();
	const bool selecting = getFlag(fStatusSelectsItems) != 0;
	if (selecting)
		printMessageAt("Press ENTER to select, ESC to cancel", 0, 2, 24, 40, kBlack, kWhite, false);
	else
		printMessageAt("Press a key to return to the game", 0, 4, 24, 40, kBlack, kWhite, false);
	_gfx->copyWholeScreen();
	if (selecting)
		selectInventoryItem(count);
	_inventory.clear();
	if (!selecting)
		waitForAnyKey();

	_gfx->clearScreen(kBlack);
	drawStatusLine();
	_picture->showPicture();
	_game.colorFg = fg;
	_game.colorBg = bg;
	_game.hasPrompt = 0;
	flushTextRows(_game.lineUserInput, 24);
}

} // End of namespace Agi
