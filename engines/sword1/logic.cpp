/*
 * Once a cycle engine() ages the events, gives the objects of the loaded sections their turn and
 * queues their sprites and mouse areas. A turn is a state machine on the compact's logic field: in
 * its script state the interpreter runs the top level of the object's script tree and reaches the
 * fn and cfn functions through a table. Many set a new state and yield; step functions then carry
 * out the walk, animation or speech and return the object to its script. initialize() must come
 * before the first cycle, as it creates the event and text managers.
 */
#include "engines/sword1/logic.h"
#include "engines/sword1/animation.h"

#include "common/debug.h"
#include "common/system.h"
#include "gui/message.h"
#include "engines/sword1/eventman.h"
#include "engines/sword1/menu.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/music.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/router.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "engines/sword1/text.h"

#include <stdlib.h>
#include <string.h>

namespace Sword1 {

// Static, so the scripts of different objects share one set. Beside the scripts' own flags it
// carries engine state, such as the current room, the scroll position and the results that script
// functions hand back.
uint32 Logic::_scriptVars[NUM_SCRIPT_VARS];

namespace {

// The script variables a new game starts with, beside zeros.
const struct {
	// An index into _scriptVars as initialize() uses it, without the renumbering that
	// scriptVarNumber() does for the demo's scripts.
	uint16 number;
	uint16 value;
} kInitialScriptVars[] = {
	{ 42, 448 }, { 43, 378 }, { 51, 1 }, { 92, 1 }, { 147, 71 }, { 201, 1 }, { 209, 1 }, { 215, 1 },
	{ 242, 2 }, { 244, 1 }, { 246, 3 }, { 247, 1 }, { 253, 1 }, { 297, 1 }, { 398, 1 }, { 508, 1 },
	{ 605, 1 }, { 606, 1 }, { 701, 1 }, { 709, 1 }, { 773, 1 }, { 843, 1 }, { 907, 1 }, { 923, 1 },
	{ 966, 1 }, { 988, 2 }, { 1102, 48 }, { 1103, 45 }, { 1104, 47 }, { 1105, 49 }, { 1106, 50 },
	{ 1107, 52 }, { 1108, 54 }, { 1109, 56 }, { 1110, 57 }, { 1111, 58 }, { 1112, 59 }, { 1113, 60 },
	{ 1114, 61 }, { 1115, 62 }, { 1116, 63 }, { 1117, 64 }, { 1118, 65 }, { 1119, 66 }, { 1120, 67 },
	{ 1121, 68 }, { 1122, 69 }, { 1123, 71 }, { 1124, 72 }, { 1125, 73 }, { 1126, 74 },
};
// Variables 1058 to 1101 count 1 to 44.
const uint16 kCountedVarsFirst = 1058, kCountedVarsLast = 1101;

// The PC demo's scripts number the variables above 396 one or two higher.
const int32 kDemoShiftFrom = 396, kDemoShiftTwiceAbove = 698;

// Room 25's door: which frame it shows once variable 180 reaches 4.
const uint16 kDoorFixRoom = 25;
const uint32 kDoorFixVar = 180, kDoorFixValue = 4;
const uint32 kDoorObject = 0x190007, kDoorFloor = 0x190008;
// enterRoom() passes these to fnFullSetFrame with frame 0, so the door takes its position as well
// as its picture from the animation's first entry.
const int32 kDoorOpenAnim = 0x0A07002A, kDoorOpenSprite = 0x0A070029;
const int32 kDoorClosedAnim = 0x0A07002C, kDoorClosedSprite = 0x0A07002B;

// Two lines spoken without a talking animation get the one they lack.
const int32 kLinesWithoutAnimation[] = { 0x3F0012, 0x3F0013 };
const int32 kMissingTalkAnim = 0x0D010026, kMissingTalkSprite = 0x0D010025;

// The speaker whose subtitle stands at the right of his mouse area in one
// room, and the second character whose subtitle follows the player's rules
// in another.
const uint32 kRightSubtitleRoom = 79, kSecondWalkerRoom = 10;

// Text positions, in room coordinates relative to the scroll: the view is
// 640 x 400 from (128, 128).
const int32 kTextLeft = 131, kTextRight = 764, kTextTop = 131, kTextBottom = 524;
// The middle of the view is 128 + 320 = 448, and the narrator's line starts at 128 + 400 = 528,
// the view's lower edge. The clamp in fnISpeak then lifts it: a text 20 high ends up at 524 - 20 =
// 504.
const int32 kCentreX = 448, kNarratorY = 528, kAboveHead = 20;
// The number of speech steps that ignore the mouse button, so that a click just before a line
// doesn't cut it off. Three steps count the guard from 3 down to 0, and the fourth is the first to
// look at the button.
const uint8 kSpeechClickGuard = 3;

// A tune the scripts ask for that is not to be played.
const int32 kIgnoredTune = 153;

// One exchange whose question variable the scripts never reset.
const int32 kRepeatedQuestionObject = 0x210001, kRepeatedQuestionText = 0x2100A8;
const uint32 kRepeatedQuestionVar = 122;

// Variable 1040 at 4: the player has reached the end of the game.
const uint32 kEndOfGameVar = 1040, kEndOfGameValue = 4;

// Characters (megas) are compacts of these types.
const int32 kMegaType = 5, kSecondMegaType = 6;

// Both buttons pressed together on an exit take the player there at once,
// except for these hot spots.
const uint16 kBothButtons = 10;
const uint32 kNoShortcutObjects[] = { 0x3F0000, 0x3F000B, 0x3F000D, 0x470002, 0x470003, 0x800002, 0x800003 };
// Exits carry one of these scripts as their mouse-on script.
const int32 kFirstExitScript = 7, kLastExitScript = 16;

// How far apart fnGetPos keeps two characters, for the objects that need
// more room than the others.
const int32 kDefaultSeparation = 42;
const struct {
	uint32 object;
	int32 separation;
} kSeparations[] = {
	{ 0x860000, 70 },
	{ 0x830000, 61 },
};

// A script that runs this many instructions in one turn never ends.
const uint32 kMaxInstructionsPerRun = 1000000;

// The first two are byte offsets into a module's header. The third is the depth of a script tree,
// so the valid levels are 0 to 4.
enum { SCRIPT_HEADER_VERSION = 6, SCRIPT_HEADER_BOUND = 16, SCRIPT_LEVELS = 5 };

// Copies the four bytes, since the words are reached through a byte pointer, and takes them in the
// byte order of the running machine.
int32 nativeInt(const byte *p) {
	int32 v;
	memcpy(&v, p, 4);
	return v;
}

// Signed arithmetic of the scripts wraps around, as the original machine's.
int32 wrap(uint32 v) {
	return (int32)v;
}

int32 opNotEqual(int32 a, int32 b) { return a != b; }
int32 opIsEqual(int32 a, int32 b) { return a == b; }
// The sum is formed from unsigned numbers, where wrapping is defined: 2147483647 + 1 gives
// -2147483648. A signed sum would be undefined behaviour there.
int32 opPlus(int32 a, int32 b) { return wrap((uint32)a + (uint32)b); }
int32 opTimes(int32 a, int32 b) { return wrap((uint32)a * (uint32)b); }
// Both operands were worked out and pushed before the operator runs, so the right-hand side of a
// script's condition is evaluated even when the left one is 0. The result is 0 or 1.
int32 opAndAnd(int32 a, int32 b) { return a && b; }
int32 opOrOr(int32 a, int32 b) { return a || b; }
int32 opLessThan(int32 a, int32 b) { return a < b; }
int32 opMinus(int32 a, int32 b) { return wrap((uint32)a - (uint32)b); }
int32 opAnd(int32 a, int32 b) { return a & b; }
int32 opOr(int32 a, int32 b) { return a | b; }
int32 opGte(int32 a, int32 b) { return a >= b; }
int32 opLte(int32 a, int32 b) { return a <= b; }
int32 opGt(int32 a, int32 b) { return a > b; }
// Scripts never divide by zero; a zero divisor gives 0 rather than a crash.
int32 opDevide(int32 a, int32 b) {
	if (b == 0)
		return 0;
	// The lowest int32 has no positive counterpart, so dividing it by -1 overflows, which traps on
	// some processors. Negating it as an unsigned number returns it unchanged, and other values
	// get their usual quotient: 5 becomes -5.
	if (b == -1)
		return wrap(0u - (uint32)a);
	return a / b;
}

} // End of anonymous namespace

// The state of one pass through the interpreter. It is local to runScriptCode and is dropped when
// the script yields or ends, so just the position outlives a yield: values left on the script's
// stack are gone when it resumes.
struct Logic::ScriptRun {
	Compact *cpt;
	uint32 cptLength;   // the compact's record: its fields and walk steps
	int32 id;
	const byte *code;   // the words after the module's header
	uint32 codeWords;
	// Counted in 32-bit words from the start of the code and pointing at the next word to fetch. A
	// jump may leave any number here, as the range is checked at the fetch.
	int32 pc;
	int32 stack[MAX_STACK_SIZE];
	int stackIdx;
	// Where the script begins, even if this run resumed further on; IT_RESTARTSCRIPT goes back to
	// it.
	int32 scriptEntry;
	int callResult;
	bool stopped;
	// Zero once the script has ended, otherwise the position behind the call that yielded. The two
	// can't be confused, since word 0 holds the size of the entry table and a call lies behind it.
	int result;
};

// Indexed by the function number in the script, like the table built in the constructor. Both must
// keep the same order, or the trace names another function than the one that runs.
const char *const Logic::_mcodeNames[MCODE_COUNT] = {
	"fnBackground", "fnForeground", "fnSort", "fnNoSprite", "fnMegaSet", "fnAnim", "fnSetFrame", "fnFullAnim",
	"fnFullSetFrame", "fnFadeDown", "fnFadeUp", "fnCheckFade", "fnSetSpritePalette", "fnSetWholePalette",
	"fnSetFadeTargetPalette", "fnSetPaletteToFade", "fnSetPaletteToCut", "fnPlaySequence", "fnIdle", "fnPause",
	"fnPauseSeconds", "fnQuit", "fnKillId", "fnSuicide", "fnNewScript", "fnSubScript", "fnRestartScript",
	"fnSetBookmark", "fnGotoBookmark", "fnSendSync", "fnWaitSync", "cfnClickInteract", "cfnSetScript",
	"cfnPresetScript", "fnInteract", "fnIssueEvent", "fnCheckForEvent", "fnWipeHands", "fnISpeak", "fnTheyDo",
	"fnTheyDoWeWait", "fnWeWait", "fnChangeSpeechText", "fnTalkError", "fnStartTalk", "fnCheckForTextLine",
	"fnAddTalkWaitStatusBit", "fnRemoveTalkWaitStatusBit", "fnNoHuman", "fnAddHuman", "fnBlankMouse",
	"fnNormalMouse", "fnLockMouse", "fnUnlockMouse", "fnSetMousePointer", "fnSetMouseLuggage", "fnMouseOn",
	"fnMouseOff", "fnChooser", "fnEndChooser", "fnStartMenu", "fnEndMenu", "cfnReleaseMenu", "fnAddSubject",
	"fnAddObject", "fnRemoveObject", "fnEnterSection", "fnLeaveSection", "fnChangeFloor", "fnWalk", "fnTurn",
	"fnStand", "fnStandAt", "fnFace", "fnFaceXy", "fnIsFacing", "fnGetTo", "fnGetToError", "fnGetPos",
	"fnGetGamepadXy", "fnPlayFx", "fnStopFx", "fnPlayMusic", "fnStopMusic", "fnInnerSpace", "fnRandom",
	"fnSetScreen", "fnPreload", "fnCheckCD", "fnRestartGame", "fnQuitGame", "fnDeathScreen", "fnSetParallax",
	"fnTdebug", "fnRedFlash", "fnBlueFlash", "fnYellow", "fnGreen", "fnPurple", "fnBlack",
};

// The opcode is the index, so moving or dropping a row changes the meaning of the scripts. The
// empty rows hold the places of 0, 19 and 29, which runScriptCode refuses because they have no
// handler.
const Logic::ScriptOpEntry Logic::_scriptOps[] = {
	{ 0, 0 },
	{ "IT_CALL", &Logic::it_call },
	{ "IT_PUSH", &Logic::it_push },
	{ "IT_PUSHVARIABLE", &Logic::it_pushVariable },
	{ "IT_NOTEQUAL", &Logic::it_notEqual },
	{ "IT_ISEQUAL", &Logic::it_isEqual },
	{ "IT_PLUS", &Logic::it_plus },
	{ "IT_TIMES", &Logic::it_times },
	{ "IT_ANDAND", &Logic::it_andAnd },
	{ "IT_OROR", &Logic::it_orOr },
	{ "IT_LESSTHAN", &Logic::it_lessThan },
	{ "IT_NOT", &Logic::it_not },
	{ "IT_MINUS", &Logic::it_minus },
	{ "IT_AND", &Logic::it_and },
	{ "IT_OR", &Logic::it_or },
	{ "IT_GTE", &Logic::it_gte },
	{ "IT_LTE", &Logic::it_lte },
	{ "IT_DEVIDE", &Logic::it_devide },
	{ "IT_GT", &Logic::it_gt },
	{ 0, 0 },
	{ "IT_SCRIPTEND", &Logic::it_scriptEnd },
	{ "IT_POPVAR", &Logic::it_popVar },
	{ "IT_POPLONGOFFSET", &Logic::it_popLongOffset },
	{ "IT_PUSHLONGOFFSET", &Logic::it_pushLongOffset },
	{ "IT_SKIPONFALSE", &Logic::it_skipOnFalse },
	{ "IT_SKIP", &Logic::it_skip },
	{ "IT_SWITCH", &Logic::it_switch },
	{ "IT_SKIPONTRUE", &Logic::it_skipOnTrue },
	{ "IT_PRINTF", &Logic::it_printf },
	{ 0, 0 },
	{ "IT_RESTARTSCRIPT", &Logic::it_restartScript },
	{ "IT_POPWORDOFFSET", &Logic::it_popWordOffset },
	{ "IT_PUSHWORDOFFSET", &Logic::it_pushWordOffset },
};

// Screen, mouse, sound, music and menu may be null, and the script functions test for that before
// they use them. The event and text managers stay null until initialize().
Logic::Logic(ObjectMan *pObjMan, ResMan *resMan, Screen *screen, Mouse *mouse, Sound *sound, Music *music,
             Menu *menu, OSystem *system, Audio::Mixer *mixer)
	: _pendingScript(0), _clickGuard(0), _eventMan(0), _textMan(0), _voicePlaying(false), _lineOver(true), _subtitleUp(false),
	  _objMan(pObjMan), _system(system), _mixer(mixer), _resMan(resMan), _screen(screen), _mouse(mouse), _sound(sound), _music(music),
	  _menu(menu),
	  _router(new Router(pObjMan, resMan)) {
	if (_screen)
		_screen->setTextMaker(0);
	// In the order of the names above.
	static const McodeFunction kBuilt[MCODE_COUNT] = {
		&Logic::fnBackground, &Logic::fnForeground, &Logic::fnSort, &Logic::fnNoSprite, &Logic::fnMegaSet, &Logic::fnAnim,
		&Logic::fnSetFrame, &Logic::fnFullAnim, &Logic::fnFullSetFrame, &Logic::fnFadeDown, &Logic::fnFadeUp,
		&Logic::fnCheckFade, &Logic::fnSetSpritePalette, &Logic::fnSetWholePalette, &Logic::fnSetFadeTargetPalette,
		&Logic::fnSetPaletteToFade, &Logic::fnSetPaletteToCut, &Logic::fnPlaySequence, &Logic::fnIdle, &Logic::fnPause,
		&Logic::fnPauseSeconds, &Logic::fnQuit, &Logic::fnKillId, &Logic::fnSuicide, &Logic::fnNewScript,
		&Logic::fnSubScript, &Logic::fnRestartScript, &Logic::fnSetBookmark, &Logic::fnGotoBookmark, &Logic::fnSendSync,
		&Logic::fnWaitSync, &Logic::cfnClickInteract, &Logic::cfnSetScript, &Logic::cfnPresetScript, &Logic::fnInteract,
		&Logic::fnIssueEvent, &Logic::fnCheckForEvent, &Logic::fnWipeHands, &Logic::fnISpeak, &Logic::fnTheyDo,
		&Logic::fnTheyDoWeWait, &Logic::fnWeWait, &Logic::fnChangeSpeechText, &Logic::fnTalkError, &Logic::fnStartTalk,
		&Logic::fnCheckForTextLine, &Logic::fnAddTalkWaitStatusBit, &Logic::fnRemoveTalkWaitStatusBit, &Logic::fnNoHuman,
		&Logic::fnAddHuman, &Logic::fnBlankMouse, &Logic::fnNormalMouse, &Logic::fnLockMouse, &Logic::fnUnlockMouse,
		&Logic::fnSetMousePointer, &Logic::fnSetMouseLuggage, &Logic::fnMouseOn, &Logic::fnMouseOff, &Logic::fnChooser,
		&Logic::fnEndChooser, &Logic::fnStartMenu, &Logic::fnEndMenu, &Logic::cfnReleaseMenu, &Logic::fnAddSubject,
		&Logic::fnAddObject, &Logic::fnRemoveObject, &Logic::fnEnterSection, &Logic::fnLeaveSection, &Logic::fnChangeFloor,
		&Logic::fnWalk, &Logic::fnTurn, &Logic::fnStand, &Logic::fnStandAt, &Logic::fnFace, &Logic::fnFaceXy,
		&Logic::fnIsFacing, &Logic::fnGetTo, &Logic::fnGetToError, &Logic::fnGetPos, &Logic::fnGetGamepadXy,
		&Logic::fnPlayFx, &Logic::fnStopFx, &Logic::fnPlayMusic, &Logic::fnStopMusic, &Logic::fnInnerSpace,
		&Logic::fnRandom, &Logic::fnSetScreen, &Logic::fnPreload, &Logic::fnCheckCD, &Logic::fnRestartGame,
		&Logic::fnQuitGame, &Logic::fnDeathScreen, &Logic::fnSetParallax, &Logic::fnTdebug, &Logic::fnRedFlash,
		&Logic::fnBlueFlash, &Logic::fnYellow, &Logic::fnGreen, &Logic::fnPurple, &Logic::fnBlack,
	};
	memcpy(_mcodeTable, kBuilt, sizeof(_mcodeTable));
}

// Deletes what this class has created itself; the managers handed to the constructor are left
// alone.
Logic::~Logic() {
	delete _router;
	delete _textMan;
	delete _eventMan;
}

// The Czech release draws its texts in a font of its own.
static const uint8 kCzechLanguage = 5;

// Can be called again for a new game. The old managers are deleted first, which does nothing for
// the null pointers of the first call, and the screen gets the new text maker because the previous
// one no longer exists.
void Logic::initialize() {
	delete _eventMan;
	_eventMan = new EventManager();
	delete _textMan;
	_textMan = new Text(_objMan, _resMan, SwordEngine::_state.language == kCzechLanguage);
	if (_screen)
		_screen->setTextMaker(_textMan);
	_voicePlaying = _subtitleUp = false;
	_lineOver = true;

	// The zeros must come first, since the tables and the demo flag below fill in just some of the
	// variables.
	memset(_scriptVars, 0, sizeof(_scriptVars));
	for (const auto &v : kInitialScriptVars)
		_scriptVars[v.number] = v.value;
	for (uint16 n = kCountedVarsFirst; n <= kCountedVarsLast; n++)
		_scriptVars[n] = n - kCountedVarsFirst + 1;
	if (SwordEngine::_state.isDemo)
		_scriptVars[SV_DEMO_RUN] = 1;
}

// --- The interpreter -------------------------------------------------------

int32 Logic::fetchScriptWord(ScriptRun &run) {
	// Checks positions on behalf of all operators: jumps set pc without a test, so a bad target is
	// noticed here, when the next word is read.
	if (run.pc < 0 || (uint32)run.pc >= run.codeWords)
		error("Script of compact %d: position %d lies outside its module", run.id, run.pc);
	return nativeInt(run.code + 4 * run.pc++);
}

// The script decides how much is pushed and popped, so both ends of the stack are guarded: a full
// stack stops the game here and an empty one in pop().
void Logic::push(ScriptRun &run, int32 value) {
	if (run.stackIdx >= MAX_STACK_SIZE)
		error("Assertion failed (stackIdx >= 0) && (stackIdx <= MAX_STACK_SIZE) (engines/sword1/logic, %d)", __LINE__);
	run.stack[run.stackIdx++] = value;
}

int32 Logic::pop(ScriptRun &run) {
	if (run.stackIdx <= 0)
		error("Assertion failed (stackIdx >= 0) && (stackIdx <= MAX_STACK_SIZE) (engines/sword1/logic, %d)", __LINE__);
	return run.stack[--run.stackIdx];
}

// Turns the number in a script into an index into _scriptVars. In the demo 396 stays 396, 397
// becomes 398, 697 becomes 698 and 698 becomes 700, since the second test looks at the number
// already raised. A negative number turns into a huge unsigned one, so the callers' one test
// against NUM_SCRIPT_VARS rejects it too.
uint32 Logic::scriptVarNumber(int32 var) const {
	if (SwordEngine::_state.isDemo && var > kDemoShiftFrom) {
		var++;
		if (var > kDemoShiftTwiceAbove)
			var++;
	}
	return (uint32)var;
}

// A byte offset may start anywhere inside the record, between two fields too,
// so the four bytes there are copied rather than read through an int32 pointer.
byte *Logic::compactField(ScriptRun &run, int32 offset) {
	// The last of the four bytes has to fit as well: in a record of 100 bytes, 96 is the highest
	// offset allowed.
	if (offset < 0 || (uint32)offset + 4 > run.cptLength) {
		warning("Script of compact %d: field offset %d lies outside the compact", run.id, offset);
		return 0;
	}
	return (byte *)run.cpt + offset;
}

// An offset outside the record reads as 0, and writeCompactField drops the write; in both cases
// the script goes on after the warning.
int32 Logic::readCompactField(ScriptRun &run, int32 offset) {
	int32 value = 0;
	if (const byte *field = compactField(run, offset))
		memcpy(&value, field, 4);
	return value;
}

void Logic::writeCompactField(ScriptRun &run, int32 offset, int32 value) {
	if (byte *field = compactField(run, offset))
		memcpy(field, &value, 4);
}

// The right operand was pushed last and so is popped first: after pushing 7 and 2, IT_MINUS has a
// = 7 and b = 2 and leaves 5.
void Logic::binaryOp(ScriptRun &run, const char *trace, int32 (*op)(int32 a, int32 b)) {
	const int32 b = pop(run);
	const int32 a = pop(run);
	const int32 result = op(a, b);
	push(run, result);
	debug(9, trace, result);
}

// Added as unsigned numbers, so that a wild jump wraps round instead of overflowing. The next
// fetch then tests where it led.
void Logic::jumpBy(ScriptRun &run, int32 from, int32 jump) {
	run.pc = wrap((uint32)from + (uint32)jump);
}

// Runs one of the script functions. The words after the opcode give its number and the count of
// its arguments, which lie on the stack with the last one on top.
void Logic::it_call(ScriptRun &run) {
	const int32 number = fetchScriptWord(run);
	const int32 count = fetchScriptWord(run);
	if (number < 0 || number >= MCODE_COUNT)
		error("Script of compact %d calls script function %d, which does not exist", run.id, number);
	if (count > 6) {
		warning("mcode[%d]: too many arguments(%d)", number, count);
	} else {
		// A negative count pops nothing: the function gets all its
		// arguments 0.
		int32 args[6] = { 0, 0, 0, 0, 0, 0 };
		// Filled from the back, so that args[0] is the value pushed first. With a count of 2,
		// args[0] and args[1] are popped and the other four stay 0.
		for (int32 i = count; i > 0; i--)
			args[i - 1] = pop(run);
		debug(9, "mcode: %s(%d, %d, %d, %d, %d, %d) [%d]", _mcodeNames[number], args[0], args[1], args[2], args[3],
		      args[4], args[5], count);
		if (_mcodeTable[number]) {
			// The function may change the compact's state and script tree while the script is
			// running. The interpreter works with its own position, so such changes take effect
			// when the script yields or ends.
			run.callResult = (this->*_mcodeTable[number])(run.cpt, run.id, args[0], args[1], args[2], args[3], args[4], args[5]);
		} else {
			warning("Script function %s is not available", _mcodeNames[number]);
			run.callResult = CALL_GO_ON;
		}
	}
	// pc already points behind the words of the call, so the script resumes with the next
	// instruction and the call is not repeated.
	if (run.callResult == CALL_YIELD) {
		run.stopped = true;
		run.result = run.pc;
	}
}

void Logic::it_push(ScriptRun &run) {
	const int32 value = fetchScriptWord(run);
	push(run, value);
	debug(9, "IT_PUSH: %d", value);
}

void Logic::it_pushVariable(ScriptRun &run) {
	const int32 var = fetchScriptWord(run);
	const uint32 number = scriptVarNumber(var);
	// A variable that doesn't exist still pushes a 0, so the stack keeps the depth that the
	// following operators count on.
	int32 value = 0;
	if (number < NUM_SCRIPT_VARS)
		value = (int32)_scriptVars[number];
	else
		warning("Script of compact %d reads script variable %d, which does not exist", run.id, var);
	push(run, value);
	debug(9, "IT_PUSHVARIABLE: ScriptVar[%d] => %d", var, value);
}

void Logic::it_notEqual(ScriptRun &run) { binaryOp(run, "IT_NOTEQUAL: RESULT = %d", opNotEqual); }
void Logic::it_isEqual(ScriptRun &run) { binaryOp(run, "IT_ISEQUAL: RESULT = %d", opIsEqual); }
void Logic::it_plus(ScriptRun &run) { binaryOp(run, "IT_PLUS: RESULT = %d", opPlus); }
void Logic::it_times(ScriptRun &run) { binaryOp(run, "IT_TIMES: RESULT = %d", opTimes); }
void Logic::it_andAnd(ScriptRun &run) { binaryOp(run, "IT_ANDAND: RESULT = %d", opAndAnd); }
void Logic::it_orOr(ScriptRun &run) { binaryOp(run, "IT_OROR: RESULT = %d", opOrOr); }
void Logic::it_lessThan(ScriptRun &run) { binaryOp(run, "IT_LESSTHAN: RESULT = %d", opLessThan); }
void Logic::it_minus(ScriptRun &run) { binaryOp(run, "IT_MINUS: RESULT = %d", opMinus); }
void Logic::it_and(ScriptRun &run) { binaryOp(run, "IT_AND: RESULT = %d", opAnd); }
void Logic::it_or(ScriptRun &run) { binaryOp(run, "IT_OR: RESULT = %d", opOr); }
void Logic::it_gte(ScriptRun &run) { binaryOp(run, "IT_GTE: RESULT = %d", opGte); }
void Logic::it_lte(ScriptRun &run) { binaryOp(run, "IT_LTE: RESULT = %d", opLte); }
void Logic::it_devide(ScriptRun &run) { binaryOp(run, "IT_DEVIDE: RESULT = %d", opDevide); }
void Logic::it_gt(ScriptRun &run) { binaryOp(run, "IT_GT: RESULT = %d", opGt); }

void Logic::it_not(ScriptRun &run) {
	const int32 result = pop(run) == 0;
	push(run, result);
	debug(9, "IT_NOT: RESULT = %d", result);
}

// The 0 tells runScriptStack that this level is finished and the one below it can go on.
void Logic::it_scriptEnd(ScriptRun &run) {
	debug(9, "IT_SCRIPTEND");
	run.stopped = true;
	run.result = 0;
}

void Logic::it_popVar(ScriptRun &run) {
	const int32 var = fetchScriptWord(run);
	const uint32 number = scriptVarNumber(var);
	// Popped before the number is tested, so that a bad number doesn't leave the value behind on
	// the stack.
	const int32 value = pop(run);
	if (number < NUM_SCRIPT_VARS)
		_scriptVars[number] = (uint32)value;
	else
		warning("Script of compact %d writes script variable %d, which does not exist", run.id, var);
	debug(9, "IT_POPVAR: ScriptVars[%d] = %d", var, value);
}

void Logic::it_popLongOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 value = pop(run);
	writeCompactField(run, offset, value);
	debug(9, "IT_POPLONGOFFSET: Cpt[%d] = %d", offset, value);
}

