/*
 * Checks scale2xSaI, scaleSuper2xSaI and scaleSuperEagle against expected pixels written out by
 * hand as constants. Most tests spell a 4x4 neighbourhood as sixteen letters, which scaleOne turns
 * into a one-pixel picture with its frame, magnifies and returns as a block of four. The others
 * run small pictures to check how neighbouring blocks join, what happens to bit 15 in 555, and
 * that a picture may be scaled in parts. The pixel format is global state shared by the scalers,
 * so it has to be set before a scaler runs and to match the colours given.
 */
#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

using namespace ScalerTest;

namespace {

// Tests switch to 555 or write the format directly, so 565 is set on both sides of each test, and
// a failed expectation does not leave another format behind.
class SaiTest : public ::testing::Test {
protected:
	void SetUp() override { setupScalerTables(565); }
	void TearDown() override { setupScalerTables(565); }
};

// Colours by letter: a red, b green, c blue, d white, per format.
uint16_t colour(char c, int format) {
	switch (c) {
	case 'a':
		return format == 565 ? 0xF800 : 0x7C00;
	case 'b':
		return format == 565 ? 0x07E0 : 0x03E0;
	case 'c':
		return 0x001F;
	case 'e': // red with bit 15 set (555 only)
		return 0xFC00;
	// Letter d, and any letter without a case of its own, gives white.
	default:
		return format == 565 ? 0xFFFF : 0x7FFF;
	}
}

// Magnifies the pixel at row 1, column 1 of a 4x4 neighbourhood given in
// reading order and returns its block (top-left, top-right, bottom-left,
// bottom-right).
std::vector<uint16_t> scaleOne(ScalerFunction scaler, const char *n, int format) {
	// The letters cover rows and columns -1 to 2. The rest of the two-pixel frame, row and column
	// -2, keeps 0x5555, a value no letter stands for, so that a read too far out matches none of
	// the colours.
	Picture p(1, 1, 2, 0x5555);
	// Letter i goes to column i % 4 - 1 and row i / 4 - 1; the sixth letter, i = 5, lands on (0,
	// 0), the pixel to be magnified.
	for (int i = 0; i < 16; i++)
		p.set(i % 4 - 1, i / 4 - 1, colour(n[i], format));
	// The format argument chose the letters' colours and nothing else; the caller must already
	// have set up the scaler for the same format.
	const Grid g = runScaler(scaler, p, 2);
	return {g[0][0], g[0][1], g[1][0], g[1][1]};
}

// The decisions depend on which letters are equal, so one neighbourhood serves both formats and
// just the expected values differ.
struct Case {
	const char *neighbourhood;
	std::vector<uint16_t> block565, block555;
};

void checkCases(ScalerFunction scaler, const Case *cases, size_t count) {
	for (size_t i = 0; i < count; i++) {
		const Case &c = cases[i];
		// The setup comes before each scaleOne because the scaler reads the global format. The
		// loop ends with 555 in force, which TearDown undoes.
		setupScalerTables(565);
		EXPECT_EQ(scaleOne(scaler, c.neighbourhood, 565), c.block565) << c.neighbourhood << " (565)";
		setupScalerTables(555);
		EXPECT_EQ(scaleOne(scaler, c.neighbourhood, 555), c.block555) << c.neighbourhood << " (555)";
	}
}

// One neighbourhood for every reachable combination of the decisions (the
// case, the vote's sign, and which alternative each output takes).
TEST_F(SaiTest, TwoXSaIEveryDecision) {
	// In the first case the centre is a a over b a: n11 equals n22, so bottom-right is a.
	// Top-right is a whichever way it is decided, and bottom-left finds no clause and becomes the
	// half of red and green: 31 / 2 = 15 and 63 / 2 = 31, or 0x7BE0 in 565. The last letter is d
	// throughout, since the 2xSaI rules do not look at that corner and white must not show up in a
	// block.
	const Case cases[] = {
		{"ababbaabbbaabbbd", {0xF800, 0xF800, 0x7BE0, 0xF800}, {0x7C00, 0x7C00, 0x3DE0, 0x7C00}},
		{"abaaaaaaababbaad", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"bbbbabababbaaabd", {0x07E0, 0x07E0, 0x07E0, 0x07E0}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}},
		{"ccaacccabaccacad", {0x001F, 0x001F, 0x001F, 0x001F}, {0x001F, 0x001F, 0x001F, 0x001F}},
		{"bbaccbbcbbaaaabd", {0x07E0, 0x07E0, 0x07E0, 0x07E0}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}},
		{"aababbaaaaaababd", {0x07E0, 0x7BE0, 0xF800, 0xF800}, {0x03E0, 0x3DE0, 0x7C00, 0x7C00}},
		{"bbaaababbaaabbbd", {0x07E0, 0xF800, 0x7BE0, 0xF800}, {0x03E0, 0x7C00, 0x3DE0, 0x7C00}},
		{"abbbabbbbbaaaaad", {0x07E0, 0x07E0, 0x07E0, 0x07E0}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}},
		{"aabaaaabaaaabbad", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"baabaabbbbabbbbd", {0xF800, 0x7BE0, 0x7BE0, 0xF800}, {0x7C00, 0x3DE0, 0x3DE0, 0x7C00}},
		{"abcaacabcacaaabd", {0x001F, 0x780F, 0x780F, 0x780F}, {0x001F, 0x3C0F, 0x3C0F, 0x3C0F}},
		{"bbbbbbaabababbad", {0x07E0, 0x7BE0, 0x7BE0, 0xF800}, {0x03E0, 0x3DE0, 0x3DE0, 0x7C00}},
		{"abbaababbbabbabd", {0x07E0, 0x07E0, 0x07E0, 0x7BE0}, {0x03E0, 0x03E0, 0x03E0, 0x3DE0}},
		{"baaabbababaaabbd", {0x07E0, 0xF800, 0x07E0, 0x7BE0}, {0x03E0, 0x7C00, 0x03E0, 0x3DE0}},
		{"aaabaaababbabbbd", {0xF800, 0xF800, 0xF800, 0x7BE0}, {0x7C00, 0x7C00, 0x7C00, 0x3DE0}},
		{"baaaabbaaaabbaad", {0x07E0, 0x07E0, 0xF800, 0x7BE0}, {0x03E0, 0x03E0, 0x7C00, 0x3DE0}},
		{"bbbbbbbaaaabbbbd", {0x07E0, 0x07E0, 0x7BE0, 0x7BE0}, {0x03E0, 0x03E0, 0x3DE0, 0x3DE0}},
	};
	checkCases(scale2xSaI, cases, ARRAYSIZE(cases));
}

