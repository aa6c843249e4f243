// The palette name tables beside the DOS part bundles.

#include <gtest/gtest.h>

#include "engines/cine/pal.h"
#include "engines/cine/texte.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <string.h>

using namespace CineFixture;

namespace {

// Writes palette tables with known colours into the rig's game folder, loads them and compares the
// lookups and the two related colour arrays with the records. Table and colours are engine
// globals, so a test that loads a table creates its Rig first. The ramp built here is what both
// arrays must hold when no record matches: 16 even steps of 17, from 0 to 255.
Bytes greyRamp() {
	Bytes b;
	for (int i = 0; i < 16; ++i)
		b.push_back((byte)(i * 17));
	return b;
}

TEST(CinePaletteTableTest, RemoveExtensionCutsAtTheFirstDot) {
	struct Case {
		const char *name;
		const char *expected;
	} cases[] = {
		{ "PART01", "PART01" },
		{ "FONT.PI1", "FONT" },
		{ "A.B.C", "A" },
		{ ".PAL", "" },
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.expected, Cine::removeExtension(c.name).c_str()) << c.name;
}

TEST(CinePaletteTableTest, LookupsMatchUpperCaseRecordsAndFallBackToTheGreyRamp) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	PalTable table;
	table.records = {
		{ "TEXTE", Bytes(16, 0x11), Bytes(16, 0x22) },
		{ "MiXeD", Bytes(16, 0x33), Bytes(16, 0x44) },
		{ "L2202", Bytes(16, 0x55), Bytes(16, 0x66) },
	};
	rig.game->writeFile("PART01.PAL", palTableBytes(table));
	Cine::loadPalTable("PART01");
	ASSERT_EQ(3, Cine::palEntriesCount);

	// The name asked for is put in upper case but the record is compared as stored, so "mixed"
	// becomes "MIXED" and misses "MiXeD". The overlong name must not match "TEXTE" by its first
	// letters.
	struct Case {
		const char *resource;
		int16 index;
		Bytes colorsA, colorsB;
	} cases[] = {
		{ "texte.dat", 0, Bytes(16, 0x11), Bytes(16, 0x22) },
		{ "L2202.ANI", 2, Bytes(16, 0x55), Bytes(16, 0x66) },
		{ "mixed.set", -1, greyRamp(), greyRamp() },
		{ "ABSENT", -1, greyRamp(), greyRamp() },
		{ "TEXTETOOLONG.SET", -1, greyRamp(), greyRamp() },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.index, Cine::findPaletteByName(Cine::removeExtension(c.resource).c_str())) << c.resource;
		// Takes the resource name with its extension, while findPaletteByName needs it cut off
		// first.
		Cine::selectRelatedPalette(c.resource);
		EXPECT_EQ(c.colorsA, Bytes(Cine::relatedColorsA, Cine::relatedColorsA + 16)) << c.resource;
		EXPECT_EQ(c.colorsB, Bytes(Cine::relatedColorsB, Cine::relatedColorsB + 16)) << c.resource;
	}
}

TEST(CinePaletteTableTest, ATableKeepsOnlyTheRecordsItHolds) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	struct Case {
		const char *what;
		int records;
		int declared;
		int expected;
	} cases[] = {
		{ "empty", 0, -1, 0 },
		{ "two", 2, -1, 2 },
		{ "declares more than it holds", 1, 500, 1 },
	};
	// One rig serves all cases, so each load must replace the table before it: the last case
	// expects 1 entry, not 2 + 1.
	for (const Case &c : cases) {
		PalTable table;
		for (int i = 0; i < c.records; ++i)
			table.records.push_back({ "R" + std::to_string(i), Bytes(16, 1), Bytes(16, 2) });
		table.declaredCount = c.declared;
		rig.game->writeFile("P.PAL", palTableBytes(table));
		// The extension given is replaced: "P.BIN" opens P.PAL.
		Cine::loadPalTable("P.BIN");
		EXPECT_EQ(c.expected, Cine::palEntriesCount) << c.what;
		EXPECT_EQ(-1, Cine::findPaletteByName("NOTHERE")) << c.what;
	}
}


// The font is a resource loaded by name like the others: it takes the
// colours the bundle's table names for it.
TEST(CinePaletteTableTest, LoadingTheFontSelectsItsRelatedColours) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	PalTable table;
	table.records = { { "TEXTE", Bytes(16, 0x11), Bytes(16, 0x22) } };
	rig.game->writeFile("PART01.PAL", palTableBytes(table));
	Cine::loadPalTable("PART01");
	// Overwritten after the table is loaded, so that only colours set by the font load can match.
	memset(Cine::relatedColorsA, 0x77, 16);
	memset(Cine::relatedColorsB, 0x77, 16);
	byte buffer[8000];
	Cine::loadFontData("texte.dat", buffer);
	EXPECT_EQ(Bytes(16, 0x11), Bytes(Cine::relatedColorsA, Cine::relatedColorsA + 16));
	EXPECT_EQ(Bytes(16, 0x22), Bytes(Cine::relatedColorsB, Cine::relatedColorsB + 16));

	// Without a record of its name the font takes the grey ramp.
	Cine::releasePalTable();
	// Both arrays still hold the record's colours here, so the ramp has to be written by this
	// second load.
	Cine::loadFontData("texte.dat", buffer);
	EXPECT_EQ(greyRamp(), Bytes(Cine::relatedColorsA, Cine::relatedColorsA + 16));
	EXPECT_EQ(greyRamp(), Bytes(Cine::relatedColorsB, Cine::relatedColorsB + 16));
}

} // End of anonymous namespace
