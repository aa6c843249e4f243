// The strip codecs' pixel loops, behind the strip decoder of gfx.cpp: that
// reads a strip's code byte and picks the codec; these draw its pixels. A
// source file of its own, which the fuzz build compiles without comparison
// tracing (see engines/klerm/CMakeLists.txt).

#ifndef KLERM_STRIP_CODECS_H
#define KLERM_STRIP_CODECS_H

#include "common/types.h"
#include "engines/klerm/gfx.h"

namespace Klerm {

// The fuzz build optimises little, and a helper of the per-pixel or
// per-strip loops left a call there costs more than its work.
#define STRIP_INLINE inline __attribute__((always_inline))

// Strip data bytes; past the end of the image every byte reads as 0, so a
// short strip decodes to a wrong picture but never out of bounds.
struct StripReader {
	const byte *p;
	const byte *end;
	STRIP_INLINE byte next() { return p < end ? *p++ : 0; }
	STRIP_INLINE bool exhausted() const { return p >= end; }
};

// What the codecs share: the colour map, the offset and the transparent
// colour, and where the next pixel goes.
struct StripWriter {
	byte *dst;
	int pitch;
	const byte *palette;
	byte offset;
	byte transparent;

	STRIP_INLINE void put(int x, int y, byte color, bool skipTransparent, bool withOffset) {
		if (skipTransparent && color == transparent)
			return;
		dst[y * pitch + x] = palette[color] + (withOffset ? offset : 0);
	}
};

// Whether the colour map takes each colour to itself, with no offset, as
// the 256-colour rooms' maps mostly do: a raw row is then its data.
bool mapsEachColorToItself(const StripWriter &out);

// The codecs, each drawing height rows of a strip from src; the column
// codecs go down each column in turn. A codec that skips the transparent
// colour (transparent) leaves the pixels below it; an unmapped one
// (mapped false) is for a map that takes each colour to itself.
void drawStripRaw(StripWriter &out, StripReader &src, int height);
void drawStripRawColumns(StripWriter &out, StripReader &src, int height);
void drawStripRawSkipping(StripWriter &out, StripReader &src, int height);
void drawStripColumnRuns(StripWriter &out, StripReader &src, int height);
void drawStripNibbleBanks(StripWriter &out, StripReader &src, int height);
void drawStripLocalPalette(StripWriter &out, StripReader &src, int height);
void drawStripColumnDeltas(StripWriter &out, StripReader &src, int height);
// Column 0 of a strip with a strip to its left (hasLeftNeighbour) may copy
// that strip's last column.
void drawStripEga(StripWriter &out, StripReader &src, int height, bool hasLeftNeighbour);
// The HE bit stream, over width pixels a row (a strip's, or a whole
// background's).
void drawStripBitStream(StripWriter &out, StripReader &src, int width, int height, bool transparent, byte colorBits,
                        byte colorMask);
// The basic codec (by rows, or by columns) and the complex one.
void drawStripBitCodec(StripWriter &out, StripReader &src, int height, bool transparent, bool complex, bool columns,
                       bool mapped, byte colorBits, byte colorMask);
// Runs of a colour and of literal bytes; their colours take no offset.
void drawStripByteRuns(StripWriter &out, StripReader &src, int height, bool transparent, bool mapped);

// Clears rows of a mask strip, rows stride bytes apart (decodeMaskStrip in
// gfx.h decodes one).
void clearMaskStrip(byte *dst, int stride, int rows);

} // End of namespace Klerm

#endif
