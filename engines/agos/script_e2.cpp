/*
 * Maps the script opcode numbers of Elvira 2 and Waxworks to engine methods and implements many of
 * those methods. setupOpcodes gives the engine the table of the running game; a handler then reads
 * its operands from the script in a fixed order and changes game state, shows something or leaves
 * a truth value through setCondition. The door and exit opcodes merely pass a state to a shared
 * helper, which does the reading and the work. Operands are read before a handler gives up on a
 * missing property or a bad index, since the next opcode is decoded from where the reading
 * stopped.
 */
#include "engines/agos/agos.h"

#include "common/debug.h"
#include "common/util.h"

#include <string.h>

namespace AGOS {

namespace {

// Opcodes that put an item in a command slot end with a selector operand: 1 picks _commandItem1,
// any other value picks _commandItem2.
const uint kRegisterOne = 1;
// The class byte of oe2_doClass that matches any class.
const uint kAnyClass = 255;
// The text attribute of an object: its first value names a string.
const uint32 kTextAttribute = 1;
// The areas that end each game's pause.
const uint16 kElvira2ResumeArea = 201;
const uint16 kWaxworksResumeAreas[2] = { 200, 201 };
// The hit areas of Waxworks' text boxes.
const uint kTextBoxFlags = 0x81;
const uint kTextBoxVerb = 208;

// Shared by the door opcodes and the exit opcodes. A state outside 1 to 3 fails the open, closed
// and locked tests alike, so a failed open test alone does not mean closed.
enum { kExitOpenState = 1, kExitClosedState = 2, kExitLockedState = 3 };

// One spelling gives both the member pointer and its name as text, so the name kept beside a
// handler can't drift from the method that runs.
#define OPCODE(x) { &AGOSEngine::x, #x }

// The position in the table is the opcode number used by the scripts, so an entry may be replaced
// but not inserted or removed: a shift by one would send the later opcodes to the wrong handlers.
// Numbers without an operation hold o_invalid to keep the places. Two numbers may share a handler,
// as 145 and 147 do with oe2_setDoorClosed.
const OpcodeEntry kElvira2Opcodes[] = {
	OPCODE(o_invalid), // 0
	OPCODE(o_at),
	OPCODE(o_notAt),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_carried),
	OPCODE(o_notCarried),
	OPCODE(o_isAt),
	OPCODE(oe1_isNotAt),
	OPCODE(oe1_sibling),
	OPCODE(oe1_notSibling), // 10
	OPCODE(o_zero),
	OPCODE(o_notZero),
	OPCODE(o_eq),
	OPCODE(o_notEq),
	OPCODE(o_gt),
	OPCODE(o_lt),
	OPCODE(o_eqf),
	OPCODE(o_notEqf),
	OPCODE(o_ltf),
	OPCODE(o_gtf), // 20
	OPCODE(oe1_isIn),
	OPCODE(oe1_isNotIn),
	OPCODE(o_chance),
	OPCODE(oe1_isPlayer),
	OPCODE(o_isRoom),
	OPCODE(o_isObject),
	OPCODE(o_state),
	OPCODE(o_oflag),
	OPCODE(oe1_canPut),
	OPCODE(o_invalid), // 30
	OPCODE(o_destroy),
	OPCODE(o_invalid),
	OPCODE(o_place),
	OPCODE(oe1_copyof),
	OPCODE(oe1_copyfo),
	OPCODE(o_copyff),
	OPCODE(oe1_whatO),
	OPCODE(o_invalid),
	OPCODE(oe1_weigh),
	OPCODE(o_invalid), // 40
	OPCODE(o_clear),
	OPCODE(o_let),
	OPCODE(o_add),
	OPCODE(o_sub),
	OPCODE(o_addf),
	OPCODE(o_subf),
	OPCODE(o_mul),
	OPCODE(o_div),
	OPCODE(o_mulf),
	OPCODE(o_divf), // 50
	OPCODE(o_mod),
	OPCODE(o_modf),
	OPCODE(o_random),
	OPCODE(oe2_moveDirn),
	OPCODE(o_goto),
	OPCODE(o_oset),
	OPCODE(o_oclear),
	OPCODE(o_putBy),
	OPCODE(o_inc),
	OPCODE(o_dec), // 60
	OPCODE(o_setState),
	OPCODE(o_print),
	OPCODE(o_message),
	OPCODE(o_msg),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(o_invalid), // 70
	OPCODE(o_process),
	OPCODE(oe2_doClass),
	OPCODE(oe2_pObj),
	OPCODE(oe1_pName),
	OPCODE(oe1_pcName),
	OPCODE(o_when),
	OPCODE(o_if1),
	OPCODE(o_if2),
	OPCODE(oe1_isCalled),
	OPCODE(o_is), // 80
	OPCODE(o_invalid),
	OPCODE(o_debug),
	OPCODE(oe1_rescan),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_comment),
	OPCODE(o_invalid),
	OPCODE(oe1_loadGame),
	OPCODE(o_getParent), // 90
	OPCODE(o_getNext),
	OPCODE(o_getChildren),
	OPCODE(o_invalid),
	OPCODE(oe1_findMaster),
	OPCODE(oe1_nextMaster),
	OPCODE(o_picture),
	OPCODE(o_loadZone),
	OPCODE(oe1_animate),
	OPCODE(oe1_stopAnimate),
	OPCODE(o_killAnimate), // 100
	OPCODE(o_defWindow),
	OPCODE(o_window),
	OPCODE(o_cls),
	OPCODE(o_closeWindow),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_addBox),
	OPCODE(o_delBox),
	OPCODE(o_enableBox),
	OPCODE(o_disableBox), // 110
	OPCODE(o_moveBox),
	OPCODE(o_invalid),
	OPCODE(oe2_drawItem),
	OPCODE(o_doIcons),
	OPCODE(o_isClass),
	OPCODE(o_setClass),
	OPCODE(o_unsetClass),
	OPCODE(o_invalid),
	OPCODE(o_waitSync),
	OPCODE(o_sync), // 120
	OPCODE(o_defObj),
	OPCODE(o_invalid),
	OPCODE(oe1_setTime),
	OPCODE(oe1_ifTime),
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(o_playTune),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun), // 130
	OPCODE(o_invalid),
	OPCODE(o_saveUserGame),
	OPCODE(o_loadUserGame),
	OPCODE(o_invalid),
	OPCODE(oe2_pauseGame),
	OPCODE(o_copysf),
	OPCODE(o_restoreIcons),
	OPCODE(o_freezeZones),
	OPCODE(o_placeNoIcons),
	OPCODE(o_clearTimers), // 140
	OPCODE(o_setDollar),
	OPCODE(o_isBox),
	OPCODE(oe2_doTable),
	OPCODE(oe2_setDoorOpen),
	OPCODE(oe2_setDoorClosed),
	OPCODE(oe2_setDoorLocked),
	OPCODE(oe2_setDoorClosed),
	OPCODE(oe2_ifDoorOpen),
	OPCODE(oe2_ifDoorClosed),
	OPCODE(oe2_ifDoorLocked), // 150
	OPCODE(oe2_storeItem),
	OPCODE(oe2_getItem),
	OPCODE(oe2_bSet),
	OPCODE(oe2_bClear),
	OPCODE(oe2_bZero),
	OPCODE(oe2_bNotZero),
	OPCODE(oe2_getOValue),
	OPCODE(oe2_setOValue),
	OPCODE(o_invalid),
	OPCODE(oe2_ink), // 160
	OPCODE(oe2_printStats),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe2_setSuperRoom),
	OPCODE(oe2_getSuperRoom),
	OPCODE(oe2_setExitOpen),
	OPCODE(oe2_setExitClosed),
	OPCODE(oe2_setExitLocked),
	OPCODE(oe2_setExitClosed), // 170
	OPCODE(oe2_ifExitOpen),
	OPCODE(oe2_ifExitClosed),
	OPCODE(oe2_ifExitLocked),
	OPCODE(oe2_unk174),
	OPCODE(oe2_getDollar2),
	OPCODE(oe2_setSRExit),
	OPCODE(oe2_unk177),
	OPCODE(oe2_unk178),
	OPCODE(oe2_isAdjNoun),
	OPCODE(oe2_b2Set), // 180
	OPCODE(oe2_b2Clear),
	OPCODE(oe2_b2Zero),
	OPCODE(oe2_b2NotZero),
};

