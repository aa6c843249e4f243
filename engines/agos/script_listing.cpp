// Listings of the game scripts for debugging: each instruction as it runs
// and each subroutine as a table file brings it, decoded by the operand
// letters of the release's opcode names.

#include "engines/agos/agos.h"

#include "common/endian.h"
#include "common/util.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

// "letters|MNEMONIC" for one opcode.
struct OpcodeListing {
	uint16 opcode;
	// The bar must be there even when no operand precedes it, because dumpOpcode splits the text
	// at it. The letters stand in the order of the operands: I, T, W and w each take two bytes, B
	// and V one or two, and J, S and x none.
	const char *text;
};

// A release is described by its differences from another, so a lookup may pass through several
// tables. For kListPuzzlePack the chain is Feeble, Simon2Talkie, Simon2, Simon1, Waxworks and
// Elvira2, and a change to one table also shows in those built on it unless they override or
// remove the slot.
struct ListingTable {
	int base;  // the table this one differs from, or kNoBase
	const OpcodeListing *entries;
	uint entryCount;
	const uint16 *removed;  // slots of the base this release has not
	uint removedCount;
	// Opcodes from this number up are turned away before the entries are searched.
	uint slots;
};

// Must stay outside the ListingId values, which start at 0 and serve as indexes.
const int kNoBase = -1;

