/*
 * Gives a developer a text console for looking into and changing the running game, and formats
 * trace lines for the script interpreter. The constructor ties command words to handler methods; a
 * handler checks its arguments, prints its answer or a usage example, and returns true even when
 * the arguments were no good. The handlers work on live state, namely the engine's flags, the
 * static script variables and the compacts in the database, so a value set here is the one the
 * game reads next. Name tables near the top translate numbers to text for both halves, and their
 * order is what ties a name to its number. The trace functions at the end keep no state and print
 * only at the trace debug level.
 */
#include "engines/sky/debug.h"

#include "common/debug.h"
#include "common/str.h"
#include "common/util.h"
#include "engines/sky/compact.h"
#include "engines/sky/grid.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sky {

namespace {

// The logic handlers by logic type, as the trace names them.
const char *const kLogicHandlerNames[kLogicTypeCount] = {
	"return", "Logic::script", "Logic::auto_route", "Logic::ar_anim", "Logic::ar_turn", "Logic::alt", "Logic::anim",
	"Logic::turn", "Logic::cursor", "Logic::talk", "Logic::listen", "Logic::stopped", "Logic::choose",
	"Logic::frames", "Logic::pause", "Logic::wait_sync", "Logic::simple_anim"
};

// One interpreter command as the trace shows it. The operand count is the number of 16-bit words
// that script() reads after the command, so a count that is too high makes it read beyond the
// command's own operands.
struct ScriptCommandName {
	const char *name;
	uint16 operands;
};

// The script commands by number.
const ScriptCommandName kScriptCommandNames[Debug::kScriptCommandCount] = {
	{ "push_variable", 1 }, { "less_than", 0 }, { "push_number", 1 }, { "not_equal", 0 }, { "if_and", 0 },
	{ "skip_zero", 1 }, { "pop_var", 1 }, { "minus", 0 }, { "plus", 0 }, { "skip_always", 1 }, { "if_or", 0 },
	{ "call_mcode", 2 }, { "more_than", 0 }, { "script_exit", 0 }, { "switch", 1 }, { "push_offset", 1 },
	{ "pop_offset", 1 }, { "is_equal", 0 }, { "skip_nz", 1 }, { "script_exit", 0 }, { "restart_script", 0 }
};
// Positions of push_variable and pop_var in the table above. Their operand names a variable, so
// script() prints it as a name and not as a plain number; these two values have to follow if the
// table is reordered.
const uint16 kPushVariable = 0, kPopVar = 6;

// Accepts whatever number a script operand yields: one at or beyond the end of the name table
// gives a fixed text instead of an out-of-range read.
const char *variableName(uint32 number) {
	return number < (uint32)Debugger::kNamedVariables ? Debugger::kVariableNames[number] : "(unnamed)";
}

// The base script of each section for the "section" command; section 6
// plays in section 4.
const uint16 kSectionBaseScripts[] = { 106, 103, 104, 109, 113, 117, 115 };
// The section that is entered when 6 is asked for. Just the entered section is replaced; the base
// script still comes from position 6 of the table above, so "section 6" enters section 4 with
// script 115, while "section 4" enters it with 113.
const uint32 kSectionOfSix = 4;
// Id of the compact that receives the base script and has its megaSet cleared when the section
// command runs.
const uint16 kFoster = 3;

const char *onOff(bool on) {
	return on ? "on" : "off";
}

const char *yesNo(bool yes) {
	return yes ? "yes" : "no";
}

// Pairs a status bit with the line that reports it. The text is used directly as a printf format
// with one string argument, so it must hold exactly one %s and no other conversion.
struct StatusBitName {
	uint16 bit;
	const char *text;
};
// dumpCompact() walks this table from top to bottom, so its order is the order of the printed
// lines. A new status bit needs no more than a new row here.
const StatusBitName kStatusBits[] = {
	{ ST_BACKGROUND, "           : background  : %s\n" },
	{ ST_FOREGROUND, "           : foreground  : %s\n" },
	{ ST_SORT, "           : sort list   : %s\n" },
	{ ST_RECREATE, "           : recreate    : %s\n" },
	{ ST_MOUSE, "           : mouse       : %s\n" },
	{ ST_COLLISION, "           : collision   : %s\n" },
	{ ST_LOGIC, "           : logic       : %s\n" },
	{ ST_GRID_PLOT, "           : on grid     : %s\n" },
	{ ST_AR_PRIORITY, "           : ar priority : %s\n" }
};

// A compact's logic field is printed as found, so a value outside the table is answered with a
// fixed word and never used as an index.
const char *logicTypeName(uint16 type) {
	return type < kLogicTypeCount ? Logic::kLogicTypeNames[type] : "unknown";
}

// Marker word inside a logic list: the word after it is the id of the list where the walk goes on.
// A zero word, by contrast, ends the walk.
const uint16 kListContinues = 0xFFFF;

} // End of anonymous namespace