void Logic::it_pushLongOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 value = readCompactField(run, offset);
	push(run, value);
	debug(9, "IT_PUSHLONGOFFSET: PUSH Cpt[%d] (==%d)", offset, value);
}

void Logic::it_skipOnFalse(ScriptRun &run) {
	// Jumps count from the jump word itself, not from the word behind it. With that word at 10, a
	// jump of 5 leads to 15, and a jump of 1 to the instruction that would come next anyway. The
	// other skips and IT_SWITCH also take their base before the fetch.
	const int32 at = run.pc;
	const int32 jump = fetchScriptWord(run);
	const bool value = pop(run) != 0;
	if (!value)
		jumpBy(run, at, jump);
	debug(9, "IT_SKIPONFALSE: %d (%s)", jump, value ? "IS TRUE (NOT SKIPPED)" : "IS FALSE (SKIPPED)");
}

void Logic::it_skip(ScriptRun &run) {
	const int32 at = run.pc;
	const int32 jump = fetchScriptWord(run);
	jumpBy(run, at, jump);
	debug(9, "IT_SKIP: %d", jump);
}

// After the opcode come the count, two words a case and one default jump. With the count at word
// 20 and two cases, the cases start at 21 and 23 and the default is at 25. A case's jump counts
// from its value word, so a 6 in the second case leads to 29.
void Logic::it_switch(ScriptRun &run) {
	const int32 value = pop(run);
	int32 count = fetchScriptWord(run);
	for (; count > 0; count--) {
		const int32 at = run.pc;
		const int32 caseValue = fetchScriptWord(run);
		const int32 jump = fetchScriptWord(run);
		if (caseValue == value) {
			jumpBy(run, at, jump);
			debug(9, "IT_SWITCH: [SORRY, NO DEBUG INFO]");
			return;
		}
	}
	// Reached when no case matches or the count is 0 or less. The default jump counts from its own
	// word.
	const int32 at = run.pc;
	jumpBy(run, at, fetchScriptWord(run));
	debug(9, "IT_SWITCH: [SORRY, NO DEBUG INFO]");
}

