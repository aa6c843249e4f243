// The engine's console: resource and memory listings, start points, the
// on-screen debug switches, script variables and test switches.

#include "engines/sword2/debug.h"

#include "common/endian.h"
#include "common/system.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// The memory listing's name of each resource type, by the first byte of a
// block; any other first byte is unknown to it.
const char *const kTypeNames[] = {
	"<unknown>", "ANIMATION_FILE", "SCREEN_FILE", "GAME_OBJECT", "WALK_GRID_FILE", "GLOBAL_VAR_FILE",
	"PARALLAX_FILE_null", "RUN_LIST", "TEXT_FILE", "SCREEN_MANAGER", "MOUSE_FILE", "WAV_FILE", "ICON_FILE",
	"PALETTE_FILE",
};

// Largest first.
int compareBlockSizes(const void *a, const void *b) {
	// The array being sorted holds pointers, so each argument points to a pointer to a block. The
	// sizes are compared, not subtracted, because the difference of two uint32 values need not fit
	// the int that qsort expects.
	const uint32 sizeA = (*(const MemBlock *const *)a)->size, sizeB = (*(const MemBlock *const *)b)->size;
	return sizeA < sizeB ? 1 : (sizeA > sizeB ? -1 : 0);
}

// The reslook line of each type; null: unrecognised.
const char *const kResLookLines[] = {
	nullptr, "<anim> %s\n", "<layer> %s\n", "<game object> %s\n", "<walk grid> %s\n", "<global variables> %s\n",
	"<parallax file NOT USED!> %s\n", "<run list> %s\n", "<text file> %s\n", "<screen manager> %s\n",
	"<mouse pointer> %s\n", nullptr, "<menu icon> %s\n", nullptr,
};

// Indexed by a cluster's disc number; Cmd_Res prints "?" for a number beyond the table.
const char *const kDiscNames[] = { "HDD", "CD1", "CD2" };

// Script variables and start points of the test commands.
const int kAnimTestStart = 32, kTextTestStart = 33;
const int kSystemTestingAnims = 912, kSystemTestingText = 1230, kSystemTestLineNo = 1264;
// Mouse kinds the rectangle tool takes from the input filter.
const uint32 kRectangleButtons = 0x02 | 0x08;
// The one palette entry that runStart turns white after launching a start point.
const uint8 kStartPen = 187;

// The on-screen aids.
const uint8 kCrossColour = 215;
const uint8 kRectangleColour = 184;
// From this mouse x on, the coordinate text goes to the left of the pointer so that it stays on
// the screen: at 560 it starts at 565, at 561 it starts at 511.
const int kMouseTextEdge = 561;
// 10,000,000 ms is 2 h 46 min 40 s; on reaching it the on-screen clock starts again from zero.
const uint32 kClockWrapMs = 10000000;
const int kSystemTestingBackwards = 1245;
const uint32 kLastClickedObject = 178;
const uint32 kLocation = 62;

} // End of anonymous namespace

