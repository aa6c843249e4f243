// Motion of the screen objects: direction choice (wander, follow the ego,
// walk to a point), one step per cycle, and the checks against the picture's
// edges, the horizon, the other objects and the priority layer.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/agi.h"

#include <stdlib.h>

namespace Agi {

namespace {

// Direction 0 stands still, 1 is up, and the rest follow clockwise: 3 right, 5 down, 7 left. y
// grows downwards. Code that looks up a direction must first check that it is at most 8.
const int kDirectionDx[9] = { 0, 0, 1, 1, 1, 0, -1, -1, -1 };
const int kDirectionDy[9] = { 0, -1, -1, 0, 1, 1, 1, 0, -1 };
// Direction for the step tests of x and y: index sx + 3 * sy.
const uint8 kDirectionForSteps[9] = { 8, 1, 2, 7, 0, 3, 6, 5, 4 };

enum {
	kBorderNone = 0,
	kBorderTop = 1,
	kBorderRight = 2,
	kBorderBottom = 3,
	kBorderLeft = 4
};

// Control values of the priority layer.
enum {
	// These are compared with the upper four bits of a screen buffer byte. Any value from 4 up
	// only counts as dry ground.
	kControlBarrier = 0,
	kControlBlock = 1,
	kControlTrigger = 2,
	kControlWater = 3,
	// Compared with the object's own priority, not with the layer.
	kPriorityAlwaysPasses = 15
};

// Sorts an offset into 0 for at least a step back, 1 for less than a step, and 2 for at least a
// step ahead. The middle result needs s to be 1 or more.
int stepTest(int d, int s) {
	if (d <= -s)
		return 0;
	if (d >= s)
		return 2;
	return 1;
}

// The edges themselves lie outside the block.
bool insideBlock(const AgiBlock &b, int x, int y) {
	return x > b.x1 && x < b.x2 && y > b.y1 && y < b.y2;
}

bool takesPart(const ViewTableEntry &v) {
	const uint16 want = fAnimated | fUpdating | fDrawn;
	return (v.flags & want) == want;
}

} // End of anonymous namespace

// Returns 0 when both offsets are smaller than the step. From (50,100) to (60,100) with step 3 the
// tests give 2 and 1, index 2 + 3 * 1 = 5, which is direction 3, right.
int AgiEngine::directionToward(int x0, int y0, int x, int y, int step) {
	return kDirectionForSteps[stepTest(x - x0, step) + 3 * stepTest(y - y0, step)];
}

void AgiEngine::updateAllMotions() {
	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry *v = &_game.viewTable[i];
		// A countdown of 1 means that advancePositions will move the object in its next pass, so
		// the direction is chosen just in time for that step.
		if (!takesPart(*v) || v->stepCountdown != 1)
			continue;
		switch (v->motion) {
		case kMotionWander:
			motionWander(v);
			break;
		case kMotionFollowEgo:
			motionFollowEgo(v);
			break;
		case kMotionMoveObj:
			moveToPoint(v);
			break;
		default:
			break;
		}
		// Looks one step ahead and stops the object if that step would cross the block's edge,
		// whether inwards or outwards. Moving about entirely inside or outside is allowed.
		if (_game.block.active && !(v->flags & fIgnoreBlocks) && v->direction && v->direction <= 8) {
			int x = v->xPos, y = v->yPos;
			int nx = x + v->stepSize * kDirectionDx[v->direction];
			int ny = y + v->stepSize * kDirectionDy[v->direction];
			if (insideBlock(_game.block, x, y) != insideBlock(_game.block, nx, ny)) {
				v->flags |= fBlockedMove;
				v->direction = 0;
				// The ego's direction is also kept in a variable, and the two have to agree.
				if (isEgoEntry(v))
					setVar(vEgoDir, 0);
			} else {
				v->flags &= ~fBlockedMove;
			}
		}
	}
}

