// The router: walk grids of bars and nodes, the cheapest chain of nodes
// whose legs cross no bar, and the smoothest straight and diagonal runs
// along it. The layout of walk frames along the runs is in walk.cpp.

#include "engines/sword2/router.h"

#include "common/endian.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// Walks are planned in stages that hand their results on through the router's own arrays.
// routeFinder loads the placed grids into _bars and _nodes, puts the walker's feet in node 0 and
// the target just past the last grid node, then spreads costs outward until the target's cost
// settles. The chain found becomes _wayPoints, then sections of straight and diagonal movement in
// _sectionPath, then the thinned _stepPath from which the walk records are laid. These arrays are
// shared by all walkers and rebuilt for each route, while the finished records live in a memory
// block kept per object, looked up by the ID script variable.
const char *const kFile = "engines/sword2/router";

// The first standing frame of a walk set; the direction picks one of eight.
const int32 kFirstStandFrame = 96;
// Start cost of a node no leg has reached. relaxNodes accepts costs below the target's current
// one, so real costs stay under this and fit the 16-bit dist field.
const int16 kUnreached = 9999;

// The cost of turning by a direction difference taken modulo 8.
const int kTurnCost[8] = { 0, 1, 3, 5, 7, 5, 3, 1 };

const uint8 kBarColour = 254;
const uint8 kNodeColour = 184;

// Zero counts as positive, so a direction factor is 1 or -1. With 0, a vertical leg's diagonal
// direction would come out as 4, which is straight down, instead of 3.
int sign(int32 v) {
	return v < 0 ? -1 : 1;
}

// The mask also brings negative differences into 0..7: turning from 0 to 7 or from 7 to 0 is one
// notch and costs 1, while from 2 to 6 is half a turn and costs 7.
int turnCost(int32 difference) {
	return kTurnCost[difference & 7];
}

} // End of anonymous namespace

Router::Router(Sword2Engine *vm) : _vm(vm), _standbyX(0), _standbyY(0), _standbyDir(0), _nBars(0), _nNodes(0),
	_walkAnim(nullptr), _stepCount(0), _lastCount(0) {
	clearWalkGrids();
}

Router::~Router() {
	freeRouteMemory();
}

// The whole list is searched for the grid before a free slot is taken, since liftWalkGrid can
// leave a hole ahead of an entry that is already there. Zero marks a free slot, so it cannot serve
// as a grid number. Placing a grid twice changes nothing, and one lift removes it.
void Router::placeWalkGrid(int32 gridResource) {
	for (int i = 0; i < MAX_WALKGRIDS; i++)
		if (_walkGridList[i] == gridResource)
			return;
	for (int i = 0; i < MAX_WALKGRIDS; i++) {
		if (_walkGridList[i] == 0) {
			_walkGridList[i] = gridResource;
			return;
		}
	}
	error("_walkGridList[] full");
}

void Router::liftWalkGrid(int32 gridResource) {
	for (int i = 0; i < MAX_WALKGRIDS; i++) {
		if (_walkGridList[i] == gridResource) {
			_walkGridList[i] = 0;
			return;
		}
	}
}

void Router::clearWalkGrids() {
	for (int i = 0; i < MAX_WALKGRIDS; i++)
		_walkGridList[i] = 0;
}

uint32 Router::routeOwner() const {
	return (uint32)_vm->_logic->getVar(ID);
}

// The block belongs to _routeMemories, and callers must not free it. An earlier block of the same
// object is freed first, so pointers to it end here. The new one is zeroed and holds 600 records
// of 8 bytes, 4800 in all.
byte *Router::claimRouteMemory() {
	releaseRouteMemory();
	byte *memory = (byte *)calloc(1, ROUTE_MEMORY_SIZE);
	SWORD2_ASSERT(memory, kFile);
	_routeMemories[routeOwner()] = memory;
	return memory;
}

// Answers null when the object being run has claimed nothing, which routeFinder uses to decide
// whether to claim.
byte *Router::routeMemory() const {
	const uint32 owner = routeOwner();
	return _routeMemories.contains(owner) ? _routeMemories.getVal(owner) : nullptr;
}

void Router::releaseRouteMemory() {
	const uint32 owner = routeOwner();
	if (!_routeMemories.contains(owner))
		return;
	free(_routeMemories.getVal(owner));
	_routeMemories.erase(owner);
}

