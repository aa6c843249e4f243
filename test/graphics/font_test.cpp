#include "graphics/font.h"
#include "graphics/fontman.h"
#include "graphics/fonts/klermfont.h"

#include "test/support/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Graphics::FontDescription;
using Graphics::NewFont;

using TestSupport::Canvas;

// A 3-wide, 4-high fixed font for codes 'a' and 'b': 'a' is a frame, 'b'
// a diagonal. The default is 'a'.
const uint16 kTinyBits[] = {
	0xE000, 0xA000, 0xA000, 0xE000,
	0x8000, 0x4000, 0x2000, 0x0000,
};
FontDescription tinyDescription() {
	FontDescription d = {"tiny", 3, 4, 3, 4, 0, -1, 3, 'a', 2, kTinyBits, 0, 0, 0, 'a', 8};
	return d;
}

TEST(NewFont, DrawCharPlacesGlyphAtBaseline) {
	NewFont font(tinyDescription());
	Canvas c(6, 6);
	// Top row = ty + ascent - boxy - boxh = 1 + 3 + 1 - 4 = 1.
	font.drawChar(&c.s, 'a', 1, 1, 5);
	EXPECT_EQ(c.row(0), "......");
	EXPECT_EQ(c.row(1), ".###..");
	EXPECT_EQ(c.row(2), ".#.#..");
	EXPECT_EQ(c.row(3), ".#.#..");
	EXPECT_EQ(c.row(4), ".###..");
	EXPECT_EQ(c.at(1, 1), 5);

	// Off the left and top edges: the pixels outside are skipped one by one.
	Canvas d(4, 4, 2);
	font.drawChar(&d.s, 'b', -1, -1, 0x1234);
	EXPECT_EQ(d.row(0), "#...");
	EXPECT_EQ(d.row(1), ".#..");
	EXPECT_EQ(d.row(2), "....");
	EXPECT_EQ(d.at(0, 0), 0x1234);

	// A code outside the tables draws and measures as the default.
	Canvas e(6, 6), f(6, 6);
	font.drawChar(&e.s, 'z', 1, 1, 5);
	font.drawChar(&f.s, 'a', 1, 1, 5);
	for (int y = 0; y < 6; ++y)
		EXPECT_EQ(e.row(y), f.row(y));
}

TEST(NewFont, WidthsAndBoxes) {
	const uint16 bits[] = {0xC000, 0xC000, 0x8000};
	const uint32 offsets[] = {0, 2};
	const byte widths[] = {4, 2};
	const Graphics::GlyphBox boxes[] = {{2, 2, 1, 0}, {1, 1, 0, 2}};
	FontDescription d = {"prop", 4, 5, 4, 5, 0, 0, 4, 'x', 2, bits, offsets, widths, boxes, 'y', 3};
	NewFont font(d);
	EXPECT_EQ(font.getCharWidth('x'), 4);
	EXPECT_EQ(font.getCharWidth('y'), 2);
	EXPECT_EQ(font.getCharWidth('x' + 2), 2); // one past the table: the default 'y'
	EXPECT_EQ(font.getCharWidth(0), 2);
	EXPECT_EQ(font.getStringWidth(""), 0);
	EXPECT_EQ(font.getStringWidth("xyx"), 10);

	Canvas c(5, 5);
	font.drawChar(&c.s, 'x', 0, 0, 1); // box 2x2 at x+1, rows 2..3
	font.drawChar(&c.s, 'y', 3, 0, 1); // box 1x1, 2 above the baseline: row 1
	EXPECT_EQ(c.row(0), ".....");
	EXPECT_EQ(c.row(1), "...#.");
	EXPECT_EQ(c.row(2), ".##..");
	EXPECT_EQ(c.row(3), ".##..");
	EXPECT_EQ(c.row(4), ".....");
}

