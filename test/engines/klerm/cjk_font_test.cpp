// The double-byte fonts: which file a release reads, where a character's
// glyph lies in it, and what a missing or short file gives; then how texts
// split into characters and draw the double-byte ones.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/endian.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

namespace {

using KlermTest::Assembler;

// A font of 16 x 16 glyphs whose first two bytes hold the glyph's own index,
// so a lookup shows which glyph it found. With a header: the ".fnt" form.
std::vector<byte> numberedFont(uint32 glyphs, bool header) {
	ByteWriter w;
	if (header)
		w.u8(0).u8(0).u8(16).u8(16);
	for (uint32 i = 0; i < glyphs; i++) {
		w.le16(i);
		for (int b = 2; b < 32; b++)
			w.u8(0);
	}
	return w.bytes();
}

struct CJKGame {
	TempGameDir dir{"klermcjk"};
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v5> e;

	CJKGame(int language, int gameId = Klerm::GID_MONKEY2) {
		Klerm::DetectorResult dr = KlermTarget::unstartedGame("monkey2", gameId, 5, 0, Common::kPlatformPC);
		resetEngineEnvironment(dir.path());
		dr.language = language;
		e.reset(new Klerm::KlermEngine_v5(&system, dr));
	}
	// The index a character's glyph has in the font, or -1 for none.
	int glyphOf(int first, int second) const {
		const byte *glyph = e->getCJKCharPtr(first + 256 * second);
		return glyph ? READ_LE_UINT16(glyph) : -1;
	}
};

TEST(KlermCJKFont, ACharacterFindsItsGlyphByTheLanguagesRule) {
	struct Case {
		int language;
		const char *file;
		uint32 glyphs;
		bool header;
		int first, second;
		int glyph;
	};
	const Case cases[] = {
	    {Common::KO_KOR, "korean.fnt", 2350, true, 0xB0, 0xA1, 0},
	    {Common::KO_KOR, "korean.fnt", 2350, true, 0xB1, 0xA1, 94},
	    // Below the first row: no glyph at all, never one before the font.
	    {Common::KO_KOR, "korean.fnt", 2350, true, 0xAF, 0xA1, -1},
	    // The FM-TOWNS ROM: kana, kanji, the bases' corrections.
	    {Common::JA_JPN, "fmt_fnt.rom", 8192, false, 0x82, 0xA0, 130},
	    {Common::JA_JPN, "fmt_fnt.rom", 8192, false, 0x88, 0x9F, 1025},
	    {Common::JA_JPN, "fmt_fnt.rom", 8192, false, 0x82, 0x40, 97},
	    {Common::JA_JPN, "fmt_fnt.rom", 8192, false, 0x82, 0x20, 0},
	    {Common::JA_JPN, "fmt_fnt.rom", 8192, false, 0x91, 0x9F, (48 + 2 * (-8 + 0x91 - 0x88) + 32) * 32 + 1},
	    {Common::JA_JPN, "fmt_fnt.rom", 8192, false, 0xE0, 0x40, (48 + 2 * -8 + 111) * 32 + 1},
	};
	for (const Case &c : cases) {
		CJKGame g(c.language);
		g.dir.writeFile(c.file, numberedFont(c.glyphs, c.header));
		g.e->loadCJKFont();
		ASSERT_TRUE(g.e->_cjkMode) << c.file;
		EXPECT_EQ(16, g.e->_cjkCharWidth);
		EXPECT_EQ(c.glyph, g.glyphOf(c.first, c.second)) << std::hex << c.first << " " << c.second;
	}
}

// The one glyph of the Chinese font stands for every character.
TEST(KlermCJKFont, TheChineseFontsOneGlyphServesEveryCharacter) {
	CJKGame g(Common::ZH_TWN, Klerm::GID_CMI);
	g.dir.writeFile("chinese.fnt", numberedFont(1, true));
	g.e->loadCJKFont();
	ASSERT_TRUE(g.e->_cjkMode);
	EXPECT_EQ(0, g.glyphOf(0xA4, 0x40));
	EXPECT_EQ(0, g.glyphOf(0xF9, 0xFE));
}

TEST(KlermCJKFont, AMissingOrShortFontFile) {
	{
		// Without its ROM a Japanese game prints the bytes as they are.
		CJKGame g(Common::JA_JPN);
		g.e->loadCJKFont();
		EXPECT_FALSE(g.e->_cjkMode);
		EXPECT_EQ(-1, g.glyphOf(0x82, 0xA0));
	}
	{
		// A font cut short gives the glyphs it holds and nothing past them.
		CJKGame g(Common::KO_KOR);
		std::vector<byte> font = numberedFont(100, true);
		font.resize(font.size() - 5);
		g.dir.writeFile("korean.fnt", font);
		g.e->loadCJKFont();
		ASSERT_TRUE(g.e->_cjkMode);
		EXPECT_EQ(98, g.glyphOf(0xB1, 0xA1 + 4));
		EXPECT_EQ(-1, g.glyphOf(0xB1, 0xA1 + 5));
		EXPECT_EQ(-1, g.glyphOf(0xB2, 0xA1));
	}
	{
		// Other languages need no font.
		CJKGame g(Common::DE_DEU);
		g.e->loadCJKFont();
		EXPECT_FALSE(g.e->_cjkMode);
	}
}

TEST(KlermCJKFont, AKoreanGameWithoutItsFontStops) {
	CJKGame g(Common::KO_KOR);
	EXPECT_EXIT(g.e->loadCJKFont(), testing::ExitedWithCode(1), "Couldn't load any font");
}

// A text byte of 128 or more starts a double-byte character once a font is
// loaded; in Japanese text the bytes that cannot start one show as a space.
TEST(KlermCJKFont, ATextSplitsIntoCharactersByTheLanguagesRule) {
	struct Case {
		int language;
		std::vector<byte> text;
		int character, length;
	};
	const Case cases[] = {
		{Common::KO_KOR, {0xB1, 0xA1, 'x'}, 0xB1 + 256 * 0xA1, 2},
		// Every high byte starts one outside Japanese text.
		{Common::KO_KOR, {0xA5, 0xB0}, 0xA5 + 256 * 0xB0, 2},
		{Common::KO_KOR, {'A', 0xB0}, 'A', 1},
		// The text's end is never taken for a second half.
		{Common::KO_KOR, {0xB1, 0}, 0xB1, 1},
		{Common::KO_KOR, {0xB1}, 0xB1, 1},
		{Common::JA_JPN, {0x82, 0xA0}, 0x82 + 256 * 0xA0, 2},
		{Common::JA_JPN, {0x84, 0x40}, 0x84 + 256 * 0x40, 2},
		{Common::JA_JPN, {0xE0, 0x40}, 0xE0 + 256 * 0x40, 2},
		{Common::JA_JPN, {0xEA, 0x40}, 0xEA + 256 * 0x40, 2},
		{Common::JA_JPN, {0x85, 0x40}, ' ', 1},
		{Common::JA_JPN, {0x87, 0x40}, ' ', 1},
		{Common::JA_JPN, {0xA0, 0x40}, ' ', 1},
		{Common::JA_JPN, {0xDF, 0x40}, ' ', 1},
		{Common::JA_JPN, {0xEB, 0x40}, ' ', 1},
		{Common::JA_JPN, {0xFF, 0x40}, ' ', 1},
	};
	for (const Case &c : cases) {
		CJKGame g(c.language);
		g.e->_cjkMode = true;
		int length = 0;
		EXPECT_EQ(c.character, g.e->textCharacterAt(c.text.data(), c.text.data() + c.text.size(), &length))
		    << std::hex << (int)c.text[0];
		EXPECT_EQ(c.length, length) << std::hex << (int)c.text[0];
		// Without a font every byte is a character of the game's charsets.
		g.e->_cjkMode = false;
		EXPECT_EQ(c.text[0], g.e->textCharacterAt(c.text.data(), c.text.data() + c.text.size(), &length));
		EXPECT_EQ(1, length);
	}
}

// 16 x 16 glyphs of bits that differ in every row of every glyph.
std::vector<byte> patternedFont(uint32 glyphs) {
	ByteWriter w;
	w.u8(0).u8(0).u8(16).u8(16);
	for (uint32 i = 0; i < glyphs; i++) {
		for (int y = 0; y < 16; y++)
			w.u8((i * 7 + y * 13) & 0xFF).u8(((i * 5 + y * 3) ^ 0x5A) & 0xFF);
	}
	return w.bytes();
}

bool patternBit(uint32 glyph, int x, int y) {
	const byte row[2] = {(byte)((glyph * 7 + y * 13) & 0xFF), (byte)(((glyph * 5 + y * 3) ^ 0x5A) & 0xFF)};
	return (row[x / 8] >> (7 - x % 8)) & 1;
}

// A double-byte glyph at (left, top) of an expected picture: its set bits
// in the ink, the pixels right of, below and below-right of them in the
// shadow where no set bit lies.
void paintDoubleByteGlyph(std::vector<byte> &picture, int pitch, uint32 glyph, int left, int top, byte ink,
                          byte shadow) {
	for (int y = 0; y <= 16; y++) {
		for (int x = 0; x <= 16; x++) {
			const auto bit = [&](int bx, int by) { return bx >= 0 && by >= 0 && bx < 16 && by < 16 && patternBit(glyph, bx, by); };
			if (bit(x, y))
				picture[(top + y) * pitch + left + x] = ink;
			else if (bit(x - 1, y) || bit(x, y - 1) || bit(x - 1, y - 1))
				picture[(top + y) * pitch + left + x] = shadow;
		}
	}
}

// A Korean release's talk line mixes the charset's glyphs and the font's:
// the pair B1 A1 is glyph 94, drawn one bit deep with a shadow and measured
// 16 pixels wide when the line is centred on its actor.
TEST(KlermCJKFont, AKoreanTalkLineDrawsItsDoubleByteCharactersFromTheFont) {
	const int kEgo = 1, kTalkColor = 200, kFrames = 100, kMainTop = 16;
	KlermTarget t;
	const KlermTest::Picture room = KlermTest::detailedPicture(320, 128, 4, 6);
	const KlermTest::Charset font = KlermTest::simpleFont("Hi");
	Assembler boot;
	boot.initCharset(1).loadRoom(1).putActorInRoom(kEgo, 1).putActor(kEgo, 160, 100);
	boot.actorTalkColor(kEgo, kTalkColor).print(kEgo, std::string("H\xB1\xA1i"));
	const size_t loop = boot.here();
	boot.breakHere().increment(kFrames).jumpTo(loop);
	KlermTest::Game game;
	KlermTest::Room r = KlermTest::pictureRoom(1, room);
	r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 319, 127)};
	game.rooms.push_back(r);
	game.scripts.push_back({1, 1, boot.code()});
	game.charsets.push_back(font);
	t.write(game);
	t.dir.writeFile("korean.fnt", patternedFont(100));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	// The release's language, which the builder's files do not carry.
	e->_language = Common::KO_KOR;
	e->loadCJKFont();
	ASSERT_TRUE(e->_cjkMode);

	// 1 + 6 + 16 + 6 pixels, centred on the actor's x; above the actor by
	// the talk offset of 80 rows.
	const int left = 160 - 29 / 2, top = 100 - 80;
	std::vector<byte> want(320 * 200, 0);
	for (int y = 0; y < 128; y++)
		for (int x = 0; x < 320; x++)
			want[(y + kMainTop) * 320 + x] = room.at(x, y);
	const auto paintCharsetGlyph = [&](char ch, int gx) {
		const KlermTest::Picture &g = font.glyphs.at((byte)ch).picture;
		for (int y = 0; y < g.height; y++)
			for (int x = 0; x < g.width; x++)
				if (g.at(x, y))
					want[(top + y) * 320 + gx + x] = (byte)kTalkColor;
	};
	paintCharsetGlyph('H', left);
	paintDoubleByteGlyph(want, 320, 94, left + 6, top, (byte)kTalkColor, 0);
	paintCharsetGlyph('i', left + 6 + 16);

	GameDriver::Result result = t.driver.play({
		t.driver.when([&] { return e->_klermVars[kFrames] >= 2; }, [&] {
			int wrong = 0;
			for (int y = kMainTop; y < kMainTop + 128; y++)
				for (int x = 0; x < 320; x++)
					wrong += t.system.screenPixel(x, y) != want[y * 320 + x];
			EXPECT_EQ(0, wrong);
			// The font's glyphs stand taller than the charset's.
			EXPECT_EQ(17, e->_charsetRenderer->getFontHeight());
			e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(result.ok()) << result.failure;
}

// Room 1 of a version-5 game with the charsets given (from 1 on) and the
// FM-TOWNS font ROM beside it, given the Japanese release's language after
// start (the builder's files do not carry it).
struct JapaneseRoom {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start(const std::vector<KlermTest::Charset> &charsets) {
		Assembler boot;
		if (!charsets.empty())
			boot.initCharset(1);
		boot.loadRoom(1).breakHere();
		KlermTest::Game game = KlermTarget::roomGame(KlermTest::pictureRoom(1, KlermTest::Picture(320, 128)), boot);
		game.charsets = charsets;
		t.write(game);
		std::vector<byte> rom = patternedFont(8192);
		rom.erase(rom.begin(), rom.begin() + 4);
		t.dir.writeFile("fmt_fnt.rom", rom);
		e = t.start();
		if (!e)
			return;
		e->runBootscript();
		e->_language = Common::JA_JPN;
		e->loadCJKFont();
	}
};

// A Japanese text line: a half-width kana byte shows as the charset's
// space, the kana pair after it as glyph 130 of the FM-TOWNS ROM, and the
// line is measured as it is drawn.
TEST(KlermCJKFont, AJapaneseTextLineShowsItsSingleHighBytesAsSpaces) {
	const byte kPaper = 0xEE, kInk = 7;
	const KlermTest::Charset font = KlermTest::simpleFont("A ");
	JapaneseRoom g;
	g.start({font});
	ASSERT_TRUE(g.e && g.e->_cjkMode) << g.t.lastError();
	Klerm::KlermEngine *e = g.e;

	Klerm::TextSlot &slot = e->_textSlots[1];
	slot.xpos = 40;
	slot.ypos = 30;
	slot.right = 319;
	slot.color = kInk;
	slot.charset = 1;
	slot.center = false;
	Klerm::VirtScreen *vs = &e->_virtScreens[Klerm::kMainVirtScreen];
	for (int y = 0; y < vs->h; y++)
		memset(vs->getPixels(0, y), kPaper, vs->w);
	const byte text[] = {'A', 0xA5, 0x82, 0xA0, 0};
	e->drawString(1, text);

	// Rows of the main screen from 30 - 16; 60 columns from x 40.
	const int left = 40, top = 14, w = 60, h = 20;
	std::vector<byte> want(w * h, kPaper);
	const auto paintCharsetGlyph = [&](char ch, int gx) {
		const KlermTest::Picture &g = font.glyphs.at((byte)ch).picture;
		for (int y = 0; y < g.height; y++)
			for (int x = 0; x < g.width; x++)
				if (g.at(x, y))
					want[y * w + gx + x] = kInk;
	};
	paintCharsetGlyph('A', 0);
	paintCharsetGlyph(' ', 6);
	paintDoubleByteGlyph(want, w, 130, 12, 0, kInk, 0);
	int wrong = 0;
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++)
			wrong += *vs->getPixels(left + x, top + y) != want[y * w + x];
	EXPECT_EQ(0, wrong);
	// The next text of the slot goes on after the glyph and its shadow.
	EXPECT_EQ(left + 12 + 16 + 1, slot.xpos);
	EXPECT_EQ(1 + 6 + 6 + 16, e->_charsetRenderer->getStringWidth(0, text));
}

// The version-3 renderer draws a double-byte character one bit deep at the
// font's size, without the shadow of the later renderer, and advances by the
// font's width; half a character measures half of it.
TEST(KlermCJKFont, TheVersionThreeRendererDrawsDoubleByteCharactersToo) {
	const byte kPaper = 0xEE, kInk = 7;
	const int kFontNumber = 2;
	JapaneseRoom g;
	g.start({});
	ASSERT_TRUE(g.e && g.e->_cjkMode) << g.t.lastError();
	Klerm::KlermEngine *e = g.e;
	KlermTest::Charset font;
	font.numChars = 128;
	font.height = 8;
	const std::vector<byte> data = KlermTest::v3CharsetResource(font);
	memcpy(e->_res->createResource(Klerm::rtCharset, kFontNumber, (uint32)data.size()), data.data(), data.size());
	Klerm::CharsetRendererV3 r(e);
	r.setCurID(kFontNumber);
	r.setColor(kInk);
	Klerm::VirtScreen *vs = &e->_virtScreens[Klerm::kMainVirtScreen];
	for (int y = 0; y < vs->h; y++)
		memset(vs->getPixels(0, y), kPaper, vs->w);
	r._left = 40;
	r._top = 16 + 20;
	r._right = 319;
	r._firstChar = true;
	r.printChar(0x82 + 256 * 0xA0, true);
	int wrong = 0;
	for (int y = 0; y < 18; y++)
		for (int x = 0; x < 18; x++) {
			const bool set = x < 16 && y < 16 && patternBit(130, x, y);
			wrong += *vs->getPixels(40 + x, 20 + y) != (set ? kInk : kPaper);
		}
	EXPECT_EQ(0, wrong);
	EXPECT_EQ(56, r._left);
	EXPECT_EQ(8, r.getCharWidth(0x82));
	EXPECT_EQ(17, r.getFontHeight());
}

// The classic renderer moves the cursor by the font's width for every
// double-byte character, as the line was measured, also for one whose
// glyph lies past those the font file holds (it shows nothing).
TEST(KlermCJKFont, AClassicDoubleByteCharacterTakesTheFontsWidthWhetherOrNotTheFontHoldsItsGlyph) {
	const struct Case {
		const char *what;
		int first, second;
	} cases[] = {{"glyph 94, in the font", 0xB1, 0xA1}, {"glyph 470, past the font's 100", 0xB5, 0xA1}};
	for (const Case &c : cases) {
		JapaneseRoom g;
		g.start({KlermTest::simpleFont("A")});
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::KlermEngine *e = g.e;
		g.t.dir.writeFile("korean.fnt", patternedFont(100));
		e->_language = Common::KO_KOR;
		e->loadCJKFont();
		ASSERT_TRUE(e->_cjkMode);
		Klerm::CharsetRenderer *r = e->_charsetRenderer;
		r->setCurID(1);
		r->setColor(7);
		r->_left = 40;
		r->_top = 16 + 20;
		r->_right = 319;
		r->_firstChar = true;
		const int chr = c.first + 256 * c.second;
		const byte text[] = {(byte)c.first, (byte)c.second, 0};
		ASSERT_EQ(1 + 16, r->getStringWidth(0, text)) << c.what;
		r->printChar(chr, true);
		EXPECT_EQ(40 + 16, r->_left) << c.what;
	}
}

} // End of anonymous namespace
