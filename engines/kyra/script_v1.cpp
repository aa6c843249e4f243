// The first game's game functions, called by number from its scripts.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/system.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/text.h"

#include <string.h>

namespace Kyra {

namespace {

typedef int (KyraEngine_v1::*GameFunction)(ScriptRunState *script);

struct GameFunctionEntry {
	GameFunction function;
	const char *name;
};

// One row per function number; a row without a function belongs to a
// part of the game that is not built yet, and a script calling it gets 0.
#define FUNCTION(x) { &KyraEngine_v1::x, #x }
#define MISSING(x) { 0, #x }
const GameFunctionEntry kGameFunctions[] = {
	MISSING(o1_magicInMouseItem),             // 0
	FUNCTION(o1_characterSays),
	FUNCTION(o1_pauseTicks),
	MISSING(o1_drawSceneAnimShape),
	FUNCTION(o1_queryGameFlag),
	FUNCTION(o1_setGameFlag),                 // 5
	FUNCTION(o1_resetGameFlag),
	FUNCTION(o1_runNPCScript),
	MISSING(o1_setSpecialExitList),
	MISSING(o1_blockInWalkableRegion),
	MISSING(o1_blockOutWalkableRegion),       // 10
	MISSING(o1_walkPlayerToPoint),
	MISSING(o1_dropItemInScene),
	MISSING(o1_drawAnimShapeIntoScene),
	MISSING(o1_createMouseItem),
	MISSING(o1_savePageToDisk),               // 15
	MISSING(o1_sceneAnimOn),
	MISSING(o1_sceneAnimOff),
	FUNCTION(o1_getElapsedSeconds),
	FUNCTION(o1_mouseIsPointer),
	MISSING(o1_destroyMouseItem),             // 20
	MISSING(o1_runSceneAnimUntilDone),
	MISSING(o1_fadeSpecialPalette),
	FUNCTION(o1_playAdlibSound),
	FUNCTION(o1_playAdlibScore),
	MISSING(o1_phaseInSameScene),             // 25
	FUNCTION(o1_setScenePhasingFlag),
	FUNCTION(o1_resetScenePhasingFlag),
	FUNCTION(o1_queryScenePhasingFlag),
	MISSING(o1_sceneToDirection),
	MISSING(o1_setBirthstoneGem),             // 30
	MISSING(o1_placeItemInGenericMapScene),
	MISSING(o1_setBrandonStatusBit),
	FUNCTION(o1_pauseSeconds),
	MISSING(o1_getCharactersLocation),
	FUNCTION(o1_runNPCSubscript),             // 35
	MISSING(o1_magicOutMouseItem),
	MISSING(o1_internalAnimOn),
	MISSING(o1_forceBrandonToNormal),
	MISSING(o1_poisonDeathNow),
	MISSING(o1_setScaleMode),                 // 40
	MISSING(o1_openWSAFile),
	MISSING(o1_closeWSAFile),
	MISSING(o1_runWSAFromBeginningToEnd),
	MISSING(o1_displayWSAFrame),
	MISSING(o1_enterNewScene),                // 45
	MISSING(o1_setSpecialEnterXAndY),
	MISSING(o1_runWSAFrames),
	MISSING(o1_popBrandonIntoScene),
	MISSING(o1_restoreAllObjectBackgrounds),
	MISSING(o1_setCustomPaletteRange),        // 50
	MISSING(o1_loadPageFromDisk),
	FUNCTION(o1_customPrintTalkString),
	FUNCTION(o1_restoreCustomPrintBackground),
	FUNCTION(o1_hideMouse),
	FUNCTION(o1_showMouse),                   // 55
	MISSING(o1_getCharacterX),
	MISSING(o1_getCharacterY),
	MISSING(o1_changeCharactersFacing),
	MISSING(o1_copyWSARegion),
	FUNCTION(o1_printText),                    // 60
	FUNCTION(o1_random),
	FUNCTION(o1_loadSoundFile),
	MISSING(o1_displayWSAFrameOnHidPage),
	MISSING(o1_displayWSASequentialFrames),
	MISSING(o1_drawCharacterStanding),        // 65
	MISSING(o1_internalAnimOff),
	MISSING(o1_changeCharactersXAndY),
	MISSING(o1_clearSceneAnimatorBeacon),
	MISSING(o1_querySceneAnimatorBeacon),
	MISSING(o1_refreshSceneAnimator),         // 70
	MISSING(o1_placeItemInOffScene),
	MISSING(o1_wipeDownMouseItem),
	MISSING(o1_placeCharacterInOtherScene),
	FUNCTION(o1_getKey),
	FUNCTION(o1_specificItemInInventory),     // 75
	MISSING(o1_popMobileNPCIntoScene),
	FUNCTION(o1_mobileCharacterInScene),
	FUNCTION(o1_hideMobileCharacter),
	FUNCTION(o1_unhideMobileCharacter),
	MISSING(o1_setCharactersLocation),        // 80
	MISSING(o1_walkCharacterToPoint),
	MISSING(o1_specialEventDisplayBrynnsNote),
	MISSING(o1_specialEventRemoveBrynnsNote),
	MISSING(o1_setLogicPage),
	FUNCTION(o1_fatPrint),                     // 85
	MISSING(o1_preserveAllObjectBackgrounds),
	MISSING(o1_updateSceneAnimations),
	MISSING(o1_sceneAnimationActive),
	MISSING(o1_setCharactersMovementDelay),
	MISSING(o1_getCharactersFacing),          // 90
	MISSING(o1_bkgdScrollSceneAndMasksRight),
	MISSING(o1_dispelMagicAnimation),
	MISSING(o1_findBrightestFireberry),
	MISSING(o1_setFireberryGlowPalette),
	FUNCTION(o1_setDeathHandlerFlag),         // 95
	MISSING(o1_drinkPotionAnimation),
	MISSING(o1_makeAmuletAppear),
	MISSING(o1_drawItemShapeIntoScene),
	MISSING(o1_setCharactersCurrentFrame),
	MISSING(o1_waitForConfirmationMouseClick), // 100
	FUNCTION(o1_pageFlip),
	MISSING(o1_setSceneFile),
	MISSING(o1_getItemInMarbleVase),
	MISSING(o1_setItemInMarbleVase),
	FUNCTION(o1_addItemToInventory),          // 105
	FUNCTION(o1_intPrint),
	MISSING(o1_shakeScreen),
	MISSING(o1_createAmuletJewel),
	MISSING(o1_setSceneAnimCurrXY),
	MISSING(o1_poisonBrandonAndRemaps),       // 110
	MISSING(o1_fillFlaskWithWater),
	MISSING(o1_getCharactersMovementDelay),
	MISSING(o1_getBirthstoneGem),
	MISSING(o1_queryBrandonStatusBit),
	MISSING(o1_playFluteAnimation),           // 115
	MISSING(o1_playWinterScrollSequence),
	MISSING(o1_getIdolGem),
	MISSING(o1_setIdolGem),
	MISSING(o1_totalItemsInScene),
	MISSING(o1_restoreBrandonsMovementDelay), // 120
	FUNCTION(o1_setMousePos),
	FUNCTION(o1_getMouseState),
	FUNCTION(o1_setEntranceMouseCursorTrack),
	MISSING(o1_itemAppearsOnGround),
	MISSING(o1_setNoDrawShapesFlag),          // 125
	MISSING(o1_fadeEntirePalette),
	MISSING(o1_itemOnGroundHere),
	MISSING(o1_queryCauldronState),
	MISSING(o1_setCauldronState),
	MISSING(o1_queryCrystalState),            // 130
	MISSING(o1_setCrystalState),
	FUNCTION(o1_setPaletteRange),
	MISSING(o1_shrinkBrandonDown),
	MISSING(o1_growBrandonUp),
	MISSING(o1_setBrandonScaleXAndY),         // 135
	MISSING(o1_resetScaleMode),
	MISSING(o1_getScaleDepthTableValue),
	MISSING(o1_setScaleDepthTableValue),
	FUNCTION(o1_message),
	FUNCTION(o1_checkClickOnNPC),             // 140
	MISSING(o1_getFoyerItem),
	MISSING(o1_setFoyerItem),
	MISSING(o1_setNoItemDropRegion),
	MISSING(o1_walkMalcolmOn),
	FUNCTION(o1_unusedFunction145),           // 145
	FUNCTION(o1_setPlayingLoop),
	MISSING(o1_brandonToStoneSequence),
	MISSING(o1_brandonHealingSequence),
	FUNCTION(o1_unusedFunction149),
	FUNCTION(o1_pauseMusicSeconds),           // 150
	FUNCTION(o1_resetMaskRegion),
	FUNCTION(o1_setPaletteChangeFlag),
	MISSING(o1_fillRect),
	FUNCTION(o1_vocUnload),
	FUNCTION(o1_vocLoad),                     // 155
	FUNCTION(o1_dummy)
};
#undef FUNCTION
#undef MISSING

int16 arg(ScriptRunState *script, int n) {
	return ScriptInterpreter::stackPos(script, n);
}

} // End of anonymous namespace

void KyraEngine_v1::setupOpcodeTable() {
	for (const GameFunctionEntry &entry : kGameFunctions)
		_opcodes.push_back(new OpcodeImpl<KyraEngine_v1>(this, entry.function));
}

// Flags, waiting, input and engine state.

int KyraEngine_v1::o1_pauseTicks(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_pauseTicks(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	if (arg(script, 1))
		warning("STUB: special o1_pauseTicks");
	waitTicks(arg(script, 0));
	return 0;
}

int KyraEngine_v1::o1_queryGameFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_queryGameFlag(%p) (0x%X)", (void *)script, arg(script, 0));
	return queryGameFlag(arg(script, 0));
}

int KyraEngine_v1::o1_setGameFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setGameFlag(%p) (0x%X)", (void *)script, arg(script, 0));
	return setGameFlag(arg(script, 0));
}

