/*
 * Runs the two icon bars: carried items at the top, conversation subjects at the bottom. Scripts
 * open a bar through fnStartMenu or fnChooser, refresh then fades it in step by step, and
 * handleBarClick turns mouse presses into changes of the script variables for the held item and
 * the item it is used with. Those variables are the shared state: the icons are thrown away and
 * rebuilt from them, highlights included, after a handled click. Subjects have to be added before
 * fnChooser, which builds their bar. Closing only sets a status; refresh fades the bar out and
 * deletes its icons at the end.
 */
#include "engines/sword1/menu.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/object.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sword1.h"

namespace Sword1 {

namespace {

// Every item's use script: the scripts tell the items apart.
const uint32 ITEM_USE_SCRIPT = 0x19;
// Passed to the screen in place of a resource number for a cell without a picture.
const uint32 kEmptyCell = 0xFFFFFFFF;
// The masks hold 0 to 7, so a pixel of value 7 shows only at fade 8, the last step.
const int8 kFadeSteps = 8;

// The dithers the bars fade in and out with: a pixel shows once the fade
// has passed its value.
const byte kFadeMaskTop[64] = {
	1, 7, 5, 3, 2, 4, 6, 0, 3, 1, 7, 5, 4, 6, 0, 2, 5, 3, 1, 7, 6, 0, 2, 4, 7, 5, 3, 1, 0, 2, 4, 6,
	7, 5, 3, 1, 0, 2, 4, 6, 5, 3, 1, 7, 6, 0, 2, 4, 3, 1, 7, 5, 4, 6, 0, 2, 1, 7, 5, 3, 2, 4, 6, 0,
};
const byte kFadeMaskBottom[64] = {
	7, 6, 5, 4, 3, 2, 1, 0, 0, 7, 6, 5, 4, 3, 2, 1, 1, 0, 7, 6, 5, 4, 3, 2, 2, 1, 0, 7, 6, 5, 4, 3,
	3, 2, 1, 0, 7, 6, 5, 4, 4, 3, 2, 1, 0, 7, 6, 5, 5, 4, 3, 2, 1, 0, 7, 6, 6, 5, 4, 3, 2, 1, 0, 7,
};

uint16 barRow(uint8 menuType) {
	return menuType == MENU_TOP ? 0 : MENU_BOTTOM_ROW;
}

} // End of anonymous namespace

// Items by number (1 to 52): description text, icon, icon frame, the
// luggage the pointer carries, the use script.
const MenuObject Menu::_objectDefs[TOTAL_pockets + 1] = {
	{ 0, 0, 0, 0, 0 },
	{ 1, 0x04030002, 0, 0x04020000, ITEM_USE_SCRIPT },  // 1
	{ 2, 0x04030003, 0, 0x04020001, ITEM_USE_SCRIPT },  // 2
	{ 0, 0x04030004, 0, 0x04020002, ITEM_USE_SCRIPT },  // 3
	{ 7, 0x04030005, 0, 0x04020003, ITEM_USE_SCRIPT },  // 4
	{ 8, 0x04030006, 0, 0x04020004, ITEM_USE_SCRIPT },  // 5
	{ 9, 0x04030007, 0, 0x04020005, ITEM_USE_SCRIPT },  // 6
	{ 0, 0x04030008, 0, 0x04020006, ITEM_USE_SCRIPT },  // 7
	{ 12, 0x04030009, 0, 0x04020007, ITEM_USE_SCRIPT },  // 8
	{ 13, 0x0403000A, 0, 0x04020008, ITEM_USE_SCRIPT },  // 9
	{ 14, 0x0403000B, 0, 0x04020009, ITEM_USE_SCRIPT },  // 10
	{ 57, 0x0403000C, 0, 0x0402000A, ITEM_USE_SCRIPT },  // 11
	{ 18, 0x0403000D, 0, 0x0402000B, ITEM_USE_SCRIPT },  // 12
	{ 19, 0x0403000E, 0, 0x0402000C, ITEM_USE_SCRIPT },  // 13
	{ 20, 0x0403000F, 0, 0x0402000D, ITEM_USE_SCRIPT },  // 14
	{ 21, 0x04030010, 0, 0x0402000E, ITEM_USE_SCRIPT },  // 15
	{ 71, 0x04030011, 0, 0x0402000F, ITEM_USE_SCRIPT },  // 16
	{ 25, 0x04030012, 0, 0x04020010, ITEM_USE_SCRIPT },  // 17
	{ 26, 0x04030013, 0, 0x04020011, ITEM_USE_SCRIPT },  // 18
	{ 27, 0x04030014, 0, 0x04020012, ITEM_USE_SCRIPT },  // 19
	{ 28, 0x04030015, 0, 0x04020013, ITEM_USE_SCRIPT },  // 20
	{ 29, 0x04030016, 0, 0x04020014, ITEM_USE_SCRIPT },  // 21
	{ 30, 0x04030017, 0, 0x04020015, ITEM_USE_SCRIPT },  // 22
	{ 31, 0x04030018, 0, 0x04020016, ITEM_USE_SCRIPT },  // 23
	{ 32, 0x04030019, 0, 0x04020017, ITEM_USE_SCRIPT },  // 24
	{ 33, 0x0403001A, 0, 0x04020018, ITEM_USE_SCRIPT },  // 25
	{ 74, 0x0403001B, 0, 0x04020019, ITEM_USE_SCRIPT },  // 26
	{ 75, 0x0403001C, 0, 0x0402001A, ITEM_USE_SCRIPT },  // 27
	{ 36, 0x0403001D, 0, 0x0402001B, ITEM_USE_SCRIPT },  // 28
	{ 76, 0x0403001E, 0, 0x0402001C, ITEM_USE_SCRIPT },  // 29
	{ 79, 0x0403001F, 0, 0x0402001D, ITEM_USE_SCRIPT },  // 30
	{ 41, 0x04030020, 0, 0x0402001E, ITEM_USE_SCRIPT },  // 31
	{ 42, 0x04030021, 0, 0x0402001F, ITEM_USE_SCRIPT },  // 32
	{ 80, 0x04030022, 0, 0x04020020, ITEM_USE_SCRIPT },  // 33
	{ 44, 0x04030023, 0, 0x04020021, ITEM_USE_SCRIPT },  // 34
	{ 45, 0x04030024, 0, 0x04020022, ITEM_USE_SCRIPT },  // 35
	{ 46, 0x04030025, 0, 0x04020023, ITEM_USE_SCRIPT },  // 36
	{ 81, 0x04030026, 0, 0x04020024, ITEM_USE_SCRIPT },  // 37
	{ 82, 0x04030027, 0, 0x04020025, ITEM_USE_SCRIPT },  // 38
	{ 48, 0x04030028, 0, 0x04020026, ITEM_USE_SCRIPT },  // 39
	{ 69, 0x04030029, 0, 0x04020027, ITEM_USE_SCRIPT },  // 40
	{ 50, 0x0403002A, 0, 0x04020028, ITEM_USE_SCRIPT },  // 41
	{ 72, 0x0403002B, 0, 0x04020029, ITEM_USE_SCRIPT },  // 42
	{ 73, 0x04030011, 0, 0x0402000F, ITEM_USE_SCRIPT },  // 43
	{ 0, 0x0403002C, 0, 0x0402002A, ITEM_USE_SCRIPT },  // 44
	{ 77, 0x0403002D, 0, 0x0402002B, ITEM_USE_SCRIPT },  // 45
	{ 78, 0x0403002E, 0, 0x0402002C, ITEM_USE_SCRIPT },  // 46
	{ 51, 0x0403002F, 0, 0x0402002D, ITEM_USE_SCRIPT },  // 47
	{ 52, 0x04030030, 0, 0x0402002E, ITEM_USE_SCRIPT },  // 48
	{ 83, 0x04030031, 0, 0x0402002F, ITEM_USE_SCRIPT },  // 49
	{ 84, 0x04030032, 0, 0x04020030, ITEM_USE_SCRIPT },  // 50
	{ 55, 0x04030033, 0, 0x04020031, ITEM_USE_SCRIPT },  // 51
	{ 56, 0x04030034, 0, 0x04020032, ITEM_USE_SCRIPT },  // 52
};

// Subjects 256 to 375.
const Subject Menu::_subjectList[TOTAL_subjects] = {
	{ 0, 0 }, { 0x04040006, 0 }, { 0x0404000E, 0 }, { 0x0404005D, 0 },  // 256-259
	{ 0x0404003B, 0 }, { 0x0404003F, 0 }, { 0x04040019, 0 }, { 0x0404004E, 0 },  // 260-263
	{ 0x0403000E, 0 }, { 0x04040051, 0 }, { 0x0404002F, 0 }, { 0x04040025, 0 },  // 264-267
	{ 0x04040021, 0 }, { 0x0404004A, 0 }, { 0x04040022, 0 }, { 0x04040014, 0 },  // 268-271
	{ 0x0404000D, 0 }, { 0x04040036, 0 }, { 0x0404003A, 0 }, { 0x04040034, 0 },  // 272-275
	{ 0x04040010, 0 }, { 0x04040045, 0 }, { 0x04040029, 0 }, { 0x04040008, 0 },  // 276-279
	{ 0, 0 }, { 0x04040023, 0 }, { 0x04040009, 0 }, { 0x0404002B, 0 },  // 280-283
	{ 0, 0 }, { 0x04040057, 0 }, { 0x04040042, 0 }, { 0x0403000B, 0 },  // 284-287
	{ 0x04040018, 0 }, { 0x04040031, 0 }, { 0x04040007, 0 }, { 0x0403000D, 0 },  // 288-291
	{ 0x0404002E, 0 }, { 0x0404002D, 0 }, { 0x04040024, 0 }, { 0x04040055, 0 },  // 292-295
	{ 0x0404003D, 0 }, { 0x0404001E, 0 }, { 0x04040038, 0 }, { 0x0404000F, 0 },  // 296-299
	{ 0x04040003, 0 }, { 0x04030007, 0 }, { 0x04040039, 0 }, { 0x04040051, 0 },  // 300-303
	{ 0x04040001, 0 }, { 0x04040028, 0 }, { 0x04040015, 0 }, { 0x0404004F, 0 },  // 304-307
	{ 0x04040050, 0 }, { 0x0404000A, 0 }, { 0x0404001B, 0 }, { 0x04040040, 0 },  // 308-311
	{ 0x04040056, 0 }, { 0x04040030, 0 }, { 0, 0 }, { 0x04030005, 0 },  // 312-315
	{ 0x0404001F, 0 }, { 0x0404000B, 0 }, { 0x04030014, 0 }, { 0x04040058, 0 },  // 316-319
	{ 0x04040004, 0 }, { 0x04040059, 0 }, { 0x0404002C, 0 }, { 0x04040048, 0 },  // 320-323
	{ 0x04040044, 0 }, { 0x04030006, 0 }, { 0x04040017, 0 }, { 0x04040032, 0 },  // 324-327
	{ 0x0404004C, 0 }, { 0x04040016, 0 }, { 0x04040012, 0 }, { 0x04040054, 0 },  // 328-331
	{ 0x0404000C, 0 }, { 0x04040033, 0 }, { 0x04040011, 0 }, { 0x04030025, 0 },  // 332-335
	{ 0x04040046, 0 }, { 0x04040000, 0 }, { 0x04040005, 0 }, { 0x04040043, 0 },  // 336-339
	{ 0x04030009, 0 }, { 0x0404003C, 0 }, { 0x0404005A, 0 }, { 0x0404005B, 0 },  // 340-343
	{ 0x04030003, 0 }, { 0x04030020, 0 }, { 0x04040037, 0 }, { 0x0403000B, 0 },  // 344-347
	{ 0x04040041, 0 }, { 0x0404001D, 0 }, { 0x0404004B, 0 }, { 0x0404002A, 0 },  // 348-351
	{ 0x04040047, 0 }, { 0x0404005C, 0 }, { 0x0404004D, 0 }, { 0x04030019, 0 },  // 352-355
	{ 0x04040049, 0 }, { 0x04040013, 0 }, { 0x0404001C, 0 }, { 0x04040020, 0 },  // 356-359
	{ 0x0404003E, 0 }, { 0, 0 }, { 0x04040026, 0 }, { 0x04040052, 0 },  // 360-363
	{ 0x04040053, 0 }, { 0x04040035, 0 }, { 0x04040002, 0 }, { 0x04040027, 0 },  // 364-367
	{ 0x0404001A, 0 }, { 0x04040003, 0 }, { 0x04030026, 0 }, { 0x04030008, 0 },  // 368-371
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },  // 372-375
};