TEST_F(SaiTest, Super2xSaIEveryDecision) {
	// Here the last corner takes part in the rules, so its letter varies. A 3:1 blend of red and
	// green in 565 is 93 / 4 = 23 red and 63 / 4 = 15 green, 0xB9E0; the reverse is 7 red and 47
	// green, 0x3DE0.
	const Case cases[] = {
		{"bbaccbbcbbaaaaba", {0x07E0, 0x07E0, 0x07E0, 0x07E0}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}},
		{"abbbabbbbbaaaaaa", {0x07E0, 0x07E0, 0x07E0, 0x07E0}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}},
		{"bbbcacabaabacabc", {0x780F, 0xF800, 0xF800, 0xF800}, {0x3C0F, 0x7C00, 0x7C00, 0x7C00}},
		{"cacabcbcabbcaaca", {0x03EF, 0x07E0, 0x07E0, 0x07E0}, {0x01EF, 0x03E0, 0x03E0, 0x03E0}},
		{"bbabbbaaaaaababb", {0x07E0, 0xF800, 0xF800, 0xF800}, {0x03E0, 0x7C00, 0x7C00, 0x7C00}},
		{"bbaaaabbbaababba", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"ccaacccabaccacac", {0x001F, 0x001F, 0x780F, 0x001F}, {0x001F, 0x001F, 0x3C0F, 0x001F}},
		{"abaaaaaaababbaaa", {0xF800, 0xF800, 0x7BE0, 0xF800}, {0x7C00, 0x7C00, 0x3DE0, 0x7C00}},
		{"bcabccbcbccbaccb", {0x001F, 0x001F, 0x001F, 0x001F}, {0x001F, 0x001F, 0x001F, 0x001F}},
		{"ababbaabbbaabbbb", {0xF800, 0xF800, 0x07E0, 0xF800}, {0x7C00, 0x7C00, 0x03E0, 0x7C00}},
		{"bccaaccbcccbbcbc", {0x001F, 0x001F, 0x001F, 0x001F}, {0x001F, 0x001F, 0x001F, 0x001F}},
		{"abaabbbbabbaabab", {0x07E0, 0x07E0, 0x07E0, 0x07E0}, {0x03E0, 0x03E0, 0x03E0, 0x03E0}},
		{"aabaaaabaaaabbaa", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"bbbabaabaaabbbbb", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"cdcaaaacdaabbcaa", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"abcaacabcacaaabb", {0x001F, 0x780F, 0xF800, 0x780F}, {0x001F, 0x3C0F, 0x7C00, 0x3C0F}},
		{"bbbbbbaabababbab", {0x07E0, 0xF800, 0xF800, 0xF800}, {0x03E0, 0x7C00, 0x7C00, 0x7C00}},
		{"bcbbaacbbaccacbc", {0xF800, 0x3817, 0xF800, 0x3817}, {0x7C00, 0x1C17, 0x7C00, 0x1C17}},
		{"abbababbbabaaaab", {0xF800, 0x3DE0, 0xF800, 0xB9E0}, {0x7C00, 0x1EE0, 0x7C00, 0x5CE0}},
		{"baaabbababaaabbb", {0x07E0, 0xB9E0, 0x07E0, 0x7BE0}, {0x03E0, 0x5CE0, 0x03E0, 0x3DE0}},
		{"cbbabbabbbaacacc", {0x07E0, 0x3DE0, 0x07E0, 0xB9E0}, {0x03E0, 0x1EE0, 0x03E0, 0x5CE0}},
		{"bbacaacacabcbcac", {0xF800, 0xB807, 0xF800, 0xB9E0}, {0x7C00, 0x5C07, 0x7C00, 0x5CE0}},
		{"abbaababbbabbaba", {0x07E0, 0x3DE0, 0x07E0, 0x7BE0}, {0x03E0, 0x1EE0, 0x03E0, 0x3DE0}},
		{"aaddbcdabcdabddb", {0x001F, 0x7BFF, 0x001F, 0xBDFF}, {0x001F, 0x3DFF, 0x001F, 0x5EFF}},
		{"acabaacbaacccbab", {0xF800, 0x780F, 0xF800, 0xB807}, {0x7C00, 0x3C0F, 0x7C00, 0x5C07}},
		{"aaabaaababbabbba", {0xF800, 0xF800, 0x7BE0, 0x07E0}, {0x7C00, 0x7C00, 0x3DE0, 0x03E0}},
		{"abaabcaaabbcbaaa", {0x03EF, 0x780F, 0x07E0, 0x07E0}, {0x01EF, 0x3C0F, 0x03E0, 0x03E0}},
		{"bbbbbbbaaaabbbbb", {0x07E0, 0x07E0, 0xF800, 0xF800}, {0x03E0, 0x03E0, 0x7C00, 0x7C00}},
	};
	checkCases(scaleSuper2xSaI, cases, ARRAYSIZE(cases));
}

