// The opcode set of version 8: the stack machine of versions 6 and 7 with
// 32-bit inline words and variable numbers, a table of its own and the
// handlers whose sub-opcodes changed.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/smush/smush_player.h"
#include "engines/klerm/util.h"

namespace Klerm {

#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v8::x), #x }

namespace {

// The frames a second of the movies the version 8 opcode starts.
const int kVideoSpeed = 12;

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
	kV8CursorCharsetColors = 0xE8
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
	kV8ResLockCostume = 0x42,
	kV8ResLastCounter = 0x4D
};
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
	kV8VerbCharset = 0xA6,
	kV8VerbLineSpacing = 0xA7
};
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

void KlermEngine_v8::setupOpcodes() {
	_opcodes = kOpcodesV8;
}

void KlermEngine_v8::executeOpcode(byte i) {
	(this->*(_opcodes[i].proc))();
}

const char *KlermEngine_v8::getOpcodeName(byte i) {
	return _opcodes[i].desc;
}

int KlermEngine_v8::fetchScriptWord() {
	return (int)fetchScriptDWord();
}

int KlermEngine_v8::fetchScriptWordSigned() {
	return fetchScriptDWordSigned();
}

int KlermEngine_v8::readVar(uint var) {
	debugChannel(1, kDebugVars, "readvar(%d)", var);
	if (!(var & kV8ClassBits)) {
		checkRange(0, var, _numVariables - 1, "variable");
		return _klermVars[var];
	}
	if (var & kV8BitVariable) {
		var &= ~kV8BitVariable;
		checkRange(0, var, _numBitVariables - 1, "bit variable (reading)");
		return (_bitVars[var >> 3] >> (var & 7)) & 1;
	}
	if (var & kV8LocalVariable) {
		var &= ~kV8ClassBits;
		checkRange(0, var, kV8LastLocalVariable, "local variable (reading)");
		return vm_localvar[_currentScript][var];
	}
	error("Illegal varbits (r)");
}

