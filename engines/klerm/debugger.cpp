// The console of the engine: its variables and commands, and the engine's
// channel debug output.

#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse_digi/dimuse.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/boxes.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/sound.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Channel output is cut at this length.
const int kMessageBufferSize = 1024;
// At this debug level every channel prints.
const int kAllChannelsLevel = 9;
// The colour a walk box is drawn in.
const byte kBoxColor = 13;
// Class number that the object command's pickup sets on the object it moves to the inventory.
const uint32 kUntouchable = 32;
// Ends one box's row in the matrix of games above version 2; Cmd_PrintBoxMatrix steps over it to
// reach the next row.
const byte kMatrixEnd = 0xFF;

// The command word and its arguments: argv[1] is the first argument.
int numberArgument(int argc, const char **argv, int i) {
	// An argument left out reads as 0, and so does text that is no number, because atoi returns 0
	// for it. "actor 3 x" therefore moves actor 3 to x = 0.
	return i < argc ? atoi(argv[i]) : 0;
}

} // End of anonymous namespace

void debugChannelMessage(uint32 channelMask, const char *format, ...) {
	// One shared bit between the mask and the enabled channels is enough to print. The test comes
	// before any formatting, so a silent channel costs little.
	if (!(channelMask & Common::getEnabledEngineDebugLevels()) && gDebugLevel < kAllChannelsLevel)
		return;
	char buf[kMessageBufferSize];
	va_list va;
	va_start(va, format);
	// vsnprintf writes at most 1023 characters and the closing zero, so a longer message loses its
	// tail and does not overrun buf.
	vsnprintf(buf, sizeof(buf), format, va);
	va_end(va);
	// The finished text goes through "%s" because it may itself hold percent signs, which would
	// otherwise be read as format directives with no arguments behind them.
	debug("%s", buf);
}

KlermDebugger::KlermDebugger(KlermEngine *vm) : _vm(vm), _soundsPausedBefore(false) {
	// The console keeps these addresses and reads or writes the engine's fields through them, so
	// the type tag must match the width of the field: a DVAR_INT on a byte field would touch its
	// neighbours. The fields must outlive the console.
	registerVariable("debug_countdown", &_frame_countdown, DVAR_INT);
	registerVariable("klerm_speed", &_vm->_fastMode, DVAR_BYTE);
	registerVariable("klerm_room", &_vm->_currentRoom, DVAR_BYTE);
	registerVariable("klerm_roomresource", &_vm->_roomResource, DVAR_INT);
	// The address of the array pointer is passed together with the element count. The count is
	// read here, so the engine must have set _numVariables before it builds the console.
	registerVariable("klerm_vars", &_vm->_klermVars, DVAR_INTARRAY, _vm->_numVariables);

	// Handlers return true to keep the console open for another command and false to close it and
	// let the game run on.
	registerCommand("continue", this, &KlermDebugger::Cmd_Continue);
	registerCommand("restart", this, &KlermDebugger::Cmd_Restart);
	registerCommand("actor", this, &KlermDebugger::Cmd_Actor);
	registerCommand("actors", this, &KlermDebugger::Cmd_PrintActor);
	registerCommand("box", this, &KlermDebugger::Cmd_PrintBox);
	registerCommand("matrix", this, &KlermDebugger::Cmd_PrintBoxMatrix);
	registerCommand("camera", this, &KlermDebugger::Cmd_Camera);
	registerCommand("room", this, &KlermDebugger::Cmd_Room);
	registerCommand("objects", this, &KlermDebugger::Cmd_PrintObjects);
	registerCommand("object", this, &KlermDebugger::Cmd_Object);
	// "script" and "scr" share one handler, so a change to Cmd_Script shows under both words.
	registerCommand("script", this, &KlermDebugger::Cmd_Script);
	registerCommand("scr", this, &KlermDebugger::Cmd_Script);
	registerCommand("scripts", this, &KlermDebugger::Cmd_PrintScript);
	registerCommand("importres", this, &KlermDebugger::Cmd_ImportRes);
	registerCommand("loadgame", this, &KlermDebugger::Cmd_LoadGame);
	registerCommand("savegame", this, &KlermDebugger::Cmd_SaveGame);
	registerCommand("level", this, &KlermDebugger::Cmd_DebugLevel);
	registerCommand("debug", this, &KlermDebugger::Cmd_Debug);
	registerCommand("show", this, &KlermDebugger::Cmd_Show);
	registerCommand("hide", this, &KlermDebugger::Cmd_Hide);
	registerCommand("imuse", this, &KlermDebugger::Cmd_IMuse);
}

