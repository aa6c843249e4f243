// The Feeble Files and the Puzzle Pack: their opcode tables and handlers
// of their own, the oracle with its hyperlinks and saved-game list, the
// path values, the third bit array, the game clock, the movies, the oops
// position and the single-slot saves.

#include "engines/agos/agos.h"
#include "engines/agos/movie.h"
#include "engines/agos/sound.h"

#include "common/debug.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

// The scripts' bits and variables of the oracle (window 3).
const uint kOracleWindow = 3;
// Bits the scripts share with this code. Bit 51 gates the recording of hyperlinks, bit 83 picks
// the second path-value buffer, and bit 95 adds a line for a new save above the saved games.
const uint kHyperLinksFlag = 51, kSecondBankFlag = 83, kSaveListExtraFlag = 95;
const uint kScrollingDownFlag = 93, kScrollingUpFlag = 94, kHoldToScrollFlag = 89;
// The link being recorded passes through script variables: where it starts, how wide it came out,
// and the number the next link's hit area will get.
const uint kLinkXVar = 50, kLinkYVar = 51, kLinkWidthVar = 52, kNextLinkVar = 53;
// Variable 55 works both ways. It brings in the slot, and off_saveUserGame writes the outcome over
// it, so the slot has to be read before the typing starts.
const uint kOracleScriptVar = 104, kSaveSlotVar = 55, kDiscVar = 97;
const uint16 kFirstLinkArea = 700, kScrollDownArea = 600, kScrollUpArea = 601;
const uint kLinkFlags = 0x91, kLinkVerb = 208, kLineHeight = 15;
// The oracle's text on the screen, and the colours of its text.
const uint kOracleLeft = 136, kOracleRight = 495, kOracleTop = 103, kOracleBottom = 206;
const byte kLinkColour = 0x74, kTextColour = 0x71, kHighlightColour = 0xFC;
const byte kCursorChar = 127;
const uint16 kRestartSlot = 999;
const uint kSaveDescriptionSize = 108, kListedDescription = 100;
// The text boxes of the later games carry the special item; an id from
// 1000 up says in its thousands how the box behaves.
const uint kTextBoxFlags = 0x81, kLinkTextBoxFlags = 0x89, kTextBoxVerb = 208;
const uint kPuzzleBoardZoneVar = 999, kNoSaveFlag = 110, kQuietMessagesFlag = 105;
const uint kOopsPicture = 11;

// Tells letters from backdrop by palette index alone. Printing oracle text in a fourth colour
// would need that colour added here, or scrolling and cursor clearing would treat its pixels as
// background.
bool isOracleText(byte c) {
	return c == kTextColour || c == kLinkColour || c == kHighlightColour;
}

#define OPCODE(x) { &AGOSEngine::x, #x }

// The position is the opcode number, with o_invalid holding the free places. Handlers of the
// earlier games return at other numbers: oe2_b2Set is 166 here and 180 in Waxworks.
const OpcodeEntry kFeebleOpcodes[] = {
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
	OPCODE(off_chance),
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
	OPCODE(off_jumpOut),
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
	OPCODE(off_addTextBox),
	OPCODE(oww_setShortText),
	OPCODE(oww_setLongText),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(off_printLongText), // 70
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
	OPCODE(o_invalid),
	OPCODE(o_invalid),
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
	OPCODE(off_addBox),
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
	OPCODE(off_oracleTextDown),
	OPCODE(off_oracleTextUp),
	OPCODE(off_ifTime),
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun), // 130
	OPCODE(off_setTime),
	OPCODE(off_saveUserGame),
	OPCODE(off_loadUserGame),
	OPCODE(off_listSaveGames),
	OPCODE(off_checkCD),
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
	OPCODE(off_screenTextBox),
	OPCODE(os1_screenTextMsg),
	OPCODE(o_invalid),
	OPCODE(oe2_getDollar2),
	OPCODE(off_isAdjNoun),
	OPCODE(oe2_b2Set),
	OPCODE(oe2_b2Clear),
	OPCODE(oe2_b2Zero),
	OPCODE(oe2_b2NotZero),
	OPCODE(o_invalid), // 170
	OPCODE(off_hyperLinkOn),
	OPCODE(off_hyperLinkOff),
	OPCODE(off_checkPaths),
	OPCODE(o_invalid),
	OPCODE(oww_lockZones),
	OPCODE(oww_unlockZones),
	OPCODE(off_screenTextPObj),
	OPCODE(os1_getPathPosn),
	OPCODE(os1_scnTxtLongText),
	OPCODE(off_mouseOn), // 180
	OPCODE(off_mouseOff),
	OPCODE(off_loadVideo),
	OPCODE(off_playVideo),
	OPCODE(os1_unloadZone),
	OPCODE(o_invalid),
	OPCODE(os1_unfreezeZones),
	OPCODE(off_centreScroll),
	OPCODE(os2_isShortText),
	OPCODE(os2_clearMarks),
	OPCODE(os2_waitMark), // 190
	OPCODE(off_resetPVCount),
	OPCODE(off_setPathValues),
	OPCODE(off_stopClock),
	OPCODE(off_restartClock),
	OPCODE(off_setColour),
	OPCODE(off_b3Set),
	OPCODE(off_b3Clear),
	OPCODE(off_b3Zero),
	OPCODE(off_b3NotZero),
};

