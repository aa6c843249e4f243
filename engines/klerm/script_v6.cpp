// The stack machine of versions 6 and 7: the opcode table, the operands,
// expressions, jumps, script control, delays and the script arrays.

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/file.h"
#include "engines/klerm/imuse/imuse.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/insane/insane.h"
#include "engines/klerm/smush/smush_player.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <string.h>
#include <time.h>

namespace Klerm {

// Pairs a handler with its own name as text, so the description that getOpcodeName() returns
// cannot drift from the function that runs. The cast turns the member pointer into the table's
// common OpcodeProc type.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v6::x), #x }

namespace {

// The priority of the effects the scripts start in versions 7 and 8.
const int kScriptEffectPriority = 64;

// The opcode byte is the index, and the hexadecimal remark opening a row is the code of its first
// entry. All 256 codes have an entry, so a byte can index the table without a range check. Codes
// without a meaning must stay o6_invalid, not be dropped, or the later ones would shift. Two codes
// may share a handler: 0x65 and 0x66 both stop the running code, 0x1A and 0xA7 both pop.
const OpcodeEntry kOpcodesV6[256] = {
	/* 00 */ OPCODE(o6_pushByte), OPCODE(o6_pushWord), OPCODE(o6_pushByteVar), OPCODE(o6_pushWordVar),
	/* 04 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayRead), OPCODE(o6_wordArrayRead),
	/* 08 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayIndexedRead), OPCODE(o6_wordArrayIndexedRead),
	/* 0C */ OPCODE(o6_dup), OPCODE(o6_not), OPCODE(o6_eq), OPCODE(o6_neq),
	/* 10 */ OPCODE(o6_gt), OPCODE(o6_lt), OPCODE(o6_le), OPCODE(o6_ge),
	/* 14 */ OPCODE(o6_add), OPCODE(o6_sub), OPCODE(o6_mul), OPCODE(o6_div),
	/* 18 */ OPCODE(o6_land), OPCODE(o6_lor), OPCODE(o6_pop), OPCODE(o6_invalid),
	/* 1C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 20 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 24 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 28 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 2C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 30 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 34 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 38 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 3C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 40 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_writeByteVar), OPCODE(o6_writeWordVar),
	/* 44 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayWrite), OPCODE(o6_wordArrayWrite),
	/* 48 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayIndexedWrite), OPCODE(o6_wordArrayIndexedWrite),
	/* 4C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteVarInc), OPCODE(o6_wordVarInc),
	/* 50 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayInc), OPCODE(o6_wordArrayInc),
	/* 54 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteVarDec), OPCODE(o6_wordVarDec),
	/* 58 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_byteArrayDec), OPCODE(o6_wordArrayDec),
	/* 5C */ OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o6_startScript), OPCODE(o6_startScriptQuick),
	/* 60 */ OPCODE(o6_startObject), OPCODE(o6_drawObject), OPCODE(o6_drawObjectAt), OPCODE(o6_drawBlastObject),
	/* 64 */ OPCODE(o6_setBlastObjectWindow), OPCODE(o6_stopObjectCode), OPCODE(o6_stopObjectCode), OPCODE(o6_endCutscene),
	/* 68 */ OPCODE(o6_cutscene), OPCODE(o6_stopMusic), OPCODE(o6_freezeUnfreeze), OPCODE(o6_cursorCommand),
	/* 6C */ OPCODE(o6_breakHere), OPCODE(o6_ifClassOfIs), OPCODE(o6_setClass), OPCODE(o6_getState),
	/* 70 */ OPCODE(o6_setState), OPCODE(o6_setOwner), OPCODE(o6_getOwner), OPCODE(o6_jump),
	/* 74 */ OPCODE(o6_startSound), OPCODE(o6_stopSound), OPCODE(o6_startMusic), OPCODE(o6_stopObjectScript),
	/* 78 */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_loadRoom),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY),
	/* 80 */ OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor), OPCODE(o6_animateActor), OPCODE(o6_doSentence),
	/* 84 */ OPCODE(o6_pickupObject), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o6_getRandomNumber),
	/* 88 */ OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o6_getActorMoving), OPCODE(o6_isScriptRunning),
	/* 8C */ OPCODE(o6_getActorRoom), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY), OPCODE(o6_getObjectOldDir),
	/* 90 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_findInventory), OPCODE(o6_getInventoryCount),
	/* 94 */ OPCODE(o6_getVerbFromXY), OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_setObjectName),
	/* 98 */ OPCODE(o6_isSoundRunning), OPCODE(o6_setBoxFlags), OPCODE(o6_createBoxMatrix), OPCODE(o6_resourceRoutines),
	/* 9C */ OPCODE(o6_roomOps), OPCODE(o6_actorOps), OPCODE(o6_verbOps), OPCODE(o6_getActorFromXY),
	/* A0 */ OPCODE(o6_findObject), OPCODE(o6_pseudoRoom), OPCODE(o6_getActorElevation), OPCODE(o6_getVerbEntrypoint),
	/* A4 */ OPCODE(o6_arrayOps), OPCODE(o6_saveRestoreVerbs), OPCODE(o6_drawBox), OPCODE(o6_pop),
	/* A8 */ OPCODE(o6_getActorWidth), OPCODE(o6_wait), OPCODE(o6_getActorScaleX), OPCODE(o6_getActorAnimCounter),
	/* AC */ OPCODE(o6_soundKludge), OPCODE(o6_isAnyOf), OPCODE(o6_systemOps), OPCODE(o6_isActorInBox),
	/* B0 */ OPCODE(o6_delay), OPCODE(o6_delaySeconds), OPCODE(o6_delayMinutes), OPCODE(o6_stopSentence),
	/* B4 */ OPCODE(o6_printLine), OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem),
	/* B8 */ OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o6_talkActor), OPCODE(o6_talkEgo),
	/* BC */ OPCODE(o6_dimArray), OPCODE(o6_dummy), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2),
	/* C0 */ OPCODE(o6_dim2dimArray), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_abs), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* C8 */ OPCODE(o6_kernelGetFunctions), OPCODE(o6_kernelSetFunctions), OPCODE(o6_delayFrames), OPCODE(o6_pickOneOf),
	/* CC */ OPCODE(o6_pickOneOfDefault), OPCODE(o6_stampObject), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* D0 */ OPCODE(o6_getDateTime), OPCODE(o6_stopTalking), OPCODE(o6_getAnimateVariable), OPCODE(o6_invalid),
	/* D4 */ OPCODE(o6_shuffle), OPCODE(o6_jumpToScript), OPCODE(o6_band), OPCODE(o6_bor),
	/* D8 */ OPCODE(o6_isRoomScriptRunning), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* DC */ OPCODE(o6_invalid), OPCODE(o6_findAllObjects), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E0 */ OPCODE(o6_invalid), OPCODE(o6_getPixel), OPCODE(o6_invalid), OPCODE(o6_pickVarRandom),
	/* E4 */ OPCODE(o6_setBoxSet), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E8 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* EC */ OPCODE(o6_getActorLayer), OPCODE(o6_getObjectNewDir), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F0 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F4 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F8 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* FC */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

const int kKernelSetFunctionsOpcode = 0xC9;

// The capacities of the handlers' stack lists.
enum {
	// These sizes serve twice, as the length of a handler's local array and as the capacity it
	// passes to getStackList(), which raises an error on a longer list. Change both uses together.
	kScriptArguments = kNumScriptArguments,
	kListItems = 100,
	kRowItems = 128
};

// The bits of a start opcode's flags.
const int kFreezeResistantFlag = 1, kRecursiveFlag = 2;

// The array variables: bit 15 names a bit variable in versions 6 and 7,
// bit 31 in version 8.
const uint kV6BitVariable = 0x8000;
const uint kV8BitVariable = 0x80000000;

// The scripts' types of o6_dimArray and o6_dim2dimArray, and the free.
const struct DimArrayCode {
	// A code is what the script's byte says, a type is what the array header stores. defineArray()
	// may still replace the type by another one before it is stored.
	byte code;
	int type;
} kDimArrayCodes[] = {
	{199, KlermEngine_v6::kIntArray}, {200, KlermEngine_v6::kBitArray}, {201, KlermEngine_v6::kNibbleArray},
	{202, KlermEngine_v6::kByteArray}, {203, KlermEngine_v6::kStringArray}
};
// This code stands apart from the table because it carries no type. o6_dimArray must test for it
// before calling typeOfDimCode(), which answers -1 for it.
const byte kDimArrayFree = 204;

// o6_arrayOps's sub-opcodes.
enum {
	kArrayAssignString = 205,
	kArrayAssignIntList = 208,
	kArrayAssign2DimList = 212
};

// A script of "ft" reads one element before its array exists.
const struct ArrayReadQuirk {
	// A row applies when the game, variable, room and running script agree and both the index and
	// the base are -1. readArray() then answers 0 before it looks for the array, which would
	// otherwise end in an error.
	byte gameId;
	int variable, room, script;
} kArrayReadQuirks[] = {{GID_FT, 447, 95, 2010}};

// Gives -1 for an unknown code rather than raising an error, so that each caller can name itself
// in its message.
int typeOfDimCode(int code) {
	for (const DimArrayCode &c : kDimArrayCodes) {
		if (c.code == code)
			return c.type;
	}
	return -1;
}

} // End of anonymous namespace

void KlermEngine_v6::setupOpcodes() {
	_opcodes = kOpcodesV6;
}

// Runs one instruction. The handler fetches its own operands from the script behind the opcode
// byte and takes its arguments from the stack, so nothing about their number is known here.
void KlermEngine_v6::executeOpcode(byte i) {
	// The kernel's set functions are the one entry a later version replaces.
	if (i == kKernelSetFunctionsOpcode) {
		o6_kernelSetFunctions();
		return;
	}
	const OpcodeProc proc = _opcodes[i].proc;
	(this->*proc)();
}

const char *KlermEngine_v6::getOpcodeName(byte i) {
	return _opcodes[i].desc;
}

// Ends in error(), which the code of this file relies on not to return: findFreeArrayNumber(), for
// one, has no return statement after it.
void KlermEngine_v6::opcodeNotBuilt(const char *name) {
	error("Klerm version %d opcode %s is not supported yet", _game.version, name);
}

// Pops a list whose count was pushed last, and hands it back in the order it was pushed. After
// pushes of 10, 20, 30 and the count 3, args[0] is 10, args[1] is 20 and args[2] is 30. The return
// value is the count.
int KlermEngine_v6::getStackList(int *args, int capacity) {
	// The whole capacity is cleared, not just the part the list fills. Handlers such as the kernel
	// functions read arguments at fixed places without looking at the count, and get 0 for those
	// the script left out.
	for (int i = 0; i < capacity; i++)
		args[i] = 0;
	const int count = pop();
	// Comparing as unsigned also catches a negative count: -1 becomes 0xFFFFFFFF, which is above
	// any capacity used here.
	if ((uint)count > (uint)capacity)
		error("Too many items %d in stack list, max %d", count, capacity);
	for (int i = count - 1; i >= 0; i--)
		args[i] = pop();
	return count;
}

// From version 7 the scripts push just the object and its room is looked up. Before that they push
// the object and then the room, so the room comes off first. Handlers that use this must not pop a
// room of their own.
void KlermEngine_v6::popObjectWithRoom(int *object, int *room) {
	if (_game.version >= 7) {
		*object = pop();
		*room = getObjectRoom(*object);
		return;
	}
	*room = pop();
	*object = pop();
}

void KlermEngine_v6::jumpIf(bool cond) {
	// The offset is fetched whether or not the jump is taken, because the script pointer has to
	// pass it in both cases. The jump then counts from the byte after the operand.
	const int offset = fetchScriptWordSigned();
	if (cond)
		moveScriptPointer(offset);
}

void KlermEngine_v6::moveScriptPointer(int offset) {
	// The offset is compared with the distances to both ends before it is added, so no pointer
	// outside the script is formed. Five bytes into a script of 20, offsets from -5 to 15 pass; 15
	// lands exactly on the end, which is allowed.
	if (offset < _scriptOrgPointer - _scriptPointer || offset > _scriptEnd - _scriptPointer)
		error("Script %d jumps outside its code", vm_slot[_currentScript].number);
	_scriptPointer += offset;
}

// Pushes and variables.

void KlermEngine_v6::o6_pushByte() {
	push(fetchScriptByte());
}

// The word is fetched signed, so this is the form that lets a script push a negative constant.
void KlermEngine_v6::o6_pushWord() {
	push(fetchScriptWordSigned());
}

void KlermEngine_v6::o6_pushByteVar() {
	push(readVar(fetchScriptByte()));
}

void KlermEngine_v6::o6_pushWordVar() {
	push(readVar(fetchScriptWord()));
}

void KlermEngine_v6::o6_writeByteVar() {
	// The variable's number comes from the code and the value from the stack. The number is
	// fetched into a local first, so the order of the two does not hang on how the compiler
	// evaluates a call's arguments.
	const int var = fetchScriptByte();
	writeVar(var, pop());
}

void KlermEngine_v6::o6_writeWordVar() {
	const int var = fetchScriptWord();
	writeVar(var, pop());
}

void KlermEngine_v6::o6_byteVarInc() {
	// Fetched once and kept, since the number is needed for the read and for the write, and a
	// second fetch would move on into the next instruction.
	const int var = fetchScriptByte();
	writeVar(var, readVar(var) + 1);
}

void KlermEngine_v6::o6_wordVarInc() {
	const int var = fetchScriptWord();
	writeVar(var, readVar(var) + 1);
}

void KlermEngine_v6::o6_byteVarDec() {
	const int var = fetchScriptByte();
	writeVar(var, readVar(var) - 1);
}

void KlermEngine_v6::o6_wordVarDec() {
	const int var = fetchScriptWord();
	writeVar(var, readVar(var) - 1);
}

void KlermEngine_v6::o6_dup() {
	const int a = pop();
	push(a);
	push(a);
}

void KlermEngine_v6::o6_pop() {
	pop();
}

// Expressions: b was pushed last and comes off first.

void KlermEngine_v6::o6_not() {
	// Truth values are pushed as 1 and 0; any nonzero value counts as true, here and in the jumps.
	push(pop() == 0);
}

void KlermEngine_v6::o6_eq() {
	const int b = pop(), a = pop();
	push(a == b);
}

