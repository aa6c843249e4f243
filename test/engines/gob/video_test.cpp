// Surfaces, drawing primitives, fonts, palettes, packed sprites and the
// screen copy of the version-1 video component.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/init.h"
#include "engines/gob/sprite_output.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "graphics/surface.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"
#include "test/support/virtual_slot.h"

#include <string.h>

#include <memory>

using GobFixture::Bytes;

namespace {

class GobVideoTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_NE(nullptr, _rig.engine); }

	Gob::Video &video() { return *_rig.engine->_video; }

	Gob::SurfaceDesc *surface(int16 w, int16 h) {
		_owned.emplace_back(new Gob::SurfaceDesc(0x13, w, h));
		return _owned.back().get();
	}

	static int countColor(const Gob::SurfaceDesc *s, byte color) {
		int n = 0;
		for (int i = 0; i < s->_width * s->_height; i++)
			n += s->_vidMem[i] == color;
		return n;
	}
	static byte at(const Gob::SurfaceDesc *s, int x, int y) { return s->_vidMem[y * s->_width + x]; }

	GobFixture::Rig _rig;
	std::vector<std::unique_ptr<Gob::SurfaceDesc>> _owned;
};

TEST_F(GobVideoTest, SurfacesAreAlignedAndTheScreenSurfaceIsThePrimaryOne) {
	std::unique_ptr<Gob::SurfaceDesc> aligned(video().createSurface(0x13, 13, 10, 0));
	EXPECT_EQ(16, aligned->_width);
	EXPECT_EQ(10, aligned->_height);
	std::unique_ptr<Gob::SurfaceDesc> exact(video().createSurface(0x13, 13, 10, Gob::Video::UNALIGNED_WIDTH));
	EXPECT_EQ(13, exact->_width);

	Gob::SurfaceDesc *screen = _rig.screen();
	screen->_vidMem[100] = 9;
	EXPECT_EQ(screen, video().createSurface(0x13, 320, 200, Gob::Video::SCREEN_SURFACE));
	EXPECT_EQ(0, screen->_vidMem[100]);
	EXPECT_DEATH(video().createSurface(0x13, 320, 199, Gob::Video::SCREEN_SURFACE), "width == _surfWidth");
	EXPECT_DEATH(video().createSurface(0x13, 8, 8, Gob::Video::DISABLE_SPR_ALLOC), "DISABLE_SPR_ALLOC");

	video().setVideoMode(-1);
	EXPECT_EQ(3, _rig.engine->_global->_recordedVideoMode);
	video().setVideoMode(0x13);
	EXPECT_EQ(0x13, _rig.engine->_global->_recordedVideoMode);
	EXPECT_DEATH(video().setVideoMode(0x12), "Video mode 0x12 is not supported!");
}

TEST_F(GobVideoTest, SurfaceChecksThatFailNameTheirConditionWithTheSourceOfTheCheck) {
	// Each refused request names the condition it broke and where it was
	// checked.
	EXPECT_DEATH(video().createSurface(0x13, 320, 199, Gob::Video::SCREEN_SURFACE),
	             "Assertion failed \\(width == _surfWidth\\) && \\(height == _surfHeight\\) "
	             "\\([^,]*video\\.cpp, [0-9]+\\)");
	EXPECT_DEATH(video().createSurface(0x13, 8, 8, Gob::Video::DISABLE_SPR_ALLOC),
	             "Assertion failed !\\(flags & DISABLE_SPR_ALLOC\\) \\([^,]*video\\.cpp, [0-9]+\\)");
	Gob::SurfaceDesc surface(0x13, 8, 8);
	EXPECT_DEATH(surface.borrowPixels(nullptr), "Assertion failed vidMem \\([^,]*video\\.cpp, [0-9]+\\)");
}

TEST_F(GobVideoTest, RectanglesLinesAndCirclesAreClippedToTheSurface) {
	Gob::SurfaceDesc *s = surface(320, 200);
	video().fillRect(s, 330, 5, 10, 7, 4);
	EXPECT_EQ(310 * 3, countColor(s, 4));
	EXPECT_EQ(4, at(s, 10, 5));
	EXPECT_EQ(4, at(s, 319, 7));
	video().fillRect(s, -5, -5, -1, 10, 5);
	EXPECT_EQ(0, countColor(s, 5));

	video().drawLine(s, 5, 5, 5, 5, 6);
	EXPECT_EQ(1, countColor(s, 6));
	video().drawLine(s, 0, 0, 400, 100, 7);
	EXPECT_EQ(320, countColor(s, 7));

	video().drawCircle(s, 50, 50, 0, 8);
	EXPECT_EQ(1, countColor(s, 8));
	video().drawCircle(s, 0, 0, 10, 9);
	EXPECT_GT(countColor(s, 9), 0);
	EXPECT_EQ(9, at(s, 10, 0));
	EXPECT_EQ(9, at(s, 0, 10));

	// Without clamping, the driver still keeps to the surface.
	video()._rangeClamp = false;
	video().fillRect(s, -3, 0, 400, 300, 10);
	EXPECT_EQ(0, countColor(s, 10));
}

