// The script machine: lists, labels, the interpreter loop and the flow
// opcodes, on scripts the test assembles.

#include <gtest/gtest.h>

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/rel.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/test_system.h"

#include <string.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

using namespace CineFixture;

namespace {

class CineScriptTest : public ::testing::Test {
protected:
	void SetUp() override { useGame(Cine::GType_FW); }
	void TearDown() override {
		Cine::freeGlobalScripts();
		Cine::freeObjectScripts();
	}
	void useGame(int type) {
		_rig.reset();
		_rig.reset(new Rig(type));
		Cine::resetGlobalScripts();
		Cine::resetObjectScripts();
	}
	// Installs the code as global script idx and starts it.
	Cine::ScriptElement *start(int idx, const ScriptAssembler &s) {
		installGlobalScript(idx, s.bytes());
		return Cine::addGlobalScript(idx);
	}
	void frame() {
		Cine::runObjectScripts();
		Cine::runGlobalScripts();
	}
	// One frame with the script traces on; what they printed.
	std::string tracedFrame() {
		const int oldLevel = gDebugLevel;
		gDebugLevel = 5;
		Common::enableEngineDebugLevel("Script");
		::testing::internal::CaptureStdout();
		frame();
		const std::string out = ::testing::internal::GetCapturedStdout();
		Common::disableEngineDebugLevel("Script");
		gDebugLevel = oldLevel;
		return out;
	}
	int16 global(int i) const { return Cine::globalVars[i]; }
	std::unique_ptr<Rig> _rig;
};

ScriptAssembler &setGlobal(ScriptAssembler &s, int var, int value) {
	return s.op(kOpSetGlobalVar).u8(var).u8(0).be16(value);
}

TEST_F(CineScriptTest, NoOpBytesAreSkippedAndTheLastTableEntryRuns) {
	struct Case {
		int gameType;
		byte lastByte;
	} cases[] = {
		{ Cine::GType_FW, 0x7C },
		{ Cine::GType_OS, 0xAA },
	};
	for (const Case &c : cases) {
		useGame(c.gameType);
		ScriptAssembler s;
		s.u8(0).u8(0xFF);
		// The last entry takes one operand byte; were it a no-op, that
		// byte would end the script.
		s.u8(c.lastByte).u8(kOpEndScript + 1);
		setGlobal(s, 1, 5).op(kOpBreak);
		start(0, s);
		Cine::globalVars[1] = 0;
		frame();
		EXPECT_EQ(5, global(1)) << c.gameType;
	}
}

TEST_F(CineScriptTest, TheLabelScanRecordsDefinitionsBeforeTheFirstEnd) {
	ScriptAssembler s;
	s.op(kOpLabel).u8(3);                  // 0: label 3 -> 2
	s.op(kOpComment).str("x");             // 2
	s.op(kOpLabel).u8(3);                  // 5: label 3 again -> 7
	s.op(kOpSetGlobalVar).u8(0).u8(1).u8(4); // 7: a "c" argument of kind 1 is 2 bytes
	s.op(kOpLabel).u8(4);                  // 11: label 4 -> 13
	s.op(kOpEndScript);                    // 13
	s.op(kOpLabel).u8(5);                  // after the end: not recorded
	int16 stack[Cine::NUM_MAX_SCRIPT];
	Cine::computeLabelStack(s.bytes().data(), stack, (uint16)s.size());
	EXPECT_EQ(7, stack[3]) << "the later definition wins";
	EXPECT_EQ(13, stack[4]);
	EXPECT_EQ(-1, stack[5]);
	EXPECT_EQ(-1, stack[0]);
	// From a start position the scan finds the nearest definition.
	EXPECT_EQ(2, Cine::findLabelFrom(s.bytes().data(), 0, 3, (uint16)s.size()));
	EXPECT_EQ(7, Cine::findLabelFrom(s.bytes().data(), 2, 3, (uint16)s.size()));
	EXPECT_EQ(14, Cine::findLabelFrom(s.bytes().data(), 2, 5, (uint16)s.size())) << "stops after the end";
}

TEST_F(CineScriptTest, BreakYieldsAndTheNextFrameGoesOnAfterIt) {
	ScriptAssembler s;
	s.op(kOpAddVar).u8(0).u8(0).be16(1);            // vars[0] += 1
	s.op(kOpSetGlobalVar).u8(10).u8(1).u8(0);       // globalVars[10] = vars[0]
	s.op(kOpBreak);
	s.op(kOpAddVar).u8(0).u8(0).be16(100);
	s.op(kOpSetGlobalVar).u8(10).u8(1).u8(0);
	s.op(kOpBreak);
	s.op(kOpEndScript);
	Cine::ScriptElement *e = start(0, s);
	frame();
	EXPECT_EQ(1, global(10));
	frame();
	EXPECT_EQ(101, global(10));
	frame();
	EXPECT_EQ(-1, e->index) << "the end stops the element";
	Cine::globalVars[10] = 0;
	frame();
	EXPECT_EQ(0, global(10)) << "a stopped element is not run";
}

TEST_F(CineScriptTest, LoopsCountDownAndConditionalJumpsTestTheFlags) {
	ScriptAssembler s;
	s.op(kOpLoadVar).u8(1).u8(0).be16(3);      // vars[1] = 3
	s.op(kOpLabel).u8(0);
	s.op(kOpAddVar).u8(2).u8(0).be16(1);       // vars[2] += 1
	s.op(kOpLoop).u8(1).u8(0);                 // 3 jumps, then fall through
	s.op(kOpSetGlobalVar).u8(20).u8(1).u8(2);  // globalVars[20] = vars[2]
	s.op(kOpCompareVar).u8(2).u8(0).be16(4);
	s.op(kOpGotoIfEqual).u8(1);
	setGlobal(s, 21, 99);                      // skipped
	s.op(kOpLabel).u8(1);
	s.op(kOpCompareVar).u8(2).u8(0).be16(5);
	s.op(kOpGotoIfEqual).u8(7);                // false: label 7 need not exist
	setGlobal(s, 22, 1);
	s.op(kOpBreak);
	start(0, s);
	frame();
	EXPECT_EQ(4, global(20));
	EXPECT_EQ(0, global(21));
	EXPECT_EQ(1, global(22));
}

TEST_F(CineScriptTest, LoopEdgesAndALabelRedefinedAtRunTime) {
	ScriptAssembler s;
	s.op(kOpLabel).u8(2);                      // 0: run again, it moves label 2 here
	s.op(kOpCompareGlobalVar).u8(80).u8(0).be16(1);
	s.op(kOpGotoIfEqual).u8(3);
	setGlobal(s, 80, 1);
	s.op(kOpGoto).u8(2);                       // back to the first definition
	s.op(kOpLabel).u8(2);                      // the scan's definition
	setGlobal(s, 81, 1);                       // reached only through the scan's label
	s.op(kOpLabel).u8(3);
	s.op(kOpLoadVar).u8(1).u8(0).be16(0);
	s.op(kOpLoop).u8(1).u8(5);                 // falls through at once: label 5 need not exist
	s.op(kOpSetGlobalVar).u8(70).u8(1).u8(1);
	s.op(kOpLoadVar).u8(2).u8(0).be16(-32768);
	s.op(kOpLoop).u8(2).u8(6);                 // wraps to 32767 and jumps
	setGlobal(s, 71, 1);                       // skipped
	s.op(kOpLabel).u8(6);
	s.op(kOpSetGlobalVar).u8(72).u8(1).u8(2);
	s.op(kOpBreak);
	start(0, s);
	frame();
	EXPECT_EQ(1, global(80));
	EXPECT_EQ(0, global(81)) << "the run-time definition replaces the scanned one";
	EXPECT_EQ(-1, global(70));
	EXPECT_EQ(0, global(71));
	EXPECT_EQ(32767, global(72));
}

TEST_F(CineScriptTest, CollisionsLookForAZoneValueAlongARow) {
	Cine::objectTable[5].x = 10;
	Cine::objectTable[5].y = 20;
	memset(Cine::collisionPage, 0, 320 * 200);
	Cine::collisionPage[20 * 320 + 12] = 0x37;   // zone 7; the high bits are not the zone
	Cine::zoneData[0] = 0;
	Cine::zoneData[7] = 99;
	struct Case {
		int16 dx, dy, count, value;
		uint16 expected;
	} cases[] = {
		{ 1, 0, 3, 99, 1 },    // columns 11..13
		{ 2, 0, 1, 99, 1 },
		{ 3, 0, 3, 99, 0 },    // columns 13..15
		{ 1, 1, 3, 99, 0 },    // the row below
		{ 1, 0, 0, 99, 0 },
		{ 1, 0, -1, 99, 0 },
		{ 0, 0, 1, 0, 1 },     // zone 0 of column 10 maps to 0
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, Cine::checkCollision(5, c.dx, c.dy, c.count, c.value))
		    << c.dx << "," << c.dy << " count " << c.count << " value " << c.value;

	// No match leaves no flag: of the conditional jumps only != is taken,
	// and the others would stop at their undefined label.
	ScriptAssembler s;
	s.op(0x08).u8(5).be16(3).be16(0).be16(3).be16(99);
	for (int op = 0x1F; op <= 0x23; ++op)
		s.op(op).u8(9);
	s.op(0x24).u8(1);
	setGlobal(s, 90, 1);                       // skipped
	s.op(kOpLabel).u8(1);
	s.op(kOpBreak);
	start(0, s);
	frame();
	EXPECT_EQ(0, global(90));
}

TEST_F(CineScriptTest, LoadVarTakesEachSource) {
	Cine::bundleEntryTable[3].packedSize = 0x12345;     // only the low 16 bits
	Cine::bundleEntryTable[3].unpackedSize = 700;
	Cine::globalVars[9] = -44;
	_rig->system->pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 123, 45));
	_rig->engine->pumpEvents(0);
	ScriptAssembler s;
	s.op(kOpLoadVar).u8(0).u8(0).be16(-7);   // an immediate value
	s.op(kOpLoadVar).u8(1).u8(1).u8(0);      // vars[0]
	s.op(kOpLoadVar).u8(2).u8(2).u8(9);      // globalVars[9]
	s.op(kOpLoadVar).u8(3).u8(3).u8(0);      // mouse x
	s.op(kOpLoadVar).u8(4).u8(4).u8(0);      // mouse y
	s.op(kOpLoadVar).u8(5).u8(5).u8(3);      // random below 3
	s.op(kOpLoadVar).u8(6).u8(8).u8(3);      // packed size of entry 3
	s.op(kOpLoadVar).u8(7).u8(9).u8(3);      // unpacked size
	for (int i = 0; i < 8; ++i)
		s.op(kOpSetGlobalVar).u8(100 + i).u8(1).u8(i);
	s.op(kOpBreak);
	start(0, s);
	frame();
	EXPECT_EQ(-7, global(100));
	EXPECT_EQ(-7, global(101));
	EXPECT_EQ(-44, global(102));
	EXPECT_EQ(123, global(103));
	EXPECT_EQ(45, global(104));
	EXPECT_GE(global(105), 0);
	EXPECT_LT(global(105), 3);
	EXPECT_EQ(0x2345, global(106));
	EXPECT_EQ(700, global(107));
}