// The position of a name is the number of its script variable: Cmd_ScriptVar() uses the same index
// for this table and for Logic::_scriptVariables. Adding or dropping a name in the middle would
// make the later names read and write the wrong variables. The list must also fill kNamedVariables
// entries, because missing ones would be null pointers and the strcmp() in the lookup cannot take
// those.
const char *const Debugger::kVariableNames[kNamedVariables] = {
	"result", "screen", "logic_list_no", "safe_logic_list", "low_list_no", "high_list_no", "mouse_list_no",
	"safe_mouse_list", "draw_list_no", "second_draw_list", "do_not_use", "music_module", "cur_id", "mouse_status",
	"mouse_stop", "button", "but_repeat", "special_item", "get_off", "safe_click", "click_id", "player_id", "cursor_id",
	"pointer_pen", "last_pal", "safex", "safey", "player_x", "player_y", "player_mood", "player_screen", "old_x",
	"old_y", "joey_x", "joey_y", "joey_list", "flag", "hit_id", "player_target", "joey_target", "mega_target",
	"layer_0_id", "layer_1_id", "layer_2_id", "layer_3_id", "grid_1_id", "grid_2_id", "grid_3_id", "stop_grid",
	"text_rate", "text_speed", "the_chosen_one", "chosen_anim", "text1", "anim1", "text2", "anim2", "text3", "anim3",
	"text4", "anim4", "text5", "anim5", "text6", "anim6", "text7", "anim7", "text8", "anim8", "o0", "o1", "o2", "o3",
	"o4", "o5", "o6", "o7", "o8", "o9", "o10", "o11", "o12", "o13", "o14", "o15", "o16", "o17", "o18", "o19", "o20",
	"o21", "o22", "o23", "o24", "o25", "o26", "o27", "o28", "o29", "first_icon", "menu_length", "scroll_offset", "menu",
	"object_held", "icon_lit", "at_sign", "fire_exit_flag", "small_door_flag", "jobs_greet", "lamb_greet", "knob_flag",
	"lazer_flag", "cupb_flag", "jobs_loop", "done_something", "rnd", "jobs_text", "jobs_loc1", "jobs_loc2", "jobs_loc3",
	"id_talking", "alarm", "alarm_count", "clearing_alarm", "jobs_friend", "joey_born", "joey_text", "joey_peeved",
	"knows_linc", "linc_overmann", "reich_entry", "seen_lock", "wshop_text", "knows_firedoor", "knows_furnace",
	"jobs_got_spanner", "jobs_got_sandwich", "jobs_firedoor", "knows_transporter", "joey_loc1", "joey_loc2",
	"joey_loc3", "joey_screen", "cur_section", "old_section", "joey_section", "lamb_section", "knows_overmann",
	"jobs_overmann", "jobs_seen_joey", "anita_text", "anit_loc1", "anit_loc2", "anit_loc3", "lamb_friend", "lamb_sick",
	"lamb_crawly", "lamb_loc1", "lamb_loc2", "lamb_loc3", "lamb_got_spanner", "lamb_text", "knows_auditor",
	"lamb_security", "lamb_auditor", "fore_text", "transporter_alive", "anita_friend", "anita_stop", "anita_count",
	"knows_security", "fore_loc1", "fore_loc2", "fore_loc3", "fore_friend", "knows_dlinc", "seen_lift", "player_sound",
	"guard_linc", "guard_text", "guar_loc1", "guar_loc2", "guar_loc3", "guard_talk", "lamb_out", "guard_warning",
	"wshp_loc1", "wshp_loc2", "wshp_loc3", "jobs_linc", "knows_port", "jobs_port", "joey_overmann", "joey_count",
	"knows_pipes", "knows_hobart", "fore_hobart", "fore_overmann", "anit_text", "seen_eye", "anita_dlinc",
	"seen_dis_lift", "lamb_move_anita", "lamb_stat", "machine_stops", "guard_stat", "guard_hobart", "gordon_text",
	"gord_loc1", "gord_loc2", "gord_loc3", "lamb_hobart", "anita_loc1", "anita_loc2", "anita_loc3", "knows_elders",
	"anita_elders", "anita_overmann", "stay_here", "joey_pause", "knows_break_in", "joey_break_in", "joey_lift",
	"stair_talk", "blown_top", "tamper_flag", "knows_reich", "gordon_reich", "open_panel", "panel_count", "wreck_text",
	"press_button", "touch_count", "gordon_overmann", "lamb_reich", "exit_stores", "henri_text", "henr_loc1",
	"henr_loc2", "henr_loc3", "got_sponsor", "used_deodorant", "lob_dad_text", "lob_son_text", "scan_talk", "dady_loc1",
	"dady_loc2", "dady_loc3", "samm_loc1", "samm_loc2", "samm_loc3", "dirty_card", "wrek_loc1", "wrek_loc2",
	"wrek_loc3", "crushed_nuts", "got_port", "anita_port", "got_jammer", "knows_anita", "anita_hobart", "local_count",
	"lamb_joey", "stop_store", "knows_suit", "joey_box", "asked_box", "shell_count", "got_cable", "local_flag",
	"search_flag", "rad_count", "rad_text", "radm_loc1", "radm_loc2", "radm_loc3", "gordon_off", "knows_jobsworth",
	"rad_back_flag", "lamb_lift", "knows_cat", "lamb_screwed", "tour_flag", "foreman_reactor", "foreman_anita",
	"burke_text", "burk_loc1", "burk_loc2", "burk_loc3", "burke_anchor", "jason_text", "jaso_loc1", "jaso_loc2",
	"helg_loc2", "say_to_helga", "interest_count", "anchor_text", "anchor_overmann", "anch_loc1", "anch_loc2",
	"anch_loc3", "anchor_count", "lamb_anchor", "anchor_port", "knows_stephen", "knows_ghoul", "anchor_talk",
	"joey_hook", "joey_done_dir", "bios_loc1", "bios_loc2", "bios_loc3", "got_hook", "anchor_anita", "trev_loc1",
	"trev_loc2", "trev_loc3", "trevor_text", "trev_text", "trev_overmann", "lamb_smell", "art_flag", "trev_computer",
	"helga_text", "helg_loc1", "helg_loc3", "bios_loc4", "gallagher_text", "gall_loc1", "gall_loc2", "gall_loc3",
	"warn_lamb", "open_apts", "store_count", "foreman_auditor", "frozen_assets", "read_report", "seen_holo",
	"knows_subway", "exit_flag", "father_text", "lamb_fix", "read_briefing", "seen_shaft", "knows_mother",
	"console_type", "hatch_selected", "seen_walters", "joey_fallen", "jbel_loc1", "lbel_loc1", "lbel_loc2",
	"jobsworth_speech", "jobs_alert", "jobs_alarmed_ref", "safe_joey_recycle", "safe_joey_sss", "safe_joey_mission",
	"safe_trans_mission", "safe_slot_mission", "safe_corner_mission", "safe_joey_logic", "safe_gordon_speech",
	"safe_button_mission", "safe_dad_speech", "safe_son_speech", "safe_skorl_speech", "safe_uchar_speech",
	"safe_wreck_speech", "safe_anita_speech", "safe_lamb_speech", "safe_foreman_speech", "joey_42_mission",
	"joey_junction_mission", "safe_welder_mission", "safe_joey_weld", "safe_radman_speech", "safe_link_7_29",
	"safe_link_29_7", "safe_lamb_to_3", "safe_lamb_to_2", "safe_burke_speech", "safe_burke_1", "safe_burke_2",
	"safe_dr_1", "safe_body_speech", "joey_bell", "safe_anchor_speech", "safe_anchor", "safe_pc_mission",
	"safe_hook_mission", "safe_trevor_speech", "joey_fact", "safe_helga_speech", "helga_mission", "gal_bel_speech",
	"safe_glass_mission", "safe_lamb_fact_return", "lamb_part_2", "safe_lamb_bell_return", "safe_lamb_bell",
	"safe_cable_mission", "safe_foster_tour", "safe_lamb_tour", "safe_foreman_logic", "safe_lamb_leave", "safe_lamb_3",
	"safe_lamb_2", "into_linc", "out_10", "out_74", "safe_link_28_31", "safe_link_31_28", "safe_exit_linc",
	"safe_end_game", "which_linc", "lift_moving", "lift_on_screen", "barrel_on_screen", "convey_on_screen",
	"shades_searched", "joey_wiz", "slot_slotted", "motor_flag", "panel_flag", "switch_flag", "steam_flag",
	"steam_fx_no", "factory_flag", "power_door_open", "left_skull_flag", "right_skull_flag", "monitor_watching",
	"left_lever_flag", "right_lever_flag", "lobby_door_flag", "weld_stop", "cog_flag", "sensor_flag", "look_through",
	"welder_nut_flag", "s7_lift_flag", "s29_lift_flag", "whos_at_lift_7", "whos_at_lift_29", "lift_power", "whats_joey",
	"seen_box", "seen_welder", "flap_flag", "s15_floor", "foreman_friend", "locker1_flag", "locker2_flag",
	"locker3_flag", "whats_in_locker", "knows_radsuit", "radman_anita", "at_anita", "coat_flag", "dressed_as",
	"s14_take", "reactor_door_flag", "joey_in_lift", "chair_27_flag", "at_body_flag", "at_gas_flag", "anchor_seated",
	"door_23_jam", "door_20_jam", "reich_door_flag", "reich_door_jam", "lamb_door_flag", "lamb_door_jam", "pillow_flag",
	"cat_food_flag", "helga_up", "got_magazine", "trevs_doing", "card_status", "card_fix", "lamb_gallager",
	"locker_11_flag", "ever_opened", "linc_10_flag", "chair_10_flag", "skorl_flag", "lift_pause", "lift_in_use",
	"gordon_back", "furnace_door_flag", "whos_with_gall", "read_news", "whos_at_lift_28", "s28_lift_flag",
	"mission_state", "anita_flag", "card_used", "gordon_catch", "car_flag", "first_jobs", "jobs_removed", "menu_id",
	"merks_tour_flag", "joey_foster_phase", "start_info_window", "ref_slab_on", "ref_up_mouse", "ref_down_mouse",
	"ref_left_mouse", "ref_right_mouse", "ref_disconnect_foster", "k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8",
	"k9", "k10", "k11", "k12", "k13", "k14", "k15", "k16", "k17", "k18", "k19", "k20", "k21", "k22", "k23", "k24",
	"k25", "k26", "k27", "k28", "k29", "a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12",
	"a13", "a14", "a15", "a16", "a17", "a18", "a19", "a20", "a21", "a22", "a23", "a24", "a25", "a26", "a27", "a28",
	"a29", "g0", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9", "g10", "g11", "g12", "g13", "g14", "g15", "g16",
	"g17", "g18", "g19", "g20", "g21", "g22", "g23", "g24", "g25", "g26", "g27", "g28", "g29", "window_subject",
	"file_text", "size_text", "auth_text", "note_text", "id_head_compact", "id_file_compact", "id_size_compact",
	"id_auth_compact", "id_note_compact", "pal_no", "strikes", "char_set_number", "eye90_blinded", "zap90",
	"eye90_frame", "eye91_blinded", "zap91", "eye91_frame", "bag_open", "bridge_a_on", "bridge_b_on", "bridge_c_on",
	"bridge_d_on", "bridge_e_on", "bridge_f_on", "bridge_g_on", "bridge_h_on", "green_slab", "red_slab", "foster_slab",
	"circle_slab", "slab1_mouse", "slab2_mouse", "slab3_mouse", "slab4_mouse", "slab5_mouse", "at_guardian",
	"guardian_there", "crystal_shattered", "virus_taken", "fs_command", "enter_digits", "next_page", "linc_digit_0",
	"linc_digit_1", "linc_digit_2", "linc_digit_3", "linc_digit_4", "linc_digit_5", "linc_digit_6", "linc_digit_7",
	"linc_digit_8", "linc_digit_9", "ref_std_on", "ref_std_exit_left_on", "ref_std_exit_right_on", "ref_advisor_188",
	"ref_shout_action", "ref_mega_click", "ref_mega_action", "ref_walter_speech", "ref_joey_medic",
	"ref_joey_med_logic", "ref_joey_med_mission72", "ref_ken_logic", "ref_ken_speech", "ref_ken_mission_hand",
	"ref_sc70_iris_opened", "ref_sc70_iris_closed", "ref_foster_enter_boardroom", "ref_father_speech",
	"ref_foster_enter_new_boardroom", "ref_hobbins_speech", "ref_sc82_jobs_sss", "brickwork", "door_67_68_flag",
	"crowbar_in_clot", "clot_ruptured", "clot_repaired", "walt_text", "walt_loc1", "walt_loc2", "walt_loc3",
	"walt_count", "medic_text", "seen_room_72", "seen_tap", "joey_med_seen72", "seen_secure_door", "ask_secure_door",
	"sc70_iris_flag", "sc70_iris_frame", "foster_on_sc70_iris", "sc70_grill_flag", "sc71_charging_flag",
	"sc72_slime_flag", "sc72_witness_sees_foster", "sc72_witness_killed", "sc73_gallagher_killed", "sc73_removed_board",
	"sc73_searched_corpse", "door_73_75_flag", "sc74_sitting_flag", "sc75_crashed_flag", "sc75_tissue_infected",
	"sc75_tongs_flag", "sc76_cabinet1_flag", "sc76_cabinet2_flag", "sc76_cabinet3_flag", "sc76_board_flag",
	"sc76_ken_prog_flag", "sc76_and2_up_flag", "ken_text", "ken_door_flag", "sc77_foster_hand_flag",
	"sc77_ken_hand_flag", "door_77_78_flag", "sc80_exit_flag", "ref_danielle_speech", "ref_danielle_go_home",
	"ref_spunky_go_home", "ref_henri_speech", "ref_buzzer_speech", "ref_foster_visit_dani", "ref_danielle_logic",
	"ref_jukebox_speech", "ref_vincent_speech", "ref_eddie_speech", "ref_blunt_speech", "ref_dani_answer_phone",
	"ref_spunky_see_video", "ref_spunky_bark_at_foster", "ref_spunky_smells_food", "ref_barry_speech",
	"ref_colston_speech", "ref_gallagher_speech", "ref_babs_speech", "ref_chutney_speech", "ref_foster_enter_court",
	"dani_text", "dani_loc1", "dani_loc2", "dani_loc3", "dani_buff", "dani_huff", "mother_hobart", "foster_id_flag",
	"knows_spunky", "dog_fleas", "op_flag", "chat_up", "buzz_loc1", "buzz_loc2", "blunt_text", "blun_loc1", "blun_loc2",
	"blun_loc3", "blunt_dan_info", "vincent_text", "vinc_loc1", "vinc_loc2", "vinc_loc3", "eddie_text", "eddi_loc1",
	"eddi_loc2", "eddi_loc3", "knows_dandelions", "barry_text", "bazz_loc1", "bazz_loc2", "bazz_loc3",
	"seen_cellar_door", "babs_text", "babs_loc1", "babs_loc2", "babs_loc3", "colston_text", "cols_loc1", "cols_loc2",
	"cols_loc3", "jukebox", "knows_soaking", "knows_complaint", "dog_bite", "new_prints", "knows_virus",
	"been_to_court", "danielle_target", "spunky_target", "henri_forward", "sc31_lift_flag", "sc31_food_on_plank",
	"sc31_spunky_at_plank", "dog_in_lake", "sc32_lift_flag", "sc33_shed_door_flag", "gardener_up", "babs_x", "babs_y",
	"foster_caching", "colston_caching", "band_playing", "colston_at_table", "sc36_next_dealer", "sc36_door_flag",
	"sc37_door_flag", "sc37_lid_loosened", "sc37_lid_used", "sc37_standing_on_box", "sc37_box_broken",
	"sc37_grill_state", "got_dog_biscuits", "sc38_video_playing", "dani_on_phone", "sc40_locker_1_flag",
	"sc40_locker_2_flag", "sc40_locker_3_flag", "sc40_locker_4_flag", "sc40_locker_5_flag", "seen_anita_corpse",
	"spunky_at_lift", "court_text", "blunt_knew_jobs", "credit_1_text", "credit_2_text", "id_credit_1", "id_credit_2",
	"glass_stolen", "foster_at_plank", "foster_at_guard", "man_talk", "man_loc1", "man_loc2", "man_loc3"
};

