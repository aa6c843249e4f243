/*
 * Runs a drop-down text console with a scrollback buffer, an editable prompt and a command
 * history. Text positions are running character counts, and dividing one by kCharsPerLine gives
 * its line. _promptStartPos and _promptEndPos enclose the input, _currentPos is the cursor, and
 * _scrollLine is the line on the bottom row of the view. Keys edit the buffer through helpers such
 * as insertIntoPrompt and killChar, which leave the redraw to their callers. Return passes the
 * input to the callback and prints a new prompt. handleTickle blinks the caret and moves the
 * window while it slides in or out.
 */
#include "gui/console.h"

#include "base/version.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "graphics/fontman.h"
#include "gui/ScrollBarWidget.h"
#include "gui/newgui.h"

#include <stdio.h>
#include <string.h>

namespace GUI {

namespace {

const char kPrompt[] = ") ";

enum {
	kConsoleSlideDownDuration = 200, // ms
	kCaretBlinkTime = 300 // ms
};

} // End of anonymous namespace

ConsoleDialog::ConsoleDialog(float widthPercent, float heightPercent)
	: Dialog(0, 0, 1, 1), _linesInBuffer(256), _pageWidth(0), _linesPerPage(0), _currentPos(0), _scrollLine(0),
	  _firstLineInBuffer(0), _promptStartPos(-1), _promptEndPos(-1), _caretVisible(false), _caretTime(0),
	  _slideMode(kNoSlideMode), _slideTime(0), _scrollBar(0), _callbackProc(0), _callbackRefCon(0),
	  _completionCallbackProc(0), _completionCallbackRefCon(0), _historySize(0), _historyIndex(0), _historyLine(0),
	  _widthPercent(widthPercent), _heightPercent(heightPercent), _leftPadding(0), _rightPadding(0), _topPadding(0),
	  _bottomPadding(0), _font(0), _lineHeight(1), _charWidth(1), _layoutOverlayW(0), _layoutOverlayH(0) {
	_scrollBar = new ScrollBarWidget(this, 0, 0, 1, 1);
	_scrollBar->setTarget(this);

	// init resizes the scroll bar, so that must exist by now, and it sets _linesPerPage, which the
	// first _scrollLine depends on. The buffer is filled with spaces before the first print draws
	// it.
	init();

	memset(_buffer, ' ', kBufferSize);
	memset(_history, 0, sizeof(_history));
	memset(_liveLine, 0, sizeof(_liveLine));

	_scrollLine = _linesPerPage - 1;

	print(gFullVersion);
	print("\nConsole is ready\n");
}

ConsoleDialog::~ConsoleDialog() {
}

void ConsoleDialog::init() {
	const int overlayW = g_system->getOverlayWidth();
	const int overlayH = g_system->getOverlayHeight();
	_layoutOverlayW = overlayW;
	_layoutOverlayH = overlayH;

	LayoutEvaluator *ev = g_gui.evaluator();
	// The font named by the layout comes first, then the font manager's console font, then the
	// theme's default one.
	if (ev->getVar("Console.font") != kLayoutUndefined)
		_font = g_gui.theme()->getFont((Theme::FontStyle)ev->getVarInRange(
			"Console.font", 0, (int)Theme::kFontStyleBold, (int)Theme::kFontStyleFixedItalic));
	else
		_font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageConsole);
	if (!_font)
		_font = g_gui.theme()->getFont();
	assert(_font);

	_lineHeight = _font->getFontHeight() + 2;
	_charWidth = _font->getMaxCharWidth();
	// _charWidth is a divisor below, so it must not be zero.
	if (_charWidth < 1)
		_charWidth = 1;

	_leftPadding = ev->getVarInRange("Console.leftPadding", 0, 0, overlayW);
	_rightPadding = ev->getVarInRange("Console.rightPadding", 0, 0, overlayW);
	_topPadding = ev->getVarInRange("Console.topPadding", 0, 0, overlayH);
	_bottomPadding = ev->getVarInRange("Console.bottomPadding", 0, 0, overlayH);