TEST_F(CineScriptTest, ArithmeticWrapsAndOddOperandsAreHarmless) {
	ScriptAssembler s;
	s.op(kOpLoadVar).u8(0).u8(0).be16(32767);
	s.op(kOpAddVar).u8(0).u8(0).be16(1);        // wraps to -32768
	s.op(kOpSetGlobalVar).u8(30).u8(1).u8(0);
	s.op(kOpLoadVar).u8(1).u8(0).be16(7);
	s.op(kOpLoadVar).u8(2).u8(0).be16(-2);
	s.op(kOpAddVar).u8(1).u8(7).u8(2);          // kind 7 reads vars[2]
	s.op(kOpSetGlobalVar).u8(31).u8(1).u8(1);
	s.op(0x0D).u8(1).u8(0).be16(0);             // division by zero leaves it
	s.op(0x0D).u8(1).u8(0).be16(-2);            // 5 / -2 = -2
	s.op(kOpSetGlobalVar).u8(32).u8(1).u8(1);
	s.op(kOpLoadVar).u8(200).u8(0).be16(5);     // no local variable 200
	s.op(kOpCompareVar).u8(1).u8(0).be16(-2);
	s.op(kOpCompareVar).u8(1).u8(7).u8(0);      // kind 7 leaves the flags
	s.op(kOpGotoIfEqual).u8(0);
	setGlobal(s, 33, 1);                        // skipped
	s.op(kOpLabel).u8(0);
	setGlobal(s, 255, 4);                       // the byte's last value is safe
	s.op(kOpBreak);
	start(0, s);
	frame();
	EXPECT_EQ(-32768, global(30));
	EXPECT_EQ(5, global(31));
	EXPECT_EQ(-2, global(32));
	EXPECT_EQ(0, global(33));
	EXPECT_EQ(4, global(255));
}

