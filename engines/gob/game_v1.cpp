/*
 * Plays TOT scripts one after another and sets up the first screen. playTot opens a frame through
 * playInFrame, whose playChain repeats playOneTot for as long as a script leaves a name in
 * _nextTot. Each round clears the sprites and the lower sound slots, loads the TOT with its
 * tables, runs it, frees what it loaded and takes the next name. The position in the script and
 * the loop and capture counters are reached through shared pointers, so a nested play has to put
 * them back before it returns.
 */
#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/music.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kStartMouseX = 152,
	kStartMouseY = 92,
	kCursorSize = 16,
	kCursorSheetWidth = 32,
	kCursorSheetFlags = 2,
	kStartColor = 1,
	kCursorBlit = 4
};

// The fixed variables a script finds set when it starts.
enum StartVariable {
	kVarUseMouse = 13,
	kVarSoundFlags = 14,
	kVarVideoMode = 15,
	kVarLanguage = 16
};

} // End of anonymous namespace

void Game_v1::prepareStart() {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;
	Video &video = *_vm->_video;

	startScreen();
	video.fillRect(draw._backSurface, 0, 0, 319, 199, kStartColor);
	Draw::setSurface(draw._frontSurface, global._primarySurface);
	video.fillRect(draw._frontSurface, 0, 0, 319, 199, kStartColor);

	startCursor();
	// Has to follow startCursor, which sets each first frame to -1 and would undo this.
	draw._cursorFirstFrame[1] = 0;
	// The sheet is 32 by 16, room for two 16-pixel cursors side by side.
	Draw::setSurface(draw._cursorSheet,
	                 video.createSurface(global._videoMode, kCursorSheetWidth, kCursorSize, kCursorSheetFlags));
	Draw::setSurface(draw._backendCursor,
	                 video.createSurface(global._videoMode, kCursorSize, kCursorSize, Video::UNALIGNED_WIDTH));
	finishStart();
}

void Game_v1::startScreen() {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;

	clearCollisions();
	if (global._pPaletteDesc) {
		global._pPaletteDesc->colors = draw._palette256;
		global._pPaletteDesc->unused1 = draw._paletteRegs;
		global._pPaletteDesc->unused2 = draw._paletteExtra;
		_vm->_video->setFullPalette(global._pPaletteDesc);
	}
	draw.initScreen();
}

void Game_v1::startCursor() {
	Global &global = *_vm->_global;
	Draw &draw = *_vm->_draw;

	_vm->_util->setMousePos(kStartMouseX, kStartMouseY);
	global._interMouseX = draw._cursorX = kStartMouseX;
	global._interMouseY = draw._cursorY = kStartMouseY;
	draw._cursorWidth = draw._cursorHeight = kCursorSize;
	draw._invalidCount = 0;
	draw._nothingInvalid = true;
	draw._paletteBlacked = false;
	draw._paletteDirty = false;
	for (int i = 0; i < Draw::kCursorCount; i++) {
		draw._cursorFirstFrame[i] = -1;
		draw._cursorLastFrame[i] = 0;
		draw._cursorFrameDelay[i] = 0;
	}
}

void Game_v1::finishStart() {
	Draw &draw = *_vm->_draw;
	draw._drawFlags = 0;
	draw._backOffsetX = 0;
	draw._backOffsetY = 0;
	_startTime = _vm->_util->getTime();
}

void Game_v1::playTot(int16 skipPlay) {
	// Positive values do nothing here; 0 and the negative values all take the same path, since
	// playChain ignores the argument.
	if (skipPlay > 0)
		return;
	playInFrame(skipPlay);
}

void Game_v1::playChain(int16 skipPlay, int16 *callerCaptures) {
	(void)skipPlay;
	(void)callerCaptures;
	// The quit test comes first, so a quit requested during a script ends the chain even if that
	// script named a successor.
	while (!_vm->_quitRequested && playOneTot())
		;
}

void Game_v1::playInFrame(int16 skipPlay) {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;
	Scenery &scenery = *_vm->_scenery;

	// A nested run keeps its own loop and capture counters; the caller's
	// come back when it returns.
	const byte *savedScript = global._scriptPtr;
	// A copy of the characters is needed because takeNextTot overwrites _totName in place.
	char savedName[kNameSize];
	memcpy(savedName, _totName, sizeof(savedName));
	int16 *savedBreakTarget = inter._breakTargetLevel;
	int16 *savedLoopDepth = inter._loopDepth;
	int16 *savedCaptures = scenery._captureCounterPtr;
	int16 breakTarget = -1, loopDepth = 0, captures = 0;
	// These pointers lead to locals of this call, so they must be restored below before the locals
	// go out of scope.
	inter._breakTargetLevel = &breakTarget;
	inter._loopDepth = &loopDepth;
	scenery._captureCounterPtr = &captures;

	playChain(skipPlay, savedCaptures);

	global._scriptPtr = savedScript;
	memcpy(_totName, savedName, sizeof(_totName));
	inter._breakTargetLevel = savedBreakTarget;
	inter._loopDepth = savedLoopDepth;
	scenery._captureCounterPtr = savedCaptures;
}