void Logic::it_skipOnTrue(ScriptRun &run) {
	const int32 at = run.pc;
	const int32 jump = fetchScriptWord(run);
	const bool value = pop(run) != 0;
	if (value)
		jumpBy(run, at, jump);
	debug(9, "IT_SKIPONTRUE: %d (%s)", jump, value ? "IS TRUE (SKIPPED)" : "IS FALSE (NOT SKIPPED)");
}

// Looks at the top value without popping it and prints 0 for an empty stack, so that the trace
// doesn't disturb the script.
void Logic::it_printf(ScriptRun &run) {
	debug(0, "IT_PRINTF(%d)", run.stackIdx > 0 ? run.stack[run.stackIdx - 1] : 0);
}

void Logic::it_restartScript(ScriptRun &run) {
	// Just the position goes back; the value stack keeps what is on it, and the count of executed
	// instructions runs on.
	run.pc = run.scriptEntry;
	debug(9, "IT_RESTARTSCRIPT");
}

// Keeps the lower 16 bits but writes all four bytes of the field, so its upper half becomes zero:
// 0x12345 is stored as 0x2345, and -1 as 65535.
void Logic::it_popWordOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 value = pop(run) & 0xFFFF;
	writeCompactField(run, offset, value);
	debug(9, "IT_POPWORDOFFSET: Cpt[%d] = %d", offset, value);
}

// The counterpart reads four bytes and keeps the lower 16 bits without a sign, so a field of -1 is
// pushed as 65535.
void Logic::it_pushWordOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 value = readCompactField(run, offset) & 0xFFFF;
	push(run, value);
	debug(9, "IT_PUSHWORDOFFSET: PUSH Cpt[%d] == %d", offset, value);
}

// Runs one script until it yields or ends, and returns the position to resume at, or 0. scriptBase
// is the full id, whose upper half names the module. scriptNum is either the script's number in
// the module or a position kept from an earlier yield.
int Logic::runScriptCode(Compact *compact, int32 id, const byte *module, int32 scriptBase, int32 scriptNum) {
	const uint32 moduleSize = _resMan->resourceLength(scriptListId((uint32)scriptBase / 0x10000));
	// The size is tested first, so that the tag and the header fields are read from a resource
	// long enough to hold them.
	if (moduleSize < RESOURCE_HEADER_SIZE + 4 || memcmp(module, "Script", 6))
		error("Invalid script module!");
	uint16 version;
	memcpy(&version, module + SCRIPT_HEADER_VERSION, 2);
	if (version != SCRIPT_VERSION)
		error("Illegal script version!");
	if (scriptNum < 0)
		error("negative script number");
	// One limit serves both meanings of scriptNum, the number and the position.
	if ((uint32)scriptNum >= (uint32)nativeInt(module + SCRIPT_HEADER_BOUND))
		error("Script number out of bounds");

	ScriptRun run;
	run.cpt = compact;
	run.cptLength = _objMan->recordLength(compact);
	run.id = id;
	run.code = module + RESOURCE_HEADER_SIZE;
	run.codeWords = moduleSize >= RESOURCE_HEADER_SIZE ? (moduleSize - RESOURCE_HEADER_SIZE) / 4 : 0;
	run.stackIdx = 0;
	run.callResult = 0;
	run.stopped = false;
	run.result = 0;

	run.pc = 0;
	const int32 entries = fetchScriptWord(run);
	// Word 0 of the code is the number of scripts, and the words behind it are their start
	// positions. A scriptNum below that number is looked up; a higher one is a position. With 5
	// scripts, 2 is looked up in word 3, while 40 is the word to resume at. The two don't clash,
	// because the scripts' code lies behind the table.
	if (scriptNum < entries) {
		run.pc = scriptNum + 1;
		run.pc = fetchScriptWord(run);
	} else {
		run.pc = scriptNum;
	}
	const int32 pcStart = run.pc;
	// The script's own start is looked up even when it resumes, since IT_RESTARTSCRIPT needs it.
	// pc is borrowed for this fetch and put back afterwards.
	run.pc = (scriptBase & 0xFFFF) + 1;
	run.scriptEntry = fetchScriptWord(run);
	run.pc = pcStart;

	for (uint32 executed = 0; !run.stopped; executed++) {
		if (executed >= kMaxInstructionsPerRun)
			error("Script %d of compact %d runs without end", scriptBase, id);
		const int32 opcode = fetchScriptWord(run);
		const int opCount = sizeof(_scriptOps) / sizeof(_scriptOps[0]);
		if (opcode < 0 || opcode >= opCount || !_scriptOps[opcode].handler)
			error("Invalid operator %d", opcode);
		(this->*_scriptOps[opcode].handler)(run);
	}
	return run.result;
}

// Runs the top level of the object's tree and, as long as scripts end, goes on with the level
// below in the same turn. It returns 1 when a script yields, so that runObjectLogic handles the
// state the script has set within the same cycle.
int Logic::runScriptStack(Compact *compact, int32 id) {
	for (;;) {
		ScriptTree &tree = compact->scriptStack;
		const int32 level = tree.stackLevel;
		if (level < 0 || level >= SCRIPT_LEVELS)
			error("Compact %d: script level %d outside its tree", id, level);
		const int32 script = tree.scriptIds[level];
		debug(8, "\nInterpreting %d@%d: script %X from %X", id, level, script, tree.resumePositions[level] & 0xFFFF);
		const byte *module = (const byte *)_resMan->acquireScript(script);
		// A new level starts with the script id as its position, so the lower half is the script's
		// number: 0x190003 gives script 3 of module 0x19. After a yield the same slot holds the
		// position to resume at. runScriptCode tells the two apart.
		const int result = runScriptCode(compact, id, module, script, tree.resumePositions[level] & 0xFFFF);
		_resMan->releaseScript(script);
		if (result) {
			// The tree may have been changed by a script function: the level
			// the script ran at takes the position.
			compact->scriptStack.resumePositions[level] = result;
			return 1;
		}
		// Below level 0 there is nothing to return to. A base script therefore has to loop, go
		// idle or be replaced, and reaching its end is an error.
		if (compact->scriptStack.stackLevel <= 0)
			error("ScriptManager: basescript %d for cpt %d ended!", script, id);
		compact->scriptStack.stackLevel--;
	}
}

// For a script that runs outside an object's turn. It has no level in a tree to keep a position
// in, so the result is dropped, and a script that yields here is not resumed.
void Logic::runPointerScript(Compact *compact, int32 scriptId) {
	// A script run without an object works on a blank one, so that what it
	// writes into its compact goes nowhere.
	Compact blank;
	if (!compact) {
		memset(&blank, 0, sizeof(blank));
		compact = &blank;
	}
	const byte *module = (const byte *)_resMan->acquireScript(scriptId);
	debug(9, "running mouse script %d", scriptId);
	// The id's upper half names the module: the number within it is the
	// lower half, as for scripts run from a script tree.
	runScriptCode(compact, (int32)_scriptVars[SV_HOVER_OBJECT], module, scriptId, scriptId & 0xFFFF);
	_resMan->releaseScript(scriptId);
}

