/*
 * Runs a modal text console over a game and carries out the lines typed there. attach() arms a
 * countdown, onFrame() brings it to zero and enters the console, and control stays in the dialog's
 * loop until it closes. Each typed line comes back through a static callback to
 * parseCommandLine(), which tries the command table first and then the variable table. Both tables
 * are fixed arrays, filled by registration and searched in that order. An exit request is just a
 * flag, acted on once the dialog has returned.
 */
#include "gui/debugger.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/str.h"
#include "common/system.h"
#include "gui/console.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace GUI {

// The platform feature that shows an on-screen keyboard.
static const OSystem::Feature kVirtualKeyboardFeature = (OSystem::Feature)2;

// The built-in commands are registered before a derived class's constructor body runs, so they
// come first in the table. runCommand() takes the first equal name, so a later command called
// "help" would not be reached through it.
Debugger::Debugger()
	: _frame_countdown(0), _detach_now(false), _dvar_count(0), _dcmd_count(0), _isAttached(false), _errStr(0),
	  _firstTime(true), _debuggerDialog(0) {
	memset(_dvars, 0, sizeof(_dvars));
	memset(_dcmds, 0, sizeof(_dcmds));

	registerCommand("exit", this, &Debugger::Cmd_Exit);
	registerCommand("quit", this, &Debugger::Cmd_Exit);
	registerCommand("help", this, &Debugger::Cmd_Help);
	registerCommand("debugflag_list", this, &Debugger::Cmd_DebugFlagsList);
	registerCommand("debugflag_enable", this, &Debugger::Cmd_DebugFlagEnable);
	registerCommand("debugflag_disable", this, &Debugger::Cmd_DebugFlagDisable);
}

// The table owns its handlers: registerCommand() takes over the pointer, so one handler object
// must not be registered under two names. Variables are not freed, as the table holds plain
// pointers to storage owned elsewhere.
Debugger::~Debugger() {
	for (int i = 0; i < _dcmd_count; i++) {
		delete _dcmds[i].debuglet;
		_dcmds[i].debuglet = 0;
	}
	delete[] _errStr;
	delete _debuggerDialog;
}

ConsoleDialog *Debugger::console() {
	// Made on first use: an engine makes its debugger before its screen and
	// the GUI exist.
	if (!_debuggerDialog) {
		_debuggerDialog = new ConsoleDialog(1.0f, 0.67f);
		// The console hands this pointer back as refCon, which is how the static callbacks find
		// their debugger.
		_debuggerDialog->setInputCallback(debuggerInputCallback, this);
		_debuggerDialog->setCompletionCallback(debuggerCompletionCallback, this);
	}
	return _debuggerDialog;
}

int Debugger::consolePrintf(const char *format, ...) {
	va_list argptr;
	va_start(argptr, format);
	const int count = console()->vprintf(format, argptr);
	va_end(argptr);
	return count;
}

// Only prepares the entry; the console opens from onFrame(). The message is copied, so the caller
// may free its own string after the call.
void Debugger::attach(const char *entry) {
	g_system->setFeatureState(kVirtualKeyboardFeature, true);

	// An attach without a message of its own leaves a pending one to be
	// shown at the next entry.
	if (entry) {
		delete[] _errStr;
		const size_t len = strlen(entry);
		_errStr = new char[len + 1];
		memcpy(_errStr, entry, len + 1);
	}

	_detach_now = false;
	_isAttached = true;
	// One means the next onFrame() call counts down to zero and enters.
	_frame_countdown = 1;
}

void Debugger::detach() {
	g_system->setFeatureState(kVirtualKeyboardFeature, false);
	_detach_now = false;
	_isAttached = false;
}

// Zero is the resting state, so frames without a pending attach cost one comparison.
void Debugger::onFrame() {
	if (_frame_countdown == 0)
		return;
	--_frame_countdown;
	if (!_frame_countdown) {
		preEnter();
		// Blocks until the console closes. Detaching waits until after postEnter(), so that hook
		// still sees isAttached() as true.
		enter();
		postEnter();
		if (_detach_now)
			detach();
	}
}

