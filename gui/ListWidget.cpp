#include "gui/ListWidget.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "gui/ScrollBarWidget.h"
#include "gui/newgui.h"

#include <ctype.h>
#include <stdio.h>

namespace GUI {

enum {
	kQuickSelectDelay = 300 // ms
};

// The list's checks name its source the same way in every build folder.
static const char *const kSource = "gui/ListWidget";

// The platform feature that shows an on-screen keyboard.
static const OSystem::Feature kVirtualKeyboardFeature = (OSystem::Feature)2;

ListWidget::ListWidget(GuiObject *boss, const Common::String &name)
	: EditableWidget(boss, name), CommandSender(boss), _editable(true), _editMode(false), _numberingMode(1),
	  _currentPos(0), _entriesPerPage(0), _selectedItem(-1), _scrollBar(0), _currentKeyDown(0), _quickSelectTime(0),
	  _hlLeftPadding(0), _hlRightPadding(0), _leftPadding(0), _topPadding(0), _bottomPadding(0), _scrollBarWidth(0) {
	relayout();

	_scrollBar = new ScrollBarWidget(this, _w - _scrollBarWidth, 0, _scrollBarWidth, _h);
	_scrollBar->setTarget(this);

	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetWantsTickle | kWidgetKeepsFocus;
	setHints(Theme::kHintSaveBackground | Theme::kHintShadow);
	_type = kListWidget;
}

ListWidget::~ListWidget() {
}

Widget *ListWidget::findWidget(int x, int y) {
	if (x >= _w - _scrollBarWidth)
		return _scrollBar;
	return this;
}

void ListWidget::setSelected(int item) {
	if (!(item >= -1 && item < (int)_list.size()))
		error("Assertion failed item >= -1 && item < (int)_list.size() (%s, %d)", kSource, __LINE__);

	if (isEnabled() && _selectedItem != item) {
		if (_editMode)
			abortEditMode();

		_selectedItem = item;
		sendCommand(kListSelectionChangedCmd, _selectedItem);

		_currentPos = _selectedItem - _entriesPerPage / 2;
		scrollToSelection();
		draw();
	}
}

void ListWidget::setList(const StringList &list) {
	if (_editMode && _caretVisible)
		drawCaret(true);
	_list = list;
	const int size = list.size();
	if (_currentPos >= size)
		_currentPos = size - 1;
	if (_currentPos < 0)
		_currentPos = 0;
	_selectedItem = -1;
	_editMode = false;
	g_system->setFeatureState(kVirtualKeyboardFeature, false);
	updateScrollBar();
}

void ListWidget::scrollTo(int item) {
	const int size = _list.size();
	if (item >= size)
		item = size - 1;
	if (item < 0)
		item = 0;

	if (_currentPos != item) {
		_currentPos = item;
		updateScrollBar();
	}
}

void ListWidget::updateScrollBar() {
	if (!_scrollBar)
		return;
	_scrollBar->_entryCount = _list.size();
	_scrollBar->_entriesPerPage = _entriesPerPage;
	_scrollBar->_currentPos = _currentPos;
	_scrollBar->updateSlider();
}

void ListWidget::scrollToSelection() {
	if (_selectedItem < _currentPos)
		_currentPos = _selectedItem;
	else if (_selectedItem >= _currentPos + _entriesPerPage)
		_currentPos = _selectedItem - _entriesPerPage + 1;

	const int size = _list.size();
	if (_currentPos < 0 || _entriesPerPage > size)
		_currentPos = 0;
	else if (_currentPos + _entriesPerPage > size)
		_currentPos = size - _entriesPerPage;

	if (_scrollBar) {
		_scrollBar->_currentPos = _currentPos;
		_scrollBar->updateSlider();
	}
}

int ListWidget::itemAt(int x, int y) const {
	if (y < _topPadding)
		return -1;
	const int rowHeight = g_gui.theme()->getFontHeight() + 2;
	const int item = (y - _topPadding) / rowHeight + _currentPos;
	if (item >= _currentPos && item < _currentPos + _entriesPerPage && item < (int)_list.size())
		return item;
	return -1;
}

void ListWidget::handleTickle() {
	if (_editMode)
		EditableWidget::handleTickle();
}

void ListWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	if (!isEnabled())
		return;

	const int newSelectedItem = itemAt(x, y);
	if (newSelectedItem != -1 && _selectedItem != newSelectedItem) {
		if (_editMode)
			abortEditMode();
		_selectedItem = newSelectedItem;
		sendCommand(kListSelectionChangedCmd, _selectedItem);
	}
	draw();
}

void ListWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	if (clickCount == 2 && itemAt(x, y) == _selectedItem && _selectedItem >= 0)
		sendCommand(kListItemDoubleClickedCmd, _selectedItem);
}

void ListWidget::handleMouseWheel(int x, int y, int direction) {
	_scrollBar->handleMouseWheel(x, y, direction);
}

bool ListWidget::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	bool handled = true;
	const int oldSelectedItem = _selectedItem;
	const int size = _list.size();

	if (_editMode) {
		handled = EditableWidget::handleKeyDown(ascii, keycode, modifiers);
	} else if (isprint((byte)ascii)) {
		const uint32 time = g_gui.getMillis();
		if (_quickSelectTime < time)
			_quickSelectStr = (char)(byte)ascii;
		else
			_quickSelectStr += (char)(byte)ascii;
		_quickSelectTime = time + kQuickSelectDelay;

		// Assumes a sorted list: the first item that matches the typed
		// letters, or else the first that sorts after them.
		int bestMatch = 0;
		for (int i = 0; i < size; ++i) {
			const char *item = _list[i].c_str();
			const char *typed = _quickSelectStr.c_str();
			int match = 0;
			while (*item && *typed && toupper((byte)*item) == toupper((byte)*typed)) {
				item++;
				typed++;
				match++;
			}
			const bool stop = !*typed || (*item && toupper((byte)*item) >= toupper((byte)*typed));
			if (match > bestMatch || stop) {
				_selectedItem = i;
				bestMatch = match;
				if (stop)
					break;
			}
		}
		scrollToSelection();
	} else {
		switch (keycode) {
		case 10:
		case 13:
			if (_selectedItem >= 0) {
				if (_editable && _currentKeyDown != 10 && _currentKeyDown != 13) {
					startEditMode();
					draw();
				} else {
					sendCommand(kListItemActivatedCmd, _selectedItem);
				}
			}
			break;
		case 273: // up
			if (_selectedItem > 0)
				_selectedItem--;
			break;
		case 274: // down
			if (_selectedItem < size - 1)
				_selectedItem++;
			break;
		case 280: // page up
			// A list too short for one whole row has no rows: a page then
			// moves by nothing rather than backwards, out of the list.
			_selectedItem -= MAX(_entriesPerPage - 1, 0);
			if (_selectedItem < 0)
				_selectedItem = 0;
			break;
		case 281: // page down
			_selectedItem += MAX(_entriesPerPage - 1, 0);
			if (_selectedItem >= size)
				_selectedItem = size - 1;
			break;
		case 278: // home
			_selectedItem = 0;
			break;
		case 279: // end
			_selectedItem = size - 1;
			break;
		default:
			handled = false;
		}

		// An empty list has nothing to select: Home and Page Up leave it
		// without a selection.
		if (size == 0)
			_selectedItem = -1;

		scrollToSelection();
	}

	if (_selectedItem != oldSelectedItem) {
		draw();
		sendCommand(kListSelectionChangedCmd, _selectedItem);
		_scrollBar->draw();
	}

	_currentKeyDown = keycode;
	return handled;
}

bool ListWidget::handleKeyUp(uint16 ascii, int keycode, int modifiers) {
	if (keycode == _currentKeyDown)
		_currentKeyDown = 0;
	return true;
}

void ListWidget::lostFocusWidget() {
	_editMode = false;
	g_system->setFeatureState(kVirtualKeyboardFeature, false);
	drawCaret(true);
	draw();
}

void ListWidget::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd == kSetPositionCmd && _currentPos != (int)data) {
		_currentPos = data;
		draw();
	}
}

int ListWidget::numberLabelWidth() const {
	char temp[32];
	snprintf(temp, sizeof(temp), "%2d. ", (int)_list.size() - 1 + _numberingMode);
	return g_gui.theme()->getStringWidth(temp);
}

