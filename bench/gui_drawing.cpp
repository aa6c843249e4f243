// GUI drawing costs: filling and line drawing on a 640x480 16-bit surface
// (pixels per second), drawing and wrapping one 80-character line (time per
// call), and the whole layout evaluation a theme runs when the overlay
// changes size (time per call).
//
//   build/release/bench/bench_gui_drawing --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/rect.h"
#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/surface.h"
#include "gui/ThemeClassic.h"
#include "test/support/test_system.h"

namespace {

const char kLine[] = "The quick brown fox jumps over the lazy dog while the GUI lays out its dialogs.";

struct Screen {
	Graphics::Surface s;
	Screen() { s.create(640, 480, 2); }
	~Screen() { s.free(); }
};

void BM_FillRect640x480(benchmark::State &state) {
	Screen screen;
	uint32 color = 0;
	for (auto _ : state) {
		screen.s.fillRect(Common::Rect(0, 0, 640, 480), ++color);
		benchmark::ClobberMemory();
	}
	state.counters["pixels"] = benchmark::Counter(640.0 * 480 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FillRect640x480);

void BM_HLine640x480(benchmark::State &state) {
	Screen screen;
	uint32 color = 0;
	for (auto _ : state) {
		++color;
		for (int y = 0; y < 480; ++y)
			screen.s.hLine(0, y, 639, color);
		benchmark::ClobberMemory();
	}
	state.counters["pixels"] = benchmark::Counter(640.0 * 480 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HLine640x480);

void BM_DrawString80(benchmark::State &state) {
	Screen screen;
	const Graphics::Font *font = FontMan.getFontByUsage(state.range(0));
	const Common::String line(kLine);
	for (auto _ : state) {
		font->drawString(&screen.s, line, 0, 100, 640, 0xFFFF, Graphics::kTextAlignLeft, 0, true);
		benchmark::ClobberMemory();
	}
	state.SetLabel(state.range(0) == 2 ? "GUI font" : "big GUI font");
}
BENCHMARK(BM_DrawString80)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_WrapText80(benchmark::State &state) {
	const Graphics::Font *font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageGUI);
	const Common::String line(kLine);
	for (auto _ : state) {
		Common::StringList lines;
		benchmark::DoNotOptimize(font->wrapText(line, 150, lines));
	}
}
BENCHMARK(BM_WrapText80)->Unit(benchmark::kMicrosecond);

// What a theme's init does when the overlay changed size: the built-in
// layout from scratch, then the theme's own configuration on top.
void BM_LayoutOnOverlayChange(benchmark::State &state) {
	TestSystem system;
	GUI::ThemeClassic theme(&system);
	int flip = 0;
	for (auto _ : state) {
		flip ^= 1;
		system.setOverlaySize(flip ? 640 : 320, flip ? 480 : 200);
		theme.init();
	}
}
BENCHMARK(BM_LayoutOnOverlayChange)->Unit(benchmark::kMillisecond);

} // namespace
