// The opcode set of version 8: the stack machine of versions 6 and 7 with
// 32-bit inline words and variable numbers, a table of its own and the
// handlers whose sub-opcodes changed.

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/object.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/smush/smush_player.h"
#include "engines/klerm/util.h"
#include "sound/mixer.h"

#include <string.h>

namespace Klerm {

// Pairs a handler with its own name as text, so one entry serves both the dispatch and the trace.
// The cast brings the member pointers of this class to the one type the table stores, which lets
// inherited o6_ handlers stand beside the o8_ ones.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v8::x), #x }

namespace {

// The frames a second of the movies the version 8 opcode starts.
const int kVideoSpeed = 12;

// Indexed directly by the opcode byte, so position is meaning: the comment before a row gives the
// opcode of its first entry, and 0x69 is the second of row 68, o8_wait. Adding or dropping an
// entry shifts everything after it. Opcodes without an operation hold o6_invalid, so that any byte
// value finds a handler to call.
const OpcodeEntry kOpcodesV8[256] = {
	/* 00 */ OPCODE(o6_invalid), OPCODE(o6_pushWord), OPCODE(o6_pushWordVar), OPCODE(o6_wordArrayRead),
	/* 04 */ OPCODE(o6_wordArrayIndexedRead), OPCODE(o6_dup), OPCODE(o6_pop), OPCODE(o6_not),
	/* 08 */ OPCODE(o6_eq), OPCODE(o6_neq), OPCODE(o6_gt), OPCODE(o6_lt),
	/* 0C */ OPCODE(o6_le), OPCODE(o6_ge), OPCODE(o6_add), OPCODE(o6_sub),
	/* 10 */ OPCODE(o6_mul), OPCODE(o6_div), OPCODE(o6_land), OPCODE(o6_lor),
	/* 14 */ OPCODE(o6_band), OPCODE(o6_bor), OPCODE(o8_mod), OPCODE(o6_invalid),
	/* 18 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 1C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 20 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 24 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 28 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 2C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 30 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 34 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 38 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 3C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 40 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 44 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 48 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 4C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 50 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 54 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 58 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 5C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 60 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 64 */ OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o6_jump), OPCODE(o6_breakHere),
	/* 68 */ OPCODE(o6_delayFrames), OPCODE(o8_wait), OPCODE(o6_delay), OPCODE(o6_delaySeconds),
	/* 6C */ OPCODE(o6_delayMinutes), OPCODE(o6_writeWordVar), OPCODE(o6_wordVarInc), OPCODE(o6_wordVarDec),
	/* 70 */ OPCODE(o8_dimArray), OPCODE(o6_wordArrayWrite), OPCODE(o6_wordArrayInc), OPCODE(o6_wordArrayDec),
	/* 74 */ OPCODE(o8_dim2dimArray), OPCODE(o6_wordArrayIndexedWrite), OPCODE(o8_arrayOps), OPCODE(o6_invalid),
	/* 78 */ OPCODE(o6_invalid), OPCODE(o6_startScript), OPCODE(o6_startScriptQuick), OPCODE(o6_stopObjectCode),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_jumpToScript), OPCODE(o6_dummy), OPCODE(o6_startObject),
	/* 80 */ OPCODE(o6_stopObjectScript), OPCODE(o6_cutscene), OPCODE(o6_endCutscene), OPCODE(o6_freezeUnfreeze),
	/* 84 */ OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_stopSentence), OPCODE(o6_invalid),
	/* 88 */ OPCODE(o6_invalid), OPCODE(o6_setClass), OPCODE(o6_setState), OPCODE(o6_setOwner),
	/* 8C */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_printActor),
	/* 90 */ OPCODE(o6_printEgo), OPCODE(o6_talkActor), OPCODE(o6_talkEgo), OPCODE(o6_printLine),
	/* 94 */ OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem), OPCODE(o8_blastText),
	/* 98 */ OPCODE(o8_drawObject), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 9C */ OPCODE(o8_cursorCommand), OPCODE(o6_loadRoom), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_walkActorToObj),
	/* A0 */ OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY), OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor),
	/* A4 */ OPCODE(o6_animateActor), OPCODE(o6_doSentence), OPCODE(o6_pickupObject), OPCODE(o6_setBoxFlags),
	/* A8 */ OPCODE(o6_createBoxMatrix), OPCODE(o6_invalid), OPCODE(o8_resourceRoutines), OPCODE(o8_roomOps),
	/* AC */ OPCODE(o8_actorOps), OPCODE(o8_cameraOps), OPCODE(o8_verbOps), OPCODE(o6_startSound),
	/* B0 */ OPCODE(o6_startMusic), OPCODE(o6_stopSound), OPCODE(o6_soundKludge), OPCODE(o8_systemOps),
	/* B4 */ OPCODE(o6_saveRestoreVerbs), OPCODE(o6_setObjectName), OPCODE(o6_getDateTime), OPCODE(o6_drawBox),
	/* B8 */ OPCODE(o6_invalid), OPCODE(o8_startVideo), OPCODE(o8_kernelSetFunctions), OPCODE(o6_invalid),
	/* BC */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C0 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C8 */ OPCODE(o6_startScriptQuick2), OPCODE(o6_startObjectQuick), OPCODE(o6_pickOneOf), OPCODE(o6_pickOneOfDefault),
	/* CC */ OPCODE(o6_invalid), OPCODE(o6_isAnyOf), OPCODE(o6_getRandomNumber), OPCODE(o6_getRandomNumberRange),
	/* D0 */ OPCODE(o6_ifClassOfIs), OPCODE(o6_getState), OPCODE(o6_getOwner), OPCODE(o6_isScriptRunning),
	/* D4 */ OPCODE(o6_invalid), OPCODE(o6_isSoundRunning), OPCODE(o6_abs), OPCODE(o6_invalid),
	/* D8 */ OPCODE(o8_kernelGetFunctions), OPCODE(o6_isActorInBox), OPCODE(o6_getVerbEntrypoint), OPCODE(o6_getActorFromXY),
	/* DC */ OPCODE(o6_findObject), OPCODE(o6_getVerbFromXY), OPCODE(o6_invalid), OPCODE(o6_findInventory),
	/* E0 */ OPCODE(o6_getInventoryCount), OPCODE(o6_getAnimateVariable), OPCODE(o6_getActorRoom), OPCODE(o6_getActorWalkBox),
	/* E4 */ OPCODE(o6_getActorMoving), OPCODE(o6_getActorCostume), OPCODE(o6_getActorScaleX), OPCODE(o6_getActorLayer),
	/* E8 */ OPCODE(o6_getActorElevation), OPCODE(o6_getActorWidth), OPCODE(o6_getObjectNewDir), OPCODE(o6_getObjectX),
	/* EC */ OPCODE(o6_getObjectY), OPCODE(o8_getActorChore), OPCODE(o6_distObjectObject), OPCODE(o6_distPtPt),
	/* F0 */ OPCODE(o8_getObjectImageX), OPCODE(o8_getObjectImageY), OPCODE(o8_getObjectImageWidth), OPCODE(o8_getObjectImageHeight),
	/* F4 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o8_getStringWidth), OPCODE(o8_getActorZPlane),
	/* F8 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* FC */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// The classes of version 8's 32-bit variable numbers.
