/*
 * Declares the menu bar, its menus and their items. A Menu owns its AgiMenu objects, and each of
 * these holds its items by value; both are found by index, and columns and widths count characters
 * of 8 pixels.
 */
#ifndef AGI_MENU_H
#define AGI_MENU_H

// The pull-down menu bar that the games build with their logic commands.

#include "common/array.h"
#include "common/str.h"

namespace Agi {

class AgiEngine;
class GraphicsManager;
class PictureDecoder;

struct AgiMenuItem {
	int enabled;
	int controller;
	// Counts from 0 within the menu and fixes the printed row, index + 2.
	int index;
	Common::String text;
};

struct AgiMenu {
	Common::Array<AgiMenuItem> items;
	int index;
	// Length of the longest item, with overlong texts counted as 38.
	int width;
	int numItems;
	int titleColumn;
	// Left edge of the box; moves left of the title when items would not fit.
	int windowColumn;
	Common::String text;
};

class Menu {
public:
	enum { kMaxMenus = 10 };

	Menu(AgiEngine *vm, GraphicsManager *gfx, PictureDecoder *picture);
	~Menu();

	void addMenu(const char *title);
	void addMenuItem(const char *text, int controller);
	void submitMenus();
	void setItemsOfController(int controller, bool enabled);
	void enableAllItems();
	bool menuKeyHandler(int key);

	int menuCount() const { return (int)_menubar.size(); }
	// Takes a position from 0 to menuCount() - 1, unchecked, and not a menu index.
	const AgiMenu *menuAt(int position) const { return _menubar[position]; }
	int currentMenu() const { return _currentMenu; }
	int currentItem() const { return _currentItem; }

private:
	AgiMenu *menuByIndex(int index);
	AgiMenuItem *itemByIndex(AgiMenu *menu, int index);
	bool isMouseOverText(int row, int column, const char *text) const;
	void drawMenuBar();
	void drawMenuTitleHighlighted(AgiMenu *menu);
	void drawMenuBox(AgiMenu *menu);
	void drawMenuItemHighlighted(AgiMenu *menu, int item);
	void openMenu(AgiMenu *menu);
	void closeMenu();
	void fireItem(const AgiMenuItem &item, bool setKey);

	AgiEngine *_vm;
	GraphicsManager *_gfx;
	PictureDecoder *_picture;
	Common::Array<AgiMenu *> _menubar;
	int _currentMenu;
	// An item index, or -1 while nothing is selected.
	int _currentItem;
	int _nextMenuIndex;
	int _nextItemIndex;
	int _nextTitleColumn;
	int _lastMenu;
	// Highest item index of each menu, by menu index; the up and down keys wrap there.
	int _lastItem[kMaxMenus];
	bool _menuOpen;
	bool _buttonHeld;
	// Clock state from before the menu opened; valid only while it is open.
	int _savedClock;
};

} // End of namespace Agi

#endif
