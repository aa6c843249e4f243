// The charset renderers of versions 0 to 2 and of the NES, on a room of a
// version-5 game: the built-in 8 x 8 fonts of each language, and the NES
// text drawn from pattern-table tiles through the character map.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/text_room.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const int kMainTop = TextRoom::kMainTop;
const byte kPaper = TextRoom::kPaper;

struct RoomBench : TextRoom {
	RoomBench() : TextRoom([](KlermTarget &, KlermTest::Game &game) { game.numCostumes = 80; }) {}
};

// A character as 8 x 8 pixels drawn in colour 1 on 0.
std::vector<byte> drawn(Klerm::CharsetRenderer &r, int chr) {
	std::vector<byte> pixels(64, 0);
	r.setColor(1);
	r.drawChar(chr, pixels.data(), 8, 8, 8);
	return pixels;
}

TEST(KlermCharsetV2, EachLanguageHasItsNationalLettersInPlaceOfTheirSigns) {
	RoomBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	const std::set<int> germanic = {36, 37, 39, 61, 91, 92, 93, 123, 124, 125, 126};
	std::set<int> romance = germanic;
	romance.insert({60, 62, 95});
	struct Case {
		const char *what;
		int language;
		std::set<int> national;
	};
	const Case cases[] = {
		{"German", Common::DE_DEU, germanic},
		{"Spanish", Common::ES_ESP, germanic},
		{"French", Common::FR_FRA, romance},
		{"Italian", Common::IT_ITA, romance},
		{"any other language", Common::SE_SWE, {}},
	};
	Klerm::CharsetRendererV2 english(b.e, Common::EN_ANY);
	for (int c = 33; c < 127; c++) {
		const std::vector<byte> p = drawn(english, c);
		EXPECT_NE(0, std::count(p.begin(), p.end(), 1)) << "English " << c << " is blank";
	}
	for (const Case &c : cases) {
		Klerm::CharsetRendererV2 r(b.e, c.language);
		std::set<int> differs;
		for (int chr = 0; chr < 128; chr++) {
			const std::vector<byte> p = drawn(r, chr);
			if (p != drawn(english, chr))
				differs.insert(chr);
			if (c.national.count(chr)) {
				EXPECT_NE(0, std::count(p.begin(), p.end(), 1)) << c.what << " " << chr << " is blank";
			}
		}
		EXPECT_EQ(c.national, differs) << c.what;
		EXPECT_EQ(8, r.getFontHeight()) << c.what;
		EXPECT_EQ(8, r.getCharWidth('i')) << c.what;
	}
	// The German and Spanish fonts do not share their letters.
	Klerm::CharsetRendererV2 german(b.e, Common::DE_DEU), spanish(b.e, Common::ES_ESP);
	EXPECT_NE(drawn(german, 123), drawn(spanish, 123));
}

TEST(KlermCharsetV2, PrintingDrawsTheFontsCellsAtTheCursor) {
	RoomBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	Klerm::CharsetRendererV2 r(b.e, Common::EN_ANY);
	// One charset number for the range check, as the oldest indexes have.
	b.e->_numCharsets = 1;
	r.setCurID(5);
	EXPECT_EQ(0, r.getCurID());
	r.setColor(7);
	r._left = 40;
	r._top = kMainTop + 10;
	r._right = 319;
	r._firstChar = true;
	for (char ch : std::string("H@i"))
		r.printChar((byte)ch, true);
	EXPECT_EQ(56, r._left);
	const std::vector<byte> h = drawn(r, 'H'), i = drawn(r, 'i');
	r.setColor(7);
	int wrong = 0;
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 16; x++) {
			const std::vector<byte> &cell = x < 8 ? h : i;
			wrong += b.at(40 + x, 10 + y) != (cell[y * 8 + x % 8] ? 7 : kPaper);
		}
	EXPECT_EQ(0, wrong);
	EXPECT_EQ(1 + 16, r.getStringWidth(0, (const byte *)"H@i"));
	const Common::Rect bounds = r._textBounds;
	EXPECT_EQ(std::vector<int>({40, kMainTop + 10, 56, kMainTop + 18}),
	          std::vector<int>({bounds.left, bounds.top, bounds.right, bounds.bottom}));
}