const uint32 kV8BitVariable = 0x80000000, kV8LocalVariable = 0x40000000, kV8ClassBits = 0xF0000000;
// An inclusive bound: local variables run from 0 to 25, 26 for a script.
const int kV8LastLocalVariable = 25;

// o8_cameraOps's sub-opcodes.
enum {
	kV8CameraFreeze = 0x32,
	kV8CameraUnfreeze = 0x33
};

// o8_cursorCommand's sub-opcodes.
enum {
	kV8CursorOn = 0xDC,
	kV8CursorOff = 0xDD,
	kV8CursorSoftOn = 0xDE,
	kV8CursorSoftOff = 0xDF,
	kV8UserPutOn = 0xE0,
	kV8UserPutOff = 0xE1,
	kV8UserPutSoftOn = 0xE2,
	kV8UserPutSoftOff = 0xE3,
	kV8CursorImage = 0xE4,
	kV8CursorHotspot = 0xE5,
	kV8CursorTransparency = 0xE6,
	kV8CursorCharset = 0xE7,
	kV8CursorCharsetColors = 0xE8,
	kV8CursorWarp = 0xE9
};
const int kV8MaxCharsetColors = 4;

// o8_resourceRoutines's sub-opcodes; the locks, unlocks and usage
// counters come in the order costume, room, script, sound.
enum {
	kV8ResLoadCharset = 0x3C,
	kV8ResLoadCostume = 0x3D,
	kV8ResLoadObject = 0x3E,
	kV8ResLoadRoom = 0x3F,
	kV8ResLoadScript = 0x40,
	kV8ResLoadSound = 0x41,
	// Twelve codes follow from here in three groups of four: 0x42 to 0x45 lock, 0x46 to 0x49
	// unlock and 0x4A to 0x4D set the usage counter.
	kV8ResLockCostume = 0x42,
	kV8ResLastCounter = 0x4D
};
// Indexed by the place of a sub-opcode within its group of four, so the order must stay that of
// the sub-opcodes.
const int kV8ResourceTypes[] = {rtCostume, rtRoom, rtScript, rtSound};
// The usage counter after which a resource may soon be thrown out.
const int kV8SoonExpired = 127;

// o8_roomOps's sub-opcodes.
enum {
	kV8RoomPalColor = 0x52,
	kV8RoomEffects = 0x57,
	kV8RoomDarken = 0x58,
	kV8RoomPalManipulate = 0x59,
	kV8RoomPalette = 0x5C,
	kV8RoomSaveGame = 0x5D,
	kV8RoomLoadGame = 0x5E,
	kV8RoomPaletteHSL = 0x5F
};
// The slot of the room operations' temporary saves.
const int kV8TemporarySaveSlot = 1;

// o8_verbOps's sub-opcodes: those of its own, then for each from 0x97 on
// the version-6 sub-opcode of the same operation (0 where there is none).
enum {
	kV8VerbCurrent = 0x96,
	kV8VerbFirstShared = 0x97,
	kV8VerbNew = 0x97,
	// The first code past kV8VerbOpsOfVersion6, whose 15 entries cover 0x97 to 0xA5. A longer
	// table would overlap this and the next one.
	kV8VerbCharset = 0xA6,
	kV8VerbLineSpacing = 0xA7
};
// An entry's place is its sub-opcode minus 0x97: 0x9A is entry 3, which gives 128. The entry for
// 0x97 holds the place of kV8VerbNew, which o8_verbOps carries out itself.
const byte kV8VerbOpsOfVersion6[] = {
	132, 131, 125, 128, 129, 130, 126, 127,  // new, delete, name, at, on, off, colour, highlight
	0, 133, 134, 135, 139, 137, 136          // -, dim colour, dim, key, image in room, name string, centre
};
// The current-verb operation of version 6.
const int kV6VerbCurrent = 196;

// o8_dimArray's and o8_dim2dimArray's sub-opcodes.
enum {
	kV8DimInt = 10,
	kV8DimString = 11,
	kV8DimFree = 12
};

// o8_arrayOps's sub-opcodes.
enum {
	kV8ArrayAssignString = 20,
	kV8ArrayAssignIntList = 21,
	kV8ArrayAssign2DimList = 22
};

// The most values o8_arrayOps takes for one list assignment; it sizes the buffer and is the limit
// handed to getStackList.
const int kV8ListItems = 128;

// decodeParseString's sub-opcodes of version 8.
enum {
	kV8TextLoadDefault = 200,
	kV8TextSaveDefault = 201,
	kV8TextAt = 202,
	kV8TextColor = 203,
	kV8TextCenter = 204,
	kV8TextCharset = 205,
	kV8TextLeft = 206,
	kV8TextOverhead = 207,
	kV8TextNoTalkAnim = 208,
	kV8TextMessage = 209,
	kV8TextWrap = 210
};

const int kBlastTextSlot = 4;

} // End of anonymous namespace

// Must run before executeOpcode and getOpcodeName, which both index _opcodes without testing that
// it is set.
void KlermEngine_v8::setupOpcodes() {
	_opcodes = kOpcodesV8;
}

// The index needs no range check: a byte cannot exceed 255 and the table has 256 entries.
void KlermEngine_v8::executeOpcode(byte i) {
	const OpcodeProc proc = _opcodes[i].proc;
	(this->*proc)();
}

const char *KlermEngine_v8::getOpcodeName(byte i) {
	return _opcodes[i].desc;
}

// An inline word takes four bytes of the script here. The cast keeps the bits, so a variable
// number with its top bit set, such as 0x80000005, turns negative as an int and becomes the same
// number again when passed to readVar or writeVar as a uint.
int KlermEngine_v8::fetchScriptWord() {
	return (int)fetchScriptDWord();
}

int KlermEngine_v8::fetchScriptWordSigned() {
	return fetchScriptDWordSigned();
}

// The top four bits of the number choose the storage: none set means a global variable, the
// highest a bit variable, the next a local one. The rest is the index, which is range-checked
// before the access.
int KlermEngine_v8::readVar(uint var) {
	debugChannelMessage(kDebugVars, "readvar(%d)", var);
	if (!(var & kV8ClassBits)) {
		checkRange(0, var, _numVariables - 1, "variable");
		return _klermVars[var];
	}
	// Tested before the local class, so a number with both bits set counts as a bit variable. Just
	// the top bit is cleared here: other class bits stay in the index and reach the range check,
	// as 0xC0000005 does with 0x40000005.
	if (var & kV8BitVariable) {
		var &= ~kV8BitVariable;
		checkRange(0, var, _numBitVariables - 1, "bit variable (reading)");
		// Eight variables share a byte, lowest bit first: 0x8000000A is bit variable 10, found in
		// byte 1 at bit 2. The result is 0 or 1.
		return (_bitVars[var >> 3] >> (var & 7)) & 1;
	}
	if (var & kV8LocalVariable) {
		// Clears the whole class nibble, so 0x50000003 names local variable 3 just as 0x40000003
		// does.
		var &= ~kV8ClassBits;
		checkRange(0, var, kV8LastLocalVariable, "local variable (reading)");
		// Locals are kept by script slot: the same number reaches another cell when _currentScript
		// changes.
		return vm_localvar[_currentScript][var];
	}
	// Reached by numbers whose class bits are among the lower two of the four, such as 0x10000000.
	error("Illegal varbits (r)");
}

// Decodes the number in the same order as readVar; the two must change together, or a value would
// be written to one place and read from another.
void KlermEngine_v8::writeVar(uint var, int value) {
	debugChannelMessage(kDebugVars, "writeVar(%d, %d)", var, value);
	if (!(var & kV8ClassBits)) {
		checkRange(0, var, _numVariables - 1, "variable (writing)");
		// Globals are stored through storeGlobalVar, while readVar takes them straight from
		// _klermVars.
		storeGlobalVar(var, value);
		return;
	}
	if (var & kV8BitVariable) {
		var &= ~kV8BitVariable;
		checkRange(0, var, _numBitVariables - 1, "bit variable (writing)");
		// A bit keeps just zero or not zero: after writing 5, readVar gives 1.
		if (value)
			_bitVars[var >> 3] |= (byte)(1 << (var & 7));
		else
			_bitVars[var >> 3] &= (byte)~(1 << (var & 7));
		return;
	}
	if (var & kV8LocalVariable) {
		var &= ~kV8ClassBits;
		checkRange(0, var, kV8LastLocalVariable, "local variable (writing)");
		vm_localvar[_currentScript][var] = value;
		return;
	}
	error("Illegal varbits (w)");
}

// Handles one sub-opcode for text slot m. The settings stay in the slot between calls, so a script
// builds up position, colour and style over several opcodes before the one that carries the
// message. A nonzero n says that an actor number lies on the stack when the defaults are loaded.
void KlermEngine_v8::decodeParseString(int m, int n) {
	TextSlot &slot = _textSlots[m];
	const int code = fetchScriptByte();
	switch (code) {
	case kV8TextLoadDefault:
		slot.loadDefault();
		// With n at 0, as o8_blastText passes it, no actor was pushed and the stack must be left
		// alone.
		if (n)
			_printActor = pop();
		break;
	case kV8TextSaveDefault:
		slot.saveDefault();
		break;
	case kV8TextAt:
		// The script pushes x and then y, so y comes off first. A fixed position also ends the
		// placing over an actor's head.
		slot.ypos = pop();
		slot.xpos = pop();
		slot.overhead = false;
		break;
	case kV8TextColor:
		slot.color = pop();
		break;
	case kV8TextCenter:
		slot.center = true;
		slot.overhead = false;
		break;
	case kV8TextCharset:
		slot.charset = pop();
		break;
	case kV8TextLeft:
		slot.overhead = false;
		slot.wrapping = false;
		break;
	case kV8TextOverhead:
		// Text over the head brings the talk animation back, so kV8TextNoTalkAnim has to come
		// after this sub-opcode to have an effect.
		slot.overhead = true;
		slot.noTalkAnim = false;
		break;
	case kV8TextNoTalkAnim:
		slot.noTalkAnim = true;
		break;
	case kV8TextMessage: {
		// The text lies in the script itself, right behind the sub-opcode. Its length plus one for
		// the terminator is stepped over afterwards; otherwise the interpreter would run the
		// characters as opcodes.
		const int len = messageLength(0);
		printString(m, _scriptPointer);
		_scriptPointer += len + 1;
		break;
	}
	case kV8TextWrap:
		slot.wrapping = true;
		slot.overhead = false;
		break;
	default:
		error("decodeParseString: default case 0x%x", code);
	}
}

