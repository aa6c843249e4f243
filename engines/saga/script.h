/*
 * Declares the script interpreter: the modules that hold code, the threads that run it, and the
 * Script class that owns both. A thread carries its own stack, its position in the code and the
 * reason it sleeps, and reaches module code and shared variables through plain pointers. Script
 * steps a thread with runThread, where an opcode handler answers with an OpResult that says
 * whether to go on, end the pass or run the instruction again. Call opcodes reach the engine
 * through numbered script functions that share one signature. The same class keeps the sentence
 * the player builds from a verb and up to two objects.
 */
#ifndef SAGA_SCRIPT_H
#define SAGA_SCRIPT_H

#include "common/list.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"
#include "engines/saga/gfx.h"
#include "engines/saga/saga.h"

namespace Saga {

// Only pointers to these two types appear below, so the declarations are enough here.
struct ResourceContext;
struct TextListEntry;

// The engine's own verb kinds; the games number their verbs differently.
enum VerbTypes {
	// The values index the verb table in script.cpp, so a new kind needs a row at the same
	// position there and must come before kVerbTypesCount.
	kVerbNone = 0,
	kVerbWalkTo = 1,
	kVerbGive = 2,
	kVerbUse = 3,
	kVerbEnter = 4,
	kVerbLookAt = 5,
	kVerbPickUp = 6,
	kVerbOpen = 7,
	kVerbClose = 8,
	kVerbTalkTo = 9,
	kVerbWalkOnly = 10,
	kVerbLookOnly = 11,
	kVerbOptions = 12,
	kVerbTypesCount = 13
};

enum {
	// In bytes. The static areas of all modules loaded at one time must fit in it together;
	// loadModule raises an error when they do not.
	kScriptCommonBufferSize = 1024,
	// loadModuleBase refuses a module that announces more entry points than this.
	kScriptMaxEntryPoints = 5000
};

enum ThreadVarTypes {
	// These index ScriptThread::_threadVars, and kThreadVarMax is the length of that array.
	kThreadVarObject = 0,
	kThreadVarWithObject = 1,
	kThreadVarAction = 2,
	kThreadVarActor = 3,
	kThreadVarMax = 4
};

enum ThreadFlags {
	kTFlagNone = 0,
	// The flags are single bits and can be set together. kTFlagAsleep is a mask of all three, 1 +
	// 2 + 4 = 7, not a state of its own.
	kTFlagWaiting = 1,
	kTFlagFinished = 2,
	// The one flag that anyThreadRuns looks at: a thread that is waiting or finished but not
	// aborted still keeps the modules loaded.
	kTFlagAborted = 4,
	kTFlagAsleep = kTFlagWaiting | kTFlagFinished | kTFlagAborted
};

enum ThreadWaitTypes {
	// Kept in _waitKind, which has a meaning only while kTFlagWaiting is set. The values are not
	// consecutive, so they do not suit a table index.
	kWaitTypeNone = 0,
	kWaitTypeDelay = 1,
	kWaitTypeSpeech = 2,
	kWaitTypeDialogEnd = 3,
	kWaitTypeDialogBegin = 4,
	kWaitTypeWalk = 5,
	kWaitTypePlacard = 8,
	kWaitTypeStatusTextInput = 9,
	kWaitTypeWaitFrames = 10
};

// The byte before a variable's offset: where the offset counts from.
enum AddressTypes {
	kAddressCommon = 0,
	kAddressStatic = 1,
	kAddressModule = 2,
	kAddressStack = 3,
	kAddressThread = 4
};

enum {
	// Counted in 16-bit values, not bytes: the stack buffer takes 512 bytes.
	kThreadStackSize = 256,
	kThreadSliceInstructions = 8,
	kActorSpeechStringMax = 16,
	kRunToEndPasses = 40,
	// The conversation mode of the interface.
	kInterfaceModeConverse = 7
};

// Declared ahead because ScriptThread, which comes before the definition, points to one.
struct VoiceTable;

// The state of one running script. It declares no destructor, so deleting a thread frees none of
// the buffers, tables or objects it points to; they have to outlive its last instruction.
class ScriptThread {
public:
	ScriptThread();

