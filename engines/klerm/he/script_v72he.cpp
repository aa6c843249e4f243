// The opcode set of the HE 72 and 73 games (and the base of the later
// ones): arrays of two dimensions with first and last indices, the string
// stack that carries the scripts' string arguments, scripts started with a
// flags byte, objects found by polygon, actor conditions and clip
// rectangles, and files and settings named by string arguments.

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/file.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/object.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"
#include "engines/klerm/verbs.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

// Implements the opcode handlers and the table that maps an opcode byte to one of them. Operands
// come from the number stack, the script stream and the string stack; results are pushed or stored
// through a game variable. Arrays are string resources behind a little-endian header, named by the
// number a variable holds; handlers that return a new one build it in variable 0, zeroed
// beforehand, and push its number. A string argument is -1 on the number stack when its text lies
// on the string stack, otherwise an array number, and popScriptString resolves both. Room, actor
// and print operations not handled here go to the earlier handlers with their sub-opcode still
// unread.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v72he::x), #x }

namespace {

// Named by the assertions of the file opcodes.
const char *const kSourceFile = "engines/klerm/he/script_v72he.cpp";

// An entry's place is its opcode, so entries are replaced where they stand; one inserted or
// dropped would shift those behind it. The comment heading a row gives the opcode of its first
// entry: o72_getObjectImageX is 0x54 and o72_captureWizImage, two further, is 0x56. Opcodes
// without a handler hold o6_invalid.
const OpcodeEntry kOpcodesHE72[256] = {
	/* 00 */ OPCODE(o6_pushByte), OPCODE(o6_pushWord), OPCODE(o72_pushDWord), OPCODE(o6_pushWordVar),
	/* 04 */ OPCODE(o72_getScriptString), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayRead),
	/* 08 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayIndexedRead),
	/* 0C */ OPCODE(o6_dup), OPCODE(o6_not), OPCODE(o6_eq), OPCODE(o6_neq),
	/* 10 */ OPCODE(o6_gt), OPCODE(o6_lt), OPCODE(o6_le), OPCODE(o6_ge),
	/* 14 */ OPCODE(o6_add), OPCODE(o6_sub), OPCODE(o6_mul), OPCODE(o6_div),
	/* 18 */ OPCODE(o6_land), OPCODE(o6_lor), OPCODE(o6_pop), OPCODE(o72_isAnyOf),
	/* 1C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 20 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 24 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 28 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 2C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 30 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 34 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 38 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 3C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 40 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_writeWordVar),
	/* 44 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayWrite),
	/* 48 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayIndexedWrite),
	/* 4C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordVarInc),
	/* 50 */ OPCODE(o72_resetCutscene), OPCODE(o6_invalid), OPCODE(o72_findObjectWithClassOf), OPCODE(o6_wordArrayInc),
	/* 54 */ OPCODE(o72_getObjectImageX), OPCODE(o72_getObjectImageY), OPCODE(o72_captureWizImage), OPCODE(o6_wordVarDec),
	/* 58 */ OPCODE(o72_getTimer), OPCODE(o72_setTimer), OPCODE(o72_getSoundPosition), OPCODE(o6_wordArrayDec),
	/* 5C */ OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o72_startScript), OPCODE(o6_startScriptQuick),
	/* 60 */ OPCODE(o72_startObject), OPCODE(o72_drawObject), OPCODE(o72_printWizImage), OPCODE(o72_getArrayDimSize),
	/* 64 */ OPCODE(o72_getNumFreeArrays), OPCODE(o6_stopObjectCode), OPCODE(o6_stopObjectCode), OPCODE(o6_endCutscene),
	/* 68 */ OPCODE(o6_cutscene), OPCODE(o6_stopMusic), OPCODE(o6_freezeUnfreeze), OPCODE(o6_cursorCommand),
	/* 6C */ OPCODE(o6_breakHere), OPCODE(o6_ifClassOfIs), OPCODE(o6_setClass), OPCODE(o6_getState),
	/* 70 */ OPCODE(o60_setState), OPCODE(o6_setOwner), OPCODE(o6_getOwner), OPCODE(o6_jump),
	/* 74 */ OPCODE(o70_startSound), OPCODE(o6_stopSound), OPCODE(o6_startMusic), OPCODE(o6_stopObjectScript),
	/* 78 */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_loadRoom),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY),
	/* 80 */ OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor), OPCODE(o6_animateActor), OPCODE(o6_doSentence),
	/* 84 */ OPCODE(o70_pickupObject), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o6_getRandomNumber),
	/* 88 */ OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o6_getActorMoving), OPCODE(o6_isScriptRunning),
	/* 8C */ OPCODE(o70_getActorRoom), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY), OPCODE(o6_getObjectOldDir),
	/* 90 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_findInventory), OPCODE(o6_getInventoryCount),
	/* 94 */ OPCODE(o6_getVerbFromXY), OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_invalid),
	/* 98 */ OPCODE(o6_isSoundRunning), OPCODE(o6_setBoxFlags), OPCODE(o6_invalid), OPCODE(o70_resourceRoutines),
	/* 9C */ OPCODE(o72_roomOps), OPCODE(o72_actorOps), OPCODE(o72_verbOps), OPCODE(o6_getActorFromXY),
	/* A0 */ OPCODE(o72_findObject), OPCODE(o6_pseudoRoom), OPCODE(o6_getActorElevation), OPCODE(o6_getVerbEntrypoint),
	/* A4 */ OPCODE(o72_arrayOps), OPCODE(o6_saveRestoreVerbs), OPCODE(o6_drawBox), OPCODE(o6_pop),
	/* A8 */ OPCODE(o6_getActorWidth), OPCODE(o6_wait), OPCODE(o6_getActorScaleX), OPCODE(o6_getActorAnimCounter),
	/* AC */ OPCODE(o6_invalid), OPCODE(o6_isAnyOf), OPCODE(o72_systemOps), OPCODE(o6_isActorInBox),
	/* B0 */ OPCODE(o6_delay), OPCODE(o6_delaySeconds), OPCODE(o6_delayMinutes), OPCODE(o6_stopSentence),
	/* B4 */ OPCODE(o6_printLine), OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem),
	/* B8 */ OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o72_talkActor), OPCODE(o72_talkEgo),
	/* BC */ OPCODE(o72_dimArray), OPCODE(o6_stopObjectCode), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2),
	/* C0 */ OPCODE(o72_dim2dimArray), OPCODE(o72_traceStatus), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_abs), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* C8 */ OPCODE(o72_kernelGetFunctions), OPCODE(o70_kernelSetFunctions), OPCODE(o6_delayFrames), OPCODE(o6_pickOneOf),
	/* CC */ OPCODE(o6_pickOneOfDefault), OPCODE(o6_stampObject), OPCODE(o72_drawWizImage), OPCODE(o72_debugInput),
	/* D0 */ OPCODE(o6_getDateTime), OPCODE(o6_stopTalking), OPCODE(o6_getAnimateVariable), OPCODE(o6_invalid),
	/* D4 */ OPCODE(o6_shuffle), OPCODE(o72_jumpToScript), OPCODE(o6_band), OPCODE(o6_bor),
	/* D8 */ OPCODE(o6_isRoomScriptRunning), OPCODE(o60_closeFile), OPCODE(o72_openFile), OPCODE(o72_readFile),
	/* DC */ OPCODE(o72_writeFile), OPCODE(o72_findAllObjects), OPCODE(o72_deleteFile), OPCODE(o72_rename),
	/* E0 */ OPCODE(o60_soundOps), OPCODE(o72_getPixel), OPCODE(o60_localizeArrayToScript), OPCODE(o72_pickVarRandom),
	/* E4 */ OPCODE(o6_setBoxSet), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E8 */ OPCODE(o6_invalid), OPCODE(o60_seekFilePos), OPCODE(o72_redimArray), OPCODE(o60_readFilePos),
	/* EC */ OPCODE(o70_copyString), OPCODE(o70_getStringWidth), OPCODE(o70_getStringLen), OPCODE(o70_appendString),
	/* F0 */ OPCODE(o70_concatString), OPCODE(o70_compareString), OPCODE(o70_isResourceLoaded), OPCODE(o72_readINI),
	/* F4 */ OPCODE(o72_writeINI), OPCODE(o70_getStringLenForWidth), OPCODE(o70_getCharIndexInString), OPCODE(o70_findBox),
	/* F8 */ OPCODE(o72_getResourceSize), OPCODE(o72_createDirectory), OPCODE(o72_setSystemMessage), OPCODE(o70_polygonOps),
	/* FC */ OPCODE(o70_polygonHit), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// Bits per element of each array type.
const int kArrayTypeBits[] = {0, 1, 4, 8, 8, 16, 32};

// The type codes of o72_dimArray and o72_dim2dimArray.
const struct DimCode {
	byte code;
	int type;
} kDimCodes[] = {
	{2, KlermEngine_v72he::kHEBitArray}, {3, KlermEngine_v72he::kHENibbleArray},
	{4, KlermEngine_v72he::kHEByteArray}, {5, KlermEngine_v72he::kHEIntArray},
	{6, KlermEngine_v72he::kHEDwordArray}, {7, KlermEngine_v72he::kHEStringArray}
};
// Read from the same script byte as the type codes, but it names no type: o72_dimArray then
// releases the array instead of making one.
const int kDimArrayFree = 204;

// o72_redimArray's types.
const DimCode kRedimCodes[] = {
	{4, KlermEngine_v72he::kHEByteArray}, {5, KlermEngine_v72he::kHEIntArray}, {6, KlermEngine_v72he::kHEDwordArray}
};