MenuIcon::MenuIcon(uint8 menuType, uint8 menuPos, uint32 resId, uint32 frame, Screen *screen)
	: _menuType(menuType), _menuPos(menuPos), _resId(resId), _frame(frame), _selected(false), _screen(screen) {
}

// Cells are half-open: position 3 takes x from 3 to just under 4 icon widths, so neighbours never
// both match. The bottom bar has no lower edge; any y from its first row down counts.
bool MenuIcon::wasClicked(uint16 mouseX, uint16 mouseY) const {
	const bool inBar = _menuType == MENU_TOP ? mouseY < MENU_ICON_SIZE : mouseY >= MENU_BOTTOM_ROW;
	return inBar && mouseX >= _menuPos * MENU_ICON_SIZE && mouseX < (_menuPos + 1) * MENU_ICON_SIZE;
}

void MenuIcon::draw(const byte *fadeMask, int8 fadeStatus) {
	// Icons past the bar's 16 cells are never seen.
	if (_menuPos >= MENU_BAR_ICONS)
		return;
	// Some subjects, 256 for one, have resource 0: they keep their place in the bar but show as an
	// empty cell. The highlighted picture is the frame after the plain one.
	const uint32 resId = _resId ? _resId : kEmptyCell;
	_screen->drawIconFrame(_menuPos * MENU_ICON_SIZE, barRow(_menuType), resId, _frame + (_selected ? 1 : 0), fadeMask,
	                       fadeStatus);
}

