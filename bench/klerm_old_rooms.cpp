// The Klerm pictures of versions 1 and 2: the cells of version 1 (those of
// the Commodore 64 games) and the picture stream of version 2 drawn over a
// detailed room ("ns_per_pixel", beside a copy of the same pixels between
// aligned buffers), and a whole frame of version 2 (room, door, actors and
// sentence line to the backend) in each render mode ("us"; a frame of
// these games lasts 60 ms).
//
//   build/release/bench/bench_klerm_old_rooms --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "common/config-manager.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/program_game.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <vector>

namespace {

const int kWidth = 320, kHeight = 128;

// The version's test game in room 1; version 1 with its room in cells.
struct OldRoomBench {
	std::unique_ptr<KlermTarget> target;
	Klerm::KlermEngine *engine = nullptr;

	OldRoomBench(int version, const char *renderMode) {
		target.reset(new KlermTarget(version == 1 ? "zak" : "maniac"));
		if (renderMode)
			Common::ConfigManager::instance().set("render_mode", renderMode);
		KlermTest::V2Game game = KlermTest::v2SentenceGame(true);
		if (version == 1) {
			game.version = 1;
			game.numGlobalObjects = 775;
			game.numRooms = 61;
			game.numCostumes = 37;
			game.numScripts = 155;
			game.numSounds = 120;
			game.rooms[0].cells = KlermTest::detailedCells(kWidth / 8, kHeight / 8);
			game.rooms[0].objects[0].image.clear();
			game.rooms.push_back(KlermTest::V2Room{58});
		}
		KlermTest::writeV2Game(target->dir, game);
		engine = target->start();
		if (!engine)
			return;
		engine->_fastMode = 2;
		engine->runBootscript();
		for (int i = 0; i < 3; i++)
			engine->runFrame(1);
	}
};

void BM_OldRoomStrips(benchmark::State &state) {
	OldRoomBench bench((int)state.range(0), nullptr);
	if (!bench.engine) {
		state.SkipWithError(bench.target->lastError().c_str());
		return;
	}
	for (auto _ : state)
		bench.engine->redrawBackgroundStrip(0, kWidth / 8);
	state.counters["ns_per_pixel"] =
	    benchmark::Counter((double)kWidth * kHeight, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OldRoomStrips)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same pixels copied between two 64-byte aligned buffers.
void BM_OldRoomCopyBaseline(benchmark::State &state) {
	const size_t size = (size_t)kWidth * kHeight;
	byte *src = (byte *)aligned_alloc(64, size), *dst = (byte *)aligned_alloc(64, size);
	for (size_t i = 0; i < size; i++)
		src[i] = (byte)(i * 7);
	for (auto _ : state) {
		memcpy(dst, src, size);
		benchmark::DoNotOptimize(dst);
	}
	free(src);
	free(dst);
	state.counters["ns_per_pixel"] =
	    benchmark::Counter((double)size, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OldRoomCopyBaseline)->Unit(benchmark::kMicrosecond);

const char *const kRenderModes[] = {nullptr, "cga", "hercGreen"};

// Room, door, the ego and the sentence line drawn anew and sent to the
// backend screen.
void BM_V2Frame(benchmark::State &state) {
	OldRoomBench bench(2, kRenderModes[state.range(0)]);
	if (!bench.engine) {
		state.SkipWithError(bench.target->lastError().c_str());
		return;
	}
	Klerm::KlermEngine_v2 *e = static_cast<Klerm::KlermEngine_v2 *>(bench.engine);
	e->VAR(e->VAR_SENTENCE_VERB) = KlermTest::kV2OpenVerb;
	e->VAR(e->VAR_SENTENCE_OBJECT1) = KlermTest::kV2Door;
	for (auto _ : state) {
		e->_fullRedraw = true;
		e->drawBackgroundAndObjects();
		e->updateActors();
		e->drawSentenceLine();
		e->_fullRedraw = false;
		e->drawDirtyScreenParts();
	}
}
BENCHMARK(BM_V2Frame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
