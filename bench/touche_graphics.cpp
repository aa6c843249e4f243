// The Touche engine's hot paths on the fixture game's room (a 1280 x 400
// backdrop of buildings, windows and ground, not a regular pattern):
// unpacking an image (and loading one from the data file), one cycle's movement and drawing of 32 key characters
// scaled by depth, and copying the scrolled view out of the backdrop.
//   build/release/bench/bench_touche_graphics --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/touche/resource.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/rig.h"
#include "test/support/system_reads.h"

#include <stdio.h>
#include <string.h>

namespace {

ToucheFixture::Image roomImage() {
	ToucheFixture::Image img;
	img.width = ToucheFixture::kFixtureBackdropWidth;
	img.height = ToucheFixture::kFixtureBackdropHeight;
	img.pixels.resize(img.width * img.height);
	for (int y = 0; y < img.height; ++y)
		for (int x = 0; x < img.width; ++x)
			img.pixels[y * img.width + x] = ToucheFixture::fixtureBackdropPixel(x, y);
	return img;
}

// The decoder reads the resource from memory: the loader takes each image
// from the data file in one read.
void BM_ToucheUnpackImage(benchmark::State &state) {
	const ToucheFixture::Image img = roomImage();
	const ToucheFixture::Bytes packed = ToucheFixture::imageBytes(img);
	std::vector<byte> out(img.pixels.size());
	for (auto _ : state) {
		int w, h;
		Touche::decodeImage(packed.data(), packed.size(), out.data(), out.size(), w, h);
		benchmark::DoNotOptimize(out.data());
	}
	if (memcmp(out.data(), img.pixels.data(), out.size()) != 0)
		state.SkipWithError("the image did not come back");
	state.SetBytesProcessed(state.iterations() * (int64_t)out.size());
	state.SetLabel("1280x400 room, from memory");
}
BENCHMARK(BM_ToucheUnpackImage)->Unit(benchmark::kMicrosecond);

// The room's backdrop through the loader, from the data file on disk: its
// offset, one read of the packed picture, the unpacking.
void BM_ToucheLoadBackdrop(benchmark::State &state) {
	ToucheFixture::Rig rig;
	Touche::ToucheEngine *e = rig.engine.get();
	const long base = systemReadCalls(), asking = systemReadCalls() - base;
	long calls = 0;
	for (auto _ : state) {
		const long before = systemReadCalls();
		e->res_loadBackdrop(0);
		calls += systemReadCalls() - before - asking;
		benchmark::DoNotOptimize(e->_backdropPixels);
	}
	if (e->_backdropPixels[5 * e->_backdropWidth + 700] != ToucheFixture::fixtureBackdropPixel(700, 5))
		state.SkipWithError("the backdrop did not come back");
	state.SetBytesProcessed(state.iterations() * (int64_t)e->_backdropWidth * e->_backdropHeight);
	state.counters["reads_per_image"] = benchmark::Counter((double)calls / state.iterations());
	state.SetLabel("1280x400 room from touche.dat");
}
BENCHMARK(BM_ToucheLoadBackdrop)->Unit(benchmark::kMicrosecond);

void BM_ToucheScaledKeyCharsCycle(benchmark::State &state) {
	ToucheFixture::Rig rig;
	Touche::ToucheEngine *e = rig.engine.get();
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i) {
		Touche::KeyChar &k = e->_keyCharsTable[i];
		k = e->_keyCharsTable[0];
		k.num = i + 1;
		k.xPos = 40 + i * 18;
		k.yPos = 200 + (i % 4) * 40;
		k.zPos = 80 + (i * 5) % 70;
		k.anim = 0;
	}
	e->resetDrawOrder();
	for (auto _ : state) {
		e->sortKeyChars();
		for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
			e->waitForKeyCharPosition(i);
		benchmark::DoNotOptimize(e->_composeBuffer);
	}
	if (e->_keyCharsTable[5].drawnRect.isEmpty())
		state.SkipWithError("the key characters were not drawn");
	state.SetLabel("32 key characters at depths 80..149, goal < 2700 us");
}
BENCHMARK(BM_ToucheScaledKeyCharsCycle)->Unit(benchmark::kMicrosecond);

void BM_ToucheCopyRoomToOffscreen(benchmark::State &state) {
	ToucheFixture::Rig rig;
	Touche::ToucheEngine *e = rig.engine.get();
	e->_flagsTable[Touche::kFlagScrollX] = 333;
	e->_flagsTable[Touche::kFlagScrollY] = 0;
	e->_flagsTable[Touche::kFlagFullHeightView] = 1;
	for (auto _ : state) {
		e->copyRoomToOffscreen();
		benchmark::DoNotOptimize(e->_composeBuffer);
	}
	if (e->_composeBuffer[10 * 640 + 10] != ToucheFixture::fixtureBackdropPixel(343, 10))
		state.SkipWithError("the view was not copied");
	state.SetLabel("640x400 view at x 333");
}
BENCHMARK(BM_ToucheCopyRoomToOffscreen)->Unit(benchmark::kMicrosecond);

// The same view copied row by row as the reference. The view's rows start
// 333 bytes into the backdrop's; the copy's rows start as far into their
// 64 bytes, since a copy between rows of unlike alignment runs at half its
// speed.
void BM_ToucheCopyViewReference(benchmark::State &state) {
	const std::vector<byte> room(1280 * 400, 7);
	const BenchCopy::CopyBuffers buffers(room.size(), room.data());
	const byte *src = buffers.source();
	byte *dst = buffers.destination() + 333 % 64;
	for (auto _ : state) {
		for (int y = 0; y < 400; ++y)
			memcpy(&dst[y * 640], &src[y * 1280 + 333], 640);
		benchmark::DoNotOptimize(dst);
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_ToucheCopyViewReference)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
