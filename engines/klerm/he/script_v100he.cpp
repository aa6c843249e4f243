// The opcode set of the HE 100 games: a table laid out anew, the earlier
// handlers under other numbers, and the families of sub-opcodes under
// numbers of their own, each mapped onto the sub-opcode of the earlier
// tables that does the same work.

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"

#include <initializer_list>
#include <string.h>
#include <utility>

namespace Klerm {

// Each entry pairs a handler, cast to the engine's common OpcodeProc type, with its own name as
// text. Handlers of the earlier engines are named through KlermEngine_v100he too, so an override
// in this class takes precedence over an inherited handler.
#define OPCODE(x) { static_cast<OpcodeProc>(&KlermEngine_v100he::x), #x }

namespace {

// The position in the table is the opcode, so an entry added or dropped in the middle shifts all
// that follow; the hex number before each row is the opcode of its first entry. Two numbers may
// share a handler: 0x19 and 0x53 both run o6_pop, and 0x2B, 0x2C and 0x66 all run
// o6_stopObjectCode. Numbers without an instruction point to o6_invalid.
const OpcodeEntry kOpcodesHE100[256] = {
	/* 00 */ OPCODE(o100_actorOps), OPCODE(o6_add), OPCODE(o6_faceActor), OPCODE(o90_sortArray),
	/* 04 */ OPCODE(o100_arrayOps), OPCODE(o6_band), OPCODE(o6_bor), OPCODE(o6_breakHere),
	/* 08 */ OPCODE(o6_delayFrames), OPCODE(o90_shl), OPCODE(o90_shr), OPCODE(o90_xor),
	/* 0C */ OPCODE(o6_setCameraAt), OPCODE(o6_actorFollowCamera), OPCODE(o6_loadRoom), OPCODE(o6_panCameraTo),
	/* 10 */ OPCODE(o72_captureWizImage), OPCODE(o100_jumpToScript), OPCODE(o6_setClass), OPCODE(o60_closeFile),
	/* 14 */ OPCODE(o6_loadRoomWithEgo), OPCODE(o6_invalid), OPCODE(o72_createDirectory), OPCODE(o100_createSound),
	/* 18 */ OPCODE(o6_cutscene), OPCODE(o6_pop), OPCODE(o72_traceStatus), OPCODE(o6_wordVarDec),
	/* 1C */ OPCODE(o6_wordArrayDec), OPCODE(o72_deleteFile), OPCODE(o100_dim2dimArray), OPCODE(o100_dimArray),
	/* 20 */ OPCODE(o6_div), OPCODE(o6_animateActor), OPCODE(o6_doSentence), OPCODE(o6_drawBox),
	/* 24 */ OPCODE(o72_drawWizImage), OPCODE(o80_drawWizPolygon), OPCODE(o100_drawLine), OPCODE(o100_drawObject),
	/* 28 */ OPCODE(o6_dup), OPCODE(o90_dup_n), OPCODE(o6_endCutscene), OPCODE(o6_stopObjectCode),
	/* 2C */ OPCODE(o6_stopObjectCode), OPCODE(o6_eq), OPCODE(o100_floodFill), OPCODE(o6_freezeUnfreeze),
	/* 30 */ OPCODE(o6_ge), OPCODE(o6_getDateTime), OPCODE(o100_setSpriteGroupInfo), OPCODE(o6_gt),
	/* 34 */ OPCODE(o100_resourceRoutines), OPCODE(o6_if), OPCODE(o6_ifNot), OPCODE(o100_wizImageOps),
	/* 38 */ OPCODE(o72_isAnyOf), OPCODE(o6_wordVarInc), OPCODE(o6_wordArrayInc), OPCODE(o6_jump),
	/* 3C */ OPCODE(o90_kernelSetFunctions), OPCODE(o6_land), OPCODE(o6_le), OPCODE(o60_localizeArrayToScript),
	/* 40 */ OPCODE(o6_wordArrayRead), OPCODE(o6_wordArrayIndexedRead), OPCODE(o6_lor), OPCODE(o6_lt),
	/* 44 */ OPCODE(o90_mod), OPCODE(o6_mul), OPCODE(o6_neq), OPCODE(o100_dim2dim2Array),
	/* 48 */ OPCODE(o6_invalid), OPCODE(o100_redim2dimArray), OPCODE(o6_not), OPCODE(o6_invalid),
	/* 4C */ OPCODE(o6_beginOverride), OPCODE(o6_endOverride), OPCODE(o72_resetCutscene), OPCODE(o6_setOwner),
	/* 50 */ OPCODE(o100_paletteOps), OPCODE(o70_pickupObject), OPCODE(o70_polygonOps), OPCODE(o6_pop),
	/* 54 */ OPCODE(o6_printDebug), OPCODE(o72_printWizImage), OPCODE(o6_printLine), OPCODE(o6_printSystem),
	/* 58 */ OPCODE(o6_printText), OPCODE(o100_jumpToScriptUnk), OPCODE(o100_startScriptUnk), OPCODE(o6_pseudoRoom),
	/* 5C */ OPCODE(o6_pushByte), OPCODE(o72_pushDWord), OPCODE(o72_getScriptString), OPCODE(o6_pushWord),
	/* 60 */ OPCODE(o6_pushWordVar), OPCODE(o6_putActorAtObject), OPCODE(o6_putActorAtXY), OPCODE(o6_invalid),
	/* 64 */ OPCODE(o100_redimArray), OPCODE(o72_rename), OPCODE(o6_stopObjectCode), OPCODE(o80_localizeArrayToRoom),
	/* 68 */ OPCODE(o100_roomOps), OPCODE(o6_printActor), OPCODE(o6_printEgo), OPCODE(o72_talkActor),
	/* 6C */ OPCODE(o72_talkEgo), OPCODE(o6_invalid), OPCODE(o60_seekFilePos), OPCODE(o6_setBoxFlags),
	/* 70 */ OPCODE(o6_invalid), OPCODE(o6_setBoxSet), OPCODE(o100_setSystemMessage), OPCODE(o6_shuffle),
	/* 74 */ OPCODE(o6_delay), OPCODE(o6_delayMinutes), OPCODE(o6_delaySeconds), OPCODE(o100_startSound),
	/* 78 */ OPCODE(o80_sourceDebug), OPCODE(o100_setSpriteInfo), OPCODE(o6_stampObject), OPCODE(o72_startObject),
	/* 7C */ OPCODE(o100_startScript), OPCODE(o6_startScriptQuick), OPCODE(o80_setState), OPCODE(o6_stopObjectScript),
	/* 80 */ OPCODE(o6_stopScript), OPCODE(o6_stopSentence), OPCODE(o6_stopSound), OPCODE(o6_stopTalking),
	/* 84 */ OPCODE(o6_writeWordVar), OPCODE(o6_wordArrayWrite), OPCODE(o6_wordArrayIndexedWrite), OPCODE(o6_sub),
	/* 88 */ OPCODE(o100_systemOps), OPCODE(o6_invalid), OPCODE(o72_setTimer), OPCODE(o100_cursorCommand),
	/* 8C */ OPCODE(o100_videoOps), OPCODE(o100_wait), OPCODE(o6_walkActorToObj), OPCODE(o6_walkActorTo),
	/* 90 */ OPCODE(o100_writeFile), OPCODE(o72_writeINI), OPCODE(o80_writeConfigFile), OPCODE(o6_abs),
	/* 94 */ OPCODE(o6_getActorWalkBox), OPCODE(o6_getActorCostume), OPCODE(o6_getActorElevation), OPCODE(o6_getObjectOldDir),
	/* 98 */ OPCODE(o6_getActorMoving), OPCODE(o90_getActorData), OPCODE(o6_getActorRoom), OPCODE(o6_getActorScaleX),
	/* 9C */ OPCODE(o6_getAnimateVariable), OPCODE(o6_getActorWidth), OPCODE(o6_getObjectX), OPCODE(o6_getObjectY),
	/* A0 */ OPCODE(o90_atan2), OPCODE(o90_getSegmentAngle), OPCODE(o90_getActorAnimProgress), OPCODE(o90_getDistanceBetweenPoints),
	/* A4 */ OPCODE(o6_ifClassOfIs), OPCODE(o6_invalid), OPCODE(o90_cond), OPCODE(o90_cos),
	/* A8 */ OPCODE(o6_invalid), OPCODE(o80_getFileSize), OPCODE(o6_getActorFromXY), OPCODE(o72_findAllObjects),
	/* AC */ OPCODE(o90_findAllObjectsWithClassOf), OPCODE(o70_findBox), OPCODE(o6_findInventory), OPCODE(o72_findObject),
	/* B0 */ OPCODE(o72_findObjectWithClassOf), OPCODE(o70_polygonHit), OPCODE(o90_getLinesIntersectionPoint), OPCODE(o90_fontUnk),
	/* B4 */ OPCODE(o72_getNumFreeArrays), OPCODE(o72_getArrayDimSize), OPCODE(o100_isResourceLoaded), OPCODE(o100_getResourceSize),
	/* B8 */ OPCODE(o100_getSpriteGroupInfo), OPCODE(o6_invalid), OPCODE(o100_getWizData), OPCODE(o6_isActorInBox),
	/* BC */ OPCODE(o6_isAnyOf), OPCODE(o6_getInventoryCount), OPCODE(o90_kernelGetFunctions), OPCODE(o90_max),
	/* C0 */ OPCODE(o90_min), OPCODE(o72_getObjectImageX), OPCODE(o72_getObjectImageY), OPCODE(o6_isRoomScriptRunning),
	/* C4 */ OPCODE(o90_getObjectData), OPCODE(o72_openFile), OPCODE(o90_getPolygonOverlap), OPCODE(o6_getOwner),
	/* C8 */ OPCODE(o100_getPaletteData), OPCODE(o6_pickOneOf), OPCODE(o6_pickOneOfDefault), OPCODE(o80_pickVarRandom),
	/* CC */ OPCODE(o72_getPixel), OPCODE(o6_distObjectObject), OPCODE(o6_distObjectPt), OPCODE(o6_distPtPt),
	/* D0 */ OPCODE(o6_getRandomNumber), OPCODE(o6_getRandomNumberRange), OPCODE(o6_invalid), OPCODE(o100_readFile),
	/* D4 */ OPCODE(o72_readINI), OPCODE(o80_readConfigFile), OPCODE(o6_isScriptRunning), OPCODE(o90_sin),
	/* D8 */ OPCODE(o72_getSoundPosition), OPCODE(o6_isSoundRunning), OPCODE(o80_getSoundVar), OPCODE(o100_getSpriteInfo),
	/* DC */ OPCODE(o90_sqrt), OPCODE(o6_startObjectQuick), OPCODE(o6_startScriptQuick2), OPCODE(o6_getState),
	/* E0 */ OPCODE(o70_compareString), OPCODE(o70_copyString), OPCODE(o70_appendString), OPCODE(o70_concatString),
	/* E4 */ OPCODE(o70_getStringLen), OPCODE(o70_getStringLenForWidth), OPCODE(o80_stringToInt), OPCODE(o70_getCharIndexInString),
	/* E8 */ OPCODE(o70_getStringWidth), OPCODE(o60_readFilePos), OPCODE(o72_getTimer), OPCODE(o6_getVerbEntrypoint),
	/* EC */ OPCODE(o100_getVideoData), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F0 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F4 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* F8 */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
	/* FC */ OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid), OPCODE(o6_invalid),
};

#undef OPCODE

// A renumbering of sub-opcodes: the earlier number of each HE 100 one, 0
// for a number the family does not have.
struct SubOpMap {
	// Because 0 stands for "not in the family", no HE 100 number can be mapped onto an earlier
	// sub-opcode 0.
	byte map[256];
	// The whole map is cleared before the pairs are entered, so numbers not listed are refused. If
	// a number were listed twice, the later pair would win without notice.
	SubOpMap(std::initializer_list<std::pair<byte, byte>> pairs) {
		memset(map, 0, sizeof(map));
		for (const auto &p : pairs)
			map[p.first] = p.second;
	}
	// The mask keeps the index inside the 256 entries whatever int is passed.
	byte operator[](int code) const { return map[code & 0xFF]; }
};

// Each family needs its own table because the same number differs between them: 128 becomes 64
// here, 22 in kSystemOps and 168 in kWaits. Number 0 is left out on purpose, as o100_actorOps
// deals with it before this table is used.
const SubOpMap kActorOps = {
	{3, 82}, {4, 97}, {6, 65}, {8, 219}, {9, 218}, {14, 156}, {18, 67}, {22, 21}, {25, 76}, {27, 83},
	{32, 68}, {52, 88}, {53, 217}, {57, 86}, {59, 43}, {63, 175}, {65, 92}, {70, 98}, {74, 77}, {78, 225},
	{83, 198}, {87, 94}, {89, 93}, {128, 64}, {129, 197}, {130, 78}, {131, 91}, {132, 85}, {133, 84},
	{134, 96}, {135, 95}, {136, 216}, {137, 215}, {138, 89}, {139, 81}, {140, 80}, {141, 87}, {142, 24},
	{143, 99}, {144, 79}};
const SubOpMap kRoomOps = {{63, 175}, {129, 234}, {130, 220}, {131, 181}, {132, 179}, {133, 182},
                           {134, 213}, {135, 236}, {136, 180}, {137, 221}, {138, 174}, {139, 172}};
const SubOpMap kCursorCommands = {{14, 0x9C}, {15, 0x9D}, {128, 0x13}, {129, 0x14}, {130, 0x3C}, {134, 0x90},
                                  {135, 0x91}, {136, 0x94}, {137, 0x95}, {139, 0x92}, {140, 0x93}, {141, 0x96},
                                  {142, 0x97}};
// Shared by o100_readFile and o100_writeFile, so a pair added for one is accepted by the other as
// well.
const SubOpMap kFileOps = {{45, 4}, {42, 5}, {43, 6}, {5, 8}};
const SubOpMap kArrayOps = {{35, 194}, {77, 7}, {128, 212}, {129, 208}, {130, 126}, {131, 127}, {133, 128}};
// Here 0 is a real sub-opcode with an entry of its own (232), unlike in kActorOps.
const SubOpMap kCreateSound = {{0, 232}, {128, 27}, {53, 217}, {92, 255}};
const SubOpMap kTextOps = {{6, 65}, {12, 69}, {18, 67}, {20, 66}, {21, 249}, {35, 194}, {46, 71},
                           {51, 74}, {56, 72}, {78, 225}, {79, 75}, {91, 254}, {92, 255}};
const SubOpMap kDrawObject = {{7, 62}, {6, 65}, {40, 63}};
const SubOpMap kSystemOps = {{61, 158}, {128, 22}, {132, 160}, {133, 244}, {134, 252}, {135, 251}, {136, 26}};
const SubOpMap kLineModes = {{1, 55}, {20, 66}, {40, 63}};
const SubOpMap kWaits = {{128, 168}, {129, 170}, {130, 169}, {131, 171}};
// Two numbers may lead to one earlier sub-opcode: both 6 and 132 become 65.
const SubOpMap kWizImageOps = {
	{0, 57}, {2, 53}, {6, 65}, {132, 65}, {7, 62}, {11, 51}, {18, 67}, {21, 66}, {29, 48}, {36, 47}, {37, 46},
	{39, 33}, {47, 49}, {53, 217}, {54, 139}, {55, 56}, {57, 86}, {58, 131}, {64, 50}, {65, 92}, {67, 54},
	{68, 246}, {70, 98}, {73, 52}, {84, 32}, {92, 255}, {128, 142}, {129, 196}, {130, 143}, {131, 141},
	{133, 189}, {134, 136}, {135, 137}, {136, 134}, {137, 135}, {138, 133}};
// Number 54 is missing because o100_getWizData answers it before looking here.
const SubOpMap kWizData = {{20, 66}, {26, 36}, {33, 45}, {39, 33}, {84, 32}, {85, 30}, {86, 31}, {131, 141},
                           {132, 130}};
const SubOpMap kPaletteOps = {{0, 57}, {20, 66}, {25, 76}, {40, 63}, {53, 217}, {57, 86}, {63, 175}, {81, 70},
                              {92, 255}};
const SubOpMap kPaletteData = {{13, 132}, {20, 66}, {33, 45}, {53, 217}, {73, 52}};
// Numbers 52, 88 and 89 are missing because o100_setSpriteInfo handles them itself. A number that
// is also in kGetSpriteInfo has the same target in both tables, so a change to one usually
// concerns the other.
const SubOpMap kSetSpriteInfo = {
	{0, 57}, {2, 53}, {3, 82}, {4, 97}, {6, 65}, {7, 62}, {16, 125}, {32, 68}, {38, 37}, {40, 63}, {48, 140},
	{49, 44}, {53, 217}, {54, 139}, {57, 86}, {59, 43}, {60, 42}, {61, 158}, {65, 92}, {70, 98}, {73, 52},
	{74, 77}, {75, 34}, {76, 35}, {82, 124}, {83, 198}};
const SubOpMap kGetSpriteInfo = {
	{3, 82}, {4, 97}, {7, 62}, {16, 125}, {26, 36}, {30, 38}, {31, 39}, {32, 68}, {33, 45}, {38, 37}, {39, 33},
	{40, 63}, {48, 140}, {54, 139}, {57, 86}, {59, 43}, {60, 42}, {65, 92}, {70, 98}, {73, 52}, {75, 34},
	{76, 35}, {82, 124}, {83, 198}, {84, 32}, {85, 30}, {86, 31}};
// Numbers 52 and 54 are handled in o100_setSpriteGroupInfo before this table is consulted.
const SubOpMap kSetGroupInfo = {{0, 57}, {6, 65}, {18, 67}, {38, 37}, {40, 63}, {49, 44}, {53, 217}, {59, 43},
                                {60, 42}, {89, 93}};
const SubOpMap kGetGroupInfo = {{5, 8}, {40, 63}, {54, 139}, {59, 43}, {60, 42}, {85, 30}, {86, 31}};
const SubOpMap kVideoOps = {{0, 57}, {47, 49}, {19, 165}, {40, 63}, {67, 54}, {92, 255}};
const SubOpMap kVideoData = {{26, 36}, {39, 33}, {40, 63}, {54, 139}, {73, 52}, {84, 32}};
const SubOpMap kFloodFill = {{0, 57}, {6, 65}, {18, 67}, {20, 66}, {67, 54}, {92, 255}};

// The element types of the dimension opcodes.
int arrayType(int code, const char *handler) {
	// The handler's name serves only the error message. No value is returned after the switch, so
	// the default case relies on error not coming back.
	switch (code) {
	case 41:
		return KlermEngine_v72he::kHEBitArray;
	case 42:
		return KlermEngine_v72he::kHEIntArray;
	case 43:
		return KlermEngine_v72he::kHEDwordArray;
	case 44:
		return KlermEngine_v72he::kHENibbleArray;
	case 45:
		return KlermEngine_v72he::kHEByteArray;
	case 77:
		return KlermEngine_v72he::kHEStringArray;
	default:
		error("%s: default case %d", handler, code);
	}
}

// The types of the redimension opcodes.
int redimType(int code, const char *handler) {
	// Narrower than arrayType: the bit, nibble and string types (41, 44 and 77) can be given when
	// an array is made, but are a fatal error when one is resized.
	switch (code) {
	case 42:
		return KlermEngine_v72he::kHEIntArray;
	case 43:
		return KlermEngine_v72he::kHEDwordArray;
	case 45:
		return KlermEngine_v72he::kHEByteArray;
	default:
		error("%s: default type %d", handler, code);
	}
}

// Size in bytes of the buffer that o100_setSystemMessage pops its text into.
const int kStringOperand = 1024;
// The frequency a pending sound gets when sub-opcode 132 or 134 begins it.
const int kDefaultFrequency = 11025;

} // End of anonymous namespace

