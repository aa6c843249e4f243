/*
 * Turns a request to move a mega into a list of animation steps behind its compact's fields.
 * routeFinder drives it: readWalkData loads the floor's bars and nodes and the mega's walk set,
 * getRoute searches the nodes, chooseSmoothest splits each leg into straight and diagonal parts,
 * and one of two animators lays down the frames, which writeWalk copies out. The stages hand over
 * through members (_node, _route, _smoothPath, _modularPath, _walk), so their order is fixed and
 * one Router works on one route at a time. Positions are summed in 16.16 fixed point.
 */
#include "engines/sword1/router.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

// NO_DISTANCE marks a node not reached yet and must stay above the cost of a usable route.
// MAX_ADVANCE times MAX_SCALE is 2^36, which is why the animators sum their positions in 64 bits.
enum {
	NO_DISTANCE = 9999,
	GRID_HEADER_SIZE = 36,   // the resource header and four values
	BAR_SIZE = 24,
	NODE_SIZE = 4,
	WALK_SET_HEADER = 2,
	// The player's extra frames, counted from the start of its walk set.
	PLAYER_TURN_LEFT_EXTRA = 42,
	PLAYER_TURN_RIGHT_EXTRA = 50,
	SECOND_TURN_LEFT_EXTRA = 8,
	SECOND_TURN_RIGHT_EXTRA = 16,
	// Turning steps: frames added to the last step before a turn one way or
	// the other.
	TURN_STEP_LEFT = 104,
	TURN_STEP_RIGHT = 200,
	MAX_ADVANCE = 4096,
	MAX_SCALE = 1 << 24
};

// The player's starting and stopping frames when walking right or left.
const struct {
	// The numbers assume 12 walk frames a direction, six to a step. A last step to the right that
	// begins at frame 24 gets 278 added and plays 302 to 307, then stop frame 308; one that begins
	// at 30 plays 309 to 314, then 315.
	int32 dir;
	int32 startFrames[3];
	// A last step beginning at these frames gets the stop frames after it.
	struct Stop {
		int32 firstFrame, added, stopFrame;
	} stops[2];
} kPlayerWalkEnds[] = {
	{ 2, { 296, 297, 298 }, { { 24, 278, 308 }, { 30, 279, 315 } } },
	{ 6, { 299, 300, 301 }, { { 72, 244, 322 }, { 78, 245, 329 } } },
};
const int32 kStopFrameStep = 7;

// The cost of turning by a difference of directions (modulo 8).
const int32 kTurnCost[NO_DIRECTIONS] = { 0, 1, 3, 5, 7, 5, 3, 1 };

// Zero counts as positive. A level leg to the right therefore still gets a diagonal direction, 3,
// in extractRoute.
int32 sign(int32 v) {
	return v < 0 ? -1 : 1;
}

// The mask wraps negative differences: from 7 to 1 is -6, which becomes 2 and costs 3, the same as
// from 1 to 7.
int32 turnCost(int32 from, int32 to) {
	return kTurnCost[(to - from) & 7];
}

} // End of anonymous namespace

Router::Router(ObjectMan *objMan, ResMan *resMan)
	: _playerTargetX(0), _playerTargetY(0), _playerTargetDir(0), _playerTargetStance(0), _objMan(objMan),
	  _resMan(resMan), _nBars(0), _nNodes(0), _startX(0), _startY(0), _startDir(0), _targetX(0), _targetY(0),
	  _targetDir(0), _scaleA(0), _scaleB(0), _megaId(0), _routeLength(0), _smoothLength(0), _modularLength(0),
	  _framesPerStep(0), _framesPerChar(0), _nWalkFrames(0), _nTurnFrames(0), _diagonalx(0), _diagonaly(0),
	  _standFrames(0), _turnFramesLeft(0), _turnFramesRight(0), _walkFramesLeft(0), _walkFramesRight(0),
	  _stepOffset(0), _walkLength(0) {
	memset(_modX, 0, sizeof(_modX));
	memset(_modY, 0, sizeof(_modY));
}

// These fields are only stored here; routeFinder works from its own arguments.
void Router::setRouteTarget(int32 x, int32 y, int32 dir, int32 stance) {
	_playerTargetX = x;
	_playerTargetY = y;
	_playerTargetDir = dir;
	_playerTargetStance = stance;
}

// Directions run from 0 (towards smaller y) through 2 (larger x), 4 and 6. A slope below 1/9
// counts as level, and dx below 2.25 times dy as upright. With dx 100, a dy of 10 gives 2 (360 <
// 400), 20 gives 3, and 50 gives 4 (800 < 900). Two equal points fall through both tests and give
// 7.
int32 Router::targetDirection(int32 x1, int32 y1, int32 x2, int32 y2) {
	const int32 dx = x2 - x1, dy = y2 - y1;
	const int32 adx = abs(dx), ady = abs(dy);
	if (36 * ady < 4 * adx)
		return dx <= 0 ? 6 : 2;
	if (8 * adx < 18 * ady)
		return dy <= 0 ? 0 : 4;
	if (dx > 0)
		return dy <= 0 ? 1 : 3;
	return dy <= 0 ? 7 : 5;
}

// The result is 16.16 fixed point, so 65536 is full size. The product is taken in 64 bits because
// slope times y can exceed 32 bits before it is clipped.
int32 Router::scaleAt(int32 y) const {
	// Scales beyond 256 times full size are no floor's.
	const int64 scale = (int64)_scaleA * y + _scaleB;
	return (int32)CLIP<int64>(scale, -MAX_SCALE, MAX_SCALE);
}

bool Router::isWalker() const {
	return _megaId == PLAYER_OBJECT || _megaId == SECOND_WALKER;
}

// --- Route finding ------------------------------------------------------------

