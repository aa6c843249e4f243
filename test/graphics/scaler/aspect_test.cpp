#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <vector>

namespace {

// A 16-bit surface of whole 32-bit words, so that stretched lines can be
// read and written as words.
struct Surface {
	int w, h;
	uint32_t pitch;
	std::vector<uint32_t> words;

	Surface(int width, int height, uint16_t fill = 0) : w(width), h(height), pitch(width * 2) {
		words.assign(width * height / 2 + 1, fill | ((uint32_t)fill << 16));
	}
	uint8_t *pixels() { return (uint8_t *)words.data(); }
	uint16_t get(int x, int y) {
		uint16_t v;
		memcpy(&v, pixels() + y * pitch + 2 * x, 2);
		return v;
	}
	void set(int x, int y, uint16_t v) { memcpy(pixels() + y * pitch + 2 * x, &v, 2); }
	void setLine(int y, uint16_t v) {
		for (int x = 0; x < w; x++)
			set(x, y, v);
	}
};

// A 565 pixel whose three channels hold v (green on its 6-bit scale too).
uint16_t grey565(int v) {
	return (uint16_t)((v << 11) | (v << 5) | v);
}

class AspectTest : public ::testing::Test {
protected:
	void SetUp() override { setupScalerTables(565); }
	void TearDown() override { setupScalerTables(565); }
};

TEST_F(AspectTest, LineConversions) {
	const int stretched[10] = {0, 1, 2, 3, 5, 6, 7, 8, 9, 11};
	for (int r = 0; r < 10; r++)
		EXPECT_EQ(realToStretchedY(r), stretched[r]) << r;
	const int real[12] = {0, 1, 2, 3, 4, 4, 5, 6, 7, 8, 9, 9};
	for (int s = 0; s < 12; s++)
		EXPECT_EQ(stretchedToRealY(s), real[s]) << s;
	for (int r = 0; r < 1000; r++)
		ASSERT_EQ(stretchedToRealY(realToStretchedY(r)), r);
	EXPECT_EQ(realToStretchedY(199) + 1, 240);
	EXPECT_EQ(realToStretchedY(399) + 1, 480);
	EXPECT_EQ(real2aspect(7), realToStretchedY(7));
	EXPECT_EQ(aspect2real(7), stretchedToRealY(7));
}

TEST_F(AspectTest, TenLinesBecomeTwelve) {
	Surface s(2, 12, 0x7777);
	for (int y = 0; y < 10; y++)
		s.setLine(y, grey565(y + 1));
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, 2, 10, 0, 0, 0), 12);
	const int want[12] = {1, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10};
	for (int y = 0; y < 12; y++) {
		EXPECT_EQ(s.get(0, y), grey565(want[y])) << y;
		EXPECT_EQ(s.get(1, y), grey565(want[y])) << y;
	}
}

TEST_F(AspectTest, WholePicturesOfBothFormats) {
	struct Case {
		int format, width, height, result;
	};
	const Case cases[] = {{565, 320, 200, 240}, {565, 640, 400, 480}, {555, 320, 200, 240}, {555, 960, 600, 720}};
	for (const Case &c : cases) {
		setupScalerTables(c.format);
		const uint16_t top = 0xFFFF, bottom = 0x0000;
		Surface s(c.width, c.result, 0x1234);
		for (int y = 0; y < c.height; y++)
			s.setLine(y, (y % 5) == 1 ? bottom : top);
		EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, c.width, c.height, 0, 0, 0), c.result);
		// Group k: white, black, white, white, white becomes white (copy),
		// 3:1 of black and white, 1:1 of black and white, white, white, white.
		const uint16_t quarter = c.format == 565 ? 0x39E7 : 0x1CE7;
		const uint16_t half = c.format == 565 ? 0x7BEF : 0x3DEF;
		const uint16_t white = c.format == 565 ? 0xFFFF : 0x7FFF; // blended white loses bit 15
		const uint16_t want[6] = {top, quarter, half, white, white, top};
		for (int y = 0; y < c.result; y++) {
			ASSERT_EQ(s.get(0, y), want[y % 6]) << c.format << " line " << y;
			ASSERT_EQ(s.get(c.width - 1, y), want[y % 6]) << c.format << " line " << y;
		}
	}
}

TEST_F(AspectTest, SingleLineRectangles) {
	// A line at 5k + 4 is a copy in place: nothing changes.
	Surface s(4, 12, 0);
	for (int y = 0; y < 12; y++)
		s.setLine(y, grey565(y + 1));
	const std::vector<uint32_t> before = s.words;
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, 4, 1, 0, 11, 9), 1);
	EXPECT_EQ(s.words, before);

	// A line at 5k + 1 rewrites only its own stretched line, 3:1 with the
	// line above it.
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, 4, 1, 0, 7, 6), 1);
	EXPECT_EQ(s.get(0, 7), grey565((3 * 8 + 7) / 4));
	EXPECT_EQ(s.get(3, 7), grey565((3 * 8 + 7) / 4));
	EXPECT_EQ(s.get(0, 8), grey565(9));
	EXPECT_EQ(s.get(0, 6), grey565(7));
}

