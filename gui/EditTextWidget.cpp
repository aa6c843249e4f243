#include "gui/EditTextWidget.h"

#include "common/system.h"
#include "gui/newgui.h"

#include <ctype.h>

namespace GUI {

EditTextWidget::EditTextWidget(GuiObject *boss, int x, int y, int w, int h, const Common::String &text)
	: EditableWidget(boss, x, y - 1, w, h + 2), _leftPadding(0), _rightPadding(0) {
	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetWantsTickle | kWidgetKeepsFocus;
	_type = kEditTextWidget;
	setEditString(text);
}

EditTextWidget::EditTextWidget(GuiObject *boss, const Common::String &name, const Common::String &text)
	: EditableWidget(boss, name), _leftPadding(0), _rightPadding(0) {
	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetWantsTickle | kWidgetKeepsFocus;
	_type = kEditTextWidget;
	setHints(Theme::kHintShadow);
	setEditString(text);
}

void EditTextWidget::setEditString(const Common::String &str) {
	EditableWidget::setEditString(str);
	_backupString = str;
}

void EditTextWidget::relayout() {
	LayoutEvaluator *ev = g_gui.evaluator();
	const int overlayW = g_system->getOverlayWidth();
	_leftPadding = ev->getVarInRange("EditTextWidget.leftPadding", 0, 0, overlayW);
	_rightPadding = ev->getVarInRange("EditTextWidget.rightPadding", 0, 0, overlayW);
	_font = (Theme::FontStyle)ev->getVarInRange("EditTextWidget.font", (int)Theme::kFontStyleNormal,
	                                            (int)Theme::kFontStyleBold, (int)Theme::kFontStyleFixedItalic);
	EditableWidget::relayout();
}

void EditTextWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	if (_caretVisible)
		drawCaret(true);

	x += _editScrollOffset;

	int width = 0;
	uint i;
	for (i = 0; i < _editString.size(); ++i) {
		width += g_gui.theme()->getCharWidth(_editString[i], _font);
		if (width >= x)
			break;
	}
	if (setCaretPos(i))
		draw();
}

void EditTextWidget::drawWidget(bool hilite) {
	g_gui.theme()->drawWidgetBackground(Common::Rect(_x, _y, _x + _w, _y + _h), _hints, Theme::kBackgroundEditText,
	                                    Theme::kStateEnabled);

	scrollToCaret();
	const int left = _x + _leftPadding + 2;
	g_gui.theme()->drawText(orderedRect(left, _y + 2, left + getEditRect().width(), _y + _h - 2), _editString,
	                        Theme::kStateEnabled, Theme::kTextAlignLeft, false, -_editScrollOffset, false, _font);
}

Common::Rect EditTextWidget::getEditRect() const {
	// Paddings wider than the field, or a field too low, leave an empty
	// edit area rather than one turned inside out.
	const int left = 2 + _leftPadding;
	const int right = _w - 2 - _leftPadding - _rightPadding;
	const int bottom = _h - 1;
	return orderedRect(left, 1, right, bottom);
}

void EditTextWidget::lostFocusWidget() {
	_backupString = _editString;
	drawCaret(true);
}

void EditTextWidget::endEditMode() {
	releaseFocus();
}

void EditTextWidget::abortEditMode() {
	setEditString(_backupString);
	releaseFocus();
}

bool DomainEditTextWidget::tryInsertChar(byte c, int pos) {
	if (isalnum(c) || c == '-' || c == '_') {
		_editString.insertChar(c, pos);
		return true;
	}
	return false;
}

} // End of namespace GUI
