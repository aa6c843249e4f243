// The logic interpreter: the instruction stream of a logic, the if-blocks
// with their condition lists, and the condition tests.

#include "engines/agi/interpreter.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/opcodes.h"
#include "engines/agi/sprite.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace Agi {

// The row number is the command's code in the logic, so rows must keep their order. The third
// column marks which arguments are variable numbers, 0x80 for the first, 0x40 for the second and
// so on: 0x60 in position.v means the second and third. Here only the trace reads that mask;
// handlers get the raw bytes and must look up variables themselves.
const AgiCommand kCommandTable[kNumCommands] = {
	// Row 0 has no handler: return is the interpreter's own.
	{ "return", 0, 0x00, nullptr },
	{ "increment", 1, 0x80, cmd_increment },
	{ "decrement", 1, 0x80, cmd_decrement },
	{ "assignn", 2, 0x80, cmd_assignn },
	{ "assignv", 2, 0xC0, cmd_assignv },
	{ "addn", 2, 0x80, cmd_addn },
	{ "addv", 2, 0xC0, cmd_addv },
	{ "subn", 2, 0x80, cmd_subn },
	{ "subv", 2, 0xC0, cmd_subv },
	{ "lindirectv", 2, 0xC0, cmd_lindirectv },
	{ "rindirect", 2, 0xC0, cmd_rindirect },
	{ "lindirectn", 2, 0x80, cmd_lindirectn },
	{ "set", 1, 0x00, cmd_set },
	{ "reset", 1, 0x00, cmd_reset },
	{ "toggle", 1, 0x00, cmd_toggle },
	{ "set.v", 1, 0x80, cmd_setV },
	{ "reset.v", 1, 0x80, cmd_resetV },
	{ "toggle.v", 1, 0x80, cmd_toggleV },
	{ "new.room", 1, 0x00, cmd_newRoom },
	{ "new.room.v", 1, 0x80, cmd_newRoomV },
	{ "load.logics", 1, 0x00, cmd_loadLogics },
	{ "load.logics.v", 1, 0x80, cmd_loadLogicsV },
	{ "call", 1, 0x00, cmd_call },
	{ "call.v", 1, 0x80, cmd_callV },
	{ "load.pic", 1, 0x80, cmd_loadPic },
	{ "draw.pic", 1, 0x80, cmd_drawPic },
	{ "show.pic", 0, 0x00, cmd_showPic },
	{ "discard.pic", 1, 0x80, cmd_discardPic },
	{ "overlay.pic", 1, 0x80, cmd_overlayPic },
	{ "show.pri.screen", 0, 0x00, cmd_showPriScreen },
	{ "load.view", 1, 0x00, cmd_loadView },
	{ "load.view.v", 1, 0x80, cmd_loadViewV },
	{ "discard.view", 1, 0x00, cmd_discardView },
	{ "animate.obj", 1, 0x00, cmd_animateObj },
	{ "unanimate.all", 0, 0x00, cmd_unanimateAll },
	{ "draw", 1, 0x00, cmd_draw },
	{ "erase", 1, 0x00, cmd_erase },
	{ "position", 3, 0x00, cmd_position },
	{ "position.v", 3, 0x60, cmd_positionV },
	{ "get.posn", 3, 0x60, cmd_getPosn },
	{ "reposition", 3, 0x60, cmd_reposition },
	{ "set.view", 2, 0x00, cmd_setView },
	{ "set.view.v", 2, 0x40, cmd_setViewV },
	{ "set.loop", 2, 0x00, cmd_setLoop },
	{ "set.loop.v", 2, 0x40, cmd_setLoopV },
	{ "fix.loop", 1, 0x00, cmd_fixLoop },
	{ "release.loop", 1, 0x00, cmd_releaseLoop },
	{ "set.cel", 2, 0x00, cmd_setCel },
	{ "set.cel.v", 2, 0x40, cmd_setCelV },
	{ "last.cel", 2, 0x40, cmd_lastCel },
	{ "current.cel", 2, 0x40, cmd_currentCel },
	{ "current.loop", 2, 0x40, cmd_currentLoop },
	{ "current.view", 2, 0x40, cmd_currentView },
	{ "number.of.loops", 2, 0x40, cmd_numberOfLoops },
	{ "set.priority", 2, 0x00, cmd_setPriority },
	{ "set.priority.v", 2, 0x40, cmd_setPriorityV },
	{ "release.priority", 1, 0x00, cmd_releasePriority },
	{ "get.priority", 2, 0x40, cmd_getPriority },
	{ "stop.update", 1, 0x00, cmd_stopUpdate },
	{ "start.update", 1, 0x00, cmd_startUpdate },
	{ "force.update", 1, 0x00, cmd_forceUpdate },
	{ "ignore.horizon", 1, 0x00, cmd_ignoreHorizon },
	{ "observe.horizon", 1, 0x00, cmd_observeHorizon },
	{ "set.horizon", 1, 0x00, cmd_setHorizon },
	{ "object.on.water", 1, 0x00, cmd_objectOnWater },
	{ "object.on.land", 1, 0x00, cmd_objectOnLand },
	{ "object.on.anything", 1, 0x00, cmd_objectOnAnything },
	{ "ignore.objs", 1, 0x00, cmd_ignoreObjs },
	{ "observe.objs", 1, 0x00, cmd_observeObjs },
	{ "distance", 3, 0x20, cmd_distance },
	{ "stop.cycling", 1, 0x00, cmd_stopCycling },
	{ "start.cycling", 1, 0x00, cmd_startCycling },
	{ "normal.cycle", 1, 0x00, cmd_normalCycle },
	{ "end.of.loop", 2, 0x00, cmd_endOfLoop },
	{ "reverse.cycle", 1, 0x00, cmd_reverseCycle },
	{ "reverse.loop", 2, 0x00, cmd_reverseLoop },
	{ "cycle.time", 2, 0x40, cmd_cycleTime },
	{ "stop.motion", 1, 0x00, cmd_stopMotion },
	{ "start.motion", 1, 0x00, cmd_startMotion },
	{ "step.size", 2, 0x40, cmd_stepSize },
	{ "step.time", 2, 0x40, cmd_stepTime },
	{ "move.obj", 5, 0x00, cmd_moveObj },
	{ "move.obj.v", 5, 0x70, cmd_moveObjV },
	{ "follow.ego", 3, 0x00, cmd_followEgo },
	{ "wander", 1, 0x00, cmd_wander },
	{ "normal.motion", 1, 0x00, cmd_normalMotion },
	{ "set.dir", 2, 0x40, cmd_setDir },
	{ "get.dir", 2, 0x40, cmd_getDir },
	{ "ignore.blocks", 1, 0x00, cmd_ignoreBlocks },
	{ "observe.blocks", 1, 0x00, cmd_observeBlocks },
	{ "block", 4, 0x00, cmd_block },
	{ "unblock", 0, 0x00, cmd_unblock },
	{ "get", 1, 0x00, cmd_get },
	{ "get.v", 1, 0x80, cmd_getV },
	{ "drop", 1, 0x00, cmd_drop },
	{ "put", 2, 0x00, cmd_put },
	{ "put.v", 2, 0x40, cmd_putV },
	{ "get.room.v", 2, 0xC0, cmd_getRoomV },
	{ "load.sound", 1, 0x00, cmd_loadSound },
	{ "sound", 2, 0x00, cmd_sound },
	{ "stop.sound", 0, 0x00, cmd_stopSound },
	{ "print", 1, 0x00, cmd_print },
	{ "print.v", 1, 0x80, cmd_printV },
	{ "display", 3, 0x00, cmd_display },
	{ "display.v", 3, 0xE0, cmd_displayV },
	{ "clear.lines", 3, 0x00, cmd_clearLines },
	{ "text.screen", 0, 0x00, cmd_textScreen },
	{ "graphics", 0, 0x00, cmd_graphics },
	{ "set.cursor.char", 1, 0x00, cmd_setCursorChar },
	{ "set.text.attribute", 2, 0x00, cmd_setTextAttribute },
	{ "shake.screen", 1, 0x00, cmd_shakeScreen },
	{ "configure.screen", 3, 0x00, cmd_configureScreen },
	{ "status.line.on", 0, 0x00, cmd_statusLineOn },
	{ "status.line.off", 0, 0x00, cmd_statusLineOff },
	{ "set.string", 2, 0x00, cmd_setString },
	{ "get.string", 5, 0x00, cmd_getString },
	{ "word.to.string", 2, 0x00, cmd_wordToString },
	{ "parse", 1, 0x00, cmd_parse },
	{ "get.num", 2, 0x40, cmd_getNum },
	{ "prevent.input", 0, 0x00, cmd_preventInput },
	{ "accept.input", 0, 0x00, cmd_acceptInput },
	{ "set.key", 3, 0x00, cmd_setKey },
	{ "add.to.pic", 7, 0x00, cmd_addToPic },
	{ "add.to.pic.v", 7, 0xFE, cmd_addToPicV },
	{ "status", 0, 0x00, cmd_status },
	{ "save.game", 0, 0x00, cmd_saveGame },
	{ "restore.game", 0, 0x00, cmd_restoreGame },
	{ "init.disk", 0, 0x00, cmd_nothing },
	{ "restart.game", 0, 0x00, cmd_restartGame },
	{ "show.obj", 1, 0x00, cmd_showObj },
	{ "random", 3, 0x20, cmd_random },
	{ "program.control", 0, 0x00, cmd_programControl },
	{ "player.control", 0, 0x00, cmd_playerControl },
	{ "obj.status.v", 1, 0x80, cmd_objStatusV },
	{ "quit", 1, 0x00, cmd_quit },
	{ "show.mem", 0, 0x00, cmd_showMem },
	{ "pause", 0, 0x00, cmd_pause },
	{ "echo.line", 0, 0x00, cmd_echoLine },
	{ "cancel.line", 0, 0x00, cmd_cancelLine },
	{ "init.joy", 0, 0x00, cmd_nothing },
	{ "toggle.monitor", 0, 0x00, cmd_toggleMonitor },
	{ "version", 0, 0x00, cmd_version },
	{ "script.size", 1, 0x00, cmd_scriptSize },
	{ "set.game.id", 1, 0x00, cmd_setGameId },
	{ "log", 1, 0x00, cmd_nothing },
	{ "set.scan.start", 0, 0x00, cmd_setScanStart },
	{ "reset.scan.start", 0, 0x00, cmd_resetScanStart },
	{ "reposition.to", 3, 0x00, cmd_repositionTo },
	{ "reposition.to.v", 3, 0x60, cmd_repositionToV },
	{ "trace.on", 0, 0x00, cmd_nothing },
	{ "trace.info", 3, 0x00, cmd_nothing },
	{ "print.at", 4, 0x00, cmd_printAt },
	{ "print.at.v", 4, 0x80, cmd_printAtV },
	{ "discard.view.v", 1, 0x80, cmd_discardViewV },
	{ "clear.text.rect", 5, 0x00, cmd_clearTextRect },
	{ "set.upper.left", 2, 0x00, cmd_nothing },
	{ "set.menu", 1, 0x00, cmd_setMenu },
	{ "set.menu.item", 2, 0x00, cmd_setMenuItem },
	{ "submit.menu", 0, 0x00, cmd_submitMenu },
	{ "enable.item", 1, 0x00, cmd_enableItem },
	{ "disable.item", 1, 0x00, cmd_disableItem },
	{ "menu.input", 0, 0x00, cmd_menuInput },
	{ "show.obj.v", 1, 0x80, cmd_showObjV },
	{ "open.dialogue", 0, 0x00, cmd_openDialogue },
	{ "close.dialogue", 0, 0x00, cmd_closeDialogue },
	{ "mul.n", 2, 0x80, cmd_mulN },
	{ "mul.v", 2, 0xC0, cmd_mulV },
	{ "div.n", 2, 0x80, cmd_divN },
	{ "div.v", 2, 0xC0, cmd_divV },
	{ "close.window", 0, 0x00, cmd_closeWindow },
	{ "set.simple", 1, 0x00, cmd_setSimple },
	{ "push.script", 0, 0x00, cmd_pushScript },
	{ "pop.script", 0, 0x00, cmd_popScript },
	{ "hold.key", 0, 0x00, cmd_holdKey },
	{ "set.pri.base", 1, 0x00, cmd_setPriBase },
	{ "discard.sound", 1, 0x00, cmd_discardSound },
	{ "hide.mouse", 0, 0x00, cmd_hideMouse },
	{ "allow.menu", 1, 0x00, cmd_allowMenu },
	{ "show.mouse", 0, 0x00, cmd_showMouse },
	{ "fence.mouse", 4, 0x00, cmd_fenceMouse },
	{ "mouse.posn", 2, 0x00, cmd_mousePosn },
	{ "release.key", 0, 0x00, cmd_releaseKey },
	{ "adj.ego.move.to.xy", 0, 0x00, cmd_adjEgoMoveToXy },
};

