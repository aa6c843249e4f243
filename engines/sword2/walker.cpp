// The walker: the script functions that take many cycles move a character
// one walk record, or an animation one frame, in each call.

#include "common/endian.h"
#include "common/util.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

namespace Sword2 {

namespace {

// Plays walks and animations for script functions that are called again until they are done, with
// BUSY in the logic record telling a first call from a later one. The first call works out the
// target and builds the route, or sets the first frame; later calls ignore the target and only
// move on. Turning, facing and walking up to a character or an animation all come down to
// stepWalk, and directional animations to stepAnimation.
const char *const kFile = "engines/sword2/walker";

// Script variables of the walker.
const uint32 kExitClickObject = 710;
const uint32 kSystemTestingAnims = 912;

// The script of a character that leaves its mega record with the logic.
const uint32 kPassMegaScript = 3;

const uint32 kSortSprite = 8;

} // End of anonymous namespace

// Level means more than 9 times as far across as up or down, and upright less than 2.25 times.
// With 100 across to the right, 11 down gives 2, 12 down gives 3 and 45 down gives 4. Two equal
// points give 7.
int Router::directionTo(int32 x1, int32 y1, int32 x2, int32 y2) {
	const int32 dx = x2 - x1, dy = y2 - y1;
	if (36 * ABS(dy) < 4 * ABS(dx))
		return dx > 0 ? 2 : 6;
	if (8 * ABS(dx) < 18 * ABS(dy))
		return dy > 0 ? 4 : 0;
	if (dx > 0)
		return dy > 0 ? 3 : 1;
	return dy > 0 ? 5 : 7;
}

void Router::setDrawStatus(byte *graphic, uint32 status) {
	const uint32 type = (uint32)readField(graphic, ObjectGraphic::TYPE);
	writeField(graphic, ObjectGraphic::TYPE, (int32)((type & 0xffff0000) | status));
}

// The type field keeps the draw status in its low half and the shading in its high half, so the
// shading must come already shifted up.
void Router::setShading(byte *graphic, uint32 shading) {
	const uint32 type = (uint32)readField(graphic, ObjectGraphic::TYPE);
	writeField(graphic, ObjectGraphic::TYPE, (int32)((type & 0x0000ffff) | shading));
}

// x, y and dir count only in the call that finds BUSY at 0, which also shows the first record.
// RESULT ends as 0 on arrival, and as 1 when there is no route, the route memory is gone or an
// event takes over.
int Router::stepWalk(byte *logic, byte *graphic, byte *mega, const byte *walkData, int32 x, int32 y, int32 dir) {
	Logic *l = _vm->_logic;
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		if (readField(mega, ObjectMega::FEET_X) == x && readField(mega, ObjectMega::FEET_Y) == y &&
		    readField(mega, ObjectMega::DIRECTION) == dir) {
			l->setVar(RESULT, 0);
			return IR_CONT;
		}
		if (dir < 0 || dir > 8)
			error("Assertion failed target_dir <= 8 (%s, %d)", kFile, __LINE__);
		writeField(mega, ObjectMega::WALK_STEP, 0);
		claimRouteMemory();
		const int route = routeFinder(mega, walkData, x, y, dir);
		if (route != ROUTE_WALK && route != ROUTE_AT_TARGET) {
			releaseRouteMemory();
			l->setVar(RESULT, 1);
			return IR_CONT;
		}
		writeField(mega, ObjectMega::WALKING, 1);
		writeField(logic, ObjectLogic::BUSY, 1);
		writeField(graphic, ObjectGraphic::ANIM_RESOURCE, readField(mega, ObjectMega::MEGASET_RESOURCE));
	} else if (l->getVar(EXIT_FADING) && _vm->_screen->fadeState() == RDFADE_BLACK) {
		// Once the screen is black on the way out, the rest of the walk is dropped and counted as
		// done.
		releaseRouteMemory();
		writeField(logic, ObjectLogic::BUSY, 0);
		writeField(mega, ObjectMega::WALKING, 0);
		l->setVar(kExitClickObject, 0);
		l->setVar(RESULT, 0);
		return IR_CONT;
	}

	const byte *anim = routeMemory();
	int32 n = readField(mega, ObjectMega::WALK_STEP);
	// The record after n is read too, so n has to stay one short of the buffer's last.
	if (!anim || n < 0 || n >= O_WALKANIM_SIZE - 1) {
		// A walk whose memory went (a restored game) or whose step lies
		// outside it ends where the character stands.
		writeField(logic, ObjectLogic::BUSY, 0);
		writeField(mega, ObjectMega::WALKING, 0);
		releaseRouteMemory();
		l->setVar(RESULT, 1);
		return IR_CONT;
	}
	WalkStep r = walkStep(anim, n);
	// A waiting event can cut the walk short only where a step begins, at a record of step 0
	// followed by step 1. stopWalkEarly changes the records in place, so record n is read again.
	if (l->eventWaiting() && r.step == 0 && walkStep(anim, n + 1).step == 1) {
		stopWalkEarly(mega, walkData);
		r = walkStep(anim, n);
	}
	writeField(graphic, ObjectGraphic::ANIM_FRAME, r.frame);
	writeField(mega, ObjectMega::DIRECTION, r.dir);
	writeField(mega, ObjectMega::FEET_X, r.x);
	writeField(mega, ObjectMega::FEET_Y, r.y);

