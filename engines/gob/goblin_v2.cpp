// The later games' goblins: mult objects whose animation data carries a
// goblin state. The scripts give a goblin a goal cell or place it; each
// frame the mult player advances it, and it walks cell by cell along the
// map's directions and way points, turning, climbing and idling.

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kFacingLeft = 0,
	kFacingUp = 2,
	kFacingRight = 4,
	kFacingDown = 6
};

// checkStraightPath's result is stored in walkState as it comes, so the values 1 and 3 must match
// the map's path results. The values 4 and 5 are set by the goblin code itself: arrived, then
// showing the standing animation.
enum WalkState {
	kWalkNone = 0,
	kWalkStraight = 1,
	kWalkWayPoints = 3,
	kWalkArrived = 4,
	kWalkStanding = 5
};

// Goblin states of the later games.
enum {
	kStandLeft = 8,
	kStandRight = 9,
	// Going by the turn table and facingOfState, 16 ends facing left and 19 ends facing right.
	kTurnLeftRight = 16,
	kTurnRightLeft = 19,
	// Idle states run from 24 for kIdleStates numbers: 24, 25 and 26. Version 3 uses 26 for its
	// ladder as well, so the number alone does not tell which is meant.
	kIdleFirst = 24,
	kIdleStates = 3,
	kStandDown = 28,
	kStandUp = 29,
	// Version 3, on wide maps: up and down a ladder, and over two rows.
	kLadderUp = 26,
	kLadderDown = 27,
	kClimbUp = 38,
	kClimbDown = 39,
	kDiagonalUpLeft = 40,
	kDiagonalDownLeft = 41,
	kDiagonalUpRight = 42,
	kDiagonalDownRight = 43
};

enum {
	kIdleRestart = 100,
	kVarWayPointBlocked = 56,
	// -1 while goblin 1 (2) may turn on the spot.
	kVarGoblin1Turn = 18,
	kVarGoblin2Turn = 19,
	kGoalLimit = 39,
	kSpeakerTick = 10,
	kSoundSlotMask = 0x7FFF
};

// The layout is that of the version-1 table, from-facing by to-facing, each halved, with walking
// states on the diagonal. Left (0) to right (4) reads row 0, column 2: state 19. The numbers off
// the diagonal partly differ from version 1, so each version needs its own facingOfState.
const int16 kTurnStatesV2[4][4] = {
	{ 0, 18, 19, 20 }, { 13, 2, 12, 14 }, { 16, 15, 4, 17 }, { 23, 21, 22, 6 }
};

// The layers goblins 1 and 2 show in a state while on a climbing cell.
const struct {
	// The goblin's index, 0 or 1, selects the layer: state 6 shows layer 9 for the first and 11
	// for the second. States without a row keep their usual layer.
	int16 state;
	byte layers[2];
} kClimbLayers[] = {
	{ 2, { 8, 10 } }, { 6, { 9, 11 } }, { 17, { 26, 29 } }, { 18, { 32, 35 } },
	{ 21, { 22, 25 } }, { 22, { 20, 23 } }, { 23, { 21, 24 } },
};

// The layers on which goblins 1 and 2 turn on the spot: facing right, left.
const struct {
	int var;
	byte leftLayer, rightLayer;
} kTurnLayers[2] = { { kVarGoblin1Turn, 44, 45 }, { kVarGoblin2Turn, 48, 49 } };

struct CellMove {
	int16 state;
	int8 dx, dy;
};

const CellMove kMovesV2[] = {
	{ 0, -1, 0 }, { 1, -1, -1 }, { 2, 0, -1 }, { kClimbUp, 0, -1 }, { 3, 1, -1 }, { 4, 1, 0 },
	{ 5, 1, 1 }, { 6, 0, 1 }, { kClimbDown, 0, 1 }, { 7, -1, 1 },
};

// The diagonal entries cross two rows in one step. No state here also appears in kMovesV2, so the
// order in which the two tables are searched does not change the result.
const CellMove kMovesV3[] = {
	{ kLadderUp, 0, -1 }, { kLadderDown, 0, 1 }, { kDiagonalUpLeft, -1, -2 },
	{ kDiagonalDownLeft, -1, 2 }, { kDiagonalUpRight, 1, -2 }, { kDiagonalDownRight, 1, 2 },
};

