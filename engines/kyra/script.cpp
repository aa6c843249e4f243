/*
 * Loads script files made of chunks and runs their code on a small stack machine. A ScriptModule
 * holds the loaded words and strings and can serve several ScriptRunStates, each with its own
 * position, registers and stack. A caller loads a module, calls initState and startFunction, then
 * calls step for as long as the run should go on; each step decodes one instruction and dispatches
 * it through kCommands. The stack grows downwards from kScriptStackTop. The interpreter itself
 * keeps just the current operand and the flag that step returns, so the module must stay loaded
 * while a state uses it.
 */
#include "engines/kyra/script.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"

#include <string.h>

namespace Kyra {

namespace {

// kInitialBase is kScriptStackTop + 2, the same distance between bp and sp that c1_pushRetOrPos
// sets up when it opens a frame.
enum {
	kFormHeaderSize = 12,
	kChunkHeaderSize = 8,
	kInitialBase = 62
};

// Points into the file buffer without owning it, so the contents must be copied before the buffer
// is freed.
struct Chunk {
	const byte *data;
	uint32 size;
};

// The first chunk with the id, in file order after the FORM header. A
// chunk that claims more bytes than the file holds counts as unreadable.
bool findChunk(const byte *file, uint32 fileSize, const char *id, Chunk &chunk, bool &truncated) {
	truncated = false;
	uint32 at = kFormHeaderSize;
	while (at + kChunkHeaderSize <= fileSize) {
		const uint32 length = READ_BE_UINT32(file + at + 4);
		if (memcmp(file + at, id, 4) == 0) {
			chunk.data = file + at + kChunkHeaderSize;
			chunk.size = length;
			// The loop condition guarantees that the header fits, so this subtraction cannot wrap.
			truncated = length > fileSize - at - kChunkHeaderSize;
			return true;
		}
		// Chunks are padded to an even length: 5 bytes of data move on by 8 + 5 + 1 = 14. The test
		// below ends the search if the sum wraps.
		const uint32 next = (uint32)at + kChunkHeaderSize + length + (length & 1);
		if (next <= at || length > fileSize)
			return false;
		at = next;
	}
	return false;
}

// The caller owns the array. An odd last byte is dropped, the count is capped to fit 16 bits, and
// an empty chunk still gives a non-null pointer.
uint16 *readWords(const Chunk &chunk, uint16 &count) {
	count = (uint16)MIN<uint32>(chunk.size / 2, 0xFFFF);
	uint16 *words = new uint16[count ? count : 1];
	for (uint32 i = 0; i < count; ++i)
		words[i] = READ_BE_UINT16(chunk.data + 2 * i);
	return words;
}

} // End of anonymous namespace

#define COMMAND(x) { &ScriptInterpreter::x, #x }
// The position in this table is the command number, so the order is fixed by the script format.
// Numbers 3 and 4 share c1_push. The limit in step must match the last index, 18.
const ScriptInterpreter::Command ScriptInterpreter::kCommands[] = {
	COMMAND(c1_jmpTo),
	COMMAND(c1_setRetValue),
	COMMAND(c1_pushRetOrPos),
	COMMAND(c1_push),
	COMMAND(c1_push),
	COMMAND(c1_pushVar),
	COMMAND(c1_pushBPNeg),
	COMMAND(c1_pushBPAdd),
	COMMAND(c1_popRetOrPos),
	COMMAND(c1_popVar),
	COMMAND(c1_popBPNeg),
	COMMAND(c1_popBPAdd),
	COMMAND(c1_addSP),
	COMMAND(c1_subSP),
	COMMAND(c1_execOpcode),
	COMMAND(c1_ifNotJmp),
	COMMAND(c1_negate),
	COMMAND(c1_eval),
	COMMAND(c1_setRetAndJmp)
};
#undef COMMAND

ScriptInterpreter::ScriptInterpreter(KyraEngine *vm) : _vm(vm), _operand(0), _keepRunning(true) {
}

bool ScriptInterpreter::load(const char *filename, ScriptModule *module, const OpcodeList *opcodes) {
	uint32 size = 0;
	byte *file = _vm->resource()->fileData(filename, &size);
	if (!file)
		error("No FORM chunk found in file: '%s'", filename);
	const bool result = loadFromBuffer(filename, file, size, module, opcodes);
	delete[] file;
	return result;
}

// Copies what it needs, so the buffer can be freed afterwards. The module is zeroed without
// freeing its old arrays: unload it before loading into it again.
bool ScriptInterpreter::loadFromBuffer(const char *name, const byte *file, uint32 size, ScriptModule *module, const OpcodeList *opcodes) {
	memset(module, 0, sizeof(ScriptModule));
	// The tag alone makes a FORM file; one that stops before the form's
	// length has no chunks, and so no order table.
	if (size < 4 || memcmp(file, "FORM", 4) != 0)
		error("No FORM chunk found in file: '%s'", name);

	Chunk chunk;
	bool truncated = false;
	// TEXT is optional, and stackPosString copes without it; ORDR and DATA are required.
	if (findChunk(file, size, "TEXT", chunk, truncated)) {
		if (truncated) {
			unload(module);
			error("Couldn't load TEXT chunk from file: '%s'", name);
		}
		module->text = new byte[chunk.size ? chunk.size : 1];
		memcpy(module->text, chunk.data, chunk.size);
		module->textSize = chunk.size;
	}

	if (!findChunk(file, size, "ORDR", chunk, truncated)) {
		unload(module);
		error("No ORDR chunk found in file: '%s'", name);
	}
	if (truncated) {
		unload(module);
		error("Couldn't load ORDR chunk from file: '%s'", name);
	}
	module->ordr = readWords(chunk, module->ordrSize);

	if (!findChunk(file, size, "DATA", chunk, truncated)) {
		unload(module);
		error("No DATA chunk found in file: '%s'", name);
	}
	if (truncated) {
		unload(module);
		error("Couldn't load DATA chunk from file: '%s'", name);
	}
	module->data = readWords(chunk, module->dataSize);
	// Kept as a pointer, so the list must outlive the module; unload does not free it.
	module->opcodes = opcodes;
	return true;
}

void ScriptInterpreter::unload(ScriptModule *module) {
	if (!module)
		return;
	delete[] module->text;
	delete[] module->data;
	delete[] module->ordr;
	module->text = 0;
	module->data = 0;
	module->ordr = 0;
	module->textSize = 0;
	module->dataSize = 0;
	module->ordrSize = 0;
}

// Leaves the state stopped until startFunction gives it a position. Registers and retValue are not
// touched.
void ScriptInterpreter::initState(ScriptRunState *state, const ScriptModule *module) {
	state->dataPtr = module;
	state->ip = kScriptEnded;
	state->bp = kInitialBase;
	state->sp = kScriptStackTop;
	state->stack[kScriptStackTop] = 0;
}

// Sets the position alone; the stack and bp stay as they are. Returns false, with the state
// unchanged, when the module has no such function.
bool ScriptInterpreter::startFunction(ScriptRunState *state, int function) {
	const ScriptModule *module = state->dataPtr;
	if (!module || !module->ordr || function < 0 || function >= module->ordrSize)
		return false;
	const uint16 start = module->ordr[function];
	if (start == kScriptNoFunction)
		return false;
	// The FM-Towns scripts begin each function one word later.
	state->ip = start + (_vm->gameFlags().platform == Common::kPlatformFMTowns ? 1 : 0);
	return true;
}

bool ScriptInterpreter::isRunning(const ScriptRunState *state) const {
	return state->ip != kScriptEnded && state->dataPtr && !_vm->quitRequested();
}

// The position marks the state as ended for later calls, while the flag makes the current step
// return false.
void ScriptInterpreter::endRun(ScriptRunState *state) {
	state->ip = kScriptEnded;
	_keepRunning = false;
}

void ScriptInterpreter::jumpTo(ScriptRunState *state, int word) {
	state->ip = word;
}

bool ScriptInterpreter::step(ScriptRunState *state) {
	_operand = 0;
	_keepRunning = true;
	if (state->ip == kScriptEnded)
		return false;
	const ScriptModule *module = state->dataPtr;
	if (!module || !module->data || state->ip < 0 || state->ip >= module->dataSize) {
		warning("script ran past the end of its code");
		endRun(state);
		return false;
	}

	// The position moves on before the command runs, so a jump can simply overwrite it and a call
	// can save a return position relative to it.
	const uint16 word = module->data[state->ip++];
	int command = 0;
	// The top bit marks a jump with a 15-bit target: 0x8010 goes to word 16.
	if (word & 0x8000) {
		command = 0;
		_operand = (int16)(word & 0x7FFF);
	} else {
		command = (word >> 8) & 0x1F;
		// A signed operand in the low byte: 0x43FE is command 3 with operand -2. With 0x2000
		// instead, the operand is the whole next word; with neither bit it stays 0.
		if (word & 0x4000) {
			_operand = (int8)(word & 0xFF);
		} else if (word & 0x2000) {
			if (state->ip >= module->dataSize) {
				warning("script ran past the end of its code");
				endRun(state);
				return false;
			}
			_operand = (int16)module->data[state->ip++];
		}
	}

	if (command > 18)
		error("Script unknown command: %d", command);
	const Command &entry = kCommands[command];
	debugChannel(5, kDebugScript, "%s([%d/%u])", entry.name, _operand, (uint16)_operand);
	(this->*entry.proc)(state);
	return _keepRunning;
}

// Argument 0 is the value pushed last: with sp at 57, argument 2 is in slot 59.
int16 ScriptInterpreter::stackPos(const ScriptRunState *state, int n) {
	const int index = state->sp + n;
	if (index < 0 || index >= kScriptStackSize) {
		warning("script argument %d lies outside the stack", n);
		return 0;
	}
	return state->stack[index];
}

// TEXT starts with 16-bit offsets from its own beginning, so string 3 has its offset at byte 6.
// The result points into the module and is valid until unload.
const char *ScriptInterpreter::stackPosString(const ScriptRunState *state, int n) {
	const ScriptModule *module = state->dataPtr;
	const int number = stackPos(state, n);
	if (!module || !module->text || number < 0 || (uint32)number * 2 + 2 > module->textSize) {
		warning("script string %d does not exist", number);
		return "";
	}
	const uint16 offset = READ_BE_UINT16(module->text + number * 2);
	if (offset >= module->textSize || !memchr(module->text + offset, 0, module->textSize - offset)) {
		warning("script string %d runs past its table", number);
		return "";
	}
	return (const char *)module->text + offset;
}

int16 *ScriptInterpreter::slot(ScriptRunState *state, int index) {
	if (index < 0 || index >= kScriptStackSize) {
		warning("script stack slot %d out of range", index);
		endRun(state);
		return 0;
	}
	return &state->stack[index];
}

int16 *ScriptInterpreter::reg(ScriptRunState *state, int index) {
	if (index < 0 || index >= kScriptRegisters) {
		warning("script register %d out of range", index);
		endRun(state);
		return 0;
	}
	return &state->regs[index];
}

// At sp 0 the cast turns -1 into 65535, which slot rejects. sp moves only after that check, so a
// failed push leaves the stack unchanged.
bool ScriptInterpreter::push(ScriptRunState *state, int16 value) {
	int16 *top = slot(state, (uint16)(state->sp - 1));
	if (!top)
		return false;
	--state->sp;
	*top = value;
	return true;
}

bool ScriptInterpreter::pop(ScriptRunState *state, int16 &value) {
	int16 *top = slot(state, state->sp);
	if (!top)
		return false;
	value = *top;
	++state->sp;
	return true;
}

void ScriptInterpreter::c1_jmpTo(ScriptRunState *state) {
	jumpTo(state, (uint16)_operand);
}

void ScriptInterpreter::c1_setRetValue(ScriptRunState *state) {
	state->retValue = _operand;
}

void ScriptInterpreter::c1_pushRetOrPos(ScriptRunState *state) {
	switch (_operand) {
	case 0:
		push(state, state->retValue);
		break;
	case 1:
		// Opens a frame. The saved position skips one word, the jump that follows the call: a call
		// at word 10 returns to word 12. With sp at 57, the return position goes to slot 56, the
		// old bp to 55, and bp becomes 57.
		if (push(state, (int16)(state->ip + 1)) && push(state, state->bp))
			state->bp = (int16)(state->sp + 2);
		break;
	default:
		endRun(state);
		break;
	}
}

void ScriptInterpreter::c1_push(ScriptRunState *state) {
	push(state, _operand);
}

void ScriptInterpreter::c1_pushVar(ScriptRunState *state) {
	if (int16 *r = reg(state, _operand))
		push(state, *r);
}

// Reaches below the saved bp, where a function's own values lie: with bp at 57, operand 1 is slot
// 54.
void ScriptInterpreter::c1_pushBPNeg(ScriptRunState *state) {
	if (int16 *s = slot(state, (int16)(state->bp - _operand - 2)))
		push(state, *s);
}

// Reaches the arguments pushed before the call: with bp at 57, operand 1 is slot 57, the last one
// pushed.
void ScriptInterpreter::c1_pushBPAdd(ScriptRunState *state) {
	if (int16 *s = slot(state, (int16)(state->bp + _operand - 1)))
		push(state, *s);
}

void ScriptInterpreter::c1_popRetOrPos(ScriptRunState *state) {
	switch (_operand) {
	case 0:
		pop(state, state->retValue);
		break;
	case 1: {
		// An empty stack means there is no caller to return to, so the run ends here.
		if (state->sp >= kScriptStackTop) {
			endRun(state);
			break;
		}
		int16 base, position;
		// Popped in the reverse order of c1_pushRetOrPos: bp first, then the position.
		if (pop(state, base) && pop(state, position)) {
			state->bp = base;
			jumpTo(state, position);
		}
		break;
	}
	default:
		endRun(state);
		break;
	}
}

void ScriptInterpreter::c1_popVar(ScriptRunState *state) {
	int16 value;
	int16 *r = reg(state, _operand);
	if (r && pop(state, value))
		*r = value;
}

void ScriptInterpreter::c1_popBPNeg(ScriptRunState *state) {
	int16 value;
	int16 *s = slot(state, (int16)(state->bp - _operand - 2));
	if (s && pop(state, value))
		*s = value;
}

void ScriptInterpreter::c1_popBPAdd(ScriptRunState *state) {
	int16 value;
	int16 *s = slot(state, (int16)(state->bp + _operand - 1));
	if (s && pop(state, value))
		*s = value;
}

// Drops values without a range check; a bad sp is caught by slot at the next access.
void ScriptInterpreter::c1_addSP(ScriptRunState *state) {
	state->sp = (uint16)(state->sp + _operand);
}

void ScriptInterpreter::c1_subSP(ScriptRunState *state) {
	state->sp = (uint16)(state->sp - _operand);
}

// The arguments stay on the stack, since sp is not changed here. A number without a usable
// function gives 0 and the script goes on.
void ScriptInterpreter::c1_execOpcode(ScriptRunState *state) {
	const OpcodeList *opcodes = state->dataPtr->opcodes;
	const uint8 number = (uint8)(_operand & 0xFF);
	if (opcodes && number < opcodes->size() && (*opcodes)[number] && (*opcodes)[number]->isValid()) {
		state->retValue = (int16)(*(*opcodes)[number])(state);
	} else {
		state->retValue = 0;
		warning("calling unimplemented opcode(0x%.02X)", number);
	}
}

// The condition is popped whether or not the jump is taken.
void ScriptInterpreter::c1_ifNotJmp(ScriptRunState *state) {
	int16 value;
	if (!pop(state, value))
		return;
	if (!value) {
		_operand &= 0x7FFF;
		jumpTo(state, _operand);
	}
}

void ScriptInterpreter::c1_negate(ScriptRunState *state) {
	int16 *top = slot(state, state->sp);
	if (!top)
		return;
	switch (_operand) {
	case 0:
		*top = *top ? 0 : 1;
		break;
	case 1:
		*top = (int16)-*top;
		break;
	case 2:
		*top = (int16)~*top;
		break;
	default:
		_keepRunning = false;
		break;
	}
}

// The right operand was pushed last and so comes off first: pushing 10, then 3, and subtracting
// gives 7. Results are computed as int and cut to 16 bits, so 300 * 300 = 90000 becomes 24464.
void ScriptInterpreter::c1_eval(ScriptRunState *state) {
	int16 right, left;
	if (!pop(state, right) || !pop(state, left))
		return;
	int result;
	switch (_operand) {
	case 0: result = (left && right) ? 1 : 0; break;
	case 1: result = (left || right) ? 1 : 0; break;
	case 2: result = left == right; break;
	case 3: result = left != right; break;
	case 4: result = left < right; break;
	case 5: result = left <= right; break;
	case 6: result = left > right; break;
	case 7: result = left >= right; break;
	case 8: result = left + right; break;
	case 9: result = left - right; break;
	case 10: result = left * right; break;
	// A division by zero gives 0 so that a broken script cannot stop the
	// program.
	case 11: result = right ? left / right : 0; break;
	// Counts outside 0 to 15 give what shifting out every bit would: -1 for a negative value,
	// otherwise 0.
	case 12: result = (right >= 0 && right < 16) ? (left >> right) : (left < 0 ? -1 : 0); break;
	case 13: result = (right >= 0 && right < 16) ? (int)((uint32)(uint16)left << right) : 0; break;
	case 14: result = left & right; break;
	case 15: result = left | right; break;
	case 16: result = right ? left % right : 0; break;
	case 17: result = left ^ right; break;
	default:
		warning("Unknown evaluate func: %d", _operand);
		endRun(state);
		return;
	}
	push(state, (int16)result);
}

void ScriptInterpreter::c1_setRetAndJmp(ScriptRunState *state) {
	// Below the top, sp + 1 is at most 60, the last slot, so both reads stay inside the stack.
	if (state->sp >= kScriptStackTop) {
		endRun(state);
		return;
	}
	state->retValue = state->stack[state->sp];
	const uint16 position = (uint16)state->stack[state->sp + 1];
	state->sp += 2;
	state->stack[kScriptStackTop] = 0;
	jumpTo(state, position);
}

} // End of namespace Kyra
