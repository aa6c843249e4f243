// The walk grids and the auto-route over made-up grids, and a character
// whose script sends it round a wall, cycle by cycle.

#include <gtest/gtest.h>

#include "engines/sky/autoroute.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/grid.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <memory>
#include <set>

using namespace SkyFixture;

namespace {

const uint16 kWalker = 5, kRouteBuffer = 6, kWalkAnims = 7, kLogicList = 8;
const uint16 kDone = 700;  // the script sets this variable when it arrives

// Grid of screen 1: a wall in column 20 from row 2 to row 20.
bool wall(int column, int row) {
	return column == 20 && row >= 2 && row <= 20;
}

class SkyRouteTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
	}
	void TearDown() override {
		_logic.reset();
		_compacts.reset();
		_disk.reset();
	}

	// The walker at world (x, y) on screen 1 with walk width w.
	void open(uint16 x, uint16 y, uint16 width, const std::vector<uint16> &script = { SCRIPT_EXIT }) {
		DataDisk d;
		d.add(60000 + 1, gridFile(wall));
		d.add(60000 + 12, gridFile([](int c, int r) { return c == 2 && r == 14; }));
		d.add(60000 + 2, gridFile([](int, int r) { return r == 1; }));  // row 1 walled across
		d.add(60000 + 3, gridFile([](int c, int) { return c >= 10 && c <= 19; }));  // columns 10-19 walled down
		d.add(60400, scriptModuleBytes({ script }));
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		cpt.lists[0].resize(9);
		// Mega set 0: walk width, the four walk animations (one step of 8
		// pixels each), turn table slot 3.
		cpt.lists[0][kWalker] = CompactSlot{ 1, objectRecord({ { 0, Sky::L_SCRIPT }, { 2, Sky::ST_LOGIC }, { 6, 1 },
		                                                      { 12, x }, { 14, y }, { 100, 0 }, { 106, kRouteBuffer },
		                                                      { 110, width }, { 118, kWalkAnims }, { 120, kWalkAnims + 0x1000 },
		                                                      { 122, kWalkAnims + 0x2000 }, { 124, kWalkAnims + 0x3000 },
		                                                      { 136, 3 } }), "walker" };
		cpt.lists[0][kRouteBuffer] = CompactSlot{ 6, std::vector<uint16>(32, 0), "route buffer" };
		cpt.lists[0][kWalkAnims] = CompactSlot{ 3, { 8, 1, 0, (uint16)-8, 0 }, "walk up" };
		cpt.lists[0][kLogicList] = CompactSlot{ 7, { kWalker, 0 }, "logic list" };
		cpt.lists.resize(4);
		cpt.lists[1] = { CompactSlot() };
		cpt.lists[1].resize(8);
		cpt.lists[1][kWalkAnims] = CompactSlot{ 3, { 8, 2, 0, 8, 0 }, "walk down" };
		cpt.lists[2].resize(8);
		cpt.lists[2][kWalkAnims] = CompactSlot{ 3, { 8, 3, (uint16)-8, 0, 0 }, "walk left" };
		cpt.lists[3].resize(8);
		cpt.lists[3][kWalkAnims] = CompactSlot{ 3, { 8, 4, 8, 0, 0 }, "walk right" };
		// The turn table: no turn frames.
		cpt.lists[0][3].words = std::vector<uint16>(25, 0);
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get()));
		_logic->grid()->reloadAllGrids();
		_walker = _compacts->compactAt(kWalker);
	}

	uint16 route(uint16 toX, uint16 toY) {
		_walker->routeTargetX = toX;
		_walker->routeTargetY = toY;
		Sky::AutoRoute autoRoute(_logic->grid(), _compacts.get());
		return autoRoute.routeFor(_walker);
	}
	std::vector<std::pair<uint16, uint16>> legs() {
		std::vector<std::pair<uint16, uint16>> out;
		const uint16 *buf = (const uint16 *)_compacts->compactAt(kRouteBuffer);
		for (int i = 0; i < 32 && buf[i]; i += 2)
			out.push_back({ buf[i], buf[i + 1] });
		return out;
	}
	bool blocked(int column, int row) {
		return _logic->grid()->isBlocked(_logic->grid()->gridOf(1), column, row);
	}

	TempGameDir _dir{ "sky-route" };
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Logic> _logic;
	Sky::Compact *_walker = nullptr;
};

