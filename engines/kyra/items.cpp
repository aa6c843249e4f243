// Items of the first game: the one on the mouse pointer, the ten of the
// inventory and the twelve places of every room; dropping, falling,
// picking up, and the magic that makes items appear and vanish.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

// An item's picture is shape-table entry 216 plus its number, so item 41 is entry 257. kNoItem
// marks an empty room place or inventory slot, and findFreeItemInScene and findItemAtPosExcept
// also return it as "no place". The pointer differs: an empty _mouseItem is -1.
enum {
	kFirstItemShape = 216,
	kLastItem = kItemCount - 1,
	kNoItem = 0xFF,
	kSlotColour = 12,
	kItemTextColour = 179,
	kNoDropTextColour = 6,
	kSparkleFirst = 201,
	kSparkleLast = 205,
	kRisingItem = 41,
	kSoundDropFailed = 54,
	kSoundItemLands = 50,
	kSoundItemBounces = 71,
	kSoundItemTaken = 53,
	kSoundSparkle = 55,
	kFirstSparklingItem = 80,
	kLastSparklingItem = 89,
	kDropLeftLimit = 16,
	kDropRightLimit = 304,
	// Random rooms a far-away placement tries before it gives up, and
	// random spots a room entry tries for one item.
	kMaxGenericRoomDraws = 1000,
	kMaxEntryDropAttempts = 100
};

// The inventory slots on the control panel, 16 x 16 each.
const int kSlotX[kInventorySlots] = { 95, 115, 135, 155, 175, 95, 115, 135, 155, 175 };
// Slots 0 to 4 are the upper row and 5 to 9 the lower one, in the same five columns: slot 7 is at
// (135, 181). Both tables are read with the same index and must keep the same order.
const int kSlotY[kInventorySlots] = { 160, 160, 160, 160, 160, 181, 181, 181, 181, 181 };

// Items drawn with the picture of another item.
struct ItemShapeAlias {
	int item, sharesWith;
};

// The pictures shared (70, 71 and 90) are not themselves in the item column, so one lookup is
// enough and aliases never chain.
const ItemShapeAlias kItemShapeAliases[] = {
	{ 72, 70 }, { 73, 71 }, { 74, 70 }, { 75, 71 }, { 76, 70 },
	{ 77, 71 }, { 91, 90 }, { 92, 90 }, { 93, 90 }, { 94, 90 }
};

const uint8 kEffect0Colours[] = { 35, 69, 85, 114, 132, 207 };
const uint8 kEffect1Colours[] = { 115, 181, 128, 33, 19, 57, 69, 85, 98, 180, 207, 216 };
const uint8 kEffect2Colours[] = { 124 };

// The magic effects: two runs of frames (shape-table entries), the sound,
// and the range of the frames' colours that is replaced by a colour base.
struct MagicEffect {
	// Both ends of a run are played: 173 to 177 is five frames.
	int firstFrom, firstTo;
	int secondFrom, secondTo;
	int sound;
	// A colour in the range keeps its offset: with start 35, length 9 and base 69, colours 35 to
	// 43 become 69 to 77.
	int rangeStart, rangeLength;
	const uint8 *colours;
	int colourCount;
};

// The row index is the effect number that callers pass, so rows may only be added at the end.
const MagicEffect kMagicEffects[] = {
	{ 173, 177, 178, 182, 55, 35, 9, kEffect0Colours, ARRAYSIZE(kEffect0Colours) },
	{ 183, 185, 186, 189, 55, 115, 8, kEffect1Colours, ARRAYSIZE(kEffect1Colours) },
	{ 190, 194, 195, 200, 94, 124, 4, kEffect2Colours, ARRAYSIZE(kEffect2Colours) }
};
// Any other effect number: the pointer shape and no recolouring.
const MagicEffect kPlainEffect = { 0, 0, 0, 0, 55, 0, 0, 0, 0 };

// The result refers to a constant table entry, so callers may keep the reference. A number outside
// the table gives a record without colours, and that null pointer is what makes drawMagicFrame
// draw the frame as it is.
const MagicEffect &magicEffect(int effect) {
	return effect >= 0 && effect < ARRAYSIZE(kMagicEffects) ? kMagicEffects[effect] : kPlainEffect;
}

// The room ranges of the far-away placement, by region.
struct MapRegion {
	// Both numbers are inclusive, for rooms and for room names alike.
	int first, last;
};

// The index is the region number; the ranges need not be in ascending order. The last row holds
// room 0 alone, so each draw for region 5 gives that room.
const MapRegion kMapRegions[] = {
	{ 0, 16 }, { 17, 36 }, { 109, 198 }, { 37, 108 }, { 199, 245 }, { 0, 0 }
};

// Room names (nameIndex) where an item may be put far away.
const MapRegion kGenericItemRoomNames[] = {
	{ 0, 6 }, { 11, 12 }, { 16, 17 }, { 20, 20 }, { 22, 23 }, { 25, 27 }, { 31, 31 }, { 33, 34 },
	{ 36, 37 }, { 58, 61 }, { 83, 85 }, { 104, 106 }
};
// A room with name 51 is allowed except when it is room 46, which has to be tested by room number
// because the name alone does not tell it apart.
const int kRoomNameOnlyElsewhere = 51;
const int kRoomWithoutNameOnlyElsewhere = 46;

// The name ranges are tried first; a name outside all of them still passes through the special
// case for name 51.
bool genericItemRoomAllowed(int room, int nameIndex) {
	for (const MapRegion &names : kGenericItemRoomNames)
		if (nameIndex >= names.first && nameIndex <= names.last)
			return true;
	return nameIndex == kRoomNameOnlyElsewhere && room != kRoomWithoutNameOnlyElsewhere;
}

} // End of anonymous namespace

// Returns the item whose picture is used instead, or -1 if the item has a picture of its own.
int KyraEngine::itemShapeAlias(int item) {
	debugChannel(9, kDebugMain, "KyraEngine::itemShapeAlias(%d)", item);
	for (const ItemShapeAlias &alias : kItemShapeAliases)
		if (alias.item == item)
			return alias.sharesWith;
	return -1;
}

