// The opcode set of the HE 90 to 99 games: the HE 80 table with integer
// and trigonometric arithmetic, scripts started in a cycle, arrays of four
// bounds and their sorting, actor and object queries, the kernel functions
// of these games and the geometry tests; the families of images, palettes
// and flood fill are in script_v90he_families.cpp.

#include "common/array.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/logic_he.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <algorithm>
#include <math.h>
#include <string.h>

namespace Klerm {

// Pairs a handler with its name as text. The cast brings the handlers of this class and the
// inherited ones to one pointer type, so an entry may only be called on an object that really is a
// KlermEngine_v90he.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v90he::x), #x }

namespace {

// The position of an entry is its opcode, so an entry added or dropped in the middle shifts all
// that follow. The hex number gives the opcode of the first entry of its row: in row 30 the third
// entry, o90_shr, is opcode 0x32. One handler may serve several opcodes, as o6_pop does for 0x1A
// and 0xA7.
const OpcodeEntry kOpcodesHE90[256] = {
	/* 00 */ OPCODE(o6_pushByte), OPCODE(o6_pushWord), OPCODE(o72_pushDWord), OPCODE(o6_pushWordVar),
	/* 04 */ OPCODE(o72_getScriptString), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_wordArrayRead),
	/* 08 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o90_dup_n), OPCODE(o6_wordArrayIndexedRead),
	/* 0C */ OPCODE(o6_dup), OPCODE(o6_not), OPCODE(o6_eq), OPCODE(o6_neq),
	/* 10 */ OPCODE(o6_gt), OPCODE(o6_lt), OPCODE(o6_le), OPCODE(o6_ge),
	/* 14 */ OPCODE(o6_add), OPCODE(o6_sub), OPCODE(o6_mul), OPCODE(o6_div),
	/* 18 */ OPCODE(o6_land), OPCODE(o6_lor), OPCODE(o6_pop), OPCODE(o72_isAnyOf),
	/* 1C */ OPCODE(o90_wizImageOps), OPCODE(o90_min), OPCODE(o90_max), OPCODE(o90_sin),
	/* 20 */ OPCODE(o90_cos), OPCODE(o90_sqrt), OPCODE(o90_atan2), OPCODE(o90_getSegmentAngle),
	/* 24 */ OPCODE(o90_getDistanceBetweenPoints), OPCODE(o90_getSpriteInfo), OPCODE(o90_setSpriteInfo), OPCODE(o90_getSpriteGroupInfo),
	/* 28 */ OPCODE(o90_setSpriteGroupInfo), OPCODE(o90_getWizData), OPCODE(o90_getActorData), OPCODE(o90_startScriptUnk),
	/* 2C */ OPCODE(o90_jumpToScriptUnk), OPCODE(o90_videoOps), OPCODE(o90_getVideoData), OPCODE(o90_floodFill),
	/* 30 */ OPCODE(o90_mod), OPCODE(o90_shl), OPCODE(o90_shr), OPCODE(o90_xor),
	/* 34 */ OPCODE(o90_findAllObjectsWithClassOf), OPCODE(o90_getPolygonOverlap), OPCODE(o90_cond), OPCODE(o90_dim2dim2Array),
	/* 38 */ OPCODE(o90_redim2dimArray), OPCODE(o90_getLinesIntersectionPoint), OPCODE(o90_sortArray), OPCODE(o6_invalid),
	/* 3C */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* 40 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_writeWordVar),
	/* 44 */ OPCODE(o90_getObjectData), OPCODE(o80_createSound), OPCODE(o80_getFileSize), OPCODE(o6_wordArrayWrite),
	/* 48 */ OPCODE(o80_stringToInt), OPCODE(o80_getSoundVar), OPCODE(o80_localizeArrayToRoom), OPCODE(o6_wordArrayIndexedWrite),
	/* 4C */ OPCODE(o80_sourceDebug), OPCODE(o80_readConfigFile), OPCODE(o80_writeConfigFile), OPCODE(o6_wordVarInc),
	/* 50 */ OPCODE(o72_resetCutscene), OPCODE(o6_invalid), OPCODE(o72_findObjectWithClassOf), OPCODE(o6_wordArrayInc),
	/* 54 */ OPCODE(o72_getObjectImageX), OPCODE(o72_getObjectImageY), OPCODE(o72_captureWizImage), OPCODE(o6_wordVarDec),
	/* 58 */ OPCODE(o72_getTimer), OPCODE(o72_setTimer), OPCODE(o72_getSoundPosition), OPCODE(o6_wordArrayDec),
	/* 5C */ OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o72_startScript), OPCODE(o6_startScriptQuick),
	/* 60 */ OPCODE(o72_startObject), OPCODE(o72_drawObject), OPCODE(o72_printWizImage), OPCODE(o72_getArrayDimSize),
	/* 64 */ OPCODE(o72_getNumFreeArrays), OPCODE(o6_stopObjectCode), OPCODE(o6_stopObjectCode), OPCODE(o6_endCutscene),
	/* 68 */ OPCODE(o6_cutscene), OPCODE(o6_invalid), OPCODE(o6_freezeUnfreeze), OPCODE(o80_cursorCommand),
	/* 6C */ OPCODE(o6_breakHere), OPCODE(o6_ifClassOfIs), OPCODE(o6_setClass), OPCODE(o6_getState),
	/* 70 */ OPCODE(o80_setState), OPCODE(o6_setOwner), OPCODE(o6_getOwner), OPCODE(o6_jump),
	/* 74 */ OPCODE(o70_startSound), OPCODE(o6_stopSound), OPCODE(o6_invalid), OPCODE(o6_stopObjectScript),
	/* 78 */ OPCODE(o6_panCameraTo), OPCODE(o6_actorFollowCamera), OPCODE(o6_setCameraAt), OPCODE(o6_loadRoom),
	/* 7C */ OPCODE(o6_stopScript), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo), OPCODE(o6_putActorAtXY),
	/* 80 */ OPCODE(o6_putActorAtObject), OPCODE(o6_faceActor), OPCODE(o6_animateActor), OPCODE(o6_doSentence),
	/* 84 */ OPCODE(o70_pickupObject), OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o6_getRandomNumber),
	/* 88 */ OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o6_getActorMoving), OPCODE(o6_isScriptRunning),
	/* 8C */ OPCODE(o70_getActorRoom), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY), OPCODE(o6_getObjectOldDir),
	/* 90 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_findInventory), OPCODE(o6_getInventoryCount),
	/* 94 */ OPCODE(o90_getPaletteData), OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o6_invalid),
	/* 98 */ OPCODE(o6_isSoundRunning), OPCODE(o6_setBoxFlags), OPCODE(o6_invalid), OPCODE(o70_resourceRoutines),
	/* 9C */ OPCODE(o72_roomOps), OPCODE(o72_actorOps), OPCODE(o90_paletteOps), OPCODE(o6_getActorFromXY),
	/* A0 */ OPCODE(o72_findObject), OPCODE(o6_pseudoRoom), OPCODE(o6_getActorElevation), OPCODE(o6_getVerbEntrypoint),
	/* A4 */ OPCODE(o72_arrayOps), OPCODE(o90_fontUnk), OPCODE(o6_drawBox), OPCODE(o6_pop),
	/* A8 */ OPCODE(o6_getActorWidth), OPCODE(o6_wait), OPCODE(o6_getActorScaleX), OPCODE(o90_getActorAnimProgress),
	/* AC */ OPCODE(o80_drawWizPolygon), OPCODE(o6_isAnyOf), OPCODE(o72_systemOps), OPCODE(o6_isActorInBox),
	/* B0 */ OPCODE(o6_delay), OPCODE(o6_delaySeconds), OPCODE(o6_delayMinutes), OPCODE(o6_stopSentence),
	/* B4 */ OPCODE(o6_printLine), OPCODE(o6_printText), OPCODE(o6_printDebug), OPCODE(o6_printSystem),
	/* B8 */ OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o72_talkActor), OPCODE(o72_talkEgo),
	/* BC */ OPCODE(o72_dimArray), OPCODE(o6_stopObjectCode), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2),
	/* C0 */ OPCODE(o72_dim2dimArray), OPCODE(o72_traceStatus), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* C4 */ OPCODE(o6_abs), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* C8 */ OPCODE(o90_kernelGetFunctions), OPCODE(o90_kernelSetFunctions), OPCODE(o6_delayFrames), OPCODE(o6_pickOneOf),
	/* CC */ OPCODE(o6_pickOneOfDefault), OPCODE(o6_stampObject), OPCODE(o72_drawWizImage), OPCODE(o72_debugInput),
	/* D0 */ OPCODE(o6_getDateTime), OPCODE(o6_stopTalking), OPCODE(o6_getAnimateVariable), OPCODE(o6_invalid),
	/* D4 */ OPCODE(o6_shuffle), OPCODE(o72_jumpToScript), OPCODE(o6_band), OPCODE(o6_bor),
	/* D8 */ OPCODE(o6_isRoomScriptRunning), OPCODE(o60_closeFile), OPCODE(o72_openFile), OPCODE(o72_readFile),
	/* DC */ OPCODE(o72_writeFile), OPCODE(o72_findAllObjects), OPCODE(o72_deleteFile), OPCODE(o72_rename),
	/* E0 */ OPCODE(o80_drawLine), OPCODE(o72_getPixel), OPCODE(o60_localizeArrayToScript), OPCODE(o80_pickVarRandom),
	/* E4 */ OPCODE(o6_setBoxSet), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* E8 */ OPCODE(o6_invalid), OPCODE(o60_seekFilePos), OPCODE(o72_redimArray), OPCODE(o60_readFilePos),
	/* EC */ OPCODE(o70_copyString), OPCODE(o70_getStringWidth), OPCODE(o70_getStringLen), OPCODE(o70_appendString),
	/* F0 */ OPCODE(o70_concatString), OPCODE(o70_compareString), OPCODE(o70_isResourceLoaded), OPCODE(o72_readINI),
	/* F4 */ OPCODE(o72_writeINI), OPCODE(o70_getStringLenForWidth), OPCODE(o70_getCharIndexInString), OPCODE(o70_findBox),
	/* F8 */ OPCODE(o72_getResourceSize), OPCODE(o72_createDirectory), OPCODE(o72_setSystemMessage), OPCODE(o70_polygonOps),
	/* FC */ OPCODE(o70_polygonHit), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// Capacities of the lists taken from the stack. For the kernel functions the function number
