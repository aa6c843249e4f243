/*
 * Moves, animates, sorts and draws the game's sprites, called bobs, lays out speech text, and
 * fills a room with its furniture, objects and persons. Once a frame, update() advances the bobs,
 * follows the camera, and draws them over the composed frame in order of their y. Room set-up runs
 * once per room and hands out frame slots and bob numbers by counting upwards, so furniture must
 * come before objects, and objects before persons. A frame number above 500 in an animation means
 * the frame less 500 plus a room sound. Step lists are kept in tables of this class because a bob
 * holds only a pointer to its list.
 */
#include "engines/queen/graphics.h"

#include "common/codes.h"
#include "common/debug.h"
#include "engines/queen/actionscene.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Queen {

// A marker, not an area: drawBob() compares a bob's box with it and, when equal, uses the box of
// the current screen mode.
const BobClipBox kBobBoxUnset = { -1, -1, -1, -1 };
const BobClipBox kBobBoxPanel = { 0, 0, GAME_SCREEN_WIDTH - 1, ROOM_ZONE_HEIGHT - 1 };
const BobClipBox kBobBoxFullScreen = { 0, 0, GAME_SCREEN_WIDTH - 1, GAME_SCREEN_HEIGHT - 1 };

namespace {

// Two 16-bit masks a row, leftmost pixel in bit 15.
const uint16 kAmigaCursor[15][2] = {
	{ 0x0000, 0xFFC0 }, { 0x7F80, 0x8040 }, { 0x7F00, 0x8080 }, { 0x7E00, 0x8100 }, { 0x7F00, 0x8080 },
	{ 0x7F80, 0x8040 }, { 0x7FC0, 0x8020 }, { 0x6FE0, 0x9010 }, { 0x47F0, 0xA808 }, { 0x03F8, 0xC404 },
	{ 0x01FC, 0x0202 }, { 0x00F8, 0x0104 }, { 0x0070, 0x0088 }, { 0x0020, 0x0050 }, { 0x0000, 0x0020 }
};

// Speech past eight lines is dropped. The break length is the character count a line must exceed
// before the next space ends it, so it is a minimum and not a maximum.
const int kSpeechLinesMax = 8;
const int kSpeechLineSize = 256;
const int kSpeechLineBreak = 20;
const int kScaleTableSize = 320;

// atoi() stops at the first character that is no digit, so a field may be followed directly by a
// separator. Text without a number gives 0, which parseAnimText() takes as the end of the list.
int decimalAt(const char *s) {
	return atoi(s);
}

} // End of anonymous namespace

// --- Bob ------------------------------------------------------------------

void Bob::clear() {
	// Position, frame number and speed keep their old values; with active off they have no effect
	// until the bob is placed again.
	active = false;
	xflip = false;
	animating = false;
	anim.anim = 0;
	anim.animCurrent = 0;
	moving = false;
	scale = 100;
	box = kBobBoxUnset;
}

// Switches the bob on as well. A movement or animation under way is not stopped.
void Bob::setPosition(int16 xx, int16 yy) {
	active = true;
	x = xx;
	y = yy;
}

// Sets up a line walk in whole pixels along the longer axis, with total as the error that decides
// when the shorter axis moves too. From (0, 0) to (10, 4), dx is 10, dy is 4 and total starts at
// 2; the third step raises it to 14, which is over 10, so y goes to 1 and total falls to 4.
void Bob::move(int16 xe, int16 ye, int16 sp) {
	endx = xe;
	endy = ye;
	active = true;
	// The speed is the number of steps per frame in sortBobs(), so a value below 1 would leave the
	// bob moving for ever without getting anywhere.
	speed = sp < 1 ? 1 : sp;

	int16 deltax = endx - x;
	if (deltax < 0) {
		dx = -deltax;
		xdir = -1;
	} else {
		dx = deltax;
		xdir = 1;
	}
	int16 deltay = endy - y;
	if (deltay < 0) {
		dy = -deltay;
		ydir = -1;
	} else {
		dy = deltay;
		ydir = 1;
	}

	if (dx > dy) {
		total = dy / 2;
		xmajor = true;
	} else {
		total = dx / 2;
		xmajor = false;
	}
	moving = true;
	// The first step is taken at once. For a target equal to the present position this call
	// already ends the movement.
	stepTowardsTarget();
}

// Arrival is noticed one call late: the step that reaches the end of the longer axis leaves moving
// set, and the next one puts the shorter axis exactly on target and clears it.
void Bob::stepTowardsTarget() {
	if (xmajor) {
		if (x == endx) {
			y = endy;
			moving = false;
		} else {
			x += xdir;
			total += dy;
			if (total > dx) {
				y += ydir;
				total -= dx;
			}
		}
	} else {
		if (y == endy) {
			x = endx;
			moving = false;
		} else {
			y += ydir;
			total += dx;
			if (total > dy) {
				x += xdir;
				total -= dy;
			}
		}
	}
}

// Keeps the pointer, not a copy, so the list must outlive the animation and end with a step of
// frame 0. List speeds are four times the number of frames a step lasts: 8 holds it for two calls
// of advanceFrame().
void Bob::startStepList(const AnimStep *start) {
	animating = true;
	active = true;
	anim.anim = anim.animCurrent = start;
	frameNum = start->frame;
	anim.speed = start->speed / 4;
}

void Bob::startFrameRange(uint16 firstFrame, uint16 lastFrame, uint16 sp, bool rebound, bool flip) {
	xflip = flip;
	anim.speed = anim.speedBak = sp;
	// A null list is what tells advanceFrame() to count through the range instead of reading
	// steps.
	anim.anim = anim.animCurrent = 0;
	anim.firstFrame = firstFrame;
	anim.lastFrame = lastFrame;
	anim.rebound = rebound;
	frameDir = 1;
	active = true;
	animating = true;
	frameNum = firstFrame;
}

// Runs once per frame for an animating bob. A step list starts over at its frame 0 entry. A range
// either jumps back to its first frame or turns round; with rebound, frames 10 to 12 run 10, 11,
// 12, 11, 10, 11, so the end frames are not shown twice.
void Bob::advanceFrame() {
	if (anim.anim) {
		--anim.speed;
		if (anim.speed <= 0) {
			++anim.animCurrent;
			if (anim.animCurrent->frame == 0)
				anim.animCurrent = anim.anim;
			frameNum = anim.animCurrent->frame;
			anim.speed = anim.animCurrent->speed / 4;
		}
	} else {
		--anim.speed;
		if (anim.speed == 0) {
			anim.speed = anim.speedBak;
			int16 next = frameNum + frameDir;
			// The frame change below is shared by all cases, so the jump back is set to one before
			// the first frame and then raised by the direction, which is 1 there.
			if (next > anim.lastFrame || next < anim.firstFrame) {
				if (anim.rebound)
					frameDir = -frameDir;
				else
					frameNum = anim.firstFrame - 1;
			}
			frameNum += frameDir;
		}
	}
}