Menu::Menu(Screen *screen, Mouse *mouse)
	: _subjectBarStatus(MENU_CLOSED), _objectBarStatus(MENU_CLOSED), _fadeSubject(0), _fadeObject(0), _inMenu(0),
	  _screen(screen), _mouse(mouse) {
	for (int i = 0; i < MENU_BAR_ICONS; i++) {
		_subjects[i] = 0;
		_subjectBar[i] = 0;
	}
	for (int i = 0; i < TOTAL_pockets; i++) {
		_objects[i] = 0;
		_menuList[i] = 0;
	}
}

Menu::~Menu() {
	deleteItems();
	deleteSubjects();
}

// Clears the icons only. _inMenu and _menuList keep their old values, which is why drawBar and
// handleBarClick also test for null icons.
void Menu::deleteItems() {
	for (int i = 0; i < TOTAL_pockets; i++) {
		delete _objects[i];
		_objects[i] = 0;
	}
}

void Menu::deleteSubjects() {
	for (int i = 0; i < MENU_BAR_ICONS; i++) {
		delete _subjects[i];
		_subjects[i] = 0;
	}
}

// Item n has its flag at SV_INVENTORY_FLAGS + n, so item 1 is variable 1127 and item 52 is 1178,
// the last one. Carried items are packed to the left in number order, and _menuList maps a bar
// position back to its item.
void Menu::buildItemBar() {
	uint32 *vars = Logic::_scriptVars;
	deleteItems();
	_inMenu = 0;
	for (uint32 pocket = 0; pocket < TOTAL_pockets; pocket++)
		if (vars[SV_INVENTORY_FLAGS + pocket + 1])
			_menuList[_inMenu++] = pocket + 1;
	const uint32 held = vars[SV_HELD_ITEM], usedWith = vars[SV_USED_WITH];
	for (uint32 p = 0; p < _inMenu; p++) {
		const uint32 item = _menuList[p];
		_objects[p] = new MenuIcon(MENU_TOP, (uint8)p, _objectDefs[item].bigIconRes, _objectDefs[item].bigIconFrame, _screen);
		// With items 3, 5 and 9 carried and 5 held: looking or choosing lights 5 alone, using it
		// with 9 lights 5 and 9, and otherwise 3 and 9 are lit and 5 is not. With nothing held or
		// used, all are lit.
		bool selected;
		if (vars[SV_LOOKING_AT_ITEM] || _subjectBarStatus == MENU_OPEN)
			selected = !held || held == item;
		else if (usedWith)
			selected = item == held || item == usedWith;
		else
			selected = item != held;
		_objects[p]->setSelect(selected);
	}
}

