// FNT fonts: loading, measuring and drawing text.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"

#include <vector>

namespace {

using Kyra::SCREEN_W;

// 'A' is 4 wide with one blank line above its three; 'B' 7 wide, 'i' 2.
FntWriter testFont() {
	FntWriter font;
	FntWriter::Glyph b;
	b.code = 'B';
	b.width = 7;
	b.blankAbove = 0;
	b.lines = { { 2, 2, 2, 2, 2, 2, 2 } };
	FntWriter::Glyph i;
	i.code = 'i';
	i.width = 2;
	i.blankAbove = 0;
	i.lines = { { 3, 0 }, { 3, 0 } };
	font.glyphs.push_back(b);
	font.glyphs.push_back(i);
	return font;
}

struct FontTest : public ::testing::Test {
	Kyra::Screen &start(const FntWriter &font = testFont(), Kyra::GameVariantFlags flags = KyraRig::flags()) {
		// The Amiga release's archives are big-endian.
		const bool amiga = flags.platform == Common::kPlatformAmiga;
		rig.game.writeFile("FONTS.PAK", PakWriter().add("8FAT.FNT", font.bytes()).bytes(amiga));
		Kyra::Screen &screen = *rig.started(flags).screen();
		screen.loadFont(1, "8FAT.FNT");
		screen.setFont(1);
		screen.setCurPage(2);
		return screen;
	}
	KyraRig rig;
};

TEST_F(FontTest, WidthsComeFromTheTableAndTheWidestLine) {
	Kyra::Screen &screen = start();
	EXPECT_EQ(6, screen.getFontHeight());
	EXPECT_EQ(5, screen.getFontWidth());
	EXPECT_EQ(4, screen.getCharWidth('A'));
	EXPECT_EQ(9, screen.getCharWidth(0x8140));
	struct Case {
		const char *text;
		int width;
	};
	const Case cases[] = { { "AB", 11 }, { "ABB\rA", 18 }, { "A\rBBi", 16 }, { "", 0 } };
	for (const Case &c : cases)
		EXPECT_EQ(c.width, screen.getTextWidth(c.text)) << c.text;
	screen._charWidth = 1;
	EXPECT_EQ(5, screen.getCharWidth('A'));
	EXPECT_EQ(13, screen.getTextWidth("AB"));
}

TEST_F(FontTest, PrintTextDrawsGlyphsInTheColourMap) {
	Kyra::Screen &screen = start();
	screen.fillRect(0, 0, 60, 30, 9, 2);
	screen.printText("Ai", 10, 5, 15, 0);
	const byte *page = screen.getPagePtr(2);
	// Background 0 leaves the page; the blank line above 'A' too.
	EXPECT_EQ(9, page[5 * SCREEN_W + 10]);
	EXPECT_EQ(15, page[6 * SCREEN_W + 10]);
	EXPECT_EQ(9, page[7 * SCREEN_W + 11]);
	EXPECT_EQ(15, page[7 * SCREEN_W + 13]);
	// 'i' at x 14 in nibble colour 3.
	EXPECT_EQ(3, page[5 * SCREEN_W + 14]);

	// A background colour fills the cell.
	screen.printText("A", 30, 5, 15, 4);
	EXPECT_EQ(4, page[5 * SCREEN_W + 30]);
	EXPECT_EQ(4, page[10 * SCREEN_W + 33]);
	EXPECT_EQ(9, page[11 * SCREEN_W + 33]);
}

TEST_F(FontTest, TextStartsOnTheScreenAndWrapsAtItsEdge) {
	Kyra::Screen &screen = start();
	screen.printText("BB", 310, -5, 15, 0);
	const byte *page = screen.getPagePtr(2);
	// y -5 starts at 0; the second B does not fit after x 310 and goes to
	// the next line at the start x.
	EXPECT_EQ(2, page[0 * SCREEN_W + 310]);
	EXPECT_EQ(0, page[0 * SCREEN_W + 317]);
	EXPECT_EQ(2, page[6 * SCREEN_W + 310]);

	// The first CR advances only by the extra line offset.
	screen._charOffset = 2;
	screen.printText("\rB", 0, 20, 15, 0);
	EXPECT_EQ(2, page[22 * SCREEN_W + 0]);
	screen.printText("B\rB", 0, 40, 15, 0);
	EXPECT_EQ(2, page[48 * SCREEN_W + 0]);

	// Characters near the bottom edge are skipped, not clipped.
	screen.printText("B", 0, 197, 15, 0);
	EXPECT_EQ(0, page[197 * SCREEN_W + 0]);
}

TEST_F(FontTest, DrawingOnPageZeroRecordsTheCell) {
	Kyra::Screen &screen = start();
	screen.updateScreen();
	screen.setCurPage(0);
	screen.printText("A", 100, 50, 15, 0);
	screen.updateScreen();
	EXPECT_EQ(15, rig.system.screenPixel(100, 51));
}

TEST_F(FontTest, TheAmigaReleaseDrawsNoFontText) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformAmiga;
	Kyra::Screen &screen = start(testFont(), flags);
	EXPECT_EQ(0, screen.getTextWidth("AB"));
	EXPECT_EQ(0, screen.getFontHeight());
	screen.printText("A", 10, 10, 15, 4);
	EXPECT_EQ(0, screen.getPagePixel(2, 10, 10));
}

TEST_F(FontTest, GlyphsPastTheFontDataAreNotDrawn) {
	FntWriter font = testFont();
	std::vector<byte> bytes = font.bytes();
	// The last glyph ('i') claims more lines than the file holds.
	const size_t heightTable = 14 + 6 + 512 + 256;
	bytes[heightTable + 'i' * 2 + 1] = 200;
	rig.game.writeFile("FONTS.PAK", PakWriter().add("8FAT.FNT", bytes).bytes());
	Kyra::Screen &screen = *rig.started().screen();
	screen.loadFont(1, "8FAT.FNT");
	screen.setFont(1);
	screen.setCurPage(2);
	screen.printText("iB", 0, 0, 15, 0);
	EXPECT_EQ(0, screen.getPagePixel(2, 0, 0));
	EXPECT_EQ(2, screen.getPagePixel(2, 2, 0));
}

TEST_F(FontTest, MissingAndForeignFontsStopTheGame) {
	FntWriter foreign = testFont();
	foreign.formatTag = 0x0400;
	rig.game.writeFile("FONTS.PAK", PakWriter().add("OLD.FNT", foreign.bytes()).add("EMPTY.FNT", {}).bytes());
	Kyra::Screen &screen = *rig.started().screen();
	EXPECT_DEATH(screen.loadFont(0, "OLD.FNT"), "Invalid font data \\(file 'OLD.FNT'\\)");
	EXPECT_DEATH(screen.loadFont(0, "EMPTY.FNT"), "couldn't load font file 'EMPTY.FNT'");
	EXPECT_DEATH(screen.loadFont(0, "NONE.FNT"), "couldn't load font file 'NONE.FNT'");
}

} // End of anonymous namespace