// Close to the table above, but the same number can mean something else: 173 is off_checkPaths
// there and opp_saveOopsPosition here, and 187 is off_centreScroll there and opp_resetGameTime
// here. It ends at 195, without the opcodes of the third bit array.
const OpcodeEntry kPuzzlePackOpcodes[] = {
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
	OPCODE(off_chance),
	OPCODE(o_invalid),
	OPCODE(o_isRoom),
	OPCODE(o_isObject),
	OPCODE(o_state),
	OPCODE(o_oflag),
	OPCODE(opp_iconifyWindow),
	OPCODE(o_invalid), // 30
	OPCODE(o_destroy),
	OPCODE(opp_restoreOopsPosition),
	OPCODE(o_place),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_copyff),
	OPCODE(o_invalid),
	OPCODE(opp_loadMouseImage),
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
	OPCODE(opp_message),
	OPCODE(o_msg),
	OPCODE(off_addTextBox),
	OPCODE(opp_setShortText),
	OPCODE(oww_setLongText),
	OPCODE(o_end),
	OPCODE(o_done),
	OPCODE(off_printLongText), // 70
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
	OPCODE(o_invalid),
	OPCODE(o_invalid),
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
	OPCODE(opp_loadHiScores),
	OPCODE(opp_checkHiScores),
	OPCODE(off_addBox),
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
	OPCODE(opp_sync), // 120
	OPCODE(o_defObj),
	OPCODE(off_oracleTextDown),
	OPCODE(off_oracleTextUp),
	OPCODE(off_ifTime),
	OPCODE(o_here),
	OPCODE(o_doClassIcons),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_setAdjNoun), // 130
	OPCODE(off_setTime),
	OPCODE(opp_saveUserGame),
	OPCODE(opp_loadUserGame),
	OPCODE(off_listSaveGames),
	OPCODE(o_invalid),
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
	OPCODE(off_screenTextBox),
	OPCODE(os1_screenTextMsg),
	OPCODE(o_invalid),
	OPCODE(oe2_getDollar2),
	OPCODE(off_isAdjNoun),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(o_invalid), // 170
	OPCODE(off_hyperLinkOn),
	OPCODE(off_hyperLinkOff),
	OPCODE(opp_saveOopsPosition),
	OPCODE(o_invalid),
	OPCODE(oww_lockZones),
	OPCODE(oww_unlockZones),
	OPCODE(off_screenTextPObj),
	OPCODE(os1_getPathPosn),
	OPCODE(os1_scnTxtLongText),
	OPCODE(os1_mouseOn), // 180
	OPCODE(off_mouseOff),
	OPCODE(o_invalid),
	OPCODE(o_invalid),
	OPCODE(os1_unloadZone),
	OPCODE(o_invalid),
	OPCODE(os1_unfreezeZones),
	OPCODE(opp_resetGameTime),
	OPCODE(os2_isShortText),
	OPCODE(os2_clearMarks),
	OPCODE(os2_waitMark), // 190
	OPCODE(opp_resetPVCount),
	OPCODE(opp_setPathValues),
	OPCODE(off_stopClock),
	OPCODE(opp_restartClock),
	OPCODE(off_setColour),
};

#undef OPCODE

// The flags an off_addBox id carries in its thousands, bit by bit.
const uint kAddBoxFlags[5] = { 0x08, 0x04, 0x80, 0x01, 0x10 };

} // End of anonymous namespace

void AGOSEngine_Feeble::setupOpcodes() {
	_opcodes = kFeebleOpcodes;
	_opcodeCount = ARRAYSIZE(kFeebleOpcodes);
}

void AGOSEngine_PuzzlePack::setupOpcodes() {
	_opcodes = kPuzzlePackOpcodes;
	_opcodeCount = ARRAYSIZE(kPuzzlePackOpcodes);
}

// ---------------------------------------------------------------------------
// Text boxes, boxes and texts
// ---------------------------------------------------------------------------

void AGOSEngine::off_chance() {
	// 0 and 100 are settled without drawing a random number, so they leave the generator's
	// sequence alone. Otherwise a draw from 0 to 99 must lie below the operand: 30 passes for 0 to
	// 29, thirty cases in a hundred.
	const uint percent = readWordOrVar();
	if (percent == 0 || percent == 100) {
		setCondition(percent == 100);
		return;
	}
	setCondition(_rnd.getRandomNumber(99) < percent);
}

void AGOSEngine::off_jumpOut() {
	// The operand has no effect but must be read, or the script would go on in the middle of this
	// opcode.
	readByteOrVar();
	setLineResult(1);
}

void AGOSEngine::off_addTextBox() {
	const uint id = readWordOrVar();
	const uint x = readWordOrVar();
	const uint y = readWordOrVar();
	const uint w = readWordOrVar();
	const uint h = readWordOrVar();
	const uint box = readByteOrVar();
	if (box >= (uint)_textBoxCount)
		return;
	// An odd number of thousands picks the link flags, and the rest is the area's id: 1705 gives
	// area 705 with 0x89, while 705 gives the same area with 0x81.
	const uint flags = ((id / 1000) & 1) ? kLinkTextBoxFlags : kTextBoxFlags;
	addHitArea(id % 1000, x, y, w, h, flags + box * 256, kTextBoxVerb, &_placeholderItem2);
}