// Frees the blocks of all objects, not just the one being run. The map is cleared afterwards so
// that no later lookup finds a freed pointer.
void Router::freeRouteMemory() {
	for (Common::HashMap<uint32, byte *>::iterator i = _routeMemories.begin(); i != _routeMemories.end(); ++i)
		free(i->_value);
	_routeMemories.clear();
}

// A record is frame, x and y in two bytes each, then step and direction in one byte each,
// little-endian on every host. Record 3 thus starts at byte 24. The index is not checked, so n
// must stay from 0 to O_WALKANIM_SIZE - 1.
WalkStep Router::walkStep(const byte *memory, int n) {
	const byte *p = memory + WALK_STEP_SIZE * n;
	WalkStep s;
	s.frame = READ_LE_UINT16(p);
	s.x = (int16)READ_LE_UINT16(p + 2);
	s.y = (int16)READ_LE_UINT16(p + 4);
	s.step = p[6];
	s.dir = p[7];
	return s;
}

void Router::setStandby(int16 x, int16 y, int32 dir) {
	// A negative direction is as far from 0..7 as one above 7.
	if (dir < 0 || dir > 7)
		error("Assertion failed dir <= 7 (%s, %d)", kFile, __LINE__);
	_standbyX = x;
	_standbyY = y;
	_standbyDir = (uint8)dir;
}

void Router::placeStanding(byte *graphic, byte *mega, int32 x, int32 y, int32 dir) {
	// The direction is added to the first standing frame below, so 2 gives frame 98. ANY_DIRECTION
	// (8) and END_OF_PATH (9) are not facings and stop here.
	SWORD2_ASSERT(dir >= 0 && dir <= 7, kFile);
	writeField(mega, ObjectMega::FEET_X, x);
	writeField(mega, ObjectMega::FEET_Y, y);
	writeField(mega, ObjectMega::DIRECTION, dir);
	writeField(graphic, ObjectGraphic::ANIM_RESOURCE, readField(mega, ObjectMega::MEGASET_RESOURCE));
	writeField(graphic, ObjectGraphic::ANIM_FRAME, dir + kFirstStandFrame);
}

bool Router::gatherWalkGrids() {
	_nBars = 0;
	// Slot 0 is kept for the walker's feet, which prepareNodes fills in, so grid nodes start at 1.
	_nNodes = 1;
	for (int g = 0; g < MAX_WALKGRIDS; g++) {
		if (!_walkGridList[g])
			continue;
		const uint32 res = (uint32)_walkGridList[g];
		const byte *grid = _vm->_resman->openResource(res);
		// The grid is read through a length of 16 bits: what lies past it
		// reads as zeros, as from the end of any stream.
		const uint32 length = _vm->_resman->fetchLen(res) & 0xffff;
		Common::MemoryReadStream in(grid + RESOURCE_HEADER_SIZE, length > RESOURCE_HEADER_SIZE ? length - RESOURCE_HEADER_SIZE : 0);
		const int32 numBars = in.readSint32LE();
		const int32 numNodes = in.readSint32LE();
		if (numBars < 0 || numNodes < 0)
			error("Walk grid %u has %d bars and %d nodes", res, numBars, numNodes);
		// Both limits are checked before anything is stored. The strict comparison for nodes also
		// leaves _nodes[_nNodes] free for the target.
		if (!(_nBars + numBars < O_GRID_SIZE))
			error("Assertion failed _nBars + floorHeader.numBars < O_GRID_SIZE (%s, %d)", kFile, __LINE__);
		if (!(_nNodes + numNodes < O_GRID_SIZE))
			error("Assertion failed _nNodes + floorHeader.numNodes < O_GRID_SIZE (%s, %d)", kFile, __LINE__);
		for (int i = 0; i < numBars; i++) {
			BarData &b = _bars[_nBars + i];
			int16 *fields[10] = { &b.x1, &b.y1, &b.x2, &b.y2, &b.xmin, &b.ymin, &b.xmax, &b.ymax, &b.dx, &b.dy };
			for (int f = 0; f < 10; f++)
				*fields[f] = in.readSint16LE();
			b.co = in.readSint32LE();
		}
		for (int i = 0; i < numNodes; i++) {
			_nodes[_nNodes + i].x = in.readSint16LE();
			_nodes[_nNodes + i].y = in.readSint16LE();
		}
		// The two counts take 8 bytes, a bar takes ten 16-bit fields and one 32-bit field (24
		// bytes), and a node takes 4. A grid with 2 bars and 3 nodes therefore needs 8 + 48 + 12 =
		// 68 bytes after its header.
		if (in.pos() < (uint32)(8 + 24 * numBars + 4 * numNodes))
			warning("Walk grid %u ends inside its %d bars and %d nodes", res, numBars, numNodes);
		_vm->_resman->releaseResource(res);
		_nBars += numBars;
		_nNodes += numNodes;
	}
	return true;
}