void Menu::buildSubjectBar() {
	const uint32 *vars = Logic::_scriptVars;
	deleteSubjects();
	const uint32 count = MIN<uint32>(vars[SV_SUBJECT_COUNT], MENU_BAR_ICONS);
	for (uint32 i = 0; i < count; i++) {
		// The list starts at subject 256, so subject 264 is entry 8. A number outside it still
		// gets an icon, with resource 0, to keep the icons in step with _subjectBar.
		const uint32 subject = _subjectBar[i];
		uint32 icon = 0, frame = 0;
		if (subject >= FIRST_SUBJECT && subject < FIRST_SUBJECT + TOTAL_subjects) {
			icon = _subjectList[subject - FIRST_SUBJECT].subjectRes;
			frame = _subjectList[subject - FIRST_SUBJECT].frameNo;
		} else {
			warning("Menu: subject %d has no icon", subject);
		}
		_subjects[i] = new MenuIcon(MENU_BOT, (uint8)i, icon, frame, _screen);
		_subjects[i]->setSelect(!vars[SV_HELD_ITEM] || vars[SV_HELD_ITEM] == subject);
	}
}

// Goes over all 16 cells, drawing those without an icon as empty. Callers showing a fully open bar
// pass a null mask and fade 0.
void Menu::drawBar(uint8 menuType, const byte *fadeMask, int8 fadeStatus) {
	for (int i = 0; i < MENU_BAR_ICONS; i++) {
		MenuIcon *icon = menuType == MENU_TOP ? (i < (int)_inMenu ? _objects[i] : 0) : _subjects[i];
		if (icon)
			icon->draw(fadeMask, fadeStatus);
		else
			_screen->drawIconFrame(i * MENU_ICON_SIZE, barRow(menuType), kEmptyCell, 0, fadeMask, fadeStatus);
	}
}

