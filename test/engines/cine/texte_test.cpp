// The engine's texts, the font of "texte.dat" and the justified text
// boxes.

#include <gtest/gtest.h>

#include "engines/cine/gfx.h"
#include "engines/cine/texte.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>
#include <string>

using namespace CineFixture;

namespace {

TEST(CineTextsTest, TheLanguageChoosesTheTextsAndTheFeatureTheFont) {
	struct Case {
		int language;
		uint32 features;
		const char *verb0;
		const char *restart;
		const char *preposition;
		byte advanceOfUUmlaut;
	} cases[] = {
		{ Common::EN_ANY, 0, "EXAMINE", "Restart Game", "on", 0 },
		{ Common::EN_GRB, 0, "EXAMINE", "Restart Game", "on", 0 },
		{ Common::FR_FRA, 0, "EXAMINER", "Nouvelle partie", "sur", 0 },
		{ Common::DE_DEU, Cine::GFeature_AltFont, "Pr\x81" "fe", "Spiel Neu Starten", "gegen", 6 },
		{ Common::IT_ITA, 0, "ESAMINARE", "Parte nuova", "su", 0 },
		{ Common::ES_ESP, Cine::GFeature_AltFont, "EXAMINAR", "Nueva partida", "donde", 6 },
		{ 2, 0, "EXAMINE", "Restart Game", "on", 0 },
	};
	for (const Case &c : cases) {
		Rig rig(Cine::GType_FW, Common::kPlatformPC, c.language, c.features);
		EXPECT_STREQ(c.verb0, Cine::verbNames[0]) << c.language;
		EXPECT_STREQ(c.restart, Cine::systemMenuItems[1]) << c.language;
		EXPECT_STREQ(c.preposition, Cine::verbPreposition) << c.language;
		EXPECT_EQ(c.advanceOfUUmlaut, Cine::fontGlyphTable[0x81].advance) << c.language;
		EXPECT_STREQ("PAUSE", Cine::miscTexts[Cine::kTextPause]);
	}
	Rig german(Cine::GType_FW, Common::kPlatformPC, Common::DE_DEU, Cine::GFeature_AltFont);
	EXPECT_STREQ("Ich wei\x9E nicht, was ich nehmen soll", Cine::failureTexts[6]);
	EXPECT_EQ(82, Cine::fontGlyphTable[0x81].glyph);
	EXPECT_EQ(15, Cine::fontGlyphTable['P'].glyph);
	EXPECT_EQ(31, Cine::fontGlyphTable['f'].glyph);
	EXPECT_EQ(5, Cine::fontGlyphTable['f'].advance);
	EXPECT_EQ(0, Cine::fontGlyphTable[' '].advance);
}

TEST(CineTextsTest, GlyphsAreConvertedWithTheirMasks) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	const Font font = fixtureFont(78);
	for (int g : { 0, 41, 77 }) {
		EXPECT_EQ(font.glyphs[g], Bytes(Cine::glyphImages[g], Cine::glyphImages[g] + 128)) << g;
		for (int i = 0; i < 128; ++i)
			EXPECT_EQ(font.glyphs[g][i] == 0 ? 1 : 0, Cine::glyphImages[g][128 + i]) << g << " " << i;
	}
	EXPECT_EQ(0, Cine::glyphImages[78][0]) << "only the release's glyphs are filled";

	// A glyph table larger than the font buffer is cut to it.
	Font huge = fixtureFont(78);
	huge.entrySize = 200;
	rig.game->writeFile("texte.dat", fontBytes(huge));
	byte buffer[8000];
	Cine::loadFontData("texte.dat", buffer);
}

TEST(CineTextsTest, AFontCutShortKeepsTheGlyphsItHoldsAndSaysSo) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	const Font font = fixtureFont(78);
	Bytes bytes = fontBytes(font);
	// The header and the first ten glyphs of 64 bytes each.
	bytes.resize(4 + 10 * 64);
	rig.game->writeFile("texte.dat", bytes);
	byte buffer[8000];
	testing::internal::CaptureStderr();
	Cine::loadFontData("texte.dat", buffer);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("texte.dat: its glyphs run past the end of the file: 640 of their")) << warnings;
	EXPECT_EQ(font.glyphs[9], Bytes(Cine::glyphImages[9], Cine::glyphImages[9] + 128));
	EXPECT_EQ(Bytes(128, 0), Bytes(Cine::glyphImages[10], Cine::glyphImages[10] + 128));
}