// o72_arrayOps's sub-opcodes.
enum {
	kArrayString = 7,
	kArrayFormattedString = 194,
	kArrayFillList = 126,
	kArrayCopy = 127,
	kArrayFillRange = 128,
	kArrayAssignList = 208,
	kArrayAssignRow = 212
};
// Room for the list operands of o72_arrayOps and o72_isAnyOf, passed to getStackList as its limit.
const int kArrayListItems = 128;
const int kPickListItems = 100;

// o72_getArrayDimSize's sub-opcodes.
enum {
	kDimColumns = 1,
	kDimRows = 2,
	kDimColumns2 = 3,
	kDimColumnStart = 4,
	kDimColumnEnd = 5,
	kDimRowStart = 6,
	kDimRowEnd = 7
};

// The script gives the index of its last value rather than a count, so 30 is the highest index
// formatScriptString takes.
const int kFormatValues = 31;
const int kStringArgumentSize = 1024;

// The flags byte of the start opcodes.
const struct StartFlags {
	byte code;
	bool freezeResistant, recursive;
} kStartFlags[] = {{195, false, true}, {199, true, false}, {200, true, true}};

// The object lookup takes only objects in their polygon when this game
// variable is set.
const int kPolygonsOnlyVariable = 76;
// Set in a class argument, it asks for objects that have the class; clear, for objects that lack
// it. 0x85 wants class 5 present, 0x05 wants class 5 absent.
const int kClassMatchBit = 0x80;

// o72_drawObject's forms.
enum {
	kDrawObjectAtState = 62,
	kDrawObjectState = 63,
	kDrawObjectAt = 65
};
// Compared before the scaling by 8, in the units the script uses. If either coordinate has this
// value the object keeps its old place on both axes.
const int kNoPosition = -100;

// o72_getTimer, o72_setTimer.
const byte kTimerGetCodes[] = {10, 50};
const byte kTimerSetCodes[] = {61, 158};

// o72_getPixel's buffers.
const byte kPixelForeground[] = {8, 219};
const byte kPixelBackground[] = {9, 218};

// o72_getResourceSize's types from HE 73.
const struct ResourceSizeCode {
	byte code;
	int type;
} kResourceSizeCodes[] = {{14, rtRoomImage}, {15, rtImage}, {16, rtCostume}, {17, rtScript}};
// Kept out of the table above because a sound's size comes from getSoundResourceSize and not from
// the size field of a resource block.
const int kResourceSizeSound = 13;

// o72_systemOps.
enum {
	kSystemClearDrawQueue = 22,
	kSystemRestoreBackground = 26,
	kSystemRestart = 158,
	kSystemQuit = 160,
	kSystemQuit2 = 244,
	kSystemStartExec = 251,
	kSystemStartGame = 252
};

// o72_roomOps: the sub-opcodes version 6 and HE 60 handle, and its own.
const byte kV6RoomOps[] = {172, 175, 179, 180, 182, 213};
const byte kHE60RoomOps[] = {220, 234, 236};
enum {
	kRoomOpScreen = 174,
	kRoomOpEffects = 181,
	kRoomOpSaveLoad = 221
};

// o72_actorOps: version 6's, HE 60's and its own.
const byte kV6ActorOps[] = {76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 87, 89, 91, 92, 93, 94, 95, 96, 97, 99,
                             197, 198, 215, 216, 217};
const byte kHE60ActorOps[] = {218, 219};
enum {
	kActorOpConditions = 21,
	kActorOpTalkCondition = 24,
	kActorOpLayer = 43,
	kActorOpDefaultClip = 64,
	kActorOpPosition = 65,
	kActorOpClip = 67,
	kActorOpHEFlag = 68,
	kActorOpPalette = 86,
	kActorOpName = 88,
	kActorOpShadow = 98,
	kActorOpTalkCharset = 156,
	kActorOpPaletteNum = 175,
	kActorOpTalkQueue = 225
};
const int kActorConditionItems = 32;
const int kRandomTalkConditions = 10;

// The print opcodes' sub-opcodes of HE 72.
enum {
	kTextFormatted = 194,
	kTextTalkie = 225,
	kTextLoadDefault = 254
};
// _printActor is a byte, so the comparison with this value is made after the cast; a script's -1
// has become 255 by then and counts as no actor too.
const int kNoActor = 255;
const int kTalkSlot = 0;
// Doubles as a marker in the actor operand of o72_talkActor: it selects this colour and leaves
// _printActor unchanged.
const int kTalkColor = 225;

// The verb name sub-opcode.
const int kVerbOpName = 125;

// File opcodes.
enum {
	kFileByte = 4,
	kFileWord = 5,
	kFileDword = 6,
	kFileArray = 8
};
enum {
	kIniNumber = 6,
	kIniNumber2 = 43,
	kIniString = 7,
	kIniString2 = 77
};
// The options whose string writes are dropped.
const char *const kIgnoredIniStrings[] = {"HETest", "TextOn", "DownLoadPath", "GameResourcePath", "SaveGamePath"};


// Returns -1 for a code that is not in the table. The callers turn that into an error before the
// type can reach defineArray or redimArray, where it would index kArrayTypeBits.
int typeOfCode(const DimCode *codes, int count, int code) {
	for (int i = 0; i < count; i++) {
		if (codes[i].code == code)
			return codes[i].type;
	}
	return -1;
}

// The HE conditions of an actor: talk conditions in the low bits, user
// conditions from bit 16.
void setActorUserCondition(Actor *a, int n, bool set, int heversion) {
	// Conditions count from 1, and 16 of them fill the upper half of the 32-bit mask.
	checkRange(1, n, 16, "setUserCondition: Condition %d out of range");
	// Condition 1 is bit 16 and condition 16 is bit 31, which is why the shifted one is unsigned.
	const uint32 bit = 1u << (n + 15);
	if (set)
		a->_heCondMask |= bit;
	else
		a->_heCondMask &= ~bit;
	const uint32 talkBits = heversion >= 85 ? 0x1FFF : 0x3FF;
	if (a->_heCondMask & talkBits)
		a->_heCondMask &= ~1u;
	else
		a->_heCondMask |= 1;
}

// Makes n the one talk condition in force. Condition n is bit n - 1, and bit 0 stands for
// condition 1 when no other is chosen: n = 4 leaves 8 in the low bits, n = 1 leaves 1.
void setActorTalkCondition(Actor *a, int n, int heversion) {
	checkRange(1, n, 32, "setTalkCondition: Condition %d out of range");
	// The talk field is 13 bits wide from HE 85 and 10 bits before. It is emptied first so the
	// previous choice does not stay set beside the new one; the user conditions from bit 16 are
	// left alone.
	a->_heCondMask &= ~(uint32)(heversion >= 85 ? 0x1FFF : 0x3FF);
	a->_heCondMask |= 1;
	if (n != 1) {
		a->_heCondMask |= 1u << (n - 1);
		a->_heCondMask &= ~1u;
	}
}

} // End of anonymous namespace

void KlermEngine_v72he::setupOpcodes() {
	_opcodes = kOpcodesHE72;
}

// The queued images are drawn after the inherited background redraw, so that the redraw does not
// paint over them.
void KlermEngine_v72he::redrawBackgroundAreas() {
	KlermEngine_v71he::redrawBackgroundAreas();
	_wiz->drawQueuedImages();
}

// Starts the string stack at length 1 with a zero byte at index 0. That byte acts as the end of an
// imaginary string below the first one, and popScriptString's backward search depends on it.
void KlermEngine_v72he::resetKlerm() {
	KlermEngine_v71he::resetKlerm();
	memset(_stringBuffer, 0, sizeof(_stringBuffer));
	_stringLength = 1;
}

// Arrays.

bool KlermEngine_v72he::readArrayHeader(int array, ArrayHeaderHE *h, byte **data) {
	return readArrayHeaderOf(readVar(array), h, data);
}

// Takes the array number itself, as found in a variable or on the stack. A zero number, one out of
// range or one without a loaded resource gives false and leaves the outputs unset, so callers
// choose between an error and an empty result; a header that contradicts its resource is an error
// at once.
bool KlermEngine_v72he::readArrayHeaderOf(int number, ArrayHeaderHE *h, byte **data) {
	if (!number)
		return false;
	// From HE 80 the number scripts hold carries a tag bit, which has to come off before it can
	// index the resource table.
	const int index = _game.heversion >= 80 ? number & ~kArrayHandleTag : number;
	if (index <= 0 || index >= _numArray)
		return false;
	byte *ptr = getResourceAddress(rtString, index);
	if (!ptr)
		return false;
	// The size is tested before the fields are read, since a shorter resource would be read past
	// its end.
	const uint32 size = getResourceSize(rtString, index);
	if (size < (uint32)kHEArrayHeaderSize)
		error("Array %d is shorter than its header", index);
	// Five little-endian 32-bit fields: type, first and last column, first and last row.
	// defineArray and redimArray write the same layout, so the three must change together.
	h->type = (int32)READ_LE_UINT32(ptr);
	h->dim1start = (int32)READ_LE_UINT32(ptr + 4);
	h->dim1end = (int32)READ_LE_UINT32(ptr + 8);
	h->dim2start = (int32)READ_LE_UINT32(ptr + 12);
	h->dim2end = (int32)READ_LE_UINT32(ptr + 16);
	// A saved game's array is checked as well as the ones made here.
	const bool typeOk = h->type == 0 || (h->type >= kHEByteArray && h->type <= kHEDwordArray);
	// Both ends are inclusive, hence the + 1: columns 0 to 9 are ten. The 64-bit type keeps the
	// subtraction from wrapping on extreme bounds.
	const int64 columns = (int64)h->dim1end - h->dim1start + 1, rows = (int64)h->dim2end - h->dim2start + 1;
	if (!typeOk || columns < 1 || rows < 1 || h->dim1start < 0 || h->dim2start < 0 ||
	    ((kArrayTypeBits[typeOk ? h->type : 0] * rows * columns) >> 3) > (int64)size - kHEArrayHeaderSize)
		error("Array %d has a header its data does not fit", index);
	*data = ptr + kHEArrayHeaderSize;
	// From here the bounds agree with the data that follows the header, so readArray and
	// writeArray need to compare an index with the header only.
	return true;
}

