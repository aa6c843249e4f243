// The router: routes around barriers through the grid's nodes, the walks
// the two animators write, turns on the spot, and bad grids and walk sets.

#include <gtest/gtest.h>

#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/router.h"
#include "engines/sword1/sections.h"
#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/walk_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint32 kFloor = 0x20000, kMega = 0x20001;
const uint32 kGrid = 0x0A000000, kWalkSet = 0x0A000001;

struct Step {
	int32 frame, x, y, step, dir;
};

class Sword1RouterTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_game.path()); }
	void TearDown() override {
		_router.reset();
		_objects.reset();
		_res.reset();
	}

	// A floor with the grid and a mega (the player when asked) standing at
	// (x, y) facing dir, with room for walkSteps steps.
	Compact *load(const Bytes &grid, const WalkSet &walk, int32 x, int32 y, int32 dir, bool player = false,
	              int walkSteps = 300) {
		_router.reset();
		_objects.reset();
		_res.reset();
		ClusterSet set;
		addResidentSections(set);
		CompactWords floor;
		floor.set(32, (int32)kGrid);
		CompactWords mega;
		mega.set(0, 5).set(12, (int32)kFloor).set(44, x).set(48, y).set(96, 65536).set(196, dir);
		mega.set(332, (int32)kWalkSet);
		std::vector<int32> megaWords = mega.words;
		megaWords.resize(85 + 5 * walkSteps, 0);
		if (player) {
			set.resource(compactListId(2)) = compactSectionBytes({ floor.words }, false);
			set.resource(compactListId(128)) = compactSectionBytes({ megaWords }, false);
		} else {
			set.resource(compactListId(2)) = compactSectionBytes({ floor.words, megaWords }, false);
		}
		set.resource(kGrid) = grid;
		set.resource(kWalkSet) = walkSetBytes(walk);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(2);
		_router.reset(new Router(_objects.get(), _res.get()));
		_id = player ? (uint32)PLAYER_OBJECT : kMega;
		Compact *c = _objects->fetchObject(_id);
		// What a route leaves unwritten shows as this frame.
		walkAt(c, 0)[0] = 12345;
		return c;
	}

	static int32 *walkAt(Compact *c, int i) { return (int32 *)((byte *)c + COMPACT_FIELDS_SIZE) + 5 * i; }

	// The steps up to and including the three end steps.
	std::vector<Step> walk(Compact *c) {
		std::vector<Step> steps;
		for (int i = 0; i < 300; i++) {
			const int32 *s = walkAt(c, i);
			steps.push_back({ s[0], s[1], s[2], s[3], s[4] });
			if (steps.size() >= 3 && steps[steps.size() - 1].frame == ROUTE_END_FRAME &&
			    steps[steps.size() - 3].frame == ROUTE_END_FRAME)
				break;
		}
		return steps;
	}

	static std::vector<int32> framesOf(const std::vector<Step> &steps) {
		std::vector<int32> frames;
		for (const Step &s : steps)
			frames.push_back(s.frame);
		return frames;
	}

	TempGameDir _game{ "sword1" };
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Router> _router;
	uint32 _id = 0;
};

TEST(Sword1RouterDirections, TheDirectionBetweenTwoPoints) {
	struct Case {
		int32 dx, dy, dir;
	} cases[] = {
		{ 100, 0, 2 }, { -100, 0, 6 }, { 0, 0, 7 }, { 100, 10, 2 }, { 0, -100, 0 }, { 10, 100, 4 },
		// Diagonals are flat: half as steep as 45 degrees is already down.
		{ 100, -100, 0 }, { 100, 100, 4 }, { 100, 20, 3 }, { 100, -30, 1 }, { -100, 30, 5 }, { -100, -30, 7 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.dir, Router::targetDirection(500, 500, 500 + c.dx, 500 + c.dy)) << c.dx << ", " << c.dy;
}

TEST_F(Sword1RouterTest, ACharacterAtItsTargetTurnsTheShorterWay) {
	Compact *mega = load(walkGridBytes({}, {}, false), evenWalkSet(8), 200, 300, 7);
	ASSERT_EQ(ROUTE_TURN, _router->routeFinder((int32)_id, mega, 200, 300, 3));
	// 8 walking frames a direction: the stand frames from 64. Facing 7 to
	// 3 turns right through 0, 1 and 2.
	EXPECT_EQ((std::vector<int32>{ 64 + 7, 64 + 0, 64 + 1, 64 + 2, 64 + 3, 512, 512, 512 }), framesOf(walk(mega)));
}

TEST_F(Sword1RouterTest, AWalkToADirectionEndsExactlyOnTheTarget) {
	Compact *mega = load(walkGridBytes({}, {}, false), evenWalkSet(8), 200, 300, 2);
	ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 300, 300, 2));
	const std::vector<Step> steps = walk(mega);
	ASSERT_GE(steps.size(), 6u);
	EXPECT_EQ(64 + 2, steps.front().frame);
	const Step &lastWalking = steps[steps.size() - 5];
	EXPECT_EQ(300, lastWalking.x);
	EXPECT_EQ(66, steps[steps.size() - 4].frame) << "standing at the end, facing right";
	for (size_t i = 1; i + 4 < steps.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_GE(steps[i].frame, 16);
		EXPECT_LE(steps[i].frame, 23) << "walking frames of direction 2";
		EXPECT_EQ(300, steps[i].y);
		EXPECT_GE(steps[i].x, steps[i - 1].x);
		EXPECT_LE(steps[i].x - steps[i - 1].x, 5);
	}
}

