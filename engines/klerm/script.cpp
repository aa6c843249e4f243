// The script machine shared by every version: slots, nesting, the
// interpreter loop, variables and the value stack.

#include "common/config-manager.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Runs bytecode scripts held in a fixed set of slots and gives them variables, a value stack and
// inline text. runAllScripts makes a pass over the slots, and executeScript then reads opcodes
// until _currentScript becomes 0xFF, the mark for no script running. An opcode may start another
// script, which runScriptNested runs at once before it goes back to the caller. The code pointers
// are shared by the whole machine, so a switch of script rebuilds them from the offset saved in
// the slot: refreshScriptBase first, then restoreScriptPointer. Offsets are saved because a
// resource's memory can move or go away while its script is alive.
const uint kVarIndexBit = 0x2000;
const uint kBitVarBit = 0x8000;
const uint kLocalVarBit = 0x4000;
// A number with none of these top four bits set is a plain global variable, so globals end at
// 0xFFF.
const uint kVarSpaceBits = 0xF000;
// Inclusive, so locals run from 0 to 20; HE versions from 80 on use 25 as the last one instead.
const int kLastLocalVariable = 20;

} // End of anonymous namespace

// The base class has no opcode set; a version's class has to supply its own before a script can
// run.
void KlermEngine::setupOpcodes() {
	unsupportedVersion();
}

void KlermEngine::executeOpcode(byte) {
	unsupportedVersion();
}

const char *KlermEngine::getOpcodeName(byte) {
	return "unknown";
}

// Compares the resource table's present address with the one the pointers were built from. A
// purged resource has a null address there, which differs too, so moved and missing code both give
// true. Before the first refreshScriptBase there is no table entry to look at and the answer is
// false.
bool KlermEngine::scriptCodeMoved() const {
	return _lastCodePtr && *_lastCodePtr + ResourceManager::kBlockHeaderSize != _scriptOrgPointer;
}

void KlermEngine::rebaseScript() {
	// Taken before the refresh, which overwrites _scriptOrgPointer; afterwards the distance into
	// the code could no longer be worked out.
	const uint32 offset = _scriptPointer - _scriptOrgPointer;
	refreshScriptBase();
	// The refresh may have ended the script, in which case there is no new base to add the offset
	// to.
	if (_currentScript != 0xFF)
		_scriptPointer = _scriptOrgPointer + offset;
}

byte KlermEngine::fetchScriptByte() {
	if (scriptCodeMoved()) {
		if (_currentScript == 0xFF)
			error("Script code read with no script running");
		// Read ahead of the rebase, because that may set _currentScript to 0xFF and the error
		// below still needs the number.
		const int script = vm_slot[_currentScript].number;
		rebaseScript();
		// Between two opcodes the oldest versions end such a script
		// quietly (see executeScript); inside an opcode its operands are
		// gone with it.
		if (_currentScript == 0xFF)
			error("The code of script %d went away while it ran", script);
	}
	// _scriptEnd is one past the last byte, so a pointer equal to it has nothing left to read.
	if (_scriptPointer >= _scriptEnd)
		error("Script %d runs past the end of its code", currentScriptNumber());
	return *_scriptPointer++;
}

// Low byte first: 34 12 gives 0x1234. The two reads are separate statements because C++ does not
// fix the order in which the operands of | are evaluated.
int KlermEngine::fetchScriptWord() {
	int lo = fetchScriptByte();
	return lo | (fetchScriptByte() << 8);
}

int KlermEngine::fetchScriptWordSigned() {
	// The cast extends the sign of a 16-bit word: 0xFFFF becomes -1. In a version whose words are
	// one byte, 0xFF stays 255.
	return (int16)fetchScriptWord();
}

uint32 KlermEngine::fetchScriptDWord() {
	// Two 16-bit halves, whatever width a version gives its words.
	uint32 lo = (uint32)KlermEngine::fetchScriptWord();
	// Made unsigned before the shift, since a high half of 0x8000 or more would not fit a signed
	// int once shifted.
	return lo | ((uint32)KlermEngine::fetchScriptWord() << 16);
}

int32 KlermEngine::fetchScriptDWordSigned() {
	return (int32)fetchScriptDWord();
}