// The points of every line are the ones the plain walk over all of its
// points plots, also where most of them lie off the surface: the driver
// walks only those whose major coordinate is on it.
void plotOnSurface(int x, int y, int color, void *data) {
	Gob::SurfaceDesc *s = (Gob::SurfaceDesc *)data;
	if (x >= 0 && y >= 0 && x < s->_width && y < s->_height)
		s->_vidMem[y * s->_width + x] = (byte)color;
}

TEST_F(GobVideoTest, LinesPlotThePointsOfTheWholeWalkOnTheSurface) {
	const struct {
		int16 x0, y0, x1, y1;
	} kLines[] = {
		{ 5, 5, 5, 5 },             // a point
		{ 400, 7, 400, 7 },         // a point off the surface
		{ 0, 0, 400, 100 },         // leaves at the right
		{ -30000, -20, 30000, 150 }, // across, from far off at both ends
		{ 30000, 150, -30000, -20 }, // the same backwards
		{ 12, -32768, 40, 32767 },  // steep, across
		{ 300, 32767, 20, -32768 }, // steep, backwards
		{ -500, 199, 10, 0 },       // shallow, rising, in at the bottom left
		{ 7, 3, 310, 190 },         // all on the surface
		{ -32768, -32768, 32767, 32767 }, // the diagonal of the whole range
		{ -40, -40, -1, 500 },      // left of the surface all along
		{ 319, 250, 319, -250 },    // along the last column
	};
	for (const auto &l : kLines) {
		Gob::SurfaceDesc *drawn = surface(320, 200), *walked = surface(320, 200);
		memset(drawn->_vidMem, 0, 320 * 200);
		memset(walked->_vidMem, 0, 320 * 200);
		video().drawLine(drawn, l.x0, l.y0, l.x1, l.y1, 7);
		Graphics::plotLine(l.x0, l.y0, l.x1, l.y1, 7, plotOnSurface, walked);
		EXPECT_EQ(0, memcmp(drawn->_vidMem, walked->_vidMem, 320 * 200))
		    << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
	}
}

TEST_F(GobVideoTest, SpritesAreClampedToBothSurfacesAndKeepTheirTransparency) {
	Gob::SurfaceDesc *src = surface(56, 40);
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 56; x++)
			src->_vidMem[y * 56 + x] = (byte)(x < 50 ? 1 + (x + y) % 200 : 250);
	Gob::SurfaceDesc *dst = surface(320, 200);
	video().drawSprite(src, dst, 0, 0, 49, 39, -10, 190, 0);
	EXPECT_EQ(at(src, 10, 0), at(dst, 0, 190));
	EXPECT_EQ(at(src, 49, 9), at(dst, 39, 199));
	EXPECT_EQ(0, at(dst, 40, 199));
	EXPECT_EQ(40 * 10, 320 * 200 - countColor(dst, 0));

	Gob::SurfaceDesc *holes = surface(8, 1);
	holes->_vidMem[0] = 3;
	Gob::SurfaceDesc *under = surface(8, 1);
	memset(under->_vidMem, 7, 8);
	video().drawSprite(holes, under, 0, 0, 7, 0, 0, 0, 1);
	EXPECT_EQ(3, at(under, 0, 0));
	EXPECT_EQ(7, at(under, 1, 0));
}

TEST_F(GobVideoTest, OnlyTheLowByteOfASpriteCopysTransparencyReachesThePixelLayer) {
	// The pixel layer takes its flags as bytes, as it does for letters and
	// packed sprites: a transparency word whose low byte is 0 copies the
	// holes too.
	Gob::SurfaceDesc *holes = surface(8, 1);
	holes->_vidMem[0] = 3;
	const struct {
		int16 transparency;
		byte hole; // what the pixel under a hole of the sprite becomes
	} cases[] = { { 1, 7 }, { 0x101, 7 }, { 0x180, 7 }, { 0x100, 0 }, { 0x200, 0 }, { -256, 0 } };
	for (const auto &c : cases) {
		for (int through = 0; through < 2; through++) {
			Gob::SurfaceDesc *under = surface(8, 1);
			memset(under->_vidMem, 7, 8);
			if (through == 0) {
				video().drawSprite(holes, under, 0, 0, 7, 0, 0, 0, c.transparency);
			} else {
				video().initDriver(0);
				Gob::VGAVideoDriver().drawSprite(holes, under, 0, 0, 7, 0, 0, 0, c.transparency);
			}
			const char *what = through == 0 ? "the video layer" : "the pixel layer";
			EXPECT_EQ(3, at(under, 0, 0)) << what << ", transparency " << c.transparency;
			EXPECT_EQ(c.hole, at(under, 1, 0)) << what << ", transparency " << c.transparency;
		}
	}
}

