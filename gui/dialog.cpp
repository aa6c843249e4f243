/*
 * Manages a window of widgets: opens and closes it, draws it and routes input to its widgets.
 * runModal() opens the dialog, runs the GUI loop and hands back the result. Mouse events arrive
 * relative to the dialog and are converted for the widget concerned. Three pointers into the
 * widget chain steer the routing: the widget under the mouse, the one with the focus and the one
 * that took the last press. A widget leaving the chain must go through removeWidget(), which
 * clears them.
 */
#include "gui/dialog.h"

#include "common/debug.h"
#include "common/system.h"
#include "gui/newgui.h"
#include "gui/widget.h"

#include <ctype.h>

namespace GUI {

Dialog::Dialog(int x, int y, int w, int h, bool dimsInactive)
	: GuiObject(x, y, w, h), _mouseWidget(0), _focusedWidget(0), _dragWidget(0), _visible(false),
	  _drawingHints(Theme::kHintFirstDraw | Theme::kHintSaveBackground), _result(0), _dimsInactive(dimsInactive) {
	// A dialog may read the clock or the theme before it opens: a message
	// box measures its lines in the theme's font for the screen it is on.
	followSystemAndScreen();
}

Dialog::Dialog(const Common::String &name, bool dimsInactive)
	: GuiObject(name), _mouseWidget(0), _focusedWidget(0), _dragWidget(0), _visible(false),
	  _drawingHints(Theme::kHintFirstDraw | Theme::kHintSaveBackground), _result(0), _dimsInactive(dimsInactive) {
	followSystemAndScreen();
}

void Dialog::followSystemAndScreen() {
	g_gui.followSystem();
	// The theme evaluated its layout and chose its fonts for one overlay
	// size; a dialog built for another one would read the wrong geometry.
	if (g_gui.themeOverlaySizeChanged()) {
		debug(2, "Theme forced to reload");
		g_gui.screenChanged();
	}
}

// open() resets the result to 0, so a dialog that closes without setting one answers 0; Escape
// gives -1.
int Dialog::runModal() {
	g_gui.followSystem();
	open();
	g_gui.runLoop();
	return _result;
}

void Dialog::open() {
	_result = 0;
	_visible = true;
	g_gui.openDialog(this);

	// The first widget in chain order that wants the focus gets it, so the order of the chain
	// decides where typing goes at first.
	for (Widget *w = _firstWidget; w; w = w->_next) {
		if (w->wantsFocus()) {
			_focusedWidget = w;
			w->_hasFocus = true;
			w->receivedFocusWidget();
			break;
		}
	}
}

void Dialog::close() {
	_visible = false;
	// The call names no dialog, so this one has to be the topmost when it closes.
	g_gui.closeTopDialog();

	// The widget under the mouse is told that the pointer left, as no further move would tell it
	// once the dialog is gone.
	if (_mouseWidget) {
		_mouseWidget->handleMouseLeft(0);
		_mouseWidget = 0;
	}
	releaseFocus();
}

void Dialog::relayout() {
	// drawDialog() clears this hint after one pass, so it is set again to have the background
	// drawn in full for the new layout.
	_drawingHints |= Theme::kHintFirstDraw;
	for (Widget *w = _firstWidget; w; w = w->_next) {
		w->relayout();
		w->setHints(Theme::kHintFirstDraw);
	}
	GuiObject::relayout();
}

void Dialog::releaseFocus() {
	if (_focusedWidget) {
		// The flag drops before the callback and the pointer after it, so a widget handling the
		// loss already sees itself without focus.
		_focusedWidget->_hasFocus = false;
		_focusedWidget->lostFocusWidget();
		_focusedWidget = 0;
	}
}

// w must not be null. A widget that already has the focus would lose and regain it, which
// handleMouseDown() avoids by checking first.
void Dialog::setFocusWidget(Widget *w) {
	releaseFocus();
	w->_hasFocus = true;
	w->receivedFocusWidget();
	_focusedWidget = w;
}

// Paints nothing itself; it only asks the GUI for a redraw.
void Dialog::draw() {
	g_gui.requestRedraw();
}

void Dialog::drawDialog() {
	if (!isVisible())
		return;

	g_gui.theme()->drawDialogBackground(Common::Rect(_x, _y, _x + _w, _y + _h), _drawingHints, Theme::kStateEnabled);
	_drawingHints &= ~Theme::kHintFirstDraw;

	for (Widget *w = _firstWidget; w; w = w->_next)
		w->draw();
}

void Dialog::handleMouseDown(int x, int y, int button, int clickCount) {
	Widget *w = findWidget(x, y);
	// Remembered so that the release and the moves until then reach the same widget, even when the
	// pointer has left it.
	_dragWidget = w;
	if (!w)
		return;

	if (w != _focusedWidget && w->wantsFocus())
		setFocusWidget(w);

	// Adding the dialog's origin gives screen coordinates: with the dialog at 100 and the widget
	// at 120, x = 30 becomes 130 and then 10 inside the widget.
	w->handleMouseDown(x + _x - w->getAbsoluteX(), y + _y - w->getAbsoluteY(), button, clickCount);
}

// A focused widget without kWidgetKeepsFocus holds the focus only while the button is down, and
// loses it before it sees the release.
void Dialog::handleMouseUp(int x, int y, int button, int clickCount) {
	if (_focusedWidget && !(_focusedWidget->getFlags() & kWidgetKeepsFocus))
		releaseFocus();

	Widget *w = _dragWidget;
	if (w)
		w->handleMouseUp(x + _x - w->getAbsoluteX(), y + _y - w->getAbsoluteY(), button, clickCount);

	_dragWidget = 0;
}

void Dialog::handleMouseWheel(int x, int y, int direction) {
	Widget *w = findWidget(x, y);
	if (!w)
		w = _focusedWidget;
	if (w)
		w->handleMouseWheel(x, y, direction);
}

// The focused widget has first claim on a key, then the button hotkeys, then Escape. Text typed
// into a field that handles its keys therefore triggers no button.
bool Dialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	if (_focusedWidget && _focusedWidget->handleKeyDown(ascii, keycode, modifiers))
		return true;

