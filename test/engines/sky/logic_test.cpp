// The script interpreter and the logic pass over made-up script modules
// and compacts: expressions, jumps, switches, script functions that yield,
// restarts, the logic types that hand a compact back to its script, and the
// bad scripts that must not run away.

#include <gtest/gtest.h>

#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <memory>

using namespace SkyFixture;

namespace {

typedef std::vector<uint16> Words;

// Variables by byte offset, as scripts address them.
uint16 var(uint16 n) {
	// Scripts address the 32-bit variables by byte, four to each: variable 500 is 2000 in a
	// script.
	return (uint16)(n * 4);
}

// call_mcode of a function by number.
Words mcode(uint16 count, uint16 function) {
	return { CALL_MCODE, count, (uint16)(function * 4) };
}

Words join(std::initializer_list<Words> parts) {
	Words out;
	for (const Words &p : parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

const uint16 kFnSendSync = 44, kFnSendFastSync = 45, kFnPause = 60, kFnRandom = 71, kFnTestList = 78, kFnStartSub = 7;
const uint16 kVariable = 500;  // a free variable

// Runs made-up scripts on a real Logic object. SetUp only prepares the environment; a test must
// call load before it touches the logic or the compacts, since load writes the files and creates
// the objects. Tests then either run a script directly, call one logic type or script function, or
// let engine() walk a logic list.
class SkyLogicTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
	}
	// The logic holds pointers to the compacts and the disk, so it goes first.
	void TearDown() override {
		_logic.reset();
		_compacts.reset();
		_disk.reset();
	}

	// Module 0 holds the scripts; the compacts are list 0 of the fixture
	// file with the slots given after the four of the minimal file.
	void load(const std::vector<Words> &scripts, std::vector<CompactSlot> extra = {}) {
		// File 60400 is module 0. Its words begin with a table of one entry per script, and the
		// scripts follow in the order given, so with four scripts the first one starts at word 4.
		DataDisk d;
		d.add(60400, scriptModuleBytes(scripts));
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		// The extra slots get the ids 4, 5, 6 and so on in the order given. Tests write these ids
		// into lists, fields and script arguments, so changing the order of the slots changes what
		// those numbers refer to.
		for (CompactSlot &s : extra)
			cpt.lists[0].push_back(s);
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get()));
		// Scripts and script functions act on the current compact. Tests that don't choose another
		// one work on compact 0.
		_logic->setCurrentCompact(_compacts->compactAt(0));
	}

	// The table is static and shared by all Logic objects, so a value left by one run is seen by
	// the next; tests set the variables they check before each run that matters.
	uint32 &variable(uint16 n) { return Sky::Logic::_scriptVariables[n]; }

	TempGameDir _dir{ "sky-logic" };
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Logic> _logic;
};

TEST_F(SkyLogicTest, ExpressionsComputeUnsignedAndWrap) {
	struct Case {
		const char *what;
		uint16 op;
		uint16 left, right;
		uint32 expected;
	};
	// The left operand is pushed first, so MINUS gives 3 - 5 = 0xFFFFFFFE in 32 bits. The logical
	// operators give 0 or 1, not an operand: 2 and 9 is 1.
	const Case cases[] = {
		{ "3 < 5", LESS_THAN, 3, 5, 1 }, { "5 < 3", LESS_THAN, 5, 3, 0 },
		{ "5 > 3", MORE_THAN, 5, 3, 1 }, { "3 > 3", MORE_THAN, 3, 3, 0 },
		{ "3 - 5 wraps", MINUS, 3, 5, 0xFFFFFFFE }, { "7 + 9", PLUS, 7, 9, 16 },
		{ "3 != 3", NOT_EQUAL, 3, 3, 0 }, { "3 == 3", IS_EQUAL, 3, 3, 1 },
		{ "2 and 0", IF_AND, 2, 0, 0 }, { "2 and 9", IF_AND, 2, 9, 1 },
		{ "0 or 0", IF_OR, 0, 0, 0 }, { "0 or 4", IF_OR, 0, 4, 1 },
	};
	std::vector<Words> scripts;
	for (const Case &c : cases)
		scripts.push_back({ PUSH_NUMBER, c.left, PUSH_NUMBER, c.right, c.op, POP_VAR, var(kVariable), SCRIPT_EXIT });
	load(scripts);
	// The scripts were added in the order of the cases, so the index serves as the script number.
	for (size_t i = 0; i < scripts.size(); i++) {
		// No case expects 77, so a script that stores nothing is noticed.
		variable(kVariable) = 77;
		// A result of 0 means that the script ended; another value is the place at which to resume
		// it.
		EXPECT_EQ(0, _logic->runScript((uint16)i, 0)) << cases[i].what;
		EXPECT_EQ(cases[i].expected, variable(kVariable)) << cases[i].what;
	}
}