// Each command name is bound to a member function here, and two names may share one, as "start"
// and "s" do. A new command needs its line here before the console can find it.
Debugger::Debugger(Sword2Engine *vm)
	: _waitingFor(0), _spokenText(0), _showStatusText(false), _showWalkGrid(false),
	  _showMouseCross(false), _showClock(false), _showPlayerCross(false), _showTextNumbers(false),
	  _rectangleMode(false), _logicTestMode(false), _rectLeft(0), _rectTop(0), _rectRight(0), _rectBottom(0),
	  _draggingRectangle(0), _clockStart(0), _rectBlink(false), _vm(vm) {
	// Zero marks a free entry of the watch-list, so the list starts out empty.
	memset(_watchedVars, 0, sizeof(_watchedVars));
	memset(&_playerFrameInfo, 0, sizeof(_playerFrameInfo));
	// nameOf writes at most all but the last byte of this buffer, so the zero put there now ends
	// even the longest name.
	memset(_name, 0, sizeof(_name));
	// The first debug frame releases the texts of the last one.
	memset(_textBlocks, 0, sizeof(_textBlocks));
	registerCommand("continue", this, &Debugger::Cmd_Continue);
	registerCommand("q", this, &Debugger::Cmd_Continue);
	registerCommand("mem", this, &Debugger::Cmd_Mem);
	registerCommand("res", this, &Debugger::Cmd_Res);
	registerCommand("reslist", this, &Debugger::Cmd_ResList);
	registerCommand("starts", this, &Debugger::Cmd_Starts);
	registerCommand("start", this, &Debugger::Cmd_Start);
	registerCommand("s", this, &Debugger::Cmd_Start);
	registerCommand("info", this, &Debugger::Cmd_Info);
	registerCommand("walkgrid", this, &Debugger::Cmd_WalkGrid);
	registerCommand("mouse", this, &Debugger::Cmd_Mouse);
	registerCommand("player", this, &Debugger::Cmd_Player);
	registerCommand("reslook", this, &Debugger::Cmd_ResLook);
	registerCommand("cur", this, &Debugger::Cmd_CurrentInfo);
	registerCommand("runlist", this, &Debugger::Cmd_RunList);
	registerCommand("kill", this, &Debugger::Cmd_Kill);
	registerCommand("nuke", this, &Debugger::Cmd_Nuke);
	registerCommand("var", this, &Debugger::Cmd_Var);
	registerCommand("rect", this, &Debugger::Cmd_Rect);
	registerCommand("clear", this, &Debugger::Cmd_Clear);
	registerCommand("debugon", this, &Debugger::Cmd_DebugOn);
	registerCommand("debugoff", this, &Debugger::Cmd_DebugOff);
	registerCommand("saverest", this, &Debugger::Cmd_SaveRest);
	registerCommand("timeon", this, &Debugger::Cmd_TimeOn);
	registerCommand("timeoff", this, &Debugger::Cmd_TimeOff);
	registerCommand("text", this, &Debugger::Cmd_Text);
	registerCommand("showvar", this, &Debugger::Cmd_ShowVar);
	registerCommand("hidevar", this, &Debugger::Cmd_HideVar);
	registerCommand("version", this, &Debugger::Cmd_Version);
	registerCommand("animtest", this, &Debugger::Cmd_AnimTest);
	registerCommand("texttest", this, &Debugger::Cmd_TextTest);
	registerCommand("linetest", this, &Debugger::Cmd_LineTest);
	registerCommand("events", this, &Debugger::Cmd_Events);
	registerCommand("sfx", this, &Debugger::Cmd_Sfx);
	registerCommand("english", this, &Debugger::Cmd_English);
	registerCommand("finnish", this, &Debugger::Cmd_Finnish);
	registerCommand("polish", this, &Debugger::Cmd_Polish);
}

// Pauses effects, speech and music; postEnter resumes the same three, so the two must be kept in
// step. Both allow for an engine that has no sound object yet.
void Debugger::preEnter() {
	if (_vm->_sound) {
		_vm->_sound->pauseEffects();
		_vm->_sound->pauseSpeech();
		_vm->_sound->pauseMusic();
	}
}

void Debugger::postEnter() {
	if (_vm->_sound) {
		_vm->_sound->resumeEffects();
		_vm->_sound->resumeSpeech();
		_vm->_sound->resumeMusic();
	}
	if (_vm->_mouse)
		_vm->_mouse->setCursor(_vm->_mouse->cursorResource());
}

// The name is returned in one buffer shared by all calls and is overwritten by the next one. Use
// it before calling again, and never put two calls into the same print: both would show the same
// name. Names longer than the buffer are cut.
const char *Debugger::nameOf(uint32 res) {
	const Common::String name = _vm->objectNameOf(res);
	strncpy(_name, name.c_str(), sizeof(_name) - 1);
	return _name;
}

// Flips the switch, reports its new state and returns true, which the commands built on it pass on
// as their own result.
bool Debugger::toggle(bool &flag, const char *on, const char *off) {
	flag = !flag;
	consolePrintf("%s", flag ? on : off);
	return true;
}

// argc counts the command's own name, so 2 means exactly one argument. On false the usage has been
// printed and n is left unset. A word that is no number gives 0, as atoi does.
bool Debugger::numberArgument(int argc, const char **argv, int &n) {
	if (argc != 2) {
		consolePrintf("Usage: %s number\n", argv[0]);
		return false;
	}
	n = atoi(argv[1]);
	return true;
}

// Takes a signed number so that a negative one typed at the console is caught before the callers
// cast it to uint32. With 100 resources, 99 passes while 100 and -1 are refused with a message.
bool Debugger::legalResource(int res) {
	const int count = (int)_vm->_resman->totalResFiles();
	if (res < 0 || res >= count) {
		consolePrintf("Illegal resource %d. There are %d resources, 0-%d.\n", res, count, count - 1);
		return false;
	}
	return true;
}

// Changes nothing when the number is out of range. The sign is tested before the cast, as -1 would
// otherwise turn into a huge index. The new value is read back from the logic, so the line printed
// shows what was really stored.
void Debugger::setVariable(int var, int value) {
	Logic *logic = _vm->_logic;
	if (var < 0 || (uint32)var >= logic->numScriptVars()) {
		consolePrintf("Variable %d is beyond the %u of the game\n", var, logic->numScriptVars());
		return;
	}
	consolePrintf("was %d, ", logic->getVar((uint32)var));
	logic->setVar((uint32)var, value);
	consolePrintf("now %d\n", logic->getVar((uint32)var));
}