void AGOSEngine::off_printLongText() {
	const uint index = readByteOrVar();
	if (longTextIndex(index, "off_printLongText"))
		printInteractTextFormat((uint16)index, "%d. %s\n", index, (const char *)fetchString(_boxLongTexts[index]));
}

void AGOSEngine::off_addBox() {
	uint id = readWordOrVar();
	const uint x = readWordOrVar();
	const uint y = readWordOrVar(), width = readWordOrVar(), height = readWordOrVar();
	Item *item = readItemArgLenient();
	const uint verb = readWordOrVar();
	uint flags = 0;
	// The thousands are read as five bits, which index kAddBoxFlags. An id of 5012 has the
	// thousands 5, bits 0 and 2, so the flags are 0x08 | 0x80 = 0x88 and the area is 12.
	for (uint bit = 0; bit < ARRAYSIZE(kAddBoxFlags); bit++) {
		if ((id / 1000) & (1u << bit))
			flags |= kAddBoxFlags[bit];
	}
	id %= 1000;
	addHitArea(id, x, y, width, height, flags, verb, item);
}

void AGOSEngine::off_screenTextBox() {
	const uint location = readByteOrVar();
	// getTextLocation hands out a const pointer, but this opcode changes the place itself, so
	// texts shown there later use the new position and width.
	ScreenTextPlace *place = const_cast<ScreenTextPlace *>(getTextLocation(location));
	place->x = (uint16)readWordOrVar();
	place->y = (uint16)readWordOrVar();
	place->width = (uint16)readWordOrVar();
}

void AGOSEngine::off_isAdjNoun() {
	Item *item = readItemArg();
	const uint16 adjective = readCodeWordUnsigned();
	const uint16 noun = readCodeWordUnsigned();
	// An adjective of 0xFFFF in the script accepts any adjective; the noun must always match. A
	// null item fails the test.
	setCondition(item && item->noun == noun && (adjective == 0xFFFF || item->adjective == adjective));
}

void AGOSEngine::off_screenTextPObj() {
	const uint location = readByteOrVar();
	const uint colour = readByteOrVar();
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(readItemArg(), kObjectType));
	if (!o)
		return;
	const uint32 textBit = 0x1, speechBit = 0x200;
	// Speech comes before the text tests, so an object that has a recording but no string is still
	// heard.
	if (o->attributeBits & speechBit)
		playSpeech((uint16)o->params[getObjectParamOffset(o, speechBit)], location);
	// Unlike Simon's, a numbered item without its string shows nothing.
	if (!(o->attributeBits & textBit) || !*fetchString((uint16)o->params[0]))
		return;
	const Common::String text = itemSpeechText(o);
	if (!text.empty())
		printSpeechText(location, colour, text.c_str());
}

void AGOSEngine::off_mouseOn() {
	// With pointer shape 5 the current verb is left as it is; with the others it is reset. The
	// hide count is set to zero instead of being counted down, so one call undoes several hides.
	if (_pointerShape != 5) {
		resetVerbs();
		_verbSelection = 0;
	}
	_mouseHideCount = 0;
}

void AGOSEngine::off_mouseOff() {
	os1_mouseOff();
	refreshVerbLine();
}

// ---------------------------------------------------------------------------
// The clock, the discs, the palette, the third bit array
// ---------------------------------------------------------------------------

void AGOSEngine::off_ifTime() {
	const uint seconds = readWordOrVar();
	// Passes once the given seconds have gone by since off_setTime, stopped time left out. With a
	// stored time of 100, a clock at 140, 10 seconds stopped and an operand of 30, 140 - 10 - 30 =
	// 100 just passes.
	setCondition(currentSeconds() - _stoppedClockTotal - seconds >= _storedTime);
}

void AGOSEngine::off_setTime() {
	_storedTime = currentSeconds() - _stoppedClockTotal;
}

void AGOSEngine::off_stopClock() {
	_clockStopTime = currentSeconds();
}

void AGOSEngine::restartClock() {
	// Zero means the clock isn't stopped, so a restart without a stop, or a second restart, adds
	// nothing. That lets the saving and iconify opcodes call this without asking first.
	if (_clockStopTime != 0) {
		const uint32 stood = currentSeconds() - _clockStopTime;
		// The Puzzle Pack counts the stood seconds as played time only: its
		// time tests and time events go on by the wall clock.
		if (getGameType() == kGameTypePuzzlePack)
			_puzzleSeconds += stood;
		else
			_stoppedClockTotal += (int32)stood;
	}
	_clockStopTime = 0;
}

void AGOSEngine::off_restartClock() {
	restartClock();
}

