#include "engines/saga/actor.h"
#include "engines/saga/gfx.h"
#include "engines/saga/isomap.h"
#include "engines/saga/scene.h"
#include "engines/saga/sprite.h"

#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/save_writer.h"
#include "test/engines/saga/sprite_writer.h"

#include <string>

using namespace SagaFixture;

namespace {

// sfPickClimbOutPos and sfTossRif of the first game.
const int kPickClimbOutPos = 64;
const int kTossRif = 65;

class SagaIsoMapTest : public SagaEngineTest {
protected:
	void SetUp() override {
		sagaSystem().setSavefileManager(&saves);
		engine = startGameIn(roomGame(), 1);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		map = engine->_isoMap;
		// No scene has placed the protagonist yet.
		engine->_actor->setProtagonist(engine->_actor->actorAt(0));
	}
	void load(const IsoSpec &iso) {
		const Bytes images = isoImagesBytes(iso, false), platforms = isoPlatformsBytes(iso, false),
		            metaTiles = isoMetaTilesBytes(iso, false), mapBytes = isoMapBytes(iso, false),
		            multi = isoMultiBytes(iso, false);
		map->loadImages(images.data(), images.size());
		map->loadPlatforms(platforms.data(), platforms.size());
		map->loadMetaTiles(metaTiles.data(), metaTiles.size());
		map->loadMap(mapBytes.data(), mapBytes.size());
		map->loadMulti(multi.data(), multi.size());
	}
	// Metatile n holds platform n, whose every tile is n + 1.
	static IsoSpec numberedMetaTiles(int count) {
		IsoSpec iso;
		iso.platforms.resize(count);
		iso.metaTiles.resize(count);
		for (int n = 0; n < count; ++n) {
			for (auto &column : iso.platforms[n].tiles)
				column.fill((int16)(n + 1));
			iso.metaTiles[n].stack[0] = (int16)n;
		}
		return iso;
	}

	void TearDown() override { sagaSystem().setSavefileManager(nullptr); }

	MemorySaves saves;
	Saga::SagaEngine *engine = nullptr;
	Saga::IsoMap *map = nullptr;
};

TEST_F(SagaIsoMapTest, TilesComeFromTheMetaTileOfTheMapCellAndTheEdgeTypeBeyondIt) {
	IsoSpec iso = numberedMetaTiles(4);
	iso.map[0][5] = 2;
	iso.map[15][5] = 3;
	iso.map[3][4] = 1;
	iso.platforms[1].tiles[2][1] = 9;
	iso.metaTiles[1].stack[4] = 2;
	struct Row {
		byte edge;
		int16 u, v;
		int16 expected;
	};
	// Cell (mu, mv) covers u = 8 mu ... 8 mu + 7.
	const Row rows[] = {
		{ 0, 3 * 8 + 2, 4 * 8 + 1, 9 },   // inside: metatile 1's platform, tile (2, 1)
		{ 0, -3, 5 * 8, 0 },               // nothing beyond the map
		{ 2, -3, 5 * 8, 2 },               // metatile 1
		{ 3, -3, 5 * 8, 3 },               // the border cell (0, 5)
		{ 4, -3, 5 * 8, 4 },               // the map repeats: cell (15, 5)
		{ 1, -3, 5 * 8, 1 },               // any other type: metatile 0
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "edge " << (int)row.edge << " at " << row.u << ", " << row.v);
		iso.edgeType = row.edge;
		load(iso);
		EXPECT_EQ(row.expected, map->getTile(row.u, row.v, 0));
	}
	EXPECT_EQ(3, map->getTile(3 * 8, 4 * 8, 4)) << "level 4 of metatile 1 is platform 2";
	EXPECT_EQ(0, map->getTile(3 * 8, 4 * 8, 3)) << "a level without a platform";
	EXPECT_EQ(0, map->getTile(3 * 8, 4 * 8, 16)) << "past the sixteen levels";
	EXPECT_EQ(0, map->getTile(3 * 8, 4 * 8, -1));
}

