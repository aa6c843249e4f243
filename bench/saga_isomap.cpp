// One frame of an isometric Saga scene: a 16 x 16 map of metatiles stacked
// up to three levels high from eight tile pictures of mixed heights and
// transparent runs, then ten sprites each followed by the tiles standing in
// front of it (what the actors' drawing does every frame). The copy of the
// scene's pixels is measured beside it.
//   build/release/bench/bench_saga_isomap --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/saga/gfx.h"
#include "engines/saga/isomap.h"
#include "engines/saga/scene.h"
#include "engines/saga/sprite.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/isomap_writer.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/sprite_writer.h"

namespace {

using namespace SagaFixture;

const int kSprites = 10;

// A small generator, so that the world is the same in every run.
struct Noise {
	uint32 state = 12345;
	uint32 next(uint32 range) {
		state = state * 1103515245 + 12345;
		return (state >> 16) % range;
	}
};

// Rows of runs: a transparent gap, then pixels, to the tile's 32 columns.
Bytes tilePicture(int rows, Noise &noise) {
	Bytes picture;
	for (int r = 0; r < rows; ++r) {
		int x = 0;
		while (x < 32) {
			const int skip = (int)noise.next(6);
			picture.push_back((byte)skip);
			x += skip;
			if (x >= 32)
				break;
			const int copy = std::min(32 - x, 4 + (int)noise.next(12));
			picture.push_back((byte)copy);
			for (int i = 0; i < copy; ++i)
				picture.push_back((byte)(16 + noise.next(200)));
			x += copy;
		}
		if (x < 32 || picture.back() != 0)
			picture.push_back(0);
	}
	return picture;
}

struct IsoRoom {
	SagaRig rig;
	Saga::SagaEngine *vm = nullptr;
	Saga::SpriteSet sprites;
	Saga::WorldPos places[kSprites];
	Common::Point points[kSprites];

	IsoRoom() {
		rig.writeRelease(0, gameFiles(roomGame()));
		vm = rig.start();
		vm->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		Noise noise;
		IsoSpec iso;
		iso.tiles.resize(10);
		for (int t = 2; t < 10; ++t) {
			iso.tiles[t].height = (byte)(16 + 4 * t);
			iso.tiles[t].attributes = (byte)(1 + noise.next(14));
			iso.tiles[t].picture = tilePicture(iso.tiles[t].height, noise);
		}
		iso.platforms.resize(4);
		for (IsoPlatformSpec &platform : iso.platforms)
			for (auto &column : platform.tiles)
				for (int16 &tile : column)
					tile = (int16)(noise.next(4) == 0 ? 0 : 2 + noise.next(8));
		iso.metaTiles.resize(6);
		for (int m = 0; m < 6; ++m) {
			const int levels = 1 + m % 3;
			iso.metaTiles[m].highestPlatform = (uint16)(levels - 1);
			for (int level = 0; level < levels; ++level)
				iso.metaTiles[m].stack[level] = (int16)noise.next(4);
		}
		for (auto &column : iso.map)
			for (int16 &metaTile : column)
				metaTile = (int16)noise.next(6);
		iso.edgeType = 3;
		Saga::IsoMap &map = *vm->_isoMap;
		loadIsoSpec(map, iso, false);
		map.setViewScroll(Common::Point(2064 - 160 + 640, 2048 - 100 - 640));
		Bytes figure(24 * 40);
		for (byte &pixel : figure)
			pixel = (byte)(16 + noise.next(200));
		const Bytes list = spriteListBytes({ { -12, -40, 24, 40, figure } }, false, false);
		vm->_sprite->loadListData(list.data(), list.size(), 0, sprites);
		for (int i = 0; i < kSprites; ++i) {
			places[i] = Saga::WorldPos(1024 + 64 * i, 1024 - 40 * i, 0);
			points[i] = map.tileCoordsToScreenPoint(places[i]);
		}
	}
};

IsoRoom &room() {
	static IsoRoom *r = new IsoRoom();
	return *r;
}

void BM_IsometricFrameWithTenSprites(benchmark::State &state) {
	IsoRoom &r = room();
	Saga::Surface &backBuffer = r.vm->_gfx->getBackBuffer();
	for (auto _ : state) {
		r.vm->_isoMap->draw(backBuffer);
		for (int i = 0; i < kSprites; ++i)
			r.vm->_isoMap->drawSprite(backBuffer, r.sprites, 0, r.places[i], r.points[i], 256);
		benchmark::DoNotOptimize(backBuffer.pixels);
	}
	// How much of the scene the tiles and sprites covered.
	int covered = 0;
	for (int y = 0; y < 137; ++y)
		for (int x = 0; x < 320; ++x)
			covered += *(const byte *)backBuffer.getBasePtr(x, y) != 0;
	state.counters["covered%"] = 100.0 * covered / (320 * 137);
}
BENCHMARK(BM_IsometricFrameWithTenSprites)->Unit(benchmark::kMillisecond);

void BM_CopySceneBaseline(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, nullptr, 320 * 137);
}
BENCHMARK(BM_CopySceneBaseline)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
