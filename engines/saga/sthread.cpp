/*
 * Interprets the game's script byte code as cooperative threads. createThread makes a thread at an
 * entry point of a module, scheduleThreads passes over the list, counting down or ending waits,
 * and runThread executes a slice of instructions through the handlers in kOpcodeTable. A handler
 * reads its operands from a CodeReader, works on the thread's own stack and returns an OpResult
 * that decides whether the thread moves on, sleeps or ends the pass. The static variables lie in
 * one area that the threads share, while stack, frame and thread variables belong to each thread.
 * initOpcodes must have filled the dispatch table before a thread runs.
 */
#include "common/debug.h"
#include "common/endian.h"
#include "engines/saga/actor.h"
#include "engines/saga/interface.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "gui/debugger.h"

#include <string.h>

namespace Saga {

// The byte code of one module; a read past its end gives zero bytes, so a
// truncated instruction cannot reach outside the module.
class CodeReader {
public:
	CodeReader(const byte *data, uint32 size) : _data(data), _size(size), _pos(0) {}

	// The position moves on even past the end, so atEnd() stays true and pos() still counts the
	// bytes asked for.
	byte readByte() { return _pos < _size ? _data[_pos++] : (_pos++, 0); }
	uint16 readUint16() {
		// The low byte is read in a statement of its own because the order of two reads within one
		// expression is not fixed. The bytes 34 12 give 0x1234.
		const uint16 low = readByte();
		return (uint16)(low | (readByte() << 8));
	}
	int16 readSint16() { return (int16)readUint16(); }
	uint32 pos() const { return _pos; }
	bool atEnd() const { return _pos >= _size; }
	void seek(uint32 pos) { _pos = pos; }

private:
	const byte *_data;
	uint32 _size;
	uint32 _pos;
};

namespace {

const byte kFreshRecordFiller = 0xFE;
// Two filler bytes seen as one word. opReturnV refuses a frame index at or above the stack size,
// which is how a return without an opEnter is caught.
const uint16 kNoFrame = 0xFEFE;

// The first game's English floppy release has no voice table: it voices only
// the lines of one scene, whose voices follow the string numbers.
const struct {
	// String 288 gets voice 288 - 231 = 57, and string 417 gets voice 186.
	int scene;
	int firstString, lastString;
	int voiceOffset;
} kFloppyVoicedLines = { 32, 288, 417, 231 };

// The right operand was pushed last, so it comes off first. The operation works on ints and only
// its low 16 bits are kept: 300 * 300 = 90000 is pushed as 24464.
Script::OpResult binary(ScriptThread *thread, int (*operation)(int a, int b)) {
	const int b = thread->pop();
	const int a = thread->pop();
	thread->push((int16)operation(a, b));
	return Script::kOpNext;
}

} // End of anonymous namespace

ScriptThread::ScriptThread()
	: _moduleBase(0), _moduleSize(0), _commonBase(0), _staticBase(0), _commonSize(0), _staticSize(0), _voiceLUT(0),
	  _strings(0), _instructionOffset(0), _serial(0) {
	// What a script reads before it writes (a local, a variable its creator
	// left unset) is the filler the records start with, as it always was.
	memset(_stackBuffer, kFreshRecordFiller, sizeof(_stackBuffer));
	_stackSize = kThreadStackSize;
	// The stack grows down from here. Two filler words stay above the starting top, so two pops
	// more than there were pushes still succeed, and the third is an underflow.
	_stackTop = kThreadStackSize - 2;
	_frameIndex = kNoFrame;
	memset(_threadVars, kFreshRecordFiller, sizeof(_threadVars));
	_flags = kTFlagNone;
	_waitKind = kWaitTypeNone;
	_sleepTime = 0;
	_waitObject = 0;
	// A function that sets no result leaves the last one: before any, the filler.
	memset(&_returnValue, kFreshRecordFiller, sizeof(_returnValue));
	_frameMark = 0;
}

// The top index names the word pushed last, so it is lowered before the write, and index 0 means
// full.
void ScriptThread::push(int16 value) {
	if (_stackTop == 0)
		error("ScriptThread::push() stack overflow");
	_stackBuffer[--_stackTop] = value;
}

// The word popped stays in the buffer until a later push overwrites it. callFunction counts on
// this when it puts the top back to run a call again.
int16 ScriptThread::pop() {
	if (_stackTop >= _stackSize)
		error("ScriptThread::pop() stack underflow");
	return _stackBuffer[_stackTop++];
}

int16 ScriptThread::stackTop() const {
	if (_stackTop >= _stackSize)
		error("ScriptThread::pop() stack underflow");
	return _stackBuffer[_stackTop];
}

// Each row carries its own opcode number, so gaps are allowed and the order of rows does not
// matter. Of two rows with one number, the later would win.
const Script::OpcodeRow Script::kOpcodeTable[] = {
	{ 1, "opNextBlock", &Script::opNextBlock },
	{ 2, "opDup", &Script::opDup },
	{ 3, "opDrop", &Script::opDrop },
	{ 4, "opZero", &Script::opZero },
	{ 5, "opOne", &Script::opOne },
	{ 6, "opConstint", &Script::opConstint },
	{ 8, "opStrlit", &Script::opStrlit },
	{ 11, "opGetFlag", &Script::opGetFlag },
	{ 12, "opGetInt", &Script::opGetInt },
	{ 15, "opPutFlag", &Script::opPutFlag },
	{ 16, "opPutInt", &Script::opPutInt },
	{ 19, "opPutFlagV", &Script::opPutFlagV },
	{ 20, "opPutIntV", &Script::opPutIntV },
	{ 23, "opCall", &Script::opCall },
	{ 24, "opCcall", &Script::opCcall },
	{ 25, "opCcallV", &Script::opCcallV },
	{ 26, "opEnter", &Script::opEnter },
	{ 27, "opReturn", &Script::opReturn },
	{ 28, "opReturnV", &Script::opReturnV },
	{ 29, "opJmp", &Script::opJmp },
	{ 30, "opJmpTrueV", &Script::opJmpTrueV },
	{ 31, "opJmpFalseV", &Script::opJmpFalseV },
	{ 32, "opJmpTrue", &Script::opJmpTrue },
	{ 33, "opJmpFalse", &Script::opJmpFalse },
	{ 34, "opJmpSwitch", &Script::opJmpSwitch },
	{ 36, "opJmpRandom", &Script::opJmpRandom },
	{ 37, "opNegate", &Script::opNegate },
	{ 38, "opNot", &Script::opNot },
	{ 39, "opCompl", &Script::opCompl },
	{ 40, "opIncV", &Script::opIncV },
	{ 41, "opDecV", &Script::opDecV },
	{ 42, "opPostInc", &Script::opPostInc },
	{ 43, "opPostDec", &Script::opPostDec },
	{ 44, "opAdd", &Script::opAdd },
	{ 45, "opSub", &Script::opSub },
	{ 46, "opMul", &Script::opMul },
	{ 47, "opDiv", &Script::opDiv },
	{ 48, "opMod", &Script::opMod },
	{ 51, "opEq", &Script::opEq },
	{ 52, "opNe", &Script::opNe },
	{ 53, "opGt", &Script::opGt },
	{ 54, "opLt", &Script::opLt },
	{ 55, "opGe", &Script::opGe },
	{ 56, "opLe", &Script::opLe },
	{ 63, "opRsh", &Script::opRsh },
	{ 64, "opLsh", &Script::opLsh },
	{ 65, "opAnd", &Script::opAnd },
	{ 66, "opOr", &Script::opOr },
	{ 67, "opXor", &Script::opXor },
	{ 68, "opLAnd", &Script::opLAnd },
	{ 69, "opLOr", &Script::opLOr },
	{ 70, "opLXor", &Script::opLXor },
	{ 83, "opSpeak", &Script::opSpeak },
	{ 84, "opDialogBegin", &Script::opDialogBegin },
	{ 85, "opDialogEnd", &Script::opDialogEnd },
	{ 86, "opReply", &Script::opReply },
	{ 87, "opAnimate", &Script::opAnimate },
};

// Numbers without a row stay null, and runThread reports those as invalid opcodes.
void Script::initOpcodes() {
	memset(_opcodes, 0, sizeof(_opcodes));
	for (const OpcodeRow &row : kOpcodeTable)
		_opcodes[row.opcode] = &row;
}

// The thread gets plain pointers into the module and the static area and owns neither, so the
// module must stay loaded while the thread can run. Each thread gets a new serial number, by which
// isThreadListed tells it from a later thread at the same address.
ScriptThread *Script::createThread(uint16 scriptModuleNumber, uint16 scriptEntryPointNumber) {
	loadModule(scriptModuleNumber);
	ScriptModule &module = _moduleTable[scriptModuleNumber];
	if (scriptEntryPointNumber >= module.entryCount)
		error("Script::createThread wrong scriptEntryPointNumber");

	ScriptThread *thread = new ScriptThread();
	thread->_instructionOffset = module.entries[scriptEntryPointNumber].offset;
	thread->_commonBase = _staticArea;
	thread->_commonSize = (uint32)_commonBufferSize;
	// Threads of one module see the same static variables, since this points into the shared area.
	// The size reaches to the end of that area, not to the end of the module's own part.
	thread->_staticBase = _staticArea + module.staticStart;
	thread->_staticSize = (uint32)(_commonBufferSize - module.staticStart);
	thread->_moduleBase = module.code;
	thread->_moduleSize = module.codeSize;
	thread->_strings = &module.texts;
	thread->_voiceLUT = _vm->getGameType() == kGameTypeFirst ? &module.voices : &_chapterVoices;
	thread->_serial = ++_nextThreadSerial;
	// A thread made by a running script goes in before the scheduler's current place in the list,
	// so it first runs in the next pass.
	_threads.push_front(thread);
	return thread;
}

void Script::wakeThreads(int waitType) {
	debug(3, "wakeThreads(%d)", waitType);
	for (ScriptThread *thread : _threads) {
		if ((thread->_flags & kTFlagWaiting) && thread->_waitKind == waitType)
			thread->_flags &= ~kTFlagWaiting;
	}
}

// Wakes only those threads that wait for this very object; the pointers are compared, not what
// they point to.
void Script::wakeThreadsOn(int waitType, void *waitObject) {
	for (ScriptThread *thread : _threads) {
		if ((thread->_flags & kTFlagWaiting) && thread->_waitKind == waitType && thread->_waitObject == waitObject)
			thread->_flags &= ~kTFlagWaiting;
	}
}

// The threads are not woken here: their wait becomes a delay, which scheduleThreads counts down.
// With a sleepTime of 0 they run in its next pass.
void Script::wakeThreadsAfter(int waitType, uint32 sleepTime) {
	for (ScriptThread *thread : _threads) {
		if ((thread->_flags & kTFlagWaiting) && thread->_waitKind == waitType) {
			thread->_waitKind = kWaitTypeDelay;
			thread->_sleepTime = sleepTime;
		}
	}
}

// Ends the conversation begun by opDialogBegin. The waiting thread finds the reply number on its
// stack, and its opDialogEnd runs a second time, so _talkThread must be cleared or it would open
// the reply panel again.
void Script::finishConversation(int replyNumber, int replyFlags, int16 flagNumber) {
	if (ScriptThread *thread = _talkThread) {
		_vm->_interface->setMode(kPanelNull);
		thread->_flags &= ~kTFlagWaiting;
		thread->push((int16)replyNumber);
		// This is the flag that opReply tests, so a reply marked this way is not offered again
		// once it has been chosen.
		if (replyFlags & 1)
			writeFlag(thread, kAddressStatic, flagNumber, true);
	}
	_talkThread = 0;
	// Done last, when the conversation is free. Of the threads woken, the first to run
	// opDialogBegin takes it and the others go back to waiting.
	wakeThreads(kWaitTypeDialogBegin);
}

void Script::updateObjectUnderPointer() {
	refreshPointer();
}

// Makes one pass over the threads: ended ones are removed or parked, waits are checked, and
// whoever is awake gets a slice. A thread whose wait ends here runs in the same pass.
void Script::scheduleThreads(uint32 msec) {
	// Nothing moves while the player types a number for a script: the
	// threads ended meanwhile go with the first pass after it.
	if (_vm->_interface && _vm->_interface->isNumberInput())
		return;
	Common::List<ScriptThread *>::iterator it = _threads.begin();
	while (it != _threads.end()) {
		ScriptThread *thread = *it;
		if (thread->_flags & (kTFlagFinished | kTFlagAborted)) {
			if (thread->_flags & kTFlagFinished)
				updateObjectUnderPointer();
			// A conversation whose thread has ended can never be finished.
			if (thread == _talkThread)
				_talkThread = 0;
			if (_vm->getGameType() != kGameTypeFirst) {
				// The second game keeps its ended threads, stopped for good.
				thread->_flags = (thread->_flags & ~kTFlagFinished) | kTFlagAborted;
				++it;
				continue;
			}
			// erase() gives the next position, so the loop goes on without touching the removed
			// entry.
			it = _threads.erase(it);
			delete thread;
			continue;
		}
		if (thread->_flags & kTFlagWaiting) {
			switch (thread->_waitKind) {
			case kWaitTypeDelay:
				// Compared first because the subtraction is unsigned and would wrap. With passes
				// of 40 ms, a delay of 100 goes to 60, 20 and 0, and the thread runs in the third
				// pass.
				if (thread->_sleepTime < msec)
					thread->_sleepTime = 0;
				else
					thread->_sleepTime -= msec;
				if (thread->_sleepTime == 0)
					thread->_flags &= ~kTFlagWaiting;
				break;
			case kWaitTypeWalk: {
				const ActorEntry *actor = static_cast<const ActorEntry *>(thread->_waitObject);
				// A walk wait without an actor ends at once, as there is nothing to wait for.
				if (!actor || actor->_actionKind == kActionWait)
					thread->_flags &= ~kTFlagWaiting;
				break;
			}
			case kWaitTypeWaitFrames:
				// The frame counter must go beyond the mark: a mark of 10 ends the wait at frame
				// 11.
				if (thread->_frameMark < _vm->_frameCount)
					thread->_flags &= ~kTFlagWaiting;
				break;
			// Other kinds of wait do not end by themselves; they need one of the wake methods or
			// finishConversation.
			default:
				break;
			}
		}
		if (!(thread->_flags & kTFlagWaiting)) {
			// True ends the whole pass, not only this thread's slice. The call may have freed this
			// thread and others, so the iterator must not be used again.
			if (runThread(thread, kThreadSliceInstructions))
				break;
		}
		++it;
	}
	// Left until the pass is over and no thread runs, because threads hold plain pointers into the
	// module code.
	if (_unloadModulesPending && !anyThreadRuns())
		unloadModules();
}

// The first game passes no time, so delays with time left do not shorten here. The limit on passes
// is needed because a thread may wait for something that never comes, and because scheduleThreads
// keeps the second game's ended threads in the list.
void Script::runThreadsToEnd() {
	const uint32 msec = _vm->getGameType() == kGameTypeFirst ? 0 : kMaxFrameMillis;
	for (int pass = 0; pass < kRunToEndPasses && !_threads.empty(); pass++)
		scheduleThreads(msec);
}

// The pass made here can free the threads at once, even the one whose script function called this.
// A caller inside a script function must not use its thread afterwards; callFunction checks for
// that.
void Script::stopAllThreads() {
	for (ScriptThread *thread : _threads)
		thread->_flags |= kTFlagAborted;
	scheduleThreads(0);
}

// Runs up to stepLimit instructions. True tells scheduleThreads to end its pass, false to go on to
// the next thread. The reader is new for each slice, so _instructionOffset alone remembers where
// the thread stands.
bool Script::runThread(ScriptThread *thread, uint32 stepLimit) {
	CodeReader code(thread->_moduleBase, thread->_moduleSize);
	code.seek(thread->_instructionOffset);
	if (stepLimit == 0 || thread->asleep())
		return false;

	for (uint32 executed = 0;;) {
		const uint16 savedOffset = thread->_instructionOffset;
		const byte opcode = code.readByte();
		debug(8, "Executing thread offset: %u (%x) stack: %d", savedOffset, opcode, thread->pushedSize());
		const OpcodeRow *row = _opcodes[opcode];
		if (!row)
			error("Script::runThread() Invalid opcode encountered 0x%X", opcode);
		debug(2, "%s", row->name);
		if (GUI::Debugger *console = _vm->getDebugger())
			console->consolePrintf("%s\n", row->name);

		const OpResult result = (this->*row->handler)(thread, code);
		// Tested before anything else, as the thread may already be freed and must not be read.
		if (result == kOpThreadGone)
			return true;
		if (result == kOpEndPass)
			return true;
		// The offset still names this instruction, so it runs again from its opcode once the
		// thread is awake.
		if (result == kOpSleepAgain)
			return false;

		// A thread stopped during the instruction but not yet freed ends the
		// pass as well.
		if (result == kOpNextEndPass && (thread->_flags & (kTFlagFinished | kTFlagAborted)))
			return true;
		// A handler that lets its thread be stopped must return a result that ends the pass; with
		// a plain kOpNext this is fatal.
		if (thread->_flags & (kTFlagFinished | kTFlagAborted))
			error("Wrong flags %d in thread", thread->_flags);
		// A handler jumps by changing _instructionOffset. If it is unchanged, the thread goes on
		// after the operands the handler has read, so handlers must read all of theirs even when
		// they do not need them.
		if (thread->_instructionOffset == savedOffset) {
			// The module's last instruction may be followed by nothing: a
			// thread that goes on past it reads a zero, an invalid opcode.
			thread->_instructionOffset = (uint16)code.pos();
		} else {
			if (thread->_instructionOffset >= thread->_moduleSize)
				error("Script::runThread() Out of range script execution");
			code.seek(thread->_instructionOffset);
		}

		if (result == kOpNextEndPass)
			return true;
		// A thread put to sleep by an instruction that returned kOpNext has already moved past it
		// and will not repeat it.
		if (++executed >= stepLimit || thread->asleep())
			return false;
	}
}

// Turns an address mode and a byte offset into a pointer, or null if any of the width bytes would
// lie outside the segment. Mode bytes not listed here mean the common area.
byte *Script::variable(ScriptThread *thread, byte mode, int32 byteOffset, uint32 width) {
	byte *base;
	int32 origin = 0;
	uint32 size;
	switch (mode) {
	case kAddressStatic:
		base = thread->_staticBase;
		size = thread->_staticSize;
		break;
	case kAddressModule:
		base = thread->_moduleBase;
		size = thread->_moduleSize;
		break;
	case kAddressStack:
		base = (byte *)thread->_stackBuffer;
		// Offsets count from the frame in bytes, while the frame index counts words. With frame
		// index 100, offset -2 is word 99, the first local, and offset 8 is word 104, the argument
		// pushed last: the saved frame index and the three words of opCall lie between.
		origin = (int32)thread->_frameIndex * 2;
		size = sizeof(thread->_stackBuffer);
		break;
	case kAddressThread:
		base = (byte *)thread->_threadVars;
		size = sizeof(thread->_threadVars);
		break;
	default:
		base = thread->_commonBase;
		size = thread->_commonSize;
		break;
	}
	// Worked out in 64 bits so that the sum cannot overflow before it is checked. In a segment of
	// 10 bytes, a word at offset 9 would end at 11 and is refused.
	const int64 at = (int64)origin + byteOffset;
	if (at < 0 || at + width > size) {
		warning("Script variable outside its segment (mode %d, offset %d)", mode, byteOffset);
		return 0;
	}
	return base + at;
}

// Reads the mode and offset operands as well as the value. A variable outside its segment reads as
// 0, and a write to one is dropped, so the script runs on after the warning.
int16 Script::readVariable(ScriptThread *thread, CodeReader &code) {
	const byte mode = code.readByte();
	const int16 offset = code.readSint16();
	const byte *at = variable(thread, mode, offset, 2);
	return at ? (int16)READ_LE_UINT16(at) : 0;
}

void Script::writeVariable(ScriptThread *thread, byte mode, int16 offset, int16 value) {
	if (byte *at = variable(thread, mode, offset, 2))
		WRITE_LE_UINT16(at, (uint16)value);
}

// Flags are packed eight to a byte: flag 19 is bit 3 of byte 2. A flag outside the segment reads
// as false.
bool Script::readFlag(ScriptThread *thread, byte mode, int16 flagNumber) {
	const byte *at = variable(thread, mode, flagNumber >> 3, 1);
	return at && (*at & (1 << (flagNumber & 7)));
}

void Script::writeFlag(ScriptThread *thread, byte mode, int16 flagNumber, bool value) {
	if (byte *at = variable(thread, mode, flagNumber >> 3, 1)) {
		if (value)
			*at |= (byte)(1 << (flagNumber & 7));
		else
			*at &= (byte) ~(1 << (flagNumber & 7));
	}
}

// ---- Stack and constants ----

Script::OpResult Script::opNextBlock(ScriptThread *thread, CodeReader &) {
	// Jumps to the start of the next 1024-byte block: from 1500 to 2048. From 2048, already a
	// block start, it goes on to 3072.
	thread->_instructionOffset = (uint16)(((thread->_instructionOffset >> 10) + 1) << 10);
	return kOpNext;
}

Script::OpResult Script::opDup(ScriptThread *thread, CodeReader &) {
	thread->push(thread->stackTop());
	return kOpNext;
}

Script::OpResult Script::opDrop(ScriptThread *thread, CodeReader &) {
	thread->pop();
	return kOpNext;
}

Script::OpResult Script::opZero(ScriptThread *thread, CodeReader &) {
	thread->push(0);
	return kOpNext;
}

Script::OpResult Script::opOne(ScriptThread *thread, CodeReader &) {
	thread->push(1);
	return kOpNext;
}

Script::OpResult Script::opConstint(ScriptThread *thread, CodeReader &code) {
	const int16 value = code.readSint16();
	debug(8, "0x%X", value);
	thread->push(value);
	return kOpNext;
}

Script::OpResult Script::opStrlit(ScriptThread *thread, CodeReader &code) {
	// The operand is the number of a string, not its text; opSpeak and opReply look it up in the
	// module's strings.
	return opConstint(thread, code);
}

// ---- Variables ----

Script::OpResult Script::opGetFlag(ScriptThread *thread, CodeReader &code) {
	// Read into a variable first, because the order in which call arguments are evaluated is not
	// fixed and the mode byte comes before the offset.
	const byte mode = code.readByte();
	thread->push(readFlag(thread, mode, code.readSint16()) ? 1 : 0);
	return kOpNext;
}

Script::OpResult Script::opGetInt(ScriptThread *thread, CodeReader &code) {
	const int16 value = readVariable(thread, code);
	debug(8, "0x%X", value);
	thread->push(value);
	return kOpNext;
}

Script::OpResult Script::opPutFlag(ScriptThread *thread, CodeReader &code) {
	const byte mode = code.readByte();
	// The value stays on the stack for the script to use further; opPutFlagV and opPutIntV take it
	// off.
	writeFlag(thread, mode, code.readSint16(), thread->stackTop() != 0);
	return kOpNext;
}

Script::OpResult Script::opPutInt(ScriptThread *thread, CodeReader &code) {
	const byte mode = code.readByte();
	writeVariable(thread, mode, code.readSint16(), thread->stackTop());
	return kOpNext;
}

Script::OpResult Script::opPutFlagV(ScriptThread *thread, CodeReader &code) {
	const byte mode = code.readByte();
	writeFlag(thread, mode, code.readSint16(), thread->pop() != 0);
	return kOpNext;
}

Script::OpResult Script::opPutIntV(ScriptThread *thread, CodeReader &code) {
	const byte mode = code.readByte();
	writeVariable(thread, mode, code.readSint16(), thread->pop());
	return kOpNext;
}

// The operands are read twice, once to fetch the value and once to store it, so the reader goes
// back between the two. The sum wraps at 16 bits: 32767 plus 1 is stored as -32768.
Script::OpResult Script::addToVariable(ScriptThread *thread, CodeReader &code, int16 delta) {
	const uint32 at = code.pos();
	const int16 value = readVariable(thread, code);
	code.seek(at);
	const byte mode = code.readByte();
	writeVariable(thread, mode, code.readSint16(), (int16)(value + delta));
	return kOpNext;
}

Script::OpResult Script::opIncV(ScriptThread *thread, CodeReader &code) {
	return addToVariable(thread, code, 1);
}

Script::OpResult Script::opDecV(ScriptThread *thread, CodeReader &code) {
	return addToVariable(thread, code, -1);
}

// The old value is pushed before the change: a variable holding 5 leaves 5 on the stack and
// becomes 6. The reader goes back so that opIncV finds the same operands.
Script::OpResult Script::opPostInc(ScriptThread *thread, CodeReader &code) {
	const uint32 at = code.pos();
	thread->push(readVariable(thread, code));
	code.seek(at);
	return opIncV(thread, code);
}

Script::OpResult Script::opPostDec(ScriptThread *thread, CodeReader &code) {
	const uint32 at = code.pos();
	thread->push(readVariable(thread, code));
	code.seek(at);
	return opDecV(thread, code);
}

// ---- Calls and frames ----

Script::OpResult Script::opCall(ScriptThread *thread, CodeReader &code) {
	const byte argumentCount = code.readByte();
	if (code.readByte() != kAddressModule)
		error("Script::runThread iparam1 != kAddressModule");
	const uint16 target = code.readUint16();
	// The arguments are already on the stack. Above them go their count, the address after this
	// instruction and a zero, which opReturnV takes off in the reverse order.
	thread->push(argumentCount);
	thread->push((int16)code.pos());
	thread->push(0);
	thread->_instructionOffset = target;
	return kOpNext;
}

// Calls an engine function by its number. The function finds its arguments on the thread's stack,
// and opCcall pushes the result while opCcallV drops it.
Script::OpResult Script::callFunction(ScriptThread *thread, CodeReader &code, bool pushResult) {
	const byte argumentCount = code.readByte();
	const uint16 functionNumber = code.readUint16();
	if (functionNumber >= _scriptFunctionsCount)
		error("Script::runThread() Invalid script function number (%d)", functionNumber);
	const ScriptFunctionEntry &entry = _scriptFunctionsList[functionNumber];
	debug(2, "Calling #%d %s argCount=%i", functionNumber, entry.name, argumentCount);

	const uint16 stackTopBefore = thread->_stackTop;
	const uint32 argumentsEnd = (uint32)stackTopBefore + argumentCount;
	bool stopParsing = false;
	if (entry.function) {
		// Copied now because the thread may no longer exist after the call.
		const uint32 serial = thread->_serial;
		(this->*entry.function)(thread, argumentCount, stopParsing);
		// A function that changes the scene stops every thread, and the
		// threads stopped are freed at once: then this one is gone.
		if (!isThreadListed(thread, serial))
			return kOpThreadGone;
	} else {
		warning("Script function #%d is not available in this build", functionNumber);
		thread->_returnValue = 0;
	}
	if (stopParsing) {
		// The call runs again, so its arguments stay where it found them.
		thread->_stackTop = stackTopBefore;
		// The instruction offset has not moved either, so a later pass makes the same call with
		// the same arguments.
		return kOpEndPass;
	}

	if (argumentsEnd > thread->_stackSize)
		error("ScriptThread::pop() stack underflow");
	// The arguments go by their count, however many the function popped itself. With the top at
	// 100 and 3 arguments it becomes 103, and a result then lands in word 102.
	thread->_stackTop = (uint16)argumentsEnd;
	if (pushResult)
		thread->push(thread->_returnValue);
	return endsSliceAfterCall(functionNumber) ? kOpNextEndPass : kOpNext;
}

// The thread passed in may be freed, so only its address is compared and only listed threads are
// read. The serial is needed because a new thread can get the address of a freed one.
bool Script::isThreadListed(const ScriptThread *thread, uint32 serial) const {
	for (const ScriptThread *listed : _threads) {
		if (listed == thread && listed->_serial == serial)
			return true;
	}
	return false;
}

Script::OpResult Script::opCcall(ScriptThread *thread, CodeReader &code) {
	return callFunction(thread, code, true);
}

Script::OpResult Script::opCcallV(ScriptThread *thread, CodeReader &code) {
	return callFunction(thread, code, false);
}

// Saves the caller's frame index and makes room for the locals, whose size is given in bytes. With
// the top at 90 and a size of 6, the saved index goes to word 89, the new frame index, and the
// locals are words 86 to 88. They are not cleared.
Script::OpResult Script::opEnter(ScriptThread *thread, CodeReader &code) {
	const int16 frameSize = code.readSint16();
	thread->push((int16)thread->_frameIndex);
	thread->_frameIndex = thread->_stackTop;
	const int32 top = (int32)thread->_stackTop - frameSize / 2;
	// The locals must fit the stack, and leave room to pop back to the frame.
	if (top < 0)
		error("ScriptThread::push() stack overflow");
	if (top > thread->_stackSize)
		error("ScriptThread::pop() stack underflow");
	thread->_stackTop = (uint16)top;
	return kOpNext;
}

// The result is kept aside while opReturnV cuts the stack back, then pushed where the arguments
// were. When the thread's outermost function returns there is no caller to push it for.
Script::OpResult Script::opReturn(ScriptThread *thread, CodeReader &code) {
	thread->_returnValue = thread->pop();
	if (opReturnV(thread, code) == kOpEndPass)
		return kOpEndPass;
	thread->push(thread->_returnValue);
	return kOpNext;
}

Script::OpResult Script::opReturnV(ScriptThread *thread, CodeReader &) {
	// A frame index that was never set by opEnter cannot be returned to.
	if (thread->_frameIndex >= thread->_stackSize)
		error("ScriptThread::pop() stack underflow");
	// Drops the locals and whatever else the function left on the stack, so it need not balance
	// its pushes.
	thread->_stackTop = thread->_frameIndex;
	thread->_frameIndex = (uint16)thread->pop();
	// Nothing below the frame means that no opCall led here: the thread's entry function has
	// returned and the thread is over.
	if (thread->pushedSize() == 0) {
		thread->_flags |= kTFlagFinished;
		return kOpEndPass;
	}
	// The zero that opCall pushed last; the return address and the argument count follow it.
	thread->pop();
	thread->_instructionOffset = (uint16)thread->pop();
	const int argumentCount = thread->pop();
	for (int i = 0; i < argumentCount; i++)
		thread->pop();
	return kOpNext;
}

// ---- Jumps ----

Script::OpResult Script::opJmp(ScriptThread *thread, CodeReader &code) {
	thread->_instructionOffset = code.readUint16();
	return kOpNext;
}

Script::OpResult Script::opJmpTrueV(ScriptThread *thread, CodeReader &code) {
	// Read before the test so that the reader stands after the operand when the jump is not taken.
	const uint16 target = code.readUint16();
	if (thread->pop())
		thread->_instructionOffset = target;
	return kOpNext;
}

Script::OpResult Script::opJmpFalseV(ScriptThread *thread, CodeReader &code) {
	const uint16 target = code.readUint16();
	if (!thread->pop())
		thread->_instructionOffset = target;
	return kOpNext;
}

Script::OpResult Script::opJmpTrue(ScriptThread *thread, CodeReader &code) {
	const uint16 target = code.readUint16();
	// Only looks at the value, which stays on the stack on both paths; opJmpTrueV and opJmpFalseV
	// remove it.
	if (thread->stackTop())
		thread->_instructionOffset = target;
	return kOpNext;
}

Script::OpResult Script::opJmpFalse(ScriptThread *thread, CodeReader &code) {
	const uint16 target = code.readUint16();
	if (!thread->stackTop())
		thread->_instructionOffset = target;
	return kOpNext;
}

// The operands are a count, that many pairs of value and target, and a default target. With pairs
// 5 to 100 and 7 to 200 and default 300, the value 7 jumps to 200 and 9 to 300. The first of two
// equal values wins, and a count of 0 or less leads straight to the default.
Script::OpResult Script::opJmpSwitch(ScriptThread *thread, CodeReader &code) {
	const int16 count = code.readSint16();
	const int16 value = thread->pop();
	for (int i = 0; i < count; i++) {
		const int16 caseValue = (int16)code.readUint16();
		thread->_instructionOffset = code.readUint16();
		if (caseValue == value)
			return kOpNext;
	}
	thread->_instructionOffset = code.readUint16();
	return kOpNext;
}

Script::OpResult Script::opJmpRandom(ScriptThread *thread, CodeReader &code) {
	code.readUint16();
	const int16 total = code.readSint16();
	// getRandomNumber includes its upper limit, hence total - 1. With total 4 and weights 3 and 1,
	// r is 0 to 3: 0, 1 and 2 fall below zero at the first pair, and 3 only at the second.
	int16 r = total > 0 ? (int16)_vm->_rnd.getRandomNumber(total - 1) : 0;
	// The pairs end where a weight drives r below zero; a list that never
	// does ends with the module.
	do {
		const int16 weight = code.readSint16();
		thread->_instructionOffset = code.readUint16();
		r = (int16)(r - weight);
	} while (r >= 0 && !code.atEnd());
	return kOpNext;
}

// ---- Arithmetic and logic ----

Script::OpResult Script::opNegate(ScriptThread *thread, CodeReader &) {
	// -32768 has no 16-bit opposite and stays as it is.
	thread->push((int16)-thread->pop());
	return kOpNext;
}

Script::OpResult Script::opNot(ScriptThread *thread, CodeReader &) {
	thread->push(thread->pop() == 0 ? 1 : 0);
	return kOpNext;
}

Script::OpResult Script::opCompl(ScriptThread *thread, CodeReader &) {
	thread->push((int16)~thread->pop());
	return kOpNext;
}

Script::OpResult Script::opAdd(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a + b; });
}

