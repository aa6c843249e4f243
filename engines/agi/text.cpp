// Text on the 40x25 character grid: message escapes, wrapping, the single
// message window, buttons, the status line and the command-line prompt.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/sprite.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// kMaxLen counts the terminator. kPrintWidth replaces a width of 0 in printMessage,
// kDefaultBoxWidth a width outside 1 to 39 in drawMessageBox.
enum {
	kMaxLen = 768,
	kColumns = 40,
	kWindowFill = 15,
	kWindowFrame = 4,
	kWindowMargin = 2,
	kTextBlack = 0,
	kTextWhite = 15,
	kDefaultBoxWidth = 32,
	kPrintWidth = 30,
	// Messages naming messages: deeper than this is a loop in the data.
	kMaxExpansionDepth = 8,
	kMaxButtons = 5
};

// Bytes 1 to 3 are printed as characters; the other control codes break the line.
bool endsLine(uint8 c) {
	return c != 1 && c != 2 && c != 3 && c < 0x20;
}

// Reads decimal digits and leaves p behind them, giving 0 when there are none. Beyond six
// significant digits the rest are skipped without being added, so n cannot overflow: 1234567 gives
// 123456.
int readNumber(const char *&p) {
	int n = 0;
	while (*p >= '0' && *p <= '9') {
		if (n < 100000)
			n = n * 10 + (*p - '0');
		p++;
	}
	return n;
}

} // End of anonymous namespace

// Draws text at pixel (x, y), with offset shifting the first line only. A width of 1 draws just
// the first character. Otherwise the last column of the width stays blank unless it is column 39,
// so callers ask for one column more than their text needs.
void AgiEngine::printTextAt(const char *text, int offset, int x, int y, int width, int fg, int bg, bool greyed, bool flush) {
	if (!text)
		return;
	if (width == 1) {
		_gfx->drawChar(x + offset, y, (uint8)text[0], fg, bg, greyed);
		if (flush) {
			GraphicsManager::addToUpdateArea(x + offset, y, x + offset + 15, y + 7);
			_gfx->flushUpdateArea();
		}
		return;
	}
	const int startOffset = offset;
	int c = 0, l = 0;
	int lowest = kColumns, highest = -1;
	for (const uint8 *p = (const uint8 *)text; *p; p++) {
		if (endsLine(*p)) {
			l++;
			c = 0;
			offset = 0;
			continue;
		}
		const int px = x + offset + 8 * c;
		// The column does not advance here, so the rest of the line is dropped up to its next
		// break.
		if (px >= kScreenWidth)
			continue;
		if (!(c == width - 1 && c != kColumns - 1) && y + 8 * l <= 192) {
			_gfx->drawChar(px, y + 8 * l, *p, fg, bg, greyed);
			if (c < lowest)
				lowest = c;
			if (c > highest)
				highest = c;
		}
		c++;
		if (c >= width) {
			// The break that follows will start the new line itself; wrapping here too would leave
			// an empty row.
			if (p[1] == 0x0A)
				continue;
			l++;
			c = 0;
			offset = 0;
		}
	}
	if (flush && highest >= 0) {
		// After a break offset is 0, so the left edge covers the later lines while startOffset on
		// the right covers the shifted first one.
		GraphicsManager::addToUpdateArea(x + offset + 8 * lowest, y, x + startOffset + 8 * highest + 7, y + 8 * l + 9);
		_gfx->flushUpdateArea();
	}
}

void AgiEngine::printMessageAt(const char *text, int firstLineColumn, int column, int row, int width, int fg, int bg, bool greyed) {
	debugChannel(4, kDebugLevelText, "%s, %d, %d, %d, %d, %d, %d", text ? text : "", firstLineColumn, column, row, width, fg, bg);
	printTextAt(expandMessage(text), 8 * firstLineColumn, 8 * column, 8 * row, width, fg, bg, greyed, true);
}

// Messages are numbered from 1. Null comes back for a number out of range or when the current
// logic is not loaded.
const char *AgiEngine::logicMessage(int m) const {
	const AgiLogic &logic = _game.logics[_game.lognum & 0xFF];
	if (!(_game.dirLogic[_game.lognum & 0xFF].flags & kResLoaded) || m < 1 || m > logic.numTexts)
		return nullptr;
	return logic.texts[m - 1];
}

