// The byte-code machine: operators, variables, branches, calls of script
// functions and their continuations, where a run starts and resumes, the
// three data workarounds, and the ways bad code ends.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"

#include <string>

using namespace Sword2Fixture;

namespace {

const uint32 kObject = 100;
// A global variable's number, unrelated to the resource number above although both are 100. The
// scripts leave their results in this variable and the two after it, where the tests read them.
const uint16 kOut = 100;

// Fixture for running byte code directly, without the game's own cycle. startWith() packs the
// scripts into one object and starts the engine; run() and runFrom() then execute them, and the
// tests judge by the returned state, the resume cell and the global variables.
class Sword2InterpreterTest : public ::testing::Test {
protected:
	// Object kObject with these scripts, then the engine.
	void startWith(const std::vector<Bytes> &scripts, const char *name = "object", bool badChecksum = false) {
		ObjectSpec spec;
		spec.name = name;
		spec.resource = kObject;
		// Locals are addressed by byte offset, so 32 bytes hold 32-bit variables up to offset 28.
		spec.localVars = Bytes(32, 0);
		spec.scripts = scripts;
		spec.badChecksum = badChecksum;
		_rig.files.game.resource(kObject) = objectResource(spec);
		ASSERT_NE(nullptr, _rig.start());
		_logic = _rig.engine->_logic;
	}

	// One run of the object's scripts on itself from the cell's value; the
	// cell holds where it stopped.
	int run(uint32 &cell) {
		Sword2::ResourceManager *res = _rig.engine->_resman;
		// The object is passed twice, as the owner of the code and as the owner of the local
		// variables. The resource is held open for the whole run, because both uses point into its
		// memory, and the release below balances the open.
		Sword2::ScriptResource object = { res->openResource(kObject), res->fetchLen(kObject) };
		byte bytes[4];
		// The interpreter reads and writes the cell as four little-endian bytes, hence the
		// conversion on both sides of the call.
		WRITE_LE_UINT32(bytes, cell);
		const int result = _logic->executeScript(object, object, bytes);
		cell = READ_LE_UINT32(bytes);
		res->releaseResource(kObject);
		return result;
	}

	// Drops the resume position, so every call begins anew at the given start value.
	int runFrom(uint32 start) {
		uint32 cell = start;
		return run(cell);
	}

	int32 var(uint32 n) { return _logic->getVar(n); }

	Rig _rig;
	Sword2::Logic *_logic = nullptr;
};

// a is pushed first and lies deeper, so 7 and 5 with OP_MINUS give 7 - 5 = 2. Division cuts toward
// zero (-7 / 2 = -3), and the logical operators answer 0 or 1, not an operand (2 and -1 give 1).
TEST_F(Sword2InterpreterTest, OperatorsTakeTheDeeperValueFirst) {
	struct Case {
		Opcode op;
		int32 a, b, result;
	} cases[] = {
		{ OP_PLUS, 7, 5, 12 },     { OP_MINUS, 7, 5, 2 },     { OP_TIMES, -7, 5, -35 },  { OP_DIVIDE, -7, 2, -3 },
		{ OP_DIVIDE, 7, -2, -3 },  { OP_ISEQUAL, 4, 4, 1 },   { OP_ISEQUAL, 4, 5, 0 },   { OP_NOTEQUAL, 4, 5, 1 },
		{ OP_GTTHAN, 5, 3, 1 },    { OP_GTTHAN, 3, 5, 0 },    { OP_LSTHAN, 3, 5, 1 },    { OP_LSTHAN, 5, 5, 0 },
		{ OP_GTTHANE, 5, 5, 1 },   { OP_LSTHANE, 6, 5, 0 },   { OP_ANDAND, 2, 0, 0 },    { OP_ANDAND, 2, -1, 1 },
		{ OP_OROR, 0, 0, 0 },      { OP_OROR, 0, 9, 1 },
	};
	std::vector<Bytes> scripts;
	for (const Case &c : cases)
		scripts.push_back(Script().pushInt(c.a).pushInt(c.b).op(c.op).popGlobal(kOut).endScript().code());
	startWith(scripts);
	// Each case was compiled into a script of its own, so the index of the case is also the script
	// number to start from.
	for (size_t i = 0; i < ARRAYSIZE(cases); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom((uint32)i));
		EXPECT_EQ(cases[i].result, var(kOut));
	}
}

