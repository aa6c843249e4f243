// Saga byte code over arbitrary bytes: the input becomes the code of the
// only script module of a fixture game of the first release, started once
// (bad byte code may rightly end the game with a fatal error, so the inputs
// play in a reused child). One thread runs from the code's first byte for a
// bounded number of scheduling passes, with every kind of wait woken between
// passes and a conversation answered, so that the waiting paths run too.
// Before each input the threads stop and the module and the variables are
// cleared; what else a script changes in the game (actors, the interface)
// lasts at most kInputsPerChild inputs, after which a fresh child starts
// from the game as it started.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <vector>

#include "engines/saga/detection.h"
#include "engines/saga/saga.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/script.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/script_writer.h"
#include "test/engines/saga/strings_writer.h"

namespace {

const int kPasses = 64;
// A fresh copy of the started game after this many inputs.
const unsigned kInputsPerChild = 32;

// The module around the code: 32 static bytes, one entry at the code's
// first byte.
SagaFixture::Bytes moduleWith(const std::vector<byte> &code) {
	using namespace SagaFixture;
	ModuleCodeSpec spec;
	spec.staticBytes = 32;
	spec.code = code;
	spec.entryOffsets = { 0 };
	return moduleCodeBytes(spec, false);
}

std::vector<SagaFixture::GameFile> gameWith(const std::vector<byte> &code) {
	using namespace SagaFixture;
	std::vector<GameFile> files = firstDemoFiles();
	std::vector<Bytes> resources = gameResources(0, {});
	resources.at(Saga::description(0).resourceNumbers->scriptModuleTable) = moduleTableBytes({ { 0, 1, 2 } }, 22, false);
	files[0].bytes = resourceFileBytes(resources, false);
	files[1].bytes = resourceFileBytes(padded({ moduleWith(code),
		stringsTableBytes({ "zero", "one", "two", "three" }, false), voiceTableBytes({ 5, 6, 7 }, false) }), false);
	return files;
}

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	ScriptAssembler loop;
	loop.label("main").enter(4).constint(3).var(Op::kPutIntV, Saga::kAddressStack, -2).label("top")
		.var(Op::kPostDec, Saga::kAddressStack, -2).jump(Op::kJmpFalseV, "out").constint(1, Op::kStrlit)
		.speak(1, 0, 0).jump(Op::kJmp, "top").label("out").op(Op::kReturnV);
	writeSeedFile(dir, "loop", loop.code());
	ScriptAssembler talk;
	talk.label("main").enter(0).op(Op::kDialogBegin).constint(0, Op::kStrlit).reply(1, 1, 3).op(Op::kDialogEnd)
		.switchOn({ { 1, "one" } }, "one").label("one").call(0, "sub").op(Op::kReturnV);
	talk.label("sub").enter(2).constint(7).constint(0).op(Op::kDiv).op(Op::kReturn);
	writeSeedFile(dir, "talk", talk.code());
	// Text without a speaker, a joint line, a typed number and a placard.
	ScriptAssembler text;
	text.label("main").enter(0).constint(50).constint(100).constint(250).constint(0).constint(2).ccall(Op::kCcallV, 5, 59)
		.constint(0).constint(3).ccall(Op::kCcallV, 2, 35).ccall(Op::kCcall, 0, 20).op(Op::kDrop)
		.constint(1).ccall(Op::kCcallV, 1, 48).ccall(Op::kCcallV, 0, 49).op(Op::kReturnV);
	writeSeedFile(dir, "text", text.code());
}

SagaFixture::SagaRig *g_rig = nullptr;

Saga::SagaEngine *startedScriptGame() {
	g_rig = SagaFuzz::madeRig();
	g_rig->writeRelease(0, gameWith({ 0, 0, 0, 0, 10, 0, 0, 0, 0, 0 }));
	Saga::SagaEngine *engine = g_rig->start();
	fuzzCheck(engine != nullptr);
	return engine;
}

SagaFuzz::ResourceSwap *codeSwap() {
	Saga::SagaEngine *engine = static_cast<Saga::SagaEngine *>(g_rig->driver().engine());
	return new SagaFuzz::ResourceSwap(*g_rig, engine->_resource->findContext(Saga::kFileTypeScripts, 0), 0);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Saga::SagaEngine *engine = startedScriptGame();
	static SagaFuzz::ResourceSwap *code = codeSwap();
	if (size == 0)
		return 0;
	static unsigned inputs = 0;
	return ForkFuzz::runInReusedChild(1 + inputs++ / kInputsPerChild, [&] {
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		Saga::Script &script = *engine->_script;
		script.stopAllThreads();
		script.unloadModules();
		memset(script.commonBuffer(), 0, script.commonBufferSize());
		const SagaFixture::Bytes module = moduleWith(std::vector<byte>(data, data + size));
		code->put(module.data(), module.size());
		script.createThread(0, 0);
		for (int pass = 0; pass < kPasses && script.anyThreadRuns(); ++pass) {
			script.scheduleThreads(Saga::kMaxFrameMillis);
			for (int kind : { Saga::kWaitTypeSpeech, Saga::kWaitTypeDialogBegin, Saga::kWaitTypePlacard,
					 Saga::kWaitTypeStatusTextInput })
				script.wakeThreads(kind);
			if (script.talkThread())
				script.finishConversation(pass & 3, pass & 1, (int16)pass);
		}
		// Stopped threads may stay as records (the second game keeps them,
		// and none is removed while a number is typed), but none runs.
		script.stopAllThreads();
		fuzzCheck(!script.anyThreadRuns());
	}, data, size);
}
