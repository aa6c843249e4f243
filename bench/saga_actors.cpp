// Path planning of a Saga actor across a 320 x 137 room that is a maze:
// walls every 32 pixels with the gap at the top and the bottom in turn, so
// the walk from the left edge to the right winds through every one. The
// copy of the room's path cells is measured beside it.
//   build/release/bench/bench_saga_actors --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/scene.h"
#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/scene_writer.h"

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
		game.resources[kDescriptor + 1] =
			sceneResourceListBytes({ { (uint16)(kDescriptor + 2), 3 }, { (uint16)(kDescriptor + 3), 12 } }, false);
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

void BM_CopyPathCells(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, nullptr, (size_t)kWidth * kSceneHeight);
}
BENCHMARK(BM_CopyPathCells)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