uint8 *KyraEngine::itemShape(int item) const {
	debugChannel(9, kDebugMain, "KyraEngine::itemShape(%d)", item);
	// An item number of -1 or past the last item gives null, as does a number whose entry would
	// lie past the end of the shape table. An entry that was not loaded may be null too, so
	// callers that change the shape test the result first.
	if (item < 0 || item > kLastItem || kFirstItemShape + item >= kShapeTableSize)
		return 0;
	return _shapeTable[kFirstItemShape + item];
}

const char *KyraEngine::itemText(int table, int index) {
	debugChannel(9, kDebugMain, "KyraEngine::itemText(%d, %d)", table, index);
	int count = 0;
	const char *const *strings = _staticres->loadStrings(table, count);
	// A missing table and an index outside it both stop the game here, so callers use the returned
	// text without a test.
	if (!strings || index < 0 || index >= count)
		error("item text %d of table %d is missing", index, table);
	return strings[index];
}

const char *KyraEngine::itemName(int item) {
	debugChannel(9, kDebugMain, "KyraEngine::itemName(%d)", item);
	return itemText(kItemNames, item);
}

// The slot is used as an index without a test and must be 0 to 9; magicPosition is the variant
// that checks it.
int KyraEngine::inventorySlotX(int slot) {
	debugChannel(9, kDebugMain, "KyraEngine::inventorySlotX(%d)", slot);
	return kSlotX[slot];
}

int KyraEngine::inventorySlotY(int slot) {
	debugChannel(9, kDebugMain, "KyraEngine::inventorySlotY(%d)", slot);
	return kSlotY[slot];
}

// The pointer.

void KyraEngine::setMouseItem(int item) {
	debugChannel(9, kDebugMain, "KyraEngine::setMouseItem(%d)", item);
	// An empty pointer gets shape 6 here, while destroyMouseItem uses shape 0. This method changes
	// the cursor alone: the caller has to set _mouseItem as well, or updateMousePointer will not
	// know what is carried.
	if (item == -1)
		_screen->setMouseCursor(1, 1, _shapeTable[6]);
	else
		_screen->setMouseCursor(8, 15, itemShape(item));
}

void KyraEngine::createMouseItem(int item) {
	debugChannel(9, kDebugMain, "KyraEngine::createMouseItem(%d)", item);
	// The pointer is hidden while its shape is exchanged and is shown again only when cursor and
	// _mouseItem agree.
	_screen->hideMouse();
	setMouseItem(item);
	_mouseItem = (int8)item;
	_screen->showMouse();
}

// Empties the pointer without putting the item anywhere; a caller that wants to keep it must store
// it in a room or slot itself.
void KyraEngine::destroyMouseItem() {
	debugChannel(9, kDebugMain, "KyraEngine::destroyMouseItem()");
	_screen->hideMouse();
	_screen->setMouseCursor(1, 1, _shapeTable[0]);
	_mouseItem = -1;
	_screen->showMouse();
}

// The item places of the rooms.

Room &KyraEngine::checkedRoom(int room) {
	debugChannel(9, kDebugMain, "KyraEngine::checkedRoom(%d)", room);
	// The reference returned points into the room table, so what callers write through it changes
	// the room itself.
	KYRA_ASSERT(room >= 0 && room < _roomTableSize);
	return _roomTable[room];
}

// A full room gives kNoItem (255). As that is past the last place, the range test in
// processItemDrop turns it into a failed drop.
int KyraEngine::findFreeItemInScene(int scene) {
	debugChannel(9, kDebugMain, "KyraEngine::findFreeItemInScene(%d)", scene);
	const Room &room = checkedRoom(scene);
	for (int place = 0; place < kRoomItemSlots; ++place)
		if (room.itemsTable[place] == kNoItem)
			return place;
	return kNoItem;
}

int KyraEngine::countItemsInScene(int scene) {
	debugChannel(9, kDebugMain, "KyraEngine::countItemsInScene(%d)", scene);
	const Room &room = checkedRoom(scene);
	int count = 0;
	for (int place = 0; place < kRoomItemSlots; ++place)
		if (room.itemsTable[place] != kNoItem)
			++count;
	return count;
}

// Stores an item in a room that is not on display: nothing is drawn and no spot is searched. The
// pending mark makes setupSceneItems find a proper spot when the player enters.
void KyraEngine::addItemToRoom(int scene, int item, int place, int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::addItemToRoom(%d, %d, %d, %d, %d)", scene, item, place, x, y);
	Room &room = checkedRoom(scene);
	KYRA_ASSERT(place >= 0 && place < kRoomItemSlots);
	room.itemsTable[place] = (uint8)item;
	// An x of -1 is stored as 0xFFFF, which setupSceneItems reads as "no position yet" and
	// replaces with a random one.
	room.itemsXPos[place] = (uint16)x;
	room.itemsYPos[place] = (uint8)y;
	room.placePending[place] = 1;
}

int KyraEngine::findItemAtPos(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::findItemAtPos(%d, %d)", x, y);
	return findItemAtPosExcept(x, y, -1);
}

