/*
 * Runs the games' bytecode. selectOpcodeTable picks the table that the label scanners and
 * executeScript both decode with, so it has to come before either. addGlobalScript and
 * addObjectScript append an element, with its position, labels, variables and comparison flags, to
 * one of two lists, and the run functions hand the elements to executeScript. That copies the
 * element into file-wide state and calls handlers until a break saves the position, the script
 * ends or the run is cut off. Handlers have to consume exactly the bytes their format strings
 * name, or scanners and interpreter fall out of step.
 */
#include "engines/cine/script.h"

#include "engines/cine/sound.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/cine/anim.h"
#include "engines/cine/bg.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/various.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Cine {

// Both heads are list anchors that hold no script: passes, stops and frees start at next, and
// resetList gives them index -1.
ScriptElement globalScripts;
ScriptElement objectScripts;
int16 globalVars[256];
int16 zoneData[NUM_MAX_ZONE];

const OpcodeEntry *opcodeTable = 0;
int opcodeCount = 0;
int instructionsPerRun = kMaxInstructionsPerRun;

namespace {

// The interpreter's state while executeScript runs.
ScriptElement *_currentScriptElement = 0;
const byte *_currentScriptPtr = 0;
uint16 _currentScriptSize = 0;
// Offset of the next byte to fetch. It is a working copy that o1_break stores in the element, so a
// run cut off by the instruction limit starts again from the last break.
uint16 _currentPosition = 0;
uint16 _currentMode = 0;
uint16 _currentLine = 0;
// Set by o1_break and o1_endScript; executeScript tests it once the handler has returned, so the
// handler itself still finishes.
bool _endOfRun = false;
// What the run has cost, in instructions.
int _runCost = 0;
const OpcodeEntry *_currentEntry = 0;
// An operand reached past the end of the code.
bool _overrun = false;

// Scratch targets for indices outside the tables: reads give 0, writes
// are lost.
int16 _scratchVar = 0;

void traceOp(const char *format, ...) GCC_PRINTF(1, 2);

void traceOp(const char *format, ...) {
	if (gDebugLevel < 5 || !(gEngineDebugMask & kCineDebugScript))
		return;
	char text[kDebugBufferSize];
	va_list va;
	va_start(va, format);
	vsnprintf(text, sizeof(text), format, va);
	va_end(va);
	debugChannel(5, kCineDebugScript, "Line: %d: %s", _currentLine, text);
}

// Gives a reference, so handlers read and write through it. An index of NUM_MAX_SCRIPT or more
// gets the shared scratch slot, which is cleared at each such call; a value written there is gone
// at the next.
int16 &localVar(byte idx) {
	if (idx >= NUM_MAX_SCRIPT) {
		warning("Script %d uses local variable %d", _currentScriptElement->index, idx);
		_scratchVar = 0;
		return _scratchVar;
	}
	return _currentScriptElement->vars[idx];
}

int16 &globalVar(byte idx) {
	return globalVars[idx];
}

// A "c" argument: a kind byte, then a word for kind 0 or an index byte.
struct Operand {
	// The kind decides which field counts: 0 uses value, anything else uses index. What a non-zero
	// kind refers to is up to the handler: o1_compareVar tells 1 (local) from 2 (global), while
	// the arithmetic opcodes take both as local.
	byte kind;
	int16 value;
	byte index;
};

// Consumes three bytes for kind 0 and two otherwise, the same lengths that skipArguments gives a
// 'c'. The bytes 00 01 2C are the constant 300, and 01 05 is index 5.
Operand fetchOperand() {
	Operand o;
	o.kind = fetchByte();
	o.value = 0;
	o.index = 0;
	if (o.kind == 0)
		o.value = (int16)fetchWord();
	else
		o.index = fetchByte();
	return o;
}

// Skips the arguments of one instruction as its format names them;
// returns false at an end-of-script character.
bool skipArguments(const char *format, const byte *code, uint16 size, uint16 &pos, int16 *stack, bool allLabels, byte label, bool &found) {
	found = false;
	for (const char *f = format; *f; ++f) {
		switch (*f) {
		case 'b':
			pos += 1;
			break;
		case 'w':
			pos += 2;
			break;
		case 'c':
			pos += (pos < size && code[pos] == 0) ? 3 : 2;
			break;
		case 's':
			// A text without its terminator leaves pos at size + 1, so callers compare it with
			// size before reading again.
			while (pos < size && code[pos] != 0)
				++pos;
			++pos;
			break;
		case 'l': {
			const byte k = pos < size ? code[pos] : 0;
			pos += 1;
			// The recorded offset is that of the byte after the label number. For label 5 with its
			// opcode byte at offset 10, the number is at 11 and stack[5] becomes 12, so a jump
			// lands on the next instruction. With allLabels false the stack is not touched and may
			// be null.
			if (allLabels) {
				if (k < NUM_MAX_SCRIPT)
					stack[k] = (int16)pos;
				else
					warning("Label %d defined in a script", k);
			} else if (k == label) {
				found = true;
				return true;
			}
			break;
		}
		case 'x':
			// The end of a script has no operands. Returning false stops the scan, so labels after
			// the first end are not collected.
			return false;
		default:
			break;
		}
	}
	return true;
}

// A stack value of -1 marks a label that is not defined. Offsets are stored as int16 and read back
// as uint16: 40000 is kept as -25536 and comes out as 40000 again.
void jumpToLabel(byte labelIdx) {
	if (labelIdx >= NUM_MAX_SCRIPT || _currentScriptElement->stack[labelIdx] == -1)
		error("Assertion failed _currentScriptElement->stack[labelIdx] != -1 (%s, %d)", "engines/cine/script", 880);
	_currentPosition = (uint16)_currentScriptElement->stack[labelIdx];
}

void checkLabel(byte labelIdx) {
	if (labelIdx >= NUM_MAX_SCRIPT || _currentScriptElement->stack[labelIdx] == -1)
		error("Assertion failed _currentScriptElement->stack[labelIdx] != -1 (%s, %d)", "engines/cine/script", 880);
}

// The code length that the nearest jumps scan: that of the running code.
void jumpToNearestLabel(byte labelIdx) {
	// The label has to be in the element's table first. Then the code is scanned forward from the
	// current position, which is past the jump's operand, and the first label with this number is
	// taken, even if the table holds another offset for it.
	checkLabel(labelIdx);
	_currentPosition = findLabelFrom(_currentScriptPtr, _currentPosition, labelIdx, _currentScriptSize);
}

// Conditions of the conditional jumps, on the element's comparison flags.
bool isGreater() { return _currentScriptElement->cmpFlags == kCmpGT; }
// The flags are tested as bits here, so the 0 that o2_op83 can leave makes both >= and <= false.
bool isGreaterEqual() { return (_currentScriptElement->cmpFlags & (kCmpGT | kCmpEQ)) != 0; }
bool isLess() { return _currentScriptElement->cmpFlags == kCmpLT; }
bool isLessEqual() { return (_currentScriptElement->cmpFlags & (kCmpLT | kCmpEQ)) != 0; }
bool isEqual() { return _currentScriptElement->cmpFlags == kCmpEQ; }
bool isNotEqual() { return _currentScriptElement->cmpFlags != kCmpEQ; }

// The label byte is fetched whether or not the jump is taken, so that a script which does not jump
// goes on with the next instruction rather than with the operand.
void conditionalJump(bool (*condition)(), const char *relation, bool nearest) {
	const byte labelIdx = fetchByte();
	const bool taken = condition();
	// A taken jump to an undefined label stops before its trace, so the
	// log never reports a jump that did not happen.
	if (taken)
		checkLabel(labelIdx);
	traceOp("if(%s) goto %s%d (%s)", relation, nearest ? "nearest " : "", labelIdx, taken ? "true" : "false");
	if (!taken)
		return;
	if (nearest)
		jumpToNearestLabel(labelIdx);
	else
		jumpToLabel(labelIdx);
}

// The element keeps the code pointer it is given and makes no copy, so the code has to outlive it.
// All labels start as -1, which means undefined, and all variables as 0; position 0 is the first
// instruction.
ScriptElement *newElement(int16 idx, const byte *code, uint16 size) {
	ScriptElement *e = new ScriptElement();
	if (!e)
		error("Assertion failed pNewElement (%s, %d)", "engines/cine/script", 1020);
	e->next = 0;
	for (int i = 0; i < NUM_MAX_SCRIPT; ++i) {
		e->stack[i] = -1;
		e->vars[i] = 0;
	}
	e->cmpFlags = 0;
	e->position = 0;
	e->scriptPtr = code;
	e->scriptSize = size;
	e->index = idx;
	return e;
}

// New elements go to the tail, so scripts run in the order they were started, and one started
// during a pass comes after those already waiting.
void appendElement(ScriptElement &head, ScriptElement *e) {
	ScriptElement *tail = &head;
	while (tail->next)
		tail = tail->next;
	tail->next = e;
}

// Stopping only sets the index to -1, which executeScript skips. The element stays linked, so a
// script can stop itself or another while a run function walks the list. One call marks the first
// match alone: with two running copies of script 4, it stops the one started earlier. Returns 0
// when a match was found, otherwise -1.
int stopInList(ScriptElement &head, int16 idx) {
	for (ScriptElement *e = head.next; e; e = e->next) {
		if (e->index == idx) {
			e->index = -1;
			return 0;
		}
	}
	return -1;
}

// Forgets the elements without deleting them; freeList is the one that releases their memory.
void resetList(ScriptElement &head) {
	head.next = 0;
	head.index = -1;
}

void freeList(ScriptElement &head) {
	ScriptElement *e = head.next;
	while (e) {
		ScriptElement *next = e->next;
		delete e;
		e = next;
	}
	resetList(head);
}

} // End of anonymous namespace

