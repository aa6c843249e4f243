/*
 * Runs the game's scripts and the per-cycle logic of its compacts. engine() works through the
 * current logic list, and the handlers, which take no arguments, find their compact in _compact. A
 * script is read as 16-bit words through a ScriptRun, with a member function for each command;
 * script functions are reached through kMcodeTable and share one signature. Values travel through
 * _stack and _scriptVariables, and a run that yields leaves its position in _resumeOffset. Because
 * script functions can start logic steps that run scripts again, all this state may be in use by
 * more than one nested run.
 */
#ifndef ENGINES_SKY_LOGIC_H
#define ENGINES_SKY_LOGIC_H

#include "common/random.h"
#include "common/types.h"

namespace Sky {

// Forward declarations are enough because these types appear here only as pointers. The random
// source is held by value, which is why its header has to be included.
class AutoRoute;
class CompactDatabase;
class Control;
class Disk;
class Grid;
class Mouse;
class MusicBase;
class Screen;
class Sound;
class Text;
struct Compact;

// Logic types: what the logic pass runs for a compact each cycle.
enum LogicType {
	L_NONE = 0,
	L_SCRIPT = 1,
	L_AR = 2,
	L_AR_ANIM = 3,
	L_AR_TURNING = 4,
	L_ALT = 5,
	L_MOD_ANIMATE = 6,
	L_TURNING = 7,
	L_CURSOR = 8,
	L_TALK = 9,
	L_LISTEN = 10,
	L_STOPPED = 11,
	L_CHOOSE = 12,
	L_FRAMES = 13,
	L_PAUSE = 14,
	L_WAIT_SYNC = 15,
	L_SIMPLE_MOD = 16,
	// One more than the highest type, 16. It sizes kLogicTypeNames, so a new logic type needs this
	// count raised and a name added at the matching position.
	kLogicTypeCount = 17
};

// The script variables the engine itself reads and writes.
enum ScriptVariable {
	// These numbers are positions in _scriptVariables, so renumbering one makes the engine use a
	// different variable from the scripts. The gaps between them are variables that have no name
	// here.
	RESULT = 0,
	SCREEN = 1,
	LOGIC_LIST_NO = 2,
	CUR_ID = 12,
	MOUSE_STATUS = 13,
	MOUSE_STOP = 14,
	GET_OFF = 18,
	PLAYER_X = 27,
	PLAYER_Y = 28,
	PLAYER_MOOD = 29,
	PLAYER_SCREEN = 30,
	HIT_ID = 37,
	LAYER_0_ID = 41,
	THE_CHOSEN_ONE = 51,
	TEXT1 = 53,
	MENU_LENGTH = 100,
	SCROLL_OFFSET = 101,
	MENU = 102,
	OBJECT_HELD = 103,
	RND = 115,
	CUR_SECTION = 143,
	LINC_DIGIT_0 = 646,
	// The size of the whole variable array, not the number of names above: valid positions are 0
	// to 837.
	kScriptVariableCount = 838
};

class Logic {
public:
	enum {
		kStackSize = 20,
		kModuleCount = 16,
		kFirstModuleFile = 60400,
		// Matches the number of fn_ methods declared below. A new script function needs its
		// declaration, a table entry and this count changed together.
		kMcodeCount = 115,
		// Commands one run of a script may execute before it is made to
		// yield: a script that loops without yielding would hang the game.
		kCommandsPerRun = 100000
	};

	// The shared signature lets one table hold all the script functions, so each takes three
	// arguments even if it needs fewer. Being a member pointer, it must be called on an object, as
	// in (this->*function)(a, b, c).
	typedef bool (Logic::*McodeFunction)(uint32 a, uint32 b, uint32 c);
	// With no parameter and no result, a handler can only get its compact from the object's state
	// and report back by changing state. The current compact must therefore be set before a
	// handler is called.
	typedef void (Logic::*LogicHandler)();

	struct McodeEntry {
		const char *name;
		McodeFunction function;
	};

	// The screen, text and mouse may be left out where nothing calls the
	// script functions that use them.
	Logic(CompactDatabase *compacts, Disk *disk, Screen *screen = 0, Text *text = 0, Mouse *mouse = 0, Sound *sound = 0,
	      MusicBase *music = 0);
	~Logic();

