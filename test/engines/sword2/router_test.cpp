// The router over walk grids: the answer for each kind of target, the walk
// records it lays, and the walker that plays them one per cycle.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/walk_writer.h"

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Sword2Fixture;
using Sword2::Router;
using Sword2::WalkStep;

namespace {

const uint32 kGrid = 3000;
const int kStanding = 64;  // 8 frames a cycle, 8 directions

// A started game with the grid in place and the player as the running
// object; null when the game does not start.
Router *routerOnGrid(Rig &rig, const WalkGrid &grid) {
	rig.files.game.resource(kGrid) = walkGridResource(grid);
	if (!rig.start())
		return nullptr;
	Router *router = rig.engine->_logic->_routeFinder;
	rig.engine->_logic->setVar(0, kPlayer);
	router->placeWalkGrid(kGrid);
	return router;
}

// The records up to the first end record.
std::vector<WalkStep> walkOf(const byte *memory) {
	std::vector<WalkStep> steps;
	for (int i = 0; i < Sword2::O_WALKANIM_SIZE; i++) {
		const WalkStep s = Router::walkStep(memory, i);
		if (s.frame == Sword2::WALK_END_FRAME)
			break;
		steps.push_back(s);
	}
	return steps;
}

} // End of anonymous namespace

TEST(Sword2Router, WalkGridsTurnIntoWalkSteps) {
	struct Case {
		const char *name;
		WalkGrid grid;
		WalkDataSpec walk;
		int fromX, fromY, fromDir, toX, toY, toDir;
		int result;
		// The last record's position and direction, for walks.
		int endX, endY, endDir;
	} cases[] = {
		{ "open floor, to the right", {}, {}, 100, 300, 2, 300, 300, 2, Sword2::ROUTE_WALK, 300, 300, 2 },
		{ "open floor, down and left", {}, {}, 300, 200, 4, 150, 320, 6, Sword2::ROUTE_WALK, 150, 320, 6 },
		{ "open floor, any direction", {}, {}, 100, 300, 2, 300, 300, 8, Sword2::ROUTE_WALK, -1, -1, -1 },
		{ "already there: turns", {}, {}, 100, 300, 2, 100, 300, 6, Sword2::ROUTE_AT_TARGET, 100, 300, 6 },
		{ "target on a bar", { { { 200, 100, 200, 400 } }, {} }, {}, 100, 300, 2, 201, 250, 2, Sword2::ROUTE_TARGET_ON_BAR, 0, 0, 0 },
		{ "a wall without a way round", { { { 200, 100, 200, 400 } }, {} }, {}, 100, 300, 2, 300, 300, 2, Sword2::ROUTE_NONE, 0, 0, 0 },
		{ "a wall with a gap node", { { { 200, 150, 200, 400 } }, { { 200, 120 } } }, {}, 100, 300, 2, 300, 300, 2,
		  Sword2::ROUTE_WALK, 300, 300, 2 },
		{ "cycle of 14 frames", {}, [] { WalkDataSpec w; w.framesPerCycle = 14; return w; }(), 100, 300, 2, 300, 300, 2,
		  Sword2::ROUTE_NONE, 0, 0, 0 },
		{ "no diagonal step", {}, [] { WalkDataSpec w; w.diagonalX = 0; return w; }(), 100, 300, 2, 300, 300, 2,
		  Sword2::ROUTE_NONE, 0, 0, 0 },
		// Four frames of 2^30 pixels: a step length is the low byte of the
		// sum, which wraps to none rather than overflowing.
		{ "diagonal steps whose length wraps to nothing", {}, [] { WalkDataSpec w; w.diagonalX = 0x40000000; return w; }(),
		  100, 300, 2, 300, 300, 2, Sword2::ROUTE_NONE, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		Router *router = routerOnGrid(rig, c.grid);
		ASSERT_NE(nullptr, router);
		const Bytes mega = megaRecord(c.fromX, c.fromY, c.fromDir);
		const Bytes walk = walkDataRecord(c.walk);
		testing::internal::CaptureStderr();
		const int result = router->routeFinder(mega.data(), walk.data(), c.toX, c.toY, c.toDir);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.result, result);
		if (result != Sword2::ROUTE_WALK && result != Sword2::ROUTE_AT_TARGET)
			continue;
		const std::vector<WalkStep> steps = walkOf(router->routeMemory());
		ASSERT_GE(steps.size(), 2u);
		EXPECT_EQ(kStanding + c.fromDir, steps[0].frame);
		const WalkStep &last = steps.back();
		if (c.endX >= 0) {
			EXPECT_EQ(c.endX, last.x);
			EXPECT_EQ(c.endY, last.y);
			EXPECT_EQ(c.endDir, last.dir);
			EXPECT_EQ(kStanding + c.endDir, last.frame);
		} else {
			// A walk to any direction takes whole steps: it stands within a
			// step (4 frames of 4 pixels) of the target.
			EXPECT_EQ(kStanding + last.dir, last.frame);
			EXPECT_LT(std::abs(c.toX - last.x), 16);
			EXPECT_EQ(c.toY, last.y);
		}
		// The feet never jump further than a step's frame moves.
		for (size_t i = 1; i < steps.size(); i++) {
			EXPECT_LE(std::abs(steps[i].x - steps[i - 1].x), 8) << i;
			EXPECT_LE(std::abs(steps[i].y - steps[i - 1].y), 8) << i;
		}
		if (std::string(c.name) == "a wall with a gap node") {
			int highest = 1000;
			for (const WalkStep &s : steps)
				if (s.x >= 195 && s.x <= 205)
					highest = std::min<int>(highest, s.y);
			EXPECT_LE(highest, 150);
		}
	}
}