void ListWidget::drawWidget(bool hilite) {
	Theme *theme = g_gui.theme();
	const int fontHeight = theme->getFontHeight();
	const int size = _list.size();

	theme->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), _hints, Theme::kBackgroundBorder,
	                            Theme::kStateEnabled);

	const Common::Rect r(getEditRect());
	for (int i = 0, pos = _currentPos; i < _entriesPerPage && pos < size; i++, pos++) {
		const int y = _y + _topPadding + i * (fontHeight + 2);
		bool inverted = false;

		if (_selectedItem == pos) {
			if (_hasFocus)
				inverted = true;
			else
				theme->drawWidgetBackground(orderedRect(_x, y - 1, _x + _w - 1, y + fontHeight + 1), _hints,
				                            Theme::kBackgroundSmallBorder, Theme::kStateEnabled);
		}

		int pad = _leftPadding;
		if (_numberingMode >= 0) {
			char temp[32];
			snprintf(temp, sizeof(temp), "%2d. ", pos + _numberingMode);
			// Ordered: the list's entries or numbering may have changed
			// since the padding was limited to the widest label.
			theme->drawText(orderedRect(_x, y, _x + r.left + _leftPadding, y + fontHeight), temp, Theme::kStateEnabled,
			                Theme::kTextAlignLeft, inverted, _leftPadding, true);
			pad = 0;
		}

		int width;
		if (_selectedItem == pos && _editMode) {
			scrollToCaret();
			width = _w - r.left - _hlRightPadding - _leftPadding;
			theme->drawText(orderedRect(_x + r.left, y, _x + r.left + width, y + fontHeight), _editString,
			                Theme::kStateEnabled, Theme::kTextAlignLeft, inverted, pad, true);
		} else {
			if (_selectedItem == pos) {
				width = _w - r.left - _hlRightPadding;
			} else {
				width = _w - r.left;
				const int textWidth = pad + theme->getStringWidth(_list[pos]);
				if (textWidth < width)
					width = textWidth;
			}
			const int drawWidth = width > _textWidth[i] ? width : _textWidth[i];
			theme->drawText(orderedRect(_x + r.left, y, _x + r.left + drawWidth, y + fontHeight), _list[pos],
			                Theme::kStateEnabled, Theme::kTextAlignLeft, inverted, pad, true);
		}
		_textWidth[i] = width;
	}
}

Common::Rect ListWidget::getEditRect() const {
	const int fontHeight = g_gui.theme()->getFontHeight();
	Common::Rect r = orderedRect(_hlLeftPadding, 0, _w - _hlLeftPadding - _hlRightPadding, fontHeight + 1);
	const int offset = (_selectedItem - _currentPos) * (fontHeight + 2) + _topPadding;
	r.top += offset;
	r.bottom += offset;

	if (_numberingMode >= 0) {
		r.left += _leftPadding + numberLabelWidth();
		if (r.right < r.left)
			r.right = r.left;
	}

	return r;
}

void ListWidget::startEditMode() {
	if (_editable && !_editMode && _selectedItem >= 0) {
		_editMode = true;
		setEditString(_list[_selectedItem]);
		draw();
		g_system->setFeatureState(kVirtualKeyboardFeature, true);
	}
}

void ListWidget::endEditMode() {
	if (!_editMode)
		return;
	_editMode = false;
	_list[_selectedItem] = _editString;
	g_system->setFeatureState(kVirtualKeyboardFeature, false);
	sendCommand(kListItemActivatedCmd, _selectedItem);
}

void ListWidget::abortEditMode() {
	if (_selectedItem < 0)
		error("Assertion failed _selectedItem >= 0 (%s, %d)", kSource, __LINE__);
	_editMode = false;
	g_system->setFeatureState(kVirtualKeyboardFeature, false);
}

void ListWidget::relayout() {
	Widget::relayout();

	LayoutEvaluator *ev = g_gui.evaluator();
	// A theme's paddings are used as given, below zero too: the rows and the
	// edit rectangle are ordered, and the theme clips what lies outside.
	_topPadding = ev->getMargin("ListWidget.topPadding");
	_bottomPadding = ev->getMargin("ListWidget.bottomPadding");
	_hlLeftPadding = ev->getMargin("ListWidget.hlLeftPadding");
	_hlRightPadding = ev->getMargin("ListWidget.hlRightPadding");
	// The number label spans the highlight padding, the label and the left
	// padding twice: a left padding that would make that span negative turns
	// the label's rectangle inside out, so it stops where the span is empty.
	int minLeftPadding = -kLayoutMarginLimit;
	if (_numberingMode >= 0) {
		const int span = _hlLeftPadding + numberLabelWidth();
		minLeftPadding = MAX(minLeftPadding, span >= 0 ? -(span / 2) : (1 - span) / 2);
	}
	_leftPadding = ev->getMargin("ListWidget.leftPadding", minLeftPadding);

	_scrollBarWidth = g_gui.getWidgetSize() == kBigWidgetSize ? 15 : 9;

	const int rowHeight = g_gui.theme()->getFontHeight() + 2;
	_entriesPerPage = (_h - _topPadding - _bottomPadding) / rowHeight;
	if (_entriesPerPage < 0)
		_entriesPerPage = 0;

	_textWidth.clear();
	for (int i = 0; i < _entriesPerPage; i++)
		_textWidth.push_back(0);

	if (_scrollBar) {
		_scrollBar->resize(_w - _scrollBarWidth, 0, _scrollBarWidth, _h);
		updateScrollBar();
		scrollToSelection();
	}
}

} // End of namespace GUI
