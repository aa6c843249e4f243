// The double-byte fonts: which file a release reads, where a character's
// glyph lies in it, and what a missing or short file gives.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/endian.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

namespace {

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

} // End of anonymous namespace