// itself fills the first element, which leaves 28 for its arguments.
const int kKernelArguments = 29;
const int kScriptArguments = 25;
const int kClassArguments = 16;
const int kOverlapArguments = 32;

// A double in the scripts' integers: truncated toward zero, NaN 0 and the
// values beyond the range the nearest end of it.
int truncToInt(double v) {
	// Only NaN differs from itself. It has to be caught first, since it fails both range
	// comparisons below and would reach the cast.
	if (v != v)
		return 0;
	// Both ends are tested before the cast because converting a double outside the range of int is
	// undefined in C++.
	if (v >= 2147483647.0)
		return 0x7FFFFFFF;
	if (v <= -2147483648.0)
		return (int)0x80000000;
	return (int)v;
}

// The same for single precision, rounded: half added, then truncated.
int roundFloat(float v) {
	// The cast to float keeps the sum in single precision even where the compiler computes with
	// more. Truncation goes toward zero, so 2.5 becomes 3.0 and gives 3, while -2.7 becomes -2.2
	// and gives -2.
	return truncToInt((double)(float)(v + 0.5f));
}

// The kernel functions of o90_kernelSetFunctions beside those HE 70 has.
enum {
	kKernelHideAuxBlock = 26,
	kKernelNothing = 27,
	kKernelDebug714 = 714,
	kKernelNothing1492 = 1492,
	// This number and the logic number below are also accepted by o90_kernelGetFunctions; for the
	// conditions, one handler reads the bits that the other writes.
	kKernelUserConditions = 1969,
	kKernelLogic = 2001
};

