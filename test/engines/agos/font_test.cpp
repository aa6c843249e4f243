// The fonts windows print in: the column games' 6 by 8 font of each
// language, and the pixel games' 13-row proportional font. Every glyph is
// looked at through printing into a window and reading the screen back.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

// One glyph as printed: its rows of pixels, '#' for the text colour.
typedef std::vector<std::string> Picture;

class AgosFontTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	// An engine of the game whose language setting is the given code
	// (empty: none set).
	AGOS::AGOSEngine *start(int gameId, int platform, const char *language, unsigned width = 320, unsigned height = 200) {
		if (*language)
			Common::ConfigManager::instance().set("language", language);
		// The engine goes before its system, the system before the next one.
		_engine.reset();
		_system.reset();
		_system.reset(new TestSystem(width, height));
		_engine = makeEngine(_system.get(), releaseRow(gameId, platform));
		return _engine.get();
	}

	// Prints c as the first character of a fresh window and reads back the
	// window's rows (8 of them, or 13 in the pixel games) from its left edge.
	Picture print(byte c, unsigned columns) {
		const bool pixelGame = _engine->getGameType() == AGOS::kGameTypeFeeble;
		const unsigned left = pixelGame ? kLeft : kLeft / 8;
		AGOS::WindowRecord *w = _engine->openWindow(left, kTop, pixelGame ? 64 : 2, pixelGame ? 40 : 2, 0, 0, kInk);
		EXPECT_NE(nullptr, w);
		if (!w)
			return Picture();
		// A pixel game's glyph paints only black pixels: start from black.
		for (unsigned y = 0; y < 16; y++)
			memset(_engine->getFrontBuf() + (kTop + y) * _engine->screenWidth() + kLeft, 0, columns);
		_engine->windowPrintChar(w, c);
		// Hebrew grows leftwards from the window's right edge: the glyph
		// stands where the cursor went.
		unsigned origin = kLeft;
		if (_engine->language() == Common::HB_ISR)
			origin = (w->x + w->width - w->textColumn) * 8 + w->textColumnOffset;
		Picture picture;
		for (unsigned y = 0; y < (pixelGame ? 13u : 8u); y++) {
			std::string row;
			for (unsigned x = 0; x < columns; x++) {
				const byte p = _engine->frontBuffer()[(kTop + y) * _engine->screenWidth() + origin + x];
				row += p == kInk ? '#' : p == 0 ? '.' : '?';
			}
			picture.push_back(row);
		}
		closeWindow(w);
		return picture;
	}

	// Frees the window's record for the next one.
	void closeWindow(AGOS::WindowRecord *w) {
		_engine->setWindowTableEntry(7, w);
		_engine->closeWindow(7);
	}

	static unsigned inkColumns(const Picture &p) {
		unsigned columns = 0;
		for (const std::string &row : p)
			for (unsigned x = 0; x < row.size(); x++)
				if (row[x] != '.')
					columns = std::max(columns, x + 1);
		return columns;
	}

	static constexpr unsigned kLeft = 16, kTop = 16;
	static constexpr byte kInk = 15;
	std::unique_ptr<TestSystem> _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// Each language's font differs from the English one at exactly its own
// letters' codes; with no language set the game prints in English.
TEST_F(AgosFontTest, EachLanguagePrintsItsOwnLettersAtItsOwnCodes) {
	std::string lowercase;
	for (char c = 'a'; c <= 'z'; c++)
		if (c != 'i' && c != 'l')
			lowercase += c;
	const std::string capitals = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
	struct Case {
		const char *language;
		std::string codes;
	} cases[] = {
		{ "cz", "#$%/;<=>@^_`" },
		{ "en", "" },
		{ "fr", "#$%+/=^_`" },
		{ "de", "#$%+/;<>" },
		{ "hb", ";<=>@" + capitals },
		{ "it", "#$%+/<=@^_`" },
		{ "pl", "#$%+/;<=>@]^_`" },
		{ "ru", "#$%*+<=>@" + capitals + "[\\]^_`" + lowercase },
		{ "es", "#$%+/;<=>@^_`" },
		{ "", "" },
	};
	std::vector<Picture> english;
	ASSERT_NE(nullptr, start(AGOS::kGameIdElvira1, Common::kPlatformPC, "en"));
	for (unsigned c = 32; c < 130; c++)
		english.push_back(print((byte)c, 8));

	for (const Case &k : cases) {
		resetEngineEnvironment();
		ASSERT_NE(nullptr, start(AGOS::kGameIdElvira1, Common::kPlatformPC, k.language)) << k.language;
		for (unsigned c = 32; c < 130; c++) {
			const Picture glyph = print((byte)c, 8);
			const bool own = k.codes.find((char)c) != std::string::npos;
			EXPECT_EQ(own, glyph != english[c - 32]) << k.language << " code " << c;
			// Nothing reaches past the 6-pixel cell.
			EXPECT_LE(inkColumns(glyph), 6u) << k.language << " code " << c;
		}
	}
}

