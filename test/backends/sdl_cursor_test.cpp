#include "sdl_fixture.h"

#include <string>
#include <vector>

namespace {

class SdlOverlayCursorTest : public SdlSystemTest {
protected:
	// A w x h cursor of index 40 with a key-colour (7) pixel in the middle.
	std::vector<byte> cursorImage(int w, int h) {
		std::vector<byte> img(w * h, 40);
		img[(h / 2) * w + w / 2] = 7;
		return img;
	}
};

} // End of anonymous namespace

TEST_F(SdlOverlayCursorTest, OverlayStartsAsTheScaledGamePictureAndShowsItsOwnPixels) {
	startScreen(1);
	fillScreen(320, 200, [](int x, int y) { return 8 * ((x + y) % 32); });
	// The palette reaches the game screen with the update.
	sys->updateScreen();
	sys->showOverlay();

	const int w = sys->getOverlayWidth();
	const int h = sys->getOverlayHeight();
	ASSERT_EQ(640, w);
	ASSERT_EQ(400, h);
	std::vector<OverlayColor> grabbed(w * h + 16);
	sys->grabOverlay(grabbed.data(), w + 0);
	int wrong = 0;
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			wrong += (uint16)grabbed[y * w + x] != rampColor(8 * ((x / 2 + y / 2) % 32));
	EXPECT_EQ(0, wrong);

	// A rectangle partly above and left of the overlay is clipped; the
	// overlay is shown at output resolution.
	const OverlayColor white = sys->RGBToColor(255, 255, 255);
	std::vector<OverlayColor> rect(10 * 10, white);
	rect[3 * 10 + 4] = sys->RGBToColor(0, 0, 255);
	sys->copyRectToOverlay(rect.data(), 10, -2, -3, 10, 10);
	sys->updateScreen();
	EXPECT_EQ((uint16)white, outPixel(0, 0));
	EXPECT_EQ((uint16)white, outPixel(7, 6));
	EXPECT_EQ((uint16)sys->RGBToColor(0, 0, 255), outPixel(2, 0));
	EXPECT_EQ(rampColor(8 * ((4 + 3) % 32)), outPixel(8, 7));

	sys->hideOverlay();
	sys->updateScreen();
	EXPECT_EQ(rampColor(0), outPixel(0, 0));
}

TEST_F(SdlOverlayCursorTest, OverlayBeforeTheFirstModeIsEmpty) {
	sys->showOverlay();
	EXPECT_EQ(0, sys->getOverlayWidth());
	OverlayColor px[4] = {1, 2, 3, 4};
	sys->copyRectToOverlay(px, 2, 0, 0, 2, 2);
	sys->grabOverlay(px, 2);
	EXPECT_EQ(1, px[0]);
	sys->updateScreen();
	sys->hideOverlay();
	// Colours pack as 565 until a mode gives the overlay its format.
	EXPECT_EQ((OverlayColor)0xF800, sys->RGBToColor(255, 0, 0));
}

TEST_F(SdlOverlayCursorTest, OverlayColoursRoundTripInTheOutputFormat) {
	startScreen(0);
	struct Case {
		uint8 r, g, b;
	};
	const Case cases[] = {{0, 0, 0}, {255, 255, 255}, {248, 0, 0}, {0, 252, 0}, {0, 0, 248}, {16, 32, 64}};
	for (const Case &c : cases) {
		const OverlayColor col = sys->RGBToColor(c.r, c.g, c.b);
		EXPECT_EQ((uint16)SDL_MapRGB(output()->format, c.r, c.g, c.b), (uint16)col);
		uint8 r, g, b, a;
		sys->colorToARGB(col, a, r, g, b);
		EXPECT_EQ(255, a);
		EXPECT_EQ(c.r & 0xF8, r & 0xF8);
		EXPECT_EQ(c.g & 0xF8, g & 0xF8);
		EXPECT_EQ(c.b & 0xF8, b & 0xF8);
		EXPECT_EQ((uint16)col, (uint16)sys->ARGBToColor(17, c.r, c.g, c.b));
	}
}

