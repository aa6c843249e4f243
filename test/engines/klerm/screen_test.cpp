// The main screen's dirty strips and usage bits, the copy after a camera
// move and the shaking of the backend screen.

#include <gtest/gtest.h>

#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"

#include <vector>

namespace {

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
