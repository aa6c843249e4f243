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

} // End of namespace KlermTest

#endif