// Tile 5 is a frame of value 1 around a block of value 3, tile 6 all value
// 2; "A" maps to tile 5, "B" to 6.
struct NESBench : RoomBench {
	std::unique_ptr<Klerm::CharsetRendererNES> r;

	NESBench() {
		if (!e)
			return;
		byte *tile = e->_nesTiles[1] + 5 * 16;
		for (int y = 0; y < 8; y++) {
			const bool edge = y == 0 || y == 7;
			tile[y] = edge ? 0xFF : 0x81;    // plane 0
			tile[8 + y] = edge ? 0x00 : 0x3C; // plane 1: the middle of rows 1-6
			if (!edge)
				tile[y] |= 0x3C;
			e->_nesTiles[1][6 * 16 + 8 + y] = 0xFF;
		}
		for (int i = 0; i < 16; i++)
			e->_nesPalette[0][i] = (byte)(0x40 + i);
		std::vector<byte> map = {0, 0};
		map.resize(2 + 'B' - 32 + 1, 0);
		map[2 + 'A' - 32] = 5;
		map[2 + 'B' - 32] = 6;
		byte *res = e->_res->createResource(Klerm::rtCostume, 77, (uint32)map.size());
		memcpy(res, map.data(), map.size());
		r.reset(new Klerm::CharsetRendererNES(e));
	}
};

TEST(KlermCharsetNES, CharactersAreTilesInTheTextPalette) {
	NESBench b;
	ASSERT_TRUE(b.e) << b.t.lastError();
	struct Case {
		const char *what;
		byte color;
		int palette;
	};
	const Case cases[] = {
		{"a text colour", 5, 12},
		{"colour 0", 0, 8},
	};
	for (const Case &c : cases) {
		b.r->setColor(c.color);
		b.r->_left = 40;
		b.r->_top = kMainTop + 20;
		b.r->_right = 255;
		b.r->_firstChar = true;
		b.r->printChar('A', true);
		b.r->printChar('B', true);
		EXPECT_EQ(56, b.r->_left) << c.what;
		int wrong = 0;
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 16; x++) {
				int value;
				if (x >= 8)
					value = 2;
				else if (y == 0 || y == 7 || x == 0 || x == 7)
					value = 1;
				else
					value = (x >= 2 && x <= 5) ? 3 : 0;
				wrong += b.at(40 + x, 20 + y) != 0x40 + c.palette + value;
			}
		EXPECT_EQ(0, wrong) << c.what;
	}
	EXPECT_EQ(8, b.r->getFontHeight());
	EXPECT_EQ(8, b.r->getCharWidth('A'));

	// A cursor on row 0 writes on row 16; "@" and characters the map does
	// not hold draw nothing.
	b.r->setColor(5);
	b.r->_left = 100;
	b.r->_top = 0;
	b.r->printChar('A', true);
	EXPECT_EQ(16, b.r->_top);
	EXPECT_EQ(0x40 + 12 + 1, b.at(100, 0));
	b.r->_left = 120;
	b.r->printChar('@', true);
	EXPECT_EQ(120, b.r->_left);
	b.r->printChar('Z', true);
	b.r->printChar(7, true);
	EXPECT_EQ(kPaper, b.at(120, 3));
	EXPECT_EQ(136, b.r->_left);

	// drawChar leaves the cursor where it is.
	std::vector<byte> cell(64, 0);
	b.r->drawChar('B', cell.data(), 8, 8, 8);
	EXPECT_EQ(std::vector<byte>(64, 0x40 + 12 + 2), cell);
	EXPECT_EQ(136, b.r->_left);
}

} // End of anonymous namespace
