/*
 * Checks the pixel-repeating, TV-line, dot-matrix and 1.5x scalers against worked 16-bit pixel
 * values, then loops over scalerModes for what the modes share: empty rectangles, uniform
 * pictures, names and factors. Source pictures carry a frame around their pixels, so a read that
 * lands one pixel off brings in a foreign colour. Output buffers start out filled with kGuard, so
 * stray writes show. The pixel format is global state behind setupScalerTables: a test picks its
 * format before it calls a scaler, and the fixture puts 565 back around each test.
 */
#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

#include <string.h>

using namespace ScalerTest;

namespace {

class PlainScalerTest : public ::testing::Test {
protected:
	// TearDown also runs after a failed ASSERT has left a test early, so a format of 555 or 888
	// set halfway does not leak into later tests.
	void SetUp() override { setupScalerTables(565); }
	void TearDown() override { setupScalerTables(565); }
};

TEST_F(PlainScalerTest, Normal1xCopiesAndKeepsTheBytesBetweenRows) {
	// The 9s are the frame; only the inner 2x2 pixels are scaled. 0x8001 and 0xFFFF have the top
	// bit set, so a copy that loses bits shows.
	Picture p = Picture::fromRows({{9, 9, 9, 9}, {9, 0x1234, 0x8001, 9}, {9, 0xFFFF, 0x0001, 9}, {9, 9, 9, 9}});
	bool guardOk = false;
	EXPECT_EQ(runScaler(scaleNormal1x, p, 1, &guardOk), (Grid{{0x1234, 0x8001}, {0xFFFF, 0x0001}}));
	EXPECT_TRUE(guardOk);

	// Both pitches equal to the row size: one contiguous copy.
	const uint16 src[6] = {1, 2, 3, 4, 5, 6};
	// A row is 2 pixels of 2 bytes, which equals the pitch of 4, and 3 rows fill exactly six
	// pixels. The two 77s behind them catch a copy that runs on.
	uint16 dst[8] = {0, 0, 0, 0, 0, 0, 77, 77};
	scaleNormal1x((const uint8 *)src, 4, (uint8 *)dst, 4, 2, 3);
	EXPECT_EQ(memcmp(src, dst, sizeof(src)), 0);
	EXPECT_EQ(dst[6], 77);
}

TEST_F(PlainScalerTest, Normal2xAnd3xRepeatEveryPixel) {
	Picture p = Picture::fromRows({{9, 9, 9, 9}, {9, 0x1234, 0x8001, 9}, {9, 0xFFFF, 0x0001, 9}, {9, 9, 9, 9}});
	bool guardOk = false;
	EXPECT_EQ(runScaler(scaleNormal2x, p, 2, &guardOk), (Grid{{0x1234, 0x1234, 0x8001, 0x8001},
	                                                          {0x1234, 0x1234, 0x8001, 0x8001},
	                                                          {0xFFFF, 0xFFFF, 0x0001, 0x0001},
	                                                          {0xFFFF, 0xFFFF, 0x0001, 0x0001}}));
	EXPECT_TRUE(guardOk);
	EXPECT_EQ(runScaler(scaleNormal3x, p, 3, &guardOk),
	          (Grid{{0x1234, 0x1234, 0x1234, 0x8001, 0x8001, 0x8001},
	                {0x1234, 0x1234, 0x1234, 0x8001, 0x8001, 0x8001},
	                {0x1234, 0x1234, 0x1234, 0x8001, 0x8001, 0x8001},
	                {0xFFFF, 0xFFFF, 0xFFFF, 0x0001, 0x0001, 0x0001},
	                {0xFFFF, 0xFFFF, 0xFFFF, 0x0001, 0x0001, 0x0001},
	                {0xFFFF, 0xFFFF, 0xFFFF, 0x0001, 0x0001, 0x0001}}));
	EXPECT_TRUE(guardOk);
}

TEST_F(PlainScalerTest, WideRowsRepeatEveryPixel) {
	// Rows longer than the stretch the 3x scaler builds at a time.
	Picture p(601, 2, 1, 0x0000);
	// Values step by 7 along a row and end at 5201, so nothing wraps at 16 bits. The rows are 1000
	// apart, which is no multiple of 7, so no value occurs twice in the picture and a stretch
	// copied to the wrong place cannot match by chance.
	for (int y = 0; y < 2; y++)
		for (int x = 0; x < 601; x++)
			p.set(x, y, (uint16_t)(x * 7 + y * 1000 + 1));
	const ScalerFunction scalers[3] = {scaleNormal1x, scaleNormal2x, scaleNormal3x};
	for (int factor = 1; factor <= 3; factor++) {
		bool guardOk = false;
		const Grid g = runScaler(scalers[factor - 1], p, factor, &guardOk);
		EXPECT_TRUE(guardOk) << factor;
		for (int y = 0; y < 2 * factor; y++)
			for (int x = 0; x < 601 * factor; x++)
				ASSERT_EQ(g[y][x], p.get(x / factor, y / factor)) << factor << " at " << x << "," << y;
	}
}

TEST_F(PlainScalerTest, TV2xDarkensEverySecondLine) {
	struct Case {
		int format;
		uint16 pixel, dark;
	};
	// The dark line holds 7/8 of each channel, rounded down: in 565, 31 becomes 27 and 63 becomes
	// 55, giving 0xDEFB, and a channel of 1 becomes 0. In 555 bit 15 is dropped from the dark line
	// but kept in the copied one, so 0xFFFF stays 0xFFFF above 0x6F7B.
	const Case cases[] = {
		{565, 0xFFFF, 0xDEFB}, {565, 0x0821, 0x0000}, {565, 0x0000, 0x0000},
		{555, 0x7FFF, 0x6F7B}, {555, 0xFFFF, 0x6F7B}, {555, 0x8000, 0x0000}, {555, 0x0421, 0x0000},
	};
	for (const Case &c : cases) {
		setupScalerTables(c.format);
		Picture p(1, 1, 1, 0x1111);
		p.set(0, 0, c.pixel);
		bool guardOk = false;
		EXPECT_EQ(runScaler(scaleTV2x, p, 2, &guardOk), (Grid{{c.pixel, c.pixel}, {c.dark, c.dark}}))
		    << c.format << " " << std::hex << c.pixel;
		EXPECT_TRUE(guardOk);
	}
}

TEST_F(PlainScalerTest, TV2xUsesEvenPitchesAndAnyAlignment) {
	// A destination pitch of 641 bytes puts row 1 at 640 and row 2 at 1280;
	// an odd source pitch of 9 reads the next row at 8.
	std::vector<uint8> src(64, 0), dst(4 * 641 + 8, 0xEE);
	// Starting one byte into each buffer gives odd addresses, which this scaler must take.
	uint8 *s = &src[1];
	uint8 *d = &dst[1];
	s[0] = 0x34; s[1] = 0x12; // row 0: 0x1234
	s[8] = 0xFF; s[9] = 0xFF; // row 1 at 8 bytes: 0xFFFF
	scaleTV2x(s, 9, d, 641, 1, 2);
	// Puts the pixel together from two bytes, low byte first, as the test itself should not read a
	// uint16 at an odd address.
	auto at = [&](int offset) { return (uint16)(d[offset] | (d[offset + 1] << 8)); };
	EXPECT_EQ(at(0), 0x1234);
	EXPECT_EQ(at(2), 0x1234);
	// 0x1234 has channels 2, 17 and 20; 7/8 of them, rounded down, is 1, 14 and 17, which is
	// 0x09D1.
	EXPECT_EQ(at(640), 0x09D1);
	EXPECT_EQ(at(1280), 0xFFFF);
	EXPECT_EQ(at(1920), 0xDEFB);
	// One source pixel makes 4 bytes per output row, so the byte right after them in rows 0 and 1
	// must be untouched.
	EXPECT_EQ(d[4], 0xEE);
	EXPECT_EQ(d[644], 0xEE);
}

TEST_F(PlainScalerTest, DotMatrixPatternRepeatsEveryFourOutputPixels) {
	Picture p(3, 3, 1, 0xFFFF);
	const Grid g = runScaler(scaleDotMatrix, p, 2);
	// A position lowers one channel, all three or none by a quarter, the quarter rounded down: 31
	// becomes 24 and 63 becomes 48. Row 0 lowers green, blue, red, none; row 2 is row 0 moved by
	// two pixels; rows 1 and 3 alternate all and none.
	const uint16 want[4][4] = {{0xFE1F, 0xFFF8, 0xC7FF, 0xFFFF},
	                           {0xC618, 0xFFFF, 0xC618, 0xFFFF},
	                           {0xC7FF, 0xFFFF, 0xFE1F, 0xFFF8},
	                           {0xC618, 0xFFFF, 0xC618, 0xFFFF}};
	// Six output pixels each way go past the period of four, so the wrap is checked too. The phase
	// follows the output position: two neighbouring source pixels get different parts of the
	// pattern.
	for (int y = 0; y < 6; y++)
		for (int x = 0; x < 6; x++)
			EXPECT_EQ(g[y][x], want[y & 3][x & 3]) << x << "," << y;

	setupScalerTables(555);
	Picture q(2, 2, 1, 0x7FFF);
	const Grid h = runScaler(scaleDotMatrix, q, 2);
	EXPECT_EQ(h[0], (std::vector<uint16_t>{0x7F1F, 0x7FF8, 0x63FF, 0x7FFF}));
	EXPECT_EQ(h[1], (std::vector<uint16_t>{0x6318, 0x7FFF, 0x6318, 0x7FFF}));
	EXPECT_EQ(h[2], (std::vector<uint16_t>{0x63FF, 0x7FFF, 0x7F1F, 0x7FF8}));
	EXPECT_EQ(h[3], (std::vector<uint16_t>{0x6318, 0x7FFF, 0x6318, 0x7FFF}));
}

TEST_F(PlainScalerTest, OneAndAHalfBlendsBetweenTheCorners) {
	Picture p = Picture::fromRows({{9, 9, 9, 9}, {9, 0xF800, 0x0000, 9}, {9, 0x0000, 0x0000, 9}, {9, 9, 9, 9}});
	Output out(3, 3);
	// Called directly because runScaler takes a whole factor, while here 2x2 pixels become 3x3.
	// The corners are copies, the edge middles are means of two corners and the centre is the mean
	// of four, rounded down per channel: red 31 gives 15 (0x7800) on an edge and 7 (0x3800) in the
	// centre.
	scale1o5x(p.origin(), p.pitch, out.origin(), out.pitch, 2, 2);
	EXPECT_EQ(out.grid(), (Grid{{0xF800, 0x7800, 0x0000}, {0x7800, 0x3800, 0x0000}, {0x0000, 0x0000, 0x0000}}));
	EXPECT_TRUE(out.guardIntact());

	// Four different corners: every mean takes its own two (or four) pixels.
	struct Case {
		int format;
		uint16 a, b, c, d;
		Grid block;
	};
	// With red, green, blue and white corners the 565 centre is 62/4, 126/4 and 62/4, so 15, 31
	// and 15, or 0x7BEF. A mean that took a wrong corner would change a channel.
	const Case cases[] = {
		{565, 0xF800, 0x07E0, 0x001F, 0xFFFF,
		 {{0xF800, 0x7BE0, 0x07E0}, {0x780F, 0x7BEF, 0x7FEF}, {0x001F, 0x7BFF, 0xFFFF}}},
		{555, 0x7C00, 0x03E0, 0x001F, 0x7FFF,
		 {{0x7C00, 0x3DE0, 0x03E0}, {0x3C0F, 0x3DEF, 0x3FEF}, {0x001F, 0x3DFF, 0x7FFF}}},
	};
	for (const Case &c : cases) {
		setupScalerTables(c.format);
		Picture q = Picture::fromRows({{9, 9, 9, 9}, {9, c.a, c.b, 9}, {9, c.c, c.d, 9}, {9, 9, 9, 9}});
		Output qo(3, 3);
		scale1o5x(q.origin(), q.pitch, qo.origin(), qo.pitch, 2, 2);
		EXPECT_EQ(qo.grid(), c.block) << c.format;
	}
	setupScalerTables(565);

	// The mean of equal pixels must be that pixel. Green is 17 here, an odd value, so halving each
	// pixel before adding would give 16 and show.
	Picture u(2, 2, 1, 0x1234);
	Output uo(3, 3);
	scale1o5x(u.origin(), u.pitch, uo.origin(), uo.pitch, 2, 2);
	EXPECT_EQ(uo.grid(), uniformGrid(3, 3, 0x1234));
}

TEST_F(PlainScalerTest, OneAndAHalfReadsTheFrameOnOddSizes) {
	// Width 1 and height 1 still make a full block from the pixel, its right
	// neighbour, the one below and the one diagonally below right.
	Picture p = Picture::fromRows({{0x0001, 0x0002, 0x0003, 0x0004},
	                               {0x0005, 0xFFFF, 0x0000, 0x0006},
	                               {0x0007, 0xFFFF, 0xFFFF, 0x0008},
	                               {0x0009, 0x000A, 0x000B, 0x000C}});
	// The centre averages three white pixels and one black: 93/4 is 23 and 189/4 is 47, which
	// gives 0xBDF7.
	Output out(3, 3);
	scale1o5x(p.origin(), p.pitch, out.origin(), out.pitch, 1, 1);
	EXPECT_EQ(out.grid(), (Grid{{0xFFFF, 0x7BEF, 0x0000}, {0xFFFF, 0xBDF7, 0x7BEF}, {0xFFFF, 0xFFFF, 0xFFFF}}));
	EXPECT_TRUE(out.guardIntact());

	// Width 5 and height 3: 9 columns and 6 rows.
	Picture q(6, 4, 1, 0x0842);
	// Odd sizes round up to whole 2x2 source blocks: three across and two down, each 3x3 in the
	// output. The picture is 6x4 so that the extra column and row exist.
	Output qo(9, 6);
	scale1o5x(q.origin(), q.pitch, qo.origin(), qo.pitch, 5, 3);
	EXPECT_EQ(qo.grid(), uniformGrid(9, 6, 0x0842));
	EXPECT_TRUE(qo.guardIntact());

	// Nothing for an empty rectangle.
	Output eo(3, 3);
	scale1o5x(q.origin(), q.pitch, eo.origin(), eo.pitch, 0, 3);
	scale1o5x(q.origin(), q.pitch, eo.origin(), eo.pitch, 3, -1);
	EXPECT_EQ(eo.grid(), uniformGrid(3, 3, kGuard));
}

TEST_F(PlainScalerTest, ScalersWriteNothingForEmptyRectangles) {
	// The 1.5x scaler is not among these modes; its empty rectangles are checked in the test
	// before this one.
	for (const ScalerMode &mode : scalerModes) {
		if (mode.scaler == scaleAdvMame2x || mode.scaler == scaleAdvMame3x)
			continue; // they need two rows; see scalerAccepts
		Picture p(4, 4, 2, 0x1234);
		Output out(12, 12);
		mode.scaler(p.origin(), p.pitch, out.origin(), out.pitch, 0, 4);
		mode.scaler(p.origin(), p.pitch, out.origin(), out.pitch, 4, 0);
		EXPECT_EQ(out.grid(), uniformGrid(12, 12, kGuard)) << mode.name;
	}
	// A negative width is no columns in every mode; a negative height no
	// rows wherever a height of 0 is allowed.
	for (const ScalerMode &mode : scalerModes) {
		Picture p(4, 4, 2, 0x1234);
		Output out(12, 12);
		// The height of 4 satisfies the two AdvMame scalers, so they can take part in the negative
		// width check.
		mode.scaler(p.origin(), p.pitch, out.origin(), out.pitch, -1, 4);
		if (mode.scaler != scaleAdvMame2x && mode.scaler != scaleAdvMame3x)
			mode.scaler(p.origin(), p.pitch, out.origin(), out.pitch, 4, -1);
		EXPECT_EQ(out.grid(), uniformGrid(12, 12, kGuard)) << mode.name;
	}
}

// EXPECT_EXIT runs its statement in a child process, so the exit ends only the child. The patterns
// match the printed text of the asserted condition and its file path, so rewording an assertion or
// moving its file means changing them here.
TEST_F(PlainScalerTest, AssertedPreconditionsEndTheProgram) {
	Picture p(4, 4, 1, 0x1234);
	Output out(12, 12, 0, 2);
	uint8 *at2 = out.origin();   // 4n + 2
	uint8 *odd = at2 + 1;        // odd
	EXPECT_EXIT(scaleNormal2x(p.origin(), p.pitch, at2, out.pitch, 1, 1), testing::ExitedWithCode(1),
	            "Assertion failed \\(\\(long\\)dstPtr & 3\\) == 0 \\(.*graphics/scaler");
	EXPECT_EXIT(scaleNormal3x(p.origin(), p.pitch, odd, out.pitch, 1, 1), testing::ExitedWithCode(1),
	            "Assertion failed \\(\\(long\\)dstPtr & 1\\) == 0 \\(.*graphics/scaler");
	// The 1.5x scaler checks the address before the sizes.
	EXPECT_EXIT(scale1o5x(p.origin(), p.pitch, odd, out.pitch, 0, 0), testing::ExitedWithCode(1),
	            "Assertion failed \\(\\(long\\)dstPtr & 1\\) == 0 \\(.*graphics/scaler");
	EXPECT_EXIT(scaleAdvMame2x(p.origin(), p.pitch, out.origin(), out.pitch, 4, 1), testing::ExitedWithCode(1),
	            "Assertion failed height >= 2 \\(.*graphics/scaler/scalebit");
	EXPECT_EXIT(scaleAdvMame3x(p.origin(), p.pitch, out.origin(), out.pitch, 4, 0), testing::ExitedWithCode(1),
	            "Assertion failed height >= 2 \\(.*graphics/scaler/scalebit");
	// The format is changed in the child only, so this process stays at 565.
	EXPECT_EXIT((setupScalerTables(888), scaleDotMatrix(p.origin(), p.pitch, out.origin(), out.pitch, 1, 1)),
	            testing::ExitedWithCode(1), "Unknown bit format 888");
}

TEST_F(PlainScalerTest, CallersCanTellBeforehandWhetherAScalerRuns) {
	Output out(12, 12, 0, 0);
	uint8 *aligned = out.origin();
	// offset is in bytes from an address divisible by four; runs is the answer wanted from
	// scalerAccepts, which must agree with the assertions in the test above.
	struct Case {
		const char *name;
		ScalerFunction scaler;
		int offset, height;
		bool runs;
	};
	const Case cases[] = {
		{"advmame2x one row", scaleAdvMame2x, 0, 1, false},
		{"advmame2x two rows", scaleAdvMame2x, 0, 2, true},
		{"advmame3x no rows", scaleAdvMame3x, 0, 0, false},
		{"advmame3x odd address", scaleAdvMame3x, 1, 3, true},
		{"2x at 4n", scaleNormal2x, 0, 1, true},
		{"2x at 4n + 2", scaleNormal2x, 2, 1, false},
		{"3x even", scaleNormal3x, 2, 1, true},
		{"3x odd", scaleNormal3x, 1, 1, false},
		{"1.5x odd", scale1o5x, 3, 1, false},
		{"hq2x one row odd", scaleHQ2x, 1, 1, true},
		{"tv2x odd", scaleTV2x, 1, 1, true},
	};
	for (const Case &c : cases)
		EXPECT_EQ(scalerAccepts(c.scaler, aligned + c.offset, c.height), c.runs) << c.name;

	EXPECT_TRUE(scalerAccepts(scaleDotMatrix, aligned, 1));
	// Setting an unknown format does not end the program by itself; here it runs in the test
	// process. The answer for the dot matrix scaler therefore depends on the format set last, not
	// just on address and height.
	setupScalerTables(888);
	EXPECT_FALSE(scalerAccepts(scaleDotMatrix, aligned, 1));
}

// A uniform picture (with a frame of the same colour) stays uniform in every
// mode but the two that draw a pattern of their own.
TEST_F(PlainScalerTest, EveryModeKeepsAUniformPictureInBothFormats) {
	struct FormatCase {
		int format;
		uint16 colour;
		uint16 tvDark;
		uint16 dotMatrix[2][2];
	};
	// With channels 16, 32 and 16, 0x8410 darkens to 14, 28 and 14 (0x738E) on TV lines, and loses
	// a quarter to 12, 24 and 12 (0x630C) in the dot matrix.
	const FormatCase formats[] = {
		{565, 0x8410, 0x738E, {{0x8410, 0x8410}, {0x630C, 0x8410}}},
		{555, 0x4210, 0x39CE, {{0x4210, 0x4210}, {0x318C, 0x4210}}},
	};
	// The order must be that of scalerModes. A mode added there without a name here leaves a null
	// entry, which fails the name check; fewer modes than names do not compile.
	const char *const names[kScalerModeCount] = {"1x",         "2x",        "3x",        "2xsai",
	                                             "super2xsai", "supereagle", "advmame2x", "advmame3x",
	                                             "hq2x",       "hq3x",      "tv2x",      "dotmatrix"};
	const int factors[kScalerModeCount] = {1, 2, 3, 2, 2, 2, 2, 3, 2, 3, 2, 2};
	for (const FormatCase &f : formats) {
		setupScalerTables(f.format);
		for (int m = 0; m < kScalerModeCount; m++) {
			const ScalerMode &mode = scalerModes[m];
			EXPECT_STREQ(mode.name, names[m]);
			// Fatal, because the factor sizes the output and bounds the loops below.
			ASSERT_EQ(mode.factor, factors[m]) << mode.name;
			Picture p(4, 4, 2, f.colour);
			bool guardOk = false;
			const Grid g = runScaler(mode.scaler, p, mode.factor, &guardOk);
			EXPECT_TRUE(guardOk) << mode.name;
			const int n = 4 * mode.factor;
			for (int y = 0; y < n; y++)
				for (int x = 0; x < n; x++) {
					uint16 want = f.colour;
					if (mode.scaler == scaleTV2x && (y & 1))
						want = f.tvDark;
					if (mode.scaler == scaleDotMatrix) {
						// Only the "all channels" and "none" positions of rows 1
						// and 3 are checked here; the full pattern has its own test.
						if (!(y & 1))
							continue;
						// In odd rows the even columns have all three channels lowered and the odd
						// columns keep the colour.
						want = (x & 1) ? f.colour : f.dotMatrix[1][0];
					}
					ASSERT_EQ(g[y][x], want) << f.format << " " << mode.name << " at " << x << "," << y;
				}
		}
	}
}

} // namespace
