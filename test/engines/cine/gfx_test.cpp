// The pages, palettes, drawing primitives and cursors.

#include <gtest/gtest.h>

#include "engines/cine/gfx.h"
#include "test/engines/cine/rig.h"
#include "test/support/test_system.h"

#include <string.h>

#include <vector>

namespace {

// Checks the drawing primitives on the engine's global work page and what reaches the screen from
// it. A test writes pages or palettes directly, calls a primitive and reads the result back from
// the page or from the headless system's screen, palette and cursor. The page keeps whole bytes;
// how they are shown depends on colorMode256. Tests that need a certain game type, or expect the
// process to exit, build their own rig instead of using the fixture class.
class CineGfxTest : public ::testing::Test {
protected:
	void SetUp() override {
		_rig.reset(new CineFixture::Rig(Cine::GType_FW));
		// The blit and fade tests leave this global at 1, so it is cleared before each test of the
		// class.
		Cine::colorMode256 = 0;
	}
	byte pixel(int x, int y) const { return Cine::workPage[y * Cine::kScreenWidth + x]; }
	std::unique_ptr<CineFixture::Rig> _rig;
};

TEST_F(CineGfxTest, BlitShowsTheLowNibbleAndTheThreeBitPalette) {
	Cine::workPage[0] = 0x1F;
	Cine::workPage[1] = 0x03;
	// Red 7, green 1 and blue 2 appear on the screen as 224, 32 and 64.
	Cine::activePalette[15] = 0x0712;
	Cine::activePalette[3] = 0x0070;
	Cine::showWorkPage();
	EXPECT_EQ(15, _rig->system->screenPixel(0, 0));
	EXPECT_EQ(3, _rig->system->screenPixel(1, 0));
	EXPECT_EQ(0x1F, Cine::workPage[0]) << "the page keeps its value";
	const byte *pal = _rig->system->palette();
	EXPECT_EQ(224, pal[15 * 4 + 0]);
	EXPECT_EQ(32, pal[15 * 4 + 1]);
	EXPECT_EQ(64, pal[15 * 4 + 2]);
	EXPECT_EQ(224, pal[3 * 4 + 1]);

	Cine::colorMode256 = 1;
	// This palette has three bytes per colour and its values are passed on unscaled: blue of
	// colour 31 goes in as 200 and comes out as 200, at offset 2 of a four-byte entry.
	Cine::palette256[0x1F * 3 + 2] = 200;
	Cine::showWorkPage();
	EXPECT_EQ(0x1F, _rig->system->screenPixel(0, 0)) << "256-colour mode shows the byte as it is";
	EXPECT_EQ(200, _rig->system->palette()[0x1F * 4 + 2]);
}

TEST_F(CineGfxTest, ColourTransformsClampEachComponent) {
	// Amounts are given as blue, green, red. In the last case red is 1 - 4, held at 0, green is 2
	// + 1 = 3 and blue is 3 + 5, held at 7, which gives 0x0037.
	struct Case {
		uint16 color;
		int blue, green, red;
		uint16 expected;
	} cases[] = {
		{ 0x0777, -1, -1, -1, 0x0666 },
		{ 0x0000, -1, -1, -1, 0x0000 },
		{ 0x0700, 0, 0, 3, 0x0700 },
		{ 0x0123, 5, 1, -4, 0x0037 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, Cine::transformColor(c.color, c.blue, c.green, c.red)) << std::hex << c.color;

	for (int i = 0; i < 16; ++i) {
		Cine::backgroundPalette[i] = 0x0444;
		Cine::activePalette[i] = 0;
	}
	Cine::transformPaletteRange(5, 3, 1, 1, 1);
	EXPECT_EQ(0, Cine::activePalette[4]) << "an empty range changes nothing";
	// The amounts act in the order red, green, blue here, the reverse of transformColor: 0x0444
	// becomes 5, 4, 3. The source is the background palette, so the active one is overwritten and
	// not accumulated.
	Cine::transformPaletteRange(2, 200, 1, 0, -1);
	EXPECT_EQ(0, Cine::activePalette[1]);
	EXPECT_EQ(0x0543, Cine::activePalette[2]);
	EXPECT_EQ(0x0543, Cine::activePalette[15]) << "the range stops at the last palette entry";
}

TEST_F(CineGfxTest, FadeToBlackTakesEightStepsOfFiftyMillisecondsInBothModes) {
	for (int mode = 0; mode < 2; ++mode) {
		Cine::colorMode256 = (byte)mode;
		for (int i = 0; i < 16; ++i)
			Cine::activePalette[i] = 0x0777;
		// Both palettes start bright, so that whichever one the mode uses has something to fade.
		memset(Cine::palette256, 255, sizeof(Cine::palette256));
		const uint32 start = _rig->system->getMillis();
		const int updates = _rig->system->updateScreenCount();
		Cine::fadeToBlack();
		// Time is read from the test system's clock: 8 steps of 50 ms make 400.
		EXPECT_EQ(400u, _rig->system->getMillis() - start) << mode;
		EXPECT_EQ(8, _rig->system->updateScreenCount() - updates) << mode;
		const byte *pal = _rig->system->palette();
		// The fourth byte of an entry is not a colour component, and the factor 0 leaves it out of
		// the check.
		for (int i = 0; i < 16 * 4; ++i)
			EXPECT_EQ(0, pal[i] * (i % 4 != 3)) << mode << " " << i;
	}
}

TEST_F(CineGfxTest, FourPlaneConversionTakesWholeGroupsOfEightBytes) {
	// Row of 12 bytes: one group (16 pixels); the 4 bytes left over start
	// the next row.
	const byte source[] = {
		0x80, 0x01, 0x80, 0x00, 0x00, 0x00, 0x80, 0x01, // pixel 0 = 1+2+8, pixel 15 = 1+8
		0xFF, 0x00, 0x00, 0x00, // next row's first group begins here
		0x00, 0x00, 0x00, 0x00
	};
	// Each of the two rows yields one group of 16 pixels, 32 in all; the filler value would reveal
	// a pixel that was not written.
	byte out[32];
	memset(out, 0xEE, sizeof(out));
	Cine::convertPlanar4(out, source, 12, 2);
	EXPECT_EQ(11, out[0]);
	EXPECT_EQ(0, out[1]);
	EXPECT_EQ(9, out[15]);
	// The second row reads from source byte 8, where 0xFF fills the first eight pixels of plane 0,
	// so they get colour 1 and the following eight stay 0.
	for (int i = 16; i < 24; ++i)
		EXPECT_EQ(1, out[i]) << i;
	EXPECT_EQ(0, out[24]);
}

TEST_F(CineGfxTest, LinesBoxesAndSpritesStayOnThePage) {
	Cine::clearPage(Cine::workPage);
	Cine::drawLine(10, 5, 20, 50, 7, Cine::workPage);
	int drawn = 0;
	for (int i = 0; i < Cine::kPageSize; ++i)
		drawn += Cine::workPage[i] == 7;
	// Both end points count: columns 10 to 20 are 11 pixels, and the second y of 50 is ignored.
	EXPECT_EQ(11, drawn) << "a line that is not vertical is horizontal in row y1";
	EXPECT_EQ(7, pixel(20, 5));

	Cine::clearPage(Cine::workPage);
	// This vertical line lies wholly to the left of the page and runs past its top and bottom, so
	// nothing of it may be written.
	Cine::drawLine(-5, -5, -5, 300, 3, Cine::workPage);
	Cine::drawPlainBox(310, 190, 400, 300, 4, Cine::workPage);
	EXPECT_EQ(4, pixel(319, 199));
	EXPECT_EQ(0, pixel(309, 199));

	// A 16 x 2 sprite of colour 9 with a transparent last column.
	std::vector<byte> sprite(32, 9), mask(32, 0);
	// A mask value of 1 means transparent; indexes 15 and 31 are the last column of each row.
	mask[15] = mask[31] = 1;
	// At x = -3 the columns 3 to 14 remain visible and land on 0 to 11, as column 15 is
	// transparent. At 318 only two columns fit on the page.
	struct Case {
		int x;
		int firstColumn, lastColumn; // on the page, inclusive
	} cases[] = {
		{ -3, 0, 11 },
		{ 318, 318, 319 },
		{ 100, 100, 114 },
	};
	for (const Case &c : cases) {
		Cine::clearPage(Cine::workPage);
		// The width is given in units of eight pixels, so 2 stands for 16. At y = 198 the second
		// row falls on the page's last line.
		Cine::drawMaskedSprite(sprite.data(), mask.data(), 2, 2, Cine::workPage, c.x, 198);
		for (int x = 0; x < Cine::kScreenWidth; ++x) {
			const bool inside = x >= c.firstColumn && x <= c.lastColumn;
			EXPECT_EQ(inside ? 9 : 0, pixel(x, 199)) << c.x << " " << x;
		}
	}
	Cine::clearPage(Cine::workPage);
	Cine::drawMaskedSprite(sprite.data(), mask.data(), 2, 2, Cine::workPage, 500, -50);
	Cine::fillSpriteMask(mask.data(), 2, 2, Cine::workPage, 0, 0, 5);
	EXPECT_EQ(5, pixel(14, 1));
	EXPECT_EQ(0, pixel(15, 1));
	// The key equals the sprite's only colour, so the 5 from the mask fill has to survive.
	Cine::drawSpriteRawKeyed(sprite.data(), 9, 2, 2, Cine::workPage, 0, 0);
	EXPECT_EQ(5, pixel(0, 0)) << "key-coloured pixels are not drawn";
}

TEST(CineGfxGameTest, RawSpritesHonourTheMaskOnlyInFutureWars) {
	std::vector<byte> sprite(8, 6), mask(8, 1);
	mask[0] = 0;
	// Each game type gets a rig of its own, as the type decides whether the mask is read.
	for (int type : { Cine::GType_FW, Cine::GType_OS }) {
		CineFixture::Rig rig(type);
		Cine::clearPage(Cine::workPage);
		Cine::drawSpriteRaw(sprite.data(), mask.data(), 1, 1, Cine::workPage, 0, 0);
		EXPECT_EQ(6, Cine::workPage[0]) << type;
		EXPECT_EQ(type == Cine::GType_OS ? 6 : 0, Cine::workPage[1]) << type;
	}
}

TEST_F(CineGfxTest, CombinedMasksCutOutWhereTheOtherObjectIsOpaque) {
	std::vector<byte> sprite(16 * 2, 1), spriteMask(16 * 2, 0);
	std::vector<byte> other(8 * 4, 0), workSprite(32), workMask(32);
	// The other object (8 x 4, opaque) lies over the sprite's columns 4..11
	// from row 1 on.
	Cine::combineSpriteMask(sprite.data(), spriteMask.data(), 2, 2, other.data(), 1, 4,
	                        workSprite.data(), workMask.data(), 100, 50, 104, 51, false);
	// The offset between the two positions is 4 columns and 1 row, so row 0 stays whole and row 1
	// loses columns 4 to 11.
	for (int x = 0; x < 16; ++x) {
		EXPECT_EQ(0, workMask[x]) << x;
		EXPECT_EQ(x >= 4 && x < 12 ? 1 : 0, workMask[16 + x]) << x;
	}
	// Far apart: nothing changes; keepWork keeps the earlier cut.
	Cine::combineSpriteMask(sprite.data(), spriteMask.data(), 2, 2, other.data(), 1, 4,
	                        workSprite.data(), workMask.data(), 100, 50, 0, 0, true);
	EXPECT_EQ(1, workMask[16 + 4]);

	// Here width and height are both in pixels, unlike the drawing calls. A 0 in the mask is
	// opaque, and points outside the mask count as not opaque.
	const byte mask[4] = { 0, 1, 1, 0 };
	EXPECT_EQ(1, Cine::maskPixelOpaque(0, 0, mask, 2, 2));
	EXPECT_EQ(0, Cine::maskPixelOpaque(1, 0, mask, 2, 2));
	EXPECT_EQ(1, Cine::maskPixelOpaque(1, 1, mask, 2, 2));
	EXPECT_EQ(0, Cine::maskPixelOpaque(2, 0, mask, 2, 2));
	EXPECT_EQ(0, Cine::maskPixelOpaque(-1, 0, mask, 2, 2));
	EXPECT_EQ(0, Cine::maskPixelOpaque(0, 2, mask, 2, 2));
}

TEST_F(CineGfxTest, CursorsAreBuiltFromTheirTwoPlanes) {
	// In the built image 1 is the image colour, 0 the outline and 255 a pixel that belongs to
	// neither plane.
	struct Case {
		int cursor;
		int hotspotX, hotspotY;
		int x, y;
		byte expected;
	} cases[] = {
		{ Cine::kCursorArrow, 1, 1, 1, 1, 1 },   // image bit
		{ Cine::kCursorArrow, 1, 1, 0, 0, 0 },   // outline only
		{ Cine::kCursorArrow, 1, 1, 15, 0, 255 }, // neither
		{ Cine::kCursorDisk, 0, 0, 1, 0, 1 },
		{ Cine::kCursorCross, 7, 7, 7, 1, 1 },
		{ Cine::kCursorCross, 7, 7, 0, 0, 255 },
	};
	for (const Case &c : cases) {
		Cine::setMouseCursor(c.cursor);
		const TestSystem::CursorState &cursor = _rig->system->cursor();
		ASSERT_EQ(16u, cursor.w);
		EXPECT_EQ(c.hotspotX, cursor.hotspotX) << c.cursor;
		EXPECT_EQ(c.hotspotY, cursor.hotspotY) << c.cursor;
		EXPECT_EQ(c.expected, cursor.image[c.y * 16 + c.x]) << c.cursor << " " << c.x << "," << c.y;
		EXPECT_EQ(c.cursor, Cine::currentMouseCursor());
	}
}

// The block runs in a child process, so the exit does not end the test program. Valid numbers are
// 0 to 2, and the message is matched together with its number.
TEST(CineGfxDeathTest, ACursorNumberOutsideTheThreeIsFatal) {
	EXPECT_EXIT({
		CineFixture::Rig rig;
		Cine::setMouseCursor(3);
	}, ::testing::ExitedWithCode(1), "Assertion failed cursor >= 0 && cursor < 3 \\(engines/cine/gfx, 109\\)");
}

} // End of anonymous namespace
