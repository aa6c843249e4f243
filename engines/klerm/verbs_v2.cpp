// The inventory of versions 0 to 2, drawn in the verb area with its arrows,
// and the boxes that light up under the mouse.

#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <string.h>

namespace Klerm {

namespace {

// Boxes 0 to 3 are the item slots, so a slot number doubles as its box index and kItemsShown ends
// the loop over either.
enum {
	kUpArrowBox = 4,
	kDownArrowBox = 5,
	kSentenceBox = 6,
	kItemsShown = 4
};

// The limits match the box widths at eight pixels a character: 144 / 8 = 18, and on the NES 104 /
// 8 = 13.
const int kItemNameLength = 18, kNESItemNameLength = 13;
const int kLeftClickBit = 0x8000;

} // End of anonymous namespace

// The edges come in as top, left, bottom, right, whereas Common::Rect takes left, top, right,
// bottom.
void KlermEngine_v2::setMouseOverBox(int box, int top, int left, int bottom, int right, byte color, byte highlightColor) {
	MouseOverBox &b = _mouseOverBoxes[box];
	b.rect = Common::Rect(left, top, right, bottom);
	b.color = color;
	b.highlightColor = highlightColor;
}

// Coordinates count from the top of the verb screen, not of the whole screen. Right and bottom
// edges lie outside a box, so neighbours such as 0 to 144 and 144 to 176 do not overlap.
void KlermEngine_v2::initMouseOverBoxes() {
	const byte color = _game.version == 2 ? 13 : 16, highlight = _game.version == 2 ? 14 : 7;
	const byte arrow = _game.version == 2 ? 1 : 6, arrowHighlight = _game.version == 2 ? 14 : 7;
	setMouseOverBox(0, 32, 0, 40, 144, color, highlight);
	setMouseOverBox(1, 32, 176, 40, 320, color, highlight);
	setMouseOverBox(2, 40, 0, 48, 144, color, highlight);
	setMouseOverBox(3, 40, 176, 48, 320, color, highlight);
	setMouseOverBox(kUpArrowBox, 32, 144, 40, 176, arrow, arrowHighlight);
	setMouseOverBox(kDownArrowBox, 40, 144, 48, 176, arrow, arrowHighlight);
	setMouseOverBox(kSentenceBox, 0, 0, 8, 320, color, highlight);
	_highlightedBox = -1;
}

// Both colours are 0 in these boxes, so highlighting one changes no pixel.
void KlermEngine_v2::initMouseOverBoxesNES() {
	setMouseOverBox(0, 48, 16, 56, 120, 0, 0);
	setMouseOverBox(1, 48, 152, 56, 256, 0, 0);
	setMouseOverBox(2, 56, 16, 64, 120, 0, 0);
	setMouseOverBox(3, 56, 152, 64, 256, 0, 0);
	setMouseOverBox(kUpArrowBox, 48, 128, 56, 136, 0, 0);
	setMouseOverBox(kDownArrowBox, 48, 136, 56, 144, 0, 0);
	setMouseOverBox(kSentenceBox, 0, 16, 8, 256, 0, 0);
	_highlightedBox = -1;
}

void KlermEngine_v2::resetKlerm() {
	KlermEngine_v4::resetKlerm();
	if (_game.platform == Common::kPlatformNES) {
		initNESSpriteTiles();
		initMouseOverBoxesNES();
		_roomExitEffect = 6;
		_roomEntryEffect = 6;
	} else {
		initMouseOverBoxes();
		_roomExitEffect = 1;
		_roomEntryEffect = 5;
	}
	_inventoryScroll = 0;
}

void KlermEngine_v2::drawInventoryArea() {
	// The names are redrawn in their normal colour, so no box counts as highlighted any more.
	_highlightedBox = -1;
	if (!(_userState & 0x40))
		return;
	const bool nes = _game.platform == Common::kPlatformNES;
	const VirtScreen &vs = _virtScreens[kVerbVirtScreen];
	restoreBackground(0, vs.topline + (nes ? 48 : 32), vs.w, vs.topline + vs.h, 0);
	_textSlots[1].charset = 1;

	const int ego = VAR(VAR_EGO);
	const int count = getInventoryCount(ego);
	// With 7 items and a scroll of 4 this gives 3; a negative result simply skips the loop.
	const int shown = MIN<int>(kItemsShown, count - _inventoryScroll);
	for (int i = 0; i < shown; i++) {
		const int obj = findInventory(ego, _inventoryScroll + i + 1);
		if (obj == 0)
			break;
		const MouseOverBox &box = _mouseOverBoxes[i];
		TextSlot &text = _textSlots[1];
		text.ypos = box.rect.top + vs.topline;
		text.xpos = box.rect.left;
		text.right = box.rect.right - 1;
		text.color = box.color;
		const byte *name = getObjOrActorName(obj);
		if (!name)
			error("Assertion failed tmp");
		// There is room for the longer limit plus the ending zero. Longer names are cut: a NES
		// name of 15 characters shows its first 13.
		byte line[kItemNameLength + 1];
		const int length = nes ? kNESItemNameLength : kItemNameLength;
		int n = 0;
		while (n < length && name[n]) {
			line[n] = name[n];
			n++;
		}
		line[n] = 0;
		drawString(1, line);
	}
	static const byte kUpArrow[] = {0x20, 0x01, 0x02, 0}, kDownArrow[] = {0x20, 0x03, 0x04, 0};
	static const byte kNESUpArrow[] = {0x7E, 0}, kNESDownArrow[] = {0x7F, 0};
	struct Arrow {
		bool shown;
		int box;
		const byte *text;
	};
	// With 6 items, scroll 0 shows the down arrow, as 0 + 4 < 6, and scroll 2 shows the up arrow
	// alone, as 2 + 4 is not below 6.
	const Arrow arrows[] = {
		{_inventoryScroll > 0, kUpArrowBox, nes ? kNESUpArrow : kUpArrow},
		{_inventoryScroll + kItemsShown < count, kDownArrowBox, nes ? kNESDownArrow : kDownArrow},
	};
	for (const Arrow &arrow : arrows) {
		if (!arrow.shown)
			continue;
		const MouseOverBox &box = _mouseOverBoxes[arrow.box];
		TextSlot &text = _textSlots[1];
		text.ypos = box.rect.top + vs.topline;
		text.xpos = box.rect.left;
		text.right = box.rect.right - 1;
		text.color = box.color;
		drawString(1, arrow.text);
	}
}

void KlermEngine_v2::highlightInventoryBox(Common::Point point) {
	if (!(_userState & 0x40)) {
		_highlightedBox = -1;
		return;
	}
	VirtScreen &vs = _virtScreens[kVerbVirtScreen];
	const Common::Point p(point.x, point.y - vs.topline);
	int newBox = -1;
	// With _cursorState at 0 or below, newBox stays -1, which takes the highlight off the old box.
	if (_cursorState > 0) {
		for (int i = 0; i < kMouseOverBoxes; i++) {
			const Common::Rect &r = _mouseOverBoxes[i].rect;
			if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
				newBox = i;
				break;
			}
		}
	}
	if (newBox == _highlightedBox)
		return;
	// Recolours the box's pixels of one colour in the other.
	auto recolor = [&](int box, byte from, byte to) {
		Common::Rect r = _mouseOverBoxes[box].rect;
		r.clip(Common::Rect(vs.w, vs.h));
		for (int y = r.top; y < r.bottom; y++) {
			byte *row = vs.getPixels(r.left, y);
			for (int x = 0; x < r.width(); x++) {
				if (row[x] == from)
					row[x] = to;
			}
		}
		markRectAsDirty(kVerbVirtScreen, r.left, r.right, r.top, r.bottom);
	};
	// The old box gets its normal colour back before the new one lights up, so at most one box is
	// highlighted.
	if (_highlightedBox >= 0)
		recolor(_highlightedBox, _mouseOverBoxes[_highlightedBox].highlightColor, _mouseOverBoxes[_highlightedBox].color);
	if (newBox >= 0)
		recolor(newBox, _mouseOverBoxes[newBox].color, _mouseOverBoxes[newBox].highlightColor);
	_highlightedBox = newBox;
}

