#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "test/engines/saga/iso_scene_game.h"
#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"

using namespace SagaFixture;

namespace {

const byte kFloorColour = 40, kWallColour = 90, kHeroColour = 250;
const int kWallU = 5;
const int kDoorV = 1;
const int kLevel = 1;

Saga::WorldPos tileCentre(int u, int v) {
	return Saga::WorldPos(u * 16 + 8, v * 16 + 8, 8 * kLevel);
}

// An isometric room of one metatile: a floor, a wall along u = 5 whose only
// opening is a door at v = 1, shut at the start; the protagonist stands at
// tile (2, 3).
class SagaIsometricSceneTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startInIsoRoom(const std::vector<std::pair<uint16, Bytes>> &more = {}) {
		IsoSpec iso;
		iso.tiles.resize(4);
		// The floor never covers a figure; the wall does once it stands behind it.
		iso.tiles[2] = { 12, 0, 0xFFFF, 0x11, isoSolidTile(12, kFloorColour) };
		iso.tiles[3] = { 40, 2, 0xFFFF, 0x33, isoSolidTile(40, kWallColour) };
		for (auto &column : iso.platforms[0].tiles)
			column.fill(2);
		for (int v = 0; v < 8; ++v)
			iso.platforms[0].tiles[kWallU][v] = 3;
		iso.platforms[0].tiles[kWallU][kDoorV] = (int16)0x8000;
		iso.doors.push_back({ (byte)kWallU, (byte)kDoorV, kLevel, 1, 1, 2, 0, { 3, 2 } });
		// The room stands on level 1 of the map's one metatile, with nothing
		// around it: off the floor there is nowhere to go.
		iso.metaTiles.resize(2);
		iso.metaTiles[0].stack[0] = -1;
		iso.metaTiles[0].stack[kLevel] = 0;
		iso.metaTiles[0].highestPlatform = kLevel;
		for (auto &column : iso.map)
			column.fill(1);
		iso.map[0][0] = 0;
		IsoSceneSpec room;
		room.iso = iso;
		const Saga::WorldPos start = tileCentre(2, 3);
		room.entry = { (int16)start.x, (int16)start.y, (int16)start.z, 2 };
		room.heroColour = kHeroColour;
		room.more = more;
		return startGameIn(isoSceneGame(room), 1);
	}
	static int heroPixels() {
		int n = 0;
		for (int y = 0; y < 137; ++y)
			for (int x = 0; x < 320; ++x)
				n += sagaSystem().screenPixel(x, y) == kHeroColour;
		return n;
	}
	static Common::Point tileOf(const Saga::WorldPos &place) { return Common::Point(place.x >> 4, place.y >> 4); }
};