// Creates an array, stores its number in the variable and returns its first element. Rows are dim2
// and columns dim1, with rows first in the parameter list although the header stores columns
// first. The returned pointer refers to resource memory, so callers fill it right away.
byte *KlermEngine_v72he::defineArray(int array, int type, int dim2start, int dim2end, int dim1start, int dim1end) {
	if (!(0 <= dim2start && dim2start <= dim2end))
		error("Assertion failed 0 <= dim2start && dim2start <= dim2end (%s, %d)", __FILE__, __LINE__);
	if (!(0 <= dim1start && dim1start <= dim1end))
		error("Assertion failed 0 <= dim1start && dim1start <= dim1end (%s, %d)", __FILE__, __LINE__);
	if (!(0 <= type && type <= 6))
		error("Assertion failed 0 <= type && type <= 6 (%s, %d)", __FILE__, __LINE__);

	// Whatever array the variable names is dropped before the new number is sought. Callers that
	// use variable 0 as scratch therefore zero it first; otherwise an array still in use by a
	// script could be the one dropped.
	nukeArray(array);
	const int number = findFreeArrayNumber();
	debug(9, "defineArray (array %d, dim2start %d, dim2end %d dim1start %d dim1end %d", number, dim2start, dim2end,
	      dim1start, dim1end);
	if (array < 0 || (array & 0x8000))
		error("Can't define bit variable as array pointer");
	// Bits and nibbles are stored as whole bytes. The header then says byte array, and for that
	// reason readArray and writeArray have no cases for the two packed types.
	if (type == kHEBitArray || type == kHENibbleArray)
		type = kHEByteArray;

	// The bounds come from the scripts: the size is worked out in 64 bits
	// and refused beyond what the heap may hold.
	const int64 bytes = ((int64)kArrayTypeBits[type] * ((int64)dim2end - dim2start + 1) * ((int64)dim1end - dim1start + 1)) >> 3;
	if (bytes > (int64)_res->_expireAbove)
		error("defineArray: array of %d x %d elements is too large", dim2end - dim2start + 1, dim1end - dim1start + 1);

	// The variable receives the tagged number from HE 80 on, while createResource below takes the
	// bare one.
	writeVar(array, _game.heversion >= 80 ? number | kArrayHandleTag : number);
	// One byte more than the elements need is allocated. The size arrayElements reports includes
	// it.
	byte *ptr = _res->createResource(rtString, number, (uint32)bytes + kHEArrayHeaderSize + 1);
	WRITE_LE_UINT32(ptr, (uint32)type);
	WRITE_LE_UINT32(ptr + 4, (uint32)dim1start);
	WRITE_LE_UINT32(ptr + 8, (uint32)dim1end);
	WRITE_LE_UINT32(ptr + 12, (uint32)dim2start);
	WRITE_LE_UINT32(ptr + 16, (uint32)dim2end);
	return ptr + kHEArrayHeaderSize;
}

// Takes the row before the column. A byte element comes back as 0 to 255, a 16-bit one with its
// sign, a 32-bit one in full; an element of a type-0 array reads as 0.
int KlermEngine_v72he::readArray(int array, int idx2, int idx1) {
	debug(9, "readArray (array %d, idx2 %d, idx1 %d)", readVar(array), idx2, idx1);
	// A zero variable means that no array has been made yet, and it gets its own message, apart
	// from a number that leads to no array.
	if (readVar(array) == 0)
		error("readArray: Reference to zeroed array pointer");
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(array, &h, &data))
		error("readArray: invalid array %d (%d)", array, readVar(array));
	if (idx2 < h.dim2start || idx2 > h.dim2end || idx1 < h.dim1start || idx1 > h.dim1end)
		error("readArray: array %d out of bounds: [%d, %d] exceeds [%d..%d, %d..%d]", array, idx1, idx2, h.dim1start,
		      h.dim1end, h.dim2start, h.dim2end);
	// Rows are stored one after the other, and indices count from the array's own first row and
	// column. With rows 1 to 3 and columns 0 to 4, element row 3, column 2 is at (3 - 1) * 5 + 2 =
	// 12.
	const int64 offset = (int64)(idx2 - h.dim2start) * (h.dim1end - h.dim1start + 1) + (idx1 - h.dim1start);
	switch (h.type) {
	case kHEByteArray:
	case kHEStringArray:
		return data[offset];
	case kHEIntArray:
		return (int16)READ_LE_UINT16(data + offset * 2);
	case kHEDwordArray:
		return (int32)READ_LE_UINT32(data + offset * 4);
	default:
		return 0;
	}
}

// The counterpart of readArray, with the same bounds checks. The value is cut to the element's
// width: 300 written to a byte array is stored as 44.
void KlermEngine_v72he::writeArray(int array, int idx2, int idx1, int value) {
	debug(9, "writeArray (array %d, idx2 %d, idx1 %d, value %d)", readVar(array), idx2, idx1, value);
	if (readVar(array) == 0)
		error("writeArray: Reference to zeroed array pointer");
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(array, &h, &data))
		error("writeArray: Invalid array (%d) reference", readVar(array));
	if (idx2 < h.dim2start || idx2 > h.dim2end || idx1 < h.dim1start || idx1 > h.dim1end)
		error("writeArray: array %d out of bounds: [%d, %d] exceeds [%d..%d, %d..%d]", array, idx1, idx2, h.dim1start,
		      h.dim1end, h.dim2start, h.dim2end);
	const int64 offset = (int64)(idx2 - h.dim2start) * (h.dim1end - h.dim1start + 1) + (idx1 - h.dim1start);
	switch (h.type) {
	case kHEByteArray:
	case kHEStringArray:
		data[offset] = (byte)value;
		break;
	case kHEIntArray:
		WRITE_LE_UINT16(data + offset * 2, (uint16)value);
		break;
	case kHEDwordArray:
		WRITE_LE_UINT32(data + offset * 4, (uint32)value);
		break;
	default:
		break;
	}
}

// Relabels the bytes of an existing array with a new type and new bounds; the elements are neither
// moved nor converted. Ten 32-bit elements and twenty 16-bit ones both take 40 bytes, so one shape
// can become the other.
void KlermEngine_v72he::redimArray(int array, int dim2start, int dim2end, int dim1start, int dim1end, int type) {
	if (readVar(array) == 0)
		error("redimArray: Reference to zeroed array pointer");
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(array, &h, &data))
		error("redimArray: Invalid array (%d) reference", readVar(array));
	const int64 oldSize = ((int64)kArrayTypeBits[h.type] * (h.dim2end - h.dim2start + 1) * (h.dim1end - h.dim1start + 1)) >> 3;
	const int64 newSize = ((int64)kArrayTypeBits[type] * ((int64)dim2end - dim2start + 1) * ((int64)dim1end - dim1start + 1)) >> 3;
	// The sizes must match exactly because the resource is not reallocated. The two range tests
	// are needed as well, since two negative extents would multiply to a positive size.
	if (oldSize != newSize || dim2end < dim2start || dim1end < dim1start)
		error("redimArray: array %d redim mismatch", readVar(array));
	byte *ptr = data - kHEArrayHeaderSize;
	WRITE_LE_UINT32(ptr, (uint32)type);
	WRITE_LE_UINT32(ptr + 4, (uint32)dim1start);
	WRITE_LE_UINT32(ptr + 8, (uint32)dim1end);
	WRITE_LE_UINT32(ptr + 12, (uint32)dim2start);
	WRITE_LE_UINT32(ptr + 16, (uint32)dim2end);
}

// Makes a string array in variable 0 with its first element zero, so it starts as an empty string,
// and returns its number. The last index is size + 1, which gives size + 2 elements. The value
// returned is the variable's, tag included.
int KlermEngine_v72he::setupStringArray(int size) {
	writeVar(0, 0);
	defineArray(0, kHEStringArray, 0, 0, 0, size + 1);
	writeArray(0, 0, 0, 0);
	return readVar(0);
}

// Steps over the array header to the text. A resource too short to hold a header gives null
// instead of a pointer past its end.
byte *KlermEngine_v72he::getStringAddress(int index) {
	byte *ptr = KlermEngine::getStringAddress(index);
	if (!ptr || getResourceSize(rtString, _game.heversion >= 80 ? index & ~kArrayHandleTag : index) < (uint32)kHEArrayHeaderSize)
		return 0;
	return ptr + kHEArrayHeaderSize;
}

// Gives raw access to the elements for callers that scan text. The byte count is what the resource
// holds behind its header, including the spare byte from defineArray, so it limits a scan but does
// not count elements; arrayElementCount does that.
byte *KlermEngine_v72he::arrayElements(int number, uint32 *bytes) {
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeaderOf(number, &h, &data))
		return 0;
	*bytes = getResourceSize(rtString, _game.heversion >= 80 ? number & ~kArrayHandleTag : number) - kHEArrayHeaderSize;
	return data;
}

uint32 KlermEngine_v72he::arrayElementCount(int number) {
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeaderOf(number, &h, &data))
		return 0;
	return (uint32)(h.dim1end - h.dim1start + 1) * (uint32)(h.dim2end - h.dim2start + 1);
}

// Checks a whole block of rows and columns once, so that the row copies in copyArray can work on
// pointers. The array parameter is a variable number, and the limits are inclusive.
void KlermEngine_v72he::checkArrayLimits(int array, int rowStart, int rowEnd, int columnStart, int columnEnd) {
	if (columnEnd < columnStart)
		error("Across max %d smaller than min %d", columnEnd, columnStart);
	if (rowEnd < rowStart)
		error("Down max %d smaller than min %d", rowEnd, rowStart);
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(array, &h, &data))
		error("Assertion failed ah (%s, %d)", __FILE__, __LINE__);
	if (rowStart < h.dim2start || rowEnd > h.dim2end || columnStart < h.dim1start || columnEnd > h.dim1end)
		error("Invalid array access (%d,%d,%d,%d) limit (%d,%d,%d,%d)", rowStart, rowEnd, columnStart, columnEnd,
		      h.dim2start, h.dim2end, h.dim1start, h.dim1end);
}