TEST_F(SkyLogicTest, JumpsSwitchesAndRestarts) {
	// 0: count to 5: skip_nz jumps back 28 bytes to the push_variable.
	const Words countToFive = { PUSH_VARIABLE, var(kVariable), PUSH_NUMBER, 1, PLUS, POP_VAR, var(kVariable),
	                            PUSH_VARIABLE, var(kVariable), PUSH_NUMBER, 5, LESS_THAN, SKIP_NZ, (uint16)-28,
	                            SCRIPT_EXIT };
	// 1: skip_zero with the same bit pattern jumps forward, out of the module.
	const Words farForward = { PUSH_NUMBER, 0, SKIP_ZERO, (uint16)-28, PUSH_NUMBER, 1, POP_VAR, var(kVariable), SCRIPT_EXIT };
	// 2: a switch on the value in variable 501: 1 -> 11, 2 -> 22, else 99.
	const Words choose = { PUSH_VARIABLE, var(501), SWITCH, 2, 1, 16, 2, 20, 2,
	                       /* 9 */ PUSH_NUMBER, 99, SKIP_ALWAYS, 12,
	                       /* 13 */ PUSH_NUMBER, 11, SKIP_ALWAYS, 4,
	                       /* 17 */ PUSH_NUMBER, 22,
	                       /* 19 */ POP_VAR, var(kVariable), SCRIPT_EXIT };
	// 3: restart until the variable reaches 3.
	const Words restart = { PUSH_VARIABLE, var(kVariable), PUSH_NUMBER, 1, PLUS, POP_VAR, var(kVariable),
	                        PUSH_VARIABLE, var(kVariable), PUSH_NUMBER, 3, LESS_THAN, SKIP_ZERO, 2, RESTART_SCRIPT,
	                        SCRIPT_EXIT2 };
	// Jump distances are bytes counted from the word behind the operand. In script 0 that is word
	// 14, and -28 bytes lead back 14 words to word 0. Switch distances count from the word that
	// holds them: 16 at word 5 leads to word 13, 20 at word 7 to word 17, and the default 2 at
	// word 8 to word 9. Adding a word to a script means working these out again.
	load({ countToFive, farForward, choose, restart });

	variable(kVariable) = 0;
	EXPECT_EQ(0, _logic->runScript(0, 0));
	EXPECT_EQ(5u, variable(kVariable));

	// For skip_zero the same 16 bits are 65508 bytes forward. The variable stays 0 because the
	// store behind the jump is never reached.
	variable(kVariable) = 0;
	EXPECT_EQ(0, _logic->runScript(1, 0));
	EXPECT_EQ(0u, variable(kVariable)) << "the jump leaves the module, which ends the script";

	struct Case {
		uint32 value, expected;
	};
	// 0 and 3 match neither case and take the default; 1 and 2 also check that the SKIP_ALWAYS
	// jumps meet at the shared POP_VAR.
	for (const Case &c : { Case{ 1, 11 }, Case{ 2, 22 }, Case{ 3, 99 }, Case{ 0, 99 } }) {
		variable(501) = c.value;
		EXPECT_EQ(0, _logic->runScript(2, 0));
		EXPECT_EQ(c.expected, variable(kVariable)) << "switch on " << c.value;
	}

	variable(kVariable) = 0;
	// Resumed in the middle, the restart still goes back to the start.
	const uint16 start = 4 + (uint16)(countToFive.size() + farForward.size() + choose.size());
	// Resume places count words from the start of the module: 4 table words plus the 15, 9 and 22
	// words of the earlier scripts make 50. Word 57 is the comparison behind the increment, so the
	// first pass compares 0 with 3 and restarts, and three full passes then count to 3.
	EXPECT_EQ(0, _logic->runScript(3, (uint16)(start + 7)));
	EXPECT_EQ(3u, variable(kVariable)) << "one pass from the middle, then restarts from the start";
}

TEST_F(SkyLogicTest, ScriptFunctionsTakeTheirArgumentsAndMayYield) {
	const Words sync = join({ { PUSH_NUMBER, 0, PUSH_NUMBER, 9 }, mcode(2, kFnSendSync),
	                          { PUSH_NUMBER, 1, POP_VAR, var(kVariable), SCRIPT_EXIT } });
	const Words fast = join({ { PUSH_NUMBER, 0, PUSH_NUMBER, 7 }, mcode(2, kFnSendFastSync),
	                          { PUSH_NUMBER, 2, POP_VAR, var(kVariable), SCRIPT_EXIT } });
	const Words list = join({ { PUSH_NUMBER, 4, PUSH_NUMBER, 15, PUSH_NUMBER, 25 }, mcode(3, kFnTestList), { SCRIPT_EXIT } });
	const Words field = { PUSH_NUMBER, 0xFFFF, PUSH_NUMBER, 0xFFFF, PLUS, POP_OFFSET, 14, PUSH_OFFSET, 16, POP_VAR, var(kVariable), SCRIPT_EXIT };
	CompactSlot rectangles;
	rectangles.type = 4;
	rectangles.words = { 10, 20, 20, 30, 111, 1, 100, 1, 100, 222, 0 };
	rectangles.name = "rectangles";
	// Function arguments are pushed first to last. fn 78 gets list 4 and the point (15, 25), which
	// lies in both rectangles: 10 to 20 by 20 to 30 with the value 111, and 1 to 100 both ways
	// with 222. The 0 ends the list.
	load({ sync, fast, list, field }, { rectangles });
	Sky::Compact *foster = _compacts->compactAt(0);

	variable(kVariable) = 0;
	const uint16 resume = _logic->runScript(0, 0);
	// Script 0 starts at word 4, and two pushes of two words each plus the three words of
	// call_mcode make 7.
	EXPECT_EQ(4 + 7, resume) << "behind both operands of call_mcode";
	EXPECT_EQ(9, foster->sync);
	// Still 0, so the run stopped at the function; the second run, from the returned place, does
	// the store.
	EXPECT_EQ(0u, variable(kVariable));
	EXPECT_EQ(0, _logic->runScript(0, resume));
	EXPECT_EQ(1u, variable(kVariable));

	EXPECT_EQ(0, _logic->runScript(1, 0));
	EXPECT_EQ(7, foster->sync);
	EXPECT_EQ(2u, variable(kVariable));

	EXPECT_EQ(0, _logic->runScript(2, 0));
	EXPECT_EQ(222u, variable(Sky::RESULT)) << "the last matching rectangle wins";

	// 0xFFFF + 0xFFFF is 0x1FFFE on the stack, but a compact's field holds 16 bits. For x and y
	// the script's field number is two more than the byte offset in the record: 14 names x at byte
	// 12, and 16 names y at byte 14.
	EXPECT_EQ(0, _logic->runScript(3, 0));
	EXPECT_EQ(0xFFFE, foster->x) << "0x1FFFE cut to its low 16 bits";
	EXPECT_EQ(80u, variable(kVariable)) << "field 16 is y, the word at offset 14";
}

