/*
 * Checks what the SDL backend draws, by comparing pixels of the output surface with colours worked
 * out from the game picture. A typical test calls startScreen, fills the game screen with a
 * pattern, runs updateScreen and counts wrong pixels. To see which area an update touches, the
 * output is painted with a sentinel value first and the pixels that still hold it are looked up.
 * Further tests cover transactions, full screen, palettes and grabbing the screen. The death tests
 * at the end check misuse and failing surface locks, for which SDL_LockSurface is replaced by a
 * switchable wrapper.
 */
#include "sdl_fixture.h"

#include "graphics/scaler.h"
#include "graphics/surface.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <functional>

namespace {

// While a test sets it, every surface lock fails as that of a lost
// hardware surface does; otherwise the locks go on to SDL.
std::atomic<bool> s_failSurfaceLocks{false};

} // End of anonymous namespace

// Defined in the program itself with C linkage and SDL's signature, so that calls resolved by the
// dynamic linker reach this function before the one in the SDL library. The flag is atomic because
// SDL runs threads of its own.
extern "C" int SDL_LockSurface(SDL_Surface *surface) {
	if (s_failSurfaceLocks.load()) {
		// Sets the text that SDL_GetError returns; the last test looks for it in the fatal
		// message.
		SDL_SetError("surface lost");
		return -1;
	}
	typedef int (*LockFunction)(SDL_Surface *);
	// RTLD_NEXT looks past this program for the next definition, which is SDL's own; a plain
	// lookup could find this wrapper again and recurse. The static keeps the result after the
	// first call.
	static const LockFunction realLock = (LockFunction)dlsym(RTLD_NEXT, "SDL_LockSurface");
	return realLock(surface);
}

namespace {

// In 565 this is red 2, green 17, blue 20. A ramp palette entry with so little red has green near
// its maximum, so no picture pixel can be mistaken for the sentinel.
const uint16 kSentinel = 0x1234;

// Index 8 * ((x / 3 + y / 2) % 32): blocks that differ from each neighbour.
int blockPattern(int x, int y) {
	// For example (99, 49) gives 33 + 24 = 57, 57 % 32 = 25 and index 200. Steps of 8 remain
	// distinct in 5 bits of red.
	return 8 * ((x / 3 + y / 2) % 32);
}

class SdlGraphicsTest : public SdlSystemTest {
protected:
	bool isSentinel(int x, int y) { return outPixel(x, y) == kSentinel; }
};

} // End of anonymous namespace

TEST_F(SdlGraphicsTest, ModeTableAndSelectionByName) {
	const OSystem::GraphicsMode *modes = sys->getSupportedGraphicsModes();
	const char *names[] = {"1x", "2x", "3x", "2xsai", "super2xsai", "supereagle", "advmame2x", "advmame3x",
	                       "hq2x", "hq3x", "tv2x", "dotmatrix"};
	for (int i = 0; i < 12; i++) {
		ASSERT_NE(nullptr, modes[i].name);
		EXPECT_STREQ(names[i], modes[i].name);
		EXPECT_EQ(i, modes[i].id);
	}
	// A null name ends the table, right after the twelve modes.
	EXPECT_EQ(nullptr, modes[12].name);
	EXPECT_STREQ("Normal (no scaling)", modes[0].description);
	EXPECT_EQ(1, sys->getDefaultGraphicsMode());

	// Goes through the base class, as a derived class that overrides only the overload taking a
	// number hides the one taking a name.
	OSystem *base = sys;
	// Names match without regard to case. "Normal" selects mode 1, the default, and not mode 0,
	// whose description starts with that word.
	EXPECT_TRUE(base->setGraphicsMode("HQ3X"));
	EXPECT_EQ(9, sys->getGraphicsMode());
	EXPECT_TRUE(base->setGraphicsMode("Normal"));
	EXPECT_EQ(1, sys->getGraphicsMode());
	EXPECT_FALSE(base->setGraphicsMode("nosuchmode"));
	EXPECT_FALSE(base->setGraphicsMode((const char *)nullptr));
	EXPECT_EQ(1, sys->getGraphicsMode());

	// 12 is the first number past the table. A refused mode leaves the current one in place.
	EXPECT_FALSE(sys->setGraphicsMode(12));
	EXPECT_FALSE(sys->setGraphicsMode(-1));
	EXPECT_EQ(1, sys->getGraphicsMode());
}

