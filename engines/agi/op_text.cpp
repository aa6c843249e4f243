// The logic commands for text, input and the system.

#include "base/version.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/menu.h"
#include "engines/agi/opcodes.h"
#include "engines/agi/picture.h"
#include "engines/agi/sprite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// Returns a reference, so callers can read a variable or assign to it, as cmd_getNum does. The
// mask keeps the index within 0 to 255. Commands whose names end in V use it to take an operand as
// a variable number instead of a literal value.
inline uint8 &var(AgiEngine *vm, int n) {
	return vm->_game.vars[n & 0xFF];
}

// Messages outside the running logic's table print nothing.
void printNumbered(AgiEngine *vm, int m, int row, int column, int width) {
	// Message 0 is treated as message 1, so a variable still holding 0 prints the first message
	// instead of failing the lookup.
	if (m == 0)
		m = 1;
	const char *text = vm->logicMessage(m);
	if (!text) {
		warning("AGI logic %d has no message %d", vm->_game.lognum, m);
		return;
	}
	vm->printMessage(text, row, column, width);
}

// Unlike printNumbered, message 0 is looked up as it stands, and the text is drawn in the current
// text colours.
void display(AgiEngine *vm, int row, int column, int m) {
	const char *text = vm->logicMessage(m);
	if (!text) {
		warning("AGI logic %d has no message %d", vm->_game.lognum, m);
		return;
	}
	vm->printMessageAt(text, column, 0, row, 40, vm->_game.colorFg, vm->_game.colorBg, false);
}

// Copies text into a 40-byte game string, cut to fit.
void setGameString(AgiEngine *vm, int s, const char *text) {
	if (s < 0 || s > kMaxStrings)
		return;
	// strncpy adds no terminator when the text fills the space, hence the explicit zero in the
	// last byte. A 50-character text keeps its first 39 characters.
	strncpy(vm->_game.strings[s], text, kMaxStringLen - 1);
	vm->_game.strings[s][kMaxStringLen - 1] = 0;
}

// Used by commands that have no effect on the game beyond naming themselves on standard output.
void note(const char *name) {
	printf("%s\n", name);
}

// print.at and print.at.v: the message m at the given row, column and
// width, reported the same way whichever gave m.
void printAt(AgiEngine *vm, int m, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "%d %d %d %d", m, p[1], p[2], p[3]);
	printNumbered(vm, m, p[1], p[2], p[3]);
}

} // End of anonymous namespace

void cmd_print(AgiEngine *vm, const uint8 *p) {
	printNumbered(vm, p[0], 0, 0, 0);
}

void cmd_printV(AgiEngine *vm, const uint8 *p) {
	printNumbered(vm, var(vm, p[0]), 0, 0, 0);
}

void cmd_printAt(AgiEngine *vm, const uint8 *p) {
	printAt(vm, p[0], p);
}

// Only the message number comes from a variable; row, column and width are still literal operands.
void cmd_printAtV(AgiEngine *vm, const uint8 *p) {
	printAt(vm, var(vm, p[0]), p);
}

void cmd_display(AgiEngine *vm, const uint8 *p) {
	display(vm, p[0], p[1], p[2]);
}

// All three operands are variable numbers here, so a script can compute the position as well as
// the message.
void cmd_displayV(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	display(vm, var(vm, p[0]), var(vm, p[1]), var(vm, p[2]));
}

void cmd_clearLines(AgiEngine *vm, const uint8 *p) {
	// A last row of 0 means a single row: operands 5 and 0 clear row 5 alone.
	int r1 = p[0], r2 = p[1] ? p[1] : p[0];
	vm->clearTextRows(r1, r2, p[2]);
	vm->flushTextRows(r1, r2);
}

void cmd_textScreen(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "switching to text mode");
	vm->_game.gfxMode = 0;
	// Any background but 0 gets bit 3 set, so 4 becomes 12 while 0 stays 0. This has to precede
	// the clear, which uses the adjusted colour.
	if (vm->_game.colorBg)
		vm->_game.colorBg |= 0x08;
	vm->_gfx->clearScreen(vm->_game.colorBg);
}

void cmd_graphics(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "switching to graphics mode");
	// When graphics mode is already on, nothing is redrawn. Otherwise the whole screen is rebuilt
	// from the bottom up: blank, picture, status line, then input prompt.
	if (vm->_game.gfxMode)
		return;
	vm->_game.gfxMode = 1;
	vm->_gfx->clearScreen(0);
	vm->_picture->showPicture();
	vm->drawStatusLine();
	vm->drawInputPrompt();
}

