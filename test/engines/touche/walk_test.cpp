// The walk graph: finding, locking and changing walks, the ranks of the
// path search, the point lists characters walk along and the walk or point
// a click chooses, on small hand-made programs.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/debug_capture.h"
#include "test/support/recording_midi_driver.h"

#include <string.h>
#include <algorithm>
#include <functional>
#include <vector>

using namespace ToucheFixture;

namespace {

enum { kWalker = 1, kAnyOtherPoint = 10000 };

class ToucheWalkTest : public ::testing::Test {
protected:
	void load(const std::vector<Program::Point> &points, const std::vector<Program::Walk> &walks) {
		Program p;
		p.texts = { "" };
		p.clipRects = { { 0, 0, kFixtureBackdropWidth, kFixtureBackdropHeight } };
		p.points = points;
		p.walks = walks;
		p.code = Script().op(kOpStopScript).code();
		rig.loadProgram(programBytes(p));
		e->_episodeNum = 90;
	}
	// Two horizontal walks, 163 pixels apart, joined at their left ends:
	//   1 (100,100) --0-- 2 (500,100)
	//   |2
	//   3 (100,263) --1-- 4 (500,263)
	void loadLadder() {
		load({ { 0, 0, 160 }, { 100, 100, 160 }, { 500, 100, 160 }, { 100, 263, 120 }, { 500, 263, 120 } },
			{ { 1, 2, 0, 0, 0 }, { 3, 4, 0, 0, 0 }, { 1, 3, 0, 0, 0 } });
	}
	// The walker on point 2 of the ladder with walk 2's far end flagged
	// (3 | 0x1000) and the ranks sorted towards point 4.
	Touche::KeyChar &walkerBeforeAFlaggedWalkEnd() {
		loadLadder();
		Touche::KeyChar &k = e->_keyCharsTable[kWalker];
		e->setKeyCharBox(kWalker, 2);
		k.pathPoints[0] = 7;
		k.pathPoints[1] = -1;
		e->_programWalksTable[2].point2 |= 0x1000;
		EXPECT_TRUE(e->sortPointsData(-1, 4));
		return k;
	}
	// Points 1 to n in a row, each joined to the next, and the walker in
	// the box of point 1 with an old path of its own (point 7).
	Touche::KeyChar &loadChain(int n) {
		std::vector<Program::Point> chain = { { 0, 0, 160 } };
		std::vector<Program::Walk> walks;
		for (int i = 1; i <= n; ++i) {
			chain.push_back({ 10 * i, 100, 160 });
			if (i > 1)
				walks.push_back({ i - 1, i, 0, 0, 0 });
		}
		load(chain, walks);
		Touche::KeyChar &k = e->_keyCharsTable[kWalker];
		e->setKeyCharBox(kWalker, 1);
		k.pathPoints[0] = 7;
		k.pathPoints[1] = -1;
		return k;
	}
	std::vector<int> path(const Touche::KeyChar &k) {
		std::vector<int> out;
		for (int i = 0; i < Touche::kMaxPathPoints && k.pathPoints[i] != -1; ++i)
			out.push_back(k.pathPoints[i]);
		return out;
	}
	int rank(int point) const { return e->_programPointsTable[point].pathRank; }
	// The walker in the box of point 1, its way planned over the first
	// points; false when the points cannot be sorted.
	bool planWalk(int points) {
		e->setKeyCharBox(kWalker, 1);
		if (!e->sortPointsData(-1, points))
			return false;
		e->buildWalkPointsList(kWalker);
		return true;
	}
	// Under way in a direction, with idle animation 7 for when it stops.
	static void setWalking(Touche::KeyChar &k, int facing) {
		k.anim = 1;
		k.facing = facing;
		k.idleAnimFirst = 7;
		k.idleAnimCount = 1;
	}