	// The panel that the game's own restore and restart open.
	void useControlInstance(Control *control) { _control = control; }
	// A smaller bound than kCommandsPerRun, for a fuzz harness that plays
	// hundreds of games a second.
	void setCommandsPerRun(uint32 commands) { _commandsPerRun = commands; }

	// One logic cycle over the current logic list.
	void engine();

	// The id and the offset together give the place to begin, so a script that yielded can be
	// continued instead of started over. Offsets are 16 bits here although the program counter in
	// ScriptRun has 32, so a resume point must fit in 0 to 65535.
	uint16 runScript(uint16 scriptId, uint16 offset);
	// Takes the script as one 32-bit value and the compact explicitly, where runScript takes a
	// separate 16-bit id and offset and no compact.
	uint16 runScriptFor(uint32 script, Compact *cpt);
	void runGetOffScript();
	void runStopScript();
	// The variables of a restored game, with its section's data.
	void replaceVariables(const uint32 *saved);
	// Section 0 and music piece 2: a new game's start.
	void startFirstScreen();
	// Lets a script function be called without a script, with the arguments given directly. Table
	// positions run from 0 to 114. A function that works on the current compact needs
	// setCurrentCompact called first.
	bool callMcodeByNumber(uint16 number, uint32 a, uint32 b, uint32 c);

	void push(uint32 value);
	uint32 pop();
	void resetScriptVariables();

	bool overlaps(Compact *other);
	// Hands out the object's own grid, not a copy, so changes made through the pointer affect the
	// logic too.
	Grid *grid() { return _grid; }

	Compact *currentCompact() const { return _compact; }
	// Handlers and script functions depend on this pointer. Code that changes it for a moment
	// should read currentCompact() first and put that value back afterwards.
	void setCurrentCompact(Compact *cpt) { _compact = cpt; }

	static const McodeEntry kMcodeTable[kMcodeCount];
	static const char *const kLogicTypeNames[kLogicTypeCount];
	// Static, so all Logic objects share one set of variables: a reset or a restored game through
	// one object changes them for every other. The stack, by contrast, belongs to each object.
	static uint32 _scriptVariables[kScriptVariableCount];

	// The logic handlers, by logic type.
	void script();
	// The order of these declarations is not the order of the logic types: listen comes right
	// after ar_anim here, while L_LISTEN is 10 and L_AR_ANIM is 3. A table of handlers must follow
	// the enum.
	void auto_route();
	void ar_anim();
	void listen();
	void stopped();
	void choose();
	void cursor();
	void talk();
	void alt();
	void anim();
	void turn();
	void ar_turn();
	void frames();
	void pause();
	void wait_sync();
	void simple_anim();

