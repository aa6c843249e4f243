#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

using namespace ScalerTest;

namespace {

class HQ2xTest : public ::testing::Test {
protected:
	void SetUp() override { setupScalerTables(565); }
	void TearDown() override { setupScalerTables(565); }
};

// One case for every rule of the top-left corner (both outcomes of the
// rules with a test between two edge neighbours), in both formats. The
// centre is black; a neighbour that differs from it is white (red where the
// test between two edge neighbours must find them different), one that does
// not is the grey just similar to black. Blocks in reading order.
TEST_F(HQ2xTest, EveryCornerRuleInBothFormats) {
	struct Case {
		const char *name;
		const char *neighbourhood;
		std::vector<uint16_t> block565, block555;
	};
	const Case cases[] = {
		{"A pattern 0xF5", "WSWSKWWWW", {0x2104, 0x1082, 0x1082, 0x18E3}, {0x1084, 0x0842, 0x0842, 0x0C63}},
		{"B pattern 0xF6", "SWWSKWWWW", {0x2104, 0x7BEF, 0x1082, 0x18E3}, {0x1084, 0x3DEF, 0x0842, 0x0C63}},
		{"C pattern 0xFC", "SSWWKWWWW", {0x2104, 0x1082, 0x7BEF, 0x18E3}, {0x1084, 0x0842, 0x3DEF, 0x0C63}},
		{"D pattern 0xFE", "SWWWKWWWW", {0x1082, 0x7BEF, 0x7BEF, 0x18E3}, {0x0842, 0x3DEF, 0x3DEF, 0x0C63}},
		{"E pattern 0xFD", "WSWWKWWWW", {0x1082, 0x1082, 0x18E3, 0x18E3}, {0x0842, 0x0842, 0x0C63, 0x0C63}},
		{"F pattern 0xF7", "WWWSKWWWW", {0x1082, 0x18E3, 0x1082, 0x18E3}, {0x0842, 0x0C63, 0x0842, 0x0C63}},
		{"G similar pattern 0xFB", "WWSWKWWWW", {0x7BEF, 0x1082, 0x18E3, 0x7BEF}, {0x3DEF, 0x0842, 0x0C63, 0x3DEF}},
		{"G differ pattern 0xFB", "WWSRKWWWW", {0x0000, 0x1082, 0x0000, 0x7BEF}, {0x0000, 0x0842, 0x0000, 0x3DEF}},
		{"H similar pattern 0xCF", "WWWWKSSWW", {0xBDF7, 0x4228, 0x1082, 0x1082}, {0x5EF7, 0x2108, 0x0842, 0x0842}},
		{"H differ pattern 0xCF", "WWWRKSSWW", {0x0000, 0x1082, 0x1082, 0x1082}, {0x0000, 0x0842, 0x0842, 0x0842}},
		{"I similar pattern 0xFF", "WWWWKWWWW", {0x18E3, 0x18E3, 0x18E3, 0x18E3}, {0x0C63, 0x0C63, 0x0C63, 0x0C63}},
		{"I differ pattern 0xFF", "WWWRKWWWW", {0x0000, 0x18E3, 0x0000, 0x18E3}, {0x0000, 0x0C63, 0x0000, 0x0C63}},
		{"J similar pattern 0x8A", "SWSWKSSSW", {0x7BEF, 0x2104, 0x2104, 0x2104}, {0x3DEF, 0x1084, 0x1084, 0x1084}},
		{"J differ pattern 0x8A", "SWSRKSSSW", {0x1082, 0x2104, 0x2104, 0x2104}, {0x0842, 0x1084, 0x1084, 0x1084}},
		{"K similar pattern 0xEA", "SWSWKSWWW", {0x39E7, 0x2104, 0x7BEF, 0x1082}, {0x1CE7, 0x1084, 0x3DEF, 0x0842}},
		{"K differ pattern 0xEA", "SWSRKSWWW", {0x1082, 0x2104, 0x0000, 0x1082}, {0x0842, 0x1084, 0x0000, 0x0842}},
		{"L similar pattern 0xAA", "SWSWKSWSW", {0xBDF7, 0x2104, 0x4228, 0x2104}, {0x5EF7, 0x1084, 0x2108, 0x1084}},
		{"L differ pattern 0xAA", "SWSRKSWSW", {0x1082, 0x2104, 0x1082, 0x2104}, {0x0842, 0x1084, 0x0842, 0x1084}},
		{"M similar pattern 0x77", "WWWSKWWWS", {0x4228, 0xBDF7, 0x1082, 0x1082}, {0x2108, 0x5EF7, 0x0842, 0x0842}},
		{"M differ pattern 0x77", "WWWSKRWWS", {0x1082, 0x0000, 0x1082, 0x1082}, {0x0842, 0x0000, 0x0842, 0x0842}},
		{"N similar pattern 0x7D", "WSWWKWWWS", {0x4228, 0x1082, 0xBDF7, 0x1082}, {0x2108, 0x0842, 0x5EF7, 0x0842}},
		{"N differ pattern 0x7D", "WSWWKWWRS", {0x1082, 0x1082, 0x0000, 0x1082}, {0x0842, 0x0842, 0x0000, 0x0842}},
	};
	for (const Case &c : cases) {
		setupScalerTables(565);
		EXPECT_EQ(scaleNeighbourhood(scaleHQ2x, 2, c.neighbourhood, 565), c.block565) << c.name << " (565)";
		setupScalerTables(555);
		EXPECT_EQ(scaleNeighbourhood(scaleHQ2x, 2, c.neighbourhood, 555), c.block555) << c.name << " (555)";
	}
}

TEST_F(HQ2xTest, SurroundedPixels) {
	struct Case {
		const char *name;
		uint16_t centre, around, out;
	};
	const Case cases[] = {
		// Pattern 255, the edge neighbours alike: 14:1:1 everywhere.
		{"black in white", 0x0000, 0xFFFF, 0x18E3},
		{"white in black", 0xFFFF, 0x0000, 0xDEFB},
		// Y exactly 48 apart is no difference: pattern 0, 2:1:1.
		{"black in grey 48", 0x0000, 0x4208, 0x2104},
		// Y 54 apart is: pattern 255 again.
		{"black in grey 54", 0x0000, 0x4A49, 0x0841},
		{"uniform", 0x1234, 0x1234, 0x1234},
	};
	for (const Case &c : cases) {
		Picture p(1, 1, 1, c.around);
		p.set(0, 0, c.centre);
		bool guardOk = false;
		EXPECT_EQ(runScaler(scaleHQ2x, p, 2, &guardOk), uniformGrid(2, 2, c.out)) << c.name;
		EXPECT_TRUE(guardOk) << c.name;
	}
}

TEST_F(HQ2xTest, VerticalEdgeOnTheLeftStaysSharp) {
	Picture p = Picture::fromRows({{0xFFFF, 0, 0}, {0xFFFF, 0, 0}, {0xFFFF, 0, 0}});
	EXPECT_EQ(runScaler(scaleHQ2x, p, 2), uniformGrid(2, 2, 0x0000));
}

TEST_F(HQ2xTest, Bit15Of555IsKeptOnlyByCopies) {
	setupScalerTables(555);
	// A uniform area whose colour has bit 15 set: every output is a blend of
	// equal pixels and loses the bit.
	Picture u(2, 2, 1, 0x9234);
	EXPECT_EQ(runScaler(scaleHQ2x, u, 2), uniformGrid(4, 4, 0x1234));
	// The same over a wide area, where flat windows go the fast ways.
	Picture wide(40, 3, 1, 0x9234);
	EXPECT_EQ(runScaler(scaleHQ2x, wide, 2), uniformGrid(80, 6, 0x1234));

	// Pattern 255 with the edge neighbours different from each other: the
	// top-left output copies the centre, bit 15 included; the others blend.
	Picture p = Picture::fromRows({{0x7FFF, 0x7FFF, 0x7FFF}, {0x7C00, 0x8000, 0x7FFF}, {0x7FFF, 0x7FFF, 0x7FFF}});
	const Grid g = runScaler(scaleHQ2x, p, 2);
	EXPECT_EQ(g, (Grid{{0x8000, 0x0C63}, {0x8000, 0x0C63}}));
}

TEST_F(HQ2xTest, AnyOtherStoredFormatRunsThe555Body) {
	// The pattern comes from the 565 table; the blend uses the 555 masks.
	Picture p = Picture::fromRows({{0xFFFF, 0xFFFF, 0}, {0xFFFF, 0, 0}, {0, 0, 0}});
	EXPECT_EQ(runScaler(scaleHQ2x, p, 2)[0][0], 0x7BEF);
	scalerPixelFormat = 777;
	EXPECT_EQ(runScaler(scaleHQ2x, p, 2)[0][0], 0x3DEF);
}

// The border outputs come from the frame around the rectangle, and a picture
// magnified in two parts equals the picture magnified whole.
TEST_F(HQ2xTest, FrameAndSplitRectangles) {
	Picture p(6, 5, 1, 0x0000);
	const uint16_t colours[] = {0xFFFF, 0xF800, 0x07E0, 0x001F, 0x4208, 0x8410};
	for (int y = -1; y <= 5; y++)
		for (int x = -1; x <= 6; x++)
			p.set(x, y, colours[(unsigned)(x * 7 + y * 3 + 20) % 6]);
	const Grid whole = runScaler(scaleHQ2x, p, 2);

	Output out(12, 10);
	scaleHQ2x(p.origin(), p.pitch, out.origin(), out.pitch, 3, 5);
	scaleHQ2x(p.at(3, 0), p.pitch, out.origin() + 12, out.pitch, 3, 5);
	EXPECT_EQ(out.grid(), whole);

	Output top(12, 10);
	scaleHQ2x(p.origin(), p.pitch, top.origin(), top.pitch, 6, 2);
	scaleHQ2x(p.at(0, 2), p.pitch, top.origin() + 4 * top.pitch, top.pitch, 6, 3);
	EXPECT_EQ(top.grid(), whole);

	// Changing the frame beside the first column changes its outputs (a
	// similar grey there is blended in).
	Picture flat(2, 1, 1, 0x0000);
	const Grid plain = runScaler(scaleHQ2x, flat, 2);
	flat.set(-1, 0, 0x4208);
	const Grid framed = runScaler(scaleHQ2x, flat, 2);
	EXPECT_EQ(plain, uniformGrid(4, 2, 0x0000));
	EXPECT_EQ(framed, (Grid{{0x1082, 0x0000, 0x0000, 0x0000}, {0x1082, 0x0000, 0x0000, 0x0000}}));
}

TEST_F(HQ2xTest, OddPitchesActAsTheEvenPitchBelow) {
	Picture p(3, 2, 1, 0x0000);
	p.set(1, 0, 0xFFFF);
	p.set(0, 1, 0xF800);
	const Grid even = runScaler(scaleHQ2x, p, 2);
	Output out(6, 4);
	// The source pitch is one byte too long: the pixels of the next row must
	// still come from the even pitch.
	scaleHQ2x(p.origin(), p.pitch + 1, out.origin(), out.pitch + 1, 3, 2);
	EXPECT_EQ(out.grid(), even);
}

// Flat runs, the carried window and the frame: the whole picture must equal
// the picture magnified one pixel at a time.
TEST_F(HQ2xTest, WholePictureEqualsPixelByPixel) {
	for (int format : {565, 555}) {
		setupScalerTables(format);
		expectWholeEqualsPixelByPixel(scaleHQ2x, 2);
	}
}

} // namespace
