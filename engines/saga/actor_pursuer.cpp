// The first game's pursuer: a beast that hunts the protagonist across the
// isometric map in straight runs and wide turns along the tile diagonals,
// one tile step every few action steps, drawn from frames of its own, and
// that runs the scene's catch script when it comes close.

#include "engines/saga/actor.h"

#include "common/util.h"
#include "engines/saga/events.h"
#include "engines/saga/isomap.h"
#include "engines/saga/scene.h"

namespace Saga {

namespace {

// The scene script's entry run when the pursuer reaches the protagonist.
const int kCatchScriptEntry = 24;
// Nearer than this in both u and v, the pursuer has caught him; further
// off, it may catch him again.
const int kCatchDistance = 23;
const int kTileStep = 16;
// Action steps of one move, and the straight walk's frames per direction.
const int kMoveSteps = 4;
const int kStraightFrames = 7;
const int kStraightStride = 4;
const int kNoDirection = -1;

enum PursuerMoveType {
	kMoveTurnFirst = 4,
	kMoveNone = 12
};

// The straight move of a tile direction: 7 is +v, 1 +u, 5 -u, 3 -v; the
// even directions are not the pursuer's.
int straightMove(int direction) {
	switch (direction) {
	case 7:
		return 0;
	case 1:
		return 1;
	case 5:
		return 2;
	case 3:
		return 3;
	default:
		return -1;
	}
}

struct Turn {
	int from, to;
	int baseFrame;
	// Subtracted from the move's end, by the action steps left.
	Common::Point offsets[kMoveSteps];
};

// Move types 4 to 11, in order.
const Turn kTurns[] = {
	{ 7, 5, 28, { Common::Point(0, 0), Common::Point(-1, 6), Common::Point(-5, 11), Common::Point(-10, 15) } },
	{ 7, 1, 56, { Common::Point(0, 0), Common::Point(1, 6), Common::Point(5, 11), Common::Point(10, 15) } },
	{ 1, 7, 40, { Common::Point(0, 0), Common::Point(6, 1), Common::Point(11, 5), Common::Point(15, 10) } },
	{ 1, 3, 44, { Common::Point(0, 0), Common::Point(6, -1), Common::Point(11, -5), Common::Point(15, -10) } },
	{ 5, 3, 32, { Common::Point(0, 0), Common::Point(-6, -1), Common::Point(-11, -5), Common::Point(-15, -10) } },
	{ 5, 7, 52, { Common::Point(0, 0), Common::Point(-6, 1), Common::Point(-11, 5), Common::Point(-15, 10) } },
	{ 3, 1, 36, { Common::Point(0, 0), Common::Point(1, -6), Common::Point(5, -11), Common::Point(10, -15) } },
	{ 3, 5, 48, { Common::Point(0, 0), Common::Point(-1, -6), Common::Point(-5, -11), Common::Point(-10, -15) } },
};

int turnMove(int from, int to) {
	for (int i = 0; i < ARRAYSIZE(kTurns); ++i)
		if (kTurns[i].from == from && kTurns[i].to == to)
			return kMoveTurnFirst + i;
	return -1;
}

void stepTowards(WorldPos &place, int direction) {
	switch (direction) {
	case 1:
		place.x += kTileStep;
		break;
	case 3:
		place.y -= kTileStep;
		break;
	case 5:
		place.x -= kTileStep;
		break;
	case 7:
		place.y += kTileStep;
		break;
	default:
		break;
	}
}

int32 approach(int32 from, int32 to) {
	if (ABS(to - from) <= kStraightStride - 1)
		return to;
	return from + (to > from ? kStraightStride : -kStraightStride);
}

// The direction at a path index, or none past the path's end.
int pathDirection(const ActorEntry *actor, int index) {
	if (index < 0 || index >= actor->_walkStepsCount || (size_t)index >= actor->_tileSteps.size())
		return kNoDirection;
	return actor->_tileSteps[index];
}

} // End of anonymous namespace

void Actor::movePursuer(ActorEntry *actor) {
	// It hunts on the isometric map only, and only someone.
	if (!_vm->_scene->isIsoScene() || !_protagonist)
		return;
	const bool newMove = actor->_actionStep < 0 || (actor->_actionStep == 0 && actor->_pursuerMoveType >= kMoveTurnFirst);
	if (newMove) {
		const WorldPos &prey = _protagonist->_place;
		if (MAX(ABS(actor->_place.x - prey.x), ABS(actor->_place.y - prey.y)) > kCatchDistance) {
			_pursuerArmed = true;
		} else if (_pursuerArmed && _protagonist->_actionKind != kActionFall) {
			_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, _vm->_scene->getScriptModuleNumber(),
				kCatchScriptEntry, -1, -1, -1, -1));
			_pursuerArmed = false;
		}

