// The packed-sprite decoders drawing a detailed 320 x 100 scene into the
// screen surface: MB/s of pixels, beside a plain copy of the same bytes.

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "bench/copy_baseline.h"
#include "engines/gob/global.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sprite_writer.h"

namespace {

enum { kWidth = 320, kHeight = 100 };

// Shaded bands, a dithered horizon and noisy ground in 16 colours, so that
// every packing meets short and long runs as in a game picture.
const GobFixture::Bytes &scene() {
	static GobFixture::Bytes pixels;
	if (pixels.empty()) {
		uint32 seed = 11;
		for (int y = 0; y < kHeight; y++) {
			for (int x = 0; x < kWidth; x++) {
				seed = seed * 1103515245 + 12345;
				const int horizon = 40 + (x * 7 % 23) + x / 40;
				byte c = y < horizon ? (byte)(1 + y / 12 + (((x + y) & 3) == 0)) : (byte)(8 + ((seed >> 16) % 4) + (y - horizon) / 30);
				pixels.push_back(c & 0x0F);
			}
		}
	}
	return pixels;
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = new GobFixture::Rig();
	return *r;
}

void drawSprite(benchmark::State &state, const GobFixture::Bytes &sprite, Gob::Video &video) {
	Gob::SurfaceDesc *screen = rig().screen();
	for (auto _ : state) {
		video.drawPackedSprite(sprite.data(), (uint32)sprite.size(), kWidth, kHeight, 0, 50, 0, screen);
		benchmark::DoNotOptimize(screen->_vidMem);
	}
	state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}

void BM_GobSpriteRaw(benchmark::State &state) {
	static const GobFixture::Bytes sprite = GobFixture::rawSprite(scene());
	drawSprite(state, sprite, *rig().engine->_video);
}
BENCHMARK(BM_GobSpriteRaw);

void BM_GobSpriteLzssV1(benchmark::State &state) {
	static const GobFixture::Bytes sprite = GobFixture::lzssSpriteV1(scene());
	drawSprite(state, sprite, *rig().engine->_video);
}
BENCHMARK(BM_GobSpriteLzssV1);

void BM_GobSpriteLzssV2(benchmark::State &state) {
	static const GobFixture::Bytes sprite = GobFixture::lzssSpriteV2(scene());
	static Gob::Video_v2 v2(rig().engine.get());
	drawSprite(state, sprite, v2);
}
BENCHMARK(BM_GobSpriteLzssV2);

void BM_GobSpriteRunLength(benchmark::State &state) {
	static const GobFixture::Bytes sprite = GobFixture::runLengthSprite(scene());
	drawSprite(state, sprite, *rig().engine->_video);
}
BENCHMARK(BM_GobSpriteRunLength);

void BM_GobSpriteMemcpyBaseline(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, scene().data(), scene().size());
}
BENCHMARK(BM_GobSpriteMemcpyBaseline);

} // End of anonymous namespace