// --- The logic cycle --------------------------------------------------------

namespace {

// Logic types that keep the script's turn going; a script that yields
// without changing anything this often in one turn is stopped there.
const int kMaxScriptTurnsPerCycle = 1000;

// The one object whose return to its bookmark ends it.
const int32 kSuicideOnBookmark = 0x4F0001;

} // End of anonymous namespace

// One logic cycle. Objects run in the order of their ids, which matters for events: with delay 1
// an event reaches just the objects that come later in this cycle, while with delay 2 it is still
// pending in the next one, for those before its issuer too.
void Logic::engine() {
	debug(8, "\n\nNext logic cycle");
	_eventMan->ageEvents();
	for (int section = 0; section < SECTION_COUNT; section++) {
		if (!_objMan->isSectionLoaded(section))
			continue;
		const uint32 count = _objMan->fetchNoObjects(section);
		for (uint32 n = 0; n < count; n++) {
			// Section in the upper half, index in the lower, as the scripts name objects: section
			// 0x19 and index 7 give 0x190007.
			const int32 id = (int32)(section * 0x10000 + n);
			Compact *compact = _objMan->fetchObject((uint32)id);
			if (compact->status & ST_RUNS_LOGIC) {
				// An event may interrupt an object that is idle, walking or waiting for one, but
				// not one whose script is running or that is in an animation, a pause or a speech.
				// Its event then stays pending as long as its delay lasts.
				if ((compact->status & ST_TAKES_EVENTS) &&
				    (compact->logic == LT_NONE || compact->logic == LT_FOLLOW_ROUTE || compact->logic == LT_AWAIT_EVENT))
					_eventMan->hasEventFor(compact, id);
				debug(7, "Logic::engine: handling compact %d (%X)", id, id);
				runObjectLogic(compact, id);
				// An object that left its own section as its last user closed
				// it: neither it nor the section's other objects are read again.
				if (!_objMan->isSectionLoaded(section))
					break;
				// A sync lives one cycle.
				compact->sync = 0;
			}
			// Comes after the object's turn, so that a change of room, layer or status shows in
			// this very frame. Objects without logic are queued as well.
			if (_screen && (uint32)compact->screen == _scriptVars[SV_ROOM]) {
				if (compact->status & ST_FRONT_LAYER)
					_screen->queueSprite(LIST_FORE, (uint32)id);
				if (compact->status & ST_SORTED_LAYER)
					_screen->queueSprite(LIST_SORT, (uint32)id);
				if (compact->status & ST_BACK_LAYER)
					_screen->queueSprite(LIST_BACK, (uint32)id);
			}
			if (_mouse && (uint32)compact->screen == _scriptVars[SV_ROOM] && (compact->status & ST_CLICKABLE))
				_mouse->addHotSpot((uint32)id, compact);
		}
	}
}

// Handles the object's states until its share of the cycle is done. goOn at 1 means that the state
// may have changed and is handled in the same cycle; at 0 the object waits for the next cycle. A
// script that calls fnWalk thus takes the first step without losing a cycle.
void Logic::runObjectLogic(Compact *compact, int32 id) {
	int scriptTurns = 0;
	for (int goOn = 1; goOn;) {
		switch (compact->logic) {
		case LT_NONE:
			goOn = 0;
			break;
		case LT_RUN_SCRIPT:
			if (++scriptTurns > kMaxScriptTurnsPerCycle) {
				warning("Compact %d: its script yields without end in one cycle", id);
				goOn = 0;
				break;
			}
			_scriptVars[SV_RUNNING_OBJECT] = (uint32)id;
			goOn = runScriptStack(compact, id);
			break;
		case LT_FOLLOW_ROUTE:
			goOn = walkStep(compact, id);
			break;
		case LT_PLAY_FULL:
			goOn = movingAnimStep(compact);
			break;
		case LT_PLAY_FRAMES:
			goOn = animStep(compact);
			break;
		case LT_COUNTDOWN:
		case LT_AWAIT_EVENT:
			// The count includes the cycle that set it. With a pause of 3 the object stops in
			// three cycles, which find 3, 2 and 1; the fourth finds 0 and goes on with the script
			// at once. A wait for an event runs on the same count, so it ends by itself if no
			// event comes.
			if (compact->pause) {
				// A script's pause may be any number; from the lowest it
				// wraps round, as the original machine's count did.
				compact->pause = wrap((uint32)compact->pause - 1);
				goOn = 0;
			} else {
				compact->logic = LT_RUN_SCRIPT;
			}
			break;
		case LT_AWAIT_SYNC:
			// The value is not cleared here, so the script can still read it during this turn.
			if (compact->sync)
				compact->logic = LT_RUN_SCRIPT;
			else
				goOn = 0;
			break;
		case LT_END_SCRIPT:
			// Ends the turn but not the script: it goes on behind its call in the next cycle,
			// provided that the object's status still lets it run.
			compact->logic = LT_RUN_SCRIPT;
			goOn = 0;
			break;
		case LT_RESTART_STACK: {
			ScriptTree &tree = compact->scriptStack;
			if (tree.stackLevel < 0 || tree.stackLevel >= SCRIPT_LEVELS)
				error("Compact %d: script level %d outside its tree", id, tree.stackLevel);
			// With the script id in the position slot, the interpreter looks up the script's start
			// again. This replaces the position that the yield leading here has just stored.
			tree.resumePositions[tree.stackLevel] = tree.scriptIds[tree.stackLevel];
			compact->logic = LT_RUN_SCRIPT;
			break;
		}
		case LT_RESTORE_STACK:
			// Brings back the whole tree that fnSetBookmark kept, its level included, and so drops
			// what the scripts have pushed since.
			compact->scriptStack = compact->savedStack;
			if (id == kSuicideOnBookmark) {
				fnSuicide(compact, id, 0, 0, 0, 0, 0, 0);
				goOn = 0;
			} else {
				compact->logic = LT_RUN_SCRIPT;
			}
			break;
		case LT_AWAIT_LISTENER:
			goOn = waitTalkStep(compact);
			break;
		case LT_SWITCH_SCRIPT: {
			ScriptTree &tree = compact->scriptStack;
			if (tree.stackLevel < 0 || tree.stackLevel >= SCRIPT_LEVELS)
				error("Compact %d: script level %d outside its tree", id, tree.stackLevel);
			// _pendingScript is one field for all objects. That is enough because fnNewScript
			// yields and this state is handled in the same turn, before another object's script
			// can write to it.
			tree.resumePositions[tree.stackLevel] = tree.scriptIds[tree.stackLevel] = _pendingScript;
			compact->logic = LT_RUN_SCRIPT;
			break;
		}
		case LT_OPEN_CONVERSATION:
			goOn = startTalkStep(compact);
			break;
		case LT_CHOOSER:
			_scriptVars[SV_RUNNING_OBJECT] = (uint32)id;
			goOn = _menu ? _menu->chooserStep(compact) : 0;
			break;
		case LT_TALKING:
			goOn = speechStep(compact);
			break;
		default:
			error("Fatal error: compact %d's logic == %X!", id, compact->logic);
		}
	}
}

// The walk steps lie directly behind the compact's fields. Null stands for an index outside the
// record, so callers can ask for the step before the first or after the last and must test the
// answer.
int32 *Logic::routeStep(Compact *compact, int32 id, int32 index) {
	const uint32 length = _objMan->compactLength((uint32)id);
	if (index < 0 || (uint32)index >= (length - COMPACT_FIELDS_SIZE) / ROUTE_STEP_SIZE)
		return 0;
	return (int32 *)((byte *)compact + COMPACT_FIELDS_SIZE + ROUTE_STEP_SIZE * index);
}

// Takes one step of the route that the router wrote into the compact. SV_PLAYER_MOVING steers the
// player's walk: 1 is a plain walk, 2 asks for a stop at the next suitable step and 3 for a stop
// at once.
int Logic::walkStep(Compact *compact, int32 id) {
	const uint32 moving = _scriptVars[SV_PLAYER_MOVING];
	const bool isPlayer = id == PLAYER_OBJECT;
	if (isPlayer && moving == 0)
		_scriptVars[SV_PLAYER_MOVING] = 1;
	compact->resource = compact->walkAnimRes;
	compact->status |= ST_SCALED;
	const int32 *step = routeStep(compact, id, compact->walkStep);
	if (!step) {
		// A walk that runs past the compact's steps ends where it is.
		warning("Compact %d: walk step %d lies outside its compact", id, compact->walkStep);
		compact->logic = LT_RUN_SCRIPT;
		return 0;
	}
	compact->frame = step[WalkStepFields::FRAME];
	compact->dir = step[WalkStepFields::DIR];
	compact->posX = compact->drawX = step[WalkStepFields::X];
	compact->posY = compact->drawY = step[WalkStepFields::Y];
	if (isPlayer) {
		const int32 *previous = routeStep(compact, id, compact->walkStep - 1);
		// With 2 the walk breaks off where the STEP field falls from 5 to 0, and not before index
		// 6 of the route. The value read at the top is used, since the variable itself may have
		// been set to 1 meanwhile.
		const bool stopAtStand = moving == 2 && compact->walkStep > 5 && previous &&
		                         previous[WalkStepFields::STEP] == 5 && step[WalkStepFields::STEP] == 0;
		if (stopAtStand || moving == 3) {
			// The walking frame gives way to the standing one for the step's direction. Except in
			// directions 2 and 6, the position goes back to the step before.
			compact->frame = STANDING_FRAMES + compact->dir;
			if (compact->dir != 2 && compact->dir != 6 && previous) {
				compact->posX = compact->drawX = previous[WalkStepFields::X];
				compact->posY = compact->drawY = previous[WalkStepFields::Y];
			}
			compact->logic = LT_RUN_SCRIPT;
			// fnWalk set this to 1 when it found the route; the 0 lets the script see that the
			// walk was broken off.
			compact->signalWord = 0;
			_scriptVars[SV_PLAYER_MOVING] = 0;
			if (int32 *next = routeStep(compact, id, compact->walkStep + 1))
				next[WalkStepFields::FRAME] = WALK_END_FRAME;
			if (_scriptVars[SV_ON_WALK_GRID] == 2)
				_scriptVars[SV_ON_WALK_GRID] = 0;
		}
	}
	compact->walkStep++;
	const int32 *next = routeStep(compact, id, compact->walkStep);
	// Looks one step ahead, so that the last step is shown in this cycle and the script goes on in
	// the next, without a cycle spent on the end mark. A route that fills the record to its end
	// needs no mark.
	if (!next || next[WalkStepFields::FRAME] == WALK_END_FRAME) {
		compact->logic = LT_RUN_SCRIPT;
		if (isPlayer && (_scriptVars[SV_PLAYER_MOVING] == 1 || _scriptVars[SV_PLAYER_MOVING] == 2)) {
			_scriptVars[SV_PLAYER_MOVING] = 0;
			if (_scriptVars[SV_ON_WALK_GRID] == 2)
				_scriptVars[SV_ON_WALK_GRID] = 0;
		}
	}
	return 0;
}

// animationFrame would take FINAL_FRAME as a request for the last entry, so a step counter with
// that value is reported as missing here instead.
bool Logic::animationEntry(Compact *compact, int32 &x, int32 &y, int32 &frame, uint32 &frameCount) {
	// FINAL_FRAME is no step of a running animation.
	if (compact->animStep == FINAL_FRAME) {
		frameCount = 0;
		return false;
	}
	return animationFrame((uint32)compact->animRes, compact->animStep, x, y, frame, frameCount);
}

int Logic::movingAnimStep(Compact *compact) {
	return playAnimationStep(compact, true);
}

int Logic::animStep(Compact *compact) {
	return playAnimationStep(compact, false);
}

// Shared by fnFullAnim, which moves the object along with the frames, and fnAnim, which changes
// just the drawing. An animation of 3 frames shows 0, 1 and 2 in three cycles; the third sets the
// state back, and the script goes on in the fourth.
int Logic::playAnimationStep(Compact *compact, bool moves) {
	// A sync from another object cuts the animation short, and the script goes on in this very
	// cycle, without another frame being set.
	if (compact->sync) {
		compact->logic = LT_RUN_SCRIPT;
		return 1;
	}
	int32 x, y, frame;
	uint32 frameCount;
	if (!animationEntry(compact, x, y, frame, frameCount)) {
		warning("Animation %d has no frame %d", compact->animRes, compact->animStep);
		compact->logic = LT_RUN_SCRIPT;
		return 0;
	}
	if (moves) {
		compact->posX = compact->drawX = x;
		compact->posY = compact->drawY = y;
	} else if (!(compact->status & ST_SCALED)) {
		// In place: a scaled sprite keeps drawing at its position.
		compact->drawX = x;
		compact->drawY = y;
	}
	compact->frame = frame;
	compact->animStep++;
	if ((uint32)compact->animStep == frameCount)
		compact->logic = LT_RUN_SCRIPT;
	return 0;
}

