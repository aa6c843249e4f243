#include "engines/saga/actor.h"
#include "engines/saga/isomap.h"

#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"

#include <utility>

using namespace SagaFixture;

namespace {

// Tile records: 2 open ground, 3 wall, 4 rough ground (dear to cross).
const int16 kFloor = 2, kWall = 3, kRough = 4;

int16 tileCoord(int tile) {
	return (int16)(tile * 16 + 8);
}

class SagaIsoPlaceTest : public SagaEngineTest {
protected:
	void SetUp() override {
		engine = startGameIn(roomGame(), 1);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		map = engine->_isoMap;
		Saga::Actor *actors = engine->_actor;
		// Only the actors a case places stand on the map.
		for (int i = 0; i < actors->actorCount(); ++i)
			actors->actorAt(i)->_isPresent = false;
		walker = actors->actorAt(0);
		actors->setProtagonist(walker);
		walker->_isPresent = true;
		walker->_place = Saga::WorldPos(0, 0, 0);
		other = actors->actorAt(1);
	}

	// Open ground everywhere; metatile 1 is a walled room with a door gap
	// in its far u side at v = 43.
	static IsoSpec ground(int16 floor = kFloor, bool gap = true) {
		IsoSpec iso;
		iso.tiles.resize(5);
		iso.tiles[kFloor].terrain = 0x11;
		iso.tiles[kWall].terrain = 0x33;
		iso.tiles[kRough].terrain = 0x22;
		iso.platforms.resize(2);
		for (auto &column : iso.platforms[0].tiles)
			column.fill(floor);
		for (int u = 0; u < 8; ++u)
			for (int v = 0; v < 8; ++v)
				iso.platforms[1].tiles[u][v] = (u == 0 || u == 7 || v == 0 || v == 7) ? kWall : kFloor;
		if (gap)
			iso.platforms[1].tiles[7][3] = kFloor;
		iso.metaTiles.resize(2);
		iso.metaTiles[1].stack[0] = 1;
		iso.map[5][5] = 1;
		return iso;
	}

	// Where the walker's tile directions lead from its tile.
	std::pair<int, int> walkedTo(const Saga::ActorEntry *actor, int u, int v) {
		static const int du[8] = { 1, 1, 1, 0, -1, -1, -1, 0 };
		static const int dv[8] = { 1, 0, -1, -1, -1, 0, 1, 1 };
		for (int i = 0; i < actor->_walkStepsCount; ++i) {
			const int d = actor->_tileSteps[i];
			u += du[d];
			v += dv[d];
		}
		return { u, v };
	}

	Saga::ActorEntry *findPath(int fromU, int fromV, int toU, int toV, Saga::ActorEntry *actor = nullptr) {
		actor = actor ? actor : walker;
		actor->_place = Saga::WorldPos(tileCoord(fromU), tileCoord(fromV), 0);
		map->findTilePath(actor, actor->_place, Saga::WorldPos(tileCoord(toU), tileCoord(toV), 0));
		return actor;
	}

