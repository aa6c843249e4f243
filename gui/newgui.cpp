#include "gui/newgui.h"

#include "common/config-file.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/util.h"
#include "gui/ThemeClassic.h"
#include "gui/ThemeModern.h"
#include "gui/dialog.h"

#include <string.h>

#include "graphics/cursorman.h"

DECLARE_SINGLETON(GUI::NewGui);

namespace GUI {

namespace {

enum {
	kDoubleClickDelay = 500, // ms
	kCursorAnimateDelay = 250 // ms
};

// White, white, light grey, dark grey: the cross of the manager's own
// cursor cycles through these.
const byte kGuiCursorPalette[] = {
	255, 255, 255, 0,
	255, 255, 255, 0,
	171, 171, 171, 0,
	87, 87, 87, 0
};

void pushCursor(const byte *image, uint w, uint h, int hotspotX, int hotspotY) {
	Graphics::CursorManager::instance().pushCursorPalette(kGuiCursorPalette, 0, 4);
	Graphics::CursorManager::instance().pushCursor(image, w, h, hotspotX, hotspotY, 255, 1);
}

void replaceCursor(const byte *image, uint w, uint h, int hotspotX, int hotspotY) {
	Graphics::CursorManager::instance().replaceCursor(image, w, h, hotspotX, hotspotY, 255, 1);
}

void popCursor() {
	Graphics::CursorManager::instance().popCursor();
	Graphics::CursorManager::instance().popCursorPalette();
}

void popCursorPaletteAndCursor() {
	Graphics::CursorManager::instance().popCursorPalette();
	Graphics::CursorManager::instance().popCursor();
}

void showMouse() {
	Graphics::CursorManager::instance().showMouse(true);
}

} // End of anonymous namespace

NewGui::NewGui()
	: _system(g_system), _theme(0), _needRedraw(false), _lastScreenChangeID(0), _stateIsSaved(false),
	  _useStdCursor(false), _cursorAnimateCounter(0), _cursorAnimateTimer(0), _themeChange(false), _themeOverlayWidth(0),
	  _themeOverlayHeight(0), _closedDialogs(0) {
	_lastScreenChangeID = _system->getScreenChangeCount();
	memset(_cursor, 0xFF, sizeof(_cursor));
	_lastClick.x = _lastClick.y = 0;
	_lastClick.time = 0;
	_lastClick.count = 0;

	Common::ConfigManager::instance().registerDefault("gui_theme", "default");
	Common::String style = Common::ConfigManager::instance().get("gui_theme");
	if (style.compareToIgnoreCase("default") == 0)
		style = "modern";

	if (!loadThemeStyle(style)) {
		warning("falling back to classic style");
		_theme = new ThemeClassic(_system, "classic");
		assert(_theme);
		if (!initTheme())
			error("Couldn't initialize classic theme");
	}

	_theme->resetDrawArea();
	_themeChange = false;
}

bool NewGui::loadThemeStyle(const Common::String &style) {
	// The new theme is made for the system there now.
	followSystem();
	Common::String oldTheme = _theme ? _theme->getStylefileName() : "";

	if (_theme)
		_theme->disable();
	dropOwnCursor();

	delete _theme;
	_theme = 0;

	if (style.compareToIgnoreCase("classic (builtin)") == 0) {
		_theme = new ThemeClassic(_system, style);
	} else {
		Common::String styleType;
		Common::ConfigFile cfg;
		if (Theme::isThemeConfigUsable(style, "", &styleType, &cfg)) {
			if (styleType.compareToIgnoreCase("classic") == 0)
				_theme = new ThemeClassic(_system, style, &cfg);
			else if (styleType.compareToIgnoreCase("modern") == 0)
				_theme = new ThemeModern(_system, style, &cfg);
			else
				warning("Unsupported theme type '%s'", styleType.c_str());
		} else {
			warning("Config '%s' is NOT usable for themes or not found", style.c_str());
		}
	}

	if (!_theme) {
		// The previous theme comes back, but the switch itself failed.
		if (!oldTheme.empty())
			restoreTheme(oldTheme);
		return false;
	}

	if (!initTheme()) {
		warning("Could not initialize your preferred theme");
		delete _theme;
		_theme = 0;
		restoreTheme(oldTheme);
		return false;
	}

	_theme->resetDrawArea();
	if (!oldTheme.empty())
		screenChanged();
	_themeChange = true;
	return true;
}

// The previous theme's files may have gone since it was loaded: then the
// built-in theme, which needs none, takes over, so that a GUI that had a
// theme never draws without one.
void NewGui::restoreTheme(const Common::String &style) {
	loadThemeStyle(style);
	if (_theme || style.empty())
		return;
	loadThemeStyle("classic (builtin)");
	if (_theme)
		screenChanged();
}

bool NewGui::setTheme(Theme *theme) {
	if (_theme)
		_theme->disable();
	dropOwnCursor();
	delete _theme;
	_theme = theme;
	if (!initTheme()) {
		delete _theme;
		_theme = 0;
		return false;
	}
	_theme->resetDrawArea();
	_themeChange = true;
	return true;
}

bool NewGui::initTheme() {
	rememberThemeOverlaySize();
	return _theme->init();
}

void NewGui::refreshTheme() {
	rememberThemeOverlaySize();
	_theme->refresh();
}

void NewGui::rememberThemeOverlaySize() {
	_themeOverlayWidth = _system->getOverlayWidth();
	_themeOverlayHeight = _system->getOverlayHeight();
}

bool NewGui::themeOverlaySizeChanged() const {
	return _themeOverlayWidth != _system->getOverlayWidth() || _themeOverlayHeight != _system->getOverlayHeight();
}

// The GUI is made once, on the system of its first dialog. A program keeps
// that system to the end; a test makes one for each game, and a dialog must
// draw on the one that is there now, not on a freed one.
void NewGui::followSystem() {
	if (!_dialogStack.empty() || _system == g_system)
		return;
	_system = g_system;
	_lastScreenChangeID = _system->getScreenChangeCount();
	if (_theme) {
		_theme->setSystem(_system);
		refreshTheme();
	}
}

void NewGui::openDialog(Dialog *dialog) {
	followSystem();
	_dialogStack.push(dialog);
	_needRedraw = true;

	if (_lastScreenChangeID != _system->getScreenChangeCount()) {
		_lastScreenChangeID = _system->getScreenChangeCount();
		refreshTheme();
		for (int i = 0; i < _dialogStack.size(); ++i)
			_dialogStack[i]->relayout();
	} else {
		// A dialog opened again takes up the layout of the theme there now,
		// and draws as for the first time.
		dialog->relayout();
	}
}

void NewGui::closeTopDialog() {
	if (_dialogStack.empty())
		return;
	_dialogStack.pop();
	_needRedraw = true;
	++_closedDialogs;
}

void NewGui::redraw() {
	_theme->clearAll();
	const int n = _dialogStack.size();
	if (n > 0)
		_theme->closeAllDialogs();

	for (int i = 0; i < n; ++i) {
		bool active;
		if (i == n - 1)
			active = _dialogStack[i]->_dimsInactive;
		else if (i == n - 2)
			active = !_dialogStack[n - 1]->_dimsInactive;
		else
			active = false;
		_theme->openDialog(active);
		_dialogStack[i]->drawDialog();
	}

	_theme->updateScreen();
}

void NewGui::screenChanged() {
	_lastScreenChangeID = _system->getScreenChangeCount();
	refreshTheme();
	for (int i = 0; i < _dialogStack.size(); ++i)
		_dialogStack[i]->relayout();
	redraw();
}

void NewGui::dropTopDragWidget() {
	if (!_dialogStack.empty())
		_dialogStack.top()->_dragWidget = 0;
}

int NewGui::getWidgetSize() {
	return evaluator()->getVar("widgetSize") == kBigWidgetSize ? kBigWidgetSize : kNormalWidgetSize;
}

void NewGui::getButtonSize(int &w, int &h) {
	const bool big = getWidgetSize() == kBigWidgetSize;
	w = big ? kBigButtonWidth : kButtonWidth;
	h = big ? kBigButtonHeight : kButtonHeight;
}

// A theme taking over inside a loop finds the cursor the loop set up for
// the old one: it is set up once, and gone once, so that the cursor under
// it (the game's) is the one shown when the loop ends.
void NewGui::enableTheme() {
	_theme->enable();
	const bool useStdCursor = !_theme->ownCursor();
	if (useStdCursor && !_useStdCursor)
		setupCursor();
	else if (!useStdCursor && _useStdCursor)
		popCursor();
	_useStdCursor = useStdCursor;
}

void NewGui::dropOwnCursor() {
	if (!_useStdCursor)
		return;
	popCursorPaletteAndCursor();
	_useStdCursor = false;
}

void NewGui::runLoop() {
	Dialog *activeDialog = topDialog();
	if (!activeDialog)
		return;

	bool didSaveState = false;
	if (!_stateIsSaved) {
		saveState();
		enableTheme();
		didSaveState = true;
	}

	Common::EventManager *eventMan = _system->getEventManager();
	uint32 closedSeen = _closedDialogs;

	while (!_dialogStack.empty() && activeDialog == topDialog()) {
		if (closedSeen != _closedDialogs) {
			closedSeen = _closedDialogs;
			// A dialog opened over this one has closed, and the pointer may
			// rest on another widget than the one this dialog saw it on last.
			const Common::Point mouse = eventMan->getMousePos();
			activeDialog->handleMouseMoved(mouse.x - activeDialog->_x, mouse.y - activeDialog->_y, 0);
		}
		if (_needRedraw) {
			redraw();
			_needRedraw = false;
		}

		activeDialog->handleTickle();

		if (_useStdCursor)
			animateCursor();
		_theme->updateScreen();
		_system->updateScreen();

		const uint32 time = _system->getMillis();
		Common::Event event;
		while (eventMan->pollEvent(event)) {
			if (activeDialog != topDialog() && event.type != Common::kEventQuit &&
			    event.type != Common::kEventScreenChanged)
				continue;

			const int mouseX = event.mouse.x - activeDialog->_x;
			const int mouseY = event.mouse.y - activeDialog->_y;

			if (_themeChange) {
				enableTheme();
				refreshTheme();
				_themeChange = false;
				redraw();
			}

			switch (event.type) {
			case Common::kEventKeyDown:
				activeDialog->handleKeyDown(event.kbd.ascii, event.kbd.keycode, event.kbd.flags);
				break;
			case Common::kEventKeyUp:
				activeDialog->handleKeyUp(event.kbd.ascii, event.kbd.keycode, event.kbd.flags);
				break;
			case Common::kEventMouseMove:
				activeDialog->handleMouseMoved(mouseX, mouseY, 0);
				break;
			case Common::kEventLeftButtonDown:
			case Common::kEventRightButtonDown: {
				const int button = event.type == Common::kEventLeftButtonDown ? 1 : 2;
				if (_lastClick.count && time < _lastClick.time + kDoubleClickDelay &&
				    ABS(_lastClick.x - event.mouse.x) <= 2 && ABS(_lastClick.y - event.mouse.y) <= 2) {
					_lastClick.count++;
				} else {
					_lastClick.x = event.mouse.x;
					_lastClick.y = event.mouse.y;
					_lastClick.count = 1;
				}
				_lastClick.time = time;
				activeDialog->handleMouseDown(mouseX, mouseY, button, _lastClick.count);
				break;
			}
			case Common::kEventLeftButtonUp:
			case Common::kEventRightButtonUp:
				activeDialog->handleMouseUp(mouseX, mouseY, event.type == Common::kEventLeftButtonUp ? 1 : 2,
				                            _lastClick.count);
				break;
			case Common::kEventWheelUp:
				activeDialog->handleMouseWheel(mouseX, mouseY, -1);
				break;
			case Common::kEventWheelDown:
				activeDialog->handleMouseWheel(mouseX, mouseY, 1);
				break;
			case Common::kEventQuit:
				_system->quit();
				// A platform whose quit returns gets its overlay and cursor back.
				if (didSaveState) {
					_theme->disable();
					restoreState();
					_useStdCursor = false;
				}
				return;
			case Common::kEventScreenChanged:
				screenChanged();
				break;
			default:
				break;
			}
		}

		_system->delayMillis(10);
	}

	_theme->closeAllDialogs();

	if (didSaveState) {
		_theme->disable();
		restoreState();
		_useStdCursor = false;
	}
}

void NewGui::saveState() {
	_stateIsSaved = true;
	_lastClick.x = _lastClick.y = 0;
	_lastClick.time = 0;
	_lastClick.count = 0;
}

void NewGui::restoreState() {
	if (_useStdCursor)
		popCursor();
	_system->updateScreen();
	_stateIsSaved = false;
}

void NewGui::setupCursor() {
	pushCursor(0, 0, 0, 0, 0);
	showMouse();
}

void NewGui::animateCursor() {
	// Unsigned difference: the millisecond clock may wrap.
	const uint32 time = _system->getMillis();
	if (time - _cursorAnimateTimer <= (uint32)kCursorAnimateDelay)
		return;

	for (int i = 0; i < 15; i++) {
		if (i < 6 || i > 8) {
			_cursor[16 * 7 + i] = _cursorAnimateCounter;
			_cursor[16 * i + 7] = _cursorAnimateCounter;
		}
	}
	replaceCursor(_cursor, 16, 16, 7, 7);

	_cursorAnimateTimer = time;
	_cursorAnimateCounter = (_cursorAnimateCounter + 1) % 4;
}

} // End of namespace GUI