TEST(Sword2Router, RouteMemoriesBelongToEachWalker) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Sword2::Logic *logic = rig.engine->_logic;
	Router *router = logic->_routeFinder;
	logic->setVar(0, 100);
	byte *first = router->claimRouteMemory();
	logic->setVar(0, 101);
	byte *second = router->claimRouteMemory();
	EXPECT_NE(first, second);
	logic->setVar(0, 100);
	EXPECT_EQ(first, router->routeMemory());
	router->releaseRouteMemory();
	EXPECT_EQ(nullptr, router->routeMemory());
	logic->setVar(0, 101);
	EXPECT_EQ(second, router->routeMemory());
	router->freeRouteMemory();
	EXPECT_EQ(nullptr, router->routeMemory());
}

TEST(Sword2Router, DirectionsToAPoint) {
	struct Case {
		int dx, dy, dir;
	} cases[] = { { 19, 2, 2 }, { 9, 2, 3 }, { 2, 9, 4 }, { 5, 5, 4 }, { -9, -2, 7 }, { 0, 0, 7 }, { -20, 0, 6 }, { 0, -9, 0 } };
	for (const Case &c : cases)
		EXPECT_EQ(c.dir, Router::directionTo(100, 100, 100 + c.dx, 100 + c.dy)) << c.dx << "," << c.dy;
}

TEST(Sword2Router, ThePlayerWalksToItsTargetOneRecordACycle) {
	// The player's locals: logic (0), graphic (8), mega (20), walk data (76).
	Rig rig;
	Bytes vars(992, 0);
	const Bytes mega = megaRecord(100, 300, 2, 77);
	const Bytes walk = walkDataRecord(WalkDataSpec());
	std::copy(mega.begin(), mega.end(), vars.begin() + 20);
	std::copy(walk.begin(), walk.end(), vars.begin() + 76);
	rig.files.playerVars = vars;
	Script s;
	s.op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushLocalAddr(8).pushLocalAddr(20).pushLocalAddr(76);
	s.pushInt(200).pushInt(300).pushInt(2).call(15, 7).pushGlobal(1).pushInt(10).op(OP_PLUS).popGlobal(500);
	s.quit().endScript();
	// The walk at level 1, as a game walks its characters.
	rig.files.playerScripts = { Script().quit().endScript().code(), s.code() };
	rig.files.playerWorkScript = 1;
	rig.files.game.resource(300) = runListResource({ kPlayer });
	rig.files.bootScript = Script().pushInt(300).call(4, 1).endScript().code();
	ASSERT_NE(nullptr, rig.start());
	Sword2::Sword2Engine *e = rig.engine.get();
	int cycles = 0;
	while (globalVar(e, 500) == 0 && cycles < 200) {
		e->gameCycle();
		cycles++;
	}
	// 100 pixels at 4 a frame, plus the standing records.
	EXPECT_GE(cycles, 25);
	EXPECT_LT(cycles, 40);
	EXPECT_EQ(10, globalVar(e, 500));
	Sword2::ResourceManager *res = e->_resman;
	const byte *player = res->openResource(kPlayer);
	const byte *m = player + kLocalVarsAt + 20;
	EXPECT_EQ(200, (int32)READ_LE_UINT32(m + 32));
	EXPECT_EQ(300, (int32)READ_LE_UINT32(m + 36));
	EXPECT_EQ(0, (int32)READ_LE_UINT32(m + 16));
	// The graphic shows the walk set's standing frame to the right.
	EXPECT_EQ(77, (int32)READ_LE_UINT32(player + kLocalVarsAt + 8 + 4));
	EXPECT_EQ(kStanding + 2, (int32)READ_LE_UINT32(player + kLocalVarsAt + 8 + 8));
	res->releaseResource(kPlayer);
	// The walk's memory went with its end.
	EXPECT_EQ(nullptr, e->_logic->_routeFinder->routeMemory());
}

