// Format 80 decoding: a painted 320 x 200 room as the CPS writer codes it
// (literal blocks and fills), a shape's worth of pixels as encodeShape
// codes it (copies from earlier output), and memory copies of as many
// bytes for comparison. Bytes are output bytes.
//   build/release/bench/bench_kyra_format80 --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <vector>

namespace {

void BM_KyraFormat80Room(benchmark::State &state) {
	const std::vector<byte> room = roomPicture(31);
	const std::vector<byte> packed = format80(room);
	std::vector<byte> page(Kyra::SCREEN_PAGE_SIZE);
	for (auto _ : state) {
		benchmark::DoNotOptimize(Kyra::Screen::decodeFrame4(packed.data(), (uint32)packed.size(), page.data(), 64000));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * 64000);
}
BENCHMARK(BM_KyraFormat80Room);

void BM_KyraFormat80Shape(benchmark::State &state) {
	// Twelve rows of a figure-sized strip of the room: repeats within and
	// between rows, as character frames have.
	const std::vector<byte> room = roomPicture(32);
	std::vector<byte> strip;
	for (int y = 0; y < 48; ++y)
		strip.insert(strip.end(), room.begin() + (70 + y / 4) * 320 + 40, room.begin() + (70 + y / 4) * 320 + 40 + 72);
	std::vector<byte> packed(strip.size() * 2);
	packed.resize(Kyra::Screen::encodeShapeAndCalculateSize(strip.data(), packed.data(), (uint32)strip.size()));
	std::vector<byte> out(strip.size());
	for (auto _ : state) {
		benchmark::DoNotOptimize(Kyra::Screen::decodeFrame4(packed.data(), (uint32)packed.size(), out.data(), (uint32)out.size()));
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * out.size());
}
BENCHMARK(BM_KyraFormat80Shape);

// A memory copy of the shape-sized output above, the bytes it writes.
void BM_KyraShapeCopy(benchmark::State &state) {
	const std::vector<byte> room = roomPicture(32);
	BenchCopy::runCopyBaseline(state, room.data() + 70 * 320, 48 * 72);
}
BENCHMARK(BM_KyraShapeCopy);

void BM_KyraPageCopy(benchmark::State &state) {
	const std::vector<byte> room = roomPicture(31);
	BenchCopy::runCopyBaseline(state, room.data(), 64000);
}
BENCHMARK(BM_KyraPageCopy);

} // End of anonymous namespace