// signalWord holds the id of the object waited for, put there by fnTheyDoWeWait or fnWeWait. The
// wait has no time limit: it lasts until that object's conversation bit is set.
int Logic::waitTalkStep(Compact *compact) {
	if (target(compact->signalWord)->status & ST_IN_CONVERSATION) {
		compact->logic = LT_RUN_SCRIPT;
		return 1;
	}
	return 0;
}

// --- Script functions of script control ------------------------------------

Compact *Logic::target(int32 id) {
	return _objMan->fetchObject((uint32)id);
}

// The layer bits exclude one another: setting one clears the other two, so engine() puts the
// sprite into a single queue. fnForeground and fnSort do the same for their layers, and fnNoSprite
// clears all three, which leaves the object running but undrawn.
int Logic::fnBackground(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->status = (cpt->status & ~(ST_FRONT_LAYER | ST_SORTED_LAYER)) | ST_BACK_LAYER;
	return CALL_GO_ON;
}

int Logic::fnForeground(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->status = (cpt->status & ~(ST_BACK_LAYER | ST_SORTED_LAYER)) | ST_FRONT_LAYER;
	return CALL_GO_ON;
}

int Logic::fnSort(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->status = (cpt->status & ~(ST_FRONT_LAYER | ST_BACK_LAYER)) | ST_SORTED_LAYER;
	return CALL_GO_ON;
}

int Logic::fnNoSprite(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->status &= ~(ST_FRONT_LAYER | ST_BACK_LAYER | ST_SORTED_LAYER);
	return CALL_GO_ON;
}

int Logic::fnMegaSet(Compact *cpt, int32, int32 walkData, int32 spr, int32, int32, int32, int32) {
	cpt->walkSetRes = walkData;
	cpt->walkAnimRes = spr;
	return CALL_GO_ON;
}

// The object stays in LT_NONE until something outside wakes it, such as an event it listens for or
// another object's cfnSetScript or cfnPresetScript.
int Logic::fnIdle(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->scriptStack.stackLevel = 0;
	cpt->logic = LT_NONE;
	return CALL_YIELD;
}

int Logic::fnPause(Compact *cpt, int32, int32 cycles, int32, int32, int32, int32, int32) {
	cpt->pause = cycles;
	cpt->logic = LT_COUNTDOWN;
	return CALL_YIELD;
}

// Twelve logic cycles count as a second, so 5 seconds give a pause of 60.
int Logic::fnPauseSeconds(Compact *cpt, int32, int32 seconds, int32, int32, int32, int32, int32) {
	cpt->pause = wrap((uint32)seconds * 12);
	cpt->logic = LT_COUNTDOWN;
	return CALL_YIELD;
}

// Gives up the rest of this cycle and no more: LT_END_SCRIPT sets the object back to its script,
// which goes on behind this call in the next one.
int Logic::fnQuit(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_END_SCRIPT;
	return CALL_YIELD;
}

// Without status bits the object gets no logic, sprite or mouse area from engine(). Its state and
// script tree stay as they are.
int Logic::fnKillId(Compact *, int32, int32 object, int32, int32, int32, int32, int32) {
	target(object)->status = 0;
	return CALL_GO_ON;
}

// The current turn ends through LT_END_SCRIPT. With the status cleared, engine() gives the object
// no further turn until its status is set again.
int Logic::fnSuicide(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->status = 0;
	cpt->logic = LT_END_SCRIPT;
	return CALL_YIELD;
}

// Replaces the script at the current level, unlike fnSubScript, which puts one on top; levels
// below are kept. The change itself is made by the LT_SWITCH_SCRIPT state after the yield.
int Logic::fnNewScript(Compact *cpt, int32, int32 script, int32, int32, int32, int32, int32) {
	_pendingScript = script;
	cpt->logic = LT_SWITCH_SCRIPT;
	return CALL_YIELD;
}

int Logic::fnSubScript(Compact *cpt, int32 id, int32 script, int32, int32, int32, int32, int32) {
	return pushScriptLevel(cpt, id, script, "Compact %d: script level exceeded in fnSubScript.");
}

int Logic::fnRestartScript(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_RESTART_STACK;
	return CALL_YIELD;
}

int Logic::fnSetBookmark(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	// The copy holds the positions as they were stored at the last yield, not the place of this
	// call. After fnGotoBookmark the script therefore resumes at that earlier position and runs
	// through this call once more.
	cpt->savedStack = cpt->scriptStack;
	return CALL_GO_ON;
}

int Logic::fnGotoBookmark(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_RESTORE_STACK;
	return CALL_YIELD;
}

// The receiver's value is cleared after its own turn. An object still to come in this cycle sees
// the sync now, and one already handled sees it in the next cycle. A value of 0 wakes nobody.
int Logic::fnSendSync(Compact *, int32, int32 object, int32 value, int32, int32, int32, int32) {
	target(object)->sync = value;
	return CALL_GO_ON;
}

int Logic::fnWaitSync(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_AWAIT_SYNC;
	return CALL_YIELD;
}

// Takes effect whatever the object is doing, be it a walk or a speech: its higher levels are
// dropped and its state is set to run the script. The id goes into both slots, so that the script
// starts at its beginning.
int Logic::cfnSetScript(Compact *, int32, int32 object, int32 script, int32, int32, int32, int32) {
	Compact *tcpt = target(object);
	tcpt->scriptStack.stackLevel = 0;
	tcpt->scriptStack.scriptIds[0] = tcpt->scriptStack.resumePositions[0] = script;
	tcpt->logic = LT_RUN_SCRIPT;
	return CALL_GO_ON;
}

// Unlike cfnSetScript, it leaves the state of a busy object alone. A walking object finishes its
// walk and then finds the new script, while an idle one starts it at its next turn.
int Logic::cfnPresetScript(Compact *, int32, int32 object, int32 script, int32, int32, int32, int32) {
	Compact *tcpt = target(object);
	tcpt->scriptStack.stackLevel = 0;
	tcpt->scriptStack.scriptIds[0] = tcpt->scriptStack.resumePositions[0] = script;
	if (tcpt->logic == LT_NONE)
		tcpt->logic = LT_RUN_SCRIPT;
	return CALL_GO_ON;
}

int Logic::fnIssueEvent(Compact *cpt, int32 id, int32 event, int32 delay, int32, int32, int32, int32) {
	_eventMan->fnIssueEvent(cpt, id, event, delay);
	return CALL_GO_ON;
}

int Logic::fnCheckForEvent(Compact *cpt, int32 id, int32 pause, int32, int32, int32, int32, int32) {
	return _eventMan->fnCheckForEvent(cpt, id, pause);
}

int Logic::fnEnterSection(Compact *cpt, int32 id, int32 section, int32, int32, int32, int32, int32) {
	if (section < 0 || section >= SECTION_COUNT)
		error("mega %d tried entering section %d", id, section);
	// The player's section is the next room; the engine changes to it after
	// this frame.
	if (id == PLAYER_OBJECT)
		_scriptVars[SV_NEXT_ROOM] = (uint32)section;
	else
		cpt->screen = section;
	_objMan->enterSection(section);
	return CALL_GO_ON;
}

int Logic::fnLeaveSection(Compact *, int32 id, int32 section, int32, int32, int32, int32, int32) {
	if (section < 0 || section >= SECTION_COUNT)
		error("mega %d leaving section %d", id, section);
	_objMan->leaveSection(section, (uint32)id);
	return CALL_GO_ON;
}

int Logic::fnRandom(Compact *, int32, int32 min, int32 max, int32, int32, int32, int32) {
	// With max below min the unsigned range would make no sense, so the result is min. Otherwise
	// both limits can come up.
	_scriptVars[SV_RESULT] = max >= min ? _rnd.getRandomNumberRng((uint32)min, (uint32)max) : (uint32)min;
	return CALL_GO_ON;
}

// --- Rooms ------------------------------------------------------------------

void Logic::enterRoom(uint16 room) {
	// There are two ways in. A restored game keeps the player where his compact has him, unless he
	// was walking; a plain change of room places him by the entry variables.
	Compact *player = _objMan->fetchObject(PLAYER_OBJECT);
	// Room 25: the door stands as the player's floor leaves it once the
	// guard has gone (script variable 180 at 4).
	if ((room == kDoorFixRoom || _scriptVars[SV_ROOM] == kDoorFixRoom) && _scriptVars[kDoorFixVar] == kDoorFixValue) {
		Compact *door = _objMan->fetchObject(kDoorObject);
		if (player->place == kDoorFloor)
			fnFullSetFrame(door, kDoorObject, kDoorOpenAnim, kDoorOpenSprite, 0, 0, 0, 0);
		else
			fnFullSetFrame(door, kDoorObject, kDoorClosedAnim, kDoorClosedSprite, 0, 0, 0, 0);
	}
	if (SwordEngine::_state.restoredGame) {
		if (_mouse)
			_mouse->fnAddHuman();
		// The player was on the move in the restored game. Rather than going on with the route, he
		// is put at the entry position and left idle.
		if (_scriptVars[SV_PLAYER_MOVING]) {
			fnStandAt(player, PLAYER_OBJECT, (int32)_scriptVars[SV_ENTRY_X], (int32)_scriptVars[SV_ENTRY_Y],
			          (int32)_scriptVars[SV_ENTRY_FACING], (int32)_scriptVars[SV_ENTRY_STANCE], 0, 0);
			fnIdle(player, PLAYER_OBJECT, 0, 0, 0, 0, 0, 0);
			_scriptVars[SV_PLAYER_MOVING] = 0;
		}
		SwordEngine::_state.restoredGame = 0;
		if (_music)
			_music->startMusic((int32)_scriptVars[SV_MUSIC_TUNE], 1);
	} else {
		// For the player, fnEnterSection just noted the room in SV_NEXT_ROOM and left his compact
		// alone; here the compact follows, so that engine() draws him in the new room.
		player->screen = (int32)_scriptVars[SV_NEXT_ROOM];
		fnStandAt(player, PLAYER_OBJECT, (int32)_scriptVars[SV_ENTRY_X], (int32)_scriptVars[SV_ENTRY_Y],
		          (int32)_scriptVars[SV_ENTRY_FACING], (int32)_scriptVars[SV_ENTRY_STANCE], 0, 0);
		fnChangeFloor(player, PLAYER_OBJECT, (int32)_scriptVars[SV_ENTRY_FLOOR], 0, 0, 0, 0, 0);
	}
}

void Logic::setScrollTarget() {
	if (!_screen)
		return;
	// The feet variables are taken off the player's position: at x = 500 with SV_FEET_X at 448,
	// the screen is asked for 52.
	const Compact *player = _objMan->fetchObject(PLAYER_OBJECT);
	_screen->updateScroll((int16)(player->posX - (int32)_scriptVars[SV_FEET_X]),
	                      (int16)(player->posY - (int32)_scriptVars[SV_FEET_Y]));
}

// Waits for the partner whose id is in signalWord. That id is also the number of the event that
// calls him, so as long as the event is pending he may still come. The script can tell the outcome
// by signalWord, which keeps the id if he came and is 0 if not.
int Logic::startTalkStep(Compact *compact) {
	if (target(compact->signalWord)->status & ST_IN_CONVERSATION) {
		compact->logic = LT_RUN_SCRIPT;
		return 1;
	}
	if (_eventMan->isEventPending(compact->signalWord))
		return 0;
	// The partner's event ran out: the script learns that nobody came.
	compact->signalWord = 0;
	compact->logic = LT_RUN_SCRIPT;
	return 1;
}

// --- Resource lookups of the script functions ---------------------------------