// Grids are read through a 16-bit length: one of 64 KiB and more is read
// only as far as its length modulo 65536, and what lies past that reads as
// nothing.
TEST(Sword2Router, WalkGridsReadToTheirSixteenBitLength) {
	struct Case {
		const char *name;
		size_t length;  // 0 = as written
		int result;
	} cases[] = {
		{ "as written: the wall stands", 0, Sword2::ROUTE_NONE },
		{ "64 KiB more: the wall still stands", 65536, Sword2::ROUTE_NONE },
		{ "cut to 20 bytes: no bars at all", 65536 + 20, Sword2::ROUTE_WALK },
		{ "cut inside the bar: it reads as zeros", 65536 + 60, Sword2::ROUTE_WALK },
	};
	WalkGrid wall;
	wall.bars.push_back({ 200, 100, 200, 400 });
	const Bytes written = walkGridResource(wall);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes grid = written;
		if (c.length == 65536)
			grid.resize(written.size() + 65536, 0);
		else if (c.length)
			grid.resize(c.length, 0);
		Rig rig;
		rig.files.game.resource(kGrid) = grid;
		ASSERT_NE(nullptr, rig.start());
		Router *router = rig.engine->_logic->_routeFinder;
		rig.engine->_logic->setVar(0, kPlayer);
		router->placeWalkGrid(kGrid);
		const Bytes mega = megaRecord(100, 300, 2);
		const Bytes walk = walkDataRecord(WalkDataSpec());
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.result, router->routeFinder(mega.data(), walk.data(), 300, 300, 2));
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.length > 65536, err.find("ends inside its") != std::string::npos) << err;
	}
}