ScriptElement *currentScriptElement() {
	return _currentScriptElement;
}

// Past the end this gives 0 and leaves the position alone. The handler that asked carries on with
// zeros; executeScript sees _overrun before the next instruction and stops the script.
byte fetchByte() {
	if (_currentPosition >= _currentScriptSize) {
		_overrun = true;
		return 0;
	}
	return _currentScriptPtr[_currentPosition++];
}

uint16 fetchWord() {
	// Words are stored high byte first. The first byte is fetched in its own statement because C++
	// does not fix the order of two calls inside one such expression.
	const uint16 high = fetchByte();
	return (uint16)((high << 8) | fetchByte());
}

// Returns a pointer into the script's code, not a copy, so it is valid only as long as the code
// is. The position moves past the terminator.
const char *fetchString() {
	static const char kEmpty[] = "";
	const uint16 start = _currentPosition;
	while (_currentPosition < _currentScriptSize && _currentScriptPtr[_currentPosition] != 0)
		++_currentPosition;
	if (_currentPosition >= _currentScriptSize) {
		// A text without its terminator would be read past the code.
		_overrun = true;
		return kEmpty;
	}
	++_currentPosition;
	return (const char *)_currentScriptPtr + start;
}

// Both sides are signed: the word 0xFFFF counts as -1 and is less than 0. compareValues(3, 5)
// gives kCmpLT, after which the jumps for <, <= and != are taken.
uint16 compareValues(int16 a, int16 b) {
	if (a == b)
		return kCmpEQ;
	return a > b ? kCmpGT : kCmpLT;
}

// Opcode handlers: objects.

void o1_modifyObjectParam() {
	// Each declarator is completed before the next one starts, so the operands are read from left
	// to right. The handlers below rely on this too.
	const byte obj = fetchByte(), param = fetchByte();
	const int16 value = (int16)fetchWord();
	traceOp("modifyObjectParam(objIdx:%d,paramIdx:%d,newValue:%d)", obj, param, value);
	modifyObjectParam(obj, param, value);
}

void o1_getObjectParam() {
	const byte obj = fetchByte(), param = fetchByte(), varIdx = fetchByte();
	traceOp("getObjectParam(objIdx:%d,paramIdx:%d,var:%d)", obj, param, varIdx);
	localVar(varIdx) = getObjectParam(obj, param);
}

void o1_addObjectParam() {
	const byte obj = fetchByte(), param = fetchByte();
	const int16 value = (int16)fetchWord();
	traceOp("addObjectParam(objIdx:%d,paramIdx:%d,newValue:%d)", obj, param, value);
	addObjectParam(obj, param, value);
}

void o1_subObjectParam() {
	const byte obj = fetchByte(), param = fetchByte();
	const int16 value = (int16)fetchWord();
	traceOp("subObjectParam(objIdx:%d,paramIdx:%d,newValue:%d)", obj, param, value);
	subObjectParam(obj, param, value);
}

void o1_compareObjectParam() {
	const byte obj = fetchByte(), param = fetchByte();
	const int16 value = (int16)fetchWord();
	traceOp("compareObjectParam(objIdx:%d,type:%d,value:%d)", obj, param, value);
	// The result goes into the element's flags, where the next conditional jump finds it;
	// o1_checkCollision passes its result on in the same way.
	_currentScriptElement->cmpFlags = compareObjectParam(obj, param, value);
}

void o1_setupObject() {
	const byte obj = fetchByte();
	const uint16 x = fetchWord(), y = fetchWord(), order = fetchWord(), frame = fetchWord();
	traceOp("setupObject(objIdx:%d,%d,%d,%d,%d)", obj, (int16)x, (int16)y, (int16)order, (int16)frame);
	setupObject(obj, x, y, order, frame);
}

void o1_checkCollision() {
	const byte obj = fetchByte();
	const int16 dx = (int16)fetchWord(), dy = (int16)fetchWord(), count = (int16)fetchWord(), value = (int16)fetchWord();
	traceOp("checkCollision(objIdx:%d,%d,%d,%d,%d)", obj, dx, dy, count, value);
	_currentScriptElement->cmpFlags = checkCollision(obj, dx, dy, count, value);
}

void o1_modifyObjectParam2() {
	const byte obj = fetchByte(), param = fetchByte(), varIdx = fetchByte();
	traceOp("modifyObjectParam2(objIdx:%d,paramIdx:%d,var[%d])", obj, param, varIdx);
	modifyObjectParam(obj, param, localVar(varIdx));
}

// Opcode handlers: the overlay list.

namespace {

void addObjectOverlay(const char *trace, uint16 type) {
	// The trace text is a printf format with one %d for the object number. The overlay opcodes
	// below differ in the type they pass, and an add and its matching remove have to pass the same
	// one.
	const byte obj = fetchByte();
	traceOp(trace, obj);
	addOverlay(obj, type);
}

void removeObjectOverlay(const char *trace, uint16 type) {
	const byte obj = fetchByte();
	traceOp(trace, obj);
	unlinkOverlay(obj, type);
}

} // End of anonymous namespace

