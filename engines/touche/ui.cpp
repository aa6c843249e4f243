/*
 * Draws and runs what the player sees and clicks: item lists, money, spoken lines, conversation
 * choices, the action menu, the options panel and the status line. Drawing goes into
 * _composeBuffer; an area is then sent out with copyOffscreenRect or marked with markRectDirty.
 * The mouse handlers read the button flags, clear them once a press is used up, and start scripts,
 * move items or set a walk path. Talk lines wait in a ring that updateTalkTexts advances one step
 * per call, waking the waiting script when a line ends. The action menu, options panel and quit
 * question run their own loops until they are answered.
 */
#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/touche/graphics.h"
#include "engines/touche/midi.h"
#include "engines/touche/touche.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace Touche {

namespace {

// The action codes share one number space with the texts: handleActionMenu passes an action
// straight to getTextPointer to get its label. The three hit box values are flags in the upper
// bits of a hit box's item number, with the thing's own number below them.
enum {
	kPanelTop = 352,
	kChoicesPanelTop = 320,
	kActionUseObject = -53,
	kActionLeftClick = -49,
	kActionNone = -26,
	kMoneyItem = 1,
	// ORed onto an item number to find the hit box of an item in the inventory: item 5 is looked
	// up as 0x1005.
	kInventoryItemHitBox = 0x1000,
	kHitBoxKeyChar = 0x4000,
	kHitBoxNameOnly = 0x2000
};

// Each x lies 3 pixels inside the left edge of the matching slot rectangle, rows 6 to 11 of
// kPanelRectRows.
const int kInventorySlotX[6] = { 245, 303, 361, 419, 477, 535 };

struct PanelRectRow {
	int left, top, right, bottom;
};

// The row index is the case number in handleLeftClickOnInventory, and rows 6 to 11 are also walked
// by handleRightClickOnInventory. Moving a row means changing both.
const PanelRectRow kPanelRectRows[kNumPanelRects] = {
	{ 0, 354, 50, 400 },    // options button
	{ 66, 354, 124, 380 },  // money box: the money in hand goes back
	{ 74, 380, 116, 398 },  // take 10 coins
	{ 116, 380, 158, 398 }, // take 1 coin
	{ 144, 354, 198, 380 }, // the money in hand as the cursor
	{ 202, 354, 238, 396 }, // scroll left
	{ 242, 354, 300, 396 }, { 300, 354, 358, 396 }, { 358, 354, 416, 396 },
	{ 416, 354, 474, 396 }, { 474, 354, 532, 396 }, { 532, 354, 590, 396 },
	{ 594, 354, 640, 395 }  // scroll right
};

// The columns are x, y, width, height, action for doPanelAction, text number and flags. Rows 5 to
// 7 must stay the three speech mode boxes, because drawOptionsPanel rewrites their text numbers by
// index; that is also why the table is not const. The last row is the frame of the volume bar.
PanelButton kMainButtons[15] = {
	{ 452, 120, 94, 24, 1, -52, 3 },
	{ 452, 152, 94, 24, 2, -53, 3 },
	{ 452, 184, 94, 24, 3, -90, 3 },
	{ 452, 216, 94, 24, 4, -54, 3 },
	{ 452, 248, 94, 24, 5, -55, 3 },
	{ 396, 130, 24, 24, 6, 0, 3 },
	{ 396, 160, 24, 24, 7, 0, 3 },
	{ 396, 190, 24, 24, 8, 0, 3 },
	{ 126, 130, 254, 24, 0, -92, 3 },
	{ 126, 160, 254, 24, 0, -93, 3 },
	{ 126, 190, 254, 24, 0, -94, 3 },
	{ 126, 222, 294, 20, 0, -91, 3 },
	{ 126, 250, 24, 24, 9, -87, 3 },
	{ 396, 250, 24, 24, 10, -88, 3 },
	{ 154, 256, 238, 12, 0, 0, 1 }
};

// The first ten rows are the save slots of one page, and drawOptionsPanel takes their positions by
// index. Row 12 is the confirm button, whose text selectPanelButtons swaps between load and save.
// The text numbers 2000 and 2001 are not texts: drawPanelButton reads them as arrow directions.
PanelButton kSaveLoadButtons[14] = {
	{ 108, 120, 336, 15, 11, 0, 0 },
	{ 108, 136, 336, 15, 12, 0, 0 },
	{ 108, 152, 336, 15, 13, 0, 0 },
	{ 108, 168, 336, 15, 14, 0, 0 },
	{ 108, 184, 336, 15, 15, 0, 0 },
	{ 108, 200, 336, 15, 16, 0, 0 },
	{ 108, 216, 336, 15, 17, 0, 0 },
	{ 108, 232, 336, 15, 18, 0, 0 },
	{ 108, 248, 336, 15, 19, 0, 0 },
	{ 108, 264, 336, 15, 20, 0, 0 },
	{ 452, 120, 94, 24, 21, 2000, 5 },
	{ 452, 152, 94, 24, 24, -56, 3 },
	{ 452, 216, 94, 24, 23, -52, 3 },
	{ 452, 248, 94, 24, 22, 2001, 5 }
};

// The yes letter of the quit question by the game's language.
struct QuitAnswerRow {
	int language;
	char yes;
};

const QuitAnswerRow kQuitAnswers[] = {
	{ Common::DE_DEU, 'J' },
	{ Common::ES_ESP, 'S' },
	{ Common::FR_FRA, 'O' }
};

struct ArrowLine {
	int x1, y1, x2, y2;
};

// Offsets from the arrow's centre for an outline pointing up, with its tip 9 pixels above.
// drawPanelArrow multiplies the y values by the direction, so -1 turns the same outline upside
// down.
const ArrowLine kArrowLines[7] = {
	{ 5, 0, 9, 0 }, { 5, 0, 5, 4 }, { -5, 4, 5, 4 }, { -5, 0, -5, 4 },
	{ -9, 0, -5, 0 }, { -9, 0, 0, -9 }, { 0, -9, 9, 0 }
};

// The right and bottom edges lie one past the area, as Common::Rect::contains expects.
Common::Rect rectOf(int x, int y, int w, int h) {
	Common::Rect r;
	r.left = x;
	r.top = y;
	r.right = x + w;
	r.bottom = y + h;
	return r;
}

} // End of anonymous namespace

// --- texts

const char *ToucheEngine::getTextPointer(int num) const {
	const byte *block;
	uint32 size;
	if (num >= 0) {
		if (_programTextOffset >= _programDataSize)
			return "";
		block = _programData + _programTextOffset;
		size = _programDataSize - _programTextOffset;
	} else {
		if (_globalTexts.empty())
			return "";
		block = _globalTexts.data();
		size = _globalTexts.size();
		num = -num;
	}
	const uint32 entry = (uint32)num * 4;
	if (entry + 4 > size)
		return "";
	const uint32 offset = READ_LE_UINT32(block + entry);
	// The terminator must lie inside the block as well, otherwise a later strlen would run past
	// its end.
	if (offset >= size || !memchr(block + offset, 0, size - offset)) {
		warning("Text %d lies outside its block", num);
		return "";
	}
	return (const char *)block + offset;
}

int ToucheEngine::getTextWidth(int num) const {
	return getStringWidth(getTextPointer(num));
}

// --- inventories

void ToucheEngine::initItemStates() {
	// 0x20 is the state of an item before addItemToInventory gives it 0x10 plus the list number.
	// handleMouseInRoom writes the same value, as 32, when the item leaves the cursor.
	for (int i = 0; i < NUM_INVENTORY_ITEMS; ++i)
		_itemStateTable[i] = 0x20;
}

// Empties the three item lists and ties each to its InventoryState. The entry after the last
// usable slot holds -1 as an end mark, so the arrays need one entry more than their capacity, and
// code that shifts items must leave that entry alone.
void ToucheEngine::initInventories() {
	memset(_inventoryList0, 0, sizeof(_inventoryList0));
	memset(_inventoryList1, 0, sizeof(_inventoryList1));
	memset(_inventoryList2, 0, sizeof(_inventoryList2));
	_inventoryList0[100] = _inventoryList1[100] = _inventoryList2[6] = -1;
	static const int16 kCapacities[3] = { 100, 100, 6 };
	int16 *lists[3] = { _inventoryList0, _inventoryList1, _inventoryList2 };
	for (int i = 0; i < 3; ++i) {
		_inventories[i].firstShown = 0;
		_inventories[i].capacity = kCapacities[i];
		_inventories[i].perRow = 6;
		_inventories[i].items = lists[i];
	}
}