template<size_t N>
bool moveCell(const CellMove (&moves)[N], Mult::MultObject *obj, int16 state) {
	// The return value tells whether the state was found, which lets the version-3 code fall back
	// on the version-2 table. A state that moves nothing leaves the cell alone.
	for (const CellMove &m : moves) {
		if (m.state != state)
			continue;
		obj->cellX = (int8)(obj->cellX + m.dx);
		obj->cellY = (int8)(obj->cellY + m.dy);
		return true;
	}
	return false;
}

template<size_t N>
bool isMove(const CellMove (&moves)[N], int16 state) {
	for (const CellMove &m : moves)
		if (m.state == state)
			return true;
	return false;
}

// The facing a walking or turning state gives, -1 none.
int16 facingOfState(int16 state) {
	// The standing states 8, 9, 28 and 29 have no entry, so a goblin that stops keeps the facing
	// of its last step or turn.
	switch (state) {
	case 0: case 1: case 7: case 13: case 16: case 23:
		return kFacingLeft;
	case 2: case 15: case 18: case 21:
		return kFacingUp;
	case 3: case 4: case 5: case 12: case 19: case 22:
		return kFacingRight;
	case 6: case 14: case 17: case 20:
		return kFacingDown;
	default:
		return -1;
	}
}

bool isStandingState(int16 state) {
	return state == kStandLeft || state == kStandRight || state == kStandDown || state == kStandUp;
}

// The frame counter of a goblin object, as its play mode has it: modes 4
// and 6 pause it at the cycle's start and end.
void advanceFrame(Mult::MultAnimData &anim, int16 frames) {
	// A paused counter stands still. Modes 0 and 1 lift the pause right away; in modes 4 and 6 it
	// lasts until a new state or placement clears it.
	if (!anim.paused)
		anim.frame++;
	switch (anim.playMode) {
	case 0:
	case 1:
		anim.paused = 0;
		break;
	case 4:
		if (anim.frame == 0)
			anim.paused = 1;
		break;
	case 6:
		if (anim.frame >= frames)
			anim.paused = 1;
		break;
	default:
		break;
	}
}

} // End of anonymous namespace

Mult::MultObject *Goblin::goblinObject(int16 index) const {
	// An object is handed out only with its animation data and both screen coordinates present, so
	// callers may use all three after a single null test.
	const Mult &mult = *_vm->_mult;
	if (!mult._multObjects || index < 0 || index >= mult._objCount)
		return 0;
	Mult::MultObject *obj = &mult._multObjects[index];
	return obj->animData && obj->screenX && obj->screenY ? obj : 0;
}

Mult::GobStateEntry *Goblin::stateList(const Mult::MultObject *obj, int16 state) {
	// The upper bound is inclusive, so a state table needs kMaxGoblinStates + 1 entries. A null
	// result covers a missing object, a missing table and a state out of range.
	if (!obj || !obj->goblinStates || state < 0 || state > Map_v2::kMaxGoblinStates)
		return 0;
	return obj->goblinStates[state];
}

void Goblin::moveToTarget(int16 goalX, int16 goalY, int16 index) {
	Mult::MultObject *obj = goblinObject(index);
	if (!obj)
		return;
	Mult::MultAnimData &anim = *obj->animData;
	obj->goalX = (int8)goalX;
	obj->goalY = (int8)goalY;
	anim.goalX = (byte)goalX;
	anim.goalY = (byte)goalY;

	const Map &map = *_vm->_map;
	// For a busy goblin the goal (-1, -1) means the mouse pointer's cell. The cell sizes are
	// checked because the code below divides by them.
	if (anim.busy && goalX == -1 && goalY == -1 && map._cellWidth > 0 && map._cellHeight > 0) {
		const Global &global = *_vm->_global;
		const int16 mouseX = global._interMouseX;
		int16 mouseY = global._interMouseY;
		// Tall cells make the rows overlap, and this undoes the shift placeInMultCell applies.
		// With a cell height of 15 and the mouse at 100, (100 / 15 + 1) / 2 is 3, so the row is
		// looked up at 103.
		if (map._tallCells)
			mouseY = (int16)(mouseY + (mouseY / map._cellHeight + 1) / 2);
		int16 cellX = (int16)(mouseX / map._cellWidth);
		int16 cellY = (int16)(mouseY / map._cellHeight);
		if (map.getPass(cellX, cellY) == Map::kBlocked)
			map.nearestPassableCell(cellX, cellY, mouseX, mouseY);
		// A coordinate left at -1 falls back to the goblin's own cell, so the walk does not aim
		// outside the map.
		if (cellX == -1)
			cellX = obj->cellX;
		if (cellY == -1)
			cellY = obj->cellY;
		obj->goalX = (int8)cellX;
		obj->goalY = (int8)cellY;
		anim.goalX = (byte)cellX;
		anim.goalY = (byte)cellY;
	}
	initiateMove(obj);
}