// Gives false, after a message, when there are no start points or the number is not one of them;
// nothing is launched then and the palette is left alone.
bool Debugger::runStart(int start) {
	if (_vm->startPointCount() == 0) {
		consolePrintf("Sorry - there are no startups!\n");
		return false;
	}
	if (start < 0 || start >= _vm->startPointCount()) {
		consolePrintf("Not a legal start position\n");
		return false;
	}
	consolePrintf("Running start %d\n", start);
	_vm->launchStartPoint(start);
	// A palette entry takes four bytes, of which the first three are the colour.
	static const byte white[4] = { 255, 255, 255, 0 };
	_vm->_screen->setColours(kStartPen, 1, white, RDPAL_INSTANT);
	return true;
}

bool Debugger::Cmd_Mem(int, const char **) {
	MemoryManager *memory = _vm->_memory;
	consolePrintf("     size id  res  type                 name\n");
	consolePrintf("---------------------------------------------------------------------------\n");
	// Only pointers are collected and sorted, so the memory manager's own table keeps its order.
	// They point into that table and are good only while it stays unchanged, which holds for the
	// length of this listing.
	const MemBlock *blocks[MAX_MEMORY_BLOCKS];
	int count = 0;
	for (int i = 0; i < memory->blockCount() && count < MAX_MEMORY_BLOCKS; i++)
		if (memory->block(i).ptr)
			blocks[count++] = &memory->block(i);
	qsort(blocks, count, sizeof(blocks[0]), compareBlockSizes);
	for (int i = 0; i < count; i++) {
		const MemBlock &b = *blocks[i];
		// An empty block has no first byte to read, so it counts as type 0, the unknown one.
		const uint8 type = b.size ? b.ptr[0] : 0;
		const char *typeName = type < ARRAYSIZE(kTypeNames) ? kTypeNames[type] : kTypeNames[0];
		// The name is taken from the resource header; a block smaller than a header cannot hold
		// one and is listed without a name.
		const Common::String name = b.size >= RESOURCE_HEADER_SIZE ? ResourceManager::fetchName(b.ptr) : Common::String();
		consolePrintf("%9ld %-3d %-4d %-20s %s\n", (long)b.size, b.number, b.tag, typeName, name.c_str());
	}
	consolePrintf("---------------------------------------------------------------------------\n");
	// The total is the manager's own count, not a sum of the lines above.
	consolePrintf("%9ld\n", (long)memory->bytesInUse());
	return true;
}

bool Debugger::Cmd_Res(int, const char **) {
	ResourceManager *resman = _vm->_resman;
	if (!resman->clusterCount()) {
		consolePrintf("Argh! No resources!\n");
		return true;
	}
	for (uint32 i = 0; i < resman->clusterCount(); i++) {
		const ResourceFile &c = resman->cluster(i);
		consolePrintf("%-20s %s\n", c.clusterName, c.disc < ARRAYSIZE(kDiscNames) ? kDiscNames[c.disc] : "?");
	}
	consolePrintf("%d resources\n", resman->totalResFiles());
	return true;
}

bool Debugger::Cmd_ResList(int argc, const char **argv) {
	// Without an argument only resources in use are listed, those with a count of at least 1;
	// "reslist 0" adds the loaded ones that nobody holds. The comparison is made in int64 because
	// a negative argument compared as uint32 would become a huge minimum and hide everything.
	const int64 minCount = argc > 1 ? atoi(argv[1]) : 1;
	ResourceManager *resman = _vm->_resman;
	for (uint32 i = 0; i < resman->totalResFiles(); i++)
		if (resman->isLoaded(i) && (int64)resman->refCount(i) >= minCount)
			consolePrintf("%-4d: %-35s refCount: %-3d\n", i, nameOf(i), resman->refCount(i));
	return true;
}

bool Debugger::Cmd_Starts(int, const char **) {
	if (!_vm->startPointCount()) {
		consolePrintf("Sorry - no startup positions registered?\n");
		// Tells two causes apart: no screen managers at all, or screen managers that registered no
		// start points.
		if (!_vm->screenManagerCount())
			consolePrintf("There is a problem with startup.inf\n");
		else
			consolePrintf(" (%d screen managers found in startup.inf)\n", _vm->screenManagerCount());
		return true;
	}
	for (int i = 0; i < _vm->startPointCount(); i++)
		consolePrintf("%d  (%s)\n", i, _vm->startPoint(i).description);
	return true;
}

// runStart reports its own failures, so its result is not needed here.
bool Debugger::Cmd_Start(int argc, const char **argv) {
	int start;
	if (numberArgument(argc, argv, start))
		runStart(start);
	return true;
}

bool Debugger::Cmd_Info(int, const char **) {
	return toggle(_showStatusText, "Info text on\n", "Info Text off\n");
}

