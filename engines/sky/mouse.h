#ifndef ENGINES_SKY_MOUSE_H
#define ENGINES_SKY_MOUSE_H

#include "common/types.h"

class OSystem;

namespace Sky {

class CompactDatabase;
class Disk;
class Logic;

// The pointer: its position and button, its sprite through the cursor
// manager, and the object under it, whose mouse-on, mouse-off and click
// scripts it runs.
class Mouse {
public:
	enum {
		kPointerFile = 60300,
		kObjectPointerFile = 60301,
		kEmptyPointer = 6,
		kWorldOffsetX = 128,
		kWorldOffsetY = 136
	};

	Mouse(OSystem *system, Disk *disk, CompactDatabase *compacts);
	~Mouse();

	void useLogicInstance(Logic *logic) { _logic = logic; }

	void movedTo(uint16 x, uint16 y) {
		_pointerX = x;
		_pointerY = y;
	}
	void setButton(uint16 button) { _buttons = button; }
	void stepPointer();
	bool takeClick();
	void setClickToLogic() { _clickToLogic = true; }

	void setPointerSprite(uint16 frame, uint16 hotX, uint16 hotY);
	void showCurrentPointer() { setPointerSprite(_currentCursor, 0, 0); }
	void toggleHand(bool open);
	void loadObjectPointers(uint16 fileNr);
	bool fnAddHuman();
	void saveCoordinates();
	void lockMouse();
	void releasePointer();
	void waitButtonUp(uint32 minimumDelay);
	void restoreMouseData();
	void drawNewMouse();

	uint16 pointerX() const { return _pointerX; }
	uint16 pointerY() const { return _pointerY; }
	uint16 currentCursor() const { return _currentCursor; }

private:
	void pointerEngine(int x, int y);
	void buttonEngine();
	void runMouseScript(uint32 scriptAndOffset);

	bool _clickToLogic;
	uint16 _buttons;
	uint16 _pointerX;
	uint16 _pointerY;
	// While the get-off script that adding the human runs is running: a
	// script that adds the human again does not start it once more (it
	// would recurse without end).
	bool _runningGetOff;
	uint16 _currentCursor;
	byte *_pointerSprites;
	uint32 _pointerSpritesSize;
	byte *_objectPointerSprites;
	uint32 _objectPointerSpritesSize;
	OSystem *_system;
	Disk *_disk;
	Logic *_logic;
	CompactDatabase *_compacts;
};

} // End of namespace Sky

#endif
