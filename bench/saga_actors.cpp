// Path planning of a Saga actor across a 320 x 137 room that is a maze:
// walls every 32 pixels with the gap at the top and the bottom in turn, so
// the walk from the left edge to the right winds through every one. Then
// one frame of twenty actors, each a 24 x 40 figure of mixed pixels with
// transparent edges, drawn in depth order, and a pick among them. The copy
// of the room's path cells is measured beside it.
//   build/release/bench/bench_saga_actors --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/scene.h"
#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"

namespace {

using namespace SagaFixture;

const size_t kDescriptor = kFirstFreeResource;
const int kWidth = 320;
const int kSceneHeight = 137;

Bytes mazeMask() {
	Bytes mask((size_t)kWidth * kSceneHeight, 0x0F);
	for (int wall = 1; wall * 32 < kWidth; ++wall) {
		const bool gapAtTop = wall % 2 == 1;
		for (int y = 0; y < kSceneHeight; ++y) {
			if (gapAtTop ? y < 50 : y >= kSceneHeight - 15)
				continue;
			for (int x = wall * 32; x < wall * 32 + 4; ++x)
				mask[(size_t)y * kWidth + x] = 0x1F;
		}
	}
	return mask;
}

struct Maze {
	SagaRig rig;
	Saga::SagaEngine *vm = nullptr;

	Maze() {
		GameSpec game;
		game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.resourceList = (int16)(kDescriptor + 1);
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kDescriptor + 1] = sceneResourceListBytes({ { (uint16)(kDescriptor + 2), 3 },
			{ (uint16)(kDescriptor + 3), 12 }, { (uint16)(kDescriptor + 4), 2 } }, false);
		Bytes room((size_t)kWidth * kSceneHeight);
		for (size_t i = 0; i < room.size(); ++i)
			room[i] = (byte)(1 + (i * 7 + i / kWidth * 13) % 250);
		game.resources[kDescriptor + 4] = imageBytes(kWidth, kSceneHeight, Bytes(768, 0), room, false);
		game.resources[kDescriptor + 2] = imageBytes(kWidth, kSceneHeight, {}, mazeMask(), false);
		game.resources[kDescriptor + 3] = entryListBytes({ { 8, 100, 0, 2 } }, false);
		game.resources[135] = frameListBytes({ sameInEveryDirection(0, 1), sameInEveryDirection(0, 1) }, false, false);
		rig.writeRelease(0, gameFiles(game));
		vm = rig.start();
		vm->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		vm->_events->process(0);
	}
};

Maze &maze() {
	static Maze *m = new Maze();
	return *m;
}

void BM_PlanPathThroughMaze(benchmark::State &state) {
	Maze &m = maze();
	Saga::ActorEntry *hero = m.vm->_actor->protagonist();
	size_t steps = 0;
	for (auto _ : state) {
		m.vm->_actor->planPath(hero, Common::Point(8, 100), Common::Point(310, 100));
		steps = hero->_walkStepsCount;
	}
	state.counters["steps"] = (double)steps;
}
BENCHMARK(BM_PlanPathThroughMaze)->Unit(benchmark::kMillisecond);

const int kCrowd = 20;

// Twenty actors standing about the maze room, in front of and behind each
// other.
void standCrowd(Maze &m) {
	static bool placed = false;
	if (placed)
		return;
	placed = true;
	Bytes figure(24 * 40);
	uint32 seed = 7;
	for (size_t i = 0; i < figure.size(); ++i) {
		seed = seed * 1103515245 + 12345;
		const int x = (int)(i % 24);
		figure[i] = (x < 3 || x > 20) && (seed >> 20) % 3 ? 0 : (byte)(16 + (seed >> 16) % 200);
	}
	const Bytes list = spriteListBytes({ { -12, -40, 24, 40, figure } }, false, false);
	for (int i = 0; i < kCrowd; ++i) {
		Saga::ActorEntry *actor = m.vm->_actor->actorAt(3 + i);
		actor->_sprites.freeMem();
		m.vm->_sprite->loadListData(list.data(), list.size(), 0, actor->_sprites);
		actor->_isPresent = true;
		actor->_shownFrame = 0;
		actor->_place = Saga::WorldPos((20 + 14 * i) * 4, (50 + (i * 37) % 80) * 4, 0);
	}
}

void BM_DrawTwentyActors(benchmark::State &state) {
	Maze &m = maze();
	standCrowd(m);
	for (auto _ : state)
		m.vm->_actor->drawAll();
	benchmark::DoNotOptimize(m.vm->_gfx->getBackBuffer().pixels);
}
BENCHMARK(BM_DrawTwentyActors)->Unit(benchmark::kMicrosecond);

void BM_PickAmongTwentyActors(benchmark::State &state) {
	Maze &m = maze();
	standCrowd(m);
	uint16 picked = 0;
	for (auto _ : state)
		picked = m.vm->_actor->pickAt(Common::Point(160, 80), false);
	state.counters["picked"] = picked;
}
BENCHMARK(BM_PickAmongTwentyActors)->Unit(benchmark::kMicrosecond);

void BM_CopyPathCells(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, nullptr, (size_t)kWidth * kSceneHeight);
}
BENCHMARK(BM_CopyPathCells)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
