/*
 * Runs a drop-down choice: the widget draws a label and a field, and a press on it opens a modal
 * list. The list reads the widget's entries, selected index and spacing directly as its friend,
 * but moves only a highlight of its own and hands that back as the dialog's result. Only after the
 * list has closed does the widget take over a new index and send its command. The list's mouse
 * handlers work relative to its corner, while drawing adds _x and _y.
 */
#include "gui/PopUpWidget.h"

#include "common/debug.h"
#include "common/system.h"
#include "gui/newgui.h"

namespace GUI {

// The pop-up's checks name its source the same way in every build folder.
static const char *const kSource = "gui/PopUpWidget";
// The narrowest lists whose rows, one pixel inside, are still the right way
// round: one column, and two.
static const int kMinListWidth = 3;
// In drawEntry() a list 4 wide has columns of 4 / 2 - 1 = 1 pixel, so the text runs from x + 1 to
// x + 1, empty but in order. At 3 the column is 0 wide and the right edge would fall left of the
// left one.
static const int kMinTwoColumnListWidth = 4;

enum {
	kReleaseClickDelay = 300, // ms
	kReleaseClickDistance = 3 // pixels
};

// Settles the whole geometry once: the selected row is laid over the field, a list as high as the
// screen is split into two columns, and the result is pushed back onto the screen. The press comes
// in screen coordinates and is made relative last, when _x and _y are final.
PopUpDialog::PopUpDialog(PopUpWidget *boss, int clickX, int clickY)
	: Dialog(0, 0, 16, 16, false), _popUpBoss(boss), _clickX(0), _clickY(0), _selection(boss->_selectedItem),
	  _openTime(0), _twoColumns(false), _entriesPerColumn(1), _leftPadding(boss->_leftPadding) {
	const int rowHeight = g_gui.theme()->getFontHeight() + 2;
	const int screenW = g_system->getOverlayWidth();
	const int screenH = g_system->getOverlayHeight();
	const int count = boss->_entries.size();

	_x = _popUpBoss->getAbsoluteX() + _popUpBoss->_labelWidth + _popUpBoss->_labelSpacing;
	// With nothing selected the index is -1, which starts the list one row below the field's top.
	_y = _popUpBoss->getAbsoluteY() - rowHeight * _popUpBoss->_selectedItem;
	int h = rowHeight * count + 2;
	int w = _popUpBoss->_w - g_gui.theme()->getFontHeight() - _popUpBoss->_labelWidth - _popUpBoss->_labelSpacing;

	if (h >= screenH) {
		_twoColumns = true;
		// Rounds up, so the left column takes the odd entry: 7 entries give 4 on the left and 3 on
		// the right.
		_entriesPerColumn = count / 2 + (count & 1);
		h = rowHeight * _entriesPerColumn + 2;

		int maxWidth = 0;
		for (int i = 0; i < count; i++) {
			const int width = g_gui.theme()->getStringWidth(_popUpBoss->_entries[i].name);
			if (width > maxWidth)
				maxWidth = width;
		}
		w = 2 * maxWidth + 11;

		// The selected entry is in the right column, so the list moves left by half its width and
		// the row is counted from that column's top.
		if (_popUpBoss->_selectedItem >= _entriesPerColumn) {
			_x -= w / 2;
			_y = _popUpBoss->getAbsoluteY() - rowHeight * (_popUpBoss->_selectedItem - _entriesPerColumn);
		}

		if (w >= screenW)
			w = screenW - 1;
		if (_x < 0)
			_x = 0;
		if (_x + w >= screenW)
			_x = screenW - 1 - w;
	}

	// Two columns can still be too high. Cutting to screenH - 1 also keeps the correction at the
	// bottom edge from making _y negative.
	if (h >= screenH)
		h = screenH - 1;
	if (_y < 0)
		_y = 0;
	else if (_y + h >= screenH)
		_y = screenH - 1 - h;

	// Rows are drawn one pixel inside the list, in one or two columns: a
	// theme's label spacing can leave less room than that.
	const int minWidth = _twoColumns ? kMinTwoColumnListWidth : kMinListWidth;
	if (w < minWidth) {
		warning("Assertion failed isValidRect() (%s, %d)", kSource, __LINE__);
		w = minWidth;
	}
	_w = w;
	_h = h;

	_clickX = clickX - _x;
	_clickY = clickY - _y;
	_openTime = 0;
}

void PopUpDialog::drawDialog() {
	g_gui.theme()->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), 0x0023, Theme::kBackgroundPlain,
	                                    Theme::kStateEnabled);

	const int count = _popUpBoss->_entries.size();
	for (int i = 0; i < count; i++)
		drawEntry(i, i == _selection);

	// The clock for the quick-click test starts at the first drawing; redraws leave a time that is
	// already set alone.
	if (_openTime == 0)
		_openTime = g_gui.getMillis();
}