TEST_F(SdlGraphicsTest, ScreenAtEachFactorShowsThePalettedPicture) {
	struct Case {
		int mode;
		int factor;
	};
	const Case cases[] = {{0, 1}, {1, 2}, {2, 3}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		startScreen(c.mode);
		fillScreen(320, 200, blockPattern);
		sys->updateScreen();

		ASSERT_EQ(320 * c.factor, output()->w);
		ASSERT_EQ(200 * c.factor, output()->h);
		EXPECT_EQ(320 * c.factor, sys->getOverlayWidth());
		EXPECT_EQ(200 * c.factor, sys->getOverlayHeight());
		int wrong = 0;
		// Each game pixel becomes a square of factor x factor: at factor 3, output pixel (5, 7)
		// shows game pixel (1, 2).
		for (int y = 0; y < output()->h; y++)
			for (int x = 0; x < output()->w; x++)
				wrong += outPixel(x, y) != rampColor(blockPattern(x / c.factor, y / c.factor));
		EXPECT_EQ(0, wrong);
	}
}

TEST_F(SdlGraphicsTest, EveryModeShowsWhatItsScalerMakesOfTheScreen) {
	const int w = 40, h = 24;
	// Mixes two sets of indices, 0 to 56 and 168 to 200, so that the scalers meet many edges and
	// not just flat areas.
	auto pattern = [](int x, int y) { return ((x * x + 3 * y) / 4 % 2) ? 8 * (y % 8) : 200 - 8 * (x % 5); };
	for (int mode = 0; mode < kScalerModeCount; mode++) {
		SCOPED_TRACE(scalerModes[mode].name);
		// Must come before rampColor is used below, which takes the pixel format from the current
		// output.
		startScreen(mode, w, h);
		fillScreen(w, h, pattern);
		sys->updateScreen();
		const int f = scalerModes[mode].factor;
		ASSERT_EQ(w * f, output()->w);
		ASSERT_EQ(h * f, output()->h);

		// The same picture through the mode's scaler directly, with the
		// zero frame the backend's work surface has around it.
		const int srcPitch = (w + 3) * 2;
		// One zero row and column before the picture and two after it, for scalers that read
		// neighbouring pixels. With w = 40 a row has 43 pixels or 86 bytes, and the picture starts
		// at element 43 + 1 = 44.
		std::vector<uint16> src((w + 3) * (h + 3), 0);
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				src[(y + 1) * (w + 3) + x + 1] = rampColor(pattern(x, y));
		std::vector<uint16> expected(w * f * h * f);
		// Pitches are in bytes, hence the factor of 2 for 16-bit pixels.
		scalerModes[mode].scaler((const uint8 *)&src[(w + 3) + 1], srcPitch, (uint8 *)expected.data(), w * f * 2, w,
		                         h);
		int wrong = 0;
		for (int y = 0; y < h * f; y++)
			for (int x = 0; x < w * f; x++)
				wrong += outPixel(x, y) != expected[y * w * f + x];
		EXPECT_EQ(0, wrong);
	}
}

TEST_F(SdlGraphicsTest, AspectCorrectionStretchesTo240LinesPerFactor) {
	struct Case {
		int mode;
		int factor;
	};
	const Case cases[] = {{0, 1}, {1, 2}, {2, 3}};
	// Columns differ, rows do not: every output line equals every game line,
	// whatever blending the stretch does between lines.
	auto columns = [](int x, int) { return 8 * ((x / 5) % 32); };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		startScreen(c.mode, 320, 200, true);
		EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureAspectCorrection));
		fillScreen(320, 200, columns);
		sys->updateScreen();

		ASSERT_EQ(320 * c.factor, output()->w);
		ASSERT_EQ(240 * c.factor, output()->h);
		EXPECT_EQ(240 * c.factor, sys->getOverlayHeight());
		int wrong = 0;
		for (int y = 0; y < output()->h; y++)
			for (int x = 0; x < output()->w; x++)
				wrong += outPixel(x, y) != rampColor(columns(x / c.factor, 0));
		EXPECT_EQ(0, wrong);
	}

	// The first and last game lines land on the first and last output lines.
	startScreen(1, 320, 200, true);
	// The lines between have a third colour, so a stretch that drops or shifts an edge line is
	// noticed.
	fillScreen(320, 200, [](int, int y) { return y == 0 ? 8 : y == 199 ? 16 : 24; });
	sys->updateScreen();
	EXPECT_EQ(rampColor(8), outPixel(5, 0));
	EXPECT_EQ(rampColor(16), outPixel(5, 479));
}