TEST_F(SagaIsoMapTest, DoorsShowTheTilesOfTheirState) {
	IsoSpec iso = numberedMetaTiles(1);
	iso.tiles.resize(12);
	// A 2 x 1 door at tile (2, 3) of level 0; the platform points at it.
	iso.platforms[0].tiles[2][3] = (int16)0x8000;
	iso.platforms[0].tiles[3][3] = (int16)(0x8000 | (1 << 13));
	iso.platforms[0].tiles[5][5] = (int16)(0x8000 | (1 << 11));
	iso.doors.push_back({ 2, 3, 0, 2, 1, 2, 0, { 10, 11, 7, 8 } });
	load(iso);
	ASSERT_EQ(1, map->multiCount());
	EXPECT_EQ(10, map->findMulti(map->getTile(2, 3, 0), 2, 3, 0));
	EXPECT_EQ(11, map->findMulti(map->getTile(3, 3, 0), 3, 3, 0));
	EXPECT_EQ(1, map->findMulti(map->getTile(5, 5, 0), 5, 5, 0)) << "no block there";
	map->setTileDoorState(0, 1);
	EXPECT_EQ(7, map->findMulti(map->getTile(2, 3, 0), 2, 3, 0)) << "the open door";
	EXPECT_EQ(&map->getTileRecord(3, 3, 0)[0], map->getTileRecord(6, 6, 0) + 7) << "tile 8, the record 7 after tile 1";
	EXPECT_DEATH(map->setTileDoorState(1, 0), "setTileDoorState: doorNumber >= _multiCount");
	// A state past the block's tiles reads nothing past them.
	map->setTileDoorState(0, 5);
	EXPECT_DEATH(map->findMulti(map->getTile(2, 3, 0), 2, 3, 0), "wrong multiTileEntryData->offset");
}

TEST_F(SagaIsoMapTest, ADoorStateHoldingTileZeroGivesTheRecordOfTileZero) {
	IsoSpec iso = numberedMetaTiles(1);
	iso.tiles.resize(6);
	// A 1 x 1 door at tile (2, 3) of level 0 whose first state is tile 0.
	iso.platforms[0].tiles[2][3] = (int16)0x8000;
	iso.doors.push_back({ 2, 3, 0, 1, 1, 2, 0, { 0, 5 } });
	load(iso);
	ASSERT_EQ(0, map->findMulti(map->getTile(2, 3, 0), 2, 3, 0));
	const Saga::IsoTileData *tileOne = map->getTileRecord(6, 6, 0);
	ASSERT_NE(nullptr, tileOne);
	// Only tile index 0 read from the platform itself means no tile; a door
	// resolving to 0 names the first record.
	EXPECT_EQ(tileOne - 1, map->getTileRecord(2, 3, 0));
	map->setTileDoorState(0, 1);
	EXPECT_EQ(tileOne + 4, map->getTileRecord(2, 3, 0)) << "the other state, tile 5";
}

