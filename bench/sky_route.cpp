// The auto-route across a room with walls and furniture, as a character's
// click on the far side asks for: the wave over the grid and the legs.
//   build/release/bench/bench_sky_route --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sky/autoroute.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/grid.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <stdio.h>

using namespace SkyFixture;

namespace {

// Two walls with gaps at opposite ends, tables and a pillar.
bool roomBlocked(int c, int r) {
	if (c == 12 && r < 19)
		return true;
	if (c == 27 && r > 4)
		return true;
	if (r == 14 && c > 3 && c < 10)
		return true;
	if (c >= 31 && c <= 34 && r >= 9 && r <= 11)
		return true;
	return (c * 7 + r * 13) % 53 == 0;
}

void BM_SkyAutoRouteAcrossARoom(benchmark::State &state) {
	TempGameDir dir("sky-bench-route");
	resetEngineEnvironment(dir.path());
	Sky::SkyEngine::_state.dataVersion = 368;
	DataDisk disk;
	disk.add(60001, gridFile(roomBlocked));
	CompactFile cpt = minimalCompactFile();
	cpt.lists[0].resize(7);
	cpt.lists[0][5] = CompactSlot{ 1, objectRecord({ { 6, 1 }, { 12, 128 + 2 * 8 }, { 14, 136 + 2 * 8 }, { 102, 128 + 37 * 8 },
	                                                  { 104, 136 + 21 * 8 }, { 106, 6 }, { 110, 1 } }), "walker" };
	cpt.lists[0][6] = CompactSlot{ 6, std::vector<uint16>(32, 0), "route" };
	writeGame(dir, disk, &cpt);
	fflush(stdout);
	Sky::Disk skyDisk;
	Sky::CompactDatabase compacts;
	Sky::Grid grid(&skyDisk, &compacts);
	grid.reloadAllGrids();
	Sky::AutoRoute route(&grid, &compacts);
	Sky::Compact *walker = compacts.compactAt(5);
	uint16 result = 0;
	for (auto _ : state) {
		result = route.routeFor(walker);
		benchmark::DoNotOptimize(result);
	}
	if (result != 0)
		state.SkipWithError("no route found");
	state.SetLabel("40x24 cells, two walls, furniture");
}
BENCHMARK(BM_SkyAutoRouteAcrossARoom)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
