#include "engines/sky/logic.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/sky.h"

#include <string.h>

namespace Sky {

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

const uint16 kSyncEntry = 0xFFFF;
const uint16 kEffectEntry = 0xFFFE;
const uint16 kMegaSetStride = 144;
const uint16 kFirstTableFrame = 64;

// Start values: the variables a new game does not start at 0, and the
// script references, which differ in the early floppy release 288.
struct VariableStart {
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
	0,                     // AUTOROUTE
	0,                     // AR_ANIM
	&Logic::ar_turn,       // AR_TURNING
	&Logic::alt,           // ALT
	&Logic::anim,          // MOD_ANIM
	&Logic::turn,          // TURNING
	0,                     // CURSOR
	0,                     // TALK
	0,                     // LISTEN
	0,                     // STOPPED
	0,                     // CHOOSE
	&Logic::frames,        // FRAMES
	&Logic::pause,         // PAUSE
	&Logic::wait_sync,     // WAIT_SYNC
	&Logic::simple_anim    // SIMPLE MOD
};

} // End of anonymous namespace

#define MCODE(name) { #name, &Logic::name }
#define MCODE_ELSEWHERE(name) { #name, 0 }

// The script functions by number, as the console names them.
const Logic::McodeEntry Logic::kMcodeTable[kMcodeCount] = {
	MCODE_ELSEWHERE(fn_cache_chip),         // 0
	MCODE_ELSEWHERE(fn_cache_fast),
	MCODE_ELSEWHERE(fn_draw_screen),
	MCODE_ELSEWHERE(fn_ar),
	MCODE(fn_ar_animate),
	MCODE(fn_idle),
	MCODE(fn_interact),
	MCODE(fn_start_sub),
	MCODE(fn_they_start_sub),
	MCODE(fn_assign_base),
	MCODE_ELSEWHERE(fn_disk_mouse),         // 10
	MCODE_ELSEWHERE(fn_normal_mouse),
	MCODE_ELSEWHERE(fn_blank_mouse),
	MCODE_ELSEWHERE(fn_cross_mouse),
	MCODE_ELSEWHERE(fn_cursor_right),
	MCODE_ELSEWHERE(fn_cursor_left),
	MCODE_ELSEWHERE(fn_cursor_down),
	MCODE_ELSEWHERE(fn_open_hand),
	MCODE_ELSEWHERE(fn_close_hand),
	MCODE_ELSEWHERE(fn_get_to),
	MCODE_ELSEWHERE(fn_set_to_stand),       // 20
	MCODE_ELSEWHERE(fn_turn_to),
	MCODE(fn_arrived),
	MCODE(fn_leaving),
	MCODE(fn_set_alternate),
	MCODE(fn_alt_set_alternate),
	MCODE_ELSEWHERE(fn_kill_id),
	MCODE_ELSEWHERE(fn_no_human),
	MCODE_ELSEWHERE(fn_add_human),
	MCODE_ELSEWHERE(fn_add_buttons),
	MCODE_ELSEWHERE(fn_no_buttons),         // 30
	MCODE_ELSEWHERE(fn_set_stop),
	MCODE_ELSEWHERE(fn_clear_stop),
	MCODE_ELSEWHERE(fn_pointer_text),
	MCODE(fn_quit),
	MCODE_ELSEWHERE(fn_speak_me),
	MCODE_ELSEWHERE(fn_speak_me_dir),
	MCODE_ELSEWHERE(fn_speak_wait),
	MCODE_ELSEWHERE(fn_speak_wait_dir),
	MCODE_ELSEWHERE(fn_chooser),
	MCODE_ELSEWHERE(fn_highlight),          // 40
	MCODE_ELSEWHERE(fn_text_kill),
	MCODE(fn_stop_mode),
	MCODE_ELSEWHERE(fn_we_wait),
	MCODE(fn_send_sync),
	MCODE(fn_send_fast_sync),
	MCODE(fn_send_request),
	MCODE(fn_clear_request),
	MCODE(fn_check_request),
	MCODE_ELSEWHERE(fn_start_menu),
	MCODE_ELSEWHERE(fn_unhighlight),        // 50
	MCODE_ELSEWHERE(fn_face_id),
	MCODE_ELSEWHERE(fn_foreground),
	MCODE_ELSEWHERE(fn_background),
	MCODE_ELSEWHERE(fn_new_background),
	MCODE_ELSEWHERE(fn_sort),
	MCODE_ELSEWHERE(fn_no_sprite_engine),
	MCODE_ELSEWHERE(fn_no_sprites_a6),
	MCODE_ELSEWHERE(fn_reset_id),
	MCODE(fn_toggle_grid),
	MCODE(fn_pause),                        // 60
	MCODE_ELSEWHERE(fn_run_anim_mod),
	MCODE_ELSEWHERE(fn_simple_mod),
	MCODE_ELSEWHERE(fn_run_frames),
	MCODE(fn_await_sync),
	MCODE(fn_inc_mega_set),
	MCODE(fn_dec_mega_set),
	MCODE(fn_set_mega_set),
	MCODE_ELSEWHERE(fn_move_items),
	MCODE_ELSEWHERE(fn_new_list),
	MCODE_ELSEWHERE(fn_ask_this),           // 70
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
	MCODE_ELSEWHERE(fn_set_palette),
	MCODE_ELSEWHERE(fn_text_module),
	MCODE(fn_change_name),
	MCODE_ELSEWHERE(fn_mini_load),
	MCODE_ELSEWHERE(fn_flush_buffers),
	MCODE_ELSEWHERE(fn_flush_chip),
	MCODE_ELSEWHERE(fn_save_coods),
	MCODE_ELSEWHERE(fn_plot_grid),
	MCODE_ELSEWHERE(fn_remove_grid),
	MCODE_ELSEWHERE(fn_eyeball),            // 90
	MCODE_ELSEWHERE(fn_cursor_up),
	MCODE_ELSEWHERE(fn_leave_section),
	MCODE_ELSEWHERE(fn_enter_section),
	MCODE_ELSEWHERE(fn_restore_game),
	MCODE_ELSEWHERE(fn_restart_game),
	MCODE_ELSEWHERE(fn_new_swing_seq),
	MCODE_ELSEWHERE(fn_wait_swing_end),
	MCODE_ELSEWHERE(fn_skip_intro_code),
	MCODE_ELSEWHERE(fn_blank_screen),
	MCODE_ELSEWHERE(fn_print_credit),       // 100
	MCODE_ELSEWHERE(fn_look_at),
	MCODE_ELSEWHERE(fn_linc_text_module),
	MCODE_ELSEWHERE(fn_text_kill2),
	MCODE_ELSEWHERE(fn_set_font),
	MCODE_ELSEWHERE(fn_start_fx),
	MCODE_ELSEWHERE(fn_stop_fx),
	MCODE_ELSEWHERE(fn_start_music),
	MCODE_ELSEWHERE(fn_stop_music),
	MCODE_ELSEWHERE(fn_fade_down),
	MCODE_ELSEWHERE(fn_fade_up),            // 110
	MCODE_ELSEWHERE(fn_quit_to_dos),
	MCODE_ELSEWHERE(fn_pause_fx),
	MCODE_ELSEWHERE(fn_un_pause_fx),
	MCODE_ELSEWHERE(fn_printf)
};

