// The main screen's dirty strips and usage bits, the copy after a camera
// move, the shaking of the backend screen, and the background brought back
// behind rectangles and text.

#include <gtest/gtest.h>

#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"

#include <string.h>
#include <vector>

namespace {

const byte kPicture = 1, kBackground = 2, kText = 'A';

struct ScreenGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Klerm::VirtScreen *main = nullptr;

	ScreenGame() {
		KlermTest::Assembler boot;
		boot.loadRoom(1).breakHere();
		t.write(KlermTarget::roomGame(KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 1)), boot));
		e = t.start();
		if (!e)
			return;
		e->runBootscript();
		main = &e->_virtscr[Klerm::kMainVirtScreen];
	}

	// The main screen's picture and background each of one value, and no
	// screen dirty.
	void fillBuffers() {
		memset(main->pixels, kPicture, main->bufferSize);
		memset(main->backBuf, kBackground, main->bufferSize);
		for (int i = 0; i < 3; i++)
			e->_virtscr[i].setDirtyRange(e->_virtscr[i].h, 0);
	}
};

// A usage bit goes on the room strips a rectangle covers: up to strip 200
// below version 7, to the last strip (409) from version 7.
TEST(KlermScreen, AUsageBitReachesRoomStrip200BeforeVersion7And409From7) {
	const struct Case {
		int version;
		int lastStrip;
	} cases[] = {{5, 200}, {7, 409}};
	for (const Case &c : cases) {
		ScreenGame g;
		ASSERT_TRUE(g.e) << g.t.lastError();
		const Klerm::GameSettings game = g.e->_game;
		g.e->_game.version = (byte)c.version;
		g.e->markRectAsDirty(Klerm::kMainVirtScreen, 0, 3400, 0, 10, 5);
		g.e->_game = game;
		EXPECT_TRUE(g.e->testGfxUsageBit(c.lastStrip, 5)) << c.version;
		if (c.lastStrip < 409) {
			EXPECT_FALSE(g.e->testGfxUsageBit(c.lastStrip + 1, 5)) << c.version;
		}
		EXPECT_TRUE(g.e->testGfxUsageBit(0, 5)) << c.version;
		EXPECT_FALSE(g.e->testGfxUsageBit(0, 6)) << c.version;
	}
}

TEST(KlermScreen, ARectangleMarksTheStripsItCoversClampedToTheScreen) {
	ScreenGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::VirtScreen *vs = g.main;
	vs->setDirtyRange(vs->h, 0);
	// Reversed sides mark nothing.
	g.e->markRectAsDirty(Klerm::kMainVirtScreen, 20, 10, 0, 10);
	g.e->markRectAsDirty(Klerm::kMainVirtScreen, 0, 10, 10, 5);
	for (int i = 0; i < g.e->_gdi->_numStrips; i++)
		EXPECT_EQ(0, vs->bdirty[i]) << i;
	// A top at the screen's height is taken and clamped; strips 1 and 2.
	g.e->markRectAsDirty(Klerm::kMainVirtScreen, 8, 23, vs->h, vs->h + 40);
	EXPECT_EQ(vs->h, vs->tdirty[1]);
	EXPECT_EQ(vs->h, vs->bdirty[2]);
	EXPECT_EQ(0, vs->bdirty[3]);
	g.e->markRectAsDirty(Klerm::kMainVirtScreen, 8, 15, -5, 12);
	EXPECT_EQ(0, vs->tdirty[1]);
	EXPECT_EQ(vs->h, vs->bdirty[1]) << "a range only grows";
}

// After a camera move the whole main screen goes to the backend and
// every strip is clean, those that were not dirty too.
TEST(KlermScreen, ACameraMoveCopiesTheWholeScreenAndCleansEveryStrip) {
	ScreenGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::VirtScreen *vs = g.main;
	vs->setDirtyRange(vs->h, 0);
	vs->tdirty[4] = 3;
	vs->bdirty[4] = 9;
	// A pixel the dirty strips would not carry over.
	vs->getPixels(200, 50)[0] = 0x5A;
	g.e->camera._previous.x = g.e->camera._cur.x + 8;
	g.e->drawDirtyScreenParts();
	g.e->camera._previous.x = g.e->camera._cur.x;
	EXPECT_EQ(0x5A, g.t.system.screenPixel(200, vs->topline + 50));
	for (int i = 0; i < g.e->_gdi->_numStrips; i++) {
		EXPECT_EQ(0, vs->bdirty[i]) << i;
		EXPECT_EQ(vs->h, vs->tdirty[i]) << i;
	}
}

