// Simon the Sorcerer 1 and 2: their opcode tables and the handlers of
// their own, speech texts, walking paths, the pause, Simon 2's music and
// marks.

#include "engines/agos/agos.h"
#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/str.h"
#include "common/system.h"
#include "common/util.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

// Object attributes a speaking item carries: its text, its number and its line.
const uint32 kTextAttribute = 0x1, kNumberAttribute = 0x100, kSpeechAttribute = 0x200;
// Speech of an item with a number and no line of its own.
const uint kNumberedSpeechBase = 3550;
// As a message operand this value means the line has no text, so os1_screenTextMsg never fetches a
// string for it and only speech or an animation stop can follow.
const uint16 kNoText = 0xFFFF;
// The sprite id from which Simon 1's speaking animations clear the last sync.
const uint16 kTalkSpriteBase = 400;
// Simon 1's beard: the VGA files with and without it.
const uint kBeardFile = 328, kNoBeardFile = 23;
// Simon 2's bit flags: the skippable cut-scene, the pointer shown plainly.
const uint kCutsceneFlag = 9, kPlainPointerFlag = 79;
// Script variable in which os2_printLongText leaves the size it works out from the text's length.
const uint kLongTextLengthVar = 51;
// Script variable that names the path to favour when os1_getPathPosn finds two points at the same
// distance.
const uint kPreferredPathVar = 12;

// Pairs a handler's member pointer with its name as a string, so a table entry cannot name one
// method and point to another. It is undefined again once both tables are built.
#define OPCODE(x) { &AGOSEngine::x, #x }