TEST_F(CineScriptTest, AScriptStartedTwiceStopsItsFirstElementFirst) {
	ScriptAssembler s;
	s.op(kOpAddVar).u8(0).u8(0).be16(1);
	s.op(kOpCompareVar).u8(0).u8(0).be16(2);
	s.op(kOpGotoIfEqual).u8(0);
	s.op(kOpBreak);
	s.op(kOpLabel).u8(0);
	s.op(kOpEndScript);
	installGlobalScript(4, s.bytes());
	Cine::ScriptElement *first = Cine::addGlobalScript(4);
	frame();
	Cine::ScriptElement *second = Cine::addGlobalScript(4);
	frame(); // first reaches its end and stops itself; second yields
	EXPECT_EQ(-1, first->index);
	EXPECT_EQ(4, second->index);
	frame();
	EXPECT_EQ(-1, second->index);
	EXPECT_EQ(-1, Cine::stopGlobalScript(4));
}

TEST_F(CineScriptTest, ScriptsStartedDuringARunJoinTheSameFrame) {
	ScriptAssembler starter;
	starter.op(kOpStartScript).u8(2).op(kOpBreak);
	ScriptAssembler started;
	setGlobal(started, 40, 1).op(kOpBreak);
	installGlobalScript(2, started.bytes());
	start(1, starter);
	frame();
	EXPECT_EQ(1, global(40)) << "a global script started by a global script";

	// An object script starting a global script.
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
	Cine::globalVars[40] = 0;
	const Bytes code = starter.bytes();
	Cine::addObjectScript(7, code.data(), (uint16)code.size());
	frame();
	EXPECT_EQ(1, global(40));
}