TEST(CineTextsTest, OperationStealthTakesItsGlyphTableAndFailureTextsFromFiles) {
	Rig rig(Cine::GType_OS, Common::kPlatformPC);
	EXPECT_EQ(7, Cine::fontGlyphTable['Q'].advance);
	EXPECT_EQ(0, Cine::fontGlyphTable['q'].advance);
	EXPECT_STREQ("NOTHING TO SEE", Cine::failureTexts[0]);
	EXPECT_STREQ("", Cine::failureTexts[23]);

	Rig demo(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	EXPECT_STREQ("I don't see anything unusual.", Cine::failureTexts[0]) << "the demo keeps the built-in texts";
	EXPECT_EQ(6, Cine::fontGlyphTable['q'].advance);
}

TEST(CineTextsTest, LinesAreFittedToTheirWidth) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	struct Case {
		const char *text;
		int maxWidth;
		uint16 count, spaces, glyphsWidth, lineWidth;
	} cases[] = {
		{ "ab cd", 20, 3, 0, 14, 14 },       // back to the space
		{ "abd", 100, 4, 0, 21, 0 },         // the end of the text
		{ "ab de", 100, 6, 1, 28, 0 },
		{ "abc", 100, 4, 0, 20, 0 },         // "c" advances 5
		{ "ab|cd", 100, 3, 0, 14, 0 },       // a forced break
		{ "abcdefgh", 20, 3, 0, 14, 14 },    // a word too long: one beyond the fit
		{ "a\x81" "b", 100, 4, 0, 14, 0 },   // no glyph: no room
	};
	for (const Case &c : cases) {
		uint16 spaces = 99, glyphs = 99, line = 99;
		const uint16 count = Cine::fitTextLine((const byte *)c.text, (int16)c.maxWidth, spaces, glyphs, line);
		EXPECT_EQ(c.count, count) << c.text;
		EXPECT_EQ(c.spaces, spaces) << c.text;
		EXPECT_EQ(c.glyphsWidth, glyphs) << c.text;
		EXPECT_EQ(c.lineWidth, line) << c.text;
	}
}

TEST(CineTextsTest, ABoxIsFilledFramedAndJustified) {
	Rig rig(Cine::GType_FW, Common::kPlatformPC);
	Cine::clearPage(Cine::workPage);
	auto at = [](int x, int y) { return Cine::workPage[y * Cine::kScreenWidth + x]; };
	// Two lines: "aaaa aaaa" justified over 70 - 8 pixels, then "aa".
	const int height = Cine::drawTextBox("aaaa aaaa aa", 10, 20, 70, 9, Cine::workPage);
	EXPECT_EQ(4 + 9 * 2 + 4 + 1, height);
	EXPECT_EQ(2, at(10, 20)) << "outer frame";
	EXPECT_EQ(2, at(80, 45));
	EXPECT_EQ(0, at(11, 21)) << "inner frame";
	EXPECT_EQ(9, at(12, 22)) << "fill";
	// The glyph of 'a' (26) starts at x + 4; the words take 56 of the 62
	// pixels, so the one space advances 6.
	const Font font = fixtureFont(78);
	const Bytes &glyph = font.glyphs[26];
	auto shown = [&](int x) { return glyph[x] ? glyph[x] : 9; };
	for (int x = 0; x < 5; ++x) {
		EXPECT_EQ(shown(x), at(14 + x, 24)) << x;
		EXPECT_EQ(shown(x), at(14 + 28 + 6 + x, 24)) << x;
		EXPECT_EQ(shown(x), at(14 + x, 33)) << "the second line " << x;
	}

	// "|" breaks the line; both lines have 5-pixel spaces.
	Cine::clearPage(Cine::workPage);
	EXPECT_EQ(4 + 9 * 2 + 4 + 1, Cine::drawTextBox("a a|a", 0, 0, 200, 9, Cine::workPage));
	for (int x = 0; x < 5; ++x)
		EXPECT_EQ(shown(x), at(4 + 7 + 5 + x, 4)) << x;
}

TEST(CineTextsDeathTest, MissingFontFilesAreFatal) {
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *message;
	};
	const Case cases[] = {
		{ "texte.dat", [] { byte b[8000]; Cine::loadFontData("nofont.dat", b); }, "Assertion failed pFileHandle.isOpen\\(\\)" },
		{ "poldat.dat", [] { Cine::loadGlyphMetrics("nopoldat.dat"); }, "Cannot open file nopoldat.dat for reading" },
		{ "errmess.dat", [] { Cine::loadFailureTexts("noerr.dat"); }, "Cannot open file noerr.dat for reading" },
	};
	for (const Case &c : cases) {
		EXPECT_EXIT({
			Rig rig;
			c.act();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