// Numbered by the same rule but not interchangeable with the table above: 55 is oww_goto here and
// o_goto there, 65 to 67 handle text boxes instead of being invalid, and the exit opcodes 167 to
// 173 are invalid. This table runs on to 190, past Elvira 2's last opcode, 183.
const OpcodeEntry kWaxworksOpcodes[] = {
	OPCODE(o_invalid), // 0
	OPCODE(o_at),
	OPCODE(o_notAt),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_carried),
	OPCODE(o_notCarried),
	OPCODE(o_isAt),
	OPCODE(oe1_isNotAt),
	OPCODE(oe1_sibling),
	OPCODE(oe1_notSibling), // 10
	OPCODE(o_zero),
	OPCODE(o_notZero),
	OPCODE(o_eq),
	OPCODE(o_notEq),
	OPCODE(o_gt),
	OPCODE(o_lt),
	OPCODE(o_eqf),
	OPCODE(o_notEqf),
	OPCODE(o_ltf),
	OPCODE(o_gtf), // 20
	OPCODE(oe1_isIn),
	OPCODE(oe1_isNotIn),
	OPCODE(o_chance),
	OPCODE(oe1_isPlayer),
	OPCODE(o_isRoom),
	OPCODE(o_isObject),
	OPCODE(o_state),
	OPCODE(o_oflag),
	OPCODE(oe1_canPut),
	OPCODE(o_invalid), // 30
	OPCODE(o_destroy),
	OPCODE(o_invalid),
	OPCODE(o_place),
	OPCODE(oe1_copyof),
	OPCODE(oe1_copyfo),
	OPCODE(o_copyff),
	OPCODE(oe1_whatO),
	OPCODE(o_invalid),
	OPCODE(oe1_weigh),
	OPCODE(o_invalid), // 40
	OPCODE(o_clear),
	OPCODE(o_let),
	OPCODE(o_add),
	OPCODE(o_sub),
	OPCODE(o_addf),
	OPCODE(o_subf),
	OPCODE(o_mul),
	OPCODE(o_div),
	OPCODE(o_mulf),
	OPCODE(o_divf), // 50
	OPCODE(o_mod),
	OPCODE(o_modf),
	OPCODE(o_random),
	OPCODE(oe2_moveDirn),
	OPCODE(oww_goto),
	OPCODE(o_oset),
	OPCODE(o_oclear),
	OPCODE(o_putBy),
	OPCODE(o_inc),
	OPCODE(o_dec), // 60
	OPCODE(o_setState),
	OPCODE(o_print),
	OPCODE(o_message),
	OPCODE(o_msg),
	OPCODE(oww_addTextBox),
	OPCODE(oww_setShortText),
	OPCODE(oww_setLongText),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(o_invalid), // 70
	OPCODE(o_process),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_when),
	OPCODE(o_if1),
	OPCODE(o_if2),
	OPCODE(o_isCalled),
	OPCODE(o_is), // 80
	OPCODE(o_invalid),
	OPCODE(o_debug),
	OPCODE(oe1_rescan),
	OPCODE(o_invalid),
	OPCODE(oww_whereTo),
	OPCODE(o_invalid),
	OPCODE(o_comment),
	OPCODE(o_invalid),
	OPCODE(oe1_loadGame),
	OPCODE(o_getParent), // 90
	OPCODE(o_getNext),
	OPCODE(o_getChildren),
	OPCODE(o_invalid),
	OPCODE(oe1_findMaster),
	OPCODE(oe1_nextMaster),
	OPCODE(o_picture),
	OPCODE(o_loadZone),
	OPCODE(oe1_animate),
	OPCODE(oe1_stopAnimate),
	OPCODE(o_killAnimate), // 100
	OPCODE(o_defWindow),
	OPCODE(o_window),
	OPCODE(o_cls),
	OPCODE(o_closeWindow),
	OPCODE(oww_menu),
	OPCODE(oww_textMenu),
	OPCODE(o_addBox),
	OPCODE(o_delBox),
	OPCODE(o_enableBox),
	OPCODE(o_disableBox), // 110
	OPCODE(o_moveBox),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_doIcons),
	OPCODE(o_isClass),
	OPCODE(o_setClass),
	OPCODE(o_unsetClass),
	OPCODE(o_invalid),
	OPCODE(o_waitSync),
	OPCODE(o_sync), // 120
	OPCODE(o_defObj),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(o_playTune),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun), // 130
	OPCODE(o_invalid),
	OPCODE(o_saveUserGame),
	OPCODE(o_loadUserGame),
	OPCODE(o_invalid),
	OPCODE(oww_pauseGame),
	OPCODE(o_copysf),
	OPCODE(o_restoreIcons),
	OPCODE(o_freezeZones),
	OPCODE(o_placeNoIcons),
	OPCODE(o_clearTimers), // 140
	OPCODE(o_setDollar),
	OPCODE(o_isBox),
	OPCODE(oe2_doTable),
	OPCODE(oe2_setDoorOpen),
	OPCODE(oe2_setDoorClosed),
	OPCODE(oe2_setDoorLocked),
	OPCODE(oe2_setDoorClosed),
	OPCODE(oe2_ifDoorOpen),
	OPCODE(oe2_ifDoorClosed),
	OPCODE(oe2_ifDoorLocked), // 150
	OPCODE(oe2_storeItem),
	OPCODE(oe2_getItem),
	OPCODE(oe2_bSet),
	OPCODE(oe2_bClear),
	OPCODE(oe2_bZero),
	OPCODE(oe2_bNotZero),
	OPCODE(oe2_getOValue),
	OPCODE(oe2_setOValue),
	OPCODE(o_invalid),
	OPCODE(oe2_ink), // 160
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 170
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe2_getDollar2),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe2_isAdjNoun),
	OPCODE(oe2_b2Set), // 180
	OPCODE(oe2_b2Clear),
	OPCODE(oe2_b2Zero),
	OPCODE(oe2_b2NotZero),
	OPCODE(oww_boxMessage),
	OPCODE(oww_boxMsg),
	OPCODE(oww_boxLongText),
	OPCODE(oww_printBox),
	OPCODE(oww_boxPObj),
	OPCODE(oww_lockZones),
	OPCODE(oww_unlockZones), // 190
};