bool Logic::animationFrame(uint32 animId, int32 index, int32 &x, int32 &y, int32 &frame, uint32 &frameCount) {
	// An animation holds, behind its header, a frame count and 12 bytes a frame: x, y and the
	// frame number. frameCount is set in every case, but x, y and frame just when the entry
	// exists, so callers must look at the result before using them.
	const byte *anim = (const byte *)_resMan->acquireData(animId);
	const uint32 length = _resMan->resourceLength(animId);
	frameCount = 0;
	if (length >= RESOURCE_HEADER_SIZE + 4) {
		frameCount = _resMan->getUint32(anim + RESOURCE_HEADER_SIZE);
		// The stored count is cut down to the entries that the resource can hold: 30 bytes behind
		// the count make 30 / 12 = 2 frames at most.
		const uint32 fits = (length - RESOURCE_HEADER_SIZE - 4) / 12;
		if (frameCount > fits)
			frameCount = fits;
	}
	// Without frames this gives -1, which the next test refuses.
	if (index == FINAL_FRAME)
		index = (int32)frameCount - 1;
	const bool found = index >= 0 && (uint32)index < frameCount;
	if (found) {
		const byte *entry = anim + RESOURCE_HEADER_SIZE + 4 + 12 * index;
		x = _resMan->getInt32(entry);
		y = _resMan->getInt32(entry + 4);
		frame = _resMan->getInt32(entry + 8);
	}
	_resMan->release(animId);
	return found;
}

// The table has a pair of numbers for each of the eight directions, animation first and sprite
// second; direction 3 starts 24 bytes behind the header. For a direction without an entry the
// outputs keep their values, which is why callers set them to 0 beforehand.
bool Logic::talkTableEntry(uint32 tableId, int32 dir, int32 &anim, int32 &sprite) {
	const byte *table = (const byte *)_resMan->acquireData(tableId);
	const uint32 length = _resMan->resourceLength(tableId);
	const bool found = dir >= 0 && dir < 8 && RESOURCE_HEADER_SIZE + 8u * (dir + 1) <= length;
	if (found) {
		anim = _resMan->getInt32(table + RESOURCE_HEADER_SIZE + 8 * dir);
		sprite = _resMan->getInt32(table + RESOURCE_HEADER_SIZE + 8 * dir + 4);
	} else {
		warning("Talking-animation table %d has no entry for direction %d", tableId, dir);
	}
	_resMan->release(tableId);
	return found;
}

// Answers in two ways: the result is true if either offset of the first frame is set, which is
// what fnAnim goes by, and the two flags let fnISpeak ask for both.
bool Logic::firstFrameOffsets(uint32 spriteId, bool &x, bool &y) {
	void *data = _resMan->acquireData(spriteId);
	const FrameHeader *frame = _resMan->fetchFrame(data, 0);
	x = _resMan->getInt16(frame->offsetX) != 0;
	y = _resMan->getInt16(frame->offsetY) != 0;
	_resMan->release(spriteId);
	return x || y;
}

// --- Script functions: drawing, animation, palette ------------------------------

int Logic::fnAnim(Compact *cpt, int32, int32 cdt, int32 spr, int32, int32, int32, int32) {
	// With a sprite given, cdt is the animation itself. Without one it is a table, from which the
	// object's direction picks animation and sprite. If both are 0, both fields become 0 and the
	// error below stops the game.
	if (spr || !cdt) {
		cpt->animRes = cdt;
		cpt->resource = spr;
	} else {
		int32 anim = 0, sprite = 0;
		if (talkTableEntry((uint32)cdt, cpt->dir, anim, sprite)) {
			cpt->animRes = anim;
			cpt->resource = sprite;
		}
	}
	if (!cpt->animRes || !cpt->resource)
		error("fnAnim called width (%d/%d) => (%d/%d)", cdt, spr, cpt->animRes, cpt->resource);
	bool offsetX, offsetY;
	// A sprite with offsets is drawn from the object's position, so drawX and drawY start there
	// and playAnimationStep leaves them alone. For other sprites they come from the animation's
	// entries.
	if (firstFrameOffsets((uint32)cpt->resource, offsetX, offsetY)) {
		cpt->status |= ST_SCALED;
		cpt->drawX = cpt->posX;
		cpt->drawY = cpt->posY;
	} else {
		cpt->status &= ~ST_SCALED;
	}
	cpt->logic = LT_PLAY_FRAMES;
	cpt->animStep = 0;
	// A sync sent before the animation would otherwise end it at its first step.
	cpt->sync = 0;
	return CALL_YIELD;
}

// Shows a single frame and leaves the logic state alone, so the script simply goes on. A missing
// frame gives a warning and changes nothing in the compact. FINAL_FRAME is allowed here and stands
// for the last entry.
int Logic::setFrame(Compact *cpt, int32 cdt, int32 spr, int32 frameNo, bool moves) {
	int32 x, y, frame;
	uint32 frameCount;
	if (!animationFrame((uint32)cdt, frameNo, x, y, frame, frameCount)) {
		warning("Animation %d has no frame %d", cdt, frameNo);
		return CALL_GO_ON;
	}
	cpt->drawX = x;
	cpt->drawY = y;
	if (moves) {
		cpt->posX = x;
		cpt->posY = y;
	}
	cpt->frame = frame;
	cpt->resource = spr;
	cpt->status &= ~ST_SCALED;
	return CALL_GO_ON;
}

int Logic::fnSetFrame(Compact *cpt, int32, int32 cdt, int32 spr, int32 frame, int32, int32, int32) {
	return setFrame(cpt, cdt, spr, frame, false);
}

int Logic::fnFullAnim(Compact *cpt, int32, int32 anim, int32 graphic, int32, int32, int32, int32) {
	cpt->logic = LT_PLAY_FULL;
	cpt->animStep = 0;
	cpt->animRes = anim;
	cpt->resource = graphic;
	cpt->status &= ~ST_SCALED;
	cpt->sync = 0;
	return CALL_YIELD;
}

int Logic::fnFullSetFrame(Compact *cpt, int32, int32 cdt, int32 spr, int32 frame, int32, int32, int32) {
	return setFrame(cpt, cdt, spr, frame, true);
}

int Logic::fnFadeDown(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_screen)
		_screen->startFadeOut();
	return CALL_GO_ON;
}

int Logic::fnFadeUp(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_screen)
		_screen->startFadeIn();
	return CALL_GO_ON;
}

// Without a screen the answer is 0, so that a script waiting for the end of a fade isn't held up.
int Logic::fnCheckFade(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	_scriptVars[SV_RESULT] = _screen && _screen->isFading() ? 1 : 0;
	return CALL_GO_ON;
}

int Logic::fnSetSpritePalette(Compact *, int32, int32 palette, int32, int32, int32, int32, int32) {
	// Entries 184 to 255, the upper 72 of the 256 colours. fnSetFadeTargetPalette covers the 184
	// below them.
	if (_screen)
		_screen->fnSetPalette(184, 72, (uint32)palette, false);
	return CALL_GO_ON;
}

int Logic::fnSetWholePalette(Compact *, int32, int32 palette, int32, int32, int32, int32, int32) {
	if (_screen)
		_screen->fnSetPalette(0, 256, (uint32)palette, false);
	return CALL_GO_ON;
}

int Logic::fnSetFadeTargetPalette(Compact *, int32, int32 palette, int32, int32, int32, int32, int32) {
	if (_screen)
		_screen->fnSetPalette(0, 184, (uint32)palette, true);
	return CALL_GO_ON;
}

// Starts no fade; it just sets a flag in the engine's state, which fnSetPaletteToCut takes back.
int Logic::fnSetPaletteToFade(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	SwordEngine::_state.fadeRooms = true;
	return CALL_GO_ON;
}

int Logic::fnSetPaletteToCut(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	SwordEngine::_state.fadeRooms = false;
	return CALL_GO_ON;
}

int Logic::fnPlaySequence(Compact *, int32, int32 sequence, int32, int32, int32, int32, int32) {
	// Every queued effect stops before a cut-scene; a sequence without its
	// movie is skipped.
	if (_sound)
		_sound->closeRoom();
	// There may be no player for the sequence, or its load may fail. Both cases skip it, and the
	// delete below does nothing for a null pointer.
	MoviePlayer *player = makeMoviePlayer((uint32)sequence, _screen, _textMan, _mixer, _system);
	if (player && player->load((uint32)sequence))
		player->play();
	else
		debug(1, "fnPlaySequence: sequence %d is skipped", sequence);
	delete player;
	return CALL_GO_ON;
}

// --- Script functions: scripts and instructions for other objects ----------------

int Logic::cfnClickInteract(Compact *, int32, int32 object, int32, int32, int32, int32, int32) {
	// The player drops whatever he was doing, a walk included, and starts the object's use script
	// as his base script.
	const Compact *tcpt = target(object);
	Compact *player = _objMan->fetchObject(PLAYER_OBJECT);
	player->scriptStack.stackLevel = 0;
	player->scriptStack.scriptIds[0] = player->scriptStack.resumePositions[0] = tcpt->useScript;
	player->logic = LT_RUN_SCRIPT;
	return CALL_YIELD;
}

// Because of the yield, runScriptStack stores the caller's position at the old level. The state is
// still LT_RUN_SCRIPT, so the new level runs in the same turn, and when it ends the caller goes on
// behind its call.
int Logic::pushScriptLevel(Compact *cpt, int32 id, int32 script, const char *overflowError) {
	ScriptTree &tree = cpt->scriptStack;
	// The tree holds five levels; a sixth would write past it.
	if (tree.stackLevel + 1 >= SCRIPT_LEVELS || tree.stackLevel < 0)
		error(overflowError, id);
	tree.stackLevel++;
	tree.resumePositions[tree.stackLevel] = tree.scriptIds[tree.stackLevel] = script;
	return CALL_YIELD;
}

int Logic::fnInteract(Compact *cpt, int32 id, int32 object, int32, int32, int32, int32, int32) {
	const Compact *tcpt = target(object);
	// The object takes over the other one's floor and that floor's scaling before the use script
	// runs, so its size follows the floor it acts on.
	cpt->place = tcpt->place;
	const Compact *floor = target(tcpt->place);
	cpt->scaleSlope = floor->scaleSlope;
	cpt->scaleBase = floor->scaleBase;
	return pushScriptLevel(cpt, id, tcpt->useScript, "Compact %d: script level exceeded in fnInteract.");
}

int Logic::fnTheyDo(Compact *, int32, int32 object, int32 instruction, int32 param1, int32 param2, int32 param3,
                    int32) {
	instruct(target(object), instruction, param1, param2, param3);
	return CALL_GO_ON;
}

// Leaves a message in the receiver's compact and doesn't touch its state, so the receiver's own
// script has to look for it. There is room for one message: a second one overwrites the first.
void Logic::instruct(Compact *receiver, int32 instruction, int32 param1, int32 param2, int32 param3) {
	receiver->signalWord = instruction;
	receiver->arg1 = param1;
	receiver->arg2 = param2;
	receiver->arg3 = param3;
}

int Logic::fnTheyDoWeWait(Compact *cpt, int32, int32 object, int32 instruction, int32 param1, int32 param2,
                          int32 param3, int32) {
	// The scripts of this exchange leave the question of variable 122 open.
	if (object == kRepeatedQuestionObject && instruction == 1 && param2 == kRepeatedQuestionText)
		_scriptVars[kRepeatedQuestionVar] = 0;
	Compact *tcpt = target(object);
	// Cleared before the wait begins, since a bit left from an earlier exchange would end the wait
	// at its first look.
	tcpt->status &= ~ST_IN_CONVERSATION;
	instruct(tcpt, instruction, param1, param2, param3);
	cpt->logic = LT_AWAIT_LISTENER;
	// This is the caller's own signalWord and names the object to wait for, while instruct() has
	// used the receiver's for the instruction.
	cpt->signalWord = object;
	return CALL_YIELD;
}

int Logic::fnWeWait(Compact *cpt, int32, int32 object, int32, int32, int32, int32, int32) {
	target(object)->status &= ~ST_IN_CONVERSATION;
	cpt->logic = LT_AWAIT_LISTENER;
	cpt->signalWord = object;
	return CALL_YIELD;
}

// The yield costs no cycle: the caller's state is still LT_RUN_SCRIPT, so its script resumes in
// the same turn.
int Logic::fnChangeSpeechText(Compact *, int32, int32 object, int32 width, int32 pen, int32, int32, int32) {
	Compact *tcpt = target(object);
	tcpt->talkWidth = width;
	tcpt->talkColour = pen;
	return CALL_YIELD;
}

int Logic::fnTalkError(Compact *cpt, int32 id, int32, int32, int32, int32, int32, int32) {
	error("fnTalkError for id %d, instruction %d", id, cpt->signalWord);
	return CALL_YIELD;
}