void KlermEngine_v6::o6_neq() {
	const int b = pop(), a = pop();
	push(a != b);
}

void KlermEngine_v6::o6_gt() {
	const int b = pop(), a = pop();
	push(a > b);
}

void KlermEngine_v6::o6_lt() {
	const int b = pop(), a = pop();
	push(a < b);
}

void KlermEngine_v6::o6_le() {
	const int b = pop(), a = pop();
	push(a <= b);
}

void KlermEngine_v6::o6_ge() {
	const int b = pop(), a = pop();
	push(a >= b);
}

void KlermEngine_v6::o6_add() {
	const int b = pop(), a = pop();
	// The sum is taken in unsigned arithmetic because overflow of a signed int is undefined in
	// C++. It wraps instead: 0x7FFFFFFF plus 1 gives -2147483648. o6_sub and o6_mul do the same.
	push((int)((uint32)a + (uint32)b));
}

void KlermEngine_v6::o6_sub() {
	const int b = pop(), a = pop();
	push((int)((uint32)a - (uint32)b));
}

void KlermEngine_v6::o6_mul() {
	const int b = pop(), a = pop();
	push((int)((uint32)a * (uint32)b));
}

// Divides toward zero, as C++ does, so -7 by 2 gives -3. Dividing by -1 is done as a subtraction
// from 0, because -2147483648 / -1 does not fit an int and may trap; here it comes out as
// -2147483648 again.
void KlermEngine_v6::o6_div() {
	const int b = pop(), a = pop();
	if (b == 0)
		error("division by zero");
	// The one quotient that does not fit wraps as the games' machines did.
	push(b == -1 ? (int)(0u - (uint32)a) : a / b);
}

void KlermEngine_v6::o6_land() {
	// Both operands are popped before the test. Writing pop() && pop() would skip the second pop
	// when the first value is 0 and leave the stack one too deep.
	const int b = pop(), a = pop();
	push(a && b);
}

void KlermEngine_v6::o6_lor() {
	const int b = pop(), a = pop();
	push(a || b);
}

void KlermEngine_v6::o6_band() {
	const int b = pop(), a = pop();
	push(a & b);
}

void KlermEngine_v6::o6_bor() {
	const int b = pop(), a = pop();
	push(a | b);
}

void KlermEngine_v6::o6_abs() {
	const int a = pop();
	// Negated as unsigned for the same reason as in o6_div: -2147483648 has no positive
	// counterpart and stays as it is.
	push(a < 0 ? (int)(0u - (uint32)a) : a);
}

// Jumps.

void KlermEngine_v6::o6_jump() {
	jumpIf(true);
}

void KlermEngine_v6::o6_if() {
	// The condition comes off the stack before jumpIf() fetches the offset. o6_if jumps when the
	// condition holds, o6_ifNot when it does not.
	jumpIf(pop() != 0);
}

void KlermEngine_v6::o6_ifNot() {
	jumpIf(pop() == 0);
}

// Script control.

void KlermEngine_v6::o6_startScript() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	const int script = pop();
	const int flags = pop();
	// The slot number is tested against 0xFF before it indexes vm_slot, as there may be no current
	// script. The break does not replace the start: script 48 is still run below.
	if (_game.id == GID_SAMNMAX && _roomResource == 59 && _currentScript != 0xFF &&
	    vm_slot[_currentScript].number == 201 && script == 48)
		o6_breakHere();
	if (_game.id == GID_CMI && _language == Common::DE_DEU && script == 204 && _currentRoom == 15 &&
	    _currentScript != 0xFF && vm_slot[_currentScript].number == 421) {
		// The German release never starts this script; the line it says is
		// said here instead.
		_printActor = 1;
		_textSlots[0].loadDefault();
		actorTalk((const byte *)"/VDSO325/Whoa! Look at the time. Gotta scoot.");
		// Returning here leaves the stack balanced, since the arguments, the script number and the
		// flags have been popped already.
		return;
	}
	runScript(script, (flags & kFreezeResistantFlag) != 0, (flags & kRecursiveFlag) != 0, args);
}

// The short form pushes no flags, and starts the script neither freeze resistant nor recursive.
// o6_startScriptQuick2 differs in one point: its start is recursive.
void KlermEngine_v6::o6_startScriptQuick() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	runScript(pop(), false, false, args);
}

void KlermEngine_v6::o6_startScriptQuick2() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	runScript(pop(), false, true, args);
}

// Takes the same stack layout as o6_startScript, but ends the running code before the new script
// starts. Everything is popped into locals first, so the arguments are at hand after the stop.
void KlermEngine_v6::o6_jumpToScript() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	const int script = pop();
	const int flags = pop();
	stopObjectCode();
	runScript(script, (flags & kFreezeResistantFlag) != 0, (flags & kRecursiveFlag) != 0, args);
}

// The push order is flags, object, entry, argument list. o6_startObjectQuick leaves out the flags
// and starts recursive, not freeze resistant.
void KlermEngine_v6::o6_startObject() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	const int entry = pop();
	const int object = pop();
	const int flags = pop();
	runObjectScript(object, entry, (flags & kFreezeResistantFlag) != 0, (flags & kRecursiveFlag) != 0, args);
}

void KlermEngine_v6::o6_startObjectQuick() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	const int entry = pop();
	const int object = pop();
	runObjectScript(object, entry, false, true, args);
}

void KlermEngine_v6::o6_stopObjectCode() {
	stopObjectCode();
}

void KlermEngine_v6::o6_stopScript() {
	const int script = pop();
	// Number 0 stands for the running code itself, not for a script with that number.
	if (script == 0)
		stopObjectCode();
	else
		stopScript(script);
}

void KlermEngine_v6::o6_stopObjectScript() {
	stopObjectScript(pop());
}

void KlermEngine_v6::o6_isScriptRunning() {
	push(isScriptRunning(pop()));
}

void KlermEngine_v6::o6_isRoomScriptRunning() {
	push(isRoomScriptRunning(pop()));
}

void KlermEngine_v6::o6_cutscene() {
	int args[kScriptArguments];
	getStackList(args, kScriptArguments);
	beginCutscene(args);
}

void KlermEngine_v6::o6_endCutscene() {
	endCutscene();
}

void KlermEngine_v6::o6_beginOverride() {
	beginOverride();
}

void KlermEngine_v6::o6_endOverride() {
	endOverride();
}

void KlermEngine_v6::o6_freezeUnfreeze() {
	const int flag = pop();
	// A nonzero flag is handed on with its value, not just as a yes or no; the kernel functions
	// pass other values to the same method. Zero thaws the scripts.
	if (flag)
		freezeScripts(flag);
	else
		unfreezeScripts();
}

void KlermEngine_v6::o6_breakHere() {
	breakHere();
}

void KlermEngine_v6::o6_dummy() {
	// Does nothing below heversion 60; from there on the same opcode ends the running code.
	if (_game.heversion >= 60)
		stopObjectCode();
}

void KlermEngine_v6::o6_invalid() {
	// The offset printed is that of the script pointer, which has already moved past the opcode
	// byte, so the offending byte lies just before it.
	error("Invalid opcode '%x' at %lx", _opcode, (long)(_scriptPointer - _scriptOrgPointer));
}

// Delays.

void KlermEngine_v6::o6_delay() {
	// Just the low 16 bits count, so the delay runs from 0 to 65535 ticks and a pushed -1 waits
	// 65535. The delay and the paused state must both be in the slot before the script breaks off.
	const uint32 ticks = (uint32)pop() & 0xFFFF;
	vm_slot[_currentScript].delay = ticks;
	vm_slot[_currentScript].status = ssPaused;
	o6_breakHere();
}

void KlermEngine_v6::o6_delaySeconds() {
	// A count of seconds past what the delay's ticks hold waits the longest
	// (or shortest) delay there is, where it overflowed before.
	vm_slot[_currentScript].delay = (int32)CLIP<int64>((int64)pop() * 60, INT32_MIN, INT32_MAX);
	vm_slot[_currentScript].status = ssPaused;
	o6_breakHere();
}

void KlermEngine_v6::o6_delayMinutes() {
	// Sixty ticks make a second, so a minute is 3600. Two minutes give 7200, and the masked
	// maximum of 65535 minutes gives 235926000, which still fits 32 bits.
	vm_slot[_currentScript].delay = ((uint32)pop() & 0xFFFF) * 3600;
	vm_slot[_currentScript].status = ssPaused;
	o6_breakHere();
}

// Waits by running the same instruction again. With 3 on the stack the first pass stores 3 and
// breaks, the next two store 2 and 1 and break, and the fourth reaches 0 and lets the script go
// on: three breaks in all. A count of 0 goes on at once.
void KlermEngine_v6::o6_delayFrames() {
	ScriptSlot &ss = vm_slot[_currentScript];
	// A count of 0 in the slot means no wait is under way, so this is the pass that pops. Later
	// passes must not touch the stack, as the script pushed its number once.
	if (ss.frameDelayCount == 0)
		ss.frameDelayCount = (uint16)pop();
	else
		ss.frameDelayCount--;
	if (ss.frameDelayCount) {
		// Back over the one-byte opcode, so that the script resumes at this instruction. It has to
		// happen before the break.
		_scriptPointer--;
		o6_breakHere();
	}
}

// Arrays.

int KlermEngine_v6::arrayElementSize(int type) const {
	// Integers are the one type wider than a byte. Bit and nibble arrays are not packed: an
	// element takes a whole byte.
	if (type != kIntArray)
		return 1;
	return _game.version == 8 ? 4 : 2;
}

// Makes the array, stores its number in the script's variable and returns a pointer to its data,
// past the header. An array the variable held before is freed. dim2 and dim1 are the highest
// indices of rows and columns, not their counts.
byte *KlermEngine_v6::defineArray(int array, int type, int dim2, int dim1) {
	if (!(0 <= type && type <= 5))
		error("Assertion failed 0 <= type && type <= 5 (%s, %d)", __FILE__, __LINE__);
	// The type asked for is not always the type stored. From heversion 61 bits and nibbles become
	// bytes; below it everything but a string becomes an integer array, so a byte array of a
	// version 6 game takes two bytes an element there.
	if (_game.heversion >= 61) {
		if (type == kBitArray || type == kNibbleArray)
			type = kByteArray;
	} else if (type != kStringArray) {
		type = kIntArray;
	}

	// The old array goes first, so its number is free again when the search for one follows.
	nukeArray(array);
	const int number = findFreeArrayNumber();

	// A bit variable holds a single bit and could not keep an array number.
	if (_game.version == 8 ? ((uint)array & kV8BitVariable) != 0 : ((uint)array & kV6BitVariable) != 0)
		error("Can't define bit variable as array pointer");
	const int width = arrayElementSize(type);

	// The dimensions come from the scripts: their product must stay within
	// what the header can hold and the heap can give. It is taken only
	// once each is within the header's range: two of an int's range
	// overflow even 64 bits.
	const int64 rows = (int64)dim2 + 1, columns = (int64)dim1 + 1;
	if (rows < 1 || columns < 1 || rows > 0xFFFF || columns > 0xFFFF || rows * columns * width > (int64)_res->_expireAbove)
		error("defineArray: array %d of %lld x %lld elements cannot be made", array, (long long)rows, (long long)columns);
	const int64 bytes = rows * columns * width;

	writeVar(array, number);
	byte *ptr = _res->createResource(rtString, number, (uint32)bytes + kArrayHeaderSize + 1);
	// The header is three little-endian words: columns at 0, type at 2, rows at 4. lookUpArray(),
	// readArray(), writeArray() and o6_pickVarRandom read it by these offsets, so the layout
	// cannot change in one place alone.
	WRITE_LE_UINT16(ptr, (uint16)columns);
	WRITE_LE_UINT16(ptr + 2, (uint16)type);
	WRITE_LE_UINT16(ptr + 4, (uint16)rows);
	return ptr + kArrayHeaderSize;
}

void KlermEngine_v6::nukeArray(int array) {
	int number = readVar(array);
	// From heversion 80 a variable's value has further bits set beside the array number; they are
	// cleared before the number is used.
	if (_game.heversion >= 80)
		number &= ~0x33539000;
	// A value that is no array number frees nothing, but the variable is cleared below all the
	// same. Freeing a variable that holds no array is therefore harmless.
	if (number && number > 0 && number < _numArray) {
		_res->nukeResource(rtString, number);
		if (_game.heversion >= 60 && _arraySlot)
			_arraySlot[number] = 0;
	}
	// With 0 in the variable lookUpArray() reports no array, so the script cannot reach the freed
	// number through it.
	writeVar(array, 0);
}

int KlermEngine_v6::findFreeArrayNumber() {
	// The search starts at 1, because 0 in a variable means that it has no array.
	for (int i = 1; i < _numArray; i++) {
		if (!_res->address[rtString][i])
			return i;
	}
	error("Out of array pointers, %d max", _numArray);
}

// Returns the header, not the data, unlike defineArray(). A variable without an array gives a null
// pointer and leaves the choice to the caller: readArray() raises an error, writeArray() ignores
// it. A header that does not fit its data always ends in an error.
byte *KlermEngine_v6::lookUpArray(int array) {
	const int number = readVar(array);
	if (number <= 0 || number >= _numArray)
		return 0;
	byte *ptr = _res->dataAddress(rtString, number);
	if (!ptr)
		return 0;
	const uint32 size = getResourceSize(rtString, number);
	if (size < (uint32)kArrayHeaderSize)
		error("Array %d is shorter than its header", number);
	const uint32 room = size - kArrayHeaderSize;
	uint16 dim1 = READ_LE_UINT16(ptr), type = READ_LE_UINT16(ptr + 2), dim2 = READ_LE_UINT16(ptr + 4);
	// Older saves hold headers with their bytes swapped. Only a header that
	// is valid once swapped is taken for one: a wide array's own header
	// has the top bits set too.
	if ((dim1 & 0xF000) || (dim2 & 0xF000) || (type & 0xFF00)) {
		const uint16 sDim1 = SWAP_BYTES_16(dim1), sType = SWAP_BYTES_16(type), sDim2 = SWAP_BYTES_16(dim2);
		if (sType <= 5 && (uint64)sDim1 * sDim2 * arrayElementSize(sType) <= room) {
			dim1 = sDim1;
			type = sType;
			dim2 = sDim2;
			// The corrected header is written back, as the callers read the dimensions from the
			// resource again and not from these locals.
			WRITE_LE_UINT16(ptr, dim1);
			WRITE_LE_UINT16(ptr + 2, type);
			WRITE_LE_UINT16(ptr + 4, dim2);
		}
	}
	// After this check dim1 * dim2 elements are known to lie inside the resource. readArray() and
	// writeArray() compare their offsets with that product alone and depend on it. The product is
	// taken in 64 bits so that it cannot wrap.
	if (type > 5 || (uint64)dim1 * dim2 * arrayElementSize(type) > room)
		error("Array %d has a header its data does not fit", number);
	return ptr;
}

