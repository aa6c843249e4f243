/*
 * Interprets the bytecode scripts that animate sprites, windows, palettes and sounds, for the
 * games from Elvira 1 to the Puzzle Pack. At start-up a handler table is laid in layers per game;
 * each tick processVgaEvents counts down the timers, selects the zone of a due one and hands its
 * script position to runVgaScript, which dispatches opcodes to the vcN handlers. _vgaScriptPos is
 * the state they share: a handler that waits saves it in a timer or wait record and sets it to
 * null, and a read outside the zone's file sets it to null as well. Handlers therefore read all
 * their operands first and test the position once before acting. The remaining parts look up
 * entries in a zone's file and print listings of scripts.
 */
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"

#include <string.h>

namespace AGOS {

namespace {

// A script that never parks would hold the tick for ever: this many
// instructions in one run end it.
const int kMaxVgaInstructionsPerRun = 100000;

// The word that ends a position list of a SET_PATHFIND_ITEM.
const uint16 kPathEnd = 999;

// Where the animation and image tables of a scripts file are described.
struct ZoneHeaderLayout {
	// Byte offset in the scripts file of the word that tells where the second header begins.
	uint secondHeaderAt;
	// These four are offsets from the second header. The table words found there are in turn
	// offsets from the start of the file, not from the header.
	uint imageCountAt, imageTableAt, animationCountAt, animationTableAt;
	// Sizes and offsets in bytes within one table entry. An image entry has its id at offset 0 in
	// each layout, so only the place of its script word is given.
	uint imageEntrySize, imageScriptAt;
	uint animationEntrySize, animationIdAt, animationScriptAt;
	// The fatal messages of an id missing from each table.
	const char *missingAnimation, *missingImage;
};

// With these numbers the word at byte 10 gives the header h. The animation count is at h + 26 and
// the table offset at h + 34; each entry takes 8 bytes, with the id at 0 and the script offset at
// 6.
const ZoneHeaderLayout kWaxworksLayout = { 10, 22, 30, 26, 34, 8, 6, 8, 0, 6,
	"READ_BE_UINT16(&((AnimationHeader_WW *) p)->id) == vgaSpriteId",
	"READ_BE_UINT16(&((ImageHeader_WW *) b)->id) == vga_res_id" };
const ZoneHeaderLayout kSimonLayout = { 4, 2, 10, 6, 14, 8, 6, 6, 0, 4,
	"READ_BE_UINT16(&((AnimationHeader_Simon *) p)->id) == vgaSpriteId",
	"READ_BE_UINT16(&((ImageHeader_Simon *) b)->id) == vga_res_id" };
// The animation entries put the script word first and the id at 4, the reverse of the two layouts
// above.
const ZoneHeaderLayout kFeebleLayout = { 2, 0, 8, 4, 12, 8, 4, 6, 4, 0,
	"READ_LE_UINT16(&((AnimationHeader_Feeble *) p)->id) == vgaSpriteId",
	"READ_LE_UINT16(&((ImageHeader_Feeble *) b)->id) == vga_res_id" };

// Elvira 1 and Elvira 2 match neither test and share the Waxworks layout.
const ZoneHeaderLayout &zoneLayout(int gameType) {
	if (gameType == kGameTypeFeeble || gameType == kGameTypePuzzlePack)
		return kFeebleLayout;
	if (gameType == kGameTypeSimon1 || gameType == kGameTypeSimon2)
		return kSimonLayout;
	return kWaxworksLayout;
}

// Operand letters of each VGA opcode: d, v, i a word; b a byte; j, x
// nothing (a condition, the script's end); q a list of points.
const FormatRun kElvira2VgaRuns[] = {
	{ 0, 0, "x" }, { 1, 1, "ddd" }, { 2, 2, "d" }, { 3, 3, "ddddd" }, { 4, 4, "ddd" }, { 5, 5, "vdj" },
	{ 6, 7, "dj" }, { 8, 9, "ddj" }, { 10, 10, "dddd" }, { 11, 11, nullptr }, { 12, 18, "d" }, { 18, 18, "i" },
	{ 19, 19, "" }, { 20, 20, "dd" }, { 21, 21, "i" }, { 22, 23, "d" }, { 24, 24, "diid" }, { 25, 25, "x" },
	{ 26, 26, "ddddd" }, { 27, 27, "" }, { 28, 28, "dddd" }, { 29, 29, "" }, { 30, 31, "d" }, { 32, 34, "" },
	{ 35, 37, "dd" }, { 38, 38, "vj" }, { 39, 42, "vd" }, { 43, 44, "dj" }, { 45, 45, "dd" }, { 46, 52, "d" },
	{ 53, 53, "dd" }, { 54, 55, "ddd" }, { 56, 57, "" }, { 59, 59, "j" }, { 60, 61, "d" }, { 62, 63, "" }
};
// An opcode whose format is null has no listing, and vgaOperandLength counts it as taking no
// operand bytes.
const FormatRun kSimon1VgaRuns[] = {
	{ 10, 10, "ddddd" }, { 11, 11, "" }, { 17, 17, "dq" }, { 19, 19, nullptr }, { 22, 22, "dd" },
	{ 28, 28, nullptr }, { 32, 32, "vv" }, { 37, 37, "v" }, { 45, 46, "v" }, { 47, 47, "vv" }, { 48, 48, "" },
	{ 53, 54, nullptr }, { 56, 57, nullptr }, { 61, 61, "ddd" }
};
// From Simon 2 on some operands shrink to a byte. DRAW is "ddddb", 4 * 2 + 1 = 9 bytes, and
// vc10_draw must consume just as many: image, palette, x and y as words, then flags as a byte.
const FormatRun kSimon2VgaRuns[] = {
	{ 3, 3, "dddddd" }, { 10, 10, "ddddb" }, { 12, 12, "b" }, { 24, 24, "diib" }, { 56, 56, "i" },
	{ 58, 59, "ddd" }, { 60, 60, "dd" }, { 64, 64, "j" }, { 65, 65, "" }, { 66, 68, "ddj" }, { 69, 70, "dd" },
	{ 71, 71, "j" }, { 72, 72, "dd" }, { 73, 74, "bb" }
};
// Laid over the Simon 2 formats, so just the rows that are new or differ appear here.
const FormatRun kFeebleVgaRuns[] = {
	{ 52, 52, "ddd" }, { 75, 75, "dd" }, { 76, 77, "ddd" }, { 78, 79, "" }, { 80, 80, "ddd" }, { 81, 81, "dd" },
	{ 82, 82, "d" }, { 83, 83, "ddd" }, { 84, 84, "" }
};
// Stands alone with no base, since the numbers drift away from the later ones: the delay is opcode
// 13 here and 12 in the other families.
const FormatRun kElvira1VgaRuns[] = {
	{ 0, 0, "x" }, { 1, 1, "ddd" }, { 2, 2, "d" }, { 3, 3, "ddddd" }, { 4, 4, "ddd" }, { 5, 5, "vdj" },
	{ 6, 7, "dj" }, { 8, 9, "ddj" }, { 10, 10, "dddd" }, { 11, 12, "" }, { 13, 18, "d" }, { 19, 19, "i" },
	{ 20, 20, "" }, { 21, 21, "dd" }, { 22, 22, "i" }, { 23, 24, "d" }, { 25, 25, "diid" }, { 26, 26, "x" },
	{ 27, 27, "ddddd" }, { 28, 28, "" }, { 29, 29, "dddd" }, { 30, 30, "" }, { 31, 32, "d" }, { 33, 36, "" },
	{ 37, 37, "d" }, { 38, 38, "dd" }, { 39, 39, "" }, { 40, 41, "dd" }, { 42, 50, "" }, { 51, 51, "vj" },
	{ 52, 54, "vd" }, { 55, 55, "" }, { 56, 56, "vd" }
};

// The runs argument must be the array itself, not a pointer to it, or ARRAYSIZE cannot count the
// rows.
#define FORMAT_TABLE(runs, base) { runs, ARRAYSIZE(runs), base }
const FormatTable kElvira2VgaTable = FORMAT_TABLE(kElvira2VgaRuns, nullptr);
const FormatTable kSimon1VgaTable = FORMAT_TABLE(kSimon1VgaRuns, &kElvira2VgaTable);
const FormatTable kSimon2VgaTable = FORMAT_TABLE(kSimon2VgaRuns, &kSimon1VgaTable);
const FormatTable kFeebleVgaTable = FORMAT_TABLE(kFeebleVgaRuns, &kSimon2VgaTable);
const FormatTable kElvira1VgaTable = FORMAT_TABLE(kElvira1VgaRuns, nullptr);
#undef FORMAT_TABLE

} // End of anonymous namespace

// Handlers by opcode, one table per family; a later family lays its rows
// over its base.
struct VgaOpcodeRow {
	uint16 opcode;
	// A null here empties a slot that an earlier layer filled; runVgaScript then stops with an
	// error on that opcode.
	VgaOpcodeProc proc;
};

namespace {

// Builds a row from an opcode and the handler's bare name. The number in a handler's name need not
// equal the opcode it serves.
#define VC(n, name) { n, &AGOSEngine::name }

// Simon 2's scrolling: the variable it follows, the flag that holds the
// view, and how near the edges the followed x may come.
enum {
	// Variable 15 is compared with _scrollX in vc40_addVar and vc41_subVar to decide when a scroll
	// starts.
	kScrollFollowVar = 15,
	kScrollHoldFlag = 80,
	kScrollRightMargin = 30,
	kScrollLeftMargin = 10,
	// The most steps that one scroll is given; near the ends of the room it gets fewer.
	kScrollStepLimit = 20,
	// Delay between two scroll steps, in the units that processVgaEvents counts down.
	kScrollEventDelay = 6,
	kFeebleScrollStep = 8,
	// The variable that vgaEventPending reads to learn which zone is asked about.
	kPendingZoneVar = 999
};

const VgaOpcodeRow kCommonVgaOpcodes[] = {
	VC(1, vc1_fadeOut), VC(2, vc2_call), VC(3, vc3_newSprite), VC(4, vc4_fadeIn), VC(5, vc5_ifEqual),
	VC(6, vc6_ifObjectHere), VC(7, vc7_ifObjectNotHere), VC(8, vc8_ifObjectIsAt), VC(9, vc9_ifObjectStateIs),
	VC(10, vc10_draw), VC(12, vc12_delay), VC(13, vc13_setSpriteOffsetX), VC(14, vc14_setSpriteOffsetY),
	VC(15, vc15_sync), VC(16, vc16_waitSync), VC(17, vc17_waitEnd), VC(18, vc18_jumpRel), VC(19, vc19_chainTo),
	VC(20, vc20_setRepeat), VC(21, vc21_endRepeat), VC(22, vc22_setPalette), VC(23, vc23_setPriority),
	VC(24, vc24_setSpriteXY), VC(25, vc25_haltSprite), VC(26, vc26_defineWindow), VC(27, vc27_reset),
	VC(28, vc28_playSFX), VC(29, vc29_stopAllSounds), VC(30, vc30_setFrameRate), VC(31, vc31_setWindow),
	VC(32, vc32_saveScreen), VC(33, vc33_mouseOn), VC(34, vc34_mouseOff), VC(35, vc35_clearWindow),
	VC(36, vc36_setWindowImage), VC(37, vc37_pokePalette), VC(38, vc38_ifVarNotZero), VC(39, vc39_setVar),
	VC(40, vc40_addVar), VC(41, vc41_subVar), VC(42, vc42_delayIfNotEq)
};

// The slots from 43 on that every game after Elvira 1 starts from.
const VgaOpcodeRow kLaterCommonVgaOpcodes[] = {
	VC(43, vc43_ifBitSet), VC(44, vc44_ifBitClear), VC(45, vc45_setSpriteX), VC(46, vc46_setSpriteY),
	VC(47, vc47_addVarF), VC(49, vc49_setBit), VC(50, vc50_clearBit), VC(51, vc51_enableBox),
	VC(52, vc52_playEffect), VC(55, vc55_moveBox)
};

// Slots 45 to 47 are also in the later common rows with other handlers, so these rows have to be
// laid after them.
const VgaOpcodeRow kElvira2VgaOpcodes[] = {
	VC(45, vc45_setWindowPalette), VC(46, vc46_setPaletteSlot1), VC(47, vc47_setPaletteSlot2),
	VC(48, vc48_setPaletteSlot3), VC(53, vc53_dissolveIn), VC(54, vc54_dissolveOut), VC(56, vc56_fullScreen),
	VC(57, vc57_blackPalette), VC(59, vc59_ifEga)
};

const VgaOpcodeRow kWaxworksVgaOpcodes[] = {
	VC(60, vc60_stopAnimate), VC(61, vc61_showPicture), VC(62, vc62_fastFadeOut), VC(63, vc63_fastFadeIn)
};

// Opcodes 19 and 28 are emptied from Simon 1 on, and their formats in kSimon1VgaRuns are null to
// match. Change the two tables together: the format tells a failed condition how many bytes to
// skip.
const VgaOpcodeRow kSimon1VgaOpcodes[] = {
	VC(11, vc11_clearPathfindArray), VC(17, vc17_setPathfindItem), VC(22, vc22_setPalette), VC(32, vc32_copyVar),
	VC(37, vc37_setSpriteOffsetY), VC(48, vc48_computeYofs), VC(59, vc59_ifSpeech), VC(60, vc60_stopAnimate),
	VC(61, vc61_mask), VC(62, vc62_fastFadeOut), VC(63, vc63_fastFadeIn), { 19, nullptr }, { 28, nullptr }
};

const VgaOpcodeRow kFeebleVgaOpcodes[] = {
	VC(75, vc75_setscale), VC(76, vc76_setscalexoffs), VC(77, vc77_setscaleyoffs), VC(78, vc78_computexy),
	VC(79, vc79_computeposnum), VC(80, vc80_setoverlayimage), VC(81, vc81_setrandom), VC(82, vc82_getpathvalue),
	VC(83, vc83_playsoundloop), VC(84, vc84_stopsoundloop)
};

// Replaces Simon 1's slot 59, while slots 60 to 63 of Simon 1 stay in force.
const VgaOpcodeRow kSimon2VgaOpcodes[] = {
	VC(56, vc56_waitBig), VC(58, vc58_setPriorities), VC(59, vc59_stopAnimations), VC(64, vc64_ifSpeech),
	VC(65, vc65_slowFadeIn), VC(66, vc66_ifVarEqual), VC(67, vc67_ifVarLe), VC(68, vc68_ifVarGe),
	VC(69, vc69_playSeq), VC(70, vc70_joinSeq), VC(71, vc71_ifSeqWaiting), VC(72, vc72_seque),
	VC(73, vc73_setMark), VC(74, vc74_clearMark)
};

// Maps Elvira 1's numbers to handlers named after the later numbering: opcode 13 runs vc12_delay
// and opcode 51 runs vc38_ifVarNotZero. When adding a row, go by the effect of the handler and not
// by its number.
const VgaOpcodeRow kElvira1VgaOpcodes[] = {
	VC(1, vc1_fadeOut), VC(2, vc2_call), VC(3, vc3_newSprite), VC(4, vc4_fadeIn), VC(5, vc5_ifEqual),
	VC(6, vc6_ifObjectHere), VC(7, vc7_ifObjectNotHere), VC(8, vc8_ifObjectIsAt), VC(9, vc9_ifObjectStateIs),
	VC(10, vc10_draw), VC(13, vc12_delay), VC(14, vc13_setSpriteOffsetX), VC(15, vc14_setSpriteOffsetY),
	VC(16, vc15_sync), VC(17, vc16_waitSync), VC(18, vc17_waitEnd), VC(19, vc18_jumpRel), VC(20, vc19_chainTo),
	VC(21, vc20_setRepeat), VC(22, vc21_endRepeat), VC(23, vc22_setPalette), VC(24, vc23_setPriority),
	VC(25, vc24_setSpriteXY), VC(26, vc25_haltSprite), VC(27, vc26_defineWindow), VC(28, vc27_reset),
	VC(29, vc28_playSFX), VC(30, vc29_stopAllSounds), VC(31, vc30_setFrameRate), VC(32, vc31_setWindow),
	VC(33, vc32_saveScreen), VC(34, vc33_mouseOn), VC(35, vc34_mouseOff), VC(38, vc35_clearWindow),
	VC(40, vc36_setWindowImage), VC(41, vc37_pokePalette), VC(51, vc38_ifVarNotZero), VC(52, vc39_setVar),
	VC(53, vc40_addVar), VC(54, vc41_subVar), VC(56, vc42_delayIfNotEq)
};

#undef VC

// The fixed Elvira 1 panel colours of entries 13 to 31, 0 to 63 each.
const byte kElvira1PanelColours[19][3] = {
	{ 40, 0, 0 }, { 24, 24, 16 }, { 48, 48, 40 }, { 0, 0, 0 }, { 16, 0, 0 }, { 8, 8, 0 }, { 48, 24, 0 },
	{ 56, 40, 0 }, { 0, 0, 24 }, { 8, 16, 24 }, { 24, 32, 40 }, { 16, 24, 0 }, { 24, 8, 0 }, { 16, 16, 0 },
	{ 40, 40, 32 }, { 32, 32, 24 }, { 40, 0, 0 }, { 24, 24, 16 }, { 48, 48, 40 }
};

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Tables
// ---------------------------------------------------------------------------

void AGOSEngine::fillVgaOpcodes(const VgaOpcodeRow *rows, uint count) {
	// Writes just the slots named by the rows, so a later call overrides an earlier one slot by
	// slot. Rows beyond the table are dropped.
	for (uint i = 0; i < count; i++) {
		if (rows[i].opcode < kVgaOpcodeSlots)
			_vgaOpcodeTable[rows[i].opcode] = rows[i].proc;
	}
}

void AGOSEngine::setupVgaOpcodes() {
	// Slots that no layer fills must be null, as runVgaScript tells an unknown opcode by that.
	for (VgaOpcodeProc &slot : _vgaOpcodeTable)
		slot = nullptr;
	switch (getGameType()) {
	case kGameTypeElvira1:
	case kGameTypeElvira2:
	case kGameTypeWaxworks:
	case kGameTypeSimon1:
	case kGameTypeSimon2:
	case kGameTypeFeeble:
	case kGameTypePuzzlePack:
		break;
	default:
		error("setupVgaOpcodes: Unknown game");
	}
	setupVideoOpcodes();
}

// The order of the calls matters, since each layer overwrites the one before. The comparisons also
// rely on the game type constants rising from the Elviras through Waxworks, Simon 1 and Simon 2 to
// Feeble and the Puzzle Pack. For Waxworks, slot 45 first gets vc45_setSpriteX and then
// vc45_setWindowPalette.
void AGOSEngine::setupVideoOpcodes() {
	fillVgaOpcodes(kCommonVgaOpcodes, ARRAYSIZE(kCommonVgaOpcodes));
	fillVgaOpcodes(kLaterCommonVgaOpcodes, ARRAYSIZE(kLaterCommonVgaOpcodes));
	const int type = getGameType();
	if (type <= kGameTypeWaxworks)
		fillVgaOpcodes(kElvira2VgaOpcodes, ARRAYSIZE(kElvira2VgaOpcodes));
	if (type == kGameTypeWaxworks)
		fillVgaOpcodes(kWaxworksVgaOpcodes, ARRAYSIZE(kWaxworksVgaOpcodes));
	if (type >= kGameTypeSimon1)
		fillVgaOpcodes(kSimon1VgaOpcodes, ARRAYSIZE(kSimon1VgaOpcodes));
	if (type >= kGameTypeSimon2)
		fillVgaOpcodes(kSimon2VgaOpcodes, ARRAYSIZE(kSimon2VgaOpcodes));
	if (type >= kGameTypeFeeble)
		fillVgaOpcodes(kFeebleVgaOpcodes, ARRAYSIZE(kFeebleVgaOpcodes));
}

void AGOSEngine_Elvira2::setupVideoOpcodes() {
	// Elvira 2 numbers its opcodes as the later games do, not as Elvira 1.
	AGOSEngine::setupVideoOpcodes();
}

void AGOSEngine_Elvira1::setupVideoOpcodes() {
	// Replaces the common layers entirely, because their numbers mean other things in Elvira 1.
	fillVgaOpcodes(kElvira1VgaOpcodes, ARRAYSIZE(kElvira1VgaOpcodes));
}

const char *AGOSEngine::vgaOpcodeFormat(uint opcode) const {
	// The letters of a family are laid out once, on the first request, and kept for the life of
	// the program. The row index here has to agree with the order of tables[].
	static const char *laid[5][kVgaOpcodeSlots];
	static bool done[5];
	const FormatTable *tables[5] = { &kElvira1VgaTable, &kElvira2VgaTable, &kSimon1VgaTable, &kSimon2VgaTable, &kFeebleVgaTable };
	int family;
	switch (getGameType()) {
	case kGameTypeElvira1:
		family = 0;
		break;
	case kGameTypeElvira2:
	case kGameTypeWaxworks:
		family = 1;
		break;
	case kGameTypeSimon1:
		family = 2;
		break;
	case kGameTypeSimon2:
		family = 3;
		break;
	// Feeble and the Puzzle Pack share the last family.
	default:
		family = 4;
		break;
	}
	if (!done[family]) {
		layFormats(*tables[family], laid[family], kVgaOpcodeSlots);
		done[family] = true;
	}
	// The result may be null, both for an opcode beyond the table and for one without a format, so
	// callers have to test it.
	return opcode < kVgaOpcodeSlots ? laid[family][opcode] : nullptr;
}

// ---------------------------------------------------------------------------
// The runner and its operand readers
// ---------------------------------------------------------------------------

bool AGOSEngine::vgaWordOpcodes() const {
	// Opcodes are words up to Simon 1 and single bytes from Simon 2 on. The fetch, the skip, the
	// listing and vc42_delayIfNotEq depend on this answer.
	return getGameType() != kGameTypeSimon2 && getGameType() != kGameTypeFeeble && getGameType() != kGameTypePuzzlePack;
}

// Tells whether n more bytes lie inside the current zone's scripts, and ends the script when they
// do not. It is more than a test: on failure the position becomes null, which later reads and the
// runner take as the stop signal. It needs _zoneScripts and _zoneScriptsEnd to belong to the zone
// that _vgaScriptPos points into.
bool AGOSEngine::vgaCodeAvailable(uint n) {
	if (!_vgaScriptPos)
		return false;
	if (_vgaScriptPos >= _zoneScripts && _vgaScriptPos + n <= _zoneScriptsEnd)
		return true;
	warning("VGA script of sprite %d runs outside the scripts of zone %d", _vgaCurSpriteId, _vgaScriptZone);
	_vgaScriptPos = nullptr;
	return false;
}

// Gives 0 once the script has run out, so a 0 alone is no proof of a value read; look at
// _vgaScriptPos to tell the two apart.
uint16 AGOSEngine::vcReadNextWord() {
	if (!vgaCodeAvailable(2))
		return 0;
	const uint16 value = readGameWord(_vgaScriptPos);
	_vgaScriptPos += 2;
	return value;
}

byte AGOSEngine::vcReadNextByte() {
	if (!vgaCodeAvailable(1))
		return 0;
	return *_vgaScriptPos++;
}

int16 AGOSEngine::vcReadVarOrWord() {
	// Except in Elvira 1, a negative word names a variable: 0xFFFB is -5 and yields the value of
	// variable 5, while 5 itself is the plain number 5.
	const int16 value = (int16)vcReadNextWord();
	if (getGameType() == kGameTypeElvira1 || value >= 0)
		return value;
	return (int16)vcReadVar((uint)-value);
}

// A variable number out of range is fatal, unlike a bad script position, which ends just that
// script.
uint16 AGOSEngine::vcReadVar(uint n) {
	if (n >= (uint)_numVars)
		error("Assertion failed %s (%s, %d)", "var < _numVars", __FILE__, __LINE__);
	return _activeVariables[n];
}

void AGOSEngine::vcWriteVar(uint n, int16 value) {
	if (n >= (uint)_numVars)
		error("Assertion failed %s (%s, %d)", "var < _numVars", __FILE__, __LINE__);
	_activeVariables[n] = (uint16)value;
}

// Adds up the operand bytes from the format letters: "diib" gives 2 + 2 + 2 + 1 = 7, and "ddj"
// gives 4 because j takes no space.
uint AGOSEngine::vgaOperandLength(uint opcode) const {
	const char *letters = vgaOpcodeFormat(opcode);
	// A skipped SET_PATHFIND_ITEM leaves its operands to be read as code.
	if (!letters || strchr(letters, 'q'))
		return 0;
	uint n = 0;
	for (const char *l = letters; *l; l++)
		n += *l == 'b' ? 1 : (*l == 'd' || *l == 'v' || *l == 'i') ? 2 : 0;
	return n;
}

// The conditional handlers call this when their test fails, with the position already behind their
// own operands. It steps over one opcode and its operands without running them, so a wrong format
// would make the script resume in the middle of an instruction.
void AGOSEngine::vcSkipNextInstruction() {
	const uint opcode = vgaWordOpcodes() ? vcReadNextWord() : vcReadNextByte();
	const uint length = vgaOperandLength(opcode);
	if (_vgaScriptPos && vgaCodeAvailable(length))
		_vgaScriptPos += length;
	if (_dumpVgaScripts)
		debug("; skipped");
}

// Runs from _vgaScriptPos until a handler parks the script by clearing the position, an opcode 0
// is met or the limit is reached. The caller sets the sprite id, the zone and the zone's bounds
// beforehand, as animateEvent does.
void AGOSEngine::runVgaScript() {
	for (int count = 0; _vgaScriptPos; count++) {
		if (count == kMaxVgaInstructionsPerRun) {
			warning("VGA script of sprite %d runs without end: stopped", _vgaCurSpriteId);
			_vgaScriptPos = nullptr;
			return;
		}
		if (_dumpVgaScripts) {
			debugN(0, "%.5d %.5X: %5d %4d ", _vgaTickTotal, (uint)(_vgaScriptPos - _zoneScripts), _vgaCurSpriteId, _vgaScriptZone);
			dumpVideoScript(_vgaScriptPos, true);
		}
		const uint opcode = vgaWordOpcodes() ? vcReadNextWord() : vcReadNextByte();
		// Opcode 0 ends the run and leaves the position just behind it. A failed fetch also
		// returns 0, but has already set the position to null.
		if (opcode == 0 || !_vgaScriptPos)
			return;
		// The two range tests must come before the table is indexed.
		if (opcode >= (uint)_numVideoOpcodes || opcode >= kVgaOpcodeSlots || !_vgaOpcodeTable[opcode])
			error("Invalid VGA opcode '%d' encountered", opcode);
		(this->*_vgaOpcodeTable[opcode])();
	}
}

// ---------------------------------------------------------------------------
// Sprites, timers and waits
// ---------------------------------------------------------------------------

VgaSprite *AGOSEngine::findCurSprite() {
	// Before Simon 2 a sprite is known by its id alone; from then on the same id can occur in
	// several zones, so the zone has to match too.
	const bool zoned = getGameType() >= kGameTypeSimon2;
	VgaSprite *sprite = _vgaSprites;
	// The list ends at the first record with id 0, and the last slot is kept as an end even in a
	// full table. When nothing matches, the result is that end record and not null.
	while (sprite->id && sprite < _vgaSprites + kVgaSpriteCount - 1) {
		if (sprite->id == _vgaCurSpriteId && (!zoned || sprite->zoneNum == _vgaScriptZone))
			break;
		sprite++;
	}
	return sprite;
}

// Uses the same match on id and zone as findCurSprite, but for a sprite named by the caller.
bool AGOSEngine::isSpriteLoaded(uint16 id, uint16 zoneNum) const {
	const bool zoned = getGameType() >= kGameTypeSimon2;
	for (const VgaSprite &sprite : _vgaSprites) {
		if (sprite.id == 0)
			return false;
		if (sprite.id == id && (!zoned || sprite.zoneNum == zoneNum))
			return true;
	}
	return false;
}

uint AGOSEngine::vgaSpriteCount() const {
	uint n = 0;
	while (n < kVgaSpriteCount && _vgaSprites[n].id)
		n++;
	return n;
}

// Queues a script position, or a display or scroll event, to come due after delay. A delay of 0
// marks the end of the timer list, so callers that want the earliest run pass _vgaDelayStep
// instead.
void AGOSEngine::addVgaEvent(uint16 delay, const byte *codePtr, uint16 id, uint16 zoneNum, uint8 type) {
	_lockWord |= kLockTimers;
	VgaTimer *t = _vgaTimers;
	while (t->delay && t < _vgaTimers + kVgaTimerCount - 1)
		t++;
	// The last record stays free as the end mark. When the others are taken, the event is dropped
	// with a warning, and a script that parked itself on it does not resume.
	if (t == _vgaTimers + kVgaTimerCount - 1) {
		warning("addVgaEvent: the timer table is full");
	} else {
		t->delay = (int16)delay;
		t->codePtr = codePtr;
		t->id = id;
		t->zoneNum = zoneNum;
		t->type = type;
		// Stamped with the current tick so that processVgaEvents can pass over a timer added
		// during its own pass.
		t->pass = _vgaTickTotal;
	}
	_lockWord &= ~kLockTimers;
}

// Closes the gap by moving the later records down one place, so a pointer to a later timer goes
// stale. A loop that deletes must look at the same slot again, as vc27_reset does.
void AGOSEngine::deleteVgaEvent(VgaTimer *vte) {
	_lockWord |= kLockTimers;
	// A deletion at or before the pass's next record shifts that record down, so the pointer
	// follows it. With the next at index 5, deleting index 2 moves it to index 4, and no timer is
	// skipped.
	if (_nextVgaTimerToProcess >= vte + 1)
		_nextVgaTimerToProcess--;
	// The end record moves down with the others.
	do {
		memcpy(vte, vte + 1, sizeof(VgaTimer));
		vte++;
	} while (vte->delay && vte < _vgaTimers + kVgaTimerCount - 1);
	_lockWord &= ~kLockTimers;
}

// Runs one tick. Timers are visited in table order, and the scripts started here may themselves
// add or delete timers.
void AGOSEngine::processVgaEvents() {
	_vgaTickTotal++;
	VgaTimer *vte = _vgaTimers;
	while (vte->delay && vte < _vgaTimers + kVgaTimerCount - 1) {
		// What a script adds in this pass waits for the next: a DELAY 0 in
		// a loop must not run it for ever within one tick.
		if (vte->pass == _vgaTickTotal) {
			vte++;
			continue;
		}
		vte->delay = (int16)(vte->delay - _vgaDelayStep);
		if (vte->delay > 0) {
			vte++;
			continue;
		}
		// The display event is rearmed in place and not removed, so frames keep coming with no one
		// queueing it again.
		if (vte->type == kDisplayEvent) {
			vte->delay = (int16)(getGameType() == kGameTypeSimon2 ? 5 : _displayPeriod);
			composeFrame();
			vte++;
			continue;
		}
		// Copied first, because deleteVgaEvent moves the following record over this one. The timer
		// is removed before its script runs, so the script can queue a new one for itself.
		const VgaTimer due = *vte;
		_nextVgaTimerToProcess = vte + 1;
		deleteVgaEvent(vte);
		if (due.type == kContinueScriptEvent)
			animateEvent(due.codePtr, due.id, due.zoneNum);
		else if (due.type == kScrollEvent)
			scrollEvent();
		// Not simply vte, since the script may have removed timers before or after this one;
		// deleteVgaEvent has kept this pointer in step.
		vte = _nextVgaTimerToProcess;
	}
}

// The zone is selected before the run because each operand read is checked against the bounds of
// the current zone's file.
void AGOSEngine::animateEvent(const byte *codePtr, uint16 id, uint16 zoneNum) {
	makeZoneCurrent(zoneNum);
	_vgaScriptPos = codePtr;
	_vgaCurSpriteId = id;
	_vgaScriptZone = zoneNum;
	runVgaScript();
}

void AGOSEngine::makeZoneCurrent(uint16 zoneNum) {
	selectZoneScripts(zoneNum);
	selectZoneImages(zoneNum);
	selectZoneSfx(zoneNum);
}

// A zone number out of range falls back to zone 0, so the callers get a valid record without a
// test of their own.
const VgaZone &AGOSEngine::zoneOrFirst(uint16 zoneNum) const {
	return _vgaBufferPointers[zoneNum < kZoneCount ? zoneNum : 0];
}

void AGOSEngine::selectZoneScripts(uint16 zoneNum) {
	const VgaZone &zone = zoneOrFirst(zoneNum);
	_zoneScripts = zone.vgaFile1;
	_zoneScriptsEnd = zone.vgaFile1End;
}

void AGOSEngine::selectZoneImages(uint16 zoneNum) {
	const VgaZone &zone = zoneOrFirst(zoneNum);
	_imagesZoneNum = zoneNum;
	_zoneImages = zone.vgaFile2;
	_zoneImagesEnd = zone.vgaFile2End;
}

void AGOSEngine::selectZoneSfx(uint16 zoneNum) {
	const VgaZone &zone = zoneOrFirst(zoneNum);
	_zoneSfx = zone.sfxFile;
	_zoneSfxEnd = zone.sfxFileEnd;
}

// Parks the running script until wakeWaiters is called with the same ident. It stores the position
// behind the wait instruction, so the script goes on there.
void AGOSEngine::addWait(VgaWaitEntry *table, uint16 ident) {
	VgaWaitEntry *w = table;
	while (w->ident && w < table + kVgaWaitCount - 1)
		w++;
	// With the table full nothing is stored, yet the position is still cleared below, so the
	// script ends here.
	if (w == table + kVgaWaitCount - 1) {
		warning("VGA script of sprite %d cannot wait: the wait table is full", _vgaCurSpriteId);
	} else {
		w->ident = ident;
		w->codePtr = _vgaScriptPos;
		w->id = _vgaCurSpriteId;
		w->zoneNum = _vgaScriptZone;
	}
	// Clearing the position makes runVgaScript return.
	_vgaScriptPos = nullptr;
}

// Wakes each script waiting for ident. They are queued and not run at once, so the waking script
// finishes its own run first; with a delay of one step they come due on the next pass that counts
// them down.
void AGOSEngine::wakeWaiters(VgaWaitEntry *table, uint16 ident) {
	VgaWaitEntry *w = table;
	while (w->ident && w < table + kVgaWaitCount - 1) {
		if (w->ident != ident) {
			w++;
			continue;
		}
		addVgaEvent((uint16)_vgaDelayStep, w->codePtr, w->id, w->zoneNum, kContinueScriptEvent);
		// Removal moves the next record into this place, so w stays where it is and the same slot
		// is examined again.
		VgaWaitEntry *next = w;
		do {
			memcpy(next, next + 1, sizeof(VgaWaitEntry));
			next++;
		} while (next->ident && next < table + kVgaWaitCount - 1);
	}
}

// Serves the waits made by vc17_waitEnd. Only the sprite id is matched, not the zone.
void AGOSEngine::wakeEndWaiters() {
	wakeWaiters(_endWaits, _vgaCurSpriteId);
}

bool AGOSEngine::itemIsHere(uint a) {
	if (a >= kObjectArrayCount)
		error("Assertion failed %s (%s, %d)", "(uint)(a) < ARRAYSIZE(_objectArray)", __FILE__, __LINE__);
	Item *item = _objectArray[a];
	// An empty object slot counts as being here, so the test succeeds for it and
	// IF_OBJECT_NOT_HERE fails. An object is here when it shares the player's parent.
	return !item || item->parent == playerItem()->parent;
}

bool AGOSEngine::itemIsAt(uint a, uint b) {
	if (a >= kObjectArrayCount)
		error("Assertion failed %s (%s, %d)", "(uint)(a) < ARRAYSIZE(_objectArray)", __FILE__, __LINE__);
	if (b >= kObjectArrayCount)
		error("Assertion failed %s (%s, %d)", "(uint)(b) < ARRAYSIZE(_objectArray)", __FILE__, __LINE__);
	Item *item = _objectArray[a];
	Item *at = _objectArray[b];
	// The parent is kept as an item id, so the place must be turned into one before comparing. If
	// either slot is empty, the answer is true.
	return !item || !at || item->parent == itemPtrToID(at);
}

bool AGOSEngine::itemStateIs(uint a, int16 state) {
	if (a >= kObjectArrayCount)
		error("Assertion failed %s (%s, %d)", "(uint)(a) < ARRAYSIZE(_objectArray)", __FILE__, __LINE__);
	Item *item = _objectArray[a];
	return !item || item->state == state;
}

void AGOSEngine::markSpriteChanged(VgaSprite *sprite) {
	// Bit 15 of windowNum is used as a changed mark beside the window number, so code that wants
	// the plain number has to mask it out.
	sprite->windowNum |= 0x8000;
	// Marks the restore records of the current sprite as well. The list ends at the first record
	// without a background.
	for (RestoreRecord &r : _restoreList) {
		if (!r.background)
			break;
		if (r.id == _vgaCurSpriteId)
			r.windowNum |= 0x8000;
	}
	_pictureChangeCount++;
}

// ---------------------------------------------------------------------------
// Common handlers
// ---------------------------------------------------------------------------

void AGOSEngine::vc1_fadeOut() {
	// The three operand words are read and ignored; leaving them would make the runner take them
	// for opcodes.
	for (int i = 0; i < 3; i++)
		vcReadNextWord();
}

void AGOSEngine::vc2_call() {
	// Elvira 2 takes the word as it stands, so a negative one does not name a variable there.
	const uint16 image = getGameType() == kGameTypeElvira2 ? vcReadNextWord() : (uint16)vcReadVarOrWord();
	const byte *savedScripts = _zoneScripts, *savedScriptsEnd = _zoneScriptsEnd;
	const byte *savedImages = _zoneImages, *savedImagesEnd = _zoneImagesEnd;
	const uint16 savedImagesZone = _imagesZoneNum;
	// An image script that calls itself, directly or round a loop of
	// images, would nest without end: damaged data stops the game instead.
	if (_vgaCallDepth >= kMaxVgaCallDepth)
		error("vc2_call: image %d called at a depth above %d", image, (int)kMaxVgaCallDepth);
	_vgaCallDepth++;
	setImage(image, true);
	_vgaCallDepth--;
	// Put back so that the rest of the calling script is checked against its own file and draws
	// with its own images, whatever zone setImage has selected.
	_zoneScripts = savedScripts;
	_zoneScriptsEnd = savedScriptsEnd;
	_zoneImages = savedImages;
	_zoneImagesEnd = savedImagesEnd;
	_imagesZoneNum = savedImagesZone;
}

void AGOSEngine::vc3_newSprite() {
	if (puzzleTileSprite())
		return;
	const uint16 windowNum = vcReadNextWord();
	uint16 zoneNum, id;
	if (getGameType() >= kGameTypeSimon2) {
		zoneNum = vcReadNextWord();
		id = vcReadNextWord();
	} else {
		id = vcReadNextWord();
		// Before Simon 2 the zone is contained in the id: sprite 1234 belongs to zone 12.
		zoneNum = id / 100;
	}
	const int16 x = (int16)vcReadNextWord();
	const int16 y = (int16)vcReadNextWord();
	const uint16 palette = vcReadNextWord();
	// One test after the last operand is enough, since a failed read clears the position and the
	// reads after it give 0.
	if (!_vgaScriptPos)
		return;
	if (getGameType() == kGameTypeSimon1 && windowNum == 3)
		_window3Used = 1;
	const byte *savedScripts = _zoneScripts, *savedScriptsEnd = _zoneScriptsEnd;
	animate(windowNum, zoneNum, id, x, y, palette, true);
	// The new sprite may come from another zone, while this script goes on in its own.
	_zoneScripts = savedScripts;
	_zoneScriptsEnd = savedScriptsEnd;
}

void AGOSEngine::vc4_fadeIn() {
	vc1_fadeOut();
}

void AGOSEngine::vc5_ifEqual() {
	const uint var = getGameType() == kGameTypePuzzlePack ? (uint16)vcReadVarOrWord() : vcReadNextWord();
	const uint16 value = vcReadNextWord();
	// The position is tested first so that zeros from a failed read are not taken for a real
	// condition. When the values differ, the next instruction is skipped; when they agree, it
	// runs.
	if (_vgaScriptPos && vcReadVar(var) != value)
		vcSkipNextInstruction();
}

void AGOSEngine::vc6_ifObjectHere() {
	const uint a = vcReadNextWord();
	if (_vgaScriptPos && !itemIsHere(a))
		vcSkipNextInstruction();
}

void AGOSEngine::vc7_ifObjectNotHere() {
	const uint a = vcReadNextWord();
	if (_vgaScriptPos && itemIsHere(a))
		vcSkipNextInstruction();
}

void AGOSEngine::vc8_ifObjectIsAt() {
	const uint a = vcReadNextWord();
	const uint b = vcReadNextWord();
	if (_vgaScriptPos && !itemIsAt(a, b))
		vcSkipNextInstruction();
}

void AGOSEngine::vc9_ifObjectStateIs() {
	const uint a = vcReadNextWord();
	const int16 state = (int16)vcReadNextWord();
	if (_vgaScriptPos && !itemStateIs(a, state))
		vcSkipNextInstruction();
}

void AGOSEngine::vc10_draw() {
	const int16 image = (int16)vcReadNextWord();
	uint16 palette = 0;
	if (getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2) {
		palette = vcReadNextWord() & 0xFF;
	} else if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack) {
		// The second byte is dropped but must be read, for the pair fills the room of the palette
		// word in the formats.
		palette = vcReadNextByte();
		vcReadNextByte();
	}
	const int16 x = (int16)vcReadNextWord();
	const int16 y = (int16)vcReadNextWord();
	// Flags are a word before Simon 2 and a byte from then on, as the letter b in the DRAW format
	// says.
	const uint16 flags = getGameType() >= kGameTypeSimon2 ? vcReadNextByte() : vcReadNextWord();
	if (_vgaScriptPos)
		prepareImageDraw(image, palette, x, y, flags);
}

// Feeble and the Puzzle Pack give the delay directly; the other games count it in display periods.
// For DELAY 2 with a period of 3 and a step of 1, the timer is set to 2 * 3 + 1 = 7.
void AGOSEngine::vc12_delay() {
	uint16 delay;
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack)
		delay = vcReadNextByte();
	else if (getGameType() == kGameTypeSimon2)
		delay = (uint16)(vcReadNextByte() * _displayPeriod);
	else
		delay = (uint16)(vcReadVarOrWord() * _displayPeriod);
	if (!_vgaScriptPos)
		return;
	// The added step keeps a DELAY 0 from storing 0, which would mark the record as the free end
	// of the timer list.
	addVgaEvent((uint16)(delay + _vgaDelayStep), _vgaScriptPos, _vgaCurSpriteId, _vgaScriptZone, kContinueScriptEvent);
	_vgaScriptPos = nullptr;
}

