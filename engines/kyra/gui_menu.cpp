// The first game's in-game menus: the main menu, the quit question, the
// load and save lists with the description entry, the menu after the
// player's death and the controls, drawn over the dimmed game screen.

#include "engines/kyra/kyra.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/codes.h"
#include "common/events.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/text.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	// A starting value only: drawMenu() overwrites a menu button's value with the item's save
	// slot.
	kMenuItemButtonValue = 12,
	kScrollUpValue = 18,
	kScrollDownValue = 19,
	kMenuButtonFlags = 0x487,
	kScrollButtonFlags = 0x483,
	kScrollButtonW = 24,
	kScrollButtonH = 15,
	kShadowColour = 12,
	kLabelColour = 253,
	kHighlightText = 253,
	kItemText = 252,
	kMenuBg = 248,
	kMenuLight = 249,
	kMenuDark = 250,
	kMenuFont = 1,
	// Comes right after the list rows 0 to 4, so it has to move if kListRows changes.
	kCancelRow = 5,
	kSoundNoMenu = 54,
	kRefreshMillis = 50,
	kMaxMenuWidth = 310,
	// Counts characters without the terminator, so _saveDescription needs room for 32 bytes.
	kDescriptionMax = 31,
	// The description field and its cursor.
	kFieldColour = 250,
	kFieldTextColour = 253,
	kCursorColour = 254
};

const char kSeenPage[] = "SEENPAGE.TMP";

// An x of -1 asks layoutMenu() to centre the item, and a textX of -1 centres its text. Label
// positions are relative to the menu and not to the item.
struct ItemDef {
	int16 x;
	uint16 y, width;
	int16 textX;
	Button::Callback callback;
	uint16 labelX;
	uint8 labelY;
};

struct MenuDef {
	uint16 width, height;
	uint8 titleColor;
	uint8 nrOfItems;
	int16 scrollUpX, scrollUpY, scrollDownX, scrollDownY;
	ItemDef items[kMenuItems];
};

// Picked by the kMenu constants, so the order must follow them, and the controls menu has to stay
// last because openGameMenu() lays out just the menus before it. A scrollUpX of -1 means no scroll
// buttons. The save list's five rows have no callback here, since runSaveList() sets the one for
// loading or saving.
const MenuDef kMenuDefs[kMenuCount] = {
	{ 208, 136, 251, 5, -1, 0, 0, 0,
	  { { -1, 30, 148, 24, &KyraEngine::gui_loadGameMenu, 0, 0 },
	    { -1, 47, 148, 24, &KyraEngine::gui_saveGameMenu, 0, 0 },
	    { -1, 64, 148, 24, &KyraEngine::gui_gameControlsMenu, 0, 0 },
	    { -1, 81, 148, 24, &KyraEngine::gui_quitPlaying, 0, 0 },
	    { 86, 110, 92, -1, &KyraEngine::gui_resumeGame, 0, 0 } } },
	{ 288, 56, 254, 2, -1, 0, 0, 0,
	  { { 24, 30, 72, -1, &KyraEngine::gui_quitConfirmYes, 0, 0 },
	    { 192, 30, 72, -1, &KyraEngine::gui_quitConfirmNo, 0, 0 } } },
	{ 288, 160, 251, 6, 132, 22, 132, 124,
	  { { -1, 39, 256, 5, 0, 0, 0 },
	    { -1, 56, 256, 5, 0, 0, 0 },
	    { -1, 73, 256, 5, 0, 0, 0 },
	    { -1, 90, 256, 5, 0, 0, 0 },
	    { -1, 107, 256, 5, 0, 0, 0 },
	    { 184, 134, 88, -1, &KyraEngine::gui_cancelLoadGameMenu, 0, 0 } } },
	{ 288, 67, 251, 3, -1, 0, 0, 0,
	  { { 24, 44, 72, -1, &KyraEngine::gui_savegameConfirm, 0, 0 },
	    { 192, 44, 72, -1, &KyraEngine::gui_cancelLoadGameMenu, 0, 0 },
	    { 0, 0, 0, -1, 0, 0, 0 } } },
	{ 208, 76, 251, 2, -1, 0, 0, 0,
	  { { -1, 30, 148, 24, &KyraEngine::gui_loadGameMenu, 0, 0 },
	    { -1, 47, 148, 24, &KyraEngine::gui_quitPlaying, 0, 0 } } },
	{ 208, 153, 251, 6, -1, 0, 0, 0,
	  { { 110, 30, 64, 5, &KyraEngine::gui_controlsChangeMusic, 34, 32 },
	    { 110, 47, 64, 5, &KyraEngine::gui_controlsChangeSounds, 34, 49 },
	    { 110, 64, 64, 5, &KyraEngine::gui_controlsChangeWalk, 34, 66 },
	    { 110, 81, 64, 5, 0, 34, 83 },
	    { 110, 98, 64, 5, &KyraEngine::gui_controlsChangeText, 34, 100 },
	    { 64, 127, 92, -1, &KyraEngine::gui_controlsApply, 0, 0 } } }
};

// The string indices of a version's menus: where its lists start and how
// many characters of two labels are skipped.
struct MenuTextLayout {
	// The first four numbers are added to fixed string indices. An offset of 24 moves the first
	// answer of the quit question from string 22 to 46.
	int offset, options, on, mainMenu;
	int walkLabelSkip, mainMenuLabelSkip;
};

// A label that starts skip characters in; a string too short for that
// gives its end.
const char *skipped(const char *text, int skip) {
	// Clamped at both ends: skipping 72 characters of a 10-character string gives its empty end,
	// and a negative skip counts as none.
	const size_t length = strlen(text);
	return text + MIN((size_t)MAX(skip, 0), length);
}

} // End of anonymous namespace