int32 Router::routeFinder(int32 id, Compact *mega, int32 x, int32 y, int32 dir) {
	// The id has to be set before readWalkData, which picks the turn frames by it, and _walkLength
	// has to be zero because the animators append.
	_megaId = id;
	_targetX = x;
	_targetY = y;
	_targetDir = dir;
	_walkLength = 0;
	if (!readWalkData(mega))
		return ROUTE_NONE;

	int32 result = getRoute();
	if (result == ROUTE_TURN) {
		// A target direction above 7 names no facing, so the mega keeps the one it has. Both path
		// entries carry a num of 0, so slidyWalkAnimator skips them as legs and produces just the
		// turn and the standing frame.
		if (_targetDir > 7)
			_targetDir = _startDir;
		const PathData path[3] = { { _startX, _startY, _startDir, 0 }, { _startX, _startY, _targetDir, 0 },
		                           { _startX, _startY, END_DIRECTION, 255 } };
		memcpy(_modularPath, path, sizeof(path));
		_modularLength = 2;
		slidyWalkAnimator();
	} else if (result == ROUTE_WALK) {
		if (!chooseSmoothest())
			return ROUTE_NONE;
		// The solid walk stops where whole steps end, so it is tried only when the final facing is
		// open. When it fails, its steps are discarded and the modular path is rebuilt from the
		// smooth path, because solidWalkAnimator has overwritten the leg ends.
		bool done = false;
		if (_targetDir == ANY_DIRECTION && solidPath())
			done = solidWalkAnimator();
		if (!done) {
			_walkLength = 0;
			slidyPath();
			slidyWalkAnimator();
		}
	}
	if (result == ROUTE_WALK || result == ROUTE_TURN)
		writeWalk(mega);
	return result;
}

bool Router::loadGrid(const byte *grid, uint32 length, bool bigEndian, int32 startX, int32 startY, int32 targetX,
                      int32 targetY) {
	// Cleared first, so that a rejected grid leaves no bars or nodes of the previous floor behind.
	_nBars = _nNodes = 0;
	if (length < GRID_HEADER_SIZE) {
		warning("Router: the walk grid holds %d bytes, too few for its header", length);
		return false;
	}
	auto read32 = [&](const byte *p) { return (int32)(bigEndian ? READ_BE_UINT32(p) : READ_LE_UINT32(p)); };
	auto read16 = [&](const byte *p) { return (int16)(bigEndian ? READ_BE_UINT16(p) : READ_LE_UINT16(p)); };
	int32 bars = read32(grid + 28), nodes = read32(grid + 32);
	// More than the tables hold counts as none.
	if (bars < 0 || bars > O_GRID_SIZE - 1)
		bars = 0;
	if (nodes < 0 || nodes > O_GRID_SIZE - 2)
		nodes = 0;
	// The size is summed in 64 bits before the tables are read. Two bars and three nodes need 36 +
	// 48 + 12 = 96 bytes.
	if (GRID_HEADER_SIZE + (uint64)bars * BAR_SIZE + (uint64)nodes * NODE_SIZE > length) {
		warning("Router: the walk grid's %d bars and %d nodes run past its %d bytes", bars, nodes, length);
		return false;
	}
	const byte *p = grid + GRID_HEADER_SIZE;
	for (int32 i = 0; i < bars; i++, p += BAR_SIZE) {
		BarData &b = _bars[i];
		// The pointers are in the order of the data: ten 16-bit values fill bytes 0 to 19 of a
		// bar, and the 32-bit co follows at byte 20.
		int16 *fields[] = { &b.x1, &b.y1, &b.x2, &b.y2, &b.xmin, &b.ymin, &b.xmax, &b.ymax, &b.dx, &b.dy };
		for (int f = 0; f < 10; f++)
			*fields[f] = read16(p + 2 * f);
		b.co = read32(p + 20);
	}
	_nBars = bars;
	// Node 0 is the start, the grid's nodes follow, the last is the target.
	_node[0].x = (int16)startX;
	_node[0].y = (int16)startY;
	_node[0].level = 1;
	_node[0].prev = 0;
	_node[0].dist = 0;
	for (int32 i = 0; i < nodes; i++, p += NODE_SIZE) {
		_node[i + 1].x = read16(p);
		_node[i + 1].y = read16(p + 2);
	}
	// _nNodes is the index of the target, not a count, so loops over the grid include it with <=.
	// The limit of O_GRID_SIZE - 2 on the grid's own nodes leaves two entries for start and
	// target.
	_nNodes = nodes + 1;
	_node[_nNodes].x = (int16)targetX;
	_node[_nNodes].y = (int16)targetY;
	for (int32 i = 1; i <= _nNodes; i++) {
		_node[i].level = 0;
		_node[i].prev = 0;
		_node[i].dist = NO_DISTANCE;
	}
	return true;
}

bool Router::readWalkData(Compact *mega) {
	_startX = mega->posX;
	_startY = mega->posY;
	// The direction indexes tables of eight, so it is masked here once for the later stages.
	_startDir = mega->dir & 7;
	_scaleA = mega->scaleSlope;
	_scaleB = mega->scaleBase;

	const Compact *floor = _objMan->fetchObject((uint32)mega->place);
	const uint32 gridId = (uint32)floor->resource;
	const byte *grid = (const byte *)_resMan->acquireData(gridId);
	const bool gridRead = loadGrid(grid, _resMan->resourceLength(gridId), _resMan->isBigEndian(), _startX, _startY,
	                               _targetX, _targetY);
	// loadGrid has copied the bars and nodes into members, so the resource can go before the
	// result is looked at. Both outcomes have to pass this release to keep the user count
	// balanced.
	_resMan->release(gridId);
	if (!gridRead)
		return false;

	const uint32 walkId = (uint32)mega->walkSetRes;
	const byte *walk = (const byte *)_resMan->acquireData(walkId);
	const uint32 length = _resMan->resourceLength(walkId);
	bool walkRead = false;
	if (length >= WALK_SET_HEADER) {
		_nWalkFrames = walk[0];
		_nTurnFrames = walk[1];
		// The set holds one table of x advances, one of y advances, then eight x and eight y step
		// lengths, as 32-bit values. With 12 walk and 2 turn frames there are 15 entries a
		// direction and 120 in a table, so the set needs 2 + 4 * (240 + 16) = 1026 bytes.
		const uint32 perDirection = _nWalkFrames + _nTurnFrames + 1;
		const uint32 frames = NO_DIRECTIONS * perDirection;
		// The walk sets are little-endian in every release.
		if (WALK_SET_HEADER + 4 * (2 * frames + 2 * NO_DIRECTIONS) <= length && _nWalkFrames >= 2) {
			const byte *p = walk + WALK_SET_HEADER;
			for (uint32 i = 0; i < frames; i++, p += 4)
				_dx[i] = (int32)READ_LE_UINT32(p);
			for (uint32 i = 0; i < frames; i++, p += 4)
				_dy[i] = (int32)READ_LE_UINT32(p);
			for (int i = 0; i < NO_DIRECTIONS; i++, p += 4)
				_modX[i] = (int32)READ_LE_UINT32(p);
			for (int i = 0; i < NO_DIRECTIONS; i++, p += 4)
				_modY[i] = (int32)READ_LE_UINT32(p);
			walkRead = true;
			// A step or an advance longer than a room is no walk set's.
			for (uint32 i = 0; i < frames; i++)
				walkRead &= abs(_dx[i]) <= MAX_ADVANCE && abs(_dy[i]) <= MAX_ADVANCE;
			for (int i = 0; i < NO_DIRECTIONS; i++)
				walkRead &= abs(_modX[i]) <= MAX_ADVANCE && abs(_modY[i]) <= MAX_ADVANCE;
		}
	}
	_resMan->release(walkId);
	if (!walkRead) {
		warning("Router: walk set %08X of mega %d is damaged", walkId, _megaId);
		return false;
	}
	// Direction 3 supplies the slope of a diagonal step for the whole search. Both values are
	// divisors in newCheck and smoothCheck, so a set with a zero in either is refused.
	_diagonalx = _modX[3];
	_diagonaly = _modY[3];
	if (!_diagonalx || !_diagonaly) {
		warning("Router: walk set %08X of mega %d has no diagonal step", walkId, _megaId);
		return false;
	}
	// Half the walk frames make one step, and the minimum of two checked above keeps this from
	// being zero. With 12 walk frames, frames 0 to 95 are the walk and the standing frames start
	// at 96. The player's turns then start at 288 + 42 = 330 to the left and 338 to the right.
	_framesPerStep = _nWalkFrames / 2;
	_framesPerChar = _nWalkFrames * NO_DIRECTIONS;
	_standFrames = _framesPerChar;
	_walkFramesLeft = _walkFramesRight = _framesPerChar;
	if (_megaId == PLAYER_OBJECT) {
		_turnFramesLeft = 3 * _framesPerChar + PLAYER_TURN_LEFT_EXTRA;
		_turnFramesRight = 3 * _framesPerChar + PLAYER_TURN_RIGHT_EXTRA;
	} else if (_megaId == SECOND_WALKER) {
		_turnFramesLeft = _framesPerChar + SECOND_TURN_LEFT_EXTRA;
		_turnFramesRight = _framesPerChar + SECOND_TURN_RIGHT_EXTRA;
	} else {
		_turnFramesLeft = _turnFramesRight = _framesPerChar;
	}
	return true;
}