void Debugger::enter() {
	ConsoleDialog *dialog = console();
	if (_firstTime) {
		consolePrintf("Debugger started, type 'exit' to return to the game.\n");
		consolePrintf("Type 'help' to see a little list of commands and variables.\n");
		_firstTime = false;
	}

	// The message is freed and cleared once printed, so a later entry does not show it again.
	if (_errStr) {
		consolePrintf("ERROR: %s\n\n", _errStr);
		delete[] _errStr;
		_errStr = 0;
	}

	dialog->runModal();
}

// Names must match exactly, including case. result is written only when a command is found, so the
// caller has to preset it.
bool Debugger::runCommand(int argc, const char **argv, bool &result) {
	for (int i = 0; i < _dcmd_count; ++i) {
		if (!strcmp(_dcmds[i].name, argv[0])) {
			Debuglet *debuglet = _dcmds[i].debuglet;
			assert(debuglet);
			result = debuglet->invoke(argc, argv);
			return true;
		}
	}
	return false;
}

// Lines are tried as a command, then as a variable, which is printed when it stands alone and set
// when a value follows. Only a command handler can ask for the console to close; the other paths
// answer true.
bool Debugger::parseCommandLine(const char *inputOrig) {
	const char *param[kMaxWords];

	// Split a copy at single blanks; the words point into it.
	const size_t len = strlen(inputOrig);
	char *input = new char[len + 1];
	memcpy(input, inputOrig, len + 1);

	int num_params = 0;
	param[num_params++] = input;
	for (char *p = input; *p; ++p) {
		if (*p != ' ')
			continue;
		*p = '\0';
		// A run of blanks or a trailing blank starts no word: "a  b " yields "a" and "b", since
		// only the blank directly before "b" passes this test.
		if (p[1] == '\0' || p[1] == ' ')
			continue;
		// Words beyond the table's size are dropped. Their blanks are still overwritten, so the
		// last stored word ends where it should.
		if (num_params < kMaxWords)
			param[num_params++] = p + 1;
	}
	// A line that starts with blanks has an empty first word only when
	// nothing follows; otherwise its first word is the first non-empty one.
	if (num_params > 1 && param[0][0] == '\0') {
		// For " go 1" the table holds "", "go" and "1"; shifting it down makes "go" the command
		// name and leaves two words.
		for (int i = 1; i < num_params; ++i)
			param[i - 1] = param[i];
		num_params--;
	}

	bool result = true;
	if (runCommand(num_params, param, result)) {
		delete[] input;
		return result;
	}

	for (int i = 0; i < _dvar_count; i++) {
		const DVar &var = _dvars[i];
		// Only the registered name's length is compared, so that "arr[3]" finds the variable
		// "arr". The first entry that matches is used and ends the search.
		if (strncmp(var.name, param[0], strlen(var.name)) != 0)
			continue;

		if (num_params > 1) {
			// A string variable can be printed but not set: with a value it reaches the default
			// branch and keeps its contents.
			switch (var.type) {
			case DVAR_BYTE:
				*(byte *)var.variable = atoi(param[1]);
				consolePrintf("byte%s = %d\n", param[0], *(byte *)var.variable);
				break;
			case DVAR_INT:
				*(int32 *)var.variable = atoi(param[1]);
				consolePrintf("(int)%s = %d\n", param[0], *(int32 *)var.variable);
				break;
			case DVAR_INTARRAY: {
				const char *chr = strchr(param[0], '[');
				if (!chr) {
					consolePrintf("You must access this array as %s[element]\n", param[0]);
				} else {
					// atoi() stops at the closing bracket, so "arr[3]" gives 3. With optional at
					// 10, elements 0 to 9 are accepted.
					const int element = atoi(chr + 1);
					// An array is registered by the address of the pointer to it, not by the
					// address of its first element. The pointer is read at each access, so the
					// array may be reallocated after registration.
					int32 *var_array = *(int32 **)var.variable;
					if (element < 0 || element >= var.optional) {
						consolePrintf("%s is out of range (array is %d elements big)\n", param[0], var.optional);
					} else {
						var_array[element] = atoi(param[1]);
						consolePrintf("(int)%s = %d\n", param[0], var_array[element]);
					}
				}
				break;
			}
			default:
				consolePrintf("Failed to set variable %s to %s - unknown type\n", var.name, param[1]);
				break;
			}
		} else {
			switch (var.type) {
			case DVAR_BYTE:
				consolePrintf("(byte)%s = %d\n", param[0], *(const byte *)var.variable);
				break;
			case DVAR_INT:
				consolePrintf("(int)%s = %d\n", param[0], *(const int32 *)var.variable);
				break;
			case DVAR_INTARRAY: {
				const char *chr = strchr(param[0], '[');
				if (!chr) {
					consolePrintf("You must access this array as %s[element]\n", param[0]);
				} else {
					const int element = atoi(chr + 1);
					const int32 *var_array = *(const int32 *const *)var.variable;
					if (element < 0 || element >= var.optional)
						consolePrintf("%s is out of range (array is %d elements big)\n", param[0], var.optional);
					else
						consolePrintf("(int)%s = %d\n", param[0], var_array[element]);
				}
				break;
			}
			case DVAR_STRING:
				consolePrintf("(string)%s = %s\n", param[0], ((const Common::String *)var.variable)->c_str());
				break;
			default:
				consolePrintf("%s = (unknown type)\n", param[0]);
				break;
			}
		}

		// The words in param point into this copy, so it can be freed only after the last message
		// that prints them.
		delete[] input;
		return true;
	}

	consolePrintf("Unknown command or variable\n");
	delete[] input;
	return true;
}