void KlermEngine_v100he::setupOpcodes() {
	_opcodes = kOpcodesHE100;
}

// Looks at the next script byte without consuming it. The earlier handlers fetch their sub-opcode
// themselves, so the pointer has to be back on that byte when they start; callers also rely on
// this when they print *_scriptPointer in an error.
byte KlermEngine_v100he::peekSubOpcode() {
	const byte code = fetchScriptByte();
	_scriptPointer--;
	return code;
}

// Runs an earlier handler on an HE 100 sub-opcode. The number is checked first, while nothing has
// been popped or consumed; then the map is put in _subOpMap for the handler's own fetch to use.
// With byte 6 in o100_drawObject, map[6] is 65, so the check passes and o72_drawObject runs with
// kDrawObject in place.
void KlermEngine_v100he::runRenumbered(const byte *map, const char *handler, void (KlermEngine_v100he::*run)()) {
	const int code = peekSubOpcode();
	// The code came from a byte, so it cannot run past the 256 entries of the map.
	if (!map[code])
		error("%s: default case %d", handler, code);
	_subOpMap = map;
	(this->*run)();
	// A handler that fetched no sub-opcode leaves no renumbering behind.
	_subOpMap = nullptr;
}

// Sub-opcode 0 is accepted and does nothing but log; through runRenumbered it would be fatal,
// since kActorOps has no entry for it.
void KlermEngine_v100he::o100_actorOps() {
	if (peekSubOpcode() == 0) {
		// The peek left the byte in the script. Were it not consumed here, it would be read as the
		// next opcode, and opcode 0 is o100_actorOps again.
		fetchScriptByte();
		debug(0, "o100_actorOps: case 0 UNHANDLED");
		return;
	}
	runRenumbered(kActorOps.map, "o100_actorOps", &KlermEngine_v100he::o72_actorOps);
}