	// The end record itself is not shown: finding it next makes this the last call, and a waiting
	// event starts here.
	if (walkStep(anim, n + 1).frame == WALK_END_FRAME) {
		writeField(logic, ObjectLogic::BUSY, 0);
		writeField(mega, ObjectMega::WALKING, 0);
		releaseRouteMemory();
		if (l->eventWaiting()) {
			l->startEvent();
			l->setVar(RESULT, 1);
			return IR_TERMINATE;
		}
		l->setVar(RESULT, 0);
		return IR_CONT;
	}
	writeField(mega, ObjectMega::WALK_STEP, n + 1);
	return IR_REPEAT;
}

// The target is the place where the character already stands. Later calls pass zeros for it, which
// stepWalk ignores.
int Router::turnOnSpot(byte *logic, byte *graphic, byte *mega, const byte *walkData, int32 dir) {
	int32 x = 0, y = 0;
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		if (dir < 0 || dir > 7)
			error("Assertion failed target_dir <= 7 (%s, %d)", kFile, __LINE__);
		x = (int16)readField(mega, ObjectMega::FEET_X);
		y = (int16)readField(mega, ObjectMega::FEET_Y);
	}
	return stepWalk(logic, graphic, mega, walkData, x, y, dir);
}

int Router::facePoint(byte *logic, byte *graphic, byte *mega, const byte *walkData, int32 x, int32 y) {
	int32 dir = 0;
	if (readField(logic, ObjectLogic::BUSY) == 0)
		dir = directionTo(readField(mega, ObjectMega::FEET_X), readField(mega, ObjectMega::FEET_Y), x, y);
	return turnOnSpot(logic, graphic, mega, walkData, dir);
}

// The script run here leaves the record that playerMega returns. Both callers read its fields at
// once and keep no pointer for the next cycle.
const byte *Router::engineMega(uint32 megaId) {
	ResourceManager *resman = _vm->_resman;
	if (!resman->resourceExists(megaId))
		error("Assertion failed _vm->_resman->fetchType(megaId) == GAME_OBJECT (%s, %d)", kFile, __LINE__);
	const uint8 type = resman->fetchType(resman->openResource(megaId));
	resman->releaseResource(megaId);
	if (type != GAME_OBJECT)
		error("Assertion failed _vm->_resman->fetchType(megaId) == GAME_OBJECT (%s, %d)", kFile, __LINE__);
	_vm->_logic->runScriptResource(megaId, kPassMegaScript);
	return _vm->_logic->playerMega();
}

int Router::faceCharacter(byte *logic, byte *graphic, byte *mega, const byte *walkData, uint32 megaId) {
	int32 dir = 0;
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		const byte *other = engineMega(megaId);
		dir = directionTo(readField(mega, ObjectMega::FEET_X), readField(mega, ObjectMega::FEET_Y),
		                  readField(other, ObjectMega::FEET_X), readField(other, ObjectMega::FEET_Y));
	}
	return turnOnSpot(logic, graphic, mega, walkData, dir);
}

int Router::walkToTalk(byte *logic, byte *graphic, byte *mega, const byte *walkData, uint32 megaId, int32 separation) {
	int32 x = 0, y = 0, dir = 0;
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		const byte *other = engineMega(megaId);
		const int32 otherX = readField(other, ObjectMega::FEET_X);
		y = readField(other, ObjectMega::FEET_Y);
		// Worked out at the walker's own feet, so the gap follows the size shown there. If the sum
		// is 32768 the scale is 128, and a separation of 100 becomes a gap of 50.
		const int64 scale = ((int64)readField(mega, ObjectMega::FEET_Y) * readField(mega, ObjectMega::SCALE_A) +
		                     readField(mega, ObjectMega::SCALE_B)) / 256;
		const uint32 gap = (uint32)(separation * scale) / 256;
		debug(4, "Target is at (%d, %d), separation %d", otherX, y, gap);
		// Stops on the side the walker comes from, facing inward: from 200 towards a character at
		// 300 with a gap of 50, the target is 250 with direction 3. Equal x counts as coming from
		// the left.
		if (otherX < readField(mega, ObjectMega::FEET_X)) {
			x = otherX + (int32)gap;
			dir = 5;
		} else {
			x = otherX - (int32)gap;
			dir = 3;
		}
	}
	return stepWalk(logic, graphic, mega, walkData, x, y, dir);
}