// The layout of the records: turns on the spot through standing or turning
// frames, and the slow-out frames of the last step.
TEST(Sword2Router, WalkRecordsTurnStandAndSlowDown) {
	const int kFirstTurnRight = kStanding + 16;  // with standing turns
	struct Case {
		const char *name;
		WalkDataSpec walk;
		int toX, toDir;
		std::vector<int> frames;  // the whole walk; empty: checked below
	} cases[] = {
		{ "a turn without turning frames shows the standing ones", {}, 100, 6,
		  { kStanding + 2, kStanding + 3, kStanding + 4, kStanding + 5, kStanding + 6 } },
		{ "a turn with turning frames turns the head first", [] { WalkDataSpec w; w.standingTurns = 1; return w; }(), 100, 6,
		  { kStanding + 2, kFirstTurnRight + 2, kFirstTurnRight + 3, kFirstTurnRight + 4, kFirstTurnRight + 5, kStanding + 6 } },
		{ "a left turn", {}, 100, 0, { kStanding + 2, kStanding + 1, kStanding + 0 } },
		{ "a slow-out as long as a step", [] { WalkDataSpec w; w.slowOut = 4; return w; }(), 300, 2, {} },
		{ "a slow-out of two more frames", [] { WalkDataSpec w; w.slowOut = 6; return w; }(), 300, 2, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		ASSERT_NE(nullptr, rig.start());
		Router *router = rig.engine->_logic->_routeFinder;
		rig.engine->_logic->setVar(0, kPlayer);
		const Bytes mega = megaRecord(100, 300, 2);
		const Bytes walk = walkDataRecord(c.walk);
		router->routeFinder(mega.data(), walk.data(), c.toX, 300, c.toDir);
		const std::vector<WalkStep> steps = walkOf(router->routeMemory());
		ASSERT_GE(steps.size(), 2u);
		if (!c.frames.empty()) {
			std::vector<int> frames;
			for (const WalkStep &s : steps)
				frames.push_back(s.frame);
			EXPECT_EQ(c.frames, frames);
			for (const WalkStep &s : steps) {
				EXPECT_EQ(100, s.x);
				EXPECT_EQ(300, s.y);
			}
			continue;
		}
		const WalkStep &last = steps.back();
		// Slow-out frames follow the walk's 64 frames and 8 standing ones.
		const int firstSlowOut = kStanding + 8;
		std::vector<WalkStep> slow;
		for (const WalkStep &s : steps)
			if (s.frame >= firstSlowOut)
				slow.push_back(s);
		ASSERT_EQ((size_t)c.walk.slowOut, slow.size());
		for (const WalkStep &s : slow)
			EXPECT_EQ(0, s.step);
		// Each half cycle of a step has slowOut frames of its own.
		const int half = (slow[0].frame - firstSlowOut) / c.walk.slowOut;
		for (int i = 0; i < c.walk.slowOut; i++)
			EXPECT_EQ(firstSlowOut + half * c.walk.slowOut + i, slow[i].frame) << i;
		for (size_t i = 4; i < slow.size(); i++) {
			EXPECT_EQ(slow[3].x, slow[i].x);
			EXPECT_EQ(slow[3].y, slow[i].y);
		}
		EXPECT_EQ(kStanding + 2, last.frame);
		EXPECT_EQ(300, last.x);
	}
}

// An event that arrives while the player walks stops the walk at the start
// of its next step: the player stands there and runs the event's script.
TEST(Sword2Router, AnEventCutsAWalkShortAtTheNextStep) {
	const uint32 kSender = 100;
	for (int slowOut : { 0, 4 }) {
		SCOPED_TRACE(slowOut);
		Rig rig;
		Bytes vars(992, 0);
		const Bytes mega = megaRecord(100, 300, 2, 77);
		WalkDataSpec spec;
		spec.slowOut = slowOut;
		const Bytes walk = walkDataRecord(spec);
		std::copy(mega.begin(), mega.end(), vars.begin() + 20);
		std::copy(walk.begin(), walk.end(), vars.begin() + 76);
		rig.files.playerVars = vars;
		Script s;
		s.op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushLocalAddr(8).pushLocalAddr(20).pushLocalAddr(76);
		s.pushInt(500).pushInt(300).pushInt(2).call(15, 7).pushInt(1).popGlobal(500);
		s.quit().endScript();
		// The walk at level 1; the event's script replaces it there.
		rig.files.playerScripts = { Script().quit().endScript().code(),
		                            Script().pushInt(1).popGlobal(600).quit().endScript().code(), s.code() };
		rig.files.playerWorkScript = 2;
		// The sender counts cycles in global 601 (its script ends each
		// cycle) and sends when it has counted ten.
		Script send;
		Script::Label skip = send.label();
		send.pushGlobal(601).pushInt(10).op(OP_ISEQUAL).skipOnFalse(skip);
		send.pushInt(kPlayer).pushInt((int32)(kPlayer << 16 | 1)).call(kFnSendEvent, 2).bind(skip);
		send.pushInt(1).addToGlobal(601).endScript();
		ObjectSpec sender;
		sender.resource = kSender;
		sender.localVars = Bytes(16, 0);
		sender.scripts = { send.code() };
		rig.files.game.resource(kSender) = objectResource(sender);
		rig.files.game.resource(300) = runListResource({ kSender, kPlayer });
		rig.files.bootScript = Script().pushInt(300).call(4, 1).endScript().code();
		ASSERT_NE(nullptr, rig.start());
		Sword2::Sword2Engine *e = rig.engine.get();
		int cycles = 0;
		while (globalVar(e, 600) == 0 && cycles < 200) {
			e->gameCycle();
			cycles++;
		}
		EXPECT_EQ(1, globalVar(e, 600));
		EXPECT_EQ(0, globalVar(e, 500)) << "the walk's script did not go on";
		Sword2::ResourceManager *res = e->_resman;
		const byte *player = res->openResource(kPlayer);
		const byte *m = player + kLocalVarsAt + 20;
		const int feetX = (int32)READ_LE_UINT32(m + 32);
		// Ten cycles of 4 pixels, then at most a step and its slow-out.
		EXPECT_GT(feetX, 120);
		EXPECT_LT(feetX, 200);
		EXPECT_EQ(0, (int32)READ_LE_UINT32(m + 16)) << "not walking";
		EXPECT_EQ(0, (int32)READ_LE_UINT32(player + kLocalVarsAt)) << "no call in progress";
		// It stands (no slow-out) or ends on a slow-out frame.
		const int frame = (int32)READ_LE_UINT32(player + kLocalVarsAt + 8 + 8);
		if (slowOut) {
			EXPECT_GE(frame, kStanding + 8);
		} else {
			EXPECT_EQ(kStanding + 2, frame);
		}
		res->releaseResource(kPlayer);
		EXPECT_EQ(nullptr, e->_logic->_routeFinder->routeMemory());
	}
}

TEST(Sword2Router, TheWalkGridShowsItsBarsAndNodes) {
	Rig rig;
	WalkGrid grid;
	grid.bars.push_back({ 100, 100, 200, 100 });
	grid.nodes.push_back({ 300, 200 });
	rig.files.game.resource(kGrid) = walkGridResource(grid);
	ASSERT_NE(nullptr, rig.start());
	Sword2::Screen *screen = rig.engine->_screen;
	screen->resetView();
	memset(screen->getScreen(), 0, 640 * 480);
	Router *router = rig.engine->_logic->_routeFinder;
	router->placeWalkGrid(kGrid);
	router->showWalkGrid();
	// Location pixels land 40 rows down, under the top band.
	auto at = [&](int x, int y) { return screen->getScreen()[(y + 40) * 640 + x]; };
	for (int x = 100; x <= 200; x += 25)
		EXPECT_EQ(254, at(x, 100)) << x;
	struct Point {
		int x, y;
		byte colour;
	} points[] = { { 299, 199, 184 }, { 300, 200, 184 }, { 301, 201, 184 }, { 301, 199, 184 }, { 299, 201, 184 },
		           { 300, 199, 0 }, { 299, 200, 0 } };
	for (const Point &p : points)
		EXPECT_EQ(p.colour, at(p.x, p.y)) << p.x << "," << p.y;
}

TEST(Sword2Router, GridsTakeOneSlotEachAndAreLiftedByResource) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Router *router = rig.engine->_logic->_routeFinder;
	router->placeWalkGrid(3001);
	router->placeWalkGrid(3002);
	router->placeWalkGrid(3001);
	EXPECT_EQ(3001, router->walkGrid(0));
	EXPECT_EQ(3002, router->walkGrid(1));
	EXPECT_EQ(0, router->walkGrid(2));
	// A lifted slot is the first free one for the next grid.
	router->liftWalkGrid(3001);
	EXPECT_EQ(0, router->walkGrid(0));
	router->placeWalkGrid(3003);
	EXPECT_EQ(3003, router->walkGrid(0));
	router->liftWalkGrid(4444);
	EXPECT_EQ(3002, router->walkGrid(1));
	router->clearWalkGrids();
	for (int i = 0; i < Sword2::MAX_WALKGRIDS; i++)
		EXPECT_EQ(0, router->walkGrid(i)) << i;
}