	void push(int16 value);
	int16 pop();
	int16 stackTop() const;
	// The stack grows downwards, so the size rises as _stackTop falls: with a _stackSize of 256, a
	// _stackTop of 254 gives 0 and 250 gives 4. The two slots at the top end are not counted.
	int pushedSize() const { return _stackSize - _stackTop - 2; }

	// Adds the waiting bit and leaves the other flags alone. _sleepTime and _waitObject keep their
	// old values, so they may be read only for a wait kind that sets them.
	void wait(int waitType) {
		_flags |= kTFlagWaiting;
		_waitKind = waitType;
	}
	// The time is stored after wait, which does not touch it; calling this again on a waiting
	// thread replaces the remaining time.
	void waitDelay(uint32 sleepTime) {
		wait(kWaitTypeDelay);
		_sleepTime = sleepTime;
	}
	// Keeps the bare pointer to the object waited for, so the object must stay where it is for as
	// long as the pointer is used.
	void waitWalk(void *waitObject) {
		wait(kWaitTypeWalk);
		_waitObject = waitObject;
	}
	// True for any of the three flags, so a finished or aborted thread counts as asleep as well as
	// a waiting one.
	bool asleep() const { return (_flags & kTFlagAsleep) != 0; }

	// Stack positions index this array; lower positions hold the values pushed later.
	int16 _stackBuffer[kThreadStackSize];
	uint16 _stackSize;
	uint16 _stackTop;
	uint16 _frameIndex;
	int16 _threadVars[kThreadVarMax];
	// Points to code that the thread does not own. Unloading the modules while a thread can still
	// run would leave it pointing at freed memory, which is why unloadModulesWhenIdle waits.
	byte *_moduleBase;
	uint16 _moduleSize;
	byte *_commonBase;
	byte *_staticBase;
	// Bytes of the common buffer from _commonBase and from _staticBase.
	uint32 _commonSize;
	// Not the same quantity as Script::_staticSize, which counts the bytes handed out to modules.
	// A _staticBase that lies 100 bytes into the 1024-byte buffer leaves 924 here.
	uint32 _staticSize;
	VoiceTable *_voiceLUT;
	StringList *_strings;
	int _flags;
	int _waitKind;
	uint32 _sleepTime;
	void *_waitObject;
	// Script functions leave their result here instead of pushing it on the stack.
	int16 _returnValue;
	// Sixteen bits are enough, because a module's codeSize is a 16-bit number too.
	uint16 _instructionOffset;
	int32 _frameMark;
	// Unique among the threads of a run: a thread made where a freed one
	// lay is not taken for it.
	uint32 _serial;
};

// Handlers take it by reference only, so its definition is not needed here.
class CodeReader;

// Both offsets count bytes from the start of the module's code block, header included, and
// loadModuleBase has checked that they lie below codeSize.
struct ModuleEntryPoint {
	uint16 nameOffset;
	uint16 offset;
};

// An array of voice numbers on the heap. There is no destructor, so the owner must call freeMem,
// and a plain copy shares the same array.
struct VoiceTable {
	uint16 count;
	uint16 *voices;

	VoiceTable() : count(0), voices(0) {}
	void freeMem();
};

// One entry of the module table. The resource numbers are known from the start; the remaining
// fields are filled by loadModule and mean something only while isLoaded is true. Copying a loaded
// entry would give two holders of the same code and entries, so a fresh, empty one is all that is
// ever assigned in script.cpp.
struct ScriptModule {
	bool isLoaded;
	int32 codeResource;
	int32 textResource;
	int32 voiceResource;
	byte *code;
	uint16 codeSize;
	// Taken from the module's header: how many bytes of the common buffer its static variables
	// need.
	uint16 staticBytes;
	// A byte offset into the common buffer, given out at load time. It can differ after the
	// modules were unloaded and loaded in another order.
	int32 staticStart;
	uint16 entryTableOffset;
	uint16 entryCount;
	ModuleEntryPoint *entries;
	StringList texts;
	VoiceTable voices;

