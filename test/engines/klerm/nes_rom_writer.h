#ifndef TEST_ENGINES_KLERM_NES_ROM_WRITER_H
#define TEST_ENGINES_KLERM_NES_ROM_WRITER_H

// A small NES cartridge dump: each resource's ROM bytes one after another
// behind a header, and the layout that says where each one lies.
//
//   KlermTest::NESRom rom;
//   rom.put(Klerm::kNESRooms, 1, KlermTest::nesSized({1, 2, 3}));
//   KlermTest::NESRomImage image = KlermTest::nesRomImage(rom);
//   // image.bytes into a file; image.layout for the known-ROM row

#include "common/types.h"
#include "engines/klerm/file.h"

#include <utility>
#include <vector>

namespace KlermTest {

struct NESRom {
	// (table, number) and the bytes as the ROM holds them.
	std::vector<std::pair<std::pair<int, int>, std::vector<byte>>> resources;
	void put(int table, int number, const std::vector<byte> &bytes) { resources.push_back({{table, number}, bytes}); }
};

struct NESRomImage {
	std::vector<byte> bytes;
	Klerm::KlermNESFile::RomLayout layout;
};

NESRomImage nesRomImage(const NESRom &rom);
// A room or script as the ROM stores it: its own 16-bit length (with the
// two length bytes) before the body.
std::vector<byte> nesSized(const std::vector<byte> &body);
// A sound as the ROM stores it, sized as above: its kind (0 or 1 an effect
// of that slot, 2 music, 4 an effect dropped while music plays), its
// priority and its commands.
std::vector<byte> nesSound(int kind, int priority, const std::vector<byte> &commands);
// Music: the note entries as (voice, note), then the commands (an entry's
// index plays it, entries + voice starts a voice's own program, entries +
// 16 + n waits n frames).
std::vector<byte> nesMusic(int priority, const std::vector<std::pair<int, int>> &entries,
                           const std::vector<byte> &commands);
// Tile graphics of a tile count and run-length packets (already coded).
std::vector<byte> nesTiles(byte tileCount, const std::vector<byte> &packets);
// The preposition list: the four words after the lone first entry, each
// ended by 0.
std::vector<byte> nesPrepositions(const std::vector<const char *> &words);

// The pieces of a small NES maniac: room 1 of 32 x 16 tiles drawn from its
// own tile set after the common tiles (which also hold the letters the
// character map points at), costume set 0 whose sprite tile 250 is the
// cursor's, and costume 1 of one frame.
struct NESGamePieces {
	enum { kCommonTiles = 64, kRoomTiles = 64, kColumns = 32, kRows = 16 };
	std::vector<byte> commonTiles, roomTiles, spriteTiles;  // 16 bytes a tile
	// Row-major, numbers of the tile table (the common tiles first).
	std::vector<byte> nametable;
	// Two bits of palette a 2 x 2 tiles, as the room stores them.
	std::vector<byte> attributes;
	byte palette[16], spritePalette[16];
	// The tile of each character from 32 on.
	std::vector<byte> charsetMap;
	// Costume 1, its frame in the set's blocks: two sprites, sprite tile 3
	// in colour group 1 at (2, 0) and tile 4 in group 2 at (-4, 8).
	std::vector<byte> descriptions, lengths, offsets, spriteData, costume1;
};
NESGamePieces nesGamePieces();
// The cartridge of those pieces with the boot script and a room entry
// script 5 that stops at once; script 1 lies in room
// file 45, the common tiles in 40, the costume set in 54, as the released
// cartridge's files have them.
NESRom nesGame(const NESGamePieces &pieces, const std::vector<byte> &boot);

} // End of namespace KlermTest

#endif
