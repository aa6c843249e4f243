// The goblins' path checks over the 26 x 28 map of the version-1 games,
// walked from one corner to the other: straight round pillars, and through
// way points round a wall; and over a 40 x 25 map of the later games, whose
// grid lies in the script variables, for a goblin object on its route.

#include <benchmark/benchmark.h>

#include "engines/gob/map.h"
#include "engines/gob/mult.h"
#include "test/engines/gob/rig.h"

namespace {

// An open floor with pillars the walk steps round; with wall, a wall down
// the middle with a gap at the top, which the way points lead through.
struct Room {
	Gob::Map_v1 map{ nullptr };

	explicit Room(bool wall) {
		map.init();
		for (int y = 0; y < map._height; y++)
			for (int x = 0; x < map._width; x++)
				map.setPass(x, y, (x % 4 == 2 && y % 3 == 1) || (wall && x == 13 && y > 0) ? 0 : 1);
		map._wayPoints[0] = { 12, 0, 0 };
		map._wayPoints[1] = { 14, 0, 0 };
		map._wayPoints[2] = { -1, -1, 0 };
	}
};

void BM_GobCheckStraightPath(benchmark::State &state) {
	static Room *room = new Room(false);
	state.counters["reached"] = room->map.checkStraightPath(0, 27, 25, 0) == Gob::Map::kPathReached;
	for (auto _ : state)
		benchmark::DoNotOptimize(room->map.checkStraightPath(0, 27, 25, 0));
}
BENCHMARK(BM_GobCheckStraightPath)->Unit(benchmark::kMicrosecond);

void BM_GobCheckWayPointPath(benchmark::State &state) {
	static Room *room = new Room(true);
	state.counters["reached"] = room->map.checkWayPointPath(0, 27, 25, 27, 0, 1);
	for (auto _ : state)
		benchmark::DoNotOptimize(room->map.checkWayPointPath(0, 27, 25, 27, 0, 1));
}
BENCHMARK(BM_GobCheckWayPointPath)->Unit(benchmark::kMicrosecond);

// 8 x 8 pixel cells on a 320-pixel screen; pillars and a ragged wall with
// a gap at the top, so that the walk steps round and along it.
struct LaterRoom {
	GobFixture::Rig rig;
	Gob::Map_v2 map{ rig.engine.get() };
	Gob::Mult::MultObject goblin = {};

	LaterRoom() {
		rig.giveVariables(4000);
		map._screenWidth = 320;
		map._cellWidth = map._cellHeight = 8;
		map._width = map._passStride = 40;
		map._height = 25;
		map._passOffset = 0;
		for (int y = 0; y < map._height; y++)
			for (int x = 0; x < map._width; x++) {
				const bool pillar = x % 5 == 2 && y % 4 == 1;
				const bool wall = x == 20 + (y % 3) && y > 2 && y < 22;
				map.setPass(x, y, pillar || wall ? 0 : 1);
			}
	}
};

void BM_GobCheckStraightPathLaterMap(benchmark::State &state) {
	static LaterRoom *room = new LaterRoom();
	state.counters["reached"] = room->map.checkStraightPath(&room->goblin, 0, 24, 39, 0) == Gob::Map::kPathReached;
	for (auto _ : state)
		benchmark::DoNotOptimize(room->map.checkStraightPath(&room->goblin, 0, 24, 39, 0));
}
BENCHMARK(BM_GobCheckStraightPathLaterMap)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