// Copies the constant definitions into the engine's own records, which later steps change:
// assignMenuTexts() adds the strings, layoutMenu() replaces the -1 positions and may widen items,
// and the save list switches rows on and off.
void KyraEngine::setupMenu() {
	debugChannel(9, kDebugMain, "KyraEngine::setupMenu()");
	memset(_menuTable, 0, sizeof(_menuTable));
	for (int m = 0; m < kMenuCount; ++m) {
		const MenuDef &def = kMenuDefs[m];
		Menu &menu = _menuTable[m];
		menu.x = menu.y = -1;
		menu.width = def.width;
		menu.height = def.height;
		menu.bgColor = kMenuBg;
		menu.color1 = kMenuLight;
		menu.color2 = kMenuDark;
		menu.titleColor = def.titleColor;
		menu.titleX = -1;
		menu.titleY = 8;
		menu.highlightedItem = 0;
		menu.nrOfItems = def.nrOfItems;
		menu.scrollUpX = def.scrollUpX;
		menu.scrollUpY = def.scrollUpY;
		menu.scrollDownX = def.scrollDownX;
		menu.scrollDownY = def.scrollDownY;
		for (int i = 0; i < def.nrOfItems; ++i) {
			const ItemDef &idef = def.items[i];
			MenuItem &item = menu.items[i];
			item.enabled = true;
			item.x = idef.x;
			item.y = idef.y;
			item.width = idef.width;
			item.height = 15;
			item.textColor = kItemText;
			item.highlightColor = kHighlightText;
			item.textX = idef.textX;
			item.bgColor = kMenuBg;
			item.color1 = kMenuLight;
			item.color2 = kMenuDark;
			item.callback = idef.callback;
			item.saveSlot = -1;
			item.labelX = idef.labelX;
			item.labelY = idef.labelY;
		}
	}
	// The menu counts three items but shows two; drawing and highlighting skip the disabled one.
	_menuTable[kMenuDescription].items[2].enabled = false;

	memset(_menuButtons, 0, sizeof(_menuButtons));
	for (int i = 0; i < kMenuItems; ++i) {
		Button &b = _menuButtons[i];
		b.value = (uint16)(kMenuItemButtonValue + i);
		b.drawType0 = b.drawType1 = b.drawType2 = 1;
		b.flags = kMenuButtonFlags;
	}
	Button *scroll[2] = { &_scrollUpButton, &_scrollDownButton };
	for (int i = 0; i < 2; ++i) {
		Button &b = *scroll[i];
		memset(&b, 0, sizeof(b));
		b.value = (uint16)(i ? kScrollDownValue : kScrollUpValue);
		b.drawType0 = b.drawType1 = b.drawType2 = 1;
		b.flags = kScrollButtonFlags;
		b.width = kScrollButtonW;
		b.height = kScrollButtonH;
		// The shape pointers are copied here, so the shapes must be loaded before this runs.
		// Position and callback follow in drawMenu().
		const uint8 *const *shapes = i ? _scrollDownButtonShapes : _scrollUpButtonShapes;
		b.shape0 = shapes[0];
		b.shape1 = shapes[1];
		b.shape2 = shapes[2];
	}
}

// The result points into one shared buffer that the next call overwrites, so use it at once. Slot
// 7 gives the target name followed by .007.
const char *KyraEngine::savegameFileName(int slot) {
	debugChannel(9, kDebugMain, "KyraEngine::savegameFileName(%d)", slot);
	snprintf(_saveFileName, sizeof(_saveFileName), "%s.%.3d", _target.c_str(), slot);
	return _saveFileName;
}

// Finds where this version's strings lie and hands them to the menus. The string list must have
// been loaded, and this must run before layoutMenu(), which measures the texts.
void KyraEngine::assignMenuTexts() {
	debugChannel(9, kDebugMain, "KyraEngine::assignMenuTexts()");
	MenuTextLayout t = { 0, 0, 0, 0, 36, 0 };
	// Speech is tested first, then language, then platform, and the first match decides. A speech
	// version in a language not named here uses offset 0.
	if (_flags.speech) {
		int offset = 0;
		if (isEnglish(_flags.lang))
			offset = 52;
		else if (_flags.lang == Common::DE_DEU)
			offset = 30;
		else if (_flags.lang == Common::FR_FRA)
			offset = 6;
		t = { offset, offset, offset, offset, 48, 0 };
	} else if (_flags.lang == Common::ES_ESP) {
		t = { -4, -4, -4, -4, 36, 72 };
	} else if (_flags.lang == Common::DE_DEU) {
		t = { 24, 24, 24, 24, 36, 0 };
	} else if (_flags.platform == Common::kPlatformFMTowns) {
		t = { 1, 10, 0, 0, 0, 0 };
	}
	KYRA_ASSERT_NAMED(t.offset + 27 < _guiStringsSize, "offset + 27 < _guiStringsSize");
	// The other lists of a version may lie past the one the check covers:
	// a string list too short for them stops the game the same way.
	const int last = MAX(MAX(t.offset + (_flags.speech ? 28 : 27), t.options + 27), MAX(t.on + 20, t.mainMenu + 19));
	// FM-Towns shows the need: the assertion tests index 1 + 27 = 28, but the options list reaches
	// 10 + 27 = 37, which is the largest index here.
	if (last >= _guiStringsSize)
		error("GUI string %d is missing (the list holds %d)", last, _guiStringsSize);
	const char *const *g = _guiStrings;

	Menu *m = _menuTable;
	m[kMenuMain].title = g[0];
	for (int i = 0; i < 5; ++i)
		m[kMenuMain].items[i].text = g[1 + i];
	// No title is set for this menu or the save list: gui_quitConfirm() and runSaveList() supply
	// theirs when they open.
	m[kMenuQuit].items[0].text = g[t.offset + 22];
	m[kMenuQuit].items[1].text = g[t.offset + 23];
	m[kMenuSaveList].items[kCancelRow].text = g[10];
	m[kMenuDescription].title = g[11];
	m[kMenuDescription].items[0].text = g[12];
	m[kMenuDescription].items[1].text = g[10];
	m[kMenuDeath].title = g[13];
	m[kMenuDeath].items[0].text = g[1];
	m[kMenuDeath].items[1].text = g[4];
	Menu &controls = m[kMenuControls];
	controls.title = g[6];
	controls.items[0].label = g[t.options + 26];
	controls.items[1].label = g[t.options + 27];
	// This label, like the button that closes the controls, is the tail of a longer string in some
	// versions.
	controls.items[2].label = skipped(g[t.options + 24], t.walkLabelSkip);
	controls.items[4].label = g[t.options + 25];
	controls.items[5].text = skipped(g[t.mainMenu + 19], t.mainMenuLabelSkip);
	if (_flags.speech)
		_voiceTextString = g[t.offset + 28];
	_textSpeedString = g[t.options + 25];
	_onString = g[t.on + 20];
	_offString = g[t.offset + 21];
	_onCDString = g[21];
}