// Copies text as it stands, without looking for escapes. It stops one byte short of kMaxLen to
// leave room for the terminator, and _expansionFull limits the warning to one per message.
void AgiEngine::appendExpansion(const char *text, int depth) {
	if (!text)
		return;
	for (; *text; text++) {
		if (_expansionLength >= kMaxLen - 1) {
			if (!_expansionFull)
				warning("Assertion failed p < x + MAX_LEN (%s, %d): message cut at %d bytes", __FILE__, __LINE__, kMaxLen - 1);
			_expansionFull = true;
			return;
		}
		_expansion[_expansionLength++] = *text;
	}
}

// Copies text while replacing its % codes, and takes the byte after a backslash literally. Only %m
// goes through this method again; what the other codes insert is not expanded further.
void AgiEngine::expandInto(const char *text, int depth) {
	if (!text)
		return;
	if (depth > kMaxExpansionDepth) {
		warning("AGI messages name each other more than %d levels deep", kMaxExpansionDepth);
		return;
	}
	const char *p = text;
	char number[24];
	while (*p) {
		if (*p == '\\') {
			p++;
			if (!*p)
				break;
			char one[2] = { *p++, 0 };
			appendExpansion(one, depth);
			continue;
		}
		if (*p != '%') {
			char one[2] = { *p++, 0 };
			appendExpansion(one, depth);
			continue;
		}
		p++;
		const char kind = *p;
		if (!kind)
			break;
		p++;
		// The number is read before the kind is known, so an unknown code disappears together with
		// its digits.
		int n = readNumber(p);
		switch (kind) {
		case 'v': {
			int value = getVar(n);
			int digits = 0;
			if (*p == '|') {
				p++;
				digits = readNumber(p);
			}
			// Takes the last digits of a number padded to 15: value 7 with |3 gives 007, and 123
			// with |2 gives 23.
			if (digits >= 1 && digits <= 15) {
				char full[24];
				snprintf(full, sizeof(full), "%015d", value);
				appendExpansion(full + 15 - digits, depth);
			} else {
				snprintf(number, sizeof(number), "%d", value);
				appendExpansion(number, depth);
			}
			break;
		}
		case 'm': {
			const AgiLogic &logic = _game.logics[_game.lognum & 0xFF];
			if (n >= 1 && n <= logic.numTexts)
				expandInto(logic.texts[n - 1], depth + 1);
			break;
		}
		case 'g': {
			const AgiLogic &logic0 = _game.logics[0];
			if ((_game.dirLogic[0].flags & kResLoaded) && n >= 1 && n <= logic0.numTexts)
				appendExpansion(logic0.texts[n - 1], depth);
			break;
		}
		case '0':
			if (n >= 1 && n <= _game.numObjects)
				appendExpansion(objectName(n - 1), depth);
			break;
		case 'w':
			if (n >= 1 && n <= _game.numEgoWords)
				appendExpansion(_game.egoWords[n - 1].word, depth);
			break;
		case 's':
			if (n >= 0 && n < kMaxStrings) {
				// A string may fill its slot without a terminator, so it is copied and ended here.
				char s[kMaxStringLen + 1];
				memcpy(s, _game.strings[n], kMaxStringLen);
				s[kMaxStringLen] = 0;
				appendExpansion(s, depth);
			}
			break;
		default:
			break;
		}
	}
}

// Returns a static buffer that the next call overwrites. The text is built in _expansion first, so
// an earlier result may be passed in again. Null gives an empty string.
const char *AgiEngine::expandMessage(const char *text) {
	debugChannel(3, kDebugLevelText, "logic %d, '%s'", _game.lognum, text ? text : "");
	static char result[kMaxLen];
	_expansionLength = 0;
	_expansionFull = false;
	expandInto(text, 0);
	_expansion[_expansionLength] = 0;
	memcpy(result, _expansion, _expansionLength + 1);
	return result;
}