	// Script functions.
	bool fn_idle(uint32 a, uint32 b, uint32 c);
	// Script functions are called from a running script, whereas the handlers above are what the
	// logic pass runs for a compact each cycle. Similar names, such as fn_pause and pause, are
	// therefore not interchangeable.
	bool fn_ar(uint32 a, uint32 b, uint32 c);
	bool fn_ar_animate(uint32 a, uint32 b, uint32 c);
	bool fn_interact(uint32 a, uint32 b, uint32 c);
	bool fn_start_sub(uint32 a, uint32 b, uint32 c);
	bool fn_they_start_sub(uint32 a, uint32 b, uint32 c);
	bool fn_assign_base(uint32 a, uint32 b, uint32 c);
	bool fn_set_alternate(uint32 a, uint32 b, uint32 c);
	bool fn_alt_set_alternate(uint32 a, uint32 b, uint32 c);
	bool fn_quit(uint32 a, uint32 b, uint32 c);
	bool fn_stop_mode(uint32 a, uint32 b, uint32 c);
	bool fn_send_sync(uint32 a, uint32 b, uint32 c);
	bool fn_send_fast_sync(uint32 a, uint32 b, uint32 c);
	bool fn_send_request(uint32 a, uint32 b, uint32 c);
	bool fn_clear_request(uint32 a, uint32 b, uint32 c);
	bool fn_check_request(uint32 a, uint32 b, uint32 c);
	bool fn_pause(uint32 a, uint32 b, uint32 c);
	bool fn_await_sync(uint32 a, uint32 b, uint32 c);
	bool fn_inc_mega_set(uint32 a, uint32 b, uint32 c);
	bool fn_dec_mega_set(uint32 a, uint32 b, uint32 c);
	bool fn_set_mega_set(uint32 a, uint32 b, uint32 c);
	bool fn_random(uint32 a, uint32 b, uint32 c);
	bool fn_person_here(uint32 a, uint32 b, uint32 c);
	bool fn_toggle_mouse(uint32 a, uint32 b, uint32 c);
	bool fn_mouse_on(uint32 a, uint32 b, uint32 c);
	bool fn_mouse_off(uint32 a, uint32 b, uint32 c);
	bool fn_fetch_x(uint32 a, uint32 b, uint32 c);
	bool fn_fetch_y(uint32 a, uint32 b, uint32 c);
	bool fn_test_list(uint32 a, uint32 b, uint32 c);
	bool fn_fetch_place(uint32 a, uint32 b, uint32 c);
	bool fn_custom_joey(uint32 a, uint32 b, uint32 c);
	bool fn_change_name(uint32 a, uint32 b, uint32 c);
	bool fn_arrived(uint32 a, uint32 b, uint32 c);
	bool fn_leaving(uint32 a, uint32 b, uint32 c);
	bool fn_toggle_grid(uint32 a, uint32 b, uint32 c);
	bool fn_get_to(uint32 a, uint32 b, uint32 c);
	bool fn_set_to_stand(uint32 a, uint32 b, uint32 c);
	bool fn_turn_to(uint32 a, uint32 b, uint32 c);
	bool fn_kill_id(uint32 a, uint32 b, uint32 c);
	bool fn_we_wait(uint32 a, uint32 b, uint32 c);
	bool fn_face_id(uint32 a, uint32 b, uint32 c);
	bool fn_foreground(uint32 a, uint32 b, uint32 c);
	bool fn_background(uint32 a, uint32 b, uint32 c);
	bool fn_new_background(uint32 a, uint32 b, uint32 c);
	bool fn_sort(uint32 a, uint32 b, uint32 c);
	bool fn_no_sprite_engine(uint32 a, uint32 b, uint32 c);
	bool fn_no_sprites_a6(uint32 a, uint32 b, uint32 c);
	bool fn_reset_id(uint32 a, uint32 b, uint32 c);
	bool fn_run_anim_mod(uint32 a, uint32 b, uint32 c);
	bool fn_simple_mod(uint32 a, uint32 b, uint32 c);
	bool fn_run_frames(uint32 a, uint32 b, uint32 c);
	bool fn_move_items(uint32 a, uint32 b, uint32 c);
	bool fn_plot_grid(uint32 a, uint32 b, uint32 c);
	bool fn_remove_grid(uint32 a, uint32 b, uint32 c);
	bool fn_eyeball(uint32 a, uint32 b, uint32 c);
	bool fn_cache_chip(uint32 a, uint32 b, uint32 c);
	bool fn_cache_fast(uint32 a, uint32 b, uint32 c);
	bool fn_draw_screen(uint32 a, uint32 b, uint32 c);
	bool fn_disk_mouse(uint32 a, uint32 b, uint32 c);
	bool fn_normal_mouse(uint32 a, uint32 b, uint32 c);
	bool fn_blank_mouse(uint32 a, uint32 b, uint32 c);
	bool fn_cross_mouse(uint32 a, uint32 b, uint32 c);
	bool fn_cursor_right(uint32 a, uint32 b, uint32 c);
	bool fn_cursor_left(uint32 a, uint32 b, uint32 c);
	bool fn_cursor_down(uint32 a, uint32 b, uint32 c);
	bool fn_cursor_up(uint32 a, uint32 b, uint32 c);
	bool fn_open_hand(uint32 a, uint32 b, uint32 c);
	bool fn_close_hand(uint32 a, uint32 b, uint32 c);
	bool fn_no_human(uint32 a, uint32 b, uint32 c);
	bool fn_add_human(uint32 a, uint32 b, uint32 c);
	bool fn_add_buttons(uint32 a, uint32 b, uint32 c);
	bool fn_no_buttons(uint32 a, uint32 b, uint32 c);
	bool fn_set_stop(uint32 a, uint32 b, uint32 c);
	bool fn_clear_stop(uint32 a, uint32 b, uint32 c);
	bool fn_pointer_text(uint32 a, uint32 b, uint32 c);
	bool fn_speak_me(uint32 a, uint32 b, uint32 c);
	bool fn_speak_me_dir(uint32 a, uint32 b, uint32 c);
	bool fn_speak_wait(uint32 a, uint32 b, uint32 c);
	bool fn_speak_wait_dir(uint32 a, uint32 b, uint32 c);
	bool fn_chooser(uint32 a, uint32 b, uint32 c);
	bool fn_highlight(uint32 a, uint32 b, uint32 c);
	bool fn_text_kill(uint32 a, uint32 b, uint32 c);
	bool fn_start_menu(uint32 a, uint32 b, uint32 c);
	bool fn_unhighlight(uint32 a, uint32 b, uint32 c);
	bool fn_new_list(uint32 a, uint32 b, uint32 c);
	bool fn_ask_this(uint32 a, uint32 b, uint32 c);
	bool fn_set_palette(uint32 a, uint32 b, uint32 c);
	bool fn_text_module(uint32 a, uint32 b, uint32 c);
	bool fn_mini_load(uint32 a, uint32 b, uint32 c);
	bool fn_flush_buffers(uint32 a, uint32 b, uint32 c);
	bool fn_flush_chip(uint32 a, uint32 b, uint32 c);
	bool fn_save_coods(uint32 a, uint32 b, uint32 c);
	bool fn_enter_section(uint32 a, uint32 b, uint32 c);
	bool fn_leave_section(uint32 a, uint32 b, uint32 c);
	bool fn_restore_game(uint32 a, uint32 b, uint32 c);
	bool fn_restart_game(uint32 a, uint32 b, uint32 c);
	bool fn_quit_to_dos(uint32 a, uint32 b, uint32 c);
	bool fn_new_swing_seq(uint32 a, uint32 b, uint32 c);
	bool fn_wait_swing_end(uint32 a, uint32 b, uint32 c);
	bool fn_skip_intro_code(uint32 a, uint32 b, uint32 c);
	bool fn_blank_screen(uint32 a, uint32 b, uint32 c);
	bool fn_print_credit(uint32 a, uint32 b, uint32 c);
	bool fn_look_at(uint32 a, uint32 b, uint32 c);
	bool fn_linc_text_module(uint32 a, uint32 b, uint32 c);
	bool fn_text_kill2(uint32 a, uint32 b, uint32 c);
	bool fn_set_font(uint32 a, uint32 b, uint32 c);
	bool fn_fade_down(uint32 a, uint32 b, uint32 c);
	bool fn_fade_up(uint32 a, uint32 b, uint32 c);
	bool fn_printf(uint32 a, uint32 b, uint32 c);
	bool fn_start_fx(uint32 a, uint32 b, uint32 c);
	bool fn_stop_fx(uint32 a, uint32 b, uint32 c);
	bool fn_pause_fx(uint32 a, uint32 b, uint32 c);
	bool fn_un_pause_fx(uint32 a, uint32 b, uint32 c);
	bool fn_start_music(uint32 a, uint32 b, uint32 c);
	bool fn_stop_music(uint32 a, uint32 b, uint32 c);

private:
	// How deep script() calls itself through the logic steps it starts.
	uint32 _scriptNesting = 0;

