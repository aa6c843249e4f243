// The archive unpacker on a packed background picture: MB/s of output,
// beside a plain copy of the same bytes. The format bounds the speed (a
// flag byte per eight items, references of 3 to 18 bytes into a 4 KiB
// window), so the goal is in MB/s: at least 1.5 GB/s of output.

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "bench/copy_baseline.h"
#include "engines/gob/dataio.h"
#include "test/engines/gob/stk_writer.h"

namespace {

// A 320 x 100 scene: shaded sky bands, a dithered hill line and noisy
// ground, so the stream mixes literals with short and long references as a
// game picture does.
const GobFixture::Bytes &scene() {
	static GobFixture::Bytes pixels;
	if (pixels.empty()) {
		uint32 seed = 7;
		for (int y = 0; y < 100; y++) {
			for (int x = 0; x < 320; x++) {
				seed = seed * 1103515245 + 12345;
				const int hill = 40 + (x * 7 % 23) + (x / 40);
				byte c;
				if (y < hill)
					c = (byte)(16 + y / 8 + (((x + y) & 3) == 0 ? 1 : 0));
				else
					c = (byte)(48 + ((seed >> 16) % 6) + (y - hill) / 12);
				pixels.push_back(c);
			}
		}
	}
	return pixels;
}

void BM_GobUnpackData(benchmark::State &state) {
	static const GobFixture::Bytes packed = GobFixture::packLzss(scene());
	std::vector<byte> out(scene().size());
	for (auto _ : state) {
		Gob::DataIO::unpackData(packed.data(), (uint32)packed.size(), out.data(), (uint32)out.size());
		benchmark::DoNotOptimize(out.data());
	}
	state.SetBytesProcessed(state.iterations() * out.size());
	state.SetLabel("goal: at least 1.5 GB/s");
}
BENCHMARK(BM_GobUnpackData);

void BM_GobUnpackMemcpyBaseline(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, scene().data(), scene().size());
}
BENCHMARK(BM_GobUnpackMemcpyBaseline);

} // End of anonymous namespace