void KlermEngine_v100he::o100_roomOps() {
	runRenumbered(kRoomOps.map, "o100_roomOps", &KlermEngine_v100he::o72_roomOps);
}

void KlermEngine_v100he::o100_cursorCommand() {
	// Tested here as well so that the error shows the number in hex; the same test inside
	// runRenumbered then passes.
	if (!kCursorCommands[peekSubOpcode()])
		error("o100_cursorCommand: default case %x", *_scriptPointer);
	runRenumbered(kCursorCommands.map, "o100_cursorCommand", &KlermEngine_v100he::o80_cursorCommand);
}

void KlermEngine_v100he::o100_readFile() {
	runRenumbered(kFileOps.map, "o100_readFile", &KlermEngine_v100he::o72_readFile);
}

void KlermEngine_v100he::o100_writeFile() {
	runRenumbered(kFileOps.map, "o100_writeFile", &KlermEngine_v100he::o72_writeFile);
}

void KlermEngine_v100he::o100_arrayOps() {
	const byte code = peekSubOpcode();
	// The array number is read ahead only for the messages below. It follows the sub-opcode, hence
	// the offset of 1, and three bytes must be left in the script: one for the code and two for
	// the word. With fewer, -1 is shown instead. The pointer does not move, so o72_arrayOps still
	// finds both.
	const int array = _scriptEnd - _scriptPointer >= 3 ? READ_LE_UINT16(_scriptPointer + 1) : -1;
	if (!kArrayOps[code])
		error("o100_arrayOps: default case %d (array %d)", code, array);
	debug(9, "o100_arrayOps: array %d case %d", array, code);
	runRenumbered(kArrayOps.map, "o100_arrayOps", &KlermEngine_v100he::o72_arrayOps);
}

