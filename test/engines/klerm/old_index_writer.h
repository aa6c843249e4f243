#ifndef TEST_ENGINES_KLERM_OLD_INDEX_WRITER_H
#define TEST_ENGINES_KLERM_OLD_INDEX_WRITER_H

// Index files of versions 0 to 4, unscrambled, in each layout: the classic
// "00.LFL" of versions 0 and 1 (counts fixed by the game: the lists must
// have that many entries), the enhanced one of version 2, the old bundle of
// version 3, and the two-letter blocks of versions 3 and 4 ("00.LFL",
// "000.LFL").
//
//   KlermTest::OldIndex index;
//   index.objects = {{5, 2, 0}};
//   index.rooms = {0, 0};                       // room i in "i.LFL"
//   index.scripts = {{0, 0xFFFF}, {1, 0}};
//   dir.writeFile("00.LFL", KlermTest::scrambled(KlermTest::enhancedIndex(index), 0xFF));

#include "common/types.h"

#include <string>
#include <utility>
#include <vector>

class ByteWriter;

namespace KlermTest {

struct OldIndexObject {
	int owner;
	int state;
	// Stored from version 3 on, in 24 bits.
	uint32 classes;
};

struct OldIndexEntry {
	int room;
	// 16 bits in the split lists (0xFFFF: absent), 32 in the block lists.
	uint32 offset;
};

struct OldIndex {
	std::vector<OldIndexObject> objects;
	// The offset of each room in its file; a room lies in the file of its
	// number.
	std::vector<uint32> rooms;
	// The block index of version 4: each room's disk (empty: the room's
	// own number).
	std::vector<int> roomDisks;
	std::vector<OldIndexEntry> costumes, scripts, sounds;
	// Two-letter blocks: the "RN" list.
	std::vector<std::pair<int, std::string>> roomNames;
};

enum {
	kEnhancedMagic = 0x0100,
	kClassicMagic = 0x0A31,
	kNESMagic = 0x4643,
	kC64Magic = 0x0132,
	kAppleMagic = 0x0032
};

std::vector<byte> classicIndex(const OldIndex &index, uint16 magic = kClassicMagic);
std::vector<byte> enhancedIndex(const OldIndex &index);
std::vector<byte> oldBundleIndex(const OldIndex &index);
// extraObjectBytes: bytes after the object records that the block's size
// leaves out (the FM-TOWNS indy3 has 32).
std::vector<byte> blockIndex(const OldIndex &index, int extraObjectBytes = 0);

// A block of versions 3 and 4: 32-bit little-endian size with the header,
// the two letters, the data.
std::vector<byte> oldBlock(const char *tag, const std::vector<byte> &data);

std::vector<byte> scrambled(std::vector<byte> bytes, byte key);

// The tail of an object's code block in the games up to version 4: the
// name's offset, the verb table at tableAt (entry, then the offset of its
// code in one byte, or two with wideOffsets; 0 ends it), the name, each
// verb's code. The offsets count from the block's start.
void objectVerbsAndName(ByteWriter &w, size_t tableAt, bool wideOffsets, const std::string &name,
                        const std::vector<std::pair<int, std::vector<byte>>> &verbs);
// The block's 16-bit size in its first two bytes.
void patchOldBlockSize(std::vector<byte> &block);

} // End of namespace KlermTest

#endif
