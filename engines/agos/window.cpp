/*
 * Opens, fills and closes the text windows and prints messages into them. Text passes from
 * printMessageFormat to printMessageChar, which collects a word in _wordBuffer and breaks lines
 * against _lineMax, and on through printIntoWindow and putCharToOutputWindow to windowPrintChar,
 * which draws and moves the cursor. A character 0 flushes the last word, so it has to be sent
 * before the output window changes or the output ends. The column games count text in characters
 * and 8-pixel columns, the pixel games in pixels, hence the many branches on isPixelGame(). Up to
 * Waxworks, printing may lock the display until endOutput unlocks it.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

enum {
	// The two backspaces differ in the width they take back: 1 removes a 4-pixel glyph and 8 a
	// 6-pixel one.
	kFormFeed = 12,
	kNarrowBackspace = 1,
	kBackspace = 8,
	kFirstGlyph = 32,
	kColumnWidth = 8,
	kGlyphWidth = 6,
	kNarrowGlyphWidth = 4,
	kStatBlock = 129,
	// Elvira 1 windows below this row print in the panel's colours.
	kElvira1PanelRow = 132,
	kElvira1PanelColourShift = 16,
	kPixelLineHeight = 15
};

// The output window a message opens when the scripts opened none.
const uint16 kColumnOutputWindow[4] = { 8, 144, 24, 6 };
// These four are pixels. In the column table x and width count 8-pixel columns and the height
// counts text rows.
const uint16 kPixelOutputWindow[4] = { 64, 96, 384, 172 };

// The pixels the pixel games' window fill repaints; the rest stays.
const byte kPixelFillableColours[3] = { 116, 113, 252 };

// These letters advance the cursor by 4 pixels instead of 6, so erasing them takes
// kNarrowBackspace.
bool isNarrow(byte c) {
	return c == 'i' || c == 'l';
}

// Bit flags of the pixel games' text: a page of three lines of window 3,
// a page of one line, and a window that scrolls as it fills.
const uint kPixelNarrowPageFlag = 93, kPixelPagedFlag = 94, kPixelScrollsFlag = 92;
const uint kNarrowPageLines = 3, kPageLine = 7;
const uint kScrollingPrintMillis = 50;

// The box that closes a message window; its id stays clear of the scripts'.
const uint kOkBoxId = 0x7FFF;
const uint kOkBoxWidth = 48, kOkBoxHeight = 8, kOkBoxPriority = 999;
const char kOkBoxText[] = "[ OK ]";

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------

WindowRecord *AGOSEngine::openWindow(uint x, uint y, uint width, uint height, uint flags, uint fillColour, uint textColour) {
	WindowRecord *window = nullptr;
	for (WindowRecord &w : _windowPool) {
		// Mode 0 marks a free record. The new window is not entered in _windowTable here; that is
		// left to the caller.
		if (w.mode == 0) {
			window = &w;
			break;
		}
	}
	if (!window) {
		warning("openWindow: all %d windows are open", kWindowPoolSize);
		return nullptr;
	}
	memset(window, 0, sizeof(*window));
	window->mode = 2;
	window->flags = (uint8)flags;
	window->x = (uint16)x;
	window->y = (uint16)y;
	window->width = (uint16)width;
	window->height = (uint16)height;
	window->fillColour = (uint8)fillColour;
	window->textColour = (uint8)textColour;
	// Columns are turned into 6-pixel characters: 24 columns hold 24 * 8 / 6 = 32.
	window->textMaxLength = (uint16)(width * kColumnWidth / kGlyphWidth);
	if (getGameType() == kGameTypeElvira1 && y > kElvira1PanelRow)
		window->textColour = (uint8)(window->textColour + kElvira1PanelColourShift);
	if (getGameType() <= kGameTypeWaxworks)
		clearWindow(window);
	return window;
}

uint AGOSEngine::getWindowNum(const WindowRecord *window) const {
	for (uint i = 0; i < kWindowTableSize; i++) {
		if (_windowTable[i] == window)
			return i;
	}
	// A window missing from the table is a fatal error, so it must be entered there before icons
	// or page ends refer to it.
	error("getWindowNum: not found");
	return 0;
}

void AGOSEngine::selectWindow(uint num) {
	num &= 7;
	if (!_windowTable[num] || num == _currentWindowNum)
		return;
	// The pending word ends in the window it was written for.
	printMessageChar(0);
	_currentWindowNum = (uint16)num;
	_outputWindow = _windowTable[num];
	// Takes the line position and limit from the new window, as the old ones belong to the window
	// just left.
	resetMessageState();
}

void AGOSEngine::closeWindow(uint num) {
	if (num >= kWindowTableSize || !_windowTable[num])
		return;
	WindowRecord *window = _windowTable[num];
	// The icons go while the table still holds the window, and the entry is cleared after the
	// background is restored, since restoreWindow compares the window with the table.
	if (num < kScriptWindowCount)
		removeIconArray(num);
	if (window->flags & kWindowRestoresOnClose)
		restoreWindow(window);
	window->mode = 0;
	_windowTable[num] = nullptr;
	if (num == _currentWindowNum) {
		// The number stays current when there is no window 0; with no
		// output window its text goes nowhere until one is defined.
		_outputWindow = nullptr;
		// As _outputWindow is already null, the flush in selectWindow drops the pending word
		// instead of printing it into the closed record.
		selectWindow(0);
	}
}

void AGOSEngine::clearWindow(WindowRecord *window) {
	if (window->flags & kWindowRestoresOnClear)
		restoreWindow(window);
	else
		fillWindow(window);
	window->textColumn = window->textRow = window->textColumnOffset = 0;
	window->textLength = 0;
	window->scrollY = 0;
}

void AGOSEngine::fillWindow(WindowRecord *window) {
	_lockWord |= kLockIcon;
	byte *front = getFrontBuf();
	if (isPixelGame()) {
		for (uint row = window->y; row < (uint)window->y + window->height && row < _screenHeight; row++) {
			for (uint col = window->x; col < (uint)window->x + window->width && col < _screenWidth; col++) {
				byte &p = front[row * _screenWidth + col];
				for (byte fillable : kPixelFillableColours) {
					if (p == fillable) {
						p = window->fillColour;
						break;
					}
				}
			}
		}
	} else {
		if (getGameType() == kGameTypeElvira2 && window->y == 146) {
			const byte warm[3] = { 192, 160, 128 }, pale[3] = { 224, 224, 160 };
			memcpy(_displayPalette + 33 * 4, window->fillColour == 1 ? warm : pale, 3);
			_paletteState = 2;
		}
		const uint left = window->x * kColumnWidth, top = window->y;
		byte colour = window->fillColour;
		// The fill keeps the colour group found at the window's top left pixel: 0x35 there and
		// fill colour 1 give 0x31.
		if ((getGameType() == kGameTypeElvira2 || getGameType() == kGameTypeWaxworks) && left < _screenWidth && top < _screenHeight)
			colour = (byte)((front[top * _screenWidth + left] & 0xF0) + window->fillColour);
		for (uint row = top; row < top + window->height * 8u && row < _screenHeight; row++) {
			const uint right = MIN<uint>(left + window->width * kColumnWidth, _screenWidth);
			if (right > left)
				memset(front + row * _screenWidth + left, colour, right - left);
		}
	}
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::restoreWindow(WindowRecord *window) {
	_lockWord |= kLockIcon;
	if (isPixelGame()) {
		restoreBackgroundBlock(window->y + window->height, window->x + window->width, window->y, window->x);
	} else {
		uint bottom = window->y + window->height * 8;
		// Window 2 of Simon 1 restores one line more than its text rows cover.
		if (getGameType() == kGameTypeSimon1 && window == _windowTable[2])
			bottom++;
		restoreBackgroundBlock(bottom, (window->x + window->width) * kColumnWidth, window->y, window->x * kColumnWidth);
	}
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::restoreBackgroundBlock(uint bottom, uint right, uint top, uint left) {
	bottom = MIN<uint>(bottom, _screenHeight);
	right = MIN<uint>(right, _screenWidth);
	// Tested after clamping, so a window wholly off the screen ends here and right - left cannot
	// wrap.
	if (top >= bottom || left >= right)
		return;
	byte *front = getFrontBuf();
	for (uint row = top; row < bottom; row++)
		memcpy(front + row * _screenWidth + left, _backGroundBuf + row * _screenWidth + left, right - left);
}

// ---------------------------------------------------------------------------
// Characters
// ---------------------------------------------------------------------------

const byte *AGOSEngine::windowGlyph(byte c) const {
	if (!isPixelGame())
		return columnFontGlyph(_language, c);
	// Codes past the font's last glyph still have widths: they print blank.
	if (c < kFirstGlyph || c >= kFirstGlyph + kProportionalGlyphCount)
		c = ' ';
	return kProportionalFont + (c - kFirstGlyph) * kProportionalGlyphRows;
}

// Control characters have width 0, so a line break adds nothing to the length of a line.
uint AGOSEngine::charWidth(byte c) const {
	if (c < kFirstGlyph || c >= kFirstGlyph + kProportionalWidthCount)
		return 0;
	return kProportionalWidths[c - kFirstGlyph];
}

void AGOSEngine::windowDrawChar(WindowRecord *window, int x, int y, byte c) {
	// Nothing is drawn, but windowPrintChar still moves the cursor, so the lines past the end of a
	// full window can be counted.
	if (_suppressGlyphs)
		return;
	const byte *glyph = windowGlyph(c);
	if (!glyph) {
		error("windowDrawChar: Unknown language %d\n", _language);
		return;
	}
	_lockWord |= kLockIcon;
	byte *front = getFrontBuf();
	// The offset within the column is added here, so callers pass the pixel where the column
	// starts.
	x += window->textColumnOffset;
	const bool pixelGame = isPixelGame();
	const int rows = pixelGame ? kProportionalGlyphRows : 8;
	const int width = pixelGame ? 8 : kGlyphWidth;
	byte colour = window->textColour;
	if ((getGameType() == kGameTypeElvira2 || getGameType() == kGameTypeWaxworks) && x >= 0 && y >= 0 &&
		(uint)x < _screenWidth && (uint)y < _screenHeight)
		colour = (byte)((front[y * _screenWidth + x] & 0xF0) + window->textColour);
	for (int row = 0; row < rows; row++) {
		const byte bits = glyph[row];
		const int py = y + row;
		if (py < 0 || (uint)py >= _screenHeight)
			continue;
		for (int col = 0; col < width; col++) {
			const int px = x + col;
			if (!(bits & (0x80 >> col)) || px < 0 || (uint)px >= _screenWidth)
				continue;
			byte &p = front[py * _screenWidth + px];
			// In the pixel games glyphs fill just the pixels that are 0 and leave other colours
			// standing.
			if (!pixelGame || p == 0)
				p = colour;
		}
	}
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::windowNewLine(WindowRecord *window) {
	if (isPixelGame()) {
		if (_suppressGlyphs) {
			_linesPastEnd++;
			hyperLinkLineBreak(window);
		} else if (window->textRow + 2 * kPixelLineHeight <= window->height) {
			// There must be room for a whole further line: with height 172 the last row reached is
			// 150, whose line ends at 165.
			window->textRow += kPixelLineHeight;
			hyperLinkLineBreak(window);
		} else if (!testBitFlag(kPixelPagedFlag)) {
			// A full window: the lines beyond it are counted, not drawn,
			// unless the scripts let the oracle scroll a whole line.
			if (testBitFlag(kPixelScrollsFlag)) {
				hyperLinkLineBreak(window);
				for (int step = 0; step < 5; step++)
					oracleMoveUp();
				// Text and links move up by the same line, so that the links stay over their
				// words.
				moveHyperLinks(-(int)kPixelLineHeight);
				window->scrollY++;
				_linesPastEnd++;
			} else {
				_suppressGlyphs = 1;
				_linesPastEnd++;
				hyperLinkLineBreak(window);
			}
		}
	} else if (window->textRow == window->height) {
		// The row stays equal to the height here; windowPrintChar then steps it back, so text goes
		// on in the last row.
		debug(0, "Window Scroll");
	} else {
		window->textRow++;
	}
	// Only now: the hyperlink bookkeeping measures the link up to the cursor.
	window->textColumn = window->textColumnOffset = window->textLength = 0;
}

void AGOSEngine::windowPrintChar(WindowRecord *window, byte c, byte erased) {
	const bool hebrew = _language == Common::HB_ISR;
	if (c == kFormFeed) {
		clearWindow(window);
		return;
	}
	if (c == 10 || c == 13) {
		windowNewLine(window);
		return;
	}
	if (c == kNarrowBackspace || c == kBackspace) {
		if (hebrew) {
			if (c == kNarrowBackspace || window->textLength == 0)
				return;
			// Hebrew letters have their own widths, so the erased character is needed to know how
			// far to go back. Text runs leftwards, so erasing adds to the offset.
			const uint step = erased >= 64 && erased <= 90 ? _hebrewCharWidths[erased - 64] : (uint)kGlyphWidth;
			window->textColumnOffset = (uint16)(window->textColumnOffset + step);
			window->textLength--;
			if (window->textColumnOffset > 7) {
				window->textColumnOffset -= 8;
				window->textColumn--;
			}
			return;
		}
		if (window->textLength == 0)
			return;
		const uint step = c == kNarrowBackspace ? kNarrowGlyphWidth : kGlyphWidth;
		window->textColumnOffset = (uint16)(window->textColumnOffset - step);
		window->textLength--;
		// The unsigned offset may have wrapped below zero, and the signed cast reveals that.
		// Taking 6 from offset 4 gives -2, which becomes offset 6 in the column before.
		if ((int8)window->textColumnOffset < (int)step) {
			window->textColumnOffset = (uint16)(window->textColumnOffset + 8);
			window->textColumn--;
		}
		return;
	}
	// Other control codes, character 0 among them, print nothing.
	if (c < kFirstGlyph)
		return;
	if (isPixelGame()) {
		// Column and row are pixels here, and there is no wrapping by length; the line breaks come
		// from printMessageChar.
		windowDrawChar(window, window->x + window->textColumn, window->y + window->textRow, c);
		window->textColumn = (uint16)(window->textColumn + charWidth(c));
		return;
	}
	if (window->textLength == window->textMaxLength)
		windowNewLine(window);
	if (window->textRow == window->height) {
		windowNewLine(window);
		window->textRow--;
	}
	if (hebrew) {
		const uint step = c >= 64 && c <= 90 ? _hebrewCharWidths[c - 64] : (uint)kGlyphWidth;
		// Columns count from the right edge, and the wrapped offset shows that a new column is
		// needed. From offset 0 a 6-pixel letter gives column 1, offset 2, and the next one column
		// 2, offset 4: 6 and 12 pixels from the edge.
		window->textColumnOffset = (uint16)(window->textColumnOffset - step);
		if (window->textColumnOffset >= step) {
			window->textColumn++;
			window->textColumnOffset = (uint16)(window->textColumnOffset + 8);
		}
		windowDrawChar(window, (window->x + window->width - window->textColumn) * kColumnWidth, window->y + window->textRow * 8, c);
		window->textLength++;
		return;
	}
	windowDrawChar(window, (window->x + window->textColumn) * kColumnWidth, window->y + window->textRow * 8, c);
	window->textLength++;
	// Glyphs are packed closer than the columns: after an a and an l the offset is 10, which
	// becomes column 1, offset 2.
	window->textColumnOffset = (uint16)(window->textColumnOffset + (isNarrow(c) ? kNarrowGlyphWidth : kGlyphWidth));
	if (window->textColumnOffset > 7) {
		window->textColumnOffset -= 8;
		window->textColumn++;
	}
}

// ---------------------------------------------------------------------------
// The message printer
// ---------------------------------------------------------------------------

void AGOSEngine::putCharToOutputWindow(byte c) {
	if (!_outputWindow || _outputWindow == _windowTable[0])
		return;
	// The display is locked before the character is drawn, unless the window lets the animations
	// run on.
	if (getGameType() <= kGameTypeWaxworks && !(_outputWindow->flags & kWindowKeepsAnimating))
		lockDisplay();
	windowPrintChar(_outputWindow, c, 0);
}

void AGOSEngine::printIntoWindow(const byte *text, uint count) {
	if (!_outputWindow)
		return;
	for (uint i = 0; i < count; i++) {
		// Text may run over the icons of a window, so the window is marked once per page and
		// endWindowPage draws them again.
		if (text[i] != kFormFeed && _outputWindow->iconArray) {
			const uint num = getWindowNum(_outputWindow);
			if (num < kScriptWindowCount && _windowPrintState[num] != 2) {
				_windowPrintState[num] = 2;
				_windowIconsDirty[num] = 1;
			}
		}
		putCharToOutputWindow(text[i]);
	}
}

void AGOSEngine_Feeble::printIntoWindow(const byte *text, uint count) {
	if (!_outputWindow)
		return;
	const bool paged = testBitFlag(kPixelPagedFlag), narrowPage = testBitFlag(kPixelNarrowPageFlag);
	for (uint i = 0; i < count; i++) {
		const byte c = text[i];
		if (narrowPage || paged) {
			// Only the lines of window 3 that the page shows are printed.
			if (_outputWindow != _windowTable[3])
				continue;
			const uint16 top = _outputWindow->scrollY;
			const bool shown = narrowPage ? (_newLineCount >= top && _newLineCount < top + kNarrowPageLines)
				: _newLineCount == top + kPageLine;
			if (shown)
				putCharToOutputWindow(c);
			// Hidden lines count too, or the page further down would never be reached.
			if (c == 10)
				_newLineCount++;
			continue;
		}
		if (testBitFlag(kPixelScrollsFlag))
			delay(kScrollingPrintMillis);
		putCharToOutputWindow(c);
	}
}

void AGOSEngine::sendWord() {
	printIntoWindow(_wordBuffer, _wordLength);
}

// Holds back the letters of a word until a space, a line break or 0 arrives, because the whole
// word's width decides whether it goes on this line.
void AGOSEngine::printMessageChar(byte c) {
	const bool pixelGame = isPixelGame();
	if (c == kFormFeed) {
		_linePos = _wordWidth = _wordLength = 0;
		printIntoWindow(&c, 1);
		if (_outputWindow)
			endWindowPage(_outputWindow);
		return;
	}
	const uint size = pixelGame ? charWidth(c) : 1;
	if (c != ' ' && c != 0 && c != 10) {
		// Characters beyond the size of the buffer are dropped, and their width is not counted.
		if (_wordLength < sizeof(_wordBuffer)) {
			_wordBuffer[_wordLength++] = c;
			_wordWidth += size;
		}
		return;
	}
	// A word may fill a column game's line exactly, while the pixel games need some space left.
	// Comparing the limit with the position first keeps the unsigned subtraction from wrapping.
	const bool fits = pixelGame ? _linePos + _wordWidth < _lineMax : _lineMax >= _linePos && _lineMax - _linePos >= _wordWidth;
	const byte newline = 10;
	if (fits) {
		_linePos += _wordWidth;
		sendWord();
		// The line is exactly full, so neither the space nor the break is printed: windowPrintChar
		// wraps by itself at the next character. With a limit of 32, a 4-letter word at position
		// 28 ends here.
		if (_linePos == _lineMax) {
			_linePos = 0;
		} else if (c == 10) {
			printIntoWindow(&newline, 1);
			_linePos = 0;
		} else if (c == ' ') {
			printIntoWindow(&c, 1);
			_linePos += size;
		}
	} else {
		printIntoWindow(&newline, 1);
		// The word moves to the new line as a whole, so the position starts at its width.
		_linePos = _wordWidth;
		sendWord();
		if (c == ' ') {
			printIntoWindow(&c, 1);
			_linePos += size;
		} else {
			if (c == 10)
				printIntoWindow(&newline, 1);
			_linePos = 0;
		}
	}
	_wordWidth = _wordLength = 0;
}

void AGOSEngine::printMessageFormat(const char *format, ...) {
	char buf[1024];
	va_list va;
	va_start(va, format);
	// Text that does not fit the buffer is cut off.
	vsnprintf(buf, sizeof(buf), format, va);
	va_end(va);
	const uint num = _currentWindowNum < kScriptWindowCount ? _currentWindowNum : 0;
	// State 0 means that nothing has been printed since the last page end, so the output window is
	// prepared just once per page.
	if (_windowPrintState[num] == 0) {
		if (getGameType() <= kGameTypeWaxworks && _messageStarted && _windowTable[num] &&
			(_windowTable[num]->flags & kWindowClearsForMessage))
			lockDisplay();
		openOutputWindow();
		if (!_messageStarted) {
			_windowTable[0] = _outputWindow;
			resetMessageState();
		}
		_windowPrintState[num] = 1;
		_messageStarted = true;
	}
	// The last word stays in the buffer until a separator follows, so text can be built up from
	// several calls.
	for (const char *p = buf; *p; p++)
		printMessageChar((byte)*p);
}

void AGOSEngine::openOutputWindow() {
	if (_outputWindow) {
		if (getGameType() <= kGameTypeWaxworks && (_outputWindow->flags & kWindowClearsForMessage))
			clearWindow(_outputWindow);
		return;
	}
	const uint16 *r = isPixelGame() ? kPixelOutputWindow : kColumnOutputWindow;
	_outputWindow = openWindow(r[0], r[1], r[2], r[3], kWindowKeepsAnimating, 0, 15);
}

void AGOSEngine::resetMessageState() {
	if (_outputWindow) {
		if (isPixelGame()) {
			// Printing resumes at the window's cursor, so a window selected again goes on with its
			// unfinished line.
			_linePos = _outputWindow->textColumn;
			_lineMax = _outputWindow->width;
		} else {
			_linePos = _outputWindow->textLength;
			_lineMax = _outputWindow->textMaxLength;
		}
	}
	_wordWidth = _wordLength = 0;
	_newLineCount = 0;
}

void AGOSEngine::endWindowPage(WindowRecord *window) {
	const uint num = getWindowNum(window);
	redrawWindowIcons(num);
	if (num < kScriptWindowCount)
		_windowPrintState[num] = 0;
}

void AGOSEngine::redrawWindowIcons(uint num) {
	if (num >= kScriptWindowCount || !_windowIconsDirty[num])
		return;
	WindowRecord *window = _windowTable[num];
	if (window && window->iconArray) {
		mouseOff();
		drawIconArray(num, window->iconArray->itemRef, window->iconArray->line, window->iconArray->classMask);
		mouseOn();
	}
	_windowIconsDirty[num] = 0;
}

void AGOSEngine::setWindowTextColour(uint colour) {
	WindowRecord *window = _windowTable[_currentWindowNum < kWindowTableSize ? _currentWindowNum : 0];
	if (!window)
		return;
	// In the 32-colour versions the colour asked for merely chooses between 0 and text; the shade
	// comes from the window's fill colour.
	if ((getFeatures() & kFeature32Colours) && colour != 0)
		colour = window->fillColour == 17 ? 25 : 12;
	window->textColour = (uint8)colour;
}

void AGOSEngine::endOutput() {
	// A call made while the output is being ended returns at once, since waiting for the box takes
	// an arbitrary time and the loop below must not start twice.
	if (_inEndOutput)
		return;
	_inEndOutput = true;
	// The last word has to be out before the windows are closed off and the box is drawn over the
	// bottom row.
	printMessageChar(0);
	if (getGameType() <= kGameTypeWaxworks) {
		for (uint num = 0; num < kScriptWindowCount; num++) {
			WindowRecord *window = _windowTable[num];
			if (_windowPrintState[num] && window && (window->flags & kWindowClearsForMessage)) {
				_outputWindow = window;
				waitForOkBox(window);
				endWindowPage(window);
			}
		}
		memset(_windowPrintState, 0, sizeof(_windowPrintState));
		// The display is released after the boxes have been answered, so the animations stay
		// halted while the player reads.
		unlockDisplay();
	}
	_currentWindowNum = 0;
	if (_windowTable[0]) {
		_outputWindow = _windowTable[0];
		resetMessageState();
	}
	_inEndOutput = false;
}

void AGOSEngine::waitForOkBox(WindowRecord *window) {
	// Centred on the window; a window narrower than the text starts it at
	// its left edge.
	window->textColumn = (uint16)(window->width / 2 >= 3 ? window->width / 2 - 3 : 0);
	window->textRow = (uint16)(window->height - 1);
	window->textLength = 0;
	for (const char *p = kOkBoxText; *p; p++)
		windowPrintChar(window, (byte)*p);
	HitArea *ha = addHitArea(kOkBoxId, (window->x + window->width / 2) * 8 - kOkBoxWidth / 2, window->y + window->height * 8 - 8, kOkBoxWidth, kOkBoxHeight, kBoxInUse, 0, nullptr);
	if (ha)
		ha->priority = kOkBoxPriority;
	// Clicks elsewhere are ignored; a request to quit also ends the wait, and the box is removed
	// in either case.
	while (!_quitRequested) {
		HitArea *clicked = waitForClick();
		if (clicked && clicked->id == kOkBoxId)
			break;
	}
	deleteHitArea(kOkBoxId);
}

// Draws two digits 6 pixels apart, blanking each place first with a block in colour 0. The value
// must be 0 to 99, or -1 to leave both places blank.
void AGOSEngine::printStatNumber(WindowRecord *window, uint x, uint y, uint offset, int value) {
	window->textColumnOffset = (uint16)offset;
	window->textColour = 0;
	windowDrawChar(window, x * 8, y, kStatBlock);
	if (value != -1) {
		window->textColour = 15;
		windowDrawChar(window, x * 8, y, (byte)('0' + value / 10));
	}
	uint secondX = x;
	// The second digit moves to the next column when the offset leaves no room: offset 4 gives 8 +
	// 2 = 10, 6 pixels on. A nonzero offset must be at least 2, or the unsigned value wraps.
	if (offset > 0) {
		window->textColumnOffset = (uint16)(offset - 2);
		secondX = x + 1;
	} else {
		window->textColumnOffset = (uint16)(offset + 6);
	}
	window->textColour = 0;
	windowDrawChar(window, secondX * 8, y, kStatBlock);
	if (value != -1) {
		window->textColour = 15;
		windowDrawChar(window, secondX * 8, y, (byte)('0' + value % 10));
	}
}

// ---------------------------------------------------------------------------
// Halting the animations while windows change
// ---------------------------------------------------------------------------

void AGOSEngine::lockDisplay() {
	if (_lockWord & kLockDisplay)
		return;
	_lockWord |= kLockDisplay;
	// A frame that was already finished is shown first, so it is not held back by the lock.
	if (_frameReady) {
		displayScreen();
		_frameReady = false;
	}
}

void AGOSEngine::unlockDisplay() {
	if (!(_lockWord & kLockDisplay))
		return;
	// The copy state and the changed area are set before the screen is shown, and the lock is
	// cleared last, after the picture is up to date.
	_window4CopyState = 2;
	updateDirtyRect(0, 0, 224, 127);
	displayScreen();
	_lockWord &= ~kLockDisplay;
}

} // End of namespace AGOS