// Bits 16 to 30 of an actor's condition word hold its user conditions.
const uint32 kUserConditionBits = 0x7FFF0000;

} // End of anonymous namespace

void KlermEngine_v90he::setupOpcodes() {
	_opcodes = kOpcodesHE90;
}

void KlermEngine_v90he::resetKlerm() {
	// The base class resets first, so that the values set below are the ones that remain.
	KlermEngine_v80he::resetKlerm();
	// Index 0 is not the "no object" value -1, so until a script selects an object the queries of
	// o90_getObjectData read entry 0 of _objs.
	_heObject = _heObjectNum = 0;
	_hePaletteNum = 0;
	_sprite->resetTables(false);
	_wizParams = WizParameters();
	_wizRemapFirstDropped = false;
	_floodFillParams = FloodFillParameters();
	// Clearing by bytes is valid only while this structure has plain members; a member with a
	// constructor would need the assignment used for the other parameters.
	memset(&_videoParams, 0, sizeof(_videoParams));
	_curSpriteFirst = _curSpriteLast = _curSpriteGroup = 0;
	if (_game.heversion >= 98) {
		// The engine owns this object and replaces it at every reset. Deleting a null pointer does
		// nothing, so an unset one needs no test.
		delete _logicHE;
		_logicHE = LogicHE::create(this);
	}
}

void KlermEngine_v90he::drawBackgroundAndObjects() {
	KlermEngine_v80he::drawBackgroundAndObjects();
	// Cleared after the base class has drawn, which can therefore still act on the flag; below HE
	// 99 the flag keeps the value it has by then.
	if (_game.heversion >= 99)
		_fullRedraw = false;
	// The sprite steps come after the room drawing, and the background reset comes before the list
	// of active sprites is built.
	_sprite->resetBackground();
	_sprite->buildActiveList();
}

void KlermEngine_v99he::resetKlerm() {
	KlermEngine_v90he::resetKlerm();
	clearHEPalettes();
	// The game's file name pattern, for the scripts that name the files.
	const int n = (int)_filenamePattern.size();
	// Bounds are inclusive, so 0 to n makes n + 1 elements. The copy fills the first n and leaves
	// the last as defineArray made it.
	byte *text = defineArray(129, kHEStringArray, 0, 0, 0, n);
	memcpy(text, _filenamePattern.c_str(), n);
}

// Gives the handlers of this class access to the HE 99 members. The static_cast checks nothing at
// run time: it relies on every game of version 99 or more being run by a KlermEngine_v99he object.
// The handler name serves only the error message.
KlermEngine_v99he *KlermEngine_v90he::paletteSlots(const char *handler) {
	if (_game.heversion < 99)
		error("%s: the HE %d games have no palette slots", handler, _game.heversion);
	return static_cast<KlermEngine_v99he *>(this);
}

// Stack and integers.

void KlermEngine_v90he::o90_dup_n() {
	int args[16];
	// The count comes from the script code, not from the stack, and is pushed so that getStackList
	// finds it on top as for any other list. The list then goes back twice: 5, 7 becomes 5, 7, 5,
	// 7. It can hold 16 values at most.
	push(fetchScriptWord());
	const int n = getStackList(args, ARRAYSIZE(args));
	for (int i = 0; i < n; i++)
		push(args[i]);
	for (int i = 0; i < n; i++)
		push(args[i]);
}

void KlermEngine_v90he::o90_min() {
	const int b = pop();
	const int a = pop();
	push(MIN(a, b));
}

void KlermEngine_v90he::o90_max() {
	const int b = pop();
	const int a = pop();
	push(MAX(a, b));
}

void KlermEngine_v90he::o90_cond() {
	// The condition lies below the two values, so it is popped last. Both values were computed
	// before the opcode ran; this only picks one and skips no code. With 0, 5, 9 on the stack, 9
	// on top, the result is 9.
	const int b = pop();
	const int a = pop();
	push(pop() ? a : b);
}

// The remainder takes the sign of the dividend: -7 by 3 gives -1.
void KlermEngine_v90he::o90_mod() {
	const int b = pop();
	const int a = pop();
	if (b == 0)
		error("modulus by zero");
	// INT_MIN by -1 has no quotient in 32 bits; its remainder is 0.
	push(b == -1 ? 0 : a % b);
}

