// Which records are near enough to be drawn, and which one a point picks.

#include "engines/saga/actor.h"
#include "engines/saga/scene.h"
#include "engines/saga/sprite.h"

#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"

#include <vector>

using namespace SagaFixture;

namespace {

class SagaActorDrawTest : public SagaEngineTest {};

// By these cases a record is placed while its screen point is at most 63 pixels outside the 320 by
// 137 scene: x from -63 to 383, y from -63 to 200. Each limit is tried at 63 and at 64. The x and
// y of a place are quarter pixels, while z counts whole pixels and is subtracted from the screen
// y.
TEST_F(SagaActorDrawTest, RecordsUpTo63PixelsOffTheSceneArePlaced) {
	Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			Saga::ObjectEntry *key = engine->_actor->getObj(Saga::kObjectIdBase + 1);
			struct Case {
				int x, y, z;  // world units
				bool placed;
			} cases[] = {
				{ 400, -63 * 4, 0, true },
				{ 400, -64 * 4, 0, false },
				{ 400, 0, 63, true },  // lifted: screen y = 0 - 63
				{ 400, 0, 64, false },
				{ -63 * 4, 400, 0, true },
				{ -64 * 4, 400, 0, false },
				{ 383 * 4, 400, 0, true },
				{ 384 * 4, 400, 0, false },
				{ 400, (137 + 63) * 4, 0, true },
				{ 400, (137 + 64) * 4, 0, false },
			};
			for (const Case &c : cases) {
				key->_place = Saga::WorldPos(c.x, c.y, c.z);
				EXPECT_EQ(c.placed, engine->_actor->placeOnScreen(key)) << c.x << ", " << c.y << ", " << c.z;
				// The screen point is filled in even when the record is not placed. The x and y of
				// the cases are multiples of 4, so the division leaves no remainder.
				EXPECT_EQ(c.x / 4, key->_screenPoint.x);
				EXPECT_EQ(c.y / 4 - c.z, key->_screenPoint.y);
			}
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// Of two figures under the point the one with the smaller y is returned. Passing true leaves the
// protagonist out.
TEST_F(SagaActorDrawTest, APointPicksTheBackMostRecordUnderIt) {
	Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			Saga::Actor &actors = *engine->_actor;
			Saga::ActorEntry *hero = actors.protagonist();
			// A second figure made of the protagonist's sprite, on the same spot.
			Saga::ActorEntry *other = actors.getActor(Saga::kActorIdBase + 3);
			other->_spriteResource = Room::kProtagonistSprites;
			other->_shownFrame = 0;
			other->_isPresent = true;
			// World (400, 400) is screen (100, 100), so the point tried lies 3 pixels above the
			// spot where both figures stand.
			hero->_place = Saga::WorldPos(400, 400, 0);
			other->_place = hero->_place;
			const Common::Point point(100, 97);
			EXPECT_EQ(Saga::kProtagonistId, actors.pickAt(point, false)) << "equal keys: list order";
			EXPECT_EQ(other->_objectId, actors.pickAt(point, true));

			// One unit further up, the other figure lies behind and is picked first.
			other->_place.y = 399;
			EXPECT_EQ(other->_objectId, actors.pickAt(point, false));
			// 404 puts the other figure one pixel lower and so in front, which leaves the
			// protagonist further back.
			other->_place.y = 404;
			EXPECT_EQ(Saga::kProtagonistId, actors.pickAt(point, false));
			EXPECT_EQ(0, actors.pickAt(Common::Point(200, 50), false)) << "nothing there";
			EXPECT_EQ(0, actors.pickAt(Common::Point(100, 150), false)) << "below the scene area";
			other->_isPresent = false;
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The first game's actor list has 181 rows, of which the program knows 11;
// every other actor is in no scene, has no sprites and is not drawn.
TEST_F(SagaActorDrawTest, TheFirstGamesActorsWithoutAKnownRowStayOffTheScreen) {
	Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			Saga::Actor &actors = *engine->_actor;
			ASSERT_EQ(181, actors.actorCount());
			std::vector<int> known;
			for (int i = 0; i < actors.actorCount(); ++i) {
				// The protagonist has an id of his own; the other rows are reached by the actor
				// base plus their index.
				Saga::ActorEntry *a = actors.getActor(i == 0 ? (uint16)Saga::kProtagonistId : (uint16)(Saga::kActorIdBase + i));
				// A row counts as blank only if all of these fields hold the given values, so a
				// single differing one puts it among the known.
				const bool blank = a->_recordFlags == 0 && a->_nameNumber == 0 && a->_homeScene == 0 &&
				                   a->_spriteResource == 0 && a->_frameListResourceId == 0 && a->_textColor == 1 &&
				                   a->_place.x == -20 && a->_place.y == -20;
				if (!blank) {
					known.push_back(i);
					continue;
				}
				// Only the actors present in the scene are put in its draw list.
				EXPECT_FALSE(a->_isPresent) << "actor " << i;
			}
			EXPECT_EQ(std::vector<int>({ 0, 1, 2, 3, 11, 122, 133, 139, 178, 179, 180 }), known);
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST_F(SagaActorDrawTest, OnTheWorldMapOnlyTheProtagonistShowsAsItsMapSprite) {
	// Scene 1 is described by resource 226, the world map's.
	const size_t kWorldMap = 226;
	GameSpec game = roomGame();
	// The room's own descriptor is stored again under 226, and scene 1 is pointed at it. The
	// room's content stays the same; only the resource number makes it the world map.
	game.resources[kWorldMap] = game.resources[Room::kDescriptor];
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kWorldMap, (uint16)Room::kSecondDescriptor }, false);
	Saga::SagaEngine *engine = startGameIn(game, 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const GameDriver::Result r = _driver.play({
		_driver.after(100, [&] {
			ASSERT_EQ((int)kWorldMap, engine->_scene->currentSceneResourceId());
			Saga::Actor &actors = *engine->_actor;
			// Neither start value is a possible answer, so the 8 and the main set found below must
			// have come from the call.
			int frame = -1;
			Saga::SpriteSet *list = nullptr;
			actors.getSpriteParams(actors.protagonist(), frame, list);
			EXPECT_EQ(8, frame);
			EXPECT_EQ(&engine->_sprite->_mainSet, list);
			Saga::ActorEntry *follower = actors.getActor(Saga::kActorIdBase + 1);
			EXPECT_NE(1, follower->_homeScene) << "the followers stay behind";
			EXPECT_FALSE(follower->_isPresent);
			// Made present by hand, so that the refusal is due to the map and not to absence. It
			// is undone afterwards, as the game runs on.
			follower->_isPresent = true;
			EXPECT_FALSE(actors.getSpriteParams(follower, frame, list));
			follower->_isPresent = false;
			EXPECT_FALSE(actors.getSpriteParams(actors.getObj(Saga::kObjectIdBase + 1), frame, list));
		}),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace
