// What the charset renderers share beyond one font: double-byte characters
// of the Japanese, Korean and Chinese releases in the classic and version-3
// renderers, text drawn through the background buffer, and the text codes
// that measuring and line breaking read in each version.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/text_room.h"

#include <stdlib.h>
#include <string.h>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kMainTop = TextRoom::kMainTop;
const byte kPaper = TextRoom::kPaper;
// Glyph 0 of the Korean font is the character 0xB0, 0xA1.
const int kTwoByteChar = 0xB0 + 256 * 0xA1;
const int kTwoByteWidth = 10, kTwoByteHeight = 9;

bool twoBytePixel(int x, int y) {
	return (x + 2 * y) % 3 == 0;
}

// Charset 1 has "A", "B" and "T" (6 wide) in a room of a game that has a
// Korean font of one 10 x 9 glyph.
struct CodesRoom : TextRoom {
	CodesRoom()
	    : TextRoom([](KlermTarget &, KlermTest::Game &game) { game.charsets.push_back(KlermTest::simpleFont("ABT")); }) {
		if (!e)
			return;
		e->_language = Common::KO_KOR;
		e->_cjkMode = true;
		e->_cjkCharWidth = kTwoByteWidth;
		e->_cjkCharHeight = kTwoByteHeight;
		const int rowBytes = (kTwoByteWidth + 7) / 8;
		e->_cjkFontData = (byte *)calloc(rowBytes * kTwoByteHeight, 1);
		e->_cjkGlyphCount = 1;
		for (int y = 0; y < kTwoByteHeight; y++)
			for (int x = 0; x < kTwoByteWidth; x++)
				if (twoBytePixel(x, y))
					e->_cjkFontData[y * rowBytes + x / 8] |= 0x80 >> (x % 8);
	}
	void clear() {
		for (int y = 0; y < vs->h; y++)
			memset(vs->getPixels(0, y), kPaper, vs->w);
	}
};

// The two-byte glyph at (left, row) in the colour with the common shadow.
int wrongTwoBytePixels(const TextRoom &room, int left, int row, byte color) {
	int wrong = 0;
	for (int y = 0; y <= kTwoByteHeight; y++)
		for (int x = 0; x <= kTwoByteWidth; x++) {
			auto set = [](int gx, int gy) {
				return gx >= 0 && gy >= 0 && gx < kTwoByteWidth && gy < kTwoByteHeight && twoBytePixel(gx, gy);
			};
			int want = kPaper;
			if (set(x - 1, y) || set(x, y - 1) || set(x - 1, y - 1))
				want = 0;
			if (set(x, y))
				want = color;
			wrong += room.at(left + x, row + y) != want;
		}
	return wrong;
}

TEST(KlermCharsetCodes, DoubleByteCharactersPrintWholeWithTheirShadowInBothRenderers) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	struct Case {
		const char *what;
		bool classic;
	};
	const Case cases[] = {{"classic", true}, {"version 3", false}};
	for (const Case &c : cases) {
		std::unique_ptr<Klerm::CharsetRenderer> r;
		if (c.classic) {
			r.reset(new Klerm::CharsetRendererClassic(b.e));
			r->setCurID(1);
		} else {
			// The version-3 renderer's own shadow comes with the colour's
			// high bits in the 16-colour games.
			b.e->_game.features |= Klerm::GF_16COLOR;
			r.reset(new Klerm::CharsetRendererV3(b.e));
			std::vector<byte> v3 = KlermTest::v3CharsetResource(KlermTest::simpleFont("ABT"));
			byte *res = b.e->_res->createResource(Klerm::rtCharset, 2, (uint32)v3.size());
			memcpy(res, v3.data(), v3.size());
			r->setCurID(2);
		}
		b.clear();
		r->setColor(c.classic ? 7 : 0x17);
		r->_left = 40;
		r->_top = kMainTop + 20;
		r->_right = 319;
		r->_firstChar = true;
		r->printChar(kTwoByteChar, true);
		EXPECT_EQ(40 + kTwoByteWidth, r->_left) << c.what;
		EXPECT_EQ(0, wrongTwoBytePixels(b, 40, 20, 7)) << c.what;
		const Common::Rect bounds = r->_textBounds;
		EXPECT_EQ(std::vector<int>({40, kMainTop + 20, 40 + kTwoByteWidth + 1, kMainTop + 20 + kTwoByteHeight + 1}),
		          std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}))
		    << c.what;
		// Either byte alone measures half the character; a text measures
		// the pair once.
		EXPECT_EQ(kTwoByteWidth / 2, r->getCharWidth(0xB0)) << c.what;
		EXPECT_EQ(1 + 6 + kTwoByteWidth + 6, r->getStringWidth(0, (const byte *)"A\xB0\xA1" "B")) << c.what;
		EXPECT_EQ(kTwoByteHeight + 1, r->getFontHeight()) << c.what;
		// A character the font lacks draws nothing.
		b.clear();
		r->printChar(0xB1 + 256 * 0xA1, true);
		EXPECT_EQ(kPaper, b.at(40 + kTwoByteWidth, 20)) << c.what;
	}
}

TEST(KlermCharsetCodes, TextDrawnThroughTheBackgroundReachesBothBuffers) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	b.e->_cjkMode = false;
	Klerm::CharsetRendererClassic r(b.e);
	r.setCurID(1);
	r.setColor(7);
	ASSERT_TRUE(b.vs->hasTwoBuffers);
	for (int y = 0; y < b.vs->h; y++)
		memset(b.vs->getBackPixels(0, y), 0x33, b.vs->w);
	r._left = 60;
	r._top = kMainTop + 30;
	r._right = 319;
	r._drawToBackground = true;
	r.printChar('A', true);
	const KlermTest::Picture a = KlermTest::simpleFont("A").glyphs['A'].picture;
	int wrong = 0;
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 6; x++) {
			const byte want = y < a.height && a.at(x, y) ? 7 : 0x33;
			wrong += *b.vs->getBackPixels(60 + x, 30 + y) != want;
			// The screen gets the whole block, background included.
			wrong += b.at(60 + x, 30 + y) != (y < a.height ? want : kPaper);
		}
	EXPECT_EQ(0, wrong);
	r._left = 80;
	EXPECT_EXIT(r.printChar('A', false), testing::ExitedWithCode(1), "please report");
}

TEST(KlermCharsetCodes, EachVersionMeasuresItsOwnTextCodes) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	b.e->_cjkMode = false;
	Klerm::CharsetRendererClassic r(b.e);
	r.setCurID(1);
	struct Case {
		const char *what;
		int version, heversion;
		std::string text;
		int width;
	};
	const Case cases[] = {
		{"254 is an escape up to version 6", 5, 0, "A\xFE\x03" "B", 1 + 6},
		{"254 is a character from version 7", 7, 0, "A\xFE\x03" "B", 1 + 6 + 6},
		{"255 ends at code 3 in every version", 7, 0, "A\xFF\x03" "B", 1 + 6},
		{"a mark is skipped below HE 72", 6, 71, "A@Tx@B", 1 + 6 + 6 + 6},
		{"HE 72 skips a T code's text", 6, 72, "A@Tx@B", 1 + 6 + 6},
		{"HE 72 ends at a w code", 6, 72, "A@wB", 1 + 6},
		{"HE 72 measures other codes' letter", 6, 72, "A@AB", 1 + 6 + 6 + 6},
		{"HE 80 codes start with 127", 6, 80, "A\x7FTx\x7F" "B", 1 + 6 + 6},
		{"HE 80 measures the mark", 6, 80, "A@B", 1 + 6 + 6},
		{"a colour's argument is skipped, its zero too", 5, 0, std::string("A\xFF\x0C\x07\x00" "B", 6), 1 + 6 + 6},
		{"version 8 arguments are four bytes", 8, 0, std::string("A\xFF\x0C\x07\x00\x00\x00" "B", 8), 1 + 6 + 6},
	};
	const Klerm::GameSettings game = b.e->_game;
	for (const Case &c : cases) {
		b.e->_game.version = (byte)c.version;
		b.e->_game.heversion = (byte)c.heversion;
		EXPECT_EQ(c.width, r.getStringWidth(0, (const byte *)c.text.c_str())) << c.what;
	}
	// Line breaks: an HE new-line code starts the count again, so the line
	// after it still fits.
	b.e->_game.heversion = 72;
	std::string text = "AB AB@nAB AB";
	r.insertLineBreaks(0, (byte *)&text[0], 0, 30);
	EXPECT_EQ("AB AB@nAB AB", text);
	b.e->_game = game;
	text = "AB AB AB AB";
	r.insertLineBreaks(0, (byte *)&text[0], 0, 30);
	EXPECT_EQ("AB AB\rAB AB", text);
	// A colour change keeps the line measured on.
	text = std::string("AB\xFF\x0C\x07\x00 AB AB AB", 15);
	r.insertLineBreaks(0, (byte *)&text[0], 0, 30);
	EXPECT_EQ(std::string("AB\xFF\x0C\x07\x00 AB\rAB AB", 15), text);
}