TEST_F(SagaIsoMapTest, DamagedResourcesAreCutToWhatTheyHoldOrStopClearly) {
	IsoSpec iso = numberedMetaTiles(1);
	load(iso);
	// A first offset promising more records than the resource holds.
	Bytes images = isoImagesBytes(iso, false);
	images[2] = 0xF0;
	images[3] = 0x7F;
	testing::internal::CaptureStderr();
	map->loadImages(images.data(), images.size());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("tile records in 16 bytes"));
	EXPECT_EQ(2, map->tilesCount());
	// A door count past the records there.
	iso.doors.push_back({ 1, 1, 0, 1, 1, 2, 0, { 3, 4 } });
	Bytes multi = isoMultiBytes(iso, false);
	multi[0] = 40;
	testing::internal::CaptureStderr();
	map->loadMulti(multi.data(), multi.size());
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("40 doors in 20 bytes"));
	EXPECT_EQ(1, map->multiCount());
	// A negative offset is refused where it is read.
	multi = isoMultiBytes(iso, false);
	multi[6] = 0x00;
	multi[7] = 0x80;
	map->loadMulti(multi.data(), multi.size());
	iso.platforms[0].tiles[1][1] = (int16)0x8000;
	const Bytes platforms = isoPlatformsBytes(iso, false);
	map->loadPlatforms(platforms.data(), platforms.size());
	EXPECT_DEATH(map->getTileRecord(1, 1, 0), "wrong multiTileEntryData->offset");

	const Bytes mapBytes = isoMapBytes(iso, false);
	for (size_t length : { (size_t)513, (size_t)515, (size_t)0 }) {
		Bytes resized = mapBytes;
		resized.resize(length);
		EXPECT_DEATH(map->loadMap(resized.data(), resized.size()), "IsoMap::loadMap wrong resourceLength") << length;
	}
	iso.map[0][0] = 7;
	const Bytes badMap = isoMapBytes(iso, false);
	map->loadMap(badMap.data(), badMap.size());
	EXPECT_DEATH(map->getTile(0, 0, 0), "IsoMap::getTile wrong metaTileIndex");
	EXPECT_DEATH(map->loadPlatforms(platforms.data(), 0), "IsoMap::loadPlatforms wrong resourceLength");
}

TEST_F(SagaIsoMapTest, ScreenPointsAndTileCoordinatesTurnIntoEachOther) {
	map->setViewScroll(Common::Point(1856, 0));
	const Saga::WorldPos location(400, 272, 0);
	const Common::Point p = map->tileCoordsToScreenPoint(location);
	EXPECT_EQ(Common::Point(400 - 272 + 2064 - 1856, 2048 - (672 >> 1)), p);
	const Saga::WorldPos back = map->screenPointToTileCoords(p);
	EXPECT_EQ(location.x, back.x);
	EXPECT_EQ(location.y, back.y);
}

TEST_F(SagaIsoMapTest, TheViewSlidesTowardsTheCentreActorOrJumps) {
	Saga::ActorEntry *protagonist = engine->_actor->protagonist();
	ASSERT_NE(nullptr, protagonist);
	engine->_actor->setCameraActor(protagonist);
	protagonist->_place = Saga::WorldPos(300, 200, 0);
	// Where the limits lie: a jump from far off lands on the nearer one.
	map->setViewScroll(Common::Point(0, 0));
	map->adjustScroll(true);
	const Common::Point minimum = map->viewScroll();
	struct Row {
		int below;
		bool jump;
		int expected;
	};
	const Row rows[] = { { 50, false, 46 }, { 50, true, 0 }, { 150, false, 0 }, { 3, false, 0 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << row.below << " below, jump " << row.jump);
		map->setViewScroll(Common::Point(minimum.x, (int16)(minimum.y - row.below)));
		map->adjustScroll(row.jump);
		EXPECT_EQ(minimum.y - row.expected, map->viewScroll().y);
	}
}

