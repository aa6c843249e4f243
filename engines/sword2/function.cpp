// The script function table, and the functions that steer script flow:
// sessions, script levels, events, syncs, waiting and the player's state.

#include "common/endian.h"
#include "common/random.h"
#include "common/util.h"
#include "engines/sword2/animation.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <string.h>

namespace Sword2 {

namespace {

// Script function numbers are turned into engine work here: a table maps the number to a Logic
// method, callFunction pads the arguments and dispatches, and the method returns an IR_ code that
// tells the script runner how to go on. Arguments that stand for structures are decoded into raw
// bytes and read or written by field offset. Functions that last longer than one cycle return
// IR_REPEAT and keep their progress in the object's BUSY field, so the same call is made again
// until it finishes. Results for the script go through the RESULT variable, and objects command
// one another through the COMMAND variables.
const char *const kFile = "engines/sword2/function";

// The script an object runs to tell others whether it is free.
const uint32 kStateScript = 5;
// The script of an object that another one interacts with.
const uint32 kInteractScript = 2;

// The graphic type's layer values and its shading bit.
enum {
	// setSpriteLayer writes one of the layer values, so an object sits on one layer at a time. The
	// shading bit lies above them at 0x10000 and is set or cleared separately through setShading.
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
	// fnUpdatePlayerStats refreshes these from the mega structure and the room's scroll position.
	// The numbers are indexes into the script variables, so they must agree with the game data.
	PLAYER_FEET_X = 141,
	PLAYER_FEET_Y = 142,
	PLAYER_CUR_DIR = 937,
	SCROLL_OFFSET_X = 1314
};

const float kFadeSeconds = 0.75f;
// A cutscene's base name.
const uint32 kMaxMovieName = 29;
const int kDisplayMsgSeconds = 3;

// The speech structure: pen, width, the command and its five arguments,
// the wait state.
const uint32 kSpeechRecordSize = 36;
// Byte offsets into the record. The five arguments are 32-bit values from offset 12, so the fifth
// lies at 12 + 4 * 4 = 28 and ends where the wait state begins, at 32. The wait state fills the
// last four bytes of the 36.
enum {
	kSpeechPen = 0,
	kSpeechWidth = 4,
	kSpeechCommand = 8,
	kSpeechIns1 = 12,
	kSpeechWaitState = 32
};
// Used when the speech structure gives a width of 0.
const int32 kDefaultSpeechWidth = 400;
// Where a line's text goes when no animation is there to place it by, in display coordinates.
const int16 kSpeechTextBottomX = 320, kSpeechTextBottomY = 400;
const int32 kSpeechTextGap = 20;
// Cycles of a spoken line during which a press of that button does not cut it short.
const int32 kLeftSkipDelay = 6, kRightSkipDelay = 3;
// The debug trace of a spoken line names the player's partner unless this
// variable holds the player.
const uint32 kSpeakerVariable = 305;
// Script variables of speech.
const uint32 kTextTesting = 1230;
// While text testing is on, a click that ends a line leaves 1 here for the right button and 0 for
// the left.
const uint32 kTextTestingPrevious = 1245;
// A request that holds for one line: fnISpeak reads it when a line with an animation starts and
// sets it back to 0 at the start of a line in either case.
const uint32 kSpeechAnimOnce = 1278;
// The pan that leaves an effect's pan as it is.
const int32 kKeepPan = 255;
// The floor's mouse area loses against every other.
const int32 kFloorPriority = 9;
// The width of the scroll areas at the screen's edges.
const int32 kScrollEdge = 20;
// The script an object runs when asked to speak.
const uint32 kSpeechScript = 6;
// An animation per direction.
const uint32 kAnimTableSize = 8 * 4;
// Handed to Screen::setScrollDivisor; the larger divisor goes with the slow setting.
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
	{ &Logic::fnISpeak, "fnISpeak" }, // 44
	{ &Logic::fnTotalRestart, "fnTotalRestart" }, // 45
	{ &Logic::fnSetWalkGrid, "fnSetWalkGrid" }, // 46
	{ &Logic::fnSpeechProcess, "fnSpeechProcess" }, // 47
	{ &Logic::fnSetScaling, "fnSetScaling" }, // 48
	{ &Logic::fnStartEvent, "fnStartEvent" }, // 49
	{ &Logic::fnCheckEventWaiting, "fnCheckEventWaiting" }, // 50
	{ &Logic::fnRequestSpeech, "fnRequestSpeech" }, // 51
	{ &Logic::fnGosub, "fnGosub" }, // 52
	{ &Logic::fnTimedWait, "fnTimedWait" }, // 53
	{ &Logic::fnPlayFx, "fnPlayFx" }, // 54
	{ &Logic::fnStopFx, "fnStopFx" }, // 55
	{ &Logic::fnPlayMusic, "fnPlayMusic" }, // 56
	{ &Logic::fnStopMusic, "fnStopMusic" }, // 57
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
	{ &Logic::fnPlaySequence, "fnPlaySequence" }, // 88
	{ &Logic::fnShadedSprite, "fnShadedSprite" }, // 89
	{ &Logic::fnUnshadedSprite, "fnUnshadedSprite" }, // 90
	{ &Logic::fnFadeUp, "fnFadeUp" }, // 91
	{ &Logic::fnDisplayMsg, "fnDisplayMsg" }, // 92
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
	{ &Logic::fnStopAllFx, "fnStopAllFx" }, // 105
	{ &Logic::fnCheckPlayerActivity, "fnCheckPlayerActivity" }, // 106
	{ &Logic::fnResetPlayerActivityDelay, "fnResetPlayerActivityDelay" }, // 107
	{ &Logic::fnCheckMusicPlaying, "fnCheckMusicPlaying" }, // 108
	{ &Logic::fnPlayCredits, "fnPlayCredits" }, // 109
	{ &Logic::fnSetScrollSpeedNormal, "fnSetScrollSpeedNormal" }, // 110
	{ &Logic::fnSetScrollSpeedSlow, "fnSetScrollSpeedSlow" }, // 111
	{ &Logic::fnRemoveChooser, "fnRemoveChooser" }, // 112
	{ &Logic::fnSetFxVolAndPan, "fnSetFxVolAndPan" }, // 113
	{ &Logic::fnSetFxVol, "fnSetFxVol" }, // 114
	{ &Logic::fnNoOperation, "fnRestoreGame" }, // 115
	{ &Logic::fnRefreshInventory, "fnRefreshInventory" }, // 116
	{ &Logic::fnChangeShadows, "fnChangeShadows" }, // 117
};

} // End of anonymous namespace

