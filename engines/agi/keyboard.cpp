// Keys in the game: controllers, steering ego, the command line, the
// get-string editor and the waits of the message boxes.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace Agi {

namespace {

struct KeyDirection {
	int key;
	uint8 direction;
};

const KeyDirection kKeyDirections[] = {
	{ KEY_UP, 1 }, { KEY_UP_RIGHT, 2 }, { KEY_RIGHT, 3 }, { KEY_DOWN_RIGHT, 4 },
	{ KEY_DOWN, 5 }, { KEY_DOWN_LEFT, 6 }, { KEY_LEFT, 7 }, { KEY_UP_LEFT, 8 }
};

enum {
	kMenuBarRows = 8,
	kNoMouseTargetRow = 231,
	kMenusAllowedFlag = fMenusWork,
	// The buffers hold 39 characters and a terminator.
	kMaxInputLength = kMaxStringLen - 1
};

} // End of anonymous namespace

int AgiEngine::pollKeyboard() {
	if (!isKeyWaiting())
		return 0;
	int key = readKey();
	debugChannel(3, kDebugLevelInput, "key %02x pressed", key);
	return key;
}

void AgiEngine::clearKeyQueue() {
	while (isKeyWaiting())
		readKey();
}

bool AgiEngine::predictiveDialog() {
	return runPredictiveInput();
}

// Offers a key in a fixed order to the controllers, the menu bar, the input row and ego's
// movement. True means the key was used up here, false leaves it to the caller. Without player
// control the steps after the menu bar are skipped.
bool AgiEngine::handleControllerKey(int key) {
	if (key == 0)
		return false;
	if (key == KEY_ESCAPE && emulatedVersion() != 0x3149 && gameNumber() != kGameBlackCauldron)
		return false;
	// Only the local key changes: in mode kInputNone, Enter in these games triggers the controller
	// bound to the space bar, if there is one.
	if ((gameNumber() == kGameMh1 || gameNumber() == kGameMh2) && key == KEY_ENTER && _game.inputMode == kInputNone)
		key = ' ';

	debugChannel(3, kDebugLevelInput, "key = %04x", key);
	for (int i = 0; i < kMaxDirs; i++) {
		if (_game.controllers[i].keycode == key) {
			_game.controllers[i].occurred = 1;
			debugChannel(3, kDebugLevelInput, "event %d: key press", i);
			printf("event AC:%i occured\n", i);
			return true;
		}
	}

	if (key == BUTTON_LEFT && getFlag(kMenusAllowedFlag) && _mouse.y <= kMenuBarRows) {
		pushInputMode(kInputMenu);
		return true;
	}
	if (!_game.playerControl)
		return false;

	uint8 direction = 0;
	if ((key & 0xFF) == 0) {
		for (const KeyDirection &d : kKeyDirections) {
			if (d.key == key)
				direction = d.direction;
		}
	}

	const int inputRowY = 8 * _game.lineUserInput;
	if (key == BUTTON_LEFT && _mouse.y >= inputRowY && _mouse.y <= inputRowY + 8) {
		if (predictiveDialog()) {
			// strncpy writes no terminator when the answer fills the limit, so one is added by
			// hand. The Enter branch reads the buffer up to that zero and does not take its length
			// from cursorPos, which need not match the new text.
			strncpy((char *)_game.inputBuffer, _predictiveResult, kMaxInputLength);
			_game.inputBuffer[kMaxInputLength] = 0;
			handleInputLineKey(KEY_ENTER);
		}
		return true;
	}

	ViewTableEntry &ego = _game.viewTable[0];
	const bool agiMouse = (featureBits() & kFeatureAgiMouse) != 0;
	if (agiMouse || key != BUTTON_LEFT) {
		ego.flags &= ~fEgoMouseWalk;
		if (direction != 0 || key == KEY_STATIONARY) {
			// Pressing the direction ego already has stops it: with direction 3, another KEY_RIGHT
			// gives 0. KEY_STATIONARY is not in the table, so it comes here with direction 0 and
			// gives 0 either way.
			ego.direction = ego.direction == direction ? 0 : direction;
			return true;
		}
		return false;
	}
	ego.flags |= fEgoMouseWalk;
	// Turns the click into the walk's target: x is halved and 8 is taken off y, so a click at
	// (100, 58) gives 50 and 50.
	ego.motionArg1 = (uint8)(_mouse.x / 2);
	ego.motionArg2 = (uint8)((_mouse.y >= 8 && _mouse.y <= 175) ? _mouse.y - 8 : kNoMouseTargetRow);
	return true;
}