// Keeps the direction until motionArg1 has run down or the object got stuck, then draws one from 0
// to 8, where 0 is a pause. The counter is a byte, so taking one from 0 leaves 255.
void AgiEngine::motionWander(ViewTableEntry *v) {
	uint8 before = v->motionArg1--;
	if (before != 0 && !(v->flags & fDidNotMove))
		return;
	v->direction = (uint8)_rnd->getRandomNumber(8);
	if (isEgoEntry(v)) {
		setVar(vEgoDir, v->direction);
		while (v->motionArg1 < 6)
			v->motionArg1 = (uint8)_rnd->getRandomNumber(50);
	}
}

void AgiEngine::motionFollowEgo(ViewTableEntry *v) {
	const ViewTableEntry &ego = _game.viewTable[0];
	// Horizontal distance is measured between the middles of the two objects, vertical distance
	// between their bottom rows.
	int x = v->xPos + v->xSize / 2, y = v->yPos;
	int ex = ego.xPos + ego.xSize / 2, ey = ego.yPos;
	int d = directionToward(x, y, ex, ey, v->motionArg1);
	// Closer than motionArg1 in both directions counts as caught: the chase ends and the flag in
	// motionArg2 is set.
	if (d == 0) {
		v->direction = 0;
		v->motion = kMotionNormal;
		setFlag(v->motionArg2, 1);
		return;
	}
	// 0xFF marks the first turn after cmd_followEgo. It heads straight for the ego without looking
	// at fDidNotMove, which may stem from earlier motion.
	if (v->motionArg3 == 0xFF) {
		v->motionArg3 = 0;
		v->direction = (uint8)d;
		return;
	}
	// Something is in the way, so the object walks off in a random direction. motionArg3 then
	// holds how far, at most half the distance to the ego: 40 across and 20 down give a limit of
	// 30.
	if (v->flags & fDidNotMove) {
		do {
			v->direction = (uint8)_rnd->getRandomNumber(8);
		} while (v->direction == 0);
		int distance = (abs(ey - y) + abs(ex - x)) / 2;
		if (distance < v->stepSize) {
			v->motionArg3 = v->stepSize;
		} else {
			// A draw below the step size is drawn again; the range holds
			// values at or above it, so this ends.
			do {
				v->motionArg3 = (uint8)_rnd->getRandomNumber(distance > 255 ? 255 : distance);
			} while (v->motionArg3 < v->stepSize);
		}
		return;
	}
	if (v->motionArg3 != 0) {
		uint8 left = (uint8)(v->motionArg3 - v->stepSize);
		// Bit 7 shows that the subtraction went below zero: 3 left with a step of 5 gives 0xFE,
		// and the detour ends. Until then the direction stays as it is.
		v->motionArg3 = (left & 0x80) ? 0 : left;
		return;
	}
	v->direction = (uint8)d;
}

// The target counts as reached when it is less than one step away on both axes; the object is not
// moved onto the exact point. Also called by startMoveTo when a move begins.
void AgiEngine::moveToPoint(ViewTableEntry *v) {
	v->direction = (uint8)directionToward(v->xPos, v->yPos, v->motionArg1, v->motionArg2, v->stepSize);
	if (isEgoEntry(v))
		setVar(vEgoDir, v->direction);
	if (v->direction == 0)
		arriveAtDestination(v);
}

void AgiEngine::arriveAtDestination(ViewTableEntry *v) {
	if (v->motion == kMotionMoveObj) {
		// A move may have used its own step size; the earlier one was kept in motionArg3. Both
		// this and the flag apply to kMotionMoveObj only, as other motions use these fields
		// differently.
		v->stepSize = v->motionArg3;
		setFlag(v->motionArg4, 1);
	}
	v->motion = kMotionNormal;
	if (isEgoEntry(v))
		_game.playerControl = 1;
}