// Fits a menu to its texts: items grow, labels and items move apart, and the result is centred on
// the 320 by 200 screen. It changes the menu in place, so a later call starts from the earlier
// result. Fonts and texts must be ready by then.
void KyraEngine::layoutMenu(Menu &menu) {
	debugChannel(9, kDebugMain, "KyraEngine::layoutMenu(%p)", (const void *)&menu);
	KYRA_ASSERT(menu.nrOfItems < 7);
	const int oldWidth = _screen->_charWidth;
	const int oldFont = _screen->setFont(kMenuFont);
	// Font and _charWidth are shared screen state that text measuring works with; both are put
	// back at the end for whoever draws next.
	_screen->_charWidth = -2;

	// A preliminary position, needed for the right-edge test below; it is computed again once the
	// final width is known.
	menu.x = (int16)((320 - menu.width) / 2);
	const int right = menu.x + menu.width - 1;
	int overlap = 0;
	for (int i = 0; i < menu.nrOfItems; ++i) {
		MenuItem &item = menu.items[i];
		if (item.x == -1)
			item.x = (int16)((menu.width - item.width) / 2);
		if (item.label) {
			// How far the label reaches into its item; negative while there is a gap.
			const int over = item.labelX + _screen->getTextWidth(item.label) - item.x;
			overlap = MAX(overlap, over);
		}
		if (item.text) {
			const int w = _screen->getTextWidth(item.text) + 15;
			if (w > item.width) {
				item.width = (uint16)w;
				// An item grown past the menu's right edge is moved left. In a 288 wide menu at x
				// 16 the edge is 303; an item at 192 grown to 100 would end at 308, so its x
				// becomes 288 - 100 - 11 = 177.
				if (menu.x + item.x + w > right)
					item.x = (int16)(menu.width - w - 11);
			}
		}
	}
	// The worst overlap moves all items, so the columns stay aligned. With an overlap of 14,
	// labels go 7 left and items 17 right, leaving a gap of 10 while the menu widens by 7. Because
	// a gap remains, laying out the same texts again does not widen the menu further.
	if (overlap > 0) {
		const int half = overlap / 2;
		for (int i = 0; i < menu.nrOfItems; ++i) {
			menu.items[i].x = (int16)(menu.items[i].x + half + 10);
			menu.items[i].labelX = (uint16)(menu.items[i].labelX - half);
		}
		menu.width = (uint16)(menu.width + half);
	}
	if (menu.title) {
		const int titleWidth = _screen->getTextWidth(menu.title);
		if (titleWidth > menu.width)
			menu.width = (uint16)titleWidth;
	}
	// Leaves at least five pixels on either side of the 320 pixel screen.
	if (menu.width > kMaxMenuWidth)
		menu.width = kMaxMenuWidth;
	menu.x = (int16)((320 - menu.width) / 2);
	// Computed just once; afterwards y no longer holds -1.
	if (menu.y == -1)
		menu.y = (int16)((200 - menu.height) / 2);

	_screen->_charWidth = oldWidth;
	_screen->setFont(oldFont);
}

namespace {

struct ItemBox {
	int x1, y1, x2, y2;
};

// The far corner is inclusive: an item 148 wide starting at x 86 ends at 233.
ItemBox itemBox(const Menu &menu, const MenuItem &item) {
	const int x1 = menu.x + item.x, y1 = menu.y + item.y;
	return { x1, y1, x1 + item.width - 1, y1 + item.height - 1 };
}

} // End of anonymous namespace

