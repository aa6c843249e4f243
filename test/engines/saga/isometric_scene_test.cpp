#include "engines/saga/actor.h"
#include "engines/saga/isomap.h"
#include "engines/saga/scene.h"

#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"

using namespace SagaFixture;

namespace {

enum : size_t {
	kDescriptor = kFirstFreeResource,
	kResourceList,
	kImages,
	kMap,
	kPlatforms,
	kMetaTiles,
	kMulti,
	kEntries,
	kProtagonistSprites = 37,
	kProtagonistFrames = 135
};

// The first game's resource types of an isometric scene.
enum : uint16 { kTypeIsoImages = 8, kTypeIsoMap = 9, kTypeIsoPlatforms = 10, kTypeIsoMetaTiles = 11, kTypeEntry = 12,
	kTypeIsoMulti = 22 };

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
	Saga::SagaEngine *startInIsoRoom() {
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
		GameSpec game;
		ScriptAssembler code;
		code.label("none").enter(0).op(Op::kReturnV);
		game.module = moduleSpec(code, { "none" });
		game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.flags = Saga::kSceneFlagISO;
		descriptor.resourceList = (int16)kResourceList;
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kImages, kTypeIsoImages },
			{ (uint16)kMap, kTypeIsoMap }, { (uint16)kPlatforms, kTypeIsoPlatforms },
			{ (uint16)kMetaTiles, kTypeIsoMetaTiles }, { (uint16)kMulti, kTypeIsoMulti },
			{ (uint16)kEntries, kTypeEntry } }, false);
		game.resources[kImages] = isoImagesBytes(iso, false);
		game.resources[kMap] = isoMapBytes(iso, false);
		game.resources[kPlatforms] = isoPlatformsBytes(iso, false);
		game.resources[kMetaTiles] = isoMetaTilesBytes(iso, false);
		game.resources[kMulti] = isoMultiBytes(iso, false);
		const Saga::WorldPos start = tileCentre(2, 3);
		game.resources[kEntries] = entryListBytes({ { (int16)start.x, (int16)start.y, (int16)start.z, 2 } }, false);
		game.resources[kProtagonistSprites] = spriteListBytes({ { -2, -8, 4, 8, Bytes(32, kHeroColour) } }, false, false);
		game.resources[kProtagonistFrames] = frameListBytes({ sameInEveryDirection(0, 1), sameInEveryDirection(0, 1) },
			false, false);
		return startGameIn(game, 1);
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

} // End of anonymous namespace