// Must run before callFunction, which indexes _opcodes directly. The table is static, so nothing
// has to be freed.
void Logic::initScriptFunctions() {
	_opcodes = kOpcodes;
	_numOpcodes = NUM_SCRIPT_FUNCTIONS;
}

// The number must be below _numOpcodes; it is not checked here. The function gets a private copy
// of the arguments, so what it writes into its array does not reach the caller's stack.
// fnSpeechProcess also comes through here to run the command it was sent.
int32 Logic::callFunction(int number, const int32 *params, int count) {
	// Each function reads the arguments it takes; a call that pushed fewer
	// gives it zeros instead of what lies beyond the stack.
	int32 args[MAX_FUNCTION_ARGS] = { 0 };
	if (count > MAX_FUNCTION_ARGS)
		count = MAX_FUNCTION_ARGS;
	// A count of zero or less copies nothing and leaves the zeros in place; a negative count would
	// turn into a huge size in memcpy.
	if (count > 0)
		memcpy(args, params, count * sizeof(int32));
	return (this->*_opcodes[number].proc)(args);
}

// Script arguments are 32-bit values, so structures travel in encoded form. The length is the
// number of bytes the caller means to use, which is why the callers pass the full size of the
// structure and not that of one field.
byte *Logic::decodeStructure(int32 value, uint32 length) const {
	return _vm->_memory->decodePointer((uint32)value, length);
}

// Keeps a function number occupied, so that a script calling it carries on with its next
// instruction.
int32 Logic::fnNoOperation(int32 *) {
	return IR_CONT;
}

// Sessions and script levels.

int32 Logic::fnSetSession(int32 *params) {
	changeSession((uint32)params[0]);
	return IR_CONT;
}

// The same change of session as fnSetSession, but IR_STOP is returned in place of IR_CONT, so the
// calling script does not simply run on.
int32 Logic::fnEndSession(int32 *params) {
	changeSession((uint32)params[0]);
	return IR_STOP;
}

int32 Logic::fnGosub(int32 *params) {
	callScript((uint32)params[0]);
	return IR_GOSUB;
}

// The jump replaces the current script, where fnGosub calls one and can come back. Hence
// IR_TERMINATE here and IR_GOSUB there.
int32 Logic::fnNewScript(int32 *params) {
	setVar(NEW_SCRIPT_CLEARED, 0);
	jumpScript((uint32)params[0]);
	return IR_TERMINATE;
}

int32 Logic::fnInteract(int32 *params) {
	setVar(NEW_SCRIPT_CLEARED, 0);
	// A script number holds the resource in its upper 16 bits and the script within it in the
	// lower 16. For object 8 this gives 8 * 0x10000 + 2 = 0x80002.
	callScript((uint32)params[0] * 0x10000 + kInteractScript);
	return IR_GOSUB;
}

// Puts the running object back on logic level 0 with a program counter of 1, then ends the current
// script so that the runner picks up the hub's new values.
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
	// The one span this can be is the full 32-bit range. The random source takes an inclusive
	// maximum and needs maximum + 1 to fit in 32 bits, so the topmost value is given up.
	if (span == 0xffffffff)
		span--;
	// The sum is done unsigned so that it cannot overflow as a signed number. With low = -5 and
	// high = 5 the span is 10, and RESULT lands between -5 and 5 with both ends possible.
	setVar(RESULT, (int32)((uint32)low + _vm->_random.getRandomNumber(span)));
	return IR_CONT;
}

int32 Logic::fnRegisterStartPoint(int32 *params) {
	_vm->registerStartPoint(params[0], _vm->_memory->decodeText((uint32)params[1]).c_str());
	return IR_CONT;
}

// Works on the running object, taken from ID, and ignores its arguments. The player is never
// listed, and an object already listed is not added twice, so scripts may call this repeatedly
// without filling the list.
int32 Logic::fnAddToKillList(int32 *) {
	const uint32 id = (uint32)getVar(ID);
	if (id == PLAYER_OBJECT)
		return IR_CONT;
	for (uint32 i = 0; i < _kills; i++)
		if (_killList[i] == id)
			return IR_CONT;
	// Checked after the search for duplicates, so a full list still accepts an object that is
	// already on it. A new object beyond the limit ends the game.
	SWORD2_ASSERT(_kills < OBJECT_KILL_LIST_SIZE, kFile);
	_killList[_kills++] = id;
	return IR_CONT;
}

// The open is paired with a release at once, so the call leaves no hold on the resource behind.
int32 Logic::fnPreLoad(int32 *params) {
	const uint32 res = (uint32)params[0];
	_vm->_resman->openResource(res);
	_vm->_resman->releaseResource(res);
	return IR_CONT;
}

int32 Logic::fnResetGlobals(int32 *) {
	const uint32 size = _vm->_resman->fetchLen(GLOBAL_VARS_RESOURCE) - RESOURCE_HEADER_SIZE;
	// The size serves the trace alone. The clearing below goes by _numScriptVars, at 4 bytes a
	// variable.
	debug(5, "globals size: %d", size);
	// This wipes the engine's own variables as well, ID and RESULT among them, so nothing after
	// this line may rely on them. The function returns IR_STOP and does not let the script run on.
	memset(_scriptVars, 0, 4 * _numScriptVars);
	_vm->_resman->nukeAllObjects(false);
	_vm->_screen->_roomInfo.scrollMode = SCROLL_FIRST;
	return IR_STOP;
}

// Events.

int32 Logic::fnSendEvent(int32 *params) {
	sendEvent((uint32)params[0], (uint32)params[1]);
	return IR_CONT;
}

// The event always goes to the player object; the script only supplies the action.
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

