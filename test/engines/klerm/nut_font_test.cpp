// NUT fonts and the version-8 charset renderer that prints with them: the
// glyphs of each codec, their measures and drawing, the fonts chosen by
// charset number, and fonts that cannot be read.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/nut_renderer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/text_room.h"

#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using KlermTest::Picture;

const int kMainTop = TextRoom::kMainTop;
const byte kPaper = TextRoom::kPaper;

// A ring of 1 around 5, in a picture of the transparent value.
Picture ring(int w, int h, byte transparent) {
	Picture p(w, h);
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++) {
			const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
			p.at(x, y) = edge ? 1 : (x == w / 2 ? 5 : transparent);
		}
	return p;
}

// "A" in codec 21, "B" in codec 44, "C" in codec 1, "|" a tall bar.
KlermTest::NutFont testFont() {
	KlermTest::NutFont font;
	font.glyphs.resize(128);
	for (auto &g : font.glyphs)
		g.picture = Picture(2, 3);
	font.glyphs['A'] = {21, ring(6, 7, 0)};
	font.glyphs['B'] = {44, ring(5, 4, 2)};
	font.glyphs['C'] = {1, ring(9, 5, 0)};
	Picture bar(2, 11);
	for (byte &p : bar.pixels)
		p = 1;
	font.glyphs['|'] = {21, bar};
	return font;
}

KlermTest::NutFont withBarHeight(KlermTest::NutFont font, int height) {
	font.glyphs['|'].picture = Picture(2, height);
	return font;
}

// Font 0 and font 3 (with a shorter bar) in the game's directory.
struct NutBench : TextRoom {
	KlermTest::NutFont font = testFont();

	NutBench()
	    : TextRoom([](KlermTarget &t, KlermTest::Game &) {
		      t.dir.writeFile("font0.nut", KlermTest::nutFont(testFont()));
		      t.dir.writeFile("font3.nut", KlermTest::nutFont(withBarHeight(testFont(), 9)));
	      }) {}
};

TEST(KlermNutFont, EachCodecsGlyphDrawsItsValuesTheTextColourAndNoTransparency) {
	NutBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	Klerm::NutRenderer font(b.e, "font0.nut");
	EXPECT_EQ(128, font.getNumChars());
	struct Case {
		const char *what;
		int chr;
		byte transparent;
	};
	const Case cases[] = {
		{"codec 21", 'A', 0},
		{"codec 44", 'B', 2},
		{"codec 1", 'C', 0},
	};
	for (const Case &c : cases) {
		const Picture &p = b.font.glyphs[c.chr].picture;
		EXPECT_EQ(p.width, font.getCharWidth(c.chr)) << c.what;
		EXPECT_EQ(p.height, font.getCharHeight(c.chr)) << c.what;
		std::vector<byte> surface(20 * 12, kPaper);
		font.drawGlyph(surface.data(), 20, 20, 12, c.chr, 3, 2, 9);
		int wrong = 0;
		for (int y = 0; y < 12; y++)
			for (int x = 0; x < 20; x++) {
				int want = kPaper;
				const int gx = x - 3, gy = y - 2;
				if (gx >= 0 && gy >= 0 && gx < p.width && gy < p.height && p.at(gx, gy) != c.transparent)
					want = p.at(gx, gy) == 1 ? 9 : p.at(gx, gy);
				wrong += surface[y * 20 + x] != want;
			}
		EXPECT_EQ(0, wrong) << c.what;
	}
	// Clipped on every side: from x = -3 the fourth column (the 5 inside
	// the ring) is the first.
	std::vector<byte> small(4 * 3, kPaper);
	font.drawGlyph(small.data(), 4, 4, 3, 'A', -3, -1, 9);
	EXPECT_EQ(std::vector<byte>({5, kPaper, 9, kPaper, 5, kPaper, 9, kPaper, 5, kPaper, 9, kPaper}), small);
	EXPECT_EXIT(font.getCharWidth(128), testing::ExitedWithCode(1),
	            "invalid character in NutRenderer::getCharWidth : 128 \\(128\\)");
}