TEST_F(CineScriptTest, ObjectScriptsThatStartEachOtherEndTheFrame) {
	// Relations 1 and 2 start each other, then end: every run appends a
	// new element behind the ones still waiting.
	useGame(Cine::GType_OS);
	const int kStartObjectScript = 0x8B;
	for (int rel : { 1, 2 }) {
		ScriptAssembler s;
		s.op(kStartObjectScript).u8(3 - rel).op(kOpEndScript);
		const Bytes code = s.bytes();
		Cine::relTable[rel].data = new byte[code.size()];
		memcpy(Cine::relTable[rel].data, code.data(), code.size());
		Cine::relTable[rel].size = (uint16)code.size();
	}
	Cine::startObjectScript(1);
	Cine::startObjectScript(2);
	auto listed = [] {
		int n = 0;
		for (Cine::ScriptElement *e = Cine::objectScripts.next; e; e = e->next)
			++n;
		return n;
	};
	testing::internal::CaptureStderr();
	Cine::runObjectScripts();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("in one frame")) << err;
	const int afterOne = listed();
	EXPECT_EQ(2 + Cine::kMaxAppendedObjectScriptRuns + 2, afterOne)
	    << "the two listed, the runs the bound allows, and what the last of them started";
	testing::internal::CaptureStderr();
	Cine::runObjectScripts();
	testing::internal::GetCapturedStderr();
	EXPECT_GT(listed(), afterOne) << "the waiting ones run in the next frame";
	Cine::releaseRelTable();
}