void AGOSEngine::off_checkCD() {
	const uint disc = (uint16)readVariable(kDiscVar);
	const char *extra = getExtra() ? getExtra() : "";
	if (_sound) {
		// With four discs the disc number is the voice file number. With two, discs 1 and 2 map to
		// file 1 and discs 3 and 4 to file 2, and another number switches nothing. Other versions
		// keep their voice file.
		if (!strcmp(extra, "4CD"))
			_sound->switchVoiceFile(_soundFileNames, (uint16)disc);
		else if (!strcmp(extra, "2CD") && disc >= 1 && disc <= 4)
			_sound->switchVoiceFile(_soundFileNames, disc <= 2 ? 1 : 2);
	}
	debug(0, "Switch to CD number %d", disc);
}

void AGOSEngine::off_setColour() {
	const uint entry = readByteOrVar();
	const uint red = readByteOrVar(), green = readByteOrVar(), blue = readByteOrVar();
	// A palette entry takes four bytes, so entry 10 starts at byte 40. The fourth byte is left
	// alone.
	byte *p = _displayPalette + (entry & 0xFF) * 4;
	p[0] = (byte)red;
	p[1] = (byte)green;
	p[2] = (byte)blue;
	_paletteState = 2;
}

void AGOSEngine::off_b3Set() {
	setBitArrayFlag(3, readByteOrVar(), true);
}

void AGOSEngine::off_b3Clear() {
	setBitArrayFlag(3, readByteOrVar(), false);
}

void AGOSEngine::off_b3Zero() {
	setCondition(!bitArrayFlag(3, readByteOrVar()));
}

void AGOSEngine::off_b3NotZero() {
	setCondition(bitArrayFlag(3, readByteOrVar()));
}

// ---------------------------------------------------------------------------
// Path values
// ---------------------------------------------------------------------------

void AGOSEngine::resetPathValues(uint buffer) {
	// Forgets the values by count; the bytes stay in the buffer until new ones are written over
	// them. The read position must go back too, or a reader would start past the new values.
	_pathValueCount[buffer] = _pathValueRead[buffer] = 0;
}

void AGOSEngine::appendPathValues(uint buffer) {
	byte values[4];
	// Values come in groups of four, and the group is read before the check for room. A full
	// buffer then drops the whole group with a warning, and the script still stands at its next
	// opcode.
	for (byte &v : values)
		v = (byte)readByteOrVar();
	if (_pathValueCount[buffer] + 4 > kPathValueBytes) {
		warning("setPathValues: path-value buffer %d is full", buffer + 1);
		return;
	}
	memcpy(_pathValues[buffer] + _pathValueCount[buffer], values, 4);
	_pathValueCount[buffer] += 4;
}

void AGOSEngine::off_resetPVCount() {
	// Must pick the buffer by the same bit as off_setPathValues. If a script changes bit 83
	// between the two, the values are added to a buffer that wasn't emptied.
	resetPathValues(testBitFlag(kSecondBankFlag) ? 1 : 0);
}

void AGOSEngine::off_setPathValues() {
	appendPathValues(testBitFlag(kSecondBankFlag) ? 1 : 0);
}

void AGOSEngine::off_checkPaths() {
	static const uint kCompared[] = { 50, 51, 201, 203, 205, 207, 209, 211, 213, 215, 219, 220, 221, 222, 223, 224, 225, 226 };
	// Looks at the third byte of each group in the second buffer, such as byte 2 * 4 + 2 = 10 for
	// group 2, and compares it with a fixed list of variables. The result, 1 or 0, goes into
	// _variables2[52]. The count is capped by the buffer size, and a negative one checks nothing.
	// Since the value is a byte, a variable above 255 can't match.
	const int16 count = (int16)_variables2[38];
	uint16 found = 0;
	for (int i = 0; i < count && i < kPathValueBytes / 4 && !found; i++) {
		const byte value = _pathValues[1][i * 4 + 2];
		for (uint var : kCompared) {
			if (var < (uint)_numVars && _variables2[var] == value) {
				found = 1;
				break;
			}
		}
	}
	_variables2[52] = found;
}

// ---------------------------------------------------------------------------
// Hyperlinks and the oracle
// ---------------------------------------------------------------------------

void AGOSEngine::addHyperLinkArea(uint width) {
	// The area number comes from a script variable that goes up by one per area, so a link broken
	// over two lines takes two numbers.
	const uint16 number = (uint16)readVariable(kNextLinkVar);
	addHitArea(number, (uint16)readVariable(kLinkXVar), (uint16)readVariable(kLinkYVar), width, kLineHeight, kLinkFlags,
		kLinkVerb, &_placeholderItem2);
	writeVariable(kNextLinkVar, number + 1);
}

void AGOSEngine::off_hyperLinkOn() {
	off_hyperLinkOnAt((uint16)readWordOrVar());
}

void AGOSEngine::off_hyperLinkOff() {
	off_hyperLinkOffHere();
}

void AGOSEngine::hyperLinkLineBreak(WindowRecord *w) {
	if (!testBitFlag(kHyperLinksFlag) || _hyperLink == 0)
		return;
	// Closes the part of the link on the line that ends, from its start to the text position: a
	// start at 300 with the window at 136 and the text at column 204 gives 136 + 204 - 300 = 40. A
	// link that opened right at the line's end has width 0 and gets no area here.
	const uint width = (uint16)(w->x + w->textColumn - readVariable(kLinkXVar));
	writeVariable(kLinkWidthVar, width);
	if (width != 0)
		addHyperLinkArea(width);
	// The open link goes on at the window's left edge, so _hyperLink must stay set until
	// off_hyperLinkOffHere closes the last part.
	writeVariable(kLinkXVar, w->x);
	writeVariable(kLinkYVar, w->y + w->textRow + kLineHeight * (_linesPastEnd - w->scrollY));
}

