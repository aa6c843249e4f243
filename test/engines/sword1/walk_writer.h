#ifndef TEST_ENGINES_SWORD1_WALK_WRITER_H
#define TEST_ENGINES_SWORD1_WALK_WRITER_H

// Writers of the router's resources: a floor's walk grid (barrier lines
// and nodes, in the set's byte order) and a character's walk set (always
// little-endian):
//
//   Bytes grid = Sword1Fixture::walkGridBytes({ { 300, 200, 300, 600 } },   // one bar
//                                             { { 250, 150 }, { 350, 150 } }, false);
//   Bytes walk = Sword1Fixture::walkSetBytes(Sword1Fixture::evenWalkSet(8));

#include "test/engines/sword1/cluster_writer.h"

#include <array>
#include <vector>

namespace Sword1Fixture {

typedef std::array<int, 4> Bar;   // x1, y1, x2, y2
typedef std::array<int, 2> Node;  // x, y

Bytes walkGridBytes(const std::vector<Bar> &bars, const std::vector<Node> &nodes, bool bigEndian);

struct WalkSet {
	int walkFrames = 8, turnFrames = 0;
	// Per direction, per frame (walkFrames + turnFrames + 1 of them): the
	// advance in pixels at full size.
	std::vector<std::vector<int>> dx, dy;
	int stepX[8] = {}, stepY[8] = {};
};

// A walk set whose every walking frame moves the same distance: stepSize
// pixels a step of walkFrames / 2 frames, diagonals stepSize / 2 in y.
WalkSet evenWalkSet(int walkFrames, int stepSize = 16);
// The advances are pixels at full size (a floor scale of 65536).
Bytes walkSetBytes(const WalkSet &set);

} // End of namespace Sword1Fixture

#endif