TEST(NewFont, GlyphTableOverrunDrawsNothing) {
	// A hand-made description whose offset points past its rows.
	const uint16 bits[] = {0xFFFF};
	const uint32 offsets[] = {5};
	FontDescription d = {"bad", 4, 4, 4, 4, 0, 0, 4, 'a', 1, bits, offsets, 0, 0, 'a', 1};
	NewFont font(d);
	Canvas c(8, 8);
	font.drawChar(&c.s, 'a', 0, 0, 1);
	EXPECT_EQ(c.count(), 0);
}

// Glyph 'L' marks its cell's first column on row 0, '.' on row 2, so that
// one pass over the rows shows which characters were drawn where.
const uint16 kMarkerBits[] = {0x8000, 0x0000, 0x0000, 0x0000, 0x0000, 0x8000};
const uint32 kMarkerOffsets[] = {0, 3};
FontDescription markerDescription() {
	// Codes '.' (46) to 'L' (76): only the two ends have glyphs of their own.
	static uint32 offsets[31];
	static Graphics::GlyphBox boxes[31];
	for (int i = 0; i < 31; ++i) {
		offsets[i] = kMarkerOffsets[0];
		boxes[i].w = 1; boxes[i].h = 3; boxes[i].x = 0; boxes[i].y = 0;
	}
	offsets[0] = kMarkerOffsets[1];
	FontDescription d = {"marker", 3, 3, 3, 3, 0, 0, 3, '.', 31, kMarkerBits, offsets, 0, boxes, 'L', 6};
	return d;
}

std::string signature(const Canvas &c) {
	std::string out;
	for (int x = 0; x < c.s.w; ++x)
		out += c.at(x, 0) ? 'L' : c.at(x, 2) ? '.' : ' ';
	return out;
}

TEST(Font, DrawStringAlignmentAndShortening) {
	NewFont font(markerDescription());
	struct Case {
		const char *text;
		int x, w, deltax;
		Graphics::TextAlignment align;
		bool ellipsis;
		const char *expected;
	};
	const Case cases[] = {
		// Fits: drawn as it is.
		{"LLL", 0, 9, 0, Graphics::kTextAlignLeft, true, "L  L  L                       "},
		// Ten letters in 20 pixels: one letter, "...", then the last two.
		{"LLLLLLLLLL", 0, 20, 0, Graphics::kTextAlignLeft, true, "L  .  .  .  L  L              "},
		// Without the ellipsis the text stops before crossing the right edge.
		{"LLLLLLLLLL", 0, 20, 0, Graphics::kTextAlignLeft, false, "L  L  L  L  L  L              "},
		{"LL", 0, 12, 0, Graphics::kTextAlignRight, true, "      L  L                    "},
		// Centre: (12 - 6 - 1) / 2 = 2.
		{"LL", 0, 12, 0, Graphics::kTextAlignCenter, true, "  L  L                        "},
		// Moved left: characters starting left of x take room but are not drawn.
		{"LLLL", 6, 12, -3, Graphics::kTextAlignLeft, false, "      L  L  L                 "},
	};
	for (const Case &k : cases) {
		Canvas c(30, 3);
		font.drawString(&c.s, k.text, k.x, 0, k.w, 1, k.align, k.deltax, k.ellipsis);
		EXPECT_EQ(signature(c), k.expected) << k.text << " w " << k.w;
	}
}

TEST(Font, DrawStringCentreOfWideBox) {
	// w = 100 and a text 51 wide start at x + 24.
	NewFont font(markerDescription());
	Canvas c(120, 3);
	font.drawString(&c.s, std::string(17, 'L').c_str(), 5, 0, 100, 1, Graphics::kTextAlignCenter, 0, true);
	EXPECT_EQ(c.at(5 + 23, 0), 0);
	EXPECT_EQ(c.at(5 + 24, 0), 1);
}

// Every character one pixel wide: widths read as character counts.
const uint16 kUnitBits[] = {0};
FontDescription unitDescription() {
	FontDescription d = {"unit", 1, 1, 1, 1, 0, 0, 1, 0, 256, kUnitBits, 0, 0, 0, 0, 0};
	return d;
}