void AGOSEngine::vc13_setSpriteOffsetX() {
	VgaSprite *sprite = findCurSprite();
	// The operand is a signed distance added to the position, so 0xFFFE moves the sprite 2 to the
	// left.
	sprite->x = (int16)(sprite->x + (int16)vcReadNextWord());
	markSpriteChanged(sprite);
}

void AGOSEngine::vc14_setSpriteOffsetY() {
	VgaSprite *sprite = findCurSprite();
	sprite->y = (int16)(sprite->y + (int16)vcReadNextWord());
	markSpriteChanged(sprite);
}

void AGOSEngine::vc15_sync() {
	const uint16 value = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	const byte *pos = _vgaScriptPos;
	wakeWaiters(_syncWaits, value);
	_vgaScriptPos = pos;
	_lastSignalledSync = value;
	// The awaited sync is cleared when its signal comes, which tells whoever set _awaitedSync that
	// it has happened.
	if (_awaitedSync == value)
		_awaitedSync = 0;
}

void AGOSEngine::vc16_waitSync() {
	const uint16 value = vcReadNextWord();
	if (_vgaScriptPos)
		addWait(_syncWaits, value);
}

void AGOSEngine::vc17_waitEnd() {
	const uint16 id = vcReadNextWord();
	if (_vgaScriptPos)
		addWait(_endWaits, id);
}

