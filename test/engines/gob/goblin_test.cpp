// The goblin world of the version-1 games: map data loaded into the map,
// the goblins, the objects and their state tables, and damaged map data.

#include <gtest/gtest.h>

#include "common/random.h"

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/goblin.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/video.h"
#include "test/engines/gob/map_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

GoblinRecord record(int16 x, int16 y, std::vector<GoblinStateDecl> states) {
	GoblinRecord r;
	r.x = x;
	r.y = y;
	r.states = std::move(states);
	return r;
}

// Four goblins and two objects; goblin 1's row 10 has a sound; the third
// goblin borrows from the fourth.
MapFile room() {
	MapFile m;
	m.pass[2][3] = 1;
	m.pass[27][25] = 3;
	m.items[4][5] = -2;
	m.wayPoints = { { 1, 2 }, { 24, 26 } };
	m.itemPlaces = { { 3, 4, 4 }, { 5, 6, -1 } };
	m.soundNames = { "step", "nothere" };
	for (int i = 0; i < 4; i++)
		m.goblins.push_back(record((int16)(10 * i), 20, { stateEntry(0, 0, 0, (int16)i), stateEntry(10, 0, 0, 5), stateEntry(39, 0, 1, 1) }));
	m.goblins[1].states[1].entry.hasSound = true;
	m.goblins[1].states[1].entry.soundItem = 0;
	m.goblins[1].states[1].entry.frequency = 8000;
	m.goblins[2].states[1].entry.soundItem = 7; // no sound flag: none
	m.goblins[2].borrowedGoblin = 3;
	m.objects.push_back(record(100, 50, { stateEntry(0, 0, 2, 3) }));
	m.objects.push_back(record(120, 60, { stateEntry(0, 0, 2, 4), stateEntry(1, 2, 3, 5) }));
	m.hasItemTable = true;
	m.itemObjects = { 1, -1, 0 };
	return m;
}

class GobGoblinTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_NE(nullptr, _rig.engine); }

	void writeRoom(const MapFile &m, bool withAvo = true) {
		if (withAvo)
			_rig.game->writeFile("room.avo", writeMap(m));
		_rig.game->writeFile("room.dat", writeMap(m, false));
		_rig.game->writeFile("diamant1.snd", writeSnd(Bytes(100, 10), 8000));
		_rig.game->writeFile("step.SND", writeSnd(Bytes(50, 20), 8000));
	}

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	Gob::Goblin &goblin() { return *_rig.engine->_goblin; }
	Gob::Map &map() { return *_rig.engine->_map; }

	GobFixture::Rig _rig;
};

TEST_F(GobGoblinTest, MapDataFillsTheMapTheGoblinsAndTheObjects) {
	writeRoom(room());
	goblin().loadObjects("room.dat");
	EXPECT_STREQ("room", map()._baseName);
	EXPECT_TRUE(map()._mapLoaded);
	EXPECT_EQ(1, map().getPass(3, 2));
	EXPECT_EQ(3, map().getPass(25, 27));
	EXPECT_EQ(0, map().getPass(2, 3));
	EXPECT_EQ(-2, map()._itemGrid[4][5]);
	EXPECT_EQ(24, map()._wayPoints[1].x);
	EXPECT_EQ(26, map()._wayPoints[1].y);
	EXPECT_EQ(-1, map()._itemPlaces[1].facing);

	ASSERT_EQ(4, goblin()._goblinCount);
	Gob::Goblin::GobObject *g1 = goblin()._goblins[1];
	ASSERT_NE(nullptr, g1);
	EXPECT_EQ(10, g1->x);
	EXPECT_EQ(1, g1->stateTable[0][0]->layer);
	// Row 39 is the game's own for the playable goblins; goblin 1's rows 10
	// and 11 sound at frame 13.
	EXPECT_EQ(99, g1->stateTable[39][0]->layer);
	EXPECT_EQ(0, g1->stateTable[39][0]->animation);
	EXPECT_EQ(13, g1->stateTable[10][0]->soundFrame);
	EXPECT_EQ(0, g1->stateTable[10][0]->soundItem);
	EXPECT_EQ(8000, g1->stateTable[10][0]->frequency);
	EXPECT_EQ(-1, goblin()._goblins[2]->stateTable[10][0]->soundItem);
	// The library goblin: rows 40 to 69 are animation 9's layers.
	Gob::Goblin::GobObject *library = goblin()._goblins[3];
	EXPECT_EQ(1, library->stateTable[39][0]->layer);
	EXPECT_EQ(9, library->stateTable[40][0]->animation);
	EXPECT_EQ(29, library->stateTable[69][0]->layer);

	// Placed: drawn, the goblins still, the objects animated.
	EXPECT_EQ(0, g1->animated);
	EXPECT_EQ(1, g1->needsRedraw);
	EXPECT_EQ(-1, g1->nextState);
	EXPECT_EQ(1, goblin()._objects[1]->animated);
	EXPECT_EQ(5, goblin()._objects[1]->stateTable[1][2]->layer);
	// Object 10 is the game's hidden, looping one.
	Gob::Goblin::GobObject *fixed = goblin()._objects[10];
	ASSERT_NE(nullptr, fixed);
	EXPECT_EQ(27, fixed->stateTable[0][0]->layer);
	EXPECT_EQ(Gob::Goblin::kKindHidden, fixed->kind);
	EXPECT_EQ(1, fixed->loops);
	int listed = 0;
	for (Gob::Util::ListNode *n = goblin()._objectList->pHead; n; n = n->pNext)
		listed++;
	EXPECT_EQ(4 + 2 + 1, listed);

	EXPECT_EQ(1, goblin()._itemObject[0]);
	EXPECT_EQ(-1, goblin()._itemObject[1]);
	EXPECT_EQ(Gob::Goblin::kItemNotSet, goblin()._itemObject[3]);
	EXPECT_FALSE(goblin()._sounds[0].empty());
	EXPECT_TRUE(goblin()._sounds[1].empty());
	EXPECT_FALSE(goblin()._sounds[Gob::Goblin::kPickUpSound].empty());

	// Loading the room again replaces everything.
	goblin().loadObjects("room.dat");
	EXPECT_EQ(4, goblin()._goblinCount);
	goblin().freeAllObjects();
	EXPECT_EQ(nullptr, goblin()._goblins[0]);
	EXPECT_EQ(nullptr, goblin()._objectList);
}

// With more than ten objects the data's object 10 gives way to the game's
// own, which the loader has placed already: it is listed once and stays
// hidden and looping.
TEST_F(GobGoblinTest, MoreThanTenObjectsListTheGamesOwnObjectTenOnce) {
	MapFile m = room();
	m.objects.resize(12, m.objects[0]);
	writeRoom(m);
	goblin().loadObjects("room.dat");
	ASSERT_EQ(12, goblin()._objectCount);
	Gob::Goblin::GobObject *fixed = goblin()._objects[10];
	ASSERT_NE(nullptr, fixed);
	int listed = 0, fixedListed = 0;
	for (Gob::Util::ListNode *n = goblin()._objectList->pHead; n; n = n->pNext) {
		listed++;
		fixedListed += n->pData == fixed;
	}
	EXPECT_EQ(4 + 12, listed);
	EXPECT_EQ(1, fixedListed);
	EXPECT_EQ(Gob::Goblin::kKindHidden, fixed->kind);
	EXPECT_EQ(1, fixed->loops);
	EXPECT_EQ(1, goblin()._objects[11]->needsRedraw);
	goblin().freeAllObjects();
}

TEST_F(GobGoblinTest, MapDataWithoutItsMapLoadsTheGoblinsAndRefusesToPlaceThem) {
	MapFile m = room();
	m.soundNames.clear();
	writeRoom(m, false);
	goblin().loadObjects("room.dat");
	EXPECT_FALSE(map()._mapLoaded);
	EXPECT_EQ(4, goblin()._goblinCount);
	EXPECT_EQ(2, goblin()._goblins[2]->stateTable[0][0]->layer);
	// No names: only the pick-up sound.
	EXPECT_TRUE(goblin()._sounds[0].empty());
	EXPECT_FALSE(goblin()._sounds[Gob::Goblin::kPickUpSound].empty());
	EXPECT_DEATH(map().loadMapsInitGobs(), "Loading .pas/.pos files is not supported!");
}