// Maps a key character number to an item list: 0 or below shows list 0, and 1 or above shows list
// 1. Without force, nothing is redrawn while that list is already up, so callers that changed its
// contents must pass true. The choice stays in _shownInventory, which the click handlers use to
// find the list under the mouse.
void ToucheEngine::drawInventory(int index, bool force) {
	if (getFlag(kFlagFullHeightView) != 0 || !_composeBuffer)
		return;
	const int inventory = index < 1 ? MAX(index, 0) : 1;
	if (inventory == _shownInventory && !force)
		return;
	_shownInventory = inventory;
	InventoryState &inv = _inventories[inventory];
	uint32 panelSize = kScreenWidth * (kScreenHeight - kPanelTop);
	// The panel picture is 640 wide: it is unpacked straight into the rows
	// of the panel.
	res_loadSpriteImage(12 + inventory, _composeBuffer + kPanelTop * kScreenWidth, panelSize);
	res_trimImage(_composeBuffer + kPanelTop * kScreenWidth, _imageWidth, _imageHeight);
	for (int i = 0; i < 6; ++i) {
		const int n = inv.firstShown + i;
		if (n < 0 || n >= inv.capacity)
			break;
		// -1 is the end mark and stops the row, while 0 is an empty slot that keeps its place.
		const int16 item = inv.items[n];
		if (item == -1)
			break;
		if (item != 0)
			drawItemIcon(kInventorySlotX[i], 353, item);
	}
	drawMoneyInInventory();
	copyOffscreenRect(0, kPanelTop, kScreenWidth, kScreenHeight - kPanelTop);
}

// Redraws two boxes, each cleared before its number is written: the purse on the left and the
// money in hand beside it. With nothing in hand the second box is left blank.
void ToucheEngine::drawMoneyInInventory() {
	if (getFlag(kFlagFullHeightView) != 0 || _inventoryHidden || !_composeBuffer)
		return;
	char text[16];
	fillRect(_composeBuffer, kScreenWidth, 74, 354, 40, 16, 210);
	snprintf(text, sizeof(text), "%d", _keyCharsTable[0].money);
	drawCenteredText(217, 94, 355, text);
	copyOffscreenRect(74, 354, 40, 16);
	fillRect(_composeBuffer, kScreenWidth, 150, 353, 40, 41, 210);
	if (_moneyInHand != 0) {
		drawItemIcon(141, 348, kMoneyItem);
		snprintf(text, sizeof(text), "%d", _moneyInHand);
		drawCenteredText(217, 170, 378, text);
	}
	copyOffscreenRect(150, 353, 40, 41);
}

// _objectData is a scratch buffer that each call overwrites. The size is cut at the right and
// bottom edges of the screen only, so x and y must themselves lie on it.
void ToucheEngine::drawItemIcon(int x, int y, int num) {
	res_loadImage(num, _objectData);
	const int w = MIN<int>(kIconWidth, kScreenWidth - x), h = MIN<int>(kIconHeight, kScreenHeight - y);
	copyRect(_composeBuffer, kScreenWidth, x, y, _objectData, kIconWidth, 0, 0, w, h, kCopyTransparent);
}

void ToucheEngine::returnMoneyInHand() {
	_keyCharsTable[_currentKeyCharNum].money += _moneyInHand;
	_moneyInHand = 0;
	drawMoneyInInventory();
}

// Shifts the list one place back so that slot 0 is free for a new item. The list counts as full
// when its last slot is taken, and is then left as it was. Moving capacity - 1 entries keeps the
// -1 end mark in place.
void ToucheEngine::openFrontInventorySlot(int inventory) {
	InventoryState &inv = _inventories[inventory];
	if (inv.items[inv.capacity - 1] != 0) {
		warning("Inventory %d Full", inventory);
		return;
	}
	memmove(&inv.items[1], &inv.items[0], (inv.capacity - 1) * sizeof(int16));
	inv.items[0] = 0;
}

bool ToucheEngine::inventoryExists(int inventory, const char *file, int line) {
	if (inventory >= 0 && inventory < 3)
		return true;
	warning("Assertion failed inventory >= 0 && inventory < 3 (%s, %d)", file, line);
	return false;
}

// Gives a null pointer for an index outside the table, so callers must test the result before
// reading the record.
const ProgramConversationRecord *ToucheEngine::conversationAt(int entry, const char *file, int line) {
	if (entry >= 0 && entry < (int)_programConversationsTable.size())
		return &_programConversationsTable[entry];
	warning("Assertion failed idx >= 0 && idx < _size (%s, %d)", file, line);
	return 0;
}

// Puts an item at the front of a list and records in _itemStateTable which list holds it. Item 0
// is not stored: it asks for the list to be packed.
void ToucheEngine::addItemToInventory(int inventory, int16 item) {
	// Money goes to the hand whichever key character the script names.
	if (item == kMoneyItem) {
		// The amount is not a parameter: it must be in kFlagMoneyHandedOver before the call.
		_moneyInHand += getFlag(kFlagMoneyHandedOver);
		drawMoneyInInventory();
		return;
	}
	if (!inventoryExists(inventory))
		return;
	if (item == 0) {
		packInventoryList(inventory);
		return;
	}
	openFrontInventorySlot(inventory);
	InventoryState &inv = _inventories[inventory];
	for (int i = 0; i < inv.capacity; ++i) {
		if (inv.items[i] == 0) {
			inv.items[i] = item;
			if (item >= 0 && item < NUM_INVENTORY_ITEMS)
				_itemStateTable[item] = 0x10 + inventory;
			else
				warning("Item %d has no state", item);
			break;
		}
	}
	// List 2 is not packed, so an empty slot there stays where it is.
	if (inventory < 2)
		packInventoryList(inventory);
}

// Clears the first match only, so a second copy of the same item would stay. For money the whole
// amount in hand goes, and the purse is not touched.
void ToucheEngine::removeItemFromInventory(int inventory, int16 item) {
	if (item == kMoneyItem) {
		_moneyInHand = 0;
		drawMoneyInInventory();
		return;
	}
	if (!inventoryExists(inventory))
		return;
	InventoryState &inv = _inventories[inventory];
	for (int i = 0; i < inv.capacity; ++i) {
		if (inv.items[i] == item) {
			inv.items[i] = 0;
			break;
		}
	}
	if (inventory < 2)
		packInventoryList(inventory);
}

// Closes the first hole by moving what follows one place forward: 5, 0, 7, 0 becomes 5, 7, 0, 0.
// One call closes one hole, which is enough when callers pack after each single removal. The loop
// stops before the -1 end mark, so that mark is not pulled into the list.
void ToucheEngine::packInventoryList(int inventory) {
	InventoryState &inv = _inventories[inventory];
	int16 *items = inv.items;
	int free = -1;
	for (int i = 0; i < inv.capacity; ++i)
		if (items[i] == 0) {
			free = i;
			break;
		}
	if (free < 0)
		return;
	for (int i = free; i + 1 < inv.capacity; ++i)
		items[i] = items[i + 1];
	items[inv.capacity - 1] = 0;
}

// --- speech lines

void ToucheEngine::resetTalkQueue() {
	_talkListHead = _talkListEnd = 0;
	_talkTimer = 0;
	_talkLineStarted = _talkSkipped = _talkTextShown = _talkRectPending = false;
	res_stopSpeech();
}