int Logic::fnStartTalk(Compact *cpt, int32, int32 object, int32, int32, int32, int32, int32) {
	cpt->signalWord = object;
	cpt->logic = LT_OPEN_CONVERSATION;
	return CALL_YIELD;
}

int Logic::fnCheckForTextLine(Compact *, int32 id, int32, int32, int32, int32, int32, int32) {
	_scriptVars[SV_RESULT] = (uint32)_objMan->fnCheckForTextLine((uint32)id);
	return CALL_GO_ON;
}

int Logic::setStatusBit(Compact *cpt, int32 bit, bool on) {
	if (on)
		cpt->status |= bit;
	else
		cpt->status &= ~bit;
	return CALL_GO_ON;
}

int Logic::fnAddTalkWaitStatusBit(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) { return setStatusBit(cpt, ST_IN_CONVERSATION, true); }

int Logic::fnRemoveTalkWaitStatusBit(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) { return setStatusBit(cpt, ST_IN_CONVERSATION, false); }

int Logic::fnMouseOn(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) { return setStatusBit(cpt, ST_CLICKABLE, true); }

int Logic::fnMouseOff(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) { return setStatusBit(cpt, ST_CLICKABLE, false); }

// --- Script functions: the inventory flags ---------------------------------------

int Logic::setInventoryFlag(int32 object, uint32 value, const char *caller) {
	// Summed in 64 bits, as a large object number could overflow an int32; the range test then
	// sees the true sum.
	const int64 var = (int64)SV_INVENTORY_FLAGS + object;
	if (var < 0 || var >= NUM_SCRIPT_VARS)
		warning("%s: inventory object %d does not exist", caller, object);
	else
		_scriptVars[var] = value;
	return CALL_GO_ON;
}

int Logic::fnAddObject(Compact *, int32, int32 object, int32, int32, int32, int32, int32) {
	return setInventoryFlag(object, 1, "fnAddObject");
}

int Logic::fnRemoveObject(Compact *, int32, int32 object, int32, int32, int32, int32, int32) {
	return setInventoryFlag(object, 0, "fnRemoveObject");
}

// --- Script functions: floors, standing and positions -------------------------------

int Logic::fnChangeFloor(Compact *cpt, int32, int32 floor, int32, int32, int32, int32, int32) {
	// The scaling is copied from the floor, not looked up later, so a change to the floor's values
	// reaches the object when its floor is set again.
	cpt->place = floor;
	const Compact *floorCpt = target(floor);
	cpt->scaleSlope = floorCpt->scaleSlope;
	cpt->scaleBase = floorCpt->scaleBase;
	return CALL_GO_ON;
}

int Logic::fnStand(Compact *cpt, int32, int32 dir, int32, int32, int32, int32, int32) {
	// Compared as unsigned, so that negative directions are refused too. 0 to 7 are the directions
	// themselves, and 8 keeps the present one.
	if ((uint32)dir > 8) {
		warning("fnStand:: invalid direction %d", dir);
		return CALL_GO_ON;
	}
	if (dir == 8)
		dir = cpt->dir;
	cpt->resource = cpt->walkAnimRes;
	cpt->status |= ST_SCALED;
	cpt->drawX = cpt->posX;
	cpt->drawY = cpt->posY;
	cpt->frame = STANDING_FRAMES + dir;
	cpt->dir = dir;
	return CALL_YIELD;
}

int Logic::fnStandAt(Compact *cpt, int32 id, int32 x, int32 y, int32 dir, int32 stance, int32, int32) {
	// Tested here as well as in fnStand, so that a bad direction is refused before the position
	// has been changed.
	if ((uint32)dir > 8) {
		warning("fnStandAt:: invalid direction %d", dir);
		return CALL_GO_ON;
	}
	if (dir == 8)
		dir = cpt->dir;
	cpt->posX = x;
	cpt->posY = y;
	return fnStand(cpt, id, dir, stance, 0, 0, 0, 0);
}

// The script comes from the place the object is in, not from the thing it wants to reach.
int Logic::fnGetTo(Compact *cpt, int32 id, int32, int32, int32, int32, int32, int32) {
	return pushScriptLevel(cpt, id, target(cpt->place)->approachScript, "Compact %d: script level exceeded in fnGetTo.");
}

int Logic::fnGetToError(Compact *cpt, int32 id, int32, int32, int32, int32, int32, int32) {
	debug(1, "fnGetToError: compact %d at place %d no get-to for target %d, click_id %d\n", id, cpt->place,
	      cpt->target, _scriptVars[SV_CLICKED_OBJECT]);
	return CALL_GO_ON;
}

int Logic::fnGetPos(Compact *, int32, int32 object, int32, int32, int32, int32, int32) {
	// The answer goes into four variables: x, y, the direction and the distance to keep from the
	// object.
	const Compact *tcpt = target(object);
	int32 x, y;
	referencePoint(tcpt, x, y);
	_scriptVars[SV_RESULT] = (uint32)x;
	_scriptVars[SV_RESULT_2] = (uint32)y;
	_scriptVars[SV_RESULT_3] = (uint32)tcpt->dir;
	int32 separation = kDefaultSeparation;
	for (const auto &s : kSeparations)
		if ((uint32)object == s.object)
			separation = s.separation;
	if (tcpt->status & ST_SCALED) {
		// The floor's scaling is a line over y, in 256ths, and shrinks the distance along with the
		// sprite. With y = 400, slope 64 and base 7168 the scale is (25600 + 7168) / 256 = 128,
		// and the distance 42 becomes 42 * 128 / 256 = 21. The product is formed in 64 bits so
		// that it can't overflow.
		const int32 scale = (int32)(((int64)tcpt->posY * tcpt->scaleSlope + tcpt->scaleBase) / 256);
		_scriptVars[SV_RESULT_4] = (uint32)(separation * scale / 256);
	} else {
		_scriptVars[SV_RESULT_4] = (uint32)separation;
	}
	return CALL_GO_ON;
}

int Logic::fnGetGamepadXy(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	return CALL_GO_ON;
}

// --- Script functions: game control --------------------------------------------------

int Logic::fnInnerSpace(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	error("fnInnerSpace() not working.");
	return CALL_YIELD;
}

int Logic::fnSetScreen(Compact *, int32, int32 object, int32 screen, int32, int32, int32, int32) {
	target(object)->screen = screen;
	return CALL_GO_ON;
}

int Logic::fnPreload(Compact *, int32, int32 resource, int32, int32, int32, int32, int32) {
	_resMan->acquire((uint32)resource);
	_resMan->release((uint32)resource);
	return CALL_GO_ON;
}

// Keeps the function's number in the table in use; the script goes on and no variable changes.
int Logic::fnCheckCD(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	return CALL_GO_ON;
}

// Just sets a flag and ends the turn. The variables and compacts stay as they are, so the objects
// still to come in this cycle run as usual.
int Logic::fnRestartGame(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	SwordEngine::_state.restartRequested = true;
	cpt->logic = LT_END_SCRIPT;
	return CALL_YIELD;
}

int Logic::fnQuitGame(Compact *cpt, int32 id, int32, int32, int32, int32, int32, int32) {
	// Outside the demo this call stops the game with an error. In the demo the dialog is run until
	// it is closed, and mustQuit then asks for the end of the game.
	if (!SwordEngine::_state.isDemo)
		error("fnQuitGame() called");
	GUI::MessageDialog dialog("This is the end of the Broken Sword 1 Demo", "OK");
	dialog.runModal();
	SwordEngine::_state.mustQuit = true;
	return fnQuit(cpt, id, 0, 0, 0, 0, 0, 0);
}

int Logic::fnDeathScreen(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	SwordEngine::_state.panelMode = _scriptVars[kEndOfGameVar] == kEndOfGameValue ? PANEL_THE_END : PANEL_DEATH;
	cpt->logic = LT_END_SCRIPT;
	return CALL_YIELD;
}

int Logic::fnSetParallax(Compact *, int32, int32 screen, int32 resource, int32, int32, int32, int32) {
	if (_screen)
		_screen->fnSetParallax((uint32)screen, (uint32)resource);
	return CALL_GO_ON;
}

int Logic::fnTdebug(Compact *, int32 id, int32 a, int32 b, int32, int32, int32, int32) {
	debug(1, "Script TDebug id %d code %d, %d", id, a, b);
	return CALL_GO_ON;
}

int Logic::flash(uint8 colour) {
	if (_screen)
		_screen->fnFlash(colour);
	return CALL_GO_ON;
}

int Logic::fnRedFlash(Compact *, int32, int32, int32, int32, int32, int32, int32) { return flash(0); }
int Logic::fnBlueFlash(Compact *, int32, int32, int32, int32, int32, int32, int32) { return flash(1); }
int Logic::fnYellow(Compact *, int32, int32, int32, int32, int32, int32, int32) { return flash(2); }
int Logic::fnGreen(Compact *, int32, int32, int32, int32, int32, int32, int32) { return flash(3); }
int Logic::fnPurple(Compact *, int32, int32, int32, int32, int32, int32, int32) { return flash(4); }
int Logic::fnBlack(Compact *, int32, int32, int32, int32, int32, int32, int32) { return flash(5); }

// --- Script functions: the pointer ------------------------------------------------

int Logic::fnNoHuman(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->fnNoHuman();
	return CALL_GO_ON;
}

int Logic::fnAddHuman(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->fnAddHuman();
	return CALL_GO_ON;
}

int Logic::fnBlankMouse(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->fnBlankMouse();
	return CALL_GO_ON;
}

int Logic::fnNormalMouse(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->fnNormalMouse();
	return CALL_GO_ON;
}

int Logic::fnLockMouse(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->fnLockMouse();
	return CALL_GO_ON;
}

int Logic::fnUnlockMouse(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->fnUnlockMouse();
	return CALL_GO_ON;
}

int Logic::fnSetMousePointer(Compact *, int32, int32 pointer, int32 rate, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->selectPointer((uint32)pointer, (uint32)rate);
	return CALL_GO_ON;
}

int Logic::fnSetMouseLuggage(Compact *, int32, int32 luggage, int32, int32, int32, int32, int32) {
	if (_mouse)
		_mouse->setHeldIcon((uint32)luggage);
	return CALL_GO_ON;
}

// --- Script functions: walking and facing -----------------------------------------

int Logic::fnWalk(Compact *cpt, int32 id, int32 x, int32 y, int32 dir, int32 stance, int32, int32) {
	if (stance > 0)
		dir = END_DIRECTION;
	cpt->walkStep = 0;
	// An empty walk until the router writes one.
	if (int32 *second = routeStep(cpt, id, 1))
		second[WalkStepFields::FRAME] = WALK_END_FRAME;
	if (id == PLAYER_OBJECT)
		_router->setRouteTarget(x, y, dir, stance);
	// ROUTE_WALK and ROUTE_TURN leave steps to follow. ROUTE_ON_BARRIER counts as a success
	// without a walk: signalWord is 1, but the script goes straight on. With another result
	// signalWord is 0, so a script can test it after the call in every case.
	const int32 result = _router->routeFinder(id, cpt, x, y, dir);
	if (result == ROUTE_WALK || result == ROUTE_TURN) {
		cpt->signalWord = 1;
		if (id == PLAYER_OBJECT) {
			_scriptVars[SV_ON_WALK_GRID] = 0;
			_scriptVars[SV_ROUTE_AGAIN] = 0;
			const uint32 clicked = _scriptVars[SV_CLICKED_OBJECT];
			// The scripts name the clicked object; one whose section is gone
			// cannot be an exit of this room.
			bool shortcut = _mouse && _mouse->eventBits() == kBothButtons &&
			                _objMan->isSectionLoaded((int)(clicked / 0x10000));
			for (uint32 object : kNoShortcutObjects)
				shortcut &= clicked != object;
			if (shortcut) {
				const int32 enter = _objMan->fetchObject(clicked)->enterScript;
				if (enter >= kFirstExitScript && enter <= kLastExitScript) {
					// signalWord is already 1 and the state is still LT_RUN_SCRIPT, so to the
					// script this looks like a walk that has been completed, in the same cycle.
					fnStandAt(cpt, id, x, y, dir, stance, 0, 0);
					return CALL_YIELD;
				}
			}
		}
		cpt->logic = LT_FOLLOW_ROUTE;
		return CALL_YIELD;
	}
	cpt->signalWord = result == ROUTE_ON_BARRIER ? 1 : 0;
	return CALL_GO_ON;
}