// Paints a menu and makes it the one that reacts to the mouse by rebuilding _activeMenuButtons
// from its enabled items. layoutMenu() must have run before, since x and y are used as they stand.
// The button records are shared by all menus, so drawing one menu takes the buttons away from the
// one before.
void KyraEngine::drawMenu(Menu &menu) {
	debugChannel(9, kDebugMain, "KyraEngine::drawMenu(%p)", (const void *)&menu);
	_activeMenuButtons = 0;
	_screen->hideMouse();
	const int x2 = menu.x + menu.width - 1, y2 = menu.y + menu.height - 1;
	_screen->fillRect(menu.x + 2, menu.y + 2, x2 - 2, y2 - 2, menu.bgColor);
	_screen->drawShadedBox(menu.x, menu.y, x2, y2, menu.color1, menu.color2);
	if (menu.title) {
		const int tx = menu.titleX == -1 ? _text->getCenterStringX(menu.title, menu.x, x2) : menu.x;
		const int ty = menu.y + menu.titleY;
		// The shadow goes first, one pixel left and one down, so that the text proper covers it.
		_text->printText(menu.title, tx - 1, ty + 1, kShadowColour, kMenuBg, 0, kMenuFont);
		_text->printText(menu.title, tx, ty, menu.titleColor, 0, 0, kMenuFont);
	}
	for (int i = 0; i < menu.nrOfItems; ++i) {
		MenuItem &item = menu.items[i];
		if (!item.enabled)
			continue;
		const ItemBox box = itemBox(menu, item);
		Button &b = _menuButtons[i];
		b.x = (uint16)box.x1;
		b.y = (uint16)box.y1;
		// One less than the item, because handleButtonList() counts both edges as part of the
		// button.
		b.width = (uint16)(item.width - 1);
		b.height = (uint16)(item.height - 1);
		b.callback = item.callback;
		// This is how a row tells its callback which slot it stands for. Items without a slot hold
		// -1, which becomes 65535 here; gui_loadGame() and gui_saveGame() cast back to int16.
		b.value = (uint16)item.saveSlot;
		// The record may still be linked from the previously drawn menu; appending it with an old
		// link would drag that chain along.
		b.next = 0;
		_activeMenuButtons = appendButton(_activeMenuButtons, &b);
		_screen->fillRect(box.x1, box.y1, box.x2, box.y2, item.bgColor);
		_screen->drawShadedBox(box.x1, box.y1, box.x2, box.y2, item.color1, item.color2);
		// Skips the label as well, so a label appears only beside an item that has a text.
		if (!item.text)
			continue;
		// A fixed text column applies to English alone; other languages centre the text.
		// redrawItemText() repeats this formula, and the two must agree or a highlight change
		// would print beside the old text.
		const int tx = item.textX != -1 && isEnglish(_flags.lang) ? box.x1 + item.textX + 3
		                                                           : _text->getCenterStringX(item.text, box.x1, box.x2);
		_text->printText(item.text, tx - 1, box.y1 + 3, kShadowColour, 0, 0, kMenuFont);
		_text->printText(item.text, tx, box.y1 + 2, i == menu.highlightedItem ? item.highlightColor : item.textColor, 0, 0,
		                 kMenuFont);
		if (item.label) {
			_text->printText(item.label, menu.x + item.labelX - 1, menu.y + item.labelY + 1, kShadowColour, 0, 0, kMenuFont);
			_text->printText(item.label, menu.x + item.labelX, menu.y + item.labelY, kLabelColour, 0, 0, kMenuFont);
		}
	}
	if (menu.scrollUpX == -1) {
		_menuHasScrollButtons = 0;
	} else {
		_menuHasScrollButtons = 1;
		_scrollUpButton.x = (uint16)(menu.x + menu.scrollUpX);
		_scrollUpButton.y = (uint16)(menu.y + menu.scrollUpY);
		_scrollUpButton.callback = &KyraEngine::gui_scrollUp;
		_scrollUpButton.next = 0;
		_activeMenuButtons = appendButton(_activeMenuButtons, &_scrollUpButton);
		// Unlike the items, which are painted above, the scroll buttons get their shape drawn by
		// this reset.
		resetMenuButton(&_scrollUpButton);
		_scrollDownButton.x = (uint16)(menu.x + menu.scrollDownX);
		_scrollDownButton.y = (uint16)(menu.y + menu.scrollDownY);
		_scrollDownButton.callback = &KyraEngine::gui_scrollDown;
		_scrollDownButton.next = 0;
		_activeMenuButtons = appendButton(_activeMenuButtons, &_scrollDownButton);
		resetMenuButton(&_scrollDownButton);
	}
	_screen->showMouse();
	_screen->updateScreen();
}

// Moves the highlight to the enabled item under the mouse. When the mouse is over none, the last
// highlight stays, and over the same item nothing is redrawn.
void KyraEngine::trackMenuHighlight(Menu &menu) {
	debugChannel(9, kDebugMain, "KyraEngine::trackMenuHighlight(%p)", (const void *)&menu);
	const Common::Point mouse = getMousePos();
	for (int i = 0; i < menu.nrOfItems; ++i) {
		const MenuItem &item = menu.items[i];
		if (!item.enabled)
			continue;
		const int x1 = menu.x + item.x, y1 = menu.y + item.y;
		// The edges are excluded here, unlike in the button test, so an item's outermost pixels
		// can be clicked without being highlighted.
		if (!(mouse.x > x1 && mouse.x < x1 + item.width && mouse.y > y1 && mouse.y < y1 + item.height))
			continue;
		if (i == menu.highlightedItem)
			return;
		// Both draw methods work on menu.highlightedItem, so the old item has to be redrawn before
		// the index changes and the new one after it. An item that was disabled in the meantime is
		// left alone, or its text would reappear.
		if (menu.highlightedItem < kMenuItems && menu.items[menu.highlightedItem].enabled)
			drawItemNormal(menu);
		menu.highlightedItem = (uint16)i;
		drawItemHighlighted(menu);
		_screen->updateScreen();
		return;
	}
}

namespace {

// The text of the highlighted item again, with its shadow.
void redrawItemText(KyraEngine &engine, TextDisplayer &text, const Menu &menu, bool highlighted) {
	// Guards the array access below against an index outside the item table.
	if (menu.highlightedItem >= kMenuItems)
		return;
	const MenuItem &item = menu.items[menu.highlightedItem];
	if (!item.text)
		return;
	const ItemBox box = itemBox(menu, item);
	const int tx = item.textX != -1 && isEnglish(engine.gameFlags().lang) ? box.x1 + item.textX + 3
	                                                                       : text.getCenterStringX(item.text, box.x1, box.x2);
	text.printText(item.text, tx - 1, box.y1 + 3, kShadowColour, 0, 0, kMenuFont);
	text.printText(item.text, tx, box.y1 + 2, highlighted ? item.highlightColor : item.textColor, 0, 0, kMenuFont);
}

} // End of anonymous namespace

void KyraEngine::drawItemNormal(Menu &menu) {
	debugChannel(9, kDebugMain, "KyraEngine::drawItemNormal(%p)", (const void *)&menu);
	redrawItemText(*this, *_text, menu, false);
}

void KyraEngine::drawItemHighlighted(Menu &menu) {
	debugChannel(9, kDebugMain, "KyraEngine::drawItemHighlighted(%p)", (const void *)&menu);
	redrawItemText(*this, *_text, menu, true);
}

