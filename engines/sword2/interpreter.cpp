// The byte-code machine of the game objects: a stack of ten values, the
// object's local variables and the global variables, and calls of the
// script functions by number.

#include "common/endian.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sword2.h"

#include <stdint.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/interpreter";

// After the resource header and the object hub comes a 32-bit size, then that many bytes of local
// variables. Script and object resources share this layout up to here.
enum {
	LOCAL_VARS_SIZE_AT = RESOURCE_HEADER_SIZE + OBJECT_HUB_SIZE,
	LOCAL_VARS_AT = LOCAL_VARS_SIZE_AT + 4,
	// A script that runs this many instructions without yielding is caught
	// in a loop of its own: no game script does that.
	MAX_INSTRUCTIONS_PER_RUN = 1000000
};

// A variable, so that setInstructionsPerRun can change the limit; it applies to every Logic
// object.
uint32 g_instructionsPerRun = MAX_INSTRUCTIONS_PER_RUN;

// Scripts of the game data with a known fault, told by their object's name;
// only script 2 of each carries it.
enum Workaround {
	// Separate bits, so that a run can carry several in one int.
	WORKAROUND_NONE = 0,
	WORKAROUND_MOP = 1,
	WORKAROUND_PYRAMID = 2,
	WORKAROUND_ELEVATOR = 4
};

const struct {
	const char *objectName;
	int flag;
} kWorkarounds[] = {
	{ "mop_73", WORKAROUND_MOP },           // Nico's state is not set before the mop's
	{ "titipoco_81", WORKAROUND_PYRAMID },  // Titipoco's state is left set
	{ "lift_82", WORKAROUND_ELEVATOR },     // the pointer is not given back after a right click
};
const int kWorkaroundScript = 2;

// The state of one executeScript call. It is cleared with memset, so its members must stay plain
// data. The stack, the returned value and the saved start do not outlive the run; what a script
// keeps between runs is its resume offset and the variables in its resources.
struct ScriptRun {
	Logic *logic;
	Sword2Engine *vm;
	const char *name;
	byte *code;
	int32 codeLen;
	byte *localVars;
	uint32 localSize;
	byte *objectVars;
	uint32 objectVarsSize;
	const byte *entries;
	uint32 numScripts;
	// Four little-endian bytes owned by the caller, written when the script yields.
	byte *resumeCell;
	int32 stack[SCRIPT_STACK_SIZE];
	int stackPtr;
	// Both ip and opPos are byte offsets into code. opPos stays on the opcode while ip moves past
	// the operands.
	int32 ip;
	int32 opPos;
	int scriptNumber;
	// Set by a function that returns IR_CONT, read by cpJumpOnReturned.
	int32 returned;
	int32 savedStart;
	int workarounds;
	bool done;
	int result;
};

// Operand fetching: every read stays inside the code.
void needCode(ScriptRun &r, int32 bytes) {
	// Comparing with the bytes left avoids an overflow of ip + bytes. With codeLen 10 and ip 7,
	// three bytes pass and four do not. A negative ip can come from the entry table or the resume
	// cell, hence the first test.
	if (r.ip < 0 || bytes > r.codeLen - r.ip)
		error("Script of object %s reads past its code at %d", r.name, r.ip);
}

uint8 fetchByte(ScriptRun &r) {
	needCode(r, 1);
	return r.code[r.ip++];
}

// The value is sign-extended; handlers of global variables cast it back to uint16, so that numbers
// above 32767 stay positive.
int16 fetchWord(ScriptRun &r) {
	needCode(r, 2);
	const int16 v = (int16)READ_LE_UINT16(r.code + r.ip);
	r.ip += 2;
	return v;
}

int32 fetchLong(ScriptRun &r) {
	needCode(r, 4);
	const int32 v = (int32)READ_LE_UINT32(r.code + r.ip);
	r.ip += 4;
	return v;
}

