/*
 * Checks screen thumbnails, from the grabbed screen down to the averaging of single blocks. The
 * screen tests paint a test system through a three-colour palette, create the thumbnail and
 * compare areas of the 160-pixel-wide result with 565 colours. The later tests call the averaging
 * templates and the width dispatch directly on small 16-bit arrays, where the sums can be followed
 * by hand.
 */
#include "graphics/thumbnail.h"

#include "graphics/scaler.h"
#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <vector>

using Graphics::Surface;

namespace {

// Palette entries: 0 black, 1 red, 2 white.
const byte kPalette[] = {0, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0};
const uint16 kRed = 0xF800, kWhite = 0xFFFF;

void paint(TestSystem &sys, int x, int y, int w, int h, byte color) {
	std::vector<byte> buf(w * h, color);
	sys.copyRectToScreen(buf.data(), w, x, y, w, h);
}

// Owns the thumbnail's surface, so it is freed even when a failed ASSERT leaves the test early.
struct Thumb {
	Surface s;
	~Thumb() { s.free(); }
	uint16 at(int x, int y) const { return *static_cast<const uint16 *>(s.getBasePtr(x, y)); }
	// True when every pixel of rows [y0, y1) and columns [x0, x1) is c.
	bool all(int x0, int y0, int x1, int y1, uint16 c) const {
		// An empty range gives true, which the screen of height 1 relies on with its 0 red rows.
		for (int y = y0; y < y1; y++)
			for (int x = x0; x < x1; x++)
				if (at(x, y) != c)
					return false;
		return true;
	}
};

TEST(ThumbnailTest, ScreenSizesGiveTheThumbnailSizes) {
	struct Case {
		int w, h;
		int thumbHeight;
		int redRows;  // rows of the thumbnail the red screen fills
	};
	// A width of 640 is quartered and the smaller ones are halved, so 640 x 200 fills 200 / 4 = 50
	// rows. The thumbnail's height stays 100 or 120: 320 x 400 is cut at row 100, and a short
	// screen leaves black rows below.
	const Case cases[] = {
	    {320, 200, 100, 100}, {640, 480, 120, 120}, {320, 240, 120, 120}, {640, 400, 100, 100},
	    {256, 240, 120, 120}, {720, 350, 100, 60},
	    // Heights the size rule does not expect: the thumbnail keeps its size.
	    {320, 480, 120, 120}, {320, 400, 100, 100}, {640, 960, 120, 120}, {640, 200, 100, 50},
	    {320, 201, 100, 100}, {640, 402, 100, 100}, {320, 1, 100, 0},
	};
	for (const Case &c : cases) {
		TestSystem sys(c.w, c.h);
		sys.setPalette(kPalette, 0, 3);
		paint(sys, 0, 0, c.w, c.h, 1);
		Thumb t;
		ASSERT_TRUE(createScreenThumbnail(t.s)) << c.w << "x" << c.h;
		EXPECT_EQ(160, t.s.w) << c.w << "x" << c.h;
		EXPECT_EQ(c.thumbHeight, t.s.h) << c.w << "x" << c.h;
		EXPECT_EQ(2, t.s.bytesPerPixel);
		if (c.w == 720)
			continue;
		// The unused columns are split between both sides and halved by the scaling: (320 - 256) /
		// 4 puts the first red column at 16.
		const int x0 = c.w < 320 ? (320 - c.w) / 4 : 0;
		EXPECT_TRUE(t.all(x0, 0, 160 - x0, c.redRows, kRed)) << c.w << "x" << c.h;
		EXPECT_TRUE(t.all(0, c.redRows, 160, c.thumbHeight, 0)) << c.w << "x" << c.h;
	}
}

TEST(ThumbnailTest, NarrowScreensAreCentred) {
	TestSystem sys(256, 240);
	sys.setPalette(kPalette, 0, 3);
	paint(sys, 0, 0, 256, 240, 1);
	Thumb t;
	ASSERT_TRUE(createScreenThumbnail(t.s));
	EXPECT_TRUE(t.all(0, 0, 16, 120, 0));
	EXPECT_TRUE(t.all(16, 0, 144, 120, kRed));
	EXPECT_TRUE(t.all(144, 0, 160, 120, 0));
}

TEST(ThumbnailTest, HerculesScreenShowsItsPictureArea) {
	TestSystem sys(720, 350);
	sys.setPalette(kPalette, 0, 3);
	paint(sys, 0, 0, 720, 350, 2);
	// White surrounds the red 640 x 240 area, so a capture shifted by even one pixel would mix
	// white into an edge block. The area shrinks to 160 x 60 and is centred in the 100 rows, from
	// 20 to 80.
	paint(sys, 41, 28, 640, 240, 1);
	Thumb t;
	ASSERT_TRUE(createScreenThumbnail(t.s));
	ASSERT_EQ(100, t.s.h);
	EXPECT_TRUE(t.all(0, 0, 160, 20, 0));
	EXPECT_TRUE(t.all(0, 20, 160, 80, kRed));
	EXPECT_TRUE(t.all(0, 80, 160, 100, 0));
}

TEST(ThumbnailTest, HerculesWidthWithAShortScreenStaysInside) {
	TestSystem sys(720, 100);
	sys.setPalette(kPalette, 0, 3);
	paint(sys, 0, 0, 720, 100, 1);
	Thumb t;
	ASSERT_TRUE(createScreenThumbnail(t.s));
	EXPECT_EQ(100, t.s.h);
	// Below row 28 the screen has 72 rows left, and 72 / 4 = 18 gives red in rows 20 to 37.
	EXPECT_TRUE(t.all(0, 20, 160, 38, kRed));
	EXPECT_TRUE(t.all(0, 38, 160, 100, 0));
}

TEST(ThumbnailTest, OtherWidthsLeaveTheThumbnailBlack) {
	TestSystem sys(480, 300);
	sys.setPalette(kPalette, 0, 3);
	paint(sys, 0, 0, 480, 300, 2);
	Thumb t;
	ASSERT_TRUE(createScreenThumbnail(t.s));
	EXPECT_TRUE(t.all(0, 0, 160, 100, 0));
}

TEST(ThumbnailTest, PixelsAreAveragedIn565WhateverTheScalerFormat) {
	TestSystem sys(320, 200);
	sys.setPalette(kPalette, 0, 3);
	// A checkerboard of black and white: every 2 x 2 block averages to grey.
	for (int y = 0; y < 200; y++)
		for (int x = 0; x < 320; x++)
			paint(sys, x, y, 1, 1, (x + y) % 2 ? 2 : 0);
	const int oldFormat = scalerPixelFormat;
	// Averaging in 555 would give a green of 62 / 4 = 15, not the 31 expected below, so a
	// thumbnail that followed this global would fail.
	scalerPixelFormat = PixelFormat555;
	Thumb t;
	ASSERT_TRUE(createScreenThumbnail(t.s));
	EXPECT_EQ(PixelFormat555, scalerPixelFormat);
	scalerPixelFormat = oldFormat;
	// Red 62 / 4, green 126 / 4, blue 62 / 4 with the fractions dropped.
	EXPECT_TRUE(t.all(0, 0, 160, 100, (15 << 11) | (31 << 5) | 15));
}

class NoScreenSystem : public TestSystem {
public:
	// Makes the grab fail; the thumbnail call has to report that and leave the surface without a
	// buffer.
	bool grabScreen(Graphics::Surface *) override { return false; }
};

TEST(ThumbnailTest, NoScreenNoThumbnail) {
	NoScreenSystem sys;
	Surface s;
	EXPECT_FALSE(createScreenThumbnail(s));
	EXPECT_EQ(nullptr, s.pixels);
}

TEST(ThumbnailTest, AveragingDropsFractionsPerComponent) {
	struct Case {
		int format;
		uint16 a, b, c, d;
		uint16 out;
	};
	// Each channel is summed over four pixels and divided by 4: one red of 31 gives 7, or 0x3800
	// in 565, and three blues of 31 give 93 / 4 = 23, or 0x17.
	const Case cases[] = {
	    {565, 0x0000, 0x0000, 0x0000, 0x0841, 0x0000}, {565, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
	    {565, 0xF800, 0x0000, 0x0000, 0x0000, 0x3800}, {565, 0x07E0, 0x07E0, 0x0000, 0x0000, 0x03E0},
	    {565, 0x001F, 0x001F, 0x001F, 0x0000, 0x0017}, {555, 0x7C00, 0x0000, 0x0000, 0x0000, 0x1C00},
	    {555, 0x03E0, 0x03E0, 0x03E0, 0x03E0, 0x03E0}, {555, 0x7FFF, 0x7FFF, 0x0000, 0x0000, 0x3DEF},
	};
	for (const Case &c : cases) {
		const uint16 src[4] = {c.a, c.b, c.c, c.d};
		// No case expects this start value, so a missing write shows.
		uint16 dst = 0xAAAA;
		if (c.format == 565)
			createThumbnail_2<565>((const uint8 *)src, 4, (uint8 *)&dst, 2, 2, 2);
		else
			createThumbnail_2<555>((const uint8 *)src, 4, (uint8 *)&dst, 2, 2, 2);
		EXPECT_EQ(c.out, dst) << std::hex << c.a << " " << c.b << " " << c.c << " " << c.d;
	}
}

TEST(ThumbnailTest, FactorFourDropsFractionsTwice) {
	uint16 src[16] = {};
	src[0] = 0xFFFF;
	uint16 dst = 0xAAAA;
	createThumbnail_4<565>((const uint8 *)src, 8, (uint8 *)&dst, 2, 4, 4);
	// The top-left quarter averages to (7, 15, 7), then to (1, 3, 1).
	EXPECT_EQ((1 << 11) | (3 << 5) | 1, dst);

	uint16 flat[16];
	for (uint16 &p : flat)
		p = 0x4210;
	// Equal pixels must come through both averaging steps unchanged: each channel is 16, and 4 *
	// 16 / 4 is 16 again.
	createThumbnail_4<555>((const uint8 *)flat, 8, (uint8 *)&dst, 2, 4, 4);
	EXPECT_EQ(0x4210, dst);
}

TEST(ThumbnailTest, DispatchByWidth) {
	std::vector<uint16> src(640 * 4, 0xFFFF);
	struct Case {
		int width;
		int written;  // destination pixels written for 4 source rows
	};
	// Four rows of 320 become 2 rows of 160 pixels, four rows of 640 become 1, and the other two
	// widths must write nothing.
	const Case cases[] = {{320, 320}, {640, 160}, {480, 0}, {160, 0}};
	for (const Case &c : cases) {
		std::vector<uint16> dst(640, 0x1234);
		// White averages to white, so counting 0xFFFF counts the pixels written, while 0x1234
		// marks untouched ones. Pitches are in bytes: 320 is one row of 160 pixels.
		createThumbnail((const uint8 *)src.data(), c.width * 2, (uint8 *)dst.data(), 320, c.width, 4);
		int written = 0;
		for (uint16 p : dst)
			written += p == 0xFFFF;
		EXPECT_EQ(c.written, written) << c.width;
	}
}

} // End of anonymous namespace