Script::OpResult Script::opSub(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a - b; });
}

Script::OpResult Script::opMul(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a * b; });
}

Script::OpResult Script::opDiv(ScriptThread *thread, CodeReader &) {
	// Division by zero gives 0 instead of stopping the program, and opMod does the same. Otherwise
	// both round towards zero: -7 / 2 is -3 and -7 % 2 is -1.
	return binary(thread, [](int a, int b) { return b == 0 ? 0 : a / b; });
}

Script::OpResult Script::opMod(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return b == 0 ? 0 : a % b; });
}

Script::OpResult Script::opEq(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) {
		debug(8, "0x%X 0x%X", a, b);
		return a == b ? 1 : 0;
	});
}

Script::OpResult Script::opNe(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a != b ? 1 : 0; });
}

Script::OpResult Script::opGt(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a > b ? 1 : 0; });
}

Script::OpResult Script::opLt(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a < b ? 1 : 0; });
}

Script::OpResult Script::opGe(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a >= b ? 1 : 0; });
}

Script::OpResult Script::opLe(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a <= b ? 1 : 0; });
}

Script::OpResult Script::opRsh(ScriptThread *thread, CodeReader &) {
	// A shift of 16 or more fills with the sign, and a negative one shifts nothing.
	return binary(thread, [](int a, int b) { return b < 0 ? a : a >> (b > 15 ? 15 : b); });
}

