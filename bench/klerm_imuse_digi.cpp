// Digital music data: a bundle block of 8192 bytes decoded by the LZ codec
// with its running sums and a regrouping (codec 12, the slowest LZ path)
// and 12-bit samples unpacked to 16-bit ones, both in MB/s of output; a
// memcpy of the same size is the baseline.

#include <benchmark/benchmark.h>

#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "test/engines/klerm/bundle_writer.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

using Klerm::BundleCodecs::kMaxBlockSize;

// A block of short and long copies among literals, as music compresses.
std::vector<byte> musicBlock() {
	KlermTest::LzStream lz;
	int out = 0, i = 0;
	while (out < kMaxBlockSize - 40) {
		switch (i++ % 4) {
		case 0:
			lz.literal((byte)(i * 13)).literal((byte)(i * 7));
			out += 2;
			break;
		case 1:
			lz.shortCopy(2, 5);
			out += 5;
			break;
		case 2:
			lz.literal((byte)i);
			out += 1;
			break;
		default:
			lz.longCopy(out > 100 ? 100 : 2, 18);
			out += 18;
			break;
		}
	}
	return lz.end();
}

void BM_BundleLzBlock(benchmark::State &state) {
	std::vector<byte> block = musicBlock();
	alignas(64) static byte output[kMaxBlockSize];
	int32 n = 0;
	for (auto _ : state) {
		n = Klerm::BundleCodecs::decompressCodec((int32)state.range(0), block.data(), output, (int32)block.size());
		benchmark::DoNotOptimize(output);
	}
	state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_BundleLzBlock)->Arg(1)->Arg(12)->Unit(benchmark::kMicrosecond);

void BM_Unpack12BitSamples(benchmark::State &state) {
	std::vector<byte> packed(6144);
	for (size_t i = 0; i < packed.size(); i++)
		packed[i] = (byte)(i * 29);
	int32 n = 0;
	for (auto _ : state) {
		byte *out = nullptr;
		n = Klerm::BundleCodecs::unpack12BitSamples(packed.data(), &out, (int32)packed.size());
		benchmark::DoNotOptimize(out);
		free(out);
	}
	state.SetBytesProcessed(state.iterations() * n);
}
BENCHMARK(BM_Unpack12BitSamples)->Unit(benchmark::kMicrosecond);

void BM_BlockCopyBaseline(benchmark::State &state) {
	alignas(64) static byte source[kMaxBlockSize];
	alignas(64) static byte target[kMaxBlockSize + 4096];
	for (auto _ : state) {
		memcpy(target + 2048, source, kMaxBlockSize);
		benchmark::DoNotOptimize(target);
	}
	state.SetBytesProcessed(state.iterations() * kMaxBlockSize);
}
BENCHMARK(BM_BlockCopyBaseline)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
