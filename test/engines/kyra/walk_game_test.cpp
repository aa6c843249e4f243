// Clicks in the first game's rooms through the plugin: the player walks
// around obstacles, through exits into the next room, and a second click
// takes over a walk.

#include <gtest/gtest.h>

#include "engines/kyra/kyra.h"
#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Sample {
	uint16 room;
	int x, y;
	uint32 time;
};

// Starts the release in dir and records the player's position after every
// wait where it changed.
class WalkRun : public Kyra1Run {
public:
	WalkRun(TestSystem &sys, GameDriver &driver, TempGameDir &dir, const Kyra1Game &game) : Kyra1Run(driver, dir, game), _sys(sys) {
		if (!engine)
			return;
		driver.setEveryWait([this] {
			const Kyra::Character &p = engine->character(0);
			const uint16 room = p.sceneId;
			if (samples.empty() || samples.back().room != room || samples.back().x != p.x1 || samples.back().y != p.y1)
				samples.push_back({ room, p.x1, p.y1, _sys.getMillis() });
		});
	}

	std::vector<Sample> inRoom(uint16 room) const {
		std::vector<Sample> out;
		for (const Sample &s : samples)
			if (s.room == room)
				out.push_back(s);
		return out;
	}

	std::vector<Sample> samples;

private:
	TestSystem &_sys;
};

// A wall in the walk mask of both rooms over columns from to to - 1, from
// the top of the room down to row bottom.
void buildWall(Kyra1Game &game, int from, int to, int bottom) {
	for (int y = 0; y <= bottom; ++y)
		for (int x = from; x < to; ++x)
			game.roomMask[y * 320 + x] = 0x80;
}

bool blocked(const std::vector<byte> &mask, int x, int y) {
	// The feet cover x - 4 to x + 2 at full scale.
	for (int col = std::max(x - 4, 0); col <= std::min(x + 2, 319); ++col)
		if (mask[y * 320 + col] & 0x80)
			return true;
	return false;
}

TEST(Kyra1WalkTest, AClickOnAnExitWalksAroundAWallAndIntoTheNextRoom) {
	TempGameDir dir("kyra1");
	Kyra1Game game;
	game.firstRoomExits[1] = 6;
	// A wall from the top of the room down to y 100 between the player at
	// (160, 60) and the east entrance at (304, 60).
	buildWall(game, 196, 220, 100);
	TestSystem sys;
	GameDriver driver(sys);
	WalkRun run(sys, driver, dir, game);
	ASSERT_TRUE(run.engine) << driver.lastError();

	int walkDelay = 0;
	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			walkDelay = run.engine->getTimerDelay(Kyra::kTimerPlayerWalk);
			run.samples.clear();
			driver.click(315, 60);
		}).within(20000),
		driver.when([&] { return run.engine->currentRoom() == 6 && run.engine->character(0).x1 == 16; },
		            [&] { driver.quit(); }).within(60000),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	ASSERT_GT(walkDelay, 0);

	const std::vector<Sample> first = run.inRoom(5);
	ASSERT_GT(first.size(), 10u);
	int lowest = 0;
	for (size_t i = 1; i < first.size(); ++i) {
		const int dx = first[i].x - first[i - 1].x, dy = first[i].y - first[i - 1].y;
		EXPECT_TRUE(std::abs(dx) <= 4 && std::abs(dy) <= 2) << "one step per sample at " << i;
		// Steps come one walk-timer period apart.
		EXPECT_GE(first[i].time - first[i - 1].time, (uint32)walkDelay * 16) << i;
		if (first[i].x < 312) {
			EXPECT_FALSE(blocked(game.roomMask, first[i].x, first[i].y)) << first[i].x << "," << first[i].y;
		}
		lowest = std::max(lowest, first[i].y);
	}
	EXPECT_GT(lowest, 100) << "the way leads under the wall";
	// Off the east edge, then in from the west to the west entrance.
	EXPECT_EQ(336, first.back().x);
	const std::vector<Sample> second = run.inRoom(6);
	ASSERT_FALSE(second.empty());
	EXPECT_LT(second.front().x, 0) << "the player comes in from off the screen";
	EXPECT_EQ(16, second.back().x);
	EXPECT_EQ(60, second.back().y);
	EXPECT_EQ(1, run.engine->queryGameFlag(201)) << "the next room's script ran";
	EXPECT_EQ(2, run.engine->character(0).facing);
}

