// The Klerm version-5 index reader over arbitrary bytes: the input is the
// index file "monkey2.000" (before scrambling) of a game whose disk file the
// builder writes; the engine reads it at init and then plays a few frames of
// the boot script, which loads rooms and scripts through the index's
// directories. A fatal error is a right answer to a bad index; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"

namespace {

using KlermTest::Assembler;

KlermTest::Game seedGame() {
	Assembler boot;
	boot.startScript(2).move(100, 1).breakHere().quit();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.rooms.push_back({2, {KlermTest::block("RMHD", {64, 1, 200, 0, 0, 0})}});
	game.scripts.push_back({2, 2, Assembler().move(101, 2).stopObjectCode().code()});
	return game;
}

void writeSeeds(const char *dir) {
	KlermFuzz::writeSeed(dir, "builder_game", KlermTest::indexFile(seedGame()));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::playInChild(data, size, [&](KlermTarget &t) {
		std::vector<byte> disk = KlermTest::diskFile(seedGame());
		std::vector<byte> index(data, data + size);
		KlermTest::scramble(disk);
		KlermTest::scramble(index);
		t.dir.writeFile("monkey2.001", disk);
		t.dir.writeFile("monkey2.000", index);
	}, 10);
}
