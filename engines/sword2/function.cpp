// The script function table, and the functions that steer script flow:
// sessions, script levels, events, syncs, waiting and the player's state.

#include "common/random.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/function";

// The script an object runs to tell others whether it is free.
const uint32 kStateScript = 5;
// The script of an object that another one interacts with.
const uint32 kInteractScript = 2;

// The graphic type's layer values and its shading bit.
enum {
	NO_SPRITE = 0,
	BGP0_SPRITE = 1,
	BGP1_SPRITE = 2,
	BACK_SPRITE = 4,
	SORT_SPRITE = 8,
	FORE_SPRITE = 16,
	FGP0_SPRITE = 32,
	FGP1_SPRITE = 64,
	SHADED_SPRITE = 0x10000
};

// Global variables of the player's position.
enum {
	PLAYER_FEET_X = 141,
	PLAYER_FEET_Y = 142,
	PLAYER_CUR_DIR = 937,
	SCROLL_OFFSET_X = 1314
};

const float kFadeSeconds = 0.75f;
// The floor's mouse area loses against every other.
const int32 kFloorPriority = 9;
// The width of the scroll areas at the screen's edges.
const int32 kScrollEdge = 20;
// The script an object runs when asked to speak.
const uint32 kSpeechScript = 6;
// An animation per direction.
const uint32 kAnimTableSize = 8 * 4;
const uint8 kNormalScrollDivisor = 16;
const uint8 kSlowScrollDivisor = 32;