// The bar's box, grown by a pixel, is tested first; then the cross product divided by the bar's
// length gives the distance from its line. For a bar from (0, 0) with dx 30 and dy 40, the point
// (31, 40) gives (1200 - 1240) / 50 = -0.8 and is on it. A bar without length has no line to
// measure from, so the box decides.
bool Router::pointOnBar(int32 x, int32 y) const {
	for (int32 i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		if (x < b.xmin - 1 || x > b.xmax + 1 || y < b.ymin - 1 || y > b.ymax + 1)
			continue;
		// Within a pixel of the bar's line.
		if (b.dx == 0 && b.dy == 0)
			return true;
		const double distance = (double)(b.dx * (y - b.y1) - b.dy * (x - b.x1)) /
		                        sqrt((double)b.dx * b.dx + (double)b.dy * b.dy);
		if (distance <= 1.0 && distance >= -1.0)
			return true;
	}
	return false;
}

int32 Router::getRoute() {
	// Comes before the barrier test, so a mega already at its target can turn even when it stands
	// on a bar.
	if (_startX == _targetX && _startY == _targetY)
		return ROUTE_TURN;
	if (pointOnBar(_targetX, _targetY)) {
		debug(5, "RouteFail due to target on a line %d %d", _targetX, _targetY);
		return ROUTE_ON_BARRIER;
	}
	// Each level reaches the nodes one leg further; no route has more legs
	// than nodes.
	for (int32 level = 1; level <= _nNodes && propagate(level); level++) {
	}
	if (_node[_nNodes].dist >= NO_DISTANCE)
		return ROUTE_NONE;
	extractRoute();
	return ROUTE_WALK;
}

// Expands the nodes of one level and reports whether one of them improved another node. Improved
// nodes get the next level and wait for the next call. Nodes already as far away as the best route
// to the target are skipped, since they cannot shorten it.
bool Router::propagate(int32 level) {
	bool changed = false;
	for (int32 i = 0; i < _nNodes; i++) {
		if (_node[i].level != level || _node[i].dist >= _node[_nNodes].dist)
			continue;
		for (int32 k = _nNodes; k > 0; k--) {
			if (_node[k].dist <= _node[i].dist)
				continue;
			const int32 dx = abs(_node[k].x - _node[i].x), dy = abs(_node[k].y - _node[i].y);
			// Costs are a rough count of steps, with a different weighting for flat legs. For dx
			// 100 and dy 10 it is 980 / 432 + 1 = 3, for 50 and 50 it is 2100 / 504 + 1 = 5. The
			// added 1 makes each leg cost something, so distances grow along the prev links and
			// the links cannot form a loop.
			const int32 distance = dx > 4.5 * dy ? (8 * dx + 18 * dy) / (54 * 8) + 1 : (6 * dx + 36 * dy) / (36 * 14) + 1;
			const int32 reached = _node[i].dist + distance;
			// The cheap comparisons come first because newCheck walks through the bars for several
			// shapes. They also keep reached below NO_DISTANCE, so it fits the 16-bit field.
			if (reached < _node[_nNodes].dist && reached < _node[k].dist &&
			    newCheck(0, _node[i].x, _node[i].y, _node[k].x, _node[k].y)) {
				_node[k].level = (int16)(level + 1);
				_node[k].dist = (int16)reached;
				_node[k].prev = (int16)i;
				changed = true;
			}
		}
	}
	return changed;
}

