#include "graphics/scaler.h"
#include "graphics/scaler/scalebit.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

#include <string.h>
#include <string>

using namespace ScalerTest;

namespace {

// A neighbourhood in reading order (P1 to P9) and its Scale2x and Scale3x
// blocks in reading order; one letter per colour.
struct EdgeCase {
	const char *neighbourhood, *block2x, *block3x;
};

const EdgeCase kEdgeCases[] = {
	// Not on an edge: the pixel repeated.
	{"abaabacac", "bbbb", "bbbbbbbbb"},
	{"cbcabadad", "bbbb", "bbbbbbbbb"},
	{"acaabaaca", "bbbb", "bbbbbbbbb"},
	{"aabcbbabb", "bbbb", "bbbbbbbbb"},
	{"bacbbcbaa", "bbbb", "bbbbbbbbb"},
	// The published examples.
	{"aababbbbb", "abbb", "abbbbbbbb"},
	{"caabbabbb", "babb", "baabbbbbb"},
	{"baabbabbb", "babb", "bbabbbbbb"},
	{"dabbbabbc", "babb", "baabbabbb"},
	{"bbbabcbcb", "bbbc", "bbbbbbbbc"},
	// Each of these in its four quarter turns, so every side of the block
	// takes its neighbour by each of its two clauses.
		{"aaaabcccc", "abbc", "aababcbcc"},
		{"caacbacca", "bacb", "baacbaccb"},
		{"ccccbaaaa", "cbba", "ccbcbabaa"},
		{"accabcaac", "bcab", "bccabcaab"},
		{"aababbbbb", "abbb", "abbbbbbbb"},
		{"baabbabbb", "babb", "bbabbbbbb"},
		{"bbbbbabaa", "bbba", "bbbbbbbba"},
		{"bbbabbaab", "bbab", "bbbbbbabb"},
		{"caabbabbb", "babb", "baabbbbbb"},
		{"bbcbbabaa", "bbba", "bbbbbabba"},
		{"bbbabbaac", "bbab", "bbbbbbaab"},
		{"aababbcbb", "abbb", "abbabbbbb"},
		{"abbabbaaa", "bbab", "bbbabbaab"},
		{"aaaabbabb", "abbb", "aababbbbb"},
		{"aaabbabba", "babb", "baabbabbb"},
		{"bbabbaaaa", "bbba", "bbbbbabaa"},
};

template<typename Pixel>
Pixel colourOf(char c) {
	return (Pixel)((sizeof(Pixel) == 4 ? 0x5A5A0000u : 0) + (sizeof(Pixel) >= 2 ? 0x8100u : 0) + (unsigned)c);
}

// Runs the row kernel of one pixel size on a one-pixel row with its
// neighbours and returns the block as letters.
template<typename Pixel, int factor>
std::string runKernel(const char *n) {
	Pixel rows[3][3];
	for (int i = 0; i < 9; i++)
		rows[i / 3][i % 3] = colourOf<Pixel>(n[i]);
	Pixel out[3][3 + 1];
	memset(out, 0, sizeof(out));
	const uint8 *above = (const uint8 *)&rows[0][1], *centre = (const uint8 *)&rows[1][1];
	const uint8 *below = (const uint8 *)&rows[2][1];
	uint8 *d0 = (uint8 *)out[0], *d1 = (uint8 *)out[1], *d2 = (uint8 *)out[2];
	if (factor == 2) {
		if (sizeof(Pixel) == 1)
			scale2xRow8(d0, d1, above, centre, below, 1);
		else if (sizeof(Pixel) == 2)
			scale2xRow16(d0, d1, above, centre, below, 1);
		else
			scale2xRow32(d0, d1, above, centre, below, 1);
	} else {
		if (sizeof(Pixel) == 1)
			scale3xRow8(d0, d1, d2, above, centre, below, 1);
		else if (sizeof(Pixel) == 2)
			scale3xRow16(d0, d1, d2, above, centre, below, 1);
		else
			scale3xRow32(d0, d1, d2, above, centre, below, 1);
	}
	std::string block;
	for (int y = 0; y < factor; y++) {
		for (int x = 0; x < factor; x++)
			block += (char)(out[y][x] - colourOf<Pixel>(0));
		EXPECT_EQ(out[y][factor], 0) << "written past the row";
	}
	return block;
}

TEST(ScaleBitTest, RowKernelsOfEveryPixelSize) {
	for (const EdgeCase &c : kEdgeCases) {
		EXPECT_EQ((runKernel<uint8, 2>(c.neighbourhood)), c.block2x) << c.neighbourhood;
		EXPECT_EQ((runKernel<uint16, 2>(c.neighbourhood)), c.block2x) << c.neighbourhood;
		EXPECT_EQ((runKernel<uint32, 2>(c.neighbourhood)), c.block2x) << c.neighbourhood;
		EXPECT_EQ((runKernel<uint8, 3>(c.neighbourhood)), c.block3x) << c.neighbourhood;
		EXPECT_EQ((runKernel<uint16, 3>(c.neighbourhood)), c.block3x) << c.neighbourhood;
		EXPECT_EQ((runKernel<uint32, 3>(c.neighbourhood)), c.block3x) << c.neighbourhood;
	}
}

// The entries magnify the rectangle with the row above and the row below as
// neighbours; the first and last columns take the pixels beside them.
TEST(ScaleBitTest, EntriesReadTheFrameAroundTheRectangle) {
	const uint16_t a = 0x1111, b = 0x2222, c = 0x3333;
	// Row above the rectangle a b, left frame a: the first pixel's top-left
	// output takes a.
	Picture p = Picture::fromRows({{c, a, b, c}, {a, b, b, c}, {c, b, b, c}, {c, b, b, c}});
	bool guardOk = false;
	const Grid g = runScaler(scaleAdvMame2x, p, 2, &guardOk);
	EXPECT_TRUE(guardOk);
	EXPECT_EQ(g[0], (std::vector<uint16_t>{a, b, b, b}));

	p.set(-1, 0, b);
	EXPECT_EQ(runScaler(scaleAdvMame2x, p, 2)[0], (std::vector<uint16_t>{b, b, b, b}));

	// Scale3x on a 2x2 rectangle whose bottom row sits on a different colour.
	Picture q = Picture::fromRows({{a, a, a, a}, {a, a, a, a}, {a, a, b, b}, {b, b, b, b}});
	EXPECT_EQ(runScaler(scaleAdvMame3x, q, 3, &guardOk),
	          (Grid{{a, a, a, a, a, a},
	                {a, a, a, a, a, a},
	                {a, a, a, a, a, a},
	                {a, a, a, a, a, b},
	                {a, a, a, b, b, b},
	                {a, b, b, b, b, b}}));
	EXPECT_TRUE(guardOk);
}

TEST(ScaleBitTest, Bit15CountsLikeAnyOtherBit) {
	const uint16_t x = 0x1234, y = 0x9234;
	Picture p = Picture::fromRows({{x, x, x}, {x, x, y}, {y, y, y}, {y, y, y}});
	EXPECT_EQ(runScaler(scaleAdvMame2x, p, 2), (Grid{{x, x}, {x, y}, {y, y}, {y, y}}));
}

TEST(ScaleBitTest, DriverIgnoresOtherFactorsAndPixelSizes) {
	Picture p(4, 4, 1, 0x1234);
	Output out(12, 12);
	const uint8 *above = p.origin() - p.pitch;
	scaleBitDriver(1, out.origin(), out.pitch, above, p.pitch, 2, 4, 0);
	scaleBitDriver(5, out.origin(), out.pitch, above, p.pitch, 2, 4, 4);
	scaleBitDriver(4, out.origin(), out.pitch, above, p.pitch, 2, 2, 4);
	scaleBitDriver(2, out.origin(), out.pitch, above, p.pitch, 3, 4, 4);
	scaleBitDriver(3, out.origin(), out.pitch, above, p.pitch, 2, 0, 4);
	EXPECT_EQ(out.grid(), uniformGrid(12, 12, kGuard));

	// Pixel size 1 through the driver: bytes, two rows, the frame taking part.
	const uint8 bytes[4][4] = {{9, 9, 9, 9}, {9, 1, 2, 9}, {9, 2, 2, 9}, {9, 9, 9, 9}};
	uint8 dst[4][4];
	memset(dst, 0, sizeof(dst));
	scaleBitDriver(2, &dst[0][0], 4, &bytes[0][1], 4, 1, 2, 2);
	const uint8 want[4][4] = {{9, 1, 2, 9}, {1, 2, 2, 2}, {2, 2, 2, 2}, {9, 2, 2, 9}};
	EXPECT_EQ(memcmp(dst, want, sizeof(dst)), 0);
}

TEST(ScaleBitTest, TooFewRowsEndTheProgramBeforeWriting) {
	Picture p(4, 4, 1, 0x1234);
	Output out(12, 12);
	const uint8 *above = p.origin() - p.pitch;
	EXPECT_EXIT(scaleBitDriver(2, out.origin(), out.pitch, above, p.pitch, 2, 4, 1), testing::ExitedWithCode(1),
	            "Assertion failed");
	EXPECT_EXIT(scaleBitDriver(3, out.origin(), out.pitch, above, p.pitch, 7, 4, 0), testing::ExitedWithCode(1),
	            "Assertion failed");
}

} // namespace