// Adds a line to the ring. The result tells the caller whether the line is queued: true also for a
// repeat of the last queued line, false when the ring is full. The ring is empty when head and end
// are equal, so one entry stays free and at most NUM_TALK_ENTRIES - 1 lines fit.
bool ToucheEngine::queueTalk(int16 speaker, int16 textNum, int16 scriptKeyChar) {
	// The end always wraps below 16; past it the ring walk below would never
	// meet it.
	if (_talkListEnd >= NUM_TALK_ENTRIES)
		error("Assertion failed _talkListEnd < NUM_TALK_ENTRIES (%s, %d)", __FILE__, __LINE__);
	// The remembered line counts as a repeat only while something is still queued. Once the ring
	// has drained, the same line may be spoken again.
	if (_talkListHead != _talkListEnd && speaker == _lastTalkSpeaker && textNum == _lastTalkTextNum && scriptKeyChar == _lastTalkScriptKeyChar)
		return true;
	// Earlier lines of this script lose their link to it, so it is woken by the newest line and
	// not by an older one that ends first.
	removeFromTalkTable(scriptKeyChar);
	const int next = (_talkListEnd + 1) % NUM_TALK_ENTRIES;
	if (next == _talkListHead) {
		// A full ring drops the new line; its script must not wait for it.
		warning("Talk table full; line %d of key character %d dropped", textNum, speaker);
		return false;
	}
	_lastTalkSpeaker = speaker;
	_lastTalkTextNum = textNum;
	_lastTalkScriptKeyChar = scriptKeyChar;
	TalkEntry &t = _talkLines[_talkListEnd];
	t.scriptKeyChar = scriptKeyChar;
	t.speakerKeyChar = speaker;
	t.textNum = textNum;
	_talkListEnd = next;
	return true;
}

// The lines stay queued and are still spoken. With -1 in place of the script's key character,
// updateTalkTexts wakes nobody when they end.
void ToucheEngine::removeFromTalkTable(int keyChar) {
	debugChannel(9, kDebugEngine, "ToucheEngine::removeFromTalkTable(%d)", keyChar);
	for (int i = _talkListHead; i != _talkListEnd; i = (i + 1) % NUM_TALK_ENTRIES)
		if (_talkLines[i].scriptKeyChar == keyChar)
			_talkLines[i].scriptKeyChar = -1;
}

// Advances the line at the head of the ring by one step. Mode 0 is the regular step: it starts the
// line, counts down, draws the text and finally drops the line. Any other mode stops the speech
// and clears the timer and the started mark, so the next regular step begins the line again; mode
// 2 also sets _talkSkipped, which prevents that restart and lets the line run out. The result is
// true when a step was made for a line with a valid speaker.
bool ToucheEngine::updateTalkTexts(int mode) {
	if (mode != 0) {
		res_stopSpeech();
		if (_talkListHead != _talkListEnd) {
			_talkTimer = 0;
			_talkLineStarted = false;
			_talkSkipped = mode == 2;
		}
		return false;
	}
	if (_talkListHead == _talkListEnd)
		return false;
	TalkEntry &line = _talkLines[_talkListHead];
	KeyChar *speaker = keyCharAt(line.speakerKeyChar);
	if (!speaker) {
		_talkListHead = (_talkListHead + 1) % NUM_TALK_ENTRIES;
		return false;
	}
	// The text sits above the speaker's head: the room position less the scroll, half of zPos and
	// a 16 pixel gap.
	int y = speaker->yPos - getFlag(kFlagScrollY) - speaker->zPos / 2 - 16;
	const char *text = getTextPointer(line.textNum);
	int width = getStringWidth(text);
	if (!_talkLineStarted && !_talkSkipped) {
		// Longer texts stay up longer: a width of 320 gives 320 / 32 + 20 = 30 steps.
		_talkTimer = width / 32 + 20;
		startTalkAnimation(line.speakerKeyChar);
		res_loadSpeechSegment(line.textNum);
		_talkLineStarted = true;
	}
	if (_talkTimer != 0)
		--_talkTimer;
	// While speech plays the timer is held at 1 or more, so the line cannot end before its sound.
	// In speech mode 1 it is held at exactly 1 and no text is drawn; the first step after the
	// sound stops counts it down to 0 and ends the line.
	if (_speechActive) {
		if (_speechTextMode == 1)
			_talkTimer = 0;
		if (_talkTimer < 1)
			_talkTimer = 1;
		_flagsTable[kFlagTalkCounter] = 0;
		_talkingKeyChar = line.speakerKeyChar;
		if (_speechTextMode == 1)
			return true;
	}
	if (_talkTimer != 0) {
		y -= 16;
		_talkingKeyChar = line.speakerKeyChar;
		_talkRectPending = true;
		int h = 16;
		if (y < 0)
			y = 1;
		else if (y > 352)
			y = 336;
		int half;
		// Texts up to 200 pixels stay on one line. Wider ones are broken into lines, and
		// wrapSpeechText then moves y up and raises h by 16 for each break, so the block grows
		// away from the speaker's head.
		if (width <= 200) {
			half = width / 2;
		} else {
			text = wrapSpeechText(y, h, text);
			width = 200;
			half = 100;
		}
		// Keeps the block on the screen, left edge first. On a 640 wide screen a speaker at 620
		// with a 100 wide text would start at 570 and end at 670, so x becomes 539.
		int x = MAX(0, speaker->xPos - getFlag(kFlagScrollX) - half);
		if (x + width >= kScreenWidth)
			x = kScreenWidth - 1 - width;
		drawCenteredText(speaker->textColor, x + half, y, text);
		// Makes drawHoverText skip its next six calls, so hover text does not fight with the
		// spoken line.
		_hoverTextHoldOff = 6;
		Common::Rect r = rectOf(x, y, width, h);
		// The previous position is included because the speaker or the view may have moved since
		// the last step, and the old text has to be cleared there too.
		Common::Rect dirty = r;
		if (_talkTextShown)
			dirty.extend(_lastTalkRect);
		markRectDirty(dirty);
		_lastTalkRect = r;
		_talkTextShown = true;
		_flagsTable[kFlagTalkCounter] = 0;
		return true;
	}
	// The timer has run out: stop the talking animation, clear the text area and move on to the
	// next line.
	stopTalkAnimation(_talkingKeyChar);
	_talkingKeyChar = -1;
	if (_talkRectPending)
		markRectDirty(_lastTalkRect);
	_talkListHead = (_talkListHead + 1) % NUM_TALK_ENTRIES;
	_talkTextShown = _talkLineStarted = _talkSkipped = false;
	// The reference still points at the finished entry, as moving the head does not change the
	// entry's contents. Clearing kScriptPaused lets the script that queued the line go on.
	if (line.scriptKeyChar != -1) {
		KeyChar *key = keyCharAt(line.scriptKeyChar);
		if (key)
			key->flags &= ~kScriptPaused;
	}
	return true;
}

// Breaks a text at spaces by writing '\\' over them, the line mark that drawCenteredText splits
// on. The result is a static buffer that the next call overwrites, and text beyond 999 characters
// is cut off.
const char *ToucheEngine::wrapSpeechText(int &y, int &h, const char *text) {
	static char buffer[1000];
	strncpy(buffer, text, sizeof(buffer) - 1);
	buffer[sizeof(buffer) - 1] = 0;
	int lineWidth = 0, wordWidth = 0;
	char *lastSpace = 0;
	char *lineStart = buffer;
	for (char *p = buffer;; ++p) {
		if (*p == ' ' || *p == 0) {
			// A word is measured when the space or end after it is reached. If it would take the
			// line past 199 pixels, the break goes to the space before that word, and the word's
			// width starts the new line.
			if (lineWidth + wordWidth > 199) {
				char *breakAt = lastSpace ? lastSpace : lineStart;
				*breakAt = '\\';
				y -= 16;
				h += 16;
				lineWidth = wordWidth;
				lineStart = breakAt + 1;
			} else {
				lineWidth += wordWidth;
			}
			if (*p == 0)
				break;
			lastSpace = p;
			// The space counts towards the word after it, so the sum of line and word includes the
			// gap between them.
			wordWidth = getCharWidth(' ');
			continue;
		}
		if (*p != '\\')
			wordWidth += getCharWidth((uint8)*p);
	}
	if (y < 0)
		y = 1;
	return buffer;
}

// Draws lines separated by '\\', each centred on x and 16 pixels below the one before. A line that
// does not fit the screen's height is skipped whole, and characters stop at the right edge, so
// nothing is written outside the buffer.
void ToucheEngine::drawCenteredText(uint16 color, int x, int y, const char *text) {
	bool first = true;
	while (*text) {
		const char *end = strchr(text, '\\');
		const int len = end ? (int)(end - text) : (int)strlen(text);
		int w = 0;
		for (int i = 0; i < len; ++i)
			w += getCharWidth((uint8)text[i]);
		int start = x - w / 2;
		if (first && start + w >= kScreenWidth)
			start = kScreenWidth - 1 - w;
		if (start < 0)
			start = 0;
		if (y >= 0 && y + 16 <= kScreenHeight) {
			for (int i = 0; i < len; ++i) {
				const int cw = getCharWidth((uint8)text[i]);
				if (start + cw > kScreenWidth)
					break;
				drawChar(_composeBuffer, kScreenWidth, (uint8)text[i], start, y, color);
				start += cw;
			}
		}
		first = false;
		if (!end)
			break;
		text = end + 1;
		y += 16;
	}
}