// By function number; a null entry is a function still to come.
const Logic::OpcodeEntry kOpcodes[NUM_SCRIPT_FUNCTIONS] = {
	{ &Logic::fnNoOperation, "fnTestFunction" }, // 0
	{ &Logic::fnNoOperation, "fnTestFlags" }, // 1
	{ &Logic::fnRegisterStartPoint, "fnRegisterStartPoint" }, // 2
	{ &Logic::fnInitBackground, "fnInitBackground" }, // 3
	{ &Logic::fnSetSession, "fnSetSession" }, // 4
	{ &Logic::fnBackSprite, "fnBackSprite" }, // 5
	{ &Logic::fnSortSprite, "fnSortSprite" }, // 6
	{ &Logic::fnForeSprite, "fnForeSprite" }, // 7
	{ &Logic::fnRegisterMouse, "fnRegisterMouse" }, // 8
	{ &Logic::fnAnim, "fnAnim" }, // 9
	{ &Logic::fnRandom, "fnRandom" }, // 10
	{ &Logic::fnPreLoad, "fnPreLoad" }, // 11
	{ &Logic::fnAddSubject, "fnAddSubject" }, // 12
	{ &Logic::fnInteract, "fnInteract" }, // 13
	{ &Logic::fnChoose, "fnChoose" }, // 14
	{ &Logic::fnWalk, "fnWalk" }, // 15
	{ &Logic::fnWalkToAnim, "fnWalkToAnim" }, // 16
	{ &Logic::fnTurn, "fnTurn" }, // 17
	{ &Logic::fnStandAt, "fnStandAt" }, // 18
	{ &Logic::fnStand, "fnStand" }, // 19
	{ &Logic::fnStandAfterAnim, "fnStandAfterAnim" }, // 20
	{ &Logic::fnPause, "fnPause" }, // 21
	{ &Logic::fnMegaTableAnim, "fnMegaTableAnim" }, // 22
	{ &Logic::fnAddMenuObject, "fnAddMenuObject" }, // 23
	{ &Logic::fnStartConversation, "fnStartConversation" }, // 24
	{ &Logic::fnEndConversation, "fnEndConversation" }, // 25
	{ &Logic::fnSetFrame, "fnSetFrame" }, // 26
	{ &Logic::fnRandomPause, "fnRandomPause" }, // 27
	{ &Logic::fnRegisterFrame, "fnRegisterFrame" }, // 28
	{ &Logic::fnNoSprite, "fnNoSprite" }, // 29
	{ &Logic::fnSendSync, "fnSendSync" }, // 30
	{ &Logic::fnUpdatePlayerStats, "fnUpdatePlayerStats" }, // 31
	{ &Logic::fnPassGraph, "fnPassGraph" }, // 32
	{ &Logic::fnInitFloorMouse, "fnInitFloorMouse" }, // 33
	{ &Logic::fnPassMega, "fnPassMega" }, // 34
	{ &Logic::fnFaceXY, "fnFaceXY" }, // 35
	{ &Logic::fnEndSession, "fnEndSession" }, // 36
	{ &Logic::fnNoHuman, "fnNoHuman" }, // 37
	{ &Logic::fnAddHuman, "fnAddHuman" }, // 38
	{ &Logic::fnWeWait, "fnWeWait" }, // 39
	{ &Logic::fnTheyDoWeWait, "fnTheyDoWeWait" }, // 40
	{ &Logic::fnTheyDo, "fnTheyDo" }, // 41
	{ &Logic::fnWalkToTalkToMega, "fnWalkToTalkToMega" }, // 42
	{ &Logic::fnFadeDown, "fnFadeDown" }, // 43
	{ nullptr, "fnISpeak" }, // 44
	{ &Logic::fnTotalRestart, "fnTotalRestart" }, // 45
	{ &Logic::fnSetWalkGrid, "fnSetWalkGrid" }, // 46
	{ nullptr, "fnSpeechProcess" }, // 47
	{ &Logic::fnSetScaling, "fnSetScaling" }, // 48
	{ &Logic::fnStartEvent, "fnStartEvent" }, // 49
	{ &Logic::fnCheckEventWaiting, "fnCheckEventWaiting" }, // 50
	{ &Logic::fnRequestSpeech, "fnRequestSpeech" }, // 51
	{ &Logic::fnGosub, "fnGosub" }, // 52
	{ &Logic::fnTimedWait, "fnTimedWait" }, // 53
	{ nullptr, "fnPlayFx" }, // 54
	{ nullptr, "fnStopFx" }, // 55
	{ nullptr, "fnPlayMusic" }, // 56
	{ nullptr, "fnStopMusic" }, // 57
	{ &Logic::fnSetValue, "fnSetValue" }, // 58
	{ &Logic::fnNewScript, "fnNewScript" }, // 59
	{ &Logic::fnGetSync, "fnGetSync" }, // 60
	{ &Logic::fnWaitSync, "fnWaitSync" }, // 61
	{ &Logic::fnRegisterWalkGrid, "fnRegisterWalkGrid" }, // 62
	{ &Logic::fnReverseMegaTableAnim, "fnReverseMegaTableAnim" }, // 63
	{ &Logic::fnReverseAnim, "fnReverseAnim" }, // 64
	{ &Logic::fnAddToKillList, "fnAddToKillList" }, // 65
	{ &Logic::fnSetStandbyCoords, "fnSetStandbyCoords" }, // 66
	{ &Logic::fnBackPar0Sprite, "fnBackPar0Sprite" }, // 67
	{ &Logic::fnBackPar1Sprite, "fnBackPar1Sprite" }, // 68
	{ &Logic::fnForePar0Sprite, "fnForePar0Sprite" }, // 69
	{ &Logic::fnForePar1Sprite, "fnForePar1Sprite" }, // 70
	{ &Logic::fnSetPlayerActionEvent, "fnSetPlayerActionEvent" }, // 71
	{ &Logic::fnSetScrollCoordinate, "fnSetScrollCoordinate" }, // 72
	{ &Logic::fnStandAtAnim, "fnStandAtAnim" }, // 73
	{ &Logic::fnSetScrollLeftMouse, "fnSetScrollLeftMouse" }, // 74
	{ &Logic::fnSetScrollRightMouse, "fnSetScrollRightMouse" }, // 75
	{ &Logic::fnNoOperation, "fnColour" }, // 76
	{ &Logic::fnNoOperation, "fnFlash" }, // 77
	{ &Logic::fnNoOperation, "fnPreFetch" }, // 78
	{ &Logic::fnGetPlayerSaveData, "fnGetPlayerSaveData" }, // 79
	{ &Logic::fnPassPlayerSaveData, "fnPassPlayerSaveData" }, // 80
	{ &Logic::fnSendEvent, "fnSendEvent" }, // 81
	{ &Logic::fnAddWalkGrid, "fnAddWalkGrid" }, // 82
	{ &Logic::fnRemoveWalkGrid, "fnRemoveWalkGrid" }, // 83
	{ &Logic::fnCheckForEvent, "fnCheckForEvent" }, // 84
	{ &Logic::fnPauseForEvent, "fnPauseForEvent" }, // 85
	{ &Logic::fnClearEvent, "fnClearEvent" }, // 86
	{ &Logic::fnFaceMega, "fnFaceMega" }, // 87
	{ nullptr, "fnPlaySequence" }, // 88
	{ &Logic::fnShadedSprite, "fnShadedSprite" }, // 89
	{ &Logic::fnUnshadedSprite, "fnUnshadedSprite" }, // 90
	{ &Logic::fnFadeUp, "fnFadeUp" }, // 91
	{ nullptr, "fnDisplayMsg" }, // 92
	{ &Logic::fnSetObjectHeld, "fnSetObjectHeld" }, // 93
	{ &Logic::fnAddSequenceText, "fnAddSequenceText" }, // 94
	{ &Logic::fnResetGlobals, "fnResetGlobals" }, // 95
	{ &Logic::fnSetPalette, "fnSetPalette" }, // 96
	{ &Logic::fnRegisterPointerText, "fnRegisterPointerText" }, // 97
	{ &Logic::fnNoOperation, "fnFetchWait" }, // 98
	{ &Logic::fnNoOperation, "fnRelease" }, // 99
	{ &Logic::fnNoOperation, "fnPrepareMusic" }, // 100
	{ &Logic::fnNoOperation, "fnSoundFetch" }, // 101
	{ &Logic::fnNoOperation, "fnPrepareMusic" }, // 102
	{ &Logic::fnSmackerLeadIn, "fnSmackerLeadIn" }, // 103
	{ &Logic::fnSmackerLeadOut, "fnSmackerLeadOut" }, // 104
	{ nullptr, "fnStopAllFx" }, // 105
	{ &Logic::fnCheckPlayerActivity, "fnCheckPlayerActivity" }, // 106
	{ &Logic::fnResetPlayerActivityDelay, "fnResetPlayerActivityDelay" }, // 107
	{ nullptr, "fnCheckMusicPlaying" }, // 108
	{ nullptr, "fnPlayCredits" }, // 109
	{ &Logic::fnSetScrollSpeedNormal, "fnSetScrollSpeedNormal" }, // 110
	{ &Logic::fnSetScrollSpeedSlow, "fnSetScrollSpeedSlow" }, // 111
	{ &Logic::fnRemoveChooser, "fnRemoveChooser" }, // 112
	{ nullptr, "fnSetFxVolAndPan" }, // 113
	{ nullptr, "fnSetFxVol" }, // 114
	{ &Logic::fnNoOperation, "fnRestoreGame" }, // 115
	{ &Logic::fnRefreshInventory, "fnRefreshInventory" }, // 116
	{ &Logic::fnChangeShadows, "fnChangeShadows" }, // 117
};

} // End of anonymous namespace

