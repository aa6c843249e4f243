// The logic commands, one short handler each, in the command table's order.
// p is the argument buffer: the command's argument bytes, then zeros.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"
#include "engines/agi/interpreter.h"
#include "engines/agi/opcodes.h"
#include "engines/agi/picture.h"
#include "engines/agi/sprite.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// Operand fetching.
inline uint8 &var(AgiEngine *vm, int n) {
	// The mask keeps any number within the 256 variables.
	return vm->_game.vars[n & 0xFF];
}

// The screen object an argument names; null, with a warning, for 255.
ViewTableEntry *object(AgiEngine *vm, int n) {
	if (n >= kMaxViewTable) {
		warning("AGI command on screen object %d, which does not exist", n);
		return nullptr;
	}
	return &vm->_game.viewTable[n];
}

// Runs another logic and puts the caller's state back. The position has to be saved as well: a
// logic that calls itself shares one AgiLogic, so the inner run would leave its own currentIP
// there. No logic is current when a command comes from the console.
void callLogic(AgiEngine *vm, int n) {
	GameState &game = vm->_game;
	int oldLognum = game.lognum;
	AgiLogic *oldLogic = vm->_curLogic;
	int oldIP = oldLogic ? oldLogic->currentIP : 0;
	vm->executeLogic(n);
	game.lognum = oldLognum;
	vm->_curLogic = oldLogic;
	if (oldLogic)
		oldLogic->currentIP = oldIP;
}

} // End of anonymous namespace

// Stops at 255, unlike cmd_addn, which wraps around.
void cmd_increment(AgiEngine *vm, const uint8 *p) {
	if (var(vm, p[0]) != 0xFF)
		var(vm, p[0])++;
}

// Stops at 0, unlike cmd_subn.
void cmd_decrement(AgiEngine *vm, const uint8 *p) {
	if (var(vm, p[0]) != 0)
		var(vm, p[0])--;
}

void cmd_assignn(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) = p[1];
}

void cmd_assignv(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) = var(vm, p[1]);
}

// Wraps within a byte: 250 + 10 leaves 4.
void cmd_addn(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) += p[1];
}

void cmd_addv(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) += var(vm, p[1]);
}

// Wraps below zero: 5 - 10 leaves 251.
void cmd_subn(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) -= p[1];
}

void cmd_subv(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) -= var(vm, p[1]);
}

// The first argument names a variable that holds the number of the target. With v10 = 20 and v11 =
// 7, the arguments 10 and 11 set v20 to 7.
void cmd_lindirectv(AgiEngine *vm, const uint8 *p) {
	var(vm, var(vm, p[0])) = var(vm, p[1]);
}

// Indirect on the reading side: with v11 = 20 and v20 = 7, the arguments 10 and 11 set v10 to 7.
void cmd_rindirect(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) = var(vm, var(vm, p[1]));
}

void cmd_lindirectn(AgiEngine *vm, const uint8 *p) {
	var(vm, var(vm, p[0])) = p[1];
}

void cmd_set(AgiEngine *vm, const uint8 *p) {
	vm->setFlag(p[0], 1);
}

void cmd_reset(AgiEngine *vm, const uint8 *p) {
	vm->setFlag(p[0], 0);
}

void cmd_toggle(AgiEngine *vm, const uint8 *p) {
	vm->setFlag(p[0], !vm->getFlag(p[0]));
}

void cmd_setV(AgiEngine *vm, const uint8 *p) {
	vm->setFlag(var(vm, p[0]), 1);
}

void cmd_resetV(AgiEngine *vm, const uint8 *p) {
	vm->setFlag(var(vm, p[0]), 0);
}

void cmd_toggleV(AgiEngine *vm, const uint8 *p) {
	int flag = var(vm, p[0]);
	vm->setFlag(flag, !vm->getFlag(flag));
}

void cmd_newRoom(AgiEngine *vm, const uint8 *p) {
	vm->enterRoom(p[0]);
}

void cmd_newRoomV(AgiEngine *vm, const uint8 *p) {
	vm->enterRoom(var(vm, p[0]));
}

void cmd_loadLogics(AgiEngine *vm, const uint8 *p) {
	vm->loadGameResource(kResourceLogic, p[0]);
}

