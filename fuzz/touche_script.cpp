// The Touche script machine over arbitrary byte code: the input is the
// start episode's script, run as the episode's start and then as every key
// character's script for a few cycles' worth of slices. Each slice is
// bounded; nothing may read or write out of bounds.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engines/touche/touche.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/touche/rig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static ToucheFixture::Rig *rig = new ToucheFixture::Rig();
	Touche::ToucheEngine *e = rig->engine.get();
	e->_maxOpcodesPerSlice = 2000;
	e->_fastCycleMode = true;
	e->resetGame();
	e->setupNewEpisode();
	// The program stays the fixture's; its byte code is the input.
	const uint32 code = e->_programCodeOffset;
	if (code > e->_programDataSize || code > (uint32)Touche::kMaxProgramDataSize)
		return 0;
	const size_t room = Touche::kMaxProgramDataSize - code;
	const size_t n = size < room ? size : room;
	memcpy(e->_programData + code, data, n);
	e->_programDataSize = code + n;
	e->_currentKeyCharNum = 0;
	e->_scriptState.stopMode = Touche::kStopKeepRunning;
	e->runCurrentKeyCharScript(1);
	for (int cycle = 0; cycle < 3; ++cycle) {
		for (int i = 0; i < Touche::NUM_KEYCHARS; ++i) {
			e->_keyCharsTable[i].flags &= ~Touche::kScriptPaused;
			e->runKeyCharScript(&e->_keyCharsTable[i]);
		}
		for (int i = 0; i < Touche::NUM_KEYCHARS; ++i)
			e->waitForKeyCharPosition(i);
		e->updateTalkTexts(0);
		e->updateFlyingIcons();
		e->flushDirtyRects();
	}
	fuzzCheck(e->_currentKeyCharNum >= 0 && e->_currentKeyCharNum < Touche::NUM_KEYCHARS);
	fuzzCheck(e->_talkListHead >= 0 && e->_talkListHead < Touche::NUM_TALK_ENTRIES);
	e->_flagsTable[Touche::kFlagQuit] = 0;
	return 0;
}