TEST_F(Sword2InterpreterTest, LocalAndGlobalVariables) {
	// The local goes 40 + 2 - 12 = 30 and is copied to the global, which goes 30 + 5 - 1 = 34. The
	// last push and pop copy that to the next variable, which shows that adding and subtracting
	// left the result in place.
	Script s;
	s.pushInt(40).popLocal(8).pushInt(2).op(CP_ADDNPOP_LOCAL_VAR32).le16(8);
	s.pushInt(12).op(CP_SUBNPOP_LOCAL_VAR32).le16(8).pushLocal(8).popGlobal(kOut);
	s.pushInt(5).op(CP_ADDNPOP_GLOBAL_VAR32).le16(kOut).pushInt(1).op(CP_SUBNPOP_GLOBAL_VAR32).le16(kOut);
	s.pushGlobal(kOut).popGlobal(kOut + 1).endScript();
	startWith({ s.code() });
	EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(0));
	EXPECT_EQ(34, var(kOut));
	EXPECT_EQ(34, var(kOut + 1));
}

TEST_F(Sword2InterpreterTest, BranchesAndSwitches) {
	// Each script writes 1 on the path it should take, 2 on the other.
	auto twoWays = [](std::function<void(Script &, Script::Label)> branch) {
		// If the branch does not jump, the code falls through, writes 2 and skips over the other
		// path, so a missed jump shows as 2.
		Script s;
		Script::Label taken = s.label(), end = s.label();
		branch(s, taken);
		s.pushInt(2).popGlobal(kOut).skipAlways(end);
		s.bind(taken).pushInt(1).popGlobal(kOut);
		s.bind(end).endScript();
		return s.code();
	};
	auto switchOn = [](int32 value, int caseCount) {
		Script s;
		std::vector<Script::Label> l = { s.label(), s.label(), s.label(), s.label() };
		std::vector<std::pair<int32, Script::Label>> cases = { { 3, l[0] }, { 5, l[1] }, { 5, l[2] } };
		// Keeps the first caseCount cases. With 0 only the default is left, and even the value 3
		// then gives 13.
		cases.resize(caseCount);
		s.pushInt(value).switchOn(cases, l[3]);
		// Label i writes 10 + i. The value 5 is listed twice and must give 11, the first match,
		// not 12.
		for (int i = 0; i < 4; i++)
			s.bind(l[i]).pushInt(10 + i).popGlobal(kOut).endScript();
		return s.code();
	};
	startWith({
		twoWays([](Script &s, Script::Label t) { s.pushInt(0).skipOnFalse(t); }),
		twoWays([](Script &s, Script::Label t) { s.pushInt(7).skipOnTrue(t); }),
		twoWays([](Script &s, Script::Label t) { s.pushInt(7).skipOnFalse(t).skipAlways(t); }),
		switchOn(3, 3),
		switchOn(5, 3),
		switchOn(9, 3),
		switchOn(3, 0),
		twoWays([](Script &s, Script::Label t) { s.call(kFnPrepareMusic, 0).jumpOnReturned({ t, s.label() }); }),
	});
	// In script order: three skips, four switches (first case, doubled case, no match, no cases at
	// all), and a jump through a table whose first entry is the path that writes 1.
	const int32 expected[] = { 1, 1, 1, 10, 11, 13, 13, 1 };
	for (int i = 0; i < 8; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(i));
		EXPECT_EQ(expected[i], var(kOut));
	}
}

TEST_F(Sword2InterpreterTest, RunsStartAtEntriesAndResumeAtOffsets) {
	// Script 0 counts and yields twice; script 1 restarts itself once.
	Script s0;
	s0.pushInt(1).addToGlobal(kOut).quit().pushInt(1).addToGlobal(kOut).quit().pushInt(100).addToGlobal(kOut).endScript();
	Script s1;
	// The first pass makes the counter 1, and 1 < 2 leads to the restart; the second makes it 2,
	// and the script ends. A restart that did not go back to script 1's entry would not leave 2.
	s1.pushInt(1).addToGlobal(kOut + 1).pushGlobal(kOut + 1).pushInt(2).op(OP_LSTHAN);
	Script::Label again = s1.label();
	s1.skipOnTrue(again).endScript().bind(again).op(CP_RESTART_SCRIPT);
	startWith({ s0.code(), s1.code() });

	uint32 cell = 0;
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	EXPECT_EQ(1, var(kOut));
	// With two scripts, 0 and 1 are script numbers, so a position to resume from has to be larger.
	EXPECT_GT(cell, 1u);
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	EXPECT_EQ(2, var(kOut));
	EXPECT_EQ(Sword2::SCRIPT_ENDED, run(cell));
	EXPECT_EQ(102, var(kOut));
	// Values below the script count are script numbers, never offsets.
	EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(1));
	EXPECT_EQ(2, var(kOut + 1));
}