TEST_F(GobGoblinTest, DamagedMapDataWarnsAndLoadsWhatIsThere) {
	struct Case {
		const char *what;
		std::function<void(MapFile &)> damage;
		size_t cut;
		const char *warning;
		int16 goblins, objects;
	} cases[] = {
		{ "five goblins", [](MapFile &m) { m.goblins.push_back(m.goblins[0]); }, 0, "5 goblins, at most 4", 4, 2 },
		{ "21 objects", [](MapFile &m) { m.objects.resize(21, m.objects[0]); }, 0, "21 objects, at most 20", 4, 20 },
		{ "21 items", [](MapFile &m) { m.itemObjects.resize(21, 2); }, 0, "21 items, at most 20", 4, 2 },
		{ "a goblin count past the data", [](MapFile &m) { m.goblinCountField = 4000; }, 0, "ends early", 4, 0 },
		{ "cut in the objects", [](MapFile &) {}, 2000, "ends early", 4, 2 },
		{ "cut in the map", [](MapFile &) {}, 5000, "ends early", 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MapFile m = room();
		c.damage(m);
		writeRoom(m);
		if (c.cut) {
			Bytes avo = writeMap(m);
			avo.resize(avo.size() > c.cut ? avo.size() - c.cut : 10);
			if (c.cut == 5000)
				avo.resize(1000);
			_rig.game->writeFile("room.avo", avo);
		}
		const std::string w = warningsOf([&] { goblin().loadObjects("room.dat"); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
		EXPECT_EQ(c.goblins, goblin()._goblinCount);
		if (c.cut == 0 || c.cut == 2000) {
			EXPECT_EQ(c.objects, goblin()._objectCount);
		}
		goblin().freeAllObjects();
	}
}

// Goblins over a loaded animation: layer 0 has three frames of a 2x2
// square of colour 9, moving 4 to the right a cycle; layer 1 one frame.
class GobGoblinDrawTest : public GobGoblinTest {
protected:
	void SetUp() override {
		GobGoblinTest::SetUp();
		_rig.startDrawing();
		// Room for the goblins' variables, up to 114.
		_rig.giveVariables(4 * 120);
		Gob::Draw &d = *_rig.engine->_draw;

		runScript({});
		_rig.engine->_video->fillRect(d._backSurface, 0, 0, 319, 199, 0);

		MapFile m;
		for (int i = 0; i < 4; i++)
			m.goblins.push_back(record((int16)(40 * i + 20), 50,
			                           { stateEntry(0, 0, 0, 0), stateEntry(1, 0, 0, 1), stateEntry(18, 0, 0, 1),
			                             stateEntry(19, 0, 0, 1), stateEntry(21, 0, 0, 1) }));
		m.goblins[0].borrowedGoblin = 3;
		m.objects = { record(200, 150, { stateEntry(0, 0, 0, 1) }), record(250, 150, { stateEntry(0, 0, 0, 1) }) };
		writeRoom(m);
		goblin().loadObjects("room.dat");
	}
	void TearDown() override { goblin().freeAllObjects(); }

	// Starts the goblin on its own state 0 with state 1 of its lender's
	// table queued, and animates until that borrowed state is entered.
	void endOnBorrowedState(Gob::Goblin::GobObject *g) {
		g->state = 0;
		g->stateTable = g->ownStateTable;
		g->frame = 0;
		g->animated = 1;
		g->loops = 0;
		g->nextState = -1;
		g->queuedState = 41;
		for (int i = 0; i < 3; i++)
			goblin().animateObjects();
	}

	// Runs the commands as the code of a TOT that first loads the animation
	// from its resources (a new TOT's resources replace the last one's).
	void runScript(std::vector<Bytes> commands) {
		_rig.engine->_scenery->freeAnim(0);
		commands.insert(commands.begin(), drawOp(16, { animDescription(0, { { 1, 2, 2, 0 } }, 2) }));
		AnimLayerDecl walk;
		walk.deltaX = 4;
		walk.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 } } };
		AnimLayerDecl stand;
		stand.frames = { { { 1, 0, 0, 0 } } };
		AnimLayerDecl stride;
		stride.frames.assign(6, { { 1, 0, 0, 0 } });
		AnimLayerDecl act;
		act.frames.assign(12, { { 1, 0, 0, 0 } });
		TotFile tot;
		tot.resources = { { rawSprite(Bytes(4, 9)), 2, 2 }, { pieceTable({ { 0, 1, 0, 1 } }) },
		                  { animResource({ walk, stand, stride, act }) } };
		tot.script = block(commands);
		_rig.game->writeFile("scene.tot", writeTot(tot));
		Gob::Game &game = *_rig.engine->_game;
		strcpy(game._totName, "scene.tot");
		ASSERT_GT(game.readTotFile("scene.tot"), 0);
		game.loadTotTables();
		_rig.engine->_global->_scriptPtr = game._totData + totScriptOffset();
		_rig.engine->_inter->initControlVars(1);
		_rig.engine->_inter->callSub(Gob::Inter::kBlockSubroutine);
	}

	// Four goblins whose 40 states are all a six-frame stride.
	void loadWalkers() {
		MapFile m;
		GoblinRecord walker = record(0, 0, {});
		walker.borrowedGoblin = 3;
		for (int row = 0; row < 40; row++)
			walker.states.push_back(stateEntry(row, 0, 0, 2));
		for (int i = 0; i < 4; i++)
			m.goblins.push_back(walker);
		writeRoom(m);
		goblin().loadObjects("room.dat");
	}

	byte at(int x, int y) {
		const Gob::SurfaceDesc *back = _rig.engine->_draw->_backSurface;
		return back->_vidMem[y * back->_width + x];
	}
};

TEST_F(GobGoblinDrawTest, AnAnimationEndsIntoItsNextOrQueuedStateOrHoldsItsLastFrame) {
	struct Case {
		const char *what;
		int16 nextState, queuedState;
		byte loops;
		int16 state, frame;
		byte needsRedraw;
		bool borrowed;
	} cases[] = {
		{ "held", -1, -1, 0, 0, 2, 0, false },
		{ "looping", -1, -1, 1, 0, 0, 1, false },
		{ "the next state", 1, -1, 0, 1, 0, 1, false },
		{ "a queued state first", 0, 1, 0, 1, 0, 1, false },
		{ "a borrowed state", -1, 41, 0, 1, 0, 1, true },
		{ "a state without an entry", 7, -1, 0, 0, 0, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Gob::Goblin::GobObject *g = goblin()._goblins[0];
		g->state = 0;
		g->stateTable = g->ownStateTable;
		g->frame = 0;
		g->x = 20;
		g->animated = 1;
		g->nextState = c.nextState;
		g->queuedState = c.queuedState;
		g->loops = c.loops;
		g->needsRedraw = 1;
		testing::internal::CaptureStderr();
		for (int i = 0; i < 3; i++)
			goblin().animateObjects();
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.state, g->state);
		EXPECT_EQ(c.frame, g->frame);
		EXPECT_EQ(c.needsRedraw, g->needsRedraw);
		EXPECT_EQ(24, g->x); // one cycle's move
		EXPECT_EQ(c.borrowed, g->stateTable == goblin()._goblins[3]->ownStateTable);
		EXPECT_EQ(-1, g->queuedState);
	}
	// A frozen goblin waits; one of tick period 3 steps every second call
	// (its count starts again at 1).
	Gob::Goblin::GobObject *g = goblin()._goblins[1];
	g->animated = 1;
	g->tickPeriod = 3;
	g->tickCount = 1;
	goblin().animateObjects();
	EXPECT_EQ(0, g->frame);
	goblin().animateObjects();
	EXPECT_EQ(1, g->frame);
	g->frozen = 1;
	goblin().animateObjects();
	goblin().animateObjects();
	EXPECT_EQ(1, g->frame);
}

// A goblin that ended on a borrowed state and is then given a next state
// beyond the rows of its own table stays where it is: there is no such row
// to read. Run apart, since reading past the table may end the process.
TEST_F(GobGoblinDrawTest, ANextStateBeyondItsOwnTableIsRefusedAfterABorrowedState) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_EXIT(
	    {
		    Gob::Goblin::GobObject *g = goblin()._goblins[0];
		    testing::internal::CaptureStderr();
		    endOnBorrowedState(g);
		    if (g->stateTable != goblin()._goblins[3]->ownStateTable || g->state != 1)
			    exit(2);
		    g->nextState = 40;
		    for (int i = 0; i < 3; i++)
			    goblin().animateObjects();
		    testing::internal::GetCapturedStderr();
		    exit(g->state == 1 && g->stateTable == goblin()._goblins[3]->ownStateTable ? 0 : 3);
	    },
	    ::testing::ExitedWithCode(0), "");
}

// Goblin 3 carries the library's rows 40-69 in its own table: a next state
// among them is entered even while its last state came from a 40-row table.
TEST_F(GobGoblinDrawTest, TheLibraryGoblinEntersItsOwnUpperRowsAfterABorrowedState) {
	Gob::Goblin::GobObject *g = goblin()._goblins[3];
	g->borrowedGoblin = 0;
	endOnBorrowedState(g);
	ASSERT_EQ(goblin()._goblins[0]->ownStateTable, g->stateTable);
	ASSERT_EQ(1, g->state);
	g->nextState = 45;
	const std::string w = warningsOf([&] {
		for (int i = 0; i < 3; i++)
			goblin().animateObjects();
	});
	EXPECT_EQ(g->ownStateTable, g->stateTable);
	EXPECT_EQ(45, g->state);
	EXPECT_EQ(9, g->animation);
	EXPECT_EQ(std::string::npos, w.find("no state")) << w;
}

