// The special moves that cutaways ask for by number, and the table of each
// release that numbers them.

#include "engines/queen/logic.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/system.h"
#include "engines/queen/actionscene.h"
#include "engines/queen/bankman.h"
#include "engines/queen/command.h"
#include "engines/queen/credits.h"
#include "engines/queen/cutaway.h"
#include "engines/queen/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/journal.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/talk.h"
#include "engines/queen/walk.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Queen {

// Without an input object there is nobody to ask for a skip, so this is false and the loops that
// test it run to their normal end.
bool Logic::cutawayQuitRequested() const {
	return _vm->input() && _vm->input()->cutawayQuit();
}

// Does not look at cutawayQuitRequested: the full count runs even while the player is skipping.
void Logic::runFrames(int count) {
	for (int i = 0; i < count; ++i)
		_vm->runFrame(false);
}

// A skip ends the wait but not the movement, so the bob may still be on its way when this returns.
void Logic::framesWhileMoving(int bobNum) {
	Bob *bob = _vm->graphics()->bob(bobNum);
	while (bob->moving && !cutawayQuitRequested())
		_vm->runFrame(false);
}

void Logic::moveBobX(int bobNum, int16 dx) {
	_vm->graphics()->bob(bobNum)->x += dx;
}

// Overwrites the frame slot the bob already shows, so its picture changes while frameNum stays the
// same. Any other bob using that slot changes with it.
void Logic::unpackIntoBobFrame(uint32 srcFrame, int bobNum) {
	unpackFrame(srcFrame, _vm->graphics()->bob(bobNum)->frameNum, 15);
}

// The sign of name holds the visibility: 12 is shown, -12 is hidden. Going through abs makes
// repeated calls harmless. Object numbers start at 1 and include _numObjects.
void Logic::showObject(uint16 obj, bool shown) {
	if (obj < 1 || obj > _numObjects) {
		warning("Logic: there is no object %d to show or hide", obj);
		return;
	}
	ObjectData *pod = &_objectData[obj];
	pod->name = shown ? abs(pod->name) : -abs(pod->name);
}

// Moves one step per frame and shortens the last one: from 300 to 320 by 16 it stops at 316 and
// then 320. Already at the target, it runs no frame. The step must be above 0, or the loop would
// not advance, and a skip request does not end it.
void Logic::scrollTowards(int16 target, int16 step) {
	Display *display = _vm->display();
	int16 scroll = display->horizontalScroll();
	while (scroll != target) {
		if (scroll < target)
			scroll = (scroll + step > target) ? target : scroll + step;
		else
			scroll = (scroll - step < target) ? target : scroll - step;
		display->horizontalScroll(scroll);
		// The display may refuse a scroll past the backdrop.
		if (display->horizontalScroll() != scroll) {
			// Leaving here is what ends the loop when the target cannot be reached.
			_vm->runFrame(false);
			return;
		}
		_vm->runFrame(false);
	}
}

void Logic::moveDressJoeInDress() {
	dressJoeInDress(false);
}

void Logic::moveDressJoeInClothes() {
	dressJoeInClothes(false);
}

void Logic::moveDressJoeInUnderwear() {
	dressJoeInUnderwear();
}

void Logic::movePalClothesDress() {
	_vm->display()->palClothesDress();
}

void Logic::movePalClothesNormal() {
	_vm->display()->palClothesNormal();
}

void Logic::moveStartCarScene() {
	_vm->actionScene()->flag(ActionScene::FLAG_PLAYING);
	_vm->actionScene()->prepare();
}

void Logic::moveStopCarScene() {
	_vm->actionScene()->flag(ActionScene::FLAG_STOPPED);
	// The object number is checked against this release's table before bobForObject is asked about
	// it. Bob 7 is hidden in either case.
	if (594 <= _numObjects)
		_vm->graphics()->bob(bobForObject(594))->active = false;
	else
		warning("Logic: there is no object 594 to hide");
	_vm->graphics()->bob(7)->active = false;
}

void Logic::moveStartFightScene() {
	_vm->actionScene()->flag(ActionScene::FLAG_PLAYING);
	_vm->actionScene()->prepare();
	gameState(148, 1);
}

