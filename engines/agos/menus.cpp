/*
 * Shows the menus the player picks verbs from and switches the hit areas that go with them.
 * drawMenuStrip prints text entries into a window and gives each selectable one a hit area. The
 * Elvira 1 strip is already on the screen and is lit by recolouring its pixels, while doMenuStrip
 * fills the four verb boxes of Elvira 2 and Waxworks. drawMenuStrip and doMenuStrip both read
 * _menuData, but as different layouts: records of text in one, runs of code words in the other.
 * getMenuNumber chooses the menu for an item.
 */
#include "engines/agos/agos.h"

#include "common/endian.h"
#include "common/util.h"

#include <string.h>

namespace AGOS {

namespace {

enum {
	kMenuEnd = 0xFFFF,
	kMenuTitle = 0xFFFE,
	kMenuEntryId = 30000,
	// This is kBoxInUse with kBoxHighlightsUnderPointer, 0x20 + 0x08.
	kMenuEntryFlags = 0x28,
	kMenuEntryPriority = 1,
	// The text up to this byte is centred; the byte prints as a backspace.
	kMenuCentreEnd = 1,
	kFirstVerbStripBox = 120,
	kVerbStripBoxes = 10,
	kUnlitColour = 14,
	kLitColour = 15
};

// Elvira 2's and Waxworks' four verb boxes: their first box, the variables
// their codes go to, and the pictures of the strip with and without them.
const uint kFirstMenuVerbBox = 111, kMenuVerbBoxes = 4, kMenuNumberSlots = 10;
const uint16 kMenuStripWindow = 2;
const uint32 kMenuAttribute = 0x80;
struct MenuStrip {
	int gameType;
	uint baseVar;
	uint16 shownImage, clearImage;
};
const MenuStrip kMenuStrips[] = { { kGameTypeWaxworks, 11, 102, 101 }, { kGameTypeElvira2, 1, 103, 102 } };

// Any game other than Waxworks gets the Elvira 2 entry, so callers must be one of the two.
const MenuStrip &menuStripOf(int gameType) {
	return gameType == kGameTypeWaxworks ? kMenuStrips[0] : kMenuStrips[1];
}

// The Elvira 1 verb strip on the right of the panel.
const int kStripX = 272, kStripY = 8, kStripWidth = 48, kStripHeight = 82;

} // End of anonymous namespace

void AGOSEngine::loadMenuFile() {
	const char *name = getFileName(kFileMenus);
	byte *data = readWholeFile(name, _menuDataSize, false, "loadMenuFile: Out of memory for menu data");
	if (!data)
		error("loadMenuFile: Can't load menus file '%s'", name);
	// The old data goes once the new file has been read, not before.
	delete[] _menuData;
	_menuData = data;
}

// Copies the data, so the caller keeps its own buffer. The source must not lie inside _menuData,
// which is freed before the copy. Empty data still gets a buffer of one byte.
void AGOSEngine::setMenuData(const byte *data, uint32 size) {
	delete[] _menuData;
	_menuData = new byte[MAX<uint32>(size, 1)];
	memcpy(_menuData, data, size);
	_menuDataSize = size;
}

void AGOSEngine::drawMenuStrip(uint windowNum, uint menuNum) {
	windowNum &= 7;
	WindowRecord *window = _windowTable[windowNum];
	if (!window || !_menuData)
		return;
	mouseOff();
	// The file holds menus of four records each after a leading one: menu k
	// (k > 0) starts after 4k + 1 records, whether entries or end marks.
	uint32 pos = 0;
	// Menu 2 starts after 9 records, menu 0 at the start of the data.
	const uint skip = menuNum ? 4 * menuNum + 1 : 0;
	for (uint r = 0; r < skip && pos + 2 <= _menuDataSize; r++) {
		const uint16 code = READ_BE_UINT16(_menuData + pos);
		pos += 2;
		// An end mark has no text after it, so its two bytes are the whole record.
		if (code == kMenuEnd)
			continue;
		while (pos < _menuDataSize && _menuData[pos])
			pos++;
		pos++;
	}
	clearWindow(window);
	bool first = true;
	while (pos + 2 <= _menuDataSize) {
		const uint16 code = READ_BE_UINT16(_menuData + pos);
		pos += 2;
		if (code == kMenuEnd)
			break;
		const byte *text = _menuData + pos;
		uint32 length = 0, centred = 0;
		while (pos + length < _menuDataSize && text[length]) {
			if (text[length] == kMenuCentreEnd && centred == 0)
				centred = length;
			length++;
		}
		if (centred == 0)
			centred = length;
		pos += length + 1;
		// The line feed comes before each entry but the first, so textRow is still the entry's own
		// row when its hit area is placed below.
		if (!first)
			windowPrintChar(window, 10);
		first = false;
		if (window->flags & kWindowKeepsAnimating)
			window->textColumnOffset += 4;
		// In a line of 30 characters a centred part of 10 gets 10 spaces before it; a part as long
		// as the line or longer gets none.
		for (uint i = centred < window->textMaxLength ? (window->textMaxLength - centred) / 2 : 0; i > 0; i--)
			windowPrintChar(window, ' ');
		for (uint32 i = 0; i < length; i++)
			windowPrintChar(window, text[i]);
		// A title is printed but cannot be picked.
		if (code == kMenuTitle)
			continue;
		HitArea *ha = findEmptyHitArea();
		if (!ha) {
			warning("drawMenuStrip: all hit areas are in use");
			// The remaining entries are still printed, even though they get no area.
			continue;
		}
		memset(ha, 0, sizeof(*ha));
		// Window columns are 8 pixels wide and the area is inset by 3 on both sides: column 2 with
		// a width of 10 gives x 19 and width 74.
		ha->x = (uint16)(window->x * 8 + 3);
		ha->y = (uint16)(window->y + window->textRow * 8);
		ha->width = (uint16)(window->width * 8 - 6);
		ha->height = 7;
		ha->flags = kMenuEntryFlags;
		ha->id = kMenuEntryId;
		ha->data = (uint16)menuNum;
		// The entries share one id, so the verb is what tells them apart.
		ha->verb = code;
		ha->priority = kMenuEntryPriority;
	}
	mouseOn();
}

void AGOSEngine::unlightMenuStrip() {
	mouseOff();
	byte *front = getFrontBuf();
	for (int y = kStripY; y < kStripY + kStripHeight && y < (int)_screenHeight; y++) {
		for (int x = kStripX; x < kStripX + kStripWidth && x < (int)_screenWidth; x++) {
			// Colour 0 is the background and stays; the other pixels take the unlit colour, lit
			// ones included.
			if (front[y * _screenWidth + x])
				front[y * _screenWidth + x] = kUnlitColour;
		}
	}
	for (uint id = kFirstVerbStripBox; id < kFirstVerbStripBox + kVerbStripBoxes; id++)
		disableHitArea(id);
	mouseOn();
}

// Changes pixels of the unlit colour alone, so the strip has to be unlit first for the box to
// light fully.
void AGOSEngine::lightMenuBox(uint id) {
	HitArea *ha = findHitArea(id);
	if (!ha)
		return;
	byte *front = getFrontBuf();
	for (int y = ha->y; y < ha->y + ha->height && y < (int)_screenHeight; y++) {
		for (int x = ha->x; x < ha->x + ha->width && x < (int)_screenWidth; x++) {
			if (front[y * _screenWidth + x] == kUnlitColour)
				front[y * _screenWidth + x] = kLitColour;
		}
	}
}

// Starts from a dark strip, so boxes missing from the mask end up disabled. Bit i stands for box
// 120 + i: mask 5 lights boxes 120 and 122.
void AGOSEngine::lightMenuStrip(uint mask) {
	mouseOff();
	unlightMenuStrip();
	for (uint i = 0; i < kVerbStripBoxes; i++) {
		if (mask & (1u << i)) {
			enableHitArea(kFirstVerbStripBox + i);
			lightMenuBox(kFirstVerbStripBox + i);
		}
	}
	mouseOn();
}

// Puts a menu's codes into consecutive variables and their number into the fifth: in Waxworks
// codes start at variable 11 and the count goes to 15.
void AGOSEngine::doMenuStrip(uint menuNum) {
	const MenuStrip &strip = menuStripOf(getGameType());
	for (uint i = 0; i < kMenuVerbBoxes; i++)
		disableHitArea(kFirstMenuVerbBox + i);
	for (uint i = 0; i < 5; i++)
		writeVariable(strip.baseVar + i, 0);
	// Menu k is the (k+1)-th run of codes ended by a 0 word.
	uint32 at = 0;
	for (uint k = 0; k < menuNum && at + 2 <= _menuDataSize; ) {
		if (READ_BE_UINT16(_menuData + at) == 0)
			k++;
		at += 2;
	}
	uint count = 0;
	while (_menuData && at + 2 <= _menuDataSize) {
		const uint16 code = READ_BE_UINT16(_menuData + at);
		at += 2;
		if (code == 0)
			break;
		writeVariable(strip.baseVar + count, code);
		// The code is in its variable even if the box does not exist.
		if (HitArea *ha = findHitArea(kFirstMenuVerbBox + count)) {
			ha->verb = code;
			enableHitArea(kFirstMenuVerbBox + count);
		}
		count++;
	}
	writeVariable(strip.baseVar + 4, count);
	setWindowImageEx(kMenuStripWindow, strip.shownImage);
}

// Disables the boxes and changes the picture, but leaves the variables doMenuStrip wrote.
void AGOSEngine::clearMenuStrip() {
	const MenuStrip &strip = menuStripOf(getGameType());
	for (uint i = 0; i < kMenuVerbBoxes; i++)
		disableHitArea(kFirstMenuVerbBox + i);
	setWindowImageEx(kMenuStripWindow, strip.clearImage);
}

uint AGOSEngine::getMenuNumber(Item *item, uint number) {
	if (!item || item == &_placeholderItem2 || item == &_placeholderItem3)
		return 0xFFFF;
	// In Waxworks a slot that is not 0 overrides the item's own menu; 0 means the slot is unset.
	if (getGameType() == kGameTypeWaxworks && number < kMenuNumberSlots && _menuNumbers[number])
		return _menuNumbers[number];
	// Elvira 1 object records have another layout without parameters, so they must not be read
	// through this type.
	ObjectProperty *o = getGameType() == kGameTypeElvira1 ? nullptr : static_cast<ObjectProperty *>(findProperty(item, kObjectType));
	if (o && (o->attributeBits & kMenuAttribute))
		return (uint16)o->params[getObjectParamOffset(o, kMenuAttribute)];
	return _defaultMenu;
}

} // End of namespace AGOS