#undef OPCODE

// Elvira 2's statistics panel: variable, column, colour.
// Column and pixel offset of each statistic (see the Elvira 1 panel).
struct StatColumn {
	int var;
	uint x, offset;
};

const StatColumn kElvira2Stats[] = { { 20, 10, 0 }, { 22, 16, 6 }, { 23, 23, 4 } };
const uint kElvira2StatRow = 134;

} // End of anonymous namespace

void AGOSEngine_Elvira2::setupOpcodes() {
	// The count comes from the array itself, so it follows when entries are added at the end of
	// the table.
	_opcodes = kElvira2Opcodes;
	_opcodeCount = ARRAYSIZE(kElvira2Opcodes);
}

void AGOSEngine_Waxworks::setupOpcodes() {
	_opcodes = kWaxworksOpcodes;
	_opcodeCount = ARRAYSIZE(kWaxworksOpcodes);
}

// ---------------------------------------------------------------------------
// The later bit arrays, doors and exits
// ---------------------------------------------------------------------------

bool AGOSEngine::bitArrayFlag(uint array, uint n) const {
	// The bit arrays lie one after another in the same flag storage and are measured in 16-bit
	// words: array 2 starts behind the first, array 3 behind both. With a first array of 16 words,
	// bit 35 of array 2 is flag 16 * 16 + 35 = 291. A number other than 2 is taken as array 3.
	const uint first = array == 2 ? _bitArraySize1 : _bitArraySize1 + _bitArraySize2;
	const uint words = array == 2 ? _bitArraySize2 : _bitArraySize3;
	// Bit 35 lies in word 35 / 16 = 2, so the array needs at least three words. Past its end a
	// flag reads as clear.
	return n / 16 < words && testBitFlag(first * 16 + n);
}