TEST_F(SagaIsoMapTest, TheNearestHoleAndTheClimbOutTile) {
	IsoSpec iso = numberedMetaTiles(1);
	iso.metaTiles[0].stack[6] = 0;
	// A hole two tiles up in v from (4, 4).
	iso.platforms[0].tiles[4][2] = 0;
	load(iso);
	int16 u = 4, v = 4;
	int facing = -1;
	ASSERT_TRUE(map->findNearestHole(u, v, facing));
	EXPECT_EQ(4, u);
	EXPECT_EQ(1, v) << "one beyond the hole";
	EXPECT_EQ(3, facing);
	// The protagonist thrown there falls towards it.
	Saga::ActorEntry *hero = engine->_actor->protagonist();
	hero->_place = Saga::WorldPos(4 * 16 + 8, 4 * 16 + 8, 0);
	callScriptFunction(engine, kTossRif, {});
	EXPECT_EQ(Saga::kActionFall, hero->_actionKind);
	EXPECT_EQ(3, hero->_facing);
	EXPECT_EQ(Saga::WorldPos(4 * 16, 1 * 16, -40), hero->_walkGoal);
	EXPECT_EQ(157, hero->_fallSpeed);

	// No ledge tile anywhere: the search gives up instead of running on.
	engine->_actor->protagonist()->_place = Saga::WorldPos(1, 2, 3);
	testing::internal::CaptureStderr();
	callScriptFunction(engine, kPickClimbOutPos, {});
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("found no tile 65"));
	EXPECT_EQ(Saga::WorldPos(1, 2, 3), engine->_actor->protagonist()->_place);
	// Ledges everywhere at level 6.
	for (auto &column : iso.platforms[0].tiles)
		column.fill(65);
	load(iso);
	callScriptFunction(engine, kPickClimbOutPos, {});
	const Saga::WorldPos place = engine->_actor->protagonist()->_place;
	EXPECT_EQ(48, place.z);
	EXPECT_EQ(4, place.x % 16);
	EXPECT_GE(place.x, 40 * 16);
	EXPECT_LT(place.x, 104 * 16);
}

TEST_F(SagaIsoMapTest, TheMapPositionIsSavedWithTheGame) {
	map->setMapPosition(-12, 34);
	engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
	ASSERT_TRUE(engine->save("ruz.s01", "map"));
	const Bytes &file = saves.files["ruz.s01"];
	ASSERT_GE(file.size(), 4u);
	EXPECT_EQ((byte)-12, file[file.size() - 4]);
	EXPECT_EQ(34, file[file.size() - 2]);
	map->setMapPosition(0, 0);
	engine->load("ruz.s01");
	EXPECT_EQ(Common::Point(-12, 34), map->mapPosition());
}

} // End of anonymous namespace

