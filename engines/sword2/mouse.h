#ifndef SWORD2_MOUSE_H
#define SWORD2_MOUSE_H

#include "common/rect.h"
#include "common/types.h"

namespace Sword2 {

class Sword2Engine;
struct DrawEntry;

enum {
	MENU_TOP = 0,
	MENU_BOTTOM = 1,
	RDMENU_MAXPOCKETS = 15,
	RDMENU_ICONWIDE = 35,
	RDMENU_ICONDEEP = 30,
	ICON_BYTES = RDMENU_ICONWIDE * RDMENU_ICONDEEP,
	TOTAL_engine_pockets = 25,
	MAX_SUBJECT_LIST = 30
};

// States of an icon bar.
enum {
	RDMENU_HIDDEN = 0,
	RDMENU_SHOWN = 1,
	RDMENU_OPENING = 2,
	RDMENU_CLOSING = 3,
	RDMENU_ALMOST_HIDDEN = 4
};

// Results of the bar operations.
enum {
	RDERR_INVALIDMENU = 0x60000,
	RDERR_INVALIDPOCKET = 0x60001,
	RDERR_ALREADYOPEN = 0x60002,
	RDERR_ALREADYCLOSED = 0x60002,
	RDERR_OUTOFMEMORY = 3
};

enum {
	TOTAL_mouse_list = 50,
	NORMAL_MOUSE_ID = 17,
	SCROLL_LEFT_MOUSE_ID = 1440,
	SCROLL_RIGHT_MOUSE_ID = 1441
};

// Modes of the pointer.
enum {
	MOUSE_normal = 0,
	MOUSE_menu = 1,
	MOUSE_drag = 2,
	MOUSE_system_menu = 3,
	MOUSE_holding = 4
};

struct MouseUnit {
	Common::Rect rect;
	int32 priority;
	int32 cursor;
	int32 owner;
	int32 label;
};

// A pointer or luggage picture: the header of its mouse resource and an
// owned copy of the frames.
struct MouseAnim {
	uint8 runTimeComp;
	uint8 noAnimFrames;
	int8 xHotSpot, yHotSpot;
	uint8 mousew, mouseh;
	byte *data;
	uint32 size;
};

struct MenuObject {
	int32 icon_resource;
	int32 luggage_resource;
};

struct SubjectUnit {
	uint32 res;
	uint32 ref;
};

// The player's pointer and the two icon bars: the top bar of the system
// icons and the bottom bar of the inventory and the conversation subjects.
class Mouse {
public:
	explicit Mouse(Sword2Engine *vm);
	~Mouse();

	// The bars.
	int32 openBar(uint8 menu);
	int32 closeBar(uint8 menu);
	int32 setBarIcon(uint8 menu, uint8 pocket, const byte *icon);
	void clearPocket(uint8 menu, uint8 pocket, Common::Rect &r);
	void hideBarsAtOnce();
	void animateBars();
	uint8 barState(uint8 menu) const { return _barState[menu]; }
	uint8 pocketFrame(uint8 menu, uint8 pocket) const { return _pocketFrame[menu][pocket]; }
	bool hasBarIcon(uint8 menu, uint8 pocket) const { return _barIcons[menu][pocket] != nullptr; }

	// What the bars hold.
	void buildTopMenu();
	void buildInventoryMenu();
	void registerMenuObject(const MenuObject &object);
	void addConversationSubject(int32 id, int32 ref);
	int inventoryCount() const { return _inventoryCount; }
	const MenuObject &inventory(int n) const { return _inventory[n]; }
	const SubjectUnit &subject(int n) const { return _subjects[n]; }
	uint32 defaultResponse() const { return _defaultResponse; }

	// Hot spots of the cycle.
	void clearHotspots() { _curMouse = 0; }
	void addHotspot(const byte *mouseRecord, const DrawEntry *entry);
	void setHotspotLabel(int32 text);
	int hotspotCount() const { return _curMouse; }
	const MouseUnit &hotspot(int n) const { return _hotspots[n]; }

	// The per-cycle step.
	void update();

	// Pointer and control.
	int32 setCursor(uint32 res);
	int32 setCarried(uint32 res);
	void animateCursor();
	void disableCursor();
	void takeControl();
	void giveControl();
	void beginTalk();
	void endTalk();
	void holdObject(uint32 res);
	void rebuildInventory();
	void checkIdle(int32 seconds);
	void resetIdle() { _idleCycles = 0; }
	int32 runChooser();
	void suspendCursor();
	void resumeCarried();
	int positionX() const;
	int positionY() const;
	static int pocketAt(int x, int items);

	uint32 cursorResource() const { return _cursorResource; }
	uint32 luggageResource() const { return _luggageResource; }
	int mode() const { return _mode; }
	uint32 underCursor() const { return _underCursor; }
	// The next cycle chooses the pointer anew.
	void resetUnderCursor() { _underCursor = 1; }
	uint32 labelBlock() const { return _labelBlock; }

	bool _examiningIcon;
	bool _cursorOff;
	bool _menusLocked;
	bool _chooserShown;
	bool _showLabels;

private:
	int32 setPicture(MouseAnim &anim, uint32 res);
	void freePicture(MouseAnim &anim);
	void composeCursor();
	void removeLabel();
	void makeLabel(int32 text, int32 cursor);
	int32 lookUp(int x, int y);
	void updatePointerShape();
	void normalMouse();
	void menuMouse();
	void dragMouse();
	void systemMenuMouse();
	// The dialog of a system-bar pocket, with the panel's tune under it.
	void runSystemDialog(int pocket);
	void enterSystemMenu();
	void enterInventoryMenu();
	const char *objectName(uint32 res);

	static Common::Rect pocketRect(uint8 menu, uint8 pocket);
	void stepBars();
	void drawBars();

	Sword2Engine *_vm;
	byte *_barIcons[2][RDMENU_MAXPOCKETS];
	uint8 _barIconCount;
	uint8 _barState[2];
	uint8 _pocketFrame[2][RDMENU_MAXPOCKETS];
	uint32 _lastBarStep;

	MenuObject _newInventory[TOTAL_engine_pockets];
	int _totalTemp;
	MenuObject _inventory[TOTAL_engine_pockets];
	int _inventoryCount;
	SubjectUnit _subjects[MAX_SUBJECT_LIST];
	uint32 _defaultResponse;

	MouseUnit _hotspots[TOTAL_mouse_list];
	int _curMouse;
	MouseAnim _mouseAnim, _luggageAnim;
	uint32 _cursorResource, _luggageResource, _heldLuggage;
	int _cursorFrame;
	int _mode;
	uint32 _underCursor, _prevUnderCursor;
	bool _blanked;
	int _lastButton, _prevButton;
	uint32 _labelBlock;
	uint32 _idleCycles;
	int _pickedPocket;
	char _nameBuffer[40];
};

} // End of namespace Sword2

#endif