// --- conversations

bool ToucheEngine::choiceHasText(int index) const {
	// Also answers for indexes past the table, so callers can ask about a scroll offset plus a row
	// without a range check. Text number 0 marks a free entry.
	return index >= 0 && index < NUM_CONVERSATION_CHOICES && _choices[index].textNum != 0;
}

void ToucheEngine::clearConversationChoices() {
	debugChannel(9, kDebugEngine, "ToucheEngine::clearConversationChoices()");
	memset(_choices, 0, sizeof(_choices));
	_choiceScrollOffset = 0;
	_choicesChanged = true;
}

// Takes the first free entry, unless a choice with the same text is already listed. num is
// relative to the current conversation's first record, and setupConversationScript adds that base
// again when the choice is made.
void ToucheEngine::addConversationChoice(int16 num) {
	debugChannel(9, kDebugEngine, "ToucheEngine::addConversationChoice(%d)", num);
	_choicesChanged = true;
	const ProgramConversationRecord *entry = conversationAt(_currentConversationIndex + num);
	if (!entry)
		return;
	const int16 msg = entry->msg;
	for (int i = 0; i < NUM_CONVERSATION_CHOICES; ++i) {
		if (_choices[i].textNum == msg)
			return;
		if (_choices[i].textNum == 0) {
			_choices[i].num = num;
			_choices[i].textNum = msg;
			return;
		}
	}
}

void ToucheEngine::removeConversationChoice(int16 num) {
	debugChannel(9, kDebugEngine, "ToucheEngine::removeConversationChoice(%d)", num);
	for (int i = 0; i < NUM_CONVERSATION_CHOICES; ++i) {
		if (_choices[i].num == num) {
			_choicesChanged = true;
			for (int j = i; j < NUM_CONVERSATION_CHOICES - 1; ++j)
				_choices[j] = _choices[j + 1];
			return;
		}
	}
}

// Starts the script of the chosen line on the current key character and takes the choice off the
// list. A row without text is ignored.
void ToucheEngine::setupConversationScript(int row) {
	debugChannel(9, kDebugEngine, "ToucheEngine::setupConversationScript(%d)", row);
	if (row < 0 || row > 4 || !choiceHasText(_choiceScrollOffset + row))
		return;
	// Copied before the removal below, which shifts the later choices into this entry.
	const int16 num = _choices[_choiceScrollOffset + row].num;
	const ProgramConversationRecord *entry = conversationAt(_currentConversationIndex + num);
	if (!entry)
		return;
	KeyChar *key = &_keyCharsTable[_currentKeyCharNum];
	key->scriptResume = entry->offset;
	key->scriptTop = kKeyCharStackSize - 1;
	// Reset before the panel is cleared, because drawChoicesPanelBackground decides from the
	// offset whether to draw the scroll marks.
	_choiceScrollOffset = 0;
	removeConversationChoice(num);
	clearConversationPanel();
}

// Shows up to four choices from the scroll offset on. With no choices left it just sets
// _choicesExhausted, and a single choice is taken at once without asking the player.
void ToucheEngine::showChoicesPanel() {
	_choicesChanged = false;
	if (!choiceHasText(0)) {
		_choicesExhausted = true;
		return;
	}
	if (!choiceHasText(1)) {
		setupConversationScript(0);
		return;
	}
	drawChoicesPanelBackground();
	for (int row = 0; row < 4; ++row)
		if (choiceHasText(_choiceScrollOffset + row))
			drawTextLine(214, 42, 328 + 16 * row, _choices[_choiceScrollOffset + row].textNum);
	copyOffscreenRect(0, kChoicesPanelTop, kScreenWidth, kScreenHeight - kChoicesPanelTop);
	_conversationPanelClear = false;
}

// The whole panel is rebuilt in the compose buffer, since a text cannot be recoloured over the old
// background, but just the strip of this row is sent to the screen.
void ToucheEngine::drawChoiceLine(int row, uint16 color) {
	if (row < 0 || row > 3)
		return;
	drawChoicesPanelBackground();
	for (int r = 0; r < 4; ++r)
		if (choiceHasText(_choiceScrollOffset + r))
			drawTextLine(r == row ? color : 214, 42, 328 + 16 * r, _choices[_choiceScrollOffset + r].textNum);
	copyOffscreenRect(0, 328 + 16 * row, kScreenWidth, 16);
}

void ToucheEngine::drawTextLine(uint16 color, int x, int y, int textNum) {
	if (textNum == 0)
		return;
	drawString(_composeBuffer, kScreenWidth, color, x, y, getTextPointer(textNum));
}

// _conversationPanelClear stays set until choices are shown again. Until then handleMouseInPanel
// ignores the rows and updateConversation waits for the script to finish.
void ToucheEngine::clearConversationPanel() {
	drawChoicesPanelBackground();
	copyOffscreenRect(0, kChoicesPanelTop, kScreenWidth, kScreenHeight - kChoicesPanelTop);
	_conversationPanelClear = true;
}

void ToucheEngine::scrollChoicesUp() {
	if (_choiceScrollOffset != 0) {
		--_choiceScrollOffset;
		showChoicesPanel();
	}
}

void ToucheEngine::scrollChoicesDown() {
	// The window is four rows high, so scrolling goes on only while a fifth choice exists below
	// the first one shown.
	if (choiceHasText(_choiceScrollOffset + 4)) {
		++_choiceScrollOffset;
		showChoicesPanel();
	}
}

// Drives a conversation from step to step. A pending number opens it; after a choice the panel
// stays empty until the current key character's script has ended, which shows as scriptResume
// being 0; while choices are up, a change in the list redraws them.
void ToucheEngine::updateConversation() {
	if (_pendingConversationNum != 0) {
		findConversationByNum(_pendingConversationNum);
		// Must come before showChoicesPanel: a lone choice is started there at once, and that sets
		// the mark to true again.
		_conversationPanelClear = false;
		showChoicesPanel();
		// The choices panel starts at 320 instead of 352, so the room view gives up its lowest 32
		// rows.
		_roomViewRect.bottom = _roomViewRect.top + kChoicesPanelTop;
		_pendingConversationNum = 0;
		_inventoryHidden = true;
		_choicesExhausted = false;
		return;
	}
	if (_inventoryHidden && _conversationPanelClear) {
		if (_keyCharsTable[_currentKeyCharNum].scriptResume == 0)
			showChoicesPanel();
	} else if (!_conversationPanelClear && _choicesChanged) {
		showChoicesPanel();
	}
}

// --- mouse input

void ToucheEngine::setupPanelRects() {
	for (int i = 0; i < kNumPanelRects; ++i) {
		const PanelRectRow &r = kPanelRectRows[i];
		_panelRects[i].left = r.left;
		_panelRects[i].top = r.top;
		_panelRects[i].right = r.right;
		_panelRects[i].bottom = r.bottom;
	}
}

// Draws a thing's name above the mouse and keeps the drawn area in rects[1], with bit 0x8000 of
// state telling that it is valid. When the mouse leaves, handleMouseInRoom clears the bit and
// marks that area for redrawing.
void ToucheEngine::drawHoverText(ProgramHitBoxRecord *hitBox, int16 textNum, const Common::Point &p, bool holdingObject) {
	if (_hoverTextHoldOff != 0) {
		--_hoverTextHoldOff;
		return;
	}
	const char *text = getTextPointer(textNum);
	const int w = getStringWidth(text);
	// With an object as the cursor the text sits 8 pixels higher, 30 instead of 22 above the
	// mouse.
	const int y = MAX(1, p.y - (holdingObject ? 30 : 22));
	const int x = CLIP(p.x - w / 2, 0, MAX(0, kScreenWidth - 1 - w));
	Common::Rect r = rectOf(x, y, w, 16);
	if (y + 16 <= kScreenHeight)
		drawString(_composeBuffer, kScreenWidth, 255, x, y, text);
	// Kept whole, so that the text is cleared from everywhere it was drawn
	// while the mouse moved over the same thing.
	if (hitBox->state & 0x8000)
		r.extend(hitBox->rects[1]);
	markRectDirty(r);
	hitBox->rects[1] = r;
	hitBox->state |= 0x8000;
}

