// The box fill of the scripts on the main screen's two buffers: a colour,
// the background brought back, and the HE games' flags that keep the
// picture as the background or fill both buffers.

#include <gtest/gtest.h>

#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"

#include <string.h>

namespace {

using KlermTest::StackAssembler;

// The values differ from each other and from the fill colour 7, so a pixel read back tells which
// source it came from.
const byte kPicture = 1, kBackground = 2, kText = 'A';

// A version 6 game booted with a script that stops at once, its main screen's buffers filled with
// one known value each. When the boot fails, e and main stay null, so a test asserts g.e before it
// touches either.
struct BoxGame : StackGame {
	Klerm::VirtScreen *main = nullptr;

	BoxGame() : StackGame("tentacle", 6) {
		boot(StackAssembler().stopObjectCode());
		if (!e)
			return;
		main = &e->_virtScreens[Klerm::kMainVirtScreen];
		memset(main->pixels, kPicture, main->bufferSize);
		memset(main->backBuf, kBackground, main->bufferSize);
	}

	// The two buffers at a column and row of the main screen.
	byte picture(int x, int y) const { return main->getPixels(x, y)[0]; }
	byte background(int x, int y) const { return main->getBackPixels(x, y)[0]; }
};

TEST(KlermBackground, ABoxFillsRestoresOrKeepsAsTheFlagsOfItsVersionSay) {
	const int kColor = 7;
	// The last two members are what a pixel inside the box must hold afterwards, in the front
	// buffer and in the back buffer.
	const struct Case {
		const char *what;
		int heversion;
		int color;
		byte picture, background;
	} cases[] = {
	    {"a colour", 0, kColor, kColor, kBackground},
	    {"-1 brings the background back", 0, -1, kBackground, kBackground},
	    {"flags are a colour before HE 60", 0, 0x8000 | kColor, kColor, kBackground},
	    {"HE 60: 0x2000 restores", 60, 0x2000 | kColor, kBackground, kBackground},
	    {"HE 60: 0x4000 keeps the picture", 60, 0x4000 | kColor, kPicture, kPicture},
	    {"HE 60: 0x8000 fills both", 60, 0x8000 | kColor, kColor, kColor},
	    {"HE 60 tests the low word only", 60, 0x1000000 | kColor, kColor, kBackground},
	    {"HE 71: 0x4000000 restores", 71, 0x4000000 | kColor, kBackground, kBackground},
	    {"HE 71: 0x2000 restores", 71, 0x2000 | kColor, kBackground, kBackground},
	    {"HE 71: 0x4000 keeps the picture", 71, 0x4000 | kColor, kPicture, kPicture},
	    {"HE 71: 0x1000000 fills both", 71, 0x1000000 | kColor, kColor, kColor},
	    {"HE 71: 0x8000 fills both", 71, 0x8000 | kColor, kColor, kColor},
	    {"HE 71 without flags", 71, kColor, kColor, kBackground},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// Swapped corners have to give the same box as ordered ones.
		for (bool reversed : {false, true}) {
			// A new game for each pass, so that neither pixels nor dirty marks carry over from the
			// one before.
			BoxGame g;
			ASSERT_TRUE(g.e) << g.t.lastError();
			// Set only after the boot and put back to 0 below, so that just drawBox runs as an HE
			// game while start and teardown see the version the game was booted with.
			g.e->_game.heversion = (byte)c.heversion;
			// drawBox counts rows from the top of the whole screen, the buffer readers from the
			// top of the main screen; topline is the difference.
			const int top = g.main->topline;
			// Columns 10 to 19 and screen rows 4 to 13, corners inclusive.
			if (reversed)
				g.e->drawBox(19, top + 13, 10, top + 4, c.color);
			else
				g.e->drawBox(10, top + 4, 19, top + 13, c.color);
			g.e->_game.heversion = 0;
			for (int y : {4, 13})
				for (int x : {10, 19}) {
					EXPECT_EQ(c.picture, g.picture(x, y)) << x << "," << y << " " << reversed;
					EXPECT_EQ(c.background, g.background(x, y)) << x << "," << y << " " << reversed;
				}
			// Around the box nothing changes.
			for (const auto &p : {std::make_pair(9, 4), std::make_pair(20, 4), std::make_pair(10, 3), std::make_pair(10, 14)}) {
				EXPECT_EQ(kPicture, g.picture(p.first, p.second)) << p.first << "," << p.second;
				EXPECT_EQ(kBackground, g.background(p.first, p.second)) << p.first << "," << p.second;
			}
			// With strips of eight columns, columns 10 to 19 touch strips 1 and 2. The bottom is
			// one past the last row, 14 for row 13.
			EXPECT_LE(g.main->dirtyTop[1], 4) << "its strips are dirty";
			EXPECT_GE(g.main->dirtyBottom[2], 14);
		}
	}
}

// The background brought back takes the text drawn over it too.
TEST(KlermBackground, ABoxOfTheBackgroundClearsTheTextOverIt) {
	BoxGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	const int top = g.main->topline;
	// The text surface counts its rows from _screenTop, hence the subtraction. Column 12 lies
	// inside the box, column 30 beyond its right edge at 19.
	byte *text = (byte *)g.e->_textSurface.getBasePtr(12, top + 6 - g.e->_screenTop);
	*text = kText;
	byte *outside = (byte *)g.e->_textSurface.getBasePtr(30, top + 6 - g.e->_screenTop);
	*outside = kText;
	// The text was poked into the surface rather than drawn, so the flag that says there is some
	// has to be set by hand.
	g.e->_charsetRenderer->_hasMask = true;
	g.e->drawBox(10, top + 4, 19, top + 13, -1);
	// A cleared text pixel reads 253, not 0.
	EXPECT_EQ(253, *text);
	EXPECT_EQ(kText, *outside);
	g.e->_charsetRenderer->_hasMask = false;
}

TEST(KlermBackgroundDeathTest, OnlyTheMainScreenHasABackgroundToBringBack) {
	// In this style the child process runs the test again from its start instead of going on from
	// the fork, so the game is booted there as well.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	BoxGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	const Klerm::VirtScreen &verbs = g.e->_virtScreens[Klerm::kVerbVirtScreen];
	// The box reaches row 3 of the verb screen, so the screen must be tall enough to hold it;
	// otherwise the exit could have another cause.
	ASSERT_GT(verbs.h, 4);
	EXPECT_EXIT(g.e->drawBox(0, verbs.topline + 1, 5, verbs.topline + 3, -1), testing::ExitedWithCode(1),
	            "can only copy bg to main window");
}

} // End of anonymous namespace
