// IMD frames of a detailed 320 x 200 picture decoded into a surface, one
// benchmark per kind of frame: frames per second, beside a plain copy of
// the picture's bytes. The videos run at 12 to 15 frames a second.

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "bench/copy_baseline.h"
#include "engines/gob/imd.h"
#include "engines/gob/video.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/stk_writer.h"

namespace {

enum { kWidth = 320, kHeight = 200 };

// Shaded sky, a dithered horizon and noisy ground in 64 colours.
const GobFixture::Bytes &picture() {
	static GobFixture::Bytes pixels;
	if (pixels.empty()) {
		uint32 seed = 7;
		for (int y = 0; y < kHeight; y++) {
			for (int x = 0; x < kWidth; x++) {
				seed = seed * 1103515245 + 12345;
				const int horizon = 80 + (x * 7 % 23) + x / 40;
				pixels.push_back(y < horizon ? (byte)(1 + y / 6 + (((x + y) & 3) == 0))
				                             : (byte)(32 + ((seed >> 16) % 8) + (y - horizon) / 10));
			}
		}
	}
	return pixels;
}

// The frame data of each kind for the picture: the type byte, then its
// pixels as that kind stores them.
GobFixture::Bytes frameData(byte type) {
	const GobFixture::Bytes &p = picture();
	GobFixture::Bytes data = { type };
	auto append = [&](const GobFixture::Bytes &b) { data.insert(data.end(), b.begin(), b.end()); };
	switch (type) {
	case 2:
		append(p);
		break;
	case 0x82:
		append(GobFixture::packLzss(p));
		break;
	case 0x42:
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < kWidth; x += 4)
				data.push_back(p[y * kWidth + x]);
		break;
	case 0x22:
		for (int y = 0; y < kHeight; y += 2)
			data.insert(data.end(), p.begin() + y * kWidth, p.begin() + (y + 1) * kWidth);
		break;
	default: {
		// Sparse: a third of each row changes, in runs of 12 between gaps.
		const bool half = type != 1;
		for (int y = 0; y < kHeight; y += half ? 2 : 1) {
			std::vector<GobFixture::SparseRun> runs;
			for (int x = 0; x < kWidth; x += 36)
				runs.push_back({ 24, GobFixture::Bytes(p.begin() + y * kWidth + x + 24, p.begin() + y * kWidth + x + 36) });
			append(GobFixture::sparseRow(runs));
		}
		break;
	}
	}
	return data;
}

void decode(benchmark::State &state, byte type) {
	static Gob::SurfaceDesc *surface = new Gob::SurfaceDesc(0x13, kWidth, kHeight);
	const GobFixture::Bytes data = frameData(type);
	Gob::ImdPlayer player(nullptr);
	Gob::ImdFile imd;
	memset(&imd, 0, sizeof(imd));
	imd.width = kWidth;
	imd.height = kHeight;
	imd.surface = surface;
	imd.frameDataCapacity = imd.videoBufferCapacity = kWidth * kHeight + 500;
	player._frameData = new byte[data.size()];
	memcpy(player._frameData, data.data(), data.size());
	player._frameDataSize = (uint32)data.size();
	player._vidBuffer = new byte[imd.videoBufferCapacity + 500];
	for (auto _ : state) {
		player.decodeFrame(&imd);
		benchmark::DoNotOptimize(surface->_vidMem);
		benchmark::ClobberMemory();
	}
	state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}

void BM_GobImdWhole(benchmark::State &state) { decode(state, 2); }
BENCHMARK(BM_GobImdWhole);
void BM_GobImdPackedWhole(benchmark::State &state) { decode(state, 0x82); }
BENCHMARK(BM_GobImdPackedWhole);
void BM_GobImdSparse(benchmark::State &state) { decode(state, 1); }
BENCHMARK(BM_GobImdSparse);
void BM_GobImdQuarterWidth(benchmark::State &state) { decode(state, 0x42); }
BENCHMARK(BM_GobImdQuarterWidth);
void BM_GobImdHalfHeight(benchmark::State &state) { decode(state, 0x22); }
BENCHMARK(BM_GobImdHalfHeight);
void BM_GobImdSparseHalfHeight(benchmark::State &state) { decode(state, 0x03); }
BENCHMARK(BM_GobImdSparseHalfHeight);

void BM_GobImdCopyBaseline(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, picture().data(), picture().size());
	state.counters["frames/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GobImdCopyBaseline);

} // End of anonymous namespace