namespace {

// One metatile at map cell (0, 0), the rest empty; tile n + 2 a solid block
// of colour 50 + 10 n. Location (0, 0, 0) shows at (160, 100), the foot of
// tile (0, 0) of level 0, which covers x 144 to 175.
class SagaIsoDrawTest : public SagaIsoMapTest {
protected:
	static IsoSpec oneCell(int tileCount = 4, int rows = 20) {
		IsoSpec iso;
		iso.tiles.resize(2 + tileCount);
		for (int n = 0; n < tileCount; ++n) {
			iso.tiles[2 + n].height = (byte)rows;
			iso.tiles[2 + n].picture = isoSolidTile(rows, (byte)(50 + 10 * n));
		}
		iso.platforms.resize(2);
		iso.metaTiles.resize(2);
		for (auto &column : iso.map)
			column.fill(1);
		iso.map[0][0] = 0;
		return iso;
	}
	byte drawnAt(const IsoSpec &iso, int x, int y) {
		drawWorld(iso);
		return pixel(x, y);
	}
	void drawWorld(const IsoSpec &iso) {
		// The scene's clip; leaving a scene empties the map.
		if (!engine->_scene->isSceneLoaded())
			engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		load(iso);
		map->setViewScroll(Common::Point(2064 - 160, 2048 - 100));
		map->draw(engine->_gfx->getBackBuffer());
	}
	byte pixel(int x, int y) { return *(const byte *)engine->_gfx->getBackBuffer().getBasePtr(x, y); }
	int count(byte colour) {
		int n = 0;
		for (int y = 0; y < 137; ++y)
			for (int x = 0; x < 320; ++x)
				n += pixel(x, y) == colour;
		return n;
	}
};

TEST_F(SagaIsoDrawTest, TilesFrom9To64RowsHighAreDrawnAndTheRestOfTheMapStaysBlack) {
	struct Row {
		int rows;
		int pixels;
	};
	for (const Row &row : { Row{ 20, 32 * 20 }, Row{ 64, 32 * 64 }, Row{ 65, 0 }, Row{ 8, 0 }, Row{ 9, 32 * 9 } }) {
		SCOPED_TRACE(row.rows);
		IsoSpec iso = oneCell(1, row.rows);
		iso.platforms[0].tiles[0][0] = 2;
		drawWorld(iso);
		EXPECT_EQ(row.pixels, count(50));
		EXPECT_EQ(0, pixel(10, 10)) << "nothing beyond the map";
	}
}

TEST_F(SagaIsoDrawTest, ATileAcrossAnEdgeOfTheSceneShowsOnlyItsPartInside) {
	// The 32 x 20 tile moved by the scroll across the left, right and top
	// edges: what lies inside is drawn, nothing wraps onto other rows.
	struct Move {
		const char *edge;
		int dx, dy;
		int pixels;
		Common::Point inside;
	};
	const Move moves[] = {
		{ "left", 150, 0, 26 * 20, Common::Point(0, 90) },
		{ "right", -150, 0, 26 * 20, Common::Point(319, 90) },
		{ "top", 0, 90, 32 * 10, Common::Point(160, 0) },
	};
	for (const Move &m : moves) {
		SCOPED_TRACE(m.edge);
		IsoSpec iso = oneCell(1, 20);
		iso.platforms[0].tiles[0][0] = 2;
		if (!engine->_scene->isSceneLoaded())
			engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		load(iso);
		engine->_gfx->getBackBuffer().fillRect(Common::Rect(320, 200), 0);
		map->setViewScroll(Common::Point(2064 - 160 + m.dx, 2048 - 100 + m.dy));
		map->draw(engine->_gfx->getBackBuffer());
		EXPECT_EQ(m.pixels, count(50));
		EXPECT_EQ(50, pixel(m.inside.x, m.inside.y));
	}
}

TEST_F(SagaIsoDrawTest, TheBackIsDrawnFirstAndHigherLevelsOverLowerOnes) {
	IsoSpec iso = oneCell();
	iso.platforms[0].tiles[0][0] = 2;
	iso.platforms[0].tiles[1][1] = 3;
	iso.platforms[1].tiles[0][0] = 4;
	// Tile (1, 1) stands behind (0, 0): 16 rows higher, overlapping it.
	drawWorld(iso);
	EXPECT_EQ(50, pixel(160, 81)) << "the front tile over the back one";
	EXPECT_EQ(60, pixel(160, 70));
	iso.metaTiles[0].stack[1] = 1;
	iso.metaTiles[0].highestPlatform = 1;
	drawWorld(iso);
	EXPECT_EQ(70, pixel(160, 85)) << "level 1, eight rows higher, over level 0";
	EXPECT_EQ(50, pixel(160, 95));
	// A highest platform past 18 draws the first level only.
	iso.metaTiles[0].highestPlatform = 19;
	drawWorld(iso);
	EXPECT_EQ(50, pixel(160, 85));
}

TEST_F(SagaIsoDrawTest, ASpriteIsHiddenByTheTilesInFrontOfIt) {
	const Bytes list = spriteListBytes({ { 0, 0, 8, 8, Bytes(64, 200) } }, false, false);
	Saga::SpriteSet sprite;
	engine->_sprite->loadListData(list.data(), list.size(), 0, sprite);
	struct Row {
		int rule;
		Saga::WorldPos location;
		byte seen;
	};
	const Row rows[] = {
		{ 3, Saga::WorldPos(4, 0, 0), 200 },   // lu < 8: the wall is behind it
		{ 3, Saga::WorldPos(8, 0, 0), 50 },    // the wall is in front
		{ 1, Saga::WorldPos(-40, 0, 0), 50 },  // rule 1 always covers
		{ 0, Saga::WorldPos(40, 40, 0), 200 }, // rule 0 never does
		{ 1, Saga::WorldPos(40, 40, 16), 200 }, // above the tile
		{ 1, Saga::WorldPos(4, 4, -20), 50 },  // below it, in front
		{ 1, Saga::WorldPos(-4, 4, -20), 200 },
		{ 1, Saga::WorldPos(-4, 4, -50), 50 },  // far below, a little behind still covers
		{ 1, Saga::WorldPos(-10, 4, -50), 200 },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(testing::Message() << "rule " << row.rule << " at " << row.location.x << ", " << row.location.y
		                                << ", " << row.location.z);
		IsoSpec iso = oneCell(1);
		iso.tiles[2].attributes = (byte)row.rule;
		iso.platforms[0].tiles[0][0] = 2;
		drawWorld(iso);
		map->drawSprite(engine->_gfx->getBackBuffer(), sprite, 0, row.location, Common::Point(156, 84), 256);
		EXPECT_EQ(row.seen, pixel(160, 88));
	}
	sprite.freeMem();
}

// Tile 1 is a blank in the world but covers a sprite standing behind it.
TEST_F(SagaIsoDrawTest, TileOneIsDrawnOnlyOverASprite) {
	const Bytes list = spriteListBytes({ { 0, 0, 8, 8, Bytes(64, 200) } }, false, false);
	Saga::SpriteSet sprite;
	engine->_sprite->loadListData(list.data(), list.size(), 0, sprite);
	IsoSpec iso = oneCell(1);
	iso.tiles[1] = iso.tiles[2];
	iso.tiles[1].attributes = 1;  // covers whatever stands behind it
	iso.platforms[0].tiles[0][0] = 1;
	drawWorld(iso);
	EXPECT_EQ(0, pixel(160, 88)) << "not in the scene's own drawing";
	map->drawSprite(engine->_gfx->getBackBuffer(), sprite, 0, Saga::WorldPos(8, 8, 0), Common::Point(156, 84), 256);
	EXPECT_EQ(50, pixel(160, 88)) << "over the sprite behind it";
	sprite.freeMem();
}

TEST_F(SagaIsoDrawTest, AnOpenedDoorShowsItsOtherTiles) {
	IsoSpec iso = oneCell();
	iso.platforms[0].tiles[0][0] = (int16)0x8000;
	iso.doors.push_back({ 0, 0, 0, 1, 1, 2, 0, { 2, 3 } });
	EXPECT_EQ(50, drawnAt(iso, 160, 90));
	map->setTileDoorState(0, 1);
	map->draw(engine->_gfx->getBackBuffer());
	EXPECT_EQ(60, pixel(160, 90));
}

} // End of anonymous namespace

