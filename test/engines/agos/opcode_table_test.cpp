// Each game's opcode tables: every number of its script table holds
// the handler the game names for it, or o_invalid, and every VGA slot its
// handler or none.

#include <gtest/gtest.h>

#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

using namespace AGOSFixture;

namespace {

// The filled numbers of each table with their handlers; all others are empty.
const char *const kElvira1Named =
	"0 o_at 1 o_notAt 2 oe1_present 3 oe1_notPresent 4 oe1_worn 5 oe1_notWorn 6 o_carried 7 o_notCarried "
	"8 o_isAt 9 oe1_isNotAt 10 oe1_sibling 11 oe1_notSibling 12 o_zero 13 o_notZero 14 o_eq 15 o_notEq "
	"16 o_gt 17 o_lt 18 o_eqf 19 o_notEqf 20 o_ltf 21 o_gtf 22 oe1_isIn 23 oe1_isNotIn 29 o_chance 30 "
	"oe1_isPlayer 32 o_isRoom 33 o_isObject 34 o_state 36 o_oflag 37 oe1_canPut 47 oe1_create 48 "
	"o_destroy 51 o_place 54 oe1_copyof 55 oe1_copyfo 56 o_copyff 57 oe1_whatO 59 oe1_weigh 60 oe1_setFF "
	"61 o_clear 64 o_let 65 o_add 66 o_sub 67 o_addf 68 o_subf 69 o_mul 70 o_div 71 o_mulf 72 o_divf 73 "
	"o_mod 74 o_modf 75 o_random 76 oe1_moveDirn 77 o_goto 80 o_oset 81 o_oclear 84 o_putBy 85 o_inc 86 "
	"o_dec 87 o_setState 89 o_print 90 oe1_score 91 o_message 92 o_msg 96 oe1_look 97 o_end 98 o_done "
	"105 o_process 106 oe1_doClass 112 oe1_pObj 114 oe1_pName 115 oe1_pcName 119 o_when 128 o_if1 129 "
	"o_if2 135 oe1_isCalled 136 o_is 152 o_debug 162 oe1_cFlag 164 oe1_rescan 176 oe1_setUserItem 177 "
	"oe1_getUserItem 178 oe1_clearUserItem 180 oe1_whereTo 181 oe1_doorExit 198 o_comment 201 "
	"oe1_saveGame 202 oe1_loadGame 206 o_getParent 207 o_getNext 208 o_getChildren 219 oe1_findMaster "
	"220 oe1_nextMaster 224 o_picture 225 o_loadZone 226 oe1_animate 227 oe1_stopAnimate 228 "
	"o_killAnimate 229 o_defWindow 230 o_window 231 o_cls 232 o_closeWindow 233 oe1_menu 235 o_addBox "
	"236 o_delBox 237 o_enableBox 238 o_disableBox 239 o_moveBox 242 o_doIcons 243 o_isClass 249 "
	"o_setClass 250 o_unsetClass 251 oe1_bitClear 252 oe1_bitSet 253 oe1_bitTest 255 o_waitSync 256 "
	"o_sync 257 o_defObj 258 oe1_enableInput 259 oe1_setTime 260 oe1_ifTime 261 o_here 262 "
	"o_doClassIcons 263 oe1_playTune 266 o_setAdjNoun 267 oe1_zoneDisk 268 oe1_saveUserGame 269 "
	"oe1_loadUserGame 270 oe1_printStats 271 oe1_stopTune 272 oe1_printPlayerDamage 273 "
	"oe1_printMonsterDamage 274 oe1_pauseGame 275 o_copysf 276 o_restoreIcons 277 oe1_printPlayerHit 278 "
	"oe1_printMonsterHit 279 o_freezeZones 280 o_placeNoIcons 281 o_clearTimers 282 o_setDollar 283 "
	"o_isBox ";

// Each list is one string built from adjacent literals, so the space that ends each piece is
// needed: without it "oe1_notSibling" and the "11" that follows would run together into one name.
// Two numbers may share a handler, as 145 and 147 do with oe2_setDoorClosed and 168 and 170 with
// oe2_setExitClosed. The highest number, 183, is one below the count of 184 that the test gives
// for this game.
const char *const kElvira2Named =
	"1 o_at 2 o_notAt 5 o_carried 6 o_notCarried 7 o_isAt 8 oe1_isNotAt 9 oe1_sibling 10 oe1_notSibling "
	"11 o_zero 12 o_notZero 13 o_eq 14 o_notEq 15 o_gt 16 o_lt 17 o_eqf 18 o_notEqf 19 o_ltf 20 o_gtf 21 "
	"oe1_isIn 22 oe1_isNotIn 23 o_chance 24 oe1_isPlayer 25 o_isRoom 26 o_isObject 27 o_state 28 o_oflag "
	"29 oe1_canPut 31 o_destroy 33 o_place 34 oe1_copyof 35 oe1_copyfo 36 o_copyff 37 oe1_whatO 39 "
	"oe1_weigh 41 o_clear 42 o_let 43 o_add 44 o_sub 45 o_addf 46 o_subf 47 o_mul 48 o_div 49 o_mulf 50 "
	"o_divf 51 o_mod 52 o_modf 53 o_random 54 oe2_moveDirn 55 o_goto 56 o_oset 57 o_oclear 58 o_putBy 59 "
	"o_inc 60 o_dec 61 o_setState 62 o_print 63 o_message 64 o_msg 68 o_end 69 o_done 71 o_process 72 "
	"oe2_doClass 73 oe2_pObj 74 oe1_pName 75 oe1_pcName 76 o_when 77 o_if1 78 o_if2 79 oe1_isCalled 80 "
	"o_is 82 o_debug 83 oe1_rescan 87 o_comment 89 oe1_loadGame 90 o_getParent 91 o_getNext 92 "
	"o_getChildren 94 oe1_findMaster 95 oe1_nextMaster 96 o_picture 97 o_loadZone 98 oe1_animate 99 "
	"oe1_stopAnimate 100 o_killAnimate 101 o_defWindow 102 o_window 103 o_cls 104 o_closeWindow 107 "
	"o_addBox 108 o_delBox 109 o_enableBox 110 o_disableBox 111 o_moveBox 113 oe2_drawItem 114 o_doIcons "
	"115 o_isClass 116 o_setClass 117 o_unsetClass 119 o_waitSync 120 o_sync 121 o_defObj 123 oe1_setTime "
	"124 oe1_ifTime 125 o_here 126 o_doClassIcons 127 o_playTune 130 o_setAdjNoun 132 o_saveUserGame 133 "
	"o_loadUserGame 135 oe2_pauseGame 136 o_copysf 137 o_restoreIcons 138 o_freezeZones 139 "
	"o_placeNoIcons 140 o_clearTimers 141 o_setDollar 142 o_isBox 143 oe2_doTable 144 oe2_setDoorOpen 145 "
	"oe2_setDoorClosed 146 oe2_setDoorLocked 147 oe2_setDoorClosed 148 oe2_ifDoorOpen 149 "
	"oe2_ifDoorClosed 150 oe2_ifDoorLocked 151 oe2_storeItem 152 oe2_getItem 153 oe2_bSet 154 oe2_bClear "
	"155 oe2_bZero 156 oe2_bNotZero 157 oe2_getOValue 158 oe2_setOValue 160 oe2_ink 161 oe2_printStats "
	"165 oe2_setSuperRoom 166 oe2_getSuperRoom 167 oe2_setExitOpen 168 oe2_setExitClosed 169 "
	"oe2_setExitLocked 170 oe2_setExitClosed 171 oe2_ifExitOpen 172 oe2_ifExitClosed 173 oe2_ifExitLocked "
	"174 oe2_unk174 175 oe2_getDollar2 176 oe2_setSRExit 177 oe2_unk177 178 oe2_unk178 179 oe2_isAdjNoun "
	"180 oe2_b2Set 181 oe2_b2Clear 182 oe2_b2Zero 183 oe2_b2NotZero ";;

// Against the Elvira 2 list, 72 to 75 and most of 161 to 178 are left out here, so the test
// expects o_invalid at those numbers. Shared numbers can change handler too: 55 is oww_goto
// instead of o_goto, and 79 is o_isCalled instead of oe1_isCalled. The added box and zone handlers
// run from 184 to 190, which gives a count of 191.
const char *const kWaxworksNamed =
	"1 o_at 2 o_notAt 5 o_carried 6 o_notCarried 7 o_isAt 8 oe1_isNotAt 9 oe1_sibling 10 oe1_notSibling "
	"11 o_zero 12 o_notZero 13 o_eq 14 o_notEq 15 o_gt 16 o_lt 17 o_eqf 18 o_notEqf 19 o_ltf 20 o_gtf 21 "
	"oe1_isIn 22 oe1_isNotIn 23 o_chance 24 oe1_isPlayer 25 o_isRoom 26 o_isObject 27 o_state 28 o_oflag "
	"29 oe1_canPut 31 o_destroy 33 o_place 34 oe1_copyof 35 oe1_copyfo 36 o_copyff 37 oe1_whatO 39 "
	"oe1_weigh 41 o_clear 42 o_let 43 o_add 44 o_sub 45 o_addf 46 o_subf 47 o_mul 48 o_div 49 o_mulf 50 "
	"o_divf 51 o_mod 52 o_modf 53 o_random 54 oe2_moveDirn 55 oww_goto 56 o_oset 57 o_oclear 58 o_putBy "
	"59 o_inc 60 o_dec 61 o_setState 62 o_print 63 o_message 64 o_msg 65 oww_addTextBox 66 "
	"oww_setShortText 67 oww_setLongText 68 o_end 69 o_done 71 o_process 76 o_when 77 o_if1 78 o_if2 79 "
	"o_isCalled 80 o_is 82 o_debug 83 oe1_rescan 85 oww_whereTo 87 o_comment 89 oe1_loadGame 90 "
	"o_getParent 91 o_getNext 92 o_getChildren 94 oe1_findMaster 95 oe1_nextMaster 96 o_picture 97 "
	"o_loadZone 98 oe1_animate 99 oe1_stopAnimate 100 o_killAnimate 101 o_defWindow 102 o_window 103 "
	"o_cls 104 o_closeWindow 105 oww_menu 106 oww_textMenu 107 o_addBox 108 o_delBox 109 o_enableBox 110 "
	"o_disableBox 111 o_moveBox 114 o_doIcons 115 o_isClass 116 o_setClass 117 o_unsetClass 119 "
	"o_waitSync 120 o_sync 121 o_defObj 125 o_here 126 o_doClassIcons 127 o_playTune 130 o_setAdjNoun 132 "
	"o_saveUserGame 133 o_loadUserGame 135 oww_pauseGame 136 o_copysf 137 o_restoreIcons 138 "
	"o_freezeZones 139 o_placeNoIcons 140 o_clearTimers 141 o_setDollar 142 o_isBox 143 oe2_doTable 144 "
	"oe2_setDoorOpen 145 oe2_setDoorClosed 146 oe2_setDoorLocked 147 oe2_setDoorClosed 148 oe2_ifDoorOpen "
	"149 oe2_ifDoorClosed 150 oe2_ifDoorLocked 151 oe2_storeItem 152 oe2_getItem 153 oe2_bSet 154 "
	"oe2_bClear 155 oe2_bZero 156 oe2_bNotZero 157 oe2_getOValue 158 oe2_setOValue 160 oe2_ink 175 "
	"oe2_getDollar2 179 oe2_isAdjNoun 180 oe2_b2Set 181 oe2_b2Clear 182 oe2_b2Zero 183 oe2_b2NotZero 184 "
	"oww_boxMessage 185 oww_boxMsg 186 oww_boxLongText 187 oww_printBox 188 oww_boxPObj 189 oww_lockZones "
	"190 oww_unlockZones ";;

// Serves both the plain and the talkie row of the first Simon game. Some handlers sit at other
// numbers than in Waxworks, so a list can't be carried over by name: oe2_getDollar2 moves from 175
// to 164, the oe2_b2 group from 180 to 183 down to 166 to 169, and oww_lockZones from 189 to 175.
const char *const kSimon1Named =
	"1 o_at 2 o_notAt 5 o_carried 6 o_notCarried 7 o_isAt 11 o_zero 12 o_notZero 13 o_eq 14 o_notEq 15 "
	"o_gt 16 o_lt 17 o_eqf 18 o_notEqf 19 o_ltf 20 o_gtf 23 o_chance 25 o_isRoom 26 o_isObject 27 o_state "
	"28 o_oflag 31 o_destroy 33 o_place 36 o_copyff 41 o_clear 42 o_let 43 o_add 44 o_sub 45 o_addf 46 "
	"o_subf 47 o_mul 48 o_div 49 o_mulf 50 o_divf 51 o_mod 52 o_modf 53 o_random 55 o_goto 56 o_oset 57 "
	"o_oclear 58 o_putBy 59 o_inc 60 o_dec 61 o_setState 62 o_print 63 o_message 64 o_msg 65 "
	"oww_addTextBox 66 oww_setShortText 67 oww_setLongText 68 o_end 69 o_done 70 oww_printLongText 71 "
	"o_process 76 o_when 77 o_if1 78 o_if2 79 o_isCalled 80 o_is 82 o_debug 83 oe1_rescan 87 o_comment 88 "
	"o_haltAnimation 89 o_restartAnimation 90 o_getParent 91 o_getNext 92 o_getChildren 96 o_picture 97 "
	"o_loadZone 98 os1_animate 99 oe1_stopAnimate 100 o_killAnimate 101 o_defWindow 102 o_window 103 "
	"o_cls 104 o_closeWindow 107 o_addBox 108 o_delBox 109 o_enableBox 110 o_disableBox 111 o_moveBox 114 "
	"o_doIcons 115 o_isClass 116 o_setClass 117 o_unsetClass 119 o_waitSync 120 o_sync 121 o_defObj 125 "
	"o_here 126 o_doClassIcons 127 o_playTune 130 o_setAdjNoun 132 o_saveUserGame 133 o_loadUserGame 135 "
	"os1_pauseGame 136 o_copysf 137 o_restoreIcons 138 o_freezeZones 139 o_placeNoIcons 140 o_clearTimers "
	"141 o_setDollar 142 o_isBox 143 oe2_doTable 151 oe2_storeItem 152 oe2_getItem 153 oe2_bSet 154 "
	"oe2_bClear 155 oe2_bZero 156 oe2_bNotZero 157 oe2_getOValue 158 oe2_setOValue 160 oe2_ink 161 "
	"os1_screenTextBox 162 os1_screenTextMsg 163 os1_playEffect 164 oe2_getDollar2 165 oe2_isAdjNoun 166 "
	"oe2_b2Set 167 oe2_b2Clear 168 oe2_b2Zero 169 oe2_b2NotZero 175 oww_lockZones 176 oww_unlockZones 177 "
	"os1_screenTextPObj 178 os1_getPathPosn 179 os1_scnTxtLongText 180 os1_mouseOn 181 os1_mouseOff 182 "
	"os1_loadBeard 183 os1_unloadBeard 184 os1_unloadZone 185 os1_loadStrings 186 os1_unfreezeZones 187 "
	"os1_specialFade ";;

// Differs from the first Simon list in a few handlers, such as 83, 98, 99 and 127, which take
// their os2 forms, and in its tail: 182, 183, 185 and 187 are left out and 188 to 190 are added.
// The count is therefore 191 where the first game has 188.
const char *const kSimon2Named =
	"1 o_at 2 o_notAt 5 o_carried 6 o_notCarried 7 o_isAt 11 o_zero 12 o_notZero 13 o_eq 14 o_notEq 15 "
	"o_gt 16 o_lt 17 o_eqf 18 o_notEqf 19 o_ltf 20 o_gtf 23 o_chance 25 o_isRoom 26 o_isObject 27 o_state "
	"28 o_oflag 31 o_destroy 33 o_place 36 o_copyff 41 o_clear 42 o_let 43 o_add 44 o_sub 45 o_addf 46 "
	"o_subf 47 o_mul 48 o_div 49 o_mulf 50 o_divf 51 o_mod 52 o_modf 53 o_random 55 o_goto 56 o_oset 57 "
	"o_oclear 58 o_putBy 59 o_inc 60 o_dec 61 o_setState 62 o_print 63 o_message 64 o_msg 65 "
	"oww_addTextBox 66 oww_setShortText 67 oww_setLongText 68 o_end 69 o_done 70 os2_printLongText 71 "
	"o_process 76 o_when 77 o_if1 78 o_if2 79 o_isCalled 80 o_is 82 o_debug 83 os2_rescan 87 o_comment 88 "
	"o_haltAnimation 89 o_restartAnimation 90 o_getParent 91 o_getNext 92 o_getChildren 96 o_picture 97 "
	"o_loadZone 98 os2_animate 99 os2_stopAnimate 100 o_killAnimate 101 o_defWindow 102 o_window 103 "
	"o_cls 104 o_closeWindow 107 o_addBox 108 o_delBox 109 o_enableBox 110 o_disableBox 111 o_moveBox 114 "
	"o_doIcons 115 o_isClass 116 o_setClass 117 o_unsetClass 119 o_waitSync 120 o_sync 121 o_defObj 125 "
	"o_here 126 o_doClassIcons 127 os2_playTune 130 o_setAdjNoun 132 o_saveUserGame 133 o_loadUserGame "
	"135 os1_pauseGame 136 o_copysf 137 o_restoreIcons 138 o_freezeZones 139 o_placeNoIcons 140 "
	"o_clearTimers 141 o_setDollar 142 o_isBox 143 oe2_doTable 151 oe2_storeItem 152 oe2_getItem 153 "
	"oe2_bSet 154 oe2_bClear 155 oe2_bZero 156 oe2_bNotZero 157 oe2_getOValue 158 oe2_setOValue 160 "
	"oe2_ink 161 os1_screenTextBox 162 os1_screenTextMsg 163 os1_playEffect 164 oe2_getDollar2 165 "
	"oe2_isAdjNoun 166 oe2_b2Set 167 oe2_b2Clear 168 oe2_b2Zero 169 oe2_b2NotZero 175 oww_lockZones 176 "
	"oww_unlockZones 177 os2_screenTextPObj 178 os1_getPathPosn 179 os1_scnTxtLongText 180 os2_mouseOn "
	"181 os2_mouseOff 184 os1_unloadZone 186 os1_unfreezeZones 188 os2_isShortText 189 os2_clearMarks 190 "
	"os2_waitMark ";;

// Numbers 88, 89, 127 and 163, which both Simon lists fill, are absent here and so must hold
// o_invalid. Numbers 182 and 183 come back with video handlers in place of the first Simon's
// os1_loadBeard and os1_unloadBeard. The list ends with the off_b3 group at 196 to 199, hence the
// count of 200.
const char *const kFeebleNamed =
	"1 o_at 2 o_notAt 5 o_carried 6 o_notCarried 7 o_isAt 11 o_zero 12 o_notZero 13 o_eq 14 o_notEq 15 "
	"o_gt 16 o_lt 17 o_eqf 18 o_notEqf 19 o_ltf 20 o_gtf 23 off_chance 25 o_isRoom 26 o_isObject 27 "
	"o_state 28 o_oflag 31 o_destroy 33 o_place 36 o_copyff 37 off_jumpOut 41 o_clear 42 o_let 43 o_add "
	"44 o_sub 45 o_addf 46 o_subf 47 o_mul 48 o_div 49 o_mulf 50 o_divf 51 o_mod 52 o_modf 53 o_random 55 "
	"o_goto 56 o_oset 57 o_oclear 58 o_putBy 59 o_inc 60 o_dec 61 o_setState 62 o_print 63 o_message 64 "
	"o_msg 65 off_addTextBox 66 oww_setShortText 67 oww_setLongText 68 o_end 69 o_done 70 "
	"off_printLongText 71 o_process 76 o_when 77 o_if1 78 o_if2 79 o_isCalled 80 o_is 82 o_debug 83 "
	"os2_rescan 87 o_comment 90 o_getParent 91 o_getNext 92 o_getChildren 96 o_picture 97 o_loadZone 98 "
	"os2_animate 99 os2_stopAnimate 100 o_killAnimate 101 o_defWindow 102 o_window 103 o_cls 104 "
	"o_closeWindow 107 off_addBox 108 o_delBox 109 o_enableBox 110 o_disableBox 111 o_moveBox 114 "
	"o_doIcons 115 o_isClass 116 o_setClass 117 o_unsetClass 119 o_waitSync 120 o_sync 121 o_defObj 122 "
	"off_oracleTextDown 123 off_oracleTextUp 124 off_ifTime 125 o_here 126 o_doClassIcons 130 "
	"o_setAdjNoun 131 off_setTime 132 off_saveUserGame 133 off_loadUserGame 134 off_listSaveGames 135 "
	"off_checkCD 136 o_copysf 137 o_restoreIcons 138 o_freezeZones 139 o_placeNoIcons 140 o_clearTimers "
	"141 o_setDollar 142 o_isBox 143 oe2_doTable 151 oe2_storeItem 152 oe2_getItem 153 oe2_bSet 154 "
	"oe2_bClear 155 oe2_bZero 156 oe2_bNotZero 157 oe2_getOValue 158 oe2_setOValue 160 oe2_ink 161 "
	"off_screenTextBox 162 os1_screenTextMsg 164 oe2_getDollar2 165 off_isAdjNoun 166 oe2_b2Set 167 "
	"oe2_b2Clear 168 oe2_b2Zero 169 oe2_b2NotZero 171 off_hyperLinkOn 172 off_hyperLinkOff 173 "
	"off_checkPaths 175 oww_lockZones 176 oww_unlockZones 177 off_screenTextPObj 178 os1_getPathPosn 179 "
	"os1_scnTxtLongText 180 off_mouseOn 181 off_mouseOff 182 off_loadVideo 183 off_playVideo 184 "
	"os1_unloadZone 186 os1_unfreezeZones 187 off_centreScroll 188 os2_isShortText 189 os2_clearMarks 190 "
	"os2_waitMark 191 off_resetPVCount 192 off_setPathValues 193 off_stopClock 194 off_restartClock 195 "
	"off_setColour 196 off_b3Set 197 off_b3Clear 198 off_b3Zero 199 off_b3NotZero ";;

// Shared by the Dimp and Swampy rows. It mixes handler families number by number, so neighbours
// need not match: 180 is os1_mouseOn while 181 is off_mouseOff. The bit handlers that Feeble has
// at 166 to 169 and 196 to 199 are not in it, nor are 135, 182 and 183, and it ends at 195.
const char *const kPuzzlePackNamed =
	"1 o_at 2 o_notAt 5 o_carried 6 o_notCarried 7 o_isAt 11 o_zero 12 o_notZero 13 o_eq 14 o_notEq 15 "
	"o_gt 16 o_lt 17 o_eqf 18 o_notEqf 19 o_ltf 20 o_gtf 23 off_chance 25 o_isRoom 26 o_isObject 27 "
	"o_state 28 o_oflag 29 opp_iconifyWindow 31 o_destroy 32 opp_restoreOopsPosition 33 o_place 36 "
	"o_copyff 38 opp_loadMouseImage 41 o_clear 42 o_let 43 o_add 44 o_sub 45 o_addf 46 o_subf 47 o_mul 48 "
	"o_div 49 o_mulf 50 o_divf 51 o_mod 52 o_modf 53 o_random 55 o_goto 56 o_oset 57 o_oclear 58 o_putBy "
	"59 o_inc 60 o_dec 61 o_setState 62 o_print 63 opp_message 64 o_msg 65 off_addTextBox 66 "
	"opp_setShortText 67 oww_setLongText 68 o_end 69 o_done 70 off_printLongText 71 o_process 76 o_when "
	"77 o_if1 78 o_if2 79 o_isCalled 80 o_is 82 o_debug 83 os2_rescan 87 o_comment 90 o_getParent 91 "
	"o_getNext 92 o_getChildren 96 o_picture 97 o_loadZone 98 os2_animate 99 os2_stopAnimate 100 "
	"o_killAnimate 101 o_defWindow 102 o_window 103 o_cls 104 o_closeWindow 105 opp_loadHiScores 106 "
	"opp_checkHiScores 107 off_addBox 108 o_delBox 109 o_enableBox 110 o_disableBox 111 o_moveBox 114 "
	"o_doIcons 115 o_isClass 116 o_setClass 117 o_unsetClass 119 o_waitSync 120 opp_sync 121 o_defObj 122 "
	"off_oracleTextDown 123 off_oracleTextUp 124 off_ifTime 125 o_here 126 o_doClassIcons 130 "
	"o_setAdjNoun 131 off_setTime 132 opp_saveUserGame 133 opp_loadUserGame 134 off_listSaveGames 136 "
	"o_copysf 137 o_restoreIcons 138 o_freezeZones 139 o_placeNoIcons 140 o_clearTimers 141 o_setDollar "
	"142 o_isBox 143 oe2_doTable 151 oe2_storeItem 152 oe2_getItem 153 oe2_bSet 154 oe2_bClear 155 "
	"oe2_bZero 156 oe2_bNotZero 157 oe2_getOValue 158 oe2_setOValue 160 oe2_ink 161 off_screenTextBox 162 "
	"os1_screenTextMsg 164 oe2_getDollar2 165 off_isAdjNoun 171 off_hyperLinkOn 172 off_hyperLinkOff 173 "
	"opp_saveOopsPosition 175 oww_lockZones 176 oww_unlockZones 177 off_screenTextPObj 178 "
	"os1_getPathPosn 179 os1_scnTxtLongText 180 os1_mouseOn 181 off_mouseOff 184 os1_unloadZone 186 "
	"os1_unfreezeZones 187 opp_resetGameTime 188 os2_isShortText 189 os2_clearMarks 190 os2_waitMark 191 "
	"opp_resetPVCount 192 opp_setPathValues 193 off_stopClock 194 opp_restartClock 195 off_setColour ";;

// Number to name, from a list as above.
std::map<unsigned, std::string> namedEntries(const char *list) {
	// Keyed by number, so the order of the pairs in a list does not matter, and a number given
	// twice would keep its later name.
	std::map<unsigned, std::string> out;
	std::istringstream in(list);
	unsigned n;
	std::string name;
	// Reads a number and a name at a time, with spaces as the only separators: "0 o_at 1 o_notAt"
	// gives 0 with o_at and 1 with o_notAt. The loop stops at the first pair that can't be read,
	// normally the end of the string. A word where a number belongs would stop it as well, and the
	// numbers after it would then be expected to hold o_invalid.
	while (in >> n >> name)
		out[n] = name;
	return out;
}

// The engine is given the address of the caller's system, so the caller has to declare that system
// before the pointer it stores the engine in. Locals are destroyed in reverse order, which takes
// the engine down first.
std::unique_ptr<AGOS::AGOSEngine> freshEngine(TestSystem &system, const AGOS::AGOSGameDescription *row) {
	// Resets the shared environment before the engine is made, so that one case in a loop does not
	// start from what the engine of the case before left behind.
	resetEngineEnvironment();
	return makeEngine(&system, row);
}

// One game of the table test: its description row, the size its table must have and the list of
// its filled numbers. In these cases the count is one more than the highest number in the list, so
// a game that gains an opcode at the end needs both changed.
struct TableCase {
	const AGOS::AGOSGameDescription *row;
	unsigned count;
	const char *named;
};

// Makes an engine for each row and compares its table with the list in both directions: a listed
// number must carry its name, and an unlisted one must be the invalid entry by name and by
// handler. A handler added to a game without a list entry therefore fails here just as a missing
// one does.
TEST(AgosOpcodeTableTest, EveryNumberHoldsItsNamedHandlerOrTheInvalidOne) {
	const TableCase cases[] = {
		{ elvira1Row(), 284, kElvira1Named },
		{ elvira2Row(), 184, kElvira2Named },
		{ waxworksRow(), 191, kWaxworksNamed },
		{ simon1Row(), 188, kSimon1Named },
		{ simon1TalkieRow(), 188, kSimon1Named },
		{ simon2Row(), 191, kSimon2Named },
		{ feebleRow(), 200, kFeebleNamed },
		{ releaseRow(AGOS::kGameIdDimp), 196, kPuzzlePackNamed },
		{ releaseRow(AGOS::kGameIdSwampy), 196, kPuzzlePackNamed },
	};
	for (const TableCase &c : cases) {
		// A failed ASSERT leaves the whole test function, not just this turn of the loop, so the
		// cases after it are not run. The EXPECT checks further down record a failure and carry
		// on.
		ASSERT_NE(nullptr, c.row);
		// Adds the game's id to the failure messages of this turn, which otherwise would show only
		// an opcode number that several games share.
		SCOPED_TRACE(c.row->desc.gameid);
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = freshEngine(system, c.row);
		ASSERT_NE(nullptr, e);
		// Has to stop the test rather than only record a failure, because the loop below indexes
		// the table up to c.count and would read past its end if the engine's table were shorter.
		ASSERT_EQ(c.count, e->opcodeCount());
		const std::map<unsigned, std::string> named = namedEntries(c.named);
		const AGOS::OpcodeEntry *table = e->opcodeTable();
		// The first number the game leaves empty (Elvira 1 fills 0).
		unsigned firstEmpty = 0;
		// Ends at the lowest number that is not in the list. Elvira 1 fills 0 to 23, so it stops
		// at 24; the other lists start at 1, so it stops at 0 at once. Each list has such a gap
		// below its count, which keeps the index inside the table.
		while (named.count(firstEmpty))
			firstEmpty++;
		// This entry is the model for the other empty numbers. Its name is checked first, since
		// comparing handlers against it would prove nothing if it were not the invalid one.
		const AGOS::OpcodeEntry &invalid = table[firstEmpty];
		EXPECT_STREQ("o_invalid", invalid.desc);
		for (unsigned n = 0; n < c.count; n++) {
			const auto it = named.find(n);
			// Making the expected side a std::string compares the text of the names and not the
			// addresses of two C strings. For Elvira 2, number 3 is not listed and must read
			// o_invalid, while number 5 must read o_carried.
			EXPECT_EQ(it == named.end() ? std::string("o_invalid") : it->second, table[n].desc) << "opcode " << n;
			if (it == named.end()) {
				// The name is only a label next to the handler, so an entry could say o_invalid
				// and still run something else. Comparing the handler itself rules that out for
				// the empty numbers; for filled ones only the name is compared.
				EXPECT_TRUE(table[n].proc == invalid.proc) << "opcode " << n;
			}
		}
	}
}

typedef AGOS::VgaOpcodeProc Proc;
// Turns a slot and a method name into the braced pair that a map entry is built from: VC(17,
// vc17_waitEnd) becomes 17 with the address of AGOSEngine's vc17_waitEnd. A name that is not a
// member of the class fails to compile, so a renamed handler shows up at build time.
#define VC(n, name) { n, &AGOS::AGOSEngine::name }

// One game of the slot test. The slots map must not be empty, because the test takes its last key
// as the highest filled slot.
struct VgaCase {
	const AGOS::AGOSGameDescription *row;
	std::map<unsigned, Proc> slots;
	// Slots that stay empty, besides every slot past the last filled one.
	std::vector<unsigned> empty;
};

// Sorts the slots of a game into named ones, which must match their handler exactly, listed empty
// ones, and those past the last named one, which must be null. What remains below 43 is only
// required to be filled. From 43 up to its last named slot, each case puts every number in either
// its map or its empty list, so nothing in that range goes unchecked.
TEST(AgosOpcodeTableTest, EveryVgaSlotHoldsItsHandlerOrNone) {
	// Base for Waxworks as well, which copies it below. Of the slots under 43 it names just 17,
	// 19, 22, 28, 32 and 37; the rest of that range is checked only for being filled, apart from 0
	// and 11, which must be empty.
	const std::map<unsigned, Proc> elvira2 = {
		VC(17, vc17_waitEnd), VC(19, vc19_chainTo), VC(22, vc22_setPalette), VC(28, vc28_playSFX),
		VC(32, vc32_saveScreen), VC(37, vc37_pokePalette), VC(43, vc43_ifBitSet), VC(44, vc44_ifBitClear),
		VC(45, vc45_setWindowPalette), VC(46, vc46_setPaletteSlot1), VC(47, vc47_setPaletteSlot2),
		VC(48, vc48_setPaletteSlot3), VC(49, vc49_setBit), VC(50, vc50_clearBit), VC(51, vc51_enableBox),
		VC(52, vc52_playEffect), VC(53, vc53_dissolveIn), VC(54, vc54_dissolveOut), VC(55, vc55_moveBox),
		VC(56, vc56_fullScreen), VC(57, vc57_blackPalette), VC(59, vc59_ifEga)
	};
	std::map<unsigned, Proc> waxworks = elvira2;
	// Adds to the copied map and leaves the entries it already has alone. The highest key rises
	// from 59 to 63, which also moves the start of the check for empty trailing slots from 60 to
	// 64.
	waxworks.insert({ VC(60, vc60_stopAnimate), VC(61, vc61_showPicture), VC(62, vc62_fastFadeOut),
		VC(63, vc63_fastFadeIn) });
	// Begins afresh instead of copying Elvira 2, because the same slot can hold another handler:
	// 17 is vc17_setPathfindItem here and vc17_waitEnd there. Slot 11 is filled here, while 19 and
	// 28 are empty.
	const std::map<unsigned, Proc> simon1 = {
		VC(11, vc11_clearPathfindArray), VC(17, vc17_setPathfindItem), VC(22, vc22_setPalette), VC(32, vc32_copyVar),
		VC(37, vc37_setSpriteOffsetY), VC(43, vc43_ifBitSet), VC(44, vc44_ifBitClear), VC(45, vc45_setSpriteX),
		VC(46, vc46_setSpriteY), VC(47, vc47_addVarF), VC(48, vc48_computeYofs), VC(49, vc49_setBit),
		VC(50, vc50_clearBit), VC(51, vc51_enableBox), VC(52, vc52_playEffect), VC(55, vc55_moveBox),
		VC(59, vc59_ifSpeech), VC(60, vc60_stopAnimate), VC(61, vc61_mask), VC(62, vc62_fastFadeOut),
		VC(63, vc63_fastFadeIn)
	};
	std::map<unsigned, Proc> simon2 = simon1;
	// Uses an assignment because the copied map already has vc59_ifSpeech in slot 59, and insert
	// would keep that old entry without a word. The speech check is found in slot 64 for this
	// game.
	simon2[59] = &AGOS::AGOSEngine::vc59_stopAnimations;
	simon2.insert({ VC(56, vc56_waitBig), VC(58, vc58_setPriorities), VC(64, vc64_ifSpeech), VC(65, vc65_slowFadeIn),
		VC(66, vc66_ifVarEqual), VC(67, vc67_ifVarLe), VC(68, vc68_ifVarGe), VC(69, vc69_playSeq),
		VC(70, vc70_joinSeq), VC(71, vc71_ifSeqWaiting), VC(72, vc72_seque), VC(73, vc73_setMark),
		VC(74, vc74_clearMark) });
	std::map<unsigned, Proc> feeble = simon2;
	// Slots 75 to 84 are all new to the map, so insert is enough. Everything up to 74 is taken
	// over from the second Simon game, and a change to that map reaches Feeble and Jumble too.
	feeble.insert({ VC(75, vc75_setscale), VC(76, vc76_setscalexoffs), VC(77, vc77_setscaleyoffs),
		VC(78, vc78_computexy), VC(79, vc79_computeposnum), VC(80, vc80_setoverlayimage), VC(81, vc81_setrandom),
		VC(82, vc82_getpathvalue), VC(83, vc83_playsoundloop), VC(84, vc84_stopsoundloop) });
	// The empty lists hold only gaps at or below the last filled slot. The first Simon game lists
	// 56 and 58, which the second one fills, and Jumble is held to the very same slots as Feeble.
	const VgaCase cases[] = {
		{ elvira2Row(), elvira2, { 0, 11, 58 } },
		{ waxworksRow(), waxworks, { 0, 11, 58 } },
		{ simon1Row(), simon1, { 0, 19, 28, 53, 54, 56, 57, 58 } },
		{ simon2Row(), simon2, { 0, 19, 28, 53, 54, 57 } },
		{ feebleRow(), feeble, { 0, 19, 28, 53, 54, 57 } },
		{ releaseRow(AGOS::kGameIdJumble), feeble, { 0, 19, 28, 53, 54, 57 } },
	};
	for (const VgaCase &c : cases) {
		ASSERT_NE(nullptr, c.row);
		SCOPED_TRACE(c.row->desc.gameid);
		// Declared ahead of the engine in each turn, so that it is still there when the engine
		// that was given its address is destroyed.
		TestSystem system;
		std::unique_ptr<AGOS::AGOSEngine> e = freshEngine(system, c.row);
		ASSERT_NE(nullptr, e);
		for (const auto &s : c.slots)
			EXPECT_TRUE(e->vgaOpcode(s.first) == s.second) << "slot " << s.first;
		for (unsigned n : c.empty)
			EXPECT_TRUE(e->vgaOpcode(n) == nullptr) << "slot " << n;
		// The map is sorted by slot, so rbegin gives the highest filled one. With Elvira 2 that is
		// 59 and the loop runs from 60 to the last slot; with Feeble it is 84 and the loop starts
		// at 85. A handler appended to a game without being named above fails here.
		for (unsigned n = c.slots.rbegin()->first + 1; n < AGOS::kVgaOpcodeSlots; n++)
			EXPECT_TRUE(e->vgaOpcode(n) == nullptr) << "slot " << n;
		// Below 43 every slot not named holds a handler of its own.
		for (unsigned n = 1; n < 43; n++) {
			// Skips the slots that the two loops before have settled. For the first Simon game
			// those are 11, 17, 22, 32 and 37 from its map and 19 and 28 from its empty list. Slot
			// 0 is left out of the range because each case lists it as empty.
			if (!c.slots.count(n) && std::find(c.empty.begin(), c.empty.end(), n) == c.empty.end()) {
				EXPECT_TRUE(e->vgaOpcode(n) != nullptr) << "slot " << n;
			}
		}
	}
}

#undef VC

} // namespace