void AgiEngine::advancePositions() {
	// Border contacts last for one pass, so the old ones are cleared before any object moves.
	setVar(vBorderTouchEgo, 0);
	setVar(vBorderCode, 0);
	setVar(vBorderTouchObj, 0);

	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry *v = &_game.viewTable[i];
		if (!takesPart(*v))
			continue;
		// An object with a countdown of 0 moves in every pass; any other waits until it reaches 0.
		if (v->stepCountdown != 0) {
			if (--v->stepCountdown != 0)
				continue;
		}
		v->stepCountdown = v->stepInterval;

		const int oldX = v->xPos, oldY = v->yPos;
		int x = oldX, y = oldY;
		// A position set by a command is not stepped on from in this pass, but the checks below
		// still apply to it.
		if (!(v->flags & fPositionSet) && v->direction <= 8) {
			x += v->stepSize * kDirectionDx[v->direction];
			y += v->stepSize * kDirectionDy[v->direction];
		}

		int border = kBorderNone;
		if (x < 0) {
			x = 0;
			border = kBorderLeft;
		} else if (emulatedVersion() == 0x3086 && x <= 0) {
			// Under this emulated version, standing at x 0 already touches the border, where the
			// test above needs x below 0.
			x = 0;
			border = kBorderLeft;
		} else if (isEgoEntry(v) && (v->flags & fEgoMouseWalk) && x == 0) {
			border = kBorderLeft;
		} else if (x + v->xSize > kPictureWidth) {
			x = kPictureWidth - v->xSize;
			border = kBorderRight;
		}
		// yPos is the bottom row of the object. With a height of 30, y 28 puts the top at -1, so y
		// becomes 29. A vertical contact replaces a horizontal one found just before.
		if (y - v->ySize + 1 < 0) {
			y = v->ySize - 1;
			border = kBorderTop;
		} else if (y > kPictureHeight - 1) {
			y = kPictureHeight - 1;
			border = kBorderBottom;
		} else if (!(v->flags & fIgnoreHorizon) && y <= _game.horizon) {
			debugChannel(4, kDebugLevelSprites, "y = %d, horizon = %d", y, _game.horizon);
			y = _game.horizon + 1;
			border = kBorderTop;
		}

		// The tests read the position from the entry, so the new one is stored first and taken
		// back if it fails. The border contact is then dropped too, since the step did not happen.
		v->xPos = (int16)x;
		v->yPos = (int16)y;
		if (testObjectCollision(v) || !testPriorityAndControl(v)) {
			v->xPos = (int16)oldX;
			v->yPos = (int16)oldY;
			border = kBorderNone;
			findFreePosition(v);
		}
		if (border != kBorderNone) {
			if (isEgoEntry(v)) {
				setVar(vBorderTouchEgo, border);
			} else {
				setVar(vBorderCode, v->entry);
				setVar(vBorderTouchObj, border);
			}
			// A border ends a move as if the target had been reached, so a script waiting for its
			// flag goes on.
			if (v->motion == kMotionMoveObj)
				arriveAtDestination(v);
		}
		v->flags &= ~fPositionSet;
	}
}

bool AgiEngine::testPositionBounds(const ViewTableEntry *v) {
	debugChannel(4, kDebugLevelSprites, "check position @ %d, %d", v->xPos, v->yPos);
	if (v->xPos < 0 || v->xPos + v->xSize > kPictureWidth || v->yPos - v->ySize + 1 < 0 ||
	    v->yPos >= kPictureHeight || (!(v->flags & fIgnoreHorizon) && v->yPos <= _game.horizon)) {
		debugChannel(4, kDebugLevelSprites, "check position failed: x=%d, y=%d, h=%d, w=%d", v->xPos, v->yPos,
		             v->xSize, v->ySize);
		return false;
	}
	// One row stricter than the test above: an object 30 high passes there at y 29 but needs y 30
	// here.
	if (emulatedVersion() >= 0x3000 && v->yPos < v->ySize)
		return false;
	return true;
}

bool AgiEngine::testObjectCollision(const ViewTableEntry *v) {
	if (v->flags & fIgnoreObjects)
		return false;
	for (int i = 0; i < kMaxViewTable; i++) {
		const ViewTableEntry &u = _game.viewTable[i];
		if ((u.flags & (fAnimated | fDrawn)) != (fAnimated | fDrawn) || (u.flags & fIgnoreObjects) ||
		    u.entry == v->entry || &u == v)
			continue;
		// Columns that only touch, with one object's xPos + xSize equal to the other's xPos, still
		// count as overlapping.
		if (v->xPos + v->xSize < u.xPos || v->xPos > u.xPos + u.xSize)
			continue;
		// Objects collide on the same bottom row, or when they have passed each other since their
		// previous positions. Going from 100 to 103 past an object that stays at 102 is a
		// collision, though neither row is equal.
		if (v->yPos == u.yPos || (v->yPos > u.yPos && v->prevY < u.prevY) || (v->yPos < u.yPos && v->prevY > u.prevY)) {
			debugChannel(4, kDebugLevelSprites, "check returns 1 (object %d)", v->entry);
			return true;
		}
	}
	return false;
}