// A click into the west band walks to x 12 at the west entrance's height
// and out through the west exit; while that way is planned the bottom rows
// count as closed, so a wall that leaves only them open stops the walk.
TEST(Kyra1WalkTest, AClickIntoTheWestBandWalksToTheWestEntranceAboveTheBottomRows) {
	struct Case {
		bool wall;
		bool leaves;
	};
	for (const Case &c : { Case{ false, true }, Case{ true, false } }) {
		TempGameDir dir("kyra1");
		Kyra1Game game;
		game.firstRoomExits[3] = 6;
		// A south exit keeps the bottom rows open in the walk mask. A wall
		// from the top of the room down to y 135 between the player at
		// (160, 60) and the west entrance at (16, 60) leaves only them.
		game.firstRoomExits[2] = 6;
		if (c.wall)
			buildWall(game, 60, 84, 135);
		TestSystem sys;
		GameDriver driver(sys);
		WalkRun run(sys, driver, dir, game);
		ASSERT_TRUE(run.engine) << driver.lastError();
		uint32 clicked = 0;
		GameDriver::Result r = driver.play({
			driver.when([&] { return run.inFirstRoom(); }, [&] {
				run.samples.clear();
				clicked = sys.getMillis();
				driver.click(5, 120);
			}).within(20000),
			driver.when([&] { return run.engine->currentRoom() == 6 || sys.getMillis() - clicked > 8000; },
			            [&] { driver.quit(); }).within(30000),
		});
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(c.leaves ? 6 : 5, run.engine->currentRoom()) << "wall " << c.wall;
		const std::vector<Sample> first = run.inRoom(5);
		if (!c.leaves) {
			for (const Sample &s : first)
				EXPECT_TRUE(s.x == 160 && s.y == 60) << "no way under the wall: " << s.x << "," << s.y;
			continue;
		}
		bool atTheEdge = false;
		for (const Sample &s : first) {
			EXPECT_LE(s.y, 135) << s.x << "," << s.y;
			atTheEdge |= s.x == 12 && s.y == 60;
		}
		EXPECT_TRUE(atTheEdge) << "the walk ends at x 12 at the west entrance's height";
		ASSERT_FALSE(first.empty());
		EXPECT_EQ(-16, first.back().x) << "then off the west edge";
	}
}

// A click into a corner band, west and north or west and south, where both
// edges have exits: the clicked height decides for the north or south exit,
// not the height of the west entrance that the west band picked first.
TEST(Kyra1WalkTest, ACornerClickWalksToTheNorthOrSouthExitOverTheWestOne) {
	struct Case {
		int exit;  // 0 north, 2 south
		int clickY;
		int targetY;
	};
	// Room 5: walk limits 40 to 136, west entrance at (16, 60), north and
	// south entrances at x 160; the player stands at (160, 60).
	for (const Case &c : { Case{ 0, 41, 40 }, Case{ 2, 137, 136 } }) {
		TempGameDir dir("kyra1");
		Kyra1Game game;
		game.firstRoomExits[3] = 6;
		game.firstRoomExits[c.exit] = 6;
		TestSystem sys;
		GameDriver driver(sys);
		WalkRun run(sys, driver, dir, game);
		ASSERT_TRUE(run.engine) << driver.lastError();
		uint32 clicked = 0;
		GameDriver::Result r = driver.play({
			driver.when([&] { return run.inFirstRoom(); }, [&] {
				run.samples.clear();
				clicked = sys.getMillis();
				driver.click(5, c.clickY);
			}).within(20000),
			driver.when([&] { return run.engine->currentRoom() == 6 || sys.getMillis() - clicked > 8000; },
			            [&] { driver.quit(); }).within(30000),
		});
		ASSERT_TRUE(r.ok()) << r.failure;
		const std::vector<Sample> first = run.inRoom(5);
		ASSERT_FALSE(first.empty()) << "exit " << c.exit;
		bool reached = false;
		int aside = 0;
		for (const Sample &s : first) {
			aside += s.x != 160;
			reached |= s.x == 160 && s.y == c.targetY;
		}
		EXPECT_EQ(0, aside) << "exit " << c.exit << ": steps off x 160, the last at " << first.back().x << "," << first.back().y;
		EXPECT_TRUE(reached) << "exit " << c.exit << ": the walk reaches (160, " << c.targetY << ")";
	}
}