// An entry's position is its opcode number, which is why unused numbers must keep an o_invalid
// entry: removing or inserting one in the middle would shift every later opcode. The comments on
// every tenth entry help to check the count. The last opcode here is 187.
const OpcodeEntry kSimon1Opcodes[] = {
	OPCODE(o_invalid), // 0
	OPCODE(o_at),
	OPCODE(o_notAt),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_carried),
	OPCODE(o_notCarried),
	OPCODE(o_isAt),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 10
	OPCODE(o_zero),
	OPCODE(o_notZero),
	OPCODE(o_eq),
	OPCODE(o_notEq),
	OPCODE(o_gt),
	OPCODE(o_lt),
	OPCODE(o_eqf),
	OPCODE(o_notEqf),
	OPCODE(o_ltf),
	OPCODE(o_gtf), // 20
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_chance),
	OPCODE(o_invalid),
	OPCODE(o_isRoom),
	OPCODE(o_isObject),
	OPCODE(o_state),
	OPCODE(o_oflag),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 30
	OPCODE(o_destroy),
	OPCODE(o_invalid),
	OPCODE(o_place),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_copyff),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 40
	OPCODE(o_clear),
	OPCODE(o_let),
	OPCODE(o_add),
	OPCODE(o_sub),
	OPCODE(o_addf),
	OPCODE(o_subf),
	OPCODE(o_mul),
	OPCODE(o_div),
	OPCODE(o_mulf),
	OPCODE(o_divf), // 50
	OPCODE(o_mod),
	OPCODE(o_modf),
	OPCODE(o_random),
	OPCODE(o_invalid),
	OPCODE(o_goto),
	OPCODE(o_oset),
	OPCODE(o_oclear),
	OPCODE(o_putBy),
	OPCODE(o_inc),
	OPCODE(o_dec), // 60
	OPCODE(o_setState),
	OPCODE(o_print),
	OPCODE(o_message),
	OPCODE(o_msg),
	OPCODE(oww_addTextBox),
	OPCODE(oww_setShortText),
	OPCODE(oww_setLongText),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(oww_printLongText), // 70
	OPCODE(o_process),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_when),
	OPCODE(o_if1),
	OPCODE(o_if2),
	OPCODE(o_isCalled),
	OPCODE(o_is), // 80
	OPCODE(o_invalid),
	OPCODE(o_debug),
	OPCODE(oe1_rescan),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_comment),
	OPCODE(o_haltAnimation),
	OPCODE(o_restartAnimation),
	OPCODE(o_getParent), // 90
	OPCODE(o_getNext),
	OPCODE(o_getChildren),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_picture),
	OPCODE(o_loadZone),
	OPCODE(os1_animate),
	OPCODE(oe1_stopAnimate),
	OPCODE(o_killAnimate), // 100
	OPCODE(o_defWindow),
	OPCODE(o_window),
	OPCODE(o_cls),
	OPCODE(o_closeWindow),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_addBox),
	OPCODE(o_delBox),
	OPCODE(o_enableBox),
	OPCODE(o_disableBox), // 110
	OPCODE(o_moveBox),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_doIcons),
	OPCODE(o_isClass),
	OPCODE(o_setClass),
	OPCODE(o_unsetClass),
	OPCODE(o_invalid),
	OPCODE(o_waitSync),
	OPCODE(o_sync), // 120
	OPCODE(o_defObj),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(o_playTune),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun), // 130
	OPCODE(o_invalid),
	OPCODE(o_saveUserGame),
	OPCODE(o_loadUserGame),
	OPCODE(o_invalid),
	OPCODE(os1_pauseGame),
	OPCODE(o_copysf),
	OPCODE(o_restoreIcons),
	OPCODE(o_freezeZones),
	OPCODE(o_placeNoIcons),
	OPCODE(o_clearTimers), // 140
	OPCODE(o_setDollar),
	OPCODE(o_isBox),
	OPCODE(oe2_doTable),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 150
	OPCODE(oe2_storeItem),
	OPCODE(oe2_getItem),
	OPCODE(oe2_bSet),
	OPCODE(oe2_bClear),
	OPCODE(oe2_bZero),
	OPCODE(oe2_bNotZero),
	OPCODE(oe2_getOValue),
	OPCODE(oe2_setOValue),
	OPCODE(o_invalid),
	OPCODE(oe2_ink), // 160
	OPCODE(os1_screenTextBox),
	OPCODE(os1_screenTextMsg),
	OPCODE(os1_playEffect),
	OPCODE(oe2_getDollar2),
	OPCODE(oe2_isAdjNoun),
	OPCODE(oe2_b2Set),
	OPCODE(oe2_b2Clear),
	OPCODE(oe2_b2Zero),
	OPCODE(oe2_b2NotZero),
	OPCODE(o_invalid), // 170
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oww_lockZones),
	OPCODE(oww_unlockZones),
	OPCODE(os1_screenTextPObj),
	OPCODE(os1_getPathPosn),
	OPCODE(os1_scnTxtLongText),
	OPCODE(os1_mouseOn), // 180
	OPCODE(os1_mouseOff),
	OPCODE(os1_loadBeard),
	OPCODE(os1_unloadBeard),
	OPCODE(os1_unloadZone),
	OPCODE(os1_loadStrings),
	OPCODE(os1_unfreezeZones),
	OPCODE(os1_specialFade),
};