void PopUpDialog::handleMouseUp(int x, int y, int button, int clickCount) {
	// A quick click leaves the list open for a second one; a release after
	// a drag, or any later release, picks what is highlighted.
	const int dx = x - _clickX;
	const int dy = y - _clickY;
	// Compares squares, so no root is needed: an offset of (2, 2) gives 8 and counts as the same
	// place, (3, 1) gives 10 and does not.
	if (dx * dx + dy * dy <= kReleaseClickDistance * kReleaseClickDistance && isMouseDown()) {
		_clickX = -1;
		_clickY = -1;
		// This value makes isMouseDown() false from now on, so the next release picks however soon
		// or near it comes.
		_openTime = (uint32)-1;
		return;
	}
	_clickX = -1;
	_clickY = -1;
	_openTime = (uint32)-1;
	setResult(_selection);
	close();
}

// Looks at the clock and not at the button: true up to 300 ms after the first drawing, as long as
// no release has set the time to -1.
bool PopUpDialog::isMouseDown() {
	return _openTime != (uint32)-1 && g_gui.getMillis() - _openTime <= kReleaseClickDelay;
}

void PopUpDialog::handleMouseWheel(int x, int y, int direction) {
	if (direction < 0)
		highlightPrevious();
	else if (direction > 0)
		highlightNext();
}

// Off the list or on a separator the highlight returns to the widget's present selection, so a
// release there changes nothing.
void PopUpDialog::handleMouseMoved(int x, int y, int button) {
	int item = entryAt(x, y);
	if (item >= 0 && _popUpBoss->_entries[item].name.empty())
		item = -1;
	if (item == -1)
		item = _popUpBoss->_selectedItem;
	highlightEntry(item);
}

bool PopUpDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	const int count = _popUpBoss->_entries.size();
	switch (keycode) {
	case 27:
		setResult(-1);
		close();
		break;
	case 10:
	case 13:
		setResult(_selection);
		close();
		break;
	case 273:
		highlightPrevious();
		break;
	case 274:
		highlightNext();
		break;
	case 278:
		if (count > 0)
			highlightEntry(0);
		break;
	case 279:
		// An empty list gives -1 here, which highlightEntry() takes as no highlight.
		highlightEntry(count - 1);
		break;
	default:
		break;
	}
	return true;
}

// Returns the entry under a point relative to the list, or -1. With rows 12 high, y = 13 gives 11
// / 12 = 0 and y = 14 gives 1; the top two pixels truncate to row 0 as well.
int PopUpDialog::entryAt(int x, int y) const {
	if (x < 0 || x >= _w || y < 0 || y >= _h)
		return -1;
	const int rowHeight = g_gui.theme()->getFontHeight() + 2;
	int entry = (y - 2) / rowHeight;
	if (_twoColumns && x > _w / 2) {
		entry += _entriesPerColumn;
		if (entry >= (int)_popUpBoss->_entries.size())
			return -1;
	}
	// Below the last row (only in the one-column list, whose height can
	// be cut to the screen).
	if (entry >= (int)_popUpBoss->_entries.size())
		return -1;
	return entry;
}

// Repaints just the row that loses the highlight and the row that gains it; -1 stands for no row
// on either side.
void PopUpDialog::highlightEntry(int item) {
	if (item == _selection)
		return;
	if (_selection >= 0)
		drawEntry(_selection, false);
	_selection = item;
	if (item >= 0)
		drawEntry(item, true);
}

// Steps over separators and stops at the top without wrapping: if only separators lie above, the
// highlight stays. Without a highlight it starts from the last entry.
void PopUpDialog::highlightPrevious() {
	if (_selection < 0) {
		highlightEntry(_popUpBoss->_entries.size() - 1);
	} else if (_selection > 0) {
		int item = _selection;
		do {
			item--;
		} while (item >= 0 && _popUpBoss->_entries[item].name.empty());
		if (item >= 0)
			highlightEntry(item);
	}
}

void PopUpDialog::highlightNext() {
	const int lastItem = _popUpBoss->_entries.size() - 1;
	if (_selection < 0) {
		if (lastItem >= 0)
			highlightEntry(0);
	} else if (_selection < lastItem) {
		int item = _selection;
		do {
			item++;
		} while (item <= lastItem && _popUpBoss->_entries[item].name.empty());
		if (item <= lastItem)
			highlightEntry(item);
	}
}