TEST_F(SkyLogicTest, TheLogicPassRunsListedCompactsAndHandsThemBackToTheirScripts) {
	// Script 0 counts its runs in variable 500, pauses 2 cycles and goes
	// round again.
	const Words counting = join({ { PUSH_VARIABLE, var(kVariable), PUSH_NUMBER, 1, PLUS, POP_VAR, var(kVariable),
	                                PUSH_NUMBER, 2 },
	                              mcode(1, kFnPause), { PUSH_NUMBER, 1, SKIP_NZ, (uint16)-32 } });
	CompactSlot mover;
	mover.type = 1;
	mover.words = objectRecord({ { 0, Sky::L_SCRIPT }, { 2, Sky::ST_LOGIC }, { 54, 0 } });
	mover.name = "mover";
	// A copy of the mover with other words: its status is 0, so it lacks ST_LOGIC, and its sync of
	// 5 shows whether the pass touched it.
	CompactSlot sleeper = mover;
	sleeper.words = objectRecord({ { 0, Sky::L_SCRIPT }, { 2, 0 }, { 4, 5 } });
	sleeper.name = "sleeper";
	CompactSlot secondList;
	secondList.type = 7;
	secondList.words = { 4, 0 };
	secondList.name = "second list";
	CompactSlot firstList;
	firstList.type = 7;
	firstList.words = { 5, 0xFFFF, 6, 0 };
	firstList.name = "first list";
	// The ids become mover 4, sleeper 5, second list 6 and first list 7. In the first list 0xFFFF
	// means "go on with the list whose id follows", here 6, so the mover is reached only through
	// the continuation. A 0 ends the walk.
	load({ counting }, { mover, sleeper, secondList, firstList });
	variable(Sky::LOGIC_LIST_NO) = 7;
	variable(kVariable) = 0;
	for (int cycle = 0; cycle < 6; cycle++)
		_logic->engine();
	Sky::Compact *m = _compacts->compactAt(4);
	EXPECT_EQ(3u, variable(kVariable)) << "a run each third cycle: the pause counts down two";
	EXPECT_EQ(0, m->mode);
	EXPECT_EQ(Sky::L_PAUSE, m->logic);
	EXPECT_EQ(5, _compacts->compactAt(5)->sync) << "skipped without its logic bit, it keeps its sync";
	EXPECT_EQ(4u, variable(Sky::CUR_ID)) << "the continued list was walked";
}

TEST_F(SkyLogicTest, AnimationsSendSyncsAndCombineFramesWithTheOffset) {
	CompactSlot animation;
	animation.type = 3;
	// The frame offset, a sync to compact 0, then (x, y, frame) entries.
	animation.words = { 0x40, 0xFFFF, 0, 33, 10, 20, 3, 11, 21, 70, 0 };
	animation.name = "anim";
	CompactSlot walker;
	walker.type = 1;
	walker.words = objectRecord({ { 0, Sky::L_MOD_ANIMATE }, { 2, Sky::ST_LOGIC }, { 46, 4 }, { 48, 1 }, { 50, 0x41 } });
	walker.name = "walker";
	// The walker starts at position 1, behind the frame offset in word 0. Its own offset is 0x41
	// and not 0x40 so that the two ways of combining differ: 0x41 | 3 is 0x43, while 0x41 + 3 is
	// 0x44.
	load({ { SCRIPT_EXIT } }, { animation, walker });
	Sky::Compact *w = _compacts->compactAt(5);
	_logic->setCurrentCompact(w);
	// One call sends the sync and goes straight on to the first frame entry; a sync doesn't cost a
	// cycle.
	_logic->anim();
	EXPECT_EQ(33, _compacts->compactAt(0)->sync);
	EXPECT_EQ(10, w->x);
	EXPECT_EQ(20, w->y);
	EXPECT_EQ(0x41 | 3, w->frame) << "anim ORs the offset in";

	// Back to the sync in front of the first entry, so that simple_anim takes the same frame 3 as
	// anim did.
	w->animListPos = 1;
	_logic->simple_anim();
	EXPECT_EQ(0x41 + 3, w->frame) << "simple_anim adds it";
	_logic->simple_anim();
	EXPECT_EQ(70, w->frame) << "frames of 64 and more stand as they are";
}

TEST_F(SkyLogicTest, ObjectFunctionsChangeTheirCompacts) {
	CompactSlot other;
	other.type = 1;
	other.words = objectRecord({ { 2, 0x00F7 }, { 12, 300 }, { 14, 200 }, { 28, 4 }, { 32, 10 } });
	other.name = "other";
	CompactSlot resetBlock;
	resetBlock.type = 4;
	resetBlock.words = { 14, 77, 16, 88, 0xFFFF, 18, 99 };  // x 77, y 88, then the end
	resetBlock.name = "reset block";
	CompactSlot place;
	place.type = 1;
	place.words = objectRecord({ { 10, 7 } });
	place.name = "place";
	CompactSlot getTo;
	getTo.type = 5;
	getTo.words = { 4, 0x1111, 5, 0x2222 };
	getTo.name = "get to";
	// The ids are other 4, reset block 5, place 6 and get-to list 7. The reset block holds pairs
	// of script field number and value, the get-to list pairs of target id and script number.
	load({ { SCRIPT_EXIT } }, { other, resetBlock, place, getTo });
	Sky::Compact *me = _compacts->compactAt(0);
	Sky::Compact *o = _compacts->compactAt(4);
	struct Face {
		uint16 x, y, dir;
	};
	// The other stands at x 300, its hot spot's bottom at 200 + 4 + 10.
	for (const Face &f : { Face{ 290, 150, 1 }, Face{ 310, 150, 1 }, Face{ 200, 214, 3 }, Face{ 400, 215, 2 }, Face{ 300, 100, 1 },
	                       Face{ 300, 300, 0 }, Face{ 299, 150, 1 }, Face{ 290, 210, 3 } }) {
		// The axis with the larger distance decides. From (290, 210) it is 10 across and 214 - 210
		// = 4 down, so 3, right; from (290, 150) it is 64 down, so 1, down. 0 is up and 2 is left.
		me->x = f.x;
		me->y = f.y;
		EXPECT_TRUE(_logic->callMcodeByNumber(51, 4, 0, 0));
		EXPECT_EQ(f.dir, me->arrivalWord) << "fn_face_id from " << f.x << "," << f.y;
	}

	// The three calls build on each other's result, which shows that the low three bits are
	// replaced and not just added to: 0xF7 becomes 0xF2, then 0xF4, which loses bit 1 again, then
	// 0xF0.
	_logic->callMcodeByNumber(52, 4, 0, 0);
	EXPECT_EQ(0x00F2, o->status) << "fn_foreground: layer bits 2, the rest kept";
	_logic->callMcodeByNumber(55, 4, 0, 0);
	EXPECT_EQ(0x00F4, o->status) << "fn_sort";
	_logic->callMcodeByNumber(57, 4, 0, 0);
	EXPECT_EQ(0x00F0, o->status) << "fn_no_sprites_a6";

	EXPECT_TRUE(_logic->callMcodeByNumber(58, 4, 5, 0));
	EXPECT_EQ(77, o->x) << "fn_reset_id";
	EXPECT_EQ(88, o->y);
	// Field 18 stands behind the 0xFFFF and so isn't written.
	EXPECT_EQ(0, o->frame) << "the block ends at 0xFFFF";

	// The turn table has a row of five words for each direction faced, indexed by the new
	// direction: from 1 to 3 is word 1 * 5 + 3 = 8. A 0 there means no turn frames, so the
	// direction changes at once and the function doesn't yield.
	me->dir = 1;
	me->logic = Sky::L_SCRIPT;
	((uint16 *)_compacts->compactAt(3))[1 * 5 + 3] = 0;  // down to right: no turn frames
	EXPECT_TRUE(_logic->callMcodeByNumber(21, 3, 0, 0)) << "no turn frames: the script goes on";
	EXPECT_EQ(3, me->dir);
	EXPECT_EQ(Sky::L_SCRIPT, me->logic);

	// fn_get_to finds the script in steps: the current place is compact 6, whose field at byte 10
	// names list 7, and there target 5 stands with script 0x2222. The script becomes a subroutine
	// one level up, which is why mode goes from 0 to 4, and the second argument is kept in
	// requestWord.
	me->place = 6;
	me->mode = 0;
	EXPECT_FALSE(_logic->callMcodeByNumber(19, 5, 9, 0)) << "fn_get_to yields";
	EXPECT_EQ(4, me->mode);
	EXPECT_EQ(0x2222, me->level1Script);
	EXPECT_EQ(0, me->level1Resume);
	EXPECT_EQ(9, me->requestWord);

	EXPECT_TRUE(_logic->callMcodeByNumber(26, 4, 0, 0));
	EXPECT_EQ(0, o->status) << "fn_kill_id";
}