void o1_addSpriteOverlay() { addObjectOverlay("addSpriteOverlay(%d)", kOverlaySprite); }
void o1_removeSpriteOverlay() { removeObjectOverlay("removeSpriteOverlay(%d)", kOverlaySprite); }
void o1_addOverlay1() { addObjectOverlay("addOverlay1(%d)", kOverlayHitOnly); }
void o1_removeOverlay1() { removeObjectOverlay("removeOverlay1(%d)", kOverlayHitOnly); }
void o1_addOverlayType4() { addObjectOverlay("addOverlayType4(%d)", kOverlayFilled); }
void o1_removeSpriteOverlay4() { removeObjectOverlay("removeSpriteOverlay4(%d)", kOverlayFilled); }
void o1_addOverlay5() { addObjectOverlay("addOverlay5(%d)", kOverlayMask); }
void o1_freeOverlay5() { removeObjectOverlay("freeOverlay5(%d)", kOverlayMask); }
void o2_addOverlay22() { addObjectOverlay("addOverlay22(%d)", kOverlayHidden); }
void o2_removeOverlay22() { removeObjectOverlay("removeOverlay22(%d)", kOverlayHidden); }

void o1_addToBGList() {
	const byte obj = fetchByte();
	traceOp("addToBGList(%d)", obj);
	addToBGList(obj, true);
}

void o1_op1A() {
	const byte obj = fetchByte();
	traceOp("op1A(%d) -> TODO !", obj);
	addFilledIncrust(obj, true);
}

void o1_freeBgIncrustList() {
	traceOp("freeBgIncrustList");
	freeBgIncrustList();
}

void o1_message() {
	const byte msg = fetchByte();
	const int16 x = (int16)fetchWord(), y = (int16)fetchWord(), width = (int16)fetchWord(), color = (int16)fetchWord();
	traceOp("message(%d,%d,%d,%d,%d)", msg, x, y, width, color);
	addMessageOverlay(msg, x, y, width, color);
}

void o1_unloadAllMasks() {
	traceOp("unloadAllMasks()");
	freeOverlayList();
}

void o2_addGfxElementA0() {
	const uint16 obj = fetchWord(), param = fetchWord();
	traceOp("addGfxElementA0(%d,%d)", (int16)obj, (int16)param);
	// The new node goes before the first overlay that has the same order as this object and is
	// either a message or belongs to object 3. When the walk finds none, node is null.
	const uint16 order = objectTable[obj & 0xFF].order;
	OverlayEntry *node = overlayList.next;
	for (; node; node = node->next) {
		if (objectTable[node->objIdx & 0xFF].order == order && (node->type == kOverlayMessage || node->objIdx == 3))
			break;
	}
	if (node && node->objIdx == obj && node->type == kOverlayGfxElement && node->x == (int16)param)
		return;
	OverlayEntry *added = newOverlayNode(obj, kOverlayGfxElement);
	added->x = (int16)param;
	insertOverlayBefore(added, node);
}

// Opcode handlers: variables, comparisons and flow.

void o1_loadVar() {
	const byte varIdx = fetchByte();
	const byte kind = fetchByte();
	int16 &var = localVar(varIdx);
	if (kind == 0) {
		var = (int16)fetchWord();
		traceOp("var[%d] = %d", varIdx, var);
		return;
	}
	// A non-zero kind has one index byte, which is consumed even where it has no use, as for the
	// mouse kinds, because the 'c' format counts it.
	const byte dataIdx = fetchByte();
	uint16 button, mouseX, mouseY;
	switch (kind) {
	case 1:
		traceOp("var[%d] = var[%d]", varIdx, dataIdx);
		var = localVar(dataIdx);
		break;
	case 2:
		traceOp("var[%d] = globalVars[%d]", varIdx, dataIdx);
		var = globalVar(dataIdx);
		break;
	case 3:
		traceOp("var[%d] = mouseX", varIdx);
		g_cine->readMouse(button, mouseX, mouseY);
		var = (int16)mouseX;
		break;
	case 4:
		traceOp("var[%d] = mouseY", varIdx);
		g_cine->readMouse(button, mouseX, mouseY);
		var = (int16)mouseY;
		break;
	case 5:
		traceOp("var[%d] = rand mod %d", varIdx, dataIdx);
		// A bound of 6 gives 0 to 5; a bound of 0 gives 0 instead of dividing by zero.
		var = dataIdx ? (int16)(rand() % dataIdx) : 0;
		break;
	case 8:
		traceOp("var[%d] = file[%d].packedSize", varIdx, dataIdx);
		// The bound is the table's capacity, not the number of loaded entries: loadPart clears the
		// whole table first, so unused entries read 0. The size is cut to 16 bits, and 70000
		// arrives as 4464.
		var = (int16)(dataIdx < kMaxBundleEntries ? bundleEntryTable[dataIdx].packedSize : 0);
		break;
	case 9:
		traceOp("var[%d] = file[%d].unpackedSize", varIdx, dataIdx);
		var = (int16)(dataIdx < kMaxBundleEntries ? bundleEntryTable[dataIdx].unpackedSize : 0);
		break;
	default:
		error("executeScript: o1_loadVar: Unknown variable type %d", kind);
	}
}

namespace {

// The arithmetic opcodes take any non-zero kind as a local variable.
int16 arithmeticOperand(const Operand &o) {
	return o.kind == 0 ? o.value : localVar(o.index);
}

void traceArithmetic(byte varIdx, const char *op, const Operand &o) {
	if (o.kind == 0)
		traceOp("var[%d] %s %d", varIdx, op, o.value);
	else
		traceOp("var[%d] %s var[%d]", varIdx, op, o.index);
}

} // End of anonymous namespace

void o1_addVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	traceArithmetic(varIdx, "+=", o);
	int16 &var = localVar(varIdx);
	// The sum is made in int and cut back to 16 bits, so it wraps: 32767 + 1 becomes -32768.
	var = (int16)(var + arithmeticOperand(o));
}

void o1_subVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	traceArithmetic(varIdx, "-=", o);
	int16 &var = localVar(varIdx);
	var = (int16)(var - arithmeticOperand(o));
}

void o1_mulVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	traceArithmetic(varIdx, "*=", o);
	int16 &var = localVar(varIdx);
	var = (int16)(var * arithmeticOperand(o));
}

void o1_divVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	traceArithmetic(varIdx, "/=", o);
	const int16 divisor = arithmeticOperand(o);
	// A zero divisor leaves the variable as it was. Otherwise the quotient is cut towards zero: -7
	// / 2 gives -3.
	if (divisor == 0) {
		warning("o1_divVar: division by zero");
		return;
	}
	int16 &var = localVar(varIdx);
	var = (int16)(var / divisor);
}

void o1_compareVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	switch (o.kind) {
	case 0:
		traceOp("compare var[%d] and %d", varIdx, o.value);
		_currentScriptElement->cmpFlags = compareValues(localVar(varIdx), o.value);
		break;
	case 1:
		traceOp("compare var[%d] and var[%d]", varIdx, o.index);
		if (varIdx >= NUM_MAX_SCRIPT)
			error("Assertion failed varIdx < 50 (%s, %d)", "engines/cine/script", 1170);
		if (o.index >= NUM_MAX_SCRIPT)
			error("Assertion failed dataIdx < 50 (%s, %d)", "engines/cine/script", 1171);
		_currentScriptElement->cmpFlags = compareValues(localVar(varIdx), localVar(o.index));
		break;
	case 2:
		traceOp("compare var[%d] and globalVar[%d]", varIdx, o.index);
		if (varIdx >= NUM_MAX_SCRIPT)
			error("Assertion failed varIdx < 50 (%s, %d)", "engines/cine/script", 1177);
		_currentScriptElement->cmpFlags = compareValues(localVar(varIdx), globalVar(o.index));
		break;
	// Any other kind has consumed its operand but compares nothing, so the flags of an earlier
	// comparison stay.
	default:
		break;
	}
}

void o1_label() {
	const byte labelIdx = fetchByte();
	traceOp("label(%d)", labelIdx);
	// Running over a label sets its offset again, so of two labels with the same number the one
	// passed last is where o1_goto goes. This also brings in labels that the scan in
	// computeScriptStackSub did not reach.
	if (labelIdx < NUM_MAX_SCRIPT)
		_currentScriptElement->stack[labelIdx] = (int16)_currentPosition;
}