// Indexed by test code, with the same mask layout as the commands. Row 0 is never evaluated, since
// code 0 ends a condition list. The 0 arguments of said do not mean it has none: its length is
// stored in the logic, and testSaid and skipTestAt work it out from there.
const AgiTest kTestTable[kNumTests] = {
	{ "", 0, 0x00 },
	{ "equaln", 2, 0x80 },
	{ "equalv", 2, 0xC0 },
	{ "lessn", 2, 0x80 },
	{ "lessv", 2, 0xC0 },
	{ "greatern", 2, 0x80 },
	{ "greaterv", 2, 0xC0 },
	{ "isset", 1, 0x00 },
	{ "issetv", 1, 0x80 },
	{ "has", 1, 0x00 },
	{ "obj.in.room", 2, 0x40 },
	{ "posn", 5, 0x00 },
	{ "controller", 1, 0x00 },
	{ "have.key", 0, 0x00 },
	{ "said", 0, 0x00 },
	{ "compare.strings", 2, 0x00 },
	{ "obj.in.box", 5, 0x00 },
	{ "center.posn", 5, 0x00 },
	{ "right.posn", 5, 0x00 }
};

// Indexed by code - kCodeOr, so the order must follow the four highest byte values.
const char *const kConditionCodeNames[4] = { "OR", "NOT", "ELSE", "IF" };