TEST_F(SaiTest, SuperEagleEveryDecision) {
	// The four corners are d because the SuperEagle rules read none of them. In
	// ddcd/bacc/dbab/dbad the equal diagonal is a: top-right has no further a beside it and is the
	// half of a and c, 0x780F, while bottom-left finds a below n22 and is three parts a to one b,
	// 0xB9E0.
	const Case cases[] = {
		{"dabdaaabaaaadbad", {0xF800, 0xF800, 0xF800, 0xF800}, {0x7C00, 0x7C00, 0x7C00, 0x7C00}},
		{"dbcdacabcacadabd", {0x001F, 0xF800, 0xF800, 0x001F}, {0x001F, 0x7C00, 0x7C00, 0x001F}},
		{"dbbdbbaababadbad", {0x7BE0, 0xF800, 0xF800, 0x7BE0}, {0x3DE0, 0x7C00, 0x7C00, 0x3DE0}},
		{"dbcdbcabbccbdaad", {0x001F, 0x780F, 0x001F, 0x001F}, {0x001F, 0x3C0F, 0x001F, 0x001F}},
		{"ddcdbaccdbabdbad", {0xF800, 0x780F, 0xB9E0, 0xF800}, {0x7C00, 0x3C0F, 0x5CE0, 0x7C00}},
		{"dbadbaabbbaadbbd", {0xF800, 0xF800, 0x7BE0, 0xF800}, {0x7C00, 0x7C00, 0x3DE0, 0x7C00}},
		{"dcadcccabaccdcad", {0x001F, 0x001F, 0x3817, 0x001F}, {0x001F, 0x001F, 0x1C17, 0x001F}},
		{"dabdcbcbbccadaad", {0x03EF, 0x001F, 0x001F, 0x001F}, {0x01EF, 0x001F, 0x001F, 0x001F}},
		{"ddbdaddbcdabdddd", {0xFFFF, 0xFFFF, 0xFFFF, 0xFDF7}, {0x7FFF, 0x7FFF, 0x7FFF, 0x7EF7}},
		{"dbadcbbcbbaadabd", {0x07E0, 0x07E0, 0x07E0, 0x7BE0}, {0x03E0, 0x03E0, 0x03E0, 0x3DE0}},
		{"dbbdabbbbbaadaad", {0x07E0, 0x07E0, 0x07E0, 0x3DE0}, {0x03E0, 0x03E0, 0x03E0, 0x1EE0}},
		{"dbbdbbbaaaabdbbd", {0x1EE0, 0x1EE0, 0xD8E0, 0xD8E0}, {0x0F60, 0x0F60, 0x6C60, 0x6C60}},
	};
	checkCases(scaleSuperEagle, cases, ARRAYSIZE(cases));
}