// idx is the row and base the column. The handlers for arrays of one dimension pass 0 as the row.
int KlermEngine_v6::readArray(int array, int idx, int base) {
	for (const ArrayReadQuirk &q : kArrayReadQuirks) {
		if (_game.id == q.gameId && array == q.variable && _currentRoom == q.room && idx == -1 && base == -1 &&
		    _currentScript != 0xFF && vm_slot[_currentScript].number == q.script)
			return 0;
	}
	const byte *ah = lookUpArray(array);
	if (!ah)
		error("readArray: invalid array %d (%d)", array, readVar(array));
	const int dim1 = READ_LE_UINT16(ah), type = READ_LE_UINT16(ah + 2), dim2 = READ_LE_UINT16(ah + 4);
	// Rows lie one after another: in an array of 10 columns row 2, column 3 is element 23. The sum
	// is 64 bits wide because both numbers come from the script and could overflow an int.
	const int64 offset = (int64)base + (int64)idx * dim1;
	if (offset < 0 || offset >= (int64)dim1 * dim2)
		error("readArray: array %d out of bounds: [%d,%d] exceeds [%d,%d]", array, base, idx, dim1, dim2);
	const byte *data = ah + kArrayHeaderSize;
	// Elements of one byte come back as 0 to 255. The 16-bit integers below are sign extended, so
	// a stored 0xFFFF reads as -1.
	if (type != kIntArray)
		return data[offset];
	if (_game.version == 8)
		return (int32)READ_LE_UINT32(data + offset * 4);
	return (int16)READ_LE_UINT16(data + offset * 2);
}

void KlermEngine_v6::writeArray(int array, int idx, int base, int value) {
	byte *ah = lookUpArray(array);
	// Writing to a variable without an array does nothing, while reading from one is an error.
	if (!ah)
		return;
	const int dim1 = READ_LE_UINT16(ah), type = READ_LE_UINT16(ah + 2), dim2 = READ_LE_UINT16(ah + 4);
	const int64 offset = (int64)base + (int64)idx * dim1;
	if (offset < 0 || offset >= (int64)dim1 * dim2)
		error("writeArray: array %d out of bounds: [%d,%d] exceeds [%d,%d]", array, base, idx, dim1, dim2);
	byte *data = ah + kArrayHeaderSize;
	// The value is cut to the element's width without a complaint: 300 written to a byte array
	// becomes 44, and 40000 in a 16-bit integer array reads back as -25536.
	if (type != kIntArray)
		data[offset] = (byte)value;
	else if (_game.version == 8)
		WRITE_LE_UINT32(data + offset * 4, (uint32)value);
	else
		WRITE_LE_UINT16(data + offset * 2, (uint16)value);
}

// Swaps random pairs within row 0, from first to last inclusive. An empty or single-element range
// is left as it is.
void KlermEngine_v6::shuffleArray(int array, int first, int last) {
	if (last <= first)
		return;
	// A script's ends may lie up to the whole range of an int apart: the
	// span and the number of swaps are counted wider than an int, and each
	// place is drawn from the whole span (the swaps stop at the first place
	// outside the array).
	const uint32 span = (uint32)((int64)last - first);
	// Two swaps for each step of the span: elements 1 to 5 have a span of 4 and get 8 swaps.
	for (int64 count = (int64)span * 2; count > 0; count--) {
		const int a = (int)(first + (int64)_randomSource.getRandomNumber(span));
		const int b = (int)(first + (int64)_randomSource.getRandomNumber(span));
		// The value is kept aside because the next line overwrites it. When both places are the
		// same the two writes simply restore it.
		const int va = readArray(array, 0, a);
		writeArray(array, 0, a, readArray(array, 0, b));
		writeArray(array, 0, b, va);
	}
}

// Reads records until one has the variable number 0, which ends the list, or until the file fails.
// The failure is tested again after the other fields, so no array is made from a record cut short.
void KlermEngine_v6::readArrayFromIndexFile() {
	for (;;) {
		int var, a, b;
		if (_game.version == 8) {
			var = (int)_fileHandle->readUint32LE();
			if (!var || _fileHandle->ioFailed())
				break;
			a = (int)_fileHandle->readUint32LE();
			b = (int)_fileHandle->readUint32LE();
			if (_fileHandle->ioFailed())
				break;
			// Version 8's records carry no type. With b set they make b + 1 rows of a + 1 columns;
			// with b at 0 they make a + 1 rows of one column. A script that uses row 0 still
			// reaches elements 0 to a there, since the bound is on the combined offset.
			if (b)
				defineArray(var, kIntArray, b, a);
			else
				defineArray(var, kIntArray, a, 0);
			continue;
		}
		var = _fileHandle->readUint16LE();
		if (!var || _fileHandle->ioFailed())
			break;
		a = _fileHandle->readUint16LE();
		b = _fileHandle->readUint16LE();
		const int type = _fileHandle->readUint16LE();
		if (_fileHandle->ioFailed())
			break;
		// Here a gives the rows and b the columns. Any type but the bit array is taken as an
		// integer array, and defineArray() may convert the bit array as well.
		defineArray(var, type == kBitArray ? kBitArray : kIntArray, a, b);
	}
}

// Strings are arrays too, so the text begins after the array header. Callers get the text itself,
// or a null pointer when the string is missing or shorter than a header.
byte *KlermEngine_v6::getStringAddress(int index) {
	byte *ptr = KlermEngine::getStringAddress(index);
	if (!ptr || getResourceSize(rtString, index) < (uint32)kArrayHeaderSize)
		return 0;
	return ptr + kArrayHeaderSize;
}

void KlermEngine_v6::o6_byteArrayRead() {
	const int array = fetchScriptByte();
	push(readArray(array, 0, pop()));
}

void KlermEngine_v6::o6_wordArrayRead() {
	const int array = fetchScriptWord();
	push(readArray(array, 0, pop()));
}

void KlermEngine_v6::o6_byteArrayIndexedRead() {
	const int array = fetchScriptByte();
	// The column was pushed last and is popped in a statement of its own. C++ does not fix the
	// order in which arguments are evaluated, so at most one pop may stand inside the call.
	const int base = pop();
	push(readArray(array, pop(), base));
}

void KlermEngine_v6::o6_wordArrayIndexedRead() {
	const int array = fetchScriptWord();
	const int base = pop();
	push(readArray(array, pop(), base));
}

void KlermEngine_v6::o6_byteArrayWrite() {
	const int array = fetchScriptByte();
	const int value = pop();
	writeArray(array, 0, pop(), value);
}

void KlermEngine_v6::o6_wordArrayWrite() {
	const int array = fetchScriptWord();
	const int value = pop();
	writeArray(array, 0, pop(), value);
}

// The push order is row, column, value. The version without a row, o6_byteArrayWrite, takes the
// column and then the value.
void KlermEngine_v6::o6_byteArrayIndexedWrite() {
	const int array = fetchScriptByte();
	const int value = pop();
	const int base = pop();
	writeArray(array, pop(), base, value);
}

void KlermEngine_v6::o6_wordArrayIndexedWrite() {
	const int array = fetchScriptWord();
	const int value = pop();
	const int base = pop();
	writeArray(array, pop(), base, value);
}

void KlermEngine_v6::o6_byteArrayInc() {
	const int array = fetchScriptByte();
	// Popped once and used for the read and the write. Reading comes first, so a variable without
	// an array ends in readArray()'s error before anything is written.
	const int base = pop();
	writeArray(array, 0, base, readArray(array, 0, base) + 1);
}

void KlermEngine_v6::o6_wordArrayInc() {
	const int array = fetchScriptWord();
	const int base = pop();
	writeArray(array, 0, base, readArray(array, 0, base) + 1);
}

void KlermEngine_v6::o6_byteArrayDec() {
	const int array = fetchScriptByte();
	const int base = pop();
	writeArray(array, 0, base, readArray(array, 0, base) - 1);
}

void KlermEngine_v6::o6_wordArrayDec() {
	const int array = fetchScriptWord();
	const int base = pop();
	writeArray(array, 0, base, readArray(array, 0, base) - 1);
}

void KlermEngine_v6::o6_dimArray() {
	const int code = fetchScriptByte();
	const int array = fetchScriptWord();
	// Freeing is dealt with before the type lookup, and returns without a pop, because the scripts
	// push no size for it.
	if (code == kDimArrayFree) {
		nukeArray(array);
		return;
	}
	const int type = typeOfDimCode(code);
	if (type < 0)
		error("o6_dimArray: default case %d", code);
	defineArray(array, type, 0, pop());
}

void KlermEngine_v6::o6_dim2dimArray() {
	const int code = fetchScriptByte();
	const int type = typeOfDimCode(code);
	if (type < 0)
		error("o6_dim2dimArray: default case %d", code);
	// The columns come off first, then the rows. The array's variable is fetched from the code
	// afterwards; the stack and the code are separate streams, so this order has to match the
	// operands' order in the code only.
	const int dim1 = pop();
	const int dim2 = pop();
	defineArray(fetchScriptWord(), type, dim2, dim1);
}

void KlermEngine_v6::o6_arrayOps() {
	const int code = fetchScriptByte();
	const int array = fetchScriptWord();
	switch (code) {
	case kArrayAssignString:
		assignArrayString(array);
		break;
	// The base lies above the count here, so getStackList() cannot serve. After pushes of 7, 8, 9,
	// the count 3 and the base 1, the loop writes element 3 = 9, then 2 = 8, then 1 = 7.
	case kArrayAssignIntList: {
		const int base = pop();
		int count = pop();
		// An array that exists keeps its size and its other elements; just a missing one is made,
		// large enough for the list.
		if (!lookUpArray(array))
			defineArray(array, kIntArray, 0, base + count);
		while (count--)
			writeArray(array, 0, base + count, pop());
		break;
	}
	case kArrayAssign2DimList:
		assignArrayRow(array);
		break;
	default:
		error("o6_arrayOps: default case %d (array %d)", code, array);
	}
}

// Replaces whatever the variable held by a new string array. The text stands in the code behind
// the operands, so it is measured first and then fetched byte by byte. A text of 2 bytes gets 4
// elements, 0 to 3, and the loop copies 3 bytes including the end.
void KlermEngine_v6::assignArrayString(int array) {
	const int base = pop();
	const int len = messageLength(0);
	defineArray(array, kStringArray, 0, len + 1);
	// The text with its escapes and its end, as far as the array goes.
	for (int i = 0; i <= len; i++) {
		// The byte is fetched even when it falls outside the array and is not stored, so that the
		// script pointer ends behind the text.
		const byte b = fetchScriptByte();
		if (base + i >= 0 && base + i <= len + 1)
			writeArray(array, 0, base + i, b);
	}
}

// The push order is row, list with its count, base. The array must exist already, because the
// row's width is needed to find the row and the list does not tell it.
void KlermEngine_v6::assignArrayRow(int array) {
	const int base = pop();
	int list[kRowItems];
	int count = getStackList(list, kRowItems);
	if (!lookUpArray(array))
		error("Must DIM a two dimensional array before assigning");
	const int idx = pop();
	while (--count >= 0)
		writeArray(array, idx, base + count, list[count]);
}

void KlermEngine_v6::o6_shuffle() {
	const int array = fetchScriptWord();
	const int last = pop();
	const int first = pop();
	shuffleArray(array, first, last);
}

// Lists and random numbers.

void KlermEngine_v6::o6_isAnyOf() {
	int list[kListItems];
	int count = getStackList(list, kListItems);
	const int value = pop();
	while (count--) {
		if (list[count] == value) {
			push(1);
			return;
		}
	}
	push(0);
}

void KlermEngine_v6::o6_pickOneOf() {
	int list[kListItems];
	const int count = getStackList(list, kListItems);
	const int i = pop();
	if (i < 0 || i >= count)
		error("o6_pickOneOf: %d out of range (0, %d)", i, count - 1);
	push(list[i]);
}

// Here the default lies on top of the list, so it is popped first. An index outside the list gives
// the default, where o6_pickOneOf ends in an error.
void KlermEngine_v6::o6_pickOneOfDefault() {
	const int def = pop();
	int list[kListItems];
	const int count = getStackList(list, kListItems);
	const int i = pop();
	push(i < 0 || i >= count ? def : list[i]);
}

// Hands out the values of a list in random order, one a call, and keeps its place in the array
// itself: element 0 holds the index to hand out next, elements 1 and up the shuffled values. The
// list is popped at every call to keep the stack balanced, but is used just when the array is
// made.
void KlermEngine_v6::o6_pickVarRandom() {
	int list[kListItems];
	const int count = getStackList(list, kListItems);
	const int array = fetchScriptWord();

	// A number whose array is gone holds no array either: the round starts
	// anew.
	const byte *ah = lookUpArray(array);
	if (!ah) {
		defineArray(array, kIntArray, 0, count);
		for (int i = 0; i < count; i++)
			writeArray(array, 0, i + 1, list[i]);
		shuffleArray(array, 1, count);
		// Element 1 is handed out right away, so the next call starts at 2.
		writeArray(array, 0, 0, 2);
		push(readArray(array, 0, 1));
		return;
	}

	int next = readArray(array, 0, 0);
	// defineArray() made count + 1 columns, so the last index is the number of values. For three
	// values the header says 4 and last is 3.
	const int last = READ_LE_UINT16(ah) - 1;
	// The round is over. With three values next is 4 here, so the value handed out last was
	// element 3; it must be read before the shuffle moves it.
	if (next > last) {
		const int lastHandedOut = readArray(array, 0, next - 1);
		shuffleArray(array, 1, last);
		// The value handed out last does not come again at once, unless it
		// is the only one.
		next = (last >= 2 && (int16)readArray(array, 0, 1) == (int16)lastHandedOut) ? 2 : 1;
	}
	// Stored after the new round's start is chosen. When a round starts at 2 to avoid a repeat,
	// the value in element 1 is passed over for that round.
	writeArray(array, 0, 0, next + 1);
	push(readArray(array, 0, next));
}