void AGOSEngine::setBitArrayFlag(uint array, uint n, bool value) {
	const uint first = array == 2 ? _bitArraySize1 : _bitArraySize1 + _bitArraySize2;
	const uint words = array == 2 ? _bitArraySize2 : _bitArraySize3;
	// The bounds must agree with those of bitArrayFlag. A write past the end is dropped, or
	// setting a high bit of array 2 would change array 3.
	if (n / 16 < words)
		changeBitFlag(first * 16 + n, value);
}

void AGOSEngine::setDoorState(uint state) {
	// The script holds the item before the direction. The state is no operand: the calling opcode
	// supplies it, and both sides of the door get it.
	Item *item = readItemArg();
	const uint d = readByteOrVar();
	setExitStateBothSides(item, (int)d, state);
}

void AGOSEngine::testDoorState(uint state) {
	Item *item = readItemArg();
	const uint d = readByteOrVar();
	setCondition(exitStateOf(item, (int)d) == state);
}

void AGOSEngine::setExitState(uint state) {
	Item *item = readItemArg();
	const uint n = readWordOrVar();
	const uint d = readByteOrVar();
	setGridExitBothSides(item, (int)n, (int)d, state);
}

void AGOSEngine::testExitState(uint state) {
	Item *item = readItemArg();
	const uint n = readWordOrVar();
	const uint d = readByteOrVar();
	setCondition(gridExitStateOf(item, (int)n, (int)d) == state);
}