void KlermEngine_v8::o8_mod() {
	// The divisor was pushed last: 17 and then 5 gives 2, and -7 and then 3 gives -1. A divisor of
	// -1 is answered with 0, its true remainder, without dividing, because the lowest int divided
	// by -1 overflows.
	const int b = pop(), a = pop();
	// The remainder takes the sign of a; nothing divides by 0.
	push(b == 0 || b == -1 ? 0 : a % b);
}

// Works on a text slot of its own, so its settings do not disturb those of the other slots, and
// passes 0 because no actor number is on the stack.
void KlermEngine_v8::o8_blastText() {
	decodeParseString(kBlastTextSlot, 0);
}

void KlermEngine_v8::o8_dimArray() {
	// The sub-opcode is a single byte and the array's variable number a 32-bit inline word; the
	// size comes from the stack. Freeing takes no size and so pops nothing.
	const int code = fetchScriptByte();
	const int array = fetchScriptWord();
	switch (code) {
	case kV8DimInt:
		defineArray(array, kIntArray, 0, pop());
		break;
	case kV8DimString:
		defineArray(array, kStringArray, 0, pop());
		break;
	case kV8DimFree:
		nukeArray(array);
		break;
	default:
		error("o8_dimArray: default case 0x%x", code);
	}
}

void KlermEngine_v8::o8_dim2dimArray() {
	const int code = fetchScriptByte();
	const int array = fetchScriptWord();
	// Dealt with before the two sizes are popped, since freeing has none on the stack.
	if (code == kV8DimFree) {
		nukeArray(array);
		return;
	}
	if (code != kV8DimInt && code != kV8DimString)
		error("o8_dim2dimArray: default case 0x%x", code);
	// The size on top of the stack is the one handed to defineArray last; swapping the two pops
	// would exchange rows and columns.
	const int dim1 = pop();
	const int dim2 = pop();
	defineArray(array, code == kV8DimInt ? kIntArray : kStringArray, dim2, dim1);
}

void KlermEngine_v8::o8_arrayOps() {
	const int code = fetchScriptByte();
	const int array = fetchScriptWord();
	switch (code) {
	case kV8ArrayAssignString:
		assignArrayString(array);
		break;
	case kV8ArrayAssignIntList: {
		// The start index lies above the list, so it must come off before getStackList takes the
		// values.
		const int base = pop();
		int list[kV8ListItems];
		const int count = getStackList(list, kV8ListItems);
		// An array that exists keeps its contents and size, and the values overwrite part of it. A
		// missing one is defined first: a start of 2 with three values defines it with 5 and then
		// fills elements 2, 3 and 4.
		if (!lookUpArray(array))
			defineArray(array, kIntArray, 0, base + count);
		for (int i = 0; i < count; i++)
			writeArray(array, 0, base + i, list[i]);
		break;
	}
	case kV8ArrayAssign2DimList:
		assignArrayRow(array);
		break;
	default:
		error("o8_arrayOps: default case 0x%x (array %d)", code, array);
	}
}

namespace {

// o8_wait's sub-opcodes and version 6's of the same waits.
const struct V8Wait {
	// The pairs are searched, not indexed, because the version-6 numbers jump from 171 to 226 and
	// then to 232.
	byte v8, v6;
} kV8Waits[] = {{30, 168}, {31, 169}, {32, 170}, {33, 171}, {34, 226}, {35, 232}};

// The sub-opcodes of o8_systemOps.
enum {
	kV8SystemRestart = 40,
	kV8SystemQuit = 41
};

// An actor that is forced onto no plane of its own takes its box's.
const int kV8ZPlaneFromBox = 100;

} // End of anonymous namespace

// Translates the sub-opcode and leaves the waiting to waitFor, so 34 becomes 226. The texts name
// this opcode for the waits on an actor, an animation and a turn.
void KlermEngine_v8::o8_wait() {
	const int code = fetchScriptByte();
	for (const V8Wait &w : kV8Waits) {
		if (w.v8 == code) {
			waitFor(w.v6, "o8_wait:SO_WAIT_FOR_ACTOR", "o8_wait:SO_WAIT_FOR_ANIMATION", "o8_wait:SO_WAIT_FOR_TURN");
			return;
		}
	}
	error("o8_wait: default case 0x%x", code);
}

void KlermEngine_v8::o8_systemOps() {
	const int code = fetchScriptByte();
	switch (code) {
	case kV8SystemRestart:
		restart();
		break;
	case kV8SystemQuit:
		quitGame();
		break;
	default:
		error("o8_systemOps: invalid case 0x%x", code);
	}
}

void KlermEngine_v8::o8_startVideo() {
	// The movie's name stands inline in the script. It is measured first and stepped over even
	// when there is no player, so that execution goes on at the next opcode.
	const int len = messageLength(0);
	if (_smushPlayer)
		_smushPlayer->play((const char *)_scriptPointer, kVideoSpeed);
	_scriptPointer += len + 1;
}

void KlermEngine_v8::o8_getActorChore() {
	push(derefActor(pop(), "o8_getActorChore")->_currentAnim);
}

// Pushes the plane forced on the actor or, when that is the from-the-box value, the mask of the
// box it stands in, capped at the last plane there is. With four planes a mask of 5 gives 3. A
// forced plane is pushed as it is, without the cap.
void KlermEngine_v8::o8_getActorZPlane() {
	const Actor *a = derefActor(pop(), "o8_getActorZPlane");
	int z = a->_forcedZPlane;
	if (z == kV8ZPlaneFromBox)
		z = MIN(getBoxMask(a->_currentBox), (int)_gdi->_numZBuffer - 1);
	push(z);
}

// This and the next three getters differ just in the field of the object's record they ask for: 0
// is x, 1 is y, 2 is the width and 3 the height.
void KlermEngine_v8::o8_getObjectImageX() {
	push(objectRecordField(pop(), 0));
}

void KlermEngine_v8::o8_getObjectImageY() {
	push(objectRecordField(pop(), 1));
}

