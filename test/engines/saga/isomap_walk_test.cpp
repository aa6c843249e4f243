/*
 * Plays a started game on an open isometric floor and checks how actors are placed and walk there.
 * The fixture builds the room, optionally with further resources such as an action map. The driver
 * then runs the given steps one after another: early ones set a walk going, later ones look at
 * where the protagonist has got to, and the last one quits the game. The steps share the engine
 * and the protagonist through captured references.
 */
#include "engines/saga/actor.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/scene.h"

#include "test/engines/saga/iso_scene_game.h"
#include "test/engines/saga/saga_fixture.h"

#include <stdlib.h>

using namespace SagaFixture;

namespace {

// A tile is 16 units wide, so tile (10, 10) has its centre at (168, 168); tileOf() turns that back
// into (10, 10).
Saga::WorldPos tileCentre(int u, int v) {
	return Saga::WorldPos(u * 16 + 8, v * 16 + 8, 0);
}

// Open floor all over the map at level 0; the protagonist enters at tile
// (10, 10) facing right.
class SagaIsoWalkTest : public SagaEngineTest {
protected:
	// The spec's map is all zeros, so every cell shows metatile 0 and with it the one platform
	// filled here.
	Saga::SagaEngine *startOnFloor(const std::vector<std::pair<uint16, Bytes>> &more = {}) {
		IsoSceneSpec room;
		room.iso.tiles.resize(3);
		// Index 2 is the first one free for a floor: 0 in a platform means no tile, and tile 1
		// stays blank in the world.
		room.iso.tiles[2] = { 12, 0, 0xFFFF, 0x11, isoSolidTile(12, 40) };
		for (auto &column : room.iso.platforms[0].tiles)
			column.fill(2);
		room.entry = { (int16)tileCentre(10, 10).x, (int16)tileCentre(10, 10).y, 0, 2 };
		room.more = more;
		return startGameIn(isoSceneGame(room), 1);
	}
	static Common::Point tileOf(const Saga::WorldPos &place) { return Common::Point(place.x >> 4, place.y >> 4); }
};

TEST_F(SagaIsoWalkTest, FollowersArePlacedOnTileCentresBesideTheProtagonist) {
	Saga::SagaEngine *engine = startOnFloor();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_TRUE(engine->_scene->isIsoScene());
			Saga::Actor &actors = *engine->_actor;
			const Common::Point hero = tileOf(actors.protagonist()->_place);
			EXPECT_EQ(Common::Point(10, 10), hero);
			int followers = 0;
			for (int i = 0; i < actors.actorCount(); ++i) {
				const Saga::ActorEntry *a = actors.actorAt(i);
				if (!(a->_recordFlags & Saga::kActorFollower))
					continue;
				SCOPED_TRACE(i);
				++followers;
				EXPECT_EQ(8, a->_place.x & 15);
				EXPECT_EQ(8, a->_place.y & 15);
				const Common::Point tile = tileOf(a->_place);
				// The distance is counted along both axes, so two tiles in u and one in v also
				// make three.
				EXPECT_EQ(3, abs(tile.x - hero.x) + abs(tile.y - hero.y)) << "three tiles from the protagonist";
			}
			EXPECT_EQ(2, followers);
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaIsoWalkTest, ZonesAreSteppedOnInTileCoordinates) {
	// An automatic walk to the right on tiles 14 and 15, v 8 to 12.
	const byte autoWalkRight = Saga::kHitZoneEnabled | Saga::kHitZoneAutoWalk | (Saga::kDirRight << 4);
	// The direction sits above the flags, from bit 4 up. The box spans x 224 to 256 and y 128 to
	// 208, so a walk along v = 10, at y = 168, has to cross it before tile 18.
	const Bytes actionMap = objectMapBytes({ { autoWalkRight, 0, 0, 0, { { { 14 * 16, 8 * 16 }, { 16 * 16, 13 * 16 } } } } }, false);
	Saga::SagaEngine *engine = startOnFloor({ { IsoScene::kTypeActionMap, actionMap } });
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::ActorEntry *hero = nullptr;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			hero = engine->_actor->protagonist();
			ASSERT_NE(nullptr, hero);
			ASSERT_TRUE(engine->_actor->walkTo(Saga::kProtagonistId, tileCentre(18, 10)));
		}),
		_driver.after(3000, [&] {
			// A failed ASSERT leaves only its own lambda, so this step can run with the pointer
			// still unset.
			ASSERT_NE(nullptr, hero);
			EXPECT_EQ(Saga::kActionWalkDir, hero->_actionKind) << "the zone took the walk over";
			EXPECT_EQ(Saga::kDirRight, hero->_facing);
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaIsoWalkTest, AHeldButtonSteersTheProtagonistTowardsThePointer) {
	Saga::SagaEngine *engine = startOnFloor();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::ActorEntry *hero = nullptr;
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			hero = engine->_actor->protagonist();
			ASSERT_NE(nullptr, hero);
			ASSERT_TRUE(engine->_actor->walkTo(Saga::kProtagonistId, tileCentre(18, 10)));
			// The pointer over a tile far off in v, the button held down.
			const Common::Point p = engine->_isoMap->tileCoordsToScreenPoint(tileCentre(10, 17));
			// The pointer lies along v while the walk runs along u, so the two targets pull in
			// clearly different directions.
			_driver.moveMouse(p.x, p.y);
			engine->_leftMouseButtonPressed = true;
		}),
		_driver.after(2000, [&] {
			engine->_leftMouseButtonPressed = false;
			ASSERT_NE(nullptr, hero);
			const Common::Point tile = tileOf(hero->_place);
			// The bounds leave room for timing: the start is at v = 10 and the pointer at v = 17,
			// while the first target was u = 18.
			EXPECT_GT(tile.y, 12) << "towards the pointer";
			EXPECT_LT(tile.x, 16) << "not on to the first target";
			// The pointer goes back where a fresh system has it, for the tests after.
			_driver.moveMouse(0, 0);
		}),
		_driver.after(100, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
