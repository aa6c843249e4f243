// What reaches the system's screen: the dirty cells of a frame and the
// next, a full redraw of the game area, and the full-screen message that
// waits for its time or for the player.

#include <gtest/gtest.h>

#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

using namespace Sword2Fixture;

namespace {

const uint32 kSpeechFont = 341;

TEST(Sword2Display, ADirtyCellIsCopiedInItsFrameAndTheNext) {
	Rig rig;
	Sword2::Sword2Engine *e = rig.start();
	ASSERT_NE(nullptr, e);
	Sword2::Screen *screen = e->_screen;
	TestSystem &sys = sword2System();
	// Whatever start-up drew has gone out.
	for (int i = 0; i < 3; i++)
		screen->showFrame(true);
	byte *pixels = screen->getScreen();
	auto set = [&](int x, int y, byte c) { pixels[y * 640 + x] = c; };

	// The cell of (15, 45) is columns 10..19 and rows 40..59.
	set(15, 45, 7);
	set(19, 59, 8);
	set(20, 45, 9);
	set(15, 60, 9);
	screen->markCells(15, 45, 15, 45);
	screen->showFrame(true);
	EXPECT_EQ(7, sys.screenPixel(15, 45));
	EXPECT_EQ(8, sys.screenPixel(19, 59));
	EXPECT_EQ(0, sys.screenPixel(20, 45));
	EXPECT_EQ(0, sys.screenPixel(15, 60));
	// The next frame copies it once more, the one after that no longer.
	set(15, 45, 10);
	screen->showFrame(true);
	EXPECT_EQ(10, sys.screenPixel(15, 45));
	set(15, 45, 11);
	screen->showFrame(true);
	EXPECT_EQ(10, sys.screenPixel(15, 45));
	// Without a redraw of the scene nothing is copied at all.
	screen->markCells(15, 45, 15, 45);
	screen->showFrame(false);
	EXPECT_EQ(10, sys.screenPixel(15, 45));

	// A full redraw copies the game area, not the icon bars.
	set(300, 200, 12);
	set(5, 5, 13);
	set(5, 470, 13);
	screen->requestFullRedraw();
	screen->showFrame(true);
	EXPECT_EQ(12, sys.screenPixel(300, 200));
	EXPECT_EQ(11, sys.screenPixel(15, 45));
	EXPECT_EQ(0, sys.screenPixel(5, 5));
	EXPECT_EQ(0, sys.screenPixel(5, 470));
}

TEST(Sword2Display, AMessageWaitsItsTimeOrForTheNextKey) {
	const struct {
		const char *name;
		int time;
		// When the key comes, in ms after the start; 0: none.
		uint32 keyAt;
		uint32 minElapsed;
	} cases[] = {
		// Three fades of 0.75 s and the three seconds of the message.
		{ "three seconds", 3, 0, 2 * 750 + 3000 },
		// Until the key, then two fades.
		{ "until a key", 0, 6000, 6000 + 750 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		Rig rig;
		rig.files.game.resource(kSpeechFont) = fontResource(builderGlyphs());
		Sword2::Sword2Engine *e = rig.start();
		ASSERT_NE(nullptr, e);
		Sword2::Screen *screen = e->_screen;
		TestSystem &sys = sword2System();
		const byte colour[4] = { 10, 20, 30, 0 };
		screen->setColours(5, 1, colour, Sword2::RDPAL_INSTANT);
		const uint32 start = sys.getMillis();
		bool keySent = false;
		bool sawMessagePalette = false;
		sys.setDelayHook([&](uint) {
			const uint32 now = sys.getMillis() - start;
			// Shown: white text on black.
			if (now > 1600 && now < 2500 && screen->fadeState() == Sword2::RDFADE_NONE) {
				const byte *p = sys.palette();
				sawMessagePalette = p[187 * 4] == 255 && p[187 * 4 + 2] == 255 && p[5 * 4] == 0;
			}
			if (c.keyAt && !keySent && now >= c.keyAt) {
				sys.pushEvent(TestSystem::keyDown('a', 'a'));
				keySent = true;
			}
			if (now > 20000)
				e->requestQuit();
		});
		screen->displayMsg((const byte *)"Insert disc 2", c.time);
		const uint32 elapsed = sys.getMillis() - start;
		screen->awaitFade();
		sys.setDelayHook(nullptr);
		EXPECT_FALSE(e->shouldQuit());
		EXPECT_GE(elapsed, c.minElapsed);
		EXPECT_LT(elapsed, c.minElapsed + 1500);
		EXPECT_TRUE(sawMessagePalette);
		// The palette of before fades back in.
		EXPECT_EQ(10, sys.palette()[5 * 4]);
		EXPECT_EQ(30, sys.palette()[5 * 4 + 2]);
	}
}

} // End of anonymous namespace