// Unlike fnStartEvent, this ends the current script only when an event is waiting. Otherwise the
// script goes on as if nothing had been called.
int32 Logic::fnCheckForEvent(int32 *) {
	if (eventWaiting()) {
		startEvent();
		return IR_TERMINATE;
	}
	return IR_CONT;
}

int32 Logic::fnPauseForEvent(int32 *params) {
	if (eventWaiting()) {
		// The pause is abandoned, so its BUSY mark must go. Left at 1, it would make the object's
		// next fnPause skip loading its own count and carry on with the old one.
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

// Looks once and never waits: RESULT is the sync's value, or 0 when there is none. fnWaitSync does
// the same lookup but repeats until a sync turns up.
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
		// In 32 bits as the machine counted: the lowest count wraps.
		writeField(logic, ObjectLogic::COUNTDOWN, (int32)((uint32)countdown - 1));
		return IR_REPEAT;
	}
	writeField(logic, ObjectLogic::BUSY, 0);
	return IR_CONT;
}

int32 Logic::fnRandomPause(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	int32 pauseParams[2] = { params[0], 0 };
	// The length is drawn only when the pause begins. On later cycles the second parameter stays
	// 0, which fnPause ignores because BUSY is set. The draw goes through fnRandom, so RESULT is
	// overwritten.
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		int32 range[2] = { params[1], params[2] };
		fnRandom(range);
		pauseParams[1] = getVar(RESULT);
	}
	return fnPause(pauseParams);
}

// Asks an object whether it is free by running its state script here and now and reading what that
// leaves in RESULT. Whatever the caller's script had in RESULT is lost. The whole argument array
// is passed along with an index so that the error text can name the argument. A target that does
// not exist or is not a game object ends the game.
int32 Logic::askTargetState(const int32 *params, int targetArg) {
	const int32 target = params[targetArg];
	const uint32 res = (uint32)target;
	if (!_vm->_resman->resourceExists(res))
		error("Script waits for object %d, which does not exist", target);
	const uint8 type = _vm->_resman->fetchType(_vm->_resman->openResource(res));
	_vm->_resman->releaseResource(res);
	if (type != GAME_OBJECT)
		error("Assertion failed _vm->_resman->fetchType(params[%d]) == GAME_OBJECT (%s, %d)", targetArg, kFile, __LINE__);
	runScriptResource(res, kStateScript);
	return getVar(RESULT);
}

// The command is six values: its number and five arguments. They go into one set of global
// variables, so there is room for a single command at a time. fnTheyDo and fnTheyDoWeWait
// therefore check that COMMAND is 0 first, and fnSpeechProcess sets it back to 0 once the target
// has taken the command over.
void Logic::sendCommand(int32 target, const int32 *command) {
	setVar(COMMAND_TARGET, target);
	setVar(COMMAND, command[0]);
	setVar(COMMAND_ARG1, command[1]);
	setVar(COMMAND_ARG2, command[2]);
	setVar(COMMAND_ARG3, command[3]);
	setVar(COMMAND_ARG4, command[4]);
	setVar(COMMAND_ARG5, command[5]);
}

// Any state other than 0 ends the wait. Until then the target's state script is run again on each
// repeated call, and _waitingFor shows the debug display who is being waited for.
int32 Logic::fnWeWait(int32 *params) {
	if (askTargetState(params, 0)) {
		_vm->_debugger->_waitingFor = 0;
		return IR_CONT;
	}
	_vm->_debugger->_waitingFor = (uint32)params[0];
	return IR_REPEAT;
}