#undef MCODE
#undef MCODE_ELSEWHERE

Logic::Logic(CompactDatabase *compacts, Disk *disk)
	: _compacts(compacts), _disk(disk), _stackTop(0), _compact(0), _activeSection(255), _resumeOffset(0),
	  _scratchVariable(0) {
	memset(_loadedModules, 0, sizeof(_loadedModules));
	memset(_moduleSizes, 0, sizeof(_moduleSizes));
	memset(_stack, 0, sizeof(_stack));
	resetScriptVariables();
}

Logic::~Logic() {
	for (int i = 0; i < kModuleCount; i++)
		delete[] _loadedModules[i];
}

void Logic::resetScriptVariables() {
	memset(_scriptVariables, 0, sizeof(_scriptVariables));
	const bool early = SkyEngine::_state.dataVersion == 288;
	for (const VariableStart &s : kVariableStarts)
		_scriptVariables[s.variable] = early ? s.value288 : s.value;
}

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
	const uint32 n = byteOffset / 4;
	if (n < kScriptVariableCount)
		return _scriptVariables[n];
	warning("Script variable offset %u lies beyond the %d variables", byteOffset, kScriptVariableCount);
	_scratchVariable = 0;
	return _scratchVariable;
}

Compact *Logic::target(uint32 id) {
	Compact *cpt = _compacts->compactAt((uint16)id);
	if (!cpt)
		warning("Script function on compact %04X, which is not there", (uint16)id);
	return cpt;
}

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
	run.pc = (uint32)((int32)fromWord + byteDistance / 2);
}