void Logic::initScriptFunctions() {
	_opcodes = kOpcodes;
	_numOpcodes = NUM_SCRIPT_FUNCTIONS;
}

int32 Logic::callFunction(int number, const int32 *params, int count) {
	// Each function reads the arguments it takes; a call that pushed fewer
	// gives it zeros instead of what lies beyond the stack.
	int32 args[MAX_FUNCTION_ARGS] = { 0 };
	if (count > MAX_FUNCTION_ARGS)
		count = MAX_FUNCTION_ARGS;
	if (count > 0)
		memcpy(args, params, count * sizeof(int32));
	const OpcodeEntry &entry = _opcodes[number];
	if (!entry.proc) {
		if (!_warnedUnbuilt[number]) {
			warning("Script function %s is not available yet", entry.desc);
			_warnedUnbuilt[number] = true;
		}
		return IR_CONT;
	}
	return (this->*entry.proc)(args);
}

byte *Logic::decodeStructure(int32 value, uint32 length) const {
	return _vm->_memory->decodePointer((uint32)value, length);
}

int32 Logic::fnNoOperation(int32 *) {
	return IR_CONT;
}

// Sessions and script levels.

int32 Logic::fnSetSession(int32 *params) {
	changeSession((uint32)params[0]);
	return IR_CONT;
}

int32 Logic::fnEndSession(int32 *params) {
	changeSession((uint32)params[0]);
	return IR_STOP;
}

int32 Logic::fnGosub(int32 *params) {
	callScript((uint32)params[0]);
	return IR_GOSUB;
}

int32 Logic::fnNewScript(int32 *params) {
	setVar(NEW_SCRIPT_CLEARED, 0);
	jumpScript((uint32)params[0]);
	return IR_TERMINATE;
}

int32 Logic::fnInteract(int32 *params) {
	setVar(NEW_SCRIPT_CLEARED, 0);
	callScript((uint32)params[0] * 0x10000 + kInteractScript);
	return IR_GOSUB;
}

int32 Logic::fnTotalRestart(int32 *) {
	setHubField(ObjectHub::LOGIC_LEVEL, 0);
	setHubField(ObjectHub::SCRIPT_PC, 1);
	return IR_TERMINATE;
}

// Values, start points and memory.

int32 Logic::fnRandom(int32 *params) {
	const int32 low = params[0], high = params[1];
	// A range upside down is bad data; its lower end is the only safe answer.
	uint32 span = high < low ? 0 : (uint32)high - (uint32)low;
	if (span == 0xffffffff)
		span--;
	setVar(RESULT, (int32)((uint32)low + _vm->_random.getRandomNumber(span)));
	return IR_CONT;
}

int32 Logic::fnRegisterStartPoint(int32 *params) {
	_vm->registerStartPoint(params[0], _vm->_memory->decodeText((uint32)params[1]).c_str());
	return IR_CONT;
}

int32 Logic::fnAddToKillList(int32 *) {
	const uint32 id = (uint32)getVar(ID);
	if (id == PLAYER_OBJECT)
		return IR_CONT;
	for (uint32 i = 0; i < _kills; i++)
		if (_killList[i] == id)
			return IR_CONT;
	SWORD2_ASSERT(_kills < OBJECT_KILL_LIST_SIZE, kFile);
	_killList[_kills++] = id;
	return IR_CONT;
}

int32 Logic::fnPreLoad(int32 *params) {
	const uint32 res = (uint32)params[0];
	_vm->_resman->openResource(res);
	_vm->_resman->releaseResource(res);
	return IR_CONT;
}

int32 Logic::fnResetGlobals(int32 *) {
	const uint32 size = _vm->_resman->fetchLen(GLOBAL_VARS_RESOURCE) - RESOURCE_HEADER_SIZE;
	debug(5, "globals size: %d", size);
	memset(_scriptVars, 0, 4 * _numScriptVars);
	_vm->_resman->nukeAllObjects(false);
	return IR_STOP;
}

// Events.