void KlermEngine_v6::o6_getRandomNumber() {
	const int rnd = randomUpTo(pop());
	// The result also goes into a variable for the scripts to read, in the versions that have one;
	// hence the test before VAR is used.
	if (VAR_EXISTS(VAR_RANDOM_NR))
		VAR(VAR_RANDOM_NR) = rnd;
	push(rnd);
}

void KlermEngine_v6::o6_getRandomNumberRange() {
	const int max = pop();
	const int min = pop();
	// In 64 bits: the 32-bit words of version 8 make ranges wider than an
	// int. The widest of all stops one short of its end, as the random
	// source gives at most 0xFFFFFFFF numbers.
	const int64 span = (int64)max - min;
	// A range whose end lies below its start gives min, after a warning. Otherwise both ends can
	// come up: 3 to 5 has a span of 2 and yields 3, 4 or 5.
	int rnd = min;
	if (span < 0)
		warning("A random number from %d to %d was asked for", min, max);
	else
		rnd = (int)(min + (int64)_randomSource.getRandomNumber((uint32)MIN<int64>(span, 0xFFFFFFFE)));
	if (VAR_EXISTS(VAR_RANDOM_NR))
		VAR(VAR_RANDOM_NR) = rnd;
	push(rnd);
}

// Actors.

namespace {

// o6_actorOps's sub-opcodes.
enum {
	kActorOpCostume = 76,
	kActorOpWalkSpeed = 77,
	kActorOpSounds = 78,
	kActorOpWalkFrame = 79,
	kActorOpTalkFrames = 80,
	kActorOpStandFrame = 81,
	kActorOpIgnored = 82,
	kActorOpInit = 83,
	kActorOpElevation = 84,
	kActorOpDefaultFrames = 85,
	kActorOpPalette = 86,
	kActorOpTalkColor = 87,
	kActorOpName = 88,
	kActorOpInitFrame = 89,
	kActorOpWidth = 91,
	kActorOpScale = 92,
	kActorOpNeverZClip = 93,
	kActorOpAlwaysZClip = 94,
	kActorOpIgnoreBoxes = 95,
	kActorOpFollowBoxes = 96,
	kActorOpAnimSpeed = 97,
	kActorOpShadow = 98,
	kActorOpTalkPosition = 99,
	kActorOpCurrent = 197,
	kActorOpAnimVar = 198,
	kActorOpIgnoreTurnsOn = 215,
	kActorOpIgnoreTurnsOff = 216,
	kActorOpNew = 217,
	kActorOpZClip = 225,
	kActorOpLayer = 227,
	kActorOpWalkScript = 228,
	kActorOpStand = 229,
	kActorOpDirection = 230,
	kActorOpTurnTo = 231,
	kActorOpFreeze = 233,
	kActorOpUnfreeze = 234,
	kActorOpTalkScript = 235
};

// The capacity given to getStackList(), so a longer list stops with an error before it is copied
// into the actor's sound list.
const int kActorSounds = 8;
// From version 7 an actor that ignores the boxes is drawn over every plane.
const int kV7IgnoreBoxesZPlane = 100;
// Where an actor goes at an object that is nowhere.
const int kNowhereX = 160, kNowhereY = 120;
// As a room number this means that the actor stays in the room it is in.
const int kOwnRoom = 255;
// In place of a coordinate, or of a room in o6_putActorAtXY, this says that none was given.
const int kNoPosition = 0x7FFFFFFF;

// Two games' scripts name the wrong actor or talk over an animation.
const struct AnimateActorQuirk {
	// An animation of -1 matches any. On a match useActor takes the place of the actor, and
	// stopTalk cuts that actor's speech before the animation starts.
	byte gameId;
	int room, script, actor, animation;
	int useActor;
	bool stopTalk;
} kAnimateActorQuirks[] = {
	{GID_TENTACLE, 57, 19, 593, -1, 6, false},
	{GID_SAMNMAX, 35, 202, 4, 14, 4, true},
};

} // End of anonymous namespace

void KlermEngine_v6::o6_actorOps() {
	const int code = fetchSubOpcode();
	// Choosing the actor comes before the lookup below, so a script can move on from a current
	// actor that does not exist.
	if (code == kActorOpCurrent) {
		_curActor = pop();
		return;
	}
	Actor *a = derefActorSafe(_curActor, actorOpsLabel("o6_actorOps"));
	if (!a) {
		// The name's text follows the opcode: it is passed over, not run.
		if (code == kActorOpName)
			_scriptPointer += messageLength(0) + 1;
		return;
	}
	if (!actorOperation(a, code))
		error("o6_actorOps: default case %d", code);
}

// Carries out one sub-opcode on the actor it is given. It returns false for a code it does not
// know and pops nothing then, so the caller can report it under its own name.
bool KlermEngine_v6::actorOperation(Actor *a, int code) {
	switch (code) {
	case kActorOpCostume:
		a->setActorCostume(pop());
		break;
	case kActorOpWalkSpeed: {
		const int y = pop();
		const int x = pop();
		a->setWalkSpeed(x, y);
		break;
	}
	case kActorOpSounds: {
		int list[kActorSounds];
		const int count = getStackList(list, kActorSounds);
		// Places beyond the list's end keep the sounds they had.
		for (int i = 0; i < count; i++)
			a->_soundList[i] = (uint16)list[i];
		break;
	}
	case kActorOpWalkFrame:
		a->_walkAnim = pop();
		break;
	// The start frame was pushed first, so the stop frame comes off first.
	case kActorOpTalkFrames:
		a->_talkStopAnim = pop();
		a->_talkStartAnim = pop();
		break;
	case kActorOpStandFrame:
		a->_standAnim = pop();
		break;
	// The three values have no use here but were pushed, so they must still come off or later
	// handlers would read them.
	case kActorOpIgnored:
		pop();
		pop();
		pop();
		break;
	case kActorOpInit:
		a->initActor(0);
		break;
	case kActorOpElevation:
		a->setElevation(pop());
		break;
	case kActorOpDefaultFrames:
		a->setDefaultAnims();
		break;
	case kActorOpPalette: {
		const int value = pop();
		const int slot = pop();
		// Version 8's actors have 32 palette slots.
		if (_game.version == 8)
			checkRange(0, slot, 31, "o8_actorOps: palette slot");
		else
			checkRange(0, slot, 255, "o6_actorOps: palette slot");
		a->_colorMap[slot] = (byte)value;
		a->_redrawNeeded = true;
		break;
	}
	case kActorOpTalkColor:
		a->_speechColor = pop();
		break;
	case kActorOpName:
		copyStringToResource(rtActorName, a->_actorNum, 0);
		break;
	case kActorOpInitFrame:
		a->_initAnim = pop();
		break;
	case kActorOpWidth:
		a->_actorWidth = pop();
		break;
	case kActorOpScale: {
		const int scale = pop();
		// A scale of -1 keeps both scales, yet the actor is still marked for redrawing.
		if (scale != -1) {
			a->_scaleH = (byte)scale;
			a->_scaleV = (byte)scale;
		}
		a->_redrawNeeded = true;
		break;
	}
	case kActorOpNeverZClip:
		a->_forcedZPlane = 0;
		break;
	case kActorOpAlwaysZClip:
	case kActorOpZClip:
		a->_forcedZPlane = pop();
		break;
	case kActorOpIgnoreBoxes:
	case kActorOpFollowBoxes:
		a->_ignoreBoxes = code == kActorOpIgnoreBoxes;
		a->_forcedZPlane = _game.version >= 7 ? kV7IgnoreBoxesZPlane : 0;
		// The flag and the plane are set before the actor is put again where it stands, so
		// putActor() works with the new values. An actor in another room is left for when it is
		// next put somewhere.
		if (a->inCurrentRoom())
			a->putActor(a->_position.x, a->_position.y, a->_roomNum);
		break;
	case kActorOpAnimSpeed:
		// The tick restarts with the new delay, so what had been counted under the old one does
		// not carry over.
		a->_animTick = 0;
		a->_animDelay = pop();
		break;
	case kActorOpShadow:
		a->_shadowKind = pop();
		break;
	case kActorOpTalkPosition:
		a->_speechOffsetY = pop();
		a->_speechOffsetX = pop();
		break;
	case kActorOpAnimVar: {
		const int value = pop();
		// The value was pushed last. The variable's number is cut to its low byte, as in
		// o6_getAnimateVariable, so that writing and reading reach the same variable.
		a->setAnimVar(pop() & 0xFF, value);
		break;
	}
	case kActorOpIgnoreTurnsOn:
	case kActorOpIgnoreTurnsOff:
		a->_noTurning = code == kActorOpIgnoreTurnsOn;
		break;
	case kActorOpNew:
		a->initActor(2);
		break;
	case kActorOpLayer:
		a->_drawLayer = pop();
		break;
	case kActorOpWalkScript:
		a->_walkAnimScript = pop();
		break;
	case kActorOpStand:
		a->stopActorMoving();
		a->startAnim(a->_standAnim);
		break;
	case kActorOpDirection:
		// A turn under way is dropped first, then the facing is set at once. The bit is the one
		// that the wait for a turn tests, so a script waiting on this actor is let go.
		a->_walkState &= ~kWalkTurning;
		a->setDirection(pop());
		break;
	case kActorOpTurnTo:
		a->turnToDirection(pop());
		break;
	case kActorOpFreeze:
		// The bit is part of the walk state, which o6_getActorMoving hands to the scripts whole:
		// while it is set the actor's state is not 0, even when it stands still.
		a->_walkState |= kWalkFrozen;
		break;
	case kActorOpUnfreeze:
		a->_walkState &= ~kWalkFrozen;
		break;
	case kActorOpTalkScript:
		a->_talkAnimScript = pop();
		break;
	default:
		return false;
	}
	return true;
}

void KlermEngine_v6::o6_walkActorTo() {
	const int y = pop();
	const int x = pop();
	derefActor(pop(), "o6_walkActorTo")->startWalkActor(x, y, -1);
}

// The target is either an actor or an object, told apart by its number: below _numActors it is an
// actor. Walking to an actor stops beside it, walking to an object goes to the object's own spot
// and facing.
void KlermEngine_v6::o6_walkActorToObj() {
	int dist = pop();
	const int target = pop();
	Actor *a = derefActor(pop(), "o6_walkActorToObj");
	if (target < _numActors) {
		Actor *b = derefActorSafe(target, "o6_walkActorToObj(2)");
		if (!b) {
			if (_game.id == GID_SAMNMAX)
				debug(0, "o6_walkActorToObj: invalid actor %d", target);
			return;
		}
		if (!a->inCurrentRoom() || !b->inCurrentRoom())
			return;
		// Without a distance the walker keeps one and a half times the target's scaled width. A
		// width of 24 at scale 255 gives 36; at scale 128 it is 24 * 128 / 255 = 12, so 18.
		if (dist == 0) {
			const int w = (int)(b->_actorWidth * b->_scaleH / 255);
			dist = w + w / 2;
		}
		// The walker stops on the side it comes from. For a target at 100 and a distance of 36, a
		// walker at 200 goes to 136 and one at 20 goes to 64.
		const int x = b->_position.x < a->_position.x ? b->_position.x + dist : b->_position.x - dist;
		a->startWalkActor(x, b->_position.y, -1);
		return;
	}
	const int where = whereIsObject(target);
	if (where == WIO_ROOM || where == WIO_FLOBJECT) {
		int x, y, dir;
		getObjectXYPos(target, x, y, dir);
		a->startWalkActor(x, y, dir);
	}
}

void KlermEngine_v6::o6_putActorAtXY() {
	int room = pop();
	const int y = pop();
	const int x = pop();
	Actor *a = derefActor(pop(), "o6_putActorAtXY");
	// Both markers keep the actor's room. Otherwise an actor that is shown and speaking, and is
	// about to leave the current room, is silenced before it is moved.
	if (room == kOwnRoom || room == kNoPosition)
		room = a->_roomNum;
	else if (a->_shown && room != _currentRoom && getTalkingActor() == a->_actorNum)
		stopTalk();
	a->putActor(x, y, room);
}

void KlermEngine_v6::o6_putActorAtObject() {
	int object, room;
	popObjectWithRoom(&object, &room);
	Actor *a = derefActor(pop(), "o6_putActorAtObject");
	int x = kNowhereX, y = kNowhereY;
	// The position is looked up just for an object that can be found; otherwise the fixed spot set
	// above stays.
	if (whereIsObject(object) != WIO_NOT_FOUND) {
		int dir;
		getObjectXYPos(object, x, y, dir);
	}
	if (room == kOwnRoom)
		room = a->_roomNum;
	a->putActor(x, y, room);
}

void KlermEngine_v6::o6_faceActor() {
	const int obj = pop();
	derefActor(pop(), "o6_faceActor")->faceToObject(obj);
}

void KlermEngine_v6::o6_animateActor() {
	const int anim = pop();
	int act = pop();
	for (const AnimateActorQuirk &q : kAnimateActorQuirks) {
		if (_game.id != q.gameId || _roomResource != q.room || _currentScript == 0xFF ||
		    vm_slot[_currentScript].number != q.script || act != q.actor || (q.animation >= 0 && anim != q.animation))
			continue;
		act = q.useActor;
		// The test is on the actor put in, not on the one the script named.
		if (q.stopTalk && getTalkingActor() == act)
			stopTalk();
	}
	derefActor(act, "o6_animateActor")->animateActor(anim);
}

void KlermEngine_v6::o6_getActorMoving() {
	push(derefActor(pop(), "o6_getActorMoving")->_walkState);
}

void KlermEngine_v6::o6_getActorRoom() {
	const int act = pop();
	// These two numbers name no actor and are answered with room 0 before derefActor() could
	// object to them.
	if (act == 0 || act == 255) {
		push(0);
		return;
	}
	push(derefActor(act, "o6_getActorRoom")->_roomNum);
}

void KlermEngine_v6::o6_getActorWalkBox() {
	const Actor *a = derefActor(pop(), "o6_getActorWalkBox");
	// An actor that ignores the boxes may still hold the number of an earlier one, so 0 is given
	// instead.
	push(a->_ignoreBoxes ? 0 : a->_currentBox);
}

