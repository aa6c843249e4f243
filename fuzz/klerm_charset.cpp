// The Klerm charset and talk text over arbitrary bytes: the input is the
// inside of charset 1's block (colours, font header, glyph offsets and
// packed glyphs); the game makes it the text charset, prints a talk line
// over an actor with escape codes and line breaks, and draws a verb with it.
// A fatal error is a right answer to a bad charset; a crash, a sanitizer
// report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"

namespace {

using KlermTest::Assembler;

KlermTest::Charset seedCharset() {
	KlermTest::Charset font = KlermTest::simpleFont("Hello wrdOpn");
	font.bitsPerPixel = 2;
	font.glyphs['H'].offsetX = 1;
	font.glyphs['l'].offsetY = -1;
	return font;
}

void writeSeeds(const char *dir) {
	std::vector<byte> block = KlermTest::charsetBlock(seedCharset());
	KlermFuzz::writeSeed(dir, "two_bits", std::vector<byte>(block.begin() + 8, block.end()));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

// The game around the input, made once.
const KlermFuzz::BlockGame &charsetGame() {
	static const KlermFuzz::BlockGame made = [] {
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(320, 16));
		room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 40, 319, 127)};
		Assembler boot;
		boot.initCharset(1).loadRoom(1).putActorInRoom(1, 1).putActor(1, 60, 100);
		boot.newVerb(20, 10, 160, "Open", 'o', 5, 6);
		boot.print(1, "Hello world, Hello world, Hello world");
		size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		KlermTest::Game game;
		game.numGlobalObjects = 20;
		game.rooms.push_back(room);
		game.scripts.push_back({1, 1, boot.code()});
		const KlermTest::Charset font = seedCharset();
		game.charsets.push_back(font);
		return KlermFuzz::BlockGame(game, KlermTest::charsetBlock(font));
	}();
	return made;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const KlermFuzz::BlockGame &game = charsetGame();
	return KlermFuzz::playOnKeptEngine(data, size, [&](KlermTarget &t) { game.write(t, data, size); }, 20);
}