void Router::extractRoute() {
	// Back from the target along the links, then to the front.
	int32 points[O_ROUTE_SIZE];
	int32 count = 0;
	int32 at = _nNodes;
	// Filled from the back of the array, since the links run from target to start. Links 5, 2, 0
	// end up in the last three slots as 0, 2, 5, ready to be copied forwards.
	points[O_ROUTE_SIZE - 1 - count++] = at;
	while (at != 0 && count < O_ROUTE_SIZE) {
		at = _node[at].prev;
		points[O_ROUTE_SIZE - 1 - count++] = at;
	}
	_routeLength = count;
	for (int32 i = 0; i < count; i++) {
		const NodeData &n = _node[points[O_ROUTE_SIZE - count + i]];
		_route[i].x = n.x;
		_route[i].y = n.y;
	}
	for (int32 p = 0; p + 1 < _routeLength; p++) {
		const int32 dx = _route[p + 1].x - _route[p].x, dy = _route[p + 1].y - _route[p].y;
		// Compares the leg's slope with that of a diagonal step without dividing. The flatter side
		// has a level main direction dirS (2 or 6), the steeper an upright one (0 or 4); dirD is
		// the diagonal next to it that points to the same quarter. With dx and dy both negative on
		// a flat leg, dirS is 6 and dirD 6 + 1 = 7.
		if (_diagonaly * abs(dx) > _diagonalx * abs(dy)) {
			_route[p].dirS = dx < 0 ? 6 : 2;
			_route[p].dirD = _route[p].dirS + sign(dx) * sign(dy);
		} else {
			_route[p].dirS = dy < 0 ? 0 : 4;
			_route[p].dirD = sign(dx) * sign(dy) + (dx < 0 ? 6 : 2);
		}
		_route[p].dirD &= 7;
	}
	// The last point has no leg of its own. Its directions tell chooseSmoothest which facing to
	// prefer at the end: the wanted one, or that of the last leg when the caller leaves it open.
	RouteData &last = _route[_routeLength - 1];
	if (_targetDir == ANY_DIRECTION && _routeLength > 1) {
		last.dirS = _route[_routeLength - 2].dirS;
		last.dirD = _route[_routeLength - 2].dirD;
	} else {
		last.dirS = last.dirD = _targetDir;
	}
}

// --- Walkability ------------------------------------------------------------------

// A horizontal segment at y = fixed (or a vertical one at x = fixed) from
// one coordinate to the other along its axis.
bool Router::axisCheck(bool horizontal, int32 fixed, int32 from, int32 to) {
	const int32 lo = MIN(from, to), hi = MAX(from, to);
	for (int32 i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		const int32 alongMin = horizontal ? b.xmin : b.ymin, alongMax = horizontal ? b.xmax : b.ymax;
		const int32 fixedMin = horizontal ? b.ymin : b.xmin, fixedMax = horizontal ? b.ymax : b.xmax;
		if (alongMin > hi || alongMax < lo || fixedMin > fixed || fixedMax < fixed)
			continue;
		const int32 across = horizontal ? b.dy : b.dx, along = horizontal ? b.dx : b.dy;
		// The bar runs parallel to the segment, and the box test has already shown that it
		// overlaps it.
		if (across == 0)
			return false;
		// Where the bar crosses the fixed line, with a pixel of tolerance at either end. For a
		// segment at y = 20 from x = 0 to 50 and a bar from (40, 0) with dx 20 and dy 40, it is 20
		// * 20 / 40 + 40 = 50, so the way is blocked.
		const int32 at = along * (fixed - (horizontal ? b.y1 : b.x1)) / across + (horizontal ? b.x1 : b.y1);
		if (at >= lo - 1 && at <= hi + 1)
			return false;
	}
	return true;
}

// Solves for the crossing of two lines of the form y * dx - x * dy = co, so a bar's stored co must
// follow that form too. The segment (0, 0) to (40, 20) has co 0; an upright bar at x = 20 with dy
// 40 has co -800, the denominator is -1600, and they cross at (20, 10). The crossing blocks only
// if it lies within a pixel of both boxes.
bool Router::lineCheck(int32 x1, int32 y1, int32 x2, int32 y2) {
	const int32 xmin = MIN(x1, x2), xmax = MAX(x1, x2), ymin = MIN(y1, y2), ymax = MAX(y1, y2);
	const int32 dx = x2 - x1, dy = y2 - y1;
	const double co = (double)y1 * dx - (double)x1 * dy;
	for (int32 i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		if (b.xmin > xmax || b.xmax < xmin || b.ymin > ymax || b.ymax < ymin)
			continue;
		const double denominator = (double)b.dx * dy - (double)b.dy * dx;
		if (denominator == 0)
			continue;
		const double x = ((double)b.co * dx - co * b.dx) / denominator;
		const double y = ((double)b.co * dy - co * b.dy) / denominator;
		if (x >= xmin - 1 && x <= xmax + 1 && y >= ymin - 1 && y <= ymax + 1 && x >= b.xmin - 1 && x <= b.xmax + 1 &&
		    y >= b.ymin - 1 && y <= b.ymax + 1)
			return false;
	}
	return true;
}

// A part without length is free by definition. newCheck depends on this, because a leg along one
// axis gives shapes whose diagonal part is empty.
bool Router::check(int32 x1, int32 y1, int32 x2, int32 y2) {
	if (x1 == x2 && y1 == y2)
		return true;
	if (y1 == y2)
		return axisCheck(true, y1, x1, x2);
	if (x1 == x2)
		return axisCheck(false, x1, y1, y2);
	return lineCheck(x1, y1, x2, y2);
}

