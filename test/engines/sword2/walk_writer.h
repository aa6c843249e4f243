#ifndef TEST_ENGINES_SWORD2_WALK_WRITER_H
#define TEST_ENGINES_SWORD2_WALK_WRITER_H

// Writers of walk grids and of a character's walk data and mega record:
//
//   Sword2Fixture::WalkGrid grid;
//   grid.bars.push_back({ 200, 100, 200, 400 });    // a wall
//   grid.nodes.push_back({ 200, 80 });               // a way round it
//   game.resource(3000) = Sword2Fixture::walkGridResource(grid);
//   Bytes walk = Sword2Fixture::walkDataRecord(Sword2Fixture::WalkDataSpec());
//   Bytes mega = Sword2Fixture::megaRecord(100, 300, 2);

#include "common/types.h"

#include <vector>

namespace Sword2Fixture {

typedef std::vector<byte> Bytes;

struct Bar {
	int x1, y1, x2, y2;
};

struct Node {
	int x, y;
};

struct WalkGrid {
	std::vector<Bar> bars;
	std::vector<Node> nodes;
};

Bytes walkGridResource(const WalkGrid &grid);

// A walk cycle of framesPerCycle frames; each frame of direction d moves
// the feet by the direction's unit vector times (stepX, stepY) pixels
// (diagonals use diagonalX, diagonalY).
struct WalkDataSpec {
	int framesPerCycle = 8;
	int standingTurns = 0, walkingTurns = 0, slowIn = 0, slowOut = 0;
	int slowInFrames[8] = { 0, 0, 0, 0, 0, 0, 0, 0 };
	int stepX = 4, stepY = 2, diagonalX = 3, diagonalY = 2;
};

Bytes walkDataRecord(const WalkDataSpec &spec);

// A mega record at full scale standing at (x, y) facing dir, with a walk set.
Bytes megaRecord(int x, int y, int dir, int walkSet = 0);

} // End of namespace Sword2Fixture

#endif