TEST_F(GobVideoTest, LettersDrawTheirBitsInBothWidthsAndFromCodeTables) {
	GobFixture::LetFont narrow;
	narrow.width = 8;
	narrow.height = 2;
	narrow.first = 'A';
	narrow.last = 'A';
	narrow.glyphs = { { 0x81, 0x00 } };
	std::unique_ptr<Gob::Font> font8(GobFixture::loadFont(GobFixture::writeLetFont(narrow)));

	Gob::SurfaceDesc *s = surface(16, 4);
	memset(s->_vidMem, 9, 64);
	video().drawLetter('A', 0, 0, font8.get(), 1, 5, 6, s);
	EXPECT_EQ(5, at(s, 0, 0));
	EXPECT_EQ(5, at(s, 7, 0));
	EXPECT_EQ(9, at(s, 1, 0)); // a clear bit of a transparent letter stays
	video().drawLetter('A', 0, 0, font8.get(), 0, 5, 6, s);
	EXPECT_EQ(6, at(s, 1, 0));
	video().drawLetter('B', 8, 0, font8.get(), 0, 5, 6, s); // not in the font
	EXPECT_EQ(9, at(s, 8, 0));

	GobFixture::LetFont wide;
	wide.width = 9;
	wide.height = 1;
	wide.glyphs = { { 0x00, 0x80 } };
	std::unique_ptr<Gob::Font> font9(GobFixture::loadFont(GobFixture::writeLetFont(wide)));
	video().drawLetter('A', 0, 3, font9.get(), 0, 5, 6, s);
	EXPECT_EQ(5, at(s, 8, 3));
	EXPECT_EQ(6, at(s, 0, 3));

	// A code table: the count before it, entries of code word, a byte and
	// the one-row glyph, greatest codes first.
	const byte table[] = { 8, 1, 3, 0, 0x90, 0x00, 0, 0xF0, 0x41, 0x00, 0, 0x0F, 0x10, 0x00, 0, 0xFF };
	byte *dataT = new byte[sizeof(table)];
	memcpy(dataT, table, sizeof(table));
	std::unique_ptr<Gob::Font> fontT(Gob::Font::fromLetFile(dataT, sizeof(table)));
	Gob::SurfaceDesc *t = surface(8, 1);
	video().drawLetter(0x41, 0, 0, fontT.get(), 0, 5, 6, t);
	EXPECT_EQ(6, at(t, 0, 0));
	EXPECT_EQ(5, at(t, 4, 0));
	video().drawLetter(0x42, 0, 0, fontT.get(), 0, 7, 7, t);
	EXPECT_EQ(0, countColor(t, 7));
	// Every entry is found, in a table sorted either way round.
	const byte ascending[] = { 8, 1, 3, 0, 0x10, 0x00, 0, 0xFF, 0x41, 0x00, 0, 0x0F, 0x90, 0x00, 0, 0xF0 };
	for (const byte *bytes : { table, ascending }) {
		byte *data = new byte[sizeof(table)];
		memcpy(data, bytes, sizeof(table));
		std::unique_ptr<Gob::Font> sorted(Gob::Font::fromLetFile(data, sizeof(table)));
		for (uint16 code : { 0x10, 0x41, 0x90 })
			EXPECT_NE(nullptr, sorted->glyphOf(code)) << (bytes == table ? "greatest first: " : "least first: ") << code;
		EXPECT_EQ(nullptr, sorted->glyphOf(0x42));
	}
}

TEST_F(GobVideoTest, FontWidthTablesAfterCode127AndShortFontsStaySafe) {
	GobFixture::LetFont f;
	f.width = 4;
	f.height = 1;
	f.first = 120;
	f.last = 135;
	f.glyphs.assign(16, Bytes{ 0xF0 });
	for (int i = 0; i < 16; i++)
		f.widths.push_back((byte)(i + 1));
	std::unique_ptr<Gob::Font> font(GobFixture::loadFont(GobFixture::writeLetFont(f)));
	ASSERT_NE(nullptr, font->charWidths);
	EXPECT_EQ(1, font->charWidth(120));
	EXPECT_EQ(16, font->charWidth(135));

	// The glyphs of a cut-off file are not there to draw.
	byte *cut = new byte[5]{ 8, 8, 'A', 'Z', 0xFF };
	std::unique_ptr<Gob::Font> shortFont(Gob::Font::fromLetFile(cut, 5));
	EXPECT_EQ(nullptr, shortFont->glyphOf('A'));
	EXPECT_EQ(nullptr, Gob::Font::fromLetFile(new byte[2], 2));
}

TEST_F(GobVideoTest, ACodePastTheLastCharacterDrawsTheBytesAtItsPlaceInTheFontFile) {
	// One glyph, then the width table: the glyph of the next code lies on
	// the width byte, inside the file, and is drawn from it.
	GobFixture::LetFont f;
	f.width = 8;
	f.height = 1;
	f.first = 'A';
	f.last = 'A';
	f.glyphs = { { 0x80 } };
	f.widths = { 0xF0 };
	std::unique_ptr<Gob::Font> font(GobFixture::loadFont(GobFixture::writeLetFont(f)));
	ASSERT_NE(nullptr, font);
	Gob::SurfaceDesc *s = surface(8, 1);
	memset(s->_vidMem, 9, 8);
	video().drawLetter('B', 0, 0, font.get(), 0, 5, 6, s);
	for (int x = 0; x < 8; x++)
		EXPECT_EQ(x < 4 ? 5 : 6, at(s, x, 0)) << "column " << x;

	// Below the first code the place falls on the header (its last-code
	// byte 'A', 0x41), and further down before the file: nothing is drawn.
	video().drawLetter('@', 0, 0, font.get(), 0, 5, 6, s);
	for (int x = 0; x < 8; x++)
		EXPECT_EQ(x == 1 || x == 7 ? 5 : 6, at(s, x, 0)) << "column " << x;
	memset(s->_vidMem, 9, 8);
	video().drawLetter(' ', 0, 0, font.get(), 0, 5, 6, s);
	for (int x = 0; x < 8; x++)
		EXPECT_EQ(9, at(s, x, 0)) << "column " << x;
}

