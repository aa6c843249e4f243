// The console of the engine: its variables and commands.

#include "engines/klerm/debugger.h"

#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

KlermDebugger::KlermDebugger(KlermEngine *vm) : _vm(vm), _soundsPausedBefore(false) {
	registerVariable("debug_countdown", &_frame_countdown, DVAR_INT);
	registerVariable("klerm_speed", &_vm->_fastMode, DVAR_BYTE);
	registerVariable("klerm_room", &_vm->_currentRoom, DVAR_BYTE);
	registerVariable("klerm_roomresource", &_vm->_roomResource, DVAR_INT);
	registerVariable("klerm_vars", &_vm->_klermVars, DVAR_INTARRAY, _vm->_numVariables);

	registerCommand("continue", this, &KlermDebugger::Cmd_Continue);
	registerCommand("restart", this, &KlermDebugger::Cmd_Restart);
	registerCommand("camera", this, &KlermDebugger::Cmd_Camera);
	registerCommand("room", this, &KlermDebugger::Cmd_Room);
	registerCommand("scripts", this, &KlermDebugger::Cmd_PrintScript);
	registerCommand("loadgame", this, &KlermDebugger::Cmd_LoadGame);
	registerCommand("savegame", this, &KlermDebugger::Cmd_SaveGame);
	registerCommand("show", this, &KlermDebugger::Cmd_Show);
	registerCommand("hide", this, &KlermDebugger::Cmd_Hide);
}

void KlermDebugger::preEnter() {
	_soundsPausedBefore = false;
}

void KlermDebugger::postEnter() {
}

bool KlermDebugger::Cmd_Continue(int argc, const char **argv) {
	return Cmd_Exit(argc, argv);
}

bool KlermDebugger::Cmd_Restart(int, const char **) {
	_vm->restart();
	detach();
	return false;
}

bool KlermDebugger::Cmd_Camera(int, const char **) {
	const CameraData &c = _vm->camera;
	consolePrintf("Camera: cur (%d,%d) - dest (%d,%d) - accel (%d,%d) -- last (%d,%d)\n", c._cur.x, c._cur.y, c._dest.x,
	              c._dest.y, c._accel.x, c._accel.y, c._last.x, c._last.y);
	return true;
}

bool KlermDebugger::Cmd_Room(int argc, const char **argv) {
	if (argc <= 1) {
		consolePrintf("Current room: %d [%d] - use 'room <roomnum>' to switch\n", _vm->_currentRoom, _vm->_roomResource);
		return true;
	}
	const int room = atoi(argv[1]);
	if (room < 0 || room >= _vm->_numRooms) {
		consolePrintf("Room %d is not a room of this game\n", room);
		return true;
	}
	_vm->derefActor(_vm->VAR(_vm->VAR_EGO), "Cmd_Room")->_roomNum = room;
	_vm->_sound->stopAllSounds();
	_vm->startScene(room, 0, 0);
	_vm->_fullRedraw = true;
	return false;
}

bool KlermDebugger::Cmd_PrintScript(int, const char **) {
	consolePrintf("+-----------------------------+\n");
	consolePrintf("|# | num|offs|fzn|sts|where|cycl|\n");
	consolePrintf("+--+----+----+---+---+-----+----+\n");
	for (int i = 0; i < kNumScriptSlots; i++) {
		const ScriptSlot &ss = _vm->vm_slot[i];
		if (ss.number)
			consolePrintf("|%2d|%4d|%04x|%3d|%3d|%5d|%4d|\n", i, ss.number, ss.codeOffset, ss.freezeCount, ss.status,
			              ss.where, ss.cycle);
	}
	consolePrintf("+-----------------------------+\n");
	return true;
}

bool KlermDebugger::Cmd_LoadGame(int argc, const char **argv) {
	if (argc <= 1) {
		consolePrintf("Syntax: loadgame <slotnum>\n");
		return true;
	}
	_vm->requestLoad(atoi(argv[1]));
	detach();
	return false;
}

bool KlermDebugger::Cmd_SaveGame(int argc, const char **argv) {
	if (argc <= 2) {
		consolePrintf("Syntax: savegame <slotnum> <name>\n");
		return true;
	}
	_vm->requestSave(atoi(argv[1]), argv[2]);
	return true;
}

bool KlermDebugger::Cmd_Show(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Syntax: show <parameter>\n");
		return true;
	}
	if (!strcmp(argv[1], "hex")) {
		_vm->_scriptHexDump = true;
		consolePrintf("Script hex dumping on\n");
	} else if (!strncmp(argv[1], "sta", 3)) {
		_vm->_stackTracing = true;
		consolePrintf("Stack tracing on\n");
	} else {
		consolePrintf("Unknown show parameter '%s'\nParameters are 'hex' for hex dumping and 'sta' for stack tracing\n",
		              argv[1]);
	}
	return true;
}

bool KlermDebugger::Cmd_Hide(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Syntax: hide <parameter>\n");
		return true;
	}
	if (!strcmp(argv[1], "hex")) {
		_vm->_scriptHexDump = false;
		consolePrintf("Script hex dumping off\n");
	} else if (!strncmp(argv[1], "sta", 3)) {
		_vm->_stackTracing = false;
		consolePrintf("Stack tracing off\n");
	} else {
		consolePrintf("Unknown hide parameter '%s'\nParameters are 'hex' to turn off hex dumping and 'sta' to turn off "
		              "stack tracing\n",
		              argv[1]);
	}
	return true;
}

} // End of namespace Klerm