void AGOSEngine::moveHyperLinks(int dy) {
	// The variable holds the next free number, so the link areas run from 700 up to one below it.
	// At 700 or less there is nothing to move.
	const uint last = (uint16)readVariable(kNextLinkVar);
	for (uint id = kFirstLinkArea; last > kFirstLinkArea && id < last; id++)
		moveHitArea(id, 0, (uint)dy);
}

void AGOSEngine::oracleMoveDown() {
	byte *screen = _backBuf;
	const uint pitch = _screenWidth;
	// The copies below reach row 206 and column 495, so the screen must be at least 207 rows high
	// and 496 pixels wide.
	if (!screen || _screenHeight <= kOracleBottom || _screenWidth <= kOracleRight)
		return;
	// Goes from the bottom up because source and target rows overlap. From the top down, row 127
	// would land on row 130 before that row was copied, and its pixels would be repeated every
	// three rows.
	for (int row = 203; row >= 127; row--)
		memcpy(screen + (row + 3) * pitch + kOracleLeft, screen + row * pitch + kOracleLeft, kOracleRight - kOracleLeft + 1);
	// In this upper part just black and text colours move. Pixels of other colours stay, so a
	// backdrop there doesn't scroll along with the letters. A text pixel that has moved leaves
	// black behind, or it would smear over three rows.
	for (int row = 126; row >= (int)kOracleTop; row--) {
		for (uint x = kOracleLeft; x <= kOracleRight; x++) {
			byte &src = screen[row * pitch + x];
			byte &dst = screen[(row + 3) * pitch + x];
			if (src == 0) {
				dst = 0;
			} else if (isOracleText(src)) {
				dst = src;
				src = 0;
			}
		}
	}
}

void AGOSEngine::oracleMoveUp() {
	byte *screen = _backBuf;
	const uint pitch = _screenWidth;
	if (!screen || _screenHeight <= kOracleBottom || _screenWidth <= kOracleRight)
		return;
	// The mirror of oracleMoveDown runs from the top down, so the row three below is still
	// unchanged when it is read. A pixel is replaced if it is black or text; other colours stay in
	// place.
	for (uint row = kOracleTop; row <= 123; row++) {
		for (uint x = kOracleLeft; x <= kOracleRight; x++) {
			byte &p = screen[row * pitch + x];
			if (p == 0 || isOracleText(p))
				p = screen[(row + 3) * pitch + x];
		}
	}
	for (uint row = 124; row <= 203; row++)
		memcpy(screen + row * pitch + kOracleLeft, screen + (row + 3) * pitch + kOracleLeft, kOracleRight - kOracleLeft + 1);
	// Rows 204 to 206 have no source inside the oracle's text area, so they are blanked for the
	// text about to be printed.
	for (uint row = 204; row <= kOracleBottom; row++)
		memset(screen + row * pitch + kOracleLeft, 0, kOracleRight - kOracleLeft + 1);
}

void AGOSEngine::oracleRedraw(uint flag) {
	// The flag is up just while the script prints the oracle's text again. off_listSaveGames looks
	// at it to tell a scrolling redraw from a first print, so it must be cleared afterwards even
	// if there was no subroutine to call.
	changeBitFlag(flag, 1);
	if (Subroutine *sub = getSubroutineByID((uint16)readVariable(kOracleScriptVar)))
		callSubroutine(sub);
	changeBitFlag(flag, 0);
}

bool AGOSEngine::oracleKeepsScrolling(uint16 area) {
	// The scroll repeats while the pointer stays on the same arrow area and the script's bit 89 is
	// set. The delay spaces out the lines and isn't spent once the scroll is about to stop.
	if (!_hitAreaUnderMouse || _hitAreaUnderMouse->id != area || !testBitFlag(kHoldToScrollFlag))
		return false;
	delay(100);
	return true;
}

void AGOSEngine::off_oracleTextDown() {
	selectWindow(kOracleWindow);
	WindowRecord *w = _windowTable[kOracleWindow];
	_suppressGlyphs = 0;
	if (!w)
		return;
	// The end of the text is never taken to lie before the line already scrolled to.
	_linesPastEnd = MAX<uint16>(_linesPastEnd, w->scrollY);
	if (w->scrollY == 0)
		return;
	do {
		for (uint step = 1; step <= 5 && !_quitRequested; step++) {
			_newLineCount = 0;
			// One line of 15 pixels goes by in five steps of 3. The text row follows the moved
			// pixels: 3, 6, 9, 12. The fifth step would be 15, a whole line, so the scroll
			// position drops by one instead, the row returns to 0, and the link areas move once by
			// a full line.
			w->textRow = (uint16)(3 * step);
			w->textColumn = 0;
			if (step == 5) {
				w->scrollY--;
				w->textRow = 0;
				moveHyperLinks(kLineHeight);
			}
			oracleMoveDown();
			oracleRedraw(kScrollingDownFlag);
		}
	} while (w->scrollY != 0 && !_quitRequested && oracleKeepsScrolling(kScrollDownArea));
}