// A font of few colours is stored in fewer bits and still draws every
// value as it was.
TEST(KlermNutFont, FewColoursAreStoredPackedAndDrawAsTheyWere) {
	NutBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	struct Case {
		const char *what;
		int codec;
		std::vector<byte> values;
		int bits;
	};
	const Case cases[] = {
		{"colours 0 and 1", 21, {0, 1}, 1},
		{"three colours", 21, {0, 1, 200}, 2},
		{"codec 44's transparent 2 counts", 44, {1, 7, 9}, 2},
		{"sixteen colours", 1, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 4},
		{"seventeen colours", 21, {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 231}, 8},
	};
	for (const Case &c : cases) {
		KlermTest::NutFont font;
		font.glyphs.resize(3);
		for (int i = 0; i < 3; i++) {
			Picture p(7 + i, 5);
			for (int y = 0; y < p.height; y++)
				for (int x = 0; x < p.width; x++)
					p.at(x, y) = c.values[(x * 5 + y * 3 + i) % c.values.size()];
			font.glyphs[i] = {c.codec, p};
		}
		b.t.dir.writeFile("packed.nut", KlermTest::nutFont(font));
		Klerm::NutRenderer nut(b.e, "packed.nut");
		EXPECT_EQ(c.bits, nut.bitsPerPixel()) << c.what;
		for (int i = 0; i < 3; i++) {
			const Picture &p = font.glyphs[i].picture;
			const byte *pixels = nut.unpackGlyph(i);
			int wrong = 0;
			for (int y = 0; y < p.height; y++)
				for (int x = 0; x < p.width; x++)
					wrong += pixels[y * p.width + x] != p.at(x, y);
			EXPECT_EQ(0, wrong) << c.what << " glyph " << i;
			// The action sequences' frames leave out 0 and 231 as well.
			std::vector<byte> screen(320 * 200, kPaper);
			nut.drawFrame(screen.data(), i, 310 + i, 197);
			wrong = 0;
			for (int y = 0; y < 3; y++)
				for (int x = 0; x < p.width && x + 310 + i < 320; x++) {
					const byte v = p.at(x, y);
					const byte want = (v == 0 || v == 231) ? kPaper : v;
					wrong += screen[(197 + y) * 320 + 310 + i + x] != want;
				}
			EXPECT_EQ(0, wrong) << c.what << " frame " << i;
		}
	}
}

TEST(KlermNutFont, FontsThatCannotBeReadStopTheGame) {
	NutBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const std::vector<byte> good = KlermTest::nutFont(b.font);
	auto patched = [&](size_t at, std::vector<byte> bytes) {
		std::vector<byte> f = good;
		for (size_t i = 0; i < bytes.size(); i++)
			f[at + i] = bytes[i];
		return f;
	};
	// Two glyphs of the largest sides: their sizes overflow 32 bits.
	auto hugeGlyphs = [] {
		KlermTest::NutFont two;
		two.glyphs.assign(2, {21, ring(6, 7, 0)});
		std::vector<byte> f = KlermTest::nutFont(two);
		const char fobj[] = "FOBJ";
		for (auto at = f.begin(); (at = std::search(at, f.end(), fobj, fobj + 4)) != f.end(); at += 4)
			std::fill(at + 8 + 6, at + 8 + 10, 0xFF);
		return f;
	};
	// The first frame's FOBJ codec sits 8 + 8 + 18 + 16 bytes in.
	const size_t firstCodec = 8 + 8 + 10 + 16;
	struct Case {
		const char *what;
		std::vector<byte> file;
		const char *message;
	};
	const Case cases[] = {
		{"no ANIM", patched(0, {'X'}), "there is no ANIM chunk in font header"},
		{"no AHDR", patched(8, {'X'}), "there is no AHDR chunk in font header"},
		{"too many characters", patched(8 + 8 + 2, {0x01, 0x01}), "Assertion failed _numChars <= ARRAYSIZE\\(_chars\\)"},
		{"more characters than frames", patched(8 + 8 + 2, {0xFF, 0x00}), "there is no FRME chunk 128"},
		{"a frame without FOBJ", patched(8 + 8 + 10 + 8, {'X'}), "there is no FOBJ chunk in FRME chunk 0"},
		{"an unknown codec", patched(firstCodec, {7, 0}), "unknown codec: 7"},
		{"a length past the file", patched(4, {0x7F}), "run past its end"},
		{"glyphs past 32-bit offsets", hugeGlyphs(), "glyphs of 8589672450 pixels are too large for one font"},
	};
	for (const Case &c : cases) {
		b.t.dir.writeFile("bad.nut", c.file);
		EXPECT_EXIT(Klerm::NutRenderer(b.e, "bad.nut"), testing::ExitedWithCode(1), c.message) << c.what;
	}
	EXPECT_EXIT(Klerm::NutRenderer(b.e, "none.nut"), testing::ExitedWithCode(1), "Can't open font file: none.nut");
}