	if (ascii) {
		// The backends deliver Return as a carriage return; buttons that
		// answer Return carry a line feed as their hotkey.
		if (ascii == 13)
			ascii = 10;
		// toupper() is defined for byte values, so only the low byte is folded. 'o' (111) becomes
		// 79 and matches either case of the hotkey, while 0x16F becomes 0x14F and does not pass
		// for an 'O'.
		const int key = toupper(ascii & 0xFF) | (ascii & 0xFF00);
		for (Widget *w = _firstWidget; w; w = w->_next) {
			if (w->getType() != kButtonWidget)
				continue;
			ButtonWidget *button = static_cast<ButtonWidget *>(w);
			if (toupper(button->getHotkey()) == key) {
				// A press and a release at the button's own origin stand in for a real click.
				button->handleMouseDown(0, 0, 1, 1);
				button->handleMouseUp(0, 0, 1, 1);
				return true;
			}
		}
	}

	if (keycode == 27) {
		setResult(-1);
		close();
	}
	return false;
}

bool Dialog::handleKeyUp(uint16 ascii, int keycode, int modifiers) {
	if (_focusedWidget)
		_focusedWidget->handleKeyUp(ascii, keycode, modifiers);
	return false;
}

void Dialog::handleMouseMoved(int x, int y, int button) {
	Widget *w;

	// Without a drag, the focused widget follows the pointer even outside its own area, in its own
	// coordinates, which may then be negative.
	if (_focusedWidget && !_dragWidget) {
		w = _focusedWidget;
		const int wx = w->getAbsoluteX() - _x;
		const int wy = w->getAbsoluteY() - _y;

		const bool mouseInFocusedWidget = x >= wx && x < wx + w->getWidth() && y >= wy && y < wy + w->getHeight();
		if (mouseInFocusedWidget && _mouseWidget != w) {
			if (_mouseWidget)
				_mouseWidget->handleMouseLeft(button);
			_mouseWidget = w;
			w->handleMouseEntered(button);
		} else if (!mouseInFocusedWidget && _mouseWidget == w) {
			_mouseWidget = 0;
			w->handleMouseLeft(button);
		}

		w->handleMouseMoved(x - wx, y - wy, button);
	}

	// During a drag the pressed widget counts as the one under the mouse, so no other widget is
	// entered.
	w = _dragWidget ? _dragWidget : findWidget(x, y);

	// The old widget is told of the leaving before the new one of the entering, and neither is
	// told when nothing changed.
	if (_mouseWidget != w) {
		if (_mouseWidget)
			_mouseWidget->handleMouseLeft(button);
		if (w)
			w->handleMouseEntered(button);
		_mouseWidget = w;
	}

	if (w && (w->getFlags() & kWidgetTracksMouse))
		w->handleMouseMoved(x + _x - w->getAbsoluteX(), y + _y - w->getAbsoluteY(), button);
}

void Dialog::handleTickle() {
	if (_focusedWidget && (_focusedWidget->getFlags() & kWidgetWantsTickle))
		_focusedWidget->handleTickle();
}

void Dialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	if (cmd == kCloseCmd)
		close();
}

Widget *Dialog::findWidget(int x, int y) {
	return Widget::findWidgetInChain(_firstWidget, x, y);
}

Widget *Dialog::findWidgetByName(const Common::String &name) {
	return Widget::findWidgetInChainByName(_firstWidget, name);
}

// Unlinks the widget without deleting it or calling its focus and mouse callbacks. A widget that
// is not in the chain leaves the chain as it was.
void Dialog::removeWidget(Widget *widget) {
	if (widget == _mouseWidget)
		_mouseWidget = 0;
	if (widget == _focusedWidget)
		_focusedWidget = 0;
	if (widget == _dragWidget)
		_dragWidget = 0;

	if (_firstWidget == widget) {
		_firstWidget = widget->_next;
		return;
	}
	for (Widget *w = _firstWidget; w; w = w->_next) {
		if (w->_next == widget) {
			w->_next = widget->_next;
			return;
		}
	}
}

ButtonWidget *Dialog::addButton(GuiObject *boss, int x, int y, const Common::String &label, uint32 cmd, char hotkey) {
	int w, h;
	g_gui.getButtonSize(w, h);
	return new ButtonWidget(boss, x, y, w, h, label, cmd, hotkey);
}

} // End of namespace GUI