void KlermEngine_v100he::o100_createSound() {
	runRenumbered(kCreateSound.map, "o100_createSound", &KlermEngine_v100he::o80_createSound);
}

void KlermEngine_v100he::o100_systemOps() {
	// The message counts from 61 and wraps within a byte, so it does not show the raw number: an
	// unknown code 10 is reported as (10 - 61) & 0xFF = 205.
	if (!kSystemOps[peekSubOpcode()])
		error("o100_systemOps invalid case %d", (*_scriptPointer - 61) & 0xFF);
	runRenumbered(kSystemOps.map, "o100_systemOps", &KlermEngine_v100he::o72_systemOps);
}

void KlermEngine_v100he::o100_drawObject() {
	runRenumbered(kDrawObject.map, "o100_drawObject", &KlermEngine_v100he::o72_drawObject);
}

// Does the work of runRenumbered by hand, because that can only call handlers without parameters
// and this one has to pass on m and n. The map must be set before the base version fetches its
// sub-opcode and cleared afterwards, or a later fetch in another handler could be renumbered with
// the text table.
void KlermEngine_v100he::decodeParseString(int m, int n) {
	if (!kTextOps[peekSubOpcode()])
		error("decodeParseString: default case %d", *_scriptPointer);
	_subOpMap = kTextOps.map;
	// The class name is needed: a plain call would enter this same function again.
	KlermEngine_v72he::decodeParseString(m, n);
	_subOpMap = nullptr;
}

