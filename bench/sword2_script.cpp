// One session of a location's run list: 24 objects, each with scripts of
// several kilobytes as the game's objects carry (every run sums the whole
// code for its checksum), each running a little arithmetic and a call
// before it yields.
//   build/release/bench/bench_sword2_script --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/sword2/logic.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"

#include <stdio.h>

using namespace Sword2Fixture;

namespace {

const uint32 kRunList = 300;
const int kObjects = 24;

// Script 0: counts, compares, pauses a cycle (its logic structure at
// local offset 0) and yields; the other scripts
// are the bulk of an object's code, as conversations and interactions are.
Bytes objectWithBulk(uint32 res, int bulkScripts) {
	ObjectSpec spec;
	spec.resource = res;
	spec.localVars = Bytes(256, 0);
	Script s0;
	Script::Label top = s0.label(), skip = s0.label();
	s0.bind(top).pushLocal(16).pushInt(1).op(OP_PLUS).popLocal(16);
	s0.pushLocal(16).pushInt(100).op(OP_GTTHAN).skipOnFalse(skip).pushInt(0).popLocal(16).bind(skip);
	s0.pushGlobal(200).pushLocal(16).op(OP_TIMES).popGlobal(201);
	s0.op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushInt(1).call(kFnPause, 2).quit().skipAlways(top);
	spec.scripts.push_back(s0.code());
	for (int i = 0; i < bulkScripts; i++) {
		Script bulk;
		for (int j = 0; j < 60; j++)
			bulk.pushInt(j * 7 + i).pushGlobal((uint16)(200 + j % 50)).op(OP_PLUS).popLocal((int16)(4 * (j % 60)));
		bulk.endScript();
		spec.scripts.push_back(bulk.code());
	}
	return objectResource(spec);
}

void BM_Sword2Session(benchmark::State &state) {
	Rig rig;
	std::vector<uint32> ids;
	for (int i = 0; i < kObjects; i++) {
		const uint32 res = 100 + i;
		rig.files.game.resource(res) = objectWithBulk(res, 12);
		ids.push_back(res);
	}
	rig.files.game.resource(kRunList) = runListResource(ids);
	rig.files.bootScript = Script().pushInt(kRunList).call(kFnSetSession, 1).endScript().code();
	fflush(stdout);
	Sword2::Sword2Engine *e = rig.start();
	if (!e) {
		state.SkipWithError("the game did not start");
		return;
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(e->_logic->processSession());
	state.SetLabel("us per session");
}

} // End of anonymous namespace

BENCHMARK(BM_Sword2Session)->Unit(benchmark::kMicrosecond);
