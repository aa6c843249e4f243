#ifndef SWORD2_LOGIC_H
#define SWORD2_LOGIC_H

#include "common/str.h"
#include "common/types.h"

namespace Sword2 {

class Router;
class Sword2Engine;

// What a script function answers in its low 3 bits; the other bits are a
// value for the script.
enum ContinuationCode {
	IR_STOP = 0,
	IR_CONT = 1,
	IR_TERMINATE = 2,
	IR_REPEAT = 3,
	IR_GOSUB = 4
};

// What a run of the interpreter answers.
enum ScriptResult {
	SCRIPT_YIELDED = 0,
	SCRIPT_ENDED = 1,
	SCRIPT_HUB_CHANGED = 2,
	SCRIPT_TERMINATED = 3
};

enum {
	OBJECT_KILL_LIST_SIZE = 50,
	MAX_EVENTS = 10,
	MAX_SYNCS = 10,
	MAX_SEQUENCE_TEXT_LINES = 15,
	SCRIPT_STACK_SIZE = 10,
	SCRIPT_MARKER = 12345678
};

// The run list index that ends a session at the next object.
const uint32 END_OF_SESSION = 0xffffffff;

// Script functions the engine itself calls by number.
enum {
	FN_ADD_HUMAN = 38,
	NUM_SCRIPT_FUNCTIONS = 118,
	// No script function takes more.
	MAX_FUNCTION_ARGS = 16
};

struct EventUnit {
	uint32 id;
	uint32 interact_id;
};

struct SyncUnit {
	uint32 id;
	uint32 sync;
};

struct SequenceTextInfo {
	uint32 textNumber;
	uint16 startFrame;
	uint16 endFrame;
};

// A loaded resource and its length, for the interpreter's bounds.
struct ScriptResource {
	byte *data;
	uint32 size;
};

class Logic {
public:
	typedef int32 (Logic::*OpcodeProc)(int32 *);
	struct OpcodeEntry {
		OpcodeProc proc;
		const char *desc;
	};

	explicit Logic(Sword2Engine *vm);
	~Logic();

	int processSession();
	uint32 currentRunList() const { return _runList; }
	void changeSession(uint32 runList);
	void clearKillList() { _kills = 0; }
	uint32 killCount() const { return _kills; }

	void callScript(uint32 key);
	void jumpScript(uint32 key);
	void jumpScriptAtLevelOne(uint32 key);

	// The global variables live in resource 1, after its header.
	void setScriptVars(byte *vars, uint32 count) {
		_scriptVars = vars;
		_numScriptVars = count;
	}
	uint32 numScriptVars() const { return _numScriptVars; }
	int32 getVar(uint32 n) const;
	void setVar(uint32 n, int32 value);

	int executeScript(const ScriptResource &script, const ScriptResource &object, byte *resumeCell);
	// How many instructions a script runs without yielding before it ends
	// the game as caught in a loop of its own (a million unless set).
	static void setInstructionsPerRun(uint32 count);
	int runScriptAt(const ScriptResource &script, const ScriptResource &object, uint32 offset);
	int runScriptResource(uint32 scriptRes, uint32 offset);
	int runScriptOnObject(uint32 scriptRes, uint32 objectRes, uint32 offset);

	// Events and syncs between objects.
	void sendEvent(uint32 id, uint32 interact_id);
	void queuePlayerAction(uint32 id, uint32 resource);
	void startEvent();
	void clearOneEvent(uint32 id);
	void clearEventsFor(uint32 id);
	int eventCount() const;
	int eventWaiting() const;
	void postSync(uint32 id, uint32 sync);
	int findSync() const;
	void clearSyncsFor(uint32 id);
	const EventUnit &event(int n) const { return _events[n]; }
	const SyncUnit &sync(int n) const { return _syncs[n]; }

	int numOpcodes() const { return _numOpcodes; }
	// Runs script function number with the count arguments at params.
	int32 callFunction(int number, const int32 *params, int count);
	const OpcodeEntry &opcode(int n) const { return _opcodes[n]; }