// Returns a wrapped copy that the caller must free, or null when memory runs out. On return width
// holds the length of the longest line, which is 0 for empty text. At width 7, "hello big world"
// becomes three lines, hello, big and world, and width becomes 5.
char *AgiEngine::wrapText(const char *text, int &width) {
	debugChannel(3, kDebugLevelText, "[%s], %d", text, width);
	char *msg = strdup(text ? text : "");
	if (!msg)
		return nullptr;
	if (width < 1)
		width = 1;
	int length = (int)strlen(msg);
	int longest = 0;
	int m = 0;
	auto isBreak = [](char c) { return c == '\n' || c == '\r'; };
	while (m < length) {
		// Text left over without a space is not broken; the width grows to hold it. Ten letters at
		// width 5 give one line of 10.
		if (!strchr(msg + m, ' ') && length - m > width) {
			debug(1, "Word too long in message");
			width = length - m;
		}
		// Lines that fit stay as they are.
		int e = m;
		while (e < length && !isBreak(msg[e]))
			e++;
		if (e - m <= width) {
			if (e - m > longest)
				longest = e - m;
			m = e + 1;
			continue;
		}
		if (m + width >= length)
			break;
		int cut = -1;
		// A space just past the width ends a full line; otherwise the last space inside the line
		// is used. Either way the break replaces the space and the length stays the same.
		if (msg[m + width] == ' ' || isBreak(msg[m + width])) {
			cut = m + width;
		} else {
			for (int i = m + width - 1; i >= m; i--) {
				if (msg[i] == ' ' || isBreak(msg[i])) {
					cut = i;
					break;
				}
			}
		}
		// A word that fills the whole line is broken inside it.
		if (cut < 0) {
			// Break at the width: the line's last character moves to the
			// next line.
			cut = m + width;
			if (width > longest)
				longest = width;
			// This break is inserted instead of replacing a space, so the copy needs one more
			// byte. At width 4, "abcdefg hi" is cut after abcd. If the memory cannot be had, the
			// rest stays unwrapped.
			char *grown = (char *)realloc(msg, strlen(msg) + 2);
			if (!grown)
				break;
			msg = grown;
			memmove(msg + cut + 1, msg + cut, strlen(msg + cut) + 1);
			msg[cut] = '\n';
			length++;
			m = cut + 1;
			continue;
		}
		msg[cut] = '\n';
		if (cut - m > longest)
			longest = cut - m;
		m = cut + 1;
	}
	width = longest;
	return msg;
}

void AgiEngine::clearTextRows(int row1, int row2, int colour) {
	_gfx->fillRect(0, 8 * row1, kScreenWidth - 1, 8 * row2 + 7, colour);
}

void AgiEngine::flushTextRows(int row1, int row2) {
	_gfx->copyToDisplay(0, 8 * row1, kScreenWidth - 1, 8 * row2 + 7);
}

void AgiEngine::printStatusText(const char *format, ...) {
	char text[42];
	va_list args;
	va_start(args, format);
	vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	debugChannel(4, kDebugLevelText, "fg=%d, bg=%d", kTextBlack, kTextWhite);
	// At the full 40 columns printTextAt also draws the last one.
	printTextAt(text, 0, 0, 8 * _game.lineStatus, kColumns, kTextBlack, kTextWhite, false, true);
}

// Saves the screen under the box before drawing it. There is one window only, and an open one must
// be closed first, since its saved area is discarded here. Without memory for the copy the box
// still appears, but closing it restores nothing.
void AgiEngine::openWindow(int x1, int y1, int x2, int y2) {
	debugChannel(4, kDebugLevelText, "x1=%d, y1=%d, x2=%d, y2=%d", x1, y1, x2, y2);
	AgiWindow &w = _game.window;
	free(w.buffer);
	w.active = 1;
	w.x1 = x1;
	w.y1 = y1;
	w.x2 = x2;
	w.y2 = y2;
	w.buffer = (uint8 *)malloc((x2 - x1 + 1) * (y2 - y1 + 1));
	if (w.buffer)
		_gfx->saveArea(x1, y1, x2, y2, w.buffer);
	_gfx->drawBox(x1, y1, x2, y2, kWindowFill, kWindowFrame, kWindowMargin);
}

void AgiEngine::restoreWindowBackground() {
	AgiWindow &w = _game.window;
	if (!w.active) {
		debugChannel(3, kDebugLevelText, "no window active");
		return;
	}
	if (w.buffer)
		_gfx->restoreArea(w.x1, w.y1, w.x2, w.y2, w.buffer);
	free(w.buffer);
	w.buffer = nullptr;
	w.active = 0;
	_gfx->flushUpdateArea();
}

// The sprites come off before the saved area goes back and are drawn again over it. With no window
// open, the sprites are still redrawn.
void AgiEngine::closeWindow() {
	debugChannel(4, kDebugLevelText, "close window");
	_sprites->eraseBoth();
	restoreWindowBackground();
	_sprites->blitBoth();
	_sprites->commitBoth();
	_game.hasWindow = 0;
}