void AGOSEngine::off_oracleTextUp() {
	selectWindow(kOracleWindow);
	WindowRecord *w = _windowTable[kOracleWindow];
	_suppressGlyphs = 0;
	if (!w)
		return;
	_linesPastEnd = MAX<uint16>(_linesPastEnd, w->scrollY);
	if (w->scrollY == _linesPastEnd)
		return;
	do {
		// Starting at 105, the row goes to 102 and 99. In the third step the scroll position rises
		// by one and a line is added, 96 + 15 = 111, then 108 and 105 follow. The row thus ends
		// where it began, ready for the next line.
		w->textRow = 105;
		for (uint step = 1; step <= 5 && !_quitRequested; step++) {
			_newLineCount = 0;
			w->textRow = (uint16)(w->textRow - 3);
			w->textColumn = 0;
			if (step == 3) {
				w->scrollY++;
				w->textRow = (uint16)(w->textRow + kLineHeight);
				moveHyperLinks(-(int)kLineHeight);
			}
			oracleMoveUp();
			oracleRedraw(kScrollingUpFlag);
		}
	} while (w->scrollY != _linesPastEnd && !_quitRequested && oracleKeepsScrolling(kScrollUpArea));
}

// ---------------------------------------------------------------------------
// The oracle's saved games
// ---------------------------------------------------------------------------

bool AGOSEngine::loadSaveDescription(uint slot, char *description) {
	Common::InSaveFile *in = _saveFileManager ? _saveFileManager->openForLoading(saveFileName(slot).c_str()) : nullptr;
	// On failure the buffer is left untouched, so a caller can tell nothing from it but keeps what
	// it held.
	if (!in)
		return false;
	// The caller's buffer must hold 101 bytes. All are cleared and at most 100 are read, so the
	// text ends with a zero even if the save's description fills its space.
	memset(description, 0, kListedDescription + 1);
	in->read(description, kListedDescription);
	delete in;
	return true;
}

void AGOSEngine::listSaveLine(uint slot, uint line, const char *description) {
	printMessageFormat("\n");
	// The link id is 400 plus the slot, so slot 7 gives 407. The link must be opened before the
	// line's text and closed after it, as its width is measured from the text position.
	off_hyperLinkOnAt((uint16)(400 + slot));
	setWindowTextColour(kLinkColour);
	if (line <= 9)
		printMessageFormat(" ");
	printMessageFormat("%d. ", line);
	setWindowTextColour(kTextColour);
	printMessageFormat("%s ", description);
	off_hyperLinkOffHere();
}

void AGOSEngine::off_hyperLinkOnAt(uint16 id) {
	WindowRecord *w = _outputWindow;
	if (!testBitFlag(kHyperLinksFlag) || !w)
		return;
	// Just notes the id and the starting point; the hit area is made at a line break or at the
	// closing call, when the width is known. _hyperLink being nonzero marks a link as open.
	_hyperLink = id;
	writeVariable(kLinkXVar, w->x + w->textColumn);
	writeVariable(kLinkYVar, w->y + w->textRow + kLineHeight * (_linesPastEnd - w->scrollY));
}

void AGOSEngine::off_hyperLinkOffHere() {
	WindowRecord *w = _outputWindow;
	if (!testBitFlag(kHyperLinksFlag) || !w)
		return;
	const uint width = (uint16)(w->x + w->textColumn - readVariable(kLinkXVar));
	writeVariable(kLinkWidthVar, width);
	addHyperLinkArea(width);
	_hyperLink = 0;
}

void AGOSEngine::off_listSaveGames() {
	const uint16 n = (uint16)firstFreeSaveSlot();
	const bool extra = testBitFlag(kSaveListExtraFlag);
	// The slots count down in 16 bits: below slot 0 they run past the last.
	uint16 slot = extra ? n : (uint16)(n - 1);
	const uint16 last = slot;
	uint line = 1;
	char description[kListedDescription + 1];
	memset(description, 0, sizeof(description));
	WindowRecord *w = _windowTable[kOracleWindow];
	if (extra) {
		printMessageFormat("\n");
		off_hyperLinkOnAt((uint16)(400 + n));
		setWindowTextColour(kLinkColour);
		printMessageFormat(" %d. ", 1);
		off_hyperLinkOffHere();
		setWindowTextColour(kTextColour);
		line = 2;
		slot = (uint16)(n - 1);
		if (!loadSaveDescription(slot, description))
			return;
		listSaveLine(slot, line, description);
		slot--;
		line++;
	}
	// While the oracle scrolls only the lines in view load their save, the
	// others print with the description loaded last; otherwise the first
	// slot without a save ends the list.
	for (; !_quitRequested; slot--, line++) {
		bool visible = true;
		const uint16 scrollY = w ? w->scrollY : 0;
		if (testBitFlag(kScrollingDownFlag)) {
			// Ends the list when the 16-bit slot wraps: with last = 4 the slots run 4, 3, 2, 1, 0,
			// then 65535, which is greater than 4.
			if (slot > last)
				break;
			// Scrolling down uncovers lines at the top, scrolling up at the bottom. With scrollY
			// at 2, a downward redraw loads saves for line counts 1 to 3 and an upward one for
			// line count 8 alone.
			visible = _newLineCount + 1 >= scrollY && _newLineCount + 1 < scrollY + 3;
		} else if (testBitFlag(kScrollingUpFlag)) {
			if (slot > last)
				break;
			visible = _newLineCount + 1 == scrollY + 7;
		}
		if (visible && !loadSaveDescription(slot, description))
			break;
		listSaveLine(slot, line, description);
	}
}

