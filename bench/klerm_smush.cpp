// Movie frame codecs on frames like a game's: a detailed picture that moves
// a little each frame, coded by codec 37 (sub-codec 3: motion, fills and
// literal blocks) and codec 47 (sub-codec 2: motion, splits down to shapes
// and literal 2x2 blocks), at 320x200 and 640x480, in ms per frame. A
// memcpy of one frame between aligned buffers is the baseline.

#include <benchmark/benchmark.h>

#include "engines/klerm/smush/codec37.h"
#include "engines/klerm/smush/codec47.h"
#include "test/engines/klerm/image_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/support/byte_writer.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

// A small generator of the codes' mix: the same frames on every run.
struct Mix {
	uint32 state = 12345;
	uint32 next() {
		state = state * 1103515245 + 12345;
		return (state >> 16) & 0x7FFF;
	}
};

// Codec 37: one in five blocks literal, one in five a fill, the rest moved.
std::vector<byte> codec37Frame(const KlermTest::Picture &p, int sequence, Mix &mix) {
	ByteWriter w;
	for (int by = 0; by < p.height / 4; by++)
		for (int bx = 0; bx < p.width / 4; bx++) {
			const uint32 r = mix.next() % 5;
			if (r == 0) {
				w.u8(255);
				for (int y = 0; y < 4; y++)
					for (int x = 0; x < 4; x++)
						w.u8(p.at(bx * 4 + x, by * 4 + y));
			} else if (r == 1) {
				w.u8(253).u8(p.at(bx * 4, by * 4));
			} else {
				w.u8((byte)(1 + mix.next() % 250));
			}
		}
	return KlermTest::codec37Data(3, 0, sequence, 0, 4, w.bytes());
}

// Codec 47: half the 8x8 blocks moved, the others split into 4x4 blocks
// that are moved, shaped or split into literal 2x2 blocks.
std::vector<byte> codec47Frame(const KlermTest::Picture &p, int sequence, Mix &mix) {
	ByteWriter w;
	for (int by = 0; by < p.height / 8; by++)
		for (int bx = 0; bx < p.width / 8; bx++) {
			if (mix.next() % 2) {
				w.u8((byte)(mix.next() % 248));
				continue;
			}
			w.u8(255);
			for (int q = 0; q < 4; q++) {
				const int x = bx * 8 + (q & 1) * 4, y = by * 8 + (q >> 1) * 4;
				switch (mix.next() % 3) {
				case 0:
					w.u8((byte)(mix.next() % 248));
					break;
				case 1:
					w.u8(253).u8((byte)(mix.next() % 256)).u8(p.at(x, y)).u8(p.at(x + 3, y + 3));
					break;
				default:
					w.u8(255);
					for (int t = 0; t < 4; t++) {
						const int tx = x + (t & 1) * 2, ty = y + (t >> 1) * 2;
						w.u8(255).u8(p.at(tx, ty)).u8(p.at(tx + 1, ty)).u8(p.at(tx, ty + 1)).u8(p.at(tx + 1, ty + 1));
					}
				}
			}
		}
	return KlermTest::codec47Data(sequence, 2, 1, {}, 0, w.bytes());
}

const int kFrames = 8;

void BM_Codec37Frame(benchmark::State &state) {
	const int w = (int)state.range(0), h = (int)state.range(1);
	const KlermTest::Picture p = KlermTest::detailedPicture(w, h, 8, 7);
	Mix mix;
	std::vector<std::vector<byte>> frames;
	for (int n = 0; n < kFrames; n++)
		frames.push_back(codec37Frame(p, 2 * n + 1, mix));
	Klerm::Codec37Decoder codec;
	codec.init(w, h);
	std::vector<byte> out(w * h);
	int n = 0;
	for (auto _ : state) {
		const std::vector<byte> &f = frames[n++ % kFrames];
		codec.decode(out.data(), f.data(), (uint32)f.size());
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_Codec37Frame)->Args({320, 200})->Args({640, 480})->Unit(benchmark::kMillisecond);

void BM_Codec47Frame(benchmark::State &state) {
	const int w = (int)state.range(0), h = (int)state.range(1);
	const KlermTest::Picture p = KlermTest::detailedPicture(w, h, 8, 7);
	Mix mix;
	std::vector<std::vector<byte>> frames;
	for (int n = 0; n < kFrames; n++)
		frames.push_back(codec47Frame(p, n, mix));
	Klerm::Codec47Decoder codec(w, h);
	std::vector<byte> out(w * h);
	int n = 0;
	for (auto _ : state) {
		// The sequence runs on from the first frame, so that each decodes.
		std::vector<byte> &f = frames[n % kFrames];
		f[0] = (byte)n;
		f[1] = (byte)(n >> 8);
		n = (n + 1) & 0xFFFF;
		codec.decode(out.data(), f.data(), (uint32)f.size());
		benchmark::DoNotOptimize(out.data());
	}
}
BENCHMARK(BM_Codec47Frame)->Args({320, 200})->Args({640, 480})->Unit(benchmark::kMillisecond);

void BM_FrameCopyBaseline(benchmark::State &state) {
	const size_t size = (size_t)state.range(0) * state.range(1);
	byte *source = (byte *)aligned_alloc(64, size + 64);
	byte *target = (byte *)aligned_alloc(64, size + 64);
	memset(source, 7, size);
	for (auto _ : state) {
		memcpy(target, source, size);
		benchmark::DoNotOptimize(target);
	}
	free(source);
	free(target);
}
BENCHMARK(BM_FrameCopyBaseline)->Args({320, 200})->Args({640, 480})->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