void cmd_setCursorChar(AgiEngine *vm, const uint8 *p) {
	const char *text = vm->logicMessage(p[0]);
	// Only the first character of the message counts; a message that can't be found gives an
	// underscore.
	vm->_game.cursorChar = text ? text[0] : '_';
}

void cmd_setTextAttribute(AgiEngine *vm, const uint8 *p) {
	vm->_game.colorFg = p[0];
	vm->_game.colorBg = p[1];
	// Graphics mode allows just two outcomes for the background: 0 keeps both colours as given,
	// and anything else forces colour 0 on 15. So 4 on 7 becomes 0 on 15, but 7 on 0 is kept. In
	// text mode both values stand.
	if (vm->_game.gfxMode && p[1] != 0) {
		vm->_game.colorFg = 0;
		vm->_game.colorBg = 15;
	}
}

void cmd_shakeScreen(AgiEngine *vm, const uint8 *p) {
	enum { kFirstPalette = 101, kLastPalette = 109 };
	// Counts 101 to 109 double as palette numbers when the AGIPAL feature is on, and then no
	// shaking happens. Without the feature they give a warning and are used as ordinary shake
	// counts.
	if (p[0] >= kFirstPalette && p[0] <= kLastPalette) {
		if (vm->featureBits() & kFeatureAgipal) {
			vm->_gfx->loadAgipalPalette(p[0]);
			return;
		}
		warning("It looks like GF_AGIPAL flag is missing");
	}
	// The loop below runs game cycles, so input is turned off for its duration. The old value is
	// kept because input may already have been off.
	int inputEnabled = vm->_game.inputEnabled;
	vm->_game.inputEnabled = 0;
	vm->_gfx->beginShake();
	vm->_sprites->commitBoth();
	// Each unit of the operand gives four cycles, with the offset argument alternating between 0
	// and 1. An operand of 3 runs 12 cycles, starting with 0 and ending with 1. A quit request
	// ends the shaking early, but the cleanup after the loop still runs.
	for (int i = 4 * p[0]; i > 0 && !vm->_game.quitProgNow; i--) {
		vm->_gfx->shakeOffset(i & 1);
		vm->_gfx->copyToDisplay(0, 0, kScreenWidth - 1, kScreenHeight - 1);
		vm->runCycle();
	}
	vm->_gfx->endShake();
	vm->_game.inputEnabled = inputEnabled;
}

void cmd_statusLineOn(AgiEngine *vm, const uint8 *p) {
	vm->_game.statusLine = 1;
	vm->drawStatusLine();
}

void cmd_statusLineOff(AgiEngine *vm, const uint8 *p) {
	vm->_game.statusLine = 0;
	vm->drawStatusLine();
}

void cmd_echoLine(AgiEngine *vm, const uint8 *p) {
	memcpy(vm->_game.inputBuffer, vm->_game.echoBuffer, sizeof(vm->_game.inputBuffer));
	// The terminator must be in place before strlen measures the line, which puts the cursor just
	// after its last character.
	vm->_game.inputBuffer[kMaxStringLen - 1] = 0;
	vm->_game.cursorPos = (int)strlen((const char *)vm->_game.inputBuffer);
	vm->_game.hasPrompt = 0;
}

// Operands are first row, first column, last row, last column and colour, in cells of 8 by 8
// pixels with both ends included. Rows 2 to 4 and columns 3 to 10 give y 16 to 39 and x 24 to 87,
// the added 7 reaching the last pixel of the final cell. Any nonzero colour fills with 15.
void cmd_clearTextRect(AgiEngine *vm, const uint8 *p) {
	int x1 = p[1] * 8;
	int y1 = p[0] <= 25 ? p[0] * 8 : 199;
	int x2 = p[3] * 8 + 7;
	int y2 = p[2] * 8 + 7;
	if (x1 >= 321)
		x1 = 319;
	if (x2 >= 321)
		x2 = 319;
	if (y2 >= 201)
		y2 = 199;
	vm->_gfx->fillRect(x1, y1, x2, y2, p[4] ? 15 : 0);
	vm->_gfx->copyToDisplay(x1, y1, x2, y2);
}

void cmd_openDialogue(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	vm->_game.hasWindow = 1;
}

void cmd_closeDialogue(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	vm->_game.hasWindow = 0;
}

void cmd_closeWindow(AgiEngine *vm, const uint8 *p) {
	vm->closeWindow();
}

void cmd_setString(AgiEngine *vm, const uint8 *p) {
	if (p[0] > kMaxStrings)
		return;
	const char *text = vm->logicMessage(p[1]);
	if (text)
		setGameString(vm, p[0], text);
}