void o1_goto() {
	const byte labelIdx = fetchByte();
	checkLabel(labelIdx);
	traceOp("goto label(%d)", labelIdx);
	jumpToLabel(labelIdx);
}

void o1_gotoIfGreater() { conditionalJump(isGreater, ">", false); }
void o1_gotoIfGreaterEqual() { conditionalJump(isGreaterEqual, ">=", false); }
void o1_gotoIfLess() { conditionalJump(isLess, "<", false); }
void o1_gotoIfLessEqual() { conditionalJump(isLessEqual, "<=", false); }
void o1_gotoIfEqual() { conditionalJump(isEqual, "==", false); }
void o1_gotoIfNotEqual() { conditionalJump(isNotEqual, "!=", false); }

void o1_removeLabel() {
	const byte labelIdx = fetchByte();
	traceOp("removeLabel(%d)", labelIdx);
	if (labelIdx < NUM_MAX_SCRIPT)
		_currentScriptElement->stack[labelIdx] = -1;
}

// Counts down first and jumps while the result is not negative. With this opcode after the loop's
// body, a variable of 2 gives jumps at 1 and 0 and falls through at -1, so the body runs three
// times.
void o1_loop() {
	const byte varIdx = fetchByte();
	const byte labelIdx = fetchByte();
	int16 &var = localVar(varIdx);
	var = (int16)(var - 1);
	if (var >= 0) {
		checkLabel(labelIdx);
		traceOp("loop(var[%d]) goto %d (continue)", varIdx, labelIdx);
		jumpToLabel(labelIdx);
	} else {
		traceOp("loop(var[%d]) goto %d (stop)", varIdx, labelIdx);
	}
}

// Starting a script that already runs adds a second element with the same number; nothing looks
// for the first.
void o1_startScript() {
	const byte param = fetchByte();
	if (param >= NUM_MAX_SCRIPT)
		error("Assertion failed param < NUM_MAX_SCRIPT (%s, %d)", "engines/cine/script", 1270);
	traceOp("startScript(%d)", param);
	addGlobalScript(param);
}

void o1_stopGlobalScript() {
	const byte scriptIdx = fetchByte();
	traceOp("stopGlobalScript(%d)", scriptIdx);
	stopGlobalScript(scriptIdx);
}

void o1_break() {
	traceOp("break");
	// The position is already past this opcode, so the next run goes on with the instruction after
	// the break.
	_currentScriptElement->position = _currentPosition;
	_endOfRun = true;
}

// Stops by index in the list that _currentMode names: 0 for the global scripts, anything else for
// the object scripts. The element is marked and not freed, as runGlobalScripts still reads its
// next link afterwards.
void o1_endScript() {
	traceOp("endScript");
	_endOfRun = true;
	if (_currentMode == 0)
		stopGlobalScript(_currentScriptElement->index);
	else
		stopObjectScript(_currentScriptElement->index);
}

void o1_setGlobalVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	switch (o.kind) {
	case 0:
		traceOp("globalVars[%d] = %d", varIdx, o.value);
		globalVar(varIdx) = o.value;
		break;
	case 1:
		traceOp("globalVars[%d] = var[%d]", varIdx, o.index);
		globalVar(varIdx) = localVar(o.index);
		break;
	default:
		traceOp("globalVars[%d] = globalVars[%d]", varIdx, o.index);
		globalVar(varIdx) = globalVar(o.index);
		break;
	}
}

void o1_compareGlobalVar() {
	const byte varIdx = fetchByte();
	const Operand o = fetchOperand();
	if (o.kind == 0) {
		traceOp("compare globalVars[%d] and %d", varIdx, o.value);
		_currentScriptElement->cmpFlags = compareValues(globalVar(varIdx), o.value);
	} else {
		traceOp("compare globalVars[%d] and var[%d]", varIdx, o.index);
		_currentScriptElement->cmpFlags = compareValues(globalVar(varIdx), localVar(o.index));
	}
}

void o1_comment() {
	const char *text = fetchString();
	traceOp("comment(%s)", text);
}

void o1_initializeZoneData() {
	traceOp("initializeZoneData()");
	for (int i = 0; i < NUM_MAX_ZONE; ++i)
		zoneData[i] = (int16)i;
}

void o1_setZone() {
	const byte zone = fetchByte();
	const int16 value = (int16)fetchWord();
	traceOp("setZone[%d] = %d", zone, value);
	if (zone < NUM_MAX_ZONE)
		zoneData[zone] = value;
	else
		warning("o1_setZone: zone %d does not exist", zone);
}

void o1_getZone() {
	const byte zone = fetchByte();
	const byte varIdx = fetchByte();
	localVar(varIdx) = zone < NUM_MAX_ZONE ? zoneData[zone] : 0;
}

void o2_gotoIfGreaterNearest() { conditionalJump(isGreater, ">", true); }
void o2_gotoIfGreaterEqualNearest() { conditionalJump(isGreaterEqual, ">=", true); }
void o2_gotoIfLessNearest() { conditionalJump(isLess, "<", true); }
void o2_gotoIfLessEqualNearest() { conditionalJump(isLessEqual, "<=", true); }
void o2_gotoIfEqualNearest() { conditionalJump(isEqual, "==", true); }
void o2_gotoIfNotEqualNearest() { conditionalJump(isNotEqual, "!=", true); }

void o2_startObjectScript() {
	const byte idx = fetchByte();
	traceOp("startObjectScript(%d)", idx);
	startObjectScript(idx);
}

void o2_stopObjectScript() {
	const byte idx = fetchByte();
	traceOp("stopObjectScript(%d)", idx);
	stopObjectScript(idx);
}

// Opcode handlers: data switches, input, palette and the opcodes that only
// read their operands.

void o1_loadResource() {
	const char *name = fetchString();
	traceOp("loadResource(\"%s\")", name);
	loadResource(name);
}

void o1_freePartRange() {
	const byte start = fetchByte();
	const byte count = fetchByte();
	// The sum is an int, so a range such as 250 + 10 is seen as 260 and does not wrap like a byte.
	if (start + count > NUM_MAX_ANIMDATA)
		error("Assertion failed startIdx + numIdx <= NUM_MAX_ANIMDATA (%s, %d)", "engines/cine/script", 1580);
	traceOp("freePartRange(%d,%d)", start, count);
	freeAnimDataRange(start, count);
}

void o2_loadABS() {
	const byte slot = fetchByte();
	const char *name = fetchString();
	traceOp("loadABS(%d,%s)", slot, name);
	loadAbs(name, slot);
}

void o1_loadBg() {
	const char *name = fetchString();
	traceOp("loadBg(\"%s\")", name);
	loadBg(name);
	freeBgIncrustList();
	lastMoveKey = 0;
}

void o1_loadCt() {
	const char *name = fetchString();
	traceOp("loadCt(\"%s\")", name);
	loadCt(name);
}

void o2_addBackground() {
	const byte slot = fetchByte();
	const char *name = fetchString();
	traceOp("addBackground(%s,%d)", name, slot);
	addBackground(name, slot);
}

void o2_removeBackground() {
	const byte slot = fetchByte();
	// Slot 0 is the one that both background choices below fall back to, so it may not be removed.
	if (slot == 0)
		error("Assertion failed param (%s, %d)", "engines/cine/script", 1720);
	traceOp("removeBackground(%d)", slot);
	if (slot > kCollisionSlot) {
		warning("o2_removeBackground: slot %d does not exist", slot);
		return;
	}
	// The last slot is the collision page itself, which the collision test
	// reads and loadCt fills: it stays with its name and only stops being
	// drawn.
	if (slot != kCollisionSlot) {
		delete[] backgroundSlots[slot];
		backgroundSlots[slot] = 0;
		backgroundNames[slot][0] = 0;
	}
	if (currentBgSlot == slot)
		currentBgSlot = 0;
	if (scrollBgSlot == slot)
		scrollBgSlot = 0;
}