void KlermDebugger::preEnter() {
	// The state must be read before the pause on the next line, which would otherwise be what
	// postEnter restores.
	_soundsPausedBefore = _vm->_sound->_paused;
	_vm->_sound->pauseSounds(true);
}

void KlermDebugger::postEnter() {
	// Restores the earlier state instead of simply resuming, so sound that was already paused when
	// the console opened stays paused.
	_vm->_sound->pauseSounds(_soundsPausedBefore);
}

bool KlermDebugger::Cmd_Continue(int argc, const char **argv) {
	// Hands over to the base class's exit command, so both words close the console in the same
	// way.
	return Cmd_Exit(argc, argv);
}

bool KlermDebugger::Cmd_Restart(int, const char **) {
	_vm->restart();
	// The restart is asked for first; detaching and returning false then close the console.
	detach();
	return false;
}

bool KlermDebugger::Cmd_Actor(int argc, const char **argv) {
	// The actor number and the command word are both required, since argv[2] is read below. The
	// parameters after them are optional.
	if (argc < 3) {
		consolePrintf("Syntax: actor <actornum> <command> <parameter>\n");
		return true;
	}
	const int actnum = atoi(argv[1]);
	// Must come before derefActor and before the number is used as an index. Actor 0 is refused as
	// well, as is text, which atoi turns into 0.
	if (actnum < 1 || actnum >= _vm->_numActors) {
		consolePrintf("Actor %d is out of range (range: 1 - %d)\n", actnum, _vm->_numActors);
		return true;
	}
	Actor *a = _vm->derefActor(actnum, "Cmd_Actor");
	const int value = numberArgument(argc, argv, 3);
	const int value2 = numberArgument(argc, argv, 4);
	const char *command = argv[2];

	if (!strcmp(command, "animvar")) {
		// A typing slip in the console does not end the game.
		if (value < 0 || value >= kNumAnimVariables) {
			consolePrintf("Animation variable %d is out of range (range: 0 - %d)\n", value, kNumAnimVariables - 1);
			return true;
		}
		// The cast keeps the low 16 bits: typing -1 stores 65535.
		a->_animVar[value] = (uint16)value2;
		consolePrintf("Actor[%d].animVar[%d] = %d\n", actnum, value, a->_animVar[value]);
	} else if (!strcmp(command, "anim")) {
		a->animateActor(value);
		consolePrintf("Actor[%d].animateActor(%d)\n", actnum, value);
	} else if (!strcmp(command, "ignoreboxes")) {
		// A positive number switches the flag on; 0, a negative number or no number switches it
		// off.
		a->_ignoreBoxes = value > 0;
		consolePrintf("Actor[%d].ignoreBoxes = %d\n", actnum, a->_ignoreBoxes);
	} else if (!strcmp(command, "x")) {
		// Goes through putActor with the other coordinate and the room unchanged, instead of
		// writing _position. The line printed afterwards reads the position back, so it shows
		// where the actor ended up.
		a->putActor(value, a->_position.y, a->_roomNum);
		consolePrintf("Actor[%d].x = %d\n", actnum, a->_position.x);
		_vm->_fullRedraw = true;
	} else if (!strcmp(command, "y")) {
		a->putActor(a->_position.x, value, a->_roomNum);
		consolePrintf("Actor[%d].y = %d\n", actnum, a->_position.y);
		_vm->_fullRedraw = true;
	} else if (!strcmp(command, "_elevation")) {
		// The actor is flagged for redrawing only if the elevation really changes, while the full
		// redraw below is requested either way.
		if (a->_elevation != value) {
			a->_elevation = value;
			a->_redrawNeeded = true;
		}
		consolePrintf("Actor[%d]._elevation = %d\n", actnum, a->_elevation);
		_vm->_fullRedraw = true;
	} else if (!strcmp(command, "costume")) {
		// Checked before setActorCostume, so a number outside the costume range leaves the actor
		// as it was.
		if (value < 0 || value >= _vm->_numCostumes) {
			consolePrintf("Costume not changed as %d exceeds max of %d\n", value, _vm->_numCostumes);
		} else {
			a->setActorCostume(value);
			_vm->_fullRedraw = true;
			consolePrintf("Actor[%d].costume = %d\n", actnum, a->_costumeNum);
		}
	} else if (!strcmp(command, "name")) {
		// The name may be null, and null must not reach "%s", so an empty text is printed in its
		// place.
		const byte *name = _vm->getObjOrActorName(actnum);
		consolePrintf("Name of actor %d: %s\n", actnum, name ? (const char *)name : "");
	} else if (!strcmp(command, "condmask")) {
		// Tests for the presence of the argument and not for a nonzero value, so that 0 can be
		// set; without an argument the mask is only shown. It is typed in decimal and printed in
		// hexadecimal.
		if (argc > 3)
			a->_heCondMask = value;
		consolePrintf("Actor[%d]._heCondMask = 0x%X\n", actnum, a->_heCondMask);
	} else {
		consolePrintf("Unknown actor command '%s'\nUse <ignoreboxes |costume> as command\n", command);
	}
	return true;
}

