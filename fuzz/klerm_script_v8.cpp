// The Klerm opcode set of version 8 over arbitrary byte code: the input is
// the boot script of a "comi" game with a second script, played for a
// number of frames. Its 32-bit operands, variable classes, array numbers,
// indexes and dimensions all come from the input. A fatal error is a right
// answer to bad byte code (an opcode still to come among them); a crash, a
// sanitizer report, an unbounded allocation or a hang is not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_script_v8 -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/stack_assembler.h"

namespace {

using KlermTest::StackAssembler;

const int kFrames = 20;
const int kArray = 300;

KlermTest::Game gameWithBoot(const std::vector<byte> &boot) {
	KlermTest::Game game;
	game.version = 8;
	game.rooms.push_back({1, {}});
	game.scripts.push_back({1, 1, boot});
	StackAssembler second(8);
	const size_t loop = second.here();
	second.incVar(0x40000000 | 0).breakHere().jumpTo(loop);
	game.scripts.push_back({2, 1, second.code()});
	return game;
}

void writeSeeds(const char *dir) {
	StackAssembler arithmetic(8);
	arithmetic.pushWord(100000).pushWord(7).op(KlermTest::kMul).pushWord(-3).op(KlermTest::kDiv).writeVar(100);
	arithmetic.setVar(0x40000000 | 3, 5).setVar(0x80000000 | 9, 1).stopObjectCode();
	KlermFuzz::writeSeed(dir, "arithmetic", arithmetic.code());

	StackAssembler arrays(8);
	arrays.dimArray(KlermTest::kDimInt, kArray, 9).arrayWrite(kArray, 3, 70000).arrayRead(kArray, 3).writeVar(100);
	arrays.dim2dimArray(KlermTest::kDimInt, kArray + 1, 2, 3).assignRow(kArray + 1, 1, 0, {1, 2, 3, 4});
	arrays.assignString(kArray + 2, 0, "text").assignIntList(kArray + 3, 1, {5, 6});
	arrays.stopObjectCode();
	KlermFuzz::writeSeed(dir, "arrays", arrays.code());

	StackAssembler scripts(8);
	scripts.startScript(2, {5, 6}).call(KlermTest::kOpDelayFrames, {2});
	const size_t top = scripts.here();
	scripts.incVar(100).pushVar(100).pushWord(4).op(KlermTest::kLt);
	StackAssembler::Label done = scripts.jumpUnless();
	scripts.breakHere().jumpTo(top);
	scripts.bind(done);
	scripts.stopObjectCode();
	KlermFuzz::writeSeed(dir, "scripts", scripts.code());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) {
		    const KlermTest::Game game = gameWithBoot(std::vector<byte>(data, data + size));
		    t.dir.writeFile("comi.la0", KlermTest::indexFile(game));
		    t.dir.writeFile("comi.la1", KlermTest::diskFile(game));
	    },
	    kFrames, nullptr, "comi");
}