void Router::animPosition(uint32 animRes, bool atEnd, int32 &x, int32 &y, int32 &dir) {
	ResourceData anim = { _vm->_resman->openResource(animRes), _vm->_resman->fetchLen(animRes), animRes };
	const AnimHead head = animHeaderOf(anim);
	_vm->_resman->releaseResource(animRes);
	x = atEnd ? head.endX : head.startX;
	y = atEnd ? head.endY : head.startY;
	dir = atEnd ? head.endDir : head.startDir;
	// An animation whose place is 0, 0 uses the standby place and direction instead.
	if (x == 0 && y == 0) {
		x = _standbyX;
		y = _standbyY;
		dir = _standbyDir;
	}
}

int Router::walkToAnimStart(byte *logic, byte *graphic, byte *mega, const byte *walkData, uint32 animRes) {
	int32 x = 0, y = 0, dir = 0;
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		animPosition(animRes, false, x, y, dir);
		if (dir > 7)
			error("Assertion failed target_dir <= 7 (%s, %d)", kFile, __LINE__);
	}
	return stepWalk(logic, graphic, mega, walkData, x, y, dir);
}

void Router::placeForAnim(byte *graphic, byte *mega, uint32 animRes) {
	int32 x, y, dir;
	animPosition(animRes, false, x, y, dir);
	placeStanding(graphic, mega, x, y, dir);
}

void Router::placeAfterAnim(byte *graphic, byte *mega, uint32 animRes) {
	int32 x, y, dir;
	animPosition(animRes, true, x, y, dir);
	placeStanding(graphic, mega, x, y, dir);
}

// An animation of 10 frames takes 10 calls, from 0 to 9 or in reverse from 9 to 0, unless a sync
// cuts it short. The call that reaches the last frame clears BUSY, so a single frame starts and
// ends in one call.
int Router::stepAnimation(byte *logic, byte *graphic, uint32 animRes, bool reverse) {
	Logic *l = _vm->_logic;
	ResourceManager *resman = _vm->_resman;
	if (readField(logic, ObjectLogic::BUSY) == 0) {
		if (l->getVar(kSystemTestingAnims)) {
			if (!resman->resourceExists(animRes) ||
			    resman->fetchType(resman->openResource(animRes)) != ANIMATION_FILE) {
				if (resman->resourceExists(animRes))
					resman->releaseResource(animRes);
				setDrawStatus(graphic, 0);
				return IR_STOP;
			}
			resman->releaseResource(animRes);
			setDrawStatus(graphic, kSortSprite);
		}
		SWORD2_ASSERT(animRes, kFile);
		ResourceData anim = { resman->openResource(animRes), resman->fetchLen(animRes), animRes };
		if (resman->fetchType(anim.data) != ANIMATION_FILE)
			error("Assertion failed _vm->_resman->fetchType(animRes) == ANIMATION_FILE (%s, %d)", kFile, __LINE__);
		const AnimHead head = animHeaderOf(anim);
		resman->releaseResource(animRes);
		writeField(logic, ObjectLogic::BUSY, 1);
		writeField(graphic, ObjectGraphic::ANIM_RESOURCE, (int32)animRes);
		writeField(graphic, ObjectGraphic::ANIM_FRAME, reverse ? head.frameCount - 1 : 0);
	} else if (l->findSync() != -1) {
		debug(5, "**sync stopped %d**", l->getVar(ID));
		// The animation ends on the frame it had reached.
		writeField(logic, ObjectLogic::BUSY, 0);
		return IR_CONT;
	} else {
		writeField(graphic, ObjectGraphic::ANIM_FRAME, readField(graphic, ObjectGraphic::ANIM_FRAME) + (reverse ? -1 : 1));
	}
	// Taken from the graphic record because animRes is 0 in later calls from
	// stepDirectionalAnimation.
	const uint32 res = (uint32)readField(graphic, ObjectGraphic::ANIM_RESOURCE);
	ResourceData anim = { resman->openResource(res), resman->fetchLen(res), res };
	const int32 frameCount = animHeaderOf(anim).frameCount;
	const int32 frame = readField(graphic, ObjectGraphic::ANIM_FRAME);
	// A frame outside the animation ends it too.
	if ((reverse && frame <= 0) || (!reverse && frame >= frameCount - 1))
		writeField(logic, ObjectLogic::BUSY, 0);
	resman->releaseResource(res);
	return readField(logic, ObjectLogic::BUSY) ? IR_REPEAT : IR_STOP;
}

// animTable holds eight 32-bit little-endian resource numbers, one for each direction.
int Router::stepDirectionalAnimation(byte *logic, byte *graphic, const byte *mega, const byte *animTable, bool reverse) {
	uint32 animRes = 0;
	if (readField(logic, ObjectLogic::BUSY) == 0)
		animRes = READ_LE_UINT32(animTable + 4 * (readField(mega, ObjectMega::DIRECTION) & 7));
	return stepAnimation(logic, graphic, animRes, reverse);
}

} // End of namespace Sword2