// The target is 64 bits wide so that position plus displacement cannot wrap before the check. A
// target equal to codeLen is refused too, as no opcode lies there.
void jumpTo(ScriptRun &r, int64 target) {
	if (target < 0 || target >= r.codeLen)
		error("Script of object %s jumps to %lld, outside its %d bytes of code", r.name, (long long)target, r.codeLen);
	r.ip = (int32)target;
}

void push(ScriptRun &r, int32 value) {
	if (r.stackPtr >= (int)ARRAYSIZE(r.stack))
		error("Assertion failed stackPtr < ARRAYSIZE(stack) (%s, %d)", kFile, __LINE__);
	r.stack[r.stackPtr++] = value;
}

int32 pop(ScriptRun &r) {
	if (r.stackPtr >= (int)ARRAYSIZE(r.stack))
		error("Assertion failed stackPtr < ARRAYSIZE(stack) (%s, %d)", kFile, __LINE__);
	if (r.stackPtr <= 0)
		error("Script of object %s pops an empty stack at %d", r.name, r.opPos);
	return r.stack[--r.stackPtr];
}

// The offset counts bytes, not variables, and all four bytes must fit: with 8 bytes of locals,
// offset 4 passes and 5 does not.
byte *localVar(ScriptRun &r, int16 offset) {
	if (offset < 0 || (uint32)offset + 4 > r.localSize)
		error("Script of object %s uses local variable offset %d of %u bytes", r.name, offset, r.localSize);
	return r.localVars + offset;
}

int32 readLocal(ScriptRun &r, int16 offset) {
	return (int32)READ_LE_UINT32(localVar(r, offset));
}

void writeLocal(ScriptRun &r, int16 offset, int32 value) {
	WRITE_LE_UINT32(localVar(r, offset), (uint32)value);
}

// Marks the run as over; the loop in executeScript stops once the current handler returns. The
// resume cell keeps its value.
void finish(ScriptRun &r, int result) {
	r.done = true;
	r.result = result;
}

// Stores where the next run goes on, then ends this one.
void yieldAt(ScriptRun &r, int32 offset, int result) {
	WRITE_LE_UINT32(r.resumeCell, (uint32)offset);
	finish(r, result);
}

// Instruction handlers, in opcode order.

void cpEndScript(ScriptRun &r) {
	debug(9, "CP_END_SCRIPT");
	if ((r.workarounds & WORKAROUND_PYRAMID) && r.logic->getVar(TITIPOCO_STATE) == 1) {
		warning("Working around pyramid bug: Resetting Titipoco's state");
		r.logic->setVar(TITIPOCO_STATE, 0);
	}
	if ((r.workarounds & WORKAROUND_ELEVATOR) && r.logic->getVar(RIGHT_BUTTON) != 0) {
		warning("Working around elevator bug: Restoring mouse pointer");
		r.logic->callFunction(FN_ADD_HUMAN, nullptr, 0);
	}
	finish(r, SCRIPT_ENDED);
}

void cpPushLocalVar32(ScriptRun &r) {
	const int16 offset = fetchWord(r);
	const int32 value = readLocal(r, offset);
	debug(9, "CP_PUSH_LOCAL_VAR32: localVars[%d] => %d", offset / 4, value);
	push(r, value);
}

void cpPushGlobalVar32(ScriptRun &r) {
	const uint16 var = (uint16)fetchWord(r);
	const int32 value = r.logic->getVar(var);
	debug(9, "CP_PUSH_GLOBAL_VAR32: scriptVars[%d] => %d", var, value);
	push(r, value);
}

void cpPopLocalVar32(ScriptRun &r) {
	const int16 offset = fetchWord(r);
	const int32 value = pop(r);
	writeLocal(r, offset, value);
	debug(9, "CP_POP_LOCAL_VAR32: localVars[%d] = %d", offset / 4, value);
}

