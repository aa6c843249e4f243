// The router's worst case: a room of 190 bars in rows with gaps and 190
// way points between them, a walk from one corner to the other.
//   build/release/bench/bench_sword2_route --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sword2/logic.h"
#include "engines/sword2/router.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/walk_writer.h"

#include <stdio.h>

using namespace Sword2Fixture;

namespace {

const uint32 kGrid = 3000;

// Ten fences across the room, each of 19 posts with gaps; nodes in the
// gaps and between the fences.
WalkGrid fencedRoom() {
	WalkGrid grid;
	for (int fence = 0; fence < 10; fence++) {
		const int y = 60 + fence * 34;
		for (int post = 0; post < 19; post++) {
			const int x = 20 + post * 60 + (fence & 1) * 30;
			grid.bars.push_back({ x, y, x + 44, y + (post % 3) });
			grid.nodes.push_back({ x + 52, y + 1 });
		}
	}
	return grid;
}

void BM_Sword2RouteAcrossAFencedRoom(benchmark::State &state) {
	Rig rig;
	rig.files.game.resource(kGrid) = walkGridResource(fencedRoom());
	fflush(stdout);
	Sword2::Sword2Engine *e = rig.start();
	if (!e) {
		state.SkipWithError("the game did not start");
		return;
	}
	Sword2::Router *router = e->_logic->_routeFinder;
	e->_logic->setVar(0, kPlayer);
	router->placeWalkGrid(kGrid);
	const Bytes mega = megaRecord(30, 40, 4);
	const Bytes walk = walkDataRecord(WalkDataSpec());
	int result = 0;
	for (auto _ : state) {
		result = router->routeFinder(mega.data(), walk.data(), 1150, 420, 8);
		benchmark::DoNotOptimize(result);
	}
	if (result != Sword2::ROUTE_WALK)
		state.SkipWithError("no route found");
}

} // End of anonymous namespace

BENCHMARK(BM_Sword2RouteAcrossAFencedRoom)->Unit(benchmark::kMillisecond);