int32 Logic::fnTimedWait(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	const int32 target = params[1];
	// BUSY is the countdown itself here, not a mere flag, so it is loaded only when it is 0. With
	// a limit of 3 and a target that never becomes free, it goes to 2, then 1, and the third call
	// times out.
	if (readField(logic, ObjectLogic::BUSY) == 0)
		writeField(logic, ObjectLogic::BUSY, params[2]);
	if (askTargetState(params, 1) == 1) {
		_vm->_debugger->_waitingFor = 0;
		writeField(logic, ObjectLogic::BUSY, 0);
		// Written after the state script has run, because that script left its own answer in
		// RESULT. The calling script sees 0 for a target that became free and 1 for a timeout.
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
	// The target did not answer in time, so the events queued for it are dropped. BUSY has already
	// reached 0 here, which leaves the structure ready for the next wait.
	clearEventsFor((uint32)target);
	setVar(RESULT, 1);
	return IR_CONT;
}

int32 Logic::fnTheyDo(int32 *params) {
	const int32 target = params[0];
	// Both conditions are needed: the target must be free, and the shared COMMAND variable must be
	// empty. A non-zero COMMAND belongs to an order that has not been picked up yet, perhaps by
	// another object, and would be overwritten.
	if (askTargetState(params, 0) == 1 && getVar(COMMAND) == 0) {
		debug(5, "fnTheyDo: sending command to %d", target);
		_vm->_debugger->_waitingFor = 0;
		sendCommand(target, params + 1);
		return IR_CONT;
	}
	_vm->_debugger->_waitingFor = (uint32)target;
	return IR_REPEAT;
}

// BUSY splits the call into two phases. At 0 the command has not been sent, and the call repeats
// until the target is free and COMMAND is empty. At 1 it has been sent, and the call repeats while
// the target's state is 0. The first other state ends the wait and clears BUSY.
int32 Logic::fnTheyDoWeWait(int32 *params) {
	byte *logic = decodeStructure(params[0], ObjectLogic::SIZE);
	const int32 target = params[1];
	const int32 state = askTargetState(params, 1);
	const int32 busy = readField(logic, ObjectLogic::BUSY);
	if (state == 1 && getVar(COMMAND) == 0 && busy == 0) {
		debug(5, "fnTheyDoWeWait: sending command to %d", target);
		_vm->_debugger->_waitingFor = (uint32)target;
		writeField(logic, ObjectLogic::BUSY, 1);
		sendCommand(target, params + 2);
		// Sending never finishes the call, even for a target that would be done at once; its state
		// is looked at again on the next cycle.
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
	// A walk cannot be resumed, since its route was not kept. The character is instead set
	// standing in the direction it had, at the feet position from the copied mega structure, and
	// BUSY is cleared so that the next action starts afresh.
	if (readField(mega, ObjectMega::WALKING)) {
		writeField(mega, ObjectMega::WALKING, 0);
		int32 standParams[3] = { params[1], params[2], readField(mega, ObjectMega::DIRECTION) };
		fnStand(standParams);
		writeField(logic, ObjectLogic::BUSY, 0);
	}
	return IR_CONT;
}

// Changes the direction without moving the character: the feet position already in the mega
// structure is passed back in. fnStandAt takes the position from the script instead.
int32 Logic::fnStand(int32 *params) {
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	byte *mega = decodeStructure(params[1], ObjectMega::SIZE);
	_routeFinder->placeStanding(graphic, mega, readField(mega, ObjectMega::FEET_X), readField(mega, ObjectMega::FEET_Y),
	                            params[2]);
	return IR_CONT;
}

int32 Logic::fnSetStandbyCoords(int32 *params) {
	_routeFinder->setStandby((int16)params[0], (int16)params[1], params[2]);
	return IR_CONT;
}

// Sprites, frames and mega data.

int32 Logic::setSpriteLayer(int32 graphicValue, uint32 layer) {
	Router::setDrawStatus(decodeStructure(graphicValue, ObjectGraphic::SIZE), layer);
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
	Router::setShading(decodeStructure(params[0], ObjectGraphic::SIZE), SHADED_SPRITE);
	return IR_CONT;
}

int32 Logic::fnUnshadedSprite(int32 *params) {
	Router::setShading(decodeStructure(params[0], ObjectGraphic::SIZE), 0);
	return IR_CONT;
}

// The mouse and mega structures are optional, and 0 passes null for them. The graphic structure is
// always decoded, since there is no frame to add without it.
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
	// Copied out before the release, because the header is read from the resource's own memory.
	const uint16 frameCount = animHeaderOf(anim).frameCount;
	_vm->_resman->releaseResource(res);
	writeField(graphic, ObjectGraphic::ANIM_RESOURCE, (int32)res);
	// A non-zero third argument picks the last frame, anything else the first. With 12 frames that
	// is frame 11. An animation without frames gives 0, not -1.
	writeField(graphic, ObjectGraphic::ANIM_FRAME, (params[2] && frameCount) ? frameCount - 1 : 0);
	return IR_CONT;
}

// Closes the room's light mask. The flag is cleared afterwards, so a second call in the same room
// does nothing; a failure to close ends the game.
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

// The two values describe a line: the scale at a height y is (y * SCALE_A + SCALE_B) / 256, where
// 256 is full size. placeSpeechText computes it that way.
int32 Logic::fnSetScaling(int32 *params) {
	byte *mega = decodeStructure(params[0], ObjectMega::SIZE);
	writeField(mega, ObjectMega::SCALE_A, params[1]);
	writeField(mega, ObjectMega::SCALE_B, params[2]);
	return IR_CONT;
}

// Despite its general name, it sets one field: the resource of the character's megaset.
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
	// The room keeps the feet in 16 bits, while the script variables below get the full 32-bit
	// values.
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
	// An object other than the player that places a walk grid is also put on the kill list. The
	// arguments passed on are not used there; fnAddToKillList goes by ID.
	if (getVar(ID) != PLAYER_OBJECT)
		fnAddToKillList(params);
	_routeFinder->placeWalkGrid(params[0]);
	// Reads the same first argument, so the resource opened and released is the grid just placed.
	fnPreLoad(params);
	return IR_CONT;
}

int32 Logic::fnRemoveWalkGrid(int32 *params) {
	_routeFinder->liftWalkGrid(params[0]);
	return IR_CONT;
}

// Only warns and continues, so a script that still calls it is not stopped.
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
	// Two 32-bit resource numbers, the icon at offset 0 and the luggage at offset 4.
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

static void writeMouseRecord(byte *mouse, int32 x1, int32 y1, int32 x2, int32 y2, int32 priority, int32 pointer) {
	const MouseRecord record = { x1, y1, x2, y2, priority, pointer };
	record.write(mouse);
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
	// Covers the room from corner to corner. The corners are inclusive, hence the - 1 on width and
	// height.
	writeMouseRecord(decodeStructure(params[0], ObjectMouse::SIZE), 0, 0, room.roomWidth - 1, room.roomHeight - 1,
	                 kFloorPriority, NORMAL_MOUSE_ID);
	return IR_CONT;
}

int32 Logic::fnSetScrollLeftMouse(int32 *params) {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	// The strip is given in room coordinates: at a scroll position of 100 it reaches to x = 120,
	// which is 20 on the display. With nothing left to scroll to, the pointer is 0. The record is
	// a snapshot, so it has to be written again after the room scrolls.
	writeMouseRecord(decodeStructure(params[0], ObjectMouse::SIZE), 0, 0, room.scrollX + kScrollEdge, room.roomHeight - 1,
	                 0, room.scrollX > 0 ? SCROLL_LEFT_MOUSE_ID : 0);
	return IR_CONT;
}

int32 Logic::fnSetScrollRightMouse(int32 *params) {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	// The mirror of the left strip: it begins 20 before the right edge of the visible part and
	// keeps its pointer only while the scroll position is below its maximum.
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
	// The lowest three bits of a return value are the IR_ code, so the reply is carried above
	// them. Reply 2 becomes 16 with IR_CONT in the low bits. fnSpeechProcess masks with 7 for the
	// same reason.
	return (int32)((uint32)reply << 3) | IR_CONT;
}

int32 Logic::fnRemoveChooser(int32 *) {
	_vm->_mouse->closeBar(MENU_BOTTOM);
	return IR_CONT;
}

int32 Logic::fnRequestSpeech(int32 *params) {
	// The event names the target's own speech script: for object 8 it is 0x80006.
	sendEvent((uint32)params[0], (uint32)params[0] * 0x10000 + kSpeechScript);
	return IR_CONT;
}

// Speech.