// Reads the variable number that a later result is stored in, resolving an index first. For 0x2064
// followed by 5 the sum is 0x2069, and dropping the index bit leaves variable 105. If the second
// word were 0x2003, the value of variable 3 would be added instead of 5.
void KlermEngine::fetchResultVarNumber() {
	_resultVarNumber = fetchScriptWord();
	if (_resultVarNumber & kVarIndexBit) {
		int a = fetchScriptWord();
		if (a & kVarIndexBit)
			_resultVarNumber += readVar(a & ~kVarIndexBit);
		else
			_resultVarNumber += a & 0xFFF;
		_resultVarNumber &= ~kVarIndexBit;
	}
}

// Picks the variable space from the top bits of the number. An indexed number makes this read a
// further word from the running script, so the call can move _scriptPointer and must come in
// operand order.
int KlermEngine::readVar(uint var) {
	debugChannelMessage(kDebugVars, "readvar(%d)", var);
	if ((var & kVarIndexBit) && _game.version <= 5) {
		int a = fetchScriptWord();
		// The index bit is removed before the inner call, so the recursion goes one level deep and
		// reads no further word.
		if (a & kVarIndexBit)
			var += readVar(a & ~kVarIndexBit);
		else
			var += a & 0xFFF;
		var &= ~kVarIndexBit;
	}

	// The subtitle variables are answered from the configuration, not from _klermVars, so a change
	// of the setting shows up at the next read.
	if (!(var & kVarSpaceBits)) {
		if (VAR_EXISTS(VAR_SUBTITLES_ON) && var == VAR_SUBTITLES_ON)
			return Common::ConfigManager::instance().getBool("subtitles") ? 1 : 0;
		if (VAR_EXISTS(VAR_SUBTITLES_OFF) && var == VAR_SUBTITLES_OFF)
			return Common::ConfigManager::instance().getBool("subtitles") ? 0 : 1;
		checkRange(0, var, _numVariables - 1, "variable (reading)");
		return _klermVars[var];
	}
	// Tested before the local bit, because a bit variable's number is fifteen bits wide and may
	// itself contain 0x4000.
	if (var & kBitVarBit) {
		if (_game.heversion >= 80) {
			var &= 0xFFF;
			checkRange(0, var, _numRoomVariables - 1, "room variable (reading)");
			return _roomVars[var];
		}
		if (_game.version <= 3 && !(_game.id == GID_INDY3 && _game.platform == Common::kPlatformFMTowns) &&
		    !(_game.id == GID_LOOM && _game.platform == Common::kPlatformPCEngine)) {
			// Here a bit variable is one bit of a global: 0x8123 means bit 3 of variable 0x12,
			// that is 18. The two games excluded above use the separate bit array below.
			int bit = var & 0xF;
			var = (var >> 4) & 0xFF;
			checkRange(0, var, _numVariables - 1, "variable (reading)");
			return (_klermVars[var] >> bit) & 1;
		}
		var &= 0x7FFF;
		checkRange(0, var, _numBitVariables - 1, "variable (reading)");
		// Bits are packed eight to a byte, lowest first: 0x800A is bit 10, found in byte 1 as bit
		// 2.
		return (_bitVars[var >> 3] >> (var & 7)) & 1;
	}
	if (var & kLocalVarBit) {
		var &= localVarMask();
		checkRange(0, var, _game.heversion >= 80 ? 25 : kLastLocalVariable, "local variable (reading)");
		// Locals belong to the slot, not to the script number, so two copies of one script have
		// separate values. A script must be running here, as _currentScript is the index.
		return vm_localvar[_currentScript][var];
	}
	error("Illegal varbits (r)");
}