void Menu::refresh(uint8 menuType) {
	const bool top = menuType == MENU_TOP;
	uint8 &status = top ? _objectBarStatus : _subjectBarStatus;
	int8 &fade = top ? _fadeObject : _fadeSubject;
	// Open and closed bars need no work here; each call moves a fading bar on by one step.
	if (status != MENU_OPENING && status != MENU_CLOSING)
		return;
	// Drawn before the step is counted, so opening takes nine calls, fades 0 to 8, and the bar
	// only becomes open after it was drawn at 8. Closing runs from 8 to 0 the same way, and the
	// icons must last until the drawing at 0.
	drawBar(menuType, top ? kFadeMaskTop : kFadeMaskBottom, fade);
	if (status == MENU_OPENING) {
		if (fade < kFadeSteps)
			fade++;
		else
			status = MENU_OPEN;
	} else if (fade > 0) {
		fade--;
	} else {
		if (top) {
			deleteItems();
		} else {
			deleteSubjects();
			// The next conversation then fills the bar from its first cell again.
			Logic::_scriptVars[SV_SUBJECT_COUNT] = 0;
		}
		status = MENU_CLOSED;
	}
}

// Only the top bar is handled; fnChooser starts the bottom one itself. An open bar is redrawn at
// once because refresh passes it over. A closing bar turns round at its present fade, so it does
// not jump back to the start.
void Menu::showBar(uint8 menuType) {
	if (menuType != MENU_TOP)
		return;
	if (_objectBarStatus == MENU_OPEN) {
		drawBar(MENU_TOP, 0, 0);
	} else if (_objectBarStatus == MENU_CLOSED) {
		_objectBarStatus = MENU_OPENING;
		_fadeObject = 0;
	} else if (_objectBarStatus == MENU_CLOSING) {
		_objectBarStatus = MENU_OPENING;
	}
}