// Finds the longest text shared by all command names that begin with the input. With only the
// built-in names, "de" first gives "bugflag_list" and is then cut to the 8 characters "bugflag_".
// On failure completion stays null, so there is nothing to free.
bool Debugger::completeCommand(const char *input, char *&completion) {
	const size_t inputlen = strlen(input);
	completion = 0;

	// Only the command name is completed; a blank means that arguments have begun.
	if (strchr(input, ' '))
		return false;

	const char *match = 0;
	size_t matchlen = 0;
	for (int i = 0; i < _dcmd_count; i++) {
		const char *name = _dcmds[i].name;
		if (strncmp(name, input, inputlen) != 0)
			continue;
		if (strlen(name) == inputlen) {
			// Typed in full: nothing to complete.
			match = 0;
			break;
		}
		const char *rest = name + inputlen;
		if (!match) {
			match = rest;
			matchlen = strlen(rest);
		} else {
			size_t common = 0;
			// No length check on rest is needed: its terminating zero differs from any character
			// still inside match.
			while (common < matchlen && rest[common] == match[common])
				common++;
			matchlen = common;
			// The candidates part at the very next character, as "exit" and "quit" do for an empty
			// input, so there is nothing to add.
			if (matchlen == 0) {
				match = 0;
				break;
			}
		}
	}

	if (!match || matchlen == 0)
		return false;

	// match points into a longer name in the table, so only the shared part is copied and then
	// terminated.
	completion = new char[matchlen + 1];
	memcpy(completion, match, matchlen);
	completion[matchlen] = '\0';
	return true;
}

void Debugger::registerCommand(const char *name, Debuglet *debuglet) {
	assert(_dcmd_count < ARRAYSIZE(_dcmds));
	strncpy(_dcmds[_dcmd_count].name, name, kMaxNameLength);
	// strncpy() adds no terminator when the name fills the field. A longer name is cut to 31
	// characters, and the cut form is what has to be typed.
	_dcmds[_dcmd_count].name[kMaxNameLength] = '\0';
	_dcmds[_dcmd_count].debuglet = debuglet;
	_dcmd_count++;
}

