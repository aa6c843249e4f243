// The Touche script machine over arbitrary byte code (the input's parts:
// test/engines/touche/fuzz_seeds.h): the start episode is set up, then the
// code runs as its start script or as a conversation, and as every key
// character's script for a few cycles' worth of slices. Each slice is
// bounded; nothing may read or write out of bounds.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/touche/touche.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/touche_fuzz_rig.h"
#include "test/engines/touche/fuzz_seeds.h"
#include "test/engines/touche/rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	ToucheFixture::Rig &rig = toucheFuzzRig(kSmallGame);
	Touche::ToucheEngine *e = rig.engine.get();
	FuzzInput input(data, size);
	const int control = input.frontByte();
	const std::vector<byte> code = input.rest();
	e->_maxOpcodesPerSlice = 2000;
	// A script's sleep blocks the game for up to half an hour at a time,
	// as the game's own scripts ask; the harness runs them all fast.
	e->_fastCycleMode = true;
	e->_fastWalk = (control & ToucheFixture::kScriptFastWalk) != 0;
	e->resetGame();
	e->setupNewEpisode();
	if (control & ToucheFixture::kScriptAsConversation) {
		if (rig.placeCode(code)) {
			e->_currentConversationIndex = 0;
			e->runConversationScript(0);
		}
	} else {
		rig.runStartScript(code);
	}
	for (int cycle = 0; cycle <= (control & ToucheFixture::kScriptCyclesMask); ++cycle) {
		for (int i = 0; i < Touche::NUM_KEYCHARS; ++i) {
			e->_keyCharsTable[i].flags &= ~Touche::kScriptPaused;
			e->runKeyCharScript(&e->_keyCharsTable[i]);
		}
		for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
			e->waitForKeyCharPosition(i);
		e->updateConversation();
		e->updateTalkTexts(0);
		e->updateFlyingIcons();
		e->stepPaletteFade();
		e->updateRoomRegions();
		e->flushDirtyRects();
	}
	fuzzCheck(e->_currentKeyCharNum >= 0 && e->_currentKeyCharNum < Touche::NUM_KEYCHARS);
	fuzzCheck(e->_talkListHead >= 0 && e->_talkListHead < Touche::NUM_TALK_ENTRIES);
	fuzzCheck(e->_talkListEnd >= 0 && e->_talkListEnd < Touche::NUM_TALK_ENTRIES);
	e->_flagsTable[Touche::kFlagQuit] = 0;
	return 0;
}