// Finds the place whose item covers the point in the player's room; ignoredPlace is left out, and
// -1 leaves out none. The point of an item is its bottom centre, so its box reaches mostly
// upwards.
int KyraEngine::findItemAtPosExcept(int x, int y, int ignoredPlace) {
	debugChannel(9, kDebugMain, "KyraEngine::findItemAtPosExcept(%d, %d, %d)", x, y, ignoredPlace);
	const Room &room = checkedRoom(_characterList[0].sceneId);
	int found = kNoItem;
	// Item rows are stored as bytes, so -1 lies below all of them and the first hit is taken.
	int foundY = -1;
	for (int place = 0; place < kRoomItemSlots; ++place) {
		const int item = room.itemsTable[place];
		if (item == kNoItem || place == ignoredPlace)
			continue;
		const int itemX = room.itemsXPos[place], itemY = room.itemsYPos[place];
		if (x <= itemX - 11 || x >= itemX + 10)
			continue;
		// The height comes from the item table, so the id must be known
		// before the rows can be tested.
		if (item > kLastItem)
			error("item %d in room %d is not an item", item, _characterList[0].sceneId);
		const int height = _itemTable[item].height;
		// An item at (100, 120) with height 10 is hit from x 90 to 109 and y 111 to 122. Where
		// items overlap, the one lowest on the screen wins, and on equal rows the higher place
		// number.
		if (y > itemY - height && y < itemY + 3 && itemY >= foundY) {
			found = place;
			foundY = itemY;
		}
	}
	return found;
}

// Where items may not be dropped.

void KyraEngine::clearNoDropRects() {
	debugChannel(9, kDebugMain, "KyraEngine::clearNoDropRects()");
	// An x1 of -1 marks an entry as free; addToNoDropRects and checkNoDropRects look at that field
	// alone.
	for (NoDropRect &rect : _noDropRects)
		rect.x1 = rect.y1 = rect.x2 = rect.y2 = -1;
}

void KyraEngine::addToNoDropRects(int x, int y, int w, int h) {
	debugChannel(9, kDebugMain, "KyraEngine::addToNoDropRects(%d, %d, %d, %d)", x, y, w, h);
	// Takes the first free entry, which keeps the used ones together at the front. With no entry
	// free the call changes nothing.
	for (NoDropRect &rect : _noDropRects) {
		if (rect.x1 != -1)
			continue;
		rect.x1 = x;
		rect.y1 = y;
		// The corners are inclusive: x 10 with width 5 gives 10 to 14.
		rect.x2 = x + w - 1;
		rect.y2 = y + h - 1;
		return;
	}
}

bool KyraEngine::checkNoDropRects(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::checkNoDropRects(%d, %d)", x, y);
	// The height comes from the drop in progress, so _dropItemHeight must be set before any spot
	// is tested. Zero or more than 16 counts as 16, the full height of an item picture.
	int h = _dropItemHeight;
	if (h == 0 || h > 16)
		h = 16;
	for (const NoDropRect &rect : _noDropRects) {
		// Entries are filled from the front, so the first free one ends the list.
		if (rect.x1 == -1)
			break;
		// Tests the item's box, x to x + 16 and y - h to y, against the rectangle; boxes that
		// merely touch count as overlapping. With x 100, y 120 and h 10, a rectangle that starts
		// at x 116 and spans row 115 is a hit.
		if (x + 16 >= rect.x1 && rect.x2 >= x && y >= rect.y1 && rect.y2 >= y - h)
			return true;
	}
	return false;
}

// Takes the bottom centre of the item. The spot is good if the item's box meets no forbidden
// rectangle and all 16 columns under it, x - 8 to x + 7, have their flag set on row y - 1.
bool KyraEngine::isDropable(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::isDropable(%d, %d)", x, y);
	if (checkNoDropRects(x - 8, y - 1))
		return false;
	for (int col = x - 8; col <= x + 7; ++col)
		if (!_screen->getShapeFlag1(col, y - 1))
			return false;
	return true;
}

// Dropping.

bool KyraEngine::findDropSpot(int x, int y, int ignoredPlace, int &foundX, int &foundY) {
	debugChannel(9, kDebugMain, "KyraEngine::findDropSpot(%d, %d, %d, %p, %p)",
	             x, y, ignoredPlace, (const void *)&foundX, (const void *)&foundY);
	// The low byte holds the upper row and the high byte the lower: 0x8C50 means rows 80 to 140.
	// The search goes down from y row by row, and on each row outwards from x, so the item ends
	// near the point where it was let go.
	const int top = _walkLimits & 0xFF, bottom = _walkLimits >> 8;
	const int height = _dropItemHeight;
	if (y > bottom)
		return false;
	// Steps of two from an odd row would pass over the lowest row, which
	// takes any item: the last step lands on it.
	for (int row = y;; row = MIN(row + 2, bottom)) {
		const bool atBottom = row == bottom;
		// Rows above the walkable area are stepped through but not tested, so a drop started high
		// up falls to the first usable row.
		if (row >= top) {
			const bool possible = (_screen->getDrawLayer(x, row) < 2 || atBottom) &&
			                      (_screen->getDrawLayer2(x, row, height) <= 1 || atBottom);
			// On the lowest row the tests of the start column are waived, since there is no
			// further row to go to. dropSpotFree still decides about each column.
			if (possible && (atBottom || isDropable(x, row))) {
				int left = x, right = x;
				for (;;) {
					// The right side is tried before the left, so it wins when both are free at
					// the same distance.
					if (dropSpotFree(right, row, ignoredPlace)) {
						foundX = right;
						break;
					}
					if (dropSpotFree(left, row, ignoredPlace)) {
						foundX = left;
						break;
					}
					if (right >= kDropRightLimit)
						break;
					right = MIN(right + 2, (int)kDropRightLimit);
					left = MAX(left - 2, (int)kDropLeftLimit);
				}
				// This works only because the caller sets foundX to -1 before the call; a row
				// without a free column leaves it so, and the search goes on.
				if (foundX != -1) {
					foundY = row;
					// On the lowest row the item is raised by 0 to 3 rows at random, so items
					// there do not stand in one line: with bottom 140 it lands on 137 to 140. The
					// row is kept below the upper limit.
					if (atBottom) {
						foundY -= _rnd.getRandomNumberRng(0, 3);
						if (foundY <= top)
							foundY = top + 1;
					}
					return true;
				}
			}
		}
		if (atBottom)
			return false;
	}
}

