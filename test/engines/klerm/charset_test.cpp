// The version-3 charset renderer on a room of a version-5 game: its 8 x 8
// glyphs with their own advances, the two kinds of shadow, and what it
// refuses to draw.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/gfx.h"
#include "test/engines/klerm/klerm_target.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

using KlermTest::Picture;

const int kFontNumber = 2;
const int kMainTop = 16;
const byte kPaper = 0xEE;

// "A": a 5-pixel-wide glyph that advances 6; "B": a full 8 x 8 block that
// advances 9.
KlermTest::Charset v3Font() {
	KlermTest::Charset c;
	c.numChars = 128;
	c.height = 8;
	Picture a(6, 8);
	for (int y = 0; y < 7; y++)
		for (int x = 0; x < 5; x++)
			a.at(x, y) = (x + y) % 2;
	Picture b(9, 8);
	for (byte &p : b.pixels)
		p = 1;
	c.glyphs['A'] = {a};
	c.glyphs['B'] = {b};
	return c;
}

struct V3Bench {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Klerm::CharsetRendererV3 *r = nullptr;
	Klerm::VirtScreen *vs = nullptr;
	KlermTest::Charset font = v3Font();

	V3Bench() {
		KlermTest::Assembler boot;
		boot.loadRoom(1).breakHere();
		t.write(KlermTarget::roomGame(KlermTest::pictureRoom(1, Picture(320, 128)), boot));
		e = t.start();
		if (!e)
			return;
		e->runBootscript();
		std::vector<byte> data = KlermTest::v3CharsetResource(font);
		byte *res = e->_res->createResource(Klerm::rtCharset, kFontNumber, (uint32)data.size());
		memcpy(res, data.data(), data.size());
		r = new Klerm::CharsetRendererV3(e);
		r->setCurID(kFontNumber);
		vs = &e->_virtScreens[Klerm::kMainVirtScreen];
	}
	~V3Bench() { delete r; }

	void clear() {
		for (int y = 0; y < vs->h; y++)
			memset(vs->getPixels(0, y), kPaper, vs->w);
	}
	byte at(int x, int y) const { return *vs->getPixels(x, y); }
	// Prints text at (left, row of the main screen) straight into it.
	void print(const std::string &text, int left, int row) {
		r->_left = left;
		r->_top = kMainTop + row;
		r->_right = 319;
		r->_firstChar = true;
		for (char ch : text)
			r->printChar((byte)ch, true);
	}
};

TEST(KlermCharsetV3, GlyphsAdvanceByTheirOwnWidthsAndCastTheirShadows) {
	V3Bench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const Picture &a = b.font.glyphs['A'].picture;
	struct Case {
		const char *what;
		uint32 features;
		int platform;
		byte color;
		byte ink;                 // the colour drawn
		int shadow;               // -1: none
		bool belowRight;          // the common shadow fills the corner too
	};
	const Case cases[] = {
		{"plain", 0, Common::kPlatformPC, 7, 7, -1, false},
		{"16 colours with a shadow", Klerm::GF_16COLOR, Common::kPlatformPC, 0x1C, 12, 0, true},
		{"16 colours without", Klerm::GF_16COLOR, Common::kPlatformPC, 0x0C, 12, -1, false},
		{"FM-TOWNS shadow", Klerm::GF_16COLOR, Common::kPlatformFMTowns, 0x1C, 12, 8, false},
		{"old 256 colours", Klerm::GF_OLD256, Common::kPlatformPC, 0x85, 5, 0, true},
	};
	const Klerm::GameSettings game = b.e->_game;
	for (const Case &c : cases) {
		b.e->_game.features = game.features | c.features;
		b.e->_game.platform = c.platform;
		b.r->setColor(c.color);
		b.clear();
		b.print("A", 40, 20);
		b.e->_game = game;
		int wrong = 0;
		for (int y = 0; y < 9; y++) {
			for (int x = 0; x < 7; x++) {
				const bool set = x < a.width && y < a.height && a.at(x, y);
				const bool left = x > 0 && x - 1 < a.width && y < a.height && a.at(x - 1, y);
				const bool above = y > 0 && x < a.width && a.at(x, y - 1);
				const bool corner = x > 0 && y > 0 && a.at(x - 1, y - 1);
				int want = kPaper;
				if (c.shadow >= 0 && (left || above || (c.belowRight && corner)))
					want = c.shadow;
				if (set)
					want = c.ink;
				wrong += b.at(40 + x, 20 + y) != want;
			}
		}
		EXPECT_EQ(0, wrong) << c.what;
		EXPECT_EQ(46, b.r->_left) << c.what;
	}

	b.r->setColor(7);
	b.clear();
	b.print("A@B", 40, 20);
	// "@" is never drawn and does not move on; "B" shows only 8 of its 9
	// columns and advances 9.
	EXPECT_EQ(46 + 9, b.r->_left);
	EXPECT_EQ(7, b.at(46 + 7, 20));
	EXPECT_EQ(kPaper, b.at(46 + 8, 20));
	const Common::Rect bounds = b.r->_textBounds;
	EXPECT_EQ(std::vector<int>({40, kMainTop + 20, 55, kMainTop + 28}),
	          std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}));
	EXPECT_EQ(1 + 6 + 9, b.r->getStringWidth(0, (const byte *)"A@B"));
	// A glyph that starts more than a column past the margin is not drawn,
	// and the cursor stays.
	b.clear();
	b.r->_left = 100;
	b.r->_right = 98;
	b.r->printChar('B', true);
	EXPECT_EQ(100, b.r->_left);
	EXPECT_EQ(kPaper, b.at(100, 20));
	// The last columns of the screen clip the glyph.
	b.print("B", 316, 20);
	EXPECT_EQ(7, b.at(319, 20));
	EXPECT_EQ(kPaper, b.at(0, 21));
}

TEST(KlermCharsetV3, ACharsetNumberPastTheRowsOfCharsetColoursIsRefused) {
	V3Bench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	// The index may count more charsets than there are rows of colours for
	// them; such a number is a clear error, not a read past the rows.
	b.e->_numCharsets = 40;
	EXPECT_EXIT(b.r->setCurID(23), testing::ExitedWithCode(1), "charset 23 is out of bounds \\(0,22\\)");
}

} // End of anonymous namespace
