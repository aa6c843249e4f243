#include "engines/saga/font.h"

#include "test/engines/saga/font_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/byte_writer.h"

#include "graphics/surface.h"

using namespace SagaFixture;

namespace {

class SagaFontTest : public SagaEngineTest {
protected:
	void TearDown() override { _screen.free(); }

	// The first game with font 0 given, font 1 the small font.
	Saga::SagaEngine *startWithFont(const Bytes &font0) {
		std::vector<GameFile> files = firstDemoFiles();
		std::vector<Bytes> resources = gameResources(0, {});
		resources[0] = font0;
		files[0].bytes = resourceFileBytes(resources, false);
		writeRelease(0, files);
		_screen.create(320, 200, 1);
		return start();
	}
	// One screen row as text: '.' for 0, else the colour's digit.
	std::string row(int x, int y, int width) const {
		std::string s;
		for (int i = 0; i < width; ++i) {
			const byte p = *static_cast<const byte *>(_screen.getBasePtr(x + i, y));
			s += p ? (char)('0' + p % 10) : '.';
		}
		return s;
	}
	bool blank() const {
		for (int y = 0; y < 200; ++y)
			if (row(0, y, 320) != std::string(320, '.'))
				return false;
		return true;
	}

	Graphics::Surface _screen;
};

TEST_F(SagaFontTest, GlyphsAreDrawnAndMeasuredThroughTheCodePage) {
	Saga::SagaEngine *engine = startWithFont(fontBytes(smallFont(), false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Font &font = *engine->_font;

	font.drawText(0, _screen, "AB A", Common::Point(10, 10), 7, 0, Saga::kFontNormal);
	EXPECT_EQ(".7..777777777....7.", row(10, 10, 19));
	EXPECT_EQ("7.7.7.......7...7.7", row(10, 11, 19));

	struct Case {
		const char *text;
		size_t count;
		int flags;
		int width;
	} widths[] = {
		{ "AB A", 0, 0, 20 },
		{ "AB A", 1, 0, 4 },
		{ "AB", 0, Saga::kFontOutline, 15 },
		{ "AB", 0, Saga::kFontBold, 15 },
		{ "AZ", 0, 0, 4 },                      // an undefined character at its own advance (0), not the '?' drawn
		{ "A Z", 0, 0, 6 },                     // an undefined space at its advance, Z at its own 0
		{ "\xD5", 0, 0, 3 },                    // the dotless i, past the glyph table
		{ "\xD5", 0, Saga::kFontDontmap, 3 },  // measured mapped all the same (unmapped 213 has no advance)
	};
	for (const Case &c : widths)
		EXPECT_EQ(c.width, font.textWidth(0, c.text, c.count, c.flags)) << c.text << " " << c.flags;

	// Cut at the right edge, with nothing wrapped round to the left.
	font.drawText(0, _screen, "AB AAAA", Common::Point(310, 40), 7, 0, Saga::kFontNormal);
	EXPECT_EQ(".7..777777", row(310, 40, 10));
	EXPECT_EQ("7.7.7.....", row(310, 41, 10));
	EXPECT_EQ(std::string(40, '.'), row(0, 40, 40));
	EXPECT_EQ(std::string(40, '.'), row(0, 41, 40));

	// 'Z' and the code page's A with diaeresis have no glyph: a '?' with its advance.
	font.drawText(0, _screen, "AZ\x8E" "A", Common::Point(10, 30), 3, 0, Saga::kFontNormal);
	EXPECT_EQ(".3..33.33..3.", row(10, 30, 13));
	EXPECT_DEATH(font.textWidth(2, "A", 0, 0), "Font::validate: Invalid font id.");
}

TEST_F(SagaFontTest, AReleaseOfBigEndianDataReadsTheSameFont) {
	int bigEndianRow = -1;
	for (int r = 0; r < Saga::descriptionCount() && bigEndianRow < 0; ++r) {
		const Saga::SagaGameDescription &d = Saga::description(r);
		if (d.gameType == Saga::kGameTypeFirst && (d.features & Saga::kGameFeatureBigEndianData))
			bigEndianRow = r;
	}
	ASSERT_GE(bigEndianRow, 0);
	// Every font of the release is the small font, written big-endian.
	writeRelease(bigEndianRow, filesOfRow(bigEndianRow));
	_screen.create(320, 200, 1);
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Font &font = *engine->_font;
	font.drawText(0, _screen, "AB A", Common::Point(10, 10), 7, 0, Saga::kFontNormal);
	EXPECT_EQ(".7..777777777....7.", row(10, 10, 19));
	EXPECT_EQ("7.7.7.......7...7.7", row(10, 11, 19));
	EXPECT_EQ(20, font.textWidth(0, "AB A", 0, 0));
}

TEST_F(SagaFontTest, OutlinesSurroundTheGlyphAndShadowsFallDownLeft) {
	Saga::SagaEngine *engine = startWithFont(fontBytes(smallFont(), false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Font &font = *engine->_font;

	font.drawText(0, _screen, "A", Common::Point(20, 20), 7, 9, Saga::kFontOutline);
	EXPECT_EQ(".999.", row(19, 19, 5));
	EXPECT_EQ("99799", row(19, 20, 5));
	EXPECT_EQ("97979", row(19, 21, 5));
	EXPECT_EQ("97779", row(19, 22, 5));
	EXPECT_EQ("97979", row(19, 24, 5));
	EXPECT_EQ("99999", row(19, 25, 5));

	font.drawText(0, _screen, "A", Common::Point(40, 40), 7, 9, Saga::kFontShadow);
	EXPECT_EQ("..7..", row(39, 40, 5));
	EXPECT_EQ(".7.7.", row(39, 41, 5)) << "the glyph covers its shadow";
	EXPECT_EQ("9.9..", row(39, 45, 5));
}

TEST_F(SagaFontTest, EveryInkBitOfAGlyphThatLandsOnTheScreenIsDrawn) {
	// Rows of scattered bits, past each glyph's pixel width too: a glyph
	// draws every bit of its bytes. 'A' is 3 bytes wide, 'B' 32, 'C' 1.
	struct Glyph {
		char code;
		int columnOffset, pixelWidth, advance;
	};
	const Glyph glyphs[] = { { 'A', 1, 20, 21 }, { 'B', 4, 255, 3 }, { 'C', 36, 1, 0 } };
	const int height = 12, rowBytes = 37;
	Bytes bitmap((size_t)height * rowBytes);
	uint32 state = 20261229;
	for (byte &b : bitmap) {
		state = state * 1103515245u + 12345u;
		b = (byte)(state >> 16);
	}
	ByteWriter w;
	w.le16(height).le16(8).le16(rowBytes);
	int offsets[256] = {}, widths[256] = {}, advances[256] = {};
	for (const Glyph &g : glyphs) {
		offsets[(byte)g.code] = g.columnOffset;
		widths[(byte)g.code] = g.pixelWidth;
		advances[(byte)g.code] = g.advance;
	}
	for (int c = 0; c < 256; ++c)
		w.le16(offsets[c]);
	for (int c = 0; c < 256; ++c)
		w.u8(widths[c]);
	w.fill(0, 256);
	for (int c = 0; c < 256; ++c)
		w.u8(advances[c]);
	w.raw(bitmap);
	Saga::SagaEngine *engine = startWithFont(w.bytes());
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	// The screen as the glyphs' bits say: each glyph that starts on the
	// screen sets the pixels of its ink there, in colour 7 over 1.
	auto expected = [&](const std::string &text, int left, int top) {
		std::vector<std::string> screen(200, std::string(320, '1'));
		int x = left;
		for (char ch : text) {
			for (const Glyph &g : glyphs) {
				if (g.code != ch)
					continue;
				for (int r = 0; r < height && x >= 0 && x < 320; ++r) {
					for (int b = 0; b < (g.pixelWidth + 7) / 8; ++b) {
						for (int bit = 0; bit < 8; ++bit) {
							const int px = x + b * 8 + bit, py = top + r;
							if (px < 320 && py >= 0 && py < 200 && (bitmap[r * rowBytes + g.columnOffset + b] & (0x80 >> bit)))
								screen[py][px] = '7';
						}
					}
				}
				x += g.advance;
			}
		}
		return screen;
	};
	struct Case {
		const char *text;
		int x, y;
	} cases[] = {
		{ "A", 0, 0 }, { "A", 296, 20 }, { "A", 297, 20 }, { "A", 300, 20 }, { "A", 303, 20 }, { "A", 305, 20 },
		{ "A", 311, 20 }, { "A", 312, 20 }, { "A", 313, 20 }, { "A", 318, 20 }, { "A", 319, 20 }, { "A", 320, 20 },
		{ "B", 0, -5 }, { "B", 64, 195 }, { "B", 100, 199 }, { "B", 67, -11 }, { "A", -3, 20 }, { "CA", -1, 20 },
		{ "ABCA", 290, 50 }, { "CCB", 317, 190 }, { "CACBCCA", 10, 60 }, { "BBBBBBBBBBA", 1, 100 }, { "AAAAAAAAAAAAAAA", 5, 130 },
	};
	for (const Case &c : cases) {
		memset(_screen.pixels, 1, (size_t)_screen.pitch * _screen.h);
		engine->_font->drawText(0, _screen, c.text, Common::Point(c.x, c.y), 7, 9, Saga::kFontNormal);
		const std::vector<std::string> want = expected(c.text, c.x, c.y);
		for (int y = 0; y < 200; ++y) {
			const std::string got = row(0, y, 320);
			if (got != want[y]) {
				EXPECT_EQ(want[y], got) << c.text << " at " << c.x << "," << c.y << ", row " << y;
				break;
			}
		}
	}
}

TEST_F(SagaFontTest, CentredLinesStayOffTheScreenEdges) {
	Saga::SagaEngine *engine = startWithFont(fontBytes(smallFont(), false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Font &font = *engine->_font;
	struct Case {
		int x;
		int drawnAt;
	} cases[] = { { 160, 158 }, { 10, 48 }, { 300, 268 } };
	int y = 0;
	for (const Case &c : cases) {
		font.drawText(0, _screen, "A", Common::Point(c.x, y), 5, 0, Saga::kFontCentered);
		EXPECT_EQ(".5.", row(c.drawnAt, y, 3)) << c.x;
		y += 10;
	}
	// A character the font lacks is measured at its own advance, 0 here, though
	// it is drawn as a '?': "AZA" counts 8 wide and starts at 156, its ink
	// reaching 164.
	font.drawText(0, _screen, "AZA", Common::Point(160, 40), 5, 0, Saga::kFontCentered);
	EXPECT_EQ("...5..55..5..", row(154, 40, 13));
	// Wider than the room beside x: treated as that wide, so it starts 90 left of x.
	const std::string wide(30, 'B');
	font.drawText(0, _screen, wide.c_str(), Common::Point(100, 50), 5, 0, Saga::kFontCentered);
	EXPECT_EQ(".5", row(9, 50, 2));
	EXPECT_EQ("5.", row(308, 50, 2)) << "drawn whole, not cut to the room";
}

TEST_F(SagaFontTest, TextIsWrappedIntoItsRectangle) {
	Saga::SagaEngine *engine = startWithFont(fontBytes(smallFont(), false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Font &font = *engine->_font;

	font.drawTextInRect(0, _screen, "A A A", Common::Rect(100, 10, 109, 100), 4, 0, Saga::kFontNormal);
	for (int line = 0; line < 3; ++line)
		EXPECT_EQ("...4.....", row(100, 10 + 7 * line, 9)) << "line " << line;
	EXPECT_EQ(19, font.wrappedHeight(0, "A A A", 9, 0));
	EXPECT_EQ(5, font.wrappedHeight(0, "A A A", 16, 0));

	// A lone word too wide starts at the left edge; the bottom ends the text.
	font.drawTextInRect(0, _screen, "BB A A", Common::Rect(200, 10, 212, 18), 4, 0, Saga::kFontNormal);
	EXPECT_EQ("444444444.444444444..", row(200, 10, 21));
	EXPECT_EQ("..4.....4...", row(200, 17, 12)) << "the rest, centred on the next line";
	font.drawTextInRect(0, _screen, "BB A A", Common::Rect(200, 40, 212, 47), 4, 0, Saga::kFontNormal);
	EXPECT_EQ("............", row(200, 47, 12)) << "the next line would start at the bottom";
	EXPECT_EQ(12, font.wrappedHeight(0, "BB A A", 12, 0));
}

TEST_F(SagaFontTest, BadFontsAreFatalOrLoseOnlyTheirBrokenGlyphs) {
	EXPECT_DEATH(startWithFont(Bytes(10, 0)), "Font::loadFont\\(\\) Invalid font length \\(10 < 1286\\)");
	_driver.endEngine();

	// The bitmap cut short: what is missing draws blank.
	Bytes cut = fontBytes(smallFont(), false);
	cut.resize(cut.size() - 4);
	Saga::SagaEngine *engine = startWithFont(cut);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	engine->_font->drawText(0, _screen, "A", Common::Point(0, 0), 7, 9, Saga::kFontOutline);
	EXPECT_EQ(".7.", row(0, 0, 3));
	_driver.endEngine();

	// 'A' claims columns past the row: it becomes undefined and shows as '?'.
	Bytes wild = fontBytes(smallFont(), false);
	wild[6 + 2 * 'A'] = 200;
	engine = startWithFont(wild);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	engine->_font->drawText(0, _screen, "A", Common::Point(0, 0), 7, 9, Saga::kFontOutline);
	EXPECT_EQ("77.", row(0, 0, 3));
	_driver.endEngine();

	// An undefined 'Z' as wide as 200 pixels, past the rows of the bitmap:
	// its outline is not made from them, and it still shows as '?'.
	Bytes wide = fontBytes(smallFont(), false);
	wide[6 + 2 * 256 + 'Z'] = 200;
	engine = startWithFont(wide);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	engine->_font->drawText(0, _screen, "Z", Common::Point(0, 20), 7, 9, Saga::kFontOutline);
	EXPECT_EQ("77.", row(0, 20, 3));

	// Glyphs claiming 65535 rows keep as many as the screen has; of 65535
	// bytes each too, a 4 GB bitmap, as many as fit a megabyte. The font
	// still draws.
	struct Tall {
		bool wideRows;
		int rowsKept;
	} talls[] = { { false, 200 }, { true, (1 << 20) / 65535 } };
	for (const Tall &t : talls) {
		_driver.endEngine();
		Bytes tall = fontBytes(smallFont(), false);
		tall[0] = tall[1] = 0xFF;
		if (t.wideRows)
			tall[4] = tall[5] = 0xFF;
		engine = startWithFont(tall);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		EXPECT_EQ(t.rowsKept, engine->_font->glyphHeight(0)) << t.wideRows;
		engine->_font->drawText(0, _screen, "A", Common::Point(0, 40), 7, 9, Saga::kFontNormal);
		EXPECT_EQ(".7.", row(0, 40, 3)) << t.wideRows;
	}
}

TEST_F(SagaFontTest, KnownFontsByGame) {
	Saga::SagaEngine *engine = startWithFont(fontBytes(smallFont(), false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const int firstGame[] = { 0, 1, 2, 1, 1, 0 };
	for (int kind = 0; kind < 6; ++kind)
		EXPECT_EQ(firstGame[kind], engine->_font->fontIdFor(kind)) << kind;
	EXPECT_EQ(0, engine->_font->fontIdFor(9));
	_driver.endEngine();

	// The demo of the second game draws the kinds whose fonts it lacks in
	// its first; the full release has them all.
	engine = startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const int secondDemo[] = { 0, 1, 2, 1, 0, 0 };
	for (int kind = 0; kind < 6; ++kind)
		EXPECT_EQ(secondDemo[kind], engine->_font->fontIdFor(kind)) << kind;
	EXPECT_EQ(3, engine->_font->loadedCount()) << "the demo's fonts";
	_driver.endEngine();

	int fullRow = -1;
	for (int row = 0; row < Saga::descriptionCount() && fullRow < 0; ++row)
		if (Saga::description(row).gameType == Saga::kGameTypeSecond && Saga::description(row).fontsCount == 7)
			fullRow = row;
	ASSERT_LE(0, fullRow);
	_rig.startOver();
	engine = startRow(fullRow);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const int secondGame[] = { 0, 1, 2, 1, 6, 4 };
	for (int kind = 0; kind < 6; ++kind)
		EXPECT_EQ(secondGame[kind], engine->_font->fontIdFor(kind)) << kind;
}

} // End of anonymous namespace

namespace {

// Glyphs whose outline needs a byte more than the glyph itself (widths 7,
// 8 and 15) push every later glyph's outline columns along; ink at the
// last pixel of a byte spreads into the next one. Whatever the widths,
// the outline is the glyph grown by a pixel on every side, under the
// glyph itself. These glyphs start at the bitmap's second byte: the last
// one's outline still has its room, and the text after it its place.
TEST_F(SagaFontTest, OutlinesOfGlyphsThatGrowABytePushTheLaterOnesAlong) {
	FontSpec spec;
	spec.glyphHeight = 4;
	spec.glyphs['a'] = { { "#.....#", "......#", ".#.....", "#.....#" }, 10 };
	spec.glyphs['b'] = { { ".......#", "#......#", "........", "#..##..#" }, 11 };
	spec.glyphs['c'] = { { "#....#", ".#..#.", "..##..", "#....#" }, 9 };
	spec.glyphs['d'] = { { "#......##.....#", ".......#.......", "#.............#", "..............#" }, 18 };
	spec.glyphs['e'] = { { "#", ".", "#", "#" }, 4 };
	Saga::SagaEngine *engine = startWithFont(fontBytes(spec, false));
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	const std::string text = "abcdeda";
	const int left = 10, top = 10;
	std::vector<std::string> want(8, std::string(100, '.'));
	for (int pass = 0; pass < 2; ++pass) {
		int x = left;
		for (char ch : text) {
			const GlyphSpec &g = spec.glyphs[(byte)ch];
			for (int r = 0; r < spec.glyphHeight; ++r)
				for (int c = 0; c < (int)g.rows[r].size(); ++c) {
					if (g.rows[r][c] != '#')
						continue;
					for (int dy = pass ? 0 : -1; dy <= (pass ? 0 : 1); ++dy)
						for (int dx = pass ? 0 : -1; dx <= (pass ? 0 : 1); ++dx)
							want[top + r + dy - 8][x + c + dx] = pass ? '7' : '9';
				}
			x += g.advance;
		}
	}
	engine->_font->drawText(0, _screen, text.c_str(), Common::Point(left, top), 7, 9, Saga::kFontOutline);
	for (int y = 0; y < 8; ++y)
		EXPECT_EQ(want[y], row(0, 8 + y, 100)) << "row " << 8 + y;
}

} // End of anonymous namespace