TEST_F(Sword1RouterTest, ThePlayersWalkToAnyDirectionStartsAndStopsWithItsOwnFrames) {
	// Twelve walking frames a direction, 18 pixels a step: a step of
	// direction 2 starts at frame 24 or 30.
	Compact *mega = load(walkGridBytes({}, {}, false), evenWalkSet(12, 18), 200, 300, 2, true);
	ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 300, 300, ANY_DIRECTION));
	std::vector<int32> expected = { 96 + 2, 296, 297, 298 };
	for (int step = 0; step < 4; step++)
		for (int f = 0; f < 6; f++)
			expected.push_back(24 + (step % 2) * 6 + f);
	// The fifth step starts at 24: it becomes the stopping step.
	for (int f = 0; f < 6; f++)
		expected.push_back(24 + f + 278);
	for (int32 f : { 308, 96 + 2, 512, 512, 512 })
		expected.push_back(f);
	const std::vector<Step> steps = walk(mega);
	EXPECT_EQ(expected, framesOf(steps));
	// Whole steps only: the walk stops short of the target.
	EXPECT_EQ(290, steps[steps.size() - 4].x);
}

TEST_F(Sword1RouterTest, APlayersWalkWithALegOfNoWholeStepLosesItsStartFrames) {
	// To (400, 350) facing right: 100 pixels straight, then the diagonal.
	// A diagonal step here drops 60 pixels, more than the 50 left, so the
	// second leg gets no step at all.
	WalkSet walkSet = evenWalkSet(8);
	for (int f = 0; f < 8; f++)
		walkSet.dy[3][f] = 15;
	Compact *mega = load(walkGridBytes({}, {}, false), walkSet, 200, 300, 2, true);
	ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 400, 350, ANY_DIRECTION));
	const std::vector<int32> frames = framesOf(walk(mega));
	ASSERT_GE(frames.size(), 2u);
	EXPECT_EQ(64 + 2, frames[0]);
	EXPECT_EQ(16, frames[1]) << "the first step follows the stand frame";
	for (int32 start : { 296, 297, 298 })
		EXPECT_EQ(frames.end(), std::find(frames.begin(), frames.end(), start)) << start;
}

TEST_F(Sword1RouterTest, AWholeStepWalkEndsFacingItsLastLegEvenWhenThatLegGotNoStep) {
	// To (400, 350) with any end direction: 100 pixels right, then the
	// diagonal down-right, whose 60-pixel step is more than the 50 left,
	// so the last leg gets no step. The walk still ends facing that leg.
	WalkSet walkSet = evenWalkSet(8);
	for (int f = 0; f < 8; f++)
		walkSet.dy[3][f] = 15;
	Compact *mega = load(walkGridBytes({}, {}, false), walkSet, 200, 300, 2);
	ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 400, 350, ANY_DIRECTION));
	const std::vector<Step> steps = walk(mega);
	ASSERT_GE(steps.size(), 5u);
	for (size_t i = 1; i + 4 < steps.size(); i++)
		ASSERT_EQ(2, steps[i].dir) << "only the first leg is walked, step " << i;
	const Step &stand = steps[steps.size() - 4];
	EXPECT_EQ(64 + 3, stand.frame) << "the stand frame of the last leg's direction";
	EXPECT_EQ(3, stand.dir);
	for (size_t i = steps.size() - 3; i < steps.size(); i++)
		EXPECT_EQ(3, steps[i].dir) << "end step " << i;
}

TEST_F(Sword1RouterTest, AnEndOnTargetWalkDropsALastStepThatOvershootsFarMoreThanTheWalkBeforeIt) {
	// Three frames a step. The first step of the walk (frames 3 to 5) does
	// not move, the second (frames 0 to 2) moves 60 pixels: 50 past the
	// target, ten pixels on. Six frames before that step's last one is the
	// stand frame at the start, 10 pixels short: three times that is less
	// than the overshoot, so the second step is dropped and the first one
	// spreads the 10 pixels over its frames.
	WalkSet walkSet = evenWalkSet(6, 8);
	for (int f = 0; f < 3; f++) {
		walkSet.dx[2][f] = 20;
		walkSet.dx[2][f + 3] = 0;
	}
	Compact *mega = load(walkGridBytes({}, {}, false), walkSet, 200, 300, 2);
	ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 210, 300, 2));
	const std::vector<Step> steps = walk(mega);
	// Six walking frames a direction: the stand frames from 48.
	EXPECT_EQ((std::vector<int32>{ 48 + 2, 15, 16, 17, 48 + 2, 512, 512, 512 }), framesOf(steps));
	std::vector<int32> xs;
	for (const Step &s : steps)
		xs.push_back(s.x);
	EXPECT_EQ((std::vector<int32>{ 200, 203, 206, 210, 210, 210, 210, 210 }), xs);
}