TEST_F(GobVideoTest, AFontFileCutShortKeepsTheGlyphsItHoldsAndSaysSo) {
	GobFixture::LetFont f;
	f.width = 8;
	f.height = 2;
	f.first = 'A';
	f.last = 'D';
	f.glyphs.assign(4, Bytes{ 0xFF, 0x81 });
	Bytes let = GobFixture::writeLetFont(f);
	// The header, glyph A and half of glyph B.
	let.resize(4 + 2 + 1);
	_rig.game->writeFile("cut.let", let);
	testing::internal::CaptureStderr();
	std::unique_ptr<Gob::Font> font(_rig.engine->_util->loadFont("cut.let"));
	const std::string warnings = testing::internal::GetCapturedStderr();
	ASSERT_NE(nullptr, font);
	EXPECT_NE(std::string::npos, warnings.find("cut.let: its glyphs run past the end of the file: 1 of its 4 glyphs")) << warnings;
	EXPECT_NE(nullptr, font->glyphOf('A'));
	EXPECT_EQ(nullptr, font->glyphOf('B'));
}

TEST_F(GobVideoTest, AWideFontsLetterIsDrawnWhenTheRowsItReadsAreInTheFile) {
	// 24 pixels wide: glyphs of 3 x 2 bytes, of which the letter drawer reads
	// 2 per row. The file ends 4 bytes into glyph B: every byte drawn is there.
	byte *data = new byte[14]{ 24, 2, 'A', 'B', 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0x80, 0x01 };
	std::unique_ptr<Gob::Font> font(Gob::Font::fromLetFile(data, 14));
	ASSERT_NE(nullptr, font);
	EXPECT_EQ(font->glyphs + 6, font->glyphOf('B'));
	Gob::SurfaceDesc *s = surface(24, 2);
	memset(s->_vidMem, 9, 48);
	video().drawLetter('B', 0, 0, font.get(), 0, 5, 6, s);
	std::string rows[2];
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 24; x++)
			rows[y] += (char)('0' + at(s, x, y));
	EXPECT_EQ("555555555555555566666666", rows[0]);
	EXPECT_EQ("566666666666666566666666", rows[1]);
}

TEST_F(GobVideoTest, ACodeTablesLettersAreDrawnWhenTheBytesTheSearchAndTheDrawerReadAreInTheFile) {
	// Code-table fonts (last code 0; the count is the word before the
	// table) whose file ends inside the last entry's bitmap: the search reads
	// only code words, the drawer only 1 or 2 bytes a row.
	struct Case {
		const char *what;
		Bytes file;
		int width;
		std::vector<std::pair<uint16, bool>> drawn;
	} cases[] = {
		// 8 x 2: entries of 5 bytes. The file ends 1 byte into C's rows:
		// A and B lie whole in it, C's second row is missing.
		{ "narrow, cut inside the last rows",
		  { 8, 2, 3, 0, 'A', 0, 0, 0xFF, 0x81, 'B', 0, 0, 0x81, 0xFF, 'C', 0, 0, 0xF0 },
		  8,
		  { { 'A', true }, { 'B', true }, { 'C', false } } },
		// 24 x 2: glyphs of 3 x 2 bytes, entries of 9. The file ends after
		// the 2 x 2 bytes of B that the drawer reads.
		{ "wide, cut after the rows read",
		  { 24, 2, 2, 0, 'A', 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'B', 0, 0, 0xFF, 0xFF, 0x80, 0x01 },
		  24,
		  { { 'A', true }, { 'B', true } } },
	};
	for (const Case &c : cases) {
		byte *data = new byte[c.file.size()];
		memcpy(data, c.file.data(), c.file.size());
		std::unique_ptr<Gob::Font> font(Gob::Font::fromLetFile(data, (uint32)c.file.size()));
		ASSERT_NE(nullptr, font) << c.what;
		for (const auto &letter : c.drawn) {
			Gob::SurfaceDesc *s = surface((int16)c.width, 2);
			memset(s->_vidMem, 9, c.width * 2);
			video().drawLetter(letter.first, 0, 0, font.get(), 0, 5, 6, s);
			EXPECT_EQ(letter.second ? 0 : c.width * 2, countColor(s, 9))
			    << c.what << ": letter " << (char)letter.first;
			if (letter.second) {
				EXPECT_EQ(5, at(s, 0, 0)) << c.what << ": letter " << (char)letter.first;
			}
		}
	}
}

