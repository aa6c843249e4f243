/*
 * Runs the game's objects, the compacts, one step per cycle. engine() walks the current logic
 * list, and the logic type of an object picks its handler: walk, turn, talk, animate or wait. A
 * handler that is done sets L_SCRIPT and calls script(), which interprets the object's script
 * until a script function returns false; that function has usually set the next logic type.
 * _compact is the object being served, and the script variables and the value stack are shared by
 * all scripts, so code that switches _compact has to put it back.
 */
#include "engines/sky/logic.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sky/autoroute.h"
#include "engines/sky/compact.h"
#include "engines/sky/control.h"
#include "engines/sky/debug.h"
#include "engines/sky/disk.h"
#include "engines/sky/grid.h"
#include "engines/sky/mouse.h"
#include "engines/sky/music/musicbase.h"
#include "engines/sky/screen.h"
#include "engines/sky/sound.h"
#include "engines/sky/text.h"
#include "engines/sky/sky.h"

#include <stdio.h>
#include <string.h>

#include <initializer_list>

namespace Sky {

// Static, so that other components read and write the same variables without a Logic object.
// replaceVariables swaps the whole table at once.
uint32 Logic::_scriptVariables[kScriptVariableCount];

namespace {

// Ids on a logic list: 0 ends it, kListContinues followed by an id goes on
// in that list.
const uint16 kListContinues = 0xFFFF;
// Entries one logic pass may walk, and level changes one compact's script
// may make in one cycle: lists that lead round in a circle, or scripts that
// keep changing level, end the pass instead of hanging it.
const uint32 kListEntriesPerCycle = 20000;
const uint32 kLevelChangesPerCycle = 1000;
// A logic step that ends its animation or turn goes straight on with the
// compact's script, which may start another such step at once. Scripts
// that do so over and over wait for the next cycle beyond this depth
// instead of running the stack out.
const uint32 kScriptNestingPerCycle = 64;

// These stand where an animation entry has its x, as does the 0 that ends a list, so no entry can
// place an object at x 0, 0xFFFE or 0xFFFF.
const uint16 kSyncEntry = 0xFFFF;
const uint16 kEffectEntry = 0xFFFE;
// The megaSet field of a compact is a byte offset into its mega sets: set 2 is 288. speak()
// divides by the same 144 to get the set's number back.
const uint16 kMegaSetStride = 144;
// A full frame number has the sprite's item number above its low six bits. A number below 64
// therefore names no item and is taken as relative to the compact's offset.
const uint16 kFirstTableFrame = 64;

// Start values: the variables a new game does not start at 0, and the
// script references, which differ in the early floppy release 288.
struct VariableStart {
	// The number of the variable itself, not the byte offset that scripts use.
	uint16 variable;
	uint32 value;
	uint32 value288;
};

const VariableStart kVariableStarts[] = {
	{ 2, 141, 141 },     // logic_list_no
	{ 109, 62, 62 },     // lamb_greet
	{ 145, 1, 1 },       // joey_section
	{ 146, 2, 2 },       // lamb_section
	{ 450, 8371, 8371 }, // s15_floor
	{ 693, 3, 3 },       // sc70_iris_flag
	{ 806, 16731, 16731 }, // sc36_next_dealer
	{ 808, 2, 2 },       // sc37_door_flag
	{ 640, 1, 1 },       // guardian_there
	{ 678, 1, 1 },       // door_67_68_flag
	{ 704, 1, 1 },       // door_73_75_flag
	{ 709, 1, 1 },       // sc76_cabinet1_flag
	{ 710, 1, 1 },       // sc76_cabinet2_flag
	{ 711, 1, 1 },       // sc76_cabinet3_flag
	{ 719, 1, 1 },       // door_77_78_flag
	{ 720, 1, 1 },       // sc80_exit_flag
	{ 793, 1, 1 },       // sc31_lift_flag
	{ 797, 1, 1 },       // sc32_lift_flag
	{ 798, 1, 1 },       // sc33_shed_door_flag
	{ 804, 1, 1 },       // band_playing
	{ 805, 1, 1 },       // colston_at_table
	{ 807, 1, 1 },       // sc36_door_flag
	{ 817, 1, 1 },       // sc40_locker_1_flag
	{ 818, 1, 1 },       // sc40_locker_2_flag
	{ 819, 1, 1 },       // sc40_locker_3_flag
	{ 820, 1, 1 },       // sc40_locker_4_flag
	{ 821, 1, 1 },       // sc40_locker_5_flag
	{ 352, 0x10A9, 0x10A9 },  // jobsworth_speech
	{ 353, 0x10A2, 0x10A2 },  // jobs_alert
	{ 354, 0x10A1, 0x10A1 },  // jobs_alarmed_ref
	{ 355, 0x10AB, 0x10AB },  // safe_joey_recycle
	{ 356, 0x23, 0x23 },  // safe_joey_sss
	{ 357, 0x1056, 0x1056 },  // safe_joey_mission
	{ 358, 0x1057, 0x1057 },  // safe_trans_mission
	{ 359, 0x1073, 0x1073 },  // safe_slot_mission
	{ 360, 0x1075, 0x1075 },  // safe_corner_mission
	{ 361, 0x2C, 0x2C },  // safe_joey_logic
	{ 362, 0x2109, 0x2109 },  // safe_gordon_speech
	{ 363, 0x206C, 0x206C },  // safe_button_mission
	{ 364, 0x210D, 0x210D },  // safe_dad_speech
	{ 365, 0x210E, 0x210E },  // safe_son_speech
	{ 366, 0x210A, 0x210A },  // safe_skorl_speech
	{ 367, 0x76, 0x68 },  // safe_uchar_speech
	{ 368, 0x210C, 0x210C },  // safe_wreck_speech
	{ 369, 0x2105, 0x2105 },  // safe_anita_speech
	{ 370, 0x2106, 0x2106 },  // safe_lamb_speech
	{ 371, 0x2108, 0x2108 },  // safe_foreman_speech
	{ 372, 0x20E0, 0x20E0 },  // joey_42_mission
	{ 373, 0x20E1, 0x20E1 },  // joey_junction_mission
	{ 374, 0x2091, 0x2091 },  // safe_welder_mission
	{ 375, 0x2092, 0x2092 },  // safe_joey_weld
	{ 376, 0x210F, 0x210F },  // safe_radman_speech
	{ 377, 0x2F, 0x2F },  // safe_link_7_29
	{ 378, 0x30, 0x30 },  // safe_link_29_7
	{ 379, 0x31, 0x31 },  // safe_lamb_to_3
	{ 380, 0x32, 0x32 },  // safe_lamb_to_2
	{ 381, 0x3139, 0x3147 },  // safe_burke_speech
	{ 382, 0x30F2, 0x3100 },  // safe_burke_1
	{ 383, 0x30F3, 0x3101 },  // safe_burke_2
	{ 384, 0x30F4, 0x3102 },  // safe_dr_1
	{ 385, 0x313A, 0x3148 },  // safe_body_speech
	{ 386, 0x313B, 0x3149 },  // joey_bell
	{ 387, 0x313C, 0x314A },  // safe_anchor_speech
	{ 388, 0x30B7, 0x30C5 },  // safe_anchor
	{ 389, 0x30B8, 0x30C6 },  // safe_pc_mission
	{ 390, 0x30BD, 0x30CB },  // safe_hook_mission
	{ 391, 0x313D, 0x314B },  // safe_trevor_speech
	{ 392, 0x2110, 0x2110 },  // joey_fact
	{ 393, 0x313E, 0x314C },  // safe_helga_speech
	{ 394, 0x30D4, 0x30E2 },  // helga_mission
	{ 395, 0x313F, 0x314D },  // gal_bel_speech
	{ 396, 0x30FE, 0x310C },  // safe_glass_mission
	{ 397, 0x2079, 0x2079 },  // safe_lamb_fact_return
	{ 398, 0x312B, 0x3139 },  // lamb_part_2
	{ 399, 0x312C, 0x313A },  // safe_lamb_bell_return
	{ 400, 0x5D, 0x4F },  // safe_lamb_bell
	{ 401, 0x2036, 0x2036 },  // safe_cable_mission
	{ 402, 0x209A, 0x209A },  // safe_foster_tour
	{ 403, 0x209B, 0x209B },  // safe_lamb_tour
	{ 404, 0x20A6, 0x20A6 },  // safe_foreman_logic
	{ 405, 0x2077, 0x2077 },  // safe_lamb_leave
	{ 406, 0x312A, 0x3138 },  // safe_lamb_3
	{ 407, 0x2078, 0x2078 },  // safe_lamb_2
	{ 408, 0x5B, 0x4D },  // into_linc
	{ 409, 0x0, 0x0 },  // out_10
	{ 410, 0x0, 0x0 },  // out_74
	{ 411, 0x38, 0x38 },  // safe_link_28_31
	{ 412, 0x39, 0x39 },  // safe_link_31_28
	{ 413, 0x5C, 0x4E },  // safe_exit_linc
	{ 414, 0x3B, 0x3B },  // safe_end_game
	{ 656, 0x9, 0x9 },  // ref_std_on
	{ 657, 0x6, 0x6 },  // ref_std_exit_left_on
	{ 658, 0x5, 0x5 },  // ref_std_exit_right_on
	{ 659, 0x2, 0x2 },  // ref_advisor_188
	{ 660, 0x24, 0x24 },  // ref_shout_action
	{ 661, 0x4, 0x4 },  // ref_mega_click
	{ 662, 0x26, 0x26 },  // ref_mega_action
	{ 721, 0x4001, 0x4001 },  // ref_danielle_speech
	{ 722, 0x4018, 0x4018 },  // ref_danielle_go_home
	{ 723, 0x400D, 0x400D },  // ref_spunky_go_home
	{ 724, 0x4002, 0x4002 },  // ref_henri_speech
	{ 725, 0x4003, 0x4003 },  // ref_buzzer_speech
	{ 726, 0x401D, 0x401D },  // ref_foster_visit_dani
	{ 727, 0x4015, 0x4015 },  // ref_danielle_logic
	{ 728, 0x4004, 0x4004 },  // ref_jukebox_speech
	{ 729, 0x40, 0x40 },  // ref_vincent_speech
	{ 730, 0x41, 0x41 },  // ref_eddie_speech
	{ 731, 0x42, 0x42 },  // ref_blunt_speech
	{ 732, 0x401C, 0x401C },  // ref_dani_answer_phone
	{ 733, 0x400E, 0x400E },  // ref_spunky_see_video
	{ 734, 0x400C, 0x400C },  // ref_spunky_bark_at_foster
	{ 735, 0x4008, 0x4008 },  // ref_spunky_smells_food
	{ 736, 0x4005, 0x4005 },  // ref_barry_speech
	{ 737, 0x43, 0x43 },  // ref_colston_speech
	{ 738, 0x44, 0x44 },  // ref_gallagher_speech
	{ 739, 0x4006, 0x4006 },  // ref_babs_speech
	{ 740, 0x45, 0x45 },  // ref_chutney_speech
	{ 741, 0x412B, 0x412B },  // ref_foster_enter_court
	{ 663, 0x5001, 0x5001 },  // ref_walter_speech
	{ 664, 0x5002, 0x5002 },  // ref_joey_medic
	{ 665, 0x5007, 0x5007 },  // ref_joey_med_logic
	{ 666, 0x5009, 0x5009 },  // ref_joey_med_mission72
	{ 667, 0x512D, 0x512D },  // ref_ken_logic
	{ 668, 0x5003, 0x5003 },  // ref_ken_speech
	{ 669, 0x5133, 0x5133 },  // ref_ken_mission_hand
	{ 670, 0x5062, 0x5062 },  // ref_sc70_iris_opened
	{ 671, 0x5063, 0x5063 },  // ref_sc70_iris_closed
	{ 672, 0x5175, 0x5175 },  // ref_foster_enter_boardroom
	{ 673, 0x5004, 0x5004 },  // ref_father_speech
	{ 674, 0x4B, 0x4B },  // ref_foster_enter_new_boardroom
	{ 675, 0x46, 0x46 },  // ref_hobbins_speech
	{ 676, 0x47, 0x47 },  // ref_sc82_jobs_sss
	{ 505, 0x6009, 0x6009 },  // start_info_window
	{ 506, 0x605D, 0x605D },  // ref_slab_on
	{ 507, 0x6061, 0x6061 },  // ref_up_mouse
	{ 508, 0x6062, 0x6062 },  // ref_down_mouse
	{ 509, 0x605F, 0x605F },  // ref_left_mouse
	{ 510, 0x6060, 0x6060 },  // ref_right_mouse
	{ 511, 0x600F, 0x600F },  // ref_disconnect_foster
};

} // End of anonymous namespace

// The commands by number; 13 and 19 both end the script.
const Logic::ScriptCommand Logic::kScriptCommands[] = {
	&Logic::push_variable,   // 0
	&Logic::less_than,       // 1
	&Logic::push_number,     // 2
	&Logic::not_equal,       // 3
	&Logic::if_and,          // 4
	&Logic::skip_zero,       // 5
	&Logic::pop_var,         // 6
	&Logic::minus,           // 7
	&Logic::plus,            // 8
	&Logic::skip_always,     // 9
	&Logic::if_or,           // 10
	&Logic::call_mcode,      // 11
	&Logic::more_than,       // 12
	&Logic::script_exit,     // 13
	&Logic::switch_,         // 14
	&Logic::push_offset,     // 15
	&Logic::pop_offset,      // 16
	&Logic::is_equal,        // 17
	&Logic::skip_nz,         // 18
	&Logic::script_exit,     // 19
	&Logic::restart_script   // 20
};

// Indexed by logic type like kLogicHandlers, so the two tables must keep the same order and
// length.
const char *const Logic::kLogicTypeNames[kLogicTypeCount] = {
	"(none)", "SCRIPT", "AUTOROUTE", "AR_ANIM", "AR_TURNING", "ALT", "MOD_ANIM", "TURNING", "CURSOR",
	"TALK", "LISTEN", "STOPPED", "CHOOSE", "FRAMES", "PAUSE", "WAIT_SYNC", "SIMPLE MOD"
};

namespace {

// The handlers by logic type; null where this build has none (the
// compact then stays as it is).
const Logic::LogicHandler kLogicHandlers[kLogicTypeCount] = {
	0,                     // (none)
	&Logic::script,        // SCRIPT
	&Logic::auto_route,    // AUTOROUTE
	&Logic::ar_anim,       // AR_ANIM
	&Logic::ar_turn,       // AR_TURNING
	&Logic::alt,           // ALT
	&Logic::anim,          // MOD_ANIM
	&Logic::turn,          // TURNING
	&Logic::cursor,        // CURSOR
	&Logic::talk,          // TALK
	&Logic::listen,        // LISTEN
	&Logic::stopped,       // STOPPED
	&Logic::choose,        // CHOOSE
	&Logic::frames,        // FRAMES
	&Logic::pause,         // PAUSE
	&Logic::wait_sync,     // WAIT_SYNC
	&Logic::simple_anim    // SIMPLE MOD
};

} // End of anonymous namespace

// Builds the name and the method pointer from one word, so that they cannot drift apart. The
// position in the table is the number scripts call by; an entry put in between would shift every
// function behind it.
#define MCODE(name) { #name, &Logic::name }

// The script functions by number, as the console names them.
const Logic::McodeEntry Logic::kMcodeTable[kMcodeCount] = {
	MCODE(fn_cache_chip),         // 0
	MCODE(fn_cache_fast),
	MCODE(fn_draw_screen),
	MCODE(fn_ar),
	MCODE(fn_ar_animate),
	MCODE(fn_idle),
	MCODE(fn_interact),
	MCODE(fn_start_sub),
	MCODE(fn_they_start_sub),
	MCODE(fn_assign_base),
	MCODE(fn_disk_mouse),         // 10
	MCODE(fn_normal_mouse),
	MCODE(fn_blank_mouse),
	MCODE(fn_cross_mouse),
	MCODE(fn_cursor_right),
	MCODE(fn_cursor_left),
	MCODE(fn_cursor_down),
	MCODE(fn_open_hand),
	MCODE(fn_close_hand),
	MCODE(fn_get_to),
	MCODE(fn_set_to_stand),       // 20
	MCODE(fn_turn_to),
	MCODE(fn_arrived),
	MCODE(fn_leaving),
	MCODE(fn_set_alternate),
	MCODE(fn_alt_set_alternate),
	MCODE(fn_kill_id),
	MCODE(fn_no_human),
	MCODE(fn_add_human),
	MCODE(fn_add_buttons),
	MCODE(fn_no_buttons),         // 30
	MCODE(fn_set_stop),
	MCODE(fn_clear_stop),
	MCODE(fn_pointer_text),
	MCODE(fn_quit),
	MCODE(fn_speak_me),
	MCODE(fn_speak_me_dir),
	MCODE(fn_speak_wait),
	MCODE(fn_speak_wait_dir),
	MCODE(fn_chooser),
	MCODE(fn_highlight),          // 40
	MCODE(fn_text_kill),
	MCODE(fn_stop_mode),
	MCODE(fn_we_wait),
	MCODE(fn_send_sync),
	MCODE(fn_send_fast_sync),
	MCODE(fn_send_request),
	MCODE(fn_clear_request),
	MCODE(fn_check_request),
	MCODE(fn_start_menu),
	MCODE(fn_unhighlight),        // 50
	MCODE(fn_face_id),
	MCODE(fn_foreground),
	MCODE(fn_background),
	MCODE(fn_new_background),
	MCODE(fn_sort),
	MCODE(fn_no_sprite_engine),
	MCODE(fn_no_sprites_a6),
	MCODE(fn_reset_id),
	MCODE(fn_toggle_grid),
	MCODE(fn_pause),                        // 60
	MCODE(fn_run_anim_mod),
	MCODE(fn_simple_mod),
	MCODE(fn_run_frames),
	MCODE(fn_await_sync),
	MCODE(fn_inc_mega_set),
	MCODE(fn_dec_mega_set),
	MCODE(fn_set_mega_set),
	MCODE(fn_move_items),
	MCODE(fn_new_list),
	MCODE(fn_ask_this),           // 70
	MCODE(fn_random),
	MCODE(fn_person_here),
	MCODE(fn_toggle_mouse),
	MCODE(fn_mouse_on),
	MCODE(fn_mouse_off),
	MCODE(fn_fetch_x),
	MCODE(fn_fetch_y),
	MCODE(fn_test_list),
	MCODE(fn_fetch_place),
	MCODE(fn_custom_joey),                  // 80
	MCODE(fn_set_palette),
	MCODE(fn_text_module),
	MCODE(fn_change_name),
	MCODE(fn_mini_load),
	MCODE(fn_flush_buffers),
	MCODE(fn_flush_chip),
	MCODE(fn_save_coods),
	MCODE(fn_plot_grid),
	MCODE(fn_remove_grid),
	MCODE(fn_eyeball),            // 90
	MCODE(fn_cursor_up),
	MCODE(fn_leave_section),
	MCODE(fn_enter_section),
	MCODE(fn_restore_game),
	MCODE(fn_restart_game),
	MCODE(fn_new_swing_seq),
	MCODE(fn_wait_swing_end),
	MCODE(fn_skip_intro_code),
	MCODE(fn_blank_screen),
	MCODE(fn_print_credit),       // 100
	MCODE(fn_look_at),
	MCODE(fn_linc_text_module),
	MCODE(fn_text_kill2),
	MCODE(fn_set_font),
	MCODE(fn_start_fx),
	MCODE(fn_stop_fx),
	MCODE(fn_start_music),
	MCODE(fn_stop_music),
	MCODE(fn_fade_down),
	MCODE(fn_fade_up),            // 110
	MCODE(fn_quit_to_dos),
	MCODE(fn_pause_fx),
	MCODE(fn_un_pause_fx),
	MCODE(fn_printf)
};

#undef MCODE

// The AutoRoute is made from _grid. Members are initialised in the order of their declaration, not
// of this list, so the grid must be declared first. Section 255 stands for no section yet, which
// makes the first fn_enter_section load everything.
Logic::Logic(CompactDatabase *compacts, Disk *disk, Screen *screen, Text *text, Mouse *mouse, Sound *sound, MusicBase *music)
	: _compacts(compacts), _disk(disk), _grid(new Grid(disk, compacts)), _autoRoute(new AutoRoute(_grid, compacts)),
	  _screen(screen), _text(text), _mouse(mouse), _sound(sound), _music(music), _control(0), _stackTop(0), _compact(0), _activeSection(255), _resumeOffset(0),
	  _commandsPerRun(kCommandsPerRun), _scratchVariable(0) {
	memset(_loadedModules, 0, sizeof(_loadedModules));
	memset(_moduleSizes, 0, sizeof(_moduleSizes));
	memset(_stack, 0, sizeof(_stack));
	memset(_listedObjects, 0, sizeof(_listedObjects));
	resetScriptVariables();
}

// The route finder holds a pointer to the grid and therefore goes first.
Logic::~Logic() {
	delete _autoRoute;
	delete _grid;
	for (int i = 0; i < kModuleCount; i++)
		delete[] _loadedModules[i];
}

// Puts the variables back to the start of a new game. The data version must be known by then,
// because the script references of version 288 have other values: variable 367 starts at 0x76, or
// at 0x68 there.
void Logic::resetScriptVariables() {
	memset(_scriptVariables, 0, sizeof(_scriptVariables));
	const bool early = SkyEngine::_state.dataVersion == 288;
	for (const VariableStart &s : kVariableStarts)
		_scriptVariables[s.variable] = early ? s.value288 : s.value;
}

// One stack serves every script, nested runs included. A run that yields leaves its values on it,
// so scripts have to keep pushes and pops in balance.
void Logic::push(uint32 value) {
	if (_stackTop >= kStackSize - 1)
		error("Stack overflow");
	_stack[_stackTop++] = value;
}

uint32 Logic::pop() {
	if (_stackTop == 0)
		error("No items on Stack to pop");
	return _stack[--_stackTop];
}

// Scripts address variables by byte offset; one beyond the table reads
// and writes a scratch word instead.
uint32 &Logic::variableAt(uint32 byteOffset) {
	// Offset 8 is variable 2.
	const uint32 n = byteOffset / 4;
	if (n < kScriptVariableCount)
		return _scriptVariables[n];
	warning("Script variable offset %u lies beyond the %d variables", byteOffset, kScriptVariableCount);
	_scratchVariable = 0;
	return _scratchVariable;
}

// Looks up the object a script function is asked to work on; the id is cut to 16 bits. Callers
// must expect null, which a warning has already reported.
Compact *Logic::target(uint32 id) {
	Compact *cpt = _compacts->compactAt((uint16)id);
	if (!cpt)
		warning("Script function on compact %04X, which is not there", (uint16)id);
	return cpt;
}

// The top four bits of a script id are its module, the rest its number: 0x3121 is script 0x121 of
// module 3. A module is loaded at first use and kept until the destructor; a failed load is tried
// again next time.
bool Logic::startScript(ScriptRun &run, uint16 scriptId, uint16 offset) {
	const uint16 module = scriptId >> 12;
	if (!_loadedModules[module]) {
		_loadedModules[module] = _disk->loadFile((uint16)(kFirstModuleFile + module));
		_moduleSizes[module] = _loadedModules[module] ? _disk->lastFileSize() : 0;
		if (!_loadedModules[module]) {
			warning("Script module %d is not on the data disk", module);
			return false;
		}
	}
	run.module = _loadedModules[module];
	run.moduleWords = _moduleSizes[module] / 2;
	run.scriptId = scriptId;
	run.ended = false;
	// A module begins with a table of start positions in words, one for each script. Offset 0 lies
	// in that table and cannot be a place to resume, so it is free to mean "from the beginning";
	// another offset is used as the position itself.
	if (offset == 0) {
		const uint32 number = scriptId & 0xFFF;
		if (number >= run.moduleWords) {
			warning("Script %04X is not in its module", scriptId);
			return false;
		}
		offset = READ_LE_UINT16(run.module + number * 2);
	}
	run.pc = offset;
	return true;
}

// The operands that stand in the module; those beyond it trace as 0.
void Logic::traceCommand(const ScriptRun &run, uint16 command, uint32 operandsAt) {
	uint16 operands[2] = { 0, 0 };
	for (uint16 i = 0; i < Debug::operandCount(command); i++)
		if (operandsAt + i < run.moduleWords)
			operands[i] = READ_LE_UINT16(run.module + 2 * (operandsAt + i));
	Debug::script(command, operands);
}

// Reading beyond the module gives 0 and marks the run as ended, with one warning for a run.
// Callers get no other sign, so loops and calls that depend on the word have to look at run.ended.
uint16 Logic::fetchScriptWord(ScriptRun &run) {
	if (run.pc >= run.moduleWords) {
		if (!run.ended)
			warning("Script %04X runs out of its module at word %u", run.scriptId, run.pc);
		run.ended = true;
		return 0;
	}
	return READ_LE_UINT16(run.module + 2 * run.pc++);
}

// Distances count bytes from the word behind the operand; a byte count is
// halved toward zero.
void Logic::jump(ScriptRun &run, uint32 fromWord, int32 byteDistance) {
	// A distance of 6 leads three words on. A target in front of the module becomes a huge
	// unsigned position and ends the run at the next fetch, as does one behind the end.
	run.pc = (uint32)((int32)fromWord + byteDistance / 2);
}

// Returns 0 when the script has finished and otherwise the word position at which to go on. The
// caller has to store that position and pass it as offset next time; script() keeps it in the
// compact.
uint16 Logic::runScript(uint16 scriptId, uint16 offset) {
	debug(3, "Doing Script %x", (uint32)scriptId | (uint32)offset << 16);
	ScriptRun run;
	if (!startScript(run, scriptId, offset))
		return 0;
	for (uint32 executed = 0; executed < _commandsPerRun; executed++) {
		// Noted before the fetch, which moves pc on; the trace shows the operands before the
		// command reads them.
		const uint32 operandsAt = run.pc + 1;
		const uint16 command = fetchScriptWord(run);
		if (run.ended)
			return 0;
		if (command >= ARRAYSIZE(kScriptCommands))
			error("Unknown script command: %d", command);
		if (gDebugLevel >= Debug::kTraceLevel)
			traceCommand(run, command, operandsAt);
		// False means that the command ends this run; it has set _resumeOffset before.
		if (!(this->*kScriptCommands[command])(run))
			return _resumeOffset;
		if (run.ended)
			return 0;
	}
	// A script that loops without yielding would hang the game. It is cut off here and resumes at
	// the same command in the next cycle.
	warning("Script %04X ran %u commands without yielding; it goes on next cycle", scriptId, _commandsPerRun);
	return (uint16)run.pc;
}

bool Logic::push_variable(ScriptRun &run) {
	push(variableAt(fetchScriptWord(run)));
	return true;
}

// The right operand is on top of the stack: pushing 3, then 5 gives 3 < 5, so 1. The comparison is
// unsigned, as are the values.
bool Logic::less_than(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(b < a ? 1 : 0);
	return true;
}

bool Logic::push_number(ScriptRun &run) {
	push(fetchScriptWord(run));
	return true;
}

bool Logic::not_equal(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(a != b ? 1 : 0);
	return true;
}

bool Logic::if_and(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(a && b ? 1 : 0);
	return true;
}

// The distance is unsigned, so this command jumps forward only. The operand is read in either
// case, or pc would stand on it.
bool Logic::skip_zero(ScriptRun &run) {
	const uint16 distance = fetchScriptWord(run);
	if (pop() == 0)
		jump(run, run.pc, distance);
	return true;
}

bool Logic::pop_var(ScriptRun &run) {
	uint32 &variable = variableAt(fetchScriptWord(run));
	variable = pop();
	return true;
}

// The value pushed first is the one reduced: 7, then 2 gives 5. A result below zero wraps round.
bool Logic::minus(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(b - a);
	return true;
}

bool Logic::plus(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(a + b);
	return true;
}

bool Logic::skip_always(ScriptRun &run) {
	const uint16 distance = fetchScriptWord(run);
	jump(run, run.pc, distance);
	return true;
}

bool Logic::if_or(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(a || b ? 1 : 0);
	return true;
}

// The operands are the number of arguments and four times the function number. Arguments come off
// the stack in reverse, so the one pushed first ends up in a; those not given are 0.
bool Logic::call_mcode(ScriptRun &run) {
	const uint16 count = fetchScriptWord(run);
	const uint16 function = fetchScriptWord(run) / 4;
	if (count > 3)
		error("Assertion failed a <= 3 (%s, %d)", __FILE__, __LINE__);
	uint32 a = 0, b = 0, c = 0;
	if (count == 3)
		c = pop();
	if (count >= 2)
		b = pop();
	if (count >= 1)
		a = pop();
	// If the operands ran out of the module, the function number means nothing and must not be
	// called. runScript sees the flag and finishes.
	if (run.ended)
		return true;
	// A function may run scripts for other objects; this script has to go on with its own.
	Compact *saved = _compact;
	Debug::traceCall(function, a, b, c);
	const bool goOn = callMcodeByNumber(function, a, b, c);
	_compact = saved;
	if (goOn)
		return true;
	// Written after the call because scripts run within the function set the same member.
	_resumeOffset = (uint16)run.pc;
	return false;
}

bool Logic::more_than(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(b > a ? 1 : 0);
	return true;
}

// Position 0 tells the caller that the script is finished, and script() then drops to the level
// below.
bool Logic::script_exit(ScriptRun &run) {
	_resumeOffset = 0;
	return false;
}

// The operands are a count, that many pairs of value and distance, and a default distance. A
// distance counts from its own word and not from the one behind it: 8 in word 10 leads to word 14.
bool Logic::switch_(ScriptRun &run) {
	const uint32 value = pop();
	const uint16 count = fetchScriptWord(run);
	for (uint16 i = 0; i < count && !run.ended; i++) {
		const uint16 caseValue = fetchScriptWord(run);
		const uint32 distanceWord = run.pc;
		const uint16 distance = fetchScriptWord(run);
		if (caseValue == value) {
			jump(run, distanceWord, distance);
			return true;
		}
	}
	const uint32 defaultWord = run.pc;
	const uint16 distance = fetchScriptWord(run);
	jump(run, defaultWord, distance);
	return true;
}

// Fields are addressed by byte offset in the compact being served, and hold 16 bits.
bool Logic::push_offset(ScriptRun &run) {
	push(*_compacts->fieldPointer(_compact, fetchScriptWord(run)));
	return true;
}

// The value is cut to the field's 16 bits: 65537 is stored as 1.
bool Logic::pop_offset(ScriptRun &run) {
	uint16 *field = _compacts->fieldPointer(_compact, fetchScriptWord(run));
	*field = (uint16)pop();
	return true;
}

bool Logic::is_equal(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(a == b ? 1 : 0);
	return true;
}

// Here the distance is signed, so a negative one leads back: this is how a script can loop.
bool Logic::skip_nz(ScriptRun &run) {
	const int16 distance = (int16)fetchScriptWord(run);
	if (pop() != 0)
		jump(run, run.pc, distance);
	return true;
}

// Sets the run back to the script's first word. The command count of runScript goes on, so a
// script that restarts itself over and over is still cut off.
bool Logic::restart_script(ScriptRun &run) {
	if (!startScript(run, run.scriptId, 0)) {
		_resumeOffset = 0;
		return false;
	}
	return true;
}

// An unknown number is passed over, and the calling script goes on as if the function had returned
// true.
bool Logic::callMcodeByNumber(uint16 number, uint32 a, uint32 b, uint32 c) {
	if (number >= kMcodeCount) {
		warning("Unknown script function %d", number);
		return true;
	}
	return (this->*kMcodeTable[number].function)(a, b, c);
}

// Runs a script for another object than the current one. The low 16 bits are the script id, the
// high 16 bits the position to start from; 0x00503121 is script 0x3121 from word 0x50. The result
// is a resume position that the caller has to keep if the script is to go on later.
uint16 Logic::runScriptFor(uint32 scriptAndOffset, Compact *cpt) {
	Compact *saved = _compact;
	_compact = cpt;
	const uint16 result = runScript((uint16)scriptAndOffset, (uint16)(scriptAndOffset >> 16));
	_compact = saved;
	return result;
}

void Logic::runGetOffScript() {
	const uint32 script = _scriptVariables[GET_OFF];
	if (!script)
		return;
	// Cleared before the run, so that the script can enter a new one and the old one does not run
	// twice. The resume position is dropped: such a script gets a single run.
	_scriptVariables[GET_OFF] = 0;
	runScript((uint16)script, (uint16)(script >> 16));
}

// mode is the byte offset of the current level in the compact's level table. A level takes four
// bytes, the script id and its resume position, so adding 4 opens the next level. The stop script
// starts there, and the level below keeps its own position.
void Logic::runStopScript() {
	_compact->mode += 4;
	*_compacts->getSub(_compact, _compact->mode) = _compact->stopScript;
	*_compacts->getSub(_compact, _compact->mode + 2) = 0;
	_compact->logic = L_SCRIPT;
	script();
}

// One game cycle. Objects are served in the order of the list, so one sees what those before it
// did in the same cycle.
void Logic::engine() {
	uint16 listId = (uint16)_scriptVariables[LOGIC_LIST_NO];
	const uint16 *list = (const uint16 *)_compacts->compactAt(listId);
	uint32 listSize = _compacts->compactSize(listId);
	uint32 pos = 0;
	for (uint32 walked = 0; list; walked++) {
		if (walked >= kListEntriesPerCycle) {
			warning("Logic list %04X leads round in a circle", listId);
			break;
		}
		if (pos >= listSize)
			break;
		const uint16 id = list[pos++];
		if (id == 0)
			break;
		// The word behind the marker is the id of the list to go on with. If there is no such
		// list, the loop condition ends the pass.
		if (id == kListContinues) {
			listId = pos < listSize ? list[pos] : 0;
			list = (const uint16 *)_compacts->compactAt(listId);
			listSize = _compacts->compactSize(listId);
			pos = 0;
			continue;
		}
		// ar_anim, talk and the scripts take the id of the current object from here.
		_scriptVariables[CUR_ID] = id;
		_compact = _compacts->compactAt(id);
		if (!_compact || !(_compact->status & ST_LOGIC))
			continue;
		// The object's own cells are freed during its step, or it would stand in its own way when
		// a route is looked for.
		if (_compact->status & ST_GRID_PLOT)
			_grid->unblockObject(_compact);
		Debug::traceLogic(_compact->logic);
		if (_compact->logic < kLogicTypeCount) {
			const LogicHandler handler = kLogicHandlers[_compact->logic];
			if (handler)
				(this->*handler)();
			else if (_compact->logic != L_NONE)
				debug(1, "Logic type %s is not available", kLogicTypeNames[_compact->logic]);
		} else {
			warning("Compact %04X has the unknown logic type %d", id, _compact->logic);
		}
		// The status is read again, since the step may have moved the object, switched its
		// plotting off or removed it altogether.
		if (_compact->status & ST_GRID_PLOT)
			_grid->cellSpanOf(_compact);
		// A sync lasts until the end of the receiver's next step. Sent to an object further down
		// the list it is seen in this cycle, to one already served in the next.
		_compact->sync = 0;
	}
}

uint16 *Logic::levelWord(uint16 offset) {
	return _compacts->getSub(_compact, offset);
}

// Runs the script of the current level and goes on at once when the level changes. With mode 4,
// the end of the script drops mode to 0 and level 0 resumes where it had stopped; a function that
// opened a level has its script started. The method returns when a script yields on its own level.
void Logic::script() {
	// Callers set L_SCRIPT before they come here, so after this return the next cycle starts the
	// script again.
	if (_scriptNesting >= kScriptNestingPerCycle) {
		warning("Compact %04X went back to its script %d times in one cycle", _compacts->getId(_compact),
		        kScriptNestingPerCycle);
		return;
	}
	// Counts the depth down on every way out of the method.
	struct Nesting {
		uint32 &depth;
		explicit Nesting(uint32 &d) : depth(d) { depth++; }
		~Nesting() { depth--; }
	} nesting(_scriptNesting);
	for (uint32 changes = 0; changes < kLevelChangesPerCycle; changes++) {
		const uint16 mode = _compact->mode;
		uint16 *scriptWord = levelWord(mode);
		// Taken before the run: the script may change mode, but its resume position belongs to the
		// level it ran on.
		uint16 *offsetWord = levelWord(mode + 2);
		const uint16 result = runScript(*scriptWord, *offsetWord);
		*offsetWord = result;
		if (result == 0) {
			_compact->mode -= 4;
			continue;
		}
		if (_compact->mode == mode)
			return;
	}
	warning("Compact %04X changed its script level %d times in one cycle", _compacts->getId(_compact),
	        kLevelChangesPerCycle);
}

// A game fix: the player's route at the start of one script would be
// refused as already there; the script expects a route.
const uint16 kRouteFixCompact = 1, kRouteFixScript = 0x3121;

// Looks for the way to the target that fn_ar has set and gives the outcome to the script in
// resultWord. The script continues in the same cycle and decides what to do with it.
void Logic::auto_route() {
	uint16 result = _autoRoute->routeFor(_compact);
	if (result == AutoRoute::kAlreadyThere && _compacts->getId(_compact) == kRouteFixCompact && _compact->mode == 0 &&
	    _compact->level0Script == kRouteFixScript)
		result = AutoRoute::kRouteOk;
	_compact->resultWord = result;
	// Without a route the animation list stays as it was; otherwise it becomes the object's route
	// buffer, which ar_anim walks along.
	if (result != AutoRoute::kNoRoute) {
		_compact->animListId = _compact->routeBufferId;
		_compact->animListPos = 0;
	}
	_compact->logic = L_SCRIPT;
	script();
}

// Walks the objects of the current logic list, as engine() does.
template<class Visit> static void forEachLogicObject(CompactDatabase *compacts, Visit visit) {
	uint16 listId = (uint16)Logic::_scriptVariables[LOGIC_LIST_NO];
	const uint16 *list = (const uint16 *)compacts->compactAt(listId);
	uint32 size = compacts->compactSize(listId), pos = 0;
	for (uint32 walked = 0; list && walked < kListEntriesPerCycle && pos < size; walked++) {
		const uint16 id = list[pos++];
		if (id == 0)
			return;
		if (id == kListContinues) {
			listId = pos < size ? list[pos] : 0;
			list = (const uint16 *)compacts->compactAt(listId);
			size = compacts->compactSize(listId);
			pos = 0;
			continue;
		}
		// The visitor returns false to end the walk early.
		if (!visit(id))
			return;
	}
}

// One step along a route. On cell borders it first deals with objects in the way, requests and a
// watched variable; then it takes the next stretch of the route, turns if the direction changes,
// and moves by one entry of the walk animation.
void Logic::ar_anim() {
	// Only where both coordinates are multiples of 8. Between two cells the walk cannot be broken
	// off, so an object stops on the grid that routes are made for.
	if ((_compact->x & 7) == 0 && (_compact->y & 7) == 0) {
		// 0xFFFF leaves out the collision check for this one step, so that two objects that have
		// just dealt with each other can part. The step below sets it back to 0.
		if (_compact->blockedBy != 0xFFFF) {
			if (_compact->blockedBy) {
				Compact *blocker = _compacts->compactAt(_compact->blockedBy);
				if (blocker && overlaps(blocker)) {
					runStopScript();
					return;
				}
			}
			_compact->blockedBy = 0;
			const uint16 self = (uint16)_scriptVariables[CUR_ID];
			bool handled = false;
			forEachLogicObject(_compacts, [&](uint16 id) {
				if (id == self)
					return true;
				// Tells the scripts which object was met.
				_scriptVariables[HIT_ID] = id;
				Compact *other = _compacts->compactAt(id);
				if (!other || !(other->status & ST_COLLISION) || other->screen != _compact->screen || !overlaps(other))
					return true;
				// The other object is not walking, so waiting is of no use. It is told who it
				// blocks, and this object's script starts from its beginning, because position 0
				// is stored for the current level.
				if (other->logic != L_AR_ANIM) {
					_compact->blockedBy = 0xFFFF;
					other->blockedBy = self;
					*levelWord(_compact->mode + 2) = 0;
					_compact->logic = L_SCRIPT;
					script();
				} else {
					// Both are walking: the bump script decides who gives way. It starts at its
					// beginning and its resume position is not kept.
					runScript(_compact->bumpScript, 0);
				}
				handled = true;
				return false;
			});
			if (handled)
				return;
		}
		if (_compact->request) {
			// The request takes level 1, whatever stood there, and level 0 resumes after it.
			// Clearing the field makes the request count once.
			_compact->mode = 4;
			_compact->level1Script = _compact->request;
			_compact->level1Resume = 0;
			_compact->request = 0;
			_compact->logic = L_SCRIPT;
			script();
			return;
		}
		// watchedVar is the byte offset of a script variable, 0 for none. When the variable no
		// longer has the value noted, the script on this level starts afresh, and the rest of the
		// route is given up.
		if (_compact->watchedVar && variableAt(_compact->watchedVar) != _compact->watchedValue) {
			*levelWord(_compact->mode + 2) = 0;
			_compact->logic = L_SCRIPT;
			script();
			return;
		}
	}

	_compact->blockedBy = 0;
	// A route is a list of pairs, the pixels still to go and the direction. The first word of the
	// current pair is counted down in place, so walking uses the route buffer up.
	uint16 *route = _compacts->animListPointer(_compact);
	const uint32 routeSize = _compacts->compactSize(_compact->animListId);
	if (!route || _compact->animListPos + 2u > routeSize) {
		_compact->walkAnimIndex = 0;
		_compact->resultWord = 0;
		_compact->logic = L_SCRIPT;
		script();
		return;
	}
	// This stretch is done, so the next pair follows. A distance of 0 there is the end of the
	// route: the script goes on with resultWord 0.
	if (route[0] == 0) {
		_compact->animListPos += 2;
		if (_compact->animListPos + 2u > routeSize || route[2] == 0) {
			_compact->walkAnimIndex = 0;
			_compact->resultWord = 0;
			_compact->logic = L_SCRIPT;
			script();
			return;
		}
		route += 2;
		_compact->walkAnimIndex = 0;
	}
	const uint16 direction = route[1];
	if (_compact->dir != direction) {
		const uint16 oldDir = _compact->dir;
		// Set before the turn is shown. When ar_turn hands back to this method the direction
		// agrees, and the walk starts instead of a second turn.
		_compact->dir = direction;
		const uint16 *row = _compacts->turnTableOf(_compact, oldDir);
		// The table gives a turn animation for each pair of old and new direction; 0 means that
		// the object changes direction without one and walks in this same step.
		const uint16 sequence = row && direction <= 4 ? row[direction] : 0;
		if (sequence) {
			_compact->turnListId = sequence;
			_compact->turnListPos = 0;
			_compact->logic = L_AR_TURNING;
			ar_turn();
			return;
		}
	}
	MegaSet *set = _compacts->megaSetOf(_compact);
	static const uint16 MegaSet::*const kWalkAnims[4] = { &MegaSet::walkUpAnim, &MegaSet::walkDownAnim,
	                                                     &MegaSet::walkLeftAnim, &MegaSet::walkRightAnim };
	// kWalkAnims has four entries, for up, down, left and right, so a larger direction must not
	// index it.
	if (direction > 3) {
		warning("Route of compact %04X walks in direction %d", _compacts->getId(_compact), direction);
		return;
	}
	const uint16 animId = set->*kWalkAnims[direction];
	const uint16 *anim = (const uint16 *)_compacts->compactAt(animId);
	const uint32 animWords = _compacts->compactSize(animId);
	if (!anim) {
		warning("Walk animation %04X is missing", animId);
		return;
	}
	// walkAnimIndex counts bytes, and an entry has four words: distance, frame, and the change of
	// x and y. Index 8 is word 4, the second entry, and leaves 16 for the next step. At the end,
	// or at a distance of 0, the cycle starts over.
	uint32 at = _compact->walkAnimIndex / 2;
	if (at + 4 > animWords || anim[at] == 0)
		at = 0;
	if (at + 4 > animWords)
		return;
	_compact->walkAnimIndex = (uint16)(at * 2 + 8);
	// The distances of the walk entries must add up to the length of the stretch exactly, since
	// the stretch ends only at 0.
	route[0] = (uint16)(route[0] - anim[at]);
	_compact->frame = anim[at + 1];
	_compact->x = (uint16)(_compact->x + anim[at + 2]);
	_compact->y = (uint16)(_compact->y + anim[at + 3]);
}

// The flag field holds the id of the talker, set by fn_speak_wait. The wait ends when that object
// is no longer in L_TALK, or does not exist.
void Logic::listen() {
	Compact *talker = _compacts->compactAt(_compact->flag);
	if (talker && talker->logic == L_TALK)
		return;
	_compact->logic = L_SCRIPT;
	script();
}

// Waits while the object in the way is walking (mood 0) and still in the way. One that stands will
// not clear the path, so waiting ends then too.
void Logic::stopped() {
	Compact *blocker = _compact->blockedBy && _compact->blockedBy != 0xFFFF ? _compacts->compactAt(_compact->blockedBy) : 0;
	if (blocker && blocker->mood == 0 && overlaps(blocker))
		return;
	*levelWord(_compact->mode - 2) = 0;
	// The line above sets the resume position of the level below to 0. In mode 4 that is word
	// offset 2, the position of level 0, so the interrupted script begins anew once the stop
	// script ends. 0xFFFF lets the next step pass without a collision check.
	_compact->blockedBy = 0xFFFF;
	_compact->logic = L_SCRIPT;
	script();
}

// Tells whether the other object stands directly in front of this one, in the direction it faces.
// The other's position is rounded down to a cell first.
bool Logic::overlaps(Compact *other) {
	Compact *a = _compact;
	const MegaSet *setA = _compacts->megaSetOf(a);
	const MegaSet *setB = _compacts->megaSetOf(other);
	const uint16 bx = other->x & ~7, by = other->y & ~7;
	switch (a->dir) {
	case 0:
	case 1: {
		// The two objects meet sideways when x is above l less this one's width and not above l
		// plus the other's width.
		const uint16 l = (uint16)(bx + setB->hitOffsetX - setA->hitOffsetX);
		if ((uint16)(l + setB->hitWidth) < a->x || (uint16)(l - setA->hitWidth) >= a->x)
			return false;
		// Facing up, this object has to be 8 or 16 pixels below the other, so one or two cells
		// away; facing down, the same above it.
		if (a->dir == 0)
			return a->y == (uint16)(by + 8) || a->y == (uint16)(by + 16);
		return a->y == (uint16)(by - 8) || a->y == (uint16)(by - 16);
	}
	case 2: {
		if (a->y != by)
			return false;
		const uint16 e = (uint16)(bx + setB->sideReach);
		return a->x == e || a->x == (uint16)(e - 8);
	}
	case 3:
	case 4: {
		if (a->y != by)
			return false;
		const uint16 e = (uint16)(bx - setA->sideReach);
		return a->x == e || a->x == (uint16)(e - 8);
	}
	default:
		error("Unknown Direction: %d", a->dir);
	}
}

// Replaces the script of the current level and starts it from the beginning. This waits for a
// cycle of its own because script() stores the resume position of the yielding script after
// fn_set_alternate returns, and would overwrite a 0 written there.
void Logic::alt() {
	_compact->logic = L_SCRIPT;
	*levelWord(_compact->mode) = _compact->altScript;
	*levelWord(_compact->mode + 2) = 0;
	script();
}

void Logic::sendSync(Compact *cpt, uint16 value) {
	if (cpt)
		cpt->sync = value;
}

// One step of an animation that moves its object. Entries have three words: x, y and frame. Sync
// and sound entries take no time: the loop handles them and goes on to the next entry until it
// finds a position or the end.
void Logic::anim() {
	for (;;) {
		const uint16 *entry = _compacts->animListPointer(_compact);
		if (!entry || entry[0] == 0) {
			_compact->resultWord = 0;
			_compact->logic = L_SCRIPT;
			script();
			return;
		}
		// Moved on before the entry is handled, so that the continue statements below do not meet
		// the same entry again.
		_compact->animListPos += 3;
		if (entry[0] == kSyncEntry) {
			sendSync(_compacts->compactAt(entry[1]), entry[2]);
			continue;
		}
		if (entry[0] == kEffectEntry) {
			if (_sound)
				_sound->startFx(entry[1], 0);
			continue;
		}
		_compact->x = entry[0];
		_compact->y = entry[1];
		// The offset is the first word of the animation and brings in the sprite's item; the entry
		// adds the frame within it.
		_compact->frame = entry[2] | _compact->offset;
		return;
	}
}

// Like anim(), but the object stays where it is: the x and y of an entry are passed over, and
// sound entries have no special meaning.
void Logic::simple_anim() {
	const uint16 *entry = _compacts->animListPointer(_compact);
	while (entry && entry[0] == kSyncEntry) {
		_compact->animListPos += 3;
		sendSync(_compacts->compactAt(entry[1]), entry[2]);
		entry = _compacts->animListPointer(_compact);
	}
	if (!entry || entry[0] == 0) {
		_compact->resultWord = 0;
		_compact->logic = L_SCRIPT;
		script();
		return;
	}
	_compact->animListPos += 3;
	const uint16 frame = entry[2];
	// With offset 640 an entry of 3 gives frame 643; an entry of 700 is used as it is.
	_compact->frame = frame >= kFirstTableFrame ? frame : (uint16)(frame + _compact->offset);
}

// Shows one frame of the turn per cycle. The end is noticed in the cycle after the last frame, and
// the script goes on in that cycle.
void Logic::turn() {
	const uint16 *turnList = (const uint16 *)_compacts->compactAt(_compact->turnListId);
	const uint32 size = _compacts->compactSize(_compact->turnListId);
	if (turnList && _compact->turnListPos < size && turnList[_compact->turnListPos]) {
		_compact->frame = turnList[_compact->turnListPos++];
		return;
	}
	_compact->walkAnimIndex = 0;
	_compact->logic = L_SCRIPT;
	script();
}

// The turn within a walk. Unlike turn() it looks ahead: with the last frame on show the logic type
// already is L_AR_ANIM, so the walk goes on in the next cycle without a pause.
void Logic::ar_turn() {
	const uint16 *turnList = (const uint16 *)_compacts->compactAt(_compact->turnListId);
	const uint32 size = _compacts->compactSize(_compact->turnListId);
	if (!turnList || _compact->turnListPos >= size) {
		_compact->walkAnimIndex = 0;
		_compact->logic = L_AR_ANIM;
		return;
	}
	_compact->frame = turnList[_compact->turnListPos++];
	if (_compact->turnListPos >= size || turnList[_compact->turnListPos] == 0) {
		_compact->walkAnimIndex = 0;
		_compact->logic = L_AR_ANIM;
	}
}

// Plays frames until a sync arrives or the list runs out, whichever is first. The script continues
// with resultWord 0 in both cases.
void Logic::frames() {
	if (!_compact->sync) {
		simple_anim();
		return;
	}
	_compact->resultWord = 0;
	_compact->logic = L_SCRIPT;
	script();
}

// fn_pause has put the number of cycles into flag. With 3, two steps return and the third goes on
// with the script.
void Logic::pause() {
	if (--_compact->flag)
		return;
	_compact->logic = L_SCRIPT;
	script();
}

// Does not clear the sync; engine() does that behind the step, so the script can still read its
// value.
void Logic::wait_sync() {
	if (!_compact->sync)
		return;
	_compact->logic = L_SCRIPT;
	script();
}

// A new script level above the current one.
void Logic::pushLevel(Compact *cpt, uint16 scriptId, uint16 offset) {
	// levelWord works on _compact, so the other object takes its place for a moment. The logic
	// type is left alone: it is script() that notices the raised mode.
	Compact *saved = _compact;
	_compact = cpt;
	cpt->mode += 4;
	*levelWord(cpt->mode) = scriptId;
	*levelWord(cpt->mode + 2) = offset;
	_compact = saved;
}

// The script goes on to its next yield. After that the object has no handler and rests until
// something gives it a logic type, as fn_assign_base does.
bool Logic::fn_idle(uint32 a, uint32 b, uint32 c) {
	_compact->logic = L_NONE;
	return true;
}

// Only notes the target; auto_route looks for the way in the next cycle. The object is moved back
// onto the cell grid, because ar_anim makes its checks on cell borders alone.
bool Logic::fn_ar(uint32 a, uint32 b, uint32 c) {
	_compact->resultWord = 1;
	_compact->routeTargetX = (uint16)a;
	_compact->routeTargetY = (uint16)b;
	_compact->logic = L_AR;
	_compact->x &= ~7;
	_compact->y &= ~7;
	return false;
}

bool Logic::fn_ar_animate(uint32 a, uint32 b, uint32 c) {
	// Mood 0 marks a walking object. stopped() reads it to see whether the one in the way will
	// move on.
	_compact->mood = 0;
	_compact->logic = L_AR_ANIM;
	return false;
}

// The script is the other object's, but it runs for the current one, a level up. When it ends, the
// calling script resumes behind this call.
bool Logic::fn_interact(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	if (!other)
		return true;
	pushLevel(_compact, other->useScript, 0);
	_compact->logic = L_SCRIPT;
	return false;
}

// The low 16 bits of a are the script, the high 16 bits the position to start from. Returning
// false lets script() notice the new level and start it in the same cycle.
bool Logic::fn_start_sub(uint32 a, uint32 b, uint32 c) {
	pushLevel(_compact, (uint16)a, (uint16)(a >> 16));
	return false;
}

// The other object takes up the new level when its own script runs next; the caller goes on at
// once.
bool Logic::fn_they_start_sub(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		pushLevel(other, (uint16)b, (uint16)(b >> 16));
	return true;
}

// Gives the object a new base script. With mode 0 the levels above are given up, and whatever the
// object was doing ends.
bool Logic::fn_assign_base(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	if (!other)
		return true;
	other->mode = 0;
	other->logic = L_SCRIPT;
	other->level0Script = (uint16)b;
	other->level0Resume = (uint16)(b >> 16);
	return true;
}

// alt() makes the change in the object's next step.
bool Logic::fn_set_alternate(uint32 a, uint32 b, uint32 c) {
	_compact->altScript = (uint16)a;
	_compact->logic = L_ALT;
	return false;
}

bool Logic::fn_alt_set_alternate(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a)) {
		other->altScript = (uint16)b;
		other->logic = L_ALT;
	}
	return false;
}