	// One run of a script: the module and the program counter in words.
	struct ScriptRun {
		// A borrowed pointer to bytes, while the counter is in words: word 5 starts at byte 10. It
		// is valid only as long as the module's memory stays in place.
		const byte *module;
		// The length in words, so the readable positions are 0 to moduleWords - 1.
		uint32 moduleWords;
		uint32 pc;
		uint16 scriptId;
		bool ended;
	};
	// Commands get the run by reference, so a jump or an operand fetch moves the program counter
	// that the next command will use.
	typedef bool (Logic::*ScriptCommand)(ScriptRun &run);
	// The length comes from the definition, so code that sees only this declaration cannot take
	// the array's size.
	static const ScriptCommand kScriptCommands[];

	bool startScript(ScriptRun &run, uint16 scriptId, uint16 offset);
	uint16 fetchScriptWord(ScriptRun &run);
	// The run is const here, so tracing cannot move the program counter; the position of the
	// operands is passed separately.
	void traceCommand(const ScriptRun &run, uint16 command, uint32 operandsAt);
	// The two units differ: the start is in words and the signed distance in bytes, two to a word.
	// A distance of -6 from word 10 therefore means word 7.
	void jump(ScriptRun &run, uint32 fromWord, int32 byteDistance);
	// Takes a byte offset, not a position from ScriptVariable. Variables are four bytes wide, so
	// CUR_ID, at position 12, lies at byte offset 48. The result is a reference, so a caller can
	// both read and assign through it.
	uint32 &variableAt(uint32 byteOffset);
	Compact *target(uint32 id);
	uint16 *levelWord(uint16 offset);