// The shake offsets cycle 2, 4, 2, 0, 4, 6, 2, 0; shaking off puts the
// screen back at 0 once.
TEST(KlermScreen, ShakingCyclesItsOffsetsAndStopsAtZero) {
	ScreenGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->setShake(1);
	EXPECT_TRUE(g.e->_fullRedraw);
	std::vector<int> seen;
	for (int i = 0; i < 9; i++) {
		g.e->drawDirtyScreenParts();
		seen.push_back(g.t.system.shakePos());
	}
	EXPECT_EQ(std::vector<int>({2, 4, 2, 0, 4, 6, 2, 0, 2}), seen);
	g.e->_shakeEnabled = false;
	g.e->drawDirtyScreenParts();
	EXPECT_EQ(0, g.t.system.shakePos());
	EXPECT_EQ(0, g.e->_shakeFrame);
}

} // End of anonymous namespace

namespace {

// The NES text line always stands 16 pixels to the right, the room only
// when it is narrower than the screen; what would reach the right edge is
// left out.
TEST(KlermScreen, TheNesTextLineAndANarrowRoomStand16PixelsRight) {
	const struct Case {
		const char *what;
		Klerm::VirtScreenNumber screen;
		bool nes;
		int startStrip;
		int shift;
	} cases[] = {
	    {"the text line elsewhere", Klerm::kTextVirtScreen, false, 0, 0},
	    {"the NES text line", Klerm::kTextVirtScreen, true, 0, 16},
	    {"a wide NES room", Klerm::kMainVirtScreen, true, 0, 0},
	    {"a narrow NES room", Klerm::kMainVirtScreen, true, 2, 16},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ScreenGame g;
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::VirtScreen *vs = &g.e->_virtscr[c.screen];
		ASSERT_GT(vs->h, 4);
		vs->getPixels(3, 2)[0] = 0x6B;
		const int right = vs->w - 8;
		vs->getPixels(right + 3, 2)[0] = 0x6C;
		const Klerm::GameSettings game = g.e->_game;
		if (c.nes)
			g.e->_game.platform = Common::kPlatformNES;
		g.e->_nesStartStrip = c.startStrip;
		g.e->drawStripToScreen(vs, 0, 8, 0, 4);
		g.e->drawStripToScreen(vs, right, 8, 0, 4);
		g.e->_game = game;
		g.e->_nesStartStrip = 0;
		EXPECT_EQ(0x6B, g.t.system.screenPixel(3 + c.shift, vs->topline + 2));
		if (!c.shift) {
			EXPECT_EQ(0x6C, g.t.system.screenPixel(right + 3, vs->topline + 2));
		} else {
			EXPECT_NE(0x6C, g.t.system.screenPixel(right + 3, vs->topline + 2)) << "nothing goes past the edge";
		}
	}
}

} // End of anonymous namespace