void KlermEngine_v90he::o90_shl() {
	// Only the low byte of the count matters: 257 shifts by 1, and -1 counts as 255.
	const int n = pop() & 0xFF;
	const int a = pop();
	// C++ leaves shifts by 32 or more undefined, so their result is spelled out. The shift is done
	// unsigned so that bits may pass through the sign.
	push(n >= 32 ? 0 : (int)((uint32)a << n));
}

void KlermEngine_v90he::o90_shr() {
	const int n = pop() & 0xFF;
	const int a = pop();
	// Large counts give what repeated shifting would end in, the sign alone: -5 shifted by 40 is
	// -1, and 5 is 0.
	push(n >= 32 ? (a < 0 ? -1 : 0) : a >> n);
}

void KlermEngine_v90he::o90_xor() {
	const int b = pop();
	const int a = pop();
	push(a ^ b);
}

// Trigonometry and distances.

int KlermEngine_v90he::scaledSin(int degrees) {
	// The scripts have no fractions, so a sine is given in units of 1/100000 and the rest is cut
	// off: 45 degrees gives 70710 and -45 gives -70710.
	return truncToInt(sin((double)degrees * M_PI / 180.0) * 100000.0);
}

int KlermEngine_v90he::scaledCos(int degrees) {
	return truncToInt(cos((double)degrees * M_PI / 180.0) * 100000.0);
}

int KlermEngine_v90he::angleOf(int dx, int dy) {
	// atan2 yields -180 to 180 degrees, and the fraction is cut before negative angles are moved
	// up by 360, so the result lies in 0 to 359. Straight along negative y, dx 0 and dy -1, -90
	// becomes 270. An angle between -1 and 0 is cut to 0 and stays there.
	int a = truncToInt(atan2((double)dy, (double)dx) * 180.0 / M_PI);
	if (a < 0)
		a += 360;
	return a;
}

int KlermEngine_v90he::integerDistance(int64 squared) {
	// One is added before the root, which shows just below a perfect square: 8 gives 3, where the
	// plain root would be cut to 2, while 25 still gives 5. The values 0 and 1 are their own roots
	// and skip the addition.
	if (squared > 1)
		return truncToInt(sqrt((double)squared + 1.0));
	return (int)squared;
}

void KlermEngine_v90he::o90_sin() {
	push(scaledSin(pop()));
}

void KlermEngine_v90he::o90_cos() {
	push(scaledCos(pop()));
}

void KlermEngine_v90he::o90_sqrt() {
	const int v = pop();
	// The same rule as in integerDistance: 15 gives 4. Negative values come back unchanged, so no
	// root of a negative number is taken.
	push(v > 1 ? truncToInt(sqrt((double)v + 1.0)) : v);
}

void KlermEngine_v90he::o90_atan2() {
	const int y = pop();
	const int x = pop();
	push(angleOf(x, y));
}

void KlermEngine_v90he::o90_getSegmentAngle() {
	const int y2 = pop();
	const int x2 = pop();
	const int y1 = pop();
	const int x1 = pop();
	// The angle runs from the first point to the second. The subtraction is done in 64 bits
	// because the difference of two ints may not fit in 32; only the conversion back cuts it.
	push(angleOf((int)((int64)x2 - x1), (int)((int64)y2 - y1)));
}

void KlermEngine_v90he::o90_getDistanceBetweenPoints() {
	const int form = fetchScriptByte();
	int64 squared;
	switch (form) {
	case 23:
	case 28: {
		// The declarators are initialised from left to right, so these pops take the last pushed
		// coordinate first; reordering the names would swap coordinates. The 64-bit type is needed
		// for the squares: a difference of 100000 already gives 10000000000.
		const int64 y2 = pop(), x2 = pop(), y1 = pop(), x1 = pop();
		squared = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
		break;
	}
	case 24:
	case 29: {
		const int64 z2 = pop(), y2 = pop(), x2 = pop(), z1 = pop(), y1 = pop(), x1 = pop();
		squared = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1);
		break;
	}
	default:
		error("o90_getDistanceBetweenPoints: Unknown case %d", form);
	}
	push(integerDistance(squared));
}

// Scripts started in a cycle.

void KlermEngine_v90he::startScriptFromStack(bool withCycle, bool jump, bool he100Flags) {
	int args[kScriptArguments];
	// The argument list lies on top of the stack, then the cycle if the opcode has one, then the
	// script number.
	getStackList(args, ARRAYSIZE(args));
	const int cycle = withCycle ? pop() : 0;
	const int script = pop();
	// The flags are part of the calling script's code, so they must be read before stopObjectCode
	// ends that script for a jump.
	const int flags = fetchScriptByte();
	// In the first numbering 200 sets both properties, 199 only freeze resistance and 195 only
	// recursion; in the HE 100 numbering these are 129, 128 and 130. Any other value sets neither.
	const bool freezeResistant = he100Flags ? flags == 128 || flags == 129 : flags == 199 || flags == 200;
	const bool recursive = he100Flags ? flags == 129 || flags == 130 : flags == 195 || flags == 200;
	if (jump)
		stopObjectCode();
	runScript(script, freezeResistant, recursive, args, cycle);
}

void KlermEngine_v90he::o90_startScriptUnk() {
	startScriptFromStack(true, false, false);
}

void KlermEngine_v90he::o90_jumpToScriptUnk() {
	startScriptFromStack(true, true, false);
}

// Arrays.