// Must follow gatherWalkGrids, because _nNodes decides where the target goes. The costs and levels
// of the previous route are reset here as well.
void Router::prepareNodes(const byte *mega, int32 x, int32 y, int32 dir) {
	_fromX = readField(mega, ObjectMega::FEET_X);
	_fromY = readField(mega, ObjectMega::FEET_Y);
	_fromDir = readField(mega, ObjectMega::DIRECTION) & 7;
	_scaleSlope = readField(mega, ObjectMega::SCALE_A);
	_scaleBase = readField(mega, ObjectMega::SCALE_B);
	// Coordinates are 16-bit in the walk records.
	_fromX = (int16)_fromX;
	_fromY = (int16)_fromY;
	// The target is cut to 16 bits like the feet, so that findRoute compares like with like and
	// agrees with the node coordinates.
	_toX = (int16)x;
	_toY = (int16)y;
	_toDir = dir;
	_nodes[0].x = (int16)_fromX;
	_nodes[0].y = (int16)_fromY;
	_nodes[0].level = 1;
	_nodes[0].prev = 0;
	_nodes[0].dist = 0;
	for (int i = 1; i < _nNodes; i++) {
		_nodes[i].level = 0;
		_nodes[i].prev = 0;
		_nodes[i].dist = kUnreached;
	}
	// The target sits at index _nNodes without being counted, so loops that stop below _nNodes do
	// not spread costs onward from it.
	_nodes[_nNodes].x = (int16)x;
	_nodes[_nNodes].y = (int16)y;
	_nodes[_nNodes].level = 0;
	_nodes[_nNodes].prev = 0;
	_nodes[_nNodes].dist = kUnreached;
}

bool Router::targetOnBar(int32 x, int32 y) {
	for (int i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		// The bar's box is widened by one pixel on each side, which matches the tolerance of the
		// test below.
		if (x + 1 < b.xmin || x - 1 > b.xmax || y + 1 < b.ymin || y - 1 > b.ymax)
			continue;
		// The bar's y at the target's x and its x at the target's y, with guards against dividing
		// by zero. For a bar from (0, 0) with dx 100 and dy 50, the target (40, 21) gives yc = 20,
		// which is within one pixel, so the target counts as on the bar.
		const int64 yc = b.dx ? b.y1 + (int64)(x - b.x1) * b.dy / b.dx : 0;
		const int64 xc = b.dy ? b.x1 + (int64)(y - b.y1) * b.dx / b.dy : 0;
		if ((yc >= y - 1 && yc <= y + 1) || (xc >= x - 1 && xc <= x + 1)) {
			debug(5, "RouteFail due to target on a line %d %d", x, y);
			return true;
		}
	}
	return false;
}

int Router::findRoute() {
	// Tested before the bars, so that a walker already standing close to a bar can still turn on
	// the spot there.
	if (_fromX == _toX && _fromY == _toY)
		return ROUTE_AT_TARGET;
	if (targetOnBar(_toX, _toY))
		return ROUTE_TARGET_ON_BAR;
	// Pass n spreads from the nodes improved in pass n - 1, and the search ends when a pass
	// improves nothing. It does end, since an update must lower a node's cost and costs stay
	// positive.
	for (int level = 1; relaxNodes(level); level++) {
	}
	if (_nodes[_nNodes].dist > 9998)
		return ROUTE_NONE;
	return collectRoute() ? ROUTE_WALK : ROUTE_NONE;
}

