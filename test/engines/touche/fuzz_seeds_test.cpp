// The fuzz harnesses' seeds in fuzz/corpus are what the writers make now:
// a change of a writer or of a format shows here. ZZ_WRITE_SEEDS=1 writes
// them anew instead.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/savefile.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace ToucheFixture;

namespace {

std::string corpusFile(const FuzzSeed &s) {
	return std::string(ZZ_SOURCE_DIR) + "/fuzz/corpus/" + s.harness + "/" + s.name;
}

TEST(ToucheFuzzSeeds, AreTheWritersOutputAndTheSavesLoad) {
	// The save harness plays the small game: its saves come from it.
	const FixtureGame small = smallFixtureGame();
	Rig rig(&toucheTestSystem(), &small);
	const std::vector<FuzzSeed> seeds = fuzzSeeds(rig);
	const bool write = getenv("ZZ_WRITE_SEEDS") != nullptr;
	for (const FuzzSeed &s : seeds) {
		SCOPED_TRACE(s.harness + "/" + s.name);
		if (write) {
			std::ofstream out(corpusFile(s), std::ios::binary);
			out.write((const char *)s.bytes.data(), s.bytes.size());
			continue;
		}
		std::ifstream in(corpusFile(s), std::ios::binary);
		ASSERT_TRUE(in.good());
		const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (s.harness != "touche_save" || s.bytes.empty() || s.bytes[0] != kSaveWhole) {
			EXPECT_TRUE(stored == s.bytes);
			continue;
		}
		// A save holds the moment it was made: the stored one must load.
		ASSERT_FALSE(stored.empty());
		Common::OutSaveFile *out = rig.saveManager->openForSaving("touche.7");
		out->write(stored.data() + 1, stored.size() - 1);
		out->finalize();
		delete out;
		EXPECT_TRUE(rig.engine->restoreGameState(7));
	}
}

} // End of anonymous namespace