TEST_F(SkyRouteTest, ObjectsBlockTheCellsUnderThem) {
	open(128, 136, 0);
	Sky::Grid *grid = _logic->grid();
	struct Case {
		uint16 x, y, width;
		std::vector<int> columns;  // blocked in the row
		int row;
	};
	const Case cases[] = {
		{ 120, 136, 3, { 0, 1, 2 }, 0 },   // column 15, 4 cells: 0 to 2
		{ 100, 144, 2, {}, 1 },           // left of the room: nothing
		{ 440, 152, 5, { 39 }, 2 },        // only the last column
		{ 160, 327, 0, { 4 }, 23 },        // y 327 is row 23
	};
	for (const Case &c : cases) {
		grid->setCells(c.x, c.y, c.width, _walker);
		for (int column = 0; column < 40; column++) {
			const bool expected = std::find(c.columns.begin(), c.columns.end(), column) != c.columns.end() || wall(column, c.row);
			EXPECT_EQ(expected, blocked(column, c.row)) << "x " << c.x << " column " << column;
		}
		grid->clearCells(c.x, c.y, c.width, _walker);
		for (int column : c.columns)
			EXPECT_FALSE(blocked(column, c.row));
	}
	grid->setCells(200, 135, 3, _walker);
	grid->setCells(200, 328, 3, _walker);
	for (int row : { 0, 23 })
		for (int column = 0; column < 40; column++)
			EXPECT_EQ(wall(column, row), blocked(column, row)) << "y 135 and 328 give no span";
	// Cell 31 is bit 0 of the first word, cell 32 bit 31 of the second.
	const byte *g = grid->gridOf(1);
	grid->setCells(128 + 31 * 8, 136, 0, _walker);
	EXPECT_EQ(1, g[0] & 1);
	grid->setCells(128 + 32 * 8, 136, 0, _walker);
	EXPECT_EQ(0x80, g[7] & 0x80);
	_walker->screen = 66;
	EXPECT_EXIT(grid->setCells(200, 200, 1, _walker), ::testing::ExitedWithCode(1), "Assertion failed");
	EXPECT_EXIT(grid->gridOf(35), ::testing::ExitedWithCode(1), "Assertion failed");
}

TEST_F(SkyRouteTest, RoutesGoRoundWallsInStraightLegs) {
	open(128 + 8 * 8, 136 + 8 * 8, 0);
	EXPECT_EQ(0, route(128 + 10 * 8, 136 + 8 * 8));
	EXPECT_EQ((std::vector<std::pair<uint16, uint16>>{ { 16, 3 } }), legs()) << "two cells right";
	EXPECT_EQ(2, route(128 + 8 * 8 + 3, 136 + 8 * 8 + 5)) << "the start cell";
	EXPECT_TRUE(legs().empty()) << "the buffer is cleared";
	EXPECT_EQ(1, route(128 + 20 * 8, 136 + 5 * 8)) << "a blocked target";

	EXPECT_EQ(0, route(128 + 25 * 8, 136 + 8 * 8));
	uint16 x = 8, y = 8;
	for (const auto &leg : legs()) {
		for (int step = 0; step < leg.first / 8; step++) {
			x += leg.second == 3 ? 1 : leg.second == 2 ? -1 : 0;
			y += leg.second == 1 ? 1 : leg.second == 0 ? -1 : 0;
			EXPECT_FALSE(wall(x, y)) << "through the wall at " << x << "," << y;
		}
	}
	EXPECT_EQ(25, x);
	EXPECT_EQ(8, y);

	_walker->x = 120;
	EXPECT_EQ(0, route(128 + 3 * 8, 136 + 8 * 8));
	EXPECT_EQ((std::pair<uint16, uint16>(8, 3)), legs().front()) << "from left of the room";
	_walker->x = 455;
	EXPECT_EQ(0, route(128 + 30 * 8, 136 + 8 * 8));
	EXPECT_EQ((std::pair<uint16, uint16>(8, 2)), legs().front()) << "from right of the room";
}

