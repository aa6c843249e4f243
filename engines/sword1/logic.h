#ifndef SWORD1_LOGIC_H
#define SWORD1_LOGIC_H

#include "common/random.h"
#include "common/types.h"
#include "engines/sword1/object.h"

class OSystem;

namespace Audio {
class Mixer;
}

namespace Sword1 {

class EventManager;
class Menu;
class Mouse;
class Music;
class Router;
class Screen;
class Sound;
class Text;
class ObjectMan;
class ResMan;

enum ScriptVariableNames {
	SV_RESULT = 0,
	SV_RESULT_2 = 1,
	SV_RESULT_3 = 2,
	SV_RESULT_4 = 3,
	SV_LOOK_TEXT = 4,
	SV_LOOKING_AT_ITEM = 5,
	SV_TOP_BAR_OFF = 6,
	SV_PLAYER_MOVING = 8,
	SV_ON_WALK_GRID = 10,
	SV_ROUTE_AGAIN = 11,
	SV_NEXT_ROOM = 18,
	SV_RUNNING_OBJECT = 19,
	SV_POINTER_MODE = 20,
	SV_PALETTE_DUE = 22,
	SV_POINTER_X = 23,
	SV_POINTER_Y = 24,
	SV_HOVER_OBJECT = 25,
	SV_CLICKED_OBJECT = 26,
	SV_BUTTON_BITS = 27,
	SV_ENTRY_X = 32,
	SV_ENTRY_Y = 33,
	SV_ENTRY_FLOOR = 34,
	SV_ENTRY_FACING = 35,
	SV_ENTRY_STANCE = 36,
	SV_SCROLL_MODE = 37,
	SV_SCROLL_X = 38,
	SV_SCROLL_Y = 39,
	SV_SCROLL_LIMIT_X = 40,
	SV_SCROLL_LIMIT_Y = 41,
	SV_FEET_X = 42,
	SV_FEET_Y = 43,
	SV_USED_WITH = 44,
	SV_SUBJECT_COUNT = 46,
	SV_MUSIC_TUNE = 52,
	SV_DEMO_RUN = 56,
	SV_HELD_ITEM = 903,
	SV_ROOM = 909,
	SV_INVENTORY_FLAGS = 1126,
	NUM_SCRIPT_VARS = 1179
};

enum LogicType {
	LT_NONE = 0,
	LT_RUN_SCRIPT = 1,
	LT_FOLLOW_ROUTE = 2,
	LT_TALKING = 4,
	LT_PLAY_FULL = 5,
	LT_PLAY_FRAMES = 6,
	LT_COUNTDOWN = 7,
	LT_AWAIT_SYNC = 8,
	LT_END_SCRIPT = 9,
	LT_RESTART_STACK = 10,
	LT_RESTORE_STACK = 11,
	LT_AWAIT_LISTENER = 12,
	LT_OPEN_CONVERSATION = 13,
	LT_CHOOSER = 14,
	LT_SWITCH_SCRIPT = 15,
	LT_AWAIT_EVENT = 16
};

struct WalkStepFields {
	enum { FRAME, X, Y, STEP, DIR, WORDS };
};

enum { WALK_END_FRAME = 512, STANDING_FRAMES = 96, ROUTE_STEP_SIZE = 20, FINAL_FRAME = 999 };

enum { CALL_YIELD = 0, CALL_GO_ON = 1, MAX_STACK_SIZE = 10, MCODE_COUNT = 100, SCRIPT_VERSION = 13 };

class Logic {
public:
	// The screen and the mouse may be null where only scripts run (no room
	// is drawn, no pointer shown); without a system and a mixer no cut-scene
	// plays.
	Logic(ObjectMan *pObjMan, ResMan *resMan, Screen *screen, Mouse *mouse, Sound *sound, Music *music, Menu *menu,
	      OSystem *system = 0, Audio::Mixer *mixer = 0);
	~Logic();

	// The state of a new game: its script variables, a new event list, a
	// new text maker and no speech line.
	void initialize();

	// One logic cycle over every object of every live section.
	void engine();
	// Runs the compact's logic types until one stops.
	void runObjectLogic(Compact *compact, int32 id);

	// Places the player on entering a room.
	void enterRoom(uint16 room);
	// The screen follows the player's feet.
	void setScrollTarget();

