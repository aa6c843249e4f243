// The translation bundles of "dig" and "comi": how each is read, and how a
// tagged message becomes its translation, loses its tag, or stays.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/language_bundle_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// A version-7 engine of the game in a directory holding the bundle; never
// initialised.
struct BundleGame {
	// The engine is declared last and so destroyed first, while the system and the directory it
	// was built on still exist.
	TestSystem system;
	Klerm::DetectorResult result;
	std::unique_ptr<TempGameDir> dir;
	std::unique_ptr<Klerm::KlermEngine_v7> engine;

	// The initialiser resets the engine environment through unstartedGame before the body makes
	// the directory and the engine, so a test loads one game's bundle before making the next.
	BundleGame(const char *gameid, int id, int language, const char *file, const std::vector<byte> &bundle,
	           uint32 features = 0)
	    : result(KlermTarget::unstartedGame(gameid, id, 7, 0, Common::kPlatformWindows)) {
		result.language = language;
		result.game.features = features;
		dir.reset(new TempGameDir);
		dir->writeFile(file, bundle);
		engine.reset(new Klerm::KlermEngine_v7(&system, result));
	}
	// The terminating zero counts in the size handed over. The result ends at its first zero byte,
	// so one inside an escape would cut it short.
	std::string translate(const std::string &message) {
		std::vector<byte> text(message.begin(), message.end());
		text.push_back(0);
		byte out[384];
		engine->translateText(text.data(), (uint32)text.size(), out, sizeof(out));
		return std::string((const char *)out);
	}
};

// The numbers become three-digit tags: 7 under NEW is looked up as NEW.007.
KlermTest::LanguageBnd digBundle(bool scrambled) {
	KlermTest::LanguageBnd b;
	b.comments = {"!version 1", "hheader", "#comment"};
	b.scrambled = scrambled;
	b.sections.push_back({"NEW", {{7, "schwaches Licht"}, {10, "Grube"}, {20, "A %___ B %___ C"}}});
	b.sections.push_back({"PU", {{1, "nie"}}});
	return b;
}

TEST(KlermLanguageBundle, TaggedMessagesOfDigBecomeTheirTranslations) {
	for (bool scrambled : {false, true}) {
		BundleGame g("dig", Klerm::GID_DIG, Common::DE_DEU, "language.bnd",
		             KlermTest::languageBnd(digBundle(scrambled)));
		g.engine->loadLanguageBundle();
		ASSERT_TRUE(g.engine->_existLanguageFile);
		// Three texts of NEW and one of PU; the comment lines and the "e" line add nothing.
		EXPECT_EQ(4, g.engine->_languageIndexSize);
		struct Case {
			const char *message;
			const char *shown;
			const char *tag;
		};
		// A lower-case tag matches, and "pit" finds NEW.010 without carrying a tag. An unknown tag
		// is stripped and its text kept. With no text after the tag the result is empty, although
		// NEW.007 has a translation.
		const Case cases[] = {
			{"/new.007/faint light", "schwaches Licht", "NEW.007"},
			{"pit", "Grube", "NEW.010"},
			{"/NEW.099/no such text", "no such text", "NEW.099"},
			{"/PU_M001/kept", "kept", "PU_M001"},
			{"/NEW.007/", "", "NEW.007"},
			{"untagged", "untagged", ""},
		};
		for (const Case &c : cases) {
			EXPECT_EQ(c.shown, g.translate(c.message)) << c.message << (scrambled ? " scrambled" : "");
			// Read after translate, which sets the tag anew: "untagged" follows a tagged case and
			// must leave it empty.
			EXPECT_STREQ(c.tag, g.engine->_lastStringTag) << c.message;
		}
	}
}

