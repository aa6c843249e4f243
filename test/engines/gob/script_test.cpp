// The version-1 func opcodes: control flow, assignments, strings, script
// and data files, run as scripts of a TOT built by the writers.

#include <gtest/gtest.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

// Commands, by what they do.
Bytes setVar(uint16 n, int16 v) {
	return cmd(0, 9, { var(n), expr({ imm(v) }) });
}
Bytes setString(uint16 n, const char *s) {
	return cmd(0, 9, { strVar(n), expr({ str(s) }) });
}
Bytes ifThen(const Bytes &condition, const Bytes &thenBlock, const Bytes &elseBlock = {}) {
	if (elseBlock.empty())
		return join({ u8(funcOpcode(0, 8)), condition, thenBlock, u8(0) });
	return join({ u8(funcOpcode(0, 8)), condition, thenBlock, u8(0xC0), elseBlock });
}
Bytes equals(uint16 n, int16 v) {
	return expr({ var(n), op(36), imm(v) });
}

class GobScriptTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.engine->_scenery->_pCaptureCounter = &_captures;
	}
	void TearDown() override {
		Gob::Global &g = *_rig.engine->_global;
		g._variables = g._variableSizes = nullptr;
		g._variablesSize = 0;
		_rig.engine->_scenery->_pCaptureCounter = nullptr;
	}

	Gob::Inter &inter() { return *_rig.engine->_inter; }
	Gob::Game &game() { return *_rig.engine->_game; }

	// Runs script as the entry of a TOT, on fresh variables.
	void run(const Bytes &script) {
		TotFile tot;
		tot.script = script;
		_rig.game->writeFile("room.tot", writeTot(tot));
		Gob::Game &g = game();
		g.freeTotTables();
		strcpy(g._totName, "room.tot");
		ASSERT_GT(g.readTotFile("room.tot"), 0);
		g.loadTotTables();
		Gob::Global &global = *_rig.engine->_global;
		_variables.assign(400, 0);
		_sizes.assign(400, 0);
		global._variables = _variables.data();
		global._variableSizes = _sizes.data();
		global._variablesSize = (uint32)_variables.size();
		inter().initControlVars(1);
		global._scriptPtr = g._totData + totScriptOffset();
		inter().callSub(Gob::Inter::kBlockSubroutine);
	}

	int32 v(int n) { return (int32)inter().variable(n); }
	std::string s(int n) { return std::string((const char *)&_variables[n * 4]); }

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	GobFixture::Rig _rig;
	std::vector<byte> _variables, _sizes;
	int16 _captures = 0;
};