	_w = (int)(_widthPercent * overlayW);
	// The height is cut to whole text lines plus 2 pixels. With an overlay height of 200, a share
	// of 0.5 and a line height of 10, 98 / 10 gives 9 lines and a height of 92.
	_h = ((int)((_heightPercent * overlayH - 2) / _lineHeight)) * _lineHeight + 2;

	const int scrollBarWidth = g_gui.getWidgetSize() == kBigWidgetSize ? 15 : 9;
	_scrollBar->resize(_w - scrollBarWidth - 1, 0, scrollBarWidth, _h);

	_pageWidth = (_w - 2 * scrollBarWidth - 2 - _leftPadding - _rightPadding) / _charWidth;
	if (_pageWidth < 0)
		_pageWidth = 0;
	// At least one line is kept, because the scrolling code counts in _linesPerPage - 1.
	_linesPerPage = (_h - 2 - _topPadding - _bottomPadding) / _lineHeight;
	if (_linesPerPage < 1)
		_linesPerPage = 1;
	_linesInBuffer = kBufferSize / kCharsPerLine;
}

void ConsoleDialog::relayout() {
	init();
	// Before the first prompt the output printed so far is what ends the
	// text.
	const int end = _promptEndPos > _currentPos ? _promptEndPos : _currentPos;
	// Line breaks in the buffer do not depend on the window's size, so the text stays as it is.
	// The view alone is reset, with the end of the text on the bottom row, or lower down the page
	// if the text is too short to fill it.
	_scrollLine = end / kCharsPerLine;
	if (_scrollLine < _linesPerPage - 1)
		_scrollLine = _linesPerPage - 1;
	updateScrollBuffer();
	draw();
}

void ConsoleDialog::open() {
	if (_layoutOverlayW != g_system->getOverlayWidth() || _layoutOverlayH != g_system->getOverlayHeight())
		relayout();

	// Starts fully above the screen; handleTickle brings it down.
	_y = -_h;
	_slideTime = g_gui.getMillis();
	_slideMode = kDownSlideMode;

	Dialog::open();
	// Both positions are -1 until the first prompt is printed. Later openings find the old prompt
	// and any unfinished input still in place.
	if (_promptStartPos == -1 && _promptEndPos == -1) {
		print(kPrompt);
		_promptStartPos = _promptEndPos = _currentPos;
	}
}

void ConsoleDialog::close() {
	Dialog::close();
}

void ConsoleDialog::drawDialog() {
	g_gui.theme()->drawDialogBackground(Common::Rect(_x, _y, _x + _w, _y + _h), _drawingHints, Theme::kStateEnabled);
	_drawingHints &= ~Theme::kHintFirstDraw;

	// The whole background has just been drawn, so the rows need not restore theirs.
	for (int row = 0; row < _linesPerPage; row++)
		drawLine(row, false);

	for (Widget *w = _firstWidget; w; w = w->next())
		w->draw();
}

void ConsoleDialog::drawLine(int row, bool restoreBg) {
	const int x = _x + 1 + _leftPadding;
	const int y = _y + 2 + _topPadding + row * _lineHeight;
	// Buffer lines keep their fixed length. A narrower page cuts off their right end, and a wider
	// one leaves space beside them.
	const int columns = _pageWidth < kCharsPerLine ? _pageWidth : kCharsPerLine;

	if (restoreBg) {
		const Common::Rect r(x, y, x + columns * _charWidth, y + _lineHeight);
		g_gui.theme()->restoreBackground(r);
		g_gui.theme()->addDirtyRect(r);
	}

	const int line = lineInRow(row);
	// Rows above the first line ever written stay empty.
	if (line < 0)
		return;
	const int start = line * kCharsPerLine;
	for (int column = 0; column < columns; column++) {
		const byte c = buffer(start + column);
		const int cx = x + column * _charWidth;
		g_gui.theme()->drawChar(Common::Rect(cx, y, cx + _charWidth, y + _lineHeight), c, _font);
	}
}

