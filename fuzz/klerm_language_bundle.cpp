// Translation bundles over arbitrary bytes: the input's first byte picks
// "dig" (language.bnd) or "comi" (language.tab), the rest is the bundle,
// which a German release reads at start; a few tagged and untagged messages
// are then translated. A fatal error is a right answer to a bad bundle; a
// crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/language_bundle_writer.h"

namespace {

void writeSeeds(const char *dir) {
	KlermTest::LanguageBnd bnd;
	bnd.comments = {"!v1"};
	bnd.scrambled = true;
	bnd.sections.push_back({"NEW", {{7, "schwaches Licht"}, {20, "A %___ B"}}});
	std::vector<uint8_t> dig = {0};
	const std::vector<byte> bndBytes = KlermTest::languageBnd(bnd);
	dig.insert(dig.end(), bndBytes.begin(), bndBytes.end());
	KlermFuzz::writeSeed(dir, "dig_bnd", dig);
	KlermTest::LanguageTab tab;
	tab.entries = {{"ALPHA", "erste\\nZeile"}, {"PU_M001", "Laden"}};
	std::vector<uint8_t> comi = {1};
	const std::vector<byte> tabBytes = KlermTest::languageTab(tab);
	comi.insert(comi.end(), tabBytes.begin(), tabBytes.end());
	KlermFuzz::writeSeed(dir, "comi_tab", comi);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const bool dig = (data[0] & 1) == 0;
	return KlermFuzz::runInReusedChild(data, size, [&] {
		Klerm::DetectorResult result = KlermTarget::unstartedGame(dig ? "dig" : "comi", dig ? Klerm::GID_DIG : Klerm::GID_CMI,
		                                                          7, 0, Common::kPlatformWindows);
		result.language = Common::DE_DEU;
		TestSystem system;
		TempGameDir dir;
		dir.writeFile(dig ? "language.bnd" : "language.tab", std::vector<byte>(data + 1, data + size));
		std::unique_ptr<Klerm::KlermEngine_v7> engine(new Klerm::KlermEngine_v7(&system, result));
		engine->loadLanguageBundle();
		const char raw[] = "/NEW.020/x \xFF\x0A\x01\x02 y";
		const std::string messages[] = {"/NEW.007/faint light", "pit", "/ALPHA/", "/PU_M001/x", "plain",
		                                std::string(raw, sizeof(raw)), "/ABCDEFGHIJKLMNOP/long tag"};
		for (const std::string &m : messages) {
			byte out[384];
			engine->translateText((const byte *)m.data(), (uint32)m.size(), out, sizeof(out));
			engine->translateText((const byte *)m.data(), (uint32)m.size(), out, 8);
		}
	});
}