// Compares the mouse with the hit boxes of the room and uses up a press on the first one that
// takes it. In turn it handles a held object used on a thing, the hover text, the right button
// menu and the left click. A left press that no hit box took becomes a walk or puts the held
// object back.
void ToucheEngine::handleMouseInRoom(int flag) {
	if (_inventoryHidden && _highlightedChoice != -1) {
		drawChoiceLine(_highlightedChoice, 214);
		_highlightedChoice = -1;
	}
	if (_inputDisableCount != 0 || _inventoryHidden || getFlag(kFlagHideCursor) != 0) {
		if (flag == 0)
			hideHitBoxTexts();
		return;
	}
	_highlightedChoice = -1;
	const Common::Point p = getMousePos();
	// p is a screen position and q the same spot in the room. Characters are tested with p, as
	// lastDrawnRect is where they were drawn; fixed hit boxes are tested with q.
	const Common::Point q(p.x + getFlag(kFlagScrollX), p.y + getFlag(kFlagScrollY));
	bool clickTaken = false;
	// During a give-item exchange a hit box takes only the held object
	// clicked on it: that click is what ends the exchange.
	const bool exchange = _giveItemCounter != 0;
	for (uint i = 0; i < _programHitBoxesTable.size(); ++i) {
		ProgramHitBoxRecord &hb = _programHitBoxesTable[i];
		// The first inventory hit box ends the search, so the table must list the room's own hit
		// boxes before those of the inventory.
		if (hb.item & kInventoryItemHitBox)
			break;
		bool hit = false;
		int16 label = hb.labelNum;
		const int kind = hb.item & 0xF000;
		if (kind == kHitBoxKeyChar) {
			const int k = hb.item & 0xFF;
			if (k < NUM_KEYCHARS) {
				KeyChar &key = _keyCharsTable[k];
				if (key.num != 0 && !(key.flags & 0x4000) && key.lastDrawnRect.contains(p)) {
					hit = true;
					if (key.hoverTextNum != 0)
						label = key.hoverTextNum;
				}
			}
		} else if (!(hb.rects[0].top & 0x4000)) {
			hit = hb.rects[0].contains(q);
		}
		if (exchange && (!hit || !_leftButtonDown || _cursorObject == 0 || kind == kHitBoxNameOnly))
			continue;
		if (!hit) {
			if (hb.state & 0x8000) {
				hb.state &= ~0x8000;
				markRectDirty(hb.rects[1]);
			}
			continue;
		}
		bool objectUsed = false;
		if (_leftButtonDown && _cursorObject != 0 && kind != kHitBoxNameOnly) {
			// Used up here, so that the left click code further down does not also treat this
			// press as a walk or a plain click.
			_leftButtonDown = false;
			objectUsed = true;
			clickTaken = true;
			const int object = _cursorObject;
			// The object and amount flags are set before the script is started, so that it can
			// read what was used on the thing.
			setFlagValue(kFlagUsedObject, object);
			int money = 0;
			if (object == kMoneyItem) {
				money = _moneyInHand;
				setFlagValue(kFlagMoneyHandedOver, _moneyInHand);
				_moneyInHand = 0;
			}
			if (object >= 0 && object < NUM_INVENTORY_ITEMS)
				_itemStateTable[object] = 32;
			setCursor(0);
			// A running exchange takes the object without starting a script: -1 in the counter
			// reports it as done, and the flag gets the hit box's item number less 1.
			if (_giveItemCounter != 0) {
				_giveItemCounter = -1;
				setFlagValue(kFlagGivenItem, hb.item - 1);
			} else if (!restartKeyCharScriptOnAction(kActionUseObject, hb.item, 0)) {
				if (object == kMoneyItem)
					_moneyInHand = money;
				else
					addItemToInventory(_currentKeyCharNum == 0 ? 0 : 1, object);
				drawInventory(_currentKeyCharNum, true);
				drawMoneyInInventory();
			}
			if (exchange)
				continue;
		}
		drawHoverText(&hb, label, p, _cursorObject != 0);
		if (_rightButtonDown && kind != kHitBoxNameOnly && !objectUsed) {
			clickTaken = true;
			// The menu stays open while the button is held: the press is
			// used up only when the menu returns.
			// The menu is titled with the thing's own name, also for a
			// character whose hover text says something else.
			const int action = handleActionMenu(hb.actions, p.x, p.y, hb.labelNum);
			_rightButtonDown = false;
			KeyChar &current = _keyCharsTable[_currentKeyCharNum];
			// Turns the character towards the spot before the action starts: 0 when it stands left
			// of the mouse, 3 otherwise.
			current.facing = current.xPos < q.x ? 0 : 3;
			restartKeyCharScriptOnAction(action, hb.item, 0);
		}
		if (_leftButtonDown) {
			_leftButtonDown = false;
			clickTaken = true;
			if (_cursorObject == 0) {
				drawInventory(_currentKeyCharNum, false);
				// A thing with no script for a plain click is treated as floor, and the character
				// walks to the spot.
				if (!restartKeyCharScriptOnAction(kActionLeftClick, hb.item, 0))
					buildWalkPath(q.x, q.y, _currentKeyCharNum);
			} else {
				setDefaultCursor(_currentKeyCharNum);
			}
		}
	}
	if (_leftButtonDown && !clickTaken) {
		_leftButtonDown = false;
		if (_cursorObject == 0) {
			drawInventory(_currentKeyCharNum, false);
			buildWalkPath(q.x, q.y, _currentKeyCharNum);
		} else if (_cursorObject != kMoneyItem) {
			addItemToInventory(_currentKeyCharNum == 0 ? 0 : 1, _cursorObject);
			drawInventory(_currentKeyCharNum, true);
			setCursor(0);
		} else {
			// Only the cursor changes. _moneyInHand keeps the amount, so dropping the coins on the
			// room does not lose them.
			setCursor(0);
		}
	}
}

// Serves two panels in the same place: the conversation choices while _inventoryHidden is set and
// no exchange is running, and the item panel otherwise.
void ToucheEngine::handleMouseInPanel(int flag) {
	if (flag == 0)
		hideHitBoxTexts();
	const Common::Point p = getMousePos();
	if (_inventoryHidden && _giveItemCounter == 0) {
		// While a chosen line's script runs the panel stays empty: its rows
		// neither light up nor start another choice.
		if (_conversationPanelClear)
			return;
		if (p.x <= 39) {
			if (_leftButtonDown) {
				_leftButtonDown = false;
				// The strip on the left holds the scroll marks, split at 39 pixels below the
				// panel's top: the upper half scrolls up and the lower half down.
				if (p.y <= _roomViewRect.bottom + 39)
					scrollChoicesUp();
				else
					scrollChoicesDown();
			}
		} else if (p.y >= 328) {
			// Rows are 16 pixels high from 328 on: y 345 gives 17 / 16 = row 1. From y 392 the
			// division gives 4, which is held at the last row, 3.
			const int row = MIN((p.y - 328) / 16, 3);
			if (row != _highlightedChoice) {
				if (_highlightedChoice != -1)
					drawChoiceLine(_highlightedChoice, 214);
				drawChoiceLine(row, 255);
				_highlightedChoice = row;
			}
			if (_leftButtonDown) {
				_leftButtonDown = false;
				setupConversationScript(row);
				_highlightedChoice = -1;
			}
		}
		return;
	}
	if (_inputDisableCount == 0) {
		if (_leftButtonDown) {
			handleLeftClickOnInventory();
			_leftButtonDown = false;
		}
		if (_rightButtonDown) {
			handleRightClickOnInventory();
			_rightButtonDown = false;
		}
	}
}