TEST_F(SdlGraphicsTest, AspectCorrectionOnlyFor200And400Lines) {
	startScreen(1, 320, 240, true);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureAspectCorrection));
	// 240 * 2 = 480: the request is refused and the picture is not stretched.
	EXPECT_EQ(480, output()->h);

	sys->setFeatureState(OSystem::kFeatureAspectCorrection, true);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureAspectCorrection));

	startScreen(0, 640, 400, true);
	// 400 lines at factor 1 are stretched to 480.
	EXPECT_EQ(480, output()->h);
}

TEST_F(SdlGraphicsTest, OnlyTheDirtyAreaIsRedrawnWidenedByOnePixel) {
	startScreen(1);
	fillScreen(320, 200, blockPattern);
	sys->updateScreen();
	// The update before this has used up all dirty rectangles, so whatever replaces the sentinel
	// from here on belongs to the next copy.
	fillOutput(kSentinel);

	const byte block[4 * 4] = {8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
	sys->copyRectToScreen(block, 4, 100, 50, 4, 4);
	sys->updateScreen();

	// (100, 50) 4 x 4 becomes (99, 49) 6 x 6, doubled.
	EXPECT_EQ(rampColor(8), outPixel(200, 100));
	EXPECT_EQ(rampColor(8), outPixel(207, 107));
	// The widened border is redrawn from the unchanged game picture. Game columns 99 to 104 cover
	// output columns 198 to 209, so 197 and 210 must keep the sentinel.
	EXPECT_EQ(rampColor(blockPattern(99, 49)), outPixel(198, 98));
	EXPECT_EQ(rampColor(blockPattern(104, 54)), outPixel(209, 109));
	EXPECT_TRUE(isSentinel(197, 100));
	EXPECT_TRUE(isSentinel(210, 100));
	EXPECT_TRUE(isSentinel(200, 97));
	EXPECT_TRUE(isSentinel(200, 110));
	EXPECT_TRUE(isSentinel(0, 0));

	// At the corner the widened rectangle is clipped: (0, 0) 11 x 11.
	fillOutput(kSentinel);
	std::vector<byte> tenByTen(100, 16);
	sys->copyRectToScreen(tenByTen.data(), 10, 0, 0, 10, 10);
	sys->updateScreen();
	EXPECT_FALSE(isSentinel(0, 0));
	EXPECT_FALSE(isSentinel(21, 21));
	// 11 game pixels cover output pixels 0 to 21, so 22 is the first one left alone.
	EXPECT_TRUE(isSentinel(22, 0));
	EXPECT_TRUE(isSentinel(0, 22));
}

TEST_F(SdlGraphicsTest, TooManyOrFullScreenRectanglesRedrawEverything) {
	struct Case {
		const char *name;
		int rects;
		int size;
		bool full;
	};
	const Case cases[] = {
		{"98 rectangles, widened", 98, 1, false},
		{"100 rectangles: the list is full, not too full", 100, 1, false},
		{"101 rectangles", 101, 1, true},
		{"one rectangle of the screen size", 1, 0, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		startScreen(0);
		fillScreen(320, 200, blockPattern);
		sys->updateScreen();
		fillOutput(kSentinel);

		std::vector<byte> pixels(320 * 200, 8);
		for (int i = 0; i < c.rects; i++) {
			if (c.size == 0)
				sys->copyRectToScreen(pixels.data(), 320, 0, 0, 320, 200);
			else
				sys->copyRectToScreen(pixels.data(), 320, (i % 20) * 16, (i / 20) * 16, c.size, c.size);
		}
		sys->updateScreen();
		EXPECT_EQ(c.full, !isSentinel(319, 199));
		EXPECT_FALSE(isSentinel(0, 0));
	}
}

TEST_F(SdlGraphicsTest, AutomaticDirtyDetectionRedrawsChangedBlocksOnly) {
	startScreen(0);
	sys->setFeatureState(OSystem::kFeatureAutoDirtyRects, true);
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureAutoDirtyRects));

	std::vector<byte> frame(320 * 200);
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			frame[y * 320 + x] = (byte)blockPattern(x, y);

	// The first copy has no sums to compare with: everything is drawn.
	sys->copyRectToScreen(frame.data(), 320, 0, 0, 320, 200);
	sys->updateScreen();
	EXPECT_EQ(rampColor(blockPattern(319, 199)), outPixel(319, 199));

	// The same picture again: nothing is presented anew.
	fillOutput(kSentinel);
	sys->copyRectToScreen(frame.data(), 320, 0, 0, 320, 200);
	sys->updateScreen();
	int redrawn = 0;
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			redrawn += !isSentinel(x, y);
	EXPECT_EQ(0, redrawn);

	// One pixel in block (3, 2) changes: that block, widened, is redrawn.
	frame[(2 * 8 + 4) * 320 + 3 * 8 + 4] = 200;
	sys->copyRectToScreen(frame.data(), 320, 0, 0, 320, 200);
	sys->updateScreen();
	EXPECT_EQ(rampColor(200), outPixel(28, 20));
	// Block (3, 2) covers x 24 to 31 and y 16 to 23; widened by one it reaches from (23, 15) to
	// (32, 24). The sentinel checks below sit one pixel outside that.
	EXPECT_FALSE(isSentinel(23, 15));
	EXPECT_FALSE(isSentinel(32, 24));
	EXPECT_TRUE(isSentinel(22, 20));
	EXPECT_TRUE(isSentinel(33, 20));
	EXPECT_TRUE(isSentinel(28, 14));
	EXPECT_TRUE(isSentinel(28, 25));
	EXPECT_TRUE(isSentinel(100, 100));

	// Switched off, a full-screen copy is one big rectangle again.
	sys->setFeatureState(OSystem::kFeatureAutoDirtyRects, false);
	fillOutput(kSentinel);
	sys->copyRectToScreen(frame.data(), 320, 0, 0, 320, 200);
	sys->updateScreen();
	// The picture is the same as before, yet this pixel far from the changed block is drawn,
	// because nothing is compared any more.
	EXPECT_FALSE(isSentinel(100, 100));
}

