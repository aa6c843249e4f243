#include "engines/sword1/mouse.h"

#include "common/debug.h"
#include "common/system.h"
#include "graphics/cursorman.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/menu.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"

#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

enum {
	POINTER_MODE_CONTROL = 1,  // the player has control
	POINTER_MODE_LOCKED = 2,   // fnNoHuman and fnAddHuman leave the mode alone
	MOUSE_DOWN_BITS = MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN,
	MOUSE_UP_BITS = MOUSE_LEFT_UP | MOUSE_RIGHT_UP,
	MAX_PRIORITY = 9,
	// The pointer's y on the screen is the room's y less the top bar's 40
	// rows, plus the 128-pixel margin.
	ROOM_OFFSET_X = 128,
	ROOM_OFFSET_Y = 128 - 40
};

// Scripts of the global section the pointer runs: the default mouse-off
// script and the player's look at an item.
const int32 kDefaultGetOffScript = 6;
const int32 kLookAtItemScript = 24;

uint16 readLE16(const byte *p) {
	return (uint16)(p[0] | p[1] << 8);
}

} // End of anonymous namespace

Mouse::Mouse(OSystem *system, ResMan *resMan, ObjectMan *objMan)
	: _resMan(resMan), _objMan(objMan), _logic(0), _menu(0), _mouseX(0), _mouseY(0), _currentPtrId(0),
	  _currentLuggageId(0), _frame(0), _currentPtr(0), _numObjs(0), _lastState(0), _state(0), _getOff(0),
	  _inTopMenu(false), _mouseOverride(false), _pointersOpen(false), _savedPointer(0) {
	memset(_objList, 0, sizeof(_objList));
}

Mouse::~Mouse() {
	setHeldIcon(0);
	selectPointer(0, 0);
	if (_pointersOpen)
		for (uint32 i = 0; i < POINTER_COUNT; i++)
			_resMan->release(MSE_POINTER + i);
}

void Mouse::initialize() {
	_numObjs = 0;
	Logic::_scriptVars[SV_POINTER_MODE] = 0;
	_getOff = 0;
	_inTopMenu = false;
	_lastState = 0;
	_mouseOverride = false;
	_currentPtrId = _currentLuggageId = 0;
	// Opened at every new game: a restart or a restore makes every resource
	// freeable first.
	for (uint32 i = 0; i < POINTER_COUNT; i++)
		_resMan->acquire(MSE_POINTER + i);
	_pointersOpen = true;
	CursorMan.showMouse(false);
	free(_currentPtr);
	_currentPtr = 0;
}

void Mouse::addHotSpot(uint32 id, Compact *compact) {
	if (_numObjs >= MAX_MOUSE) {
		warning("Mouse: more than %d objects under the pointer's watch, object %d left out", MAX_MOUSE, id);
		return;
	}
	_objList[_numObjs].id = id;
	_objList[_numObjs].compact = compact;
	_numObjs++;
}

// The first object in list order of the lowest priority number whose mouse
// area (bounds inclusive) holds the point; 0 for none.
uint32 Mouse::touchedObject(int32 px, int32 py) const {
	for (int32 priority = 0; priority <= MAX_PRIORITY; priority++)
		for (uint16 i = 0; i < _numObjs; i++) {
			const Compact *c = _objList[i].compact;
			if (c->priority == priority && px >= c->hotLeft && px <= c->hotRight && py >= c->hotTop &&
			    py <= c->hotBottom)
				return _objList[i].id;
		}
	return 0;
}