bool KyraEngine::dropSpotFree(int x, int y, int ignoredPlace) {
	debugChannel(9, kDebugMain, "KyraEngine::dropSpotFree(%d, %d, %d)", x, y, ignoredPlace);
	// The layer limit of 6 is looser than the one for the start column in findDropSpot, so an item
	// may slide sideways to a column where a search could not have begun.
	return isDropable(x, y) && _screen->getDrawLayer2(x, y, _dropItemHeight) <= 6 &&
	       findItemAtPosExcept(x, y, ignoredPlace) == kNoItem;
}

// Mode 0 drops the item from the pointer, mode 2 shows its appearing effect first, and mode 3 only
// finds a position for the item already in _dropPlace. Returns 1 once the item has been stored or
// positioned.
int KyraEngine::processItemDrop(uint16 scene, uint8 item, int x, int y, int mode, int showText) {
	debugChannel(9, kDebugMain, "KyraEngine::processItemDrop(%d, %d, %d, %d, %d, %d)", scene, item, x, y, mode, showText);
	const int under = findItemAtPos(x, y);
	if (mode == 0 && under != kNoItem) {
		exchangeItemWithMouseItem(scene, under);
		return 0;
	}
	// Mode 3 must keep the place the item already has; looking for a free one would point at
	// another place.
	const int place = mode == 3 ? _dropPlace : findFreeItemInScene(scene);
	if (place < 0 || place >= kRoomItemSlots)
		return 0;
	// Walkable area and drawing layers are those of the room on display, so for another room the
	// item is only stored and its spot is found on entry.
	if (scene != _characterList[0].sceneId) {
		addItemToRoom(scene, item, place, x, y);
		return 1;
	}

	// Must come before findDropSpot: checkNoDropRects, the layer tests and dropSpotFree all read
	// this height.
	_dropItemHeight = item <= kLastItem ? _itemTable[item].height : 0;
	// An x of -1 asks for a random starting point; y is then replaced too, whatever was passed.
	if (x == -1) {
		x = _rnd.getRandomNumberRng(kDropLeftLimit, kDropRightLimit);
		y = _rnd.getRandomNumberRng(_walkLimits & 0xFF, 135);
	}
	int foundX = -1, foundY = -1;
	// A place being positioned does not stand in its own way.
	if (!findDropSpot(x, y, mode == 3 ? place : -1, foundX, foundY))
		return 0;

	// The item is already in the table in this mode, so only its coordinates change; there is no
	// sound, no fall and no drawing.
	Room &room = checkedRoom(scene);
	if (mode == 3) {
		room.itemsXPos[place] = (uint16)foundX;
		room.itemsYPos[place] = (uint8)foundY;
		return 1;
	}
	if (mode == 2)
		itemSpecialFX(x, y, item);
	// The pointer is emptied only after a spot has been found, so a drop that finds none leaves
	// the item in the player's hand.
	if (mode == 0)
		destroyMouseItem();
	itemDropDown(x, y, foundX, foundY, place, item);
	if (mode == 0 && showText)
		updateSentenceCommand(itemName(item), itemText(kDroppedStrings, 0), kItemTextColour);
	return 1;
}

void KyraEngine::dropItem(int mode, int item, int x, int y, int showText) {
	debugChannel(9, kDebugMain, "KyraEngine::dropItem(%d, %d, %d, %d, %d)", mode, item, x, y, showText);
	const uint16 scene = _characterList[0].sceneId;
	if (processItemDrop(scene, (uint8)item, x, y, mode, showText))
		return;
	snd_playSoundEffect(kSoundDropFailed);
	// Text 0 is for a room whose places are all taken, text 1 for a room that has a place left but
	// no spot to stand on.
	const int text = countItemsInScene(scene) == kRoomItemSlots ? 0 : 1;
	updateSentenceCommand(itemText(kNoDropStrings, text), 0, kNoDropTextColour);
}

void KyraEngine::placeDroppedItem(int place, int item, int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::placeDroppedItem(%d, %d, %d, %d)", place, item, x, y);
	Room &room = checkedRoom(_characterList[0].sceneId);
	// The animator gets just the place and the room number, so item and position are stored before
	// it is called.
	room.itemsTable[place] = (uint8)item;
	room.itemsXPos[place] = (uint16)x;
	room.itemsYPos[place] = (uint8)y;
	snd_playSoundEffect(kSoundItemLands);
	_animator->animPlaceGameItem(place, _characterList[0].sceneId);
}

// Shows the item falling from (x, y), then bouncing to (destX, destY) if it has to, and stores it
// in its place at the end. A quit request cuts the animation short, but the item is still stored,
// so it is not lost.
void KyraEngine::itemDropDown(int x, int y, int destX, int destY, int place, int item) {
	debugChannel(9, kDebugMain, "KyraEngine::itemDropDown(%d, %d, %d, %d, %d, %d)", x, y, destX, destY, place, item);
	if (x == destX && y == destY) {
		placeDroppedItem(place, item, destX, destY);
		return;
	}
	_screen->hideMouse();
	// A resting place above the starting point gets no fall; the item is put there at once.
	if (destY >= y) {
		const int oldPage = _screen->setCurPage(0);
		const uint8 *shape = itemShape(item);
		// The picture's top left corner lies 8 left of and 16 above the item's point.
		int drawX = x - 8, drawY = y - 16;
		const int endY = destY - 16;
		// The fall gets one row faster with each tick: 20 rows take five steps of 2, 3, 4, 5 and
		// 6, which leaves lastSpeed at 6. That value then sets length and height of the bounce.
		int speed = 2;
		int lastSpeed = speed;
		backUpItemRect0(drawX, drawY);
		while (drawY < endY && !_quitRequested) {
			// The old background goes back before the new one is saved. The other way round, the
			// saved copy would contain the item itself and leave a trail.
			restoreItemRect0(drawX, drawY);
			lastSpeed = speed;
			drawY = MIN(drawY + speed, endY);
			++speed;
			backUpItemRect0(drawX, drawY);
			_screen->drawShape(0, shape, drawX, drawY, 0, 0);
			_screen->updateScreen();
			waitTicks(1);
		}
		// A straight fall of at most 16 rows ends without a bounce.
		if (x == destX && destY - y <= 16) {
			restoreItemRect0(drawX, drawY);
		} else {
			snd_playSoundEffect(kSoundItemBounces);
			// The item bounces once towards its resting place, x in 16ths.
			const int frames = lastSpeed < 6 ? 5 : lastSpeed - 1;
			int hop = lastSpeed < 6 ? 3 : lastSpeed / 2;
			if (destY - y < 9)
				hop /= 2;
			// Sixteenths keep the fraction of a pixel per frame: 10 pixels in 5 frames are 160 / 5
			// = 32 a frame, or 2 pixels.
			const int startX = (x - 8) << 4, stepX = (((destX - 8) << 4) - startX) / frames;
			for (int i = 1; i <= frames && !_quitRequested; ++i) {
				restoreItemRect0(drawX, drawY);
				drawX = (startX + stepX * i) >> 4;
				// The division above rounds, so the last frame is set to the exact column.
				if (i == frames)
					drawX = destX - 8;
				// A parabola that is 0 at the last frame and highest in the middle. With 5 frames
				// and a hop of 3 the item is lifted by 1, 2, 2, 1 and 0 rows.
				drawY = endY - (4 * hop * i * (frames - i)) / (frames * frames);
				backUpItemRect0(drawX, drawY);
				_screen->drawShape(0, shape, drawX, drawY, 0, 0);
				_screen->updateScreen();
				waitTicks(1);
			}
			restoreItemRect0(drawX, drawY);
		}
		_screen->setCurPage(oldPage);
	}
	placeDroppedItem(place, item, destX, destY);
	_screen->showMouse();
}