// Depends on the xmajor chosen by move(), so it belongs after that call. Walk speed 10 at scale 50
// gives 5 for a mostly horizontal walk, and 10 / 2 * 50 / 100 = 2 for a vertical one. The floor of
// 1 keeps small bobs from standing still.
void Bob::scaledSpeed(int16 walkSpeed) {
	speed = (xmajor ? walkSpeed : walkSpeed / 2) * scale / 100;
	if (speed == 0)
		speed = 1;
}

// --- Graphics -------------------------------------------------------------

Graphics::Graphics(QueenEngine *vm)
	: _sortedBobsCount(0), _numFurnitureAnimated(0), _numFurnitureStatic(0), _numFurnitureAnimatedLen(0),
	  _numFrames(0), _cameraBob(0), _vm(vm) {
	// Zeroes the fields that Bob::clear() leaves alone; clear() then sets those whose idle value
	// is not zero, such as the scale of 100.
	memset(_bobs, 0, sizeof(_bobs));
	for (int i = 0; i < MAX_BOBS_NUMBER; ++i)
		_bobs[i].clear();
	memset(_sortedBobs, 0, sizeof(_sortedBobs));
	memset(_newAnim, 0, sizeof(_newAnim));
	memset(_cutAnim, 0, sizeof(_cutAnim));
	memset(_objectAnim, 0, sizeof(_objectAnim));
	memset(_personFrames, 0, sizeof(_personFrames));
	_shrinkBuffer.reset();
	// One buffer serves all scaled frames for the life of the object.
	_shrinkBuffer.data = new uint8[BOB_SHRINK_BUF_SIZE];
	memset(_shrinkBuffer.data, 0, BOB_SHRINK_BUF_SIZE);
}

Graphics::~Graphics() {
	delete[] _shrinkBuffer.data;
}

// The range is only asserted, so numbers that come from game data are checked by the callers
// first.
Bob *Graphics::bob(int index) {
	assert(index >= 0 && index < MAX_BOBS_NUMBER);
	return &_bobs[index];
}

void Graphics::clearBobs() {
	for (int i = 0; i < MAX_BOBS_NUMBER; ++i)
		_bobs[i].clear();
}

// Stops walking only; animations run on.
void Graphics::haltAllBobs() {
	for (int i = 0; i < MAX_BOBS_NUMBER; ++i)
		_bobs[i].moving = false;
}

// The steps are copied into the bob's own list, so the caller's array may go away after the call.
// A second call for the same bob overwrites the list it is playing.
void Graphics::startCutawayFrames(int bobNum, bool xflip, const AnimStep *steps, int frameCount) {
	static_assert(MAX_CUSTOM_ANIMS == 21 && MAX_ANIM_STEPS == 30, "the check below spells out the limits");
	// At most 29 steps leaves room for the closing entry: with 29, it goes into list[29], the last
	// one.
	assert(bobNum < 21 && frameCount < 30);
	assert(bobNum >= 0 && frameCount >= 0);
	AnimStep *list = _cutAnim[bobNum];
	memcpy(list, steps, sizeof(AnimStep) * frameCount);
	// A list always ends, whatever the caller's steps hold.
	if (frameCount == 0 || list[frameCount - 1].frame != 0) {
		list[frameCount].frame = 0;
		list[frameCount].speed = 0;
	}
	Bob *pbs = bob(bobNum);
	pbs->xflip = xflip;
	pbs->startStepList(list);
}

// Coordinates count from the panel's top left corner, hence the height limit of 50. Frame number 0
// passes a null picture with a fixed size of 32 by 32.
void Graphics::drawInventoryItem(uint32 frameNum, uint16 x, uint16 y) {
	Display *display = _vm->display();
	if (frameNum != 0) {
		const BobFrame *bf = _vm->bankMan()->fetchFrame(frameNum);
		if (x + bf->width > GAME_SCREEN_WIDTH || y + bf->height > PANEL_ZONE_HEIGHT) {
			warning("Graphics::drawInventoryItem() - frame %d does not fit the panel at (%d, %d)", frameNum, x, y);
			return;
		}
		display->drawInventoryItem(bf->data, x, y, bf->width, bf->height);
	} else {
		display->drawInventoryItem(0, x, y, 32, 32);
	}
}

// Puts the pointer into frame slot 1 and the two inventory arrows into slots 3 and 4. The bank is
// closed at the end because the unpacked frames are all that is used later.
void Graphics::loadPanelFrames() {
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga)
		return;
	BankManager *bm = _vm->bankMan();
	bm->load("CONTROL.BBK", 17);
	if (!bm->isLoaded(17))
		return;
	bm->unpack(1, 1, 17);
	bm->unpack(3, 3, 17);
	bm->unpack(4, 4, 17);
	// Balances the extra 200 in the y of setupInventoryArrows(). drawBobs() subtracts the hotspot,
	// so y 351 becomes row 151, less the hotspot the frame came with.
	bm->fetchFrame(3)->yhotspot += 200;
	bm->fetchFrame(4)->yhotspot += 200;
	bm->close(17);
}

void Graphics::buildPointer() {
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		uint8 cursor[16 * 15];
		for (int j = 0; j < 15; ++j) {
			for (int i = 0; i < 16; ++i) {
				const uint16 bit = 0x8000 >> i;
				const bool a = (kAmigaCursor[j][0] & bit) != 0;
				const bool b = (kAmigaCursor[j][1] & bit) != 0;
				// The two mask bits choose among three colours and 0. In the second row, 0x7F80
				// and 0x8040 give 144 for pixel 0, 145 for pixels 1 to 8, 144 for pixel 9 and 0
				// for the rest.
				cursor[j * 16 + i] = a ? (b ? 146 : 145) : (b ? 144 : 0);
			}
		}
		_vm->display()->setMouseCursor(cursor, 16, 15);
	} else {
		// Slot 1 is filled by loadPanelFrames(), which therefore has to run first.
		const BobFrame *bf = _vm->bankMan()->fetchFrame(1);
		_vm->display()->setMouseCursor(bf->data, bf->width, bf->height);
	}
}

void Graphics::setupInventoryArrows() {
	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga)
		return;
	// drawBobs() subtracts the scroll from each bob's x, so adding it here holds the arrows at
	// columns 311 and 303. The sum is fixed at the time of the call and has to be set again after
	// the room scrolls.
	const int16 scroll = _vm->display()->horizontalScroll();
	Bob *arrowUp = bob(62);
	arrowUp->setPosition(scroll + 311, 351);
	arrowUp->frameNum = 3;
	Bob *arrowDown = bob(63);
	arrowDown->setPosition(scroll + 303, 375);
	arrowDown->frameNum = 4;
}