// The ways of walking between two points: the straight part first or
// last, or split around the diagonal part, each tried against the bars.
TEST(Sword2Router, WalkOptionsAreTheClearWaysBetweenTwoPoints) {
	struct Case {
		const char *name;
		WalkGrid grid;
		int x1, y1, x2, y2;
		int clearCodes;  // mode 1
		int firstLegs;   // mode 0
	} cases[] = {
		{ "no bars: every way", {}, 0, 0, 100, 20, 15, 2 },
		{ "a zero vector: every way, straight first", {}, 50, 50, 50, 50, 15, 2 },
		// Steps of 12 x 8 on the diagonal: from (0, 0) the diagonal part of
		// (100, 20) covers 30 columns.
		{ "a post on the last row stops the diagonal-first way", { { { 50, 15, 50, 25 } }, {} }, 0, 0, 100, 20, 2 | 1 | 8, 2 },
		{ "a post on the first row stops the straight-first way", { { { 50, -5, 50, 5 } }, {} }, 0, 0, 100, 20, 4 | 1 | 8, 2 },
		{ "posts on both rows leave the split diagonal", { { { 50, -5, 50, 5 }, { 80, 15, 80, 25 } }, {} }, 0, 0, 100, 20, 8,
		  3 },
		{ "a wall across: none", { { { 50, -100, 50, 100 } }, {} }, 0, 0, 100, 20, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		Router *router = routerOnGrid(rig, c.grid);
		ASSERT_NE(nullptr, router);
		// A route reads the grid and the walk data the options use.
		const Bytes mega = megaRecord(500, 300, 2);
		const Bytes walk = walkDataRecord(WalkDataSpec());
		router->routeFinder(mega.data(), walk.data(), 500, 300, 2);
		EXPECT_EQ(c.clearCodes, router->walkOptions(1, c.x1, c.y1, c.x2, c.y2));
		EXPECT_EQ(c.firstLegs, router->walkOptions(0, c.x1, c.y1, c.x2, c.y2));
	}
}

TEST(Sword2RouterDeathTest, GridsPastTwoHundredBarsOrNodesAreFatal) {
	struct Case {
		const char *name;
		int bars, nodes, grids;
		const char *message;  // nullptr: the route is made
	} cases[] = {
		{ "199 bars", 199, 0, 1, nullptr },
		{ "two grids of 100 bars", 100, 0, 2, "Assertion failed _nBars \\+ floorHeader.numBars < O_GRID_SIZE" },
		{ "198 nodes beside the start", 0, 198, 1, nullptr },
		{ "199 nodes beside the start", 0, 199, 1, "Assertion failed _nNodes \\+ floorHeader.numNodes < O_GRID_SIZE" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		WalkGrid grid;
		// Far from the walk, so that the route is the direct one.
		for (int i = 0; i < c.bars; i++)
			grid.bars.push_back({ 1000 + i, 1000, 1000 + i, 1001 });
		for (int i = 0; i < c.nodes; i++)
			grid.nodes.push_back({ 1000 + i, 1000 });
		auto route = [&] {
			Rig rig;
			for (int g = 0; g < c.grids; g++)
				rig.files.game.resource(kGrid + g) = walkGridResource(grid);
			rig.start();
			Router *router = rig.engine->_logic->_routeFinder;
			rig.engine->_logic->setVar(0, kPlayer);
			for (int g = 0; g < c.grids; g++)
				router->placeWalkGrid(kGrid + g);
			const Bytes mega = megaRecord(100, 300, 2);
			const Bytes walk = walkDataRecord(WalkDataSpec());
			return router->routeFinder(mega.data(), walk.data(), 300, 300, 2);
		};
		if (c.message)
			EXPECT_DEATH(route(), c.message);
		else
			EXPECT_EQ(Sword2::ROUTE_WALK, route());
	}
}

// A walk right and then down-right: slow-in frames before the first step,
// and the last step before the change of direction shown with the
// walking turn to the right.
TEST(Sword2Router, WalksSlowInAndTurnWhileWalking) {
	WalkDataSpec spec;
	spec.walkingTurns = 1;
	spec.slowIn = 1;
	for (int &n : spec.slowInFrames)
		n = 2;
	// 64 walking frames, 8 standing, then 64 turning left and 64 right,
	// then two slow-in frames for each direction.
	const int kTurnRight = kStanding + 8 + 64, kSlowIn = kStanding + 8 + 128;
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Router *router = rig.engine->_logic->_routeFinder;
	rig.engine->_logic->setVar(0, kPlayer);
	const Bytes mega = megaRecord(100, 300, 2);
	const Bytes walk = walkDataRecord(spec);
	ASSERT_EQ(Sword2::ROUTE_WALK, router->routeFinder(mega.data(), walk.data(), 300, 340, 2));
	const std::vector<WalkStep> steps = walkOf(router->routeMemory());
	ASSERT_GT(steps.size(), 12u);
	EXPECT_EQ(kStanding + 2, steps[0].frame);
	for (int i = 1; i <= 2; i++) {
		EXPECT_EQ(kSlowIn + 2 * 2 + i - 1, steps[i].frame) << i;
		EXPECT_EQ(2, steps[i].dir);
		EXPECT_EQ(100, steps[i].x);
	}
	size_t turn = 3;
	while (turn < steps.size() && steps[turn].dir == 2)
		turn++;
	ASSERT_LT(turn, steps.size());
	ASSERT_GT(turn, 3u + 4);
	for (size_t i = 3; i < turn; i++) {
		// Frames 16..23 are the walk to the right; its last step turns.
		const int base = i + 4 >= turn ? kTurnRight : 0;
		EXPECT_GE(steps[i].frame, base + 16) << i;
		EXPECT_LT(steps[i].frame, base + 24) << i;
	}
	for (size_t i = turn; i + 1 < steps.size(); i++) {
		EXPECT_EQ(3, steps[i].dir) << i;
		EXPECT_GE(steps[i].frame, 24) << i;
		EXPECT_LT(steps[i].frame, 32) << i;
	}
	// Without standing turns it turns back through the standing frames.
	const WalkStep &last = steps.back();
	EXPECT_EQ(kStanding + 2, last.frame);
	EXPECT_EQ(2, last.dir);
	EXPECT_EQ(300, last.x);
	EXPECT_EQ(340, last.y);
}

// A slow-out of fewer frames than a step still ends the walk: the last
// step's frames become the slow-out frames of their half cycle and no
// frames are added.
TEST(Sword2Router, ASlowOutShorterThanAStepStillEndsTheWalk) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Router *router = rig.engine->_logic->_routeFinder;
	rig.engine->_logic->setVar(0, kPlayer);
	WalkDataSpec spec;
	spec.slowOut = 2;
	const Bytes mega = megaRecord(100, 300, 2);
	const Bytes walk = walkDataRecord(spec);
	ASSERT_EQ(Sword2::ROUTE_WALK, router->routeFinder(mega.data(), walk.data(), 300, 300, 2));
	const std::vector<WalkStep> steps = walkOf(router->routeMemory());
	const int firstSlowOut = kStanding + 8;
	std::vector<WalkStep> slow;
	for (const WalkStep &s : steps)
		if (s.frame >= firstSlowOut)
			slow.push_back(s);
	ASSERT_EQ(4u, slow.size());
	// Walking frame f of the right-hand cycle (16 to 23) becomes slow-out
	// frame (f / 4) * 2 + f % 4.
	const int half = (slow[0].frame - firstSlowOut) / 2;
	EXPECT_TRUE(half == 4 || half == 5) << half;
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(firstSlowOut + half * 2 + i, slow[i].frame) << i;
		EXPECT_EQ(0, slow[i].step) << i;
	}
	EXPECT_EQ(kStanding + 2, steps.back().frame);
	EXPECT_EQ(300, steps.back().x);
}