// drawString reads the arguments of its escapes whole: a zero among them
// is no end of the line.
TEST(KlermCharsetCodes, ALineDrawnAtOnceSkipsItsEscapesArgumentsZerosToo) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	b.e->_cjkMode = false;
	Klerm::TextSlot &slot = b.e->_textSlots[1];
	struct Case {
		const char *what;
		std::string message;
		int right;
	};
	const Case cases[] = {
		{"plain", "AB", 10 + 12},
		{"a colour of one byte", std::string("A\xFF\x0C\x07\x00" "B", 6), 10 + 12},
		{"a charset change", std::string("A\xFF\x0E\x01\x00" "B", 6), 10 + 12},
		{"a debug note of zeros", std::string("A\xFF\x0D\x00\x00" "B", 6), 10 + 12},
		{"trailing spaces after a colour", std::string("A\xFF\x0C\x07\x00" "B  ", 8), 10 + 12},
	};
	for (const Case &c : cases) {
		slot.xpos = 10;
		slot.ypos = 20;
		slot.right = 319;
		slot.center = false;
		slot.color = 5;
		slot.charset = 1;
		std::string msg = c.message;
		msg.push_back('\0');
		b.e->drawString(1, (const byte *)msg.data());
		EXPECT_EQ(c.right, slot.xpos) << c.what;
	}
	// Centred, each line is centred on its own width: "ABTABT" measures 37,
	// "AB" after the new line 13.
	slot.xpos = 160;
	slot.center = true;
	b.e->drawString(1, (const byte *)"ABTABT\xFF\x01" "AB");
	EXPECT_EQ(160 - 18, b.e->_charsetRenderer->_textBounds.left);
	EXPECT_EQ(160 - 6 + 12, b.e->_charsetRenderer->_left);
	slot.center = false;

	// Printing goes to slots 0 to 3 only: a higher one draws nothing.
	b.clear();
	slot.xpos = 10;
	b.e->printString(4, (const byte *)"AB");
	int drawn = 0;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 60; x++)
			drawn += b.at(x, y) != kPaper;
	EXPECT_EQ(0, drawn);
	b.e->printString(1, (const byte *)"AB");
	EXPECT_EQ(10 + 12, slot.xpos);
}

// Printing takes the charset's first four colours again only from version
// 5; the older classic games keep the colour map as it stands.
TEST(KlermCharsetCodes, TalkTextTakesTheCharsetsColoursAgainFromVersion5) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	b.e->_cjkMode = false;
	const Klerm::GameSettings game = b.e->_game;
	for (int version : {3, 5}) {
		b.e->_game.version = (byte)version;
		b.e->_textSlots[0].charset = 1;
		b.e->_textSlots[0].overhead = false;
		b.e->_charsetData[1][2] = 44;
		b.e->_charsetColorMap[2] = 99;
		b.e->_printActor = 255;
		const byte msg[] = {'A', 0};
		b.e->actorTalk(msg);
		EXPECT_EQ(version >= 5 ? 44 : 99, b.e->_charsetColorMap[2]) << "version " << version;
		b.e->stopTalk();
	}
	b.e->_game = game;
}