// The turn table has rows for the five directions only: a compact facing
// another way has no row to turn from, and the game stops.
TEST_F(SkyLogicTest, TurningFromADirectionOutsideTheTurnTableStopsTheGame) {
	load({ { SCRIPT_EXIT } });
	_compacts->compactAt(0)->dir = 7;
	// EXPECT_EXIT runs the call in a child process, so the test goes on although the game exits.
	// The message is matched as a regular expression, hence the escaped brackets.
	EXPECT_EXIT(_logic->callMcodeByNumber(21, 2, 0, 0), ::testing::ExitedWithCode(1), "No TurnTable \\(7\\) in MegaSet \\(0\\)");
}

TEST_F(SkyLogicTest, StartValuesDependOnTheRelease) {
	// load creates the logic while the version set in SetUp, 368, is in force, so the first values
	// are those of that release.
	load({ { SCRIPT_EXIT } });
	EXPECT_EQ(141u, variable(Sky::LOGIC_LIST_NO));
	EXPECT_EQ(0x76u, variable(367));
	EXPECT_EQ(0x600Fu, variable(511));
	EXPECT_EQ(1u, variable(821));
	EXPECT_EQ(0u, variable(837));
	// The version is looked at when the variables are reset, so changing it must be followed by a
	// reset: variable 367 then goes from 0x76 to 0x68.
	Sky::SkyEngine::_state.dataVersion = 288;
	_logic->resetScriptVariables();
	EXPECT_EQ(0x68u, variable(367));
	EXPECT_EQ(0x3147u, variable(381));
	EXPECT_EQ(0x10A9u, variable(352));
}

TEST_F(SkyLogicTest, BadScriptsEndOrStopTheGameButNeverRunAway) {
	const Words farVariable = { PUSH_NUMBER, 5, POP_VAR, 0xFFFC, PUSH_VARIABLE, 0xFFF0, POP_VAR, var(kVariable), SCRIPT_EXIT };
	const Words loopForever = { PUSH_NUMBER, 1, SKIP_NZ, (uint16)-8 };
	const Words noExit = { PUSH_NUMBER, 3, POP_VAR, var(kVariable) };
	const Words unknownCommand = { 21 };
	// Each pass pushes two values and the jump takes only one, so the stack grows by one a pass
	// until it is full.
	const Words overflow = { PUSH_NUMBER, 1, PUSH_NUMBER, 1, SKIP_NZ, (uint16)-12 };
	const Words underflow = { POP_VAR, var(kVariable) };
	const Words fourArguments = { CALL_MCODE, 4, 0 };
	// noExit must stay last: having no exit command, it would run on into the words of a script
	// behind it. It is therefore script 6, although it is declared third.
	load({ farVariable, loopForever, unknownCommand, overflow, underflow, fourArguments, noExit });

	// The store to 0xFFFC lies beyond the table as well and must pass without harm, since the
	// script goes on to read and store the 0.
	EXPECT_EQ(0, _logic->runScript(0, 0));
	EXPECT_EQ(0u, variable(kVariable)) << "a variable beyond the table reads as 0";
	EXPECT_NE(0, _logic->runScript(1, 0)) << "made to yield";
	EXPECT_EQ(0, _logic->runScript(6, 0)) << "ends at the module's end";
	EXPECT_EQ(3u, variable(kVariable));
	// The low bits of a script number choose the entry in a module's table and the high bits the
	// module: 0x0040 is entry 64 of module 0, which has only 7, and 0x3000 asks for another
	// module. Both end with 0 and don't stop the game.
	EXPECT_EQ(0, _logic->runScript(0x0040, 0)) << "a script number beyond the table";
	EXPECT_EQ(0, _logic->runScript(0x3000, 0)) << "a module not on the disk";
	EXPECT_EXIT(_logic->runScript(2, 0), ::testing::ExitedWithCode(1), "Unknown script command: 21");
	EXPECT_EXIT(_logic->runScript(3, 0), ::testing::ExitedWithCode(1), "Stack overflow");
	EXPECT_EXIT(_logic->runScript(4, 0), ::testing::ExitedWithCode(1), "No items on Stack to pop");
	EXPECT_EXIT(_logic->runScript(5, 0), ::testing::ExitedWithCode(1), "a <= 3");
}