void KlermEngine_v8::o8_getObjectImageWidth() {
	push(objectRecordField(pop(), 2));
}

void KlermEngine_v8::o8_getObjectImageHeight() {
	push(objectRecordField(pop(), 3));
}

void KlermEngine_v8::o8_cameraOps() {
	// The byte must be read although nothing is done with it, or it would run as the next opcode.
	const int code = fetchScriptByte();
	// Freezing and unfreezing the camera change nothing in version 8.
	if (code != kV8CameraFreeze && code != kV8CameraUnfreeze)
		error("o8_cameraOps: default case 0x%x", code);
}

void KlermEngine_v8::o8_drawObject() {
	// The script pushes object, x, y and state in that order, so they come off in reverse.
	const int state = pop();
	const int y = pop();
	const int x = pop();
	const int obj = pop();
	setObjectState(obj, state, x, y);
}

void KlermEngine_v8::o8_getStringWidth() {
	// The charset comes from the stack, while the text follows the opcode inline.
	const int charset = pop();
	const int len = messageLength(0);
	byte text[kTranslationBufferSize];
	// The text is translated before it is measured, so that the width is that of the words shown
	// to the player. The length passed includes the terminator.
	translateText(_scriptPointer, len + 1, text, sizeof(text));
	_scriptPointer += len + 1;
	// The renderer is shared with the drawing of text, so its charset is put back after measuring;
	// left changed, later text would come out in the wrong one.
	const int oldID = _charsetRenderer->getCurID();
	_charsetRenderer->setCurID(charset);
	const int width = _charsetRenderer->getStringWidth(0, text);
	_charsetRenderer->setCurID(oldID);
	push(width);
}

void KlermEngine_v8::o8_cursorCommand() {
	const int code = fetchScriptByte();
	switch (code) {
	case kV8CursorOn:
	case kV8CursorOff:
		// On and off set the state to 1 or 0, whatever the soft forms had counted up before.
		_cursorState = code == kV8CursorOn;
		verbMouseOver(0);
		break;
	case kV8CursorSoftOn:
	case kV8CursorSoftOff:
		// The soft forms count, so they can be nested: from 1, two soft offs lead to -1 and it
		// takes two soft ons to be back at 1.
		_cursorState += code == kV8CursorSoftOn ? 1 : -1;
		verbMouseOver(0);
		break;
	case kV8UserPutOn:
	case kV8UserPutOff:
		_userPut = code == kV8UserPutOn;
		break;
	case kV8UserPutSoftOn:
	case kV8UserPutSoftOff:
		_userPut += code == kV8UserPutSoftOn ? 1 : -1;
		break;
	case kV8CursorImage: {
		// The image index was pushed after the object number.
		const int index = pop();
		const int obj = pop();
		setCursorFromImg(obj, getObjectRoom(obj), index);
		break;
	}
	case kV8CursorHotspot: {
		// y is popped into a variable first because C++ does not fix the order in which arguments
		// are evaluated; two pops inside the call could swap x and y.
		const int y = pop();
		setCursorHotspot(pop(), y);
		break;
	}
	case kV8CursorTransparency:
		setCursorTransparency(pop());
		break;
	case kV8CursorCharset:
		// Changes the stored default of slot 0 and leaves alone the slot's current charset, the
		// one that kV8TextCharset sets.
		_textSlots[0]._default.charset = pop();
		break;
	case kV8CursorCharsetColors: {
		int colors[kV8MaxCharsetColors];
		// The colours are taken off the stack to keep it balanced; nothing uses them here.
		getStackList(colors, ARRAYSIZE(colors));
		break;
	}
	case kV8CursorWarp: {
		const int y = pop();
		_system->warpMouse(pop(), y);
		break;
	}
	default:
		error("o8_cursorCommand: default case 0x%x", code);
	}
	// Scripts see both states through variables, which are refreshed after whichever sub-opcode
	// ran, so that they agree with the engine's own counters.
	VAR(VAR_CURSORSTATE) = _cursorState;
	VAR(VAR_USERPUT) = _userPut;
}

void KlermEngine_v8::o8_resourceRoutines() {
	const int code = fetchScriptByte();
	// Popped before the sub-opcode is looked at, since each form carries a number, even loading a
	// charset, which does nothing else.
	const int n = pop();
	switch (code) {
	case kV8ResLoadCharset:
		break;
	case kV8ResLoadCostume:
		ensureResourceLoaded(rtCostume, n);
		break;
	case kV8ResLoadObject:
		loadFlObject(n, getObjectRoom(n));
		break;
	case kV8ResLoadRoom:
		ensureResourceLoaded(rtRoom, n);
		break;
	case kV8ResLoadScript:
		ensureResourceLoaded(rtScript, n);
		break;
	case kV8ResLoadSound:
		ensureResourceLoaded(rtSound, n);
		break;
	default: {
		if (code < kV8ResLockCostume || code > kV8ResLastCounter)
			error("o8_resourceRoutines: default case 0x%x", code);
		// The remainder picks the type and the quotient below picks the operation: 0x47 is 5 past
		// the first lock, so 5 % 4 = 1 is the room and 5 / 4 = 1 the unlock.
		const int type = kV8ResourceTypes[(code - kV8ResLockCostume) % 4];
		// A resource that does not pass the check is skipped, and the script goes on.
		if (!_res->validateResource("o8_resourceRoutines", type, n))
			break;
		switch ((code - kV8ResLockCostume) / 4) {
		case 0:
			_res->lock(type, n);
			break;
		case 1:
			_res->unlock(type, n);
			break;
		default:
			// The third group, 0x4A to 0x4D. It leaves the resource in memory for now and just
			// marks it as old.
			_res->setResourceCounter(type, n, kV8SoonExpired);
			break;
		}
	}
	}
}