void Logic::placeSpeechText(const int32 *params) {
	if (!_speechAnim) {
		_speechTextX = kSpeechTextBottomX;
		_speechTextY = kSpeechTextBottomY;
		return;
	}
	ResourceData anim = { _vm->_resman->openResource(_speechAnim), _vm->_resman->fetchLen(_speechAnim), _speechAnim };
	const FrameEntry entry = animFrameEntry(anim, 0);
	byte *pixels;
	uint32 size;
	const FrameHead head = animFrameHeader(anim, 0, pixels, size);
	_vm->_resman->releaseResource(_speechAnim);
	int32 x, y;
	if (entry.flags & FRAME_OFFSET) {
		const byte *mega = decodeStructure(params[3], ObjectMega::SIZE);
		// Frames with an offset are placed relative to the feet and scaled with the character.
		// With SCALE_A = 0 and SCALE_B = 32768 the scale is 128, half size; feet at 400 and an
		// offset of -200 then give y = 300. The products are taken in 64 bits so that they do not
		// overflow.
		const int64 scale = ((int64)readField(mega, ObjectMega::FEET_Y) * readField(mega, ObjectMega::SCALE_A) +
		                     readField(mega, ObjectMega::SCALE_B)) / 256;
		x = readField(mega, ObjectMega::FEET_X);
		y = (int32)(readField(mega, ObjectMega::FEET_Y) + entry.y * scale / 256);
	} else {
		// Other frames carry their own room position. The text is centred on the frame's width.
		x = entry.x + head.width / 2;
		y = entry.y;
	}
	// A gap above the head; the text stands still on the display.
	y -= kSpeechTextGap;
	_speechTextX = (int16)(x - _vm->_screen->_roomInfo.scrollX);
	_speechTextY = (int16)(y - _vm->_screen->_roomInfo.scrollY);
}

// Creates the subtitle and sets how long the line lasts when no speech is heard. The text number
// holds the resource in its upper 16 bits and the line in its lower 16. Without a text number
// there is only a warning and no block.
void Logic::makeSpeechText(const int32 *params) {
	const uint32 text = (uint32)params[4];
	if (!text) {
		warning("No text line for speech wav %d", params[5]);
		return;
	}
	const byte *speech = decodeStructure(params[1], kSpeechRecordSize);
	int32 width = readField(speech, kSpeechWidth);
	if (!width)
		width = kDefaultSpeechWidth;
	const uint32 res = text >> 16;
	ResourceData texts = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	const byte *line = _vm->textLineOf(texts, text & 0xffff);
	// The first two bytes of a line are its speech number, so the characters begin at line + 2.
	_speechTextBlock = _vm->_textRenderer->addTextBloc(line + 2, _speechTextX, _speechTextY, (uint16)width,
	                                                   (uint8)readField(speech, kSpeechPen), RDSPR_TRANS | RDSPR_DISPLAYALIGN,
	                                                   _vm->_textRenderer->_speechFont, POSITION_AT_CENTRE_OF_BASE);
	// The duration in cycles grows with the text: a line of 5 characters stays for 35. fnISpeak
	// counts this down only while no speech is running.
	_speechCycles = (int32)strlen((const char *)line + 2) + 30;
	_vm->_resman->releaseResource(res);
}

