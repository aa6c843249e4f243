// The first game's game functions, called by number from its scripts.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/text.h"
#include "engines/kyra/wsamovie.h"

#include <string.h>

namespace Kyra {

namespace {

// Points at one game function as a member of the engine, so a call needs an engine object as well
// as the pointer. Each such function reads its arguments from the ScriptRunState with the helpers
// below, checks indexes that come from the script, passes the work to the screen, animator,
// sprites or another engine method, and gives an int back as the function's result.
typedef int (KyraEngine_v1::*GameFunction)(ScriptRunState *script);

// The FUNCTION macro builds both members from the same word, the pointer by naming the member and
// the text by stringising it, so the name can't drift away from the function it stands for.
struct GameFunctionEntry {
	GameFunction function;
	const char *name;
};

// One row per function number, 0 to 156.
#define FUNCTION(x) { &KyraEngine_v1::x, #x }
// A row's position is the number a script uses, so the order is part of the script format. Adding
// or removing a row in the middle would move every later function to another number. Functions
// that do nothing keep their rows for the same reason.
const GameFunctionEntry kGameFunctions[] = {
	FUNCTION(o1_magicInMouseItem),             // 0
	FUNCTION(o1_characterSays),
	FUNCTION(o1_pauseTicks),
	FUNCTION(o1_drawSceneAnimShape),
	FUNCTION(o1_queryGameFlag),
	FUNCTION(o1_setGameFlag),                 // 5
	FUNCTION(o1_resetGameFlag),
	FUNCTION(o1_runNPCScript),
	FUNCTION(o1_setSpecialExitList),
	FUNCTION(o1_blockInWalkableRegion),
	FUNCTION(o1_blockOutWalkableRegion),       // 10
	FUNCTION(o1_walkPlayerToPoint),
	FUNCTION(o1_dropItemInScene),
	FUNCTION(o1_drawAnimShapeIntoScene),
	FUNCTION(o1_createMouseItem),
	FUNCTION(o1_savePageToDisk),               // 15
	FUNCTION(o1_sceneAnimOn),
	FUNCTION(o1_sceneAnimOff),
	FUNCTION(o1_getElapsedSeconds),
	FUNCTION(o1_mouseIsPointer),
	FUNCTION(o1_destroyMouseItem),             // 20
	FUNCTION(o1_runSceneAnimUntilDone),
	FUNCTION(o1_fadeSpecialPalette),
	FUNCTION(o1_playAdlibSound),
	FUNCTION(o1_playAdlibScore),
	FUNCTION(o1_phaseInSameScene),             // 25
	FUNCTION(o1_setScenePhasingFlag),
	FUNCTION(o1_resetScenePhasingFlag),
	FUNCTION(o1_queryScenePhasingFlag),
	FUNCTION(o1_sceneToDirection),
	FUNCTION(o1_setBirthstoneGem),             // 30
	FUNCTION(o1_placeItemInGenericMapScene),
	FUNCTION(o1_setBrandonStatusBit),
	FUNCTION(o1_pauseSeconds),
	FUNCTION(o1_getCharactersLocation),
	FUNCTION(o1_runNPCSubscript),             // 35
	FUNCTION(o1_magicOutMouseItem),
	FUNCTION(o1_internalAnimOn),
	FUNCTION(o1_forceBrandonToNormal),
	FUNCTION(o1_poisonDeathNow),
	FUNCTION(o1_setScaleMode),                 // 40
	FUNCTION(o1_openWSAFile),
	FUNCTION(o1_closeWSAFile),
	FUNCTION(o1_runWSAFromBeginningToEnd),
	FUNCTION(o1_displayWSAFrame),
	FUNCTION(o1_enterNewScene),                // 45
	FUNCTION(o1_setSpecialEnterXAndY),
	FUNCTION(o1_runWSAFrames),
	FUNCTION(o1_popBrandonIntoScene),
	FUNCTION(o1_restoreAllObjectBackgrounds),
	FUNCTION(o1_setCustomPaletteRange),        // 50
	FUNCTION(o1_loadPageFromDisk),
	FUNCTION(o1_customPrintTalkString),
	FUNCTION(o1_restoreCustomPrintBackground),
	FUNCTION(o1_hideMouse),
	FUNCTION(o1_showMouse),                   // 55
	FUNCTION(o1_getCharacterX),
	FUNCTION(o1_getCharacterY),
	FUNCTION(o1_changeCharactersFacing),
	FUNCTION(o1_copyWSARegion),
	FUNCTION(o1_printText),                    // 60
	FUNCTION(o1_random),
	FUNCTION(o1_loadSoundFile),
	FUNCTION(o1_displayWSAFrameOnHidPage),
	FUNCTION(o1_displayWSASequentialFrames),
	FUNCTION(o1_drawCharacterStanding),        // 65
	FUNCTION(o1_internalAnimOff),
	FUNCTION(o1_changeCharactersXAndY),
	FUNCTION(o1_clearSceneAnimatorBeacon),
	FUNCTION(o1_querySceneAnimatorBeacon),
	FUNCTION(o1_refreshSceneAnimator),         // 70
	FUNCTION(o1_placeItemInOffScene),
	FUNCTION(o1_wipeDownMouseItem),
	FUNCTION(o1_placeCharacterInOtherScene),
	FUNCTION(o1_getKey),
	FUNCTION(o1_specificItemInInventory),     // 75
	FUNCTION(o1_popMobileNPCIntoScene),
	FUNCTION(o1_mobileCharacterInScene),
	FUNCTION(o1_hideMobileCharacter),
	FUNCTION(o1_unhideMobileCharacter),
	FUNCTION(o1_setCharactersLocation),        // 80
	FUNCTION(o1_walkCharacterToPoint),
	FUNCTION(o1_specialEventDisplayBrynnsNote),
	FUNCTION(o1_specialEventRemoveBrynnsNote),
	FUNCTION(o1_setLogicPage),
	FUNCTION(o1_fatPrint),                     // 85
	FUNCTION(o1_preserveAllObjectBackgrounds),
	FUNCTION(o1_updateSceneAnimations),
	FUNCTION(o1_sceneAnimationActive),
	FUNCTION(o1_setCharactersMovementDelay),
	FUNCTION(o1_getCharactersFacing),          // 90
	FUNCTION(o1_bkgdScrollSceneAndMasksRight),
	FUNCTION(o1_dispelMagicAnimation),
	FUNCTION(o1_findBrightestFireberry),
	FUNCTION(o1_setFireberryGlowPalette),
	FUNCTION(o1_setDeathHandlerFlag),         // 95
	FUNCTION(o1_drinkPotionAnimation),
	FUNCTION(o1_makeAmuletAppear),
	FUNCTION(o1_drawItemShapeIntoScene),
	FUNCTION(o1_setCharactersCurrentFrame),
	FUNCTION(o1_waitForConfirmationMouseClick), // 100
	FUNCTION(o1_pageFlip),
	FUNCTION(o1_setSceneFile),
	FUNCTION(o1_getItemInMarbleVase),
	FUNCTION(o1_setItemInMarbleVase),
	FUNCTION(o1_addItemToInventory),          // 105
	FUNCTION(o1_intPrint),
	FUNCTION(o1_shakeScreen),
	FUNCTION(o1_createAmuletJewel),
	FUNCTION(o1_setSceneAnimCurrXY),
	FUNCTION(o1_poisonBrandonAndRemaps),       // 110
	FUNCTION(o1_fillFlaskWithWater),
	FUNCTION(o1_getCharactersMovementDelay),
	FUNCTION(o1_getBirthstoneGem),
	FUNCTION(o1_queryBrandonStatusBit),
	FUNCTION(o1_playFluteAnimation),           // 115
	FUNCTION(o1_playWinterScrollSequence),
	FUNCTION(o1_getIdolGem),
	FUNCTION(o1_setIdolGem),
	FUNCTION(o1_totalItemsInScene),
	FUNCTION(o1_restoreBrandonsMovementDelay), // 120
	FUNCTION(o1_setMousePos),
	FUNCTION(o1_getMouseState),
	FUNCTION(o1_setEntranceMouseCursorTrack),
	FUNCTION(o1_itemAppearsOnGround),
	FUNCTION(o1_setNoDrawShapesFlag),          // 125
	FUNCTION(o1_fadeEntirePalette),
	FUNCTION(o1_itemOnGroundHere),
	FUNCTION(o1_queryCauldronState),
	FUNCTION(o1_setCauldronState),
	FUNCTION(o1_queryCrystalState),            // 130
	FUNCTION(o1_setCrystalState),
	FUNCTION(o1_setPaletteRange),
	FUNCTION(o1_shrinkBrandonDown),
	FUNCTION(o1_growBrandonUp),
	FUNCTION(o1_setBrandonScaleXAndY),         // 135
	FUNCTION(o1_resetScaleMode),
	FUNCTION(o1_getScaleDepthTableValue),
	FUNCTION(o1_setScaleDepthTableValue),
	FUNCTION(o1_message),
	FUNCTION(o1_checkClickOnNPC),             // 140
	FUNCTION(o1_getFoyerItem),
	FUNCTION(o1_setFoyerItem),
	FUNCTION(o1_setNoItemDropRegion),
	FUNCTION(o1_walkMalcolmOn),
	FUNCTION(o1_unusedFunction145),           // 145
	FUNCTION(o1_setPlayingLoop),
	FUNCTION(o1_brandonToStoneSequence),
	FUNCTION(o1_brandonHealingSequence),
	FUNCTION(o1_unusedFunction149),
	FUNCTION(o1_pauseMusicSeconds),           // 150
	FUNCTION(o1_resetMaskRegion),
	FUNCTION(o1_setPaletteChangeFlag),
	FUNCTION(o1_fillRect),
	FUNCTION(o1_vocUnload),
	FUNCTION(o1_vocLoad),                     // 155
	FUNCTION(o1_dummy)
};
#undef FUNCTION

// Argument 0 is the first one. The result is a signed 16-bit value, so a script word of 0xFFFF
// arrives as -1, which the "leave it alone" tests such as the frame argument of
// o1_changeCharactersFacing depend on.
int16 arg(ScriptRunState *script, int n) {
	return ScriptInterpreter::stackPos(script, n);
}

// An item argument: items are signed bytes (-1 none), and only the low
// byte of the script's value counts.
int itemArg(ScriptRunState *script, int n) {
	// The mask and the cast work as a pair: 0x00FF becomes -1, and 0x011C becomes 0x1C, item 28.
	// Without the cast the empty item would come out as 255 and fail comparisons with -1.
	return (int8)(arg(script, n) & 0xFF);
}

// The scale rows the scripts may read and write.
bool scaleRowArg(int row) {
	// Rows run from 0 to kScaleTableSize - 1. Callers test this before they index _scaleTable,
	// because the row comes straight from the script.
	if (row >= 0 && row < kScaleTableSize)
		return true;
	warning("scale table row %d out of range", row);
	return false;
}

} // End of anonymous namespace

// Appends the wrappers in table order, so the position in _opcodes equals the function number as
// long as the list is empty on entry. Running this twice would append a second set behind the
// first. Each wrapper is bound to this engine object and so must not be called after the engine is
// gone.
void KyraEngine_v1::setupOpcodeTable() {
	for (const GameFunctionEntry &entry : kGameFunctions)
		_opcodes.push_back(new OpcodeImpl<KyraEngine_v1>(this, entry.function));
}

// Flags, waiting, input and engine state.

int KyraEngine_v1::o1_pauseTicks(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_pauseTicks(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	if (arg(script, 1))
		warning("STUB: special o1_pauseTicks");
	// The wait happens whatever the second argument was; the warning above doesn't replace it.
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
	// Whole seconds with the fraction cut off, so 2999 ms gives 2. The clock doesn't start with
	// the script, so a script has to compare two readings to measure a span. Dividing before the
	// cast keeps large millisecond counts from turning negative.
	return (int)(_system->getMillis() / 1000);
}

int KyraEngine_v1::o1_mouseIsPointer(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_mouseIsPointer(%p)", (void *)script);
	// The cursor is a plain pointer exactly when no item is held, and -1 in _mouseItem means that.
	return _mouseItem == -1 ? 1 : 0;
}

int KyraEngine_v1::o1_setScenePhasingFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setScenePhasingFlag(%p)", (void *)script);
	_scenePhasingFlag = 1;
	// The set and reset functions both return the flag's new value, 1 here and 0 in
	// o1_resetScenePhasingFlag.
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

// Waits unless a skip was already requested. The request is cleared at the end in every case, even
// when the time is zero or negative, so one request can't also cancel a later pause. The argument
// is in seconds, so 5 becomes a delay of 5000 ms.
void KyraEngine_v1::pauseSeconds(int seconds) {
	if (seconds > 0 && !_skipRequested)
		delay(seconds * 1000, true);
	_skipRequested = false;
}

int KyraEngine_v1::o1_pauseSeconds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_pauseSeconds(%p) (%d)", (void *)script, arg(script, 0));
	pauseSeconds(arg(script, 0));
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
	// Both ends can come up: arguments 1 and 6 give a number from 1 to 6. The test above also
	// keeps the range from being negative, which the unsigned parameters of the generator couldn't
	// express.
	return (int)_rnd.getRandomNumberRng(minimum, maximum);
}

int KyraEngine_v1::o1_getKey(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getKey(%p)", (void *)script);
	// The script learns that something happened but not what, since the result is 0 for whatever
	// event ended the wait.
	waitForEvent();
	return 0;
}

int KyraEngine_v1::o1_setDeathHandlerFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setDeathHandlerFlag(%p) (%d)", (void *)script, arg(script, 0));
	// Only the low byte is kept, so a script value of 256 would store 0.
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

// Takes a position and a size but stores two corners, both inside the rectangle, which is why 1 is
// subtracted. With x 10 and width 20 the entries 0 and 2 become 10 and 29. The fifth argument is
// stored as it is.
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
	// The result of the check goes back to the script unchanged, so the script can branch on it.
	return checkForNPCScriptRun(arg(script, 0), arg(script, 1));
}