bool KlermDebugger::Cmd_PrintActor(int, const char **) {
	consolePrintf("+-----------------------------------------------------------+\n");
	consolePrintf("|# |  x |  y | w |elev|cos|box|mov| zp|frm|scl|dir|   cls   |\n");
	consolePrintf("+--+----+----+---+----+---+---+---+---+---+---+---+---------+\n");
	// Starts at 1, in line with Cmd_Actor, which refuses actor 0.
	for (int i = 1; i < _vm->_numActors; i++) {
		const Actor *a = _vm->_actors[i];
		// Actors that are not shown are left out, so a missing row does not mean that the number
		// is invalid.
		if (!a->_shown)
			continue;
		// Actors and objects share _classData, indexed by their number. The test keeps an actor
		// number beyond the table from reading past its end; such an actor shows class 0.
		const uint32 classes = i < _vm->_numGlobalObjects ? _vm->_classData[i] : 0;
		consolePrintf("|%2d|%4d|%4d|%3d|%4d|%3d|%3d|%3d|%3d|%3d|%3d|%3d|$%08x|\n", a->_actorNum, a->_position.x,
		              a->_position.y, a->_actorWidth, a->_elevation, a->_costumeNum, a->_currentBox, a->_walkState,
		              a->_forcedZPlane, a->_currentAnim, a->_scaleH, a->_direction, classes);
	}
	consolePrintf("\n");
	return true;
}

void KlermDebugger::printBox(int box) {
	// Numbers typed by the user arrive here unchecked through Cmd_PrintBox, so the range is tested
	// before any box data is fetched.
	if (box < 0 || box >= _vm->getNumBoxes()) {
		consolePrintf("%d is not a valid box!\n", box);
		return;
	}
	const BoxCorners c = _vm->getBoxCoordinates(box);
	// The corners are printed in the units the box data uses. In games up to version 2 drawBox
	// scales them afterwards, so a corner printed as 5 x 30 is painted at 40 x 60.
	consolePrintf("%d: [%d x %d] [%d x %d] [%d x %d] [%d x %d], flags=0x%02x, mask=%d, scale=%d\n", box, c.ul.x, c.ul.y,
	              c.ll.x, c.ll.y, c.ur.x, c.ur.y, c.lr.x, c.lr.y, _vm->getBoxFlags(box), _vm->getBoxMask(box),
	              _vm->getBoxScale(box));
	drawBox(box);
}