void AgiEngine::handleInputLineKey(int key) {
	setVar(vWordNotFound, 0);
	debugChannel(3, kDebugLevelInput, "handling key: %02x", key);
	const int row = _game.lineUserInput;
	int maxLength = getVar(vMaxInputChars);
	if (maxLength > kMaxInputLength)
		maxLength = kMaxInputLength;
	// A reference, so the edits below move the shared cursor position itself. The clamp keeps the
	// terminator written at c inside the buffer.
	int &c = _game.cursorPos;
	if (c > kMaxInputLength)
		c = kMaxInputLength;

	switch (key) {
	case KEY_ENTER: {
		debugChannel(3, kDebugLevelInput, "KEY_ENTER");
		_game.keypress = 0;
		char copy[kMaxStringLen + 1];
		int n = 0;
		const char *in = (const char *)_game.inputBuffer;
		int i = 0;
		while (i < kMaxInputLength && in[i] == ' ')
			i++;
		for (; i < kMaxInputLength && in[i]; i++) {
			if (in[i] == ' ' && in[i + 1] == ' ') {
				i++;
				continue;
			}
			copy[n++] = (char)tolower((unsigned char)in[i]);
		}
		copy[n] = 0;
		if (n > 0) {
			// Saves the line as typed, capitals included, before the buffer is cleared; the parser
			// gets the lower-case copy. A line of spaces alone leaves n at 0 and is neither echoed
			// nor parsed.
			memcpy(_game.echoBuffer, _game.inputBuffer, sizeof(_game.echoBuffer));
			parseInputWords(copy);
		}
		memset(_game.inputBuffer, 0, sizeof(_game.inputBuffer));
		_game.hasPrompt = 0;
		c = 0;
		debugChannel(3, kDebugLevelInput, "clear lines");
		clearTextRows(row, row + 1, _game.colorBg);
		flushTextRows(row, row + 1);
		break;
	}
	case KEY_ESCAPE:
		debugChannel(3, kDebugLevelInput, "KEY_ESCAPE");
		pushInputMode(kInputMenu);
		break;
	case KEY_BACKSPACE:
		if (c == 0)
			break;
		// The character at index i stands in column i + 1, with the cursor one column after the
		// last. With c at 3 this blanks the cursor in column 4, then draws it over the deleted
		// character in column 3.
		_gfx->drawCharAtCell(c + 1, row, ' ', _game.colorFg, _game.colorBg);
		c--;
		_game.inputBuffer[c] = 0;
		drawCursorAt(c + 1, row);
		break;
	default:
		if (key >= 0x20 && key <= 0x7F && c < maxLength) {
			_game.inputBuffer[c++] = (uint8)key;
			_game.inputBuffer[c] = 0;
			_gfx->drawCharAtCell(c, row, (uint8)key, _game.colorFg, _game.colorBg);
			drawCursorAt(c + 1, row);
		}
		break;
	}
}

// Switches the mode and records the request, which handleGetStringKey reads on later keys. The
// edit position is not reset here: Enter, Escape and an accepted click each leave it at 0 for the
// next edit.
void AgiEngine::beginGetString(int column, int row, int maxLength, int stringNumber) {
	pushInputMode(kInputGetString);
	_stringRequest.column = column;
	_stringRequest.row = row;
	_stringRequest.maxLength = maxLength;
	_stringRequest.stringNumber = stringNumber;
}