int32 Router::newCheck(int32 status, int32 x1, int32 y1, int32 x2, int32 y2) {
	// With a status of 0 the first free shape ends the search and its number of parts is returned,
	// which propagate takes as true. Otherwise the result is a mask of the free shapes, where bit
	// n stands for case n of smoothCheck. Zero means blocked in both uses.
	const int32 dx = x2 - x1, dy = y2 - y1;
	const int32 ldx = abs(dx), ldy = abs(dy);
	const int32 xdir = sign(dx), ydir = sign(dy);
	// The points where the straight and diagonal parts meet, for the four
	// shapes of a leg.
	struct Shape {
		int32 bit, steps;
		int32 points[4][2];
		int32 count;
	} shapes[4];
	if (_diagonaly * ldx > _diagonalx * ldy) {
		// With a diagonal step of 36 by 8, a leg of 100 by 10 has a diagonal part 45 wide and a
		// straight part of 55. Shape 2 bends at (55, 0), shape 4 at (45, 10), and shape 1 goes
		// straight for 27 and 28. Subtracting the half instead of halving twice keeps the odd
		// pixel.
		const int32 diagX = ldy * _diagonalx / _diagonaly, straight = ldx - diagX;
		const int32 half = straight / 2, halfDiagX = diagX / 2, halfDiagY = ldy / 2;
		shapes[0] = { 2, 2, { { x1, y1 }, { x1 + xdir * straight, y1 }, { x2, y2 } }, 3 };
		shapes[1] = { 4, 2, { { x1, y1 }, { x1 + xdir * diagX, y2 }, { x2, y2 } }, 3 };
		shapes[2] = { 1, 3, { { x1, y1 }, { x1 + xdir * half, y1 }, { x2 - xdir * (straight - half), y2 }, { x2, y2 } }, 4 };
		shapes[3] = { 8, 3, { { x1, y1 }, { x1 + xdir * halfDiagX, y1 + ydir * halfDiagY },
		                      { x2 - xdir * (diagX - halfDiagX), y1 + ydir * halfDiagY }, { x2, y2 } }, 4 };
	} else {
		const int32 diagY = ldx * _diagonaly / _diagonalx, straight = ldy - diagY;
		const int32 half = straight / 2, halfDiagY = diagY / 2, halfDiagX = ldx / 2;
		shapes[0] = { 2, 2, { { x1, y1 }, { x1, y1 + ydir * straight }, { x2, y2 } }, 3 };
		shapes[1] = { 4, 2, { { x1, y1 }, { x2, y1 + ydir * diagY }, { x2, y2 } }, 3 };
		shapes[2] = { 1, 3, { { x1, y1 }, { x1, y1 + ydir * half }, { x2, y2 - ydir * (straight - half) }, { x2, y2 } }, 4 };
		shapes[3] = { 8, 3, { { x1, y1 }, { x1 + xdir * halfDiagX, y1 + ydir * halfDiagY },
		                      { x1 + xdir * halfDiagX, y2 - ydir * (diagY - halfDiagY) }, { x2, y2 } }, 4 };
	}
	int32 options = 0;
	for (const Shape &shape : shapes) {
		bool free = true;
		for (int32 i = 0; i + 1 < shape.count && free; i++)
			free = check(shape.points[i][0], shape.points[i][1], shape.points[i + 1][0], shape.points[i + 1][1]);
		if (!free)
			continue;
		if (status == 0)
			return shape.steps;
		options |= shape.bit;
	}
	return options;
}

// --- Smoothing and the paths ----------------------------------------------------------

bool Router::chooseSmoothest() {
	_smoothPath[0] = { _startX, _startY, _startDir, 0 };
	_smoothLength = 1;
	for (int32 p = 0; p + 1 < _routeLength; p++) {
		const int32 dirS = _route[p].dirS, dirD = _route[p].dirD;
		const int32 nextS = _route[p + 1].dirS & 7, nextD = _route[p + 1].dirD & 7;
		// Each shape is priced by its turn in and its turn out, and the two with three parts pay 3
		// more for their additional bend. Facing 2 with dirS 2 and dirD 3, before a leg with the
		// same directions, the costs are 3, 0, 1 and 4, so the order tried is 1, 2, 0, 3. The sort
		// swaps only on a greater cost, so ties keep the lower index.
		const int32 inS = turnCost(_startDir, dirS), inD = turnCost(_startDir, dirD);
		const int32 outS = MIN(turnCost(dirS, nextS), turnCost(dirS, nextD));
		const int32 outD = MIN(turnCost(dirD, nextD), turnCost(dirD, nextS));
		int32 cost[4] = { inS + outS + 3, inS + outD, inD + outS, inD + outD + 3 };
		int32 order[4] = { 0, 1, 2, 3 };
		for (int i = 0; i < 3; i++)
			for (int j = 0; j < 3 - i; j++)
				if (cost[j] > cost[j + 1]) {
					const int32 c = cost[j], o = order[j];
					cost[j] = cost[j + 1];
					order[j] = order[j + 1];
					cost[j + 1] = c;
					order[j + 1] = o;
				}
		// propagate linked these two points because a shape was free, and the bars have not
		// changed since, so an empty mask means broken state.
		const int32 options = newCheck(1, _route[p].x, _route[p].y, _route[p + 1].x, _route[p + 1].y);
		if (!options)
			error("Assertion failed options (engines/sword1/router, %d)", __LINE__);
		bool added = false;
		for (int i = 0; i < 4 && !added; i++)
			if (options & (1 << order[i]))
				added = smoothCheck(order[i], p, dirS, dirD);
		// smoothCheck refuses a shape only for lack of room, so a smooth path that cannot hold the
		// leg ends in this fatal error.
		if (!added)
			error("Assertion failed steps (engines/sword1/router, %d)", __LINE__);
	}
	if (_smoothLength >= O_ROUTE_SIZE)
		_smoothLength = O_ROUTE_SIZE - 1;
	// The end marker lies just past the counted entries; _smoothLength does not include it.
	_smoothPath[_smoothLength] = { _smoothPath[_smoothLength - 1].x, _smoothPath[_smoothLength - 1].y, END_DIRECTION, 255 };
	return true;
}

