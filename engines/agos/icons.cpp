/*
 * Lays out a window's items as a grid of inventory icons, draws them into the front buffer and
 * gives each one a hit area, with scroll arrows beside the grid. A drawIconArray call first has
 * newIconArray replace the window's previous array, then lets skipIconRows pass the rows scrolled
 * away, and fills the grid from the item list. The icon array records which items and hit area
 * slots belong to the window, and removeIconArray works from that record to give the slots back.
 * The column games draw their icons here, while the pixel games write icon numbers to script
 * variables. Differences between games sit in small tables looked up by game type.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/endian.h"
#include "common/util.h"

#include <string.h>

namespace AGOS {

namespace {

enum {
	kUpArrowId = 0x7FFB,
	kDownArrowId = 0x7FFC,
	kIconBoxId = 0x7FFD,
	kIconBoxFlags = kBoxInUse | kBoxDragSource | kBoxSelectsFirst,
	kIconBoxPriority = 100,
	kArrowVerb = 1,
	kElvira1IconVerb = 253,
	kIconVerb = 208,
	kElvira1IconColourBase = 16,
	// Elvira 2's class 2 icons choose their item at once with verb 248.
	kSelectingClassMask = 2,
	kSelectingIconVerb = 0x40F8,
	kSelectingIconFlags = kBoxInUse | kBoxDragSource,
	kFeebleIconFlags = kBoxInUse | kBoxSelectsFirst,
	kFeebleIconWidth = 45, kFeebleIconHeight = 44,
	// The Feeble Files' grid: six icons a row from x 188, rows 52 apart.
	kFeebleFirstX = 188, kFeebleRowEnd = 457, kFeebleLastY = 383, kFeebleFirstY = 306, kFeebleRowHeight = 52,
	kFeebleSkipRemaining = 65, kFeebleRowIcons = 6,
	kFeebleScrollVar = 30, kFeebleScrollRangeVar = 31, kFeebleFirstSlotVar = 201, kFeebleLastSlotVar = 219,
	kSimon2IconX = 110
};

// How each column game lays out its icons: the grid (columns and rows of
// the window, or fixed), the step between icons, the place of icon (u, v)
// in window units, the pixel height of a window unit, and the hit area.
struct IconGrid {
	int gameType;
	uint16 columnDivisor, rowDivisor;   // of the window's width and height; 0 fixed
	uint16 fixedColumns, fixedRows, step;
	uint16 xFactor, yFactor;            // X = xFactor * u, Y = yFactor * v
	uint16 rowPixels;                   // Y in pixels: window y + Y * rowPixels
	uint16 hitWidth, hitHeight;
};

// Step, factors and row pixels work together. Elvira's second row has v = 1, so Y = 3 and the icon
// lies 3 * 8 = 24 pixels down. Simon 2 counts in pixels instead: 100 columns and 40 rows in steps
// of 20 give five icons a row and two rows.
const IconGrid kIconGrids[] = {
	{ kGameTypeElvira1, 3, 3, 0, 0, 1, 3, 3, 8, 24, 24 },
	{ kGameTypeElvira2, 3, 3, 0, 0, 1, 3, 3, 8, 24, 24 },
	{ kGameTypeWaxworks, 3, 2, 0, 0, 1, 3, 1, 20, 24, 20 },
	{ kGameTypeSimon1, 3, 3, 0, 0, 1, 3, 1, 25, 24, 24 },
	{ kGameTypeSimon2, 0, 0, 100, 40, 20, 1, 1, 1, 20, 20 },
};

const IconGrid &iconGrid(int gameType) {
	for (const IconGrid &g : kIconGrids) {
		if (g.gameType == gameType)
			return g;
	}
	// A type without a row gets Elvira 1's grid, so callers need no null check.
	return kIconGrids[0];
}

// An icon's data: at its entry of the offset table at the file's start.
const byte *iconEntry(const byte *data, uint32 size, uint n, uint entryBytes, bool bigEndian, uint32 &left) {
	// The product is taken in 64 bits so that a large icon number cannot wrap round and pass the
	// bounds check below.
	const uint64 at = (uint64)n * entryBytes;
	if (at + entryBytes > size)
		return nullptr;
	uint32 offset;
	if (entryBytes == 4)
		offset = bigEndian ? READ_BE_UINT32(data + at) : READ_LE_UINT32(data + at);
	else
		offset = bigEndian ? READ_BE_UINT16(data + at) : READ_LE_UINT16(data + at);
	// An offset equal to the size is refused too, so a returned pointer has at least one byte
	// behind it and left is never 0.
	if (offset >= size)
		return nullptr;
	left = size - offset;
	return data + offset;
}

// The picture or sprite that shows a game's arrows (and, with the arrows
// gone, the picture without them or the next sprite), with the flag that
// tells the scripts.
struct ArrowPicture {
	int gameType;
	// A 0 in the flag, image or sprite column means that the game does without that part.
	uint flag;
	uint16 image;
	uint16 sprite;
};

const ArrowPicture kArrowPictures[] = {
	{ kGameTypeElvira2, 21, 106, 0 },
	{ kGameTypeWaxworks, 22, 103, 0 },
	{ kGameTypeSimon1, 0, 0, 128 },
};

const uint16 kArrowWindow = 6;

// Where each game puts its inventory arrows: up, then down.
struct ArrowPlaces {
	int gameType;
	uint16 upX, upY, upW, upH;
	uint16 downX, downY, downW, downH;
	uint16 flags;
};

const ArrowPlaces kArrowPlaces[] = {
	{ kGameTypeElvira1, 240, 151, 16, 19, 240, 170, 16, 19, 0x20 },
	{ kGameTypeElvira2, 54, 154, 12, 10, 54, 178, 12, 10, 0x20 },
	{ kGameTypeWaxworks, 255, 153, 9, 11, 255, 170, 9, 11, 0x24 },
	{ kGameTypeSimon1, 308, 149, 12, 17, 308, 176, 12, 17, 0x24 },
	{ kGameTypeSimon2, 81, 158, 12, 26, 227, 162, 12, 26, 0x24 },
	{ kGameTypeFeeble, 496, 279, 30, 45, 496, 324, 30, 44, 0x24 },
	{ kGameTypePuzzlePack, 496, 279, 30, 45, 496, 324, 30, 44, 0x24 }
};

} // End of anonymous namespace

void AGOSEngine::drawIcon(WindowRecord *window, uint icon, uint x, uint y) {
	// Pixel games leave here, before any of the column arithmetic below.
	if (!_iconData || isPixelGame())
		return;
	const int type = getGameType();
	const bool planar = (getFeatures() & kFeaturePlanar) != 0;
	uint px, py;
	if (type == kGameTypeSimon2) {
		// Simon 2 takes x in pixels from a fixed left edge and ignores the window's own x; the
		// other games count x in columns of 8 pixels.
		px = x + kSimon2IconX;
		py = window->y + y;
	} else {
		px = (x + window->x) * 8;
		py = window->y + y * iconGrid(type).rowPixels;
	}
	// Each format's size on the screen: 24 by 24, or nibbles of 24 (20)
	// columns and their double rows.
	uint width = kIconSize, height = kIconSize;
	if (type == kGameTypeSimon2) {
		width = 20;
		height = 20;
	} else if (type == kGameTypeWaxworks) {
		height = 20;
	}
	// An icon that would cross the right or bottom edge is left out whole, not clipped. This has
	// to come before dst is formed and read.
	if (px + width > _screenWidth || py + height > _screenHeight)
		return;
	if (type == kGameTypeWaxworks && getPlatform() == Common::kPlatformAmiga)
		return;
	// The returns above come before this bit is set; from here on each path runs down to the line
	// that clears it.
	_lockWord |= kLockIcon;
	byte *front = getFrontBuf();
	byte *dst = front + py * _screenWidth + px;
	// The high nibble of the pixel now under the icon's top left corner picks the bank of 16
	// colours: a pixel of 0x35 gives base 0x30. It must be read before the icon overwrites it.
	const byte targetBase = (byte)(*dst & 0xF0);
	uint32 left = 0;
	const byte *src;
	switch (type) {
	case kGameTypeElvira1:
		if (planar) {
			if ((src = iconEntry(_iconData, _iconDataSize, icon, 2, true, left)))
				decodeIconPlanes(dst, src, left, _screenWidth, kElvira1IconColourBase, true);
		} else if ((uint64)icon * kIconPlanarBytes < _iconDataSize) {
			// Here the icons lie back to back without an offset table. The 64-bit test above keeps
			// the product below the data size, so this 32-bit multiplication cannot overflow.
			const uint32 offset = icon * kIconPlanarBytes;
			decodeIconPlanes(dst, _iconData + offset, _iconDataSize - offset, _screenWidth, kElvira1IconColourBase, false);
		}
		break;
	case kGameTypeElvira2:
		if (planar) {
			if ((src = iconEntry(_iconData, _iconDataSize, icon, 4, true, left)))
				decodeIconPlanes(dst, src, left, _screenWidth, targetBase, true);
		} else if ((src = iconEntry(_iconData, _iconDataSize, icon, 2, false, left))) {
			decodeNibbleIcon(dst, src, left, 24, 12, targetBase, _screenWidth);
		}
		break;
	case kGameTypeWaxworks:
		if ((src = iconEntry(_iconData, _iconDataSize, icon, 2, false, left)))
			decodeNibbleIcon(dst, src, left, 24, 10, targetBase, _screenWidth);
		break;
	case kGameTypeSimon1:
		if (getPlatform() == Common::kPlatformAmiga) {
			const byte base = (getFeatures() & kFeature32Colours) ? 16 : 240;
			if ((src = iconEntry(_iconData, _iconDataSize, icon, 4, true, left)))
				decodeIconPlanes(dst, src, left, _screenWidth, base, true);
		} else if ((src = iconEntry(_iconData, _iconDataSize, icon, 2, false, left))) {
			decodeNibbleIcon(dst, src, left, 24, 12, 224, _screenWidth);
		}
		break;
	default:
		// Two layers of nibbles: the picture, then its shading.
		if ((src = iconEntry(_iconData, _iconDataSize, icon * 2, 2, false, left)))
			decodeNibbleIcon(dst, src, left, 20, 10, 224, _screenWidth);
		// Each icon owns two table entries, so icon 5 uses 10 and 11. This layer goes on second
		// because it lies over the first.
		if ((src = iconEntry(_iconData, _iconDataSize, icon * 2 + 1, 2, false, left)))
			decodeNibbleIcon(dst, src, left, 20, 10, 208, _screenWidth);
		break;
	}
	_lockWord &= ~kLockIcon;
}

// Returns the index of the slot it filled. When no slot is free it returns kHitAreaCount, one past
// the last index, which removeIconArray passes over; the icon then stays visible but has no hit
// area.
uint AGOSEngine::setupIconHitArea(WindowRecord *window, uint number, uint x, uint y, Item *item) {
	HitArea *ha = findEmptyHitArea();
	if (!ha) {
		warning("setupIconHitArea: all hit areas are in use");
		return kHitAreaCount;
	}
	// Clears whatever an earlier user left in the slot, as the code below does not set every
	// field.
	memset(ha, 0, sizeof(*ha));
	const int type = getGameType();
	ha->flags = kIconBoxFlags;
	ha->id = kIconBoxId;
	ha->verb = type == kGameTypeElvira1 ? kElvira1IconVerb : kIconVerb;
	if (isPixelGame()) {
		ha->x = (uint16)x;
		ha->y = (uint16)y;
		ha->width = kFeebleIconWidth;
		ha->height = kFeebleIconHeight;
		ha->flags = kFeebleIconFlags;
		// The id is the number of the script variable that holds this icon, which ties a click to
		// its slot.
		ha->id = (uint16)number;
	} else if (type == kGameTypeSimon2) {
		ha->x = (uint16)(x + kSimon2IconX);
		ha->y = (uint16)(window->y + y);
		ha->width = ha->height = 20;
	} else {
		const IconGrid &g = iconGrid(type);
		ha->x = (uint16)((x + window->x) * 8);
		ha->y = (uint16)(window->y + y * g.rowPixels);
		ha->width = g.hitWidth;
		ha->height = g.hitHeight;
		IconArray *array = window->iconArray;
		// Reads the class mask from the window's array, so newIconArray must have attached the
		// array before icons are set up.
		if (type == kGameTypeElvira2 && array && array->classMask == kSelectingClassMask) {
			ha->flags = kSelectingIconFlags;
			ha->verb = kSelectingIconVerb;
		}
	}
	ha->priority = kIconBoxPriority;
	ha->item = item;
	return (uint)(ha - _hitAreas);
}

void AGOSEngine::addArrows(WindowRecord *window) {
	for (const ArrowPlaces &a : kArrowPlaces) {
		if (a.gameType != getGameType())
			continue;
		HitArea *up = addHitArea(kUpArrowId, a.upX, a.upY, a.upW, a.upH, a.flags, kArrowVerb, nullptr);
		if (up) {
			up->window = window;
			up->priority = kIconBoxPriority;
		}
		HitArea *down = addHitArea(kDownArrowId, a.downX, a.downY, a.downW, a.downH, a.flags, kArrowVerb, nullptr);
		if (down) {
			down->window = window;
			down->priority = kIconBoxPriority;
		}
		// 0xFFFF marks an arrow that got no slot. The callers cast it to int16, which makes it -1,
		// the same value newIconArray uses for no arrow.
		_upArrowHitArea = up ? (uint16)(up - _hitAreas) : 0xFFFF;
		_downArrowHitArea = down ? (uint16)(down - _hitAreas) : 0xFFFF;
	}
	showArrows(true);
}

void AGOSEngine::showArrows(bool shown) {
	// Some games show the arrows with a picture or a sprite of their own.
	for (const ArrowPicture &p : kArrowPictures) {
		if (p.gameType != getGameType())
			continue;
		if (p.flag)
			changeBitFlag(p.flag, shown);
		// The same image number is used for shown and hidden; what differs is the flag, which is
		// therefore changed first.
		if (p.image)
			setWindowImageEx(kArrowWindow, p.image);
		if (p.sprite && !(getFeatures() & kFeature32Colours)) {
			// With Simon 1, sprite 128 shows the arrows and 129 takes their place.
			const uint16 sprite = shown ? p.sprite : p.sprite + 1;
			stopAnimation(sprite);
			animate(0, 1, sprite, 0, 0, getPlatform() == Common::kPlatformAmiga ? 15 : 14);
		}
	}
}

// A mask of 0 lets through every item that has an icon. Otherwise one shared bit is enough: mask 6
// accepts an item whose class bits are 4.
bool AGOSEngine::itemCountsAsIcon(Item *item, uint classMask) const {
	return hasIcon(item) && (classMask == 0 || (item->classBits & classMask));
}

IconArray *AGOSEngine::newIconArray(WindowRecord *window, uint num, Item *itemRef, uint line, uint classMask) {
	// The old array must go first, since its entries are the record of which hit area slots to
	// free.
	if (window->iconArray)
		removeIconArray(num);
	IconArray *array = new IconArray();
	memset(array, 0, sizeof(*array));
	array->line = (uint16)line;
	array->itemRef = itemRef;
	array->classMask = (uint16)classMask;
	// The zeroes from memset would name hit area 0 as both arrows, and removeIconArray would then
	// free a slot that is not this window's.
	array->upArrow = array->downArrow = -1;
	window->iconArray = array;
	return array;
}

// Walks past rows * perRow counting items and returns the one after them. The steps counter is
// shared with the caller's own loop, so both walks together are bounded by the item count and a
// list that loops back on itself cannot hang the game.
Item *AGOSEngine::skipIconRows(IconArray *array, uint rows, uint perRow, uint &steps) {
	Item *first = derefItem(array->itemRef->child);
	Item *item = first;
	for (uint l = 0; l < rows && item; l++) {
		uint counted = 0;
		while (item && counted < perRow && steps++ < _itemArraySize) {
			if (itemCountsAsIcon(item, array->classMask))
				counted++;
			item = derefItem(item->next);
		}
		if (!item) {
			// Past the contents: the first line again.
			array->line = 0;
			return first;
		}
	}
	return item;
}

void AGOSEngine::drawIconArray(uint num, Item *itemRef, int line, uint classMask) {
	num &= 7;
	WindowRecord *window = _windowTable[num];
	if (!window || !itemRef)
		return;
	IconArray *array = newIconArray(window, num, itemRef, (uint)MAX(line, 0), classMask);
	const IconGrid &g = iconGrid(getGameType());
	const uint width = g.columnDivisor ? window->width / g.columnDivisor : g.fixedColumns;
	const uint height = g.rowDivisor ? window->height / g.rowDivisor : g.fixedRows;
	if (width == 0 || height == 0)
		return;
	uint steps = 0;
	// Rounds up to whole icons per row: (100 + 19) / 20 = 5 for Simon 2, and simply the width
	// where the step is 1.
	Item *item = skipIconRows(array, array->line, (width + g.step - 1) / g.step, steps);
	uint u = 0, v = 0, entry = 0;
	bool overflow = false;
	for (; item && steps++ < _itemArraySize; item = derefItem(item->next)) {
		if (!itemCountsAsIcon(item, classMask))
			continue;
		// Reached when one more matching item turns up after the grid is full, so a grid that is
		// exactly filled does not count as overflowing. The last entry is kept free for the null
		// that ends the list.
		if (v >= height || entry >= kIconEntryCount - 1) {
			overflow = true;
			break;
		}
		array->entries[entry].item = item;
		drawIcon(window, getItemIcon(item), u * g.xFactor, v * g.yFactor);
		array->entries[entry].hitArea = (uint16)setupIconHitArea(window, 0, u * g.xFactor, v * g.yFactor, item);
		entry++;
		u += g.step;
		if (u >= width) {
			u = 0;
			v += g.step;
		}
	}
	array->entries[entry].item = nullptr;
	if (array->line > 0 || overflow) {
		addArrows(window);
		array->upArrow = (int16)_upArrowHitArea;
		array->downArrow = (int16)_downArrowHitArea;
	}
}

void AGOSEngine_Feeble::drawIconArray(uint num, Item *itemRef, int line, uint classMask) {
	(void)line;
	const uint scroll = readVariable(kFeebleScrollVar);
	// Done before the early return below, so the range is reset even when there is no window or
	// item.
	if (scroll == 0)
		writeVariable(kFeebleScrollRangeVar, 0);
	num &= 7;
	WindowRecord *window = _windowTable[num];
	if (!window || !itemRef)
		return;
	for (uint v = kFeebleFirstSlotVar; v <= kFeebleLastSlotVar; v++)
		writeVariable(v, 0);
	IconArray *array = newIconArray(window, num, itemRef, scroll, classMask);
	// Rows above the scroll position are passed over, 52 pixels each.
	int remaining = (int)scroll;
	uint skipped = 0;
	// Scroll 52 skips nothing and starts the first row at 306 - 52 = 254. Scroll 104 skips one
	// row, leaves 52 and starts at 254 again, one row further into the contents.
	while (remaining > kFeebleSkipRemaining) {
		skipped++;
		remaining -= kFeebleRowHeight;
	}
	uint steps = 0;
	Item *item = skipIconRows(array, skipped, kFeebleRowIcons, steps);
	int x = kFeebleFirstX, y = kFeebleFirstY - remaining;
	uint slot = kFeebleFirstSlotVar, entry = 0;
	const int firstRowY = y;
	bool full = false, secondRowUsed = false;
	for (; item && steps++ < _itemArraySize; item = derefItem(item->next)) {
		if (!itemCountsAsIcon(item, classMask))
			continue;
		if (full || entry >= kIconEntryCount - 1)
			break;
		array->entries[entry].item = item;
		if (y != firstRowY)
			secondRowUsed = true;
		writeVariable(slot, getItemIcon(item));
		array->entries[entry].hitArea = (uint16)setupIconHitArea(window, slot, (uint)x, (uint)y, item);
		entry++;
		// Icons use variables 201 to 218, which is three rows of six; 219 is cleared above but
		// never given an icon.
		if (++slot == kFeebleLastSlotVar)
			slot = kFeebleFirstSlotVar;
		x += kFeebleIconWidth;
		// The sixth icon stands at 413, and the next x of 458 passes the row end and starts a new
		// row.
		if (x > kFeebleRowEnd) {
			y += kFeebleRowHeight;
			x = kFeebleFirstX;
			if (y > kFeebleLastY)
				full = true;
		}
	}
	array->entries[entry].item = nullptr;
	// The range is measured at scroll 0 alone: 52 if any icon fell below the first row, otherwise
	// 0. At other positions the earlier value stays.
	if (scroll == 0)
		writeVariable(kFeebleScrollRangeVar, secondRowUsed ? kFeebleRowHeight : 0);
	addArrows(window);
	array->upArrow = (int16)_upArrowHitArea;
	array->downArrow = (int16)_downArrowHitArea;
}

void AGOSEngine::removeIconArray(uint num) {
	num &= 7;
	WindowRecord *window = _windowTable[num];
	if (!window || !window->iconArray)
		return;
	if (!isPixelGame()) {
		// Printing goes to the selected window, so this one is selected for the clearing and the
		// previous one is put back.
		const uint previous = _currentWindowNum;
		selectWindow(num);
		const byte formFeed = 12;
		printIntoWindow(&formFeed, 1);
		selectWindow(previous);
	}
	IconArray *array = window->iconArray;
	for (const IconEntry &e : array->entries) {
		// The null item written after the last icon ends the list; entries beyond it hold no
		// slots.
		if (!e.item)
			break;
		if (e.hitArea < kHitAreaCount)
			freeHitAreaSlot(e.hitArea);
	}
	if (array->upArrow >= 0 && array->upArrow < kHitAreaCount)
		freeHitAreaSlot(array->upArrow);
	if (array->downArrow >= 0 && array->downArrow < kHitAreaCount) {
		freeHitAreaSlot(array->downArrow);
		showArrows(false);
	}
	delete array;
	// newIconArray tests this pointer, so leaving it set would lead to a second delete.
	window->iconArray = nullptr;
	_windowIconsDirty[num] = 0;
	_windowPrintState[num] = 0;
}

} // End of namespace AGOS