// Darkens the game behind the menu. It pairs with undimPalette(); both skip the Amiga, so neither
// acts without the other there.
void KyraEngine::dimPalette() {
	debugChannel(9, kDebugMain, "KyraEngine::dimPalette()");
	if (_flags.platform == Common::kPlatformAmiga)
		return;
	uint8 *current = _screen->currentPalette();
	uint8 *kept = _screen->getPalette(2);
	// Palette 2 keeps the full colours for undimPalette(), so it must not be used otherwise while
	// a menu is open. A second dimming without a restore would replace the kept colours with the
	// halved ones.
	memcpy(kept, current, 768);
	// Covers three components for 256 colours, so a component of 60 becomes 30. Colours 248 to 254
	// are copied back afterwards.
	for (int i = 0; i < 768; ++i)
		current[i] >>= 1;
	// The menus' own colours stay bright.
	memcpy(current + 248 * 3, kept + 248 * 3, 7 * 3);
	_screen->fadePalette(current, 2);
}

void KyraEngine::undimPalette() {
	debugChannel(9, kDebugMain, "KyraEngine::undimPalette()");
	if (_flags.platform == Common::kPlatformAmiga)
		return;
	memcpy(_screen->currentPalette(), _screen->getPalette(2), 768);
	_screen->fadePalette(_screen->currentPalette(), 2);
}

// One pass of input and refresh for the menu loops. It leaves its findings in _lastKey,
// _mouseButtonDown and _wheelDirection, which handleButtonList() and editDescription() read
// afterwards.
void KyraEngine::menuPumpEvents() {
	debugChannel(9, kDebugMain, "KyraEngine::menuPumpEvents()");
	const uint32 now = _system->getMillis();
	// A wheel turn is valid for a single pass; without the reset the list would go on scrolling.
	_wheelDirection = 0;
	Common::Event event;
	while (_eventManager->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown:
			// Only the last key of a pass survives, and it stays until editDescription() takes it.
			_lastKey = (uint8)event.kbd.ascii;
			break;
		case Common::kEventMouseMove:
			// Refreshed at once so that the cursor follows the mouse, rather than waiting for the
			// interval below.
			_system->updateScreen();
			_menuLastRefresh = now;
			break;
		case Common::kEventLeftButtonDown:
			_mouseButtonDown = true;
			break;
		case Common::kEventLeftButtonUp:
			_mouseButtonDown = false;
			break;
		case Common::kEventWheelUp:
			_wheelDirection = -1;
			break;
		case Common::kEventWheelDown:
			_wheelDirection = 1;
			break;
		case Common::kEventQuit:
			quitGame();
			break;
		default:
			break;
		}
	}
	// The unsigned difference stays correct when the millisecond counter wraps around.
	if (now - _menuLastRefresh > kRefreshMillis) {
		_system->updateScreen();
		_menuLastRefresh = now;
	}
	// Gives up a little time on each pass so the menu loops do not spin at full speed.
	_system->delayMillis(3);
}

namespace {

// The game screen as it was when the menu opened, kept for the next
// restore.
void refreshBackground(Screen &screen) {
	// Wipes the menu by bringing the game screen back, then stores the page again so that a copy
	// is there for the next submenu or for the end of openGameMenu().
	screen.loadPageFromDisk(kSeenPage, 0);
	screen.savePageToDisk(kSeenPage, 0);
}

} // End of anonymous namespace

// Runs the menu as a loop of its own and returns when it closes. A null button means the menu
// opens without a click, and then the death menu replaces the main one. Submenus run nested inside
// callbacks of this loop.
int KyraEngine::openGameMenu(Button *button) {
	debugChannel(9, kDebugMain, "KyraEngine::openGameMenu(%p)", (const void *)button);
	debugChannel(9, kDebugGUI, "KyraEngine::openGameMenu()");
	// Set ahead of everything else because resetMenuButton() and the draw callbacks do nothing
	// while it is false.
	_menuOpen = true;
	_guiStrings = _staticres->loadStrings(kGUIStrings, _guiStringsSize);
	_configStrings = _staticres->loadStrings(kConfigStrings, _configStringsSize);
	KYRA_ASSERT(_guiStrings);
	KYRA_ASSERT(_configStrings);
	assignMenuTexts();

	// In the final scene, with no death handler set, the menu refuses to open and a sound is all
	// the player gets.
	if (_characterList[0].sceneId == kFinalScene && _deathHandler == kNoDeathHandler) {
		snd_playSoundEffect(kSoundNoMenu);
		_menuOpen = false;
		return 0;
	}
	// Must come before dimPalette(), which keeps colour 254 bright along with the other menu
	// colours.
	_screen->setPaletteIndex(254, 60, 60, 0);
	for (Button &b : _menuButtons) {
		// Type 4 makes showButtonState() use the callbacks. The state that is pressed but not
		// shown so shares the raised look.
		b.drawType0 = b.drawType1 = b.drawType2 = 4;
		b.drawCallback0 = &KyraEngine::menuButtonRaisedLook;
		b.drawCallback1 = &KyraEngine::menuButtonPressedLook;
		b.drawCallback2 = &KyraEngine::menuButtonRaisedLook;
	}
	// Taken while the screen still shows the plain game; whatever the menus paint is undone from
	// this copy.
	_screen->savePageToDisk(kSeenPage, 0);
	dimPalette();
	// The controls menu is left out because its texts depend on the settings; gui_setupControls()
	// lays it out when it opens.
	for (int m = 0; m < kMenuControls; ++m)
		layoutMenu(_menuTable[m]);

	_menuRestoreBackground = true;
	// Input left over from the game is dropped, so that an earlier key or press does not act on
	// the menu.
	_lastKey = 0;
	_mouseButtonDown = false;
	_topMenu = kMenuMain;
	if (_loadMenuAtStart) {
		// Runs to its end before the loop below. It has no cancel row in this case, and after
		// loading _menuOpen is false, so the loop is not entered.
		gui_loadGameMenu(0);
	} else {
		if (!button)
			_topMenu = kMenuDeath;
		drawMenu(_menuTable[_topMenu]);
		resetAllMenuButtons();
	}

	while (_menuOpen && !_quitRequested) {
		trackMenuHighlight(_menuTable[_topMenu]);
		handleButtonList(_activeMenuButtons);
		menuPumpEvents();
	}
	// A quit inside the menu leaves it as the player saw it closed.
	_menuOpen = false;

	// After a load the screen already belongs to the loaded game. Restoring the old page would
	// paint over it, so the stored copy is dropped instead.
	if (_menuRestoreBackground) {
		undimPalette();
		_screen->loadPageFromDisk(kSeenPage, 0);
		_animator->_updateScreen = true;
	} else {
		_screen->deletePageFromDisk(0);
	}
	_menuHasScrollButtons = 0;
	// The menu's buttons must not be reachable once it is closed.
	_activeMenuButtons = 0;
	return 0;
}

