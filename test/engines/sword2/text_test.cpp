// Text sprites from bitmap fonts: line splitting, recolouring, text blocs
// and their placement, the fonts of the game's language and text lines.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/header.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

#include <stdlib.h>

#include <string>

using namespace Sword2Fixture;
using Sword2::TextMaker;

namespace {

const uint32 kFont = 500;

struct Sprite {
	uint16 width = 0, height = 0;
	Bytes pixels;
};

class Sword2TextTest : public ::testing::Test {
protected:
	void SetUp() override {
		_rig.files.game.resource(kFont) = fontResource(builderGlyphs());
		_rig.files.game.resource(Sword2::CONSOLE_FONT_ID) = fontResource(builderGlyphs());
		_rig.files.game.resource(Sword2::ENGLISH_SPEECH_FONT_ID) = fontResource(builderGlyphs());
		ASSERT_NE(nullptr, _rig.start());
		_text = _rig.engine->_textRenderer;
	}

	Sprite make(const char *sentence, uint16 maxWidth, uint8 pen = 1, uint32 font = kFont) {
		byte *p = _text->makeTextSprite((const byte *)sentence, maxWidth, pen, font, 9);
		Sprite s;
		s.width = READ_LE_UINT16(p + 4);
		s.height = READ_LE_UINT16(p + 6);
		s.pixels.assign(p + 8, p + 8 + s.width * s.height);
		free(p);
		return s;
	}

	// The builder's glyph width of a character.
	static int width(char c) { return 2 + c % 3; }

	Rig _rig;
	TextMaker *_text = nullptr;
};

} // End of anonymous namespace

TEST_F(Sword2TextTest, SentencesSplitAtSpacesIntoCentredLines) {
	struct Case {
		const char *sentence;
		uint16 maxWidth;
		int width, lines;
	} cases[] = {
		// "ab" is 3 + 4 = 7 wide, "cd" 2 + 3 = 5, a space 4.
		{ "ab cd", 100, 7 + 4 + 5, 1 },
		{ "ab cd", 10, 7, 2 },
		// A word wider than the limit stays whole on its own line.
		{ "abcdefgh ab", 6, width('a') + width('b') + width('c') + width('d') + width('e') + width('f') + width('g') + width('h'), 2 },
		// Two spaces make an empty word between the two.
		{ "ab  cd", 100, 7 + 4 + 0 + 4 + 5, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sentence);
		const Sprite s = make(c.sentence, c.maxWidth);
		EXPECT_EQ(c.width, s.width);
		EXPECT_EQ(5 * c.lines, s.height);
	}
}

TEST_F(Sword2TextTest, PenAndBorderRecolourTheGlyphs) {
	const Sprite s = make("ab", 100, 17);
	// 'a' is 3 wide: border round a letter column.
	EXPECT_EQ(9, s.pixels[0]);
	EXPECT_EQ(17, s.pixels[1 * s.width + 1]);
	EXPECT_EQ(9, s.pixels[4 * s.width + 2]);
	// Pen 0 copies the glyph as it is.
	const Sprite raw = make("a", 100, 0);
	EXPECT_EQ(200, raw.pixels[0]);
	EXPECT_EQ(193, raw.pixels[1 * raw.width + 1]);
	// A control character prints as '@'; a code past the font as a space.
	EXPECT_EQ(width('@'), make("\x01", 100).width);
	EXPECT_EQ(width(' '), make("\xf0", 100).width);
}

TEST_F(Sword2TextTest, TheConsoleFontsEmptyWordsTakeNoRoom) {
	// Its character gap is 1: a word is its glyphs plus one between each,
	// and an empty word is 0 wide, not 65535.
	const Sprite s = make("a  a", 400, 1, Sword2::CONSOLE_FONT_ID);
	const int join = width(' ') + 2;
	EXPECT_EQ(width('a') + join + 0 + join + width('a'), s.width);
}

TEST_F(Sword2TextTest, TheSpeechFontOverlapsGlyphsAndLines) {
	// Glyphs overlap by 3 pixels: "ba" is 4 + 3 - 3 wide, 'a' starting on
	// 'b''s second column.
	const Sprite s = make("ba", 400, 1, Sword2::ENGLISH_SPEECH_FONT_ID);
	EXPECT_EQ(4, s.width);
	EXPECT_EQ(5, s.height);
	// The border of 'a' never covers a letter pixel of 'b'.
	EXPECT_EQ(1, s.pixels[1 * s.width + 1]);
	EXPECT_EQ(1, s.pixels[1 * s.width + 2]);
	EXPECT_EQ(9, s.pixels[1 * s.width + 3]);
	EXPECT_EQ(9, s.pixels[0 * s.width + 1]);
	// Lines overlap by 6 rows.
	EXPECT_EQ(2 * 5 - 6, make("ba ba", 4, 1, Sword2::ENGLISH_SPEECH_FONT_ID).height);
}

TEST_F(Sword2TextTest, BlocsAreKeptInsideTheView) {
	struct Case {
		int16 x, y;
		uint8 justification;
		int16 expectX, expectY;
	} cases[] = {
		{ -5, -5, Sword2::NO_JUSTIFICATION, -5, -5 },
		{ -5, -5, Sword2::POSITION_AT_LEFT_OF_TOP, 12, 12 },
		{ 100, 100, Sword2::POSITION_AT_CENTRE_OF_BASE, 100 - 3, 95 },
		{ 100, 100, Sword2::POSITION_AT_RIGHT_OF_TOP, 93, 100 },
		{ 100, 100, Sword2::POSITION_AT_RIGHT_OF_CENTRE, 93, 98 },
		{ 700, 500, Sword2::POSITION_AT_LEFT_OF_BASE, 628 - 7, 388 - 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.justification);
		const uint32 n = _text->addTextBloc((const byte *)"ab", c.x, c.y, 100, 1, 0x0021, kFont, c.justification);
		const Sword2::TextBloc &b = _text->bloc(n - 1);
		EXPECT_EQ(c.expectX, b.x);
		EXPECT_EQ(c.expectY, b.y);
		EXPECT_EQ(0x0061, b.type);
		_text->releaseTextBloc(n);
	}
}

