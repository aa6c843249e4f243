// The drawing primitives and the built-in fonts, on small buffers.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/touche/graphics.h"
#include "test/support/recording_midi_driver.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Draws into 16 x 16 byte buffers and compares single pixels, whole buffers and character widths
// with values worked out by hand. The font is state shared by the calls in Touche: initFont
// selects it, and the glyph count, widths and drawing calls that follow depend on it, so each font
// test selects its language first. The drawing calls get a bare pointer and a pitch, so kPitch
// must match the row length of the buffer behind it.
enum { kPitch = 16 };

// Pixels are stored row by row and start at 0, so a non-zero byte means something was drawn there.
// at() does not check its range: x 16 would read the first pixel of the next row.
struct Canvas {
	std::vector<byte> pixels = std::vector<byte>(kPitch * kPitch, 0);
	byte at(int x, int y) const { return pixels[y * kPitch + x]; }
};

TEST(ToucheGraphics, EveryFontHasItsGlyphCountAndTheSameWidthsForCommonCharacters) {
	struct Case { Common::Language language; int glyphs; } cases[] = {
		{ Common::EN_ANY, 142 }, { Common::FR_FRA, 194 }, { Common::DE_DEU, 194 }, { Common::ES_ESP, 194 }, { Common::IT_ITA, 142 },
	};
	struct Width { char c; int width; } widths[] = {
		{ ' ', 8 }, { '!', 5 }, { 'A', 11 }, { 'B', 11 }, { 'C', 10 }, { 'a', 9 }, { 'b', 9 }, { 'c', 9 }, { 'd', 9 }, { 'e', 9 },
	};
	for (const auto &c : cases) {
		Touche::initFont(c.language);
		EXPECT_EQ(c.glyphs, Touche::fontGlyphCount()) << c.language;
		for (const auto &w : widths)
			EXPECT_EQ(w.width, Touche::getCharWidth((uint8)w.c)) << c.language << " '" << w.c << "'";
		// The last code of the font draws; the ones either side of it do not.
		const uint8 last = (uint8)(32 + c.glyphs - 1);
		EXPECT_GT(Touche::getCharWidth(last), 0) << c.language;
		// The expected text stops at the opening bracket because the file and line of the check
		// follow it.
		expectWarning([&] { EXPECT_EQ(0, Touche::getCharWidth(31)); }, "Assertion failed chr >= 32 && chr < 32 + _fontSize (");
		// Codes are passed as uint8, so a first code past the font of 256 would wrap to 0. The
		// fonts here end earlier, at 32 + 142 = 174 and 32 + 194 = 226.
		if (32 + c.glyphs < 256) {
			expectWarning([&] { EXPECT_EQ(0, Touche::getCharWidth((uint8)(32 + c.glyphs))); },
				"Assertion failed chr >= 32 && chr < 32 + _fontSize (");
		}
	}
	// The selected font outlives the test, so the English one is put back.
	Touche::initFont(Common::EN_ANY);
}

TEST(ToucheGraphics, ACharacterOutsideTheFontOrALineOffTheBufferWarnsWithItsAssertion) {
	Touche::initFont(Common::EN_ANY);
	const uint8 past = (uint8)(32 + Touche::fontGlyphCount());
	Canvas canvas;
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *warning;
	} cases[] = {
		{ "the width of code 31", [&] { Touche::getCharWidth(31); }, "Assertion failed chr >= 32 && chr < 32 + _fontSize (" },
		{ "the width of the code after the font", [&] { Touche::getCharWidth(past); }, "Assertion failed chr >= 32 && chr < 32 + _fontSize (" },
		{ "drawing code 31", [&] { Touche::drawChar(canvas.pixels.data(), kPitch, 31, 0, 0, 1); }, "Assertion failed chr >= 32 && chr < 32 + _fontSize (" },
		{ "drawing the code after the font", [&] { Touche::drawChar(canvas.pixels.data(), kPitch, past, 0, 0, 1); },
			"Assertion failed chr >= 32 && chr < 32 + _fontSize (" },
		{ "a line from x -1", [&] { Touche::drawLine(canvas.pixels.data(), kPitch, -1, 2, 5, 2, 1); },
			"Assertion failed x1 >= 0 && y1 >= 0 && x2 >= 0 && y2 >= 0 (" },
		{ "a line to y -3", [&] { Touche::drawLine(canvas.pixels.data(), kPitch, 2, 2, 2, -3, 1); },
			"Assertion failed x1 >= 0 && y1 >= 0 && x2 >= 0 && y2 >= 0 (" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		expectWarning(c.act, c.warning);
	}
	// Nothing was drawn.
	EXPECT_EQ(std::vector<byte>(kPitch * kPitch, 0), canvas.pixels);
}