	Rig rig{ &toucheTestSystem() };
	Touche::ToucheEngine *e = rig.engine.get();
};

TEST_F(ToucheWalkTest, WalksAreFoundByTheirEndsInEitherOrder) {
	loadLadder();
	struct Case { int p1, p2, walk; } cases[] = {
		{ 1, 2, 0 }, { 2, 1, 0 }, { 3, 1, 2 }, { 1, 1, -1 }, { 2, 3, -1 },
		{ 1, kAnyOtherPoint, 0 }, { 3, kAnyOtherPoint, 1 }, { 0, kAnyOtherPoint, -1 },
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.walk, e->findWalkDataNum(c.p1, c.p2)) << c.p1 << "-" << c.p2;
	e->changeWalkPath(3, 1, 77);
	EXPECT_EQ(77, e->_programWalksTable[2].maskArea1);
	e->changeWalkPath(2, 3, 55);
	for (uint i = 0; i < e->_programWalksTable.size(); ++i)
		EXPECT_NE(55, e->_programWalksTable[i].maskArea1);
	// A locked walk is still found by its ends; unlocking clears every flag.
	e->lockWalkPath(2, 1);
	EXPECT_EQ(0x4001, e->_programWalksTable[0].point1);
	EXPECT_EQ(0x4002, e->_programWalksTable[0].point2);
	e->_programWalksTable[0].point1 |= 0x1000;
	e->_programWalksTable[0].point2 |= 0x8000;
	e->unlockWalkPath(1, 2);
	EXPECT_EQ(1, e->_programWalksTable[0].point1);
	EXPECT_EQ(2, e->_programWalksTable[0].point2);
}

TEST_F(ToucheWalkTest, ACharacterPlacedOnAPointTakesItsPositionAndItsFirstWalk) {
	loadLadder();
	e->setKeyCharBox(kWalker, 3);
	const Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	EXPECT_EQ(3, k.pointNum);
	EXPECT_EQ(3, k.lastPointNum);
	EXPECT_EQ(100, k.xPos);
	EXPECT_EQ(263, k.yPos);
	EXPECT_EQ(120, k.zPos);
	EXPECT_EQ(100, k.lastX);
	EXPECT_EQ(263, k.lastY);
	EXPECT_EQ(1, k.walkNum);
	EXPECT_EQ(1, k.lastWalkNum);
}

TEST_F(ToucheWalkTest, RanksCountWalksToTheDestinationAndPointZeroIsNeverTouched) {
	loadLadder();
	e->_programPointsTable[0].pathRank = 1234;
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	EXPECT_EQ((std::vector<int>{ 1234, 2, 3, 1, 0 }), (std::vector<int>{ rank(0), rank(1), rank(2), rank(3), rank(4) }));
	// A walk as the destination: both its ends are 0.
	ASSERT_TRUE(e->sortPointsData(2, -1));
	EXPECT_EQ((std::vector<int>{ 0, 1, 0, 1 }), (std::vector<int>{ rank(1), rank(2), rank(3), rank(4) }));
	EXPECT_FALSE(e->sortPointsData(-1, -1));
	// A locked walk cuts its far end off, whichever end is asked from.
	e->lockWalkPath(1, 2);
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	EXPECT_EQ(32000, rank(2));
	e->setKeyCharBox(kWalker, 2);
	e->markReachablePoints(kWalker);
	EXPECT_EQ((std::vector<int>{ 0, 1, 0, 0 }), (std::vector<int>{ rank(1), rank(2), rank(3), rank(4) }));
	e->setKeyCharBox(kWalker, 1);
	e->markReachablePoints(kWalker);
	EXPECT_EQ((std::vector<int>{ 1, 0, 1, 1 }), (std::vector<int>{ rank(1), rank(2), rank(3), rank(4) }));
	EXPECT_EQ(1234, rank(0));
}

TEST_F(ToucheWalkTest, ThePointListFollowsFallingRanksAndSkipsThePointAlreadyLeft) {
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	e->setKeyCharBox(kWalker, 2);
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	e->buildWalkPointsList(kWalker);
	EXPECT_EQ((std::vector<int>{ 2, 1, 3, 4 }), path(k));
	EXPECT_EQ(500, k.lastX);
	EXPECT_EQ(263, k.lastY);
	EXPECT_EQ(120, k.lastZ);
	EXPECT_EQ(-1, k.lastWalkNum);
	// Standing on walk 0 at point 2, with point 1 next: already on the way.
	EXPECT_EQ(1, k.pathIndex);
	// No way to the destination: the list stays as it was.
	e->lockWalkPath(1, 3);
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	e->buildWalkPointsList(kWalker);
	EXPECT_EQ((std::vector<int>{ 2, 1, 3, 4 }), path(k));
}

// The final walk of a point list is looked up like every other walk: the
// trace shows the lookup for the last point with no second point.
TEST_F(ToucheWalkTest, ThePointListLooksUpTheWalkOfItsLastPoint) {
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	e->setKeyCharBox(kWalker, 2);
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	const std::string out = TestSupport::debugOutput(9, Touche::kDebugEngine, [&] { e->buildWalkPointsList(kWalker); });
	EXPECT_EQ((std::vector<int>{ 2, 1, 3, 4 }), path(k));
	EXPECT_NE(std::string::npos, out.find("ToucheEngine::findWalkDataNum(4, -1)")) << out;
	EXPECT_EQ(-1, k.lastWalkNum);
}

// A follower in its idle range re-plans one time in about sixteen: it ranks
// the points towards its leader's and builds its list, also when the
// leader stands on no point (-1), where no point gets a rank and the list
// the follower had stays.
TEST_F(ToucheWalkTest, AFollowerReplansTowardsItsLeaderEvenWhenTheLeaderStandsOnNoPoint) {
	loadLadder();
	e->setKeyCharBox(kWalker, 2);
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	e->buildWalkPointsList(kWalker);
	Touche::KeyChar &follower = e->_keyCharsTable[kWalker];
	const std::vector<int> before = path(follower);
	Touche::KeyChar &leader = e->_keyCharsTable[0];
	leader.pointNum = -1;
	leader.walkBox = 3;
	follower.flags |= Touche::kFollowing;
	follower.followedKeyChar = 0;
	follower.followedPoint = 5;
	follower.idleAnimFirst = 4;
	follower.idleAnimCount = 1;
	follower.anim = 4;
	follower.animQueueHead = follower.animQueueTail = 0;
	e->_talkingKeyChar = -1;
	// A seed whose first draw below 100 lies in 50..55, the re-planning band.
	uint32 seed = 0;
	for (;; ++seed) {
		e->_random.setSeed(seed);
		const int r = e->_random.getRandomNumber(99);
		if (r >= 50 && r <= 55)
			break;
	}
	e->_random.setSeed(seed);
	const std::string out =
		TestSupport::debugOutput(9, Touche::kDebugEngine, [&] { e->chooseKeyCharAnimation(&follower, kWalker); });
	EXPECT_EQ(-1, follower.followedPoint);
	EXPECT_NE(std::string::npos, out.find("ToucheEngine::sortPointsData(-1, -1)")) << out;
	EXPECT_NE(std::string::npos, out.find("ToucheEngine::buildWalkPointsList(1)")) << out;
	EXPECT_EQ(before, path(follower));
	EXPECT_EQ(4, follower.anim);
}

// The ranks see walk 2 (1 -- 3) as open: only point1's lock bit counts
// there; the list compares the ends whole, so 3 | 0x1000 names no stored
// point and no way is found past 1.
TEST_F(ToucheWalkTest, APointListTakesNoWalkWhoseOtherEndCarriesAFlagBit) {
	Touche::KeyChar &k = walkerBeforeAFlaggedWalkEnd();
	EXPECT_EQ(2, rank(1));
	expectWarning([&] { e->buildWalkPointsList(kWalker); }, "finds no way on");
	EXPECT_EQ(std::vector<int>({ 7 }), path(k));
}

// The point lookup passes that walk over with the table's own assertion,
// not in silence.
TEST_F(ToucheWalkTest, APointListWalkWhoseOtherEndCarriesAFlagBitWarnsWithTheArrayAssertion) {
	Touche::KeyChar &k = walkerBeforeAFlaggedWalkEnd();
	expectWarning([&] { e->buildWalkPointsList(kWalker); }, "Assertion failed idx >= 0 && idx < _size");
	EXPECT_EQ(std::vector<int>({ 7 }), path(k));
}

TEST_F(ToucheWalkTest, AListOf39PointsFitsAndALongerWayLeavesThePathAsItWas) {
	for (int points : { 39, 40 }) {
		Touche::KeyChar &k = loadChain(points);
		ASSERT_TRUE(e->sortPointsData(-1, points));
		if (points == 39) {
			e->buildWalkPointsList(kWalker);
			ASSERT_EQ(39u, path(k).size());
			EXPECT_EQ(39, k.pathPoints[38]);
			EXPECT_EQ(-1, k.pathPoints[39]);
		} else {
			expectWarning([&] { e->buildWalkPointsList(kWalker); }, "Assertion failed walkPointsCount < 40 (");
			EXPECT_EQ(std::vector<int>({ 7 }), path(k));
		}
	}
}

TEST_F(ToucheWalkTest, AKeyCharacterPointOrWalkOutOfRangeWarnsWithItsAssertion) {
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *warning;
	} cases[] = {
		{ "a box for key character 32", [&] { e->setKeyCharBox(32, 1); }, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (" },
		{ "a box for key character -1", [&] { e->setKeyCharBox(-1, 1); }, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (" },
		{ "reachable points of key character 32", [&] { e->markReachablePoints(32); }, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (" },
		{ "the point list of key character 40", [&] { e->buildWalkPointsList(40); }, "Assertion failed keyChar >= 0 && keyChar < NUM_KEYCHARS (" },
		{ "a box on point 9 of 6", [&] { e->setKeyCharBox(kWalker, 9); }, "Assertion failed idx >= 0 && idx < _size (" },
		{ "reachable points from point -5", [&] { k.pointNum = -5; e->markReachablePoints(kWalker); }, "Assertion failed idx >= 0 && idx < _size (" },
		{ "ranks towards walk 7 of 3", [&] { e->sortPointsData(7, -1); }, "Assertion failed idx >= 0 && idx < _size (" },
		{ "ranks towards point 12 of 6", [&] { e->sortPointsData(-1, 12); }, "Assertion failed idx >= 0 && idx < _size (" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		e->setKeyCharBox(kWalker, 1);
		expectWarning(c.act, c.warning);
	}
}

TEST_F(ToucheWalkTest, APointListForACharacterOnAWalkPastTheTableWarnsWithTheArrayAssertion) {
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	e->setKeyCharBox(kWalker, 2);
	// A walk number no program table holds (a damaged save, a script): the
	// list is still built, from its first point, and the bad number is
	// reported in the table's own words.
	k.walkNum = 9;
	ASSERT_TRUE(e->sortPointsData(-1, 4));
	expectWarning([&] { e->buildWalkPointsList(kWalker); }, "Assertion failed idx >= 0 && idx < _size (");
	EXPECT_EQ((std::vector<int>{ 2, 1, 3, 4 }), path(k));
	EXPECT_EQ(0, k.pathIndex);
}

TEST_F(ToucheWalkTest, AFortiethPointOnTheListWarnsWithTheListLimitAssertion) {
	Touche::KeyChar &k = loadChain(40);
	ASSERT_TRUE(e->sortPointsData(-1, 40));
	expectWarning([&] { e->buildWalkPointsList(kWalker); }, "Assertion failed walkPointsCount < 40 (");
	EXPECT_EQ(std::vector<int>({ 7 }), path(k));
}

TEST_F(ToucheWalkTest, AClickChoosesTheNearestWalkWithFarDistancesCountedLinearly) {
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	struct Case {
		const char *what;
		int x, y;
		int walk, targetX, targetY, targetZ;
	} cases[] = {
		// 150 from walk 0 counts 150, 13 from walk 1 counts 169.
		{ "150 away beats 13 away", 300, 250, 0, 300, 100, 160 },
		{ "7 away", 300, 256, 1, 300, 263, 120 },
		{ "beside the left walk", 110, 180, 2, 100, 180, 140 },
	};
	for (const Case &c : cases) {
		e->setKeyCharBox(kWalker, 1);
		e->buildWalkPath(c.x, c.y, kWalker);
		EXPECT_EQ(c.walk, k.lastWalkNum) << c.what;
		EXPECT_EQ(c.targetX, k.lastX) << c.what;
		EXPECT_EQ(c.targetY, k.lastY) << c.what;
		EXPECT_EQ(c.targetZ, k.lastZ) << c.what;
	}
	// Off every walk: the nearest point, never point 0.
	e->setKeyCharBox(kWalker, 4);
	e->buildWalkPath(0, 0, kWalker);
	EXPECT_EQ(-1, k.lastWalkNum);
	EXPECT_EQ(100, k.lastX);
	EXPECT_EQ(100, k.lastY);
	// Episode 130 has no walking.
	e->_episodeNum = 130;
	e->buildWalkPath(300, 256, kWalker);
	EXPECT_EQ(-1, k.lastWalkNum);
}

TEST_F(ToucheWalkTest, AClickOnADiagonalWalkIsAtDistanceZero) {
	// 1 (100,100) -- 2 (300,300) diagonal, 1 -- 3 (100,300) straight down.
	load({ { 0, 0, 160 }, { 100, 100, 160 }, { 300, 300, 80 }, { 100, 300, 160 } },
		{ { 1, 3, 0, 0, 0 }, { 1, 2, 0, 0, 0 } });
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	e->setKeyCharBox(kWalker, 1);
	// 10 from the straight walk (100 counted), and on the diagonal.
	e->buildWalkPath(110, 110, kWalker);
	EXPECT_EQ(1, k.lastWalkNum);
	EXPECT_EQ(110, k.lastX);
	EXPECT_EQ(110, k.lastY);
	EXPECT_EQ(156, k.lastZ);
}

TEST_F(ToucheWalkTest, DepthScaledStepsNeverVanishAndAnAnimationStepMovesStraightAhead) {
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	e->setKeyCharBox(kWalker, 1);
	struct Case { int z, facing, dx, moved; } cases[] = {
		{ 80, 0, 1, 1 },   // half of 1 is 0: one pixel all the same
		{ 80, 0, 3, 1 },
		{ 80, 3, 4, -2 },  // facing left moves left
		{ 160, 0, 5, 5 },
		{ 40, 0, 0, 0 },
	};
	for (const auto &c : cases) {
		k.anim = 2;
		k.zPos = c.z;
		k.facing = c.facing;
		k.xPos = 200;
		e->updateKeyCharWalkPath(&k, c.dx, 0, 0);
		EXPECT_EQ(200 + c.moved, k.xPos) << c.z << "/" << c.dx;
		if (c.moved) {
			EXPECT_EQ(k.xPos, k.lastX) << c.z << "/" << c.dx;
		}
	}
	// Off every walk nothing moves.
	k.walkNum = -1;
	k.xPos = 200;
	e->updateKeyCharWalkPath(&k, 5, 0, 0);
	EXPECT_EQ(200, k.xPos);
}

TEST_F(ToucheWalkTest, AWalkerTurningAtAPointStopsThereAndGoesOnInItsNewDirection) {
	// 1 (100,100,160) -- 2 (200,100,160) across, then 2 -- 3 (200,100,100)
	// away from the viewer.
	load({ { 0, 0, 160 }, { 100, 100, 160 }, { 200, 100, 160 }, { 200, 100, 100 } },
		{ { 1, 2, 0, 0, 0 }, { 2, 3, 0, 0, 0 } });
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	ASSERT_TRUE(planWalk(3));
	ASSERT_EQ((std::vector<int>{ 1, 2, 3 }), path(k));
	EXPECT_EQ(1, k.pathIndex);
	setWalking(k, 0);
	std::vector<int> xs;
	for (int i = 0; i < 4; ++i) {
		e->updateKeyCharWalkPath(&k, 30, 0, 30);
		xs.push_back(k.xPos);
	}
	// 130, 160, 190, then on the point, turned away from the viewer.
	EXPECT_EQ((std::vector<int>{ 130, 160, 190, 200 }), xs);
	EXPECT_EQ(2, k.facing);
	EXPECT_EQ(2, k.pointNum);
	EXPECT_EQ(1, k.lastPointNum);
	EXPECT_EQ(1, k.walkNum);
	EXPECT_EQ(160, k.zPos);
	e->updateKeyCharWalkPath(&k, 30, 0, 30);
	EXPECT_EQ(130, k.zPos);
	EXPECT_EQ(200, k.xPos);
	// Deeper, the steps shrink (130 / 160 of 30 is 24); the step that
	// would pass the end stops on it: the walk is over and the character
	// stands idle.
	e->updateKeyCharWalkPath(&k, 30, 0, 30);
	EXPECT_EQ(106, k.zPos);
	e->updateKeyCharWalkPath(&k, 30, 0, 30);
	EXPECT_EQ(100, k.zPos);
	EXPECT_EQ(3, k.pointNum);
	EXPECT_EQ(-1, k.pathPoints[0]);
	EXPECT_EQ(7, k.anim);
}

TEST_F(ToucheWalkTest, AWalkerGoingOnInItsDirectionKeepsItsStepPastThePoint) {
	// 1 (100,100) -- 2 (200,100) -- 3 (300,100), all across.
	load({ { 0, 0, 160 }, { 100, 100, 160 }, { 200, 100, 160 }, { 300, 100, 160 } },
		{ { 1, 2, 0, 0, 0 }, { 2, 3, 0, 0, 0 } });
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	ASSERT_TRUE(planWalk(3));
	ASSERT_EQ((std::vector<int>{ 1, 2, 3 }), path(k));
	setWalking(k, 0);
	std::vector<int> xs;
	for (int i = 0; i < 7; ++i) {
		e->updateKeyCharWalkPath(&k, 30, 0, 0);
		xs.push_back(k.xPos);
		if (i == 3) {
			EXPECT_EQ(2, k.pointNum);
			EXPECT_EQ(1, k.walkNum);
		}
	}
	// Point 2 is passed, not stopped on: the fourth step ends at 220.
	EXPECT_EQ((std::vector<int>{ 130, 160, 190, 220, 250, 280, 300 }), xs);
	EXPECT_EQ(3, k.pointNum);
	EXPECT_EQ(7, k.anim);
}

TEST_F(ToucheWalkTest, AWalkerReachingAPointAtItsOwnDepthStandsThereAStepBeforeTakingIt) {
	// 1 (100,100,160) -- 2 (100,200,160): towards the viewer, z unchanged.
	load({ { 0, 0, 160 }, { 100, 100, 160 }, { 100, 200, 160 } }, { { 1, 2, 0, 0, 0 } });
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	ASSERT_TRUE(planWalk(2));
	ASSERT_EQ((std::vector<int>{ 1, 2 }), path(k));
	setWalking(k, 1);
	for (int i = 0; i < 3; ++i)
		e->updateKeyCharWalkPath(&k, 0, 0, 30);
	ASSERT_EQ(190, k.yPos);
	e->updateKeyCharWalkPath(&k, 0, 0, 30);
	EXPECT_EQ(200, k.yPos);
	EXPECT_EQ(1, k.pointNum) << "the point is taken by the next step";
	EXPECT_EQ(1, k.anim);
	e->updateKeyCharWalkPath(&k, 0, 0, 30);
	EXPECT_EQ(2, k.pointNum);
	EXPECT_EQ(-1, k.pathPoints[0]);
	EXPECT_EQ(7, k.anim);
}

TEST_F(ToucheWalkTest, TheWalkBoxHoldsThePathEntryWalkedToAndMinusOneOnTheWayToTheFinalTarget) {
	// 1 (100,100) -- 2 (500,100) across.
	loadLadder();
	Touche::KeyChar &k = e->_keyCharsTable[kWalker];
	struct Case {
		const char *what;
		int16 entry;   // the path's entry at its index
		int walkBox;
	} cases[] = {
		{ "heading for point 2", 2, 2 },
		{ "heading for the final target", -1, -1 },
	};
	for (const auto &c : cases) {
		e->setKeyCharBox(kWalker, 1);
		setWalking(k, 0);
		k.walkBox = 4;
		k.pathPoints[0] = c.entry;
		k.pathPoints[1] = -1;
		k.pathIndex = 0;
		// The final target lies on the walk, right of the walker.
		k.lastX = 300;
		k.lastY = 100;
		k.lastZ = 160;
		k.lastWalkNum = -1;
		e->updateKeyCharWalkPath(&k, 10, 0, 0);
		EXPECT_EQ(110, k.xPos) << c.what;
		EXPECT_EQ(c.walkBox, k.walkBox) << c.what;
	}
}

// A key character drawn from a sequence of its own in slot 1, over sprite
// sheet 0 (two 20 x 40 frames), on walk 0.
class ToucheFramesTest : public ToucheWalkTest {
protected:
	void SetUp() override {
		loadLadder();
		e->setKeyCharBox(kWalker, 1);
		ASSERT_NE(nullptr, e->_spriteSlots[0].ptr);
	}
	Touche::KeyChar &use(const Sequence &seq) {
		const Bytes bytes = sequenceBytes(seq);
		memcpy(e->_sequenceData[1], bytes.data(), bytes.size());
		Touche::KeyChar &k = e->_keyCharsTable[kWalker];
		k.num = kWalker + 1;
		k.sequenceSlot = 1;
		k.sequenceOffset = 0;
		k.spriteIndex = 0;
		k.stepIndex = k.stepDelay = 0;
		k.facing = 0;
		return k;
	}
	// Standing at (300, 200) at depth z, the view unscrolled and the compose
	// buffer clear.
	void standAt(Touche::KeyChar &k, int z) {
		k.anim = 0;
		k.zPos = z;
		k.xPos = 300;
		k.yPos = 200;
		e->_flagsTable[Touche::kFlagScrollX] = e->_flagsTable[Touche::kFlagScrollY] = 0;
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	}
	// Pixels the character left in the compose buffer.
	int drawnPixels() const {
		int n = 0;
		for (int i = 0; i < Touche::kScreenWidth * Touche::kScreenHeight; ++i)
			n += e->_composeBuffer[i] != 0;
		return n;
	}
};

TEST_F(ToucheFramesTest, AFastWalkDoublesTheStepBeforeTheDepthScalesIt) {
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } }, { { 0, 0, 0, 0, 1 } }, { { 0, 1, 0, 0, 1 } } };
	Touche::KeyChar &k = use(seq);
	struct Case { int z; bool fast; int moved; } cases[] = {
		{ 160, false, 1 }, { 160, true, 2 },
		{ 80, false, 1 },  // 1 x 80 / 160 is 0: one pixel all the same
		{ 80, true, 1 },   // 2 x 80 / 160, not twice the scaled 1
		{ 120, true, 1 },
		{ 40, true, 1 },
	};
	for (const Case &c : cases) {
		k.anim = 2;
		k.stepIndex = k.stepDelay = 0;
		k.zPos = c.z;
		k.xPos = 200;
		e->_fastWalk = c.fast;
		e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k);
		EXPECT_EQ(200 + c.moved, k.xPos) << "z " << c.z << (c.fast ? " fast" : "");
	}
	e->_fastWalk = false;
}

TEST_F(ToucheFramesTest, APartOfFrame0x800IsLeftOutButStillBoundsTheCharacter) {
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } } };
	Touche::KeyChar &k = use(seq);
	standAt(k, 160);
	const Common::Rect shown = e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k);
	ASSERT_GT(drawnPixels(), 0);
	EXPECT_EQ(290, shown.left);
	EXPECT_EQ(160, shown.top);
	// The part list of frame 0 names sprite frame 0x800 instead.
	byte *data = e->_sequenceData[1];
	const int partList = READ_LE_UINT16(data + READ_LE_UINT16(data));
	WRITE_LE_UINT16(data + partList + 4, 0x800);
	memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
	k.stepIndex = k.stepDelay = 0;
	const Common::Rect hidden = e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k);
	EXPECT_EQ(0, drawnPixels());
	EXPECT_EQ(shown.left, hidden.left);
	EXPECT_EQ(shown.top, hidden.top);
	EXPECT_EQ(shown.right, hidden.right);
	EXPECT_EQ(shown.bottom, hidden.bottom);
}