// A bar that is still fading is left alone and keeps the icons of its last build.
void Menu::redrawBars() {
	if (_objectBarStatus == MENU_OPEN) {
		buildItemBar();
		drawBar(MENU_TOP, 0, 0);
	}
	if (_subjectBarStatus == MENU_OPEN) {
		buildSubjectBar();
		drawBar(MENU_BOT, 0, 0);
	}
}

void Menu::fnStartMenu() {
	uint32 *vars = Logic::_scriptVars;
	// Cleared before the build, which reads them for the highlights: the bar starts with every
	// item lit.
	vars[SV_LOOKING_AT_ITEM] = vars[SV_HELD_ITEM] = vars[SV_USED_WITH] = 0;
	buildItemBar();
	showBar(MENU_TOP);
}

void Menu::fnEndMenu() {
	if (_objectBarStatus != MENU_CLOSED)
		_objectBarStatus = MENU_CLOSING;
}

// Has no test for a closed bar, unlike fnEndMenu: such a bar is drawn once more at fade 0 by
// refresh and then closed again.
void Menu::cfnReleaseMenu() {
	_objectBarStatus = MENU_CLOSING;
}

void Menu::watchTopBar() {
	if (_objectBarStatus == MENU_OPEN)
		handleBarClick(MENU_TOP);
}

// The held item is cleared before the build so that all subjects start lit. The compact stays in
// LT_CHOOSER until chooserStep sees a choice.
void Menu::fnChooser(Compact *cpt) {
	Logic::_scriptVars[SV_HELD_ITEM] = 0;
	_mouse->setHeldIcon(0);
	buildSubjectBar();
	cpt->logic = LT_CHOOSER;
	// The pointer shows while the player chooses, whatever the scripts set.
	_mouse->panelActive(true);
	_subjectBarStatus = MENU_OPENING;
	_fadeSubject = 0;
}

// Clears the held item, which is where the choice is kept, so a script must read it before this
// call.
void Menu::fnEndChooser() {
	Logic::_scriptVars[SV_HELD_ITEM] = 0;
	_subjectBarStatus = MENU_CLOSING;
	_objectBarStatus = MENU_CLOSING;
	_mouse->panelActive(false);
	_mouse->setHeldIcon(0);
}

// Returns 0 while nothing is chosen, and 1 once the compact is back to running its script. Item
// numbers end at 52 and subjects start at 256, so a held number can match in one bar only and the
// order of the two tests does not change the choice.
int Menu::chooserStep(Compact *cpt) {
	uint8 choice = 0;
	if (_objectBarStatus == MENU_OPEN)
		choice = handleBarClick(MENU_TOP);
	if (!choice)
		choice = handleBarClick(MENU_BOT);
	if (!choice)
		return 0;
	cpt->logic = LT_RUN_SCRIPT;
	return 1;
}