int32 Logic::fnSendEvent(int32 *params) {
	sendEvent((uint32)params[0], (uint32)params[1]);
	return IR_CONT;
}

int32 Logic::fnSetPlayerActionEvent(int32 *params) {
	queuePlayerAction(PLAYER_OBJECT, (uint32)params[0]);
	return IR_CONT;
}

int32 Logic::fnCheckEventWaiting(int32 *) {
	setVar(RESULT, eventWaiting());
	return IR_CONT;
}

int32 Logic::fnStartEvent(int32 *) {
	startEvent();
	return IR_TERMINATE;
}

int32 Logic::fnCheckForEvent(int32 *) {
	if (eventWaiting()) {
		startEvent();
		return IR_TERMINATE;
	}
	return IR_CONT;
}

int32 Logic::fnPauseForEvent(int32 *params) {
	if (eventWaiting()) {
		writeField(decodeStructure(params[0], ObjectLogic::SIZE), ObjectLogic::BUSY, 0);
		startEvent();
		return IR_TERMINATE;
	}
	return fnPause(params);
}

int32 Logic::fnClearEvent(int32 *) {
	clearEventsFor((uint32)getVar(ID));
	return IR_CONT;
}

// Syncs.

int32 Logic::fnSendSync(int32 *params) {
	postSync((uint32)params[0], (uint32)params[1]);
	return IR_CONT;
}

int32 Logic::fnGetSync(int32 *) {
	const int slot = findSync();
	setVar(RESULT, slot == -1 ? 0 : (int32)_syncs[slot].sync);
	return IR_CONT;
}

int32 Logic::fnWaitSync(int32 *) {
	debug(6, "fnWaitSync: %d waits", getVar(ID));
	const int slot = findSync();
	if (slot == -1)
		return IR_REPEAT;
	debug(5, "fnWaitSync: %d got sync %d", getVar(ID), _syncs[slot].sync);
	setVar(RESULT, (int32)_syncs[slot].sync);
	return IR_CONT;
}

// Waiting.

int32 Logic::fnPause(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		writeField(logic, ObjectLogic::BUSY, 1);
		writeField(logic, ObjectLogic::COUNTDOWN, params[1]);
	}
	const int32 countdown = readField(logic, ObjectLogic::COUNTDOWN);
	if (countdown) {
		writeField(logic, ObjectLogic::COUNTDOWN, countdown - 1);
		return IR_REPEAT;
	}
	writeField(logic, ObjectLogic::BUSY, 0);
	return IR_CONT;
}

int32 Logic::fnRandomPause(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	int32 pauseParams[2] = { params[0], 0 };
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		int32 range[2] = { params[1], params[2] };
		fnRandom(range);
		pauseParams[1] = getVar(RESULT);
	}
	return fnPause(pauseParams);
}

int32 Logic::askTargetState(int32 target) {
	const uint32 res = (uint32)target;
	if (!_vm->_resman->resourceExists(res))
		error("Script waits for object %d, which does not exist", target);
	const uint8 type = _vm->_resman->fetchType(_vm->_resman->openResource(res));
	_vm->_resman->releaseResource(res);
	if (type != GAME_OBJECT)
		error("Assertion failed _vm->_resman->fetchType(target) == GAME_OBJECT (%s, %d)", kFile, __LINE__);
	runScriptResource(res, kStateScript);
	return getVar(RESULT);
}

void Logic::sendCommand(int32 target, const int32 *command) {
	setVar(COMMAND_TARGET, target);
	setVar(COMMAND, command[0]);
	setVar(COMMAND_ARG1, command[1]);
	setVar(COMMAND_ARG2, command[2]);
	setVar(COMMAND_ARG3, command[3]);
	setVar(COMMAND_ARG4, command[4]);
	setVar(COMMAND_ARG5, command[5]);
}

int32 Logic::fnWeWait(int32 *params) {
	if (askTargetState(params[0])) {
		_vm->_debugger->_waitingFor = 0;
		return IR_CONT;
	}
	_vm->_debugger->_waitingFor = (uint32)params[0];
	return IR_REPEAT;
}

int32 Logic::fnTimedWait(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	const int32 target = params[1];
	if (readField(logic, ObjectLogic::BUSY) == 0)
		writeField(logic, ObjectLogic::BUSY, params[2]);
	if (askTargetState(target) == 1) {
		_vm->_debugger->_waitingFor = 0;
		writeField(logic, ObjectLogic::BUSY, 0);
		setVar(RESULT, 0);
		return IR_CONT;
	}
	const int32 busy = readField(logic, ObjectLogic::BUSY) - 1;
	writeField(logic, ObjectLogic::BUSY, busy);
	if (busy) {
		_vm->_debugger->_waitingFor = (uint32)target;
		return IR_REPEAT;
	}
	debug(5, "fnTimedWait: Timed out waiting for %d", target);
	_vm->_debugger->_waitingFor = 0;
	clearEventsFor((uint32)target);
	setVar(RESULT, 1);
	return IR_CONT;
}

