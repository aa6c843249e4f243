// The Touche saved-game reader over arbitrary bytes: the input is slot 0's
// file, whole or as edits of a good save (the input's parts:
// test/engines/touche/fuzz_seeds.h), loaded while the small game runs. A refused file leaves the game
// as it was; a taken one leaves every index it restored in range; nothing
// may read out of bounds.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "backends/saves/default/default-saves.h"
#include "common/savefile.h"
#include "engines/touche/touche.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/touche_fuzz_rig.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"
#include "test/support/temp_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ToucheFixture::Rig &rig = toucheFuzzRig(kSmallGame);
	Touche::ToucheEngine *e = rig.engine.get();
	e->resetGame();
	e->setupNewEpisode();
	// The save of the game just set up, as the engine writes it.
	static const std::vector<byte> start = ToucheFixture::savedGameBytes(rig, 1, "start");
	FuzzInput input(data, size);
	const int mode = input.frontByte();
	std::vector<byte> file = input.rest();
	if (mode & ToucheFixture::kSaveEdits)
		file = ToucheFixture::applySaveEdits(start, file);
	// Into the save folder as it is: a file that starts as a packed one is
	// unpacked by the loader, as a player's would be. Saving it through
	// the manager packed it, wrote a temporary file and renamed it, a
	// fifth of each input.
	rig.saves->writeFile("touche.0", file);
	const int16 money = e->_keyCharsTable[0].money;
	const int16 scrollX = e->_flagsTable[Touche::kFlagScrollX];
	if (!e->restoreGameState(0)) {
		fuzzCheck(e->_keyCharsTable[0].money == money);
		fuzzCheck(e->_flagsTable[Touche::kFlagScrollX] == scrollX);
	}
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i) {
		const Touche::KeyChar &k = e->_keyCharsTable[i];
		fuzzCheck(k.scriptTop >= 0 && k.scriptTop < Touche::kKeyCharStackSize);
	}
	fuzzCheck(e->_talkListHead >= 0 && e->_talkListHead < Touche::NUM_TALK_ENTRIES);
	fuzzCheck(e->_talkListEnd >= 0 && e->_talkListEnd < Touche::NUM_TALK_ENTRIES);
	for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
		e->waitForKeyCharPosition(i);
	e->updateTalkTexts(0);
	e->copyRoomToOffscreen();
	e->updateRoomRegions();
	e->flushDirtyRects();
	e->_flagsTable[Touche::kFlagQuit] = 0;
	return 0;
}