void KlermEngine_v6::o6_getActorCostume() {
	push(derefActor(pop(), "o6_getActorCostume")->_costumeNum);
}

void KlermEngine_v6::o6_getActorElevation() {
	push(derefActor(pop(), "o6_getActorElevation")->_elevation);
}

void KlermEngine_v6::o6_getActorWidth() {
	push(derefActor(pop(), "o6_getActorWidth")->_actorWidth);
}

void KlermEngine_v6::o6_getActorScaleX() {
	push(derefActor(pop(), "o6_getActorScaleX")->_scaleH);
}

void KlermEngine_v6::o6_getActorAnimCounter() {
	push(derefActor(pop(), "o6_getActorAnimCounter")->_limbState.markerCount);
}

void KlermEngine_v6::o6_getAnimateVariable() {
	const int index = pop();
	push(derefActor(pop(), "o6_getAnimateVariable")->getAnimVar(index & 0xFF));
}

void KlermEngine_v6::o6_getActorLayer() {
	push(derefActor(pop(), "getActorLayer")->_drawLayer);
}

void KlermEngine_v6::o6_getActorFromXY() {
	const int y = pop();
	const int x = pop();
	push(getActorFromPos(x, y));
}

void KlermEngine_v6::o6_isActorInBox() {
	const int box = pop();
	const Actor *a = derefActor(pop(), "o6_isActorInBox");
	push(isPointInBox(box, a->_position.x, a->_position.y));
}

void KlermEngine_v6::o6_actorFollowCamera() {
	const int act = pop();
	// From version 7 the camera is given the actor itself; before that the number is passed on.
	if (_game.version >= 7) {
		setCameraFollows(derefActor(act, "actorFollowCamera"));
		return;
	}
	actorFollowCamera(act);
}

// Rooms, the camera, palettes and resources.

namespace {

// o6_roomOps's sub-opcodes.
enum {
	kRoomOpScroll = 172,
	kRoomOpScreen = 174,
	kRoomOpPalColor = 175,
	kRoomOpShakeOn = 176,
	kRoomOpShakeOff = 177,
	kRoomOpDarken = 179,
	kRoomOpSaveLoad = 180,
	kRoomOpEffects = 181,
	kRoomOpDarkenColors = 182,
	kRoomOpShadowPalette = 183,
	kRoomOpSaveString = 184,
	kRoomOpLoadString = 185,
	kRoomOpPalManipulate = 186,
	kRoomOpCycleDelay = 187,
	kRoomOpPalette = 213
};

// o6_resourceRoutines's sub-opcodes: loads, expiries, locks and unlocks by
// resource type, then the charsets and the floating objects.
enum {
	kResLoadScript = 100,
	kResLoadRoom = 103,
	kResExpireScript = 104,
	kResExpireRoom = 107,
	kResLockScript = 108,
	kResLockRoom = 111,
	kResUnlockScript = 112,
	kResUnlockRoom = 115,
	kResClearHeap = 116,
	kResLoadCharset = 117,
	kResNukeCharset = 118,
	kResLoadFlObject = 119
};

// The resource types of each group of four, in sub-opcode order.
const int kResourceGroupTypes[4] = {rtScript, rtSound, rtCostume, rtRoom};

const int kSoonExpired = 127;

} // End of anonymous namespace

void KlermEngine_v6::o6_panCameraTo() {
	// Version 7's scripts push both coordinates, version 6's just the horizontal one. Popping two
	// for version 6 would take a value that belongs to something else. o6_setCameraAt follows the
	// same rule.
	if (_game.version >= 7) {
		const int y = pop();
		const int x = pop();
		panCameraTo(x, y);
		return;
	}
	panCameraTo(pop(), 0);
}

void KlermEngine_v6::o6_setCameraAt() {
	if (_game.version >= 7) {
		// Following ends in both places that record it, the scripts' variable and the camera,
		// before the camera is placed. Left in one of them, the two would disagree.
		VAR(VAR_CAMERA_FOLLOWED_ACTOR) = 0;
		camera._followedActor = 0;
		const int y = pop();
		const int x = pop();
		setCameraAt(x, y);
		return;
	}
	setCameraAtX(pop());
}

void KlermEngine_v6::o6_loadRoom() {
	const int room = pop();
	startScene(room, 0, 0);
	if (_game.heversion >= 61)
		setCameraAt(camera._cur.x, 0);
	_fullRedraw = true;
}

void KlermEngine_v6::o6_loadRoomWithEgo() {
	const int y = pop();
	const int x = pop();
	int obj, room;
	popObjectWithRoom(&obj, &room);
	Actor *a = derefActor(VAR(VAR_EGO), "o6_loadRoomWithEgo");
	// The actor moves to the new room first, since startScene() below is given the room from the
	// actor.
	a->putActor(0, 0, room);
	_egoPositioned = false;
	// The variable names the object just while the scene starts, so that the scripts run by it can
	// read it; afterwards it is 0 again.
	VAR(VAR_WALKTO_OBJ) = obj;
	startScene(a->_roomNum, a->_actorNum, obj);
	VAR(VAR_WALKTO_OBJ) = 0;
	if (_game.version == 6) {
		camera._cur.x = camera._dest.x = a->_position.x;
		setCameraFollows(a, _game.heversion >= 60);
	}
	_fullRedraw = true;
	// The walk is optional: an x of -1 or 0x7FFFFFFF means that none was asked for. It comes after
	// the scene has started, when the actor stands in its room.
	if (x != -1 && x != kNoPosition)
		a->startWalkActor(x, y, -1);
}

void KlermEngine_v6::o6_pseudoRoom() {
	int list[kListItems];
	int count = getStackList(list, kListItems);
	const int value = pop();
	while (--count >= 0) {
		// Just numbers above 0x7F can be aliases; their low seven bits are the place in the
		// mapper. Number 0x85 with a value of 12 makes entry 5 stand for room 12. Lower numbers in
		// the list are passed over.
		if (list[count] > 0x7F)
			_resourceMapper[list[count] & 0x7F] = (byte)value;
	}
}

void KlermEngine_v6::setRoomEffects(int value) {
	// 0 fades the room in now; otherwise the exit effect is the high byte,
	// the entry effect the low one.
	if (value == 0) {
		fadeIn(_nextFadeInEffect);
	} else {
		// A value of 0x0A05 makes 10 the exit effect and 5 the entry effect.
		_roomExitEffect = (byte)(value >> 8);
		_roomEntryEffect = (byte)(value & 0xFF);
	}
}

void KlermEngine_v6::o6_roomOps() {
	const int code = fetchSubOpcode();
	switch (code) {
	case kRoomOpScroll: {
		int b = pop();
		int a = pop();
		const int half = _screenWidth / 2;
		// The limits are for the camera's centre, so they keep half a screen from both walls. With
		// a screen of 320 and a room of 640, limits of 0 and 640 become 160 and 480.
		a = MAX(a, half);
		b = MAX(b, half);
		a = MIN(a, _roomWidth - half);
		b = MIN(b, _roomWidth - half);
		VAR(VAR_CAMERA_MIN_X) = a;
		VAR(VAR_CAMERA_MAX_X) = b;
		break;
	}
	case kRoomOpScreen: {
		const int bottom = pop();
		initScreens(pop(), bottom);
		break;
	}
	case kRoomOpPalColor: {
		const int index = pop();
		const int b = pop();
		const int g = pop();
		setPalColor(index, pop(), g, b);
		break;
	}
	case kRoomOpShakeOn:
	case kRoomOpShakeOff:
		setShake(code == kRoomOpShakeOn);
		break;
	case kRoomOpDarken: {
		const int last = pop();
		const int first = pop();
		const int factor = pop();
		darkenPalette(factor, factor, factor, first, last);
		break;
	}
	// The slot was pushed last, the kind of request before it. They are just recorded here;
	// nothing is saved or loaded by this handler.
	case kRoomOpSaveLoad: {
		_saveLoadSlot = pop();
		_saveLoadRequest = pop();
		_saveLoadTemporary = true;
		if (_game.id == GID_TENTACLE)
			_saveSound = _saveLoadSlot != 0;
		break;
	}
	case kRoomOpEffects:
		setRoomEffects(pop());
		break;
	case kRoomOpDarkenColors: {
		const int last = pop();
		const int first = pop();
		const int b = pop();
		const int g = pop();
		darkenPalette(pop(), g, b, first, last);
		break;
	}
	// The last two arguments span all 256 colors. The kernel's set functions reach the same method
	// with a span of their own.
	case kRoomOpShadowPalette: {
		const int last = pop();
		const int first = pop();
		const int b = pop();
		const int g = pop();
		buildShadowPalette(pop(), g, b, first, last, 0, 256);
		break;
	}
	case kRoomOpSaveString:
		error("save string not implemented");
	case kRoomOpLoadString:
		error("load string not implemented");
	case kRoomOpPalManipulate: {
		const int time = pop();
		const int last = pop();
		const int first = pop();
		palManipulateInit(pop(), first, last, time);
		break;
	}
	case kRoomOpCycleDelay: {
		const int delay = pop();
		const int slot = pop();
		// Color cycles are numbered from 1 in the scripts and from 0 in the table, so slot 0 must
		// be refused before 1 is taken off.
		checkRange(1, slot, kNumColorCycles, "o6_roomOps: 187: color cycle");
		// Worked out wide: a script's delay may be any int.
		_colorCycles[slot - 1].delay = (uint16)(delay ? 16384 / ((int64)delay * 76) : 0);
		break;
	}
	case kRoomOpPalette: {
		const int palette = pop();
		// For this one script the whole palette is marked as changed instead of being set anew.
		// The number was popped above in both cases.
		if (_game.id == GID_SAMNMAX && _currentScript != 0xFF && vm_slot[_currentScript].number == 64)
			markPaletteRangeDirty(0, 255);
		else
			setCurrentPalette(palette);
		break;
	}
	default:
		error("o6_roomOps: default case %d", code);
	}
}

void KlermEngine_v6::o6_resourceRoutines() {
	const int code = fetchScriptByte();
	if (code >= kResLoadScript && code <= kResUnlockRoom) {
		// Codes 100 to 115 are four actions, load, expire, lock and unlock, each for script,
		// sound, costume and room. Code 110 is 10 past the start: 10 % 4 = 2 is the costume and 10
		// / 4 = 2 the lock.
		const int type = kResourceGroupTypes[(code - kResLoadScript) % 4];
		const int action = (code - kResLoadScript) / 4;
		int n = pop();
		// Local scripts belong to their room: only global ones are kept.
		if (type == rtScript && n >= _numGlobalScripts && (action >= 2 || _game.version >= 7))
			return;
		// Locking and unlocking a room go through the mapper that o6_pseudoRoom fills, so an alias
		// reaches the real room. Loading and expiring use the number as given.
		if (type == rtRoom && action >= 2 && n > 0x7F)
			n = _resourceMapper[n & 0x7F];
		switch (action) {
		case 0:
			ensureResourceLoaded(type, n);
			break;
		case 1:
			if (_res->validateResource("o6_resourceRoutines", type, n))
				_res->setResourceCounter(type, n, kSoonExpired);
			break;
		case 2:
			if (_res->validateResource("o6_resourceRoutines", type, n))
				_res->lock(type, n);
			break;
		default:
			if (_res->validateResource("o6_resourceRoutines", type, n))
				_res->unlock(type, n);
			break;
		}
		return;
	}
	switch (code) {
	case kResClearHeap:
		error("clear heap not working yet");
	case kResLoadCharset:
		loadCharset(pop());
		break;
	case kResNukeCharset:
		nukeCharset(pop());
		break;
	case kResLoadFlObject: {
		int obj, room;
		popObjectWithRoom(&obj, &room);
		loadFlObject(obj, room);
		break;
	}
	default:
		error("o6_resourceRoutines: default case %d", code);
	}
}

void KlermEngine_v6::o6_drawBox() {
	const int color = pop();
	const int y2 = pop();
	const int x2 = pop();
	const int y = pop();
	drawBox(pop(), y, x2, y2, color);
}

void KlermEngine_v6::o6_getPixel() {
	int x, y;
	// At heversion 61 the two coordinates come off in the opposite order.
	if (_game.heversion == 61) {
		x = pop();
		y = pop();
	} else {
		y = pop();
		x = pop();
	}
	VirtScreen *vs = findVirtScreen(y);
	if (!vs || x < 0 || x > _screenWidth - 1) {
		push(-1);
		return;
	}
	// xstart moves the visible part along a wider row of pixels, so the column is checked against
	// the row's length too. Both checks answer -1, which no color index can be.
	if (x + vs->xstart >= vs->pitch) {
		push(-1);
		return;
	}
	// The row is counted from the top of the virtual screen, not of the whole picture.
	push(vs->getPixels(x, y - vs->topline)[0]);
}

// Verbs, the cursor, sentences, waiting and the system.

namespace {

// o6_verbOps's sub-opcodes.
enum {
	kVerbOpImage = 124,
	kVerbOpName = 125,
	kVerbOpColor = 126,
	kVerbOpHiColor = 127,
	kVerbOpAt = 128,
	kVerbOpOn = 129,
	kVerbOpOff = 130,
	kVerbOpDelete = 131,
	kVerbOpNew = 132,
	kVerbOpDimColor = 133,
	kVerbOpDim = 134,
	kVerbOpKey = 135,
	kVerbOpCenter = 136,
	kVerbOpNameString = 137,
	kVerbOpImageInRoom = 139,
	kVerbOpBackColor = 140,
	kVerbOpCurrent = 196,
	kVerbOpRedraw = 255
};

// o6_saveRestoreVerbs's sub-opcodes.
enum {
	kVerbsSave = 141,
	kVerbsRestore = 142,
	kVerbsDeleteSaved = 143
};

// o6_cursorCommand's sub-opcodes.
enum {
	kCursorOpShow = 144,
	kCursorOpHide = 145,
	kCursorOpUserPutOn = 146,
	kCursorOpUserPutOff = 147,
	kCursorOpSoftOn = 148,
	kCursorOpSoftOff = 149,
	kCursorOpUserPutSoftOn = 150,
	kCursorOpUserPutSoftOff = 151,
	kCursorOpImage = 153,
	kCursorOpHotspot = 154,
	kCursorOpCharset = 156,
	kCursorOpColors = 157,
	kCursorOpTransparency = 214
};

const int kCharsetColors = 16;

// o6_wait's sub-opcodes.
enum {
	kWaitActor = 168,
	kWaitMessage = 169,
	kWaitCamera = 170,
	kWaitSentence = 171,
	kWaitActorRedraw = 226,
	kWaitActorTurn = 232
};

// o6_systemOps's sub-opcodes.
enum {
	kSystemRestart = 158,
	kSystemPause = 159,
	kSystemQuit = 160
};

} // End of anonymous namespace