// Returns the address of the first wanted element of a row, with the length of a full row and of
// the wanted part in bytes. For columns 0 to 9 of 16-bit elements, row 2 from column 3 to 5 starts
// at 2 * 20 + 3 * 2 = 46 and spans 6 bytes. It checks no bounds: checkArrayLimits has to run
// first.
byte *KlermEngine_v72he::getArrayRowInfo(const ArrayHeaderHE &h, byte *data, int row, int columnStart, int columnEnd,
                                         int *rowBytes, int *columnBytes) {
	int size;
	switch (h.type) {
	case kHEByteArray:
	case kHEStringArray:
		size = 1;
		break;
	case kHEIntArray:
		size = 2;
		break;
	case kHEDwordArray:
		size = 4;
		break;
	default:
		error("Invalid array type %d", h.type);
	}
	*rowBytes = (h.dim1end - h.dim1start + 1) * size;
	*columnBytes = (columnEnd - columnStart + 1) * size;
	return data + (row - h.dim2start) * *rowBytes + (columnStart - h.dim1start) * size;
}

// Copies one block of elements to another of the same shape. It has three ways: within one array,
// where the blocks may overlap; between arrays of one type, row by row as bytes; and between
// different types, element by element.
void KlermEngine_v72he::copyArray(int dst, int dstRowStart, int dstRowEnd, int dstColumnStart, int dstColumnEnd, int src,
                                  int srcRowStart, int srcRowEnd, int srcColumnStart, int srcColumnEnd) {
	checkArrayLimits(dst, dstRowStart, dstRowEnd, dstColumnStart, dstColumnEnd);
	checkArrayLimits(src, srcRowStart, srcRowEnd, srcColumnStart, srcColumnEnd);
	const int dstColumns = dstColumnEnd - dstColumnStart + 1, srcColumns = srcColumnEnd - srcColumnStart + 1;
	const int dstRows = dstRowEnd - dstRowStart + 1, srcRows = srcRowEnd - srcRowStart + 1;
	if (dstColumns != srcColumns || dstRows != srcRows)
		error("Operation size mismatch (%d vs %d)(%d vs %d)", dstColumns, srcColumns, dstRows, srcRows);

	// The comparison is between the array numbers held, not the variables, because two variables
	// may name the same array.
	if (readVar(dst) == readVar(src)) {
		if (dstRowStart == srcRowStart && dstColumnStart == srcColumnStart)
			return;
		ArrayHeaderHE h;
		byte *data;
		// The result needs no test here: checkArrayLimits has already read this header and stopped
		// if it could not.
		readArrayHeader(dst, &h, &data);
		int rowBytes, columnBytes;
		// Rows move in the order that never overwrites a row still to be
		// read.
		const bool forward = dstRowStart < srcRowStart;
		// Moving rows 0 to 2 onto rows 1 to 3 runs backward as 2 to 3, 1 to 2, 0 to 1. Going
		// forward would overwrite row 1 before it was read.
		for (int i = 0; i < dstRows; i++) {
			const int r = forward ? i : dstRows - 1 - i;
			byte *to = getArrayRowInfo(h, data, dstRowStart + r, dstColumnStart, dstColumnEnd, &rowBytes, &columnBytes);
			const byte *from = getArrayRowInfo(h, data, srcRowStart + r, srcColumnStart, srcColumnEnd, &rowBytes, &columnBytes);
			// memmove is required because the two column ranges may overlap within a row, as when
			// columns shift by one and the row stays the same.
			memmove(to, from, columnBytes);
		}
		return;
	}
	ArrayHeaderHE dh, sh;
	byte *ddata, *sdata;
	if (!readArrayHeader(dst, &dh, &ddata))
		error("Assertion failed ah1 (%s, %d)", __FILE__, __LINE__);
	if (!readArrayHeader(src, &sh, &sdata))
		error("Assertion failed ah2 (%s, %d)", __FILE__, __LINE__);
	if (dh.type == sh.type) {
		int rowBytes, columnBytes;
		for (int r = 0; r < dstRows; r++) {
			byte *to = getArrayRowInfo(dh, ddata, dstRowStart + r, dstColumnStart, dstColumnEnd, &rowBytes, &columnBytes);
			const byte *from = getArrayRowInfo(sh, sdata, srcRowStart + r, srcColumnStart, srcColumnEnd, &rowBytes, &columnBytes);
			memcpy(to, from, columnBytes);
		}
		return;
	}
	// Element widths differ, so each value passes through readArray and writeArray, which widen it
	// and cut it again to the destination's type.
	for (int r = 0; r < dstRows; r++) {
		for (int c = 0; c < dstColumns; c++)
			writeArray(dst, dstRowStart + r, dstColumnStart + c, readArray(src, srcRowStart + r, srcColumnStart + c));
	}
}

// Defines the arrays listed in the index file. Each entry is four 16-bit words: variable, last
// row, last column, type; a zero variable ends the list. The failure test after the entry is
// complete prevents a cut-off file from defining an array with garbage bounds.
void KlermEngine_v72he::readArrayFromIndexFile() {
	for (;;) {
		const int var = _fileHandle->readUint16LE();
		if (!var || _fileHandle->ioFailed())
			break;
		const int dim2end = _fileHandle->readUint16LE();
		const int dim1end = _fileHandle->readUint16LE();
		const int type = _fileHandle->readUint16LE();
		if (_fileHandle->ioFailed())
			break;
		// Bit arrays keep their type code, which defineArray stores as bytes; other types in the
		// list become 32-bit arrays.
		defineArray(var, type == kHEBitArray ? kHEBitArray : kHEDwordArray, 0, dim2end, 0, dim1end);
	}
}

// Reads from an open input file into a new byte array in variable 0 and returns the array's
// number. The size is used as the last index, so a size of 9 asks for ten bytes. Zero asks for
// what is left of the file.
int KlermEngine_v72he::readFileToArray(int slot, int32 size) {
	Common::SeekableReadStream *in = inputFile(slot, kSourceFile, __LINE__);
	// The position may lie beyond the end after a seek; the comparison keeps the unsigned
	// difference from wrapping.
	const uint32 left = in->size() > in->pos() ? in->size() - in->pos() : 0;
	if (size == 0)
		size = (int32)left;
	if (size < 0)
		error("readFileToArray: size %d", size);
	writeVar(0, 0);
	byte *data = defineArray(0, kHEByteArray, 0, 0, 0, size);
	// The read is limited to the bytes left in the file, while the array keeps the size asked for.
	in->read(data, MIN<uint32>((uint32)size + 1, left));
	return readVar(0);
}

// The string stack and string arguments.

void KlermEngine_v72he::popScriptString(byte *dst, int capacity) {
	const int value = pop();
	if (value != -1) {
		// The array form leaves its number in variable 0, so a handler that builds a result there
		// afterwards has to zero the variable first.
		writeVar(0, value);
		uint32 bytes = 0;
		const byte *text = arrayElements(value, &bytes);
		if (!text) {
			dst[0] = 0;
			// Called for its error: an array that arrayElements could not open makes readArray
			// stop with the matching message.
			readArray(0, 0, 0);
			return;
		}
		int i = 0;
		// The scan ends at a zero byte, at the end of the resource or at the buffer's limit, so
		// array text without a terminator is accepted.
		for (; (uint32)i < bytes && i < capacity - 1 && text[i]; i++)
			dst[i] = text[i];
		dst[i] = 0;
		return;
	}
	if (_stringLength <= 1)
		error("String stack underflow");
	// _stringLength - 1 is the top string's own zero, so the search for the zero before it begins
	// one lower. With "AB" pushed on the empty stack the length is 4: start goes from 2 to 0,
	// count is 2, and the length returns to 1.
	int start = _stringLength - 2;
	while (start > 0 && _stringBuffer[start])
		start--;
	const int count = _stringLength - 2 - start;
	if (count >= capacity)
		error("String too long to pop");
	memcpy(dst, _stringBuffer + start + 1, count);
	dst[count] = 0;
	_stringLength = start + 1;
}

// Copies the string that follows in the script to the string stack, closing zero included, which
// is why the loop runs to len itself. The script pointer then passes the same number of bytes.
void KlermEngine_v72he::o72_getScriptString() {
	const int len = messageLength(0);
	for (int i = 0; i <= len; i++) {
		_stringBuffer[_stringLength++] = _scriptPointer[i];
		// Tested after each byte, so the next write stays inside the buffer; a string that reaches
		// the last byte already counts as overflow.
		if (_stringLength >= kStringBufferSize)
			error("String stack overflow");
	}
	_scriptPointer += len + 1;
}