// The caller sets _subMenuOpen before and reads _subMenuCancelled after. Callbacks of the menu end
// the loop by clearing _subMenuOpen, and a quit request ends it too.
void KyraEngine::runSubMenu(Menu &menu) {
	debugChannel(9, kDebugMain, "KyraEngine::runSubMenu(%p)", (const void *)&menu);
	while (_subMenuOpen && !_quitRequested) {
		menuPumpEvents();
		trackMenuHighlight(menu);
		handleButtonList(_activeMenuButtons);
	}
}

int KyraEngine::gui_resumeGame(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_resumeGame()");
	resetMenuButton(button);
	_menuOpen = false;
	return 0;
}

int KyraEngine::gui_quitPlaying(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_quitPlaying()");
	resetMenuButton(button);
	if (gui_quitConfirm(_guiStrings[14])) {
		quitGame();
	} else {
		drawMenu(_menuTable[_topMenu]);
		resetAllMenuButtons();
	}
	return 0;
}

bool KyraEngine::gui_quitConfirm(const char *question) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_quitConfirm()");
	refreshBackground(*_screen);
	Menu &menu = _menuTable[kMenuQuit];
	// The layout has to follow at once, because the menu may need widening for this question.
	menu.title = question;
	layoutMenu(menu);
	drawMenu(menu);
	_subMenuOpen = true;
	// Starts out as refused, so that leaving through a quit request rather than the yes button
	// counts as no.
	_subMenuCancelled = true;
	runSubMenu(menu);
	refreshBackground(*_screen);
	return !_subMenuCancelled;
}

int KyraEngine::gui_quitConfirmYes(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_quitConfirmYes()");
	resetMenuButton(button);
	_subMenuCancelled = false;
	_subMenuOpen = false;
	return 0;
}

int KyraEngine::gui_quitConfirmNo(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_quitConfirmNo()");
	resetMenuButton(button);
	_subMenuCancelled = true;
	_subMenuOpen = false;
	return 0;
}

// The load and save lists, the description entry and the controls.

void KyraEngine::fillSaveList(Menu &menu, int rows) {
	debugChannel(9, kDebugMain, "KyraEngine::fillSaveList(%p, %d)", (const void *)&menu, rows);
	// The cancel button sits in row 5 and must not be overwritten by a save.
	KYRA_ASSERT_NAMED(rows <= 5, "num <= 5");
	int first = 0;
	// Unscrolled, the first row is no file but the entry for slot 0, labelled by the caller as a
	// new game or an empty slot. Scrolled down by one, row 0 shows slot 1 like any other row.
	if (_saveListOffset == 0) {
		menu.items[0].text = _firstSlotLabel;
		menu.items[0].enabled = true;
		menu.items[0].saveSlot = 0;
		first = 1;
	}
	for (int r = first; r < rows; ++r) {
		MenuItem &item = menu.items[r];
		const int slot = _saveListOffset + r;
		Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(savegameFileName(slot)) : 0;
		if (!in) {
			// A slot without a file disables its row, which is then neither drawn nor clickable;
			// the rows after it keep their places.
			item.enabled = false;
			continue;
		}
		char *name = _saveRowNames[r];
		// Zeroing the buffer and reading one byte less than its size guarantees a terminator,
		// however long the stored name is. The name is read from offset 8 of the save file.
		memset(name, 0, sizeof(_saveRowNames[r]));
		in->seek(8);
		in->read(name, sizeof(_saveRowNames[r]) - 1);
		delete in;
		// Points into a buffer of this row's own, so the rows do not overwrite each other's names.
		item.text = name;
		item.enabled = true;
		item.saveSlot = (int16)slot;
	}
}

namespace {

const int kListRows = 5;

} // End of anonymous namespace

void KyraEngine::runSaveList(const char *title, const char *firstSlotLabel, Button::Callback rowCallback) {
	debugChannel(9, kDebugMain, "KyraEngine::runSaveList('%s', '%s', ...)", title ? title : "",
	             firstSlotLabel ? firstSlotLabel : "");
	Menu &list = _menuTable[kMenuSaveList];
	refreshBackground(*_screen);
	list.title = title;
	// Kept because scrolling back to the top fills the first row again; the string must stay valid
	// while the list is open.
	_firstSlotLabel = firstSlotLabel;
	// Loading and saving share one menu, so the row action is set again each time.
	for (int r = 0; r < kListRows; ++r)
		list.items[r].callback = rowCallback;
	_saveListOffset = 0;
	fillSaveList(list, kListRows);
	drawMenu(list);
	resetAllMenuButtons();
	_subMenuOpen = true;
	// A row callback leaves this false and stores _selectedSaveSlot; the cancel button sets it.
	// The two callers decide by it.
	_subMenuCancelled = false;
	runSubMenu(list);
	refreshBackground(*_screen);
}