void AGOSEngine::vc18_jumpRel() {
	const int16 offset = (int16)vcReadNextWord();
	// Counted from behind the operand: with word opcodes an offset of -4 leads back to this same
	// jump. The target is not tested here; the next fetch does that.
	if (_vgaScriptPos)
		_vgaScriptPos += offset;
}

void AGOSEngine::vc19_chainTo() {
	// Starts the current sprite's own animation script again from its beginning, looked up by id
	// in the current zone. A missing entry is fatal.
	const byte *script = findAnimationScript(_vgaCurSpriteId);
	if (!script)
		error("Assertion failed %s (%s, %d)", "READ_BE_UINT16(&((AnimationHeader_WW *) b)->id) == _vgaCurSpriteId", __FILE__, __LINE__);
	_vgaScriptPos = script;
}

void AGOSEngine::vc20_setRepeat() {
	const uint16 count = vcReadNextWord();
	// The counter lives in the script itself, in the two bytes behind the count, and must lie
	// inside the zone's file before it is written.
	if (!vgaCodeAvailable(2))
		return;
	// Stored little-endian in every game, whatever the order of the file's other words, since
	// vc21_endRepeat reads it that way. The position then steps over the slot to the loop body.
	WRITE_LE_UINT16(const_cast<byte *>(_vgaScriptPos), count);
	_vgaScriptPos += 2;
}

void AGOSEngine::vc21_endRepeat() {
	const int16 offset = (int16)vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// The offset leads back to the SET_REPEAT instruction. Its counter lies behind the opcode and
	// the count, 2 + 2 = 4 bytes on with word opcodes and 1 + 2 = 3 with byte opcodes.
	const byte *target = _vgaScriptPos + offset;
	const byte *slot = target + (getGameType() >= kGameTypeSimon2 ? 3 : 4);
	if (slot < _zoneScripts || slot + 2 > _zoneScriptsEnd) {
		warning("VGA script of sprite %d repeats outside its zone", _vgaCurSpriteId);
		_vgaScriptPos = nullptr;
		return;
	}
	const uint16 counter = READ_LE_UINT16(slot);
	// The body has run once before the first test, so a count of 2 runs it three times: the
	// counter goes from 2 to 1 and from 1 to 0 with a jump each time, and at 0 the script goes on
	// below.
	if (counter != 0) {
		WRITE_LE_UINT16(const_cast<byte *>(slot), counter - 1);
		_vgaScriptPos = slot + 2;
	}
}

void AGOSEngine::vc22_setPalette() {
	if (getGameType() >= kGameTypeSimon1) {
		setLaterPalette();
		return;
	}
	const uint16 number = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	_panelColourShift = 1;
	uint colours = 16;
	uint palette = number;
	if (getGameType() == kGameTypeElvira1) {
		// In Elvira 1 a number from 1000 up loads all 16 colours: 1002 is palette 2. A smaller one
		// loads 13 colours from the zone and fills entries 13 to 31 with the fixed panel colours.
		if (number >= 1000) {
			palette = number - 1000;
			_panelColourShift = 0;
		} else {
			colours = 13;
			for (int i = 0; i < 19; i++) {
				for (int c = 0; c < 3; c++)
					_displayPalette[(13 + i) * 4 + c] = (byte)(kElvira1PanelColours[i][c] * 4);
				_displayPalette[(13 + i) * 4 + 3] = 0;
			}
		}
	}
	// The word at byte 6 is about to be read, so the file must be long enough to hold it.
	if (_zoneScriptsEnd - _zoneScripts < 8) {
		warning("vc22_setPalette: zone %d has no palettes", _vgaScriptZone);
		return;
	}
	// That word is the file offset of the first palette. A palette takes 32 bytes, 16 colours of 2
	// bytes, so palette 2 begins 64 bytes further on.
	const byte *src = _zoneScripts + READ_BE_UINT16(_zoneScripts + 6) + palette * 32;
	if (src < _zoneScripts || src + colours * 2 > _zoneScriptsEnd) {
		warning("vc22_setPalette: palette %d lies outside zone %d", palette, _vgaScriptZone);
		return;
	}
	for (uint i = 0; i < colours; i++) {
		const uint16 colour = READ_BE_UINT16(src + 2 * i);
		// A colour word holds red, green and blue in its low three nibbles: 0x0743 becomes 224,
		// 128 and 96. A factor of 32 fits a byte for nibbles up to 7.
		_displayPalette[i * 4 + 0] = (byte)(((colour >> 8) & 0xF) * 32);
		_displayPalette[i * 4 + 1] = (byte)(((colour >> 4) & 0xF) * 32);
		_displayPalette[i * 4 + 2] = (byte)((colour & 0xF) * 32);
		_displayPalette[i * 4 + 3] = 0;
	}
	_pictureChangeCount++;
	_paletteState = 2;
}