// The carried item takes over place and position of the one on the ground, so no spot has to be
// searched and this works in a full room too.
void KyraEngine::exchangeItemWithMouseItem(uint16 scene, int place) {
	debugChannel(9, kDebugMain, "KyraEngine::exchangeItemWithMouseItem(%d, %d)", scene, place);
	Room &room = checkedRoom(scene);
	_screen->hideMouse();
	// The old item is taken off the display while the table still names it; only then is the entry
	// overwritten.
	_animator->animRemoveGameItem(place);
	const int8 taken = (int8)room.itemsTable[place];
	room.itemsTable[place] = (uint8)_mouseItem;
	_mouseItem = taken;
	_animator->animPlaceGameItem(place, scene);
	snd_playSoundEffect(kSoundItemTaken);
	setMouseItem(_mouseItem);
	updateSentenceCommand(itemName(_mouseItem), itemText(kTakenStrings, 1), kItemTextColour);
	_screen->showMouse();
	// The room script is told last, when table and _mouseItem already hold the new state, because
	// it is given _mouseItem.
	clickEventHandler2();
}

// Returns true if the click was used up by an item, either picked up or exchanged; handleClick
// then does nothing more with it.
bool KyraEngine::processInputHelper(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::processInputHelper(%d, %d)", x, y);
	const int place = findItemAtPos(x, y);
	if (place == kNoItem)
		return false;
	const uint16 scene = _characterList[0].sceneId;
	if (_mouseItem != -1) {
		exchangeItemWithMouseItem(scene, place);
		return true;
	}
	Room &room = checkedRoom(scene);
	_screen->hideMouse();
	_animator->animRemoveGameItem(place);
	snd_playSoundEffect(kSoundItemTaken);
	// The number must be read before the place is marked empty on the next line.
	const int item = room.itemsTable[place];
	room.itemsTable[place] = kNoItem;
	setMouseItem(item);
	updateSentenceCommand(itemName(item), itemText(kTakenStrings, 0), kItemTextColour);
	_mouseItem = (int8)item;
	_screen->showMouse();
	clickEventHandler2();
	return true;
}

// Room entry and far-away rooms.

void KyraEngine::setupSceneItems() {
	debugChannel(9, kDebugMain, "KyraEngine::setupSceneItems()");
	const uint16 scene = _characterList[0].sceneId;
	Room &room = checkedRoom(scene);
	const int top = _walkLimits & 0xFF;
	for (int place = 0; place < kRoomItemSlots; ++place) {
		// Items that already found their spot on an earlier entry stay where they are.
		if (room.itemsTable[place] == kNoItem || !room.placePending[place])
			continue;
		// No position was given when the item was put here, as placeItemInGenericMapScene does, so
		// one is drawn now.
		if (room.itemsXPos[place] == 0xFFFF) {
			room.itemsXPos[place] = (uint16)_rnd.getRandomNumberRng(24, 296);
			room.itemsYPos[place] = (uint8)_rnd.getRandomNumberRng(top, 130);
		}
		// processItemDrop takes the place from this member in mode 3, as it has no parameter for
		// it.
		_dropPlace = place;
		// A room without a free spot keeps the item where it was drawn.
		for (int attempt = 0; attempt < kMaxEntryDropAttempts; ++attempt) {
			if (processItemDrop(scene, room.itemsTable[place], room.itemsXPos[place], room.itemsYPos[place], 3, 0)) {
				// Cleared only on success: an item without a spot keeps its mark and is tried
				// again on the next entry.
				room.placePending[place] = 0;
				break;
			}
			// With all twelve places in use, the item gets a single attempt instead of a hundred.
			if (countItemsInScene(scene) > kRoomItemSlots - 1)
				break;
			room.itemsXPos[place] = (uint16)_rnd.getRandomNumberRng(24, 296);
			room.itemsYPos[place] = (uint8)_rnd.getRandomNumberRng(top, 130);
		}
	}
}

