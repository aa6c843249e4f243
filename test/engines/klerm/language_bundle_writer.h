#ifndef TEST_ENGINES_KLERM_LANGUAGE_BUNDLE_WRITER_H
#define TEST_ENGINES_KLERM_LANGUAGE_BUNDLE_WRITER_H

// The translation bundles of the later releases, as text files.
//
//   KlermTest::LanguageBnd bnd;                      // "language.bnd" of "dig"
//   bnd.sections.push_back({"NEW", {{7, "faint Licht"}}});
//   dir.writeFile("language.bnd", KlermTest::languageBnd(bnd));
//
//   KlermTest::LanguageTab tab;                      // "language.tab" of "comi"
//   tab.entries.push_back({"PU_M001", "Laden"});

#include "common/types.h"

#include <string>
#include <utility>
#include <vector>

namespace KlermTest {

struct LanguageBndSection {
	// The "@" line naming the texts' file; its lines are numbered texts.
	std::string fileName;
	std::vector<std::pair<int, std::string>> texts;
};

struct LanguageBnd {
	// Lines of the kinds the reader skips ("!", "h", "#"), written first.
	std::vector<std::string> comments;
	// An "e" line before the sections: their texts are stored XOR 0x13.
	bool scrambled = false;
	std::vector<LanguageBndSection> sections;
	std::string lineEnd = "\r\n";
};

struct LanguageTab {
	// Tag and text; the writer puts one space between them.
	std::vector<std::pair<std::string, std::string>> entries;
	std::string lineEnd = "\n";
};

std::vector<byte> languageBnd(const LanguageBnd &bundle);
std::vector<byte> languageTab(const LanguageTab &bundle);

} // End of namespace KlermTest

#endif