Script::OpResult Script::opLsh(ScriptThread *thread, CodeReader &) {
	// Shifted as unsigned so that a negative value is well defined: -1 shifted by 4 gives -16. A
	// shift of 16 or more leaves nothing of the 16 bits, and a negative one changes nothing.
	return binary(thread, [](int a, int b) { return b < 0 ? a : (b > 15 ? 0 : (int)((uint32)a << b)); });
}

Script::OpResult Script::opAnd(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a & b; });
}

Script::OpResult Script::opOr(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a | b; });
}

Script::OpResult Script::opXor(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return a ^ b; });
}

Script::OpResult Script::opLAnd(ScriptThread *thread, CodeReader &) {
	// Works on truth values, not bits: 2 and 1 give 1 here but 0 in opAnd. Both operands were
	// already computed, so a script that wants to skip the second must jump.
	return binary(thread, [](int a, int b) { return (a != 0 && b != 0) ? 1 : 0; });
}

Script::OpResult Script::opLOr(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return (a != 0 || b != 0) ? 1 : 0; });
}

Script::OpResult Script::opLXor(ScriptThread *thread, CodeReader &) {
	return binary(thread, [](int a, int b) { return ((a != 0) != (b != 0)) ? 1 : 0; });
}

// ---- Speech and conversations ----