// Ends this run only. In the next cycle the script goes on behind the call.
bool Logic::fn_quit(uint32 a, uint32 b, uint32 c) {
	return false;
}

bool Logic::fn_stop_mode(uint32 a, uint32 b, uint32 c) {
	_compact->logic = L_STOPPED;
	return false;
}

// Same as the fast form below, except that the sender gives up the rest of its cycle.
bool Logic::fn_send_sync(uint32 a, uint32 b, uint32 c) {
	sendSync(target(a), (uint16)b);
	return false;
}

bool Logic::fn_send_fast_sync(uint32 a, uint32 b, uint32 c) {
	sendSync(target(a), (uint16)b);
	return true;
}

// The request stays in the field until the other object reaches a cell border on its walk or its
// script calls fn_check_request. A second request before that replaces the first.
bool Logic::fn_send_request(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->request = (uint16)b;
	return false;
}

bool Logic::fn_clear_request(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->request = 0;
	return true;
}

// Called from level 0, the request starts in the same cycle, since mode changes from 0 to 4; level
// 0 goes on behind this call afterwards.
bool Logic::fn_check_request(uint32 a, uint32 b, uint32 c) {
	if (!_compact->request)
		return true;
	_compact->mode = 4;
	_compact->level1Script = _compact->request;
	_compact->level1Resume = 0;
	_compact->request = 0;
	return false;
}

