// The Touche saved-game reader over arbitrary bytes: the input is slot 0's
// file, loaded while the fixture game runs. A refused file leaves the game
// as it was; nothing may read out of bounds.

#include <stddef.h>
#include <stdint.h>

#include "common/savefile.h"
#include "engines/touche/touche.h"
#include "test/engines/touche/rig.h"

#include "backends/saves/default/default-saves.h"
#include "fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static ToucheFixture::Rig *rig = new ToucheFixture::Rig();
	Touche::ToucheEngine *e = rig->engine.get();
	e->resetGame();
	e->setupNewEpisode();
	Common::OutSaveFile *out = rig->saveManager->openForSaving("touche.0");
	if (!out)
		return 0;
	out->write(data, size);
	out->finalize();
	delete out;
	const int16 money = e->_keyCharsTable[0].money;
	if (!e->restoreGameState(0))
		fuzzCheck(e->_keyCharsTable[0].money == money);
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i) {
		const Touche::KeyChar &k = e->_keyCharsTable[i];
		fuzzCheck(k.scriptTop >= 0 && k.scriptTop < Touche::kKeyCharStackSize);
	}
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
		e->waitForKeyCharPosition(i);
	e->updateTalkTexts(0);
	e->_flagsTable[Touche::kFlagQuit] = 0;
	return 0;
}
