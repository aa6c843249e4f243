#ifndef ENGINES_AGI_FONT_GLYPHS_H
#define ENGINES_AGI_FONT_GLYPHS_H

#include "common/types.h"

namespace Agi {

// A cell of the 8x8 font: one byte per row, top row first, bit 7 the
// leftmost pixel.
struct FontGlyph {
	uint8 code;
	uint8 rows[8];
};

// The cells that ASCII and the box-drawing characters do not give: the small
// symbols on the control codes 0x03-0x1F, the Cyrillic letters 0x80-0xAF and
// 0xE0-0xEF and the symbols 0xF0-0xFF, in the order of code page 866 that
// Russian games are written in. Converted from the public-domain X11
// "misc-fixed" 5x8 font ("Public domain font. Share and enjoy.") by
// tools/pcf_to_cpp.py.
enum { kFontGlyphCount = 109 };
extern const FontGlyph fontGlyphs[kFontGlyphCount];

} // End of namespace Agi

#endif