namespace {

// The slot when it holds a background, else the current choice.
byte chooseBackground(byte slot, byte current) {
	// A number above 8 stops the game. An empty slot is no error and leaves the choice as it is,
	// so a background loaded into it later needs another use opcode before it is chosen.
	if (slot > 8)
		error("Assertion failed param <= 8 (%s, %d)", "engines/cine/script", 1750);
	return backgroundSlots[slot] ? slot : current;
}

} // End of anonymous namespace

void o2_useBg() {
	const byte slot = fetchByte();
	traceOp("useBg(%d)", slot);
	currentBgSlot = chooseBackground(slot, currentBgSlot);
}

void o2_useBgScroll() {
	const byte slot = fetchByte();
	traceOp("useBgScroll(%d)", slot);
	scrollBgSlot = chooseBackground(slot, scrollBgSlot);
}

void o2_setAdditionalBgVScroll() {
	const Operand o = fetchOperand();
	if (o.kind == 0) {
		traceOp("additionalBgVScroll = %d", o.value);
		additionalBgVScroll = o.value;
	} else {
		traceOp("additionalBgVScroll = var[%d]", o.index);
		additionalBgVScroll = localVar(o.index);
	}
}

void o2_addSeqListElement() {
	const byte obj = fetchByte(), frameBase = fetchByte(), animIdx = fetchByte(), varC = fetchByte();
	const int16 extra1 = (int16)fetchWord(), extra2 = (int16)fetchWord(), delay = (int16)fetchWord();
	traceOp("addSeqListElement(%d,%d,%d,%d,%d,%d,%d)", obj, frameBase, animIdx, varC, extra1, extra2, delay);
	addSeqListElement(obj, 0, frameBase, animIdx, varC, extra1, extra2, 0, delay);
}

void o2_removeSeq() {
	const byte obj = fetchByte(), key = fetchByte();
	traceOp("removeSeq(%d,%d) -> TODO", obj, key);
	// The element is only marked with state -1 here, not unlinked; without a match nothing
	// happens.
	if (SeqListElement *e = findSeqElement(obj, key))
		e->state = -1;
}

void o2_op83() {
	const byte obj = fetchByte(), key = fetchByte();
	traceOp("OP83(%d,%d) -> TODO", obj, key);
	_currentScriptElement->cmpFlags = findSeqElement(obj, key) ? 1 : 0;
}

void o1_loadMusic() {
	const char *name = fetchString();
	traceOp("loadMusic(%s)", name);
	if (g_cineSound)
		g_cineSound->loadMusic(name);
}

void o1_playMusic() {
	traceOp("playMusic()");
	if (g_cineSound)
		g_cineSound->playMusic();
}

void o1_fadeOutMusic() {
	traceOp("fadeOutMusic()");
	if (g_cineSound)
		g_cineSound->fadeOutMusic();
}

void o1_stopSample() {
	traceOp("stopSample()");
	if (g_cineSound)
		g_cineSound->stopMusic();
}

namespace {

struct SampleOperands {
	byte anim, channel;
	uint16 frequency;
	byte repeat;
	uint16 volume, size;
};

// Filled one field at a time because each fetch moves the position. The order is the \"bbwbww\" of
// the opcode tables, nine bytes in all.
SampleOperands fetchSampleOperands() {
	SampleOperands o;
	o.anim = fetchByte();
	o.channel = fetchByte();
	o.frequency = fetchWord();
	o.repeat = fetchByte();
	o.volume = fetchWord();
	o.size = fetchWord();
	return o;
}

bool amigaOrAtari() {
	return g_cine->getPlatform() == Common::kPlatformAmiga || g_cine->getPlatform() == Common::kPlatformAtariST;
}

// The sample frame's bytes, with its byte count for the players' bounds.
const byte *sampleData(byte anim, int &available) {
	if (anim >= NUM_MAX_ANIMDATA || !animDataTable[anim].ptr1) {
		available = 0;
		return 0;
	}
	available = (int)animDataTable[anim].dataSize;
	return animDataTable[anim].ptr1;
}

// A size of 0xFFFF stands for the whole frame (cut to 16 bits).
int sampleSize(const SampleOperands &o) {
	// Call this only after sampleData has accepted the same anim, since the frame is indexed
	// directly. The product is cut to 16 bits: 320 * 205 = 65600 becomes 64.
	if (o.size != 0xFFFF)
		return o.size;
	const AnimDataEntry &a = animDataTable[o.anim];
	return (uint16)(a.width * a.height);
}

void playSampleOperands(const SampleOperands &o) {
	int available;
	const byte *data = sampleData(o.anim, available);
	// Leaves before anything is stopped, so a missing frame does not silence the music.
	if (!data || !g_cineSound)
		return;
	if (amigaOrAtari()) {
		// The players read no more than the frame holds.
		const int size = MIN(sampleSize(o), available);
		// Channel 12 means channel 2 alone. Below 10 the number picks a pair: 0 means channels 0
		// and 1, any other number channels 2 and 3.
		if (o.channel >= 10) {
			g_cineSound->playSound(o.channel - 10, o.frequency, data, size, 0, 0, MIN<int>(o.volume, 63), o.repeat);
		} else {
			// A cross-fade over a pair of channels.
			const int first = o.channel == 0 ? 0 : 2;
			g_cineSound->playSound(first, o.frequency, data, size, -1, o.volume, 63, o.repeat);
			g_cineSound->playSound(first + 1, o.frequency, data, size, 1, o.volume, 0, o.repeat);
		}
		return;
	}
	// On this path the volume is held between 50 and 63: 20 becomes 50 and 80 becomes 63. Channel
	// 12 becomes 2 here as well.
	int volume = o.volume > 63 ? 63 : o.volume;
	int channel = o.channel >= 10 ? o.channel - 10 : o.channel;
	if (volume < 50)
		volume = 50;
	g_cineSound->stopMusic();
	if (channel >= kAdlibChannels) {
		// The driver would stop the game on this channel; the music is
		// already stopped, and nothing else is played or stopped.
		const bool playing = o.size == 0xFFFF;
		const int sampleLine = g_cine->getGameType() == GType_FW ? kAdlibInsPlaySampleLine : kAdlibAdlPlaySampleLine;
		adlibChannelCheckFailed(playing ? sampleLine : kAdlibStopChannelLine, false);
		return;
	}
	// Here the size works as a switch: 0xFFFF plays all the available bytes, and any other value
	// stops the channel.
	if (o.size == 0xFFFF)
		g_cineSound->playSound(channel, 0, data, available, 0, 0, volume, 0);
	else
		g_cineSound->stopSound(channel);
}

} // End of anonymous namespace

void o1_playSample() {
	traceOp("playSample()");
	playSampleOperands(fetchSampleOperands());
}

void o2_playSample() {
	// The operands are read before the platform test, so the script stays in step on platforms
	// where nothing is played.
	const SampleOperands o = fetchSampleOperands();
	traceOp("playSample()");
	if (amigaOrAtari())
		return;
	playSampleOperands(o);
}

void o2_playSampleAlt() {
	// The reverse of o2_playSample: this one is silent on the PC. It passes the channel number on
	// unchanged, without the split at 10.
	const SampleOperands o = fetchSampleOperands();
	int available;
	const byte *data = sampleData(o.anim, available);
	if (!data || !g_cineSound || g_cine->getPlatform() == Common::kPlatformPC)
		return;
	g_cineSound->playSound(o.channel, o.frequency, data, MIN(sampleSize(o), available), 0, 0, 63, 0);
}