Script::OpResult Script::opSpeak(ScriptThread *thread, CodeReader &code) {
	// Checked before any operand or string number is taken, so the instruction can run again
	// unchanged when the other speech is over.
	if (_activeSpeeches > 0 || (_vm->_actor && _vm->_actor->isSpeaking())) {
		thread->wait(kWaitTypeSpeech);
		return kOpSleepAgain;
	}
	const int stringsCount = code.readByte();
	const uint16 actorId = code.readUint16();
	const int speechFlags = code.readByte();
	code.readUint16();
	if (stringsCount == 0)
		error("opSpeak stringsCount == 0");
	if (stringsCount > kActorSpeechStringMax)
		error("opSpeak stringsCount=0x%X exceed ACTOR_SPEECH_STRING_MAX", stringsCount);

	// The string number on top of the stack, which becomes texts[0]; after the loop, last holds
	// the deepest one. They differ only if there are several lines.
	const int16 first = thread->stackTop();
	int16 last = first;
	const char *texts[kActorSpeechStringMax];
	for (int i = 0; i < stringsCount; i++) {
		last = thread->pop();
		texts[i] = thread->_strings->getString(last);
	}

	// -1 stands for no voice. The floppy release derives the voice from the last string number,
	// the other releases look up the first one in the voice table.
	int voice = -1;
	if (_vm->getGameType() == kGameTypeFirst && _vm->getGameNumber() == 1) {
		if (_vm->_scene && _vm->_scene->currentSceneNumber() == kFloppyVoicedLines.scene &&
				last >= kFloppyVoicedLines.firstString && last <= kFloppyVoicedLines.lastString)
			voice = last - kFloppyVoicedLines.voiceOffset;
	} else if (first >= 0 && thread->_voiceLUT && first < thread->_voiceLUT->count) {
		voice = thread->_voiceLUT->voices[first];
	}
	// A table entry of 0 means no voice only in the first game; in the second, 0 is passed on as a
	// voice number.
	if (voice > 4000 || (voice == 0 && _vm->getGameType() == kGameTypeFirst))
		voice = -1;
	debug(2, "opSpeak actor %d: \"%s\" (%d lines, voice %d)", actorId, texts[0], stringsCount, voice);
	_vm->_actor->speak(actorId, texts, stringsCount, voice, speechFlags);

	// With bit 1 of the flags set, the script runs on while the actor speaks. Otherwise the thread
	// sleeps, but past this instruction, so the line is not spoken twice.
	if (!(speechFlags & 2))
		thread->wait(kWaitTypeSpeech);
	return kOpNext;
}