void Goblin::playStateSounds(Mult::MultObject *obj) {
	const Mult::GobStateEntry *entry = stateList(obj, obj->animData->state);
	if (!entry)
		return;
	Snd &snd = *_vm->_snd;
	Game &game = *_vm->_game;
	// The first entry of a state's list describes the state itself and the sounds follow it, hence
	// the count from 1. A sound fires on the one frame it names, which is why callers run this
	// before advancing the frame.
	for (int16 k = 1; k <= entry->soundCount; k++) {
		const Mult::GobStateEntry &sound = entry[k];
		if ((sound.soundItem == -1 && !sound.speaker) || sound.soundFrame != obj->animData->frame)
			continue;
		if (sound.speaker) {
			snd.speakerOn(sound.frequency, sound.repeatCount * kSpeakerTick);
			continue;
		}
		snd.stopSound(0);
		if (sound.soundItem < 0 || sound.soundItem >= _soundSlotCount)
			continue;
		// Masking off the top bit turns a negative entry into a usable slot number. An unused
		// entry of -1 becomes 32767, so the bound test on the next line has to come before the
		// slot is read.
		const int16 slot = (int16)(_soundSlots[sound.soundItem] & kSoundSlotMask);
		if (slot < Game::kSoundSlots && !game._sounds[slot].empty())
			snd.playSample(game._sounds[slot], sound.repeatCount, sound.frequency);
	}
}

// This switches at once, without waiting for the running cycle to end, and also lifts pause and
// standstill. For a change at the end of a cycle there is pendingState.
void Goblin::setMultGoblinState(int16 index, int16 state) {
	Mult::MultObject *obj = goblinObject(index);
	const Mult::GobStateEntry *entry = stateList(obj, state);
	if (!entry)
		return;
	Mult::MultAnimData &anim = *obj->animData;
	anim.state = (byte)state;
	anim.layer = (byte)entry->layer;
	anim.animation = (byte)entry->animation;
	anim.frame = 0;
	anim.paused = 0;
	anim.still = 0;
	// The field holds the length of the cycle in frames, cut to a byte, not a yes or no.
	anim.cycleEnded = (byte)layerFrames(anim.animation, anim.layer);
	placeInMultCell(obj, true);
}

void Goblin::animateMultGoblin(Mult::MultObject *obj) {
	if (!obj || !obj->animData)
		return;
	Mult::MultAnimData &anim = *obj->animData;
	if (anim.still)
		return;
	const Mult::GobStateEntry *entry = stateList(obj, anim.state);
	const int16 frames = entry ? layerFrames(entry->animation, entry->layer) : 0;
	anim.cycleEnded = (byte)frames;
	playStateSounds(obj);

	advanceFrame(anim, frames);

	if (anim.pendingState == -1 && anim.frame >= frames) {
		// The last frame is held for holdLeft further ticks before the cycle restarts. With 8
		// frames and holdLeft at 2, the counter reaches 8 twice and is set back to 7 each time; on
		// the third it returns to 0 and holdLeft is refilled from holdTicks.
		if (anim.holdLeft <= 0) {
			anim.holdLeft = (int8)anim.holdTicks;
			anim.frame = 0;
		} else {
			anim.holdLeft--;
		}
	}
	if (anim.frame < frames)
		return;
	if (anim.pendingState == -1) {
		// The last frame is held.
		if (anim.frame > 0)
			anim.frame--;
		return;
	}
	// A pending state waits for the end of the cycle. The new layer's offset is added to the
	// screen position, while the goblin's cell is not touched.
	anim.frame = 0;
	anim.state = (byte)anim.pendingState;
	anim.pendingState = -1;
	anim.paused = 0;
	const Mult::GobStateEntry *next = stateList(obj, anim.state);
	if (!next)
		return;
	anim.animation = (byte)next->animation;
	anim.layer = (byte)next->layer;
	// The frame count is 0 for a layer that does not exist, so this test also guards the lookup
	// below.
	if (layerFrames(anim.animation, anim.layer) > 0) {
		const Scenery::AnimLayer *layer = _vm->_scenery->getAnimLayer(anim.animation, anim.layer);
		*obj->screenX += layer->deltaX;
		*obj->screenY += layer->deltaY;
		anim.cycleEnded = (byte)layer->framesCount;
	}
}