void resetCommandArgCounts(uint8 *counts) {
	for (int i = 0; i < kNumCommands; i++)
		counts[i] = kCommandTable[i].argCount;
}

namespace {

// Commands whose argument count changed between interpreter versions.
struct ArgCountChange {
	int code;
	int minVersion;  // inclusive
	int maxVersion;  // inclusive
	uint8 count;
};

// Rows are applied from top to bottom over the table's defaults, so if two rows match the same
// command the lower one wins.
const ArgCountChange kArgCountChanges[] = {
	{ 134, 0x2089, 0x2089, 0 },  // quit
	{ 151, 0x0000, 0x2271, 3 },  // print.at
	{ 152, 0x0000, 0x2271, 3 },  // print.at.v
	{ 151, 0x2089, 0x2089, 3 },
	{ 152, 0x2089, 0x2089, 3 },
	{ 173, 0x3086, 0x3086, 1 },  // hold.key
	{ 176, 0x3086, 0x3086, 1 }   // hide.mouse
};

enum {
	// Word numbers with a special meaning in a said pattern: the first matches whichever word the
	// player typed at that place, the second accepts all that is left of the line.
	kSaidAnyWord = 1,
	kSaidRestOfLine = 9999,
	kTimerHackPolls = 20,
	kMaxCallDepth = 64,
	// Instructions a logic may run without the clock being polled once;
	// a logic past this has run into a loop that nothing can end.
	kMaxInstructionsWithoutPause = 2000000
};

} // End of anonymous namespace