TEST(Kyra1WalkTest, AScriptWalkIntoTheNextRoomEndsTheScript) {
	TempGameDir dir("kyra1");
	Kyra1Game game;
	game.firstRoomExits[1] = 6;
	game.clickWalksEast = true;
	TestSystem sys;
	GameDriver driver(sys);
	WalkRun run(sys, driver, dir, game);
	ASSERT_TRUE(run.engine) << driver.lastError();

	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			run.samples.clear();
			driver.click(100, 100);
		}).within(20000),
		driver.when([&] { return run.engine->currentRoom() == 6 && run.engine->character(0).x1 == 16; },
		            [&] { driver.quit(); }).within(60000),
		});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, run.engine->queryGameFlag(202)) << "the click script ended with the old room";
	EXPECT_EQ(1, run.engine->queryGameFlag(201));
	for (const Sample &s : run.inRoom(5))
		EXPECT_EQ(60, s.y) << "the script's walk, not one to the click at y 100";
}

// Every entry of a walk's table is a pass of the walk: a removed step (9)
// takes no step, but the room-leave test still runs there, with the facing
// of the step before it. A player who has come within one step of the north
// edge by an up step leaves by the north exit at the removed entry, before
// the right step after it turns him east.
TEST(Kyra1WalkTest, ARemovedStepStillTestsTheEdgeWithTheFacingBeforeIt) {
	struct Case {
		std::vector<int32> steps;
		int result;
		uint16 room;
	};
	const Case cases[] = {
		{ { 2, Kyra::kMoveSkipped, 0, Kyra::kMoveEnd }, 1, 6 },
		// Without the removed entry the east step comes first: no edge.
		{ { 2, 0, Kyra::kMoveEnd }, 0, 5 },
	};
	for (const Case &c : cases) {
		Kyra1Game game;
		game.firstRoomExits[0] = 6;
		Kyra1Play g(game);
		ASSERT_TRUE(g.run.engine) << g.driver.lastError();
		int result = -1;
		uint16 room = 0;
		GameDriver::Result r = g.playInFirstRoom([&] {
			Kyra::KyraEngine &e = *g.run.engine;
			// Room 5's walk area starts at row 40; two rows above the player
			// is still clear of the north band, four rows are not.
			const int top = e.walkLimits() & 0xFF;
			e.character(0).x1 = 160;
			e.character(0).y1 = (int16)(top + 6);
			int32 table[Kyra::kMovFacingTableSize];
			std::fill(table, table + Kyra::kMovFacingTableSize, (int32)Kyra::kMoveEnd);
			std::copy(c.steps.begin(), c.steps.end(), table);
			result = e.processSceneChange(table, 0, 1);
			room = e.currentRoom();
		});
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(c.result, result) << c.steps.size() << " entries";
		EXPECT_EQ(c.room, room) << c.steps.size() << " entries";
	}
}