Goblin_v2::Goblin_v2(GobEngine *vm) : Goblin(vm) {
	memcpy(_turnStates, kTurnStatesV2, sizeof(_turnStates));
	// A count of -1 marks that there is nothing to release; freeObjects returns on it and sets it
	// again when done.
	_goblinCount = -1;
}

Scenery::AnimLayer *Goblin::animLayer(int16 animation, int16 layer) const {
	Scenery &scenery = *_vm->_scenery;
	// The picture count is tested before the layer count is asked for, so an empty animation slot
	// is refused first.
	if (animation < 0 || animation >= Scenery::kMaxAnims || !scenery._animPicCount[animation] || layer < 0 ||
	    layer >= scenery.getAnimLayersCount(animation))
		return 0;
	return scenery.getAnimLayer(animation, layer);
}

int16 Goblin::layerFrames(int16 animation, int16 layer) const {
	const Scenery::AnimLayer *found = animLayer(animation, layer);
	return found ? found->framesCount : 0;
}

void Goblin::placeInMultCell(Mult::MultObject *obj, bool draw) {
	Mult::MultAnimData &anim = *obj->animData;
	Scenery &scenery = *_vm->_scenery;
	// The image is measured at its old position, which does no harm: the height taken below is a
	// difference of two edges.
	scenery.updateAnimLayer(anim.layer, 0, anim.animation, 0, (int16)*obj->screenX, (int16)*obj->screenY, draw);
	const Map &map = *_vm->_map;
	*obj->screenX = obj->cellX * map._cellWidth;
	// The image's lower edge rests on the bottom of the cell. Row 4 with a cell height of 15 and
	// an image 40 high gives 5 * 15 - 40 = 35. On a map with tall cells a further 5 / 2 = 2 comes
	// off, giving 33.
	int32 y = (obj->cellY + 1) * map._cellHeight - (scenery._firstPieceBottom - scenery._firstPieceTop);
	if (map._tallCells)
		y -= (obj->cellY + 1) / 2;
	*obj->screenY = y;
}

bool Goblin_v2::enterMultState(Mult::MultObject *obj, int16 state) {
	Mult::MultAnimData &anim = *obj->animData;
	// State and frame are written even when the state has no list; animation and layer then stay
	// those of the old state. The frame reset is what keeps moveAdvance from ending the same cycle
	// again on the next tick.
	anim.state = (byte)state;
	anim.frame = 0;
	const Mult::GobStateEntry *entry = stateList(obj, state);
	if (!entry) {
		debugChannel(4, kDebugGameFlow, "Goblin_v2: no list for state %d", state);
		return false;
	}
	anim.animation = (byte)entry->animation;
	anim.layer = (byte)entry->layer;
	return true;
}

void Goblin_v2::placeObject(GobObject *, byte, int16 index, int16 cellX, int16 cellY, int16 state) {
	Mult::MultObject *obj = goblinObject(index);
	if (!obj)
		return;
	Mult::MultAnimData &anim = *obj->animData;
	obj->cellX = (int8)cellX;
	obj->cellY = (int8)cellY;
	anim.order = (int8)cellY;

	// With -1 the goblin keeps its state and is set into the cell without planning a walk. A state
	// without a list does the reverse: a walk is planned, but the image is not placed.
	if (state == -1) {
		anim.frame = 0;
		anim.paused = 0;
		anim.still = 0;
		anim.cycleEnded = 0;
		placeInMultCell(obj);
		return;
	}
	if (!stateList(obj, state)) {
		initiateMove(obj);
		return;
	}
	enterMultState(obj, state);
	anim.paused = 0;
	anim.still = 0;
	anim.cycleEnded = (byte)layerFrames(anim.animation, anim.layer);
	placeInMultCell(obj);
	initiateMove(obj);
}

void Goblin_v2::freeObjects() {
	if (_goblinCount < 0)
		return;
	for (int16 i = 0; i < _goblinCount; i++) {
		const Mult &mult = *_vm->_mult;
		if (!mult._multObjects || i >= mult._objCount)
			break;
		Mult::MultObject &obj = mult._multObjects[i];
		// The object owns both arrays. Clearing the pointers makes stateList return null for it
		// afterwards, so a later call finds no states instead of released memory.
		delete[] obj.goblinStates;
		delete[] obj.goblinStateList;
		obj.goblinStates = 0;
		obj.goblinStateList = 0;
	}
	for (int16 i = 0; i < _soundSlotCount && i < kSoundSlots; i++) {
		// Negative entries are not released here, although playStateSounds may still play through
		// them; they are just reset to -1.
		if (_soundSlots[i] >= 0)
			_vm->_game->freeSoundSlot(_soundSlots[i]);
		_soundSlots[i] = -1;
	}
	_goblinCount = -1;
}