TEST(Font, WrapText) {
	NewFont font(unitDescription());
	struct Case {
		const char *text;
		int maxWidth;
		std::vector<std::string> lines;
		int widest;
	};
	const Case cases[] = {
		{"aa bb", 4, {"aa", "bb"}, 2},
		{"one\n  two", 100, {"one", "  two"}, 5},
		{"abcdef", 4, {"abcd", "ef"}, 4},
		{"ab", 0, {"", "a", "b"}, 1},
		{"", 10, {}, 0},
		{"   ", 10, {"   "}, 3},
		{"a\n\nb", 10, {"a", "", "b"}, 1},
		{"a\n", 10, {"a"}, 1},
		{"hello world again", 11, {"hello world", "again"}, 11},
		{"hello world again", 10, {"hello", "world", "again"}, 5},
	};
	for (const Case &c : cases) {
		Common::StringList lines;
		const int widest = font.wrapText(c.text, c.maxWidth, lines);
		std::vector<std::string> got;
		for (uint i = 0; i < lines.size(); ++i)
			got.push_back(lines[i].c_str());
		EXPECT_EQ(got, c.lines) << '"' << c.text << "\" in " << c.maxWidth;
		EXPECT_EQ(widest, c.widest) << '"' << c.text << '"';
	}

	// Lines are appended to what the list already holds.
	Common::StringList lines;
	lines.push_back("kept");
	font.wrapText("x y", 1, lines);
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_STREQ(lines[0].c_str(), "kept");
	EXPECT_STREQ(lines[2].c_str(), "y");
}

TEST(KlermFont, DrawCharClipsLeftEdge) {
	const Graphics::KlermFont &font = Graphics::g_klermfont;
	EXPECT_EQ(font.getFontHeight(), 8);
	EXPECT_EQ(font.getCharWidth(' '), 4);
	EXPECT_EQ(font.getCharWidth(240), 0); // past the table
	const byte *glyph = Graphics::klermFontTable + 6 + 226 + 'M' * 8;
	Canvas c(8, 8);
	font.drawChar(&c.s, 'M', -3, 0, 7);
	int set = 0;
	for (int y = 0; y < 8; ++y) {
		for (int x = 0; x < 8; ++x) {
			const bool expected = x < 5 && (glyph[y] & (0x80 >> (x + 3)));
			EXPECT_EQ(c.at(x, y) == 7, expected) << x << "," << y;
			set += expected;
		}
	}
	EXPECT_GT(set, 0);
	Canvas none(8, 8);
	font.drawChar(&none.s, 250, 0, 0, 7);
	EXPECT_EQ(none.count(), 0);
}

TEST(FontManager, BuiltInFontsByUsage) {
	struct Case { int usage; int height; int maxWidth; };
	const Case cases[] = {{0, 8, 8}, {1, 8, 5}, {2, 12, 6}, {3, 14, 13}};
	for (const Case &c : cases) {
		const Graphics::Font *font = FontMan.getFontByUsage(c.usage);
		ASSERT_NE(font, nullptr) << c.usage;
		EXPECT_EQ(font->getFontHeight(), c.height) << c.usage;
		EXPECT_EQ(font->getMaxCharWidth(), c.maxWidth) << c.usage;
		// Every built-in font draws a visible 'A' inside its line.
		Canvas canvas(20, 20);
		font->drawChar(&canvas.s, 'A', 2, 2, 1);
		EXPECT_GT(canvas.count(), 4) << c.usage;
		for (int y = 0; y < 20; ++y)
			for (int x = 0; x < 20; ++x)
				if (canvas.at(x, y)) {
					EXPECT_TRUE(y >= 2 && y < 2 + c.height && x >= 2 && x < 2 + c.maxWidth) << c.usage;
				}
	}
	EXPECT_EQ(FontMan.getFontByUsage(4), nullptr);
	EXPECT_EQ(FontMan.getFontByUsage(-1), nullptr);
	// Codes without a glyph of their own measure as the default code.
	EXPECT_EQ(Graphics::g_sysfont_big.getCharWidth(10), Graphics::g_sysfont_big.getCharWidth(' '));
}