// The arguments are the top count values in the order they were pushed: with stackPtr 5 and count
// 3 the function gets stack[2] to stack[4]. Its result holds an IR_ code in the low three bits and
// a value above them, and the code decides whether and where the script goes on.
void cpCallMcode(ScriptRun &r) {
	const int16 function = fetchWord(r);
	const uint8 count = fetchByte(r);
	if (function < 0)
		error("Script of object %s calls function %d", r.name, function);
	if (function >= r.logic->numOpcodes())
		error("Assertion failed parameter < _numOpcodes (%s, %d)", kFile, __LINE__);
	const char *functionName = r.logic->opcode(function).desc;
	debug(9, "CP_CALL_MCODE: '%s', %d", functionName, count);
	// The arguments are dropped before the call, but their slots stay intact while the function
	// reads them.
	r.stackPtr -= count;
	if (r.stackPtr < 0)
		error("Assertion failed stackPtr >= 0 (%s, %d)", kFile, __LINE__);
	const int32 result = r.logic->callFunction(function, &r.stack[r.stackPtr], count);
	switch (result & 7) {
	case IR_STOP:
		// ip is already past the call, so the next run continues behind it.
		yieldAt(r, r.ip, SCRIPT_YIELDED);
		break;
	case IR_CONT:
		// A result of 5 * 8 + IR_CONT leaves 5 here, and the run goes on at once.
		r.returned = result >> 3;
		break;
	case IR_TERMINATE:
		// No offset is stored. jumpScript writes the new start into the hub cell of the current
		// level, and saving ip here would overwrite it.
		finish(r, SCRIPT_HUB_CHANGED);
		break;
	case IR_REPEAT:
		// The stack is lost between runs, so the script resumes at the saved start, where it can
		// push the arguments again and repeat the call.
		yieldAt(r, r.savedStart, SCRIPT_YIELDED);
		break;
	case IR_GOSUB:
		// The cell was chosen before the run, so it still belongs to the level that made the call.
		// The return point is kept there while a level raised by callScript runs.
		yieldAt(r, r.ip, SCRIPT_HUB_CHANGED);
		break;
	default:
		error("Bad return code (%d) from '%s'", result & 7, functionName);
	}
}

void cpPushLocalAddr(ScriptRun &r) {
	const int16 offset = fetchWord(r);
	byte *address = localVar(r, offset);
	debug(9, "CP_PUSH_LOCAL_ADDR: &localVars[%d] => %p", offset / 4, (void *)address);
	// A stack cell has 32 bits and a raw pointer may not fit, so the encoded form is pushed.
	push(r, (int32)r.vm->_memory->encodePointer(address));
}

void cpPushInt32(ScriptRun &r) {
	const int32 value = fetchLong(r);
	debug(9, "CP_PUSH_INT32: %d", value);
	push(r, value);
}

// The displacement counts from its own first byte, not from the next instruction. Stored at 20
// with the value 12 it leads to 32; a value of 4 would just go on. The condition is popped on both
// paths.
void cpSkipOnFalse(ScriptRun &r) {
	const int32 at = r.ip;
	const int32 displacement = fetchLong(r);
	if (pop(r)) {
		debug(9, "CP_SKIPONFALSE: %d (IS TRUE (NOT SKIPPED))", displacement);
	} else {
		debug(9, "CP_SKIPONFALSE: %d (IS FALSE (SKIPPED))", displacement);
		jumpTo(r, (int64)at + displacement);
	}
}

void cpSkipAlways(ScriptRun &r) {
	const int32 at = r.ip;
	const int32 displacement = fetchLong(r);
	debug(9, "CP_SKIPALWAYS: %d", displacement);
	jumpTo(r, (int64)at + displacement);
}

