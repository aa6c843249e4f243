// The later versions' sprite operations on a detailed 320 x 200 picture:
// a whole-screen copy onto the back surface, opaque and with colour 0 left
// out, and a line of text; MB/s of pixels beside a plain copy of the same
// bytes.

#include <benchmark/benchmark.h>

#include <string.h>

#include "bench/copy_baseline.h"
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sprite_writer.h"

namespace {

enum { kWidth = 320, kHeight = 200, kPictureSlot = 5 };

// Shaded sky, a dithered horizon and noisy ground with holes of colour 0,
// so that a transparent copy meets short runs as in a game picture.
const GobFixture::Bytes &picture() {
	static GobFixture::Bytes pixels;
	if (pixels.empty()) {
		uint32 seed = 5;
		for (int y = 0; y < kHeight; y++) {
			for (int x = 0; x < kWidth; x++) {
				seed = seed * 1103515245 + 12345;
				const int horizon = 80 + (x * 7 % 23) + x / 40;
				const byte ground = (seed >> 16) % 9 == 0 ? 0 : (byte)(32 + ((seed >> 20) % 8) + (y - horizon) / 10);
				pixels.push_back(y < horizon ? (byte)(1 + y / 6 + (((x + y) & 3) == 0)) : ground);
			}
		}
	}
	return pixels;
}

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = nullptr;
	if (!r) {
		r = new GobFixture::Rig(GobFixture::kVersion2);
		r->startDrawing();
		Gob::Draw &draw = *r->engine->_draw;
		draw.createSpriteSurface(kPictureSlot, kWidth, kHeight, 0);
		memcpy(draw._sprites[kPictureSlot]->_vidMem, picture().data(), picture().size());
		draw._fonts[0] = GobFixture::loadFont(GobFixture::solidLetFont(' ', 'z'));
		memset(draw._spriteFonts, 0xFF, sizeof(draw._spriteFonts));
	}
	return *r;
}

void copyPicture(benchmark::State &state, int16 transparent) {
	Gob::Draw &draw = *rig().engine->_draw;
	for (auto _ : state) {
		draw._srcSprite = kPictureSlot;
		draw._destSprite = Gob::Draw::kBackSurface;
		draw._rectLeft = draw._rectTop = 0;
		draw._rectRight = kWidth;
		draw._rectBottom = kHeight;
		draw._destX = draw._destY = 0;
		draw._transparent = transparent;
		draw.spriteOperation(Gob::Draw::kOpBlit);
		draw._invalidCount = 0;
		benchmark::DoNotOptimize(draw._backSurface->_vidMem);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}

void BM_GobDrawV2CopyOpaque(benchmark::State &state) { copyPicture(state, 0); }
BENCHMARK(BM_GobDrawV2CopyOpaque);
void BM_GobDrawV2CopyTransparent(benchmark::State &state) { copyPicture(state, 1); }
BENCHMARK(BM_GobDrawV2CopyTransparent);

// Forty 8 x 8 letters across the back surface.
void BM_GobDrawV2TextLine(benchmark::State &state) {
	Gob::Draw &draw = *rig().engine->_draw;
	static const char kLine[] = "the quick brown fox jumps over the lazy";
	for (auto _ : state) {
		draw._destSprite = Gob::Draw::kBackSurface;
		draw._curFont = 0;
		draw._destX = 0;
		draw._destY = 96;
		draw._fgColor = 15;
		draw._bgColor = 0;
		draw._transparent = 0;
		draw._text = kLine;
		draw.spriteOperation(Gob::Draw::kOpPrintText);
		draw._invalidCount = 0;
		benchmark::DoNotOptimize(draw._backSurface->_vidMem);
		benchmark::ClobberMemory();
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)(sizeof(kLine) - 1) * 64);
}
BENCHMARK(BM_GobDrawV2TextLine);

void BM_GobDrawV2CopyBaseline(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, picture().data(), picture().size());
}
BENCHMARK(BM_GobDrawV2CopyBaseline);

} // End of anonymous namespace
