// Movie texts: the ".trs" files' numbered texts (continued lines, ends,
// the encoded form, too many), the movie font's line breaks, wrapping and
// centring, and TEXT and TRES chunks of an "ft" movie drawn with its font,
// subtitles shown or hidden by the setting.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/smush_font.h"
#include "engines/klerm/smush/smush_player.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/byte_writer.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Klerm::StringResource;
using KlermTest::StackAssembler;

std::unique_ptr<StringResource> parse(const std::string &text) {
	std::unique_ptr<StringResource> sr(new StringResource());
	sr->init(text.c_str(), (int32)text.size());
	return sr;
}

TEST(KlermSmushTexts, TextFilesGiveTheirNumberedTexts) {
	struct Case {
		const char *what;
		std::string file;
		int id;
		const char *text;
	} cases[] = {
	    {"a continued line joins with a blank", "#title 123\r\nfirst\r\n//second\r\n\r\n", 123, "first second"},
	    {"the next definition ends a text", "#a 1\r\nline one\r\n#b 2\r\nline two\r\n\r\n", 1, "line one"},
	    {"and is found after it", "#a 1\r\nline one\r\n#b 2\r\nline two\r\n\r\n", 2, "line two"},
	    {"two lines stay two", "#7\r\nup\r\ndown\r\n\r\n", 7, "up\r\ndown"},
	    {"the last text ends two bytes before the file", "#id 9\r\nat the end\r\n", 9, "at the end"},
	    {"the id is the line's last number", "#45 text 46 \r\nx y\r\n\r\n", 46, "x y"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.text, parse(c.file)->get(c.id)) << c.what;

	std::unique_ptr<StringResource> sr = parse("#1\r\none\r\n\r\n");
	EXPECT_STREQ("unknown string", sr->get(5));
	EXPECT_STREQ("one", sr->get(1));

	std::string many;
	for (int i = 0; i < 205; i++)
		many += "#" + std::to_string(i) + "\r\nt" + std::to_string(i) + "\r\n\r\n";
	sr = parse(many);
	EXPECT_EQ(200, sr->count());
	EXPECT_STREQ("t199", sr->get(199));
	// Damaged definitions end the file's texts without harm.
	EXPECT_EQ(1, parse("#1\r\nok\r\n\r\n#no number\r\nx\r\n\r\n")->count());
	EXPECT_EQ(0, parse("#3")->count());
}

TEST(KlermSmushTexts, TheEncodedFormIsReadWhereAskedFor) {
	StackGame g("dig", 7);
	std::string plain = "#5\r\nsecret\r\n\r\n";
	std::vector<byte> encoded = {'E', 'T', 'R', 'S'};
	encoded.resize(16, 0);
	for (char ch : plain)
		encoded.push_back((byte)ch ^ 0xCC);
	g.t.dir.writeFile("digtxt.trs", encoded);
	g.boot(StackAssembler().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	std::unique_ptr<StringResource> sr(Klerm::loadTextResource(g.e, "digtxt.trs", true));
	ASSERT_TRUE(sr);
	EXPECT_STREQ("secret", sr->get(5));
	EXPECT_EQ(nullptr, Klerm::loadTextResource(g.e, "none.trs", false));
}

// A font whose glyphs are blocks of their character's width: ' ' 5 wide,
// 'a' 50, 'b' 10, 'c' 150, all 8 high and drawn in colour 200.
std::vector<byte> blockFont() {
	KlermTest::NutFont font;
	font.glyphs.resize(128);
	for (int c = 0; c < 128; c++) {
		const int w = c == ' ' ? 5 : c == 'a' ? 50 : c == 'b' ? 10 : c == 'c' ? 150 : 4;
		KlermTest::Picture p(w, 8);
		for (byte &px : p.pixels)
			px = c == ' ' ? 0 : 200;
		font.glyphs[c] = {1, p};
	}
	return KlermTest::nutFont(font);
}

struct FontBench {
	StackGame g{"ft", 7};
	std::unique_ptr<Klerm::SmushFont> font;
	std::vector<byte> screen = std::vector<byte>(320 * 200, 0);
	FontBench() {
		g.t.dir.writeFile("klermfnt.nut", blockFont());
		g.boot(StackAssembler().stopObjectCode());
		if (g.e)
			font.reset(new Klerm::SmushFont(g.e, "klermfnt.nut", true, false));
	}
	// The first and last column of row y that hold ink, or -1.
	std::pair<int, int> inkOf(int y) const {
		int first = -1, last = -1;
		for (int x = 0; x < 320; x++)
			if (screen[y * 320 + x] == 200) {
				if (first < 0)
					first = x;
				last = x;
			}
		return {first, last};
	}
};

TEST(KlermSmushTexts, TheFontWrapsCentresAndStaysInsideItsBuffer) {
	FontBench b;
	ASSERT_TRUE(b.font);
	// 5 + 50 + 50 is not below 100: two lines.
	b.font->drawStringWrap("aa", b.screen.data(), 320, 200, 0, 20, 0, 100, false);
	b.font->drawStringWrap("a a", b.screen.data(), 320, 200, 0, 40, 0, 100, false);
	EXPECT_EQ(std::make_pair(0, 99), b.inkOf(20)) << "one word of two glyphs";
	EXPECT_EQ(std::make_pair(0, 49), b.inkOf(40));
	EXPECT_EQ(std::make_pair(0, 49), b.inkOf(48)) << "the second word on the next line";
	// Centred between 10 and 300 with a 300-wide line: at 150 - 150.
	std::fill(b.screen.begin(), b.screen.end(), 0);
	b.font->drawStringWrap("cc", b.screen.data(), 320, 200, 0, 60, 10, 300, true);
	EXPECT_EQ(std::make_pair(0, 299), b.inkOf(60));
	// drawString: line breaks, centring, a line without CR loses a character.
	std::fill(b.screen.begin(), b.screen.end(), 0);
	b.font->drawString("bb\r\nbbb\nb", b.screen.data(), 320, 200, 100, 10, true);
	EXPECT_EQ(std::make_pair(90, 109), b.inkOf(10));
	EXPECT_EQ(std::make_pair(90, 109), b.inkOf(18)) << "bbb without its last b";
	EXPECT_EQ(std::make_pair(95, 104), b.inkOf(26));
	// Texts reaching past the buffer are cut at its edges.
	b.font->drawString("ccc", b.screen.data(), 320, 200, 200, 196, false);
	b.font->drawStringWrap(std::string(400, 'a').c_str(), b.screen.data(), 320, 200, 0, 0, 0, 320, false);
	EXPECT_EQ(200, b.screen[199 * 320 + 319]);
}

TEST(KlermSmushTexts, DoubleByteCharactersDrawFromTheEnginesFontWithAShadow) {
	FontBench b;
	ASSERT_TRUE(b.font);
	const char *text = "a\xB0\xA1" "a";
	EXPECT_EQ(100, b.font->getStringWidth(text)) << "single bytes the font has not take no room";

	// A Korean font of one 16 x 16 glyph, the first character (0xB0 0xA1):
	// the top left pixel and the pixel at (3, 2).
	Klerm::KlermEngine *e = b.g.e;
	e->_cjkMode = true;
	e->_language = Common::KO_KOR;
	e->_cjkCharWidth = e->_cjkCharHeight = 16;
	e->_cjkFontData = (byte *)calloc(1, 32);
	e->_cjkGlyphCount = 1;
	e->_cjkFontData[0] = 0x80;
	e->_cjkFontData[2 * 2] = 0x10;
	EXPECT_EQ(100 + 17, b.font->getStringWidth(text));

	std::fill(b.screen.begin(), b.screen.end(), 9);
	b.font->drawString(text, b.screen.data(), 320, 200, 10, 50, false);
	auto at = [&b](int x, int y) { return b.screen[y * 320 + x]; };
	EXPECT_EQ(std::make_pair(10, 126), b.inkOf(53)) << "the second a behind the character's 17 columns";
	EXPECT_EQ(9, at(60, 53)) << "no ink where the glyph has none";
	// The "ft" movie font draws the character in colour 1, a shadow of 0
	// right and below each pixel.
	EXPECT_EQ(1, at(60, 50));
	EXPECT_EQ(0, at(61, 50));
	EXPECT_EQ(0, at(60, 51));
	EXPECT_EQ(0, at(61, 51));
	EXPECT_EQ(1, at(63, 52));
	EXPECT_EQ(0, at(64, 53));
	EXPECT_EQ(9, at(62, 52));

	// A character at the buffer's edge is cut there.
	b.font->drawString("\xB0\xA1", b.screen.data(), 320, 200, 319, 199, false);
	EXPECT_EQ(1, at(319, 199));
}

// Words of "b" with a blank between them.
std::string words(int n) {
	std::string text = "b";
	for (int i = 1; i < n; i++)
		text += " b";
	return text;
}

TEST(KlermSmushTextsDeathTest, AWrappedTextHoldsSixtyWordsAtMost) {
	FontBench b;
	ASSERT_TRUE(b.font);
	// 21 words fit on a line of 320: 60 words make lines of 21, 21 and 18.
	b.font->drawStringWrap(words(60).c_str(), b.screen.data(), 320, 200, 0, 0, 0, 320, false);
	EXPECT_EQ(std::make_pair(0, 309), b.inkOf(0));
	EXPECT_EQ(std::make_pair(0, 264), b.inkOf(16)) << "the last line holds the last 18 words";
	EXPECT_DEATH(b.font->drawStringWrap(words(61).c_str(), b.screen.data(), 320, 200, 0, 0, 0, 320, false),
	             "Assertion failed word_count < MAX_WORDS");
	EXPECT_DEATH(b.font->drawStringWrap((words(60) + " ").c_str(), b.screen.data(), 320, 200, 0, 0, 0, 320, false),
	             "Assertion failed word_count < MAX_WORDS")
	    << "a blank at the end ends an empty word";
}

TEST(KlermSmushTextsDeathTest, AFontNumberPastTheGamesFontsStopsTheGame) {
	const struct Case {
		const char *gameid;
		int version;
		int font;
		const char *message;
	} cases[] = {
	    {"ft", 7, 4, "Assertion failed font >= 0 && font < ARRAYSIZE\\(ft_fonts\\)"},
	    {"ft", 7, -1, "Assertion failed font >= 0 && font < ARRAYSIZE\\(ft_fonts\\)"},
	    {"dig", 7, 4, "Assertion failed font >= 0 && font < 4 "},
	    {"comi", 8, 5, "Assertion failed font >= 0 && font < numFonts"},
	};
	for (const Case &c : cases) {
		StackGame g(c.gameid, c.version);
		g.start(g.game(StackAssembler(c.version == 8 ? 8 : 6).stopObjectCode()));
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::SmushPlayer *player = static_cast<Klerm::KlermEngine_v7 *>(g.e)->_smushPlayer;
		ASSERT_TRUE(player) << c.gameid;
		EXPECT_DEATH(player->getFont(c.font), c.message) << c.gameid << " " << c.font;
	}
}

// An "ft" movie of one frame that shows a text chunk; what lands on the
// screen once it has played.
struct TextMovie {
	StackGame g{"ft", 7};
	std::vector<byte> lastScreen;

	bool play(const std::vector<byte> &textChunk, const std::string &trs, bool subtitles) {
		Common::ConfigManager::instance().set("subtitles", subtitles ? "true" : "false",
		                                      Common::ConfigManager::kTransientDomain);
		g.t.dir.writeFile("klermfnt.nut", blockFont());
		if (!trs.empty())
			g.t.dir.writeFile("intro.trs", std::vector<byte>(trs.begin(), trs.end()));
		KlermTest::Picture flat(320, 200);
		for (byte &p : flat.pixels)
			p = 3;
		KlermTest::Movie movie;
		movie.frames.push_back({KlermTest::codec1Object(flat), textChunk});
		movie.frames.push_back({});
		g.t.dir.writeFile("intro.san", KlermTest::movieFile(movie));
		StackAssembler boot;
		boot.assignString(123, 0, "intro.san").list({6, 0}).call(0xC9).setVar(200, 1).stopObjectCode();
		g.start(g.game(boot));
		if (!g.e)
			return false;
		g.t.driver.setQuitAction([this] { g.e->quitGame(); });
		g.t.driver.setEveryWait([this] {
			if (g.e->_moviePlaying) {
				lastScreen.resize(320 * 200);
				for (int i = 0; i < 320 * 200; i++)
					lastScreen[i] = g.t.system.screenPixel(i % 320, i / 320);
			}
		});
		GameDriver::Result r =
		    g.t.driver.play({g.t.driver.when([this] { return g.var(200) == 1; }, [this] { g.e->quitGame(); })}, 10000);
		return r.ok();
	}
	int ink() const {
		int n = 0;
		for (byte p : lastScreen)
			n += p == 200;
		return n;
	}
};

std::vector<byte> textChunk(const char *tag, int flags, const std::vector<byte> &tail) {
	ByteWriter w;
	w.le16(20).le16(30).le16(flags).le16(0).le16(0).le16(320).le16(0).le16(0).raw(tail);
	return KlermTest::smushChunk(tag, w.bytes());
}

TEST(KlermSmushTexts, TextAndNumberedTextsShowUnlessSubtitlesAreOff) {
	const std::string trs = "#1\r\nbb\r\n\r\n";
	struct Case {
		const char *what;
		std::vector<byte> chunk;
		bool subtitles;
		int ink;
	} cases[] = {
	    {"a text", textChunk("TEXT", 0, {'b', 'b', 0}), false, 2 * 10 * 8},
	    {"a numbered text", textChunk("TRES", 1, {1, 0}), true, 2 * 10 * 8},
	    {"a subtitle with subtitles on", textChunk("TRES", 8, {1, 0}), true, 2 * 10 * 8},
	    {"a subtitle with subtitles off", textChunk("TRES", 9, {1, 0}), false, 0},
	    {"an unknown number", textChunk("TRES", 0, {7, 0}), true, 0},
	    {"a colour escape", textChunk("TEXT", 0, {'^', 'c', '0', '4', '2', 'b', 0}), false, 10 * 8},
	    {"a colour escape of other characters", textChunk("TEXT", 0, {'^', 'c', 'x', 'y', 'z', 'b', 0}), false, 10 * 8},
	    {"a font escape of another character", textChunk("TEXT", 0, {'^', 'f', '0', 'x', 'b', 0}), false, 10 * 8},
	    {"a font the game has not", textChunk("TEXT", 0, {'^', 'f', '0', '7', 'b', 0}), false, 10 * 8},
	};
	for (const Case &c : cases) {
		TextMovie m;
		ASSERT_TRUE(m.play(c.chunk, trs, c.subtitles)) << c.what;
		if (std::string(c.what) == "an unknown number")
			EXPECT_GT(m.ink(), 0) << "\"unknown string\" is shown";
		else
			EXPECT_EQ(c.ink, m.ink()) << c.what;
	}
}

// Only the first escape of a text chooses: a font escape behind a colour
// escape is left out with the other escapes further in, and the text keeps
// font 0.
TEST(KlermSmushTexts, AFontEscapeBehindTheLeadingEscapeIsOnlyLeftOut) {
	TextMovie m;
	// Font 1 inks in colour 201: a text drawn with it leaves no ink of 200.
	KlermTest::NutFont other;
	other.glyphs.resize(128);
	for (int c = 0; c < 128; c++) {
		KlermTest::Picture p(10, 8);
		for (byte &px : p.pixels)
			px = 201;
		other.glyphs[c] = {1, p};
	}
	m.g.t.dir.writeFile("techfnt.nut", KlermTest::nutFont(other));
	ASSERT_TRUE(m.play(textChunk("TEXT", 0, {'^', 'c', '0', '4', '2', '^', 'f', '0', '1', 'b', 0}), "", false));
	EXPECT_EQ(10 * 8, m.ink()) << "the 'b' of font 0";
}

} // End of anonymous namespace