TEST_F(SkyLogicTest, ARunYieldsAfterItsBoundOfCommandsAndGoesOnWhereItStopped) {
	// Six commands a pass; the fourth counts the pass. Each bound ends a
	// run with the stack empty.
	const Words countForever = { PUSH_VARIABLE, var(kVariable), PUSH_NUMBER, 1, PLUS, POP_VAR, var(kVariable),
		                         PUSH_NUMBER, 1, SKIP_NZ, (uint16)-22 };
	struct Case {
		uint32 bound;  // 0: the game's own
		uint32 afterOneRun, afterTwoRuns;
	};
	// With a bound of 10, the first run makes one pass of six commands and four of the next, so it
	// counts 2; the second finishes that pass, counts 3 and stops two commands into the fourth.
	// For the last case 100000 commands are 16666 passes and four commands, so 16667; 200000 are
	// 33333 passes and two commands.
	const Case cases[] = {
		{ 6, 1, 2 },
		{ 10, 2, 3 },
		{ 0, 16667, 33333 },
	};
	for (const Case &c : cases) {
		// A new logic for each case, so that the bound of the case before doesn't carry over into
		// the one that uses the default.
		load({ countForever });
		if (c.bound)
			_logic->setCommandsPerRun(c.bound);
		const uint32 bound = c.bound ? c.bound : (uint32)Sky::Logic::kCommandsPerRun;
		variable(kVariable) = 0;
		testing::internal::CaptureStderr();
		const uint16 resumeAt = _logic->runScript(0, 0);
		EXPECT_EQ(c.afterOneRun, variable(kVariable)) << bound;
		// Even a stop at the script's first word doesn't return 0: the table's one word stands
		// before it, so a bound of 6 resumes at word 1. That keeps 0 free to mean "ended".
		EXPECT_NE(0, resumeAt) << bound;
		_logic->runScript(0, resumeAt);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.afterTwoRuns, variable(kVariable)) << bound;
		EXPECT_NE(std::string::npos, warnings.find("ran " + std::to_string(bound) + " commands without yielding"))
		    << warnings;
	}
}

TEST_F(SkyLogicTest, AScriptThatKeepsStartingEmptyAnimationsWaitsForTheNextCycle) {
	// Script 0 runs the frames of an animation with none, over and over:
	// each run ends at once and hands the compact back to its script.
	const uint16 kFnRunFrames = 63;
	const Words again = join({ { PUSH_NUMBER, 4 }, mcode(1, kFnRunFrames), { PUSH_NUMBER, 1, SKIP_NZ, (uint16)-18 } });
	CompactSlot empty;
	empty.type = 3;
	empty.words = { 0, 0 };
	empty.name = "no frames";
	CompactSlot runner;
	runner.type = 1;
	runner.words = objectRecord({ { 0, Sky::L_SCRIPT }, { 2, Sky::ST_LOGIC }, { 54, 0 } });
	runner.name = "runner";
	CompactSlot list;
	list.type = 7;
	list.words = { 5, 0 };
	list.name = "list";
	// The ids are empty animation 4, which the script pushes, runner 5 and list 6. The animation
	// holds only its frame offset and the closing 0, so it is over as soon as it starts.
	load({ again }, { empty, runner, list });
	variable(Sky::LOGIC_LIST_NO) = 6;
	testing::internal::CaptureStderr();
	// Without a limit the first call would never return, because script and animation hand the
	// compact to each other with no frame in between. The second cycle shows that the script takes
	// up its loop again and is cut off the same way.
	for (int cycle = 0; cycle < 2; cycle++)
		_logic->engine();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("went back to its script 64 times in one cycle")) << warnings;
	EXPECT_EQ(Sky::L_SCRIPT, _compacts->compactAt(5)->logic) << "its script goes on next cycle";
}

} // End of anonymous namespace

namespace {

// Compacts of the walking tests, after the four of the minimal file.
enum : uint16 { kWalker = 4, kOther = 5, kWalkList = 6, kRoute = 7, kWalkRight = 8, kTurnTable = 9 };

// A compact on screen 1 at (x, y) with mega set 0: hit offset 0, hit
// width 16, the given side reach, the walk-right animation and the turn
// table of the fixture.
std::vector<uint16> walkerRecord(uint16 x, uint16 y, uint16 dir, uint16 sideReach) {
	// The numbers in front are byte offsets in the record. A test that sets a further field in the
	// words has to halve them, as in words[74 / 2].
	return objectRecord({ { 2, Sky::ST_LOGIC | Sky::ST_COLLISION }, { 6, 1 }, { 12, x }, { 14, y }, { 70, dir },
	                      { 114, 16 }, { 116, sideReach }, { 124, kWalkRight }, { 136, kTurnTable } });
}

} // End of anonymous namespace

TEST_F(SkyLogicTest, WalkersMeetingAtACellStopOrBumpAndWaitForEachOther) {
	// Script 0 marks variable 500 and pauses; script 1, the bump script,
	// marks variable 501.
	const Words marks500 = join({ { PUSH_NUMBER, 1, POP_VAR, var(kVariable), PUSH_NUMBER, 100 }, mcode(1, kFnPause) });
	const Words marks501 = { PUSH_NUMBER, 1, POP_VAR, var(501), SCRIPT_EXIT };
	CompactSlot walker{ 1, walkerRecord(200, 200, 3, 16), "walker" };
	walker.words[0] = Sky::L_AR_ANIM;
	walker.words[74 / 2] = 1;  // bumpScript
	CompactSlot other{ 1, walkerRecord(216, 200, 2, 16), "other" };
	CompactSlot list{ 7, { kWalker, kOther, 0 }, "walk list" };
	// One leg, 16 long in direction 3, right, and then the closing 0. The walk-right animation's
	// step moves the walker by 8 and shows frame 5, so the leg is good for two steps.
	CompactSlot route{ 6, { 16, 3, 0, 0 }, "route" };
	CompactSlot walkRight{ 3, { 8, 5, 8, 0, 0 }, "walk right" };
	CompactSlot turns{ 2, Words(25, 0), "turn table" };
	// The order has to match the enum that numbers these compacts from 4.
	load({ marks500, marks501 }, { walker, other, list, route, walkRight, turns });
	variable(Sky::LOGIC_LIST_NO) = kWalkList;
	// engine() isn't used here, so the test names the compact whose turn it is; ar_anim writes
	// this id into the other one's blockedBy.
	variable(Sky::CUR_ID) = kWalker;
	Sky::Compact *a = _compacts->compactAt(kWalker), *b = _compacts->compactAt(kOther);
	_logic->setCurrentCompact(a);

	// The other one stands: the walker gives way to it for good.
	_logic->ar_anim();
	EXPECT_EQ(0xFFFF, a->blockedBy) << "the walker ignores collisions from now on";
	EXPECT_EQ(kWalker, b->blockedBy) << "the one standing waits for the walker";
	EXPECT_EQ(1u, variable(kVariable)) << "the walker's script runs again from its start";
	EXPECT_EQ(Sky::L_PAUSE, a->logic);
	EXPECT_EQ(kOther, variable(Sky::HIT_ID));

	// Now it walks on through the other one, one step of its walk animation.
	a->logic = Sky::L_AR_ANIM;
	// The walker's script has just run and paused, so the walk is set up again by hand. blockedBy
	// is still 0xFFFF from the first meeting, which lets this step pass through the other one; the
	// step then clears it to 0.
	a->animListId = kRoute;
	a->animListPos = 0;
	_logic->ar_anim();
	EXPECT_EQ(0, a->blockedBy);
	EXPECT_EQ(208, a->x);
	EXPECT_EQ(5, a->frame);
	EXPECT_EQ(8, ((const uint16 *)_compacts->compactAt(kRoute))[0]) << "the leg's length shrinks by the step";

	// Both walking: the walker's bump script runs and it stays walking.
	a->x = 200;
	// With the mark gone and the walker back on the boundary at 200, the collision is checked
	// again. This time the other one walks too, so neither gives way for good.
	a->blockedBy = 0;
	b->logic = Sky::L_AR_ANIM;
	variable(501) = 0;
	_logic->ar_anim();
	EXPECT_EQ(1u, variable(501));
	EXPECT_EQ(Sky::L_AR_ANIM, a->logic);
	EXPECT_EQ(200, a->x) << "no step in that cycle";

	// Off a cell boundary nothing is checked.
	a->x = 203;
	// Cells are 8 wide: 200 is a multiple of 8 and 203 isn't, so the walker takes its step of 8 to
	// 211 without looking for the other one.
	variable(501) = 0;
	_logic->ar_anim();
	EXPECT_EQ(0u, variable(501));
	EXPECT_EQ(211, a->x);
}