// The parts must bend at the same places as the shapes newCheck found free, so the split into
// straight and diagonal follows the same integer arithmetic.
bool Router::smoothCheck(int32 best, int32 p, int32 dirS, int32 dirD) {
	const int32 x1 = _route[p].x, y1 = _route[p].y, x2 = _route[p + 1].x, y2 = _route[p + 1].y;
	const int32 dx = x2 - x1, dy = y2 - y1, ldx = abs(dx), ldy = abs(dy);
	const int32 xdir = sign(dx), ydir = sign(dy);
	const bool horizontal = _diagonaly * ldx > _diagonalx * ldy;
	// Lengths of the straight and the diagonal part along the main axis.
	int32 straight, diagonal;
	int32 stepStraight, stepDiagonal;
	if (horizontal) {
		diagonal = ldy * _diagonalx / _diagonaly;
		straight = ldx - diagonal;
		stepStraight = abs(_modX[dirS & 7]);
		stepDiagonal = abs(_modX[dirD & 7]);
	} else {
		diagonal = ldx * _diagonaly / _diagonalx;
		straight = ldy - diagonal;
		stepStraight = abs(_modY[dirS & 7]);
		stepDiagonal = abs(_modY[dirD & 7]);
	}
	// Both values are divisors just below, and a walk set may hold a zero step in a direction.
	if (!stepStraight)
		stepStraight = 1;
	if (!stepDiagonal)
		stepDiagonal = 1;
	// Rounded to the nearest whole step: a straight part of 55 with steps of 24 gives (55 + 12) /
	// 24 = 2.
	const int32 straightSteps = (straight + stepStraight / 2) / stepStraight;
	const int32 diagonalSteps = (diagonal + stepDiagonal / 2) / stepDiagonal;
	// A point a part of the way along the leg: straight along the main
	// axis, diagonal along both.
	auto straightPoint = [&](int32 x, int32 y, int32 length) {
		PathData d = { x, y, dirS, 0 };
		if (horizontal)
			d.x += xdir * length;
		else
			d.y += ydir * length;
		return d;
	};
	auto diagonalPoint = [&](int32 x, int32 y, int32 length) {
		PathData d = { x, y, dirD, 0 };
		if (horizontal) {
			d.x += xdir * length;
			d.y += ydir * (length * _diagonaly / _diagonalx);
		} else {
			d.y += ydir * length;
			d.x += xdir * (length * _diagonalx / _diagonaly);
		}
		return d;
	};
	PathData parts[3];
	int32 count = 0;
	switch (best) {
	case 0: {  // half straight, diagonal, half straight
		PathData a = straightPoint(x1, y1, straight / 2);
		a.num = straightSteps / 2;
		PathData b = diagonalPoint(a.x, a.y, diagonal);
		b.num = diagonalSteps;
		// The last part of each case ends on the route point itself, so rounding in the earlier
		// parts does not carry over to the next leg.
		PathData c = { x2, y2, dirS, straightSteps - straightSteps / 2 };
		parts[0] = a, parts[1] = b, parts[2] = c, count = 3;
		break;
	}
	case 1: {  // straight, diagonal
		PathData a = straightPoint(x1, y1, straight);
		a.num = straightSteps;
		PathData b = { x2, y2, dirD, diagonalSteps };
		parts[0] = a, parts[1] = b, count = 2;
		break;
	}
	case 2: {  // diagonal, straight
		PathData a = diagonalPoint(x1, y1, diagonal);
		a.num = diagonalSteps;
		PathData b = { x2, y2, dirS, straightSteps };
		parts[0] = a, parts[1] = b, count = 2;
		break;
	}
	default: {  // half diagonal, straight, half diagonal
		PathData a = diagonalPoint(x1, y1, diagonal / 2);
		a.num = diagonalSteps / 2;
		PathData b = straightPoint(a.x, a.y, straight);
		b.num = straightSteps;
		PathData c = { x2, y2, dirD, diagonalSteps - diagonalSteps / 2 };
		parts[0] = a, parts[1] = b, parts[2] = c, count = 3;
		break;
	}
	}
	// A shape is added whole or not at all, and the strict limit keeps one entry free for the end
	// marker.
	if (_smoothLength + count >= O_ROUTE_SIZE)
		return false;
	for (int32 i = 0; i < count; i++)
		_smoothPath[_smoothLength++] = parts[i];
	return true;
}

// Thins out the smooth path: an entry is kept when it lies at least the wanted distance from the
// last kept one on both axes. A step of 36 at full size asks for 36 pixels with a shift of 16 and
// for 4 with 19. Callers set reserve to keep entries for what they append. A num of 1 marks a leg
// to walk, 0 one to skip.
int32 Router::takeModularEntries(int32 shift, int32 reserve) {
	_modularPath[0] = _smoothPath[0];
	_modularPath[0].num = 0;
	int32 taken = 1;
	const PathData *last = &_smoothPath[0];
	for (int32 i = 1; i < _smoothLength && _smoothPath[i].dir != END_DIRECTION; i++) {
		const PathData &p = _smoothPath[i];
		const int32 scale = scaleAt(p.y);
		const int32 stepX = (int32)(((int64)abs(_modX[p.dir & 7]) * scale) >> shift);
		const int32 stepY = (int32)(((int64)abs(_modY[p.dir & 7]) * scale) >> shift);
		if (abs(p.x - last->x) >= stepX && abs(p.y - last->y) >= stepY && taken < O_ROUTE_SIZE - reserve) {
			_modularPath[taken] = p;
			_modularPath[taken].num = 1;
			last = &p;
			taken++;
		}
	}
	return taken;
}

bool Router::solidPath() {
	// Entries at least a whole step apart.
	int32 taken = takeModularEntries(16, 2);
	const PathData &end = _smoothPath[_smoothLength - 1];
	// No entry was a whole step away. The single leg with a num of 0 gives a walk that just
	// stands.
	if (taken == 1) {
		_modularPath[1] = { end.x, end.y, _startDir, 0 };
		taken = 2;
	}
	// Skipped entries may have held the real end, so the last one kept is stretched to it.
	_modularPath[taken - 1].x = end.x;
	_modularPath[taken - 1].y = end.y;
	_modularPath[taken] = { end.x, end.y, END_DIRECTION, 255 };
	_modularLength = taken;
	return true;
}

void Router::slidyPath() {
	// Entries at least an eighth of a step apart.
	int32 taken = takeModularEntries(19, 3);
	const PathData &end = _smoothPath[_smoothLength - 1];
	if (taken > 1) {
		_modularPath[taken - 1].x = end.x;
		_modularPath[taken - 1].y = end.y;
	}
	// This entry carries the final facing. Its num of 0 keeps it from being walked, but when no
	// leg remains it becomes the second entry, from which slidyWalkAnimator takes its first turn.
	_modularPath[taken++] = { end.x, end.y, _targetDir, 0 };
	_modularPath[taken] = { end.x, end.y, END_DIRECTION, 255 };
	_modularLength = taken;
}

// --- The animators -------------------------------------------------------------------

void Router::finishLeg(LegState &legs, int32 legStart, int32 dir, bool stepped) {
	// A leg of less than a step has no turning step, nor has the next.
	if (stepped) {
		// A leg's turning step can be set only when the following leg is finished, because its
		// direction and whether it got a step are known only then.
		if (legs.turnAllowed)
			addTurningStep(legStart, legs.previousDir, dir);
		legs.lastDir = dir;
	}
	legs.turnAllowed = stepped;
	legs.previousDir = dir;
}

// Rewrites the frames of the step just before legStart and leaves positions alone. From 0 to 7 the
// change is 7, one to the left; from 2 to 4 it is 2, to the right. Sharper turns keep the ordinary
// frames, as does a leg with no predecessor.
void Router::addTurningStep(int32 legStart, int32 previousDir, int32 dir) {
	// The player's last step before a turn leans into it.
	if (_megaId != PLAYER_OBJECT || previousDir < 0 || legStart < _framesPerStep)
		return;
	const int32 change = dir - previousDir;
	int32 added = 0;
	if (change == -1 || change == 7 || change == -2 || change == 6)
		added = TURN_STEP_LEFT;
	else if (change == 1 || change == -7 || change == 2 || change == -6)
		added = TURN_STEP_RIGHT;
	for (int32 i = legStart - _framesPerStep; added && i < legStart; i++)
		_walk[i].frame += added;
}

