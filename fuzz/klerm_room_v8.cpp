// A version-8 Klerm room over arbitrary bytes: the input is the inside of
// room 1's block of a "comi" game (its header with the plane count and
// transparent colour, palette, scale slots, the image table with its strip
// and plane tables, the objects' image headers and image tables), whose code
// resource holds the door's code; the boot script enters the room, shows
// the door and pans the camera across it over several frames. A fatal error
// is a right answer to a bad room; a crash, a sanitizer report or a hang is
// not.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "common/endian.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/stack_assembler.h"

namespace {

using KlermTest::StackAssembler;

const int kDoor = 40;
const int kFrames = 3;

KlermTest::Object door() {
	KlermTest::Object o;
	o.number = kDoor;
	o.x = 64;
	o.y = 8;
	o.width = 16;
	o.height = 16;
	o.walkX = 70;
	o.walkY = 30;
	o.images = {KlermTest::detailedPicture(16, 16, 8, 5)};
	return o;
}

KlermTest::Game comiGame(const KlermTest::Room &room) {
	StackAssembler boot(8);
	// The frame's timer, the room, the door shown, the camera across.
	boot.setVar(112, 4).loadRoom(1).call(KlermTest::kOpSetState, {kDoor, 1});
	boot.pushWord(600).pushWord(100).raw({0x8C});
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	KlermTest::Game game;
	game.version = 8;
	game.numGlobalObjects = 50;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});
	return game;
}

// The room block of the builder's room, without its own header.
std::vector<byte> roomInside(const KlermTest::Room &room) {
	std::vector<byte> disk = KlermTest::diskFile(comiGame(room));
	// LECF, LOFF (1 + 5 bytes), LFLF, then the ROOM block.
	const size_t roomAt = 8 + 8 + 1 + 5 + 8;
	const size_t size = ((size_t)disk[roomAt + 4] << 24) | (disk[roomAt + 5] << 16) | (disk[roomAt + 6] << 8) | disk[roomAt + 7];
	return std::vector<byte>(disk.begin() + roomAt + 8, disk.begin() + roomAt + size);
}

void writeSeeds(const char *dir) {
	KlermTest::Picture pic = KlermTest::detailedPicture(640, 16, 4, 9);
	pic.codes = {KlermTest::kBasicColumns + 8, KlermTest::kComplex + 8, KlermTest::kByteRuns,
	             KlermTest::kComplexTransparent + 6};
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	KlermTest::MaskPlane plane(640, 16);
	for (int y = 4; y < 12; y++)
		for (int x = 100; x < 300; x++)
			plane.set(x, y);
	room.planes = {plane, plane};
	room.scales = {{255, 0, 128, 15}};
	room.objects = {door()};
	KlermFuzz::writeSeed(dir, "wide_room", roomInside(room));
}

// The input with its room header's height held at kMaxHeight: the first
// frame draws every strip in view down the room's whole height (the pan
// then draws the strips that come into view), and a room of 65535 rows
// took seconds; 1024 rows still took a tenth of a second an input.
// 512 rows are more than the screen shows, so the camera still scrolls
// down the room. Its blocks are walked from the start as the engine walks
// them.
std::vector<byte> heldInHeight(const uint8_t *data, size_t size) {
	const uint32 kMaxHeight = 512;
	std::vector<byte> inside(data, data + size);
	for (size_t at = 0; at + 8 <= inside.size();) {
		const uint32 blockSize = READ_BE_UINT32(&inside[at + 4]);
		if (!memcmp(&inside[at], "RMHD", 4)) {
			if (at + 8 + 12 <= inside.size() && READ_LE_UINT32(&inside[at + 8 + 8]) > kMaxHeight)
				WRITE_LE_UINT32(&inside[at + 8 + 8], kMaxHeight);
			break;
		}
		if (blockSize < 8)
			break;
		at += blockSize;
	}
	return inside;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// One engine for the run: the boot script enters the room anew from the
	// files of every input.
	return KlermFuzz::playOnKeptEngine(
	    data, size,
	    [&](KlermTarget &t) {
		    // The room's pictures are the input; its code the door's.
		    KlermTest::Room room{1, {heldInHeight(data, size)}};
		    room.objects = {door()};
		    const KlermTest::Game game = comiGame(room);
		    t.dir.writeFile("comi.la0", KlermTest::indexFile(game));
		    t.dir.writeFile("comi.la1", KlermTest::diskFile(game));
	    },
	    // The first frame draws the room and the door, the next two pan:
	    // eight frames reached nothing more.
	    kFrames, nullptr, "comi");
}