// Keeps the four pointers without taking ownership; the destructor frees none of them, so they
// have to outlive the debugger. The grid display starts switched off.
Debugger::Debugger(Logic *logic, Mouse *mouse, Screen *screen, CompactDatabase *compacts)
	: _logic(logic), _mouse(mouse), _screen(screen), _compacts(compacts), _showGrid(false) {
	// The words registered here are what the user types. Handlers print argv[0] in their usage
	// examples and not a fixed word, so a command can be renamed here without touching its help
	// text.
	registerCommand("info", this, &Debugger::Cmd_Info);
	registerCommand("showgrid", this, &Debugger::Cmd_ShowGrid);
	registerCommand("reloadgrid", this, &Debugger::Cmd_ReloadGrid);
	registerCommand("compact", this, &Debugger::Cmd_ShowCompact);
	registerCommand("logiccmd", this, &Debugger::Cmd_LogicCommand);
	registerCommand("scriptvar", this, &Debugger::Cmd_ScriptVar);
	registerCommand("section", this, &Debugger::Cmd_Section);
	registerCommand("logiclist", this, &Debugger::Cmd_LogicList);
}

Debugger::~Debugger() {
}

void Debugger::preEnter() {
}

// Brings the game's current mouse pointer back when the console is left. preEnter() prepares
// nothing, so there is nothing else to undo.
void Debugger::postEnter() {
	_mouse->showCurrentPointer();
}

