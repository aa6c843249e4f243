#include "engines/sword1/logic.h"

#include "common/debug.h"
#include "engines/sword1/eventman.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"
#include "engines/sword1/text.h"

#include <string.h>

namespace Sword1 {

uint32 Logic::_scriptVars[NUM_SCRIPT_VARS];

namespace {

// The script variables a new game starts with, beside zeros.
const struct {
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

// A script that runs this many instructions in one turn never ends.
const uint32 kMaxInstructionsPerRun = 1000000;

enum { SCRIPT_HEADER_VERSION = 6, SCRIPT_HEADER_BOUND = 16, SCRIPT_LEVELS = 5 };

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
int32 opPlus(int32 a, int32 b) { return wrap((uint32)a + (uint32)b); }
int32 opTimes(int32 a, int32 b) { return wrap((uint32)a * (uint32)b); }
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
	if (b == -1)
		return wrap(0u - (uint32)a);
	return a / b;
}

} // End of anonymous namespace

struct Logic::ScriptRun {
	Compact *cpt;
	int32 id;
	const byte *code;   // the words after the module's header
	uint32 codeWords;
	int32 pc;
	int32 stack[MAX_STACK_SIZE];
	int stackIdx;
	int32 scriptEntry;
	int callResult;
	bool stopped;
	int result;
};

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

Logic::Logic(ObjectMan *pObjMan, ResMan *resMan)
	: _pendingScript(0), _eventMan(0), _textMan(0), _voicePlaying(false), _lineOver(true), _subtitleUp(false),
	  _objMan(pObjMan), _resMan(resMan) {
	static const McodeFunction kBuilt[MCODE_COUNT] = {
		&Logic::fnBackground, &Logic::fnForeground, &Logic::fnSort, &Logic::fnNoSprite, &Logic::fnMegaSet,
		0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
		&Logic::fnIdle, &Logic::fnPause, &Logic::fnPauseSeconds, &Logic::fnQuit, &Logic::fnKillId,
		&Logic::fnSuicide, &Logic::fnNewScript, &Logic::fnSubScript, &Logic::fnRestartScript,
		&Logic::fnSetBookmark, &Logic::fnGotoBookmark, &Logic::fnSendSync, &Logic::fnWaitSync,
		0, &Logic::cfnSetScript, &Logic::cfnPresetScript, 0, &Logic::fnIssueEvent, &Logic::fnCheckForEvent, 0,
		0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
		0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &Logic::fnRandom,
		0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
	};
	memcpy(_mcodeTable, kBuilt, sizeof(_mcodeTable));
}

Logic::~Logic() {
	delete _textMan;
	delete _eventMan;
}

// The Czech release draws its texts in a font of its own.
static const uint8 kCzechLanguage = 5;

void Logic::initialize() {
	delete _eventMan;
	_eventMan = new EventManager();
	delete _textMan;
	_textMan = new Text(_objMan, _resMan, SwordEngine::_state.language == kCzechLanguage);
	_voicePlaying = _subtitleUp = false;
	_lineOver = true;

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
	if (run.pc < 0 || (uint32)run.pc >= run.codeWords)
		error("Script of compact %d: position %d lies outside its module", run.id, run.pc);
	return nativeInt(run.code + 4 * run.pc++);
}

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

uint32 Logic::scriptVarNumber(int32 var) const {
	if (SwordEngine::_state.isDemo && var > kDemoShiftFrom) {
		var++;
		if (var > kDemoShiftTwiceAbove)
			var++;
	}
	return (uint32)var;
}

int32 *Logic::compactField(ScriptRun &run, int32 offset) {
	if (offset < 0 || offset % 4 || offset > COMPACT_FIELDS_SIZE - 4) {
		warning("Script of compact %d: field offset %d lies outside the compact", run.id, offset);
		return 0;
	}
	return (int32 *)((byte *)run.cpt + offset);
}

void Logic::binaryOp(ScriptRun &run, const char *name, int32 (*op)(int32 a, int32 b)) {
	const int32 b = pop(run);
	const int32 a = pop(run);
	const int32 result = op(a, b);
	push(run, result);
	debug(9, "%s: RESULT = %d", name, result);
}

void Logic::jumpBy(ScriptRun &run, int32 from, int32 jump) {
	run.pc = wrap((uint32)from + (uint32)jump);
}

void Logic::it_call(ScriptRun &run) {
	const int32 number = fetchScriptWord(run);
	const int32 count = fetchScriptWord(run);
	if (number < 0 || number >= MCODE_COUNT)
		error("Script of compact %d calls script function %d, which does not exist", run.id, number);
	if (count > 6) {
		warning("mcode[%d]: too many arguments(%d)", number, count);
	} else {
		int32 args[6] = { 0, 0, 0, 0, 0, 0 };
		for (int32 i = count - 1; i >= 0; i--)
			args[i] = pop(run);
		debug(9, "mcode: %s(%d, %d, %d, %d, %d, %d) [%d]", _mcodeNames[number], args[0], args[1], args[2], args[3],
		      args[4], args[5], count);
		if (_mcodeTable[number]) {
			run.callResult = (this->*_mcodeTable[number])(run.cpt, run.id, args[0], args[1], args[2], args[3], args[4], args[5]);
		} else {
			warning("Script function %s is not available", _mcodeNames[number]);
			run.callResult = CALL_GO_ON;
		}
	}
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
	int32 value = 0;
	if (number < NUM_SCRIPT_VARS)
		value = (int32)_scriptVars[number];
	else
		warning("Script of compact %d reads script variable %d, which does not exist", run.id, var);
	push(run, value);
	debug(9, "IT_PUSHVARIABLE: ScriptVar[%d] => %d", var, value);
}

void Logic::it_notEqual(ScriptRun &run) { binaryOp(run, "IT_NOTEQUAL", opNotEqual); }
void Logic::it_isEqual(ScriptRun &run) { binaryOp(run, "IT_ISEQUAL", opIsEqual); }
void Logic::it_plus(ScriptRun &run) { binaryOp(run, "IT_PLUS", opPlus); }
void Logic::it_times(ScriptRun &run) { binaryOp(run, "IT_TIMES", opTimes); }
void Logic::it_andAnd(ScriptRun &run) { binaryOp(run, "IT_ANDAND", opAndAnd); }
void Logic::it_orOr(ScriptRun &run) { binaryOp(run, "IT_OROR", opOrOr); }
void Logic::it_lessThan(ScriptRun &run) { binaryOp(run, "IT_LESSTHAN", opLessThan); }
void Logic::it_minus(ScriptRun &run) { binaryOp(run, "IT_MINUS", opMinus); }
void Logic::it_and(ScriptRun &run) { binaryOp(run, "IT_AND", opAnd); }
void Logic::it_or(ScriptRun &run) { binaryOp(run, "IT_OR", opOr); }
void Logic::it_gte(ScriptRun &run) { binaryOp(run, "IT_GTE", opGte); }
void Logic::it_lte(ScriptRun &run) { binaryOp(run, "IT_LTE", opLte); }
void Logic::it_devide(ScriptRun &run) { binaryOp(run, "IT_DEVIDE", opDevide); }
void Logic::it_gt(ScriptRun &run) { binaryOp(run, "IT_GT", opGt); }

void Logic::it_not(ScriptRun &run) {
	const int32 result = pop(run) == 0;
	push(run, result);
	debug(9, "IT_NOT: RESULT = %d", result);
}

void Logic::it_scriptEnd(ScriptRun &run) {
	debug(9, "IT_SCRIPTEND");
	run.stopped = true;
	run.result = 0;
}

void Logic::it_popVar(ScriptRun &run) {
	const int32 var = fetchScriptWord(run);
	const uint32 number = scriptVarNumber(var);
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
	if (int32 *field = compactField(run, offset))
		*field = value;
	debug(9, "IT_POPLONGOFFSET: Cpt[%d] = %d", offset, value);
}

void Logic::it_pushLongOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 *field = compactField(run, offset);
	const int32 value = field ? *field : 0;
	push(run, value);
	debug(9, "IT_PUSHLONGOFFSET: PUSH Cpt[%d] (==%d)", offset, value);
}