class AgosFontDeathTest : public AgosFontTest {};

// The column games were made in nine languages: a character of any other
// language has no font to be drawn in.
TEST_F(AgosFontDeathTest, AColumnGameInALanguageWithoutAFontEndsAtItsFirstCharacter) {
	const struct {
		const char *code;
		int language;
	} cases[] = { { "zh", 0 }, { "nl", 2 }, { "gb", 4 }, { "us", 5 }, { "jp", 10 }, { "kr", 11 }, { "nb", 12 }, { "br", 14 }, { "se", 17 } };
	for (const auto &c : cases) {
		resetEngineEnvironment();
		ASSERT_NE(nullptr, start(AGOS::kGameIdSimon1Dos, Common::kPlatformPC, c.code)) << c.code;
		AGOS::WindowRecord *w = _engine->openWindow(2, 16, 4, 2, 0, 0, kInk);
		ASSERT_NE(nullptr, w);
		// Nothing is drawn before a character: the window opens and clears.
		EXPECT_DEATH(_engine->windowPrintChar(w, 'A'), "windowDrawChar: Unknown language " + std::to_string(c.language)) << c.code;
	}
	// The pixel games' one font serves every language.
	resetEngineEnvironment();
	ASSERT_NE(nullptr, start(AGOS::kGameIdFeeble, -1, "nl", 640, 480));
	AGOS::WindowRecord *w = _engine->openWindow(16, 16, 64, 40, 0, 0, kInk);
	ASSERT_NE(nullptr, w);
	_engine->windowPrintChar(w, 'A');
	EXPECT_GT(w->textColumn, 0);
}

TEST_F(AgosFontTest, GermanTextsPrintUmlautsAndSharpS) {
	ASSERT_NE(nullptr, start(AGOS::kGameIdElvira1, Common::kPlatformPC, "de"));
	// ";ffne": an O with two dots over it.
	const Picture o = print(';', 6);
	EXPECT_EQ(".#.#..", o[0]);
	EXPECT_EQ(".###..", o[1]);
	EXPECT_EQ(".###..", o[6]);
	// "Schlie+e": a sharp s, taller than the small letters.
	const Picture sharp = print('+', 6);
	EXPECT_EQ(".##...", sharp[0]);
	EXPECT_EQ("#.#...", sharp[6]);
}

// Hebrew grows from the window's right edge: each letter's pixels lie
// within its own width from the cursor, the first one's right against the
// edge, so neighbours never overlap.
TEST_F(AgosFontTest, HebrewLettersStayWithinTheirWidths) {
	ASSERT_NE(nullptr, start(AGOS::kGameIdSimon2Talkie, -1, "hb"));
	const unsigned widths[] = { 5, 5, 4, 6, 5, 3, 4, 5, 6, 3, 5, 5, 4, 6, 5, 3, 4, 6, 5, 6, 6, 6, 5, 5, 5, 6, 5 };
	for (unsigned c = 64; c <= 90; c++) {
		// A one-column window: the letter lands in its only column.
		AGOS::WindowRecord *w = _engine->openWindow(kLeft / 8, kTop, 1, 1, 0, 0, kInk);
		ASSERT_NE(nullptr, w);
		memset(_engine->getFrontBuf() + kTop * _engine->screenWidth(), 0, 8 * _engine->screenWidth());
		_engine->windowPrintChar(w, (byte)c);
		bool inked = false;
		for (unsigned y = 0; y < 8; y++)
			for (unsigned x = 0; x < 24; x++) {
				if (_engine->frontBuffer()[(kTop + y) * _engine->screenWidth() + x + kLeft - 8] != kInk)
					continue;
				inked = true;
				EXPECT_GE(x, 16u - widths[c - 64]) << "code " << c;
				EXPECT_LT(x, 16u) << "code " << c;
			}
		EXPECT_TRUE(inked) << "code " << c;
		closeWindow(w);
	}
}