TEST_F(SdlOverlayCursorTest, PaletteIsStoredAndGrabbedWithFullAlpha) {
	const byte colors[8] = {1, 2, 3, 99, 4, 5, 6, 98};
	sys->setPalette(colors, 254, 2);
	byte out[12];
	memset(out, 0xAA, sizeof(out));
	sys->grabPalette(out, 254, 2);
	const byte expected[8] = {1, 2, 3, 255, 4, 5, 6, 255};
	EXPECT_EQ(0, memcmp(expected, out, 8));

	// Entries past 255 do not exist and are neither written nor read.
	sys->setPalette(colors, 255, 2);
	memset(out, 0xAA, sizeof(out));
	sys->grabPalette(out, 255, 3);
	EXPECT_EQ(1, out[0]);
	EXPECT_EQ(0xAA, out[4 + 0]) << "grab wrote past the palette";
}

TEST_F(SdlOverlayCursorTest, EmptyPaletteRangeStillMarksUpToItsFirstIndex) {
	// A range of no entries still moves the end mark up to its first index,
	// so the next update passes the palette on and redraws the whole picture.
	startScreen(0);
	fillScreen(320, 200, [](int, int) { return 16; });
	sys->updateScreen();
	ASSERT_EQ(rampColor(16), outPixel(100, 100));

	fillOutput(0x1234);
	const byte unused[4] = {9, 9, 9, 0};
	sys->setPalette(unused, 10, 0);
	sys->updateScreen();
	EXPECT_EQ(rampColor(16), outPixel(100, 100)) << "the picture was not redrawn";
	EXPECT_EQ(rampColor(16), outPixel(0, 0));

	// Nothing was copied into the palette.
	byte out[4];
	sys->grabPalette(out, 10, 1);
	EXPECT_EQ(10, out[0]);
}

TEST_F(SdlOverlayCursorTest, CursorIsDrawnWithItsKeyColourTransparent) {
	startScreen(0);
	fillScreen(320, 200, [](int, int) { return 16; });
	std::vector<byte> img = cursorImage(5, 5);
	sys->setMouseCursor(img.data(), 5, 5, 2, 2, 7, 1);
	sys->warpMouse(50, 60);
	EXPECT_FALSE(sys->showMouse(true));
	EXPECT_TRUE(sys->showMouse(true));
	sys->updateScreen();

	EXPECT_EQ(rampColor(40), outPixel(48, 58));
	EXPECT_EQ(rampColor(40), outPixel(52, 62));
	EXPECT_EQ(rampColor(16), outPixel(50, 60)) << "key colour shows the picture";
	EXPECT_EQ(rampColor(16), outPixel(47, 58));
	EXPECT_EQ(rampColor(16), outPixel(53, 62));

	// Moved away, the old spot is repainted from the game screen.
	sys->warpMouse(200, 100);
	sys->updateScreen();
	EXPECT_EQ(rampColor(16), outPixel(48, 58));
	EXPECT_EQ(rampColor(40), outPixel(198, 98));

	// An empty image changes nothing, not even the hotspot.
	sys->setMouseCursor(img.data(), 0, 16, 0, 0, 7, 1);
	sys->updateScreen();
	EXPECT_EQ(rampColor(40), outPixel(198, 98));

	sys->showMouse(false);
	sys->updateScreen();
	EXPECT_EQ(rampColor(16), outPixel(198, 98));
}

// The cursor's old spot is one more rectangle for the update; with the list
// already full it makes the update a full redraw, and the cursor leaves no
// copy of itself behind.
TEST_F(SdlOverlayCursorTest, CursorLeavesNoTrailWhenTheDirtyListIsFull) {
	for (int rects : {99, 100}) {
		SCOPED_TRACE(rects);
		startScreen(0);
		fillScreen(320, 200, [](int, int) { return 16; });
		std::vector<byte> img = cursorImage(5, 5);
		sys->setMouseCursor(img.data(), 5, 5, 2, 2, 7, 1);
		sys->showMouse(true);
		sys->warpMouse(50, 60);
		sys->updateScreen();
		ASSERT_EQ(rampColor(40), outPixel(48, 58));

		sys->warpMouse(200, 150);
		const byte dot = 16;
		for (int i = 0; i < rects; i++)
			sys->copyRectToScreen(&dot, 1, (i % 20) * 16, 100 + (i / 20) * 16 % 96, 1, 1);
		sys->updateScreen();
		EXPECT_EQ(rampColor(16), outPixel(48, 58));
		EXPECT_EQ(rampColor(16), outPixel(52, 62));
		EXPECT_EQ(rampColor(40), outPixel(198, 148));
	}
}

