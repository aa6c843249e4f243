#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/goblin.h"
#include "engines/gob/imd.h"
#include "engines/gob/inter.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kStartColor = 1,
	kCursorBlit = 4,
	// skipPlay values: a TOT that keeps its caller's state, and the first
	// call from the game start.
	kKeepState = -1,
	kFirstPlay = -2
};

} // End of anonymous namespace

void Game_v2::prepareStart() {
	Draw &draw = *_vm->_draw;
	Video &video = *_vm->_video;

	startScreen();
	// The back surface can be wider than the screen: the whole of it starts
	// in colour 1; the front surface stays as the screen's set-up made it.
	video.fillRect(draw._backSurface, 0, 0, video._surfWidth - 1, video._surfHeight - 1, kStartColor);
	startCursor();
	finishStart();
}

void Game_v2::playTot(int16 skipPlay) {
	playInFrame(skipPlay);
}

void Game_v2::playChain(int16 skipPlay, int16 *callerCaptures) {
	if (skipPlay > 0) {
		runFunction(skipPlay, callerCaptures);
		return;
	}
	while (!_vm->_quitRequested) {
		const bool more = playOneTot(skipPlay);
		if (skipPlay == kFirstPlay)
			skipPlay = 0;
		if (!more)
			break;
	}
}

void Game_v2::runFunction(int16 index, int16 *callerCaptures) {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;

	// The function's own counters start afresh; then it runs inside its
	// caller's captures: what it pushes the caller's TOT pops.
	inter.initControlVars(0);
	_vm->_scenery->_captureCounterPtr = callerCaptures;
	// An offset of 0 points at the file's start, where callSub ends at
	// once, and the caller ends with it.
	const uint32 offset = totUint16(kTotFunctions + 2 * (uint32)index);
	if (!_totData || offset >= _totSize) {
		warning("Game: function %d of \"%s\" lies outside the file", index, _totName);
		return;
	}
	global._scriptPtr = _totData + offset;
	_functionDepth++;
	inter.callSub(Inter::kBlockSubroutine);
	_functionDepth--;
	if (inter._endOfScript)
		inter._endOfScript = 2;
}

bool Game_v2::playOneTot(int16 skipPlay) {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;
	Draw &draw = *_vm->_draw;

	if (global._variables)
		draw.animateCursor(kCursorBlit);
	if (skipPlay == kKeepState) {
		inter.initControlVars(0);
	} else {
		inter.initControlVars(1);
		memset(draw._spriteFonts, 0xFF, sizeof(draw._spriteFonts));
		_vm->_mult->resetAll();
		_vm->_mult->zeroMultData();
		draw.setSprite(Draw::kFrontSurface, draw._frontSurface);
		draw.setSprite(Draw::kBackSurface, draw._backSurface);
		Draw::setSurface(draw._cursorSheetStore, draw._cursorSheet);
	}

	if (!loadTot()) {
		// The calling TOT ends too.
		if (!_totData && _totName[0])
			inter._endOfScript = 2;
		return false;
	}
	runTot(totUint16(kTotEntryPoint), global._reportedVideoMode);

	if (skipPlay != kKeepState) {
		_vm->_goblin->freeObjects();
		_vm->_snd->stopSound(0);
		// Music slots outlive the TOT; its samples go with it.
		for (int i = 0; i < kSoundSlots; i++)
			if (_sounds[i].type == SoundSample::kTypeSnd)
				freeSoundSlot(i);
	}
	_vm->_imdPlayer->closeImd();

	return takeNextTot();
}

} // End of namespace Gob
