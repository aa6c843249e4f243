// The Sword1 router on the largest walk grid it accepts: 199 barriers
// (short walls and furniture edges scattered over a 1280 x 800 floor) and
// 198 nodes around them; one route from corner to corner, planned and
// written as a walk.
//   build-rel/bench/bench_sword1_route --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/router.h"
#include "engines/sword1/sections.h"
#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/walk_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint32 kGrid = 0x0A000000, kWalkSet = 0x0A000001, kMega = 0x20001;

Bytes largestGrid() {
	std::vector<Bar> bars;
	// Walls in a loose lattice, none closing a cell, so that the route
	// winds between them.
	for (int i = 0; bars.size() < 199; i++) {
		const int cx = 160 + (i * 97) % 1000, cy = 160 + (i * 61) % 560;
		if (i % 3 == 0)
			bars.push_back({ cx, cy, cx + 40, cy });
		else if (i % 3 == 1)
			bars.push_back({ cx, cy, cx, cy + 30 });
		else
			bars.push_back({ cx, cy, cx + 25, cy + 20 });
	}
	std::vector<Node> nodes;
	for (int i = 0; nodes.size() < 198; i++)
		nodes.push_back({ 150 + (i % 18) * 60 + (i * 7) % 13, 150 + (i / 18) * 55 + (i * 5) % 11 });
	return walkGridBytes(bars, nodes, false);
}

class RouteRig {
public:
	RouteRig() : _system(640, 480), _game("sword1") {
		resetEngineEnvironment(_game.path());
		ClusterSet set;
		addResidentSections(set);
		CompactWords floor;
		floor.set(32, (int32)kGrid);
		CompactWords mega;
		mega.set(0, 5).set(12, 0x20000).set(96, 65536).set(332, (int32)kWalkSet);
		std::vector<int32> megaWords = mega.words;
		megaWords.resize(85 + 5 * 2000, 0);
		set.resource(compactListId(2)) = compactSectionBytes({ floor.words, megaWords }, false);
		set.resource(kGrid) = largestGrid();
		set.resource(kWalkSet) = walkSetBytes(evenWalkSet(12, 18));
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(2);
		_router.reset(new Router(_objects.get(), _res.get()));
	}
	~RouteRig() {
		_router.reset();
		_objects.reset();
		_res.reset();
	}

	int32 route() {
		Compact *mega = _objects->fetchObject(kMega);
		mega->posX = 130;
		mega->posY = 130;
		mega->dir = 3;
		return _router->routeFinder((int32)kMega, mega, 1250, 770, 4);
	}

private:
	TestSystem _system;
	TempDir _game;
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Router> _router;
};

void BM_Sword1RouteLargestGrid(benchmark::State &state) {
	RouteRig rig;
	int32 result = 0;
	for (auto _ : state)
		result = rig.route();
	if (result != ROUTE_WALK)
		state.SkipWithError("no route across the grid");
	state.SetLabel("199 bars, 198 nodes, corner to corner");
}
BENCHMARK(BM_Sword1RouteLargestGrid)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