void cmd_loadLogicsV(AgiEngine *vm, const uint8 *p) {
	vm->loadGameResource(kResourceLogic, var(vm, p[0]));
}

void cmd_call(AgiEngine *vm, const uint8 *p) {
	callLogic(vm, p[0]);
}

void cmd_callV(AgiEngine *vm, const uint8 *p) {
	callLogic(vm, var(vm, p[0]));
}

void cmd_loadPic(AgiEngine *vm, const uint8 *p) {
	vm->_sprites->eraseBoth();
	vm->loadGameResource(kResourcePicture, var(vm, p[0]));
	vm->_sprites->blitBoth();
}

void cmd_drawPic(AgiEngine *vm, const uint8 *p) {
	enum { kSq1FlagClearedByPicture20 = 103 };
	int n = var(vm, p[0]);
	debugChannel(6, kDebugLevelScripts, "=== draw pic %d ===", n);
	// The sprites come off before the picture under them changes and go back on afterwards.
	// pictureShown stays 0 until cmd_showPic.
	vm->_sprites->eraseBoth();
	vm->_picture->decodePicture(n, 1);
	vm->_sprites->blitBoth();
	vm->_game.pictureShown = 0;
	debugChannel(6, kDebugLevelScripts, "--- end of draw pic %d ---", n);
	// A special case for one game: its picture 20 also resets flag 103.
	if (vm->gameNumber() == kGameSq1 && n == 20)
		vm->setFlag(kSq1FlagClearedByPicture20, 0);
}

void cmd_showPic(AgiEngine *vm, const uint8 *p) {
	debugChannel(6, kDebugLevelScripts, "=== show pic ===");
	// An open text window is closed first, so that it does not stay over the new picture.
	vm->setFlag(fOutputMode, 0);
	vm->closeWindow();
	vm->_picture->showPicture();
	vm->_game.pictureShown = 1;
	debugChannel(6, kDebugLevelScripts, "--- end of show pic ---");
}

// Leaves a trace message only; the picture stays loaded.
void cmd_discardPic(AgiEngine *vm, const uint8 *p) {
	debugChannel(6, kDebugLevelScripts, "--- discard pic ---");
}

void cmd_overlayPic(AgiEngine *vm, const uint8 *p) {
	debugChannel(6, kDebugLevelScripts, "--- overlay pic ---");
	vm->_sprites->eraseBoth();
	// Passes 0 where cmd_drawPic passes 1, and commits the sprites at the end, which cmd_drawPic
	// leaves out.
	vm->_picture->decodePicture(var(vm, p[0]), 0);
	vm->_sprites->blitBoth();
	vm->_game.pictureShown = 0;
	vm->_sprites->commitBoth();
}

void cmd_loadView(AgiEngine *vm, const uint8 *p) {
	vm->loadGameResource(kResourceView, p[0]);
}

void cmd_loadViewV(AgiEngine *vm, const uint8 *p) {
	vm->loadGameResource(kResourceView, var(vm, p[0]));
}

void cmd_discardView(AgiEngine *vm, const uint8 *p) {
	vm->unloadGameResource(kResourceView, p[0]);
}

void cmd_animateObj(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	// Animating an object twice must not reset it, so the second call does nothing.
	if (!v || (v->flags & fAnimated))
		return;
	debugChannel(4, kDebugLevelScripts, "animate vt entry #%d", p[0]);
	// Assigned rather than added, which drops all earlier flags, such as fDrawn, fIgnoreHorizon or
	// fFixedPriority.
	v->flags = fAnimated | fUpdating | fCycling;
	v->motion = kMotionNormal;
	v->cycle = kCycleNormal;
	v->direction = 0;
}

// Only these two flags go; motion, view and position stay. Each object can then be set up again,
// as cmd_animateObj skips only those with fAnimated.
void cmd_unanimateAll(AgiEngine *vm, const uint8 *p) {
	for (int i = 0; i < kMaxViewTable; i++)
		vm->_game.viewTable[i].flags &= ~(fAnimated | fDrawn);
}