// Keeps the sprite list in rising order of priority. A moved sprite ends up behind those of equal
// priority.
void AGOSEngine::vc23_setPriority() {
	const uint16 priority = vcReadNextWord();
	VgaSprite *sprite = findCurSprite();
	if (!_vgaScriptPos || sprite->id == 0)
		return;
	VgaSprite *first = _vgaSprites;
	// True when both neighbours already fit the new priority, so the record can be changed where
	// it stands.
	const bool stays = (sprite == first || (sprite - 1)->priority <= priority) && ((sprite + 1)->id == 0 || (sprite + 1)->priority > priority);
	if (stays) {
		sprite->priority = priority;
	} else {
		// The record is lifted out and its neighbours slide over the gap. With priorities 1, 3, 5,
		// giving the first sprite 4 moves the 3 down and leaves 3, 4, 5. Sprite pointers taken
		// before this may then point to another sprite.
		VgaSprite moved = *sprite;
		VgaSprite *at = sprite;
		while ((at + 1)->id != 0 && (at + 1)->priority <= priority && at + 1 < _vgaSprites + kVgaSpriteCount - 1) {
			*at = *(at + 1);
			at++;
		}
		while (at > first && (at - 1)->priority > priority) {
			*at = *(at - 1);
			at--;
		}
		moved.priority = priority;
		moved.windowNum |= 0x8000;
		*at = moved;
	}
	_pictureChangeCount++;
}

void AGOSEngine::vc24_setSpriteXY() {
	VgaSprite *sprite = findCurSprite();
	sprite->image = getGameType() == kGameTypeElvira2 ? (int16)vcReadNextWord() : vcReadVarOrWord();
	// Unlike the image and the flags, x and y are not replaced: the operands are signed distances
	// added to the old position.
	sprite->x = (int16)(sprite->x + (int16)vcReadNextWord());
	sprite->y = (int16)(sprite->y + (int16)vcReadNextWord());
	sprite->flags = getGameType() >= kGameTypeSimon2 ? vcReadNextByte() : vcReadNextWord();
	markSpriteChanged(sprite);
}

// Wakes the scripts that wait for this sprite's end, takes the sprite out of the list and ends the
// running script. It works on _vgaCurSpriteId, so stopAnimate sets that before calling it for
// another sprite.
void AGOSEngine::vc25_haltSprite() {
	wakeEndWaiters();
	VgaSprite *sprite = findCurSprite();
	while (sprite->id != 0 && sprite < _vgaSprites + kVgaSpriteCount - 1) {
		*sprite = *(sprite + 1);
		sprite++;
	}
	_vgaScriptPos = nullptr;
	for (RestoreRecord &r : _restoreList) {
		if (!r.background)
			break;
		if (r.id == _vgaCurSpriteId)
			r.windowNum |= 0x8000;
	}
	_pictureChangeCount++;
}

void AGOSEngine::vc26_defineWindow() {
	const uint16 index = vcReadNextWord();
	VideoWindow w;
	w.x = vcReadNextWord();
	w.y = vcReadNextWord();
	w.width = vcReadNextWord();
	w.height = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// Tested after the operands are read, so a bad index loses just this definition and the script
	// goes on.
	if (index >= kVideoWindowCount) {
		warning("vc26_defineWindow: no window %d", index);
		return;
	}
	_videoWindows[index] = w;
}

