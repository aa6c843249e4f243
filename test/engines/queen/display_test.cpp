/*
 * Checks the display of the Queen engine: text and fonts, scrolling, dirty-block copying, picture
 * decoding, palette effects, blits and the idle-time blanker. A test starts an engine through
 * display() or on game files it has written itself, calls the Display, and then reads either the
 * Display's own buffers or what reached the fake system: screen pixels, palette uploads, cursor.
 * The two sides differ until update() copies a frame, so the order of drawing, marking and
 * updating is part of what is tested. Palette tests clear the upload list first, so that they
 * count only their own uploads.
 */
#include <gtest/gtest.h>

#include "engines/queen/display.h"
#include "engines/queen/input.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/fixture.h"

#include <string.h>

#include <array>
#include <memory>
#include <string>

using namespace QueenFixture;
using Queen::Display;

namespace {

// Holds the one engine a test has running at a time, with helpers that start it and read a whole
// font back from the screen.
class QueenDisplayTest : public QueenTestBase {
protected:
	// Starts a new engine and drops the previous one, so a Display pointer from an earlier call
	// must not be used afterwards. The upload list is emptied last, which keeps the palettes sent
	// during the start out of a test's counts.
	Display *display(const char *version = "PEM10") {
		_engine.reset(startEngine(version));
		// Palette uploads wait through the input; no need to wait here.
		_engine->input()->fastMode(true);
		_system.uploads().clear();
		return _engine->display();
	}

	// What a release's font draws: every glyph as the rows it puts on a
	// cleared screen (bit 7 the leftmost pixel) and every character width.
	struct DrawnFont {
		// Indexed by character code, then by row from the top.
		std::array<std::array<uint8, 8>, 256> glyphs;
		std::array<int, 256> widths;
	};
	// Reads the font from the outside, by drawing and measuring, so the tests need no access to
	// the font tables. The configured language is written on each call, empty by default, so that
	// "ru" from one call does not leak into the next.
	DrawnFont drawnFont(const char *version, const char *configuredLanguage = "") {
		Common::ConfigManager::instance().set("language", configuredLanguage, Common::ConfigManager::kTransientDomain);
		Display *d = display(version);
		DrawnFont font;
		for (int c = 0; c < 256; ++c) {
			memset(d->screenBuffer(), 0, 320 * 200);
			// Code 0 makes an empty string, so glyph 0 comes out blank.
			const char text[2] = { (char)c, 0 };
			// A character drawn alone; the terminator draws nothing.
			d->drawText(40, 40, 1, text, false);
			std::array<uint8, 8> &rows = font.glyphs[c];
			rows.fill(0);
			int inked = 0;
			// Scans the whole screen and not just the cell, so that stray pixels are counted too.
			// A pixel at x 43, y 41 sets bit 0x80 >> 3 = 0x10 in rows[1].
			for (int y = 0; y < 200; ++y)
				for (int x = 0; x < 320; ++x)
					if (d->screenBuffer()[y * 320 + x]) {
						++inked;
						if (y >= 40 && y < 48 && x >= 40 && x < 48)
							rows[y - 40] |= 0x80 >> (x - 40);
					}
			int inCell = 0;
			for (uint8 r : rows)
				inCell += __builtin_popcount(r);
			// Pixels outside the cell raise inked but not inCell, so the two counts agree only if
			// the glyph stays within its 8x8 cell.
			EXPECT_EQ(inked, inCell) << "glyph " << c << " reaches outside its 8x8 cell";
			font.widths[c] = d->charWidth((uint8)c);
		}
		return font;
	}

