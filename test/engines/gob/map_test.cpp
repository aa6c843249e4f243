// The goblins' map: the direction of the next step toward a target, walks
// simulated along it, way points around obstacles and item cells.

#include <gtest/gtest.h>

#include "engines/gob/map.h"

#include <string>
#include <vector>

namespace {

// Rows of the map's top-left corner: '#' blocked, '.' walkable, 'H' a
// climbing cell, 'G' goblin 1's climbing cell; the rest stays blocked.
class GobMapTest : public ::testing::Test {
protected:
	void SetUp() override { _map.init(); }

	void draw(const std::vector<std::string> &rows) {
		for (int y = 0; y < _map._height; y++)
			for (int x = 0; x < _map._width; x++)
				_map.setPass(x, y, 0);
		for (size_t y = 0; y < rows.size(); y++) {
			for (size_t x = 0; x < rows[y].size(); x++) {
				const char c = rows[y][x];
				_map.setPass((int)x, (int)y, c == '.' ? 1 : c == 'H' ? 3 : c == 'G' ? 6 : 0);
			}
		}
	}

	Gob::Map_v1 _map{ nullptr };
};

TEST_F(GobMapTest, TheNextStepGoesTowardTheTargetByTheFirstOpenCandidate) {
	struct Case {
		const char *what;
		std::vector<std::string> rows;
		int16 x0, y0, x1, y1;
		int16 direction;
	} cases[] = {
		{ "to itself", { "...", "...", "..." }, 1, 1, 1, 1, Gob::Map::kDirNone },
		{ "straight up", { "...", "...", "..." }, 1, 2, 1, 0, Gob::Map::kDirN },
		{ "up blocked: up-left", { "...", ".#.", "..." }, 1, 2, 1, 0, Gob::Map::kDirNW },
		{ "up and up-left blocked: up-right", { "...", "##.", "..." }, 1, 2, 1, 0, Gob::Map::kDirNE },
		{ "up walled", { "...", "###", "..." }, 1, 2, 1, 0, Gob::Map::kDirNone },
		{ "down-right", { "...", "...", "..." }, 0, 0, 2, 2, Gob::Map::kDirSE },
		{ "down-right blocked: down", { "...", ".#.", "..." }, 0, 0, 2, 2, Gob::Map::kDirS },
		{ "down-right and down blocked: right", { "...", "##.", "..." }, 0, 0, 2, 2, Gob::Map::kDirE },
		{ "up-left", { "...", "...", "..." }, 2, 2, 0, 0, Gob::Map::kDirNW },
		{ "left blocked, diagonals open", { "...", ".#.", "..." }, 2, 1, 0, 1, Gob::Map::kDirNone },
		{ "right", { "...", "...", "..." }, 0, 1, 2, 1, Gob::Map::kDirE },
		{ "down-left blocked: down", { "...", "...", "#.." }, 1, 1, 0, 2, Gob::Map::kDirS },
		// A climbing cell takes vertical steps straight, even when the
		// diagonal is open.
		{ "climbing down", { "...", ".H.", ".H." }, 1, 1, 2, 2, Gob::Map::kDirS },
		{ "climbing up", { ".G.", ".G.", "..." }, 1, 1, 0, 0, Gob::Map::kDirN },
		{ "climbing, nothing below", { "...", ".H.", ".#." }, 1, 1, 0, 2, Gob::Map::kDirSW },
		// The top row: the cell above lies outside the grid and counts as
		// blocked, so the candidates decide.
		{ "climbing in the top row", { "H.." }, 0, 0, 1, 0, Gob::Map::kDirE },
		// A target one past the last column is still looked for; beyond it
		// nothing is.
		{ "at the width", { std::string(26, '.') }, 24, 0, 26, 0, Gob::Map::kDirE },
		{ "past the width", { std::string(26, '.') }, 24, 0, 27, 0, Gob::Map::kDirNone },
		{ "above the map", { "..." }, 1, 0, 1, -1, Gob::Map::kDirNone },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		draw(c.rows);
		EXPECT_EQ(c.direction, _map.stepDirection(c.x0, c.y0, c.x1, c.y1));
	}
}

TEST_F(GobMapTest, AWalkReachesItsTargetAroundObstaclesOrGetsStuck) {
	struct Case {
		const char *what;
		std::vector<std::string> rows;
		int16 x0, y0, x1, y1;
		int16 result;
	} cases[] = {
		{ "open floor", { ".....", ".....", "....." }, 0, 0, 4, 2, Gob::Map::kPathReached },
		{ "round a pillar", { ".....", "..#..", "....." }, 0, 1, 4, 1, Gob::Map::kPathStuck },
		{ "under an overhang", { "..#..", ".....", "....." }, 0, 0, 4, 0, Gob::Map::kPathStuck },
		{ "diagonal past a block", { ".....", ".#...", "....." }, 0, 0, 2, 2, Gob::Map::kPathReached },
		{ "a walled-in target", { ".....", "..###", "..#.#", "..###" }, 0, 0, 3, 2, Gob::Map::kPathStuck },
		{ "up a ladder", { ".....", "..H..", "..H..", "....." }, 2, 3, 2, 0, Gob::Map::kPathReached },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		draw(c.rows);
		EXPECT_EQ(c.result, _map.checkStraightPath(c.x0, c.y0, c.x1, c.y1));
	}
}

TEST_F(GobMapTest, WayPointsLeadAroundAWall) {
	// A wall with a gap at its top: the straight walk from the left side to
	// the right one sticks at the wall, the way points 0 and 1 lead through
	// the gap.
	draw({ ".......",
	       "...#...",
	       "...#...",
	       "...#...",
	       "###.###" });
	_map.setPass(3, 0, 1);
	_map.setPass(3, 4, 0);
	_map._wayPoints[0] = { 2, 0, 0 };
	_map._wayPoints[1] = { 4, 0, 0 };
	_map._wayPoints[2] = { -1, 0, 0 }; // ends the list for nearestWayPoint
	_map._wayPoints[3] = { 4, 3, 0 };
	EXPECT_EQ(Gob::Map::kPathStuck, _map.checkStraightPath(2, 3, 4, 3));
	EXPECT_EQ(1, _map.checkWayPointPath(2, 3, 4, 3, 0, 1));
	// A way point that leads nowhere.
	_map._wayPoints[1] = { 2, 3, 0 };
	EXPECT_EQ(0, _map.checkWayPointPath(2, 3, 4, 3, 0, 1));
	_map._wayPoints[1] = { 4, 0, 0 };

	// The nearest: ties go to the later way point; the ones after the
	// first outside the map are not looked at.
	EXPECT_EQ(1, _map.nearestWayPoint(3, 0));
	EXPECT_EQ(1, _map.nearestWayPoint(4, 3));
	_map._goblinX = 2;
	_map._goblinY = 3;
	_map._destX = 5;
	_map._destY = 1;
	_map.findNearestToGob();
	_map.findNearestToDest();
	EXPECT_EQ(0, _map._nearWayPoint);
	EXPECT_EQ(1, _map._destWayPoint);
	// From the left side's top the gap's far side is in sight.
	_map._goblinY = 0;
	_map.optimizePoints();
	EXPECT_EQ(1, _map._nearWayPoint);

	// With no way point inside the map the old ones stay.
	_map._wayPoints[0] = { 30, 0, 0 };
	_map.findNearestToGob();
	EXPECT_EQ(1, _map._nearWayPoint);
}

TEST_F(GobMapTest, ACellHoldsTwoItems) {
	_map.putItem(3, 4, 5);
	EXPECT_EQ(0x0500, _map._itemGrid[4][3]);
	_map.putItem(3, 4, 7);
	EXPECT_EQ(0x0507, _map._itemGrid[4][3]);
	_map.putItem(3, 4, 0x0102);
	EXPECT_EQ(0x0502 | 0x0100, _map._itemGrid[4][3]);
	// Outside the map: nothing is written.
	testing::internal::CaptureStderr();
	_map.putItem(26, 0, 1);
	_map.putItem(-1, 0, 1);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("outside the map"));
	EXPECT_EQ(0, _map.getPass(26, 0)); // and reads there are blocked
}

} // End of anonymous namespace