// Reads the flags once, then tests the speech and text bits separately, since both can be on
// together. The arguments are ignored.
bool Debugger::Cmd_Info(int argc, const char **argv) {
	const uint32 flags = SkyEngine::_state.flags;
	// The data version is appended to a fixed "0.0" without padding, so a value of 365 prints as
	// 0.0365.
	consolePrintf("Beneath a Steel Sky version: 0.0%d\n", (int)SkyEngine::_state.dataVersion);
	consolePrintf("Speech: %s\n", onOff((flags & FLAG_ALLOW_SPEECH) != 0));
	consolePrintf("Text  : %s\n", onOff((flags & FLAG_ALLOW_TEXT) != 0));
	return true;
}

bool Debugger::Cmd_ShowGrid(int argc, const char **argv) {
	// The flag is flipped first, so the message and the test below both see the new state.
	_showGrid = !_showGrid;
	consolePrintf("Show grid: %s\n", _showGrid ? "On" : "Off");
	// Switching on needs no refresh. Switching off does, because grid marks already drawn would
	// otherwise stay until their part of the screen happened to be redrawn.
	if (!_showGrid)
		_screen->forceRefresh();
	return true;
}

bool Debugger::Cmd_ReloadGrid(int argc, const char **argv) {
	// The grid is reached through the logic object at the time of the call, so the debugger holds
	// no grid pointer that could go stale.
	_logic->grid()->reloadAllGrids();
	consolePrintf("Grid reloaded\n");
	return true;
}

