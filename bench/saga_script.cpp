// The Saga byte-code interpreter on code like a scene script's: twenty
// threads, each looping through flag tests, variable arithmetic, a switch
// and a call of a routine with arguments, scheduled as one frame does it
// (a slice of eight instructions each).
//   build-rel/bench/bench_saga_script --benchmark_min_time=0.2

#include <benchmark/benchmark.h>

#include "engines/saga/detection.h"
#include "engines/saga/saga.h"
#include "engines/saga/script.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/script_writer.h"
#include "test/engines/saga/strings_writer.h"

#include <vector>

namespace {

using namespace SagaFixture;

const int kThreads = 20;

// Each case jumps back to "loop", so a thread never ends by itself and fills every slice. The
// counter masked with 7 picks the case: 8 & 7 = 0 calls the routine, 9 & 7 = 1 sets flag 12, 13 &
// 7 = 5 clears it, and the other values go to "other". While the flag is set, the multiplication
// is skipped.
Bytes sceneCode() {
	using namespace Op;
	using Saga::kAddressCommon;
	using Saga::kAddressStack;
	using Saga::kAddressStatic;
	using Saga::kAddressThread;
	ScriptAssembler a;
	a.label("main").enter(4).label("loop")
		.var(kGetFlag, kAddressStatic, 12).jump(kJmpTrueV, "lit")
		.var(kGetInt, kAddressThread, 0).constint(3).op(kMul).var(kPutIntV, kAddressStack, -2)
		.label("lit").var(kPostInc, kAddressCommon, 40).constint(7).op(kAnd)
		.switchOn({ { 0, "zero" }, { 1, "one" }, { 5, "five" } }, "other")
		.label("zero").var(kGetInt, kAddressStack, -2).constint(2).call(2, "routine").op(kDrop).jump(kJmp, "loop")
		.label("one").constint(1).var(kPutFlagV, kAddressStatic, 12).jump(kJmp, "loop")
		.label("five").op(kZero).var(kPutFlagV, kAddressStatic, 12).jump(kJmp, "loop")
		.label("other").var(kIncV, kAddressCommon, 42).jump(kJmp, "loop");
	// Positive stack offsets reach the caller's two arguments; -2 is the routine's own local.
	a.label("routine").enter(2).var(kGetInt, kAddressStack, 8).var(kGetInt, kAddressStack, 10).op(kAdd)
		.var(kPutInt, kAddressStack, -2).constint(100).op(kGt).jump(kJmpFalse, "small").op(kDrop).op(kZero)
		.label("small").op(kReturn);
	return a.code();
}

// Builds the game on the first call and keeps it for the whole process, so later calls return the
// same engine.
Saga::SagaEngine *engine() {
	static SagaRig *rig = nullptr;
	if (!rig) {
		rig = new SagaRig();
		ModuleCodeSpec spec;
		spec.staticBytes = 32;
		spec.code = sceneCode();
		// "main" is the first label, so the entry point is at offset 0.
		spec.entryOffsets = { 0 };
		std::vector<GameFile> files = firstDemoFiles();
		std::vector<Bytes> resources = gameResources(0, {});
		// Must be in place before the resources are packed into files[0] below.
		resources.at(Saga::description(0).resourceNumbers->scriptModuleTable) = moduleTableBytes({ { 0, 1, 0 } }, 22, false);
		files[0].bytes = resourceFileBytes(resources, false);
		files[1].bytes = resourceFileBytes(padded({ moduleCodeBytes(spec, false), stringsTableBytes({ "a" }, false) }), false);
		rig->writeRelease(0, files);
		rig->start();
	}
	return static_cast<Saga::SagaEngine *>(rig->driver().engine());
}

void BM_SagaScriptTwentyThreadSlices(benchmark::State &state) {
	Saga::Script &script = *engine()->_script;
	for (int i = 0; i < kThreads; i++)
		script.createThread(0, 0)->_threadVars[Saga::kThreadVarObject] = (int16)i;
	for (auto _ : state)
		script.scheduleThreads(10);
	// Counts instructions: 20 threads times 8 make 160 a pass.
	state.SetItemsProcessed(state.iterations() * kThreads * Saga::kThreadSliceInstructions);
	// The library may call this function repeatedly on the same engine; leftover threads would be
	// scheduled too but not counted.
	script.stopAllThreads();
}
BENCHMARK(BM_SagaScriptTwentyThreadSlices);

} // End of anonymous namespace
