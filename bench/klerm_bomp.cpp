// BOMP images drawn into a room-sized buffer: a detailed 200 x 100 image,
// plain, behind a mask plane, and scaled to half ("ns_per_pixel" of the
// image).

#include <benchmark/benchmark.h>

#include "engines/klerm/bomp.h"
#include "test/engines/klerm/bomp_writer.h"

#include <string.h>
#include <vector>

namespace {

// Encodes a generated picture once, then times repeated draws of it from a single parameter block.
// The block only points at the encoded lines, the screen and the mask, so those vectors must stay
// alive and unresized through the loop.
const int kWidth = 200, kHeight = 100;
const int kScreenWidth = 320, kScreenHeight = 200;

void BM_DrawBomp(benchmark::State &state) {
	// Bit 0 adds the mask and bit 1 the half scale, so the registered arguments 0, 1 and 2 never
	// combine them.
	const bool masked = state.range(0) & 1;
	const bool scaled = state.range(0) & 2;
	KlermTest::Picture pic = KlermTest::detailedPicture(kWidth, kHeight, 8, 17);
	const std::vector<byte> lines = KlermTest::bompLines(pic);
	std::vector<byte> screen(kScreenWidth * kScreenHeight);
	std::vector<byte> mask(kScreenWidth / 8 * kScreenHeight);
	for (size_t i = 0; i < mask.size(); i++)
		mask[i] = (byte)(i * 37 % 7 == 0 ? 0xF0 : 0);
	Klerm::BompDrawParams p;
	memset(&p, 0, sizeof(p));
	p.dst = screen.data();
	p.dstWidth = kScreenWidth;
	p.dstHeight = kScreenHeight;
	p.dstPitch = kScreenWidth;
	// Unscaled, this covers columns 60 to 259 and rows 50 to 149, wholly inside the buffer.
	p.x = 60;
	p.y = 50;
	p.src = lines.data();
	p.srcSize = (uint32)lines.size();
	p.srcWidth = kWidth;
	p.srcHeight = kHeight;
	p.scaleX = p.scaleY = scaled ? 128 : 255;
	p.maskPtr = masked ? mask.data() : nullptr;
	p.maskPitch = kScreenWidth / 8;
	for (auto _ : state) {
		Klerm::drawBomp(p);
		benchmark::DoNotOptimize(screen.data());
	}
	// The divisor stays at 20000 source pixels for the scaled run too, although fewer are drawn.
	state.counters["ns_per_pixel"] = benchmark::Counter(double(kWidth * kHeight),
	                                                    benchmark::Counter::kIsIterationInvariantRate |
	                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawBomp)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
