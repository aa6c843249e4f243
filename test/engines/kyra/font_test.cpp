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

TEST_F(FontTest, ExtraCharacterWidthSpacesTheGlyphsWithoutWideningThem) {
	Kyra::Screen &screen = start();
	screen.fillRect(0, 0, 60, 30, 9, 2);
	screen._charWidth = 1;
	screen.printText("AA", 0, 0, 15, 4);
	const byte *page = screen.getPagePtr(2);
	// Each cell is the table's 4 columns; the fifth keeps the page.
	EXPECT_EQ(std::vector<byte>({ 4, 4, 4, 4, 9, 4, 4, 4, 4, 9 }), std::vector<byte>(page, page + 10));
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

// The text display and the menus draw with a spacing of -2, so a
// character's cell is narrower than its glyph: a glyph is still drawn
// whole or not at all, and the screen gets every column it drew.
TEST_F(FontTest, AGlyphWiderThanItsSpacedCellIsDrawnWholeOrNotAtAll) {
	Kyra::Screen &screen = start();
	screen.fillRect(0, 0, SCREEN_W - 1, 10, 9, 2);
	screen._charWidth = -2;
	// 'B' is 7 wide, 5 with the spacing: at x 315 its cell fits, its glyph
	// does not; it neither runs on into the next line nor is cut.
	screen.drawChar('B', 315, 0);
	const byte *page = screen.getPagePtr(2);
	EXPECT_EQ(9, page[1 * SCREEN_W + 0]);
	EXPECT_EQ(9, page[1 * SCREEN_W + 1]);
	EXPECT_EQ(9, page[0 * SCREEN_W + 315]);

	// On page 0 the two columns past the cell reach the screen too.
	screen.updateScreen();
	screen.setCurPage(0);
	screen.drawChar('B', 100, 50);
	screen.updateScreen();
	EXPECT_EQ(2, rig.system.screenPixel(100, 50));
	EXPECT_EQ(2, rig.system.screenPixel(105, 50));
	EXPECT_EQ(2, rig.system.screenPixel(106, 50));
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

namespace {

TEST(SjisTest, RomIndicesFollowTheCodeBlocks) {
	struct Case {
		int first, second, index;
	};
	const Case cases[] = {
		{ 0x88, 0x9F, 1025 },
		{ 0x81, 0x40, 33 },
		{ 0x81, 0x30, 0 },  // no glyph: column 0x1F
		{ 0x82, 0x9F, (2 * 0x82 - 258 + 0x02) * 32 + 1 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.index, Kyra::Screen::sjisRomIndex((uint16)(c.first | (c.second << 8)))) << std::hex << c.first << " " << c.second;
}

struct SjisDrawTest : public ::testing::Test {
	SjisDrawTest() {
		// Glyph 33 (0x81 0x40): a 4 x 4 block at the glyph's top left.
		std::vector<byte> rom(64 * 32, 0);
		for (int line = 0; line < 4; ++line)
			rom[33 * 32 + 2 * line] = 0xF0;
		rig.game.writeFile("FMT_FNT.ROM", rom);
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.platform = Common::kPlatformFMTowns;
		flags.lang = Common::JA_JPN;
		flags.doubleResolution = true;
		screen = rig.started(flags).screen();
	}
	KyraRig rig;
	Kyra::Screen *screen = nullptr;
};

TEST_F(SjisDrawTest, CharactersGoIntoTheOverlayWithAnOutline) {
	ASSERT_TRUE(screen->usesSJIS());
	const uint8 colours[2] = { 3, 9 };  // outline, glyph
	screen->setTextColor(colours, 0, 1);
	screen->setCurPage(0);
	screen->drawCharSJIS(0x4081, 10, 20);
	const uint8 *overlay = screen->overlay(0);
	auto at = [&](int cx, int cy) { return overlay[(40 + cy) * Kyra::SCREEN_OVL_W + 20 + cx]; };
	// The glyph from cell (1, 1), its outline around it.
	EXPECT_EQ(9, at(1, 1));
	EXPECT_EQ(9, at(4, 4));
	EXPECT_EQ(3, at(0, 0));
	EXPECT_EQ(3, at(5, 1));
	EXPECT_EQ(3, at(1, 5));
	EXPECT_EQ(Kyra::kOverlayTransparent, at(1, 6));
	EXPECT_EQ(Kyra::kOverlayTransparent, at(8, 8));
	screen->updateScreen();
	EXPECT_EQ(9, rig.system.screenPixel(20 + 2, 40 + 2));

	// Without an outline the glyph starts at the cell's corner.
	const uint8 plain[2] = { Kyra::kOverlayTransparent, 9 };
	screen->setTextColor(plain, 0, 1);
	screen->drawCharSJIS(0x4081, 100, 20);
	EXPECT_EQ(9, overlay[40 * Kyra::SCREEN_OVL_W + 200]);
	EXPECT_EQ(Kyra::kOverlayTransparent, overlay[40 * Kyra::SCREEN_OVL_W + 204]);

	testing::internal::CaptureStderr();
	screen->setCurPage(4);
	screen->drawCharSJIS(0x4081, 10, 20);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("trying to draw SJIS char on unsupported page 4"));
}

TEST_F(SjisDrawTest, CodesOutsideTheRomDrawNothing) {
	// 0x78 0x7E comes to glyph -1, 0x40 0x40 to one far before the ROM,
	// 0xEA 0xA4 to one past its 64 glyphs.
	const uint8 plain[2] = { Kyra::kOverlayTransparent, 9 };
	screen->setTextColor(plain, 0, 1);
	screen->setCurPage(0);
	for (uint16 c : { 0x7E78, 0x4040, 0xA4EA })
		screen->drawCharSJIS(c, 10, 20);
	const uint8 *overlay = screen->overlay(0);
	int drawn = 0;
	for (int i = 0; i < Kyra::SCREEN_OVL_W * Kyra::SCREEN_OVL_H; ++i)
		drawn += overlay[i] != Kyra::kOverlayTransparent;
	EXPECT_EQ(0, drawn);
}

TEST_F(SjisDrawTest, CopiesBringTheTextOfTheirOverlayOrWriteOverIt) {
	const uint8 plain[2] = { Kyra::kOverlayTransparent, 9 };
	screen->setTextColor(plain, 0, 1);
	const uint8 *shown = screen->overlay(0);
	auto shownAt = [&](int x, int y) { return shown[2 * y * Kyra::SCREEN_OVL_W + 2 * x]; };

	// Page 4 has no overlay: copying it over the text of page 0 hides it.
	screen->setCurPage(0);
	screen->drawCharSJIS(0x4081, 10, 20);
	ASSERT_EQ(9, shownAt(10, 20));
	screen->copyRegion(8, 16, 8, 16, 16, 16, 4, 0, 4);
	EXPECT_EQ(Kyra::kOverlayTransparent, shownAt(10, 20));

	// Page 2's text comes along with its picture.
	screen->setCurPage(2);
	screen->drawCharSJIS(0x4081, 40, 30);
	screen->copyRegion(40, 30, 60, 50, 8, 8, 2, 0, 4);
	EXPECT_EQ(9, shownAt(60, 50));

	// Within the shared overlay of pages 0 and 1, moved down over itself.
	screen->copyRegion(60, 50, 60, 51, 8, 8, 0, 1, 4);
	EXPECT_EQ(9, shownAt(60, 51));
	EXPECT_EQ(9, shownAt(60, 52));
	screen->updateScreen();
	EXPECT_EQ(9, rig.system.screenPixel(120, 102));
}

TEST_F(SjisDrawTest, PrintTextDrawsDoubleByteCharactersNinePixelsApart) {
	screen->setCurPage(0);
	// Background 0x80: no outline.
	screen->printText("\x81\x40\x81\x40", 10, 20, 9, Kyra::kOverlayTransparent);
	const uint8 *overlay = screen->overlay(0);
	EXPECT_EQ(9, overlay[40 * Kyra::SCREEN_OVL_W + 20]);
	EXPECT_EQ(9, overlay[40 * Kyra::SCREEN_OVL_W + 38]);
	EXPECT_EQ(Kyra::kOverlayTransparent, overlay[40 * Kyra::SCREEN_OVL_W + 36]);
}

// Japanese text lies in the overlay above pages 0 and 1: every write to the
// page under it, a single pixel or a single-byte character too, clears the
// overlay over what it wrote, so the page's new pixels show.
TEST_F(SjisDrawTest, APixelSetUnderOverlayTextClearsTheTextThere) {
	const uint8 plain[2] = { Kyra::kOverlayTransparent, 9 };
	screen->setTextColor(plain, 0, 1);
	screen->setCurPage(0);
	screen->drawCharSJIS(0x4081, 10, 20);
	const uint8 *overlay = screen->overlay(0);
	ASSERT_EQ(9, overlay[40 * Kyra::SCREEN_OVL_W + 20]);
	screen->setPagePixel(0, 10, 20, 5);
	EXPECT_EQ(5, screen->getPagePixel(0, 10, 20));
	EXPECT_EQ(Kyra::kOverlayTransparent, overlay[40 * Kyra::SCREEN_OVL_W + 20]);
	EXPECT_EQ(Kyra::kOverlayTransparent, overlay[41 * Kyra::SCREEN_OVL_W + 21]);
	screen->updateScreen();
	EXPECT_EQ(5, rig.system.screenPixel(20, 40));
}

TEST_F(SjisDrawTest, ASingleByteCharacterDrawnUnderOverlayTextClearsTheTextThere) {
	rig.game.writeFile("8FAT.FNT", testFont().bytes());
	screen->loadFont(1, "8FAT.FNT");
	screen->setFont(1);
	const uint8 plain[2] = { Kyra::kOverlayTransparent, 9 };
	screen->setTextColor(plain, 0, 1);
	screen->setCurPage(0);
	screen->drawCharSJIS(0x4081, 10, 20);
	const uint8 *overlay = screen->overlay(0);
	ASSERT_EQ(9, overlay[40 * Kyra::SCREEN_OVL_W + 20]);
	// 'B' (7 wide, one line of nibble 2) drawn on the page at the same place.
	const uint8 colours[3] = { 0, 15, 12 };
	screen->setTextColor(colours, 0, 2);
	screen->drawChar('B', 10, 20);
	EXPECT_EQ(12, screen->getPagePixel(0, 10, 20));
	EXPECT_EQ(Kyra::kOverlayTransparent, overlay[40 * Kyra::SCREEN_OVL_W + 20]);
	EXPECT_EQ(Kyra::kOverlayTransparent, overlay[43 * Kyra::SCREEN_OVL_W + 23]);
	screen->updateScreen();
	EXPECT_EQ(12, rig.system.screenPixel(20, 40));
}

// In the Japanese release a double-byte character counts as one character
// nine pixels wide when a text is measured, as printText advances it.
TEST_F(SjisDrawTest, TextWidthsCountADoubleByteCharacterAsNinePixels) {
	FntWriter font = testFont();
	font.defaultWidth = 8;
	rig.game.writeFile("8FAT.FNT", font.bytes());
	screen->loadFont(1, "8FAT.FNT");
	screen->setFont(1);
	struct Case {
		const char *text;
		int width;
	};
	const Case cases[] = {
		{ "\x81\x40", 9 },
		{ "A\x81\x40", 13 },
		{ "\x88\x9F\x81\x40" "B", 25 },
		{ "\x81\x40\rAB", 11 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.width, screen->getTextWidth(c.text)) << testing::PrintToString(c.text);
}

TEST(SjisStartTest, TheJapaneseReleaseNeedsItsFontRom) {
	KyraRig rig;
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	flags.lang = Common::JA_JPN;
	flags.doubleResolution = true;
	EXPECT_DEATH(rig.started(flags), "missing font rom \\('FMT_FNT.ROM'\\) required for this version");
}

} // End of anonymous namespace

namespace {

TEST(SentenceLineTest, TheLineIsDrawnInItsColourAndFades) {
	KyraRig rig;
	FntWriter font = testFont();
	rig.game.writeFile("FONTS.PAK", PakWriter().add("8FAT.FNT", font.bytes()).bytes());
	Kyra::KyraEngine &e = rig.started();
	Kyra::Screen &screen = *e.screen();
	screen.loadFont(1, "8FAT.FNT");
	e.setupTimers();
	screen.getPalette(0)[179 * 3 + 0] = 6;
	screen.getPalette(0)[179 * 3 + 1] = 2;
	screen.getPalette(0)[179 * 3 + 2] = 40;
	screen.setCurPage(0);
	e.updateSentenceCommand("A", "A", 179);
	// The line's box in colour 12, the text in colour 255.
	EXPECT_EQ(12, screen.getPagePixel(0, 8, 143));
	EXPECT_EQ(255, screen.getPagePixel(0, 8, 144));
	// The second A starts two pixels later (width 4, spacing -2): its
	// last column is x 13.
	EXPECT_EQ(255, screen.getPagePixel(0, 13, 144));
	EXPECT_EQ(12, screen.getPagePixel(0, 14, 144));
	EXPECT_EQ(12, screen.getPagePixel(0, 311, 152));
	EXPECT_EQ(6, screen.getPalette(0)[255 * 3]);
	EXPECT_EQ(40 * 4 + 0, rig.system.palette()[255 * 4 + 2]);
	EXPECT_EQ(900, e.getTimerDelay(31));

	// Nothing fades before the timer asks.
	e.updateTextFade();
	EXPECT_EQ(6, e.sentenceColour()[0]);
	e.timerFadeText(31);
	e.updateTextFade();
	EXPECT_EQ(std::vector<uint8>({ 2, 0, 36 }), std::vector<uint8>(e.sentenceColour(), e.sentenceColour() + 3));
	EXPECT_FALSE(e.textFadeRequested());
	e.updateTextFade();
	EXPECT_EQ(36, e.sentenceColour()[2]) << "the fade ends with the first component at 0";
	EXPECT_EQ(36, screen.getPalette(0)[255 * 3 + 2]);
}

} // End of anonymous namespace