// Follows Simon 1's numbering, with its own handlers at 70, 83, 98, 99, 127, 177, 180 and 181.
// Opcodes 182, 183, 185 and 187, which serve the beard, the strings and the fade in Simon 1, are
// invalid here, and 188 to 190 are added.
const OpcodeEntry kSimon2Opcodes[] = {
	OPCODE(o_invalid), // 0
	OPCODE(o_at),
	OPCODE(o_notAt),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_carried),
	OPCODE(o_notCarried),
	OPCODE(o_isAt),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 10
	OPCODE(o_zero),
	OPCODE(o_notZero),
	OPCODE(o_eq),
	OPCODE(o_notEq),
	OPCODE(o_gt),
	OPCODE(o_lt),
	OPCODE(o_eqf),
	OPCODE(o_notEqf),
	OPCODE(o_ltf),
	OPCODE(o_gtf), // 20
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_chance),
	OPCODE(o_invalid),
	OPCODE(o_isRoom),
	OPCODE(o_isObject),
	OPCODE(o_state),
	OPCODE(o_oflag),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 30
	OPCODE(o_destroy),
	OPCODE(o_invalid),
	OPCODE(o_place),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_copyff),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 40
	OPCODE(o_clear),
	OPCODE(o_let),
	OPCODE(o_add),
	OPCODE(o_sub),
	OPCODE(o_addf),
	OPCODE(o_subf),
	OPCODE(o_mul),
	OPCODE(o_div),
	OPCODE(o_mulf),
	OPCODE(o_divf), // 50
	OPCODE(o_mod),
	OPCODE(o_modf),
	OPCODE(o_random),
	OPCODE(o_invalid),
	OPCODE(o_goto),
	OPCODE(o_oset),
	OPCODE(o_oclear),
	OPCODE(o_putBy),
	OPCODE(o_inc),
	OPCODE(o_dec), // 60
	OPCODE(o_setState),
	OPCODE(o_print),
	OPCODE(o_message),
	OPCODE(o_msg),
	OPCODE(oww_addTextBox),
	OPCODE(oww_setShortText),
	OPCODE(oww_setLongText),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(os2_printLongText), // 70
	OPCODE(o_process),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_when),
	OPCODE(o_if1),
	OPCODE(o_if2),
	OPCODE(o_isCalled),
	OPCODE(o_is), // 80
	OPCODE(o_invalid),
	OPCODE(o_debug),
	OPCODE(os2_rescan),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_comment),
	OPCODE(o_haltAnimation),
	OPCODE(o_restartAnimation),
	OPCODE(o_getParent), // 90
	OPCODE(o_getNext),
	OPCODE(o_getChildren),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_picture),
	OPCODE(o_loadZone),
	OPCODE(os2_animate),
	OPCODE(os2_stopAnimate),
	OPCODE(o_killAnimate), // 100
	OPCODE(o_defWindow),
	OPCODE(o_window),
	OPCODE(o_cls),
	OPCODE(o_closeWindow),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_addBox),
	OPCODE(o_delBox),
	OPCODE(o_enableBox),
	OPCODE(o_disableBox), // 110
	OPCODE(o_moveBox),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_doIcons),
	OPCODE(o_isClass),
	OPCODE(o_setClass),
	OPCODE(o_unsetClass),
	OPCODE(o_invalid),
	OPCODE(o_waitSync),
	OPCODE(o_sync), // 120
	OPCODE(o_defObj),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(os2_playTune),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun), // 130
	OPCODE(o_invalid),
	OPCODE(o_saveUserGame),
	OPCODE(o_loadUserGame),
	OPCODE(o_invalid),
	OPCODE(os1_pauseGame),
	OPCODE(o_copysf),
	OPCODE(o_restoreIcons),
	OPCODE(o_freezeZones),
	OPCODE(o_placeNoIcons),
	OPCODE(o_clearTimers), // 140
	OPCODE(o_setDollar),
	OPCODE(o_isBox),
	OPCODE(oe2_doTable),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 150
	OPCODE(oe2_storeItem),
	OPCODE(oe2_getItem),
	OPCODE(oe2_bSet),
	OPCODE(oe2_bClear),
	OPCODE(oe2_bZero),
	OPCODE(oe2_bNotZero),
	OPCODE(oe2_getOValue),
	OPCODE(oe2_setOValue),
	OPCODE(o_invalid),
	OPCODE(oe2_ink), // 160
	OPCODE(os1_screenTextBox),
	OPCODE(os1_screenTextMsg),
	OPCODE(os1_playEffect),
	OPCODE(oe2_getDollar2),
	OPCODE(oe2_isAdjNoun),
	OPCODE(oe2_b2Set),
	OPCODE(oe2_b2Clear),
	OPCODE(oe2_b2Zero),
	OPCODE(oe2_b2NotZero),
	OPCODE(o_invalid), // 170
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(oww_lockZones),
	OPCODE(oww_unlockZones),
	OPCODE(os2_screenTextPObj),
	OPCODE(os1_getPathPosn),
	OPCODE(os1_scnTxtLongText),
	OPCODE(os2_mouseOn), // 180
	OPCODE(os2_mouseOff),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(os1_unloadZone),
	OPCODE(o_invalid),
	OPCODE(os1_unfreezeZones),
	OPCODE(o_invalid),
	OPCODE(os2_isShortText),
	OPCODE(os2_clearMarks),
	OPCODE(os2_waitMark), // 190
};

#undef OPCODE

