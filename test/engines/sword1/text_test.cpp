#include <gtest/gtest.h>

#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/text.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint8 kPen = 7;

// A font of codes 32 to 65: the space is 9 wide (a join of 3), every other
// character 6 wide with a border column on each side of its letter pixels.
Bytes fontBytes(int height) {
	std::vector<Frame> frames;
	for (int code = 32; code <= 65; code++) {
		Frame f;
		f.width = code == 32 ? 9 : 6;
		f.height = height;
		for (int y = 0; y < height; y++)
			for (int x = 0; x < f.width; x++)
				f.pixels.push_back(code == 32 ? 0 : (x == 0 || x == f.width - 1) ? BORDER_COL : LETTER_COL);
		frames.push_back(f);
	}
	return frameSetBytes(frames, false);
}

class Sword1TextTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		ClusterSet set;
		addResidentSections(set);
		// Three free text objects.
		set.resource(0x02000000) = compactSectionBytes({ { 7 }, { 7 }, { 7 } }, false);
		set.resource(GAME_FONT_ID) = fontBytes(4);
		set.resource(CZECH_FONT_ID) = fontBytes(5);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_text.reset(new Text(_objects.get(), _res.get(), false));
	}
	void TearDown() override {
		_text.reset();
		_objects.reset();
		_res.reset();
	}

	struct Sprite {
		int width = 0, height = 0;
		std::vector<byte> pixels;
		byte at(int x, int y) const { return pixels[y * width + x]; }
	};
	Sprite build(const char *text, int maxWidth) {
		_text->buildTextSprite(0, (const uint8 *)text, (uint16)maxWidth, kPen);
		FrameHeader *f = _text->spriteOf(0);
		Sprite s;
		s.width = _res->frameWidth(f);
		s.height = _res->frameHeight(f);
		const byte *p = (const byte *)f + FRAME_HEADER_SIZE;
		s.pixels.assign(p, p + s.width * s.height);
		EXPECT_EQ(0, memcmp(f->runTimeComp, "Nu  ", 4));
		_text->freeTextSprite(0);
		return s;
	}

	TempGameDir _game{ "sword1" };
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Text> _text;
};

} // End of anonymous namespace

