// The path planner: directions, passability on the walk mask, detours
// around obstacles and the shortening of the step list.

#include <gtest/gtest.h>

#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"

#include <algorithm>
#include <vector>

namespace {

struct PathTest : public ::testing::Test {
	PathTest() : engine(rig.started()), screen(*engine.screen()) {
		// Page 5 is the walk mask: bit 7 set blocks.
		screen.setShapePages(5, 3);
		engine.setWalkLimits((uint16)((136 << 8) | 10));
	}
	void wall(int x, int y, int w, int h) { screen.blockOutRegion(x, y, w, h); }
	// Follows the table from (x, y); every point must be passable.
	::testing::AssertionResult walksTo(const std::vector<int32> &table, int x, int y, int toX, int toY) {
		for (size_t i = 0; i < table.size() && table[i] != Kyra::kMoveEnd; ++i) {
			if (table[i] == Kyra::kMoveSkipped)
				continue;
			Kyra::KyraEngine::changePosTowardsFacing(x, y, table[i]);
			if (!engine.lineIsPassable(x, y))
				return ::testing::AssertionFailure() << "step " << i << " reaches blocked " << x << "," << y;
		}
		if (x != toX || y != toY)
			return ::testing::AssertionFailure() << "ends at " << x << "," << y;
		return ::testing::AssertionSuccess();
	}
	int plan(int x, int y, int toX, int toY, int size = 150) {
		table.assign(150, -1);
		return engine.findWay(x, y, toX, toY, table.data(), size);
	}
	KyraRig rig;
	Kyra::KyraEngine &engine;
	Kyra::Screen &screen;
	std::vector<int32> table;
};

TEST_F(PathTest, DirectionsPointAlongAnAxisOrADiagonal) {
	struct Case {
		int toX, toY, direction;
	};
	const Case cases[] = {
		{ 108, 100, 0 }, { 108, 92, 1 }, { 100, 92, 2 }, { 92, 92, 3 }, { 92, 100, 4 }, { 92, 108, 5 },
		{ 100, 108, 6 }, { 108, 108, 7 }, { 140, 96, 0 }, { 104, 60, 2 }, { 100, 100, 1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.direction, Kyra::KyraEngine::getFacingFromPointToPoint(100, 100, c.toX, c.toY)) << c.toX << "," << c.toY;
	int x = 100, y = 100;
	Kyra::KyraEngine::changePosTowardsFacing(x, y, 3);
	EXPECT_EQ(96, x);
	EXPECT_EQ(98, y);
}

TEST_F(PathTest, PassabilityReadsTheMaskUnderTheFeet) {
	EXPECT_EQ(1, engine.lineIsPassable(100, 100));
	// A character at x reads columns x - 4 to x + 2.
	wall(102, 100, 1, 1);
	EXPECT_EQ(0, engine.lineIsPassable(100, 100));
	EXPECT_EQ(0, engine.lineIsPassable(106, 100));
	EXPECT_EQ(1, engine.lineIsPassable(108, 100));
	EXPECT_EQ(1, engine.lineIsPassable(96, 100));
	EXPECT_EQ(0, engine.lineIsPassable(100, 138));
	EXPECT_EQ(1, engine.lineIsPassable(100, -4));   // read as row 0

	// Scaled characters are narrower: scale 64 reads x - 1 and x.
	engine.setScaleMode(1);
	engine.scaleTable()[100] = 64;
	EXPECT_EQ(1, engine.lineIsPassable(100, 100));
	EXPECT_EQ(0, engine.lineIsPassable(103, 100));
	EXPECT_EQ(1, engine.lineIsPassable(104, 100));
	engine.setScaleMode(0);

	// Edges closed for a walk to an exit, margins open for other characters.
	engine.setPathEdgeBits(Kyra::kEdgeEastBlocked | Kyra::kEdgeSouthBlocked);
	EXPECT_EQ(0, engine.lineIsPassable(312, 50));
	EXPECT_EQ(0, engine.lineIsPassable(50, 136));
	EXPECT_EQ(1, engine.lineIsPassable(4, 50));
	engine.setPathEdgeBits(0);
	wall(0, 0, 8, 200);
	EXPECT_EQ(0, engine.lineIsPassable(4, 50));
	engine.setNpcWalkPlanning(true);
	EXPECT_EQ(1, engine.lineIsPassable(4, 50));
	EXPECT_EQ(1, engine.lineIsPassable(50, 4));
}

TEST_F(PathTest, AFreeWayIsAStraightList) {
	EXPECT_EQ(0, plan(101, 51, 100, 50));
	EXPECT_EQ(Kyra::kMoveEnd, table[0]);

	const int steps = plan(40, 40, 200, 100);
	EXPECT_GT(steps, 0);
	EXPECT_TRUE(walksTo(table, 40, 40, 200, 100));
	// 40 columns and 30 lines of steps: 30 diagonal and 10 straight ones.
	EXPECT_EQ(40, steps);
}

TEST_F(PathTest, ObstaclesAreWalkedAround) {
	struct Case {
		const char *what;
		int wx, wy, ww, wh;
	};
	const Case cases[] = {
		{ "a wall across the way", 150, 20, 16, 90 },
		{ "a wall from the top", 150, 0, 16, 110 },
		{ "a wall from the bottom", 150, 60, 16, 80 },
		{ "a block", 120, 50, 60, 40 },
	};
	for (const Case &c : cases) {
		screen.blockInRegion(0, 0, 320, 200);
		wall(c.wx, c.wy, c.ww, c.wh);
		const int steps = plan(60, 70, 260, 70);
		EXPECT_GT(steps, 0) << c.what;
		EXPECT_LT(steps, 150) << c.what;
		EXPECT_TRUE(walksTo(table, 60, 70, 260, 70)) << c.what;
	}
}

// The lowest row a table walks through from (x, y).
int lowestRow(const std::vector<int32> &table, int x, int y) {
	int lowest = y;
	for (size_t i = 0; i < table.size() && table[i] != Kyra::kMoveEnd; ++i) {
		if (table[i] == Kyra::kMoveSkipped || table[i] < 0)
			continue;
		Kyra::KyraEngine::changePosTowardsFacing(x, y, table[i]);
		lowest = std::max(lowest, y);
	}
	return lowest;
}

TEST_F(PathTest, OfTwoEqualDetoursTheOneOfSenseZeroIsTaken) {
	// Rows 51 to 89 around the line y 70: twenty pixels free above and below.
	wall(120, 51, 60, 39);
	// The straight run stops at x 116; the first free point behind the
	// block is x 184.
	std::vector<int32> sense0(2000, Kyra::kMoveEnd), sense1(2000, Kyra::kMoveEnd);
	const int length0 = engine.findSubPath(116, 70, 184, 70, sense0.data(), 0, 2000);
	const int length1 = engine.findSubPath(116, 70, 184, 70, sense1.data(), 1, 2000);
	ASSERT_NE(Kyra::kNoPath, length0);
	ASSERT_EQ(length0, length1);
	const bool sense0GoesBelow = lowestRow(sense0, 116, 70) > 70;
	ASSERT_NE(sense0GoesBelow, lowestRow(sense1, 116, 70) > 70);

	ASSERT_GT(plan(60, 70, 260, 70), 0);
	EXPECT_TRUE(walksTo(table, 60, 70, 260, 70));
	EXPECT_EQ(sense0GoesBelow, lowestRow(table, 60, 70) > 70);
}

TEST_F(PathTest, ATargetInsideAnObstacleEndsThePathBeforeIt) {
	wall(180, 0, 140, 200);
	const int steps = plan(60, 70, 260, 70);
	EXPECT_GT(steps, 0);
	EXPECT_TRUE(walksTo(table, 60, 70, 176, 70));
}

TEST_F(PathTest, NoWayAndTooLongWays) {
	// A closed wall from top to bottom.
	wall(150, 0, 16, 200);
	EXPECT_EQ(Kyra::kNoPath, plan(60, 70, 260, 70));
	screen.blockInRegion(0, 0, 320, 200);
	// Ten steps do not fit a table of ten with its end mark and last step.
	EXPECT_EQ(Kyra::kNoPath, plan(60, 70, 100, 70, 10));
	EXPECT_GT(plan(60, 70, 100, 70, 12), 0);
	// A path that needs all of the engine's 150 entries fails before
	// writing past them.
	table.assign(150, -1);
	std::vector<int32> guarded(160, 77);
	EXPECT_EQ(Kyra::kNoPath, engine.findWay(0, 20, 316, 130, guarded.data(), 20));
	EXPECT_EQ(77, guarded[20]);
}

// A detour that ends on the target needs only the end mark after it: it
// fits a table of its length plus one. Only a detour that stops short of the
// target must leave room for a last step as well.
TEST_F(PathTest, ADetourOntoTheTargetFitsATableOfItsLengthAndTheEndMark) {
	// A pillar one column wide at x 103, rows 60 to 80: the point (104, 70)
	// stands on it, the start (100, 70) and the target (108, 70) do not.
	wall(103, 60, 1, 21);
	ASSERT_TRUE(engine.lineIsPassable(100, 70));
	ASSERT_FALSE(engine.lineIsPassable(104, 70));
	ASSERT_TRUE(engine.lineIsPassable(108, 70));
	std::vector<int32> sense0(2000, Kyra::kMoveEnd), sense1(2000, Kyra::kMoveEnd);
	const int length0 = engine.findSubPath(100, 70, 108, 70, sense0.data(), 0, 2000);
	const int length1 = engine.findSubPath(100, 70, 108, 70, sense1.data(), 1, 2000);
	ASSERT_NE(Kyra::kNoPath, length0);
	const int length = std::min(length0, length1);
	ASSERT_GT(length, 2);

	struct Case {
		int size;
		bool fits;
	};
	for (const Case &c : { Case{ length + 1, true }, Case{ length, false }, Case{ length + 2, true } }) {
		std::vector<int32> guarded(2000, 77);
		const int steps = engine.findWay(100, 70, 108, 70, guarded.data(), c.size);
		EXPECT_EQ(77, guarded[c.size]) << "size " << c.size;
		if (!c.fits) {
			EXPECT_EQ(Kyra::kNoPath, steps) << "size " << c.size;
			continue;
		}
		EXPECT_GT(steps, 0) << "size " << c.size << " for a detour of " << length;
		if (steps == Kyra::kNoPath) {
			ADD_FAILURE() << "no path in a table of " << c.size << " for a detour of " << length;
			continue;
		}
		guarded.resize(c.size);
		EXPECT_TRUE(walksTo(guarded, 100, 70, 108, 70)) << "size " << c.size;
	}
	// In a table of exactly that size nothing is written past its end (the
	// sanitizer sees the heap block's edge), and so for a single straight
	// step onto the target with its end mark.
	std::vector<int32> exact(length + 1, 77);
	EXPECT_GT(engine.findWay(100, 70, 108, 70, exact.data(), (int)exact.size()), 0);
	EXPECT_EQ(Kyra::kMoveEnd, exact.back());
	std::vector<int32> oneStep(2, 77);
	EXPECT_EQ(1, engine.findWay(200, 70, 204, 70, oneStep.data(), 2));
	EXPECT_EQ(0, oneStep[0]);
	EXPECT_EQ(Kyra::kMoveEnd, oneStep[1]);
}

TEST_F(PathTest, ShorteningCancelsAndMergesSteps) {
	struct Case {
		std::vector<int32> steps;
		int count;
		std::vector<int32> surviving;
	};
	const Case cases[] = {
		{ { 0, 4 }, 0, {} },
		{ { 0, 2 }, 1, { 1 } },
		{ { 0, 2, 6 }, 1, { 0 } },
		{ { 0, 0, 2 }, 2, { 0, 1 } },
		{ { 6, 0, 4, 2 }, 0, {} },
		{ { 0, 1, 5 }, 1, { 0 } },
		{ { 2, 2, 2 }, 3, { 2, 2, 2 } },
	};
	for (const Case &c : cases) {
		std::vector<int32> t = c.steps;
		t.push_back(Kyra::kMoveEnd);
		EXPECT_EQ(c.count, Kyra::KyraEngine::getMoveTableSize(t.data(), (int)t.size())) << c.steps.size();
		std::vector<int32> surviving;
		for (int32 v : t)
			if (v >= 0 && v < 8)
				surviving.push_back(v);
		EXPECT_EQ(c.surviving, surviving);
	}
	std::vector<int32> end = { Kyra::kMoveEnd };
	EXPECT_EQ(0, Kyra::KyraEngine::getMoveTableSize(end.data(), 1));
}

} // End of anonymous namespace
