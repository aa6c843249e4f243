// The later games' goblins: map data from the script's EXT item, goblins as
// mult objects walking over it round obstacles, placed, stopped, idling and
// climbing, and the wide maps of version 3.

#include <gtest/gtest.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "test/engines/gob/map_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace GobFixture;

namespace {

const uint32 kVariables = 1000;
// The passability lies in the variables from variable 100 on.
const uint16 kPassVar = 100;
const int kGoblins = 2;
const int kWalkLayer = 0, kStandLayer = 1;

// Every state a goblin enters: the walking and climbing ones on the
// two-frame walking layer, the others on the one-frame standing layer.
std::vector<GoblinStateV2> goblinStates() {
	std::vector<GoblinStateV2> states;
	for (int s = 0; s <= 43; s++) {
		const bool moves = s <= 7 || s == 26 || s == 27 || s >= 38;
		if ((s >= 30 && s <= 37) || (s >= 10 && s <= 11))
			continue;
		states.push_back({ (int8)s, 0, (int16)(moves ? kWalkLayer : kStandLayer), {} });
	}
	return states;
}

typedef std::vector<std::pair<int, int>> Cells;

class GobGoblinV2Test : public ::testing::Test {
protected:
	void SetUp() override { makeVersion(false); }
	void TearDown() override {
		Gob::GobEngine &vm = *_rig->engine;
		vm._game->freeTotTables();
		vm._game->closeExtTable();
	}

	// A fresh version-2 (or 3) game with two goblin objects.
	void makeVersion(bool version3) {
		if (_rig)
			TearDown();
		_rig.reset();
		_rig.reset(new GobFixture::Rig(version3 ? GobFixture::kVersion3 : GobFixture::kVersion2));
		ASSERT_NE(nullptr, _rig->engine);
		Gob::GobEngine &vm = *_rig->engine;
		// The version's own map and goblins.
		ASSERT_NE(nullptr, dynamic_cast<Gob::Map_v2 *>(vm._map));
		ASSERT_EQ(version3, dynamic_cast<Gob::Goblin_v3 *>(vm._goblin) != nullptr);
		ASSERT_NE(nullptr, dynamic_cast<Gob::Goblin_v2 *>(vm._goblin));
		ASSERT_EQ(-1, vm._goblin->_goblinCount);
		_rig->startDrawing();
		_rig->giveVariables(kVariables * 4);
		vm._global->_varRecordSize = 2;
		_animData.assign(kGoblins * sizeof(Gob::Mult::MultAnimData), 0);
		vm._mult->initObjects(kGoblins, _x, _y, _animData.data(), sizeof(Gob::Mult::MultAnimData));
		// As the scripts' goblin objects start: no state pending.
		for (int i = 0; i < kGoblins; i++)
			anim(i).pendingState = -1;
	}

	// Runs a script that loads the map (EXT item 0, passability at
	// passVar, then no sounds).
	void loadMap(const Bytes &item, uint16 passVar = kPassVar) {
		_rig->game->writeFile("room.ext", writeExt({ { item } }));
		runCommands({ drawOp(0x50, { var(passVar), w16(30000), w16(0) }) });
	}

	// Runs commands in a TOT that first loads the goblins' animation (a
	// new TOT's resources replace the last one's), with any further layers
	// after the walking and standing ones.
	void runCommands(std::vector<Bytes> commands, const std::vector<AnimLayerDecl> &moreLayers = {}) {
		_rig->engine->_scenery->freeAnim(0);
		AnimLayerDecl walk;
		walk.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 } } };
		AnimLayerDecl stand;
		stand.frames = { { { 1, 0, 0, 0 } } };
		std::vector<AnimLayerDecl> layers = { walk, stand };
		layers.insert(layers.end(), moreLayers.begin(), moreLayers.end());
		TotFile tot;
		tot.version = '2';
		tot.variables = kVariables;
		tot.resources = { { rawSprite(Bytes(4, 9)), 2, 2 }, { pieceTable({ { 0, 1, 0, 1 } }) },
		                  { animResource(layers) } };
		commands.insert(commands.begin(), drawOp(0x10, { animDescription(0, { { 1, 2, 2, 0 } }, 2) }));
		tot.script = block(commands);
		_rig->game->writeFile("room.tot", writeTot(tot));
		Gob::Game &game = *_rig->engine->_game;
		game.freeTotTables();
		strcpy(game._totName, "room.tot");
		strcpy(game._extName, "room.ext");
		ASSERT_GT(game.readTotFile("room.tot"), 0);
		game.loadTotTables();
		game.openExtTable();
		_rig->engine->_global->_scriptPtr = game._totData + totScriptOffset();
		inter().initControlVars(1);
		inter().callSub(Gob::Inter::kBlockSubroutine);
	}


	static MapFileV2 room(const std::vector<std::string> &pass) {
		MapFileV2 m;
		m.pass = pass;
		m.goblins.assign(kGoblins, goblinStates());
		return m;
	}

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	// Walks goblin index until it stands (or frames run out): the cells
	// it passed through; _states gets the states it entered.
	Cells walk(int16 index, int frames = 200) {
		Gob::Mult::MultObject &obj = object(index);
		Cells cells = { { obj.cellX, obj.cellY } };
		_states.clear();
		for (int i = 0; i < frames && obj.animData->walkState != 5; i++) {
			goblin().moveAdvance(&obj, 0, 0, 0);
			if (cells.back() != std::make_pair((int)obj.cellX, (int)obj.cellY))
				cells.push_back({ obj.cellX, obj.cellY });
			if (_states.empty() || _states.back() != obj.animData->state)
				_states.push_back(obj.animData->state);
		}
		return cells;
	}
	bool entered(int state) const { return std::find(_states.begin(), _states.end(), state) != _states.end(); }

	Gob::Inter &inter() { return *_rig->engine->_inter; }
	Gob::Goblin &goblin() { return *_rig->engine->_goblin; }
	Gob::Map &map() { return *_rig->engine->_map; }
	Gob::Mult::MultObject &object(int i) { return _rig->engine->_mult->_multObjects[i]; }
	Gob::Mult::MultAnimData &anim(int i) { return *object(i).animData; }
	int32 v(int n) { return (int32)inter().variable(n); }

	std::unique_ptr<GobFixture::Rig> _rig;
	int32 _x[kGoblins] = {}, _y[kGoblins] = {};
	std::vector<byte> _animData;
	std::vector<int> _states;
};