TEST_F(SdlGraphicsTest, ShakeBlacksTheBandAboveThePicture) {
	struct Case {
		bool aspect;
		int blackLines;
	};
	// 5 lines at factor 2; with correction real2aspect(9) + 1.
	const Case cases[] = {{false, 10}, {true, 12}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.aspect);
		startScreen(1, 320, 200, c.aspect);
		fillScreen(320, 200, [](int, int) { return 64; });
		sys->updateScreen();
		sys->setShakePos(5);
		sys->updateScreen();
		for (int y = 0; y < c.blackLines; y++)
			ASSERT_EQ(0, outPixel(100, y)) << y;
		EXPECT_EQ(rampColor(64), outPixel(100, c.blackLines));
		EXPECT_EQ(rampColor(64), outPixel(100, output()->h - 1));

		sys->setShakePos(0);
		// Removing the shake has to redraw the picture by itself, as no new game pixels were
		// copied.
		sys->updateScreen();
		EXPECT_EQ(rampColor(64), outPixel(100, 0));
	}
}

TEST_F(SdlGraphicsTest, NegativeShakeIsTreatedAsNone) {
	startScreen(1);
	fillScreen(320, 200, [](int, int) { return 64; });
	sys->setShakePos(-7);
	sys->updateScreen();
	// Neither the top nor the bottom line may turn black.
	EXPECT_EQ(rampColor(64), outPixel(3, 0));
	EXPECT_EQ(rampColor(64), outPixel(3, 399));
}