void KlermEngine_v8::writeVar(uint var, int value) {
	debugChannel(1, kDebugVars, "writeVar(%d, %d)", var, value);
	if (!(var & kV8ClassBits)) {
		checkRange(0, var, _numVariables - 1, "variable (writing)");
		storeGlobalVar(var, value);
		return;
	}
	if (var & kV8BitVariable) {
		var &= ~kV8BitVariable;
		checkRange(0, var, _numBitVariables - 1, "bit variable (writing)");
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

void KlermEngine_v8::decodeParseString(int m, int n) {
	TextSlot &slot = _textSlots[m];
	const int code = fetchScriptByte();
	switch (code) {
	case kV8TextLoadDefault:
		slot.loadDefault();
		if (n)
			_actorToPrintStrFor = pop();
		break;
	case kV8TextSaveDefault:
		slot.saveDefault();
		break;
	case kV8TextAt:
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
		slot.overhead = true;
		slot.noTalkAnim = false;
		break;
	case kV8TextNoTalkAnim:
		slot.noTalkAnim = true;
		break;
	case kV8TextMessage: {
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
	const int b = pop(), a = pop();
	// The remainder takes the sign of a; nothing divides by 0.
	push(b == 0 || b == -1 ? 0 : a % b);
}

void KlermEngine_v8::o8_blastText() {
	decodeParseString(kBlastTextSlot, 0);
}

void KlermEngine_v8::o8_dimArray() {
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
	if (code == kV8DimFree) {
		nukeArray(array);
		return;
	}
	if (code != kV8DimInt && code != kV8DimString)
		error("o8_dim2dimArray: default case 0x%x", code);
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
		const int base = pop();
		int list[kV8ListItems];
		const int count = getStackList(list, kV8ListItems);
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
	byte v8, v6;
} kV8Waits[] = {{30, 168}, {31, 169}, {32, 170}, {33, 171}, {34, 226}, {35, 232}};

enum {
	kV8SystemRestart = 40,
	kV8SystemQuit = 41
};

// An actor that is forced onto no plane of its own takes its box's.
const int kV8ZPlaneFromBox = 100;

} // End of anonymous namespace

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
	const int len = messageLength(0);
	if (_smushPlayer)
		_smushPlayer->play((const char *)_scriptPointer, kVideoSpeed);
	_scriptPointer += len + 1;
}

void KlermEngine_v8::o8_getActorChore() {
	push(derefActor(pop(), "o8_getActorChore")->_currentAnim);
}

void KlermEngine_v8::o8_getActorZPlane() {
	const Actor *a = derefActor(pop(), "o8_getActorZPlane");
	int z = a->_forcedZPlane;
	if (z == kV8ZPlaneFromBox)
		z = MIN(getBoxMask(a->_currentBox), (int)_gdi->_numZBuffer - 1);
	push(z);
}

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
	const int code = fetchScriptByte();
	// Freezing and unfreezing the camera change nothing in version 8.
	if (code != kV8CameraFreeze && code != kV8CameraUnfreeze)
		error("o8_cameraOps: default case 0x%x", code);
}

void KlermEngine_v8::o8_drawObject() {
	const int state = pop();
	const int y = pop();
	const int x = pop();
	const int obj = pop();
	setObjectState(obj, state, x, y);
}

void KlermEngine_v8::o8_getStringWidth() {
	const int charset = pop();
	const int len = messageLength(0);
	byte text[kTranslationBufferSize];
	translateText(_scriptPointer, len + 1, text, sizeof(text));
	_scriptPointer += len + 1;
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
		_cursorState = code == kV8CursorOn;
		verbMouseOver(0);
		break;
	case kV8CursorSoftOn:
	case kV8CursorSoftOff:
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
		const int index = pop();
		const int obj = pop();
		setCursorFromImg(obj, getObjectRoom(obj), index);
		break;
	}
	case kV8CursorHotspot: {
		const int y = pop();
		setCursorHotspot(pop(), y);
		break;
	}
	case kV8CursorTransparency:
		setCursorTransparency(pop());
		break;
	case kV8CursorCharset:
		_textSlots[0]._default.charset = pop();
		break;
	case kV8CursorCharsetColors: {
		int colors[kV8MaxCharsetColors];
		getStackList(colors, ARRAYSIZE(colors));
		break;
	}
	default:
		error("o8_cursorCommand: default case 0x%x", code);
	}
	VAR(VAR_CURSORSTATE) = _cursorState;
	VAR(VAR_USERPUT) = _userPut;
}

void KlermEngine_v8::o8_resourceRoutines() {
	const int code = fetchScriptByte();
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
		const int type = kV8ResourceTypes[(code - kV8ResLockCostume) % 4];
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
		_saveLoadSlot = kV8TemporarySaveSlot;
		_saveLoadRequest = 1;
		_saveLoadTemporary = true;
		break;
	case kV8RoomLoadGame:
		_saveSound = pop();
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
	if (code == kV8VerbCurrent) {
		verbOperation(kV6VerbCurrent);
		return;
	}
	if (_curVerbSlot < 0 || _curVerbSlot >= _numVerbs)
		error("Assertion failed 0 <= _curVerbSlot && _curVerbSlot < _numVerbs");
	switch (code) {
	case kV8VerbCharset:
		_verbs[_curVerbSlot].charset = pop();
		return;
	case kV8VerbLineSpacing:
		_verbLineSpacing = pop();
		return;
	default:
		break;
	}
	const int index = code - kV8VerbFirstShared;
	if (index < 0 || index >= (int)ARRAYSIZE(kV8VerbOpsOfVersion6) || !kV8VerbOpsOfVersion6[index])
		error("o8_verbops: default case 0x%x", code);
	verbOperation(kV8VerbOpsOfVersion6[index]);
}

// Not built yet.

#define KLERM_V8_NOT_BUILT(name) \
	void KlermEngine_v8::name() { \
		opcodeNotBuilt(#name); \
	}
KLERM_V8_NOT_BUILT(o8_actorOps)
KLERM_V8_NOT_BUILT(o8_kernelGetFunctions)
KLERM_V8_NOT_BUILT(o8_kernelSetFunctions)
#undef KLERM_V8_NOT_BUILT

} // End of namespace Klerm