void ConsoleDialog::handleTickle() {
	const uint32 time = g_gui.getMillis();
	if (_caretTime < time) {
		_caretTime = time + kCaretBlinkTime;
		// Passing the current state as the erase flag flips the caret: a visible one is erased, a
		// hidden one is drawn.
		drawCaret(_caretVisible);
	}

	if (_slideMode == kNoSlideMode)
		return;

	// t is the finished share of the slide. With a height of 92, 50 ms after the start t is 0.25,
	// which puts _y at -69 on the way down and at -23 on the way up.
	const float t = (float)(time - _slideTime) / kConsoleSlideDownDuration;
	if (_slideMode == kDownSlideMode) {
		_y = (int)(_h * (t - 1.0f));
		if (_y >= 0) {
			_y = 0;
			_slideMode = kNoSlideMode;
		}
		draw();
	} else {
		_y = (int)(-_h * t);
		if (_y <= -_h) {
			_slideMode = kNoSlideMode;
			close();
		} else {
			draw();
		}
	}
}

void ConsoleDialog::handleMouseWheel(int x, int y, int direction) {
	_scrollBar->handleMouseWheel(x, y, direction);
}

Common::String ConsoleDialog::promptText(int end) const {
	Common::String text;
	for (int i = _promptStartPos; i < end; i++)
		text += buffer(i);
	return text;
}

bool ConsoleDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	if (_slideMode != kNoSlideMode)
		return true;

	switch (keycode) {
	case Common::KEYCODE_RETURN:
	case 10: {
		// drawCaret works out its place from _currentPos, so the caret must be erased before the
		// cursor moves, or its old image would stay behind.
		if (_caretVisible)
			drawCaret(true);

		// An input longer than one buffer line may be entered with the cursor
		// on its first part: the new line begins after the input's end, or
		// the answer would overwrite the rest of it.
		_currentPos = _promptEndPos;
		nextLine();
		assert(_promptEndPos >= _promptStartPos);

		bool keepRunning = true;
		// An empty input gets a new prompt but reaches neither the history nor the callback.
		// Otherwise the text is copied before the callback runs, which may print to this console.
		if (_promptEndPos > _promptStartPos) {
			const Common::String line = promptText(_promptEndPos);
			addToHistory(line.c_str());
			if (_callbackProc)
				keepRunning = (*_callbackProc)(this, line.c_str(), _callbackRefCon);
		}

		// The next prompt is printed even when the callback asks to close, so that it is ready
		// when the console opens again.
		print(kPrompt);
		_promptStartPos = _promptEndPos = _currentPos;

		draw();
		if (!keepRunning)
			slideUpAndClose();
		break;
	}
	case Common::KEYCODE_ESCAPE:
		slideUpAndClose();
		break;
	case Common::KEYCODE_BACKSPACE:
		if (_caretVisible)
			drawCaret(true);
		// Stepping back first puts the cursor on the character to remove, which is the one
		// killChar deletes. At the start of the input there is nothing to remove.
		if (_currentPos > _promptStartPos) {
			_currentPos--;
			killChar();
		}
		{
			// A full redraw is needed only if the view moved; otherwise the rows from the cursor
			// to the end of the input are enough.
			const int scrollLine = _scrollLine;
			scrollToCurrent();
			if (_scrollLine != scrollLine)
				draw();
			else
				drawInputRows();
		}
		break;
	case Common::KEYCODE_TAB:
		if (_completionCallbackProc) {
			const int len = _currentPos - _promptStartPos;
			assert(len >= 0);
			// The callback sees the text before the cursor, and its completion is inserted at the
			// cursor, ahead of whatever follows.
			const Common::String input = promptText(_currentPos);
			char *completion = 0;
			if ((*_completionCallbackProc)(this, input.c_str(), completion, _completionCallbackRefCon)) {
				if (_caretVisible)
					drawCaret(true);
				for (int i = 0; completion && completion[i]; i++)
					insertIntoPrompt(completion[i]);
				scrollToCurrent();
				draw();
			}
			// The callback must allocate the completion with new[], as it is freed here, also when
			// the callback returned false. Null is fine for delete[].
			delete[] completion;
		}
		break;
	case Common::KEYCODE_DELETE:
		if (_currentPos < _promptEndPos) {
			killChar();
			drawInputRows();
		}
		break;
	case Common::KEYCODE_PAGEUP:
		if (modifiers == Common::KBD_SHIFT) {
			// Moving one line less than a page keeps one line of the old view in sight. The lower
			// limit puts the oldest buffered line on the top row.
			_scrollLine -= _linesPerPage - 1;
			if (_scrollLine < _firstLineInBuffer + _linesPerPage - 1)
				_scrollLine = _firstLineInBuffer + _linesPerPage - 1;
			updateScrollBuffer();
			draw();
		}
		break;
	case Common::KEYCODE_PAGEDOWN:
		if (modifiers == Common::KBD_SHIFT) {
			_scrollLine += _linesPerPage - 1;
			// The view stops at the line where the input ends. If the text is shorter than a page,
			// the inner check keeps the oldest line on the top row.
			if (_scrollLine > _promptEndPos / kCharsPerLine) {
				_scrollLine = _promptEndPos / kCharsPerLine;
				if (_scrollLine < _firstLineInBuffer + _linesPerPage - 1)
					_scrollLine = _firstLineInBuffer + _linesPerPage - 1;
			}
			updateScrollBuffer();
			draw();
		}
		break;
	case Common::KEYCODE_HOME:
		if (modifiers == Common::KBD_SHIFT) {
			_scrollLine = _firstLineInBuffer + _linesPerPage - 1;
			updateScrollBuffer();
		} else {
			_currentPos = _promptStartPos;
		}
		draw();
		break;
	case Common::KEYCODE_END:
		if (modifiers == Common::KBD_SHIFT) {
			_scrollLine = _promptEndPos / kCharsPerLine;
			if (_scrollLine < _linesPerPage - 1)
				_scrollLine = _linesPerPage - 1;
			updateScrollBuffer();
		} else {
			_currentPos = _promptEndPos;
		}
		draw();
		break;
	case Common::KEYCODE_UP:
		historyScroll(+1);
		break;
	case Common::KEYCODE_DOWN:
		historyScroll(-1);
		break;
	case Common::KEYCODE_RIGHT:
		if (_currentPos < _promptEndPos)
			_currentPos++;
		draw();
		break;
	case Common::KEYCODE_LEFT:
		if (_currentPos > _promptStartPos)
			_currentPos--;
		draw();
		break;
	default:
		// These two characters close the console, so they cannot be typed into the input.
		if (ascii == '~' || ascii == '#') {
			slideUpAndClose();
		} else if (modifiers == Common::KBD_CTRL) {
			specialKeys(keycode);
		} else if ((ascii >= 32 && ascii <= 127) || (ascii >= 160 && ascii <= 255)) {
			if (_caretVisible)
				drawCaret(true);
			insertIntoPrompt((char)ascii);
			scrollToCurrent();
			draw();
		}
		break;
	}
	return true;
}