bool AGOSEngine::longTextIndex(uint index, const char *opcode) const {
	// Callers read their operand first and ask here afterwards, so a bad index costs a warning and
	// the text, while the script goes on at the right place.
	if (index < _boxLongTexts.size())
		return true;
	warning("%s: long text %d is past the game's %d text boxes", opcode, index, _boxLongTexts.size());
	return false;
}

// ---------------------------------------------------------------------------
// Elvira 2
// ---------------------------------------------------------------------------

void AGOSEngine::oe2_moveDirn() {
	moveDirection(playerItem(), (int)readByteOrVar());
}

void AGOSEngine::oe2_doClass() {
	Item *item = readItemArg();
	const uint classNumber = readCodeByte();
	// The loader stored a byte after 255 as after a variable's mark: the
	// selector starts behind it.
	if (classNumber == kAnyClass)
		readCodeByte();
	const uint which = readWordOrVar();
	// Class numbers 0 to 15 become a mask of one bit: class 3 gives 8, and class 15 gives the top
	// bit, which is negative as an int16. The any-class byte and numbers above 15 give the mask 0.
	startClassLoop(item, classNumber == kAnyClass || classNumber > 15 ? 0 : (int16)(1 << classNumber), which);
}

void AGOSEngine::oe2_pObj() {
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	if (o && (o->attributeBits & kTextAttribute))
		printMessageFormat("%s\n", (const char *)fetchString((uint16)o->params[0]));
}

void AGOSEngine::oe2_drawItem() {
	Item *item = readItemArg();
	// The modulo keeps the number inside _windowTable whatever the script passes. An empty slot
	// draws nothing, but mouseOff and mouseOn still run as a pair.
	const uint windowNum = readByteOrVar() % kScriptWindowCount;
	const uint x = readWordOrVar();
	const uint y = readWordOrVar();
	mouseOff();
	if (WindowRecord *window = _windowTable[windowNum])
		drawIcon(window, getItemIcon(item), x, y);
	mouseOn();
}

void AGOSEngine::oe2_pauseGame() {
	// Taken before the wait so that the whole pause can be added to _stoppedClockTotal at the end:
	// a pause from second 100 to second 160 adds 60. Time tests that subtract this total then
	// don't count the pause.
	const uint32 pausedAt = currentSeconds();
	o_haltAnimation();
	while (!_quitRequested) {
		// Both are cleared on each round, or the click that has just been turned down would end
		// the next wait at once.
		_lastClickedHitArea = nullptr;
		_clickRegistered = 0;
		// A click beside every box counts as a click too: it must end the
		// wait, or the flag it leaves would keep every later click out.
		while (!_quitRequested) {
			// A key can leave the inner loop too, but the hit area test below decides: unless the
			// resume area was recorded meanwhile, the wait starts over.
			if (handleKeys() || _clickRegistered != 0)
				break;
			delay(1);
		}
		if (_lastClickedHitArea && _lastClickedHitArea->id == kElvira2ResumeArea)
			break;
	}
	o_restartAnimation();
	_stoppedClockTotal += (int32)(currentSeconds() - pausedAt);
}