// Serves two uses told apart by the second word: "list" prints section contents through
// listSection(), and other words are taken as a compact's name and go to dumpCompact(). With no
// second word it prints the examples.
bool Debugger::Cmd_ShowCompact(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Example: \"%s foster\" dumps compact \"foster\"\n", argv[0]);
		consolePrintf("Example: \"%s list 1\" lists all compacts from section 1\n", argv[0]);
		consolePrintf("Example: \"%s list 1 all\" lists all entities from section 1\n", argv[0]);
		return true;
	}
	// strcmp() returns nonzero when the strings differ, so this branch is the one for a compact
	// name. The word "list" is thereby reserved and cannot be looked up as a name.
	if (strcmp(argv[1], "list")) {
		// An id of 0 is the answer for a name that was not found, which is why it is reported as
		// unknown and not dumped.
		const uint16 id = _compacts->idOfCompact(argv[1]);
		if (!id)
			consolePrintf("Unknown compact: '%s'\n", argv[1]);
		else
			dumpCompact(id);
		return true;
	}
	// The count is tested first, so argv[3] is not touched unless it was given. For "compact list
	// 1 all" argc is 4 and the flag becomes true; "ALL" works too.
	const bool everything = argc > 3 && Common::String(argv[3]).equalsIgnoreCase("all");
	// With no section number there cannot be a fourth word either, so the flag is false here and
	// the walk over the sections prints compacts alone.
	if (argc < 3) {
		for (uint16 section = 0; section < _compacts->dataListCount(); section++)
			listSection(section, everything);
		return true;
	}
	const int section = atoi(argv[2]);
	// The range is checked while the number is still a signed int. Narrowed first, -1 would turn
	// into 65535 and the message would show a number the user never typed.
	if (section < 0 || section >= _compacts->dataListCount()) {
		consolePrintf("Section number %d does not exist\n", section);
		return true;
	}
	listSection((uint16)section, everything);
	return true;
}