int32 Logic::fnTheyDo(int32 *params) {
	const int32 target = params[0];
	if (askTargetState(target) == 1 && getVar(COMMAND) == 0) {
		debug(5, "fnTheyDo: sending command to %d", target);
		_vm->_debugger->_waitingFor = 0;
		sendCommand(target, params + 1);
		return IR_CONT;
	}
	_vm->_debugger->_waitingFor = (uint32)target;
	return IR_REPEAT;
}

int32 Logic::fnTheyDoWeWait(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	const int32 target = params[1];
	const int32 state = askTargetState(target);
	const int32 busy = readField(logic, ObjectLogic::BUSY);
	if (state == 1 && getVar(COMMAND) == 0 && busy == 0) {
		debug(5, "fnTheyDoWeWait: sending command to %d", target);
		_vm->_debugger->_waitingFor = (uint32)target;
		writeField(logic, ObjectLogic::BUSY, 1);
		sendCommand(target, params + 2);
		return IR_REPEAT;
	}
	if (busy == 0) {
		_vm->_debugger->_waitingFor = (uint32)target;
		return IR_REPEAT;
	}
	if (state == 0) {
		debug(5, "fnTheyDoWeWait: Waiting for %d to finish", target);
		_vm->_debugger->_waitingFor = (uint32)target;
		return IR_REPEAT;
	}
	debug(5, "fnTheyDoWeWait: %d finished", target);
	writeField(logic, ObjectLogic::BUSY, 0);
	_vm->_debugger->_waitingFor = 0;
	return IR_CONT;
}

// The player's state.

int32 Logic::fnPassPlayerSaveData(int32 *params) {
	memcpy(_saveLogic, decodeStructure(params[0], ObjectLogic::SIZE), ObjectLogic::SIZE);
	memcpy(_saveGraphic, decodeStructure(params[1], ObjectGraphic::SIZE), ObjectGraphic::SIZE);
	memcpy(_saveMega, decodeStructure(params[2], ObjectMega::SIZE), ObjectMega::SIZE);
	return IR_CONT;
}

int32 Logic::fnGetPlayerSaveData(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	byte *graphic = decodeStructure(params[1], ObjectGraphic::SIZE);
	byte *mega = decodeStructure(params[2], ObjectMega::SIZE);
	memcpy(logic, _saveLogic, ObjectLogic::SIZE);
	memcpy(graphic, _saveGraphic, ObjectGraphic::SIZE);
	memcpy(mega, _saveMega, ObjectMega::SIZE);
	if (readField(mega, ObjectMega::WALKING)) {
		writeField(mega, ObjectMega::WALKING, 0);
		int32 standParams[3] = { params[1], params[2], readField(mega, ObjectMega::DIRECTION) };
		fnStand(standParams);
		writeField(logic, ObjectLogic::BUSY, 0);
	}
	return IR_CONT;
}

int32 Logic::fnStand(int32 *params) {
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	byte *mega = decodeStructure(params[1], ObjectMega::SIZE);
	_routeFinder->placeStanding(graphic, mega, readField(mega, ObjectMega::FEET_X), readField(mega, ObjectMega::FEET_Y),
	                            params[2]);
	return IR_CONT;
}

int32 Logic::fnSetStandbyCoords(int32 *params) {
	_routeFinder->setStandbyCoords((int16)params[0], (int16)params[1], params[2]);
	return IR_CONT;
}

// Sprites, frames and mega data.

int32 Logic::setSpriteLayer(int32 graphicValue, uint32 layer) {
	byte *graphic = decodeStructure(graphicValue, ObjectGraphic::SIZE);
	const uint32 type = (uint32)readField(graphic, ObjectGraphic::TYPE);
	writeField(graphic, ObjectGraphic::TYPE, (int32)((type & 0xffff0000) | layer));
	return IR_CONT;
}

int32 Logic::fnNoSprite(int32 *params) {
	return setSpriteLayer(params[0], NO_SPRITE);
}

int32 Logic::fnBackPar0Sprite(int32 *params) {
	return setSpriteLayer(params[0], BGP0_SPRITE);
}

int32 Logic::fnBackPar1Sprite(int32 *params) {
	return setSpriteLayer(params[0], BGP1_SPRITE);
}

int32 Logic::fnBackSprite(int32 *params) {
	return setSpriteLayer(params[0], BACK_SPRITE);
}

int32 Logic::fnSortSprite(int32 *params) {
	return setSpriteLayer(params[0], SORT_SPRITE);
}

int32 Logic::fnForeSprite(int32 *params) {
	return setSpriteLayer(params[0], FORE_SPRITE);
}

int32 Logic::fnForePar0Sprite(int32 *params) {
	return setSpriteLayer(params[0], FGP0_SPRITE);
}

int32 Logic::fnForePar1Sprite(int32 *params) {
	return setSpriteLayer(params[0], FGP1_SPRITE);
}

int32 Logic::fnShadedSprite(int32 *params) {
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	const uint32 type = (uint32)readField(graphic, ObjectGraphic::TYPE);
	writeField(graphic, ObjectGraphic::TYPE, (int32)((type & 0xffff) | SHADED_SPRITE));
	return IR_CONT;
}