void AGOSEngine::vc27_reset() {
	_lockWord |= kLockReset;
	_lastSignalledSync = 0;
	VgaSprite kept;
	// Zeroed so that, when no sprite is kept, the first record written back below is a valid end
	// of the list.
	memset(&kept, 0, sizeof(kept));
	// In Elvira 2 sprite 100 and its timers survive the reset.
	const bool keepSprite100 = getGameType() == kGameTypeElvira2;
	for (const VgaSprite &s : _vgaSprites) {
		if (s.id == 0)
			break;
		if (keepSprite100 && s.id == 100)
			kept = s;
	}
	memset(_vgaSprites, 0, sizeof(_vgaSprites));
	_vgaSprites[0] = kept;
	memset(_endWaits, 0, sizeof(_endWaits));
	memset(_syncWaits, 0, sizeof(_syncWaits));
	VgaTimer *vte = _vgaTimers;
	while (vte->delay && vte < _vgaTimers + kVgaTimerCount - 1) {
		// The display event has to stay, because it rearms itself and nothing here queues it
		// again. After a deletion the next timer lies in this slot, so vte advances only when one
		// is kept.
		if (vte->type != kDisplayEvent && !(keepSprite100 && vte->id == 100))
			deleteVgaEvent(vte);
		else
			vte++;
	}
	if (_lockWord & kLockWindowImage)
		memset(_restoreList, 0, sizeof(_restoreList));
	if (getGameType() >= kGameTypeSimon2)
		vcWriteVar(254, 0);
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack)
		changeBitFlag(42, 1);
	_lockWord &= ~kLockReset;
}

void AGOSEngine::vc28_playSFX() {
	const uint16 sound = vcReadNextWord();
	// The three further operands are logged and have no effect on the sound, but they have to be
	// read to reach the next instruction.
	const uint16 a = vcReadNextWord(), b = vcReadNextWord(), c = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	debug(0, "vc28_playSFX: (%d, %d, %d, %d)", sound, a, b, c);
	if (!_zoneSfx)
		return;
	uint32 size = 0;
	const byte *data = findZoneEffect(sound, size);
	if (!data) {
		warning("vc28_playSFX: zone %d has no sound %d", _vgaScriptZone, sound);
		return;
	}
	if (_sound)
		_sound->playRawData(data, sound, size);
}

void AGOSEngine::vc29_stopAllSounds() {
	if (!_sound)
		return;
	// The Puzzle Pack plays its music as a voice, which goes on.
	if (getGameType() != kGameTypePuzzlePack)
		_sound->stopVoice();
	_sound->stopAllSfx();
}

void AGOSEngine::vc30_setFrameRate() {
	const uint16 period = vcReadNextWord();
	// Sets the interval of the display event and also the unit of vc12_delay in the games before
	// Feeble; timers already queued keep their delay.
	if (_vgaScriptPos)
		_displayPeriod = period;
}

void AGOSEngine::vc31_setWindow() {
	const uint16 windowNum = vcReadNextWord();
	if (_vgaScriptPos)
		_windowNum = windowNum;
}

void AGOSEngine::vc32_saveScreen() {
	if (getGameType() != kGameTypeElvira2 && getGameType() != kGameTypeWaxworks)
		return;
	// Copies the saved picture of window 4 back into the background. Window x and width count
	// units of 16 pixels, so a width of 10 makes rows of 160 bytes; y and height are in rows.
	const VideoWindow &w4 = _videoWindows[4];
	const uint pitch = w4.width * 16;
	for (uint row = 0; row < w4.height; row++) {
		byte *dst = backGroundRow(w4.y + row);
		// A row that would pass the screen's right edge or the end of the buffer is left out.
		if (dst && w4.x * 16 + pitch <= _screenWidth && (row + 1) * pitch <= _window4BufferSize)
			memcpy(dst + w4.x * 16, _window4BackScn + row * pitch, pitch);
	}
}

void AGOSEngine::vc33_mouseOn() {
	if (_mouseHideCount == 0)
		return;
	// Cut to 1 whatever it had reached, such as the 200 that vc34_mouseOff sets.
	_mouseHideCount = 1;
	if (getGameType() == kGameTypeElvira2 || getGameType() == kGameTypeWaxworks) {
		_displayPalette[65 * 4 + 0] = 0xC0;
		_displayPalette[65 * 4 + 1] = 0xC0;
		_displayPalette[65 * 4 + 2] = 0xA0;
		_displayPalette[65 * 4 + 3] = 0;
	}
	mouseOn();
}

void AGOSEngine::vc34_mouseOff() {
	mouseOff();
	_leftButtonDown = 0;
	_mouseHideCount = 200;
}

void AGOSEngine::vc35_clearWindow() {
	const uint16 num = vcReadNextWord();
	const uint16 colour = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	clearVideoWindow(num, colour);
	_pictureChangeCount++;
	// The background is cleared as well only for the windows that clearsVideoWindow names.
	if (clearsVideoWindow(num))
		clearVideoBackGround(num, colour);
}

void AGOSEngine::vc36_setWindowImage() {
	_frameReady = false;
	const uint16 image = vcReadNextWord();
	const uint16 windowNum = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// These games load no image here: the operands are consumed and just the copy state is set.
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack) {
		_fullCopyState = 2;
		return;
	}
	const byte *pos = _vgaScriptPos;
	const byte *scripts = _zoneScripts, *scriptsEnd = _zoneScriptsEnd;
	setWindowImage(windowNum, image);
	// The position and the bounds are put back together, since a position in one zone's file fails
	// the check against another's.
	_vgaScriptPos = pos;
	_zoneScripts = scripts;
	_zoneScriptsEnd = scriptsEnd;
}

void AGOSEngine::vc37_pokePalette() {
	const uint16 entry = vcReadNextWord();
	const uint16 colour = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// Only the low byte of the entry counts, which keeps the index within 0 to 255. The colour is
	// spread as in vc22_setPalette.
	byte *p = _displayPalette + (entry & 0xFF) * 4;
	p[0] = (byte)(((colour >> 8) & 0xF) * 32);
	p[1] = (byte)(((colour >> 4) & 0xF) * 32);
	p[2] = (byte)((colour & 0xF) * 32);
	p[3] = 0;
	_pictureChangeCount++;
	_paletteState = 2;
}

uint AGOSEngine::vcReadVarNumber() {
	// In the Puzzle Pack a negative word gives the variable number indirectly: -5 uses the number
	// held in variable 5.
	return getGameType() == kGameTypePuzzlePack ? (uint16)vcReadVarOrWord() : vcReadNextWord();
}

void AGOSEngine::vc38_ifVarNotZero() {
	const uint var = vcReadVarNumber();
	if (_vgaScriptPos && vcReadVar(var) == 0)
		vcSkipNextInstruction();
}

void AGOSEngine::vc39_setVar() {
	const uint var = vcReadVarNumber();
	const int16 value = (int16)vcReadNextWord();
	if (_vgaScriptPos)
		vcWriteVar(var, value);
}

void AGOSEngine::vc40_addVar() {
	const uint var = vcReadNextWord();
	const int16 value = (int16)(vcReadVar(var) + vcReadNextWord());
	if (!_vgaScriptPos)
		return;
	if (scrollsWithVariable(var)) {
		// A scroll may start when the view was going the other way, or when it is at rest with its
		// last step no longer pending. One already running to the right is left alone.
		bool test = _scrollFlag < 0 || (_scrollFlag == 0 && _scrollLastStep == 0);
		if (_scrollFlag < 0)
			_scrollFlag = 0;
		// With _scrollX at 10 and a new x of 45 the distance is 35, so a scroll starts. If
		// _scrollXMax is 25, it gets 15 steps and not 20, and stops at the room's end.
		if (test && value - _scrollX >= kScrollRightMargin) {
			_scrollFlag = MIN<int16>(kScrollStepLimit, (int16)(_scrollXMax - _scrollX));
			addVgaEvent(kScrollEventDelay, nullptr, 0, 0, kScrollEvent);
		}
	}
	// The variable is written whether or not a scroll starts.
	vcWriteVar(var, value);
}

void AGOSEngine::vc41_subVar() {
	const uint var = vcReadNextWord();
	const int16 value = (int16)(vcReadVar(var) - vcReadNextWord());
	if (!_vgaScriptPos)
		return;
	if (scrollsWithVariable(var)) {
		// The mirror of vc40_addVar: a scroll to the right is broken off and one to the left may
		// begin.
		bool test = _scrollFlag > 0 || (_scrollFlag == 0 && _scrollLastStep == 0);
		if (_scrollFlag > 0)
			_scrollFlag = 0;
		if (test && (int16)(value - _scrollX) <= kScrollLeftMargin) {
			// Negative steps mean left, and never more than bring the view back to 0: at _scrollX
			// 12 the flag becomes -12, at 50 it becomes -20.
			_scrollFlag = _scrollX < kScrollStepLimit ? (int16)-_scrollX : (int16)-kScrollStepLimit;
			addVgaEvent(kScrollEventDelay, nullptr, 0, 0, kScrollEvent);
		}
	}
	vcWriteVar(var, value);
}

bool AGOSEngine::scrollsWithVariable(uint var) {
	// Simon 2 follows the player's x across its wide rooms, unless its
	// scripts hold the view still.
	return getGameType() == kGameTypeSimon2 && var == kScrollFollowVar && !testBitFlag(kScrollHoldFlag);
}

// _scrollFlag holds the steps still to go, with its sign as the direction, and _scrollLastStep
// holds the step handed to the display. Starting with 20, it hands on one step at a time until the
// flag reaches 0.
void AGOSEngine::scrollEvent() {
	if (_scrollFlag == 0)
		return;
	// Feeble takes 8 units at a call and queues no further event here.
	if (getGameType() == kGameTypeFeeble) {
		if (_scrollFlag >= 0 && _scrollLastStep != kFeebleScrollStep) {
			_scrollFlag = (int16)(_scrollFlag - kFeebleScrollStep);
			_scrollLastStep = kFeebleScrollStep;
		} else if (_scrollFlag < 0 && _scrollLastStep != -kFeebleScrollStep) {
			_scrollFlag = (int16)(_scrollFlag + kFeebleScrollStep);
			_scrollLastStep = -kFeebleScrollStep;
		}
		return;
	}
	// A step waits until the display has drawn the one before it.
	if (_scrollFlag > 0 && _scrollLastStep != 1) {
		_scrollLastStep = 1;
		// The last step is still handed on through _scrollLastStep; only the next event is left
		// out.
		if (--_scrollFlag == 0)
			return;
	} else if (_scrollFlag < 0 && _scrollLastStep != -1) {
		_scrollLastStep = -1;
		if (++_scrollFlag == 0)
			return;
	}
	addVgaEvent(kScrollEventDelay, nullptr, 0, 0, kScrollEvent);
}

