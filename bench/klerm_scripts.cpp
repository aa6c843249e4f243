// The script machines of version 5 and of the stack byte code of versions 6
// and 7: one frame of a script that runs a mixed stream of arithmetic,
// comparisons, jumps and variable reads until its break. Reports
// "opcodes_per_s".

#include <benchmark/benchmark.h>

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/engines/klerm/stack_game.h"

namespace {

const int kLoopsPerFrame = 1000;
// increment, move, add, multiply, expression, subtract, the loop's compare
const int kOpcodesPerLoop = 7;

void BM_ScriptOpcodes(benchmark::State &state) {
	KlermTarget target;

	// Each frame: 1000 rounds of arithmetic over game and local variables.
	KlermTest::Assembler boot;
	size_t frame = boot.here();
	boot.move(0x4000 | 0, 0);
	size_t loop = boot.here();
	boot.increment(0x4000 | 0).move(101, 3).add(101, 7).multiply(101, 3).expression(102, 9, 4, 3).subtract(102, 1);
	KlermTest::Assembler::Label done = boot.jumpUnlessAbove(0x4000 | 0, kLoopsPerFrame - 1);
	boot.breakHere().jumpTo(frame);
	boot.bind(done);
	boot.jumpTo(loop);
	KlermTest::Game game;
	game.rooms.push_back({1, {}});
	game.scripts.push_back({1, 1, boot.code()});
	target.write(game);
	Klerm::KlermEngine *engine = target.start();
	if (!engine) {
		state.SkipWithError(target.lastError().c_str());
		return;
	}
	engine->runBootscript();
	for (auto _ : state)
		engine->runAllScripts();
	state.counters["opcodes_per_s"] = benchmark::Counter((double)kLoopsPerFrame * kOpcodesPerLoop,
	                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ScriptOpcodes);

// increment, two rounds of push, push, operator, write, the loop's push,
// push, compare and the two jumps
const int kStackOpcodesPerLoop = 14;

void BM_StackScriptOpcodes(benchmark::State &state) {
	StackGame game;
	KlermTest::StackAssembler boot;
	const size_t frame = boot.here();
	boot.setVar(0x4000 | 0, 0);
	const size_t loop = boot.here();
	boot.incVar(0x4000 | 0);
	boot.pushVar(101).push(7).op(KlermTest::kAdd).writeVar(101);
	boot.pushVar(101).push(3).op(KlermTest::kMul).writeVar(102);
	boot.pushVar(0x4000 | 0).pushWord(kLoopsPerFrame).op(KlermTest::kLt);
	KlermTest::StackAssembler::Label done = boot.jumpUnless();
	boot.jumpTo(loop);
	boot.bind(done);
	boot.breakHere().jumpTo(frame);
	game.start(game.game(boot));
	if (!game.e) {
		state.SkipWithError(game.t.lastError().c_str());
		return;
	}
	game.e->runBootscript();
	for (auto _ : state)
		game.e->runAllScripts();
	state.counters["opcodes_per_s"] = benchmark::Counter((double)kLoopsPerFrame * kStackOpcodesPerLoop,
	                                                     benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_StackScriptOpcodes);

} // End of anonymous namespace
