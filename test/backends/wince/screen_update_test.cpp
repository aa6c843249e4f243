#include "wince_fixture.h"

#include "backends/wince/CEScaler.h"

namespace {

class ScreenUpdateTest : public WinceTest {
protected:
	// The logical output pixel (what the device shows, before turning).
	uint16 outputPixel(int x, int y) {
		SDL_Surface *s = sys->logical();
		return ((const uint16 *)((const byte *)s->pixels + y * s->pitch))[x];
	}
	byte gamePixel(int x, int y) { return ((const byte *)sys->gameScreen()->pixels)[y * sys->gameScreen()->pitch + x]; }

	// A 4 x 4 cursor of index 2 (white) with its hotspot at its corner.
	void setWhiteCursor(uint w = 4, uint h = 4) {
		std::vector<byte> cursor(w * h, 2);
		sys->setMouseCursor(cursor.data(), w, h, 0, 0, 255, 1);
		sys->showMouse(true);
	}
};

} // End of anonymous namespace

TEST_F(ScreenUpdateTest, DirtyRectanglesCoverWholeScalerGroups) {
	const struct {
		const char *name;
		int orientation;
		bool hideToolbar;
		int x, y, w, h;
		int ex, ey, ew, eh;
	} cases[] = {
	    {"three quarters", 0, false, 5, 7, 1, 1, 4, 7, 4, 1},
	    {"three quarters wide", 0, false, 3, 7, 6, 1, 0, 7, 12, 1},
	    // Rows in groups of five; the base's stretch grid also takes columns
	    // in pairs.
	    {"five to six", 1, true, 5, 7, 1, 1, 4, 5, 2, 5},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(240, 320);
		startGame(320, 200, c.orientation);
		if (c.hideToolbar) {
			sys->swapPanelVisibility();
			sys->swapPanelVisibility();
		}
		sys->updateScreen();
		sys->clearDirty();
		sys->addDirtyRect(c.x, c.y, c.w, c.h);
		ASSERT_EQ(1, sys->dirtyCount());
		const SDL_Rect r = sys->dirty(0);
		EXPECT_EQ(c.ex, r.x);
		EXPECT_EQ(c.ey, r.y);
		EXPECT_EQ(c.ew, r.w);
		EXPECT_EQ(c.eh, r.h);
		delete sys;
		sys = nullptr;
	}
}

TEST_F(ScreenUpdateTest, ZoomKeepsOnlyItsHalf) {
	const struct {
		bool bottom;
		int y, h;
		bool kept;
		int ey, eh;
	} cases[] = {
	    {true, 200, 100, true, 240, 60}, {true, 0, 100, false, 0, 0},  {true, 300, 10, true, 300, 10},
	    {false, 200, 100, true, 200, 40}, {false, 300, 10, false, 0, 0}, {false, 0, 100, true, 0, 100},
	};
	startDevice(240, 320);
	startGame(640, 480, 1);
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << (c.bottom ? "bottom " : "top ") << c.y << "+" << c.h);
		if (c.bottom)
			sys->swapZoomDown();
		else
			sys->swapZoomUp();
		sys->clearDirty();
		sys->addDirtyRect(10, c.y, 20, c.h);
		ASSERT_EQ(c.kept ? 1 : 0, sys->dirtyCount());
		if (c.kept) {
			EXPECT_EQ(c.ey, sys->dirty(0).y);
			EXPECT_EQ(c.eh, sys->dirty(0).h);
		}
		// Back to the whole picture.
		if (c.bottom)
			sys->swapZoomDown();
		else
			sys->swapZoomUp();
	}
}

TEST_F(ScreenUpdateTest, CopyRectClipsToTheScreen) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	std::vector<byte> block(10 * 10);
	for (int i = 0; i < 100; ++i)
		block[i] = (byte)i;
	sys->copyRectToScreen(block.data(), 10, -5, -3, 10, 10);
	EXPECT_EQ(35, gamePixel(0, 0));
	EXPECT_EQ(39, gamePixel(4, 0));
	sys->copyRectToScreen(block.data(), 10, 315, 236, 10, 10);
	EXPECT_EQ(0, gamePixel(315, 236));
	EXPECT_EQ(34, gamePixel(319, 239));
	// Wholly outside: nothing happens.
	sys->copyRectToScreen(block.data(), 10, 400, 10, 10, 10);
	sys->copyRectToScreen(block.data(), 10, -20, 10, 10, 10);
}