// Mirrors the choice of variable space in readVar, but does not resolve an index: the number must
// already have gone through fetchResultVarNumber or be free of the index bit.
void KlermEngine::writeVar(uint var, int value) {
	debugChannelMessage(kDebugVars, "writeVar(%d, %d)", var, value);

	if (!(var & kVarSpaceBits)) {
		checkRange(0, var, _numVariables - 1, "variable (writing)");
		// The 0xFF test comes first because the engine may write variables with no script running,
		// and 0xFF is no slot to look up.
		bool fromScriptOne = _currentScript != 0xFF && vm_slot[_currentScript].number == 1;
		if (VAR_EXISTS(VAR_SUBTITLES_ON) && var == VAR_SUBTITLES_ON) {
			// Script 1's own write is dropped in these versions, so it cannot replace the player's
			// subtitle setting. The return also skips storeGlobalVar.
			if (_game.heversion <= 73 && fromScriptOne)
				return;
			assert(value == 0 || value == 1);
			Common::ConfigManager::instance().set("subtitles", value != 0);
		}
		if (VAR_EXISTS(VAR_SUBTITLES_OFF) && var == VAR_SUBTITLES_OFF) {
			if (_game.heversion >= 60 && fromScriptOne)
				return;
			assert(value == 0 || value == 1);
			// The inverse of the variable above: a value of 1 here turns subtitles off.
			Common::ConfigManager::instance().set("subtitles", value == 0);
		}
		storeGlobalVar(var, value);
		return;
	}
	if (var & kBitVarBit) {
		if (_game.heversion >= 80) {
			var &= 0xFFF;
			checkRange(0, var, _numRoomVariables - 1, "room variable (writing)");
			_roomVars[var] = value;
			return;
		}
		if (_game.version <= 3 && !(_game.id == GID_INDY3 && _game.platform == Common::kPlatformFMTowns) &&
		    !(_game.id == GID_LOOM && _game.platform == Common::kPlatformPCEngine)) {
			int bit = var & 0xF;
			var = (var >> 4) & 0xFF;
			checkRange(0, var, _numVariables - 1, "variable (writing)");
			// Any nonzero value sets the bit, and the other fifteen flags of the same global stay
			// as they were.
			if (value)
				_klermVars[var] |= (1 << bit);
			else
				_klermVars[var] &= ~(1 << bit);
			return;
		}
		var &= 0x7FFF;
		checkRange(0, var, _numBitVariables - 1, "bit variable (writing)");
		if (value)
			_bitVars[var >> 3] |= (1 << (var & 7));
		else
			_bitVars[var >> 3] &= ~(1 << (var & 7));
		return;
	}
	if (var & kLocalVarBit) {
		var &= localVarMask();
		checkRange(0, var, _game.heversion >= 80 ? 25 : kLastLocalVariable, "local variable (writing)");
		vm_localvar[_currentScript][var] = value;
		return;
	}
	error("Illegal varbits (w)");
}

// For 0x4013 the mask gives local 3 in a game of few locals and local 19 elsewhere.
uint KlermEngine::localVarMask() const {
	// A game of few locals numbers them in the low four bits only.
	return (_game.features & GF_FEW_LOCALS) ? 0x0F : 0xFFF;
}

void KlermEngine::storeGlobalVar(uint var, int value) {
	// A talk speed already in the configuration wins over the script's value, and it is what gets
	// stored. Without one, the script's value becomes the setting.
	if (VAR_EXISTS(VAR_CHARINC) && var == VAR_CHARINC) {
		if (Common::ConfigManager::instance().hasKey("talkspeed"))
			value = getTalkSpeed();
		else
			setTalkSpeed(value);
	}
	_klermVars[var] = value;
	// A _varwatch of 0 logs every global written by a script; another value logs just the variable
	// of that number.
	if ((_varwatch == (int)var || _varwatch == 0) && _currentScript != 0xFF) {
		if (vm_slot[_currentScript].number < 100)
			debug(1, "vars[%d] = %d (via script-%d)", var, value, vm_slot[_currentScript].number);
		else
			debug(1, "vars[%d] = %d (via room-%d-%d)", var, value, _currentRoom, vm_slot[_currentScript].number);
	}
}

void KlermEngine::push(int value) {
	// Checked before the write, so a full stack stops here and the slot past the array is not
	// touched.
	assert(_klermStackPos >= 0 && _klermStackPos < ARRAYSIZE(_vmStack));
	debug(9, "push %d", value);
	_vmStack[_klermStackPos++] = value;
}