	// Leaves the entry in the state that freeMem also returns it to: not loaded, owning nothing,
	// with resource numbers of 0.
	ScriptModule()
		: isLoaded(false), codeResource(0), textResource(0), voiceResource(0), code(0), codeSize(0), staticBytes(0),
		  staticStart(0), entryTableOffset(0), entryCount(0), entries(0) {}
	void freeMem();
};

class Script {
public:
	// A script function pops its arguments, stores any result in the
	// thread's _returnValue, and sets stopParsing to run the same call
	// again the next time the thread runs.
	typedef void (Script::*ScriptFunctionType)(ScriptThread *thread, int nArgs, bool &stopParsing);
	// A null function is one this build does not carry yet.
	struct ScriptFunctionEntry {
		// Test this for null before calling through it.
		ScriptFunctionType function;
		const char *name;
	};
	// Reads the module table and the main strings at once, so the engine's resources and game type
	// must be available by then. No module is loaded yet.
	explicit Script(SagaEngine *vm);
	~Script();

	// The running game's number of a verb kind.
	int getVerbType(int verbType) const;
	// The verb line shows it once the interface exists.
	void setVerb(int verb) { _activeVerb = verb; }

	// The sentence the player builds: a click in the room, carrying it out,
	// dropping it.
	void clickPlayfield(const Common::Point &point, bool leftButton);
	// The sentence spans several calls, so its state lies in fields shared between them: the
	// verbs, the two pointed objects with their flags, and the queued copies.
	void performVerb();
	void clearPendingVerb();
	void trackPointer(const Common::Point &point);
	void refreshPointer();
	void commitObject(bool leftButton);
	void showVerbText(int colour);
	void setLeftVerb(int verb);
	void setRightVerb(int verb);
	// A verb button was chosen: the sentence starts over with it.
	void selectVerb(int verb);

	// Calling it for a loaded module does nothing, so it can be called before each use. An invalid
	// number is an error.
	void loadModule(int scriptModuleNumber);
	// Fills only the code, the entry points and the size of the static area; loadModule adds the
	// texts, the voices and the static start, and sets isLoaded.
	void loadModuleBase(ScriptModule &module, const byte *resourcePointer, size_t resourceLength);
	// Reads the numbers in the byte order of the script context, whichever table it fills.
	void loadVoiceLUT(VoiceTable &voiceTable, const byte *resourcePointer, size_t resourceLength);
	// Frees the code at once, without looking at the threads; with threads about, call
	// unloadModulesWhenIdle instead.
	void unloadModules();
	// A thread still running a module's code keeps the modules until the
	// last thread has gone.
	void unloadModulesWhenIdle();
	// True while a thread can still run module code.
	bool anyThreadRuns() const;

	// The thread belongs to Script, which keeps its threads in _threads and deletes those left
	// there in its destructor.
	ScriptThread *createThread(uint16 scriptModuleNumber, uint16 scriptEntryPointNumber);
	// Runs up to stepLimit instructions; true when no further thread may
	// run in this pass (the thread ended or the list may have changed).
	bool runThread(ScriptThread *thread, uint32 stepLimit);
	void scheduleThreads(uint32 msec);
	void runThreadsToEnd();
	void stopAllThreads();
	void wakeThreads(int waitType);
	void wakeThreadsOn(int waitType, void *waitObject);
	void wakeThreadsAfter(int waitType, uint32 sleepTime);
	void finishConversation(int replyNumber, int replyFlags, int16 flagNumber);

	void setupScriptFunctions();
	int scriptFunctionCount() const { return _scriptFunctionsCount; }
	// The number is not checked here, so it must lie from 0 up to scriptFunctionCount() - 1.
	const ScriptFunctionEntry &scriptFunction(int number) const { return _scriptFunctionsList[number]; }
	// Prints the call and its arguments, which it pops.
	void logStub(const char *name, ScriptThread *thread, int nArgs);

	// Gives the live list, not a copy: running or stopping threads can change it under a caller's
	// iterator.
	const Common::List<ScriptThread *> &threads() const { return _threads; }
	ScriptThread *talkThread() const { return _talkThread; }
	// Speeches running in the actor module; no thread speaks while one runs.
	int _activeSpeeches;

	int moduleCount() const { return _moduleCount; }
	// Neither checks the number nor loads the module; look at isLoaded before using its code,
	// texts or voices. The reference stays valid for the life of Script, as the table is never
	// resized.
	const ScriptModule &module(int number) const { return _moduleTable[number]; }
	// The bytes of the common buffer taken by the loaded modules; also the offset where the next
	// one loaded will start.
	int staticSize() const { return _staticSize; }
	// The variables every module shares, with the modules' static areas in it.
	byte *commonBuffer() { return _staticArea; }
	// The scene's texts were freed, the placard's with them: a later
	// sfPlacardOff has no text to take down.
	void forgetPlacardText() { _placardTextEntry = nullptr; }
	int commonBufferSize() const { return _commonBufferSize; }