TEST_F(GobScriptTest, ConditionsLoopsAndSwitchesPickTheirBlocks) {
	struct Case {
		const char *what;
		Bytes script;
		int var;
		int32 expected;
	} cases[] = {
		{ "if true runs the then-block",
		  block({ setVar(30, 1), ifThen(equals(30, 1), block({ setVar(31, 5) }), block({ setVar(31, 6) })) }), 31,
		  5 },
		{ "if false runs the else-block",
		  block({ ifThen(equals(30, 1), block({ setVar(31, 5) }), block({ setVar(31, 6) })), setVar(32, 1) }), 31,
		  6 },
		{ "if false without else goes on behind the marker",
		  block({ ifThen(equals(30, 1), block({ setVar(31, 5) })), setVar(32, 9) }), 32, 9 },
		{ "a repeat runs until its condition",
		  block({ join({ u8(funcOpcode(0, 6)),
		                 block({ cmd(0, 9, { var(30), expr({ var(30), op(2), imm(1) }) }) }), u8(0),
		                 equals(30, 3) }) }),
		  30, 3 },
		{ "a repeat runs its body at least once",
		  block({ join({ u8(funcOpcode(0, 6)), block({ setVar(31, 4) }), u8(0), expr({ imm(1) }) }) }), 31, 4 },
		{ "a while with a false condition never runs",
		  block({ join({ u8(funcOpcode(0, 7)), equals(30, 1), block({ setVar(31, 4) }) }), setVar(32, 1) }), 31, 0 },
		{ "a while counts up",
		  block({ join({ u8(funcOpcode(0, 7)), expr({ var(30), op(32), imm(5) }),
		                 block({ cmd(0, 9, { var(30), expr({ var(30), op(2), imm(1) }) }) }) }) }),
		  30, 5 },
		{ "returnTo leaves the loop and the script goes on",
		  block({ join({ u8(funcOpcode(0, 7)), expr({ imm(1) }),
		                 block({ setVar(30, 8), ifThen(equals(30, 8), block({ cmd(3, 0) })), setVar(31, 1) }) }),
		          setVar(32, 2) }),
		  32, 2 },
		{ "returnTo in a loop body skips the rest of the body",
		  block({ join({ u8(funcOpcode(0, 7)), expr({ imm(1) }),
		                 block({ setVar(30, 8), ifThen(equals(30, 8), block({ cmd(3, 0) })), setVar(31, 1) }) }),
		          setVar(32, 2) }),
		  31, 0 },
		{ "returnTo outside a loop does nothing", block({ cmd(3, 0), setVar(31, 3) }), 31, 3 },
		{ "setcmdCount runs that many further commands",
		  block({ cmd(1, 15, { u8(1) }), setVar(31, 1), setVar(32, 1) }), 32, 0 },
	};
	for (const Case &c : cases) {
		run(c.script);
		EXPECT_EQ(c.expected, v(c.var)) << c.what;
	}

	// Switch: the later of two matching groups wins; no match and no
	// default runs nothing; the default takes what matches nothing.
	auto switchOn = [](int16 value, bool withDefault) {
		Bytes b = join({ u8(funcOpcode(0, 5)), var(30), u8(1), expr({ imm(7) }), block({ setVar(31, 1) }), u8(2),
		                 expr({ imm(3) }), expr({ imm(7) }), block({ setVar(31, 2) }), u8(0xFB) });
		if (withDefault)
			b = join({ b, u8(0x40), block({ setVar(31, 3) }) });
		return block({ setVar(30, value), b, setVar(32, 1) });
	};
	struct SwitchCase {
		int16 value;
		bool withDefault;
		int32 chosen;
	} switches[] = { { 7, false, 2 }, { 3, false, 2 }, { 5, false, 0 }, { 5, true, 3 }, { 7, true, 2 } };
	for (const SwitchCase &c : switches) {
		run(switchOn(c.value, c.withDefault));
		EXPECT_EQ(c.chosen, v(31)) << c.value << " " << c.withDefault;
		EXPECT_EQ(1, v(32));
	}
}

TEST_F(GobScriptTest, SubroutinesReturnAndTheLastCommandJumps) {
	// The subroutine lies behind the main block.
	const Bytes sub = block({ setVar(40, 1), cmd(2, 0), setVar(41, 1) });
	auto script = [&](bool last) {
		auto main = [&](int16 at) {
			return last ? block({ cmd(0, 0, { w16(at) }) }) : block({ cmd(0, 0, { w16(at) }), setVar(42, 3) });
		};
		return join({ main((int16)(totScriptOffset() + main(0).size())), sub });
	};
	run(script(false));
	EXPECT_EQ(1, v(40));
	EXPECT_EQ(0, v(41)); // o1_return left the subroutine
	EXPECT_EQ(3, v(42)); // and the caller went on
	run(script(true));
	EXPECT_EQ(1, v(40));

	const std::string w = warningsOf([&] { run(block({ cmd(0, 0, { w16(100) }), setVar(42, 4) })); });
	EXPECT_NE(std::string::npos, w.find("Offset 100 points into the header. Skipping call")) << w;
	EXPECT_EQ(4, v(42));

	// A subroutine calling itself ends the script instead of the stack.
	const int16 self = (int16)totScriptOffset();
	const std::string deep = warningsOf([&] { run(block({ cmd(0, 0, { w16(self) }), setVar(42, 5) })); });
	EXPECT_NE(std::string::npos, deep.find("the script ends")) << deep.substr(0, 200);
}