bool Logic::fn_pause(uint32 a, uint32 b, uint32 c) {
	_compact->flag = (uint16)a;
	_compact->logic = L_PAUSE;
	return false;
}

// A sync that has already come counts, and the script goes on without waiting.
bool Logic::fn_await_sync(uint32 a, uint32 b, uint32 c) {
	if (_compact->sync)
		return true;
	_compact->logic = L_WAIT_SYNC;
	return false;
}

bool Logic::fn_inc_mega_set(uint32 a, uint32 b, uint32 c) {
	_compact->megaSet += kMegaSetStride;
	return true;
}

bool Logic::fn_dec_mega_set(uint32 a, uint32 b, uint32 c) {
	_compact->megaSet -= kMegaSetStride;
	return true;
}

bool Logic::fn_set_mega_set(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->megaSet = (uint16)(b * kMegaSetStride);
	return true;
}

// a is a bit mask, not a limit: 3 gives 0 to 3, while 4 gives 0 or 4.
bool Logic::fn_random(uint32 a, uint32 b, uint32 c) {
	_scriptVariables[RND] = _rnd.getRandomNumber(65536) & a;
	return true;
}

// A missing object is on no screen, so the answer is 0.
bool Logic::fn_person_here(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	_scriptVariables[RESULT] = other && other->screen == b ? 1 : 0;
	return true;
}

