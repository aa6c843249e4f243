#ifndef TEST_ENGINES_SWORD1_ROOM_WRITER_H
#define TEST_ENGINES_SWORD1_ROOM_WRITER_H

// Writers of the screen's resources (room pictures, layers, layer grids,
// palettes, parallaxes), the sprite codecs and animations, and a room
// put together from them into a cluster set:
//
//   Sword1Fixture::Room room = Sword1Fixture::room1();   // the table's row
//   room.picture[y * room.row.width + x] = 7;
//   room.layerBlocks[0].push_back(Bytes(128, 230));       // layer 1, block 1
//   room.grids[0][{ 10, 20 }] = 1;                        // cell (10, 20)
//   Sword1Fixture::addRoom(set, room);
//
// Values are in the set's byte order where the format has any.

#include "test/engines/sword1/cluster_writer.h"

#include <array>
#include <map>
#include <utility>
#include <vector>

namespace Sword1Fixture {

// One row of the room table: 15 words.
struct RoomRow {
	int32 layers = 1, width = 640, height = 400, gridWidth = 56;
	uint32 layerIds[4] = { 0, 0, 0, 0 };
	uint32 gridIds[3] = { 0, 0, 0 };
	uint32 paletteIds[2] = { 0, 0 };
	uint32 parallaxIds[2] = { 0, 0 };
};

typedef std::array<byte, 3> Colour;  // 6-bit red, green, blue

// A layer above the picture: the header, then 16x8 blocks, numbered from 1.
Bytes layerBytes(const std::vector<Bytes> &blocks, bool bigEndian);
// A layer grid of a width x height room: cells by (column, row) of the room,
// the margins of 8 columns and 16 rows added around them.
Bytes layerGridBytes(int width, int height, const std::map<std::pair<int, int>, uint16> &cells, bool bigEndian);
Bytes paletteBytes(const std::vector<Colour> &colours);

// A parallax line: runs of (transparent pixels, pixels drawn).
typedef std::vector<std::pair<int, Bytes>> ParallaxLine;
Bytes parallaxBytes(int width, int height, const std::vector<ParallaxLine> &lines, bool bigEndian);

// The sprite codecs.
Bytes rle7Bytes(const Bytes &pixels);
Bytes rle0Bytes(const Bytes &pixels);
Bytes runCopyBytes(const Bytes &pixels);

// An animation: entries of (x, y, frame).
Bytes animationBytes(const std::vector<std::array<int32, 3>> &entries, bool bigEndian);

struct Room {
	RoomRow row;
	Bytes picture;                                              // width x height
	std::vector<std::vector<Bytes>> layerBlocks;                // layers 1 ...
	std::vector<std::map<std::pair<int, int>, uint16>> grids;   // one per layer 1 ...
	std::vector<Colour> palette = std::vector<Colour>(184, Colour{ { 63, 63, 63 } });
	std::vector<Colour> spritePalette = std::vector<Colour>(72, Colour{ { 32, 32, 32 } });
	std::vector<Bytes> parallax;                                // parallaxBytes, up to two
};

// A detailed room picture as the game's are: no two neighbouring cells
// alike, colours 1 to 150.
byte detailedPixel(int x, int y);
Bytes detailedPicture(int width, int height);

// The room table's row of room 1 (three layers, 784 x 400, one parallax),
// with an empty picture of that size and empty layers.
Room room1(bool bigEndian = false);
// Writes every resource of the room at its row's ids.
void addRoom(ClusterSet &set, const Room &room);

// Compact words by byte offset, 85 of them (the compact's fields).
struct CompactWords {
	std::vector<int32> words = std::vector<int32>(85, 0);
	CompactWords &set(int offset, int32 value) {
		words[offset / 4] = value;
		return *this;
	}
};

} // End of namespace Sword1Fixture

#endif