void PopUpDialog::drawEntry(int entry, bool hilite) {
	if (entry < 0)
		error("Assertion failed entry >= 0 (%s, %d)", kSource, __LINE__);
	const int rowHeight = g_gui.theme()->getFontHeight() + 2;
	int x, y, w;

	int row = entry;
	if (_twoColumns) {
		const int count = _popUpBoss->_entries.size();
		// Has to round as the constructor does for _entriesPerColumn, which entryAt() uses, or the
		// mouse would hit other entries than those drawn.
		const int perColumn = count / 2 + (count & 1);
		w = _w / 2 - 1;
		if (entry >= perColumn) {
			x = _x + _w / 2 + 1;
			row = entry - perColumn;
		} else {
			x = _x + 1;
		}
	} else {
		x = _x + 1;
		w = _w - 2;
	}
	y = _y + 1 + rowHeight * row;

	const Common::String &name = _popUpBoss->_entries[entry].name;
	if (name.empty()) {
		g_gui.theme()->drawLineSeparator(Common::Rect(x, y, x + w, y + rowHeight), Theme::kStateEnabled);
	} else {
		g_gui.theme()->drawText(Common::Rect(x + 1, y + 2, x + w, y + 2 + rowHeight), name,
		                        hilite ? Theme::kStateHighlighted : Theme::kStateEnabled, Theme::kTextAlignLeft, false,
		                        _leftPadding, true, Theme::kFontStyleBold);
	}
}

PopUpWidget::PopUpWidget(GuiObject *boss, const Common::String &name, const Common::String &label, uint labelWidth)
	: Widget(boss, name), CommandSender(boss), _selectedItem(-1), _label(label), _labelWidth(labelWidth),
	  _leftPadding(0), _labelSpacing(0) {
	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetKeepsFocus;
	setHints(Theme::kHintSaveBackground);
	_type = kPopUpWidget;

	// Measured in bold because drawWidget() draws the label in bold; a width given by the caller
	// is kept.
	if (!_label.empty() && _labelWidth == 0)
		_labelWidth = g_gui.theme()->getStringWidth(_label, Theme::kFontStyleBold);
}

void PopUpWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	if (!isEnabled())
		return;

	PopUpDialog popupDialog(this, x + getAbsoluteX(), y + getAbsoluteY());
	// Blocks until the list closes, which is why the list can live on the stack.
	const int newSel = popupDialog.runModal();
	// A cancelled list gives -1; that and a pick of the present entry send no command.
	if (newSel != -1 && _selectedItem != newSel) {
		_selectedItem = newSel;
		sendCommand(kPopUpItemSelectedCmd, _entries[_selectedItem].tag);
	}
	g_gui.dropTopDragWidget();
}

void PopUpWidget::handleMouseEntered(int button) {
	setFlags(kWidgetHighlighted);
	draw();
}

void PopUpWidget::handleMouseLeft(int button) {
	clearFlags(kWidgetHighlighted);
	draw();
}

void PopUpWidget::relayout() {
	LayoutEvaluator *ev = g_gui.evaluator();
	// Used as the theme gives them: the field is an ordered rectangle.
	_leftPadding = ev->getMargin("PopUpWidget.leftPadding");
	_labelSpacing = ev->getMargin("PopUpWidget.labelSpacing");
	Widget::relayout();
}

void PopUpWidget::appendEntry(const Common::String &entry, uint32 tag) {
	Entry e;
	e.name = entry;
	e.tag = tag;
	_entries.push_back(e);
}

void PopUpWidget::clearEntries() {
	_entries.clear();
	// The old index would point past the emptied array.
	_selectedItem = -1;
}

// An index outside the entries clears the selection. No command is sent and nothing is redrawn.
void PopUpWidget::setSelected(int item) {
	if (item != _selectedItem) {
		if (item >= 0 && item < (int)_entries.size())
			_selectedItem = item;
		else
			_selectedItem = -1;
	}
}

// The first entry with the tag wins; an unknown tag leaves the selection as it was.
void PopUpWidget::selectByTag(uint32 tag) {
	for (uint item = 0; item < _entries.size(); ++item) {
		if (_entries[item].tag == tag) {
			setSelected(item);
			return;
		}
	}
}

void PopUpWidget::drawWidget(bool hilite) {
	Theme *theme = g_gui.theme();
	const int fontHeight = theme->getFontHeight();

	if (_labelWidth != 0) {
		theme->drawText(Common::Rect(_x + 2, _y + 3, _x + 2 + _labelWidth, _y + 3 + fontHeight), _label,
		                isEnabled() ? Theme::kStateEnabled : Theme::kStateDisabled, Theme::kTextAlignRight, false, 0,
		                true, Theme::kFontStyleBold);
	}

	Common::String sel;
	if (_selectedItem >= 0)
		sel = _entries[_selectedItem].name;
	theme->drawPopUpWidget(orderedRect(_x + _labelWidth + _labelSpacing, _y, _x + _w, _y + _h), sel, _leftPadding,
	                       controlState(this, hilite), Theme::kTextAlignLeft);
}

} // End of namespace GUI