	Saga::SagaEngine *engine = nullptr;
	Saga::IsoMap *map = nullptr;
	Saga::ActorEntry *walker = nullptr;
	Saga::ActorEntry *other = nullptr;
};

TEST_F(SagaIsoPlaceTest, TheProtagonistGivesUpOnDearCellsOthersDoNot) {
	// Rough ground: nine a straight step, so cells past 11 steps cost over 100.
	loadIsoSpec(*map, ground(kRough), false);
	findPath(10, 20, 23, 20);
	EXPECT_EQ(std::make_pair(21, 20), walkedTo(walker, 10, 20));
	findPath(10, 20, 23, 20, other);
	EXPECT_EQ(std::make_pair(23, 20), walkedTo(other, 10, 20));
	EXPECT_EQ(13, other->_walkStepsCount);
}

TEST_F(SagaIsoPlaceTest, AMissingNeighbourIsADropOnlyAboveTheGround) {
	loadIsoSpec(*map, ground(), false);
	uint16 masks[8];
	// Tile u = 0 has nothing beyond it in u (edge type 0).
	for (int z : { 0, 4 }) {
		SCOPED_TRACE(z);
		walker->_place.z = z;
		map->findTilePath(walker, walker->_place, walker->_place);
		map->testPossibleDirections(0, 20, masks, false);
		for (int direction : { 4, 5, 6 })
			EXPECT_EQ(z > 0, (masks[direction] & 0x18) != 0) << "direction " << direction;
		for (int direction : { 0, 1, 2, 3, 7 })
			EXPECT_EQ(0, masks[direction] & 0x18) << "direction " << direction;
	}
	// A wall tile ahead closes the directions that lead into it.
	walker->_place.z = 0;
	map->testPossibleDirections(46, 44, masks, false);
	EXPECT_NE(0, masks[1] & 0x18) << "the wall at u 47";
	EXPECT_EQ(0, masks[5] & 0x18) << "open ground behind";
}

// On open ground a far target is reached as far as the search grid goes:
// its last cell short of the border, counted from the centre the walker
// stands on.
TEST_F(SagaIsoPlaceTest, SearchesReachTheEdgeOfTheirGrids) {
	loadIsoSpec(*map, ground(), false);
	const int reach = Saga::SAGA_SEARCH_DIAMETER - 2 - Saga::SAGA_SEARCH_DIAMETER / 2;
	findPath(80, 60, 120, 60);
	EXPECT_EQ(std::make_pair(80 + reach, 60), walkedTo(walker, 80, 60));
	EXPECT_LE(walker->_walkStepsCount, Saga::SAGA_SEARCH_QUEUE_SIZE);

	const int dragonReach = Saga::SAGA_DRAGON_SEARCH_DIAMETER - 2 - Saga::SAGA_DRAGON_SEARCH_DIAMETER / 2;
	walker->_place = Saga::WorldPos(tileCoord(80), tileCoord(60), 0);
	map->findDragonTilePath(walker, walker->_place, Saga::WorldPos(tileCoord(126), tileCoord(60), 0), 1);
	EXPECT_EQ(std::make_pair(80 + dragonReach, 60), walkedTo(walker, 80, 60));
}

TEST_F(SagaIsoPlaceTest, TheDragonRunsStraightOrTurnsSidewaysNeverBack) {
	loadIsoSpec(*map, ground(), false);
	walker->_place = Saga::WorldPos(tileCoord(80), tileCoord(60), 0);
	// The target lies behind the start direction (+u).
	map->findDragonTilePath(walker, walker->_place, Saga::WorldPos(tileCoord(72), tileCoord(62), 0), 1);
	ASSERT_GT(walker->_walkStepsCount, 0);
	EXPECT_EQ(std::make_pair(72, 62), walkedTo(walker, 80, 60));
	EXPECT_EQ(1, walker->_tileSteps[0]) << "it sets out the way it faces";
	for (int i = 0; i < walker->_walkStepsCount; ++i) {
		const int d = walker->_tileSteps[i];
		EXPECT_EQ(1, d & 1) << "step " << i << ": only the four straight directions";
		if (i > 0) {
			EXPECT_NE((walker->_tileSteps[i - 1] + 4) & 7, d) << "step " << i << " turns back";
		}
	}
	// Tiles below u 48 are out of its reach.
	walker->_place = Saga::WorldPos(tileCoord(60), tileCoord(60), 0);
	map->findDragonTilePath(walker, walker->_place, Saga::WorldPos(tileCoord(40), tileCoord(60), 0), 5);
	EXPECT_EQ(48, walkedTo(walker, 60, 60).first);
	// Walled in on all four sides, it has nowhere to go, whatever it faces.
	IsoSpec closed = ground();
	closed.platforms[0].tiles[1][4] = kWall;
	closed.platforms[0].tiles[3][4] = kWall;
	closed.platforms[0].tiles[2][3] = kWall;
	closed.platforms[0].tiles[2][5] = kWall;
	loadIsoSpec(*map, closed, false);
	walker->_place = Saga::WorldPos(tileCoord(82), tileCoord(60), 0);
	map->findDragonTilePath(walker, walker->_place, Saga::WorldPos(tileCoord(90), tileCoord(70), 0), 0);
	EXPECT_EQ(0, walker->_walkStepsCount);
}

TEST_F(SagaIsoPlaceTest, PlacesAreFoundAtTheDistanceInThePreferredDirection) {
	loadIsoSpec(*map, ground(), false);
	Saga::WorldPos result(0, 0, 77);
	const Saga::WorldPos start(20 * 16 + 3, 20 * 16 + 5, 0);
	map->placeOnTileMap(start, result, 0, 1);
	EXPECT_EQ(Saga::WorldPos(tileCoord(20), tileCoord(20), 77), result) << "the start tile's centre, z kept";
	struct Row {
		int direction;
		int u, v;
	};
	const Row rows[] = { { 1, 23, 20 }, { 3, 20, 17 }, { 7, 20, 23 } };
	for (const Row &row : rows) {
		SCOPED_TRACE(row.direction);
		map->placeOnTileMap(start, result, 3, (uint16)row.direction);
		EXPECT_EQ(tileCoord(row.u), result.x);
		EXPECT_EQ(tileCoord(row.v), result.y);
	}
	// Left of the map, where tile numbers are negative (nothing stands
	// there, so nothing is in the way on the ground).
	map->placeOnTileMap(Saga::WorldPos(-3 * 16 + 4, 2 * 16 + 4, 0), result, 3, 5);
	EXPECT_EQ(-6 * 16 + 8, result.x);
	EXPECT_EQ(2 * 16 + 8, result.y);
	// An actor on the way pushes the place aside.
	other->_isPresent = true;
	other->_place = Saga::WorldPos(tileCoord(21), tileCoord(20), 0);
	map->placeOnTileMap(start, result, 3, 1);
	EXPECT_NE(std::make_pair(tileCoord(23), tileCoord(20)), std::make_pair((int16)result.x, (int16)result.y));
}

// Mixed ground: tiles whose either side is open, rough or walled in any
// part, stacked two levels high over a map of four kinds of metatile.
IsoSpec mixedGround(uint32 &seed) {
	auto next = [&seed](uint32 range) {
		seed = seed * 1103515245 + 12345;
		return (seed >> 16) % range;
	};
	IsoSpec iso;
	iso.tiles.resize(12);
	for (size_t t = 2; t < iso.tiles.size(); ++t) {
		// Side 1 cheap, 0 medium, 2 dear, 3 and 4 closed.
		static const byte kSides[] = { 1, 1, 1, 0, 0, 2, 3, 4 };
		iso.tiles[t].terrain = (byte)(kSides[next(8)] << 4 | kSides[next(8)]);
		iso.tiles[t].terrainMask = (uint16)(next(2) ? 0xFFFF : next(0x10000));
	}
	iso.platforms.resize(4);
	for (IsoPlatformSpec &platform : iso.platforms)
		for (auto &column : platform.tiles)
			for (int16 &tile : column)
				tile = (int16)(next(5) == 0 ? 0 : 2 + next(10));
	iso.metaTiles.resize(4);
	for (size_t m = 0; m < iso.metaTiles.size(); ++m) {
		iso.metaTiles[m].stack[0] = (int16)m;
		iso.metaTiles[m].stack[1] = (int16)((m + 1) % 4);
	}
	for (auto &row : iso.map)
		for (int16 &cell : row)
			cell = (int16)next(4);
	iso.edgeType = (byte)(next(2) ? 4 : 0);
	return iso;
}

TEST_F(SagaIsoPlaceTest, PathsAndPlacesOverMixedGroundStayAsTheyWere) {
	// Of equally dear cells the first queued is tried first, and a full
	// queue takes no more: both decide which of equal paths is walked.
	// The plans over 40 maps, folded into one number, as the search made
	// them before it was made faster.
	uint32 seed = 7, hash = 2166136261u;
	auto fold = [&hash](uint32 value) {
		for (int i = 0; i < 4; ++i, value >>= 8)
			hash = (hash ^ (value & 0xFF)) * 16777619u;
	};
	auto foldWalk = [&](const Saga::ActorEntry *actor) {
		fold((uint32)actor->_walkStepsCount);
		for (int i = 0; i < actor->_walkStepsCount; ++i)
			fold(actor->_tileSteps[i]);
	};
	auto next = [&seed](uint32 range) {
		seed = seed * 22695477 + 1;
		return (int)((seed >> 16) % range);
	};
	for (int round = 0; round < 40; ++round) {
		loadIsoSpec(*map, mixedGround(seed), false);
		for (int walk = 0; walk < 12; ++walk) {
			const int z = next(3) == 0 ? 8 : 0;
			const int fromU = 8 + next(112), fromV = 8 + next(112);
			const Saga::WorldPos from(tileCoord(fromU), tileCoord(fromV), (int16)z);
			const Saga::WorldPos to(tileCoord(fromU - 14 + next(29)), tileCoord(fromV - 14 + next(29)), (int16)z);
			walker->_place = from;
			map->findTilePath(walker, from, to);
			foldWalk(walker);
			other->_place = from;
			map->findTilePath(other, from, to);
			foldWalk(other);
			Saga::WorldPos placed;
			map->placeOnTileMap(from, placed, (int16)next(12), (uint16)next(8));
			fold((uint32)placed.x);
			fold((uint32)placed.y);
			const Saga::WorldPos dragonFrom(tileCoord(48 + next(80)), from.y, (int16)z);
			map->findDragonTilePath(other, dragonFrom, to, (uint16)next(8));
			foldWalk(other);
		}
	}
	EXPECT_EQ(4288630488u, hash);
}

} // End of anonymous namespace
