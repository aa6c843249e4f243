// AKOS cels of a "dig" game drawn into the main screen through the actor:
// a detailed 48 x 96 cel in codec 1 (unscaled and at half size) and in
// codec 16 ("ns_per_pixel" of the cel), beside a copy of as many pixels
// between aligned buffers.

#include <benchmark/benchmark.h>

#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <stdlib.h>
#include <string.h>

namespace {

const int kWidth = 48, kHeight = 96;

void BM_CopyBaseline(benchmark::State &state) {
	const size_t n = kWidth * kHeight;
	byte *src = (byte *)aligned_alloc(64, 64 * 1024);
	byte *dst = (byte *)aligned_alloc(64, 64 * 1024);
	memset(src, 3, n);
	for (auto _ : state) {
		memcpy(dst, src, n);
		benchmark::DoNotOptimize(dst);
	}
	free(src);
	free(dst);
	state.counters["ns_per_pixel"] = benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate |
	                                                                   benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBaseline);

void BM_DrawAkosCel(benchmark::State &state) {
	const int codec = (int)state.range(0);
	const int scale = (int)state.range(1);
	KlermTest::AkosCostume c;
	c.codec = codec;
	for (int i = 0; i < 16; i++)
		c.palette[i] = (byte)(i * 9);
	// Codec 1 stores 16 colours; codec 16 whole bytes.
	c.cels = {{KlermTest::detailedPicture(kWidth, kHeight, codec == 1 ? 4 : 7, 23), -kWidth / 2, -kHeight, 0, 0}};
	c.sequences = {0x00};
	for (int dir = 0; dir < 4; dir++)
		c.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 0}}});
	StackGame g("dig", 7);
	KlermTest::Game game = g.game(KlermTest::StackAssembler().stopObjectCode());
	game.akosCostumes.push_back(c);
	g.start(game);
	if (!g.e) {
		state.SkipWithError(g.t.lastError().c_str());
		return;
	}
	Klerm::Actor *a = g.e->derefActor(1, "bench");
	a->setActorCostume(1);
	a->_ignoreBoxes = true;
	a->_position = Common::Point(160, 120);
	a->_direction = 90;
	a->_scaleH = a->_scaleV = (byte)scale;
	g.e->_costumeLoader->decodeAnimation(a, 1, 0xFFFF);
	for (auto _ : state) {
		a->_redrawNeeded = true;
		a->drawActorCostume();
	}
	state.counters["ns_per_pixel"] = benchmark::Counter(double(kWidth * kHeight),
	                                                    benchmark::Counter::kIsIterationInvariantRate |
	                                                        benchmark::Counter::kInvert);
}
BENCHMARK(BM_DrawAkosCel)->Args({1, 255})->Args({1, 128})->Args({16, 255})->Unit(benchmark::kMicrosecond);

} // End of anonymous namespace