// A character near the viewer is drawn larger than twice its size whole:
// every row and column of its 20 x 40 frame (body columns 3 to 16, rows
// 2 to 39, part at (-10, -40)) reaches the screen, down to the row just
// above its feet.
TEST_F(ToucheFramesTest, ACharacterScaledAboveTwiceItsSizeIsDrawnWhole) {
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } } };
	Touche::KeyChar &k = use(seq);
	struct Case { int z, left, top, right, bottom; } cases[] = {
		{ 160, 293, 162, 306, 199 },  // 1:1
		{ 320, 285, 123, 313, 198 },  // x2: the part from (-20, -80)
		{ 400, 281, 104, 316, 198 },  // x2.5: from (-25, -100)
		{ 480, 277, 84, 320, 197 },   // x3: from (-30, -120)
	};
	e->_flagsTable[Touche::kFlagScrollX] = e->_flagsTable[Touche::kFlagScrollY] = 0;
	for (const Case &c : cases) {
		k.anim = 0;
		k.stepIndex = k.stepDelay = 0;
		k.zPos = c.z;
		k.xPos = 300;
		k.yPos = 200;
		memset(e->_composeBuffer, 0, Touche::kScreenWidth * Touche::kScreenHeight);
		e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k);
		int left = Touche::kScreenWidth, top = -1, right = -1, bottom = -1;
		for (int y = 0; y < Touche::kScreenHeight; ++y)
			for (int x = 0; x < Touche::kScreenWidth; ++x)
				if (e->_composeBuffer[y * Touche::kScreenWidth + x] != 0) {
					if (top < 0)
						top = y;
					bottom = y;
					left = std::min(left, x);
					right = std::max(right, x);
				}
		EXPECT_EQ(c.left, left) << "z " << c.z;
		EXPECT_EQ(c.top, top) << "z " << c.z;
		EXPECT_EQ(c.right, right) << "z " << c.z;
		EXPECT_EQ(c.bottom, bottom) << "z " << c.z;
	}
}

