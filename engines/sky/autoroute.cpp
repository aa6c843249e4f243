/*
 * Turns a character's pixel position and route target into a list of straight legs in the
 * character's route buffer. The walk grid is first filled with blocked cells, then a wave numbers
 * the free cells outwards from the start, and the numbers are followed backwards from the target
 * to collect the legs. These steps share one grid and one leg buffer that each request overwrites,
 * so they have to run in that order.
 */
#include "engines/sky/autoroute.h"

#include "common/debug.h"
#include "engines/sky/compact.h"
#include "engines/sky/grid.h"

#include <string.h>

namespace Sky {

namespace {

// Above the numbers the wave can reach, as the grid has 42 * 26 = 1092 cells. A cell holding 0 is
// free and not yet reached.
const uint16 kBlocked = 0xFFFF;
// Neighbours in the route grid, in the order they are looked at, with the
// direction a character walks when the trail back to the start leads that
// way (it walks the other way).
struct Neighbour {
	int offset;
	uint16 walkDirection;
};
const Neighbour kNeighbours[4] = {
	{ -1, 3 },                        // left: walk right
	{ 1, 2 },                         // right: walk left
	{ -AutoRoute::kRouteWidth, 1 },   // up: walk down
	{ AutoRoute::kRouteWidth, 0 }     // down: walk up
};

// One compact walks into a blocked target cell on purpose.
const uint16 kBlockedTargetCompact = 3;
const uint16 kBlockedTargetScreen = 12;
const uint8 kBlockedTargetColumn = 2, kBlockedTargetRow = 14;

const int kRouteCells = AutoRoute::kRouteWidth * AutoRoute::kRouteHeight;

// The value of a cell's neighbour; above the top border row and below the
// bottom one there is none.
uint16 neighbourValue(const uint16 *routeGrid, int pos, const Neighbour &n) {
	const int at = pos + n.offset;
	return at >= 0 && at < kRouteCells ? routeGrid[at] : 0;
}

} // End of anonymous namespace

AutoRoute::AutoRoute(Grid *grid, CompactDatabase *compacts)
	: _grid(grid), _compacts(compacts), _routeGrid(new uint16[kRouteWidth * kRouteHeight]),
	  _routeBuf(new uint16[kRouteBufferWords]) {
}

AutoRoute::~AutoRoute() {
	delete[] _routeGrid;
	delete[] _routeBuf;
}

// A blocked cell also blocks the width cells to its left, which the right-to-left scan does with a
// counter: with width 2, a block at column 10 closes columns 9 and 8 too. A screen without a grid
// leaves the cells free.
void AutoRoute::initWalkGrid(uint8 screen, uint8 width) {
	memset(_routeGrid, 0, kRouteWidth * kRouteHeight * sizeof(uint16));
	const byte *grid = _grid->gridOf(screen);
	for (int row = Grid::kRows - 1; row >= 0; row--) {
		int counter = 0;
		for (int column = Grid::kColumns - 1; column >= 0; column--) {
			uint16 &cell = _routeGrid[(row + 1) * kRouteWidth + column + 1];
			if (grid && _grid->isBlocked(grid, column, row)) {
				cell = kBlocked;
				counter = width;
			} else if (counter > 0) {
				cell = kBlocked;
				counter--;
			}
		}
	}
}

// Returns true once the target has a number. A cell gets the smallest number beside it plus one
// and keeps it, so a numbered cell other than the start has a neighbour exactly one lower, which
// makeRouteData depends on.
bool AutoRoute::calcWalkGrid(uint8 startX, uint8 startY, uint8 destX, uint8 destY) {
	int rowStep, columnStep;
	uint8 rowCount, columnCount;
	if (destY < startY) {
		rowStep = -kRouteWidth;
		rowCount = startY;
	} else {
		rowStep = kRouteWidth;
		rowCount = (uint8)(25 - startY);
	}
	if (destX < startX) {
		columnStep = -1;
		columnCount = (uint8)(startX + 2);
	} else {
		columnStep = 1;
		columnCount = (uint8)(41 - startX);
	}
	const int start = (startY + 1) * kRouteWidth + startX + 1;
	const int target = (destY + 1) * kRouteWidth + destX + 1;
	// Overwrites a blocked mark too, so a character standing on a blocked cell can still walk
	// away.
	_routeGrid[start] = 1;
	int scanStart = start;
	if (rowCount <= 22)
		scanStart -= rowStep;
	if (columnCount <= 39)
		scanStart -= columnStep;
	for (;;) {
		bool progress = false;
		int rowPos = scanStart;
		for (int r = 0; r < rowCount; r++, rowPos += rowStep) {
			int pos = rowPos;
			for (int c = 0; c < columnCount; c++, pos += columnStep) {
				if (_routeGrid[pos] != 0)
					continue;
				uint16 best = 0;
				for (const Neighbour &n : kNeighbours) {
					const uint16 v = neighbourValue(_routeGrid, pos, n);
					if (v && v != kBlocked && (!best || v < best))
						best = v;
				}
				if (best) {
					_routeGrid[pos] = (uint16)(best + 1);
					progress = true;
				}
			}
		}
		if (_routeGrid[target])
			return true;
		if (rowCount <= 21) {
			scanStart -= rowStep;
			rowCount++;
		}
		if (columnCount <= 37) {
			scanStart -= columnStep;
			columnCount++;
		}
		if (!progress)
			return false;
	}
}

// The legs fill the buffer from its end; legs points at the first.
bool AutoRoute::makeRouteData(uint8 destX, uint8 destY, uint16 *&legs) {
	memset(_routeBuf, 0, kRouteBufferWords * sizeof(uint16));
	// Its two words stay 0 and end the list, which leaves room for 15 legs. With the target
	// numbered 4, three cells right of the start, the trail gives one leg of 24 pixels in
	// direction 3.
	legs = _routeBuf + kRouteBufferWords - 2;  // the ending leg
	int pos = (destY + 1) * kRouteWidth + destX + 1;
	uint16 v = (uint16)(_routeGrid[pos] - 1);
	while (v) {
		const Neighbour *way = 0;
		for (const Neighbour &n : kNeighbours) {
			if (neighbourValue(_routeGrid, pos, n) == v) {
				way = &n;
				break;
			}
		}
		if (!way)
			error("makeRouteData:: can't find way through walkGrid (pos %d)", v);
		uint16 length = 0;
		// v is tested first because 0 would match a free cell that the wave did not reach.
		while (v && neighbourValue(_routeGrid, pos, *way) == v) {
			pos += way->offset;
			v--;
			length += 8;
		}
		if (legs == _routeBuf)
			return false;
		legs -= 2;
		legs[0] = length;
		legs[1] = way->walkDirection;
	}
	return true;
}

uint16 AutoRoute::routeFor(Compact *object) {
	initWalkGrid((uint8)object->screen, (uint8)_compacts->megaSetOf(object)->walkWidth);

	auto column = [](uint16 x, int &remainder) -> uint8 {
		remainder = 0;
		if (x < 128) {
			remainder = x - 128;
			return 0;
		}
		if (x >= 448) {
			remainder = x - 447;
			return 39;
		}
		return (uint8)((x - 128) / 8);
	};
	auto row = [](uint16 y) -> uint8 {
		if (y < 136)
			return 0;
		if (y >= 328)
			return 23;
		return (uint8)((y - 136) / 8);
	};
	int startRemainder, unused;
	const uint8 startX = column(object->x, startRemainder), startY = row(object->y);
	const uint8 destX = column(object->routeTargetX, unused), destY = row(object->routeTargetY);

	uint16 *routeData = (uint16 *)_compacts->compactAt(object->routeBufferId);
	const uint32 routeWords = _compacts->compactSize(object->routeBufferId);
	// Done before the returns below, so that a refused request leaves no legs of an earlier route
	// behind.
	if (routeData)
		memset(routeData, 0, (routeWords < (uint32)kRouteBufferWords ? routeWords : (uint32)kRouteBufferWords) * 2);
	if (startX == destX && startY == destY)
		return kAlreadyThere;

	const int target = (destY + 1) * kRouteWidth + destX + 1;
	if (_routeGrid[target] == kBlocked) {
		const bool expected = _compacts->getId(object) == kBlockedTargetCompact && object->screen == kBlockedTargetScreen &&
		                      destX == kBlockedTargetColumn && destY == kBlockedTargetRow;
		if (!expected)
			return kNoRoute;
		// The wave skips cells that are not 0 and would take the blocked mark for a reached
		// target.
		_routeGrid[target] = 0;
	}
	if (!calcWalkGrid(startX, startY, destX, destY))
		return kNoRoute;
	uint16 *legs;
	if (!makeRouteData(destX, destY, legs))
		return kNoRoute;
	if (startRemainder) {
		if (legs == _routeBuf)
			return kNoRoute;
		legs -= 2;
		if (startRemainder < 0) {
			// Rounds the way to the edge column up to whole cells of 8: x 123 gives a remainder of
			// -5, and (7 + 5) & ~7 makes a first leg of 8.
			legs[0] = (uint16)((7 - startRemainder) & ~7);
			legs[1] = 3;
		} else {
			legs[0] = (uint16)((startRemainder + 7) & ~7);
			legs[1] = 2;
		}
	}
	const uint32 words = (uint32)(_routeBuf + kRouteBufferWords - legs);
	if (!routeData || routeWords < words) {
		warning("Route buffer %04X cannot hold a route of %u words", object->routeBufferId, words);
		return kNoRoute;
	}
	memcpy(routeData, legs, words * 2);
	return kRouteOk;
}

} // End of namespace Sky