TEST_F(Sword2TextTest, BlocsAreDrawnEveryFrame) {
	const uint32 n = _text->addTextBloc((const byte *)"a", 20, 30, 100, 77, 0x0021, kFont, 0);
	EXPECT_EQ(1u, n);
	_text->printTextBlocs();
	EXPECT_EQ(77, _rig.engine->_screen->getScreen()[(30 + 40 + 1) * 640 + 21]);
}

TEST(Sword2TextDeathTest, The57thBlocIsFatal) {
	EXPECT_DEATH({
		Rig rig;
		rig.files.game.resource(kFont) = fontResource(builderGlyphs());
		rig.start();
		for (int i = 0; i < 57; i++)
			rig.engine->_textRenderer->addTextBloc((const byte *)"a", 0, 0, 100, 1, 0, kFont, 0);
	}, "Assertion failed i < MAX_text_blocs");
}

// Each word wider than the line stands alone on its own; a sentence has
// at most 30 lines.
TEST(Sword2TextDeathTest, AThirtyFirstLineIsFatal) {
	auto words = [](int n) {
		std::string sentence;
		for (int i = 0; i < n; i++)
			sentence += i ? " ab" : "ab";
		return sentence;
	};
	{
		Rig rig;
		rig.files.game.resource(kFont) = fontResource(builderGlyphs());
		ASSERT_NE(nullptr, rig.start());
		byte *sprite = rig.engine->_textRenderer->makeTextSprite((const byte *)words(30).c_str(), 1, 1, kFont, 9);
		EXPECT_EQ(rig.engine->_textRenderer->glyphHeight(kFont) * 30, READ_LE_UINT16(sprite + 6));
		free(sprite);
	}
	EXPECT_DEATH({
		Rig rig;
		rig.files.game.resource(kFont) = fontResource(builderGlyphs());
		rig.start();
		free(rig.engine->_textRenderer->makeTextSprite((const byte *)words(31).c_str(), 1, 1, kFont, 9));
	}, "Assertion failed lineNo < MAX_LINES");
}

TEST(Sword2TextDeathTest, AFontMakingATextSpriteFarLargerThanTheScreenIsFatal) {
	// Glyphs 200 tall, the A 200 wide: thirty lines of five A's make a
	// sprite of 1000 x 6000 pixels.
	std::vector<Picture> glyphs;
	for (int code = 32; code <= 126; code++)
		glyphs.push_back(Picture(code == 'A' ? 200 : 1, 200, code == ' ' ? 0 : 193));
	std::string sentence;
	for (int i = 0; i < 30; i++)
		sentence += i ? " AAAAA" : "AAAAA";
	EXPECT_DEATH({
		Rig rig;
		rig.files.game.resource(kFont) = fontResource(glyphs);
		rig.start();
		free(rig.engine->_textRenderer->makeTextSprite((const byte *)sentence.c_str(), 10, 1, kFont, 9));
	}, "Font 500 makes a text sprite of 1000x6000 pixels, too large");
}

TEST(Sword2TextLanguage, TheWordForSaveChoosesTheFonts) {
	struct Case {
		const char *word;
		const char *gameid;
		uint32 speech, panel;
		const char *caption;
	} cases[] = {
		{ "save", "sword2", 341, 2005, "Broken Sword II" },
		{ "tallenna", "sword2", 956, 959, "Broken Sword II" },
		{ "zapisz", "sword2demo", 955, 3686, "Broken Sword II (demo)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.word);
		Rig rig;
		rig.files.languageWord = c.word;
		ASSERT_NE(nullptr, rig.start(c.gameid));
		EXPECT_EQ(c.speech, rig.engine->_textRenderer->_speechFont);
		EXPECT_EQ(c.panel, rig.engine->_textRenderer->_panelFont);
		EXPECT_EQ(c.caption, sword2System().windowCaption());
	}
}

TEST(Sword2TextLanguage, AMissingLineSaysSo) {
	Rig rig;
	ASSERT_NE(nullptr, rig.start());
	Sword2::ResourceManager *res = rig.engine->_resman;
	Sword2::ResourceData texts = { res->openResource(kGameTexts), res->fetchLen(kGameTexts), kGameTexts };
	const byte *line = rig.engine->textLineOf(texts, 452);
	EXPECT_EQ(0, line[0]);
	EXPECT_EQ(0, line[1]);
	EXPECT_STREQ("Missing line 452 of text (only 0..451)", (const char *)line + 2);
	EXPECT_STREQ("Broken Sword II", (const char *)rig.engine->textLineOf(texts, 54) + 2);
	EXPECT_EQ(54, READ_LE_UINT16(rig.engine->textLineOf(texts, 54)));
	EXPECT_TRUE(Sword2::textLineExists(texts, 451));
	EXPECT_FALSE(Sword2::textLineExists(texts, 452));
	// A resource too short for its line count has no lines.
	const Sword2::ResourceData bare = { texts.data, Sword2::RESOURCE_HEADER_SIZE + 3, kGameTexts };
	EXPECT_FALSE(Sword2::textLineExists(bare, 0));
	res->releaseResource(kGameTexts);
	EXPECT_FALSE(TextMaker::speechWanted(528));
	EXPECT_TRUE(TextMaker::speechWanted(529));
}