void Mouse::engine(uint16 x, uint16 y, uint16 eventFlags) {
	uint32 *vars = Logic::_scriptVars;
	// Events reach the scripts one frame late, so that a left and a right
	// click close together arrive together.
	_state = 0;
	if (_lastState) {
		_state = _lastState | eventFlags;
		_lastState = 0;
	} else if (eventFlags) {
		_lastState = eventFlags;
	}
	if ((_state & MOUSE_DOWN_BITS) && (_state & MOUSE_UP_BITS)) {
		_lastState = _state & MOUSE_UP_BITS;
		_state &= MOUSE_DOWN_BITS;
	}
	_mouseX = x;
	_mouseY = y;
	if (!(vars[SV_POINTER_MODE] & POINTER_MODE_CONTROL)) {
		_numObjs = 0;
		return;
	}

	bool inMenu = false;
	if (vars[SV_TOP_BAR_OFF] == 0 && y < MENU_TOP_ROWS) {
		if (!_inTopMenu) {
			if (!vars[SV_HELD_ITEM] && _menu)
				_menu->fnStartMenu();
			selectPointer(MSE_POINTER, 0);
		}
		if (_menu)
			_menu->watchTopBar();
		_inTopMenu = true;
		inMenu = true;
		vars[SV_POINTER_X] = x + vars[SV_SCROLL_X] + ROOM_OFFSET_X;
		vars[SV_POINTER_Y] = y + vars[SV_SCROLL_Y] + ROOM_OFFSET_Y;
		vars[SV_HOVER_OBJECT] = 0;
	} else {
		if (_inTopMenu && y >= MENU_TOP_ROWS) {
			// An item held stays in the open bar, to be used on another.
			if (_menu && !vars[SV_HELD_ITEM])
				_menu->fnEndMenu();
			_inTopMenu = false;
		}
		if (_inTopMenu && vars[SV_TOP_BAR_OFF]) {
			if (_menu)
				_menu->fnEndMenu();
			_inTopMenu = false;
		}
	}

	if (!inMenu) {
		vars[SV_POINTER_X] = x + vars[SV_SCROLL_X] + ROOM_OFFSET_X;
		vars[SV_POINTER_Y] = y + vars[SV_SCROLL_Y] + ROOM_OFFSET_Y;
		if (y <= MENU_TOP_ROWS) {
			// Over the bar's edge nothing is touched, but the last object's
			// mouse-off script stays pending until the pointer touches the
			// next one.
			vars[SV_HOVER_OBJECT] = 0;
		} else {
			const uint32 touched = touchedObject((int32)vars[SV_POINTER_X], (int32)vars[SV_POINTER_Y]);
			if (touched != vars[SV_HOVER_OBJECT]) {
				vars[SV_HOVER_OBJECT] = touched;
				if (_getOff) {
					_logic->runPointerScript(0, (int32)_getOff);
					_getOff = 0;
				}
				if (touched) {
					Compact *c = _objMan->fetchObject(touched);
					if (c->enterScript)
						_logic->runPointerScript(c, c->enterScript);
					_getOff = (uint32)c->leaveScript;
				}
			}
		}
	}

	if (_state & MOUSE_DOWN_BITS) {
		if (_inTopMenu) {
			if (vars[SV_USED_WITH] && vars[SV_USED_WITH] <= TOTAL_pockets)
				_logic->runPointerScript(0, (int32)Menu::_objectDefs[vars[SV_USED_WITH]].useScript);
			if (vars[SV_LOOKING_AT_ITEM])
				_logic->cfnPresetScript(0, -1, PLAYER_OBJECT, kLookAtItemScript, 0, 0, 0, 0);
		}
		vars[SV_BUTTON_BITS] = _state & MOUSE_DOWN_BITS;
		if (vars[SV_HOVER_OBJECT]) {
			// Unlike the touch script, the click script is run whatever its
			// number: 0 names the first script of section 0.
			Compact *c = _objMan->fetchObject(vars[SV_HOVER_OBJECT]);
			_logic->runPointerScript(c, c->clickScript);
		}
	}
	_numObjs = 0;
}