// The operands are a case count, then pairs of case value and displacement, then a default
// displacement. Each displacement counts from the start of its own pair, and the first matching
// case wins. A count of zero or less goes straight to the default.
void cpSwitch(ScriptRun &r) {
	const int32 value = pop(r);
	const int32 caseCount = fetchLong(r);
	debug(9, "CP_SWITCH: [SORRY, NO DEBUG INFO]");
	for (int32 i = 0; i < caseCount; i++) {
		const int32 at = r.ip;
		const int32 caseValue = fetchLong(r);
		const int32 displacement = fetchLong(r);
		if (caseValue == value) {
			jumpTo(r, (int64)at + displacement);
			return;
		}
	}
	// The position has to be taken before fetchLong moves ip, since the default displacement
	// counts from it.
	const int32 at = r.ip;
	jumpTo(r, (int64)at + fetchLong(r));
}

// Unsigned arithmetic makes an overflow wrap, where signed overflow would be undefined: 2147483647
// plus 1 gives -2147483648. The other sums, differences and products here do the same.
void cpAddNPopLocalVar32(ScriptRun &r) {
	const int16 offset = fetchWord(r);
	const int32 value = (int32)((uint32)readLocal(r, offset) + (uint32)pop(r));
	writeLocal(r, offset, value);
	debug(9, "CP_ADDNPOP_LOCAL_VAR32: localVars[%d] => %d", offset / 4, value);
}

void cpSubNPopLocalVar32(ScriptRun &r) {
	const int16 offset = fetchWord(r);
	const int32 value = (int32)((uint32)readLocal(r, offset) - (uint32)pop(r));
	writeLocal(r, offset, value);
	debug(9, "CP_SUBNPOP_LOCAL_VAR32: localVars[%d] => %d", offset / 4, value);
}

void cpSkipOnTrue(ScriptRun &r) {
	const int32 at = r.ip;
	const int32 displacement = fetchLong(r);
	if (pop(r)) {
		debug(9, "CP_SKIPONTRUE: %d (IS TRUE (SKIPPED))", displacement);
		jumpTo(r, (int64)at + displacement);
	} else {
		debug(9, "CP_SKIPONTRUE: %d (IS FALSE (NOT SKIPPED))", displacement);
	}
}

void cpPopGlobalVar32(ScriptRun &r) {
	const uint16 var = (uint16)fetchWord(r);
	const int32 value = pop(r);
	// Nico's state is set first, so it is in place before the mop's state changes below.
	if ((r.workarounds & WORKAROUND_MOP) && var == MOP_STATE && r.logic->getVar(NICO_STATE) != 2) {
		warning("Working around mop bug: Setting Nico's state");
		r.logic->setVar(NICO_STATE, 2);
	}
	r.logic->setVar(var, value);
	debug(9, "CP_POP_GLOBAL_VAR32: scriptsVars[%d] = %d", var, value);
}

void cpAddNPopGlobalVar32(ScriptRun &r) {
	const uint16 var = (uint16)fetchWord(r);
	const int32 value = (int32)((uint32)r.logic->getVar(var) + (uint32)pop(r));
	r.logic->setVar(var, value);
	debug(9, "CP_ADDNPOP_GLOBAL_VAR32: scriptVars[%d] => %d", var, value);
}

void cpSubNPopGlobalVar32(ScriptRun &r) {
	const uint16 var = (uint16)fetchWord(r);
	const int32 value = (int32)((uint32)r.logic->getVar(var) - (uint32)pop(r));
	r.logic->setVar(var, value);
	debug(9, "CP_SUBNPOP_GLOBAL_VAR32: scriptVars[%d] => %d", var, value);
}

void cpDebugOn(ScriptRun &) {
	debug(9, "CP_DEBUGON");
}

void cpDebugOff(ScriptRun &) {
	debug(9, "CP_DEBUGOFF");
}

// The next run starts with the instruction after this one.
void cpQuit(ScriptRun &r) {
	debug(9, "CP_QUIT");
	yieldAt(r, r.ip, SCRIPT_YIELDED);
}

// Nothing is stored in the resume cell; the result goes to whoever called executeScript.
void cpTerminate(ScriptRun &r) {
	debug(9, "CP_TERMINATE");
	finish(r, SCRIPT_TERMINATED);
}