TEST_F(SkyLogicTest, AStoppedWalkerWaitsWhileItsBlockerWalksThere) {
	const Words pauses = join({ { PUSH_NUMBER, 1, POP_VAR, var(kVariable), PUSH_NUMBER, 100 }, mcode(1, kFnPause) });
	CompactSlot walker{ 1, walkerRecord(200, 200, 3, 16), "walker" };
	CompactSlot other{ 1, walkerRecord(216, 200, 2, 16), "other" };
	load({ pauses }, { walker, other });
	Sky::Compact *a = _compacts->compactAt(kWalker), *b = _compacts->compactAt(kOther);
	_logic->setCurrentCompact(a);
	a->logic = Sky::L_STOPPED;
	// The two stand one cell boundary apart within reach, so the blocker is in the way in both
	// calls; only its mood, 0 for walking and 1 for standing, differs between them.
	a->blockedBy = kOther;
	a->mode = 4;  // the stop script's level above the walk
	a->level0Resume = 33;
	b->mood = 0;
	_logic->stopped();
	EXPECT_EQ(Sky::L_STOPPED, a->logic) << "the blocker walks and is still in the way";
	EXPECT_EQ(0u, variable(kVariable));

	// Now waiting would have no end. The stop script's level is dropped, the resume place 33 of
	// the level below is cleared, and script 0 runs from its start, which sets the variable and
	// pauses. The mark 0xFFFF lets the new walk pass the blocker.
	b->mood = 1;
	_logic->stopped();
	EXPECT_EQ(0, a->level0Resume) << "the walk below starts again";
	EXPECT_EQ(0xFFFF, a->blockedBy);
	EXPECT_EQ(Sky::L_PAUSE, a->logic);
	EXPECT_EQ(1u, variable(kVariable));
}

TEST_F(SkyLogicTest, OverlapsLooksAheadInTheWalkersDirection) {
	CompactSlot walker{ 1, walkerRecord(0, 0, 0, 16), "walker" };
	// The other one at (203, 205): its cell is (200, 200); side reach 24.
	CompactSlot other{ 1, walkerRecord(203, 205, 0, 24), "other" };
	load({ { SCRIPT_EXIT } }, { walker, other });
	Sky::Compact *a = _compacts->compactAt(kWalker), *b = _compacts->compactAt(kOther);
	_logic->setCurrentCompact(a);
	struct Case {
		const char *what;
		uint16 dir, x, y;
		bool expected;
	};
	// The two side reaches differ, 16 and 24, to show which one counts. Going left it is the
	// other's: 200 + 24 = 224 meets, and so does 216, but 232 is too far. Going right it is the
	// walker's: 184 + 16 = 200 and 176 + 16 = 192 meet, 168 + 16 = 184 doesn't. Up and down, the
	// hit width of 16 takes in x 216 but not 217.
	const Case cases[] = {
		{ "up, one cell below", 0, 200, 208, true },
		{ "up, two cells below", 0, 200, 216, true },
		{ "up, three cells below", 0, 200, 224, false },
		{ "up, beside the hit width", 0, 217, 208, false },
		{ "up, at the hit width's edge", 0, 216, 208, true },
		{ "down, one cell above", 1, 200, 192, true },
		{ "down, two cells above", 1, 200, 184, true },
		{ "down, below", 1, 200, 208, false },
		{ "left, at the other's side reach", 2, 224, 200, true },
		{ "left, a cell closer", 2, 216, 200, true },
		{ "left, a cell further", 2, 232, 200, false },
		{ "right, at the walker's side reach", 3, 184, 200, true },
		{ "right, a cell further back", 3, 176, 200, true },
		{ "right, two cells away", 3, 168, 200, false },
		{ "right, another row", 3, 184, 208, false },
		{ "talking faces right", 4, 184, 200, true },
	};
	for (const Case &c : cases) {
		a->dir = c.dir;
		a->x = c.x;
		a->y = c.y;
		EXPECT_EQ(c.expected, _logic->overlaps(b)) << c.what;
	}
	// Only the directions 0 to 4 are known; 5 stops the game, again checked in a child process.
	a->dir = 5;
	EXPECT_EXIT(_logic->overlaps(b), ::testing::ExitedWithCode(1), "Unknown Direction: 5");
}