int Logic::fnTurn(Compact *cpt, int32 id, int32 dir, int32 stance, int32, int32, int32, int32) {
	if (stance > 0)
		dir = END_DIRECTION;
	// A turn is a route to the object's own position that ends in another direction.
	const int32 result = _router->routeFinder(id, cpt, cpt->posX, cpt->posY, dir);
	cpt->signalWord = result ? 1 : 0;
	cpt->logic = LT_FOLLOW_ROUTE;
	cpt->walkStep = 0;
	return CALL_YIELD;
}

// The point that others look at or keep their distance from. For a mega it is the position, for
// another object the middle of the lower edge of its mouse area: from 100 to 180 gives x = 140.
void Logic::referencePoint(const Compact *compact, int32 &x, int32 &y) const {
	if (compact->type == kMegaType || compact->type == kSecondMegaType) {
		x = compact->posX;
		y = compact->posY;
	} else {
		x = (compact->hotLeft + compact->hotRight) / 2;
		y = compact->hotBottom;
	}
}

int Logic::fnFace(Compact *cpt, int32 id, int32 object, int32, int32, int32, int32, int32) {
	int32 x, y;
	referencePoint(target(object), x, y);
	return fnTurn(cpt, id, Router::targetDirection(cpt->posX, cpt->posY, x, y), 0, 0, 0, 0, 0);
}

int Logic::fnFaceXy(Compact *cpt, int32 id, int32 x, int32 y, int32, int32, int32, int32) {
	return fnTurn(cpt, id, Router::targetDirection(cpt->posX, cpt->posY, x, y), 0, 0, 0, 0, 0);
}

int Logic::fnIsFacing(Compact *cpt, int32, int32 object, int32, int32, int32, int32, int32) {
	const Compact *other = target(object);
	if (other->type != kMegaType && other->type != kSecondMegaType)
		error("fnIsFacing:: Target isn't a mega!");
	// Compares the direction from the other character to the caller with the way the other one
	// looks. The eight directions form a circle, so a difference above 4 is shorter the other way
	// round: 7 and 1 differ by 6, which becomes 2. The result is 0 if he faces the caller and 4 if
	// he looks the opposite way.
	int32 d = abs(Router::targetDirection(other->posX, other->posY, cpt->posX, cpt->posY) - other->dir);
	if (d > 4)
		d = 8 - d;
	_scriptVars[SV_RESULT] = (uint32)d;
	return CALL_YIELD;
}

// --- Script functions: the bars -------------------------------------------------------

int Logic::fnWipeHands(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	// Cleared before the bar is refreshed, so that the refresh already finds nothing held.
	_scriptVars[SV_HELD_ITEM] = 0;
	if (_mouse)
		_mouse->setHeldIcon(0);
	if (_menu)
		_menu->refresh(MENU_TOP);
	return CALL_GO_ON;
}

int Logic::fnChooser(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	// Without a menu the state stays LT_RUN_SCRIPT, and in spite of the yield the script goes on
	// in the same turn.
	if (_menu)
		_menu->fnChooser(cpt);
	return CALL_YIELD;
}

int Logic::fnEndChooser(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_menu)
		_menu->fnEndChooser();
	return CALL_GO_ON;
}

int Logic::fnStartMenu(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_menu)
		_menu->fnStartMenu();
	return CALL_GO_ON;
}

int Logic::fnEndMenu(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_menu)
		_menu->fnEndMenu();
	return CALL_GO_ON;
}

int Logic::cfnReleaseMenu(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	if (_menu)
		_menu->cfnReleaseMenu();
	return CALL_YIELD;
}

int Logic::fnAddSubject(Compact *, int32, int32 subject, int32, int32, int32, int32, int32) {
	if (_menu)
		_menu->fnAddSubject(subject);
	return CALL_GO_ON;
}

// --- Speech ------------------------------------------------------------------------

int Logic::speechStep(Compact *compact) {
	// One cycle of a spoken line. It ends by a click, with the voice or, if there is no voice,
	// when the subtitle's count runs out. The end takes the subtitle away and lets the script go
	// on in the next cycle; the animation part below still runs once more and puts the speaker
	// back to frame 0.
	if (_clickGuard)
		_clickGuard--;
	else if (_mouse && (_mouse->eventBits() & MOUSE_LEFT_DOWN))
		_lineOver = true;
	if (!_voicePlaying) {
		if (compact->talkCycles == 0)
			_lineOver = true;
		else
			compact->talkCycles--;
	} else if (!_sound || _sound->voiceFinished()) {
		_lineOver = true;
	}
	if (_lineOver) {
		// After a click the voice may still be speaking, so it has to be stopped here.
		if (_voicePlaying && _sound)
			_sound->stopSpeech();
		compact->logic = LT_RUN_SCRIPT;
		// The low byte of the text compact's id is the number of its sprite. The sprite is freed
		// and the compact's status cleared together, so that engine() no longer queues a text
		// without a picture.
		if (_subtitleUp) {
			_textMan->freeTextSprite((uint8)(compact->talkTextId & 0xFF));
			_objMan->fetchObject((uint32)compact->talkTextId)->status = 0;
		}
		_voicePlaying = _subtitleUp = false;
	}
	if (compact->animRes) {
		// Stepped before it is tested: with three frames and a voice that stays loud, the speaker
		// shows 1, 2, 0, 1 and so on.
		compact->animStep++;
		int32 x, y, frame;
		uint32 frameCount;
		// This call is made for frameCount. If the animation can't be read, the count is 0, the
		// step goes back to 0 and the second call finds nothing to show.
		animationFrame((uint32)compact->animRes, 0, x, y, frame, frameCount);
		// The mouth moves while the voice is loud.
		if (_lineOver || (uint32)compact->animStep >= frameCount || (_voicePlaying && !_sound->mouthOpenNow()))
			compact->animStep = 0;
		if (animationFrame((uint32)compact->animRes, compact->animStep, x, y, frame, frameCount)) {
			if (!(compact->status & ST_SCALED)) {
				compact->drawX = x;
				compact->drawY = y;
			}
			compact->frame = frame;
		}
	}
	return 0;
}

// Starts a line: chooses the talking animation, starts the voice and, where needed, puts up a
// subtitle. It then yields in LT_TALKING, so the first speechStep follows in the same cycle.
int Logic::fnISpeak(Compact *cpt, int32 id, int32 cdt, int32 textNo, int32 spr, int32, int32, int32) {
	_clickGuard = kSpeechClickGuard;
	for (int32 line : kLinesWithoutAnimation)
		if (textNo == line && !cdt && !spr) {
			cdt = kMissingTalkAnim;
			spr = kMissingTalkSprite;
		}
	cpt->logic = LT_TALKING;
	// As in fnAnim, a cdt without a sprite is a table by direction. Here a missing entry is no
	// error: animRes stays 0 and the line is spoken without an animation.
	if (cdt && !spr) {
		int32 anim = 0, sprite = 0;
		cpt->animRes = 0;
		if (talkTableEntry((uint32)cdt, cpt->dir, anim, sprite)) {
			cpt->animRes = anim;
			if (anim)
				cpt->resource = sprite;
		}
	} else {
		cpt->animRes = cdt;
		if (cdt)
			cpt->resource = spr;
	}
	cpt->animStep = 0;
	if (cpt->animRes) {
		if (!cpt->resource)
			error("ID %d: Can't run anim with cdt=%d, spr=%d", id, cdt, spr);
		bool offsetX, offsetY;
		firstFrameOffsets((uint32)cpt->resource, offsetX, offsetY);
		// Speech counts a sprite as boxed only with both offsets.
		if (offsetX && offsetY) {
			cpt->status |= ST_SCALED;
			cpt->drawX = cpt->posX;
			cpt->drawY = cpt->posY;
		} else {
			cpt->status &= ~ST_SCALED;
		}
	}
	// The text number is split into its halves: 0x3F0012 gives 0x3F and 0x12.
	_voicePlaying = _sound && _sound->startSpeech((uint16)(textNo >> 16), (uint16)(textNo & 0xFFFF));
	_lineOver = false;
	// The subtitle is left out just when texts are off and the voice has started, so a line
	// without a voice can still be read. talkCycles is set on the subtitle's path alone, which is
	// enough, since speechStep counts it when no voice plays.
	if (!SwordEngine::_state.showText && _voicePlaying)
		return CALL_YIELD;

	_subtitleUp = true;
	const char *text = _objMan->lockText((uint32)textNo);
	// The reading time grows with the text: a line of 20 letters gets 25, which speechStep counts
	// down in 25 cycles before it ends the line in the next.
	cpt->talkCycles = (int32)strlen(text) + 5;
	const uint32 textCptId = _textMan->lowTextManager((const uint8 *)text, cpt->talkWidth, (uint8)cpt->talkColour);
	// The text is let go once its sprite has been made, so the pointer must not be used below this
	// line.
	_objMan->dropTextLine((uint32)textNo);
	Compact *textCpt = _objMan->fetchObject(textCptId);
	textCpt->target = (int32)textCptId;
	textCpt->screen = cpt->screen;
	// speechStep finds the subtitle through this id when the line ends.
	cpt->talkTextId = (int32)textCptId;

	const FrameHeader *frame = _textMan->spriteOf(textCptId & 0xFF);
	const int16 width = frame ? (int16)_resMan->frameWidth(frame) : 0;
	const int16 height = frame ? (int16)_resMan->frameHeight(frame) : 0;
	const int16 scrollX = (int16)_scriptVars[SV_SCROLL_X], scrollY = (int16)_scriptVars[SV_SCROLL_Y];
	const bool playerRules =
	    id == PLAYER_OBJECT || (id == SECOND_WALKER && _scriptVars[SV_ROOM] == kSecondWalkerRoom);
	int16 x, y;
	// Without an animation the line is set like a narrator's, centred at the foot of the view.
	// With no scroll and a text 200 wide, x = 448 - 100 = 348.
	if (playerRules && !cpt->animRes) {
		x = (int16)(scrollX + kCentreX - width / 2);
		y = (int16)(scrollY + kNarratorY);
	} else {
		if (id == PLAYER_OBJECT && _scriptVars[SV_ROOM] == kRightSubtitleRoom)
			x = (int16)cpt->hotRight;
		else
			x = (int16)((cpt->hotLeft + cpt->hotRight) / 2 - width / 2);
		// Above the speaker's mouse area: with its top at 300 and a text 30 high, y = 300 - 30 -
		// 20 = 250.
		y = (int16)(cpt->hotTop - height - kAboveHead);
	}
	// The limits move with the scroll, and the right and lower ones leave room for the text's own
	// size. With a scroll of 100 and a width of 200, x is kept between 100 + 131 = 231 and 100 +
	// 764 - 200 = 664.
	if (x < scrollX + kTextLeft)
		x = (int16)(scrollX + kTextLeft);
	else if (x > scrollX + kTextRight - width)
		x = (int16)(scrollX + kTextRight - width);
	if (y < scrollY + kTextTop)
		y = (int16)(scrollY + kTextTop);
	else if (y > scrollY + kTextBottom - height)
		y = (int16)(scrollY + kTextBottom - height);
	textCpt->posX = textCpt->drawX = x;
	textCpt->posY = textCpt->drawY = y;
	return CALL_YIELD;
}

int Logic::fnPlayFx(Compact *, int32, int32 fxNo, int32, int32, int32, int32, int32) {
	// The script gets 0 both when there is no sound and when the effect was not queued.
	_scriptVars[SV_RESULT] = _sound && _sound->queueFx((uint32)fxNo) ? 1 : 0;
	return CALL_GO_ON;
}

int Logic::fnStopFx(Compact *, int32, int32 fxNo, int32, int32, int32, int32, int32) {
	if (_sound)
		_sound->fnStopFx(fxNo);
	return CALL_GO_ON;
}

int Logic::fnPlayMusic(Compact *, int32, int32 tune, int32 loop, int32, int32, int32, int32) {
	// Leaves before SV_MUSIC_TUNE is written, so the looping tune noted there is kept.
	if (tune == kIgnoredTune)
		return CALL_GO_ON;
	// A looping tune comes back with a restored game.
	_scriptVars[SV_MUSIC_TUNE] = loop == 1 ? (uint32)tune : 0;
	if (_music)
		_music->startMusic(tune, loop);
	return CALL_GO_ON;
}

int Logic::fnStopMusic(Compact *, int32, int32, int32, int32, int32, int32, int32) {
	// Forgotten at once, although the tune is still fading, so that a game saved from now on
	// doesn't bring it back.
	_scriptVars[SV_MUSIC_TUNE] = 0;
	if (_music)
		_music->fadeDown();
	return CALL_GO_ON;
}

} // End of namespace Sword1