// The two-operand operators: b is the top value, a the one below; trace
// prints the result.
void binaryOperator(ScriptRun &r, const char *trace, int32 (*op)(int32 a, int32 b)) {
	// The top value comes off first, so pushing 7 and then 2 before OP_MINUS gives 5.
	const int32 b = pop(r);
	const int32 a = pop(r);
	const int32 value = op(a, b);
	debug(9, trace, value);
	push(r, value);
}

// Comparisons and logical operators leave 1 or 0, which the conditional skips then test.
void opIsEqual(ScriptRun &r) {
	binaryOperator(r, "OP_ISEQUAL: RESULT = %d", [](int32 a, int32 b) { return (int32)(a == b); });
}

void opPlus(ScriptRun &r) {
	binaryOperator(r, "OP_PLUS: RESULT = %d", [](int32 a, int32 b) { return (int32)((uint32)a + (uint32)b); });
}

void opMinus(ScriptRun &r) {
	binaryOperator(r, "OP_MINUS: RESULT = %d", [](int32 a, int32 b) { return (int32)((uint32)a - (uint32)b); });
}

void opTimes(ScriptRun &r) {
	binaryOperator(r, "OP_TIMES: RESULT = %d", [](int32 a, int32 b) { return (int32)((uint32)a * (uint32)b); });
}

void opDivide(ScriptRun &r) {
	// The divisor is looked at without popping it. On an empty stack the 1 lets the check pass, so
	// that pop reports the empty stack instead.
	const int32 b = r.stackPtr > 0 ? r.stack[r.stackPtr - 1] : 1;
	if (b == 0)
		error("Script of object %s divides by zero at %d", r.name, r.opPos);
	binaryOperator(r, "OP_DIVIDE: RESULT = %d", [](int32 a, int32 d) {
		// The one quotient that does not fit wraps as the machine's would.
		return (a == INT32_MIN && d == -1) ? a : a / d;
	});
}

void opNotEqual(ScriptRun &r) {
	binaryOperator(r, "OP_NOTEQUAL: RESULT = %d", [](int32 a, int32 b) { return (int32)(a != b); });
}

// Both operands are already on the stack and both are popped, so nothing is short-circuited.
void opAndAnd(ScriptRun &r) {
	binaryOperator(r, "OP_ANDAND: RESULT = %d", [](int32 a, int32 b) { return (int32)(a && b); });
}

void opGtThan(ScriptRun &r) {
	binaryOperator(r, "OP_GTTHAN: RESULT = %d", [](int32 a, int32 b) { return (int32)(a > b); });
}

void opLsThan(ScriptRun &r) {
	binaryOperator(r, "OP_LSTHAN: RESULT = %d", [](int32 a, int32 b) { return (int32)(a < b); });
}

// A count byte is followed by that many 4-byte displacements, all measured from the start of the
// table. With the opcode at 10 the table starts at 12; returned value 1 reads the entry at 16, and
// a displacement of 12 there leads to 24.
void cpJumpOnReturned(ScriptRun &r) {
	const int32 tableAt = r.opPos + 2;
	const uint8 count = fetchByte(r);
	// The whole table must lie inside the code, whichever entry is chosen.
	needCode(r, 4 * count);
	if (r.returned < 0 || r.returned >= count)
		error("Script of object %s has no jump for the returned value %d of %d", r.name, r.returned, count);
	const int32 displacement = (int32)READ_LE_UINT32(r.code + tableAt + 4 * r.returned);
	debug(9, "CP_JUMP_ON_RETURNED: %d => %d", r.returned, displacement);
	jumpTo(r, (int64)tableAt + displacement);
}

// The operand is fetched to step over it and is used just for the trace.
void cpTempTextProcess(ScriptRun &r) {
	const int32 value = fetchLong(r);
	debug(9, "CP_TEMP_TEXT_PROCESS: %d", value);
}

// Saves the position of this opcode itself. A repeated call therefore runs this instruction again,
// which sets savedStart anew in a state that starts out cleared.
void cpSaveMcodeStart(ScriptRun &r) {
	debug(9, "CP_SAVE_MCODE_START");
	r.savedStart = r.opPos;
}