namespace {

// A rectangle in backend rows comes back from the background with the
// lights on, in the given colour with them off or on a screen of one
// buffer; one above the screen starts at row 0, one below every screen is
// left alone.
TEST(KlermBackground, ARestoredRectangleTakesTheBackgroundOnlyWithTheLightsOn) {
	const byte kFill = 7;
	struct Case {
		const char *what;
		int lights;
		int top, bottom;  // backend rows
		int screen;       // the screen it lands on, -1 none
		int row;          // a row of that screen inside the rectangle
		byte want;
	} cases[] = {
		{"lights on", 2, 20, 40, Klerm::kMainVirtScreen, 10, kBackground},
		{"lights off", 0, 20, 40, Klerm::kMainVirtScreen, 10, kFill},
		{"above the screen, into the text line", 2, -30, 10, Klerm::kTextVirtScreen, 0, kFill},
		{"below every screen", 2, 200, 230, -1, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ScreenGame g;
		g.fillBuffers();
		ASSERT_TRUE(g.e) << g.t.lastError();
		ASSERT_EQ(16, g.main->topline);
		memset(g.e->_virtscr[Klerm::kTextVirtScreen].pixels, kText, g.e->_virtscr[Klerm::kTextVirtScreen].bufferSize);
		g.e->VAR(g.e->VAR_CURRENT_LIGHTS) = c.lights;
		g.e->restoreBackground(8, c.top, 24, c.bottom, kFill);
		if (c.screen < 0) {
			for (int i = 0; i < 3; i++)
				EXPECT_EQ(0, g.e->_virtscr[i].bdirty[1]) << "screen " << i;
			continue;
		}
		const Klerm::VirtScreen &vs = g.e->_virtscr[c.screen];
		const byte outside = c.screen == Klerm::kMainVirtScreen ? kPicture : kText;
		EXPECT_EQ(c.want, vs.getPixels(8, c.row)[0]);
		EXPECT_EQ(c.want, vs.getPixels(23, c.row)[0]);
		EXPECT_EQ(outside, vs.getPixels(24, c.row)[0]);
		EXPECT_EQ(outside, vs.getPixels(7, c.row)[0]);
		EXPECT_GT(vs.bdirty[1], 0);
		EXPECT_EQ(0, vs.bdirty[4]);
		if (c.screen == Klerm::kMainVirtScreen) {
			EXPECT_TRUE(g.e->testGfxUsageBit(g.e->_screenStartStrip + 1, Klerm::USAGE_BIT_RESTORED));
		}
	}
}

// A restored rectangle of the main screen takes the text off the text
// surface over it only while the charset renderer has text out; text the
// surface holds otherwise stays.
TEST(KlermBackground, ARestoredRectangleClearsTheTextOnlyWhileTheCharsetRendererHasText) {
	const struct Case {
		bool hasMask;
		byte want;
	} cases[] = {{true, 253}, {false, kText}};
	for (const Case &c : cases) {
		ScreenGame g;
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.fillBuffers();
		g.e->VAR(g.e->VAR_CURRENT_LIGHTS) = 2;
		byte *text = (byte *)g.e->_textSurface.getBasePtr(12, g.main->topline + 10 - g.e->_screenTop);
		*text = kText;
		g.e->_textSurfaceHasText = true;
		g.e->_charsetRenderer->_hasMask = c.hasMask;
		g.e->restoreBackground(8, g.main->topline + 4, 24, g.main->topline + 20, 7);
		EXPECT_EQ(kBackground, g.main->getPixels(12, 10)[0]) << c.hasMask;
		EXPECT_EQ(c.want, *text) << "with the renderer's text " << (c.hasMask ? "out" : "gone");
		g.e->_charsetRenderer->_hasMask = false;
	}
}

// Removing the text of the main screen leaves its picture: only the text
// surface is cleared, and the whole screen goes to the backend again.
TEST(KlermBackground, RemovingTheMainScreensTextClearsOnlyTheTextSurface) {
	ScreenGame g;
	g.fillBuffers();
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->VAR(g.e->VAR_CURRENT_LIGHTS) = 2;
	byte *text = (byte *)g.e->_textSurface.getBasePtr(40, g.main->topline + 20);
	*text = kText;
	g.e->_textSurfaceHasText = true;
	g.e->_charsetRenderer->_hasMask = true;
	g.e->_charsetRenderer->_textScreenNumber = Klerm::kMainVirtScreen;
	g.e->restoreCharsetBg();
	EXPECT_FALSE(g.e->_charsetRenderer->_hasMask);
	EXPECT_EQ(-1, g.e->_charsetRenderer->_left);
	EXPECT_EQ(253, *text);
	EXPECT_EQ(kPicture, g.main->getPixels(40, 20)[0]);
	for (int i = 0; i < g.e->_gdi->_numStrips; i++) {
		EXPECT_EQ(0, g.main->tdirty[i]) << i;
		EXPECT_EQ(g.main->h, g.main->bdirty[i]) << i;
	}
}

} // End of anonymous namespace