TEST(ToucheGraphics, AStringsWidthEndsAtTheCharacterBeforeABackslash) {
	Touche::initFont(Common::EN_ANY);
	const int a = Touche::getCharWidth('A'), b = Touche::getCharWidth('B'), c = Touche::getCharWidth('C');
	struct Case { const char *text; int width; } cases[] = {
		{ "ABC", a + b + c },
		{ "AB\\C", a + b },
		{ "A\\BC", a },
		{ "", 0 },
	};
	for (const auto &k : cases)
		EXPECT_EQ(k.width, Touche::getStringWidth(k.text)) << k.text;
}

TEST(ToucheGraphics, FramesLinesAndCopies) {
	// A frame: top and left in colour 1, right and bottom in colour 2.
	Canvas frame;
	// Position 2, 2 and size 5 x 4 put the right column at 2 + 5 - 1 = 6 and the bottom row at 2 +
	// 4 - 1 = 5. Three corners are in colour 1, including the bottom left one.
	Touche::drawRect(frame.pixels.data(), kPitch, 2, 2, 5, 4, 1, 2);
	EXPECT_EQ(1, frame.at(2, 2));
	EXPECT_EQ(1, frame.at(6, 2));
	EXPECT_EQ(1, frame.at(2, 5));
	EXPECT_EQ(2, frame.at(6, 3));
	EXPECT_EQ(2, frame.at(3, 5));
	EXPECT_EQ(0, frame.at(4, 4));
	// One pixel wide: the column is colour 2 from the second row on.
	Canvas thin;
	Touche::drawRect(thin.pixels.data(), kPitch, 4, 1, 1, 4, 1, 2);
	EXPECT_EQ(1, thin.at(4, 1));
	for (int y = 2; y <= 4; ++y)
		EXPECT_EQ(2, thin.at(4, y)) << y;
	// A 45-degree line covers both its ends and one pixel a row.
	Canvas line;
	Touche::drawLine(line.pixels.data(), kPitch, 1, 8, 5, 4, 3);
	for (int i = 0; i <= 4; ++i)
		EXPECT_EQ(3, line.at(1 + i, 8 - i)) << i;
	// Counting the whole buffer catches stray pixels that the loop along the line would miss.
	int lit = 0;
	for (byte p : line.pixels)
		lit += p != 0;
	EXPECT_EQ(5, lit);

	// Copies: opaque, with 0 transparent, and as a one-colour shape.
	const byte src[2 * 3] = { 5, 0, 6, 0, 7, 0 };
	// Mode -1 is only this table's mark for fillBitmapShape; the other modes go to copyRect as
	// they are.
	struct Copy { const char *what; int mode; byte expected[6]; } copies[] = {
		{ "opaque", 0, { 5, 0, 6, 0, 7, 0 } },
		{ "transparent", Touche::kCopyTransparent, { 5, 9, 6, 9, 7, 9 } },
		{ "shape", -1, { 4, 9, 4, 9, 4, 9 } },
	};
	for (const auto &c : copies) {
		Canvas dst;
		// A background of 9 tells a copied 0 from a pixel left alone.
		std::fill(dst.pixels.begin(), dst.pixels.end(), 9);
		if (c.mode < 0)
			Touche::fillBitmapShape(dst.pixels.data(), kPitch, 3, 3, src, 2, 0, 0, 2, 3, 4);
		else
			Touche::copyRect(dst.pixels.data(), kPitch, 3, 3, src, 2, 0, 0, 2, 3, c.mode);
		// The six bytes are two columns by three rows from 3, 3: i = 3 is the pixel at 4, 4.
		for (int i = 0; i < 6; ++i)
			EXPECT_EQ(c.expected[i], dst.at(3 + i % 2, 3 + i / 2)) << c.what << " " << i;
		EXPECT_EQ(9, dst.at(5, 3)) << c.what;
	}
	// Nothing for an empty size.
	Canvas none;
	// One call has no width, the other no height. The first source byte is 5, so a pixel drawn at
	// 0, 0 would show.
	Touche::copyRect(none.pixels.data(), kPitch, 0, 0, src, 2, 0, 0, 0, 3);
	Touche::fillBitmapShape(none.pixels.data(), kPitch, 0, 0, src, 2, 0, 0, 2, 0, 4);
	EXPECT_EQ(0, none.at(0, 0));
}

} // End of anonymous namespace