void KlermEngine_v6::o6_verbOps() {
	verbOperation(fetchScriptByte());
}

// Works on the current verb, which the script chooses first by kVerbOpCurrent and which stays
// current across instructions. The handler's name is passed in for the error message.
void KlermEngine_v6::verbOperation(int code, const char *handler) {
	// Handled before _verbs is indexed, because it changes the very slot the rest works on. The
	// slot is checked here so that the later sub-opcodes can use it unchecked.
	if (code == kVerbOpCurrent) {
		_curVerb = pop();
		_curVerbSlot = getVerbSlot(_curVerb, 0);
		checkRange(0, _curVerbSlot, _numVerbs - 1, "new verb slot");
		return;
	}
	VerbSlot *vs = &_verbs[_curVerbSlot];
	const int slot = _curVerbSlot;
	switch (code) {
	case kVerbOpImage: {
		const int obj = pop();
		// Slot 0 means that no verb was found, so no image is set for it. The object has been
		// popped already.
		if (slot) {
			setVerbObject(_roomResource, obj, slot);
			vs->type = kImageVerbType;
			if (_game.heversion >= 61)
				vs->imageObject = obj;
		}
		break;
	}
	case kVerbOpName:
		copyStringToResource(rtVerb, slot, 0);
		vs->type = kTextVerbType;
		vs->imageObject = 0;
		break;
	case kVerbOpColor:
		vs->color = pop();
		break;
	case kVerbOpHiColor:
		vs->highlightColor = pop();
		break;
	case kVerbOpAt:
		vs->rect.top = pop();
		vs->rect.left = pop();
		break;
	case kVerbOpOn:
		vs->mode = kVerbShown;
		break;
	case kVerbOpOff:
		vs->mode = kVerbHidden;
		break;
	case kVerbOpDelete:
		// From heversion 60 the script pushes the verb to delete; before that it is the current
		// one.
		if (_game.heversion >= 60)
			killVerb(getVerbSlot(pop(), 0));
		else
			killVerb(slot);
		break;
	case kVerbOpNew:
		// The new slot becomes the current one, so the sub-opcodes that follow describe the new
		// verb.
		_curVerbSlot = makeNewVerb(getVerbSlot(_curVerb, 0), _curVerb);
		break;
	case kVerbOpDimColor:
		vs->dimColor = pop();
		break;
	case kVerbOpDim:
		vs->mode = kVerbDimmed;
		break;
	case kVerbOpKey:
		vs->key = pop();
		break;
	case kVerbOpCenter:
		vs->centered = 1;
		break;
	case kVerbOpNameString: {
		const int string = pop();
		const byte *text = string ? getStringAddress(string) : 0;
		// The size of the string's resource counts the array header, which getStringAddress() has
		// stepped over, so it is taken off again. A missing string gives the verb an empty text
		// rather than an error.
		if (text)
			copyStringToResource(rtVerb, slot, text, getResourceSize(rtString, string) - kArrayHeaderSize);
		else
			copyStringToResource(rtVerb, slot, (const byte *)"", 1);
		vs->type = kTextVerbType;
		vs->imageObject = 0;
		break;
	}
	case kVerbOpImageInRoom: {
		const int room = pop();
		const int obj = pop();
		// Setting the image is skipped when the verb shows this object already, which kVerbOpImage
		// does not check.
		if (slot && vs->imageObject != obj) {
			setVerbObject(room, obj, slot);
			vs->type = kImageVerbType;
			vs->imageObject = obj;
		}
		break;
	}
	case kVerbOpBackColor:
		vs->backColor = pop();
		break;
	case kVerbOpRedraw:
		drawVerb(slot, 0);
		verbMouseOver(0);
		break;
	default:
		error("%s: default case %d", handler, code);
	}
}

// The push order is first verb, last verb, save number. The range is inclusive, and one whose end
// lies before its start does nothing.
void KlermEngine_v6::o6_saveRestoreVerbs() {
	int code = fetchScriptByte();
	if (_game.version == 8)
		code = (code + 39) & 0xFF;
	const int saveId = pop();
	// A verb's number has 16 bits: no verb lies outside them, and the 32-bit
	// numbers of version 8 made a range that took minutes to walk.
	const int last = MIN(pop(), 0xFFFF);
	const int first = MAX(pop(), 0);
	for (int verb = first; verb <= last; verb++) {
		switch (code) {
		case kVerbsSave: {
			const int slot = getVerbSlot(verb, 0);
			// A verb with save number 0 is in use; giving it another number puts it away, as the
			// lookups with 0 then no longer find it. One that is already put away is left alone.
			if (slot && _verbs[slot].saveId == 0) {
				_verbs[slot].saveId = saveId;
				drawVerb(slot, 0);
				verbMouseOver(0);
			}
			break;
		}
		case kVerbsRestore: {
			const int slot = getVerbSlot(verb, saveId);
			if (slot) {
				const int current = getVerbSlot(verb, 0);
				// A verb of the same number that is in use goes first, or two slots would answer
				// for that number once this one is set back to 0.
				if (current)
					killVerb(current);
				_verbs[slot].saveId = 0;
				drawVerb(slot, 0);
				verbMouseOver(0);
			}
			break;
		}
		case kVerbsDeleteSaved: {
			const int slot = getVerbSlot(verb, saveId);
			if (slot)
				killVerb(slot);
			break;
		}
		default:
			error("o6_saveRestoreVerbs: default case");
		}
	}
}

void KlermEngine_v6::o6_getVerbFromXY() {
	const int y = pop();
	const int x = pop();
	const int slot = findVerbAtPos(x, y);
	// Slot 0 means that no verb lies there, and the script gets 0.
	push(slot ? _verbs[slot].verbId : 0);
}

void KlermEngine_v6::o6_getVerbEntrypoint() {
	const int verb = pop();
	push(findVerbHandlerOffset(pop(), verb));
}

void KlermEngine_v6::o6_cursorCommand() {
	const int code = fetchScriptByte();
	switch (code) {
	case kCursorOpShow:
	case kCursorOpHide:
		// Show and hide set the state outright to 1 or 0, while the soft forms below count up and
		// down. After two soft offs from 1 the state is -1, and it takes two soft ons to get back
		// to 1.
		_cursorState = code == kCursorOpShow;
		verbMouseOver(0);
		break;
	case kCursorOpUserPutOn:
	case kCursorOpUserPutOff:
		_userPut = code == kCursorOpUserPutOn;
		break;
	case kCursorOpSoftOn:
		if (++_cursorState > 1)
			error("Cursor state greater than 1 in script");
		verbMouseOver(0);
		break;
	case kCursorOpSoftOff:
		_cursorState--;
		verbMouseOver(0);
		break;
	case kCursorOpUserPutSoftOn:
		_userPut++;
		break;
	case kCursorOpUserPutSoftOff:
		_userPut--;
		break;
	case kCursorOpImage: {
		int obj, room;
		if (_game.heversion >= 70) {
			obj = pop();
			room = getObjectRoom(obj);
		} else {
			popObjectWithRoom(&obj, &room);
		}
		setCursorFromImg(obj, room, 1);
		break;
	}
	case kCursorOpHotspot: {
		const int y = pop();
		setCursorHotspot(pop(), y);
		updateCursor();
		break;
	}
	case kCursorOpCharset:
		initCharset(pop());
		break;
	case kCursorOpColors: {
		int colors[kCharsetColors];
		// getStackList() clears the places the script left out, so a short list sets the remaining
		// colors to 0.
		getStackList(colors, kCharsetColors);
		const int charset = _textSlots[1]._default.charset;
		// The slot's charset may come from a saved game.
		checkRange(0, charset, (int)ARRAYSIZE(_charsetData) - 1, "charset");
		for (int i = 0; i < kCharsetColors; i++)
			_charsetColorMap[i] = _charsetData[charset][i] = (byte)colors[i];
		break;
	}
	case kCursorOpTransparency:
		setCursorTransparency(pop());
		break;
	default:
		error("o6_cursorCommand: default case %x", code);
	}
	// Both states are published after every sub-opcode that returns here, so the scripts'
	// variables follow whatever was changed above.
	VAR(VAR_CURSORSTATE) = _cursorState;
	VAR(VAR_USERPUT) = _userPut;
}

// The push order is verb, object A, a further value before version 8, object B. The further value
// is dropped, but has to be popped to reach object A.
void KlermEngine_v6::o6_doSentence() {
	const int objectB = pop();
	if (_game.version < 8)
		pop();
	const int objectA = pop();
	doSentence(pop(), objectA, objectB);
}

void KlermEngine_v6::o6_stopSentence() {
	// Queued sentences are dropped before the sentence script is stopped.
	_sentenceNum = 0;
	stopScript(VAR(VAR_SENTENCE_SCRIPT));
	clearClickedStatus();
}

void KlermEngine_v6::o6_wait() {
	waitFor(fetchScriptByte(), "o6_wait:168", "o6_wait:226", "o6_wait:232b");
}

// Waits by sending the script back and breaking off, so the test is made anew each time the script
// resumes. The three strings name the place in the messages for a wrong actor number.
void KlermEngine_v6::waitFor(int code, const char *moving, const char *redraw, const char *turning) {
	bool waiting;
	switch (code) {
	case kWaitActor: {
		// The waits for an actor carry an offset of their own. The actor's number has been popped,
		// so going back just to this opcode would find it missing; the offset lets the script
		// return to where it pushes the number.
		const int offset = fetchScriptWordSigned();
		const Actor *a = derefActor(pop(), moving);
		// From version 7 an actor in another room is not waited for, whatever its walk state.
		waiting = a->_walkState != 0 && (_game.version < 7 || a->inCurrentRoom());
		if (waiting) {
			moveScriptPointer(offset);
			o6_breakHere();
		}
		return;
	}
	case kWaitActorRedraw: {
		const int offset = fetchScriptWordSigned();
		const Actor *a = derefActor(pop(), redraw);
		if (a->inCurrentRoom() && a->_redrawNeeded) {
			moveScriptPointer(offset);
			o6_breakHere();
		}
		return;
	}
	case kWaitActorTurn: {
		const int offset = fetchScriptWordSigned();
		int act = pop();
		// A facing in its place names the current actor, before version 8.
		if (_game.version < 8 && act % 45 == 0)
			act = _curActor;
		const Actor *a = derefActor(act, turning);
		if (a->inCurrentRoom() && (a->_walkState & kWalkTurning)) {
			moveScriptPointer(offset);
			o6_breakHere();
		}
		return;
	}
	case kWaitMessage:
		waiting = VAR(VAR_HAVE_MSG) != 0;
		break;
	case kWaitCamera:
		if (_game.version >= 7)
			waiting = camera._cur.x != camera._dest.x || camera._cur.y != camera._dest.y;
		else
			waiting = camera._cur.x / 8 != camera._dest.x / 8;
		break;
	case kWaitSentence:
		if (_sentenceNum)
			waiting = !_sentence[_sentenceNum - 1].freezeCount || isScriptInSlots(VAR(VAR_SENTENCE_SCRIPT));
		else
			waiting = isScriptInSlots(VAR(VAR_SENTENCE_SCRIPT));
		break;
	default:
		error("o6_wait: default case 0x%x", code);
	}
	if (waiting) {
		// Back over the opcode and its sub-opcode. These waits take nothing from the stack, so
		// running the two bytes again is enough.
		_scriptPointer -= 2;
		o6_breakHere();
	}
}

void KlermEngine_v6::o6_systemOps() {
	const int code = fetchScriptByte();
	switch (code) {
	case kSystemRestart:
		restart();
		break;
	case kSystemPause:
		pauseGame();
		break;
	case kSystemQuit:
		quitGame();
		break;
	default:
		error("o6_systemOps invalid case %d", code);
	}
}

void KlermEngine_v6::o6_getDateTime() {
	const time_t now = time(0);
	struct tm t;
	localtime_r(&now, &t);
	// The C library's numbers are handed on as they are: the year counts from 1900, so 1995 is 95,
	// and the months run from 0 for January to 11.
	VAR(VAR_TIMEDATE_YEAR) = t.tm_year;
	VAR(VAR_TIMEDATE_MONTH) = t.tm_mon;
	VAR(VAR_TIMEDATE_DAY) = t.tm_mday;
	VAR(VAR_TIMEDATE_HOUR) = t.tm_hour;
	VAR(VAR_TIMEDATE_MINUTE) = t.tm_min;
	if (_game.version == 8)
		VAR(VAR_TIMEDATE_SECOND) = t.tm_sec;
}

// Sound and text.

namespace {

// decodeParseString's sub-opcodes.
enum {
	kTextAt = 65,
	kTextColor = 66,
	kTextRight = 67,
	kTextCenter = 69,
	kTextLeft = 71,
	kTextOverhead = 72,
	kTextNoTalkAnim = 74,
	kTextMessage = 75,
	kTextLoadDefault = 254,
	kTextSaveDefault = 255
};

// Marks a line that belongs to no actor.
const byte kNoActorToPrintFor = 0xFF;

enum {
	kTalkTextSlot = 0,
	kTextTextSlot = 1,
	kDebugTextSlot = 2,
	kSystemTextSlot = 3
};

} // End of anonymous namespace