	// Script commands, by number. Each returns false when the run ends.
	bool push_variable(ScriptRun &run);
	bool less_than(ScriptRun &run);
	bool push_number(ScriptRun &run);
	bool not_equal(ScriptRun &run);
	bool if_and(ScriptRun &run);
	bool skip_zero(ScriptRun &run);
	bool pop_var(ScriptRun &run);
	// Operand order matters here, as it does for less_than and more_than. The stack returns the
	// latest value first: after pushing 7 and then 3, the first pop gives 3.
	bool minus(ScriptRun &run);
	bool plus(ScriptRun &run);
	bool skip_always(ScriptRun &run);
	bool if_or(ScriptRun &run);
	bool call_mcode(ScriptRun &run);
	bool more_than(ScriptRun &run);
	bool script_exit(ScriptRun &run);
	// The trailing underscore is needed because switch is a C++ keyword.
	bool switch_(ScriptRun &run);
	bool push_offset(ScriptRun &run);
	bool pop_offset(ScriptRun &run);
	bool is_equal(ScriptRun &run);
	bool skip_nz(ScriptRun &run);
	bool restart_script(ScriptRun &run);

	void pushLevel(Compact *cpt, uint16 script, uint16 offset);
	void setLayer(Compact *cpt, uint16 layer);
	void speak(Compact *target, uint32 textNo, uint32 animNo);
	void textLineAt(uint32 textNo, uint16 width, bool centre, uint8 colour, uint16 x, uint16 y, uint16 *id);
	// firstStep has the same type as a LogicHandler, so a handler such as anim or simple_anim can
	// be passed.
	bool startAnimation(uint32 animId, uint16 logic, void (Logic::*firstStep)());
	// The value has 16 bits, while script functions receive 32-bit arguments. Only the low half
	// survives the conversion: 65541 becomes 5.
	void sendSync(Compact *cpt, uint16 value);
	const uint16 *fileList(uint16 id, uint16 *list);
	bool endDemo();

	CompactDatabase *_compacts;
	Disk *_disk;
	Grid *_grid;
	AutoRoute *_autoRoute;
	Screen *_screen;
	Text *_text;
	Mouse *_mouse;
	Sound *_sound;
	MusicBase *_music;
	Control *_control;
	uint32 _listedObjects[30];
	// Parallel to _moduleSizes: the same index in both arrays describes the same module, so the
	// two must be updated together.
	byte *_loadedModules[kModuleCount];
	uint32 _moduleSizes[kModuleCount];
	// Slots 0 to 19 are shared by nested runs, so a run that leaves extra values behind or pops
	// too many disturbs the one that started it.
	uint32 _stack[kStackSize];
	uint8 _stackTop;
	Compact *_compact;
	uint32 _activeSection;
	Common::RandomSource _rnd;
	// Where a run that yielded or ended left off (its resume offset).
	uint16 _resumeOffset;
	// The limit for this object, which setCommandsPerRun can change. At kCommandsPerRun, a loop of
	// four commands gets 25000 passes before it is made to yield.
	uint32 _commandsPerRun;
	uint32 _scratchVariable;
};

} // End of namespace Sky

#endif