// Prints a section in one of two layouts: compacts alone, one to a line, or entries of whatever
// type, gathered three to a line. The caller must have checked the section number against
// dataListCount().
void Debugger::listSection(uint16 section, bool everything) {
	consolePrintf("Compacts in section %d:\n", section);
	char line[256] = "";
	int inLine = 0;
	for (uint16 index = 0; index < _compacts->dataListLength(section); index++) {
		// An id holds the section in its top four bits and the index in the lower twelve: section
		// 2, index 5 gives 2005 in hexadecimal. dumpCompact() splits ids the same way.
		const uint16 id = (uint16)(section << 12 | index);
		uint16 type;
		char name[256];
		_compacts->compactInfo(id, 0, &type, name);
		if (!everything) {
			if (type == kCptCompact)
				consolePrintf("%04X: %s\n", id, name);
			// The short layout is finished with this entry, whether it was printed or passed over,
			// so the line buffer below stays empty in that mode.
			continue;
		}
		char entry[320];
		// The padding lines the columns up. An entry is 39 characters when type and name fit their
		// widths, so three of them with two separators take 121 and fit the line buffer. The
		// widths are minimums: a longer name is not shortened to 22, and snprintf() cuts only at
		// the end of the entry buffer.
		snprintf(entry, sizeof(entry), "%04X: %10s %22s", id, CompactDatabase::typeName(type), name);
		if (inLine)
			strncat(line, ", ", sizeof(line) - strlen(line) - 1);
		// The limit given to strncat() counts the characters to append without the terminator,
		// hence the extra one taken off. A line that would grow too long is cut short instead of
		// running over the buffer.
		strncat(line, entry, sizeof(line) - strlen(line) - 1);
		// A full line is printed and the buffer emptied, so the next entry starts without a
		// separator.
		if (++inLine == 3) {
			consolePrintf("%s\n", line);
			line[0] = 0;
			inLine = 0;
		}
	}
	// Prints what is left when the count is no multiple of three: seven entries give two full
	// lines and a last one with a single entry. An empty section prints nothing but its heading.
	if (inLine)
		consolePrintf("%s\n", line);
}