TEST_F(SkyRouteTest, WidthBlocksCellsLeftOfAWallAndAWalledTargetHasNoRoute) {
	open(128 + 2 * 8, 136 + 10 * 8, 2);
	EXPECT_EQ(1, route(128 + 18 * 8, 136 + 10 * 8)) << "column 18 is two left of the wall";
	EXPECT_EQ(0, route(128 + 17 * 8, 136 + 10 * 8));
	open(128 + 2 * 8, 136 + 10 * 8, 0);
	_walker->screen = 12;
	EXPECT_EQ(1, route(128 + 2 * 8, 136 + 14 * 8)) << "blocked, and not compact 3";
}

// Row 1 of screen 2 is walled across; the only way from row 0 to row 2 is
// down the free border left of the grid, whose first cell is next to the
// top border.
TEST_F(SkyRouteTest, TheWaveGoesDownTheLeftBorderFromItsTopCell) {
	open(128 + 39 * 8, 136, 0);
	_walker->screen = 2;
	ASSERT_EQ(0, route(128, 136 + 2 * 8)) << "from (39, 0) to (0, 2)";
	EXPECT_EQ((std::vector<std::pair<uint16, uint16>>{ { 40 * 8, 2 }, { 16, 1 }, { 8, 3 } }), legs());
}

// Columns 10 to 19 of screen 3 are walled from top to bottom; the free
// border below the grid leads round them, as the borders beside it do.
TEST_F(SkyRouteTest, TheWaveGoesAlongTheBorderBelowTheGrid) {
	open(128 + 5 * 8, 136, 0);
	_walker->screen = 3;
	ASSERT_EQ(0, route(128 + 25 * 8, 136 + 23 * 8)) << "from (5, 0) to (25, 23)";
	int dx = 0, dy = 0;
	for (const auto &leg : legs()) {
		const int step[4][2] = { { 0, -1 }, { 0, 1 }, { -1, 0 }, { 1, 0 } };
		ASSERT_LT(leg.second, 4);
		dx += step[leg.second][0] * leg.first;
		dy += step[leg.second][1] * leg.first;
	}
	EXPECT_EQ(20 * 8, dx);
	EXPECT_EQ(23 * 8, dy);
}

// The script asks for a route to the far side of the wall, waits for it,
// and sets a variable when it is there; then it idles.
TEST_F(SkyRouteTest, AScriptWalksItsCompactRoundTheWall) {
	const std::vector<uint16> script = { PUSH_NUMBER, 128 + 25 * 8, PUSH_NUMBER, 136 + 8 * 8, CALL_MCODE, 2, 3 * 4,
	                                     CALL_MCODE, 0, 4 * 4, PUSH_NUMBER, 1, POP_VAR, kDone * 4, CALL_MCODE, 0, 5 * 4,
	                                     CALL_MCODE, 0, 34 * 4 };
	open(128 + 8 * 8, 136 + 8 * 8, 0, script);
	Sky::Logic::_scriptVariables[Sky::LOGIC_LIST_NO] = kLogicList;
	std::vector<std::pair<int, int>> path;
	for (int cycle = 0; cycle < 200 && !Sky::Logic::_scriptVariables[kDone]; cycle++) {
		_logic->engine();
		path.push_back({ (_walker->x - 128) / 8, (_walker->y - 136) / 8 });
	}
	EXPECT_EQ(1u, Sky::Logic::_scriptVariables[kDone]);
	EXPECT_EQ(128 + 25 * 8, _walker->x);
	EXPECT_EQ(136 + 8 * 8, _walker->y);
	EXPECT_EQ(Sky::L_NONE, _walker->logic) << "fn_idle at the end";
	std::set<std::pair<int, int>> seen;
	for (size_t i = 1; i < path.size(); i++) {
		EXPECT_FALSE(wall(path[i].first, path[i].second)) << "cycle " << i;
		EXPECT_LE(abs(path[i].first - path[i - 1].first) + abs(path[i].second - path[i - 1].second), 1) << "one cell a cycle";
	}
	EXPECT_GT(path.size(), 17u + 12u) << "round the wall, not through it";
}

} // End of anonymous namespace