// Tells whether the zone named by variable 999 has a timer queued for a sprite id of 100 or more.
bool AGOSEngine::vgaEventPending() {
	const uint16 zone = (uint16)readVariable(kPendingZoneVar);
	for (const VgaTimer *t = _vgaTimers; t->delay && t < _vgaTimers + kVgaTimerCount - 1; t++) {
		if (t->zoneNum == zone && t->id > 99)
			return true;
	}
	return false;
}

void AGOSEngine::vc42_delayIfNotEq() {
	// Points back at the opcode just fetched, 2 bytes or 1, so that the timer runs the whole
	// instruction again and the variable is compared afresh.
	const byte *start = _vgaScriptPos ? _vgaScriptPos - (vgaWordOpcodes() ? 2 : 1) : nullptr;
	const uint var = vcReadNextWord();
	const uint16 value = vcReadNextWord();
	if (!_vgaScriptPos || vcReadVar(var) == value)
		return;
	// Waits a display period and one more unit between tries; the added 1 also keeps the delay
	// from being 0 when the period is.
	addVgaEvent((uint16)(_displayPeriod + 1), start, _vgaCurSpriteId, _vgaScriptZone, kContinueScriptEvent);
	_vgaScriptPos = nullptr;
}

void AGOSEngine::vc60_stopAnimate() {
	// Before Simon 2 the instruction names no zone, and that of the running script is taken.
	uint16 zone = _vgaScriptZone, sprite;
	if (getGameType() == kGameTypePuzzlePack) {
		zone = vcReadNextWord();
		sprite = (uint16)vcReadVarOrWord();
	} else if (getGameType() >= kGameTypeSimon2) {
		zone = vcReadNextWord();
		sprite = vcReadNextWord();
	} else {
		sprite = vcReadNextWord();
	}
	if (_vgaScriptPos)
		stopAnimate(zone, sprite);
}

// Stops another sprite from within a script or from outside. vc25_haltSprite knows only the
// current sprite, so the id and zone are exchanged for the call. The position must be saved too,
// because the halt clears it and would end the caller's script.
void AGOSEngine::stopAnimate(uint16 zone, uint16 sprite) {
	const uint16 savedId = _vgaCurSpriteId, savedZone = _vgaScriptZone;
	const byte *savedPos = _vgaScriptPos;
	_vgaCurSpriteId = sprite;
	_vgaScriptZone = zone;
	// For waits and timers the zone has to match in every game but Simon 1.
	const bool zoned = getGameType() != kGameTypeSimon1;
	for (VgaWaitEntry *w = _syncWaits; w->ident && w < _syncWaits + kVgaWaitCount - 1; w++) {
		if (w->id == sprite && (!zoned || w->zoneNum == zone)) {
			// Takes out the first matching sync wait, so that a later signal does not wake the
			// stopped script from it.
			VgaWaitEntry *next = w;
			do {
				memcpy(next, next + 1, sizeof(VgaWaitEntry));
				next++;
			} while (next->ident && next < _syncWaits + kVgaWaitCount - 1);
			break;
		}
	}
	// The halt and the removal of the timer are done only for a sprite in the list; the sync wait
	// above goes in either case.
	if (isSpriteLoaded(sprite, zone)) {
		vc25_haltSprite();
		for (VgaTimer *t = _vgaTimers; t->delay && t < _vgaTimers + kVgaTimerCount - 1; t++) {
			if (t->id == sprite && (!zoned || t->zoneNum == zone)) {
				// The loop ends at once after this, as the deletion has moved the records behind
				// t.
				deleteVgaEvent(t);
				break;
			}
		}
	}
	_vgaCurSpriteId = savedId;
	_vgaScriptZone = savedZone;
	_vgaScriptPos = savedPos;
}

void AGOSEngine::stopAnimation(uint16 sprite) {
	stopAnimationOfZone(_vgaScriptZone, sprite);
}

void AGOSEngine::stopAnimationOfZone(uint16 zone, uint16 sprite) {
	_lockWord |= kLockIcon;
	stopAnimate(zone, sprite);
	_lockWord &= ~kLockIcon;
}

// ---------------------------------------------------------------------------
// The tables of a zone's scripts file
// ---------------------------------------------------------------------------

const byte *AGOSEngine::findZoneEntry(uint16 id, uint countAt, uint tableAt, uint entrySize, uint idAt) const {
	// Follows the chain from the file's start to the second header, from there to the count and
	// table offset, and then goes through the entries. Each step is checked against the file's
	// size, and null comes back when one falls outside or the id is missing.
	const ZoneHeaderLayout &layout = zoneLayout(getGameType());
	const byte *file = _zoneScripts;
	const uint32 size = _zoneScripts ? (uint32)(_zoneScriptsEnd - _zoneScripts) : 0;
	if (size < layout.secondHeaderAt + 2)
		return nullptr;
	const uint32 header = readGameWord(file + layout.secondHeaderAt);
	// Both words have to be readable, so the further one decides.
	if (header + MAX(countAt, tableAt) + 2 > size)
		return nullptr;
	// A count of 0 is treated as 1, so the first entry is examined even then.
	const uint count = MAX<uint>(readGameWord(file + header + countAt), 1);
	const uint32 table = readGameWord(file + header + tableAt);
	for (uint i = 0; i < count; i++) {
		const uint32 at = table + i * entrySize;
		if (at + entrySize > size)
			return nullptr;
		if (readGameWord(file + at + idAt) == id)
			return file + at;
	}
	return nullptr;
}

const byte *AGOSEngine::findAnimationScript(uint16 id) const {
	const ZoneHeaderLayout &layout = zoneLayout(getGameType());
	const byte *entry = findZoneEntry(id, layout.animationCountAt, layout.animationTableAt, layout.animationEntrySize, layout.animationIdAt);
	// Script offsets count from the start of the file. The offset itself is not checked here;
	// running the script or listing it does that.
	return entry ? _zoneScripts + readGameWord(entry + layout.animationScriptAt) : nullptr;
}

const byte *AGOSEngine::findImageEntry(uint16 id) const {
	const ZoneHeaderLayout &layout = zoneLayout(getGameType());
	return findZoneEntry(id, layout.imageCountAt, layout.imageTableAt, layout.imageEntrySize, 0);
}

// Ends the game with the message of the current layout; for callers that cannot go on without the
// entry.
void AGOSEngine::zoneEntryMissing(bool animation) const {
	const ZoneHeaderLayout &layout = zoneLayout(getGameType());
	error("Assertion failed %s (%s, %d)", animation ? layout.missingAnimation : layout.missingImage, __FILE__, __LINE__);
}

const byte *AGOSEngine::imageEntryScript(const byte *entry) const {
	// The entry has to come from the file now selected, because the offset is applied to
	// _zoneScripts.
	return _zoneScripts + readGameWord(entry + zoneLayout(getGameType()).imageScriptAt);
}

// Finds an effect's data in the zone's sound file and sets length. Use length only when the result
// is not null, since it may be written before a bounds test fails.
const byte *AGOSEngine::findZoneEffect(uint16 sound, uint32 &length) const {
	const uint32 size = _zoneSfx ? (uint32)(_zoneSfxEnd - _zoneSfx) : 0;
	if (getGameType() == kGameTypeWaxworks) {
		// Waxworks has no ids: effects lie one after another, each with a 4-byte head that starts
		// with its length, and sound is the index. If the first is 100 bytes long, sound 1 has its
		// head at 104 and its data at 108.
		uint32 at = 0;
		for (uint n = 0; at + 4 <= size; n++) {
			length = READ_LE_UINT16(_zoneSfx + at);
			if (n == sound)
				return at + 4 + length <= size ? _zoneSfx + at + 4 : nullptr;
			at += 4 + length;
		}
		return nullptr;
	}
	for (uint32 at = 0; at + 12 <= size; at += 12) {
		if (READ_BE_UINT16(_zoneSfx + at + 6) != sound)
			continue;
		// The offset counts from the entry itself and not from the file: an entry at 24 with
		// offset 400 has its data at 424.
		const uint32 offset = READ_BE_UINT32(_zoneSfx + at + 8);
		length = READ_BE_UINT16(_zoneSfx + at + 2);
		// Written as subtractions so that a huge 32-bit offset cannot wrap a sum round and pass
		// the test.
		if (offset > size - at || length > size - at - offset)
			return nullptr;
		return _zoneSfx + at + offset;
	}
	return nullptr;
}

// ---------------------------------------------------------------------------
// Listings of VGA scripts
// ---------------------------------------------------------------------------