// Expands a format with values from the number stack. The format comes from the script stream when
// inlineFormat is set, otherwise from popScriptString. The values must come off first because they
// lie above the format's own entry on the number stack.
void KlermEngine_v72he::formatScriptString(byte *dst, int capacity, bool inlineFormat) {
	int values[kFormatValues];
	int count = 0;
	// Index of the last value: 2 means three values follow, -1 means none.
	const int n = pop();
	if (n >= 0) {
		if (n >= kFormatValues)
			error("formatScriptString: %d values, at most %d", n + 1, kFormatValues);
		count = n + 1;
		// Filled from the end, since the value pushed last is popped first; values[0] then belongs
		// to the first conversion in the format.
		for (int i = n; i >= 0; i--)
			values[i] = pop();
	}
	byte format[kStringArgumentSize];
	if (inlineFormat) {
		const int len = messageLength(0);
		// An overlong format is cut to the buffer, but the script pointer still skips its full
		// length, so the next opcode is read from the right place.
		const int kept = MIN(len, kStringArgumentSize - 1);
		memcpy(format, _scriptPointer, kept);
		format[kept] = 0;
		_scriptPointer += len + 1;
	} else {
		popScriptString(format, sizeof(format));
	}

	int used = 0, out = 0;
	char piece[32];
	// Output beyond the buffer is dropped silently, with one byte held back for the closing zero.
	const auto emit = [&](const char *text, int len) {
		for (int i = 0; i < len && out < capacity - 1; i++)
			dst[out++] = (byte)text[i];
	};
	// A format with more conversions than values prints the missing ones as 0, or as nothing for
	// %s, since 0 names no array.
	const auto nextValue = [&]() { return used < count ? values[used++] : 0; };
	for (const byte *p = format; *p;) {
		if (*p != '%') {
			emit((const char *)p, 1);
			p++;
			continue;
		}
		switch (p[1]) {
		case 'c':
			piece[0] = (char)nextValue();
			emit(piece, 1);
			p += 2;
			break;
		case 'd':
			emit(piece, snprintf(piece, sizeof(piece), "%d", nextValue()));
			p += 2;
			break;
		case 'x':
			emit(piece, snprintf(piece, sizeof(piece), "%x", nextValue()));
			p += 2;
			break;
		case 's': {
			uint32 bytes = 0;
			// The value for %s is an array number. An array that cannot be found prints nothing,
			// yet its value is used up, so later conversions stay aligned.
			const byte *text = arrayElements(nextValue(), &bytes);
			if (text) {
				uint32 len = 0;
				while (len < bytes && text[len])
					len++;
				emit((const char *)text, (int)len);
			}
			p += 2;
			break;
		}
		// %b is removed from the text without using up a value.
		case 'b':
			p += 2;
			break;
		default:
			// The next character is read on its own: "%%" gives two.
			emit("%", 1);
			p++;
			break;
		}
	}
	dst[out] = 0;
}

// Array opcodes.

void KlermEngine_v72he::o72_dimArray() {
	const int code = fetchScriptByte();
	if (code == kDimArrayFree) {
		nukeArray(fetchScriptWord());
		return;
	}
	const int type = typeOfCode(kDimCodes, ARRAYSIZE(kDimCodes), code);
	if (type < 0)
		error("o72_dimArray: default case %d", code);
	const int array = fetchScriptWord();
	// One row whose last column is the popped number, so a script that passes 10 gets eleven
	// elements, 0 to 10.
	defineArray(array, type, 0, 0, 0, pop());
}

void KlermEngine_v72he::o72_dim2dimArray() {
	const int code = fetchScriptByte();
	const int type = typeOfCode(kDimCodes, ARRAYSIZE(kDimCodes), code);
	if (type < 0)
		error("o72_dim2dimArray: default case %d", code);
	// The column end lies above the row end on the stack, as it does in o72_redimArray; swapping
	// the two pops would transpose the array.
	const int dim1end = pop();
	const int dim2end = pop();
	defineArray(fetchScriptWord(), type, 0, dim2end, 0, dim1end);
}

void KlermEngine_v72he::o72_redimArray() {
	const int dim1end = pop();
	const int dim2end = pop();
	const int code = fetchScriptByte();
	const int type = typeOfCode(kRedimCodes, ARRAYSIZE(kRedimCodes), code);
	if (type < 0)
		error("o72_redimArray: default type %d", code);
	// The new shape starts at row 0 and column 0, whatever first indices the array had before.
	redimArray(fetchScriptWord(), 0, dim2end, 0, dim1end, type);
}

void KlermEngine_v72he::o72_arrayOps() {
	// A later table that renumbers the family writes its own line.
	const bool renumbered = _subOpMap != nullptr;
	const int code = fetchSubOpcode();
	const int array = fetchScriptWord();
	if (!renumbered)
		debug(9, "o72_arrayOps: array %d case %d", array, code);
	switch (code) {
	case kArrayString:
	case kArrayFormattedString: {
		byte text[kStringArgumentSize];
		if (code == kArrayString)
			popScriptString(text, sizeof(text));
		else
			formatScriptString(text, sizeof(text), false);
		// The last index is the text's length and not one less, so "abc" gets elements 0 to 3 and
		// there is a place behind the text for its zero.
		const int len = (int)strlen((const char *)text);
		byte *data = defineArray(array, kHEStringArray, 0, 0, 0, len);
		memcpy(data, text, len);
		break;
	}
	case kArrayFillList: {
		int list[kArrayListItems];
		const int count = getStackList(list, ARRAYSIZE(list));
		const int dim1end = pop();
		const int dim1start = pop();
		const int dim2end = pop();
		const int dim2start = pop();
		// A variable without an array gets one of exactly the filled range. An existing array
		// keeps its shape and type, and the range has to fit inside it.
		if (readVar(array) == 0)
			defineArray(array, kHEDwordArray, dim2start, dim2end, dim1start, dim1end);
		checkArrayLimits(array, dim2start, dim2end, dim1start, dim1end);
		// Leaves before the modulo below, which would divide by zero. The array has been created
		// by then even though nothing is written.
		if (count == 0)
			break;
		int k = 0;
		for (int r = dim2start; r <= dim2end; r++) {
			for (int c = dim1start; c <= dim1end; c++) {
				writeArray(array, r, c, list[k]);
				// The list repeats until the range is full, running on from one row to the next:
				// 1, 2 over columns 0 to 4 gives 1 2 1 2 1, and the next row begins with 2.
				k = (k + 1) % count;
			}
		}
		break;
	}
	case kArrayCopy: {
		// The source range was pushed last and comes off first; the destination range follows it.
		// In the script stream it is the other way round, the destination's variable coming before
		// the source's.
		const int srcColumnEnd = pop();
		const int srcColumnStart = pop();
		const int srcRowEnd = pop();
		const int srcRowStart = pop();
		const int src = fetchScriptWord();
		const int dstColumnEnd = pop();
		const int dstColumnStart = pop();
		const int dstRowEnd = pop();
		const int dstRowStart = pop();
		if (srcColumnEnd - srcColumnStart != dstColumnEnd - dstColumnStart || srcRowEnd - srcRowStart != dstRowEnd - dstRowStart)
			error("Source and dest ranges size are mismatched");
		copyArray(array, dstRowStart, dstRowEnd, dstColumnStart, dstColumnEnd, src, srcRowStart, srcRowEnd,
		          srcColumnStart, srcColumnEnd);
		break;
	}
	case kArrayFillRange: {
		const int b = pop();
		const int a = pop();
		const int dim1end = pop();
		const int dim1start = pop();
		const int dim2end = pop();
		const int dim2start = pop();
		if (readVar(array) == 0)
			defineArray(array, kHEDwordArray, dim2start, dim2end, dim1start, dim1end);
		checkArrayLimits(array, dim2start, dim2end, dim1start, dim1end);
		// The range may run down as well as up. From 3 to 1 the cells get 3, 2, 1, 3, 2, 1 and so
		// on; with a equal to b they all get a.
		const int step = b >= a ? 1 : -1;
		int value = a;
		for (int r = dim2start; r <= dim2end; r++) {
			for (int c = dim1start; c <= dim1end; c++) {
				writeArray(array, r, c, value);
				value = value == b ? a : value + step;
			}
		}
		break;
	}
	case kArrayAssignList: {
		const int offset = pop();
		const int count = pop();
		// The values are on the stack: a count past them could not be
		// popped, and would first size the array after it.
		if (count < 0 || offset < 0 || count > _klermStackPos)
			error("o72_arrayOps: %d values at %d", count, offset);
		if (readVar(array) == 0)
			defineArray(array, kHEDwordArray, 0, 0, 0, offset + count - 1);
		// The last value is on top of the stack, so the cells are filled from the highest column
		// down.
		for (int i = count - 1; i >= 0; i--)
			writeArray(array, 0, offset + i, pop());
		break;
	}
	case kArrayAssignRow: {
		int list[kArrayListItems];
		const int count = getStackList(list, ARRAYSIZE(list));
		const int row = pop();
		if (readVar(array) == 0)
			error("Must DIM a two dimensional array before assigning");
		// Columns are counted from 0 and not from the array's first column, so an array whose
		// columns start higher fails the bounds check in writeArray.
		for (int i = 0; i < count; i++)
			writeArray(array, row, i, list[i]);
		break;
	}
	default:
		error("o72_arrayOps: default case %d (array %d)", code, array);
	}
}

// Gives 0 for a variable without an array, so a script can use it to ask whether one exists. Both
// operands are read from the script before that answer, which keeps the script pointer in step.
void KlermEngine_v72he::o72_getArrayDimSize() {
	const int code = fetchScriptByte();
	const int array = fetchScriptWord();
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(array, &h, &data)) {
		push(0);
		return;
	}
	switch (code) {
	case kDimColumns:
	case kDimColumns2:
		push(h.dim1end - h.dim1start + 1);
		break;
	case kDimRows:
		push(h.dim2end - h.dim2start + 1);
		break;
	case kDimColumnStart:
		push(h.dim1start);
		break;
	case kDimColumnEnd:
		push(h.dim1end);
		break;
	case kDimRowStart:
		push(h.dim2start);
		break;
	case kDimRowEnd:
		push(h.dim2end);
		break;
	default:
		error("o72_getArrayDimSize: default case %d", code);
	}
}

void KlermEngine_v72he::o72_getNumFreeArrays() {
	int free = 0;
	// Starts at 1 because number 0 stands for no array and can't be handed out.
	for (int i = 1; i < _numArray; i++) {
		if (!_res->address[rtString][i])
			free++;
	}
	push(free);
}