int KyraEngine::gui_loadGameMenu(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_loadGameMenu()");
	Menu &list = _menuTable[kMenuSaveList];
	// At the start there is no menu to go back to and no button to reset, so the cancel row is
	// taken away.
	if (_loadMenuAtStart) {
		list.items[kCancelRow].enabled = false;
	} else {
		resetMenuButton(button);
		list.items[kCancelRow].enabled = true;
	}
	runSaveList(_guiStrings[7], itemText(kNewGameString, 0), &KyraEngine::gui_loadGame);
	// A quit inside the list loads nothing.
	if (_quitRequested)
		return 0;
	if (_subMenuCancelled) {
		drawMenu(_menuTable[_topMenu]);
		resetAllMenuButtons();
		return 0;
	}
	// The full palette has to return before the game is loaded, since clearing
	// _menuRestoreBackground makes openGameMenu() skip its own undimming.
	undimPalette();
	loadGame(savegameFileName(_selectedSaveSlot));
	_menuRestoreBackground = false;
	_menuOpen = false;
	return 0;
}

int KyraEngine::gui_loadGame(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_loadGame()");
	resetMenuButton(button);
	_subMenuOpen = false;
	_selectedSaveSlot = (int16)button->value;
	return 0;
}

int KyraEngine::gui_saveGameMenu(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_saveGameMenu()");
	resetMenuButton(button);
	Menu &list = _menuTable[kMenuSaveList];
	list.items[kCancelRow].enabled = true;
	runSaveList(_guiStrings[8], _guiStrings[9], &KyraEngine::gui_saveGame);
	if (_subMenuCancelled) {
		// Only the main menu offers saving, so it is the one to return to.
		drawMenu(_menuTable[kMenuMain]);
		resetAllMenuButtons();
	} else {
		_menuOpen = false;
	}
	return 0;
}

// Runs inside the save list's loop and opens a loop of its own for the description. Both loops
// watch _subMenuOpen, so a confirmed save, which leaves it false, closes the description and the
// list together.
int KyraEngine::gui_saveGame(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_saveGame()");
	resetMenuButton(button);
	int slot = (int16)button->value;
	_selectedSaveSlot = slot;
	refreshBackground(*_screen);
	Menu &description = _menuTable[kMenuDescription];
	drawMenu(description);
	resetAllMenuButtons();
	_subMenuOpen = true;
	_subMenuCancelled = false;

	memset(_saveDescription, 0, sizeof(_saveDescription));
	// An existing save starts with its present name for editing, while the first row, slot 0 in an
	// unscrolled list, starts empty.
	if (_saveListOffset != 0 || slot != 0) {
		const Menu &list = _menuTable[kMenuSaveList];
		for (int r = 0; r < kListRows; ++r) {
			const MenuItem &row = list.items[r];
			if (row.saveSlot == slot && row.text) {
				// Copies at most 31 characters; the cleared buffer supplies the terminator.
				strncpy(_saveDescription, row.text, kDescriptionMax);
				break;
			}
		}
	}
	drawDescriptionField();

	while (_subMenuOpen && !_quitRequested) {
		menuPumpEvents();
		// Placed after the event pass, so that a key is handled in the same round it arrives.
		editDescription();
		trackMenuHighlight(description);
		handleButtonList(_activeMenuButtons);
	}
	// A quit while typing saves nothing.
	if (_quitRequested)
		return 0;
	if (_subMenuCancelled) {
		// Set again for the list's loop, which continues when this callback returns; left false,
		// cancelling the description would close the list as well.
		_subMenuOpen = true;
		_subMenuCancelled = false;
		drawMenu(_menuTable[kMenuSaveList]);
		resetAllMenuButtons();
		return 0;
	}
	// Slot 0 stands for a new save and is not written itself. If the search gives no positive
	// slot, nothing is saved.
	if (_saveListOffset == 0 && slot == 0)
		slot = findFreeSaveSlot();
	if (slot > 0 && !saveGame(savegameFileName(slot), _saveDescription))
		showSaveFailure(savegameFileName(slot));
	return 0;
}

int KyraEngine::gui_savegameConfirm(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_savegameConfirm()");
	resetMenuButton(button);
	_subMenuOpen = false;
	return 0;
}

int KyraEngine::gui_cancelLoadGameMenu(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_cancelLoadGameMenu()");
	resetMenuButton(button);
	_subMenuCancelled = true;
	_subMenuOpen = false;
	return 0;
}

// Called by its button and also directly by handleButtonList() for the wheel. It stops at offset
// 0, where the first row becomes the special entry again.
int KyraEngine::gui_scrollUp(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_scrollUp()");
	resetMenuButton(button);
	if (_saveListOffset > 0) {
		--_saveListOffset;
		fillSaveList(_menuTable[kMenuSaveList], kListRows);
		drawMenu(_menuTable[kMenuSaveList]);
	}
	return 0;
}

int KyraEngine::gui_scrollDown(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_scrollDown()");
	resetMenuButton(button);
	++_saveListOffset;
	fillSaveList(_menuTable[kMenuSaveList], kListRows);
	drawMenu(_menuTable[kMenuSaveList]);
	return 0;
}

void KyraEngine::drawDescriptionField() {
	debugChannel(9, kDebugMain, "KyraEngine::drawDescriptionField()");
	// The whole field is cleared first, which also removes the old cursor and any character just
	// deleted.
	_screen->fillRect(38, 91, 287, 102, kFieldColour);
	_text->printText(_saveDescription, 38, 92, kFieldTextColour, 0, 0, kMenuFont);
	_screen->_charWidth = -2;
	const int width = _screen->getTextWidth(_saveDescription);
	// The text starts at 38, so the cursor begins one pixel after its end. With an empty
	// description it covers 39 to 45.
	_screen->fillRect(width + 39, 93, width + 45, 100, kCursorColour);
	_screen->_charWidth = 0;
	_screen->updateScreen();
}