// Lines and areas of two colours, a = red and b = green (565).
TEST_F(SaiTest, LinesEdgesAndCheckerboards) {
	const uint16_t a = 0xF800, b = 0x07E0, ab = 0x7BE0; // ab: a and b half and half
	struct Shape {
		const char *name;
		const char *neighbourhood;
		std::vector<uint16_t> sai, super, eagle;
	};
	// The diagonals and the checkerboard share the centre a b over b a, and the outer pixels
	// decide. The votes are -4 for the falling line, which gives a, 4 for the rising one, which
	// gives b, and 0 for the checkerboard. The vertical edge has no equal diagonal, so SuperEagle
	// mixes seven eighths with one: 27 red and 7 green make 0xD8E0.
	const Shape shapes[] = {
		{"falling diagonal", "abbbbabbbbabbbba", {a, ab, ab, a}, {a, a, b, a}, {a, ab, ab, a}},
		{"rising diagonal", "aaabaabaabaabaaa", {a, ab, ab, b}, {a, b, b, b}, {ab, b, b, ab}},
		{"checkerboard", "ababbabaababbaba", {a, ab, ab, ab}, {a, ab, b, ab}, {a, b, b, a}},
		{"vertical edge", "aabbaabbaabbaabb", {a, ab, a, ab}, {a, ab, a, ab}, {0xD8E0, 0x1EE0, 0xD8E0, 0x1EE0}},
	};
	for (const Shape &s : shapes) {
		EXPECT_EQ(scaleOne(scale2xSaI, s.neighbourhood, 565), s.sai) << s.name;
		EXPECT_EQ(scaleOne(scaleSuper2xSaI, s.neighbourhood, 565), s.super) << s.name;
		EXPECT_EQ(scaleOne(scaleSuperEagle, s.neighbourhood, 565), s.eagle) << s.name;
	}
	// A horizontal edge: 2xSaI gives a, a, ab, ab.
	EXPECT_EQ(scaleOne(scale2xSaI, "aaaaaaaabbbbbbbb", 565), (std::vector<uint16_t>{a, a, ab, ab}));
}

TEST_F(SaiTest, LonePixelOnABackground) {
	// A quarter of white is 31 / 4 = 7, 63 / 4 = 15 and 31 / 4 = 7 in the three channels, together
	// 0x39E7.
	const uint16_t k = 0x0000, w = 0xFFFF, q = 0x39E7; // q: 3:1 of black and white
	Picture p(3, 3, 2, k);
	p.set(1, 1, w);
	// The white pixel's own block covers output rows and columns 2 and 3, but keeps white at
	// top-left alone. The white above it is the bottom-left output of the block above, which
	// starts from the pixel below.
	EXPECT_EQ(runScaler(scaleSuper2xSaI, p, 2), (Grid{{k, k, k, k, k, k},
	                                                    {k, k, w, k, k, k},
	                                                    {k, k, w, k, k, k},
	                                                    {k, k, k, k, k, k},
	                                                    {k, k, k, k, k, k},
	                                                    {k, k, k, k, k, k}}));
	// White disappears: the four source pixels whose 2x2 centre contains it each give one output
	// of three parts black to one white. The grey square therefore lies one output pixel up and
	// left of the white pixel's own block.
	EXPECT_EQ(runScaler(scaleSuperEagle, p, 2), (Grid{{k, k, k, k, k, k},
	                                                   {k, q, q, k, k, k},
	                                                   {k, q, q, k, k, k},
	                                                   {k, k, k, k, k, k},
	                                                   {k, k, k, k, k, k},
	                                                   {k, k, k, k, k, k}}));
}