// Builds a deck of count values: element 0 is the index of the next card and the values fill 1 to
// count in shuffled order. The first card is returned at once, so the counter starts at 2.
int KlermEngine_v72he::dealNewDeck(int array, const int *list, int count) {
	defineArray(array, kHEDwordArray, 0, 0, 0, count);
	for (int i = 0; i < count; i++)
		writeArray(array, 0, i + 1, list[i]);
	shuffleArray(array, 1, count);
	writeArray(array, 0, 0, 2);
	return readArray(array, 0, 1);
}

// Deals values in random order without repeating one before the deck is used up. The list on the
// stack matters only when the variable holds no array; later calls still pop it, but deal from the
// existing deck.
void KlermEngine_v72he::o72_pickVarRandom() {
	int list[kPickListItems];
	const int count = getStackList(list, ARRAYSIZE(list));
	const int array = fetchScriptWord();
	if (readVar(array) == 0) {
		push(dealNewDeck(array, list, count));
		return;
	}
	// The deck's counter is read first: a variable naming no array fails
	// there.
	int next = readArray(array, 0, 0);
	ArrayHeaderHE h = ArrayHeaderHE();
	byte *data = 0;
	readArrayHeader(array, &h, &data);
	// The counter is one past the end once the last card is dealt. With three cards it is then 4,
	// and element 3 is the card dealt last.
	if (next < 1 || next > h.dim1end) {
		// The last card has to be read before the shuffle moves it.
		const int last = next - 1 >= 1 && next - 1 <= h.dim1end ? readArray(array, 0, next - 1) : 0;
		shuffleArray(array, 1, h.dim1end);
		// If the new order begins with the card just dealt, dealing starts at the second one, so
		// the same value does not come up twice in a row. The skipped card is left out of this
		// round. A deck of one card has no alternative and repeats.
		next = readArray(array, 0, 1) == last && h.dim1end >= 2 ? 2 : 1;
	}
	writeArray(array, 0, 0, next + 1);
	push(readArray(array, 0, next));
}

// Values and control.

void KlermEngine_v72he::o72_pushDWord() {
	push(fetchScriptDWordSigned());
}

void KlermEngine_v72he::o72_isAnyOf() {
	int list[kArrayListItems];
	int count = getStackList(list, ARRAYSIZE(list));
	const int value = pop();
	bool found = false;
	while (--count >= 0) {
		if (list[count] == value)
			found = true;
	}
	// The list lies above the value on the stack, and the answer is 1 or 0 however often the value
	// occurs in it.
	push(found ? 1 : 0);
}

namespace {

// A code missing from the table is no error: both flags stay false and the script starts as a
// plain one.
void startFlags(int code, bool *freezeResistant, bool *recursive) {
	*freezeResistant = *recursive = false;
	for (const StartFlags &f : kStartFlags) {
		if (f.code == code) {
			*freezeResistant = f.freezeResistant;
			*recursive = f.recursive;
		}
	}
}

} // End of anonymous namespace

void KlermEngine_v72he::o72_startScript() {
	int args[kNumScriptArguments];
	getStackList(args, ARRAYSIZE(args));
	const int script = pop();
	bool freezeResistant, recursive;
	startFlags(fetchScriptByte(), &freezeResistant, &recursive);
	runScript(script, freezeResistant, recursive, args);
}

void KlermEngine_v72he::o72_startObject() {
	int args[kNumScriptArguments];
	getStackList(args, ARRAYSIZE(args));
	const int entry = pop();
	const int object = pop();
	bool freezeResistant, recursive;
	startFlags(fetchScriptByte(), &freezeResistant, &recursive);
	runObjectScript(object, entry, freezeResistant, recursive, args);
}

void KlermEngine_v72he::o72_jumpToScript() {
	int args[kNumScriptArguments];
	getStackList(args, ARRAYSIZE(args));
	const int script = pop();
	bool freezeResistant, recursive;
	startFlags(fetchScriptByte(), &freezeResistant, &recursive);
	// The running script is stopped only after its operands have been taken from the stack and its
	// flags byte from the script stream, while the pointer still belongs to it.
	stopObjectCode();
	runScript(script, freezeResistant, recursive, args);
}

// Clears the entry of the current level only, then drops the level to 0. The bounds test keeps a
// bad stack pointer from writing outside the arrays.
void KlermEngine_v72he::o72_resetCutscene() {
	const int level = vm_cutScene.stackPointer;
	if (level >= 0 && level < kMaxCutsceneLevels) {
		vm_cutScene.script[level] = 0;
		vm_cutScene.data[level] = 0;
	}
	vm_cutScene.stackPointer = 0;
	VAR(VAR_OVERRIDE) = 0;
}

void KlermEngine_v72he::o72_getTimer() {
	const int timer = pop();
	const int code = fetchScriptByte();
	// An unlisted code answers 0 here, while o72_setTimer treats one as an error.
	push(isOneOf(code, kTimerGetCodes) ? getHETimer(timer) : 0);
}

void KlermEngine_v72he::o72_setTimer() {
	const int timer = pop();
	const int code = fetchScriptByte();
	if (!isOneOf(code, kTimerSetCodes))
		error("TIMER command %d?", code);
	setHETimer(timer);
}

void KlermEngine_v72he::o72_getSoundPosition() {
	push(heSound()->getSoundPosition(pop()));
}

// Discards its two operands. Both still have to be popped, or the stacks would be out of step for
// the opcodes that follow.
void KlermEngine_v72he::o72_traceStatus() {
	byte text[80];
	popScriptString(text, sizeof(text));
	pop();
}

void KlermEngine_v72he::o72_debugInput() {
	byte text[255];
	popScriptString(text, sizeof(text));
	debug(0, "o72_debugInput: String %s", text);
	writeVar(0, 0);
	// The answer is a string array of one element; nothing is read from the player.
	defineArray(0, kHEStringArray, 0, 0, 0, 0);
	push(readVar(0));
}

void KlermEngine_v72he::o72_setSystemMessage() {
	byte text[kStringArgumentSize];
	popScriptString(text, sizeof(text));
	const int code = fetchScriptByte();
	// Codes 240 to 242 log the text; 243 is accepted without a line.
	if (code >= 240 && code <= 242)
		debug(1, "o72_setSystemMessage: (%d) %s", code, text);
	else if (code != 243)
		error("o72_setSystemMessage: default case %d", code);
}

void KlermEngine_v72he::o72_systemOps() {
	const int code = fetchSubOpcode();
	switch (code) {
	case kSystemClearDrawQueue:
		clearDrawObjectQueue();
		break;
	case kSystemRestoreBackground: {
		VirtScreen &vs = _virtScreens[kMainVirtScreen];
		if (vs.backBuf && vs.pixels) {
			// Copied row by row, w bytes each, because a row of the buffers may be longer than the
			// visible width. The whole screen is then marked dirty so that the restored pixels get
			// shown.
			for (int y = 0; y < vs.h; y++)
				memcpy(vs.getPixels(0, y), vs.getBackPixels(0, y), vs.w);
			markRectAsDirty(kMainVirtScreen, 0, vs.w, 0, vs.h, USAGE_BIT_RESTORED);
		}
		updatePalette();
		break;
	}
	case kSystemRestart:
		restart();
		break;
	case kSystemQuit:
	case kSystemQuit2:
		quitGame();
		break;
	case kSystemStartExec:
	case kSystemStartGame: {
		byte text[kStringArgumentSize];
		// The name is popped and logged, and the current game goes on running.
		popScriptString(text, sizeof(text));
		debug(0, code == kSystemStartExec ? "Start executable (%s)" : "Start game (%s)", text);
		break;
	}
	default:
		error("o72_systemOps invalid case %d", code);
	}
}

void KlermEngine_v72he::o72_kernelGetFunctions() {
	int args[29];
	getStackList(args, ARRAYSIZE(args));
	if (args[0] != 1)
		error("o72_kernelGetFunctions: default case %d", args[0]);
	writeVar(0, 0);
	// First pass with a null buffer, just to learn the size. The array can then be made, and the
	// second call writes the rectangle into it.
	const int size = saveScreenRect(0, args[1], args[2], args[3], args[4]);
	byte *data = defineArray(0, kHEByteArray, 0, 0, 0, size);
	saveScreenRect(data, args[1], args[2], args[3], args[4]);
	push(readVar(0));
}

void KlermEngine_v72he::o72_getResourceSize() {
	const int n = pop();
	// HE 72 scripts have no type byte here and ask for sounds only. Reading one would swallow the
	// next opcode.
	if (_game.heversion == 72) {
		push(getSoundResourceSize(n));
		return;
	}
	const int code = fetchScriptByte();
	if (code == kResourceSizeSound) {
		push(getSoundResourceSize(n));
		return;
	}
	for (const ResourceSizeCode &c : kResourceSizeCodes) {
		if (c.code != code)
			continue;
		const byte *ptr = getResourceAddress(c.type, n);
		if (!ptr)
			error("Assertion failed ptr (%s, %d)", __FILE__, __LINE__);
		// The size field at offset 4 is big-endian and counts the block's 8-byte header, which is
		// taken off: a stored 1008 gives 1000.
		push((int)READ_BE_UINT32(ptr + 4) - 8);
		return;
	}
	error("o72_getResourceSize: default type %d", code);
}

// Objects.