// A walk that fills the walk buffer stops at the start of the step that
// would not fit, with the buffer's own assertion text.
TEST(Sword2Router, AWalkFillingTheBufferNamesTheBufferAssertion) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Router *router = rig.engine->_logic->_routeFinder;
	rig.engine->_logic->setVar(0, kPlayer);
	// One frame a step, one pixel a frame: 700 steps to the target.
	WalkDataSpec spec;
	spec.framesPerCycle = 2;
	spec.stepX = 1;
	spec.diagonalX = 1;
	spec.diagonalY = 1;
	const Bytes mega = megaRecord(100, 300, 2);
	const Bytes walk = walkDataRecord(spec);
	testing::internal::CaptureStderr();
	router->routeFinder(mega.data(), walk.data(), 800, 300, 2);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed _stepCount < O_WALKANIM_SIZE (")) << warnings;
}

// The slow-in counts of a character are read only when it has slow-in
// frames: without them, whatever the counts hold, the walk is laid as for
// counts of 0.
TEST(Sword2Router, SlowInCountsMatterOnlyToACharacterWithSlowInFrames) {
	struct Case {
		const char *name;
		int count;
	} cases[] = {
		{ "counts beyond the walk buffer", 1000 },
		{ "negative counts", -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		ASSERT_NE(nullptr, rig.start());
		Router *router = rig.engine->_logic->_routeFinder;
		rig.engine->_logic->setVar(0, kPlayer);
		WalkDataSpec spec;
		spec.slowIn = 0;
		for (int &n : spec.slowInFrames)
			n = c.count;
		const Bytes mega = megaRecord(100, 300, 2);
		const Bytes walk = walkDataRecord(spec);
		testing::internal::CaptureStderr();
		const int result = router->routeFinder(mega.data(), walk.data(), 300, 300, 2);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(Sword2::ROUTE_WALK, result) << warnings;
		if (result != Sword2::ROUTE_WALK)
			continue;
		const std::vector<WalkStep> steps = walkOf(router->routeMemory());
		ASSERT_GE(steps.size(), 3u);
		// The standing frame, then the walk's first frame at once.
		EXPECT_EQ(kStanding + 2, steps[0].frame);
		EXPECT_EQ(16, steps[1].frame);
		EXPECT_EQ(kStanding + 2, steps.back().frame);
		EXPECT_EQ(300, steps.back().x);
	}
}

TEST(Sword2Router, AnEarlyStopLogsEachRecordItMapsBackToAWalkFrame) {
	// Without walking turns both turn bases are 0, so every walking frame
	// lies at or above the turn-right base and is logged as mapped from it.
	struct Case {
		const char *name;
		int walkingTurns;
		bool logged;
	} cases[] = {
		{ "no walking turns", 0, true },
		{ "walking turns, a straight walk", 1, false },
	};
	const int level = gDebugLevel;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		ASSERT_NE(nullptr, rig.start());
		Router *router = rig.engine->_logic->_routeFinder;
		rig.engine->_logic->setVar(0, kPlayer);
		WalkDataSpec spec;
		spec.walkingTurns = c.walkingTurns;
		spec.slowOut = 4;
		const Bytes walk = walkDataRecord(spec);
		Bytes mega = megaRecord(100, 300, 2);
		ASSERT_EQ(Sword2::ROUTE_WALK, router->routeFinder(mega.data(), walk.data(), 300, 300, 2));
		// Record 0 stands; the second step of the walk starts at record 5.
		ASSERT_EQ(0, Router::walkStep(router->routeMemory(), 5).step);
		ASSERT_EQ(1, Router::walkStep(router->routeMemory(), 6).step);
		const int frame = Router::walkStep(router->routeMemory(), 5).frame;
		WRITE_LE_UINT32(mega.data() + Sword2::ObjectMega::WALK_STEP, 5);
		gDebugLevel = 5;
		testing::internal::CaptureStdout();
		router->stopWalkEarly(mega.data(), walk.data());
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		const std::string mapped = "MAPPED TO WALK: walkAnim[5].frame = " + std::to_string(frame) +
		                           "  (walking turn-right frame --> walk frame)";
		EXPECT_EQ(c.logged, out.find(mapped) != std::string::npos) << out;
		// The step's four records become slow-out frames, then the walk ends.
		const std::vector<WalkStep> steps = walkOf(router->routeMemory());
		ASSERT_EQ(9u, steps.size());
		EXPECT_EQ(0, steps[5].step);
	}
}