TEST_F(Sword2InterpreterTest, RepeatResumesAtTheSavedCallStart) {
	// fnPause of 2 cycles repeats twice, then the script goes on.
	Script s;
	// The start is saved after the count but before the arguments are pushed. A repeated call thus
	// pushes its two arguments again, while the count stays at 1. The pause keeps its progress in
	// local variable 0, which has to last from one run to the next.
	s.pushInt(1).addToGlobal(kOut).op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushInt(2).call(kFnPause, 2);
	s.pushInt(1).addToGlobal(kOut + 1).endScript();
	startWith({ s.code() });
	uint32 cell = 0;
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	const uint32 saved = cell;
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	// A repeat goes back to the same saved place, so the cell does not move while the pause lasts.
	EXPECT_EQ(saved, cell);
	EXPECT_EQ(Sword2::SCRIPT_ENDED, run(cell));
	EXPECT_EQ(1, var(kOut));
	EXPECT_EQ(1, var(kOut + 1));
}

// The second and third cases each differ from the first in one thing, the script number or the
// object's name, and either is enough to leave variable 1003 alone. The script's own write of 9 to
// variable 1017 must arrive in all three.
TEST_F(Sword2InterpreterTest, TheMopWorkaroundNeedsItsObjectAndScript) {
	struct Case {
		const char *name;
		uint32 script;
		int32 nicoBefore;
		int32 nicoAfter;
	} cases[] = {
		{ "mop_73", 2, 0, 2 },
		{ "mop_73", 1, 0, 0 },
		{ "mop_74", 2, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.script));
		Rig rig;
		_rig.files = GameFiles();
		const Bytes pop = Script().pushInt(9).popGlobal(1017).endScript().code();
		startWith({ pop, pop, pop }, c.name);
		_logic->setVar(1003, c.nicoBefore);
		// Capturing begins after the start, so warnings from start-up cannot be mistaken for the
		// workaround's.
		testing::internal::CaptureStderr();
		runFrom(c.script);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.nicoAfter, var(1003));
		EXPECT_EQ(9, var(1017));
		EXPECT_EQ(c.nicoAfter != c.nicoBefore, warnings.find("Working around mop bug") != std::string::npos);
		// The next start would otherwise construct its engine, and rewrite the game files, while
		// this one is still alive.
		_rig.engine.reset();
	}
}

TEST_F(Sword2InterpreterTest, ThePyramidWorkaroundResetsTitipoco) {
	// The scripts do nothing but end, so a change of variable 913 can only come from the
	// interpreter. There are three of them to make 2 a script number and not an offset.
	const Bytes end = Script().endScript().code();
	startWith({ end, end, end }, "titipoco_81");
	_logic->setVar(913, 1);
	testing::internal::CaptureStderr();
	runFrom(2);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Working around pyramid bug"));
	EXPECT_EQ(0, var(913));
}

// The pointer comes back only when the object, the script and the right click all match; each
// later case breaks one of the three. The scripts are empty, so a 1 in the variable is the
// workaround's doing.
TEST_F(Sword2InterpreterTest, TheElevatorWorkaroundGivesThePointerBackAfterARightClick) {
	const uint32 kMouseAvailable = 686, kRightClick = 110;
	struct Case {
		const char *name;
		uint32 script;
		int32 rightClick;
		bool given;
	} cases[] = {
		{ "lift_82", 2, 1, true },
		{ "lift_82", 2, 0, false },
		{ "lift_82", 1, 1, false },
		{ "lift_83", 2, 1, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.script) + " " + std::to_string(c.rightClick));
		_rig.files = GameFiles();
		const Bytes end = Script().endScript().code();
		startWith({ end, end, end }, c.name);
		_logic->setVar(kMouseAvailable, 0);
		_logic->setVar(kRightClick, c.rightClick);
		testing::internal::CaptureStderr();
		EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(c.script));
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.given ? 1 : 0, var(kMouseAvailable));
		EXPECT_EQ(c.given, warnings.find("Working around elevator bug: Restoring mouse pointer") != std::string::npos);
		// Ends this engine before the next case writes its files and starts another.
		_rig.engine.reset();
	}
}