int KlermEngine_v72he::findObject(int x, int y, int count, const int *classes) {
	for (int i = 1; i < _numLocalObjects; i++) {
		const int obj = _objs[i].objectNumber;
		// Free table entries have number 0, and untouchable objects are passed over even when the
		// point is inside them.
		if (!obj || getClass(obj, kUntouchableClass))
			continue;
		bool candidate;
		if (_wiz->isPolygonDefined(obj)) {
			candidate = _wiz->hitPolygon(obj, x, y) != 0;
			// Unless the game takes objects by their polygons only, a point
			// outside the polygon may still hit the object's box.
			if (!candidate && _klermVars[kPolygonsOnlyVariable] != 0)
				continue;
		} else {
			candidate = false;
		}
		// The box includes its left and top edges and excludes the right and bottom ones, so two
		// adjoining objects do not both claim a point.
		if (!candidate)
			candidate = x >= _objs[i].x && x < _objs[i].x + _objs[i].width && y >= _objs[i].y && y < _objs[i].y + _objs[i].height;
		if (!candidate)
			continue;
		if (count == 0)
			return obj;
		// Of the list given, the first class alone decides. Its low seven bits are the class
		// number.
		const int c = classes[0];
		const bool has = getClass(obj, c & 0x7F);
		if ((c & kClassMatchBit) ? has : !has)
			return obj;
	}
	return 0;
}

void KlermEngine_v72he::o72_findObject() {
	const int y = pop();
	const int x = pop();
	push(findObject(x, y, 0, 0));
}

void KlermEngine_v72he::o72_findObjectWithClassOf() {
	int classes[16];
	const int count = getStackList(classes, ARRAYSIZE(classes));
	const int y = pop();
	const int x = pop();
	push(findObject(x, y, count, classes));
}

void KlermEngine_v72he::o72_getObjectImageX() {
	const int index = getObjectIndex(pop());
	// Object positions are kept in pixels and scripts count in steps of 8, so 120 is reported as
	// 15. o72_drawObject makes the opposite conversion.
	push(index < 0 ? 0 : _objs[index].x / 8);
}

void KlermEngine_v72he::o72_getObjectImageY() {
	const int index = getObjectIndex(pop());
	push(index < 0 ? 0 : _objs[index].y / 8);
}

void KlermEngine_v72he::o72_findAllObjects() {
	const int room = pop();
	if (room != _currentRoom)
		error("o72_findAllObjects: current room is not %d", room);
	writeVar(0, 0);
	defineArray(0, kHEDwordArray, 0, 0, 0, _numLocalObjects);
	// Element 0 holds _numLocalObjects, which counts the unused entry 0 of the object table too.
	// The object numbers themselves stand in elements 1 to _numLocalObjects - 1.
	writeArray(0, 0, 0, _numLocalObjects);
	for (int i = 1; i < _numLocalObjects; i++)
		writeArray(0, 0, i, _objs[i].objectNumber);
	push(readVar(0));
}

void KlermEngine_v72he::o72_drawObject() {
	const int code = fetchSubOpcode();
	int x = kNoPosition, y = kNoPosition, state = 1;
	switch (code) {
	case kDrawObjectAtState:
		state = pop();
		y = pop();
		x = pop();
		break;
	case kDrawObjectState:
		state = pop();
		// In this form state 0 is taken as 1; in the form with a position a 0 is passed on as it
		// is.
		if (state == 0)
			state = 1;
		break;
	case kDrawObjectAt:
		y = pop();
		x = pop();
		break;
	default:
		error("o72_drawObject: default case %d", code);
	}
	const int obj = pop();
	const int index = getObjectIndex(obj);
	if (index < 0)
		return;
	if (x != kNoPosition && y != kNoPosition) {
		_objs[index].x = x * 8;
		_objs[index].y = y * 8;
	}
	// State -1 moves the object without queueing it for drawing or changing its state.
	if (state == -1)
		return;
	addObjectToDrawQueue(index);
	putState(obj, state);
}

void KlermEngine_v72he::o72_getPixel() {
	const int y = pop();
	const int x = pop();
	const int code = fetchScriptByte();
	VirtScreen *vs = findVirtScreen(y);
	// A point outside the screens gives -1. The code byte has already been fetched, so the script
	// pointer is right on this path too.
	if (!vs || x < 0 || x > _screenWidth - 1 || x >= vs->w) {
		push(-1);
		return;
	}
	// The row is made relative to the virtual screen found, which need not begin at the top of the
	// display.
	if (isOneOf(code, kPixelForeground))
		push(*vs->getPixels(x, y - vs->topline));
	else if (isOneOf(code, kPixelBackground))
		push(vs->backBuf ? *vs->getBackPixels(x, y - vs->topline) : -1);
	else
		error("o72_getPixel: default case %d", code);
}

// Wiz images.

void KlermEngine_v72he::o72_drawWizImage() {
	WizImage wi;
	// displayWizImage receives the whole structure, so the fields the script does not supply have
	// to be zero and not stack garbage.
	memset(&wi, 0, sizeof(wi));
	wi.flags = pop();
	wi.y1 = pop();
	wi.x1 = pop();
	wi.resNum = pop();
	_wiz->displayWizImage(&wi);
}

void KlermEngine_v72he::o72_printWizImage() {
	WizImage wi;
	memset(&wi, 0, sizeof(wi));
	wi.resNum = pop();
	wi.flags = kWIFPrint;
	_wiz->displayWizImage(&wi);
}

void KlermEngine_v72he::o72_captureWizImage() {
	Common::Rect r;
	// The script's corners are inclusive and the rectangle's right and bottom are not: 0, 0, 319,
	// 199 becomes a rectangle 320 wide and 200 high.
	r.bottom = (int16)(pop() + 1);
	r.right = (int16)(pop() + 1);
	r.top = (int16)pop();
	r.left = (int16)pop();
	_wiz->captureWizImage(pop(), r, false, kWizRLE);
}

// Rooms, verbs and actors.

void KlermEngine_v72he::o72_roomOps() {
	// Only peeked at, because o6_roomOps and o60_roomOps fetch the sub-opcode themselves. Fetching
	// it here would make them read the byte after it.
	const int code = peekSubOpcode();
	if (isOneOf(code, kV6RoomOps)) {
		o6_roomOps();
		return;
	}
	if (isOneOf(code, kHE60RoomOps)) {
		o60_roomOps();
		return;
	}
	// The later table's save request writes no line.
	const bool renumbered = _subOpMap != nullptr;
	fetchSubOpcode();
	switch (code) {
	case kRoomOpScreen: {
		// The top value is unused; the one below it goes to initScreens. Both have to come off the
		// stack.
		pop();
		initScreens(pop(), _screenHeight);
		break;
	}
	case kRoomOpEffects:
		pop();
		break;
	case kRoomOpSaveLoad: {
		byte name[100];
		popScriptString(name, sizeof(name));
		if (!renumbered)
			debug(1, "o72_roomOps: case 221: filename %s", name);
		// Just records the request in the _saveLoad fields, always for slot 1 and as temporary;
		// nothing is saved or loaded at this point. The file name is used for the log line alone.
		_saveLoadRequest = pop();
		_saveLoadSlot = 1;
		_saveLoadTemporary = true;
		break;
	}
	default:
		error("o72_roomOps: default case %d", code);
	}
}

void KlermEngine_v72he::o72_verbOps() {
	const int code = fetchScriptByte();
	if (code != kVerbOpName) {
		verbOperation(code, "o72_verbops");
		return;
	}
	byte name[200];
	popScriptString(name, sizeof(name));
	// Besides storing the new name, the verb is turned into a text verb and its image object
	// cleared, so one that showed an image before now shows the name.
	copyStringToResource(rtVerb, _curVerbSlot, name);
	_verbs[_curVerbSlot].type = kTextVerbType;
	_verbs[_curVerbSlot].imageObject = 0;
}

void KlermEngine_v72he::o72_actorOps() {
	const int code = peekSubOpcode();
	if (isOneOf(code, kV6ActorOps)) {
		o6_actorOps();
		return;
	}
	if (isOneOf(code, kHE60ActorOps)) {
		o60_actorOps();
		return;
	}
	fetchSubOpcode();
	Actor *a = derefActorSafe(_curActor, actorOpsLabel("o72_actorOps"));
	if (!a)
		return;
	switch (code) {
	case kActorOpConditions: {
		int list[kActorConditionItems];
		const int count = getStackList(list, ARRAYSIZE(list));
		// Each item carries the condition in its low seven bits and the direction in 0x80: 0x83
		// sets condition 3, 0x03 clears it.
		for (int i = 0; i < count; i++)
			setActorUserCondition(a, list[i] & 0x7F, (list[i] & 0x80) != 0, _game.heversion);
		break;
	}
	case kActorOpTalkCondition: {
		int n = pop();
		// Condition 0 does not exist; it asks for a random choice, which starts at 1.
		if (n == 0)
			n = 1 + randomUpTo(kRandomTalkConditions - 1);
		// The frame's own talk animation leaves the script's choice alone.
		a->_heSkipTalkCondition = 1;
		setActorTalkCondition(a, n, _game.heversion);
		break;
	}
	case kActorOpLayer:
		// The sign is reversed on the way in: a script's 5 is stored as -5.
		a->_drawLayer = (int16)-pop();
		a->_redrawNeeded = true;
		break;
	case kActorOpDefaultClip: {
		_defaultActorClip.bottom = (int16)pop();
		_defaultActorClip.right = (int16)pop();
		_defaultActorClip.top = (int16)pop();
		_defaultActorClip.left = (int16)pop();
		makeRectExclusive(_defaultActorClip);
		break;
	}
	case kActorOpPosition: {
		const int y = pop();
		const int x = pop();
		// The room is passed on unchanged, so the actor moves within the room it is in.
		a->putActor(x, y, a->_roomNum);
		break;
	}
	case kActorOpClip: {
		a->_clipRect.bottom = (int16)pop();
		a->_clipRect.right = (int16)pop();
		a->_clipRect.top = (int16)pop();
		a->_clipRect.left = (int16)pop();
		makeRectExclusive(a->_clipRect);
		break;
	}
	case kActorOpHEFlag:
		a->setHEFlag(1, pop());
		break;
	case kActorOpPalette: {
		const int value = pop();
		const int slot = pop();
		// Checked before the call, as the slot comes straight from the script. The palette value
		// lies above it on the stack.
		checkRange(0, slot, 255, "palette slot");
		a->remapActorPaletteColor(slot, value);
		a->_redrawNeeded = true;
		break;
	}
	case kActorOpName: {
		byte name[256];
		popScriptString(name, sizeof(name));
		copyStringToResource(rtActorName, a->_actorNum, name);
		break;
	}
	case kActorOpShadow:
		a->_heColorMapNum = pop();
		a->_redrawNeeded = true;
		break;
	case kActorOpTalkCharset:
		a->_charsetNum = pop();
		break;
	case kActorOpPaletteNum:
		a->_heRenderPalette = pop();
		a->_redrawNeeded = true;
		break;
	case kActorOpTalkQueue: {
		byte text[256];
		popScriptString(text, sizeof(text));
		// The text's entry is on top of the number stack, so the string is popped before the
		// number that goes with it.
		fillTalkQueue(a, pop(), text);
		break;
	}
	default:
		error("o72_actorOps: default case %d", code);
	}
}