void Goblin_v2::initiateMove(Mult::MultObject *obj) {
	if (!obj)
		return;
	Map &map = *_vm->_map;
	// The step is the cell walked to next, the goal the final one. They start out equal, and the
	// step moves to the nearest way point only when no straight path reaches the goal.
	obj->stepX = obj->goalX;
	obj->stepY = obj->goalY;
	map.findNearestToDest(obj);
	map.findNearestToGob(obj);
	map.optimizePoints(obj, obj->cellX, obj->cellY);
	obj->animData->walkState = (byte)map.checkStraightPath(obj, obj->cellX, obj->cellY, obj->goalX, obj->goalY);
	if (obj->animData->walkState == kWalkWayPoints && obj->nearPoint < map._wayPointCount) {
		obj->stepX = (int8)map._wayPoints[obj->nearPoint].x;
		obj->stepY = (int8)map._wayPoints[obj->nearPoint].y;
	}
}

int16 Goblin_v2::stateForDirection(Mult::MultObject *obj, int16 direction) {
	const Map &map = *_vm->_map;
	const Mult::MultAnimData &anim = *obj->animData;
	const int16 x = obj->cellX, y = obj->cellY;
	const bool wide = map._screenWidth == Map_v2::kWideWidth;
	const int8 here = map.getPass(x, y);
	const bool diagonal = wide && here == Map::kDiagonalStep;
	switch (direction) {
	case Map::kDirW:
		// A turn to the facing already held reads the table's diagonal, so this yields the walking
		// state 0 when the goblin faces left and a turning state otherwise.
		return turnState(anim.facing, kFacingLeft);
	case Map::kDirE:
		return turnState(anim.facing, kFacingRight);
	case Map::kDirN:
		// On the wide maps a step cell is left two rows at a time, so the cell two rows up decides
		// the side, left before right. With neither there, the goblin simply walks up.
		if (diagonal) {
			if (map.getPass(x - 1, y - 2) == Map::kDiagonalStep)
				return kDiagonalUpLeft;
			if (map.getPass(x + 1, y - 2) == Map::kDiagonalStep)
				return kDiagonalUpRight;
			return 2;
		}
		if (wide && here == Map::kClimbUpDownFast)
			return kClimbUp;
		if (wide && here == Map::kClimbUpDownSlow)
			return kLadderUp;
		return anim.facing == kFacingUp ? 2 : turnState(anim.facing, kFacingUp);
	case Map::kDirS:
		if (wide && here == Map::kClimbUpDownFast)
			return kClimbDown;
		if (wide && here == Map::kClimbUpDownSlow)
			return kLadderDown;
		return anim.facing == kFacingDown ? 6 : turnState(anim.facing, kFacingDown);
	case Map::kDirNW:
		// Unlike in version 1, a diagonal step does not wait for a turn: the state is returned
		// whatever the facing, and facingOfState then supplies the new one.
		return diagonal && map.getPass(x - 1, y - 2) == Map::kDiagonalStep ? kDiagonalUpLeft : 1;
	case Map::kDirNE:
		return diagonal && map.getPass(x + 1, y - 2) == Map::kDiagonalStep ? kDiagonalUpRight : 3;
	case Map::kDirSW:
		return diagonal && map.getPass(x - 1, y) == Map::kDiagonalStep ? kDiagonalDownLeft : 7;
	case Map::kDirSE:
		return diagonal && map.getPass(x + 1, y) == Map::kDiagonalStep ? kDiagonalDownRight : 5;
	default:
		switch (anim.facing) {
		case kFacingLeft:
			return kStandLeft;
		case kFacingUp:
			return kStandUp;
		case kFacingRight:
			return kStandRight;
		case kFacingDown:
			return kStandDown;
		default:
			// With a facing outside the four, the state chosen before is kept.
			return anim.nextState;
		}
	}
}