int32 Logic::fnUnshadedSprite(int32 *params) {
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	writeField(graphic, ObjectGraphic::TYPE, readField(graphic, ObjectGraphic::TYPE) & 0xffff);
	return IR_CONT;
}

int32 Logic::fnRegisterFrame(int32 *params) {
	const byte *mouse = params[0] ? decodeStructure(params[0], ObjectMouse::SIZE) : nullptr;
	const byte *graphic = decodeStructure(params[1], ObjectGraphic::SIZE);
	const byte *mega = params[2] ? decodeStructure(params[2], ObjectMega::SIZE) : nullptr;
	_vm->_screen->addFrame(mouse, graphic, mega);
	return IR_CONT;
}

int32 Logic::fnSetFrame(int32 *params) {
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	const uint32 res = (uint32)params[1];
	SWORD2_ASSERT(res, kFile);
	ResourceData anim = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	if (_vm->_resman->fetchType(anim.data) != ANIMATION_FILE)
		error("Assertion failed _vm->_resman->fetchType(res) == ANIMATION_FILE (%s, %d)", kFile, __LINE__);
	const uint16 frameCount = animHeader(anim).frameCount;
	_vm->_resman->releaseResource(res);
	writeField(graphic, ObjectGraphic::ANIM_RESOURCE, (int32)res);
	writeField(graphic, ObjectGraphic::ANIM_FRAME, (params[2] && frameCount) ? frameCount - 1 : 0);
	return IR_CONT;
}

int32 Logic::fnChangeShadows(int32 *) {
	if (_vm->_screen->_roomInfo.hasLightMask) {
		const int32 result = _vm->_screen->closeLightMap();
		if (result)
			error("Driver Error %.8x", result);
		_vm->_screen->_roomInfo.hasLightMask = false;
	}
	return IR_CONT;
}

int32 Logic::fnStandAt(int32 *params) {
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	byte *mega = decodeStructure(params[1], ObjectMega::SIZE);
	_routeFinder->placeStanding(graphic, mega, params[2], params[3], params[4]);
	return IR_CONT;
}

int32 Logic::fnSetScaling(int32 *params) {
	byte *mega = decodeStructure(params[0], ObjectMega::SIZE);
	writeField(mega, ObjectMega::SCALE_A, params[1]);
	writeField(mega, ObjectMega::SCALE_B, params[2]);
	return IR_CONT;
}

int32 Logic::fnSetValue(int32 *params) {
	writeField(decodeStructure(params[0], ObjectMega::SIZE), ObjectMega::MEGASET_RESOURCE, params[1]);
	return IR_CONT;
}

int32 Logic::fnPassMega(int32 *params) {
	memcpy(_playerMega, decodeStructure(params[0], ObjectMega::SIZE), ObjectMega::SIZE);
	return IR_CONT;
}

int32 Logic::fnUpdatePlayerStats(int32 *params) {
	const byte *mega = decodeStructure(params[0], ObjectMega::SIZE);
	const int32 feetX = readField(mega, ObjectMega::FEET_X), feetY = readField(mega, ObjectMega::FEET_Y);
	RoomInfo &room = _vm->_screen->_roomInfo;
	room.playerFootX = (int16)feetX;
	room.playerFootY = (int16)feetY;
	setVar(PLAYER_FEET_X, feetX);
	setVar(PLAYER_FEET_Y, feetY);
	setVar(PLAYER_CUR_DIR, readField(mega, ObjectMega::DIRECTION));
	setVar(SCROLL_OFFSET_X, room.scrollX);
	debug(5, "fnUpdatePlayerStats: %d %d", feetX, feetY);
	return IR_CONT;
}

int32 Logic::fnAddWalkGrid(int32 *params) {
	if (getVar(ID) != PLAYER_OBJECT)
		fnAddToKillList(params);
	_routeFinder->placeWalkGrid(params[0]);
	fnPreLoad(params);
	return IR_CONT;
}

int32 Logic::fnRemoveWalkGrid(int32 *params) {
	_routeFinder->liftWalkGrid(params[0]);
	return IR_CONT;
}

int32 Logic::fnPassGraph(int32 *) {
	warning("fnPassGraph() is a no-op now");
	return IR_CONT;
}

int32 Logic::fnSetWalkGrid(int32 *) {
	warning("fnSetWalkGrid() is no longer a valid opcode");
	return IR_CONT;
}

int32 Logic::fnRegisterWalkGrid(int32 *) {
	warning("fnRegisterWalkGrid() is no longer a valid opcode");
	return IR_CONT;
}

// Walking and animating: each call is one cycle of it.

int32 Logic::fnWalk(int32 *params) {
	return _routeFinder->stepWalk(decodeStructure(params[0], ObjectLogic::SIZE), decodeStructure(params[1], ObjectGraphic::SIZE),
	                              decodeStructure(params[2], ObjectMega::SIZE), decodeStructure(params[3], WALK_DATA_SIZE),
	                              (int16)params[4], (int16)params[5], (uint8)params[6]);
}

