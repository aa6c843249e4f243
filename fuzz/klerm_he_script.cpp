// The HE 72 stack machine over arbitrary byte code: the input is the boot
// script of an "airport" game with a room, an image and an array the index
// declares, played for a number of frames. The string stack, the arrays'
// bounds and types, the file and setting names, the screen rectangles and
// the image requests all come from the input. A fatal error is a right
// answer to bad byte code; a crash, a sanitizer report, an unbounded
// allocation or a hang is not.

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

KlermTest::Game gameWithBoot(const std::vector<byte> &boot) {
	KlermTest::Game game;
	game.version = 6;
	game.heversion = 72;
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(640, 16));
	room.entryCode = room.exitCode = {0x65};
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot});
	game.arrays.push_back({kArray + 9, 2, 7, 6});
	KlermTest::Picture image = KlermTest::detailedPicture(20, 12, 8, 3);
	game.images.push_back({1, 1, KlermTest::WizImage(image).rle(5).bytes()});
	return game;
}

void writeSeeds(const char *dir) {
	StackAssembler strings;
	strings.pushString("AB").pushString("C").push(-1).byte_(0xA4).byte_(7).word(kArray);
	strings.pushString("%d-%s").push(-1).push(12).pushVar(kArray).push(1).byte_(0xA4).byte_(194).word(kArray + 1);
	strings.push(-1).byte_(0xA4).byte_(7).word(kArray + 2).stopObjectCode();
	KlermFuzz::writeSeed(dir, "strings", strings.code());

	StackAssembler arrays;
	arrays.push(2).push(3).byte_(0xC0).byte_(6).word(kArray);
	arrays.push(0).push(2).push(0).push(3).push(5).push(1).byte_(0xA4).byte_(128).word(kArray);
	arrays.push(1).push(2).push(0).push(3).push(0).push(1).push(0).push(3).byte_(0xA4).byte_(127).word(kArray).word(kArray);
	arrays.push(0).push(11).byte_(0xEA).byte_(4).word(kArray).list({4, 5, 6}).byte_(0xE3).word(kArray + 1);
	arrays.stopObjectCode();
	KlermFuzz::writeSeed(dir, "arrays", arrays.code());

	StackAssembler screen;
	screen.loadRoom(1).breakHere();
	screen.push(1).push(0).push(0).push(30).push(10).push(5).byte_(0xC8).writeVar(kArray);
	screen.push(1).pushVar(kArray).push(10).push(2).push(40).push(12).push(6).byte_(0xC9);
	screen.push(1).pushWord(-5).push(3).push(0x400).byte_(0xCE);
	screen.pushString("c:\\\\games\\\\scores.dat").push(-1).push(2).byte_(0xDA).writeVar(kArray + 1);
	screen.stopObjectCode();
	KlermFuzz::writeSeed(dir, "screen", screen.code());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::playInChild(
	    [&](KlermTarget &t) { writeStackGame(t.dir, "airport", gameWithBoot(std::vector<byte>(data, data + size))); },
	    kFrames, nullptr, "airport");
}
