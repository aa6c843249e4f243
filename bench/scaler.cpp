// Every graphics mode's scaler on a 320x200 and a 640x480 picture of flat,
// noisy and game-like content, and at 320x200 on generated pictures that
// behave like a game's rooms (dithered gradients, detailed shapes, a
// character on a background, and a busier room than most), where the scalers' branches see what a
// player's frames give them. Reports source megapixels per second and the
// time against a row-by-row copy of the same output size, measured in the
// same run ("vsCopy": 1.0 is as fast as the copy).
//
//   bench_scaler --benchmark_min_time=0.2

#include "bench/copy_baseline.h"
#include "graphics/scaler.h"
#include "test/support/room_pictures.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdint.h>
#include <string.h>
#include <vector>

namespace {

// The regular pictures, then one per kind of room picture.
enum Content { kFlat, kNoise, kGame, kRoomPictures };

// A picture with a three-pixel frame (one above and left, two below and
// right), as the backends keep it.
struct Source {
	int w, h;
	uint32_t pitch;
	std::vector<uint16_t> pixels;

	Source(int width, int height, Content content) : w(width), h(height), pitch((width + 3) * 2) {
		pixels.assign((width + 3) * (height + 3), 0);
		if (content >= kRoomPictures) {
			RoomPictures::paintRoom(RoomPictures::kKinds[content - kRoomPictures], pixels.data(), width + 3,
			                        height + 3, width + 3);
			return;
		}
		uint32_t seed = 12345;
		const uint16_t palette[16] = {0x0000, 0x18E3, 0x4208, 0x8410, 0xC618, 0xFFFF, 0xF800, 0x07E0,
		                              0x001F, 0xFFE0, 0x07FF, 0xF81F, 0x8000, 0x0400, 0x0010, 0xA514};
		for (int y = 0; y < height + 3; y++)
			for (int x = 0; x < width + 3; x++) {
				uint16_t v = 0x4208;
				seed = seed * 1103515245 + 12345;
				if (content == kNoise) {
					v = (uint16_t)(seed >> 12);
				} else if (content == kGame) {
					// Flat regions, a gradient sky, outlined shapes and a little
					// dithering: what a room of an adventure game looks like.
					if (y < height / 3)
						v = (uint16_t)(((y * 31 / (height / 3)) << 0) | 0x2100);
					else
						v = palette[((x / 24) + (y / 16) * 3) % 16];
					if ((x % 24) == 0 || (y % 16) == 0)
						v = 0x0000;
					if (((x ^ y) & 1) && ((x / 40) % 3) == 1)
						v = palette[(x / 40) % 16];
				}
				pixels[y * (width + 3) + x] = v;
			}
	}
	const uint8_t *origin() const { return (const uint8_t *)&pixels[(w + 3) + 1]; }
};

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
	return std::chrono::duration<double>(b - a).count();
}

void runScaler(benchmark::State &state, ScalerFunction scaler, int outW, int outH, int width, int height,
               Content content) {
	setupScalerTables(565);
	const Source src(width, height, content);
	const uint32_t outPitch = outW * 2;
	// The scaler's output is the copy's source.
	const BenchCopy::CopyBuffers buffers((size_t)outPitch * outH + 8);
	uint8_t *dst = buffers.source();

	double copyTime = 0, scalerTime = 0;
	for (auto _ : state) {
		const auto t0 = std::chrono::steady_clock::now();
		scaler(src.origin(), src.pitch, dst, outPitch, width, height);
		benchmark::ClobberMemory();
		const auto t1 = std::chrono::steady_clock::now();
		buffers.copyRows(outPitch, outH);
		const auto t2 = std::chrono::steady_clock::now();
		scalerTime += seconds(t0, t1);
		copyTime += seconds(t1, t2);
		state.SetIterationTime(seconds(t0, t1));
	}
	state.counters["MPix/s"] = benchmark::Counter((double)width * height * state.iterations() / 1e6 / scalerTime);
	state.counters["vsCopy"] = scalerTime / copyTime;
}

void runStretch(benchmark::State &state, int width, int height) {
	setupScalerTables(565);
	const int outH = realToStretchedY(height - 1) + 1;
	const uint32_t pitch = width * 2;
	const BenchCopy::CopyBuffers buffers((size_t)pitch * outH + 8);
	uint8_t *buf = buffers.source();
	const Source src(width, height, kGame);
	double copyTime = 0, stretchTime = 0;
	for (auto _ : state) {
		for (int y = 0; y < height; y++)
			memcpy(buf + y * pitch, src.origin() + y * src.pitch, pitch);
		const auto t0 = std::chrono::steady_clock::now();
		stretchForAspect(buf, pitch, width, height, 0, 0, 0);
		benchmark::ClobberMemory();
		const auto t1 = std::chrono::steady_clock::now();
		buffers.copyRows(pitch, outH);
		const auto t2 = std::chrono::steady_clock::now();
		stretchTime += seconds(t0, t1);
		copyTime += seconds(t1, t2);
		state.SetIterationTime(seconds(t0, t1));
	}
	state.counters["MPix/s"] = benchmark::Counter((double)width * height * state.iterations() / 1e6 / stretchTime);
	state.counters["vsCopy"] = stretchTime / copyTime;
}

struct Registration {
	Registration() {
		const char *const contents[3] = {"flat", "noise", "game"};
		const int sizes[2][2] = {{320, 200}, {640, 480}};
		for (const ScalerMode &mode : scalerModes)
			for (const auto &size : sizes)
				for (int c = 0; c < 3; c++) {
					const std::string name = std::string(mode.name) + "/" + std::to_string(size[0]) + "x" +
					                         std::to_string(size[1]) + "/" + contents[c];
					const ScalerFunction scaler = mode.scaler;
					const int factor = mode.factor, w = size[0], h = size[1];
					const Content content = (Content)c;
					benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
						runScaler(state, scaler, w * factor, h * factor, w, h, content);
					})->UseManualTime()->Unit(benchmark::kMicrosecond);
				}
		for (const ScalerMode &mode : scalerModes)
			for (int kind = 0; kind < RoomPictures::kKindCount; kind++) {
				const std::string name = std::string(mode.name) + "/320x200/" + RoomPictures::kKindNames[kind];
				const ScalerFunction scaler = mode.scaler;
				const int factor = mode.factor;
				const Content content = (Content)(kRoomPictures + kind);
				benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State &state) {
					runScaler(state, scaler, 320 * factor, 200 * factor, 320, 200, content);
				})->UseManualTime()->Unit(benchmark::kMicrosecond);
			}
		benchmark::RegisterBenchmark("1.5x/320x200/game", [](benchmark::State &state) {
			runScaler(state, scale1o5x, 480, 300, 320, 200, kGame);
		})->UseManualTime()->Unit(benchmark::kMicrosecond);
		for (const auto &size : sizes) {
			const int w = size[0], h = size[1];
			benchmark::RegisterBenchmark(("aspect/" + std::to_string(w) + "x" + std::to_string(h)).c_str(),
			                             [=](benchmark::State &state) { runStretch(state, w, h); })
			    ->UseManualTime()
			    ->Unit(benchmark::kMicrosecond);
		}
	}
} registration;

} // namespace
