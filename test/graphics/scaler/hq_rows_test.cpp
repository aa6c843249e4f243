// The row passes of the HQ magnifiers: the vector marks must equal the plain
// loop's for every column, on entries at and around the channel thresholds;
// and the walk over a wide picture, with its flat runs and strips, must give
// what the magnifiers give one pixel at a time.

#include "graphics/scaler/hq.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// Table entries that sit on either side of one channel's threshold from a
// base, so that each neighbour pair tests one boundary.
std::vector<uint32_t> entriesAroundThresholds(std::mt19937 &rng, int count) {
	const uint32_t base = 0x806060;
	const int deltas[] = {0, 6, 7, 48, 49, -6, -7, -8, -48, -49, 255};
	std::vector<uint32_t> out(count + 8);
	for (uint32_t &e : out) {
		const int channel = rng() % 3;
		const int delta = deltas[rng() % (sizeof(deltas) / sizeof(deltas[0]))];
		const int shift = channel * 8;
		int value = (int)((base >> shift) & 0xFF) + delta;
		value = value < 0 ? 0 : value > 255 ? 255 : value;
		e = (base & ~(0xFFu << shift)) | ((uint32_t)value << shift);
	}
	return out;
}

std::vector<uint32_t> spreadPixels(std::mt19937 &rng, int count) {
	std::vector<uint32_t> out(count + 8);
	for (uint32_t &s : out)
		s = spreadPixel<PixelFormat565>(rng() % 3 ? 0x1234 : (uint16_t)rng());
	return out;
}

std::vector<uint8_t> plainMarks(const std::vector<uint32_t> &yt, const std::vector<uint32_t> &st,
                                const std::vector<uint32_t> &yb, const std::vector<uint32_t> &sb, int count) {
	std::vector<uint8_t> marks(count + 8, 0);
	hqMarkRowsPlain(yt.data(), st.data(), yb.data(), sb.data(), marks.data(), count);
	return marks;
}

TEST(HQRowsTest, PlainMarksFollowTheThresholdsAndEquality) {
	// Column 0: Y 48 apart downwards (similar), 49 apart to the right, far
	// apart down to the right, where the pixels are unequal too.
	// Column 1: Y far apart downwards and to the right, equal entries down to
	// the right, U 8 apart down-left; the pixels are unequal downwards and
	// down-left.
	const std::vector<uint32_t> yt = {0x800000, 0xB10000, 0x000000, 0, 0, 0, 0, 0, 0, 0};
	const std::vector<uint32_t> yb = {0xB00000, 0x000800, 0xB10000, 0, 0, 0, 0, 0, 0, 0};
	const std::vector<uint32_t> st = {1, 1, 1, 0, 0, 0, 0, 0, 0, 0};
	const std::vector<uint32_t> sb = {1, 2, 1, 0, 0, 0, 0, 0, 0, 0};
	const std::vector<uint8_t> marks = plainMarks(yt, st, yb, sb, 2);
	EXPECT_EQ(marks[0], kHqMarkDownRight | kHqMarkRight | (kHqMarkDownRight << kHqUnequalShift));
	EXPECT_EQ(marks[1], kHqMarkDown | kHqMarkDownLeft | kHqMarkRight |
	                        ((kHqMarkDown | kHqMarkDownLeft) << kHqUnequalShift));
}

#if defined(__SSE2__)
TEST(HQRowsTest, VectorMarksEqualThePlainOnes) {
	std::mt19937 rng(7);
	for (int count : {1, 3, 4, 5, 17, kHqStripWidth + 1}) {
		for (int round = 0; round < 50; round++) {
			const std::vector<uint32_t> yt = entriesAroundThresholds(rng, count), yb = entriesAroundThresholds(rng, count);
			const std::vector<uint32_t> st = spreadPixels(rng, count), sb = spreadPixels(rng, count);
			const std::vector<uint8_t> plain = plainMarks(yt, st, yb, sb, count);
			std::vector<uint8_t> vector(count + 8, 0);
			hqMarkRowsSse2(yt.data(), st.data(), yb.data(), sb.data(), vector.data(), count);
			for (int c = 0; c < count; c++)
				ASSERT_EQ(vector[c], plain[c]) << "count " << count << " column " << c;
		}
	}
}
#endif

// Flat runs of every length up to a few steps of four, ended by a different
// pixel, a similar grey (blended in, so a run that goes one window too far
// shows), a pixel that differs only in bit 15, and the end of a strip of
// columns.
TEST(HQWalkTest, WidePicturesWithFlatRunsEqualPixelByPixel) {
	using namespace ScalerTest;
	const int width = kHqStripWidth + 45, height = 3;
	for (int format : {565, 555}) {
		setupScalerTables(format);
		for (uint16_t stop : {0xFFFF, 0x4208, 0x8000, 0x7C00}) {
			Picture p(width, height, 1, 0x0000);
			int x = 0;
			for (int run = 1; x < width; run = run % 13 + 1) {
				x += run;
				if (x < width)
					p.set(x, run % 3, stop);
			}
			for (int factor : {2, 3}) {
				const ScalerFunction scaler = factor == 2 ? scaleHQ2x : scaleHQ3x;
				bool guardOk = false;
				const Grid whole = runScaler(scaler, p, factor, &guardOk);
				EXPECT_TRUE(guardOk);
				Output single(width * factor, height * factor);
				for (int y = 0; y < height; y++)
					for (int col = 0; col < width; col++)
						scaler(p.at(col, y), p.pitch, single.origin() + factor * y * single.pitch + 2 * factor * col,
						       single.pitch, 1, 1);
				EXPECT_EQ(single.grid(), whole) << "format " << format << ", stop " << stop << ", factor " << factor;
			}
		}
	}
	setupScalerTables(565);
}

} // namespace
