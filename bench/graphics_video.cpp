// DXA frame decoding of each frame type at 320x200 and 640x480, reported
// against the movie's frame period ("ofFramePeriod": 0.1 is a tenth of the
// 66 ms a 15 fps frame may take), and the save thumbnail of a 320x200 and a
// 640x480 screen in milliseconds.
//
//   bench_graphics_video --benchmark_min_time=0.2

#include "graphics/dxa_player.h"
#include "graphics/thumbnail.h"
#include "test/support/test_system.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdint.h>
#include <string.h>
#include <vector>
#include <zlib.h>

namespace {

typedef std::vector<uint8_t> Bytes;

const int kFramePeriodMs = 66;

Bytes deflate(const Bytes &in) {
	uLongf size = compressBound((uLong)in.size());
	Bytes out(size);
	compress(out.data(), &size, in.data(), (uLong)in.size());
	out.resize(size);
	return out;
}

void be32(Bytes &b, uint32_t v) {
	for (int i = 3; i >= 0; i--)
		b.push_back((uint8_t)(v >> (8 * i)));
}

// A game-like picture: flat bands with a little noise.
Bytes picture(int w, int h, uint32_t seed) {
	Bytes p(w * h);
	for (int i = 0; i < w * h; i++) {
		seed = seed * 1103515245 + 12345;
		p[i] = (uint8_t)((i / w) / 8 * 3 + ((seed >> 20) % 8 == 0 ? (seed >> 10) & 15 : 0));
	}
	return p;
}

// Block-coded data: a mix of unchanged, filled, masked, moved and raw blocks.
Bytes blocks12(int w, int h) {
	Bytes s;
	uint32_t seed = 99;
	for (int y = 0; y < h; y += 4)
		for (int x = 0; x < w; x += 4) {
			seed = seed * 1103515245 + 12345;
			switch ((seed >> 16) % 5) {
			case 0: s.push_back(0); break;
			case 1: s.push_back(2); s.push_back((uint8_t)seed); break;
			case 2: s.push_back(1); s.push_back(0x81); s.push_back(0x18); s.push_back(1); s.push_back(2); s.push_back(3); s.push_back(4); break;
			case 3: s.push_back(4); s.push_back(0x11); break;
			default: s.push_back(3); for (int i = 0; i < 16; i++) s.push_back((uint8_t)(seed >> i)); break;
			}
		}
	return s;
}

Bytes blocks13(int w, int h) {
	Bytes types, pixels, motion, masks;
	uint32_t seed = 7;
	for (int y = 0; y < h; y += 4)
		for (int x = 0; x < w; x += 4) {
			seed = seed * 1103515245 + 12345;
			switch ((seed >> 16) % 6) {
			case 0: types.push_back(0); break;
			case 1: types.push_back(2); pixels.push_back((uint8_t)seed); break;
			case 2: types.push_back(4); motion.push_back(0x11); break;
			case 3: types.push_back(32); pixels.push_back(1); pixels.push_back(9); masks.push_back(0x5A); masks.push_back(0xA5); break;
			case 4: types.push_back(8); masks.push_back(0x1B); pixels.push_back(5); motion.push_back(0x10); for (int i = 0; i < 4; i++) pixels.push_back((uint8_t)i); break;
			default: types.push_back(3); for (int i = 0; i < 16; i++) pixels.push_back((uint8_t)(seed >> i)); break;
			}
		}
	Bytes s;
	be32(s, (uint32_t)pixels.size());
	be32(s, (uint32_t)motion.size());
	be32(s, 0);
	s.insert(s.end(), types.begin(), types.end());
	s.insert(s.end(), pixels.begin(), pixels.end());
	s.insert(s.end(), motion.begin(), motion.end());
	s.insert(s.end(), masks.begin(), masks.end());
	return s;
}

class BenchPlayer : public Graphics::DXAPlayer {
public:
	~BenchPlayer() override { closeFile(); }
	void setPalette(byte *) override {}
	bool rewindTo(uint32_t pos) {
		_input->seek(pos);
		return true;
	}
};

// A movie of one full frame and one frame of the type under test; the second
// record is decoded again and again.
void BM_DXAFrame(benchmark::State &state) {
	const int type = (int)state.range(0), w = (int)state.range(1), h = (int)state.range(2);
	Bytes movie = {'D', 'E', 'X', 'A', 0, 0, 2};
	be32(movie, 15);
	movie.push_back((uint8_t)(w >> 8));
	movie.push_back((uint8_t)w);
	movie.push_back((uint8_t)(h >> 8));
	movie.push_back((uint8_t)h);
	auto record = [&](int t, const Bytes &plain) {
		const Bytes data = deflate(plain);
		movie.insert(movie.end(), {'N', 'U', 'L', 'L', 'F', 'R', 'A', 'M', (uint8_t)t});
		be32(movie, (uint32_t)data.size());
		movie.insert(movie.end(), data.begin(), data.end());
	};
	record(2, picture(w, h, 1));
	const uint32_t second = (uint32_t)movie.size();
	switch (type) {
	case 2: record(2, picture(w, h, 2)); break;
	case 3: record(3, picture(w, h, 3)); break;
	case 12: record(12, blocks12(w, h)); break;
	default: record(13, blocks13(w, h)); break;
	}

	Common::MemoryReadStream in(movie.data(), (uint32)movie.size());
	BenchPlayer player;
	if (!player.loadStream(in) || !player.decodeFrame()) {
		state.SkipWithError("movie not loaded");
		return;
	}
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		player.rewindTo(second);
		if (!player.decodeFrame()) {
			state.SkipWithError("frame not decoded");
			return;
		}
	}
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	state.counters["ofFramePeriod"] = seconds / (double)state.iterations() / (kFramePeriodMs / 1000.0);
}

BENCHMARK(BM_DXAFrame)->ArgsProduct({{2, 3, 12, 13}, {320}, {200}});
BENCHMARK(BM_DXAFrame)->ArgsProduct({{2, 3, 12, 13}, {640}, {480}});

// A game screen of the picture, under a palette of colour c = (c, 3c, 7c).
void showPicture(TestSystem &sys, int w, int h) {
	byte colors[256 * 4];
	for (int c = 0; c < 256; c++) {
		colors[4 * c] = (byte)c;
		colors[4 * c + 1] = (byte)(c * 3);
		colors[4 * c + 2] = (byte)(c * 7);
		colors[4 * c + 3] = 255;
	}
	sys.setPalette(colors, 0, 256);
	const Bytes screen = picture(w, h, 5);
	sys.copyRectToScreen(screen.data(), w, 0, 0, w, h);
}

void BM_ScreenThumbnail(benchmark::State &state) {
	TestSystem sys((int)state.range(0), (int)state.range(1));
	showPicture(sys, (int)state.range(0), (int)state.range(1));
	for (auto _ : state) {
		Graphics::Surface thumb;
		createScreenThumbnail(thumb);
		benchmark::DoNotOptimize(thumb.pixels);
		thumb.free();
	}
}

BENCHMARK(BM_ScreenThumbnail)->Args({320, 200})->Args({640, 480})->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
