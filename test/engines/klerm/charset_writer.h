#ifndef TEST_ENGINES_KLERM_CHARSET_WRITER_H
#define TEST_ENGINES_KLERM_CHARSET_WRITER_H

// Charsets ("CHAR") of the classic renderer: a colour table, the font
// header and packed glyphs of 1, 2, 4 or 8 bits a pixel.
//
//   KlermTest::Charset font;
//   font.glyphs['H'] = {picture, 0, 0};      // values 0 (clear) to 2^bpp - 1

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <map>
#include <vector>

namespace KlermTest {

struct Glyph {
	Picture picture;
	int offsetX = 0, offsetY = 0;
};

struct Charset {
	int number = 1;
	int room = 1;
	int bitsPerPixel = 1;
	int height = 8;
	int numChars = 128;
	// Colours 1 to 15 of the charset's colour table.
	std::vector<byte> colors = std::vector<byte>(15, 0);
	std::map<int, Glyph> glyphs;
	// The HE fonts: each glyph's pixels as run-length image rows, 0 skipped.
	bool wizGlyphs = false;
};

std::vector<byte> charsetBlock(const Charset &charset);
// The charset of version 3 as its resource holds it: 4 bytes not read, the
// count, the height, a width per character, then 8 rows of 8 bits per
// character (the glyphs' first 8 columns, the width is each one's advance).
std::vector<byte> v3CharsetResource(const Charset &charset);
// A font of 1 bit a pixel with a glyph for each letter given: 5 x 7 pixels
// of a pattern of its own, 6 pixels apart.
Charset simpleFont(const std::string &letters);

} // End of namespace KlermTest

#endif