Script::OpResult Script::opDialogBegin(ScriptThread *thread, CodeReader &) {
	// Only one conversation can be open at a time. A thread that finds it taken sleeps and tries
	// this instruction again when finishConversation wakes it.
	if (_talkThread) {
		thread->wait(kWaitTypeDialogBegin);
		return kOpSleepAgain;
	}
	_talkThread = thread;
	_vm->_interface->clearReplies();
	return kOpNext;
}

Script::OpResult Script::opDialogEnd(ScriptThread *thread, CodeReader &) {
	// Runs twice for the thread that holds the conversation: first it opens the replies and
	// sleeps, then, with _talkThread cleared by finishConversation, it falls through to the next
	// instruction.
	if (thread == _talkThread) {
		_vm->_interface->unlock();
		_vm->_interface->setMode(kPanelConverse);
		thread->wait(kWaitTypeDialogEnd);
		return kOpSleepAgain;
	}
	return kOpNext;
}

Script::OpResult Script::opReply(ScriptThread *thread, CodeReader &code) {
	const int replyNumber = code.readByte();
	const int replyFlags = code.readByte();
	int16 flagNumber = 0;
	if (replyFlags & 1) {
		flagNumber = code.readSint16();
		// A reply whose flag is already set is left out of the list.
		if (readFlag(thread, kAddressStatic, flagNumber))
			return kOpNext;
	}
	const char *text = thread->_strings->getString(thread->pop());
	// A true result from addReply means that the reply was not added; the script goes on without
	// it.
	if (_vm->_interface->addReply(text, (uint16)replyNumber, (byte)replyFlags, flagNumber))
		warning("Error adding ConverseText (%s, %d, %d, %d)", text, replyNumber, replyFlags, flagNumber);
	return kOpNext;
}

Script::OpResult Script::opAnimate(ScriptThread *thread, CodeReader &code) {
	code.readUint16();
	code.readUint16();
	// The jump counts from the start of this instruction, not from its end: at offset 200 a
	// distance of 12 leads to 212. A distance of 0 leaves the offset unchanged, so the thread goes
	// on after the operands.
	thread->_instructionOffset = (uint16)(thread->_instructionOffset + code.readByte());
	return kOpNext;
}

} // End of namespace Saga