void KlermEngine_v100he::o100_wait() {
	// The byte is consumed here and waitFor gets the translated number as an argument (128 becomes
	// 168), so _subOpMap is not involved.
	const int code = fetchScriptByte();
	if (!kWaits[code])
		error("o100_wait: default case 0x%x", code);
	waitFor(kWaits[code], "o100_wait:168", "o100_wait:168", "o100_wait:168");
}

// Scripts.

void KlermEngine_v100he::o100_startScript() {
	// The four script starters differ only in the flags to startScriptFromStack: the second is
	// true for the two jumps, the first for the two Unk forms, and the third is true in all four.
	startScriptFromStack(false, false, true);
}

void KlermEngine_v100he::o100_jumpToScript() {
	startScriptFromStack(false, true, true);
}

void KlermEngine_v100he::o100_startScriptUnk() {
	startScriptFromStack(true, false, true);
}

void KlermEngine_v100he::o100_jumpToScriptUnk() {
	startScriptFromStack(true, true, true);
}

// Arrays.

void KlermEngine_v100he::o100_dimArray() {
	const int code = fetchScriptByte();
	// 135 is not an element type but frees the array. It takes only the array number from the
	// script and pops nothing, so it must be dealt with before arrayType, which would refuse it.
	if (code == 135) {
		nukeArray(fetchScriptWord());
		return;
	}
	const int type = arrayType(code, "o100_dimArray");
	// C++ does not fix which argument is evaluated first. That does no harm here, as one comes
	// from the script and the other from the stack. A popped 9 gives a first dimension from 0 to 9
	// and a second from 0 to 0.
	defineArray(fetchScriptWord(), type, 0, 0, 0, pop());
}