	Router *_routeFinder;
	const byte *playerMega() const { return _playerMega; }
	// The player's records that a saved game carries.
	void copySaveAreas(byte *logic, byte *graphic, byte *mega) const;
	void restoreSaveAreas(const byte *logic, const byte *graphic, const byte *mega);
	const byte *saveMega() const { return _saveMega; }

	// Sessions and script levels.
	int32 fnSetSession(int32 *params);
	int32 fnEndSession(int32 *params);
	int32 fnGosub(int32 *params);
	int32 fnNewScript(int32 *params);
	int32 fnInteract(int32 *params);
	int32 fnTotalRestart(int32 *params);
	// Values, start points, memory.
	int32 fnNoOperation(int32 *params);
	int32 fnRandom(int32 *params);
	int32 fnRegisterStartPoint(int32 *params);
	int32 fnAddToKillList(int32 *params);
	int32 fnPreLoad(int32 *params);
	int32 fnResetGlobals(int32 *params);
	// Events.
	int32 fnSendEvent(int32 *params);
	int32 fnSetPlayerActionEvent(int32 *params);
	int32 fnCheckEventWaiting(int32 *params);
	int32 fnStartEvent(int32 *params);
	int32 fnCheckForEvent(int32 *params);
	int32 fnPauseForEvent(int32 *params);
	int32 fnClearEvent(int32 *params);
	// Syncs.
	int32 fnSendSync(int32 *params);
	int32 fnGetSync(int32 *params);
	int32 fnWaitSync(int32 *params);
	// Waiting.
	int32 fnPause(int32 *params);
	int32 fnRandomPause(int32 *params);
	int32 fnWeWait(int32 *params);
	int32 fnTimedWait(int32 *params);
	int32 fnTheyDo(int32 *params);
	int32 fnTheyDoWeWait(int32 *params);
	// Player state.
	int32 fnPassPlayerSaveData(int32 *params);
	int32 fnGetPlayerSaveData(int32 *params);
	// Sprites, frames and mega data.
	int32 fnNoSprite(int32 *params);
	int32 fnBackPar0Sprite(int32 *params);
	int32 fnBackPar1Sprite(int32 *params);
	int32 fnBackSprite(int32 *params);
	int32 fnSortSprite(int32 *params);
	int32 fnForeSprite(int32 *params);
	int32 fnForePar0Sprite(int32 *params);
	int32 fnForePar1Sprite(int32 *params);
	int32 fnShadedSprite(int32 *params);
	int32 fnUnshadedSprite(int32 *params);
	int32 fnRegisterFrame(int32 *params);
	int32 fnSetFrame(int32 *params);
	int32 fnChangeShadows(int32 *params);
	int32 fnStandAt(int32 *params);
	int32 fnStand(int32 *params);
	int32 fnSetStandbyCoords(int32 *params);
	int32 fnWalk(int32 *params);
	int32 fnWalkToAnim(int32 *params);
	int32 fnTurn(int32 *params);
	int32 fnFaceXY(int32 *params);
	int32 fnFaceMega(int32 *params);
	int32 fnWalkToTalkToMega(int32 *params);
	int32 fnStandAfterAnim(int32 *params);
	int32 fnStandAtAnim(int32 *params);
	int32 fnAnim(int32 *params);
	int32 fnReverseAnim(int32 *params);
	int32 fnMegaTableAnim(int32 *params);
	int32 fnReverseMegaTableAnim(int32 *params);
	int32 fnSetScaling(int32 *params);
	int32 fnSetValue(int32 *params);
	int32 fnPassMega(int32 *params);
	int32 fnUpdatePlayerStats(int32 *params);
	int32 fnAddWalkGrid(int32 *params);
	int32 fnRemoveWalkGrid(int32 *params);
	int32 fnPassGraph(int32 *params);
	int32 fnSetWalkGrid(int32 *params);
	int32 fnRegisterWalkGrid(int32 *params);
	// Menus, the pointer and conversations.
	int32 fnAddMenuObject(int32 *params);
	int32 fnAddSubject(int32 *params);
	int32 fnRegisterMouse(int32 *params);
	int32 fnRegisterPointerText(int32 *params);
	int32 fnInitFloorMouse(int32 *params);
	int32 fnSetScrollLeftMouse(int32 *params);
	int32 fnSetScrollRightMouse(int32 *params);
	int32 fnNoHuman(int32 *params);
	int32 fnAddHuman(int32 *params);
	int32 fnRefreshInventory(int32 *params);
	int32 fnSetObjectHeld(int32 *params);
	int32 fnCheckPlayerActivity(int32 *params);
	int32 fnResetPlayerActivityDelay(int32 *params);
	int32 fnStartConversation(int32 *params);
	int32 fnEndConversation(int32 *params);
	int32 fnChoose(int32 *params);
	int32 fnRemoveChooser(int32 *params);
	int32 fnRequestSpeech(int32 *params);
	int32 fnDisplayMsg(int32 *params);
	// Speech.
	int32 fnISpeak(int32 *params);
	int32 fnSpeechProcess(int32 *params);
	// Effects and music.
	int32 fnPlayFx(int32 *params);
	int32 fnStopFx(int32 *params);
	int32 fnStopAllFx(int32 *params);
	int32 fnSetFxVolAndPan(int32 *params);
	int32 fnSetFxVol(int32 *params);
	int32 fnPlayMusic(int32 *params);
	int32 fnStopMusic(int32 *params);
	int32 fnCheckMusicPlaying(int32 *params);
	// Location, palette, scrolling and cutscene texts.
	int32 fnInitBackground(int32 *params);
	int32 fnSetPalette(int32 *params);
	int32 fnFadeDown(int32 *params);
	int32 fnFadeUp(int32 *params);
	int32 fnSetScrollCoordinate(int32 *params);
	int32 fnSetScrollSpeedNormal(int32 *params);
	int32 fnSetScrollSpeedSlow(int32 *params);
	int32 fnSmackerLeadIn(int32 *params);
	int32 fnSmackerLeadOut(int32 *params);
	int32 fnAddSequenceText(int32 *params);
	int32 fnPlaySequence(int32 *params);
	int32 fnPlayCredits(int32 *params);

private:
	void initScriptFunctions();
	// The structure of length bytes that a script argument points at.
	byte *decodeStructure(int32 value, uint32 length) const;
	// Runs script 5 of the target named by argument targetArg, which
	// reports whether it is free.
	int32 askTargetState(const int32 *params, int targetArg);
	void sendCommand(int32 target, const int32 *command);
	uint32 hubField(int offset) const;
	void setHubField(int offset, uint32 value);
	uint32 logicLevel() const;