bool Mouse::readPointerHeader(uint32 id, uint16 &frames, uint16 &width, uint16 &height, uint16 &hotX, uint16 &hotY) {
	const byte *data = (const byte *)_resMan->fetchRes(id);
	const uint32 length = _resMan->resourceLength(id);
	if (length < POINTER_HEADER_SIZE) {
		warning("Mouse: pointer %08X is too short for its header", id);
		return false;
	}
	// The pointer headers are little-endian in every release.
	frames = readLE16(data);
	width = readLE16(data + 2);
	height = readLE16(data + 4);
	hotX = readLE16(data + 6);
	hotY = readLE16(data + 8);
	if ((uint64)frames * width * height > length - POINTER_HEADER_SIZE || !frames) {
		warning("Mouse: pointer %08X's %d frames of %dx%d do not fit it", id, frames, width, height);
		return false;
	}
	return true;
}

void Mouse::composePointer(uint32 ptrId, uint32 luggageId) {
	free(_currentPtr);
	_currentPtr = 0;
	if (!ptrId)
		return;
	_resMan->acquire(ptrId);
	uint16 frames, ptrWidth, ptrHeight, hotX, hotY;
	if (!readPointerHeader(ptrId, frames, ptrWidth, ptrHeight, hotX, hotY)) {
		_resMan->release(ptrId);
		return;
	}
	uint32 width = ptrWidth, height = ptrHeight;
	uint16 lugFrames = 0, lugWidth = 0, lugHeight = 0, lugHotX, lugHotY;
	bool luggage = false;
	if (luggageId) {
		_resMan->acquire(luggageId);
		luggage = readPointerHeader(luggageId, lugFrames, lugWidth, lugHeight, lugHotX, lugHotY);
		if (luggage) {
			if ((uint32)ptrWidth / 2 + lugWidth > width)
				width = (uint32)ptrWidth / 2 + lugWidth;
			if ((uint32)ptrHeight / 2 + lugHeight > height)
				height = (uint32)ptrHeight / 2 + lugHeight;
		} else {
			_resMan->release(luggageId);
		}
	}
	const uint32 frameSize = width * height;
	// The pointer's frames fit its file, but each grows to hold the item:
	// frames of no pixels of their own could make one of hundreds of MB,
	// and a combined size past 16 bits could not be written in its header.
	if ((uint64)frames * frameSize > MAX_POINTER_BYTES || width > 0xFFFF || height > 0xFFFF) {
		warning("Mouse: pointer %08X's %d frames of %ux%u with the item held are too large", ptrId, frames, width,
		        height);
		if (luggage)
			_resMan->release(luggageId);
		_resMan->release(ptrId);
		return;
	}
	_currentPtr = (byte *)malloc(POINTER_HEADER_SIZE + frames * frameSize);
	if (!_currentPtr)
		error("Mouse: no memory for a pointer of %d frames of %ux%u", frames, width, height);
	memset(_currentPtr, 0, POINTER_HEADER_SIZE);
	const uint16 header[5] = { frames, (uint16)width, (uint16)height, hotX, hotY };
	for (int i = 0; i < 5; i++) {
		_currentPtr[2 * i] = (byte)(header[i] & 0xFF);
		_currentPtr[2 * i + 1] = (byte)(header[i] >> 8);
	}
	byte *pixels = _currentPtr + POINTER_HEADER_SIZE;
	// Every frame starts as the first: the luggage's first frame in the
	// bottom right corner, the rest transparent.
	if (frames) {
		memset(pixels, POINTER_TRANSPARENT, frameSize);
		if (luggage) {
			const byte *lug = (const byte *)_resMan->fetchRes(luggageId) + POINTER_HEADER_SIZE;
			byte *dest = pixels + (height - lugHeight) * width + (width - lugWidth);
			for (uint16 r = 0; r < lugHeight; r++)
				for (uint16 c = 0; c < lugWidth; c++)
					if (lug[(size_t)r * lugWidth + c])
						dest[(size_t)r * width + c] = lug[(size_t)r * lugWidth + c];
		}
		for (uint16 f = 1; f < frames; f++)
			memcpy(pixels + (size_t)f * frameSize, pixels, frameSize);
	}
	if (luggage)
		_resMan->release(luggageId);
	const byte *ptr = (const byte *)_resMan->fetchRes(ptrId) + POINTER_HEADER_SIZE;
	for (uint16 f = 0; f < frames; f++) {
		const byte *src = ptr + (size_t)f * ptrWidth * ptrHeight;
		byte *dest = pixels + (size_t)f * frameSize;
		for (uint16 r = 0; r < ptrHeight; r++)
			for (uint16 c = 0; c < ptrWidth; c++)
				if (src[(size_t)r * ptrWidth + c])
					dest[(size_t)r * width + c] = src[(size_t)r * ptrWidth + c];
	}
	_resMan->release(ptrId);
}