		if (actor->_walkStepIndex + 2 > actor->_walkStepsCount) {
			_vm->_isoMap->findDragonTilePath(actor, actor->_place, prey, (uint16)actor->_moveDirection);
			if (actor->_walkStepsCount == 0)
				_vm->_isoMap->findDragonTilePath(actor, actor->_place, prey, 0);
			if (actor->_walkStepsCount < 2)
				return;
			actor->_stepGoal = actor->_place;
			actor->_walkGoal = prey;
			actor->_walkStepIndex = 0;
		}

		const int first = pathDirection(actor, actor->_walkStepIndex++);
		const int second = pathDirection(actor, actor->_walkStepIndex);
		const int third = pathDirection(actor, actor->_walkStepIndex + 1);
		actor->_moveDirection = first;
		actor->_place = actor->_stepGoal;

		int moveType;
		if (second != first && third == first) {
			// A one-tile detour is taken as one diagonal move.
			moveType = straightMove(first);
			if (moveType >= 0) {
				stepTowards(actor->_stepGoal, first);
				stepTowards(actor->_stepGoal, second);
				actor->_walkStepIndex++;
			}
		} else {
			stepTowards(actor->_stepGoal, first);
			moveType = second == first ? straightMove(first) : turnMove(first, second);
			if (moveType >= kMoveTurnFirst)
				stepTowards(actor->_stepGoal, second);
		}
		if (moveType < 0) {
			// Not a way it can move: it stands until the next search.
			actor->_walkStepsCount = 0;
			moveType = kMoveNone;
		}
		actor->_pursuerMoveType = (byte)moveType;
		if (moveType >= kMoveTurnFirst) {
			actor->_pursuerStepCycle = 0;
			actor->_walkStepIndex++;
		}
		actor->_actionStep = kMoveSteps;
	}

	actor->_actionStep--;
	if (actor->_walkStepsCount < 1 || actor->_actionStep < 0)
		return;
	const int moveType = actor->_pursuerMoveType;
	if (moveType < kMoveTurnFirst) {
		if (++actor->_pursuerStepCycle >= kStraightFrames)
			actor->_pursuerStepCycle = 0;
		actor->_pursuerBaseFrame = (byte)(moveType * kStraightFrames);
		actor->_place.x = approach(actor->_place.x, actor->_stepGoal.x);
		actor->_place.y = approach(actor->_place.y, actor->_stepGoal.y);
	} else if (moveType < kMoveNone) {
		const Turn &turn = kTurns[moveType - kMoveTurnFirst];
		actor->_pursuerBaseFrame = (byte)turn.baseFrame;
		const Common::Point &offset = turn.offsets[MIN(actor->_actionStep, kMoveSteps - 1)];
		actor->_place.x = actor->_stepGoal.x - offset.x;
		actor->_place.y = actor->_stepGoal.y - offset.y;
		if (actor->_pursuerStepCycle < 3)
			actor->_pursuerStepCycle++;
	}
	actor->_shownFrame = actor->_pursuerBaseFrame + actor->_pursuerStepCycle;
}

} // End of namespace Saga