bool Logic::fn_toggle_mouse(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->status ^= ST_MOUSE;
	return true;
}

bool Logic::fn_mouse_on(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->status |= ST_MOUSE;
	return true;
}

bool Logic::fn_mouse_off(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->status &= ~ST_MOUSE;
	return true;
}

bool Logic::fn_fetch_x(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	_scriptVariables[RESULT] = other ? other->x : 0;
	return true;
}

bool Logic::fn_fetch_y(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	_scriptVariables[RESULT] = other ? other->y : 0;
	return true;
}

// Entries have five words: left, right, top, bottom and result. The right and bottom bounds lie
// outside: with 100, 200, 150, 180 and 7 the point (100, 179) gives 7, and (200, 150) does not.
// The search does not stop at a hit, so the last entry that fits wins.
bool Logic::fn_test_list(uint32 a, uint32 b, uint32 c) {
	_scriptVariables[RESULT] = 0;
	const uint16 *list = (const uint16 *)_compacts->compactAt((uint16)a);
	const uint32 size = _compacts->compactSize((uint16)a);
	for (uint32 i = 0; list && i + 5 <= size && list[i]; i += 5) {
		if (b >= list[i] && b < list[i + 1] && c >= list[i + 2] && c < list[i + 3])
			_scriptVariables[RESULT] = list[i + 4];
	}
	return true;
}

