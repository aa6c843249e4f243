#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/endian.h"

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
	kElvira1IconColourBase = 16
};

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
	if (!_iconData)
		return;
	_lockWord |= kLockIcon;
	byte *front = getFrontBuf();
	const uint px = (x + window->x) * 8, py = window->y + y * 8;
	// The icon is drawn only where it fits the screen whole.
	if (px + kIconSize <= _screenWidth && py + kIconSize <= _screenHeight) {
		byte *dst = front + py * _screenWidth + px;
		if (getGameType() == kGameTypeElvira1) {
			if (getFeatures() & kFeaturePlanar) {
				const uint32 at = icon * 2;
				if (at + 2 <= _iconDataSize) {
					const uint32 offset = READ_BE_UINT16(_iconData + at);
					if (offset < _iconDataSize)
						decodeIconPlanes(dst, _iconData + offset, _iconDataSize - offset, _screenWidth, kElvira1IconColourBase, true);
				}
			} else {
				const uint32 offset = icon * kIconPlanarBytes;
				if (offset < _iconDataSize)
					decodeIconPlanes(dst, _iconData + offset, _iconDataSize - offset, _screenWidth, kElvira1IconColourBase, false);
			}
		} else {
			// The other games' icon formats come with their games.
		}
	}
	_lockWord &= ~kLockIcon;
}

uint AGOSEngine::setupIconHitArea(WindowRecord *window, uint number, uint x, uint y, Item *item) {
	(void)number;
	HitArea *ha = findEmptyHitArea();
	if (!ha) {
		warning("setupIconHitArea: all hit areas are in use");
		return kHitAreaCount;
	}
	memset(ha, 0, sizeof(*ha));
	ha->x = (uint16)((x + window->x) * 8);
	ha->y = (uint16)(window->y + y * 8);
	ha->width = ha->height = kIconSize;
	ha->flags = kIconBoxFlags;
	ha->id = kIconBoxId;
	ha->priority = kIconBoxPriority;
	ha->item = item;
	ha->verb = getGameType() == kGameTypeElvira1 ? kElvira1IconVerb : kIconVerb;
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
		_upArrowHitArea = up ? (uint16)(up - _hitAreas) : 0xFFFF;
		_downArrowHitArea = down ? (uint16)(down - _hitAreas) : 0xFFFF;
	}
}

bool AGOSEngine::itemCountsAsIcon(Item *item, uint classMask) const {
	return hasIcon(item) && (classMask == 0 || (item->classBits & classMask));
}

void AGOSEngine::drawIconArray(uint num, Item *itemRef, int line, uint classMask) {
	num &= 7;
	WindowRecord *window = _windowTable[num];
	if (!window || !itemRef)
		return;
	if (window->iconArray)
		removeIconArray(num);
	IconArray *array = new IconArray();
	memset(array, 0, sizeof(*array));
	array->line = (uint16)line;
	array->itemRef = itemRef;
	array->classMask = (uint16)classMask;
	array->upArrow = array->downArrow = -1;
	window->iconArray = array;

	const uint width = window->width / 3, height = window->height / 3;
	if (width == 0 || height == 0)
		return;
	Item *first = derefItem(itemRef->child);
	Item *item = first;
	uint steps = 0;
	for (int l = 0; l < line && item; l++) {
		uint counted = 0;
		while (item && counted < width && steps++ < _itemArraySize) {
			if (itemCountsAsIcon(item, classMask))
				counted++;
			item = derefItem(item->next);
		}
		if (!item) {
			array->line = 0;
			item = first;
			break;
		}
	}
	uint u = 0, v = 0, entry = 0;
	bool overflow = false;
	for (; item && steps++ < _itemArraySize; item = derefItem(item->next)) {
		if (!itemCountsAsIcon(item, classMask))
			continue;
		if (v >= height || entry >= kIconEntryCount - 1) {
			overflow = true;
			break;
		}
		array->entries[entry].item = item;
		drawIcon(window, getItemIcon(item), u * 3, v * 3);
		array->entries[entry].hitArea = (uint16)setupIconHitArea(window, 0, u * 3, v * 3, item);
		entry++;
		if (++u == width) {
			u = 0;
			v++;
		}
	}
	array->entries[entry].item = nullptr;
	if (array->line > 0 || overflow) {
		addArrows(window);
		array->upArrow = (int16)_upArrowHitArea;
		array->downArrow = (int16)_downArrowHitArea;
	}
}

void AGOSEngine::removeIconArray(uint num) {
	num &= 7;
	WindowRecord *window = _windowTable[num];
	if (!window || !window->iconArray)
		return;
	if (!isPixelGame()) {
		const uint previous = _currentWindowNum;
		selectWindow(num);
		const byte formFeed = 12;
		printIntoWindow(&formFeed, 1);
		selectWindow(previous);
	}
	IconArray *array = window->iconArray;
	for (const IconEntry &e : array->entries) {
		if (!e.item)
			break;
		if (e.hitArea < kHitAreaCount)
			freeHitAreaSlot(e.hitArea);
	}
	if (array->upArrow >= 0 && array->upArrow < kHitAreaCount)
		freeHitAreaSlot(array->upArrow);
	if (array->downArrow >= 0 && array->downArrow < kHitAreaCount)
		freeHitAreaSlot(array->downArrow);
	delete array;
	window->iconArray = nullptr;
	_windowIconsDirty[num] = 0;
	_windowPrintState[num] = 0;
}

} // End of namespace AGOS
