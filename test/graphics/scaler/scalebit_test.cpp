#include "graphics/scaler.h"
#include "graphics/scaler/scalebit.h"

#include "test/graphics/scaler/scaler_fixture.h"
#include "test/support/room_pictures.h"

#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>
#include <string>
#include <vector>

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

// The rules as they read, one pixel at a time with a branch per test: the
// reference the row kernels must agree with everywhere.
namespace Reference {

template<typename Pixel>
struct Rows {
	const Pixel *above, *centre, *below;
};

template<typename Pixel>
void scale2xBlock(const Rows<Pixel> &r, int x, Pixel out[2][2]) {
	const Pixel p2 = r.above[x], p4 = r.centre[x - 1], p5 = r.centre[x], p6 = r.centre[x + 1], p8 = r.below[x];
	out[0][0] = out[0][1] = out[1][0] = out[1][1] = p5;
	if (p2 != p8 && p4 != p6) {
		out[0][0] = p4 == p2 ? p4 : p5;
		out[0][1] = p2 == p6 ? p6 : p5;
		out[1][0] = p4 == p8 ? p4 : p5;
		out[1][1] = p8 == p6 ? p6 : p5;
	}
}

template<typename Pixel>
void scale3xBlock(const Rows<Pixel> &r, int x, Pixel out[3][3]) {
	const Pixel p1 = r.above[x - 1], p2 = r.above[x], p3 = r.above[x + 1];
	const Pixel p4 = r.centre[x - 1], p5 = r.centre[x], p6 = r.centre[x + 1];
	const Pixel p7 = r.below[x - 1], p8 = r.below[x], p9 = r.below[x + 1];
	for (int i = 0; i < 9; i++)
		out[i / 3][i % 3] = p5;
	if (p2 != p8 && p4 != p6) {
		out[0][0] = p4 == p2 ? p4 : p5;
		out[0][1] = ((p4 == p2 && p5 != p3) || (p2 == p6 && p5 != p1)) ? p2 : p5;
		out[0][2] = p2 == p6 ? p6 : p5;
		out[1][0] = ((p4 == p2 && p5 != p7) || (p4 == p8 && p5 != p1)) ? p4 : p5;
		out[1][2] = ((p2 == p6 && p5 != p9) || (p8 == p6 && p5 != p3)) ? p6 : p5;
		out[2][0] = p4 == p8 ? p4 : p5;
		out[2][1] = ((p4 == p8 && p5 != p9) || (p8 == p6 && p5 != p7)) ? p8 : p5;
		out[2][2] = p8 == p6 ? p6 : p5;
	}
}

// Magnifies rows 1 to height of a picture with a one-pixel frame (rows of
// width + 2 pixels) into rows of factor * width pixels.
template<typename Pixel>
std::vector<Pixel> magnify(int factor, const std::vector<Pixel> &picture, int width, int height) {
	const int pitch = width + 2, outWidth = factor * width;
	std::vector<Pixel> out((size_t)outWidth * factor * height);
	for (int y = 0; y < height; y++) {
		const Rows<Pixel> r = {&picture[y * pitch + 1], &picture[(y + 1) * pitch + 1], &picture[(y + 2) * pitch + 1]};
		for (int x = 0; x < width; x++) {
			Pixel block[3][3];
			if (factor == 2)
				scale2xBlock(r, x, (Pixel(*)[2])block);
			else
				scale3xBlock(r, x, block);
			const Pixel *b = &block[0][0];
			for (int by = 0; by < factor; by++)
				for (int bx = 0; bx < factor; bx++)
					out[(size_t)(factor * y + by) * outWidth + factor * x + bx] = b[by * factor + bx];
		}
	}
	return out;
}

} // namespace Reference

// A picture of (width + 2) x (height + 2) pixels of one size, for the
// driver: a room picture, or pixels drawn from a few colours at random, so
// that equal neighbours, and with them every clause of the rules, are
// frequent.
template<typename Pixel>
std::vector<Pixel> comparisonPicture(int kind, int width, int height, uint32_t seed) {
	const int w = width + 2, h = height + 2;
	std::vector<uint16_t> room(w * h);
	if (kind < RoomPictures::kKindCount) {
		// Smaller pictures are the top left of a whole room.
		const int roomWidth = w > 322 ? w : 322, roomHeight = h > 202 ? h : 202;
		std::vector<uint16_t> whole(roomWidth * roomHeight);
		RoomPictures::paintRoom(RoomPictures::kKinds[kind], whole.data(), roomWidth, roomHeight, roomWidth);
		for (int y = 0; y < h; y++)
			memcpy(&room[y * w], &whole[y * roomWidth], w * sizeof(uint16_t));
	} else {
		RoomPictures::Random rnd(seed);
		const int colours = kind - RoomPictures::kKindCount + 2;
		for (uint16_t &v : room)
			v = (uint16_t)(0x8421 * rnd.below(colours));
	}
	std::vector<Pixel> picture(room.size());
	for (size_t i = 0; i < room.size(); i++) {
		// Bytes keep their differences in the low byte, 32-bit pixels
		// differ in their high half too.
		const uint32_t v = room[i];
		picture[i] = (Pixel)(sizeof(Pixel) == 1 ? v ^ (v >> 8) : v | ((v ^ 0x5A5A) << 16));
	}
	return picture;
}