// Starts from the table's defaults each time, so a second call with another version leaves nothing
// behind from the first. Version 0x2089 gives quit no argument and print.at three; version 0x2272
// matches no row and keeps one and four. A wrong count would make the interpreter read the rest of
// the logic out of step.
void AgiEngine::setupCommandArgCounts(int version) {
	resetCommandArgCounts(_commandArgCount);
	for (const ArgCountChange &c : kArgCountChanges) {
		if (version >= c.minVersion && version <= c.maxVersion)
			_commandArgCount[c.code] = c.count;
	}
}

// Reads outside the code, or with no current logic, give 0. That is also the code of return, so a
// jump to a negative position ends the logic instead of reading foreign memory.
int AgiEngine::codeByte(int pos) const {
	const AgiLogic *logic = _curLogic;
	if (!logic || !logic->data || pos < 0 || pos >= logic->size)
		return 0;
	return logic->data[pos];
}

// Low byte first: the bytes 34 12 give 0x1234. The result is never negative; a caller that needs a
// signed offset has to cast it.
int AgiEngine::codeWord(int pos) const {
	return codeByte(pos) | (codeByte(pos + 1) << 8);
}

void AgiEngine::copyCodeBytes(int pos, uint8 *out, int count) const {
	for (int i = 0; i < count; i++)
		out[i] = (uint8)codeByte(pos + i);
}

// Counts commands and tests alike. It only raises _logicRunaway; executeLogic and
// evaluateCondition look at that flag and stop.
void AgiEngine::countInstruction() {
	if (++_instructionsSincePause > kMaxInstructionsWithoutPause && !_game.quitProgNow) {
		warning("AGI logic %d runs in a loop without end; it is stopped", _game.lognum);
		_logicRunaway = true;
	}
}