// Advances animation and movement as well as sorting, so a second call in one frame would make
// everything run at double speed. Bobs move before they are sorted, so the order fits the new
// positions, and a larger y is drawn later and thus in front.
void Graphics::sortBobs() {
	_sortedBobsCount = 0;
	for (int32 i = 0; i < MAX_BOBS_NUMBER; ++i) {
		Bob *pbs = &_bobs[i];
		if (!pbs->active)
			continue;
		_sortedBobs[_sortedBobsCount++] = pbs;
		if (pbs->animating) {
			pbs->advanceFrame();
			// Taking the 500 off again also makes the sound play once per step and not on each
			// frame the step lasts: 512 plays the sound and then stays as 12.
			if (pbs->frameNum > 500) {
				if (_vm->sound())
					_vm->sound()->playRoomSfx();
				pbs->frameNum -= 500;
			}
		}
		if (pbs->moving) {
			// Takes speed single-pixel steps, fewer if the bob arrives on the way.
			for (int16 j = 0; pbs->moving && j < pbs->speed; ++j)
				pbs->stepTowardsTarget();
		}
	}
	// Insertion sort keeps bobs of equal y in bob-number order.
	for (int i = 1; i < _sortedBobsCount; ++i) {
		Bob *cur = _sortedBobs[i];
		int j = i - 1;
		while (j >= 0 && _sortedBobs[j]->y > cur->y) {
			_sortedBobs[j + 1] = _sortedBobs[j];
			--j;
		}
		_sortedBobs[j + 1] = cur;
	}
}

// Turns room positions into screen positions. The hotspot is the point of the frame that sits on
// the bob's x and y: it is mirrored first and scaled after. With width 40, hotspot 10, xflip and
// scale 50 it becomes 30 and then 15.
void Graphics::drawBobs() {
	Display *display = _vm->display();
	const BobClipBox &box = display->fullscreen() ? kBobBoxFullScreen : kBobBoxPanel;
	const int16 scroll = display->horizontalScroll();
	BankManager *bm = _vm->bankMan();
	for (int i = 0; i < _sortedBobsCount; ++i) {
		const Bob *pbs = _sortedBobs[i];
		if (!pbs->active || pbs->frameNum >= MAX_FRAMES_NUMBER)
			continue;
		const BobFrame *pbf = bm->fetchFrame(pbs->frameNum);
		int16 xh = pbf->xhotspot;
		int16 yh = pbf->yhotspot;
		if (pbs->xflip)
			xh = pbf->width - xh;
		if (pbs->scale != 100) {
			xh = (xh * pbs->scale) / 100;
			yh = (yh * pbs->scale) / 100;
		}
		drawBob(pbs, pbf, box, pbs->x - xh - scroll, pbs->y - yh);
	}
}

// Clips the frame against the box and passes the visible part on. x and y are the frame's top left
// corner on the screen, with hotspot and scroll already taken off.
void Graphics::drawBob(const Bob *bob, const BobFrame *bf, const BobClipBox &bbox, int16 x, int16 y) {
	debug(9, "Graphics::drawBob(%d, %d, %d)", bob->frameNum, x, y);
	if (bob->scale < 100) {
		// A frame scaled to nothing shows nothing, not what the shrink
		// frame held from the last bob drawn smaller.
		if ((bf->width * bob->scale + 50) / 100 == 0 || (bf->height * bob->scale + 50) / 100 == 0)
			return;
		bf = scaleFrameDown(bf, bob->scale);
	}
	const uint16 w = bf->width;
	const uint16 h = bf->height;

	BobClipBox box = (bob->box == kBobBoxUnset) ? bbox : bob->box;
	// Whatever box a caller gives, nothing is drawn outside the screen.
	if (box.x1 < 0)
		box.x1 = 0;
	if (box.y1 < 0)
		box.y1 = 0;
	if (box.x2 > GAME_SCREEN_WIDTH - 1)
		box.x2 = GAME_SCREEN_WIDTH - 1;
	if (box.y2 > GAME_SCREEN_HEIGHT - 1)
		box.y2 = GAME_SCREEN_HEIGHT - 1;

	if (w == 0 || h == 0 || !bf->data || box.x1 > box.x2 || box.y1 > box.y2 || !box.intersects(x, y, w, h))
		return;

	const uint8 *src = bf->data;
	int32 xs = x, ys = y;
	int32 wNew = w, hNew = h;
	int32 xSkip = 0, ySkip = 0;
	// A frame 40 wide at x = -10 in a box starting at 0 skips 10 source columns, keeps 30 and
	// starts at column 0.
	if (xs < box.x1) {
		xSkip = box.x1 - xs;
		wNew -= xSkip;
		xs = box.x1;
	}
	if (ys < box.y1) {
		ySkip = box.y1 - ys;
		hNew -= ySkip;
		ys = box.y1;
	}
	// The box edges are inclusive, hence the + 1.
	if (xs + wNew > box.x2 + 1)
		wNew = box.x2 - xs + 1;
	if (ys + hNew > box.y2 + 1)
		hNew = box.y2 - ys + 1;
	if (wNew <= 0 || hNew <= 0)
		return;

	// Source rows stay w apart however narrow the visible part is, so the full width is passed on
	// as the pitch.
	src += w * ySkip;
	if (!bob->xflip) {
		src += xSkip;
		_vm->display()->drawSpriteFrame(src, xs, ys, wNew, hNew, w, false);
	} else {
		// A flipped frame is drawn leftwards from its right edge, so the columns cut on screen are
		// at the opposite end of the source. A frame 40 wide at x = 300 keeps 20 columns: drawing
		// starts at source column 20 and screen column 319.
		src += w - wNew - xSkip;
		_vm->display()->drawSpriteFrame(src, xs + wNew - 1, ys, wNew, hNew, w, true);
	}
}

// Picks the nearest lower source pixel for each target pixel. The result is the one shared shrink
// frame, valid until the next call, so it has to be drawn before another bob is scaled. For a size
// that rounds to zero the old contents are returned; drawBob() leaves before that.
const BobFrame *Graphics::scaleFrameDown(const BobFrame *bf, uint16 percentage) {
	uint16 new_w = (bf->width * percentage + 50) / 100;
	uint16 new_h = (bf->height * percentage + 50) / 100;
	assert(new_w * new_h < BOB_SHRINK_BUF_SIZE);
	if (new_w != 0 && new_h != 0 && percentage != 0 && bf->data) {
		uint16 sh[kScaleTableSize];
		uint16 tableSize = new_w > new_h ? new_w : new_h;
		// Past the table's size a frame is cut to what the table covers.
		if (tableSize > kScaleTableSize)
			tableSize = kScaleTableSize;
		if (new_w > kScaleTableSize)
			new_w = kScaleTableSize;
		if (new_h > kScaleTableSize)
			new_h = kScaleTableSize;
		for (uint16 i = 0; i < tableSize; ++i) {
			// One table serves columns and rows, since both shrink by the same factor. A width of
			// 33 at 50 percent rounds to 17 columns, and the last of them, 16, reads source column
			// 32.
			uint32 t = (uint32)i * 100 / percentage;
			sh[i] = t;
		}
		_shrinkBuffer.width = new_w;
		_shrinkBuffer.height = new_h;
		uint8 *dst = _shrinkBuffer.data;
		for (uint16 j = 0; j < new_h; ++j) {
			const uint16 sy = sh[j] < bf->height ? sh[j] : bf->height - 1;
			const uint8 *srcRow = bf->data + sy * bf->width;
			for (uint16 i = 0; i < new_w; ++i) {
				const uint16 sx = sh[i] < bf->width ? sh[i] : bf->width - 1;
				*dst++ = srcRow[sx];
			}
		}
	}
	return &_shrinkBuffer;
}