// Opens the message window, closing any earlier one. A negative row or column centres the box in
// that direction, as do three zeros in both. The window stays open for the caller to close.
void AgiEngine::drawMessageBox(const char *text, int row, int column, int width) {
	debugChannel(4, kDebugLevelText, "x=%d, y=%d, len=%d", column, row, width);
	if (_game.window.active)
		closeWindow();

	bool centreX, centreY;
	if (row == 0 && column == 0 && width == 0) {
		centreX = centreY = true;
	} else {
		centreX = column < 0;
		centreY = row < 0;
	}
	if (width < 1 || width > 39)
		width = kDefaultBoxWidth;
	// One column is given up because printTextAt leaves its last one blank; the call below adds it
	// again.
	width--;
	char *wrapped = wrapText(expandMessage(text), width);
	if (!wrapped)
		return;
	int lines = 1;
	for (const char *p = wrapped; *p; p++) {
		if (*p == '\n' || *p == '\r')
			lines++;
	}
	int textHeight = 8 * lines;
	if (textHeight > 200)
		textHeight = 200;
	// Eight pixels of border surround the text on each side. Three lines of 20 characters give a
	// box of 176 by 40, centred at left 68 and top 68. With column 5 the box starts at 32 and its
	// text at 40.
	const int w = 8 * width + 16, h = textHeight + 16;
	const int left = centreX ? (312 - w) / 2 : 8 * column - 8;
	const int top = centreY ? (176 - h) / 2 : 8 * row;
	openWindow(left, top, left + w - 1, top + h - 1);
	printTextAt(wrapped, 0, left + 8, top + 8, width + 1, kTextBlack, kTextWhite, false, false);
	free(wrapped);
	_gfx->flushUpdateArea();
}

// Shows a message and returns 0 for null text or a timed box, 1 for a box left open, and otherwise
// the key that closed it.
int AgiEngine::printMessage(const char *text, int row, int column, int width) {
	if (!text)
		return 0;
	debugChannel(4, kDebugLevelText, "lin = %d, col = %d, len = %d", row, column, width);
	// Done before the width gets its default, after which drawMessageBox would no longer see three
	// zeros and would not centre.
	if (row == 0 && column == 0 && width == 0)
		row = column = -1;
	if (width == 0)
		width = kPrintWidth;
	drawMessageBox(text, row, column, width);

	// The flag serves for one message: it is cleared, and the box stays open while the game goes
	// on.
	if (getFlag(fOutputMode)) {
		setFlag(fOutputMode, 0);
		return 1;
	}
	if (getVar(vWindowReset) != 0) {
		debugChannel(4, kDebugLevelText, "f15==0, v21==%d => timed", getVar(vWindowReset));
		// The variable counts in units of ten ticks, so 4 gives 40. The game keeps running in
		// cycles meanwhile.
		_game.msgBoxTicks = getVar(vWindowReset) * 10;
		setVar(vKey, 0);
		while (_game.msgBoxTicks > 0 && !_game.quitProgNow) {
			runCycle();
			if (_game.keypress == KEY_ENTER) {
				debugChannel(4, kDebugLevelText, "KEY_ENTER");
				setVar(vWindowReset, 0);
				// Enter is used up here so that it does not also act on the game.
				_game.keypress = 0;
				break;
			}
		}
		setVar(vWindowReset, 0);
		closeWindow();
		return 0;
	}
	setVar(vKey, 0);
	int key = waitForEnterOrEscape();
	closeWindow();
	return key;
}

int AgiEngine::showMessageAndWait(const char *text) {
	// The sprites are erased first so that the area saved under the window does not contain them.
	// The blit after it changes only the picture buffer; without a commit nothing is drawn over
	// the box.
	_sprites->eraseBoth();
	drawMessageBox(text, -1, -1, -1);
	_sprites->blitBoth();
	int key = waitForEnterOrEscape();
	debugChannel(3, kDebugLevelText, "wait_key returned %02x", key);
	closeWindow();
	return key;
}