void KyraEngine::editDescription() {
	debugChannel(9, kDebugMain, "KyraEngine::editDescription()");
	const uint8 key = _lastKey;
	// Taken once; otherwise a single key press would add a character on each pass of the loop.
	_lastKey = 0;
	const size_t length = strlen(_saveDescription);
	if (key >= 32 && key <= 126) {
		// A length of 30 still accepts a character and reaches the limit of 31; at 31 further keys
		// are ignored.
		if (length <= kDescriptionMax - 1) {
			_saveDescription[length] = (char)key;
			_saveDescription[length + 1] = 0;
		}
		drawDescriptionField();
	} else if (key == 8 || key == 127) {
		// Checked because length is unsigned and length - 1 would wrap around for an empty text.
		if (length)
			_saveDescription[length - 1] = 0;
		drawDescriptionField();
	} else if (key == 13) {
		// Enter confirms: _subMenuCancelled stays false, just as with the confirm button.
		_subMenuOpen = false;
	}
}

int KyraEngine::gui_gameControlsMenu(Button *) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_gameControlsMenu()");
	// The callbacks change members of the engine, and gui_controlsApply() is what stores them, so
	// they have to be loaded before the first change.
	loadGuiSettings();
	refreshBackground(*_screen);
	Menu &controls = _menuTable[kMenuControls];
	if (_flags.speech) {
		// With speech, row 3 chooses voice or text and row 4 the text speed. Without it, row 3
		// takes over the text speed and row 4 disappears. The labels have to be set before
		// gui_setupControls(), whose layout measures them.
		controls.items[3].callback = &KyraEngine::gui_controlsChangeVoice;
		controls.items[3].label = _voiceTextString;
	} else {
		controls.items[3].callback = &KyraEngine::gui_controlsChangeText;
		controls.items[3].label = _textSpeedString;
		controls.items[4].enabled = false;
	}
	gui_setupControls(controls);
	resetAllMenuButtons();
	_subMenuOpen = true;
	_subMenuCancelled = false;
	runSubMenu(controls);
	refreshBackground(*_screen);
	drawMenu(_menuTable[_topMenu]);
	resetAllMenuButtons();
	return 0;
}

const char *KyraEngine::configString(int index) const {
	debugChannel(9, kDebugMain, "KyraEngine::configString(%d)", index);
	if (index < 0 || index >= _configStringsSize)
		error("configuration string %d is missing (the list holds %d)", index, _configStringsSize);
	return _configStrings[index];
}

// Turns the current settings into the rows' texts and draws the menu again; the change callbacks
// end with a call to it.
void KyraEngine::gui_setupControls(Menu &menu) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_setupControls()");
	static const char kError[] = "ERROR";
	switch (_configMusic) {
	case 0:
		menu.items[0].text = _offString;
		break;
	case 1:
		menu.items[0].text = _onString;
		break;
	case 2:
		menu.items[0].text = _onCDString;
		break;
	default:
		break;
	}
	menu.items[1].text = _configSounds ? _onString : _offString;
	menu.items[2].text = _walkSpeedSetting <= 4 ? configString(_walkSpeedSetting) : kError;

	const char *textSpeed = kError;
	// Speeds 0 to 2 use strings 1 to 3, and speed 3 has a string of its own that lies at 11 in
	// speech versions and at 8 in others.
	if (_textSpeedSetting <= 2)
		textSpeed = configString(_textSpeedSetting + 1);
	else if (_textSpeedSetting == 3)
		textSpeed = configString(_flags.speech ? 11 : 8);
	if (_flags.speech) {
		menu.items[3].text = _voiceSetting >= 0 && _voiceSetting <= 2 ? configString(5 + _voiceSetting) : kError;
		menu.items[4].text = textSpeed;
		// The text speed can be changed only while the voice setting is 0; other settings hide the
		// row.
		menu.items[4].enabled = _voiceSetting == 0;
	} else {
		menu.items[3].text = textSpeed;
	}
	// Needed after each change, since a new text can be wider than the one it replaces.
	layoutMenu(menu);
	drawMenu(menu);
}

int KyraEngine::gui_controlsChangeMusic(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_controlsChangeMusic()");
	resetMenuButton(button);
	// FM-Towns goes round off, on and CD; the other platforms just toggle 0 and 1.
	_configMusic = (_configMusic + 1) % (_flags.platform == Common::kPlatformFMTowns ? 3 : 2);
	gui_setupControls(_menuTable[kMenuControls]);
	return 0;
}

int KyraEngine::gui_controlsChangeSounds(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_controlsChangeSounds()");
	resetMenuButton(button);
	_configSounds = !_configSounds;
	gui_setupControls(_menuTable[kMenuControls]);
	return 0;
}

int KyraEngine::gui_controlsChangeWalk(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_controlsChangeWalk()");
	resetMenuButton(button);
	// Goes round 0 to 4. The remainder also brings an unknown stored value back into range: 9
	// shows as the error text, and the next click makes it (9 + 1) % 5 = 0.
	_walkSpeedSetting = (uint8)((_walkSpeedSetting + 1) % 5);
	// Takes effect at once, not only when the controls are closed.
	setWalkspeed(_walkSpeedSetting);
	gui_setupControls(_menuTable[kMenuControls]);
	return 0;
}

int KyraEngine::gui_controlsChangeText(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_controlsChangeText()");
	resetMenuButton(button);
	_textSpeedSetting = (uint8)((_textSpeedSetting + 1) % 4);
	gui_setupControls(_menuTable[kMenuControls]);
	return 0;
}

int KyraEngine::gui_controlsChangeVoice(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_controlsChangeVoice()");
	resetMenuButton(button);
	_voiceSetting = (_voiceSetting + 1) % 3;
	gui_setupControls(_menuTable[kMenuControls]);
	return 0;
}

int KyraEngine::gui_controlsApply(Button *button) {
	debugChannel(9, kDebugGUI, "KyraEngine::gui_controlsApply()");
	resetMenuButton(button);
	storeGuiSettings();
	// Borrowed to close the submenu. The cancelled mark it sets has no effect here, because
	// gui_gameControlsMenu() does not read it.
	return gui_cancelLoadGameMenu(button);
}

} // End of namespace Kyra