TEST_F(ToucheFramesTest, AFrameThatCannotBeDrawnWarnsWithItsAssertion) {
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } } };
	use(seq);
	byte *data = e->_sequenceData[1];
	const int partList = READ_LE_UINT16(data + READ_LE_UINT16(data));
	const Touche::SpriteSlot sheet = e->_spriteSlots[0];
	const Common::Rect clip0 = e->_programClipRectsTable[0];
	struct Case {
		const char *what;
		int keyChar, z;
		std::function<void()> spoil;
		const char *warning;
	} cases[] = {
		{ "a clip rectangle turned round", kWalker, 160,
			[&] { std::swap(e->_programClipRectsTable[0].left, e->_programClipRectsTable[0].right); }, "Assertion failed isValidRect() (" },
		{ "a sprite sheet of frames 0 wide", kWalker, 160, [&] { e->_spriteSlots[0].width = 0; }, "Assertion failed spr->w != 0 (" },
		{ "frames wider than their sheet", kWalker, 160,
			[&] { e->_spriteSlots[0].width = e->_spriteSlots[0].bitmapWidth + 1; }, "Assertion failed framesPerLine != 0 (" },
		{ "key character 0 naming sprite frame 135", 0, 160, [&] { WRITE_LE_UINT16(data + partList + 4, 135); },
			"Assertion failed frameDir < NUM_DIRECTIONS (" },
		{ "a scaled part 600 pixels to the right", kWalker, 80, [&] { WRITE_LE_UINT16(data + partList, 600); },
			"Assertion failed dstX >= -500 && dstX < 500 (" },
		{ "a scaled part 600 pixels below", kWalker, 80, [&] { WRITE_LE_UINT16(data + partList + 2, 600); },
			"Assertion failed dstY >= -500 && dstY < 500 (" },
		{ "a frame without parts", kWalker, 160, [&] { WRITE_LE_UINT16(data + partList, 10000); }, "Assertion failed isValidRect() (" },
		// At half size the part's top lands on the row below the feet, where
		// the outline ends: an outline of no height.
		{ "a scaled frame whose only part starts below the feet", kWalker, 80, [&] { WRITE_LE_UINT16(data + partList + 2, 2); },
			"Assertion failed isValidRect() (" },
		{ "a walk past the table", kWalker, 160, [&] { e->_keyCharsTable[kWalker].walkNum = 9; }, "Assertion failed idx >= 0 && idx < _size (" },
		{ "a walk naming a clip rectangle past the table", kWalker, 160, [&] { e->_programWalksTable[0].clipRectNum = 5; },
			"Assertion failed idx >= 0 && idx < _size (" },
	};
	const Bytes pristine(data, data + Touche::kSequenceReadSize);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		memcpy(data, pristine.data(), pristine.size());
		e->_spriteSlots[0] = sheet;
		e->_programClipRectsTable[0] = clip0;
		e->_programWalksTable[0].clipRectNum = 0;
		e->_keyCharsTable[kWalker].walkNum = 0;
		Touche::KeyChar &k = e->_keyCharsTable[c.keyChar];
		k = e->_keyCharsTable[kWalker];
		k.num = c.keyChar + 1;
		k.anim = 0;
		k.stepIndex = k.stepDelay = 0;
		k.zPos = c.z;
		k.xPos = 300;
		k.yPos = 200;
		c.spoil();
		expectWarning([&] { e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k); }, c.warning);
	}
	memcpy(data, pristine.data(), pristine.size());
	e->_spriteSlots[0] = sheet;
	e->_programClipRectsTable[0] = clip0;
	e->_programWalksTable[0].clipRectNum = 0;
	e->_keyCharsTable[0].num = 0;
}