// Fills the box's quadrilateral row by row: the crossings of each row with
// the four sides, sorted, bound the spans; a level side is drawn whole.
void KlermDebugger::drawBox(int box) {
	const BoxCorners c = _vm->getBoxCoordinates(box);
	// The order runs around the box, because the loop below takes each corner and the next one as
	// a side. Swapping two neighbours here would turn two of the sides into diagonals.
	Common::Point corners[4] = {c.ul, c.ur, c.lr, c.ll};
	// The oldest games count boxes in units of 8 pixels across, 2 down.
	if (_vm->_game.version <= 2) {
		for (Common::Point &p : corners) {
			p.x *= 8;
			p.y *= 2;
		}
	}
	VirtScreen *vs = &_vm->_virtScreens[kMainVirtScreen];
	// Without a pixel buffer or with an empty screen there is nothing to paint on; the box's data
	// has already been printed by then.
	if (!vs->pixels || !vs->w || !vs->h)
		return;
	// Finds the rows the box covers, both ends included. Rows off the screen are still visited but
	// dropped by fillSpan.
	int top = corners[0].y, bottom = corners[0].y;
	for (const Common::Point &p : corners) {
		top = MIN<int>(top, p.y);
		bottom = MAX<int>(bottom, p.y);
	}
	// Painting goes through this clipping step, which makes boxes that reach beyond the screen
	// harmless to the pixel buffer.
	auto fillSpan = [&](int y, int x1, int x2) {
		if (y < 0 || y >= vs->h)
			return;
		// Room columns to the visible window's.
		x1 = MAX<int>(x1 - vs->xstart, 0);
		// With xstart 80, columns 60 to 120 become 0 to 40. A span wholly outside the window ends
		// up with x1 greater than x2 and the loop paints nothing.
		x2 = MIN<int>(x2 - vs->xstart, vs->w - 1);
		for (int x = x1; x <= x2; x++)
			*vs->getPixels(x, y) = kBoxColor;
	};
	for (int y = top; y <= bottom; y++) {
		// Each of the four sides adds at most one crossing per row, so four entries are enough.
		int crossings[4];
		int count = 0;
		for (int i = 0; i < 4; i++) {
			const Common::Point &a = corners[i], &b = corners[(i + 1) % 4];
			// A level side has no height and would divide by zero in the crossing formula, so it
			// is painted directly and adds no crossing.
			if (a.y == b.y) {
				if (a.y == y)
					fillSpan(y, MIN(a.x, b.x), MAX(a.x, b.x));
				continue;
			}
			if (y < MIN(a.y, b.y) || y > MAX(a.y, b.y))
				continue;
			// Multiplies before dividing to keep the fraction: for a side from (10,0) to (20,4),
			// row 2 gives 10 + 2 * 10 / 4 = 15, whereas 2 / 4 taken first would be 0 and give 10.
			// The long widens the product.
			crossings[count++] = a.x + (int)((long)(y - a.y) * (b.x - a.x) / (b.y - a.y));
		}
		// An insertion sort, which suits a list of at most four numbers.
		for (int i = 1; i < count; i++)
			for (int j = i; j > 0 && crossings[j - 1] > crossings[j]; j--)
				SWAP(crossings[j - 1], crossings[j]);
		for (int i = 0; i + 1 < count; i += 2)
			fillSpan(y, crossings[i], crossings[i + 1]);
		if (count == 1)
			fillSpan(y, crossings[0], crossings[0]);
	}
	// The pixels were written straight into the virtual screen, so the whole of it is marked
	// dirty, drawn and pushed to the display here. Nothing in this class paints the old picture
	// back.
	_vm->markRectAsDirty(kMainVirtScreen, 0, vs->w, 0, vs->h);
	_vm->drawDirtyScreenParts();
	g_system->updateScreen();
}

bool KlermDebugger::Cmd_PrintBox(int argc, const char **argv) {
	// Every argument is taken as a box number, so "box 1 4 7" prints and draws three boxes; with
	// no argument the loop below goes through them all.
	if (argc > 1) {
		for (int i = 1; i < argc; i++)
			printBox(atoi(argv[i]));
		return true;
	}
	const int count = _vm->getNumBoxes();
	consolePrintf("\nWalk boxes:\n");
	for (int i = 0; i < count; i++)
		printBox(i);
	return true;
}