void KlermEngine_v90he::defineArrayInOrder(int var, int type) {
	int dim1start, dim1end, dim2start, dim2end;
	// The value on top tells in which order the script pushed the two pairs of bounds. With 2 the
	// dim2 pair was pushed first and is popped last; with any other value it is the dim1 pair.
	// Either way defineArray receives dim2 before dim1.
	const int order = pop();
	if (order == 2) {
		dim1end = pop();
		dim1start = pop();
		dim2end = pop();
		dim2start = pop();
	} else {
		dim2end = pop();
		dim2start = pop();
		dim1end = pop();
		dim1start = pop();
	}
	defineArray(var, type, dim2start, dim2end, dim1start, dim1end);
}

void KlermEngine_v90he::o90_dim2dim2Array() {
	static const byte kTypes[][2] = {{2, kHEBitArray}, {3, kHENibbleArray}, {4, kHEByteArray}, {5, kHEIntArray},
	                                 {6, kHEDwordArray}, {7, kHEStringArray}};
	const int code = fetchScriptByte();
	// The types in the table are bytes and cannot be negative, so -1 safely marks a code without a
	// match.
	int type = -1;
	for (const auto &t : kTypes)
		if (t[0] == code)
			type = t[1];
	if (type < 0)
		error("o90_dim2dim2Array: default case %d", code);
	defineArrayInOrder(fetchScriptWord(), type);
}

void KlermEngine_v90he::o90_redim2dimArray() {
	// Unlike o90_dim2dim2Array, this form has no order value on the stack: dim2 is always pushed
	// first. Only bytes, 16-bit and 32-bit integers are accepted as element types.
	const int dim1end = pop();
	const int dim1start = pop();
	const int dim2end = pop();
	const int dim2start = pop();
	const int code = fetchScriptByte();
	int type;
	switch (code) {
	case 4:
		type = kHEByteArray;
		break;
	case 5:
		type = kHEIntArray;
		break;
	case 6:
		type = kHEDwordArray;
		break;
	default:
		error("o90_redim2dimArray: default type %d", code);
	}
	redimArray(fetchScriptWord(), dim2start, dim2end, dim1start, dim1end, type);
}

int KlermEngine_v90he::findAllObjectsWithClassOf(int room, int count, const int *classes) {
	// The search runs over _objs, which describes the current room, so no other room can be asked
	// for.
	if (room != _currentRoom)
		error("o90_findAllObjectsWithClassOf: current room is not %d", room);
	// Variable 0 is emptied before an array is defined on it, and the handle of the new array is
	// then read back from it as the result.
	writeVar(0, 0);
	const int n = _numLocalObjects;
	// Element 0 holds the count and the object numbers follow: objects 12 and 15 give 2, 12, 15.
	// The inclusive bounds make n + 1 elements, while the loop finds n - 1 objects at most, so the
	// writes stay inside.
	byte *data = defineArray(0, kHEDwordArray, 0, 0, 0, n);
	int found = 0;
	for (int i = 1; i < n; i++) {
		const int obj = _objs[i].objectNumber;
		// An empty record is no object of the room.
		if (!obj)
			continue;
		bool all = true;
		for (int c = 0; c < count && all; c++) {
			// Bit 0x80 tells which answer of getClass is wanted: 0x85 passes objects for which it
			// is true, 0x05 those for which it is false. Every class in the list must agree, and
			// an empty list passes every object.
			const bool want = (classes[c] & 0x80) != 0;
			all = getClass(obj, classes[c]) == want;
		}
		if (all) {
			found++;
			WRITE_LE_UINT32(data + found * 4, (uint32)obj);
		}
	}
	WRITE_LE_UINT32(data, (uint32)found);
	return readVar(0);
}

void KlermEngine_v90he::o90_findAllObjectsWithClassOf() {
	int classes[kClassArguments];
	const int count = getStackList(classes, ARRAYSIZE(classes));
	const int room = pop();
	push(findAllObjectsWithClassOf(room, count, classes));
}

void KlermEngine_v90he::sortArray(int var, int dim2start, int dim2end, int dim1start, int dim1end, int sortOrder) {
	debug(9, "sortArray(%d, [%d,%d,%d,%d], %d)", var, dim2start, dim2end, dim1start, dim1end, sortOrder);
	// The rows are ordered by a single column, so the two dim1 bounds must name the same one.
	if (dim1start != dim1end)
		error("Assertion failed dim1start == dim1end (%s, %d)", __FILE__, __LINE__);
	checkArrayLimits(var, dim2start, dim2end, dim1start, dim1end);
	ArrayHeaderHE h;
	byte *data;
	readArrayHeader(var, &h, &data);
	// Script indices start at the array's own lower bounds, so these are subtracted to get
	// positions in the data. In an array whose dim2 starts at 1, sorting from row 3 begins two
	// rows into the data.
	const int column = dim1start - h.dim1start;
	const int rowLength = h.dim1end - h.dim1start + 1;
	int size;
	switch (h.type) {
	case kHEByteArray:
	case kHEStringArray:
		// The games' byte comparator calls every pair equal: the rows stay
		// where they are.
		return;
	case kHEIntArray:
		size = 2;
		break;
	case kHEDwordArray:
		size = 4;
		break;
	default:
		error("Invalid array type %d", h.type);
	}
	const int rows = dim2end - dim2start + 1;
	const int rowBytes = rowLength * size;
	byte *first = data + (int64)(dim2start - h.dim2start) * rowBytes;
	Common::Array<int> order;
	Common::Array<int32> keys;
	order.resize(rows);
	keys.resize(rows);
	for (int i = 0; i < rows; i++) {
		order[i] = i;
		const byte *p = first + (int64)i * rowBytes + column * size;
		// The 16-bit elements are sign-extended, so negative values sort below positive ones.
		keys[i] = size == 2 ? (int16)READ_LE_UINT16(p) : (int32)READ_LE_UINT32(p);
	}
	// A strict comparison of the keys: a difference would misorder keys
	// 2^31 or more apart.
	const bool descending = sortOrder > 0;
	// Row numbers are sorted, not the rows: ascending keys 30, 10, 20 give the order 1, 2, 0. The
	// stable sort keeps rows with equal keys in their old order in both directions. A sortOrder of
	// 0 or less means ascending.
	std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
		return descending ? keys[a] > keys[b] : keys[a] < keys[b];
	});
	// The rows are written back over the range they come from, so they must be read from a copy.
	// Whole rows move, with all their columns, not just the key.
	Common::Array<byte> copy;
	copy.resize((uint32)rows * rowBytes);
	memcpy(copy.begin(), first, copy.size());
	for (int i = 0; i < rows; i++)
		memcpy(first + (int64)i * rowBytes, copy.begin() + (int64)order[i] * rowBytes, rowBytes);
}