int32 Logic::fnWalkToAnim(int32 *params) {
	return _routeFinder->walkToAnimStart(decodeStructure(params[0], ObjectLogic::SIZE),
	                                     decodeStructure(params[1], ObjectGraphic::SIZE),
	                                     decodeStructure(params[2], ObjectMega::SIZE),
	                                     decodeStructure(params[3], WALK_DATA_SIZE), (uint32)params[4]);
}

int32 Logic::fnTurn(int32 *params) {
	return _routeFinder->turnOnSpot(decodeStructure(params[0], ObjectLogic::SIZE), decodeStructure(params[1], ObjectGraphic::SIZE),
	                                decodeStructure(params[2], ObjectMega::SIZE), decodeStructure(params[3], WALK_DATA_SIZE),
	                                (uint8)params[4]);
}

int32 Logic::fnFaceXY(int32 *params) {
	return _routeFinder->facePoint(decodeStructure(params[0], ObjectLogic::SIZE), decodeStructure(params[1], ObjectGraphic::SIZE),
	                               decodeStructure(params[2], ObjectMega::SIZE), decodeStructure(params[3], WALK_DATA_SIZE),
	                               (int16)params[4], (int16)params[5]);
}

int32 Logic::fnFaceMega(int32 *params) {
	return _routeFinder->faceCharacter(decodeStructure(params[0], ObjectLogic::SIZE),
	                                   decodeStructure(params[1], ObjectGraphic::SIZE),
	                                   decodeStructure(params[2], ObjectMega::SIZE),
	                                   decodeStructure(params[3], WALK_DATA_SIZE), (uint32)params[4]);
}

int32 Logic::fnWalkToTalkToMega(int32 *params) {
	return _routeFinder->walkToTalk(decodeStructure(params[0], ObjectLogic::SIZE), decodeStructure(params[1], ObjectGraphic::SIZE),
	                                decodeStructure(params[2], ObjectMega::SIZE), decodeStructure(params[3], WALK_DATA_SIZE),
	                                (uint32)params[4], params[5]);
}

int32 Logic::fnStandAfterAnim(int32 *params) {
	_routeFinder->placeAfterAnim(decodeStructure(params[0], ObjectGraphic::SIZE), decodeStructure(params[1], ObjectMega::SIZE),
	                             (uint32)params[2]);
	return IR_CONT;
}

int32 Logic::fnStandAtAnim(int32 *params) {
	_routeFinder->placeForAnim(decodeStructure(params[0], ObjectGraphic::SIZE), decodeStructure(params[1], ObjectMega::SIZE),
	                           (uint32)params[2]);
	return IR_CONT;
}

int32 Logic::fnAnim(int32 *params) {
	return _routeFinder->stepAnimation(decodeStructure(params[0], ObjectLogic::SIZE),
	                                   decodeStructure(params[1], ObjectGraphic::SIZE), (uint32)params[2], false);
}

int32 Logic::fnReverseAnim(int32 *params) {
	return _routeFinder->stepAnimation(decodeStructure(params[0], ObjectLogic::SIZE),
	                                   decodeStructure(params[1], ObjectGraphic::SIZE), (uint32)params[2], true);
}

int32 Logic::fnMegaTableAnim(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	// The table is passed only when the animation starts.
	const byte *table = readField(logic, ObjectLogic::BUSY) ? nullptr : decodeStructure(params[3], kAnimTableSize);
	return _routeFinder->stepDirectionalAnimation(logic, decodeStructure(params[1], ObjectGraphic::SIZE),
	                                              decodeStructure(params[2], ObjectMega::SIZE), table, false);
}

int32 Logic::fnReverseMegaTableAnim(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	// The table is passed only when the animation starts.
	const byte *table = readField(logic, ObjectLogic::BUSY) ? nullptr : decodeStructure(params[3], kAnimTableSize);
	return _routeFinder->stepDirectionalAnimation(logic, decodeStructure(params[1], ObjectGraphic::SIZE),
	                                              decodeStructure(params[2], ObjectMega::SIZE), table, true);
}

// Menus.

int32 Logic::fnAddMenuObject(int32 *params) {
	const byte *record = decodeStructure(params[0], 8);
	MenuObject object;
	object.icon_resource = readField(record, 0);
	object.luggage_resource = readField(record, 4);
	_vm->_mouse->registerMenuObject(object);
	return IR_CONT;
}

int32 Logic::fnAddSubject(int32 *params) {
	_vm->_mouse->addConversationSubject(params[0], params[1]);
	return IR_CONT;
}

// The mouse structure: x1, y1, x2, y2, priority, pointer.
static void writeMouseRecord(byte *mouse, int32 x1, int32 y1, int32 x2, int32 y2, int32 priority, int32 pointer) {
	const int32 fields[6] = { x1, y1, x2, y2, priority, pointer };
	for (int i = 0; i < 6; i++)
		writeField(mouse, 4 * i, fields[i]);
}

int32 Logic::fnRegisterMouse(int32 *params) {
	_vm->_mouse->addHotspot(decodeStructure(params[0], ObjectMouse::SIZE), nullptr);
	return IR_CONT;
}

int32 Logic::fnRegisterPointerText(int32 *params) {
	_vm->_mouse->setHotspotLabel(params[0]);
	return IR_CONT;
}

