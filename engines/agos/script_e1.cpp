/*
 * Carries out the instructions of one game's scripts: a table maps opcode numbers to engine
 * methods, and the handlers below do the work behind many of its entries. A handler pulls its
 * operands from the script in a fixed order, so the sequence of read calls is part of the script
 * format and has to stay as it is. Conditions report through setCondition, computed numbers go out
 * through writeVarArg, and item results land in _commandItem1 or _commandItem2 for later
 * instructions. The rest covers text output, the number panel, exits, saving and loading, music,
 * and a pause dialogue that runs its own click loop.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/str.h"
#include "common/util.h"
#include "sound/mixer.h"

#include <string.h>

namespace AGOS {

namespace {

// Elvira 1 object flag bits the condition opcodes test.
const uint32 kElvira1WornBit = 4;
// Scripts pick between two command slots with a number: 1 means the first item, adjective and
// noun, and every other value means the second.
const int kRegisterOne = 1;
// The music number that stops the music.
const uint16 kElvira1SilenceMusic = 4;
// The third value of a room holds its flags; rooms with this one kill a
// player whose level stands at most at kElvira1DeadlyLevel.
const int kElvira1RoomFlags = 2;
// A mask to test with &, not a value to compare: flags of 6 contain it, flags of 3 do not.
const uint16 kElvira1DeadlyRoom = 4;
const int16 kElvira1DeadlyLevel = 9999;

// Stores the method pointer together with its name as text, so an entry cannot carry a name that
// differs from its method.
#define OPCODE(x) { &AGOSEngine::x, #x }

// The position in this table is the opcode number, from 0 for o_at to 283 for o_isBox. Numbers
// without an instruction hold o_invalid; removing or inserting a row would shift each later opcode
// onto the wrong method. The number remarks on every tenth row help to check the position.
const OpcodeEntry kElvira1Opcodes[] = {
	OPCODE(o_at), // 0
	OPCODE(o_notAt),
	OPCODE(oe1_present),
	OPCODE(oe1_notPresent),
	OPCODE(oe1_worn),
	OPCODE(oe1_notWorn),
	OPCODE(o_carried),
	OPCODE(o_notCarried),
	OPCODE(o_isAt),
	OPCODE(oe1_isNotAt),
	OPCODE(oe1_sibling), // 10
	OPCODE(oe1_notSibling),
	OPCODE(o_zero),
	OPCODE(o_notZero),
	OPCODE(o_eq),
	OPCODE(o_notEq),
	OPCODE(o_gt),
	OPCODE(o_lt),
	OPCODE(o_eqf),
	OPCODE(o_notEqf),
	OPCODE(o_ltf), // 20
	OPCODE(o_gtf),
	OPCODE(oe1_isIn),
	OPCODE(oe1_isNotIn),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_chance),
	OPCODE(oe1_isPlayer), // 30
	OPCODE(o_invalid),
	OPCODE(o_isRoom),
	OPCODE(o_isObject),
	OPCODE(o_state),
	OPCODE(o_invalid),
	OPCODE(o_oflag),
	OPCODE(oe1_canPut),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 40
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe1_create),
	OPCODE(o_destroy),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 50
	OPCODE(o_place),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe1_copyof),
	OPCODE(oe1_copyfo),
	OPCODE(o_copyff),
	OPCODE(oe1_whatO),
	OPCODE(o_invalid),
	OPCODE(oe1_weigh),
	OPCODE(oe1_setFF), // 60
	OPCODE(o_clear),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_let),
	OPCODE(o_add),
	OPCODE(o_sub),
	OPCODE(o_addf),
	OPCODE(o_subf),
	OPCODE(o_mul),
	OPCODE(o_div), // 70
	OPCODE(o_mulf),
	OPCODE(o_divf),
	OPCODE(o_mod),
	OPCODE(o_modf),
	OPCODE(o_random),
	OPCODE(oe1_moveDirn),
	OPCODE(o_goto),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_oset), // 80
	OPCODE(o_oclear),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_putBy),
	OPCODE(o_inc),
	OPCODE(o_dec),
	OPCODE(o_setState),
	OPCODE(o_invalid),
	OPCODE(o_print),
	OPCODE(oe1_score), // 90
	OPCODE(o_message),
	OPCODE(o_msg),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe1_look),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 100
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_process),
	OPCODE(oe1_doClass),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 110
	OPCODE(o_invalid),
	OPCODE(oe1_pObj),
	OPCODE(o_invalid),
	OPCODE(oe1_pName),
	OPCODE(oe1_pcName),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_when),
	OPCODE(o_invalid), // 120
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_if1),
	OPCODE(o_if2),
	OPCODE(o_invalid), // 130
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe1_isCalled),
	OPCODE(o_is),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 140
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 150
	OPCODE(o_invalid),
	OPCODE(o_debug),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 160
	OPCODE(o_invalid),
	OPCODE(oe1_cFlag),
	OPCODE(o_invalid),
	OPCODE(oe1_rescan),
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
	OPCODE(o_invalid),
	OPCODE(oe1_setUserItem),
	OPCODE(oe1_getUserItem),
	OPCODE(oe1_clearUserItem),
	OPCODE(o_invalid),
	OPCODE(oe1_whereTo), // 180
	OPCODE(oe1_doorExit),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 190
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_comment),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 200
	OPCODE(oe1_saveGame),
	OPCODE(oe1_loadGame),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_getParent),
	OPCODE(o_getNext),
	OPCODE(o_getChildren),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 210
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oe1_findMaster),
	OPCODE(oe1_nextMaster), // 220
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_picture),
	OPCODE(o_loadZone),
	OPCODE(oe1_animate),
	OPCODE(oe1_stopAnimate),
	OPCODE(o_killAnimate),
	OPCODE(o_defWindow),
	OPCODE(o_window), // 230
	OPCODE(o_cls),
	OPCODE(o_closeWindow),
	OPCODE(oe1_menu),
	OPCODE(o_invalid),
	OPCODE(o_addBox),
	OPCODE(o_delBox),
	OPCODE(o_enableBox),
	OPCODE(o_disableBox),
	OPCODE(o_moveBox),
	OPCODE(o_invalid), // 240
	OPCODE(o_invalid),
	OPCODE(o_doIcons),
	OPCODE(o_isClass),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setClass),
	OPCODE(o_unsetClass), // 250
	OPCODE(oe1_bitClear),
	OPCODE(oe1_bitSet),
	OPCODE(oe1_bitTest),
	OPCODE(o_invalid),
	OPCODE(o_waitSync),
	OPCODE(o_sync),
	OPCODE(o_defObj),
	OPCODE(oe1_enableInput),
	OPCODE(oe1_setTime),
	OPCODE(oe1_ifTime), // 260
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(oe1_playTune),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun),
	OPCODE(oe1_zoneDisk),
	OPCODE(oe1_saveUserGame),
	OPCODE(oe1_loadUserGame),
	OPCODE(oe1_printStats), // 270
	OPCODE(oe1_stopTune),
	OPCODE(oe1_printPlayerDamage),
	OPCODE(oe1_printMonsterDamage),
	OPCODE(oe1_pauseGame),
	OPCODE(o_copysf),
	OPCODE(o_restoreIcons),
	OPCODE(oe1_printPlayerHit),
	OPCODE(oe1_printMonsterHit),
	OPCODE(o_freezeZones),
	OPCODE(o_placeNoIcons), // 280
	OPCODE(o_clearTimers),
	OPCODE(o_setDollar),
	OPCODE(o_isBox),
};

#undef OPCODE

} // End of anonymous namespace

// The base version stops the engine through error(), so a game class has to override it to supply
// its own table.
void AGOSEngine::setupOpcodes() {
	error("setupOpcodes: Unknown game");
}

void AGOSEngine_Elvira1::setupOpcodes() {
	// The table has no end marker, so its length has to be stored along with the pointer.
	_opcodes = kElvira1Opcodes;
	_opcodeCount = ARRAYSIZE(kElvira1Opcodes);
}

// An item counts as present when its parent is item number 1 or when it shares the player's own
// parent. A null item is not present.
void AGOSEngine::oe1_present() {
	Item *item = readItemArg();
	setCondition(item && (item->parent == 1 || item->parent == playerItem()->parent));
}

// Exact opposite of oe1_present, so a null item makes this condition true.
void AGOSEngine::oe1_notPresent() {
	Item *item = readItemArg();
	setCondition(!(item && (item->parent == 1 || item->parent == playerItem()->parent)));
}

// True only for an item whose parent is number 1, which has an object property, and whose worn bit
// is set.
void AGOSEngine::oe1_worn() {
	Item *item = readItemArg();
	ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType));
	setCondition(item && item->parent == 1 && o && (o->attributeBits & kElvira1WornBit));
}

// Not the negation of oe1_worn: the item must still have parent 1 and an object property, with the
// worn bit clear. For an item lying elsewhere both conditions are false.
void AGOSEngine::oe1_notWorn() {
	Item *item = readItemArg();
	ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType));
	setCondition(item && item->parent == 1 && o && !(o->attributeBits & kElvira1WornBit));
}

// Compares parent numbers rather than item pointers. A null item is at no place, so the condition
// holds for it.
void AGOSEngine::oe1_isNotAt() {
	Item *item = readItemArg();
	const uint parent = readItemNumberArg();
	setCondition(!item || item->parent != parent);
}

// Both operands are read before any test, so the script position moves on by the same amount
// whatever the items are. Two items whose parent is 0 also count as siblings.
void AGOSEngine::oe1_sibling() {
	Item *a = readItemArg();
	Item *b = readItemArg();
	setCondition(a && b && a->parent == b->parent);
}

// Negates the whole test, null checks included: if either item is null, the result is true.
void AGOSEngine::oe1_notSibling() {
	Item *a = readItemArg();
	Item *b = readItemArg();
	setCondition(!(a && b && a->parent == b->parent));
}

void AGOSEngine::oe1_isIn() {
	// The first item goes into a local because C++ leaves the order of evaluating call arguments
	// open; two reads inside one call could swap the operands.
	Item *a = readItemArg();
	setCondition(isAncestor(a, readItemArg()));
}

void AGOSEngine::oe1_isNotIn() {
	Item *a = readItemArg();
	setCondition(!isAncestor(a, readItemArg()));
}

void AGOSEngine::oe1_isPlayer() {
	setCondition(hasPlayerProperty(readItemArg()));
}

void AGOSEngine::oe1_canPut() {
	Item *a = readItemArg();
	Item *b = readItemArg();
	// checkPlacement answers 0 when the placement is accepted; any other result makes the
	// condition false.
	setCondition(checkPlacement(a, b) == 0);
}

// Moves the item to the player's current parent, so it appears beside the player rather than among
// the things the player holds.
void AGOSEngine::oe1_create() {
	setItemParent(readItemArg(), derefItem(playerItem()->parent));
}

// Operand order is item, flag number, then the variable that receives the flag. oe1_copyfo goes
// the other way and takes its variable first.
void AGOSEngine::oe1_copyof() {
	Item *item = readItemArg();
	const int n = (int)readByteOrVar();
	writeVarArg(readUserFlag(item, n));
}

// The value comes first in the script, then the item and the flag number, so it has to be held
// until both are known.
void AGOSEngine::oe1_copyfo() {
	const uint value = readVarArgValue();
	Item *item = readItemArg();
	writeUserFlag(item, (int)readByteOrVar(), value);
}

// Looks up the item that matches the adjective and noun of the chosen command slot. The result
// replaces the old item of that slot, and the other slot stays untouched.
void AGOSEngine::oe1_whatO() {
	if (readByteOrVar() == (uint)kRegisterOne)
		_commandItem1 = findFirstItemByName(_commandAdjective1, _commandNoun1);
	else
		_commandItem2 = findFirstItemByName(_commandAdjective2, _commandNoun2);
}

void AGOSEngine::oe1_weigh() {
	Item *item = readItemArg();
	writeVarArg(totalWeight(item));
}

void AGOSEngine::oe1_setFF() {
	writeVarArg(255);
}

// Turns a class number from 0 to 15 into a one-bit mask, for example 3 into 8. Numbers outside
// that range give mask 0 instead of an oversized shift. Class 15 becomes negative as int16, and
// the cast back to uint16 in startClassLoop restores 0x8000.
void AGOSEngine::oe1_doClass() {
	Item *item = readItemArg();
	const int16 classNumber = (int16)readWordOrVar();
	const uint which = readWordOrVar();
	startClassLoop(item, classNumber < 0 || classNumber > 15 ? 0 : (int16)(1 << classNumber), which);
}

// Starts a loop over the children of an item that belong to a class. The mask and the line after
// the running one are kept in members so that they outlive this call. The first match goes into
// the chosen command slot, and that slot's flag records whether there was one; the flag of the
// other slot keeps its value.
void AGOSEngine::startClassLoop(Item *item, int16 mask, uint which) {
	_classLoopMask = mask;
	// With no line running there is nothing to return to, and 0 is stored.
	_classLoopLine = _runningLine ? (uint32)_runningLine->nextLine : 0;
	Item *first = findFirstChildOfClass(item, (uint16)_classLoopMask);
	if (which == (uint)kRegisterOne) {
		_commandItem1 = first;
		_classLoopSubject = first != nullptr;
	} else {
		_commandItem2 = first;
		_classLoopObject = first != nullptr;
	}
}

// Compares the item's name with a string given by number in the script, ignoring case. The string
// number is read before the null check, so a missing item still consumes both operands.
void AGOSEngine::oe1_isCalled() {
	Item *item = readItemArg();
	const uint16 text = readCodeWordUnsigned();
	if (!item) {
		setCondition(false);
		return;
	}
	// Two fetches share no buffer with each other.
	const byte *name = fetchString(item->nameText);
	const byte *wanted = fetchString(text);
	setCondition(Common::String((const char *)name).equalsIgnoreCase((const char *)wanted));
}

// Tests one bit of a container's flags by index: with flags 0x0A, bits 1 and 3 give true. An item
// without a container property, or a bit above 15, gives false.
void AGOSEngine::oe1_cFlag() {
	Item *item = readItemArg();
	const uint bit = readWordOrVar();
	ContainerProperty *c = static_cast<ContainerProperty *>(findProperty(item, kContainerType));
	setCondition(c && bit < 16 && ((c->containerFlags >> bit) & 1));
}

void AGOSEngine::oe1_rescan() {
	setLineResult(-10);
}

void AGOSEngine::oe1_setUserItem() {
	Item *item = readItemArg();
	const int n = (int)readWordOrVar();
	// The slot number is already in a local here, so the read of the stored item's number is sure
	// to come after it.
	writeUserItem(item, n, readItemNumberArg());
}

void AGOSEngine::oe1_getUserItem() {
	Item *item = readItemArg();
	const int n = (int)readWordOrVar();
	// The stored number is turned into an item before the last operand is read, which only chooses
	// the command slot that receives it.
	Item *found = derefItem(readUserItem(item, n));
	(readWordOrVar() == (uint)kRegisterOne ? _commandItem1 : _commandItem2) = found;
}

void AGOSEngine::oe1_clearUserItem() {
	Item *item = readItemArg();
	// Number 0 marks the slot as empty.
	writeUserItem(item, (int)readWordOrVar(), 0);
}

// Two independent choices: the first operand picks whose adjective and noun to search with, the
// second picks which command item receives the result. The words of slot 2 can therefore fill item
// 1.
void AGOSEngine::oe1_findMaster() {
	const uint pair = readByteOrVar();
	const int adjective = pair == (uint)kRegisterOne ? _commandAdjective1 : _commandAdjective2;
	const int noun = pair == (uint)kRegisterOne ? _commandNoun1 : _commandNoun2;
	(readByteOrVar() == (uint)kRegisterOne ? _commandItem1 : _commandItem2) = findFirstItemByName(adjective, noun);
}

// Continues a search begun by oe1_findMaster: the extra first operand is the item after which to
// go on, and the other two keep their meaning.
void AGOSEngine::oe1_nextMaster() {
	Item *after = readItemArg();
	const uint pair = readByteOrVar();
	const int adjective = pair == (uint)kRegisterOne ? _commandAdjective1 : _commandAdjective2;
	const int noun = pair == (uint)kRegisterOne ? _commandNoun1 : _commandNoun2;
	(readByteOrVar() == (uint)kRegisterOne ? _commandItem1 : _commandItem2) = findNextItemByName(after, adjective, noun);
}

// The variables hold 16 bits: a bit past them is never set, and testing
// one reads the sign the value carries there.
void AGOSEngine::oe1_bitClear() {
	// Example: a variable holding 5 with bit 2 cleared becomes 1.
	const uint var = readVarNumber();
	const uint bit = readWordOrVar();
	if (bit < 16)
		writeVariable(var, readVariable(var) & ~(1 << bit));
}

void AGOSEngine::oe1_bitSet() {
	const uint var = readVarNumber();
	const uint bit = readWordOrVar();
	if (bit < 16)
		writeVariable(var, readVariable(var) | (1 << bit));
}

void AGOSEngine::oe1_bitTest() {
	const uint var = readVarNumber();
	const uint bit = readWordOrVar();
	// The signed type matters for bits past 15. A value of 8 gives true for bit 3 alone, while -1
	// gives true for bits 0 to 15 and for higher ones too.
	const int16 value = (int16)readVariable(var);
	setCondition(bit < 16 ? (value >> bit) & 1 : value < 0);
}

void AGOSEngine::oe1_setTime() {
	_storedTime = currentSeconds();
}

// Tells whether the given number of seconds has passed since oe1_setTime. With a stored time of
// 100 and an operand of 30, the condition becomes true at second 130.
void AGOSEngine::oe1_ifTime() {
	const uint seconds = readWordOrVar();
	setCondition(currentSeconds() - seconds >= _storedTime);
}

void AGOSEngine::oe1_animate() {
	const uint16 id = (uint16)readWordOrVar();
	const uint16 windowNum = (uint16)readByteOrVar();
	const int16 x = (int16)readWordOrVar();
	const int16 y = (int16)readWordOrVar();
	const uint16 palette = (uint16)readWordOrVar();
	// The lock bit is held only while animate() runs. Clearing it with a mask leaves the other
	// bits of the lock word alone.
	_lockWord |= kLockAnimate;
	// The zone follows from the animation number: 1234 belongs to zone 12.
	animate(windowNum, id / 100, id, x, y, palette);
	_lockWord &= ~kLockAnimate;
}

void AGOSEngine::oe1_stopAnimate() {
	stopAnimation((uint16)readWordOrVar());
}

void AGOSEngine::oe1_menu() {
	// The script gives the menu first, but drawMenuStrip takes it second, so it is read ahead of
	// the call.
	const uint menu = readWordOrVar();
	drawMenuStrip(readWordOrVar(), menu);
}

void AGOSEngine::oe1_score() {
	PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(playerItem(), kPlayerType));
	printMessageFormat("Your score is %ld.\n", (long)(p ? p->score : 0));
}

// Prints the names of a chain of siblings as a sentence. With the prefix "You can see " and three
// visible items it gives "You can see A, B and C." and a newline. If nothing is visible, a call
// with a prefix prints nothing at all, and a call without one prints "nothing".
void AGOSEngine::printListOfItems(uint16 first, const char *prefix) {
	Item *me = playerItem();
	// Leaves out the player and objects whose lowest attribute bit is set. Items without an object
	// property are listed.
	auto visible = [&](Item *item) {
		ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType));
		return item != me && !(o && (o->attributeBits & 1));
	};
	int count = 0;
	uint steps = 0;
	// The step count limits the walk to the size of the item array, so a chain that leads back
	// into itself cannot hang the game.
	for (Item *item = derefItem(first); item && steps++ < _itemArraySize; item = derefItem(item->next)) {
		if (!visible(item))
			continue;
		if (count == 0 && prefix)
			printMessageFormat("%s", prefix);
		else if (count != 0) {
			bool another = false;
			uint more = 0;
			// Looks ahead for another visible item, since hidden ones at the end of the chain must
			// not count. If one follows, the current name is joined with a comma; if not, it is
			// the last and gets "and".
			for (Item *later = derefItem(item->next); later && more++ < _itemArraySize; later = derefItem(later->next)) {
				if (visible(later)) {
					another = true;
					break;
				}
			}
			printMessageFormat("%s", another ? ", " : " and ");
		}
		count++;
		printMessageFormat("%s", (const char *)fetchString(item->nameText));
	}
	if (prefix && count != 0)
		printMessageFormat(".\n");
	else if (!prefix && count == 0)
		printMessageFormat("nothing");
}

void AGOSEngine::oe1_look() {
	Item *room = derefItem(playerItem()->parent);
	if (!room)
		return;
	RoomPropertyE1 *r = static_cast<RoomPropertyE1 *>(findProperty(room, kRoomType));
	ItemProperty *o = findProperty(room, kObjectType);
	PlayerProperty *level = static_cast<PlayerProperty *>(findProperty(room, kPlayerType));
	if (!level)
		return;
	if (o && !r)
		printMessageFormat("In the %s\n", (const char *)fetchString(room->nameText));
	else
		printMessageFormat("Carried by %s\n", (const char *)fetchString(room->nameText));
	if (r)
		printMessageFormat("%s", (const char *)fetchString(r->values[1]));
	printMessageFormat("\n");
	// Printing comes before the check below, so the description and the item list go out even when
	// the game is then shut down.
	if (room->child)
		printListOfItems(room->child, "You can see ");
	// A deadly room ends the game when its own level is low enough.
	if (r && (r->values[kElvira1RoomFlags] & kElvira1DeadlyRoom) && level->value2 <= kElvira1DeadlyLevel)
		shutdown();
}

void AGOSEngine::oe1_pObj() {
	Item *item = readItemArg();
	// This operand is not used, but it has to be read so that the script continues at the next
	// instruction.
	readCodeWord();
	ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType));
	if (o)
		printMessageFormat("%s", (const char *)fetchString(o->nameText));
}

void AGOSEngine::oe1_pName() {
	Item *item = readItemArg();
	if (item)
		printMessageFormat("%s", (const char *)fetchString(item->nameText));
}

void AGOSEngine::oe1_pcName() {
	Item *item = readItemArg();
	if (item)
		printMessageFormat("%s\n", (const char *)fetchString(item->nameText));
}

// Draws one variable as a number in the statistics window. The mouse pointer is hidden while
// drawing and shown again afterwards, so the two calls must stay paired.
void AGOSEngine::statOutput(int var, uint x, uint y, uint offset, bool clamp) {
	_statWindow.flags = 1;
	mouseOff();
	int value = readVariable(var);
	// Clamped values have at most two digits and a sign: -120 shows as -99 and 250 as 99.
	if (clamp)
		value = CLIP(value, -99, 99);
	printStatNumber(&_statWindow, x, y, offset, value);
	mouseOn();
}

namespace {

// Where each statistic of the Elvira 1 panel shows: variable, column, row,
// and the pixel offset in the column, which keeps the panel's numbers six
// pixels a digit across columns of eight.
struct StatPlace {
	int var;
	uint x, y, offset;
};

// Rows are variable, column, row and pixel offset. With columns of eight pixels, the first entry
// starts at pixel 5 * 8 + 6 = 46.
const StatPlace kElvira1Stats[] = {
	{ 0, 5, 133, 6 }, { 1, 11, 133, 6 }, { 2, 18, 133, 0 }, { 3, 24, 133, 0 }, { 5, 30, 133, 2 }, { 6, 36, 133, 4 }
};
const StatPlace kPlayerDamage = { 241, 36, 38, 2 };
const StatPlace kMonsterDamage = { 242, 36, 88, 2 };
const StatPlace kPlayerHit = { 414, 3, 166, 0 };
const StatPlace kMonsterHit = { 415, 35, 166, 4 };

} // End of anonymous namespace

void AGOSEngine::oe1_printStats() {
	for (const StatPlace &p : kElvira1Stats)
		statOutput(p.var, p.x, p.y, p.offset, true);
}

// The damage and hit numbers are drawn without the limit of 99 that the panel statistics have.
void AGOSEngine::oe1_printPlayerDamage() {
	statOutput(kPlayerDamage.var, kPlayerDamage.x, kPlayerDamage.y, kPlayerDamage.offset, false);
}

void AGOSEngine::oe1_printMonsterDamage() {
	statOutput(kMonsterDamage.var, kMonsterDamage.x, kMonsterDamage.y, kMonsterDamage.offset, false);
}

void AGOSEngine::oe1_printPlayerHit() {
	statOutput(kPlayerHit.var, kPlayerHit.x, kPlayerHit.y, kPlayerHit.offset, false);
}

void AGOSEngine::oe1_printMonsterHit() {
	statOutput(kMonsterHit.var, kMonsterHit.x, kMonsterHit.y, kMonsterHit.offset, false);
}

// Resets what is left of the previous click or sentence: variable 500, the remembered hit area,
// the verb and both clicked items. Hit areas 120 to 129 are switched off as well, as the upper
// bound of the loop is exclusive.
void AGOSEngine::oe1_enableInput() {
	writeVariable(500, 0);
	for (uint id = 120; id < 130; id++)
		disableHitArea(id);
	_oneShotHighlight = true;
	_lastClickedHitArea = nullptr;
	_clickRegistered = 0;
	_sentenceVerb = 0;
	_clickedItem1 = _clickedItem2 = nullptr;
}

void AGOSEngine::oe1_moveDirn() {
	// The cast through int16 restores the sign of a 16-bit value: 0xFFFF becomes direction -1, not
	// 65535.
	moveDirection(playerItem(), (int)(int16)readVarArgValue());
}

// Finds where an exit of a room leads. A room without exits or a direction outside the valid range
// gives null, which is still written and so replaces the item held in the chosen slot.
void AGOSEngine::oe1_whereTo() {
	Item *room = readItemArg();
	const int d = (int)(int16)readWordOrVar();
	const uint which = readWordOrVar();
	GenExitProperty *g = static_cast<GenExitProperty *>(findProperty(room, kGenExitType));
	Item *target = g && d >= 0 && d < kDirectionCount ? derefItem(g->targets[d]) : nullptr;
	(which == (uint)kRegisterOne ? _commandItem1 : _commandItem2) = target;
}

// Finds the direction in which a door leaves a room. An exit matches if it leads to the door
// itself or to the item the door is chained to. The lowest matching direction is written, or 255
// if there is none; if targets[2] is the door, the script gets 2.
void AGOSEngine::oe1_doorExit() {
	Item *room = readItemArg();
	Item *door = readItemArg();
	ChainProperty *c = static_cast<ChainProperty *>(findProperty(door, kChainType));
	Item *target = c ? derefItem(c->chainItem) : nullptr;
	GenExitProperty *g = static_cast<GenExitProperty *>(findProperty(room, kGenExitType));
	uint found = 255;
	// The value 255 doubles as the "not found yet" mark that keeps the loop going, so direction
	// numbers have to stay below it.
	for (int d = 0; g && d < kDirectionCount && found == 255; d++) {
		Item *exit = derefItem(g->targets[d]);
		if (exit && (exit == target || exit == door))
			found = (uint)d;
	}
	writeVarArg(found);
}

void AGOSEngine::oe1_saveGame() {
	const byte *text = fetchString(readCodeWordUnsigned());
	debug(0, "oe1_saveGame: stub (%s)", (const char *)text);
	// The game's script goes on either way: the player learns it here.
	if (!saveGame(1, (const char *)text))
		showSaveFailure(saveFileName(1));
}

// Loads the save named in the script. If the name equals the game's start file, ignoring case, the
// load goes through that file name with the second argument true.
void AGOSEngine::oe1_loadGame() {
	Common::String name = (const char *)fetchString(readCodeWordUnsigned());
	debug(0, "oe1_loadGame: stub (%s)", name.c_str());
	const char *restartFile = getFileName(kFileStart);
	if (restartFile && name.equalsIgnoreCase(restartFile))
		loadGame(restartFile, true);
	else
		loadGame(name.c_str(), false);
}

namespace {

// The pause panel's texts by language: the message and its two answers.
struct PauseTexts {
	int32 language;
	const char *paused, *pausedAnswers, *sure, *sureAnswers;
};

// The last row is the fallback for languages not listed here, so new languages belong above it.
const PauseTexts kPauseTexts[] = {
	{ Common::FR_FRA, "    Jeu interrompu.\r\r\r", " Reprendre    Quitter", "    Etes-vous s<r ?\r\r\r", "     Oui      Non" },
	{ Common::DE_DEU, "         Pause.\r\r\r", "   Weiter      Ende", "    Bist Du sicher ?\r\r\r", "     Ja        Nein" },
	{ Common::UNK_LANG, "     Game Paused\r\r\r", " Continue      Quit", "    Are you sure ?\r\r\r", "     Yes       No" }
};

// Both ids are non-zero, which leaves 0 free to mean "no answer". They stand for position rather
// than wording: on the first panel the left answer, "Continue", reports kPauseYes and the right
// one, "Quit", reports kPauseNo.
enum { kPauseYes = 0x7FFF, kPauseNo = 0x7FFE, kPauseBoxFlags = 0x20, kPauseBoxPriority = 999 };

} // End of anonymous namespace

// Where the two answers lie on the pause panel: x and width of each.
struct PauseBoxes {
	uint16 firstX, firstWidth, secondX, secondWidth;
};

namespace {

// These positions have to match the spacing of the answer texts above. The first panel accepts
// clicks from x 96 over 60 pixels and from x 180 over 36.
const PauseBoxes kPausedBoxes = { 96, 60, 180, 36 };
const PauseBoxes kSureBoxes = { 120, 30, 180, 24 };
const uint16 kPauseBoxY = 62, kPauseBoxHeight = 12;

} // End of anonymous namespace

// Draws the panel picture, if zone 1 has its data loaded, and then writes both text lines into
// window 4. The picture is optional: without it the text still appears.
void AGOSEngine::drawPausePanel(const char *line1, const char *line2) {
	const VgaZone &zone1 = _vgaBufferPointers[1];
	// The picture's offset is a four-byte big-endian number at position 72, so the data needs at
	// least 76 bytes before it may be read.
	if (zone1.vgaFile2 && zone1.vgaFile2End - zone1.vgaFile2 >= 76) {
		const uint32 offset = READ_BE_UINT32(zone1.vgaFile2 + 72);
		if (offset < (uint32)(zone1.vgaFile2End - zone1.vgaFile2)) {
			ImageDrawState &state = _drawState;
			memset(&state, 0, sizeof(state));
			state.flags = 8;
			state.x = 10;
			state.y = 32;
			state.width = state.drawWidth = 10;
			state.height = state.drawHeight = 72;
			state.srcPtr = zone1.vgaFile2 + offset;
			state.srcEnd = zone1.vgaFile2End;
			const uint16 window = _windowNum;
			// The current window number is switched to 3 for this one drawing call and then put
			// back, so that code running after the pause finds its own window unchanged.
			_windowNum = 3;
			drawImage(&state);
			_windowNum = window;
		}
	}
	WindowRecord *window = _windowTable[4];
	if (!window)
		return;
	// Moves the text position back to the start, because the panel is drawn again each time the
	// player goes between the two questions.
	window->textColumn = window->textRow = window->textColumnOffset = window->textLength = 0;
	for (const char *p = line1; *p; p++)
		windowPrintChar(window, (byte)*p);
	for (const char *p = line2; *p; p++)
		windowPrintChar(window, (byte)*p);
}

// Waits until one of the two answers is clicked and returns its id, or returns 0 if the engine is
// asked to quit meanwhile. Clicks on other areas are ignored.
uint AGOSEngine::waitForPauseAnswer(const PauseBoxes &boxes) {
	addHitArea(kPauseYes, boxes.firstX, kPauseBoxY, boxes.firstWidth, kPauseBoxHeight, kPauseBoxFlags, 0, nullptr);
	addHitArea(kPauseNo, boxes.secondX, kPauseBoxY, boxes.secondWidth, kPauseBoxHeight, kPauseBoxFlags, 0, nullptr);
	// The game's own hit areas stay in the list during the pause, so the answers are given a high
	// priority to compete with them.
	for (HitArea &ha : _hitAreas) {
		if (ha.flags && (ha.id == kPauseYes || ha.id == kPauseNo))
			ha.priority = kPauseBoxPriority;
	}
	uint answer = 0;
	while (!_quitRequested && answer == 0) {
		HitArea *ha = waitForClick();
		if (ha && (ha->id == kPauseYes || ha->id == kPauseNo))
			answer = ha->id;
	}
	// Both panels use the same ids at different positions, so the boxes have to go before the next
	// call adds them again.
	deleteHitArea(kPauseYes);
	deleteHitArea(kPauseNo);
	return answer;
}

// Holds the game until the player continues or confirms quitting. Only "Quit" followed by "Yes"
// shuts down; "No" on the second panel leads back to the first.
void AGOSEngine::oe1_pauseGame() {
	const uint32 pausedAt = currentSeconds();
	lockDisplay();
	const PauseTexts *texts = &kPauseTexts[ARRAYSIZE(kPauseTexts) - 1];
	for (const PauseTexts &t : kPauseTexts) {
		if (t.language == _language) {
			texts = &t;
			break;
		}
	}
	for (;;) {
		drawPausePanel(texts->paused, texts->pausedAnswers);
		// A quit request gives 0, which also ends the loop here. If it arrives during the second
		// question, the first panel is drawn once more and its wait returns at once.
		if (waitForPauseAnswer(kPausedBoxes) != kPauseNo)
			break;
		drawPausePanel(texts->sure, texts->sureAnswers);
		if (waitForPauseAnswer(kSureBoxes) == kPauseYes) {
			shutdown();
			return;
		}
	}
	unlockDisplay();
	// The length of the pause is added to the total of stopped time: pausing at second 200 and
	// going on at 240 adds 40.
	_stoppedClockTotal += (int32)(currentSeconds() - pausedAt);
}

// Consumes its two operands without using them, which keeps the script in step with the next
// instruction.
void AGOSEngine::oe1_zoneDisk() {
	readWordOrVar();
	readWordOrVar();
}

void AGOSEngine::oe1_saveUserGame() {
}

void AGOSEngine::oe1_loadUserGame() {
}

void AGOSEngine::oe1_stopTune() {
}

// Starts a piece of music or, for the silence number, stops the current one. Asking for the music
// already set does nothing, even with a different track, so scripts can repeat the request without
// restarting it.
void AGOSEngine::oe1_playTune() {
	const uint16 music = (uint16)readWordOrVar();
	const uint16 track = (uint16)readWordOrVar();
	if (music == _lastMusic)
		return;
	// The silence number is remembered too. After a stop, the earlier music therefore counts as
	// new and is loaded again.
	_lastMusic = music;
	if (music != kElvira1SilenceMusic) {
		loadMusic(music);
		_midi.startTrack(track);
	} else if (getPlatform() == Common::kPlatformAmiga) {
		// The Amiga's music is stopped through its mixer handle, while other platforms stop the
		// MIDI player.
		if (_mixer)
			_mixer->stopHandle(_moduleHandle);
	} else {
		_midi.stop();
	}
}

} // End of namespace AGOS