// Prints the main fields of one compact, with the ids it refers to resolved to names.
void Debugger::dumpCompact(uint16 id) {
	uint16 type;
	char name[256];
	Compact *cpt = _compacts->compactInfo(id, 0, &type, name);
	// The type has to be checked before a field is read, since an entry of another type does not
	// have the layout of a Compact. A null pointer ends here as well.
	if (type != kCptCompact || !cpt) {
		consolePrintf("Can't dump binary data\n");
		return;
	}
	// Splits the id into its two parts, the index in decimal: 3017 in hexadecimal is section 3, id
	// 23.
	consolePrintf("Compact %s: id = %04X, section %d, id %d\n", name, id, id >> 12, id & 0xFFF);
	consolePrintf("logic      : %04X: %s\n", cpt->logic, logicTypeName(cpt->logic));
	consolePrintf("status     : %04X\n", cpt->status);
	// The status is shown twice, as a raw number above and bit by bit here, so bits missing from
	// the table can still be seen in the number.
	for (const StatusBitName &bit : kStatusBits)
		consolePrintf(bit.text, yesNo((cpt->status & bit.bit) != 0));
	consolePrintf("sync       : %04X\n", cpt->sync);
	consolePrintf("screen     : %d\n", cpt->screen);
	// One buffer serves both lookups below, so the place name must be printed before the second
	// call overwrites it.
	char other[256];
	_compacts->compactInfo(cpt->place, 0, 0, other);
	consolePrintf("place      : %04X: %s\n", cpt->place, other);
	_compacts->compactInfo(cpt->getToTable, 0, 0, other);
	consolePrintf("get to tab : %04X: %s\n", cpt->getToTable, other);
	consolePrintf("x/y        : %d/%d\n", cpt->x, cpt->y);
}

// Calls a script routine by name with up to three numbers, just as a script could. It runs at once
// on the live game, and its result is not printed.
bool Debugger::Cmd_LogicCommand(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Example: %s fn_printf 42\n", argv[0]);
		return true;
	}
	if (!strcmp(argv[1], "list")) {
		for (const Logic::McodeEntry &entry : Logic::kMcodeTable)
			consolePrintf("%s\n", entry.name);
		return true;
	}
	// Arguments that are not typed stay 0, since the call further down passes three values in
	// every case.
	uint32 arguments[3] = { 0, 0, 0 };
	// The numbers start at argv[2]. For "logiccmd fn_printf 42" argc is 3, so the first pass
	// stores 42 and the second stops because 3 is not below 3. Words after the third number are
	// ignored.
	for (int i = 0; i < 3 && i + 2 < argc; i++)
		arguments[i] = (uint32)atoi(argv[i + 2]);
	// The match is exact, including case. The position in the table is the number the logic object
	// expects, so name and routine cannot drift apart.
	for (uint16 number = 0; number < Logic::kMcodeCount; number++) {
		if (!strcmp(argv[1], Logic::kMcodeTable[number].name)) {
			_logic->callMcodeByNumber(number, arguments[0], arguments[1], arguments[2]);
			return true;
		}
	}
	consolePrintf("Unknown function: '%s'\n", argv[1]);
	return true;
}

// Shows a script variable, or sets it first when a value follows the name. Variables without a
// name in the table cannot be reached from here.
bool Debugger::Cmd_ScriptVar(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Example: %s lamb_friend <value>\n", argv[0]);
		return true;
	}
	if (!strcmp(argv[1], "list")) {
		for (const char *name : kVariableNames)
			consolePrintf("%s\n", name);
		return true;
	}
	for (uint32 number = 0; number < (uint32)kNamedVariables; number++) {
		if (strcmp(argv[1], kVariableNames[number]))
			continue;
		// Stores only when a value was typed, so the bare name is a plain query. The line printed
		// afterwards reads the variable back, and both casts together keep negative input
		// readable: -1 is stored as 4294967295 and shown as -1.
		if (argc > 2)
			Logic::_scriptVariables[number] = (uint32)atoi(argv[2]);
		consolePrintf("%s = %d\n", argv[1], (int)Logic::_scriptVariables[number]);
		return true;
	}
	consolePrintf("Unknown ScriptVar: '%s'\n", argv[1]);
	return true;
}

// Moves the game to another section: enters it, gives the kFoster compact the matching base
// script, and clears that compact's megaSet.
bool Debugger::Cmd_Section(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Example: %s 4\n", argv[0]);
		return true;
	}
	char *end;
	const long section = strtol(argv[1], &end, 10);
	// Requires the whole word to be a number: "4x" leaves end on the x, and an empty word leaves
	// it at the start. The range test comes before the value is used as an index; seven scripts
	// allow 0 to 6.
	if (*end || end == argv[1] || section < 0 || section >= (long)ARRAYSIZE(kSectionBaseScripts)) {
		consolePrintf("Unknown section '%s'\n", argv[1]);
		return true;
	}
	// The section to enter and the script index part ways here, so the lines below must use
	// entered for the one and the typed section for the other.
	const uint32 entered = section == 6 ? kSectionOfSix : (uint32)section;
	_logic->fn_enter_section(entered, 0, 0);
	_logic->fn_assign_base(kFoster, kSectionBaseScripts[section], 0);
	// Looked up after the section change and not before it, and skipped if the database returns no
	// compact.
	if (Compact *foster = _compacts->compactAt(kFoster))
		foster->megaSet = 0;
	return true;
}