// Opcodes here go past 255, up to 283, which is why this release's code holds them as words and
// its table has 300 slots. Numbers left out, such as 24 to 27, have no listing and make dumpOpcode
// warn. No entry uses B or V, so operands here are words.
const OpcodeListing kElvira1Listing[] = {
	{ 0, "IJ|AT" }, { 1, "IJ|NOT_AT" }, { 2, "IJ|PRESENT" }, { 3, "IJ|NOT_PRESENT" }, { 4, "IJ|WORN" },
	{ 5, "IJ|NOT_WORN" }, { 6, "IJ|CARRIED" }, { 7, "IJ|NOT_CARRIED" }, { 8, "IIJ|IS_AT" }, { 9, "IIJ|IS_NOT_AT" },
	{ 10, "IIJ|IS_SIBLING" }, { 11, "IIJ|IS_NOT_SIBLING" }, { 12, "WJ|IS_ZERO" }, { 13, "WJ|ISNOT_ZERO" },
	{ 14, "WWJ|IS_EQ" }, { 15, "WWJ|IS_NEQ" }, { 16, "WWJ|IS_LE" }, { 17, "WWJ|IS_GE" }, { 18, "WWJ|IS_EQF" },
	{ 19, "WWJ|IS_NEQF" }, { 20, "WWJ|IS_LEF" }, { 21, "WWJ|IS_GEF" }, { 22, "IIJ|IS_IN" }, { 23, "IIJ|IS_NOT_IN" },
	{ 28, "WJ|PREP" }, { 29, "WJ|CHANCE" }, { 30, "IJ|IS_PLAYER" }, { 32, "IJ|IS_ROOM" }, { 33, "IJ|IS_OBJECT" },
	{ 34, "IWJ|ITEM_STATE_IS" }, { 36, "IWJ|OBJECT_HAS_FLAG" }, { 37, "IIJ|CAN_PUT" }, { 43, "IW|GET" },
	{ 44, "I|DROP" }, { 47, "I|CREATE" }, { 48, "I|SET_NO_PARENT" }, { 51, "II|SET_PARENT" }, { 54, "IWW|COPY_OF" },
	{ 55, "WIW|COPY_FO" }, { 56, "WW|MOVE" }, { 57, "W|WHAT_O" }, { 59, "IW|WEIGH" }, { 60, "W|SET_FF" },
	{ 61, "W|ZERO" }, { 64, "WW|SET" }, { 65, "WW|ADD" }, { 66, "WW|SUB" }, { 67, "WW|ADDF" }, { 68, "WW|SUBF" },
	{ 69, "WW|MUL" }, { 70, "WW|DIV" }, { 71, "WW|MULF" }, { 72, "WW|DIVF" }, { 73, "WW|MOD" }, { 74, "WW|MODF" },
	{ 75, "WW|RANDOM" }, { 76, "W|MOVE_DIRN" }, { 77, "I|SET_A_PARENT" }, { 80, "IW|SET_CHILD2_BIT" },
	{ 81, "IW|CLEAR_CHILD2_BIT" }, { 84, "II|MAKE_SIBLING" }, { 85, "I|INC_STATE" }, { 86, "I|DEC_STATE" },
	{ 87, "IW|SET_STATE" }, { 89, "W|SHOW_INT" }, { 90, "|SHOW_SCORE" }, { 91, "T|SHOW_STRING_NL" },
	{ 92, "T|SHOW_STRING" }, { 93, "I|LISTOBJ" }, { 95, "|INVEN" }, { 96, "|LOOK" }, { 97, "x|END" }, { 98, "x|DONE" },
	{ 100, "x|OK" }, { 105, "W|START_SUB" }, { 106, "IWW|DO_CLASS" }, { 112, "IW|PRINT_OBJ" }, { 114, "I|PRINT_NAME" },
	{ 115, "I|PRINT_CNAME" }, { 119, "WW|ADD_TIMEOUT" }, { 128, "J|IS_SUBJECT_ITEM_EMPTY" },
	{ 129, "J|IS_OBJECT_ITEM_EMPTY" }, { 135, "ITJ|CHILD_FR2_IS" }, { 136, "IIJ|IS_ITEM_EQ" }, { 140, "I|EXITS" },
	{ 152, "W|DEBUG" }, { 162, "IWJ|IS_CFLAG" }, { 164, "|RESCAN" }, { 165, "wwwW|MEANS" },
	{ 176, "IWI|SET_USER_ITEM" }, { 177, "IWW|GET_USER_ITEM" }, { 178, "IW|CLEAR_USER_ITEM" }, { 180, "IWW|WHERE_TO" },
	{ 181, "IIW|DOOR_EXIT" }, { 198, "W|COMMENT" }, { 201, "T|SAVE_GAME" }, { 202, "T|LOAD_GAME" }, { 203, "|NOT" },
	{ 206, "IW|GET_PARENT" }, { 207, "IW|GET_NEXT" }, { 208, "IW|GET_CHILDREN" }, { 219, "WW|FIND_MASTER" },
	{ 220, "IWW|NEXT_MASTER" }, { 224, "WW|PICTURE" }, { 225, "W|LOAD_ZONE" }, { 226, "WWWWW|ANIMATE" },
	{ 227, "W|STOP_ANIMATE" }, { 228, "|KILL_ANIMATE" }, { 229, "WWWWWWW|DEFINE_WINDOW" }, { 230, "W|CHANGE_WINDOW" },
	{ 231, "|CLS" }, { 232, "W|CLOSE_WINDOW" }, { 233, "WW|AGOS_MENU" }, { 235, "WWWWWIW|ADD_BOX" },
	{ 236, "W|DEL_BOX" }, { 237, "W|ENABLE_BOX" }, { 238, "W|DISABLE_BOX" }, { 239, "WWW|MOVE_BOX" },
	{ 242, "IW|DO_ICONS" }, { 243, "IWJ|IS_CLASS" }, { 249, "IW|SET_CLASS" }, { 250, "IW|UNSET_CLASS" },
	{ 251, "WW|CLEAR_BIT" }, { 252, "WW|SET_BIT" }, { 253, "WWJ|BIT_TEST" }, { 255, "W|WAIT_SYNC" }, { 256, "W|SYNC" },
	{ 257, "WI|DEF_OBJ" }, { 258, "|ENABLE_INPUT" }, { 259, "|SET_TIME" }, { 260, "WJ|IF_TIME" },
	{ 261, "IJ|IS_SIBLING_WITH_A" }, { 262, "IWW|DO_CLASS_ICONS" }, { 263, "WW|PLAY_TUNE" }, { 265, "W|IF_END_TUNE" },
	{ 266, "Www|SET_ADJ_NOUN" }, { 267, "WW|ZONE_DISK" }, { 268, "|SAVE_GAME" }, { 269, "|LOAD_GAME" },
	{ 270, "|PRINT_STATS" }, { 271, "|STOP_TUNE" }, { 272, "|PRINT_PLAYER_DAMAGE" }, { 273, "|PRINT_MONSTER_DAMAGE" },
	{ 274, "|PAUSE" }, { 275, "IW|COPY_SF" }, { 276, "W|RESTORE_ICONS" }, { 277, "|PRINT_PLAYER_HIT" },
	{ 278, "|PRINT_MONSTER_HIT" }, { 279, "|FREEZE_ZONES" }, { 280, "II|SET_PARENT_SPECIAL" }, { 281, "|CLEAR_TIMERS" },
	{ 282, "IW|SET_STORE" }, { 283, "WJ|IS_BOX" }
};