TEST_F(Sword1TextTest, LinesAreBrokenAtBlanksAndCentred) {
	struct Case {
		const char *name;
		const char *text;
		int maxWidth;
		int width, height;
	} cases[] = {
		{ "two characters overlap by 3", "AA", 100, 9, 4 },
		{ "a word joins with the join width", "AA AA", 21, 21, 4 },
		{ "one pixel short: two lines", "AA AA", 20, 9, 8 },
		{ "a word wider than the line is never split", "AAAA", 5, 15, 4 },
		{ "a shorter line is centred", "AAAA A", 10, 15, 8 },
		{ "a blank after a blank is an empty word 3 wide", "AA  AA", 100, 27, 4 },
		{ "the empty word breaks like any other", "AA  AA", 14, 9, 12 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const Sprite s = build(c.text, c.maxWidth);
		EXPECT_EQ(c.width, s.width);
		EXPECT_EQ(c.height, s.height);
	}
	// "AAAA A": the second line's A (6 wide) starts at (15 - 6) / 2 = 4.
	const Sprite s = build("AAAA A", 10);
	EXPECT_EQ(0, s.at(3, 5));
	EXPECT_EQ(BORDER_COL, s.at(4, 5));
	EXPECT_EQ(kPen, s.at(5, 5));
}

TEST_F(Sword1TextTest, ABorderNeverCoversTheLetterBeforeIt) {
	const Sprite s = build("AA", 100);
	const std::vector<byte> row(s.pixels.begin(), s.pixels.begin() + s.width);
	// The second A's border lands on the first A's letter at x 3 and 4.
	EXPECT_EQ((std::vector<byte>{ BORDER_COL, kPen, kPen, kPen, kPen, kPen, kPen, kPen, BORDER_COL }), row);
}

TEST_F(Sword1TextTest, TextObjectsTakeTheFreeSlotsAndAFourthIsFatal) {
	EXPECT_EQ(0x950000u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_EQ(0x950001u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_EQ(ST_FRONT_LAYER, _objects->fetchObject(0x950001)->status);
	EXPECT_NE(nullptr, _text->spriteOf(1));
	_text->freeTextSprite(0);
	_objects->fetchObject(0x950000)->status = 0;
	// Freeing an empty slot changes nothing.
	_text->freeTextSprite(0);
	EXPECT_EQ(1, _text->spriteCount());
	EXPECT_EQ(0x950000u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_EQ(0x950002u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_DEATH(_text->lowTextManager((const uint8 *)"A", 100, kPen), "MAX_TEXT_OBS exceeded!");
	EXPECT_DEATH(_text->spriteOf(3), "textTarget < MAX_TEXT_OBS");
}

TEST_F(Sword1TextTest, ASpriteBuiltStraightIntoItsSlotCountsLikeATextObjects) {
	// The cut-scenes' subtitles use slot 2 without a text object; each one
	// shown and taken down leaves the count as it was.
	for (int subtitle = 0; subtitle < 3; subtitle++) {
		_text->buildTextSprite(2, (const uint8 *)"A", 600, kPen);
		EXPECT_EQ(1, _text->spriteCount()) << subtitle;
		_text->freeTextSprite(2);
		EXPECT_EQ(0, _text->spriteCount()) << subtitle;
	}
	EXPECT_EQ(0x950000u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_EQ(0x950001u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_EQ(0x950002u, _text->lowTextManager((const uint8 *)"A", 100, kPen));
	EXPECT_EQ(3, _text->spriteCount());
	EXPECT_DEATH(_text->lowTextManager((const uint8 *)"A", 100, kPen), "MAX_TEXT_OBS exceeded!");
}

TEST_F(Sword1TextTest, DamagedTextAndFontsAreSafe) {
	// Characters past the font draw nothing, with a warning for each the
	// first time it is drawn only.
	testing::internal::CaptureStderr();
	const Sprite s = build("A\x7f" "A", 100);
	build("\x7f\x7e\x7f", 100);
	build("A\x7e\x7f", 100);
	const std::string warnings = testing::internal::GetCapturedStderr();
	struct Case {
		const char *warning;
		int times;
	} cases[] = { { "the font has no character 127", 1 }, { "the font has no character 126", 1 } };
	for (const Case &c : cases) {
		int times = 0;
		for (size_t at = warnings.find(c.warning); at != std::string::npos; at = warnings.find(c.warning, at + 1))
			times++;
		EXPECT_EQ(c.times, times) << c.warning << " in " << warnings;
	}
	// Two A's and a character of width 0 between them: 3 + (0 - 3) + 3 + 3.
	EXPECT_EQ(6, s.width);
	// More than thirty lines are fatal.
	std::string many;
	for (int i = 0; i < 31; i++)
		many += "A ";
	EXPECT_DEATH(build(many.c_str(), 1), "lineNo < MAX_LINES");
	// The Czech font is the other resource.
	Text czech(_objects.get(), _res.get(), true);
	czech.buildTextSprite(0, (const uint8 *)"A", 100, kPen);
	EXPECT_EQ(5, _res->frameHeight(czech.spriteOf(0)));
}

// A failed assertion of the text sprites names its condition, the source
// file and the line, as every assertion of the system does.
TEST_F(Sword1TextTest, FailedAssertionsNameTheirConditionFileAndLine) {
	std::string many;
	for (int i = 0; i < 31; i++)
		many += "A ";
	_text->buildTextSprite(1, (const uint8 *)"A", 100, kPen);
	const struct {
		const char *name;
		std::function<void()> call;
		const char *condition;
	} cases[] = {
		{ "a slot in use", [&] { _text->buildTextSprite(1, (const uint8 *)"A", 100, kPen); }, "!_textBlocks\\[slot\\]" },
		{ "the sprite of slot 3", [&] { _text->spriteOf(3); }, "textTarget < MAX_TEXT_OBS" },
		{ "freeing slot 3", [&] { _text->freeTextSprite(3); }, "id < MAX_TEXT_OBS" },
		{ "thirty-one lines", [&] { _text->buildTextSprite(0, (const uint8 *)many.c_str(), 1, kPen); }, "lineNo < MAX_LINES" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string pattern =
		    std::string("Assertion failed ") + c.condition + " \\(engines/sword1/text[^,)]*, [0-9]+\\)";
		EXPECT_DEATH(c.call(), pattern);
	}
}

TEST_F(Sword1TextTest, ATallTextWhoseSizeFitsItsHeaderIsBuilt) {
	// Glyphs 200 pixels square: thirty one-letter lines make a sprite of
	// 200 x 6000, more than a million pixels, yet both sizes fit the
	// sprite's 16-bit fields and its pixels are counted in 32 bits.
	std::vector<Frame> big(34);
	for (Frame &f : big) {
		f.width = f.height = 1;
		f.pixels = Bytes(1, LETTER_COL);
	}
	big[0].width = 9;
	big[0].height = 200;
	big[0].pixels = Bytes(9 * 200, 0);
	big[33].width = big[33].height = 200;
	big[33].pixels = Bytes(200 * 200, LETTER_COL);
	ClusterSet set;
	set.resource(GAME_FONT_ID) = frameSetBytes(big, false);
	writeClusters(_game, set);
	std::string text = "A";
	for (int i = 1; i < 30; i++)
		text += " A";
	// Built in a child: a refusal ends the program.
	EXPECT_EXIT({
		ResMan res("swordres.rif", false);
		Text bigText(_objects.get(), &res, false);
		bigText.buildTextSprite(0, (const uint8 *)text.c_str(), 1, kPen);
		FrameHeader *f = bigText.spriteOf(0);
		const byte *pixels = (const byte *)f + FRAME_HEADER_SIZE;
		const bool right = res.frameWidth(f) == 200 && res.frameHeight(f) == 6000 && pixels[0] == kPen &&
		                   pixels[200 * 6000 - 1] == kPen;
		fprintf(stderr, "sprite %dx%d\n", res.frameWidth(f), res.frameHeight(f));
		exit(right ? 0 : 1);
	}, ::testing::ExitedWithCode(0), "sprite 200x6000");
}

TEST_F(Sword1TextTest, ASpriteTooLargeToCountItsPixelsIsFatal) {
	// Glyphs that make a sprite too large to count its pixels: a
	// space 0 wide and 65535 tall sets the lines' height, an A 32769 wide.
	std::vector<Frame> huge(34);
	for (Frame &f : huge) {
		f.width = f.height = 1;
		f.pixels = Bytes(1, LETTER_COL);
	}
	huge[0].width = 0;
	huge[0].height = 65535;
	huge[0].pixels.clear();
	huge[33].width = 32769;
	huge[33].pixels = Bytes(32769, LETTER_COL);
	ClusterSet set;
	set.resource(GAME_FONT_ID) = frameSetBytes(huge, false);
	writeClusters(_game, set);
	{
		ResMan res("swordres.rif", false);
		Text hugeText(_objects.get(), &res, false);
		EXPECT_DEATH(hugeText.buildTextSprite(0, (const uint8 *)"A A", 1, kPen),
		             "Text: a text sprite of 32769x131070 pixels is too large");
	}
}