int KyraEngine_v1::o1_resetGameFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_resetGameFlag(%p) (0x%X)", (void *)script, arg(script, 0));
	return resetGameFlag(arg(script, 0));
}

int KyraEngine_v1::o1_getElapsedSeconds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getElapsedSeconds(%p)", (void *)script);
	return (int)(_system->getMillis() / 1000);
}

int KyraEngine_v1::o1_mouseIsPointer(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_mouseIsPointer(%p)", (void *)script);
	return _mouseItem == -1 ? 1 : 0;
}

int KyraEngine_v1::o1_setScenePhasingFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setScenePhasingFlag(%p)", (void *)script);
	_scenePhasingFlag = 1;
	return 1;
}

int KyraEngine_v1::o1_resetScenePhasingFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_resetScenePhasingFlag(%p)", (void *)script);
	_scenePhasingFlag = 0;
	return 0;
}

int KyraEngine_v1::o1_queryScenePhasingFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_queryScenePhasingFlag(%p)", (void *)script);
	return _scenePhasingFlag;
}

int KyraEngine_v1::o1_pauseSeconds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_pauseSeconds(%p) (%d)", (void *)script, arg(script, 0));
	const int seconds = arg(script, 0);
	if (seconds > 0 && !_skipRequested)
		delay(seconds * 1000, true);
	_skipRequested = false;
	return 0;
}