void AGOSEngine::clearOracleCursor(WindowRecord *w) {
	// Clears a box 8 pixels wide and 13 high at the text position, cut off at the screen's edges.
	// Text colours turn black and other pixels stay. The lock bit is held while the pixels change.
	_lockWord |= kLockIcon;
	const uint x0 = w->x + w->textColumn, y0 = w->y + w->textRow;
	for (uint y = y0; y < y0 + 13 && y < _screenHeight; y++) {
		for (uint x = x0; x < x0 + 8 && x < _screenWidth; x++) {
			byte &p = _backBuf[y * _screenWidth + x];
			if (isOracleText(p))
				p = 0;
		}
	}
	_lockWord &= ~kLockIcon;
}

void AGOSEngine::off_saveUserGame() {
	_suppressGlyphs = 0;
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	WindowRecord *w = _windowTable[kOracleWindow];
	const uint slot = (uint16)readVariable(kSaveSlotVar);
	const int line = (int)firstFreeSaveSlot() - 1 - (int)slot + 1;
	if (w) {
		w->textRow = (uint16)((line - w->scrollY) * kLineHeight + kLineHeight);
		w->textColumn = 26;
		char description[kSaveDescriptionSize];
		memset(description, 0, sizeof(description));
		char listed[kListedDescription + 1];
		// When an old save is to be overwritten, its description is the starting text. The column
		// then moves past its characters, which the list has already printed, so typing goes on
		// behind them.
		if (loadSaveDescription(slot, listed))
			strncpy(description, listed, kSaveDescriptionSize - 1);
		uint length = (uint)strlen(description);
		for (uint i = 0; i < length; i++)
			w->textColumn = (uint16)(w->textColumn + charWidth((byte)description[i]));
		windowPrintChar(w, kCursorChar);
		while (!_quitRequested) {
			_keyPressed = 0;
			while (!_quitRequested && !(_keyPressed >= 1 && _keyPressed <= 126)) {
				_keyPressed = 0;
				delay(1);
			}
			const byte key = _keyPressed;
			// The cursor is a printed character, so the text position must go back by its width
			// and the cursor be wiped before the key is handled. It is drawn again at the end of
			// the round.
			w->textColumn = (uint16)(w->textColumn - charWidth(kCursorChar));
			clearOracleCursor(w);
			if (key == 27) {
				// The scripts read the outcome here: 27 for a cancelled save, 0 for a good one and
				// 0xFFFF for one that failed.
				writeVariable(kSaveSlotVar, 27);
				break;
			}
			if (key == 13 || key == 10) {
				writeVariable(kSaveSlotVar, saveGame(slot, description) ? 0 : 0xFFFF);
				break;
			}
			if (key == 8 && length > 0) {
				length--;
				// The width must be taken from the character before it is overwritten with zero.
				w->textColumn = (uint16)(w->textColumn - charWidth((byte)description[length]));
				description[length] = 0;
				clearOracleCursor(w);
			} else if (key >= 32 && length + 1 < kSaveDescriptionSize && w->textColumn + 26 <= w->width) {
				// The length stays below 108, so the last byte of the cleared buffer still ends
				// the string. The column test stops typing near the window's right edge.
				description[length++] = (char)key;
				windowPrintChar(w, key);
			}
			windowPrintChar(w, kCursorChar);
		}
	}
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
}

void AGOSEngine::off_loadUserGame() {
	const uint slot = (uint16)readVariable(kSaveSlotVar);
	// Slot 999 is no save: it loads the game's start file, if the game has one, to begin again.
	if (slot == kRestartSlot) {
		if (const char *restart = getFileName(kFileStart))
			loadGame(restart, true);
		return;
	}
	loadGame(saveFileName(slot).c_str(), false);
}

// ---------------------------------------------------------------------------
// Movies and the scroll
// ---------------------------------------------------------------------------

void AGOSEngine::off_loadVideo() {
	const byte *name = fetchString(readCodeWordUnsigned());
	if (_moviePlayer)
		_moviePlayer->load(name ? (const char *)name : "");
}

void AGOSEngine::off_playVideo() {
	if (_moviePlayer)
		_moviePlayer->play();
}