void KlermEngine_v8::o8_roomOps() {
	const int code = fetchScriptByte();
	switch (code) {
	case kV8RoomPalColor: {
		// The palette index is on top, with blue, green and red below it, so the red value is the
		// one left for the pop inside the call.
		const int index = pop();
		const int b = pop();
		const int g = pop();
		setPalColor(index, pop(), g, b);
		break;
	}
	case kV8RoomEffects:
		setRoomEffects(pop());
		break;
	case kV8RoomDarken:
	case kV8RoomPaletteHSL: {
		// Darkening and the HSL change take the same five values: three amounts, then the first
		// and last colour of the range, with the last on top.
		const int last = pop();
		const int first = pop();
		const int c = pop();
		const int b = pop();
		const int a = pop();
		if (code == kV8RoomDarken)
			darkenPalette(a, b, c, first, last);
		else
			adjustPaletteHSL(a, b, c, first, last);
		break;
	}
	case kV8RoomPalManipulate: {
		const int time = pop();
		const int last = pop();
		const int first = pop();
		palManipulateInit(pop(), first, last, time);
		break;
	}
	case kV8RoomPalette:
		setCurrentPalette(pop());
		break;
	case kV8RoomSaveGame:
		// The script's own temporary save keeps no sound state.
		_saveSound = 0;
		// This just files a request; nothing is saved inside the opcode. A request of 1 stands for
		// a save and 2 for a load.
		_saveLoadSlot = kV8TemporarySaveSlot;
		_saveLoadRequest = 1;
		_saveLoadTemporary = true;
		break;
	case kV8RoomLoadGame:
		// Popped before the test below, so that the stack stays balanced even when the load is not
		// filed.
		_saveSound = pop();
		// A request already waiting is kept: a load that comes while a save is pending does not
		// replace it.
		if (!_saveLoadRequest) {
			_saveLoadSlot = kV8TemporarySaveSlot;
			_saveLoadRequest = 2;
			_saveLoadTemporary = true;
		}
		break;
	default:
		error("o8_roomOps: default case 0x%x", code);
	}
}

void KlermEngine_v8::o8_verbOps() {
	const int code = fetchScriptByte();
	// Must come before the slot check, because this is the operation that chooses the slot: a
	// script has to be able to name a verb while no valid one is current.
	if (code == kV8VerbCurrent) {
		verbOperation(kV6VerbCurrent);
		return;
	}
	// What follows works on the verb chosen earlier, and the slot serves as an index into _verbs.
	// Slot 0 is accepted.
	if (_curVerbSlot < 0 || _curVerbSlot >= _numVerbs)
		error("Assertion failed 0 <= _curVerbSlot && _curVerbSlot < _numVerbs");
	switch (code) {
	case kV8VerbCharset:
		_verbs[_curVerbSlot].charset = pop();
		return;
	case kV8VerbLineSpacing:
		// One value for the whole engine, unlike the charset above, which belongs to the verb.
		_verbLineSpacing = pop();
		return;
	case kV8VerbNew:
		// The slot chosen by the current-verb operation stays the verb's,
		// whatever became of its save id since.
		_curVerbSlot = makeNewVerb(_curVerbSlot, _curVerb);
		return;
	default:
		break;
	}
	// 0x98 gives index 1 and so version 6's 131. Codes below 0x97 give a negative index, and 0x9F
	// finds the 0 of entry 8; both end in the error.
	const int index = code - kV8VerbFirstShared;
	if (index < 0 || index >= (int)ARRAYSIZE(kV8VerbOpsOfVersion6) || !kV8VerbOpsOfVersion6[index])
		error("o8_verbops: default case 0x%x", code);
	verbOperation(kV8VerbOpsOfVersion6[index]);
}

namespace {

// o8_actorOps's sub-opcodes of its own; from 0x64 on, every other is the
// version-6 sub-opcode of the same operation (0 where there is none).
enum {
	kV8ActorFirst = 0x64,
	kV8ActorName = 0x71,
	kV8ActorZClip = 0x75,
	kV8ActorCurrent = 0x7A,
	// The first code past kV8ActorOpsOfVersion6, whose 35 entries cover 0x64 to 0x86.
	kV8ActorTalkVolume = 0x87,
	kV8ActorTalkFrequency = 0x88,
	kV8ActorTalkPan = 0x89
};
// Indexed by the sub-opcode minus 0x64. The zeros at 17 and 22 stand for kV8ActorZClip and
// kV8ActorCurrent, which o8_actorOps handles before it looks here; the one at entry 2, sub-opcode
// 0x66, leads to the error.
const byte kV8ActorOpsOfVersion6[] = {
	76, 77, 0, 85, 89, 80, 79, 81,     // costume, walk speed, -, default frames, init, talk, walk, stand frames
	97, 83, 84, 86, 87, 88, 91, 92,    // animation speed, init, elevation, palette, talk colour, name, width, scale
	93, 0, 95, 96, 98, 99, 0, 198,     // no z-clip, z-clip, ignore and follow boxes, shadow, talk position, -, variable
	215, 216, 217, 227, 229, 230, 231, // ignore turns on, off, new, layer, stand, direction, turn to
	228, 235, 233, 234                 // walk script, talk script, freeze, unfreeze
};
// The z-clip value that means "from the box".
const int kV8ZClipFromBoxValue = 255;

} // End of anonymous namespace

