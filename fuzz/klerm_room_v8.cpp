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

// Where the disk file's ROOM block starts: after LECF's header, LOFF (one
// room: 1 + 5 bytes) and LFLF's header.
const size_t kRoomAt = 8 + 8 + 1 + 5 + 8;

// The room block of the builder's room, without its own header.
std::vector<byte> roomInside(const KlermTest::Room &room) {
	std::vector<byte> disk = KlermTest::diskFile(comiGame(room));
	const size_t size = READ_BE_UINT32(&disk[kRoomAt + 4]);
	return std::vector<byte>(disk.begin() + kRoomAt + 8, disk.begin() + kRoomAt + size);
}

// The game's two files with the input as room 1's block, laid out once for
// an empty room: an input changes only the room's bytes, the sizes of the
// blocks around them, and the offsets in the index of what lies after the
// room in its LFLF (the room's code, the boot script), which move by the
// room's length. The builder encoded the same boot script and game again
// for every input, which cost more than a short room's play.
class FilesAroundRoom {
public:
	FilesAroundRoom() {
		const KlermTest::GameFilePair empty = KlermTest::gameFiles(comiGame(withDoor({})));
		_index = empty.index;
		_disk = empty.disk;
		// What the builder writes for a room of another length, to the byte.
		const std::vector<byte> probe(1234, 0x5A);
		const KlermTest::GameFilePair built = KlermTest::gameFiles(comiGame(withDoor(probe)));
		make(probe);
		fuzzCheck(index == built.index && disk == built.disk);
	}
	// Both files for a room block of inside's bytes.
	void make(const std::vector<byte> &inside) {
		const uint32 grown = (uint32)inside.size();
		disk.assign(_disk.begin(), _disk.begin() + kRoomAt + 8);
		disk.insert(disk.end(), inside.begin(), inside.end());
		disk.insert(disk.end(), _disk.begin() + kRoomAt + 8, _disk.end());
		// LECF, LFLF and ROOM hold the room.
		for (size_t at : {(size_t)0, kRoomAt - 8, kRoomAt})
			WRITE_BE_UINT32(&disk[at + 4], READ_BE_UINT32(&_disk[at + 4]) + grown);
		index = _index;
		for (size_t at = 0; at + 8 <= index.size(); at += READ_BE_UINT32(&index[at + 4])) {
			fuzzCheck(READ_BE_UINT32(&index[at + 4]) >= 8);
			if (memcmp(&index[at], "DSCR", 4) && memcmp(&index[at], "DRSC", 4))
				continue;
			// A 32-bit count, each item's room, each one's offset.
			const uint32 count = READ_LE_UINT32(&index[at + 8]);
			for (uint32 i = 0; i < count; i++) {
				byte *offset = &index[at + 12 + count + 4 * i];
				if (index[at + 12 + i] == 1)
					WRITE_LE_UINT32(offset, READ_LE_UINT32(offset) + grown);
			}
		}
	}

	std::vector<byte> index, disk;

private:
	static KlermTest::Room withDoor(const std::vector<byte> &inside) {
		KlermTest::Room room{1, {}};
		if (!inside.empty())
			room.blocks = {inside};
		room.objects = {door()};
		return room;
	}

	std::vector<byte> _index, _disk;
};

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
		    static FilesAroundRoom files;
		    files.make(heldInHeight(data, size));
		    t.dir.writeFile("comi.la0", files.index);
		    t.dir.writeFile("comi.la1", files.disk);
	    },
	    // The first frame draws the room and the door, the next two pan:
	    // eight frames reached nothing more.
	    kFrames, nullptr, "comi");
}
