/*
 * Runs the engine's console commands, which look into the running game and change it through the
 * logic, graphics, sound and resource objects. The constructor ties each command word to a
 * handler; a handler gets that word back as argv[0] and its parameters after it. Returning true
 * keeps the console open for another command, false closes it and lets the game go on. The one
 * thing the console itself keeps is _flags, which the game reads through flags().
 */
#include "engines/queen/debug.h"

#include "engines/queen/graphics.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"

#include <stdlib.h>
#include <string.h>

namespace Queen {

Debugger::Debugger(QueenEngine *vm) : _vm(vm), _flags(0) {
	registerCommand("areas", this, &Debugger::Cmd_Areas);
	registerCommand("asm", this, &Debugger::Cmd_Asm);
	registerCommand("bob", this, &Debugger::Cmd_Bob);
	registerCommand("bobs", this, &Debugger::Cmd_PrintBobs);
	registerCommand("gs", this, &Debugger::Cmd_GameState);
	registerCommand("info", this, &Debugger::Cmd_Info);
	registerCommand("items", this, &Debugger::Cmd_Items);
	registerCommand("room", this, &Debugger::Cmd_Room);
	registerCommand("song", this, &Debugger::Cmd_Song);
}

Debugger::~Debugger() {
}

void Debugger::preEnter() {
}

void Debugger::postEnter() {
	_vm->graphics()->buildPointer();
}

bool Debugger::Cmd_Areas(int argc, const char **argv) {
	// Each call flips bit 0 alone, so the command is its own off switch and leaves other bits as
	// they are.
	_flags ^= 1;
	consolePrintf("Room areas display %s\n", (_flags & 1) ? "on" : "off");
	return true;
}

bool Debugger::Cmd_Asm(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Usage: %s smnum\n", argv[0]);
		return true;
	}
	_vm->logic()->runSpecialMove((uint16)atoi(argv[1]));
	// The move has already run here; closing the console lets the game go on with what it changed.
	return false;
}

bool Debugger::Cmd_Bob(int argc, const char **argv) {
	if (argc < 3) {
		consolePrintf("Usage: %s bobnum command parameter\n", argv[0]);
		return true;
	}
	// atoi turns a word that is no number into 0, so a mistyped bob number addresses bob 0.
	const int bobNum = atoi(argv[1]);
	if (bobNum < 0 || bobNum >= MAX_BOBS_NUMBER) {
		consolePrintf("Bob %d is out of range (range: 0 - %d)\n", bobNum, MAX_BOBS_NUMBER);
		return true;
	}
	// A missing parameter counts as 0: "bob 5 x" moves bob 5 to x 0. The toggle command ignores
	// it.
	const int param = argc > 3 ? atoi(argv[3]) : 0;
	Bob *bob = _vm->graphics()->bob(bobNum);
	if (!strcmp(argv[2], "toggle")) {
		bob->active = !bob->active;
		consolePrintf("bob[%d].active = %d\n", bobNum, bob->active);
	} else if (!strcmp(argv[2], "x")) {
		bob->x = param;
		consolePrintf("bob[%d].x = %d\n", bobNum, bob->x);
	} else if (!strcmp(argv[2], "y")) {
		bob->y = param;
		consolePrintf("bob[%d].y = %d\n", bobNum, bob->y);
	} else if (!strcmp(argv[2], "frame")) {
		bob->frameNum = param;
		consolePrintf("bob[%d].frameNum = %d\n", bobNum, bob->frameNum);
	} else if (!strcmp(argv[2], "speed")) {
		bob->speed = param;
		consolePrintf("bob[%d].speed = %d\n", bobNum, bob->speed);
	} else {
		consolePrintf("Unknown bob command '%s'\n", argv[2]);
	}
	return true;
}

bool Debugger::Cmd_PrintBobs(int argc, const char **argv) {
	const char *const border = "+--------------------------------+\n";
	consolePrintf("%s", border);
	consolePrintf("|# |  x|  y|f|scl|frm|a|m| ex| ey|\n");
	consolePrintf("+--+---+---+-+---+---+-+-+---+---+\n");
	for (int i = 0; i < MAX_BOBS_NUMBER; ++i) {
		const Bob *b = _vm->graphics()->bob(i);
		// Inactive bobs are left out, so a gap in the numbers means a switched-off bob.
		if (!b->active)
			continue;
		consolePrintf("|%2d|%3d|%3d|%1d|%3d|%3d|%1d|%1d|%3d|%3d|\n", i, b->x, b->y, b->xflip, b->scale, b->frameNum,
			b->animating, b->moving, b->endx, b->endy);
	}
	consolePrintf("%s", border);
	return true;
}

bool Debugger::Cmd_GameState(int argc, const char **argv) {
	if (argc != 2 && argc != 3) {
		consolePrintf("Usage: %s slotnum value\n", argv[0]);
		return true;
	}
	const int slot = atoi(argv[1]);
	if (slot < 0 || slot >= GAME_STATE_COUNT) {
		consolePrintf("Slot %d is out of range (range: 0 - %d)\n", slot, GAME_STATE_COUNT - 1);
		return true;
	}
	consolePrintf("GAMESTATE[%d] ", slot);
	if (argc == 2) {
		consolePrintf("is %d\n", _vm->logic()->gameState(slot));
	} else {
		consolePrintf("was %d ", _vm->logic()->gameState(slot));
		// The value is cut to 16 bits, so 40000 is stored as -25536. The line printed next reads
		// the slot again and thus shows what was really kept.
		_vm->logic()->gameState(slot, (int16)atoi(argv[2]));
		consolePrintf("now %d\n", _vm->logic()->gameState(slot));
	}
	return true;
}

bool Debugger::Cmd_Info(int argc, const char **argv) {
	consolePrintf("Version: %s\n", _vm->resource()->getJASVersion());
	consolePrintf("Audio compression: %d\n", _vm->resource()->getCompression());
	return true;
}

bool Debugger::Cmd_Items(int argc, const char **argv) {
	Logic *logic = _vm->logic();
	for (int i = 1; i <= logic->numItems(); ++i) {
		ItemData *item = logic->itemData(i);
		// A negative name marks an item as disabled and its absolute value is the real name. Items
		// already enabled are skipped, since negating them would disable them. Item numbers start
		// at 1.
		if (item->name < 0)
			item->name = -item->name;
	}
	consolePrintf("Enabled all inventory items\n");
	return true;
}

bool Debugger::Cmd_Room(int argc, const char **argv) {
	Logic *logic = _vm->logic();
	if (argc == 2) {
		const int room = atoi(argv[1]);
		// Rooms count from 1, so a word that atoi reads as 0 is refused here too.
		if (room < 1 || room > logic->numRooms()) {
			consolePrintf("Room %d is out of range (range: 1 - %d)\n", room, logic->numRooms());
			return true;
		}
		logic->joePos(0, 0);
		logic->newRoom(room);
		logic->entryObj(logic->roomData(room) + 1);
		// False closes the console, so the game can go on into the new room.
		return false;
	}
	// Before the first room is entered there is no room to name.
	const uint16 current = logic->currentRoom();
	const char *name = (current >= 1 && current <= logic->numRooms()) ? logic->roomNameText(current).c_str() : "";
	consolePrintf("Current room: %d (%s), use '%s <roomnum>' to switch\n", current, name, argv[0]);
	return true;
}

bool Debugger::Cmd_Song(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Usage: %s songnum\n", argv[0]);
		return true;
	}
	const int16 song = (int16)atoi(argv[1]);
	_vm->sound()->playSong(song);
	consolePrintf("Playing song %d\n", song);
	return true;
}

} // End of namespace Queen
