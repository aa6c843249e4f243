#include "test/engines/klerm/program_game.h"

#include "test/engines/klerm/costume_writer.h"
#include "test/engines/klerm/disk_image_writer.h"
#include "test/engines/klerm/v0_assembler.h"
#include "test/support/temp_dir.h"

namespace KlermTest {

namespace {

// The kids' variables and the ego's.
const byte kVarEgo = 0, kFirstKidVar = 97;

} // End of anonymous namespace

V2Game v0KidsGame() {
	V2Game game;
	game.version = 0;
	V2Room room{1};
	room.height = 136;
	room.cells = detailedCells(40, 17);
	// The floor: rows 80 to 136 in the units of the walk boxes.
	room.boxes.push_back(rectangleBox(0, 40, 39, 68));
	V2Object door;
	door.number = kV0Door;
	door.x = 160;
	door.y = 48;
	door.width = 16;
	door.height = 32;
	door.walkX = 160;
	door.walkY = 96;
	door.name = "door";
	// Two columns of four cells, each with a character and a colour of its own.
	std::vector<byte> characters, colors;
	for (int i = 0; i < 8; i++) {
		characters.push_back((byte)(200 + i * 7));
		colors.push_back((byte)(1 + i % 7));
	}
	door.image = v1ObjectImage(characters, colors, std::vector<byte>(8, 0));
	door.verbs.push_back({kV0PushVerb, V0Assembler().op(0x1A, {kV0VerbRanVar, 55}).op(0x00).code()});
	room.objects.push_back(door);
	game.rooms.push_back(room);
	// Each kid's costume (the costume of the actor's number): 16 x 32
	// pixels standing on the actor's place, in stripes of its three colours.
	for (int kid = 1; kid <= 3; kid++) {
		std::vector<byte> rows;
		for (int r = 0; r < 32; r++) {
			const byte head = r < 8 ? 0x3C : 0xFF;
			const byte stripes[3] = {0x55, 0xAA, 0xFF};
			rows.push_back(head & stripes[(r / 4 + kid) % 3]);
			rows.push_back(head == 0x3C ? 0x3C : stripes[(r / 4 + kid + 1) % 3]);
		}
		game.costumes.push_back({kid, 1, c64Costume(2, 32, 0, 32, rows)});
	}

	V0Assembler boot;
	for (byte kid = 0; kid < 3; kid++) {
		const byte actor = kid + 1;
		boot.op(0x1A, {(byte)(kFirstKidVar + kid), actor});
		boot.op(0x2D, {actor, 1});                                // put in room 1
		boot.op(0x01, {actor, (byte)(2 + 2 * kid), 60});          // at column, row
	}
	boot.op(0x1A, {kVarEgo, 1});
	boot.op(0x97, {kV0Door});                                     // the door shown
	boot.op(0x25, {1});                                           // load room 1
	boot.op(0x52, {1});                                           // camera follows kid 1
	boot.op(0x60, {3});                                           // normal play
	boot.op(0x1A, {kV0BootedVar, 1});
	boot.op(0x00);
	game.scripts.push_back({1, 1, boot.code()});
	return game;
}

void writeV0Game(const TempDir &dir, const V2Game &game, int platform) {
	const DiskImages images = diskImages(v0DiskGame(game, platform));
	const bool apple = platform == Common::kPlatformApple2GS;
	dir.writeFile(apple ? "maniac1.dsk" : "maniac1.d64", images.disk1);
	dir.writeFile(apple ? "maniac2.dsk" : "maniac2.d64", images.disk2);
}

void writeV0ProgramGame(const TempDir &dir) {
	writeV0Game(dir, v0KidsGame());
}

} // End of namespace KlermTest
