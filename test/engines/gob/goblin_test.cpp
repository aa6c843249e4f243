// The goblin world of the version-1 games: map data loaded into the map,
// the goblins, the objects and their state tables, and damaged map data.

#include <gtest/gtest.h>

#include "engines/gob/goblin.h"
#include "engines/gob/map.h"
#include "test/engines/gob/map_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sound_writer.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

GoblinStateDecl state(int row, int column, int16 animation, int16 layer) {
	GoblinStateDecl s;
	s.row = row;
	s.column = column;
	s.entry.animation = animation;
	s.entry.layer = layer;
	return s;
}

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
		m.goblins.push_back(record((int16)(10 * i), 20, { state(0, 0, 0, (int16)i), state(10, 0, 0, 5), state(39, 0, 1, 1) }));
	m.goblins[1].states[1].entry.hasSound = true;
	m.goblins[1].states[1].entry.soundItem = 0;
	m.goblins[1].states[1].entry.frequency = 8000;
	m.goblins[2].states[1].entry.soundItem = 7; // no sound flag: none
	m.goblins[2].borrowedGoblin = 3;
	m.objects.push_back(record(100, 50, { state(0, 0, 2, 3) }));
	m.objects.push_back(record(120, 60, { state(0, 0, 2, 4), state(1, 2, 3, 5) }));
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
		if (c.cut == 0 || c.cut == 2000)
			EXPECT_EQ(c.objects, goblin()._objectCount);
		goblin().freeAllObjects();
	}
}

} // End of anonymous namespace