bool Router::pastLegEnd(const PathData &end, int32 dir, int64 fx, int64 fy) const {
	// Remaining distance and advance have opposite signs once the end is passed: at x 104 with the
	// end at 100 and a step of 36, the product is -144. An axis without advance gives zero and
	// does not count.
	return (int64)(end.x - (fx >> 16)) * _modX[dir] < 0 || (int64)(end.y - (fy >> 16)) * _modY[dir] < 0;
}

void Router::addStep(int32 frame, int32 x, int32 y, int32 step, int32 dir) {
	// Further steps are dropped once four entries are left. addEndSteps writes three without a
	// check and relies on that room.
	if (_walkLength >= MAX_WALK_STEPS - 4)
		return;
	_walk[_walkLength++] = { frame, x, y, step, dir };
}

void Router::addEndSteps(int32 x, int32 y, int32 dir) {
	for (int i = 0; i < 3; i++)
		_walk[_walkLength++] = { ROUTE_END_FRAME, x, y, 0, dir };
}

void Router::addTurn(int32 from, int32 to, int32 x, int32 y, bool replaceLastWithStand) {
	if (from == to)
		return;
	// Takes the shorter way round, and a half turn goes right. From 6 to 1 the difference is 3, so
	// it passes 7 and 0; from 1 to 6 it is 5, so it goes left.
	const bool right = ((to - from) & 7) <= 4;
	const int32 base = right ? _turnFramesRight : _turnFramesLeft;
	if (isWalker())
		addStep(base + from, x, y, 0, from);
	int32 d = from;
	while (d != to) {
		d = (d + (right ? 1 : -1)) & 7;
		addStep(base + d, x, y, 0, d);
	}
	// The last turning frame already faces the new direction. It becomes a standing frame when the
	// walk ends here, and is removed when steps follow, since the first step shows that facing
	// itself.
	if (replaceLastWithStand)
		_walk[_walkLength - 1].frame = _standFrames + to;
	else
		_walkLength--;
}

bool Router::solidWalkAnimator() {
	int32 x = _startX, y = _startY;
	addStep(_standFrames + _startDir, x, y, 0, _startDir);
	const int32 firstDir = _modularPath[1].dir & 7;
	addTurn(_startDir, firstDir, x, y, false);

	int32 startFramesAt = -1;
	if (_megaId == PLAYER_OBJECT && _modularPath[1].num)
		for (const auto &ends : kPlayerWalkEnds)
			if (ends.dir == firstDir) {
				// Remembered so that the three frames can be taken out again if a leg turns out
				// too short for a step.
				startFramesAt = _walkLength;
				for (int32 f : ends.startFrames)
					addStep(f, x, y, 0, firstDir);
			}

	// Selects which half of the walk cycle comes next, 0 for the first and _framesPerStep for the
	// second.
	int32 offset = firstDir > 4 ? _framesPerStep : 0;
	LegState legs;
	legs.lastDir = firstDir;
	int32 lastStepAt = -1;
	const int32 perDirection = _nWalkFrames + _nTurnFrames + 1;
	int64 fx = (int64)x * 65536, fy = (int64)y * 65536;
	for (int32 leg = 1; leg < _modularLength; leg++) {
		PathData &end = _modularPath[leg];
		if (!end.num)
			continue;
		const int32 dir = end.dir & 7;
		int32 steps = 0;
		const int32 legStart = _walkLength;
		for (;;) {
			const int32 stepStart = _walkLength;
			const int32 scale = scaleAt((int32)(fy >> 16));
			// A whole step is tried and then undone if it passes the end, so position, length and
			// cycle half must all be put back. The leg thus ends short of its target, never beyond
			// it.
			const int64 savedX = fx, savedY = fy;
			for (int32 s = 0; s < _framesPerStep; s++) {
				const int32 frame = offset + s;
				fx += (int64)_dx[dir * perDirection + frame] * scale;
				fy += (int64)_dy[dir * perDirection + frame] * scale;
				addStep(dir * 2 * _framesPerStep + frame, (int32)(fx >> 16), (int32)(fy >> 16), s, dir);
			}
			offset = offset ? 0 : _framesPerStep;
			if (pastLegEnd(end, dir, fx, fy) || _walkLength >= MAX_WALK_STEPS - 8) {
				_walkLength = stepStart;
				offset = offset ? 0 : _framesPerStep;
				fx = savedX;
				fy = savedY;
				break;
			}
			steps++;
			lastStepAt = stepStart;
		}
		// The leg ends where its steps really stopped, so that the checks at the end test the
		// ground actually covered.
		end.x = (int32)(fx >> 16);
		end.y = (int32)(fy >> 16);
		if (steps == 0) {
			if (startFramesAt >= 0) {
				// legStart is not adjusted to the removal; finishLeg does not use it for a leg
				// without steps.
				memmove(&_walk[startFramesAt], &_walk[startFramesAt + 3], (_walkLength - startFramesAt - 3) * sizeof(WalkStep));
				_walkLength -= 3;
				// An earlier leg's steps moved down with the rest of the walk.
				if (lastStepAt > startFramesAt)
					lastStepAt -= 3;
				startFramesAt = -1;
			}
			finishLeg(legs, legStart, dir, false);
			continue;
		}
		finishLeg(legs, legStart, dir, true);
	}
	x = (int32)(fx >> 16);
	y = (int32)(fy >> 16);

	const int32 lastDir = legs.lastDir;
	if (_megaId == PLAYER_OBJECT && lastStepAt >= 0)
		for (const auto &ends : kPlayerWalkEnds) {
			if (ends.dir != lastDir)
				continue;
			// Turning frames are added only to steps before a later walked leg, so the last step
			// still has its plain frame number to compare with the table.
			for (const auto &stop : ends.stops)
				if (_walk[lastStepAt].frame == stop.firstFrame) {
					for (int32 i = lastStepAt; i < lastStepAt + _framesPerStep; i++)
						_walk[i].frame += stop.added;
					addStep(stop.stopFrame, x, y, kStopFrameStep, lastDir);
					break;
				}
		}
	// The walk ends facing its last leg, also when that leg got no step.
	const int32 finalDir = _modularLength > 1 ? _modularPath[_modularLength - 1].dir & 7 : lastDir;
	addStep(_standFrames + finalDir, x, y, 0, finalDir);
	addEndSteps(x, y, finalDir);
	debug(5, "routeFinder RouteSize is %d", _walkLength);

	// Stopping short has moved the corners, so the lines between them may now cross a bar that the
	// planned route avoided.
	for (int32 leg = 0; leg + 1 < _modularLength; leg++)
		if (!check(_modularPath[leg].x, _modularPath[leg].y, _modularPath[leg + 1].x, _modularPath[leg + 1].y))
			return false;
	// Set before the last test, so when that one fails the sliding walk that follows is made to
	// end in this facing.
	_targetDir = finalDir;
	if (pointOnBar(x, y)) {
		debug(5, "Solid walk target was on a line %d %d", x, y);
		return false;
	}
	return true;
}

