/*
 * Gives testers a console for jumping between rooms, reading and flipping game flags, inspecting
 * and setting timers, and putting an item on the mouse cursor. The constructor binds command words
 * to handlers; a handler gets the split command line with the command word in argv[0], converts
 * its numbers with atoi and acts on the engine through _vm. Returning true keeps the console open
 * for the next command, while entering a room returns false because the game has to run again to
 * show it.
 */
#include "engines/kyra/debugger.h"

#include "common/system.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"

#include <stdlib.h>

namespace Kyra {

namespace {

enum {
	kGameFlagCount = 552,
	// The error text in cmd_giveItem() spells this limit out as 106, so the two have to change
	// together.
	kLastGiveableItem = 106
};

// Facing into a room by the first exit it has: north, east, south, west.
const int kFacingByExit[4] = { 3, 4, 1, 2 };

} // End of anonymous namespace

Debugger::Debugger(KyraEngine *vm) : GUI::Debugger(), _vm(vm) {
	// Cmd_Exit is inherited, so its member pointer has the base class's type and is wrapped for
	// GUI::Debugger; the other handlers are members of this class.
	registerCommand("continue", new DelegateDebuglet<GUI::Debugger>(this, &Debugger::Cmd_Exit));
	registerCommand("enter", this, &Debugger::cmd_enterRoom);
	registerCommand("rooms", this, &Debugger::cmd_listRooms);
	registerCommand("flags", this, &Debugger::cmd_listFlags);
	registerCommand("toggleflag", this, &Debugger::cmd_toggleFlag);
	registerCommand("queryflag", this, &Debugger::cmd_queryFlag);
	registerCommand("timers", this, &Debugger::cmd_listTimers);
	registerCommand("settimercountdown", this, &Debugger::cmd_setTimerCountdown);
	registerCommand("give", this, &Debugger::cmd_giveItem);
}

// Without a direction argument the facing comes from the first existing exit. If the north exit is
// 0xFFFF and the east one leads somewhere, i is 1 and the direction 4; a room without exits keeps
// 0.
bool Debugger::cmd_enterRoom(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: room <roomnum> <direction>\n");
		return true;
	}
	int roomCount = 0;
	const Room *rooms = _vm->roomTable(roomCount);
	const int room = atoi(argv[1]);
	// atoi yields 0 for text that is no number, so such an argument passes this test as room 0.
	if (room < 0 || room >= roomCount) {
		consolePrintf("room number must be any value between (including) 0 and %d\n", roomCount - 1);
		return true;
	}
	int direction = 0;
	if (argc > 2) {
		direction = atoi(argv[2]) & 0xFF;
	} else {
		const uint16 exits[4] = { rooms[room].northExit, rooms[room].eastExit, rooms[room].southExit, rooms[room].westExit };
		for (int i = 0; i < 4; ++i) {
			if (exits[i] != 0xFFFF) {
				direction = kFacingByExit[i];
				break;
			}
		}
	}
	_vm->system()->hideOverlay();
	_vm->character(0).facing = (uint8)direction;
	_vm->enterNewScene(room, direction, 0, 0, 1);
	// Makes the base class's console loop let go, so that the game continues in the new scene.
	_detach_now = true;
	_vm->screen()->resetMouseLockCount();
	return false;
}

bool Debugger::cmd_listRooms(int argc, const char **argv) {
	(void)argc;
	(void)argv;
	int roomCount = 0;
	// Called for the count it fills in; the names come from roomName().
	_vm->roomTable(roomCount);
	for (int i = 0; i < roomCount; ++i) {
		consolePrintf("%-3i: %-10s", i, _vm->roomName(i));
		if (!(i % 8))
			consolePrintf("\n");
	}
	consolePrintf("\n");
	consolePrintf("Current room: %i\n", _vm->currentRoom());
	return true;
}

bool Debugger::cmd_listFlags(int argc, const char **argv) {
	(void)argc;
	(void)argv;
	for (int i = 0; i < kGameFlagCount; ++i) {
		consolePrintf("(%-3i): %-5i", i, _vm->queryGameFlag(i));
		if (!(i % 10))
			consolePrintf("\n");
	}
	consolePrintf("\n");
	return true;
}

bool Debugger::cmd_toggleFlag(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: toggleflag <flag>\n");
		return true;
	}
	const int flag = atoi(argv[1]);
	if (_vm->queryGameFlag(flag))
		_vm->resetGameFlag(flag);
	else
		_vm->setGameFlag(flag);
	// The flag is queried again, so the line reports what the engine now holds rather than what
	// was asked for.
	consolePrintf("Flag %i is now %i\n", flag, _vm->queryGameFlag(flag));
	return true;
}

bool Debugger::cmd_queryFlag(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: queryflag <flag>\n");
		return true;
	}
	const int flag = atoi(argv[1]);
	consolePrintf("Flag %i is %i\n", flag, _vm->queryGameFlag(flag));
	return true;
}

bool Debugger::cmd_listTimers(int argc, const char **argv) {
	(void)argc;
	(void)argv;
	for (int i = 0; i < kTimerCount; ++i) {
		const TimerState &t = _vm->timer(i);
		consolePrintf("Timer %-2i: Active: %-3s Countdown: %-6i\n", i, t.active ? "Yes" : "No", t.countdown);
	}
	return true;
}

bool Debugger::cmd_setTimerCountdown(int argc, const char **argv) {
	if (argc < 3) {
		consolePrintf("Syntax: settimercountdown <timer> <countdown>\n");
		return true;
	}
	// Only the low byte counts: 256 addresses timer 0.
	const int timer = atoi(argv[1]) & 0xFF;
	_vm->setTimerCountdown(timer, atoi(argv[2]));
	// A timer the game does not have reports nothing stored.
	consolePrintf("Timer %i now has countdown %i\n", timer, timer < kTimerCount ? _vm->timer(timer).countdown : 0);
	return true;
}

bool Debugger::cmd_giveItem(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Syntax: give <itemid>\n");
		return true;
	}
	const int item = atoi(argv[1]);
	if (item < -1 || item > kLastGiveableItem) {
		consolePrintf("itemid must be any value between (including) -1 and 106\n");
		return true;
	}
	_vm->setMouseItem(item);
	// The inventory and amulet callbacks read _mouseItem to learn what is carried, with -1 for an
	// empty hand, so it has to agree with the cursor set above. The accepted range of -1 to 106
	// fits an int8.
	_vm->_mouseItem = (int8)item;
	return true;
}

} // End of namespace Kyra