// Runs after the camera has set the scroll. Bobs placed at a base minus s shift by half the scroll
// in the room and by the full scroll again in drawBobs(), so they pass one and a half times as
// fast as the backdrop: in room 17, a scroll of 100 moves bob 8 from 250 to 100 on screen.
void Graphics::roomParallax(uint16 room) {
	const int16 scroll = _vm->display()->horizontalScroll();
	const int16 s = scroll / 2;
	switch (room) {
	case 17:
		_bobs[8].x = 250 - s;
		break;
	case 43:
		_bobs[5].x = 320 - s;
		break;
	case 51:
		_bobs[5].x = 280 - s;
		break;
	case 67:
		_bobs[5].x = 600 - s;
		break;
	case 69:
		if (_vm->actionScene())
			_vm->actionScene()->updateFight();
		break;
	case 74:
		if (_vm->actionScene())
			_vm->actionScene()->updateCar();
		break;
	case 90:
		_bobs[5].x = 340 - s;
		_bobs[6].x = 50 - s;
		_bobs[7].x = 79 - s;
		break;
	case 100:
		_bobs[5].x = 410 - s;
		_bobs[6].x = 790 - s;
		break;
	case 116:
		// Without a camera bob, update() leaves the scroll to this case. It grows by 4 a frame
		// until it reaches 80. Bobs 1 and 20 move along and so stand still on screen, while bobs 2
		// and 21 slide 6 pixels to the left.
		_cameraBob = -1;
		if (scroll <= 79) {
			_vm->display()->horizontalScroll(scroll + 4);
			_bobs[1].x += 4;
			_bobs[20].x += 4;
			_bobs[2].x -= 2;
			_bobs[21].x -= 2;
		}
		break;
	case 123:
		_bobs[21].x += 2;
		_bobs[21].y += 2;
		break;
	default:
		break;
	}
}

// The order matters: the camera needs the position its bob has just moved to, and both the
// composed frame and the bobs need the final scroll. A camera number outside the bob table leaves
// the scroll as it is.
void Graphics::update(uint16 room) {
	sortBobs();
	if (_cameraBob >= 0 && _cameraBob < MAX_BOBS_NUMBER)
		_vm->display()->horizontalScrollUpdate(_bobs[_cameraBob].x);
	roomParallax(room);
	_vm->display()->composeFrame();
	drawBobs();
}

// Breaks the text into lines and centres them as a block. With flags 0 the block goes above the
// speaker, with 2 it is centred on the screen's width, and with other values it starts at the
// given x and y. A null bob is allowed; x and y then stand in for the speaker.
void Graphics::placeBobSpeech(const Bob *pbs, const char *text, int16 x, int16 y, uint8 color, int flags) {
	if (!text || !*text)
		return;
	Display *display = _vm->display();

	char speechText[kSpeechLineSize];
	// Cutting at 254 characters leaves room for the full stop that may be added and for the
	// closing zero.
	strncpy(speechText, text, kSpeechLineSize - 2);
	speechText[kSpeechLineSize - 2] = '\0';
	int length = strlen(speechText);
	// Text ending in a letter or a higher code gets a full stop. Digits and the marks . ! ? have
	// codes below 'A' and stay as they are. The cast keeps accented letters, which can be negative
	// as char, on the right side of the test.
	if ((uint8)speechText[length - 1] >= 'A') {
		speechText[length++] = '.';
		speechText[length] = '\0';
	}

	char lines[kSpeechLinesMax][kSpeechLineSize];
	int lineCount = 0;
	int maxWidth = 0;
	const bool hebrew = _vm->resource()->getLanguage() == Common::HB_ISR;
	if (!hebrew) {
		int start = 0;
		int count = 0;
		for (int i = 0; i < length && lineCount < kSpeechLinesMax; ++i) {
			++count;
			const bool lastChar = (i == length - 1);
			// The space that ends a line stays on it and is counted, so a break comes at the 21st
			// character of a line at the earliest.
			if ((speechText[i] == ' ' && count > kSpeechLineBreak) || lastChar) {
				const int n = i - start + 1;
				memcpy(lines[lineCount], speechText + start, n);
				lines[lineCount][n] = '\0';
				++lineCount;
				start = i + 1;
				count = 0;
			}
		}
	} else {
		// Hebrew is cut from the end of the string backwards, so the first line shown holds the
		// string's last words. Here the space at a break becomes the first character of its line.
		int end = length;
		int count = 0;
		for (int i = length - 1; i >= 0 && lineCount < kSpeechLinesMax; --i) {
			++count;
			if ((speechText[i] == ' ' && count > kSpeechLineBreak) || i == 0) {
				const int n = end - i;
				memcpy(lines[lineCount], speechText + i, n);
				lines[lineCount][n] = '\0';
				++lineCount;
				end = i;
				count = 0;
			}
		}
	}
	for (int i = 0; i < lineCount; ++i) {
		int w = display->textWidth(lines[i]);
		if (w > maxWidth)
			maxWidth = w;
	}

	int32 tx, ty;
	int speakerWidth = 0;
	if (flags != 0) {
		tx = (flags == 2) ? GAME_SCREEN_WIDTH / 2 - maxWidth / 2 : x;
		ty = y;
	} else {
		int frameW = 0, frameH = 0;
		if (pbs && pbs->frameNum < MAX_FRAMES_NUMBER) {
			const BobFrame *pbf = _vm->bankMan()->fetchFrame(pbs->frameNum);
			frameW = pbf->width * pbs->scale / 100;
			frameH = pbf->height * pbs->scale / 100;
		}
		speakerWidth = frameW;
		tx = pbs ? pbs->x : x;
		// Lines are 9 rows apart, with a gap of 16 rows above the speaker's head. Two lines over a
		// speaker at y 120 who is 50 high start at 120 - 18 - 50 - 16 = 36.
		ty = (pbs ? pbs->y : y) - lineCount * 9 - frameH - 16;
	}

	tx -= display->horizontalScroll();
	// With no room overhead, the text goes to the top row and beside the speaker, towards the
	// wider side of the screen. For a speaker 40 wide at column 200, text 100 wide starts at 200 -
	// 120 = 80 and ends where the speaker begins.
	if (ty < 0) {
		ty = 0;
		if (tx >= GAME_SCREEN_WIDTH / 2)
			tx -= maxWidth + speakerWidth / 2;
		else
			tx += speakerWidth / 2;
	} else if (flags == 0) {
		tx -= maxWidth / 2;
	}
	if (tx < 0)
		tx = 4;
	if (tx + maxWidth > GAME_SCREEN_WIDTH)
		tx = GAME_SCREEN_WIDTH - 4 - maxWidth;
	// Text wider than the screen still starts on it.
	if (tx < 0)
		tx = 0;

	if (_vm->resource()->getPlatform() == Common::kPlatformAmiga) {
		const uint16 room = _vm->logic() ? _vm->logic()->currentRoom() : 0;
		// The Amiga uses other colour numbers for these speakers, and two rooms have exceptions of
		// their own.
		if (color == 5)
			color = (room == 9) ? 15 : 11;
		else if (color == 10 && room == 100)
			color = 11;
	}
	// setText() takes no colour, so it has to be set before the lines are placed.
	display->textCurrentColor(color);

	for (int i = 0; i < lineCount; ++i) {
		const int lineX = tx + (maxWidth - display->textWidth(lines[i])) / 2;
		const int lineY = ty + 9 * i;
		debug(7, "Setting text '%s' at (%i, %i)", lines[i], lineX, lineY);
		display->setText(lineX, lineY, lines[i]);
	}
}