// Walks the current logic list and prints its compacts, following links into further lists.
// Superfluous parameters bring a remark, but the list is still printed.
bool Debugger::Cmd_LogicList(int argc, const char **argv) {
	if (argc > 1)
		consolePrintf("%s does not expect any parameters\n", argv[0]);
	// The variable is 32 bits wide while a compact id has 16, hence the cast. Setting
	// logic_list_no through scriptvar therefore changes where this walk starts.
	uint16 listId = (uint16)Logic::_scriptVariables[LOGIC_LIST_NO];
	char name[256];
	_compacts->compactInfo(listId, 0, 0, name);
	consolePrintf("Current LogicList: %04X (%s)\n", listId, name);
	// A list is stored in the database like a compact but read as a plain row of 16-bit words. The
	// size from the next line bounds pos, and so has to be fetched again whenever the list
	// changes.
	const uint16 *list = (const uint16 *)_compacts->compactAt(listId);
	uint16 size = _compacts->compactSize(listId);
	// A list that leads back into itself is followed a bounded number of
	// steps.
	for (uint32 pos = 0, steps = 0; list && pos < size && list[pos] && steps < 10000; steps++) {
		const uint16 id = list[pos++];
		// With the words 0003, FFFF, 1005 the walk prints compact 3, meets the marker, and goes on
		// at the first word of list 1005.
		if (id == kListContinues) {
			// The word after the marker is read only if it lies inside the list. A marker in the
			// last place gives id 0 instead of a read beyond the end.
			listId = pos < size ? list[pos] : 0;
			_compacts->compactInfo(listId, 0, 0, name);
			consolePrintf("New List: %04X (%s)\n", listId, name);
			list = (const uint16 *)_compacts->compactAt(listId);
			size = _compacts->compactSize(listId);
			// The position still belongs to the old list; without the reset the walk would start
			// partway into the new one. Following a link also uses up a step, so lists made of
			// links alone come to an end too.
			pos = 0;
			continue;
		}
		uint16 type;
		_compacts->compactInfo(id, 0, &type, name);
		consolePrintf(" Cpt %04X (%s) (%s)\n", id, name, CompactDatabase::typeName(type));
	}
	return true;
}

namespace Debug {

// Traces the handler about to be named by its logic type, and takes out-of-range types without
// reading beyond the table. These names are separate from Logic::kLogicTypeNames, which the
// compact dump uses.
void traceLogic(uint16 logicType) {
	debug(kTraceLevel, "LOGIC: %s", logicType < kLogicTypeCount ? kLogicHandlerNames[logicType] : "unknown");
}

// Prints all three arguments whatever the routine makes of them, as signed numbers, so FFFFFFFF in
// hexadecimal appears as -1.
void traceCall(uint16 mcode, uint32 a, uint32 b, uint32 c) {
	debug(kTraceLevel, "MCODE: %s(%d, %d, %d)", mcode < Logic::kMcodeCount ? Logic::kMcodeTable[mcode].name : "unknown",
	      (int)a, (int)b, (int)c);
}

// Number of 16-bit words that script() will read for this command. An unknown command has none, in
// line with script() returning early for it.
uint16 operandCount(uint16 command) {
	return command < kScriptCommandCount ? kScriptCommandNames[command].operands : 0;
}

// The caller must provide at least operandCount(command) words. For commands without operands the
// pointer is not read at all. Thus skip_zero with operand 12 traces its name and then 12.
void script(uint16 command, const uint16 *operands) {
	if (command >= kScriptCommandCount)
		return;
	debug(kTraceLevel, "SCRIPT: %s", kScriptCommandNames[command].name);
	// The operand of these two commands is a byte offset into variables of four bytes, so dividing
	// by 4 gives the number: offset 8 is variable 2, logic_list_no.
	if (command == kPushVariable || command == kPopVar)
		debug(kTraceLevel, " %s", variableName(operands[0] / 4));
	else
		for (uint16 i = 0; i < kScriptCommandNames[command].operands; i++)
			debug(kTraceLevel, " %d", operands[i]);
	// Closes the entry with a blank line, which keeps successive commands apart in the trace.
	debug(kTraceLevel, " ");
}

} // End of namespace Debug

} // End of namespace Sky