bool Router::relaxNodes(int level) {
	bool changed = false;
	for (int i = 0; i < _nNodes; i++) {
		// A node that costs as much as the best route so far cannot lead to a cheaper one, so it
		// is passed over.
		if (_nodes[i].dist >= _nodes[_nNodes].dist || _nodes[i].level != level)
			continue;
		// The target is tried first, as reaching it early lowers the limit that prunes the
		// remaining nodes. Node 0 is left out because it is the start.
		for (int j = _nNodes; j > 0; j--) {
			if (_nodes[j].dist <= _nodes[i].dist)
				continue;
			const int32 adx = ABS(_nodes[j].x - _nodes[i].x), ady = ABS(_nodes[j].y - _nodes[i].y);
			// Moving up or down costs more than moving across: 216 pixels across give 1728 / 432 +
			// 1 = 5, and so do 56 pixels down with 2016 / 504 + 1. The two formulas meet where adx
			// is 4.5 times ady. The added 1 keeps every leg's cost above zero and favours routes
			// with fewer legs.
			const int32 cost = (adx > 4.5 * ady) ? (8 * adx + 18 * ady) / 432 + 1 : (6 * adx + 36 * ady) / 504 + 1;
			const int32 dist = _nodes[i].dist + cost;
			// The bar test comes last because it is by far the dearest of the three conditions.
			if (dist < _nodes[_nNodes].dist && dist < _nodes[j].dist &&
			    walkOptions(0, _nodes[i].x, _nodes[i].y, _nodes[j].x, _nodes[j].y)) {
				// The next level queues the node for the following pass, even if it was due to be
				// scanned later in this one.
				_nodes[j].level = (int16)(level + 1);
				_nodes[j].dist = (int16)dist;
				_nodes[j].prev = (int16)i;
				changed = true;
			}
		}
	}
	return changed;
}

// Splits a leg into a straight and a diagonal part and tests four ways of ordering them against
// the bars. Mode 0 answers the leg count of the first clear way, or 0 for none, which is enough
// for relaxNodes. Other modes answer a bit mask in which bit n stands for option n of
// addSmoothSections. The slope of the diagonal comes from the walk data, so that must be read
// first.
int Router::walkOptions(int mode, int32 x1, int32 y1, int32 x2, int32 y2) {
	const int32 ldx = x2 - x1, ldy = y2 - y1;
	const int32 sx = sign(ldx), sy = sign(ldy);
	struct Leg {
		int32 x, y;
	};
	struct Option {
		int code;
		int legs;
		Leg points[3];
	} options[4];
	// The leg is flatter than the walker's diagonal, so the whole height is covered diagonally and
	// the rest straight across. With a diagonal step of 36 by 8, a leg of 200 by 20 gives dlx = 20
	// * 36 / 8 = 90 and hx = 110, so the first option turns at x1 + 110. Otherwise the whole width
	// is diagonal and the rest is vertical.
	if (_diagStepY * ABS(ldx) > _diagStepX * ABS(ldy)) {
		const int32 dlx = ABS(ldy) * _diagStepX / _diagStepY;
		const int32 hx = (ABS(ldx) - dlx) * sx;
		options[0] = { 2, 2, { { x1 + hx, y1 }, { x2, y2 }, { 0, 0 } } };
		options[1] = { 4, 2, { { x1 + sx * dlx, y1 + sy * ABS(ldy) }, { x2, y2 }, { 0, 0 } } };
		options[2] = { 1, 3, { { x1 + hx / 2, y1 }, { x1 + hx / 2 + sx * dlx, y2 }, { x2, y2 } } };
		options[3] = { 8, 3, { { x1 + sx * dlx / 2, y1 + sy * ABS(ldy) / 2 }, { x1 + hx + sx * dlx / 2, y1 + sy * ABS(ldy) / 2 }, { x2, y2 } } };
	} else {
		const int32 dly = ABS(ldx) * _diagStepY / _diagStepX;
		const int32 hy = (ABS(ldy) - dly) * sy;
		options[0] = { 2, 2, { { x1, y1 + hy }, { x2, y2 }, { 0, 0 } } };
		options[1] = { 4, 2, { { x2, y1 + sy * dly }, { x2, y2 }, { 0, 0 } } };
		options[2] = { 1, 3, { { x1, y1 + hy / 2 }, { x2, y1 + sy * dly + hy / 2 }, { x2, y2 } } };
		options[3] = { 8, 3, { { x1 + sx * ABS(ldx) / 2, y1 + sy * dly / 2 }, { x1 + sx * ABS(ldx) / 2, y1 + hy + sy * dly / 2 }, { x2, y2 } } };
	}
	int result = 0;
	for (const Option &o : options) {
		bool clear = true;
		int32 fromX = x1, fromY = y1;
		for (int l = 0; l < o.legs && clear; l++) {
			clear = segmentClear(fromX, fromY, o.points[l].x, o.points[l].y);
			fromX = o.points[l].x;
			fromY = o.points[l].y;
		}
		if (!clear)
			continue;
		if (mode == 0)
			return o.legs;
		result |= o.code;
	}
	return result;
}

