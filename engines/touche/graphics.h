#ifndef TOUCHE_GRAPHICS_H
#define TOUCHE_GRAPHICS_H

// Drawing into the engine's 8-bit buffers. The primitives do not clip:
// callers pass coordinates inside the buffer.

#include "common/types.h"

namespace Touche {

// One built-in bitmap font: a 16-bit little-endian offset per character
// (code - 32) into the glyph data. A glyph is: a byte not used for drawing,
// its height, its width, then per row ceil(width / 8) big-endian words of
// eight 2-bit pixels (0 transparent, 1 the colour's low byte, 2 and 3 its
// high byte).
struct FontData {
	const uint8 *offsets;
	const uint8 *glyphs;
	uint32 glyphsSize;
	int glyphCount;
};

// Selects the font of a language: French and German games have one, Spanish
// games another, every other language the default one.
void initFont(int language);
const FontData &currentFont();
int fontGlyphCount();

// A character outside the font counts 0 wide and is not drawn (with a
// warning): a text from the data file may carry any byte.
int getCharWidth(uint8 chr);
// Up to the end of the string or up to the character before a backslash.
int getStringWidth(const char *str);
int drawChar(uint8 *dst, int dstPitch, uint8 chr, int x, int y, uint16 color);
void drawString(uint8 *dst, int dstPitch, uint16 color, int x, int y, const char *str);

void fillRect(uint8 *dst, int dstPitch, int x, int y, int w, int h, uint8 color);
void drawLine(uint8 *dst, int dstPitch, int x1, int y1, int x2, int y2, uint8 color);
void drawRect(uint8 *dst, int dstPitch, int x, int y, int w, int h, uint8 color1, uint8 color2);

enum {
	kCopyTransparent = 1
};

void copyRect(uint8 *dst, int dstPitch, int dstX, int dstY, const uint8 *src, int srcPitch, int srcX, int srcY, int w, int h, int flags = 0);
void fillBitmapShape(uint8 *dst, int dstPitch, int dstX, int dstY, const uint8 *src, int srcPitch, int srcX, int srcY, int w, int h, uint8 color);

} // End of namespace Touche

#endif
