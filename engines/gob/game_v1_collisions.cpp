/*
 * Keeps a table of screen areas that react to mouse and keys, and runs the script blocks tied to
 * them. collisionsBlock reads a script's declarations into the table, waits through
 * checkCollisions or editInputAreas, and leaves the script pointer at the second block of the
 * chosen area. checkCollisions polls the input and runs the enter and leave blocks of the area
 * under the mouse. Such a block may open a collision block itself; the outer areas then wait on a
 * stack. A record is free when its left is -1, and several loops stop at the first free one.
 */
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/parse.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <functional>
#include <string.h>

namespace Gob {

namespace {

enum {
	// Areas a collision block declares: 0x8000 + the declaration's number.
	kBlockGroup = 0x8000,
	kBlockKeyBase = 0xA000,
	kAnyKey = 0x7FFF,
	kEscapeKey = 0x011B,
	kClickKey = 3,
	kUnreachable = 0xFF00,
	kUnreachableV2 = 0x0F00,
	// Set in an id, this bit hides the area from the later versions' look-up: 0x9005 becomes
	// 0xD005 when disabled, and enableAreas clears the bit again.
	kDisabled = 0x4000,
	kAreaCountV2 = 150,
	kPushedByHandler = 0x8000,
	// The later versions move ids from this one up when a TOT is called.
	kFirstMovedId = 20,
	kReportedFirst = 0x9000,
	kReportedLast = 0xAFFF,
	kVarReportedArea = 17,
	kKindMask = 0x0F,
	// An area's flags hold the kind in bits 0 to 3 and the button in bits 4 and 5: 0x21 is kind 1
	// for any button.
	kButtonShift = 4,
	kAnyButton = 2,
	// A mouse mode bit of the later versions: a click on nothing ends the
	// wait at once.
	kReturnOnMiss = 4,
	kPollMillis = 10,
	kHeaderSize = 8,
	kSecondMillis = 1000,
	kTickMillis = 10,
	kMinHandlerLimit = 2,
	// A block's count byte reaches 255.
	kMaxDeclarations = 256,
	kEnterKey = 0x1C0D,
	kGroupMaskV2 = 0xF000,
	// The disabled forms of the reported areas, which the later versions'
	// declarations 11 and 12 enable again.
	kDisabledHighFirst = 0xE000,
	kDisabledHighLast = 0xEFFF,
	kDisabledLowFirst = 0xD000,
	kDisabledLowLast = 0xDFFF,
	// Draw's flag that moves the later versions' areas with the back
	// surface's offset.
	kRectsOnBackOffset = 0x08,
	kVarCurrentField = 55
};

// The kinds of a declaration (its command byte without the flag bits).
enum DeclarationKind {
	kDeclHover = 0,
	kDeclHoverClick = 1,
	kDeclClick = 2,
	kDeclFirstField = 3,
	kDeclLastField = 10,
	kDeclClickStop = 20,
	kDeclEnableHigh = 11,
	kDeclEnableLow = 12,
	kDeclClickEnter = 21
};

enum {
	kDeclExpressions = 0x80,
	kDeclHighFlags = 0x40,
	kFieldAnswersFirst = 5,
	kFieldAnswersLast = 8
};

enum FixedVariable {
	kVarMouseX = 2,
	kVarMouseY = 3,
	kVarMouseButtons = 4,
	kVarAreaValue = 16
};

// Both edges belong to the area. The comparison is unsigned, so a left of -5 counts as 65531 and
// no ordinary mouse position lies to the right of it.
bool holds(const Game::Collision &area, int16 x, int16 y) {
	return (uint16)area.left <= (uint16)x && (uint16)x <= (uint16)area.right && (uint16)area.top <= (uint16)y &&
	       (uint16)y <= (uint16)area.bottom;
}

} // End of anonymous namespace

int Game_v1::areaCount() const {
	return laterAreaRules() ? (int)kAreaCountV2 : (int)kCollisionCount;
}

// Marks the records free. The later versions leave the old ids in place, so an id means something
// only while left is not -1, and they also forget the hovered area.
void Game_v1::clearCollisions() {
	if (!_areas)
		return;
	if (laterAreaRules()) {
		for (int i = 0; i < kAreaCountV2; i++)
			_areas[i].left = -1;
		_hoverKey = 0;
		return;
	}
	for (int i = 0; i < kCollisionCount; i++) {
		_areas[i].id = 0;
		_areas[i].left = -1;
	}
}

// Returns the index of the record it fills: the first that is free or, in the later versions,
// carries the same id. A caller can use the index to complete the record, as collisionsBlock does
// with funcRect. A full table ends in error().
int16 Game_v1::addNewCollision(int16 id, int16 left, int16 top, int16 right, int16 bottom, int16 flags, int16 key,
                               uint16 funcEnter, uint16 funcLeave) {
	debugChannel(5, kDebugCollisions, "addNewCollision");
	debugChannel(5, kDebugCollisions, "id = %X", (uint16)id);
	debugChannel(5, kDebugCollisions, "left = %d, top = %d, right = %d, bottom = %d", left, top, right, bottom);
	debugChannel(5, kDebugCollisions, "flags = %X, key = %X", (uint16)flags, (uint16)key);
	debugChannel(5, kDebugCollisions, "funcEnter = %d, funcLeave = %d", funcEnter, funcLeave);
	// The later versions replace an area of the same id.
	const bool later = laterAreaRules();
	for (int16 i = 0; _areas && i < areaCount(); i++) {
		Collision &area = _areas[i];
		if (area.left != -1 && !(later && area.id == id))
			continue;
		area.id = id;
		area.left = left;
		area.top = top;
		area.right = right;
		area.bottom = bottom;
		area.flags = flags;
		area.key = key;
		area.funcEnter = funcEnter;
		area.funcLeave = funcLeave;
		area.funcRect = 0;
		return i;
	}
	if (later)
		error("Game_v2::addNewCollision(): Collision array full!\n");
	error("Game_v1::addNewCollision(): Collision array full!\n");
	return 0;
}

// Moves areas from the table to a new stack level. With all set, every area before the first free
// record goes; otherwise version 1 moves the ids with bit 0x8000 and the later versions the ids
// from 20 up. Each level needs its popCollision, even one that holds no areas.
void Game_v1::pushCollisions(char all) {
	debugChannel(1, kDebugCollisions, "pushCollisions");
	if (!_areas)
		return;
	if (_areaStackDepth >= kAreaStackDepth) {
		warning("Game_v1::pushCollisions(): the area stack is full");
		return;
	}
	const bool later = laterAreaRules();
	auto moves = [&](const Collision &area) {
		return all || (later ? (uint16)area.id >= kFirstMovedId : (area.id & kBlockGroup) != 0);
	};
	int16 count = 0;
	for (int i = 0; i < areaCount() && _areas[i].left != -1; i++)
		if (moves(_areas[i]))
			count++;
	if (later && _vm->_inter->_endOfScript)
		return;
	Collision *saved = new Collision[count > 0 ? count : 1];
	_areaStack[_areaStackDepth] = saved;
	_areaStackSizes[_areaStackDepth] = count;
	if (later) {
		// The level keeps whether a handler pushed it, and the hover state.
		if (_pushFromHandler)
			_areaStackSizes[_areaStackDepth] |= kPushedByHandler;
		_pushFromHandler = 0;
		_savedHovers[_areaStackDepth].key = _hoverKey;
		_savedHovers[_areaStackDepth].id = _hoverId;
		_savedHovers[_areaStackDepth].index = _hoverIndex;
		_hoverKey = _hoverId = _hoverIndex = 0;
	}
	_areaStackDepth++;
	for (int i = 0; i < areaCount() && _areas[i].left != -1; i++) {
		if (!moves(_areas[i]))
			continue;
		*saved++ = _areas[i];
		_areas[i].left = -1;
	}
}

// Takes back the top level. Records filled since the push keep their place, so a returning area
// may get another index than it had before.
void Game_v1::popCollision() {
	debugChannel(1, kDebugCollisions, "popCollision");
	if (_areaStackDepth <= 0 || !_areas) {
		warning("Game_v1::popCollision(): the area stack is empty");
		return;
	}
	_areaStackDepth--;
	int16 count = _areaStackSizes[_areaStackDepth];
	if (laterAreaRules()) {
		_pushFromHandler = (count & kPushedByHandler) ? 1 : 0;
		count &= ~kPushedByHandler;
		_hoverKey = _savedHovers[_areaStackDepth].key;
		_hoverId = _savedHovers[_areaStackDepth].id;
		_hoverIndex = _savedHovers[_areaStackDepth].index;
	}
	// The areas come back into the free records from the first one on; a
	// record still in use (an area that stayed while the others were
	// pushed) keeps its area.
	const Collision *saved = _areaStack[_areaStackDepth];
	int to = 0;
	for (int i = 0; i < count; i++) {
		while (to < areaCount() && _areas[to].left != -1)
			to++;
		if (to >= areaCount()) {
			warning("Game_v1::popCollision(): no room for %d of the areas", count - i);
			break;
		}
		_areas[to++] = saved[i];
	}
	delete[] _areaStack[_areaStackDepth];
	_areaStack[_areaStackDepth] = 0;
}

// With all set it looks for the area the mouse is over (kinds 0 and 1), otherwise for the one a
// click picks. The first match in table order wins, so an earlier record covers a later one. The
// result is the area's key; id and index come back through the pointers and are 0 when nothing is
// hit.
int16 Game_v1::findCollisionAtMouse(char all, int16 *resId, int16 *resIndex) {
	*resId = 0;
	*resIndex = 0;
	const Global &global = *_vm->_global;
	const bool later = laterAreaRules();
	for (int16 i = 0; _areas && i < areaCount() && _areas[i].left != -1; i++) {
		const Collision &area = _areas[i];
		const int16 kind = area.flags & kKindMask;
		if (later && (area.id & kDisabled))
			continue;
		if (area.flags & (later ? kUnreachableV2 : kUnreachable))
			continue;
		if (all) {
			if (kind > kDeclHoverClick)
				continue;
		} else {
			// The buttons are stored from 0: a _buttonState of 1 needs a 0 here, 2 needs a 1, and
			// a stored 2 takes either.
			const int16 button = (area.flags >> kButtonShift) & 3;
			const bool clickable = later ? kind != kDeclHover : kind == kDeclHoverClick || kind == kDeclClick;
			if (!clickable || (button != _buttonState - 1 && button != kAnyButton))
				continue;
		}
		if (!holds(area, global._interMouseX, global._interMouseY))
			continue;
		*resId = area.id;
		*resIndex = i;
		// A text field is chosen, but gives no key.
		return later && kind >= kDeclFirstField ? 0 : area.key;
	}
	// A click on nothing but with the left button alone is an escape: the
	// games close their screens with a right click.
	return !all && _buttonState != 1 ? kEscapeKey : 0;
}

// Runs one script block and puts the script pointer back, so the caller's place in the script
// survives. Offset 0 means no handler.
void Game_v1::runHandler(uint16 offset) {
	if (!offset)
		return;
	if (offset >= _totSize) {
		warning("Game_v1: a handler at %d lies beyond the script's end", offset);
		return;
	}
	Global &global = *_vm->_global;
	const byte *saved = global._scriptPtr;
	global._scriptPtr = _totData + offset;
	_vm->_inter->runFuncBlock(Inter::kBlockNested);
	global._scriptPtr = saved;
}

void Game_v1::runAreaHandler(int16 index, bool enter) {
	if (!_areas || index < 0 || index >= areaCount())
		return;
	const Collision &area = _areas[index];
	// The later versions tell the script which of these areas the mouse
	// entered (negative) or left.
	const uint16 id = (uint16)area.id;
	if (laterAreaRules() && id >= kReportedFirst && id <= kReportedLast) {
		const int32 number = id & 0xFFF;
		_vm->_inter->writeVariable(kVarReportedArea, (uint32)(enter ? -number : number));
	}
	const uint16 block = enter ? area.funcEnter : area.funcLeave;
	if (!block)
		return;
	// Only a block that runs can change the variables the rectangles
	// follow, or push the areas away.
	if (laterAreaRules())
		runCollisionScript(block);
	else
		runHandler(block);
}

// Runs a handler with _pushFromHandler set, which makes a collision block opened inside it push
// the areas in use. A stack depth that differs afterwards is taken as a level left behind, and it
// is popped before the outer wait goes on.
void Game_v1::runCollisionScript(uint16 offset) {
	if (!offset)
		return;
	const int16 depth = _areaStackDepth;
	_pushFromHandler = 1;
	runHandler(offset);
	if (_areaStackDepth != depth)
		popCollision();
	_pushFromHandler = 0;
	refreshCollisionRects();
}

// Waits for a key, a click on an area or the end of the time. A deltaTime of 0 sets no limit, -300
// gives up after more than 300 ms, and a positive value sets no limit either but is the pause
// between a click and the look-up of its area. A key is returned with *pResId 0; a chosen area
// gives its id, its index and its key, which may be 0. A time-out gives 0 for all. Both pointers
// may be null.
int16 Game_v1::checkCollisions(byte handleMouse, int16 deltaTime, int16 *pResId, int16 *pResIndex) {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	Util &util = *_vm->_util;
	Inter &inter = *_vm->_inter;
	int16 ownId, ownIndex;
	if (!pResId)
		pResId = &ownId;
	if (!pResIndex)
		pResIndex = &ownIndex;
	if (!_areas)
		return 0;

	const bool later = laterAreaRules();
	if (later) {
		_scrollActive = handleMouse != 0;
	}
	// A limit below -1 keeps the hover state, so inputArea can poll in slices of 300 ms without
	// the area under the mouse being left and entered again.
	if (deltaTime >= -1) {
		_hoverKey = 0;
		_hoverId = 0;
		_hoverIndex = 0;
	}
	*pResId = 0;
	// An area that already lies under the mouse is entered now; the loop below looks only after a
	// mouse move or a click.
	if (handleMouse && draw._cursorIndex == -1 && _hoverKey == 0) {
		_hoverKey = findCollisionAtMouse(1, &_hoverId, &_hoverIndex);
		if (_hoverKey && (_hoverId & kBlockGroup))
			runAreaHandler(_hoverIndex, true);
	}
	if (handleMouse)
		draw.animateCursor(-1);
	const uint32 start = util.getTime();
	// The later versions test only bit 0 for the cursor and the release.
	const bool cursorMode = later ? (handleMouse & 1) != 0 : handleMouse == 1;
	// A wait of -1 ends at once in version 1; the later versions read the
	// input and take it as a limit of 1 ms.
	auto timeIsUp = [&] {
		return deltaTime < 0 &&
		       ((!later && deltaTime == -1) || util.getTime() - start > (uint32)(-(int32)deltaTime));
	};

	while (!inter._endOfScript && !_vm->_quitRequested) {
		if (!draw._nothingInvalid) {
			if (handleMouse)
				draw.animateCursor(-1);
			else
				draw.blitInvalidatedRects();
			if (later)
				_vm->_video->waitRetrace(true);
		}
		if (!later && timeIsUp()) {
			*pResId = 0;
			*pResIndex = 0;
			return 0;
		}

		int16 key = checkKeys(&global._interMouseX, &global._interMouseY, &_buttonState, handleMouse);
		if (!handleMouse && _buttonState != 0) {
			util.waitMouseRelease(0);
			key = kClickKey;
		}
		if (key != 0) {
			if (cursorMode)
				draw.blitCursor();
			*pResId = 0;
			*pResIndex = 0;
			if (_hoverKey)
				runAreaHandler(_hoverIndex, false);
			_hoverKey = 0;
			return key;
		}

		if (handleMouse) {
			if (_buttonState == 0) {
				if (draw._cursorX != global._interMouseX || draw._cursorY != global._interMouseY) {
					int16 id, index;
					const int16 found = findCollisionAtMouse(1, &id, &index);
					// Areas are told apart by key: moving between two areas of equal key neither
					// leaves nor enters.
					if (found != _hoverKey) {
						if (_hoverKey && (_hoverId & kBlockGroup))
							runAreaHandler(_hoverIndex, false);
						_hoverKey = found;
						_hoverId = id;
						_hoverIndex = index;
						if (found && (id & kBlockGroup))
							runAreaHandler(index, true);
					}
				}
			} else {
				if (!later)
					draw.animateCursor(2);
				if (deltaTime <= 0) {
					if (cursorMode)
						util.waitMouseRelease(1);
				} else {
					if (later)
						draw.animateCursor(2);
					util.delay(deltaTime);
				}
				// Whether the button was let go by the end of the pause; the
				// press's own state stays for the look-up below.
				bool stillHeld = false;
				if (deltaTime > 0) {
					int16 x, y, buttons;
					util.processInput();
					util.getMouseState(&x, &y, &buttons);
					stillHeld = buttons != 0;
				}
				draw.animateCursor(-1);
				*pResId = 0;
				const int16 picked = findCollisionAtMouse(0, pResId, pResIndex);
				if (picked != 0 || *pResId != 0) {
					if (cursorMode && (deltaTime <= 0 || !stillHeld))
						draw.blitCursor();
					// The later versions leave the hovered area only for
					// another one.
					if (_hoverKey && (!later || _hoverKey != picked))
						runAreaHandler(_hoverIndex, false);
					_hoverKey = 0;
					return picked;
				}
				if (later && (handleMouse & kReturnOnMiss))
					return 0;
				if (_hoverKey)
					runAreaHandler(_hoverIndex, false);
				// The area under the mouse is entered whatever its key: the
				// id alone says whether it has handlers (none found gives 0).
				_hoverKey = findCollisionAtMouse(1, &_hoverId, &_hoverIndex);
				if (_hoverId & kBlockGroup)
					runAreaHandler(_hoverIndex, true);
			}
		}

		if (later && _buttonState == 0 && timeIsUp()) {
			*pResId = 0;
			*pResIndex = 0;
			return 0;
		}
		if (handleMouse)
			draw.animateCursor(-1);
		util.delay(kPollMillis);
	}
	// Reached when the script ends or a quit is asked for. The result looks like a time-out, so
	// callers test those two flags as well.
	if (handleMouse)
		draw.blitCursor();
	return 0;
}

bool Game_v1::inBlockGroup(const Collision &area) const {
	// The later versions keep 0x9000 up for areas of their own.
	return laterAreaRules() ? ((uint16)area.id & kGroupMaskV2) == kBlockGroup : (area.id & kBlockGroup) != 0;
}

// Counts from 1: with n 2 the second area of the block group is returned, and n 0 finds none.
// toFirstFree ends the search at the first free record; otherwise free records are skipped.
int16 Game_v1::nthBlockArea(int16 n, bool toFirstFree) const {
	int16 seen = 0;
	for (int16 i = 0; i < areaCount(); i++) {
		if (toFirstFree && _areas[i].left == -1)
			break;
		if (_areas[i].left == -1 || !inBlockGroup(_areas[i]))
			continue;
		if (++seen == n)
			return i;
	}
	return -1;
}

// Here the later versions count 0x8000 to 0xBFFF as the group, wider than inBlockGroup: enabled
// areas at 0x9000 and 0xA000 can be found by key, disabled ones at 0xD000 and 0xE000 cannot.
int16 Game_v1::firstBlockAreaWith(const std::function<bool(const Collision &)> &test) const {
	const bool later = laterAreaRules();
	for (int16 i = 0; i < areaCount(); i++) {
		const Collision &area = _areas[i];
		if (area.left == -1) {
			if (later)
				break;
			continue;
		}
		const bool group = later ? ((uint16)area.id & 0xC000) == kBlockGroup : (area.id & kBlockGroup) != 0;
		if (group && test(area))
			return i;
	}
	return -1;
}

// The block becomes both handlers. With funcLeave set, choosing such an area ends the running
// collision block and the script goes on in this block.
void Game_v1::enableAreas(uint16 first, uint16 last, uint16 block) {
	for (int16 i = 0; i < areaCount(); i++) {
		Collision &area = _areas[i];
		if (area.left == -1 || (uint16)area.id < first || (uint16)area.id > last)
			continue;
		area.id &= ~kDisabled;
		area.funcEnter = area.funcLeave = block;
	}
}

// Reads the block's header and declarations, then waits until an area with a second block is
// chosen. An area with only a first block runs it and the wait goes on. At the end the declared
// areas are removed and the script pointer is set to the chosen second block, or to null when
// nothing was chosen.
void Game_v1::collisionsBlock() {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;
	Parse &parse = *_vm->_parse;
	Util &util = *_vm->_util;
	Draw &draw = *_vm->_draw;
	if (!_areas || !_totData) {
		global._scriptPtr = 0;
		return;
	}
	const bool later = laterAreaRules();
	// Opened from a handler: the outer block's areas must go out of the way, as their ids of
	// 0x8000 + n would clash with the new ones. runCollisionScript takes them back.
	if (_pushFromHandler) {
		pushCollisions(later ? 0 : 1);
		if (later)
			_pushFromHandler = 0;
	}

	const byte *header = global._scriptPtr;
	if (_totData + _totSize - header < kHeaderSize) {
		warning("Game_v1::collisionsBlock(): the block's header is cut");
		global._scriptPtr = 0;
		return;
	}
	// Byte 1 counts the declarations, byte 2 is the mouse mode, byte 3 the limit, and bytes 4 to 6
	// number the area to pick when nothing is chosen; 0 there means none is named.
	const int16 count = header[1];
	_mouseMode = header[2];
	// A 5 means 5000 ms, or 50 ms when byte 5 or 6 names an area. In seconds, 33 already passes
	// the 16-bit range: 33000 becomes -32536.
	const byte limitUnits = header[3];
	const int16 pickWhenIdle = header[4];
	const int16 pickWithHandler = header[5];
	const int16 pickAtTimeOut = header[6];
	// The limit wraps at 16 bits, as the games' data expects.
	int16 timeLimit = (int16)(limitUnits * (pickWithHandler || pickAtTimeOut ? kTickMillis : kSecondMillis));
	global._scriptPtr = header + kHeaderSize;
	inter.writeVariable(kVarAreaValue, 0);
	int16 values[kMaxDeclarations];
	memset(values, 0, sizeof(values));
	FieldDesc fields[kMaxFields];
	int16 fieldCount = 0, currentField = 0, stopNumber = -1;
	bool hasFields = false;
	// The value a chosen area gives the script: its declaration's, or in
	// the later versions the low bits of an id from outside the block.
	auto valueOf = [&](const Collision &area) -> int32 {
		if (later && !inBlockGroup(area))
			return area.id & 0xFFF;
		const int16 n = area.id & 0x7FFF;
		return n < kMaxDeclarations ? values[n] : 0;
	};
	auto offsetOf = [&](const byte *p) { return (uint16)(p - _totData); };

	for (int16 n = 0; n < count; n++) {
		byte command = inter.fetchScriptByte();
		int16 highFlags = 0;
		if (command & kDeclHighFlags) {
			highFlags = (int16)(inter.fetchScriptByte() << 8);
			command &= ~kDeclHighFlags;
		}
		int16 left, top, width, height;
		uint16 funcRect = 0;
		if (command & kDeclExpressions) {
			funcRect = offsetOf(global._scriptPtr);
			left = parse.parseValExpr();
			top = parse.parseValExpr();
			width = parse.parseValExpr();
			height = parse.parseValExpr();
		} else {
			left = inter.readInt16();
			top = inter.readInt16();
			width = inter.readInt16();
			height = inter.readInt16();
		}
		const int16 kind = command & 0x7F;
		debugChannel(1, kDebugCollisions, "collisionsBlock(%d)", kind);
		// A left of -1 must stay as it is, because it marks a free record.
		if (later && (draw._drawFlags & kRectsOnBackOffset) && left != -1) {
			left += draw._backOffsetX;
			top += draw._backOffsetY;
		}
		// The edges are inclusive: left 10 and width 20 give right 29.
		const int16 right = left + width - 1, bottom = top + height - 1;
		const int16 id = (int16)(kBlockGroup + n);
		int16 added = -1;

		if (kind == kDeclHover) {
			for (int i = 0; i < 6; i++)
				inter.fetchScriptByte();
			const uint16 enter = offsetOf(global._scriptPtr);
			global._scriptPtr = inter.blockEnd(global._scriptPtr);
			const uint16 leave = offsetOf(global._scriptPtr);
			global._scriptPtr = inter.blockEnd(global._scriptPtr);
			added = addNewCollision(id, left, top, right, bottom, highFlags, (int16)(kBlockKeyBase + n), enter,
			                        leave);
		} else if (kind == kDeclHoverClick || kind == kDeclClick || kind == kDeclClickStop ||
		           kind == kDeclClickEnter) {
			// Kinds 1, 2 and 20 have a second block, kinds 1 and 21 a first one. Choosing kind 21
			// therefore does not end the collision block: its first block runs and the wait goes
			// on.
			int16 key = inter.readInt16();
			values[n] = inter.readInt16();
			const int16 buttons = (inter.readInt16() & 3) << kButtonShift;
			uint16 enter = 0, leave = 0;
			if (kind == kDeclHoverClick || kind == kDeclClickEnter) {
				enter = offsetOf(global._scriptPtr);
				global._scriptPtr = inter.blockEnd(global._scriptPtr);
			}
			if (kind != kDeclClickEnter) {
				leave = offsetOf(global._scriptPtr);
				global._scriptPtr = inter.blockEnd(global._scriptPtr);
			}
			// The hover code takes key 0 as no area, so declaration 3 gets 0xA003 instead.
			if (kind == kDeclHoverClick && key == 0)
				key = (int16)(kBlockKeyBase + n);
			if (kind == kDeclClickStop)
				stopNumber = n;
			const int16 flags = highFlags + buttons + (kind == kDeclHoverClick ? 1 : 2);
			added = addNewCollision(id, left, top, right, bottom, flags, key, enter, leave);
		} else if (kind >= kDeclFirstField && kind <= kDeclLastField) {
			hasFields = true;
			util.clearKeyBuf();
			// The variable that holds the text goes into the record's key, where inputArea and
			// checkFields get it from.
			const int16 textVar = parse.parseVarIndex();
			FieldDesc desc;
			desc.font = inter.readInt16();
			desc.bgColor = inter.fetchScriptByte();
			desc.textColor = inter.fetchScriptByte();
			desc.answers = 0;
			if (kind >= kFieldAnswersFirst && kind <= kFieldAnswersLast) {
				// Version 1 counts the list's length from its own length
				// word, the later versions after it.
				const byte *list = global._scriptPtr;
				// A length word of 12 moves the script 12 bytes on from the word itself in version
				// 1 and 14 in the later versions, at most to the script's end.
				const uint32 length = (uint16)inter.readInt16() + (later ? 2 : 0);
				desc.answers = offsetOf(global._scriptPtr);
				global._scriptPtr = (uint32)(_totData + _totSize - list) > length ? list + length : _totData + _totSize;
			}
			uint16 leave = 0;
			if (!(kind & 1)) {
				leave = offsetOf(global._scriptPtr);
				global._scriptPtr = inter.blockEnd(global._scriptPtr);
			}
			const Font *font = desc.font >= 0 && desc.font < Draw::kFontCount ? draw._fonts[desc.font] : 0;
			// Skipped only after its script bytes are read, so the next declaration starts at the
			// right place.
			if (left == -1)
				continue;
			if (fieldCount >= kMaxFields) {
				warning("Game_v1::collisionsBlock(): more than %d text fields", (int)kMaxFields);
				continue;
			}
			// A field's width counts characters: 10 of 8 pixels from left 20 end at 99.
			const int16 fieldRight = left + width * (font ? font->glyphWidth : 0) - 1;
			fields[fieldCount++] = desc;
			addNewCollision(id, left, top, fieldRight, bottom, kind, textVar, 0, leave);
		} else if (later && (kind == kDeclEnableHigh || kind == kDeclEnableLow)) {
			for (int i = 0; i < 6; i++)
				inter.fetchScriptByte();
			const uint16 block = offsetOf(global._scriptPtr);
			global._scriptPtr = inter.blockEnd(global._scriptPtr);
			if (kind == kDeclEnableHigh)
				enableAreas(kDisabledHighFirst, kDisabledHighLast, block);
			else
				enableAreas(kDisabledLowFirst, kDisabledLowLast, block);
		}
		if (later && added >= 0)
			_areas[added].funcRect = funcRect;
	}

	_mouseToggled = 0;
	util.clearKeyBuf();

	int16 chosen = -1;
	for (;;) {
		if (inter._endOfScript || _vm->_quitRequested)
			break;
		int16 key;
		// Fields that were declared but not entered in the table can leave fieldCount at 0;
		// editInputAreas asserts that it finds a field, so the plain wait is used then.
		if (hasFields) {
			key = fieldCount ? editInputAreas(timeLimit, fieldCount, &currentField, fields, &_clickedId, &_clickedIndex)
				: checkCollisions(_mouseMode, -timeLimit, &_clickedId, &_clickedIndex);
			if (later)
				inter.writeVariable(kVarCurrentField, (uint32)(int32)currentField);
			if (key == kEnterKey) {
				// Enter picks the first field with a second block.
				const int16 i = firstBlockAreaWith([](const Collision &area) {
					const int16 kind = area.flags & 0x0F;
					return kind >= kDeclFirstField && !(kind & 1);
				});
				if (i >= 0) {
					_clickedId = _areas[i].id;
					_clickedIndex = i;
					stopNumber = _areas[i].id & 0x7FFF;
					chosen = i;
					break;
				}
			}
		} else {
			key = checkCollisions(_mouseMode, -timeLimit, &_clickedId, &_clickedIndex);
		}
		if (inter._endOfScript || _vm->_quitRequested)
			break;

		// A key without an area: an area declared with exactly this key, or with any key, goes
		// first; then one whose key is a bare character, compared through toUpperKey.
		if (_clickedId == 0 && key != 0) {
			int16 i = firstBlockAreaWith(
			    [key](const Collision &area) { return area.key == key || area.key == kAnyKey; });
			if (i < 0)
				i = firstBlockAreaWith([key](const Collision &area) {
					return (area.key & 0xFF00) == 0 && area.key != 0 &&
					       (toUpperKey(area.key) == toUpperKey(key) || area.key == kAnyKey);
				});
			if (i < 0)
				continue;
			_clickedId = _areas[i].id;
			_clickedIndex = i;
		} else if (_clickedId == 0) {
			if (later && timeLimit == 0)
				continue;
			if (!later && (timeLimit == 0 || inter.variable(kVarAreaValue) != 0)) {
				const int16 index = pickWhenIdle ? nthBlockArea(pickWhenIdle, false) : -1;
				if (index < 0)
					continue;
				_clickedId = _areas[index].id;
				_clickedIndex = index;
			} else if (pickWithHandler == 0) {
				const int16 index = nthBlockArea(pickAtTimeOut ? pickAtTimeOut : 1, false);
				if (index < 0)
					continue;
				_clickedId = _areas[index].id;
				_clickedIndex = index;
				if (later && pickAtTimeOut == 0 && _hoverKey != 0) {
					// The area under the mouse is left.
					if (_hoverIndex >= 0 && _hoverIndex < areaCount() && _areas[_hoverIndex].funcLeave)
						runCollisionScript(_areas[_hoverIndex].funcLeave);
					_hoverKey = 0;
				}
			} else {
				// The second block of this area runs at a time-out, as a timer would. It decides
				// the outcome through variable 16: 0 puts the block back to waiting, anything else
				// chooses the area.
				const int16 index = nthBlockArea(pickWithHandler, true);
				if (index < 0)
					continue;
				_clickedId = _areas[index].id;
				_clickedIndex = index;
				inter.storeMouse();
				if (!later || inter.variable(kVarAreaValue) == 0) {
					inter.writeVariable(kVarAreaValue, (uint32)valueOf(_areas[index]));
					if (_areas[index].funcLeave) {
						const uint32 before = util.getTime();
						// The handler may open a collision block that writes these members, so the
						// later versions put them back afterwards.
						const int16 clickedId = _clickedId, clickedIndex = _clickedIndex;
						runCollisionScript(_areas[index].funcLeave);
						if (later) {
							_clickedId = clickedId;
							_clickedIndex = clickedIndex;
							inter.animPalette();
						}
						// The handler's time counts against the limit.
						const int32 took = (int32)(util.getTime() - before);
						// With a limit of 500 and a handler that took 120 ms, 380 remain. The
						// floor is 2 because 0 would mean no limit and -1 has a meaning of its own
						// in checkCollisions.
						int32 limit = MAX<int32>((int32)timeLimit - took, kMinHandlerLimit);
						if (later)
							limit = MIN<int32>(limit, timeLimit);
						timeLimit = (int16)limit;
					}
					if (inter.variable(kVarAreaValue) == 0) {
						_clickedId = 0;
						continue;
					}
				}
			}
		}

		chosen = _clickedIndex;
		if (chosen < 0 || chosen >= areaCount()) {
			chosen = -1;
			continue;
		}
		const Collision &area = _areas[chosen];
		if (area.funcLeave != 0)
			break;
		inter.storeMouse();
		inter.writeVariable(kVarAreaValue, (uint32)valueOf(area));
		runCollisionScript(area.funcEnter);
		inter.writeVariable(kVarAreaValue, 0);
		_clickedId = 0;
		chosen = -1;
	}

	// The fields are checked whenever the block ends on its stop number,
	// also when no area was chosen (a quit or the end of the script).
	if ((_clickedId & (later ? 0xFFF : 0x7FFF)) == stopNumber)
		checkFields(fields, fieldCount);
	if (later && _mouseMode == 1)
		draw.blitCursor();
	const byte *next = 0;
	if (!inter._endOfScript && chosen >= 0) {
		inter.storeMouse();
		if (inter.variable(kVarAreaValue) == 0)
			inter.writeVariable(kVarAreaValue, (uint32)valueOf(_areas[chosen]));
		// Read before the removal below, which can free the record.
		const uint16 leave = _areas[chosen].funcLeave;
		next = leave < _totSize ? _totData + leave : 0;
	}
	for (int16 n = 0; n < count; n++)
		removeCollision((int16)(kBlockGroup + n));
	// The areas at 0x9000 and 0xA000 outlive the block but are disabled: 0xA005 becomes 0xE005
	// until declaration 11 of another block enables it.
	if (later)
		for (int16 i = 0; i < areaCount(); i++)
			if (_areas[i].left != -1 && (uint16)_areas[i].id >= kReportedFirst && (uint16)_areas[i].id <= kReportedLast)
				_areas[i].id |= kDisabled;
	global._scriptPtr = next;
}

} // End of namespace Gob