TEST_F(Sword1RouterTest, TheLegStartsWithThePartThatNeedsTheLeastTurning) {
	// To (400, 350): mostly right, a quarter down. Either part may come
	// first; the one in the direction the character faces is cheaper.
	struct Case {
		int32 startDir, firstWalkDir, lastWalkDir;
	} cases[] = {
		{ 2, 2, 3 },  // facing right: straight, then the diagonal
		{ 3, 3, 2 },  // facing down-right: the diagonal, then straight
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.startDir);
		Compact *mega = load(walkGridBytes({}, {}, false), evenWalkSet(8), 200, 300, c.startDir);
		ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 400, 350, 2));
		std::vector<int32> walkDirs;
		for (const Step &s : walk(mega))
			if (s.frame < 64 && (walkDirs.empty() || walkDirs.back() != s.dir))
				walkDirs.push_back(s.dir);
		EXPECT_EQ((std::vector<int32>{ c.firstWalkDir, c.lastWalkDir }), walkDirs);
	}
}

TEST_F(Sword1RouterTest, ARouteGoesAroundABarrierThroughTheGridsNodes) {
	// A wall at x 250 from y 200 to 400, with a node above and beyond it.
	const Bytes grid = walkGridBytes({ { 250, 200, 250, 400 } }, { { 250, 150 } }, false);
	Compact *mega = load(grid, evenWalkSet(8), 200, 300, 2);
	ASSERT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 300, 300, 2));
	const std::vector<Step> steps = walk(mega);
	int32 highest = 300;
	for (size_t i = 0; i + 3 < steps.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_FALSE(steps[i].y >= 199 && steps[i].y <= 401 && steps[i].x >= 249 && steps[i].x <= 251)
		    << "on the wall at " << steps[i].x << ", " << steps[i].y;
		highest = std::min(highest, steps[i].y);
	}
	EXPECT_LE(highest, 160) << "the walk goes up to the node";
	EXPECT_EQ(300, steps[steps.size() - 4].x);
	EXPECT_EQ(300, steps[steps.size() - 4].y);
}

TEST_F(Sword1RouterTest, TargetsOnABarrierOrOutOfReachWriteNoWalk) {
	struct Case {
		const char *name;
		std::vector<Bar> bars;
		int32 targetX, targetY;
		int32 result;
	} cases[] = {
		{ "on the wall", { { 250, 200, 250, 400 } }, 250, 300, ROUTE_ON_BARRIER },
		{ "a pixel beside it", { { 250, 200, 250, 400 } }, 251, 300, ROUTE_ON_BARRIER },
		{ "inside a box", { { 150, 250, 350, 250 }, { 350, 250, 350, 350 }, { 350, 350, 150, 350 }, { 150, 350, 150, 250 } },
		  400, 300, ROUTE_NONE },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Compact *mega = load(walkGridBytes(c.bars, {}, false), evenWalkSet(8), 200, 300, 2);
		EXPECT_EQ(c.result, _router->routeFinder((int32)_id, mega, c.targetX, c.targetY, 2));
		EXPECT_EQ(12345, walkAt(mega, 0)[0]);
	}
}

TEST_F(Sword1RouterTest, BadGridsAndWalkSetsAreNoRoute) {
	Bytes shortGrid = walkGridBytes({ { 250, 200, 250, 400 }, { 1, 2, 3, 4 } }, { { 250, 150 } }, false);
	shortGrid.resize(shortGrid.size() - 10);
	WalkSet noDiagonal = evenWalkSet(8);
	noDiagonal.stepX[3] = 0;
	Bytes manyBars = walkGridBytes({}, {}, false);
	manyBars[28] = 200;  // more bars than a grid holds: none
	struct Case {
		const char *name;
		Bytes grid;
		WalkSet walk;
		int32 result;
		const char *warning;
	} cases[] = {
		{ "grid shorter than its bars", shortGrid, evenWalkSet(8), ROUTE_NONE, "run past its" },
		{ "walk set without a diagonal", walkGridBytes({}, {}, false), noDiagonal, ROUTE_NONE, "has no diagonal step" },
		{ "grid with too many bars", manyBars, evenWalkSet(8), ROUTE_WALK, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Compact *mega = load(c.grid, c.walk, 200, 300, 2);
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.result, _router->routeFinder((int32)_id, mega, 300, 300, 2));
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
	}
	// A walk longer than the compact holds ends where the compact does.
	Compact *mega = load(walkGridBytes({}, {}, false), evenWalkSet(8), 200, 300, 2, false, 10);
	testing::internal::CaptureStderr();
	EXPECT_EQ(ROUTE_WALK, _router->routeFinder((int32)_id, mega, 500, 300, 2));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("does not fit its compact"));
	EXPECT_EQ(ROUTE_END_FRAME, walkAt(mega, 9)[0]);
	EXPECT_EQ(ROUTE_END_FRAME, walkAt(mega, 7)[0]);
}

} // End of anonymous namespace