// Speaks one line over many cycles. While BUSY is 0 the call waits, checks and sets up the line;
// from then on each call moves the mouth animation, looks for the end or a click, and returns
// IR_REPEAT. The setup falls through into the first cycle. The running line's state lives in
// Logic's members, not in the object, so one line is spoken at a time.
int32 Logic::fnISpeak(int32 *params) {
	Sound *sound = _vm->_sound;
	byte *logic = decodeStructure(params[2], ObjectLogic::SIZE);
	byte *graphic = decodeStructure(params[0], ObjectGraphic::SIZE);
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		// A line still being heard is allowed to finish before the next one is set up.
		if (sound->speechPlaying())
			return IR_REPEAT;
		// With subtitles off and speech not wanted there would be nothing to present, so the line
		// is passed over before any state is touched.
		if (!_vm->_subtitlesOn && !TextMaker::speechWanted((uint32)params[5]))
			return IR_CONT;
		// One cycle is let pass between the wish to speak and the start of the line. The flag
		// remembers that across the two calls and is cleared for the next line.
		if (!_cycleSkipped) {
			_cycleSkipped = true;
			return IR_REPEAT;
		}
		_cycleSkipped = false;
		_vm->_debugger->_spokenText = (uint32)params[4];

		const uint32 text = (uint32)params[4];
		const uint32 res = text >> 16, lineNo = text & 0xffff;
		// Text testing checks a line before it is used and reports through RESULT: 1 for a
		// resource that is missing or not a text file, 2 for a line that does not exist, 3 for a
		// placeholder, 0 for a usable line. A line that fails is skipped without setting BUSY.
		if (getVar(kTextTesting)) {
			if (!_vm->_resman->resourceExists(res) ||
			    _vm->_resman->fetchType(_vm->_resman->openResource(res)) != TEXT_FILE) {
				// The resource was opened for the type check only if it exists, so only then is
				// there an open to undo.
				if (_vm->_resman->resourceExists(res))
					_vm->_resman->releaseResource(res);
				setVar(RESULT, 1);
				return IR_CONT;
			}
			ResourceData texts = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
			const bool exists = textLineExists(texts, lineNo);
			// Two releases for two opens: the type check above left the resource open, and it was
			// opened again for the lookup.
			_vm->_resman->releaseResource(res);
			_vm->_resman->releaseResource(res);
			if (!exists) {
				setVar(RESULT, 2);
				return IR_CONT;
			}
			setVar(RESULT, 0);
		}
		ResourceData texts = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
		const byte *line = _vm->textLineOf(texts, lineNo);
		_spokenLine = READ_LE_UINT16(line);
		const bool placeholder = _spokenLine == 0 && !strcmp((const char *)line + 2, "-");
		_vm->_resman->releaseResource(res);
		if (getVar(kTextTesting) && placeholder) {
			setVar(RESULT, 3);
			return IR_CONT;
		}
		// From here on the line counts as running. It comes after the tests, so a line rejected by
		// them leaves the object free.
		writeField(logic, ObjectLogic::BUSY, 1);
		_leftSkipDelay = kLeftSkipDelay;
		_rightSkipDelay = kRightSkipDelay;
		if (gDebugLevel >= 5) {
			if (getVar(kSpeakerVariable) != (int32)PLAYER_OBJECT)
				debug(5, "(%d) Nico: %s", _spokenLine, (const char *)line + 2);
			else
				debug(5, "(%d) %s: %s", _spokenLine, runningObjectName().c_str(), (const char *)line + 2);
		}

		// An animation given directly wins over the table. The table has eight resource numbers,
		// one per direction; the mask keeps the index inside it, so direction 2 reads at offset 8.
		// With neither argument the line is spoken without an animation.
		_speechAnim = 0;
		if (params[6]) {
			_speechAnim = (uint32)params[6];
		} else if (params[7]) {
			const byte *mega = decodeStructure(params[3], ObjectMega::SIZE);
			const byte *table = decodeStructure(params[7], 8 * 4);
			_speechAnim = READ_LE_UINT32(table + 4 * (readField(mega, ObjectMega::DIRECTION) & 7));
		}
		if (_speechAnim) {
			_speechAnimOnce = (uint32)getVar(kSpeechAnimOnce);
			writeField(graphic, ObjectGraphic::ANIM_RESOURCE, (int32)_speechAnim);
			writeField(graphic, ObjectGraphic::ANIM_FRAME, 0);
		}
		// Cleared even when the line has no animation, so that the request cannot carry over to a
		// later line.
		setVar(kSpeechAnimOnce, 0);
		placeSpeechText(params);

		_speechRunning = false;
		if (!sound->isSpeechMuted() && TextMaker::speechWanted(_spokenLine)) {
			// An explicit sample number takes precedence; otherwise the speech number stored in
			// front of the text is used.
			uint32 sample = (uint32)params[5];
			if (!sample)
				sample = _spokenLine;
			// The pan follows the text across the display: x = 0 gives -16, x = 320 gives 0 and x
			// = 640 gives 16. Positions beyond the edges are held at those limits.
			const int32 pan = CLIP<int32>((_speechTextX * 16 - 5120) / 320, -16, 16);
			const int32 rv = sound->playCompSpeech(sample, 16, (int8)pan);
			if (rv == 0) {
				_speechRunning = true;
				sound->resumeSpeech();
			} else {
				debug(5, "ERROR: PlayCompSpeech(wav=%d (res=%d pos=%d)) returned %.8x", sample, res, lineNo, rv);
			}
		}
		// A line whose speech is muted, unwanted or failed to start gets its text even with
		// subtitles off. Otherwise there would be neither anything to see nor a duration to count.
		if (_vm->_subtitlesOn || !_speechRunning)
			makeSpeechText(params);
	}

	if (_speechAnim) {
		ResourceData anim = { _vm->_resman->openResource(_speechAnim), _vm->_resman->fetchLen(_speechAnim), _speechAnim };
		const int32 frames = animHeaderOf(anim).frameCount;
		_vm->_resman->releaseResource(_speechAnim);
		int32 frame = readField(graphic, ObjectGraphic::ANIM_FRAME) + 1;
		// A looping animation returns to frame 0 at its end, and is also held there while the
		// running speech is quiet, so the mouth rests in pauses. With 4 frames it runs 0, 1, 2, 3,
		// 0.
		if (!_speechAnimOnce) {
			if (frame >= frames || (_speechRunning && sound->isSpeechQuiet()))
				frame = 0;
		} else if (frame >= frames - 1) {
			// A play-once animation stays on its last frame. Clearing _speechAnim here marks it as
			// finished, and also means that the end of the line does not put the frame back to 0.
			frame = frames > 0 ? frames - 1 : 0;
			_speechAnim = 0;
		}
		writeField(graphic, ObjectGraphic::ANIM_FRAME, frame);
	}
	// While _speechAnimOnce is set the line cannot end, even when the sound is over or has been
	// skipped. It is dropped once the animation has finished.
	if (!_speechAnim && _speechAnimOnce)
		_speechAnimOnce = 0;

	bool ended;
	if (_speechRunning) {
		ended = sound->speechPlaying() == 0;
	} else {
		// The count stays at 0 once run out: a play-once animation that
		// held the line past it lets the line end with its last frame.
		if (_speechCycles)
			_speechCycles--;
		ended = _speechCycles == 0;
	}
	// During text testing, clicks with the pointer at a height of 0 or less are left in the queue
	// and do not end the line.
	if (!getVar(kTextTesting) || _vm->_mouse->positionY() > 0) {
		if (MouseEvent *me = _vm->takeMouseEvent()) {
			// A press counts only once its delay has run out. The right button works from the
			// fourth cycle of a line, the left from the seventh. An earlier press is taken from
			// the queue and dropped, so it does not skip the line later.
			const bool left = (me->buttons & RD_LEFTBUTTONDOWN) && _leftSkipDelay == 0;
			const bool right = (me->buttons & RD_RIGHTBUTTONDOWN) && _rightSkipDelay == 0;
			if (left || right) {
				if (getVar(kTextTesting))
					setVar(kTextTestingPrevious, right ? 1 : 0);
				if (_speechRunning)
					sound->stopSpeech();
				ended = true;
			}
		}
	}
	// The clean-up undoes what the setup made: the text block is released, a looping animation
	// goes back to frame 0, and BUSY is cleared so that the next call starts a new line.
	if (ended && !_speechAnimOnce) {
		if (_speechTextBlock) {
			_vm->_textRenderer->releaseTextBloc(_speechTextBlock);
			_speechTextBlock = 0;
		}
		if (_speechAnim) {
			_speechAnim = 0;
			writeField(graphic, ObjectGraphic::ANIM_FRAME, 0);
		}
		_speechRunning = false;
		writeField(logic, ObjectLogic::BUSY, 0);
		_vm->_debugger->_spokenText = 0;
		_spokenLine = 0;
		setVar(RESULT, 0);
		return IR_CONT;
	}
	if (_leftSkipDelay)
		_leftSkipDelay--;
	if (_rightSkipDelay)
		_rightSkipDelay--;
	return IR_REPEAT;
}