void ConsoleDialog::insertIntoPrompt(char c) {
	// Copying from the end backwards keeps each character from being overwritten before it has
	// moved. Inserting c into "abd" at index 2 moves d to 3, then writes c at 2.
	for (int i = _promptEndPos - 1; i >= _currentPos; i--)
		buffer(i + 1) = buffer(i);
	// Raised before printCharIntern, which may scroll the buffer and blank it from the end of the
	// input; with the old end, the last character would be lost.
	_promptEndPos++;
	printCharIntern(c);
}

void ConsoleDialog::specialKeys(int keycode) {
	switch (keycode) {
	case 'a':
		_currentPos = _promptStartPos;
		draw();
		break;
	case 'd':
		if (_currentPos < _promptEndPos) {
			killChar();
			draw();
		}
		break;
	case 'e':
		_currentPos = _promptEndPos;
		draw();
		break;
	case 'k':
		killLine();
		draw();
		break;
	case 'w':
		killLastWord();
		draw();
		break;
	default:
		break;
	}
}

void ConsoleDialog::drawInputRows() {
	// A deletion moves the rest of the input left, and an input longer than
	// one buffer line continues on the rows below the cursor's.
	const int top = lineInRow(0);
	int row = _currentPos / kCharsPerLine - top;
	if (row < 0)
		row = 0;
	for (const int last = _promptEndPos / kCharsPerLine - top; row <= last && row < _linesPerPage; row++)
		drawLine(row);
}