// Finds the panel rectangle under the mouse and acts by its index in kPanelRectRows. Rectangles 6
// to 11 are item slots and fall to the default case.
void ToucheEngine::handleLeftClickOnInventory() {
	const Common::Point p = getMousePos();
	int rect = -1;
	for (int i = 0; i < kNumPanelRects && rect < 0; ++i)
		if (_panelRects[i].contains(p))
			rect = i;
	if (rect < 0)
		return;
	KeyChar &key = _keyCharsTable[_currentKeyCharNum];
	InventoryState &inv = _inventories[_shownInventory < 0 ? 0 : _shownInventory];
	switch (rect) {
	case 0:
		returnMoneyInHand();
		runOptionsPanel(0);
		break;
	case 1:
		returnMoneyInHand();
		if (_cursorObject == kMoneyItem)
			setCursor(0);
		break;
	case 2:
	case 3: {
		const int amount = rect == 2 ? 10 : 1;
		// Nothing is taken if the purse holds less than the full amount, so it cannot go below
		// zero.
		if (key.money >= amount) {
			key.money -= amount;
			_moneyInHand += amount;
		}
		drawMoneyInInventory();
		break;
	}
	case 4:
		if (_moneyInHand != 0) {
			setDefaultCursor(_currentKeyCharNum);
			const int money = _moneyInHand;
			// The amount is set to 0 just for the redraw, so the box looks empty while the coins
			// are the cursor. It is put back at once, because the money still counts as in hand.
			_moneyInHand = 0;
			drawMoneyInInventory();
			_moneyInHand = money;
			setCursor(kMoneyItem);
		}
		break;
	case 5:
		if (inv.firstShown != 0)
			inv.firstShown = MAX(0, inv.firstShown - 6);
		drawInventory(_currentKeyCharNum, true);
		break;
	case 12: {
		// Moves on by a whole row of six, provided the first slot of that row holds an item. With
		// 0 shown first, slot 6 is tested; in the six-slot list that already lies past the
		// capacity.
		const int next = inv.firstShown + 6;
		if (next < inv.capacity && inv.items[next] != 0 && inv.items[next] != -1)
			inv.firstShown = next;
		drawInventory(_currentKeyCharNum, true);
		break;
	}
	default: {
		// Rectangle 6 is the first slot shown: with firstShown 6, a click on rectangle 8 means
		// slot 8.
		const int slot = inv.firstShown + rect - 6;
		if (slot < 0 || slot >= inv.capacity)
			break;
		const int16 item = inv.items[slot];
		// Money in hand goes back to the purse before anything else: a use
		// script reads the amount from flag 118 and takes it from there.
		if (_moneyInHand != 0) {
			setFlagValue(kFlagMoneyHandedOver, _moneyInHand);
			returnMoneyInHand();
		}
		setFlagValue(kFlagUsedObject, _cursorObject);
		if (_cursorObject != 0 && item != 0) {
			// A script that handles the combination ends the click here, leaving the clicked item
			// in its slot.
			if (restartKeyCharScriptOnAction(kActionUseObject, item | kInventoryItemHitBox, 0)) {
				setDefaultCursor(_currentKeyCharNum);
				drawInventory(_currentKeyCharNum, true);
				break;
			}
		}
		// Without a script the click picks the item up. Its slot is emptied first, and the packing
		// below closes the gap before the panel is redrawn.
		inv.items[slot] = 0;
		if (_cursorObject != 0)
			setDefaultCursor(_currentKeyCharNum);
		if (item != 0)
			setCursor(item);
		packInventoryList(0);
		packInventoryList(1);
		drawInventory(_currentKeyCharNum, true);
		break;
	}
	}
}

// Looks for the inventory hit box of the clicked item, which carries its actions and name, and
// opens the menu centred on the slot.
void ToucheEngine::handleRightClickOnInventory() {
	const Common::Point p = getMousePos();
	InventoryState &inv = _inventories[_shownInventory < 0 ? 0 : _shownInventory];
	for (int i = 6; i <= 11; ++i) {
		if (!_panelRects[i].contains(p))
			continue;
		const int slot = inv.firstShown + i - 6;
		if (slot < 0 || slot >= inv.capacity)
			return;
		const int16 item = inv.items[slot];
		for (uint h = 0; h < _programHitBoxesTable.size(); ++h) {
			ProgramHitBoxRecord &hb = _programHitBoxesTable[h];
			if (hb.item != (item | kInventoryItemHitBox))
				continue;
			const int centre = (_panelRects[i].left + _panelRects[i].right) / 2;
			const int action = handleActionMenu(hb.actions, centre, kPanelTop, hb.labelNum);
			if (action != 0)
				restartKeyCharScriptOnAction(action, hb.item, 0);
		}
		return;
	}
}

// Shows a menu under its title and waits while the right button is held; the entry under the mouse
// on release is the result. kActionNone is returned when there is nothing to list, when an earlier
// menu's _panelRedrawCount has not run out, or when the button is released outside the entries.
int ToucheEngine::handleActionMenu(const int16 *actions, int x, int y, int16 titleNum) {
	if (actions[0] == 0 || _panelRedrawCount != 0)
		return kActionNone;
	int16 listed[8];
	int count = 0;
	// The list holds up to eight actions and ends early at a 0. Use and left click are left out,
	// as they are started by clicks and not from the menu.
	for (int i = 0; i < 8 && actions[i] != 0; ++i)
		if (actions[i] != kActionUseObject && actions[i] != kActionLeftClick)
			listed[count++] = actions[i];
	if (count == 0)
		return kActionNone;
	int textWidth = getTextWidth(titleNum);
	for (int i = 0; i < count; ++i)
		textWidth = MAX(textWidth, getTextWidth(listed[i]));
	// The frame takes 14 pixels on each side, and 28 rows go to the title and borders. Three
	// actions give a height of 16 * 3 + 28 = 76.
	const int w = MIN(textWidth + 28, (int)kScreenWidth);
	const int h = 16 * count + 28;
	const int mx = CLIP(x - w / 2, 0, kScreenWidth - w);
	const int my = CLIP(y - 24, 0, MAX(0, kRoomViewHeight - h));
	_panelRect = rectOf(mx, my, w, h);
	markRectDirty(_panelRect);
	fillRect(_composeBuffer, kScreenWidth, mx + 14, my + 24, w - 28, 16 * count - 12 > 0 ? 16 * count - 12 : 4, 248);
	drawMenuFrame(mx, my, w, h);
	const char *title = getTextPointer(titleNum);
	drawString(_composeBuffer, kScreenWidth, 0xF8FF, mx + (w - getStringWidth(title)) / 2, my + 4, title);
	for (int i = 0; i < count; ++i)
		drawString(_composeBuffer, kScreenWidth, 0xF8F9, mx + 14, my + 24 + 16 * i, getTextPointer(listed[i]));
	copyOffscreenRect(mx, my, w, h);
	_panelRedrawCount = 2;

	int highlighted = -1;
	while (_rightButtonDown && getFlag(kFlagQuit) == 0) {
		const Common::Point p = getMousePos();
		int entry = -1;
		// Only the height of the mouse counts. With my at 100 the first entry covers 124 to 139,
		// so y 141 gives entry 1.
		if (p.y >= my + 24 && p.y < my + 24 + 16 * count)
			entry = (p.y - my - 24) / 16;
		if (entry != highlighted) {
			if (highlighted != -1) {
				drawString(_composeBuffer, kScreenWidth, 0xF8F9, mx + 14, my + 24 + 16 * highlighted, getTextPointer(listed[highlighted]));
				copyOffscreenRect(mx, my + 24 + 16 * highlighted, w, 16);
			}
			if (entry != -1) {
				drawString(_composeBuffer, kScreenWidth, 0xF8FF, mx + 14, my + 24 + 16 * entry, getTextPointer(listed[entry]));
				copyOffscreenRect(mx, my + 24 + 16 * entry, w, 16);
			}
			highlighted = entry;
		}
		// Needed inside the loop: without polling, the release of the button would not be noticed.
		pollInputEvents(false);
		_system->updateScreen();
		_system->delayMillis(10);
	}
	// Only a release chooses: a menu left because the game quits while the
	// button is still held chooses nothing.
	return (highlighted != -1 && !_rightButtonDown) ? (int)listed[highlighted] : (int)kActionNone;
}

// --- options panel