TEST_F(AspectTest, EmptyRectanglesAndOddWidths) {
	Surface s(4, 12, 0x1111);
	const std::vector<uint32_t> before = s.words;
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, 4, 0, 0, 0, 0), 0);
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, 4, 0, 0, 5, 4), -1);
	EXPECT_EQ(s.words, before);
	// No columns: nothing is written, and the count of lines is the same.
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, 0, 10, 0, 0, 0), 12);
	EXPECT_EQ(stretchForAspect(s.pixels(), s.pitch, -2, 10, 0, 0, 0), 12);
	EXPECT_EQ(s.words, before);

	// An odd width leaves the last column of blended lines as it was.
	Surface t(4, 6, 0x5555);
	for (int y = 0; y < 5; y++)
		for (int x = 0; x < 3; x++)
			t.set(x, y, grey565(2 * y));
	EXPECT_EQ(stretchForAspect(t.pixels(), t.pitch, 3, 5, 0, 0, 0), 6);
	EXPECT_EQ(t.get(2, 5), grey565(8));  // copied line: all three columns
	EXPECT_EQ(t.get(1, 2), grey565(3));  // blended: (2 + 4) / 2
	EXPECT_EQ(t.get(2, 2), grey565(4));  // last column untouched
}

TEST_F(AspectTest, Blended555PixelsLoseBit15) {
	setupScalerTables(555);
	Surface s(2, 6, 0);
	for (int y = 0; y < 5; y++)
		s.setLine(y, 0xFFFF);
	stretchForAspect(s.pixels(), s.pitch, 2, 5, 0, 0, 0);
	const uint16_t want[6] = {0xFFFF, 0x7FFF, 0x7FFF, 0x7FFF, 0x7FFF, 0xFFFF};
	for (int y = 0; y < 6; y++)
		EXPECT_EQ(s.get(0, y), want[y]) << y;

	// Any other stored value takes the 555 body as well.
	scalerPixelFormat = 777;
	Surface t(2, 6, 0);
	for (int y = 0; y < 5; y++)
		t.setLine(y, y == 0 ? 0x7C00 : 0x0000);
	stretchForAspect(t.pixels(), t.pitch, 2, 5, 0, 0, 0);
	EXPECT_EQ(t.get(0, 1), 0x1C00); // a quarter of 555 red
}

// Lines of arbitrary pixels, bit 15 included, against the recipe of every
// phase worked out channel by channel: both pixels of every word, every
// channel of both formats.
TEST_F(AspectTest, EveryPhaseBlendsEachChannelOfBothPixels) {
	uint32_t seed = 12345;
	auto next = [&seed]() {
		seed = seed * 1103515245u + 12345u;
		return (uint16_t)(seed >> 12);
	};
	for (int format : {565, 555}) {
		setupScalerTables(format);
		const int width = 8, height = 15;
		Surface s(width, 18, 0);
		std::vector<std::vector<uint16_t>> real(height, std::vector<uint16_t>(width));
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++) {
				real[y][x] = next();
				s.set(x, y, real[y][x]);
			}
		ASSERT_EQ(stretchForAspect(s.pixels(), s.pitch, width, height, 0, 0, 0), 18);
		for (int line = 0; line < 18; line++) {
			const int r = stretchedToRealY(line);
			for (int x = 0; x < width; x++) {
				uint16_t want;
				switch (line % 6) {
				case 1: want = ScalerTest::modelBlend(format, {3, 1}, {real[r][x], real[r - 1][x]}); break;
				case 2:
				case 3: want = ScalerTest::modelBlend(format, {1, 1}, {real[r][x], real[r - 1][x]}); break;
				case 4: want = ScalerTest::modelBlend(format, {3, 1}, {real[r - 1][x], real[r][x]}); break;
				default: want = real[r][x]; break;
				}
				ASSERT_EQ(s.get(x, line), want) << format << " line " << line << " column " << x;
			}
		}
	}
}