bool Debugger::Cmd_WalkGrid(int, const char **) {
	return toggle(_showWalkGrid, "Walk-grid display on\n", "Walk-grid display off\n");
}

bool Debugger::Cmd_Mouse(int, const char **) {
	return toggle(_showMouseCross, "Mouse marker on\n", "Mouse marker off\n");
}

bool Debugger::Cmd_Player(int, const char **) {
	return toggle(_showPlayerCross, "Player feet marker on\n", "Player feet marker off\n");
}

bool Debugger::Cmd_ResLook(int argc, const char **argv) {
	int res;
	if (!numberArgument(argc, argv, res) || !legalResource(res))
		return true;
	ResourceManager *resman = _vm->_resman;
	// A number can lie within the legal range and still have no resource behind it, so this is
	// asked before opening it.
	if (!resman->resourceExists((uint32)res)) {
		consolePrintf("%d is a null & void resource number\n", res);
		return true;
	}
	// The type is copied out before the release, so nothing below depends on the resource staying
	// in memory.
	const uint8 type = resman->fetchType(resman->openResource((uint32)res));
	resman->releaseResource((uint32)res);
	// Types 0, 11 and 13 have no line and, like numbers beyond the table, are reported as
	// unrecognised. The chosen line serves as the print format, so each entry must hold exactly
	// one %s.
	const char *line = type < ARRAYSIZE(kResLookLines) ? kResLookLines[type] : nullptr;
	if (line)
		consolePrintf(line, nameOf((uint32)res));
	else
		consolePrintf("unrecognised fileType %d\n", type);
	return true;
}

// A room resource of 0 means that no screen is set. The arguments are only handed on to
// Cmd_RunList, which ignores them.
bool Debugger::Cmd_CurrentInfo(int argc, const char **argv) {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	if (!room.roomResource) {
		consolePrintf("No screen\n");
		return true;
	}
	consolePrintf("background layer id %d\n", room.roomResource);
	consolePrintf("%d wide, %d high\n", room.roomWidth, room.roomHeight);
	consolePrintf("%d normal layers\n", room.layerCount);
	return Cmd_RunList(argc, argv);
}

bool Debugger::Cmd_RunList(int, const char **) {
	const uint32 runList = _vm->_logic->currentRunList();
	if (!runList) {
		consolePrintf("No run list set\n");
		return true;
	}
	consolePrintf("Runlist number %d\n", runList);
	ResourceManager *resman = _vm->_resman;
	const byte *list = resman->openResource(runList);
	const uint32 len = resman->fetchLen(runList);
	// After the header the list is a row of 4-byte little-endian ids ended by a zero. The length
	// test also stops a list without that zero: with 8 bytes behind the header, two ids are read
	// and no more.
	for (uint32 at = RESOURCE_HEADER_SIZE; at + 4 <= len; at += 4) {
		const uint32 id = READ_LE_UINT32(list + at);
		if (!id)
			break;
		consolePrintf("%d %s\n", id, nameOf(id));
	}
	// Balances the open above; it must come after the loop, which reads straight from the
	// resource's memory.
	resman->releaseResource(runList);
	return true;
}

// Removes one resource from memory, provided the number is legal, the resource is loaded and
// nobody has it open.
bool Debugger::Cmd_Kill(int argc, const char **argv) {
	int res;
	if (!numberArgument(argc, argv, res) || !legalResource(res))
		return true;
	ResourceManager *resman = _vm->_resman;
	if (!resman->isLoaded((uint32)res)) {
		consolePrintf("Resource %d is not in memory\n", res);
		return true;
	}
	// A count above zero means that some code has opened the resource and may still be reading
	// through the pointer it got, as Cmd_RunList does during its listing.
	if (resman->refCount((uint32)res)) {
		consolePrintf("Resource %d is open - cannot remove\n", res);
		return true;
	}
	resman->expelResource((uint32)res);
	consolePrintf("Trashed %d\n", res);
	return true;
}

bool Debugger::Cmd_Nuke(int, const char **) {
	consolePrintf("Killing all resources except variable file and player object\n");
	_vm->_resman->nukeAll(true);
	return true;
}

// One argument reads a variable, two write it. The range is tested here only for reading, since
// setVariable makes its own test.
bool Debugger::Cmd_Var(int argc, const char **argv) {
	Logic *logic = _vm->_logic;
	if (argc == 2) {
		const int var = atoi(argv[1]);
		if (var < 0 || (uint32)var >= logic->numScriptVars())
			consolePrintf("Variable %d is beyond the %u of the game\n", var, logic->numScriptVars());
		else
			consolePrintf("%d\n", logic->getVar((uint32)var));
	} else if (argc == 3) {
		setVariable(atoi(argv[1]), atoi(argv[2]));
	} else {
		consolePrintf("Usage: %s number value\n", argv[0]);
	}
	return true;
}