	StringList _mainTexts;
	// Bytes per entry of the module table, 22 or 16, worked out from the length of that table.
	uint16 _moduleEntrySize;
	bool _skipSpeech;
	bool _skipAllowed;
	bool _haveFirstObject;
	bool _needSecondObject;
	// Element 0 belongs to the sentence's first object and element 1 to its second; _pointedFlags
	// runs in step with it.
	uint16 _pointedObjects[2];
	uint16 _pointedFlags[2];
	// This and the other verb fields hold numbers of the running game. Compare them with
	// getVerbType(kVerbOpen) and the like, never with a VerbTypes value directly.
	int32 _activeVerb;
	int32 _defaultVerb;
	int32 _leftVerb;
	int32 _rightVerb;
	uint16 _queuedObjects[2];
	int32 _queuedVerb;
	uint16 _hoverObject;
	// The excuse the protagonist says; the speech points into it.
	Common::String _excuseText;
	// Lies outside the module table: unloadModules leaves it alone and the destructor frees it.
	VoiceTable _chapterVoices;

	// What an opcode tells the instruction loop.
	enum OpResult {
		kOpNext,        // the instruction is done: go on or jump
		kOpNextEndPass, // the instruction is done, then runThread returns true
		kOpEndPass,     // runThread returns true; the instruction runs again
		kOpSleepAgain,  // runThread returns false; the instruction runs again
		kOpThreadGone   // the thread was freed during the instruction: runThread returns true at once
	};
	// Every handler must have exactly this signature, as the opcode table holds them all as
	// pointers to members.
	typedef OpResult (Script::*OpcodeHandler)(ScriptThread *thread, CodeReader &code);
	struct OpcodeRow {
		byte opcode;
		const char *name;
		OpcodeHandler handler;
	};

private:
	// Turns an address type and an offset into a pointer into one of the thread's memory areas.
	// The width is passed along because the whole value, not just its first byte, has to lie
	// inside the area.
	byte *variable(ScriptThread *thread, byte mode, int32 byteOffset, uint32 width);
	// Has no mode or offset parameter: both come from the instruction's own bytes, so the call
	// moves the reader on. writeVariable takes them already read.
	int16 readVariable(ScriptThread *thread, CodeReader &code);
	void writeVariable(ScriptThread *thread, byte mode, int16 offset, int16 value);
	bool readFlag(ScriptThread *thread, byte mode, int16 flagNumber);
	void writeFlag(ScriptThread *thread, byte mode, int16 flagNumber, bool value);
	// The delta is signed, so the same routine can count up or down.
	OpResult addToVariable(ScriptThread *thread, CodeReader &code, int16 delta);
	// A script function leaves its result in _returnValue; pushResult decides whether that value
	// also goes on the stack.
	OpResult callFunction(ScriptThread *thread, CodeReader &code, bool pushResult);
	// Tells whether a thread survived a call that may have freed it. The caller must save the
	// serial before that call, since afterwards the thread may no longer be read.
	bool isThreadListed(const ScriptThread *thread, uint32 serial) const;
	void updateObjectUnderPointer();
	// Where the room's hit zones are tested for a pointer position.
	Common::Point zoneTestPoint(const Common::Point &point) const;
	bool endsSliceAfterCall(int functionNumber) const;

