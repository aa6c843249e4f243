/*
 * Gives the byte code the functions it can call. Two tables, one for each game, turn a function
 * number into a method and its name; setupScriptFunctions selects the one for the running game,
 * and endsSliceAfterCall tells which numbers start a scene change. The methods defined here pop
 * what they need from the calling thread's stack, where nArgs is the number of arguments passed.
 * Some change the scene or the panel, while others only discard their arguments or write them to
 * the debug output.
 */
#include "engines/saga/script.h"

#include "common/debug.h"
#include "engines/saga/animation.h"
#include "engines/saga/interface.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

#include <stdio.h>
#include <string.h>

namespace Saga {

namespace {

// Where a stub's line of arguments is cut.
const int kStubTextMax = 255;

// Script functions that start a scene change: the change stops the scene's
// threads, so the calling thread's slice must end with the call.
struct SceneChangingFunction {
	// Both fields have to match, because the same number can mean different functions in the two
	// games.
	int gameType;
	// The row in that game's function table, counted from 0. It has to be changed here too if the
	// function ever moves to another row.
	int functionNumber;
};

// Function 16 changes the scene in both games and so needs a row for each. Function 94 exists only
// in the second game, as the first game's table ends at 77. A new function that calls changeScene
// needs a row here as well, or its thread's slice would go on after the call.
const SceneChangingFunction kSceneChangingFunctions[] = {
	{ kGameTypeFirst, 16 },   // sfScriptGotoScene
	{ kGameTypeSecond, 16 },  // sfScriptGotoScene
	{ kGameTypeSecond, 94 },  // sfVsetTrack
};

} // End of anonymous namespace

// The byte code names its functions by their row in these tables. A row
// without a function belongs to a part of the engine this build lacks.
const Script::ScriptFunctionEntry Script::kFirstGameScriptFunctions[] = {
	{ &Script::sfPutString, "sfPutString" }, // 0
	{ &Script::sfWait, "sfWait" }, // 1
	{ &Script::sfTakeObject, "sfTakeObject" }, // 2
	{ &Script::sfIsCarried, "sfIsCarried" }, // 3
	{ &Script::sfStatusBar, "sfStatusBar" }, // 4
	{ &Script::sfMainMode, "sfMainMode" }, // 5
	{ &Script::sfScriptWalkTo, "sfScriptWalkTo" }, // 6
	{ &Script::sfScriptDoAction, "sfScriptDoAction" }, // 7
	{ &Script::sfSetActorFacing, "sfSetActorFacing" }, // 8
	{ &Script::sfStartBgdAnim, "sfStartBgdAnim" }, // 9
	{ &Script::sfStopBgdAnim, "sfStopBgdAnim" }, // 10
	{ &Script::sfLockUser, "sfLockUser" }, // 11
	{ &Script::sfPreDialog, "sfPreDialog" }, // 12
	{ &Script::sfKillActorThreads, "sfKillActorThreads" }, // 13
	{ &Script::sfFaceTowards, "sfFaceTowards" }, // 14
	{ &Script::sfSetFollower, "sfSetFollower" }, // 15
	{ &Script::sfScriptGotoScene, "sfScriptGotoScene" }, // 16
	{ &Script::sfSetObjImage, "sfSetObjImage" }, // 17
	{ &Script::sfSetObjName, "sfSetObjName" }, // 18
	{ &Script::sfGetObjImage, "sfGetObjImage" }, // 19
	{ &Script::sfGetNumber, "sfGetNumber" }, // 20
	{ &Script::sfScriptOpenDoor, "sfScriptOpenDoor" }, // 21
	{ &Script::sfScriptCloseDoor, "sfScriptCloseDoor" }, // 22
	{ &Script::sfSetBgdAnimSpeed, "sfSetBgdAnimSpeed" }, // 23
	{ &Script::SF_cycleColors, "SF_cycleColors" }, // 24
	{ &Script::sfDoCenterActor, "sfDoCenterActor" }, // 25
	{ &Script::sfStartBgdAnimSpeed, "sfStartBgdAnimSpeed" }, // 26
	{ &Script::sfScriptWalkToAsync, "sfScriptWalkToAsync" }, // 27
	{ &Script::sfEnableZone, "sfEnableZone" }, // 28
	{ &Script::sfSetActorState, "sfSetActorState" }, // 29
	{ &Script::sfScriptMoveTo, "sfScriptMoveTo" }, // 30
	{ &Script::sfSceneEq, "sfSceneEq" }, // 31
	{ &Script::sfDropObject, "sfDropObject" }, // 32
	{ &Script::sfFinishBgdAnim, "sfFinishBgdAnim" }, // 33
	{ &Script::sfSwapActors, "sfSwapActors" }, // 34
	{ &Script::sfSimulSpeech, "sfSimulSpeech" }, // 35
	{ &Script::sfScriptWalk, "sfScriptWalk" }, // 36
	{ &Script::sfCycleFrames, "sfCycleFrames" }, // 37
	{ &Script::sfSetFrame, "sfSetFrame" }, // 38
	{ &Script::sfSetPortrait, "sfSetPortrait" }, // 39
	{ &Script::sfSetProtagPortrait, "sfSetProtagPortrait" }, // 40
	{ &Script::sfChainBgdAnim, "sfChainBgdAnim" }, // 41
	{ &Script::sfScriptSpecialWalk, "sfScriptSpecialWalk" }, // 42
	{ &Script::sfPlaceActor, "sfPlaceActor" }, // 43
	{ &Script::sfCheckUserInterrupt, "sfCheckUserInterrupt" }, // 44
	{ &Script::sfScriptWalkRelative, "sfScriptWalkRelative" }, // 45
	{ &Script::sfScriptMoveRelative, "sfScriptMoveRelative" }, // 46
	{ &Script::sfSimulSpeech2, "sfSimulSpeech2" }, // 47
	{ &Script::sfPlacard, "sfPlacard" }, // 48
	{ &Script::sfPlacardOff, "sfPlacardOff" }, // 49
	{ &Script::sfSetProtagState, "sfSetProtagState" }, // 50
	{ &Script::sfResumeBgdAnim, "sfResumeBgdAnim" }, // 51
	{ &Script::sfThrowActor, "sfThrowActor" }, // 52
	{ &Script::sfWaitWalk, "sfWaitWalk" }, // 53
	{ &Script::sfScriptSceneID, "sfScriptSceneID" }, // 54
	{ &Script::sfChangeActorScene, "sfChangeActorScene" }, // 55
	{ &Script::sfScriptClimb, "sfScriptClimb" }, // 56
	{ &Script::sfSetDoorState, "sfSetDoorState" }, // 57
	{ &Script::sfSetActorZ, "sfSetActorZ" }, // 58
	{ &Script::sfScriptText, "sfScriptText" }, // 59
	{ &Script::sfGetActorX, "sfGetActorX" }, // 60
	{ &Script::sfGetActorY, "sfGetActorY" }, // 61
	{ &Script::sfEraseDelta, "sfEraseDelta" }, // 62
	{ &Script::sfPlayMusic, "sfPlayMusic" }, // 63
	{ &Script::sfPickClimbOutPos, "sfPickClimbOutPos" }, // 64
	{ &Script::sfTossRif, "sfTossRif" }, // 65
	{ &Script::sfShowControls, "sfShowControls" }, // 66
	{ &Script::sfShowMap, "sfShowMap" }, // 67
	{ &Script::sfPuzzleWon, "sfPuzzleWon" }, // 68
	{ &Script::sfEnableEscape, "sfEnableEscape" }, // 69
	{ &Script::sfPlaySound, "sfPlaySound" }, // 70
	{ &Script::sfPlayLoopedSound, "sfPlayLoopedSound" }, // 71
	{ &Script::sfGetDeltaFrame, "sfGetDeltaFrame" }, // 72
	{ &Script::sfNotInThisGame, "sfNotInThisGame" }, // 73
	{ &Script::sfNotInThisGame, "sfNotInThisGame" }, // 74
	{ &Script::sfRand, "sfRand" }, // 75
	{ &Script::sfFadeMusic, "sfFadeMusic" }, // 76
	{ &Script::sfPlayVoice, "sfPlayVoice" }, // 77
};

// Up to row 63 this table differs from the first game's only in rows 0, 11, 48 and 49. From row 64
// on the numbering parts: sfRand is 75 there and 71 here, sfPlaySound 70 there and 66 here. Rows
// can therefore not be copied across by number. A row must never be inserted or removed in the
// middle, since each later function would answer to the wrong number; sfNull fills the places that
// do nothing.
const Script::ScriptFunctionEntry Script::kSecondGameScriptFunctions[] = {
	{ &Script::sfNull, "sfNull" }, // 0
	{ &Script::sfWait, "sfWait" }, // 1
	{ &Script::sfTakeObject, "sfTakeObject" }, // 2
	{ &Script::sfIsCarried, "sfIsCarried" }, // 3
	{ &Script::sfStatusBar, "sfStatusBar" }, // 4
	{ &Script::sfMainMode, "sfMainMode" }, // 5
	{ &Script::sfScriptWalkTo, "sfScriptWalkTo" }, // 6
	{ &Script::sfScriptDoAction, "sfScriptDoAction" }, // 7
	{ &Script::sfSetActorFacing, "sfSetActorFacing" }, // 8
	{ &Script::sfStartBgdAnim, "sfStartBgdAnim" }, // 9
	{ &Script::sfStopBgdAnim, "sfStopBgdAnim" }, // 10
	{ &Script::sfNull, "sfNull" }, // 11
	{ &Script::sfPreDialog, "sfPreDialog" }, // 12
	{ &Script::sfKillActorThreads, "sfKillActorThreads" }, // 13
	{ &Script::sfFaceTowards, "sfFaceTowards" }, // 14
	{ &Script::sfSetFollower, "sfSetFollower" }, // 15
	{ &Script::sfScriptGotoScene, "sfScriptGotoScene" }, // 16
	{ &Script::sfSetObjImage, "sfSetObjImage" }, // 17
	{ &Script::sfSetObjName, "sfSetObjName" }, // 18
	{ &Script::sfGetObjImage, "sfGetObjImage" }, // 19
	{ &Script::sfGetNumber, "sfGetNumber" }, // 20
	{ &Script::sfScriptOpenDoor, "sfScriptOpenDoor" }, // 21
	{ &Script::sfScriptCloseDoor, "sfScriptCloseDoor" }, // 22
	{ &Script::sfSetBgdAnimSpeed, "sfSetBgdAnimSpeed" }, // 23
	{ &Script::SF_cycleColors, "SF_cycleColors" }, // 24
	{ &Script::sfDoCenterActor, "sfDoCenterActor" }, // 25
	{ &Script::sfStartBgdAnimSpeed, "sfStartBgdAnimSpeed" }, // 26
	{ &Script::sfScriptWalkToAsync, "sfScriptWalkToAsync" }, // 27
	{ &Script::sfEnableZone, "sfEnableZone" }, // 28
	{ &Script::sfSetActorState, "sfSetActorState" }, // 29
	{ &Script::sfScriptMoveTo, "sfScriptMoveTo" }, // 30
	{ &Script::sfSceneEq, "sfSceneEq" }, // 31
	{ &Script::sfDropObject, "sfDropObject" }, // 32
	{ &Script::sfFinishBgdAnim, "sfFinishBgdAnim" }, // 33
	{ &Script::sfSwapActors, "sfSwapActors" }, // 34
	{ &Script::sfSimulSpeech, "sfSimulSpeech" }, // 35
	{ &Script::sfScriptWalk, "sfScriptWalk" }, // 36
	{ &Script::sfCycleFrames, "sfCycleFrames" }, // 37
	{ &Script::sfSetFrame, "sfSetFrame" }, // 38
	{ &Script::sfSetPortrait, "sfSetPortrait" }, // 39
	{ &Script::sfSetProtagPortrait, "sfSetProtagPortrait" }, // 40
	{ &Script::sfChainBgdAnim, "sfChainBgdAnim" }, // 41
	{ &Script::sfScriptSpecialWalk, "sfScriptSpecialWalk" }, // 42
	{ &Script::sfPlaceActor, "sfPlaceActor" }, // 43
	{ &Script::sfCheckUserInterrupt, "sfCheckUserInterrupt" }, // 44
	{ &Script::sfScriptWalkRelative, "sfScriptWalkRelative" }, // 45
	{ &Script::sfScriptMoveRelative, "sfScriptMoveRelative" }, // 46
	{ &Script::sfSimulSpeech2, "sfSimulSpeech2" }, // 47
	{ &Script::sfPsychicProfile, "sfPsychicProfile" }, // 48
	{ &Script::sfPsychicProfileOff, "sfPsychicProfileOff" }, // 49
	{ &Script::sfSetProtagState, "sfSetProtagState" }, // 50
	{ &Script::sfResumeBgdAnim, "sfResumeBgdAnim" }, // 51
	{ &Script::sfThrowActor, "sfThrowActor" }, // 52
	{ &Script::sfWaitWalk, "sfWaitWalk" }, // 53
	{ &Script::sfScriptSceneID, "sfScriptSceneID" }, // 54
	{ &Script::sfChangeActorScene, "sfChangeActorScene" }, // 55
	{ &Script::sfScriptClimb, "sfScriptClimb" }, // 56
	{ &Script::sfSetDoorState, "sfSetDoorState" }, // 57
	{ &Script::sfSetActorZ, "sfSetActorZ" }, // 58
	{ &Script::sfScriptText, "sfScriptText" }, // 59
	{ &Script::sfGetActorX, "sfGetActorX" }, // 60
	{ &Script::sfGetActorY, "sfGetActorY" }, // 61
	{ &Script::sfEraseDelta, "sfEraseDelta" }, // 62
	{ &Script::sfPlayMusic, "sfPlayMusic" }, // 63
	{ &Script::sfNull, "sfNull" }, // 64
	{ &Script::sfEnableEscape, "sfEnableEscape" }, // 65
	{ &Script::sfPlaySound, "sfPlaySound" }, // 66
	{ &Script::sfPlayLoopedSound, "sfPlayLoopedSound" }, // 67
	{ &Script::sfGetDeltaFrame, "sfGetDeltaFrame" }, // 68
	{ &Script::sfNull, "sfNull" }, // 69
	{ &Script::sfNull, "sfNull" }, // 70
	{ &Script::sfRand, "sfRand" }, // 71
	{ &Script::sfFadeMusic, "sfFadeMusic" }, // 72
	{ &Script::sfNull, "sfNull" }, // 73
	{ &Script::sfSetChapterPoints, "sfSetChapterPoints" }, // 74
	{ &Script::sfSetPortraitBgColor, "sfSetPortraitBgColor" }, // 75
	{ &Script::sfScriptStartCutAway, "sfScriptStartCutAway" }, // 76
	{ &Script::sfReturnFromCutAway, "sfReturnFromCutAway" }, // 77
	{ &Script::sfEndCutAway, "sfEndCutAway" }, // 78
	{ &Script::sfGetMouseClicks, "sfGetMouseClicks" }, // 79
	{ &Script::sfResetMouseClicks, "sfResetMouseClicks" }, // 80
	{ &Script::sfWaitFrames, "sfWaitFrames" }, // 81
	{ &Script::sfScriptFade, "sfScriptFade" }, // 82
	{ &Script::sfScriptStartVideo, "sfScriptStartVideo" }, // 83
	{ &Script::sfScriptReturnFromVideo, "sfScriptReturnFromVideo" }, // 84
	{ &Script::sfScriptEndVideo, "sfScriptEndVideo" }, // 85
	{ &Script::sfSetActorZ, "sfSetActorZ" }, // 86
	{ &Script::sf87, "sf87" }, // 87
	{ &Script::sf88, "sf88" }, // 88
	{ &Script::sf89, "sf89" }, // 89
	{ &Script::sfVstopFX, "sfVstopFX" }, // 90
	{ &Script::sfVstopLoopedFX, "sfVstopLoopedFX" }, // 91
	{ &Script::sfNull, "sfNull" }, // 92
	{ &Script::sfDemoIsInteractive, "sfDemoIsInteractive" }, // 93
	{ &Script::sfVsetTrack, "sfVsetTrack" }, // 94
	{ &Script::sfGetPoints, "sfGetPoints" }, // 95
	{ &Script::sfSetGlobalFlag, "sfSetGlobalFlag" }, // 96
	{ &Script::sfClearGlobalFlag, "sfClearGlobalFlag" }, // 97
	{ &Script::sfTestGlobalFlag, "sfTestGlobalFlag" }, // 98
	{ &Script::sfSetPoints, "sfSetPoints" }, // 99
	{ &Script::sfSetSpeechBox, "sfSetSpeechBox" }, // 100
	{ &Script::sfDebugShowData, "sfDebugShowData" }, // 101
	{ &Script::sfWaitFramesEsc, "sfWaitFramesEsc" }, // 102
	{ &Script::sf103, "sf103" }, // 103
	{ &Script::sfDisableAbortSpeeches, "sfDisableAbortSpeeches" }, // 104
};

// Has to run before a function number is looked up, because it sets both the table and the limit
// for such numbers. Every game type other than the second gets the first game's table.
void Script::setupScriptFunctions() {
	if (_vm->getGameType() == kGameTypeSecond) {
		_scriptFunctionsList = kSecondGameScriptFunctions;
		// The count is taken from the array itself, as the size can no longer be read through the
		// list pointer. It must come from the same table as the list: 105 rows here make 0 to 104
		// the valid numbers.
		_scriptFunctionsCount = ARRAYSIZE(kSecondGameScriptFunctions);
	} else {
		_scriptFunctionsList = kFirstGameScriptFunctions;
		// With 78 rows, the valid numbers are 0 to 77.
		_scriptFunctionsCount = ARRAYSIZE(kFirstGameScriptFunctions);
	}
}

// Only answers the question; ending the slice is left to the caller. The number is the table row,
// not an address in the byte code.
bool Script::endsSliceAfterCall(int functionNumber) const {
	for (const SceneChangingFunction &row : kSceneChangingFunctions) {
		// Number 94 in the first game matches no row: the number fits the last one, but the game
		// type does not.
		if (row.gameType == _vm->getGameType() && row.functionNumber == functionNumber)
			return true;
	}
	return false;
}

// Pops all the arguments and writes them in the order they come off the stack, so a call with 5 on
// top of 7 reads "STUB: name(5, 7)". The thread is changed by this, which means a function that
// calls it must not pop the same arguments again.
void Script::logStub(const char *name, ScriptThread *thread, int nArgs) {
	char text[kStubTextMax + 1];
	// snprintf returns the length the full text would have had, not what fitted, so length can
	// grow past the buffer.
	int length = snprintf(text, sizeof(text), "STUB: %s(", name);
	for (int i = 0; i < nArgs; i++) {
		// Popped outside the length check, so that arguments which no longer fit in the line are
		// still taken off the stack.
		const int16 argument = thread->pop();
		// Keeps the write position inside the buffer and the remaining size above zero. At length
		// 254 two bytes are left, enough for one character and the terminator; if the argument
		// needed three characters, length becomes 257 and nothing more is appended.
		if (length < kStubTextMax)
			length += snprintf(text + length, sizeof(text) - length, i ? ", %d" : "%d", argument);
	}
	// The closing bracket is added here rather than in the buffer, so it appears even when the
	// arguments were cut.
	debug(0, "%s)", text);
}

// For numbers that have no effect in the second game. It takes the arguments off the stack and
// leaves the thread otherwise as it was, without any message.
void Script::sfNull(ScriptThread *thread, int nArgs, bool &) {
	for (int i = 0; i < nArgs; i++)
		thread->pop();
}

// Holds rows 73 and 74 of the first game's table, which keeps sfRand at 75 and the rows after it
// in place. Unlike sfNull it reports the call.
void Script::sfNotInThisGame(ScriptThread *thread, int nArgs, bool &) {
	// Its byte code never calls these rows; a call means damaged data.
	warning("Script function called that this game does not have (%d arguments)", nArgs);
	// The arguments are dropped even so, and the script carries on after the warning.
	for (int i = 0; i < nArgs; i++)
		thread->pop();
}

namespace {

// The one scene the first game enters with a fade.
const int16 kFadedInScene = 295;

} // End of anonymous namespace

// Leaves the current scene for another one, or ends the game if the scene number is negative.
// Everything needed from the thread is popped before changeScene, since that call stops the
// scene's threads, possibly this one too.
void Script::sfScriptGotoScene(ScriptThread *thread, int nArgs, bool &) {
	// The scene number lies on top of the stack with the entrance below it, so these two lines
	// cannot change places.
	const int16 sceneNumber = thread->pop();
	const int16 entrance = thread->pop();
	if (sceneNumber < 0) {
		// Only raises a flag. The return keeps the negative number from reaching changeScene.
		_vm->_quit = true;
		return;
	}
	if (_vm->getGameType() == kGameTypeSecond) {
		warning("FIXME: implement sfScriptGotoScene differences for ZIRE");
		_vm->_anim->clearCutaway();
	}
	// A conversation belongs to the scene being left, so its panel is closed before the change.
	// Other panel modes are kept as they are.
	if (_vm->_interface->getMode() == kPanelConverse)
		_vm->_interface->setMode(kPanelMain);
	// Scene 295 is entered with a fade, any other number without one. The test does not look at
	// the game type, so it holds for both tables.
	_vm->_scene->changeScene(sceneNumber, entrance, sceneNumber == kFadedInScene ? kTransitionFade : kTransitionNoFade);
	// The sentence built in the old scene names its objects, which the new
	// scene does not have.
	setVerb(getVerbType(kVerbNone));
	// Both slots are emptied before showVerbText, which would otherwise look up the names of the
	// old objects for the status line.
	_pointedObjects[0] = 0;
	_pointedObjects[1] = 0;
	showVerbText(-1);
}

// Changes chapter and scene in one step, with a fade whatever the scene. Unlike sfScriptGotoScene
// it leaves the panel mode and the sentence alone and gives negative scene numbers no special
// meaning.
void Script::sfVsetTrack(ScriptThread *thread, int nArgs, bool &) {
	// The chapter comes off the stack first but goes to changeScene last: popping 2, 30 and 5
	// enters scene 30 by entrance 5 in chapter 2.
	const int16 chapter = thread->pop();
	const int16 sceneNumber = thread->pop();
	const int16 entrance = thread->pop();
	debug(2, "sfVsetTrrack(%d, %d, %d)", chapter, sceneNumber, entrance);
	_vm->_scene->changeScene(sceneNumber, entrance, kTransitionFade, chapter);
}

// Reached only through row 67 of the first game's table. It takes nothing from the stack, and
// switching the panel mode is all it does.
void Script::sfShowMap(ScriptThread *thread, int nArgs, bool &) {
	_vm->_interface->setMode(kPanelMap);
}

// Sits at row 24 of both tables, so either game can reach it.
void Script::SF_cycleColors(ScriptThread *thread, int nArgs, bool &) {
	// Logged first because error does not return: the arguments are in the debug output before the
	// game ends.
	logStub("SF_cycleColors", thread, nArgs);
	error("The game called SF_cycleColors, which this version does not carry out: please report where it happened");
}

// Each function from here on passes its own name to logStub, which pops the arguments and prints
// them, and then returns to the script. They appear only in the second game's table. The name is a
// plain string, so it has to be changed along with the function and its table row.
void Script::sfPsychicProfile(ScriptThread *thread, int nArgs, bool &) { logStub("sfPsychicProfile", thread, nArgs); }
void Script::sfPsychicProfileOff(ScriptThread *thread, int nArgs, bool &) { logStub("sfPsychicProfileOff", thread, nArgs); }
void Script::sfGetMouseClicks(ScriptThread *thread, int nArgs, bool &) { logStub("sfGetMouseClicks", thread, nArgs); }
void Script::sfResetMouseClicks(ScriptThread *thread, int nArgs, bool &) { logStub("sfResetMouseClicks", thread, nArgs); }
void Script::sfWaitFrames(ScriptThread *thread, int nArgs, bool &) { logStub("sfWaitFrames", thread, nArgs); }
void Script::sfScriptFade(ScriptThread *thread, int nArgs, bool &) { logStub("sfScriptFade", thread, nArgs); }
void Script::sfScriptStartVideo(ScriptThread *thread, int nArgs, bool &) { logStub("sfScriptStartVideo", thread, nArgs); }
void Script::sfScriptReturnFromVideo(ScriptThread *thread, int nArgs, bool &) { logStub("sfScriptReturnFromVideo", thread, nArgs); }
void Script::sfScriptEndVideo(ScriptThread *thread, int nArgs, bool &) { logStub("sfScriptEndVideo", thread, nArgs); }
// This function and the three below are named after their row numbers, so sf87 has to stay at row
// 87 and sf103 at row 103 for the names to hold.
void Script::sf87(ScriptThread *thread, int nArgs, bool &) { logStub("sf87", thread, nArgs); }
void Script::sf88(ScriptThread *thread, int nArgs, bool &) { logStub("sf88", thread, nArgs); }
void Script::sf89(ScriptThread *thread, int nArgs, bool &) { logStub("sf89", thread, nArgs); }
void Script::sf103(ScriptThread *thread, int nArgs, bool &) { logStub("sf103", thread, nArgs); }

} // End of namespace Saga