void o1_closePart() {
	traceOp("closePart");
}

void o1_loadPart() {
	const char *name = fetchString();
	traceOp("loadPart(\"%s\")", name);
	loadPart(name);
}

void o2_loadPart() {
	// Only the name is consumed. In Operation Stealth findBundleEntry goes through the edition's
	// bundles itself when an entry is not in the loaded one.
	const char *name = fetchString();
	traceOp("loadPart(\"%s\")", name);
}

void o1_loadNewName() {
	static const char *const kTraces[] = { "loadPrc(\"%s\")", "loadRel(\"%s\")", "loadObject(\"%s\")", "loadMsg(\"%s\")" };
	char *const names[] = { newPrcName, newRelName, newObjectName, newMsgName };
	const byte kind = fetchByte();
	const char *name = fetchString();
	// Checked before kind indexes the two arrays, which have to keep the same order.
	if (kind > 3)
		error("Assertion failed param1 <= 3 (%s, %d)", "engines/cine/script", 1510);
	traceOp(kTraces[kind], name);
	setDataName(names[kind], name);
}

void o1_requestDataLoad() {
	traceOp("request data load");
	dataLoadRequested = 1;
}

void o1_requestFadeIn() {
	traceOp("request fadein");
	// A fade counts as many instructions against the run's limit, so a script that fades again and
	// again is cut off sooner.
	_runCost += kFadeInCost;
	memcpy(activePalette, backgroundPalette, sizeof(activePalette));
	composeFrame();
	showWorkPage();
}

void o1_requestFadeOut() {
	traceOp("request fadeout");
	_runCost += kFadeOutCost;
	fadeToBlack();
}

void o1_transformPaletteRange() {
	const byte first = fetchByte();
	const byte last = fetchByte();
	const int16 r = (int16)fetchWord(), g = (int16)fetchWord(), b = (int16)fetchWord();
	traceOp("transformPaletteRange(from:%d,numIdx:%d,r:%d,g:%d,b:%d)", first, last, r, g, b);
	// Only the low byte of each word counts, as a signed value: 0x00FF is -1.
	transformPaletteRange(first, last, (int8)r, (int8)g, (int8)b);
}

void o1_setDefaultMenuColor2() {
	const byte color = fetchByte();
	traceOp("setDefaultMenuColor2(%d)", color);
	defaultMenuColor2 = color;
}

void o1_palRotate() {
	const byte from = fetchByte(), to = fetchByte(), mode = fetchByte();
	traceOp("palRotate(%d,%d,%d)", from, to, mode);
	if (mode != 1 || from > 15 || to > 15)
		return;
	// Shifts the range up by one and brings the top colour round: for 2 to 5, colour 5 goes to 2,
	// and colours 2, 3 and 4 go to 3, 4 and 5. Working down from the top moves each colour before
	// its place is overwritten.
	const uint16 kept = activePalette[to];
	for (int i = to; i > from; --i)
		activePalette[i] = activePalette[i - 1];
	activePalette[from] = kept;
}

// Reads its operands as its format names them and warns.
void warnStub() {
	bool found;
	uint16 pos = _currentPosition;
	skipArguments(_currentEntry->argFormat, _currentScriptPtr, _currentScriptSize, pos, 0, false, 0xFF, found);
	// A cut instruction can take pos past the end. Held at the size, it makes executeScript stop
	// the script before the next instruction.
	_currentPosition = pos > _currentScriptSize ? _currentScriptSize : pos;
	warning("STUB: %s()", _currentEntry->name);
}

// Each of these has its own function so that the table can give it a name and a format; the format
// alone decides how many bytes are skipped.
void o1_add2ObjectParam() { warnStub(); }
void o1_sub2ObjectParam() { warnStub(); }
void o1_op63() { warnStub(); }
void o1_op64() { warnStub(); }
void o1_op71() { warnStub(); }
void o1_op72() { warnStub(); }
void o1_op73() { warnStub(); }
void o2_op81() { warnStub(); }
void o2_op82() { warnStub(); }
void o2_op8D() { warnStub(); }
void o2_wasZoneChecked() { warnStub(); }
void o2_op9B() { warnStub(); }
void o2_op9C() { warnStub(); }
void o2_opA1() { warnStub(); }
void o2_opA2() { warnStub(); }
void o2_opA3() { warnStub(); }

void o2_op9F() {
	fetchWord();
	fetchWord();
	warning("o2_op9F()");
}

void o1_setDefaultMenuColor() {
	const byte color = fetchByte();
	traceOp("setDefaultMenuColor(%d)", color);
	defaultMenuColor = color;
}

void o1_allowPlayerInput() {
	traceOp("allowPlayerInput()");
	allowPlayerInput = 1;
}

void o1_disallowPlayerInput() {
	traceOp("dissallowPlayerInput()");
	allowPlayerInput = 0;
}

void o1_changeDataDisk() {
	const byte disk = fetchByte();
	traceOp("changeDataDisk(%d)", disk);
	beforeDataLoad(disk);
}

void o1_disableSystemMenu() {
	const byte flag = fetchByte();
	traceOp("disableSystemMenu(%d)", flag);
	disableSystemMenu = flag != 0 ? 1 : 0;
}