int KlermEngine::pop() {
	// The upper test catches a damaged position as well as an empty stack, before either is used
	// as an index.
	if (_klermStackPos < 1 || _klermStackPos > ARRAYSIZE(_vmStack))
		error("No items on stack to pop() for %s (0x%X) at [%d-%d]", getOpcodeName(_opcode), _opcode, _roomResource,
		      currentScriptNumber());
	--_klermStackPos;
	debug(9, "pop %d", _vmStack[_klermStackPos]);
	return _vmStack[_klermStackPos];
}

int KlermEngine::randomUpTo(int max) {
	// A range that ends below its start has no number in it.
	if (max < 0) {
		warning("A random number up to %d was asked for", max);
		return 0;
	}
	return (int)_randomSource.getRandomNumber((uint32)max);
}

// Slot 0 is not handed out. That fits nukeArrays, where slot 0 stands for an array without an
// owner.
int KlermEngine::findFreeScriptSlot() {
	for (int i = 1; i < kNumScriptSlots; i++) {
		if (!vm_slot[i].status)
			return i;
	}
	error("Too many scripts running, %d max", kNumScriptSlots);
}

void KlermEngine::initializeLocals(int slot, const int *args) {
	// A non-null args must hold kNumScriptArguments values, whatever number the caller really
	// means to pass. A null one clears these locals, so nothing from the slot's last script shows
	// through them.
	for (int i = 0; i < kNumScriptArguments; i++)
		vm_localvar[slot][i] = args ? args[i] : 0;
}

// Stores the distance from the base and not the pointer itself, because the resource may lie
// elsewhere when the script resumes.
void KlermEngine::saveScriptPointer() {
	if (_currentScript != 0xFF)
		vm_slot[_currentScript].codeOffset = _scriptPointer - _scriptOrgPointer;
}

// Needs refreshScriptBase to have run for the same script; with the previous script's base the
// offset would point into the wrong code.
void KlermEngine::restoreScriptPointer() {
	if (_currentScript != 0xFF)
		_scriptPointer = _scriptOrgPointer + vm_slot[_currentScript].codeOffset;
}

// Finds the resource that holds the current slot's code and sets the base, the end and the table
// entry to watch. It does not move _scriptPointer, so callers restore or rebase that themselves.
// _currentScript must be a real slot on entry, but may be 0xFF on return.
void KlermEngine::refreshScriptBase() {
	ScriptSlot &ss = vm_slot[_currentScript];
	int type, index;
	switch (ss.where) {
	case WIO_GLOBAL:
		if (!(ss.number < _numScripts))
			error("Assertion failed ss->number < _numScripts");
		type = rtScript;
		index = ss.number;
		break;
	case WIO_ROOM:
	case WIO_LOCAL:
		// Version 8 keeps a room's code apart from its pictures.
		if (_game.version >= 8) {
			assert(_roomResource < _res->num[rtRoomScripts]);
			type = rtRoomScripts;
		} else {
			assert(_roomResource < _numRooms);
			type = rtRoom;
		}
		index = _roomResource;
		break;
	case WIO_FLOBJECT: {
		// A floating object's code lies in its own resource.
		const int idx = getObjectIndex(ss.number);
		if (idx == -1)
			error("Assertion failed idx != -1");
		index = _objs[idx].flObjectIndex;
		if (!(index < _numFlObject))
			error("Assertion failed idx < _numFlObject");
		// Index 0 marks an object without a floating resource.
		if (!index)
			error("Floating object %d has no code", ss.number);
		type = rtFlObject;
		break;
	}
	case WIO_INVENTORY:
		// An inventory item's code is its own copy.
		type = rtInventory;
		for (index = 0; index < _numInventory; index++) {
			if (_inventory[index] == ss.number)
				break;
		}
		if (!(index < _numInventory))
			error("Assertion failed idx < _numInventory");
		break;
	default:
		error("Bad type while getting base address");
	}
	byte *base = getResourceAddress(type, index);
	if (!base) {
		// The oldest versions end a script whose code is gone, quietly.
		if (_game.version <= 2) {
			ss.status = ssDead;
			_currentScript = 0xFF;
			return;
		}
		error("The code of script %d is missing", ss.number);
	}
	_scriptOrgPointer = base;
	_scriptEnd = base + getResourceSize(type, index);
	// The address of the table entry, not a copy of its content, so that scriptCodeMoved sees
	// later changes to it.
	_lastCodePtr = &_res->address[type][index];
}

