#ifndef GRAPHICS_FONTS_BDF_H
#define GRAPHICS_FONTS_BDF_H

#include "graphics/font.h"

namespace Common {
class SeekableReadStream;
}

namespace Graphics {

// The tables of a font read from a BDF file or a font cache file; owned by
// the NewFont made from it.
struct LoadedFontData {
	char *name;
	int maxwidth;
	int height;
	int ascent;
	int firstcode;
	int count;           // number of codes in the tables
	uint16 *bits;
	uint32 *offsets;     // null: glyph i starts at i * fontboxh
	byte *widths;        // null: every code is maxwidth wide
	GlyphBox *boxes;     // null: every code has the font box
	int defaultcode;
	long bitscount;      // 16-bit words in bits

	char *facename;
	char *notice;
	int reserved;
	int descent;
	int fontboxw;
	int fontboxh;
	int fontboxx;
	int fontboxy;
};

// Reads a BDF text (codes 0 to 255, glyphs at most 16 pixels wide). Every
// problem is reported as a warning and answers null.
LoadedFontData *readBdfFont(Common::SeekableReadStream &stream);
void releaseLoadedFontData(LoadedFontData *data);

// The next meaningful line (no empty lines, no COMMENT lines, at most 255
// characters; a longer line goes on as the next one); false at the end.
bool readBdfLine(Common::SeekableReadStream &stream, char *buffer);

// The hexadecimal digits of a glyph row, kept to the last 16 bits; any
// other character counts as 0.
uint16 parseHexRow(const char *text);

// Widest advance a font may have: drawing takes one 16-bit word per row.
enum {
	kMaxFontWidth = 17
};

} // End of namespace Graphics

#endif