void cmd_position(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	// The previous position is set too, so that testObjectCollision does not take the jump for a
	// walk past other objects. The place is not checked here; cmd_draw looks for a free one.
	v->xPos = v->prevX = p[1];
	v->yPos = v->prevY = p[2];
}

void cmd_positionV(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	v->xPos = v->prevX = var(vm, p[1]);
	v->yPos = v->prevY = var(vm, p[2]);
}

void cmd_getPosn(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	// Variables are bytes, so only the low 8 bits of a coordinate are kept.
	var(vm, p[1]) = (uint8)v->xPos;
	var(vm, p[2]) = (uint8)v->yPos;
}

void cmd_setView(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "o%d, %d", p[0], p[1]);
	if (ViewTableEntry *v = object(vm, p[0]))
		vm->setView(v, p[1]);
}

void cmd_setViewV(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		vm->setView(v, var(vm, p[1]));
}

void cmd_setLoop(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		vm->setLoop(v, p[1]);
}

void cmd_setLoopV(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		vm->setLoop(v, var(vm, p[1]));
}

void cmd_fixLoop(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fFixedLoop;
}

void cmd_releaseLoop(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~fFixedLoop;
}

void cmd_setCel(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0])) {
		vm->setCel(v, p[1]);
		// Drops the flag that cmd_endOfLoop and cmd_reverseLoop set, as the cel is now chosen
		// directly.
		v->flags &= ~fSkipCelUpdate;
	}
}

void cmd_setCelV(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0])) {
		vm->setCel(v, var(vm, p[1]));
		v->flags &= ~fSkipCelUpdate;
	}
}

void cmd_lastCel(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	// Cels count from 0, so a loop of 8 gives 7. Without loop data the variable keeps its value.
	if (v && v->loopData)
		var(vm, p[1]) = (uint8)(v->loopData->numCels - 1);
}

void cmd_currentCel(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0])) {
		var(vm, p[1]) = v->currentCel;
		debugChannel(4, kDebugLevelScripts, "v%d=%d", p[1], v->currentCel);
	}
}

void cmd_currentLoop(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		var(vm, p[1]) = v->currentLoop;
}

void cmd_currentView(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		var(vm, p[1]) = v->currentView;
}

void cmd_numberOfLoops(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		var(vm, p[1]) = v->numLoops;
}

void cmd_setPriority(AgiEngine *vm, const uint8 *p) {
	enum { kKq4FixedView = 152, kKq4CompanionObject = 19, kKq4CompanionPriority = 7 };
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	// Without this flag testPriorityAndControl would replace the priority with the one of the
	// object's row.
	v->flags |= fFixedPriority;
	v->priority = p[1];
	// In this game, giving view 152 a priority also fixes object 19 at priority 7, whatever view
	// that object has.
	if (vm->gameNumber() == kGameKq4 && v->currentView == kKq4FixedView) {
		ViewTableEntry &companion = vm->_game.viewTable[kKq4CompanionObject];
		companion.flags |= fFixedPriority;
		companion.priority = kKq4CompanionPriority;
	}
}

void cmd_setPriorityV(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0])) {
		v->flags |= fFixedPriority;
		v->priority = var(vm, p[1]);
	}
}

// The current priority stays until testPriorityAndControl next takes one from the row.
void cmd_releasePriority(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~fFixedPriority;
}

void cmd_getPriority(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		var(vm, p[1]) = v->priority;
}

void cmd_stopUpdate(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		vm->stopUpdate(v);
}

void cmd_startUpdate(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		vm->startUpdate(v);
}

// Redraws all sprites; the object named in the argument makes no difference.
void cmd_forceUpdate(AgiEngine *vm, const uint8 *p) {
	vm->_sprites->eraseBoth();
	vm->_sprites->blitBoth();
	vm->_sprites->commitBoth();
}

void cmd_ignoreHorizon(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fIgnoreHorizon;
}

void cmd_observeHorizon(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~fIgnoreHorizon;
}

// Objects without fIgnoreHorizon must stay below this row: with a horizon of 50, the smallest y
// allowed is 51.
void cmd_setHorizon(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	vm->_game.horizon = p[0];
}

void cmd_loadSound(AgiEngine *vm, const uint8 *p) {
	vm->loadGameResource(kResourceSound, p[0]);
}