TEST_F(SkyLogicTest, CountsRequestsInteractionsStandingAndMovedItems) {
	enum : uint16 { kFnInteract = 6, kFnSetToStand = 20, kFnArrived = 22, kFnLeaving = 23, kFnCheckRequest = 48, kFnMoveItems = 68 };
	// This kOther is 4 and hides the one of the walking tests, which is 5.
	enum : uint16 { kOther = 4, kFirstItems = 5, kSecondItems = 6, kThird = 7, kStand = 8, kItemLists = 189 };
	// fn 68 finds its lists through compact 189 and isn't told the id, so that slot must exist:
	// 186 slots cover the ids 4 to 189, and a compact stands at index id - 4. Those not filled in
	// below stay default slots.
	std::vector<CompactSlot> extra(kItemLists - 4 + 1);
	extra[kOther - 4] = CompactSlot{ 1, objectRecord({ { 6, 1 }, { 34, 0x0002 } }), "other" };
	extra[kFirstItems - 4] = CompactSlot{ 7, { kThird, kOther, 0 }, "first items" };
	extra[kSecondItems - 4] = CompactSlot{ 7, { kOther, 0, kThird }, "second items" };
	extra[kThird - 4] = CompactSlot{ 1, objectRecord({ { 6, 1 } }), "third" };
	// A stand animation: frame offset 0x40, then one frame 5.
	extra[kStand - 4] = CompactSlot{ 3, { 0x40, 1, 1, 5, 0 }, "stand down" };
	extra[kItemLists - 4] = CompactSlot{ 4, { kFirstItems, kSecondItems }, "item lists" };
	load({ { SCRIPT_EXIT } }, extra);
	Sky::Compact *me = _compacts->compactAt(0), *other = _compacts->compactAt(kOther), *third = _compacts->compactAt(kThird);

	// Arriving twice counts two present; leaving once takes one away.
	variable(600) = 0;
	_logic->callMcodeByNumber(kFnArrived, var(600), 0, 0);
	_logic->callMcodeByNumber(kFnArrived, var(600), 0, 0);
	EXPECT_EQ(2u, variable(600));
	EXPECT_EQ(var(600), me->leaving);
	// A value to be cleared, so that the check below shows leaving also ends the watch on a
	// variable.
	me->watchedVar = 5;
	// The first call takes one from the variable that leaving names and clears leaving, so the
	// second finds no variable to count down: 2 becomes 1, not 0.
	_logic->callMcodeByNumber(kFnLeaving, 0, 0, 0);
	_logic->callMcodeByNumber(kFnLeaving, 0, 0, 0);
	EXPECT_EQ(1u, variable(600)) << "the second leave has nothing left to count";
	EXPECT_EQ(0, me->leaving);
	EXPECT_EQ(0, me->watchedVar);

	me->request = 0;
	EXPECT_TRUE(_logic->callMcodeByNumber(kFnCheckRequest, 0, 0, 0)) << "no request: the script goes on";
	// A request is started as a subroutine one level up, and clearing it keeps it from being
	// started again at the next check.
	me->request = 0x1234;
	EXPECT_FALSE(_logic->callMcodeByNumber(kFnCheckRequest, 0, 0, 0));
	EXPECT_EQ(4, me->mode);
	EXPECT_EQ(0x1234, me->level1Script);
	EXPECT_EQ(0, me->level1Resume);
	EXPECT_EQ(0, me->request);

	me->mode = 0;
	me->logic = Sky::L_AR_ANIM;
	// A stale resume place: left at 9, the new script would begin in its middle.
	me->level1Resume = 9;
	EXPECT_FALSE(_logic->callMcodeByNumber(kFnInteract, kOther, 0, 0));
	EXPECT_EQ(4, me->mode);
	EXPECT_EQ(0x0002, me->level1Script) << "the other's use script";
	EXPECT_EQ(0, me->level1Resume);
	EXPECT_EQ(Sky::L_SCRIPT, me->logic);

	me->dir = 1;
	// Direction 1 selects the stand-down animation. Its word 0, 0x40, becomes the offset, and the
	// entry in words 1 to 3 is shown at once: 0x40 + 5 = 0x45, leaving the position at 4.
	me->megaSets[0].standDownAnim = kStand;
	EXPECT_FALSE(_logic->callMcodeByNumber(kFnSetToStand, 0, 0, 0));
	EXPECT_EQ(1, me->mood);
	EXPECT_EQ(kStand, me->animListId);
	EXPECT_EQ(0x40, me->offset);
	EXPECT_EQ(Sky::L_SIMPLE_MOD, me->logic);
	EXPECT_EQ(0x45, me->frame) << "the first frame at once";
	EXPECT_EQ(4, me->animListPos);

	// The first two ids of a list, fewer when it ends earlier.
	_logic->callMcodeByNumber(kFnMoveItems, 1, 9, 0);
	EXPECT_EQ(9, other->screen);
	EXPECT_EQ(1, third->screen) << "behind the list's end";
	_logic->callMcodeByNumber(kFnMoveItems, 0, 11, 0);
	EXPECT_EQ(11, other->screen);
	EXPECT_EQ(11, third->screen);
}

// The stand animation is the word that script field 138 + mega set + 4 x dir
// names: past the talk direction that field lies in the mega set's turn
// table, which a direction the scripts set beyond 4 reaches.
TEST_F(SkyLogicTest, StandingInADirectionBeyondTheFiveTakesTheWordItsFieldNumberNames) {
	enum : uint16 { kFnSetToStand = 20, kTurns = 4, kTalkStand = 5, kFirstTurn = 6, kSecondTurn = 7 };
	Words turns(25, 0);
	turns[0] = kFirstTurn;
	turns[1] = kSecondTurn;
	// The three animations have different frame offsets, so the offset that ends up in the compact
	// tells which of them was taken.
	load({ { SCRIPT_EXIT } }, { CompactSlot{ 2, turns, "turn table" }, CompactSlot{ 3, { 0x40, 1, 1, 5, 0 }, "talk stand" },
	                            CompactSlot{ 3, { 0x80, 1, 1, 6, 0 }, "first turn" },
	                            CompactSlot{ 3, { 0xC0, 1, 1, 7, 0 }, "second turn" } });
	Sky::Compact *me = _compacts->compactAt(0);
	me->megaSets[0].turnTable = kTurns;
	me->megaSets[0].standTalkAnim = kTalkStand;
	struct Case {
		uint16 dir, anim, offset;
	};
	const Case cases[] = {
		{ 4, kTalkStand, 0x40 },   // the last stand animation
		{ 5, kFirstTurn, 0x80 },   // field 158: turn table word 0
		{ 6, kSecondTurn, 0xC0 },  // field 162: turn table word 1
	};
	// Everything the function sets is put back first, so that a case can't pass on what the one
	// before left behind.
	for (const Case &c : cases) {
		me->dir = c.dir;
		me->mood = 0;
		me->logic = Sky::L_SCRIPT;
		me->animListId = 0;
		me->offset = 0;
		EXPECT_FALSE(_logic->callMcodeByNumber(kFnSetToStand, 0, 0, 0)) << "dir " << c.dir;
		EXPECT_EQ(1, me->mood) << "dir " << c.dir;
		EXPECT_EQ(c.anim, me->animListId) << "dir " << c.dir;
		EXPECT_EQ(c.offset, me->offset) << "dir " << c.dir;
		EXPECT_EQ(Sky::L_SIMPLE_MOD, me->logic) << "dir " << c.dir;
	}
}