void Menu::fnAddSubject(int32 sub) {
	uint32 &count = Logic::_scriptVars[SV_SUBJECT_COUNT];
	// _subjectBar has one place per cell; a further subject would be written past its end.
	if (count >= MENU_BAR_ICONS) {
		warning("Menu: the subject bar holds %d subjects, subject %d left out", MENU_BAR_ICONS, sub);
		return;
	}
	_subjectBar[count++] = (uint32)sub;
}

// Returns the chosen position counted from 1, or 0 for no choice. Only a release while choosing
// gives a choice; every other click acts through the script variables alone.
uint8 Menu::handleBarClick(uint8 menuType) {
	uint32 *vars = Logic::_scriptVars;
	const uint16 bits = _mouse->eventBits();
	if (!bits)
		return 0;
	uint16 x, y;
	_mouse->pointerPosition(x, y);
	const bool top = menuType == MENU_TOP;
	if (_subjectBarStatus == MENU_OPEN) {
		// Choosing: a press selects, the release chooses.
		const uint32 count = top ? _inMenu : MIN<uint32>(vars[SV_SUBJECT_COUNT], MENU_BAR_ICONS);
		const uint32 *numbers = top ? _menuList : _subjectBar;
		MenuIcon *const *icons = top ? _objects : _subjects;
		// The pointer position is not tested: letting go anywhere chooses what the press selected.
		// Subject 264 in the first cell gives 1.
		if (vars[SV_HELD_ITEM] && (bits & MOUSE_LEFT_UP)) {
			for (uint32 j = 0; j < count; j++)
				if (numbers[j] == vars[SV_HELD_ITEM])
					return (uint8)(j + 1);
			return 0;
		}
		if (bits & MOUSE_LEFT_DOWN)
			for (uint32 j = 0; j < count; j++)
				if (icons[j] && icons[j]->wasClicked(x, y)) {
					// The pointer gets no luggage here; the redraw shows the selection by lighting
					// this icon alone.
					vars[SV_HELD_ITEM] = numbers[j];
					redrawBars();
					break;
				}
		return 0;
	}
	// Outside a choice the bottom bar takes no clicks, also while it is still fading in.
	if (!top)
		return 0;
	for (uint32 j = 0; j < _inMenu; j++) {
		if (!_objects[j] || !_objects[j]->wasClicked(x, y))
			continue;
		const uint32 item = _menuList[j];
		// A right press looks at the item and wins over a left press in the same cycle. The text
		// number is left for the scripts in SV_LOOK_TEXT.
		if (bits & MOUSE_RIGHT_DOWN) {
			vars[SV_HELD_ITEM] = item;
			vars[SV_LOOKING_AT_ITEM] = 1;
			vars[SV_LOOK_TEXT] = (uint32)_objectDefs[item].textDesc;
		} else if (bits & MOUSE_LEFT_DOWN) {
			// With item 5 held, a press on 5 puts it back, while a press on 9 sets SV_USED_WITH to
			// 9 and keeps 5 held, so both light up. The pointer drops its luggage either way.
			if (vars[SV_HELD_ITEM]) {
				if (vars[SV_HELD_ITEM] == item)
					vars[SV_HELD_ITEM] = 0;
				else
					vars[SV_USED_WITH] = item;
				_mouse->setHeldIcon(0);
			} else {
				vars[SV_HELD_ITEM] = item;
				_mouse->setHeldIcon(_objectDefs[item].luggageIconRes);
			}
		} else {
			// Other button events, such as a release, change nothing and cause no redraw.
			continue;
		}
		redrawBars();
		break;
	}
	return 0;
}

} // End of namespace Sword1