// The root of the chain for the later tables, so an edit here reaches each of them that neither
// overrides nor removes the slot.
const OpcodeListing kElvira2Listing[] = {
	{ 0, "|NOT" }, { 1, "IJ|AT" }, { 2, "IJ|NOT_AT" }, { 5, "IJ|CARRIED" }, { 6, "IJ|NOT_CARRIED" }, { 7, "IIJ|IS_AT" },
	{ 8, "IIJ|IS_NOT_AT" }, { 9, "IIJ|IS_SIBLING" }, { 10, "IIJ|IS_NOT_SIBLING" }, { 11, "VJ|IS_ZERO" },
	{ 12, "VJ|ISNOT_ZERO" }, { 13, "VWJ|IS_EQ" }, { 14, "VWJ|IS_NEQ" }, { 15, "VWJ|IS_LE" }, { 16, "VWJ|IS_GE" },
	{ 17, "VVJ|IS_EQF" }, { 18, "VVJ|IS_NEQF" }, { 19, "VVJ|IS_LEF" }, { 20, "VVJ|IS_GEF" }, { 21, "IIJ|IS_IN" },
	{ 22, "IIJ|IS_NOT_IN" }, { 23, "WJ|CHANCE" }, { 24, "IJ|IS_PLAYER" }, { 25, "IJ|IS_ROOM" }, { 26, "IJ|IS_OBJECT" },
	{ 27, "IWJ|ITEM_STATE_IS" }, { 28, "IBJ|OBJECT_HAS_FLAG" }, { 29, "IIJ|CAN_PUT" }, { 31, "I|SET_NO_PARENT" },
	{ 33, "II|SET_PARENT" }, { 34, "IBV|COPY_OF" }, { 35, "VIB|COPY_FO" }, { 36, "VV|MOVE" }, { 37, "W|WHAT_O" },
	{ 39, "IW|WEIGH" }, { 41, "V|ZERO" }, { 42, "VW|SET" }, { 43, "VW|ADD" }, { 44, "VW|SUB" }, { 45, "VV|ADDF" },
	{ 46, "VV|SUBF" }, { 47, "VW|MUL" }, { 48, "VW|DIV" }, { 49, "VV|MULF" }, { 50, "VV|DIVF" }, { 51, "VW|MOD" },
	{ 52, "VV|MODF" }, { 53, "VW|RANDOM" }, { 54, "B|MOVE_DIRN" }, { 55, "I|SET_A_PARENT" },
	{ 56, "IB|SET_CHILD2_BIT" }, { 57, "IB|CLEAR_CHILD2_BIT" }, { 58, "II|MAKE_SIBLING" }, { 59, "I|INC_STATE" },
	{ 60, "I|DEC_STATE" }, { 61, "IW|SET_STATE" }, { 62, "V|SHOW_INT" }, { 63, "T|SHOW_STRING_NL" },
	{ 64, "T|SHOW_STRING" }, { 68, "x|END" }, { 69, "x|DONE" }, { 71, "W|START_SUB" }, { 72, "IBW|DO_CLASS" },
	{ 73, "I|PRINT_OBJ" }, { 74, "I|PRINT_NAME" }, { 75, "I|PRINT_CNAME" }, { 76, "WW|ADD_TIMEOUT" },
	{ 77, "J|IS_SUBJECT_ITEM_EMPTY" }, { 78, "J|IS_OBJECT_ITEM_EMPTY" }, { 79, "ITJ|CHILD_FR2_IS" },
	{ 80, "IIJ|IS_ITEM_EQ" }, { 82, "B|DEBUG" }, { 83, "|RESCAN" }, { 85, "IBB|WHERE_TO" }, { 87, "W|COMMENT" },
	{ 88, "|STOP_ANIMATION" }, { 89, "T|LOAD_USER_GAME" }, { 90, "IB|GET_PARENT" }, { 91, "IB|GET_NEXT" },
	{ 92, "IB|GET_CHILDREN" }, { 94, "BB|FIND_MASTER" }, { 95, "IBB|NEXT_MASTER" }, { 96, "WB|PICTURE" },
	{ 97, "W|LOAD_ZONE" }, { 98, "WBWWW|ANIMATE" }, { 99, "W|STOP_ANIMATE" }, { 100, "|KILL_ANIMATE" },
	{ 101, "BWWWWWW|DEFINE_WINDOW" }, { 102, "B|CHANGE_WINDOW" }, { 103, "|CLS" }, { 104, "B|CLOSE_WINDOW" },
	{ 105, "B|SET_AGOS_MENU" }, { 107, "WWWWWIW|ADD_BOX" }, { 108, "W|DEL_BOX" }, { 109, "W|ENABLE_BOX" },
	{ 110, "W|DISABLE_BOX" }, { 111, "WWW|MOVE_BOX" }, { 113, "IBWW|DRAW_ITEM" }, { 114, "IB|DO_ICONS" },
	{ 115, "IBJ|IS_CLASS" }, { 116, "IB|SET_CLASS" }, { 117, "IB|UNSET_CLASS" }, { 119, "W|WAIT_SYNC" },
	{ 120, "W|SYNC" }, { 121, "BI|DEF_OBJ" }, { 123, "|SET_TIME" }, { 124, "WJ|IF_TIME" },
	{ 125, "IJ|IS_SIBLING_WITH_A" }, { 126, "IBB|DO_CLASS_ICONS" }, { 127, "WW|PLAY_TUNE" },
	{ 130, "Bww|SET_ADJ_NOUN" }, { 132, "|SAVE_USER_GAME" }, { 133, "|LOAD_USER_GAME" }, { 134, "|STOP_TUNE" },
	{ 135, "|PAUSE" }, { 136, "IV|COPY_SF" }, { 137, "B|RESTORE_ICONS" }, { 138, "|FREEZE_ZONES" },
	{ 139, "II|SET_PARENT_SPECIAL" }, { 140, "|CLEAR_TIMERS" }, { 141, "BI|SET_M1_OR_M3" }, { 142, "WJ|IS_BOX" },
	{ 143, "I|START_ITEM_SUB" }, { 144, "IB|SET_DOOR_OPEN" }, { 145, "IB|SET_DOOR_CLOSED" },
	{ 146, "IB|SET_DOOR_LOCKED" }, { 147, "IB|SET_DOOR_OPEN" }, { 148, "IBJ|IF_DOOR_OPEN" },
	{ 149, "IBJ|IF_DOOR_CLOSED" }, { 150, "IBJ|IF_DOOR_LOCKED" }, { 151, "BI|STORE_ITEM" }, { 152, "BB|GET_ITEM" },
	{ 153, "B|SET_BIT" }, { 154, "B|CLEAR_BIT" }, { 155, "BJ|IS_BIT_CLEAR" }, { 156, "BJ|IS_BIT_SET" },
	{ 157, "IBB|GET_ITEM_PROP" }, { 158, "IBW|SET_ITEM_PROP" }, { 160, "B|SET_INK" }, { 161, "|PRINT_STATS" },
	{ 165, "W|SET_SUPER_ROOM" }, { 166, "V|GET_SUPER_ROOM" }, { 167, "IWB|SET_EXIT_OPEN" },
	{ 168, "IWB|SET_EXIT_CLOSED" }, { 169, "IWB|SET_EXIT_LOCKED" }, { 170, "IWB|SET_EXIT_CLOSED" },
	{ 171, "IWBJ|IF_EXIT_OPEN" }, { 172, "IWBJ|IF_EXIT_CLOSED" }, { 173, "IWBJ|IF_EXIT_LOCKED" }, { 174, "W|UNK_174" },
	{ 175, "|getDollar2" }, { 176, "IWBB|SET_SUPER_ROOM_EXIT" }, { 177, "B|UNK_177" }, { 178, "B|UNK_178" },
	{ 179, "IWWJ|IS_ADJ_NOUN" }, { 180, "B|SET_BIT2" }, { 181, "B|CLEAR_BIT2" }, { 182, "BJ|IS_BIT2_CLEAR" },
	{ 183, "BJ|IS_BIT2_SET" }
};

