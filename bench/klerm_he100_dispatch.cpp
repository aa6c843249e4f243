// The HE 100 script machine on the inner loop of a game's logic: index
// arithmetic, a write to and a read from a 32-bit array, a running sum and
// the loop's counter and jump, 18 opcodes a pass, run through the HE 100
// table's dispatch. Reported as ns per opcode; beside it the same loop of
// plain arithmetic without the array, to tell the array access apart.

#include <benchmark/benchmark.h>

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/engines/klerm/stack_game.h"

namespace {

using KlermTest::StackAssembler;

const int kArray = 300, kCounter = 301, kIndex = 302, kSum = 303;
const int kPasses = 20000;
const byte kOpDimArray = 0x1F, kDword = 43, kOpArrayWrite = 0x85, kOpArrayRead = 0x40;

// The loop's script and its opcodes a pass.
StackAssembler loopScript(bool withArray, int *opsPerPass) {
	StackAssembler s(StackAssembler::kHE100);
	s.push(255).byte_(kOpDimArray).byte_(kDword).word(kArray);
	s.pushWord(kPasses).writeVar(kCounter);
	const size_t top = s.here();
	s.pushVar(kCounter).push(7).op(KlermTest::kMul).push(255).op(KlermTest::kBand).writeVar(kIndex);
	*opsPerPass = 6;
	if (withArray) {
		s.pushVar(kIndex).pushVar(kCounter).byte_(kOpArrayWrite).word(kArray);
		s.pushVar(kIndex).byte_(kOpArrayRead).word(kArray).pushVar(kSum).op(KlermTest::kAdd).writeVar(kSum);
		*opsPerPass += 8;
	} else {
		s.pushVar(kIndex).pushVar(kCounter).op(KlermTest::kAdd).writeVar(kSum);
		s.pushVar(kIndex).pushVar(kSum).op(KlermTest::kAdd).writeVar(kSum);
		*opsPerPass += 8;
	}
	// Back to the top while the counter is not 0.
	s.decVar(kCounter).pushVar(kCounter);
	const StackAssembler::Label done = s.jumpUnless();
	s.jumpTo(top);
	s.bind(done);
	*opsPerPass += 4;
	s.stopObjectCode();
	return s;
}

void run(benchmark::State &state, bool withArray) {
	int opsPerPass = 0;
	StackGame g("pjgames");
	g.start(g.game(loopScript(withArray, &opsPerPass)));
	if (!g.e) {
		state.SkipWithError(g.t.lastError().c_str());
		return;
	}
	g.e->_maxOpcodesWithoutBreak = 1 << 30;
	for (auto _ : state) {
		g.e->runBootscript();
		benchmark::DoNotOptimize(g.e->_klermVars[kSum]);
	}
	const double ops = (double)state.iterations() * kPasses * opsPerPass;
	// The time an opcode takes.
	state.counters["per_opcode"] = benchmark::Counter(ops, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_HE100DispatchWithArrays(benchmark::State &state) {
	run(state, true);
}
BENCHMARK(BM_HE100DispatchWithArrays)->Unit(benchmark::kMillisecond);

void BM_HE100DispatchArithmetic(benchmark::State &state) {
	run(state, false);
}
BENCHMARK(BM_HE100DispatchArithmetic)->Unit(benchmark::kMillisecond);

} // End of anonymous namespace
