// HE images on content like a game's (a detailed picture with transparent
// holes): run-length decoding of a 320 x 200 image whole and clipped to a
// quarter (Mpx/s of the drawn area, beside a copy of the same area at full
// speed), a 256 x 256 image turned by 30 degrees onto the screen, the
// nearest-colour remap of an image's palette, and a flood fill of a
// 640 x 480 screen of ragged areas.

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/klerm/he/floodfill_he.h"
#include "engines/klerm/he/wiz_he.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/wiz_writer.h"

#include <random>
#include <string>
#include <vector>

namespace {

const int kW = 320, kH = 200;

// Runs of a colour, noise and transparent holes, as a game's picture.
KlermTest::Picture detailed(int w, int h, unsigned seed) {
	return KlermTest::detailedWizPicture(w, h, seed, 5, 4, 40);
}

void BM_WizDecode(benchmark::State &state) {
	const bool clipped = state.range(0) & 1;
	const int flags = (state.range(0) & 2) ? Klerm::kWIFFlipX : 0;
	const KlermTest::Picture pic = detailed(kW, kH, 3);
	const std::vector<byte> rows = KlermTest::wizRows(pic, 5);
	std::vector<byte> screen(kW * kH);
	// Clipped: only the bottom right quarter lies on the screen.
	const int x = clipped ? kW / 2 : 0, y = clipped ? kH / 2 : 0;
	const int area = clipped ? kW * kH / 4 : kW * kH;
	for (auto _ : state) {
		Klerm::Wiz::copyWizImage(screen.data(), rows.data(), (uint32)rows.size(), kW, kH, x, y, kW, kH, 0, flags, 0,
		                         0);
		benchmark::DoNotOptimize(screen.data());
	}
	state.counters["Mpx/s"] = benchmark::Counter(double(area) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
	state.SetLabel(std::string(clipped ? "a quarter on screen" : "whole") + (flags ? ", mirrored" : ""));
}
BENCHMARK(BM_WizDecode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The copy of the drawn area at full speed: the figure a decode is read
// against.
void BM_WizCopyBaseline(benchmark::State &state) {
	const int area = state.range(0) ? kW * kH / 4 : kW * kH;
	BenchCopy::CopyBuffers buffers(area);
	for (auto _ : state)
		buffers.copy();
	state.counters["Mpx/s"] = benchmark::Counter(double(area) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WizCopyBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_WizPolygonTransform(benchmark::State &state) {
	HEImageRig rig(72, 640, 480);
	const int n = rig.addImage(KlermTest::WizImage(detailed(256, 256, 9)).rle(5).bytes());
	for (auto _ : state)
		rig.wiz->drawWizScaledRotated(n, 0, 320, 240, 0, 30, 256, 0, Klerm::kWIFForeground, 0, 0);
	state.counters["Mpx/s"] =
	    benchmark::Counter(256.0 * 256.0 / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WizPolygonTransform)->Unit(benchmark::kMicrosecond);

void BM_RemapHEPalette(benchmark::State &state) {
	HEImageRig rig;
	std::mt19937 rng(5);
	for (int i = 0; i < 768; i++)
		rig.e->_currentPalette[i] = (byte)rng();
	std::vector<byte> image(768), table(256);
	for (byte &b : image)
		b = (byte)rng();
	for (auto _ : state) {
		rig.e->remapHEPalette(image.data(), table.data());
		benchmark::DoNotOptimize(table.data());
	}
}
BENCHMARK(BM_RemapHEPalette)->Unit(benchmark::kMicrosecond);

void BM_FloodFill(benchmark::State &state) {
	const int w = 640, h = 480;
	// Ragged walls of colour 1 on 0: many spans a row.
	std::vector<byte> ground(w * h, 0);
	std::mt19937 rng(11);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			if (rng() % 7 == 0)
				ground[y * w + x] = 1;
	std::vector<byte> pixels(w * h);
	for (auto _ : state) {
		state.PauseTiming();
		pixels = ground;
		state.ResumeTiming();
		Klerm::FloodFillState *ffs =
		    Klerm::newFloodFillState(pixels.data(), w, h, w, Common::Rect(0, 0, w - 1, h - 1), 0, 9);
		Klerm::floodFillScan(w / 2, h / 2, ffs);
		Klerm::deleteFloodFillState(ffs);
		benchmark::DoNotOptimize(pixels.data());
	}
}
BENCHMARK(BM_FloodFill)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