const OpcodeListing kWaxworksListing[] = {
	{ 65, "WWWWWB|ADD_TEXT_BOX" }, { 66, "BT|SET_SHORT_TEXT" }, { 67, "BT|SET_LONG_TEXT" }, { 70, "V|SHOW_STRING_AR3" },
	{ 106, "BB|SET_TEXT_MENU" }, { 184, "T|BOX_MESSAGE" }, { 185, "T|BOX_MSG" }, { 186, "B|BOX_LONG_TEXT" },
	{ 187, "|PRINT_BOX" }, { 188, "I|BOX_POBJ" }, { 189, "|LOCK_ZONES" }, { 190, "|UNLOCK_ZONES" }
};
// Without these the search would go on to the Elvira 2 table: opcode 72 would be listed as
// DO_CLASS and five bytes taken as its operands. A later table can fill such a slot again, as
// kSimon1Listing does with 161.
const uint16 kWaxworksRemoved[] = { 72, 73, 74, 75, 113, 123, 124, 161, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174, 176, 177, 178 };

const OpcodeListing kSimon1Listing[] = {
	{ 89, "|RESTART_ANIMATION" }, { 161, "BWBW|SETUP_TEXT" }, { 162, "BBT|PRINT_STR" }, { 163, "W|PLAY_EFFECT" },
	{ 164, "|getDollar2" }, { 165, "IWWJ|IS_ADJ_NOUN" }, { 166, "B|SET_BIT2" }, { 167, "B|CLEAR_BIT2" },
	{ 168, "BJ|IS_BIT2_CLEAR" }, { 169, "BJ|IS_BIT2_SET" }, { 175, "|LOCK_ZONES" }, { 176, "|UNLOCK_ZONES" },
	{ 177, "BBI|SCREEN_TEXT_POBJ" }, { 178, "WWBB|GETPATHPOSN" }, { 179, "BBB|SCREEN_TEXT_LONG_TEXT" },
	{ 180, "|MOUSE_ON" }, { 181, "|MOUSE_OFF" }, { 182, "|LOAD_BEARD" }, { 183, "|UNLOAD_BEARD" },
	{ 184, "W|UNLOAD_ZONE" }, { 185, "W|LOAD_SOUND_FILES" }, { 186, "|UNFREEZE_ZONES" }, { 187, "|FADE_TO_BLACK" }
};
// Only slots that have no new meaning need to be here. 184 to 187 also differ from Waxworks, but
// kSimon1Listing has its own entries for them and those are found first.
const uint16 kSimon1Removed[] = { 8, 9, 10, 21, 22, 24, 29, 34, 35, 37, 39, 54, 85, 94, 95, 105, 106, 144, 145, 146, 147, 148, 149, 150, 188, 189, 190 };