// A walk to where the character already stands is only its standing frame,
// the turns to the new direction and the standing frame it ends on, also
// for a character whose walks end in slow-out frames: no step was walked,
// so there is none to slow out of (and turning frames mapped as if they
// were walking frames lie past the character's frames).
TEST(Sword2Router, ATurnOnTheSpotHasNoSlowOutFrames) {
	const int kFirstTurnRight = kStanding + 16;  // with standing turns
	auto slowOut = [](int frames, int standingTurns) {
		WalkDataSpec w;
		w.slowOut = frames;
		w.standingTurns = standingTurns;
		return w;
	};
	struct Case {
		const char *name;
		WalkDataSpec walk;
		int toDir;
		std::vector<int> frames;
	} cases[] = {
		{ "a slow-out as long as a step", slowOut(4, 0), 6,
		  { kStanding + 2, kStanding + 3, kStanding + 4, kStanding + 5, kStanding + 6 } },
		{ "a slow-out of two more frames", slowOut(6, 0), 6,
		  { kStanding + 2, kStanding + 3, kStanding + 4, kStanding + 5, kStanding + 6 } },
		{ "turning frames", slowOut(4, 1), 6,
		  { kStanding + 2, kFirstTurnRight + 2, kFirstTurnRight + 3, kFirstTurnRight + 4, kFirstTurnRight + 5,
		    kStanding + 6 } },
		{ "a turn shorter than a step", slowOut(4, 0), 0, { kStanding + 2, kStanding + 1, kStanding + 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		ASSERT_NE(nullptr, rig.start());
		Router *router = rig.engine->_logic->_routeFinder;
		rig.engine->_logic->setVar(0, kPlayer);
		const Bytes mega = megaRecord(100, 300, 2);
		const Bytes walk = walkDataRecord(c.walk);
		ASSERT_EQ(Sword2::ROUTE_AT_TARGET, router->routeFinder(mega.data(), walk.data(), 100, 300, c.toDir));
		std::vector<int> frames;
		for (const WalkStep &s : walkOf(router->routeMemory())) {
			frames.push_back(s.frame);
			EXPECT_EQ(0, s.step);
			EXPECT_EQ(100, s.x);
			EXPECT_EQ(300, s.y);
		}
		EXPECT_EQ(c.frames, frames);
	}
}
