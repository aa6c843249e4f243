// One step of a character: its move and the walk-frame cycle it picks,
// and the room-edge test before a step.

#include <gtest/gtest.h>

#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"

#include <vector>

namespace {

struct WalkStepTest : public ::testing::Test {
	WalkStepTest() : engine(rig.started()) {
		engine.screen()->setShapePages(5, 3);
		engine.setWalkLimits((uint16)((136 << 8) | 40));
	}
	Kyra::Character &player() { return engine.character(0); }
	KyraRig rig;
	Kyra::KyraEngine &engine;
};

TEST_F(WalkStepTest, EachFacingPicksItsWalkCycle) {
	struct Case {
		int facing, frame, expected, dx, dy;
	};
	const Case cases[] = {
		{ 2, 7, 8, 4, 0 },     // into the side cycle
		{ 2, 14, 8, 4, 0 },    // its end wraps to the first frame
		{ 6, 20, 10, -4, 0 },  // beyond it: two past the first
		{ 4, 7, 29, 0, 2 },    // down cycle from below it
		{ 0, 40, 35, 0, -2 },  // up cycle past its last frame
		{ 0, 36, 37, 0, -2 },
		{ 3, 9, 10, 4, 2 },    // a diagonal after no straight run: side
		{ 1, 9, 10, 4, -2 },
	};
	for (const Case &c : cases) {
		player().facing = (uint8)c.facing;
		player().animFrame = (uint16)c.frame;
		player().x1 = 100;
		player().y1 = 100;
		EXPECT_EQ(1, engine.setCharacterPosition(0, nullptr));
		EXPECT_EQ(c.expected, player().animFrame) << "facing " << c.facing << " frame " << c.frame;
		EXPECT_EQ(100 + c.dx, player().x1) << c.facing;
		EXPECT_EQ(100 + c.dy, player().y1) << c.facing;
	}
}

TEST_F(WalkStepTest, ADiagonalAfterARunOfDownStepsKeepsTheDownCycle) {
	player().animFrame = 7;
	player().facing = 4;
	for (int i = 0; i < 3; ++i)
		engine.setCharacterPosition(0, nullptr);
	EXPECT_EQ(31, player().animFrame);
	player().facing = 5;
	engine.setCharacterPosition(0, nullptr);
	EXPECT_EQ(32, player().animFrame) << "three down steps: still walking down";
	engine.setCharacterPosition(0, nullptr);
	EXPECT_EQ(10, player().animFrame) << "the run was cleared: the side cycle";
}

TEST_F(WalkStepTest, ASingleZigZagIsWalkedAsTheStepAroundIt) {
	std::vector<int32> table = { 2, 0, 2, Kyra::kMoveEnd };
	player().facing = 2;
	player().animFrame = 20;
	engine.setCharacterPosition(0, &table[1]);
	EXPECT_EQ(2, table[1]) << "stored as (2, 2, 2)";
	// Drawn facing up: the up cycle.
	EXPECT_EQ(35, player().animFrame);
}

// The zig-zag rule compares the entries around the step, whatever they
// are: a step left alone between two removed entries is drawn as the turn
// a removed entry stands for (up) and stored as one.
TEST_F(WalkStepTest, AStepBetweenTwoRemovedEntriesIsTakenAsAZigZag) {
	std::vector<int32> table = { Kyra::kMoveSkipped, 0, Kyra::kMoveSkipped, Kyra::kMoveEnd };
	player().facing = 2;
	player().animFrame = 7;
	player().x1 = 100;
	player().y1 = 100;
	engine.setCharacterPosition(0, &table[1]);
	EXPECT_EQ(104, player().x1) << "the step itself goes by the facing";
	EXPECT_EQ(Kyra::kMoveSkipped, table[1]) << "stored as the entries around it";
	EXPECT_EQ(35, player().animFrame) << "drawn in the up cycle";
}

TEST_F(WalkStepTest, OtherCharactersStepButOnlyAnimateInThePlayersRoom) {
	Kyra::Character &other = engine.character(3);
	other.facing = 2;
	other.x1 = 50;
	other.animFrame = 5;
	other.sceneId = 9;
	player().sceneId = 5;
	EXPECT_EQ(0, engine.setCharacterPosition(3, nullptr));
	EXPECT_EQ(54, other.x1);
	EXPECT_EQ(5, other.animFrame);
}

TEST_F(WalkStepTest, TheFixedFormShowsOneFrame) {
	engine.setBrandonStatusBits(1 << 4);
	player().facing = 2;
	player().animFrame = 9;
	engine.setCharacterPosition(0, nullptr);
	EXPECT_EQ(88, player().animFrame);
}

TEST_F(WalkStepTest, AnEdgeWithoutAnExitLeadsNowhere) {
	engine.setCurrentExits(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
	struct Case {
		int x, y, facing;
	};
	// West, east, north and south edges; x 10 counts as the west edge
	// even walking east.
	const Case cases[] = { { 12, 80, 6 }, { 10, 80, 2 }, { 304, 80, 2 }, { 160, 42, 0 }, { 160, 134, 4 } };
	for (const Case &c : cases) {
		player().x1 = (int16)c.x;
		player().y1 = (int16)c.y;
		EXPECT_EQ(0, engine.changeScene(c.facing)) << c.x << "," << c.y;
		EXPECT_EQ(c.x, player().x1);
	}
}

} // End of anonymous namespace