void AGOSEngine::oe2_doTable() {
	Item *item = readItemArg();
	// The room's own subroutine comes first and ends the search. Without a room property, or when
	// its number names no subroutine, Elvira 2 goes on to the super room property; other games
	// that use this opcode stop here.
	if (RoomProperty *r = static_cast<RoomProperty *>(findProperty(item, kRoomType))) {
		if (Subroutine *sub = getSubroutineByID(r->roomValue)) {
			callSubroutine(sub);
			return;
		}
	}
	if (getGameType() != kGameTypeElvira2)
		return;
	if (SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType))) {
		if (Subroutine *sub = getSubroutineByID(g->roomValue))
			callSubroutine(sub);
	}
}

void AGOSEngine::oe2_setDoorOpen() {
	setDoorState(kExitOpenState);
}

void AGOSEngine::oe2_setDoorClosed() {
	setDoorState(kExitClosedState);
}

void AGOSEngine::oe2_setDoorLocked() {
	setDoorState(kExitLockedState);
}

void AGOSEngine::oe2_ifDoorOpen() {
	testDoorState(kExitOpenState);
}

void AGOSEngine::oe2_ifDoorClosed() {
	testDoorState(kExitClosedState);
}

void AGOSEngine::oe2_ifDoorLocked() {
	testDoorState(kExitLockedState);
}

void AGOSEngine::oe2_storeItem() {
	// The slot is read in a statement of its own because C++ doesn't promise to evaluate function
	// arguments from left to right, and the script holds the slot before the item.
	const uint slot = readByteOrVar();
	storeItem(slot, readItemArg());
}

void AGOSEngine::oe2_getItem() {
	Item *item = storedItem(readByteOrVar());
	(readByteOrVar() == kRegisterOne ? _commandItem1 : _commandItem2) = item;
}

uint AGOSEngine::readBitNumber() {
	// The Puzzle Pack gives its bit numbers in words.
	return getGameType() == kGameTypePuzzlePack ? readWordOrVar() : readByteOrVar();
}

void AGOSEngine::oe2_bSet() {
	changeBitFlag(readBitNumber(), 1);
}

void AGOSEngine::oe2_bClear() {
	changeBitFlag(readBitNumber(), 0);
}

void AGOSEngine::oe2_bZero() {
	setCondition(!testBitFlag(readBitNumber()));
}

void AGOSEngine::oe2_bNotZero() {
	setCondition(testBitFlag(readBitNumber()) != 0);
}

void AGOSEngine::oe2_getOValue() {
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	const uint attribute = readByteOrVar();
	int value = 0;
	// The attribute number is checked before it serves as a shift count. Attribute 3 is bit 8, and
	// getObjectParamOffset turns that bit into the place in params, which need not be 3. An item
	// without the attribute yields 0.
	if (o && attribute < kObjectParamCount && (o->attributeBits & (1u << attribute)))
		value = o->params[getObjectParamOffset(o, 1u << attribute)];
	writeVarArg((uint)value);
}

void AGOSEngine::oe2_setOValue() {
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	const uint attribute = readByteOrVar();
	// Read even if there is nowhere to store it. An attribute the object lacks can't be added this
	// way, because attributeBits stays as it is.
	const int16 value = (int16)readWordOrVar();
	if (o && attribute < kObjectParamCount && (o->attributeBits & (1u << attribute)))
		o->params[getObjectParamOffset(o, 1u << attribute)] = value;
}

void AGOSEngine::oe2_ink() {
	setWindowTextColour(readByteOrVar());
}

void AGOSEngine::oe2_printStats() {
	for (const StatColumn &c : kElvira2Stats)
		statOutput(c.var, c.x, kElvira2StatRow, c.offset, true);
	// The last statistic runs to four digits: its hundreds, then the rest,
	// the four six pixels apart.
	_statWindow.flags = 1;
	mouseOff();
	// Within these limits the hundreds stay between 0 and 99: 1234 prints as 12 and 34. A debt of
	// 50 prints as 0 and -50, since integer division rounds toward zero.
	const int money = CLIP(readVariable(21), -99, 9999);
	printStatNumber(&_statWindow, 30, kElvira2StatRow, 6, money / 100);
	printStatNumber(&_statWindow, 32, kElvira2StatRow, 2, money >= 0 ? money % 100 : money);
	mouseOn();
}