// A script without code cannot run: an object script started by a script
// or by a command, or an element of a restored game whose script or
// relation the reloaded files no longer hold, would stop the game where
// the runner checks the element's code. The game goes on, saying which
// check failed, and nothing of such an element ever runs.
TEST_F(CineScriptTest, ScriptsWithoutCodeWarnWithTheRunnersCheck) {
	useGame(Cine::GType_OS);
	const char *const kCheck = "Assertion failed scriptElement->scriptPtr (";
	const int kStartObjectScript = 0x8B;
	Cine::releaseRelTable();
	ScriptAssembler s;
	s.op(kStartObjectScript).u8(7);
	setGlobal(s, 30, 7).op(kOpBreak).op(kOpEndScript);
	start(0, s);
	Cine::globalVars[30] = 0;
	testing::internal::CaptureStderr();
	frame();
	frame();
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find(kCheck)) << "started by a script: " << err;
	EXPECT_EQ(7, global(30)) << "the starting script goes on";

	testing::internal::CaptureStderr();
	Cine::startObjectScript(9);
	frame();
	err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find(kCheck)) << "started by a command: " << err;
	for (Cine::ScriptElement *e = Cine::objectScripts.next; e; e = e->next)
		EXPECT_EQ(-1, e->index) << "an element without code never runs";

	// Restored elements: global script 12 and relation 4 have no code.
	Cine::freeGlobalScripts();
	Cine::resetGlobalScripts();
	Cine::freeObjectScripts();
	Cine::resetObjectScripts();
	for (Cine::ScriptElement *head : { &Cine::globalScripts, &Cine::objectScripts }) {
		Cine::ScriptElement *e = new Cine::ScriptElement();
		e->index = head == &Cine::globalScripts ? 12 : 4;
		head->next = e;
	}
	testing::internal::CaptureStderr();
	Cine::restoreScriptPointers();
	frame();
	err = testing::internal::GetCapturedStderr();
	size_t found = 0;
	for (size_t at = err.find(kCheck); at != std::string::npos; at = err.find(kCheck, at + 1))
		++found;
	EXPECT_EQ(2u, found) << "one for each restored element: " << err;
	EXPECT_EQ(-1, Cine::globalScripts.next->index);
	EXPECT_EQ(-1, Cine::objectScripts.next->index);
}

TEST_F(CineScriptTest, DamagedScriptsCannotHangOrRunPastTheirCode) {
	ScriptAssembler endless;
	endless.op(kOpLabel).u8(0).op(kOpAddVar).u8(0).u8(0).be16(1).op(kOpGoto).u8(0);
	Cine::ScriptElement *loop = start(0, endless);
	frame();
	EXPECT_EQ(0, loop->position) << "the cut run does not move the element";
	EXPECT_NE(-1, loop->index) << "an endless loop is cut for the frame, not stopped";

	ScriptAssembler open;
	setGlobal(open, 50, 1);
	Cine::ScriptElement *openEnded = start(1, open);
	ScriptAssembler cut;
	cut.op(kOpSetGlobalVar).u8(51).u8(0).u8(1); // its word is missing
	Cine::ScriptElement *truncated = start(2, cut);
	ScriptAssembler text;
	text.op(kOpComment).u8('a').u8('b');       // no terminator
	Cine::ScriptElement *unterminated = start(3, text);
	frame();
	EXPECT_EQ(1, global(50));
	EXPECT_EQ(-1, openEnded->index) << "running past the end stops the script";
	EXPECT_EQ(-1, truncated->index);
	EXPECT_EQ(-1, unterminated->index);
}