bool Logic::fn_fetch_place(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	_scriptVariables[RESULT] = other ? other->place : 0;
	return true;
}

// Takes a snapshot of the object for the scripts. The variables do not follow it when it moves on.
bool Logic::fn_custom_joey(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	if (!other)
		return true;
	_scriptVariables[PLAYER_X] = other->x;
	_scriptVariables[PLAYER_Y] = other->y;
	_scriptVariables[PLAYER_MOOD] = other->mood;
	_scriptVariables[PLAYER_SCREEN] = other->screen;
	return true;
}

bool Logic::fn_change_name(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		other->hoverTextId = (uint16)b;
	return true;
}

// a is the byte offset of a variable that counts arrivals. It is remembered in the object so that
// fn_leaving can take back this one arrival.
bool Logic::fn_arrived(uint32 a, uint32 b, uint32 c) {
	_compact->leaving = (uint16)a;
	variableAt(a)++;
	return true;
}

bool Logic::fn_leaving(uint32 a, uint32 b, uint32 c) {
	_compact->watchedVar = 0;
	// Cleared after use, so a second call does not count the same arrival down twice.
	if (_compact->leaving) {
		variableAt(_compact->leaving)--;
		_compact->leaving = 0;
	}
	return true;
}

// The cells follow at the end of this step: engine() has already freed them and blocks them again
// only if the bit is then set.
bool Logic::fn_toggle_grid(uint32 a, uint32 b, uint32 c) {
	_compact->status ^= ST_GRID_PLOT;
	return true;
}

// The place an object stands at has a table of pairs, a destination and the script that leads
// there. The script found starts on a new level, in the same cycle, because mode has changed.
bool Logic::fn_get_to(uint32 a, uint32 b, uint32 c) {
	_compact->requestWord = (uint16)b;
	_compact->mode += 4;
	Compact *place = _compacts->compactAt(_compact->place);
	if (!place) {
		warning("can't find _compact's getToTable. Place compact is NULL");
		return false;
	}
	const uint16 *table = (const uint16 *)_compacts->compactAt(place->getToTable);
	if (!table) {
		warning("Place compact's getToTable is NULL");
		return false;
	}
	const uint32 size = _compacts->compactSize(place->getToTable);
	for (uint32 i = 0; i + 1 < size; i += 2) {
		if (table[i] == (uint16)a) {
			*levelWord(_compact->mode) = table[i + 1];
			*levelWord(_compact->mode + 2) = 0;
			return false;
		}
	}
	warning("The get-to table of place %04X has no entry for %04X", _compact->place, (uint16)a);
	return false;
}

bool Logic::fn_set_to_stand(uint32 a, uint32 b, uint32 c) {
	_compact->mood = 1;
	// The stand animations for directions 0 to 4 are read as an array from the first of them, so
	// these five fields of MegaSet must stay next to each other and in this order.
	const uint16 *stand = &_compacts->megaSetOf(_compact)->standUpAnim;
	if (_compact->dir > 4) {
		warning("Compact %04X stands in direction %d", _compacts->getId(_compact), _compact->dir);
		return false;
	}
	_compact->animListId = stand[_compact->dir];
	_compact->animListPos = 0;
	const uint16 *anim = _compacts->animListPointer(_compact);
	// The first word of the list is the frame offset; the entries begin at word 1.
	_compact->offset = anim ? anim[0] : 0;
	_compact->logic = L_SIMPLE_MOD;
	_compact->animListPos = 1;
	simple_anim();
	return false;
}

// The direction changes even if there is no animation for the turn, and then the script simply
// goes on. Otherwise the first frame shows in this cycle and the script waits for the last.
bool Logic::fn_turn_to(uint32 a, uint32 b, uint32 c) {
	const uint16 oldDir = _compact->dir;
	_compact->dir = (uint16)a;
	const uint16 *row = _compacts->turnTableOf(_compact, oldDir);
	const uint16 sequence = row && a <= 4 ? row[a] : 0;
	if (!sequence)
		return true;
	_compact->turnListId = sequence;
	_compact->turnListPos = 0;
	_compact->logic = L_TURNING;
	turn();
	return false;
}

bool Logic::fn_kill_id(uint32 a, uint32 b, uint32 c) {
	if (!a)
		return true;
	Compact *other = target(a);
	if (!other)
		return true;
	// Has to come before the status is cleared, as the plot bit tells whether there are cells to
	// free. With status 0 the object also loses ST_LOGIC, and engine() passes it over from then
	// on.
	if (other->status & ST_GRID_PLOT)
		_grid->unblockObject(other);
	other->status = 0;
	return true;
}