// Room 255 stands for being carried by the player.
void cmd_get(AgiEngine *vm, const uint8 *p) {
	vm->setObjectLocation(p[0], 255);
}

void cmd_getV(AgiEngine *vm, const uint8 *p) {
	vm->setObjectLocation(var(vm, p[0]), 255);
}

void cmd_drop(AgiEngine *vm, const uint8 *p) {
	vm->setObjectLocation(p[0], 0);
}

void cmd_put(AgiEngine *vm, const uint8 *p) {
	vm->setObjectLocation(p[0], p[1]);
}

// Only the room comes from a variable; the object number is given directly.
void cmd_putV(AgiEngine *vm, const uint8 *p) {
	vm->setObjectLocation(p[0], var(vm, p[1]));
}

// Here the object number does come from a variable. An object that does not exist gives 0.
void cmd_getRoomV(AgiEngine *vm, const uint8 *p) {
	var(vm, p[1]) = (uint8)vm->objectLocation(var(vm, p[0]));
}

void cmd_configureScreen(AgiEngine *vm, const uint8 *p) {
	vm->_game.lineMinPrint = p[0];
	vm->_game.lineUserInput = p[1];
	vm->_game.lineStatus = p[2];
}

void cmd_preventInput(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelInput | kDebugLevelScripts, "no input");
	vm->pushInputMode(kInputNone);
	vm->_game.inputEnabled = 0;
}

void cmd_acceptInput(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelInput | kDebugLevelScripts, "input normal");
	vm->pushInputMode(kInputNormal);
	vm->_game.inputEnabled = 1;
}

void cmd_random(AgiEngine *vm, const uint8 *p) {
	// A range given backwards counts from its larger end.
	int low = p[0] < p[1] ? p[0] : p[1];
	int high = p[0] < p[1] ? p[1] : p[0];
	// getRandomNumber includes its limit, so 5 and 10 give 5 plus 0 to 5, and both ends can come
	// up.
	var(vm, p[2]) = (uint8)(low + vm->_rnd->getRandomNumber(high - low));
}

void cmd_programControl(AgiEngine *vm, const uint8 *p) {
	vm->_game.playerControl = 0;
}

// Also ends a move or wandering of the ego, which would otherwise go on steering against the
// player.
void cmd_playerControl(AgiEngine *vm, const uint8 *p) {
	vm->_game.playerControl = 1;
	vm->_game.viewTable[0].motion = kMotionNormal;
}

void cmd_setGameId(AgiEngine *vm, const uint8 *p) {
	AgiLogic *logic = vm->_curLogic;
	const char *id = "";
	// Message numbers count from 1. A number out of range, or no current logic, gives an empty id.
	if (logic && p[0] >= 1 && p[0] <= logic->numTexts)
		id = logic->texts[p[0] - 1];
	strncpy(vm->_game.id, id, kGameIdLength);
	// strncpy writes no end mark when the text fills the whole length.
	vm->_game.id[kGameIdLength] = 0;
	printf("Game ID: \"%s\"\n", vm->_game.id);
}

void cmd_setScanStart(AgiEngine *vm, const uint8 *p) {
	// The handler runs before the interpreter steps over the arguments,
	// which this command has none of. From the console no logic runs.
	if (vm->_curLogic)
		vm->_curLogic->startIP = vm->_curLogic->currentIP;
}

// Undoes cmd_setScanStart for the current logic.
void cmd_resetScanStart(AgiEngine *vm, const uint8 *p) {
	if (vm->_curLogic)
		vm->_curLogic->startIP = 2;
}

void cmd_discardViewV(AgiEngine *vm, const uint8 *p) {
	vm->unloadGameResource(kResourceView, var(vm, p[0]));
}

// Keeps the low byte of the product: 20 * 20 = 400 leaves 144.
void cmd_mulN(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) *= p[1];
}

void cmd_mulV(AgiEngine *vm, const uint8 *p) {
	var(vm, p[0]) *= var(vm, p[1]);
}

// Division by zero leaves the variable as it was.
void cmd_divN(AgiEngine *vm, const uint8 *p) {
	if (p[1])
		var(vm, p[0]) /= p[1];
}