// Jumps back to the entry of the current script within the same run. Stack, variables and
// instruction count carry on, so a script that restarts without yielding still meets the limit.
void cpRestartScript(ScriptRun &r) {
	debug(9, "CP_RESTART_SCRIPT");
	if (r.numScripts == 0)
		error("Script of object %s restarts, but it has no scripts", r.name);
	jumpTo(r, (int32)READ_LE_UINT32(r.entries + 4 * r.scriptNumber));
}

// The operands are a length byte, the text and a zero byte: a text of 3 characters takes 5 bytes
// after the opcode. The pushed address leads into the code, so it depends on the script resource
// staying loaded.
void cpPushString(ScriptRun &r) {
	const uint8 length = fetchByte(r);
	needCode(r, length + 1);
	byte *text = r.code + r.ip;
	// The trace below and any reader of a C string rely on this zero.
	if (text[length] != 0)
		error("Script of object %s has a string without its end at %d", r.name, r.opPos);
	debug(9, "CP_PUSH_STRING: \"%s\"", (const char *)text);
	r.ip += length + 1;
	push(r, (int32)r.vm->_memory->encodePointer(text));
}

// The address lies in the object's variables, not the script's; the two differ when an object runs
// a script of another resource. The instruction carries no length, so just the start is checked.
void cpPushDereferencedStructure(ScriptRun &r) {
	const int32 offset = fetchLong(r);
	if (offset < 0 || (uint32)offset >= r.objectVarsSize)
		error("Script of object %s points at offset %d of %u bytes of object data", r.name, offset, r.objectVarsSize);
	byte *address = r.objectVars + offset;
	debug(9, "CP_PUSH_DEREFERENCED_STRUCTURE: %d => %p", offset, (void *)address);
	push(r, (int32)r.vm->_memory->encodePointer(address));
}

void opGtThanE(ScriptRun &r) {
	binaryOperator(r, "OP_GTTHANE: RESULT = %d", [](int32 a, int32 b) { return (int32)(a >= b); });
}

void opLsThanE(ScriptRun &r) {
	binaryOperator(r, "OP_LSTHANE: RESULT = %d", [](int32 a, int32 b) { return (int32)(a <= b); });
}

void opOrOr(ScriptRun &r) {
	binaryOperator(r, "OP_OROR: RESULT = %d", [](int32 a, int32 b) { return (int32)(a || b); });
}

// One signature for all handlers lets the opcode byte index the table below, whose order must
// therefore match the opcode values.
typedef void (*InstructionHandler)(ScriptRun &);