TEST_F(SdlOverlayCursorTest, CursorSizesFollowTargetScaleFactorAndAspect) {
	struct Case {
		int mode;
		bool aspect;
		int w, h, hotX, hotY, targetScale;
		int realW, realH, virtW, virtH, virtHotX, virtHotY, realHotX, realHotY;
	};
	const Case cases[] = {
		{6, false, 16, 16, 4, 6, 1, 32, 32, 16, 16, 4, 6, 8, 12},
		{1, false, 16, 16, 4, 6, 1, 32, 32, 16, 16, 4, 6, 8, 12},
		{0, false, 32, 32, 4, 6, 2, 32, 32, 64, 64, 8, 12, 4, 6},
		{2, false, 32, 32, 4, 6, 2, 48, 48, 32, 32, 4, 6, 6, 9},
		{2, false, 30, 30, 3, 3, 3, 30, 30, 30, 30, 3, 3, 3, 3},
		// real2aspect(15) + 1 rows; hotspot y real2aspect(6).
		{0, true, 16, 16, 4, 6, 1, 16, 19, 16, 16, 4, 6, 4, 7},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " scale " << c.targetScale);
		startScreen(c.mode, 320, 200, c.aspect);
		std::vector<byte> img = cursorImage(c.w, c.h);
		sys->setMouseCursor(img.data(), c.w, c.h, c.hotX, c.hotY, 7, c.targetScale);
		EXPECT_EQ(c.realW, sys->cursorRealW());
		EXPECT_EQ(c.realH, sys->cursorRealH());
		ASSERT_NE(nullptr, sys->scaledCursor());
		EXPECT_EQ(c.realW, sys->scaledCursor()->w);
		EXPECT_EQ(c.realH, sys->scaledCursor()->h);
		EXPECT_EQ(c.virtW, sys->cursorVirtualW());
		EXPECT_EQ(c.virtH, sys->cursorVirtualH());
		EXPECT_EQ(c.virtHotX, sys->cursorVirtualHotX());
		EXPECT_EQ(c.virtHotY, sys->cursorVirtualHotY());
		EXPECT_EQ(c.realHotX, sys->cursorRealHotX());
		EXPECT_EQ(c.realHotY, sys->cursorRealHotY());
	}
}

TEST_F(SdlOverlayCursorTest, LargeCursorsAreSetAndDrawnAtTheirSize) {
	// Nothing in the cursor's sizes overflows for images several hundred
	// pixels wide or high: a large cursor replaces the old one like any other.
	struct Case {
		int mode;
		int w, h, targetScale;
		int realW, realH;
	};
	const Case cases[] = {
		{0, 600, 4, 1, 600, 4},
		{1, 4, 520, 1, 8, 1040},
		{2, 640, 2, 2, 960, 3},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " " << c.w << "x" << c.h);
		startScreen(c.mode, 320, 200);
		std::vector<byte> small = cursorImage(4, 4);
		sys->setMouseCursor(small.data(), 4, 4, 0, 0, 7, 1);
		std::vector<byte> img = cursorImage(c.w, c.h);
		sys->setMouseCursor(img.data(), c.w, c.h, 1, 1, 7, c.targetScale);
		EXPECT_EQ(c.realW, sys->cursorRealW());
		EXPECT_EQ(c.realH, sys->cursorRealH());
		ASSERT_NE(nullptr, sys->scaledCursor());
		EXPECT_EQ(c.realW, sys->scaledCursor()->w);
		EXPECT_EQ(c.realH, sys->scaledCursor()->h);
		sys->showMouse(true);
		sys->warpMouse(10, 10);
		sys->updateScreen();
		sys->showMouse(false);
	}
}