bool Debugger::Cmd_Rect(int, const char **) {
	// Setting the filter to 0 serves to get the present one, which is put back below with just the
	// two rectangle bits changed. A filter of 0x0f becomes 0x05 when the tool is switched on and
	// 0x0f again when it is switched off. Both branches must set it, or the filter would stay 0.
	const uint32 filter = _vm->setInputFilter(0);
	_rectangleMode = !_rectangleMode;
	if (_rectangleMode) {
		_vm->setInputFilter(filter & ~kRectangleButtons);
		consolePrintf("Mouse rectangles enabled\n");
	} else {
		_vm->setInputFilter(filter | kRectangleButtons);
		consolePrintf("Mouse rectangles disabled\n");
	}
	// A drag begun before the switch is dropped in both directions.
	_draggingRectangle = 0;
	return true;
}

bool Debugger::Cmd_Clear(int, const char **) {
	_vm->_resman->nukeAllObjects(true);
	return true;
}

bool Debugger::Cmd_DebugOn(int, const char **) {
	// Covers the same five switches as Cmd_DebugOff. The clock, the mouse rectangles and the logic
	// test keep their state and have commands of their own.
	_showStatusText = _showWalkGrid = _showMouseCross = _showPlayerCross = _showTextNumbers = true;
	consolePrintf("Enabled all on-screen debug info\n");
	return true;
}

bool Debugger::Cmd_DebugOff(int, const char **) {
	_showStatusText = _showWalkGrid = _showMouseCross = _showPlayerCross = _showTextNumbers = false;
	consolePrintf("Disabled all on-screen debug info\n");
	return true;
}

bool Debugger::Cmd_SaveRest(int, const char **) {
	return toggle(_logicTestMode, "Enabled S&R logic_script stability checking\n",
	              "Disabled S&R logic_script stability checking\n");
}

// An argument is the number of seconds the clock should already show: "timeon 90" starts it at
// 00:01:30. Without one, a clock that was started before runs on from its old start, because
// Cmd_TimeOff only hides it; a start time of 0 means it never ran.
bool Debugger::Cmd_TimeOn(int argc, const char **argv) {
	const uint32 now = _vm->getMillis();
	if (argc == 2)
		_clockStart = now - (uint32)atoi(argv[1]) * 1000;
	else if (_clockStart == 0)
		_clockStart = now;
	_showClock = true;
	consolePrintf("Timer display on\n");
	return true;
}

bool Debugger::Cmd_TimeOff(int, const char **) {
	_showClock = false;
	consolePrintf("Timer display off\n");
	return true;
}

bool Debugger::Cmd_Text(int, const char **) {
	return toggle(_showTextNumbers, "Text numbers on\n", "Text numbers off\n");
}

// The number is not checked against the game's variables here; buildStatusTexts makes that check
// when it shows the value.
bool Debugger::Cmd_ShowVar(int argc, const char **argv) {
	int number;
	if (!numberArgument(argc, argv, number))
		return true;
	const uint32 var = (uint32)number;
	for (int i = 0; i < MAX_WATCHED_VARS; i++) {
		if (_watchedVars[i] == 0) {
			_watchedVars[i] = var;
			consolePrintf("var(%d) added to the watch-list\n", var);
			return true;
		}
		if (_watchedVars[i] == var) {
			consolePrintf("var(%d) already in the watch-list!\n", var);
			return true;
		}
	}
	consolePrintf("Sorry - no more allowed - hide one or extend the system watch-list\n");
	return true;
}

// Leaves a free entry in the middle of the list instead of moving the others up; the display skips
// such entries and a later showvar can fill them.
bool Debugger::Cmd_HideVar(int argc, const char **argv) {
	int number;
	if (!numberArgument(argc, argv, number))
		return true;
	const uint32 var = (uint32)number;
	for (int i = 0; i < MAX_WATCHED_VARS; i++) {
		if (_watchedVars[i] == var) {
			_watchedVars[i] = 0;
			consolePrintf("var(%d) removed from watch-list\n", var);
			return true;
		}
	}
	consolePrintf("Sorry - can't find var(%d) in the list\n", var);
	return true;
}

bool Debugger::Cmd_Version(int, const char **) {
	consolePrintf("Broken Sword 2: The Smoking Mirror, run by the Sword2 engine\n");
	return true;
}

// A value other than 0 also makes buildStatusTexts name the resource being tried and drawMarkers
// draw the rectangle without blinking.
bool Debugger::Cmd_AnimTest(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Usage: %s value\n", argv[0]);
		return true;
	}
	runStart(kAnimTestStart);
	// Set even when the start point could not be run, as runStart's result is not looked at.
	setVariable(kSystemTestingAnims, atoi(argv[1]));
	consolePrintf("Setting flag 'system_testing_anims'\n");
	return true;
}