// The storage behind pointer must stay valid as long as the debugger can be used. optional is read
// only for arrays, as their element count.
void Debugger::registerVariable(const char *name, void *pointer, int type, int optional) {
	assert(_dvar_count < ARRAYSIZE(_dvars));
	strncpy(_dvars[_dvar_count].name, name, kMaxNameLength);
	_dvars[_dvar_count].name[kMaxNameLength] = '\0';
	_dvars[_dvar_count].variable = pointer;
	_dvars[_dvar_count].type = type;
	_dvars[_dvar_count].optional = optional;
	_dvar_count++;
}

// False closes the console; the flag makes onFrame() detach afterwards.
bool Debugger::Cmd_Exit(int argc, const char **argv) {
	_detach_now = true;
	return false;
}

// The length counts the trailing blank: at width 40 and column 35, a five-letter name needs 6 and
// moves to a new line. The caller keeps column and must set it to 0 at the start of a line.
void Debugger::printWrapped(const char *name, int &column) {
	const int width = console()->getCharsPerLine();
	const int length = strlen(name) + 1;
	// The test for column 0 keeps a name wider than the console from producing an empty line
	// first.
	if (column > 0 && column + length > width) {
		consolePrintf("\n");
		column = 0;
	}
	consolePrintf("%s ", name);
	column += length;
}

bool Debugger::Cmd_Help(int argc, const char **argv) {
	int column = 0;
	consolePrintf("Commands are:\n");
	for (int i = 0; i < _dcmd_count; i++)
		printWrapped(_dcmds[i].name, column);
	consolePrintf("\n");

	if (_dvar_count > 0) {
		column = 0;
		consolePrintf("\n");
		consolePrintf("Variables are:\n");
		for (int i = 0; i < _dvar_count; i++)
			printWrapped(_dvars[i].name, column);
		consolePrintf("\n");
	}
	return true;
}

bool Debugger::Cmd_DebugFlagsList(int argc, const char **argv) {
	const Common::Array<Common::EngineDebugLevel> &levels = Common::listEngineDebugLevels();
	consolePrintf("Engine debug levels:\n");
	consolePrintf("--------------------\n");
	if (levels.empty()) {
		consolePrintf("No engine debug levels\n");
		return true;
	}
	for (uint i = 0; i < levels.size(); ++i)
		consolePrintf("'%s' - Description: %s\n", levels[i].option.c_str(), levels[i].description.c_str());
	consolePrintf("\n");
	return true;
}

bool Debugger::switchDebugFlag(int argc, const char **argv, bool enable) {
	const char *verb = enable ? "enable" : "disable";
	// argv[1] may be read only when there are at least two words. Failures are reported as text,
	// and the console stays open in each case.
	if (argc < 2) {
		consolePrintf("debugflag_%s <flag>\n", verb);
	} else if (enable ? Common::enableEngineDebugLevel(argv[1]) : Common::disableEngineDebugLevel(argv[1])) {
		consolePrintf("%s debug flag '%s'\n", enable ? "Enabled" : "Disabled", argv[1]);
	} else {
		consolePrintf("Failed to %s debug flag '%s'\n", verb, argv[1]);
	}
	return true;
}

bool Debugger::Cmd_DebugFlagEnable(int argc, const char **argv) {
	return switchDebugFlag(argc, argv, true);
}

bool Debugger::Cmd_DebugFlagDisable(int argc, const char **argv) {
	return switchDebugFlag(argc, argv, false);
}

bool Debugger::debuggerInputCallback(ConsoleDialog *console, const char *input, void *refCon) {
	return static_cast<Debugger *>(refCon)->parseCommandLine(input);
}

bool Debugger::debuggerCompletionCallback(ConsoleDialog *console, const char *input, char *&completion, void *refCon) {
	return static_cast<Debugger *>(refCon)->completeCommand(input, completion);
}

} // End of namespace GUI