uint16 Logic::runScript(uint16 scriptId, uint16 offset) {
	debug(3, "Doing Script %x", (uint32)scriptId | (uint32)offset << 16);
	ScriptRun run;
	if (!startScript(run, scriptId, offset))
		return 0;
	for (uint32 executed = 0; executed < kCommandsPerRun; executed++) {
		const uint32 commandPc = run.pc;
		const uint16 command = fetchScriptWord(run);
		if (run.ended)
			return 0;
		if (command >= ARRAYSIZE(kScriptCommands))
			error("Unknown script command: %d", command);
		debug(6, "SCRIPT: %04X at %u: command %d", scriptId, commandPc, command);
		if (!(this->*kScriptCommands[command])(run))
			return _resumeOffset;
		if (run.ended)
			return 0;
	}
	warning("Script %04X ran %d commands without yielding; it goes on next cycle", scriptId, kCommandsPerRun);
	return (uint16)run.pc;
}

bool Logic::push_variable(ScriptRun &run) {
	push(variableAt(fetchScriptWord(run)));
	return true;
}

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

bool Logic::call_mcode(ScriptRun &run) {
	const uint16 count = fetchScriptWord(run);
	const uint16 function = fetchScriptWord(run) / 4;
	if (count > 3)
		error("Assertion failed: a <= 3 (%s, %d)", __FILE__, __LINE__);
	uint32 a = 0, b = 0, c = 0;
	if (count == 3)
		c = pop();
	if (count >= 2)
		b = pop();
	if (count >= 1)
		a = pop();
	if (run.ended)
		return true;
	Compact *saved = _compact;
	const bool goOn = callMcodeByNumber(function, a, b, c);
	_compact = saved;
	if (goOn)
		return true;
	_resumeOffset = (uint16)run.pc;
	return false;
}

bool Logic::more_than(ScriptRun &run) {
	const uint32 a = pop(), b = pop();
	push(b > a ? 1 : 0);
	return true;
}

bool Logic::script_exit(ScriptRun &run) {
	_resumeOffset = 0;
	return false;
}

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

bool Logic::push_offset(ScriptRun &run) {
	push(*_compacts->fieldPointer(_compact, fetchScriptWord(run)));
	return true;
}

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

bool Logic::skip_nz(ScriptRun &run) {
	const int16 distance = (int16)fetchScriptWord(run);
	if (pop() != 0)
		jump(run, run.pc, distance);
	return true;
}

bool Logic::restart_script(ScriptRun &run) {
	if (!startScript(run, run.scriptId, 0)) {
		_resumeOffset = 0;
		return false;
	}
	return true;
}

bool Logic::callMcodeByNumber(uint16 number, uint32 a, uint32 b, uint32 c) {
	if (number >= kMcodeCount) {
		warning("Unknown script function %d", number);
		return true;
	}
	const McodeEntry &entry = kMcodeTable[number];
	debug(6, "MCODE: %s(%d, %d, %d)", entry.name, a, b, c);
	if (!entry.function) {
		warning("Script function %s is not available", entry.name);
		return true;
	}
	return (this->*entry.function)(a, b, c);
}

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
	_scriptVariables[GET_OFF] = 0;
	runScript((uint16)script, (uint16)(script >> 16));
}

void Logic::runStopScript() {
	_compact->mode += 4;
	*_compacts->getSub(_compact, _compact->mode) = _compact->stopScript;
	*_compacts->getSub(_compact, _compact->mode + 2) = 0;
	_compact->logic = L_SCRIPT;
	script();
}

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
		if (id == kListContinues) {
			listId = pos < listSize ? list[pos] : 0;
			list = (const uint16 *)_compacts->compactAt(listId);
			listSize = _compacts->compactSize(listId);
			pos = 0;
			continue;
		}
		_scriptVariables[CUR_ID] = id;
		_compact = _compacts->compactAt(id);
		if (!_compact || !(_compact->status & ST_LOGIC))
			continue;
		debug(4, "LOGIC: %04X", id);
		if (_compact->logic < kLogicTypeCount) {
			const LogicHandler handler = kLogicHandlers[_compact->logic];
			if (handler)
				(this->*handler)();
			else if (_compact->logic != L_NONE)
				debug(1, "Logic type %s is not available", kLogicTypeNames[_compact->logic]);
		} else {
			warning("Compact %04X has the unknown logic type %d", id, _compact->logic);
		}
		_compact->sync = 0;
	}
}