TEST_F(Sword2InterpreterTest, StrayResumeOffsetsLeadToTheLastScriptOrToScriptZero) {
	// Script 2, the last, counts, yields and restarts itself: resumed past
	// every entry it must still know it is script 2.
	const Bytes s2 = Script().pushInt(1).addToGlobal(kOut).quit().op(CP_RESTART_SCRIPT).code();
	// Script 1 repeats a call without having saved where it starts.
	const Bytes s1 = Script().pushInt(1).addToGlobal(kOut + 1).pushLocalAddr(0).pushInt(2).call(kFnPause, 2).endScript().code();
	// Has a counter of its own, so a run that strays into script 0 can be told from one of script
	// 1 or 2.
	const Bytes s0 = Script().pushInt(1).addToGlobal(kOut + 2).endScript().code();
	startWith({ s0, s1, s2 });
	uint32 cell = 2;
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	EXPECT_GT(cell, 2u);
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	EXPECT_EQ(2, var(kOut)) << "restarted as script 2";

	// Script 1 yields in its pause with no saved start, which leaves 0 in the cell. The next run
	// takes that as script number 0: its counter becomes 1, and script 1's stays at 1 because it
	// is not entered again.
	cell = 1;
	EXPECT_EQ(Sword2::SCRIPT_YIELDED, run(cell));
	EXPECT_EQ(0u, cell);
	EXPECT_EQ(Sword2::SCRIPT_ENDED, run(cell));
	EXPECT_EQ(1, var(kOut + 2)) << "0 is script 0's number";
	EXPECT_EQ(1, var(kOut + 1));
}

TEST_F(Sword2InterpreterTest, ABadChecksumStillRuns) {
	startWith({ Script().pushInt(3).popGlobal(kOut).endScript().code() }, "object", true);
	// Reported at debug level 1 only.
	const int level = gDebugLevel;
	// Level 0 comes again after level 1 to show that the message follows the level at each run,
	// and is not given once and then remembered.
	const struct {
		int level;
		bool reported;
	} cases[] = { { 0, false }, { 1, true }, { 0, false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.level);
		gDebugLevel = c.level;
		// This message goes to standard output, unlike the workaround warnings, which are captured
		// from standard error.
		testing::internal::CaptureStdout();
		EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(0));
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.reported, out.find("Checksum error in object object") != std::string::npos) << out;
		EXPECT_EQ(3, var(kOut));
	}
	// The level is a global of the whole program, so the old value is put back for the tests that
	// follow.
	gDebugLevel = level;
}

TEST_F(Sword2InterpreterTest, AScriptRunsAsManyInstructionsAsItMayWithoutYielding) {
	// Pushes and pops of a global, two instructions a round, then the end:
	// 2 * rounds + 1 instructions.
	const auto rounds = [](int n) {
		Script s;
		for (int i = 0; i < n; i++)
			s.pushInt(i).popGlobal(kOut);
		return s.endScript().code();
	};
	// Ten rounds make 21 instructions, exactly the limit set below, and may finish; eleven make 23
	// and may not.
	startWith({ rounds(10), rounds(11) });
	Sword2::Logic::setInstructionsPerRun(21);
	EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(0));
	EXPECT_EQ(9, var(kOut));
	EXPECT_DEATH(runFrom(1), "Script 1 of object object runs without yielding");
	// The death above happened in a child process, so the test reaches this line. The limit is set
	// on the class, not on one engine, and would otherwise stay at 21 for later tests.
	Sword2::Logic::setInstructionsPerRun(1000000);
}