// The stop script runs inside this call and counts as a nested script. The calling script goes on
// after it.
bool Logic::fn_we_wait(uint32 a, uint32 b, uint32 c) {
	_compact->blockedBy = (uint16)a;
	runStopScript();
	return true;
}

// Finds the direction in which to look at the other object and leaves it in arrivalWord for the
// script; the object itself is not turned.
bool Logic::fn_face_id(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	if (!other)
		return true;
	int16 dx = (int16)(_compact->x - other->x);
	uint16 dir;
	if (dx < 0) {
		dir = 3;
		dx = (int16)-dx;
	} else {
		dir = 2;
	}
	// Measured to the lower edge of the other's hot area. The larger distance decides, and a tie
	// goes to up or down: 40 to the left of the other and 50 above that edge gives 1, down.
	const int16 dy = (int16)(_compact->y - (other->y + other->hotRelY + other->hotHeight));
	if (dy < 0 && -dy >= dx)
		dir = 1;
	else if (dy >= 0 && dy >= dx)
		dir = 0;
	_compact->arrivalWord = dir;
	return true;
}

// The sprite layer is status bits 0 to 2.
void Logic::setLayer(Compact *cpt, uint16 layer) {
	// The three bits are cleared first, so that an object is in one layer at a time. Layer 0 means
	// it is not drawn by layer at all.
	if (cpt)
		cpt->status = (uint16)((cpt->status & ~7) | layer);
}

bool Logic::fn_foreground(uint32 a, uint32 b, uint32 c) {
	setLayer(target(a), ST_FOREGROUND);
	return true;
}

bool Logic::fn_background(uint32 a, uint32 b, uint32 c) {
	setLayer(_compact, ST_BACKGROUND);
	return true;
}

bool Logic::fn_new_background(uint32 a, uint32 b, uint32 c) {
	setLayer(target(a), ST_BACKGROUND);
	return true;
}

bool Logic::fn_sort(uint32 a, uint32 b, uint32 c) {
	setLayer(target(a), ST_SORT);
	return true;
}

bool Logic::fn_no_sprite_engine(uint32 a, uint32 b, uint32 c) {
	setLayer(_compact, 0);
	return true;
}

bool Logic::fn_no_sprites_a6(uint32 a, uint32 b, uint32 c) {
	setLayer(target(a), 0);
	return true;
}

bool Logic::fn_reset_id(uint32 a, uint32 b, uint32 c) {
	Compact *other = _compacts->compactAt((uint16)a);
	if (!other) {
		warning("fnResetId(): Compact %d (id) == NULL", a);
		return true;
	}
	const uint16 *block = (const uint16 *)_compacts->compactAt((uint16)b);
	if (!block) {
		warning("fnResetId(): Compact %d (resetBlock) == NULL", b);
		return true;
	}
	const uint32 size = _compacts->compactSize((uint16)b);
	// The block holds pairs of a field's byte offset and its new value, ended by 0xFFFF. Fields it
	// does not name keep their values.
	for (uint32 i = 0; i + 1 < size && block[i] != 0xFFFF; i += 2)
		*_compacts->fieldPointer(other, block[i]) = block[i + 1];
	return true;
}

// Shared start of the three kinds of animation. The first word is the frame offset, so the entries
// begin at word 1. The first step is taken here, which puts a picture on show in this cycle; the
// false result is passed on to make the script yield.
bool Logic::startAnimation(uint32 animId, uint16 logic, void (Logic::*firstStep)()) {
	_compact->animListId = (uint16)animId;
	_compact->animListPos = 0;
	const uint16 *anim = _compacts->animListPointer(_compact);
	_compact->offset = anim ? anim[0] : 0;
	_compact->animListPos = 1;
	_compact->logic = logic;
	(this->*firstStep)();
	return false;
}

bool Logic::fn_run_anim_mod(uint32 a, uint32 b, uint32 c) {
	return startAnimation(a, L_MOD_ANIMATE, &Logic::anim);
}

bool Logic::fn_simple_mod(uint32 a, uint32 b, uint32 c) {
	return startAnimation(a, L_SIMPLE_MOD, &Logic::simple_anim);
}

// Uses simple_anim for its first step, which does not look at the sync; frames() does so from the
// next cycle on.
bool Logic::fn_run_frames(uint32 a, uint32 b, uint32 c) {
	return startAnimation(a, L_FRAMES, &Logic::simple_anim);
}

bool Logic::fn_move_items(uint32 a, uint32 b, uint32 c) {
	const uint16 kListTable = 189;
	const uint16 *lists = (const uint16 *)_compacts->compactAt(kListTable);
	if (!lists || a >= _compacts->compactSize(kListTable))
		return true;
	// Compact 189 is a table of list ids, and a is the place in it, not an id. The first two
	// objects at most are moved.
	const uint16 listId = lists[a];
	const uint16 *items = (const uint16 *)_compacts->compactAt(listId);
	const uint32 size = _compacts->compactSize(listId);
	for (uint32 i = 0; items && i < 2 && i < size && items[i]; i++) {
		if (Compact *item = target(items[i]))
			item->screen = (uint16)b;
	}
	return true;
}

bool Logic::fn_plot_grid(uint32 a, uint32 b, uint32 c) {
	_grid->setCells((uint16)a, (uint16)b, (uint16)c, _compact);
	return true;
}

// The cells belong to the screen of the calling object, not to the one on display.
bool Logic::fn_remove_grid(uint32 a, uint32 b, uint32 c) {
	_grid->clearCells((uint16)a, (uint16)b, (uint16)c, _compact);
	return true;
}

bool Logic::fn_eyeball(uint32 a, uint32 b, uint32 c) {
	Compact *eye = _compacts->compactAt(3);
	const uint16 *table = (const uint16 *)_compacts->compactAt((uint16)a);
	_scriptVariables[RESULT] = 0;
	if (!eye || !table)
		return true;
	// The table has four words a row and a row for each y: x 184 and y 258 give 2 + 8, word 10. A
	// position left of 168 or above 256 wraps to a large number and fails the range test below.
	const int32 word = (int32)((uint16)(eye->x - 168) / 8) + 4 * (int32)(uint16)(eye->y - 256);
	if (word < 0 || (uint32)word >= _compacts->compactSize((uint16)a)) {
		warning("fn_eyeball: word %d lies outside table %04X", word, (uint16)a);
		return true;
	}
	_scriptVariables[RESULT] = table[word] + 5824;
	return true;
}

// --- The pointer, text lines, speech, choices, the menu, sections and the
// screen, as the scripts reach them.

namespace {

// A frame of the pointer sprite and the spot within it that counts as the pointer's position.
struct PointerFrame {
	uint16 frame, hotX, hotY;
};
const PointerFrame kNormalPointer = { 1, 0, 0 }, kDiskPointer = { 2, 11, 11 }, kBlankPointer = { 6, 0, 0 },
                   kRightPointer = { 4, 9, 4 }, kLeftPointer = { 5, 0, 5 }, kDownPointer = { 3, 9, 4 },
                   kUpPointer = { 8, 9, 4 }, kCrossPointer = { 7, 4, 4 };

const uint32 kButtonEngineOn = 4;
const uint16 kTalkAnimTable = 188;
const uint16 kMenuBar1 = 47, kMenuBar2 = 48, kFirstPaddingIcon = 51;
const uint16 kMenuShown = 90, kMenuHidden = 64;
const uint16 kChoiceColour = 241, kCreditColour = 248, kLincColour = 215;
const uint16 kGardener = 16600, kGardenScreen = 32;
const uint16 kCreditText = 558, kCreditY = 215, kCreditRaisedY = 211;
const uint16 kTerminalSection = 5;
// The demos hold sections 0 to 2.
const uint32 kLastDemoSection = 2;
const uint16 kTerminalObjectPointers = 60302;

// Compacts that may be talked over with a click: their speech ends then.
const uint16 kSkippableTalkers[] = {
	3, 1, 4122, 16, 137, 8211, 8301, 136, 4148, 4100, 4101, 8544, 8205, 12546, 12407, 12429, 12381, 12442, 12430,
	8324, 8309, 16516, 16601, 16599, 16600, 16495, 16772, 16701, 16731, 16737, 16597, 16441, 16821, 16822, 16823,
	16824, 20511, 20754, 20812, 20911, 20706, 20707, 21014, 21069, 24767, 12289
};

// Sequences that play from the item list.
const uint16 kSwingSequences[] = { 85, 106, 75, 15 };

} // End of anonymous namespace

bool Logic::fn_normal_mouse(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kNormalPointer.frame, kNormalPointer.hotX, kNormalPointer.hotY);
	return true;
}

bool Logic::fn_disk_mouse(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kDiskPointer.frame, kDiskPointer.hotX, kDiskPointer.hotY);
	return true;
}

bool Logic::fn_blank_mouse(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kBlankPointer.frame, kBlankPointer.hotX, kBlankPointer.hotY);
	return true;
}

bool Logic::fn_cursor_right(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kRightPointer.frame, kRightPointer.hotX, kRightPointer.hotY);
	return true;
}

bool Logic::fn_cursor_left(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kLeftPointer.frame, kLeftPointer.hotX, kLeftPointer.hotY);
	return true;
}

bool Logic::fn_cursor_down(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kDownPointer.frame, kDownPointer.hotX, kDownPointer.hotY);
	return true;
}

bool Logic::fn_cursor_up(uint32 a, uint32 b, uint32 c) {
	_mouse->setPointerSprite(kUpPointer.frame, kUpPointer.hotX, kUpPointer.hotY);
	return true;
}

bool Logic::fn_cross_mouse(uint32 a, uint32 b, uint32 c) {
	// With an object in hand the pointer shows that object, so the hand changes instead of the
	// picture being replaced by the cross.
	if (_scriptVariables[OBJECT_HELD])
		_mouse->toggleHand(false);
	else
		_mouse->setPointerSprite(kCrossPointer.frame, kCrossPointer.hotX, kCrossPointer.hotY);
	return true;
}

bool Logic::fn_open_hand(uint32 a, uint32 b, uint32 c) {
	_mouse->toggleHand(true);
	return true;
}

bool Logic::fn_close_hand(uint32 a, uint32 b, uint32 c) {
	_mouse->toggleHand(false);
	return true;
}

// Takes control from the player unless the mouse stop is set. The mask leaves bit 0 alone and so
// switches the buttons off too; the script for leaving the object under the pointer runs before
// the pointer goes blank.
bool Logic::fn_no_human(uint32 a, uint32 b, uint32 c) {
	if (_scriptVariables[MOUSE_STOP])
		return true;
	_scriptVariables[MOUSE_STATUS] &= 1;
	runGetOffScript();
	return fn_blank_mouse(0, 0, 0);
}

bool Logic::fn_add_human(uint32 a, uint32 b, uint32 c) {
	return _mouse->fnAddHuman();
}

bool Logic::fn_add_buttons(uint32 a, uint32 b, uint32 c) {
	// talks to the same bit that fn_no_human clears with its mask, so buttons have to be switched
	// on again after it.
	_scriptVariables[MOUSE_STATUS] |= kButtonEngineOn;
	return true;
}

bool Logic::fn_no_buttons(uint32 a, uint32 b, uint32 c) {
	_scriptVariables[MOUSE_STATUS] &= ~kButtonEngineOn;
	return true;
}

bool Logic::fn_set_stop(uint32 a, uint32 b, uint32 c) {
	_scriptVariables[MOUSE_STOP] |= 1;
	return true;
}

bool Logic::fn_clear_stop(uint32 a, uint32 b, uint32 c) {
	_scriptVariables[MOUSE_STOP] = 0;
	return true;
}

bool Logic::fn_save_coods(uint32 a, uint32 b, uint32 c) {
	_mouse->saveCoordinates();
	return true;
}

bool Logic::fn_pointer_text(uint32 a, uint32 b, uint32 c) {
	_text->pointerText(a, _mouse->pointerX(), _mouse->pointerY());
	return true;
}

bool Logic::fn_text_module(uint32 a, uint32 b, uint32 c) {
	_text->textModule(a, b);
	return true;
}

bool Logic::fn_set_font(uint32 a, uint32 b, uint32 c) {
	_text->selectFont(a);
	return true;
}

// Removes the lines that can be clicked, such as the choices made by fn_chooser. Speech and other
// lines stay; fn_text_kill2 removes those as well.
bool Logic::fn_text_kill(uint32 a, uint32 b, uint32 c) {
	for (uint16 id = Text::kFirstTextObject; id <= Text::kLastTextObject; id++) {
		Compact *line = _compacts->compactAt(id);
		if (line && (line->status & ST_MOUSE))
			line->status = 0;
	}
	return true;
}