bool KlermDebugger::Cmd_PrintBoxMatrix(int, const char **) {
	uint32 size = 0;
	// The call also fills in size, which bounds the reads below. If no matrix comes back, the rows
	// are printed with their box number alone.
	const byte *matrix = _vm->getBoxMatrixBaseAddr(&size);
	const byte *end = matrix ? matrix + size : 0;
	const int count = _vm->getNumBoxes();
	consolePrintf("Walk matrix:\n");
	if (_vm->_game.version <= 2) {
		// A table of the next box from each box to each, after a byte per
		// box.
		for (int i = 0; i < count; i++) {
			consolePrintf("%d: ", i);
			for (int j = 0; j < count; j++) {
				// With 4 boxes, the step from box 2 to box 1 lies at 4 + 2 * 4 + 1 = 13. Entries
				// past the size of the matrix are left out.
				const uint32 at = (uint32)count + (uint32)i * count + j;
				if (matrix && at < size)
					consolePrintf("[%d] ", matrix[at]);
			}
			consolePrintf("\n");
		}
		return true;
	}
	// Above version 2 a row is a run of three-byte entries closed by the end marker. The bytes 0 2
	// 1 and then 0xFF print as "[0-2=>1]". The pointer is not reset between boxes, so the rows
	// must be read in order.
	for (int i = 0; i < count; i++) {
		consolePrintf("%d: ", i);
		// A matrix cut short ends the rows that remain.
		while (matrix && matrix < end && *matrix != kMatrixEnd) {
			// An entry needs three bytes; with fewer left, moving to the end stops the reading
			// here and for the later boxes.
			if (end - matrix < 3) {
				matrix = end;
				break;
			}
			consolePrintf("[%d-%d=>%d] ", matrix[0], matrix[1], matrix[2]);
			matrix += 3;
		}
		// Steps over the end marker so that the next box starts at its own row; at the end of the
		// data there is no marker to skip.
		if (matrix && matrix < end)
			matrix++;
		consolePrintf("\n");
	}
	return true;
}

bool KlermDebugger::Cmd_Camera(int, const char **) {
	const CameraData &c = _vm->camera;
	consolePrintf("Camera: cur (%d,%d) - dest (%d,%d) - accel (%d,%d) -- last (%d,%d)\n", c._cur.x, c._cur.y, c._dest.x,
	              c._dest.y, c._accel.x, c._accel.y, c._previous.x, c._previous.y);
	return true;
}

bool KlermDebugger::Cmd_Room(int argc, const char **argv) {
	if (argc <= 1) {
		consolePrintf("Current room: %d [%d] - use 'room <roomnum>' to switch\n", _vm->_currentRoom, _vm->_roomResource);
		return true;
	}
	const int room = atoi(argv[1]);
	// The ego, whose number is held in a game variable, is put into the room before the scene
	// starts there.
	_vm->derefActor(_vm->VAR(_vm->VAR_EGO), "Cmd_Room")->_roomNum = room;
	_vm->_sound->stopAllSounds();
	_vm->startScene(room, 0, 0);
	_vm->_fullRedraw = true;
	// Closes the console so that the game carries on in the new room.
	return false;
}

bool KlermDebugger::Cmd_PrintObjects(int, const char **) {
	consolePrintf("Objects in current room\n");
	consolePrintf("+---------------------------------+------------+\n");
	consolePrintf("|num |  x |  y |width|height|state|fl|   cls   |\n");
	consolePrintf("+----+----+----+-----+------+-----+--+---------+\n");
	for (int i = 1; i < _vm->_numLocalObjects; i++) {
		const ObjectData &o = _vm->_objs[i];
		// Number 0 marks an unused slot, so the table can have gaps.
		if (!o.objectNumber)
			continue;
		// Only numbers inside the global table have class data; an object beyond it shows class 0
		// and nothing is read past the end.
		const uint32 classes = o.objectNumber < _vm->_numGlobalObjects ? _vm->_classData[o.objectNumber] : 0;
		consolePrintf("|%4d|%4d|%4d|%5d|%6d|%5d|%2d|$%08x|\n", o.objectNumber, o.x, o.y, o.width, o.height, o.state,
		              o.flObjectIndex, classes);
	}
	consolePrintf("\n");
	return true;
}