	Sword2Engine *_vm;
	uint32 _killList[OBJECT_KILL_LIST_SIZE];
	uint32 _kills;
	uint32 _runList;
	uint32 _listIndex;
	byte *_curObjectHub;
	EventUnit _events[MAX_EVENTS];
	SyncUnit _syncs[MAX_SYNCS];
	byte *_scriptVars;
	uint32 _numScriptVars;

	byte _saveLogic[8];
	byte _saveGraphic[12];
	byte _saveMega[56];
	byte _playerMega[56];
	int32 setSpriteLayer(int32 graphicValue, uint32 layer);
	// Where the talker's text goes, and the text itself.
	void placeSpeechText(const int32 *params);
	void makeSpeechText(const int32 *params);
	// The resource name of the object whose script runs.
	Common::String runningObjectName();

	const OpcodeEntry *_opcodes;
	int _numOpcodes;

public:
	uint32 _movieLeadIn, _movieLeadOut;
	uint32 _sequenceTextLines;
	SequenceTextInfo _sequenceTexts[MAX_SEQUENCE_TEXT_LINES];
	int32 _speechCycles;
	uint32 _speechAnim, _speechAnimOnce;
	int32 _leftSkipDelay, _rightSkipDelay;
	int16 _speechTextX, _speechTextY;
	uint16 _spokenLine;
	uint32 _speechTextBlock;
	// One line is spoken at a time: whether its sample plays, and whether
	// its first cycle was let pass.
	bool _speechRunning;
	bool _cycleSkipped;
};

} // End of namespace Sword2

#endif