bool Logic::fn_text_kill2(uint32 a, uint32 b, uint32 c) {
	for (uint16 id = Text::kFirstTextObject; id <= Text::kLastTextObject; id++) {
		if (Compact *line = _compacts->compactAt(id))
			line->status = 0;
	}
	return true;
}

bool Logic::fn_highlight(uint32 a, uint32 b, uint32 c) {
	Compact *line = target(a);
	if (!line)
		return true;
	// The frame size in the item's header says how much is recoloured; an
	// item the compact names that is not a whole text sprite is left alone.
	byte *sprite = SkyEngine::fetchItem(line->flag);
	const uint32 size = SkyEngine::fetchItemSize(line->flag);
	if (!sprite || size < (uint32)DataFileHeader::kSize ||
	    READ_LE_UINT16(sprite + 10) > size - DataFileHeader::kSize) {
		warning("fn_highlight: item %d of compact %04X is no text sprite", line->flag, (uint16)a);
		return true;
	}
	// The two shades trade places: b 11 gives colour 242, and b 12 gives 241, the colour choices
	// are first drawn in.
	Text::recolourText(sprite, (uint8)((((b - 11) ^ 1) + 241) & 0xFF));
	return true;
}

bool Logic::fn_unhighlight(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a)) {
		other->frame--;
		other->arrivalWord = 0;
	}
	return true;
}

// A text line of the text component at a place of the caller's.
void Logic::textLineAt(uint32 textNo, uint16 width, bool centre, uint8 colour, uint16 x, uint16 y, uint16 *id) {
	// The caller's id is 0 when no line could be made, so callers test it before they use the
	// compact.
	const Text::DisplayedText shown = _text->showTextSprite(textNo, width, 0, colour, centre);
	*id = shown.object;
	if (Compact *line = shown.object ? _compacts->compactAt(shown.object) : 0) {
		line->x = x;
		line->y = y;
	}
}

bool Logic::fn_print_credit(uint32 a, uint32 b, uint32 c) {
	// One text at one height is moved up by 4 lines; every other credit stays where the script
	// puts it.
	const uint16 y = (a == kCreditText && c == kCreditY) ? kCreditRaisedY : (uint16)c;
	uint16 id;
	textLineAt(a, 240, true, kCreditColour, 168, y, &id);
	_scriptVariables[RESULT] = id;
	return true;
}

bool Logic::fn_look_at(uint32 a, uint32 b, uint32 c) {
	uint16 id;
	textLineAt(a, 240, true, kCreditColour, 168, (uint16)c, &id);
	// The call blocks until a button is used, so no regular frame is drawn meanwhile. The line
	// must be brought to the screen here, before the wait starts.
	_screen->recreate();
	_screen->drawAllSprites();
	_screen->flip();
	fn_no_human(0, 0, 0);
	_mouse->lockMouse();
	_mouse->waitButtonUp(800);
	_mouse->releasePointer();
	fn_add_human(0, 0, 0);
	// The line was made for this wait only and goes with it.
	if (Compact *line = id ? _compacts->compactAt(id) : 0)
		line->status = 0;
	return true;
}

bool Logic::fn_linc_text_module(uint32 a, uint32 b, uint32 c) {
	// Bit 15 of c clears all ten digits, and the low 15 bits name the one to set. With 0x8003 the
	// digits are cleared, then digit 3 gets b; a number above 9 sets none.
	if (c & 0x8000) {
		for (int i = 0; i < 10; i++)
			_scriptVariables[LINC_DIGIT_0 + i] = 0;
	}
	if ((c & 0x7FFF) <= 9)
		_scriptVariables[LINC_DIGIT_0 + (c & 0x7FFF)] = b;
	const Text::DisplayedText shown = _text->showTextSprite(b, 220, 0, kLincColour, false);
	Compact *line = shown.object ? _compacts->compactAt(shown.object) : 0;
	if (!line)
		return true;
	// A small a is a row, 13 lines apart from y 170: row 2 is at 196. Above 20 it is an x position
	// on the line at y 214. With 20 itself the line stays where it was made.
	if (a < 20) {
		line->x = 152;
		line->y = (uint16)(170 + 13 * a);
	} else if (a == 20) {
		warning("::fnLincTextModule: textPos == 20");
	} else {
		line->x = (uint16)a;
		line->y = 214;
	}
	line->arrivalWord = (uint16)b;
	return true;
}

// Starts a talk for one object: picks its animation, tries recorded speech, shows the text if it
// is wanted or speech did not start, and sets L_TALK. talk() does the rest, cycle by cycle.
void Logic::speak(Compact *target, uint32 textNo, uint32 animNo) {
	if (!target)
		return;
	// The talk animations of one kind stand together, one for each mega set: animation 4 for
	// megaSet 288 is entry 6.
	animNo = (animNo + target->megaSet / 144) & 0xFF;
	const uint16 *talkAnims = (const uint16 *)_compacts->compactAt(kTalkAnimTable);
	target->animListId = talkAnims && animNo < _compacts->compactSize(kTalkAnimTable) ? talkAnims[animNo] : 0;
	target->animListPos = 0;
	const uint16 *anim = target->animListId ? (const uint16 *)_compacts->compactAt(target->animListId) : 0;
	if (anim && _compacts->compactSize(target->animListId) >= 2) {
		// Two words precede the entries: the frame offset, and the frame for a closed mouth, kept
		// in arrivalWord, which talk() shows at the end.
		target->offset = anim[0];
		target->arrivalWord = anim[1];
		target->animListPos = 2;
	} else {
		target->animListId = 0;
	}
	const bool speech = SkyEngine::versionIsCd() && _sound && _sound->startSpeech((uint16)textNo);
	// A rectangle of 192 x 128 around the speaker, in room coordinates: x less 128 and y less 136
	// is its centre.
	_screen->setFocusRectangle(Common::Rect((int16)(target->x - 224), (int16)(target->y - 200), (int16)(target->x - 32),
	                                        (int16)(target->y - 72)));
	if ((SkyEngine::_state.flags & FLAG_ALLOW_TEXT) || !speech) {
		const Text::DisplayedText shown = _text->showTextSprite(textNo, 128, 0, (uint8)target->talkColour, true);
		Compact *line = shown.object ? _compacts->compactAt(shown.object) : 0;
		if (line) {
			target->talkTextId = shown.object;
			line->screen = target->screen;
			if (target->screen == _scriptVariables[SCREEN]) {
				const byte *sprite = SkyEngine::fetchItem(target->frame >> 6);
				const DataFileHeader header = sprite && SkyEngine::fetchItemSize(target->frame >> 6) >= DataFileHeader::kSize
				                                  ? DataFileHeader::read(sprite) : DataFileHeader();
				// Centres the text, 128 wide, over the sprite: x 200 with offset 0 and width 40
				// gives 156. The limits 128 and 320 keep the whole line within the room.
				int x = target->x + (sprite ? header.offsetX + header.width / 2 : 0) - 64;
				x = x < 128 ? 128 : (x >= 320 ? 320 : x);
				const int lineHeight = READ_LE_UINT16(shown.sprite + 8);
				int y = target->y + (sprite ? header.offsetY : 0) - lineHeight - 6;
				y = y < 136 ? 136 : y;
				line->x = (uint16)x;
				line->y = (uint16)y;
			} else {
				// The speaker is on another screen: the line is given up, but the talk still takes
				// its time, so scripts that wait for it stay in step.
				target->talkTextId = 0;
				line->status = 0;
			}
			// Without speech the length of the text sets the time: 20 letters last 25 cycles. With
			// speech the 10 cycles count once the voice has ended.
			target->talkTime = (uint16)(speech ? 10 : _text->numLetters() + 5);
			target->logic = L_TALK;
			return;
		}
	}
	// Speech alone, or a line that could not be made: the talk runs as long
	// as the speech and clears no line of an earlier talk.
	target->talkTime = 10;
	target->talkTextId = 0;
	target->logic = L_TALK;
}

bool Logic::fn_speak_me(uint32 a, uint32 b, uint32 c) {
	speak(target(a), b, c);
	return false;
}

bool Logic::fn_speak_me_dir(uint32 a, uint32 b, uint32 c) {
	// The direction of the calling object picks the animation here, not that of the speaker;
	// fn_speak_wait_dir takes the speaker's.
	speak(target(a), b, c + 2 * _compact->dir);
	return false;
}

bool Logic::fn_speak_wait(uint32 a, uint32 b, uint32 c) {
	// Set before speak(), because the speaker may be the calling object itself: its L_TALK must
	// then be the last type written, or it would wait for itself.
	_compact->flag = (uint16)a;
	_compact->logic = L_LISTEN;
	speak(target(a), b, c);
	return false;
}

bool Logic::fn_speak_wait_dir(uint32 a, uint32 b, uint32 c) {
	_compact->flag = (uint16)a;
	_compact->logic = L_LISTEN;
	Compact *other = target(a);
	// Animation 0 is passed on unchanged; the direction is added only to others.
	speak(other, b, c && other ? c + 2 * other->dir : c);
	return false;
}

// The choices are eight pairs of variables, a text and the value that goes with it. All 16 are
// cleared.
bool Logic::fn_new_list(uint32 a, uint32 b, uint32 c) {
	for (int i = 0; i < 16; i++)
		_scriptVariables[TEXT1 + i] = 0;
	return true;
}

bool Logic::fn_ask_this(uint32 a, uint32 b, uint32 c) {
	for (int pair = 0; pair < 8; pair++) {
		// A pair with text 0 is free. The pairs fill from the front without gaps, which fn_chooser
		// relies on when it stops at the first empty one.
		if (_scriptVariables[TEXT1 + 2 * pair] == 0) {
			_scriptVariables[TEXT1 + 2 * pair] = a;
			_scriptVariables[TEXT1 + 2 * pair + 1] = b;
			return true;
		}
	}
	warning("fn_ask_this: all 8 choices are taken");
	return true;
}

// Shows the choices collected by fn_ask_this and makes the object wait in L_CHOOSE. With no
// choices the script goes on at once, and THE_CHOSEN_ONE is 0.
bool Logic::fn_chooser(uint32 a, uint32 b, uint32 c) {
	SkyEngine::_state.flags |= FLAG_CHOOSING;
	_scriptVariables[THE_CHOSEN_ONE] = 0;
	if (!_scriptVariables[TEXT1])
		return true;
	for (int k = 0; k < 8 && _scriptVariables[TEXT1 + 2 * k]; k++) {
		const Text::DisplayedText shown = _text->showTextSprite(_scriptVariables[TEXT1 + 2 * k], 320, 0, kChoiceColour, false);
		Compact *line = shown.object ? _compacts->compactAt(shown.object) : 0;
		if (!line)
			break;
		// A chequered backdrop behind the letters.
		const uint32 w = READ_LE_UINT16(shown.sprite + 6), h = READ_LE_UINT16(shown.sprite + 8);
		byte *pixels = shown.sprite + DataFileHeader::kSize;
		for (uint32 i = 0; i < w * h; i += 2) {
			// Two pixels a step would give stripes in an even width. Flipping the lowest bit at
			// the start of a row shifts the pattern: with width 320, row 0 has pixels 1, 3, 5 and
			// row 1 has 0, 2, 4. Only transparent pixels are filled, so the letters stay.
			if (i % w < 2)
				i ^= 1;
			if (i < w * h && pixels[i] == 0)
				pixels[i] = 1;
		}
		line->arrivalWord = (uint16)_scriptVariables[TEXT1 + 2 * k];
		line->resultWord = (uint16)_scriptVariables[TEXT1 + 2 * k + 1];
		// Makes the line clickable, and also lets fn_text_kill find and remove it.
		line->status |= ST_MOUSE;
		line->x = 128;
		line->y = (uint16)(136 + 12 * k);
	}
	_compact->logic = L_CHOOSE;
	fn_add_human(0, 0, 0);
	return false;
}

