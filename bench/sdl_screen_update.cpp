// A full 320 x 200 screen update of the SDL backend (convert, scale, stretch,
// present) at 1x, 2x and 3x, with and without aspect-ratio correction, on
// SDL's dummy video driver. Reported per frame in microseconds and as a
// ratio to one plain copy of the output surface of that mode.

#include "backends/sdl/sdl_system.h"
#include "bench/copy_baseline.h"

#include "common/config-manager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

double microsecondsSince(std::chrono::steady_clock::time_point start) {
	return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_SdlScreenUpdate(benchmark::State &state) {
	const int mode = (int)state.range(0);
	const bool aspect = state.range(1) != 0;

	setenv("SDL_VIDEODRIVER", "dummy", 0);
	setenv("SDL_AUDIODRIVER", "dummy", 0);
	Common::ConfigManager::instance().registerDefault("joystick_num", -1);

	OSystem_SDL *sys = new OSystem_SDL();
	g_system = sys;
	sys->initBackend();
	sys->beginGFXTransaction();
	sys->setGraphicsMode(mode);
	sys->initSize(320, 200);
	sys->setFeatureState(OSystem::kFeatureAspectCorrection, aspect);
	sys->endGFXTransaction();

	byte palette[256 * 4];
	for (int i = 0; i < 256; i++) {
		palette[i * 4] = (byte)i;
		palette[i * 4 + 1] = (byte)(i * 3);
		palette[i * 4 + 2] = (byte)(255 - i);
		palette[i * 4 + 3] = 0;
	}
	sys->setPalette(palette, 0, 256);

	std::vector<byte> frame(320 * 200);
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			frame[y * 320 + x] = (byte)((x ^ y) + x / 7);

	// The yardstick: one copy of everything the mode presents.
	SDL_Surface *out = SDL_GetVideoSurface();
	const size_t outBytes = (size_t)out->pitch * out->h;
	const BenchCopy::CopyBuffers copy(outBytes, out->pixels);
	const int copyRounds = 200;
	auto copyStart = std::chrono::steady_clock::now();
	for (int i = 0; i < copyRounds; i++)
		copy.copy();
	const double copyMicroseconds = microsecondsSince(copyStart) / copyRounds;

	auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		// A copy of the whole screen is one full-screen dirty rectangle.
		sys->copyRectToScreen(frame.data(), 320, 0, 0, 320, 200);
		sys->updateScreen();
		benchmark::ClobberMemory();
	}
	const double frameMicroseconds = microsecondsSince(start) / (double)state.iterations();

	state.counters["us_per_frame"] = frameMicroseconds;
	state.counters["ratio_to_copy"] = copyMicroseconds > 0 ? frameMicroseconds / copyMicroseconds : 0;
	state.SetLabel(std::to_string(out->w) + "x" + std::to_string(out->h));

	delete sys;
	g_system = nullptr;
}

} // End of anonymous namespace

// Modes 0, 1 and 2 are the 1x, 2x and 3x pixel scalers.
BENCHMARK(BM_SdlScreenUpdate)->ArgsProduct({{0, 1, 2}, {0, 1}})->ArgNames({"mode", "aspect"});