// Runs logic n from its start position until it returns, is stopped or runs off its end. Gives 1
// when a return or an unknown command ended it, otherwise 0, also when it could not be started.
// _curLogic and _game.lognum are left pointing at logic n, so a command handler that calls this
// must put both back, along with currentIP if the same logic was entered again, before its own
// logic goes on.
int AgiEngine::executeLogic(int n) {
	if (n < 0 || n >= kMaxDirs)
		return 0;
	// Logics can call each other or themselves, and each level uses native stack; the limit turns
	// endless recursion into a skipped call.
	if (_callDepth >= kMaxCallDepth) {
		warning("AGI logic %d called more than %d levels deep; the call is skipped", n, kMaxCallDepth);
		return 0;
	}
	// A logic is loaded on demand here. The flag is tested again afterwards because loading can
	// fail, and then there is no code to run.
	if (!(_game.dirLogic[n].flags & kResLoaded)) {
		debugChannel(4, kDebugLevelScripts, "logic %d not loaded!", n);
		loadGameResource(kResourceLogic, n);
		if (!(_game.dirLogic[n].flags & kResLoaded))
			return 0;
	}
	_callDepth++;
	_game.lognum = n;
	_curLogic = &_game.logics[n];
	_curLogic->currentIP = _curLogic->startIP;
	_timerHack = 0;
	// Only the outermost logic clears the flag. If a nested one did, a runaway stop would end that
	// level alone and its callers would carry on.
	if (_callDepth == 1)
		_logicRunaway = false;

	int result = 0;
	// Kept zeroed beyond the arguments actually read, so the debug line can print three values for
	// every command, and a handler whose command has fewer arguments in this version finds 0 in
	// their place.
	uint8 args[kArgBufferSize];
	memset(args, 0, sizeof(args));
	for (;;) {
		// Tested before every instruction, as a jump or a false condition can put the position
		// past the end, and a handler can ask to quit.
		if (_curLogic->currentIP >= _curLogic->size || _game.quitProgNow || _logicRunaway)
			break;
		countInstruction();
		// Stepping holds every logic, logic 0 too; only the trace and the
		// count of steps leave logic 0 out unless it is asked for.
		if (_debug.enabled && _debug.steps <= 0) {
			_sprites->blitBoth();
			// At 0 steps the logic is held here while runCycle keeps the program alive, until the
			// step count changes, debugging is switched off or the game quits. The sprites are
			// drawn for the wait and taken off again before the logic goes on.
			while (_debug.steps == 0 && _debug.enabled && !_game.quitProgNow)
				runCycle();
			_sprites->eraseBoth();
		}
		if (_debug.enabled && _debug.steps > 0 && (n != 0 || _debug.logic0)) {
			traceInstruction(n, kTraceCommand, nullptr);
			_debug.steps--;
		}

		int op = codeByte(_curLogic->currentIP++);
		if (op == kCodeGoto) {
			// The offset is signed and counts from the byte after it. A goto at 100 has its offset
			// at 101 and 102, so 0xFFF0 (-16) leads to 103 - 16 = 87.
			int offset = (int16)codeWord(_curLogic->currentIP);
			_curLogic->currentIP += 2 + offset;
			// A logic may loop until the seconds variable changes. evaluateTest counts such reads,
			// and after more than 20 of them the next goto waits a tick and updates the clock;
			// otherwise the loop would spin at full speed on a value that does not move.
			if (_timerHack > kTimerHackPolls) {
				_gfx->waitForTick();
				updateClock();
				_timerHack = 0;
			}
		} else if (op == kCodeIf) {
			evaluateCondition(n);
		} else if (op == kCodeReturn) {
			result = 1;
			break;
		} else if (op < kNumCommands) {
			// The count comes from the table set up for the game's version, not from
			// kCommandTable, as the two can differ.
			int count = _commandArgCount[op];
			memset(args, 0, sizeof(args));
			copyCodeBytes(_curLogic->currentIP, args, count);
			debugChannel(2, kDebugLevelScripts, "%s(%d %d %d)", kCommandTable[op].name, args[0], args[1], args[2]);
			kCommandTable[op].handler(this, args);
			// The position stays on the first argument while the handler runs and moves only now,
			// through whatever _curLogic is at this point. A handler that changes currentIP must
			// allow for this addition.
			_curLogic->currentIP += count;
		} else {
			// Codes past the table have no meaning to any interpreter version.
			warning("AGI logic %d: unknown command %d at %d; the logic is stopped", n, op, _curLogic->currentIP - 1);
			result = 1;
			break;
		}
		// The flag is not cleared here, so each calling level sees it too and the whole chain of
		// logics unwinds.
		if (_game.exitAllLogics)
			break;
	}
	_callDepth--;
	return result;
}