TEST_F(SdlGraphicsTest, SizeChangesInsideATransactionApplyAtTheCommit) {
	startScreen(0, 320, 200);
	SDL_Surface *before = output();
	ASSERT_EQ(320, before->w);

	// The same size again outside a transaction keeps everything.
	fillScreen(320, 200, blockPattern);
	sys->updateScreen();
	sys->initSize(320, 200);
	EXPECT_EQ(rampColor(blockPattern(40, 40)), outPixel(40, 40));

	sys->beginGFXTransaction();
	sys->initSize(640, 480);
	// Inside the transaction the old surface stays in use; the new size takes effect with
	// endGFXTransaction.
	EXPECT_EQ(320, output()->w);
	sys->endGFXTransaction();
	EXPECT_EQ(640, output()->w);
	EXPECT_EQ(480, output()->h);
	EXPECT_EQ(640, sys->getWidth());
	EXPECT_EQ(480, sys->getHeight());
}

TEST_F(SdlGraphicsTest, FactorChangeKeepsGamePictureAndPendingPaletteIndices) {
	startScreen(0);
	fillScreen(320, 200, blockPattern);
	sys->updateScreen();

	// A palette change still pending when the surfaces are rebuilt: the game
	// screen keeps its indices and shows them in the new colours.
	byte pal[4] = {255, 0, 0, 0};
	sys->setPalette(pal, 8, 1);
	// Outside a transaction the mode is applied at once, which rebuilds the surfaces while the
	// palette change has not been drawn yet.
	EXPECT_TRUE(sys->setGraphicsMode(2));
	sys->updateScreen();
	ASSERT_EQ(960, output()->w);
	const uint16 red = (uint16)SDL_MapRGB(output()->format, 255, 0, 0);
	int wrong = 0;
	for (int y = 0; y < 200; y++) {
		for (int x = 0; x < 320; x++) {
			const int index = blockPattern(x, y);
			// Samples the centre of each 3 x 3 square. Index 8 is the only one with a new colour.
			wrong += outPixel(x * 3 + 1, y * 3 + 1) != (index == 8 ? red : rampColor(index));
		}
	}
	EXPECT_EQ(0, wrong);
}

TEST_F(SdlGraphicsTest, SameFactorModeChangeKeepsTheSurfaces) {
	startScreen(1);
	fillScreen(320, 200, blockPattern);
	sys->updateScreen();
	SDL_Surface *before = output();
	drainSdlEvents();
	pollAll();

	EXPECT_TRUE(sys->setGraphicsMode(5));
	// The same pointer means that the video mode was not set again, since both modes double the
	// picture.
	EXPECT_EQ(before, output());
	EXPECT_EQ(640, output()->w);
	EXPECT_EQ(5, sys->scalerFamily());
	EXPECT_EQ(5, sys->getGraphicsMode());
}

TEST_F(SdlGraphicsTest, FullScreenSwitchReopensTheModeWhereItCannotToggle) {
	startScreen(0);
	fillScreen(320, 200, blockPattern);
	sys->updateScreen();
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureFullScreen));
	EXPECT_TRUE(output()->flags & SDL_FULLSCREEN);

	sys->setFeatureState(OSystem::kFeatureFullScreen, false);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureFullScreen));
	EXPECT_FALSE(output()->flags & SDL_FULLSCREEN);
	// Read without another updateScreen: the switch itself must bring the picture back. output()
	// asks SDL again each time, as reopening may replace the surface.
	EXPECT_EQ(rampColor(blockPattern(7, 9)), outPixel(7, 9));

	// Inside a transaction together with a factor change: one rebuild that
	// has both.
	sys->beginGFXTransaction();
	sys->setGraphicsMode(1);
	sys->setFeatureState(OSystem::kFeatureFullScreen, true);
	sys->endGFXTransaction();
	EXPECT_TRUE(output()->flags & SDL_FULLSCREEN);
	EXPECT_EQ(640, output()->w);
	// At factor 2, output pixel (15, 19) shows game pixel (7, 9).
	EXPECT_EQ(rampColor(blockPattern(7, 9)), outPixel(15, 19));
}