bool Debugger::Cmd_TextTest(int argc, const char **argv) {
	if (argc != 2) {
		consolePrintf("Usage: %s value\n", argv[0]);
		return true;
	}
	runStart(kTextTestStart);
	setVariable(kSystemTestingText, atoi(argv[1]));
	// The text number display is switched on along with the test, so that the resource and
	// position of each text can be read while it runs.
	_showTextNumbers = true;
	consolePrintf("Setting flag 'system_testing_text'\n");
	consolePrintf("Text numbers on\n");
	return true;
}

bool Debugger::Cmd_LineTest(int argc, const char **argv) {
	if (argc != 3) {
		consolePrintf("Usage: %s value1 value2\n", argv[0]);
		return true;
	}
	runStart(kTextTestStart);
	setVariable(kSystemTestingText, atoi(argv[1]));
	setVariable(kSystemTestLineNo, atoi(argv[2]));
	_showTextNumbers = true;
	consolePrintf("Setting flag 'system_testing_text'\n");
	consolePrintf("Setting flag 'system_test_line_no'\n");
	consolePrintf("Text numbers on\n");
	return true;
}

bool Debugger::Cmd_Events(int, const char **) {
	consolePrintf("EVENT LIST:\n");
	for (int i = 0; i < MAX_EVENTS; i++) {
		const EventUnit &e = _vm->_logic->event(i);
		// An id of 0 marks an unused event slot.
		if (!e.id)
			continue;
		consolePrintf("slot %2d: id = %s (%d)\n", i, nameOf(e.id), e.id);
		// interact_id packs the script's resource into the upper 16 bits and the position in it
		// into the lower: 0x00050002 is script 5, pos 2. It is printed by a call of its own
		// because nameOf has only one buffer for both names.
		consolePrintf("         script = %s (%d) pos %d\n", nameOf(e.interact_id >> 16), e.interact_id >> 16,
		              e.interact_id & 0xffff);
	}
	return true;
}

bool Debugger::Cmd_Sfx(int, const char **) {
	// This switch belongs to the engine, not to the console.
	return toggle(_vm->_traceSfx, "SFX logging activated\n", "SFX logging deactivated\n");
}

bool Debugger::Cmd_English(int, const char **) {
	_vm->_textRenderer->selectFonts(0);
	consolePrintf("Default fonts selected\n");
	return true;
}

bool Debugger::Cmd_Finnish(int, const char **) {
	_vm->_textRenderer->selectFonts(1);
	consolePrintf("Finnish fonts selected\n");
	return true;
}

bool Debugger::Cmd_Polish(int, const char **) {
	_vm->_textRenderer->selectFonts(2);
	consolePrintf("Polish fonts selected\n");
	return true;
}

// The on-screen aids.

int Debugger::textBlockCount() const {
	// Text blocks fill the array from the front without gaps, so the first zero is both their
	// count and the place of the next one.
	int n = 0;
	while (n < MAX_DEBUG_TEXTS && _textBlocks[n])
		n++;
	return n;
}

// Releases each text through the renderer that made it and frees its entry. Stopping at the first
// zero is enough because the array has no gaps.
void Debugger::clearTextBlocks() {
	for (int i = 0; i < MAX_DEBUG_TEXTS && _textBlocks[i]; i++) {
		_vm->_textRenderer->releaseTextBloc(_textBlocks[i]);
		_textBlocks[i] = 0;
	}
}

// Appends one text to this frame's set. Its width is what remains of the screen to the right of x.
// A number of 0 from the renderer would read as a free entry, so the counting relies on the
// numbers being non-zero.
void Debugger::addTextBlock(const char *text, int x, int y) {
	const int blockNo = textBlockCount();
	if (!(blockNo < MAX_DEBUG_TEXTS))
		error("Assertion failed blockNo < MAX_DEBUG_TEXTS (%s, %d)", "engines/sword2/debug", __LINE__);
	_textBlocks[blockNo] = _vm->_textRenderer->addTextBloc((const byte *)text, (int16)x, (int16)y,
	                                                       (uint16)(SCREEN_WIDTH - x), 0, RDSPR_DISPLAYALIGN,
	                                                       CONSOLE_FONT_ID, NO_JUSTIFICATION);
}

