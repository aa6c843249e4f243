// The version-1 goblins' walk: a click chooses a target cell, the current
// goblin turns and walks there cell by cell along the map's directions and
// way points, climbing where the map lets it.

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"

#include <string.h>

namespace Gob {

namespace {

// The four facings are even numbers so that half a facing serves as a row or column of the turn
// table: 0, 2, 4 and 6 give 0 to 3. The other values are goblin states, which facingOfState and
// moveByState must agree on when one is added or renumbered.
enum {
	kCellWidth = Map_v1::kCellWidth,
	kCellHeight = Map_v1::kCellHeight,
	kStandUpRight = 18,
	kStandDownLeft = 19,
	kStandClimbing = 20,
	kWaiting = 21,
	kActLeft = 10,
	kActRight = 11,
	kClimbUp = 8,
	kClimbDown = 9,
	kGoblin1Up = 28,
	kGoblin1Down = 29,
	kTurnRoundRight = 16,
	kTurnRoundLeft = 23,
	kIdlePeriod = 121,
	kFacingLeft = 0,
	kFacingUp = 2,
	kFacingRight = 4,
	kFacingDown = 6
};

// Rows are the facing turned from, columns the facing turned to, both halved. The diagonal holds
// the plain walking states 0, 2, 4 and 6, so asking for the facing already held gives a step
// instead of a turn. From right (4) to up (2) reads row 2, column 1: state 15, which facingOfState
// in turn reports as up.
const int16 kTurnStatesV1[4][4] = {
	{ 0, 22, 23, 24 }, { 13, 2, 12, 14 }, { 16, 15, 4, 17 }, { 27, 25, 26, 6 }
};

// The facing a state gives, -1 none.
int16 facingOfState(int16 state, bool goblin1) {
	// A turning state reports the facing it ends in. There are four facings, so the diagonal walks
	// count as sideways: 1 and 7 face left, 3 and 5 face right. A result of -1 tells moveAdvance
	// to leave the facing alone.
	switch (state) {
	case 0: case 1: case 7: case 13: case 16: case 27:
		return kFacingLeft;
	case 2: case 8: case 15: case 22: case 25:
		return kFacingUp;
	case 3: case 4: case 5: case 12: case 23: case 26:
		return kFacingRight;
	case 6: case 9: case 14: case 17: case 24:
		return kFacingDown;
	// The two ladder states of goblin 1 mean nothing for the others, so both this table and
	// moveByState ask which goblin is meant.
	case kGoblin1Up:
		return goblin1 ? kFacingUp : -1;
	case kGoblin1Down:
		return goblin1 ? kFacingDown : -1;
	default:
		return -1;
	}
}

// The cell move of a state.
void moveByState(int16 state, bool goblin1, int16 &x, int16 &y) {
	// Rows grow downward, so climbing up lowers y. Turning, standing and acting states fall to the
	// default and leave the cell as it is, which lets moveAdvance call this for whatever state
	// comes next.
	switch (state) {
	case 0: x--; break;
	case 1: x--; y--; break;
	case 2: case 8: y--; break;
	case 3: x++; y--; break;
	case 4: x++; break;
	case 5: x++; y++; break;
	case 6: case 9: case 38: y++; break;
	case 7: x--; y++; break;
	case kGoblin1Up: if (goblin1) y--; break;
	case kGoblin1Down: if (goblin1) y++; break;
	default: break;
	}
}

} // End of anonymous namespace

Goblin_v1::Goblin_v1(GobEngine *vm) : Goblin(vm) {
	// The size of the member decides how much is read, so the table must keep the member's
	// dimensions and element type.
	memcpy(_turnStates, kTurnStatesV1, sizeof(_turnStates));
}

int16 Goblin::turnState(int16 from, int16 to) const {
	// Division drops the fraction toward zero, so a facing of -1 lands in row 0 like a left
	// facing, while 8 gives 4 and is refused. A refused pair yields 0, which is also the number of
	// the walk to the left.
	const int r = from / 2, c = to / 2;
	if (r < 0 || r > 3 || c < 0 || c > 3)
		return 0;
	return (int16)(_turnStates[r][c] & 0xFF);
}

int16 Goblin::goblinUnderMouse(GobObject *object) {
	const Global &global = *_vm->_global;
	int16 result = 0;
	if (!_objectList)
		return 0;
	// The whole list is walked without stopping at a hit, so where goblins overlap the one latest
	// in the list wins. The result is the goblin's index plus one, which keeps 0 free for no
	// goblin, and the rectangle's edges themselves do not count as hits.
	for (Util::ListNode *node = _objectList->pHead; node; node = node->pNext) {
		const GobObject *o = (const GobObject *)node->pData;
		if (o == object)
			continue;
		for (int i = 0; i < kPlayableGoblins; i++) {
			if (o != _goblins[i])
				continue;
			if (global._interMouseX > o->left && global._interMouseX < o->right && global._interMouseY > o->top &&
			    global._interMouseY < o->bottom)
				result = (int16)(i + 1);
		}
	}
	return result;
}

void Goblin::playIdleState(int16 n) {
	GobObject *g = n >= 0 && n < kPlayableGoblins ? _goblins[n] : 0;
	if (!g)
		return;
	const Scenery::AnimLayer *layer = stateLayer(g, 0);
	const int16 frames = layer ? layer->framesCount : 0;
	g->frozen = 0;
	g->needsRedraw = 1;
	const int bit = 1 << _vm->_util->getRandom(7);
	// The current goblin never takes this branch. Another goblin takes it when the draw is not 0;
	// on a 0 it falls through to the test the current goblin gets.
	if (n != _currentGoblin && _vm->_util->getRandom(3) != 0) {
		if (g->state == kWaiting) {
			int16 queued = -1;
			if (bit == 16 || bit == 32)
				queued = 92;
			else if (bit == 1)
				queued = 86;
			else if (bit == 2)
				queued = 80;
			else if (bit == 4)
				queued = 89;
			else if (bit == 8)
				queued = 104;
			// Each base number starts a run with one state per goblin: goblin 2 with a bit of 4
			// queues 89 + 2 = 91. The state is only queued here; moveAdvance starts it when the
			// running cycle reaches its last frame.
			if (queued != -1)
				g->queuedState = (int16)(queued + n);
			// Back to waiting afterwards, and on waiting when nothing was drawn.
			g->nextState = kWaiting;
		}
	} else if (g->state >= 18 && g->state <= 21 && readVar(kVarResult) == 0 && g->frame == frames) {
		// Reached on the last frame of a standing or waiting state while the result variable is 0.
		// Without a layer the frame count is 0, so the frame must then be 0 as well.
		g->queuedState = (int16)(104 + n);
	}
}

void Goblin::placeInCell(GobObject *object, int16 cellX, int16 cellY, int16 layer) {
	Scenery &scenery = *_vm->_scenery;
	// These fields are cleared first so that nothing from an earlier measurement enters the sums
	// below. The call after them has its drawing argument at 0 and is made for the extents it
	// leaves in the scenery.
	scenery._redrawLeft = scenery._redrawBottom = 0;
	scenery._firstPieceLeft = scenery._firstPieceTop = 0;
	scenery.updateAnimLayer(layer, 0, object->animation, 0, object->x, object->y, 0);
	// The lower edge of the cell is the top of the next row, hence cellY + 1. Subtracting the
	// measured height sets the image's feet on that edge, so frames of different heights stand on
	// the same floor.
	object->y = (int16)((cellY + 1) * kCellHeight - (scenery._redrawBottom - scenery._firstPieceTop));
	object->x = (int16)(cellX * kCellWidth - (scenery._redrawLeft - scenery._firstPieceLeft));
}

void Goblin::clampClick() {
	const Map &map = *_vm->_map;
	_clickX = CLIP<int16>(_clickX, 0, (int16)(map._width - 1));
	_clickY = CLIP<int16>(_clickY, 0, (int16)(map._height - 1));
}

void Goblin::clickToCell(int16 pointX, int16 pointY) {
	_clickX = (int16)(pointX / kCellWidth);
	_clickY = (int16)(pointY / kCellHeight);
	clampClick();
}

// For actions 3 and 4 the pointer is drawn to the first shown object under it, in slot order. Each
// axis is centred by itself when the object is under 40 pixels there: left 100 and right 130 give
// x = 115, while an object 60 pixels tall keeps the pointer's y.
void Goblin::aimAtObject(int16 &pointX, int16 &pointY) {
	const Map &map = *_vm->_map;
	bool aimed = false;
	if (_action == 3 || _action == 4) {
		for (int i = 0; i < kObjects && !aimed; i++) {
			const GobObject *o = _objects[i];
			if (!o || o->kind != kKindShown || pointX < o->left || pointX > o->right || pointY < o->top ||
			    pointY > o->bottom)
				continue;
			aimed = true;
			if (o->right - o->left < 40)
				pointX = (int16)((o->left + o->right) / 2);
			if (o->bottom - o->top < 40)
				pointY = (int16)((o->top + o->bottom) / 2);
		}
	}
	// This conversion runs for every action, so for the others the function amounts to
	// clickToCell. The search below needs both an object under the pointer and a cell without an
	// item.
	clickToCell(pointX, pointY);
	if (!aimed || map.itemCell(_clickX, _clickY) != 0)
		return;
	// The item the object stands for lies in a cell around it.
	static const int8 kAround[8][2] = { { 0, 1 }, { 1, 1 }, { 1, 0 }, { 1, -1 }, { 0, -1 }, { -1, -1 }, { -1, 0 }, { -1, 1 } };
	// The cell below is tried first and the first neighbour holding an item wins. When none does,
	// the click keeps its own cell.
	for (const auto &d : kAround) {
		const int16 x = (int16)(_clickX + d[0]), y = (int16)(_clickY + d[1]);
		if (map.itemCell(x, y) != 0) {
			_clickX = x;
			_clickY = y;
			return;
		}
	}
}

void Goblin::snapToItemCell() {
	const Map &map = *_vm->_map;
	// Action 4 gets some tolerance when the cell is empty: the cell above is tried, then the one
	// to the right, then the one above that. Stepping up may leave the map at row 0, which the
	// clamp at the end puts right.
	if (_action == 4 && map.itemCell(_clickX, _clickY) == 0) {
		if (map.itemCell(_clickX, _clickY - 1) != 0) {
			_clickY--;
		} else if (_clickX + 1 < map._width) {
			if (map.itemCell(_clickX + 1, _clickY) != 0) {
				_clickX++;
			} else if (map.itemCell(_clickX + 1, _clickY - 1) != 0) {
				_clickX++;
				_clickY--;
			}
		}
	}
	clampClick();
}

int16 Goblin::objectOfItem(int16 itemId) const {
	// An item number outside the table, an item without an object and an object slot that is empty
	// all give -1, so callers need a single test on the pointer they look up with the result.
	if (itemId < 0 || itemId >= kItems)
		return -1;
	const int16 index = _itemObject[itemId];
	return index == kItemNotSet || !objectAt(index) ? (int16)-1 : index;
}

void Goblin::targetItemCell() {
	if (_action != 3 && _action != 4)
		return;
	Map &map = *_vm->_map;
	const int16 value = map.itemCell(_clickX, _clickY);
	// A map cell packs two item numbers: 0x0503 holds item 5 in the high byte and item 3 in the
	// low one. The chosen half is remembered in _itemLayer, 1 for the high byte.
	const int16 high = (int16)((value >> 8) & 0xFF), low = (int16)(value & 0xFF);
	const GobObject *highObject = objectAt(objectOfItem(high));
	int16 item = low;
	_itemLayer = 0;
	// The low item is the default. The high one replaces it when action 4 finds a pickable object
	// there, when the low half is empty, or when goblin 2 performs action 3. For 0x0503 and action
	// 4, item 5 is taken if its object is pickable, otherwise item 3.
	if ((_action == 4 && high != 0 && highObject && highObject->pickable) || low == 0 ||
	    (_action == 3 && _currentGoblin == 2 && high != 0)) {
		item = high;
		_itemLayer = 1;
	}
	_targetItem = _actionItem = item;

	// Items past the places have no cell to walk to.
	if (item >= Map::kItemPlaces) {
		// The destination that startWalkStep copied from the click stays in force here.
		clampClick();
		return;
	}
	const Map::ItemPlace &place = map._itemPlaces[item];
	// Item 0 reads place 0, which markWalkTarget has just filled with the clicked cell if that
	// cell is free and walkable. That is why it must run before this function.
	_clickY = map._destY = _targetY = place.y;
	if (_action == 3 || _actionItem == 0) {
		_clickX = map._destX = _targetX = place.x;
	} else {
		// Over the item's area: toward the side it is reached from, then
		// down, through the cells holding what the click found (the place's
		// row may have other items in the clicked column).
		const int16 mask = _itemLayer ? (int16)0xFF00 : (int16)0xFFFF;
		// An item of the high layer is compared by its high byte alone, so 0x0503 and 0x0507
		// match; on the low layer the whole value must agree. Cells outside the map never match,
		// which keeps the steps below inside it.
		auto same = [&](int16 x, int16 y) { return map.inside(x, y) && (map.itemCell(x, y) & mask) == (value & mask); };
		// A place facing right (4) is approached from the left and one facing left (0) from the
		// right, so the target shifts one cell to that side as long as the item reaches there.
		if (place.facing == 4 && same(_clickX - 1, _clickY))
			_clickX--;
		else if (place.facing == 0 && same(_clickX + 1, _clickY))
			_clickX++;
		if (same(_clickX, _clickY + 1))
			_clickY++;
		map._destX = _targetX = _clickX;
		map._destY = _targetY = _clickY;
	}

	GobObject *object = objectAt(objectOfItem(_actionItem));
	// A pickable object is approached by where its image stands, not by its item area. The
	// measured middle and lower edge give the cell, and it replaces the earlier target only if it
	// is walkable.
	if (_action == 4 && _actionItem != 0 && object && object->pickable) {
		Scenery &scenery = *_vm->_scenery;
		if (const GobState *entry = currentEntry(object, 0))
			object->animation = entry->animation;
		const GobState *variant = currentEntry(object, object->stateVariant);
		scenery.updateAnimLayer(variant ? variant->layer : -1, 0, object->animation, 0, object->x, object->y, 0);
		const int16 tx = (int16)((scenery._redrawLeft + scenery._redrawRight) / 2);
		const int16 ty = scenery._redrawBottom;
		int16 cy = (int16)(ty / kCellHeight);
		if (cy > 0)
			cy--;
		int16 cx = (int16)(tx / kCellWidth);
		// An image centred less than 6 pixels into a cell counts for the cell before it. With the
		// centre 4 pixels into column 10, cx becomes 9, and a place facing 0 moves it back to 10.
		if (cx > 0 && tx % kCellWidth < 6)
			cx--;
		if (place.facing == 0 || place.facing == -1)
			cx++;
		if (map.getPass(cx, cy) == Map::kWalkable) {
			_clickX = map._destX = _targetX = cx;
			_clickY = map._destY = _targetY = cy;
		}
	}
	clampClick();
}

void Goblin::snapToPassableCell(int16 pointX, int16 pointY) {
	Map &map = *_vm->_map;
	clampClick();
	if (map.getPass(_clickX, _clickY) != 0 || (_action != 0 && map.itemCell(_clickX, _clickY) != 0))
		return;
	// Each direction offers its first cell with a nonzero pass value, and the lowest cost wins.
	// The comparison is strict, so on equal cost the earlier direction stays, in the order left,
	// right, down, up. If no direction offers one, both moves stay 0 and so does the click.
	int16 best = -1, moveX = 0, moveY = 0;
	auto choose = [&](int16 distance, int16 dx, int16 dy) {
		if (best == -1 || distance < best) {
			best = distance;
			moveX = dx;
			moveY = dy;
		}
	};
	for (int16 i = 1; i <= _clickX; i++)
		if (map.getPass(_clickX - i, _clickY) != 0) {
			// Costs are in pixels from the pointer, not in whole cells. If cells were 12 pixels
			// wide and the pointer 3 pixels into its cell, the left neighbour would cost 0 * 12 +
			// 3 + 1 = 4 and the right one 12 - 3 = 9.
			choose((int16)((i - 1) * kCellWidth + pointX % kCellWidth + 1), (int16)-i, 0);
			break;
		}
	for (int16 i = 1; _clickX + i < map._width; i++)
		if (map.getPass(_clickX + i, _clickY) != 0) {
			choose((int16)(i * kCellWidth - pointX % kCellWidth), i, 0);
			break;
		}
	for (int16 i = 1; _clickY + i < map._height; i++)
		if (map.getPass(_clickX, _clickY + i) != 0) {
			choose((int16)(i * kCellHeight - pointY % kCellHeight), 0, i);
			break;
		}
	for (int16 i = 1; i <= _clickY; i++)
		if (map.getPass(_clickX, _clickY - i) != 0) {
			choose((int16)(i * kCellHeight + pointY % kCellHeight), 0, (int16)-i);
			break;
		}
	_clickX += moveX;
	_clickY += moveY;
	clampClick();
}

void Goblin::markWalkTarget(GobObject *object) {
	Map &map = *_vm->_map;
	// Place 0 doubles as the target of a plain walk. Its facing, -4 or -1, keeps the side the
	// goblin looks to now, and actionStep maps these to the left and right action.
	if (map.itemCell(_clickX, _clickY) == 0 && map.getPass(_clickX, _clickY) == Map::kWalkable) {
		map._itemPlaces[0].x = (int8)_clickX;
		map._itemPlaces[0].y = (int8)_clickY;
		map._itemPlaces[0].facing = (int8)(object->facing == kFacingLeft ? -4 : -1);
	}
}

void Goblin::checkClickOnGoblin(int16 frameCount, GobObject *object, int16 &clickedGoblin, int16 &nextAction) {
	const Global &global = *_vm->_global;
	Map &map = *_vm->_map;
	const int16 mx = global._interMouseX, my = global._interMouseY;
	// A click on the goblin's own feet turns it round: with its bottom at 150, y from 141 to 149
	// counts. Facing right or down starts state 16, which ends facing left; facing left or up
	// starts 23, which ends facing right.
	if (mx > object->left && mx < object->right && my < object->bottom && object->bottom - my < 10 &&
	    _action == 0) {
		nextAction = (object->facing & 4) ? kTurnRoundRight : kTurnRoundLeft;
		// moveAdvance raises the frame before comparing it with the count, so the turn begins in
		// this same step. Clearing the path state matters too: movePathFind would otherwise
		// overwrite nextAction with a walking direction.
		object->frame = (int16)(frameCount - 1);
		_pathState = 0;
		return;
	}
	clickedGoblin = goblinUnderMouse(object);
	if (clickedGoblin != 0) {
		_pathState = 0;
	} else if (map._goblinX == _clickX && map._goblinY == _clickY) {
		// The goblin already stands on the clicked cell, so there is nothing to walk. With an
		// action set, movePathFind finds it ready later in this same step.
		if (_action != 0)
			_readyToAct = 1;
		_pathState = 0;
	}
}

void Goblin::startWalkStep(int16 frameCount, int16 action, int16 continueWalk, GobObject *object,
                           int16 &clickedGoblin, int16 &nextAction) {
	Map &map = *_vm->_map;
	if (continueWalk && !_atTarget && !_readyToAct && readVar(kVarResult) == 0 && object->kind != kKindHidden &&
	    object->state != kActLeft && object->state != kActRight) {
		// A borrowed state is cut short by moving to its last frame, so the next increment ends it
		// and the walk can start.
		if (object->state >= kBorrowedStates)
			object->frame = (int16)(frameCount - 1);
		_action = action;
		_forcedStates[0] = _forcedStates[1] = _forcedStates[2] = -1;
		int16 pointX = _vm->_global->_interMouseX, pointY = _vm->_global->_interMouseY;
		if (action == 3) {
			pointX += 6;
			pointY += 7;
		} else if (action == 4) {
			pointX += 7;
			pointY += 12;
		}
		aimAtObject(pointX, pointY);
		snapToPassableCell(pointX, pointY);
		snapToItemCell();
		// The order matters from here. The click becomes the destination, targetItemCell may
		// replace it, and initiateMove plans with the outcome. checkClickOnGoblin comes last
		// because it cancels the path that initiateMove has just set.
		map._destX = _targetX = _clickX;
		map._destY = _targetY = _clickY;
		markWalkTarget(object);
		targetItemCell();
		initiateMove(0);
		checkClickOnGoblin(frameCount, object, clickedGoblin, nextAction);
		return;
	}
	// Readiness holds for the clicked cell alone and is dropped once the goblin is found
	// elsewhere.
	if (_readyToAct && (map._goblinX != _clickX || map._goblinY != _clickY))
		_readyToAct = 0;
	if (object->kind == kKindHidden)
		clickedGoblin = goblinUnderMouse(object);
}

void Goblin::forceClimbStates(GobObject *object) {
	if (object != _goblins[1])
		return;
	Map &map = *_vm->_map;
	const int16 x = map._goblinX, y = map._goblinY;
	const int8 here = map.getPass(x, y), above = map.getPass(x, y - 1), below = map.getPass(x, y + 1);
	const int16 next = object->nextState;
	const int16 f = object->facing;
	const bool upward = f == kFacingLeft || f == kFacingUp || f == kFacingRight;
	const bool downward = f == kFacingLeft || f == kFacingRight || f == kFacingDown;
	// The four checks run in turn and a later match replaces an earlier
	// one: on goblin 1's ladder the facing decides over the state asked for.
	int16 forced = -1;
	if (next == kGoblin1Up && above == Map::kClimbGoblin1)
		forced = kGoblin1Up;
	else if (next == kGoblin1Down && below == Map::kClimbGoblin1)
		forced = kGoblin1Down;
	// Facing left or right satisfies both directions, so up is tried before down. Goblin 1
	// standing (20) on its own ladder and facing down, with more ladder below, is forced into
	// state 29.
	if ((next == kStandClimbing || next == kGoblin1Up || next == kGoblin1Down) && here == Map::kClimbGoblin1) {
		if (upward && above == Map::kClimbGoblin1)
			forced = kGoblin1Up;
		else if (downward && below == Map::kClimbGoblin1)
			forced = kGoblin1Down;
	}
	if (next == kClimbUp && above == Map::kClimb)
		forced = kClimbUp;
	else if (next == kClimbDown && below == Map::kClimb)
		forced = kClimbDown;
	if (next == kStandClimbing && here == Map::kClimb) {
		if (upward && above == Map::kClimb)
			forced = kClimbUp;
		else if (downward && below == Map::kClimb)
			forced = kClimbDown;
	}
	// Slot 0 takes the state and -1 in slot 1 ends the list. With no match the slots keep what
	// they had; takeForced in moveAdvance uses them up.
	if (forced != -1) {
		_forcedStates[0] = forced;
		_forcedStates[1] = -1;
	}
}

int16 Goblin::moveGoblinStep(GobObject *object, int16 continueWalk, int16 action) {
	if (!object)
		return 0;
	const Scenery::AnimLayer *layer = stateLayer(object, 0);
	const int16 frameCount = layer ? layer->framesCount : 0;
	// The drawing order follows the goblin's feet: a bottom of 120 gives 120 / 24 + 3 = 8. States
	// 30 and 31 keep the order they have.
	if (readVar(kVarResult) == 0 && object->state != 30 && object->state != 31)
		object->order = (int8)(object->bottom / 24 + 3);
	Map &map = *_vm->_map;
	// The map holds the cell of one goblin at a time. After a change of goblin it is reloaded from
	// _cells before the click is planned, or the path would start at the previous goblin's place.
	if (_currentGoblin != _placedGoblin && _currentGoblin >= 0 && _currentGoblin < kPlayableGoblins) {
		map._goblinX = _cells[_currentGoblin][0];
		map._goblinY = _cells[_currentGoblin][1];
		_placedGoblin = _currentGoblin;
	}
	if (const GobState *entry = currentEntry(object, object->stateVariant)) {
		object->animation = entry->animation;
		_walkLayer = entry->layer;
	}
	int16 clickedGoblin = 0, nextAction = 0;
	startWalkStep(frameCount, action, continueWalk, object, clickedGoblin, nextAction);
	forceClimbStates(object);
	moveAdvance(0, object, nextAction, frameCount);
	return clickedGoblin;
}

void Goblin_v1::initiateMove(Mult::MultObject *) {
	Map &map = *_vm->_map;
	map.findNearestToDest();
	map.findNearestToGob();
	map.optimizePoints();
	_pathState = (byte)map.checkStraightPath(map._goblinX, map._goblinY, _clickX, _clickY);
	if (_pathState == Map::kPathStuck) {
		// Without a straight path the goblin needs way points. If they do not connect either, the
		// walk is dropped; otherwise the nearest way point becomes the interim destination while
		// _targetX and _targetY keep the final one.
		if (map.checkWayPointPath(map._goblinX, map._goblinY, _clickX, _clickY, map._nearWayPoint,
		                          map._destWayPoint) == 0) {
			_pathState = 0;
		} else if (map._wayPoints && map._nearWayPoint >= 0 && map._nearWayPoint < map._wayPointCount) {
			map._destX = map._wayPoints[map._nearWayPoint].x;
			map._destY = map._wayPoints[map._nearWayPoint].y;
		}
	}
}

void Goblin_v1::movePathFind(Mult::MultObject *, GobObject *object, int16 nextAction) {
	Map &map = *_vm->_map;
	const int16 current = _currentGoblin;
	if (_pathState == 1) {
		map._goblinX = _cells[current][0];
		map._goblinY = _cells[current][1];
		if (map._goblinX == _clickX && map._goblinY == _clickY && _action != 0) {
			_readyToAct = 1;
			_pathState = 0;
		}
		// In path state 1 the direction replaces the nextAction passed in, so a requested turn
		// gets through only with the path state at 0. No direction left means the walk is over.
		nextAction = map.stepDirection(map._goblinX, map._goblinY, map._destX, map._destY);
		if (nextAction == 0)
			_pathState = 0;
	} else if (_pathState == 3) {
		map._goblinX = _cells[current][0];
		map._goblinY = _cells[current][1];
		if (map._goblinX == _targetX && map._goblinY == _targetY) {
			_pathState = 1;
			map._destX = _clickX;
			map._destY = _clickY;
		} else {
			const bool near = map._nearWayPoint >= 0 && map._nearWayPoint < map._wayPointCount;
			// The straight way is tested again at every step, so the goblin leaves the way points
			// as soon as the target can be reached directly.
			if (map.checkStraightPath(map._goblinX, map._goblinY, _targetX, _targetY) == Map::kPathReached) {
				map._destX = _targetX;
				map._destY = _targetY;
			} else if (near && map._goblinX == map._destX && map._goblinY == map._destY) {
				if (map._nearWayPoint > map._destWayPoint || map._nearWayPoint < map._destWayPoint) {
					// Way points are followed in number order, up or down toward the last one. The
					// destination is taken from the current point before the number moves on: at
					// point 2 heading for 5, the goblin walks to 2 and the number becomes 3,
					// unless optimizePoints changes it first.
					const int16 step = map._nearWayPoint > map._destWayPoint ? -1 : 1;
					map.optimizePoints();
					map._destX = map._wayPoints[map._nearWayPoint].x;
					map._destY = map._wayPoints[map._nearWayPoint].y;
					if (map._nearWayPoint != map._destWayPoint)
						map._nearWayPoint += step;
				} else if (map.checkStraightPath(map._goblinX, map._goblinY, _targetX, _targetY) == Map::kPathStuck &&
				           map.getPass(_clickX, _clickY) != 0) {
					map._destX = map._wayPoints[map._nearWayPoint].x;
					map._destY = map._wayPoints[map._nearWayPoint].y;
				} else {
					_pathState = 1;
					map._destX = _clickX;
					map._destY = _clickY;
				}
			}
			nextAction = map.stepDirection(map._goblinX, map._goblinY, map._destX, map._destY);
		}
	}

	if (_readyToAct && (_action == 3 || _action == 4)) {
		// Returning here protects the state actionStep chooses; the switch below would replace it
		// with a standing state.
		actionStep(object);
		return;
	}

	const int16 cx = map._goblinX, cy = map._goblinY;
	const bool goblin1 = object == _goblins[1];
	const int8 here = map.getPass(cx, cy);
	// Goblin 1's ladder bars the other goblins. A blocked direction clears the path state and
	// leaves nextState unchanged, so the standing state is picked in a later step.
	auto blocked = [&](int16 x, int16 y) { return map.getPass(x, y) == Map::kClimbGoblin1 && !goblin1; };
	const int16 facing = object->facing;
	switch (nextAction) {
	case Map::kDirW:
		object->nextState = turnState(facing, kFacingLeft);
		break;
	case Map::kDirE:
		object->nextState = turnState(facing, kFacingRight);
		break;
	case kTurnRoundRight:
	case kTurnRoundLeft:
		object->nextState = nextAction;
		break;
	case Map::kDirN:
		if (blocked(cx, cy - 1))
			_pathState = 0;
		else
			object->nextState = here == Map::kClimb ? kClimbUp
				: here == Map::kClimbGoblin1 && goblin1 ? (int)kGoblin1Up : turnState(facing, kFacingUp);
		break;
	case Map::kDirS:
		if (blocked(cx, cy + 1))
			_pathState = 0;
		else
			object->nextState = here == Map::kClimb ? kClimbDown
				: here == Map::kClimbGoblin1 && goblin1 ? (int)kGoblin1Down : turnState(facing, kFacingDown);
		break;
	case Map::kDirSE:
		// A diagonal step needs the matching sideways facing. A goblin facing left that heads
		// south-east first gets turning state 23, and once it faces right, state 5.
		if (blocked(cx + 1, cy + 1))
			_pathState = 0;
		else
			object->nextState = facing == kFacingRight ? 5 : turnState(facing, kFacingRight);
		break;
	case Map::kDirNE:
		if (blocked(cx + 1, cy - 1))
			_pathState = 0;
		else
			object->nextState = facing == kFacingRight ? 3 : turnState(facing, kFacingRight);
		break;
	case Map::kDirSW:
		if (blocked(cx - 1, cy + 1))
			_pathState = 0;
		else
			object->nextState = facing == kFacingLeft ? 7 : turnState(facing, kFacingLeft);
		break;
	case Map::kDirNW:
		if (blocked(cx - 1, cy - 1))
			_pathState = 0;
		else
			object->nextState = facing == kFacingLeft ? 1 : turnState(facing, kFacingLeft);
		break;
	default:
		if (here == Map::kClimb || (here == Map::kClimbGoblin1 && goblin1))
			object->nextState = kStandClimbing;
		else
			object->nextState = facing == kFacingUp || facing == kFacingRight ? kStandUpRight : kStandDownLeft;
		break;
	}
}

void Goblin::actionStep(GobObject *object) {
	// Goblin 0 with an empty pocket (-1) cannot perform action 3, and action 4 needs an object it
	// can pick up. In both cases readiness and the target item are cleared, so the attempt is not
	// repeated each step.
	if (object == _goblins[0] && _pocketObject == -1) {
		if (_action == 3) {
			_readyToAct = 0;
			_targetItem = -1;
			return;
		}
		const GobObject *item = objectAt(objectOfItem(_actionItem));
		if (_actionItem == 0 || (item && !item->pickable)) {
			// Nothing there to pick up: a shrug.
			object->queuedState = 104;
			_readyToAct = 0;
			_targetItem = -1;
			return;
		}
	}
	if (_actionItem < 0 || _actionItem >= Map::kItemPlaces)
		return;
	const int8 facing = _vm->_map->_itemPlaces[_actionItem].facing;
	// The facing is set here along with the state, because facingOfState has no entry for the
	// acting states 10 and 11.
	if (facing == 0 || facing == -4) {
		object->nextState = kActLeft;
		object->facing = kFacingLeft;
		_targetItem = -1;
	} else if (facing == 4 || facing == -1) {
		object->nextState = kActRight;
		object->facing = kFacingRight;
		_targetItem = -1;
	}
}

void Goblin_v1::moveAdvance(Mult::MultObject *, GobObject *object, int16 nextAction, int16 frameCount) {
	// The version-1 goblins are records; a mult object has none.
	if (!object)
		return;
	Map &map = *_vm->_map;
	const bool goblin1 = object == _goblins[1];
	const int16 current = _currentGoblin;
	// The path finder picks a next state on every frame, but it takes effect only at frame 3 of a
	// movement or at the end of a cycle. Choices made in between simply replace each other.
	movePathFind(0, object, nextAction);
	object->frame++;
	if (object->frame == 1)
		object->startState = object->state;
	const bool ownTable = object->stateTable == object->ownStateTable;
	if (!_atTarget && ownTable) {
		const int16 f = facingOfState(object->state, goblin1);
		if (f != -1)
			object->facing = f;
	}
	if (ownTable && object->state >= 0 && object->state <= 9 && (object->frame == 3 || object->frame == 6))
		_vm->_snd->speakerOn((int16)(10 * _vm->_util->getRandom(3) + 50), 5);
	if (object == _goblins[0] && ownTable && (object->state == kActLeft || object->state == kActRight) &&
	    object->frame == 9) {
		_vm->_snd->stopSound(0);
		if (!_sounds[kPickUpSound].empty())
			_vm->_snd->playSample(_sounds[kPickUpSound], 1, _pocketObject != -1 ? 9000 : 5000);
	}
	if (++_idleCounter == kIdlePeriod) {
		_idleCounter = 0;
		for (int16 i = 0; i < kPlayableGoblins; i++)
			playIdleState(i);
	}

	auto moveCell = [&](int16 goblin, int16 state, bool isGoblin1) {
		int16 x = _cells[goblin][0], y = _cells[goblin][1];
		moveByState(state, isGoblin1, x, y);
		// A climb forced from the cell before the last step can point past
		// the map's edge: the goblin stays on the map.
		if (x < 0 || y < 0 || x >= map._width || y >= map._height)
			return;
		_cells[goblin][0] = (byte)x;
		_cells[goblin][1] = (byte)y;
	};
	// A forced state overrides the path finder's choice. The remaining slots move down by one, so
	// several can be carried out in turn.
	auto takeForced = [&]() {
		if (_forcedStates[0] == -1)
			return;
		object->nextState = _forcedStates[0];
		for (int i = 0; i + 1 < kForcedStates; i++)
			_forcedStates[i] = _forcedStates[i + 1];
	};
	auto cellOf = [&](int16 &x, int16 &y) {
		x = _cells[current][0];
		y = _cells[current][1];
	};

	if (object->queuedState != -1 && object->frame == frameCount && object->queuedState != object->state) {
		// A queued state is no step: the image moves on by the layer's own offset instead of being
		// set into a cell, and the return keeps the goblin's cell as it was.
		object->nextState = object->queuedState;
		object->queuedState = -1;
		int16 nx = object->x, ny = object->y;
		if (object->animation >= 0 && object->animation < Scenery::kMaxAnims &&
		    _vm->_scenery->_animPicCount[object->animation] != 0 && _walkLayer >= 0 &&
		    _walkLayer < _vm->_scenery->getAnimLayersCount(object->animation)) {
			const Scenery::AnimLayer *l = _vm->_scenery->getAnimLayer(object->animation, _walkLayer);
			nx += l->deltaX;
			ny += l->deltaY;
		}
		_walkLayer = setStateAnim(object);
		object->x = nx;
		object->y = ny;
		return;
	}

	if (ownTable && object->frame == 3 &&
	    (object->state < 10 || (goblin1 && (object->state == kGoblin1Up || object->state == kGoblin1Down)))) {
		takeForced();
		// The map gets the cell before the move, and the image is placed there too, while _cells
		// already holds the next one. The animation then carries the goblin across, so placing it
		// after the move would make it jump a cell ahead.
		cellOf(map._goblinX, map._goblinY);
		const bool changed = object->nextState != object->state;
		if (changed)
			_walkLayer = setStateAnim(object);
		moveCell(current, object->state, goblin1);
		if (changed)
			placeInCell(object, map._goblinX, map._goblinY, _walkLayer);
		if ((object->state == kActLeft || object->state == kActRight) && current != 0)
			_atTarget = 1;
	}

	if (object->frame == frameCount) {
		takeForced();
		cellOf(map._goblinX, map._goblinY);
		_walkLayer = setStateAnim(object);
		// The table is compared afresh because setting the new state may have switched it;
		// ownTable still describes the state that just ended.
		if (object->stateTable == object->ownStateTable) {
			moveCell(current, object->nextState, goblin1);
		}
		placeInCell(object, map._goblinX, map._goblinY, _walkLayer);
		// Goblins other than 0 are marked as being at their target once they act. startWalkStep
		// then takes no new click, and the facing no longer follows the state.
		if ((object->state == kActLeft || object->state == kActRight) && current != 0)
			_atTarget = 1;
	}
}

} // End of namespace Gob