// --- Room set-up ------------------------------------------------------------

bool Graphics::graphicOf(int index, GraphicData *out) const {
	// Checks a graphic number and its frames before any caller loops over them; out is filled in
	// but must not be used when the result is false. Numbers start at 1.
	Logic *logic = _vm->logic();
	if (index <= 0 || index > logic->numGraphics()) {
		warning("Graphics: graphic %d is not in the tables", index);
		return false;
	}
	*out = *logic->graphicData(index);
	// More frames than there are slots can only be damaged data.
	const int32 last = out->lastFrame < 0 ? -(int32)out->lastFrame : out->lastFrame;
	// Three forms are accepted. A negative firstFrame is a key into the animation table and
	// lastFrame a frame count; a lastFrame of 0 means one still frame; otherwise it is a range,
	// whose negative lastFrame means back and forth. So 10 and -14 are frames 10 to 14 with
	// rebound.
	const bool spanOk = out->firstFrame < 0 ? last < MAX_FRAMES_NUMBER
	                                         : (last == 0 || (last >= out->firstFrame && last - out->firstFrame < MAX_FRAMES_NUMBER));
	if (!spanOk) {
		warning("Graphics: graphic %d has frames %d to %d", index, out->firstFrame, out->lastFrame);
		return false;
	}
	return true;
}

// On a bad slot or a missing bank the slot keeps what it held. Callers count the slot as used all
// the same, so the numbering of later frames does not shift.
void Graphics::unpackFrame(uint32 src, uint32 dst, uint32 bank) {
	if (dst >= MAX_FRAMES_NUMBER) {
		warning("Graphics: frame slot %d is past the last one", dst);
		return;
	}
	if (!_vm->bankMan()->isLoaded(bank)) {
		warning("Graphics: bank %d is not loaded", bank);
		return;
	}
	_vm->bankMan()->unpack(src, dst, bank);
}

// The room's bank goes into slot 15, which furniture, objects and stamps all unpack from, so it is
// loaded first. Furniture precedes objects because setupRoomObjects() starts numbering after the
// furniture's frames and bobs.
void Graphics::prepareRoom(const char *roomName, uint16 roomNum, const int16 *furniture, uint16 furnitureCount) {
	clearBobs();
	char filename[20];
	snprintf(filename, sizeof(filename), "%s.BBK", roomName);
	_vm->bankMan()->load(filename, 15);
	_numFrames = FRAMES_ROOM_FIRST;
	setupFurniture(furniture, furnitureCount);
	setupRoomObjects();
	if (roomNum >= 90)
		_cameraBob = 0;
}

// Three passes fix the numbering: still pieces get bobs from 20 and the first frames after
// FRAMES_JOE, animated pieces get bobs from 5 and the frames after those, and numbers above 5000
// are painted into the backdrop without a bob.
void Graphics::setupFurniture(const int16 *furniture, uint16 count) {
	uint16 curImage = FRAMES_JOE;
	_numFurnitureStatic = 0;
	_numFurnitureAnimated = 0;
	_numFurnitureAnimatedLen = 0;

	for (uint16 i = 0; i < count; ++i) {
		const int16 obj = furniture[i];
		GraphicData pgd;
		if (obj <= 0 || obj > 5000 || !graphicOf(obj, &pgd))
			continue;
		if (pgd.lastFrame != 0)
			continue;
		if (20 + _numFurnitureStatic >= MAX_BOBS_NUMBER) {
			warning("Graphics::setupFurniture() - too many static pieces");
			break;
		}
		++_numFurnitureStatic;
		++curImage;
		unpackFrame(pgd.firstFrame, curImage, 15);
		++_numFrames;
		Bob *pbs = bob(19 + _numFurnitureStatic);
		pbs->setPosition(pgd.x, pgd.y);
		pbs->frameNum = curImage;
	}

	for (uint16 i = 0; i < count; ++i) {
		const int16 obj = furniture[i];
		GraphicData pgd;
		if (obj <= 0 || obj > 5000 || !graphicOf(obj, &pgd))
			continue;
		if (pgd.lastFrame == 0)
			continue;
		if (5 + _numFurnitureAnimated >= MAX_BOBS_NUMBER) {
			warning("Graphics::setupFurniture() - too many animated pieces");
			break;
		}
		// A graphic with frames 3 and -6 takes four slots for frames 3 to 6 and plays them back
		// and forth.
		const bool rebound = pgd.lastFrame < 0;
		const int16 lastFrame = rebound ? -pgd.lastFrame : pgd.lastFrame;
		if (pgd.firstFrame < 0) {
			warning("Graphics::setupFurniture() - graphic %d has frames %d to %d", obj, pgd.firstFrame, lastFrame);
			continue;
		}
		const uint16 firstImage = curImage + 1;
		_numFurnitureAnimatedLen += lastFrame - pgd.firstFrame + 1;
		for (int16 k = pgd.firstFrame; k <= lastFrame; ++k) {
			++curImage;
			unpackFrame(k, curImage, 15);
			++_numFrames;
		}
		Bob *pbs = bob(5 + _numFurnitureAnimated);
		pbs->startFrameRange(firstImage, curImage, pgd.speed / 4, rebound, false);
		pbs->setPosition(pgd.x, pgd.y);
		++_numFurnitureAnimated;
	}

	for (uint16 i = 0; i < count; ++i) {
		if (furniture[i] > 5000)
			stampBob(furniture[i] - 5000, curImage + 1);
	}
}