// The actor is chosen by one sub-opcode and kept in _curActor, and the calls that follow work on
// it until another is chosen.
void KlermEngine_v8::o8_actorOps() {
	const int code = fetchScriptByte();
	// Comes before the actor is looked up, so that a script can move on from an actor number that
	// is not valid.
	if (code == kV8ActorCurrent) {
		_curActor = pop();
		return;
	}
	Actor *a = derefActorSafe(_curActor, "o8_actorOps");
	if (!a) {
		// The name's text follows the opcode: it is passed over, not run.
		if (code == kV8ActorName)
			_scriptPointer += messageLength(0) + 1;
		return;
	}
	switch (code) {
	case kV8ActorZClip: {
		// Cut to a byte first, so that -1 counts as 255 too. That value is stored as 100, which
		// o8_getActorZPlane takes to mean the box's plane; 3 is stored as 3.
		const byte z = (byte)pop();
		a->_forcedZPlane = z == kV8ZClipFromBoxValue ? kV8ZPlaneFromBox : z;
		return;
	}
	case kV8ActorTalkVolume:
		a->_speechVolume = (byte)pop();
		return;
	case kV8ActorTalkFrequency:
		a->_speechFrequency = pop();
		return;
	case kV8ActorTalkPan:
		a->_speechPan = (byte)pop();
		return;
	default:
		break;
	}
	// The tests run from left to right, so the table is read only once the index is known to be in
	// range, and actorOperation gets no 0. 0x6B gives index 7 and so 81, the stand frames. An
	// operation that actorOperation turns down ends in the same error.
	const int index = code - kV8ActorFirst;
	if (index < 0 || index >= (int)ARRAYSIZE(kV8ActorOpsOfVersion6) || !kV8ActorOpsOfVersion6[index] ||
	    !actorOperation(a, kV8ActorOpsOfVersion6[index]))
		error("o8_actorOps: default case 0x%x", code);
}

// The kernel functions.

namespace {

// Room for the function number and its arguments together, shared by both kernel opcodes.
const int kV8KernelArguments = 30;

// The registry the game's options screen reads: names, and the
// configuration keys that answer them.
const struct RegistryVolume {
	const char *name, *key;
} kRegistryVolumes[] = {{"SFX Volume", "sfx_volume"}, {"Voice Volume", "speech_volume"}, {"Music Volume", "music_volume"}};
const struct RegistrySwitch {
	const char *name, *key;
} kRegistrySwitches[] = {{"Text Status", "subtitles"}, {"Object Names", "object_labels"}};
const int kSaveLoadPage = 14;
const int kRegistryUnknown = -1;

// The length of a save slot's description in a string array: its header
// counts two bytes more, the resource eight.
const int kDescriptionRowExtra = 2, kDescriptionResourceExtra = 8;

// Text of a string array for the trace messages.
const char *arrayText(const byte *text) {
	// A missing string becomes an empty one, because neither %s nor strcmp may be given a null
	// pointer.
	return text ? (const char *)text : "";
}

} // End of anonymous namespace

// Turns a script's object number into the index under which its floating-object resource is locked
// and unlocked. The object must be among those loaded, or the game stops with an error.
int KlermEngine_v8::floatingObjectIndex(int obj) {
	const int i = getObjectIndex(obj);
	if (i == -1)
		error("Assertion failed objidx != -1 (%s, %d)", __FILE__, __LINE__);
	return _objs[i].flObjectIndex;
}

void KlermEngine_v8::putSaveDescription(int slot, int array) {
	char description[kSaveDescriptionSize];
	// Without a name for the slot the array keeps its former contents.
	if (!getSavegameName(slot, description))
		return;
	// Array 0 is refused along with numbers past the end.
	checkRange(1, array, _numArray - 1, "o8_kernelSetFunctions: string array");
	const int len = (int)strlen(description);
	// The old string is dropped first, because the new one needs a resource of its own length.
	_res->nukeResource(rtString, array);
	byte *ptr = _res->createResource(rtString, array, len + kDescriptionResourceExtra);
	// The header is written by hand as three little-endian words: a size, the array type and 1. A
	// description of 4 characters gets a 12-byte resource and a first word of 6. The text is then
	// copied with its terminator, so it can be read back as a C string.
	WRITE_LE_UINT16(ptr, (uint16)(len + kDescriptionRowExtra));
	WRITE_LE_UINT16(ptr + 2, (uint16)kStringArray);
	WRITE_LE_UINT16(ptr + 4, 1);
	memcpy(ptr + kArrayHeaderSize, description, len + 1);
}