void Mouse::showFrame() {
	const uint16 frames = readLE16(_currentPtr), width = readLE16(_currentPtr + 2),
	             height = readLE16(_currentPtr + 4);
	_frame = (_frame + 1) % frames;
	CursorMan.replaceCursor(_currentPtr + POINTER_HEADER_SIZE + _frame * width * height, width, height,
	                        readLE16(_currentPtr + 6), readLE16(_currentPtr + 8), POINTER_TRANSPARENT, 1);
}

void Mouse::animate() {
	if ((Logic::_scriptVars[SV_POINTER_MODE] == POINTER_MODE_CONTROL || _mouseOverride) && _currentPtr)
		showFrame();
}

void Mouse::selectPointer(uint32 id, uint32) {
	_currentPtrId = id;
	_frame = 0;
	composePointer(_currentPtrId, _currentLuggageId);
	if (!id || (!(Logic::_scriptVars[SV_POINTER_MODE] & POINTER_MODE_CONTROL) && !_mouseOverride) || !_currentPtr) {
		CursorMan.showMouse(false);
		return;
	}
	showFrame();
	CursorMan.showMouse(true);
}

void Mouse::setHeldIcon(uint32 id) {
	_currentLuggageId = id;
	_frame = 0;
	composePointer(_currentPtrId, _currentLuggageId);
}

void Mouse::fnNoHuman() {
	if (Logic::_scriptVars[SV_POINTER_MODE] & POINTER_MODE_LOCKED)
		return;
	Logic::_scriptVars[SV_POINTER_MODE] = 0;
	setHeldIcon(0);
	selectPointer(0, 0);
}

void Mouse::fnAddHuman() {
	if (Logic::_scriptVars[SV_POINTER_MODE] & POINTER_MODE_LOCKED)
		return;
	Logic::_scriptVars[SV_POINTER_MODE] = POINTER_MODE_CONTROL;
	Logic::_scriptVars[SV_HOVER_OBJECT] = 0;
	_getOff = kDefaultGetOffScript;
	selectPointer(MSE_POINTER, 0);
}

void Mouse::fnBlankMouse() {
	selectPointer(0, 0);
}

void Mouse::fnNormalMouse() {
	selectPointer(MSE_POINTER, 0);
}

void Mouse::fnLockMouse() {
	Logic::_scriptVars[SV_POINTER_MODE] |= POINTER_MODE_LOCKED;
}

void Mouse::fnUnlockMouse() {
	Logic::_scriptVars[SV_POINTER_MODE] &= POINTER_MODE_CONTROL;
}

void Mouse::panelActive(bool on) {
	if (on) {
		// The panel's pointer carries nothing; the held item comes back after.
		_savedPointer = _currentPtrId;
		_mouseOverride = true;
		const uint32 luggage = _currentLuggageId;
		_currentLuggageId = 0;
		selectPointer(MSE_POINTER, 0);
		_currentLuggageId = luggage;
	} else {
		_mouseOverride = false;
		selectPointer(_savedPointer, 0);
	}
}

} // End of namespace Sword1