TEST_F(SdlOverlayCursorTest, LargeCursorsAreClippedAtEveryEdgeAndErasedFromThere) {
	// A cursor far larger than the output, hanging off each edge in turn: the
	// visible part is drawn, and nothing is written outside the output.
	struct Case {
		int mode;
		bool aspect, overlay;
	};
	const Case cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {1, true, true}, {2, false, true}};
	const int w = 700, h = 500;
	std::vector<byte> img = cursorImage(w, h);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << (c.aspect ? " aspect" : "")
		                                << (c.overlay ? " overlay" : ""));
		startScreen(c.mode, 320, 200, c.aspect);
		fillScreen(320, 200, [](int, int) { return 16; });
		if (c.overlay)
			sys->showOverlay();
		const int outW = output()->w, outH = output()->h;
		const int lastX = (c.overlay ? sys->getOverlayWidth() : 320) - 1;
		const int lastY = (c.overlay ? sys->getOverlayHeight() : 200) - 1;
		sys->showMouse(true);

		struct Place {
			const char *name;
			int hotX, hotY, x, y;
			int seenX, seenY; // an output pixel the cursor covers, -1: none
		};
		const Place places[] = {
			{"off the top left", w - 5, h - 5, 0, 0, 0, 0},
			{"off the bottom right", 0, 0, lastX, lastY, outW - 1, outH - 1},
			{"over every edge", w / 2, h / 2, lastX / 2, lastY / 2, outW - 1, 0},
			{"far to the right", -30000, 0, lastX, 0, -1, -1},
			{"far above", 0, 30000, 0, lastY, -1, -1},
		};
		for (const Place &p : places) {
			SCOPED_TRACE(p.name);
			sys->setMouseCursor(img.data(), w, h, p.hotX, p.hotY, 7, 1);
			sys->warpMouse(p.x, p.y);
			sys->updateScreen();
			if (p.seenX >= 0)
				EXPECT_EQ(rampColor(40), outPixel(p.seenX, p.seenY));
			else
				EXPECT_EQ(rampColor(16), outPixel(0, 0));
		}

		// Hidden again, the corners it covered show the picture.
		sys->setMouseCursor(img.data(), w, h, w / 2, h / 2, 7, 1);
		sys->warpMouse(lastX / 2, lastY / 2);
		sys->updateScreen();
		sys->showMouse(false);
		sys->updateScreen();
		EXPECT_EQ(rampColor(16), outPixel(0, 0));
		EXPECT_EQ(rampColor(16), outPixel(outW - 1, outH - 1));
		if (c.overlay)
			sys->hideOverlay();
	}
}

TEST_F(SdlOverlayCursorTest, CursorsTooLargeForTheSurfacesAreRefused) {
	// The unscaled surface is two pixels wider and higher than the image, and
	// SDL makes no surface 16384 pixels wide: a wider image keeps the old
	// cursor, and so does one higher than the 16-bit sizes hold.
	startScreen(0);
	std::vector<byte> small = cursorImage(4, 4);
	sys->setMouseCursor(small.data(), 4, 4, 0, 0, 7, 1);
	std::vector<byte> big(32768, 40);
	struct Refused {
		int w, h;
		const char *warning;
	} refused[] = {{16382, 1, "allocating _mouseOrigSurface failed"}, {1, 32768, "allocating _mouseOrigSurface failed"}};
	for (const Refused &r : refused) {
		testing::internal::CaptureStderr();
		sys->setMouseCursor(big.data(), r.w, r.h, 0, 0, 7, 1);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(r.warning)) << warnings;
		EXPECT_EQ(4, sys->cursorRealW());
		EXPECT_EQ(4, sys->cursorRealH());
	}

	// The widest image that fits is taken; scaled past what a surface holds
	// at a larger factor it is not shown there, and comes back at factor 1.
	sys->setMouseCursor(big.data(), 16381, 1, 0, 0, 7, 1);
	EXPECT_EQ(16381, sys->cursorRealW());
	sys->setMouseCursor(big.data(), 1, 32765, 0, 0, 7, 1);
	EXPECT_EQ(32765, sys->cursorRealH());
	startScreen(1);
	testing::internal::CaptureStderr();
	sys->setMouseCursor(big.data(), 16381, 1, 0, 0, 7, 1);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("allocating _mouseSurface failed")) << warnings;
	EXPECT_EQ(nullptr, sys->scaledCursor());
	sys->showMouse(true);
	sys->updateScreen();
	startScreen(0);
	sys->setMouseCursor(big.data(), 16381, 1, 0, 0, 7, 1);
	ASSERT_NE(nullptr, sys->scaledCursor());
	EXPECT_EQ(16381, sys->scaledCursor()->w);
	sys->showMouse(false);
}