namespace {

// A floor of tile 2 on every metatile of the map, walls of tile 3 where a
// test puts them; the pattern of the one platform repeats every 8 tiles.
class SagaIsoPathTest : public SagaIsoMapTest {
protected:
	void SetUp() override {
		SagaIsoMapTest::SetUp();
		iso.tiles.resize(4);
		iso.tiles[2].terrain = 0x11;
		iso.tiles[3].terrain = 0x33;
		for (auto &column : iso.platforms[0].tiles)
			column.fill(2);
		// The map repeats past its edges, walls and all.
		iso.edgeType = 4;
	}
	// The tile the walk ends on, and whether it crossed a wall.
	Common::Point walk(int fromU, int fromV, int toU, int toV, bool *crossedWall = nullptr) {
		load(iso);
		Saga::ActorEntry *hero = engine->_actor->protagonist();
		hero->_place = Saga::WorldPos(fromU * 16 + 8, fromV * 16 + 8, 0);
		map->findTilePath(hero, hero->_place, Saga::WorldPos(toU * 16 + 8, toV * 16 + 8, 0));
		static const int kDu[8] = { 1, 1, 1, 0, -1, -1, -1, 0 }, kDv[8] = { 1, 0, -1, -1, -1, 0, 1, 1 };
		int u = fromU, v = fromV;
		if (crossedWall)
			*crossedWall = false;
		for (int i = 0; i < hero->_walkStepsCount; ++i) {
			u += kDu[hero->_tileSteps[i]];
			v += kDv[hero->_tileSteps[i]];
			if (crossedWall && iso.platforms[0].tiles[u & 7][v & 7] == 3)
				*crossedWall = true;

		}
		return Common::Point((int16)u, (int16)v);
	}
	int steps() { return engine->_actor->protagonist()->_walkStepsCount; }