TEST_F(GobVideoTest, PackedSpritesOfEveryPackingDrawTheirPixels) {
	Bytes pixels(24 * 10);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (byte)((i / 5) % 3 == 0 ? 0 : 1 + (i % 7));
	Bytes nibbles(pixels);
	for (byte &b : nibbles)
		b &= 0x0F;
	struct Case {
		const char *what;
		Bytes data;
		const Bytes &expected;
	} cases[] = {
		{ "raw", GobFixture::rawSprite(pixels), pixels },
		{ "LZSS version 1", GobFixture::lzssSpriteV1(pixels), pixels },
		{ "run length", GobFixture::runLengthSprite(nibbles), nibbles },
	};
	for (const Case &c : cases) {
		Gob::SurfaceDesc *s = surface(40, 20);
		video().drawPackedSprite(c.data.data(), (uint32)c.data.size(), 24, 10, 3, 4, 0, s);
		for (int y = 0; y < 10; y++)
			for (int x = 0; x < 24; x++)
				ASSERT_EQ(c.expected[y * 24 + x], at(s, 3 + x, 4 + y)) << c.what << " at " << x << "," << y;
		EXPECT_EQ(0, at(s, 2, 4)) << c.what;
		EXPECT_EQ(0, at(s, 27, 13)) << c.what;
	}

	// Version 2's own packing is not version 1's: it falls to the runs.
	Gob::Video_v2 v2(_rig.engine.get());
	Bytes lzss2 = GobFixture::lzssSpriteV2(pixels);
	Gob::SurfaceDesc *s2 = surface(40, 20);
	v2.drawPackedSprite(lzss2.data(), (uint32)lzss2.size(), 24, 10, 0, 0, 0, s2);
	for (int i = 0; i < 24; i++)
		ASSERT_EQ(pixels[i], at(s2, i, 0));
	const byte odd[] = { 1, 2, 5, 4, 0, 0, 0, 0xFF, 'a', 'b', 'c', 'd' };
	EXPECT_EQ(1, video().unpackSprite(odd, sizeof(odd), 4, 1, 0, 0, 0, s2));
	EXPECT_EQ(0, v2.unpackSprite(odd, sizeof(odd), 4, 1, 0, 0, 0, s2));
}

TEST_F(GobVideoTest, RunsAndReferencesFollowTheirCodes) {
	struct Case {
		const char *what;
		Bytes data;
		int width;
		int pixelsOfColor;
		byte color;
	} cases[] = {
		{ "0x58 is one pixel", { 0x58 }, 64, 1, 5 },
		{ "0x50 0xFF is 256 pixels", { 0x50, 0xFF }, 64, 256, 5 },
		{ "0x57 0xFF is 2048 pixels", { 0x57, 0xFF }, 64, 2048, 5 },
		{ "a reference to the preset spaces", { 1, 2, 0, 3, 0, 0, 0, 0x00, 0xEB, 0xF0 }, 64, 3, 0x20 },
	};
	for (const Case &c : cases) {
		Gob::SurfaceDesc *s = surface(64, 40);
		video().drawPackedSprite(c.data.data(), (uint32)c.data.size(), (int16)c.width, 40, 0, 0, 0, s);
		EXPECT_EQ(c.pixelsOfColor, countColor(s, c.color)) << c.what;
	}

	// Runs of a sprite crossing the right edge are counted, not written.
	Gob::SurfaceDesc *s = surface(320, 4);
	const Bytes runs = { 0x57, 0xFF };
	video().drawPackedSprite(runs.data(), (uint32)runs.size(), 10, 2, 315, 0, 0, s);
	EXPECT_EQ(5, at(s, 319, 0));
	EXPECT_EQ(10, countColor(s, 5));
	EXPECT_EQ(5, at(s, 315, 1));

	// A long-form version-2 reference of 18 + 255 bytes.
	Gob::Video_v2 v2(_rig.engine.get());
	const Bytes longRef = { 1, 2, 1, 0, 1, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x00, 0x00, 0x0F, 0xFF };
	Gob::SurfaceDesc *l = surface(320, 2);
	v2.drawPackedSprite(longRef.data(), (uint32)longRef.size(), 320, 2, 0, 0, 0, l);
	EXPECT_EQ(273, countColor(l, 0x20));
}

// The sprite decoders as they were before they decoded into a straight
// buffer and drew whole runs: a 4096-byte ring and a pixel at a time. The
// faster ones must draw their pixels. Both take the data after the header.
void ringSpriteV1(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y, bool transp,
                  Gob::SurfaceDesc *dest) {
	Gob::SpriteOutput out(dest, width, height, x, y, transp);
	if (out.done())
		return;
	byte window[4096];
	memset(window, ' ', 4078);
	memset(window + 4078, 0, 4096 - 4078);
	uint32 r = 4078;
	uint16 count = sprBuf[3] | (sprBuf[4] << 8);
	const byte *in = sprBuf + 7;
	const byte *const end = sprBuf + size;
	uint16 control = 0;
	for (;;) {
		control >>= 1;
		if (!(control & 0x100)) {
			if (in >= end)
				break;
			control = *in++ | 0xFF00;
		}
		if (control & 1) {
			if (in >= end)
				break;
			const byte b = *in++;
			if (!out.put(b) || count == 1)
				break;
			window[r] = b;
			r = (r + 1) & 4095;
			count--;
			continue;
		}
		if (end - in < 2)
			break;
		const uint32 pos = in[0] | ((in[1] & 0xF0) << 4);
		const uint32 length = (in[1] & 0x0F) + 3;
		in += 2;
		bool finished = false;
		for (uint32 k = 0; k < length; k++) {
			const byte b = window[(pos + k) & 4095];
			if (!out.put(b) || count == 1) {
				finished = true;
				break;
			}
			window[r] = b;
			r = (r + 1) & 4095;
			count--;
		}
		if (finished)
			break;
	}
}

