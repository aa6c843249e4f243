/*
 * Turns bundle descriptions into the bytes of "language.bnd" and "language.tab", keeping the given
 * order and adding no sorting, checks or terminating zero.
 */
#include "test/engines/klerm/language_bundle_writer.h"

namespace KlermTest {

std::vector<byte> languageBnd(const LanguageBnd &bundle) {
	std::string out;
	for (const std::string &c : bundle.comments)
		out += c + bundle.lineEnd;
	if (bundle.scrambled)
		out += "e" + bundle.lineEnd;
	for (const LanguageBndSection &s : bundle.sections) {
		out += "@" + s.fileName + bundle.lineEnd;
		for (auto &t : s.texts) {
			std::string text = t.second;
			if (bundle.scrambled) {
				// Only the text is scrambled, its number and slash stay plain. XOR undoes itself:
				// 's' (0x73) is stored as 0x60.
				for (char &ch : text)
					ch = (char)(ch ^ 0x13);
			}
			out += std::to_string(t.first) + "/" + text + bundle.lineEnd;
		}
	}
	return std::vector<byte>(out.begin(), out.end());
}

std::vector<byte> languageTab(const LanguageTab &bundle) {
	std::string out;
	for (auto &e : bundle.entries)
		out += e.first + " " + e.second + bundle.lineEnd;
	return std::vector<byte>(out.begin(), out.end());
}

} // End of namespace KlermTest