// Runs a single command from outside a logic's code. Code 0 is refused because its row has no
// handler. The debug line reads three bytes of args, so args must hold at least three, and more if
// the command takes more.
void AgiEngine::runCommand(int code, const uint8 *args) {
	if (code <= 0 || code >= kNumCommands)
		return;
	debugChannel(2, kDebugLevelScripts, "%s(%d %d %d)", kCommandTable[code].name, args[0], args[1], args[2]);
	uint8 buffer[kArgBufferSize];
	memset(buffer, 0, sizeof(buffer));
	// The handler gets a zero-filled copy, the same as it would get from executeLogic, so it may
	// write to it without touching the caller's bytes.
	memcpy(buffer, args, _commandArgCount[code]);
	kCommandTable[code].handler(this, buffer);
}

// Gives the length of the item at pos, operator or test, without evaluating it. Skipping whole
// items matters because an argument byte may equal the code of OR or the closing 0xFF. The result
// is at least 1, so loops built on it always move on.
int AgiEngine::skipTestAt(int pos) const {
	int code = codeByte(pos);
	// One byte for the code, one for the word count, two per word: said with three words takes 8
	// bytes.
	if (code == kTestSaid)
		return 2 + codeByte(pos + 1) * 2;
	if (code >= kCodeOr)
		return 1;
	if (code < kNumTests)
		return 1 + kTestTable[code].argCount;
	return 1;
}

// Works through the condition list after an if: tests are joined by AND, a pair of OR codes
// encloses alternatives, and NOT inverts the next test. The outcome reaches executeLogic through
// currentIP alone, which ends up at the start of the block when true and behind it when false.
bool AgiEngine::evaluateCondition(int n) {
	bool result = true;
	bool notTest = false;
	bool orTest = false;
	bool end = false;
	bool falsePath = false;
	int lastPos = 0;
	uint8 p[kTestParamCopy];

	while (result) {
		if (_game.quitProgNow || end) {
			// The closing code has already been passed, so only the two bytes of the block length
			// are left to step over.
			_curLogic->currentIP += 2;
			if (_debug.enabled && (n != 0 || _debug.logic0))
				traceInstruction(n, kTraceResult, "=true");
			return true;
		}
		if (_curLogic->currentIP >= _curLogic->size) {
			// The list runs off the end of the code: the logic ends there.
			_curLogic->currentIP = _curLogic->size;
			return false;
		}
		countInstruction();
		if (_logicRunaway)
			return false;
		if (_debug.enabled && (n != 0 || _debug.logic0))
			traceInstruction(n, kTraceTest, nullptr);

		// Remembers where this item starts, so that the false path can walk on from an item
		// boundary even though the arguments have been passed by then.
		lastPos = _curLogic->currentIP;
		int code = codeByte(_curLogic->currentIP++);
		// Copies a fixed number of bytes before the code is known to be a test; near the end of
		// the logic the missing ones read as 0.
		copyCodeBytes(_curLogic->currentIP, p, kTestParamCopy);

		if (code == kCodeNot) {
			notTest = !notTest;
			continue;
		}
		if (code == kCodeOr) {
			// Reaching the second OR with orTest still set means no alternative held, as a true
			// one would have jumped past this code. The whole condition is false.
			if (orTest) {
				falsePath = true;
				break;
			}
			orTest = true;
			continue;
		}
		if (code == kCodeReturn || code >= kNumTests) {
			// The closing 0xFF, and any other code that is no test, ends the
			// list there as true: the block length follows it.
			end = true;
			continue;
		}

		bool t = evaluateTest(code, p);
		// The arguments are passed whether the test held or not. said is left out because testSaid
		// has already moved the position itself.
		if (code != kTestSaid)
			_curLogic->currentIP += kTestTable[code].argCount;
		if (notTest)
			t = !t;
		notTest = false;

		// One true alternative settles the group. The rest are not evaluated, so a said or
		// have.key among them has no side effect.
		if (orTest && t) {
			// Skip to the closing OR of the group.
			while (_curLogic->currentIP < _curLogic->size && codeByte(_curLogic->currentIP) != kCodeOr)
				_curLogic->currentIP += skipTestAt(_curLogic->currentIP);
			_curLogic->currentIP++;
			result = true;
			orTest = false;
			continue;
		}
		// Inside an OR group a false test decides nothing yet; outside one it ends the loop.
		if (!orTest)
			result = t;
	}
	(void)falsePath;

	// False: skip the rest of the list and the block.
	_curLogic->currentIP = lastPos;
	while (_curLogic->currentIP < _curLogic->size && codeByte(_curLogic->currentIP) != kCodeIf)
		_curLogic->currentIP += skipTestAt(_curLogic->currentIP);
	_curLogic->currentIP++;
	// The length counts from behind its own two bytes. With the closing code at 20 and a length of
	// 10, the logic goes on at 23 + 10 = 33, while a true condition would go on at 23.
	int length = codeWord(_curLogic->currentIP);
	_curLogic->currentIP += 2 + length;
	if (_debug.enabled && (n != 0 || _debug.logic0))
		traceInstruction(n, kTraceResult, "=false");
	return false;
}