TEST(KlermLanguageBundle, EscapesOfTheOriginalFillTheTranslationsPlaceholdersInOrder) {
	const char raw[] = "/NEW.020/x \xFF\x0A\x01\x02 y";
	const std::string original(raw, sizeof(raw) - 1);
	BundleGame g("dig", Klerm::GID_DIG, Common::DE_DEU, "language.bnd", KlermTest::languageBnd(digBundle(false)));
	g.engine->loadLanguageBundle();
	std::vector<byte> text(original.begin(), original.end());
	text.push_back(0);
	byte out[384];
	// The four escape bytes replace the four characters of the first %___, so the result is still
	// 15 bytes long.
	g.engine->translateText(text.data(), (uint32)text.size(), out, sizeof(out));
	// One escape in the original: the second place keeps its text.
	EXPECT_EQ(std::string("A \xFF\x0A\x01\x02 B %___ C", 15), std::string((const char *)out, 15));
	// The demo shows its translations as they stand.
	BundleGame demo("dig", Klerm::GID_DIG, Common::DE_DEU, "language.bnd", KlermTest::languageBnd(digBundle(false)),
	                Klerm::GF_DEMO);
	demo.engine->loadLanguageBundle();
	demo.engine->translateText(text.data(), (uint32)text.size(), out, sizeof(out));
	EXPECT_STREQ("A %___ B %___ C", (const char *)out);
	// A translation longer than the place for it is cut.
	g.engine->translateText((const byte *)"/NEW.007/x", 11, out, 6);
	// Six bytes hold five letters and the terminating zero.
	EXPECT_STREQ("schwa", (const char *)out);
}

TEST(KlermLanguageBundle, ComiReadsItsTabBundleAndEnglishReadsNone) {
	KlermTest::LanguageTab tab;
	// The file's order is not the index's order. ALPHA's text holds a backslash and an "n", which
	// come out as one line break.
	tab.entries = {{"zeta", "letzte"}, {"PU_M002", "Laden"}, {"ALPHA", "erste\\nZeile"}};
	BundleGame g("comi", Klerm::GID_CMI, Common::FR_FRA, "language.tab", KlermTest::languageTab(tab));
	g.engine->loadLanguageBundle();
	ASSERT_EQ(3, g.engine->_languageIndexSize);
	// Sorted by tag, upper-cased.
	EXPECT_STREQ("ALPHA", g.engine->_languageIndex[0].tag);
	EXPECT_STREQ("ZETA", g.engine->_languageIndex[2].tag);
	EXPECT_EQ("erste\nZeile", g.translate("/ALPHA/first line"));
	EXPECT_EQ("letzte", g.translate("/Zeta/last"));
	// PU_M002 has an entry, "Laden", yet the message keeps its own text and loses only the tag.
	EXPECT_EQ("load", g.translate("/PU_M002/load"));

	// The same file lies in the directory, but English leaves it unread; the tag is still cut off
	// and remembered.
	BundleGame english("comi", Klerm::GID_CMI, Common::EN_ANY, "language.tab", KlermTest::languageTab(tab));
	english.engine->loadLanguageBundle();
	EXPECT_FALSE(english.engine->_existLanguageFile);
	EXPECT_EQ("first line", english.translate("/ALPHA/first line"));
	EXPECT_STREQ("ALPHA", english.engine->_lastStringTag);

	struct Case {
		const char *what;
		const char *gameid;
		int id;
		const char *file;
		std::string bundle;
		const char *message;
	};
	const Case bad[] = {
		{"a tag of nine characters", "comi", Klerm::GID_CMI, "language.tab", "NINECHARS text\n",
		 "Assertion failed isspace\\(\\*ptr\\)"},
		{"a number without its slash", "dig", Klerm::GID_DIG, "language.bnd", "@NEW\r\n7 text\r\n",
		 "Assertion failed \\*ptr == '/'"},
		{"a line of no known kind", "dig", Klerm::GID_DIG, "language.bnd", "@NEW\r\nxyz\r\n",
		 "Unknwon languag.bnd entry found: 'xyz"},
	};
	for (const Case &c : bad) {
		BundleGame b(c.gameid, c.id, Common::DE_DEU, c.file, std::vector<byte>(c.bundle.begin(), c.bundle.end()));
		// The load runs in a child process, so its exit with code 1 does not end the test run. The
		// message is a regular expression, hence the escaped brackets and star.
		EXPECT_EXIT(b.engine->loadLanguageBundle(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