	// A game built from a start position: 0 a new game, 1 the same without
	// the introduction, others part-way through; 956 to 962 are 56 to 62
	// with the sixth tail.
	void startAtPosition(uint16 position);
	void runStartCode(const byte *code);
	void startScriptCall(int32 fn, int32 param1, int32 param2, int32 param3);

	int walkStep(Compact *compact, int32 id);
	int movingAnimStep(Compact *compact);
	int animStep(Compact *compact);
	int waitTalkStep(Compact *compact);
	int startTalkStep(Compact *compact);
	int speechStep(Compact *compact);

	int runScriptCode(Compact *compact, int32 id, const byte *module, int32 scriptBase, int32 scriptNum);
	int runScriptStack(Compact *compact, int32 id);
	void runPointerScript(Compact *compact, int32 scriptId);

	typedef int (Logic::*McodeFunction)(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);

	static uint32 _scriptVars[NUM_SCRIPT_VARS];
	static const char *const _mcodeNames[MCODE_COUNT];

	// Script functions of script control (table entries 0 to 37, in part).
	int fnBackground(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnForeground(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSort(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnNoSprite(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnMegaSet(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnIdle(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPause(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPauseSeconds(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnQuit(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnKillId(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSuicide(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnNewScript(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSubScript(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnRestartScript(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetBookmark(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnGotoBookmark(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSendSync(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnWaitSync(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int cfnSetScript(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int cfnPresetScript(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnIssueEvent(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnCheckForEvent(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnEnterSection(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnLeaveSection(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnRandom(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);

	// Drawing, animation, palette and cut-scenes.
	int fnAnim(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetFrame(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnFullAnim(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnFullSetFrame(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnFadeDown(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnFadeUp(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnCheckFade(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetSpritePalette(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetWholePalette(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetFadeTargetPalette(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetPaletteToFade(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetPaletteToCut(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPlaySequence(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// Handing scripts and instructions to other objects.
	int cfnClickInteract(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnInteract(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnTheyDo(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnTheyDoWeWait(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnWeWait(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnChangeSpeechText(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnTalkError(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnStartTalk(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnCheckForTextLine(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnAddTalkWaitStatusBit(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnRemoveTalkWaitStatusBit(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnMouseOn(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnMouseOff(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// Speech and effects.
	int fnISpeak(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPlayFx(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnStopFx(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPlayMusic(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnStopMusic(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// The pointer.
	int fnNoHuman(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnAddHuman(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnBlankMouse(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnNormalMouse(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnLockMouse(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnUnlockMouse(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetMousePointer(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetMouseLuggage(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// The bars.
	int fnWipeHands(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnChooser(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnEndChooser(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnStartMenu(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnEndMenu(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int cfnReleaseMenu(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnAddSubject(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// Inventory flags.
	int fnAddObject(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnRemoveObject(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// Walking and facing.
	int fnWalk(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnTurn(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnFace(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnFaceXy(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnIsFacing(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// Floors, standing and positions.
	int fnChangeFloor(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnStand(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnStandAt(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnGetTo(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnGetToError(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnGetPos(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnGetGamepadXy(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	// Game control and the debugging colours.
	int fnInnerSpace(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetScreen(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPreload(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnCheckCD(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnQuitGame(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnRestartGame(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnDeathScreen(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnSetParallax(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnTdebug(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnRedFlash(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnBlueFlash(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnYellow(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnGreen(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnPurple(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);
	int fnBlack(Compact *cpt, int32 id, int32 a, int32 b, int32 c, int32 d, int32 e, int32 f);

	int32 _pendingScript;
	// Cycles in which a click does not end the line being spoken.
	uint8 _clickGuard;
	EventManager *_eventMan;
	Text *_textMan;
	bool _voicePlaying, _lineOver, _subtitleUp;

private:
	struct ScriptRun;
	typedef void (Logic::*ScriptOp)(ScriptRun &run);
	struct ScriptOpEntry {
		const char *name;
		ScriptOp handler;
	};
	static const ScriptOpEntry _scriptOps[];

	// Operand fetching and the value stack.
	int32 fetchScriptWord(ScriptRun &run);
	void push(ScriptRun &run, int32 value);
	int32 pop(ScriptRun &run);
	uint32 scriptVarNumber(int32 var) const;
	byte *compactField(ScriptRun &run, int32 offset);
	int32 readCompactField(ScriptRun &run, int32 offset);
	void writeCompactField(ScriptRun &run, int32 offset, int32 value);
	// trace: the debug line of the result, with one %d.
	void binaryOp(ScriptRun &run, const char *trace, int32 (*op)(int32 a, int32 b));
	void jumpBy(ScriptRun &run, int32 from, int32 jump);

	void it_call(ScriptRun &run);
	void it_push(ScriptRun &run);
	void it_pushVariable(ScriptRun &run);
	void it_notEqual(ScriptRun &run);
	void it_isEqual(ScriptRun &run);
	void it_plus(ScriptRun &run);
	void it_times(ScriptRun &run);
	void it_andAnd(ScriptRun &run);
	void it_orOr(ScriptRun &run);
	void it_lessThan(ScriptRun &run);
	void it_not(ScriptRun &run);
	void it_minus(ScriptRun &run);
	void it_and(ScriptRun &run);
	void it_or(ScriptRun &run);
	void it_gte(ScriptRun &run);
	void it_lte(ScriptRun &run);
	void it_devide(ScriptRun &run);
	void it_gt(ScriptRun &run);
	void it_scriptEnd(ScriptRun &run);
	void it_popVar(ScriptRun &run);
	void it_popLongOffset(ScriptRun &run);
	void it_pushLongOffset(ScriptRun &run);
	void it_skipOnFalse(ScriptRun &run);
	void it_skip(ScriptRun &run);
	void it_switch(ScriptRun &run);
	void it_skipOnTrue(ScriptRun &run);
	void it_printf(ScriptRun &run);
	void it_restartScript(ScriptRun &run);
	void it_popWordOffset(ScriptRun &run);
	void it_pushWordOffset(ScriptRun &run);

	Compact *target(int32 id);
	// The entry of the compact's animation at animStep: false when the
	// animation has no such entry.
	// One frame of the animation; moves: the object goes with it.
	int playAnimationStep(Compact *compact, bool moves);
	bool animationEntry(Compact *compact, int32 &x, int32 &y, int32 &frame, uint32 &frameCount);
	int setFrame(Compact *cpt, int32 cdt, int32 spr, int32 frameNo, bool moves);
	// Pushes a script level (fnSubScript, fnInteract, fnGetTo); a sixth
	// level is the fatal overflowError, with the id for its one %d.
	int pushScriptLevel(Compact *cpt, int32 id, int32 script, const char *overflowError);
	int setInventoryFlag(int32 object, uint32 value, const char *caller);
	int flash(uint8 colour);
	// Where an object stands for facing: a mega's feet, else the bottom
	// middle of its mouse area.
	void referencePoint(const Compact *compact, int32 &x, int32 &y) const;
	int setStatusBit(Compact *cpt, int32 bit, bool on);
	// An instruction to a character, in its compact.
	void instruct(Compact *receiver, int32 instruction, int32 param1, int32 param2, int32 param3);
	// Entry index of an animation resource (FINAL_FRAME: its last); false
	// when it has no such entry.
	bool animationFrame(uint32 animId, int32 index, int32 &x, int32 &y, int32 &frame, uint32 &frameCount);
	// The animation and sprite of a talking-animation table for a direction.
	bool talkTableEntry(uint32 tableId, int32 dir, int32 &anim, int32 &sprite);
	// Whether the first frame of a sprite is boxed (drawn at the compact's
	// position): either offset for fnAnim, both for speech.
	bool firstFrameOffsets(uint32 spriteId, bool &x, bool &y);
	// The walk step at index, or null past what the compact holds.
	int32 *routeStep(Compact *compact, int32 id, int32 index);

	ObjectMan *_objMan;
	OSystem *_system;
	Audio::Mixer *_mixer;
	ResMan *_resMan;
	Screen *_screen;
	Mouse *_mouse;
	Sound *_sound;
	Music *_music;
	Menu *_menu;
	Router *_router;
	Common::RandomSource _rnd;
	McodeFunction _mcodeTable[MCODE_COUNT];
};

} // End of namespace Sword1

#endif