int32 Logic::fnInitFloorMouse(int32 *params) {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	writeMouseRecord(decodeStructure(params[0], ObjectMouse::SIZE), 0, 0, room.roomWidth - 1, room.roomHeight - 1,
	                 kFloorPriority, NORMAL_MOUSE_ID);
	return IR_CONT;
}

int32 Logic::fnSetScrollLeftMouse(int32 *params) {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	writeMouseRecord(decodeStructure(params[0], ObjectMouse::SIZE), 0, 0, room.scrollX + kScrollEdge, room.roomHeight - 1,
	                 0, room.scrollX > 0 ? SCROLL_LEFT_MOUSE_ID : 0);
	return IR_CONT;
}

int32 Logic::fnSetScrollRightMouse(int32 *params) {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	writeMouseRecord(decodeStructure(params[0], ObjectMouse::SIZE), room.scrollX + SCREEN_WIDTH - kScrollEdge, 0,
	                 room.roomWidth - 1, room.roomHeight - 1, 0, room.scrollX < room.maxScrollX ? SCROLL_RIGHT_MOUSE_ID : 0);
	return IR_CONT;
}

int32 Logic::fnNoHuman(int32 *) {
	_vm->_mouse->takeControl();
	return IR_CONT;
}

int32 Logic::fnAddHuman(int32 *) {
	_vm->_mouse->giveControl();
	return IR_CONT;
}

int32 Logic::fnRefreshInventory(int32 *) {
	_vm->_mouse->rebuildInventory();
	return IR_CONT;
}

int32 Logic::fnSetObjectHeld(int32 *params) {
	_vm->_mouse->holdObject((uint32)params[0]);
	return IR_CONT;
}

int32 Logic::fnCheckPlayerActivity(int32 *params) {
	_vm->_mouse->checkIdle(params[0]);
	return IR_CONT;
}

int32 Logic::fnResetPlayerActivityDelay(int32 *) {
	_vm->_mouse->resetIdle();
	return IR_CONT;
}

int32 Logic::fnStartConversation(int32 *) {
	_vm->_mouse->beginTalk();
	return IR_CONT;
}

int32 Logic::fnEndConversation(int32 *) {
	_vm->_mouse->endTalk();
	return IR_CONT;
}

int32 Logic::fnChoose(int32 *) {
	const int32 reply = _vm->_mouse->runChooser();
	if (reply == -1)
		return IR_REPEAT;
	return (int32)((uint32)reply << 3) | IR_CONT;
}

int32 Logic::fnRemoveChooser(int32 *) {
	_vm->_mouse->closeBar(MENU_BOTTOM);
	return IR_CONT;
}

int32 Logic::fnRequestSpeech(int32 *params) {
	sendEvent((uint32)params[0], (uint32)params[0] * 0x10000 + kSpeechScript);
	return IR_CONT;
}

// Location, palette, scrolling and cutscene texts.

int32 Logic::fnInitBackground(int32 *params) {
	_vm->_screen->setUpLocation((uint32)params[0], (uint8)params[1]);
	return IR_CONT;
}

int32 Logic::fnSetPalette(int32 *params) {
	_vm->_screen->setFullPalette(params[0]);
	return IR_CONT;
}

int32 Logic::fnFadeDown(int32 *) {
	if (_vm->_screen->fadeState() == RDFADE_NONE)
		_vm->_screen->fadeOut(kFadeSeconds);
	return IR_CONT;
}

int32 Logic::fnFadeUp(int32 *) {
	_vm->_screen->awaitFade();
	if (_vm->_screen->fadeState() == RDFADE_BLACK)
		_vm->_screen->fadeIn(kFadeSeconds);
	return IR_CONT;
}

int32 Logic::fnSetScrollCoordinate(int32 *params) {
	_vm->_screen->_roomInfo.targetFootX = (int16)params[0];
	_vm->_screen->_roomInfo.targetFootY = (int16)params[1];
	return IR_CONT;
}

int32 Logic::fnSetScrollSpeedNormal(int32 *) {
	_vm->_screen->setScrollDivisor(kNormalScrollDivisor);
	return IR_CONT;
}

int32 Logic::fnSetScrollSpeedSlow(int32 *) {
	_vm->_screen->setScrollDivisor(kSlowScrollDivisor);
	return IR_CONT;
}

int32 Logic::fnSmackerLeadIn(int32 *params) {
	_movieLeadIn = (uint32)params[0];
	return IR_CONT;
}

int32 Logic::fnSmackerLeadOut(int32 *params) {
	_movieLeadOut = (uint32)params[0];
	return IR_CONT;
}

int32 Logic::fnAddSequenceText(int32 *params) {
	if (getVar(DEMO))
		return IR_CONT;
	SWORD2_ASSERT(_sequenceTextLines < MAX_SEQUENCE_TEXT_LINES, kFile);
	SequenceTextInfo &text = _sequenceTexts[_sequenceTextLines++];
	text.textNumber = (uint32)params[0];
	text.startFrame = (uint16)params[1];
	text.endFrame = (uint16)params[2];
	return IR_CONT;
}

} // End of namespace Sword2