TEST_F(AspectTest, RectanglesAlignToWholeGroupsAndEvenColumns) {
	struct Case {
		int x, y, w, h;
		int wantX, wantY, wantW, wantH;
	};
	const Case cases[] = {
		{0, 0, 2, 10, 0, 0, 2, 10},  {0, 1, 2, 10, 0, 0, 2, 15},  {0, 2, 2, 10, 0, 0, 2, 15},
		{0, 4, 2, 10, 0, 0, 2, 15},  {0, 5, 2, 10, 0, 5, 2, 10},  {0, 9, 2, 10, 0, 5, 2, 15},
		{0, 11, 2, 10, 0, 10, 2, 15}, {0, 7, 2, 1, 0, 5, 2, 5},   {0, 5, 2, 1, 0, 5, 2, 5},
		{3, 0, 4, 5, 2, 0, 6, 5},    {2, 0, 3, 5, 2, 0, 4, 5},    {3, 0, 3, 5, 2, 0, 4, 5},
		{2, 0, 4, 5, 2, 0, 4, 5},    {1, 3, 0, 4, 0, 0, 2, 10},   {1, 3, 4, 0, 0, 0, 6, 5},
	};
	for (const Case &c : cases) {
		int x = c.x, y = c.y, w = c.w, h = c.h;
		alignRectToStretchGrid(x, y, w, h);
		EXPECT_EQ(x, c.wantX) << c.x << "," << c.y << " " << c.w << "x" << c.h;
		EXPECT_EQ(y, c.wantY) << c.x << "," << c.y << " " << c.w << "x" << c.h;
		EXPECT_EQ(w, c.wantW) << c.x << "," << c.y << " " << c.w << "x" << c.h;
		EXPECT_EQ(h, c.wantH) << c.x << "," << c.y << " " << c.w << "x" << c.h;
	}

	// A rectangle clipped to a 320 x 200 screen stays inside it.
	for (int top = 0; top < 200; top += 7)
		for (int left = 0; left < 320; left += 13) {
			int x = left, y = top, w = 320 - left, h = 200 - top;
			alignRectToStretchGrid(x, y, w, h);
			ASSERT_GE(x, 0);
			ASSERT_GE(y, 0);
			ASSERT_LE(x + w, 320);
			ASSERT_LE(y + h, 200);
		}
}

// The backend aligns a rectangle before it drops the empty ones, so an empty
// rectangle is aligned like any other: a top inside a group still moves up
// to the group's first line and an odd left edge still widens the rectangle.
TEST_F(AspectTest, EmptyRectanglesAreAlignedLikeAnyOther) {
	int x = 0, y = 51, w = 10, h = 0;
	alignRectToStretchGrid(x, y, w, h);
	EXPECT_EQ(y, 50);
	EXPECT_GE(y + h, 51) << "the bottom edge never moves up";
	EXPECT_GT(h, 0);

	x = 5, y = 0, w = 0, h = 10;
	alignRectToStretchGrid(x, y, w, h);
	EXPECT_EQ(x, 4);
	EXPECT_EQ(w, 2);
}

// The backend's flow: a full update, then one changed rectangle, aligned when
// recorded, scaled into the output at its stretched line and stretched in
// place. The output must equal a full update of the new picture: no line
// may keep or blend in what the first update left there.
TEST_F(AspectTest, UpdatedRectanglesShowNoStaleLines) {
	const int gameW = 4, gameH = 20;
	const ScalerFunction scalers[4] = {0, scaleNormal1x, scaleNormal2x, scaleNormal3x};
	for (int scale = 1; scale <= 3; scale++) {
		const int outW = gameW * scale, outH = realToStretchedY(gameH * scale - 1) + 1;
		auto fullUpdate = [&](const Surface &game, Surface &out) {
			scalers[scale](((Surface &)game).pixels(), game.pitch, out.pixels(), out.pitch, gameW, gameH);
			stretchForAspect(out.pixels(), out.pitch, outW, gameH * scale, 0, 0, 0);
		};
		Surface oldGame(gameW, gameH), newGame(gameW, gameH);
		for (int y = 0; y < gameH; y++) {
			oldGame.setLine(y, grey565(y));
			newGame.setLine(y, grey565(31 - y));
		}
		for (int top = 0; top < gameH; top++)
			for (int height = 1; top + height <= gameH; height++) {
				// The new picture differs from the old in the rectangle only.
				Surface game = oldGame;
				for (int y = top; y < top + height; y++)
					for (int x = 0; x < gameW; x++)
						game.set(x, y, newGame.get(x, y));
				Surface out(outW, outH, 0x7777), want(outW, outH, 0x7777);
				fullUpdate(oldGame, out);
				fullUpdate(game, want);

				int x = 0, y = top, w = gameW, h = height;
				alignRectToStretchGrid(x, y, w, h);
				const int line = realToStretchedY(y * scale);
				scalers[scale](game.pixels() + y * game.pitch + 2 * x, game.pitch,
				               out.pixels() + line * out.pitch + 2 * x * scale, out.pitch, w, h);
				const int stretched = stretchForAspect(out.pixels(), out.pitch, w * scale, h * scale, x * scale, line,
				                                       y * scale);
				EXPECT_EQ(line + stretched, realToStretchedY((y + h) * scale - 1) + 1);
				ASSERT_EQ(out.words, want.words) << "scale " << scale << " top " << top << " height " << height;
			}
	}
}

} // namespace