// A Hebrew backspace steps the cursor back right by the width of the
// letter it erases; the narrow backspace does nothing in Hebrew.
TEST_F(AgosFontTest, HebrewBackspacesStepBackByTheErasedLetter) {
	ASSERT_NE(nullptr, start(AGOS::kGameIdSimon2Talkie, -1, "hb"));
	struct Case {
		byte backspace, erased;
		uint16 column, offset, length;
	} cases[] = {
		{ 8, '@', 1, 3, 1 },  // alef, 5 pixels: right after the bet again
		{ 8, ';', 1, 4, 1 },  // punctuation is 6 pixels wide
		{ 1, '@', 2, 6, 2 },
	};
	for (const Case &c : cases) {
		AGOS::WindowRecord *w = _engine->openWindow(2, kTop, 4, 1, 0, 0, kInk);
		ASSERT_NE(nullptr, w);
		// Bet then alef, 5 pixels each, leftwards from the right edge.
		_engine->windowPrintChar(w, 'A');
		_engine->windowPrintChar(w, '@');
		EXPECT_EQ(2, w->textColumn);
		EXPECT_EQ(6, w->textColumnOffset);
		_engine->windowPrintChar(w, c.backspace, c.erased);
		EXPECT_EQ(c.column, w->textColumn) << (int)c.backspace << " " << c.erased;
		EXPECT_EQ(c.offset, w->textColumnOffset) << (int)c.backspace << " " << c.erased;
		EXPECT_EQ(c.length, w->textLength) << (int)c.backspace << " " << c.erased;
		closeWindow(w);
	}
}

// The pixel games: every glyph fits its advance, its rows are its own (not
// a smaller font's rows drawn twice), and letters reach below the line.
TEST_F(AgosFontTest, ThePixelFontKeepsWithinItsWidths) {
	ASSERT_NE(nullptr, start(AGOS::kGameIdFeeble, Common::kPlatformWindows, "en", 640, 480));
	for (unsigned c = 32; c < 240; c++) {
		const Picture glyph = print((byte)c, 16);
		const unsigned width = _engine->charWidth((byte)c);
		EXPECT_LE(inkColumns(glyph), std::min(width, 8u)) << "code " << c;
		bool pairs = true;
		for (unsigned y = 0; y + 1 < 12; y += 2)
			pairs = pairs && glyph[y] == glyph[y + 1];
		// Box lines and blocks are the same all the way down.
		const bool boxLine = c >= 176 && c <= 223;
		EXPECT_FALSE(pairs && !boxLine && inkColumns(glyph) > 0) << "code " << c << " has its rows in pairs";
		if (c >= 227) {
			EXPECT_EQ(0u, inkColumns(glyph)) << "code " << c << " has a width but no glyph";
		}
	}

	const Picture g = print('g', 8);
	EXPECT_NE(std::string(8, '.'), g[11]) << "g has a tail";
	const Picture dot = print('.', 8);
	EXPECT_EQ("#.......", dot[9]);
	EXPECT_EQ(1u, inkColumns(dot));
}

TEST_F(AgosFontTest, PixelTextAdvancesByEachCharactersWidth) {
	ASSERT_NE(nullptr, start(AGOS::kGameIdFeeble, Common::kPlatformWindows, "en", 640, 480));
	AGOS::WindowRecord *w = _engine->openWindow(kLeft, kTop, 100, 40, 0, 0, kInk);
	ASSERT_NE(nullptr, w);
	memset(_engine->getFrontBuf() + kTop * 640, 0, 20 * 640);
	for (byte c : std::string("Hil."))
		_engine->windowPrintChar(w, c);
	EXPECT_EQ(8 + 4 + 3 + 2, w->textColumn);
	// The l's stem stands 12 pixels on, after the H and the narrow i.
	const byte *row = _engine->frontBuffer() + (kTop + 2) * 640 + kLeft;
	EXPECT_EQ(kInk, row[12]);
	EXPECT_EQ(0, row[11]);
	EXPECT_EQ(0, row[14]);
}

} // namespace