TEST_F(GobGoblinDrawTest, GoblinsAreDrawnInOrderAndAPickedUpOneIsErasedOnce) {
	goblin().drawObjects();
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		const Gob::Goblin::GobObject *g = goblin()._goblins[i];
		EXPECT_EQ(9, at(g->x, g->y));
		EXPECT_EQ(9, at(g->x + 1, g->y + 1));
		EXPECT_EQ(g->x, g->left);
		EXPECT_EQ(g->x + 1, g->right);
		EXPECT_EQ(g->y + 1, g->bottom);
	}
	// The hidden object 10 (of a lower order) first; the current goblin
	// after the others of its order and bottom.
	std::vector<Gob::Goblin::GobObject *> order;
	for (Gob::Util::ListNode *n = goblin()._objectList->pHead; n; n = n->pNext)
		order.push_back((Gob::Goblin::GobObject *)n->pData);
	ASSERT_EQ(7u, order.size());
	EXPECT_EQ(goblin()._objects[10], order.front());
	const auto at = [&](const Gob::Goblin::GobObject *o) { return std::find(order.begin(), order.end(), o) - order.begin(); };
	for (int i = 1; i < 4; i++)
		EXPECT_LT(at(goblin()._goblins[i]), at(goblin()._goblins[0]));
	// The objects lie lower: drawn after the goblins.
	EXPECT_GT(at(goblin()._objects[0]), at(goblin()._goblins[0]));

	Gob::Goblin::GobObject *picked = goblin()._goblins[2];
	picked->kind = Gob::Goblin::kKindPickedUp;
	goblin().drawObjects();
	EXPECT_EQ(Gob::Goblin::kKindHidden, picked->kind);
	EXPECT_EQ(0, picked->left);
	EXPECT_EQ(0, picked->bottom);
	goblin().drawObjects();
	EXPECT_EQ(Gob::Goblin::kKindHidden, picked->kind);
	EXPECT_TRUE(goblin().objectsIntersect(goblin()._goblins[0], goblin()._goblins[0]));
	EXPECT_FALSE(goblin().objectsIntersect(goblin()._goblins[0], picked));
	EXPECT_FALSE(goblin().objectsIntersect(goblin()._goblins[0], goblin()._goblins[1]));
}

TEST_F(GobGoblinDrawTest, GoblinCallsSetAndGetTheRecordsFields) {
	struct Case {
		const char *what;
		std::vector<Bytes> calls;
		int32 result;
	} cases[] = {
		{ "an object's state", { goblinCall(1, { 1, 7 }), goblinCall(21, { 1 }) }, 7 },
		{ "a goblin's frame", { goblinCall(92, { 2, 5 }), goblinCall(112, { 2 }) }, 5 },
		{ "an order below zero", { goblinCall(5, { 0, -2 }), goblinCall(25, { 0 }) }, -2 },
		{ "a kind", { goblinCall(8, { 0, 3 }), goblinCall(28, { 0 }) }, 3 },
		{ "the last frame of a goblin's state", { goblinCall(122, { 0 }) }, 2 },
		{ "the last frame of an object's state", { goblinCall(32, { 0 }) }, 0 },
		{ "a goblin's x", { goblinCall(102, { 1, 77 }), goblinCall(123, { 1 }) }, 77 },
		{ "the pocket's item", { goblinCall(200, { 9 }), goblinCall(202, {}) }, 9 },
		{ "intersecting goblins", { goblinCall(604, { 0, 0 }) }, 1 },
		{ "goblins apart", { goblinCall(604, { 0, 1 }) }, 0 },
		// No record: nothing happens, the first call's result stays.
		{ "a missing object", { goblinCall(21, { 1 }), goblinCall(21, { 25 }) }, 7 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		goblin().drawObjects();
		_rig.engine->_inter->writeVariable(59, 12345);
		testing::internal::CaptureStderr();
		runScript(c.calls);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.result, (int32)_rig.engine->_inter->variable(59));
	}
	// Kind 0 marks the record for a redraw; other kinds do not.
	Gob::Goblin::GobObject *object = goblin()._objects[0];
	object->needsRedraw = 0;
	runScript({ goblinCall(8, { 0, 1 }) });
	EXPECT_EQ(0, object->needsRedraw);
	runScript({ goblinCall(8, { 0, 0 }) });
	EXPECT_EQ(1, object->needsRedraw);

	// The object the scripts act on has its fields in variables 82 to 103
	// too: a setter writes both, without size tags; other objects only
	// their record.
	goblin()._actionObject = goblin()._objects[1];
	Gob::Inter &inter = *_rig.engine->_inter;
	const struct {
		int16 number, value;
		int variable;
	} bound[] = {
		{ 1, 4, 82 }, { 2, 3, 83 }, { 4, 6, 84 }, { 3, 5, 85 }, { 12, 140, 86 }, { 13, -20, 87 },
		{ 14, 1, 92 }, { 5, -3, 93 }, { 9, 1, 94 }, { 8, 2, 95 }, { 16, 4, 96 }, { 6, 9, 98 },
		{ 7, 6, 99 }, { 10, 1, 102 }, { 15, 33, 103 },
	};
	for (const auto &b : bound) {
		SCOPED_TRACE(b.number);
		inter.writeVar32Untagged(b.variable * 4, 0x5555);
		_rig.variableSizes[b.variable * 4] = 0;
		runScript({ goblinCall(b.number, { 0, (int16)(b.value + 1) }), goblinCall(b.number, { 1, b.value }) });
		EXPECT_EQ(b.value, (int32)inter.variable(b.variable));
		EXPECT_EQ(0, _rig.variableSizes[b.variable * 4]);
	}
	EXPECT_EQ(140, goblin()._objects[1]->x);
	EXPECT_EQ(141, goblin()._objects[0]->x);
	goblin()._actionObject = nullptr;

	// A number without an entry warns and skips its parameters.
	testing::internal::CaptureStderr();
	runScript({ goblinCall(11, { 1, 2, 3 }), goblinCall(202, {}) });
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("unimplemented opcodeGoblin: 11"));
	EXPECT_EQ(9, (int32)_rig.engine->_inter->variable(59));

	// Object 10 placed by two variables; the target flag from a third.
	_rig.engine->_inter->writeVariable(30, 150);
	_rig.engine->_inter->writeVariable(31, 90);
	_rig.engine->_inter->writeVariable(32, 7);
	runScript({ goblinCall(1015, { 30, 31 }), goblinCall(1011, { 32 }) });
	EXPECT_EQ(150, goblin()._objects[10]->x);
	EXPECT_EQ(90, goblin()._objects[10]->y);
	EXPECT_EQ(1, goblin()._atTarget);

	// The world goes and comes back from the map data named in the variables.
	runScript({ goblinCall(1001, {}) });
	EXPECT_EQ(nullptr, goblin()._goblins[0]);
	EXPECT_EQ(nullptr, goblin()._objectList);
	strcpy((char *)_rig.variables.data() + 4 * 50, "room.dat");
	runScript({ goblinCall(1000, { 50 }), goblinCall(1002, {}), goblinCall(1003, {}) });
	ASSERT_NE(nullptr, goblin()._goblins[3]);
	EXPECT_EQ(4, goblin()._goblinCount);
	EXPECT_EQ(2, goblin()._objectCount);
}