// The letter that answers yes in the pause, by language.
char pauseYesLetter(int32 language) {
	// Letters are given in lower case only, as os1_pauseGame works out the capital itself. A
	// language without a case of its own answers with y.
	switch (language) {
	case Common::FR_FRA:
		return 'o';
	case Common::DE_DEU:
		return 'j';
	case Common::HB_ISR:
		// On a Hebrew keyboard the key marked f types kaf, the first letter of the word for yes.
		return 'f';
	case Common::IT_ITA:
	case Common::ES_ESP:
		return 's';
	case Common::PL_POL:
		return 't';
	default:
		return 'y';
	}
}

// Simon 2's speech of an item whose line is 97 by its number.
struct NumberedLine {
	int number, speech;
};

const NumberedLine kSimon2NumberedLines[] = {
	{ 12, 109 }, { 14, 108 }, { 18, 107 }, { 20, 106 }, { 22, 105 }, { 28, 104 }, { 90, 103 }, { 92, 102 }, { 100, 51 }
};

} // End of anonymous namespace

void AGOSEngine_Simon1::setupOpcodes() {
	_opcodes = kSimon1Opcodes;
	// The count must come from the same table as the pointer, since the two games' tables differ
	// in length: 188 entries here.
	_opcodeCount = ARRAYSIZE(kSimon1Opcodes);
}

void AGOSEngine_Simon2::setupOpcodes() {
	_opcodes = kSimon2Opcodes;
	// Simon 2's table has 191 entries, three more than Simon 1's.
	_opcodeCount = ARRAYSIZE(kSimon2Opcodes);
}

// ---------------------------------------------------------------------------
// Speech texts
// ---------------------------------------------------------------------------

void AGOSEngine::printSpeechText(uint location, uint colour, const char *text) {
	// A place holds unsigned 16-bit values, and the casts turn them back to signed ones, so a
	// stored 0xFFFF is passed on as -1.
	const ScreenTextPlace *place = getTextLocation(location);
	printScreenText(location, colour, text, (int16)place->x, (int16)place->y, (int16)place->width);
}

// Simon 1's form carries no zone operand; the zone comes from the sprite id. The operands must be
// read in exactly this order, as each read moves the script on.
void AGOSEngine::os1_animate() {
	const uint16 id = (uint16)readWordOrVar();
	const uint16 windowNum = (uint16)readByteOrVar();
	const int16 x = (int16)readWordOrVar();
	const int16 y = (int16)readWordOrVar();
	// Keeps the low four bits, so the palette is 0 to 15: an operand of 18 gives 2.
	const uint16 palette = (uint16)(readWordOrVar() & 15);
	if ((getFeatures() & kFeatureTalkie) && id >= kTalkSpriteBase)
		_lastSignalledSync = 0;
	// The lock bit is held only round the call to animate and is cleared without regard to its
	// former state, so a caller that had set it already would lose it here.
	_lockWord |= kLockAnimate;
	// Each zone spans a hundred ids: sprite 1234 belongs to zone 12.
	animate(windowNum, id / 100, id, x, y, palette);
	_lockWord &= ~kLockAnimate;
}

// Holds the script in a loop of its own until the player confirms the end of the game, resumes, or
// the engine is asked to quit.
void AGOSEngine::os1_pauseGame() {
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	const char yes = pauseYesLetter(_language);
	// A keypad has no letters to answer with: Enter ends, any other key resumes.
	const bool keypad = _system->getFeatureState(OSystem::kFeatureSmartphoneDevice);
	// A key pressed before the pause must not count as the answer.
	_keyPressed = 0;
	while (!_quitRequested) {
		// Nothing else in the loop lets a new key arrive, so without this call the pause would
		// spin and never see an answer.
		delay(1);
		const byte key = _keyPressed;
		_keyPressed = 0;
		if (keypad && key == 13) {
			shutdown();
			return;
		}
		// The yes letter is left out in both cases, so that it reaches the test below and ends the
		// game on a keypad too. The capital is found by shifting within ASCII: j is 106, and 106 -
		// 97 + 65 is 74, J.
		if (keypad && key != 0 && key != (byte)yes && key != (byte)(yes - 'a' + 'A'))
			break;
		if (key == (byte)yes || key == (byte)(yes - 'a' + 'A')) {
			shutdown();
			return;
		}
		// The letter n resumes in every language; without a keypad other keys are ignored and the
		// wait goes on.
		if (key == 'n' || key == 'N')
			break;
	}
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
}