bool Router::segmentClear(int32 x1, int32 y1, int32 x2, int32 y2) {
	// Options have empty parts when a leg is purely straight or purely diagonal, and an empty part
	// crosses nothing.
	if (x1 == x2 && y1 == y2)
		return true;
	if (x1 == x2)
		return verticalClear(x1, y1, y2);
	if (y1 == y2)
		return horizontalClear(x1, y1, x2);
	return lineClear(x1, y1, x2, y2);
}

bool Router::verticalClear(int32 x, int32 y1, int32 y2) {
	const int32 lo = MIN(y1, y2), hi = MAX(y1, y2);
	for (int i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		if (x < b.xmin || x > b.xmax || hi < b.ymin || lo > b.ymax)
			continue;
		// The bar is vertical too, and their boxes overlap, so they touch. This also keeps dx = 0
		// out of the division below.
		if (b.dx == 0)
			return false;
		const int64 yc = b.y1 + (int64)(x - b.x1) * b.dy / b.dx;
		if (yc >= lo - 1 && yc <= hi + 1)
			return false;
	}
	return true;
}

// The same test as verticalClear with the axes exchanged.
bool Router::horizontalClear(int32 x1, int32 y, int32 x2) {
	const int32 lo = MIN(x1, x2), hi = MAX(x1, x2);
	for (int i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		if (y < b.ymin || y > b.ymax || hi < b.xmin || lo > b.xmax)
			continue;
		if (b.dy == 0)
			return false;
		const int64 xc = b.x1 + (int64)b.dx * (y - b.y1) / b.dy;
		if (xc >= lo - 1 && xc <= hi + 1)
			return false;
	}
	return true;
}

bool Router::lineClear(int32 x1, int32 y1, int32 x2, int32 y2) {
	const int32 xmin = MIN(x1, x2), xmax = MAX(x1, x2), ymin = MIN(y1, y2), ymax = MAX(y1, y2);
	for (int i = 0; i < _nBars; i++) {
		const BarData &b = _bars[i];
		if (xmax < b.xmin || xmin > b.xmax || ymax < b.ymin || ymin > b.ymax)
			continue;
		// Both lines are taken in the form co = y * dx - x * dy, so a bar's co must hold that
		// value. Walking from (0, 0) to (10, 10) past a bar from (0, 10) with dx 10, dy -10 and co
		// 100 gives slope = 200 and xc = yc = 5. The products are made in 64 bits because three
		// factors can overflow 32.
		const int64 slope = (int64)b.dx * (y2 - y1) - (int64)b.dy * (x2 - x1);
		if (slope == 0)
			continue;
		const int64 co = (int64)y1 * (x2 - x1) - (int64)x1 * (y2 - y1);
		const int64 xc = ((int64)b.co * (x2 - x1) - co * b.dx) / slope;
		// The crossing must lie within both the walk and the bar, give or take a pixel, for the
		// way to be blocked.
		if (xc < xmin - 1 || xc > xmax + 1 || xc < b.xmin - 1 || xc > b.xmax + 1)
			continue;
		const int64 yc = ((int64)b.co * (y2 - y1) - co * b.dy) / slope;
		if (yc < ymin - 1 || yc > ymax + 1 || yc < b.ymin - 1 || yc > b.ymax + 1)
			continue;
		return false;
	}
	return true;
}