	IsoSpec iso;
};

TEST_F(SagaIsoPathTest, AStraightWalkOnOpenFloorAndNoneToTheSameTile) {
	EXPECT_EQ(Common::Point(6, 2), walk(2, 2, 6, 2));
	EXPECT_EQ(4, steps());
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(1, engine->_actor->protagonist()->_tileSteps[i]) << "along +u";
	walk(3, 3, 3, 3);
	EXPECT_EQ(0, steps());
}

TEST_F(SagaIsoPathTest, WallsAreWalkedAroundAndAnEnclosedTargetGivesTheNearestTile) {
	for (int v = 0; v < 8; ++v)
		iso.platforms[0].tiles[4][v] = 3;
	iso.platforms[0].tiles[4][6] = 2;
	bool crossed = true;
	EXPECT_EQ(Common::Point(6, 2), walk(2, 2, 6, 2, &crossed));
	EXPECT_FALSE(crossed);
	EXPECT_GT(steps(), 4) << "round by the gap";
	// With the gap closed the nearest tile this side of the wall is reached.
	iso.platforms[0].tiles[4][6] = 3;
	EXPECT_EQ(Common::Point(3, 2), walk(2, 2, 6, 2, &crossed));
	EXPECT_FALSE(crossed);
}

TEST_F(SagaIsoPathTest, AnotherActorBlocksThePassageUnlessTheWalkerPassesThroughActors) {
	// The one gap in the wall is in the map's first cell, whose metatile 1
	// has it; every other cell is metatile 0, walled throughout.
	for (int v = 0; v < 8; ++v)
		iso.platforms[0].tiles[4][v] = 3;
	iso.platforms.push_back(iso.platforms[0]);
	iso.platforms[1].tiles[4][2] = 2;
	iso.metaTiles.resize(2);
	iso.metaTiles[1].stack[0] = 1;
	iso.map[0][0] = 1;
	Saga::ActorEntry *other = engine->_actor->actorAt(5);
	other->_isPresent = true;
	other->_place = Saga::WorldPos(4 * 16 + 8, 2 * 16 + 8, 0);
	EXPECT_EQ(Common::Point(3, 2), walk(2, 2, 6, 2));
	engine->_actor->protagonist()->_motionFlags |= Saga::kMotionNoCollision;
	EXPECT_EQ(Common::Point(6, 2), walk(2, 2, 6, 2));
	other->_isPresent = false;
}

TEST_F(SagaIsoPathTest, EachTileStepGoesToTheNextTileCentreAndFacesItsWay) {
	walk(2, 2, 6, 6);
	Saga::ActorEntry *hero = engine->_actor->protagonist();
	ASSERT_EQ(4, steps());
	hero->_walkStepIndex = 0;
	ASSERT_TRUE(map->nextTileTarget(hero));
	EXPECT_EQ(0, hero->_moveDirection) << "diagonally, +u +v";
	EXPECT_EQ(Saga::WorldPos(3 * 16 + 8, 3 * 16 + 8, 0).x, hero->_stepGoal.x);
	EXPECT_EQ(3 * 16 + 8, hero->_stepGoal.y);
	EXPECT_EQ(0, hero->_facing);
	hero->_walkStepIndex = 4;
	EXPECT_FALSE(map->nextTileTarget(hero)) << "past the last step";
}

} // End of anonymous namespace