// Draws rooms of the region at random until one is allowed, has an exit, is not the player's and
// has a free place. Drawing again after each miss gives all suitable rooms the same chance.
void KyraEngine::placeItemInGenericMapScene(int item, int region) {
	debugChannel(9, kDebugMain, "KyraEngine::placeItemInGenericMapScene(%d, %d)", item, region);
	if (region < 0 || region >= ARRAYSIZE(kMapRegions)) {
		warning("item region %d out of range", region);
		return;
	}
	const MapRegion &range = kMapRegions[region];
	for (int draw = 0; draw < kMaxGenericRoomDraws; ++draw) {
		const int scene = _rnd.getRandomNumberRng(range.first, range.last);
		const Room &room = checkedRoom(scene);
		if (!genericItemRoomAllowed(scene, room.nameIndex))
			continue;
		// A room with none of its four exits set is passed over, as no exit of its own links it to
		// a neighbour.
		if (room.northExit == 0xFFFF && room.eastExit == 0xFFFF && room.southExit == 0xFFFF && room.westExit == 0xFFFF)
			continue;
		if (scene == _characterList[0].sceneId)
			continue;
		// The room is never the player's, so this only stores the item with an unset position, and
		// the effect of mode 2 is not shown. A full room returns 0 and leads to another draw.
		if (processItemDrop((uint16)scene, (uint8)item, -1, -1, 2, 0))
			return;
	}
	warning("no room of region %d takes item %d", region, item);
}

void KyraEngine::updatePlayerItemsForScene() {
	debugChannel(9, kDebugMain, "KyraEngine::updatePlayerItemsForScene()");
	// Each call moves these items one number on, from kFireberryFirstAge up to kFireberryBurntOut.
	// The upper bound is excluded, so a burnt-out one does not turn into the item after it.
	if (_mouseItem >= kFireberryFirstAge && _mouseItem < kFireberryBurntOut) {
		++_mouseItem;
		_screen->hideMouse();
		setMouseItem(_mouseItem);
		_screen->showMouse();
	}
	uint8 *inventory = _characterList[0].inventoryItems;
	bool changed = false;
	for (int slot = 0; slot < kInventorySlots; ++slot) {
		if (inventory[slot] >= kFireberryFirstAge && inventory[slot] < kFireberryBurntOut) {
			++inventory[slot];
			changed = true;
		}
	}
	// The slots are redrawn before the burnt-out items are removed, so the last stage is on the
	// panel when its effect starts.
	if (changed)
		drawInventorySlots(0);
	if (_mouseItem == kFireberryBurntOut)
		magicOutMouseItem(2, -1);
	_screen->hideMouse();
	for (int slot = 0; slot < kInventorySlots; ++slot)
		if (inventory[slot] == kFireberryBurntOut)
			magicOutMouseItem(2, slot);
	_screen->showMouse();
}

void KyraEngine::drawInventorySlots(int page) {
	debugChannel(9, kDebugMain, "KyraEngine::drawInventorySlots(%d)", page);
	_screen->hideMouse();
	const int oldPage = _screen->setCurPage(page);
	const uint8 *inventory = _characterList[0].inventoryItems;
	for (int slot = 0; slot < kInventorySlots; ++slot) {
		// The corners are inclusive, so + 15 covers the 16 x 16 slot. Clearing comes first because
		// the item's picture need not cover what was there.
		_screen->fillRect(kSlotX[slot], kSlotY[slot], kSlotX[slot] + 15, kSlotY[slot] + 15, kSlotColour, page);
		if (inventory[slot] != kNoItem)
			_screen->drawShape(page, itemShape(inventory[slot]), kSlotX[slot], kSlotY[slot], 0, 0);
	}
	_screen->setCurPage(oldPage);
	_screen->updateScreen();
	_screen->showMouse();
}

// The background under an item being animated, clamped to the screen.

void KyraEngine::backUpItemRect(int rect, int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::backUpItemRect(%d, %d, %d)", rect, x, y);
	// Buffer 0 holds 24 x 24 pixels for falling items, buffer 1 holds 32 x 32 for the magic
	// frames. The sizes must match those in allocateObjectBackgrounds.
	const int size = rect ? 32 : 24;
	_screen->rectClip(x, y, size, size);
	_screen->copyRegionToBuffer(_screen->curPage(), x, y, size, size, _itemBkgdBuffers[rect]);
}

void KyraEngine::restoreItemRect(int rect, int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::restoreItemRect(%d, %d, %d)", rect, x, y);
	const int size = rect ? 32 : 24;
	// Clips exactly as the backup does, so the caller passes the same unclipped position to both
	// and the block returns to where it came from.
	_screen->rectClip(x, y, size, size);
	_screen->copyBlockToPage(_screen->curPage(), x, y, size, size, _itemBkgdBuffers[rect]);
}

void KyraEngine::backUpItemRect0(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::backUpItemRect0(%d, %d)", x, y);
	backUpItemRect(0, x, y);
}

void KyraEngine::restoreItemRect0(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::restoreItemRect0(%d, %d)", x, y);
	restoreItemRect(0, x, y);
}

void KyraEngine::backUpItemRect1(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::backUpItemRect1(%d, %d)", x, y);
	backUpItemRect(1, x, y);
}

void KyraEngine::restoreItemRect1(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::restoreItemRect1(%d, %d)", x, y);
	restoreItemRect(1, x, y);
}

// Magic on the pointer and in the inventory.

bool KyraEngine::magicPosition(int slot, int &x, int &y) {
	debugChannel(9, kDebugMain, "KyraEngine::magicPosition(%d, %p, %p)", slot, (const void *)&x, (const void *)&y);
	if (slot == -1) {
		const Common::Point mouse = getMousePos();
		// The frames are drawn 4 pixels left of and 3 above the item. With the item cursor's hot
		// spot at (8, 15), that gives 12 and 18 from the mouse; the slots below use the same 4 and
		// 3, which playMagicFrames adds again.
		x = mouse.x - 12;
		y = mouse.y - 18;
		return true;
	}
	if (slot < 0 || slot >= kInventorySlots) {
		warning("inventory slot %d out of range", slot);
		return false;
	}
	x = kSlotX[slot] - 4;
	y = kSlotY[slot] - 3;
	return true;
}

void KyraEngine::drawMagicFrame(int effect, int frame, int x, int y, int colourIndex) {
	debugChannel(9, kDebugMain, "KyraEngine::drawMagicFrame(%d, %d, %d, %d, %d)", effect, frame, x, y, colourIndex);
	const MagicEffect &fx = magicEffect(effect);
	// Only effects with a colour list are recoloured.
	if (fx.colours)
		specialMouseItemFX(frame, x, y, effect, colourIndex, fx.rangeStart, fx.rangeLength);
	else
		_screen->drawShape(0, shapeTableEntry(frame), x, y, 0, 0);
}

void KyraEngine::playMagicFrames(int effect, int from, int to, int x, int y, int colourIndex, int underItem) {
	debugChannel(9, kDebugMain, "KyraEngine::playMagicFrames(%d, %d, %d, %d, %d, %d, %d)",
	             effect, from, to, x, y, colourIndex, underItem);
	for (int frame = from; frame <= to && !_quitRequested; ++frame) {
		// Each frame starts from the clean background, then comes the item, then the frame on top
		// of it. An underItem of -1 leaves the item out.
		restoreItemRect1(x, y);
		if (underItem >= 0)
			_screen->drawShape(0, itemShape(underItem), x + 4, y + 3, 0, 0);
		drawMagicFrame(effect, frame, x, y, colourIndex);
		_screen->updateScreen();
		waitTicks(4);
	}
}

void KyraEngine::magicInMouseItem(int effect, int item, int slot) {
	debugChannel(9, kDebugMain, "KyraEngine::magicInMouseItem(%d, %d, %d)", effect, item, slot);
	const int oldPage = _screen->setCurPage(0);
	int x = 0, y = 0;
	// The page was already switched, so it has to be restored on this early return too.
	if (!magicPosition(slot, x, y) || item < 0 || item > kLastItem) {
		_screen->setCurPage(oldPage);
		return;
	}
	const MagicEffect &fx = magicEffect(effect);
	// Drawn once for the whole effect, so both runs have the same colour. getRandomNumber includes
	// its upper bound, hence the - 1.
	const int colourIndex = fx.colourCount > 1 ? _rnd.getRandomNumber(fx.colourCount - 1) : 0;
	_screen->hideMouse();
	backUpItemRect1(x, y);
	snd_playSoundEffect(fx.sound);
	playMagicFrames(effect, fx.firstFrom, fx.firstTo, x, y, colourIndex, -1);
	playMagicFrames(effect, fx.secondFrom, fx.secondTo, x, y, colourIndex, -1);
	// The last frame is wiped before the item is drawn, or it would stay around the item in its
	// slot.
	restoreItemRect1(x, y);
	if (slot == -1) {
		_screen->setMouseCursor(8, 15, itemShape(item));
		_mouseItem = (int8)item;
	} else {
		_characterList[0].inventoryItems[slot] = (uint8)item;
		_screen->drawShape(0, itemShape(item), kSlotX[slot], kSlotY[slot], 0, 0);
	}
	_screen->updateScreen();
	_screen->showMouse();
	_screen->setCurPage(oldPage);
}

void KyraEngine::magicOutMouseItem(int effect, int slot) {
	debugChannel(9, kDebugMain, "KyraEngine::magicOutMouseItem(%d, %d)", effect, slot);
	int x = 0, y = 0;
	if (!magicPosition(slot, x, y))
		return;
	const int item = slot == -1 ? _mouseItem : _characterList[0].inventoryItems[slot];
	// There is nothing to remove from an empty pointer, so neither sound nor effect is played.
	if (slot == -1 && _mouseItem == -1)
		return;
	const int oldPage = _screen->setCurPage(0);
	const MagicEffect &fx = magicEffect(effect);
	const int colourIndex = fx.colourCount > 1 ? _rnd.getRandomNumber(fx.colourCount - 1) : 0;
	_screen->hideMouse();
	backUpItemRect1(x, y);
	snd_playSoundEffect(fx.sound);
	// The item shows under every frame of both runs; a slot is emptied
	// between them, so that only the empty slot is left when it is gone.
	playMagicFrames(effect, fx.firstFrom, fx.firstTo, x, y, colourIndex, item);
	if (slot != -1) {
		restoreItemRect1(x, y);
		_screen->fillRect(kSlotX[slot], kSlotY[slot], kSlotX[slot] + 15, kSlotY[slot] + 15, kSlotColour, 0);
		backUpItemRect1(x, y);
	}
	playMagicFrames(effect, fx.secondFrom, fx.secondTo, x, y, colourIndex, item);
	restoreItemRect1(x, y);
	if (slot == -1) {
		_screen->setMouseCursor(1, 1, _shapeTable[0]);
		_mouseItem = -1;
	} else {
		// The slot is marked empty only after the effect, which still shows the item; the fill
		// then leaves the bare slot colour on the panel.
		_characterList[0].inventoryItems[slot] = kNoItem;
		_screen->fillRect(kSlotX[slot], kSlotY[slot], kSlotX[slot] + 15, kSlotY[slot] + 15, kSlotColour, 0);
	}
	_screen->updateScreen();
	_screen->showMouse();
	_screen->setCurPage(oldPage);
}

void KyraEngine::specialMouseItemFX(int shape, int x, int y, int effect, int colourIndex, int start, int length) {
	debugChannel(9, kDebugMain, "KyraEngine::specialMouseItemFX(%d, %d, %d, %d, %d, %d, %d)",
	             shape, x, y, effect, colourIndex, start, length);
	if (effect < 0 || effect >= ARRAYSIZE(kMagicEffects))
		return;
	const MagicEffect &fx = kMagicEffects[effect];
	// An index outside the effect's list falls back to its first colour.
	const int base = fx.colours[colourIndex >= 0 && colourIndex < fx.colourCount ? colourIndex : 0];
	processSpecialMouseItemFX(shape, x, y, base, start, length);
}