void Goblin_v2::movePathFind(Mult::MultObject *obj, GobObject *, int16) {
	Map &map = *_vm->_map;
	Mult::MultAnimData &anim = *obj->animData;
	anim.cycleEnded = (byte)layerFrames(anim.animation, anim.layer);
	anim.order = obj->cellY;
	anim.goalX = (byte)obj->goalX;
	anim.goalY = (byte)obj->goalY;

	const int16 x = obj->cellX, y = obj->cellY;
	const bool onStep = x == obj->stepX && y == obj->stepY;
	int16 direction = Map::kDirNone;
	if (anim.walkState == kWalkStraight) {
		direction = map.stepDirection(x, y, obj->stepX, obj->stepY);
		// Both tests may apply on the step cell. The arrival is written last, so it wins over an
		// ended walk, and the standing animation can later turn it into kWalkStanding.
		if (direction == Map::kDirNone)
			anim.walkState = kWalkNone;
		if (onStep)
			anim.walkState = kWalkArrived;
	} else if (anim.walkState == kWalkWayPoints) {
		if (x == obj->goalX && y == obj->goalY) {
			anim.walkState = kWalkArrived;
			obj->stepX = obj->goalX;
			obj->stepY = obj->goalY;
		} else {
			// The direct way is tried on each call, so way points are given up as soon as the goal
			// is in reach.
			if (map.checkStraightPath(obj, x, y, obj->goalX, obj->goalY) == Map::kPathReached) {
				obj->stepX = obj->goalX;
				obj->stepY = obj->goalY;
			} else if (onStep) {
				const auto stepToNearPoint = [&]() {
					if (obj->nearPoint >= map._wayPointCount)
						return;
					obj->stepX = (int8)map._wayPoints[obj->nearPoint].x;
					obj->stepY = (int8)map._wayPoints[obj->nearPoint].y;
				};
				if (obj->nearPoint != obj->goalPoint) {
					// The direction is fixed before optimizePoints, which may move nearPoint.
					// Testing the order again afterwards keeps the number from running past
					// goalPoint: going from 5 to 2 it drops by one each time a point is reached,
					// and stops at 2.
					const bool down = obj->nearPoint > obj->goalPoint;
					map.optimizePoints(obj, x, y);
					stepToNearPoint();
					// A way point that cannot be reached straight ends the walk, and the variable
					// is set to report the block.
					if (map.checkStraightPath(obj, x, y, obj->stepX, obj->stepY) == Map::kPathStuck) {
						_vm->_inter->writeVariable(kVarWayPointBlocked, 1);
						anim.walkState = kWalkNone;
					}
					if (down && obj->nearPoint > obj->goalPoint)
						obj->nearPoint--;
					else if (!down && obj->nearPoint < obj->goalPoint)
						obj->nearPoint++;
				} else if (map.checkStraightPath(obj, x, y, obj->goalX, obj->goalY) == Map::kPathStuck &&
				           map.getPass(obj->goalX, obj->goalY) != Map::kBlocked) {
					stepToNearPoint();
					_vm->_inter->writeVariable(kVarWayPointBlocked, 1);
				} else {
					// The last way point is reached and the rest is walked directly, so the next
					// call takes the straight branch.
					anim.walkState = kWalkStraight;
					obj->stepX = obj->goalX;
					obj->stepY = obj->goalY;
				}
			}
			direction = map.stepDirection(x, y, obj->stepX, obj->stepY);
		}
	}
	anim.nextState = (byte)stateForDirection(obj, direction);
}