bool KlermDebugger::Cmd_Object(int argc, const char **argv) {
	if (argc < 3) {
		consolePrintf("Syntax: object <objectnum> <command> <parameter>\n");
		return true;
	}
	const int obj = atoi(argv[1]);
	// The number goes on to calls that change game state, so anything outside the global objects
	// is refused first.
	if (obj < 1 || obj >= _vm->_numGlobalObjects) {
		consolePrintf("Object %d is out of range (range: 1 - %d)\n", obj, _vm->_numGlobalObjects);
		return true;
	}
	const char *command = argv[2];
	if (!strcmp(command, "pickup")) {
		const int ego = _vm->VAR(_vm->VAR_EGO);
		// An object already in the inventory is not added a second time: it only changes hands to
		// the ego, and the inventory script runs.
		if (_vm->whereIsObject(obj) == WIO_INVENTORY) {
			_vm->putOwner(obj, ego);
			_vm->runInventoryScript(obj);
			return true;
		}
		// The optional third argument names the room the object is taken from; "object 40 pickup"
		// uses the current room, "object 40 pickup 12" room 12.
		_vm->addObjectToInventory(obj, argc > 3 ? atoi(argv[3]) : _vm->_currentRoom);
		_vm->putOwner(obj, ego);
		_vm->putClass(obj, kUntouchable, true);
		_vm->putState(obj, 1);
		_vm->markObjectStripsDirty(obj);
		_vm->clearDrawObjectQueue();
		// Runs last, so that the script finds the new owner, class and state in place.
		_vm->runInventoryScript(obj);
	} else if (!strcmp(command, "state") && argc > 3) {
		// Reached only if a value was typed. "object 40 state" without one falls through to the
		// list of commands below.
		_vm->putState(obj, atoi(argv[3]));
		_vm->_backgroundNeedsRedraw = true;
	} else if (!strcmp(command, "name")) {
		const byte *name = _vm->getObjOrActorName(obj);
		consolePrintf("Name of object %d: %s\n", obj, name ? (const char *)name : "");
	} else {
		consolePrintf("Unknown object command '%s'\nUse <pickup | state | name> as command\n", command);
	}
	return true;
}

bool KlermDebugger::Cmd_Script(int argc, const char **argv) {
	if (argc < 3) {
		consolePrintf("Syntax: script <scriptnum> <command>\n");
		return true;
	}
	const int script = atoi(argv[1]);
	const char *command = argv[2];
	if (!strcmp(command, "kill") || !strcmp(command, "stop")) {
		_vm->stopScript(script);
	} else if (!strcmp(command, "run") || !strcmp(command, "start")) {
		// Starting a script closes the console, so the game goes on at once; stopping one leaves
		// it open.
		_vm->runScript(script, false, false, 0);
		return false;
	} else {
		consolePrintf("Unknown script command '%s'\nUse <kill/stop | run/start> as command\n", command);
	}
	return true;
}

bool KlermDebugger::Cmd_PrintScript(int, const char **) {
	consolePrintf("+-----------------------------------+\n");
	consolePrintf("|# | num|offst|sta|typ|fr|rec|fc|cut|\n");
	consolePrintf("+--+----+-----+---+---+--+---+--+---+\n");
	for (int i = 0; i < kNumScriptSlots; i++) {
		const ScriptSlot &ss = _vm->vm_slot[i];
		// A slot with number 0 is free. The first column printed is the slot, the second the
		// script's number, and it is the second that the script command takes.
		if (ss.number)
			consolePrintf("|%2d|%4d|%05x|%3d|%3d|%2d|%3d|%2d|%3d|\n", i, ss.number, ss.codeOffset, ss.status, ss.where,
			              ss.freezeResistant, ss.recursive, ss.freezeCount, ss.cutsceneOverrideCount);
	}
	consolePrintf("+-----------------------------------+\n");
	return true;
}