// Draws the centre point and four arms that leave one pixel free around it: at x 100 the left arm
// runs from 98 to 95 and the right one from 102 to 105. The position is in room coordinates, so
// callers add the scroll to a screen position.
void Debugger::drawCross(int x, int y, uint8 colour) {
	Screen *screen = _vm->_screen;
	screen->plotLocationPixel(x, y, colour);
	screen->drawLocationLine(x - 2, y, x - 5, y, colour);
	screen->drawLocationLine(x + 2, y, x + 5, y, colour);
	screen->drawLocationLine(x, y - 2, x, y - 5, colour);
	screen->drawLocationLine(x, y + 2, x, y + 5, colour);
}

void Debugger::drawBox(int x1, int y1, int x2, int y2, uint8 colour) {
	Screen *screen = _vm->_screen;
	screen->drawLocationLine(x1, y1, x2, y1, colour);
	screen->drawLocationLine(x1, y2, x2, y2, colour);
	screen->drawLocationLine(x1, y1, x1, y2, colour);
	screen->drawLocationLine(x2, y1, x2, y2, colour);
}

// Builds all the debug texts afresh, after releasing those of the last call. It also flips the
// blink that drawMarkers reads, so the rectangle depends on this being called once for each frame
// drawn.
void Debugger::buildStatusTexts() {
	Logic *logic = _vm->_logic;
	Screen *screen = _vm->_screen;
	const RoomInfo &room = screen->_roomInfo;
	char buf[128];
	clearTextBlocks();
	const int mouseX = _vm->_mouse->positionX(), mouseY = _vm->_mouse->positionY();
	if (_showMouseCross) {
		// The numbers shown are room coordinates, mouse plus scroll, while the text itself is
		// placed by the mouse's position on the screen.
		snprintf(buf, sizeof(buf), "%d,%d", mouseX + room.scrollX, mouseY + room.scrollY);
		addTextBlock(buf, mouseX < kMouseTextEdge ? mouseX + 5 : mouseX - 50, mouseY - 15);
	}
	if (_rectangleMode || logic->getVar(kSystemTestingAnims)) {
		// Flipped at each call, so that drawMarkers shows the rectangle in every second one.
		_rectBlink = !_rectBlink;
		const int corners[4] = { _rectLeft, _rectTop, _rectRight, _rectBottom };
		const char *const names[4] = { "x1=%d", "y1=%d", "x2=%d", "y2=%d" };
		for (int i = 0; i < 4; i++) {
			snprintf(buf, sizeof(buf), names[i], corners[i]);
			addTextBlock(buf, 0, 120 + 15 * i);
		}
	}
	if (_logicTestMode)
		addTextBlock("TESTING LOGIC STABILITY!", 0, 105);
	if (_showClock) {
		const uint32 now = _vm->getMillis();
		// The unsigned difference stays right even when the start time was set back beyond zero.
		// "timeon 10000" asks for exactly the limit and therefore starts again at zero.
		if (now - _clockStart >= kClockWrapMs)
			_clockStart = now;
		const uint32 d = now - _clockStart;
		// A difference of 3725042 ms is shown as 01:02:05.042.
		snprintf(buf, sizeof(buf), "Time %.2d:%.2d:%.2d.%.3d", (int)((d / 3600000) % 60), (int)((d / 60000) % 60),
		         (int)((d / 1000) % 60), (int)(d % 1000));
		addTextBlock(buf, 500, 360);
		snprintf(buf, sizeof(buf), "Game %d", _vm->_cycleCount);
		addTextBlock(buf, 500, 380);
	}
	if (_showTextNumbers && _spokenText) {
		if (logic->getVar(kSystemTestingText))
			addTextBlock(logic->getVar(kSystemTestingBackwards) ? "backwards" : "forwards", 0, 340);
		// The text number holds the resource in its upper 16 bits and the line in its lower:
		// 0x00030007 shows as res 3, pos 7.
		snprintf(buf, sizeof(buf), "res: %d", _spokenText / 0x10000);
		addTextBlock(buf, 0, 355);
		snprintf(buf, sizeof(buf), "pos: %d", _spokenText & 0xffff);
		addTextBlock(buf, 0, 370);
		snprintf(buf, sizeof(buf), "TEXT: %d", logic->_spokenLine);
		addTextBlock(buf, 0, 385);
	}
	if (logic->getVar(kSystemTestingAnims)) {
		snprintf(buf, sizeof(buf), "trying resource %d", logic->getVar(kSystemTestingAnims));
		addTextBlock(buf, 0, 90);
	}
	// The texts above have switches or conditions of their own; everything below belongs to the
	// status display.
	if (!_showStatusText)
		return;
	const uint32 clicked = (uint32)logic->getVar(kLastClickedObject);
	if (clicked)
		snprintf(buf, sizeof(buf), "last click at %d,%d (id %d: %s)", logic->getVar(4), logic->getVar(5), clicked,
		         nameOf(clicked));
	else
		snprintf(buf, sizeof(buf), "last click at %d,%d (---)", logic->getVar(4), logic->getVar(5));
	addTextBlock(buf, 0, 15);
	const uint32 touched = _vm->_mouse->underCursor();
	if (touched)
		snprintf(buf, sizeof(buf), "mouse %d,%d (id %d: %s)", mouseX + room.scrollX, mouseY + room.scrollY, touched,
		         nameOf(touched));
	else
		snprintf(buf, sizeof(buf), "mouse %d,%d (not touching)", mouseX + room.scrollX, mouseY + room.scrollY);
	addTextBlock(buf, 0, 30);
	// A frame resource of 0 means there is no animation to name, so dashes take its place.
	if (_playerFrameInfo.resource)
		snprintf(buf, sizeof(buf), "player %d,%d %s (%d) #%d/%d", room.playerFootX, room.playerFootY,
		         nameOf(_playerFrameInfo.resource), _playerFrameInfo.resource, _playerFrameInfo.frame,
		         _playerFrameInfo.frames);
	else
		snprintf(buf, sizeof(buf), "player %d,%d --- %d", room.playerFootX, room.playerFootY, _playerFrameInfo.frame);
	addTextBlock(buf, 0, 45);
	snprintf(buf, sizeof(buf), "fps %d", screen->framesPerSecond());
	addTextBlock(buf, 440, 0);
	snprintf(buf, sizeof(buf), "location=%d", logic->getVar(kLocation));
	addTextBlock(buf, 440, 15);
	snprintf(buf, sizeof(buf), "result=%d", logic->getVar(RESULT));
	addTextBlock(buf, 440, 30);
	snprintf(buf, sizeof(buf), "events=%d", logic->eventCount());
	addTextBlock(buf, 440, 45);
	// The names stand in the order of the screen's list numbers, 0 to 6; a change to one order
	// needs the same change to the other.
	static const char *const lists[7] = { "bgp0", "bgp1", "back", "sort", "fore", "fgp0", "fgp1" };
	for (int i = 0; i < 7; i++) {
		snprintf(buf, sizeof(buf), "%s: %d/%d", lists[i], screen->listCount(i), screen->listCapacity(i));
		addTextBlock(buf, 560, 15 * i);
	}
	addTextBlock(screen->biggestLayerText(), 0, 60);
	addTextBlock(screen->biggestSpriteText(), 0, 75);
	if (_waitingFor) {
		snprintf(buf, sizeof(buf), "script waiting for %s (%d)", nameOf(_waitingFor), _waitingFor);
		addTextBlock(buf, 0, 90);
	}
	// The row moves down only for entries in use, so hidden variables leave no gaps on the screen.
	int y = 115;
	for (uint32 var : _watchedVars) {
		if (!var)
			continue;
		// A watched number beyond the game's variables is shown as 0 and never reaches getVar.
		snprintf(buf, sizeof(buf), "var(%d) = %d", var, var < logic->numScriptVars() ? logic->getVar(var) : 0);
		addTextBlock(buf, 530, y);
		y += 15;
	}
	addTextBlock(memoryText(_vm->_memory->bytesInUse(), _vm->_memory->blockCount()).c_str(), 0, 0);
}