int KyraEngine_v1::o1_pauseMusicSeconds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_pauseMusicSeconds(%p) (%d)", (void *)script, arg(script, 0));
	// Uses the same wait as o1_pauseSeconds, so a pending skip request shortens it and is used up
	// by it in the same way.
	pauseSeconds(arg(script, 0));
	return 0;
}

int KyraEngine_v1::o1_setPaletteChangeFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setPaletteChangeFlag(%p) (%d)", (void *)script, arg(script, 0));
	_roomColoursLoaded = arg(script, 0);
	// Read back after the store, so the script gets the value that the member holds now.
	return _roomColoursLoaded;
}

// Nothing is done here, but the number still has to lead to a function that returns normally. The
// result is 0, as it is for o1_vocLoad and o1_dummy.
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
// Both lines are written as escaped bytes, so the encoding in which this source is saved can't
// alter them. The search in o1_characterSays compares whole strings byte for byte, and a line that
// differs in one byte is left as it is.
const char kCorrectedLine[] = "\x83\x75\x83\x89\x83\x93\x83\x5C\x83\x93\x81\x41\x82\xDC\x82\xBD\x97\x88\x82\xBD\x82\xCC\x82\xA9\x81\x48";

// The first value is compared with _currentRoom in o1_fatPrint, the second with the fourth
// argument of o1_printText. Neither is an index into a table here.
enum {
	kRoomWithoutFatPrint = 117,
	kJapaneseSpecialColour = 7
};

} // End of anonymous namespace