void AGOSEngine::oe2_setSuperRoom() {
	// Held as a signed 16-bit number and cast back to unsigned by oe2_getSuperRoom, so 65535 is
	// kept as -1 and still comes back as 65535.
	_superRoomIndex = (int16)readWordOrVar();
}

void AGOSEngine::oe2_getSuperRoom() {
	writeVarArg((uint16)_superRoomIndex);
}

void AGOSEngine::oe2_setExitOpen() {
	setExitState(kExitOpenState);
}

void AGOSEngine::oe2_setExitClosed() {
	setExitState(kExitClosedState);
}

void AGOSEngine::oe2_setExitLocked() {
	setExitState(kExitLockedState);
}

void AGOSEngine::oe2_ifExitOpen() {
	testExitState(kExitOpenState);
}

void AGOSEngine::oe2_ifExitClosed() {
	testExitState(kExitClosedState);
}

void AGOSEngine::oe2_ifExitLocked() {
	testExitState(kExitLockedState);
}

void AGOSEngine::oe2_unk174() {
	debug(0, "oe2_unk174: stub (%d)", readWordOrVar());
}

void AGOSEngine::oe2_getDollar2() {
	HitArea *ha = waitForObjectClick();
	Item *item = ha ? ha->item : nullptr;
	// Two placeholder items stand for live ones: _placeholderItem2 is resolved to the player,
	// _placeholderItem3 to whatever the player is in at that moment. The swap comes before the
	// words are taken, so noun and adjective belong to the real item. Without an item they become
	// -1 and 0xFFFF.
	if (item == &_placeholderItem2)
		item = playerItem();
	else if (item == &_placeholderItem3)
		item = derefItem(playerItem()->parent);
	_commandItem2 = item;
	_commandNoun2 = item ? (int16)item->noun : -1;
	_commandAdjective2 = item ? item->adjective : 0xFFFF;
}

void AGOSEngine::oe2_setSRExit() {
	Item *item = readItemArg();
	const uint n = readWordOrVar();
	const uint d = readByteOrVar();
	const uint state = readByteOrVar();
	// Unlike the open, closed and locked opcodes, this one takes the state from the script and
	// changes a single side, so the two sides of an exit may differ afterwards.
	setGridExitOneSide(item, (int)n, (int)d, state);
}

void AGOSEngine::oe2_unk177() {
	debug(0, "oe2_unk177: stub (%d)", readByteOrVar());
}

void AGOSEngine::oe2_unk178() {
	debug(0, "oe2_unk178: stub (%d)", readByteOrVar());
}

void AGOSEngine::oe2_isAdjNoun() {
	Item *item = readItemArg();
	const uint16 adjective = readCodeWordUnsigned();
	const uint16 noun = readCodeWordUnsigned();
	// Both words must match exactly; 0xFFFF is no wildcard for the adjective here, as it is in
	// off_isAdjNoun.
	setCondition(item && item->adjective == adjective && item->noun == noun);
}

void AGOSEngine::oe2_b2Set() {
	setBitArrayFlag(2, readByteOrVar(), true);
}

void AGOSEngine::oe2_b2Clear() {
	setBitArrayFlag(2, readByteOrVar(), false);
}

void AGOSEngine::oe2_b2Zero() {
	setCondition(!bitArrayFlag(2, readByteOrVar()));
}

void AGOSEngine::oe2_b2NotZero() {
	setCondition(bitArrayFlag(2, readByteOrVar()));
}

// ---------------------------------------------------------------------------
// Waxworks
// ---------------------------------------------------------------------------

void AGOSEngine::oww_goto() {
	// The number is kept, not just the item, because the room may not be loaded yet. In that case
	// the player is taken out of the old parent first, the room's items are loaded, and the number
	// is looked up again below, now that the load has had its chance to fill it.
	const uint number = readItemNumberArg();
	if (!derefItem(number)) {
		setItemParent(playerItem(), nullptr);
		loadRoomItems(number);
	}
	setItemParent(playerItem(), derefItem(number));
}