void ringSpriteV2(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y, bool transp,
                  Gob::SurfaceDesc *dest) {
	Gob::SpriteOutput out(dest, width, height, x, y, transp);
	if (out.done())
		return;
	uint32 count = sprBuf[3] | (sprBuf[4] << 8) | (sprBuf[5] << 16) | ((uint32)sprBuf[6] << 24);
	const byte *in = sprBuf + 7;
	const byte *const end = sprBuf + size;
	const byte marker[4] = { 0x34, 0x12, 0x78, 0x56 };
	const bool longForm = end - in >= 4 && memcmp(in, marker, 4) == 0;
	byte window[4096];
	const uint32 fill = longForm ? 273 : 4078;
	if (longForm)
		in += 4;
	memset(window, ' ', fill);
	memset(window + fill, 0, 4096 - fill);
	uint32 r = fill;
	uint16 control = 0;
	for (;;) {
		control >>= 1;
		if (!(control & 0x100)) {
			if (in >= end)
				break;
			control = *in++ | 0xFF00;
		}
		if (control & 1) {
			if (in >= end)
				break;
			const byte b = *in++;
			if (!out.put(b))
				break;
			window[r] = b;
			r = (r + 1) & 4095;
			if (count == 1)
				break;
			count--;
			continue;
		}
		if (end - in < 2)
			break;
		const uint32 pos = in[0] | ((in[1] & 0xF0) << 4);
		uint32 length = (in[1] & 0x0F) + 3;
		in += 2;
		if (longForm && length == 18) {
			if (in >= end)
				break;
			length = *in++ + 18;
		}
		bool rowsDone = false;
		for (uint32 k = 0; k < length; k++) {
			const byte b = window[(pos + k) & 4095];
			window[r] = b;
			r = (r + 1) & 4095;
			if (!out.put(b)) {
				rowsDone = true;
				break;
			}
		}
		if (rowsDone || length >= count)
			break;
		count--;
	}
}

void pixelRunLength(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y, bool transp,
                    Gob::SurfaceDesc *dest) {
	const byte *in = sprBuf;
	const byte *const end = sprBuf + size;
	int col = 0, row = 0;
	while (in < end && row < height) {
		const byte c = *in++;
		const byte color = c >> 4;
		int length;
		if (c & 8) {
			length = (c & 7) + 1;
		} else {
			if (in >= end)
				break;
			length = (c & 7) * 256 + *in++ + 1;
		}
		const int py = y + row;
		while (length-- > 0 && row < height) {
			const int px = x + col;
			if (px >= 0 && py >= 0 && px < dest->_width && y + row < dest->_height && (color || !transp))
				dest->_vidMem[(y + row) * dest->_width + px] = color;
			if (++col == width) {
				col = 0;
				row++;
			}
		}
	}
}

