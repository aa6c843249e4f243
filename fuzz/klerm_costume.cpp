// The Klerm classic costume over arbitrary bytes: the input is the inside of
// costume 1's block; an actor wears it in a room with a walk box and a mask
// plane, stands, walks, turns and is drawn for a number of frames. A fatal
// error is a right answer to a bad costume; a crash, a sanitizer report or a
// hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"

namespace {

using KlermTest::Assembler;

KlermTest::Costume seedCostume() {
	KlermTest::Costume c;
	KlermTest::Picture cel(8, 12);
	for (int y = 0; y < 12; y++)
		for (int x = 0; x < 8; x++)
			cel.at(x, y) = (byte)((x + y) % 16);
	c.cels = {{cel, -4, -12, 0, 0}, {cel, -4, -12, 2, 0}};
	c.commands = {0, 1, 0x7C, 0};
	c.anims = {{1, 0, 1, false}, {2, 0, 4, false}, {3, 0, 1, true}};
	return c;
}

void writeSeeds(const char *dir) {
	std::vector<byte> block = KlermTest::costumeBlock(seedCostume());
	KlermFuzz::writeSeed(dir, "two_cels", std::vector<byte>(block.begin() + 8, block.end()));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

// The game around the input, made once.
const KlermFuzz::BlockGame &costumeGame() {
	static const KlermFuzz::BlockGame made = [] {
		KlermTest::Picture picture(320, 16);
		// One colour in repeats of the complex codec: the room is drawn in
		// full once and under the actor at every frame, and the input steers
		// none of it, so it should cost as little a pixel as a codec allows.
		picture.codes = {KlermTest::kComplex + 8};
		KlermTest::Room room = KlermTest::pictureRoom(1, picture);
		KlermTest::MaskPlane plane(320, 16);
		for (int x = 100; x < 140; x++)
			plane.set(x, 8);
		room.planes = {plane};
		room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 8, 319, 47, 1)};
		Assembler boot;
		// The room's screen is 48 rows high, not the game's 128: every
		// input draws the whole room once, each of its rows costing as much
		// as the costume's; the actor stays inside it.
		boot.roomScreen(16, 64).loadRoom(1).actorCostume(1, 1).putActorInRoom(1, 1).putActor(1, 60, 40);
		boot.walkActorTo(1, 250, 30);
		size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		KlermTest::Game game;
		game.numGlobalObjects = 20;
		game.rooms.push_back(room);
		game.scripts.push_back({1, 1, boot.code()});
		KlermTest::Costume c = seedCostume();
		game.costumes.push_back(c);
		return KlermFuzz::BlockGame(game, KlermTest::costumeBlock(c));
	}();
	return made;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	const KlermFuzz::BlockGame &game = costumeGame();
	return KlermFuzz::playOnKeptEngine(data, size, [&](KlermTarget &t) { game.write(t, data, size); }, 20);
}
