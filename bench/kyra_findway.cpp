// findWay on a room's walk mask as a forest room of the first game has
// it: the floor between the horizon and the control panel with tree
// trunks, a pond and a fallen log; paths from the edges to clicked points
// across and around them. Times are per planned path.
//   build/release/bench/bench_kyra_findway --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"

#include <vector>

namespace {

void BM_KyraFindWay(benchmark::State &state) {
	KyraRig rig;
	Kyra::KyraEngine &engine = rig.started();
	Kyra::Screen &screen = *engine.screen();
	screen.setShapePages(5, 3);
	engine.setWalkLimits((uint16)((136 << 8) | 50));
	screen.blockOutRegion(0, 0, 320, 56);                 // above the horizon
	const int trunks[][4] = { { 40, 56, 14, 40 }, { 118, 60, 18, 52 }, { 236, 56, 12, 46 }, { 280, 90, 16, 30 } };
	for (const auto &t : trunks)
		screen.blockOutRegion(t[0], t[1], t[2], t[3]);
	screen.blockOutRegion(160, 100, 60, 22);             // the pond
	screen.blockOutRegion(70, 118, 80, 8);               // a fallen log
	struct Walk {
		int x, y, toX, toY;
	};
	const Walk walks[] = {
		{ 12, 100, 300, 80 }, { 300, 130, 20, 70 }, { 150, 134, 190, 90 }, { 60, 110, 260, 110 },
		{ 200, 70, 100, 130 }, { 20, 130, 230, 130 },
	};
	std::vector<int32> table(150);
	size_t i = 0;
	for (auto _ : state) {
		const Walk &w = walks[i++ % (sizeof(walks) / sizeof(walks[0]))];
		benchmark::DoNotOptimize(engine.findWay(w.x, w.y, w.toX, w.toY, table.data(), 150));
	}
}
BENCHMARK(BM_KyraFindWay)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