namespace {

struct VgaMnemonic {
	uint16 opcode;
	const char *name;
};

// The names of the VGA opcodes from Elvira 2 on; a later family lays its
// rows over its base, as the handlers do.
const VgaMnemonic kElvira2VgaNames[] = {
	{ 0, "RET" }, { 1, "FADEOUT" }, { 2, "CALL" }, { 3, "NEW_SPRITE" }, { 4, "FADEIN" }, { 5, "IF_EQUAL" },
	{ 6, "IF_OBJECT_HERE" }, { 7, "IF_OBJECT_NOT_HERE" }, { 8, "IF_OBJECT_IS_AT" }, { 9, "IF_OBJECT_STATE_IS" },
	{ 10, "DRAW" }, { 12, "DELAY" }, { 13, "SET_SPRITE_OFFSET_X" }, { 14, "SET_SPRITE_OFFSET_Y" }, { 15, "SYNC" },
	{ 16, "WAIT_SYNC" }, { 17, "WAIT_END" }, { 18, "JUMP_REL" }, { 19, "CHAIN_TO" }, { 20, "SET_REPEAT" },
	{ 21, "END_REPEAT" }, { 22, "SET_PALETTE" }, { 23, "SET_PRIORITY" }, { 24, "SET_SPRITE_XY" },
	{ 25, "HALT_SPRITE" }, { 26, "SET_WINDOW" }, { 27, "RESET" }, { 28, "PLAY_SOUND" }, { 29, "STOP_ALL_SOUNDS" },
	{ 30, "SET_FRAME_RATE" }, { 31, "SET_WINDOW" }, { 32, "SAVE_SCREEN" }, { 33, "MOUSE_ON" }, { 34, "MOUSE_OFF" },
	{ 35, "CLEAR_WINDOW" }, { 36, "SET_WINDOW_IMAGE" }, { 37, "POKE_PALETTE" }, { 38, "IF_VAR_NOT_ZERO" },
	{ 39, "SET_VAR" }, { 40, "ADD_VAR" }, { 41, "SUB_VAR" }, { 42, "DELAY_IF_NOT_EQ" }, { 43, "IF_BIT_SET" },
	{ 44, "IF_BIT_CLEAR" }, { 45, "SET_WINDOW_PALETTE" }, { 46, "SET_PALETTE_SLOT1" }, { 47, "SET_PALETTE_SLOT2" },
	{ 48, "SET_PALETTE_SLOT3" }, { 49, "SET_BIT" }, { 50, "CLEAR_BIT" }, { 51, "ENABLE_BOX" }, { 52, "PLAY_EFFECT" },
	{ 53, "DISSOLVE_IN" }, { 54, "DISSOLVE_OUT" }, { 55, "MOVE_BOX" }, { 56, "FULL_SCREEN" }, { 57, "BLACK_PALETTE" },
	{ 59, "IF_EGA" }, { 60, "STOP_ANIMATE" }, { 61, "VC_61" }, { 62, "FASTFADEOUT" }, { 63, "FASTFADEIN" },
};
// Opcodes with the same name as in the base need no row; the search falls through to the base.
const VgaMnemonic kSimon1VgaNames[] = {
	{ 11, "CLEAR_PATHFIND_ARRAY" }, { 17, "SET_PATHFIND_ITEM" }, { 22, "SET_PALETTE" }, { 32, "COPY_VAR" },
	{ 37, "SET_SPRITE_OFFSET_Y" }, { 45, "SET_SPRITE_X" }, { 46, "SET_SPRITE_Y" }, { 47, "ADD_VAR_F" },
	{ 48, "COMPUTE_YOFS" }, { 59, "IF_SPEECH" }, { 61, "MASK" },
};
const VgaMnemonic kSimon2VgaNames[] = {
	{ 56, "WAIT_BIG" }, { 58, "SET_PRIORITIES" }, { 59, "STOP_ANIMATIONS" }, { 64, "IF_SPEECH" }, { 65, "SLOW_FADE_IN" },
	{ 66, "IF_VAR_EQUAL" }, { 67, "IF_VAR_LE" }, { 68, "IF_VAR_GE" }, { 69, "PLAY_SEQ" }, { 70, "JOIN_SEQ" },
	{ 71, "IF_SEQ_WAITING" }, { 72, "SEQUE" }, { 73, "SET_MARK" }, { 74, "CLEAR_MARK" },
};
const VgaMnemonic kFeebleVgaNames[] = {
	{ 75, "SETSCALE" }, { 76, "SETSCALEXOFFS" }, { 77, "SETSCALEYOFFS" }, { 78, "COMPUTEXY" }, { 79, "COMPUTEPOSNUM" },
	{ 80, "SETOVERLAYIMAGE" }, { 81, "SETRANDOM" }, { 82, "GETPATHVALUE" }, { 83, "PLAYSOUNDLOOP" },
	{ 84, "STOPSOUNDLOOP" },
};
// Elvira 1 numbers its opcodes its own way; its empty slots are listed by
// number.
const VgaMnemonic kElvira1VgaNames[] = {
	{ 0, "RET" }, { 1, "FADEOUT" }, { 2, "CALL" }, { 3, "NEW_SPRITE" }, { 4, "FADEIN" }, { 5, "IF_EQUAL" },
	{ 6, "IF_OBJECT_HERE" }, { 7, "IF_OBJECT_NOT_HERE" }, { 8, "IF_OBJECT_IS_AT" }, { 9, "IF_OBJECT_STATE_IS" },
	{ 10, "DRAW" }, { 11, "ON_STOP" }, { 12, "TEST_STOP" }, { 13, "DELAY" }, { 14, "SET_SPRITE_OFFSET_X" },
	{ 15, "SET_SPRITE_OFFSET_Y" }, { 16, "SYNC" }, { 17, "WAIT_SYNC" }, { 18, "WAIT_END" }, { 19, "JUMP_REL" },
	{ 20, "CHAIN_TO" }, { 21, "SET_REPEAT" }, { 22, "END_REPEAT" }, { 23, "SET_PALETTE" }, { 24, "SET_PRIORITY" },
	{ 25, "SET_SPRITE_XY" }, { 26, "HALT_SPRITE" }, { 27, "SET_WINDOW" }, { 28, "RESET" }, { 29, "PLAY_SOUND" },
	{ 30, "STOP_ALL_SOUNDS" }, { 31, "SET_FRAME_RATE" }, { 32, "SET_WINDOW" }, { 33, "SAVE_SCREEN" },
	{ 34, "MOUSE_ON" }, { 35, "MOUSE_OFF" }, { 36, "VC_36" }, { 37, "VC_37" }, { 38, "CLEAR_WINDOW" },
	{ 39, "VC_39" }, { 40, "SET_WINDOW_IMAGE" }, { 41, "POKE_PALETTE" }, { 42, "VC_42" }, { 43, "VC_43" },
	{ 44, "VC_44" }, { 45, "VC_45" }, { 46, "VC_46" }, { 47, "VC_47" }, { 48, "VC_48" }, { 49, "VC_49" },
	{ 50, "VC_50" }, { 51, "IF_VAR_NOT_ZERO" }, { 52, "SET_VAR" }, { 53, "ADD_VAR" }, { 54, "SUB_VAR" },
	{ 55, "VC_55" }, { 56, "DELAY_IF_NOT_EQ" },
};

// Each family's names: its own rows over those of the family before.
struct VgaNameTable {
	const VgaMnemonic *rows;
	uint count;
	// Null ends the chain. Elvira 1 has no base, so a number missing there has no name.
	const VgaNameTable *base;
};
const VgaNameTable kElvira2VgaNameTable = { kElvira2VgaNames, ARRAYSIZE(kElvira2VgaNames), nullptr };
const VgaNameTable kSimon1VgaNameTable = { kSimon1VgaNames, ARRAYSIZE(kSimon1VgaNames), &kElvira2VgaNameTable };
const VgaNameTable kSimon2VgaNameTable = { kSimon2VgaNames, ARRAYSIZE(kSimon2VgaNames), &kSimon1VgaNameTable };
const VgaNameTable kFeebleVgaNameTable = { kFeebleVgaNames, ARRAYSIZE(kFeebleVgaNames), &kSimon2VgaNameTable };
const VgaNameTable kElvira1VgaNameTable = { kElvira1VgaNames, ARRAYSIZE(kElvira1VgaNames), nullptr };

// Searches the family's own rows before its base, so the newest name wins: for Simon 2 opcode 59
// gives STOP_ANIMATIONS, not IF_SPEECH or IF_EGA. Null means that no layer names the opcode.
const char *lookUpVgaName(const VgaNameTable *table, uint opcode) {
	for (; table; table = table->base) {
		for (uint i = 0; i < table->count; i++) {
			if (table->rows[i].opcode == opcode)
				return table->rows[i].name;
		}
	}
	return nullptr;
}

} // End of anonymous namespace

const char *AGOSEngine::vgaOpcodeName(uint opcode) const {
	const VgaNameTable *table;
	switch (getGameType()) {
	case kGameTypeElvira1:
		table = &kElvira1VgaNameTable;
		break;
	case kGameTypeElvira2:
	case kGameTypeWaxworks:
		table = &kElvira2VgaNameTable;
		break;
	case kGameTypeSimon1:
		table = &kSimon1VgaNameTable;
		break;
	case kGameTypeSimon2:
		table = &kSimon2VgaNameTable;
		break;
	default:
		table = &kFeebleVgaNameTable;
		break;
	}
	return lookUpVgaName(table, opcode);
}

// Prints instructions from pos without running them or moving _vgaScriptPos. With singleOpcodeOnly
// it returns the position behind the one instruction; null means that the script ended or could
// not be read.
const byte *AGOSEngine::dumpVideoScript(const byte *pos, bool singleOpcodeOnly) {
	const bool byteOpcodes = !vgaWordOpcodes();
	// The word that closes a point list differs in the games that isPixelGame names; with the
	// wrong one the listing would run past the list.
	const uint16 pathEnd = isPixelGame() ? 9999 : kPathEnd;
	// Reads only inside the zone's scripts: a listing of damaged code stops.
	auto available = [&](uint n) { return pos && pos >= _zoneScripts && pos + n <= _zoneScriptsEnd; };
	auto readWord = [&]() -> uint16 {
		const uint16 v = readGameWord(pos);
		pos += 2;
		return v;
	};
	for (;;) {
		if (!available(byteOpcodes ? 1 : 2))
			return nullptr;
		const uint opcode = byteOpcodes ? *pos++ : readWord();
		const char *letters = vgaOpcodeFormat(opcode);
		const char *name = vgaOpcodeName(opcode);
		// A listing is no reason to stop the game: damaged code ends it.
		if (opcode >= (uint)_numVideoOpcodes) {
			warning("Invalid opcode %x", opcode);
			return nullptr;
		}
		// A null format stops the listing even when a base table has a name for the opcode.
		if (!letters || !name) {
			warning("dumpVideoScript: INVALID OPCODE %d", opcode);
			return nullptr;
		}
		debugN(0, "%.2d: %s ", opcode, name);
		bool ended = false;
		for (const char *l = letters; *l; l++) {
			switch (*l) {
			case 'b':
				if (!available(1))
					return nullptr;
				debugN(0, "%d ", *pos++);
				break;
			case 'd':
			case 'i':
				if (!available(2))
					return nullptr;
				// Shown as signed, so jump offsets and distances to the left or up appear
				// negative.
				debugN(0, "%d ", (int16)readWord());
				break;
			case 'v':
				if (!available(2))
					return nullptr;
				debugN(0, "[%d] ", readWord());
				break;
			case 'j':
				debugN(0, "-> ");
				break;
			case 'q':
				for (;;) {
					if (!available(2))
						return nullptr;
					const uint16 x = readWord();
					// Only the first word of a pair can end the list: 10, 20, 30, 40, 999 prints
					// (10,20) (30,40).
					if (x == pathEnd)
						break;
					if (!available(2))
						return nullptr;
					debugN(0, "(%d,%d) ", (int16)x, (int16)readWord());
				}
				break;
			case 'x':
				// Set for the formats of opcodes that end a script, such as RET and HALT_SPRITE.
				ended = true;
				break;
			default:
				warning("Invalid fmt string '%c' in decompile VGA", *l);
				return nullptr;
			}
		}
		debugN(0, "\n");
		if (ended || singleOpcodeOnly)
			return ended ? nullptr : pos;
	}
}

// Lists a whole script. The script's zone must be selected beforehand, since both the printed
// address and the bounds checks go by _zoneScripts.
void AGOSEngine::dumpVgaScript(const byte *pos, uint16 zoneNum, uint16 spriteId) {
	debugN(0, "; address=%x, vgafile=%d  vgasprite=%d\n", (uint)(pos - _zoneScripts), zoneNum, spriteId);
	dumpVideoScript(pos, false);
	debugN(0, "; end\n");
}

} // End of namespace AGOS