TEST_F(CineScriptTest, AnEndlessLoopOfFadesIsCutWithinTwoSeconds) {
	ScriptAssembler fades;
	fades.op(kOpLabel).u8(0).op(0x46).op(kOpGoto).u8(0);
	start(0, fades);
	const uint32 before = _rig->system->getMillis();
	frame();
	// Each fade waits 8 x 50 ms.
	EXPECT_LE(_rig->system->getMillis() - before, 2000u);
	EXPECT_GE(_rig->system->getMillis() - before, 400u);
}

TEST_F(CineScriptTest, NearestJumpsInOperationStealthScanForward) {
	useGame(Cine::GType_OS);
	ScriptAssembler s;
	s.op(kOpCompareVar).u8(0).u8(0).be16(0);   // equal
	s.op(kOpGotoIfEqualNearest).u8(2);
	setGlobal(s, 60, 1);                        // skipped
	s.op(kOpLabel).u8(2);
	setGlobal(s, 61, 1);
	s.op(kOpGotoIfEqualNearest).u8(2);
	setGlobal(s, 62, 1);                        // skipped: the next definition follows
	s.op(kOpLabel).u8(2);
	s.op(kOpBreak);
	start(0, s);
	frame();
	EXPECT_EQ(0, global(60));
	EXPECT_EQ(1, global(61));
	EXPECT_EQ(0, global(62));
}

TEST_F(CineScriptTest, EveryOpcodeTracesItsLineOnTheScriptChannelAtLevelFive) {
	ScriptAssembler s;
	setGlobal(s, 3, 7);                          // line 0
	s.op(kOpComment).str("hi");                  // line 5
	s.op(kOpBreak);                              // line 9
	start(0, s);
	const std::string out = tracedFrame();
	EXPECT_NE(std::string::npos, out.find("Line: 0: globalVars[3] = 7")) << out;
	EXPECT_NE(std::string::npos, out.find("Line: 5: comment(hi)")) << out;
	EXPECT_NE(std::string::npos, out.find("Line: 9: break")) << out;
}

TEST_F(CineScriptTest, JumpTracesSayWhetherTheJumpWasTaken) {
	useGame(Cine::GType_OS);
	ScriptAssembler s;
	s.op(kOpCompareVar).u8(0).u8(0).be16(0);   // line 0: equal
	s.op(kOpGotoIfEqualNearest).u8(2);          // line 5
	s.op(kOpLabel).u8(2);                       // line 7
	s.op(0x89).u8(9);                           // line 9: != nearest, not taken
	s.op(kOpLoop).u8(1).u8(2);                  // line 11: vars[1] 0 -> -1, falls through
	s.op(kOpBreak);
	start(0, s);
	const std::string out = tracedFrame();
	for (const char *line : { "Line: 5: if(==) goto nearest 2 (true)", "Line: 9: if(!=) goto nearest 9 (false)",
	                          "Line: 11: loop(var[1]) goto 2 (stop)" })
		EXPECT_NE(std::string::npos, out.find(line)) << line << "\n" << out;
}

// Word operands are signed unless an opcode says otherwise, and so are
// the values their traces print: -1 is the frame that hides an object.
TEST_F(CineScriptTest, WordOperandsAreTracedAsSignedValues) {
	struct Case {
		int gameType;
		std::function<void(ScriptAssembler &)> code;
		const char *line;
	} cases[] = {
		{ Cine::GType_FW, [](ScriptAssembler &s) { s.op(0x07).u8(4).be16(0xFFFB).be16(0xFFF6).be16(3).be16(0xFFFF); },
		  "Line: 0: setupObject(objIdx:4,-5,-10,3,-1)" },
		{ Cine::GType_OS, [](ScriptAssembler &s) { s.op(0xA0).be16(4).be16(0xFFFE); },
		  "Line: 0: addGfxElementA0(4,-2)" },
	};
	for (const Case &c : cases) {
		useGame(c.gameType);
		ScriptAssembler s;
		c.code(s);
		s.op(kOpBreak);
		start(0, s);
		const std::string out = tracedFrame();
		EXPECT_NE(std::string::npos, out.find(c.line)) << c.line << "\n" << out;
		Cine::freeOverlayList();
	}
}