// The steered goblin and the object acted on go to the scripts' variables
// and back: a script that sets the kind variable hides the goblin, and the
// object is redrawn when its kind, or the state of a shown one, changed.
TEST_F(GobGoblinDrawTest, TheBoundVariablesCarryTheRecordsToTheScriptsAndBack) {
	Gob::Goblin &gob = goblin();
	Gob::Inter &inter = *_rig.engine->_inter;
	Gob::Goblin::GobObject *current = gob._goblins[gob._currentGoblin];
	Gob::Goblin::GobObject *action = gob._objects[1];
	gob._actionObject = action;
	current->y = -5;
	current->order = -3;
	current->tickPeriod = 200;
	gob._pocketObject = 4;
	gob.writeGoblinToVars(7, 9, 0);
	const struct {
		int variable;
		int32 value;
	} written[] = {
		{ 65, -5 },   // a word, sign-extended
		{ 71, -3 },   // the order, signed
		{ 74, 200 },  // a byte, unsigned
		{ 64, current->x }, { 82, action->state }, { 86, action->x },
		{ 107, 0 }, { 108, 7 }, { 109, 9 }, { 114, 4 },
		{ 110, 2 },   // the last of the walk's three frames
		{ 105, 0 },   // the object stands on a single frame
	};
	for (const auto &w : written) {
		SCOPED_TRACE(w.variable);
		EXPECT_EQ(w.value, (int32)inter.variable(w.variable));
	}

	inter.writeVariable(73, Gob::Goblin::kKindHidden);
	inter.writeVariable(64, 160);
	inter.writeVariable(65, 100);
	inter.writeVariable(114, -1);
	gob.readGoblinFromVars();
	EXPECT_EQ(Gob::Goblin::kKindHidden, current->kind);
	EXPECT_EQ(160, current->x);
	EXPECT_EQ(100, current->y);
	EXPECT_EQ(-1, gob._pocketObject);
	EXPECT_EQ(-3, current->order);
	current->needsRedraw = 1;
	goblin().drawObjects();
	EXPECT_EQ(0, current->needsRedraw);
	EXPECT_EQ(0, at(160, 100));

	struct Case {
		const char *what;
		byte kind, newKind;
		int16 newState;
		byte needsRedraw;
	} cases[] = {
		{ "nothing changed", 0, 0, 0, 0 },
		{ "shown, another state", 0, 0, 5, 1 },
		{ "hidden, another state", 1, 1, 5, 0 },
		{ "hidden", 0, 1, 0, 1 },
		{ "shown again", 1, 0, 0, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		action->kind = c.kind;
		action->state = 0;
		gob.writeGoblinToVars(0, 0, 0);
		action->needsRedraw = 0;
		inter.writeVariable(82 + 13, c.newKind);
		inter.writeVariable(82, c.newState);
		gob.readGoblinFromVars();
		EXPECT_EQ(c.newKind, action->kind);
		EXPECT_EQ(c.newState, action->state);
		EXPECT_EQ(c.needsRedraw, action->needsRedraw);
	}
	gob._actionObject = nullptr;
}

TEST_F(GobGoblinDrawTest, GoblinCallsOfTheCellsThePocketAndTheIdleCountdown) {
	Gob::Goblin &g = goblin();
	Gob::Inter &inter = *_rig.engine->_inter;
	g._cells[1][0] = 7;
	g._cells[1][1] = 9;
	struct Case {
		const char *what;
		std::vector<Bytes> calls;
		int32 result;
	} cases[] = {
		{ "half a cell x", { goblinCall(52, { 1 }) }, 3 },
		{ "half a cell y", { goblinCall(53, { 1 }) }, 4 },
		{ "a cell x", { goblinCall(502, { 1 }) }, 7 },
		{ "a cell y", { goblinCall(503, { 1 }) }, 9 },
		{ "the pocket's object", { goblinCall(201, { 1 }), goblinCall(203, {}) }, 1 },
		{ "an object over a goblin", { goblinCall(603, { 0, 0 }) }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		inter.writeVariable(59, 12345);
		runScript(c.calls);
		EXPECT_EQ(c.result, (int32)inter.variable(59));
	}

	// A goblin setter (91 to 106) reaches the field of its record; one of a
	// goblin that does not exist does nothing.
	testing::internal::CaptureStderr();
	runScript({ goblinCall(105, { 1, 33 }), goblinCall(106, { 1, 6 }), goblinCall(105, { 7, 6 }),
	            goblinCall(152, { 1, 0x1234 }),
	            goblinCall(602, { 2 }), goblinCall(204, { 3, 11, 12, 4 }), goblinCall(605, { 39, 1, 2, 0 }),
	            goblinCall(600, {}) });
	const std::string w = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, w.find("no goblin 7")) << w;
	EXPECT_EQ(33, g._goblins[1]->idleTime);
	EXPECT_EQ(6, g._goblins[1]->tickPeriod);
	EXPECT_EQ(0x34, g._objects[1]->loops);
	EXPECT_EQ(0, g._goblins[2]->visible);
	const Gob::Map &map = *_rig.engine->_map;
	EXPECT_EQ(11, map._itemPlaces[3].x);
	EXPECT_EQ(12, map._itemPlaces[3].y);
	EXPECT_EQ(4, map._itemPlaces[3].facing);
	EXPECT_EQ(1, map._itemPlaces[39].x);
	EXPECT_EQ(0, g._pathState);
	runScript({ goblinCall(601, { 2 }) });
	EXPECT_EQ(1, g._goblins[2]->visible);

	// The idle countdown: down by one, and past 0 on the state's last frame
	// a new wait of 50 to 149 with the state from its start.
	Gob::Goblin::GobObject *object = g._objects[0];
	object->idleTime = 5;
	runScript({ goblinCall(500, { 0 }) });
	EXPECT_EQ(4, object->idleTime);
	object->idleTime = 0;
	object->frame = g.getObjectMaxFrame(object);
	object->needsRedraw = 0;
	runScript({ goblinCall(500, { 0 }) });
	EXPECT_GE(object->idleTime, 50);
	EXPECT_LT(object->idleTime, 150);
	EXPECT_EQ(0, object->frame);
	EXPECT_EQ(1, object->needsRedraw);
}

TEST_F(GobGoblinDrawTest, ItemsArePlacedOnTheGridWithAPlaceBesideThem) {
	Gob::Map &m = map();
	struct Case {
		const char *what;
		int16 x, y, item;
		std::vector<std::pair<int, int>> walkable;
		std::vector<std::pair<int, int>> cells;  // holding the item
		int placeX, placeY, facing;              // -1: no place set
	} cases[] = {
		{ "the right edge, the top row", 25, 0, 5, { { 23, 0 }, { 24, 0 } }, { { 25, 0 } }, 23, 0, 4 },
		{ "a block of four", 10, 5, 6, { { 12, 5 } }, { { 10, 5 }, { 11, 5 }, { 10, 4 }, { 11, 4 } }, 12, 5, 0 },
		{ "the cell beside", 10, 5, 7, { { 9, 5 } }, { { 10, 5 } }, 9, 5, 4 },
		{ "nowhere to stand", 10, 5, 8, {}, { { 11, 4 } }, -1, -1, 0 },
		{ "an item without a place", 10, 5, 25, { { 12, 5 } }, { { 10, 4 } }, -1, -1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (int y = 0; y < m._height; y++)
			for (int x = 0; x < m._width; x++) {
				m.setPass(x, y, 0);
				m._itemGrid[y][x] = 0;
			}
		for (const auto &w : c.walkable)
			m.setPass(w.first, w.second, 1);
		if (c.item < Gob::Goblin::kItems)
			m._itemPlaces[c.item] = { -1, -1, 0 };
		runScript({ goblinCall(40, { c.x, c.y, c.item }), goblinCall(41, { c.x, c.y }) });
		EXPECT_EQ(c.item, (int32)_rig.engine->_inter->variable(59));
		for (const auto &cell : c.cells)
			EXPECT_EQ(c.item << 8, m._itemGrid[cell.second][cell.first]) << cell.first << "," << cell.second;
		if (c.item < Gob::Goblin::kItems) {
			EXPECT_EQ(c.placeX, m._itemPlaces[c.item].x);
			EXPECT_EQ(c.placeY, m._itemPlaces[c.item].y);
			if (c.placeX != -1) {
				EXPECT_EQ(c.facing, m._itemPlaces[c.item].facing);
			}
		}
	}
	// A second item on a block taken goes to the low bytes; a cell
	// answers with its high byte when it has one.
	runScript({ goblinCall(40, { 10, 5, 3 }) });
	EXPECT_EQ(0x1903, m._itemGrid[5][10]);
	EXPECT_EQ(0x1903, m._itemGrid[4][11]);
	runScript({ goblinCall(41, { 11, 5 }) });
	EXPECT_EQ(25, (int32)_rig.engine->_inter->variable(59));
	m._itemGrid[0][0] = 0x0005;
	runScript({ goblinCall(41, { 0, 0 }) });
	EXPECT_EQ(5, (int32)_rig.engine->_inter->variable(59));
	// Placing an item again takes it off where it was.
	runScript({ goblinCall(40, { 20, 20, 25 }) });
	EXPECT_EQ(0x0003, m._itemGrid[5][10]);
}

TEST_F(GobGoblinDrawTest, GoblinsArePlacedOnTheirCellsAndTheCurrentOneIsInTheVariables) {
	Gob::Inter &inter = *_rig.engine->_inter;
	// A goblin's feet stand on the bottom of its cell: 12 x 6 pixels a cell,
	// the frame 2 pixels high.
	runScript({ goblinCall(250, { 0, 3, 4 }), goblinCall(50, { 1, 3, 4 }) });
	const Gob::Goblin::GobObject *g0 = goblin()._goblins[0], *g1 = goblin()._goblins[1];
	EXPECT_EQ(3, goblin()._cells[0][0]);
	EXPECT_EQ(4, goblin()._cells[0][1]);
	EXPECT_EQ(36, g0->x);
	EXPECT_EQ(4 * 6 + 6 - 1, g0->y);
	EXPECT_EQ(21, g0->state);
	EXPECT_EQ(36u, inter.variable(60 + 4));
	EXPECT_EQ(18u, inter.variable(60));
	EXPECT_EQ(3, goblin()._clickX);
	EXPECT_EQ(6, goblin()._cells[1][0]);
	EXPECT_EQ(8, goblin()._cells[1][1]);
	EXPECT_EQ(72, g1->x);
	EXPECT_EQ(36u, inter.variable(60 + 4)); // goblin 1 is not the current one

	// A state started in place takes its layer's position.
	runScript({ goblinCall(251, { 0, 1 }) });
	EXPECT_EQ(1, g0->state);
	EXPECT_EQ(0, g0->x);
	EXPECT_EQ(1u, inter.variable(60));

	// The variables written and read back: a kind of 1 hides the goblin at
	// the next drawing; a changed state of the action object redraws it.
	goblin()._actionObject = goblin()._objects[0];
	goblin().writeGoblinToVars(5, 6, 0);
	EXPECT_EQ(5u, inter.variable(108));
	EXPECT_EQ(6u, inter.variable(109));
	EXPECT_EQ((uint32)goblin()._pocketObject, inter.variable(114));
	EXPECT_EQ(0u, inter.variable(60 + 13));
	inter.writeVariable(60 + 13, 1);
	inter.writeVariable(60 + 11, (uint32)-3);
	inter.writeVariable(82, 4);
	goblin()._objects[0]->needsRedraw = 0;
	runScript({ goblinCall(1008, {}) });
	EXPECT_EQ(Gob::Goblin::kKindHidden, g0->kind);
	EXPECT_EQ(-3, g0->order);
	EXPECT_EQ(4, goblin()._objects[0]->state);
	EXPECT_EQ(1, goblin()._objects[0]->needsRedraw);
	goblin().drawObjects();
	EXPECT_EQ(0, g0->needsRedraw);
}

TEST_F(GobGoblinDrawTest, GoblinCallsPlaceOrStartAGoblinTreatItemsAndHandControlBackToGoblinZero) {
	Gob::Inter &inter = *_rig.engine->_inter;
	Gob::Goblin &gob = goblin();
	Gob::Goblin::GobObject *g0 = gob._goblins[0], *g1 = gob._goblins[1];
	// Placed on a cell, waiting, the item handling back on; the current
	// goblin's variables get the placed one's position whoever it is.
	gob._pickingOff = 1;
	runScript({ goblinCall(150, { 1, 3, 4 }) });
	EXPECT_EQ(3, gob._cells[1][0]);
	EXPECT_EQ(4, gob._cells[1][1]);
	EXPECT_EQ(21, g1->state);
	EXPECT_EQ(36, g1->x);
	EXPECT_EQ(3, map()._goblinX);
	EXPECT_EQ(4, gob._clickY);
	EXPECT_EQ(36u, inter.variable(60 + 4));
	EXPECT_EQ(21u, inter.variable(60 + 3));
	EXPECT_EQ((uint32)-1, inter.variable(60 + 2));
	EXPECT_EQ(0, gob._pickingOff);
	// A state in place: its layer's position, its last frame, and the item
	// handling off.
	runScript({ goblinCall(150, { 0, 0, 0 }) });
	EXPECT_EQ(0, g0->state);
	EXPECT_EQ(0, g0->queuedState);
	EXPECT_EQ(0, g0->x);
	EXPECT_EQ(2u, inter.variable(110));
	EXPECT_EQ(1, gob._pickingOff);

	// The item call: another goblin at its target hands over its item, or
	// nothing when the flag variable asks for a use.
	gob._currentGoblin = 1;
	gob._itemObject[2] = 0;
	gob._actionItem = 2;
	inter.writeVariable(40, 4);
	inter.writeVariable(42, 0);
	gob._atTarget = 1;
	runScript({ goblinCall(1009, { 40, 41, 42 }) });
	EXPECT_EQ(2u, inter.variable(41));
	EXPECT_EQ(gob._objects[0], gob._actionObject);
	EXPECT_EQ(0, gob._atTarget);
	inter.writeVariable(42, 1);
	runScript({ goblinCall(1009, { 40, 41, 42 }) });
	EXPECT_EQ(0u, inter.variable(41));

	// Control back to goblin 0, which finishes the drop it was playing:
	// at frame 10 of state 10 the carried object lies at its feet, 14
	// pixels to their right as it faces right.
	Gob::Goblin::GobState *act = new Gob::Goblin::GobState();
	memset(act, 0, sizeof(*act));
	act->layer = 2;
	g0->ownStateTable[10][0] = act;
	g0->stateTable = g0->ownStateTable;
	g0->state = 10;
	g0->frame = 10;
	g0->facing = 4;
	g0->order = 6;
	gob._cells[0][0] = 5;
	gob._cells[0][1] = 7;
	gob._pocketObject = 0;
	gob._pocketItem = 4;
	Gob::Goblin::GobObject *carried = gob._objects[0];
	carried->kind = Gob::Goblin::kKindHidden;
	// Measured by the first entry of its state, whatever column it drew.
	carried->stateVariant = 1;
	runScript({ goblinCall(2005, {}) });
	EXPECT_EQ(0, gob._currentGoblin);
	EXPECT_EQ(0u, inter.variable(106));
	EXPECT_EQ(1, g1->animated);
	EXPECT_EQ(21, g1->state);
	EXPECT_EQ(0, g0->animated);
	EXPECT_EQ(5, gob._targetX);
	EXPECT_EQ(7, map()._destY);
	EXPECT_EQ(-1, gob._pocketObject);
	EXPECT_EQ(-1, gob._pocketItem);
	EXPECT_EQ(Gob::Goblin::kKindShown, carried->kind);
	EXPECT_EQ(6, carried->order);
	EXPECT_EQ(5 * 12 + 14, carried->x);
	EXPECT_EQ(7 * 6 + 4, carried->y);
	// Nothing carried: goblin 0 already current, nothing changes.
	carried->x = 1;
	runScript({ goblinCall(2005, {}) });
	EXPECT_EQ(1, carried->x);
}

TEST_F(GobGoblinDrawTest, SwitchingGoblinsSkipsHiddenOnesAndNotOnALadder) {
	struct Case {
		const char *what;
		int16 n;
		int8 passHere;
		int hidden;  // a goblin of kind 1, -1 none
		int16 current;
	} cases[] = {
		{ "to the next", 0, 1, -1, 1 },
		{ "to goblin 3", 3, 1, -1, 2 },
		{ "the next hidden: the one after", 0, 1, 1, 2 },
		{ "to a hidden goblin", 2, 1, 1, 0 },
		{ "on a ladder", 0, 3, -1, 0 },
		{ "on goblin 1's ladder", 0, 6, -1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		goblin()._currentGoblin = 0;
		for (int i = 0; i < 3; i++) {
			goblin()._goblins[i]->kind = i == c.hidden ? Gob::Goblin::kKindHidden : Gob::Goblin::kKindShown;
			goblin()._goblins[i]->state = 21;
			goblin()._goblins[i]->frame = 0;
			goblin()._cells[i][0] = (byte)(2 * i);
			goblin()._cells[i][1] = 5;
		}
		map()._goblinX = 7;
		map()._goblinY = 9;
		map().setPass(7, 9, c.passHere);
		goblin().switchGoblin(c.n);
		EXPECT_EQ(c.current, goblin()._currentGoblin);
		if (c.current != 0) {
			EXPECT_EQ(7, goblin()._cells[0][0]); // where the last one stood
			EXPECT_EQ(1, goblin()._goblins[0]->animated);
			EXPECT_EQ(0, goblin()._goblins[c.current]->animated);
			EXPECT_EQ(19, goblin()._goblins[c.current]->state);
			EXPECT_EQ(2 * c.current, map()._goblinX);
			EXPECT_EQ((uint32)c.current, _rig.engine->_inter->variable(106));
		}
	}
}

// The current goblin sent to a cell: every state a six-frame stride, the
// goblin moving a cell at its third frame.
TEST_F(GobGoblinDrawTest, AClickWalksTheGoblinToTheCellAroundObstaclesAndUpLadders) {
	loadWalkers();
	struct Case {
		const char *what;
		std::vector<std::string> rows;  // '#' blocked, '.' floor, 'H' ladder
		int16 startX, startY, targetX, targetY;
		std::vector<int16> states;       // the walking states taken, in order
		std::vector<Gob::Map::WayPoint> wayPoints;
		int who = 0;
	} cases[] = {
		{ "along the floor", { "......" }, 0, 0, 3, 0, { 4 }, {} },
		// Straight on, the pillar stops the walk: the way points lead over it.
		{ "round a pillar", { "......", "..#...", "......" }, 0, 1, 4, 1, { 3, 4, 5, 4 }, { { 1, 0, 0 }, { 3, 0, 0 } } },
		{ "round a pillar without way points", { "......", "..#...", "......" }, 0, 1, 4, 1, {}, {} },
		{ "up a ladder", { ".H.", ".H.", ".H." }, 1, 2, 1, 0, { 8 }, {} },
		// Goblin 1's ladder: the others stop before it, goblin 1 climbs.
		{ "goblin 0 before goblin 1's ladder", { ".G.", ".G.", "..." }, 1, 2, 1, 0, {}, {}, 0 },
		{ "goblin 0 before goblin 1's ladder on a diagonal", { "...", ".G.", "..." }, 0, 2, 2, 0, {}, {}, 0 },
		// At the top its climb, forced from the cell below, ends at the map's
		// edge.
		{ "goblin 1 up its ladder", { ".G.", ".G.", ".G." }, 1, 2, 1, 0, { 28 }, {}, 1 },
		{ "turning round to the left", { "......" }, 4, 0, 1, 0, { 16, 0 }, {} },
		// The click in the middle of a blocked cell: the floor on the right
		// is 6 pixels away, the one on the left 7.
		{ "to the nearest floor of a blocked cell", { "...#.." }, 5, 0, 3, 0, { 16, 0 }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Gob::Map &mp = map();
		for (int y = 0; y < mp._height; y++)
			for (int x = 0; x < mp._width; x++)
				mp.setPass(x, y, 0);
		for (size_t y = 0; y < c.rows.size(); y++)
			for (size_t x = 0; x < c.rows[y].size(); x++)
				mp.setPass((int)x, (int)y,
				           c.rows[y][x] == '.' ? 1 : c.rows[y][x] == 'H' ? 3 : c.rows[y][x] == 'G' ? 6 : 0);
		for (int i = 0; i < Gob::Map::kWayPoints; i++)
			mp._wayPoints[i] = i < (int)c.wayPoints.size() ? c.wayPoints[i] : Gob::Map::WayPoint{ -1, -1, 0 };
		Gob::Goblin::GobObject *g = goblin()._goblins[c.who];
		goblin()._currentGoblin = (int16)c.who;
		goblin()._placedGoblin = 5;
		goblin()._cells[c.who][0] = (byte)c.startX;
		goblin()._cells[c.who][1] = (byte)c.startY;
		g->state = 18;
		g->nextState = 18;
		g->frame = 0;
		g->facing = 4;
		g->stateTable = g->ownStateTable;
		_rig.engine->_global->_interMouseX = (int16)(c.targetX * 12 + 6);
		_rig.engine->_global->_interMouseY = (int16)(c.targetY * 6 + 3);
		goblin().moveGoblinStep(g, 1, 0);
		std::vector<int16> states;
		goblin()._idleCounter = 0;
		for (int step = 0; step < 100; step++) {
			const bool walking = g->state < 18 || g->state == 28 || g->state == 29;
			if (walking && (states.empty() || states.back() != g->state))
				states.push_back(g->state);
			goblin().moveGoblinStep(g, 0, 0);
		}
		const bool stays = c.states.empty();
		const int16 endX = c.rows[0][c.targetX] == '#' ? (int16)(c.targetX + 1) : c.targetX;
		EXPECT_EQ(stays ? c.startX : endX, goblin()._cells[c.who][0]);
		EXPECT_EQ(stays ? c.startY : c.targetY, goblin()._cells[c.who][1]);
		EXPECT_EQ(c.states, states);
		EXPECT_EQ(0, goblin()._pathState);
		EXPECT_TRUE(g->state == 18 || g->state == 19 || g->state == 20) << g->state;
	}
}

// After the map is loaded the three goblins enter the states the scripts
// chose and stand with their feet in their cells; goblin 0 is steered.
TEST_F(GobGoblinDrawTest, LoadingTheMapStandsTheGoblinsInTheirCells) {
	const int16 next[3] = { 1, 18, 19 };
	const byte cells[3][2] = { { 2, 3 }, { 7, 10 }, { 20, 27 } };
	goblin()._currentGoblin = 2;
	goblin()._pathState = 3;
	for (int i = 0; i < 3; i++) {
		Gob::Goblin::GobObject *g = goblin()._goblins[i];
		g->nextState = next[i];
		g->x = (int16)(30 * i);
		g->y = (int16)(60 + 30 * i);  // feet 1 lower: order (y + 1) / 24 + 3
		goblin()._cells[i][0] = cells[i][0];
		goblin()._cells[i][1] = cells[i][1];
	}
	map().loadMapsInitGobs();
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		const Gob::Goblin::GobObject *g = goblin()._goblins[i];
		EXPECT_EQ(next[i], g->state);
		EXPECT_EQ(0, g->frame);
		// The 2x2 piece: its left on the cell's left, its bottom on the
		// cell's last row.
		EXPECT_EQ(cells[i][0] * 12, g->x);
		EXPECT_EQ((cells[i][1] + 1) * 6 - 1, g->y);
		EXPECT_EQ((61 + 30 * i) / 24 + 3, g->order);
		EXPECT_EQ(i == 0 ? 0 : 1, g->animated);
	}
	EXPECT_EQ(0, goblin()._currentGoblin);
	EXPECT_EQ(0, goblin()._pathState);
	EXPECT_EQ(2, goblin()._clickX);
	EXPECT_EQ(3, goblin()._clickY);
}

// A click on a blocked cell goes to the nearest open cell of its row or
// column, measured in pixels from the click; ties go left, right, down, up.
TEST_F(GobGoblinDrawTest, AClickOnABlockedCellTakesTheNearestOpenCell) {
	loadWalkers();
	struct Case {
		const char *what;
		std::vector<std::pair<int, int>> open;
		int16 pixelX, pixelY;  // in cell (5, 5)
		int16 cellX, cellY;
	} cases[] = {
		// Left 2 + 1 pixels away, down 6 - 3.
		{ "left before down at one distance", { { 4, 5 }, { 5, 6 } }, 62, 33, 4, 5 },
		// Right 12 - 8, down 6 - 2.
		{ "right before down at one distance", { { 6, 5 }, { 5, 6 } }, 68, 32, 6, 5 },
		// Down 6 - 0, up 6 + 0.
		{ "down before up at one distance", { { 5, 4 }, { 5, 6 } }, 65, 30, 5, 6 },
		// Left two cells: 12 + 0 + 1; up 6 + 5.
		{ "the nearer one", { { 3, 5 }, { 5, 4 } }, 60, 35, 5, 4 },
		{ "an open cell is kept", { { 5, 5 }, { 4, 5 } }, 65, 33, 5, 5 },
		{ "nothing open in the row or the column", { { 4, 4 } }, 65, 33, 5, 5 },
	};
	Gob::Goblin::GobObject *g = goblin()._goblins[0];
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (int y = 0; y < map()._height; y++)
			for (int x = 0; x < map()._width; x++)
				map().setPass(x, y, 0);
		for (const auto &cell : c.open)
			map().setPass(cell.first, cell.second, 1);
		goblin()._currentGoblin = 0;
		goblin()._placedGoblin = 0;
		goblin()._readyToAct = goblin()._atTarget = 0;
		g->state = 18;
		g->frame = 0;
		g->left = g->right = g->top = g->bottom = 0;
		_rig.engine->_global->_interMouseX = c.pixelX;
		_rig.engine->_global->_interMouseY = c.pixelY;
		goblin().moveGoblinStep(g, 1, 0);
		EXPECT_EQ(c.cellX, goblin()._clickX);
		EXPECT_EQ(c.cellY, goblin()._clickY);
	}
}

// A pick-up click on an item walks to the row of its place, then over the
// cells that hold the clicked item: toward the side the place faces, then
// down.
TEST_F(GobGoblinDrawTest, APickUpClickTargetsTheItemsCellsBesideItsPlace) {
	loadWalkers();
	struct Case {
		const char *what;
		std::vector<std::pair<int, int>> itemCells;  // item 3, in the low byte
		int16 clickedX, clickedY;
		int8 facing;
		int16 cellX, cellY;
	} cases[] = {
		// Place (6, 5): left and below hold item 3 as well.
		{ "over the item's area", { { 6, 4 }, { 6, 5 }, { 5, 5 }, { 5, 6 } }, 6, 4, 4, 5, 6 },
		{ "the other side", { { 6, 4 }, { 6, 5 }, { 7, 5 } }, 6, 4, 0, 7, 5 },
		// The place's row holds nothing in the clicked column: empty cells
		// beside it are not the item's.
		{ "no item in the place's row", { { 5, 4 }, { 6, 4 } }, 6, 4, 4, 6, 5 },
	};
	Gob::Goblin::GobObject *g = goblin()._goblins[0];
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (int y = 0; y < map()._height; y++)
			for (int x = 0; x < map()._width; x++) {
				map().setPass(x, y, 1);
				map()._itemGrid[y][x] = 0;
			}
		for (const auto &cell : c.itemCells)
			map()._itemGrid[cell.second][cell.first] = 3;
		map()._itemPlaces[3] = { 6, 5, c.facing };
		goblin()._currentGoblin = 0;
		goblin()._placedGoblin = 0;
		goblin()._readyToAct = goblin()._atTarget = 0;
		goblin()._cells[0][0] = 0;
		goblin()._cells[0][1] = 0;
		g->state = 18;
		g->frame = 0;
		g->left = g->right = g->top = g->bottom = 0;
		// The pick-up action aims 7 pixels right of and 12 below the mouse.
		_rig.engine->_global->_interMouseX = (int16)(c.clickedX * 12 - 7 + 2);
		_rig.engine->_global->_interMouseY = (int16)(c.clickedY * 6 - 12 + 1);
		goblin().moveGoblinStep(g, 1, 4);
		EXPECT_EQ(3, goblin()._actionItem);
		EXPECT_EQ(c.cellX, goblin()._clickX);
		EXPECT_EQ(c.cellY, goblin()._clickY);
		EXPECT_EQ(c.cellX, goblin()._targetX);
		EXPECT_EQ(c.cellY, goblin()._targetY);
	}
}

// Goblin 0's hands reach the item at frame 9 of its action: the pick-up
// sample sounds high when it puts something down, low when it takes.
TEST_F(GobGoblinDrawTest, TheHandsAtTheItemSoundByWhatGoblinZeroCarries) {
	loadWalkers();
	struct Case {
		const char *what;
		int16 pocketObject, state, frame;
		int16 frequency;  // of sample 14 afterwards; 8000 as loaded
	} cases[] = {
		{ "carrying nothing", -1, 10, 8, 5000 },
		{ "carrying an object", 1, 11, 8, 9000 },
		{ "not yet at frame 9", -1, 10, 7, 8000 },
		{ "not acting", -1, 4, 8, 8000 },
	};
	Gob::Goblin::GobObject *g = goblin()._goblins[0];
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		goblin()._sounds[Gob::Goblin::kPickUpSound].frequency = 8000;
		goblin()._currentGoblin = 0;
		goblin()._placedGoblin = 0;
		goblin()._pathState = 0;
		goblin()._pocketObject = c.pocketObject;
		g->stateTable = g->ownStateTable;
		g->state = c.state;
		g->frame = c.frame;
		goblin().moveGoblinStep(g, 0, 0);
		EXPECT_EQ(c.frequency, goblin()._sounds[Gob::Goblin::kPickUpSound].frequency);
		_rig.engine->_snd->stopSound(0);
	}
}