TEST_F(SdlOverlayCursorTest, CursorAsHighAsTheSixteenBitSizesHoldIsTakenAndDrawn) {
	// The sizes are 16-bit and SDL makes surfaces up to 65535 rows high, so
	// at factor 1 an image of 32766 or 32767 rows is stored, scaled and drawn
	// like any other.
	startScreen(0);
	std::vector<byte> small = cursorImage(4, 4);
	std::vector<byte> tall(32767, 40);
	for (int h : {32766, 32767}) {
		SCOPED_TRACE(h);
		sys->setMouseCursor(small.data(), 4, 4, 0, 0, 7, 1);
		sys->setMouseCursor(tall.data(), 1, h, 0, 0, 7, 1);
		EXPECT_EQ(1, sys->cursorRealW());
		EXPECT_EQ(h, sys->cursorRealH());
		EXPECT_EQ(h, sys->cursorVirtualH());
		ASSERT_NE(nullptr, sys->scaledCursor());
		EXPECT_EQ(h, sys->scaledCursor()->h);

		sys->showMouse(true);
		sys->warpMouse(30, 20);
		sys->updateScreen();
		EXPECT_EQ(rampColor(40), outPixel(30, 20));
		EXPECT_EQ(rampColor(40), outPixel(30, 199));
		sys->showMouse(false);
		sys->updateScreen();
	}
}

TEST_F(SdlOverlayCursorTest, CursorSurfacesSdlCannotMakeWarnWithTheAllocationFailure) {
	// Where SDL cannot make a cursor surface the old cursor stays, and the
	// warning names the surface whose allocation failed.
	startScreen(0);
	std::vector<byte> small = cursorImage(4, 4);
	sys->setMouseCursor(small.data(), 4, 4, 0, 0, 7, 1);
	std::vector<byte> wide(16382, 40);

	testing::internal::CaptureStderr();
	sys->setMouseCursor(wide.data(), 16382, 1, 0, 0, 7, 1);
	std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("allocating _mouseOrigSurface failed")) << warnings;
	EXPECT_EQ(4, sys->cursorRealW());

	// 16381 pixels fit unscaled; doubled at factor 2 they do not.
	startScreen(1);
	testing::internal::CaptureStderr();
	sys->setMouseCursor(wide.data(), 16381, 1, 0, 0, 7, 1);
	warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("allocating _mouseSurface failed")) << warnings;
	EXPECT_EQ(nullptr, sys->scaledCursor());
}

TEST_F(SdlOverlayCursorTest, CursorIsScaledByTheModesScalerIn2xAndByAdvMameOtherwise) {
	struct Case {
		int mode;
		bool pixelBlocks;
	};
	// "2x" doubles pixels; "advmame2x" and "hq2x" take the cursor table's
	// AdvMAME2x, which smooths the diagonal.
	const Case cases[] = {{1, true}, {6, false}, {8, false}};
	std::vector<byte> img(8 * 8);
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++)
			img[y * 8 + x] = x > y ? 40 : 80;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		startScreen(c.mode);
		sys->setMouseCursor(img.data(), 8, 8, 0, 0, 7, 1);
		SDL_Surface *s = sys->scaledCursor();
		ASSERT_NE(nullptr, s);
		ASSERT_EQ(16, s->w);
		int differentFromBlocks = 0;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++)
				differentFromBlocks +=
				    ((uint16 *)((byte *)s->pixels + y * s->pitch))[x] != rampColor(img[(y / 2) * 8 + x / 2]);
		EXPECT_EQ(c.pixelBlocks, differentFromBlocks == 0) << differentFromBlocks;
	}
}

