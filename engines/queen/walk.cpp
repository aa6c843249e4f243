/*
 * Plans a walk through a room's areas as a list of straight steps, then plays it on a bob frame by
 * frame. moveJoe() and movePerson() follow the same course: resetWalkSteps() empties the plan,
 * calc() finds a chain of areas and turns it into offsets in _walkData, a plan method picks the
 * animation frames of the steps, and a step method moves the bob while frame() runs the engine.
 * Areas, path entries and steps count from 1, so a count is also the index of the last entry.
 * There is one plan at a time, and a new walk overwrites it.
 */
#include "engines/queen/walk.h"

#include "common/debug.h"
#include "common/str.h"
#include "engines/queen/bankman.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"

#include <stdlib.h>
#include <string.h>

namespace Queen {

namespace {

// The pairs are the first and last bank frames of the left, right, back and front walks; the
// standing frames and the two speeds follow. Negative left frames ask for a mirrored bob: -1 to -6
// unpacks bank frames 1 to 6 and sets xflip while the person moves left. FRANK has left frames of
// his own, 7 to 12, and is not flipped. With a zero back or front pair the side walk stands in.
// The "*" row must stay last, as it ends the search.
const MovePersonData PersonWalkFrames[] = {
	{ "COMPY", -1, -6, 1, 6, 0, 0, 0, 0, 12, 12, 1, 14 },
	{ "DEINO", -1, -8, 1, 8, 0, 0, 0, 0, 11, 11, 1, 10 },
	{ "FAYE", -1, -6, 1, 6, 13, 18, 7, 12, 19, 22, 2, 5 },
	{ "GUARDS", -1, -6, 1, 6, 0, 0, 0, 0, 7, 7, 2, 5 },
	{ "PRINCESS1", -1, -6, 1, 6, 13, 18, 7, 12, 19, 21, 2, 5 },
	{ "PRINCESS2", -1, -6, 1, 6, 13, 18, 7, 12, 19, 21, 2, 5 },
	{ "AMGUARD", -1, -6, 1, 6, 13, 18, 7, 12, 19, 21, 2, 5 },
	{ "SPARKY", -1, -6, 1, 6, 13, 18, 7, 12, 21, 20, 2, 5 },
	{ "LOLA_SHOWER", -1, -6, 55, 60, 0, 0, 0, 0, 7, 7, 2, 5 },
	{ "LOLA", -24, -29, 24, 29, 0, 0, 0, 0, 30, 30, 2, 5 },
	{ "BOB", -15, -20, 15, 20, 21, 26, 0, 0, 27, 29, 2, 5 },
	{ "CHEF", -1, -4, 1, 4, 0, 0, 0, 0, 1, 5, 2, 4 },
	{ "HENRY", -1, -6, 1, 6, 0, 0, 0, 0, 7, 7, 2, 6 },
	// This row's actor is not known without the game's person records; an
	// empty name matches no actor.
	{ "", -1, -6, 1, 6, 0, 0, 0, 0, 7, 7, 2, 5 },
	{ "JASPAR", -4, -9, 4, 9, 16, 21, 10, 15, 1, 3, 1, 10 },
	{ "PYGMY", -7, -12, 7, 12, 0, 0, 0, 0, 27, 27, 2, 5 },
	{ "FRANK", 7, 12, 1, 6, 0, 0, 0, 0, 13, 13, 2, 4 },
	{ "WEDGEWOOD", -20, -25, 20, 25, 0, 0, 0, 0, 1, 1, 1, 5 },
	{ "TMPD", -1, -6, 1, 6, 13, 18, 7, 12, 19, 21, 2, 5 },
	{ "IAN", -1, -6, 1, 6, 0, 0, 0, 0, 7, 7, 2, 6 },
	{ "*", 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }
};

// Speed at a scale of 100; at a scale of 50 a step starts with 50 * 6 / 100 = 3.
const int16 kJoeWalkSpeed = 6;

} // End of anonymous namespace

Walk::Walk(QueenEngine *vm)
	: _roomArea(0), _roomAreaCount(0), _walkDataCount(0), _areaStrikeCount(0), _areaListCount(0),
	  _joeStopped(false), _joeBlocked(false), _vm(vm) {
	memset(_walkData, 0, sizeof(_walkData));
	memset(_areaStrike, 0, sizeof(_areaStrike));
	memset(_areaList, 0, sizeof(_areaList));
}

// Case is ignored and the first matching row wins. A null or unknown name yields the closing "*"
// row rather than a null pointer, so callers read the result without a check.
const MovePersonData *Walk::findPersonWalk(const char *name) {
	const MovePersonData *mpd = PersonWalkFrames;
	for (; strcmp(mpd->name, "*") != 0; ++mpd) {
		if (name && *mpd->name && Common::String(mpd->name).equalsIgnoreCase(name))
			return mpd;
	}
	return mpd;
}

void Walk::frame(bool checkPlayerInput) {
	_vm->runFrame(checkPlayerInput);
}

// Without an input object there is nothing to quit by, so the walk counts as uninterrupted.
bool Walk::cutawayQuit() const {
	return _vm->input() && _vm->input()->cutawayQuit();
}

void Walk::joeFace() {
	_vm->logic()->joeFace();
}

void Walk::joeSays(int reply) {
	_vm->logic()->joeSays(reply);
}

void Walk::handleSpecialArea(int facing, uint16 areaNum, uint16 walkDataNum) {
	_vm->logic()->handleSpecialArea(facing, areaNum, walkDataNum);
}

// Clearing moving ends the current step; _joeStopped keeps stepJoeFrames() from starting the next
// one and makes moveJoe() return -1. moveJoe() clears the flag at its start, so a stop requested
// before a walk does not affect it.
void Walk::stopJoe() {
	_vm->graphics()->bob(0)->moving = false;
	_joeStopped = true;
}

// Must run before a new plan, because incWalkData() appends to the steps already there. It also
// fetches the areas of the current room; when there are none, calc() falls back to one straight
// step.
void Walk::resetWalkSteps() {
	const uint16 room = _vm->logic()->currentRoom();
	Grid *grid = _vm->grid();
	_roomArea = grid->roomAreas(room);
	_roomAreaCount = _roomArea ? grid->areaMax(room) : 0;
	_walkDataCount = 0;
	memset(_walkData, 0, sizeof(_walkData));
	_areaStrikeCount = 0;
	memset(_areaStrike, 0, sizeof(_areaStrike));
	_areaListCount = 0;
	memset(_areaList, 0, sizeof(_areaList));
}

void Walk::incWalkData(int16 px, int16 py, int16 x, int16 y, uint16 areaNum) {
	debug(9, "Walk::incWalkData(%d, %d, %d)", (x - px), (y - py), areaNum);
	// A step of no length is dropped. A walk to the spot where the bob already stands therefore
	// leaves the count at 0, which callers check before they read step 1.
	if (px == x && py == y)
		return;
	// Counting up first leaves slot 0 free, so the array holds steps 1 to 15.
	++_walkDataCount;
	assert(_walkDataCount < MAX_WALK_DATA);
	WalkData *pwd = &_walkData[_walkDataCount];
	pwd->dx = x - px;
	pwd->dy = y - py;
	// The pointer may be null; the stepping code then uses a scale of 100 and steepness() the
	// plain height.
	pwd->area = (_roomArea && areaNum < MAX_AREAS_NUMBER) ? &_roomArea[areaNum] : 0;
	pwd->areaNum = areaNum;
}

// Returns the area whose box edges are nearest by squared distance, the lowest number on a tie.
// Within a box's x or y range one axis counts, off a corner both do: for a box of x 10 to 50 and y
// 100 to 120, the point (60, 90) gives 10 * 10 + 10 * 10 = 200. Without areas the result is 1 and
// the point is left alone.
uint16 Walk::nearestPointInArea(int16 *x, int16 *y, bool recalibrate) {
	uint16 pos = 1;
	uint32 minDist = ~0U;
	for (uint16 i = 1; i <= _roomAreaCount; ++i) {
		const Box &b = _roomArea[i].box;
		const int32 dx1 = abs(b.x1 - *x), dx2 = abs(b.x2 - *x);
		const int32 dy1 = abs(b.y1 - *y), dy2 = abs(b.y2 - *y);
		const uint32 cx = dx1 < dx2 ? dx1 : dx2;
		const uint32 cy = dy1 < dy2 ? dy1 : dy2;
		uint32 dist;
		if (*x >= b.x1 && *x <= b.x2)
			dist = cy * cy;
		else if (*y >= b.y1 && *y <= b.y2)
			dist = cx * cx;
		else
			dist = cx * cx + cy * cy;
		if (dist < minDist) {
			minDist = dist;
			pos = i;
		}
	}
	// Clamping moves (60, 90) in that example to (50, 100), so that the walk ends inside the area.
	if (recalibrate && _roomAreaCount > 0) {
		const Box &b = _roomArea[pos].box;
		if (*x < b.x1)
			*x = b.x1;
		if (*x > b.x2)
			*x = b.x2;
		if (*y < b.y1)
			*y = b.y1;
		if (*y > b.y2)
			*y = b.y2;
	}
	return pos;
}

// Picks one coordinate of the border between two boxes. The last coordinate is kept when it lies
// in the overlap, which avoids needless bends; otherwise the middle is taken. For 0 to 100 and 80
// to 200 the overlap is 80 to 100: a last value of 85 stays, 50 becomes 90. The second test
// handles boxes that leave a gap, where s1 is above s2.
int16 Walk::crossingPoint(int16 a1, int16 a2, int16 b1, int16 b2, int16 last) {
	const int16 s1 = a1 > b1 ? a1 : b1;
	const int16 s2 = a2 < b2 ? a2 : b2;
	if ((last >= s1 && last <= s2) || (last >= s2 && last <= s1))
		return last;
	return (s1 + s2) / 2;
}

bool Walk::isAreaStruck(uint16 area) const {
	for (uint16 i = 1; i <= _areaStrikeCount; ++i)
		if (_areaStrike[i] == area)
			return true;
	return false;
}

// The mask keeps area 1 in its highest used bit: with 5 areas, area 1 is bit 4 and area 5 is bit
// 0. abs() lets a negative mask supply neighbours too. The lowest open neighbour wins, and 0 means
// there is none.
uint16 Walk::nextOpenArea(uint16 area) const {
	if (area == 0 || area > _roomAreaCount)
		return 0;
	const uint16 map = (uint16)abs(_roomArea[area].neighbourMask);
	for (uint16 j = 1; j <= _roomAreaCount; ++j) {
		const uint16 b = 1 << (_roomAreaCount - j);
		if ((map & b) && !isAreaStruck(j))
			return j;
	}
	return 0;
}

// Searches depth first with _areaList as the stack. Struck areas stay struck after backing out, so
// no area is entered twice and the search ends. If 1 borders 2 and 3, 2 is a dead end and 3
// borders 4, the way from 1 to 4 grows to 1, 2, falls back to 1, and ends as 1, 3, 4. The path
// found need not be the shortest.
bool Walk::calcPath(uint16 oldArea, uint16 newArea) {
	debug(9, "Walk::calcPath(%d, %d)", oldArea, newArea);
	_areaList[1] = _areaStrike[1] = oldArea;
	_areaListCount = _areaStrikeCount = 1;
	uint16 area = oldArea;
	while (_areaListCount > 0 && area != newArea) {
		area = nextOpenArea(area);
		if (area == 0) {
			// A dead end: back out of it and try the area before.
			_areaList[_areaListCount] = 0;
			--_areaListCount;
			area = _areaListCount > 0 ? _areaList[_areaListCount] : 0;
		} else {
			++_areaListCount;
			assert(_areaListCount < MAX_WALK_DATA);
			_areaList[_areaListCount] = area;
			if (!isAreaStruck(area)) {
				++_areaStrikeCount;
				assert(_areaStrikeCount < MAX_WALK_DATA);
				_areaStrike[_areaStrikeCount] = area;
			}
		}
	}
	return _areaListCount > 0 && _areaList[1] != 0;
}

bool Walk::calc(uint16 oldPos, uint16 newPos, int16 oldx, int16 oldy, int16 x, int16 y) {
	// A target outside the areas is moved into the nearest one. The start keeps its coordinates,
	// since the bob really stands there, and just borrows the nearest area's number.
	if (newPos == 0 || newPos > _roomAreaCount)
		newPos = nearestPointInArea(&x, &y, true);
	if (oldPos == 0 || oldPos > _roomAreaCount)
		oldPos = nearestPointInArea(&oldx, &oldy, false);

	if (oldPos == newPos) {
		incWalkData(oldx, oldy, x, y, newPos);
		return true;
	}
	if (!calcPath(oldPos, newPos))
		return false;
	int16 px = oldx, py = oldy;
	for (uint16 i = 2; i <= _areaListCount; ++i) {
		const uint16 a1 = _areaList[i - 1];
		const uint16 a2 = _areaList[i];
		const Area *pa1 = &_roomArea[a1];
		const Area *pa2 = &_roomArea[a2];
		// The step to the border belongs to the area being left, because that area scales the bob
		// on the way. The crossing then becomes the start of the next step.
		const int16 x1 = crossingPoint(pa1->box.x1, pa1->box.x2, pa2->box.x1, pa2->box.x2, px);
		const int16 y1 = crossingPoint(pa1->box.y1, pa1->box.y2, pa2->box.y1, pa2->box.y2, py);
		incWalkData(px, py, x1, y1, a1);
		px = x1;
		py = y1;
	}
	incWalkData(px, py, x, y, newPos);
	return true;
}

// Weighs the vertical part of a step against the horizontal one, counting more where the scale
// changes quickly. With dy 40, a scale difference of 20 and a height of 80, the factor is (800 /
// 80) / 2 = 5 and the result 200. The divisions are whole, so a short climb can come out as 0 and
// keep the side walk.
int16 Walk::steepness(const WalkData *pwd) const {
	int32 k = abs(pwd->dy);
	if (!pwd->area)
		return (int16)k;
	const int32 ds = (int16)(pwd->area->scaleAtTop - pwd->area->scaleAtBottom);
	const int32 height = pwd->area->box.y2 - pwd->area->box.y1;
	// A flat area has no depth to scale by.
	if (ds > 0 && height != 0)
		k *= ((k * ds) / height) / 2;
	return (int16)k;
}

// Joe's side walk, frames 11 to 18, serves left and right, as stepJoeFrames() mirrors the bob.
// Steep steps replace it with 19 to 24 or 25 to 30. Where scaleAtTop is below scaleAtBottom, front
// and back change places.
void Walk::planJoeFrames() {
	for (uint16 i = 1; i <= _walkDataCount; ++i) {
		WalkData *pwd = &_walkData[i];
		setStepFrames(pwd, 11, 18, pwd->dx < 0 ? DIR_LEFT : DIR_RIGHT);
		const int16 k = steepness(pwd);
		const int16 ds = pwd->area ? (int16)(pwd->area->scaleAtTop - pwd->area->scaleAtBottom) : 0;
		if (abs(pwd->dx) < k) {
			bool front;
			if (pwd->dy < 0)
				front = ds < 0;
			else if (pwd->dy > 0)
				front = ds >= 0;
			else
				continue;
			if (front)
				setStepFrames(pwd, 19, 24, DIR_FRONT);
			else
				setStepFrames(pwd, 25, 30, DIR_BACK);
		}
	}
}

void Walk::planPersonFrames(const MovePersonData *mpd, int direction) {
	const bool sameAbs = abs(mpd->walkLeft1) == abs(mpd->walkRight1);
	for (uint16 i = 1; i <= _walkDataCount; ++i) {
		WalkData *pwd = &_walkData[i];
		// A vertical step has no side of its own. For people whose left and right walks use
		// different frames the requested direction decides, -3 being the image code for facing
		// left.
		const bool left = pwd->dx < 0 || (pwd->dx == 0 && !sameAbs && direction == -3);
		if (left)
			setStepFrames(pwd, mpd->walkLeft1, mpd->walkLeft2, DIR_LEFT);
		else
			setStepFrames(pwd, mpd->walkRight1, mpd->walkRight2, DIR_RIGHT);
		if (abs(pwd->dx) >= steepness(pwd) || pwd->dy == 0)
			continue;
		// Without frames of their own, steep steps use a side walk.
		const bool back = pwd->dy < 0;
		// The facing stays back or front even when side frames stand in, since movePerson()
		// chooses the standing frame by it.
		const int16 own1 = back ? mpd->walkBack1 : mpd->walkFront1;
		const int16 own2 = back ? mpd->walkBack2 : mpd->walkFront2;
		const uint16 facing = back ? DIR_BACK : DIR_FRONT;
		const bool sideLeft = (back || sameAbs) ? pwd->dx < 0 : direction == -3;
		if (own1 > 0)
			setStepFrames(pwd, own1, own2, facing);
		else if (sideLeft)
			setStepFrames(pwd, mpd->walkLeft1, mpd->walkLeft2, facing);
		else
			setStepFrames(pwd, mpd->walkRight1, mpd->walkRight2, facing);
	}
}

void Walk::setStepFrames(WalkData *pwd, int16 first, int16 last, uint16 facing) {
	pwd->anim.firstFrame = first;
	pwd->anim.lastFrame = last;
	pwd->anim.facing = facing;
}

// Needs at least one planned step, as it reads step 1 before the loop.
void Walk::stepJoeFrames() {
	Graphics *graphics = _vm->graphics();
	Logic *logic = _vm->logic();
	Bob *pbs = graphics->bob(0);

	logic->joeFacing(_walkData[1].anim.facing);
	if (_walkData[1].area)
		logic->joeScale(_walkData[1].area->scaleForY(pbs->y));
	joeFace();

	// No facing has the value 0, so the first step starts its frame range. Later steps restart it
	// just when the facing changes, which keeps the walk cycle smooth across areas.
	uint16 lastFacing = 0;
	for (uint16 i = 1; i <= _walkDataCount && !_joeStopped; ++i) {
		WalkData *pwd = &_walkData[i];
		if (pwd->area && pwd->area->switchedOff()) {
			// The flag is set after the call because a handler that walks Joe again would clear it
			// in moveJoe(). Such a walk would also replace the plan, hence the immediate return.
			handleSpecialArea(pwd->anim.facing, pwd->areaNum, i);
			_joeBlocked = true;
			return;
		}
		if (lastFacing != pwd->anim.facing)
			pbs->startFrameRange(pwd->anim.firstFrame, pwd->anim.lastFrame, 1, false, false);

		const int16 moveSpeed = _vm->grid()->scaleAt(pbs->x, pbs->y) * kJoeWalkSpeed / 100;
		pbs->move(pbs->x + pwd->dx, pbs->y + pwd->dy, moveSpeed);
		pbs->xflip = pbs->xdir < 0;
		while (pbs->moving) {
			const uint16 scale = pwd->area ? pwd->area->scaleForY(pbs->y) : 100;
			pbs->scale = scale;
			logic->joeScale(scale);
			pbs->scaledSpeed(kJoeWalkSpeed);
			frame(true);
			// The walk is given up when the cutaway is quit or when the logic switches Joe to
			// WALK_EXECUTE while a frame runs. Joe stays where he has got to.
			if (cutawayQuit() || logic->joeWalk() == WALK_EXECUTE) {
				stopJoe();
				break;
			}
		}
		lastFacing = pwd->anim.facing;
	}
	logic->joeFacing(_walkData[_walkDataCount].anim.facing);
}

int16 Walk::moveJoe(int direction, int16 endx, int16 endy, bool inCutaway) {
	_joeStopped = false;
	_joeBlocked = false;
	resetWalkSteps();

	Logic *logic = _vm->logic();
	Grid *grid = _vm->grid();
	Bob *pbs = _vm->graphics()->bob(0);
	const int16 oldx = pbs->x;
	const int16 oldy = pbs->y;
	logic->joeWalk(WALK_MOVE);

	const uint16 oldPos = grid->areaAt(GS_ROOM, oldx, oldy);
	const uint16 newPos = grid->areaAt(GS_ROOM, endx, endy);
	debug(9, "Walk::moveJoe(%d, %d, %d, %d, %d) - old = %d, new = %d", direction, oldx, oldy, endx, endy, oldPos, newPos);

	int16 can = 0;
	if (newPos == 0 && inCutaway) {
		incWalkData(oldx, oldy, endx, endy, oldPos);
	} else if (calc(oldPos, newPos, oldx, oldy, endx, endy)) {
		if (_walkDataCount > 0) {
			planJoeFrames();
			stepJoeFrames();
			if (_joeStopped)
				can = -1;
		}
	} else {
		joeSays(4);
		can = -1;
	}

	pbs->animating = false;
	// A special area takes precedence over the requested direction, which is then ignored. A
	// direction of 0 or less keeps the facing of the walk.
	if (_joeBlocked) {
		can = -2;
		_joeBlocked = false;
	} else if (direction > 0) {
		logic->joeFacing(direction);
	}
	logic->joePrevFacing(logic->joeFacing());
	joeFace();
	return can;
}

// Frame 0 means there is no picture; in that case, or with a slot out of range or a bank not
// loaded, the slot keeps its contents.
void Walk::unpackFrame(uint32 src, uint32 dst, uint32 bank) {
	BankManager *bm = _vm->bankMan();
	if (src == 0 || dst >= MAX_FRAMES_NUMBER || !bm->isLoaded(bank))
		return;
	bm->unpack(src, dst, bank);
}

// Unlike Joe, a person whose cutaway is quit jumps to the bob's end point. The remaining steps
// still run, cut short in the same way.
void Walk::haltPerson(Bob *pbs) {
	pbs->x = pbs->endx;
	pbs->y = pbs->endy;
	pbs->moving = false;
}

void Walk::stepPersonFrames(const MovePersonData *mpd, uint16 image, uint16 bobNum, uint16 bankNum, int direction) {
	Bob *pbs = _vm->graphics()->bob(bobNum);
	const bool sameAbs = abs(mpd->walkLeft1) == abs(mpd->walkRight1);
	const bool mirror = mpd->walkLeft1 == mpd->walkRight1 && direction == -3;
	pbs->xflip = mirror;
	for (uint16 i = 1; i <= _walkDataCount; ++i) {
		WalkData *pwd = &_walkData[i];
		uint16 n = image;
		// The steps share the same slots, so the frames must be unpacked anew before the range
		// starts. With image 40, bank frames -1 to -6 land in slots 40 to 45.
		for (int16 f = abs(pwd->anim.firstFrame); f <= abs(pwd->anim.lastFrame); ++f)
			unpackFrame(f, n++, bankNum);
		const uint16 last = n > image ? n - 1 : image;
		pbs->startFrameRange(image, last, mpd->animSpeed, false, sameAbs ? mirror : false);

		const int16 moveSpeed = _vm->grid()->scaleAt(pbs->x, pbs->y) * mpd->moveSpeed / 100;
		pbs->move(pbs->x + pwd->dx, pbs->y + pwd->dy, moveSpeed);
		if (mpd->walkLeft1 < 0 || sameAbs)
			pbs->xflip = pbs->xdir < 0;
		while (pbs->moving) {
			frame(false);
			pbs->scale = pwd->area ? pwd->area->scaleForY(pbs->y) : 100;
			pbs->scaledSpeed(mpd->moveSpeed);
			if (cutawayQuit())
				haltPerson(pbs);
		}
	}
}

// People are the room's objects with image -3 or -4, and the bob number is their place in that
// order: bob 2 belongs to the second one. Bob 0 finds nothing.
ObjectData *Walk::personObjectForBob(uint16 bobNum) {
	Logic *logic = _vm->logic();
	const uint16 room = logic->currentRoom();
	if (room == 0 || room > logic->numRooms())
		return 0;
	uint16 last = logic->roomData(room + 1);
	if (last > logic->numObjects())
		last = logic->numObjects();
	uint16 count = 0;
	for (uint16 i = logic->roomData(room) + 1; i <= last; ++i) {
		ObjectData *pod = logic->objectData(i);
		if (pod->image == -3 || pod->image == -4) {
			if (++count == bobNum)
				return pod;
		}
	}
	return 0;
}

// When no path is found the person does not walk, but still gets a standing frame, scale and image
// code below.
int16 Walk::movePerson(const ActorData *actor, const char *name, int16 endx, int16 endy, uint16 curImage, int direction) {
	if (endx == 0 && endy == 0) {
		warning("Walk::movePerson() - endx == 0 && endy == 0");
		return 0;
	}
	if (!actor || actor->bobNum < 0 || actor->bobNum >= MAX_BOBS_NUMBER) {
		warning("Walk::movePerson() - no bob for this person");
		return -1;
	}
	resetWalkSteps();
	const uint16 bobNum = actor->bobNum;
	const uint16 bankNum = actor->bankNum;
	Grid *grid = _vm->grid();
	Bob *pbs = _vm->graphics()->bob(bobNum);
	const int16 oldx = pbs->x;
	const int16 oldy = pbs->y;
	const uint16 oldPos = grid->areaAt(GS_ROOM, oldx, oldy);
	const uint16 newPos = grid->areaAt(GS_ROOM, endx, endy);
	debug(9, "Walk::movePerson(%d, %d, %d, %d, %d) - old = %d, new = %d", direction, oldx, oldy, endx, endy, oldPos, newPos);

	const MovePersonData *mpd = findPersonWalk(name);
	int16 can = -1;
	if (calc(oldPos, newPos, oldx, oldy, endx, endy)) {
		if (_walkDataCount > 0) {
			planPersonFrames(mpd, direction);
			stepPersonFrames(mpd, curImage, bobNum, bankNum, direction);
		}
		can = 0;
	}

	pbs->endx = endx;
	pbs->endy = endy;
	pbs->animating = false;
	const WalkData *lastStep = _walkDataCount > 0 ? &_walkData[_walkDataCount] : 0;
	// Without a step the person keeps standing where it is, scaled there.
	if (lastStep && lastStep->area)
		pbs->scale = lastStep->area->scaleForY(endy);
	else
		pbs->scale = grid->scaleAt(pbs->x, pbs->y);

	// Bob 3 stands in slot 34, so people on different bobs do not overwrite each other's standing
	// frame.
	const uint16 standingSlot = 31 + bobNum;
	const bool back = lastStep && lastStep->anim.facing == DIR_BACK;
	unpackFrame(back ? mpd->backStandingFrame : mpd->frontStandingFrame, standingSlot, bankNum);
	pbs->frameNum = standingSlot;

	const bool left = lastStep && lastStep->dx < 0;
	// The object remembers which way the person was left facing: -3 for left, -4 otherwise.
	ObjectData *pod = personObjectForBob(bobNum);
	if (pod)
		pod->image = left ? -3 : -4;
	pbs->xflip = left;
	return can;
}

} // End of namespace Queen
