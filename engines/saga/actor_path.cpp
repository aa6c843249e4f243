/*
 * Plans walks and carries them out, from a wish to move to the frame shown at each step. On a flat
 * scene with a mask, walkTo lists the other actors as barriers and planPath lays mask and barriers
 * out as path cells, tries a straight line and otherwise searches outwards. The cells the search
 * marks are traced back into points, cut down to corner nodes and stored as the actor's walk
 * steps, which walkStep uses up until endWalk closes the walk or starts another. Isometric scenes
 * leave the route to the tile map and share the rest. The cells, points, nodes and queue are
 * scratch space held by Actor, so a new search overwrites the one before, and the node passes must
 * run in the order setActorPath gives them.
 */
#include "engines/saga/actor.h"

#include <limits.h>
#include <string.h>

#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/saga/events.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

namespace Saga {

namespace {

// A path cell holds one of these two marks or, once the search has claimed it, the direction 0 to
// 7 it was entered by. Both marks must stay above 7, since setActorPath takes a greater value for
// a broken trail.
const byte kPathCellEmpty = 0xFF;
const byte kPathCellBarrier = 0x57;

// The path directions: up, right, down, left, then the diagonals.
const Common::Point kPathDirections[8] = {
	Common::Point(0, -1), Common::Point(1, 0), Common::Point(0, 1), Common::Point(-1, 0),
	Common::Point(1, -1), Common::Point(1, 1), Common::Point(-1, 1), Common::Point(-1, -1),
};

// The three neighbours a cell reached in direction d tries, in order.
const byte kExpansion[8][3] = {
	{ 0, 7, 4 }, { 1, 4, 5 }, { 2, 5, 6 }, { 3, 6, 7 }, { 0, 1, 4 }, { 1, 2, 5 }, { 2, 3, 6 }, { 3, 0, 7 },
};

int sign(int value) {
	return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// Distance across counts half, then the smaller part is halved again and added to the larger: (0,
// 0) to (20, 4) gives 10 and 4, so 12. It never falls as the distance across grows, which
// nearestOpenDistance relies on.
int pathDistance(const Common::Point &p, const Common::Point &q) {
	const int dx = ABS(p.x - q.x) / 2;
	const int dy = ABS(p.y - q.y);
	return dx < dy ? dy + dx / 2 : dx + dy / 2;
}

int manhattan(const Common::Point &p, const Common::Point &q) {
	return ABS(p.x - q.x) + ABS(p.y - q.y);
}

// An x of -1 marks a node or path point as dropped, whatever its y, so that the indexes of the
// others hold until the list is packed.
bool isEmptyPoint(const Common::Point &p) {
	return p.x == -1;
}

// The step towards delta along the minor axis, rounded as the games do.
int followStep(int majorStep, int majorDelta, int minorDelta) {
	// majorDelta must not be 0; the callers come here only when the major step was clipped short
	// of its delta. Steps 4 of 10 with a minor delta of 7 give 28 + 5 = 33, so 3. With a negative
	// majorDelta the half works the other way: -4 of -10 gives -28 + 5 = -23, so 2.
	int p = minorDelta * majorStep;
	if (p > 0)
		p += majorDelta / 2;
	else
		p -= majorDelta / 2;
	return p / majorDelta;
}

// Each line step, as the path search and the line trace both take them.
template<typename Visit>
bool bresenham(const Common::Point &point1, const Common::Point &point2, Visit visit) {
	// Visits the points after point1 up to and including point2, one for each unit of the longer
	// axis, and stops with false at the first refusal. From (0, 0) to (4, 2) these are (1, 1), (2,
	// 1), (3, 2) and (4, 2). Equal points visit nothing and give true.
	const int dx = point2.x - point1.x, dy = point2.y - point1.y;
	const bool yMajor = ABS(dy) > ABS(dx);
	const int major = yMajor ? ABS(dy) : ABS(dx);
	const int minor = yMajor ? ABS(dx) : ABS(dy);
	const int majorStep = yMajor ? sign(dy) : sign(dx);
	const int minorStep = yMajor ? sign(dx) : sign(dy);
	int error = 2 * minor - major;
	Common::Point p = point1;
	for (int i = 0; i < major; ++i) {
		while (error >= 0) {
			if (yMajor)
				p.x += minorStep;
			else
				p.y += minorStep;
			error -= 2 * major;
		}
		if (yMajor)
			p.y += majorStep;
		else
			p.x += majorStep;
		if (!visit(p))
			return false;
		error += 2 * minor;
	}
	return true;
}

} // End of anonymous namespace

// Sets up a walk but moves nothing; true means that the actor now has steps to take. On failure
// the walk is closed through endWalk with recurse false, so that endWalk cannot call back here
// without end.
bool Actor::walkTo(uint16 actorId, const WorldPos &target) {
	ActorEntry *actor = getActor(actorId);
	Scene *scene = _vm->_scene;
	const bool isProtagonist = actor == _protagonist;
	// planPath bars the mask types whose door state is not 0. The protagonist therefore finds type
	// 2 barred and type 3 open, and other actors the reverse. This must be set before the search.
	scene->setDoorState(2, isProtagonist ? 0xFF : 0);
	scene->setDoorState(3, isProtagonist ? 0 : 0xFF);

	if (scene->isIsoScene()) {
		// The first game's pursuer moves by its own rules.
		if (_vm->getGameType() == kGameTypeFirst && actor->_listIndex == kPursuerIndex)
			return false;
		IsoMap *map = _vm->_isoMap;
		actor->_walkGoal = target;
		actor->_walkStepsCount = 0;
		map->findTilePath(actor, actor->_place, target);
		// A protagonist who gets no steps is given a second search with collisions off. The flag
		// stays on for the walk and is cleared when endWalk closes it.
		if (actor->_walkStepsCount == 0 && (actor->_recordFlags & kActorProtagonist)) {
			actor->_motionFlags |= kMotionNoCollision;
			map->findTilePath(actor, actor->_place, target);
		}
		actor->_walkStepIndex = 0;
		if (map->nextTileTarget(actor)) {
			actor->_actionKind = kActionWalkToPoint;
			actor->_walkFrameSet = getFrameType(kFrameWalk);
			return true;
		}
		endWalk(actorId, false);
		return false;
	}

	Common::Point from = actor->_place.toScreenPointXY();
	// Both ends of the walk get an even x, and so does the last step before it is compared with
	// them below; otherwise a difference of one pixel would pass for progress.
	from.x &= ~1;
	const bool extraStart = scene->offscreenPath(from);
	Common::Point to = target.toScreenPointXY();
	to.x &= ~1;
	const bool extraEnd = scene->offscreenPath(to);

	if (scene->isBGMaskPresent()) {
		const bool walking = actor->_actionKind >= kActionWalkToPoint && actor->_actionKind <= kActionWalkDir;
		// A start that cannot be walked on is moved to the nearest point that can, tried 1 to 7
		// pixels away in the order down, up, right, left. If none serves, the start stays as it
		// was.
		if ((walking || isProtagonist) && !scene->canWalk(from)) {
			for (int i = 1; i < 8; ++i) {
				const Common::Point tries[4] = { Common::Point(from.x, from.y + i), Common::Point(from.x, from.y - i),
					Common::Point(from.x + i, from.y), Common::Point(from.x - i, from.y) };
				bool found = false;
				for (const Common::Point &p : tries) {
					if (scene->canWalk(p)) {
						from = p;
						found = true;
						break;
					}
				}
				if (found)
					break;
			}
		}

		// planPath bars whatever boxes this list holds, so it is rebuilt from where the actors
		// stand now before each search. An actor that ignores collisions leaves it empty.
		_numBarriers = 0;
		if (!(actor->_motionFlags & kMotionNoCollision)) {
			// At scale 256 this is 16 and 4, so an actor at (100, 50) bars x 84 to 115 and y 46 to
			// 54; right and bottom lie just outside the box.
			const int cx = actor->_scale / 16, cy = actor->_scale / 64;
			for (int i = 0; i < _actorCount && _numBarriers < kMaxBarriers; ++i) {
				ActorEntry *other = _actorList[i];
				if (other == actor || !other->_isPresent || other->_isDisabled)
					continue;
				const int ox = other->_screenPoint.x, oy = other->_screenPoint.y;
				Common::Rect box;
				box.left = (int16)((ox - cx) & ~1);
				box.top = (int16)(oy - cy);
				box.right = (int16)(ox + cx);
				box.bottom = (int16)(oy + cy + 1);
				// A start inside or right beside the box would be shut in, so the box is cut back
				// on the side where the start lies. With the other actor at x 100 and the start at
				// 110, right becomes 109, which leaves cell 109 open next to the start.
				if (from.x >= box.left - 2 && from.x < box.right + 2 && from.y >= box.top - 1 && from.y < box.bottom + 1) {
					if (from.x > ox + 4)
						box.right = from.x - 1;
					else if (from.x < ox - 4)
						box.left = from.x + 2;
					else if (from.y > oy)
						box.bottom = from.y;
					else
						box.top = from.y + 1;
				}
				// A very small scale, or the cut above, can leave the box without width or height.
				if (box.width() > 0 && box.height() > 0)
					_barriers[_numBarriers++] = box;
			}
		}

		actor->_walkStepsCount = 0;
		planPath(actor, from, to);
		// planPath adds at least one step on each of its ways out, even when it finds nothing
		// nearer, so none at all means a broken search.
		if (actor->_walkStepsCount == 0)
			error("actor->_walkStepsCount == 0");
		// Step 0 is the start itself, where the actor already stands, and is passed over. From an
		// off-screen start it has to be walked to first.
		actor->_walkStepIndex = extraStart ? 0 : 1;
		if (extraEnd)
			actor->_walkSteps[actor->_walkStepsCount - 1] = target.toScreenPointXY();
		Common::Point best = actor->_walkSteps[actor->_walkStepsCount - 1];
		// A follower whose route ends no nearer to the goal than it began stops following until
		// the flag is lifted. A route that ends where it starts is no walk at all and is emptied,
		// which leads to the failure below.
		best.x &= ~1;
		if (manhattan(best, to) >= manhattan(from, to) && (actor->_recordFlags & kActorFollower))
			actor->_motionFlags |= kMotionNoFollow;
		if (best == from)
			actor->_walkStepsCount = 0;
	} else {
		actor->_walkStepsCount = 0;
		actor->addWalkStep(to);
		actor->_walkStepIndex = 0;
	}

	// With the step goal at the actor's own place, the first walkStep finds no distance left and
	// fetches the first step from the list.
	actor->_stepGoal = actor->_place;
	actor->_walkGoal = target;
	if (actor->_walkStepsCount == 0) {
		endWalk(actorId, false);
		return false;
	}
	// Once the protagonist sets out, actors 1 and 2 may follow again, even if their last route got
	// them no nearer.
	if (actor->_recordFlags & kActorProtagonist) {
		for (int i = 1; i <= 2 && i < _actorCount; ++i)
			_actorList[i]->_motionFlags &= ~kMotionNoFollow;
	}
	actor->_actionKind = actor->_walkStepsCount >= 32 ? kActionWalkToLink : kActionWalkToPoint;
	actor->_walkFrameSet = getFrameType(kFrameWalk);
	return true;
}

// Closes a walk and returns whether the actor is walking again. The recurse argument permits a new
// walk from here; walkTo passes false for its own failures.
bool Actor::endWalk(uint16 actorId, bool recurse) {
	ActorEntry *actor = getActor(actorId);
	actor->_motionFlags &= ~kMotionBackwards;
	// A protagonist stopped more than 8 units short on either axis tries once more with collisions
	// off. The flag set here also keeps the second attempt from leading to a third.
	const int shortfall = MAX(ABS(actor->_place.x - actor->_walkGoal.x), ABS(actor->_place.y - actor->_walkGoal.y));
	if (shortfall > 8 && (actor->_recordFlags & kActorProtagonist) && recurse &&
			!(actor->_motionFlags & kMotionNoCollision)) {
		actor->_motionFlags |= kMotionNoCollision;
		return walkTo(actorId, actor->_walkGoal);
	}

	actor->_actionKind = kActionWait;
	// The facing wanted at the end is packed in bits 6 to 8 of the motion flags: 0x140 >> 6 is 5.
	// It must be read before the next statement clears those bits.
	if (actor->_motionFlags & kMotionFaceAtEnd)
		actor->_facing = actor->_moveDirection = (actor->_motionFlags >> 6) & 7;
	actor->_motionFlags &= ~(kMotionNoCollision | kMotionCollision | kMotionFaceAtEnd | kMotionFacingMask);
	actor->_recordFlags &= ~(kActorFast | kActorFaster);

	if (actor == _protagonist) {
		wakeWalkers(actor);
		Script *script = _vm->_script;
		// The sentence waiting for the walk is dealt with now. A plain walk tries the zone
		// underfoot as a stop, which takes effect in terminus zones; a verb above kVerbNone is
		// performed.
		if (script->_queuedVerb == script->getVerbType(kVerbWalkTo)) {
			// Zones are in screen pixels, so both games test the screen point.
			const HitZone *zone = actionZoneAt(actor->_place.toScreenPointXY());
			if (!zone)
				script->clearPendingVerb();
			else
				zoneStep(actor, zone, false, true);
		} else if (script->_queuedVerb > script->getVerbType(kVerbNone)) {
			script->performVerb();
		}
		return false;
	}
	bool walking = false;
	if (recurse && (actor->_recordFlags & kActorFollower))
		walking = followLeader(actor);
	wakeWalkers(actor);
	return walking;
}

// Null when the scene has no action map or when no zone holds the point, so callers must test the
// result.
const HitZone *Actor::actionZoneAt(const Common::Point &point) const {
	ObjectMap *map = _vm->_scene->_actionMap;
	if (!map)
		return 0;
	const int index = map->hitTest(point);
	return index < 0 ? 0 : map->getHitZone((int16)index);
}

// Keeps a follower within a band around the protagonist: it returns false while the distance
// suits, and otherwise picks a spot near the leader and returns whether a walk there began.
bool Actor::followLeader(ActorEntry *actor) {
	if (!_protagonist)
		error("Assertion failed _protagonist (%s, %d)", "engines/saga/actor", __LINE__);
	// The two speed flags are decided anew each time; the tests below set them again if the
	// follower is still far behind.
	actor->_recordFlags &= ~(kActorFast | kActorFaster);
	const WorldPos leader = _protagonist->_place;
	placeOnScreen(_protagonist);

	if (_vm->_scene->isIsoScene()) {
		const int pref = actor->_objectId == kActorIdBase + 2 ? 48 : 60;
		const int du = actor->_place.x - leader.x, dv = actor->_place.y - leader.y;
		if (ABS(du) <= pref && ABS(dv) <= pref)
			return false;
		// With a preferred distance of 60, more than 120 units on either axis makes the follower
		// fast and more than 180 faster; walkIsoStep then moves 6 or 8 units instead of 4.
		if (ABS(du) > 2 * pref || ABS(dv) > 2 * pref)
			actor->_recordFlags |= kActorFast;
		if (ABS(du) > 3 * pref || ABS(dv) > 3 * pref)
			actor->_recordFlags |= kActorFaster;
		const int half = pref / 2;
		WorldPos target;
		// The target lies on the follower's own side of the leader with some random spread. For a
		// distance of 60, half is 30 and the spread runs from -15 to 14, so a follower 200 units
		// off aims 15 to 44 units from the leader, well inside the distance at which it rests.
		target.x = leader.x + CLIP(du, -half, half) + (int)_vm->_rnd.getRandomNumber(half - 1) - half / 2;
		target.y = leader.y + CLIP(dv, -half, half) + (int)_vm->_rnd.getRandomNumber(half - 1) - half / 2;
		return walkTo(actor->_objectId, target);
	}

	// At scale 256 p1 is (100, 50), p2 twice and p3 one and a half times that. Beyond p2 the
	// follower sets off, p3 is how far from the leader it aims to stand, and p1 bounds the space
	// to be cleared around a waiting leader.
	Common::Point p1(100 * _protagonist->_scale / 256, 50 * _protagonist->_scale / 256);
	if (_protagonist->_actionKind == kActionWalkDir)
		p1.x /= 2;
	// The least value of 8 keeps the bounds of the random numbers below from falling under 0 when
	// the leader is drawn very small.
	p1.x = MAX<int16>(p1.x, 8);
	p1.y = MAX<int16>(p1.y, 8);
	const Common::Point p2(p1.x * 2, p1.y * 2);
	const Common::Point p3(p1.x + p1.x / 2, p1.y + p1.y / 2);
	const int dx = actor->_place.x - leader.x, dy = actor->_place.y - leader.y;
	const int maskType = _vm->_scene->getBGMaskType(_protagonist->_screenPoint);
	// About one time in eight, a follower that gave up is allowed to try again.
	if (_vm->_rnd.getRandomNumber(7) == 0)
		actor->_motionFlags &= ~kMotionNoFollow;
	if (actor->_motionFlags & kMotionNoFollow)
		return false;
	const bool farAway = ABS(dx) > p2.x || ABS(dy) > p2.y;
	const bool inTheWay = _protagonist->_actionKind == kActionWait && ABS(2 * dx) < p1.x && ABS(dy) < p1.y;
	if (!farAway && !inTheWay)
		return false;
	WorldPos target;
	// The follower stands off along the axis on which it is farther away and keeps its offset on
	// the other, within p2. At scale 256, 300 units right and 40 down becomes 150 right and 40
	// down, before the random spread.
	if (ABS(dx) > ABS(dy)) {
		target.x = leader.x + (dx > 0 ? p3.x : -p3.x);
		target.y = leader.y + CLIP<int>(dy, -p2.y, p2.y);
	} else {
		target.y = leader.y + (dy > 0 ? p3.y : -p3.y);
		target.x = leader.x + CLIP<int>(dx, -p2.x, p2.x);
	}
	if (maskType != 3) {
		target.x += (int)_vm->_rnd.getRandomNumber(p1.x - 1) - p1.x / 2;
		target.y += (int)_vm->_rnd.getRandomNumber(p1.y - 1) - p1.y / 2;
	}
	// Allows a target up to 124 units, or 31 pixels, beyond either side of the view.
	target.x = CLIP<int32>(target.x, -124, _vm->getDisplayInfo().logicalWidth * 4 + 124);
	return walkTo(actor->_objectId, target);
}

// At a width of 320, x must lie from 5 to 314. The scene's height itself still counts as inside.
bool Actor::isFollowerSpot(const WorldPos &position) {
	const Common::Point p = position.toScreenPointXY();
	if (p.x < 5 || p.x >= _vm->getDisplayInfo().logicalWidth - 5 || p.y < 0 || p.y > _vm->_scene->getHeight())
		return false;
	return _vm->_scene->canWalk(p);
}

// Leaves at least one step on the actor: the goal alone when already there, start and goal when
// the line between them is clear, the start alone when nothing nearer can be reached, or the
// corners of the route found.
void Actor::planPath(ActorEntry *actor, const Common::Point &from, const Common::Point &to) {
	actor->_walkStepsCount = 0;
	if (from == to) {
		actor->addWalkStep(to);
		return;
	}
	Scene *scene = _vm->_scene;
	int maskWidth = _cellColumns, maskHeight = _cellRows;
	byte *mask = 0;
	size_t maskLength = 0;
	if (scene->isBGMaskPresent())
		scene->getBGMaskInfo(maskWidth, maskHeight, mask, maskLength);
	byte barrierOfType[16];
	for (int type = 0; type < 16; ++type)
		barrierOfType[type] = scene->getDoorState(type) != 0 ? kPathCellBarrier : kPathCellEmpty;
	const Common::Array<byte> &grid = maskGridFor(mask, maskLength, maskWidth, maskHeight, barrierOfType);
	// The search writes directions into its cells, so it works on a copy and leaves the kept grid
	// fit for the next walk.
	memcpy(_pathCells, grid.begin(), grid.size());
	for (int i = 0; i < _numBarriers; ++i) {
		Common::Rect box = _barriers[i];
		box.clip(_pathArea);
		// A box wholly off the grid has no width left after the clip; a negative width would turn
		// into a huge length for memset.
		if (box.right <= box.left)
			continue;
		for (int y = box.top; y < box.bottom; ++y)
			memset(_pathCells + cellIndex(box.left, y), kPathCellBarrier, (size_t)(box.right - box.left));
	}

	if (scanLine(from, to)) {
		actor->addWalkStep(from);
		actor->addWalkStep(to);
		return;
	}
	Common::Point best;
	const int count = fillPathArray(from, to, best);
	// This must come before the test of count, because fillPathArray also returns 0 when no cell
	// is nearer than the start. walkTo recognises the single step as no walk.
	if (best == from) {
		actor->addWalkStep(best);
		return;
	}
	if (count == 0)
		error("fillPathArray returns zero");
	setActorPath(actor, from, best);
}

// Keeps two finished grids for one mask, because walkTo switches door states 2 and 3 between the
// protagonist and the others, and walks of both kinds would otherwise rebuild the grid in turn.
// The result refers into that store and holds until a later call refills it.
const Common::Array<byte> &Actor::maskGridFor(const byte *mask, size_t maskLength, int maskWidth, int maskHeight,
	const byte barrierOfType[16]) {
	MaskGrid &grid = _maskGrid;
	// The mask is compared by content and not by address, so one changed in place is noticed. Any
	// difference makes both grids stale.
	const bool sameMask = grid.hasMask == (mask != 0) && grid.maskWidth == maskWidth && grid.maskHeight == maskHeight &&
		grid.mask.size() == (mask ? maskLength : 0) && (!mask || !maskLength || memcmp(grid.mask.begin(), mask, maskLength) == 0);
	if (!sameMask) {
		grid.mask.resize(mask ? (uint)maskLength : 0);
		if (mask && maskLength)
			memcpy(grid.mask.begin(), mask, maskLength);
		grid.hasMask = mask != 0;
		grid.maskWidth = maskWidth;
		grid.maskHeight = maskHeight;
		for (MaskGrid::Cells &made : grid.grids)
			made.made = false;
	}
	for (int i = 0; i < 2; ++i) {
		MaskGrid::Cells &made = grid.grids[i];
		if (!made.made)
			continue;
		bool serves = true;
		// A door state matters only if the grid holds cells of its type. With typesUsed 0x0005,
		// types 0 and 2 must agree, while a change to type 3 still lets the grid serve.
		for (int type = 0; type < 16 && serves; ++type)
			serves = !(made.typesUsed & (1 << type)) || made.barrierOfType[type] == barrierOfType[type];
		if (serves) {
			grid.lastUsed = i;
			return made.cells;
		}
	}
	// The grid not used last gives way, so that the one just in use survives.
	grid.lastUsed = 1 - grid.lastUsed;
	MaskGrid::Cells &made = grid.grids[grid.lastUsed];
	made.made = true;
	memcpy(made.barrierOfType, barrierOfType, sizeof(made.barrierOfType));
	made.typesUsed = fillMaskGrid(mask, maskLength, maskWidth, maskHeight, barrierOfType, made.cells);
	return made.cells;
}

// The types of cell it was made of.
uint16 Actor::fillMaskGrid(const byte *mask, size_t maskLength, int maskWidth, int maskHeight, const byte barrierOfType[16],
	Common::Array<byte> &cells) const {
	uint16 typesUsed = 0;
	// The border and the cells past the mask's width or height bar the way.
	const size_t cellCount = (size_t)_cellStride * (_cellRows + 2);
	cells.resize((uint)cellCount);
	if (cellCount)
		memset(cells.begin(), kPathCellBarrier, cellCount);
	// Row by row, as spans: the mask's cells, then those its data stops
	// short of (type 0).
	for (int y = 0; y < _cellRows; ++y) {
		byte *row = cells.begin() + cellIndex(0, y);
		const int inMask = y < maskHeight ? MAX(0, MIN(maskWidth, _cellColumns)) : 0;
		int stored = 0;
		if (mask && inMask > 0) {
			const size_t rowStart = (size_t)y * maskWidth;
			// The data may end within a row or before it; stored counts the cells it really
			// covers.
			if (rowStart < maskLength)
				stored = (int)MIN((size_t)inMask, maskLength - rowStart);
			const byte *types = mask + rowStart;
			for (int x = 0; x < stored;) {
				const int type = types[x] >> 4;
				typesUsed |= (uint16)(1 << type);
				// Most of a mask is wide areas of one type: eight cells at
				// once where they are.
				uint64 eight;
				if (x + 8 <= stored) {
					memcpy(&eight, types + x, sizeof(eight));
					// The high four bits of the first cell are spread over eight bytes and
					// compared with the next eight cells, low bits ignored. 0x21 and 0x2F both
					// count as type 2, while 0x31 leaves a bit set and sends the loop to the
					// single-cell way.
					if (((eight ^ ((uint64)(types[x] & 0xF0) * 0x0101010101010101ULL)) & 0xF0F0F0F0F0F0F0F0ULL) == 0) {
						memset(row + x, barrierOfType[type], 8);
						x += 8;
						continue;
					}
				}
				row[x++] = barrierOfType[type];
			}
		}
		// Cells without data take the state of type 0, so that type must count as used, or a
		// change to its door state would go unnoticed in a kept grid.
		if (stored < inMask)
			typesUsed |= 1;
		memset(row + stored, barrierOfType[0], inMask - stored);
	}
	return typesUsed;
}

// Tests the points after point1 up to point2; point1 itself is not looked at. Comparing with the
// barrier mark, not the empty one, lets it work after the search too, when open cells hold
// directions.
bool Actor::scanLine(const Common::Point &point1, const Common::Point &point2) {
	return bresenham(point1, point2, [this](const Common::Point &p) {
		if (p.x < 0 || p.x >= _cellColumns || p.y < 0 || p.y >= _cellRows)
			return false;
		return _pathCells[cellIndex(p.x, p.y)] != kPathCellBarrier;
	});
}

// Leaves out point1, so tracing from node to node adds each shared corner once.
int Actor::traceLine(const Common::Point &point1, const Common::Point &point2) {
	int count = 0;
	bresenham(point1, point2, [this, &count](const Common::Point &p) {
		_pathPoints.push_back(p);
		++count;
		return true;
	});
	return count;
}

// Searches breadth first and writes into each claimed cell the direction it was entered by, the
// trail setActorPath follows back. Returns the number of cells claimed; best becomes the goal, or
// the nearest cell found, or stays the start.
int Actor::fillPathArray(const Common::Point &from, const Common::Point &to, Common::Point &best) {
	auto inside = [this](const Common::Point &p) {
		return p.x >= 0 && p.x < _cellColumns && p.y >= 0 && p.y < _cellRows;
	};
	int bestDistance = pathDistance(from, to);
	best = from;
	// Only the start may lie off the grid; beyond its border it has no
	// neighbour on the grid.
	if (from.x < -1 || from.x > _cellColumns || from.y < -1 || from.y > _cellRows)
		return 0;
	// A goal off the grid or barred is never reached, and the search would
	// cover every cell it can reach to find the nearest. It ends instead at
	// the first cell as near as any open cell joined to the start, and is not
	// made when none is nearer than the start itself.
	const bool goalOpen = inside(to) && _pathCells[cellIndex(to.x, to.y)] == kPathCellEmpty;
	int nearEnough = -1;
	if (!goalOpen) {
		// INT_MAX, for a start with no open neighbour, also ends here, with best still the start.
		nearEnough = nearestOpenDistance(from, to);
		if (nearEnough >= bestDistance)
			return 0;
	}
	// A cell is queued at most once, after the four start entries: the queue
	// is sized for the whole grid once, instead of growing by steps through
	// every search of a large room.
	const size_t bound = (size_t)_cellColumns * _cellRows + 4;
	if (_searchQueue.size() < bound)
		_searchQueue.resize(bound);
	QueueEntry *queue = _searchQueue.begin();
	size_t tail = 0;
	const uint32 start = (uint32)cellIndex(from.x, from.y);
	// The start is queued once for each straight direction. The first four rows of kExpansion
	// together name all eight directions, so all its neighbours are tried.
	for (byte d = 0; d < 4; ++d)
		queue[tail++] = QueueEntry{ d, from, start };
	// Marks the start as taken, so that no route runs back through it.
	if (inside(from))
		_pathCells[start] = 0;
	// Each direction's step in cells; one back or up is added as its
	// unsigned wrap, which lands on the cell before. The three steps a cell
	// reached in each direction tries are laid out together.
	struct Step {
		byte direction;
		uint32 offset;
		int16 dx, dy;
	};
	struct Expansion {
		Step steps[3];
	} expansions[8];
	for (int d = 0; d < 8; ++d) {
		for (int k = 0; k < 3; ++k) {
			const byte next = kExpansion[d][k];
			expansions[d].steps[k] = Step{ next, (uint32)(kPathDirections[next].y * _cellStride + kPathDirections[next].x),
				kPathDirections[next].x, kPathDirections[next].y };
		}
	}
	// The border's corner is never reached: a goal off the grid is not met.
	const uint32 goal = inside(to) ? (uint32)cellIndex(to.x, to.y) : 0;
	int count = 0;
	// Claims the neighbour one step from the queue's entry if it is open;
	// whether the search ends with it. Inlined, as it runs three times for
	// every cell the search reaches.
	byte *cells = _pathCells;
	auto reach = [&](const QueueEntry &entry, const Step &step) __attribute__((always_inline)) {
		const uint32 index = entry.cell + step.offset;
		// The border is barred, so this one test keeps out barriers, claimed cells and everything
		// off the grid.
		if (cells[index] != kPathCellEmpty)
			return false;
		cells[index] = step.direction;
		const Common::Point n((int16)(entry.point.x + step.dx), (int16)(entry.point.y + step.dy));
		queue[tail++] = QueueEntry{ step.direction, n, index };
		++count;
		// Towards an open goal the nearest cell matters only if the goal is
		// never reached: it is found in the queue then.
		if (!goalOpen) {
			const int distance = pathDistance(n, to);
			if (distance < bestDistance) {
				best = n;
				bestDistance = distance;
				if (distance == nearEnough)
					return true;
			}
		}
		if (index != goal)
			return false;
		best = to;
		return true;
	};
	// A start on the border has neighbours beyond it.
	for (size_t i = 0; i < 4; ++i) {
		for (const Step &step : expansions[queue[i].direction].steps) {
			if (inside(Common::Point(from.x + step.dx, from.y + step.dy)) && reach(queue[i], step))
				return count;
		}
	}
	// Every cell reached lies on the grid, so its neighbours are on it or
	// on the border.
	for (size_t i = 4; i < tail; ++i) {
		const QueueEntry entry = queue[i];
		const Expansion &next = expansions[entry.direction];
		if (reach(entry, next.steps[0]) || reach(entry, next.steps[1]) || reach(entry, next.steps[2]))
			return count;
	}
	// The nearest cell reached, the first of those as near, as the search
	// reached them.
	if (goalOpen) {
		for (size_t i = 4; i < tail; ++i) {
			const int distance = pathDistance(queue[i].point, to);
			if (distance < bestDistance) {
				best = queue[i].point;
				bestDistance = distance;
			}
		}
	}
	return count;
}

// Finds the run that stands for the whole joined area, the one joined to itself, and shortens the
// chain on the way: with 5 joined to 3 and 3 to 1, run 5 is afterwards joined straight to 1.
int32 Actor::openArea(int32 run) {
	while (_openRuns[run].joinedTo != run) {
		_openRuns[run].joinedTo = _openRuns[_openRuns[run].joinedTo].joinedTo;
		run = _openRuns[run].joinedTo;
	}
	return run;
}

// The least distance to the point over the open cells joined, by steps in
// any of the eight directions, to the start's open neighbours: every cell
// the search can reach is among them. INT_MAX when the start has none.
// Before the search marks them, the cells are only open or barred.
int Actor::nearestOpenDistance(const Common::Point &from, const Common::Point &to) {
	// Splits each row into runs of open cells, right being just past the last, and joins runs that
	// touch the row above. Then just the runs in the same area as the start's neighbours are
	// measured, one cell each, without a search.
	Common::Array<OpenRun> &runs = _openRuns;
	// Emptied, not freed: the storage serves every search.
	runs.resize(0);
	_rowFirstRun.resize((size_t)_cellRows + 1);
	for (int y = 0; y < _cellRows; ++y) {
		_rowFirstRun[y] = (int32)runs.size();
		const byte *row = _pathCells + cellIndex(0, y);
		int x = 0;
		while (x < _cellColumns) {
			const byte *open = (const byte *)memchr(row + x, kPathCellEmpty, (size_t)(_cellColumns - x));
			if (!open)
				break;
			const int left = (int)(open - row);
			const byte *barred = (const byte *)memchr(open, kPathCellBarrier, (size_t)(_cellColumns - left));
			x = barred ? (int)(barred - row) : _cellColumns;
			runs.push_back(OpenRun{ (int16)y, (int16)left, (int16)x, (int32)runs.size() });
		}
		if (y == 0)
			continue;
		// Runs of this row and the one above join where they touch, corners
		// included.
		int32 above = _rowFirstRun[y - 1], here = _rowFirstRun[y];
		const int32 aboveEnd = _rowFirstRun[y], hereEnd = (int32)runs.size();
		while (above < aboveEnd && here < hereEnd) {
			// As right lies past the run, equality means touching at a corner: a run of cells 2 to
			// 4 has right 5 and joins one below that begins at 5, but not one that begins at 6.
			if (runs[above].left <= runs[here].right && runs[here].left <= runs[above].right) {
				const int32 a = openArea(above), b = openArea(here);
				// The higher index is joined to the lower, so links run downwards and openArea
				// comes to an end.
				runs[MAX(a, b)].joinedTo = MIN(a, b);
			}
			// The run that ends first can touch nothing further in the other row, so the walk
			// moves on from it.
			if (runs[above].right < runs[here].right)
				++above;
			else
				++here;
		}
	}
	_rowFirstRun[_cellRows] = (int32)runs.size();

	int32 startAreas[8];
	int startAreaCount = 0;
	for (const Common::Point &step : kPathDirections) {
		const Common::Point n(from.x + step.x, from.y + step.y);
		if (n.x < 0 || n.x >= _cellColumns || n.y < 0 || n.y >= _cellRows ||
				_pathCells[cellIndex(n.x, n.y)] != kPathCellEmpty)
			continue;
		// The cell is open, so some run in its row holds it, and the loop needs no end test.
		int32 run = _rowFirstRun[n.y];
		while (runs[run].right <= n.x)
			++run;
		startAreas[startAreaCount++] = openArea(run);
	}
	int nearest = INT_MAX;
	for (int32 i = 0; i < (int32)runs.size(); ++i) {
		const int32 area = openArea(i);
		bool joined = false;
		for (int k = 0; k < startAreaCount && !joined; ++k)
			joined = startAreas[k] == area;
		if (!joined)
			continue;
		// The distance grows with the distance across: the run's cell
		// nearest the point across is its nearest.
		const OpenRun &run = runs[i];
		// For cells 10 to 19 and a goal at x 30 this picks 19; a goal above or below the run keeps
		// its own x.
		const Common::Point cell((int16)CLIP<int>(to.x, run.left, run.right - 1), run.y);
		nearest = MIN(nearest, pathDistance(cell, to));
	}
	return nearest;
}

// Here _pathPoints runs from the goal back to the start. buildNodes reads it from the end, so the
// nodes and the walk steps run from start to goal.
void Actor::setActorPath(ActorEntry *actor, const Common::Point &from, const Common::Point &to) {
	_pathPoints.resize(0);
	_pathPoints.push_back(to);
	Common::Point p = to;
	// Every cell reached leads back one step nearer the start, so the walk
	// back ends; a cell off the grid or unreached means a corrupt search.
	while (p != from) {
		if (p.x < 0 || p.x >= _cellColumns || p.y < 0 || p.y >= _cellRows)
			error("Actor::setActorPath error direction 0x%X", 0xFF);
		const byte d = _pathCells[cellIndex(p.x, p.y)];
		if (d > 7)
			error("Actor::setActorPath error direction 0x%X", d);
		// The cell holds the direction it was entered by, so taking that step off leads to the
		// cell before it.
		p.x -= kPathDirections[d].x;
		p.y -= kPathDirections[d].y;
		_pathPoints.push_back(p);
	}
	buildNodes();
	pruneNodes();
	expandNodes();
	shortcutPath();
	for (const CornerNode &node : _nodes)
		actor->addWalkStep(node.point);
}

// Keeps the start, the goal and each point where the direction changes: (0, 0), (1, 0), (2, 0),
// (2, 1), (2, 2) becomes (0, 0), (2, 0), (2, 2). The links index the points in their present order
// until expandNodes sets them anew.
void Actor::buildNodes() {
	_nodes.resize(0);
	const int last = (int)_pathPoints.size() - 1;
	_nodes.push_back(CornerNode{ _pathPoints[last], last });
	if (last == 0)
		return;
	Common::Point step(sign(_pathPoints[last - 1].x - _pathPoints[last].x), sign(_pathPoints[last - 1].y - _pathPoints[last].y));
	for (int i = last - 1; i >= 1; --i) {
		const Common::Point &p = _pathPoints[i];
		const Common::Point &next = _pathPoints[i - 1];
		if (next.x != p.x + step.x || next.y != p.y + step.y) {
			_nodes.push_back(CornerNode{ p, i });
			step = Common::Point(sign(next.x - p.x), sign(next.y - p.y));
		}
	}
	_nodes.push_back(CornerNode{ _pathPoints[0], 0 });
}

void Actor::pruneNodes() {
	int last = (int)_nodes.size() - 1;
	// This can succeed although planPath found the line to the goal barred, because the last node
	// may be a nearer cell instead. There are at least two nodes, as setActorPath is not called
	// for the start itself.
	if (scanLine(_nodes[0].point, _nodes[last].point)) {
		_nodes[1] = _nodes[last];
		_nodes.resize(2);
		return;
	}
	if (last < 4)
		return;
	auto clear = [this](int from, int to) {
		for (int k = from; k <= to; ++k)
			_nodes[k].point.x = -1;
	};
	// Looks from the start for the farthest node in plain line and drops those between. If node 4
	// is seen from node 0, nodes 1 to 3 go, and the loop then passes over them.
	for (int i = last - 1; i >= 2; --i) {
		if (!isEmptyPoint(_nodes[i].point) && scanLine(_nodes[0].point, _nodes[i].point))
			clear(1, i - 1);
	}
	// The same from the goal's end: the earliest node that sees the last one makes those between
	// needless.
	for (int i = 1; i <= last - 2; ++i) {
		if (!isEmptyPoint(_nodes[i].point) && scanLine(_nodes[last].point, _nodes[i].point))
			clear(i + 1, last - 1);
	}
	compactNodes();
	last = (int)_nodes.size() - 1;
	for (int i = 1; i <= last - 2; ++i) {
		if (isEmptyPoint(_nodes[i].point))
			continue;
		// Begins two nodes on, as the next node is already joined to this one. Each farther node
		// in sight drops more of those between.
		for (int j = i + 2; j <= last - 1; ++j) {
			if (!isEmptyPoint(_nodes[j].point) && scanLine(_nodes[i].point, _nodes[j].point))
				clear(i + 1, j - 1);
		}
	}
	compactNodes();
}

void Actor::compactNodes() {
	// Node 0 and the last node are never emptied.
	size_t kept = 1;
	for (size_t i = 1; i < _nodes.size(); ++i)
		if (!isEmptyPoint(_nodes[i].point))
			_nodes[kept++] = _nodes[i];
	_nodes.resize(kept);
}

// Rebuilds _pathPoints from start to goal along the straightened route and gives each node the
// index of its point. Nodes (0, 0), (2, 0), (2, 2) give five points and links 0, 2 and 4, which
// shortcutPath needs to step along the route.
void Actor::expandNodes() {
	_pathPoints.resize(0);
	_pathPoints.push_back(_nodes[0].point);
	_nodes[0].link = 0;
	for (size_t i = 1; i < _nodes.size(); ++i) {
		traceLine(_nodes[i - 1].point, _nodes[i].point);
		_nodes[i].link = (int32)_pathPoints.size() - 1;
	}
}

// Rounds off corners: around each inner node it looks for the widest clear line between points an
// equal 5 to 1 places before and after, and puts the two ends in the corner's stead. A corner at
// link 20 may become points 15 and 25.
void Actor::shortcutPath() {
	if (_nodes.size() < 3)
		return;
	const int lastPoint = (int)_pathPoints.size() - 1;
	_newNodes.resize(0);
	_newNodes.push_back(_nodes[0]);
	for (size_t i = 1; i + 1 < _nodes.size(); ++i) {
		_newNodes.push_back(_nodes[i]);
		for (int j = 5; j >= 1; --j) {
			const int start = _nodes[i].link - j, end = _nodes[i].link + j;
			// Points dropped by an earlier cut cannot be the end of a new one, so no cut starts
			// within a stretch already removed.
			if (start < 0 || end > lastPoint || isEmptyPoint(_pathPoints[start]) || isEmptyPoint(_pathPoints[end]))
				continue;
			if (!scanLine(_pathPoints[start], _pathPoints[end]))
				continue;
			// New nodes at or past the cut's start, the corner just added among them, give way to
			// its two ends. Counting from 1 keeps the walk's start.
			size_t l = 1;
			while (l < _newNodes.size() && _newNodes[l].link < start)
				++l;
			if (l < _newNodes.size()) {
				_newNodes.resize(l);
				_newNodes.push_back(CornerNode{ _pathPoints[start], start });
				_newNodes.push_back(CornerNode{ _pathPoints[end], end });
			} else {
				_newNodes.back() = CornerNode{ _pathPoints[end], end };
			}
			for (int k = start + 1; k < end; ++k)
				_pathPoints[k] = Common::Point(-1, -1);
			break;
		}
	}
	_newNodes.push_back(_nodes.back());
	_nodes.resize(0);
	// A cut that reaches the first or last point repeats that node, so of equal neighbours one is
	// kept.
	for (size_t i = 0; i < _newNodes.size(); ++i)
		if (i + 1 == _newNodes.size() || _newNodes[i].point != _newNodes[i + 1].point)
			_nodes.push_back(_newNodes[i]);
}

// Moves the actor one step towards its tile goal. When that is reached it fetches the next, and
// goes round again until there is distance to cover or the walk is over.
void Actor::walkIsoStep(ActorEntry *actor) {
	int du = actor->_stepGoal.x - actor->_place.x;
	int dv = actor->_stepGoal.y - actor->_place.y;
	while (du == 0 && dv == 0) {
		Common::EventManager *events = g_system ? g_system->getEventManager() : 0;
		if (actor == _protagonist && events && (_vm->_leftMouseButtonPressed || _vm->_rightMouseButtonPressed)) {
			// Holding a button steers the walk towards the pointer.
			if (!walkTo(actor->_objectId, _vm->_isoMap->screenPointToTileCoords(events->getMousePos())))
				return;
		} else if (!_vm->_isoMap->nextTileTarget(actor)) {
			// True means that endWalk began another walk, so the loop goes on with its goal.
			if (!endWalk(actor->_objectId, true))
				return;
		}
		du = actor->_stepGoal.x - actor->_place.x;
		dv = actor->_stepGoal.y - actor->_place.y;
		actor->_stepGoal.z = 0;
		if (actor->_actionKind == kActionWait)
			return;
	}
	// The faster flag goes before the fast one, since followLeader sets both for a far follower.
	// On the world map neither counts, and directions 2 and 6 halve whatever speed results.
	int speed = (actor->_recordFlags & kActorFaster) ? 8 : (actor->_recordFlags & kActorFast) ? 6 : 4;
	if (_vm->_scene->currentSceneResourceId() == kWorldMapSceneResource)
		speed = 2;
	if (actor->_moveDirection == 2 || actor->_moveDirection == 6)
		speed /= 2;
	int su, sv;
	// The longer axis moves by at most speed and the other in proportion: 10 and 5 to go at speed
	// 4 gives 4 and 2. A rest within reach is taken whole, so the goal is met exactly, as the loop
	// above requires.
	if (ABS(dv) > ABS(du)) {
		sv = CLIP(dv, -speed, speed);
		su = sv == dv ? du : followStep(sv, dv, du);
	} else {
		su = CLIP(du, -speed, speed);
		sv = su == du ? dv : followStep(su, du, dv);
	}
	actor->_place.x += su;
	actor->_place.y += sv;
	advanceWalkFrame(actor);
}

void Actor::walkStep(ActorEntry *actor) {
	if (_vm->_scene->isIsoScene()) {
		walkIsoStep(actor);
		return;
	}
	int dx = actor->_stepGoal.x - actor->_place.x;
	int dy = actor->_stepGoal.y - actor->_place.y;
	while (dx == 0 && dy == 0) {
		if (actor->_walkStepIndex >= actor->_walkStepsCount) {
			endWalk(actor->_objectId, true);
			return;
		}
		const Common::Point &step = actor->_walkSteps[actor->_walkStepIndex++];
		// Steps are in screen pixels, four units each. In the first game x 500 becomes 2000, which
		// is past 1792, and so -48; in the other x 1000 becomes 4000 and so -96.
		actor->_stepGoal = WorldPos(step.x * 4, step.y * 4, 0);
		// Steps past the right edge stand for points left of the view.
		if (_vm->getGameType() == kGameTypeFirst) {
			if (actor->_stepGoal.x > 1792)
				actor->_stepGoal.x -= 2048;
		} else if (actor->_stepGoal.x > 3584) {
			actor->_stepGoal.x -= 4096;
		}
		dx = actor->_stepGoal.x - actor->_place.x;
		dy = actor->_stepGoal.y - actor->_place.y;
		// The longer axis gives the direction, and equal distances count as sideways. The same
		// direction decides below which axis is limited.
		if (ABS(dy) > ABS(dx))
			actor->_moveDirection = dy > 0 ? kDirDown : kDirUp;
		else
			actor->_moveDirection = dx > 0 ? kDirRight : kDirLeft;
	}
	// Scale 256 gives 8 units and scale 128 gives 4, with twice that sideways. At least 1 keeps
	// the smallest actor moving.
	const int speed = MAX((8 * actor->_scale + 63) / 256, 1);
	int sx, sy;
	if (actor->_moveDirection == kDirUp || actor->_moveDirection == kDirDown) {
		sy = CLIP(dy, -speed, speed);
		if (sy == dy) {
			sx = dx;
		} else {
			sx = followStep(sy, dy, dx);
			// Facing changes only when the step falls short of the goal, so a last short step does
			// not turn the actor.
			actor->_facing = actor->_moveDirection;
		}
	} else {
		sx = CLIP(dx, -2 * speed, 2 * speed);
		if (sx == dx) {
			sy = dy;
		} else {
			sy = followStep(sx, dx, dy);
			actor->_facing = actor->_moveDirection;
		}
	}
	actor->_place.x += sx;
	actor->_place.y += sy;
	advanceWalkFrame(actor);
}

// Moves the walk cycle on, or back when walking backwards, facing opposite to the movement. With
// frame index 40 and 8 frames, step 7 is followed by step 0 and frame 40; backwards, step 0 is
// followed by step 7 and frame 47.
void Actor::advanceWalkFrame(ActorEntry *actor) {
	if (actor->_motionFlags & kMotionBackwards) {
		actor->_facing = (actor->_moveDirection + 4) & 7;
		actor->_actionStep--;
	} else {
		actor->_actionStep++;
	}
	const FrameRange &range = getActorFrameRange(actor->_objectId, actor->_walkFrameSet);
	if (actor->_actionStep < 0)
		actor->_actionStep = range.frameCount - 1;
	if (actor->_actionStep >= range.frameCount)
		actor->_actionStep = 0;
	actor->_shownFrame = range.frameIndex + actor->_actionStep;
}

// Reports a change of zone once, the old one as left and then the new one as entered; staying in
// the same zone does nothing.
void Actor::checkZones(ActorEntry *actor) {
	// Isometric zones are drawn in tile coordinates.
	const Common::Point testPoint = _vm->_scene->isIsoScene()
		? Common::Point((int16)actor->_place.x, (int16)actor->_place.y)
		: actor->_place.toScreenPointXY();
	const HitZone *zone = actionZoneAt(testPoint);
	if (zone == actor->_zoneUnder)
		return;
	const HitZone *old = actor->_zoneUnder;
	// Stored before the calls below, because leaveByExit sets it to null. Stored afterwards, it
	// would point to a zone of the scene just left.
	actor->_zoneUnder = zone;
	const int sceneBefore = _vm->_scene->currentSceneNumber();
	if (old)
		zoneStep(actor, old, true, false);
	// Leaving through an exit replaced the scene and its zones.
	if (zone && actor->_zoneUnder == zone && _vm->_scene->currentSceneNumber() == sceneBefore)
		zoneStep(actor, zone, false, false);
}

// Acts on the protagonist's contact with a zone; other actors set off nothing.
void Actor::zoneStep(ActorEntry *actor, const HitZone *zone, bool leaving, bool stopped) {
	if (actor != _protagonist)
		return;
	const int flags = zone->getFlags();
	// Terminus zones act when the walk ends in them, the others when their edge is crossed.
	if ((flags & kHitZoneTerminus) ? !stopped : stopped)
		return;
	// Entering such a zone makes the actor walk on in the direction held in bits 4 to 6 of its
	// flags: 0x60 gives 6. Its exit or script waits until the zone is left, while other zones act
	// on entry.
	if (!leaving && (flags & kHitZoneAutoWalk)) {
		actor->_actionKind = kActionWalkDir;
		actor->_moveDirection = actor->_facing = (flags >> 4) & 7;
		actor->_walkFrameSet = getFrameType(kFrameWalk);
		return;
	}
	if (leaving && !(flags & kHitZoneAutoWalk))
		return;
	if (flags & kHitZoneExit) {
		leaveByExit(actor->_objectId, zone);
	} else if (zone->getScriptNumber() > 0) {
		_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, _vm->_scene->getScriptModuleNumber(),
			zone->getScriptNumber(), _vm->_script->getVerbType(kVerbEnter), 0, 0, kProtagonistId));
	}
}

// The scene and entrance numbers are read first, because changing the scene replaces the zones,
// this one included.
void Actor::leaveByExit(uint16 actorId, const HitZone *zone) {
	getActor(actorId)->_zoneUnder = 0;
	const int sceneNumber = zone->getSceneNumber();
	const int entrance = zone->getActorsEntrance();
	_vm->_scene->changeScene((int16)sceneNumber, entrance, kTransitionNoFade);
	// The scene substitute drops the sentence itself when it is left.
	if (!_vm->_interface || _vm->_interface->getMode() != kPanelSceneSubstitute)
		_vm->_script->clearPendingVerb();
}

} // End of namespace Saga
