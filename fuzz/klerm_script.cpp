// The Klerm version-5 script machine over arbitrary byte code: the input is
// the boot script of a builder's game with a second script and a second
// room, played for a number of frames. Operands, jumps, variable numbers,
// nesting and delays all come from the input. A fatal error is a right
// answer to bad byte code (a division by zero, a variable out of range, an
// opcode still to come); a crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"

namespace {

using KlermTest::Assembler;

const int kFrames = 20;

KlermTest::Game gameWithBoot(const std::vector<byte> &boot) {
	KlermTest::Game game;
	game.rooms.push_back({1, {}});
	game.rooms.push_back({2, {KlermTest::block("RMHD", {64, 1, 200, 0, 0, 0})}});
	game.scripts.push_back({1, 1, boot});
	Assembler second;
	size_t loop = second.here();
	second.increment(0x4000 | 0).breakHere().jumpTo(loop);
	game.scripts.push_back({2, 2, second.code()});
	return game;
}

void writeSeeds(const char *dir) {
	Assembler arithmetic;
	arithmetic.move(100, 7).multiply(100, 6).subtract(100, 2).divide(100, 8).expression(101, 2, 3, 3);
	arithmetic.setVarRange(110, {4, 5, 6}).move(0x8000 | 12, 1).moveVar(102, 0x8000 | 12).quit();
	KlermFuzz::writeSeed(dir, "arithmetic", arithmetic.code());

	Assembler scripts;
	scripts.startScript(2, {5, 6}).isScriptRunning(100, 2).delay(2).breakHere();
	scripts.freezeScripts(1).freezeScripts(0).stopScript(2).chainScript(2, {1});
	KlermFuzz::writeSeed(dir, "scripts", scripts.code());

	Assembler loop;
	size_t top = loop.here();
	loop.increment(100);
	Assembler::Label done = loop.jumpUnlessAbove(100, 4);
	loop.pseudoRoom(2, {72}).quit();
	loop.bind(done);
	loop.breakHere().jumpTo(top);
	KlermFuzz::writeSeed(dir, "loop", loop.code());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::playOnKeptEngine(data, size, [&](KlermTarget &t) {
		t.write(gameWithBoot(std::vector<byte>(data, data + size)));
	}, kFrames);
}