// Shows a box with a row of buttons and returns the index of the chosen one, or -1 for Escape, for
// quitting or when there are no buttons. Buttons past kMaxButtons are dropped.
int AgiEngine::chooseFromBox(const char *text, const char *const *buttons, int count) {
	if (count < 1)
		return -1;
	if (count > kMaxButtons)
		count = kMaxButtons;
	_sprites->eraseBoth();
	drawMessageBox(text, -1, -1, -1);

	const AgiWindow &w = _game.window;
	const int y = w.y2 - 20;
	int total = 0;
	for (int i = 0; i < count; i++)
		total += (int)strlen(buttons[i]);
	// The pixels left after 20 on each side and 8 per letter. In a box 256 wide, Yes and No leave
	// 176: the first starts 20 from the left edge, the second at 220, ending 20 before the right
	// edge. A single button is centred instead.
	int s = (w.x2 - w.x1 - 39) - 8 * total;
	debugChannel(3, kDebugLevelText, "s = %d", s);
	int xs[kMaxButtons];
	int x = w.x1 + 20;
	int gap = 0;
	if (count > 1) {
		gap = s / (count - 1);
		debugChannel(3, kDebugLevelText, "s / %d = %d", count - 1, gap);
	} else {
		x += s / 2;
	}
	for (int i = 0; i < count; i++) {
		xs[i] = x;
		x += 8 * (int)strlen(buttons[i]) + gap;
	}

	_sprites->blitBoth();
	clearKeyQueue();
	_allowSynthetic = 1;
	debugChannel(3, kDebugLevelText, "waiting...");
	int active = 0, result = -2;
	// A result of -2 means undecided; a click beside the buttons leaves it so.
	while (result == -2 && !_game.quitProgNow) {
		for (int i = 0; i < count; i++)
			_gfx->drawButton(xs[i], y, buttons[i], i == active, false, kTextBlack, kTextWhite);
		_gfx->waitForTick();
		int key = pollKeyboard();
		switch (key) {
		case KEY_ENTER:
			result = active;
			debugChannel(3, kDebugLevelText, "Button pressed: %d", active);
			break;
		case KEY_ESCAPE:
			result = -1;
			break;
		case BUTTON_LEFT:
			for (int i = 0; i < count; i++) {
				if (_gfx->isMouseOverButton(xs[i], y, buttons[i])) {
					result = i;
					break;
				}
			}
			break;
		case KEY_TAB:
			debugChannel(3, kDebugLevelText, "Focus change");
			active = (active + 1) % count;
			break;
		case KEY_RIGHT:
			active = (active + 1) % count;
			break;
		case KEY_LEFT:
			// Adding count keeps the remainder from going negative when moving left from button 0.
			active = (active + count - 1) % count;
			break;
		default:
			break;
		}
		_gfx->flushUpdateArea();
	}
	if (result == -2)
		result = -1;
	closeWindow();
	debugChannel(2, kDebugLevelText, "Result = %d", result);
	_allowSynthetic = 0;
	return result;
}

// Shows debug values, the score line or a blank row; the debug line wins even when the status line
// is off.
void AgiEngine::drawStatusLine() {
	if (_debug.statusline) {
		int my = _mouse.y;
		int mouseRow = (my < 8 || my > 175) ? 999 : my - 8;
		printStatusText("%3d(%03d) %3d,%3d(%3d,%3d)               ", getVar(0), getVar(1),
		                _game.viewTable[0].xPos, _game.viewTable[0].yPos, _mouse.x / 2, mouseRow);
		return;
	}
	if (!_game.statusLine) {
		clearTextRows(_game.lineStatus, _game.lineStatus, 0);
		flushTextRows(_game.lineStatus, _game.lineStatus);
		return;
	}
	char score[32];
	snprintf(score, sizeof(score), " Score:%i of %-3i", getVar(vScore), getVar(vMaxScore));
	// Padding the score to 17 characters keeps the sound state in a fixed column.
	printStatusText("%-17s             Sound:%s ", score, getFlag(fSoundOn) ? "on " : "off");
}

void AgiEngine::drawCursorAt(int column, int row) {
	_gfx->drawCharAtCell(column, row, (uint8)_game.cursorChar, _game.colorFg, _game.colorBg);
}

// Redraws the input row from its background up: prompt, typed text, cursor. Nothing is drawn while
// input is disabled or in another mode.
void AgiEngine::drawInputPrompt() {
	if (!_game.inputEnabled || _game.inputMode != kInputNormal)
		return;
	const int row = _game.lineUserInput;
	debugChannel(4, kDebugLevelText, "erase line %d", row);
	clearTextRows(row, row, _game.colorBg);
	char prompt[kMaxStringLen + 1];
	memcpy(prompt, _game.strings[0], kMaxStringLen);
	prompt[kMaxStringLen] = 0;
	debugChannel(4, kDebugLevelText, "prompt = '%s'", expandMessage(prompt));
	// A width of 1 prints only the first character of the expanded prompt, in column 0.
	printMessageAt(prompt, 0, 0, row, 1, _game.colorFg, _game.colorBg, false);
	char line[kMaxStringLen + 1];
	memcpy(line, _game.inputBuffer, kMaxStringLen);
	line[kMaxStringLen] = 0;
	int cursor = _game.cursorPos < kMaxStringLen - 1 ? _game.cursorPos : kMaxStringLen - 1;
	line[cursor] = 0;
	// With the cursor at 5, five characters fill columns 1 to 5, the blank sixth column of the
	// width is left over, and the cursor is drawn there.
	printMessageAt(line, 0, 1, row, cursor + 1, _game.colorFg, _game.colorBg, false);
	drawCursorAt(cursor + 1, row);
	flushTextRows(row, row);
	_gfx->flushUpdateArea();
}

} // End of namespace Agi