// Only asks the scene to stop and then runs frames until it reports FLAG_STOPPED, so that the
// fight can play to the end of its table.
void Logic::moveWaitForFightEnd() {
	ActionScene *scene = _vm->actionScene();
	scene->flag(ActionScene::FLAG_STOP_REQUESTED);
	// The fight ends with its table; one that is not being stepped (another
	// room) would never end, so the wait is bounded by the longest table.
	const int maxFrames = 2 * ActionScene::tableLength(ActionScene::pcFightTable(2));
	for (int i = 0; i < maxFrames && scene->flag() != ActionScene::FLAG_STOPPED; ++i)
		_vm->runFrame(false);
	// The loop can also end by running out of frames, so the flag is tested again. Forcing it
	// keeps a scene that is not being stepped from staying in the requested state.
	if (scene->flag() != ActionScene::FLAG_STOPPED) {
		warning("Logic: the fight scene did not end; it is stopped");
		scene->flag(ActionScene::FLAG_STOPPED);
	}
}

// Puts frame 1 of bank 15 into slot 38 and shows it on bob 5. The Amiga slides the bob up at full
// size, y 350 to 200 in 31 frames. Other platforms keep it at y 200 and grow it from scale 10 to
// 98 in 23 frames. Both then hold for 21 frames.
void Logic::raiseBob5FromBank15() {
	unpackFrame(1, 38, 15);
	Bob *bob = _vm->graphics()->bob(5);
	bob->frameNum = 38;
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		bob->active = true;
		bob->x = 160;
		bob->scale = 100;
		for (int16 y = 350; y >= 200; y -= 5) {
			bob->y = y;
			_vm->runFrame(false);
		}
	} else {
		bob->setPosition(160, 200);
		for (uint16 scale = 10; scale <= 98; scale += 4) {
			bob->scale = scale;
			_vm->runFrame(false);
		}
	}
	runFrames(21);
}

void Logic::moveRaiseBob5ThenSwapObjects() {
	raiseBob5FromBank15();
	showObject(521, true);
	showObject(526, true);
	showObject(522, false);
	showObject(525, false);
	showObject(523, false);
	gameState(157, 1);
}

// Object 526 is one that moveRaiseBob5ThenSwapObjects shows, so this move takes it away again.
void Logic::moveRaiseBob5ThenHideObjects() {
	raiseBob5FromBank15();
	showObject(524, false);
	showObject(526, false);
}

// Takes 14 frames and leaves the bob at scale 35; nothing here sets it back.
void Logic::moveShrinkBob6() {
	Bob *bob = _vm->graphics()->bob(6);
	for (int scale = 100; scale >= 35; scale -= 5) {
		bob->scale = scale;
		_vm->runFrame(false);
	}
}

void Logic::moveQuitAfterDelay() {
	runFrames(40);
	_vm->quitGame();
}

void Logic::moveQuitNow() {
	_vm->quitGame();
}

// cameraBob(-1) names no bob, so the camera does not follow one while the scroll is set by hand.
// It is left that way here; moveScrollRightToBob1 and moveCameraOnJoe give the camera a bob again.
void Logic::moveScrollRight() {
	_vm->graphics()->cameraBob(-1);
	scrollTowards(320, 16);
}

void Logic::moveScrollRightToBob1() {
	moveScrollRight();
	_vm->graphics()->cameraBob(1);
}

void Logic::moveCameraOnJoe() {
	_vm->graphics()->cameraBob(0);
}