// Both opcodes carry one word more than in the table below. With the shorter letters the reader
// would stop two bytes early and take the rest of the operand for the next opcode.
const OpcodeListing kSimon1TalkieListing[] = {
	{ 67, "BTw|SET_LONG_TEXT" }, { 162, "BBTW|PRINT_STR" }
};

// 98 and 99 keep their names but gain a word each: ANIMATE goes from nine operand bytes to eleven
// when its B is a plain number. 188 to 190, taken out by kSimon1Removed, come back with new
// meanings.
const OpcodeListing kSimon2Listing[] = {
	{ 98, "WWBWWW|ANIMATE" }, { 99, "WW|STOP_ANIMATE" }, { 127, "WWB|PLAY_TUNE" }, { 188, "BSJ|STRING2_IS" },
	{ 189, "|CLEAR_MARKS" }, { 190, "B|WAIT_FOR_MARK" }
};
const uint16 kSimon2Removed[] = { 182, 183, 185, 187 };

// Repeats the entries of kSimon1TalkieListing because this table's chain runs through kListSimon2
// to kListSimon1 and does not pass the Simon 1 talkie table.
const OpcodeListing kSimon2TalkieListing[] = {
	{ 67, "BTw|SET_LONG_TEXT" }, { 162, "BBTW|PRINT_STR" }
};

// 182, 183 and 187 are in kSimon2Removed, yet they are listed here, since a table's own entries
// are looked at before the search goes down to its base.
const OpcodeListing kFeebleListing[] = {
	{ 37, "B|JUMP_OUT" }, { 122, "|ORACLE_TEXT_DOWN" }, { 123, "|ORACLE_TEXT_UP" }, { 124, "WJ|IF_TIME" },
	{ 131, "|SET_TIME" }, { 134, "|LIST_SAVED_GAMES" }, { 135, "|SWITCH_CD" }, { 161, "BWWW|SETUP_TEXT" },
	{ 171, "W|HYPERLINK_ON" }, { 172, "|HYPERLINK_OFF" }, { 173, "|CHECK_PATHS" }, { 182, "T|LOAD_VIDEO" },
	{ 183, "|PLAY_VIDEO" }, { 187, "|CENTRE_SCROLL" }, { 191, "|RESET_PV_COUNT" }, { 192, "BBBB|SET_PATH_VALUES" },
	{ 193, "|STOP_CLOCK" }, { 194, "|RESTART_CLOCK" }, { 195, "BBBB|SET_COLOR" }, { 196, "B|B3_SET" },
	{ 197, "B|B3_CLEAR" }, { 198, "B|B3_ZERO" }, { 199, "B|B3_NOT_ZERO" }
};
const uint16 kFeebleRemoved[] = { 127 };

