// The Saga engine's per-pixel paths on content like a game's: a 640 x 480
// background of painted detail with flat sky and floor areas (decoded and,
// for comparison, copied, and its two decoding passes apart), a frame of an
// animation changing most of a 320 x 200 room (runs of detail, flat areas
// and untouched gaps, as the games' water and crowd animations are), and ten
// actor-sized sprites of shaded detail drawn full size and scaled, as one
// scene frame draws them.
//   build-rel/bench/bench_saga_frames --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "common/util.h"
#include "engines/saga/animation.h"
#include "engines/saga/detection.h"
#include "engines/saga/saga.h"
#include "engines/saga/sprite.h"
#include "graphics/surface.h"
#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/sprite_writer.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

namespace {

using namespace SagaFixture;

uint32 g_seed = 2024;
int rnd(int n) {
	g_seed = g_seed * 1103515245u + 12345u;
	return (int)((g_seed >> 16) % n);
}

Saga::SagaEngine *engine() {
	static SagaRig *rig = nullptr;
	if (!rig) {
		rig = new SagaRig();
		rig->writeRelease(0, firstDemoFiles());
		rig->start();
	}
	return static_cast<Saga::SagaEngine *>(rig->driver().engine());
}

// Each row: detail runs with zeros (unchanged pixels) among them, flat
// stretches and skipped gaps.
Bytes roomFrame() {
	AnimFrame frame(false);
	frame.start(0, 0);
	for (int y = 0; y < 200; y++) {
		if (y)
			frame.endOfRow(0, y);
		int x = 0;
		while (x < 320) {
			const int length = 1 + rnd(MIN(64, 320 - x));
			const int kind = rnd(10);
			if (kind < 6) {
				Bytes pixels;
				for (int i = 0; i < length; i++)
					pixels.push_back((byte)(rnd(8) ? 16 + (x + i + y) % 64 + rnd(8) : 0));
				frame.run(pixels);
			} else if (kind < 8) {
				frame.fill(length, (byte)(100 + rnd(40)));
			} else {
				frame.skip(length);
			}
			x += length;
		}
	}
	frame.end();
	return animationBytes(320, 200, { frame.bytes }, 0, false);
}

void BM_AnimationFrameDecode(benchmark::State &state) {
	Saga::SagaEngine *vm = engine();
	const Bytes data = roomFrame();
	vm->_anim->load(0, data.data(), data.size());
	Saga::AnimationSlot *anim = const_cast<Saga::AnimationSlot *>(vm->_anim->slot(0));
	std::vector<byte> picture(320 * 200, 0);
	for (auto _ : state) {
		vm->_anim->decodeFrame(anim, anim->frameStarts[0], picture.data(), picture.size());
		benchmark::DoNotOptimize(picture.data());
	}
	state.SetBytesProcessed(state.iterations() * (int64_t)picture.size());
}
BENCHMARK(BM_AnimationFrameDecode)->Unit(benchmark::kMicrosecond);

// Ten 40 x 80 figures: shaded bodies with a transparent outline around them.
Saga::SpriteSet actorSprites(Saga::Sprite &sprite) {
	std::vector<SpriteImageSpec> images;
	for (int n = 0; n < 10; n++) {
		SpriteImageSpec image = { -20, -80, 40, 80, Bytes(40 * 80, 0) };
		for (int y = 0; y < 80; y++) {
			const int half = 6 + (y < 20 ? y / 3 : 14 - (y - 20) / 10) + rnd(3);
			for (int x = 20 - half; x < 20 + half; x++)
				image.pixels[y * 40 + x] = (byte)(32 + (x * 3 + y + n) % 48);
		}
		images.push_back(image);
	}
	const Bytes list = spriteListBytes(images, false, false);
	Saga::SpriteSet set;
	sprite.loadListData(list.data(), list.size(), 0, set);
	return set;
}

void BM_SpriteSceneDraw(benchmark::State &state) {
	Saga::SagaEngine *vm = engine();
	Saga::SpriteSet set = actorSprites(*vm->_sprite);
	Graphics::Surface screen;
	screen.create(320, 200, 1);
	const Common::Rect clip(320, 137);
	const int scale = (int)state.range(0);
	for (auto _ : state) {
		for (int n = 0; n < 10; n++)
			vm->_sprite->drawAt(screen, clip, set, n, Common::Point((int16)(20 + n * 30), (int16)(100 + n % 3 * 10)), scale);
		benchmark::DoNotOptimize(screen.pixels);
	}
	set.freeMem();
	screen.free();
}
BENCHMARK(BM_SpriteSceneDraw)->Arg(256)->Arg(180)->Unit(benchmark::kMicrosecond);

// Sky and floor in bands of one colour, a middle of dithered detail.
Bytes backgroundPicture() {
	Bytes pixels(640 * 480);
	for (int y = 0; y < 480; y++)
		for (int x = 0; x < 640; x++) {
			byte &p = pixels[y * 640 + x];
			if (y < 120)
				p = (byte)(200 + y / 12);
			else if (y > 380)
				p = (byte)(150 + (x / 40 + y / 20) % 4);
			else
				p = (byte)(16 + (x * 7 + y * 3) % 37 + rnd(4));
		}
	return imageBytes(640, 480, {}, pixels, false);
}

void BM_BackgroundDecode(benchmark::State &state) {
	Saga::SagaEngine *vm = engine();
	const Bytes image = backgroundPicture();
	for (auto _ : state) {
		byte *picture;
		size_t length;
		int width, height;
		vm->decodeBGImage(image.data(), image.size(), &picture, &length, &width, &height);
		benchmark::DoNotOptimize(picture);
		free(picture);
	}
}
BENCHMARK(BM_BackgroundDecode)->Unit(benchmark::kMicrosecond);

void BM_BackgroundCopy(benchmark::State &state) {
	const std::vector<byte> source(640 * 480, 7);
	BenchCopy::runCopyBaseline(state, source.data(), source.size());
}
BENCHMARK(BM_BackgroundCopy)->Unit(benchmark::kMicrosecond);

// The two passes of the decode apart: the runs into their interleaved
// groups, then the rows put in order.
void BM_BackgroundRuns(benchmark::State &state) {
	const Bytes image = backgroundPicture();
	std::vector<byte> groups(640 * 480);
	for (auto _ : state) {
		Saga::SagaEngine::decodeBGImageRLE(image.data() + 776, image.size() - 776, groups.data(), groups.size());
		benchmark::DoNotOptimize(groups.data());
	}
}
BENCHMARK(BM_BackgroundRuns)->Unit(benchmark::kMicrosecond);

void BM_BackgroundRowOrder(benchmark::State &state) {
	const Bytes image = backgroundPicture();
	std::vector<byte> groups(640 * 480), picture(640 * 480);
	Saga::SagaEngine::decodeBGImageRLE(image.data() + 776, image.size() - 776, groups.data(), groups.size());
	for (auto _ : state) {
		Saga::SagaEngine::deinterleaveBGImage(picture.data(), groups.data(), 640, 480);
		benchmark::DoNotOptimize(picture.data());
	}
}
BENCHMARK(BM_BackgroundRowOrder)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