// Closes the gap at the cursor and blanks the freed last place. The cursor must lie before
// _promptEndPos, or the end would move in front of it; the callers see to that.
void ConsoleDialog::killChar() {
	for (int i = _currentPos; i < _promptEndPos; i++)
		buffer(i) = buffer(i + 1);
	buffer(_promptEndPos) = ' ';
	_promptEndPos--;
}

void ConsoleDialog::killLine() {
	for (int i = _currentPos; i < _promptEndPos; i++)
		buffer(i) = ' ';
	_promptEndPos = _currentPos;
}

// Steps back over spaces and then over one word, counting the characters in cnt. With the cursor
// at the end of "foo bar ", cnt becomes 4 and "foo " remains. Text after the cursor then moves
// left by cnt, and the places it leaves are blanked.
void ConsoleDialog::killLastWord() {
	int cnt = 0;
	bool space = true;
	while (_currentPos > _promptStartPos) {
		if (buffer(_currentPos - 1) == ' ') {
			if (!space)
				break;
		} else {
			space = false;
		}
		_currentPos--;
		cnt++;
	}

	for (int i = _currentPos; i < _promptEndPos; i++)
		buffer(i) = i + cnt < _promptEndPos ? buffer(i + cnt) : ' ';
	_promptEndPos -= cnt;
}

// The history is a ring: _historyIndex is the next slot to write, which holds the oldest entry
// once the ring is full. Longer lines are cut to fit a slot. Resetting _historyLine makes the next
// Up start from the newest entry.
void ConsoleDialog::addToHistory(const char *str) {
	strncpy(_history[_historyIndex], str, kLineBufferSize - 1);
	_history[_historyIndex][kLineBufferSize - 1] = '\0';
	_historyIndex = (_historyIndex + 1) % kHistorySize;
	_historyLine = 0;
	if (_historySize < kHistorySize)
		_historySize++;
}

void ConsoleDialog::historyScroll(int direction) {
	if (_historySize == 0)
		return;

	if (_historyLine == 0 && direction > 0) {
		// The live line is kept apart, so that a full history keeps its
		// oldest entry.
		const Common::String live = promptText(_promptEndPos);
		strncpy(_liveLine, live.c_str(), kLineBufferSize - 1);
		_liveLine[kLineBufferSize - 1] = '\0';
	}

	// 0 stands for the live line and 1 for the newest entry. A step outside the range leaves the
	// input untouched.
	const int line = _historyLine + direction;
	if (line < 0 || line > _historySize)
		return;
	_historyLine = line;

	if (_caretVisible)
		drawCaret(true);

	_currentPos = _promptStartPos;
	killLine();

	const char *text;
	if (_historyLine > 0)
		text = _history[(_historyIndex + _historySize - _historyLine) % _historySize];
	else
		text = _liveLine;

	for (int i = 0; text[i]; i++)
		insertIntoPrompt(text[i]);

	scrollToCurrent();
	draw();
}

void ConsoleDialog::nextLine() {
	const int line = _currentPos / kCharsPerLine;
	// The view follows if the cursor was on its bottom line; a view that was scrolled back stays
	// where it is.
	if (line == _scrollLine)
		_scrollLine++;
	_currentPos = (line + 1) * kCharsPerLine;
	updateScrollBuffer();
}

void ConsoleDialog::updateScrollBuffer() {
	const int lastchar = _promptEndPos > _currentPos ? _promptEndPos : _currentPos;
	const int line = lastchar / kCharsPerLine;
	const int numlines = line < _linesInBuffer ? line + 1 : _linesInBuffer;
	const int firstline = line - numlines + 1;
	if (firstline > _firstLineInBuffer) {
		// The oldest line is reused for the new last one.
		for (int i = lastchar; i < (line + 1) * kCharsPerLine; i++)
			buffer(i) = ' ';
		_firstLineInBuffer = firstline;
	}

	_scrollBar->_entryCount = numlines;
	// The bar's position is the top visible line counted from the oldest buffered one. In the same
	// example, with _scrollLine 300 and 20 lines per page, it is 236.
	_scrollBar->_currentPos = numlines + _scrollLine - line - _linesPerPage;
	_scrollBar->_entriesPerPage = _linesPerPage;
	_scrollBar->updateSlider();
}

