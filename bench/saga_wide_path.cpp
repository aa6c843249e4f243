// Path planning of a Saga actor across a room of the second game's size,
// 640 x 304: a furnished hall whose four partitions leave a way past them
// at the top or the bottom in turn, with tables, crates and pillars of
// every size strewn between them, so the walk from the left edge to the
// right winds around them, and a click inside a partition, which no walk
// reaches. The copy of the room's path cells is measured beside it.
//   build/release/bench/bench_saga_wide_path --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "bench/copy_baseline.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/scene.h"
#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/scene_writer.h"

namespace {

using namespace SagaFixture;

const size_t kDescriptor = 200;
const int kWidth = 640;
const int kSceneHeight = 304;
const byte kOpen = 0x0F, kClosed = 0x1F;
const Common::Point kFrom(16, 250), kTo(620, 250);

void fill(Bytes &mask, int left, int top, int right, int bottom, byte value) {
	for (int y = MAX(top, 0); y < MIN(bottom, kSceneHeight); ++y)
		for (int x = MAX(left, 0); x < MIN(right, kWidth); ++x)
			mask[(size_t)y * kWidth + x] = value;
}

Bytes furnishedHall() {
	Bytes mask((size_t)kWidth * kSceneHeight, kOpen);
	// Partitions every 128 pixels, 6 wide, with a 40-pixel way past them.
	for (int wall = 1; wall * 128 < kWidth; ++wall) {
		const int x = wall * 128;
		if (wall % 2)
			fill(mask, x, 40, x + 6, kSceneHeight, kClosed);
		else
			fill(mask, x, 0, x + 6, kSceneHeight - 40, kClosed);
	}
	// Furniture of every size, kept off the ways past the partitions and
	// off the two ends of the walk.
	uint32 seed = 12345;
	auto next = [&seed](int range) {
		seed = seed * 1103515245 + 12345;
		return (int)((seed >> 16) % (uint32)range);
	};
	for (int piece = 0; piece < 70; ++piece) {
		const int w = 6 + next(40), h = 4 + next(24);
		const int left = 24 + next(kWidth - 48 - w), top = 44 + next(kSceneHeight - 88 - h);
		if (left < 40 || left + w > kWidth - 40)
			continue;
		fill(mask, left, top, left + w, top + h, kClosed);
		// Round pillars: a notch out of each corner.
		if (piece % 3 == 0) {
			fill(mask, left, top, left + 2, top + 2, kOpen);
			fill(mask, left + w - 2, top + h - 2, left + w, top + h, kOpen);
		}
	}
	fill(mask, 0, 230, 32, 270, kOpen);
	fill(mask, kWidth - 32, 230, kWidth, 270, kOpen);
	return mask;
}

struct Hall {
	SagaRig rig;
	Saga::SagaEngine *vm = nullptr;

	Hall() {
		GameSpec game;
		game.row = fullSecondGameRow();
		ChapterSpec chapter;
		chapter.protagonistScene = 1;
		addChapter(game, 1, chapter);
		game.resources[sceneTableResource(game.row)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.resourceList = (int16)(kDescriptor + 1);
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kDescriptor + 1] = sceneResourceListBytes({ { (uint16)(kDescriptor + 2), 3 },
			{ (uint16)(kDescriptor + 3), 12 }, { (uint16)(kDescriptor + 4), 2 } }, false);
		Bytes room((size_t)kWidth * kSceneHeight);
		for (size_t i = 0; i < room.size(); ++i)
			room[i] = (byte)(1 + (i * 7 + i / kWidth * 13) % 250);
		game.resources[kDescriptor + 4] = imageBytes(kWidth, kSceneHeight, Bytes(768, 0), room, false, true);
		game.resources[kDescriptor + 2] = imageBytes(kWidth, kSceneHeight, {}, furnishedHall(), false, true);
		game.resources[kDescriptor + 3] = entryListBytes({ { kFrom.x, kFrom.y, 0, 2 } }, false);
		game.module = idleModuleSpec();
		rig.writeRelease(game.row, gameFiles(game));
		vm = rig.start();
		vm->_scene->changeScene(1, 0, Saga::kTransitionNoFade, 1);
		vm->_events->process(0);
	}
};

Hall &hall() {
	static Hall *h = new Hall();
	return *h;
}

// Plans from the left edge to the point, with the last step's place.
void planAcrossHall(benchmark::State &state, const Common::Point &to) {
	Hall &h = hall();
	Saga::ActorEntry *hero = h.vm->_actor->protagonist();
	size_t steps = 0;
	for (auto _ : state) {
		h.vm->_actor->planPath(hero, kFrom, to);
		steps = hero->_walkStepsCount;
	}
	state.counters["steps"] = (double)steps;
	if (hero->_walkStepsCount > 0) {
		const Common::Point &end = hero->_walkSteps[hero->_walkStepsCount - 1];
		state.counters["endX"] = end.x;
		state.counters["endY"] = end.y;
	}
}

void BM_PlanPathThroughWideRoom(benchmark::State &state) {
	planAcrossHall(state, kTo);
}
BENCHMARK(BM_PlanPathThroughWideRoom)->Unit(benchmark::kMillisecond);

// A click inside the third partition: no search reaches it, and the walk
// ends at the nearest cell the protagonist can reach.
void BM_PlanPathToAPointInsideAPartition(benchmark::State &state) {
	planAcrossHall(state, Common::Point(3 * 128 + 3, 150));
}
BENCHMARK(BM_PlanPathToAPointInsideAPartition)->Unit(benchmark::kMillisecond);

void BM_CopyWidePathCells(benchmark::State &state) {
	BenchCopy::runCopyBaseline(state, nullptr, (size_t)kWidth * kSceneHeight);
}
BENCHMARK(BM_CopyWidePathCells)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
