// Talk texts of the first game: where they break into lines, where their
// boxes stand, and how their background comes back; measured as printed,
// in the talk font with its narrower spacing.

#include <gtest/gtest.h>

#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/text.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"

#include <string.h>
#include <string>

namespace {

// Every character 10 wide in its table (and no glyph drawn): 8 pixels
// apart as talk text.
struct TalkTextTest : public ::testing::Test {
	void SetUp() override {
		FntWriter font;
		font.defaultWidth = 10;
		font.glyphs.clear();
		rig.game.writeFile("FONTS.PAK", PakWriter().add("8FAT.FNT", font.bytes()).bytes());
		engine = &rig.started();
		engine->screen()->loadFont(1, "8FAT.FNT");
		// Another font current: the talk font is chosen for the layout.
		engine->screen()->setFont(0);
		text = engine->text();
	}
	std::string broken(const char *s) { return text->preprocessString(s); }
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::TextDisplayer *text = nullptr;
};

TEST_F(TalkTextTest, TextsBreakWhereTheirPrintedWidthSays) {
	struct Case {
		const char *what, *in, *out;
	};
	const Case cases[] = {
		// 22 characters, 176 pixels.
		{ "one line", "AAAAAAAAAA AAAAAAAAAAA", "AAAAAAAAAA AAAAAAAAAAA" },
		// 200 pixels: the first 100 pass at character 13, the space
		// before it does not count.
		{ "two lines", "AAAAAAAAAA AAAAAAAAAA AAA", "AAAAAAAAAA AAAAAAAAAA\rAAA" },
		// 376 pixels: a third of it passes at character 16, the rest is
		// measured from the break on.
		{ "three lines", "AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA AAAAA",
		  "AAAAA AAAAA AAAAA\rAAAAA AAAAA AAAAA\rAAAAA AAAAA" },
		{ "broken already", "AAA\rAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", "AAA\rAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA" },
		{ "no space to break at", "AAAAAAAAAAAAAAAAAAAAAAAAA", "AAAAAAAAAAAAAAAAAAAAAAAAA" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.out, broken(c.in)) << c.what;
	EXPECT_EQ(0, engine->screen()->_charWidth) << "the spacing comes back";

	EXPECT_EQ(3, text->buildMessageSubstrings(text->preprocessString(cases[2].in)));
	EXPECT_EQ(17 * 8, text->getWidestLineWidth(3));
	EXPECT_EQ(13, text->getCharLength("AAAAAAAAAAAAAAAAAAAA", 100));
	EXPECT_EQ(0, text->getCharLength("", 100));
	EXPECT_EQ(0, text->getCharLength("AAA", -1));
}

TEST_F(TalkTextTest, BoxesKeepInsideTheRoomAndLinesAreCentred) {
	struct Case {
		int width, centre, left;
	};
	for (const Case &c : { Case{ 40, 300, 267 }, Case{ 40, 10, 12 }, Case{ 40, 160, 140 }, Case{ 40, 287, 267 }, Case{ 40, 286, 266 }, Case{ 40, 31, 12 }, Case{ 40, 32, 12 }, Case{ 40, 33, 13 } }) {
		int x1 = -1, x2 = -1;
		text->calcWidestLineBounds(x1, x2, c.width, c.centre);
		EXPECT_EQ(c.left, x1) << c.centre;
		EXPECT_EQ(c.left + c.width + 1, x2) << c.centre;
	}
	// Five characters are 40 pixels of a 296-pixel band.
	EXPECT_EQ(12 + (296 - 40) / 2, text->getCenterStringX("AAAAA", 12, 307));
}

TEST_F(TalkTextTest, TheBackgroundUnderATalkTextComesBackOnce) {
	Kyra::Screen &screen = *engine->screen();
	memset(screen.getPagePtr(0), 5, 64000);
	memset(screen.getPagePtr(2), 0, 64000);
	text->printTalkTextMessage("AAAAA", 160, 60, 15, 0, 2);
	ASSERT_TRUE(text->talkBackgroundSaved());
	EXPECT_EQ(50, text->_textTop);
	EXPECT_EQ(10, text->_textHeight);
	// The box is 42 wide from x 140; its rows were kept from row 136 down.
	EXPECT_EQ(5, screen.getPagePixel(2, 140, 136));
	EXPECT_EQ(5, screen.getPagePixel(2, 181, 145));
	EXPECT_EQ(0, screen.getPagePixel(2, 182, 136));

	screen.getPagePtr(2)[136 * 320 + 150] = 9;
	text->restoreTalkTextMessageBkgd(2, 0);
	EXPECT_EQ(9, screen.getPagePixel(0, 150, 50));
	EXPECT_FALSE(text->talkBackgroundSaved());
	screen.getPagePtr(2)[136 * 320 + 150] = 7;
	text->restoreTalkTextMessageBkgd(2, 0);
	EXPECT_EQ(9, screen.getPagePixel(0, 150, 50)) << "the second restore copies nothing";
}

// Talk text is measured and printed with the narrower spacing; afterwards
// the spacing is the plain one again, whatever it was before, and the
// font is the one that was current.
TEST_F(TalkTextTest, MeasuringAndPrintingLeaveThePlainSpacingAndTheFont) {
	Kyra::Screen &screen = *engine->screen();
	for (int before : { -1, 0, 3 }) {
		screen._charWidth = before;
		text->getCenterStringX("AAAAA", 12, 307);
		EXPECT_EQ(0, screen._charWidth) << "after measuring, spacing was " << before;
		screen._charWidth = before;
		text->printText("AAAAA", 20, 20, 15, 12, 0);
		EXPECT_EQ(0, screen._charWidth) << "after printing, spacing was " << before;
		EXPECT_EQ(0, screen.setFont(0)) << "the font that was current";
	}
}

typedef TalkTextTest TalkTextDeathTest;

TEST_F(TalkTextDeathTest, TextsOfMoreThan298CharactersOrThreeLinesStop) {
	const std::string longest(298, 'A');
	EXPECT_EQ(longest, broken(longest.c_str()));
	EXPECT_DEATH(broken(std::string(299, 'A').c_str()), "strlen\\(str\\) < sizeof\\(_talkBuffer\\) - 1");
	EXPECT_DEATH(text->buildMessageSubstrings("A\rA\rA\rA"), "currentLine < TALK_SUBSTRING_NUM");
	EXPECT_EQ(3, text->buildMessageSubstrings("A\rA\rA"));
	EXPECT_EQ(1, text->buildMessageSubstrings(std::string(100, 'A').c_str()));
	EXPECT_EQ(78u, strlen(text->line(0))) << "a line keeps 78 characters";
}

// Both stops name their condition and where it was checked, as every other
// assertion of the game does: "(file, line)" after the condition.
TEST_F(TalkTextDeathTest, TextStopsNameTheirSourceAndLine) {
	EXPECT_DEATH(broken(std::string(299, 'A').c_str()),
	             "Assertion failed strlen\\(str\\) < sizeof\\(_talkBuffer\\) - 1 \\(engines/kyra/text, [0-9]+\\)");
	EXPECT_DEATH(text->buildMessageSubstrings("A\rA\rA\rA"),
	             "Assertion failed currentLine < TALK_SUBSTRING_NUM \\(engines/kyra/text, [0-9]+\\)");
}

} // End of anonymous namespace