TEST_F(SagaIsometricSceneTest, TheRoomIsDrawnTheWallHidesTheHeroAndTheOpenedDoorLetsHimThrough) {
	Saga::SagaEngine *engine = startInIsoRoom();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::ActorEntry *hero = nullptr;
	int inFront = 0;
	const GameDriver::Result r = _driver.play({
		_driver.after(200, [&] {
			ASSERT_TRUE(engine->_scene->isIsoScene());
			hero = engine->_actor->protagonist();
			ASSERT_NE(nullptr, hero);
			EXPECT_EQ(Common::Point(2, 3), tileOf(hero->_place));
			inFront = heroPixels();
			EXPECT_EQ(32, inFront) << "the whole figure in front of the wall";
			int floor = 0, wall = 0;
			for (int y = 0; y < 137; ++y)
				for (int x = 0; x < 320; ++x) {
					floor += sagaSystem().screenPixel(x, y) == kFloorColour;
					wall += sagaSystem().screenPixel(x, y) == kWallColour;
				}
			EXPECT_GT(floor, 0);
			EXPECT_GT(wall, 0);
			// Just behind the wall the figure is covered by it.
			hero->_place = tileCentre(kWallU + 1, 3);
		}),
		_driver.after(100, [&] {
			EXPECT_LT(heroPixels(), inFront) << "hidden behind the wall";
			hero->_place = tileCentre(2, 3);
			// The shut door: the walk ends at the wall.
			engine->_actor->walkTo(Saga::kProtagonistId, tileCentre(7, 3));
		}),
		_driver.after(3000, [&] {
			EXPECT_LT(tileOf(hero->_place).x, kWallU) << "the shut door stops him";
			engine->_isoMap->setTileDoorState(0, 1);
			engine->_actor->walkTo(Saga::kProtagonistId, tileCentre(7, 3));
		}),
		_driver.after(4000, [&] {
			EXPECT_EQ(Common::Point(7, 3), tileOf(hero->_place)) << "through the open door";
			EXPECT_EQ(Saga::kActionWait, hero->_actionKind);
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaIsometricSceneTest, TheZoneViewDrawsTheGroundZonesWhereTheirTilesLie) {
	// One action zone: a box of tiles around the protagonist's tile (2, 3).
	const Bytes zones = objectMapBytes({ { 1, 0, 0, 0, { { { 24, 40 }, { 56, 72 } } } } }, false);
	Saga::SagaEngine *engine = startInIsoRoom({ { IsoScene::kTypeActionMap, zones } });
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(200, [&] {
			const Saga::ActorEntry *hero = engine->_actor->protagonist();
			ASSERT_NE(nullptr, hero);
			const Common::Point a = engine->_isoMap->tileCoordsToScreenPoint(Saga::WorldPos(24, 40, 0));
			const Common::Point b = engine->_isoMap->tileCoordsToScreenPoint(Saga::WorldPos(56, 72, 0));
			const Common::Point corner(MIN(a.x, b.x), MIN(a.y, b.y));
			ASSERT_TRUE(corner.x >= 0 && MAX(a.x, b.x) < 320 && corner.y >= 0 && MAX(a.y, b.y) < 137)
				<< a.x << "," << a.y << " " << b.x << "," << b.y;
			// Over the protagonist the pointer stands on the zone.
			const Common::Point over = engine->_isoMap->tileCoordsToScreenPoint(hero->_place);
			_driver.moveMouse(over.x, over.y);
			engine->processInput();
			engine->_render->setFlag(Saga::RF_OBJECTMAP_TEST);
			engine->_render->drawScene();
			EXPECT_EQ(15, sagaSystem().screenPixel(corner.x, corner.y)) << "highlighted under the pointer";
			EXPECT_EQ(15, sagaSystem().screenPixel(MAX(a.x, b.x), MAX(a.y, b.y)));
			_driver.moveMouse(2, 130);
			engine->processInput();
			engine->_render->drawScene();
			EXPECT_EQ(101, sagaSystem().screenPixel(corner.x, corner.y)) << "in the action map's colour";
			engine->_render->clearFlag(Saga::RF_OBJECTMAP_TEST);
			_driver.quit();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

TEST_F(SagaIsometricSceneTest, ThePointerFindsFloorZonesAndClicksWalkToTheTileUnderIt) {
	// One zone over the whole floor of the metatile, in tile coordinates,
	// whose sentences are walked to its special point.
	const int16 kFloorEnd = 8 * 16 - 1;
	const MapPoint kSpecialPoint = { 40, 40 };
	const uint16 kTypeObjectMap = 6;
	Saga::SagaEngine *engine = startInIsoRoom({ { kTypeObjectMap,
		objectMapBytes({ { 0x01 | 0x08, 2, 0, 0, { { { 0, 0 }, { kFloorEnd, kFloorEnd } }, { kSpecialPoint } } } }, false) } });
	ASSERT_NE(nullptr, engine);
	_driver.setQuitAction([engine] { engine->_quit = true; });
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			Saga::Script &script = *engine->_script;
			Saga::ActorEntry *hero = engine->_actor->protagonist();
			const Common::Point point = engine->_isoMap->tileCoordsToScreenPoint(tileCentre(3, 3));
			const Common::Rect floor(0, 0, kFloorEnd + 1, kFloorEnd + 1);
			ASSERT_FALSE(floor.contains(point)) << "the screen point alone misses the zone";
			const Saga::WorldPos tile =
				engine->_isoMap->screenPointToTileCoords(Common::Point(point.x, (int16)(point.y - hero->_place.z)));
			ASSERT_TRUE(floor.contains(Common::Point((int16)tile.x, (int16)tile.y)));

			script._hoverObject = 1;
			script.trackPointer(point);
			EXPECT_EQ(Saga::kHitZoneIdBase, script._hoverObject);
			EXPECT_EQ(Saga::kHitZoneIdBase, script._pointedObjects[0]);

			// Nothing pointed at: the click walks to the tile under the pointer.
			script._hoverObject = 0;
			script.clickPlayfield(point, true);
			const Saga::WorldPos target = engine->_isoMap->screenPointToTileCoords(point);
			EXPECT_EQ(target.x, hero->_walkGoal.x);
			EXPECT_EQ(target.y, hero->_walkGoal.y);

			// A sentence with the zone walks to its special point, at the hero's height.
			hero->_actionKind = Saga::kActionWait;
			hero->_place = tileCentre(2, 3);
			script.selectVerb(script.getVerbType(Saga::kVerbWalkTo));
			script._hoverObject = Saga::kHitZoneIdBase;
			script._pointedObjects[0] = Saga::kHitZoneIdBase;
			script.clickPlayfield(point, true);
			EXPECT_EQ(Saga::WorldPos(kSpecialPoint.x, kSpecialPoint.y, hero->_place.z), hero->_walkGoal);
		}),
		_driver.after(100, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}
