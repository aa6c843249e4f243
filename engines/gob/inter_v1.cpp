/*
 * Implements the version-1 script opcodes. Three tables map opcode numbers to handlers: func
 * opcodes by row and column, draw opcodes by one byte, goblin opcodes through a lookup of sparse
 * numbers. A handler reads its operands from the script at the shared _scriptPtr, in stored order,
 * and passes them to the drawing, sound, scenery or file components. Operands have to be consumed
 * even when the work is refused, or the next opcode would be read from the wrong byte.
 * Control-flow handlers steer by moving _scriptPtr, by the break marks and by returning true to
 * give up the current position.
 */
#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/mult.h"
#include "engines/gob/music.h"
#include "engines/gob/palanim.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <stdlib.h>
#include <string.h>

namespace Gob {

namespace {

typedef Inter_v1 I;

// The version-1 func opcodes, row i of 16 at 16 i. An entry without a
// handler warns and the script goes on with the next byte.
const Inter_v1::OpcodeFuncEntryV1 kOpcodesFunc[Inter_v1::kFuncOpcodeRows * Inter_v1::kFuncOpcodesPerRow] = {
	// 0.0
	{ &I::o1_callSub, "o1_callSub" },
	{ &I::o1_callSub, "o1_callSub" },
	{ &I::o1_printTotText, "o1_printTotText" },
	{ &I::o1_loadCursor, "o1_loadCursor" },
	{ 0, 0 },
	{ &I::o1_switch, "o1_switch" },
	{ &I::o1_repeatUntil, "o1_repeatUntil" },
	{ &I::o1_whileDo, "o1_whileDo" },
	{ &I::o1_if, "o1_if" },
	{ &I::o1_evaluateStore, "o1_evaluateStore" },
	{ &I::o1_loadSpriteToPos, "o1_loadSpriteToPos" },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	// 1.0
	{ 0, 0 },
	{ &I::o1_printText, "o1_printText" },
	{ &I::o1_loadTot, "o1_loadTot" },
	{ &I::o1_palLoad, "o1_palLoad" },
	{ &I::o1_keyFunc, "o1_keyFunc" },
	{ &I::o1_capturePush, "o1_capturePush" },
	{ &I::o1_capturePop, "o1_capturePop" },
	{ &I::o1_animPalInit, "o1_animPalInit" },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	{ &I::o1_drawOperations, "o1_drawOperations" },
	{ &I::o1_setcmdCount, "o1_setcmdCount" },
	// 2.0
	{ &I::o1_return, "o1_return" },
	{ &I::o1_renewTimeInVars, "o1_renewTimeInVars" },
	{ &I::o1_speakerOn, "o1_speakerOn" },
	{ &I::o1_speakerOff, "o1_speakerOff" },
	{ &I::o1_putPixel, "o1_putPixel" },
	{ &I::o1_goblinFunc, "o1_goblinFunc" },
	{ &I::o1_createSprite, "o1_createSprite" },
	{ &I::o1_freeSprite, "o1_freeSprite" },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	// 3.0
	{ &I::o1_returnTo, "o1_returnTo" },
	{ &I::o1_loadSpriteContent, "o1_loadSpriteContent" },
	{ &I::o1_copySprite, "o1_copySprite" },
	{ &I::o1_fillRect, "o1_fillRect" },
	{ &I::o1_drawLine, "o1_drawLine" },
	{ &I::o1_strToLong, "o1_strToLong" },
	{ &I::o1_invalidate, "o1_invalidate" },
	{ &I::o1_setBackDelta, "o1_setBackDelta" },
	{ &I::o1_playSound, "o1_playSound" },
	{ &I::o1_stopSound, "o1_stopSound" },
	{ &I::o1_loadSound, "o1_loadSound" },
	{ &I::o1_freeSoundSlot, "o1_freeSoundSlot" },
	{ &I::o1_waitEndPlay, "o1_waitEndPlay" },
	{ &I::o1_playComposition, "o1_playComposition" },
	{ &I::o1_getFreeMem, "o1_getFreeMem" },
	{ &I::o1_checkData, "o1_checkData" },
	// 4.0
	{ 0, 0 },
	{ &I::o1_prepareStr, "o1_prepareStr" },
	{ &I::o1_insertStr, "o1_insertStr" },
	{ &I::o1_cutStr, "o1_cutStr" },
	{ &I::o1_strstr, "o1_strstr" },
	{ &I::o1_istrlen, "o1_istrlen" },
	{ &I::o1_setMousePos, "o1_setMousePos" },
	{ &I::o1_setFrameRate, "o1_setFrameRate" },
	{ &I::o1_animatePalette, "o1_animatePalette" },
	{ &I::o1_animateCursor, "o1_animateCursor" },
	{ &I::o1_blitCursor, "o1_blitCursor" },
	{ &I::o1_loadFont, "o1_loadFont" },
	{ &I::o1_freeFont, "o1_freeFont" },
	{ &I::o1_readData, "o1_readData" },
	{ &I::o1_writeData, "o1_writeData" },
	{ &I::o1_manageDataFile, "o1_manageDataFile" }
};

// The cursor, mult and CD draw opcodes join with those components.
const Inter_v1::OpcodeDrawEntryV1 kOpcodesDraw[Inter_v1::kDrawOpcodes] = {
	// 0x00
	{ &I::o1_loadMult, "o1_loadMult" },
	{ &I::o1_playMult, "o1_playMult" },
	{ &I::o1_freeMultKeys, "o1_freeMultKeys" },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	{ &I::o1_initCursor, "o1_initCursor" },
	{ &I::o1_initCursorAnim, "o1_initCursorAnim" },
	{ &I::o1_clearCursorAnim, "o1_clearCursorAnim" },
	{ &I::o1_setRenderFlags, "o1_setRenderFlags" },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	// 0x10
	{ &I::o1_loadAnim, "o1_loadAnim" },
	{ &I::o1_freeAnim, "o1_freeAnim" },
	{ &I::o1_updateAnim, "o1_updateAnim" },
	{ 0, 0 },
	{ &I::o1_initMult, "o1_initMult" },
	{ &I::o1_freeMult, "o1_freeMult" },
	{ &I::o1_animate, "o1_animate" },
	{ &I::o1_loadMultObject, "o1_loadMultObject" },
	{ &I::o1_getAnimLayerInfo, "o1_getAnimLayerInfo" },
	{ &I::o1_getObjAnimSize, "o1_getObjAnimSize" },
	{ &I::o1_loadStatic, "o1_loadStatic" },
	{ &I::o1_freeStatic, "o1_freeStatic" },
	{ &I::o1_renderStatic, "o1_renderStatic" },
	{ &I::o1_loadCurLayer, "o1_loadCurLayer" },
	{ 0, 0 }, { 0, 0 },
	// 0x20
	{ &I::o1_playCDTrack, "o1_playCDTrack" },
	{ &I::o1_getCDTrackPos, "o1_getCDTrackPos" },
	{ &I::o1_stopCD, "o1_stopCD" },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	{ 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 }, { 0, 0 },
	// 0x30
	{ &I::o1_loadFontToSprite, "o1_loadFontToSprite" },
	{ &I::o1_freeFontToSprite, "o1_freeFontToSprite" },
};
// Indexed by entry, not by opcode number; kGoblinFuncLookUp makes the connection, so the two must
// change together. o1_setItemPos stands twice, at entries 45 and 57, for the numbers 204 and 605.
const Inter_v1::OpcodeGoblinEntryV1 kOpcodesGoblin[Inter_v1::kGoblinOpcodes] = {
	{ &I::o1_setState, "o1_setState" },
	{ &I::o1_setCurFrame, "o1_setCurFrame" },
	{ &I::o1_setNextState, "o1_setNextState" },
	{ &I::o1_setMultState, "o1_setMultState" },
	{ &I::o1_setOrder, "o1_setOrder" },
	{ &I::o1_setActionStartState, "o1_setActionStartState" },
	{ &I::o1_setCurLookDir, "o1_setCurLookDir" },
	{ &I::o1_setType, "o1_setType" },
	{ &I::o1_setNoTick, "o1_setNoTick" },
	{ &I::o1_setPickable, "o1_setPickable" },
	{ &I::o1_setXPos, "o1_setXPos" },
	{ &I::o1_setYPos, "o1_setYPos" },
	{ &I::o1_setDoAnim, "o1_setDoAnim" },
	{ &I::o1_setRelaxTime, "o1_setRelaxTime" },
	{ &I::o1_setMaxTick, "o1_setMaxTick" },
	{ &I::o1_getState, "o1_getState" },
	{ &I::o1_getCurFrame, "o1_getCurFrame" },
	{ &I::o1_getNextState, "o1_getNextState" },
	{ &I::o1_getMultState, "o1_getMultState" },
	{ &I::o1_getOrder, "o1_getOrder" },
	{ &I::o1_getActionStartState, "o1_getActionStartState" },
	{ &I::o1_getCurLookDir, "o1_getCurLookDir" },
	{ &I::o1_getType, "o1_getType" },
	{ &I::o1_getNoTick, "o1_getNoTick" },
	{ &I::o1_getPickable, "o1_getPickable" },
	{ &I::o1_getObjMaxFrame, "o1_getObjMaxFrame" },
	{ &I::o1_getXPos, "o1_getXPos" },
	{ &I::o1_getYPos, "o1_getYPos" },
	{ &I::o1_getDoAnim, "o1_getDoAnim" },
	{ &I::o1_getRelaxTime, "o1_getRelaxTime" },
	{ &I::o1_getMaxTick, "o1_getMaxTick" },
	{ &I::o1_manipulateMap, "o1_manipulateMap" },
	{ &I::o1_getItem, "o1_getItem" },
	{ &I::o1_manipulateMapIndirect, "o1_manipulateMapIndirect" },
	{ &I::o1_getItemIndirect, "o1_getItemIndirect" },
	{ &I::o1_setPassMap, "o1_setPassMap" },
	{ &I::o1_setGoblinPosH, "o1_setGoblinPosH" },
	{ &I::o1_getGoblinPosXH, "o1_getGoblinPosXH" },
	{ &I::o1_getGoblinPosYH, "o1_getGoblinPosYH" },
	{ &I::o1_setGoblinMultState, "o1_setGoblinMultState" },
	{ &I::o1_setGoblinUnk14, "o1_setGoblinUnk14" },
	{ &I::o1_setItemIdInPocket, "o1_setItemIdInPocket" },
	{ &I::o1_setItemIndInPocket, "o1_setItemIndInPocket" },
	{ &I::o1_getItemIdInPocket, "o1_getItemIdInPocket" },
	{ &I::o1_getItemIndInPocket, "o1_getItemIndInPocket" },
	{ &I::o1_setItemPos, "o1_setItemPos" },
	{ &I::o1_setGoblinPos, "o1_setGoblinPos" },
	{ &I::o1_setGoblinState, "o1_setGoblinState" },
	{ &I::o1_setGoblinStateRedraw, "o1_setGoblinStateRedraw" },
	{ &I::o1_decRelaxTime, "o1_decRelaxTime" },
	{ &I::o1_getGoblinPosX, "o1_getGoblinPosX" },
	{ &I::o1_getGoblinPosY, "o1_getGoblinPosY" },
	{ &I::o1_clearPathExistence, "o1_clearPathExistence" },
	{ &I::o1_setGoblinVisible, "o1_setGoblinVisible" },
	{ &I::o1_setGoblinInvisible, "o1_setGoblinInvisible" },
	{ &I::o1_getObjectIntersect, "o1_getObjectIntersect" },
	{ &I::o1_getGoblinIntersect, "o1_getGoblinIntersect" },
	{ &I::o1_setItemPos, "o1_setItemPos" },
	{ &I::o1_loadObjects, "o1_loadObjects" },
	{ &I::o1_freeObjects, "o1_freeObjects" },
	{ &I::o1_animateObjects, "o1_animateObjects" },
	{ &I::o1_drawObjects, "o1_drawObjects" },
	{ &I::o1_loadMap, "o1_loadMap" },
	{ &I::o1_moveGoblin, "o1_moveGoblin" },
	{ &I::o1_switchGoblin, "o1_switchGoblin" },
	{ &I::o1_loadGoblin, "o1_loadGoblin" },
	{ &I::o1_writeTreatItem, "o1_writeTreatItem" },
	{ &I::o1_moveGoblin0, "o1_moveGoblin0" },
	{ &I::o1_setGoblinTarget, "o1_setGoblinTarget" },
	{ &I::o1_setGoblinObjectsPos, "o1_setGoblinObjectsPos" },
	{ &I::o1_initGoblin, "o1_initGoblin" },
};
// Pairs of opcode number and entry, searched from the top until a number matches. Gaps are
// allowed: 12 leads to entry 10, while 11 has no row and ends as unimplemented.
const int16 kGoblinFuncLookUp[][2] = {
	{ 1, 0 },
	{ 2, 1 },
	{ 3, 2 },
	{ 4, 3 },
	{ 5, 4 },
	{ 6, 5 },
	{ 7, 6 },
	{ 8, 7 },
	{ 9, 8 },
	{ 10, 9 },
	{ 12, 10 },
	{ 13, 11 },
	{ 14, 12 },
	{ 15, 13 },
	{ 16, 14 },
	{ 21, 15 },
	{ 22, 16 },
	{ 23, 17 },
	{ 24, 18 },
	{ 25, 19 },
	{ 26, 20 },
	{ 27, 21 },
	{ 28, 22 },
	{ 29, 23 },
	{ 30, 24 },
	{ 32, 25 },
	{ 33, 26 },
	{ 34, 27 },
	{ 35, 28 },
	{ 36, 29 },
	{ 37, 30 },
	{ 40, 31 },
	{ 41, 32 },
	{ 42, 33 },
	{ 43, 34 },
	{ 44, 35 },
	{ 50, 36 },
	{ 52, 37 },
	{ 53, 38 },
	{ 150, 39 },
	{ 152, 40 },
	{ 200, 41 },
	{ 201, 42 },
	{ 202, 43 },
	{ 203, 44 },
	{ 204, 45 },
	{ 250, 46 },
	{ 251, 47 },
	{ 252, 48 },
	{ 500, 49 },
	{ 502, 50 },
	{ 503, 51 },
	{ 600, 52 },
	{ 601, 53 },
	{ 602, 54 },
	{ 603, 55 },
	{ 604, 56 },
	{ 605, 57 },
	{ 1000, 58 },
	{ 1001, 59 },
	{ 1002, 60 },
	{ 1003, 61 },
	{ 1004, 62 },
	{ 1005, 63 },
	{ 1006, 64 },
	{ 1008, 65 },
	{ 1009, 66 },
	{ 1010, 67 },
	{ 1011, 68 },
	{ 1015, 69 },
	{ 2005, 70 },
};

// The names are printed with %s, which must not get the null of an empty table entry.
const char *nameOf(const char *desc) {
	return desc ? desc : "";
}

// The palette commands of o1_palLoad (the low seven bits of its byte).
enum PaletteCommand {
	kPalSkip48 = 48,
	kPalEga = 49,
	kPalExtra = 50,
	kPalNothing = 51,
	kPal16 = 52,
	kPalResource = 53,
	kPalClear = 54,
	kPalRange = 61
};

enum {
	kVarSoundPlaying = 1,
	kVarGoblinResult = 59,
	kFreeMemory = 1000000,
	kTextBufferSize = 60,
	kTextEnd = 200,
	kTextInsert = '.',
	kLoadTotNameChars = 15,
	kStrToLongChars = 19,
	kWorkStringSize = 512,
	// Compared with the upper four bits of a marker byte, so each of 0xC0 to 0xCF announces an
	// else block.
	kElseMarker = 12,
	// Also compared with the upper four bits: 0x40 to 0x4F announce the default block of a switch.
	kDefaultMarker = 4,
	// Compared with a signed byte, so the script holds it as 0xFB.
	kSwitchEnd = -5,
	kVideoModeEgaA = 5,
	kVideoModeEgaB = 7,
	kCursorBlit = 4,
	kSkipSoundArgs = 9,
	kLoadSpriteFlagBytes = 2,
	kAliasBackSurface = 101,
	kKeyThrottleMillis = 20,
	kMaxCursorFrames = 128,
	kCursorSheetFlags = 2,
	kVarTrackPos = 5,
	kNoTrackPos = 32767,
	// Pauses up to this length use delay and lift the throttle of the next o1_keyFunc; longer ones
	// use longDelay.
	kShortPauseMillis = 19
};

// The commands of o1_keyFunc; every other number is a pause.
enum KeyCommand {
	kKeyWaitCollisions = 0,
	kKeyPoll = 1,
	kKeyRead = 2
};

// Goblin call numbers: setters of objects and goblins, getters of both.
enum {
	kObjectSetFirst = 1,
	kObjectSetLast = 16,
	kObjectGetFirst = 21,
	kObjectGetLast = 37,
	kGoblinSetFirst = 91,
	kGoblinSetLast = 106,
	kGoblinGetFirst = 111,
	kGoblinGetLast = 127,
	// Brings the goblin numbers onto the object handlers: 91 to 106 become 1 to 16 and 111 to 127
	// become 21 to 37. One handler thus serves both kinds of record.
	kGoblinShift = 90,
	kHighestRecordOpcode = 39
};

} // End of anonymous namespace

Inter_v1::Inter_v1(GobEngine *vm)
	: Inter(vm), _lastKeyFuncTime(0), _goblinCountPos(0), _opcodesDrawV1(0), _opcodesFuncV1(0), _opcodesGoblinV1(0),
	  _goblinFuncLookUp(0), _goblinFuncLookUpCount(0) {
	// Inside a constructor this reaches only this class's version, so a derived class has to
	// install its own tables from its own constructor.
	setupOpcodes();
}

// Installs the tables through pointers, so that a derived class can replace any of them and keep
// the dispatchers below. No opcode may run before this.
void Inter_v1::setupOpcodes() {
	_opcodesDrawV1 = kOpcodesDraw;
	_opcodesFuncV1 = kOpcodesFunc;
	_opcodesGoblinV1 = kOpcodesGoblin;
	_goblinFuncLookUp = kGoblinFuncLookUp;
	_goblinFuncLookUpCount = ARRAYSIZE(kGoblinFuncLookUp);
}

// The byte indexes the table unchecked, so an installed table needs an entry for every value a
// script can give. An empty entry consumes nothing more from the script.
void Inter_v1::executeDrawOpcode(byte i) {
	debugChannel(1, kDebugDrawOp, "opcodeDraw %d [0x%X] (%s)", i, i, getDrawOpcodeName(i));
	OpcodeDrawProc op = _opcodesDrawV1[i].proc;
	if (!op) {
		warning("unimplemented opcodeDraw: %d", i);
		return;
	}
	(this->*op)();
}

bool Inter_v1::executeFuncOpcode(byte i, byte j, FuncOpParams &params) {
	debugChannel(1, kDebugFuncOp, "opcodeFunc %d.%d [0x%X.0x%X] (%s)", i, j, i, j, getFuncOpcodeName(i, j));
	if (i < kFuncOpcodeRows && j < kFuncOpcodesPerRow) {
		// Opcode 2.5, for example, is entry 2 * 16 + 5 = 37, o1_goblinFunc.
		OpcodeFuncProc op = _opcodesFuncV1[i * kFuncOpcodesPerRow + j].proc;
		if (op)
			return (this->*op)(params);
	}
	warning("unimplemented opcodeFunc: %d.%d", i, j);
	// False lets the running block go on with its next command.
	return false;
}

void Inter_v1::executeGoblinOpcode(int i, GoblinOpParams &params) {
	debugChannel(1, kDebugGobOp, "opcodeGoblin %d [0x%X] (%s)", i, i, getGoblinOpcodeName(i));
	if (runGoblinOpcode(i, params))
		return;
	warning("unimplemented opcodeGoblin: %d", i);
	skipGoblinParameters();
}

// False means that no handler ran: the number has no row, its entry lies outside the table, or the
// entry is empty. The caller then still has to step over the parameters.
bool Inter_v1::runGoblinOpcode(int i, GoblinOpParams &params) {
	for (int row = 0; row < _goblinFuncLookUpCount; row++) {
		if (_goblinFuncLookUp[row][0] != i)
			continue;
		const int entry = _goblinFuncLookUp[row][1];
		OpcodeGoblinProc op = entry >= 0 && entry < kGoblinOpcodes ? _opcodesGoblinV1[entry].proc : 0;
		if (!op)
			return false;
		(this->*op)(params);
		return true;
	}
	return false;
}

void Inter_v1::skipGoblinParameters() {
	// The goblin call put the parameter count behind the opcode number.
	Global &global = *_vm->_global;
	// o1_goblinFunc may already have read one or two parameters, so the skip starts again from the
	// count. With a count of 2 it reads the count and two words, wherever the script pointer
	// stood. The position is null outside a goblin call.
	if (_goblinCountPos) {
		global._scriptPtr = _goblinCountPos;
		const int16 count = readInt16();
		// The second condition stops a count that is larger than the rest of the script.
		for (int k = 0; k < count && scriptInData(); k++)
			readInt16();
	}
}

const char *Inter_v1::getDrawOpcodeName(byte i) {
	return nameOf(_opcodesDrawV1[i].desc);
}

const char *Inter_v1::getFuncOpcodeName(byte i, byte j) {
	if (i >= kFuncOpcodeRows || j >= kFuncOpcodesPerRow)
		return "";
	return nameOf(_opcodesFuncV1[i * kFuncOpcodesPerRow + j].desc);
}

const char *Inter_v1::getGoblinOpcodeName(int i) {
	for (int row = 0; row < _goblinFuncLookUpCount; row++)
		if (_goblinFuncLookUp[row][0] == i) {
			const int entry = _goblinFuncLookUp[row][1];
			return entry >= 0 && entry < kGoblinOpcodes ? nameOf(_opcodesGoblinV1[entry].desc) : "";
		}
	return "";
}

// Operand helpers

bool Inter_v1::isTailCall(const FuncOpParams &params) {
	// True for the last command of a subroutine block, after which nothing of that block is left
	// to run. A handler can then set _scriptPtr to the new code and return true, which saves a
	// nested call and the restoring of the old position.
	return params.executedCount == params.commandCount && params.blockKind == kBlockSubroutine;
}

// Evaluates an expression of variable length, whereas readInt16 takes a plain word. Which of the
// two a handler uses is part of the opcode's stored form and cannot be exchanged.
int16 Inter_v1::fetchValue() {
	return _vm->_parse->parseValExpr();
}

// The end is worked out from the block's start and not from where execution stopped, because
// o1_return and o1_returnTo leave a null script pointer behind.
void Inter_v1::runNestedBlock(const byte *block) {
	_vm->_global->_scriptPtr = block;
	runFuncBlock(kBlockNested);
	_vm->_global->_scriptPtr = blockEnd(block);
}

void Inter_v1::leaveLoop() {
	(*_loopDepth)--;
	// A target level is set by o1_returnTo from inside a nested block. Once the loop closes, that
	// break has done its work and both marks are cleared; without a target the break flag is left
	// as it is.
	if (*_breakTargetLevel >= 0) {
		_breakActive = false;
		*_breakTargetLevel = -1;
	}
}

// Control flow

bool Inter_v1::o1_callSub(FuncOpParams &params) {
	Global &global = *_vm->_global;
	Game &game = *_vm->_game;
	const uint16 offset = (uint16)readInt16();
	// Taken after the operand was read, so the script resumes behind the call.
	const byte *callerPtr = global._scriptPtr;
	debugChannel(5, kDebugGameFlow, "tot = \"%s\", offset = %d", game._totName, offset);
	// Offsets count from the start of the TOT data, so a valid one lies behind the header and
	// before the end. A refused call has consumed its operand, and the script goes on.
	if (offset < Game::kTotHeaderSize) {
		warning("Inter_v1::o1_callSub(): Offset %d points into the header. Skipping call", offset);
		return false;
	}
	if (offset >= game._totSize) {
		warning("Inter_v1::o1_callSub(): Offset %d lies beyond the script's end. Skipping call", offset);
		return false;
	}
	global._scriptPtr = game._totData + offset;
	// As the caller's last command the call becomes a jump, and callerPtr is not needed again.
	if (isTailCall(params))
		return true;
	callSub(kBlockSubroutine);
	global._scriptPtr = callerPtr;
	return false;
}

// Walks the whole table, so that the script pointer ends behind it, and notes in target the block
// to run. Each case is a count byte, that many values and a block. Counts 2, 1 and -5 thus mean a
// block with two values, a block with one, and the end. If several cases match, the last one wins;
// without a match or a default, target stays null.
void Inter_v1::evalSwitchTable(const byte **target) {
	Global &global = *_vm->_global;
	*target = 0;
	const int32 value = (int32)readVar32(_vm->_parse->parseVarIndex());
	int8 count = (int8)fetchScriptByte();
	while (count != kSwitchEnd && scriptInData()) {
		bool matched = false;
		for (int i = 0; i < count; i++) {
			// Evaluated even after a match, because evaluating is also what moves the script
			// pointer on to the next value and finally to the block.
			evalExpr(0);
			if (_endOfScript)
				return;
			if (global._resultValue == value)
				matched = true;
		}
		if (matched)
			*target = global._scriptPtr;
		global._scriptPtr = blockEnd(global._scriptPtr);
		count = (int8)fetchScriptByte();
	}
	// The default's marker byte and block are stepped over in either case, but the block becomes
	// the target only if no case matched.
	if (scriptInData() && (peekScriptByte() >> 4) == kDefaultMarker) {
		global._scriptPtr++;
		if (!*target)
			*target = global._scriptPtr;
		global._scriptPtr = blockEnd(global._scriptPtr);
	}
}

bool Inter_v1::o1_switch(FuncOpParams &params) {
	Global &global = *_vm->_global;
	const byte *target = 0;
	evalSwitchTable(&target);
	// Saved before the chosen block runs, since that moves the script pointer into the table.
	const byte *behind = global._scriptPtr;
	global._scriptPtr = target;
	if (isTailCall(params))
		return true;
	runFuncBlock(kBlockNested);
	global._scriptPtr = behind;
	return false;
}

bool Inter_v1::o1_repeatUntil(FuncOpParams &) {
	Global &global = *_vm->_global;
	(*_loopDepth)++;
	// The body comes first in the script, then one byte, then the condition; each round starts
	// again from here.
	const byte *body = global._scriptPtr;
	bool until;
	do {
		keepResponsive();
		global._scriptPtr = body;
		runFuncBlock(kBlockLoop);
		global._scriptPtr = blockEnd(body);
		fetchScriptByte();
		// Evaluated even if a break ended the body, because this also takes the script pointer
		// behind the condition, where the script goes on.
		until = evalBoolResult();
	} while (!until && !_breakActive && !_endOfScript && !_vm->_quitRequested);
	leaveLoop();
	return false;
}

bool Inter_v1::o1_whileDo(FuncOpParams &) {
	Global &global = *_vm->_global;
	(*_loopDepth)++;
	for (;;) {
		keepResponsive();
		// Each round evaluates the condition afresh, so its position is kept to return to after
		// the body.
		const byte *condition = global._scriptPtr;
		const bool holds = evalBoolResult();
		if (_endOfScript)
			return false;
		const byte *body = global._scriptPtr;
		const byte *behind = blockEnd(body);
		if (holds) {
			global._scriptPtr = body;
			runFuncBlock(kBlockLoop);
			global._scriptPtr = condition;
		} else {
			global._scriptPtr = behind;
		}
		// After a body the script pointer is back at the condition. A break must therefore move it
		// behind the loop, or the condition would be run as commands.
		if (_breakActive || _endOfScript || _vm->_quitRequested) {
			global._scriptPtr = behind;
			break;
		}
		if (!holds)
			break;
	}
	leaveLoop();
	return false;
}

// The layout is condition, block, marker byte and, if the marker says so, an else block. Whichever
// branch runs, the script pointer must end behind all of it.
bool Inter_v1::o1_if(FuncOpParams &params) {
	Global &global = *_vm->_global;
	if (evalBoolResult()) {
		// With nothing to follow in this subroutine, the else block need not be stepped over.
		if (isTailCall(params))
			return true;
		runNestedBlock(global._scriptPtr);
		// The marker is consumed whether or not it announces an else block, which is then jumped
		// over unexecuted.
		const byte marker = fetchScriptByte();
		debugChannel(5, kDebugGameFlow, "cmd = %d", marker);
		if ((marker >> 4) == kElseMarker)
			global._scriptPtr = blockEnd(global._scriptPtr);
		return false;
	}
	global._scriptPtr = blockEnd(global._scriptPtr);
	const byte marker = fetchScriptByte();
	debugChannel(5, kDebugGameFlow, "cmd = %d", marker);
	if ((marker >> 4) != kElseMarker)
		return false;
	if (isTailCall(params))
		return true;
	runNestedBlock(global._scriptPtr);
	return false;
}

bool Inter_v1::o1_evaluateStore(FuncOpParams &) {
	// Looked at before parseVarIndex consumes it, since the token decides whether and how the
	// value is stored.
	const byte token = peekScriptByte();
	const int16 dest = _vm->_parse->parseVarIndex();
	int16 result = 0;
	// Evaluated for every kind of target, so the script pointer moves on even if nothing is
	// stored.
	const byte kind = evalExpr(&result);
	// Version 1 stores into 32-bit and string variables only.
	if (token == Parse::kTokVar32 || token == Parse::kTokArray32 || token == Parse::kTokVarString ||
	    token == Parse::kTokArrayString)
		storeResult(token, dest, 0, kind, result);
	return false;
}

// The argument k counts elements and is scaled by the element size: with k = 3 an 8-bit target
// lies at dest + 3, a 16-bit one at dest + 6 and a 32-bit one at dest + 12. Strings ignore k.
void Inter_v1::storeResult(byte token, int32 dest, int k, byte kind, int16 result) {
	Global &global = *_vm->_global;
	const uint32 value = (uint32)global._resultValue;
	switch (token) {
	case Parse::kTokArray8:
	case Parse::kTokVar8:
		writeVar8(dest + k, (byte)value);
		break;
	case Parse::kTokVar16:
	case Parse::kTokArray16:
		writeVar16(dest + 2 * k, (uint16)value);
		break;
	case Parse::kTokVar32:
	case Parse::kTokArray32:
		writeVar32(dest + 4 * k, value);
		break;
	case Parse::kTokVar32Low16:
		// Steps by whole 32-bit variables but replaces only 16 bits of each.
		writeVar16(dest + 4 * k, (uint16)value);
		break;
	case Parse::kTokVarString:
	case Parse::kTokArrayString:
		// An integer replaces the string's first byte only.
		if (kind == Parse::kKindInteger)
			writeVar8(dest, (byte)result);
		else
			writeVarString(dest, global._resultString);
		break;
	default:
		break;
	}
}

bool Inter_v1::o1_setcmdCount(FuncOpParams &params) {
	// Starts the block's count afresh. isTailCall compares these two numbers, so they decide which
	// command counts as the last.
	params.commandCount = fetchScriptByte();
	params.executedCount = 0;
	return false;
}

bool Inter_v1::o1_return(FuncOpParams &params) {
	// In a nested or loop block, ending that block alone is not enough: the break flag makes the
	// enclosing loops stop as well.
	if (params.blockKind != kBlockSubroutine)
		_breakActive = true;
	_vm->_global->_scriptPtr = 0;
	return true;
}

bool Inter_v1::o1_returnTo(FuncOpParams &params) {
	// Directly in a loop's own block the flag is enough. From a nested block, the current loop
	// depth is noted as the target too, and leaveLoop clears both marks when that loop closes.
	if (params.blockKind == kBlockLoop) {
		_breakActive = true;
		_vm->_global->_scriptPtr = 0;
		return true;
	}
	// Outside any loop there is nothing to leave, and the script simply goes on.
	if (*_loopDepth == 0)
		return false;
	*_breakTargetLevel = *_loopDepth;
	_breakActive = true;
	_vm->_global->_scriptPtr = 0;
	return true;
}

bool Inter_v1::o1_renewTimeInVars(FuncOpParams &) {
	renewTimeInVars();
	return false;
}

void Inter_v1::o1_loadMult() {
	_vm->_mult->loadMult(readInt16());
}

void Inter_v1::o1_playMult() {
	const int16 checkEscape = readInt16();
	_vm->_mult->playMult((int16)variable(Mult::kVarMultFrame), -1, (char)(checkEscape & 0xFF), 0);
}

void Inter_v1::o1_freeMultKeys() {
	// Read only to step over the operand; its value is not used.
	readInt16();
	_vm->_mult->freeMultKeys();
}

void Inter_v1::o1_loadAnim() {
	_vm->_scenery->loadAnim(0);
}

void Inter_v1::o1_freeAnim() {
	_vm->_scenery->freeAnim(-1);
}

// The script stores position, animation, layer and frame in this order, which differs from the
// argument order of updateAnimLayer, and the flags follow as a plain word.
void Inter_v1::o1_updateAnim() {
	int16 x = 0, y = 0, animation = 0, layer = 0, frame = 0;
	evalExpr(&x);
	evalExpr(&y);
	evalExpr(&animation);
	evalExpr(&layer);
	evalExpr(&frame);
	const int16 flags = readInt16();
	_vm->_scenery->updateAnimLayer(layer, frame, animation, flags, x, y, 1);
}

void Inter_v1::o1_initMult() {
	initMult(false);
}

// Sets up the animation window and the objects. The flag changes only how the window's background
// is copied and which name the debug line shows.
void Inter_v1::initMult(bool laterVersion) {
	Mult &mult = *_vm->_mult;
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	// Kept from before the operands overwrite them, to tell below whether the objects and the
	// surface can stay.
	const int16 oldWidth = mult._animWidth, oldHeight = mult._animHeight, oldCount = mult._objCount;
	mult._animLeft = readInt16();
	mult._animTop = readInt16();
	mult._animWidth = readInt16();
	mult._animHeight = readInt16();
	const int16 count = readInt16();
	const int16 posXVar = _vm->_parse->parseVarIndex();
	const int16 posYVar = _vm->_parse->parseVarIndex();
	const int16 animDataVar = _vm->_parse->parseVarIndex();

	// With an unchanged count the existing objects stay, and so do their pointers: the variable
	// indexes just read then have no effect.
	if (mult._multObjects && count != oldCount) {
		warning("Initializing new objects without having cleaned up the old ones at first");
		mult.freeObjects();
	}
	if (!mult._multObjects) {
		// Every object's position and animation data must lie inside the
		// variables, which the objects point into.
		const uint32 last = count > 0 ? (uint32)count - 1 : 0;
		// In bytes, and in 64 bits so that large operands cannot wrap. With posXVar = 40 and 3
		// objects the end is 4 * (10 + 2) + 4 = 52, which must not exceed the size of the
		// variables.
		const int64 xEnd = 4 * ((int64)(posXVar / 4) + last) + 4;
		const int64 yEnd = 4 * ((int64)(posYVar / 4) + last) + 4;
		// The animation data of two neighbouring objects lies four times _varRecordSize bytes
		// apart, the same stride that initObjects is given.
		const int64 dataEnd = (int64)animDataVar + 4 * (int64)last * global._varRecordSize + Mult::kAnimDataSize;
		const int64 size = (int64)global._variablesSize;
		if (count <= 0 || posXVar < 0 || posYVar < 0 || animDataVar < 0 || global._varRecordSize < 0 ||
		    xEnd > size || yEnd > size || dataEnd > size) {
			// The object array stays null then, so multObject turns down later accesses.
			warning("o1_initMult: %d objects do not fit the variables", count);
		} else {
			mult.initObjects(count, (int32 *)global._variables + posXVar / 4,
			                 (int32 *)global._variables + posYVar / 4, global._variables + animDataVar,
			                 4 * (uint32)global._varRecordSize);
		}
	}

	// The drawing component and mult each hold this surface, so both let go of it before one of
	// the new size is created.
	if (mult._animSurface && (mult._animWidth != oldWidth || mult._animHeight != oldHeight)) {
		draw.freeSprite(Draw::kAnimSurface);
		Draw::setSurface(mult._animSurface, 0);
	}
	if (!mult._animSurface) {
		draw.createSpriteSurface(Draw::kAnimSurface, mult._animWidth, mult._animHeight, 0);
		Draw::setSurface(mult._animSurface, draw.sprite(Draw::kAnimSurface));
	}
	if (laterVersion) {
		// The later games copy the window through the sprite copy, so the
		// drawing component's back offsets apply to it.
		draw._srcSprite = Draw::kBackSurface;
		draw._destSprite = Draw::kAnimSurface;
		draw._rectLeft = mult._animLeft;
		draw._rectTop = mult._animTop;
		// The sprite copy takes width and height in these two fields, unlike drawSprite below,
		// which takes the last column and row.
		draw._rectRight = mult._animWidth;
		draw._rectBottom = mult._animHeight;
		draw._destX = 0;
		draw._destY = 0;
		draw._transparent = 0;
		draw.spriteOperation(Draw::kOpBlit);
	} else if (mult._animSurface && draw._backSurface) {
		// The corner is inclusive: a window at left 10 with width 100 ends at column 109.
		_vm->_video->drawSprite(draw._backSurface, mult._animSurface, mult._animLeft, mult._animTop,
		                        mult._animLeft + mult._animWidth - 1, mult._animTop + mult._animHeight - 1, 0, 0, 0);
	}
	if (laterVersion)
		debugChannel(4, kDebugGraphics, "o2_initMult: x = %d, y = %d, w = %d, h = %d", mult._animLeft, mult._animTop,
		             mult._animWidth, mult._animHeight);
	else
		debugChannel(4, kDebugGraphics, "o1_initMult: x = %d, y = %d, w = %d, h = %d", mult._animLeft, mult._animTop,
		             mult._animWidth, mult._animHeight);
	debugChannel(4, kDebugGraphics, "    _vm->_mult->_objCount = %d, animation data size = %d", mult._objCount,
	             global._varRecordSize);
}

void Inter_v1::o1_freeMult() {
	_vm->_mult->freeMult();
}

void Inter_v1::o1_animate() {
	_vm->_mult->animate();
}

// Returns null, with a warning, for an index outside the current objects. Callers test the result
// but go on reading their operands.
Mult::MultObject *Inter_v1::multObject(int16 index) {
	Mult &mult = *_vm->_mult;
	if (!mult._multObjects || index < 0 || index >= mult._objCount) {
		warning("No mult object %d (%d objects)", index, mult._objCount);
		return 0;
	}
	return &mult._multObjects[index];
}

void Inter_v1::o1_loadMultObject() {
	int16 index = 0;
	loadMultObjectFields(index);
}

// Reads the fields of one object and hands its index back to the caller. Without a valid object
// the operands are still evaluated and their values dropped. The position goes through pointers
// into the script variables, so scripts see it change.
Mult::MultObject *Inter_v1::loadMultObjectFields(int16 &index) {
	int16 x = 0, y = 0;
	evalExpr(&index);
	Mult::MultObject *obj = multObject(index);
	evalExpr(&x);
	if (obj)
		*obj->screenX = x;
	evalExpr(&y);
	if (obj)
		*obj->screenY = y;
	debugChannel(4, kDebugGameFlow, "Loading mult object %d", index);
	byte *data = obj ? (byte *)obj->animData : 0;
	const int kLoadedBytes = 11;
	for (int i = 0; i < kLoadedBytes; i++) {
		const byte *p = _vm->_global->_scriptPtr;
		if (scriptInData() && p + 2 <= _vm->_game->_totData + _vm->_game->_totSize && p[0] == 99 && p[1] == 0) {
			fetchScriptByte();
			continue;
		}
		int16 value = 0;
		evalExpr(&value);
		if (data)
			data[i] = (byte)value;
	}
	return obj;
}

void Inter_v1::o1_getObjAnimSize() {
	int16 index = 0;
	evalExpr(&index);
	// Braces guarantee evaluation from left to right, so the four indexes are read in script
	// order; as arguments of a function call they would have no fixed order.
	const int16 vars[4] = { _vm->_parse->parseVarIndex(), _vm->_parse->parseVarIndex(),
		                    _vm->_parse->parseVarIndex(), _vm->_parse->parseVarIndex() };
	Mult::MultObject *obj = multObject(index);
	Scenery &scenery = *_vm->_scenery;
	// For a missing or still object no update happens, and the bounds left by an earlier one are
	// reported.
	if (obj && !obj->animData->still)
		scenery.updateAnimLayer(obj->animData->layer, obj->animData->frame, obj->animData->animation, 0,
		                        (int16)*obj->screenX, (int16)*obj->screenY, 0);
	// Clamped in the scenery itself, not just in the reported values.
	if (scenery._redrawLeft < 0)
		scenery._redrawLeft = 0;
	if (scenery._redrawTop < 0)
		scenery._redrawTop = 0;
	writeVar32(vars[0], (uint32)(int32)scenery._redrawLeft);
	writeVar32(vars[1], (uint32)(int32)scenery._redrawTop);
	writeVar32(vars[2], (uint32)(int32)scenery._redrawRight);
	writeVar32(vars[3], (uint32)(int32)scenery._redrawBottom);
}

void Inter_v1::o1_getAnimLayerInfo() {
	int16 animation = 0, layer = 0;
	evalExpr(&animation);
	evalExpr(&layer);
	const int16 varDX = _vm->_parse->parseVarIndex();
	const int16 varDY = _vm->_parse->parseVarIndex();
	const int16 varTag = _vm->_parse->parseVarIndex();
	const int16 varFrames = _vm->_parse->parseVarIndex();
	_vm->_scenery->writeAnimLayerInfo(animation, layer, varDX, varDY, varTag, varFrames);
}

void Inter_v1::o1_loadStatic() {
	_vm->_scenery->loadStatic(0);
}

void Inter_v1::o1_freeStatic() {
	_vm->_scenery->freeStatic(-1);
}

void Inter_v1::o1_renderStatic() {
	int16 index = 0, layer = 0;
	evalExpr(&index);
	evalExpr(&layer);
	_vm->_scenery->renderStatic(index, layer);
}

void Inter_v1::o1_loadCurLayer() {
	Scenery &scenery = *_vm->_scenery;
	evalExpr(&scenery._shownStatic);
	evalExpr(&scenery._shownStaticLayer);
}

void Inter_v1::o1_initCursor() {
	Draw &draw = *_vm->_draw;
	// parseVarIndex gives a byte offset, while these fields count 32-bit variables: offset 40
	// becomes variable 10.
	draw._hotspotXVar = _vm->_parse->parseVarIndex() / 4;
	draw._hotspotYVar = _vm->_parse->parseVarIndex() / 4;
	int16 width = readInt16();
	// A cursor is at least 16 pixels wide and high, and the sheet gets at least two frames.
	if (width <= 15)
		width = 16;
	int16 height = readInt16();
	if (height <= 15)
		height = 16;
	draw.scaleCoords(0, &width, &height);
	int16 count = readInt16();
	if (count <= 1)
		count = 2;

	// The same frames again keep the sheet, and with it what the cursors
	// animate through.
	const int32 sheetWidth = (int32)width * count;
	if (width == draw._cursorWidth && height == draw._cursorHeight && draw._cursorSheet &&
	    draw._cursorSheet->_width == sheetWidth)
		return;

	// All holders of the old sheet are released before the new one is made. If the new one is
	// refused below, the pointers stay null, which o1_loadCursor checks.
	draw.freeSprite(Draw::kCursorSurface);
	Draw::setSurface(draw._cursorSheet, 0);
	Draw::setSurface(draw._cursorSheetStore, 0);
	Draw::setSurface(draw._backendCursor, 0);
	draw._cursorWidth = width;
	draw._cursorHeight = height;
	// A count above 128 is reduced by 128: 130 gives a sheet of 2 frames.
	if (count > kMaxCursorFrames)
		count -= kMaxCursorFrames;
	const int32 newSheetWidth = (int32)width * count;
	// The sprite width is passed as a signed 16-bit number. 2048 frames of 16 pixels would need
	// 32768, one too many.
	if (newSheetWidth > 0x7FFF) {
		warning("o1_initCursor: %d frames of %dx%d do not fit a sprite", count, width, height);
	} else {
		draw.createSpriteSurface(Draw::kCursorSurface, (int16)newSheetWidth, height, kCursorSheetFlags);
		Draw::setSurface(draw._cursorSheetStore, draw.sprite(Draw::kCursorSurface));
		Draw::setSurface(draw._cursorSheet, draw.sprite(Draw::kCursorSurface));
		Draw::setSurface(draw._backendCursor,
		                 _vm->_video->createSurface(_vm->_global->_videoMode, width, height, Video::UNALIGNED_WIDTH));
	}
	// Filling with 0xFF bytes makes every entry -1, the value that o1_clearCursorAnim also uses
	// for a cursor without a frame. Cursor 1 is then given frame 0.
	memset(draw._cursorFirstFrame, -1, sizeof(draw._cursorFirstFrame));
	memset(draw._cursorLastFrame, 0, sizeof(draw._cursorLastFrame));
	memset(draw._cursorFrameDelay, 0, sizeof(draw._cursorFrameDelay));
	draw._cursorFirstFrame[1] = 0;
}

void Inter_v1::o1_initCursorAnim() {
	Draw &draw = *_vm->_draw;
	draw._cursorState = 3;
	const int16 cursor = fetchValue();
	// All operands are read before the cursor number is checked, so a refused call leaves the
	// script at the next opcode.
	const int16 first = readInt16(), last = readInt16(), delay = readInt16();
	if (cursor < 0 || cursor >= Draw::kCursorCount) {
		warning("o1_initCursorAnim: no cursor %d", cursor);
		return;
	}
	draw._cursorFirstFrame[cursor] = (int8)first;
	draw._cursorLastFrame[cursor] = (int8)last;
	draw._cursorFrameDelay[cursor] = (int8)delay;
}

// Puts one cursor back to the values o1_initCursor starts with. The shared cursor state is cleared
// even if the number turns out to be invalid.
void Inter_v1::o1_clearCursorAnim() {
	Draw &draw = *_vm->_draw;
	draw._cursorState = 0;
	const int16 cursor = fetchValue();
	if (cursor < 0 || cursor >= Draw::kCursorCount) {
		warning("o1_clearCursorAnim: no cursor %d", cursor);
		return;
	}
	draw._cursorFirstFrame[cursor] = -1;
	draw._cursorLastFrame[cursor] = 0;
	draw._cursorFrameDelay[cursor] = 0;
}

void Inter_v1::o1_setRenderFlags() {
	_vm->_draw->_drawFlags = (uint16)fetchValue();
}

// The Macintosh release has no CD tracks: its music is AdLib's.
void Inter_v1::o1_playCDTrack() {
	// Evaluated without a target, the expression leaves the track's name in _resultString.
	evalExpr(0);
	if (_vm->_platform != Common::kPlatformMacintosh)
		_vm->_cdrom->startTrack(_vm->_global->_resultString);
	else if (_vm->_adlib)
		_vm->_adlib->playTrack(_vm->_global->_resultString);
}

void Inter_v1::o1_getCDTrackPos() {
	_vm->_util->longDelay(1);
	const int32 pos = _vm->_cdrom->getTrackPos();
	// The component's -1 for no position reaches the script as 32767.
	writeVariable(kVarTrackPos, (uint32)(pos == -1 ? kNoTrackPos : pos));
}

void Inter_v1::o1_stopCD() {
	if (_vm->_platform != Common::kPlatformMacintosh)
		_vm->_cdrom->stopPlaying();
	else if (_vm->_adlib)
		_vm->_adlib->stopMusic();
}

void Inter_v1::o1_loadFontToSprite() {
	Draw &draw = *_vm->_draw;
	const int16 index = readInt16();
	int8 bytes[4];
	// Each operand takes a whole word in the script, but only its low byte is kept, as a signed
	// number: 200 becomes -56.
	for (int k = 0; k < 4; k++)
		bytes[k] = (int8)(readInt16() & 0xFF);
	if (index < 0 || index >= Draw::kSpriteFontCount) {
		warning("o1_loadFontToSprite: no sprite font %d", index);
		return;
	}
	Draw::FontToSprite &font = draw._spriteFonts[index];
	font.sprite = bytes[0];
	font.firstChar = bytes[1];
	font.cellWidth = bytes[2];
	font.cellHeight = bytes[3];
}

void Inter_v1::o1_freeFontToSprite() {
	const int16 index = readInt16();
	if (index < 0 || index >= Draw::kSpriteFontCount) {
		warning("o1_freeFontToSprite: no sprite font %d", index);
		return;
	}
	// Sets every byte to 0xFF, so that all fields of the slot read -1.
	memset(&_vm->_draw->_spriteFonts[index], -1, sizeof(Draw::FontToSprite));
}

bool Inter_v1::o1_drawOperations(FuncOpParams &) {
	executeDrawOpcode(fetchScriptByte());
	return false;
}

bool Inter_v1::o1_goblinFunc(FuncOpParams &) {
	// Reads the opcode number and the parameter count, then for four ranges of numbers also the
	// record they work on, and dispatches. Other numbers leave their parameters to the handler.
	GoblinOpParams params;
	// Results go straight into script variable 59, at byte 236. The pointer is set only if the
	// variables reach that far.
	if (variableFits(kVarGoblinResult * 4, 4))
		params.resultVariable = (int32 *)(void *)(_vm->_global->_variables + kVarGoblinResult * 4);
	int16 number = readInt16();
	// Remembered for skipGoblinParameters and cleared at the end, so it is valid only while this
	// goblin call runs.
	_goblinCountPos = _vm->_global->_scriptPtr;
	readInt16();

	bool needsRecord = false;
	if (number >= kObjectSetFirst && number <= kObjectSetLast) {
		// Setters are followed by a record index and a value, getters by the index alone. The
		// second argument selects between object (true) and goblin (false) records.
		params.targetObject = goblinRecord(readInt16(), true);
		params.extraValue = readInt16();
		needsRecord = true;
	} else if (number >= kGoblinSetFirst && number <= kGoblinSetLast) {
		params.targetObject = goblinRecord(readInt16(), false);
		params.extraValue = readInt16();
		number -= kGoblinShift;
		needsRecord = true;
	} else if (number >= kGoblinGetFirst && number <= kGoblinGetLast) {
		params.targetObject = goblinRecord(readInt16(), false);
		number -= kGoblinShift;
		needsRecord = true;
	} else if (number >= kObjectGetFirst && number <= kObjectGetLast) {
		params.targetObject = goblinRecord(readInt16(), true);
		needsRecord = true;
	}
	// Without its record the call is dropped. Its parameters have been read above, so the script
	// still continues in the right place.
	if (!(needsRecord && number <= kHighestRecordOpcode && !params.targetObject))
		executeGoblinOpcode(number, params);
	_goblinCountPos = 0;
	return false;
}

// Script files and data files

bool Inter_v1::o1_loadTot(FuncOpParams &) {
	Global &global = *_vm->_global;
	// Room for 15 characters, the four of ".tot" and the closing zero.
	char name[kLoadTotNameChars + 5];
	// A negative length means that the name is an expression; otherwise that many characters
	// follow in the script.
	const int8 length = (int8)fetchScriptByte();
	if (length < 0) {
		evalExpr(0);
		snprintf(name, kLoadTotNameChars + 1, "%.*s", (int)kLoadTotNameChars, global._resultString);
	} else {
		int n = 0;
		// Runs over the full length even if the name is cut, so that no characters are left to be
		// read as commands.
		for (int i = 0; i < length; i++) {
			const byte c = fetchScriptByte();
			// A longer name keeps its first characters.
			if (n < kLoadTotNameChars)
				name[n++] = (char)c;
		}
		name[n] = 0;
		if (length > kLoadTotNameChars)
			warning("Inter_v1::o1_loadTot(): a name of %d characters is cut to %d", length, kLoadTotNameChars);
	}
	strcat(name, ".tot");
	// A value of 2 is kept and not lowered to 1.
	if (_endOfScript != 2)
		_endOfScript = 1;
	snprintf(_vm->_game->_nextTot, sizeof(_vm->_game->_nextTot), "%s", name);
	return false;
}

bool Inter_v1::o1_keyFunc(FuncOpParams &) {
	Global &global = *_vm->_global;
	Game &game = *_vm->_game;
	Util &util = *_vm->_util;
	const int16 command = readInt16();
	// Every key command first steps the palette rotation and shows pending drawing, so a script
	// that waits in a loop keeps the screen current.
	animPalette();
	_vm->_draw->blitInvalidatedRects();

	// Slows down a script that polls in a tight loop: a call within 20 ms of the last one waits a
	// little. After a short pause the wait is left out, because the script has already paused.
	if (!_skipKeyThrottle && util.getTime() - _lastKeyFuncTime <= kKeyThrottleMillis)
		util.longDelay(1);
	_lastKeyFuncTime = util.getTime();
	_skipKeyThrottle = false;

	switch (command) {
	case kKeyWaitCollisions:
		// Clears one bit of the cursor state and leaves the others.
		_vm->_draw->_cursorState &= ~2;
		util.longDelay(1);
		storeKey(game.checkCollisions(0, 0, 0, 0));
		util.clearKeyBuf();
		break;
	case kKeyPoll:
		util.forgetMouseButtons(true);
		storeKey(game.checkKeys(&global._interMouseX, &global._interMouseY, &game._buttonState, 0));
		break;
	case kKeyRead:
		util.processInput(true);
		// The key is sign-extended to 32 bits, and the buffer is emptied afterwards so the same
		// key is not read twice.
		writeVariable(0, (uint32)(int32)util.checkKey());
		util.clearKeyBuf();
		break;
	default:
		// Any other command is a pause of that many milliseconds (and the
		// length of an endless speaker tone); a negative one pauses for none.
		_vm->_snd->speakerUpdate((uint32)MAX<int16>(command, 0));
		if (command > kShortPauseMillis) {
			util.longDelay(command);
		} else {
			util.delay(MAX<int16>(command, 0));
			_skipKeyThrottle = true;
		}
		break;
	}
	return false;
}

bool Inter_v1::o1_getFreeMem(FuncOpParams &) {
	const int16 freeVar = _vm->_parse->parseVarIndex();
	const int16 maxFreeVar = _vm->_parse->parseVarIndex();
	// Both queries get the same fixed amount, whatever memory is really available.
	writeVar32(freeVar, kFreeMemory);
	writeVar32(maxFreeVar, kFreeMemory);
	return false;
}

bool Inter_v1::o1_checkData(FuncOpParams &) {
	Global &global = *_vm->_global;
	evalExpr(0);
	const int16 var = _vm->_parse->parseVarIndex();
	const int16 handle = _vm->_dataIO->openData(global._resultString);
	// The script gets the handle's number only as a sign that the file exists: the file is closed
	// again before the handler returns, and a negative value means it was not found.
	writeVar32(var, (uint32)(int32)handle);
	if (handle < 0)
		warning("File \"%s\" not found", global._resultString);
	else
		_vm->_dataIO->closeData(handle);
	return false;
}

bool Inter_v1::o1_readData(FuncOpParams &) {
	Global &global = *_vm->_global;
	Game &game = *_vm->_game;
	DataIO &io = *_vm->_dataIO;
	evalExpr(0);
	char name[Global::kResultStringSize];
	// Copied, because evaluating the operands that follow can overwrite the shared result string.
	memcpy(name, global._resultString, sizeof(name));
	const int16 dest = _vm->_parse->parseVarIndex();
	const int16 size = fetchValue();
	const int16 offset = fetchValue();

	// An open extension file is closed while another file is read and opened again afterwards. The
	// new handle may be a different number, so it is stored back.
	const bool extOpen = game._extFileHandle >= 0;
	if (extOpen)
		io.closeData(game._extFileHandle);
	// Starts as failed; only a complete read, or a request for no bytes, sets it to 0.
	writeVariable(kVarSoundPlaying, 1);
	const int16 handle = io.openData(name);
	if (handle >= 0) {
		_vm->_draw->animateCursor(kCursorBlit);
		// Negative offsets count from the end, where -1 is the end itself: -11 starts ten bytes
		// before it.
		if (offset < 0)
			io.seekData(handle, offset + 1, SEEK_END);
		else
			io.seekData(handle, offset, SEEK_SET);
		if (dest == kVarGoblinResult * 4 && size == 4) {
			writeVariable(kVarGoblinResult, io.readDataUint32(handle));
		} else if (size == 0) {
			// A size of 0 transfers nothing and only tells whether the file could be opened.
			writeVariable(kVarSoundPlaying, 0);
		} else if (size > 0) {
			// What the variables cannot hold is not read: the status then
			// says the read fell short.
			const int32 room = dest >= 0 && (uint32)dest < global._variablesSize ? global._variablesSize - dest : 0;
			// With 1000 bytes of variables, a read of 20 bytes to offset 990 is cut to 10. Ten is
			// not the 20 asked for, so the status stays 1.
			const uint16 wanted = (uint16)MIN<int32>(size, room);
			if (wanted > 0 && io.readData(handle, global._variables + dest, wanted) == size)
				writeVariable(kVarSoundPlaying, 0);
		}
		io.closeData(handle);
	} else {
		warning("Inter_v1::o1_readData(): \"%s\" not found", name);
	}
	if (extOpen)
		game._extFileHandle = io.openData(game._extName);
	return false;
}

bool Inter_v1::o1_writeData(FuncOpParams &) {
	Global &global = *_vm->_global;
	evalExpr(0);
	char name[Global::kResultStringSize];
	memcpy(name, global._resultString, sizeof(name));
	// The remaining operands are read only to step over them. Nothing is written, yet the script
	// gets the 0 that o1_readData gives for success.
	_vm->_parse->parseVarIndex();
	fetchValue();
	fetchValue();
	warning("Attempted to write to file \"%s\"", name);
	writeVariable(kVarSoundPlaying, 0);
	return false;
}

bool Inter_v1::o1_manageDataFile(FuncOpParams &) {
	evalExpr(0);
	// One opcode does both jobs: a name opens that data file, an empty one closes the current
	// file.
	if (_vm->_global->_resultString[0])
		_vm->_dataIO->openDataFile(_vm->_global->_resultString);
	else
		_vm->_dataIO->closeDataFile();
	return false;
}

// Strings

bool Inter_v1::o1_prepareStr(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	char text[kWorkStringSize];
	readVarString(var, text, sizeof(text));
	Util::prepareStr(text);
	writeVarString(var, text);
	return false;
}

bool Inter_v1::o1_insertStr(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	evalExpr(0);
	const int16 pos = fetchValue();
	// Large enough for the longest text that is read plus the longest string to insert.
	char text[kWorkStringSize + Global::kResultStringSize];
	readVarString(var, text, kWorkStringSize);
	Util::insertStr(_vm->_global->_resultString, text, pos);
	writeVarString(var, text);
	return false;
}

bool Inter_v1::o1_cutStr(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	const int16 pos = fetchValue();
	const int16 length = fetchValue();
	char text[kWorkStringSize];
	readVarString(var, text, sizeof(text));
	Util::cutFromStr(text, pos, length);
	writeVarStringUntagged(var, text);
	return false;
}

bool Inter_v1::o1_strstr(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	evalExpr(0);
	const int16 result = _vm->_parse->parseVarIndex();
	char text[kWorkStringSize];
	readVarString(var, text, sizeof(text));
	const char *found = strstr(text, _vm->_global->_resultString);
	// The position counts from 0, and -1 means not found: looking for "cd" in "abcde" gives 2.
	writeVar32(result, found ? (uint32)(found - text) : (uint32)-1);
	return false;
}

bool Inter_v1::o1_istrlen(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	const int16 result = _vm->_parse->parseVarIndex();
	char text[kWorkStringSize];
	readVarString(var, text, sizeof(text));
	writeVar32(result, (uint32)strlen(text));
	return false;
}

bool Inter_v1::o1_strToLong(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	const int16 result = _vm->_parse->parseVarIndex();
	// At most 19 characters are looked at. strtol stops at the first one that is not part of a
	// number, so "12ab" gives 12 and a text without digits gives 0.
	char text[kStrToLongChars + 1];
	readVarString(var, text, sizeof(text));
	writeVar32(result, (uint32)(int32)strtol(text, 0, 10));
	return false;
}

// Drawing

bool Inter_v1::o1_printTotText(FuncOpParams &) {
	_vm->_draw->printTotText(readInt16());
	return false;
}

bool Inter_v1::o1_loadCursor(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	Game &game = *_vm->_game;
	const int16 id = readInt16();
	// Signed, so bytes from 128 upwards come out negative and are refused.
	const int8 index = (int8)fetchScriptByte();
	if (index < 0) {
		warning("Inter_v1::o1_loadCursor(): cursor %d does not exist", index);
		return false;
	}
	if (!game._resTable || id < 0 || id >= game._resTable->count) {
		warning("Inter_v1::o1_loadCursor(): no resource %d", id);
		return false;
	}
	const Game::TotResourceItem &item = game._resTable->items[id];
	const byte *data = game.loadTotResource(id);
	if (!data || !draw._cursorSheet)
		return false;
	// The sheet is one row of frames: with 16-pixel cursors, index 3 covers columns 48 to 63.
	const int16 x = index * draw._cursorWidth;
	// Cleared first, so that a picture smaller than the frame leaves nothing of the old one around
	// it.
	_vm->_video->fillRect(draw._cursorSheet, x, 0, x + draw._cursorWidth - 1, draw._cursorHeight - 1, 0);
	_vm->_video->drawPackedSprite(data, item.size, item.width, item.height, x, 0, 0, draw._cursorSheet);
	// The sheet holds frames past the forty cursors, which animations step
	// through; only the cursors have a first-frame entry.
	if (index < Draw::kCursorCount)
		draw._cursorFirstFrame[index] = 0;
	return false;
}

bool Inter_v1::o1_loadSpriteToPos(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	draw._rectLeft = readInt16();
	draw._destX = fetchValue();
	draw._destY = fetchValue();
	// Bit 0 is transparency, the remaining bits are the target sprite plus one: 11 means
	// transparent into sprite 4. A value of 0 or 1 gives -1, which is replaced by the back
	// surface's alias. The byte is only looked at here and consumed with its neighbour below.
	const byte flags = peekScriptByte();
	draw._transparent = flags & 1;
	draw._destSprite = (flags >> 1) - 1;
	if (draw._destSprite < 0)
		draw._destSprite = kAliasBackSurface;
	for (int i = 0; i < kLoadSpriteFlagBytes; i++)
		fetchScriptByte();
	draw.spriteOperation(Draw::kOpLoadSprite);
	return false;
}

bool Inter_v1::o1_printText(FuncOpParams &) {
	printText(false);
	return false;
}

// Prints a text in pieces: plain characters up to a '.', then the value of the variable named
// behind it. Byte and word variables are shown only for the later version; version 1 steps over a
// single byte for them.
void Inter_v1::printText(bool laterVersion) {
	Draw &draw = *_vm->_draw;
	draw._destX = fetchValue();
	draw._destY = fetchValue();
	draw._bgColor = fetchValue();
	draw._fgColor = fetchValue();
	draw._curFont = fetchValue();
	draw._destSprite = Draw::kBackSurface;
	draw._transparent = 0;
	// Colour 16 is no background; version 1 takes any colour above 15.
	if (laterVersion ? draw._bgColor == 16 : draw._bgColor > 15) {
		draw._transparent = 1;
		draw._bgColor = 0;
	}

	char text[kTextBufferSize];
	// The end byte is looked for before each piece: a text that is only
	// its end byte prints nothing.
	while (scriptInData() && peekScriptByte() != kTextEnd) {
		int n = 0;
		while (scriptInData() && peekScriptByte() != kTextInsert && peekScriptByte() != kTextEnd) {
			// Characters beyond the buffer are consumed but dropped, which keeps the script in
			// step.
			const byte c = fetchScriptByte();
			if (n < kTextBufferSize - 1)
				text[n++] = (char)c;
		}
		text[n] = 0;
		if (peekScriptByte() == kTextInsert) {
			fetchScriptByte();
			const byte token = peekScriptByte();
			char value[kTextBufferSize];
			value[0] = 0;
			const bool byteVar = token == Parse::kTokArray8 || token == Parse::kTokVar8;
			const bool wordVar =
			    token == Parse::kTokVar16 || token == Parse::kTokVar32Low16 || token == Parse::kTokArray16;
			if (token == Parse::kTokVar32 || token == Parse::kTokArray32) {
				snprintf(value, sizeof(value), "%d", (int32)readVar32(_vm->_parse->parseVarIndex()));
				// One more byte follows the variable in the script and is stepped over, as in the
				// branches below.
				fetchScriptByte();
			} else if (laterVersion && byteVar) {
				snprintf(value, sizeof(value), "%d", (int8)readVar8(_vm->_parse->parseVarIndex()));
				fetchScriptByte();
			} else if (laterVersion && wordVar) {
				snprintf(value, sizeof(value), "%d", (int16)readVar16(_vm->_parse->parseVarIndex()));
				fetchScriptByte();
			} else if (token == Parse::kTokVarString || token == Parse::kTokArrayString) {
				readVarString(_vm->_parse->parseVarIndex(), value, sizeof(value));
				fetchScriptByte();
			} else {
				fetchScriptByte();
			}
			// Appends no more than the space left, so a long value is cut and the piece stays
			// terminated.
			strncat(text, value, kTextBufferSize - 1 - strlen(text));
		}
		draw._text = text;
		draw.spriteOperation(Draw::kOpPrintText);
	}
	// Consumes the end byte at which the loop stopped.
	fetchScriptByte();
	// The text lives on this function's stack, so the drawing component must not keep the pointer.
	draw._text = 0;
}

bool Inter_v1::o1_capturePush(FuncOpParams &) {
	const int16 left = fetchValue();
	const int16 top = fetchValue();
	const int16 width = fetchValue();
	const int16 height = fetchValue();
	_vm->_game->capturePush(left, top, width, height);
	// The counter tracks the captures made while it is installed; o1_capturePop relies on it to
	// know whether one is left.
	if (int16 *captures = _vm->_scenery->_captureCounterPtr)
		(*captures)++;
	return false;
}

bool Inter_v1::o1_capturePop(FuncOpParams &) {
	int16 *captures = _vm->_scenery->_captureCounterPtr;
	// An unmatched pop is ignored, so the counter does not drop below the pushes.
	if (captures && *captures != 0) {
		(*captures)--;
		_vm->_game->capturePop(1);
	}
	return false;
}

bool Inter_v1::o1_putPixel(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	draw._destSprite = readInt16();
	draw._destX = fetchValue();
	draw._destY = fetchValue();
	draw._fgColor = fetchValue();
	draw.spriteOperation(Draw::kOpPutPixel);
	return false;
}

bool Inter_v1::o1_createSprite(FuncOpParams &) {
	const int16 index = readInt16();
	const int16 width = readInt16();
	const int16 height = readInt16();
	const int16 flag = readInt16();
	_vm->_draw->createSpriteSurface(index, width, height, flag ? 2 : 0);
	return false;
}

bool Inter_v1::o1_freeSprite(FuncOpParams &) {
	_vm->_draw->freeSprite(readInt16());
	return false;
}

bool Inter_v1::o1_loadSpriteContent(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	draw._rectLeft = readInt16();
	draw._destSprite = readInt16();
	draw._transparent = readInt16();
	draw._destX = 0;
	draw._destY = 0;
	draw.spriteOperation(Draw::kOpLoadSprite);
	return false;
}

bool Inter_v1::o1_copySprite(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	draw._srcSprite = readInt16();
	draw._destSprite = readInt16();
	draw._rectLeft = fetchValue();
	draw._rectTop = fetchValue();
	draw._rectRight = fetchValue();
	draw._rectBottom = fetchValue();
	draw._destX = fetchValue();
	draw._destY = fetchValue();
	draw._transparent = readInt16();
	draw.spriteOperation(Draw::kOpBlit);
	return false;
}

// Reads the operands that rectangles and lines share and returns the last one, the colour. The
// callers differ only in where it goes: the background colour for a filled rectangle, the
// foreground colour for a line.
int16 Inter_v1::fetchShapeArguments() {
	Draw &draw = *_vm->_draw;
	draw._destSprite = readInt16();
	draw._destX = fetchValue();
	draw._destY = fetchValue();
	draw._rectRight = fetchValue();
	draw._rectBottom = fetchValue();
	return fetchValue();
}

bool Inter_v1::o1_fillRect(FuncOpParams &) {
	_vm->_draw->_bgColor = fetchShapeArguments();
	_vm->_draw->spriteOperation(Draw::kOpFillRect);
	return false;
}

bool Inter_v1::o1_drawLine(FuncOpParams &) {
	_vm->_draw->_fgColor = fetchShapeArguments();
	_vm->_draw->spriteOperation(Draw::kOpDrawLine);
	return false;
}

bool Inter_v1::o1_invalidate(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	draw._destSprite = readInt16();
	draw._destX = fetchValue();
	draw._destY = fetchValue();
	draw._rectRight = fetchValue();
	draw._fgColor = fetchValue();
	draw.spriteOperation(Draw::kOpInvalidate);
	return false;
}

bool Inter_v1::o1_setBackDelta(FuncOpParams &) {
	_vm->_draw->_backOffsetX = fetchValue();
	_vm->_draw->_backOffsetY = fetchValue();
	return false;
}

bool Inter_v1::o1_setMousePos(FuncOpParams &) {
	Global &global = *_vm->_global;
	// Scripts give positions in the scrolled picture, while the mouse works in screen coordinates:
	// x = 400 at a scroll of 320 becomes 80. The result is stored even if no mouse is in use.
	global._interMouseX = fetchValue() - _vm->_video->_scrollX;
	global._interMouseY = fetchValue() - _vm->_video->_scrollY;
	if (global._useMouse)
		_vm->_util->setMousePos(global._interMouseX, global._interMouseY);
	return false;
}

bool Inter_v1::o1_setFrameRate(FuncOpParams &) {
	_vm->_util->setFrameRate(fetchValue());
	return false;
}

bool Inter_v1::o1_animateCursor(FuncOpParams &) {
	_vm->_draw->animateCursor(1);
	return false;
}

bool Inter_v1::o1_blitCursor(FuncOpParams &) {
	_vm->_draw->blitCursor();
	return false;
}

bool Inter_v1::o1_loadFont(FuncOpParams &) {
	Draw &draw = *_vm->_draw;
	Game &game = *_vm->_game;
	evalExpr(0);
	// Read before the range check, like the name, so that a bad slot number does not put the
	// script out of step.
	const int16 index = readInt16();
	if (index < 0 || index >= Draw::kFontCount) {
		warning("Inter_v1::o1_loadFont(): font slot %d does not exist", index);
		return false;
	}
	_vm->_util->freeFont(draw._fonts[index]);
	// Cleared at once, so the slot does not point at the freed font while the cursor is animated
	// and the new font is loaded.
	draw._fonts[index] = 0;
	draw.animateCursor(kCursorBlit);
	const bool extOpen = game._extFileHandle >= 0;
	if (extOpen)
		_vm->_dataIO->closeData(game._extFileHandle);
	draw._fonts[index] = _vm->_util->loadFont(_vm->_global->_resultString);
	if (extOpen)
		game._extFileHandle = _vm->_dataIO->openData(game._extName);
	return false;
}

bool Inter_v1::o1_freeFont(FuncOpParams &) {
	const int16 index = readInt16();
	if (index < 0 || index >= Draw::kFontCount) {
		warning("Inter_v1::o1_freeFont(): font slot %d does not exist", index);
		return false;
	}
	_vm->_util->freeFont(_vm->_draw->_fonts[index]);
	_vm->_draw->_fonts[index] = 0;
	return false;
}

// Palettes

bool Inter_v1::o1_animPalInit(FuncOpParams &) {
	// Version 1 uses only the first rotation slot. A direction of 0 switches the rotation off in
	// animPalette.
	_palRotateDir[0] = readInt16();
	_palRotateLow[0] = fetchValue();
	_palRotateHigh[0] = fetchValue();
	return false;
}

// Turns the colours low to high by one place. With dir = -1, low = 2 and high = 5, colour 2 is
// kept aside, colours 3 to 5 move down to 2 to 4, and the kept one becomes colour 5. Any other
// direction goes the opposite way.
void Inter_v1::rotateColors(byte *pal, const byte *from, int16 low, int16 high, int16 dir) {
	byte kept[3];
	// With the high end below the low one no colour lies between them.
	const size_t between = high > low ? (size_t)(high - low) * 3 : 0;
	if (dir == -1) {
		// Saved first, because the move overwrites it. The source and target of the move overlap,
		// which memmove allows and memcpy does not.
		memcpy(kept, from + low * 3, 3);
		memmove(pal + low * 3, pal + (low + 1) * 3, between);
		memcpy(pal + high * 3, kept, 3);
	} else {
		memcpy(kept, from + high * 3, 3);
		memmove(pal + (low + 1) * 3, pal + low * 3, between);
		memcpy(pal + low * 3, kept, 3);
	}
}

void Inter_v1::animPalette() {
	if (_palRotateDir[0] == 0)
		return;
	_vm->_video->waitRetrace();
	Draw &draw = *_vm->_draw;
	const int16 low = _palRotateLow[0], high = _palRotateHigh[0];
	// A range that ends below its start still moves its one colour across.
	if (low >= 0 && low < 16 && high >= 0 && high < 16)
		rotateColors(draw._palette16, draw._palette16, low, high, _palRotateDir[0]);
	Global &global = *_vm->_global;
	if (global._setAllPalette) {
		// The rotation holds 16 colours: only those are sent, and the
		// description keeps its full palette, so that nothing reads 256
		// colours from the 16.
		for (int i = 0; i < 16; i++)
			_vm->_video->setPaletteEntry(i, draw._palette16[i * 3], draw._palette16[i * 3 + 1],
			                             draw._palette16[i * 3 + 2], -1, global._videoMode);
	} else if (PaletteDesc *desc = global._pPaletteDesc) {
		// The pointer stays on the 16-colour palette afterwards, until other code sets it again.
		desc->colors = draw._palette16;
		_vm->_video->setFullPalette(desc);
	}
}

bool Inter_v1::o1_animatePalette(FuncOpParams &) {
	Global &global = *_vm->_global;
	_vm->_draw->blitInvalidatedRects();
	_vm->_util->waitEndFrame();
	animPalette();
	storeKey(_vm->_game->checkKeys(&global._interMouseX, &global._interMouseY, &_vm->_game->_buttonState, 0));
	return false;
}

void Inter_v1::fadeToPalette() {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	PaletteDesc *desc = global._pPaletteDesc;
	if (!desc)
		return;
	// Despite their names, these two fields carry the palette registers and the extra palette
	// bytes.
	desc->unused1 = draw._paletteRegs;
	desc->unused2 = draw._paletteExtra;
	const int16 mode = global._videoMode;
	// Modes up to 18 and from 50 to 99 fade to the 16-colour palette, all others to the 256-colour
	// one; mode 19 is thus the first of the latter.
	desc->colors = mode <= 18 || (mode >= 50 && mode <= 99) ? draw._palette16 : draw._palette256;
	_vm->_palAnim->fade(desc, 0, 0);
}

bool Inter_v1::o1_palLoad(FuncOpParams &) {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	Game &game = *_vm->_game;
	// The low seven bits choose the command. The top bit asks for the palette to be shown at once
	// with a fade; without it the palette is only marked as changed.
	const byte command = fetchScriptByte();
	const byte op = command & 0x7F;

	// The commands a video mode has no use for are only stepped over.
	struct Skip {
		byte op;
		bool skipped;
		int bytes;
	};
	const int16 reported = global._reportedVideoMode;
	// Each size has to equal what the command would read itself, or the script falls out of step.
	// kPalRange, for instance, takes two bytes and a word, together 4.
	const Skip skips[] = {
		{ kPalSkip48, true, 48 },
		{ kPalEga, reported != kVideoModeEgaA && reported != kVideoModeEgaB, 18 },
		{ kPalExtra, global._colorCount == 256, 16 },
		{ kPalNothing, reported <= 99, 2 },
		{ kPal16, global._colorCount == 256, 48 },
		{ kPalResource, global._colorCount != 256, 2 },
		{ kPalClear, reported <= 18, 0 },
		{ kPalRange, reported <= 18, 4 }
	};
	for (const Skip &skip : skips)
		if (skip.op == op && skip.skipped) {
			for (int i = 0; i < skip.bytes; i++)
				fetchScriptByte();
			return false;
		}

	draw._paletteDirty = !(command & 0x80);
	switch (op) {
	case kPalEga: {
		byte regs[18];
		bool anySet = false;
		for (int i = 0; i < 18; i++) {
			regs[i] = fetchScriptByte();
			// The first two bytes do not count: only a non-zero byte among the other sixteen takes
			// the early way out below.
			anySet = anySet || (i >= 2 && regs[i]);
		}
		if (anySet) {
			_vm->_video->clearSurface(draw._frontSurface);
			draw._paletteRegsLoaded = true;
			return false;
		}
		draw._paletteRegsLoaded = false;
		for (int i = 0; i < 18; i++) {
			if (i < 2) {
				if (draw._paletteDirty)
					draw._paletteRegs[i] = regs[i];
				continue;
			}
			// Only reached with these bytes at 0; the level indexes stay
			// inside the four levels all the same.
			const int hi = regs[i] >> 4, lo = regs[i] & 15;
			draw._paletteRegs[i] = (int16)((Draw::_egaLevelsB[hi & 3] + Draw::_egaLevelsA[lo & 3]) +
			                               256 * (Draw::_egaLevelsB[lo & 3] + Draw::_egaLevelsA[hi & 3]));
		}
		if (global._pPaletteDesc) {
			global._pPaletteDesc->unused1 = draw._paletteRegs;
			_vm->_video->setFullPalette(global._pPaletteDesc);
		}
		return false;
	}
	case kPalExtra:
		for (int i = 0; i < 16; i++)
			draw._paletteExtra[i] = fetchScriptByte();
		break;
	case kPal16:
		for (int i = 0; i < 48; i++)
			draw._palette256[i] = fetchScriptByte();
		break;
	case kPalResource: {
		int16 size = 0;
		const byte *data = game.loadTotResource(readInt16(), &size);
		// Copies no more than the palette holds; the size is taken as unsigned. A missing resource
		// leaves the old colours.
		if (data)
			memcpy(draw._palette256, data, MIN<int>((uint16)size, sizeof(draw._palette256)));
		break;
	}
	case kPalClear:
		memset(draw._palette256, 0, sizeof(draw._palette256));
		break;
	case kPalRange: {
		const byte low = fetchScriptByte();
		const byte high = fetchScriptByte();
		int16 size = 0;
		const byte *data = game.loadTotResource(readInt16(), &size);
		if (data && low <= high) {
			// With low = 10 and high = 12 the range starts at byte 30 and is 9 bytes long. If the
			// resource has only 36 bytes, 6 are copied; if it ends before the range, none are.
			const int from = low * 3, count = MIN<int>((high - low + 1) * 3, (int)(uint16)size - from);
			if (count > 0)
				memcpy(draw._palette256 + from, data + from, count);
		}
		// Unlike the other commands, this one without the top bit shows the palette immediately
		// and without a fade, so nothing is left marked as changed.
		if (draw._paletteDirty) {
			draw._paletteDirty = false;
			if (global._pPaletteDesc) {
				global._pPaletteDesc->colors = draw._palette256;
				_vm->_video->setFullPalette(global._pPaletteDesc);
			}
			return false;
		}
		break;
	}
	default:
		break;
	}
	if (!draw._paletteDirty)
		fadeToPalette();
	return false;
}

// Sound slots

int16 Inter_v1::loadSound(int16 slot) {
	// With -1 the slot comes from the script. The slot is returned in every case, also if nothing
	// was loaded.
	if (slot == -1)
		slot = fetchValue();
	const int16 id = readInt16();
	// No sound to load: nine operand bytes are stepped over and the slot keeps what it had.
	if (id == -1) {
		for (int i = 0; i < kSkipSoundArgs; i++)
			fetchScriptByte();
		return slot;
	}
	Game &game = *_vm->_game;
	// Checked only after the id was read, so a bad slot leaves the script at the next opcode.
	if (slot < 0 || slot >= Game::kSoundSlots) {
		warning("Inter_v1::loadSound(): sound slot %d does not exist", slot);
		return slot;
	}
	SoundSample &sample = game._sounds[slot];
	if (id >= Game::kExtIdBase) {
		int32 size = 0;
		byte *data = game.loadExtData(id, 0, 0, &size);
		if (data)
			sample.load(SoundSample::kTypeSnd, SoundSample::kSourceExt, data, size > 0 ? (uint32)size : 0);
		return slot;
	}
	int16 size = 0;
	const byte *data = game.loadTotResource(id, &size);
	if (!data)
		return slot;
	// The sample keeps a copy: slots outlive the TOT whose resource it was,
	// and the mixer may still read it after the TOT is freed.
	byte *copy = new byte[(uint16)size > 0 ? (uint16)size : 1];
	// Resource sizes arrive as signed 16-bit numbers and are read as unsigned: -15536 stands for
	// 50000 bytes.
	memcpy(copy, data, (uint16)size);
	sample.load(SoundSample::kTypeSnd, SoundSample::kSourceOwned, copy, (uint16)size);
	return slot;
}

bool Inter_v1::o1_playSound(FuncOpParams &) {
	Global &global = *_vm->_global;
	Game &game = *_vm->_game;
	const int16 slot = fetchValue();
	int16 repCount = fetchValue();
	const int16 frequency = fetchValue();
	// Removes the timed end of an earlier sound, even if this call plays nothing.
	_soundEndTime = 0;
	if (slot < 0 || slot >= Game::kSoundSlots || game._sounds[slot].empty())
		return false;
	SoundSample &sample = game._sounds[slot];
	// A negative count asks for repeats that end by the clock. It is ignored unless the sound
	// flags are at least 2.
	if (repCount < 0) {
		if (global._soundFlags < 2)
			return false;
		repCount = -repCount;
		// The repeats end by the clock, with a fade over half the sample.
		const int32 rate = frequency > 0 ? frequency : sample.frequency;
		const uint32 size = sample.size, half = size / 2;
		if (rate > 0) {
			_soundFadeLength = (int16)(10 * half / (uint32)rate);
			const uint32 repeats = (uint32)MAX<int16>(repCount - 1, 1);
			// A count of -3 with 8000 bytes at 8000 Hz gives 2 repeats, ending after (16000 -
			// 4000) * 1000 / 8000 = 1500 ms, with a fade length of 10 * 4000 / 8000 = 5. The
			// product is formed in 64 bits, so long samples do not overflow.
			_soundEndTime = _vm->_util->getTime() + (uint32)(((uint64)repeats * size - half) * 1000 / (uint32)rate);
		}
	}
	if (sample.type == SoundSample::kTypeAdlib) {
		if (Adlib *adlib = _vm->_adlib) {
			adlib->loadData(sample.samples, sample.size, slot);
			// The count includes the first playing, while the players take the number of further
			// ones.
			adlib->_repeat = repCount - 1;
			adlib->startMusic();
		}
		return false;
	}
	_vm->_snd->stopSound(0);
	_vm->_snd->playSample(sample, repCount - 1, frequency);
	return false;
}

bool Inter_v1::o1_stopSound(FuncOpParams &) {
	if (_vm->_adlib)
		_vm->_adlib->stopMusic();
	_vm->_snd->stopSound(fetchValue());
	// Without this, the end time set by o1_playSound would outlast the sound it belonged to.
	_soundEndTime = 0;
	return false;
}

bool Inter_v1::o1_waitEndPlay(FuncOpParams &) {
	_vm->_snd->waitForSound(false, true);
	return false;
}

bool Inter_v1::o1_playComposition(FuncOpParams &) {
	const int16 var = _vm->_parse->parseVarIndex();
	const int16 frequency = fetchValue();
	int16 composition[Snd::kCompositionSize];
	// The entries lie in consecutive 32-bit variables, of which 16 bits each are read; hence the
	// step of 4.
	for (int i = 0; i < Snd::kCompositionSize; i++)
		composition[i] = (int16)readVar16(var + i * 4);
	_vm->_snd->startComposition(composition, frequency, 0, Game::kSoundSlots);
	return false;
}

bool Inter_v1::o1_speakerOn(FuncOpParams &) {
	_vm->_snd->speakerOn(fetchValue(), -1);
	return false;
}

bool Inter_v1::o1_speakerOff(FuncOpParams &) {
	_vm->_snd->speakerOff();
	return false;
}

bool Inter_v1::o1_loadSound(FuncOpParams &) {
	// The -1 makes loadSound take the slot from the script.
	loadSound(-1);
	return false;
}

bool Inter_v1::o1_freeSoundSlot(FuncOpParams &) {
	_vm->_game->freeSoundSlot(-1);
	return false;
}

} // End of namespace Gob