TEST_F(SdlGraphicsTest, FullScreenChangeCommittedWithANewSizeReportsTheScreenChange) {
	startScreen(0);
	const int changesBefore = sys->getScreenChangeCount();

	// The rebuild for the new size opens the window in the new state at
	// once; the switch still counts as a change of the screen.
	sys->beginGFXTransaction();
	sys->initSize(640, 400);
	sys->setFeatureState(OSystem::kFeatureFullScreen, false);
	sys->endGFXTransaction();
	EXPECT_EQ(640, output()->w);
	EXPECT_FALSE(output()->flags & SDL_FULLSCREEN);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureFullScreen));

	const std::vector<Common::Event> events = pollAll();
	ASSERT_FALSE(events.empty());
	EXPECT_EQ(Common::kEventScreenChanged, events[0].type);
	// Two changes in one transaction, the size and the window state, count as a single screen
	// change.
	EXPECT_EQ(changesBefore + 1, sys->getScreenChangeCount());
}

TEST_F(SdlGraphicsTest, GrabAndClearScreen) {
	startScreen(0, 64, 40);
	auto pattern = [](int x, int y) { return (x * 7 + y * 13) & 0xFF; };
	fillScreen(64, 40, pattern);

	Graphics::Surface surf;
	// No updateScreen is needed, as the grab reads the game screen and not the output. One byte
	// per pixel means palette indices.
	ASSERT_TRUE(sys->grabScreen(&surf));
	ASSERT_EQ(64, surf.w);
	ASSERT_EQ(40, surf.h);
	ASSERT_EQ(1, surf.bytesPerPixel);
	int wrong = 0;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 64; x++)
			wrong += *(const byte *)surf.getBasePtr(x, y) != pattern(x, y);
	EXPECT_EQ(0, wrong);

	sys->clearScreen();
	ASSERT_TRUE(sys->grabScreen(&surf));
	wrong = 0;
	for (int y = 0; y < 40; y++)
		for (int x = 0; x < 64; x++)
			wrong += *(const byte *)surf.getBasePtr(x, y) != 0;
	EXPECT_EQ(0, wrong);
	// The grabbed pixels are the caller's to release, with free.
	free(surf.pixels);
}

TEST_F(SdlGraphicsTest, OddWidthScreenKeepsItsRows) {
	// SDL pads the rows of a 33-pixel surface; copies must follow its pitch.
	startScreen(0, 33, 16);
	// Each row is shifted against the one above, so rows read with the wrong pitch do not match.
	auto pattern = [](int x, int y) { return 8 * ((x + 3 * y) % 32); };
	fillScreen(33, 16, pattern);
	sys->updateScreen();
	int wrong = 0;
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 33; x++)
			wrong += outPixel(x, y) != rampColor(pattern(x, y));
	EXPECT_EQ(0, wrong);

	Graphics::Surface surf;
	ASSERT_TRUE(sys->grabScreen(&surf));
	EXPECT_EQ(pattern(32, 15), *(const byte *)surf.getBasePtr(32, 15));
	free(surf.pixels);
}

TEST_F(SdlGraphicsTest, StretchGridOnAnOddWidthScreenStaysInsideTheOutput) {
	// Aligning to even columns would reach column 321 of a 321-pixel screen.
	startScreen(1, 321, 200, true);
	fillScreen(321, 200, [](int, int) { return 24; });
	sys->updateScreen();
	const byte corner[2 * 3] = {48, 48, 48, 48, 48, 48};
	// 319 + 2 = 321 and 197 + 3 = 200, so the rectangle touches both the right and the bottom
	// edge.
	sys->copyRectToScreen(corner, 2, 319, 197, 2, 3);
	sys->updateScreen();
	// The last output pixel: 320 * 2 + 1 = 641, and 240 * 2 - 1 = 479.
	EXPECT_EQ(rampColor(48), outPixel(641, 479));
	EXPECT_EQ(rampColor(24), outPixel(600, 479));
}