TEST(FontManager, BuiltInFontMetricsAndTables) {
	struct Case {
		const NewFont *font;
		const char *name;
		int maxwidth, height, boxw, boxh, boxx, boxy, ascent, firstcode, count;
		bool widths, boxes;
		int defaultcode;
	};
	const Case cases[] = {
		{&Graphics::g_consolefont, "5x8-L1", 5, 8, 5, 8, 0, -1, 7, 0, 256, false, false, 0},
		{&Graphics::g_sysfont, "clR6x12-L1", 6, 12, 6, 12, 0, -3, 9, 0, 256, false, false, 0},
		{&Graphics::g_sysfont_big, "helvB12-L1", 13, 14, 13, 15, -1, -3, 11, 32, 224, true, true, 32},
	};
	for (const Case &c : cases) {
		const FontDescription &d = c.font->getDescription();
		SCOPED_TRACE(c.name);
		EXPECT_STREQ(d.name, c.name);
		EXPECT_EQ(d.maxwidth, c.maxwidth);
		EXPECT_EQ(d.height, c.height);
		EXPECT_EQ(d.fontboxw, c.boxw);
		EXPECT_EQ(d.fontboxh, c.boxh);
		EXPECT_EQ(d.fontboxx, c.boxx);
		EXPECT_EQ(d.fontboxy, c.boxy);
		EXPECT_EQ(d.ascent, c.ascent);
		EXPECT_EQ(d.firstcode, c.firstcode);
		EXPECT_EQ(d.count, c.count);
		EXPECT_EQ(d.widths != nullptr, c.widths);
		EXPECT_EQ(d.boxes != nullptr, c.boxes);
		EXPECT_EQ(d.defaultcode, c.defaultcode);
		ASSERT_NE(d.offsets, nullptr);
		// Every glyph's rows lie inside the glyph table.
		for (int i = 0; i < d.count; ++i) {
			const int rows = d.boxes ? d.boxes[i].h : d.fontboxh;
			EXPECT_LE((long)d.offsets[i] + rows, d.bitscount) << i;
			if (d.widths) {
				EXPECT_LE(d.widths[i], d.maxwidth) << i;
			}
		}
	}
}

TEST(FontManager, FontsByName) {
	NewFont a(tinyDescription()), b(tinyDescription());
	EXPECT_EQ(FontMan.getFontByName("newgui_normal"), nullptr);
	FontMan.registerFont("newgui_normal", &a);
	EXPECT_EQ(FontMan.getFontByName("newgui_normal"), &a);
	EXPECT_EQ(FontMan.getFontByName("NewGui_Normal"), nullptr);
	FontMan.registerFont("newgui_normal", &b);
	EXPECT_EQ(FontMan.getFontByName("newgui_normal"), &b);
}

TEST(FontDeathTest, Assertions) {
	NewFont font(tinyDescription());
	EXPECT_DEATH(font.drawChar(0, 'a', 0, 0, 1), "dst != 0");
	FontDescription wide = tinyDescription();
	wide.maxwidth = 18;
	NewFont wideFont(wide);
	Canvas c(4, 4);
	EXPECT_DEATH(wideFont.drawChar(&c.s, 'a', 0, 0, 1), "maxwidth <= 17");
	c.s.bytesPerPixel = 4;
	EXPECT_DEATH(font.drawChar(&c.s, 'a', 0, 0, 1), "bytesPerPixel");
	EXPECT_DEATH(font.drawString(0, "a", 0, 0, 10, 1), "dst != 0");
}

} // namespace