void Goblin_v2::moveAdvance(Mult::MultObject *obj, GobObject *, int16, int16) {
	if (!obj || !obj->animData)
		return;
	Mult::MultAnimData &anim = *obj->animData;
	// The path comes first since it fixes nextState, which the code below applies. Sounds follow
	// while the frame is still the one on show, and the counter moves last.
	movePathFind(obj);
	playStateSounds(obj);

	const int16 frames = layerFrames(anim.animation, anim.layer);
	advanceFrame(anim, frames);

	const int16 facing = facingOfState(anim.state);
	if (facing != -1)
		anim.facing = (byte)facing;
	// Arriving and standing are kept apart: handleGoblins turns a goblin on the spot only after
	// its standing state has begun.
	if (isStandingState(anim.state) && anim.walkState == kWalkArrived)
		anim.walkState = kWalkStanding;

	// A pending state overrides the path's choice at the end of the cycle. The old layer's offset
	// carries the screen position on, and the return leaves the cell unchanged.
	if (anim.pendingState != -1 && anim.frame == frames && anim.pendingState != anim.state) {
		const int16 pending = anim.pendingState;
		anim.nextState = (byte)pending;
		anim.pendingState = -1;
		Scenery &scenery = *_vm->_scenery;
		if (frames > 0) {
			const Scenery::AnimLayer *layer = scenery.getAnimLayer(anim.animation, anim.layer);
			*obj->screenX += layer->deltaX;
			*obj->screenY += layer->deltaY;
		}
		enterMultState(obj, pending);
		return;
	}

	// A walking cycle covers two cells, one at its middle and one at its end. With 8 frames and
	// state 0 kept throughout, cellX goes from 10 to 9 at frame 4 and to 8 at frame 8. For an odd
	// count the middle is rounded up: 7 gives 4.
	if (isMovementState(anim.state) && anim.frame == (frames + 1) / 2) {
		const int8 cellX = obj->cellX, cellY = obj->cellY;
		advanceMovement(obj, anim.nextState);
		if (anim.nextState != anim.state) {
			enterMultState(obj, anim.nextState);
			const int8 movedX = obj->cellX, movedY = obj->cellY;
			// The cell is set back just for the placement. The new animation starts its drawing at
			// the cell being left, while the object must end up with the cell it is moving into,
			// as the path finder plans from there.
			obj->cellX = cellX;
			obj->cellY = cellY;
			placeInMultCell(obj);
			obj->cellX = movedX;
			obj->cellY = movedY;
		}
	}

	if (anim.frame >= frames) {
		enterMultState(obj, anim.nextState);
		const int8 cellX = obj->cellX, cellY = obj->cellY;
		// enterMultState has just stored the new state, so this is the first move of the cycle now
		// starting, not the last of the old one.
		advanceMovement(obj, anim.state);
		const int8 movedX = obj->cellX, movedY = obj->cellY;
		obj->cellX = cellX;
		obj->cellY = cellY;
		placeInMultCell(obj);
		obj->cellX = movedX;
		obj->cellY = movedY;
	}
}

bool Goblin_v2::isMovementState(int16 state) const {
	return isMove(kMovesV2, state);
}

void Goblin_v2::advanceMovement(Mult::MultObject *obj, int16 state) {
	moveCell(kMovesV2, obj, state);
}

void Goblin_v2::climbLayer(Mult::MultObject *obj, int goblin) {
	Mult::MultAnimData &anim = *obj->animData;
	for (const auto &c : kClimbLayers)
		if (c.state == anim.state)
			anim.layer = c.layers[goblin];
}

void Goblin_v2::moveGoalOffClimbing(Mult::MultObject *obj, int16 index) {
	const Map &map = *_vm->_map;
	int16 x = obj->animData->goalX, y = obj->animData->goalY;
	// Pass values from kClimbLadder up count as climbing cells, and a goal elsewhere stays as it
	// is. Otherwise a goblin could stop halfway up a ladder.
	if (map.getPass(x, y) < Map::kClimbLadder)
		return;
	// The goal moves to the end of its run of climbing cells.
	if (y < obj->cellY) {
		// A goal above the goblin runs up to the top of the climb, one level with it or below runs
		// down to the foot. From row 10 with a goal at (7, 5) and climbing cells in rows 3 to 8,
		// the goal becomes row 3.
		while (y > 0 && map.getPass(x, y - 1) >= Map::kClimbLadder)
			y--;
	} else {
		while (y + 1 < map._height && map.getPass(x, y + 1) >= Map::kClimbLadder)
			y++;
	}
	// The goal then leaves the column: to the left if that cell is open, else to the right, and if
	// both are blocked it stays. In the example it becomes (6, 3) when that cell can be entered.
	if (map.getPass(x - 1, y) == Map::kBlocked) {
		if (map.getPass(x + 1, y) != Map::kBlocked)
			x++;
	} else {
		x--;
	}
	moveToTarget(x, y, index);
}