// By opcode: CP_END_SCRIPT is 0, OP_OROR 37.
const InstructionHandler kInstructions[] = {
	cpEndScript,          // CP_END_SCRIPT
	cpPushLocalVar32,     // CP_PUSH_LOCAL_VAR32
	cpPushGlobalVar32,    // CP_PUSH_GLOBAL_VAR32
	cpPopLocalVar32,      // CP_POP_LOCAL_VAR32
	cpCallMcode,          // CP_CALL_MCODE
	cpPushLocalAddr,      // CP_PUSH_LOCAL_ADDR
	cpPushInt32,          // CP_PUSH_INT32
	cpSkipOnFalse,        // CP_SKIPONFALSE
	cpSkipAlways,         // CP_SKIPALWAYS
	cpSwitch,             // CP_SWITCH
	cpAddNPopLocalVar32,  // CP_ADDNPOP_LOCAL_VAR32
	cpSubNPopLocalVar32,  // CP_SUBNPOP_LOCAL_VAR32
	cpSkipOnTrue,         // CP_SKIPONTRUE
	cpPopGlobalVar32,     // CP_POP_GLOBAL_VAR32
	cpAddNPopGlobalVar32, // CP_ADDNPOP_GLOBAL_VAR32
	cpSubNPopGlobalVar32, // CP_SUBNPOP_GLOBAL_VAR32
	cpDebugOn,            // CP_DEBUGON
	cpDebugOff,           // CP_DEBUGOFF
	cpQuit,               // CP_QUIT
	cpTerminate,          // CP_TERMINATE
	opIsEqual,            // OP_ISEQUAL
	opPlus,               // OP_PLUS
	opMinus,              // OP_MINUS
	opTimes,              // OP_TIMES
	opDivide,             // OP_DIVIDE
	opNotEqual,           // OP_NOTEQUAL
	opAndAnd,             // OP_ANDAND
	opGtThan,             // OP_GTTHAN
	opLsThan,             // OP_LSTHAN
	cpJumpOnReturned,     // CP_JUMP_ON_RETURNED
	cpTempTextProcess,    // CP_TEMP_TEXT_PROCESS
	cpSaveMcodeStart,     // CP_SAVE_MCODE_START
	cpRestartScript,      // CP_RESTART_SCRIPT
	cpPushString,         // CP_PUSH_STRING
	cpPushDereferencedStructure, // CP_PUSH_DEREFERENCED_STRUCTURE
	opGtThanE,            // OP_GTTHANE
	opLsThanE,            // OP_LSTHANE
	opOrOr,               // OP_OROR
};

// The local variable space of a game object: its size, then the bytes.
bool findLocalVars(const ScriptResource &res, byte *&vars, uint32 &size) {
	if (res.size < LOCAL_VARS_AT)
		return false;
	size = READ_LE_UINT32(res.data + LOCAL_VARS_SIZE_AT);
	// The size is compared with what is left, so a huge value cannot wrap. vars is set only when
	// the space fits.
	if (size > res.size - LOCAL_VARS_AT)
		return false;
	vars = res.data + LOCAL_VARS_AT;
	return true;
}

} // End of anonymous namespace

// The limit is tested before each instruction, so a count of 0 ends the game before the first one.
void Logic::setInstructionsPerRun(uint32 count) {
	g_instructionsPerRun = count;
}

