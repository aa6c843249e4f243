// An AGI room picture with many regions and their flood fills, drawn into
// the picture buffer (the engine's cycle is 50 ms), and the version 3 LZW
// expander over a 20 KB resource.
//   build/release/bench/bench_agi_picture --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/agi/agi.h"
#include "engines/agi/loader.h"
#include "engines/agi/picture.h"
#include "test/engines/agi/agi_writers.h"

#include <string.h>
#include <vector>

namespace {

// A room like the games draw: a horizon line, walls of polylines, irregular
// hills, trees made of pen dots, each area filled in its colour, and
// priority bands drawn as lines and filled.
std::vector<byte> roomPicture() {
	std::vector<byte> p;
	uint32 seed = 12345;
	auto rnd = [&](int n) {
		seed = seed * 1103515245u + 12345u;
		return (int)((seed >> 16) % n);
	};
	// Sky and ground.
	p.insert(p.end(), { 0xF0, 3, 0xF6, 0, 40, 159, 40, 0xF0, 11, 0xF8, 80, 10, 0xF0, 2, 0xF8, 80, 100 });
	// Hills: polylines across the picture, each filled above.
	for (int h = 0; h < 8; h++) {
		p.push_back(0xF0);
		p.push_back((byte)(4 + h % 8));
		p.push_back(0xF6);
		int y = 45 + h * 14;
		p.push_back(0);
		p.push_back((byte)y);
		for (int x = 10; x < 160; x += 10 + rnd(10)) {
			p.push_back((byte)(x > 159 ? 159 : x));
			p.push_back((byte)(y + rnd(9) - 4));
		}
		p.push_back(159);
		p.push_back((byte)y);
		p.push_back(0xF0);
		p.push_back((byte)(1 + h % 6));
		p.push_back(0xF8);
		p.push_back(80);
		p.push_back((byte)(y + 6));
	}
	// Trees: splatter pens.
	p.insert(p.end(), { 0xF0, 2, 0xF9, 0x34, 0xFA });
	for (int t = 0; t < 40; t++) {
		p.push_back((byte)(rnd(120) << 1));
		p.push_back((byte)(10 + rnd(140)));
		p.push_back((byte)(50 + rnd(110)));
	}
	// Priority bands with their fills.
	p.push_back(0xF1);
	for (int b = 0; b < 10; b++) {
		p.insert(p.end(), { 0xF2, (byte)(4 + b), 0xF6, 0, (byte)(60 + 10 * b), 159, (byte)(60 + 10 * b) });
		p.insert(p.end(), { 0xF2, (byte)(5 + b), 0xF8, 80, (byte)(65 + 10 * b) });
	}
	p.push_back(0xFF);
	return p;
}

void BM_AgiRoomPictureWithFills(benchmark::State &state) {
	const std::vector<byte> stream = roomPicture();
	static byte buffer[Agi::kPictureWidth * Agi::kPictureHeight];
	Agi::PictureDecoder decoder(nullptr, nullptr);
	for (auto _ : state) {
		memset(buffer, 0x4F, sizeof(buffer));
		decoder.drawStream(buffer, stream.data(), (uint32)stream.size());
		benchmark::DoNotOptimize(buffer[8000]);
	}
}
BENCHMARK(BM_AgiRoomPictureWithFills)->Unit(benchmark::kMillisecond);

void BM_AgiLzwExpand(benchmark::State &state) {
	// Resource-like bytes: logic code and text.
	std::vector<byte> data;
	const char *text = "You see a small wooden house with a red door. ";
	for (int i = 0; data.size() < 20000; i++) {
		data.push_back((byte)(0x03 + (i % 7)));
		data.push_back((byte)(i & 0xFF));
		for (const char *c = text; *c && data.size() < 20000; c++)
			data.push_back((byte)*c);
	}
	const std::vector<byte> stream = AgiFixture::writeLzw(data);
	std::vector<byte> out(data.size() + Agi::kResourcePadding);
	for (auto _ : state) {
		Agi::expandLzw(stream.data(), (uint32)stream.size(), out.data(), (uint32)data.size());
		benchmark::DoNotOptimize(out[100]);
	}
	state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)data.size());
}
BENCHMARK(BM_AgiLzwExpand);

} // namespace
