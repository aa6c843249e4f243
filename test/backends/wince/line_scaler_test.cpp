#include "backends/wince/CEScaler.h"

#include "graphics/scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picture of 16-bit pixels with a border of 3 pixels right and below, as
// the work surfaces have.
struct Picture {
	int w, h;
	std::vector<uint16> pixels;
	Picture(int width, int height, uint16 fill = 0) : w(width), h(height), pixels((width + 3) * (height + 3), fill) {}
	uint16 &at(int x, int y) { return pixels[y * (w + 3) + x]; }
	uint32 pitch() const { return (w + 3) * 2; }
	uint8 *bytes() { return (uint8 *)pixels.data(); }
};

const uint16 kGrey565 = (16 << 11) | (32 << 5) | 16;
const uint16 kGrey555 = (16 << 10) | (16 << 5) | 16;

struct ScalerCase {
	const char *name;
	ScalerFunction scaler;
	int srcW, srcH;
	int dstW, dstH;
};

const ScalerCase kScalers[] = {
    {"three quarter width", scaleThreeQuarterWidth, 320, 200, 240, 200},
    {"half width", scaleHalfWidth, 640, 16, 320, 16},
    {"smartphone", scaleSmartphone, 321, 200, 214, 175},
    {"stretch 5 to 6", scaleStretch5To6, 320, 200, 320, 240},
    {"half", scaleHalf, 640, 480, 320, 240},
};

// Runs the scaler into a destination filled with a marker and tells how many
// rows and columns it wrote.
void runAndMeasure(const ScalerCase &c, uint16 fill, int &rowsWritten, int &colsWritten, bool &uniform) {
	Picture src(c.srcW, c.srcH, fill);
	const uint16 marker = 0x1234;
	Picture dst(c.dstW + 8, c.dstH + 8, marker);
	c.scaler(src.bytes(), src.pitch(), dst.bytes(), dst.pitch(), c.srcW, c.srcH);
	rowsWritten = colsWritten = 0;
	uniform = true;
	for (int y = 0; y < dst.h; ++y) {
		int cols = 0;
		for (int x = 0; x < dst.w; ++x) {
			if (dst.at(x, y) != marker) {
				cols = x + 1;
				if (dst.at(x, y) != fill)
					uniform = false;
			}
		}
		if (cols) {
			rowsWritten = y + 1;
			if (cols > colsWritten)
				colsWritten = cols;
		}
	}
}

} // End of anonymous namespace

TEST(LineScalerTest, OutputSizeAndFlatGreyForBothFormats) {
	const struct {
		int format;
		uint16 grey;
	} formats[] = {{565, kGrey565}, {555, kGrey555}};
	for (const auto &f : formats) {
		setupScalerTables(f.format);
		selectLineScalerFormat();
		for (const auto &c : kScalers) {
			SCOPED_TRACE(c.name);
			int rows, cols;
			bool uniform;
			runAndMeasure(c, f.grey, rows, cols, uniform);
			EXPECT_EQ(c.dstH, rows);
			EXPECT_EQ(c.dstW, cols);
			EXPECT_TRUE(uniform) << "format " << f.format;
		}
	}
	setupScalerTables(565);
	selectLineScalerFormat();
}

TEST(LineScalerTest, StretchDropsAnUnfinishedGroup) {
	setupScalerTables(565);
	selectLineScalerFormat();
	ScalerCase c = {"7 rows", scaleStretch5To6, 8, 7, 8, 6};
	int rows, cols;
	bool uniform;
	runAndMeasure(c, kGrey565, rows, cols, uniform);
	EXPECT_EQ(6, rows);
}

TEST(LineScalerTest, BlendWeightsOnBlackAndWhite) {
	setupScalerTables(565);
	selectLineScalerFormat();
	const uint16 white = 0xFFFF;
	// Columns white, black, black, black: 3/4 white, then black, then black.
	Picture src(4, 1);
	src.at(0, 0) = white;
	Picture dst(3, 1);
	scaleThreeQuarterWidth(src.bytes(), src.pitch(), dst.bytes(), dst.pitch(), 4, 1);
	// (3 * 31) >> 2 = 23 red and blue, (3 * 63) >> 2 = 47 green.
	EXPECT_EQ((23 << 11) | (47 << 5) | 23, dst.at(0, 0));
	EXPECT_EQ(0, dst.at(1, 0));
	EXPECT_EQ(0, dst.at(2, 0));

	// The stretch's second row is 3/16 of the first plus 13/16 of the second.
	Picture column(1, 5);
	column.at(0, 1) = white;
	Picture out(1, 6);
	scaleStretch5To6(column.bytes(), column.pitch(), out.bytes(), out.pitch(), 1, 5);
	EXPECT_EQ(0, out.at(0, 0));
	EXPECT_EQ(((208 * 31) >> 8) << 11 | ((6 * 63 + 31) >> 3) << 5 | ((208 * 31) >> 8), out.at(0, 1));
	EXPECT_EQ(((96 * 31) >> 8) << 11 | ((3 * 63) >> 3) << 5 | ((96 * 31) >> 8), out.at(0, 2));
	EXPECT_EQ(0, out.at(0, 5));

	// Half size averages the four pixels of a block, with a rounding bias of
	// 2 on red and blue and 1 on green.
	Picture block(2, 2);
	block.at(0, 0) = white;
	block.at(1, 1) = white;
	Picture half(1, 1);
	scaleHalf(block.bytes(), block.pitch(), half.bytes(), half.pitch(), 2, 2);
	EXPECT_EQ(((31 * 2 + 2) >> 2) << 11 | ((63 * 2 + 1) >> 2) << 5 | ((31 * 2 + 2) >> 2), half.at(0, 0));
}

TEST(LineScalerTest, SmartphoneLeavesOutEveryEighthRow) {
	setupScalerTables(565);
	selectLineScalerFormat();
	// Row y holds the value y in blue; 16 rows give 14 rows, without 7 and 15.
	Picture src(3, 16);
	for (int y = 0; y < 16; ++y)
		for (int x = 0; x < 3; ++x)
			src.at(x, y) = (uint16)y;
	Picture dst(2, 16, 0xFFFF);
	scaleSmartphone(src.bytes(), src.pitch(), dst.bytes(), dst.pitch(), 3, 16);
	const int expected[] = {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14};
	for (int i = 0; i < 14; ++i)
		EXPECT_EQ(expected[i], dst.at(0, i)) << "row " << i;
	EXPECT_EQ(0xFFFF, dst.at(0, 14));
}

TEST(LineScalerTest, FormatColumnFollowsTheScalerFormat) {
	// The top bit is red in 565 and unused in 555: the 555 masks drop it.
	const uint16 topBit = 0x8000;
	Picture src(2, 1);
	src.at(0, 0) = topBit;
	src.at(1, 0) = topBit;
	Picture dst(1, 1);
	setupScalerTables(555);
	selectLineScalerFormat();
	scaleHalfWidth(src.bytes(), src.pitch(), dst.bytes(), dst.pitch(), 2, 1);
	EXPECT_EQ(0, dst.at(0, 0));
	setupScalerTables(565);
	selectLineScalerFormat();
	scaleHalfWidth(src.bytes(), src.pitch(), dst.bytes(), dst.pitch(), 2, 1);
	EXPECT_EQ(topBit, dst.at(0, 0));
}