TEST_F(GobVideoTest, PackedSpritesDrawThePixelsOfTheRingAndPixelDecoders) {
	// Pictures of 16 colours with zeros among them (the holes of a
	// transparent sprite), packed by the writers, and random streams.
	uint32 seed = 99;
	auto next = [&seed]() {
		seed = seed * 1103515245 + 12345;
		return seed >> 16;
	};
	std::vector<Bytes> pictures;
	for (int p = 0; p < 4; p++) {
		Bytes pixels(60 * 30);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)(p == 0 ? (i / 7) % 16 : (next() % (p + 2)) * (i % 60 < 30 ? 1 : 3) % 16);
		pictures.push_back(pixels);
	}
	struct Stream {
		Bytes data;
		int decoder; // 1, 2: the LZSS versions; 0: run length
	};
	std::vector<Stream> streams;
	for (const Bytes &pixels : pictures) {
		streams.push_back({ GobFixture::lzssSpriteV1(pixels), 1 });
		streams.push_back({ GobFixture::lzssSpriteV2(pixels), 2 });
		streams.push_back({ GobFixture::runLengthSprite(pixels), 0 });
	}
	for (int i = 0; i < 90; i++) {
		const int decoder = i % 3;
		ByteWriter w;
		if (decoder)
			w.u8(1).u8(2).u8(decoder == 1 ? 0 : 1).le32(next() % 3000);
		if (decoder == 2 && i % 2)
			w.u8(0x34).u8(0x12).u8(0x78).u8(0x56);
		const int length = (int)(next() % 1500);
		for (int k = 0; k < length; k++)
			w.u8(next());
		streams.push_back({ w.bytes(), decoder });
	}
	struct Placement {
		int16 width, height, x, y;
		bool transparent;
	} placements[] = {
		{ 60, 30, 10, 5, false },  { 60, 30, 10, 5, true },   { 60, 30, -7, -4, false }, { 60, 30, -7, -4, true },
		{ 60, 30, 45, 28, false }, { 60, 30, 45, 28, true },  { 13, 50, 70, 3, true },   { 200, 9, -50, 30, false },
	};
	Gob::Video_v2 v2(_rig.engine.get());
	for (size_t i = 0; i < streams.size(); i++) {
		const Stream &st = streams[i];
		for (const Placement &p : placements) {
			Gob::SurfaceDesc *expected = surface(80, 40), *got = surface(80, 40);
			for (int k = 0; k < 80 * 40; k++)
				expected->_vidMem[k] = got->_vidMem[k] = (byte)(200 + k % 50);
			const uint32 size = (uint32)st.data.size();
			if (st.decoder == 1) {
				ringSpriteV1(st.data.data(), size, p.width, p.height, p.x, p.y, p.transparent, expected);
				video().drawPackedSprite(st.data.data(), size, p.width, p.height, p.x, p.y, p.transparent, got);
			} else if (st.decoder == 2) {
				ringSpriteV2(st.data.data(), size, p.width, p.height, p.x, p.y, p.transparent, expected);
				v2.drawPackedSprite(st.data.data(), size, p.width, p.height, p.x, p.y, p.transparent, got);
			} else {
				pixelRunLength(st.data.data(), size, p.width, p.height, p.x, p.y, p.transparent, expected);
				_rig.engine->_video->initDriver(0);
				Gob::VGAVideoDriver().drawPackedSprite(st.data.data(), size, p.width, p.height, p.x, p.y,
				                                       p.transparent, got);
			}
			ASSERT_EQ(0, memcmp(expected->_vidMem, got->_vidMem, 80 * 40))
			    << "stream " << i << " (decoder " << st.decoder << ") at " << p.x << "," << p.y << " size "
			    << p.width << "x" << p.height << (p.transparent ? " transparent" : "");
		}
	}
}

TEST_F(GobVideoTest, PalettesReachTheSystemTimesFour) {
	video().setPaletteEntry(7, 63, 32, 1, 0, 0x13);
	EXPECT_EQ(63, _rig.engine->_global->_redPalette[7]);
	byte rgb[4];
	_rig.system->grabPalette(rgb, 7, 1);
	EXPECT_EQ(252, rgb[0]);
	EXPECT_EQ(128, rgb[1]);
	EXPECT_EQ(4, rgb[2]);

	byte colors[256 * 3];
	for (int i = 0; i < 256 * 3; i++)
		colors[i] = (byte)(i % 64);
	video().setPaletteColors(colors);
	_rig.system->grabPalette(rgb, 200, 1);
	EXPECT_EQ((200 * 3 % 64) * 4, rgb[0]);
	EXPECT_EQ(200 * 3 % 64, _rig.engine->_global->_redPalette[200]);
	EXPECT_FALSE(_rig.engine->_global->_setAllPalette);
}

TEST_F(GobVideoTest, RetraceShowsTheWindowAndTheBottomStrip) {
	Gob::SurfaceDesc *screen = video().createSurface(0x13, 320, 200, Gob::Video::SCREEN_SURFACE);
	video().fillRect(screen, 0, 0, 319, 99, 1);
	video().fillRect(screen, 0, 100, 319, 199, 2);
	video().retrace();
	EXPECT_EQ(1, _rig.system->screenPixel(5, 5));
	EXPECT_EQ(2, _rig.system->screenPixel(5, 150));

	video()._surfHeight = 240;
	screen = video().createSurface(0x13, 320, 240, Gob::Video::SCREEN_SURFACE);
	video().fillRect(screen, 0, 0, 319, 199, 3);
	video().fillRect(screen, 0, 200, 319, 239, 4);
	video()._bottomHeight = 40;
	video()._bottomStart = 200;
	video()._scrollY = 10;
	video().retrace();
	EXPECT_EQ(3, _rig.system->screenPixel(5, 159));
	EXPECT_EQ(4, _rig.system->screenPixel(5, 160));

	// A scroll position past the surface shows what is there.
	video()._scrollY = 30000;
	video()._scrollX = -5;
	video().retrace();
	EXPECT_EQ(4, _rig.system->screenPixel(5, 0));

	video()._scrollX = 0;
	video()._scrollY = 0;
	int shown = 0;
	video()._sparseCount = 0;
	for (int i = 0; i < 12; i++) {
		_rig.system->clearScreen();
		video().sparseRetrace(2);
		shown += _rig.system->screenPixel(5, 5) != 0;
	}
	EXPECT_EQ(3, shown);
}