// Follows prev back from the target, filling _wayPoints from its end, then moves the points to the
// front. A route over one node fills entries 47 to 49, so at is 47 and _wayPointCount is 2: it
// counts legs, one fewer than the points. The chain cannot loop, as a node costs more than its
// predecessor.
bool Router::collectRoute() {
	int at = O_ROUTE_SIZE - 1;
	int node = _nNodes;
	for (;;) {
		_wayPoints[at].x = _nodes[node].x;
		_wayPoints[at].y = _nodes[node].y;
		if (node == 0)
			break;
		if (--at < 0) {
			warning("A route of more than %d points is not walked", O_ROUTE_SIZE);
			return false;
		}
		node = _nodes[node].prev;
	}
	_wayPointCount = O_ROUTE_SIZE - 1 - at;
	memmove(_wayPoints, _wayPoints + at, sizeof(WayPoint) * (_wayPointCount + 1));
	for (int p = 0; p < _wayPointCount; p++) {
		const int32 ldx = _wayPoints[p + 1].x - _wayPoints[p].x, ldy = _wayPoints[p + 1].y - _wayPoints[p].y;
		const int32 dirx = sign(ldx), diry = sign(ldy);
		// Directions run from 0 (up) through 2 (right), 4 (down) and 6 (left), with the diagonals
		// odd. This comparison must agree with the one in walkOptions, since addSmoothSections
		// picks its layout from straightDir. A flat leg to the right and down gets 4 - 2 = 2 and 2
		// + 1 = 3.
		if (_diagStepX * ABS(ldy) < _diagStepY * ABS(ldx)) {
			_wayPoints[p].straightDir = 4 - 2 * dirx;
			_wayPoints[p].diagonalDir = _wayPoints[p].straightDir + diry * dirx;
		} else {
			_wayPoints[p].straightDir = 2 + 2 * diry;
			_wayPoints[p].diagonalDir = 4 - 2 * dirx + diry * dirx;
		}
	}
	WayPoint &last = _wayPoints[_wayPointCount];
	// Copying the last leg's directions makes the final turn cost nothing when the caller accepts
	// any facing.
	if (_toDir == ANY_DIRECTION && _wayPointCount > 0) {
		last.straightDir = _wayPoints[_wayPointCount - 1].straightDir;
		last.diagonalDir = _wayPoints[_wayPointCount - 1].diagonalDir;
	} else {
		last.straightDir = last.diagonalDir = _toDir;
	}
	return true;
}

bool Router::chooseSmoothestPath() {
	_sectionPath[0].x = _fromX;
	_sectionPath[0].y = _fromY;
	_sectionPath[0].dir = _fromDir;
	_sectionPath[0].num = 0;
	const int32 lastDir = _fromDir;
	int k = 1;
	for (int p = 0; p < _wayPointCount; p++) {
		const WayPoint &w = _wayPoints[p], &next = _wayPoints[p + 1];
		const int dS = turnCost(w.straightDir - lastDir), dD = turnCost(w.diagonalDir - lastDir);
		const int dSS = MIN(turnCost(w.straightDir - next.straightDir), turnCost(w.straightDir - next.diagonalDir));
		const int dDD = MIN(turnCost(w.diagonalDir - next.diagonalDir), turnCost(w.diagonalDir - next.straightDir));
		int order[4] = { 0, 1, 2, 3 };
		// The sum of the turn into the leg and the turn out of it, plus 3 for the ways that need
		// an additional turn in between. Facing 2 with directions 2 and 3 on both this leg and the
		// next gives 3, 0, 1 and 4, so straight then diagonal is tried first.
		int rating[4] = { dS + dSS + 3, dS + dDD, dD + dSS, dD + dDD + 3 };
		// Three passes are enough to sort four entries, and equal ratings keep their order.
		for (int pass = 0; pass < 3; pass++) {
			for (int i = 0; i < 3; i++) {
				if (rating[i + 1] < rating[i]) {
					const int r = rating[i], o = order[i];
					rating[i] = rating[i + 1];
					order[i] = order[i + 1];
					rating[i + 1] = r;
					order[i + 1] = o;
				}
			}
		}
		const int options = walkOptions(1, w.x, w.y, next.x, next.y);
		// relaxNodes took this leg only after the same test over the same bars had passed, so at
		// least one way must be clear.
		SWORD2_ASSERT(options, kFile);
		int steps = 0;
		for (int i = 0; i < 4 && !steps; i++) {
			if (options & (1 << order[i])) {
				k = addSmoothSections(order[i], p, k);
				if (k < 0)
					return false;
				steps = 1;
			}
		}
		SWORD2_ASSERT(steps, kFile);
	}
	// The 255 in num is what stops takeSections.
	_sectionPath[k].dir = END_OF_PATH;
	_sectionPath[k].num = 255;
	_sectionPath[k].x = _sectionPath[k - 1].x;
	_sectionPath[k].y = _sectionPath[k - 1].y;
	return true;
}