void cmd_getString(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "%d %d %d %d %d", p[0], p[1], p[2], p[3], p[4]);
	// Checked before the input mode is pushed, so a refused call changes no mode and waits for
	// nothing.
	if (p[0] > kMaxStrings) {
		warning("AGI get.string into string %d; strings go up to %d", p[0], kMaxStrings);
		return;
	}
	vm->pushInputMode(kInputGetString);
	int row = p[2], col = p[3];
	const char *text = vm->logicMessage(p[1]);
	if (text) {
		if (col > 38)
			col = 39;
		if (row > 23)
			row = 24;
		int length = (int)strlen(text);
		vm->printMessageAt(text, 0, col, row, length, vm->_game.colorFg, vm->_game.colorBg, false);
		// Input is started one cell before the cursor drawn on the next line. With column 2 and a
		// 5-character prompt, it begins at column 6 and the cursor appears at column 7, right
		// after the prompt.
		vm->beginGetString(col + length - 1, row, p[4], p[0]);
		vm->_gfx->drawCharAtCell(col + length, row, (uint8)vm->_game.cursorChar, vm->_game.colorFg, vm->_game.colorBg);
	} else {
		vm->beginGetString(col, row, p[4], p[0]);
	}
	// The script stays on this command while game cycles run, until the input mode moves off
	// kInputGetString or a quit is requested.
	while (vm->_game.inputMode == kInputGetString && !vm->_game.quitProgNow)
		vm->runCycle();
}

void cmd_wordToString(AgiEngine *vm, const uint8 *p) {
	// A word index at or past the number of stored words leaves the string as it was.
	if (p[1] < vm->_game.numEgoWords)
		setGameString(vm, p[0], vm->_game.egoWords[p[1]].word);
}

void cmd_parse(AgiEngine *vm, const uint8 *p) {
	if (p[0] > kMaxStrings)
		return;
	// Results of the previous input are cleared first, so they can't be mistaken for results of
	// this parse.
	vm->setVar(vWordNotFound, 0);
	vm->setFlag(fEnteredCli, 0);
	vm->setFlag(fSaidAcceptedInput, 0);
	// The extra byte guarantees a terminator even if the game string fills all of its bytes. The
	// expanded text has a larger buffer because expansion can lengthen it, and is cut if it still
	// doesn't fit.
	char text[kMaxStringLen + 1];
	memcpy(text, vm->_game.strings[p[0]], kMaxStringLen);
	text[kMaxStringLen] = 0;
	char expanded[kMaxStringLen * 4];
	strncpy(expanded, vm->expandMessage(text), sizeof(expanded) - 1);
	expanded[sizeof(expanded) - 1] = 0;
	vm->parseInputWords(expanded);
}

// Reads the number as text through the same input mode and wait loop as cmd_getString, using
// string 24 as scratch space. Whatever a script kept in that string is overwritten.
void cmd_getNum(AgiEngine *vm, const uint8 *p) {
	enum { kNumberRow = 22, kNumberString = 24, kNumberDigits = 3 };
	debugChannel(4, kDebugLevelScripts, "%d %d", p[0], p[1]);
	vm->pushInputMode(kInputGetString);
	const char *text = vm->logicMessage(p[0]);
	if (text) {
		int length = (int)strlen(text);
		vm->printMessageAt(text, 0, 0, kNumberRow, length, vm->_game.colorFg, vm->_game.colorBg, false);
		vm->beginGetString(length - 1, kNumberRow, kNumberDigits, kNumberString);
		vm->_gfx->drawCharAtCell(length, kNumberRow, (uint8)vm->_game.cursorChar, vm->_game.colorFg, vm->_game.colorBg);
	} else {
		vm->beginGetString(0, kNumberRow, kNumberDigits, kNumberString);
	}
	while (vm->_game.inputMode == kInputGetString && !vm->_game.quitProgNow)
		vm->runCycle();
	int value = atoi(vm->_game.strings[kNumberString]);
	// Variables hold one byte, so larger numbers wrap: 300 is stored as 44. Text that doesn't
	// start with a number gives 0.
	var(vm, p[1]) = (uint8)value;
	debugChannel(4, kDebugLevelScripts, "[%s] -> %d", vm->_game.strings[kNumberString], value & 0xFF);
	vm->clearTextRows(kNumberRow, kNumberRow, vm->_game.colorBg);
	vm->flushTextRows(kNumberRow, kNumberRow);
}

void cmd_setKey(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "%d %d %d", p[0], p[1], p[2]);
	AgiController &c = vm->_game.controllers[p[2]];
	// The first key given to a controller stays; later calls for the same controller are ignored.
	// A keycode of 0 marks it as free.
	if (c.keycode != 0)
		return;
	// The first operand is the low byte and the second the high byte, so 0 and 59 give 15104.
	c.keycode = (uint16)(p[0] + 256 * p[1]);
	c.occurred = 0;
}

