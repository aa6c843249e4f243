// The version-1 interpreter on a loop-heavy script of the kind a room runs
// while it animates: a counting loop whose body stores arithmetic into
// variables, branches on them, switches and works on a string. Opcodes
// and loop passes per second.

#include <benchmark/benchmark.h>

#include <string.h>

#include <vector>

#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/tot_writer.h"

namespace {

using namespace GobFixture;

const int kPasses = 1000;
// One pass runs eight commands (the body's six, the if-block's one, the
// switch's chosen block's one) and nine expressions (the loop condition,
// three stores, the if condition and its store, two case values and the
// case's store).
const int kOpcodesPerPass = 8;
const int kExpressionsPerPass = 9;

Bytes loopScript() {
	const Bytes body = block({
		cmd(0, 9, { var(30), expr({ var(30), op(2), imm(1) }) }),
		cmd(0, 9, { var(31), expr({ var(30), op(5), imm(3), op(7), imm(17) }) }),
		cmd(0, 9, { var(32), expr({ var(31), op(2), var(30), op(6), imm(4) }) }),
		join({ u8(funcOpcode(0, 8)), expr({ var(31), op(32), imm(100) }),
		       block({ cmd(0, 9, { var(33), expr({ var(33), op(2), imm(1) }) }) }), u8(0) }),
		join({ u8(funcOpcode(0, 5)), var(31), u8(1), expr({ imm(0) }), block({ cmd(0, 9, { var(34), expr({ imm(1) }) }) }),
		       u8(1), expr({ imm(5) }), block({ cmd(0, 9, { var(34), expr({ imm(2) }) }) }), u8(0xFB), u8(0x40),
		       block({ cmd(0, 9, { var(34), expr({ imm(3) }) }) }) }),
		cmd(4, 5, { strVar(40), var(35) }),
	});
	return block({
		cmd(0, 9, { var(30), expr({ imm(0) }) }),
		cmd(0, 9, { strVar(40), expr({ str("goblins") }) }),
		join({ u8(funcOpcode(0, 7)), expr({ var(30), op(32), imm(kPasses) }), body }),
	});
}

void BM_GobInterpreterLoop(benchmark::State &state) {
	static GobFixture::Rig rig;
	Gob::GobEngine &engine = *rig.engine;
	Gob::Game &game = *engine._game;
	TotFile tot;
	tot.script = loopScript();
	const Bytes file = writeTot(tot);
	game.freeTotTables();
	game._totData = new byte[file.size()];
	memcpy(game._totData, file.data(), file.size());
	game._totSize = (uint32)file.size();
	game.loadTotTables();
	game.allocateVariables(100);
	int16 captures = 0;
	engine._scenery->_captureCounterPtr = &captures;
	Gob::Inter &inter = *engine._inter;

	for (auto _ : state) {
		inter.initControlVars(1);
		engine._global->_scriptPtr = game._totData + totScriptOffset();
		inter.callSub(Gob::Inter::kBlockSubroutine);
		benchmark::DoNotOptimize(inter.variable(34));
	}
	if (inter.variable(30) != (uint32)kPasses)
		state.SkipWithError("the loop did not run its passes");
	const double passes = (double)state.iterations() * kPasses;
	state.counters["opcodes/s"] = benchmark::Counter(passes * kOpcodesPerPass, benchmark::Counter::kIsRate);
	state.counters["expressions/s"] = benchmark::Counter(passes * kExpressionsPerPass, benchmark::Counter::kIsRate);
	state.counters["passes/s"] = benchmark::Counter(passes, benchmark::Counter::kIsRate);
	engine._scenery->_captureCounterPtr = nullptr;
	game.freeVariables();
	game.freeTotTables();
}
BENCHMARK(BM_GobInterpreterLoop);

} // End of anonymous namespace
