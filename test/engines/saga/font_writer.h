#ifndef TEST_ENGINES_SAGA_FONT_WRITER_H
#define TEST_ENGINES_SAGA_FONT_WRITER_H

// Writer of the Saga fonts: the header, the four glyph tables and a bitmap
// of one bit a pixel, glyphs side by side in code order from byte 1 (a
// glyph at byte 0 reads as undefined), or from byte 0 when the font has a
// '!', the one character defined there.
//
//   FontSpec font;
//   font.glyphHeight = 3;
//   font.glyphs['A'] = { { "#.#", "###", "#.#" }, 4 };   // '#' is ink
//   font.glyphs[' '] = { {}, 2 };                        // undefined, advance 2
//   Bytes resource = fontBytes(font, false);

#include "test/engines/saga/resource_writer.h"

#include <map>
#include <string>
#include <vector>

namespace SagaFixture {

struct GlyphSpec {
	std::vector<std::string> rows;  // glyphHeight rows, all as wide as the glyph; none: undefined
	int advance;
};

struct FontSpec {
	int glyphHeight = 0;
	int glyphWidth = 8;
	std::map<int, GlyphSpec> glyphs;
};

Bytes fontBytes(const FontSpec &font, bool bigEndian);

// A 5-pixel font with 'A' (3 wide), 'B' (9 wide), '?' (2 wide) and a space
// of advance 2; every other character undefined.
FontSpec smallFont();

} // End of namespace SagaFixture

#endif