void KlermEngine_v90he::o90_sortArray() {
	const int code = fetchScriptByte();
	if (code != 129 && code != 134)
		error("o90_sortArray: Unknown case %d", code);
	const int var = fetchScriptWord();
	const int sortOrder = pop();
	int dim1end = pop();
	int dim1start = pop();
	int dim2end = pop();
	int dim2start = pop();
	ArrayHeaderHE h;
	byte *data;
	if (!readArrayHeader(var, &h, &data))
		error("Assertion failed ah (%s, %d)", __FILE__, __LINE__);
	// A bound of -1 stands for the array's own bound, which is why the header is read first. If
	// both dim1 bounds are left at -1, the array must have a single column, or sortArray stops at
	// its assertion.
	if (dim2start == -1)
		dim2start = h.dim2start;
	if (dim2end == -1)
		dim2end = h.dim2end;
	if (dim1start == -1)
		dim1start = h.dim1start;
	if (dim1end == -1)
		dim1end = h.dim1end;
	checkArrayLimits(var, dim2start, dim2end, dim1start, dim1end);
	sortArray(var, dim2start, dim2end, dim1start, dim1end, sortOrder);
}

// Actors and objects.

void KlermEngine_v90he::o90_getActorData() {
	const int subOp = pop();
	// Every query takes this value from the stack, even those that ignore it; otherwise the pop
	// for the actor would take the wrong entry.
	const int value = pop();
	Actor *a = derefActor(pop(), "o90_getActorData");
	switch (subOp) {
	case 1:
		push(a->isUserConditionSet(value));
		break;
	case 2:
		// The value indexes a table of the actor, so it is checked before the access.
		checkRange(0, value, 15, "o90_getActorData: Limb");
		push(a->_limbState.animNum[value]);
		break;
	case 3:
		push(a->_animDelay);
		break;
	case 4:
		push(a->_shadowKind);
		break;
	case 5:
		push(a->_drawLayer);
		break;
	case 6:
		push(a->_heRenderPalette);
		break;
	default:
		error("o90_getActorData: Unknown actor property %d", subOp);
	}
}

void KlermEngine_v90he::o90_getActorAnimProgress() {
	push(derefActor(pop(), "o90_getActorAnimProgress")->_animTick);
}

void KlermEngine_v90he::o90_getObjectData() {
	const int subOp = fetchScriptByte();
	// An index of -1 marks a selected object that has no entry in _objs. The size, position and
	// image queries then answer 0 instead of indexing with it.
	const bool here = _heObjectNum != -1;
	switch (subOp) {
	case 57:
		// Selects the object for the queries that follow and pushes nothing. The selection is kept
		// in the engine, so it lasts across opcodes and scripts until the next one.
		_heObject = pop();
		_heObjectNum = getObjectIndex(_heObject);
		break;
	case 32:
		push(here ? _objs[_heObjectNum].width : 0);
		break;
	case 33:
		push(here ? _objs[_heObjectNum].height : 0);
		break;
	case 36:
		push(here ? getObjectImageCount(_heObject) : 0);
		break;
	case 38:
		push(here ? _objs[_heObjectNum].x : 0);
		break;
	case 39:
		push(here ? _objs[_heObjectNum].y : 0);
		break;
	case 52:
		// The state is looked up by object number, so it needs no entry in _objs.
		push(getState(_heObject));
		break;
	case 139:
		pop();
		push(0);
		break;
	default:
		// The message gives the code less 32, as a byte: sub-operation 40 is reported as 8.
		error("o90_getObjectData: Unknown case %d", (subOp - 32) & 0xFF);
	}
}

void KlermEngine_v90he::o90_fontUnk() {
	const int subOp = fetchScriptByte();
	switch (subOp) {
	case 0:
	case 57:
		push(1);
		break;
	case 42:
	case 60: {
		const int selector = pop();
		// The string is popped only to keep the stack level; the answer is a fixed -1.
		if (selector == 2) {
			byte text[80];
			popScriptString(text, sizeof(text));
			push(-1);
		} else if (selector == 1) {
			pop();
			writeVar(0, 0);
			// The answer is a new array of one element, the terminator, so the script receives a
			// handle to an empty string.
			byte *data = defineArray(0, kHEStringArray, 0, 0, 0, 0);
			data[0] = 0;
			push(readVar(0));
		}
		break;
	}
	default:
		error("o90_fontUnk: Unknown case %d", subOp);
	}
	debug(1, "o90_fontUnk stub (%d)", subOp);
}