int KyraEngine_v1::o1_hideMouse(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_hideMouse(%p)", (void *)script);
	_screen->hideMouse();
	return 0;
}

int KyraEngine_v1::o1_showMouse(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_showMouse(%p)", (void *)script);
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_random(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_random(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	const int minimum = arg(script, 0);
	const int maximum = arg(script, 1);
	// A range the game never asks for gives its lower end.
	if (minimum >= maximum)
		return minimum;
	return (int)_rnd.getRandomNumberRng(minimum, maximum);
}

int KyraEngine_v1::o1_getKey(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getKey(%p)", (void *)script);
	waitForEvent();
	return 0;
}

int KyraEngine_v1::o1_setDeathHandlerFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setDeathHandlerFlag(%p) (%d)", (void *)script, arg(script, 0));
	_deathHandler = (uint8)arg(script, 0);
	return 0;
}

int KyraEngine_v1::o1_setMousePos(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setMousePos(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	_system->warpMouse(arg(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_getMouseState(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getMouseState(%p)", (void *)script);
	return _cursorShown;
}

int KyraEngine_v1::o1_setEntranceMouseCursorTrack(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setEntranceMouseCursorTrack(%p) (%d, %d, %d, %d, %d)", (void *)script,
	             arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	_entranceMouseCursorTracks[0] = (uint16)arg(script, 0);
	_entranceMouseCursorTracks[1] = (uint16)arg(script, 1);
	_entranceMouseCursorTracks[2] = (uint16)(arg(script, 0) + arg(script, 2) - 1);
	_entranceMouseCursorTracks[3] = (uint16)(arg(script, 1) + arg(script, 3) - 1);
	_entranceMouseCursorTracks[4] = (uint16)arg(script, 4);
	return 0;
}

int KyraEngine_v1::o1_checkClickOnNPC(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_checkClickOnNPC(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	return checkForNPCScriptRun(arg(script, 0), arg(script, 1));
}

int KyraEngine_v1::o1_pauseMusicSeconds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_pauseMusicSeconds(%p) (%d)", (void *)script, arg(script, 0));
	return o1_pauseSeconds(script);
}

int KyraEngine_v1::o1_setPaletteChangeFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setPaletteChangeFlag(%p) (%d)", (void *)script, arg(script, 0));
	_roomColoursLoaded = arg(script, 0);
	return _roomColoursLoaded;
}

int KyraEngine_v1::o1_vocUnload(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_vocUnload(%p)", (void *)script);
	return 0;
}

int KyraEngine_v1::o1_vocLoad(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_vocLoad(%p) (%d)", (void *)script, arg(script, 0));
	return 0;
}

int KyraEngine_v1::o1_dummy(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_dummy(%p)", (void *)script);
	return 0;
}

// Text, talk and sound.

namespace {

// A line of the Japanese release that the game spells wrongly, and its
// corrected form.
const char kMisspelledLine[] = "\x83\x75\x83\x89\x83\x93\x83\x83\x93\x81\x41\x82\xDC\x82\xBD\x97\x88\x82\xBD\x82\xCC\x82\xA9\x81\x48";
const char kCorrectedLine[] = "\x83\x75\x83\x89\x83\x93\x83\x5C\x83\x93\x81\x41\x82\xDC\x82\xBD\x97\x88\x82\xBD\x82\xCC\x82\xA9\x81\x48";

enum {
	kRoomWithoutFatPrint = 117,
	kJapaneseSpecialColour = 7
};

} // End of anonymous namespace

int KyraEngine_v1::o1_characterSays(ScriptRunState *script) {
	_skipRequested = false;
	if (_flags.speech) {
		debugChannel(3, kDebugScriptFuncs, "o1_characterSays(%p) (%d, '%s', %d, %d)", (void *)script, arg(script, 0),
		             ScriptInterpreter::stackPosString(script, 1), arg(script, 2), arg(script, 3));
		characterSays(arg(script, 0), ScriptInterpreter::stackPosString(script, 1), (int8)arg(script, 2), (int8)arg(script, 3));
		return 0;
	}
	debugChannel(3, kDebugScriptFuncs, "o1_characterSays(%p) ('%s', %d, %d)", (void *)script, ScriptInterpreter::stackPosString(script, 0),
	             arg(script, 1), arg(script, 2));
	const char *text = ScriptInterpreter::stackPosString(script, 0);
	if (_flags.platform == Common::kPlatformFMTowns && _flags.lang == Common::JA_JPN && !strcmp(text, kMisspelledLine))
		text = kCorrectedLine;
	characterSays(-1, text, (int8)arg(script, 1), (int8)arg(script, 2));
	return 0;
}

int KyraEngine_v1::o1_playAdlibSound(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_playAdlibSound(%p) (%d)", (void *)script, arg(script, 0));
	snd_playSoundEffect(arg(script, 0));
	return 0;
}

int KyraEngine_v1::o1_playAdlibScore(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_playAdlibScore(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	snd_playWanderScoreViaMap(arg(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_customPrintTalkString(ScriptRunState *script) {
	const int first = _flags.speech ? 1 : 0;
	debugChannel(3, kDebugScriptFuncs, "o1_customPrintTalkString(%p) ('%s', %d, %d, %d)", (void *)script,
	             ScriptInterpreter::stackPosString(script, first), arg(script, first + 1), arg(script, first + 2), arg(script, first + 3));
	if (_flags.speech && speechEnabled()) {
		snd_voiceWaitForFinish(true);
		snd_playVoiceFile(arg(script, 0));
	}
	_skipRequested = false;
	if (!_flags.speech || textEnabled())
		_text->printTalkTextMessage(ScriptInterpreter::stackPosString(script, first), arg(script, first + 1), arg(script, first + 2),
		                            (uint8)arg(script, first + 3), 0, 2);
	_screen->updateScreen();
	return 0;
}

int KyraEngine_v1::o1_restoreCustomPrintBackground(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_restoreCustomPrintBackground(%p)", (void *)script);
	snd_voiceWaitForFinish(true);
	snd_stopVoice();
	_text->restoreTalkTextMessageBkgd(2, 0);
	return 0;
}

int KyraEngine_v1::o1_printText(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_printText(%p) ('%s', %d, %d, 0x%X, 0x%X)", (void *)script,
	             ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	const char *text = ScriptInterpreter::stackPosString(script, 0);
	if (_flags.lang == Common::JA_JPN && (uint8)arg(script, 3) == kJapaneseSpecialColour)
		_screen->printText(text, arg(script, 1), arg(script, 2), 0, 128);
	else
		_screen->printText(text, arg(script, 1), arg(script, 2), (uint8)arg(script, 3), (uint8)arg(script, 4));
	_screen->updateScreen();
	return 0;
}

int KyraEngine_v1::o1_fatPrint(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_fatPrint(%p) ('%s', %d, %d, %d, %d, %d)", (void *)script,
	             ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4),
	             arg(script, 5));
	if (_currentRoom == kRoomWithoutFatPrint)
		return 0;
	_text->printText(ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), (uint8)arg(script, 3),
	                 (uint8)arg(script, 4), (uint8)arg(script, 5), 1);
	return 0;
}

int KyraEngine_v1::o1_message(ScriptRunState *script) {
	const int first = _flags.speech ? 1 : 0;
	debugChannel(3, kDebugScriptFuncs, "o1_message(%p) ('%s', %d)", (void *)script, ScriptInterpreter::stackPosString(script, first),
	             arg(script, first + 1));
	drawSentenceCommand(ScriptInterpreter::stackPosString(script, first), arg(script, first + 1));
	return 0;
}

// Functions that do nothing in any release but say that they were called.

#define STUB_FUNCTION(x) \
	int KyraEngine_v1::x(ScriptRunState *script) { \
		debugChannel(3, kDebugScriptFuncs, #x "(%p)", (void *)script); \
		warning("STUB: " #x); \
		return 0; \
	}

STUB_FUNCTION(o1_runNPCScript)
STUB_FUNCTION(o1_runNPCSubscript)
STUB_FUNCTION(o1_loadSoundFile)
STUB_FUNCTION(o1_specificItemInInventory)
STUB_FUNCTION(o1_mobileCharacterInScene)
STUB_FUNCTION(o1_hideMobileCharacter)
STUB_FUNCTION(o1_unhideMobileCharacter)
STUB_FUNCTION(o1_pageFlip)
STUB_FUNCTION(o1_addItemToInventory)
STUB_FUNCTION(o1_intPrint)
STUB_FUNCTION(o1_setPaletteRange)
STUB_FUNCTION(o1_unusedFunction145)
STUB_FUNCTION(o1_setPlayingLoop)
STUB_FUNCTION(o1_unusedFunction149)
STUB_FUNCTION(o1_resetMaskRegion)

#undef STUB_FUNCTION

} // End of namespace Kyra