// At half size a part 2 rows below the position starts on the row below the
// feet, where the outline ends: the outline has no height, so the frame is
// left out whole, not drawn below the rectangle it reports.
TEST_F(ToucheFramesTest, AScaledFrameWithAnOutlineOfNoHeightDrawsNothing) {
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } } };
	Touche::KeyChar &k = use(seq);
	byte *data = e->_sequenceData[1];
	const int partList = READ_LE_UINT16(data + READ_LE_UINT16(data));
	WRITE_LE_UINT16(data + partList + 2, 2);
	standAt(k, 80);
	Common::Rect drawn;
	expectWarning([&] { drawn = e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k); }, "Assertion failed isValidRect() (");
	EXPECT_EQ(0, drawnPixels());
	EXPECT_TRUE(drawn.isEmpty());
}

// Trimming measures a sheet's frame from its top-left pixel: a sheet that
// starts with a frame mark has frames 0 wide and 0 high. Drawing from it
// must still say that the frames have no width.
TEST_F(ToucheFramesTest, ASheetTrimmedToNothingWarnsThatItsFramesHaveNoWidth) {
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } } };
	Touche::KeyChar &k = use(seq);
	const Touche::SpriteSlot sheet = e->_spriteSlots[0];
	Touche::SpriteSlot &slot = e->_spriteSlots[0];
	slot.ptr[0] = 64;
	e->res_trimImage(slot.ptr, slot.bitmapWidth, slot.bitmapHeight);
	slot.width = e->_imageWidth;
	slot.height = e->_imageHeight;
	ASSERT_EQ(0, slot.width);
	ASSERT_EQ(0, slot.height);
	k.anim = 0;
	k.zPos = 160;
	k.xPos = 300;
	k.yPos = 200;
	expectWarning([&] { e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k); }, "Assertion failed spr->w != 0 (");
	e->_spriteSlots[0] = sheet;
}

