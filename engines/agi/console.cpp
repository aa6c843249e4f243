/*
 * Turns typed debugger commands into reads and changes of the running engine. The constructor
 * binds each command word to a handler, and the handlers reach the game through _vm, with the
 * command word in argv[0] and its arguments from argv[1] on. The stepping and tracing commands
 * only store settings in the shared _vm->_debug, where debug, cont and step overwrite the same two
 * fields. By contrast runopcode, setvar, setflag and setobj act on the game state at once.
 */
#include "engines/agi/console.h"

#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/interpreter.h"

#include <stdlib.h>
#include <string.h>

namespace Agi {

Console::Console(AgiEngine *vm) : _vm(vm) {
	registerCommand("debug", this, &Console::Cmd_Debug);
	registerCommand("cont", this, &Console::Cmd_Cont);
	registerCommand("agiver", this, &Console::Cmd_Agiver);
	registerCommand("crc", this, &Console::Cmd_Crc);
	registerCommand("flags", this, &Console::Cmd_Flags);
	registerCommand("logic0", this, &Console::Cmd_Logic0);
	registerCommand("objs", this, &Console::Cmd_Objs);
	registerCommand("runopcode", this, &Console::Cmd_RunOpcode);
	registerCommand("opcode", this, &Console::Cmd_Opcode);
	registerCommand("step", this, &Console::Cmd_Step);
	registerCommand("trigger", this, &Console::Cmd_Trigger);
	registerCommand("vars", this, &Console::Cmd_Vars);
	registerCommand("setvar", this, &Console::Cmd_SetVar);
	registerCommand("setflag", this, &Console::Cmd_SetFlag);
	registerCommand("setobj", this, &Console::Cmd_SetObj);
}

// The caller supplies the value for each word, so one parser serves both plain and inverted
// settings. When it returns false, *value keeps its old content. The match is case-sensitive, so
// "On" is refused.
bool Console::parseSwitch(int argc, const char **argv, int *value, int on, int off) {
	if (argc != 2)
		return false;
	if (!strcmp(argv[1], "on"))
		*value = on;
	else if (!strcmp(argv[1], "off"))
		*value = off;
	else
		return false;
	return true;
}

bool Console::Cmd_Debug(int argc, const char **argv) {
	_vm->_debug.enabled = 1;
	_vm->_debug.steps = 0;
	return true;
}

bool Console::Cmd_Cont(int argc, const char **argv) {
	_vm->_debug.enabled = 0;
	_vm->_debug.steps = 0;
	return true;
}

bool Console::Cmd_Agiver(int argc, const char **argv) {
	const int v = _vm->emulatedVersion();
	// The top hex digit is the major version and the lower three are the minor one: 0x2917 prints
	// as 2.917, while 0x3149 takes the longer form and prints as 3.002.149.
	const int major = (v >> 12) & 0xF, minor = v & 0xFFF;
	if (major <= 2)
		consolePrintf("%x.%03x\n", major, minor);
	else
		consolePrintf("%x.002.%03x\n", major, minor);
	return true;
}

bool Console::Cmd_Crc(int argc, const char **argv) {
	consolePrintf("command removed from zivezez\n");
	return true;
}

bool Console::Cmd_Flags(int argc, const char **argv) {
	consolePrintf("    ");
	for (int i = 0; i < 10; i++)
		consolePrintf("%d ", i);
	consolePrintf("\n");
	for (int row = 0; row < 26; row++) {
		consolePrintf("%3d ", row * 10);
		// 26 rows of ten would reach 259, so the second test cuts the last row off after flag 255.
		for (int i = row * 10; i < row * 10 + 10 && i < 256; i++)
			consolePrintf("%c ", _vm->getFlag(i) ? 'T' : 'F');
		consolePrintf("\n");
	}
	return true;
}

bool Console::Cmd_Logic0(int argc, const char **argv) {
	if (!parseSwitch(argc, argv, &_vm->_debug.logic0, 1, 0))
		consolePrintf("Usage: logic0 on|off\n");
	return true;
}

bool Console::Cmd_Objs(int argc, const char **argv) {
	for (int i = 0; i < _vm->_game.numObjects; i++)
		consolePrintf("%3d]%-24s(%3d)\n", i, _vm->objectName(i), _vm->objectLocation(i));
	return true;
}

bool Console::Cmd_RunOpcode(int argc, const char **argv) {
	if (argc < 2)
		return true;
	// Names must match exactly. The search starts at code 1, so entry 0 cannot be run from here,
	// and an unknown name ends the loop with nothing run.
	for (int code = 1; code < kNumCommands; code++) {
		if (strcmp(argv[1], kCommandTable[code].name) != 0)
			continue;
		const int wanted = _vm->commandArgCount(code);
		// argv also holds the word runopcode and the command's name, hence the 2: a command with
		// two arguments needs argc to be 4.
		if (argc - 2 != wanted) {
			consolePrintf("AGI command wants %d arguments\n", wanted);
			return false;
		}
		uint8 args[kArgBufferSize];
		memset(args, 0, sizeof(args));
		// Base 0 accepts decimal, 0x hex and leading-zero octal, so 0x1F gives 31 and 010 gives 8.
		// The cast keeps the low byte, which turns 300 into 44. Bytes not filled here stay zero
		// from the memset.
		for (int i = 0; i < 5 && i < argc - 2; i++)
			args[i] = (uint8)strtoul(argv[2 + i], nullptr, 0);
		debug("Opcode: %s %s %s %s", kCommandTable[code].name, argv[1], argc > 2 ? argv[2] : "",
		      argc > 3 ? argv[3] : "");
		_vm->runCommand(code, args);
		return true;
	}
	return true;
}

bool Console::Cmd_Opcode(int argc, const char **argv) {
	if (!parseSwitch(argc, argv, &_vm->_debug.opcodes, 1, 0))
		consolePrintf("Usage: opcode on|off\n");
	return true;
}

bool Console::Cmd_Step(int argc, const char **argv) {
	_vm->_debug.enabled = 1;
	// Without a count a single step is requested; "step 0x10" requests 16.
	_vm->_debug.steps = argc >= 2 ? (int)strtoul(argv[1], nullptr, 0) : 1;
	return true;
}

bool Console::Cmd_Trigger(int argc, const char **argv) {
	// The stored setting says whether triggers are ignored, so the values are swapped: "on" stores
	// 0 and "off" stores 1.
	if (!parseSwitch(argc, argv, &_vm->_debug.ignoretriggers, 0, 1))
		consolePrintf("Usage: trigger on|off\n");
	return true;
}

bool Console::Cmd_Vars(int argc, const char **argv) {
	for (int row = 0; row < 51; row++) {
		for (int i = row * 5; i < row * 5 + 5; i++)
			consolePrintf("%03d:%3d ", i, _vm->getVar(i));
		consolePrintf("\n");
	}
	return true;
}

bool Console::Cmd_SetVar(int argc, const char **argv) {
	if (argc != 3) {
		consolePrintf("Usage: setvar <varnum> <value>");
		return true;
	}
	// Numbers outside the table name no variable.
	int n = atoi(argv[1]);
	// The mask keeps the value within one byte: 300 is stored as 44 and -1 as 255.
	if (n >= 0 && n <= 255)
		_vm->setVar(n, atoi(argv[2]) & 0xFF);
	return true;
}

bool Console::Cmd_SetFlag(int argc, const char **argv) {
	if (argc != 3)
		return true;
	int n = atoi(argv[1]);
	// The second argument is read as a number, and any nonzero one, negative included, sets the
	// flag.
	if (n >= 0 && n <= 255)
		_vm->setFlag(n, atoi(argv[2]) != 0);
	return true;
}

bool Console::Cmd_SetObj(int argc, const char **argv) {
	if (argc != 3)
		return true;
	_vm->setObjectLocation(atoi(argv[1]), atoi(argv[2]));
	return true;
}

} // End of namespace Agi