// Handles one sub-opcode a call. A script describes a text by several instructions in a row, and
// the slot m collects position, color and alignment until kTextMessage prints it. A nonzero n
// tells that the script names an actor when it loads the defaults.
void KlermEngine_v6::decodeParseString(int m, int n) {
	TextSlot &slot = _textSlots[m];
	const int code = fetchSubOpcode();
	switch (code) {
	case kTextAt:
		slot.ypos = pop();
		slot.xpos = pop();
		slot.overhead = false;
		break;
	case kTextColor:
		slot.color = pop();
		break;
	case kTextRight:
		slot.right = pop();
		break;
	case kTextCenter:
		slot.center = true;
		slot.overhead = false;
		break;
	case kTextLeft:
		slot.center = false;
		slot.overhead = false;
		break;
	case kTextOverhead:
		slot.overhead = true;
		slot.noTalkAnim = false;
		break;
	case kTextNoTalkAnim:
		slot.noTalkAnim = true;
		break;
	case kTextMessage: {
		// The length is taken before printing, and the pointer moved after it, because
		// printString() reads the text where the script pointer stands. The 1 added passes the end
		// byte.
		const int len = messageLength(0);
		printString(m, _scriptPointer);
		_scriptPointer += len + 1;
		break;
	}
	case kTextLoadDefault:
		slot.loadDefault();
		if (n)
			_printActor = pop();
		break;
	case kTextSaveDefault:
		slot.saveDefault();
		break;
	default:
		error("decodeParseString: default case 0x%x", code);
	}
}

void KlermEngine_v6::o6_printLine() {
	_printActor = kNoActorToPrintFor;
	decodeParseString(kTalkTextSlot, 0);
}

void KlermEngine_v6::o6_printText() {
	decodeParseString(kTextTextSlot, 0);
}

void KlermEngine_v6::o6_printDebug() {
	decodeParseString(kDebugTextSlot, 0);
}

void KlermEngine_v6::o6_printSystem() {
	decodeParseString(kSystemTextSlot, 0);
}

void KlermEngine_v6::o6_printActor() {
	decodeParseString(kTalkTextSlot, 1);
}

void KlermEngine_v6::o6_printEgo() {
	// Pushed so that loading the defaults can pop it, just as it pops the number that a script
	// gives o6_printActor.
	push(VAR(VAR_EGO));
	decodeParseString(kTalkTextSlot, 1);
}

// Says a line with the talk slot's saved defaults. The text is measured before actorTalk() is
// called and passed over after it, as the call is given the script pointer itself.
void KlermEngine_v6::o6_talkActor() {
	_printActor = pop();
	_textSlots[kTalkTextSlot].loadDefault();
	const int len = messageLength(0);
	actorTalk(_scriptPointer);
	_scriptPointer += len + 1;
}

void KlermEngine_v6::o6_talkEgo() {
	push(VAR(VAR_EGO));
	o6_talkActor();
}

void KlermEngine_v6::o6_stopTalking() {
	stopTalk();
}

void KlermEngine_v6::o6_startSound() {
	// The offset is on the stack from heversion 60, except for one game, and lies above the sound.
	// It stays 0 where the scripts push none.
	int offset = 0;
	if (_game.heversion >= 60 && _game.id != GID_PUTTDEMO)
		offset = pop();
	const int sound = pop();
	// From version 7 the effects are digital iMUSE's.
	if (_game.version < 7)
		_sound->addSoundToQueue(sound, offset);
	else if (_imuseDigital)
		_imuseDigital->startSfx(sound, kScriptEffectPriority);
}

void KlermEngine_v6::o6_stopSound() {
	_sound->stopSound(pop());
}

void KlermEngine_v6::o6_startMusic() {
	if (_game.version >= 7)
		error("o6_startMusic() It shouldn't be called here for imuse digital");
	_sound->addSoundToQueue(pop());
}

void KlermEngine_v6::o6_stopMusic() {
	_sound->stopAllSounds();
}

void KlermEngine_v6::o6_isSoundRunning() {
	const int sound = pop();
	// Sound 0 is no sound: it is reported as not running without asking the sound system.
	push(sound ? _sound->isSoundRunning(sound) : 0);
}

void KlermEngine_v6::o6_soundKludge() {
	int list[kCharsetColors] = {};
	const int num = getStackList(list, kCharsetColors);
	_sound->soundKludge(list, num);
	if (_game.id == GID_CMI && _roomResource == 11 && _currentScript != 0xFF &&
	    vm_slot[_currentScript].number == 2016 && _scriptPointer < _scriptEnd && *_scriptPointer == 0x66) {
		debug(3, "Working around script bug in room-11-2016");
		o6_breakHere();
	}
}

// Objects, classes, the inventory, distances and the walk boxes.

namespace {

const int kClassLists = 16;
const int kBoxLists = 65;
const int kUntouchable = 32;
const int kClassSetBit = 0x80;
const int kStampActors = 30;
const int kUnscaledBlast = 255;

} // End of anonymous namespace

void KlermEngine_v6::setObjectState(int obj, int state, int x, int y) {
	const int i = getObjectIndex(obj);
	if (i == -1) {
		debug(0, "setObjectState: no such object %d", obj);
		return;
	}
	// -1 and 0x7FFFFFFF both mean that the object keeps its place. Otherwise the scripts count in
	// units of 8 pixels, so 5 becomes 40.
	if (x != -1 && x != kNoPosition) {
		_objs[i].x = x * 8;
		_objs[i].y = y * 8;
	}
	addObjectToDrawQueue(i);
	if (_game.version >= 7) {
		const int count = getObjectImageCount(obj);
		// From version 7 two states are requests: 255 asks for the next image and goes back to 1
		// after the last, so with 3 images state 3 leads to 1; 254 picks one at random.
		if (state == 255) {
			state = getState(obj) + 1;
			if (state > count)
				state = 1;
		} else if (state == 254) {
			state = randomUpTo(count);
		}
	}
	putState(obj, state);
}

// Gives 0 when the object, its image or the header is missing. The count lies at a different
// offset in each of the three header layouts, and the block's size is checked before it is read.
int KlermEngine_v6::getObjectImageCount(int obj) {
	const int i = getObjectIndex(obj);
	if (i == -1)
		return 0;
	const byte *obim = getObjectImageBlock(_objs[i]);
	const byte *imhd = obim ? findResourceData(MKTAG('I', 'M', 'H', 'D'), obim) : 0;
	if (!imhd)
		return 0;
	const int size = getResourceDataSize(imhd);
	if (_game.version == 8)
		return size >= 48 ? (int)READ_LE_UINT32(imhd + 44) : 0;
	if (_game.version == 7)
		return size >= 8 ? READ_LE_UINT16(imhd + 6) : 0;
	return size >= 4 ? READ_LE_UINT16(imhd + 2) : 0;
}

// Each end is a point, or an object or actor when its flag is set; its second number is then
// unused. An end that cannot be found gives -1.
int KlermEngine_v6::getDistanceBetween(bool isObj1, int a, int b, bool isObj2, int c, int d) {
	int x1 = a, y1 = b, x2 = c, y2 = d;
	int scale1 = 255, scale2 = 255;
	if (isObj1) {
		if (getObjectOrActorXY(a, x1, y1) == -1)
			return -1;
		if (a > 0 && a < _numActors)
			scale1 = derefActor(a, "getDistanceBetween")->_scaleH;
	}
	if (isObj2) {
		if (getObjectOrActorXY(c, x2, y2) == -1)
			return -1;
		if (c > 0 && c < _numActors)
			scale2 = derefActor(c, "getDistanceBetween(2)")->_scaleH;
	}
	// The distance grows as the actors shrink, by the mean of both scales; points and objects
	// count as 255. Two actors at 128 that are 50 apart give 50 * 255 / 128 = 99. A mean of 0
	// leaves the distance as it is, which avoids the division.
	const int scale = (scale1 + scale2) / 2;
	const int64 dist = getDist(x1, y1, x2, y2);
	const int64 scaled = scale ? dist * 255 / scale : dist;
	return (int)MIN<int64>(scaled, 0x7FFFFFFF);
}

// Puts the actors of the room again where they stand, for use after the walk boxes have changed.
// It starts at 1, as number 0 is no actor.
void KlermEngine_v6::reputAllActors() {
	for (int i = 1; i < _numActors; i++) {
		Actor *a = _actors[i];
		if (a->inCurrentRoom())
			a->putActor(a->_position.x, a->_position.y, a->_roomNum);
	}
}

void KlermEngine_v6::o6_drawObject() {
	const int state = pop();
	// State 0 is drawn as state 1. The two -1 keep the object where it is.
	setObjectState(pop(), state ? state : 1, -1, -1);
}

void KlermEngine_v6::o6_drawObjectAt() {
	const int y = pop();
	const int x = pop();
	setObjectState(pop(), 1, x, y);
}

void KlermEngine_v6::o6_setBlastObjectWindow() {
	// The window is not used, but its four numbers must leave the stack.
	pop();
	pop();
	pop();
	pop();
}

void KlermEngine_v6::o6_stampObject() {
	int state = pop();
	const int y = pop();
	const int x = pop();
	const int obj = pop();
	if (_game.version >= 7 && obj < kStampActors) {
		// An actor drawn into the room's background where it stands.
		Actor *a = derefActor(obj, "o6_stampObject");
		const byte scale = state ? (byte)state : 255;
		a->_scaleH = a->_scaleV = scale;
		a->putActor(x, y, _currentRoom);
		// The costume is drawn twice, first into the background and then as usual. The redraw flag
		// is set before each, so the second does not depend on what the first leaves in it.
		a->_drawIntoBackground = true;
		a->_redrawNeeded = true;
		a->drawActorCostume();
		a->_drawIntoBackground = false;
		a->_redrawNeeded = true;
		a->drawActorCostume();
		return;
	}
	if (state == 0)
		state = 1;
	const int i = getObjectIndex(obj);
	if (i == -1)
		return;
	if (x != -1) {
		_objs[i].x = x * 8;
		_objs[i].y = y * 8;
	}
	putState(obj, state);
	drawObject(i, 0);
}

void KlermEngine_v6::o6_ifClassOfIs() {
	int list[kClassLists];
	int count = getStackList(list, kClassLists);
	const int obj = pop();
	// From heversion 80 an empty list asks for the object's class bits as a whole instead of a
	// test.
	if (_game.heversion >= 80 && count == 0) {
		checkRange(0, obj, _numGlobalObjects - 1, "object");
		push(_classData[obj]);
		return;
	}
	int result = 1;
	while (--count >= 0) {
		const int cls = list[count];
		// Bit 7 of an entry says whether the class should be set or clear. The answer is 1 when
		// all entries hold, so an empty list gives 1 below heversion 80.
		if (getClass(obj, cls) != ((cls & kClassSetBit) != 0))
			result = 0;
	}
	push(result);
}

void KlermEngine_v6::o6_setClass() {
	int list[kClassLists];
	int count = getStackList(list, kClassLists);
	const int obj = pop();
	while (--count >= 0) {
		const int cls = list[count];
		// An entry of 0 clears all classes of the object. The list is worked from its last entry
		// to its first.
		if (cls == 0) {
			checkRange(0, obj, _numGlobalObjects - 1, "object");
			_classData[obj] = 0;
		} else
			putClass(obj, cls, (cls & kClassSetBit) != 0);
	}
}

void KlermEngine_v6::o6_getState() {
	push(getState(pop()));
}

void KlermEngine_v6::o6_setState() {
	const int state = pop();
	const int obj = pop();
	putState(obj, state);
	markObjectStripsDirty(obj);
	// When the background is due to be redrawn the objects queued for single drawing are dropped.
	if (_backgroundNeedsRedraw)
		clearDrawObjectQueue();
}

void KlermEngine_v6::o6_setOwner() {
	const int owner = pop();
	setOwnerOf(pop(), owner);
}

void KlermEngine_v6::o6_getOwner() {
	push(getOwner(pop()));
}

void KlermEngine_v6::o6_pickupObject() {
	int obj, room;
	popObjectWithRoom(&obj, &room);
	// A room of 0 stands for the room that is loaded.
	if (room == 0)
		room = _roomResource;
	for (int i = 0; i < _numInventory; i++) {
		// An object that is in the inventory already is not added a second time; it just changes
		// its owner and the inventory script runs.
		if (_inventory[i] == (uint16)obj) {
			putOwner(obj, VAR(VAR_EGO));
			runInventoryScript(obj);
			return;
		}
	}
	addObjectToInventory(obj, room);
	putOwner(obj, VAR(VAR_EGO));
	// Once taken, the object is made untouchable, its state becomes 1 and its strips are marked,
	// so that the room is drawn to match. The inventory script runs last and sees all of this
	// done.
	putClass(obj, kUntouchable, true);
	putState(obj, 1);
	markObjectStripsDirty(obj);
	clearDrawObjectQueue();
	runInventoryScript(obj);
}

void KlermEngine_v6::o6_findInventory() {
	const int idx = pop();
	push(findInventory(pop(), idx));
}

void KlermEngine_v6::o6_getInventoryCount() {
	push(getInventoryCount(pop()));
}

void KlermEngine_v6::o6_getObjectX() {
	push(getObjX(pop()));
}

void KlermEngine_v6::o6_getObjectY() {
	push(getObjY(pop()));
}

int KlermEngine_v6::getObjNewDir(int obj) {
	// A number below _numActors is an actor, which knows its facing; for an object the facing
	// comes with its position.
	if (obj > 0 && obj < _numActors)
		return derefActor(obj, "getObjNewDir")->_direction;
	int x, y, dir = 0;
	getObjectXYPos(obj, x, y, dir);
	return dir;
}

int KlermEngine_v6::getObjSimpleDir(int obj) {
	return angleToSimpleDirection(getObjNewDir(obj));
}

void KlermEngine_v6::o6_getObjectOldDir() {
	push(getObjSimpleDir(pop()));
}

void KlermEngine_v6::o6_getObjectNewDir() {
	push(getObjNewDir(pop()));
}

void KlermEngine_v6::o6_findObject() {
	const int y = pop();
	const int x = pop();
	push(findObject(x, y));
}

void KlermEngine_v6::o6_setObjectName() {
	setObjectName(pop());
}

void KlermEngine_v6::o6_findAllObjects() {
	const int room = pop();
	if (room != _currentRoom)
		error("o6_findAllObjects: current room is not %d", room);
	// Variable 0 is cleared first, so defineArray() does not free the array of an earlier call: a
	// script may still hold that array's number.
	writeVar(0, 0);
	defineArray(0, kIntArray, 0, _numLocalObjects + 1);
	// Element 0 is _numLocalObjects and the objects follow from 1, since the first entry of _objs
	// is not used. What is pushed is the array's number, not the array's variable.
	writeArray(0, 0, 0, _numLocalObjects);
	for (int i = 1; i < _numLocalObjects; i++)
		writeArray(0, 0, i, _objs[i].objectNumber);
	push(readVar(0));
}