namespace {

// OP also stores the handler's name as text, for warnStub's message. NONE has no handler and no
// format, so the scanners and executeScript step over the opcode byte alone.
#define OP(handler, format) { handler, format, #handler }
#define NONE { 0, 0, 0 }

// Future Wars; Operation Stealth shares it with the differences below.
const OpcodeEntry kOpcodeTableFW[kOpcodeCountFW] = {
	/* 00 */ OP(o1_modifyObjectParam, "bbw"),
	/* 01 */ OP(o1_getObjectParam, "bbb"),
	/* 02 */ OP(o1_addObjectParam, "bbw"),
	/* 03 */ OP(o1_subObjectParam, "bbw"),
	/* 04 */ OP(o1_add2ObjectParam, "bbw"),
	/* 05 */ OP(o1_sub2ObjectParam, "bbw"),
	/* 06 */ OP(o1_compareObjectParam, "bbw"),
	/* 07 */ OP(o1_setupObject, "bwwww"),
	/* 08 */ OP(o1_checkCollision, "bwwww"),
	/* 09 */ OP(o1_loadVar, "bc"),
	/* 0A */ OP(o1_addVar, "bc"),
	/* 0B */ OP(o1_subVar, "bc"),
	/* 0C */ OP(o1_mulVar, "bc"),
	/* 0D */ OP(o1_divVar, "bc"),
	/* 0E */ OP(o1_compareVar, "bc"),
	/* 0F */ OP(o1_modifyObjectParam2, "bbb"),
	/* 10 */ NONE, NONE, NONE,
	/* 13 */ OP(o1_addSpriteOverlay, "b"),
	/* 14 */ OP(o1_removeSpriteOverlay, "b"),
	/* 15 */ OP(o1_addToBGList, "b"),
	/* 16 */ OP(o1_addOverlay1, "b"),
	/* 17 */ OP(o1_removeOverlay1, "b"),
	/* 18 */ OP(o1_addOverlayType4, "b"),
	/* 19 */ OP(o1_removeSpriteOverlay4, "b"),
	/* 1A */ OP(o1_op1A, "b"),
	/* 1B */ OP(o1_freeBgIncrustList, ""),
	/* 1C */ NONE,
	/* 1D */ OP(o1_label, "l"),
	/* 1E */ OP(o1_goto, "b"),
	/* 1F */ OP(o1_gotoIfGreater, "b"),
	/* 20 */ OP(o1_gotoIfGreaterEqual, "b"),
	/* 21 */ OP(o1_gotoIfLess, "b"),
	/* 22 */ OP(o1_gotoIfLessEqual, "b"),
	/* 23 */ OP(o1_gotoIfEqual, "b"),
	/* 24 */ OP(o1_gotoIfNotEqual, "b"),
	/* 25 */ OP(o1_removeLabel, "b"),
	/* 26 */ OP(o1_loop, "bb"),
	/* 27 */ NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,
	/* 31 */ OP(o1_startScript, "b"),
	/* 32 */ OP(o1_stopGlobalScript, "b"),
	/* 33 */ NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE,
	/* 3B */ OP(o1_loadResource, "s"),
	/* 3C */ OP(o1_loadBg, "s"),
	/* 3D */ OP(o1_loadCt, "s"),
	/* 3E */ NONE,
	/* 3F */ OP(o1_loadPart, "s"),
	/* 40 */ OP(o1_closePart, ""),
	/* 41 */ OP(o1_loadNewName, "bs"),
	/* 42 */ OP(o1_requestDataLoad, ""),
	/* 43 */ NONE, NONE,
	/* 45 */ OP(o1_requestFadeIn, ""),
	/* 46 */ OP(o1_requestFadeOut, ""),
	/* 47 */ OP(o1_transformPaletteRange, "bbwww"),
	/* 48 */ NONE,
	/* 49 */ OP(o1_setDefaultMenuColor2, "b"),
	/* 4A */ OP(o1_palRotate, "bbb"),
	/* 4B */ NONE, NONE, NONE, NONE,
	/* 4F */ OP(o1_break, ""),
	/* 50 */ OP(o1_endScript, "x"),
	/* 51 */ OP(o1_message, "bwwww"),
	/* 52 */ OP(o1_setGlobalVar, "bc"),
	/* 53 */ OP(o1_compareGlobalVar, "bc"),
	/* 54 */ NONE, NONE, NONE, NONE, NONE,
	/* 59 */ OP(o1_comment, "s"),
	/* 5A */ OP(o1_freePartRange, "bb"),
	/* 5B */ OP(o1_unloadAllMasks, ""),
	/* 5C */ NONE, NONE, NONE, NONE, NONE, NONE, NONE,
	/* 63 */ OP(o1_op63, "wwww"),
	/* 64 */ OP(o1_op64, ""),
	/* 65 */ OP(o1_initializeZoneData, ""),
	/* 66 */ OP(o1_setZone, "bw"),
	/* 67 */ OP(o1_getZone, "bb"),
	/* 68 */ OP(o1_setDefaultMenuColor, "b"),
	/* 69 */ OP(o1_allowPlayerInput, ""),
	/* 6A */ OP(o1_disallowPlayerInput, ""),
	/* 6B */ OP(o1_changeDataDisk, "b"),
	/* 6C */ NONE,
	/* 6D */ OP(o1_loadMusic, "s"),
	/* 6E */ OP(o1_playMusic, ""),
	/* 6F */ OP(o1_fadeOutMusic, ""),
	/* 70 */ OP(o1_stopSample, ""),
	/* 71 */ OP(o1_op71, "bw"),
	/* 72 */ OP(o1_op72, "wbw"),
	/* 73 */ OP(o1_op73, "wbw"),
	/* 74 */ NONE, NONE, NONE,
	/* 77 */ OP(o1_playSample, "bbwbww"),
	/* 78 */ OP(o1_playSample, "bbwbww"),
	/* 79 */ OP(o1_disableSystemMenu, "b"),
	/* 7A */ OP(o1_addOverlay5, "b"),
	/* 7B */ OP(o1_freeOverlay5, "b")
};

// Operation Stealth: entries 0x7C-0xA9; entries 0x00-0x7B are the Future
// Wars ones but for the differences listed in kOSDifferences.
const OpcodeEntry kOpcodesOSOnly[kOpcodeCountOS - kOpcodeCountFW] = {
	/* 7C */ NONE, NONE, NONE,
	/* 7F */ OP(o2_addSeqListElement, "bbbbwww"),
	/* 80 */ OP(o2_removeSeq, "bb"),
	/* 81 */ OP(o2_op81, ""),
	/* 82 */ OP(o2_op82, "bbw"),
	/* 83 */ OP(o2_op83, "bb"),
	/* 84 */ OP(o2_gotoIfGreaterNearest, "b"),
	/* 85 */ OP(o2_gotoIfGreaterEqualNearest, "b"),
	/* 86 */ OP(o2_gotoIfLessNearest, "b"),
	/* 87 */ OP(o2_gotoIfLessEqualNearest, "b"),
	/* 88 */ OP(o2_gotoIfEqualNearest, "b"),
	/* 89 */ OP(o2_gotoIfNotEqualNearest, "b"),
	/* 8A */ NONE,
	/* 8B */ OP(o2_startObjectScript, "b"),
	/* 8C */ OP(o2_stopObjectScript, "b"),
	/* 8D */ OP(o2_op8D, "wwwwwwww"),
	/* 8E */ OP(o2_addBackground, "bs"),
	/* 8F */ OP(o2_removeBackground, "b"),
	/* 90 */ OP(o2_loadABS, "bs"),
	/* 91 */ OP(o2_useBg, "b"),
	/* 92 */ NONE, NONE, NONE,
	/* 95 */ OP(o1_changeDataDisk, "b"),
	/* 96 */ NONE, NONE, NONE, NONE,
	/* 9A */ OP(o2_wasZoneChecked, ""),
	/* 9B */ OP(o2_op9B, "wwwwwwww"),
	/* 9C */ OP(o2_op9C, "wwww"),
	/* 9D */ OP(o2_useBgScroll, "b"),
	/* 9E */ OP(o2_setAdditionalBgVScroll, "c"),
	/* 9F */ OP(o2_op9F, "ww"),
	/* A0 */ OP(o2_addGfxElementA0, "ww"),
	/* A1 */ OP(o2_opA1, "ww"),
	/* A2 */ OP(o2_opA2, "ww"),
	/* A3 */ OP(o2_opA3, "ww"),
	/* A4 */ OP(o2_addOverlay22, "b"),
	/* A5 */ OP(o2_removeOverlay22, "b"),
	/* A6 */ NONE, NONE, NONE,
	/* A9 */ OP(o1_changeDataDisk, "b")
};

// Where Operation Stealth's entries 0x00-0x7B differ from Future Wars.
struct OpcodeDifference {
	// The index into the table; the byte in the script is one higher, 0x40 for entry 0x3F.
	int opcode;
	OpcodeEntry entry;
};

const OpcodeDifference kOSDifferences[] = {
	{ 0x3F, OP(o2_loadPart, "s") },
	{ 0x40, NONE },
	{ 0x73, OP(o1_op72, "wbw") },
	{ 0x77, OP(o2_playSample, "bbwbww") },
	{ 0x78, OP(o2_playSampleAlt, "bbwbww") }
};

#undef OP
#undef NONE

OpcodeEntry g_opcodeTableOS[kOpcodeCountOS];

// The differences go in last, as the copy of the Future Wars entries would otherwise overwrite
// them. Building the table again gives the same result.
const OpcodeEntry *buildOSTable() {
	for (int i = 0; i < kOpcodeCountFW; ++i)
		g_opcodeTableOS[i] = kOpcodeTableFW[i];
	for (int i = kOpcodeCountFW; i < kOpcodeCountOS; ++i)
		g_opcodeTableOS[i] = kOpcodesOSOnly[i - kOpcodeCountFW];
	for (const OpcodeDifference &d : kOSDifferences)
		g_opcodeTableOS[d.opcode] = d.entry;
	return g_opcodeTableOS;
}

} // End of anonymous namespace