// The argument layout depends on the release. With speech a number comes first and the text is
// argument 1; without it the text is argument 0 and -1 is passed in place of the number. Reading
// the wrong layout would treat a number as a string. The last two arguments are narrowed to signed
// bytes, so 0xFF counts as -1.
int KyraEngine_v1::o1_characterSays(ScriptRunState *script) {
	// A skip requested before this line must not still be pending when the line starts.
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
	// All three conditions must hold, so other releases never pay for or risk the comparison. Just
	// the local pointer is changed; the text in the script's own data stays as it was.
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

// A speech release puts a voice number in front of the text, and first is the offset that makes up
// for it. With speech the text is argument 1 and its numbers are 2 to 4; without speech they are 0
// and 1 to 3. Reads below go through first so that one call to the printer serves both layouts.
int KyraEngine_v1::o1_customPrintTalkString(ScriptRunState *script) {
	const int first = _flags.speech ? 1 : 0;
	if (_flags.speech)
		debugChannel(3, kDebugScriptFuncs, "o1_customPrintTalkString(%p) (%d, '%s', %d, %d, %d)", (void *)script, arg(script, 0),
		             ScriptInterpreter::stackPosString(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	else
		debugChannel(3, kDebugScriptFuncs, "o1_customPrintTalkString(%p) ('%s', %d, %d, %d)", (void *)script,
		             ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), arg(script, 3));
	// The voice file number exists only in the speech layout, so _flags.speech has to be tested
	// before argument 0 is read as one. An earlier voice is waited for before the new one starts,
	// so the two don't overlap.
	if (_flags.speech && speechEnabled()) {
		snd_voiceWaitForFinish(true);
		snd_playVoiceFile(arg(script, 0));
	}
	// Cleared after the wait for the earlier voice, so a skip made during that wait doesn't carry
	// over to this line.
	_skipRequested = false;
	_screen->hideMouse();
	// A release without speech must print, as there is no other way to get the line across. With
	// speech the text follows the player's setting, so voice alone is possible.
	if (!_flags.speech || textEnabled())
		_text->printTalkTextMessage(ScriptInterpreter::stackPosString(script, first), arg(script, first + 1), arg(script, first + 2),
		                            (uint8)arg(script, first + 3), 0, 2);
	_screen->updateScreen();
	_screen->showMouse();
	return 0;
}

// The counterpart of o1_customPrintTalkString. It deals with the voice first, so the text stays on
// the screen while the voice is waited for, and then puts back what was under the text. The pages
// are given here as 2 and 0, the reverse of the 0 and 2 used for printing.
int KyraEngine_v1::o1_restoreCustomPrintBackground(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_restoreCustomPrintBackground(%p)", (void *)script);
	snd_voiceWaitForFinish(true);
	snd_stopVoice();
	_screen->hideMouse();
	_text->restoreTalkTextMessageBkgd(2, 0);
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_printText(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_printText(%p) ('%s', %d, %d, 0x%X, 0x%X)", (void *)script,
	             ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	const char *text = ScriptInterpreter::stackPosString(script, 0);
	_screen->hideMouse();
	// For Japanese, colour 7 is a marker and not a colour to draw with: it selects the fixed pair
	// 0 and 128, and argument 4 is ignored. Any other colour, or any other language, takes both
	// colours from the script.
	if (_flags.lang == Common::JA_JPN && arg(script, 3) == kJapaneseSpecialColour)
		_screen->printText(text, arg(script, 1), arg(script, 2), 0, 128);
	else
		_screen->printText(text, arg(script, 1), arg(script, 2), (uint8)arg(script, 3), (uint8)arg(script, 4));
	_screen->updateScreen();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_fatPrint(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_fatPrint(%p) ('%s', %d, %d, %d, %d, %d)", (void *)script,
	             ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4),
	             arg(script, 5));
	// Tested before the cursor is hidden, so this early return can't leave a hide without its
	// matching show.
	if (_currentRoom == kRoomWithoutFatPrint)
		return 0;
	_screen->hideMouse();
	_text->printText(ScriptInterpreter::stackPosString(script, 0), arg(script, 1), arg(script, 2), (uint8)arg(script, 3),
	                 (uint8)arg(script, 4), (uint8)arg(script, 5), 1);
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_message(ScriptRunState *script) {
	// The same shift as in o1_customPrintTalkString: in a speech release the text is argument 1,
	// and the number before it isn't used here.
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

// Each of these needs a definition because kGameFunctions takes its address. They touch no engine
// state, and a script that tests the result gets 0.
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

// Characters, walking and scaling.

Character *KyraEngine_v1::characterArg(ScriptRunState *script, int n) {
	// Turns an argument into a character record, or into null with a warning when the index is
	// outside the list. Callers return early or hand back 0 on null. Those that also need the
	// number itself read the argument again, which is fine once this has accepted it.
	const int index = arg(script, n);
	if (index >= 0 && index < kCharacterCount)
		return &_characterList[index];
	warning("character %d out of range", index);
	return 0;
}

int KyraEngine_v1::o1_walkPlayerToPoint(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_walkPlayerToPoint(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	// Read once and kept, because it decides both the hold and the release of the walk timers. The
	// two tests must agree, or the timers would stay held after the walk.
	const int mode = arg(script, 2);
	if (!mode)
		holdWalkTimers(true);
	// Does the walking and tells whether it led into another room. With mode 0 the walk timers are
	// held for the whole of it.
	const int entered = handleSceneChange(arg(script, 0), arg(script, 1), mode, arg(script, 3));
	if (!mode)
		holdWalkTimers(false);
	// A new room ends the script that walked the player out of the old one.
	if (entered)
		_scriptInterpreter->initState(script, script->dataPtr);
	// A one-time signal: it is cleared as it is reported, so the script sees 1 for the walk that
	// was broken off and 0 for the next one unless it is broken off again. This is looked at even
	// after the script state was reset.
	if (_walkClickAbort) {
		_walkClickAbort = 0;
		return 1;
	}
	return 0;
}

int KyraEngine_v1::o1_setBrandonStatusBit(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setBrandonStatusBit(%p) (%d)", (void *)script, arg(script, 0));
	// Bits are added to those already set. Calling this with 0 changes nothing, and no value
	// passed here can clear a bit.
	_brandonStatusBits |= (uint16)arg(script, 0);
	return 0;
}

int KyraEngine_v1::o1_getCharactersLocation(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getCharactersLocation(%p) (%d)", (void *)script, arg(script, 0));
	const Character *ch = characterArg(script, 0);
	// The scene number is stored unsigned, and the cast lets a stored 0xFFFF reach the script as
	// -1. An index outside the list gives 0, the same answer as scene 0.
	return ch ? (int16)ch->sceneId : 0;
}

// Fills the whole scale table from two rows and their scales. Rows above first get top, rows from
// last on get bottom, and those between are interpolated. With first 100, top 128, last 140 and
// bottom 256, row 100 gets 128, row 101 gets 128 + 128 / 40 = 131, row 139 gets 252 and row 140
// gets 256.
int KyraEngine_v1::o1_setScaleMode(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setScaleMode(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	const int first = arg(script, 0), top = arg(script, 1), last = arg(script, 2), bottom = arg(script, 3);
	for (int row = 0; row < MIN<int>(first, kScaleTableSize); ++row)
		_scaleTable[row] = (uint16)top;
	// Between the two rows the scale runs evenly from top to bottom; a first
	// row above the screen starts the run part of the way down.
	const int startRow = MAX(first, 0);
	// The sum holds the undivided distance from top, so rounding doesn't build up from row to row.
	// With first -20, last 140 and scales 128 and 256, row 0 starts with 20 * 128 = 2560, and 2560
	// / 160 adds 16 to give 144.
	int sum = (startRow - first) * (bottom - top);
	for (int row = startRow; row < MIN<int>(last, kScaleTableSize); ++row) {
		// The division can't be by zero: the loop runs only while row is below last, and row is
		// never below first, so last - first is at least 1 here. When last isn't above first, the
		// loop is passed over.
		_scaleTable[row] = (uint16)(top + sum / (last - first));
		sum += bottom - top;
	}
	// Runs after the other two loops, so when last lies above first on the screen the rows from
	// last on end up with bottom, even those the first loop had given top.
	for (int row = MAX(last, 0); row < kScaleTableSize; ++row)
		_scaleTable[row] = (uint16)bottom;
	_scaleMode = 1;
	return 1;
}

int KyraEngine_v1::o1_setSpecialEnterXAndY(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setSpecialEnterXAndY(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	_nextEntryX = arg(script, 0);
	_nextEntryY = arg(script, 1);
	// The pair -1, -1 is a special entry and also changes the player's frame. One coordinate of -1
	// with a real other one doesn't count.
	if (_nextEntryX == -1 && _nextEntryY == -1)
		_characterList[0].animFrame = 88;
	return 0;
}

int KyraEngine_v1::o1_getCharacterX(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getCharacterX(%p) (%d)", (void *)script, arg(script, 0));
	const Character *ch = characterArg(script, 0);
	return ch ? ch->x1 : 0;
}

int KyraEngine_v1::o1_getCharacterY(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getCharacterY(%p) (%d)", (void *)script, arg(script, 0));
	const Character *ch = characterArg(script, 0);
	return ch ? ch->y1 : 0;
}

// Moves a character within the scene. The saved backgrounds are put back before the move and taken
// again after it, because what was saved belongs to the old position; moving first would leave the
// old image behind. Both coordinate pairs are set alike. Nothing is redrawn here, so the objects
// appear again with the next update.
int KyraEngine_v1::o1_changeCharactersXAndY(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_changeCharactersXAndY(%p) (%d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	int x = arg(script, 1), y = arg(script, 2);
	_animator->restoreAllObjectBackground();
	// Places are kept on a grid 4 wide and 2 high, rounded down, so 157, 93 becomes 156, 92. If
	// either coordinate is -1 both are stored as given: rounding would turn an x of -1 into -4 and
	// lose the marker.
	if (x != -1 && y != -1) {
		x &= ~3;
		y &= ~1;
	}
	ch->x1 = ch->x2 = (int16)x;
	ch->y1 = ch->y2 = (int16)y;
	_animator->preserveAllBackgrounds();
	return 0;
}

// Writes the record and nothing else: no background is restored and no animator object is changed.
// The position is put on the same grid of 4 by 2 as in o1_changeCharactersXAndY, but without an
// exception for -1, so -1, -1 would be stored as -4, -2.
int KyraEngine_v1::o1_placeCharacterInOtherScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_placeCharacterInOtherScene(%p) (%d, %d, %d, %d, %d, %d)", (void *)script,
	             arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	ch->sceneId = (uint16)arg(script, 1);
	ch->x1 = ch->x2 = (int16)(arg(script, 2) & ~3);
	ch->y1 = ch->y2 = (int16)(arg(script, 3) & ~1);
	ch->facing = (uint8)arg(script, 4);
	ch->animFrame = (uint16)arg(script, 5);
	return 0;
}

// Changes the character's scene and keeps its animator object in step. Leaving the player's scene
// makes the object inactive and entering it makes it active; a move between two other scenes, or
// to the same one, leaves the object alone. No position or frame is set here.
int KyraEngine_v1::o1_setCharactersLocation(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setCharactersLocation(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	const int index = arg(script, 0);
	const uint16 scene = (uint16)arg(script, 1);
	const uint16 playerScene = _characterList[0].sceneId;
	// The list of actors has its own size, so a character beyond it has no object to switch and
	// just gets the new scene number.
	if (index < kAnimActors) {
		AnimObject &obj = _animator->actors()[index];
		if (ch->sceneId == playerScene && scene != playerScene)
			obj.active = 0;
		else if (ch->sceneId != playerScene && scene == playerScene)
			obj.active = 1;
	}
	// Stored last, because the tests above compare the old scene with the new one.
	ch->sceneId = scene;
	return 0;
}

// Plans a path for a character and then walks it step by step, returning when the walk is over.
// Between steps the scene animations, cursor, timers, objects and text fade are kept going, so the
// game doesn't freeze while the script waits here.
int KyraEngine_v1::o1_walkCharacterToPoint(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_walkCharacterToPoint(%p) (%d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	const int character = arg(script, 0);
	// Raised just for the path search below and lowered right after it, before any of the returns,
	// so it can't stay set.
	_npcWalkPlanning = 1;
	const int steps = findWay(ch->x1, ch->y1, arg(script, 1), arg(script, 2), _movFacingTable, kMovFacingTableSize);
	// Keeps the longest path found so far. kNoPath is a marker and not a length, so it must not
	// enter the maximum.
	if (steps != kNoPath && steps > _longestPathSteps)
		_longestPathSteps = steps;
	_npcWalkPlanning = 0;
	if (steps == 0 || steps == kNoPath)
		return 0;
	// The table ends at kMoveEnd, and the size test stops the walk if no such entry comes. Values
	// outside 0 to 7 aren't directions; they are passed over without a step or a wait.
	for (int i = 0; i < kMovFacingTableSize && _movFacingTable[i] != kMoveEnd && !_quitRequested; ++i) {
		const int32 direction = _movFacingTable[i];
		if (direction < 0 || direction > 7)
			continue;
		// The direction in the table is turned round before it is stored as the facing. The facing
		// must be set before setCharacterPosition is called for the step.
		ch->facing = (uint8)getOppositeFacingDirection(direction);
		setCharacterPosition(character, 0);
		// Other characters walk on through skip requests.
		const uint32 deadline = _system->getMillis() + getTimerDelay(kTimerPlayerWalk + character) * _tickMillis;
		// Holds the step for the character's own walk delay, which is in ticks and is turned into
		// milliseconds with _tickMillis. A character with a longer delay therefore walks more
		// slowly. A request to quit ends the wait and the loop around it.
		while (_system->getMillis() < deadline && !_quitRequested) {
			_sprites->updateSceneAnims();
			updateMousePointer();
			updateGameTimers();
			_animator->updateAllObjectShapes();
			updateTextFade();
			// The last 9 ms are spent re-checking the clock.
			if (deadline - _system->getMillis() > 9)
				delay(10);
		}
	}
	return 0;
}

int KyraEngine_v1::o1_setCharactersMovementDelay(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setCharactersMovementDelay(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	// The record itself isn't needed; the lookup serves as the range check. The timers of the
	// characters follow one another from kTimerPlayerWalk, so an unchecked index would reach some
	// other timer.
	if (characterArg(script, 0))
		setTimerDelay(kTimerPlayerWalk + arg(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_getCharactersFacing(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getCharactersFacing(%p) (%d)", (void *)script, arg(script, 0));
	const Character *ch = characterArg(script, 0);
	return ch ? ch->facing : 0;
}

int KyraEngine_v1::o1_setCharactersCurrentFrame(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setCharactersCurrentFrame(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	Character *ch = characterArg(script, 0);
	if (ch)
		ch->animFrame = (uint16)arg(script, 1);
	return 0;
}

int KyraEngine_v1::o1_getCharactersMovementDelay(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getCharactersMovementDelay(%p) (%d)", (void *)script, arg(script, 0));
	return characterArg(script, 0) ? getTimerDelay(kTimerPlayerWalk + arg(script, 0)) : 0;
}

int KyraEngine_v1::o1_queryBrandonStatusBit(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_queryBrandonStatusBit(%p) (%d)", (void *)script, arg(script, 0));
	// The argument is a mask, and one matching bit is enough: with bits 1 and 4 set, a mask of 6
	// gives 1 and a mask of 2 gives 0.
	return (_brandonStatusBits & (uint16)arg(script, 0)) ? 1 : 0;
}

int KyraEngine_v1::o1_resetScaleMode(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_resetScaleMode(%p)", (void *)script);
	// The table keeps its contents, so what o1_setScaleMode computed is still there if the mode is
	// turned on again.
	_scaleMode = 0;
	return 0;
}

int KyraEngine_v1::o1_getScaleDepthTableValue(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getScaleDepthTableValue(%p) (%d)", (void *)script, arg(script, 0));
	return scaleRowArg(arg(script, 0)) ? (int16)_scaleTable[arg(script, 0)] : 0;
}

int KyraEngine_v1::o1_setScaleDepthTableValue(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setScaleDepthTableValue(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	if (scaleRowArg(arg(script, 0)))
		_scaleTable[arg(script, 0)] = (uint16)arg(script, 1);
	// The value goes back to the script even when the row was refused, so the result doesn't tell
	// whether it was stored.
	return arg(script, 1);
}

// Scenes.

int KyraEngine_v1::o1_phaseInSameScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_phaseInSameScene(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	transcendScenes(arg(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_enterNewScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_enterNewScene(%p) (%d, %d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	enterNewScene(arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	return 0;
}

int KyraEngine_v1::o1_setSceneFile(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setSceneFile(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	setSceneFile(arg(script, 0), arg(script, 1));
	return 0;
}

// Items and puzzle state.

namespace {

// Fireberry item numbers rise as the berry grows dimmer, from 28 to 33, so the lower number is the
// brighter berry. The glow palettes are indexes into kPaletteList. The offset is in bytes, and at
// three bytes a colour 684 is the start of colour 228.
enum {
	kItemWithOwnRegion = 43,
	kFireberryBrightest = 28,
	kFireberryDimmest = 33,
	kFirstGlowPalette = 8,
	kBurntOutGlowPalette = 12,
	kSpecialFormGlowPalette = 14,
	kGlowPaletteOffset = 684,
	kGlowPaletteBytes = 44
};

// Rooms lit so that a fireberry glows as if it were the second brightest.
struct RoomRange {
	// Both ends belong to the range, so a single room has the same number twice.
	int first, last;
};

// The last range covers the twelve rooms from 187 to 198. Both the search for the brightest berry
// and the choice of glow palette use this list, so a change here affects the two together.
const RoomRange kLitRooms[] = { { 133, 133 }, { 137, 137 }, { 165, 165 }, { 173, 173 }, { 187, 198 } };

bool isLitRoom(int room) {
	for (const RoomRange &range : kLitRooms)
		if (room >= range.first && room <= range.last)
			return true;
	return false;
}

// A script's index into one of the puzzle tables; null (and a warning)
// outside it.
int8 *tableEntry(int8 *table, int size, int index, const char *name) {
	// The caller chooses what a null means: the idol gems then read as 0 and the foyer items as
	// -1, while the two setters store nothing. The name is used just for the warning.
	if (index >= 0 && index < size)
		return &table[index];
	warning("%s index %d out of range", name, index);
	return 0;
}

} // End of anonymous namespace

int KyraEngine_v1::o1_magicInMouseItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_magicInMouseItem(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	magicInMouseItem(arg(script, 0), itemArg(script, 1), -1);
	return 0;
}

// Puts an item on the ground of the player's scene at the given place and draws it at once. The
// room tables are filled in before animPlaceGameItem, which is told just the slot and the scene
// and not the item or its position.
int KyraEngine_v1::o1_dropItemInScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_dropItemInScene(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	const int item = itemArg(script, 0);
	const uint16 scene = _characterList[0].sceneId;
	const int place = findFreeItemInScene(scene);
	// Here 0xFF means that the room has no free slot. The item then goes to another scene through
	// placeItemInGenericMapScene, with 1 as the second argument except for item 43, which passes
	// 0. Without this test 255 would be used as a slot number.
	if (place == 0xFF) {
		placeItemInGenericMapScene(item, item == kItemWithOwnRegion ? 0 : 1);
		return 0;
	}
	Room &room = _roomTable[scene];
	room.itemsTable[place] = (uint8)item;
	room.itemsXPos[place] = (uint16)arg(script, 1);
	room.itemsYPos[place] = (uint8)arg(script, 2);
	_screen->hideMouse();
	_animator->animPlaceGameItem(place, scene);
	_animator->updateAllObjectShapes();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_createMouseItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_createMouseItem(%p) (%d)", (void *)script, arg(script, 0));
	createMouseItem(itemArg(script, 0));
	return 0;
}

int KyraEngine_v1::o1_destroyMouseItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_destroyMouseItem(%p)", (void *)script);
	destroyMouseItem();
	return 0;
}

int KyraEngine_v1::o1_setBirthstoneGem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setBirthstoneGem(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	const int index = arg(script, 0);
	// An index outside the table is refused without a warning, and the result tells the script: 1
	// when the gem was stored, 0 when it wasn't.
	if (index < 0 || index >= ARRAYSIZE(_birthstoneGemTable))
		return 0;
	_birthstoneGemTable[index] = (int8)arg(script, 1);
	return 1;
}

int KyraEngine_v1::o1_placeItemInGenericMapScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_placeItemInGenericMapScene(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	placeItemInGenericMapScene(itemArg(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_magicOutMouseItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_magicOutMouseItem(%p) (%d)", (void *)script, arg(script, 0));
	magicOutMouseItem(arg(script, 0), -1);
	return 0;
}

// Puts an item into a room's tables without drawing anything, so it shows when that room is next
// set up from them. The room number is checked before a slot is looked for. A full room is left as
// it is, unlike in o1_dropItemInScene, where the item is passed on to another scene.
int KyraEngine_v1::o1_placeItemInOffScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_placeItemInOffScene(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	Room *target = room(arg(script, 3));
	if (!target) {
		warning("room %d out of range", arg(script, 3));
		return 0;
	}
	const int place = findFreeItemInScene(arg(script, 3));
	if (place == 0xFF)
		return 0;
	target->itemsTable[place] = (uint8)arg(script, 0);
	target->itemsXPos[place] = (uint16)arg(script, 1);
	target->itemsYPos[place] = (uint8)arg(script, 2);
	return 0;
}

int KyraEngine_v1::o1_wipeDownMouseItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_wipeDownMouseItem(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	// The cursor stays hidden until the item is gone from it, so it comes back as the plain
	// pointer. The position is in arguments 1 and 2; argument 0 goes just to the debug line.
	_screen->hideMouse();
	wipeDownMouseItem(arg(script, 1), arg(script, 2));
	destroyMouseItem();
	_screen->showMouse();
	return 0;
}

// Looks for the brightest fireberry in the player's hand, in the inventory and on the ground of
// the scene. The result is the item number, or -1 when there is none, which
// o1_setFireberryGlowPalette accepts as it is.
int KyraEngine_v1::o1_findBrightestFireberry(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_findBrightestFireberry(%p)", (void *)script);
	const uint16 scene = _characterList[0].sceneId;
	// Comes before the search, so a lit room gives this answer whatever the player holds, even
	// with no berry at all.
	if (isLitRoom(scene))
		return kFireberryFirstAge;
	// Nothing beats item 28, so the search can stop as soon as one turns up. The same test is
	// repeated in both loops below.
	if (_mouseItem == kFireberryBrightest)
		return kFireberryBrightest;
	int brightest = -1;
	auto consider = [&](int item) {
		// Keeps the lowest number in the range of the dimmer berries, so 33 in the hand and 32 on
		// the ground give 32. Empty slots read as 255 and other items fall outside the range, so
		// they need no test of their own.
		if (item >= kFireberryFirstAge && item <= kFireberryDimmest && (brightest == -1 || item < brightest))
			brightest = item;
	};
	consider(_mouseItem);
	for (uint8 item : _characterList[0].inventoryItems) {
		if (item == kFireberryBrightest)
			return kFireberryBrightest;
		consider(item);
	}
	// A scene number without a room leaves the search with what the hand and the inventory gave.
	if (const Room *here = room(scene)) {
		for (uint8 item : here->itemsTable) {
			if (item == kFireberryBrightest)
				return kFireberryBrightest;
			consider(item);
		}
	}
	return brightest;
}

int KyraEngine_v1::o1_setFireberryGlowPalette(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setFireberryGlowPalette(%p) (%d)", (void *)script, arg(script, 0));
	// Each dimmer fireberry has the next glow palette.
	int palette = kFirstGlowPalette;
	// Items 30, 31 and 32 lead to palettes 9, 10 and 11. A berry of 33 and no berry at all share
	// palette 12, and everything else, the brightest berry included, keeps palette 8.
	switch (itemArg(script, 0)) {
	case 30: palette = kFirstGlowPalette + 1; break;
	case 31: palette = kFirstGlowPalette + 2; break;
	case 32: palette = kFirstGlowPalette + 3; break;
	case 33:
	case -1: palette = kBurntOutGlowPalette; break;
	default: break;
	}
	// The special form overrides the berry's palette, except in the lit rooms, where the choice
	// made above stands.
	if ((_brandonStatusBits & kBrandonSpecialForm1) && !isLitRoom(_characterList[0].sceneId))
		palette = kSpecialFormGlowPalette;
	int count = 0;
	const uint8 *const *table = _staticres->loadPaletteTable(kPaletteList, count);
	// The list may be absent, shorter than the index or without this entry, and each of these
	// would make the copy below read from nowhere. The palette is then left unchanged.
	if (!table || palette >= count || !table[palette]) {
		warning("glow palette %d missing", palette);
		return 0;
	}
	// Changes palette 1 in memory, from colour 228 on. The screen's colours aren't set here, so
	// the glow shows once palette 1 is put to use.
	memcpy(_screen->getPalette(1) + kGlowPaletteOffset, table[palette], kGlowPaletteBytes);
	return 0;
}

void KyraEngine_v1::drawShapeIntoScene(const uint8 *shape, int x, int y, int flags) {
	// The objects over the scene are taken off, the shape joins the
	// background and the screen, and the objects come back over it.
	_screen->hideMouse();
	// Has to come before the drawing. Restoring afterwards would write the old saved pixels over
	// the new shape wherever an object overlaps it.
	_animator->restoreAllObjectBackground();
	_screen->drawShape(2, shape, x, y, 0, flags);
	_screen->drawShape(0, shape, x, y, 0, flags);
	// The backgrounds saved for the objects don't contain the new shape yet. They are marked,
	// saved again with the shape in them, and then the objects themselves are marked and redrawn.
	// Without the new save, the shape would get holes when an object moved away.
	_animator->flagAllObjectsForBkgdChange();
	_animator->preserveAnyChangedBackgrounds();
	_animator->flagAllObjectsForRefresh();
	_animator->updateAllObjectShapes();
	_screen->showMouse();
}

int KyraEngine_v1::o1_drawItemShapeIntoScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_drawItemShapeIntoScene(%p) (%d, %d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	const uint8 *shape = itemShape(itemArg(script, 0));
	const int x = arg(script, 1), y = arg(script, 2);
	const int flags = arg(script, 3) ? kDrawMirrorX : 0;
	// With argument 4 set the shape goes just to page 2, and the visible page is left as it is.
	// Otherwise it is drawn on both pages, and the objects are put back over it.
	if (arg(script, 4)) {
		_screen->drawShape(2, shape, x, y, 0, flags);
		return 0;
	}
	drawShapeIntoScene(shape, x, y, flags);
	return 0;
}

int KyraEngine_v1::o1_getItemInMarbleVase(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getItemInMarbleVase(%p)", (void *)script);
	return _marbleVaseItem;
}

int KyraEngine_v1::o1_setItemInMarbleVase(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setItemInMarbleVase(%p) (%d)", (void *)script, arg(script, 0));
	_marbleVaseItem = (int8)arg(script, 0);
	return 0;
}

int KyraEngine_v1::o1_getBirthstoneGem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getBirthstoneGem(%p) (%d)", (void *)script, arg(script, 0));
	const int index = arg(script, 0);
	// Outside the table the answer is 0, with no warning, to match o1_setBirthstoneGem.
	return index >= 0 && index < ARRAYSIZE(_birthstoneGemTable) ? _birthstoneGemTable[index] : 0;
}

int KyraEngine_v1::o1_getIdolGem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getIdolGem(%p) (%d)", (void *)script, arg(script, 0));
	const int8 *entry = tableEntry(_idolGemsTable, ARRAYSIZE(_idolGemsTable), arg(script, 0), "idol gem");
	return entry ? *entry : 0;
}

int KyraEngine_v1::o1_setIdolGem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setIdolGem(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	if (int8 *entry = tableEntry(_idolGemsTable, ARRAYSIZE(_idolGemsTable), arg(script, 0), "idol gem"))
		*entry = (int8)arg(script, 1);
	return 0;
}

int KyraEngine_v1::o1_totalItemsInScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_totalItemsInScene(%p) (%d)", (void *)script, arg(script, 0));
	if (!room(arg(script, 0))) {
		warning("room %d out of range", arg(script, 0));
		return 0;
	}
	return countItemsInScene(arg(script, 0));
}

int KyraEngine_v1::o1_itemAppearsOnGround(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_itemAppearsOnGround(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	// The item lands in the player's current scene. It is passed as an unsigned byte, so -1 would
	// arrive as 255.
	processItemDrop(_characterList[0].sceneId, (uint8)arg(script, 0), arg(script, 1), arg(script, 2), 2, 0);
	return 0;
}

int KyraEngine_v1::o1_itemOnGroundHere(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_itemOnGroundHere(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	const Room *here = room(arg(script, 0));
	if (!here) {
		warning("room %d out of range", arg(script, 0));
		return 0;
	}
	// Compares as unsigned bytes, because that is how the room stores its items. Asking for -1
	// therefore finds a slot that holds 0xFF, and not a real item.
	for (uint8 item : here->itemsTable)
		if (item == (uint8)arg(script, 1))
			return 1;
	return 0;
}

int KyraEngine_v1::o1_queryCauldronState(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_queryCauldronState(%p)", (void *)script);
	return _cauldronState;
}

int KyraEngine_v1::o1_setCauldronState(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setCauldronState(%p) (%d)", (void *)script, arg(script, 0));
	_cauldronState = (int8)arg(script, 0);
	// The script gets its own argument back and not the stored byte: for 200 the result is 200,
	// while the state, kept as a signed byte, is -56.
	return arg(script, 0);
}

int KyraEngine_v1::o1_queryCrystalState(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_queryCrystalState(%p) (%d)", (void *)script, arg(script, 0));
	const int which = arg(script, 0);
	// There are two crystals, 0 and 1. For any other number the answer is -1, so that it can be
	// told from a state of 0.
	return which == 0 || which == 1 ? _crystalState[which] : -1;
}

int KyraEngine_v1::o1_setCrystalState(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setCrystalState(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	const int which = arg(script, 0);
	if (which == 0 || which == 1)
		_crystalState[which] = (int8)arg(script, 1);
	return arg(script, 1);
}

int KyraEngine_v1::o1_getFoyerItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_getFoyerItem(%p) (%d)", (void *)script, arg(script, 0));
	const int8 *entry = tableEntry(_foyerItemTable, ARRAYSIZE(_foyerItemTable), arg(script, 0), "foyer item");
	// The fallback is -1, the value for no item, and not 0, which is an item number.
	return entry ? *entry : -1;
}

int KyraEngine_v1::o1_setFoyerItem(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setFoyerItem(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	if (int8 *entry = tableEntry(_foyerItemTable, ARRAYSIZE(_foyerItemTable), arg(script, 0), "foyer item"))
		*entry = (int8)arg(script, 1);
	return arg(script, 1);
}

int KyraEngine_v1::o1_setNoItemDropRegion(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setNoItemDropRegion(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	addToNoDropRects(arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3));
	return 0;
}

// Movies, palettes and pages.

namespace {

// The two values of 45 have nothing to do with each other: one is compared with the current room
// and the other is a game flag. Amiga palettes here are 96 bytes, 32 colours of three bytes, and
// the source offset of 1152 is twelve such palettes further on.
enum {
	kSceneWithHeldFrame = 45,
	kHeldFrame = 18,
	kFlagAmuletAppeared = 45,
	kAmuletX = 224,
	kAmuletY = 152,
	kAmuletFrameTicks = 5,
	kEndOfAmuletFrames = 0xFF,
	kAmuletSound = 112,
	kAmigaFadeFromPalette = 13,
	kAmigaFadeSourceOffset = 1152,
	kAmigaPaletteBytes = 96
};

// Sounds of the amulet's appearance, by frame code.
struct AmuletFrameSound {
	uint8 frame;
	int sound;
};

// Frames 3 and 7 share sound 113. A frame code that isn't listed is shown without a sound, and a
// listed one plays its sound again each time the sequence comes back to it.
const AmuletFrameSound kAmuletFrameSounds[] = { { 3, 113 }, { 7, 113 }, { 5, 114 }, { 14, 115 } };

// The note of Brynn by the speech release's language.
struct NotePicture {
	int32 language;
	const char *name;
};

// The three English codes lead to one picture, since the search compares the language exactly. A
// language without a row finds no picture.
const NotePicture kNotePictures[] = {
	{ Common::EN_ANY, "NOTEENG.CPS" }, { Common::EN_GRB, "NOTEENG.CPS" }, { Common::EN_USA, "NOTEENG.CPS" },
	{ Common::FR_FRA, "NOTEFRE.CPS" }, { Common::DE_DEU, "NOTEGER.CPS" }
};

} // End of anonymous namespace

// The line number in the warning is the one in this function, whoever called it, so the debug line
// of the game function is what tells the caller.
bool KyraEngine_v1::pageArg(int page) {
	if (page >= 0 && page < SCREEN_PAGE_NUM)
		return true;
	// The screen's own check, kept as a warning: the function does nothing.
	warning("Assertion failed pageNum < SCREEN_PAGE_NUM (%s, %d)", __FILE__, __LINE__);
	return false;
}

// Null, with a warning, when the script's number has no movie object. A movie that exists but is
// closed is still returned, so callers test for null and not for an open file.
Movie *KyraEngine_v1::movieArg(ScriptRunState *script, int n) {
	Movie *movie = movieObject(arg(script, n));
	if (!movie)
		warning("movie object %d out of range", arg(script, n));
	return movie;
}

// Waits until ticks have passed since shownAt, which may lie before the call, so time already
// spent on drawing can count. With ticks 0 the end is already reached and nothing is updated. When
// animate is off the screen is still refreshed, but the scene stands still.
void KyraEngine_v1::waitFrameTicks(uint32 shownAt, int ticks, bool skippable, bool animate) {
	const uint32 end = shownAt + ticks * _tickMillis;
	while (_system->getMillis() < end && !_quitRequested) {
		// The request is left set on purpose of the callers: o1_displayWSASequentialFrames reads
		// it after the wait to learn that it was cut short.
		if (skippable && _skipRequested)
			return;
		if (animate) {
			_sprites->updateSceneAnims();
			_animator->updateAllObjectShapes();
		} else {
			_screen->updateScreen();
		}
		// The last 9 ms are spent re-checking the clock.
		if (end - _system->getMillis() >= 10)
			delay(10);
	}
}

// The movie draws its frame itself and not through the animator, so the animator has to be told
// that the screen has changed. Frames should be shown through this and not by calling displayFrame
// directly.
void KyraEngine_v1::showMovieFrame(Movie *movie, int frame) {
	movie->displayFrame(frame);
	_animator->_updateScreen = true;
}

int KyraEngine_v1::o1_savePageToDisk(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_savePageToDisk(%p) ('%s', %d)", (void *)script, ScriptInterpreter::stackPosString(script, 0),
	             arg(script, 1));
	if (pageArg(arg(script, 1)))
		_screen->savePageToDisk(ScriptInterpreter::stackPosString(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_fadeSpecialPalette(ScriptRunState *script) {
	if (_flags.platform != Common::kPlatformAmiga) {
		debugChannel(3, kDebugScriptFuncs, "o1_fadeSpecialPalette(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
		             arg(script, 1), arg(script, 2), arg(script, 3));
		// The general case takes four arguments. On the Amiga the script passes three, so the
		// fourth must not be read there.
		_screen->fadeSpecialPalette(arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3));
		return 0;
	}
	debugChannel(3, kDebugScriptFuncs, "o1_fadeSpecialPalette(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	if (_currentRoom == kSceneWithHeldFrame) {
		warning("o1_fadeSpecialPalette not implemented");
		return 0;
	}
	// Request 13 copies a palette that lies later in the same buffer to its start and makes it the
	// screen's palette at once, with no steps between. The copy stays within one buffer, which is
	// why it is done with memmove. Other requests do nothing on the Amiga.
	if (arg(script, 0) == kAmigaFadeFromPalette) {
		uint8 *palette = _screen->getPalette(0);
		memmove(palette, palette + kAmigaFadeSourceOffset, kAmigaPaletteBytes);
		_screen->setScreenPalette(palette);
	}
	return 0;
}

int KyraEngine_v1::o1_openWSAFile(ScriptRunState *script) {
	const char *name = ScriptInterpreter::stackPosString(script, 0);
	debugChannel(3, kDebugScriptFuncs, "o1_openWSAFile(%p) ('%s', %d, %d, %d)", (void *)script, name, arg(script, 1), arg(script, 2),
	             arg(script, 3));
	Movie *movie = movieArg(script, 1);
	if (!movie)
		return 0;
	// Any non-zero argument 3 counts as 1. Argument 2 appears in the debug line and isn't used
	// otherwise.
	movie->open(name, arg(script, 3) ? 1 : 0, 0);
	// The scripts go on with a closed movie, which shows nothing.
	if (!movie->opened())
		warning("Couldn't open wsa file '%s'", name);
	return 0;
}

int KyraEngine_v1::o1_closeWSAFile(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_closeWSAFile(%p) (%d)", (void *)script, arg(script, 0));
	if (Movie *movie = movieArg(script, 0))
		movie->close();
	return 0;
}

// Plays every frame of the movie once and ignores skip requests, so just the end of the movie or
// quitting stops it. Each wait starts after its frame was drawn. Argument 4 decides whether the
// scene's animations go on beside the movie.
int KyraEngine_v1::o1_runWSAFromBeginningToEnd(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_runWSAFromBeginningToEnd(%p) (%d, %d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	Movie *movie = movieArg(script, 3);
	if (!movie)
		return 0;
	_screen->hideMouse();
	placeMovie(movie, arg(script, 0), arg(script, 1), 0);
	for (int frame = 0; frame < movie->frameCount() && !_quitRequested; ++frame) {
		showMovieFrame(movie, frame);
		waitFrameTicks(_system->getMillis(), arg(script, 2), false, arg(script, 4) != 0);
	}
	_screen->showMouse();
	return 0;
}

// The movie keeps its place and page between calls, so each function that shows frames sets them
// again first. Otherwise a frame would land where the previous function had left the movie.
void KyraEngine_v1::placeMovie(Movie *movie, int x, int y, int page) {
	movie->setX(x);
	movie->setY(y);
	movie->setTargetPage(page);
}

// Shows one frame and waits. The arguments are the frame, x, y, the ticks and the movie number.
// With fromCall the time counts from the start of this function: for a wait of 100 ms and 30 ms of
// drawing, 70 ms remain. Without it the full 100 ms follow the drawing. A skip ends the wait and
// stays pending.
void KyraEngine_v1::displayMovieFrameAndWait(ScriptRunState *script, int page, bool fromCall) {
	const uint32 start = _system->getMillis();
	Movie *movie = movieArg(script, 4);
	if (!movie)
		return;
	_screen->hideMouse();
	placeMovie(movie, arg(script, 1), arg(script, 2), page);
	showMovieFrame(movie, arg(script, 0));
	waitFrameTicks(fromCall ? start : _system->getMillis(), arg(script, 3), true, true);
	_screen->showMouse();
}

int KyraEngine_v1::o1_displayWSAFrame(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_displayWSAFrame(%p) (%d, %d, %d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2), arg(script, 3), arg(script, 4));
	displayMovieFrameAndWait(script, 0, false);
	return 0;
}

int KyraEngine_v1::o1_displayWSAFrameOnHidPage(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_displayWSAFrameOnHidPage(%p) (%d, %d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	// The frame goes to page 2 and not to the visible page, and the wait includes the time taken
	// to draw it, unlike in o1_displayWSAFrame.
	displayMovieFrameAndWait(script, 2, true);
	return 0;
}

int KyraEngine_v1::o1_runWSAFrames(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_runWSAFrames(%p) (%d, %d, %d, %d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5));
	Movie *movie = movieArg(script, 5);
	if (!movie)
		return 0;
	_screen->hideMouse();
	placeMovie(movie, arg(script, 0), arg(script, 1), 0);
	// Both ends are shown, so 3 to 5 gives three frames. When the first is above the last nothing
	// is shown; running backwards needs o1_displayWSASequentialFrames.
	for (int frame = arg(script, 3); frame <= arg(script, 4) && !_quitRequested; ++frame) {
		showMovieFrame(movie, frame);
		waitFrameTicks(_system->getMillis(), arg(script, 2), false, true);
	}
	_screen->showMouse();
	return 0;
}

// Shows the frames from first to last, both included, forwards or backwards, and may repeat the
// run. From 5 to 3 it shows 5, 4 and 3.
int KyraEngine_v1::o1_displayWSASequentialFrames(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_displayWSASequentialFrames(%p) (%d, %d, %d, %d, %d, %d, %d)", (void *)script,
	             arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5), arg(script, 6));
	Movie *movie = movieArg(script, 5);
	if (!movie)
		return 0;
	const int first = arg(script, 0), last = arg(script, 1), ticks = arg(script, 4);
	placeMovie(movie, arg(script, 2), arg(script, 3), 0);
	// One frame in one room is held without updating the scene and without listening for a skip.
	// The cursor hasn't been hidden yet, so returning here needs no matching show.
	if (first == kHeldFrame && last == kHeldFrame && _currentRoom == kSceneWithHeldFrame) {
		showMovieFrame(movie, kHeldFrame);
		delay(ticks * _tickMillis);
		return 0;
	}
	_screen->hideMouse();
	// A count of 0 or less still gives one pass.
	const int passes = MAX<int>(arg(script, 6), 1);
	const int step = last < first ? -1 : 1;
	bool skipped = false;
	for (int pass = 0; pass < passes && !skipped && !_quitRequested; ++pass) {
		for (int frame = first;; frame += step) {
			showMovieFrame(movie, frame);
			// After a skip the rest of the pass is still shown, but without waits, so the movie
			// ends on its last frame and the picture is what the script expects. Further passes
			// are dropped. A skip that was pending on entry counts too, and it isn't cleared here.
			if (!skipped) {
				waitFrameTicks(_system->getMillis(), ticks, true, true);
				skipped = _skipRequested;
			}
			// Tested after the frame is shown, so the last frame is included and equal ends give
			// one frame. With a test in the loop head, each direction would need its own
			// comparison.
			if (frame == last || _quitRequested)
				break;
		}
	}
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_setCustomPaletteRange(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setCustomPaletteRange(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	const int first = arg(script, 1), count = arg(script, 2);
	int entries = 0;
	const uint8 *const *table = _staticres->loadPaletteTable(kPaletteList, entries);
	// The list and the target range are checked before anything is copied. A range may end exactly
	// at colour 256, so 250 with 6 colours passes and 250 with 7 is refused.
	if (!table || arg(script, 0) < 0 || arg(script, 0) >= entries || first < 0 || count < 0 || first + count > 256) {
		warning("special palette %d, colours %d+%d out of range", arg(script, 0), first, count);
		return 0;
	}
	// Copies from the start of the chosen palette, whatever first is; first moves just the target.
	// The copy goes to palette 1 in memory and isn't sent to the screen here.
	memcpy(_screen->getPalette(1) + first * 3, table[arg(script, 0)], count * 3);
	return 0;
}

int KyraEngine_v1::o1_loadPageFromDisk(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_loadPageFromDisk(%p) ('%s', %d)", (void *)script, ScriptInterpreter::stackPosString(script, 0),
	             arg(script, 1));
	if (pageArg(arg(script, 1))) {
		_screen->hideMouse();
		_screen->loadPageFromDisk(ScriptInterpreter::stackPosString(script, 0), arg(script, 1));
		_screen->showMouse();
	}
	// Set even when the page number was refused, so the animator treats the screen as changed in
	// either case.
	_animator->_updateScreen = true;
	return 0;
}

// The far edges are exclusive, so a rectangle that ends exactly at the screen's edge passes, and
// so does an empty one. The check text is what the warning prints, so the caller should pass the
// condition in its own terms.
bool KyraEngine_v1::screenRectArg(int x, int y, int w, int h, const char *check) {
	if (x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= SCREEN_W && y + h <= SCREEN_H)
		return true;
	// The screen's own check, kept as a warning: nothing is drawn.
	warning("Assertion failed %s (%s, %d)", check, __FILE__, __LINE__);
	return false;
}

int KyraEngine_v1::o1_copyWSARegion(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_copyWSARegion(%p) (%d, %d, %d, %d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5));
	const int x = arg(script, 0), y = arg(script, 1), w = arg(script, 2), h = arg(script, 3);
	// The tests run from left to right and stop at the first failure, so one bad argument gives
	// one warning. The region keeps its position and changes just the page, from argument 4 to
	// argument 5.
	if (screenRectArg(x, y, w, h, "x1 + w <= SCREEN_W && y1 + h <= SCREEN_H") &&
	    pageArg(arg(script, 4)) && pageArg(arg(script, 5))) {
		_screen->hideMouse();
		_screen->copyRegion(x, y, x, y, w, h, arg(script, 4), arg(script, 5), 0);
		_screen->showMouse();
	}
	_animator->_updateScreen = true;
	return 0;
}

// Shows the note over the scene. Pages 2 and 0 are first saved to two files, since both are about
// to be overwritten, and o1_specialEventRemoveBrynnsNote reads the same files back. The two must
// therefore be called in this order.
int KyraEngine_v1::o1_specialEventDisplayBrynnsNote(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_specialEventDisplayBrynnsNote(%p)", (void *)script);
	_screen->hideMouse();
	_screen->savePageToDisk("HIDPAGE.TMP", 2);
	_screen->savePageToDisk("SEENPAGE.TMP", 0);
	const char *note = "NOTE.CPS";
	if (_flags.speech) {
		// In a speech release the picture depends on the language. If no row matches, note stays
		// null and nothing is loaded, but the region below is still copied to the screen.
		note = 0;
		for (const NotePicture &picture : kNotePictures)
			if (picture.language == _flags.lang)
				note = picture.name;
	}
	if (note)
		_screen->loadBitmap(note, 3, 3, 0);
	_screen->copyRegion(63, 8, 63, 8, 194, 128, 2, 0);
	_screen->updateScreen();
	_screen->showMouse();
	// Font 0 stays selected while the note is up. The removal selects font 1 and doesn't look at
	// which font was set before.
	_screen->setFont(0);
	return 0;
}

int KyraEngine_v1::o1_specialEventRemoveBrynnsNote(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_specialEventRemoveBrynnsNote(%p)", (void *)script);
	_screen->hideMouse();
	// These files exist after o1_specialEventDisplayBrynnsNote has written them, so this must not
	// run first. The names and page numbers have to match the ones used there.
	_screen->loadPageFromDisk("SEENPAGE.TMP", 0);
	_screen->loadPageFromDisk("HIDPAGE.TMP", 2);
	_screen->updateScreen();
	_screen->showMouse();
	_screen->setFont(1);
	return 0;
}

int KyraEngine_v1::o1_setLogicPage(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setLogicPage(%p) (%d)", (void *)script, arg(script, 0));
	if (pageArg(arg(script, 0)))
		_screen->setCurPage(arg(script, 0));
	// The result is the page that was asked for, even when it was refused; it isn't the page that
	// was current before.
	return arg(script, 0);
}

int KyraEngine_v1::o1_makeAmuletAppear(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_makeAmuletAppear(%p)", (void *)script);
	// A movie of its own, so none of the movie objects that scripts address by number is
	// disturbed.
	WSAMovieV1 amulet(this);
	amulet.open("AMULET.WSA", 1, 0);
	placeMovie(&amulet, kAmuletX, kAmuletY, 0);
	if (amulet.opened()) {
		_screen->hideMouse();
		snd_playSoundEffect(kAmuletSound);
		int size = 0;
		const uint8 *frames = _staticres->loadRawData(kAmuleteAnimSeq, size);
		// The sequence ends at its 0xFF marker or at the end of the data, whichever comes first.
		// Missing data gives no frames, but the cursor is still shown again afterwards.
		for (int i = 0; frames && i < size && frames[i] != kEndOfAmuletFrames && !_quitRequested; ++i) {
			// Taken before the sound and the drawing, so the time they need is part of the frame's
			// five ticks and doesn't slow the sequence.
			const uint32 end = _system->getMillis() + kAmuletFrameTicks * _tickMillis;
			for (const AmuletFrameSound &sound : kAmuletFrameSounds)
				if (sound.frame == frames[i])
					snd_playSoundEffect(sound.sound);
			showMovieFrame(&amulet, frames[i]);
			// A skip ends the wait and not the sequence: the remaining frames are still shown, one
			// right after another, and their sounds are still started.
			while (_system->getMillis() < end && !_quitRequested && !_skipRequested) {
				_sprites->updateSceneAnims();
				_animator->updateAllObjectShapes();
				// The last 9 ms are spent re-checking the clock.
				if (end - _system->getMillis() > 9)
					delay(10);
			}
		}
		_screen->showMouse();
	}
	// Outside the test for an open movie, so the flag is set even when the picture couldn't be
	// shown and scripts that depend on it can go on.
	setGameFlag(kFlagAmuletAppeared);
	amulet.close();
	return 0;
}

int KyraEngine_v1::o1_shakeScreen(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_shakeScreen(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	// Argument 0 is the number of shakes and argument 1 the pause after each in ticks. A count of
	// 0 or less does nothing.
	for (int i = 0; i < arg(script, 0) && !_quitRequested; ++i) {
		_screen->shakeScreen(1);
		delay(arg(script, 1) * _tickMillis);
	}
	return 0;
}

// Prepares a target palette by the mode in argument 0 and then fades to it over the time in
// argument 1. Modes outside 0 to 2 return before the fade, which is why target is set whenever the
// last call is reached.
int KyraEngine_v1::o1_fadeEntirePalette(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_fadeEntirePalette(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	const bool amiga = _flags.platform == Common::kPlatformAmiga;
	const int bytes = amiga ? (int)kAmigaPaletteBytes : (int)kPaletteSize;
	const uint8 *target = 0;
	switch (arg(script, 0)) {
	case 0:
		// Palette 2 is cleared to serve as black. The current colours in palette 0 are copied
		// aside first, to palette 4 on the Amiga and to 3 elsewhere, and then the screen fades
		// out.
		memset(_screen->getPalette(2), 0, bytes);
		memcpy(_screen->getPalette(amiga ? 4 : 3), _screen->getPalette(0), bytes);
		target = _screen->getPalette(2);
		break;
	case 1:
		if (!amiga) {
			warning("unimplemented o1_fadeEntirePalette function");
			return 0;
		}
		// The way back from mode 0 on the Amiga: the colours set aside in palette 4 return to
		// palette 0 and the screen fades to them.
		memcpy(_screen->getPalette(0), _screen->getPalette(4), bytes);
		target = _screen->getPalette(0);
		break;
	case 2:
		memset(_screen->getPalette(2), 0, bytes);
		// Elsewhere than on the Amiga, palette 1 becomes the current palette before the fade. On
		// the Amiga palette 0 is used with the colours it already has.
		if (!amiga)
			memcpy(_screen->getPalette(0), _screen->getPalette(1), bytes);
		target = _screen->getPalette(0);
		break;
	default:
		return 0;
	}
	_screen->fadePalette(target, arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_fillRect(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_fillRect(%p) (%d, %d, %d, %d, %d, 0x%X)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5));
	const int x1 = arg(script, 1), y1 = arg(script, 2), x2 = arg(script, 3), y2 = arg(script, 4);
	// Swapped corners fill nothing, and no check fails for them.
	if (x2 < x1 || y2 < y1)
		return 0;
	// Both corners belong to the rectangle, so the size is the difference plus 1: x from 10 to 19
	// is 10 wide. The swapped corners were sorted out above, so the size passed here is at least
	// 1.
	if (!pageArg(arg(script, 0)) || !screenRectArg(x1, y1, x2 - x1 + 1, y2 - y1 + 1, "x2 < SCREEN_W && y2 < SCREEN_H"))
		return 0;
	_screen->hideMouse();
	// The page current before the call is kept and set again after the fill, so a script that has
	// chosen a page with o1_setLogicPage doesn't lose it.
	const int oldPage = _screen->setCurPage(arg(script, 0));
	_screen->fillRect(x1, y1, x2, y2, (uint8)(arg(script, 5) & 0xFF), arg(script, 0));
	_screen->setCurPage(oldPage);
	_screen->showMouse();
	return 0;
}

// The player's special animations and the amulet.

int KyraEngine_v1::o1_forceBrandonToNormal(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_forceBrandonToNormal(%p)", (void *)script);
	checkSpecialAnimFlags();
	return 0;
}

int KyraEngine_v1::o1_poisonDeathNow(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_poisonDeathNow(%p)", (void *)script);
	seq_poisonDeathNow(1);
	return 0;
}

int KyraEngine_v1::o1_poisonBrandonAndRemaps(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_poisonBrandonAndRemaps(%p)", (void *)script);
	setBrandonPoisonFlags(true);
	return 0;
}

int KyraEngine_v1::o1_walkMalcolmOn(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_walkMalcolmOn(%p)", (void *)script);
	// Set just when it is 0. A value above 1 would mean that something is already under way, and
	// starting again would throw that away.
	if (!_malcolmFlag)
		_malcolmFlag = 1;
	return 0;
}

int KyraEngine_v1::o1_dispelMagicAnimation(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_dispelMagicAnimation(%p)", (void *)script);
	seq_dispelMagicAnimation();
	return 0;
}

int KyraEngine_v1::o1_drinkPotionAnimation(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_drinkPotionAnimation(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	seq_playDrinkPotionAnim(arg(script, 0), arg(script, 1), arg(script, 2));
	return 0;
}

int KyraEngine_v1::o1_createAmuletJewel(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_createAmuletJewel(%p) (%d)", (void *)script, arg(script, 0));
	seq_createAmuletJewel(arg(script, 0), 0, 0, 0);
	return 0;
}

int KyraEngine_v1::o1_fillFlaskWithWater(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_fillFlaskWithWater(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	seq_fillFlaskWithWater(arg(script, 0), arg(script, 1));
	return 0;
}

int KyraEngine_v1::o1_playFluteAnimation(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_playFluteAnimation(%p)", (void *)script);
	seq_playFluteAnimation();
	return 0;
}

int KyraEngine_v1::o1_playWinterScrollSequence(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_playWinterScrollSequence(%p) (%d)", (void *)script, arg(script, 0));
	if (arg(script, 0))
		seq_winterScroll1();
	else
		seq_winterScroll2();
	return 0;
}

int KyraEngine_v1::o1_brandonToStoneSequence(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_brandonToStoneSequence(%p)", (void *)script);
	seq_brandonToStone();
	return 0;
}

int KyraEngine_v1::o1_brandonHealingSequence(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_brandonHealingSequence(%p)", (void *)script);
	seq_brandonHealing();
	return 0;
}

// Scenes, exits, scene animations and backgrounds.

Sprite *KyraEngine_v1::sceneAnimArg(ScriptRunState *script, int n) {
	// Null, with a warning, for a number outside the animation list. The functions that switch or
	// move an animation then do nothing, and the query answers 0, the same as for a stopped one.
	const int anim = arg(script, n);
	if (anim >= 0 && anim < MAX_NUM_ANIMS)
		return &_sprites->_anims[anim];
	warning("scene animation %d out of range", anim);
	return 0;
}

AnimObject *KyraEngine_v1::spriteObjectArg(ScriptRunState *script, int n) {
	// The animator's sprite objects are a different list from the animations in _sprites, with a
	// limit of its own, so passing the check in sceneAnimArg isn't enough for this one.
	const int sprite = arg(script, n);
	if (sprite >= 0 && sprite < kAnimSprites)
		return &_animator->sprites()[sprite];
	warning("sprite object %d out of range", sprite);
	return 0;
}

const uint8 *KyraEngine_v1::sceneShapeArg(ScriptRunState *script, int n) {
	const int shape = arg(script, n);
	if (shape >= 0 && shape < kSceneShapes)
		return _sprites->_sceneShapes[shape];
	warning("scene shape %d out of range", shape);
	return 0;
}

// The animations are advanced first and the objects drawn afterwards, so the screen shows the new
// state at once. The other way round it would lag one step behind.
void KyraEngine_v1::stepSceneAnimations() {
	_sprites->updateSceneAnims();
	_animator->updateAllObjectShapes();
}

int KyraEngine_v1::o1_drawSceneAnimShape(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_drawSceneAnimShape(%p) (%d, %d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4));
	// The low byte is the page, so 0x0102 means page 2. It is masked before the check, so that the
	// page checked is the page drawn on.
	const int page = arg(script, 4) & 0xFF;
	if (pageArg(page)) {
		_screen->hideMouse();
		_screen->drawShape((uint8)page, sceneShapeArg(script, 0), arg(script, 1), arg(script, 2), 0,
		                   arg(script, 3) ? kDrawMirrorX : 0);
		_screen->showMouse();
	}
	return 0;
}

int KyraEngine_v1::o1_setSpecialExitList(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setSpecialExitList(%p) (%d, %d, %d, %d, %d, %d, %d, %d, %d, %d)", (void *)script,
	             arg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5), arg(script, 6),
	             arg(script, 7), arg(script, 8), arg(script, 9));
	// Copied into the engine because _exitList points at it after this function has returned, when
	// the script's stack no longer holds these arguments.
	for (int i = 0; i < kExitListSize; ++i)
		_specialExitList[i] = arg(script, i);
	_exitList = _specialExitList;
	return 0;
}

int KyraEngine_v1::o1_blockInWalkableRegion(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_blockInWalkableRegion(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	// The script gives two corners, both inside the region, while the screen wants a position and
	// a size. Corners 10, 20 and 19, 29 become a region of 10 by 10. The same conversion is used
	// in o1_blockOutWalkableRegion.
	_screen->blockInRegion(arg(script, 0), arg(script, 1), arg(script, 2) - arg(script, 0) + 1, arg(script, 3) - arg(script, 1) + 1);
	return 0;
}

int KyraEngine_v1::o1_blockOutWalkableRegion(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_blockOutWalkableRegion(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	_screen->blockOutRegion(arg(script, 0), arg(script, 1), arg(script, 2) - arg(script, 0) + 1, arg(script, 3) - arg(script, 1) + 1);
	return 0;
}

int KyraEngine_v1::o1_drawAnimShapeIntoScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_drawAnimShapeIntoScene(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	drawShapeIntoScene(sceneShapeArg(script, 0), arg(script, 1), arg(script, 2), arg(script, 3) ? kDrawMirrorX : 0);
	return 0;
}

// Switches whether the animation runs. Whether its object is shown is a separate flag, set with
// o1_internalAnimOn and o1_internalAnimOff.
int KyraEngine_v1::o1_sceneAnimOn(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_sceneAnimOn(%p) (%d)", (void *)script, arg(script, 0));
	if (Sprite *anim = sceneAnimArg(script, 0))
		anim->play = 1;
	return 0;
}

int KyraEngine_v1::o1_sceneAnimOff(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_sceneAnimOff(%p) (%d)", (void *)script, arg(script, 0));
	if (Sprite *anim = sceneAnimArg(script, 0))
		anim->play = 0;
	return 0;
}

// Starts an animation and returns when it has stopped. The same number picks the animation and its
// object, and both are checked before either is touched, so a bad number changes nothing.
int KyraEngine_v1::o1_runSceneAnimUntilDone(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_runSceneAnimUntilDone(%p) (%d)", (void *)script, arg(script, 0));
	Sprite *anim = sceneAnimArg(script, 0);
	AnimObject *obj = spriteObjectArg(script, 0);
	if (!anim || !obj)
		return 0;
	_screen->hideMouse();
	// The backgrounds are put back while the set of active objects is still the old one. The new
	// object is switched on after that, and the backgrounds are saved again with it included.
	_animator->restoreAllObjectBackground();
	anim->play = 1;
	obj->active = 1;
	_animator->flagAllObjectsForBkgdChange();
	_animator->preserveAnyChangedBackgrounds();
	// The flag has to be cleared while the animations are being stepped, so the animation must
	// come to an end by itself. One that repeats for ever would keep the script here until the
	// player quits.
	while (anim->play && !_quitRequested) {
		stepSceneAnimations();
		delay(10);
	}
	// Takes the objects off the screen again. They come back with the next update, and the object
	// that was switched on stays active.
	_animator->restoreAllObjectBackground();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_sceneToDirection(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_sceneToDirection(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	const Room *r = room(arg(script, 0));
	if (!r) {
		warning("room %d out of range", arg(script, 0));
		return -1;
	}
	// Directions are even numbers clockwise from north: 0, 2, 4 and 6. Any other number keeps
	// 0xFFFF, which is also how a room marks a side without an exit, so both cases give -1.
	uint16 exit = 0xFFFF;
	switch (arg(script, 1)) {
	case 0: exit = r->northExit; break;
	case 2: exit = r->eastExit; break;
	case 4: exit = r->southExit; break;
	case 6: exit = r->westExit; break;
	default: break;
	}
	return exit == 0xFFFF ? -1 : (int16)exit;
}

int KyraEngine_v1::o1_internalAnimOn(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_internalAnimOn(%p) (%d)", (void *)script, arg(script, 0));
	if (AnimObject *obj = spriteObjectArg(script, 0))
		obj->active = 1;
	return 0;
}

int KyraEngine_v1::o1_internalAnimOff(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_internalAnimOff(%p) (%d)", (void *)script, arg(script, 0));
	if (AnimObject *obj = spriteObjectArg(script, 0))
		obj->active = 0;
	return 0;
}

int KyraEngine_v1::o1_restoreAllObjectBackgrounds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_restoreAllObjectBackgrounds(%p) (%d)", (void *)script, arg(script, 0));
	AnimObject &player = _animator->actors()[0];
	// The old value is kept and not assumed to be 1, so a player who was inactive before isn't
	// switched on by this call. With a non-zero argument he is marked inactive just while the
	// backgrounds are restored.
	const int32 active = player.active;
	if (arg(script, 0))
		player.active = 0;
	_animator->restoreAllObjectBackground();
	player.active = active;
	return 0;
}

int KyraEngine_v1::o1_clearSceneAnimatorBeacon(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_clearSceneAnimatorBeacon(%p)", (void *)script);
	_sprites->_sceneAnimatorBeacon = 0;
	return 0;
}

int KyraEngine_v1::o1_querySceneAnimatorBeacon(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_querySceneAnimatorBeacon(%p)", (void *)script);
	return _sprites->_sceneAnimatorBeacon;
}

int KyraEngine_v1::o1_refreshSceneAnimator(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_refreshSceneAnimator(%p)", (void *)script);
	_screen->hideMouse();
	stepSceneAnimations();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_preserveAllObjectBackgrounds(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_preserveAllObjectBackgrounds(%p)", (void *)script);
	_animator->preserveAllBackgrounds();
	return 0;
}

int KyraEngine_v1::o1_updateSceneAnimations(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_updateSceneAnimations(%p) (%d)", (void *)script, arg(script, 0));
	// A count of 0 draws nothing, so it leaves the cursor alone too.
	if (arg(script, 0) <= 0)
		return 0;
	_screen->hideMouse();
	// The steps follow one another without a delay, so a count of 3 moves the animations on by
	// three updates at once.
	for (int i = 0; i < arg(script, 0) && !_quitRequested; ++i)
		stepSceneAnimations();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_sceneAnimationActive(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_sceneAnimationActive(%p) (%d)", (void *)script, arg(script, 0));
	const Sprite *anim = sceneAnimArg(script, 0);
	return anim ? anim->play : 0;
}

int KyraEngine_v1::o1_bkgdScrollSceneAndMasksRight(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_bkgdScrollSceneAndMasksRight(%p) (%d)", (void *)script, arg(script, 0));
	_screen->hideMouse();
	_screen->copyBackgroundBlock(arg(script, 0), 2, false);
	_screen->copyBackgroundBlock2(arg(script, 0));
	// Copies columns 7 to 311 and rows 7 to 135 from page 3 to the visible page, after both calls
	// above have done their part.
	_screen->copyRegion(7, 7, 7, 7, 305, 129, 3, 0);
	_screen->updateScreen();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_setSceneAnimCurrXY(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setSceneAnimCurrXY(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	if (Sprite *anim = sceneAnimArg(script, 0)) {
		anim->x = (uint16)arg(script, 1);
		anim->y = (uint16)arg(script, 2);
	}
	return 0;
}

int KyraEngine_v1::o1_setNoDrawShapesFlag(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setNoDrawShapesFlag(%p) (%d)", (void *)script, arg(script, 0));
	_animator->_drawingSuspended = arg(script, 0);
	return 0;
}

// Waits for one whole click, first for the button to go down and then for it to come up, while the
// scene keeps moving. A button already held on entry ends the first phase at once. The mouse
// position is handed to the script in registers 1 and 2, not through the result.
int KyraEngine_v1::o1_waitForConfirmationMouseClick(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_waitForConfirmationMouseClick(%p)", (void *)script);
	for (int phase = 0; phase < 2 && !_quitRequested; ++phase) {
		const bool untilDown = phase == 0;
		while (_mouseButtonDown != untilDown && !_quitRequested) {
			updateMousePointer();
			stepSceneAnimations();
			delay(10);
		}
	}
	// The click is offered to the main buttons first. The skip request is cleared afterwards, so
	// that this click doesn't also cut short the next line or pause.
	handleButtonList(_mainButtonList);
	_skipRequested = false;
	const Common::Point mouse = getMousePos();
	script->regs[1] = (int16)mouse.x;
	script->regs[2] = (int16)mouse.y;
	return 0;
}

// The player's place and size.

int KyraEngine_v1::o1_popBrandonIntoScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_popBrandonIntoScene(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	Character &player = _characterList[0];
	// Rounded down to the grid of 4 by 2 that the other placing functions use, so the script may
	// pass any position.
	player.x1 = player.x2 = (int16)(arg(script, 0) & ~3);
	player.y1 = player.y2 = (int16)(arg(script, 1) & ~1);
	player.facing = (uint8)arg(script, 2);
	player.animFrame = 7;
	// Saved before it may be changed and put back at the end, so a forced scale lasts for this one
	// drawing.
	const int scaleMode = _scaleMode;
	// The refresh places the object by the frame's offsets: scaled when
	// asked, else as the room scales its characters.
	if (arg(script, 3)) {
		_scaleMode = 1;
		// The scale comes from the row the player stands on. The row is clipped to the table,
		// because the script's y may lie above or below it.
		const int scale = _scaleTable[CLIP<int>(player.y1, 0, kScaleTableSize - 1)];
		_animator->_lastPlayerScaleX = _animator->_lastPlayerScaleY = scale;
	}
	_screen->hideMouse();
	// The order matters: the object takes its new place from the record, then the backgrounds are
	// saved there, and then the objects are drawn. Saving after the drawing would store the player
	// as part of the background.
	_animator->animRefreshNPC(0);
	_animator->preserveAllBackgrounds();
	_animator->prepDrawAllObjects();
	_animator->copyChangedObjectsForward(false);
	_screen->showMouse();
	_scaleMode = scaleMode;
	return 0;
}

int KyraEngine_v1::o1_changeCharactersFacing(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_changeCharactersFacing(%p) (%d, %d, %d)", (void *)script, arg(script, 0), arg(script, 1),
	             arg(script, 2));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	_screen->hideMouse();
	// Done while the object still has its old image and place, before the frame and facing change
	// below. After the refresh the saved background would no longer match the object.
	_animator->restoreAllObjectBackground();
	// A frame of -1 keeps the present one and changes the facing alone.
	if (arg(script, 2) != -1)
		ch->animFrame = (uint16)arg(script, 2);
	ch->facing = (uint8)arg(script, 1);
	_animator->animRefreshNPC(arg(script, 0));
	_animator->preserveAllBackgrounds();
	_animator->prepDrawAllObjects();
	_animator->copyChangedObjectsForward(false);
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_drawCharacterStanding(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_drawCharacterStanding(%p) (%d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	// Here -1 keeps the facing, while the frame is set in any case, the reverse of what
	// o1_changeCharactersFacing does.
	if (arg(script, 2) != -1)
		ch->facing = (uint8)arg(script, 2);
	ch->animFrame = (uint16)arg(script, 1);
	_animator->animRefreshNPC(arg(script, 0));
	// Without argument 3 the object is refreshed but not drawn, so a script can change several
	// characters and have them appear together with the next update.
	if (arg(script, 3)) {
		_screen->hideMouse();
		_animator->updateAllObjectShapes();
		_screen->showMouse();
	}
	return 0;
}

int KyraEngine_v1::o1_popMobileNPCIntoScene(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_popMobileNPCIntoScene(%p) (%d, %d, %d, %d, %d, %d)", (void *)script, arg(script, 0),
	             arg(script, 1), arg(script, 2), arg(script, 3), arg(script, 4), arg(script, 5));
	Character *ch = characterArg(script, 0);
	if (!ch)
		return 0;
	ch->sceneId = (uint16)arg(script, 1);
	ch->animFrame = (uint16)arg(script, 2);
	ch->facing = (uint8)arg(script, 3);
	ch->x1 = ch->x2 = (int16)(arg(script, 4) & ~3);
	ch->y1 = ch->y2 = (int16)(arg(script, 5) & ~1);
	_screen->hideMouse();
	// The scene, frame, facing and position are all in the record by now. The animator gets just
	// the character's number, so the record has to be complete before this call.
	_animator->animAddNPC(arg(script, 0));
	_animator->updateAllObjectShapes();
	_screen->showMouse();
	return 0;
}

int KyraEngine_v1::o1_restoreBrandonsMovementDelay(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_restoreBrandonsMovementDelay(%p)", (void *)script);
	// The menu's setting, which the configuration only takes when the
	// menu closes.
	setWalkspeed(_walkSpeedSetting);
	return 0;
}

// Plays a change of size by overwriting the one scale table row the player stands on and redrawing
// after each step. The scale moves by 1 a tick with both ends shown, so going from 256 to 128
// takes 129 ticks. The player must stay on his row meanwhile, since the row is worked out once.
void KyraEngine_v1::scalePlayer(int from, int to, bool shrink, int ticks) {
	const int row = CLIP<int>(_characterList[0].y1, 0, kScaleTableSize - 1);
	const uint16 saved = _scaleTable[row];
	const int scaleMode = _scaleMode;
	_scaleMode = 1;
	const int step = to < from ? -1 : 1;
	for (int value = from;; value += step) {
		_scaleTable[row] = (uint16)value;
		_animator->animRefreshNPC(0);
		_animator->updateAllObjectShapes();
		waitTicks(1);
		// Tested after the drawing, so the final size is shown. Equal ends give one step.
		if (value == to || _quitRequested)
			break;
	}
	// Keeps the small size for the time the script asked for. This must come before the row is
	// restored, because the next refresh after that uses the usual size again.
	if (shrink)
		waitTicks(ticks);
	// Both the row and the mode go back to their earlier values, even after quitting, so the
	// room's scaling is unchanged for later walks.
	_scaleTable[row] = saved;
	_scaleMode = scaleMode;
}

int KyraEngine_v1::o1_shrinkBrandonDown(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_shrinkBrandonDown(%p) (%d)", (void *)script, arg(script, 0));
	checkSpecialAnimFlags();
	// With scaling off, 256 is taken as the full size, and the player shrinks to half: 256 to 128,
	// or 200 to 100 where the row says 200. The odd unit is dropped, so 201 also ends at 100.
	const int scale = _scaleMode ? _scaleTable[CLIP<int>(_characterList[0].y1, 0, kScaleTableSize - 1)] : 256;
	scalePlayer(scale, scale / 2, true, arg(script, 0));
	return 0;
}

int KyraEngine_v1::o1_growBrandonUp(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_growBrandonUp(%p)", (void *)script);
	// Works out the full size as o1_shrinkBrandonDown does, so on the same row the growth starts
	// at the size where the shrinking ended. There is no hold at the end, so the tick count is 0.
	const int scale = _scaleMode ? _scaleTable[CLIP<int>(_characterList[0].y1, 0, kScaleTableSize - 1)] : 256;
	scalePlayer(scale / 2, scale, false, 0);
	return 0;
}

int KyraEngine_v1::o1_setBrandonScaleXAndY(ScriptRunState *script) {
	debugChannel(3, kDebugScriptFuncs, "o1_setBrandonScaleXAndY(%p) (%d, %d)", (void *)script, arg(script, 0), arg(script, 1));
	_animator->setBrandonScale(arg(script, 0), arg(script, 1));
	return 0;
}

} // End of namespace Kyra
