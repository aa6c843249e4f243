// The handheld line scalers on the picture sizes they serve: three quarters,
// the 5-to-6 stretch and the smartphone scaler on 320x200, half and half
// width on 640x480. Reports source megapixels per second.
//
//   bench_wince_line_scalers --benchmark_min_time=0.2

#include "backends/wince/CEScaler.h"
#include "graphics/scaler.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <vector>

namespace {

void runLineScaler(benchmark::State &state, ScalerFunction scaler, int w, int h) {
	setupScalerTables(565);
	selectLineScalerFormat();
	const uint32_t pitch = (w + 3) * 2;
	std::vector<uint16_t> src((w + 3) * (h + 3));
	uint32_t seed = 7;
	for (auto &p : src) {
		seed = seed * 1103515245 + 12345;
		p = (uint16_t)(seed >> 10);
	}
	// Wide and tall enough for every scaler's output.
	std::vector<uint16_t> dst((w + 3) * (h * 6 / 5 + 3));
	for (auto _ : state) {
		scaler((const uint8_t *)src.data(), pitch, (uint8_t *)dst.data(), pitch, w, h);
		benchmark::DoNotOptimize(dst.data());
		benchmark::ClobberMemory();
	}
	state.counters["MPix/s"] = benchmark::Counter((double)w * h * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void BM_ThreeQuarterWidth(benchmark::State &state) {
	runLineScaler(state, scaleThreeQuarterWidth, 320, 200);
}
void BM_Stretch5To6(benchmark::State &state) {
	runLineScaler(state, scaleStretch5To6, 320, 200);
}
void BM_Smartphone(benchmark::State &state) {
	runLineScaler(state, scaleSmartphone, 320, 200);
}
void BM_Half(benchmark::State &state) {
	runLineScaler(state, scaleHalf, 640, 480);
}
void BM_HalfWidth(benchmark::State &state) {
	runLineScaler(state, scaleHalfWidth, 640, 240);
}

} // End of anonymous namespace

BENCHMARK(BM_ThreeQuarterWidth);
BENCHMARK(BM_Stretch5To6);
BENCHMARK(BM_Smartphone);
BENCHMARK(BM_Half);
BENCHMARK(BM_HalfWidth);