// Picks the unit by size: 1023 stays in bytes, 1024 gives 1K, 1048575 gives 1023K and 1048576
// gives 1.00M. Kilobytes are rounded down, so 2047 is still 1K.
Common::String Debugger::memoryText(uint32 bytes, int blocks) {
	char buf[64];
	if (bytes < 1024)
		snprintf(buf, sizeof(buf), "%u bytes in %d memory blocks", bytes, blocks);
	else if (bytes > 0xfffff)
		snprintf(buf, sizeof(buf), "%.02fM in %d memory blocks", (float)bytes / 1048576, blocks);
	else
		snprintf(buf, sizeof(buf), "%uK in %d memory blocks", bytes / 1024, blocks);
	return Common::String(buf);
}

// Draws into the room picture, so all positions are room coordinates: the player's feet are used
// as they stand, while the mouse needs the scroll added.
void Debugger::drawMarkers() {
	const RoomInfo &room = _vm->_screen->_roomInfo;
	if (_showWalkGrid)
		_vm->_logic->_routeFinder->showWalkGrid();
	if (_showPlayerCross)
		drawCross(room.playerFootX, room.playerFootY, kCrossColour);
	if (_showMouseCross)
		drawCross(_vm->_mouse->positionX() + room.scrollX, _vm->_mouse->positionY() + room.scrollY, kCrossColour);
	// In the animation test the box is drawn at every call; with only the rectangle tool it
	// follows the blink.
	if (_vm->_logic->getVar(kSystemTestingAnims) || (_rectangleMode && _rectBlink))
		drawBox(_rectLeft, _rectTop, _rectRight, _rectBottom, kRectangleColour);
}

} // End of namespace Sword2
