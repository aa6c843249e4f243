// Kyra shapes drawn as the animator draws characters: a 24 x 48 figure
// with a transparent outline, cut from a painted room with encodeShape
// (compressed, as the first game keeps them), drawn in the plain mode,
// behind the room's priority mask, blended, and scaled for depth; and the
// same pixels copied row by row for comparison; the figure stored plain
// too. The plain mode draws a shape from the pixels the screen keeps after
// its first draw; the first draws are measured apart, on more figures than
// the screen keeps. Items are pixels.
//   build/release/bench/bench_kyra_shapes --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>

#include <memory>
#include <vector>

namespace {

enum { kFigureW = 24, kFigureH = 48 };

struct ShapeBench {
	ShapeBench() : screen(*rig.started().screen()) {
		screen.setAnimBlockPtr(3750);
		const std::vector<byte> room = roomPicture(21);
		memcpy(screen.getPagePtr(2), room.data(), room.size());
		// A figure: the room's pixels inside an oval, transparent outside.
		byte *page = screen.getPagePtr(2);
		for (int y = 0; y < kFigureH; ++y)
			for (int x = 0; x < kFigureW; ++x) {
				const int dx = 2 * x - kFigureW, dy = y - kFigureH / 2;
				if (dx * dx * kFigureH * kFigureH / 4 + dy * dy * kFigureW * kFigureW > kFigureW * kFigureW * kFigureH * kFigureH / 4)
					page[(60 + y) * Kyra::SCREEN_W + 100 + x] = 0;
			}
		screen.setCurPage(2);
		figure.reset(screen.encodeShape(100, 60, kFigureW, kFigureH, 0));
		plainFigure.reset(screen.encodeShape(100, 60, kFigureW, kFigureH, 2));
		// Figures that differ in one pixel each, as many as the screen
		// keeps and some more.
		byte &middle = page[(60 + kFigureH / 2) * Kyra::SCREEN_W + 100 + kFigureW / 2];
		const byte kept = middle;
		for (int i = 0; i < kFigures; ++i) {
			middle = (byte)(1 + i);
			figures[i].reset(screen.encodeShape(100, 60, kFigureW, kFigureH, 0));
		}
		middle = kept;
		// The priority mask: bands of layers as a room's walls and trees.
		byte *mask = screen.getPagePtr(6);
		for (int i = 0; i < 320 * 200; ++i)
			mask[i] = (byte)((i / 320 / 20 + i % 320 / 40) % 6);
		memcpy(screen.getPagePtr(8), room.data(), room.size());
		screen.setShapePages(6, 8);
		for (int i = 0; i < 256; ++i)
			classes[i] = (i % 3) ? 0x80 : (byte)(i % 4);
		for (int i = 0; i < 4 * 256; ++i)
			mix[i] = (byte)(i * 7);
	}
	KyraRig rig;
	Kyra::Screen &screen;
	std::unique_ptr<byte[]> figure;
	std::unique_ptr<byte[]> plainFigure;
	enum { kFigures = Kyra::Screen::kDecodedShapes + 8 };
	std::unique_ptr<byte[]> figures[kFigures];
	byte classes[256];
	byte mix[4 * 256];
};

void BM_KyraDrawShape(benchmark::State &state) {
	ShapeBench b;
	const int mode = (int)state.range(0);
	int drawn = 0;
	for (auto _ : state) {
		const int x = 40 + (drawn * 37) % 240, y = 20 + (drawn * 13) % 100;
		switch (mode) {
		case 0:
			b.screen.drawShape(4, b.figure.get(), x, y, 0, 0);
			break;
		case 8:
			b.screen.drawShape(4, b.figure.get(), x, y, 0, 0x800, 3);
			break;
		case 16:
			b.screen.drawShape(4, b.figure.get(), x, y, 0, 0x1000, b.classes, b.mix);
			break;
		default:
			b.screen.drawShape(4, b.figure.get(), x, y, 0, 0x4, 200, 200);
			break;
		}
		++drawn;
	}
	const int pixels = mode == 4 ? (kFigureW * 200 / 256) * (kFigureH * 200 / 256) : kFigureW * kFigureH;
	state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(BM_KyraDrawShape)->Arg(0)->Arg(8)->Arg(16)->Arg(4)->ArgNames({ "mode" });

// The same figure stored plain, as shapes too large for the work buffer
// are: the draw alone, without the Format 80 decoding of every draw above
// (bench_kyra_format80 measures that), touches the bytes the row copy below
// touches.
void BM_KyraDrawPlainShape(benchmark::State &state) {
	ShapeBench b;
	int drawn = 0;
	for (auto _ : state) {
		const int x = 40 + (drawn * 37) % 240, y = 20 + (drawn * 13) % 100;
		b.screen.drawShape(4, b.plainFigure.get(), x, y, 0, 0);
		++drawn;
	}
	state.SetItemsProcessed(state.iterations() * kFigureW * kFigureH);
}
BENCHMARK(BM_KyraDrawPlainShape);

// The first draws of compressed figures: decoded, their pixels kept.
void BM_KyraDrawShapeFirstTime(benchmark::State &state) {
	ShapeBench b;
	int drawn = 0;
	for (auto _ : state) {
		const int x = 40 + (drawn * 37) % 240, y = 20 + (drawn * 13) % 100;
		b.screen.drawShape(4, b.figures[drawn % ShapeBench::kFigures].get(), x, y, 0, 0);
		++drawn;
	}
	state.SetItemsProcessed(state.iterations() * kFigureW * kFigureH);
}
BENCHMARK(BM_KyraDrawShapeFirstTime);

// The rows of the figure copied from one page to another at the places
// the draws above go to, between pages apart as a baseline wants them.
void BM_KyraCopyFigurePixels(benchmark::State &state) {
	ShapeBench b;
	const BenchCopy::CopyBuffers pages(Kyra::SCREEN_PAGE_SIZE, b.screen.getPagePtr(2));
	const byte *src = pages.source() + 60 * Kyra::SCREEN_W + 100;
	int drawn = 0;
	for (auto _ : state) {
		byte *dst = pages.destination() + (20 + (drawn * 13) % 100) * Kyra::SCREEN_W + 40 + (drawn * 37) % 240;
		for (int y = 0; y < kFigureH; ++y)
			memcpy(dst + y * Kyra::SCREEN_W, src + y * Kyra::SCREEN_W, kFigureW);
		benchmark::ClobberMemory();
		++drawn;
	}
	state.SetItemsProcessed(state.iterations() * kFigureW * kFigureH);
}
BENCHMARK(BM_KyraCopyFigurePixels);

} // End of anonymous namespace