// The commands another object sends through fnTheyDo, by number.
struct SpeechCommand {
	// The number that arrives in COMMAND.
	int command;
	// An index into kOpcodes, so a change in the order of that table must be carried over here.
	int function;
	// Where each argument comes from: the five structures, then ins1..ins5.
	int argc;
	// One entry per argument, in the order the function expects them; argc tells how many are
	// used.
	int args[9];
};

// Negative values pick one of fnSpeechProcess's own arguments, at index -a - 1: A_MEGA is -4 and
// gives params[3]. Positive values pick an argument stored in the speech record, at offset 12 + 4
// * (a - 1): A_INS2 is read at 16.
enum {
	A_GRAPHIC = -1, A_SPEECH = -2, A_LOGIC = -3, A_MEGA = -4, A_WALKDATA = -5,
	A_INS1 = 1, A_INS2, A_INS3, A_INS4, A_INS5
};

static const SpeechCommand kSpeechCommands[] = {
	{ 1, 44, 9, { A_GRAPHIC, A_SPEECH, A_LOGIC, A_MEGA, A_INS1, A_INS2, A_INS3, A_INS4, A_INS5 } },  // fnISpeak
	{ 2, 9, 3, { A_LOGIC, A_GRAPHIC, A_INS1 } },                                                     // fnAnim
	{ 3, 64, 3, { A_LOGIC, A_GRAPHIC, A_INS1 } },                                                    // fnReverseAnim
	{ 4, 15, 7, { A_LOGIC, A_GRAPHIC, A_MEGA, A_WALKDATA, A_INS1, A_INS2, A_INS3 } },                // fnWalk
	{ 5, 17, 5, { A_LOGIC, A_GRAPHIC, A_MEGA, A_WALKDATA, A_INS1 } },                                // fnTurn
	{ 6, 87, 5, { A_LOGIC, A_GRAPHIC, A_MEGA, A_WALKDATA, A_INS1 } },                                // fnFaceMega
	{ 8, 29, 1, { A_GRAPHIC } },                                                                     // fnNoSprite
	{ 9, 6, 1, { A_GRAPHIC } },                                                                      // fnSortSprite
	{ 10, 7, 1, { A_GRAPHIC } },                                                                     // fnForeSprite
	{ 11, 5, 1, { A_GRAPHIC } },                                                                     // fnBackSprite
	{ 12, 22, 4, { A_LOGIC, A_GRAPHIC, A_MEGA, A_INS1 } },                                           // fnMegaTableAnim
	{ 13, 63, 4, { A_LOGIC, A_GRAPHIC, A_MEGA, A_INS1 } },                                           // fnReverseMegaTableAnim
	{ 14, 16, 5, { A_LOGIC, A_GRAPHIC, A_MEGA, A_WALKDATA, A_INS1 } },                               // fnWalkToAnim
	{ 15, 26, 3, { A_GRAPHIC, A_INS1, A_INS2 } },                                                    // fnSetFrame
	{ 16, 20, 3, { A_GRAPHIC, A_MEGA, A_INS1 } },                                                    // fnStandAfterAnim
};
// Ends fnSpeechProcess itself; it is the only command that lets the calling script continue.
static const int kQuitCommand = 42;

// Makes an object the receiver of commands. A command is copied from the global variables into the
// speech record, then run through callFunction once per cycle until it stops repeating. The call
// goes on returning IR_REPEAT between commands, so the object keeps listening until the quit
// command comes.
int32 Logic::fnSpeechProcess(int32 *params) {
	byte *speech = decodeStructure(params[1], kSpeechRecordSize);
	// Two rounds let a command be picked up and started in the same cycle: the first copies it,
	// the second runs it. A command not in the table uses up a round as well.
	for (int round = 0; round < 2; round++) {
		const int32 command = readField(speech, kSpeechCommand);
		if (command == 0) {
			if (getVar(COMMAND_TARGET) != getVar(ID)) {
				// A wait state of 1 marks the object as having no command to carry out; it goes to
				// 0 when one is taken over.
				writeField(speech, kSpeechWaitState, 1);
				return IR_REPEAT;
			}
			debug(5, "fnSpeechProcess: Received new command %d", getVar(COMMAND));
			setVar(COMMAND_TARGET, 0);
			writeField(speech, kSpeechCommand, getVar(COMMAND));
			const uint32 commandArgs[5] = { COMMAND_ARG1, COMMAND_ARG2, COMMAND_ARG3, COMMAND_ARG4, COMMAND_ARG5 };
			for (int i = 0; i < 5; i++)
				writeField(speech, kSpeechIns1 + 4 * i, getVar(commandArgs[i]));
			writeField(speech, kSpeechWaitState, 0);
			// Set to 0 only after the command and its arguments have been copied, since this opens
			// the shared variables to the next sender.
			setVar(COMMAND, 0);
			continue;
		}
		if (command == kQuitCommand) {
			writeField(speech, kSpeechCommand, 0);
			return IR_CONT;
		}
		const SpeechCommand *c = nullptr;
		for (const SpeechCommand &sc : kSpeechCommands)
			if (sc.command == command)
				c = &sc;
		// A number without a row, such as 7, is dropped, and the object is marked as waiting
		// again.
		if (!c) {
			writeField(speech, kSpeechCommand, 0);
			writeField(speech, kSpeechWaitState, 1);
			continue;
		}
		int32 args[9];
		for (int i = 0; i < c->argc; i++) {
			const int a = c->args[i];
			args[i] = a < 0 ? params[-a - 1] : readField(speech, kSpeechIns1 + 4 * (a - 1));
		}
		// The mask leaves the IR_ code and removes any value carried above it. While the function
		// repeats, the command stays in the record and is run again next cycle with freshly read
		// arguments.
		if ((callFunction(c->function, args, c->argc) & 7) == IR_REPEAT)
			return IR_REPEAT;
		writeField(speech, kSpeechCommand, 0);
		writeField(speech, kSpeechWaitState, 1);
		return IR_REPEAT;
	}
	return IR_REPEAT;
}

// Effects and music.

int32 Logic::fnPlayFx(int32 *params) {
	_vm->_sound->queueEffect(params[0], params[1], params[2], params[3], params[4]);
	return IR_CONT;
}