// Besides its answer, this updates the object's priority from its row, unless that is fixed, and
// sets the ego's water and trigger flags, even when the position is refused.
bool AgiEngine::testPriorityAndControl(ViewTableEntry *v) {
	if (!(v->flags & fFixedPriority)) {
		int row = v->yPos < 0 ? 0 : (v->yPos > kPictureHeight - 1 ? kPictureHeight - 1 : v->yPos);
		v->priority = _game.priTable[row];
	}
	if (v->priority == kPriorityAlwaysPasses) {
		if (isEgoEntry(v)) {
			setFlag(fEgoTouchedP2, 0);
			setFlag(fEgoWater, 0);
		}
		return true;
	}
	bool water = true, trigger = false, pass = true;
	if (_game.sbuf && v->yPos >= 0 && v->yPos < kPictureHeight) {
		// Only the bottom row of the object is looked at, across its width.
		const uint8 *row = _game.sbuf + v->yPos * kPictureWidth;
		for (int i = 0; i < v->xSize; i++) {
			int x = v->xPos + i;
			if (x < 0 || x >= kPictureWidth)
				continue;
			int pri = row[x] >> 4;
			if (pri == kControlBarrier) {
				pass = false;
				break;
			}
			if (pri == kControlWater)
				continue;
			water = false;
			if (pri == kControlBlock) {
				if (v->flags & fIgnoreBlocks)
					continue;
				debugChannel(4, kDebugLevelSprites, "Blocks observed!");
				pass = false;
				break;
			}
			if (pri == kControlTrigger) {
				debugChannel(4, kDebugLevelSprites, "stepped on trigger");
				if (!_debug.ignoretriggers)
					trigger = true;
			}
		}
	}
	// An fOnWater object needs water under its whole width; an fOnLand object is refused only when
	// all of it is over water.
	if (pass) {
		if (!water && (v->flags & fOnWater))
			pass = false;
		else if (water && (v->flags & fOnLand))
			pass = false;
	}
	if (isEgoEntry(v)) {
		setFlag(fEgoTouchedP2, trigger);
		setFlag(fEgoWater, water);
	}
	return pass;
}

void AgiEngine::findFreePosition(ViewTableEntry *v) {
	debugChannel(4, kDebugLevelSprites, "adjusting view table entry #%d (%d,%d)", v->entry, v->xPos, v->yPos);
	if (!(v->flags & fIgnoreHorizon) && v->yPos <= _game.horizon)
		v->yPos = (int16)(_game.horizon + 1);

	// The spiral covers the whole picture before it gives up, which leaves
	// the object where it started.
	const int16 startX = v->xPos, startY = v->yPos;
	enum { kSpiralLimit = 2 * (kPictureWidth + kPictureHeight) };
	int run = 1, count = 0, direction = 0;
	static const int kSpiralDx[4] = { -1, 0, 1, 0 };
	static const int kSpiralDy[4] = { 0, 1, 0, -1 };
	// Walks left 1, down 1, right 2, up 2, left 3 and so on, growing the run after each vertical
	// leg. The bounds are tested first at every place, and a start that is already free is kept.
	while (!testPositionBounds(v) || testObjectCollision(v) || !testPriorityAndControl(v)) {
		v->xPos = (int16)(v->xPos + kSpiralDx[direction]);
		v->yPos = (int16)(v->yPos + kSpiralDy[direction]);
		if (++count >= run) {
			count = 0;
			if (direction == 1 || direction == 3)
				run++;
			direction = (direction + 1) & 3;
			if (run > kSpiralLimit) {
				v->xPos = startX;
				v->yPos = startY;
				break;
			}
		}
	}
	debugChannel(4, kDebugLevelSprites, "view table entry #%d position adjusted to (%d,%d)", v->entry, v->xPos, v->yPos);
}

} // End of namespace Agi
