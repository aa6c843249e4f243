/*
 * Turns keys into changes of the text and the caret, and ticks of the GUI loop into blinking.
 * handleKeyDown() changes _editString and _caretPos, has the widget drawn and then shows the caret
 * again. Positions in the text count characters, while _editScrollOffset counts pixels;
 * getCaretOffset() converts between the two for drawing and scrolling.
 */
#include "gui/editable.h"

#include "common/debug.h"
#include "gui/newgui.h"

namespace GUI {

enum {
	kCaretBlinkTime = 300 // ms
};

EditableWidget::EditableWidget(GuiObject *boss, int x, int y, int w, int h)
	: Widget(boss, x, y, w, h), _caretVisible(false), _caretTime(0), _caretPos(0), _editScrollOffset(0),
	  _font(Theme::kFontStyleBold) {
}

EditableWidget::EditableWidget(GuiObject *boss, const Common::String &name)
	: Widget(boss, name), _caretVisible(false), _caretTime(0), _caretPos(0), _editScrollOffset(0),
	  _font(Theme::kFontStyleBold) {
}

// A text wider than the edit area is scrolled to its end: 150 pixels of text in an area of 100
// give an offset of 50, while 60 pixels would give -40 and stay at 0.
void EditableWidget::relayout() {
	Widget::relayout();
	_editScrollOffset = g_gui.theme()->getStringWidth(_editString, _font) - getEditRect().width();
	if (_editScrollOffset < 0)
		_editScrollOffset = 0;
}

void EditableWidget::setEditString(const Common::String &str) {
	_editString = str;
	_caretPos = _editString.size();
}

bool EditableWidget::tryInsertChar(byte c, int pos) {
	if ((c >= 32 && c <= 127) || c >= 160) {
		_editString.insertChar(c, pos);
		return true;
	}
	return false;
}

void EditableWidget::handleTickle() {
	const uint32 time = g_gui.getMillis();
	// drawCaret() flips _caretVisible, so passing the current state erases a shown caret and draws
	// a hidden one.
	if (_caretTime < time) {
		_caretTime = time + kCaretBlinkTime;
		drawCaret(_caretVisible);
	}
}

bool EditableWidget::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	bool handled = true;
	bool dirty = false;
	bool forcecaret = false;

	// The caret is erased before anything moves, because drawCaret() finds its place from the
	// current _caretPos and scroll offset.
	if (_caretVisible)
		drawCaret(true);

	switch (keycode) {
	case 10:
	case 13:
		endEditMode();
		dirty = true;
		break;
	case 27:
		abortEditMode();
		dirty = true;
		break;
	case 8:
		if (_caretPos > 0) {
			_caretPos--;
			_editString.deleteChar(_caretPos);
			dirty = true;
		}
		forcecaret = true;
		break;
	case 127:
		if (_caretPos < (int)_editString.size()) {
			_editString.deleteChar(_caretPos);
			dirty = true;
		}
		forcecaret = true;
		break;
	case 276:
		if (_caretPos > 0)
			dirty = setCaretPos(_caretPos - 1);
		// The caret moved: the text is drawn again in any case.
		dirty = true;
		forcecaret = true;
		break;
	case 275:
		if (_caretPos < (int)_editString.size())
			dirty = setCaretPos(_caretPos + 1);
		dirty = true;
		forcecaret = true;
		break;
	case 278:
		// setCaretPos() answers true when the text had to scroll to the caret; otherwise showing
		// the caret at its new place is enough.
		dirty = setCaretPos(0);
		forcecaret = true;
		break;
	case 279:
		dirty = setCaretPos(_editString.size());
		forcecaret = true;
		break;
	default:
		if (tryInsertChar((byte)ascii, _caretPos)) {
			_caretPos++;
			dirty = true;
			forcecaret = true;
		} else {
			handled = false;
		}
	}

	if (dirty)
		draw();
	if (forcecaret)
		restartCaretBlink();

	return handled;
}

int EditableWidget::getCaretOffset() const {
	int caretpos = 0;
	for (int i = 0; i < _caretPos; i++)
		caretpos += g_gui.theme()->getCharWidth(_editString[i], _font);
	return caretpos - _editScrollOffset;
}

void EditableWidget::drawCaret(bool erase) {
	if (!isVisible() || !_boss->isVisible())
		return;

	const Common::Rect editRect = getEditRect();
	const int x = editRect.left + getCaretOffset();
	const int y = editRect.top + 1;
	if (y < 0 || y + editRect.height() - 2 >= _h)
		return;

	const int left = getAbsoluteX() + x;
	const int top = getAbsoluteY() + y;
	g_gui.theme()->drawCaret(Common::Rect(left, top, left + 1, top + editRect.height() - 2), erase, Theme::kStateEnabled);
	_caretVisible = !erase;
}

void EditableWidget::restartCaretBlink() {
	_caretTime = g_gui.getMillis() + kCaretBlinkTime;
	_caretVisible = true;
	drawCaret(false);
}

bool EditableWidget::setCaretPos(int newPos) {
	assert(newPos >= 0 && newPos <= (int)_editString.size());
	_caretPos = newPos;
	return scrollToCaret();
}

bool EditableWidget::scrollToCaret() {
	const int caretpos = getCaretOffset();
	const int editWidth = getEditRect().width();

	if (caretpos < 0) {
		_editScrollOffset += caretpos;
		return true;
	}
	// With an area of 100 and a caret at 108 the offset grows by 8, which puts the caret at the
	// right edge.
	if (caretpos >= editWidth) {
		_editScrollOffset += caretpos - editWidth;
		return true;
	}
	// A text that got shorter may end before the right edge: 120 pixels scrolled by 40 fill 80 of
	// 100, so the offset drops to 20.
	if (_editScrollOffset > 0) {
		const int strWidth = g_gui.theme()->getStringWidth(_editString, _font);
		if (strWidth - _editScrollOffset < editWidth) {
			_editScrollOffset = strWidth - editWidth;
			if (_editScrollOffset < 0)
				_editScrollOffset = 0;
		}
	}
	return false;
}

} // End of namespace GUI