void KyraEngine::processSpecialMouseItemFX(int shape, int x, int y, int base, int start, int length) {
	debugChannel(9, kDebugMain, "KyraEngine::processSpecialMouseItemFX(%d, %d, %d, %d, %d, %d)",
	             shape, x, y, base, start, length);
	const uint8 *frame = shapeTableEntry(shape);
	if (!frame)
		return;
	// The frame's own colour table is replaced in a copy: the frames are
	// shared by every effect and stay as they were loaded.
	const int headerSize = _flags.altShapeHeader ? 12 : 10;
	const int size = _screen->shapeSize(frame);
	// A frame too short to hold a colour table, or too long for the buffer, is drawn with its own
	// colours.
	if (size < headerSize + 16 || size > (int)sizeof(_effectFrame)) {
		_screen->drawShape(0, frame, x, y, 0, 0);
		return;
	}
	memcpy(_effectFrame, frame, size);
	uint8 *colours = _effectFrame + headerSize;
	// With start 115, length 8 and base 181, an entry of 118 has offset 3 and becomes 184; entries
	// outside 115 to 122 stay.
	for (int i = 0; i < 16; ++i)
		for (int k = 0; k < length; ++k)
			if (colours[i] == start + k)
				colours[i] = (uint8)(base + k);
	_screen->drawShape(0, _effectFrame, x, y, 0, 0);
}

void KyraEngine::wipeDownMouseItem(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::wipeDownMouseItem(%d, %d)", x, y);
	if (_mouseItem == -1)
		return;
	uint8 *shape = itemShape(_mouseItem);
	_screen->hideMouse();
	const int oldPage = _screen->setCurPage(0);
	backUpItemRect0(x - 8, y - 15);
	// The height shrinks from 16 to 0 in steps of 2 while the top moves down by the same amount,
	// so the lower edge stands still and the item seems to sink into the ground.
	for (int i = 0; i < 9 && shape && !_quitRequested; ++i) {
		restoreItemRect0(x - 8, y - 15);
		_screen->setNewShapeHeight(shape, 16 - 2 * i);
		_screen->drawShape(0, shape, x - 8, y - 15 + 2 * i, 0, 0);
		_screen->updateScreen();
		waitTicks(1);
	}
	restoreItemRect0(x - 8, y - 15);
	// The height was changed in the loaded shape itself; without the reset the item would stay
	// flat wherever it is drawn next.
	if (shape)
		_screen->resetShapeHeight(shape);
	_screen->setCurPage(oldPage);
	destroyMouseItem();
	_screen->showMouse();
}

// Effects of items appearing on the ground.

void KyraEngine::itemSpecialFX(int x, int y, int item) {
	debugChannel(9, kDebugMain, "KyraEngine::itemSpecialFX(%d, %d, %d)", x, y, item);
	if (item == kRisingItem)
		itemSpecialFX1(x, y, item);
	else
		itemSpecialFX2(x, y, item);
}

void KyraEngine::itemSpecialFX1(int x, int y, int item) {
	debugChannel(9, kDebugMain, "KyraEngine::itemSpecialFX1(%d, %d, %d)", x, y, item);
	uint8 *shape = itemShape(item);
	if (!shape)
		return;
	_screen->hideMouse();
	const int oldPage = _screen->setCurPage(0);
	backUpItemRect0(x - 8, y - 15);
	// The mirror of wipeDownMouseItem: the top is at y - height, so the lower edge stays at y
	// while the item grows from 1 to 16 rows.
	for (int height = 1; height <= 16 && !_quitRequested; ++height) {
		restoreItemRect0(x - 8, y - 15);
		_screen->setNewShapeHeight(shape, height);
		_screen->drawShape(0, shape, x - 8, y - height, 0, 0);
		_screen->updateScreen();
		waitTicks(1);
	}
	restoreItemRect0(x - 8, y - 15);
	// The growing also changed the loaded shape, so its real height has to be put back, even after
	// a quit request ended the loop early.
	_screen->resetShapeHeight(shape);
	_screen->setCurPage(oldPage);
	_screen->showMouse();
}

void KyraEngine::itemSpecialFX2(int x, int y, int item) {
	debugChannel(9, kDebugMain, "KyraEngine::itemSpecialFX2(%d, %d, %d)", x, y, item);
	const int oldPage = _screen->setCurPage(0);
	_screen->hideMouse();
	backUpItemRect0(x - 8, y - 15);
	if (item >= kFirstSparklingItem && item <= kLastSparklingItem)
		snd_playSoundEffect(kSoundSparkle);
	// Sets how far down the sparkle sits: an item of height 10 puts it (16 - 10) / 2 = 3 rows
	// below y - 15.
	const int height = item >= 0 && item <= kLastItem ? _itemTable[item].height : 16;
	// The sparkle is centred on the item as drawn, from y - 15: centred on
	// y itself it would fall mostly below the saved rectangle, and what it
	// leaves there would never be put back.
	const int sparkleY = y - 15 + (16 - height) / 2;
	for (int frame = kSparkleFirst; frame <= kSparkleLast && !_quitRequested; ++frame) {
		restoreItemRect0(x - 8, y - 15);
		_screen->drawShape(0, shapeTableEntry(frame), x - 8, sparkleY, 0, 0);
		_screen->updateScreen();
		waitTicks(3);
	}
	// The frames run backwards with the item beneath them, so the item appears as the sparkle
	// closes. At the end the background is restored, and itemDropDown then shows the item falling
	// from here.
	for (int frame = kSparkleLast; frame >= kSparkleFirst && !_quitRequested; --frame) {
		restoreItemRect0(x - 8, y - 15);
		_screen->drawShape(0, itemShape(item), x - 8, y - 15, 0, 0);
		_screen->drawShape(0, shapeTableEntry(frame), x - 8, sparkleY, 0, 0);
		_screen->updateScreen();
		waitTicks(3);
	}
	restoreItemRect0(x - 8, y - 15);
	_screen->showMouse();
	_screen->setCurPage(oldPage);
}

} // End of namespace Kyra