void KlermEngine_v2::clickInventoryArea(int x, int y) {
	const bool nes = _game.platform == Common::kPlatformNES;
	y -= _virtScreens[kVerbVirtScreen].topline;
	// Clicks above the item rows, such as those on the sentence line, and clicks without the
	// left-button bit end here.
	if (y < (nes ? 48 : 32) || !(_clickStatus & kLeftClickBit))
		return;
	const int ego = VAR(VAR_EGO);
	if (_mouseOverBoxes[kUpArrowBox].rect.contains(x, y)) {
		// A row holds two items, so scrolling goes by 2; the test keeps the offset from dropping
		// below 0.
		if (_inventoryScroll >= 2)
			_inventoryScroll -= 2;
		drawInventoryArea();
	} else if (_mouseOverBoxes[kDownArrowBox].rect.contains(x, y)) {
		// With 5 items the scroll goes from 0 to 2 and stops there, as 2 + 4 is no longer below 5.
		if (_inventoryScroll + kItemsShown < getInventoryCount(ego))
			_inventoryScroll += 2;
		drawInventoryArea();
	}
	for (int box = 0; box < kItemsShown; box++) {
		if (_mouseOverBoxes[box].rect.contains(x, y)) {
			// The inventory is counted from 1, hence the + 1; an empty slot gives 0 and runs no
			// script.
			const int obj = findInventory(ego, _inventoryScroll + box + 1);
			if (obj)
				clickInventoryItem(obj);
			return;
		}
	}
}

void KlermEngine_v2::clickInventoryItem(int obj) {
	runInputScript(kInventoryClickArea, obj, 0);
}

void KlermEngine_v2::handleMouseOver(bool updateInventory) {
	KlermEngine::handleMouseOver(updateInventory);
	if (updateInventory)
		_inventoryScroll = 0;
	// Redrawing has to come before the highlighting, since it wipes the lit box and sets
	// _highlightedBox to -1.
	if (updateInventory || _completeScreenRedraw)
		drawInventoryArea();
	highlightInventoryBox(_mousePos);
}

} // End of namespace Klerm