// Leaving graphics and the text mode are only recorded; a drawable mode
// makes the primary surface of the screen's size and loads the palette.
TEST_F(GobVideoTest, VideoModesAreRecordedAndOnlyDrawableOnesMakeTheScreen) {
	Gob::Global &g = *_rig.engine->_global;
	g._videoMode = 0x13;
	Gob::SurfaceDesc *screen = g._primarySurface;
	video().createSurface(0x13, 320, 200, Gob::Video::SCREEN_SURFACE);
	screen->_vidMem[5] = 9;
	for (int16 mode : { -1, 3 }) {
		SCOPED_TRACE(mode);
		g._recordedVideoMode = 0;
		video().setVideoMode(mode);
		EXPECT_EQ(3, g._recordedVideoMode);
		EXPECT_EQ(9, screen->_vidMem[5]) << "nothing is drawn";
	}

	byte colors[256 * 3] = {};
	colors[3 * 4] = 40;
	Gob::PaletteDesc desc;
	desc.colors = colors;
	g._pPaletteDesc = &desc;
	g._setAllPalette = true;
	video()._surfWidth = 640;
	video().setVideoMode(0x14);
	EXPECT_EQ(0x14, g._recordedVideoMode);
	EXPECT_EQ(screen, g._primarySurface);
	EXPECT_EQ(640, screen->_width);
	EXPECT_EQ(0x14, screen->_mode);
	EXPECT_EQ(0, screen->_vidMem[5]);
	byte rgb[4];
	_rig.system->grabPalette(rgb, 4, 1);
	EXPECT_EQ(160, rgb[0]);
	// Without the palette load the colours stay.
	colors[3 * 4] = 10;
	g._suppressPaletteLoad = true;
	video().setVideoMode(0x13);
	_rig.system->grabPalette(rgb, 4, 1);
	EXPECT_EQ(160, rgb[0]);
	g._suppressPaletteLoad = false;
	g._pPaletteDesc = nullptr;
	video()._surfWidth = 320;

	EXPECT_DEATH(video().setVideoMode(0x12), "Video mode 0x12 is not supported!");
	EXPECT_DEATH(video().createSurface(0x13, 320, 199, Gob::Video::SCREEN_SURFACE), "width == _surfWidth");

	// A frame a second after the last one is shown whatever the count.
	video()._sparseCount = 0;
	video().sparseRetrace(50);
	const int before = _rig.system->updateScreenCount();
	video().sparseRetrace(50);
	EXPECT_EQ(before, _rig.system->updateScreenCount());
	_rig.system->advanceMillis(1001);
	video().sparseRetrace(50);
	EXPECT_EQ(before + 1, _rig.system->updateScreenCount());
	EXPECT_EQ(0, video()._sparseCount);
}

TEST_F(GobVideoTest, TheSpriteUnpackerComesFirstInTheVideoVirtualTableAndTheDestructorsAfterIt) {
	if (!hasVirtualSlots())
		GTEST_SKIP() << "the virtual table's layout cannot be read here";
	EXPECT_EQ(0, virtualSlot(&Gob::Video::unpackSprite));
	EXPECT_EQ(0, virtualSlot(&Gob::Video_v1::unpackSprite));
	EXPECT_EQ(0, virtualSlot(&Gob::Video_v2::unpackSprite));
	// The driver's table: the two destructor entries, then the six drawing
	// operations in this order.
	EXPECT_EQ(2, virtualSlot(&Gob::VideoDriver::drawSprite));
	EXPECT_EQ(3, virtualSlot(&Gob::VideoDriver::fillRect));
	EXPECT_EQ(4, virtualSlot(&Gob::VideoDriver::putPixel));
	EXPECT_EQ(5, virtualSlot(&Gob::VideoDriver::drawLetter));
	EXPECT_EQ(6, virtualSlot(&Gob::VideoDriver::drawLine));
	EXPECT_EQ(7, virtualSlot(&Gob::VideoDriver::drawPackedSprite));
}

} // End of anonymous namespace

// The later games' start-up screen: the primary surface in the front
// surface's place, 256 colours on the PC and the Macintosh only.
TEST(GobInitVideo, LaterVersionsTakeThePrimarySurfaceAndTheirColourCount) {
	struct Case {
		bool version3;
		int32 platform;
		int16 mode;
		int16 colours;
	} cases[] = {
		{ false, Common::kPlatformPC, 0x13, 256 },
		{ false, Common::kPlatformMacintosh, 0x14, 256 },
		{ false, Common::kPlatformAmiga, 0x13, 16 },
		{ true, Common::kPlatformPC, 0x13, 256 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.colours);
		GobFixture::Rig rig;
		Gob::GobEngine &e = *rig.engine;
		e._platform = c.platform;
		e._global->_videoMode = c.mode;
		e._global->_colorCount = 0;
		e._game->_scrollOff = 1;
		std::unique_ptr<Gob::Init> init(c.version3 ? (Gob::Init *)new Gob::Init_v3(&e) : new Gob::Init_v2(&e));
		init->initVideo();
		EXPECT_EQ(c.colours, e._global->_colorCount);
		EXPECT_EQ(e._global->_primarySurface, e._draw->_frontSurface);
		EXPECT_EQ(e._draw->_palette256, e._global->_pPaletteDesc->colors);
		EXPECT_EQ(c.version3 ? 0 : 1, e._game->_scrollOff);
	}
}