// Checks the script's layout, works out from resumeCell where to begin, then runs instructions
// until a handler calls finish. The code and local variables come from script, the structures
// scripts point at from object; both may be the same resource. Returns one of the SCRIPT_ results.
int Logic::executeScript(const ScriptResource &script, const ScriptResource &object, byte *resumeCell) {
	ScriptRun r;
	memset(&r, 0, sizeof(r));
	r.logic = this;
	r.vm = _vm;

	char name[NAME_LEN + 1];
	// The name field may fill all its bytes, so the copy gets an end of its own.
	memcpy(name, script.data + 10, NAME_LEN);
	name[NAME_LEN] = 0;
	r.name = name;

	if (!findLocalVars(script, r.localVars, r.localSize))
		error("Invalid script in object %s", name);
	if (!findLocalVars(object, r.objectVars, r.objectVarsSize))
		error("Invalid object data for script in object %s", name);

	// Script count, entry table, marker, code length, checksum, code.
	uint32 at = LOCAL_VARS_AT + r.localSize;
	// findLocalVars has shown that at is not past the end, so the subtraction cannot wrap.
	if (script.size - at < 4)
		error("Invalid script in object %s", name);
	r.numScripts = READ_LE_UINT32(script.data + at);
	at += 4;
	// The first test bounds the table, which keeps 4 * numScripts from overflowing in the second.
	// Two scripts need 8 bytes of entries plus 12 for marker, code length and checksum.
	if (r.numScripts > (script.size - at) / 4 || script.size - at - 4 * r.numScripts < 12)
		error("Invalid script in object %s", name);
	r.entries = script.data + at;
	at += 4 * r.numScripts;
	if (READ_LE_UINT32(script.data + at) != SCRIPT_MARKER)
		error("Invalid script in object %s", name);
	r.codeLen = (int32)READ_LE_UINT32(script.data + at + 4);
	const int32 checksum = (int32)READ_LE_UINT32(script.data + at + 8);
	at += 12;
	if (r.codeLen < 0 || (uint32)r.codeLen > script.size - at)
		error("Invalid script in object %s", name);
	r.code = script.data + at;

	const uint32 offset = READ_LE_UINT32(resumeCell);
	r.resumeCell = resumeCell;
	// The cell has two meanings: a value below the script count is a script number and starts at
	// its entry, anything else is a code offset to resume from. With 3 scripts, 2 starts script 2
	// and 57 resumes at byte 57.
	if (offset < r.numScripts) {
		r.scriptNumber = (int)offset;
		r.ip = (int32)READ_LE_UINT32(r.entries + 4 * offset);
		debug(8, "Starting script %d from %d", r.scriptNumber, r.ip);
	} else {
		r.ip = (int32)offset;
		r.scriptNumber = r.numScripts > 1 ? (int)r.numScripts - 1 : 0;
		// Finds the script that holds the resume offset, given entries in rising order: with
		// entries 0, 40 and 90, offset 57 belongs to script 1. When no later entry is found it is
		// the last script. The number serves restarts, workarounds and messages.
		for (uint32 i = 1; i < r.numScripts; i++) {
			if ((int32)READ_LE_UINT32(r.entries + 4 * i) >= r.ip) {
				r.scriptNumber = (int)i - 1;
				break;
			}
		}
		debug(8, "Resuming script %d from %d", r.scriptNumber, r.ip);
	}

	if (r.scriptNumber == kWorkaroundScript)
		for (const auto &w : kWorkarounds)
			if (!strcmp(name, w.objectName))
				r.workarounds |= w.flag;

	// Summed only where its message can show: every run of a script summed
	// all its code.
	if (gDebugLevel >= 1) {
		// The checksum is the plain sum of the code bytes; a mismatch is reported and the script
		// still runs.
		int32 sum = 0;
		for (int32 i = 0; i < r.codeLen; i++)
			sum += r.code[i];
		if (sum != checksum)
			debug(1, "Checksum error in object %s", name);
	}

	for (uint32 count = 0; !r.done; count++) {
		if (count == g_instructionsPerRun)
			error("Script %d of object %s runs without yielding", r.scriptNumber, name);
		// Kept before the opcode is fetched, as handlers use it for messages, table positions and
		// the repeat point.
		r.opPos = r.ip;
		const uint8 op = fetchByte(r);
		if (op >= ARRAYSIZE(kInstructions))
			error("Invalid script command %d", op);
		kInstructions[op](r);
	}
	return r.result;
}

// Runs on a throwaway cell, so a resume offset stored by a yield is lost and no hub changes
// through it. An offset below the script count picks that script.
int Logic::runScriptAt(const ScriptResource &script, const ScriptResource &object, uint32 offset) {
	byte cell[4];
	WRITE_LE_UINT32(cell, offset);
	return executeScript(script, object, cell);
}

// The resource serves as both script and object, and stays open until the run is over because the
// run points into it.
int Logic::runScriptResource(uint32 scriptRes, uint32 offset) {
	ScriptResource script = { _vm->_resman->openResource(scriptRes), _vm->_resman->fetchLen(scriptRes) };
	const int result = runScriptAt(script, script, offset);
	_vm->_resman->releaseResource(scriptRes);
	return result;
}

// Both resources must stay open during the run: one supplies the code, the other the object data.
int Logic::runScriptOnObject(uint32 scriptRes, uint32 objectRes, uint32 offset) {
	ScriptResource script = { _vm->_resman->openResource(scriptRes), _vm->_resman->fetchLen(scriptRes) };
	ScriptResource object = { _vm->_resman->openResource(objectRes), _vm->_resman->fetchLen(objectRes) };
	const int result = runScriptAt(script, object, offset);
	_vm->_resman->releaseResource(objectRes);
	_vm->_resman->releaseResource(scriptRes);
	return result;
}

} // End of namespace Sword2