// Kernel functions.

void KlermEngine_v90he::o90_kernelGetFunctions() {
	int args[kKernelArguments];
	const int count = getStackList(args, ARRAYSIZE(args));
	switch (args[0]) {
	case 1001:
		// The list starts with the function number, so the arguments begin at args[1]. The result
		// is the same as that of opcode o90_sin.
		push(scaledSin(args[1]));
		break;
	case 1002:
		push(scaledCos(args[1]));
		break;
	case kKernelUserConditions:
		// The bits are returned in place, not shifted down: the lowest condition alone reads as
		// 0x10000. Bit 31 is not among them, so the result is never negative.
		push((int)(derefActor(args[1], "o90_kernelGetFunctions: 1969")->_heCondMask & kUserConditionBits));
		break;
	case kKernelLogic:
		push(logicDispatch(args, count));
		break;
	default:
		error("o90_kernelGetFunctions: default case %d", args[0]);
	}
}

void KlermEngine_v90he::o90_kernelSetFunctions() {
	int args[kKernelArguments];
	const int count = getStackList(args, ARRAYSIZE(args));
	// Function 26 of HE 70 is no longer one of them.
	if (args[0] != kKernelHideAuxBlock && commonKernelSetFunction(args, "o90_kernelSetFunctions"))
		return;
	// Numbers handled by commonKernelSetFunction have returned by now. Function 26 was kept from
	// it and has no case here, so it ends in the error below.
	switch (args[0]) {
	case kKernelNothing:
	case kKernelNothing1492:
		break;
	case kKernelDebug714:
		debug(5, "o90_kernelSetFunctions: case 714: type %d resId %d unk1 %d", args[1], args[2], args[3]);
		break;
	case kKernelUserConditions: {
		Actor *a = derefActor(args[1], "o90_kernelSetFunctions: 1969");
		// Replaces all the user conditions at once and keeps the other bits: 0x00030001 with an
		// argument of 0x00040008 becomes 0x00040001.
		a->_heCondMask = (a->_heCondMask & ~kUserConditionBits) | ((uint32)args[2] & kUserConditionBits);
		break;
	}
	case kKernelLogic:
		// The result is dropped, since a set function leaves nothing on the stack.
		logicDispatch(args, count);
		break;
	default:
		error("o90_kernelSetFunctions: default case %d (param count %d)", args[0], count);
	}
}

// Geometry.

void KlermEngine_v90he::o90_getLinesIntersectionPoint() {
	const int varX = fetchScriptWord();
	const int varY = fetchScriptWord();
	const int y4 = pop(), x4 = pop(), y3 = pop(), x3 = pop();
	const int y2 = pop(), x2 = pop(), y1 = pop(), x1 = pop();
	// The code pushed at the end is 0 for no meeting, 1 for a point and 2 for two segments on one
	// line.
	int rx = 0, ry = 0, code = 0;
	// Accepts the ends in either order and counts them as inside.
	const auto between = [](int v, int a, int b) { return v >= MIN(a, b) && v <= MAX(a, b); };
	if (x1 == x2 && y1 == y2) {
		if (x3 == x4 && y3 == y4) {
			if (x3 == x1 && y3 == y1) {
				rx = x1, ry = y1, code = 1;
			}
		} else if (x3 == x4) {
			if (x3 == x1 && between(y1, y3, y4)) {
				rx = x3, ry = y1, code = 1;
			}
		} else {
			// The vertical case was taken above, so x4 differs from x3 and the slope exists. The
			// height of the line at x1 is rounded before it is compared: for a line from 0,0 to
			// 4,2 and the point 1,1 it is 0.5, which rounds to 1 and matches.
			const float m = (float)(y4 - y3) / (float)(x4 - x3);
			if (roundFloat(m * (float)(x1 - x3) + (float)y3) == y1) {
				rx = x1, ry = y1, code = 1;
			}
		}
	} else if (x3 == x4 && y3 == y4) {
		if (x1 == x2) {
			if (x3 == x1 && between(y3, y1, y2)) {
				rx = x3, ry = y3, code = 1;
			}
		} else {
			const float m = (float)(y2 - y1) / (float)(x2 - x1);
			if (roundFloat(m * (float)(x3 - x1) + (float)y1) == y3) {
				rx = x3, ry = y3, code = 1;
			}
		}
	} else {
		const int64 dx1 = (int64)x2 - x1, dy1 = (int64)y2 - y1, dx2 = (int64)x4 - x3, dy2 = (int64)y4 - y3;
		// Solves for the position of the crossing along each segment, ua on the first and ub on
		// the second. For 0,0 to 10,10 and 0,10 to 10,0 the denominator is -200 and both
		// numerators are -100, so both positions are 0.5 and the point is 5,5.
		const int64 denominator = dy2 * dx1 - dx2 * dy1;
		const int64 numA = ((int64)y1 - y3) * dx2 - ((int64)x1 - x3) * dy2;
		const int64 numB = dx1 * ((int64)y1 - y3) - dy1 * ((int64)x1 - x3);
		// A zero denominator means parallel segments, which have no single crossing and must not
		// reach the division. If numA is 0 too, they lie on one line.
		if (denominator == 0) {
			if (numA == 0) {
				const int64 sx = (int64)x3 + x4, sy = (int64)y3 + y4;
				rx = (int)((sx < 0 ? -sx : sx) / 2);
				ry = (int)((sy < 0 ? -sy : sy) / 2);
				code = 2;
			}
		} else {
			const float ub = (float)numB / (float)denominator;
			const float ua = (float)numA / (float)denominator;
			// Both positions must lie within 0 to 1, ends included, so segments that only touch at
			// an end still meet.
			if (ub >= 0 && ub <= 1 && ua >= 0 && ua <= 1) {
				rx = roundFloat(ua * (float)dx1 + (float)x1);
				ry = roundFloat(ua * (float)dy1 + (float)y1);
				code = 1;
			}
		}
	}
	// Both variables are written even if nothing meets, and then hold 0, so a script must look at
	// the code to tell this from a meeting at 0,0.
	writeVar(varX, rx);
	writeVar(varY, ry);
	push(code);
}