// Runs a slot at once, then returns to the script that asked for it if that one can still go on.
// The caller's identity goes on vm_nest, since the nested code may stop, freeze or replace the
// caller.
void KlermEngine::runScriptNested(int slot) {
	saveScriptPointer();
	if (_numNestedScripts >= kMaxScriptNesting)
		error("Too many nested scripts");

	NestedScript &nest = vm_nest[_numNestedScripts];
	if (_currentScript == 0xFF) {
		nest.number = 0xFF;
		nest.where = 0xFF;
	} else {
		nest.number = vm_slot[_currentScript].number;
		nest.where = vm_slot[_currentScript].where;
		nest.slot = _currentScript;
	}
	_numNestedScripts++;

	_currentScript = slot;
	refreshScriptBase();
	restoreScriptPointer();
	executeScript();

	if (_numNestedScripts != 0)
		_numNestedScripts--;

	const NestedScript &back = vm_nest[_numNestedScripts];
	// The slot number alone is not enough: the slot may have been freed and given to another
	// script meanwhile. A caller that was frozen is not resumed here either; its saved offset lets
	// it go on after it is unfrozen.
	if (back.number != 0xFF && back.slot < kNumScriptSlots) {
		const ScriptSlot &caller = vm_slot[back.slot];
		if (caller.number == back.number && caller.where == back.where && caller.status != ssDead &&
		    caller.freezeCount == 0) {
			_currentScript = back.slot;
			refreshScriptBase();
			restoreScriptPointer();
			return;
		}
	}
	_currentScript = 0xFF;
}

// Runs until an opcode clears _currentScript. A script started inside an opcode has its own run of
// this loop; when that ends, runScriptNested has put the caller back and this loop carries on with
// it.
void KlermEngine::executeScript() {
	while (_currentScript != 0xFF) {
		// Code that went away since the last opcode ends the script here
		// in the versions that allow it.
		if (scriptCodeMoved()) {
			rebaseScript();
			if (_currentScript == 0xFF)
				break;
		}
		if (_stackTracing) {
			printf("Stack:");
			for (int i = 0; i < _klermStackPos; i++)
				printf(" %d", _vmStack[i]);
			printf("\n");
		}
		_opcode = fetchScriptByte();
		// Marks the slot as served, so runAllScripts does not run it a second time in the same
		// cycle. Versions 1 and 2 leave the mark unset.
		if (_game.version > 2)
			vm_slot[_currentScript].executedThisCycle = 1;
		debugChannelMessage(kDebugOpcodes, "Script %d, offset 0x%x: [%X] %s()", vm_slot[_currentScript].number,
		             (uint)(_scriptPointer - _scriptOrgPointer), _opcode, getOpcodeName(_opcode));
		// Stops a script that loops without giving up control. Nested scripts add to the same
		// count, as it is reset in runAllScripts and not when a script starts.
		if (++_opcodesSinceBreak >= _maxOpcodesWithoutBreak)
			error("Script %d ran %u opcodes without a break", vm_slot[_currentScript].number, _maxOpcodesWithoutBreak);
		if (_scriptHexDump)
			printScriptHexDump();
		executeOpcode(_opcode);
	}
}

void KlermEngine::printScriptHexDump() {
	// Sixteen bytes from the opcode on, as far as the code goes.
	for (const byte *p = _scriptPointer - 1; p < _scriptPointer + 15 && p < _scriptEnd; p++)
		printf(" %02x", *p);
	printf("\n");
}