namespace {

// The door of one room is open once its variable is set: a reload of the
// grids frees the two cells under it, which the grid file holds blocked.
TEST(SkyGrid, AReloadFreesTheCellsOfTheOpenedDoor) {
	const uint16 kReichDoorFlag = 470, kDoorScreen = 2;
	TempGameDir dir{ "sky-grid" };
	struct Case {
		uint32 version, flag;
		bool freed;
	};
	const Case cases[] = { { 368, 0, false }, { 368, 1, true }, { 331, 1, true }, { 267, 1, false } };
	for (const Case &c : cases) {
		resetEngineEnvironment(dir.path());
		DataDisk d;
		d.add(60000 + kDoorScreen, gridFile([](int, int row) { return row == 18; }));
		writeGame(dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		cpt.lists.resize(4);
		cpt.lists[3].resize(0xAC);
		cpt.lists[3][0xAB] = CompactSlot{ 1, objectRecord({ { 6, kDoorScreen } }), "reich door" };
		dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		Sky::Disk disk;
		testing::internal::GetCapturedStdout();
		Sky::SkyEngine::_state.dataVersion = c.version;
		Sky::CompactDatabase compacts;
		Sky::Grid grid(&disk, &compacts);
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
		Sky::Logic::_scriptVariables[kReichDoorFlag] = c.flag;
		grid.reloadAllGrids();
		const byte *cells = grid.gridOf(kDoorScreen);
		ASSERT_NE(nullptr, cells);
		EXPECT_EQ(!c.freed, grid.isBlocked(cells, 16, 18)) << c.version << " " << c.flag;
		EXPECT_EQ(!c.freed, grid.isBlocked(cells, 17, 18)) << c.version << " " << c.flag;
		EXPECT_TRUE(grid.isBlocked(cells, 15, 18));
		EXPECT_TRUE(grid.isBlocked(cells, 18, 18));
	}
}

} // End of anonymous namespace

namespace {

// One script of the player asks for a route to where he stands and expects
// a route, not "already there".
TEST(SkyAutoRouteStep, ThePlayersRouteToWhereHeStandsCountsAsARouteInOneScript) {
	const uint16 kPlayer = 1, kRoute = 4;
	TempGameDir dir{ "sky-route-fix" };
	struct Case {
		uint16 level0Script;
		uint16 result;
	};
	for (const Case &c : { Case{ 0x3121, 0 }, Case{ 0x3120, 2 } }) {
		resetEngineEnvironment(dir.path());
		DataDisk d;
		// Module 3: every script pauses.
		const std::vector<uint16> pause = { PUSH_NUMBER, 100, CALL_MCODE, 1, 60 * 4 };
		d.add(60400 + 3, scriptModuleBytes(std::vector<std::vector<uint16>>(0x122, pause)));
		writeGame(dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		cpt.lists[0].resize(5);
		cpt.lists[0][kPlayer] = CompactSlot{ 1, objectRecord({ { 0, Sky::L_AR }, { 6, 1 }, { 12, 200 }, { 14, 200 },
		                                                      { 54, c.level0Script }, { 102, 200 }, { 104, 200 },
		                                                      { 106, kRoute } }), "player" };
		cpt.lists[0][kRoute] = CompactSlot{ 6, std::vector<uint16>(32, 0), "route buffer" };
		dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		Sky::Disk disk;
		testing::internal::GetCapturedStdout();
		Sky::SkyEngine::_state.dataVersion = 368;
		Sky::CompactDatabase compacts;
		Sky::Logic logic(&compacts, &disk);
		Sky::Compact *player = compacts.compactAt(kPlayer);
		logic.setCurrentCompact(player);
		logic.auto_route();
		EXPECT_EQ(c.result, player->resultWord) << std::hex << c.level0Script;
		EXPECT_EQ(kRoute, player->animListId) << "only \"no route\" keeps the animation";
		EXPECT_EQ(Sky::L_PAUSE, player->logic) << "back in its script";
	}
}

} // End of anonymous namespace