void KlermEngine_v8::o8_kernelSetFunctions() {
	int args[kV8KernelArguments];
	// The first value of the list is the function's number and the rest are its arguments. The
	// whole list leaves the stack here, so cases that do nothing still leave it balanced.
	const int len = getStackList(args, kV8KernelArguments);
	switch (args[0]) {
	case 11:
	case 12: {
		// Scripts give an object number, but the locks are kept by floating-object index.
		const int fl = floatingObjectIndex(args[1]);
		if (args[0] == 11)
			_res->lock(rtFlObject, fl);
		else
			_res->unlock(rtFlObject, fl);
		break;
	}
	case 13:
		// The same call as for function 14, with -1 where that one passes a fifth argument from
		// the script.
		derefActor(args[1], "o8_kernelSetFunctions:remapCostume")->remapActorPalette(args[2], args[3], args[4], -1);
		break;
	case 14:
		derefActor(args[1], "o8_kernelSetFunctions:remapCostumeInsert")
		    ->remapActorPalette(args[2], args[3], args[4], args[5]);
		break;
	// Accepted without effect; without these cases the scripts that call them would stop with an
	// error.
	case 15:
	case 22:
		break;
	case 20:
		setBoxScaleSlot(args[1], args[2]);
		break;
	case 21:
		setScaleSlot(args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
		break;
	case 23: {
		// The animation is started first, and then one limb is moved to the given frame of it.
		Actor *a = derefActor(args[1], "o8_kernelSetFunctions:setActorChoreLimbFrame");
		a->startAnim(args[2]);
		a->animateLimb(args[3], args[4]);
		break;
	}
	case 24:
		clearBlastTexts();
		break;
	case 25:
		putSaveDescription(args[1], args[2]);
		break;
	case 26:
		// Saving is the main menu's: the scripts' request is only traced.
		debug(0, "o8_kernelSetFunctions: saveGame(%d, %s)", args[1], arrayText(getStringAddress(args[2])));
		break;
	case 27:
		requestLoad(args[1]);
		break;
	case 28:
		debug(0, "o8_kernelSetFunctions: saveGameStampScreenshot(%d, %d, %d, %d, %d, %d)", args[1], args[2], args[3],
		      args[4], args[5], args[6]);
		break;
	case 29:
		_keyScriptKey = args[1];
		_keyScriptNumber = args[2];
		break;
	case 30:
		killAllScriptsExceptCurrent();
		break;
	case 31:
		debug(0, "o8_kernelSetFunctions: stopAllVideo()");
		break;
	case 32:
		// The value is traced and not stored: readRegistryValue goes on answering from the
		// configuration.
		debug(1, "o8_kernelSetFunctions: writeRegistryValue(%s, %d)", arrayText(getStringAddress(args[1])), args[2]);
		break;
	case 33:
		debug(0, "o8_kernelSetFunctions: paletteSetIntensity(%d, %d)", args[1], args[2]);
		break;
	case 34:
		if (Common::ConfigManager::instance().getBool("confirm_exit"))
			confirmExitDialog();
		else
			_quitFlag = 1;
		break;
	case 108:
		setShadowPalette(args[1], args[2], args[3], args[4], args[5], args[6]);
		break;
	// The same as 108 for shadow palette 0; with no palette number in the list, the other
	// arguments sit one place earlier.
	case 109:
		setShadowPalette(0, args[1], args[2], args[3], args[4], args[5]);
		break;
	case 118:
	case 119:
		// Both functions pass the same eight arguments and differ in the last value, 3 for 118 and
		// 0 for 119.
		enqueueObject(args[1], args[2], args[3], args[4], args[5], args[6], args[7], args[8], args[0] == 118 ? 3 : 0);
		break;
	default:
		error("o8_kernelSetFunctions: default case 0x%x (len = %d)", args[0], len);
	}
}

int KlermEngine_v8::blastObjectAt(int x, int y) {
	// Brings the point into the coordinates of the queued rectangles: x gains the camera's offset
	// within an 8-pixel strip, y the top of the screen. With the camera at 325 the offset is 5, so
	// x 100 becomes 105.
	const int px = x + (camera._cur.x & 7), py = y + _screenTop;
	// Runs from the newest entry back, so where objects overlap the one queued last is found. Left
	// and top edges belong to a rectangle, right and bottom ones do not, and untouchable objects
	// let the search go on to those below. With no hit the answer is 0.
	for (int i = _blastObjectQueuePos - 1; i >= 0; i--) {
		const BlastObject &b = _blastObjectQueue[i];
		if (px >= b.rect.left && px < b.rect.right && py >= b.rect.top && py < b.rect.bottom &&
		    !getClass(b.number, kUntouchableClass))
			return b.number;
	}
	return 0;
}

int KlermEngine_v8::readRegistryValue(const char *name) {
	const Common::ConfigManager &config = Common::ConfigManager::instance();
	int value = kRegistryUnknown;
	for (const RegistryVolume &v : kRegistryVolumes) {
		// The configured volume is halved for the script, rounding down, so 255 becomes 127; the
		// mixer volumes in o8_kernelGetFunctions are halved in the same way.
		if (!strcmp(name, v.name))
			value = config.getInt(v.key) / 2;
	}
	for (const RegistrySwitch &r : kRegistrySwitches) {
		if (!strcmp(name, r.name))
			value = config.getBool(r.key) ? 1 : 0;
	}
	// A fixed answer that no configuration key stands behind.
	if (!strcmp(name, "Saveload Page"))
		value = kSaveLoadPage;
	debug(1, "o8_kernelGetFunctions: readRegistryValue(%s)", name);
	return value;
}

int KlermEngine_v8::digitalMusicValue(int function, int value) {
	// Without a mixer no digital music plays: nothing moves.
	if (!_imuseDigital)
		return 0;
	switch (function) {
	case 218:
		return _imuseDigital->getCurVoiceLipSyncWidth();
	case 219:
		return _imuseDigital->getCurVoiceLipSyncHeight();
	case 225:
		return _imuseDigital->getCurMusicPosInMs();
	case 226:
		return _imuseDigital->getCurMusicLipSyncWidth(value);
	// Function 227, the one remaining number that o8_kernelGetFunctions sends here. The value
	// argument matters to 226 and 227; the other three ignore it.
	default:
		return _imuseDigital->getCurMusicLipSyncHeight(value);
	}
}

// Takes its list as o8_kernelSetFunctions does, but must push exactly one result, since the script
// goes on to use it.
void KlermEngine_v8::o8_kernelGetFunctions() {
	int args[kV8KernelArguments];
	const int len = getStackList(args, kV8KernelArguments);
	// In the order of functions 221 to 223, which index it: 222 gives entry 1, speech.
	static const Audio::SoundType kVolumeTypes[] = {Audio::SFX, Audio::Speech, Audio::Music};
	switch (args[0]) {
	case 115:
		push(findBoxAtPoint(args[1], args[2]));
		break;
	case 116:
	case 215:
		// The point comes first in the script's list and the box last, while isPointInBox wants
		// the box first.
		push(isPointInBox(args[3], args[1], args[2]));
		break;
	case 206:
		push(remapPaletteColor(args[1], args[2], args[3], -1));
		break;
	case 211:
		push(getKeyState(args[1]));
		break;
	case 216:
		push(blastObjectAt(args[1], args[2]));
		break;
	case 217:
		// y is moved by the top of the screen as in blastObjectAt; x goes in unchanged.
		push(derefActor(args[1], "actorHit")->hitTest(args[2], args[3] + _screenTop));
		break;
	case 218:
	case 219:
	case 225:
	case 226:
	case 227:
		push(digitalMusicValue(args[0], args[1]));
		break;
	case 220:
		push(derefActor(args[1], "actorTalkAnimation")->_talkStartAnim);
		break;
	case 221:
	case 222:
	case 223:
		// Without a mixer the script is told a volume of 0.
		push(_mixer ? _mixer->getVolumeForSoundType(kVolumeTypes[args[0] - 221]) / 2 : 0);
		break;
	case 224:
		push(readRegistryValue(arrayText(getStringAddress(args[1]))));
		break;
	default:
		error("o8_kernelGetFunctions: default case 0x%x (len = %d)", args[0], len);
	}
}

} // End of namespace Klerm