// Many entries only widen operands that are V or B further down the chain. IS_EQ, for example,
// goes from VWJ, three bytes with a plain V, to WWJ, four bytes, so the reader would lose its
// place without them.
const OpcodeListing kPuzzlePackListing[] = {
	{ 11, "WJ|IS_ZERO" }, { 12, "WJ|ISNOT_ZERO" }, { 13, "WWJ|IS_EQ" }, { 14, "WWJ|IS_NEQ" }, { 15, "WWJ|IS_LE" },
	{ 16, "WWJ|IS_GE" }, { 17, "WWJ|IS_EQF" }, { 18, "WWJ|IS_NEQF" }, { 19, "WWJ|IS_LEF" }, { 20, "WWJ|IS_GEF" },
	{ 30, "I|MINIMIZE_WINDOW" }, { 32, "I|RESTORE_OOOPS_POSITION" }, { 36, "WW|MOVE" }, { 37, "B|CHECK_TILES" },
	{ 38, "IB|LOAD_MOUSE_IMAGE" }, { 41, "W|ZERO" }, { 42, "WW|SET" }, { 43, "WW|ADD" }, { 44, "WW|SUB" },
	{ 45, "WW|ADDF" }, { 46, "WW|SUBF" }, { 47, "WW|MUL" }, { 48, "WW|DIV" }, { 49, "WW|MULF" }, { 50, "WW|DIVF" },
	{ 51, "WW|MOD" }, { 52, "WW|MODF" }, { 53, "WW|RANDOM" }, { 62, "W|SHOW_INT" }, { 66, "BTWW|SET_SHORT_TEXT" },
	{ 105, "B|LOAD_HIGH_SCORES" }, { 106, "BB|CHECK_HIGH_SCORES" }, { 153, "W|SET_BIT" }, { 154, "W|CLEAR_BIT" },
	{ 155, "WJ|IS_BIT_CLEAR" }, { 156, "WJ|IS_BIT_SET" }, { 173, "|SAVE_OOPS_POSITION" }, { 187, "|RESET_GAME_TIME" }
};
const uint16 kPuzzlePackRemoved[] = { 196, 197, 198, 199 };

// These values index kListingTables, so the order here and the order of its rows must change
// together.
enum ListingId { kListElvira1, kListElvira2, kListWaxworks, kListSimon1, kListSimon1Talkie, kListSimon2, kListSimon2Talkie, kListFeeble, kListPuzzlePack };

// Each table is its own entries over its base with the removed slots taken out.
const ListingTable kListingTables[] = {
	{ kNoBase, kElvira1Listing, ARRAYSIZE(kElvira1Listing), nullptr, 0, 300 },
	{ kNoBase, kElvira2Listing, ARRAYSIZE(kElvira2Listing), nullptr, 0, 256 },
	{ kListElvira2, kWaxworksListing, ARRAYSIZE(kWaxworksListing), kWaxworksRemoved, ARRAYSIZE(kWaxworksRemoved), 256 },
	{ kListWaxworks, kSimon1Listing, ARRAYSIZE(kSimon1Listing), kSimon1Removed, ARRAYSIZE(kSimon1Removed), 256 },
	{ kListSimon1, kSimon1TalkieListing, ARRAYSIZE(kSimon1TalkieListing), nullptr, 0, 256 },
	{ kListSimon1, kSimon2Listing, ARRAYSIZE(kSimon2Listing), kSimon2Removed, ARRAYSIZE(kSimon2Removed), 256 },
	{ kListSimon2, kSimon2TalkieListing, ARRAYSIZE(kSimon2TalkieListing), nullptr, 0, 256 },
	{ kListSimon2Talkie, kFeebleListing, ARRAYSIZE(kFeebleListing), kFeebleRemoved, ARRAYSIZE(kFeebleRemoved), 256 },
	{ kListFeeble, kPuzzlePackListing, ARRAYSIZE(kPuzzlePackListing), kPuzzlePackRemoved, ARRAYSIZE(kPuzzlePackRemoved), 256 },
};