void AGOSEngine::os1_screenTextBox() {
	const uint location = readByteOrVar();
	// The lookup returns a const place; the cast lets the script move and resize it, and
	// printSpeechText finds its position through the same lookup. The y operand below is read in
	// the byte form, unlike x and width.
	ScreenTextPlace *place = const_cast<ScreenTextPlace *>(getTextLocation(location));
	place->x = (uint16)readWordOrVar();
	place->y = (uint16)readByteOrVar();
	place->width = (uint16)readWordOrVar();
}

// Speaks a line, prints it, or does both, depending on the operands, the game and the player's
// settings.
void AGOSEngine::os1_screenTextMsg() {
	const bool pixel = isPixelGame();
	uint location = readByteOrVar();
	const uint colour = readByteOrVar();
	const uint16 textId = readCodeWordUnsigned();
	uint speech = 0;
	// Only talkie scripts contain this operand, and its encoding differs between the pixel games
	// and the others. Reading it wrongly would leave the script position off for the next opcode.
	if (getFeatures() & kFeatureTalkie)
		speech = pixel ? readWordOrVar() : (uint16)readCodeWord();
	// Pixel games use place 1 whatever the script says, but the operand still had to be read
	// above.
	if (pixel)
		location = 1;
	const byte *text = textId == kNoText ? nullptr : fetchString(textId);
	if (_speech && speech != 0)
		playSpeech(speech, location);
	// With no speech to play, these games stop the sprite in zone 2 that goes with the location:
	// location 1 stops sprite 3.
	if (((getGameType() == kGameTypeSimon2 && (getFeatures() & kFeatureTalkie)) || getGameType() == kGameTypeFeeble) &&
		speech == 0)
		stopAnimationOfZone(2, (uint16)(location + 2));
	// A line without a speech number is printed even when subtitles are off, as it would otherwise
	// be lost.
	if (text && (speech == 0 || _subtitles))
		printSpeechText(location, colour, (const char *)text);
}

void AGOSEngine::os1_playEffect() {
	const uint effect = readWordOrVar();
	// The DOS release of Simon 1 plays effects as stings; the others need an opened effects file
	// and effects that are not paused.
	if (getGameId() == kGameIdSimon1Dos)
		playSting(effect);
	else if (_sound && _sound->hasEffectsFile() && !_effectsPaused)
		_sound->playEffects(effect);
}

// Builds the subtitle of an item for both games' screenTextPObj handlers. An empty result means
// print nothing: the item has no text, or subtitles are off.
Common::String AGOSEngine::itemSpeechText(ObjectProperty *o) {
	if (!(o->attributeBits & kTextAttribute) || !_subtitles)
		return Common::String();
	const byte *text = fetchString((uint16)o->params[0]);
	if (!(o->attributeBits & kNumberAttribute))
		return text ? (const char *)text : "";
	// The offset of an attribute's value in params is looked up for each item, unlike the text id,
	// which is at index 0.
	int n = o->params[getObjectParamOffset(o, kNumberAttribute)];
	const char *format = "%d%s";
	// Hebrew needs the digits in reverse: 12 becomes 2 * 10 + 1, or 21. For 20 the sum gives 2, so
	// the format supplies the leading zero and prints 02.
	if (_language == Common::HB_ISR) {
		if (n % 10 == 0)
			format = "0%d%s";
		n = (n % 10) * 10 + n / 10;
	}
	char buffer[300];
	// Text too long for the buffer is cut at 299 characters and still terminated.
	snprintf(buffer, sizeof(buffer), format, n, text ? (const char *)text : "");
	return buffer;
}

void AGOSEngine::os1_screenTextPObj() {
	const uint location = readByteOrVar();
	const uint colour = readByteOrVar();
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	// All operands have been read by now, so leaving early keeps the script in step.
	if (!o)
		return;
	if (getFeatures() & kFeatureTalkie) {
		// The item's own line wins over its number. With a number only, the speech is counted from
		// the base: number 7 plays 3557.
		if (o->attributeBits & kSpeechAttribute)
			playSpeech((uint16)o->params[getObjectParamOffset(o, kSpeechAttribute)], location);
		else if (o->attributeBits & kNumberAttribute)
			playSpeech((uint16)o->params[getObjectParamOffset(o, kNumberAttribute)] + kNumberedSpeechBase, location);
	}
	const Common::String text = itemSpeechText(o);
	if (!text.empty())
		printSpeechText(location, colour, text.c_str());
}