TEST_F(SaiTest, Bit15Of555InAUniformArea) {
	setupScalerTables(555);
	// The two values differ in bit 15 alone. A 555 blend leaves that bit clear even when its
	// inputs are equal, so the grids below show which outputs were copied and which were blended.
	const uint16_t c = 0x9234, blended = 0x1234;
	// The fill covers the frame as well, so the pixels at the border see a uniform neighbourhood
	// too.
	Picture p(2, 2, 2, c);
	EXPECT_EQ(runScaler(scale2xSaI, p, 2), uniformGrid(4, 4, c));
	EXPECT_EQ(runScaler(scaleSuper2xSaI, p, 2), uniformGrid(4, 4, c));
	// SuperEagle's vote is -4 here: top-right and bottom-left are blends.
	EXPECT_EQ(runScaler(scaleSuperEagle, p, 2), (Grid{{c, blended, c, blended},
	                                                  {blended, c, blended, c},
	                                                  {c, blended, c, blended},
	                                                  {blended, c, blended, c}}));
	// Pixels that differ only in bit 15 are different colours: a rising
	// diagonal of red with bit 15 set through plain red wins the vote.
	EXPECT_EQ(scaleOne(scale2xSaI, "aaaaaaeaaeaaaaaa", 555), (std::vector<uint16_t>{0x7C00, 0x7C00, 0x7C00, 0xFC00}));
}

TEST_F(SaiTest, SplitRectanglesMatchTheWholePicture) {
	Picture p(6, 4, 2, 0x0000);
	const uint16_t colours[] = {0xF800, 0x07E0, 0xF800, 0x001F};
	for (int y = -2; y < 6; y++)
		for (int x = -2; x < 8; x++)
			p.set(x, y, colours[(unsigned)(x * x + y * 3 + 40) % 4]);
	// The pattern above fills the whole frame, and its + 40 keeps the index from going negative:
	// the smallest sum is 0 - 6 + 40 = 34.
	const ScalerFunction scalers[] = {scale2xSaI, scaleSuper2xSaI, scaleSuperEagle};
	for (ScalerFunction scaler : scalers) {
		bool guardOk = false;
		const Grid whole = runScaler(scaler, p, 2, &guardOk);
		EXPECT_TRUE(guardOk);
		// Sized for the whole 6 x 4 picture at twice its size, so both parts write into one buffer
		// and can be compared with the single run.
		Output out(12, 8);
		// The first four columns. The last of them still needs columns 4 and 5 of the picture, so
		// a scaler that took the rectangle's edge for the picture's edge would differ at the seam.
		scaler(p.origin(), p.pitch, out.origin(), out.pitch, 4, 4);
		// The remaining two columns start at source column 4, which is output column 8, or 16
		// bytes at two bytes a pixel.
		scaler(p.at(4, 0), p.pitch, out.origin() + 16, out.pitch, 2, 4);
		EXPECT_EQ(out.grid(), whole);
	}
}

TEST_F(SaiTest, AnyOtherStoredFormatRunsThe555Body) {
	// Written directly, not through setupScalerTables, so that the scaler itself meets a format
	// that is neither 565 nor 555.
	scalerPixelFormat = 777;
	// Top-right of a vertical edge is the half of red and green. Split as 555 that is 15 and 15,
	// 0x3DE0; the same two pixels split as 565 would give 0x3BE0, so the value tells the two
	// bodies apart.
	EXPECT_EQ(scaleOne(scale2xSaI, "aabbaabbaabbaabb", 555)[1], 0x3DE0);
}

} // namespace