void Logic::it_skipOnFalse(ScriptRun &run) {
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

void Logic::it_printf(ScriptRun &run) {
	debug(0, "IT_PRINTF(%d)", run.stackIdx > 0 ? run.stack[run.stackIdx - 1] : 0);
}

void Logic::it_restartScript(ScriptRun &run) {
	run.pc = run.scriptEntry;
	debug(9, "IT_RESTARTSCRIPT");
}

void Logic::it_popWordOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 value = pop(run) & 0xFFFF;
	if (int32 *field = compactField(run, offset))
		*field = value;
	debug(9, "IT_POPWORDOFFSET: Cpt[%d] = %d", offset, value);
}

void Logic::it_pushWordOffset(ScriptRun &run) {
	const int32 offset = fetchScriptWord(run);
	const int32 *field = compactField(run, offset);
	const int32 value = field ? (*field & 0xFFFF) : 0;
	push(run, value);
	debug(9, "IT_PUSHWORDOFFSET: PUSH Cpt[%d] == %d", offset, value);
}

int Logic::runScriptCode(Compact *compact, int32 id, const byte *module, int32 scriptBase, int32 scriptNum) {
	const uint32 moduleSize = _resMan->resourceLength(scriptListId((uint32)scriptBase / 0x10000));
	if (moduleSize < RESOURCE_HEADER_SIZE + 4 || memcmp(module, "Script", 6))
		error("Invalid script module!");
	uint16 version;
	memcpy(&version, module + SCRIPT_HEADER_VERSION, 2);
	if (version != SCRIPT_VERSION)
		error("Illegal script version!");
	if (scriptNum < 0)
		error("negative script number");
	if ((uint32)scriptNum >= (uint32)nativeInt(module + SCRIPT_HEADER_BOUND))
		error("Script number out of bounds");

	ScriptRun run;
	run.cpt = compact;
	run.id = id;
	run.code = module + RESOURCE_HEADER_SIZE;
	run.codeWords = moduleSize >= RESOURCE_HEADER_SIZE ? (moduleSize - RESOURCE_HEADER_SIZE) / 4 : 0;
	run.stackIdx = 0;
	run.callResult = 0;
	run.stopped = false;
	run.result = 0;

	run.pc = 0;
	const int32 entries = fetchScriptWord(run);
	if (scriptNum < entries) {
		run.pc = scriptNum + 1;
		run.pc = fetchScriptWord(run);
	} else {
		run.pc = scriptNum;
	}
	const int32 pcStart = run.pc;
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

int Logic::runScriptStack(Compact *compact, int32 id) {
	for (;;) {
		ScriptTree &tree = compact->scriptStack;
		const int32 level = tree.stackLevel;
		if (level < 0 || level >= SCRIPT_LEVELS)
			error("Compact %d: script level %d outside its tree", id, level);
		const int32 script = tree.scriptIds[level];
		debug(8, "\nInterpreting %d@%d: script %X from %X", id, level, script, tree.resumePositions[level] & 0xFFFF);
		const byte *module = (const byte *)_resMan->acquireScript(script);
		const int result = runScriptCode(compact, id, module, script, tree.resumePositions[level] & 0xFFFF);
		_resMan->releaseScript(script);
		if (result) {
			// The tree may have been changed by a script function: the level
			// the script ran at takes the position.
			compact->scriptStack.resumePositions[level] = result;
			return 1;
		}
		if (compact->scriptStack.stackLevel <= 0)
			error("ScriptManager: basescript %d for cpt %d ended!", script, id);
		compact->scriptStack.stackLevel--;
	}
}

void Logic::runPointerScript(Compact *compact, int32 scriptId) {
	const byte *module = (const byte *)_resMan->acquireScript(scriptId);
	debug(9, "running mouse script %d", scriptId);
	runScriptCode(compact, (int32)_scriptVars[SV_HOVER_OBJECT], module, scriptId, scriptId);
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

void Logic::engine() {
	debug(8, "\n\nNext logic cycle");
	_eventMan->ageEvents();
	for (int section = 0; section < TOTAL_SECTIONS; section++) {
		if (!_objMan->isSectionLoaded(section))
			continue;
		const uint32 count = _objMan->fetchNoObjects(section);
		for (uint32 n = 0; n < count; n++) {
			const int32 id = (int32)(section * 0x10000 + n);
			Compact *compact = _objMan->fetchObject((uint32)id);
			if (compact->status & ST_RUNS_LOGIC) {
				if ((compact->status & ST_TAKES_EVENTS) &&
				    (compact->logic == LT_NONE || compact->logic == LT_FOLLOW_ROUTE || compact->logic == LT_AWAIT_EVENT))
					_eventMan->hasEventFor(compact, id);
				debug(7, "Logic::engine: handling compact %d (%X)", id, id);
				runObjectLogic(compact, id);
				// A sync lives one cycle.
				compact->sync = 0;
			}
		}
	}
}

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
			if (compact->pause) {
				compact->pause--;
				goOn = 0;
			} else {
				compact->logic = LT_RUN_SCRIPT;
			}
			break;
		case LT_AWAIT_SYNC:
			if (compact->sync)
				compact->logic = LT_RUN_SCRIPT;
			else
				goOn = 0;
			break;
		case LT_END_SCRIPT:
			compact->logic = LT_RUN_SCRIPT;
			goOn = 0;
			break;
		case LT_RESTART_STACK: {
			ScriptTree &tree = compact->scriptStack;
			if (tree.stackLevel < 0 || tree.stackLevel >= SCRIPT_LEVELS)
				error("Compact %d: script level %d outside its tree", id, tree.stackLevel);
			tree.resumePositions[tree.stackLevel] = tree.scriptIds[tree.stackLevel];
			compact->logic = LT_RUN_SCRIPT;
			break;
		}
		case LT_RESTORE_STACK:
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
			tree.resumePositions[tree.stackLevel] = tree.scriptIds[tree.stackLevel] = _pendingScript;
			compact->logic = LT_RUN_SCRIPT;
			break;
		}
		case LT_TALKING:
		case LT_OPEN_CONVERSATION:
		case LT_CHOOSER:
			warning("Compact %d: logic type %d is not available", id, compact->logic);
			goOn = 0;
			break;
		default:
			error("Fatal error: compact %d's logic == %X!", id, compact->logic);
		}
	}
}