TEST_F(GobGoblinV2Test, TheScriptsMapItemFillsTheMapAndTheGoblinsStates) {
	MapFileV2 m = room({ ".#.", "..B" });
	m.wayPoints = { { 1, 2, 0 }, { 5, 6, 1 } };
	m.goblins[0] = { { 3, 0, 1, {} },
	                 { 5, 0, 0, { { 2, 1, 8000, 3, 0 }, { -1, 4, 440, 2, 1 } } },
	                 { 0, 0, 1, {} } };
	m.goblins[1] = { { 9, 0, 1, {} } };
	// The size tags of the grid's bytes go; the rest stay.
	_rig->variableSizes.assign(_rig->variableSizes.size(), 3);
	loadMap(writeMapV2(m));

	EXPECT_EQ(40, map()._width);
	EXPECT_EQ(25, map()._height);
	EXPECT_EQ(40, map()._passStride);
	EXPECT_EQ(320, map()._screenWidth);
	EXPECT_FALSE(map()._tallCells);
	const int base = kPassVar * 4;
	EXPECT_EQ(1, _rig->variables[base]);
	EXPECT_EQ(0, _rig->variables[base + 1]);
	EXPECT_EQ(18, _rig->variables[base + 40 + 2]);
	EXPECT_EQ(18, map().getPass(2, 1));
	EXPECT_EQ(0, _rig->variableSizes[base + 24 * 40 + 39]);
	EXPECT_EQ(3, _rig->variableSizes[base + 25 * 40]);
	ASSERT_EQ(2, map()._wayPointCount);
	EXPECT_EQ(5, map()._wayPoints[1].x);
	EXPECT_EQ(1, map()._wayPoints[1].closed);

	EXPECT_EQ(2, goblin()._goblinCount);
	EXPECT_EQ(0, goblin()._soundSlotCount);
	const Gob::Mult::GobStateEntry *five = Gob::Goblin::stateList(&object(0), 5);
	ASSERT_NE(nullptr, five);
	EXPECT_EQ(0, five->layer);
	ASSERT_EQ(2, five->soundCount);
	EXPECT_EQ(2, five[1].soundItem);
	EXPECT_EQ(1, five[1].soundFrame);
	EXPECT_EQ(8000, five[1].frequency);
	EXPECT_EQ(3, five[1].repeatCount);
	EXPECT_EQ(-1, five[2].soundItem);
	EXPECT_EQ(1, five[2].speaker);
	EXPECT_EQ(440, five[2].frequency);
	EXPECT_EQ(nullptr, Gob::Goblin::stateList(&object(0), 4));
	// State 0 of its own, defined last, replaces the list's start.
	EXPECT_EQ(Gob::Goblin::stateList(&object(0), 0), five + 3);
	// Goblin 1 has no state 0: it is the list's first entry.
	EXPECT_EQ(Gob::Goblin::stateList(&object(1), 9), Gob::Goblin::stateList(&object(1), 0));

	// Id -1 only moves the grid.
	_rig->variables[4 * 300 + 40 + 1] = 7;
	runCommands({ drawOp(0x50, { var(300), w16(-1) }) });
	EXPECT_EQ(7, map().getPass(1, 1));
	EXPECT_EQ(40, map()._width);
	EXPECT_EQ(2, goblin()._goblinCount);
}