// Lays out the bar of carried objects. a is the byte offset of the first of 30 variables, where 0
// means an object that is not carried.
bool Logic::fn_start_menu(uint32 a, uint32 b, uint32 c) {
	const uint16 screen = (uint16)_scriptVariables[SCREEN];
	for (uint16 bar : { kMenuBar1, kMenuBar2 }) {
		if (Compact *cpt = target(bar)) {
			cpt->status = kMenuShown;
			cpt->screen = screen;
		}
	}
	// The list is written over, not cleared: the objects of a longer list
	// before it stay behind the new ones and are hidden with them.
	uint32 count = 0;
	for (uint32 i = 0; i < 30 && a / 4 + i < kScriptVariableCount; i++) {
		if (_scriptVariables[a / 4 + i])
			_listedObjects[count++] = _scriptVariables[a / 4 + i];
	}
	// Noted before the padding, so the length counts real objects: with 4 of them it is 4,
	// although 7 padding icons, 51 to 57, fill the bar up to 11.
	_scriptVariables[MENU_LENGTH] = count;
	for (uint32 pad = kFirstPaddingIcon; count < 11; count++, pad++)
		_listedObjects[count] = pad;
	// Everything listed is hidden first. The loop further down then shows the 11 in view, so
	// objects scrolled out do not stay on the screen.
	for (uint32 i = 0; i < 30 && _listedObjects[i]; i++) {
		if (Compact *cpt = target(_listedObjects[i]))
			cpt->status = kMenuHidden;
	}
	const uint32 length = _scriptVariables[MENU_LENGTH];
	// Objects may have gone since the bar was last scrolled. The offset is pulled back until 11
	// still fit: length 14 with offset 5 gives 3.
	if (length <= 10)
		_scriptVariables[SCROLL_OFFSET] = 0;
	else if (length < _scriptVariables[SCROLL_OFFSET] + 11)
		_scriptVariables[SCROLL_OFFSET] = length - 11;
	// 19 is the last offset from which 11 entries fit into the 30 of the list.
	const uint32 from = _scriptVariables[SCROLL_OFFSET] < 19 ? _scriptVariables[SCROLL_OFFSET] : 19;
	for (uint32 m = 0; m < 11; m++) {
		Compact *cpt = _listedObjects[from + m] ? target(_listedObjects[from + m]) : 0;
		if (!cpt)
			continue;
		cpt->status = kMenuShown;
		cpt->screen = screen;
		cpt->x = (uint16)(156 + 24 * m);
		cpt->y = _scriptVariables[MENU] == 2 ? 136 : 112;
	}
	return true;
}

// Switches music, sound and grids over to a section. In a demo a section beyond the last one it
// holds ends the game instead.
bool Logic::fn_enter_section(uint32 a, uint32 b, uint32 c) {
	if (SkyEngine::versionIsDemo() && a > kLastDemoSection)
		return endDemo();
	_scriptVariables[CUR_SECTION] = a;
	SkyEngine::_state.musicPiece = 0;
	if (a == kTerminalSection && _mouse)
		_mouse->loadObjectPointers(kTerminalObjectPointers);
	// Entering the section already loaded needs no work. After a restore the flag forces it, since
	// the state behind the same section number may be another one.
	if (a == _activeSection && !(SkyEngine::_state.flags & FLAG_GAME_RESTORED))
		return true;
	_activeSection = a;
	// The players count sections from 1; their section 0 is the introduction.
	if (_music)
		_music->switchSection((uint8)(a + 1));
	if (_sound)
		_sound->switchSection((uint8)(a + 1));
	_grid->reloadAllGrids();
	SkyEngine::_state.flags &= ~FLAG_GAME_RESTORED;
	return true;
}

// The panel may replace the whole game state, so the calling script yields instead of going on
// with values from before.
bool Logic::fn_restore_game(uint32 a, uint32 b, uint32 c) {
	if (_control)
		_control->runSlotPanel();
	return false;
}

bool Logic::fn_restart_game(uint32 a, uint32 b, uint32 c) {
	if (_control)
		_control->restartFromStart();
	return false;
}

bool Logic::fn_quit_to_dos(uint32 a, uint32 b, uint32 c) {
	SkyEngine::_state.quitRequested = true;
	return false;
}

bool Logic::fn_skip_intro_code(uint32 a, uint32 b, uint32 c) {
	SkyEngine::_state.introDone = true;
	return true;
}

// The file list held in compact id, copied into list and ended by 0 within
// the compact; null when id is no compact, so that the disk keeps what it
// was asked for before.
const uint16 *Logic::fileList(uint16 id, uint16 *list) {
	const uint16 *files = (const uint16 *)_compacts->compactAt(id);
	if (!files)
		return nullptr;
	const uint32 size = _compacts->compactSize(id);
	uint32 n = 0;
	// Stops one short of the list's size to leave room for the ending 0, so at most 59 files are
	// taken.
	for (; n < size && n < Disk::kListSize - 1 && files[n]; n++)
		list[n] = files[n];
	list[n] = 0;
	return list;
}

bool Logic::fn_cache_chip(uint32 a, uint32 b, uint32 c) {
	// The effects are stopped before the files they may be playing from are exchanged.
	if (_sound)
		_sound->stopFx();
	uint16 list[Disk::kListSize];
	_disk->cacheChipFiles(fileList((uint16)a, list));
	return true;
}

bool Logic::fn_cache_fast(uint32 a, uint32 b, uint32 c) {
	uint16 list[Disk::kListSize];
	_disk->cacheFastFiles(fileList((uint16)a, list));
	return true;
}

bool Logic::fn_mini_load(uint32 a, uint32 b, uint32 c) {
	_disk->loadOneFile((uint16)a);
	return true;
}

bool Logic::fn_flush_buffers(uint32 a, uint32 b, uint32 c) {
	_disk->flushCaches();
	return true;
}

// Has nothing to do here but keeps its place in the function table, where the position is the
// number.
bool Logic::fn_flush_chip(uint32 a, uint32 b, uint32 c) {
	return true;
}

bool Logic::fn_draw_screen(uint32 a, uint32 b, uint32 c) {
	debug(5, "Call: fnDrawScreen(%X, %X)", a, b);
	// Kept in the state beside the screen itself, as fn_set_palette and fn_fade_up do, so that it
	// names the palette last asked for.
	SkyEngine::_state.paletteId = a;
	_screen->fnDrawScreen(a, b);
	// On this screen one object is sent a sync with each drawing, whether or not it is on the
	// current logic list.
	if (_scriptVariables[SCREEN] == kGardenScreen) {
		debug(1, "sending gardener sync");
		sendSync(_compacts->compactAt(kGardener), 1);
	}
	return true;
}

bool Logic::fn_set_palette(uint32 a, uint32 b, uint32 c) {
	_screen->setCompactPalette(a);
	SkyEngine::_state.paletteId = a;
	return true;
}

bool Logic::fn_fade_down(uint32 a, uint32 b, uint32 c) {
	_screen->fnFadeDown(a);
	return true;
}

bool Logic::fn_fade_up(uint32 a, uint32 b, uint32 c) {
	SkyEngine::_state.paletteId = a;
	_screen->fnFadeUp(a, b);
	return true;
}

bool Logic::fn_blank_screen(uint32 a, uint32 b, uint32 c) {
	_screen->clearScreen();
	return true;
}

// Sequences outside the short list are passed over, and the script goes on as if they had been
// played.
bool Logic::fn_new_swing_seq(uint32 a, uint32 b, uint32 c) {
	for (uint16 seq : kSwingSequences) {
		if (seq == a) {
			_screen->playSequenceItem((uint16)a);
			return true;
		}
	}
	debug(1, "Logic::fnNewSwingSeq: ignored seq %d", a);
	return true;
}

bool Logic::fn_wait_swing_end(uint32 a, uint32 b, uint32 c) {
	_screen->waitSequenceEnd();
	return true;
}

bool Logic::fn_printf(uint32 a, uint32 b, uint32 c) {
	printf("fnPrintf: %d\n", (int)a);
	return true;
}

bool Logic::fn_start_fx(uint32 a, uint32 b, uint32 c) {
	// b is cut to its lowest bit, so 3 acts as 1 and 2 as 0.
	_sound->startFx(a, (uint8)(b & 1));
	return true;
}

bool Logic::fn_stop_fx(uint32 a, uint32 b, uint32 c) {
	_sound->stopFx();
	return true;
}

bool Logic::fn_pause_fx(uint32 a, uint32 b, uint32 c) {
	_sound->pauseFx();
	return true;
}

bool Logic::fn_un_pause_fx(uint32 a, uint32 b, uint32 c) {
	_sound->unpauseFx();
	return true;
}

bool Logic::fn_start_music(uint32 a, uint32 b, uint32 c) {
	if (_music && !(SkyEngine::_state.flags & FLAG_MUSIC_OFF))
		_music->startMusic((uint16)a);
	// Noted even when music is switched off, so the state tells which piece belongs to the present
	// scene.
	SkyEngine::_state.musicPiece = (uint16)a;
	return true;
}

bool Logic::fn_stop_music(uint32 a, uint32 b, uint32 c) {
	// Piece 0 stands for silence.
	if (_music)
		_music->startMusic(0);
	SkyEngine::_state.musicPiece = 0;
	return true;
}

// A demo ends where its sections end; the game-over message shows as the
// game ends.
bool Logic::endDemo() {
	SkyEngine::_state.quitRequested = true;
	return false;
}

bool Logic::fn_leave_section(uint32 a, uint32 b, uint32 c) {
	if (SkyEngine::versionIsDemo())
		return endDemo();
	// Undoes the exchange that fn_enter_section makes for this section, so the usual object
	// pointers are back for the next one.
	if (a == kTerminalSection && _mouse)
		_mouse->loadObjectPointers(Mouse::kObjectPointerFile);
	return true;
}

// The order matters: the old section is left while CUR_SECTION still names it, then the table is
// replaced, then the new section is entered. saved must hold as many values as the table. In a
// demo the first step is left out because leaving a section ends the game there.
void Logic::replaceVariables(const uint32 *saved) {
	if (!SkyEngine::versionIsDemo())
		fn_leave_section(_scriptVariables[CUR_SECTION], 0, 0);
	memcpy(_scriptVariables, saved, sizeof(_scriptVariables));
	fn_enter_section(_scriptVariables[CUR_SECTION], 0, 0);
}

// A new game begins in section 0 with piece 2. The first call finds no active section and so loads
// the grids.
void Logic::startFirstScreen() {
	fn_enter_section(0, 0, 0);
	if (_music)
		_music->startMusic(2);
	SkyEngine::_state.musicPiece = 2;
}

// Waits until a click has put a value into THE_CHOSEN_ONE. The player's control ends before the
// script goes on, as it was given only for the choice.
void Logic::choose() {
	if (!_scriptVariables[THE_CHOSEN_ONE])
		return;
	fn_no_human(0, 0, 0);
	SkyEngine::_state.flags &= ~FLAG_CHOOSING;
	_compact->logic = L_SCRIPT;
	script();
}

void Logic::cursor() {
	if (_text && _mouse)
		_text->placeAtPointer(_compact, _mouse->pointerX(), _mouse->pointerY());
}

// One cycle of a talk. It ends by a click, by the end of the speech or by the countdown in
// talkTime; each way leaves the speaker with a closed mouth or its last frame, clears the text
// line where there is one, and goes on with the script.
void Logic::talk() {
	const uint16 id = (uint16)_scriptVariables[CUR_ID];
	bool skippable = false;
	for (uint16 talker : kSkippableTalkers)
		skippable = skippable || talker == id;
	auto standStill = [&]() {
		// Clearing the list id makes the closed mouth stay: later cycles of the talk have no
		// animation left to show.
		if (_compact->animListId) {
			_compact->frame = _compact->arrivalWord;
			_compact->animListId = 0;
		}
	};
	auto clearLine = [&]() {
		// 0 means no line, and the two highest values are markers, so none of them may be looked
		// up as a line.
		if (_compact->talkTextId && _compact->talkTextId < 0xFFFE) {
			if (Compact *line = _compacts->compactAt(_compact->talkTextId))
				line->status = 0;
		}
	};
	const bool speaking = _sound && _sound->speechPlaying();
	// takeClick comes last in the test, so a click during a talk that cannot be skipped is left
	// for others to use.
	if (_mouse && skippable && _mouse->takeClick()) {
		if ((SkyEngine::_state.flags & FLAG_ALLOW_SPEECH) && speaking)
			_sound->stopSpeech();
		clearLine();
		standStill();
		_compact->logic = L_SCRIPT;
		script();
		return;
	}
	// This marker means a talk without text that lasts as long as the speech and takes no account
	// of talkTime.
	if (_compact->talkTextId == 0xFFFF && !speaking) {
		_compact->logic = L_SCRIPT;
		standStill();
		script();
		return;
	}
	if (_compact->animListId) {
		const uint16 *entry = _compacts->animListPointer(_compact);
		// In a silent talk the mouth closes when the count stands at 3, shortly before the line
		// goes.
		if (!entry || entry[0] == 0 || (_compact->talkTime == 3 && !speaking)) {
			standStill();
		} else {
			// Only the frame of an entry is used, so a speaker stays in its place.
			_compact->frame = (uint16)(entry[2] + _compact->offset);
			_compact->animListPos += 3;
		}
	}
	// While the voice plays the count stands still. When it has ended, a talkTime of 10 is counted
	// down, and the tenth silent cycle clears the line and goes on with the script.
	if (speaking && _compact->talkTime)
		return;
	if (!speaking && _compact->talkTime && --_compact->talkTime)
		return;
	clearLine();
	_compact->logic = L_SCRIPT;
	script();
}

} // End of namespace Sky