void KlermEngine::runScript(int script, bool freezeResistant, bool recursive, const int *args, int cycle) {
	if (!script)
		return;
	// Without recursive, running copies go first. A script that restarts itself this way clears
	// _currentScript, so the nested run has no caller to return to.
	if (!recursive)
		stopScript(script);

	uint32 scriptOffs;
	byte scriptType;
	if (script < _numGlobalScripts) {
		getResourceAddress(rtScript, script);
		scriptOffs = _resourceHeaderSize;
		scriptType = WIO_GLOBAL;
		debugChannelMessage(kDebugScripts, "runScript(Global-%d) from %d-%d", script,
		             _currentScript != 0xFF ? vm_slot[_currentScript].number : 0, _roomResource);
	} else {
		// Numbers from _numGlobalScripts on belong to the room: with 200 globals, script 203 is
		// local entry 3. An offset of 0 means the room has no such script.
		uint index = script - _numGlobalScripts;
		scriptOffs = index < ARRAYSIZE(_localScriptOffsets) ? _localScriptOffsets[index] : 0;
		if (scriptOffs == 0)
			error("Local script %d is not in room %d", script, _roomResource);
		scriptType = WIO_LOCAL;
		debugChannelMessage(kDebugScripts, "runScript(%d) from %d-%d", script,
		             _currentScript != 0xFF ? vm_slot[_currentScript].number : 0, _roomResource);
	}
	cycle = scriptCycle(cycle);

	int slot = findFreeScriptSlot();
	ScriptSlot &s = vm_slot[slot];
	s.number = script;
	s.codeOffset = scriptOffs;
	s.status = ssRunning;
	s.where = scriptType;
	s.freezeResistant = freezeResistant;
	s.recursive = recursive;
	s.freezeCount = 0;
	s.frameDelayCount = 0;
	s.cycle = cycle;

	initializeLocals(slot, args);
	runScriptNested(slot);
}

// A cycle of 0 asks for the default, which HE versions from 90 on take from a variable.
int KlermEngine::scriptCycle(int cycle) {
	if (cycle != 0)
		return cycle;
	return (_game.heversion >= 90) ? VAR(VAR_SCRIPT_CYCLE) : 1;
}

void KlermEngine::runAllScripts() {
	for (int i = 0; i < kNumScriptSlots; i++)
		vm_slot[i].executedThisCycle = 0;
	_currentScript = 0xFF;

	int numCycles = (_game.heversion >= 90) ? VAR(VAR_NUM_SCRIPT_CYCLES) : 1;
	for (int cycle = 1; cycle <= numCycles; cycle++) {
		for (int i = 0; i < kNumScriptSlots; i++) {
			// Requires exactly ssRunning, so a slot with the frozen bit added is passed over
			// without a test of its own.
			if (vm_slot[i].cycle == cycle && vm_slot[i].status == ssRunning && !vm_slot[i].executedThisCycle) {
				_currentScript = i;
				_opcodesSinceBreak = 0;
				refreshScriptBase();
				restoreScriptPointer();
				executeScript();
			}
		}
	}
}

void KlermEngine::decreaseScriptDelay(int amount) {
	for (int i = 0; i < kNumScriptSlots; i++) {
		ScriptSlot &ss = vm_slot[i];
		if (ss.status == ssPaused) {
			// Compared before subtracting: a script may set a delay as low
			// as the lowest number, and the difference would overflow.
			if (ss.delay < amount) {
				ss.status = ssRunning;
				ss.delay = 0;
			} else {
				ss.delay -= amount;
			}
		}
	}
}

void KlermEngine::freezeScripts(int flag) {
	if (_game.version <= 2) {
		for (int i = 0; i < kNumScriptSlots; i++) {
			if (_currentScript != i && vm_slot[i].status != ssDead && !vm_slot[i].freezeResistant)
				vm_slot[i].status |= ssFrozen;
		}
		return;
	}
	for (int i = 0; i < kNumScriptSlots; i++) {
		// A flag of 0x80 or more freezes even the scripts marked as resistant. The count lets
		// freezes nest: a script frozen twice needs two calls of unfreezeScripts.
		if (_currentScript != i && vm_slot[i].status != ssDead && (!vm_slot[i].freezeResistant || flag >= 0x80)) {
			vm_slot[i].status |= ssFrozen;
			vm_slot[i].freezeCount++;
		}
	}
	for (int i = 0; i < kNumSentences; i++)
		_sentence[i].freezeCount++;
	// The cutscene's start script freezes everything, but the script that
	// began the cutscene must go on to play it.
	if (_cutsceneStarterSlot != 0xFF) {
		vm_slot[_cutsceneStarterSlot].status &= ~ssFrozen;
		vm_slot[_cutsceneStarterSlot].freezeCount = 0;
	}
}