TEST_F(ScreenUpdateTest, CursorIsDrawnIntoThePictureAndTakenAway) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	paintMarker(300, 150);
	setWhiteCursor();
	sys->warpMouse(50, 60);
	sys->updateScreen();
	const uint16 white = outputPixel(300, 150);
	ASSERT_NE(0, white);
	EXPECT_EQ(white, outputPixel(50, 60));
	EXPECT_EQ(white, outputPixel(53, 63));
	EXPECT_EQ(0, outputPixel(54, 60));
	// The game's own pixels are back once it moves.
	sys->warpMouse(80, 60);
	sys->updateScreen();
	EXPECT_EQ(0, outputPixel(50, 60));
	EXPECT_EQ(white, outputPixel(80, 60));
	EXPECT_EQ(1, gamePixel(50, 60));

	// A cursor of no width leaves the old one.
	byte none = 0;
	sys->setMouseCursor(&none, 0, 4, 0, 0, 255, 1);
	sys->updateScreen();
	EXPECT_EQ(white, outputPixel(80, 60));

	// Hidden by the Show/Hide Cursor action.
	sys->swapMouseVisibility();
	sys->updateScreen();
	EXPECT_EQ(0, outputPixel(80, 60));
}

TEST_F(ScreenUpdateTest, CursorOverTheToolbarOnlyWhenKeysMovedIt) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	ASSERT_EQ(200, sys->toolbarRow());
	setWhiteCursor();
	sys->updateScreen();
	const uint16 before = outputPixel(101, 221);
	ASSERT_NE(0xFFFF, before);
	sys->warpMouse(101, 221);
	sys->updateScreen();
	EXPECT_EQ(before, outputPixel(101, 221));

	// A key moves the pointer 2 pixels: now it is drawn, white.
	sys->moveCursorRight();
	takeEvents();
	sys->updateScreen();
	EXPECT_EQ(103, sys->cursorX());
	EXPECT_EQ(0xFFFF, outputPixel(103, 221));
	EXPECT_EQ(0xFFFF, outputPixel(106, 224));
}

TEST_F(ScreenUpdateTest, ToolbarBandUnderThePicture) {
	const struct {
		const char *name;
		int orientation;
		int gameW, gameH;
		int bandRow, bandWidth;
	} cases[] = {
	    {"portrait", 0, 320, 200, 200, 240},
	    {"landscape", 1, 320, 200, 200, 320},
	    {"large game", 1, 640, 480, 200, 320},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(240, 320);
		startGame(c.gameW, c.gameH, c.orientation);
		// Index 1 is black: whatever is not black below the picture is the
		// toolbar.
		paintMarker(0, 0);
		sys->updateScreen();
		int drawn = 0;
		for (int x = 0; x < sys->logical()->w; ++x)
			for (int y = c.bandRow; y < c.bandRow + 40; ++y)
				if (outputPixel(x, y) != 0)
					drawn++;
		EXPECT_GT(drawn, 0);
		bool anyRightOfBand = false;
		for (int x = c.bandWidth; x < sys->logical()->w; ++x)
			for (int y = c.bandRow; y < c.bandRow + 40; ++y)
				anyRightOfBand |= outputPixel(x, y) != 0;
		EXPECT_FALSE(anyRightOfBand);
		delete sys;
		sys = nullptr;
	}
}