void Logic::movePanRightSlowly() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	// Each move that turns fast mode on has to turn it off on every way out. The loops therefore
	// end through their condition when the player skips, and not through a return.
	_vm->input()->fastMode(true);
	_vm->runFrame(false);
	while (display->horizontalScroll() < 285 && !cutawayQuitRequested()) {
		display->horizontalScroll(display->horizontalScroll() + 1);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::movePanLeftToStart() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	while (display->horizontalScroll() > 0 && !cutawayQuitRequested()) {
		// The step is clamped because the start need not be a multiple of 4: from 285, 71 steps
		// reach 1 and the 72nd would give -3.
		const int16 scroll = display->horizontalScroll() - 4;
		display->horizontalScroll(scroll < 0 ? 0 : scroll);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::moveSetGameState167() {
	gameState(167, 1);
}

void Logic::moveLightsOff() {
	_vm->display()->palLightsOff(_currentRoom);
}

void Logic::moveLightsOn() {
	_vm->display()->palLightsOn(_currentRoom);
}

void Logic::moveOpenArea7OfRoom103() {
	Area *area = _vm->grid()->area(103, 7);
	if (!area) {
		warning("Logic: room 103 has no area 7");
		return;
	}
	// A negative mask closes an area, as a negative name hides an object, so abs opens it and
	// leaves an open one alone.
	area->neighbourMask = abs(area->neighbourMask);
}

void Logic::moveScrollToJoe() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	// Puts bob 0 in the middle of the 320 wide view, within the scroll range 0 to 320: x 400 gives
	// 240, x 100 gives 0 and x 600 gives 320.
	int16 target = _vm->graphics()->bob(0)->x - 160;
	if (target < 0)
		target = 0;
	else if (target > 320)
		target = 320;
	const int16 start = display->horizontalScroll();
	// At least one frame runs on every path: one if the scroll is already right, and one extra
	// after scrolling to the right. From 0 to 240 that makes 15 steps and 1 frame more.
	if (start == target) {
		_vm->runFrame(false);
	} else {
		scrollTowards(target, 16);
		if (start < target)
			_vm->runFrame(false);
	}
	_vm->graphics()->cameraBob(0);
}

void Logic::moveSetGameState85() {
	gameState(85, 1);
}

void Logic::moveScrollLeftTo144() {
	_vm->graphics()->cameraBob(-1);
	// Only scrolls left. A scroll of 144 or less is left alone, where scrollTowards by itself
	// would move right. From 320 it takes 22 frames.
	if (_vm->display()->horizontalScroll() > 144)
		scrollTowards(144, 8);
}

// Runs 40 frames whatever the distance, and the backdrop does not scroll. Each frame closes the
// gap by 4 until it is 128 or less: a gap of 200 takes 18 frames, and the other 22 only pass time.
void Logic::moveBobs5And6CloseInAmiga() {
	Graphics *graphics = _vm->graphics();
	graphics->cameraBob(-1);
	Bob *bob5 = graphics->bob(5);
	Bob *bob6 = graphics->bob(6);
	for (int i = 0; i < 40; ++i) {
		if (bob6->x - bob5->x > 128) {
			bob5->x += 2;
			bob6->x -= 2;
		}
		_vm->runFrame(false);
	}
}

void Logic::moveBobs5And6CloseIn() {
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();
	graphics->cameraBob(-1);
	Bob *bob5 = graphics->bob(5);
	Bob *bob6 = graphics->bob(6);
	while (display->horizontalScroll() < 320) {
		const int16 before = display->horizontalScroll();
		display->horizontalScroll(before + 8);
		// The view moves 8 per frame, so steps of 10 and 6 look like 2 to the right and 2 to the
		// left on screen, the same approach as in the Amiga move. Once the gap is 128 or less,
		// both move 8 and stand still on screen.
		if (bob6->x - bob5->x > 128) {
			bob5->x += 10;
			bob6->x += 6;
		} else {
			bob5->x += 8;
			bob6->x += 8;
		}
		_vm->runFrame(false);
		// The display did not take the new scroll, so 320 is out of reach and the loop would not
		// end.
		if (display->horizontalScroll() == before)
			break;
	}
}

void Logic::moveBob5FliesIn() {
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();
	const bool amiga = _vm->resource()->getPlatform() == Common::kPlatformAmiga;
	graphics->cameraBob(-1);
	Bob *bob5 = graphics->bob(5);
	bob5->y = 135;
	bob5->scale = amiga ? 100 : 20;

	int16 wave = 0, waveDir = 1;
	// 83 frames, n from 497 down to 5. The scroll stays at 320 while n is larger, so bob 5 comes
	// in from screen x 340; from n below 320 both move together and it stays at screen x 163. The
	// wave swings y between 125 and 145.
	for (int16 n = 497; n >= 5; n -= 6) {
		bob5->x = n + 163;
		bob5->y = 135 + wave;
		wave += waveDir;
		if (wave == 10 || wave == -10)
			waveDir = -waveDir;
		// From 20 on, full size is reached after 80 of the 83 frames. On the Amiga the scale
		// starts at 100 and this does nothing.
		if (bob5->scale < 100)
			++bob5->scale;
		display->horizontalScroll(n < 320 ? n : 320);
		_vm->runFrame(false);
	}

	bob5->scale = 100;
	display->horizontalScroll(0);
	bob5->x += 8;
	bob5->y += 6;
	Bob *bob20 = graphics->bob(20);
	bob20->setPosition(160, 0);
	// The room number is used as an index, so it is checked at both ends, and a game without a
	// sound object skips the effect.
	if (_vm->sound() && _currentRoom >= 1 && _currentRoom <= _numRooms)
		_vm->sound()->playSfx(roomSound(_currentRoom));
	unpackIntoBobFrame(18, 20);
	unpackIntoBobFrame(4, 5);
	Bob *bob6 = graphics->bob(6);
	bob6->animating = true;
	bob6->x = bob5->x;
	bob6->y = bob5->y + 10;
	unpackIntoBobFrame(19, 6);
	_vm->runFrame(false);

	bob5->x = bob6->x = 163;
	bob5->y += 4;
	bob6->y += 4;
	// Bob 5 cycles through source frames 1, 2 and 3 while bob 6 plays 20 to 39 once. Both move 10
	// left and 4 down after each frame, so the last one is drawn at x -27, out of view.
	for (int i = 0; i < 20; ++i) {
		unpackIntoBobFrame(1 + i % 3, 5);
		unpackIntoBobFrame(20 + i, 6);
		_vm->runFrame(false);
		bob5->x -= 10;
		bob5->y += 4;
		bob6->x -= 10;
		bob6->y += 4;
	}
	graphics->cameraBob(0);
}

// Projects the bob towards the point 150, 112 as z grows, one frame per unit. At z 256 the scale
// is 100, at 512 it is 50. A bob at x 150 or less only gets its scale set.
void Logic::moveBob7Recedes() {
	Bob *bob = _vm->graphics()->bob(7);
	const bool pc = _vm->resource()->getPlatform() == Common::kPlatformPC;
	bob->scale = 100;
	if (bob->x <= 150)
		return;
	// 32 bits are needed because the products with 256 do not fit in 16.
	int32 x0 = bob->x, y0 = bob->y, z = 256;
	do {
		bob->x = (int16)(x0 * 256 / z + 150);
		bob->y = (int16)(y0 * 256 / z + 112);
		if (pc)
			bob->scale = (uint16)(25600 / z);
		++z;
		// x0 also shrinks by 1 every sixth z, which brings the end much sooner than the division
		// alone. The loop stops once x0 * 256 / z truncates to 0 and x is exactly 150.
		if (z % 6 == 0)
			--x0;
		_vm->runFrame(false);
	} while (bob->x > 150);
}

// The growth from 5 to 100 takes 20 frames and happens on the PC only; elsewhere bob 20 keeps the
// scale it has. The 50 frames and the fade are common to all.
void Logic::moveBob20GrowsThenFadeOut() {
	Graphics *graphics = _vm->graphics();
	graphics->bob(7)->active = false;
	Bob *bob20 = graphics->bob(20);
	bob20->setPosition(160, 100);
	if (_vm->resource()->getPlatform() == Common::kPlatformPC) {
		for (uint16 scale = 5; scale <= 100; scale += 5) {
			bob20->scale = scale;
			_vm->runFrame(false);
		}
	}
	runFrames(50);
	_vm->display()->palFadeOut(_currentRoom);
}

void Logic::moveWaitForActionStep60() {
	ActionScene *scene = _vm->actionScene();
	// A scene that is not stepped would never get there; two of the longest
	// tables are more than any scene needs.
	const int maxFrames = 2 * ActionScene::tableLength(ActionScene::pcFightTable(2));
	for (int i = 0; i < maxFrames && scene->stepIndex() != 60; ++i)
		_vm->runFrame(false);
	// Tells a wait that ran out of frames from one that succeeded. The cutaway goes on in both
	// cases.
	if (scene->stepIndex() != 60)
		warning("Logic: the action scene never reached step 60");
}

// Each call gets a frame of its own; without the first one the second call would undo the shake
// before it was drawn.
void Logic::moveShakeOnce() {
	_vm->display()->shake(false);
	_vm->runFrame(false);
	_vm->display()->shake(true);
	_vm->runFrame(false);
}

// Joe speaks on the fourth call, and the reset makes him speak again on the eighth.
void Logic::moveCountPuzzleAttempt() {
	++_puzzleAttemptCount;
	if (_puzzleAttemptCount >= 4) {
		joeSays(226, true);
		_puzzleAttemptCount = 0;
	}
}

// Rises at full size, 4 per frame after drawing. From 300 the last frame is drawn at y 120, and
// the bob is left at 116.
void Logic::moveBob5RisesAmiga() {
	Bob *bob = _vm->graphics()->bob(5);
	bob->setPosition(161, 300);
	bob->scale = 100;
	bob->animating = false;
	while (bob->y > 119) {
		_vm->runFrame(false);
		bob->y -= 4;
	}
}

// Starts at y 200 and grows while it rises. The step is taken before drawing, so after 20 frames
// the bob is both drawn and left at y 120 with scale 100.
void Logic::moveBob5Rises() {
	Bob *bob = _vm->graphics()->bob(5);
	bob->setPosition(161, 200);
	bob->animating = false;
	for (uint16 scale = 5; scale <= 100; scale += 5) {
		bob->y -= 4;
		bob->scale = scale;
		_vm->runFrame(false);
	}
}

void Logic::movePanParallaxRight() {
	Graphics *graphics = _vm->graphics();
	graphics->cameraBob(-1);
	_vm->input()->fastMode(true);
	_vm->runFrame(false);

	// The bobs are first shifted right so that the pan can bring them in. Bobs 21 and 22 gain 160
	// and lose 20 * 16, bobs 25 and 26 gain 480 and lose 20 * 32: both pairs end 160 to the left
	// of where they began. Bob 20 ends 205 to the left. A skip leaves them partway.
	moveBobX(20, 115);
	moveBobX(21, 160);
	moveBobX(22, 160);
	moveBobX(1, 320);
	moveBobX(23, 320);
	moveBobX(24, 320);
	moveBobX(25, 480);
	moveBobX(26, 480);

	for (int i = 1; i <= 20 && !cutawayQuitRequested(); ++i) {
		// With the view moving 8 per step, the three groups pass at 24, 32 and 40 pixels per frame
		// on screen, which gives the depth.
		_vm->display()->horizontalScroll(8 * i);
		moveBobX(20, -16);
		moveBobX(21, -16);
		moveBobX(22, -16);
		moveBobX(1, -24);
		moveBobX(23, -24);
		moveBobX(24, -24);
		moveBobX(25, -32);
		moveBobX(26, -32);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::moveFlash() {
	_vm->display()->palFlash();
}

void Logic::movePanRightWithBobs() {
	Display *display = _vm->display();
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	_vm->runFrame(false);
	// Bobs 20 to 22 start ahead of the pan and drift back at different speeds. Over a full pan
	// from scroll 0, which takes 290 steps, they end 20, 260 and 330 to the left of their old
	// places. Bobs 23 and 24 get no head start.
	moveBobX(20, 560);
	moveBobX(21, 30);
	moveBobX(22, 540);
	while (display->horizontalScroll() < 290 && !cutawayQuitRequested()) {
		display->horizontalScroll(display->horizontalScroll() + 1);
		moveBobX(20, -2);
		moveBobX(21, -1);
		moveBobX(22, -3);
		moveBobX(23, -2);
		moveBobX(24, -2);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::movePanLeftWithBobs() {
	Display *display = _vm->display();
	Bob *bob21 = _vm->graphics()->bob(21);
	_vm->graphics()->cameraBob(-1);
	_vm->input()->fastMode(true);
	// Both the scroll and bob 21 have to arrive. The scroll is held at 0 while the bob finishes,
	// and bob 22 keeps moving for as long as the loop runs.
	while ((display->horizontalScroll() > 0 || bob21->x < 136) && !cutawayQuitRequested()) {
		const int16 before = display->horizontalScroll();
		display->horizontalScroll(before - 5 < 0 ? 0 : before - 5);
		// Bob 21 waits until the scroll is below 277. From 290 the scroll goes 285, 280, 275, so
		// the bob starts in the fourth frame. It stops at 136 or 137.
		if (before < 277 && bob21->x <= 135)
			bob21->x += 2;
		moveBobX(22, 5);
		_vm->runFrame(false);
	}
	_vm->input()->fastMode(false);
}

void Logic::moveInterviewFlight() {
	Graphics *graphics = _vm->graphics();
	graphics->cameraBob(5);
	Bob *bob = graphics->bob(5);
	bob->setPosition(-30, 40);
	bob->move(700, 10, 3);
	// The scale grows as a falls: 450 gives 56, and 256 gives 100 after 194 frames. Stopping at
	// 256 keeps the bob from growing past full size.
	int a = 450;
	while (bob->moving && !cutawayQuitRequested()) {
		bob->scale = (uint16)(25600 / a);
		_vm->runFrame(false);
		if (a > 256)
			--a;
	}

	bob->scale = 90;
	bob->xflip = true;
	static const struct {
		int16 x, y, speed;
	} kLegs[] = { { 560, 25, 4 }, { 545, 65, 2 }, { 540, 75, 2 } };
	// After a skip framesWhileMoving returns at once, so each leg replaces the one before and the
	// bob is left heading for the last point.
	for (uint i = 0; i < ARRAYSIZE(kLegs); ++i) {
		bob->move(kLegs[i].x, kLegs[i].y, kLegs[i].speed);
		framesWhileMoving(5);
	}
	graphics->cameraBob(0);
}

// Room 7

// The map scrolls with the mouse and the two markers follow it.
static Common::Point followPanoramaMouse(Input *input, Display *display, Bob *bob6, Bob *bob7) {
	// A mouse x of 180 scrolls to 180, puts both markers at x 335 and shows frame 50. Animation is
	// switched off so that it does not replace the frame picked here. The position is returned so
	// that the caller tests for objects at the same point.
	const Common::Point mouse = input->getMousePos();
	display->horizontalScroll(mouse.x);
	bob6->x = bob7->x = mouse.x * 3 / 4 + 200;
	bob6->frameNum = mouse.x / 36 + 45;
	bob6->animating = bob7->animating = false;
	return mouse;
}

void Logic::runDestinationPanorama() {
	Graphics *graphics = _vm->graphics();
	Display *display = _vm->display();
	Input *input = _vm->input();
	graphics->cameraBob(-1);
	displayRoom(7, RDM_NOFADE_JOE, 100, 2, true);
	// What follows relies on the objects and palette of room 7, so it is skipped if another room
	// is current after the call.
	if (_currentRoom != 7)
		return;

	Bob *bob6 = graphics->bob(6);
	Bob *bob7 = graphics->bob(7);
	Common::Point mouse = followPanoramaMouse(input, display, bob6, bob7);
	_vm->runFrame(false);
	display->palFadeIn(7, bob6->active, bob6->x, bob6->y);

	_entryObj = 0;
	CommandText text;
	text.init(_vm, _vm->resource()->getLanguage() == Common::HB_ISR, 5);
	text.setVerbWord(VERB_WALK_TO);
	uint16 lastObj = 0;
	// A room asked for while the map waits (the console's room command)
	// ends the choice: that room is entered instead of a destination.
	const uint16 roomAskedBefore = _newRoom;
	for (;;) {
		if (_newRoom != roomAskedBefore)
			break;
		if (input->mouseButton() != 0) {
			// Read as signed, so that neither 0, for nothing chosen, nor a negative entry object
			// counts as a destination.
			if ((int16)_entryObj > 0)
				break;
			// A click beside every destination is dropped, so that it does
			// not choose the next one hovered.
			input->clearMouseButton();
		}
		_vm->runFrame(false);
		mouse = followPanoramaMouse(input, display, bob6, bob7);
		display->eraseTextRows(5, 5);
		const uint16 zone = _vm->grid()->objectAtCursor(mouse.x, mouse.y);
		// Only a change to another zone updates the choice. With no object under the cursor the
		// last destination stays chosen.
		if (zone != 0 && zone != lastObj) {
			_entryObj = 0;
			// The grid numbers objects within the room; adding _roomData[7] gives the index into
			// _objectData. A hidden object, with a name of 0 or less, leaves _entryObj at 0 and
			// cannot be clicked.
			const uint16 obj = zone + _roomData[7];
			if (obj <= _numObjects && _objectData[obj].name > 0) {
				_entryObj = _objectData[obj].entryObj;
				text.showWithObject(INK_PINNACLE_ROOM, objectNameText(obj).c_str(), true);
			}
			lastObj = zone;
		}
	}
	input->clearMouseButton();
	// If another room was asked for, _newRoom is kept and lastObj is cleared, so that no
	// destination's song starts. Otherwise the room comes from the entry object, after a check of
	// its number.
	const bool chosen = _newRoom == roomAskedBefore;
	if (!chosen)
		lastObj = 0;
	else if (_entryObj <= _numObjects)
		_newRoom = _objectData[_entryObj].room;
	else
		warning("Logic: destination %d is not an object", _entryObj);

	// The songs go with the destinations' object numbers; the zone number
	// alone never reaches them.
	static const uint16 kSongs[][2] = { { 42, 3 }, { 41, 16 }, { 47, 6 }, { 44, 7 }, { 43, 3 }, { 48, 3 } };
	const uint16 lastObjNum = lastObj ? lastObj + _roomData[7] : 0;
	for (uint i = 0; i < ARRAYSIZE(kSongs); ++i) {
		if (kSongs[i][0] == lastObjNum) {
			if (_vm->sound())
				_vm->sound()->playSong(kSongs[i][1]);
			break;
		}
	}

	bob6->active = false;
	bob7->active = false;
	display->eraseTextRows(5, 5);
	graphics->cameraBob(0);
	display->palFadeOut(7);
}

// Numbers that are not set keep what clear gave them. Most moves serve every platform; slots 27
// and 34 first get their Amiga form.
void LogicGame::fillSpecialMoves() {
	_specialMoves.clear();
	SpecialMoveTable::Move *s = _specialMoves.slot;
	const bool pc = _vm->resource()->getPlatform() == Common::kPlatformPC;
	s[2] = &LogicGame::moveDressJoeInDress;
	s[3] = &LogicGame::moveDressJoeInClothes;
	s[4] = &LogicGame::moveDressJoeInUnderwear;
	s[7] = &LogicGame::moveStartCarScene;
	s[8] = &LogicGame::moveStopCarScene;
	s[9] = &LogicGame::moveStartFightScene;
	s[10] = &LogicGame::moveWaitForFightEnd;
	s[11] = &LogicGame::moveRaiseBob5ThenSwapObjects;
	s[12] = &LogicGame::moveRaiseBob5ThenHideObjects;
	s[14] = &LogicGame::moveQuitAfterDelay;
	s[15] = &LogicGame::moveScrollRightToBob1;
	s[16] = &LogicGame::moveCameraOnJoe;
	s[19] = &LogicGame::moveSetGameState167;
	s[20] = &LogicGame::moveScrollRight;
	s[21] = &LogicGame::moveLightsOff;
	s[22] = &LogicGame::moveLightsOn;
	s[23] = &LogicGame::moveOpenArea7OfRoom103;
	s[24] = &LogicGame::moveScrollToJoe;
	s[25] = &LogicGame::moveSetGameState85;
	s[26] = &LogicGame::moveScrollLeftTo144;
	s[27] = &LogicGame::moveBobs5And6CloseInAmiga;
	s[28] = &LogicGame::moveBob5FliesIn;
	s[29] = &LogicGame::moveBob7Recedes;
	s[30] = &LogicGame::moveBob20GrowsThenFadeOut;
	s[31] = &LogicGame::moveWaitForActionStep60;
	s[33] = &LogicGame::moveCountPuzzleAttempt;
	s[34] = &LogicGame::moveBob5RisesAmiga;
	// Has to follow the common entries, since it replaces slots 27 and 34 with the scaling and
	// scrolling PC forms. The other slots set here exist on the PC only.
	if (pc) {
		s[5] = &LogicGame::movePalClothesDress;
		s[6] = &LogicGame::movePalClothesNormal;
		s[13] = &LogicGame::moveShrinkBob6;
		s[17] = &LogicGame::movePanRightSlowly;
		s[18] = &LogicGame::movePanLeftToStart;
		s[27] = &LogicGame::moveBobs5And6CloseIn;
		s[32] = &LogicGame::moveShakeOnce;
		s[34] = &LogicGame::moveBob5Rises;
		s[36] = &LogicGame::movePanParallaxRight;
		s[37] = &LogicGame::moveFlash;
		s[38] = &LogicGame::movePanRightWithBobs;
		s[39] = &LogicGame::movePanLeftWithBobs;
	}
}

// Slot 14 quits at once here, while the full game first runs 40 frames.
void LogicDemo::fillSpecialMoves() {
	_specialMoves.clear();
	SpecialMoveTable::Move *s = _specialMoves.slot;
	s[4] = &LogicDemo::moveDressJoeInUnderwear;
	if (_vm->resource()->getPlatform() == Common::kPlatformPC)
		s[5] = &LogicDemo::movePalClothesDress;
	s[14] = &LogicDemo::moveQuitNow;
}

// The numbers belong to each release: slot 2 ends the interview, but changes Joe's clothes in the
// full game.
void LogicInterview::fillSpecialMoves() {
	_specialMoves.clear();
	_specialMoves.slot[1] = &LogicInterview::moveInterviewFlight;
	_specialMoves.slot[2] = &LogicInterview::moveQuitNow;
}

} // End of namespace Queen