void KlermEngine::unfreezeScripts() {
	if (_game.version <= 2) {
		for (int i = 0; i < kNumScriptSlots; i++)
			vm_slot[i].status &= ~ssFrozen;
		return;
	}
	for (int i = 0; i < kNumScriptSlots; i++) {
		if (vm_slot[i].status & ssFrozen) {
			// Just the slots with the frozen bit are counted down, so a script started after the
			// freeze keeps its count of 0.
			if (!--vm_slot[i].freezeCount)
				vm_slot[i].status &= ~ssFrozen;
		}
	}
	for (int i = 0; i < kNumSentences; i++) {
		if (_sentence[i].freezeCount > 0)
			_sentence[i].freezeCount--;
	}
}

void KlermEngine::stopScript(int script) {
	if (script == 0)
		return;
	for (int i = 0; i < kNumScriptSlots; i++) {
		ScriptSlot &ss = vm_slot[i];
		// Scripts and objects share the number field, so the place tells script 5 from object 5.
		// All running copies are stopped.
		if (ss.number == script && ss.status != ssDead && (ss.where == WIO_GLOBAL || ss.where == WIO_LOCAL)) {
			if (ss.cutsceneOverrideCount && _game.version >= 5)
				error("Script %d stopped with active cutscene/override", script);
			ss.number = 0;
			ss.status = ssDead;
			nukeArrays(i);
			if (_currentScript == i)
				_currentScript = 0xFF;
		}
	}
	// Callers waiting on the nesting stack are struck out too, or runScriptNested could go back
	// into a script that was stopped.
	for (int i = 0; i < _numNestedScripts; i++) {
		NestedScript &nest = vm_nest[i];
		if (nest.number == script && (nest.where == WIO_GLOBAL || nest.where == WIO_LOCAL)) {
			nukeArrays(nest.slot);
			nest.number = 0xFF;
			nest.slot = 0xFF;
			nest.where = 0xFF;
		}
	}
}

void KlermEngine::stopObjectScript(int object) {
	if (object == 0)
		return;
	for (int i = 0; i < kNumScriptSlots; i++) {
		ScriptSlot &ss = vm_slot[i];
		if (ss.number == object && ss.status != ssDead &&
		    (ss.where == WIO_ROOM || ss.where == WIO_INVENTORY || ss.where == WIO_FLOBJECT)) {
			if (ss.cutsceneOverrideCount && _game.version >= 5)
				error("Object %d stopped with active cutscene/override", object);
			ss.number = 0;
			ss.status = ssDead;
			nukeArrays(i);
			if (_currentScript == i)
				_currentScript = 0xFF;
		}
	}
	for (int i = 0; i < _numNestedScripts; i++) {
		NestedScript &nest = vm_nest[i];
		if (nest.number == object && (nest.where == WIO_ROOM || nest.where == WIO_INVENTORY || nest.where == WIO_FLOBJECT)) {
			nukeArrays(nest.slot);
			nest.number = 0xFF;
			nest.slot = 0xFF;
			nest.where = 0xFF;
		}
	}
}

// Ends the current script from within, with a reach that depends on the version: up to version 2
// other copies of a script stop as well, from 3 to 5 that holds for objects, and from 6 on just
// this slot ends.
void KlermEngine::stopObjectCode() {
	ScriptSlot &ss = vm_slot[_currentScript];
	const bool isScript = ss.where == WIO_GLOBAL || ss.where == WIO_LOCAL;
	if (_game.version <= 2) {
		if (isScript) {
			stopScript(ss.number);
		} else {
			ss.number = 0;
			ss.status = ssDead;
		}
	} else if (_game.version <= 5) {
		if (isScript) {
			if (ss.cutsceneOverrideCount && _game.version >= 4)
				error("Script %d ending with active cutscene/override (%d)", ss.number, ss.cutsceneOverrideCount);
			ss.number = 0;
			ss.status = ssDead;
		} else {
			stopObjectScript(ss.number);
		}
	} else {
		if (ss.cutsceneOverrideCount)
			error("%s %d ending with active cutscene/override (%d)", isScript ? "Script" : "Object", ss.number,
			      ss.cutsceneOverrideCount);
		ss.number = 0;
		ss.status = ssDead;
	}
	nukeArrays(_currentScript);
	_currentScript = 0xFF;
}