TEST_F(ScreenUpdateTest, ShakeBlackensTheRowsAboveThePicture) {
	const struct {
		const char *name;
		int orientation;
		bool hideToolbar;
		int shake;
		int firstPictureRow;
	} cases[] = {
	    {"portrait", 0, false, 8, 8},
	    // The stretch scales the offset with the picture.
	    {"landscape stretched", 1, true, 10, 12},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(240, 320);
		startGame(320, 200, c.orientation);
		if (c.hideToolbar) {
			sys->swapPanelVisibility();
			sys->swapPanelVisibility();
		}
		// Index 1 white over the whole picture.
		byte pal[2 * 4] = {0, 0, 0, 0, 255, 255, 255, 0};
		sys->setPalette(pal, 0, 2);
		std::vector<byte> pixels(320 * 200, 1);
		sys->copyRectToScreen(pixels.data(), 320, 0, 0, 320, 200);
		sys->updateScreen();
		const int w = sys->logical()->w;
		for (int x = 0; x < w; x += 7)
			ASSERT_NE(0, outputPixel(x, 0)) << x;

		sys->setShakePos(c.shake);
		sys->updateScreen();
		for (int x = 0; x < w; x += 7) {
			for (int y = 0; y < c.firstPictureRow; ++y)
				EXPECT_EQ(0, outputPixel(x, y)) << x << "," << y;
			EXPECT_NE(0, outputPixel(x, c.firstPictureRow)) << x;
			EXPECT_NE(0, outputPixel(x, 100)) << x;
		}

		// Back at rest the whole picture returns.
		sys->setShakePos(0);
		sys->updateScreen();
		for (int x = 0; x < w; x += 7)
			EXPECT_NE(0, outputPixel(x, 0)) << x;
		delete sys;
		sys = nullptr;
	}
}

TEST_F(ScreenUpdateTest, PaletteChangeRedrawsTheWholePicture) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	paintMarker(0, 0);
	ASSERT_EQ(0, outputPixel(300, 150));
	// Only the palette changes: index 1 turns white everywhere.
	byte white[4] = {255, 255, 255, 0};
	sys->setPalette(white, 1, 1);
	sys->updateScreen();
	EXPECT_NE(0, outputPixel(300, 150));
	EXPECT_NE(0, outputPixel(5, 195));
}

TEST_F(ScreenUpdateTest, OverlayOverAZoomShowsTheWholeOverlay) {
	const bool bottomHalf[] = {false, true};
	for (bool bottom : bottomHalf) {
		SCOPED_TRACE(bottom ? "lower half" : "upper half");
		startDevice(240, 320);
		startGame(640, 480, 1);
		paintMarker(0, 0);
		if (bottom)
			sys->swapZoomDown();
		else
			sys->swapZoomUp();
		ASSERT_EQ(scaleHalfWidth, sys->scaler());

		// A menu opens over the zoomed picture: all of it is shown, at half
		// size, and the game's toolbar comes back as it was.
		sys->showOverlay();
		std::vector<OverlayColor> white(640 * 480, 0xFFFF);
		sys->copyRectToOverlay(white.data(), 640, 0, 0, 640, 480);
		sys->updateScreen();
		EXPECT_EQ(scaleHalf, sys->scaler());
		EXPECT_TRUE(sys->toolbarShown());
		for (int y = 0; y < 200; y += 10)
			EXPECT_EQ(0xFFFF, outputPixel(160, y)) << y;

		// Closed, the game is shown whole as well.
		sys->hideOverlay();
		sys->updateScreen();
		EXPECT_EQ(scaleHalf, sys->scaler());
		EXPECT_EQ(2, sys->yDiv());
		EXPECT_EQ(0, outputPixel(160, 150));
		delete sys;
		sys = nullptr;
	}
}

TEST_F(ScreenUpdateTest, KeyboardShownDuringAZoomShowsTheWholeGame) {
	startDevice(240, 320);
	startGame(640, 480, 1);
	paintMarker(600, 300);
	sys->swapZoomDown();
	ASSERT_FALSE(sys->toolbarShown());
	// Show Keyboard brings the toolbar back over the whole picture at half
	// size: the marker in the lower half shows where the unzoomed game has it.
	sys->swapPanel();
	EXPECT_TRUE(sys->toolbarShown());
	EXPECT_STREQ("Keyboard", sys->activePanel().c_str());
	EXPECT_EQ(scaleHalf, sys->scaler());
	sys->updateScreen();
	EXPECT_NE(0, outputPixel(300, 150));
	EXPECT_EQ(0, outputPixel(300, 30));
	// Zoom up starts from the whole picture again.
	sys->swapZoomUp();
	EXPECT_EQ(scaleHalfWidth, sys->scaler());
	sys->swapZoomUp();
	EXPECT_EQ(scaleHalf, sys->scaler());
	EXPECT_TRUE(sys->toolbarShown());
}