void Goblin_v2::handleGoblins() {
	Mult::MultObject *goblins[2] = { goblinObject(0), goblinObject(1) };
	if (!goblins[0] || !goblins[1])
		return;
	Inter &inter = *_vm->_inter;
	const byte busyFlags[2] = { _goblin1Busy, _goblin2Busy };
	const int16 idleVars[2] = { _goblin1IdleVar, _goblin2IdleVar };
	const byte noTurns[2] = { _goblin1NoTurn, _goblin2NoTurn };

	for (int i = 0; i < 2; i++) {
		Mult::MultAnimData &anim = *goblins[i]->animData;
		if (anim.busy)
			continue;
		if (!busyFlags[i] && !anim.still) {
			const int32 idle = (int32)inter.variable(idleVars[i]);
			// The idle variable counts down by one per call. At 0, a goblin standing in state 28
			// gets one of the idle states and the count restarts at 100; in another state the
			// counting simply goes on.
			if (idle == 0 && anim.state == kStandDown) {
				setMultGoblinState((int16)i, (int16)(_vm->_util->getRandom(kIdleStates) + kIdleFirst));
				inter.writeVariable(idleVars[i], kIdleRestart);
			} else {
				// Counted in the variable's 32 bits: the lowest wraps round.
				inter.writeVariable(idleVars[i], (uint32)idle - 1);
			}
		}
		if (anim.state == kStandUp || anim.state == kStandLeft || anim.state == kStandRight)
			anim.facing = kFacingDown;
	}

	for (int i = 0; i < 2; i++) {
		Mult::MultAnimData &anim = *goblins[i]->animData;
		if (anim.busy && !anim.still && (anim.state == kStandDown || anim.state == kStandUp))
			anim.facing = kFacingLeft;
	}

	for (int i = 0; i < 2; i++) {
		Mult::MultAnimData &anim = *goblins[i]->animData;
		// While the variable is not -1 the script holds the goblin: the layer on show dictates its
		// facing, and one that is not busy faces down. At -1 the goblin may turn by itself, once
		// it has arrived and stands.
		if ((int32)inter.variable(kTurnLayers[i].var) != -1) {
			if (anim.layer == kTurnLayers[i].leftLayer)
				anim.facing = kFacingRight;
			else if (anim.layer == kTurnLayers[i].rightLayer)
				anim.facing = kFacingLeft;
			if (!anim.busy)
				anim.facing = kFacingDown;
		} else if (!noTurns[i]) {
			if (anim.layer == kTurnLayers[i].rightLayer && anim.facing == kFacingRight &&
			    anim.walkState == kWalkStanding)
				setMultGoblinState((int16)i, kTurnRightLeft);
			if (anim.layer == kTurnLayers[i].leftLayer && anim.facing == kFacingLeft &&
			    anim.walkState == kWalkStanding)
				setMultGoblinState((int16)i, kTurnLeftRight);
		}
	}

	const Map &map = *_vm->_map;
	for (int i = 0; i < 2; i++) {
		// Climbing layers come after the turns above because setMultGoblinState sets the layer
		// from the state's list and would undo them.
		const int8 here = map.getPass(goblins[i]->cellX, goblins[i]->cellY);
		if (here >= Map::kClimbLadder && here <= Map::kClimbUpDownFast)
			climbLayer(goblins[i], i);
	}

	for (int i = 0; i < 2; i++) {
		const Mult::MultAnimData &anim = *goblins[i]->animData;
		// moveToTarget stores the goal through a byte cast, which turns -1 into 255, so a goal
		// that was never set is caught by this limit too.
		if (anim.goalX > kGoalLimit || anim.goalY > kGoalLimit) {
			// Goblin 0's goal outside the map leaves goblin 1 alone too.
			return;
		}
		moveGoalOffClimbing(goblins[i], (int16)i);
	}
}

void Goblin_v3::placeObject(GobObject *object, byte animated, int16 index, int16 cellX, int16 cellY, int16 state) {
	Mult::MultObject *obj = goblinObject(index);
	// A standing state says nothing about facing to facingOfState, so the facing is set here from
	// the state itself. Without it, a goblin placed facing left could later stand or turn by the
	// facing it had before.
	if (obj && state != -1 && stateList(obj, state)) {
		switch (state) {
		case kStandLeft:
			obj->animData->facing = kFacingLeft;
			break;
		case kStandRight:
			obj->animData->facing = kFacingRight;
			break;
		case kStandDown:
			obj->animData->facing = kFacingDown;
			break;
		case kStandUp:
			obj->animData->facing = kFacingUp;
			break;
		default:
			break;
		}
	}
	Goblin_v2::placeObject(object, animated, index, cellX, cellY, state);
}

bool Goblin_v3::isMovementState(int16 state) const {
	// The version-3 ladder and diagonal states also have to count as movement, or moveAdvance
	// would skip the move at the middle of their cycle.
	return Goblin_v2::isMovementState(state) || isMove(kMovesV3, state);
}

void Goblin_v3::advanceMovement(Mult::MultObject *obj, int16 state) {
	// The version-3 table is tried first and, when it has no row for the state, the ordinary steps
	// apply. One call makes one move at most.
	if (!moveCell(kMovesV3, obj, state))
		Goblin_v2::advanceMovement(obj, state);
}

} // End of namespace Gob