void cmd_divV(AgiEngine *vm, const uint8 *p) {
	if (var(vm, p[1]))
		var(vm, p[0]) /= var(vm, p[1]);
}

// Fills the table that turns a row into a priority. Rows above n get 4, and the rest is split into
// ten bands starting at 5. For n = 48, x is 120 * 168 / 10 = 2016, so row 48 gives 5, row 100
// gives 4 + 5 = 9 and row 167 gives 9 + 5 = 14.
void cmd_setPriBase(AgiEngine *vm, const uint8 *p) {
	int n = p[0];
	printf("Priority base set to %d\n", n);
	int x = ((168 - n) * 168) / 10;
	for (int i = 0; i < kPictureHeight; i++) {
		// The test of x also guards the division below.
		if (i < n || x == 0) {
			vm->_game.priTable[i] = 4;
			continue;
		}
		int pri = ((i - n) * 168) / x + 5;
		vm->_game.priTable[i] = (uint8)(pri > 15 ? 15 : pri);
	}
}

// With this flag advancePositions reports the left border as soon as the ego stands at x 0.
void cmd_adjEgoMoveToXy(AgiEngine *vm, const uint8 *p) {
	vm->_game.viewTable[0].flags |= fEgoMouseWalk;
}

void cmd_draw(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	// An object without a size has no cel to show yet, and one already drawn must not be drawn
	// twice.
	if (!v || (v->flags & fDrawn) || v->ySize <= 0 || v->xSize <= 0)
		return;
	debugChannel(4, kDebugLevelScripts, "draw entry %d", v->entry);
	v->flags |= fUpdating;
	if (vm->emulatedVersion() >= 0x3000) {
		vm->setLoop(v, v->currentLoop);
		vm->setCel(v, v->currentCel);
	}
	// Must come before the previous position is stored, since it may move the object.
	vm->findFreePosition(v);
	v->prevX = v->xPos;
	v->prevY = v->yPos;
	v->prevCelData = v->celData;
	vm->_sprites->eraseUpdating();
	// Set between erasing and blitting: the object has nothing on screen to take off yet, but the
	// blit should include it.
	v->flags |= fDrawn;
	// Games with this feature may draw an object without animating it, and takesPart would then
	// leave it out of all motion.
	if (vm->featureBits() & kFeatureFanmade)
		v->flags |= fAnimated;
	vm->_sprites->blitUpdating();
	v->flags &= ~fSkipCelUpdate;
	// Covers the sprite's rectangle, counted up from its bottom row. At (10,100) with a size of 20
	// by 30 that is x 10 to 29 and y 71 to 100.
	vm->_sprites->commitBlock(v->xPos, v->yPos - v->ySize + 1, v->xPos + v->xSize - 1, v->yPos);
	debugChannel(4, kDebugLevelScripts, "vt entry #%d flags = %02x", p[0], v->flags);
}

void cmd_erase(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v || !(v->flags & fDrawn))
		return;
	vm->_sprites->eraseUpdating();
	if (v->flags & fUpdating) {
		// Cleared after the erase and before the blit, so that the sprite is taken off and not put
		// back.
		v->flags &= ~fDrawn;
	} else {
		// An object that is not updating belongs to the other group of sprites, which then has to
		// be taken off and redrawn as well.
		vm->_sprites->eraseNonUpdating();
		v->flags &= ~fDrawn;
		vm->_sprites->blitNonUpdating();
	}
	vm->_sprites->blitUpdating();
	vm->_sprites->commitBlock(v->xPos, v->yPos - v->ySize + 1, v->xPos + v->xSize - 1, v->yPos);
}

void cmd_reposition(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	// The variables hold signed bytes, so 250 means -6.
	int dx = (int8)var(vm, p[1]), dy = (int8)var(vm, p[2]);
	debugChannel(4, kDebugLevelScripts, "dx=%d, dy=%d", dx, dy);
	v->flags |= fPositionSet;
	// A move past the left or top edge stops at 0: x 4 with dx -6 gives 0. The other edges are
	// left to findFreePosition.
	v->xPos = (dx < 0 && -dx > v->xPos) ? 0 : (int16)(v->xPos + dx);
	v->yPos = (dy < 0 && -dy > v->yPos) ? 0 : (int16)(v->yPos + dy);
	vm->findFreePosition(v);
}