TEST_F(GobScriptTest, AssignmentsAndStringOpcodes) {
	run(block({
		cmd(0, 9, { op(25), w16(20), expr({ imm(0x1234) }) }),  // a byte variable from an integer
		setString(30, "HELLO"),
		cmd(4, 4, { strVar(30), expr({ str("LO") }), var(40) }),
		cmd(4, 4, { strVar(30), expr({ str("X") }), var(41) }),
		cmd(4, 4, { strVar(30), expr({ str("") }), var(42) }),
		cmd(4, 5, { strVar(30), var(43) }),
		setString(50, "  -42abc"),
		cmd(3, 5, { strVar(50), var(44) }),
		setString(60, "  Hello,   WORLD/ "),
		cmd(4, 1, { strVar(60) }),
		setString(70, "abc"),
		cmd(4, 3, { strVar(70), val(1), val(5) }),
		setString(80, "ad"),
		cmd(4, 2, { strVar(80), expr({ str("bc") }), val(1) }),
		cmd(3, 14, { var(45), var(46) }),
	}));
	EXPECT_EQ(0x34, _variables[80]);
	EXPECT_EQ(3, v(40));
	EXPECT_EQ(-1, v(41));
	EXPECT_EQ(0, v(42));
	EXPECT_EQ(5, v(43));
	EXPECT_EQ(-42, v(44));
	EXPECT_EQ("hello world:", s(60));
	EXPECT_EQ("a", s(70));
	EXPECT_EQ("abcd", s(80));
	EXPECT_EQ(1000000, v(45));
	EXPECT_EQ(1000000, v(46));

	// Only the first 19 characters of a number count.
	run(block({ setString(50, "1234567890123456789012345"), cmd(3, 5, { strVar(50), var(44) }) }));
	EXPECT_EQ((int32)(1234567890123456789LL & 0xFFFFFFFF), v(44));
}

TEST_F(GobScriptTest, LoadTotNamesTheNextScript) {
	struct Case {
		Bytes args;
		const char *next;
	} cases[] = {
		{ join({ u8(6), Bytes({ 'I', 'N', 'T', 'R', 'O', '2' }) }), "INTRO2.tot" },
		{ join({ u8(0xFF), expr({ str("abcdefghijklmnopqrst") }) }), "abcdefghijklmno.tot" },
	};
	for (const Case &c : cases) {
		run(block({ join({ u8(funcOpcode(1, 2)), c.args }), setVar(30, 1) }));
		EXPECT_STREQ(c.next, game()._nextTot);
		EXPECT_EQ(1, inter()._endOfScript);
	}
}

TEST_F(GobScriptTest, DataFilesAreReadProbedAndNeverWritten) {
	_rig.game->writeFile("data.bin", Bytes({ 1, 2, 3, 4, 5, 6, 7, 8 }));
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(3), val(2) }) }));
	EXPECT_EQ(3, _variables[120]);
	EXPECT_EQ(5, _variables[122]);
	EXPECT_EQ(0, v(1)); // the status of a whole read

	// Offsets from the end; a short read leaves the status at 1.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(2), val(-5) }) }));
	EXPECT_EQ(5, _variables[120]);
	EXPECT_EQ(6, _variables[121]);
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(30), val(4), val(-3) }) }));
	EXPECT_EQ(1, v(1));
	// Variable 59 with 4 bytes takes a 32-bit number.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(59), val(4), val(0) }) }));
	EXPECT_EQ(0x04030201, v(59));
	// A read past the variables stops at their end.
	run(block({ cmd(4, 13, { expr({ str("data.bin") }), var(99), val(8), val(0) }) }));
	EXPECT_EQ(4, _variables[399]);
	EXPECT_EQ(1, v(1));

	std::string w = warningsOf([&] {
		run(block({ cmd(3, 15, { expr({ str("data.bin") }), var(30) }),
		            cmd(3, 15, { expr({ str("none.bin") }), var(31) }),
		            cmd(4, 14, { expr({ str("data.bin") }), var(32), val(4), val(0) }) }));
	});
	EXPECT_GE(v(30), 0);
	EXPECT_LT(v(31), 0);
	EXPECT_NE(std::string::npos, w.find("File \"none.bin\" not found")) << w;
	EXPECT_NE(std::string::npos, w.find("Attempted to write to file \"data.bin\"")) << w;
	EXPECT_EQ(0, v(1));
}

TEST_F(GobScriptTest, GoblinCallsWithoutTheirRecordsDoNothing) {
	// Setter 105 of a goblin that does not exist; then 2005, which needs no
	// record and is unknown: its counted parameters are stepped over.
	const std::string w = warningsOf([&] {
		run(block({ cmd(2, 5, { w16(105), w16(2), w16(0), w16(7) }), cmd(2, 5, { w16(2005), w16(2), w16(1), w16(2) }),
		            setVar(30, 6) }));
	});
	EXPECT_EQ(std::string::npos, w.find("unimplemented opcodeGoblin: 15")) << w;
	EXPECT_NE(std::string::npos, w.find("unimplemented opcodeGoblin: 2005")) << w;
	EXPECT_EQ(6, v(30));
}

} // End of anonymous namespace