void cmd_mousePosn(AgiEngine *vm, const uint8 *p) {
	const MouseState &m = AgiEngine::_mouse;
	// Horizontal positions are halved, so x 319 is reported as 159. Vertical ones count from pixel
	// row 8: y 8 gives 0 and 175 gives 167, while anything outside that band gives 231.
	var(vm, p[0]) = (uint8)(m.x / 2);
	var(vm, p[1]) = (uint8)((m.y >= 8 && m.y <= 175) ? m.y - 8 : 231);
}

void cmd_showMem(AgiEngine *vm, const uint8 *p) {
	vm->showMessageAndWait("Enough memory");
}

void cmd_pause(AgiEngine *vm, const uint8 *p) {
	static const char *const kButtons[] = { "Continue" };
	// The clock's earlier state is restored rather than simply switched on, so a clock the script
	// had stopped remains stopped after the pause.
	int clock = vm->_game.clockEnabled;
	vm->_game.clockEnabled = 0;
	vm->chooseFromBox("  Game is paused.  \n\n\n", kButtons, 1);
	vm->_game.clockEnabled = clock;
}

void cmd_version(AgiEngine *vm, const uint8 *p) {
	char line[64];
	snprintf(line, sizeof(line), "AGI engine v%s", gVersion);
	const int version = vm->emulatedVersion();
	// The top four bits hold the major version and the low twelve the rest, printed in
	// hexadecimal. 0x2917 is shown as 2.917, and 0x3149 as 3.002.149.
	const int major = (version >> 12) & 0xF;
	char templ[128];
	strcpy(templ, major == 2 ? "\n                               \n\n  Emulating Sierra AGI v%x.%03x\n"
	                         : "\n                             \n\n  Emulating AGI v%x.002.%03x\n");
	const char *second = strchr(templ + 1, '\n');
	// The engine line is centred in the row of spaces between the first two newlines. With the
	// second newline at offset 32 and a 20-character line, g is 12 and the copy starts at offset
	// 7. A line too long starts at offset 1 and is cut to the room left, which preserves the
	// newline.
	int g = (int)(second - templ) - (int)strlen(line);
	int at = g < 0 ? 1 : 1 + g / 2;
	int room = (int)(second - templ) - at;
	int n = (int)strlen(line);
	memcpy(templ + at, line, n < room ? n : room);
	char text[160];
	snprintf(text, sizeof(text), templ, major, version & 0xFFF);
	vm->showMessageAndWait(text);
}

void cmd_quit(AgiEngine *vm, const uint8 *p) {
	static const char *const kButtons[] = { "Quit", "Continue" };
	vm->stopSound();
	// A nonzero operand quits without asking, since the box is then never opened. Sound has
	// already stopped by this point, even if the player chooses to continue.
	if (p[0] || vm->chooseFromBox(" Quit the game, or continue? \n\n\n", kButtons, 2) == 0)
		vm->_game.quitProgNow = 1;
}

void cmd_restartGame(AgiEngine *vm, const uint8 *p) {
	static const char *const kButtons[] = { "Restart", "Continue" };
	vm->stopSound();
	if (vm->getFlag(fAutoRestart))
		return;
	if (vm->chooseFromBox(" Restart game, or continue? \n\n\n", kButtons, 2) == 0) {
		// Any nonzero value also ends the wait loops in this code; the flag set next records that
		// a restart was asked for.
		vm->_game.quitProgNow = 0xFF;
		vm->setFlag(fRestartGame, 1);
		vm->enableAllMenuItems();
	}
}

void cmd_setSimple(AgiEngine *vm, const uint8 *p) {
	// From here on, cmd_saveGame and cmd_restoreGame take the quick path instead of opening their
	// dialogs.
	vm->_game.simpleSave = 1;
}

void cmd_pushScript(AgiEngine *vm, const uint8 *p) {
	// With the mouse feature on, this command reports the mouse instead. X is halved as in
	// cmd_mousePosn, but y is stored without the 8-row shift or the band check.
	if (vm->featureBits() & kFeatureAgiMouse) {
		vm->setVar(vMouseButton, AgiEngine::_mouse.button);
		vm->setVar(vMouseX, AgiEngine::_mouse.x / 2);
		vm->setVar(vMouseY, AgiEngine::_mouse.y);
	} else {
		note("push.script");
	}
}

void cmd_nothing(AgiEngine *vm, const uint8 *p) {
}

