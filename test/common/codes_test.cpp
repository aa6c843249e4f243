/*
 * Checks the lookups between texts and the ids of languages, platforms and render modes, in both
 * directions. Chosen cases cover letter case, near misses and ids without a row, and the last test
 * walks the three tables themselves to show that each text leads back to its id. A failed lookup
 * does not look the same everywhere: parsing gives an unknown or default id, most name functions
 * give null, and platform descriptions give a text.
 */
#include <gtest/gtest.h>

#include <string.h>

#include "common/codes.h"

using namespace Common;

TEST(Codes, ParsePlatformAcceptsEveryWayOfNamingIt) {
	struct Case {
		const char *text;
		int32 id;
	} cases[] = {
		{"DOS", kPlatformPC}, {"PC", kPlatformPC}, {"Dos", kPlatformPC}, {"ibm", kPlatformPC},
		{"atari-st", kPlatformAtariST}, {"ST", kPlatformAtariST},
		{"1", kPlatformAmiga}, {"2", kPlatformAtariST}, {"3", kPlatformMacintosh},
		{"ami", kPlatformAmiga}, {"towns", kPlatformFMTowns}, {"sega", kPlatformSegaCD},
		{"2gs", kPlatformApple2GS}, {"WIN", kPlatformWindows},
		// Only the three old numbers are accepted, and only exactly.
		{"4", kPlatformUnknown}, {"01", kPlatformUnknown},
		{"", kPlatformUnknown}, {"xbox", kPlatformUnknown}, {"amig", kPlatformUnknown},
	};
	// "ami" is accepted and "amig" is not, so a text has to match as a whole and a longer
	// beginning of a name is not enough.
	for (const Case &c : cases)
		EXPECT_EQ(parsePlatform(c.text), c.id) << c.text;
}

TEST(Codes, ParseLanguageAndRenderModeIgnoreCase) {
	EXPECT_EQ(parseLanguage("EN"), EN_ANY);
	EXPECT_EQ(parseLanguage("de"), DE_DEU);
	EXPECT_EQ(parseLanguage("Se"), SE_SWE);
	EXPECT_EQ(parseLanguage(""), UNK_LANG);
	EXPECT_EQ(parseLanguage("english"), UNK_LANG);

	EXPECT_EQ(parseRenderMode("HERCGREEN"), kRenderHercG);
	EXPECT_EQ(parseRenderMode("hercAmber"), kRenderHercA);
	EXPECT_EQ(parseRenderMode("Amiga"), kRenderAmiga);
	EXPECT_EQ(parseRenderMode("vga"), kRenderDefault);
	EXPECT_EQ(parseRenderMode(""), kRenderDefault);
}

TEST(Codes, NamesOfIdsWithAndWithoutRows) {
	EXPECT_STREQ(getLanguageCode(EN_ANY), "en");
	EXPECT_STREQ(getLanguageCode(ZH_TWN), "zh");
	EXPECT_EQ(getLanguageCode(18), nullptr);
	EXPECT_EQ(getLanguageCode(UNK_LANG), nullptr);
	EXPECT_STREQ(getLanguageDescription(NB_NOR), "Norwegian Bokm\xE5l");
	// The letter before the final "l" is the single byte E5, which makes 9 + 1 + 6 = 16 bytes; in
	// UTF-8 it would be 17.
	EXPECT_EQ(strlen(getLanguageDescription(NB_NOR)), 16u);
	EXPECT_EQ(getLanguageDescription(-7), nullptr);

	EXPECT_STREQ(getPlatformCode(kPlatformPC), "pc");
	EXPECT_STREQ(getPlatformCode(kPlatformApple2GS), "2gs");
	EXPECT_STREQ(getPlatformAbbrev(kPlatformAtariST), "st");
	EXPECT_STREQ(getPlatformAbbrev(kPlatformFMTowns), "fm");
	EXPECT_EQ(getPlatformCode(kPlatformUnknown), nullptr);
	EXPECT_EQ(getPlatformAbbrev(99), nullptr);
	EXPECT_STREQ(getPlatformDescription(kPlatformAmiga), "Amiga");
	// Unlike the code and the abbreviation, the description is never null for an id without a row.
	EXPECT_STREQ(getPlatformDescription(kPlatformUnknown), "Default");
	EXPECT_STREQ(getPlatformDescription(99), "Default");

	EXPECT_STREQ(getRenderModeCode(kRenderCGA), "cga");
	EXPECT_STREQ(getRenderModeDescription(kRenderHercG), "Hercules Green");
	EXPECT_EQ(getRenderModeCode(kRenderDefault), nullptr);
	EXPECT_EQ(getRenderModeDescription(kRenderDefault), nullptr);
}

// A table ends at the row whose code is null. If two rows with different ids shared a text, one of
// them would fail here.
TEST(Codes, EveryCodeParsesBackToItsId) {
	int rows = 0;
	for (const LanguageRow *row = g_languageTable; row->code; ++row, ++rows)
		EXPECT_EQ(parseLanguage(row->code), row->id) << row->code;
	// The loop alone would pass on an empty table, so the count is checked too and has to change
	// along with the table.
	EXPECT_EQ(rows, 18);

	rows = 0;
	for (const PlatformRow *row = g_platformTable; row->code; ++row, ++rows) {
		EXPECT_EQ(parsePlatform(row->code), row->id) << row->code;
		EXPECT_EQ(parsePlatform(row->altCode), row->id) << row->altCode;
		EXPECT_EQ(parsePlatform(row->abbrev), row->id) << row->abbrev;
	}
	EXPECT_EQ(rows, 14);

	rows = 0;
	for (const RenderModeRow *row = g_renderModeTable; row->code; ++row, ++rows)
		EXPECT_EQ(parseRenderMode(row->code), row->id) << row->code;
	EXPECT_EQ(rows, 5);
}