TEST_F(SdlGraphicsTest, CopyBeforeTheFirstModeIsIgnored) {
	byte px[4] = {1, 2, 3, 4};
	testing::internal::CaptureStderr();
	sys->copyRectToScreen(px, 2, 0, 0, 2, 2);
	EXPECT_EQ("WARNING: OSystem_SDL::copyRectToScreen: _screen == NULL!\n", testing::internal::GetCapturedStderr());
	EXPECT_EQ(0, sys->getWidth());

	// A palette set that early is kept, with a warning.
	const byte red[4] = {255, 0, 0, 0};
	testing::internal::CaptureStderr();
	sys->setPalette(red, 9, 1);
	EXPECT_EQ("WARNING: OSystem_SDL::setPalette: _screen == NULL!\n", testing::internal::GetCapturedStderr());
	byte got[4] = {};
	sys->grabPalette(got, 9, 1);
	EXPECT_EQ(255, got[0]);
	// The fourth byte was set as 0 but is read back as 255.
	EXPECT_EQ(255, got[3]);
}

TEST_F(SdlGraphicsTest, ModeOutsideTheTableIsAWarningAndKeepsTheMode) {
	startScreen(6);
	for (int id : {12, -1}) {
		SCOPED_TRACE(id);
		testing::internal::CaptureStderr();
		EXPECT_FALSE(sys->setGraphicsMode(id));
		EXPECT_EQ("WARNING: unknown gfx mode " + std::to_string(id) + "!\n", testing::internal::GetCapturedStderr());
		EXPECT_EQ(6, sys->getGraphicsMode());
		// advmame2x is the doubling mode of family 1, so neither the family nor the 640-pixel
		// output may change.
		EXPECT_EQ(1, sys->scalerFamily());
		EXPECT_EQ(640, output()->w);
	}
}

using SdlGraphicsDeathTest = SdlGraphicsTest;

TEST_F(SdlGraphicsDeathTest, MisuseIsFatal) {
	// In this style the child process runs the test anew up to the checked statement instead of
	// going on from a bare fork, which would carry over only the calling thread and not those of
	// SDL.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	startScreen(0, 64, 40);
	byte px[16] = {};
	// 62 + 4 = 66 is beyond the width of 64. The patterns are regular expressions matched against
	// the assertion text, hence the escaped plus sign.
	EXPECT_DEATH(sys->copyRectToScreen(px, 4, 62, 0, 4, 4), "w > 0 && x \\+ w <= _screenWidth");
	EXPECT_DEATH(sys->copyRectToScreen(px, 4, 0, -1, 4, 4), "y >= 0 && y < _screenHeight");
	EXPECT_DEATH(sys->copyRectToScreen(nullptr, 4, 0, 0, 4, 4), "src");
	sys->beginGFXTransaction();
	EXPECT_DEATH(sys->getGraphicsMode(), "_transactionMode == kTransactionNone");
	EXPECT_DEATH(sys->updateScreen(), "_transactionMode == kTransactionNone");
	// Each fatal statement runs in a child process, so the transaction opened above is still
	// active in the parent and can be ended normally afterwards.
	EXPECT_DEATH(sys->beginGFXTransaction(), "_transactionMode == kTransactionNone");
	sys->endGFXTransaction();
	EXPECT_DEATH(sys->endGFXTransaction(), "_transactionMode == kTransactionActive");
}

// A lock that fails wherever the system draws (the update's work and output
// surfaces, the overlay's copy of the game picture, the cursor's surfaces)
// ends the program with SDL's reason instead of drawing into pixels it does
// not hold.
TEST_F(SdlGraphicsDeathTest, FailedSurfaceLockWhileDrawingIsFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	startScreen(1, 64, 40);
	// Leaves changes waiting, so that the screen update has something to draw and must lock its
	// surfaces.
	fillScreen(64, 40, blockPattern);
	const byte cursor[16] = {40, 40, 40, 40, 40, 7, 7, 40, 40, 7, 7, 40, 40, 40, 40, 40};

	struct Case {
		const char *what;
		std::function<void()> draw;
	};
	const Case cases[] = {
		{"screen update", [&] { sys->updateScreen(); }},
		{"overlay opened", [&] { sys->showOverlay(); }},
		{"cursor set", [&] { sys->setMouseCursor(cursor, 4, 4, 1, 1, 7, 1); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The flag is raised inside the statement and therefore only in the child. The parent goes
		// on with working locks for the next case.
		EXPECT_DEATH(
		    {
			    s_failSurfaceLocks = true;
			    c.draw();
		    },
		    "SDL_LockSurface failed: surface lost");
	}
}