void ConsoleDialog::scrollToCurrent() {
	// Follows the end of the input, not the cursor, and moves the view forward but not back.
	const int line = _promptEndPos / kCharsPerLine;
	if (line > _scrollLine) {
		_scrollLine = line;
		updateScrollBuffer();
	}
}

int ConsoleDialog::printf(const char *format, ...) {
	va_list argptr;
	va_start(argptr, format);
	const int count = this->vprintf(format, argptr);
	va_end(argptr);
	return count;
}

int ConsoleDialog::vprintf(const char *format, va_list argptr) {
	char buf[2048];
	// Output is cut to 2047 characters, and the returned count is that of the text printed, not of
	// the full formatted length.
	vsnprintf(buf, sizeof(buf), format, argptr);
	buf[sizeof(buf) - 1] = '\0';
	print(buf);
	return strlen(buf);
}

void ConsoleDialog::printCharIntern(int c) {
	if (c == '\n') {
		nextLine();
		return;
	}
	buffer(_currentPos) = (char)c;
	_currentPos++;
	// The cursor has just passed the end of the bottom visible line, so the view moves down by one
	// to keep it in sight.
	if ((_scrollLine + 1) * kCharsPerLine == _currentPos) {
		_scrollLine++;
		updateScrollBuffer();
	}
}

void ConsoleDialog::print(const char *str) {
	if (_caretVisible)
		drawCaret(true);
	while (*str)
		printCharIntern((byte)*str++);
	draw();
}

void ConsoleDialog::printChar(int c) {
	if (_caretVisible)
		drawCaret(true);
	// The line the character went into, also when it filled that line and
	// the next one starts.
	const int stored = _currentPos;
	printCharIntern(c);
	drawLine(stored / kCharsPerLine - lineInRow(0));
}

void ConsoleDialog::drawCaret(bool erase) {
	const int row = _currentPos / kCharsPerLine - lineInRow(0);
	// With the cursor outside the view, nothing is drawn and _caretVisible keeps its value.
	if (row < 0 || row >= _linesPerPage)
		return;

	const int x = _x + 1 + _leftPadding + (_currentPos % kCharsPerLine) * _charWidth;
	const int y = _y + 2 + _topPadding + row * _lineHeight;
	g_gui.theme()->drawCaret(Common::Rect(x, y, x + 1, y + _lineHeight), erase, Theme::kStateEnabled);
	_caretVisible = !erase;
}

void ConsoleDialog::slideUpAndClose() {
	// A slide already under way is not restarted. The actual close comes from handleTickle once
	// the window is off the screen.
	if (_slideMode == kNoSlideMode) {
		_slideTime = g_gui.getMillis();
		_slideMode = kUpSlideMode;
	}
}

void ConsoleDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd == kSetPositionCmd) {
		// Turns the bar's position back into the bottom line, the reverse of updateScrollBuffer:
		// 236 + 20 - 1 + 45 gives 300.
		const int newPos = (int)data + _linesPerPage - 1 + _firstLineInBuffer;
		if (newPos != _scrollLine) {
			_scrollLine = newPos;
			draw();
		}
		return;
	}
	Dialog::handleCommand(sender, cmd, data);
}

Common::String ConsoleDialog::bufferLine(int line) const {
	Common::String text;
	int end = kCharsPerLine;
	// Unused places hold spaces, so trailing spaces are dropped, printed ones included; a blank
	// line gives an empty string.
	while (end > 0 && buffer(line * kCharsPerLine + end - 1) == ' ')
		end--;
	for (int i = 0; i < end; i++)
		text += buffer(line * kCharsPerLine + i);
	return text;
}

Common::String ConsoleDialog::inputLine() const {
	// Before the first prompt the start is -1, which is no place in the buffer to read from.
	return _promptStartPos < 0 ? Common::String() : promptText(_promptEndPos);
}

} // End of namespace GUI
