/*
 * Builds a menu bar from titles and items, then runs it once per call of menuKeyHandler, which
 * draws the bar, follows the mouse and handles the keys. Items go to the menu added last, so a
 * title must come before its items, and submitMenus then drops the menus that stayed empty. Menus
 * are known by an index that never changes once given, while their position in _menubar can shift.
 * Choosing an item marks its controller as occurred, and closeMenu then restores the clock and the
 * input mode.
 */
#include "engines/agi/menu.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/picture.h"

#include <string.h>

namespace Agi {

namespace {

enum {
	kBlack = 0,
	kWhite = 15,
	kMenuRight = 38,
	// A text above 40 characters is counted as 38 when the window is sized, which puts the window
	// at column 0 at most.
	kItemMaxLength = 40,
	kItemCountedLength = 38
};

} // End of anonymous namespace

// The first title starts in column 1, which leaves column 0 for the left edge of its window.
Menu::Menu(AgiEngine *vm, GraphicsManager *gfx, PictureDecoder *picture)
    : _vm(vm), _gfx(gfx), _picture(picture), _currentMenu(0), _currentItem(0), _nextMenuIndex(0),
      _nextItemIndex(0), _nextTitleColumn(1), _lastMenu(0), _menuOpen(false), _buttonHeld(false), _savedClock(0) {
	memset(_lastItem, 0, sizeof(_lastItem));
}

// _menubar holds plain pointers that the array does not free, so each menu is deleted here.
Menu::~Menu() {
	for (uint i = 0; i < _menubar.size(); i++) {
		debugChannel(3, kDebugLevelMenu, "deiniting hmenu %s", _menubar[i]->text.c_str());
		for (uint j = 0; j < _menubar[i]->items.size(); j++)
			debugChannel(3, kDebugLevelMenu, "  deiniting vmenu %s", _menubar[i]->items[j].text.c_str());
		delete _menubar[i];
	}
}

void Menu::addMenu(const char *title) {
	if (_nextMenuIndex >= kMaxMenus) {
		warning("AGI game adds more than %d menus; \"%s\" is left out", kMaxMenus, title);
		return;
	}
	AgiMenu *m = new AgiMenu();
	// The index is taken from a counter that submitMenus does not lower, so it stays unique and
	// below kMaxMenus, the size of _lastItem.
	m->index = _nextMenuIndex++;
	m->width = 0;
	m->numItems = 0;
	m->titleColumn = _nextTitleColumn;
	// Items are printed one column inside the window, which lines them up with the title.
	m->windowColumn = m->titleColumn - 1;
	Common::String text(title);
	while (!text.empty() && text.lastChar() == ' ')
		text.deleteLastChar();
	m->text = text;
	// Item numbers start again in each menu because they also give the row an item is printed on.
	_nextItemIndex = 0;
	_lastItem[m->index] = 0;
	// The untrimmed title counts here, trailing spaces included: "Game " in column 1 puts the next
	// title in column 1 + 5 + 1 = 7.
	_nextTitleColumn += (int)strlen(title) + 1;
	_lastMenu = m->index;
	_menubar.push_back(m);
	debugChannel(3, kDebugLevelMenu, "add menu: '%s' %02x", title, m->index);
}

void Menu::addMenuItem(const char *text, int controller) {
	if (_menubar.empty()) {
		warning("Assertion failed _menubar.reverse_begin() != _menubar.end() (%s, %d): menu item \"%s\" added before any menu", __FILE__,
		        __LINE__, text);
		return;
	}
	AgiMenu *m = _menubar[_menubar.size() - 1];
	AgiMenuItem item;
	item.enabled = 1;
	item.controller = controller;
	item.index = _nextItemIndex++;
	item.text = text;
	m->items.push_back(item);
	m->numItems++;
	_lastItem[m->index] = item.index;
	int length = (int)strlen(text);
	if (length > kItemMaxLength)
		length = kItemCountedLength;
	// Moves the window left until the text ends by column 38, so the box ends at x = 8 * 38 + 16 =
	// 320 at most. A window at column 29 with a 12-character item moves to 26.
	if (m->windowColumn + length > kMenuRight)
		m->windowColumn = kMenuRight - length;
	if (length > m->width)
		m->width = length;
	debugChannel(3, kDebugLevelMenu, "Adding menu item: %s (size = %d)", text, (int)m->items.size());
}

void Menu::submitMenus() {
	debugChannel(3, kDebugLevelMenu, "Submitting menu");
	// Runs backwards so that removing a menu does not shift those still to be looked at. The
	// remaining menus keep their index and title column.
	for (int i = (int)_menubar.size() - 1; i >= 0; i--) {
		if (_menubar[i]->items.empty()) {
			delete _menubar[i];
			_menubar.remove_at(i);
			_lastMenu--;
		}
	}
}

// Several items may share a controller, in any menu, and all of them change together.
void Menu::setItemsOfController(int controller, bool enabled) {
	debugChannel(3, kDebugLevelMenu, "event = %d, state = %d", controller, enabled);
	for (uint i = 0; i < _menubar.size(); i++)
		for (uint j = 0; j < _menubar[i]->items.size(); j++)
			if (_menubar[i]->items[j].controller == controller)
				_menubar[i]->items[j].enabled = enabled ? 1 : 0;
}

void Menu::enableAllItems() {
	for (uint i = 0; i < _menubar.size(); i++)
		for (uint j = 0; j < _menubar[i]->items.size(); j++)
			_menubar[i]->items[j].enabled = 1;
}

// A search is needed because indexes have gaps after submitMenus. Null means that no menu has this
// index any more.
AgiMenu *Menu::menuByIndex(int index) {
	for (uint i = 0; i < _menubar.size(); i++)
		if (_menubar[i]->index == index)
			return _menubar[i];
	return nullptr;
}

// The pointer leads into the menu's item array, so it must not be kept while items are added.
AgiMenuItem *Menu::itemByIndex(AgiMenu *menu, int index) {
	if (!menu)
		return nullptr;
	for (uint j = 0; j < menu->items.size(); j++)
		if (menu->items[j].index == index)
			return &menu->items[j];
	return nullptr;
}

bool Menu::isMouseOverText(int row, int column, const char *text) const {
	const MouseState &m = AgiEngine::_mouse;
	int length = (int)strlen(text);
	// Character cells are 8 pixels wide and high, and both ends count. Four letters at row 2,
	// column 1 cover x 8 to 40 and y 16 to 23.
	return m.x >= 8 * column && m.x <= 8 * (column + length) && m.y >= 8 * row && m.y <= 8 * row + 7;
}

void Menu::drawMenuBar() {
	_vm->clearTextRows(0, 0, kWhite);
	for (uint i = 0; i < _menubar.size(); i++)
		_vm->printTextAt(_menubar[i]->text.c_str(), 0, 8 * _menubar[i]->titleColumn, 0, 40, kBlack, kWhite, false, true);
	_vm->flushTextRows(0, 0);
}

// Prints over the title already in the bar with the colours swapped, so drawMenuBar has to come
// first.
void Menu::drawMenuTitleHighlighted(AgiMenu *menu) {
	debugChannel(3, kDebugLevelMenu, "[%s]", menu->text.c_str());
	_vm->printTextAt(menu->text.c_str(), 0, 8 * menu->titleColumn, 0, 40, kWhite, kBlack, false, true);
	_vm->flushTextRows(0, 0);
}

void Menu::drawMenuBox(AgiMenu *menu) {
	// The box starts right under the bar, and item 0 is on text row 2, leaving one row for the
	// border. Three items fill y 16 to 39 in a box with a lower edge of 8 * 3 + 24 = 48.
	_gfx->drawBox(8 * menu->windowColumn, 8, 8 * (menu->windowColumn + menu->width) + 16, 8 * menu->numItems + 24,
	              kWhite, kBlack, 0);
	for (uint j = 0; j < menu->items.size(); j++) {
		const AgiMenuItem &item = menu->items[j];
		_vm->printTextAt(item.text.c_str(), 0, 8 * (menu->windowColumn + 1), 8 * (item.index + 2), menu->width + 2,
		                 kBlack, kWhite, !item.enabled, true);
	}
}

void Menu::drawMenuItemHighlighted(AgiMenu *menu, int index) {
	AgiMenuItem *item = itemByIndex(menu, index);
	// An index of -1, meaning no selection, matches no item and draws nothing.
	if (!item)
		return;
	_vm->printTextAt(item->text.c_str(), 0, 8 * (menu->windowColumn + 1), 8 * (item->index + 2), menu->width + 2,
	                 kWhite, kBlack, !item->enabled, true);
}

void Menu::openMenu(AgiMenu *menu) {
	// The picture goes first, to cover the window of the menu that was open before.
	_picture->showPicture();
	drawMenuBar();
	drawMenuTitleHighlighted(menu);
	drawMenuBox(menu);
}

// Marks the controller for the game logic to find. A mouse choice also stores the controller
// number as the slot's keycode; a choice with Enter leaves the keycode alone.
void Menu::fireItem(const AgiMenuItem &item, bool setKey) {
	AgiController &c = _vm->_game.controllers[item.controller & 0xFF];
	c.occurred = 1;
	if (setKey)
		c.keycode = (uint16)item.controller;
	debugChannel(3, kDebugLevelMenu, "event %d registered", item.controller);
}

// Clears the pending key in both places, so the key that closed the menu does not reach the game
// as well. _currentMenu and _currentItem are kept, and the next opening starts from them.
void Menu::closeMenu() {
	_buttonHeld = false;
	_picture->showPicture();
	_vm->drawStatusLine();
	_vm->setVar(vKey, 0);
	_vm->_game.clockEnabled = _savedClock;
	_vm->_game.keypress = 0;
	_vm->popInputMode();
	debugChannel(3, kDebugLevelMenu, "exit_menu: input mode reset to %d", _vm->_game.inputMode);
	_menuOpen = false;
}

// Returns false only while the game has menus switched off, which tells the caller that the key
// was not used.
bool Menu::menuKeyHandler(int key) {
	if (!_vm->getFlag(fMenusWork))
		return false;
	if (_menubar.empty()) {
		// Nothing to show: the game gets its input back.
		_vm->popInputMode();
		return true;
	}
	if (!_menuOpen) {
		// Saved on the opening call only; a later call would save the stopped clock and closeMenu
		// could not start it again.
		_savedClock = _vm->_game.clockEnabled;
		_vm->_game.clockEnabled = 0;
		drawMenuBar();
	}
	AgiMenu *menu = menuByIndex(_currentMenu);
	if (!menu) {
		// The remembered menu may have been removed by submitMenus, so the first one on the bar
		// takes its place.
		_currentMenu = _menubar[0]->index;
		menu = _menubar[0];
	}
	const MouseState &mouse = AgiEngine::_mouse;

	if (mouse.button) {
		_buttonHeld = true;
		if (mouse.y <= 8) {
			for (uint i = 0; i < _menubar.size(); i++) {
				AgiMenu *m = _menubar[i];
				if (isMouseOverText(0, m->titleColumn, m->text.c_str()) && m->index != _currentMenu) {
					// A freshly opened title has no item under the mouse yet.
					_currentItem = -1;
					_currentMenu = m->index;
					menu = m;
					openMenu(m);
					break;
				}
			}
		} else {
			for (uint j = 0; j < menu->items.size(); j++) {
				const AgiMenuItem &item = menu->items[j];
				if (isMouseOverText(item.index + 2, menu->windowColumn + 1, item.text.c_str()) && item.index != _currentItem) {
					// Drawing the whole box again removes the highlight of the item left behind.
					drawMenuBox(menu);
					_currentItem = item.index;
					drawMenuItemHighlighted(menu, _currentItem);
					break;
				}
			}
		}
	} else if (_buttonHeld) {
		_buttonHeld = false;
		debugChannel(3, kDebugLevelMenu, "button released!");
		// Letting go on the bar keeps the menu open with its first item selected, ready for the
		// keys.
		if (_currentItem == -1)
			_currentItem = 0;
		drawMenuItemHighlighted(menu, _currentItem);
		if (mouse.y > 8) {
			for (uint j = 0; j < menu->items.size(); j++) {
				const AgiMenuItem &item = menu->items[j];
				if (item.enabled && isMouseOverText(item.index + 2, menu->windowColumn + 1, item.text.c_str())) {
					fireItem(item, true);
					break;
				}
			}
			// Letting go below the bar closes the menu even when no enabled item was hit. The
			// return matters, since the code below would open the menu again.
			closeMenu();
			return true;
		}
	}

	if (!_menuOpen) {
		drawMenuTitleHighlighted(menu);
		drawMenuBox(menu);
		if (!_buttonHeld && _currentItem != -1)
			drawMenuItemHighlighted(menu, _currentItem);
		_menuOpen = true;
	}

	switch (key) {
	case KEY_ENTER: {
		debugChannel(3, kDebugLevelMenu, "KEY_ENTER");
		AgiMenuItem *item = itemByIndex(menu, _currentItem);
		// Enter on a disabled item does nothing and the menu stays open.
		if (item && item->enabled) {
			fireItem(*item, false);
			closeMenu();
		}
		break;
	}
	case KEY_ESCAPE:
		debugChannel(3, kDebugLevelMenu, "KEY_ESCAPE");
		closeMenu();
		break;
	case KEY_UP:
	case KEY_DOWN: {
		// Up and down wrap around and also stop on disabled items. With a last item of 4, up from
		// 0 gives 4 and down from 4 gives 0; from -1 they give 4 and 0.
		const int last = _lastItem[menu->index];
		if (key == KEY_UP)
			_currentItem = _currentItem <= 0 ? last : _currentItem - 1;
		else
			_currentItem = _currentItem >= last ? 0 : _currentItem + 1;
		drawMenuBox(menu);
		drawMenuItemHighlighted(menu, _currentItem);
		break;
	}
	case KEY_LEFT:
	case KEY_RIGHT: {
		// Walks the bar in its order, which survives menus removed by
		// submit.menu.
		int position = 0;
		for (uint i = 0; i < _menubar.size(); i++)
			if (_menubar[i] == menu)
				position = (int)i;
		const int count = (int)_menubar.size();
		// Adding count - 1 steps back without going negative: with 3 menus, left from position 0
		// gives (0 + 2) % 3 = 2.
		position = key == KEY_LEFT ? (position + count - 1) % count : (position + 1) % count;
		menu = _menubar[position];
		_currentMenu = menu->index;
		_currentItem = 0;
		openMenu(menu);
		drawMenuItemHighlighted(menu, _currentItem);
		break;
	}
	default:
		break;
	}
	return true;
}

} // End of namespace Agi