// Finds the path point nearest to a position and hands its path and index to two script variables.
void AGOSEngine::os1_getPathPosn() {
	int x = (int)readWordOrVar();
	int y = (int)readWordOrVar();
	// Byte operands in every game, the Puzzle Pack too, whose other
	// variable operands are words.
	const uint pathVar = readByteOrVar();
	const uint pointVar = readByteOrVar();
	const bool pixel = isPixelGame();
	const uint paths = pixel ? kPathCount : 20;
	// Path points are in room coordinates, so the scroll is added to the screen position. Pixel
	// games scroll in pixels on both axes, Simon 2 in steps of 8 and only sideways: a scroll of 5
	// adds 40.
	if (pixel) {
		x += _scrollX;
		y += _scrollY;
	} else if (getGameType() == kGameTypeSimon2) {
		x += _scrollX * 8;
	}
	// Paths are numbered from 1, so a path of 0 tells the script that no point was found.
	uint bestPath = 0, bestPoint = 0, bestDistance = 0xFFFF;
	const uint preferred = (uint16)_variables[kPreferredPathVar];
	for (uint p = 1; p <= paths; p++) {
		int16 px, py;
		// pathPoint returning false marks the end of a path, and an empty path is passed over at
		// once.
		for (uint i = 0; pathPoint(p, i, px, py); i++) {
			// Vertically a point counts as exact when it lies 12 below the given y.
			const uint dx = (uint)ABS(px - x), dy = (uint)ABS(py - y - 12);
			// Approximates the straight distance without a square root, as the longer side plus a
			// quarter of the shorter: 40 across and 12 down give 43.
			const uint distance = dx < dy ? dx / 4 + dy : dx + dy / 4;
			// On a tie the earlier path stays unless the later one is the preferred path. Within
			// the preferred path a later point also replaces an equal earlier one.
			if (distance < bestDistance || (distance == bestDistance && p == preferred)) {
				bestDistance = distance;
				bestPath = p;
				bestPoint = i;
			}
		}
	}
	writeVariable(pathVar, bestPath);
	writeVariable(pointVar, bestPoint);
}

void AGOSEngine::os1_scnTxtLongText() {
	uint location = readByteOrVar();
	const uint colour = readByteOrVar();
	const uint index = readByteOrVar();
	// The index is checked before it is used on both arrays, and after the last operand is read.
	if (!longTextIndex(index, "os1_scnTxtLongText"))
		return;
	const byte *text = fetchString(_boxLongTexts[index]);
	// Text and speech share one index, so entry n of each array belongs to the same long text.
	const uint speech = (getFeatures() & kFeatureTalkie) ? (uint16)_boxSpeech[index] : 0;
	if (isPixelGame())
		location = 1;
	if (_speech && speech != 0)
		playSpeech(speech, location);
	// Unlike os1_screenTextMsg, this prints nothing with subtitles off, even if there is no
	// speech.
	if (text && _subtitles)
		printSpeechText(location, colour, (const char *)text);
}

void AGOSEngine::os1_mouseOn() {
	// Setting the count to zero, rather than lowering it, shows the pointer however many times it
	// was hidden.
	_mouseHideCount = 0;
}