// Over a menu the cursor is drawn in the overlay's colours: its indices go
// through the game palette, 255 is the transparent one (not the game's key
// colour), and the menu's pixels come back when it moves. Pixels given
// partly outside the overlay land where they fall inside.
TEST_F(ScreenUpdateTest, CursorOverTheOverlayTakesThePaletteColours) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	byte pal[4 * 4] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 255, 0, 0, 0};
	sys->setPalette(pal, 0, 4);
	sys->showOverlay();
	const int w = sys->getOverlayWidth(), h = sys->getOverlayHeight();
	const uint16 grey = (uint16)SDL_MapRGB(sys->logical()->format, 128, 128, 128);
	std::vector<OverlayColor> menu(w * h, (OverlayColor)grey);
	sys->copyRectToOverlay(menu.data(), w, 0, 0, w, h);

	// Index 3 is the key colour of the game's cursor, yet drawn here; 255
	// lets the menu through.
	const byte cursor[3] = {3, 255, 2};
	sys->setMouseCursor(cursor, 3, 1, 0, 0, 3, 1);
	sys->showMouse(true);
	sys->warpMouse(40, 60);
	sys->updateScreen();
	const uint16 red = (uint16)SDL_MapRGB(sys->logical()->format, 255, 0, 0);
	const uint16 white = (uint16)SDL_MapRGB(sys->logical()->format, 255, 255, 255);
	EXPECT_EQ(red, outputPixel(40, 60));
	EXPECT_EQ(grey, outputPixel(41, 60));
	EXPECT_EQ(white, outputPixel(42, 60));

	sys->warpMouse(100, 60);
	sys->updateScreen();
	EXPECT_EQ(grey, outputPixel(40, 60));
	EXPECT_EQ(grey, outputPixel(42, 60));
	EXPECT_EQ(red, outputPixel(100, 60));

	// Four pixels from x -2: the last two reach columns 0 and 1.
	const OverlayColor mark[4] = {(OverlayColor)white, (OverlayColor)white, (OverlayColor)red, (OverlayColor)red};
	sys->copyRectToOverlay(mark, 4, -2, 30, 4, 1);
	sys->updateScreen();
	EXPECT_EQ(red, outputPixel(0, 30));
	EXPECT_EQ(red, outputPixel(1, 30));
	EXPECT_EQ(grey, outputPixel(2, 30));
}

// A game taller than 240 rows on a VGA screen gets the toolbar at twice
// its size, from row 400 over the whole 640 columns, and taps on it reach
// the items at half the distance.
TEST_F(ScreenUpdateTest, DoubledToolbarUnderALargeGame) {
	startDevice(480, 640);
	startGame(640, 480, 1);
	ASSERT_EQ(400, sys->toolbarRow());
	paintMarker(0, 0);
	sys->updateScreen();
	int drawnRight = 0, drawnAbove = 0;
	for (int y = 300; y < 480; ++y)
		for (int x = 320; x < 640; ++x)
			if (outputPixel(x, y) != 0)
				(y < 400 ? drawnAbove : drawnRight)++;
	EXPECT_EQ(0, drawnAbove);
	EXPECT_GT(drawnRight, 0);
	// Each toolbar pixel is a 2 x 2 block.
	for (int y = 400; y < 480; y += 2)
		for (int x = 0; x < 640; x += 2) {
			const uint16 p = outputPixel(x, y);
			ASSERT_EQ(p, outputPixel(x + 1, y + 1)) << x << "," << y;
		}
}

// The scalers that change the toolbar's size say so in the error log.
TEST_F(ScreenUpdateTest, ToolbarScalingIsLogged) {
	const struct {
		const char *name;
		int deviceW, deviceH;
		const char *platform;
		int orientation;
		bool showKeyboard;
		const char *line;
	} cases[] = {
	    {"three quarters", 240, 320, "PocketPC", 0, false, "Scaling 1\n"},
	    {"smartphone", 176, 220, "SmartPhone", 1, true, "Scaling 3\n"},
	    {"1x", 240, 320, "PocketPC", 1, false, nullptr},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		startDevice(c.deviceW, c.deviceH, c.platform);
		startGame(320, 200, c.orientation);
		if (c.showKeyboard)
			sys->swapKeyboardPanel();
		paintMarker(0, 0);
		testing::internal::CaptureStderr();
		sys->addDirtyRect(0, 0, 320, 200);
		sys->updateScreen();
		const std::string log = testing::internal::GetCapturedStderr();
		if (c.line) {
			EXPECT_NE(std::string::npos, log.find(c.line)) << log;
		} else {
			EXPECT_EQ(std::string::npos, log.find("Scaling")) << log;
		}
		delete sys;
		sys = nullptr;
	}
}