// Every 121st step, walking or not, all three goblins have their idle turn.
TEST_F(GobGoblinDrawTest, EveryHundredAndTwentyFirstStepGivesTheGoblinsTheirIdleTurn) {
	loadWalkers();
	goblin()._currentGoblin = 0;
	goblin()._placedGoblin = 0;
	goblin()._pathState = 0;
	auto freeze = [&]() {
		for (int i = 0; i < 3; i++) {
			goblin()._goblins[i]->frozen = 1;
			goblin()._goblins[i]->needsRedraw = 0;
		}
	};
	goblin()._idleCounter = 119;
	freeze();
	goblin().moveGoblinStep(goblin()._goblins[0], 0, 0);
	EXPECT_EQ(120, goblin()._idleCounter);
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(1, goblin()._goblins[i]->frozen) << i;
	goblin().moveGoblinStep(goblin()._goblins[0], 0, 0);
	EXPECT_EQ(0, goblin()._idleCounter);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(0, goblin()._goblins[i]->frozen) << i;
		EXPECT_EQ(1, goblin()._goblins[i]->needsRedraw) << i;
	}
}

// The climb queued for goblin 1 from the state it is about to take and the
// column of cells round it; where two checks match, the later one wins.
TEST_F(GobGoblinDrawTest, GoblinOnesClimbsAreQueuedFromTheCellsAboveAndBelow) {
	loadWalkers();
	struct Case {
		const char *what;
		int who;
		int16 nextState, facing;
		int8 above, here, below;
		int16 queued;
	} cases[] = {
		{ "up its own ladder", 1, 28, 2, 6, 1, 1, 28 },
		{ "down its own ladder", 1, 29, 6, 1, 1, 6, 29 },
		// Asked down, but facing left on its ladder with more above: up.
		{ "down overruled by the facing", 1, 29, 0, 6, 6, 6, 28 },
		{ "up overruled by the facing", 1, 28, 6, 6, 6, 6, 29 },
		{ "standing on its ladder facing up", 1, 20, 2, 6, 6, 0, 28 },
		{ "standing on its ladder facing down", 1, 20, 6, 0, 6, 6, 29 },
		{ "standing on its ladder, nowhere to go", 1, 20, 2, 0, 6, 6, -1 },
		{ "up a ladder", 1, 8, 2, 3, 1, 1, 8 },
		{ "down a ladder", 1, 9, 6, 1, 1, 3, 9 },
		{ "standing on a ladder facing right", 1, 20, 4, 3, 3, 3, 8 },
		{ "standing on a ladder facing down", 1, 20, 6, 3, 3, 3, 9 },
		{ "nothing to climb", 1, 8, 2, 1, 1, 1, -1 },
		{ "goblin 0 is never forced", 0, 28, 2, 6, 6, 6, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (int y = 0; y < map()._height; y++)
			for (int x = 0; x < map()._width; x++)
				map().setPass(x, y, 1);
		map().setPass(4, 2, c.above);
		map().setPass(4, 3, c.here);
		map().setPass(4, 4, c.below);
		Gob::Goblin::GobObject *g = goblin()._goblins[c.who];
		goblin()._currentGoblin = (int16)c.who;
		goblin()._placedGoblin = (int16)c.who;
		goblin()._cells[c.who][0] = 4;
		goblin()._cells[c.who][1] = 3;
		map()._goblinX = 4;
		map()._goblinY = 3;
		goblin()._pathState = 0;
		for (int16 &f : goblin()._forcedStates)
			f = -1;
		g->stateTable = g->ownStateTable;
		g->state = 20;
		g->frame = 0; // far from the mid-step and the end: the queue stays
		g->facing = c.facing;
		g->nextState = c.nextState;
		goblin().moveGoblinStep(g, 0, 0);
		EXPECT_EQ(c.queued, goblin()._forcedStates[0]);
		EXPECT_EQ(-1, goblin()._forcedStates[1]);
	}
}

// Goblin 0 sent with the pick-up action (4) to a cell; the scripts' item
// call every frame. Each state a six-frame stride, the action states
// (10, 11) twelve frames, the hands at the item at frame 9. Object 0 is
// item 5, object 1 item 6; goblin 0 walks along row 2 of a room of four
// floor rows.
TEST_F(GobGoblinDrawTest, GoblinZeroPicksUpPutsDownAndExchangesItems) {
	MapFile m;
	GoblinRecord walker = record(0, 0, {});
	for (int row = 0; row < 40; row++)
		walker.states.push_back(stateEntry(row, 0, 0, row == 10 || row == 11 ? 3 : 2));
	for (int i = 0; i < 4; i++)
		m.goblins.push_back(walker);
	m.objects = { record(72, 10, { stateEntry(0, 0, 0, 1) }), record(42, 20, { stateEntry(0, 0, 0, 1) }) };
	m.hasItemTable = true;
	m.itemObjects = { -1, -1, -1, -1, -1, 0, 1 };
	writeRoom(m);
	goblin().loadObjects("room.dat");
	Gob::Map &mp = map();
	Gob::Goblin &gob = goblin();

	struct Case {
		const char *what;
		bool carrying;      // object 0 (item 5) in the pocket
		int16 clickX;       // the cell clicked on row 2
		int16 pocketObject, pocketItem;
		int16 cell6;        // what the cells of item 6 hold afterwards
		int16 standX;       // where goblin 0 ends
		Gob::Map::ItemPlace place5;
		byte kind0, kind1;  // the objects' kinds after a drawing
	} cases[] = {
		// Item 6 is reached from its place's side, the cell on its right
		// below its object, taken up and wiped from the grid and the screen.
		{ "picks up the item it reaches", false, 2, 1, 6, 0x0000, 4, { 0, 0, 0 }, Gob::Goblin::kKindShown, Gob::Goblin::kKindHidden },
		// An empty cell, the goblin turned left to act: the carried item
		// goes down at its feet, two cells wide toward its left, and is
		// reached from the cell on its right.
		{ "puts down the carried item", true, 8, -1, 0, 0x0600, 8, { 9, 2, 0 }, Gob::Goblin::kKindShown, Gob::Goblin::kKindShown },
		// Another item: the two swap, the ground one's cells take the
		// carried id and the carried one its place.
		{ "exchanges the carried item", true, 2, 1, 6, 0x0500, 4, { 4, 2, 0 }, Gob::Goblin::kKindShown, Gob::Goblin::kKindHidden },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		for (int y = 0; y < mp._height; y++)
			for (int x = 0; x < mp._width; x++) {
				mp.setPass(x, y, y < 4 ? 1 : 0);
				mp._itemGrid[y][x] = 0;
			}
		for (int i = 0; i < Gob::Map::kWayPoints; i++)
			mp._wayPoints[i] = Gob::Map::WayPoint{ -1, -1, 0 };
		// Item 6 over cells (2, 1) to (3, 2), reached standing right of it.
		for (int x = 2; x <= 3; x++)
			for (int y = 1; y <= 2; y++)
				mp._itemGrid[y][x] = 0x0600;
		mp._itemPlaces[6] = { 4, 2, 0 };
		mp._itemPlaces[5] = { 0, 0, 0 };
		Gob::Goblin::GobObject *o0 = gob._objects[0], *o1 = gob._objects[1];
		for (Gob::Goblin::GobObject *o : { o0, o1 }) {
			o->pickable = 1;
			o->kind = Gob::Goblin::kKindShown;
		}
		gob._pocketObject = -1;
		gob._pocketItem = 0;
		if (c.carrying) {
			gob._pocketObject = 0;
			gob._pocketItem = 5;
			o0->kind = Gob::Goblin::kKindPickedUp;
		}
		gob.drawObjects();

		Gob::Goblin::GobObject *g = gob._goblins[0];
		gob._currentGoblin = 0;
		gob._placedGoblin = 5;
		gob._atTarget = gob._readyToAct = 0;
		gob._cells[0][0] = 6;
		gob._cells[0][1] = 2;
		g->state = g->nextState = 19;
		g->frame = 0;
		g->facing = 0;
		g->stateTable = g->ownStateTable;
		// A pick-up aims 7 pixels right of and 12 below the pointer.
		_rig.engine->_global->_interMouseX = (int16)(c.clickX * 12 + 2);
		_rig.engine->_global->_interMouseY = 3;
		gob.moveGoblinStep(g, 1, 4);
		std::vector<int16> results;
		bool acted = false;
		for (int step = 0; step < 120; step++) {
			gob.moveGoblinStep(g, 0, 0);
			acted |= g->state == 10 || g->state == 11;
			const int16 r = gob.treatItem(4);
			if (r != 0)
				results.push_back(r);
		}
		gob.drawObjects();
		EXPECT_TRUE(acted);
		EXPECT_TRUE(results.empty());
		EXPECT_EQ(c.standX, gob._cells[0][0]);
		EXPECT_EQ(2, gob._cells[0][1]);
		EXPECT_EQ(c.pocketObject, gob._pocketObject);
		EXPECT_EQ(c.pocketItem, gob._pocketItem);
		EXPECT_EQ(c.cell6, mp._itemGrid[2][2]);
		EXPECT_EQ(c.cell6, mp._itemGrid[1][3]);
		EXPECT_EQ(c.place5.x, mp._itemPlaces[5].x);
		EXPECT_EQ(c.place5.y, mp._itemPlaces[5].y);
		EXPECT_EQ(c.place5.facing, mp._itemPlaces[5].facing);
		EXPECT_EQ(c.kind0, o0->kind);
		EXPECT_EQ(c.kind1, o1->kind);
		if (c.clickX == 8) {
			for (int x = 7; x <= 8; x++)
				for (int y = 1; y <= 2; y++)
					EXPECT_EQ(0x0500, mp._itemGrid[y][x]) << x << "," << y;
			EXPECT_EQ(0, mp._itemGrid[2][9]);
		}
		if (c.pocketObject == 1) {
			EXPECT_EQ(0, mp._itemPlaces[6].x);
			EXPECT_EQ(0, mp._itemPlaces[6].facing);
		}
		if (c.kind0 == Gob::Goblin::kKindShown && c.carrying) {
			// Down at goblin 0's feet (facing left: not moved 14 pixels to
			// their right), its bottom on the cell's.
			EXPECT_EQ(1, o0->pickable);
			EXPECT_EQ(g->order, o0->order);
			EXPECT_EQ(2 * 6 + 5, o0->bottom);
			EXPECT_EQ(c.standX * 12, o0->left);
		}
	}
}

TEST_F(GobGoblinDrawTest, AUseActionIsHandedToTheScriptsOnce) {
	Gob::Goblin &gob = goblin();
	Gob::Goblin::GobObject *g0 = gob._goblins[0], *g1 = gob._goblins[1];
	gob._currentGoblin = 0;
	gob._pickingOff = 0;
	gob._pocketObject = -1;
	g0->state = 10;
	g0->frame = 0;
	gob._readyToAct = 1;
	// The use starts with the action animation, and only then.
	EXPECT_EQ(-1, gob.treatItem(3));
	EXPECT_EQ(0, gob._readyToAct);
	EXPECT_EQ(1, gob._atTarget);
	g0->frame = 1;
	gob._atTarget = 0;
	EXPECT_EQ(0, gob.treatItem(3));
	// A pick-up at frame 9 with the item handling switched off by the
	// scripts changes nothing; another goblin at its target hands its
	// item and the item's object over, once.
	gob._pickingOff = 1;
	gob._actionItem = 0;
	g0->frame = 9;
	gob._pocketObject = 1;
	EXPECT_EQ(0, gob.treatItem(4));
	EXPECT_EQ(1, gob._pocketObject);
	gob._currentGoblin = 1;
	g1->state = 18;
	gob._atTarget = 1;
	gob._actionItem = 2;
	gob._itemObject[2] = 1;
	EXPECT_EQ(2, gob.treatItem(4));
	EXPECT_EQ(gob._objects[1], gob._actionObject);
	EXPECT_EQ(0, gob.treatItem(4));

	// An item table that gives id 0 an object: exchanging for it swaps
	// the objects but writes the carried id into no empty cell.
	for (int y = 0; y < map()._height; y++)
		for (int x = 0; x < map()._width; x++)
			map()._itemGrid[y][x] = 0;
	gob._pocketObject = 1;
	gob._pocketItem = 7;
	gob._itemLayer = 1;
	gob.exchangeItems(0, 0);
	EXPECT_EQ(0, map()._itemGrid[5][5]);
	EXPECT_EQ(Gob::Goblin::kKindPickedUp, gob._objects[0]->kind);
	EXPECT_EQ(Gob::Goblin::kKindShown, gob._objects[1]->kind);
}

// A carried item whose id has no place of its own loaded (20-39) still
// takes over the place of the item it is swapped for, and that item, now
// carried, leaves its place empty.
TEST_F(GobGoblinDrawTest, AnExchangeHandsThePickedItemsPlaceToAnyCarriedId) {
	Gob::Goblin &gob = goblin();
	Gob::Map &mp = map();
	for (int y = 0; y < mp._height; y++)
		for (int x = 0; x < mp._width; x++)
			mp._itemGrid[y][x] = 0;
	mp._itemGrid[2][3] = 0x0500;
	mp._itemPlaces[5] = { 4, 2, 4 };
	mp._itemPlaces[25] = { 0, 0, 0 };
	for (Gob::Goblin::GobObject *o : { gob._objects[0], gob._objects[1] })
		o->pickable = 1;
	gob._cells[0][0] = 4;
	gob._cells[0][1] = 2;
	gob._pocketObject = 1;
	gob._pocketItem = 25;
	gob._itemLayer = 1;
	gob.exchangeItems(0, 5);
	EXPECT_EQ(0x1900, mp._itemGrid[2][3]) << "the ground item's cells take the carried id";
	EXPECT_EQ(4, mp._itemPlaces[25].x);
	EXPECT_EQ(2, mp._itemPlaces[25].y);
	EXPECT_EQ(4, mp._itemPlaces[25].facing);
	EXPECT_EQ(0, mp._itemPlaces[5].x);
	EXPECT_EQ(0, mp._itemPlaces[5].y);
	EXPECT_EQ(0, mp._itemPlaces[5].facing);
}

TEST_F(GobGoblinDrawTest, AClickOnAGoblinSwitchesToItAndOneAtItsFeetTurnsItRound) {
	Gob::Goblin::GobObject *g0 = goblin()._goblins[0], *g1 = goblin()._goblins[1];
	goblin().drawObjects();
	goblin()._currentGoblin = 0;
	for (Gob::Goblin::GobObject *g : { g0, g1 }) {
		g->state = 21;
		g->frame = 0;
	}
	for (int y = 0; y < map()._height; y++)
		for (int x = 0; x < map()._width; x++)
			map().setPass(x, y, 1);
	// Inside goblin 1's box (60-61, 50-51 drawn; strictly inside a box made
	// wider here).
	g1->left = 55;
	g1->right = 65;
	g1->top = 45;
	g1->bottom = 58;
	Gob::Global &global = *_rig.engine->_global;
	global._interMouseX = 60;
	global._interMouseY = 50;
	EXPECT_EQ(2, goblin().moveGoblinStep(g0, 1, 0));
	EXPECT_EQ(0, goblin()._pathState);
	// Through the walk call, the click hands control to goblin 1.
	runScript({ goblinCall(1005, { 0, 1 }) });
	EXPECT_EQ(1, goblin()._currentGoblin);

	// At goblin 1's own feet: it turns round on the spot.
	g1->facing = 4;
	g1->state = 19;
	g1->frame = 0;
	global._interMouseY = 55;
	goblin().moveGoblinStep(g1, 1, 0);
	EXPECT_EQ(16, g1->nextState);
	EXPECT_EQ(0, goblin()._pathState);
}

// The idle behaviour against the same random numbers drawn beside it: a
// waiting goblin other than the current one queues a library state by the
// bit drawn, two times in three; the current one, standing at its last
// frame, a shrug.
TEST_F(GobGoblinDrawTest, IdleGoblinsQueueALibraryStateByTheBitDrawn) {
	const int16 byBit[7] = { 86, 80, 89, 104, 92, 92, -1 };
	goblin()._currentGoblin = 0;
	int seen[2] = { 0, 0 };  // queued, left waiting
	for (uint32 seed = 1; seed <= 60; seed++) {
		SCOPED_TRACE(seed);
		const int16 n = (int16)(seed % 3);
		Gob::Goblin::GobObject *g = goblin()._goblins[n];
		g->state = 21;
		g->frame = n == 0 ? 1 : 0;  // the current goblin at its last frame
		g->queuedState = -1;
		g->nextState = -1;
		_rig.engine->_rnd.setSeed(seed);
		Common::RandomSource beside;
		beside.setSeed(seed);
		const int r = (int)beside.getRandomNumber(6);
		int16 queued = -1, next = -1;
		if (n != 0 && beside.getRandomNumber(2) != 0) {
			next = 21;
			if (byBit[r] != -1)
				queued = (int16)(byBit[r] + n);
			seen[queued == -1]++;
		} else if (n == 0) {
			queued = 104;
		}
		goblin().playIdleState(n);
		EXPECT_EQ(queued, g->queuedState);
		EXPECT_EQ(next, g->nextState);
		EXPECT_EQ(0, g->frozen);
		EXPECT_EQ(1, g->needsRedraw);
	}
	EXPECT_GT(seen[0], 0);
	EXPECT_GT(seen[1], 0);
	// The current goblin mid-animation, or with the scripts' result set,
	// keeps its state.
	Gob::Goblin::GobObject *g0 = goblin()._goblins[0];
	g0->queuedState = -1;
	g0->frame = 0;
	goblin().playIdleState(0);
	EXPECT_EQ(-1, g0->queuedState);
	g0->frame = 1;
	_rig.engine->_inter->writeVariable(59, 1);
	goblin().playIdleState(0);
	EXPECT_EQ(-1, g0->queuedState);
	_rig.engine->_inter->writeVariable(59, 0);
}

TEST_F(GobGoblinDrawTest, AStateEntrySoundsItsSampleAtItsFrame) {
	struct Case {
		const char *what;
		int16 soundItem, soundFrame, repeatCount, frequency;
		int16 frame;
		bool heard;
	} cases[] = {
		{ "at its frame", 14, 1, 1, 8000, 1, true },
		{ "at another frame", 14, 1, 1, 8000, 0, false },
		{ "none", -1, 0, 1, 8000, 0, false },
		{ "an item past the samples", 40, 0, 1, 8000, 0, false },
		// Two sounds, a byte each: the first none (0xFF), the second
		// sample 14 at frame 2.
		{ "the second of two", (int16)0xFF0E, 0x0302, 0x0101, 0x5050, 2, true },
		{ "the first of two, none", (int16)0xFF0E, 0x0302, 0x0101, 0x5050, 3, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_rig.engine->_snd->stopSound(0);
		Gob::Goblin::GobObject *g = goblin()._goblins[1];
		Gob::Goblin::GobState *entry = g->stateTable[0][0];
		entry->soundItem = c.soundItem;
		entry->soundFrame = c.soundFrame;
		entry->repeatCount = c.repeatCount;
		entry->frequency = c.frequency;
		g->frame = c.frame;
		g->needsRedraw = 1;
		goblin().drawObjects();
		EXPECT_EQ(c.heard, _rig.engine->_snd->_sampleActive);
	}
}

} // End of anonymous namespace
