#ifndef TEST_ENGINES_KLERM_INDEX_WRITER_H
#define TEST_ENGINES_KLERM_INDEX_WRITER_H

// Index files of versions 6 to 8 and the HE games, unscrambled: MAXS in the
// layout of its version, the directories (32-bit counts in version 8, sizes
// from HE 70 on), DOBJ in its version's form, RNAM, and the HE blocks.
//
//   KlermTest::LaterIndex index;
//   index.version = 7;
//   index.objects = {{1, 0, 3, 0x10, ""}};     // numGlobalObjects follows
//   dir.writeFile("game.000", KlermTest::laterIndexFile(index));

#include "common/types.h"

#include <string>
#include <utility>
#include <vector>

namespace KlermTest {

// The MAXS layouts, by the games that write them.
enum MaxsLayout {
	kMaxsOfTheVersion,  // the one of version and heversion
	kMaxsV6,
	kMaxsV7,
	kMaxsV8,
	kMaxsHE72,
	kMaxsHE90,
	kMaxsHE99
};

struct GlobalObjectEntry {
	int state;
	int owner;  // versions 5 and 6
	int room;   // versions 7 and 8
	uint32 classes;
	std::string name;  // version 8
};

struct LaterIndex {
	int version = 6;
	int heversion = 0;
	MaxsLayout layout = kMaxsOfTheVersion;
	int numVariables = 100, numBitVariables = 256, numRoomVariables = 16, numLocalObjects = 20;
	int numArray = 10, numVerbs = 30, numFlObject = 5, numInventory = 8, numNewNames = 7;
	int numRooms = 4, numScripts = 6, numSounds = 3, numCharsets = 3, numCostumes = 5;
	int numImages = 2, numSprites = 3, numLocalScripts = 60, numPalettes = 2, numUnk = 1, numTalkies = 2;
	std::vector<GlobalObjectEntry> objects;
	// Where each room lies in its disk file (the room directory); missing
	// rooms: 0.
	std::vector<uint32> roomOffsets;
	// HE: each room's disk (DISK) and the room-offset block (DLFL).
	std::vector<byte> roomDisks;
	std::vector<uint32> roomOffsetBlock;
	std::vector<std::pair<int, std::string>> roomNames;
	// Whole blocks after the others.
	std::vector<std::vector<byte>> moreBlocks;
	// The arrays the index declares (AARY): variable, two dimensions and,
	// before version 8, the type.
	struct Array {
		int variable, a, b, type;
	};
	std::vector<Array> arrays;
	// Scrambled with XOR 0x69, as the games with the key feature store it.
	bool scrambled = false;
};

std::vector<byte> maxsBlock(const LaterIndex &index);
std::vector<byte> laterIndexFile(const LaterIndex &index);

} // End of namespace KlermTest

#endif
