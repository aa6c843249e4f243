// Loading a saved game from what the save folder holds: a file as the
// engine wrote it, one packed in a form that does not tell its unpacked
// size, and one larger than any save.

#include <gtest/gtest.h>
#include <zlib.h>

#include "engines/touche/touche.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"
#include "test/support/temp_dir.h"

#include <string>

using namespace ToucheFixture;

namespace {

Bytes zlibPacked(const Bytes &plain) {
	uLongf size = compressBound(plain.size());
	Bytes packed(size);
	EXPECT_EQ(Z_OK, compress(packed.data(), &size, plain.data(), plain.size()));
	packed.resize(size);
	return packed;
}

TEST(ToucheSaveLoad, ASaveLoadsWhateverItsStreamSaysOfItsSizeAndAnOversizedOneIsRefused) {
	const FixtureGame small = smallFixtureGame();
	Rig rig(&toucheTestSystem(), &small);
	Touche::ToucheEngine *e = rig.engine.get();
	e->_keyCharsTable[0].money = 23;
	const Bytes plain = savedGameBytes(rig, 1, "money");
	ASSERT_GT(plain.size(), 40u);
	Bytes oversized = plain;
	oversized.resize((1 << 20) + 1, 0);

	struct Case {
		const char *what;
		Bytes file;
		bool loads;
	} cases[] = {
		{ "as written", plain, true },
		{ "packed without its size", zlibPacked(plain), true },
		{ "past the largest save", oversized, false },
		{ "packed, past the largest save", zlibPacked(oversized), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		rig.saves->writeFile(std::string(e->makeGameStateFileName(3, false).c_str()), c.file);
		e->_keyCharsTable[0].money = 5;
		EXPECT_EQ(c.loads, e->restoreGameState(3));
		EXPECT_EQ(c.loads ? 23 : 5, e->_keyCharsTable[0].money);
	}
}

} // End of anonymous namespace