void KlermEngine_v90he::o90_getPolygonOverlap() {
	int a[kOverlapArguments], b[kOverlapArguments];
	// The list on top of the stack becomes a, so the script pushed b before it and the type first
	// of all.
	const int n1 = getStackList(a, ARRAYSIZE(a));
	const int n2 = getStackList(b, ARRAYSIZE(b));
	const int type = pop();
	// The scripts' rectangles are checked as the rectangle class checks.
	const auto rect = [](int l, int t, int r, int bm) {
		// The order is checked on the full integers, before the cast to 16 bits below.
		if (r < l || bm < t)
			error("Assertion failed isValidRect() (%s, %d)", __FILE__, __LINE__);
		return Common::Rect((int16)l, (int16)t, (int16)r, (int16)bm);
	};
	// Elements that the script did not supply read as 0, so a short list never exposes unset parts
	// of the arrays.
	const auto operand = [](const int *list, int n, int i) { return i < n ? list[i] : 0; };
	const auto distance = [](int x1, int y1, int x2, int y2) {
		const int64 dx = (int64)x2 - x1, dy = (int64)y2 - y1;
		return integerDistance(dx * dx + dy * dy);
	};
	switch (type) {
	case 1: {
		// The scripts' rectangles include their right and bottom edges while Common::Rect excludes
		// them, hence the added 1: 0,0,9,9 contains the point 9,9.
		const Common::Rect r = rect(operand(a, n1, 0), operand(a, n1, 1), operand(a, n1, 2) + 1, operand(a, n1, 3) + 1);
		push(r.contains(operand(b, n2, 0), operand(b, n2, 1)));
		break;
	}
	case 2: {
		const int d = distance(operand(a, n1, 0), operand(a, n1, 1), operand(b, n2, 0), operand(b, n2, 1));
		const int radius = operand(a, n1, 2);
		// The sense of the answer depends on the version: from HE 98 on it is 1 for a point within
		// the radius, before that 1 for a point outside it.
		push(_game.heversion >= 98 ? d <= radius : d > radius);
		break;
	}
	case 3: {
		const Common::Rect r1 = rect(operand(a, n1, 0), operand(a, n1, 1), operand(a, n1, 2) + 1, operand(a, n1, 3) + 1);
		const Common::Rect r2 = rect(operand(b, n2, 0), operand(b, n2, 1), operand(b, n2, 2) + 1, operand(b, n2, 3) + 1);
		// The right and bottom edges are exclusive after the added 1, so strict comparisons are
		// right: rectangles sharing one column or row of pixels overlap, mere neighbours do not.
		push(r1.left < r2.right && r2.left < r1.right && r1.top < r2.bottom && r2.top < r1.bottom);
		break;
	}
	case 4: {
		const int d = distance(operand(a, n1, 0), operand(a, n1, 1), operand(b, n2, 0), operand(b, n2, 1));
		push(d < operand(a, n1, 2) && d < operand(b, n2, 2));
		break;
	}
	case 5: {
		if (n1 & 1)
			error("Assertion failed (n1 & 1) == 0 (%s, %d)", __FILE__, __LINE__);
		WizPolygon wp = WizPolygon();
		const int verts = n1 / 2;
		// One slot of wp.vert must stay free for the closing vertex, so a count equal to the array
		// size is already too many.
		if (verts >= (int)ARRAYSIZE(wp.vert))
			error("Assertion failed n1 < ARRAYSIZE(wp.vert) (%s, %d)", __FILE__, __LINE__);
		if (verts == 0) {
			push(0);
			break;
		}
		for (int i = 0; i < verts; i++) {
			wp.vert[i].x = (int16)a[i * 2];
			wp.vert[i].y = (int16)a[i * 2 + 1];
		}
		// The first vertex is repeated to close the outline, but numVerts does not count the
		// repeat.
		wp.vert[verts] = wp.vert[0];
		wp.numVerts = verts;
		// The bounds are filled in before the test, because polygonContains receives them as part
		// of wp.
		Wiz::calcPolygonBounds(wp.vert, verts, wp.bound);
		push(Wiz::polygonContains(wp, operand(b, n2, 0), operand(b, n2, 1)));
		break;
	}
	case 6:
	case 7:
	case 8:
	case 9:
	case 10:
		// These five types share one handler, which gets the type to tell them apart and both
		// lists with their counts.
		push(spriteOverlap(type, a, n1, b, n2));
		break;
	default:
		error("o90_getPolygonOverlap: default case %d", type);
	}
}

} // End of namespace Klerm