void KlermEngine_v100he::o100_dim2dimArray() {
	const int type = arrayType(fetchScriptByte(), "o100_dim2dimArray");
	// The end of the first dimension lies on top of the stack. The two pops stand in statements of
	// their own because as arguments of one call their order would not be defined, and the
	// dimensions could be swapped.
	const int dim1end = pop();
	const int dim2end = pop();
	defineArray(fetchScriptWord(), type, 0, dim2end, 0, dim1end);
}

void KlermEngine_v100he::o100_dim2dim2Array() {
	const int type = arrayType(fetchScriptByte(), "o100_dim2dim2Array");
	// No bounds are popped here; taking them from the stack is left to defineArrayInOrder.
	defineArrayInOrder(fetchScriptWord(), type);
}

void KlermEngine_v100he::o100_redimArray() {
	const int dim1end = pop();
	const int dim2end = pop();
	const int type = redimType(fetchScriptByte(), "o100_redimArray");
	redimArray(fetchScriptWord(), 0, dim2end, 0, dim1end, type);
}

void KlermEngine_v100he::o100_redim2dimArray() {
	// The bounds come off in reverse of how they were pushed. A script that pushes 0, 4, 1, 8 gets
	// a second dimension from 0 to 4 and a first from 1 to 8. redimArray takes the second
	// dimension before the first.
	const int dim1end = pop();
	const int dim1start = pop();
	const int dim2end = pop();
	const int dim2start = pop();
	const int type = redimType(fetchScriptByte(), "o100_redim2dimArray");
	redimArray(fetchScriptWord(), dim2start, dim2end, dim1start, dim1end, type);
}

// Sound.

void KlermEngine_v100he::o100_startSound() {
	const int code = fetchScriptByte();
	// Each call handles one sub-opcode, so a sound is built up over several calls in _heSndPending
	// and queued by 92. For example 132, 131, 128, 92 clears the flags, sets 1 and then 2, and
	// queues the sound with flags 3.
	PendingSound &p = _heSndPending;
	switch (code) {
	// Begins a new sound and resets offset, flags, frequency and channel. It has to come before
	// the options, since those set earlier are lost here.
	case 132:
	case 134:
		p.sound = pop();
		p.offset = 0;
		p.flags = 0;
		p.frequency = kDefaultFrequency;
		p.channel = VAR(VAR_SOUND_CHANNEL);
		break;
	case 129:
		p.channel = pop();
		break;
	case 6:
		// The flag is set along with the offset, even when the popped offset is 0.
		p.flags |= 0x10;
		p.offset = pop();
		break;
	case 131:
		p.flags |= 1;
		break;
	case 128:
		p.flags |= 2;
		break;
	case 135:
		p.flags |= 4;
		break;
	case 55:
		p.flags |= 8;
		break;
	case 136:
		p.flags |= 0x20;
		// The operand is not used, but it must come off the stack or the following pops would take
		// the wrong values. The same holds for 130 and 133 below.
		pop();
		break;
	case 130:
		p.flags |= 0x40;
		pop();
		break;
	case 133:
		p.flags |= 0x80;
		pop();
		break;
	// Popped from the top: value, variable, sound. This also changes the pending sound's number,
	// so a 92 that follows would queue this sound.
	case 83: {
		const int value = pop();
		const int var = pop();
		p.sound = pop();
		heSound()->setSoundVar(p.sound, var, value);
		break;
	}
	case 47: {
		byte name[260];
		popScriptString(name, sizeof(name));
		p.sound = pop();
		if (p.sound)
			debug(0, "Load sound %d from file %s\n", p.sound, name);
		break;
	}
	// Nothing is cleared after queueing, so the options stay in _heSndPending until 132 or 134
	// resets them.
	case 92:
		_sound->addSoundToQueue(p.sound, p.offset, p.channel, p.flags);
		break;
	default:
		error("o100_startSound invalid case %d", code);
	}
}

