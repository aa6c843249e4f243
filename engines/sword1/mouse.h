#ifndef SWORD1_MOUSE_H
#define SWORD1_MOUSE_H

#include "common/types.h"

class OSystem;

namespace Sword1 {

class Logic;
class Menu;
class ObjectMan;
class ResMan;
struct Compact;

enum {
	MAX_MOUSE = 30,
	POINTER_COUNT = 17,
	MSE_POINTER = 0x04010000,
	POINTER_HEADER_SIZE = 58,
	POINTER_TRANSPARENT = 255,
	// The most a composed pointer's frames may take (thirteen of the
	// whole screen).
	MAX_POINTER_BYTES = 4 << 20,
	MENU_TOP_ROWS = 40
};

// The player's pointer: the animated cursor (with the held item drawn into
// it), the object under it by mouse area and priority, and the objects'
// mouse-on, mouse-off and click scripts.
class Mouse {
public:
	Mouse(OSystem *system, ResMan *resMan, ObjectMan *objMan);
	~Mouse();

	void enableInput(Logic *logic, Menu *menu) {
		_logic = logic;
		_menu = menu;
	}
	void initialize();
	void addHotSpot(uint32 id, Compact *compact);
	void engine(uint16 x, uint16 y, uint16 eventFlags);
	uint16 eventBits() const { return _state; }
	void pointerPosition(uint16 &x, uint16 &y) const {
		x = _mouseX;
		y = _mouseY;
	}
	void selectPointer(uint32 id, uint32 rate);
	void setHeldIcon(uint32 id);
	void animate();
	void panelActive(bool on);

	void fnNoHuman();
	void fnAddHuman();
	void fnBlankMouse();
	void fnNormalMouse();
	void fnLockMouse();
	void fnUnlockMouse();

	uint32 currentPointer() const { return _currentPtrId; }
	uint32 currentLuggage() const { return _currentLuggageId; }
	// The built pointer: its size, hot spot and frames (null when none).
	const byte *pointerData() const { return _currentPtr; }

private:
	struct MouseObj {
		uint32 id;
		Compact *compact;
	};

	void composePointer(uint32 ptrId, uint32 luggageId);
	uint32 touchedObject(int32 px, int32 py) const;
	// The pointer resource's size fields, false when it is too short for
	// them or for its frames.
	bool readPointerHeader(uint32 id, uint16 &frames, uint16 &width, uint16 &height, uint16 &hotX, uint16 &hotY);
	void showFrame();

	ResMan *_resMan;
	ObjectMan *_objMan;
	Logic *_logic;
	Menu *_menu;
	MouseObj _objList[MAX_MOUSE];
	uint16 _mouseX, _mouseY;
	uint32 _currentPtrId, _currentLuggageId, _frame;
	byte *_currentPtr;
	uint16 _numObjs;
	uint16 _lastState, _state;
	uint32 _getOff;
	bool _inTopMenu, _mouseOverride;
	bool _pointersOpen;
	uint32 _savedPointer;
};

} // End of namespace Sword1

#endif
