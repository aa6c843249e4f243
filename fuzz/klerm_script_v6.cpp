// The Klerm stack machine of versions 6 and 7 over arbitrary byte code: the
// input is the boot script of a "tentacle" game with a room, a second
// script and an array the index declares, played for a number of frames.
// Stack depth, array numbers, indexes, dimensions and list counts all come
// from the input. A fatal error is a right answer to bad byte code; a
// crash, a sanitizer report, an unbounded allocation or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/stack_assembler.h"

namespace {

using KlermTest::StackAssembler;

const int kFrames = 20;
const int kArray = 300;

KlermTest::Room pictureRoom() {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(320, 16));
	room.entryCode = room.exitCode = {0x65};
	return room;
}

KlermTest::Game gameWithBoot(const std::vector<byte> &boot) {
	// Encoded once: its strips cost more than most inputs.
	static const KlermTest::Room *room = new KlermTest::Room(KlermFuzz::encodedRoom(pictureRoom(), 6));
	KlermTest::Game game;
	game.version = 6;
	game.rooms.push_back(*room);
	game.scripts.push_back({1, 1, boot});
	StackAssembler second;
	const size_t loop = second.here();
	second.incVar(0x4000 | 0).breakHere().jumpTo(loop);
	game.scripts.push_back({2, 1, second.code()});
	game.arrays.push_back({kArray + 9, 2, 7, 5});
	return game;
}

void writeSeeds(const char *dir) {
	StackAssembler arithmetic;
	arithmetic.push(6).push(7).op(KlermTest::kMul).push(-3).op(KlermTest::kDiv).writeVar(100);
	arithmetic.push(1).op(KlermTest::kNot).op(KlermTest::kAbs).writeVar(101).stopObjectCode();
	KlermFuzz::writeSeed(dir, "arithmetic", arithmetic.code());

	StackAssembler arrays;
	arrays.dimArray(KlermTest::kDimInt, kArray, 9).arrayWrite(kArray, 3, 70000).arrayRead(kArray, 3).writeVar(100);
	arrays.dim2dimArray(KlermTest::kDimInt, kArray + 1, 2, 3).assignRow(kArray + 1, 1, 0, {1, 2, 3, 4});
	arrays.assignString(kArray + 2, 0, "text").assignIntList(kArray + 3, 1, {5, 6});
	arrays.pickVarRandom(kArray + 4, {4, 5, 6}).writeVar(101).call(KlermTest::kOpShuffle, {1, 3});
	arrays.stopObjectCode();
	KlermFuzz::writeSeed(dir, "arrays", arrays.code());

	StackAssembler scripts;
	scripts.loadRoom(1).startScript(2, {5, 6}).call(KlermTest::kOpDelayFrames, {2});
	const size_t top = scripts.here();
	scripts.incVar(100).pushVar(100).push(4).op(KlermTest::kLt);
	StackAssembler::Label done = scripts.jumpUnless();
	scripts.breakHere().jumpTo(top);
	scripts.bind(done);
	scripts.push(1).list({1, 2, 3}).call(KlermTest::kOpPickOneOf).writeVar(102).stopObjectCode();
	KlermFuzz::writeSeed(dir, "scripts", scripts.code());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) { KlermTest::writeGame(t.dir, gameWithBoot(std::vector<byte>(data, data + size)), "tentacle"); },
	    kFrames, nullptr, "tentacle");
}