// Resources.

void KlermEngine_v100he::o100_resourceRoutines() {
	const int code = fetchScriptByte();
	switch (code) {
	// These numbers only choose the type and id on which the later sub-opcodes work; the choice
	// stays in _heResType and _heResId between calls.
	case 14:
	case 25:
	case 34:
	case 40:
	case 62:
	case 66:
	case 72: {
		// This table must list each of the case labels above. A label without a row would leave
		// the type of the previous choice in _heResType while the id changes.
		static const struct {
			byte code;
			int type;
		} kTypes[] = {{14, rtCharset}, {25, rtCostume}, {34, rtFlObject}, {40, rtImage},
		              {62, rtRoom},    {66, rtScript},  {72, rtSound}};
		for (const auto &t : kTypes)
			if (t.code == code)
				_heResType = t.type;
		_heResId = pop();
		break;
	}
	case 47:
		// A floating object is loaded by way of the room it belongs to, and a charset has a loader
		// of its own; the other types go through the general one.
		if (_heResType == rtFlObject)
			loadFlObject(_heResId, getObjectRoom(_heResId));
		else if (_heResType == rtCharset)
			loadCharset(_heResId);
		else
			ensureResourceLoaded(_heResType, _heResId);
		break;
	case 132:
	case 137: {
		const bool lock = code == 132;
		int type = _heResType, id = _heResId;
		// Script ids from _numGlobalScripts up are passed over without an error, so only global
		// scripts are locked or unlocked.
		if (type == rtScript && id >= _numGlobalScripts)
			break;
		if (type == rtFlObject) {
			// The script names the object, but the lock is set under the object's flObjectIndex,
			// so the id is translated first. An unknown object (negative index) or one whose
			// flObjectIndex is 0 is skipped quietly.
			const int index = getObjectIndex(id);
			if (index < 0 || !_objs[index].flObjectIndex)
				break;
			id = _objs[index].flObjectIndex;
		}
		if (lock)
			_res->lock(type, id);
		else
			_res->unlock(type, id);
		break;
	}
	case 133:
		if (_heResType == rtCharset)
			nukeCharset(_heResId);
		else
			_res->nukeResource(_heResType, _heResId);
		break;
	// Accepted without effect; they take nothing from the stack.
	case 128:
	case 134:
	case 135:
	case 136:
		break;
	default:
		error("o100_resourceRoutines: default case %d", code);
	}
}

void KlermEngine_v100he::o100_isResourceLoaded() {
	const int code = fetchScriptByte();
	// The id is popped and dropped: the answer is 100 for each of the five accepted types,
	// whatever the id.
	pop();
	if (code != 25 && code != 40 && code != 62 && code != 66 && code != 72)
		error("o100_isResourceLoaded: default case %d", code);
	push(100);
}

void KlermEngine_v100he::o100_getResourceSize() {
	const int id = pop();
	const int code = fetchScriptByte();
	int type;
	switch (code) {
	case 25:
		type = rtCostume;
		break;
	case 40:
		type = rtImage;
		break;
	case 62:
		// For sizes, 62 means the room's image resource, while in o100_resourceRoutines the same
		// number selects rtRoom.
		type = rtRoomImage;
		break;
	case 66:
		type = rtScript;
		break;
	// Sounds have a size function of their own and return here, so the header arithmetic at the
	// end does not touch them.
	case 72:
		push(getSoundResourceSize(id));
		return;
	default:
		error("o100_getResourceSize: default type %d", code);
	}
	const byte *ptr = getResourceAddress(type, id);
	if (!ptr)
		error("Assertion failed ptr (%s, %d)", __FILE__, __LINE__);
	// The big-endian size at offset 4 counts the 8-byte header as well, so the header is taken
	// off: a stored 264 gives 256.
	push((int)READ_BE_UINT32(ptr + 4) - 8);
}

// Drawing and messages.

void KlermEngine_v100he::o100_drawLine() {
	// The mode byte is the next script byte (the six operands are on the
	// stack), so it is checked against this table's numbers before the
	// handler pops anything.
	runRenumbered(kLineModes.map, "o100_drawLine", &KlermEngine_v100he::o80_drawLine);
}

void KlermEngine_v100he::o100_setSystemMessage() {
	byte text[kStringOperand];
	// The text is on the stack and the code in the script, so the string is popped whatever the
	// code turns out to be. Code 80 is accepted without a message.
	popScriptString(text, sizeof(text));
	const int code = fetchScriptByte();
	if (code == 131)
		debug(1, "o100_setSystemMessage: (%d) %s", code, text);
	else if (code != 80)
		error("o100_setSystemMessage: default case %d", code);
}

