#ifndef TEST_ENGINES_KLERM_NUT_FONT_WRITER_H
#define TEST_ENGINES_KLERM_NUT_FONT_WRITER_H

// NUT fonts: "ANIM", the "AHDR" with the character count, then a "FRME"
// with its "FOBJ" per character, each glyph in codec 1, 21 or 44.
//
//   KlermTest::NutFont font;
//   font.glyphs.resize(128);
//   font.glyphs['A'] = {21, picture};         // values as the glyph shows them
//   dir.writeFile("font0.nut", KlermTest::nutFont(font));

#include "common/types.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

namespace KlermTest {

struct NutGlyph {
	// 1: run-length rows; 21 and 44: skips and copies of what is not
	// transparent (0, or 2 for codec 44).
	int codec = 21;
	Picture picture;
};

struct NutFont {
	std::vector<NutGlyph> glyphs;
};

std::vector<byte> nutFont(const NutFont &font);

// The picture's rows as the run-length lines of codec 1: runs of three or
// more equal values as runs, the rest literal; each row exactly its width.
std::vector<byte> runLengthLines(const Picture &picture);

} // End of namespace KlermTest

#endif