void KlermEngine_v72he::o72_talkActor() {
	const int actor = pop();
	// The defaults are loaded before the colour is set, or they would replace it.
	_textSlots[kTalkSlot].loadDefault();
	if (actor == kTalkColor) {
		_textSlots[kTalkSlot].color = kTalkColor;
	} else {
		_printActor = (byte)actor;
		if (_printActor != kNoActor)
			_textSlots[kTalkSlot].color = derefActor(_printActor, "o72_talkActor")->_speechColor;
	}
	// The message is embedded in the script. actorTalk gets a pointer to it, and only after that
	// is the script pointer moved past the text and its closing zero.
	const int len = messageLength(0);
	actorTalk(_scriptPointer);
	_scriptPointer += len + 1;
}

void KlermEngine_v72he::o72_talkEgo() {
	// Supplies the actor operand that o72_talkActor pops, so the player's own line takes the same
	// path as the others.
	push(VAR(VAR_EGO));
	o72_talkActor();
}

// Handles one sub-opcode of a print command for text slot m. A non-zero n means the command names
// an actor, whose number is popped when the defaults are loaded. Unknown codes are still unread
// when the HE 60 version takes over.
void KlermEngine_v72he::decodeParseString(int m, int n) {
	const int code = peekSubOpcode();
	switch (code) {
	case kTextFormatted: {
		fetchSubOpcode();
		byte text[kStringArgumentSize];
		formatScriptString(text, sizeof(text), true);
		printString(m, text);
		break;
	}
	case kTextTalkie: {
		fetchSubOpcode();
		const int talkie = pop();
		// The number is checked against the table before the lookup, and a missing talk resource
		// leads to a warning and no text instead of an error.
		const byte *res = talkie > 0 && talkie < _res->num[rtTalkie] ? getResourceAddress(rtTalkie, talkie) : 0;
		const WizBlock block = res ? Wiz::findImageStateBlock(MKTAG('T', 'E', 'X', 'T'), res,
		                                                      getResourceSize(rtTalkie, talkie), 0)
		                           : WizBlock{0, 0};
		if (!block) {
			warning("decodeParseString: talk %d has no text", talkie);
			break;
		}
		// The block's bytes, ended here whatever they hold.
		byte *text = (byte *)calloc(block.size + 1, 1);
		memcpy(text, block.data, block.size);
		printString(m, text);
		free(text);
		break;
	}
	case kTextLoadDefault:
		fetchSubOpcode();
		_textSlots[m].loadDefault();
		if (n) {
			_printActor = (byte)pop();
			if (_printActor != kNoActor)
				_textSlots[m].color = derefActor(_printActor, "decodeParseString")->_speechColor;
		}
		break;
	default:
		KlermEngine_v60he::decodeParseString(m, n);
	}
}

// Files and settings.

void KlermEngine_v72he::o72_openFile() {
	const int mode = pop();
	byte name[256];
	popScriptString(name, sizeof(name));
	debug(1, "Original filename %s", name);
	// convertFilePath returns where in the buffer the usable name begins, so the name has to be
	// used with that offset added.
	const int offset = convertFilePath(name, sizeof(name));
	debug(1, "Final filename to %s", name + offset);
	const int slot = openScriptFile((const char *)name + offset, mode, 1, "o72_openFile");
	debug(1, "o72_openFile: slot %d, mode %d", slot, mode);
	push(slot);
}

void KlermEngine_v72he::o72_readFile() {
	const int code = fetchSubOpcode();
	int size = 0;
	// The array form has one more script byte and a size on top of the slot. Both must be taken
	// before the slot is popped.
	if (code == kFileArray) {
		fetchScriptByte();
		size = pop();
	}
	const int slot = pop();
	Common::SeekableReadStream *in = inputFile(slot, kSourceFile, __LINE__);
	switch (code) {
	case kFileByte:
		push(in->readByte());
		break;
	case kFileWord:
		push(in->readUint16LE());
		break;
	case kFileDword:
		push((int32)in->readUint32LE());
		break;
	case kFileArray:
		// readFileToArray looks the slot up again and reads on from the file's current position.
		push(readFileToArray(slot, size));
		break;
	default:
		error("o72_readFile: default case %d", code);
	}
}

void KlermEngine_v72he::o72_writeFile() {
	const int value = pop();
	const int slot = pop();
	const int code = fetchSubOpcode();
	Common::WriteStream *out = outputFile(slot, kSourceFile, __LINE__);
	switch (code) {
	case kFileByte:
		out->writeByte((byte)value);
		break;
	case kFileWord:
		out->writeUint16LE((uint16)value);
		break;
	case kFileDword:
		out->writeUint32LE((uint32)value);
		break;
	case kFileArray:
		// The array form is followed by one more script byte, which is read and dropped to keep
		// the script pointer in step. The value popped above is the array here.
		fetchScriptByte();
		writeFileFromArray(slot, value);
		break;
	default:
		error("o72_writeFile: default case %d", code);
	}
}

void KlermEngine_v72he::o72_deleteFile() {
	byte name[256];
	popScriptString(name, sizeof(name));
	const int offset = convertFilePath(name, sizeof(name));
	// The name is popped and converted for the log line; no file is removed.
	debug(1, "stub o72_deleteFile(%s)", name + offset);
}

void KlermEngine_v72he::o72_rename() {
	byte newName[100], oldName[100];
	// The new name was pushed last, so it is the first to come off.
	popScriptString(newName, sizeof(newName));
	popScriptString(oldName, sizeof(oldName));
	const int newOffset = convertFilePath(newName, sizeof(newName));
	const int oldOffset = convertFilePath(oldName, sizeof(oldName));
	debug(1, "stub o72_rename(%s to %s)", oldName + oldOffset, newName + newOffset);
}

void KlermEngine_v72he::o72_createDirectory() {
	byte name[255];
	popScriptString(name, sizeof(name));
	debug(1, "o72_createDirectory: %s", name);
}

void KlermEngine_v72he::o72_readINI() {
	byte option[128];
	popScriptString(option, sizeof(option));
	const char *key = (const char *)option;
	const int type = fetchScriptByte();
	switch (type) {
	case kIniNumber:
	case kIniNumber2:
		// Some options are answered without looking them up: NoFontsInstalled and NoPrinting are
		// 1, and TextOn reports the subtitles setting.
		if (!strcmp(key, "NoFontsInstalled") || !strcmp(key, "NoPrinting"))
			push(1);
		else if (!strcmp(key, "TextOn"))
			push(readConfigBool("subtitles"));
		else
			push(readConfigNumber(key));
		break;
	case kIniString:
	case kIniString2: {
		writeVar(0, 0);
		if (!strcmp(key, "SaveGamePath")) {
			byte *data = defineArray(0, kHEStringArray, 0, 0, 0, 1);
			// Scripts asking for the save path get "*" in place of a real directory.
			data[0] = '*';
		} else {
			const Common::String value = Common::ConfigManager::instance().get(key);
			// The last index is the value's length, which leaves one element behind the text, as
			// in o72_arrayOps.
			byte *data = defineArray(0, kHEStringArray, 0, 0, 0, value.size());
			memcpy(data, value.c_str(), value.size());
		}
		push(readVar(0));
		break;
	}
	default:
		error("o72_readINI: default type %d", type);
	}
	debug(1, "o72_readINI: Option %s", key);
}

void KlermEngine_v72he::o72_writeINI() {
	const int type = fetchScriptByte();
	switch (type) {
	case kIniNumber:
	case kIniNumber2: {
		const int value = pop();
		byte option[256];
		popScriptString(option, sizeof(option));
		debug(1, "o72_writeINI: Option %s Value %d", option, value);
		// Tested after both operands are popped, so a refused write leaves the stacks as an
		// accepted one would.
		if (!mayScriptWriteConfig((const char *)option, "o72_writeINI"))
			break;
		Common::ConfigManager::instance().set((const char *)option, value);
		Common::ConfigManager::instance().writeConfigFile();
		break;
	}
	case kIniString:
	case kIniString2: {
		byte value[kStringArgumentSize], option[256];
		// The value was pushed after the option's name and comes off first.
		popScriptString(value, sizeof(value));
		popScriptString(option, sizeof(option));
		debug(1, "o72_writeINI: Option %s String %s", option, value);
		for (const char *ignored : kIgnoredIniStrings) {
			// Returns before mayScriptWriteConfig is asked, so these options are dropped without a
			// change to the configuration.
			if (!strcmp(ignored, (const char *)option))
				return;
		}
		if (!mayScriptWriteConfig((const char *)option, "o72_writeINI"))
			break;
		Common::ConfigManager::instance().set((const char *)option, (const char *)value);
		Common::ConfigManager::instance().writeConfigFile();
		break;
	}
	default:
		error("o72_writeINI: default type %d", type);
	}
}

} // End of namespace Klerm