	void highlightVerbs(int previous, int verb);
	// The functions from here on that take a thread, nArgs and stopParsing match
	// ScriptFunctionType, and the function tables depend on that. A function that sets stopParsing
	// is called again with the same arguments, so its side effects must bear repeating.
	void sfNull(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfNotInThisGame(ScriptThread *thread, int nArgs, bool &stopParsing);
	void SF_cycleColors(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPsychicProfile(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPsychicProfileOff(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetMouseClicks(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfResetMouseClicks(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfWaitFrames(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfWait(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfTakeObject(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfIsCarried(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfDropObject(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPickClimbOutPos(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfTossRif(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfStatusBar(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptDoAction(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPreDialog(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetObjImage(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetObjName(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetObjImage(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptOpenDoor(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptCloseDoor(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfEnableZone(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSceneEq(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptSceneID(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetDoorState(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfShowControls(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfShowMap(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfStartBgdAnim(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfStopBgdAnim(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetBgdAnimSpeed(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfStartBgdAnimSpeed(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfFinishBgdAnim(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfChainBgdAnim(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfCheckUserInterrupt(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfResumeBgdAnim(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptStartCutAway(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfReturnFromCutAway(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfEndCutAway(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlayMusic(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptGotoScene(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfVsetTrack(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptWalkTo(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptWalkToAsync(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptWalk(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptWalkRelative(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptSpecialWalk(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptMoveTo(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptMoveRelative(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetActorFacing(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfFaceTowards(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetFollower(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfDoCenterActor(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetActorState(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSwapActors(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfCycleFrames(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetFrame(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlaceActor(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetProtagState(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfThrowActor(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfWaitWalk(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfChangeActorScene(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptClimb(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetActorZ(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetActorX(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetActorY(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfKillActorThreads(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfLockUser(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfMainMode(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPuzzleWon(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfEnableEscape(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlaySound(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlayLoopedSound(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetDeltaFrame(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfRand(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfFadeMusic(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlayVoice(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfVstopFX(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfVstopLoopedFX(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfDemoIsInteractive(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetChapterPoints(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetPoints(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetGlobalFlag(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfClearGlobalFlag(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfTestGlobalFlag(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetPoints(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfWaitFramesEsc(ScriptThread *thread, int nArgs, bool &stopParsing);
	// Plays an effect of the effect table; a number outside it stops them all.
	void playEffect(int16 effect, bool loop);
	// The result is wider than the argument, because a scaled tick count may exceed 16 bits.
	static int32 ticksToMillis(int16 ticks);
	void sfScriptFade(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptStartVideo(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptReturnFromVideo(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptEndVideo(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sf87(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sf88(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sf89(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sf103(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPutString(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfGetNumber(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSimulSpeech(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSimulSpeech2(ScriptThread *thread, int nArgs, bool &stopParsing);
	// A helper with its own parameters, so it cannot stand in a function table itself; the name
	// tells it which script function it works for.
	void simultaneousSpeech(ScriptThread *thread, bool withFlags, const char *name);
	void sfSetPortrait(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetProtagPortrait(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetPortraitBgColor(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfSetSpeechBox(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfDebugShowData(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfDisableAbortSpeeches(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfScriptText(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfEraseDelta(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlacard(ScriptThread *thread, int nArgs, bool &stopParsing);
	void sfPlacardOff(ScriptThread *thread, int nArgs, bool &stopParsing);

	// Both tables are declared without a length, so _scriptFunctionsCount has to travel with the
	// pointer to the one in use.
	static const ScriptFunctionEntry kFirstGameScriptFunctions[];
	static const ScriptFunctionEntry kSecondGameScriptFunctions[];

	// Handlers take their operands from the code reader and the thread's stack. They must read
	// exactly the operand bytes of their instruction, or the next opcode would be fetched from the
	// wrong place.
	OpResult opNextBlock(ScriptThread *thread, CodeReader &code);
	OpResult opDup(ScriptThread *thread, CodeReader &code);
	OpResult opDrop(ScriptThread *thread, CodeReader &code);
	OpResult opZero(ScriptThread *thread, CodeReader &code);
	OpResult opOne(ScriptThread *thread, CodeReader &code);
	OpResult opConstint(ScriptThread *thread, CodeReader &code);
	OpResult opStrlit(ScriptThread *thread, CodeReader &code);
	OpResult opGetFlag(ScriptThread *thread, CodeReader &code);
	OpResult opGetInt(ScriptThread *thread, CodeReader &code);
	OpResult opPutFlag(ScriptThread *thread, CodeReader &code);
	OpResult opPutInt(ScriptThread *thread, CodeReader &code);
	OpResult opPutFlagV(ScriptThread *thread, CodeReader &code);
	OpResult opPutIntV(ScriptThread *thread, CodeReader &code);
	OpResult opCall(ScriptThread *thread, CodeReader &code);
	OpResult opCcall(ScriptThread *thread, CodeReader &code);
	OpResult opCcallV(ScriptThread *thread, CodeReader &code);
	OpResult opEnter(ScriptThread *thread, CodeReader &code);
	OpResult opReturn(ScriptThread *thread, CodeReader &code);
	OpResult opReturnV(ScriptThread *thread, CodeReader &code);
	OpResult opJmp(ScriptThread *thread, CodeReader &code);
	OpResult opJmpTrueV(ScriptThread *thread, CodeReader &code);
	OpResult opJmpFalseV(ScriptThread *thread, CodeReader &code);
	OpResult opJmpTrue(ScriptThread *thread, CodeReader &code);
	OpResult opJmpFalse(ScriptThread *thread, CodeReader &code);
	OpResult opJmpSwitch(ScriptThread *thread, CodeReader &code);
	OpResult opJmpRandom(ScriptThread *thread, CodeReader &code);
	OpResult opNegate(ScriptThread *thread, CodeReader &code);
	OpResult opNot(ScriptThread *thread, CodeReader &code);
	OpResult opCompl(ScriptThread *thread, CodeReader &code);
	OpResult opIncV(ScriptThread *thread, CodeReader &code);
	OpResult opDecV(ScriptThread *thread, CodeReader &code);
	OpResult opPostInc(ScriptThread *thread, CodeReader &code);
	OpResult opPostDec(ScriptThread *thread, CodeReader &code);
	OpResult opAdd(ScriptThread *thread, CodeReader &code);
	OpResult opSub(ScriptThread *thread, CodeReader &code);
	OpResult opMul(ScriptThread *thread, CodeReader &code);
	OpResult opDiv(ScriptThread *thread, CodeReader &code);
	OpResult opMod(ScriptThread *thread, CodeReader &code);
	OpResult opEq(ScriptThread *thread, CodeReader &code);
	OpResult opNe(ScriptThread *thread, CodeReader &code);
	OpResult opGt(ScriptThread *thread, CodeReader &code);
	OpResult opLt(ScriptThread *thread, CodeReader &code);
	OpResult opGe(ScriptThread *thread, CodeReader &code);
	OpResult opLe(ScriptThread *thread, CodeReader &code);
	OpResult opRsh(ScriptThread *thread, CodeReader &code);
	OpResult opLsh(ScriptThread *thread, CodeReader &code);
	OpResult opAnd(ScriptThread *thread, CodeReader &code);
	OpResult opOr(ScriptThread *thread, CodeReader &code);
	OpResult opXor(ScriptThread *thread, CodeReader &code);
	OpResult opLAnd(ScriptThread *thread, CodeReader &code);
	OpResult opLOr(ScriptThread *thread, CodeReader &code);
	OpResult opLXor(ScriptThread *thread, CodeReader &code);
	OpResult opSpeak(ScriptThread *thread, CodeReader &code);
	OpResult opDialogBegin(ScriptThread *thread, CodeReader &code);
	OpResult opDialogEnd(ScriptThread *thread, CodeReader &code);
	OpResult opReply(ScriptThread *thread, CodeReader &code);
	OpResult opAnimate(ScriptThread *thread, CodeReader &code);

	static const OpcodeRow kOpcodeTable[];
	// By opcode byte; null for the invalid ones.
	const OpcodeRow *_opcodes[256];
	void initOpcodes();

	// Owns its threads. An entry may also be a stopped record that runs no more code, so a list
	// that is not empty does not mean that a script is running.
	Common::List<ScriptThread *> _threads;
	uint32 _nextThreadSerial = 0;
	// A second pointer to a thread, not an owner; the destructor does not delete through it.
	ScriptThread *_talkThread;

	SagaEngine *_vm;
	ResourceContext *_codeContext;
	// An array from new[], with room for one entry even when the table is empty. It keeps its size
	// and place until the destructor.
	ScriptModule *_moduleTable;
	int32 _moduleCount;
	// From calloc and so released with free. It lives as long as Script and survives the unloading
	// of modules, contents included.
	byte *_staticArea;
	int32 _commonBufferSize;
	int32 _staticSize;
	// Set when modules should go but a thread still runs; unloadModules clears it, however it was
	// called.
	bool _unloadModulesPending;
	const ScriptFunctionEntry *_scriptFunctionsList;
	int _scriptFunctionsCount;
	// The placard's text, and the palette its fades start from.
	TextListEntry *_placardTextEntry = nullptr;
	PalEntry _placardPalette[256] = {};
};

} // End of namespace Saga

#endif