void KlermEngine::killAllScriptsExceptCurrent() {
	for (int i = 0; i < kNumScriptSlots; i++) {
		if (i != _currentScript) {
			vm_slot[i].status = ssDead;
			if (_game.version == 6)
				vm_slot[i].cutsceneOverrideCount = 0;
		}
	}
}

// Matches the number alone, so a dead slot that kept its number still counts; isScriptRunning
// looks at status and place too.
bool KlermEngine::isScriptInSlots(int script) const {
	for (int i = 0; i < kNumScriptSlots; i++) {
		if (vm_slot[i].number == script)
			return true;
	}
	return false;
}

// Paused and frozen scripts count as running, since just a dead status excludes a slot.
bool KlermEngine::isScriptRunning(int script) const {
	for (int i = 0; i < kNumScriptSlots; i++) {
		const ScriptSlot &ss = vm_slot[i];
		if (ss.number == script && (ss.where == WIO_GLOBAL || ss.where == WIO_LOCAL) && ss.status != ssDead)
			return true;
	}
	return false;
}

bool KlermEngine::isRoomScriptRunning(int script) const {
	for (int i = 0; i < kNumScriptSlots; i++) {
		const ScriptSlot &ss = vm_slot[i];
		if (ss.number == script && ss.where == WIO_ROOM && ss.status != ssDead)
			return true;
	}
	return false;
}

void KlermEngine::nukeArrays(int slot) {
	// Only the HE games give arrays an owning slot; an array that a script
	// kept to itself goes when the script does.
	if (_game.heversion == 0 || slot == 0 || !_arraySlot)
		return;
	for (int i = 1; i < _numArray; i++) {
		if (_arraySlot[i] == slot) {
			_res->nukeResource(rtString, i);
			_arraySlot[i] = 0;
		}
	}
}

// The size includes the 0xFF byte and the code after it, so 4 means two bytes of arguments.
int KlermEngine::messageEscapeSize(byte code) const {
	// Codes without arguments; "indy3" also has one of its own.
	if (code == 1 || code == 2 || code == 3 || code == 8 || (_game.id == GID_INDY3 && code == '.'))
		return 2;
	return _game.version == 8 ? 6 : 4;
}

int KlermEngine::measureMessage(const byte *msg, const byte *end) const {
	// An escape's arguments are skipped whole: a variable number in them may
	// hold a zero byte that does not end the text. The later HE games have
	// no escapes in their texts.
	const byte *p = msg;
	// In version 5, the bytes 41 FF 04 00 05 42 00 measure 6: the escape takes four bytes, and the
	// zero inside it is passed over. An escape that reaches beyond the end gives -1, like a text
	// without a terminator.
	while (p < end && *p) {
		if (*p == 0xFF && _game.heversion <= 71)
			p += p + 1 < end ? messageEscapeSize(p[1]) : 1;
		else
			p++;
	}
	return p < end ? (int)(p - msg) : -1;
}

// With a null msg it measures the text at _scriptPointer without moving it. A given text without
// an end returns -1, which callers must handle; a script's own text stops the engine.
int KlermEngine::messageLength(const byte *msg, uint32 size) {
	if (msg) {
		const int length = measureMessage(msg, msg + size);
		if (length < 0)
			warning("A text of %u bytes has no end", size);
		return length;
	}
	// The running script's inline text: bounded by the script's end.
	const int length = measureMessage(_scriptPointer, _scriptEnd);
	if (length < 0)
		error("Script %d has a text that runs past its end", currentScriptNumber());
	return length;
}

void KlermEngine::copyScriptString(byte *dest, int destSize) {
	const int length = messageLength(0);
	// Two bytes are held back for the closing zeros. With destSize 10 and a text of 12, eight
	// bytes are kept and zeros go to 8 and 9.
	const int kept = MIN(length, destSize - 2);
	// Reads the whole text and its terminator even when dest is full, so the next fetch starts
	// after the text.
	for (int i = 0; i <= length; i++) {
		const byte b = fetchScriptByte();
		if (i < kept)
			dest[i] = b;
	}
	if (kept >= 0) {
		dest[kept] = 0;
		dest[kept + 1] = 0;
	}
}

} // End of namespace Klerm