bool KlermDebugger::Cmd_ImportRes(int argc, const char **argv) {
	if (argc != 4) {
		consolePrintf("Syntax: importres <restype> <filename> <resnum>\n");
		return true;
	}
	// Only the first three letters count, so "scr" and "script" both pass.
	if (strncmp(argv[1], "scr", 3)) {
		consolePrintf("Unknown importres type '%s'\n", argv[1]);
		return true;
	}
	const int resnum = atoi(argv[3]);
	Common::File file;
	if (!file.open(argv[2])) {
		consolePrintf("Could not open file %s\n", argv[2]);
		return true;
	}
	uint32 size;
	// Small-header games start the block with a 16-bit little-endian size. In the others the first
	// four bytes are skipped and a 32-bit big-endian size follows.
	if (_vm->_game.features & GF_SMALL_HEADER) {
		size = file.readUint16LE();
	} else {
		file.readUint32BE();
		size = file.readUint32BE();
	}
	// The block must be a whole block of the file.
	if (file.ioFailed() || size < 8 || size > file.size()) {
		consolePrintf("File %s holds no script block\n", argv[2]);
		return true;
	}
	// The size includes the header, so reading starts again from the first byte and the header
	// becomes part of the resource.
	file.seek(0, SEEK_SET);
	// The buffer comes from the resource manager under the given script number, and nothing here
	// frees it. It is created only after the size has been checked against the file, so a rejected
	// file leaves the resources alone.
	byte *data = _vm->_res->createResource(rtScript, resnum, size);
	file.read(data, size);
	return true;
}

bool KlermDebugger::Cmd_LoadGame(int argc, const char **argv) {
	if (argc <= 1) {
		consolePrintf("Syntax: loadgame <slotnum>\n");
		return true;
	}
	// Only files the request; the console then closes so that the engine can act on it.
	_vm->requestLoad(atoi(argv[1]));
	detach();
	return false;
}

bool KlermDebugger::Cmd_SaveGame(int argc, const char **argv) {
	if (argc <= 2) {
		consolePrintf("Syntax: savegame <slotnum> <name>\n");
		return true;
	}
	// Only argv[2] becomes the name; later words are ignored. Unlike loading, this leaves the
	// console open.
	_vm->requestSave(atoi(argv[1]), argv[2]);
	return true;
}

bool KlermDebugger::Cmd_DebugLevel(int argc, const char **argv) {
	if (argc == 1) {
		if (_vm->_debugMode)
			consolePrintf("Debugging is currently set at level %d\n", gDebugLevel);
		else
			consolePrintf("Debugging is not enabled at this time\n");
		return true;
	}
	const int level = atoi(argv[1]);
	// The level is stored even when negative, and text counts as level 0, which switches debugging
	// on. From level 9 up, debugChannelMessage prints every channel whatever its mask.
	gDebugLevel = level;
	if (level < 0) {
		_vm->_debugMode = false;
		consolePrintf("Debugging is now disabled\n");
	} else {
		_vm->_debugMode = true;
		consolePrintf("Debug level set to level %d\n", level);
	}
	return true;
}

void KlermDebugger::printChannelNames() {
	consolePrintf("Available Channels: ");
	const Common::Array<Common::EngineDebugLevel> &channels = Common::listEngineDebugLevels();
	for (uint i = 0; i < channels.size(); i++)
		consolePrintf("%s, ", channels[i].option.c_str());
	consolePrintf("\n");
}

