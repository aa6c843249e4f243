#ifndef TEST_ENGINES_KLERM_DISK_IMAGE_WRITER_H
#define TEST_ENGINES_KLERM_DISK_IMAGE_WRITER_H

// The two floppy images of a Commodore 64 or Apple IIgs release: the
// signatures, the directory on disk 1 and each room's blocks at its track
// and sector.
//
//   KlermTest::DiskGame game;                       // C64 "maniac"
//   game.rooms[3] = {1, 19, 3, {{0x11, 0x22}}};     // disk 1, track 19, sector 3
//   KlermTest::DiskImages images = KlermTest::diskImages(game);

#include "common/codes.h"
#include "common/types.h"

#include <map>
#include <vector>

namespace KlermTest {

struct DiskRoom {
	// 1 or 2 (the images also store the characters "1" and "2").
	byte disk;
	byte track, sector;
	// Each block's bytes after its 16-bit length.
	std::vector<std::vector<byte>> blocks;
};

struct DiskGame {
	int platform = Common::kPlatformC64;
	bool zak = false;
	// The directory's object bytes; missing ones are 0.
	std::vector<byte> objects;
	std::map<int, DiskRoom> rooms;
	// Script and costume n's room and offset; missing ones are 0 at
	// missingOffset.
	std::map<int, std::pair<byte, uint16>> scripts;
	std::map<int, std::pair<byte, uint16>> costumes;
	// 0xFFFF: the index has no such costume, script or sound.
	uint16 missingOffset = 0;
};

struct DiskImages {
	std::vector<byte> disk1, disk2;
};

struct V2Game;

DiskImages diskImages(const DiskGame &game);
// The same into images, whose buffers are kept: a caller that lays out game
// after game spares their allocation.
void diskImagesInto(const DiskGame &game, DiskImages &images);
// The rooms, scripts and costumes of a version-0 game (V2Game version 0) on
// disk 1,
// each room file as its blocks from track 2 on, one after the other; the
// owners and states of the objects from the game, 15 (in its room) for
// the others.
DiskGame v0DiskGame(const V2Game &game, int platform = Common::kPlatformC64);
// The byte where a track and sector start on the game's platform.
size_t diskSectorOffset(const DiskGame &game, int track, int sector);

} // End of namespace KlermTest

#endif