// Stopping a slot that is not active is no error for the script; it only leaves a trace.
int32 Logic::fnStopFx(int32 *params) {
	if (_vm->_sound->stopEffect(params[0]))
		debug(5, "SFX ERROR: Trying to stop an inactive sound slot");
	return IR_CONT;
}

int32 Logic::fnStopAllFx(int32 *) {
	_vm->_sound->clearEffectQueue(false);
	return IR_CONT;
}

int32 Logic::fnSetFxVolAndPan(int32 *params) {
	debug(5, "fnSetFxVolAndPan(%d, %d, %d)", params[0], params[1], params[2]);
	_vm->_sound->setEffectVolumeAndPan(params[0], params[1], params[2]);
	return IR_CONT;
}

int32 Logic::fnSetFxVol(int32 *params) {
	_vm->_sound->setEffectVolumeAndPan(params[0], params[1], kKeepPan);
	return IR_CONT;
}

int32 Logic::fnPlayMusic(int32 *params) {
	// Only the value 1 loops; any other value plays the piece once.
	const bool loop = params[1] == 1;
	const int32 rv = _vm->_sound->streamCompMusic((uint32)params[0], loop);
	// A piece that cannot be played does not stop the script; the error is only traced.
	if (rv)
		debug(5, "ERROR: streamCompMusic(%s, %d, %d) returned error 0x%.8x", "", params[0], loop ? 1 : 0, rv);
	return IR_CONT;
}

int32 Logic::fnStopMusic(int32 *) {
	_vm->_sound->stopMusic(false);
	return IR_CONT;
}

int32 Logic::fnCheckMusicPlaying(int32 *) {
	setVar(RESULT, _vm->_sound->musicSecondsRemaining());
	return IR_CONT;
}

int32 Logic::fnDisplayMsg(int32 *params) {
	// The text resource is the signed quotient.
	const uint32 res = (uint32)(params[0] / 0x10000), line = (uint32)(params[0] & 0xffff);
	ResourceData texts = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	// The text is copied into a string, because the resource holding it is released before the
	// message is shown.
	const Common::String text((const char *)_vm->textLineOf(texts, line) + 2);
	_vm->_resman->releaseResource(res);
	_vm->_screen->displayMsg((const byte *)text.c_str(), kDisplayMsgSeconds);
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
	// A fade already under way, or a screen already black, is left alone, so repeated calls do not
	// restart the fade.
	if (_vm->_screen->fadeState() == RDFADE_NONE)
		_vm->_screen->fadeOut(kFadeSeconds);
	return IR_CONT;
}

int32 Logic::fnFadeUp(int32 *) {
	// A fade down may still be running. It is waited for first, because the fade up starts only
	// from a black screen and would otherwise be skipped.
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

// Only noted here, like the lead-out and the texts. fnPlaySequence uses them and clears them, so
// they must be set before the cutscene they belong to.
int32 Logic::fnSmackerLeadIn(int32 *params) {
	_movieLeadIn = (uint32)params[0];
	return IR_CONT;
}

int32 Logic::fnSmackerLeadOut(int32 *params) {
	_movieLeadOut = (uint32)params[0];
	return IR_CONT;
}

int32 Logic::fnAddSequenceText(int32 *params) {
	// The demo collects no texts. Otherwise lines pile up until fnPlaySequence empties the list,
	// and one line too many ends the game.
	if (getVar(DEMO))
		return IR_CONT;
	SWORD2_ASSERT(_sequenceTextLines < MAX_SEQUENCE_TEXT_LINES, kFile);
	SequenceTextInfo &text = _sequenceTexts[_sequenceTextLines++];
	text.textNumber = (uint32)params[0];
	text.startFrame = (uint16)params[1];
	text.endFrame = (uint16)params[2];
	return IR_CONT;
}

int32 Logic::fnPlaySequence(int32 *params) {
	// Movie names are plain file names, bounded before they are formatted.
	Common::String name = _vm->_memory->decodeText((uint32)params[0]);
	if (name.size() > kMaxMovieName || strpbrk(name.c_str(), "/\\:")) {
		warning("Cutscene name \"%s\" is not a movie's", name.c_str());
		name = "";
	}
	debug(5, "fnPlaySequence(\"%s\");", name.c_str());
	debug(5, "PLAYING SEQUENCE \"%s\"", name.c_str());
	// Music is stopped for good, while effects are only paused and go on after the cutscene.
	_vm->_sound->stopMusic(false);
	_vm->_sound->pauseEffects();
	MoviePlayer *player = makeMoviePlayer(_vm, name.c_str());
	if (player->load())
		player->play(_sequenceTexts, _sequenceTextLines, (int32)_movieLeadIn, (int32)_movieLeadOut);
	// Emptied whether or not the movie could be loaded, so that its texts do not turn up in the
	// next cutscene. The same goes for the lead-in and lead-out below.
	_sequenceTextLines = 0;
	delete player;
	_vm->_sound->resumeEffects();
	_movieLeadIn = _movieLeadOut = 0;
	_vm->_screen->clearGameArea();
	byte black[PALETTE_SIZE];
	memset(black, 0, sizeof(black));
	// The game area has been cleared and the 256 colours are set to black at once, so nothing is
	// visible until a palette is set again.
	_vm->_screen->setColours(0, 256, black, RDPAL_INSTANT);
	debug(5, "fnPlaySequence FINISHED");
	return IR_CONT;
}

Common::String Logic::runningObjectName() {
	const uint32 id = (uint32)getVar(ID);
	if (!_vm->_resman->resourceExists(id))
		return "";
	// Kept as a string of its own, since the resource is released before the name is returned.
	const Common::String name = ResourceManager::fetchName(_vm->_resman->openResource(id));
	_vm->_resman->releaseResource(id);
	return name;
}

int32 Logic::fnPlayCredits(int32 *) {
	// The demo ends where the full game rolls its credits.
	if (getVar(DEMO)) {
		_vm->requestQuit();
		return IR_STOP;
	}
	_vm->_screen->runCredits();
	return IR_CONT;
}

} // End of namespace Sword2