TEST(KlermCharsetNut, CharsetNumbersAreFontFilesPrintedAtTheCursor) {
	NutBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	Klerm::CharsetRendererNut r(b.e);
	EXPECT_EXIT(r.getFontHeight(), testing::ExitedWithCode(1), "Assertion failed _current");
	r.setCurID(0);
	EXPECT_EQ(11, r.getFontHeight());
	EXPECT_EQ(7, r.getCharHeight('A'));
	EXPECT_EQ(6, r.getCharWidth('A'));
	r.setCurID(3);
	EXPECT_EQ(9, r.getFontHeight());
	// A font is read once: its file may go.
	b.t.dir.writeFile("font0.nut", std::vector<byte>(4, 0));
	r.setCurID(0);
	EXPECT_EQ(11, r.getFontHeight());

	r.setColor(9);
	r._left = 40;
	r._top = 20;
	r._firstChar = true;
	for (char ch : std::string("A@C"))
		r.printChar((byte)ch, true);
	EXPECT_EQ(40 + 6 + 9, r._left);
	EXPECT_EQ(9, b.at(40, 20));
	EXPECT_EQ(kPaper, b.at(41, 21));
	EXPECT_EQ(5, b.at(43, 21));
	EXPECT_EQ(9, b.at(46, 20));
	const Common::Rect bounds = r._textBounds;
	EXPECT_EQ(std::vector<int>({40, 20, 55, 27}), std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}));
	EXPECT_FALSE(r._hasMask);
	// Into the text surface: the mask is noted for the main screen.
	r._left = 100;
	r._top = kMainTop + 30;
	r.printChar('A', false);
	EXPECT_TRUE(r._hasMask);
	EXPECT_EQ(Klerm::kMainVirtScreen, r._textScreenNumber);
	EXPECT_EQ(9, *(const byte *)b.e->_textSurface.getBasePtr(100, kMainTop + 30 - b.e->_screenTop));

	struct Case {
		const char *what;
		int id;
		uint32 features;
		int number;
	};
	const Case refused[] = {
		{"a sixth font", Klerm::GID_CMI, 0, 5},
		{"the fifth font of the comi demo", Klerm::GID_CMI, Klerm::GF_DEMO, 4},
	};
	for (const Case &c : refused) {
		b.e->_game.id = c.id;
		b.e->_game.features |= c.features;
		Klerm::CharsetRendererNut n(b.e);
		EXPECT_EXIT(n.setCurID(c.number), testing::ExitedWithCode(1), "Assertion failed id < numFonts") << c.what;
	}
}

} // End of anonymous namespace

namespace {

// The fonts of the action sequences hold interface pictures as well as
// letters: a glyph wider or taller than 256 pixels is loaded and measured
// like any other. (Run apart: a font refused stops the game.)
TEST(KlermNutFontDeathTest, AGlyphLargerThan256PixelsIsLoaded) {
	NutBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	KlermTest::NutFont font;
	font.glyphs.resize(2);
	font.glyphs[0] = {21, ring(300, 3, 0)};
	font.glyphs[1] = {1, ring(4, 270, 0)};
	b.t.dir.writeFile("wide.nut", KlermTest::nutFont(font));
	EXPECT_EXIT(
	    {
		    bool measured;
		    {
			    Klerm::NutRenderer wide(b.e, "wide.nut");
			    measured = wide.getCharWidth(0) == 300 && wide.getCharHeight(0) == 3 && wide.getCharHeight(1) == 270;
		    }
		    exit(measured ? 0 : 2);
	    },
	    testing::ExitedWithCode(0), "");
}

} // End of anonymous namespace