// Appends the sections of one leg from index k and returns the next free index, or -1 if there is
// no room or a step length it must divide by is zero. A section stores the point where it ends, as
// its start is the end of the one before.
int Router::addSmoothSections(int option, int p, int k) {
	// Up to three sections and the end marker after them.
	if (k + 3 >= O_ROUTE_SIZE) {
		warning("A route of more than %d sections is not walked", O_ROUTE_SIZE);
		return -1;
	}
	const WayPoint &w = _wayPoints[p], &next = _wayPoints[p + 1];
	const int32 x = w.x, y = w.y, x2 = next.x, y2 = next.y;
	const int32 ldx = x2 - x, ldy = y2 - y;
	const int32 dirX = sign(ldx), dirY = sign(ldy);
	const int32 straightDir = w.straightDir & 7, diagonalDir = w.diagonalDir & 7;
	int32 ddx, ddy, dsx, dsy, sd0, ss0;
	if (straightDir == 0 || straightDir == 4) {
		if (!_stepLengthX[diagonalDir] || !_stepLengthY[straightDir])
			return -1;
		ddx = ABS(ldx) * dirX;
		ddy = (ABS(ldx) * _diagStepY / _diagStepX) * dirY;
		dsx = 0;
		dsy = (ABS(ldy) - ABS(ddy)) * dirY;
		// Half a step is added so that the count is rounded to the nearest step: 90 pixels at 36 a
		// step give 108 / 36 = 3.
		sd0 = (ddx + _stepLengthX[diagonalDir] / 2) / _stepLengthX[diagonalDir];
		ss0 = (dsy + _stepLengthY[straightDir] / 2) / _stepLengthY[straightDir];
	} else {
		if (!_stepLengthY[diagonalDir] || !_stepLengthX[straightDir])
			return -1;
		ddy = ABS(ldy) * dirY;
		ddx = (ABS(ldy) * _diagStepX / _diagStepY) * dirX;
		dsy = 0;
		dsx = (ABS(ldx) - ABS(ddx)) * dirX;
		sd0 = (ddy + _stepLengthY[diagonalDir] / 2) / _stepLengthY[diagonalDir];
		ss0 = (dsx + _stepLengthX[straightDir] / 2) / _stepLengthX[straightDir];
	}
	const int32 sd1 = sd0 / 2, sd2 = sd0 - sd1, ss1 = ss0 / 2, ss2 = ss0 - ss1;
	auto section = [&](int32 sxp, int32 syp, int32 dir, int32 num) {
		_sectionPath[k].x = sxp;
		_sectionPath[k].y = syp;
		_sectionPath[k].dir = dir;
		_sectionPath[k].num = num;
		k++;
	};
	switch (option) {
	case 0:
		section(x + dsx / 2, y + dsy / 2, straightDir, ss1);
		section(x + dsx / 2 + ddx, y + dsy / 2 + ddy, diagonalDir, sd0);
		section(x + dsx + ddx, y + dsy + ddy, straightDir, ss2);
		break;
	case 1:
		section(x + dsx, y + dsy, straightDir, ss0);
		section(x2, y2, diagonalDir, sd0);
		break;
	case 2:
		section(x + ddx, y + ddy, diagonalDir, sd0);
		section(x2, y2, straightDir, ss0);
		break;
	// Option 3 halves the diagonal part around the straight one. The last point is the way point
	// itself, so rounding in the halves does not carry over into the next leg.
	default:
		section(x + ddx / 2, y + ddy / 2, diagonalDir, sd1);
		section(x + dsx + ddx / 2, y + dsy + ddy / 2, straightDir, ss0);
		section(x2, y2, diagonalDir, sd2);
		break;
	}
	return k;
}

// Thins _sectionPath into _stepPath and returns how many sections were taken, not counting the
// start. The step is scaled by the y of the section's end. A larger shift lowers the threshold:
// with scale 65536 and a step length of 36, shift 16 asks for 36 pixels and shift 19 for 4.
int Router::takeSections(int shift, int &endSection) {
	_stepPath[0] = _sectionPath[0];
	_stepPath[0].num = 0;
	int taken = 0;
	int32 lastX = _sectionPath[0].x, lastY = _sectionPath[0].y;
	int i = 1;
	for (; i < O_ROUTE_SIZE - 3 && _sectionPath[i].num != 255; i++) {
		const PathData &s = _sectionPath[i];
		const int64 scale = (int64)_scaleSlope * s.y + _scaleBase;
		const int64 stepX = (scale * _stepLengthX[s.dir & 7]) >> shift;
		const int64 stepY = (scale * _stepLengthY[s.dir & 7]) >> shift;
		// Distance is measured from the last section taken, not the last one seen, so several
		// short sections can add up to one long enough.
		if (ABS(s.x - lastX) >= ABS(stepX) && ABS(s.y - lastY) >= ABS(stepY)) {
			_stepPath[++taken] = s;
			_stepPath[taken].num = 1;
			lastX = s.x;
			lastY = s.y;
		}
	}
	endSection = i - 1;
	return taken;
}

