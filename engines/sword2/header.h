#ifndef SWORD2_HEADER_H
#define SWORD2_HEADER_H

// Where the records of screen, animation and text resources lie inside a
// loaded resource. Every offset comes from the game data: each accessor
// checks that what it hands out lies inside the resource, and ends the game
// with the resource's name when it does not.

#include "common/endian.h"
#include "common/types.h"

namespace Sword2 {

// A loaded resource and its length.
struct ResourceData {
	byte *data;
	uint32 size;
	uint32 number;
};

// The screen header after the resource header: offsets from byte 44.
struct ScreenFileHeader {
	enum { SIZE = 36 };
	uint32 palette;
	uint32 bg_parallax[2];
	uint32 screen;
	uint32 fg_parallax[2];
	uint32 layers;
	uint32 matchTable;
	uint32 lightMask;
};

struct BackgroundHeader {
	enum { SIZE = 6 };
	uint16 width, height, layerCount;
};

struct SortLayerHeader {
	enum { SIZE = 16 };
	uint16 x, y, width, height;
	uint32 maskBytes, spriteOffset;
};

struct AnimHead {
	enum { SIZE = 15 };
	uint8 compression;
	uint16 frameCount;
	uint16 startX, startY;
	uint8 startDir;
	uint16 endX, endY;
	uint8 endDir;
	uint16 blend;
};

struct FrameEntry {
	enum { SIZE = 9 };
	int16 x, y;
	uint32 dataOffset;
	uint8 flags;
};

struct FrameHead {
	enum { SIZE = 8 };
	uint32 packedSize;
	uint16 width, height;
};

// Frame flags.
enum {
	FRAME_OFFSET = 0x01,
	FRAME_FLIPPED = 0x02,
	FRAME_256_FAST = 0x04
};

// Animation compressions.
enum {
	ANIM_UNCOMPRESSED = 0,
	ANIM_RLE256 = 1,
	ANIM_RLE16 = 2
};

enum {
	PALETTE_SIZE = 256 * 4,
	MATCH_TABLE_SIZE = 64 * 64 * 64
};

// The bytes at offset (from byte 44) for length bytes; fatal when they do
// not lie inside the resource.
byte *resourceBytes(const ResourceData &res, uint64 offset, uint32 length);
// How many bytes the resource holds from offset (from byte 44) on.
uint32 bytesFrom(const ResourceData &res, uint32 offset);

ScreenFileHeader screenHeader(const ResourceData &screen);
BackgroundHeader screenBackgroundHeader(const ResourceData &screen);
SortLayerHeader screenLayerHeader(const ResourceData &screen, uint32 layerNo);
// Colour 0 is set to black in the resource first.
byte *screenPalette(const ResourceData &screen);
byte *screenMatchTable(const ResourceData &screen);
// The layer images: each gives its first byte and sets size to the bytes the
// resource holds from there. Asking for a layer the location lacks is fatal,
// so a zero offset never makes the screen header pass for a picture.
byte *screenBackgroundImage(const ResourceData &screen, uint32 &size);
byte *screenBackParallax(const ResourceData &screen, int layer, uint32 &size);
byte *screenForeParallax(const ResourceData &screen, int layer, uint32 &size);
// The compressed light mask; the caller has seen a non-zero offset.
byte *screenLightMask(const ResourceData &screen, uint32 &size);

AnimHead animHeaderOf(const ResourceData &anim);
FrameEntry animFrameEntry(const ResourceData &anim, uint32 frameNo);
// The frame's header; data is set to its pixels and dataSize to the bytes
// the resource holds from there.
FrameHead animFrameHeader(const ResourceData &anim, uint32 frameNo, byte *&data, uint32 &dataSize);

// Whether a text resource has the line; a resource too short for its line
// count has none.
bool textLineExists(const ResourceData &text, uint32 lineNo);

} // End of namespace Sword2

#endif