bool KlermDebugger::Cmd_Debug(int argc, const char **argv) {
	const Common::Array<Common::EngineDebugLevel> &channels = Common::listEngineDebugLevels();
	// Without an argument the enabled channels are listed with their descriptions; if there are
	// none, the available names are shown instead.
	if (argc < 2) {
		bool any = false;
		for (uint i = 0; i < channels.size(); i++) {
			if (channels[i].enabled) {
				consolePrintf("%s - %s\n", channels[i].option.c_str(), channels[i].description.c_str());
				any = true;
			}
		}
		if (!any) {
			consolePrintf("No debug flags are enabled\n");
			printChannelNames();
		}
		return true;
	}
	const bool enable = argv[1][0] == '+';
	if (!enable && argv[1][0] != '-') {
		consolePrintf("Syntax: Debug +CHANNEL, or Debug -CHANNEL\n");
		printChannelNames();
	}
	// Drops the leading sign; the test for an empty argument keeps the pointer from stepping past
	// its closing zero.
	const Common::String name = argv[1][0] ? argv[1] + 1 : "";
	const bool found = enable ? Common::enableEngineDebugLevel(name) : Common::disableEngineDebugLevel(name);
	if (!found) {
		consolePrintf("Unknown flag. Type 'Debug ?' for syntax\n");
		return true;
	}
	// The name was matched by the calls above; this search only finds its registered spelling for
	// the message. compareToIgnoreCase returns 0 for equal names.
	for (uint i = 0; i < channels.size(); i++) {
		if (!channels[i].option.compareToIgnoreCase(name)) {
			consolePrintf("%s", enable ? "Enable " : "Disable ");
			consolePrintf("%s\n", channels[i].option.c_str());
			break;
		}
	}
	return true;
}

bool KlermDebugger::Cmd_Show(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Syntax: show <parameter>\n");
		return true;
	}
	// "hex" must match exactly, while any word starting with "sta", such as "stack", selects stack
	// tracing. Cmd_Hide reads its words in the same way, so the two should change together.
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
	// Clears the flags that Cmd_Show sets; hiding something that is already off changes nothing.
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

bool KlermDebugger::Cmd_IMuse(int argc, const char **argv) {
	MusicEngine *music = _vm->_musicEngine;
	// The engine may run without a music engine, and every subcommand below uses the pointer.
	if (!music) {
		consolePrintf("No iMuse engine is active.\n");
		return true;
	}
	if (argc > 1 && !strcmp(argv[1], "panic")) {
		music->stopAllSounds();
		consolePrintf("AAAIIIEEEEEE!\n");
		consolePrintf("Shutting down all music tracks\n");
		return true;
	}
	if (argc > 1 && !strcmp(argv[1], "play")) {
		// Stays 0 when no number is given or when there is no sound to draw from, and 0 is refused
		// below. With 10 sounds the random draw gives 1 to 9.
		int sound = 0;
		if (argc > 2 && !strcmp(argv[2], "random")) {
			consolePrintf("Selecting from %d songs...\n", _vm->_numSounds);
			// Sound 0 is no sound: the draw is of the others.
			if (_vm->_numSounds > 1)
				sound = _vm->_randomSource.getRandomNumberRng(1, _vm->_numSounds - 1);
		} else if (argc > 2) {
			sound = atoi(argv[2]);
		}
		// Stops 0, negative numbers and numbers beyond the resource table before anything is
		// loaded.
		if (sound <= 0 || sound >= _vm->_res->num[rtSound]) {
			consolePrintf("Specify a music resource # from 1-255.\n");
			return true;
		}
		// The resource is loaded before either music engine is asked to start it.
		_vm->ensureResourceLoaded(rtSound, sound);
		// The digital music starts its sounds by kind, never by number alone.
		if (_vm->_imuseDigital)
			_vm->_imuseDigital->startMusicResource(sound, 127);
		else
			music->startSound(sound);
		consolePrintf("Attempted to start music %d.\n", sound);
		return true;
	}
	if (argc > 1 && !strcmp(argv[1], "stop")) {
		if (argc > 2 && !strcmp(argv[2], "all")) {
			music->stopAllSounds();
			consolePrintf("Shutting down all music tracks.\n");
		} else if (argc > 2 && atoi(argv[2])) {
			// Reached only for a nonzero number; "stop" alone, "stop 0" or a word other than "all"
			// prints the hint below.
			music->stopSound(atoi(argv[2]));
			consolePrintf("Attempted to stop music %d.\n", atoi(argv[2]));
		} else {
			consolePrintf("Specify a music resource # or \"all\".\n");
		}
		return true;
	}
	// Reached with no subcommand or an unknown one.
	consolePrintf("Available iMuse commands:\n");
	consolePrintf("  panic - Stop all music tracks\n");
	consolePrintf("  play # - Play a music resource\n");
	consolePrintf("  stop # - Stop a music resource\n");
	return true;
}

} // End of namespace Klerm