void ToucheEngine::runOptionsPanel(int forceDisplay) {
	if (_inputDisableCount != 0 && forceDisplay == 0)
		return;
	setDefaultCursor(_currentKeyCharNum);
	PanelState *menu = new PanelState();
	memset(menu, 0, sizeof(PanelState));
	menu->mode = kPanelMain;
	int shownMode = -1;
	bool redraw = true;
	while (!menu->quit) {
		if (menu->mode != shownMode) {
			selectPanelButtons(menu, menu->mode);
			shownMode = menu->mode;
			if (menu->mode == kPanelLoadList || menu->mode == kPanelSaveList) {
				const Common::String prefix = makeGameStateFileName(0, true);
				if (_saveFileManager)
					_saveFileManager->listSavefiles(prefix.c_str(), menu->slotUsed, kMaxSaveSlots);
				for (int i = 0; i < kMaxSaveSlots; ++i) {
					menu->slotDescriptions[i][0] = 0;
					if (menu->slotUsed[i])
						readGameStateTitle(i, menu->slotDescriptions[i], kSaveDescriptionLength);
				}
			}
			redraw = true;
		}
		Common::Event event;
		while (_eventManager && _eventManager->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				if (menu->mode == kPanelSaveList) {
					char *desc = menu->slotDescriptions[CLIP(_saveListSlot, 0, kMaxSaveSlots - 1)];
					const int len = strlen(desc);
					if (event.kbd.keycode == Common::KEYCODE_BACKSPACE) {
						if (len > 0)
							desc[len - 1] = 0;
					} else if (len < kSaveDescriptionLength && event.kbd.ascii < 128 && (isprint(event.kbd.ascii))) {
						desc[len] = (char)event.kbd.ascii;
						desc[len + 1] = 0;
					}
					redraw = true;
				}
				break;
			case Common::kEventLeftButtonDown:
				for (int i = 0; i < menu->buttonCount; ++i) {
					const PanelButton &b = menu->buttons[i];
					if (event.mouse.x >= b.x && event.mouse.x < b.x + b.w && event.mouse.y >= b.y && event.mouse.y < b.y + b.h) {
						doPanelAction(menu, b.action);
						redraw = true;
						break;
					}
				}
				break;
			case Common::kEventWheelUp:
				doPanelAction(menu, 21);
				redraw = true;
				break;
			case Common::kEventWheelDown:
				doPanelAction(menu, 22);
				redraw = true;
				break;
			case Common::kEventQuit:
				_flagsTable[kFlagQuit] = 1;
				menu->quit = menu->exit = true;
				break;
			default:
				break;
			}
		}
		// After a change of mode the drawing waits for the next pass, because menu->buttons still
		// belongs to the previous mode.
		if (redraw && menu->mode == shownMode) {
			drawOptionsPanel(menu);
			copyOffscreenRect(90, 102, 460, 196);
			redraw = false;
		}
		_system->updateScreen();
		_system->delayMillis(10);
	}
	_fullScreenRedraw = 2;
	// The quit button sets the flag and the answer to the question then decides whether it stays.
	// Closing the window sets exit as well, which skips the question.
	if (!menu->exit && _flagsTable[kFlagQuit] != 0)
		_flagsTable[kFlagQuit] = displayQuitDialog() ? 1 : 0;
	delete menu;
}

void ToucheEngine::selectPanelButtons(PanelState *menu, int mode) {
	switch (mode) {
	case kPanelMain:
		menu->buttons = kMainButtons;
		menu->buttonCount = ARRAYSIZE(kMainButtons);
		break;
	case kPanelLoadList:
	case kPanelSaveList:
		menu->buttons = kSaveLoadButtons;
		menu->buttonCount = ARRAYSIZE(kSaveLoadButtons);
		// The load and save lists share one table, so the confirm button's text must be set each
		// time the list is opened.
		kSaveLoadButtons[12].textNum = mode == kPanelLoadList ? -52 : -53;
		break;
	default:
		break;
	}
}

// Carries out a button's action number, the fifth column of the button tables. The mouse wheel
// comes through here as well, with 21 and 22.
void ToucheEngine::doPanelAction(PanelState *menu, int action) {
	switch (action) {
	case 1:
		menu->mode = kPanelLoadList;
		break;
	case 2:
		menu->mode = kPanelSaveList;
		break;
	case 3:
		resetGame();
		menu->quit = true;
		break;
	case 4:
		menu->quit = true;
		break;
	case 5:
		_flagsTable[kFlagQuit] = 1;
		menu->quit = true;
		break;
	case 6:
	case 7:
	case 8:
		// Actions 6, 7 and 8 become modes 0, 1 and 2. updateTalkTexts tests for mode 1, in which a
		// line with running speech shows no text.
		_speechTextMode = action - 6;
		break;
	case 9:
	case 10:
		if (_musicPlayer)
			_musicPlayer->changeMusicVolume(action == 9 ? -16 : 16);
		break;
	case 21:
	case 22:
		// The ten pages wrap around: page 0 goes back to (0 + 9) % 10 = 9. The place within the
		// page is kept, so slot 23 becomes 33 one page on. Slots therefore reach 99, and
		// kMaxSaveSlots must be at least 100.
		_saveListPage = action == 21 ? (_saveListPage + 9) % 10 : (_saveListPage + 1) % 10;
		_saveListSlot = _saveListPage * 10 + _saveListSlot % 10;
		break;
	case 23:
		if (menu->mode == kPanelLoadList) {
			// The panel closes only after a successful load; otherwise the list stays up.
			if (restoreGameState(_saveListSlot))
				menu->quit = true;
		} else if (menu->mode == kPanelSaveList) {
			const char *desc = menu->slotDescriptions[_saveListSlot];
			if (desc[0] && storeGameState(_saveListSlot, desc)) {
				menu->quit = true;
			} else if (desc[0]) {
				// The list stays up: the player may try another slot.
				showSaveFailure(makeGameStateFileName(_saveListSlot, false));
			}
		}
		break;
	case 24:
		menu->mode = kPanelMain;
		break;
	default:
		if (action >= 11 && action <= 20)
			_saveListSlot = _saveListPage * 10 + (action - 11);
		break;
	}
}

// Draws the whole panel for the current mode into the compose buffer; the caller sends it to the
// screen.
void ToucheEngine::drawOptionsPanel(PanelState *menu) {
	fillRect(_composeBuffer, kScreenWidth, 90, 102, 460, 196, 248);
	drawRect(_composeBuffer, kScreenWidth, 90, 102, 460, 196, 247, 249);
	drawRect(_composeBuffer, kScreenWidth, 106, 118, 340, 164, 249, 247);
	if (menu->mode == kPanelLoadList || menu->mode == kPanelSaveList) {
		for (int n = 0; n < 10; ++n) {
			const int slot = _saveListPage * 10 + n;
			const PanelButton &b = menu->buttons[n];
			const uint16 color = slot == _saveListSlot ? 203 : 217;
			char text[48];
			snprintf(text, sizeof(text), "%d.", slot);
			drawString(_composeBuffer, kScreenWidth, color, b.x, b.y, text);
			Common::String desc = menu->slotDescriptions[slot];
			// The underscore stands for the text cursor and is added to a copy, so it does not get
			// into the saved title.
			if (menu->mode == kPanelSaveList && slot == _saveListSlot)
				desc += "_";
			drawString(_composeBuffer, kScreenWidth, color, b.x + 30, b.y, desc.c_str());
		}
	} else {
		const int volume = _musicPlayer ? _musicPlayer->getMusicVolume() : 0;
		// Scales the volume to the 232 pixels inside the bar's frame, which leave a border of 3
		// pixels on each side: 128 gives 128 * 232 / 255 = 116. The rest of the bar is filled in
		// the second colour.
		const int v = volume * 232 / 255;
		if (v > 0)
			fillRect(_composeBuffer, kScreenWidth, 157, 259, v, 6, 240);
		if (v < 232)
			fillRect(_composeBuffer, kScreenWidth, 157 + v, 259, 232 - v, 6, 210);
		// The mark is text -86, given to one of the three speech mode boxes after all three are
		// cleared. The buttons are drawn below, so this has to come first.
		for (int i = 5; i <= 7; ++i)
			menu->buttons[i].textNum = 0;
		menu->buttons[5 + CLIP(_speechTextMode, 0, 2)].textNum = -86;
	}
	for (int i = 0; i < menu->buttonCount; ++i)
		drawPanelButton(menu->buttons[i]);
}