// A subroutine started on oneself must run before the script goes on; one
// started on another compact runs in that compact's turn, and the caller's
// script goes on in the same cycle.
TEST_F(SkyLogicTest, StartingASubroutineOnAnotherCompactLetsTheScriptGoOn) {
	enum : uint16 { kFnTheyStartSub = 8, kOther = 4 };
	const Words script = join({ { PUSH_NUMBER, kOther, PUSH_NUMBER, 0x0002 }, mcode(2, kFnTheyStartSub),
	                            { PUSH_NUMBER, 1, POP_VAR, var(kVariable), SCRIPT_EXIT } });
	load({ script }, { CompactSlot{ 1, objectRecord({ { 6, 1 } }), "other" } });
	Sky::Compact *me = _compacts->compactAt(0), *other = _compacts->compactAt(kOther);
	variable(kVariable) = 0;
	// Script 2 isn't in the module. That doesn't matter, since the function only records it in the
	// other compact and this test never gives that compact its turn.
	EXPECT_EQ(0, _logic->runScript(0, 0)) << "the script ran to its end";
	EXPECT_EQ(1u, variable(kVariable));
	EXPECT_EQ(4, other->mode);
	EXPECT_EQ(0x0002, other->level1Script);
	EXPECT_EQ(0, other->level1Resume);
	// The caller stays on its own level; only the other compact moved up to mode 4.
	EXPECT_EQ(0, me->mode);
}

TEST_F(SkyLogicTest, WaitingLogicTypesHandTheCompactBackWhenTheirMomentComes) {
	enum : uint16 { kActor = 4, kTalker = 5, kTurns = 6, kFrames = 7 };
	const Words marks500 = join({ { PUSH_NUMBER, 1, POP_VAR, var(kVariable), PUSH_NUMBER, 100 }, mcode(1, kFnPause) });
	const Words marks501 = join({ { PUSH_NUMBER, 1, POP_VAR, var(501), PUSH_NUMBER, 100 }, mcode(1, kFnPause) });
	load({ marks500, marks501 }, { CompactSlot{ 1, objectRecord(), "actor" }, CompactSlot{ 1, objectRecord(), "talker" },
	                               CompactSlot{ 3, { 11, 12, 0 }, "turn" },
	                               CompactSlot{ 3, { 0x40, 1, 1, 3, 1, 1, 4, 0 }, "frames" } });
	Sky::Compact *a = _compacts->compactAt(kActor), *talker = _compacts->compactAt(kTalker);
	_logic->setCurrentCompact(a);
	// Each part starts at the beginning of script 0 with both marks cleared, so a mark seen later
	// was set by the call under test.
	auto reset = [&](uint16 logic) {
		a->logic = logic;
		a->mode = 0;
		a->level0Script = 0;
		a->level0Resume = 0;
		variable(kVariable) = 0;
		variable(501) = 0;
	};
	// Both are needed: the variable shows that script 0 ran, and L_PAUSE that it ran up to its
	// pause within the same call.
	auto backInScript = [&] { return a->logic == Sky::L_PAUSE && variable(kVariable) == 1; };

	reset(Sky::L_WAIT_SYNC);
	a->sync = 0;
	_logic->wait_sync();
	EXPECT_EQ(Sky::L_WAIT_SYNC, a->logic) << "no sync yet";
	a->sync = 3;
	_logic->wait_sync();
	EXPECT_TRUE(backInScript()) << "wait_sync";

	reset(Sky::L_LISTEN);
	// flag holds the id of the compact listened to; the wait ends as soon as that one has left
	// L_TALK.
	a->flag = kTalker;
	talker->logic = Sky::L_TALK;
	_logic->listen();
	EXPECT_EQ(Sky::L_LISTEN, a->logic) << "the other one still talks";
	talker->logic = Sky::L_SCRIPT;
	_logic->listen();
	EXPECT_TRUE(backInScript()) << "listen";

	reset(Sky::L_FRAMES);
	a->sync = 0;
	a->animListId = kFrames;
	a->animListPos = 1;
	a->offset = 0x40;
	a->resultWord = 9;
	_logic->frames();
	EXPECT_EQ(0x43, a->frame) << "frames run on while no sync comes";
	EXPECT_EQ(Sky::L_FRAMES, a->logic);
	// With a sync waiting no further frame is taken: the frame stays 0x43 although the next entry
	// would give 0x44.
	a->sync = 1;
	_logic->frames();
	EXPECT_EQ(0x43, a->frame);
	EXPECT_EQ(0, a->resultWord);
	EXPECT_TRUE(backInScript()) << "frames";

	reset(Sky::L_ALT);
	// Script 1 sets variable 501 and not 500, so the mark tells the alternative script from the
	// one the level had.
	a->altScript = 1;
	_logic->alt();
	EXPECT_EQ(1, a->level0Script) << "the alternative script takes the level";
	EXPECT_EQ(1u, variable(501));
	EXPECT_EQ(Sky::L_PAUSE, a->logic);

	reset(Sky::L_TURNING);
	a->turnListId = kTurns;
	a->turnListPos = 0;
	a->walkAnimIndex = 5;
	_logic->turn();
	EXPECT_EQ(11, a->frame);
	_logic->turn();
	EXPECT_EQ(12, a->frame);
	EXPECT_EQ(Sky::L_TURNING, a->logic);
	// The list is 11, 12, 0 with one frame a call, so the closing 0 is met only on a third call,
	// which hands back to the script.
	_logic->turn();
	EXPECT_EQ(0, a->walkAnimIndex);
	EXPECT_TRUE(backInScript()) << "turn";

	// A turn on the way takes its last frame and walks on in the same cycle.
	reset(Sky::L_AR_TURNING);
	// turnListId still names the same list from the part above, as reset leaves it alone. Here two
	// calls are enough: the second takes frame 12, sees the 0 behind it and switches to walking.
	a->turnListPos = 0;
	a->walkAnimIndex = 5;
	_logic->ar_turn();
	EXPECT_EQ(11, a->frame);
	EXPECT_EQ(Sky::L_AR_TURNING, a->logic);
	_logic->ar_turn();
	EXPECT_EQ(12, a->frame);
	EXPECT_EQ(Sky::L_AR_ANIM, a->logic);
	EXPECT_EQ(0, a->walkAnimIndex);
}
