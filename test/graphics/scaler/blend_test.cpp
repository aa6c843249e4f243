/*
 * Checks the colour arithmetic under the scalers: the table from 16-bit pixels to packed YUV, the
 * comparison built on it, the weighted blends and the pair votes. setupScalerTables() sets a
 * global format and fills one shared table, so a test that reads the table calls it first. The
 * blends take their format as a template argument and the votes compare plain values, so neither
 * needs that call.
 */
#include "graphics/scaler.h"
#include "graphics/scaler/intern.h"

#include <gtest/gtest.h>

namespace {

// Packs Y into bits 16 to 23, U into 8 to 15 and V into 0 to 7: yuvOf(187, 128, 129) is 0xBB8081.
// An argument above 255 would spill into the next field.
uint32 yuvOf(int y, int u, int v) {
	return (uint32)((y << 16) | (u << 8) | v);
}

TEST(ScalerTablesTest, ColourTableEntriesOfBothFormats) {
	struct Case {
		int format;
		uint16 pixel;
		uint32 entry;
	};
	// The entries fit Y = (r + g + b) / 4, U = 128 + (r - b) / 4 and V = 128 + (2g - r - b) / 8 on
	// channels widened to 8 bits. White in 565 is 248, 252, 248, giving Y 187 and V 129; in 555 it
	// is 248 three times, giving 186 and 128.
	const Case cases[] = {
		{565, 0xFFFF, yuvOf(187, 128, 129)},
		{565, 0x0000, yuvOf(0, 128, 128)},
		{565, 0xF800, yuvOf(62, 190, 97)},
		{565, 0x07E0, yuvOf(63, 128, 191)},
		{565, 0x001F, yuvOf(62, 66, 97)},
		{555, 0x7FFF, yuvOf(186, 128, 128)},
		{555, 0xFFFF, yuvOf(186, 128, 128)},
		{555, 0x0000, yuvOf(0, 128, 128)},
		{555, 0x0003, yuvOf(6, 122, 125)},
	};
	for (const Case &c : cases) {
		setupScalerTables(c.format);
		ASSERT_NE(yuvTable, nullptr);
		EXPECT_EQ(yuvTable[c.pixel], c.entry) << c.format << " pixel " << std::hex << c.pixel;
	}
}

TEST(ScalerTablesTest, FormatIsStoredAndTheTableRebuiltInPlace) {
	setupScalerTables(555);
	EXPECT_EQ(scalerPixelFormat, 555);
	// Kept across the rebuild below to show that a saved pointer stays valid and sees the new
	// entries.
	const uint32 *table = yuvTable;
	EXPECT_EQ(table[0x7FFF], yuvOf(186, 128, 128));

	setupScalerTables(565);
	EXPECT_EQ(scalerPixelFormat, 565);
	EXPECT_EQ(yuvTable, table);
	// Both names of the format and of the table are one object each.
	EXPECT_EQ(&scalerBitFormat, &scalerPixelFormat);
	EXPECT_EQ(pixelToYuv, yuvTable);
	EXPECT_EQ(yuvTable[0xFFFF], yuvOf(187, 128, 129));

	// Another value is stored but builds nothing: the 565 table stays.
	setupScalerTables(888);
	EXPECT_EQ(scalerPixelFormat, 888);
	EXPECT_EQ(yuvTable[0xFFFF], yuvOf(187, 128, 129));
	setupScalerTables(565);
}

TEST(ScalerTablesTest, ColourDifferenceThresholds) {
	struct Case {
		int format;
		uint16 a, b;
		bool differ;
	};
	// For V, 0x00E0 in 565 has green 7, or 28 in 8 bits, which moves V by 2 * 28 / 8 = 7 and
	// counts as different; 0x00C0 moves it by 6 and does not.
	const Case cases[] = {
		// U 128 against 122 is within 7; against 120 it is not.
		{555, 0x0000, 0x0003, false},
		{555, 0x0000, 0x0004, true},
		{565, 0x0000, 0x0003, false},
		{565, 0x0000, 0x0004, true},
		// Y exactly 48 apart is still the same colour.
		{555, 0x0000, 0x2108, false},
		{555, 0x0000, 0x2529, true},
		{565, 0x0000, 0x4208, false},
		{565, 0x0000, 0x4228, true},
		// V alone decides.
		{565, 0x0000, 0x00E0, true},
		{565, 0x0000, 0x00C0, false},
		{555, 0x0000, 0x0080, true},
		{555, 0x0000, 0x0060, false},
		// U alone decides.
		{565, 0x0000, 0x2000, true},
		{565, 0x0000, 0x1800, false},
		// Bit 15 of 555 is no colour.
		{555, 0x9234, 0x1234, false},
	};
	for (const Case &c : cases) {
		setupScalerTables(c.format);
		EXPECT_EQ(yuvDiffers(yuvTable, c.a, c.b), c.differ) << c.format << " " << std::hex << c.a << " " << c.b;
		EXPECT_EQ(yuvDiffers(yuvTable, c.b, c.a), c.differ);
		EXPECT_EQ(yuvDiffers(c.a, c.b), c.differ);
	}
	setupScalerTables(565);
}

TEST(ScalerBlendTest, WeightedBlendsRoundDownPerChannel) {
	struct Case {
		const char *name;
		uint16 got565, want565, got555, want555;
	};
	// Weights follow the argument order, and each channel is divided by their sum with the
	// remainder dropped. 7:1 of blue 31 and 0 is 217 / 8 = 27, or 0x1B; 5:2:1 of black, red and
	// blue gives red 62 / 8 = 7 and blue 31 / 8 = 3, so 0x3803.
	const Case cases[] = {
		{"1:1 rounds down", blend_1_1<565>(0x0001, 0x0000), 0x0000, blend_1_1<555>(0x0001, 0x0000), 0x0000},
		{"1:1 white and black", blend_1_1<565>(0xFFFF, 0x0000), 0x7BEF, blend_1_1<555>(0xFFFF, 0x0000), 0x3DEF},
		{"1:1 white", blend_1_1<565>(0xFFFF, 0xFFFF), 0xFFFF, blend_1_1<555>(0xFFFF, 0xFFFF), 0x7FFF},
		{"3:1", blend_3_1<565>(0xFFFF, 0x0000), 0xBDF7, blend_3_1<555>(0xFFFF, 0x0000), 0x5EF7},
		{"3:1 rounds down", blend_3_1<565>(0x0001, 0x0000), 0x0000, blend_3_1<555>(0x0001, 0x0000), 0x0000},
		{"7:1", blend_7_1<565>(0x001F, 0x0000), 0x001B, blend_7_1<555>(0x001F, 0x0000), 0x001B},
		{"2:1:1 drops bit 15", blend_2_1_1<565>(0xFFFF, 0xFFFF, 0xFFFF), 0xFFFF,
		 blend_2_1_1<555>(0xFFFF, 0xFFFF, 0xFFFF), 0x7FFF},
		{"2:7:7", blend_2_7_7<565>(0xFFFF, 0x0000, 0x0000), 0x18E3, blend_2_7_7<555>(0x7FFF, 0, 0), 0x0C63},
		{"14:1:1", blend_14_1_1<565>(0x0000, 0xFFFF, 0xFFFF), 0x18E3, blend_14_1_1<555>(0, 0x7FFF, 0x7FFF), 0x0C63},
		// Only 5:2:1 cares which of its last two arguments is which.
		{"5:2:1", blend_5_2_1<565>(0x0000, 0xF800, 0x001F), 0x3803, blend_5_2_1<555>(0x7FFF, 0x0000, 0x0000), 0x4E73},
		{"5:2:1 swapped", blend_5_2_1<565>(0x0000, 0x001F, 0xF800), 0x1807, blend_5_2_1<555>(0, 0x001F, 0x7C00),
		 0x0C07},
		{"6:1:1", blend_6_1_1<565>(0x001F, 0x0000, 0x0000), 0x0017, blend_6_1_1<555>(0x001F, 0, 0), 0x0017},
		{"2:3:3", blend_2_3_3<565>(0x0000, 0xFFFF, 0xFFFF), 0xBDF7, blend_2_3_3<555>(0, 0x7FFF, 0x7FFF), 0x5EF7},
		{"1:1:1:1 rounds down", blend_1_1_1_1<565>(0x0000, 0x0001, 0x0001, 0x0001), 0x0000,
		 blend_1_1_1_1<555>(0x0000, 0x0001, 0x0001, 0x0001), 0x0000},
		{"1:1:1:1 three white", blend_1_1_1_1<565>(0xFFFF, 0xFFFF, 0xFFFF, 0x0000), 0xBDF7,
		 blend_1_1_1_1<555>(0xFFFF, 0xFFFF, 0xFFFF, 0x0000), 0x5EF7},
		{"1:1:1:1 low bits", blend_1_1_1_1<565>(0x0821, 0x0821, 0x0821, 0x0000), 0x0000,
		 blend_1_1_1_1<555>(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF), 0x7FFF},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.got565, c.want565) << c.name << " (565)";
		EXPECT_EQ(c.got555, c.want555) << c.name << " (555)";
	}
}

TEST(ScalerBlendTest, PairVote) {
	struct Case {
		uint32 a, b, c, d;
		int vote;
	};
	// Both c and d must equal b for 1, or a for -1; a split or a single match gives 0. With all
	// four alike the answer is -1, so the match with a takes precedence.
	const Case cases[] = {
		{1, 1, 1, 1, -1}, {1, 2, 2, 2, 1}, {1, 2, 1, 2, 0}, {1, 2, 2, 3, 0},
		{1, 2, 3, 3, 0},  {1, 2, 1, 1, -1}, {2, 1, 1, 1, 1}, {1, 2, 2, 1, 0},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(pairVote(c.a, c.b, c.c, c.d), c.vote) << c.a << c.b << c.c << c.d;
		EXPECT_EQ(saiVote(c.a, c.b, c.c, c.d), c.vote) << c.a << c.b << c.c << c.d;
	}
}

} // namespace