	std::unique_ptr<Queen::QueenEngine> _engine;
};

bool hasInk(const std::array<uint8, 8> &glyph) {
	for (uint8 r : glyph)
		if (r)
			return true;
	return false;
}

// The width the glyph's pixels give it: its rightmost inked column + 2.
int inkedWidth(const std::array<uint8, 8> &glyph) {
	// Merging the rows shows which columns hold ink at all. For the regular 'A' the rows merge to
	// 0xFE, the rightmost column is 6 and the width 8. A blank glyph leaves rightmost at 0 and
	// gets 2; one that reaches column 7 gets 9.
	uint8 columns = 0;
	for (uint8 r : glyph)
		columns |= r;
	int rightmost = 0;
	for (int col = 0; col < 8; ++col)
		if (columns & (0x80 >> col))
			rightmost = col;
	return rightmost + 2;
}

TEST_F(QueenDisplayTest, TextSlotsFollowTheRowRules) {
	Display *d = display();
	d->textCurrentColor(5);
	// Row 0 and column 0 are both moved to 1, so the text is found in slot 1 at x 1.
	d->setText(0, 0, "Hi");
	EXPECT_STREQ("Hi", d->textAt(1).c_str());
	EXPECT_EQ(1, d->textXAt(1));
	// Row 200 is one past the last row, and the call has to return without storing anything there.
	d->setText(10, 200, "ignored");
	d->setText(10, 50, "Row");
	EXPECT_STREQ("Row", d->textAt(50).c_str());
	d->eraseTextRows(40, 60);
	EXPECT_TRUE(d->textAt(50).empty());
	// The rows are in order, so it is the upper bound that fails. The death test runs in a child
	// process and leaves this Display usable.
	EXPECT_DEATH(d->eraseTextRows(5, 200), "y1 <= y2 && y2 < GAME_SCREEN_HEIGHT");
}

TEST_F(QueenDisplayTest, CharacterWidths) {
	Display *d = display();
	EXPECT_EQ(2, d->charWidth(160));  // a blank glyph
	// A space has no pixels, yet it is 4 wide instead of the 2 of other blank glyphs.
	EXPECT_EQ(4, d->charWidth(' '));
	// '^' is one narrower than its pixels say; 'W' is as wide as they say.
	EXPECT_GE(d->charWidth('W'), 4);
	EXPECT_EQ(d->textWidth("WW"), 2 * d->charWidth('W'));
	// The optional length limits the measuring to the first characters, here the W alone.
	EXPECT_EQ(d->charWidth('W'), d->textWidth("WX", 1));
	EXPECT_DEATH(d->textWidth("ab", 3), "len <= strlen\\(text\\)");
}

TEST_F(QueenDisplayTest, CentredTextWiderThanTheScreenLosesBothEnds) {
	Display *d = display();
	// At 4 pixels or more for each W, a hundred of them need at least 400 of the 320 columns. The
	// different letters at the ends show that both sides were cut.
	std::string wide(100, 'W');
	wide[0] = 'A';
	wide[99] = 'Z';
	d->placeCentredText(20, wide.c_str());
	const Common::String &placed = d->textAt(20);
	ASSERT_FALSE(placed.empty());
	EXPECT_LT(placed.size(), wide.size());
	EXPECT_EQ('W', placed.c_str()[0]);
	EXPECT_EQ('W', placed.c_str()[placed.size() - 1]);
	EXPECT_GT(d->textXAt(20), 0);
	EXPECT_LE(d->textWidth(placed.c_str()), 320);
	d->placeCentredText(30, "Short");
	EXPECT_EQ(d->centredTextX("Short"), d->textXAt(30));
}

TEST_F(QueenDisplayTest, HorizontalScrollFollowsTheCamera) {
	Display *d = display();
	QueenGameDir wide;
	// A 640-pixel room.
	_game.writeRebuilt("PEM10", { { "QUEEN.JAS", jasFile("PEM10") }, { "QUEEN2.JAS", textFile() }, { "ROOM1.PCX", pcxPicture(640, 150) } });
	// Replaces the engine started above, so d has to be fetched again before use.
	_engine.reset(startEngineOnWrittenGame());
	d = _engine->display();
	d->loadRoomPicture("ROOM1", 1);
	EXPECT_EQ(640, d->backdropWidth());
	// The scroll is the camera less half a screen, held between 0 and 640 - 320: 100 - 160 gives
	// 0, 300 - 160 gives 140, and 700 - 160 = 540 is cut to 320.
	struct Case {
		int16 camera, scroll;
	} const cases[] = { { 100, 0 }, { 300, 140 }, { 700, 320 } };
	for (const Case &c : cases) {
		d->horizontalScrollUpdate(c.camera);
		EXPECT_EQ(c.scroll, d->horizontalScroll());
	}
	// Setting the scroll directly is held to the same range as following the camera.
	d->horizontalScroll(1000);
	EXPECT_EQ(320, d->horizontalScroll());
	d->horizontalScroll(-4);
	EXPECT_EQ(0, d->horizontalScroll());
	d->composeFrame();
}

TEST_F(QueenDisplayTest, RoomNamesThatCannotNameAFileGiveNoPicture) {
	Display *d = display();
	d->loadRoomPicture("ROOM1", 1);
	// One pixel of the loaded room serves as a witness: the two bad names after it must leave the
	// backdrop as it was.
	const uint8 before = d->backdropBuffer()[0];
	d->loadRoomPicture("AVERYLONGROOMNAME", 1);
	d->loadRoomPicture("", 1);
	EXPECT_EQ(before, d->backdropBuffer()[0]);
	// A picture too large for the backdrop is refused and leaves the room empty-sized.
	_game.writeRebuilt("PEM10", { { "QUEEN.JAS", jasFile("PEM10") }, { "QUEEN2.JAS", textFile() }, { "ROOM1.PCX", pcxPicture(700, 10) } });
	_engine.reset(startEngineOnWrittenGame());
	_engine->display()->loadRoomPicture("ROOM1", 1);
	EXPECT_EQ(0, _engine->display()->backdropWidth());
}

TEST_F(QueenDisplayTest, CursorShakeAndSpeakerArea) {
	Display *d = display();
	// Two rows of three pixels.
	const uint8 arrow[6] = { 0, 1, 1, 1, 1, 0 };
	d->setMouseCursor(arrow, 3, 2);
	d->showMouseCursor(true);
	EXPECT_TRUE(_system.cursor().visible);
	EXPECT_EQ(3u, _system.cursor().w);
	EXPECT_EQ(1, _system.cursor().hotspotX);
	EXPECT_EQ(1, _system.cursor().hotspotY);
	EXPECT_EQ(0, _system.cursor().keycolor);
	d->showMouseCursor(false);
	EXPECT_FALSE(_system.cursor().visible);
	// The argument asks for a reset: false moves the screen by 3, true brings it back to 0.
	d->shake(false);
	EXPECT_EQ(3, _system.shakePos());
	d->shake(true);
	EXPECT_EQ(0, _system.shakePos());
	d->markSpeakerArea(Common::Rect(10, 20, 30, 40));
	EXPECT_EQ(20, _system.focusRectangle().top);
}

TEST_F(QueenDisplayTest, NarrowRoomsNeverScroll) {
	Display *d = display();
	d->loadRoomPicture("ROOM1", 1);
	// The same camera position scrolls the 640-pixel room by 320; a room no wider than the screen
	// has nowhere to go.
	d->horizontalScrollUpdate(700);
	EXPECT_EQ(0, d->horizontalScroll());
}

TEST_F(QueenDisplayTest, PanelAppearsOnlyOutsideFullScreen) {
	Display *d = display();
	d->loadRoomPicture("ROOM1", 1);
	// Gives the panel one known colour, so that a single pixel below the room tells whether panel
	// or picture was composed there.
	memset(d->panelBuffer(), 77, 320 * 50);
	d->screenMode(2, true);  // a 200-row picture: full screen
	EXPECT_TRUE(d->fullscreen());
	d->composeFrame();
	EXPECT_EQ(Queen::QueenEngine::FRAME_PERIOD, 100);
	// Row 170 lies in the bottom 50 rows, which full screen gives to the picture. In the other
	// mode the same pixel comes from row 20 of the panel and has to be 77.
	EXPECT_EQ(roomPixel(0, 170), d->screenBuffer()[170 * 320]);
	d->screenMode(1, false);
	EXPECT_FALSE(d->fullscreen());
	d->composeFrame();
	EXPECT_EQ(77, d->screenBuffer()[170 * 320]);
	// The last room row above the panel still shows the picture.
	EXPECT_EQ(roomPixel(0, 149), d->screenBuffer()[149 * 320]);
	// Nothing else changes the mode.
	d->screenMode(2, false);
	EXPECT_FALSE(d->fullscreen());
}

TEST_F(QueenDisplayTest, DirtyBlocksAreCopiedInTwoFrames) {
	Display *d = display();
	// Uses up the start's whole-screen copy, which would otherwise hide whether single blocks are
	// copied.
	d->update();  // the first whole copy after start
	EXPECT_EQ(0, _system.screenPixel(17, 9));
	d->screenBuffer()[9 * 320 + 17] = 42;
	d->markBlocksDirty(17, 9, 1, 1);
	int updates = _system.updateScreenCount();
	d->update();
	EXPECT_EQ(42, _system.screenPixel(17, 9));
	// Changed without a new mark: the block is still copied because one mark lasts for two frames.
	d->screenBuffer()[9 * 320 + 17] = 43;
	d->update();
	EXPECT_EQ(43, _system.screenPixel(17, 9));
	d->screenBuffer()[9 * 320 + 17] = 44;
	d->update();
	EXPECT_EQ(43, _system.screenPixel(17, 9));  // the block's two frames are over
	// Three updates ran but only two reached the system; the one with no dirty block left skips
	// the screen update.
	EXPECT_EQ(updates + 2, _system.updateScreenCount());
}

TEST_F(QueenDisplayTest, ForcedRefreshCopiesTheWholeScreenTwice) {
	Display *d = display();
	d->update();
	d->requestFullRefresh();
	// The bottom right corner lies far from the block marked below, so only a whole-screen copy
	// can bring it over.
	d->screenBuffer()[199 * 320 + 319] = 9;
	d->markBlocksDirty(0, 0, 8, 8);  // no effect until the first copy
	d->update();
	EXPECT_EQ(9, _system.screenPixel(319, 199));
	d->screenBuffer()[199 * 320 + 319] = 10;
	d->update();
	EXPECT_EQ(10, _system.screenPixel(319, 199));
	// Both whole copies are used up by now, and so is the mark set on this block earlier, so the
	// change has to stay behind.
	d->screenBuffer()[0] = 11;
	d->update();
	EXPECT_NE(11, _system.screenPixel(0, 0));
}

TEST_F(QueenDisplayTest, TextsDrawnNearTheEdgesStayInTheScreen) {
	Display *d = display();
	d->textCurrentColor(3);
	// Only four columns and one row are left at this position, so nearly all of the text has to be
	// clipped.
	d->setText(316, 199, "WWWW");
	d->setText(1, 1, "W");
	d->drawTexts();
	int coloured = 0;
	for (int i = 0; i < 320 * 200; ++i)
		coloured += d->screenBuffer()[i] == 3;
	// Asks only for some text in colour 3; TextsAreClippedToTheScreen checks where the pixels
	// land.
	EXPECT_GT(coloured, 0);
}

TEST_F(QueenDisplayTest, RussianAndHebrewFontsShareTheRegularAscii) {
	const DrawnFont regular = drawnFont("PEM10");
	const DrawnFont russian = drawnFont("PEM10", "ru");
	const DrawnFont hebrew = drawnFont("PHM10");
	// One byte a row with bit 7 leftmost: 0x38 inks columns 2 to 4, and the empty last row leaves
	// a gap below the letter.
	const std::array<uint8, 8> capitalA = { 0x38, 0x7C, 0xC6, 0xC6, 0xFE, 0xC6, 0xC6, 0x00 };
	EXPECT_EQ(capitalA, regular.glyphs['A']);
	for (int c = 0; c < 128; ++c) {
		SCOPED_TRACE(c);
		// Codes 33 to 126. The space and 127 count as blank, as do the control codes.
		const bool printable = c > 32 && c < 127;
		EXPECT_EQ(printable, hasInk(regular.glyphs[c]));
		EXPECT_EQ(regular.glyphs[c], russian.glyphs[c]);
		EXPECT_EQ(regular.glyphs[c], hebrew.glyphs[c]);
		// ASCII keeps the cell's last column free, as the width rule expects.
		for (uint8 r : regular.glyphs[c])
			EXPECT_EQ(0, r & 1);
	}
}

TEST_F(QueenDisplayTest, EachFontHoldsItsLettersWhereItsTextsPutThem) {
	const DrawnFont regular = drawnFont("PEM10");
	const DrawnFont russian = drawnFont("PEM10", "ru");
	const DrawnFont hebrew = drawnFont("PHM10");
	// A run of character codes, both ends included, in which every glyph must have ink or every
	// glyph must be blank. The blank runs catch letters placed at the wrong codes.
	struct Range {
		const char *font;
		const DrawnFont *drawn;
		int first, last;
		bool inked;
	} const ranges[] = {
		{ "regular", &regular, 0x80, 0xA0, false },   // no letters, no-break space
		{ "regular", &regular, 0xC0, 0xFF, true },    // accented Latin letters
		{ "russian", &russian, 0x80, 0xAF, true },    // Cyrillic A..ya up to pe
		{ "russian", &russian, 0xB0, 0xDF, false },
		{ "russian", &russian, 0xE0, 0xF1, true },    // er..ya, IO, io
		{ "russian", &russian, 0xF2, 0xFF, false },
		{ "hebrew", &hebrew, 0x80, 0x9A, true },      // alef..tav
		{ "hebrew", &hebrew, 0x9B, 0xFF, false },
	};
	for (const Range &r : ranges)
		for (int c = r.first; c <= r.last; ++c) {
			SCOPED_TRACE(testing::Message() << r.font << " " << c);
			EXPECT_EQ(r.inked, hasInk(r.drawn->glyphs[c]));
		}
	// The marks Spanish and French texts use beside the letters.
	for (int c : { 0xA1, 0xAB, 0xBB, 0xBF })
		EXPECT_TRUE(hasInk(regular.glyphs[c])) << c;
	// No two letters of one alphabet look alike where they must differ.
	EXPECT_NE(russian.glyphs[0x88], russian.glyphs[0x89]);  // I, short I
	EXPECT_NE(hebrew.glyphs[0x8A], hebrew.glyphs[0x8B]);    // final kaf, kaf
	EXPECT_NE(regular.glyphs[0xE8], regular.glyphs[0xE9]);  // e grave, e acute
}

TEST_F(QueenDisplayTest, FontFollowsTheGameLanguage) {
	const DrawnFont regular = drawnFont("PEM10");
	// A French release stays French whatever language the user asked for.
	const DrawnFont french = drawnFont("PFM10", "ru");
	// The same "ru" does take effect on this release, which shows that it is the French release
	// that overrides the setting.
	const DrawnFont russian = drawnFont("PEM10", "ru");
	const DrawnFont hebrew = drawnFont("PHM10");
	// Compares all 256 glyphs, not just a sample.
	EXPECT_EQ(regular.glyphs, french.glyphs);
	// Cyrillic YA and Hebrew alef have pixels only in their own font.
	EXPECT_TRUE(hasInk(russian.glyphs[0x9F]));
	EXPECT_FALSE(hasInk(regular.glyphs[0x9F]));
	EXPECT_FALSE(hasInk(hebrew.glyphs[0x9F]));
	EXPECT_TRUE(hasInk(hebrew.glyphs[0x80]));
	EXPECT_FALSE(hasInk(regular.glyphs[0x80]));
	EXPECT_NE(russian.glyphs[0x80], hebrew.glyphs[0x80]);
	// Cyrillic A is drawn like the Latin one; e acute becomes shcha.
	EXPECT_EQ(regular.glyphs['A'], russian.glyphs[0x80]);
	EXPECT_NE(regular.glyphs[0xE9], russian.glyphs[0xE9]);
	EXPECT_FALSE(hasInk(hebrew.glyphs[0xE9]));
}

TEST_F(QueenDisplayTest, CharacterWidthsComeFromTheChosenFont) {
	const DrawnFont regular = drawnFont("PEM10");
	const DrawnFont russian = drawnFont("PEM10", "ru");
	const DrawnFont hebrew = drawnFont("PHM10");
	// Fixed widths taken as samples. The loop after them compares the widths with the pixels,
	// which alone would not notice a glyph whose shape and width were wrong together.
	struct Case {
		const char *font;
		const DrawnFont *drawn;
		int c;
		int width;
	} const cases[] = {
		{ "regular", &regular, ' ', 4 },
		{ "regular", &regular, '^', 6 },   // its pixels say 7
		{ "regular", &regular, 0x01, 2 },  // an empty glyph
		{ "regular", &regular, 0xA0, 2 },
		{ "regular", &regular, 'A', 8 },
		{ "regular", &regular, 'l', 3 },
		{ "russian", &russian, ' ', 4 },
		{ "russian", &russian, 0x98, 9 },  // SHA fills all eight columns
		{ "russian", &russian, 0xA0, 7 },  // small a, where the regular font has nothing
		{ "hebrew", &hebrew, 0x99, 9 },    // shin
		{ "hebrew", &hebrew, 0xA0, 2 },
	};
	for (const Case &k : cases)
		EXPECT_EQ(k.width, k.drawn->widths[k.c]) << k.font << " " << k.c;
	for (const DrawnFont *font : { &regular, &russian, &hebrew })
		for (int c = 0; c < 256; ++c) {
			// The space breaks the pixel rule: it is 4 wide where a blank glyph would give 2.
			if (c == ' ')
				continue;
			SCOPED_TRACE(c);
			EXPECT_EQ(inkedWidth(font->glyphs[c]) - (c == '^' ? 1 : 0), font->widths[c]);
		}
}

TEST_F(QueenDisplayTest, TextsAreClippedToTheScreen) {
	Display *d = display();
	const std::string longText(60, 'W');
	struct Case {
		uint16 x, y;
		bool outlined;
	} const cases[] = {
		{ 300, 100, true },   // runs off the right edge
		{ 312, 196, true },   // and off the bottom
		{ 0, 0, true },       // its outline starts above and left of the screen
		{ 319, 199, false },  // a single column and row left
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
		memset(d->screenBuffer(), 0, 320 * 200);
		d->drawText(k.x, k.y, 3, longText.c_str(), k.outlined);
		// The outline adds one pixel on each side. For the text at 0,0 both limits become -1,
		// which is why they are signed although x and y are not.
		const int left = k.outlined ? k.x - 1 : k.x;
		const int top = k.outlined ? k.y - 1 : k.y;
		// Ten rows are allowed, the eight of a glyph and one of outline above and below. A pixel
		// that wrapped round to the left edge or further down is counted as outside.
		int inside = 0, outside = 0;
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				if (d->screenBuffer()[y * 320 + x]) {
					// Nothing wraps onto the next row or back to the left.
					if (x >= left && y >= top && y < top + 10)
						++inside;
					else
						++outside;
				}
		EXPECT_GT(inside, 0);
		EXPECT_EQ(0, outside);
		// The clipped text has marked blocks as well, and copying them must cope with the screen's
		// edges.
		d->update();
	}
}

TEST_F(QueenDisplayTest, PcxDecoderRefusesWhatDoesNotFit) {
	// Exactly 16 by 4 pixels, the limits passed to the decoder, so a larger picture has no room
	// here.
	uint8 dst[16 * 4];
	uint8 pal[256 * 3];
	uint16 w = 0, h = 0;
	std::vector<byte> good = pcxPicture(16, 4);
	ASSERT_TRUE(Display::decodePCX(good.data(), (uint32)good.size(), dst, 16, 4, &w, &h, pal, 0, 256));
	EXPECT_EQ(16, w);
	EXPECT_EQ(4, h);
	EXPECT_EQ(roomPixel(8, 3), dst[3 * 16 + 8]);
	// The second palette byte is the green of colour 0.
	EXPECT_EQ(255, pal[1]);

	struct Case {
		const char *what;
		std::vector<byte> bytes;
	};
	std::vector<byte> tooWide = pcxPicture(32, 4);
	std::vector<byte> cut = good;
	// Skips the 128-byte header and takes eight bytes out of the pixel data, so the data runs out
	// before the last row is filled.
	cut.erase(cut.begin() + 128 + 4, cut.begin() + 128 + 12);  // pixel data ends early
	const Case cases[] = {
		{ "too wide", tooWide },
		{ "cut short", cut },
		{ "header only", std::vector<byte>(good.begin(), good.begin() + 128) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_FALSE(Display::decodePCX(c.bytes.data(), (uint32)c.bytes.size(), dst, 16, 4, &w, &h, pal, 0, 256));
	}
}

// The checks kept as warnings (a damaged file must not stop the game) name
// the condition they stand in for, with the source file and line.
TEST_F(QueenDisplayTest, WarningsStandingInForAssertionsNameTheirCondition) {
	ByteWriter w;
	w.tag("FORM").be32(0).tag("ILBM");
	// The 20 bytes are the width and height (2 each), 4 skipped bytes, the number of planes and 11
	// more.
	w.tag("BMHD").be32(20).be16(16).be16(1).fill(0, 4).u8(1).fill(0, 11);
	w.tag("CMAP").be32(6).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
	// A run byte of 1 means that two literal bytes follow, which is one 16-pixel row of a single
	// plane.
	w.tag("BODY").be32(3).u8(1).u8(0x80).u8(0x00);
	uint8 dst[16];
	uint8 pal[9] = { 0 };
	uint16 width = 0, height = 0;
	testing::internal::CaptureStderr();
	// Asks for colours 0 to 3 while the six CMAP bytes hold only two, so palEnd 3 is greater than
	// 6 / 3 and the warning is due. The buffer pal has room for all three.
	Display::decodeILBM(w.data(), (uint32)w.size(), dst, 16, 1, &width, &height, pal, 0, 3);
	std::string warnings = testing::internal::GetCapturedStderr();
	// The search text ends with the opening bracket, so the file and line behind it can change
	// without failing the test.
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed palStart <= palEnd && palEnd <= size / 3 (")) << warnings;

	// A mask of ten rows of blocks, for a room whose walk reaches row 149.
	std::vector<byte> mask(160 * 10, 0);
	std::vector<byte> lum = { 0, 0, 0, 2, (byte)-1, 0 };
	_game.writeRebuilt("PEM10", { { "QUEEN.JAS", jasFile("PEM10") }, { "QUEEN2.JAS", textFile() },
	                              { "ROOM1.PCX", pcxPicture(320, 150) }, { "ROOM1.MSK", mask }, { "ROOM1.LUM", lum } });
	_engine.reset(startEngineOnWrittenGame());
	Display *d = _engine->display();
	d->loadRoomPicture("ROOM1", 1);
	testing::internal::CaptureStderr();
	// With four room rows to a mask row, room row 100 falls in mask row 25, beyond the ten rows
	// given.
	d->dynalumUpdate(10, 100);
	warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed offset < _dynalum.mskSize (")) << warnings;
}

TEST_F(QueenDisplayTest, IlbmDecoderMergesPlanes) {
	// 16x1, two planes; row bytes: plane 0 = 80 00, plane 1 = C0 00.
	ByteWriter w;
	w.tag("FORM").be32(0).tag("ILBM");
	w.tag("BMHD").be32(20).be16(16).be16(1).fill(0, 4).u8(2).fill(0, 11);
	w.tag("CMAP").be32(6).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
	// Pixel 0 is set in both planes and gives 1 + 2 = 3, pixel 1 only in the second and gives 2,
	// pixel 2 in neither. The last argument of the call below adds 10 to each.
	w.tag("BODY").be32(6).u8(1).u8(0x80).u8(0x00).u8(1).u8(0xC0).u8(0x00);
	uint8 dst[16];
	uint8 pal[6] = { 0 };
	uint16 width = 0, height = 0;
	ASSERT_TRUE(Display::decodeILBM(w.data(), (uint32)w.size(), dst, 16, 1, &width, &height, pal, 0, 2, 10));
	EXPECT_EQ(16, width);
	EXPECT_EQ(10 + 3, dst[0]);
	EXPECT_EQ(10 + 2, dst[1]);
	EXPECT_EQ(10 + 0, dst[2]);
	EXPECT_EQ(6, pal[5]);
	// The body cut inside the second plane.
	std::vector<byte> cut(w.data(), w.data() + w.size() - 2);
	EXPECT_FALSE(Display::decodeILBM(cut.data(), (uint32)cut.size(), dst, 16, 1, &width, &height, pal, 0, 2));
	// More planes than a byte holds.
	std::vector<byte> planes(w.data(), w.data() + w.size());
	// The plane count: 12 bytes of FORM header, 8 of chunk tag and size, then 8 into the BMHD
	// data.
	planes[12 + 8 + 8] = 9;
	EXPECT_FALSE(Display::decodeILBM(planes.data(), (uint32)planes.size(), dst, 16, 1, &width, &height, pal, 0, 2));
}

TEST_F(QueenDisplayTest, FadesAndExemptRooms) {
	Display *d = display();
	d->loadRoomPicture("ROOM1", 12);
	_system.uploads().clear();
	d->palFadeIn(12);
	// Steps 0 to 16, both ends included. They cover colours 0 to 223 and leave the upper 32 alone.
	ASSERT_EQ(17u, _system.uploads().size());
	EXPECT_EQ(0u, _system.uploads()[0].start);
	EXPECT_EQ(224u, _system.uploads()[0].num);
	// The first step is fully black, and the last shows the green of colour 0 at its full 255.
	EXPECT_EQ(0, _system.uploads()[0].firstRed + _system.uploads()[0].firstGreen + _system.uploads()[0].firstBlue);
	EXPECT_EQ(255, _system.uploads()[16].firstGreen);
	EXPECT_TRUE(d->isPalScrollable());

	_system.uploads().clear();
	d->palFadeOut(12);
	EXPECT_EQ(17u, _system.uploads().size());
	EXPECT_FALSE(d->isPalScrollable());

	// Room 120 is not animated: its colours go with the next update.
	_system.uploads().clear();
	d->palFadeIn(120);
	// No upload comes from the call itself; the next update sends all 256 colours in one go.
	EXPECT_EQ(0u, _system.uploads().size());
	d->update();
	ASSERT_EQ(1u, _system.uploads().size());
	EXPECT_EQ(256u, _system.uploads()[0].num);
}

// Each step of a fade shows every colour of the room at step / 16 of its
// brightness, rounded down: in from black to the room's colours, then out.
TEST_F(QueenDisplayTest, EveryFadeStepShowsTheRoomsColoursAtItsShareOfTheirBrightness) {
	Display *d = display();
	uint8 *room = d->roomPaletteForWriting();
	// As 37 is odd, the bytes run through all 256 values before repeating, so the rounding is
	// tested for each value.
	for (int i = 0; i < 256 * 3; ++i)
		room[i] = (uint8)(i * 37 + 11);
	const int colours = 224;
	std::vector<std::vector<uint8> > shown;
	// Collects each palette as it appears on a screen update, leaving out the fourth byte of each
	// colour. A palette equal to the last one is dropped, so the full brightness that ends one
	// fade and starts the other counts once.
	_system.setUpdateHook([&] {
		std::vector<uint8> p;
		for (int c = 0; c < colours; ++c)
			p.insert(p.end(), _system.palette() + 4 * c, _system.palette() + 4 * c + 3);
		if (shown.empty() || shown.back() != p)
			shown.push_back(p);
	});
	d->palFadeIn(12);
	d->palFadeOut(12);
	// The hook refers to local variables, so it is taken off once the fades are done.
	_system.setUpdateHook(nullptr);
	std::vector<int> steps;
	for (int i = 0; i <= 16; ++i)
		steps.push_back(i);
	for (int i = 15; i >= 0; --i)
		steps.push_back(i);
	// 17 steps in and 16 out, 33 in all, since step 16 is shared.
	ASSERT_EQ(steps.size(), shown.size());
	for (size_t s = 0; s < steps.size(); ++s) {
		SCOPED_TRACE(s);
		int wrong = 0;
		// Integer division rounds down: the first byte is 11, so step 8 must show 88 / 16 = 5.
		for (int j = 0; j < colours * 3; ++j)
			wrong += shown[s][j] != steps[s] * room[j] / 16;
		EXPECT_EQ(0, wrong);
	}
	for (int j = 0; j < colours * 3; ++j)
		ASSERT_EQ(0, d->screenPalette()[j]) << "the screen palette faded out";

	// A fade out of the black screen still takes its 17 steps of black.
	_system.uploads().clear();
	d->palFadeOut(12);
	ASSERT_EQ(17u, _system.uploads().size());
	for (const auto &u : _system.uploads())
		EXPECT_EQ(0, u.firstRed + u.firstGreen + u.firstBlue);
	// The system palette has four bytes a colour, and the fourth stays 255 even in black.
	for (int j = 0; j < colours * 4; ++j)
		ASSERT_EQ(j % 4 == 3 ? 255 : 0, _system.palette()[j]);
}

TEST_F(QueenDisplayTest, ColourCyclingRunsOnOddFramesAndStopsWithTheLights) {
	Display *d = display();
	uint8 *room = d->roomPaletteForWriting();
	// Each colour's red is its own number, so a red value read later tells which colour moved
	// there.
	for (int i = 0; i < 256; ++i)
		room[i * 3] = (uint8)i;
	d->palFadeIn(120);  // all colours at once
	d->update();
	d->palCustomScroll(2);  // count 1: scrolls
	// Colours 120 to 127 turn by one place: the last one's value goes to the front.
	EXPECT_EQ(127, d->screenPalette()[120 * 3]);
	// The range widens from its empty value, 144..144.
	EXPECT_EQ(120, d->dirtyColourMin());
	EXPECT_EQ(144, d->dirtyColourMax());
	// The update also puts the changed range back to its empty value, which the call after it must
	// leave untouched.
	d->update();
	d->palCustomScroll(2);  // count 2: nothing
	EXPECT_EQ(127, d->screenPalette()[120 * 3]);
	EXPECT_EQ(144, d->dirtyColourMin());
	d->palCustomScroll(2);
	EXPECT_EQ(126, d->screenPalette()[120 * 3]);

	d->palLightsOff(2);
	EXPECT_EQ(0, d->screenPalette()[100 * 3]);
	// Low colours such as 15 keep their values when the lights go out.
	EXPECT_EQ(15, d->screenPalette()[15 * 3]);
	const uint8 before = d->screenPalette()[121 * 3];
	// Two calls, because one of them has an odd count and would turn the colours if the lights
	// were on.
	d->palCustomScroll(2);
	d->palCustomScroll(2);
	EXPECT_EQ(before, d->screenPalette()[121 * 3]);
	d->palLightsOn(2);
	EXPECT_EQ(100, d->screenPalette()[100 * 3]);
	EXPECT_TRUE(d->isPalScrollable());
}

TEST_F(QueenDisplayTest, RoomColourAdjustments) {
	struct Case {
		uint16 room;
		uint8 red, green, blue;  // colour 72 after loading; the picture gives (72, 183, 36)
	} const cases[] = {
		{ 28, 57, 183, 109 }, { 29, 72, 109, 21 }, { 30, 43, 146, 36 }, { 31, 72, 164, 25 }, { 1, 72, 183, 36 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room);
		// A new engine for each case, so that one room's adjustment does not carry over into the
		// next.
		Display *d = display();
		d->loadRoomPicture("ROOM1", c.room);
		EXPECT_EQ(c.red, d->roomPalette()[72 * 3 + 0]);
		EXPECT_EQ(c.green, d->roomPalette()[72 * 3 + 1]);
		EXPECT_EQ(c.blue, d->roomPalette()[72 * 3 + 2]);
	}
}

TEST_F(QueenDisplayTest, ClothesColoursOnlyOnThePc) {
	Display *pc = display();
	pc->palClothesDress();
	EXPECT_EQ(255, pc->screenPalette()[149 * 3]);
	// This call destroys the engine behind pc, which is not used again.
	Display *amiga = display("aEM10");
	const uint8 before = amiga->screenPalette()[149 * 3];
	amiga->palClothesDress();
	EXPECT_EQ(before, amiga->screenPalette()[149 * 3]);
	// display() emptied the list, so any upload found here would come from the clothes colours.
	EXPECT_EQ(0u, _system.uploads().size());
}

TEST_F(QueenDisplayTest, AmigaColourWrites) {
	Display *d = display("aEM10");
	d->palSetAmigaColor(5, 0xF81);
	// Each hex digit is widened by a factor of 17: F gives 255, 8 gives 136 and 1 gives 17. Colour
	// 5 starts at byte 5 * 3 = 15.
	EXPECT_EQ(255, d->roomPalette()[15]);
	EXPECT_EQ(136, d->roomPalette()[16]);
	EXPECT_EQ(17, d->roomPalette()[17]);
	EXPECT_EQ(146, d->getInkColor(Queen::INK_BG_PANEL));
}

TEST_F(QueenDisplayTest, DynamicLuminanceFollowsTheMask) {
	// A mask whose bottom row names luminance 1, the rest 0.
	std::vector<byte> mask(160 * 38, 0);
	for (int x = 0; x < 160; ++x)
		mask[37 * 160 + x] = 1;
	// Two entries of signed red, green and blue changes: entry 0 changes nothing, entry 1 is 2,
	// -1, 0.
	std::vector<byte> lum = { 0, 0, 0, 2, (byte)-1, 0 };
	_game.writeRebuilt("PEM10", { { "QUEEN.JAS", jasFile("PEM10") }, { "QUEEN2.JAS", textFile() },
	                              { "ROOM1.PCX", pcxPicture(320, 150) }, { "ROOM1.MSK", mask }, { "ROOM1.LUM", lum } });
	_engine.reset(startEngineOnWrittenGame());
	Display *d = _engine->display();
	d->loadRoomPicture("ROOM1", 1);
	d->palFadeIn(1);
	d->update();
	const uint8 red = d->roomPalette()[150 * 3], green = d->roomPalette()[150 * 3 + 1];
	// The entry's values are scaled by 4, so red rises by 8 and green falls by 4, kept within 0 to
	// 255. Row 500 is pulled up to the last room row, whose mask byte is 1.
	d->dynalumUpdate(10, 500);  // below the room: its last row
	EXPECT_EQ(std::min(255, red + 8), d->screenPalette()[150 * 3]);
	EXPECT_EQ(std::max(0, green - 4), d->screenPalette()[150 * 3 + 1]);
	EXPECT_EQ(144, d->dirtyColourMin());
	EXPECT_EQ(159, d->dirtyColourMax());
	d->update();
	d->dynalumUpdate(12, 149);  // same mask value: nothing changes
	// The update emptied the range to 144..144, so a maximum still at 144 means that no colour was
	// written.
	EXPECT_EQ(144, d->dirtyColourMax());
	// Negative positions are pulled to the top left corner, where the mask holds 0, and so the
	// room's own colours return.
	d->dynalumUpdate(-5, -5);
	EXPECT_EQ(red, d->screenPalette()[150 * 3]);
}

TEST_F(QueenDisplayTest, DirtyRectanglesOutsideTheScreenAreIgnored) {
	Display *d = display();
	d->update();
	d->markBlocksDirty(320, 0, 8, 8);
	d->markBlocksDirty(0, 200, 8, 8);
	// Only the last four columns and rows are on the screen; a mark that was not cut would reach
	// past the block table.
	d->markBlocksDirty(316, 196, 100, 100);  // cut at the edge
	int updates = _system.updateScreenCount();
	d->screenBuffer()[199 * 320 + 319] = 8;
	d->update();
	EXPECT_EQ(8, _system.screenPixel(319, 199));
	// One frame counted, from the third mark; it also shows that the rectangle cut at the edge
	// still counts.
	EXPECT_EQ(updates + 1, _system.updateScreenCount());
}

TEST_F(QueenDisplayTest, BlitsSkipColourZeroWhenMaskedAndMirrorLeftwards) {
	Display *d = display();
	const uint8 src[4] = { 1, 0, 2, 3 };
	// Two rows of eight; the blit goes to the second, so the first shows whether anything was
	// written above it.
	uint8 dst[2 * 8];
	struct Case {
		const char *what;
		uint16 x;
		bool xflip, masked;
		// In the mirrored case x is where the first source pixel lands and the rest run to the
		// left: 1 at column 6, the masked 0 leaves column 5 alone, then 2 at column 4 and 3 at
		// column 3.
		uint8 row[8];
	} const cases[] = {
		{ "plain", 1, false, false, { 9, 1, 0, 2, 3, 9, 9, 9 } },
		{ "masked", 1, false, true, { 9, 1, 9, 2, 3, 9, 9, 9 } },
		{ "mirrored", 6, true, true, { 9, 9, 9, 3, 2, 9, 1, 9 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		memset(dst, 9, sizeof(dst));
		d->blit(dst, 8, c.x, 1, src, 4, 4, 1, c.xflip, c.masked);
		EXPECT_EQ(0, memcmp(c.row, dst + 8, 8));
		EXPECT_EQ(9, dst[0]);
	}
	// Nine pixels do not fit a row of eight.
	EXPECT_DEATH(d->blit(dst, 8, 0, 0, src, 4, 9, 1, false, false), "w <= dstPitch");
	// Columns 2 to 4 of both rows: byte 8 + 4 is the last one filled and 8 + 5 keeps its 9.
	d->fill(dst, 8, 2, 0, 3, 2, 4);
	EXPECT_EQ(4, dst[8 + 4]);
	EXPECT_EQ(9, dst[8 + 5]);
}

TEST_F(QueenDisplayTest, InventoryItemsGoIntoThePanel) {
	struct Case {
		const char *version;
		bool withPicture;
		// What the slot must show. An item's colours are lowered by 112 on the Amiga, 200 becoming
		// 88; without a picture the slot gets a solid colour, 226 or 146.
		uint8 pixel;
	} const cases[] = {
		{ "PEM10", true, 200 }, { "PEM10", false, 226 }, { "aEM10", true, 200 - 112 }, { "aEM10", false, 146 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + (c.withPicture ? " picture" : " empty"));
		Display *d = display(c.version);
		const uint8 item[4] = { 200, 200, 200, 200 };
		d->drawInventoryItem(c.withPicture ? item : nullptr, 10, 5, 2, 2);
		// The bottom right pixel of the 2 by 2 item at 10, 5. The next column must stay 0.
		EXPECT_EQ(c.pixel, d->panelBuffer()[6 * 320 + 11]);
		EXPECT_EQ(0, d->panelBuffer()[6 * 320 + 12]);
	}
}

TEST_F(QueenDisplayTest, PanelPictureFillsTheBottomFortyRowsAndItsColours) {
	std::vector<byte> panel = pcxPicture(320, 50);
	_game.writeRebuilt("PEM10", { { "QUEEN.JAS", jasFile("PEM10") }, { "QUEEN2.JAS", textFile() }, { "PANEL.PCX", panel } });
	_engine.reset(startEngineOnWrittenGame());
	Display *d = _engine->display();
	d->loadPanelPicture();
	// The picture starts at panel row 10, so row 9 keeps its 0. Its row 39 is the last to fit, at
	// panel row 49, although the file has 50 rows.
	EXPECT_EQ(0, d->panelBuffer()[9 * 320]);
	EXPECT_EQ(roomPixel(0, 0), d->panelBuffer()[10 * 320]);
	EXPECT_EQ(roomPixel(8, 39), d->panelBuffer()[49 * 320 + 8]);
	// The picture's colours 144..255 are the panel's, in both palettes.
	EXPECT_EQ(200, d->roomPalette()[200 * 3]);
	// In this picture the green of a colour is 255 less its number, here 255 - 200 = 55.
	EXPECT_EQ(55, d->screenPalette()[200 * 3 + 1]);
}

TEST_F(QueenDisplayTest, GreyPanelAndFlashLeaveTheScreenPalette) {
	Display *d = display();
	d->loadRoomPicture("ROOM1", 120);
	d->palFadeIn(120);
	d->update();
	_system.uploads().clear();
	d->palGreyPanel();
	ASSERT_EQ(1u, _system.uploads().size());
	EXPECT_EQ(224u, _system.uploads()[0].start);
	EXPECT_EQ(32u, _system.uploads()[0].num);
	// The grey is two thirds of the colour's green: 31 * 2 / 3 = 20. It is sent to the system
	// only, so the screen palette still holds 224 for its red.
	EXPECT_EQ((255 - 224) * 2 / 3, _system.uploads()[0].firstRed);
	EXPECT_EQ(_system.uploads()[0].firstRed, _system.uploads()[0].firstBlue);
	EXPECT_EQ(224, d->screenPalette()[224 * 3]);

	_system.uploads().clear();
	d->palFlash();
	// White first, then the screen's own colours again. The 0 checked below is the red of colour
	// 0, and colour 40 has its green of 255 - 40 = 215 back.
	ASSERT_EQ(2u, _system.uploads().size());
	EXPECT_EQ(255, _system.uploads()[0].firstRed);
	EXPECT_EQ(0, _system.uploads()[1].firstRed);
	// The screen's colours are back.
	EXPECT_EQ(d->screenPalette()[40 * 3 + 1], _system.palette()[40 * 4 + 1]);
	EXPECT_EQ(215, _system.palette()[40 * 4 + 1]);
}

TEST_F(QueenDisplayTest, GlowOfRoom123RisesAndFalls) {
	Display *d = display();
	uint8 *room = d->roomPaletteForWriting();
	// With a black room, the glow is the only source of red in the values collected below.
	memset(room, 0, 256 * 3);
	d->palFadeIn(123);
	d->update();
	std::vector<int> reds;
	for (int i = 0; i < 12; ++i) {
		d->palCustomScroll(123);
		// Red changes by 16 a call, or 2 after the division. It peaks at 18 on the tenth call and
		// then falls, so twelve calls show the turn.
		reds.push_back(d->screenPalette()[100 * 3] / 8);
		EXPECT_EQ(96, d->dirtyColourMin());
		EXPECT_EQ(144, d->dirtyColourMax());
	}
	const std::vector<int> expected = { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 16, 14 };
	EXPECT_EQ(expected, reds);
	EXPECT_EQ(0, d->screenPalette()[111 * 3]);  // colour 111 is not part of it
}

TEST_F(QueenDisplayTest, TheBlankerTakesItsThreeEffectsInTurnUntilThePlayerActs) {
	Display *d = display();
	Queen::Input *input = _engine->input();
	uint8 *screen = d->screenBuffer();
	// A checkerboard of 0 and 40: any 2x2 square holds two of each, so the
	// pixel spread leaves a square of 0 or 40 and the melt one of 20.
	auto checkerboard = [&] {
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				screen[y * 320 + x] = ((x + y) & 1) ? 40 : 0;
	};
	// The number of pixels that differ after a blanker run, and their new values.
	struct Changed {
		int pixels = 0;
		std::vector<int> values;
	};
	// One whole turn of the blanker: fill the screen, let the idle time pass, queue a mouse move,
	// run, and compare the screen with the copy taken before. The queued move has to be there
	// before the call, since it is what ends the effect.
	auto blank = [&]() -> Changed {
		checkerboard();
		std::vector<uint8> before(screen, screen + 320 * 200);
		// display() turned fast mode on; it goes off again before the idle wait.
		input->fastMode(false);
		input->delay(Queen::Input::IDLE_TIME_MAX);  // five idle minutes
		EXPECT_LE((uint32)Queen::Input::IDLE_TIME_MAX, input->idleTime());
		// The player acts during the first wait: the effect makes one step.
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 5, 5));
		d->blankScreen();
		EXPECT_EQ(0u, input->idleTime());
		Changed c;
		for (int i = 0; i < 320 * 200; ++i) {
			if (screen[i] != before[i]) {
				++c.pixels;
				c.values.push_back(screen[i]);
			}
		}
		return c;
	};
	// The order counts, since the Display moves on to its next effect with each run; the fourth
	// case shows the turn starting over. Spreading one pixel over a 2x2 square changes the two
	// that had the other colour, while melting replaces all four by their mean, (0 + 40 + 0 + 40)
	// / 4 = 20.
	struct Case {
		const char *effect;
		int changedPixels;
		int newValue;  // of every changed pixel; -1: 0 or 40
	} cases[] = {
		{ "shifted tiles, shown but not kept", 0, 0 },
		{ "pixel spread", 2, -1 },
		{ "melt", 4, 20 },
		{ "shifted tiles again", 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.effect);
		const Changed changed = blank();
		EXPECT_EQ(c.changedPixels, changed.pixels);
		for (int v : changed.values)
			EXPECT_TRUE(c.newValue < 0 ? (v == 0 || v == 40) : v == c.newValue) << v;
		// The screen comes back whole after the blanker.
		d->update();
		// Two opposite corners stand for the whole screen.
		EXPECT_EQ(screen[0], _system.screenPixel(0, 0));
		EXPECT_EQ(screen[199 * 320 + 319], _system.screenPixel(319, 199));
	}
}

} // namespace