TEST_F(Sword2InterpreterTest, StringsAndStructuresArePushedAsEncodedPointers) {
	// fnRegisterStartPoint takes its name through the pointer.
	startWith({ Script().pushInt(7).pushString("The start").call(kFnRegisterStartPoint, 2).endScript().code() });
	EXPECT_EQ(Sword2::SCRIPT_ENDED, runFrom(0));
	// Stops the test when nothing was registered, since the next lines read start point 0.
	ASSERT_EQ(1, _rig.engine->startPointCount());
	EXPECT_STREQ("The start", _rig.engine->startPoint(0).description);
	EXPECT_EQ(7u, _rig.engine->startPoint(0).key);
}

// Each code breaks one rule. Eleven pushes exceed the ten places of the stack; a 32-bit push is
// followed by only two bytes; a local at offset 30 would need bytes 30 to 33 of 32; global 5000
// lies beyond the 1300 the test game has; a call for two arguments finds one. The messages are
// regular expressions, hence the escaped brackets.
TEST_F(Sword2InterpreterTest, BadCodeEndsTheGameWithItsReason) {
	struct Case {
		const char *name;
		Bytes code;
		const char *message;
	} cases[] = {
		{ "invalid opcode", Script().u8(38).code(), "Invalid script command 38" },
		{ "full stack", [] { Script s; for (int i = 0; i < 11; i++) s.pushInt(i); return s.code(); }(),
		  "Assertion failed stackPtr < ARRAYSIZE\\(stack\\) \\(engines/sword2/interpreter, " },
		{ "empty stack", Script().op(OP_PLUS).code(), "pops an empty stack" },
		{ "jump outside", Script().op(CP_SKIPALWAYS).le32(1000).code(), "jumps to" },
		{ "past the code", Script().op(CP_PUSH_INT32).le16(1).code(), "reads past its code" },
		{ "local out of range", Script().pushLocal(30).code(), "local variable offset 30" },
		{ "global out of range", Script().pushGlobal(5000).code(), "Script variable 5000" },
		{ "function out of range", Script().call(118, 0).code(), "Assertion failed parameter < _numOpcodes \\(engines/sword2/interpreter, " },
		{ "more arguments than pushed", Script().pushInt(1).call(kFnPause, 2).code(), "Assertion failed stackPtr >= 0 \\(engines/sword2/interpreter, " },
		{ "division by zero", Script().pushInt(1).pushInt(0).op(OP_DIVIDE).code(), "divides by zero" },
		{ "no jump for the returned value", Script().op(CP_JUMP_ON_RETURNED).u8(0).code(), "no jump for the returned value" },
		{ "endless loop", [] { Script s; Script::Label l = s.label(); s.bind(l).skipAlways(l); return s.code(); }(),
		  "runs without yielding" },
	};
	// Start and run both happen inside the death statement, so each case gets a fresh engine in
	// its own child process and the fixture's rig stays unstarted here.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_DEATH({
			startWith({ c.code });
			runFrom(0);
		}, c.message);
	}
}

TEST(Sword2InterpreterDeathTest, APopOfAFullStackIsFatal) {
	// Ten values fill the stack; taking one off a full stack is the same
	// fault as putting an eleventh on.
	EXPECT_DEATH({
		Script s;
		for (int i = 0; i < 10; i++)
			s.pushInt(i);
		s.popGlobal(kOut).endScript();
		Rig rig;
		ObjectSpec spec;
		spec.resource = kObject;
		spec.scripts = { s.code() };
		rig.files.game.resource(kObject) = objectResource(spec);
		rig.start();
		rig.engine->_logic->runScriptResource(kObject, 0);
	}, "Assertion failed stackPtr < ARRAYSIZE\\(stack\\) \\(engines/sword2/interpreter, ");
}

// The code itself is valid, a single end instruction, so the marker is the only thing that can
// bring up the message.
TEST(Sword2InterpreterDeathTest, AWrongMarkerIsAnInvalidScript) {
	EXPECT_DEATH({
		Rig rig;
		ObjectSpec spec;
		spec.name = "broken";
		spec.resource = kObject;
		spec.scripts = { Script().endScript().code() };
		spec.badMarker = true;
		rig.files.game.resource(kObject) = objectResource(spec);
		rig.start();
		rig.engine->_logic->runScriptResource(kObject, 0);
	}, "Invalid script in object broken");
}

} // End of anonymous namespace