// Searches from the given release down to its root. In each table the order is entries, then
// removed slots, then base: an entry hides whatever lies below, and a removed slot ends the search
// with nullptr. Opcode 127 for kListFeeble is found in kFeebleRemoved, so the PLAY_TUNE of
// kSimon2Listing is never reached.
const char *findListing(int table, uint opcode) {
	while (table != kNoBase) {
		const ListingTable &t = kListingTables[table];
		if (opcode >= t.slots)
			return nullptr;
		for (uint i = 0; i < t.entryCount; i++) {
			if (t.entries[i].opcode == opcode)
				return t.entries[i].text;
		}
		for (uint i = 0; i < t.removedCount; i++) {
			if (t.removed[i] == opcode)
				return nullptr;
		}
		// This ends because each row's base is a row before it or kNoBase; a base pointing forward
		// could make the loop go round forever.
		table = t.base;
	}
	return nullptr;
}

// The script marks that end a line's code.
const uint kElvira1EndOfCode = 10000, kEndOfCode = 255;
// A byte operand of 255 says the next byte is a variable number.
const byte kVariableByte = 255;
// Tested before any string lookup, since as a number it would otherwise fall among the local
// string ids from 0x8000 up.
const uint16 kNullString = 0xFFFF;

// Word operands in this range name variables.
struct VariableRange {
	uint first, count;
};
// A word w in the range means variable w - first: 30005 is variable 5, and 30511 is the last one.
// The Puzzle Pack range, 60000 to 62047, lies above the largest int16, so words must be compared
// unsigned.
const VariableRange kVariableWords = { 30000, 512 }, kPuzzlePackVariableWords = { 60000, 2048 };

// The special item numbers of the I operand.
struct ItemName {
	int16 value;
	const char *name;
};
const ItemName kItemNames[] = {
	{ -1, "SUBJECT_ITEM" }, { -3, "OBJECT_ITEM" }, { -5, "ME_ITEM" }, { -7, "ACTOR_ITEM" }, { -9, "ITEM_A_PARENT" }
};

// Reads from the code with its end in sight.
struct CodeReader {
	// p is the next byte to read and end is one past the last that may be read.
	const byte *p, *end;
	// Set by the first read past the end and not cleared by later reads, so a caller can read a
	// whole operand and check once afterwards.
	bool cut;
	bool ok() const { return !cut; }
	byte byteAt() {
		if (p >= end) {
			cut = true;
			// The zero only stands in for the absent byte; p stays at end, so further reads are
			// harmless and give zero too.
			return 0;
		}
		return *p++;
	}
	int16 word() {
		// The high byte is read in a statement of its own because C++ does not fix the order in
		// which the two sides of | are evaluated. The bytes FF FD give -3, which kItemNames shows
		// as OBJECT_ITEM.
		const uint hi = byteAt();
		return (int16)(hi << 8 | byteAt());
	}
};

} // End of anonymous namespace

int AGOSEngine::scriptListingTable() const {
	const bool talkie = (getFeatures() & kFeatureTalkie) != 0;
	switch (getGameType()) {
	case kGameTypePuzzlePack:
		return kListPuzzlePack;
	case kGameTypeFeeble:
		return kListFeeble;
	case kGameTypeSimon2:
		return talkie ? kListSimon2Talkie : kListSimon2;
	default:
		break;
	}
	// The types with a choice of their own have returned by now. For the rest the talkie flag
	// decides before the type is looked at, so this test must stay between the two switches.
	if (talkie)
		return kListSimon1Talkie;
	switch (getGameType()) {
	case kGameTypeSimon1:
		return kListSimon1;
	case kGameTypeWaxworks:
		return kListWaxworks;
	case kGameTypeElvira2:
		return kListElvira2;
	default:
		return kListElvira1;
	}
}

// Ids below 0x8000 index the global table; the others are looked for in the loaded local range,
// whose upper limit is exclusive. With _localStringMin at 0x8100, id 0x8102 is _localStrings[2].
// The result is nullptr for a global id past the count, or for a local one outside the range when
// loadTexts is false.
const byte *AGOSEngine::listedStringText(uint16 id, bool loadTexts) {
	if (id < 0x8000)
		return id < _stringCount ? _stringTable[id] : nullptr;
	if (_localStrings && id >= _localStringMin && id < _localStringMax)
		return _localStrings[id - _localStringMin];
	return loadTexts ? localStringText(id) : nullptr;
}

