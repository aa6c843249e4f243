// Unpacking a packed data-disk file: a 320 x 200 room picture of detailed,
// irregular content (shaded walls, edges, noise), packed by the test-side
// packer, unpacked as the data disk does for every packed file.
//   build/release/bench/bench_sky_rnc --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sky/rnc.h"
#include "test/engines/sky/data_writer.h"

#include <string.h>

namespace {

SkyFixture::Bytes roomPicture() {
	SkyFixture::Bytes b(320 * 200);
	uint32 seed = 2024;
	for (int y = 0; y < 200; y++) {
		for (int x = 0; x < 320; x++) {
			seed = seed * 1664525 + 1013904223;
			const int wall = (x / 40 + y / 25) % 5;
			byte v = (byte)(16 + wall * 12 + (y % 25) / 3);
			if ((seed >> 24) < 40)
				v = (byte)(v + ((seed >> 16) & 7));
			if (x % 40 == 0 || y % 25 == 0)
				v = 240;
			b[y * 320 + x] = v;
		}
	}
	return b;
}

void BM_SkyRncUnpackRoom(benchmark::State &state) {
	const SkyFixture::Bytes picture = roomPicture();
	SkyFixture::RncOptions options;
	options.window = 1024;
	const SkyFixture::Bytes stream = SkyFixture::rncPack(picture, options);
	SkyFixture::Bytes out(picture.size());
	Sky::RncDecoder decoder;
	for (auto _ : state) {
		const int32 n = decoder.unpackM1(stream.data(), (uint32)stream.size(), out.data(), (uint32)out.size());
		benchmark::DoNotOptimize(n);
	}
	if (memcmp(out.data(), picture.data(), out.size()) != 0)
		state.SkipWithError("the picture did not come back");
	state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
	state.SetLabel("320x200 room, " + std::to_string(stream.size()) + " bytes packed");
}
BENCHMARK(BM_SkyRncUnpackRoom)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