TEST_F(ToucheFramesTest, ACharacterDrawnFromASpriteSlotNeverLoadedWarnsThatItsFramesHaveNoWidth) {
	// A slot the scripts never loaded is as it was at start: no pixels, and
	// frames 0 wide. Drawing a key character from it is the width check's
	// fault, reported as such, and nothing is drawn.
	Sequence seq;
	seq.animations = { { { 0, 0, 0, 0, 1 } } };
	Touche::KeyChar &k = use(seq);
	const Touche::SpriteSlot sheet = e->_spriteSlots[0];
	memset(&e->_spriteSlots[0], 0, sizeof(Touche::SpriteSlot));
	standAt(k, 160);
	expectWarning([&] { e->animateKeyChar(e->_composeBuffer, Touche::kScreenWidth, &k); }, "Assertion failed spr->w != 0 (");
	EXPECT_EQ(0, drawnPixels());
	e->_spriteSlots[0] = sheet;
}

TEST_F(ToucheWalkTest, KeyCharacterZerosPartsShowByTheirLevelAgainstFlag176) {
	struct Case { int frame, flag176; bool shown; } cases[] = {
		{ 20, 0, true }, { 20, 126, true }, { 20, 127, false },
		{ 4, 1, true }, { 4, 2, false }, { 10, 0, true }, { 10, 1, false },
		{ 68, 2, false }, { 68, 1, true }, { 133, 0, false }, { 0, 2, true },
	};
	for (const auto &c : cases) {
		e->_flagsTable[Touche::kFlagKeyChar0Level] = c.flag176;
		EXPECT_EQ(c.shown, e->keyChar0FrameLevelAllows(c.frame)) << c.frame << "/" << c.flag176;
	}
	e->_flagsTable[Touche::kFlagKeyChar0Level] = 0;
}

} // End of anonymous namespace