// Typed text collects in _getStringText, and the target string stays untouched until Enter copies
// the text over, Escape empties the target or a click fills it with the predictive result.
void AgiEngine::handleGetStringKey(int key) {
	if ((key & 0xFF) == 0)
		return;
	debugChannel(3, kDebugLevelInput, "handling key: %02x", key);
	const int x = _stringRequest.column, y = _stringRequest.row;
	const int n = _stringRequest.stringNumber;
	if (n < 0 || n > kMaxStrings) {
		pushInputMode(kInputNormal);
		return;
	}
	char *target = _game.strings[n];
	int maxLength = _stringRequest.maxLength;
	if (maxLength > kMaxInputLength)
		maxLength = kMaxInputLength;
	int &p = _getStringPos;

	switch (key) {
	case KEY_ENTER:
		_game.hasPrompt = 0;
		_getStringText[p] = 0;
		// Copying p + 1 bytes takes the terminator along, so an empty edit stores an empty string.
		memcpy(target, _getStringText, p + 1);
		debugChannel(3, kDebugLevelInput, "buffer=[%s]", target);
		_getStringText[0] = 0;
		p = 0;
		pushInputMode(kInputNormal);
		// Blanks the cursor cell; the column comes from the stored string because p is already 0.
		_gfx->drawCharAtCell(x + (int)strlen(target) + 1, y, ' ', _game.colorFg, _game.colorBg);
		return;
	case KEY_ESCAPE:
		_game.hasPrompt = 0;
		_getStringText[0] = 0;
		p = 0;
		target[0] = 0;
		pushInputMode(kInputNormal);
		drawCursorAt(x + 1, y);
		return;
	case BUTTON_LEFT:
		if (_mouse.y >= 8 * y && _mouse.y <= 8 * y + 8 && predictiveDialog()) {
			strncpy(target, _predictiveResult, kMaxInputLength);
			target[kMaxInputLength] = 0;
			// The keypad's answer ends the edit as Enter does.
			_getStringText[0] = 0;
			p = 0;
			pushInputMode(kInputNormal);
			_gfx->drawCharAtCell(x + (int)strlen(target) + 1, y, ' ', _game.colorFg, _game.colorBg);
			return;
		}
		break;
	case KEY_BACKSPACE:
		if (p > 0) {
			_gfx->drawCharAtCell(x + p + 1, y, ' ', _game.colorFg, _game.colorBg);
			p--;
			_getStringText[p] = 0;
		}
		break;
	default:
		if (key >= 0x20 && key <= 0x7F && p < maxLength) {
			_getStringText[p++] = (char)key;
			_getStringText[p] = 0;
			_gfx->drawCharAtCell(x + p, y, (uint8)key, _game.colorFg, _game.colorBg);
		}
		break;
	}
	drawCursorAt(x + p + 1, y);
}

// Discards keys pressed earlier so that they cannot end the wait at once, then drops keys other
// than Enter, Escape and the left button. Quitting is reported as Escape.
int AgiEngine::waitForEnterOrEscape() {
	clearKeyQueue();
	debugChannel(3, kDebugLevelInput, "waiting...");
	for (;;) {
		_gfx->waitForTick();
		int key = pollKeyboard();
		if (key == KEY_ESCAPE || key == KEY_ENTER || key == BUTTON_LEFT)
			return key;
		if (_game.quitProgNow)
			return KEY_ESCAPE;
		_gfx->flushUpdateArea();
	}
}

// A result of 0 means that quitProgNow ended the wait without a key.
int AgiEngine::waitForAnyKey() {
	clearKeyQueue();
	debugChannel(3, kDebugLevelInput, "waiting...");
	_gfx->waitForTick();
	int key = pollKeyboard();
	while (!key && !_game.quitProgNow) {
		_gfx->flushUpdateArea();
		_gfx->waitForTick();
		key = pollKeyboard();
	}
	return key;
}

} // End of namespace Agi