// Makes a graphic part of the backdrop, so it is not sorted among the bobs and lies behind them.
// The spare slot is only borrowed and erased at the end, which lets callers pass the same one
// again. x and y are the top left corner; the hotspot is not used.
void Graphics::stampBob(uint16 graphic, uint16 spareFrame) {
	GraphicData pgd;
	if (!graphicOf(graphic, &pgd) || spareFrame >= MAX_FRAMES_NUMBER)
		return;
	unpackFrame(pgd.firstFrame, spareFrame, 15);
	BankManager *bm = _vm->bankMan();
	const BobFrame *bf = bm->fetchFrame(spareFrame);
	if (bf->data && pgd.x >= 0 && pgd.y >= 0 && pgd.x + bf->width <= BACKDROP_W && pgd.y + bf->height <= BACKDROP_H)
		_vm->display()->pasteOntoBackdrop(bf->data, pgd.x, pgd.y, bf->width, bf->height);
	else if (bf->data)
		warning("Graphics::stampBob() - graphic %d does not fit the backdrop at (%d, %d)", graphic, pgd.x, pgd.y);
	bm->eraseFrame(spareFrame);
}

// Hidden objects still use up frame slots and bob numbers, so the numbers of the others do not
// depend on what is visible when the room is entered. Throughout, curImage is the last slot used.
void Graphics::setupRoomObjects() {
	Logic *logic = _vm->logic();
	const uint16 room = logic->currentRoom();
	_bobs[1].active = false;
	_bobs[2].active = false;
	_bobs[3].active = false;

	uint16 curImage = FRAMES_JOE + _numFurnitureStatic + _numFurnitureAnimatedLen;
	if (room == 0 || room > logic->numRooms()) {
		_numFrames = curImage + 1;
		return;
	}
	// The table holds the last object of the room before, so entries of 40 for this room and 47
	// for the next mean objects 41 to 47. It is read one past the current room, so the last room
	// needs an entry after it.
	uint16 firstRoomObj = logic->roomData(room) + 1;
	uint16 lastRoomObj = logic->roomData(room + 1);
	if (lastRoomObj > logic->numObjects())
		lastRoomObj = logic->numObjects();
	if (firstRoomObj > lastRoomObj) {
		_numFrames = curImage + 1;
		return;
	}

	uint16 numObjectAnimated = 0;
	uint16 numObjectStatic = 0;
	for (uint16 i = firstRoomObj; i <= lastRoomObj; ++i) {
		const ObjectData *pod = logic->objectData(i);
		// Image -1 sets aside a still bob and a frame, and -2 an animated bob without a frame;
		// neither is drawn here.
		if (pod->image == -1) {
			++curImage;
			++_numFrames;
			++numObjectStatic;
		} else if (pod->image == -2) {
			++numObjectAnimated;
		} else if (pod->image > 0 && pod->image < 5000) {
			GraphicData pgd;
			if (!graphicOf(pod->image, &pgd))
				continue;
			const uint16 bobNum = 5 + _numFurnitureAnimated + numObjectAnimated;
			if (pgd.firstFrame < 0) {
				if (bobNum < MAX_BOBS_NUMBER)
					prepareObjectAnim(&pgd, curImage + 1, bobNum, pod->name > 0);
				// In the keyed form lastFrame is the number of slots taken, not a frame number.
				if (pgd.lastFrame > 0)
					curImage += pgd.lastFrame;
				++numObjectAnimated;
			} else if (pgd.lastFrame == 0) {
				const uint16 bobStatic = 20 + _numFurnitureStatic + numObjectStatic;
				if (bobStatic < MAX_BOBS_NUMBER) {
					Bob *pbs = bob(bobStatic);
					pbs->clear();
					unpackFrame(pgd.firstFrame, curImage + 1, 15);
					++_numFrames;
					// A hidden object has its frame unpacked too, but its bob stays off.
					if (pod->name > 0) {
						pbs->setPosition(pgd.x, pgd.y);
						pbs->frameNum = curImage + 1;
					}
				}
				++curImage;
				++numObjectStatic;
			} else {
				const bool rebound = pgd.lastFrame < 0;
				const int16 lastFrame = rebound ? -pgd.lastFrame : pgd.lastFrame;
				const uint16 firstImage = curImage + 1;
				for (int16 k = pgd.firstFrame; k <= lastFrame; ++k) {
					++curImage;
					unpackFrame(k, curImage, 15);
					++_numFrames;
				}
				if (pod->name > 0 && bobNum < MAX_BOBS_NUMBER) {
					Bob *pbs = bob(bobNum);
					pbs->setPosition(pgd.x, pgd.y);
					pbs->frameNum = firstImage;
					// With speed 0 the bob just shows the first frame placed above.
					if (pgd.speed > 0)
						pbs->startFrameRange(firstImage, curImage, pgd.speed / 4, rebound, false);
				}
				++numObjectAnimated;
			}
		}
	}

	// Persons come in a second pass so that their frames follow those of all objects. The noun is
	// the object's place within the room, counted from 1.
	for (uint16 i = firstRoomObj; i <= lastRoomObj; ++i) {
		const ObjectData *pod = logic->objectData(i);
		if (pod->image == -3 || pod->image == -4) {
			debug(6, "Graphics::setupRoomObjects() - Setting up person %X, name=%X", i, pod->name);
			const uint16 noun = i - logic->roomData(room);
			if (pod->name > 0)
				curImage = setupPerson(noun, curImage);
			else
				curImage = reservePersonFrames(noun, curImage);
		}
	}

	// The first free slot, replacing the running count kept so far; refreshObject() starts from it
	// for persons who have no frames yet.
	_numFrames = curImage + 1;

	for (uint16 i = firstRoomObj; i <= lastRoomObj; ++i) {
		const ObjectData *pod = logic->objectData(i);
		if (pod->name > 0 && pod->image > 5000)
			stampBob(pod->image - 5000, curImage + 1);
	}
}

uint16 Graphics::personNumberInRoom(uint16 obj, uint16 room) const {
	return _vm->logic()->personNumberInRoom(obj, room);
}

bool Graphics::initPerson(uint16 noun, bool loadBank, PersonSetup *out) {
	Person p;
	if (!_vm->logic()->preparePerson(noun, 0, loadBank, &p))
		return false;
	out->actor = p.actor;
	out->name = p.name;
	out->anim = p.anim;
	out->bobFrame = p.bobFrame;
	return true;
}