int32 *Logic::routeStep(Compact *compact, int32 id, int32 index) {
	const uint32 length = _objMan->compactLength((uint32)id);
	if (index < 0 || (uint32)index >= (length - COMPACT_FIELDS_SIZE) / ROUTE_STEP_SIZE)
		return 0;
	return (int32 *)((byte *)compact + COMPACT_FIELDS_SIZE + ROUTE_STEP_SIZE * index);
}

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
		const bool stopAtStand = moving == 2 && compact->walkStep > 5 && previous &&
		                         previous[WalkStepFields::STEP] == 5 && step[WalkStepFields::STEP] == 0;
		if (stopAtStand || moving == 3) {
			compact->frame = STANDING_FRAMES + compact->dir;
			if (compact->dir != 2 && compact->dir != 6 && previous) {
				compact->posX = compact->drawX = previous[WalkStepFields::X];
				compact->posY = compact->drawY = previous[WalkStepFields::Y];
			}
			compact->logic = LT_RUN_SCRIPT;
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

bool Logic::animationEntry(Compact *compact, int32 &x, int32 &y, int32 &frame, uint32 &frameCount) {
	const byte *anim = (const byte *)_resMan->acquireData((uint32)compact->animRes);
	const uint32 length = _resMan->resourceLength((uint32)compact->animRes);
	frameCount = 0;
	if (length >= RESOURCE_HEADER_SIZE + 4) {
		frameCount = _resMan->readUint32(anim + RESOURCE_HEADER_SIZE);
		const uint32 fits = (length - RESOURCE_HEADER_SIZE - 4) / 12;
		if (frameCount > fits)
			frameCount = fits;
	}
	const bool found = compact->animStep >= 0 && (uint32)compact->animStep < frameCount;
	if (found) {
		const byte *entry = anim + RESOURCE_HEADER_SIZE + 4 + 12 * compact->animStep;
		x = _resMan->readInt32(entry);
		y = _resMan->readInt32(entry + 4);
		frame = _resMan->readInt32(entry + 8);
	}
	_resMan->release((uint32)compact->animRes);
	return found;
}

int Logic::movingAnimStep(Compact *compact) {
	return playAnimationStep(compact, true);
}

int Logic::animStep(Compact *compact) {
	return playAnimationStep(compact, false);
}

int Logic::playAnimationStep(Compact *compact, bool moves) {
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

int Logic::fnPauseSeconds(Compact *cpt, int32, int32 seconds, int32, int32, int32, int32, int32) {
	cpt->pause = wrap((uint32)seconds * 12);
	cpt->logic = LT_COUNTDOWN;
	return CALL_YIELD;
}

int Logic::fnQuit(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_END_SCRIPT;
	return CALL_YIELD;
}

int Logic::fnKillId(Compact *, int32, int32 object, int32, int32, int32, int32, int32) {
	target(object)->status = 0;
	return CALL_GO_ON;
}

int Logic::fnSuicide(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->status = 0;
	cpt->logic = LT_END_SCRIPT;
	return CALL_YIELD;
}

int Logic::fnNewScript(Compact *cpt, int32, int32 script, int32, int32, int32, int32, int32) {
	_pendingScript = script;
	cpt->logic = LT_SWITCH_SCRIPT;
	return CALL_YIELD;
}

int Logic::fnSubScript(Compact *cpt, int32 id, int32 script, int32, int32, int32, int32, int32) {
	ScriptTree &tree = cpt->scriptStack;
	tree.stackLevel++;
	if (tree.stackLevel >= SCRIPT_LEVELS || tree.stackLevel < 0)
		error("Compact %d: script level exceeded in fnSubScript.", id);
	tree.resumePositions[tree.stackLevel] = tree.scriptIds[tree.stackLevel] = script;
	return CALL_YIELD;
}

int Logic::fnRestartScript(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_RESTART_STACK;
	return CALL_YIELD;
}

int Logic::fnSetBookmark(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->savedStack = cpt->scriptStack;
	return CALL_GO_ON;
}

int Logic::fnGotoBookmark(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_RESTORE_STACK;
	return CALL_YIELD;
}

int Logic::fnSendSync(Compact *, int32, int32 object, int32 value, int32, int32, int32, int32) {
	target(object)->sync = value;
	return CALL_GO_ON;
}

int Logic::fnWaitSync(Compact *cpt, int32, int32, int32, int32, int32, int32, int32) {
	cpt->logic = LT_AWAIT_SYNC;
	return CALL_YIELD;
}

int Logic::cfnSetScript(Compact *, int32, int32 object, int32 script, int32, int32, int32, int32) {
	Compact *tcpt = target(object);
	tcpt->scriptStack.stackLevel = 0;
	tcpt->scriptStack.scriptIds[0] = tcpt->scriptStack.resumePositions[0] = script;
	tcpt->logic = LT_RUN_SCRIPT;
	return CALL_GO_ON;
}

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

int Logic::fnRandom(Compact *, int32, int32 min, int32 max, int32, int32, int32, int32) {
	_scriptVars[SV_RESULT] = max >= min ? _rnd.getRandomNumberRng((uint32)min, (uint32)max) : (uint32)min;
	return CALL_GO_ON;
}

} // End of namespace Sword1
