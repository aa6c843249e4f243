// The HE 72, HE 90 and HE 100 stack machines over arbitrary byte code: the
// input's first byte picks the game ("airport" of HE 72, "spyfox" of HE 90,
// "pjgames" of HE 100), the rest is the boot script of that game with a
// room, an image of three states and an array the index declares, played
// for a number of frames. The string stack, the arrays' bounds and types,
// the file and setting names, the screen rectangles, the image, palette,
// flood-fill, sprite, group and video requests all come from the input. A
// run stops after 100,000 instructions without a break. A fatal error ends
// the run's child with the engine's message, which is a right answer to
// bad byte code; a crash, a sanitizer report, an unbounded allocation or a
// hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"

namespace {

using KlermTest::StackAssembler;

const int kFrames = 20;
const int kArray = 200;

// The games by the input's first byte.
const struct {
	const char *gameid;
	int heversion;
	byte stop;
} kGames[] = {{"airport", 72, 0x65}, {"spyfox", 90, 0x65}, {"pjgames", 100, 0x2B}};

KlermTest::Game gameAround(int which) {
	KlermTest::Game game;
	game.version = 6;
	game.heversion = kGames[which].heversion;
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(640, 16));
	room.entryCode = room.exitCode = {kGames[which].stop};
	game.rooms.push_back(room);
	game.arrays.push_back({kArray + 9, 2, 7, 6});
	std::vector<std::vector<byte>> states;
	for (unsigned k = 0; k < 3; k++)
		states.push_back(KlermTest::WizImage(KlermTest::detailedPicture(20, 12, 8, 3 + k)).rle(5).bytes());
	game.images.push_back({1, 1, KlermTest::multImage(states)});
	game.numSprites = 8;
	return game;
}

KlermTest::Game gameWithBoot(int which, const std::vector<byte> &boot) {
	// The games around the boot script, made once: their images cost more
	// to encode than most inputs to play.
	static const KlermTest::Game *games[] = {new KlermTest::Game(gameAround(0)), new KlermTest::Game(gameAround(1)),
	                                         new KlermTest::Game(gameAround(2))};
	KlermTest::Game game = *games[which];
	game.scripts.push_back({1, 1, boot});
	return game;
}

std::vector<byte> seed(int which, const StackAssembler &s) {
	std::vector<byte> bytes(1, (byte)which);
	bytes.insert(bytes.end(), s.code().begin(), s.code().end());
	return bytes;
}

void writeSeeds(const char *dir) {
	StackAssembler strings;
	strings.pushString("AB").pushString("C").push(-1).byte_(0xA4).byte_(7).word(kArray);
	strings.pushString("%d-%s").push(-1).push(12).pushVar(kArray).push(1).byte_(0xA4).byte_(194).word(kArray + 1);
	strings.push(-1).byte_(0xA4).byte_(7).word(kArray + 2).stopObjectCode();
	KlermFuzz::writeSeed(dir, "strings", seed(0, strings));

	StackAssembler arrays;
	arrays.push(2).push(3).byte_(0xC0).byte_(6).word(kArray);
	arrays.push(0).push(2).push(0).push(3).push(5).push(1).byte_(0xA4).byte_(128).word(kArray);
	arrays.push(1).push(2).push(0).push(3).push(0).push(1).push(0).push(3).byte_(0xA4).byte_(127).word(kArray).word(kArray);
	arrays.push(0).push(11).byte_(0xEA).byte_(4).word(kArray).list({4, 5, 6}).byte_(0xE3).word(kArray + 1);
	arrays.stopObjectCode();
	KlermFuzz::writeSeed(dir, "arrays", seed(0, arrays));

	StackAssembler screen;
	screen.loadRoom(1).breakHere();
	screen.push(1).push(0).push(0).push(30).push(10).push(5).byte_(0xC8).writeVar(kArray);
	screen.push(1).pushVar(kArray).push(10).push(2).push(40).push(12).push(6).byte_(0xC9);
	screen.push(1).pushWord(-5).push(3).push(0x400).byte_(0xCE);
	screen.pushString("c:\\\\games\\\\scores.dat").push(-1).push(2).byte_(0xDA).writeVar(kArray + 1);
	screen.stopObjectCode();
	KlermFuzz::writeSeed(dir, "screen", seed(0, screen));

	// HE 90: a group and an animated sprite in it, an image request, the
	// maths, a sort and a flood fill.
	StackAssembler sprites;
	sprites.loadRoom(1);
	sprites.push(1).byte_(0x28).byte_(57).push(5).push(6).byte_(0x28).byte_(65).push(2).push(0).byte_(0x28).byte_(42);
	sprites.push(1).byte_(0x26).byte_(57).push(1).byte_(0x26).byte_(63).push(30).push(20).byte_(0x26).byte_(65);
	sprites.push(1).byte_(0x26).byte_(37).push(1).push(2).byte_(0x26).byte_(42).push(1).byte_(0x26).byte_(82);
	sprites.push(1).byte_(0x1C).byte_(57).byte_(0x1C).byte_(48).push(3).push(4).byte_(0x1C).byte_(65);
	sprites.byte_(0x1C).byte_(255);
	sprites.push(0).push(0).push(1).push(1).byte_(0x24).byte_(23).writeVar(kArray);
	sprites.push(0).push(0).push(0).push(2).push(1).byte_(0x37).byte_(6).word(kArray + 1);
	sprites.push(-1).push(-1).push(0).push(0).push(1).byte_(0x3A).byte_(129).word(kArray + 1);
	sprites.byte_(0x2F).byte_(57).push(3).push(4).byte_(0x2F).byte_(65).push(9).byte_(0x2F).byte_(66);
	sprites.byte_(0x2F).byte_(255);
	const size_t top = sprites.here();
	sprites.breakHere().push(10).push(10).push(0).byte_(0x25).byte_(45).writeVar(kArray + 2).jumpTo(top);
	KlermFuzz::writeSeed(dir, "he90_sprites", seed(1, sprites));

	// HE 100: the same through its own numbers, and a clip that is missing.
	StackAssembler he100(StackAssembler::kHE100);
	he100.loadRoom(1);
	he100.push(1).byte_(0x32).byte_(0).push(5).push(6).byte_(0x32).byte_(6);
	he100.push(1).push(2).byte_(0x79).byte_(0).push(1).byte_(0x79).byte_(40).push(30).push(20).byte_(0x79).byte_(6);
	he100.push(1).push(2).byte_(0x79).byte_(60).push(1).byte_(0x79).byte_(3);
	he100.push(1).byte_(0x37).byte_(0).push(5).push(9).byte_(0x37).byte_(21).byte_(0x37).byte_(92);
	he100.push(0).byte_(0x8C).byte_(0).pushString("clip.smk").push(-1).byte_(0x8C).byte_(47).byte_(0x8C).byte_(92);
	const size_t top100 = he100.here();
	he100.breakHere().push(1).byte_(0xDB).byte_(73).writeVar(kArray).jumpTo(top100);
	KlermFuzz::writeSeed(dir, "he100_families", seed(2, he100));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const int which = data[0] % 3;
	const std::vector<byte> boot(data + 1, data + size);
	return KlermFuzz::playOnKeptEngine(
	    data, size,
	    [&](KlermTarget &t) {
		    writeStackGame(t.dir, kGames[which].gameid, gameWithBoot(which, boot));
	    },
	    kFrames, nullptr, kGames[which].gameid, which);
}