// Takes the last slot used and returns the new last one. The standing frame has a slot of its own,
// p.bobFrame, so only the animation's frames move the number on.
uint16 Graphics::setupPerson(uint16 noun, uint16 curImage) {
	if (noun == 0) {
		warning("Trying to setup person 0");
		return curImage;
	}
	PersonSetup p;
	if (!initPerson(noun, true, &p))
		return curImage;
	const ActorData *pad = p.actor;
	if (pad->bobNum < 0 || pad->bobNum >= MAX_BOBS_NUMBER) {
		warning("Graphics::setupPerson() - bob %d is out of range", pad->bobNum);
		return curImage;
	}
	// The size follows the walking area under the person's feet; outside any area it stays at 100.
	uint16 scale = 100;
	Grid *grid = _vm->grid();
	if (grid) {
		uint16 a = grid->areaAt(GS_ROOM, pad->x, pad->y);
		Area *area = a ? grid->area(_vm->logic()->currentRoom(), a) : 0;
		if (area)
			scale = area->scaleForY(pad->y);
	}
	unpackFrame(pad->bobFrameStanding, p.bobFrame, pad->bankNum);
	Bob *pbs = bob(pad->bobNum);
	pbs->scale = scale;
	pbs->setPosition(pad->x, pad->y);
	pbs->frameNum = p.bobFrame;
	const uint32 obj = (uint32)_vm->logic()->roomData(_vm->logic()->currentRoom()) + noun;
	pbs->xflip = (_vm->logic()->objectData(obj)->image == -3);

	debug(6, "Graphics::setupPerson(%d, %d) - bob = %d name = %s", noun, curImage, pad->bobNum, p.name);
	if (p.anim)
		return setupPersonAnim(pad, p.anim, curImage);
	// Without this, a list left by an earlier person on the same bob would play on.
	clearPersonFrames(pad->bobNum);
	return curImage;
}

// Records are 8 characters long, with the frame at offset 0 and the speed at offset 4.
// "001,008,002,012,000,000" gives frame 1 at speed 8 and frame 2 at speed 12, then stops at frame
// 0 and returns 2. One entry is held back for the closing step, so 30 entries hold 29 steps.
uint16 Graphics::parseAnimText(const char *anim, AnimStep *steps, uint16 maxSteps) {
	uint16 n = 0;
	const size_t len = strlen(anim);
	size_t pos = 0;
	while (n + 1 < maxSteps) {
		int frame = 0, speed = 0;
		if (pos < len)
			frame = decimalAt(anim + pos);
		if (pos + 4 < len)
			speed = decimalAt(anim + pos + 4);
		if (frame == 0)
			break;
		steps[n].frame = frame;
		steps[n].speed = speed;
		++n;
		pos += 8;
	}
	// The list always ends with a step of frame 0.
	steps[n].frame = 0;
	steps[n].speed = 0;
	return n;
}

// Must count by the same rules as setupPersonAnim(), or the reserved slots would not match the
// frames unpacked later. Frames 5, 7, 505 and 5 make two.
uint16 Graphics::distinctAnimFrames(const char *anim) {
	AnimStep steps[MAX_ANIM_STEPS];
	uint16 count = parseAnimText(anim, steps, MAX_ANIM_STEPS);
	bool used[256];
	memset(used, 0, sizeof(used));
	uint16 distinct = 0;
	for (uint16 i = 0; i < count; ++i) {
		int f = steps[i].frame > 500 ? steps[i].frame - 500 : steps[i].frame;
		if (f > 0 && f < 256 && !used[f]) {
			used[f] = true;
			++distinct;
		}
	}
	return distinct;
}

// Renumbers the animation from bank frames to consecutive slots, so only frames in use are
// unpacked. With curImage 40, the steps 7, 5 and 507 become 42, 41 and 542.
uint16 Graphics::setupPersonAnim(const ActorData *ad, const char *anim, uint16 curImage) {
	debug(9, "Graphics::setupPersonAnim(%s, %d)", anim, curImage);
	if (ad->bobNum < 0 || ad->bobNum >= MAX_PERSON_ANIMS) {
		warning("Graphics::setupPersonAnim() - bob %d has no animation list", ad->bobNum);
		return curImage;
	}
	if (ad->bobNum < 4)
		_personFrames[ad->bobNum] = curImage + 1;

	AnimStep *steps = _newAnim[ad->bobNum];
	const uint16 count = parseAnimText(anim, steps, MAX_ANIM_STEPS);

	uint16 number[256];
	memset(number, 0, sizeof(number));
	for (uint16 i = 0; i < count; ++i) {
		int f = steps[i].frame > 500 ? steps[i].frame - 500 : steps[i].frame;
		if (f > 0 && f < 256)
			number[f] = 1;
	}
	uint16 n = 0;
	// The marks turn into ranks in ascending frame order. The unpacking loop below walks in the
	// same order, and that is what makes slot and rank agree.
	for (int f = 1; f < 256; ++f)
		if (number[f])
			number[f] = ++n;
	for (uint16 i = 0; i < count; ++i) {
		const bool sfx = steps[i].frame > 500;
		const int f = sfx ? steps[i].frame - 500 : steps[i].frame;
		const uint16 base = (f > 0 && f < 256) ? curImage + number[f] : curImage;
		steps[i].frame = base + (sfx ? 500 : 0);
	}
	for (int f = 1; f < 256; ++f) {
		if (number[f]) {
			++curImage;
			unpackFrame(f, curImage, ad->bankNum);
		}
	}
	if (count > 0)
		bob(ad->bobNum)->startStepList(steps);
	return curImage;
}

// Sets slots aside for an absent person without loading the bank or unpacking anything.
uint16 Graphics::reservePersonFrames(uint16 noun, uint16 curImage) {
	PersonSetup p;
	if (initPerson(noun, false, &p) && p.anim) {
		curImage += distinctAnimFrames(p.anim);
		if (p.actor->bobNum >= 0 && p.actor->bobNum < 4)
			_personFrames[p.actor->bobNum] = curImage + 1;
	}
	return curImage;
}