// Turning the screen makes the surfaces anew: the game's picture, its
// palette and an open menu come across without the game drawing again.
TEST_F(ScreenUpdateTest, TurningKeepsThePictureAndTheMenu) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	paintMarker(100, 100);
	const uint16 white = outputPixel(100, 100);
	ASSERT_NE(0, white);
	sys->rotateScreen();
	ASSERT_EQ(2, sys->orientation());
	EXPECT_EQ(white, outputPixel(100, 100));
	EXPECT_EQ(0, outputPixel(101, 100));

	sys->showOverlay();
	const int w = sys->getOverlayWidth(), h = sys->getOverlayHeight();
	const uint16 grey = (uint16)SDL_MapRGB(sys->logical()->format, 128, 128, 128);
	std::vector<OverlayColor> menu(w * h, (OverlayColor)grey);
	menu[50 * w + 60] = (OverlayColor)white;
	sys->copyRectToOverlay(menu.data(), w, 0, 0, w, h);
	sys->updateScreen();
	sys->rotateScreen();
	ASSERT_EQ(1, sys->orientation());
	EXPECT_EQ(white, outputPixel(60, 50));
	EXPECT_EQ(grey, outputPixel(61, 50));
	sys->hideOverlay();
	sys->updateScreen();
	EXPECT_EQ(white, outputPixel(100, 100));
}

using ScreenUpdateDeathTest = ScreenUpdateTest;

TEST_F(ScreenUpdateDeathTest, CopiesWithoutPixelsStopTheProgramOnScreenAndOverlayAlike) {
	startDevice(240, 320);
	startGame(320, 200, 1);
	sys->showOverlay();
	EXPECT_DEATH(sys->copyRectToScreen(nullptr, 10, 0, 0, 10, 10), "Assertion failed src \\(.*wince-sdl-screen\\.cpp, [0-9]+\\)");
	EXPECT_DEATH(sys->copyRectToOverlay(nullptr, 10, 0, 0, 10, 10), "Assertion failed src \\(.*wince-sdl-screen\\.cpp, [0-9]+\\)");
}

// On a high-resolution screen with a doubling mode the overlay surface is
// the scaled size, while the menu is drawn at the overlay's own size: pixels
// given past the overlay's right or lower edge are dropped, not written into
// the rest of the surface.
TEST_F(ScreenUpdateTest, OverlayCopyClipsToTheOverlaySizeOnAHighResolutionScreen) {
	startDevice(480, 640);
	startGame(320, 200, 0, "monkey", 1);
	ASSERT_EQ(320, sys->getOverlayWidth());
	ASSERT_EQ(240, sys->getOverlayHeight());
	SDL_Surface *overlay = sys->overlaySurface();
	ASSERT_EQ(640, overlay->w);
	ASSERT_EQ(480, overlay->h);
	sys->showOverlay();
	auto overlayPixel = [&](int x, int y) {
		return ((const uint16 *)((const byte *)overlay->pixels + y * overlay->pitch))[x];
	};
	const uint16 beyondRight = overlayPixel(330, 10), beyondBottom = overlayPixel(10, 250);

	const OverlayColor mark = 0x1234;
	std::vector<OverlayColor> row(40, mark);
	sys->copyRectToOverlay(row.data(), 40, 300, 10, 40, 1);
	EXPECT_EQ(mark, overlayPixel(319, 10));
	EXPECT_EQ(beyondRight, overlayPixel(320, 10));
	EXPECT_EQ(beyondRight, overlayPixel(330, 10));

	std::vector<OverlayColor> column(20, mark);
	sys->copyRectToOverlay(column.data(), 1, 10, 230, 1, 20);
	EXPECT_EQ(mark, overlayPixel(10, 239));
	EXPECT_EQ(beyondBottom, overlayPixel(10, 240));
	EXPECT_EQ(beyondBottom, overlayPixel(10, 250));
}