uint16 *Logic::levelWord(uint16 offset) {
	return _compacts->getSub(_compact, offset);
}

void Logic::script() {
	for (uint32 changes = 0; changes < kLevelChangesPerCycle; changes++) {
		const uint16 mode = _compact->mode;
		uint16 *scriptWord = levelWord(mode);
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

void Logic::anim() {
	for (;;) {
		const uint16 *entry = _compacts->animListPointer(_compact);
		if (!entry || entry[0] == 0) {
			_compact->resultWord = 0;
			_compact->logic = L_SCRIPT;
			script();
			return;
		}
		_compact->animListPos += 3;
		if (entry[0] == kSyncEntry) {
			sendSync(_compacts->compactAt(entry[1]), entry[2]);
			continue;
		}
		if (entry[0] == kEffectEntry) {
			callMcodeByNumber(105, entry[1], 0, 0);  // fn_start_fx, channel 0
			continue;
		}
		_compact->x = entry[0];
		_compact->y = entry[1];
		_compact->frame = entry[2] | _compact->offset;
		return;
	}
}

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
	_compact->frame = frame >= kFirstTableFrame ? frame : (uint16)(frame + _compact->offset);
}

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

void Logic::frames() {
	if (!_compact->sync) {
		simple_anim();
		return;
	}
	_compact->resultWord = 0;
	_compact->logic = L_SCRIPT;
	script();
}

void Logic::pause() {
	if (--_compact->flag)
		return;
	_compact->logic = L_SCRIPT;
	script();
}

void Logic::wait_sync() {
	if (!_compact->sync)
		return;
	_compact->logic = L_SCRIPT;
	script();
}

// A new script level above the current one.
void Logic::pushLevel(Compact *cpt, uint16 scriptId, uint16 offset) {
	Compact *saved = _compact;
	_compact = cpt;
	cpt->mode += 4;
	*levelWord(cpt->mode) = scriptId;
	*levelWord(cpt->mode + 2) = offset;
	_compact = saved;
}

bool Logic::fn_idle(uint32 a, uint32 b, uint32 c) {
	_compact->logic = L_NONE;
	return true;
}

bool Logic::fn_ar_animate(uint32 a, uint32 b, uint32 c) {
	_compact->mood = 0;
	_compact->logic = L_AR_ANIM;
	return false;
}

bool Logic::fn_interact(uint32 a, uint32 b, uint32 c) {
	Compact *other = target(a);
	if (!other)
		return true;
	pushLevel(_compact, other->useScript, 0);
	_compact->logic = L_SCRIPT;
	return false;
}

bool Logic::fn_start_sub(uint32 a, uint32 b, uint32 c) {
	pushLevel(_compact, (uint16)a, (uint16)(a >> 16));
	return false;
}

bool Logic::fn_they_start_sub(uint32 a, uint32 b, uint32 c) {
	if (Compact *other = target(a))
		pushLevel(other, (uint16)b, (uint16)(b >> 16));
	return false;
}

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

bool Logic::fn_quit(uint32 a, uint32 b, uint32 c) {
	return false;
}

bool Logic::fn_stop_mode(uint32 a, uint32 b, uint32 c) {
	_compact->logic = L_STOPPED;
	return false;
}

bool Logic::fn_send_sync(uint32 a, uint32 b, uint32 c) {
	sendSync(target(a), (uint16)b);
	return false;
}

bool Logic::fn_send_fast_sync(uint32 a, uint32 b, uint32 c) {
	sendSync(target(a), (uint16)b);
	return true;
}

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

bool Logic::fn_random(uint32 a, uint32 b, uint32 c) {
	_scriptVariables[RND] = _rnd.getRandomNumber(65536) & a;
	return true;
}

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

bool Logic::fn_arrived(uint32 a, uint32 b, uint32 c) {
	_compact->leaving = (uint16)a;
	variableAt(a)++;
	return true;
}

bool Logic::fn_leaving(uint32 a, uint32 b, uint32 c) {
	_compact->watchedVar = 0;
	if (_compact->leaving) {
		variableAt(_compact->leaving)--;
		_compact->leaving = 0;
	}
	return true;
}

bool Logic::fn_toggle_grid(uint32 a, uint32 b, uint32 c) {
	_compact->status ^= ST_GRID_PLOT;
	return true;
}

} // End of namespace Sky
