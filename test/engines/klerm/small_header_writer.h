#ifndef TEST_ENGINES_KLERM_SMALL_HEADER_WRITER_H
#define TEST_ENGINES_KLERM_SMALL_HEADER_WRITER_H

// Small-header games of versions 3 and 4, written as the engine reads them:
// rooms of blocks with a 32-bit little-endian size and a two-letter tag
// ("RO" holding "HD", "BX", "BM", "OI", "OC", "EX", "EN", "LS"), scripts
// ("SC") after their room. Version 4: the index "000.LFL", the disk
// "DISK01.LEC" (scrambled with 0x69) with each room in its record, and
// charset 1 in "901.LFL". Version 3: the index "00.LFL" and a file "NN.LFL"
// per room (scrambled with 0xFF unless the game has 256 colours).
//
//   KlermTest::SmallHeaderGame game;           // version 4, 16 colours
//   game.rooms.push_back(room);                // room.picture, planes ...
//   game.scripts.push_back({1, 1, boot.code()});  // the version-5 Assembler
//   KlermTest::writeSmallHeaderGame(dir, game);

#include "common/types.h"
#include "test/engines/klerm/box_writer.h"
#include "test/engines/klerm/charset_writer.h"
#include "test/engines/klerm/image_writer.h"

#include <string>
#include <utility>
#include <vector>

class TempDir;

namespace KlermTest {

struct SmallHeaderObject {
	int number;
	int x, y, width, height;
	int walkX = 0, walkY = 0;
	int facing = 0, parent = 0, parentState = 0;
	std::string name;
	std::vector<std::pair<int, std::vector<byte>>> verbs;
	Picture image;
};

struct SmallHeaderRoom {
	int number;
	Picture picture;
	std::vector<MaskPlane> planes;
	// Red, green and blue of the 256-colour rooms ("PA"); empty: none.
	std::vector<byte> palette;
	std::vector<SmallHeaderObject> objects;
	// Boxes in pixels and the matrix's bytes (rows of from, to, next box
	// ended by 0xFF; empty: none).
	std::vector<Box> boxes;
	std::vector<byte> matrix;
	// Empty: a block of one stopObjectCode.
	std::vector<byte> entryCode, exitCode;
	// An exit block with no code at all.
	bool emptyExit = false;
	std::vector<std::pair<int, std::vector<byte>>> localScripts;
};

struct SmallHeaderScript {
	int number;
	int room;
	std::vector<byte> code;
};

// Version 3: a sound as its room file holds it, after the room's scripts:
// the whole block, its own size and header included.
struct SmallHeaderSound {
	int number;
	int room;
	std::vector<byte> block;
};

struct SmallHeaderGame {
	int version = 4;
	bool sixteenColors = true;
	// Version 3: a game of 256 colours, its files not scrambled.
	bool old256 = false;
	// Version 3 of 16 colours in the old bundle: the fixed index layout and
	// rooms without block tags (the objects keep no images of their own
	// there: the room's picture shows them).
	bool oldBundle = false;
	int numGlobalObjects = 50;
	int numRooms = 4, numCostumes = 4, numScripts = 20, numSounds = 4;
	std::vector<SmallHeaderRoom> rooms;
	std::vector<SmallHeaderScript> scripts;
	std::vector<SmallHeaderSound> sounds;
	// Charset 1 ("901.LFL" or "98.LFL"); charset 0 of version 3 ("99.LFL").
	Charset charset = simpleFont("Hello");
};

// A block of two-letter tag: size with the header, the tag, the data.
std::vector<byte> smallBlock(const char *tag, const std::vector<byte> &data);
std::vector<byte> smallHeaderRoomBlock(const SmallHeaderGame &game, const SmallHeaderRoom &room);
// The untagged room of the old bundle.
std::vector<byte> oldBundleRoom(const SmallHeaderGame &game, const SmallHeaderRoom &room);
void writeSmallHeaderGame(const TempDir &dir, const SmallHeaderGame &game);

} // End of namespace KlermTest

#endif