TEST(Kyra1WalkTest, ASecondClickTakesOverTheWalkAndPanelClicksDoNothing) {
	TempGameDir dir("kyra1");
	Kyra1Game game;
	TestSystem sys;
	GameDriver driver(sys);
	WalkRun run(sys, driver, dir, game);
	ASSERT_TRUE(run.engine) << driver.lastError();

	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			run.samples.clear();
			// Below the room view: neither a walk nor an exit.
			driver.click(200, 157);
		}).within(20000),
		driver.after(1000, [&] {
			for (const Sample &s : run.samples)
				EXPECT_TRUE(s.x == 160 && s.y == 60) << s.x << "," << s.y;
			driver.click(260, 60);
		}),
		driver.when([&] { return run.engine->character(0).x1 >= 184; }, [&] { driver.click(160, 110); }).within(20000),
		driver.when([&] {
			const Kyra::Character &p = run.engine->character(0);
			return p.x1 == 160 && p.y1 == 110;
		}, [&] { driver.quit(); }).within(30000),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	int furthest = 0;
	for (const Sample &s : run.samples)
		furthest = std::max(furthest, s.x);
	EXPECT_LT(furthest, 220) << "the first walk ended at the second click";
	EXPECT_EQ(5, run.engine->currentRoom());
	EXPECT_EQ(7, run.engine->character(0).animFrame) << "the player stands after the walk";
}

// Every click that takes over a walk is handled inside the walk it ends,
// however many came before it: the fifth one still leads the player.
TEST(Kyra1WalkTest, EveryClickThatTakesOverAWalkIsHandled) {
	TempGameDir dir("kyra1");
	Kyra1Game game;
	TestSystem sys;
	GameDriver driver(sys);
	WalkRun run(sys, driver, dir, game);
	ASSERT_TRUE(run.engine) << driver.lastError();
	const Kyra::Character &p = run.engine->character(0);

	GameDriver::Result r = driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] { driver.click(260, 60); }).within(20000),
		// East, west, east, west: each click comes while the last walk runs.
		driver.when([&] { return p.x1 >= 172; }, [&] { driver.click(100, 60); }).within(20000),
		driver.when([&] { return p.x1 <= 164; }, [&] { driver.click(260, 60); }).within(20000),
		driver.when([&] { return p.x1 >= 172; }, [&] { driver.click(100, 60); }).within(20000),
		driver.when([&] { return p.x1 <= 164; }, [&] { driver.click(160, 110); }).within(20000),
		driver.when([&] { return p.x1 == 160 && p.y1 == 110; }, [&] { driver.quit(); }).within(30000),
	});
	EXPECT_TRUE(r.ok()) << r.failure << " the player stands at " << p.x1 << "," << p.y1;
}

} // End of anonymous namespace

namespace {

// A click on another character runs that character's function of the
// characters' script, which finds the player's room, the item on the
// pointer and the character's number in its registers.
TEST(Kyra1ClickOnCharacterTest, TheCharactersScriptHearsOfTheClick) {
	Kyra1Game game;
	EmcAssembler npc;
	npc.function(0).ret();
	npc.function(2);
	// Flags 200 + the room, 210 + the character, 240 + the item (-1).
	for (const int reg : { 0, 5, 4 }) {
		const int base = reg == 0 ? 200 : reg == 5 ? 210 : 240;
		npc.pushVar(reg).push(base).eval(EmcAssembler::kAdd).gameFunction(5).addSP(1);
	}
	npc.ret();
	EmcFile file;
	file.ordr = npc.ordr();
	file.data = npc.words();
	game.extraFiles["_NPC.EMC"] = file.bytes();
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.driver.play({
		g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			Kyra::Character &other = e.character(2);
			other.sceneId = 5;
			other.x1 = other.x2 = 100;
			other.y1 = other.y2 = 100;
			g.driver.click(100, 90);
		}).within(20000),
		g.driver.when([&] { return e.queryGameFlag(212) == 1; }, [&] { g.driver.quit(); }).within(5000),
	});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(1, e.queryGameFlag(205)) << "the player's room";
	EXPECT_EQ(1, e.queryGameFlag(239)) << "no item on the pointer";
	EXPECT_EQ(5, e.character(0).sceneId);
	EXPECT_EQ(160, e.character(0).x1) << "the player did not walk";
}

} // End of anonymous namespace
