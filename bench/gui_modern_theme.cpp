// The modern theme's dialog background at 640x480: the tiled, gradient
// tinted box with its full shadow over a whole screen, and the main dialog's
// plain gradient (time per call, in ms).
//
//   build/release/bench/bench_gui_modern_theme --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/config-manager.h"
#include "gui/ThemeModern.h"
#include "test/support/test_system.h"

#include <string.h>

namespace {

struct ModernScreen {
	TestSystem system;
	GUI::ThemeModern *theme;

	ModernScreen() {
		system.setOverlaySize(640, 480);
		// The theme folder of the source tree this file was compiled from.
		Common::String themes(__FILE__);
		themes = Common::String(themes.c_str(), themes.size() - strlen("bench/gui_modern_theme.cpp")) + "themes";
		Common::ConfigManager::instance().set("themepath", themes, Common::ConfigManager::kApplicationDomain);
		theme = new GUI::ThemeModern(&system, "modern");
		ready = theme->init();
	}
	~ModernScreen() { delete theme; }
	bool ready;
};

void BM_ModernDialogBackground640x480(benchmark::State &state) {
	ModernScreen screen;
	if (!screen.ready) {
		state.SkipWithError("the modern theme did not load");
		return;
	}
	const Common::Rect dialog(10, 10, 630, 470);
	for (auto _ : state) {
		screen.theme->drawDialogBackground(dialog, 0, GUI::Theme::kStateEnabled);
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_ModernDialogBackground640x480)->Unit(benchmark::kMillisecond);

void BM_ModernMainDialog640x480(benchmark::State &state) {
	ModernScreen screen;
	if (!screen.ready) {
		state.SkipWithError("the modern theme did not load");
		return;
	}
	const Common::Rect all(0, 0, 640, 480);
	for (auto _ : state) {
		screen.theme->drawDialogBackground(all, GUI::Theme::kHintMainDialog, GUI::Theme::kStateEnabled);
		benchmark::ClobberMemory();
	}
}
BENCHMARK(BM_ModernMainDialog640x480)->Unit(benchmark::kMillisecond);

} // namespace