TEST_F(SdlOverlayCursorTest, OneRowAndOneColumnCursorsWorkInEveryMode) {
	const int sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {3, 2}};
	for (int mode = 0; mode < 12; mode++) {
		for (int scale = 1; scale <= 3; scale++) {
			for (const auto &size : sizes) {
				SCOPED_TRACE(testing::Message() << "mode " << mode << " scale " << scale << " " << size[0] << "x"
				                                << size[1]);
				startScreen(mode, 320, 200, mode % 2 == 0);
				std::vector<byte> img(size[0] * size[1], 40);
				sys->setMouseCursor(img.data(), size[0], size[1], 0, 0, 7, scale);
				sys->showMouse(true);
				sys->warpMouse(319, 199);
				sys->updateScreen();
				sys->warpMouse(0, 0);
				sys->updateScreen();
				ASSERT_NE(nullptr, sys->scaledCursor());
			}
		}
	}
}

TEST_F(SdlOverlayCursorTest, CursorFollowsTheGamePaletteUnlessItHasItsOwn) {
	startScreen(0);
	fillScreen(320, 200, [](int, int) { return 16; });
	std::vector<byte> img(4 * 4, 40);
	sys->setMouseCursor(img.data(), 4, 4, 0, 0, 7, 1);
	sys->showMouse(true);
	sys->warpMouse(10, 10);
	sys->updateScreen();
	ASSERT_EQ(rampColor(40), outPixel(11, 11));

	const byte green[4] = {0, 255, 0, 0};
	sys->setPalette(green, 40, 1);
	sys->updateScreen();
	const uint16 greenColor = (uint16)SDL_MapRGB(output()->format, 0, 255, 0);
	EXPECT_EQ(greenColor, outPixel(11, 11));

	const byte blue[4] = {0, 0, 255, 0};
	sys->setCursorPalette(blue, 40, 1);
	sys->updateScreen();
	const uint16 blueColor = (uint16)SDL_MapRGB(output()->format, 0, 0, 255);
	EXPECT_EQ(blueColor, outPixel(11, 11));

	// Game palette changes no longer reach the cursor.
	sys->setPalette(green, 40, 1);
	sys->updateScreen();
	EXPECT_EQ(blueColor, outPixel(11, 11));

	sys->disableCursorPalette(true);
	sys->updateScreen();
	EXPECT_EQ(greenColor, outPixel(11, 11));
}

TEST_F(SdlOverlayCursorTest, PointerKeepsItsSpotWhenTheOverlayOpensAndCloses) {
	startScreen(1, 320, 200, true);
	drainSdlEvents();
	sys->warpMouse(100, 50);
	sys->showOverlay();
	EXPECT_EQ(200, sys->cursorX());
	EXPECT_EQ(120, sys->cursorY());

	sys->warpMouse(201, 121);
	sys->hideOverlay();
	EXPECT_EQ(100, sys->cursorX());
	EXPECT_EQ(50, sys->cursorY());
}

using SdlOverlayCursorDeathTest = SdlOverlayCursorTest;

TEST_F(SdlOverlayCursorDeathTest, NullColoursAndOverlayInATransactionAreFatal) {
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	startScreen(0);
	EXPECT_DEATH(sys->setPalette(nullptr, 0, 1), "colors");
	EXPECT_DEATH(sys->grabPalette(nullptr, 0, 1), "colors");
	EXPECT_DEATH(sys->setCursorPalette(nullptr, 0, 1), "colors");
	sys->beginGFXTransaction();
	EXPECT_DEATH(sys->showOverlay(), "_transactionMode == kTransactionNone");
	sys->endGFXTransaction();
}