void cmd_objectOnWater(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fOnWater;
}

void cmd_objectOnLand(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fOnLand;
}

void cmd_objectOnAnything(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~(fOnWater | fOnLand);
}

void cmd_ignoreObjs(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fIgnoreObjects;
}

void cmd_observeObjs(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~fIgnoreObjects;
}

void cmd_distance(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *a = object(vm, p[0]);
	ViewTableEntry *b = object(vm, p[1]);
	// 255 is kept for objects that are missing or not drawn, which is why real distances end at
	// 254.
	if (!a || !b || !(a->flags & fDrawn) || !(b->flags & fDrawn)) {
		var(vm, p[2]) = 255;
		return;
	}
	// Adds the horizontal distance between the middles to the distance between the bottom rows.
	int d = abs((a->xPos + a->xSize / 2) - (b->xPos + b->xSize / 2)) + abs(a->yPos - b->yPos);
	var(vm, p[2]) = (uint8)(d <= 253 ? d : 254);
}

void cmd_stopCycling(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~fCycling;
}

void cmd_startCycling(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fCycling;
}

void cmd_normalCycle(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0])) {
		v->cycle = kCycleNormal;
		v->flags |= fCycling;
	}
}

void cmd_endOfLoop(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "o%d, f%d", p[0], p[1]);
	if (ViewTableEntry *v = object(vm, p[0])) {
		v->cycle = kCycleEndOfLoop;
		v->flags |= fUpdating | fCycling | fSkipCelUpdate;
		// The flag to set at the end is kept in motionArg1, a field the motions use too, so
		// whichever command comes later overwrites it.
		v->motionArg1 = p[1];
		// Cleared now, so that a value left from before is not taken for the end of this loop.
		vm->setFlag(p[1], 0);
	}
}

void cmd_reverseCycle(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0])) {
		v->cycle = kCycleReverse;
		v->flags |= fCycling;
	}
}

void cmd_reverseLoop(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "o%d, f%d", p[0], p[1]);
	if (ViewTableEntry *v = object(vm, p[0])) {
		v->cycle = kCycleRevLoop;
		v->flags |= fUpdating | fCycling | fSkipCelUpdate;
		v->motionArg1 = p[1];
		vm->setFlag(p[1], 0);
	}
}

void cmd_cycleTime(AgiEngine *vm, const uint8 *p) {
	// The countdown is set as well, so the new time applies at once instead of after the current
	// wait.
	if (ViewTableEntry *v = object(vm, p[0]))
		v->cycleInterval = v->cycleCountdown = var(vm, p[1]);
}

// A move stopped this way does not set its flag or restore its step size, as arriveAtDestination
// is not called. For the ego the player loses control until cmd_startMotion or a similar command
// gives it back.
void cmd_stopMotion(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	v->direction = 0;
	v->motion = kMotionNormal;
	if (p[0] == 0) {
		vm->setVar(vEgoDir, 0);
		vm->_game.playerControl = 0;
	}
}

void cmd_startMotion(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	v->motion = kMotionNormal;
	if (p[0] == 0) {
		vm->setVar(vEgoDir, 0);
		vm->_game.playerControl = 1;
	}
}

// During a move the new size lasts only until arriveAtDestination puts the saved one back.
void cmd_stepSize(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->stepSize = var(vm, p[1]);
}

void cmd_stepTime(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->stepInterval = v->stepCountdown = var(vm, p[1]);
}

namespace {

// Shared by both move commands. The current step size is saved in motionArg3 before a new one
// replaces it, and a step of 0 keeps the current size.
void startMoveTo(AgiEngine *vm, int n, int x, int y, int step, int flag) {
	ViewTableEntry *v = object(vm, n);
	if (!v)
		return;
	v->motion = kMotionMoveObj;
	v->motionArg1 = (uint8)x;
	v->motionArg2 = (uint8)y;
	v->motionArg3 = v->stepSize;
	v->motionArg4 = (uint8)flag;
	if (step)
		v->stepSize = (uint8)step;
	// Has to come before moveToPoint, which sets the flag at once if the object is already there.
	vm->setFlag(flag, 0);
	v->flags |= fUpdating;
	if (n == 0)
		vm->_game.playerControl = 0;
	// Later versions choose the first direction right away; up to 0x2272 the object waits for its
	// turn in updateAllMotions.
	if (vm->emulatedVersion() > 0x2272)
		vm->moveToPoint(v);
}

} // End of anonymous namespace