// Builds the animation of a graphic with a negative firstFrame from the table rows that carry this
// key. The distinct frames are sorted and unpacked from firstImage on; the rows are then rewritten
// to those slots. With firstImage 30, rows 4, 6 and 506 become 30, 31 and 531.
void Graphics::prepareObjectAnim(const GraphicData *pgd, uint16 firstImage, uint16 bobNum, bool visible) {
	Logic *logic = _vm->logic();
	int16 frames[20];
	uint16 numTempFrames = 0;
	const int16 keyFrame = pgd->firstFrame;
	for (uint16 i = 1; i <= logic->numGraphicAnims(); ++i) {
		const GraphicAnim *pga = logic->graphicAnim(i);
		if (pga->keyFrame != keyFrame)
			continue;
		int16 f = pga->frame > 500 ? pga->frame - 500 : pga->frame;
		bool known = false;
		for (uint16 j = 0; j < numTempFrames; ++j)
			if (frames[j] == f)
				known = true;
		if (!known) {
			assert(numTempFrames < 20);
			frames[numTempFrames++] = f;
		}
	}
	// Ascending, negative frames first.
	for (uint16 i = 1; i < numTempFrames; ++i) {
		int16 cur = frames[i];
		int j = i - 1;
		while (j >= 0 && frames[j] > cur) {
			frames[j + 1] = frames[j];
			--j;
		}
		frames[j + 1] = cur;
	}

	const int16 frameCount = pgd->lastFrame;
	for (int16 i = 0; i < frameCount && i < numTempFrames; ++i)
		unpackFrame(abs(frames[i]), firstImage + i, 15);

	if (bobNum >= MAX_BOBS_NUMBER)
		return;
	Bob *pbs = bob(bobNum);
	pbs->animating = false;
	// The frames of a hidden object are in their slots by now, but its bob is neither placed nor
	// started.
	if (!visible)
		return;
	pbs->setPosition(pgd->x, pgd->y);
	// A negative frame number means the mirrored picture. After sorting, the first entry tells
	// whether there is one, and the flip then holds for the whole bob.
	if (numTempFrames > 0 && frames[0] < 0)
		pbs->xflip = true;

	AnimStep *list = bobNum < MAX_PERSON_ANIMS ? _newAnim[bobNum] : _objectAnim[bobNum - MAX_PERSON_ANIMS];
	uint16 n = 0;
	for (uint16 i = 1; i <= logic->numGraphicAnims() && n + 1 < MAX_ANIM_STEPS; ++i) {
		const GraphicAnim *pga = logic->graphicAnim(i);
		if (pga->keyFrame != keyFrame)
			continue;
		int16 frame = 0;
		for (int16 j = 1; j <= frameCount && j <= numTempFrames; ++j) {
			if (pga->frame > 500 && pga->frame == frames[j - 1] + 500)
				frame = firstImage + j - 1 + 500;
			else if (pga->frame == frames[j - 1])
				frame = firstImage + j - 1;
		}
		// A frame that was not among those unpacked leaves 0 here, which advanceFrame() reads as
		// the end of the list.
		list[n].frame = frame;
		list[n].speed = pga->speed;
		++n;
	}
	list[n].frame = 0;
	list[n].speed = 0;
	if (n > 0)
		pbs->startStepList(list);
}

uint16 Graphics::objectBob(uint16 obj) const {
	return _vm->logic()->bobForObject(obj);
}

uint16 Graphics::objectFrame(uint16 obj) const {
	return _vm->logic()->frameForObject(obj);
}

// Brings one object's bob in line with its changed data, reusing the slots it was given at room
// set-up. Returns the last slot used, or _numFrames when there is nothing to do.
uint16 Graphics::refreshObject(uint16 obj) {
	debug(6, "Graphics::refreshObject(%X)", obj);
	Logic *logic = _vm->logic();
	uint16 curImage = _numFrames;
	if (obj == 0 || obj > logic->numObjects())
		return curImage;
	const ObjectData *pod = logic->objectData(obj);
	if (pod->image == 0 || pod->room != logic->currentRoom())
		return curImage;

	const uint16 bobNum = objectBob(obj);
	if (bobNum >= MAX_BOBS_NUMBER)
		return curImage;
	Bob *pbs = bob(bobNum);

	if (pod->image == -3 || pod->image == -4) {
		if (pod->name > 0) {
			const uint16 pNum = personNumberInRoom(obj, logic->currentRoom());
			if (pNum < 4) {
				if (_personFrames[pNum] == 0) {
					_personFrames[pNum] = _numFrames;
					curImage = _numFrames;
				} else {
					// The table holds a person's first slot, while setupPerson() expects the last
					// one used before it.
					curImage = _personFrames[pNum] - 1;
				}
			}
			curImage = setupPerson(obj - logic->roomData(logic->currentRoom()), curImage);
		} else {
			pbs->clear();
		}
		return curImage;
	}

	// From here on curImage is the first slot to fill, not the last one used as above.
	curImage = objectFrame(obj);
	if (pod->name < 0 || pod->image < 0) {
		pbs->clear();
		return curImage;
	}
	GraphicData pgd;
	if (!graphicOf(pod->image > 5000 ? pod->image - 5000 : pod->image, &pgd))
		return curImage;
	if (pgd.firstFrame < 0) {
		prepareObjectAnim(&pgd, curImage, bobNum, pod->name != 0);
		return curImage + pgd.lastFrame - 1;
	}
	if (pgd.lastFrame != 0) {
		const bool rebound = pgd.lastFrame < 0;
		const int16 lastFrame = rebound ? -pgd.lastFrame : pgd.lastFrame;
		pbs->animating = false;
		uint16 image = curImage;
		for (int16 k = pgd.firstFrame; k <= lastFrame; ++k)
			unpackFrame(k, image++, 15);
		// Frames 3 to 6 from slot 50 on fill 50 to 53, and 53 is returned. An empty range still
		// names one slot.
		const uint16 lastImage = image > curImage ? image - 1 : curImage;
		pbs->setPosition(pgd.x, pgd.y);
		pbs->frameNum = curImage;
		if (pgd.speed > 0)
			pbs->startFrameRange(curImage, lastImage, pgd.speed / 4, rebound, false);
		return lastImage;
	}
	unpackFrame(pgd.firstFrame, curImage, 15);
	pbs->setPosition(pgd.x, pgd.y);
	pbs->frameNum = curImage;
	return curImage;
}

// A first step of frame 0 marks the list as empty, so restartPersonFrames() then does nothing. The
// bob stays visible with its present frame. A negative number passed in turns into a large one and
// is turned away.
void Graphics::clearPersonFrames(uint32 bobNum) {
	if (bobNum >= MAX_BOBS_NUMBER)
		return;
	if (bobNum < MAX_PERSON_ANIMS)
		_newAnim[bobNum][0].frame = 0;
	Bob *pbs = bob(bobNum);
	pbs->animating = false;
	pbs->anim.anim = pbs->anim.animCurrent = 0;
}

void Graphics::restartPersonFrames(uint32 bobNum) {
	if (bobNum < MAX_PERSON_ANIMS && _newAnim[bobNum][0].frame != 0)
		bob(bobNum)->startStepList(_newAnim[bobNum]);
}

// List 0 is kept. The bobs themselves are not touched.
void Graphics::eraseAllPersonAnims() {
	for (int i = 1; i < MAX_PERSON_ANIMS; ++i)
		_newAnim[i][0].frame = 0;
}

// Points into the live table, so the contents change when the bob gets a new animation. The result
// is null for bobs without a list here.
const AnimStep *Graphics::personAnim(uint32 bobNum) const {
	return bobNum < MAX_PERSON_ANIMS ? _newAnim[bobNum] : 0;
}

} // End of namespace Queen