void Router::slidyWalkAnimator() {
	int32 x = _startX, y = _startY;
	addStep(_standFrames + _startDir, x, y, 0, _startDir);
	const int32 secondDir = _modularPath[1].dir;
	if (secondDir != ANY_DIRECTION)
		addTurn(_startDir, secondDir & 7, x, y, false);
	// Kept in a member, unlike the solid walk's offset, so it carries over from one sliding walk
	// to the next.
	_stepOffset = _stepOffset ? 0 : _framesPerStep;

	LegState legs;
	const int32 perDirection = _nWalkFrames + _nTurnFrames + 1;
	int64 fx = (int64)x * 65536, fy = (int64)y * 65536;
	for (int32 leg = 1; leg < _modularLength; leg++) {
		const PathData &end = _modularPath[leg];
		if (!end.num)
			continue;
		const int32 dir = end.dir & 7;
		const int32 legStart = _walkLength;
		int32 steps = 0;
		for (;;) {
			// The scale is read once a step, at the y where the step begins, so the frames within
			// a step share one size.
			const int32 scale = scaleAt((int32)(fy >> 16));
			for (int32 s = 0; s < _framesPerStep; s++) {
				const int32 frame = _stepOffset + s;
				fx += (int64)_dx[dir * perDirection + frame] * scale;
				fy += (int64)_dy[dir * perDirection + frame] * scale;
				addStep(dir * 2 * _framesPerStep + frame, (int32)(fx >> 16), (int32)(fy >> 16), s, dir);
			}
			_stepOffset = _stepOffset ? 0 : _framesPerStep;
			steps++;
			if (pastLegEnd(end, dir, fx, fy) || _walkLength >= MAX_WALK_STEPS - 8)
				break;
		}
		// A last step that overshoots by far more than the one before it fell
		// short is dropped.
		const int32 frames = _walkLength - legStart;
		// The frame six before the last may lie in an earlier leg; only the
		// start of the walk bounds it.
		if (frames > _framesPerStep && _walkLength - 6 - 1 >= 0) {
			const bool alongX = _modX[dir] != 0;
			const WalkStep &lastFrame = _walk[_walkLength - 1], &earlier = _walk[_walkLength - 1 - 6];
			const int32 lastError = alongX ? abs(end.x - lastFrame.x) : abs(end.y - lastFrame.y);
			const int32 earlierError = alongX ? abs(end.x - earlier.x) : abs(end.y - earlier.y);
			// Six frames back is the end of the previous step when a step has six frames. An
			// overshoot of 20 after falling 6 short is dropped (18 < 20); after falling 7 short it
			// stays.
			if (3 * earlierError < lastError) {
				_walkLength -= _framesPerStep;
				_stepOffset = _stepOffset ? 0 : _framesPerStep;
				steps--;
			}
		}
		const int32 n = _walkLength - legStart;
		if (n > 0) {
			// The remaining error is spread evenly over the leg's frames: 12 pixels over 6 frames
			// adds 2, 4 and so on up to 12, so the last frame lands on the end. It is read before
			// the loop, which changes that last frame.
			const int64 errorX = (int64)end.x - _walk[_walkLength - 1].x, errorY = (int64)end.y - _walk[_walkLength - 1].y;
			for (int32 k = 1; k <= n; k++) {
				_walk[legStart + k - 1].x += (int32)(errorX * k / n);
				_walk[legStart + k - 1].y += (int32)(errorY * k / n);
			}
			// The next leg starts from the exact end, so errors do not add up from leg to leg.
			fx = (int64)end.x * 65536;
			fy = (int64)end.y * 65536;
		}
		finishLeg(legs, legStart, dir, steps > 0);
	}
	x = (int32)(fx >> 16);
	y = (int32)(fy >> 16);

	int32 lastDir = legs.lastDir;
	// No leg was walked, so the facing comes from the turn made at the start.
	if (lastDir < 0)
		lastDir = secondDir == ANY_DIRECTION ? _startDir : (secondDir & 7);
	if (_targetDir == ANY_DIRECTION) {
		addStep(_standFrames + lastDir, x, y, 0, lastDir);
		// The test below then finds the two directions equal and adds a second standing step.
		_targetDir = lastDir;
	}
	if (_targetDir == lastDir)
		addStep(_standFrames + lastDir, x, y, 0, lastDir);
	else if (_targetDir != END_DIRECTION)
		addTurn(lastDir, _targetDir & 7, x, y, true);
	addEndSteps(x, y, _targetDir == END_DIRECTION ? lastDir : _targetDir & 7);
}

// Each step takes five 32-bit values, so 100 bytes behind the fields hold five steps. A walk that
// is too long is cut and its last three steps become end frames, without which a reader would find
// no end. With room for fewer than three nothing is written, while routeFinder still returns its
// result.
void Router::writeWalk(Compact *mega) {
	// The steps follow the compact's fields, as far as its section holds.
	const uint32 length = _objMan->compactLength((uint32)_megaId);
	uint32 room = length > COMPACT_FIELDS_SIZE ? (length - COMPACT_FIELDS_SIZE) / 20 : 0;
	int32 count = _walkLength;
	if ((uint32)count > room) {
		warning("Router: mega %d's walk of %d steps does not fit its compact (%d)", _megaId, count, room);
		if (room < 3)
			return;
		count = (int32)room;
		for (int32 i = count - 3; i < count; i++)
			_walk[i].frame = ROUTE_END_FRAME;
	}
	int32 *steps = (int32 *)((byte *)mega + COMPACT_FIELDS_SIZE);
	for (int32 i = 0; i < count; i++) {
		steps[5 * i + 0] = _walk[i].frame;
		steps[5 * i + 1] = _walk[i].x;
		steps[5 * i + 2] = _walk[i].y;
		steps[5 * i + 3] = _walk[i].step;
		steps[5 * i + 4] = _walk[i].dir;
	}
}

} // End of namespace Sword1