void Router::buildSlidingPath() {
	int last;
	// Sections a quarter step apart are walked.
	const int taken = takeSections(19, last);
	const PathData end = _sectionPath[last];
	// Whatever was dropped after the last section taken is made up by stretching that section to
	// the real end.
	if (taken > 0) {
		_stepPath[taken].x = end.x;
		_stepPath[taken].y = end.y;
	}
	// A section of no length at the end holds the final facing.
	_stepPath[taken + 1] = { end.x, end.y, _toDir, 0 };
	_stepPath[taken + 2] = { end.x, end.y, END_OF_PATH, 255 };
}

void Router::buildWholeStepPath() {
	int last;
	int taken = takeSections(16, last);
	if (taken == 0) {
		taken = 1;
		_stepPath[1] = _sectionPath[0];
		_stepPath[1].num = 0;
	}
	// No section for a final turn is added here, as this path is used when the caller accepts any
	// facing.
	const PathData end = _sectionPath[last];
	_stepPath[taken].x = end.x;
	_stepPath[taken].y = end.y;
	_stepPath[taken + 1] = { end.x, end.y, END_OF_PATH, 255 };
}

// The order matters: grids fix _nNodes for prepareNodes, and the walk data supplies the diagonal
// step that findRoute needs. When the answer is ROUTE_NONE or ROUTE_TARGET_ON_BAR, the object may
// still hold a route memory, but it need not contain a finished walk.
int Router::routeFinder(const byte *mega, const byte *walkData, int32 x, int32 y, int32 dir) {
	gatherWalkGrids();
	prepareNodes(mega, x, y, dir);
	if (!readWalkData(walkData))
		return ROUTE_NONE;
	// A block the object already holds is used again without being zeroed.
	_walkAnim = routeMemory();
	if (!_walkAnim)
		_walkAnim = claimRouteMemory();
	int result = findRoute();
	if (result == ROUTE_WALK) {
		if (!chooseSmoothestPath())
			return ROUTE_NONE;
		bool laid = false;
		if (_toDir == ANY_DIRECTION) {
			buildWholeStepPath();
			laid = animateWholeStepWalk() != 0;
		}
		// Reached for a fixed facing, or when the whole-step walk could not be laid. The sliding
		// path is built afresh from _sectionPath, which the first attempt leaves unchanged.
		if (!laid) {
			buildSlidingPath();
			if (!animateSlidingWalk())
				return ROUTE_NONE;
		}
	} else if (result == ROUTE_AT_TARGET) {
		if (_toDir == ANY_DIRECTION || _toDir == END_OF_PATH)
			_toDir = _fromDir;
		// A path without distance: the present facing, the wanted one and the end marker, so the
		// walk is just a turn.
		_stepPath[0] = { _fromX, _fromY, _fromDir, 0 };
		_stepPath[1] = { _fromX, _fromY, _toDir, 0 };
		_stepPath[2] = { _fromX, _fromY, END_OF_PATH, 255 };
		if (!animateSlidingWalk())
			return ROUTE_NONE;
	}
	return result;
}

// Gathers the grids again and so replaces _bars and the grid nodes. Routes are not disturbed,
// since routeFinder does its own gathering.
void Router::showWalkGrid() {
	gatherWalkGrids();
	Screen *screen = _vm->_screen;
	for (int i = 0; i < _nBars; i++)
		screen->drawLocationLine(_bars[i].x1, _bars[i].y1, _bars[i].x2, _bars[i].y2, kBarColour);
	// Starts at 1 because slot 0 is the walker's and not part of a grid. A node is drawn as a
	// small cross centred on it.
	for (int i = 1; i < _nNodes; i++) {
		const int x = _nodes[i].x, y = _nodes[i].y;
		screen->drawLocationLine(x - 1, y - 1, x + 1, y + 1, kNodeColour);
		screen->drawLocationLine(x + 1, y - 1, x - 1, y + 1, kNodeColour);
	}
}

} // End of namespace Sword2