void AGOSEngine::os1_mouseOff() {
	// The icon lock is set only for the length of the call that hides the pointer.
	_lockWord |= kLockIcon;
	vc34_mouseOff();
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::os1_loadBeard() {
	// The flag makes a repeated request do nothing, so the file is not read again until
	// os1_unloadBeard has swapped in the other one.
	if (_beardLoaded)
		return;
	_beardLoaded = true;
	_lockWord |= kLockIcon;
	loadSimonVGAFile(kBeardFile);
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::os1_unloadBeard() {
	// Mirror of os1_loadBeard: it does nothing unless the beard file is the one in place.
	if (!_beardLoaded)
		return;
	_beardLoaded = false;
	_lockWord |= kLockIcon;
	loadSimonVGAFile(kNoBeardFile);
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::os1_unloadZone() {
	const uint zoneNum = readWordOrVar();
	// The number comes from the script and indexes an array, so values past the last zone are
	// dropped.
	if (zoneNum >= kZoneCount)
		return;
	VgaZone &z = _vgaBufferPointers[zoneNum];
	// The zone is only forgotten: its pointers are cleared and no memory is freed here. Start and
	// end are cleared in pairs so that none is left with half a range.
	z.vgaFile1 = z.vgaFile1End = nullptr;
	z.vgaFile2 = z.vgaFile2End = nullptr;
	z.sfxFile = z.sfxFileEnd = nullptr;
}

void AGOSEngine::os1_loadStrings() {
	// The number is kept on every platform; only the Amiga talkie goes on to open files.
	_stingFileNumber = (int)readWordOrVar();
	if (getPlatform() != Common::kPlatformAmiga || !(getFeatures() & kFeatureTalkie) || !_sound)
		return;
	char name[32];
	// For number 3 the names are 3Effects and, below, 3simon.
	snprintf(name, sizeof(name), "%d%s", _stingFileNumber, "Effects");
	_sound->readSfxFile(name);
	snprintf(name, sizeof(name), "%d%s", _stingFileNumber, "simon");
	_sound->readVoiceFile(name);
}

void AGOSEngine::os1_unfreezeZones() {
	unfreezeAllZones();
}

// Fades the screen to black in the handler itself, leaving two blocks of 16 colours as they are.
void AGOSEngine::os1_specialFade() {
	byte work[kPaletteBytes];
	memcpy(work, _currentPalette, sizeof(work));
	// 32 steps of 8 make 256, enough to bring even 255 to zero: it is 7 after 31 steps and is then
	// clamped. A quit request ends the fade part way.
	for (int step = 0; step < 32 && !_quitRequested; step++) {
		for (uint i = 0; i < 256; i++) {
			// Colours 32 to 47 and 192 to 207 are not faded.
			if ((i >= 32 && i < 48) || (i >= 192 && i < 208))
				continue;
			for (int c = 0; c < 3; c++)
				work[i * 4 + c] = (byte)(work[i * 4 + c] > 8 ? work[i * 4 + c] - 8 : 0);
		}
		_system->setPalette(work, 0, 256);
		delay(5);
	}
	// The fade ran on a copy, so both palettes are brought into line with what was last put on
	// screen.
	memcpy(_currentPalette, work, sizeof(work));
	memcpy(_displayPalette, work, sizeof(work));
}

// ---------------------------------------------------------------------------
// Simon 2
// ---------------------------------------------------------------------------

void AGOSEngine::os2_printLongText() {
	const uint index = readByteOrVar();
	if (!longTextIndex(index, "os2_printLongText"))
		return;
	const byte *text = fetchString(_boxLongTexts[index]);
	const uint length = text ? strlen((const char *)text) : 0;
	// Every 53 characters add a step of 8, starting from one step: 120 characters give (2 + 1) * 8
	// = 24, and an absent text still gives 8.
	writeVariable(kLongTextLengthVar, (length / 53 + 1) * 8);
	// The text goes in as an argument, so a percent sign in it is not taken as a format.
	printMessageFormat("%s\n", text ? (const char *)text : "");
}

// Keys are handled only until escape is pressed. After that a cut-scene is aborted if its flag
// allows it, and the line result is set in either case.
void AGOSEngine::os2_rescan() {
	if (!_escapePressed)
		handleKeys();
	else if (testBitFlag(kCutsceneFlag))
		abortCutscene();
	setLineResult(-10);
}

// Unlike os1_animate, the zone is an operand of its own and comes first, so it need not follow
// from the sprite id.
void AGOSEngine::os2_animate() {
	const uint16 zoneNum = (uint16)readWordOrVar();
	const uint16 id = (uint16)readWordOrVar();
	const uint16 windowNum = (uint16)readByteOrVar();
	const int16 x = (int16)readWordOrVar();
	const int16 y = (int16)readWordOrVar();
	const uint16 palette = (uint16)(readWordOrVar() & 15);
	_lockWord |= kLockAnimate;
	animate(windowNum, zoneNum, id, x, y, palette);
	_lockWord &= ~kLockAnimate;
}

void AGOSEngine::os2_stopAnimate() {
	const uint16 zoneNum = (uint16)readWordOrVar();
	const uint16 id = (uint16)readWordOrVar();
	// Takes the same pair of zone and id that os2_animate started the sprite with.
	stopAnimationOfZone(zoneNum, id);
}

void AGOSEngine::os2_playTune() {
	const int music = (int)readWordOrVar();
	const int track = (int)readWordOrVar();
	const bool loop = readByteOrVar() != 0;
	_midi.setLoop(loop);
	// Other music is only noted here as the next to play, and the track operand then has no
	// effect. If the music is the same, the track is switched at once, but one already playing is
	// not restarted.
	if (music != _lastMusic)
		_nextMusic = (int16)music;
	else if (_midi.currentTrack() != track)
		_midi.startTrack(track);
}

// Simon 2 lets an item's number alter its speech line, so one item can say a different line for
// each amount. The printed text is built as in Simon 1.
void AGOSEngine::os2_screenTextPObj() {
	const uint location = readByteOrVar();
	const uint colour = readByteOrVar();
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	if (!o)
		return;
	// An item without a line of its own stays silent here, even if it has a number.
	if ((getFeatures() & kFeatureTalkie) && _speech && (o->attributeBits & kSpeechAttribute)) {
		int s = o->params[getObjectParamOffset(o, kSpeechAttribute)];
		if (o->attributeBits & kNumberAttribute) {
			const int n = o->params[getObjectParamOffset(o, kNumberAttribute)];
			if (s == 116)
				s = n + 115;
			if (s == 92)
				s = n + 98;
			if (s == 99) {
				s = 9;
			} else if (s == 97) {
				const NumberedLine *line = nullptr;
				for (const NumberedLine &l : kSimon2NumberedLines) {
					if (l.number == n)
						line = &l;
				}
				// error() does not return, so the line is known to be found below.
				if (!line)
					error("os2_screenTextPObj: invalid case %d", n);
				s = line->speech;
			}
		}
		playSpeech((uint16)s, location);
	}
	const Common::String text = itemSpeechText(o);
	if (!text.empty())
		printSpeechText(location, colour, text.c_str());
}

void AGOSEngine::os2_mouseOn() {
	// With the flag set, the pointer's shape is reset before it is shown again.
	if (getGameType() == kGameTypeSimon2 && testBitFlag(kPlainPointerFlag))
		_pointerShape = 0;
	_mouseHideCount = 0;
}

void AGOSEngine::os2_mouseOff() {
	os1_mouseOff();
	// The window must be selected before the character is printed, and window 1 stays selected
	// afterwards.
	selectWindow(1);
	printMessageChar(12);
}

void AGOSEngine::os2_isShortText() {
	const uint slot = readByteOrVar();
	const uint16 text = readCodeWordUnsigned();
	// The slot is tested first, so hitAreaText is not called with one past the boxes in use; such
	// a slot just makes the condition false.
	setCondition(slot < (uint)_textBoxCount && hitAreaText(slot) == text);
}

void AGOSEngine::os2_clearMarks() {
	// Clears all marks together; waitForMark then blocks until the wanted one is set again.
	_marks = 0;
}

void AGOSEngine::os2_waitMark() {
	waitForMark(readByteOrVar());
}

// Waits until the given bit of _marks is set, while still letting the player skip where the game
// allows it.
void AGOSEngine::waitForMark(uint mark) {
	// Marks are numbered 0 to 15; a higher one is reported and not waited for, as it would hold
	// the script up.
	if (mark >= 16) {
		warning("os2_waitMark: no mark %d", mark);
		return;
	}
	// A mark that is already set ends the call before the escape state is touched.
	if (_marks & (1 << mark))
		return;
	// An escape pressed before this wait must not skip it.
	_escapePressed = false;
	while (!(_marks & (1 << mark)) && !_quitRequested) {
		if (!_escapePressed) {
			handleKeys();
		} else if (getGameType() == kGameTypePuzzlePack) {
			// In the Puzzle Pack escape ends the wait only while this is set; otherwise the wait
			// goes on for the mark.
			if (_picture8600)
				return;
		} else if (testBitFlag(kCutsceneFlag)) {
			abortCutscene();
			return;
		}
		// Gives the rest of the engine time to run, as nothing in this loop sets the mark
		// directly.
		delay(10);
	}
}

} // End of namespace AGOS