TEST_F(GobGoblinV2Test, TheHeaderChoosesTheGridAndTheWayPoints) {
	struct Case {
		const char *what;
		byte screenType;
		int16 cellWidth;
		byte cellHeight;
		bool tall;
		int32 wayPointCountField;
		int16 width, height, stride, wayPoints;
	} cases[] = {
		{ "narrow", 0, 8, 8, false, 3, 40, 25, 40, 3 },
		{ "narrow, tall cells", 2, 16, 5, true, 3, 20, 40, 40, 3 },
		{ "type 1: 40 way points whatever the count", 1, 8, 8, false, 12, 40, 25, 40, 40 },
		{ "wide", 3, 10, 8, false, 2, 64, 25, 65, 2 },
		// Cells larger than the screen give a grid with no columns or no
		// rows; what follows the grid is read all the same.
		{ "cells wider than the screen", 0, 400, 8, false, 3, 0, 25, 40, 3 },
		{ "cells taller than the screen", 0, 8, 220, false, 3, 40, 0, 40, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MapFileV2 m = room({ ".." });
		m.screenType = c.screenType;
		m.cellWidth = c.cellWidth;
		m.cellHeight = c.cellHeight;
		m.tallCells = c.tall;
		m.wayPointCountField = c.wayPointCountField;
		m.wayPoints = { { 1, 1, 0 }, { 2, 2, 0 }, { 3, 3, 1 } };
		loadMap(writeMapV2(m));
		EXPECT_EQ(c.width, map()._width);
		EXPECT_EQ(c.height, map()._height);
		EXPECT_EQ(c.stride, map()._passStride);
		EXPECT_EQ(c.tall, map()._tallCells);
		EXPECT_EQ(c.wayPoints, map()._wayPointCount);
		EXPECT_EQ(2, map()._wayPoints[1].y);
		// What follows the way points is read in step.
		EXPECT_NE(nullptr, Gob::Goblin::stateList(&object(1), 29));
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, DamagedMapDataWarnsAndLeavesASafeMap) {
	struct Case {
		const char *what;
		std::function<void(MapFileV2 &)> damage;
		size_t cut;
		const char *warning;
		int16 width;
		int16 goblins;
		int droppedState;
	} cases[] = {
		{ "cells 0 wide", [](MapFileV2 &m) { m.cellWidth = 0; }, 0, "make no map", -1, -1, -1 },
		{ "cells 0 high", [](MapFileV2 &m) { m.cellHeight = 0; }, 0, "make no map", -1, -1, -1 },
		// No columns, yet the goblins that follow the grid are read.
		{ "cells wider than the screen", [](MapFileV2 &m) { m.cellWidth = 400; }, 0, nullptr, 0, 2, -1 },
		{ "wider than the stride", [](MapFileV2 &m) { m.cellWidth = 4; }, 0, "80 columns, but a row holds 40", 40, 2, -1 },
		{ "more goblins than objects", [](MapFileV2 &m) { m.goblins.resize(3, m.goblins[0]); }, 0,
		  "3 goblins, but 2 mult objects", 40, 2, -1 },
		// 34 states with 8 sounds each: 306 entries, more than a list
		// holds; the states from 38 on are dropped.
		{ "an 8-bit count that wraps",
		  [](MapFileV2 &m) {
			  for (GoblinStateV2 &s : m.goblins[0])
				  s.sounds.resize(8);
		  },
		  0, "take 306 entries, only 255", 40, 2, 38 },
		{ "cut short", [](MapFileV2 &) {}, 400, "ends early", 40, 2, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		MapFileV2 m = room({ "...." });
		c.damage(m);
		Bytes item = writeMapV2(m);
		if (c.cut)
			item.resize(item.size() - c.cut);
		const std::string w = warningsOf([&] { loadMap(item); });
		if (c.warning) {
			EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
		}
		EXPECT_EQ(c.width, map()._width);
		EXPECT_EQ(c.goblins, goblin()._goblinCount);
		if (c.width > 0) {
			EXPECT_EQ(1, map().getPass(3, 0));
		}
		// Every cell of the grid and round it can be asked for.
		for (int y = -1; y <= 26; y++)
			for (int x = -1; x <= 66; x++)
				map().getPass(x, y);
		if (c.droppedState >= 0) {
			EXPECT_NE(nullptr, Gob::Goblin::stateList(&object(0), (int16)(c.droppedState - 9)));
			EXPECT_EQ(nullptr, Gob::Goblin::stateList(&object(0), (int16)c.droppedState));
		}
	}

	// A grid near the variables' end is cut there; one past them refused.
	for (uint16 passVar : { (uint16)(kVariables - 100), (uint16)kVariables }) {
		SCOPED_TRACE(passVar);
		makeVersion(false);
		const std::string w = warningsOf([&] { loadMap(writeMapV2(room({ "...." })), passVar); });
		EXPECT_NE(std::string::npos, w.find(passVar == kVariables ? "lies outside" : "runs past")) << w;
		EXPECT_EQ(passVar == kVariables ? 0 : 1, map().getPass(0, 0));
		EXPECT_EQ(0, map().getPass(0, 24));
	}
	// Data cut inside the grid: the cells past its end are blocked, over
	// what the variables held; the cells before keep the data's, and the
	// size tags of all of them become bytes.
	{
		makeVersion(false);
		Bytes item = writeMapV2(room({ std::string(40, '.'), std::string(40, '.') }));
		item.resize(6 + 40 + 5);
		const int base = kPassVar * 4;
		_rig->variables[base + 40 + 5] = 7;
		_rig->variables[base + 24 * 40 + 39] = 7;
		_rig->variableSizes.assign(_rig->variableSizes.size(), 3);
		const std::string w = warningsOf([&] { loadMap(item); });
		EXPECT_NE(std::string::npos, w.find("ends early")) << w;
		EXPECT_EQ(1, map().getPass(39, 0));
		EXPECT_EQ(1, map().getPass(4, 1));
		EXPECT_EQ(0, map().getPass(5, 1));
		EXPECT_EQ(0, map().getPass(39, 24));
		EXPECT_EQ(0, _rig->variableSizes[base]);
		EXPECT_EQ(0, _rig->variableSizes[base + 24 * 40 + 39]);
		EXPECT_EQ(3, _rig->variableSizes[base + 25 * 40]);
	}
	// A missing item warns and still reads the script's sounds.
	const std::string w = warningsOf([&] {
		runCommands({ drawOp(0x50, { var(kPassVar), w16(30005), w16(0) }), cmd(0, 9, { var(20), expr({ imm(5) }) }) });
	});
	EXPECT_NE(std::string::npos, w.find("no EXT item 30005")) << w;
	EXPECT_EQ(5, v(20));
}

TEST_F(GobGoblinV2Test, AGoblinWalksRoundObstaclesToItsGoal) {
	struct Case {
		const char *what;
		std::vector<std::string> pass;
		std::vector<MapFileV2::WayPoint> wayPoints;
		int startX, startY, goalX, goalY;
		Cells cells;
		int endWalkState;
	} cases[] = {
		{ "straight right", { "......." }, {}, 1, 0, 5, 0, { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } }, 5 },
		{ "round a pillar", { "......", ".#....", "......" }, {}, 0, 2, 3, 0,
		  { { 0, 2 }, { 0, 1 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }, 5 },
		{ "over a wall through its gap, along the way points",
		  { ".......", "...#...", "...#...", "...#..." },
		  { { 2, 2, 0 }, { 3, 0, 0 }, { 4, 2, 0 } }, 1, 3, 5, 3,
		  { { 1, 3 }, { 2, 2 }, { 2, 1 }, { 3, 0 }, { 4, 1 }, { 5, 2 }, { 5, 3 } }, 5 },
		// From the second way point the route is shortened to the fourth.
		{ "round two walls, shortening the route on the way",
		  { "..#....", "..#.#..", "..#.#..", "....#.." },
		  { { 1, 1, 0 }, { 3, 3, 0 }, { 3, 0, 0 }, { 5, 0, 0 } }, 0, 0, 6, 1,
		  { { 0, 0 }, { 1, 1 }, { 1, 2 }, { 2, 3 }, { 3, 3 }, { 3, 2 }, { 3, 1 }, { 4, 0 }, { 5, 1 }, { 6, 1 } }, 5 },
		// Stuck, it stands waiting for a way.
		{ "walled in: it does not move", { ".#....", "##...." }, {}, 0, 0, 4, 0, { { 0, 0 } }, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		MapFileV2 m = room(c.pass);
		m.wayPoints = c.wayPoints;
		loadMap(writeMapV2(m));
		goblin().placeObject(nullptr, 0, 0, (int16)c.startX, (int16)c.startY, 8);
		goblin().moveToTarget((int16)c.goalX, (int16)c.goalY, 0);
		EXPECT_EQ(c.cells, walk(0));
		EXPECT_EQ(c.endWalkState, anim(0).walkState);
		// It stands where its cell is, drawn in its row's order.
		EXPECT_EQ(object(0).cellX * 8, _x[0]);
		EXPECT_EQ((object(0).cellY + 1) * 8 - 1, _y[0]);
		EXPECT_EQ(object(0).cellY, anim(0).order);
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, TheMapsSoundsPlayInTheirStatesFramesAndGoWithTheGoblins) {
	_rig->game->writeFile("step.SND", writeSnd(Bytes(4000, 100), 8000));
	MapFileV2 m = room({ "...." });
	// State 9's sound 0 at frame 0; item 2 has no slot.
	for (GoblinStateV2 &s : m.goblins[0]) {
		if (s.state == 9)
			s.sounds = { { 0, 0, 5000, 1, 0 } };
		if (s.state == 8)
			s.sounds = { { 2, 0, 5000, 1, 0 } };
	}
	_rig->game->writeFile("room.ext", writeExt({ { writeMapV2(m) } }));
	// Two sounds named by the script: the same one twice is found in its
	// slot again (marked 0x8000).
	Bytes name = { 's', 't', 'e', 'p', 0, 0, 0, 0, 0 };
	runCommands({ drawOp(0x50, { var(kPassVar), w16(30000), w16(2), w16(-1), name, w16(-1), name }) });
	ASSERT_EQ(2, goblin()._soundSlotCount);
	const int16 slot = goblin()._soundSlots[0];
	ASSERT_GE(slot, 0);
	EXPECT_EQ((int16)(slot | 0x8000), goblin()._soundSlots[1]);
	EXPECT_FALSE(_rig->engine->_game->_sounds[slot].empty());

	Gob::Snd &snd = *_rig->engine->_snd;
	goblin().placeObject(nullptr, 0, 0, 1, 0, 8);
	goblin().moveAdvance(&object(0), 0, 0, 0);
	EXPECT_EQ(0, snd._sampleActive);
	goblin().placeObject(nullptr, 0, 0, 1, 0, 9);
	goblin().moveAdvance(&object(0), 0, 0, 0);
	EXPECT_EQ(1, snd._sampleActive);

	snd.stopSound(0);
	goblin().freeObjects();
	EXPECT_TRUE(_rig->engine->_game->_sounds[slot].empty());
	EXPECT_EQ(-1, goblin()._soundSlots[0]);
}

TEST_F(GobGoblinV2Test, AClosedWayPointOnTheRouteBlocksTheWayAndStopsItsShortening) {
	struct Case {
		const char *what;
		byte nearPoint, goalPoint;
		int closed;
		int16 straight;
		byte optimized;
	} cases[] = {
		{ "none closed", 0, 3, -1, Gob::Map::kPathReached, 3 },
		{ "the one after the near one", 0, 3, 1, Gob::Map::kPathStuck, 0 },
		// Shortening stops where the next one is closed.
		{ "a later one", 0, 3, 2, Gob::Map::kPathReached, 1 },
		{ "back: the one before the goal's", 3, 1, 0, Gob::Map::kPathStuck, 3 },
		// Walking back, the closed one ends the shortening untested.
		{ "back: one on the way", 3, 1, 2, Gob::Map::kPathReached, 3 },
		{ "back to way point 0: nothing before it", 3, 0, 0, Gob::Map::kPathReached, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		MapFileV2 m = room({ "..........", "..........", ".........." });
		m.wayPoints = { { 0, 0, 0 }, { 2, 0, 0 }, { 4, 0, 0 }, { 6, 0, 0 } };
		if (c.closed >= 0)
			m.wayPoints[c.closed].closed = 1;
		loadMap(writeMapV2(m));
		Gob::Mult::MultObject &obj = object(0);
		obj.nearPoint = c.nearPoint;
		obj.goalPoint = c.goalPoint;
		EXPECT_EQ(c.straight, map().checkStraightPath(&obj, 1, 2, 8, 2));
		map().optimizePoints(&obj, 1, 2);
		EXPECT_EQ(c.optimized, obj.nearPoint);
		goblin().freeObjects();
	}
}

// A walk reads the passability where the variables hold it: rows past the
// variables' end, or a passability outside them, are walls.
TEST_F(GobGoblinV2Test, AWalkFindsWallsWhereThePassabilityLeavesTheVariables) {
	const uint16 twoRowsFromTheEnd = (uint16)(kVariables - 2 * Gob::Map_v2::kNarrowStride / 4);
	struct Case {
		const char *what;
		uint16 passVar;
		int16 x0, y0, x1, y1;
		int16 path, step;
	} cases[] = {
		{ "a whole grid, down a column", kPassVar, 0, 0, 0, 2, Gob::Map::kPathReached, Gob::Map::kDirS },
		{ "along the last row in the variables", twoRowsFromTheEnd, 0, 1, 5, 1, Gob::Map::kPathReached,
		  Gob::Map::kDirE },
		{ "down into the first row past them", twoRowsFromTheEnd, 0, 1, 0, 2, Gob::Map::kPathStuck, Gob::Map::kDirNone },
		{ "diagonally into it: along it, then no way down", twoRowsFromTheEnd, 3, 1, 4, 2, Gob::Map::kPathStuck,
		  Gob::Map::kDirE },
		{ "a passability past the variables' end", kVariables, 0, 0, 1, 0, Gob::Map::kPathStuck, Gob::Map::kDirNone },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		warningsOf([&] { loadMap(writeMapV2(room({ "..........", "..........", ".........." })), c.passVar); });
		EXPECT_EQ(c.path, map().checkStraightPath(c.x0, c.y0, c.x1, c.y1));
		EXPECT_EQ(c.step, map().stepDirection(c.x0, c.y0, c.x1, c.y1));
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, ABusyGoblinSentToTheMouseGoesToTheNearestPassableCell) {
	struct Case {
		const char *what;
		std::vector<std::string> pass;
		bool tall;
		int16 mouseX, mouseY;
		int goalX, goalY;
	} cases[] = {
		// 9-pixel cells: 4 pixels into a cell the left and right cells are
		// equally far.
		{ "a tie goes left", { "..#.." }, false, 2 * 9 + 4, 3, 1, 0 },
		{ "nearer right", { "..#.." }, false, 2 * 9 + 5, 3, 3, 0 },
		// 7 pixels into its row, the cell below is 1 pixel away.
		{ "nearer below", { "#####", "#####", "#####", "#####", "#####", "#####", "#.#..", "##.##" }, false, 2 * 9 + 4,
		  6 * 8 + 7, 2, 7 },
		{ "open: the cell itself", { ".....", ".....", ".....", ".....", "....." }, false, 5, 30, 0, 3 },
		{ "tall cells count a row more", { ".....", ".....", ".....", ".....", "....." }, true, 5, 30, 0, 4 },
		// Nothing in its row or column: the goblin's own column.
		{ "nowhere to go", { "#####" }, false, 2 * 9 + 4, 3, 4, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		MapFileV2 m = room(c.pass);
		m.cellWidth = 9;
		m.tallCells = c.tall;
		loadMap(writeMapV2(m));
		goblin().placeObject(nullptr, 0, 0, 4, 7, 9);
		anim(0).busy = 1;
		_rig->engine->_global->_interMouseX = c.mouseX;
		_rig->engine->_global->_interMouseY = c.mouseY;
		goblin().moveToTarget(-1, -1, 0);
		EXPECT_EQ(c.goalX, object(0).goalX);
		EXPECT_EQ(c.goalY, object(0).goalY);
		EXPECT_EQ(c.goalX, anim(0).goalX);
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, AWalkingCycleMovesACellAtItsMiddleAndAtItsEnd) {
	loadMap(writeMapV2(room({ "........" })));
	goblin().placeObject(nullptr, 0, 0, 0, 0, 4);
	anim(0).facing = 4;
	goblin().moveToTarget(7, 0, 0);
	// The walking layer has two frames: frame 1 is the middle, 2 the end.
	std::vector<int> xs;
	for (int i = 0; i < 4; i++) {
		goblin().moveAdvance(&object(0), 0, 0, 0);
		xs.push_back(object(0).cellX);
	}
	EXPECT_EQ(std::vector<int>({ 1, 2, 3, 4 }), xs);
	// The screen position follows the cell the goblin left.
	EXPECT_EQ(3 * 8, _x[0]);
}

TEST_F(GobGoblinV2Test, PlacingAGoblinPutsItsFeetInItsCell) {
	struct Case {
		const char *what;
		bool tall;
		int cellX, cellY;
		int16 state;
		int32 x, y;
		int layer;
		int walkState;
	} cases[] = {
		{ "standing", false, 3, 4, 9, 24, 5 * 8 - 1, kStandLayer, 1 },
		{ "tall cells lift it", true, 3, 4, 9, 24, 5 * 8 - 1 - 2, kStandLayer, 1 },
		{ "state -1 keeps its animation", false, 2, 1, -1, 16, 2 * 8 - 1, kWalkLayer, 0 },
		// Without a list for the state it is not moved, only sent on.
		{ "a state without a list", false, 5, 5, 33, 0, 0, kWalkLayer, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		MapFileV2 m = room({ "......", "......", "......", "......", "......", "......" });
		m.tallCells = c.tall;
		loadMap(writeMapV2(m));
		_x[0] = _y[0] = 0;
		anim(0).layer = kWalkLayer;
		object(0).goalX = object(0).goalY = 0;
		goblin().placeObject(nullptr, 0, 0, (int16)c.cellX, (int16)c.cellY, c.state);
		EXPECT_EQ(c.x, _x[0]);
		EXPECT_EQ(c.y, _y[0]);
		EXPECT_EQ(c.layer, anim(0).layer);
		EXPECT_EQ(c.cellY, anim(0).order);
		EXPECT_EQ(c.walkState, anim(0).walkState);
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, AStateOnALayerWithoutFramesStillTakesTheLayersPlaceAndDeltas) {
	// A layer of the animation that has no frames still has its own place
	// and deltas: a switch to its state at the layer's place (kind 0) puts
	// the object there, a switch that keeps the position (kind 1) moves it
	// by the deltas of the layer it leaves.
	const int kEmptyLayer = 2;
	const int8 kEmptyState = 30, kOtherState = 31;
	AnimLayerDecl empty;
	empty.posX = 40;
	empty.posY = 30;
	empty.deltaX = 5;
	empty.deltaY = 6;
	empty.framesCount = 0;
	MapFileV2 m = room({ "....", "....", "...." });
	m.goblins[1].push_back({ kEmptyState, 0, (int16)kEmptyLayer, {} });
	m.goblins[1].push_back({ kOtherState, 0, (int16)kEmptyLayer, {} });
	loadMap(writeMapV2(m));
	_x[1] = _y[1] = 0;
	runCommands({ drawOp(0x55, { val(1), val(kEmptyState), val(0) }) }, { empty });
	EXPECT_EQ(kEmptyState, anim(1).state);
	EXPECT_EQ(kEmptyLayer, anim(1).layer);
	EXPECT_EQ(40, _x[1]);
	EXPECT_EQ(30, _y[1]);
	// From the empty layer on: no box to measure on either side, so only
	// the deltas of the layer left behind move the object.
	runCommands({ drawOp(0x55, { val(1), val(kOtherState), val(1) }) }, { empty });
	EXPECT_EQ(kOtherState, anim(1).state);
	EXPECT_EQ(45, _x[1]);
	EXPECT_EQ(36, _y[1]);
	// A mult object of type 101 placed at (1000, 1000) in that state takes
	// the layer's place too. Animation data: animation, layer (the state),
	// frame kept, type, the rest kept.
	const Bytes keep = u8(99);
	runCommands({ drawOp(0x17, { val(1), val(1000), val(1000), val(0), val(kEmptyState), keep, val(101), keep, keep,
	                             keep, keep, keep, keep, keep }) },
	            { empty });
	EXPECT_EQ(kEmptyState, anim(1).state);
	EXPECT_EQ(40, _x[1]);
	EXPECT_EQ(30, _y[1]);
}

TEST_F(GobGoblinV2Test, TheGoblinOpcodesPlaceSendReportAndStopAGoblin) {
	loadMap(writeMapV2(room({ "..........", ".........." })));
	runCommands({ drawOp(0x56, { val(1), val(2), val(1), val(9) }), drawOp(0x52, { val(8), val(1), val(1) }) });
	EXPECT_EQ(2, object(1).cellX);
	EXPECT_EQ(8, object(1).goalX);
	EXPECT_EQ(8, anim(1).goalX);
	EXPECT_EQ(1, anim(1).walkState);
	const Cells cells = walk(1, 6);
	EXPECT_LT(2, cells.back().first);
	runCommands({ drawOp(0x54, { val(1) }), drawOp(0x53, { var(30), var(31), val(1) }) });
	const int stoppedAt = object(1).cellX;
	EXPECT_EQ(stoppedAt, v(30));
	EXPECT_EQ(1, v(31));
	// Stopped, it stays in its cell and stands.
	walk(1, 10);
	EXPECT_EQ(stoppedAt, object(1).cellX);
	EXPECT_EQ(5, anim(1).walkState);
	EXPECT_TRUE(anim(1).state == 8 || anim(1).state == 9);

	// A script state switch measures the layer where the object stands.
	runCommands({ drawOp(0x55, { val(1), val(28), val(11) }) });
	EXPECT_EQ(28, anim(1).state);
	EXPECT_EQ(11, anim(1).playMode);
	EXPECT_EQ(stoppedAt * 8, _x[1]);
	EXPECT_EQ(2 * 8 - 1, _y[1]);
	// A kind above 11 only sets the play mode.
	runCommands({ drawOp(0x55, { val(1), val(8), val(12) }) });
	EXPECT_EQ(28, anim(1).state);
	EXPECT_EQ(12, anim(1).playMode);
	// Freed, the goblins are gone.
	runCommands({ drawOp(0x51) });
	EXPECT_EQ(-1, goblin()._goblinCount);
	EXPECT_EQ(nullptr, object(0).goblinStates);
}

TEST_F(GobGoblinV2Test, AMultObjectLoadedAsAGoblinStandsInItsCellInTheLayersState) {
	loadMap(writeMapV2(room({ "....", "....", "...." })));
	const Bytes keep = u8(99);
	// Animation data: animation, layer (the state), frame kept, type, the
	// rest kept.
	const auto load = [&](int16 index, int16 x, int16 y, int16 state, int16 type) {
		return drawOp(0x17, { val(index), val(x), val(y), val(0), val(state), keep, val(type), keep, keep, keep,
		                      keep, keep, keep, keep });
	};
	anim(0).holdTicks = 3;
	const std::string w = warningsOf([&] {
		runCommands({ load(0, 3, 2, 1, 100), load(1, 1000, 1000, 8, 101), load(5, 0, 0, 1, 100),
		              cmd(0, 9, { var(20), expr({ imm(5) }) }) });
	});
	EXPECT_EQ(3, object(0).cellX);
	EXPECT_EQ(2, object(0).cellY);
	EXPECT_EQ(3, object(0).goalX);
	EXPECT_EQ(2, object(0).stepY);
	EXPECT_EQ(1, anim(0).state);
	EXPECT_EQ(kWalkLayer, anim(0).layer);
	EXPECT_EQ(3, anim(0).holdLeft);
	EXPECT_EQ(-1, anim(0).pendingState);
	EXPECT_EQ(3 * 8, _x[0]);
	EXPECT_EQ(3 * 8 - 1, _y[0]);
	// Type 101 at (1000, 1000) takes the layer's own place.
	EXPECT_EQ(8, anim(1).state);
	EXPECT_EQ(kStandLayer, anim(1).layer);
	EXPECT_EQ(0, _x[1]);
	EXPECT_EQ(0, _y[1]);
	// An object that does not exist reads its arguments all the same.
	EXPECT_NE(std::string::npos, w.find("no mult object 5")) << w;
	EXPECT_EQ(5, v(20));
}

TEST_F(GobGoblinV2Test, IdleGoblinsPlayAnIdleStateAndClimbersTakeTheirClimbingLayer) {
	loadMap(writeMapV2(room({ "....", "..B." })));
	goblin().placeObject(nullptr, 0, 0, 0, 0, 28);
	goblin().placeObject(nullptr, 0, 1, 2, 1, 2);
	anim(0).goalX = anim(1).goalX = 100;
	// handleGoblins(no turn, no turn, idle 40, idle 41, not busy, not busy).
	const Bytes handle = goblinCall(100, { 42, 42, 40, 41, 43, 43 });
	runCommands({ cmd(0, 9, { var(18), expr({ imm(-1) }) }), cmd(0, 9, { var(19), expr({ imm(-1) }) }),
	              cmd(0, 9, { var(40), expr({ imm(2) }) }), handle });
	EXPECT_EQ(1, v(40));
	EXPECT_EQ(28, anim(0).state);
	runCommands({ handle, handle });
	EXPECT_GE(anim(0).state, 24);
	EXPECT_LE(anim(0).state, 26);
	EXPECT_EQ(100, v(40));
	// Goblin 1 (the second) stands on a climbing cell going up: layer 10.
	EXPECT_EQ(10, anim(1).layer);

	// A busy goblin is left to the script.
	runCommands({ cmd(0, 9, { var(43), expr({ imm(1) }) }), cmd(0, 9, { var(40), expr({ imm(0) }) }),
	              cmd(0, 9, { var(41), expr({ imm(9) }) }), handle });
	EXPECT_EQ(0, v(40));
	EXPECT_EQ(9, v(41));
}

// An idle count goes down by one a pass whatever a script put in it: the
// lowest value wraps round to the highest.
TEST_F(GobGoblinV2Test, IdleCountsGoDownByOneAndTheLowestWrapsRound) {
	struct Case {
		uint32 idle, after;
	} cases[] = {
		{ 5, 4 },
		{ 0xFFFFFFFF, 0xFFFFFFFE },
		{ 0x80000000, 0x7FFFFFFF },
	};
	loadMap(writeMapV2(room({ "....", "..B." })));
	goblin().placeObject(nullptr, 0, 0, 0, 0, 28);
	goblin().placeObject(nullptr, 0, 1, 2, 1, 2);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.idle);
		inter().writeVariable(40, c.idle);
		inter().writeVariable(41, c.idle);
		runCommands({ goblinCall(100, { 42, 42, 40, 41, 43, 43 }) });
		EXPECT_EQ(c.after, (uint32)v(40));
		EXPECT_EQ(c.after, (uint32)v(41));
	}
}

TEST_F(GobGoblinV2Test, HandlingTheGoblinsTurnsThemByTheirLayerAndTheScriptsWishes) {
	struct Case {
		const char *what;
		int32 turnVar;  // variable 18
		int32 noTurn;
		byte busy, state, layer, facing, walkState;
		byte wantFacing, wantState;
	} cases[] = {
		{ "busy and standing: faces left", -1, 0, 1, 28, 1, 4, 5, 0, 28 },
		{ "turning wished, layer 44: right, then down when not busy", 0, 0, 0, 28, 44, 0, 5, 6, 28 },
		{ "turning wished, busy, layer 44: right", 0, 0, 1, 9, 44, 0, 5, 4, 9 },
		{ "turning wished, busy, layer 45: left", 0, 0, 1, 9, 45, 4, 5, 0, 9 },
		{ "standing on layer 45 facing right: turns", -1, 0, 0, 28, 45, 4, 5, 4, 19 },
		{ "standing on layer 44 facing left: turns", -1, 0, 0, 28, 44, 0, 5, 0, 16 },
		{ "the script keeps it from turning", -1, 1, 0, 28, 45, 4, 5, 4, 28 },
		{ "still walking: no turn", -1, 0, 0, 28, 45, 4, 1, 4, 28 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		loadMap(writeMapV2(room({ "....", "...." })));
		for (int i = 0; i < kGoblins; i++) {
			goblin().placeObject(nullptr, 0, (int16)i, (int16)i, 1, 28);
			anim(i).goalX = 100;
		}
		anim(0).busy = c.busy;
		anim(0).state = c.state;
		anim(0).layer = c.layer;
		anim(0).facing = c.facing;
		anim(0).walkState = c.walkState;
		runCommands({ cmd(0, 9, { var(18), expr({ imm32(c.turnVar) }) }), cmd(0, 9, { var(19), expr({ imm(-1) }) }),
		              cmd(0, 9, { var(42), expr({ imm32(c.noTurn) }) }), cmd(0, 9, { var(40), expr({ imm(50) }) }),
		              cmd(0, 9, { var(41), expr({ imm(50) }) }), goblinCall(100, { 42, 42, 40, 41, 43, 43 }) });
		EXPECT_EQ(c.wantFacing, anim(0).facing);
		EXPECT_EQ(c.wantState, anim(0).state);
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, AGoalInAClimbingRunMovesToTheRunsEndBesideIt) {
	struct Case {
		const char *what;
		int startY, goalX, goalY;
		int stepX, stepY;
	} cases[] = {
		// The ladder is column 3, rows 1 to 4; left of it open floor.
		{ "from below: its top, one left", 6, 3, 3, 2, 1 },
		{ "from above: its bottom, one left", 0, 3, 2, 2, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(false);
		loadMap(writeMapV2(room({ ".....", "..BB.", "..BB.", "..BB.", "..BB.", ".....", "....." })));
		goblin().placeObject(nullptr, 0, 0, 0, (int16)c.startY, 9);
		goblin().placeObject(nullptr, 0, 1, 4, 6, 9);
		anim(0).goalX = (byte)c.goalX;
		anim(0).goalY = (byte)c.goalY;
		anim(1).goalX = anim(1).goalY = 200;
		runCommands({ cmd(0, 9, { var(18), expr({ imm(-1) }) }), cmd(0, 9, { var(19), expr({ imm(-1) }) }),
		              goblinCall(100, { 42, 42, 40, 41, 43, 43 }) });
		EXPECT_EQ(c.stepX, object(0).goalX);
		EXPECT_EQ(c.stepY, object(0).goalY);
		goblin().freeObjects();
	}
}

TEST_F(GobGoblinV2Test, Version3ClimbsAndStepsOverTwoRowsOnAWideMap) {
	struct Case {
		const char *what;
		bool version3;
		std::vector<std::string> pass;
		int startX, startY, goalX, goalY;
		int facing;
		int firstState;
		Cells cells;
	} cases[] = {
		{ "up a ladder of 20s", true, { ".", "D", "D", "D" }, 0, 3, 0, 0, 2, 38, { { 0, 3 }, { 0, 2 }, { 0, 1 }, { 0, 0 } } },
		{ "down a ladder of 19s", true, { "C", "C", "." }, 0, 0, 0, 2, 6, 27, { { 0, 0 }, { 0, 1 }, { 0, 2 } } },
		{ "up-left over two rows", true, { "::", "..", ".:" }, 1, 2, 0, 0, 0, 40, { { 1, 2 }, { 0, 0 } } },
		{ "down-right over two rows", true, { "::", "..", ".:" }, 0, 0, 1, 2, 4, 43, { { 0, 0 }, { 1, 2 } } },
		// Version 2 chooses the state too, but it does not move the goblin.
		{ "version 2 on the same ladder", false, { "C", "C", "." }, 0, 0, 0, 2, 6, 27, { { 0, 0 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		makeVersion(c.version3);
		MapFileV2 m = room(c.pass);
		m.screenType = 3;
		m.cellWidth = 10;
		loadMap(writeMapV2(m));
		goblin().placeObject(nullptr, 0, 0, (int16)c.startX, (int16)c.startY, 8);
		anim(0).facing = (byte)c.facing;
		goblin().moveToTarget((int16)c.goalX, (int16)c.goalY, 0);
		EXPECT_EQ(c.cells, walk(0, 30));
		EXPECT_TRUE(entered(c.firstState));
		goblin().freeObjects();
	}
	// On a narrow map the same cells give the plain states.
	makeVersion(true);
	loadMap(writeMapV2(room({ ".", "D", "D", "D" })));
	goblin().placeObject(nullptr, 0, 0, 0, 3, 29);
	anim(0).facing = 2;
	goblin().moveToTarget(0, 0, 0);
	goblin().moveAdvance(&object(0), 0, 0, 0);
	EXPECT_EQ(2, anim(0).state);
}

} // End of anonymous namespace