// Has to run before the first script is loaded. While opcodeCount is 0 the scanners step over
// every byte singly, and all labels would stay at -1.
void selectOpcodeTable() {
	if (g_cine->getGameType() == GType_FW) {
		opcodeTable = kOpcodeTableFW;
		opcodeCount = kOpcodeCountFW;
	} else {
		opcodeTable = buildOSTable();
		opcodeCount = kOpcodeCountOS;
	}
}

// Two scans in one. With allLabels the stack is cleared, start is ignored and the labels up to the
// first end of script are recorded. Without it the scan begins at start, which must be the
// beginning of an instruction, and returns the offset just behind the wanted label; if it meets
// none, it returns where it stopped, at the first end of script or the end of the code.
uint16 computeScriptStackSub(bool allLabels, const byte *code, int16 *stack, uint16 size, byte label, uint16 start) {
	uint16 pos = start;
	if (allLabels) {
		for (int i = 0; i < NUM_MAX_SCRIPT; ++i)
			stack[i] = -1;
		pos = 0;
	}
	while (pos < size) {
		const byte b = code[pos++];
		// Script bytes are table indices plus one: 0x1E is the label opcode, entry 0x1D. A 0 or a
		// number above the table is stepped over as a single byte, just as executeScript does.
		if (b == 0 || b > opcodeCount)
			continue;
		const OpcodeEntry &entry = opcodeTable[b - 1];
		if (!entry.argFormat) {
			warning("Undefined opcode 0x%02X in computeScriptStackSub", b - 1);
			continue;
		}
		bool found;
		const bool goOn = skipArguments(entry.argFormat, code, size, pos, stack, allLabels, label, found);
		if (found || !goOn)
			return pos;
	}
	return pos;
}

// Gives the offset of the instruction after the one at pos, at most size. A byte 0x03 at offset 20
// is entry 0x02 with the format \"bbw\", one opcode byte and four of operands, so the result is
// 25.
uint16 instructionEnd(const byte *code, uint16 size, uint16 pos) {
	if (pos >= size)
		return size;
	const byte b = code[pos++];
	if (b == 0 || b > opcodeCount || !opcodeTable[b - 1].argFormat)
		return pos;
	bool found;
	skipArguments(opcodeTable[b - 1].argFormat, code, size, pos, 0, false, 0xFF, found);
	return pos > size ? size : pos;
}

void computeLabelStack(const byte *code, int16 *stack, uint16 size) {
	computeScriptStackSub(true, code, stack, size, 0, 0);
}

uint16 findLabelFrom(const byte *code, uint16 start, byte label, uint16 size) {
	return computeScriptStackSub(false, code, 0, size, label, start);
}

// Copies the label table that loadPrc has already computed, so each running copy can change its
// labels on its own. A slot without code is accepted here, but executeScript then stops the game
// through scriptWithoutCode.
ScriptElement *addGlobalScript(uint16 idx) {
	if (idx >= NUM_MAX_SCRIPT)
		error("Assertion failed idx <= NUM_MAX_SCRIPT (%s, %d)", "engines/cine/script", 1990);
	ScriptElement *e = newElement((int16)idx, scriptTable[idx].ptr, scriptTable[idx].size);
	memcpy(e->stack, scriptTable[idx].stack, sizeof(e->stack));
	appendElement(globalScripts, e);
	return e;
}

// Code handed in by a caller brings no label table with it, so it is scanned here at each start.
ScriptElement *addObjectScript(int16 idx, const byte *code, uint16 size) {
	ScriptElement *e = newElement(idx, code, size);
	computeLabelStack(code, e->stack, size);
	appendElement(objectScripts, e);
	return e;
}

int stopGlobalScript(int16 idx) {
	return stopInList(globalScripts, idx);
}

int stopObjectScript(int16 idx) {
	return stopInList(objectScripts, idx);
}

void scriptWithoutCode(bool fatal) {
	if (fatal)
		error("Assertion failed scriptElement->scriptPtr (%s, %d)", "engines/cine/script", 2166);
	warning("Assertion failed scriptElement->scriptPtr (%s, %d)", "engines/cine/script", 2166);
}

// The mode is 0 for a global and 1 for an object script; o1_endScript needs it to find the right
// list. The state is file-wide, so one run has to finish before another begins: a handler may
// start scripts but must not call this function.
void executeScript(ScriptElement *scriptElement, uint16 mode) {
	if (!scriptElement)
		error("Assertion failed scriptElement (%s, %d)", "engines/cine/script", 2160);
	// Stopped elements stay in their list with index -1 and are passed over before their code is
	// looked at.
	if (scriptElement->index == -1)
		return;
	if (!scriptElement->scriptPtr)
		scriptWithoutCode(true);
	_currentMode = mode;
	_currentScriptElement = scriptElement;
	_currentScriptPtr = scriptElement->scriptPtr;
	_currentScriptSize = scriptElement->scriptSize;
	_currentPosition = scriptElement->position;
	_endOfRun = false;
	_overrun = false;
	_runCost = 0;
	for (; !_endOfRun; ++_runCost) {
		if (_currentPosition >= _currentScriptSize || _overrun) {
			// Every path of an intact script ends in a break or an end; this
			// one is damaged and stops for good.
			warning("Script %d ran past the end of its code", scriptElement->index);
			scriptElement->index = -1;
			break;
		}
		// The position is not saved here, so the next run repeats from the last break. A fade can
		// carry the cost past the limit in one step, hence >= and not ==.
		if (_runCost >= instructionsPerRun) {
			warning("Script %d did not yield within %d instructions", scriptElement->index, instructionsPerRun);
			break;
		}
		_currentLine = _currentPosition;
		const byte b = fetchByte();
		if (b == 0 || b > opcodeCount)
			continue;
		const OpcodeEntry &entry = opcodeTable[b - 1];
		_currentEntry = &entry;
		if (entry.handler)
			entry.handler();
		else
			warning("Undefined opcode 0x%02X in executeScript", b - 1);
	}
	_currentScriptElement = 0;
}

void runObjectScripts() {
	// Elements appended during the pass are reached in the same pass; two
	// scripts that start each other would append without end, so those past
	// a bound wait for the next frame.
	ScriptElement *last = 0;
	// Everything behind this element was started during the pass. With an empty list it stays null
	// and no script runs.
	for (ScriptElement *e = objectScripts.next; e; e = e->next)
		last = e;
	bool pastLast = false;
	int appendedRuns = 0;
	ScriptElement *e = objectScripts.next;
	while (e) {
		if (pastLast && ++appendedRuns > kMaxAppendedObjectScriptRuns) {
			warning("Object scripts started more than %d others in one frame; the rest run in the next",
			        kMaxAppendedObjectScriptRuns);
			break;
		}
		if (e == last)
			pastLast = true;
		// The link is taken before the run: a script started by the last element of the list waits
		// for the next frame, while one started by an earlier element is still reached in this
		// pass.
		ScriptElement *next = e->next;
		executeScript(e, 1);
		e = next;
	}
}

void runGlobalScripts() {
	// Here the link is read after the run, so a script started by the last element runs in the
	// same pass. The element must therefore survive its own run.
	for (ScriptElement *e = globalScripts.next; e; e = e->next)
		executeScript(e, 0);
}

void resetGlobalScripts() {
	resetList(globalScripts);
}

void freeGlobalScripts() {
	freeList(globalScripts);
}

void resetObjectScripts() {
	resetList(objectScripts);
}

void freeObjectScripts() {
	freeList(objectScripts);
}

} // End of namespace Cine
