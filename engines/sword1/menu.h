#ifndef SWORD1_MENU_H
#define SWORD1_MENU_H

#include "common/types.h"

namespace Sword1 {

class Mouse;
class Screen;
struct Compact;

enum {
	MENU_TOP = 0,
	MENU_BOT = 1,
	MENU_CLOSED = 0,
	MENU_CLOSING = 1,
	MENU_OPENING = 2,
	MENU_OPEN = 3,
	MENU_BAR_ICONS = 16,
	TOTAL_pockets = 52,
	TOTAL_subjects = 120,
	FIRST_SUBJECT = 256,
	MENU_ICON_SIZE = 40,
	MENU_BOTTOM_ROW = 440
};

struct MenuObject {
	int32 textDesc;
	uint32 bigIconRes;
	uint32 bigIconFrame;
	uint32 luggageIconRes;
	uint32 useScript;
};

struct Subject {
	uint32 subjectRes;
	uint32 frameNo;
};

class MenuIcon {
public:
	MenuIcon(uint8 menuType, uint8 menuPos, uint32 resId, uint32 frame, Screen *screen);
	bool wasClicked(uint16 mouseX, uint16 mouseY) const;
	void setSelect(bool select) { _selected = select; }
	void draw(const byte *fadeMask = 0, int8 fadeStatus = 0);

private:
	uint8 _menuType, _menuPos;
	uint32 _resId, _frame;
	bool _selected;
	Screen *_screen;
};

// The two icon bars: the carried items at the top of the screen, the
// conversation subjects at the bottom, each opening and closing with a
// dithered fade.
class Menu {
public:
	Menu(Screen *screen, Mouse *mouse);
	~Menu();

	void fnStartMenu();
	void fnEndMenu();
	void cfnReleaseMenu();
	void fnChooser(Compact *cpt);
	void fnEndChooser();
	void fnAddSubject(int32 sub);
	int chooserStep(Compact *cpt);
	void refresh(uint8 menuType);
	void redrawBars();
	void watchTopBar();
	void showBar(uint8 menuType);

	uint8 objectBarStatus() const { return _objectBarStatus; }
	uint8 subjectBarStatus() const { return _subjectBarStatus; }
	// The item at a pocket of the object bar, 0 for none.
	uint32 itemAt(int position) const { return position < (int)_inMenu ? _menuList[position] : 0; }

	static const MenuObject _objectDefs[TOTAL_pockets + 1];
	static const Subject _subjectList[TOTAL_subjects];

private:
	void buildSubjectBar();
	void buildItemBar();
	void drawBar(uint8 menuType, const byte *fadeMask, int8 fadeStatus);
	uint8 handleBarClick(uint8 menuType);
	void deleteItems();
	void deleteSubjects();

	uint8 _subjectBarStatus, _objectBarStatus;
	int8 _fadeSubject, _fadeObject;
	MenuIcon *_subjects[MENU_BAR_ICONS];
	uint32 _subjectBar[MENU_BAR_ICONS];
	MenuIcon *_objects[TOTAL_pockets];
	uint32 _menuList[TOTAL_pockets];
	uint32 _inMenu;
	Screen *_screen;
	Mouse *_mouse;
};

} // End of namespace Sword1

#endif