void cmd_moveObj(AgiEngine *vm, const uint8 *p) {
	startMoveTo(vm, p[0], p[1], p[2], p[3], p[4]);
}

// The object and flag numbers are given directly; the target and step come from variables.
void cmd_moveObjV(AgiEngine *vm, const uint8 *p) {
	startMoveTo(vm, p[0], var(vm, p[1]), var(vm, p[2]), var(vm, p[3]), p[4]);
}

void cmd_followEgo(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	v->motion = kMotionFollowEgo;
	// The catching distance is at least one step, since the object could otherwise step past the
	// ego again and again.
	v->motionArg1 = p[1] > v->stepSize ? p[1] : v->stepSize;
	v->motionArg2 = p[2];
	// Tells motionFollowEgo that this is the first turn.
	v->motionArg3 = 0xFF;
	vm->setFlag(p[2], 0);
	v->flags |= fUpdating;
}

void cmd_wander(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	if (p[0] == 0)
		vm->_game.playerControl = 0;
	v->motion = kMotionWander;
	v->flags |= fUpdating;
}

// Keeps the direction, so a moving object goes on in a straight line.
void cmd_normalMotion(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->motion = kMotionNormal;
}

// The value is not checked here; advancePositions does not move an object with a direction above
// 8. Any motion other than the normal one chooses its own direction again later.
void cmd_setDir(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		v->direction = var(vm, p[1]);
}

void cmd_getDir(AgiEngine *vm, const uint8 *p) {
	if (ViewTableEntry *v = object(vm, p[0]))
		var(vm, p[1]) = v->direction;
}

void cmd_ignoreBlocks(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags |= fIgnoreBlocks;
}

void cmd_observeBlocks(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "p0 = %d", p[0]);
	if (ViewTableEntry *v = object(vm, p[0]))
		v->flags &= ~fIgnoreBlocks;
}

// There is a single block, so a new one replaces the old. insideBlock needs the smaller corner
// first: with x1 above x2 no point is inside.
void cmd_block(AgiEngine *vm, const uint8 *p) {
	debugChannel(4, kDebugLevelScripts, "x1=%d, y1=%d, x2=%d, y2=%d", p[0], p[1], p[2], p[3]);
	AgiBlock &b = vm->_game.block;
	b.active = 1;
	b.x1 = p[0];
	b.y1 = p[1];
	b.x2 = p[2];
	b.y2 = p[3];
}

// The corners stay stored but are not looked at while the block is inactive.
void cmd_unblock(AgiEngine *vm, const uint8 *p) {
	vm->_game.block.active = 0;
}

void cmd_addToPic(AgiEngine *vm, const uint8 *p) {
	vm->_sprites->addToPicture(p[0], p[1], p[2], p[3], p[4], p[5], p[6]);
}

void cmd_addToPicV(AgiEngine *vm, const uint8 *p) {
	vm->_sprites->addToPicture(var(vm, p[0]), var(vm, p[1]), var(vm, p[2]), var(vm, p[3]), var(vm, p[4]),
	                           var(vm, p[5]), var(vm, p[6]));
}

void cmd_repositionTo(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	// Unlike cmd_position this leaves the previous position alone and looks for a free place at
	// once.
	v->xPos = p[1];
	v->yPos = p[2];
	v->flags |= fPositionSet;
	vm->findFreePosition(v);
}

void cmd_repositionToV(AgiEngine *vm, const uint8 *p) {
	ViewTableEntry *v = object(vm, p[0]);
	if (!v)
		return;
	v->xPos = var(vm, p[1]);
	v->yPos = var(vm, p[2]);
	// Keeps advancePositions from adding a step to the new position in its next move of this
	// object.
	v->flags |= fPositionSet;
	vm->findFreePosition(v);
}

} // End of namespace Agi