template<typename Pixel>
void compareWithReference(int factor, int kind, int width, int height) {
	const std::vector<Pixel> picture = comparisonPicture<Pixel>(kind, width, height, 1000u * width + height);
	const std::vector<Pixel> want = Reference::magnify(factor, picture, width, height);
	// The output rows lie in a wider buffer whose spare pixels must stay.
	const int outWidth = factor * width, outPitch = outWidth + 5;
	const Pixel guard = (Pixel)0xC3A5E1F7u;
	std::vector<Pixel> out((size_t)outPitch * factor * height + 8, guard);
	scaleBitDriver(factor, (uint8 *)out.data(), outPitch * sizeof(Pixel), (const uint8 *)(picture.data() + 1),
	               (width + 2) * sizeof(Pixel), sizeof(Pixel), width, height);
	int mismatches = 0, guardsChanged = 0;
	for (size_t i = 0; i < out.size(); i++) {
		const int y = (int)(i / outPitch), x = (int)(i % outPitch);
		if (y < factor * height && x < outWidth)
			mismatches += out[i] != want[(size_t)y * outWidth + x];
		else
			guardsChanged += out[i] != guard;
	}
	EXPECT_EQ(0, mismatches) << factor << "x, pixel size " << sizeof(Pixel) << ", picture " << kind << ", " << width
	                         << "x" << height;
	EXPECT_EQ(0, guardsChanged) << factor << "x, pixel size " << sizeof(Pixel) << ", picture " << kind;
}

// The kernels take eight pixels a step where they can and finish the row
// one at a time, so widths around multiples of eight matter, on the room
// pictures and on random ones of two to four colours.
TEST(ScaleBitTest, KernelsAgreeWithTheRulesOnRoomAndRandomPictures) {
	struct Size {
		int width, height;
	} sizes[] = {{320, 200}, {1, 2}, {7, 3}, {8, 4}, {9, 2}, {15, 3}, {16, 2}, {17, 5}, {61, 7}};
	// The room pictures, then random ones of 2, 3 and 4 colours.
	const int kinds = RoomPictures::kKindCount + 3;
	for (const Size &size : sizes)
		for (int kind = 0; kind < kinds; kind++)
			for (int factor = 2; factor <= 3; factor++) {
				compareWithReference<uint8>(factor, kind, size.width, size.height);
				compareWithReference<uint16>(factor, kind, size.width, size.height);
				compareWithReference<uint32>(factor, kind, size.width, size.height);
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
	            "Assertion failed height >= 2 \\(.*graphics/scaler/scalebit");
	EXPECT_EXIT(scaleBitDriver(3, out.origin(), out.pitch, above, p.pitch, 7, 4, 0), testing::ExitedWithCode(1),
	            "Assertion failed height >= 2 \\(.*graphics/scaler/scalebit");
}

// The entries' sizes are signed: a negative width is no pixels and a
// negative height no rows, never a count the driver walks past the buffers.
TEST(ScaleBitTest, EntriesTakeANegativeSizeAsNone) {
	Picture p(4, 4, 1, 0x1234);
	const ScalerFunction entries[] = {scaleAdvMame2x, scaleAdvMame3x};
	for (ScalerFunction entry : entries) {
		Output out(12, 12);
		entry(p.origin(), p.pitch, out.origin(), out.pitch, -1, 4);
		entry(p.origin(), p.pitch, out.origin(), out.pitch, -100000, 2);
		EXPECT_EQ(out.grid(), uniformGrid(12, 12, kGuard));
		EXPECT_EXIT(entry(p.origin(), p.pitch, out.origin(), out.pitch, 4, -3), testing::ExitedWithCode(1),
		            "Assertion failed height >= 2 \\(.*graphics/scaler/scalebit");
	}
}

} // namespace