void KlermEngine_v6::o6_distObjectObject() {
	const int b = pop();
	push(getDistanceBetween(true, pop(), 0, true, b, 0));
}

void KlermEngine_v6::o6_distObjectPt() {
	const int y = pop();
	const int x = pop();
	push(getDistanceBetween(true, pop(), 0, false, x, y));
}

void KlermEngine_v6::o6_distPtPt() {
	const int y2 = pop();
	const int x2 = pop();
	const int y1 = pop();
	push(getDistanceBetween(false, pop(), y1, false, x2, y2));
}

void KlermEngine_v6::o6_setBoxFlags() {
	const int value = pop();
	int list[kBoxLists];
	int count = getStackList(list, kBoxLists);
	while (--count >= 0)
		setBoxFlags(list[count], value);
}

void KlermEngine_v6::o6_createBoxMatrix() {
	createBoxMatrix();
	// In these two games the actors are put again, so they are placed by the new matrix.
	if (_game.id == GID_CMI || _game.id == GID_DIG)
		reputAllActors();
}

void KlermEngine_v6::o6_setBoxSet() {
	const int set = pop() - 1;
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	const byte *boxd = 0, *boxm = 0;
	// Before the first room is loaded there are no sets at all.
	for (int i = 0; room && i < set; i++) {
		boxd = findNextResource(MKTAG('B', 'O', 'X', 'D'), room, boxd);
		if (!boxd)
			break;
	}
	if (set < 1 || !boxd)
		error("KlermEngine_v6::o6_setBoxSet: Can't find dboxes for set %d", set);
	for (int i = 0; i < set; i++) {
		boxm = findNextResource(MKTAG('B', 'O', 'X', 'M'), room, boxm);
		if (!boxm)
			break;
	}
	if (!boxm)
		error("KlermEngine_v6::o6_setBoxSet: Can't find mboxes for set %d", set);
	// Offsets are kept instead of pointers, as they stay right when the room moves.
	const uint32 boxdOffset = boxd - room, boxmOffset = boxm - room;
	// The size in a block's header is big-endian and counts the header itself, which is not
	// copied.
	const uint32 boxdSize = READ_BE_UINT32(boxd + 4) - kBlockHeaderSize;
	const uint32 boxmSize = READ_BE_UINT32(boxm + 4) - kBlockHeaderSize;
	// Making the resources may move the room: its blocks are found again.
	byte *matrix = _res->createResource(rtMatrix, 2, boxdSize);
	assert(matrix);
	room = getResourceAddress(rtRoom, _roomResource);
	memcpy(matrix, room + boxdOffset + kBlockHeaderSize, boxdSize);
	matrix = _res->createResource(rtMatrix, 1, boxmSize);
	assert(matrix);
	room = getResourceAddress(rtRoom, _roomResource);
	memcpy(matrix, room + boxmOffset + kBlockHeaderSize, boxmSize);
	if (_game.version == 7)
		reputAllActors();
}

void KlermEngine_v6::o6_drawBlastObject() {
	int ignored[kClassLists];
	// The list on top of the stack is popped and not used; the object's size, place and number lie
	// below it.
	getStackList(ignored, kClassLists);
	const int height = pop();
	const int width = pop();
	const int y = pop();
	const int x = pop();
	enqueueObject(pop(), x, y, width, height, kUnscaledBlast, kUnscaledBlast, 1, 0);
}

// The kernel functions.

namespace {

const int kKernelArguments = 30;

// Keys of the extended keyboard that more than one key code answers for.
const struct KeyAlias {
	// Unused places in aliases hold 0, which getKeyState() skips.
	int key;
	int aliases[3];
} kKeyAliases[] = {
	{327, {263, 277, 0}}, {328, {264, 273, 56}}, {329, {265, 280, 0}}, {331, {260, 276, 52}},
	{333, {262, 275, 54}}, {335, {257, 279, 0}}, {336, {258, 274, 50}}, {337, {259, 281, 0}},
};

// Version 7's movie frame rate unless the scripts set one, and the file
// that always plays at it.
const int kDefaultMovieRate = 14;

// Version 7's cursor state freeze and version 6's.
const int kV6KernelFreeze = 128, kV7KernelFreeze = 2;

} // End of anonymous namespace

void KlermEngine_v6::startManiac() {
	debug(0, "stub startManiac()");
	displayMessage(0, "%s",
	               "Usually, Maniac Mansion would start now. But Zivezez doesn't do that yet. To play it, go to 'Add "
	               "Game' in the Zivezez start menu and select the 'Maniac' directory inside the Tentacle game "
	               "directory.");
}

int KlermEngine_v6::objectRecordField(int obj, int field) {
	const int i = getObjectIndex(obj);
	if (i < 0)
		error("Assertion failed i (%s, %d)", __FILE__, __LINE__);
	// The four fields answer to kernel functions 207 to 210 in this order. The position is read as
	// signed, so an object may lie left of or above the room's corner; the size is not.
	const ObjectData &od = _objs[i];
	const int values[4] = {(int16)od.x, (int16)od.y, (uint16)od.width, (uint16)od.height};
	return values[field];
}

int KlermEngine_v6::getKeyState(int key) {
	for (const KeyAlias &k : kKeyAliases) {
		// A key of the table is down when any of its aliases is. Its own place in _keyDownTable is
		// not looked at; other keys use theirs, after a check that the number lies inside the
		// table.
		if (k.key != key)
			continue;
		for (int alias : k.aliases) {
			if (alias && _keyDownTable[alias])
				return 1;
		}
		return 0;
	}
	return key >= 0 && key < (int)sizeof(_keyDownTable) && _keyDownTable[key] ? 1 : 0;
}

// The first item of the list names the function and the rest are its arguments. Every function
// pushes exactly one value, since the script expects a result; a new case must do the same.
void KlermEngine_v6::o6_kernelGetFunctions() {
	int args[kKernelArguments];
	getStackList(args, kKernelArguments);
	switch (args[0]) {
	case 113: {
		const VirtScreen &vs = _virtScreens[kMainVirtScreen];
		const int x = args[1], y = args[2];
		if (x < 0 || y < 0 || x >= vs.w || y >= vs.h || x + vs.xstart >= vs.pitch)
			push(0);
		else
			push(vs.getPixels(x, y)[0]);
		break;
	}
	case 115:
		push(findBoxAtPoint(args[1], args[2]));
		break;
	case 116:
		push(isPointInBox(args[3], args[1], args[2]));
		break;
	case 206:
		push(remapPaletteColor(args[1], args[2], args[3], -1));
		break;
	case 207:
	case 208:
	case 209:
	case 210:
		push(objectRecordField(args[1], args[0] - 207));
		break;
	case 211:
		push(getKeyState(args[1]));
		break;
	case 212:
		push(derefActor(args[1], "o6_kernelGetFunctions:212")->_currentAnim);
		break;
	case 213:
	case 214: {
		const int slot = getVerbSlot(args[1], 0);
		push(args[0] == 213 ? _verbs[slot].rect.left : _verbs[slot].rect.top);
		break;
	}
	case 215: {
		const int box = args[1];
		// A box's stored direction flags are given in place of its usual ones, but just when their
		// low byte is exactly 0xC0. The index is checked first.
		if (box >= 0 && box < kNumBoxDirectionFlags && (_boxDirectionFlags[box] & 0xFF) == 0xC0)
			push(_boxDirectionFlags[box]);
		else
			push(getBoxFlags(box));
		break;
	}
	default:
		error("o6_kernelGetFunctions: default case %d", args[0]);
	}
}

// Sets the horizontal scale alone; -1 stands for full size, 255.
void KlermEngine_v6::kernelSetActorScale(int act, int scale) {
	Actor *a = derefActor(act, "o6_kernelSetFunctions: 107");
	a->_scaleH = scale == -1 ? 255 : (byte)scale;
	a->_redrawNeeded = true;
}

// The same layout as the get functions, but nothing is pushed. num counts the function number too,
// so it is one more than the number of arguments.
void KlermEngine_v6::o6_kernelSetFunctions() {
	int args[kKernelArguments];
	const int num = getStackList(args, kKernelArguments);
	switch (args[0]) {
	case 3:
		break;
	case 4:
		// The script gives two corners, the call wants a size: 10, 20, 26, 36 becomes 16 by 16 at
		// 10, 20.
		grabCursor(args[1], args[2], args[3] - args[1], args[4] - args[2]);
		break;
	case 5:
		fadeOut(args[1]);
		break;
	case 6:
		// The background and the actors are drawn before the fade begins, so that it reveals a
		// finished picture.
		_fullRedraw = true;
		redrawBackgroundAreas();
		setActorRedrawFlags();
		processActors();
		fadeIn(args[1]);
		break;
	case 8:
		startManiac();
		break;
	case 9:
		killAllScriptsExceptCurrent();
		break;
	case 104:
		nukeFlObjects(args[1], args[2]);
		break;
	case 107:
		kernelSetActorScale(args[1], args[2]);
		break;
	case 108:
	case 109:
		// Six items are the function number and five arguments.
		if (num != 6)
			error("o6_kernelSetFunctions sub op %d: expected 6 params but got %d", args[0], num);
		buildShadowPalette(args[3], args[4], args[5], args[1], args[2], 0, 256);
		break;
	case 110:
		clearDrawBuffer();
		break;
	case 111:
		derefActor(args[1], "o6_kernelSetFunctions: 111")->_shadowKind = (byte)(args[2] + args[3]);
		break;
	case 112:
		buildShadowPalette(args[3], args[4], args[5], args[1], args[2], args[6], args[7]);
		break;
	case 114:
		if (_game.id != GID_SAMNMAX)
			error("stub o6_kernelSetFunctions_114()");
		markPaletteRangeDirty(0, 255);
		break;
	case 117:
		freezeScripts(kV6KernelFreeze);
		break;
	case 119:
		enqueueObject(args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], 0);
		break;
	case 120:
		swapPalColors(args[1], args[2]);
		break;
	case 122:
		// The command is the music engine's; without one nothing answers.
		VAR(VAR_SOUNDRESULT) = _imuse ? (int16)_imuse->doCommand(num - 1, &args[1]) : 0;
		break;
	case 123:
		copyPalColor(args[2], args[1]);
		break;
	case 124:
		_saveSound = args[1];
		break;
	default:
		error("o6_kernelSetFunctions: default case %d (param count %d)", args[0], num);
	}
}

// Version 7 gives several of the numbers another meaning: 6 plays a movie here and redraws the
// room in version 6. A case added to one table therefore does not belong in the other by itself.
void KlermEngine_v7::o6_kernelSetFunctions() {
	int args[kKernelArguments];
	const int num = getStackList(args, kKernelArguments);
	switch (args[0]) {
	case 4:
		grabCursor(args[1], args[2], args[3] - args[1], args[4] - args[2]);
		break;
	case 6:
		playMovieOrSequence(args[1]);
		break;
	case 12:
		setCursorFromImg(args[1], (uint)-1, args[2]);
		break;
	case 13:
		derefActor(args[1], "o6_kernelSetFunctions:13")->remapActorPalette(args[2], args[3], args[4], -1);
		break;
	case 14:
		derefActor(args[1], "o6_kernelSetFunctions:14")->remapActorPalette(args[2], args[3], args[4], args[5]);
		break;
	case 15:
		_movieFrameRate = args[1];
		break;
	case 16:
	case 17: {
		// The text is read from the string that a variable names. Without one nothing is shown.
		// The two functions differ just in the last argument.
		const byte *text = getStringAddressVar(VAR_BLAST_TEXT_STRING);
		if (text)
			enqueueBlastText(text, args[3], args[4], (byte)args[2], (byte)args[1], args[0] == 16);
		break;
	}
	case 20:
		break;
	case 107:
		kernelSetActorScale(args[1], args[2]);
		break;
	case 108:
		setShadowPalette(args[1], args[2], args[3], args[4], args[5], args[6]);
		break;
	case 109:
		// The same as 108 with slot 0, so the arguments sit one place earlier.
		setShadowPalette(0, args[1], args[2], args[3], args[4], args[5]);
		break;
	case 114:
		error("o6_kernelSetFunctions: stub114()");
	case 117:
		freezeScripts(kV7KernelFreeze);
		break;
	case 118:
		enqueueObject(args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], 3);
		break;
	case 119:
		enqueueObject(args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], 0);
		break;
	case 124:
		_saveSound = args[1];
		break;
	case 215:
		Common::ConfigManager::instance().set("subtitles", args[1] != 0);
		break;
	default:
		error("o6_kernelSetFunctions: default case %d (param count %d)", args[0], num);
	}
}

// Mode 0 plays the movie named by a script variable; any other mode runs an action sequence, and
// does nothing in games without them.
void KlermEngine_v7::playMovieOrSequence(int mode) {
	// The rate is kept in the member, so a default filled in here holds for later movies until a
	// script sets another.
	if (_movieFrameRate == 0)
		_movieFrameRate = kDefaultMovieRate;
	if (mode == 0) {
		const byte *name = getStringAddressVar(VAR_MOVIE_FILE);
		if (!name)
			error("Assertion failed videoname (%s, %d)", __FILE__, __LINE__);
		if (!strcmp((const char *)name, "sq3.san"))
			_movieFrameRate = kDefaultMovieRate;
		const char *file = (const char *)name;
		// The Macintosh demo of "ft" keeps this movie under a shorter name.
		if (_game.id == GID_FT && _game.platform == Common::kPlatformMacintosh && (_game.features & GF_DEMO) &&
		    !strcmp(file, "jumpgorge.san"))
			file = "jumpgorg.san";
		if (_smushPlayer)
			_smushPlayer->play(file, _movieFrameRate);
		if (_game.id == GID_DIG)
			_skipNextFadeIn = true;
		return;
	}
	// Only "ft" has action sequences.
	if (_game.id != GID_FT || !_insane)
		return;
	_insane->setSmushParams(_movieFrameRate);
	// The flag spans exactly the time runScene() takes, so other code can tell that a sequence is
	// running. It must be cleared again when the scene returns.
	_insaneRunning = true;
	const bool pcDemo = (_game.features & GF_DEMO) && _game.platform == Common::kPlatformPC;
	_insane->runScene(pcDemo ? 232 : 233);
	_insaneRunning = false;
}

} // End of namespace Klerm