bool AgiEngine::evaluateTest(int code, const uint8 *p) {
	// Read for every code, though only the comparisons and issetv use it; for the others p[0] is a
	// flag, object or string number.
	const int v0 = getVar(p[0]);
	switch (code) {
	case 1:  // equaln
	case 3:  // lessn
	case 5:  // greatern
		// Counted for the wait at the next goto in executeLogic.
		if (p[0] == vSeconds)
			_timerHack++;
		return code == 1 ? v0 == p[1] : code == 3 ? v0 < p[1] : v0 > p[1];
	case 2:  // equalv
	case 4:  // lessv
	case 6: {  // greaterv
		if (p[0] == vSeconds || p[1] == vSeconds)
			_timerHack++;
		int v1 = getVar(p[1]);
		return code == 2 ? v0 == v1 : code == 4 ? v0 < v1 : v0 > v1;
	}
	case 7:
		return getFlag(p[0]) != 0;
	// The flag's number is itself taken from a variable: with 40 in variable p[0], flag 40 is
	// tested.
	case 8:
		return getFlag(v0) != 0;
	// Location 255 stands for an object the player carries, not for a room.
	case 9:
		return objectLocation(p[0]) == 255;
	case 10:
		return objectLocation(p[0]) == getVar(p[1]);
	case 11:
	case 16:
	case 17:
	case 18:
		return testObjectBox(code, p);
	case 12:
		return _game.controllers[p[0]].occurred != 0;
	case 13:
		return testHaveKey();
	case kTestSaid:
		return testSaid();
	case 15:
		return testCompareStrings(p[0], p[1]);
	default:
		return false;
	}
}

// The four tests differ only in which part of the object's width must lie in the box; all limits
// are inclusive and y is compared alike. An object at x 10 with width 5 is judged by 10 for posn,
// by 10 to 14 for obj.in.box, by 12 for center.posn and by 14 for right.posn.
bool AgiEngine::testObjectBox(int code, const uint8 *p) {
	if (p[0] >= kMaxViewTable) {
		warning("AGI test %s of object %d, which does not exist", kTestTable[code].name, p[0]);
		return false;
	}
	const ViewTableEntry &v = _game.viewTable[p[0]];
	int x = v.xPos, y = v.yPos, w = v.xSize;
	int x1 = p[1], y1 = p[2], x2 = p[3], y2 = p[4];
	bool r;
	switch (code) {
	case 11:
		r = x >= x1 && y >= y1 && x <= x2 && y <= y2;
		debugChannel(7, kDebugLevelScripts, "(%d,%d) in (%d,%d,%d,%d): %s", x, y, x1, y1, x2, y2, r ? "true" : "false");
		return r;
	case 16:
		return x >= x1 && y >= y1 && x + w - 1 <= x2 && y <= y2;
	case 17:
		return x + w / 2 >= x1 && x + w / 2 <= x2 && y >= y1 && y <= y2;
	default:
		return x + w - 1 >= x1 && x + w - 1 <= x2 && y >= y1 && y <= y2;
	}
}

// Takes the waiting key, so the same key is reported once only. A key whose low byte is 0 is used
// up as well but counts as none.
bool AgiEngine::testHaveKey() {
	int key = _game.keypress;
	_game.keypress = 0;
	if (key) {
		debugChannel(5, kDebugLevelInput | kDebugLevelScripts, "keypress = %02x", key);
		return (key & 0xFF) != 0;
	}
	// Logics wait for a key by repeating this test, so each miss runs one cycle to let the program
	// go on. Input is switched off meanwhile and the old mode restored. A key that arrives during
	// the cycle is found by the next call.
	int mode = _game.inputMode;
	_game.inputMode = kInputNone;
	runCycle();
	_game.inputMode = mode;
	// Time has passed for the player, so a long wait for a key must not count as a runaway loop.
	_instructionsSincePause = 0;
	return false;
}