// Runs the bytes as global script 0 for one frame.
void runOnce(const Bytes &code) {
	installGlobalScript(0, code);
	Cine::addGlobalScript(0);
	Cine::runGlobalScripts();
}

TEST(CineScriptDeathTest, BrokenInvariantsAreFatal) {
	struct Case {
		const char *what;
		std::function<void()> act;
		const char *message;
	};
	const Case cases[] = {
		{ "script number", [] { Cine::addGlobalScript(50); }, "Assertion failed idx <= NUM_MAX_SCRIPT" },
		{ "undefined label", [] {
			  ScriptAssembler s;
			  s.op(kOpGoto).u8(9);
			  installGlobalScript(0, s.bytes());
			  Cine::runGlobalScripts();
			  Cine::addGlobalScript(0);
			  Cine::runGlobalScripts();
		  }, "Assertion failed _currentScriptElement->stack\\[labelIdx\\] != -1" },
		{ "unknown variable kind", [] {
			  ScriptAssembler s;
			  s.op(kOpLoadVar).u8(0).u8(6).u8(0);
			  installGlobalScript(0, s.bytes());
			  Cine::addGlobalScript(0);
			  Cine::runGlobalScripts();
		  }, "executeScript: o1_loadVar: Unknown variable type 6" },
		{ "compared variable", [] { runOnce({ 0x0F, 60, 1, 2 }); }, "Assertion failed varIdx < 50" },
		{ "compared data", [] { runOnce({ 0x0F, 2, 1, 60 }); }, "Assertion failed dataIdx < 50" },
		{ "variable compared with a game variable", [] { runOnce({ 0x0F, 60, 2, 2 }); }, "Assertion failed varIdx < 50" },
		{ "started script number", [] { runOnce({ 0x32, 50 }); }, "Assertion failed param < NUM_MAX_SCRIPT" },
		{ "no element", [] { Cine::executeScript(nullptr, 0); }, "Assertion failed scriptElement \\(" },
		{ "no code", [] {
			  Cine::releaseScriptTable();
			  Cine::executeScript(Cine::addGlobalScript(3), 0);
		  }, "Assertion failed scriptElement->scriptPtr" },
	};
	for (const Case &c : cases) {
		EXPECT_EXIT({
			Rig rig;
			Cine::resetGlobalScripts();
			c.act();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}


// A taken jump to an undefined label stops the engine before it traces the
// jump as taken, the way an unconditional goto and a loop do: the trace
// would claim a jump that never happens.
TEST(CineScriptDeathTest, ATakenJumpToAnUndefinedLabelStopsBeforeItsTrace) {
	struct Case {
		const char *what;
		int gameType;
		int opcode;
	};
	const Case cases[] = {
		{ "if equal", Cine::GType_FW, kOpGotoIfEqual },
		{ "if greater or equal", Cine::GType_FW, 0x20 },
		{ "if equal, nearest", Cine::GType_OS, kOpGotoIfEqualNearest },
	};
	for (const Case &c : cases) {
		EXPECT_EXIT({
			Rig rig(c.gameType);
			Cine::resetGlobalScripts();
			// The traces go where the fatal message goes, in order.
			fflush(stdout);
			dup2(2, 1);
			setvbuf(stdout, nullptr, _IONBF, 0);
			gDebugLevel = 5;
			Common::enableEngineDebugLevel("Script");
			ScriptAssembler s;
			s.op(kOpCompareVar).u8(0).u8(0).be16(0); // equal
			s.op(c.opcode).u8(9);                     // label 9 is not defined
			s.op(kOpBreak);
			installGlobalScript(0, s.bytes());
			Cine::addGlobalScript(0);
			Cine::runGlobalScripts();
		}, ::testing::ExitedWithCode(1),
		   "compare var\\[0\\] and 0[^(]*Assertion failed _currentScriptElement->stack\\[labelIdx\\] != -1")
		    << c.what;
	}
}

} // End of anonymous namespace
