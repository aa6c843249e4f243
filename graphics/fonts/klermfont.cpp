/*
 * Measures and draws characters from one constant table, indexing its widths and its glyph rows by
 * the same code. A code at or past the table's count has width 0 and draws nothing.
 */
#include "graphics/fonts/klermfont.h"

#include "common/debug.h"

namespace Graphics {

const KlermFont g_klermfont;

static inline int klermGlyphCount() {
	return klermFontTable[4];
}

int KlermFont::getCharWidth(byte chr) const {
	// Codes past the table have nothing to draw.
	if (chr >= klermGlyphCount())
		return 0;
	return klermFontTable[6 + chr];
}

void KlermFont::drawChar(Surface *dst, byte chr, int tx, int ty, uint32 color) const {
	assert(dst != 0);
	if (chr >= klermGlyphCount())
		return;
	// Code 65 starts at 6 + 226 + 65 * 8 = 752.
	const byte *glyph = klermFontTable + 6 + klermGlyphCount() + chr * 8;

	for (int y = 0; y < 8; ++y) {
		const int dy = ty + y;
		if (dy < 0 || dy >= dst->h)
			continue;
		const byte bits = glyph[y];
		for (int x = 0; x < 8; ++x) {
			const int dx = tx + x;
			if (!(bits & (0x80 >> x)) || dx < 0 || dx >= dst->w)
				continue;
			// Surfaces with other pixel sizes are left untouched.
			if (dst->bytesPerPixel == 1)
				*static_cast<byte *>(dst->getBasePtr(dx, dy)) = (byte)color;
			else if (dst->bytesPerPixel == 2)
				*static_cast<uint16 *>(dst->getBasePtr(dx, dy)) = (uint16)color;
		}
	}
}

} // End of namespace Graphics
