#ifndef GRAPHICS_FONTS_KLERMFONT_H
#define GRAPHICS_FONTS_KLERMFONT_H

#include "graphics/font.h"

namespace Graphics {

// 6 header bytes (the fifth is the number of width entries, 226), 226
// widths, then 226 glyphs of 8 one-byte rows, leftmost pixel in the top bit.
extern const byte klermFontTable[2040];

// The small fixed 8 x 8 font.
class KlermFont : public Font {
public:
	int getFontHeight() const override { return 8; }
	int getMaxCharWidth() const override { return 8; }
	int getCharWidth(byte chr) const override;
	void drawChar(Surface *dst, byte chr, int x, int y, uint32 color) const override;
};

extern const KlermFont g_klermfont;

} // End of namespace Graphics

#endif