bool Game_v1::playOneTot() {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;
	Draw &draw = *_vm->_draw;

	memset(draw._spriteFonts, 0xFF, sizeof(draw._spriteFonts));
	// The Macintosh release plays its room music on the AdLib player, the
	// others on the CD.
	if (_vm->_platform == Common::kPlatformMacintosh) {
		if (_vm->_adlib)
			_vm->_adlib->stopMusic();
	} else {
		_vm->_cdrom->stopPlaying();
	}
	draw.animateCursor(kCursorBlit);
	inter.initControlVars(1);
	_vm->_mult->resetAll();
	_vm->_mult->zeroMultData();

	draw.freeAllSprites();
	draw.setSprite(Draw::kFrontSurface, draw._frontSurface);
	draw.setSprite(Draw::kBackSurface, draw._backSurface);
	draw.setSprite(Draw::kCursorSurface, draw._cursorSheet);
	// Only slots 0 to 19 are emptied; samples in slots 20 to 59 outlast the change of TOT.
	for (int i = 0; i < kTotSoundSlots; i++)
		freeSoundSlot(i);

	if (!loadTot())
		return false;
	runTot(totUint32(kTotEntryPoint), global._videoMode);
	_vm->_mult->checkFreeMult();
	_vm->_mult->freeAll();
	draw.freeAllSprites();
	// Playback stops before the slots are freed, so that no sample is released while it is still
	// playing.
	_vm->_snd->stopSound(0);
	for (int i = 0; i < kTotSoundSlots; i++)
		freeSoundSlot(i);

	return takeNextTot();
}

bool Game_v1::loadTot() {
	_extFileHandle = -1;
	_textTable = 0;
	_resTable = 0;
	_imData = 0;
	_imSize = 0;
	_extItemTable = 0;
	// Cleared before the run, so a name found afterwards was set by this TOT and an old one cannot
	// repeat the chain.
	_nextTot[0] = 0;

	if (!_totName[0] && !_totData)
		return false;
	// The data in hand belongs to a level of the call chain when a saved
	// TOT plays again: the run ends by freeing only what it loads here.
	_totData = 0;
	_totSize = 0;
	readTotFile(_totName);
	if (!_totData) {
		_vm->_draw->blitCursor();
		return false;
	}
	debugChannel(1, kDebugGameFlow, "Playing \"%s\"", _totName);
	// The companion names derive from _totName: "intro.tot" gives "intro.ima" and "intro.ext".
	nameCompanions();
	loadTotTables();
	openExtTable();
	readImFile();
	return true;
}

void Game_v1::runTot(uint32 entryPoint, int16 videoMode) {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;
	Draw &draw = *_vm->_draw;

	global._varRecordSize = (int16)totUint16(kTotVarRecordSize);
	// Variables that already exist are kept, which lets a later TOT of the chain see the values an
	// earlier one left.
	if (!global._variables)
		allocateVariables(totUint16(kTotVariablesCount));
	// The entry point is capped at the data's size: 0x500 in a TOT of 0x400 bytes becomes 0x400.
	global._scriptPtr = _totData + MIN<uint32>(entryPoint, _totSize);
	writeStartVariables(videoMode);

	inter.callSub(Inter::kBlockSubroutine);
	// With a successor named, the end mark applies to this script alone and is cleared; otherwise
	// it stays set for the code that called the play.
	if (_nextTot[0])
		inter._endOfScript = 0;
	draw.blitInvalidatedRects();

	freeTotTables();
	// The counter belongs to the current frame and started at 0, so the loop drops the captures
	// this play left open and none of its caller's.
	int16 &captures = *_vm->_scenery->_captureCounterPtr;
	for (; captures > 0; captures--)
		capturePop(0);
}

void Game_v1::writeStartVariables(int16 videoMode) {
	Global &global = *_vm->_global;
	Inter &inter = *_vm->_inter;
	inter.renewTimeInVars();
	inter.writeVariable(kVarUseMouse, global._useMouse);
	// Going through int32 keeps the sign: -1 is stored as 0xFFFFFFFF.
	inter.writeVariable(kVarSoundFlags, (uint32)(int32)global._soundFlags);
	inter.writeVariable(kVarVideoMode, (uint32)(int32)videoMode);
	inter.writeVariable(kVarLanguage, (uint32)(int32)global._language);
}

bool Game_v1::takeNextTot() {
	if (!_nextTot[0])
		return false;
	// _nextTot holds 20 bytes but _totName 14, so 13 characters and the closing zero fit; a longer
	// name ends the chain.
	if (strlen(_nextTot) >= sizeof(_totName)) {
		warning("Game: the script asks for \"%s\", a name too long for a TOT", _nextTot);
		return false;
	}
	strcpy(_totName, _nextTot);
	return true;
}

} // End of namespace Gob