void AGOSEngine::oww_addTextBox() {
	const uint id = readWordOrVar();
	const uint x = readWordOrVar();
	const uint y = readWordOrVar();
	const uint w = readWordOrVar();
	const uint h = readWordOrVar();
	const uint box = readByteOrVar();
	// The box number goes in the byte above the flags: box 2 gives 0x81 + 512 = 0x281. A number
	// from _textBoxCount up adds no area.
	if (box < (uint)_textBoxCount)
		addHitArea(id, x, y, w, h, kTextBoxFlags + box * 256, kTextBoxVerb, &_placeholderItem2);
}

void AGOSEngine::oww_setShortText() {
	const uint box = readByteOrVar();
	const uint16 text = readCodeWordUnsigned();
	if (box < (uint)_textBoxCount)
		setHitAreaText(box, text);
}

void AGOSEngine::oww_setLongText() {
	const uint box = readByteOrVar();
	const uint16 text = readCodeWordUnsigned();
	// The speech word is in the script of talkie versions alone. Reading it elsewhere would
	// swallow the start of the next opcode, and skipping it in a talkie would run the speech
	// number as an opcode.
	const int16 speech = (getFeatures() & kFeatureTalkie) ? readCodeWord() : 0;
	if (box < _boxLongTexts.size()) {
		_boxLongTexts[box] = text;
		_boxSpeech[box] = speech;
	}
}

void AGOSEngine::oww_printLongText() {
	const uint box = readByteOrVar();
	if (longTextIndex(box, "oww_printLongText"))
		printMessageFormat("%s\n", (const char *)fetchString(_boxLongTexts[box]));
}

void AGOSEngine::oww_whereTo() {
	Item *room = readItemArg();
	const int d = (int)readByteOrVar();
	Item *target = derefItem(exitTargetOf(room, d));
	(readByteOrVar() == kRegisterOne ? _commandItem1 : _commandItem2) = target;
}

void AGOSEngine::oww_menu() {
	_menuNumberBase = (byte)readByteOrVar();
}

void AGOSEngine::oww_textMenu() {
	const uint slot = readByteOrVar();
	setMenuNumber(slot, (byte)readByteOrVar());
}

void AGOSEngine::oww_pauseGame() {
	const uint32 pausedAt = currentSeconds();
	// The display stays locked for the whole wait and must be released when the game quits as
	// well, so the loops end by condition or break and never by return.
	lockDisplay();
	while (!_quitRequested) {
		_lastClickedHitArea = nullptr;
		_clickRegistered = 0;
		while (!_quitRequested && _clickRegistered == 0)
			delay(1);
		// A click beside the areas leaves this null, and one in another area has the wrong id;
		// both go round again. Either of the two resume areas ends the pause.
		HitArea *ha = _lastClickedHitArea;
		if (ha && (ha->id == kWaxworksResumeAreas[0] || ha->id == kWaxworksResumeAreas[1]))
			break;
	}
	unlockDisplay();
	_stoppedClockTotal += (int32)(currentSeconds() - pausedAt);
}

void AGOSEngine::oww_boxMessage() {
	boxMessage((const char *)fetchString(readCodeWordUnsigned()));
}

void AGOSEngine::oww_boxMsg() {
	boxAppend((const char *)fetchString(readCodeWordUnsigned()));
}

void AGOSEngine::oww_boxLongText() {
	const uint box = readByteOrVar();
	if (longTextIndex(box, "oww_boxLongText"))
		boxAppend((const char *)fetchString(_boxLongTexts[box]));
}

void AGOSEngine::oww_printBox() {
	printBox();
}

void AGOSEngine::oww_boxPObj() {
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	if (o && (o->attributeBits & kTextAttribute))
		boxAppend((const char *)fetchString((uint16)o->params[0]));
}

void AGOSEngine::oww_lockZones() {
	// Moves the heap's wrap point up to its current position. oww_unlockZones later sets both the
	// position and the wrap point back to _vgaHeapUnlockPoint.
	_vgaHeapWrapPoint = _vgaHeapNext;
}

void AGOSEngine::oww_unlockZones() {
	_vgaHeapWrapPoint = _vgaHeapNext = _vgaHeapUnlockPoint;
}

} // End of namespace AGOS