// A charset that can be had keeps the colours the scripts gave it: making
// it current does not load it again.
TEST(KlermCharsetCodes, MakingACharsetCurrentKeepsTheColoursTheScriptsGaveIt) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	ASSERT_TRUE(b.e->getResourceAddress(Klerm::rtCharset, 1));
	b.e->_charsetData[1][3] = 77;
	b.e->initCharset(1);
	EXPECT_EQ(77, b.e->_charsetColorMap[3]);
	EXPECT_EQ(1, b.e->_textSlots[0]._default.charset);
	EXPECT_EQ(1, b.e->_textSlots[1]._default.charset);
}

// The classic renderer: a character it cannot place is skipped with the
// cursor moved on, one without a glyph is not there at all; it measures
// from a width of 1, never breaks a word, finds the version 4 font 17
// bytes in and refuses to print in charset 0, which it can still select.
TEST(KlermCharsetCodes, TheClassicRendererSkipsWhatItCannotPlaceAndRefusesCharset0) {
	CodesRoom b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	b.e->_cjkMode = false;
	const byte *res = b.e->getResourceAddress(Klerm::rtCharset, 1);
	ASSERT_TRUE(res);
	const std::vector<byte> data(res, res + b.e->getResourceSize(Klerm::rtCharset, 1));
	Klerm::CharsetRendererClassic r(b.e);
	r.setCurID(1);
	r.setColor(7);
	struct Case {
		const char *what;
		int left, chr, leftAfter;
		bool drawn;
	};
	const Case cases[] = {
		{"a glyph that fits", 10, 'A', 16, true},
		{"a glyph that ends at the margin", 35, 'A', 41, true},
		{"a glyph that crosses the margin", 36, 'A', 42, false},
		{"a glyph that starts left of column 0", -3, 'A', 3, false},
		{"a character without a glyph", 10, 'C', 10, false},
		{"the mark", 10, '@', 10, false},
	};
	for (const Case &c : cases) {
		b.clear();
		r._top = kMainTop + 10;
		r._right = 40;
		r._left = c.left;
		r._firstChar = true;
		r.printChar(c.chr, true);
		EXPECT_EQ(c.leftAfter, r._left) << c.what;
		int drawn = 0;
		for (int y = 0; y < 30; y++)
			for (int x = 0; x < 60; x++)
				drawn += b.at(x, y) != kPaper;
		EXPECT_EQ(c.drawn, drawn > 0) << c.what;
	}

	EXPECT_EQ(1, r.getStringWidth(0, (const byte *)""));
	EXPECT_EQ(7, r.getStringWidth(0, (const byte *)"A"));
	std::string word = "ABABABABAB";
	r.insertLineBreaks(0, (byte *)&word[0], 0, 20);
	EXPECT_EQ("ABABABABAB", word);

	// Version 4 keeps 12 bytes less before the font header.
	std::vector<byte> v4(data.begin(), data.begin() + 17);
	v4.insert(v4.end(), data.begin() + 29, data.end());
	memcpy(b.e->_res->createResource(Klerm::rtCharset, 2, (uint32)v4.size()), v4.data(), v4.size());
	const Klerm::GameSettings game = b.e->_game;
	b.e->_game.version = 4;
	r.setCurID(2);
	EXPECT_EQ(6, r.getCharWidth('A'));
	b.e->_game = game;

	memcpy(b.e->_res->createResource(Klerm::rtCharset, 0, (uint32)data.size()), data.data(), data.size());
	r.setCurID(0);
	EXPECT_EQ(0, r.getCurID());
	r._left = 10;
	EXPECT_EXIT(r.printChar('A', true), testing::ExitedWithCode(1), "charset 0 is out of bounds \\(1,");
}

} // End of anonymous namespace