void cmd_objStatusV(AgiEngine *vm, const uint8 *p) {
	note("obj.status.f");
}

void cmd_cancelLine(AgiEngine *vm, const uint8 *p) {
	note("cancel.line");
}

void cmd_toggleMonitor(AgiEngine *vm, const uint8 *p) {
	note("toggle.monitor");
}

void cmd_popScript(AgiEngine *vm, const uint8 *p) {
	note("pop.script");
}

void cmd_holdKey(AgiEngine *vm, const uint8 *p) {
	note("hold.key");
}

void cmd_discardSound(AgiEngine *vm, const uint8 *p) {
	note("discard.sound");
}

void cmd_hideMouse(AgiEngine *vm, const uint8 *p) {
	note("hide.mouse");
}

void cmd_allowMenu(AgiEngine *vm, const uint8 *p) {
	note("allow.menu");
}

void cmd_showMouse(AgiEngine *vm, const uint8 *p) {
	note("show.mouse");
}

void cmd_fenceMouse(AgiEngine *vm, const uint8 *p) {
	note("fence.mouse");
}

void cmd_releaseKey(AgiEngine *vm, const uint8 *p) {
	note("release.key");
}

void cmd_scriptSize(AgiEngine *vm, const uint8 *p) {
	printf("script.size(%d)\n", p[0]);
}

} // End of namespace Agi

namespace Agi {

void cmd_showPriScreen(AgiEngine *vm, const uint8 *p) {
	// The flag must be set before the redraw for it to affect what is drawn. Sprites are erased
	// before the picture is shown and drawn again on top; the same sequence runs after the key
	// press, with the flag cleared, to bring back the normal view.
	vm->_debug.priority = 1;
	vm->_sprites->eraseBoth();
	vm->_picture->showPicture();
	vm->_sprites->blitBoth();
	vm->waitForEnterOrEscape();
	vm->_debug.priority = 0;
	vm->_sprites->eraseBoth();
	vm->_picture->showPicture();
	vm->_sprites->blitBoth();
}

void cmd_showObj(AgiEngine *vm, const uint8 *p) {
	vm->_sprites->showObjectView(p[0]);
}

void cmd_showObjV(AgiEngine *vm, const uint8 *p) {
	vm->_sprites->showObjectView(var(vm, p[0]));
}

} // End of namespace Agi

namespace Agi {

void cmd_sound(AgiEngine *vm, const uint8 *p) {
	vm->startSound(p[0], p[1]);
}

void cmd_stopSound(AgiEngine *vm, const uint8 *p) {
	vm->stopSound();
}

} // End of namespace Agi

namespace Agi {

namespace {

// The current logic may be null, in which case the trace shows 0 texts. Callers add nothing to the
// menu when the result is null.
const char *menuText(AgiEngine *vm, int m) {
	debugChannel(4, kDebugLevelScripts, "text %02x of %02x", m, vm->_curLogic ? vm->_curLogic->numTexts : 0);
	return vm->logicMessage(m);
}

} // End of anonymous namespace

void cmd_setMenu(AgiEngine *vm, const uint8 *p) {
	if (const char *text = menuText(vm, p[0]))
		vm->_menu->addMenu(text);
}

void cmd_setMenuItem(AgiEngine *vm, const uint8 *p) {
	if (const char *text = menuText(vm, p[0]))
		vm->_menu->addMenuItem(text, p[1]);
}

void cmd_submitMenu(AgiEngine *vm, const uint8 *p) {
	vm->_menu->submitMenus();
}

// Items are addressed by controller number, the second operand of cmd_setMenuItem, not by their
// position in a menu.
void cmd_enableItem(AgiEngine *vm, const uint8 *p) {
	vm->_menu->setItemsOfController(p[0], true);
}

void cmd_disableItem(AgiEngine *vm, const uint8 *p) {
	vm->_menu->setItemsOfController(p[0], false);
}

// Only pushes the mode and returns; unlike cmd_getString, it doesn't wait here for the player to
// finish.
void cmd_menuInput(AgiEngine *vm, const uint8 *p) {
	vm->pushInputMode(kInputMenu);
}

void cmd_status(AgiEngine *vm, const uint8 *p) {
	vm->showInventory();
}

} // End of namespace Agi

namespace Agi {

void cmd_saveGame(AgiEngine *vm, const uint8 *p) {
	if (vm->_game.simpleSave)
		vm->quickSave();
	else
		vm->saveGameDialog();
}

void cmd_restoreGame(AgiEngine *vm, const uint8 *p) {
	if (vm->_game.simpleSave)
		vm->quickRestore();
	else
		vm->restoreGameDialog();
}

} // End of namespace Agi