// The graphics families.

void KlermEngine_v100he::o100_wizImageOps() {
	const int code = fetchScriptByte();
	// From here on the graphics handlers consume the byte themselves and pass the earlier number
	// as an argument, without _subOpMap. The table is tested first, so the helper never sees a 0;
	// a number is refused either because the table lacks it or because the helper returns false.
	if (!kWizImageOps[code] || !wizImageOp(kWizImageOps[code], true))
		error("o100_wizImageOps: Unknown case %d", code);
}

void KlermEngine_v100he::o100_getWizData() {
	const int code = fetchScriptByte();
	// Answered directly, with the operands popped in the order type, state, image.
	if (code == 54) {
		const int type = pop();
		const int state = pop();
		push(_wiz->getWizImageData(pop(), state, type));
		return;
	}
	if (!kWizData[code] || !wizDataQuery(kWizData[code], "o100_getWizData() case 111 unhandled"))
		error("o100_getWizData: Unknown case %d", (code - 20) & 0xFF);
}

void KlermEngine_v100he::o100_paletteOps() {
	const int code = fetchScriptByte();
	if (!kPaletteOps[code] || !paletteOp(kPaletteOps[code], "o100_paletteOps"))
		error("o100_paletteOps: Unknown case %d", code);
}

void KlermEngine_v100he::o100_getPaletteData() {
	const int code = fetchScriptByte();
	if (!kPaletteData[code] || !paletteQuery(kPaletteData[code], "o100_getPaletteData"))
		error("o100_getPaletteData: Unknown case %d", code);
}

void KlermEngine_v100he::o100_floodFill() {
	const int code = fetchScriptByte();
	if (!kFloodFill[code] || !floodFillOp(kFloodFill[code]))
		error("o100_floodFill: Unknown case %d", code);
}

void KlermEngine_v100he::o100_setSpriteInfo() {
	const int code = fetchScriptByte();
	switch (code) {
	// The name is taken off the stack and no sprite is changed.
	case 52: {
		byte name[80];
		popScriptString(name, sizeof(name));
		return;
	}
	case 88:
	case 89: {
		// 88 takes its value from the stack; 89 sets 0 and pops nothing. The pop happens once,
		// before the loop, so the stack stays right even if the range is empty.
		const int value = code == 88 ? pop() : 0;
		// Sprite 0 is never touched: with a range of 0 to 3 only sprites 1, 2 and 3 are set.
		for (int i = MAX(_curSpriteFirst, 1); i <= _curSpriteLast; i++)
			_sprite->setSpriteDrawExtra(i, value);
		return;
	}
	}
	if (!kSetSpriteInfo[code] || !spriteInfoOp(kSetSpriteInfo[code], true))
		error("o100_setSpriteInfo: Unknown case %d", code);
}

void KlermEngine_v100he::o100_getSpriteInfo() {
	const int code = fetchScriptByte();
	if (!kGetSpriteInfo[code] || !spriteInfoQuery(kGetSpriteInfo[code], true))
		error("o100_getSpriteInfo: Unknown case %d", code);
}

void KlermEngine_v100he::o100_setSpriteGroupInfo() {
	const int code = fetchScriptByte();
	if (code == 52) {
		byte name[260];
		popScriptString(name, sizeof(name));
		return;
	}
	// Two operands are dropped to keep the stack in step with the script.
	if (code == 54) {
		pop();
		pop();
		return;
	}
	// 38 and 60 are numbers of this family, which kSetGroupInfo turns into 37 and 42; they must be
	// kept in line with that table.
	if (!kSetGroupInfo[code] || !groupInfoOp(kSetGroupInfo[code], "o100_setSpriteGroupInfo", 38, 60))
		error("o100_setSpriteGroupInfo: Unknown case %d", code);
}

void KlermEngine_v100he::o100_getSpriteGroupInfo() {
	const int code = fetchScriptByte();
	if (!kGetGroupInfo[code] || !groupInfoQuery(kGetGroupInfo[code]))
		error("o100_getSpriteGroupInfo: Unknown case %d", code);
}

void KlermEngine_v100he::o100_videoOps() {
	const int code = fetchScriptByte();
	if (!kVideoOps[code] || !videoOp(kVideoOps[code], true))
		error("o100_videoOps: unhandled case %d", code);
	debug(1, "o100_videoOps stub (%d)", code);
}

void KlermEngine_v100he::o100_getVideoData() {
	const int code = fetchScriptByte();
	// An unknown number is reported relative to 26, the lowest in kVideoData, and wraps below it:
	// code 20 shows as 250.
	if (!kVideoData[code] || !videoQuery(kVideoData[code], "o100_getVideoData: subOp 28 stub (%d, %d)"))
		error("o100_getVideoData: unhandled case %d", (code - 26) & 0xFF);
}

} // End of namespace Klerm