void ToucheEngine::drawPanelButton(const PanelButton &button) {
	if (button.flags & kPanelButtonFrame)
		drawRect(_composeBuffer, kScreenWidth, button.x, button.y, button.w, button.h, 247, 249);
	if ((button.flags & kPanelButtonLabel) && button.textNum != 0) {
		const int w = getTextWidth(button.textNum);
		drawString(_composeBuffer, kScreenWidth, 255, button.x + (button.w - w) / 2, button.y + (button.h - 16) / 2, getTextPointer(button.textNum));
	}
	if (button.flags & kPanelButtonArrow) {
		int dir = 0, offset = 0;
		if (button.textNum == 2000) {
			dir = 1;
			offset = 2;
		} else if (button.textNum == 2001) {
			dir = -1;
			offset = -2;
		}
		const int cx = button.x + button.w / 2, cy = button.y + button.h / 2 + offset;
		// A copy one pixel lower in another colour goes down first, and the arrow is drawn over
		// it.
		drawPanelArrow(_composeBuffer, kScreenWidth, cx, cy + 1, dir, 210);
		drawPanelArrow(_composeBuffer, kScreenWidth, cx, cy, dir, 255);
	}
}

void ToucheEngine::drawPanelArrow(byte *dst, int pitch, int x, int y, int dir, int color) {
	for (int i = 0; i < 7; ++i) {
		const ArrowLine &l = kArrowLines[i];
		drawLine(dst, pitch, x + l.x1, y + l.y1 * dir, x + l.x2, y + l.y2 * dir, color);
	}
}

// Builds a frame of any size from pieces of a 42 pixel wide picture: four corners, then the top
// and bottom edges in steps of 14 and the sides in steps of 120, with the last piece cut to fit. A
// width of 100 leaves 72 between the corners: five full pieces and one of 2 pixels. The top is 24
// high and the bottom 16, hence h - 40 for the sides.
void ToucheEngine::drawMenuFrame(int x, int y, int w, int h) {
	const byte *kit = _menuKitImage;
	const int kw = 42;
	copyRect(_composeBuffer, kScreenWidth, x, y, kit, kw, 0, 0, 14, 24, kCopyTransparent);
	copyRect(_composeBuffer, kScreenWidth, x + w - 14, y, kit, kw, 0, 40, 14, 24, kCopyTransparent);
	copyRect(_composeBuffer, kScreenWidth, x, y + h - 16, kit, kw, 0, 24, 14, 16, kCopyTransparent);
	copyRect(_composeBuffer, kScreenWidth, x + w - 14, y + h - 16, kit, kw, 0, 64, 14, 16, kCopyTransparent);
	for (int i = 0; i < w - 28; i += 14) {
		const int piece = MIN(14, w - 28 - i);
		copyRect(_composeBuffer, kScreenWidth, x + 14 + i, y, kit, kw, 0, 80, piece, 24, kCopyTransparent);
		copyRect(_composeBuffer, kScreenWidth, x + 14 + i, y + h - 16, kit, kw, 0, 104, piece, 16, kCopyTransparent);
	}
	for (int i = 0; i < h - 40; i += 120) {
		const int piece = MIN(120, h - 40 - i);
		copyRect(_composeBuffer, kScreenWidth, x, y + 24 + i, kit, kw, 14, 0, 14, piece, kCopyTransparent);
		copyRect(_composeBuffer, kScreenWidth, x + w - 14, y + 24 + i, kit, kw, 28, 0, 14, piece, kCopyTransparent);
	}
}

// Twelve pieces of 48 cover x 24 to 599, and a last one of 34 reaches 633.
void ToucheEngine::drawChoicesPanelStrip(int y, int srcX, int srcY) {
	for (int x = 24; x <= 552; x += 48)
		copyRect(_composeBuffer, kScreenWidth, x, y, _convKitImage, 152, srcX, srcY, 48, 6);
	copyRect(_composeBuffer, kScreenWidth, 600, y, _convKitImage, 152, srcX, srcY, 34, 6);
}

void ToucheEngine::drawChoicesPanelBackground() {
	const byte *kit = _convKitImage;
	copyRect(_composeBuffer, kScreenWidth, 0, 320, kit, 152, 0, 0, 72, 80);
	// Five pieces of 96 cover x 54 to 533, and the two of 50 after them end at 633. They are drawn
	// over the right part of the left border piece, so that one has to come first.
	for (int x = 54; x <= 438; x += 96)
		copyRect(_composeBuffer, kScreenWidth, x, 326, kit, 152, 24, 6, 96, 68);
	copyRect(_composeBuffer, kScreenWidth, 534, 326, kit, 152, 24, 6, 50, 68);
	copyRect(_composeBuffer, kScreenWidth, 584, 326, kit, 152, 24, 6, 50, 68);
	copyRect(_composeBuffer, kScreenWidth, 633, 320, kit, 152, 120, 0, 7, 80);
	// The edge strips have two forms: one with a scroll mark when choices lie above or below the
	// visible rows, and a plain one. The small end pieces overlap the strip at x 630 and are
	// therefore drawn after it.
	if (_choiceScrollOffset != 0) {
		drawChoicesPanelStrip(320, 72, 0);
		copyRect(_composeBuffer, kScreenWidth, 0, 320, kit, 152, 128, 0, 24, 21);
		copyRect(_composeBuffer, kScreenWidth, 630, 320, kit, 152, 128, 34, 10, 10);
	} else {
		drawChoicesPanelStrip(320, 24, 0);
	}
	if (choiceHasText(_choiceScrollOffset + 4)) {
		drawChoicesPanelStrip(394, 72, 74);
		copyRect(_composeBuffer, kScreenWidth, 0, 379, kit, 152, 128, 59, 24, 21);
		copyRect(_composeBuffer, kScreenWidth, 630, 394, kit, 152, 128, 46, 10, 6);
	} else {
		drawChoicesPanelStrip(394, 24, 74);
	}
}

// Updates the screen itself, because its callers go on to wait and no regular frame would show the
// text meanwhile.
void ToucheEngine::showStatusLine(const char *str) {
	fillRect(_composeBuffer, kScreenWidth, 0, 0, kScreenWidth, 16, 215);
	drawRect(_composeBuffer, kScreenWidth, 0, 0, kScreenWidth, 16, 214, 216);
	drawString(_composeBuffer, kScreenWidth, 255, 0, 0, str);
	copyOffscreenRect(0, 0, kScreenWidth, 16);
	_system->updateScreen();
}

// Puts the backdrop back under the line at the current scroll position. If that area does not lie
// fully inside the backdrop, the line is filled with colour 0 instead of reading outside the
// picture.
void ToucheEngine::clearStatusLine() {
	const int x = getFlag(kFlagScrollX), y = getFlag(kFlagScrollY);
	if (_backdropWidth >= kScreenWidth && x >= 0 && y >= 0 && x + kScreenWidth <= _backdropWidth && y + 16 <= _backdropHeight)
		copyRect(_composeBuffer, kScreenWidth, 0, 0, _backdropPixels, _backdropWidth, x, y, kScreenWidth, 16);
	else
		fillRect(_composeBuffer, kScreenWidth, 0, 0, kScreenWidth, 16, 0);
	copyOffscreenRect(0, 0, kScreenWidth, 16);
}

// Asks the quit question and blocks until a key is pressed or the window is closed. The yes letter
// is Y unless kQuitAnswers has a row for the game's language; any other key means no.
bool ToucheEngine::displayQuitDialog() {
	debug(16, "ToucheEngine::displayQuitDialog()");
	showStatusLine(getTextPointer(-85));
	char yes = 'Y';
	for (uint i = 0; i < ARRAYSIZE(kQuitAnswers); ++i)
		if (kQuitAnswers[i].language == _gameLanguage)
			yes = kQuitAnswers[i].yes;
	bool answered = false, result = false;
	while (!answered) {
		// Every event of the pass is the player's input to the question on
		// screen: each answer replaces the one before, so a window closed
		// after a "no" still ends the game, and nothing else reaches the room
		// once the line is gone.
		Common::Event event;
		while (_eventManager && _eventManager->pollEvent(event)) {
			if (event.type == Common::kEventKeyDown) {
				answered = true;
				// toupper lets the small letter count as yes too, and the mask keeps its argument
				// within the range it accepts.
				result = toupper(event.kbd.ascii & 0xFF) == yes;
			} else if (event.type == Common::kEventQuit) {
				answered = true;
				result = true;
			}
		}
		_system->delayMillis(10);
		_system->updateScreen();
	}
	clearStatusLine();
	return result;
}

// Shows a text in the status line for one second. The engine stands still meanwhile, as the delay
// handles no events.
void ToucheEngine::displayTextMode(int num) {
	debug(16, "ToucheEngine::displayTextMode(%d)", num);
	showStatusLine(getTextPointer(num));
	_system->delayMillis(1000);
	clearStatusLine();
}

} // End of namespace Touche