// Prints one instruction and returns the position of the next, or nullptr when the listing of this
// line should stop: at the end mark, after an x instruction, at an unknown opcode or when the code
// runs out.
const byte *AGOSEngine::dumpOpcode(const byte *pos, const byte *end, bool loadTexts) {
	CodeReader code = { pos, end, false };
	const bool elvira1 = getGameType() == kGameTypeElvira1;
	const uint opcode = elvira1 ? (uint16)code.word() : code.byteAt();
	// Code that runs out right here, between instructions, stops without a warning; the warning at
	// the bottom is for operands cut short.
	if (!code.ok() || opcode == (elvira1 ? kElvira1EndOfCode : kEndOfCode))
		return nullptr;
	const char *text = findListing(scriptListingTable(), opcode);
	if (!text) {
		// A listing is no reason to stop the game.
		warning("dumpOpcode: INVALID OPCODE %d", opcode);
		// Without the letters the operand length is unknown, so the next instruction cannot be
		// found and the line is given up.
		return nullptr;
	}
	const char *bar = strchr(text, '|');
	printf("%s ", bar + 1);
	const VariableRange vars = getGameType() == kGameTypePuzzlePack ? kPuzzlePackVariableWords : kVariableWords;
	for (const char *letter = text; letter < bar && code.ok(); letter++) {
		switch (*letter) {
		case 'B': {
			const byte b = code.byteAt();
			// 255 is also the end mark, but only where an opcode is expected. Here the bytes 255 7
			// print as [7], while 12 prints as 12.
			if (b == kVariableByte)
				printf("[%d] ", code.byteAt());
			else
				printf("%d ", b);
			break;
		}
		case 'V': {
			const byte b = code.byteAt();
			// A V operand already names a variable, so the escape adds a level: 12 prints as [12],
			// and 255 7 as [[7]], the variable whose number is held in variable 7.
			if (b == kVariableByte)
				printf("[[%d]] ", code.byteAt());
			else
				printf("[%d] ", b);
			break;
		}
		case 'I': {
			const int16 item = code.word();
			const char *name = nullptr;
			for (const ItemName &row : kItemNames) {
				if (row.value == item)
					name = row.name;
			}
			if (name)
				printf("%s ", name);
			else
				printf("<%d> ", item);
			break;
		}
		case 'J':
			printf("-> ");
			break;
		case 'T': {
			const uint16 id = (uint16)code.word();
			if (id == kNullString) {
				printf("NULL_STRING ");
			} else {
				const byte *s = listedStringText(id, loadTexts);
				// A text that was not found prints as empty quotes, and the id after it still
				// tells which string was meant.
				printf("\"%s\"(%d) ", s ? (const char *)s : "", id);
			}
			break;
		}
		case 'W': {
			const uint16 w = (uint16)code.word();
			// w is kept unsigned for this test and turned signed only for printing, so 65535
			// outside the range shows as -1.
			if (w >= vars.first && w < vars.first + vars.count)
				printf("[%d] ", w - vars.first);
			else
				printf("%d ", (int16)w);
			break;
		}
		case 'w':
			// Unlike W, this word is never taken for a variable: 30005 prints as 30005.
			printf("%d ", code.word());
			break;
		case 'x':
			printf("\n");
			// END, DONE and OK finish the line's code, so the caller gets no next position even if
			// bytes follow.
			return nullptr;
		default:
			// Letters that take no operand bytes (the S of STRING2_IS).
			break;
		}
	}
	printf("\n");
	// The loop stops at the operand that ran out, so what has been printed may end in a value made
	// up of zero bytes.
	if (!code.ok()) {
		warning("dumpOpcode: the code of opcode %d runs past its end", opcode);
		return nullptr;
	}
	return code.p;
}

void AGOSEngine::dumpSubroutineLine(Subroutine *sub, ScriptLine *line) {
	printf("; ****\n");
	if (sub->id == 0)
		printf("; verb=%d, noun1=%d, noun2=%d\n", line->verb, line->noun1, line->noun2);
	// The limit is the end of the whole table heap, not of this line. Normally the line ends
	// earlier, at its end mark or an x instruction.
	const byte *end = _tableHeap + _tableHeapSize;
	// A nullptr from lineCode skips the loop. Passing false keeps the listing from calling
	// localStringText, so local strings outside the loaded range appear as empty quotes with their
	// id.
	for (const byte *p = lineCode(sub, line); p;)
		p = dumpOpcode(p, end, false);
}

void AGOSEngine::dumpSubroutine(Subroutine *sub) {
	printf("\n******************************************\n;Subroutine, ID=%d:\nSUB_%d:\n", sub->id, sub->id);
	// Lines form a chain: firstLine and each nextLine are resolved by lineAt against this same
	// subroutine, and its nullptr ends the walk.
	for (ScriptLine *line = lineAt(sub, sub->firstLine); line; line = lineAt(sub, line->nextLine))
		dumpSubroutineLine(sub, line);
	printf("\nEND ******************************************\n");
}

} // End of namespace AGOS
