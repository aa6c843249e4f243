// The Klerm game of version 0 over arbitrary bytes, from its Commodore 64
// disk images: byte 0 picks what the rest is (bit 0) and where the
// player's click and key land (the bits above). Either the boot script of
// the kids' game (version 0's byte code: one-byte operands, 16-bit jumps,
// the object pointed at, actor flags, the sentence in engine fields), or
// the block of room 1 (header, the objects' one-byte code blocks, boxes
// ended by 0xFF, the cells) that a boot script of its own enters and walks
// the ego through. A fatal error is a right answer to bad data; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/disk_image_writer.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/v0_assembler.h"

namespace {

using KlermTest::V0Assembler;

const int kFrames = 20;
// Opcodes a script may run without a break before the input ends. On the
// Commodore 64 ten thousand would take seconds of one frame, so no game
// goes there; inputs that loop did ten times as many, each pass the same
// code, and took a third of the run.
const uint32 kOpcodesWithoutBreak = 10000;
enum { kBootScript = 0, kRoomBlock = 1 };
const int kF2 = 316;

// Where the player clicks in the first frame: "Push", the door, "New Kid",
// the first inventory item.
const int kClicks[4][2] = {{4, 154}, {165, 68}, {196, 154}, {10, 178}};

// The kids' game with its boot script in room 2 and room 1 after it on the
// disk, so that room 1's block may grow without moving the rest.
KlermTest::V2Game roomGame() {
	KlermTest::V2Game game = KlermTest::v0KidsGame();
	KlermTest::V2Room second{2};
	second.width = 8;
	second.height = 8;
	second.cells = KlermTest::detailedCells(1, 1);
	game.rooms.insert(game.rooms.begin(), second);
	V0Assembler boot;
	boot.op(0x2D, {1, 1}).op(0x01, {1, 4, 60}).op(0x1A, {0, 1}).op(0x25, {1}).op(0x60, {3});
	boot.op(0x97, {KlermTest::kV0Door}).op(0x1E, {1, 30, 50}).op(0x90, {KlermTest::kV0Door});
	const size_t loop = boot.here();
	boot.op(0x10).jumpTo(loop);
	game.scripts[0] = {1, 2, boot.code()};
	return game;
}

// Room 1's block as the room file holds it, without its 16-bit length.
std::vector<byte> roomBlockOf(const KlermTest::V2Game &game) {
	KlermTest::V2Game alone = game;
	alone.scripts.clear();
	const std::vector<byte> file = KlermTest::v2RoomFile(alone, alone.rooms[1], 0);
	return std::vector<byte>(file.begin() + 2, file.end());
}

void writeSeeds(const char *dir) {
	std::vector<uint8_t> script(1, kBootScript);
	const std::vector<byte> boot = KlermTest::v0KidsGame().scripts[0].code;
	script.insert(script.end(), boot.begin(), boot.end());
	KlermFuzz::writeSeed(dir, "boot", script);

	V0Assembler interface;
	interface.op(0x1A, {97, 1}).op(0x2D, {1, 1}).op(0x1A, {0, 1}).op(0x25, {1}).op(0x60, {3});
	interface.op(0x40).op(0x14, {255}).text("Hi/there").op(0xC0).op(0x70, {1}).op(0x03, {9, 30, 0});
	interface.op(0x0E, {1, 30}).op(0xE5, {30, 1}).op(0x1D, {3, 5, 1}).op(0x31, {120, 3, 5});
	interface.op(0x0B, {1, 4, 1}).op(0x1B, {121, 1, 4}).op(0x26, {122, 1}).op(0x58, {0, 3, 0}).op(0x10).op(0x00);
	std::vector<uint8_t> flags(1, kBootScript | 2);
	flags.insert(flags.end(), interface.code().begin(), interface.code().end());
	KlermFuzz::writeSeed(dir, "interface", flags);

	std::vector<uint8_t> room(1, kRoomBlock | 4);
	const std::vector<byte> block = roomBlockOf(roomGame());
	room.insert(room.end(), block.begin(), block.end());
	KlermFuzz::writeSeed(dir, "room", room);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const int what = data[0] & 1;
	const int *click = kClicks[(data[0] >> 1) & 3];
	const bool key = (data[0] & 8) != 0;
	return KlermFuzz::playOnKeptEngine(data, size,
	    [&](KlermTarget &t) {
		    // The games around the input, made once: making them (the rooms'
		    // cells) cost as much as playing them.
		    static const KlermTest::V2Game kids = KlermTest::v0KidsGame();
		    static const KlermTest::DiskGame roomDisk = KlermTest::v0DiskGame(roomGame());
		    KlermTest::DiskGame disk;
		    if (what == kRoomBlock) {
			    disk = roomDisk;
			    disk.rooms[1].blocks[0].assign(data + 1, data + size);
		    } else {
			    KlermTest::V2Game game = kids;
			    game.scripts[0].code.assign(data + 1, data + size);
			    disk = KlermTest::v0DiskGame(game);
		    }
		    // Two images of 170 KB each: kept, so that they are not
		    // allocated, and their pages faulted in, for every input.
		    static KlermTest::DiskImages images;
		    KlermTest::diskImagesInto(disk, images);
		    t.dir.writeFile("maniac1.d64", images.disk1);
		    t.dir.writeFile("maniac2.d64", images.disk2);
	    },
	    kFrames,
	    [&](Klerm::KlermEngine *e) {
		    e->_maxOpcodesWithoutBreak = kOpcodesWithoutBreak;
		    // The first frame's click and key.
		    e->_mousePos.x = click[0];
		    e->_mousePos.y = click[1];
		    e->_leftButtonState |= 2;
		    if (key)
			    e->_keyPressed = kF2;
	    },
	    "maniac");
}
