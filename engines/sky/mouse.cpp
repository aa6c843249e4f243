/*
 * Tracks the pointer, finds the object under it and runs that object's scripts. Moves and presses
 * are only stored when they arrive; stepPointer acts on them later, first letting pointerEngine
 * choose the object and then letting buttonEngine run its click script. The two share their state
 * through the script variables: SPECIAL_ITEM holds the object under the pointer and GET_OFF the
 * script to run when it is left. A held object's cursor is copied from its own file into frame 0
 * of the pointer file's buffer before it is shown.
 */
#include "engines/sky/mouse.h"

#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "graphics/cursorman.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"

#include <string.h>

namespace Sky {

namespace {

// Script variables of the pointer.
enum {
	MOUSE_LIST_NO = 6,
	SPECIAL_ITEM = 17,
	BUTTON = 15,
	SAFEX = 25,
	SAFEY = 26
};

const uint32 kPointerEngineOn = 1 << 1;
const uint32 kButtonEngineOn = 1 << 2;
const uint16 kListContinues = 0xFFFF;
// Bounds one walk, so lists that link back to each other cannot keep pointerEngine in its loop.
const uint32 kListEntriesPerWalk = 4096;
// After fnAddHuman a pending mouse-off script of this value makes the
// next pass of the pointer engine treat any position as a new object.
const uint32 kNoScriptPending = 0x17;

// The items whose held cursor is in the object pointer file, in frame
// order; the terminal world's objects have a file of their own.
const uint16 kCursorTable[] = {
	65, 9, 66, 64, 8, 63, 10, 11, 71, 76, 37, 36, 42, 75, 79, 6, 74, 39, 49, 43, 34, 35, 77, 38
};
const uint16 kTerminalCursorTable[] = {
	0x6031, 0x6049, 0x60FB, 0x604B, 0x6007, 0x6005, 0x6006, 0x6034, 0x604A, 0x6035, 0x609C,
	0x6037, 0x6008, 0x6036, 0x6032, 0x6033, 0x6038, 0x6043, 0x60FC, 0x60FE, 0x60FD
};

// Gives the item's index within the table that holds it: 8 gives 4, and 0x6049 gives 1. An
// unlisted item, 0 included, gives 0, the same as a first entry.
uint32 cursorPosition(uint32 item) {
	for (uint32 i = 0; i < ARRAYSIZE(kCursorTable); i++)
		if (kCursorTable[i] == item)
			return i;
	for (uint32 i = 0; i < ARRAYSIZE(kTerminalCursorTable); i++)
		if (kTerminalCursorTable[i] == item)
			return i;
	return 0;
}

} // End of anonymous namespace

Mouse::Mouse(OSystem *system, Disk *disk, CompactDatabase *compacts)
	: _clickToLogic(false), _buttons(0), _pointerX(160), _pointerY(96), _runningGetOff(false),
	  _currentCursor(kEmptyPointer),
	  _pointerSprites(0), _pointerSpritesSize(0), _objectPointerSprites(0), _objectPointerSpritesSize(0),
	  _system(system), _disk(disk), _logic(0), _compacts(compacts) {
	_pointerSprites = _disk->loadFile(kPointerFile);
	_pointerSpritesSize = _pointerSprites ? _disk->lastFileSize() : 0;
	loadObjectPointers(kObjectPointerFile);
}

Mouse::~Mouse() {
	delete[] _pointerSprites;
	delete[] _objectPointerSprites;
}

// The buffer belongs to this object, so the previous one is freed first. The size is asked for
// straight after the load because it describes the disk's last file.
void Mouse::loadObjectPointers(uint16 fileNr) {
	delete[] _objectPointerSprites;
	_objectPointerSprites = _disk->loadFile(fileNr);
	_objectPointerSpritesSize = _objectPointerSprites ? _disk->lastFileSize() : 0;
}

bool Mouse::takeClick() {
	const bool click = _clickToLogic;
	_clickToLogic = false;
	return click;
}

void Mouse::stepPointer() {
	// Set afresh on each pass, even with both engines off, so a click that takeClick has not
	// fetched by then is replaced.
	_clickToLogic = _buttons != 0;
	uint32 *vars = Logic::_scriptVariables;
	if (vars[MOUSE_STOP] == 0 && (vars[MOUSE_STATUS] & kPointerEngineOn)) {
		pointerEngine(_pointerX + kWorldOffsetX, _pointerY + kWorldOffsetY);
		if (vars[MOUSE_STATUS] & kButtonEngineOn)
			buttonEngine();
	}
	// A press serves one pass at most, whether or not a script used it.
	_buttons = 0;
}

// The low half is the script and the high half its offset: 0x00120345 runs script 0x345 with
// offset 0x12.
void Mouse::runMouseScript(uint32 scriptAndOffset) {
	if (_logic)
		_logic->runScript((uint16)scriptAndOffset, (uint16)(scriptAndOffset >> 16));
}

void Mouse::pointerEngine(int x, int y) {
	uint32 *vars = Logic::_scriptVariables;
	uint16 listId = (uint16)vars[MOUSE_LIST_NO];
	const uint16 *list = (const uint16 *)_compacts->compactAt(listId);
	uint32 size = _compacts->compactSize(listId);
	uint32 pos = 0;
	for (uint32 walked = 0; list && walked < kListEntriesPerWalk && pos < size; walked++) {
		const uint16 id = list[pos++];
		if (id == 0)
			break;
		// The entry after this marker names the list to go on with, from its beginning. An entry
		// of 0 ends the walk.
		if (id == kListContinues) {
			if (pos >= size)
				break;
			listId = list[pos];
			list = (const uint16 *)_compacts->compactAt(listId);
			size = _compacts->compactSize(listId);
			pos = 0;
			continue;
		}
		Compact *object = _compacts->compactAt(id);
		if (!object || object->screen != vars[SCREEN] || !(object->status & ST_MOUSE))
			continue;
		// Both edges count as inside: with x 200, hotRelX -10 and hotWidth 20, positions 190 to
		// 210 match. The first match in list order wins.
		const int left = (int16)object->x + object->hotRelX, top = (int16)object->y + object->hotRelY;
		if (x < left || x > left + object->hotWidth || y < top || y > top + object->hotHeight)
			continue;
		if (vars[SPECIAL_ITEM] == id)
			return;
		// Changed before the scripts run, so they see the new object. The old leave script has to
		// run before GET_OFF is overwritten below.
		vars[SPECIAL_ITEM] = id;
		if (vars[GET_OFF] && _logic)
			_logic->runScriptFor(vars[GET_OFF], object);
		vars[GET_OFF] = object->leaveScript;
		if (object->enterScript && _logic)
			_logic->runScriptFor(object->enterScript, object);
		return;
	}
	if (vars[SPECIAL_ITEM] != 0) {
		vars[SPECIAL_ITEM] = 0;
		if (vars[GET_OFF])
			runMouseScript(vars[GET_OFF]);
		vars[GET_OFF] = 0;
	}
}

void Mouse::buttonEngine() {
	uint32 *vars = Logic::_scriptVariables;
	if (!_buttons)
		return;
	vars[BUTTON] = _buttons;
	if (!vars[SPECIAL_ITEM] || !_logic)
		return;
	Compact *object = _compacts->compactAt((uint16)vars[SPECIAL_ITEM]);
	if (!object || !object->clickScript)
		return;
	// The click script runs with the clicked object as the current compact; whatever was current
	// before is put back afterwards.
	Compact *saved = _logic->currentCompact();
	_logic->setCurrentCompact(object);
	_logic->runScript(object->clickScript, 0);
	_logic->setCurrentCompact(saved);
}

void Mouse::setPointerSprite(uint16 frame, uint16 hotX, uint16 hotY) {
	// Recorded before the checks, so showCurrentPointer asks for this frame again even if it could
	// not be drawn now.
	_currentCursor = frame;
	if (!_pointerSprites || _pointerSpritesSize < DataFileHeader::kSize)
		return;
	const DataFileHeader header = DataFileHeader::read(_pointerSprites);
	const uint32 at = DataFileHeader::kSize + (uint32)frame * header.frameSize;
	if (at + (uint32)header.width * header.height > _pointerSpritesSize) {
		warning("Pointer frame %d lies outside the pointer file", frame);
		return;
	}
	CursorMan.replaceCursor(_pointerSprites + at, header.width, header.height, hotX, hotY, 0, 1);
	CursorMan.showMouse(frame != kEmptyPointer);
}

void Mouse::toggleHand(bool open) {
	const uint32 held = Logic::_scriptVariables[OBJECT_HELD];
	if (!open && !held) {
		setPointerSprite(1, 0, 0);
		return;
	}
	if (!_pointerSprites || !_objectPointerSprites || _pointerSpritesSize < DataFileHeader::kSize ||
	    _objectPointerSpritesSize < DataFileHeader::kSize)
		return;
	// The object cursor's frame lies where its own file's frame size puts
	// it; a frame larger than the pointer's is cut to the pointer's frame 0.
	const uint32 objectFrameSize = DataFileHeader::read(_objectPointerSprites).frameSize;
	const uint32 frameSize = MIN<uint32>(objectFrameSize, DataFileHeader::read(_pointerSprites).frameSize);
	// Each item has two frames, the open one second: item 8, at position 4, uses frame 8 or 9.
	const uint32 frame = cursorPosition(held) * 2 + (open ? 1 : 0);
	const uint64 from = DataFileHeader::kSize + (uint64)frame * objectFrameSize;
	if (from + frameSize > _objectPointerSpritesSize || DataFileHeader::kSize + frameSize > _pointerSpritesSize) {
		warning("Held object cursor %d lies outside its file", frame);
		return;
	}
	memcpy(_pointerSprites + DataFileHeader::kSize, _objectPointerSprites + from, frameSize);
	setPointerSprite(0, 5, 5);
}

bool Mouse::fnAddHuman() {
	uint32 *vars = Logic::_scriptVariables;
	if (vars[MOUSE_STOP])
		return true;
	vars[MOUSE_STATUS] |= kPointerEngineOn | kButtonEngineOn;
	if (_pointerY < 2)
		_pointerY = 2;
	_system->warpMouse(_pointerX, _pointerY);
	if (vars[GET_OFF] && !_runningGetOff) {
		_runningGetOff = true;
		runMouseScript(vars[GET_OFF]);
		_runningGetOff = false;
	}
	vars[GET_OFF] = kNoScriptPending;
	// No 16-bit list id equals this value, so the next pass takes an object under the pointer as
	// newly entered and runs its enter script.
	vars[SPECIAL_ITEM] = 0xFFFFFFFF;
	return true;
}

// Stores the same world coordinates that pointerEngine tests: the starting position 160, 96
// becomes 288, 232.
void Mouse::saveCoordinates() {
	Logic::_scriptVariables[SAFEX] = _pointerX + kWorldOffsetX;
	Logic::_scriptVariables[SAFEY] = _pointerY + kWorldOffsetY;
}

void Mouse::lockMouse() {
	SkyEngine::_state.flags |= FLAG_MOUSE_LOCKED;
}

void Mouse::releasePointer() {
	SkyEngine::_state.flags &= ~FLAG_MOUSE_LOCKED;
}

// Blocks until the button has been seen up once and minimumDelay milliseconds have passed. Escape
// or a quit ends both waits; other events polled meanwhile are dropped.
void Mouse::waitButtonUp(uint32 minimumDelay) {
	const uint32 start = _system->getMillis();
	bool pressed = true;
	Common::EventManager *events = _system->getEventManager();
	for (;;) {
		// The unsigned difference stays right when the millisecond counter wraps.
		if (!pressed && _system->getMillis() - start >= minimumDelay)
			return;
		if (events->shouldQuit()) {
			minimumDelay = 0;
			SkyEngine::_state.quitRequested = true;
			pressed = false;
		}
		if (events->getButtonState() == 0)
			pressed = false;
		Common::Event event;
		while (events->pollEvent(event)) {
			if (event.type == Common::kEventKeyDown && event.kbd.keycode == 27) {
				minimumDelay = 0;
				pressed = false;
			}
		}
		_system->updateScreen();
		_system->delayMillis(20);
	}
}

void Mouse::restoreMouseData() {
	warning("Stub: Mouse::restoreMouseData");
}

void Mouse::drawNewMouse() {
	warning("Stub: Mouse::drawNewMouse");
}

} // End of namespace Sky