void AGOSEngine::centreScroll() {
	if (_scrollXMax != 0) {
		// Scrolls when the position in variable 15 nears an edge of the view, by an amount that
		// puts it 320 pixels in. With _scrollX at 400 and the variable at 410, d is 10 and the
		// scroll is -310; the limits stop it at either end of the picture. Between 17 and 623
		// nothing moves unless bit 85 asks for centring at once.
		const int16 d = (int16)(readVariable(15) - _scrollX);
		_scrollFlag = 0;
		if (d <= 16 || (testBitFlag(85) && d < 320))
			_scrollFlag = (int16)MAX<int>(d - 320, -_scrollX);
		else if (d >= 624 || testBitFlag(85))
			_scrollFlag = (int16)MIN<int>(_scrollXMax - _scrollX, d - 320);
	} else if (_scrollYMax != 0) {
		// The same for a picture that scrolls vertically, reached just when it has no horizontal
		// range. With _scrollY at 100 and variable 16 at 580, d is 480, so the view moves down by
		// 240 or by what is left.
		const int16 d = (int16)(readVariable(16) - _scrollY);
		_scrollFlag = 0;
		if (d < 30)
			_scrollFlag = (int16)MAX<int>(d - 240, -_scrollY);
		else if (d >= 460)
			_scrollFlag = (int16)MIN<int>(_scrollYMax - _scrollY, d - 240);
	}
}

void AGOSEngine::off_centreScroll() {
	centreScroll();
}

// ---------------------------------------------------------------------------
// The Puzzle Pack
// ---------------------------------------------------------------------------

void AGOSEngine::opp_iconifyWindow() {
	// The loader kept two items' words.
	readCodeWord();
	readCodeWord();
	restartClock();
	_system->setFeatureState(OSystem::kFeatureIconify, true);
}

void AGOSEngine::opp_restoreOopsPosition() {
	readCodeWord();
	readCodeWord();
	if (!_oopsValid)
		return;
	// Takes the variables back to the saved position, then shows the board's picture, numbered
	// from its zone: zone 12 gives 12 * 100 + 11 = 1211. The position can be used once. Going back
	// costs 30 seconds of played time, or 10 when bit 110 is set.
	memcpy(_variables, _variables2, _numVars * sizeof(uint16));
	setWindowImage(4, (uint16)(readVariable(kPuzzleBoardZoneVar) * 100 + kOopsPicture));
	_oopsValid = false;
	_puzzleSeconds += testBitFlag(kNoSaveFlag) ? 10 : 30;
}

void AGOSEngine::opp_loadMouseImage() {
	readByteOrVar();
	readCodeWord();
	// The cast is valid just for this game's engine class, so the type must be checked first.
	if (getGameType() == kGameTypePuzzlePack)
		static_cast<AGOSEngine_PuzzlePack *>(this)->loadMouseImage();
}

void AGOSEngine::opp_message() {
	const byte *text = fetchString(readCodeWordUnsigned());
	if (!testBitFlag(kQuietMessagesFlag))
		printMessageFormat("%s\n", text ? (const char *)text : "");
}

void AGOSEngine::opp_setShortText() {
	const uint slot = readByteOrVar();
	const uint16 text = readCodeWordUnsigned();
	// This form carries two operands more than oww_setShortText. They aren't used, but have to be
	// read past.
	readWordOrVar();
	readWordOrVar();
	if (slot < (uint)_textBoxCount)
		setHitAreaText(slot, text);
}

void AGOSEngine::opp_loadHiScores() {
	readByteOrVar();
}

void AGOSEngine::opp_checkHiScores() {
	readByteOrVar();
	readByteOrVar();
}

void AGOSEngine::opp_sync() {
	const uint16 value = (uint16)readWordOrVar();
	// For these five values mark 2 is cleared before the signal goes out, so whatever the signal
	// sets off finds it cleared.
	if (value == 8001 || value == 8101 || value == 8201 || value == 8301 || value == 8401)
		_marks &= (uint16)~(1 << 2);
	signalSync(value);
}

void AGOSEngine::opp_saveUserGame() {
	// Stopped seconds are counted before the state is written, so they aren't missing from the
	// played time at the moment of saving.
	restartClock();
	if ((getGameId() == kGameIdDimp || !testBitFlag(kNoSaveFlag)) && !saveGame(1, ""))
		showSaveFailure(saveFileName(1));
}

void AGOSEngine::opp_loadUserGame() {
	if (!testBitFlag(kNoSaveFlag))
		loadGame(saveFileName(1).c_str(), false);
}

void AGOSEngine::opp_saveOopsPosition() {
	const uint16 zone = (uint16)readVariable(kPuzzleBoardZoneVar);
	for (const VgaTimer *t = _vgaTimers; t->delay && t < _vgaTimers + kVgaTimerCount; t++) {
		// While a timer with an id above 99 is waiting in the board's zone, no position is kept
		// and the older one is given up too, so opp_restoreOopsPosition does nothing. Otherwise
		// _variables2 receives the whole set of variables.
		if (t->zoneNum == zone && t->id > 99) {
			_oopsValid = false;
			return;
		}
	}
	_oopsValid = true;
	memcpy(_variables2, _variables, _numVars * sizeof(uint16));
}

void AGOSEngine::opp_resetGameTime() {
	_puzzleSeconds = 0;
}

void AGOSEngine::opp_resetPVCount() {
	// Unlike off_resetPVCount, this doesn't look at bit 83: both path opcodes of the Puzzle Pack
	// work on the first buffer.
	resetPathValues(0);
}

void AGOSEngine::opp_setPathValues() {
	appendPathValues(0);
}

void AGOSEngine::opp_restartClock() {
	restartClock();
}

} // End of namespace AGOS