// Compares the words the player typed with the word numbers stored in the logic, one by one. A
// match sets fSaidAcceptedInput, which makes every later said fail until the flag is cleared, so
// one line of input is answered once.
bool AgiEngine::testSaid() {
	int count = codeByte(_curLogic->currentIP);
	int pos = _curLogic->currentIP + 1;
	// Moved past the words before anything is decided, so every return below leaves the position
	// at the next item.
	_curLogic->currentIP = pos + count * 2;

	if (getFlag(fSaidAcceptedInput) || !getFlag(fEnteredCli))
		return false;

	int said = 0, parsed = 0;
	int lastWord = 0;
	while (said < count && parsed < _game.numEgoWords) {
		int word = codeWord(pos + said * 2);
		lastWord = word;
		if (word == kSaidRestOfLine) {
			setFlag(fSaidAcceptedInput, 1);
			return true;
		}
		if (word != kSaidAnyWord && word != _game.egoWords[parsed].id)
			return false;
		said++;
		parsed++;
	}
	// Words typed beyond the pattern make it fail: a pattern of two words does not match three
	// typed ones.
	if (parsed < _game.numEgoWords && lastWord != kSaidRestOfLine)
		return false;
	// The input ran out first. That is a match only if the next pattern word is the rest-of-line
	// mark, which accepts zero words too.
	if (said < count && codeWord(pos + said * 2) != kSaidRestOfLine)
		return false;
	setFlag(fSaidAcceptedInput, 1);
	return true;
}

// Compares two game strings without regard to case, blanks or the punctuation listed below, so
// "Mr. X" equals "mrx".
bool AgiEngine::testCompareStrings(int s1, int s2) {
	if (s1 > kMaxStrings || s2 > kMaxStrings) {
		warning("AGI compare.strings of string %d and %d; strings go up to %d", s1, s2, kMaxStrings);
		return false;
	}
	debugChannel(7, kDebugLevelScripts, "comparing [%s], [%s]", _game.strings[s1], _game.strings[s2]);
	char a[kMaxStringLen + 1], b[kMaxStringLen + 1];
	const char *const sources[2] = { _game.strings[s1], _game.strings[s2] };
	char *const targets[2] = { a, b };
	for (int k = 0; k < 2; k++) {
		int j = 0;
		// At most kMaxStringLen characters are copied, which leaves room for the closing zero in
		// both buffers.
		for (int i = 0; i < kMaxStringLen && sources[k][i]; i++) {
			char c = sources[k][i];
			if (strchr("\t !',-.:;", c))
				continue;
			targets[k][j++] = (char)toupper((unsigned char)c);
		}
		targets[k][j] = 0;
	}
	return strcmp(a, b) == 0;
}

// Prints one line for the item at currentIP, or just the text if one is given. It reads without
// moving the position, so it has to be called before the code byte is consumed. The mode chooses
// between command and test names, since the same number means different things in each.
void AgiEngine::traceInstruction(int n, int mode, const char *text) {
	if (text) {
		printf("         %s\n", text);
		return;
	}
	int pos = _curLogic->currentIP;
	int code = codeByte(pos);
	printf("%03d:%04x ", n, pos);
	if (_debug.opcodes) {
		printf("%02X %02X %02X %02X %02X %02X %02X %02X %02X\n         ", code, codeByte(pos + 1),
		       codeByte(pos + 2), codeByte(pos + 3), codeByte(pos + 4), codeByte(pos + 5), codeByte(pos + 6),
		       codeByte(pos + 7), codeByte(pos + 8));
	}
	if (code >= kCodeOr) {
		printf("%s ", kConditionCodeNames[code - kCodeOr]);
	} else {
		const char *name;
		int count, mask;
		if (mode == kTraceCommand) {
			if (code >= kNumCommands) {
				printf("\n");
				return;
			}
			name = kCommandTable[code].name;
			count = _commandArgCount[code];
			mask = kCommandTable[code].argMask;
		} else {
			if (code >= kNumTests) {
				printf("\n");
				return;
			}
			name = kTestTable[code].name;
			count = kTestTable[code].argCount;
			mask = kTestTable[code].argMask;
		}
		printf("%s ", name);
		for (int i = 0; i < count; i++) {
			int arg = codeByte(pos + 1 + i);
			// The mask's top bit belongs to the first argument. A variable is shown with its
			// present value: variable 10 holding 5 prints as v10[5], a plain number as it is.
			if (mask & (0x80 >> i))
				printf("v%d[%d]", arg, getVar(arg));
			else
				printf("%d", arg);
			if (i + 1 < count)
				printf(",");
		}
	}
	printf("\n");
}

} // End of namespace Agi
