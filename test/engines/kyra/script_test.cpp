// The EMC interpreter: loading, the instruction format, the 19 commands,
// the call convention and the bounds of a broken script.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/script.h"
#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"

#include <string.h>

#include <vector>

namespace {

// Assembles small EMC scripts in memory, runs them one step at a time and checks the registers,
// return value, stack pointer and instruction position they leave. A test builds words with
// EmcAssembler or writes them out in an EmcFile, load() turns them into `module`, and run() resets
// `state` and steps a function to its end. Both structures live as long as the test, so registers
// carry over from one run to the next. Tests that need other game flags call start() before the
// first load(). Fatal errors are checked with death tests.
struct ScriptTest : public ::testing::Test {
	~ScriptTest() override {
		// A test that never started the engine has no interpreter to unload with. This body runs
		// before the members are destroyed, so the engine held through `rig` still exists here.
		if (engine)
			engine->scriptInterpreter()->unload(&module);
	}
	Kyra::KyraEngine &start(Kyra::GameVariantFlags flags = KyraRig::flags()) {
		engine = &rig.started(flags);
		return *engine;
	}
	// Replaces whatever script `module` holds. The file image is a local that is gone on return,
	// while run() reads the module later, so the module must not depend on these bytes after
	// loadFromBuffer.
	void load(const EmcFile &file) {
		if (!engine)
			start();
		const std::vector<byte> bytes = file.bytes();
		// The first call passes the zero-initialised module, later ones a loaded script, so unload
		// has to accept both.
		engine->scriptInterpreter()->unload(&module);
		engine->scriptInterpreter()->loadFromBuffer("TEST.EMC", bytes.data(), (uint32)bytes.size(), &module, &engine->opcodes());
	}
	void load(const EmcAssembler &a, const std::vector<std::string> &text = {}) {
		EmcFile file;
		file.ordr = a.ordr();
		file.data = a.words();
		file.text = text;
		load(file);
	}
	// Runs function n to its end (at most 10000 steps); the steps taken.
	int run(int n = 0) {
		Kyra::ScriptInterpreter &si = *engine->scriptInterpreter();
		// Resets the stack for the new run but leaves the registers alone. A test that expects 0
		// in a register therefore sets it beforehand, or an earlier run's value could show
		// through.
		si.initState(&state, &module);
		// A function that cannot start gives -1, which no step count can equal.
		if (!si.startFunction(&state, n))
			return -1;
		int steps = 0;
		// The cap lets a script that jumps to itself come back as 10000 steps instead of hanging
		// the test.
		while (si.isRunning(&state) && steps < 10000) {
			si.step(&state);
			++steps;
		}
		return steps;
	}

	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
};

TEST_F(ScriptTest, InstructionWordsCarryTheirOperandInThreeWays) {
	EmcAssembler a;
	a.function(0);
	// Bit 15 marks a jump whose remaining bits are an absolute word position: 0x8003 goes to word
	// 3, the 0x2300. In other words the low five bits of the high byte are the command, 0x40 there
	// announces a byte operand and 0x20 an operand in the following word.
	a.word(0x8003);                       // jump over the next two words
	a.word(0x4305).word(0x4306);          // push 5, push 6 (skipped)
	a.word(0x2300).word(0x0102);          // push 258 (word operand)
	a.word(0x43FF);                       // push -1 (byte operand, sign-extended)
	a.word(0x0300);                       // push 0 (no operand)
	// Values come off in reverse order: register 3 gets the 0 pushed last, register 2 the -1 and
	// register 1 the 258.
	a.popVar(3).popVar(2).popVar(1).ret();
	load(a);
	EXPECT_GT(run(), 0);
	EXPECT_EQ(258, state.regs[1]);
	EXPECT_EQ(-1, state.regs[2]);
	EXPECT_EQ(0, state.regs[3]);
	EXPECT_EQ(Kyra::kScriptStackTop, state.sp);
}

TEST_F(ScriptTest, EvaluationsComputeOnSixteenBitValues) {
	struct Case {
		int left, right, operation, expected;
	};
	// The left value is pushed first and the right one lies on top. Results wrap to signed 16
	// bits: 30000 + 30000 = 60000 becomes 60000 - 65536 = -5536, and 300 * 300 = 90000 becomes
	// 24464. Division truncates towards zero, so -7 / 2 is -3 with remainder -1, and the right
	// shift keeps the sign.
	const Case cases[] = {
		{ 10, 3, EmcAssembler::kSub, 7 }, { 10, 3, EmcAssembler::kLess, 0 }, { 3, 10, EmcAssembler::kLess, 1 },
		{ 2, 0, EmcAssembler::kAnd, 0 }, { 2, 0, EmcAssembler::kOr, 1 }, { 5, 5, EmcAssembler::kEqual, 1 },
		{ 5, 5, EmcAssembler::kNotEqual, 0 }, { 5, 5, EmcAssembler::kLessEqual, 1 }, { 4, 5, EmcAssembler::kGreater, 0 },
		{ 5, 5, EmcAssembler::kGreaterEqual, 1 }, { 30000, 30000, EmcAssembler::kAdd, -5536 },
		{ 300, 300, EmcAssembler::kMul, 24464 }, { -7, 2, EmcAssembler::kDiv, -3 }, { -16, 2, EmcAssembler::kShiftRight, -4 },
		{ 3, 4, EmcAssembler::kShiftLeft, 48 }, { 12, 10, EmcAssembler::kBitAnd, 8 }, { 12, 10, EmcAssembler::kBitOr, 14 },
		{ -7, 2, EmcAssembler::kMod, -1 }, { 12, 10, EmcAssembler::kXor, 6 },
		// A broken script's division by zero gives 0.
		{ 7, 0, EmcAssembler::kDiv, 0 }, { 7, 0, EmcAssembler::kMod, 0 },
	};
	for (const Case &c : cases) {
		EmcAssembler a;
		a.function(0).push(c.left).push(c.right).eval(c.operation).popVar(0).ret();
		load(a);
		run();
		EXPECT_EQ(c.expected, state.regs[0]) << c.left << " op " << c.operation << " " << c.right;
	}

	// An unknown operation warns and ends the run with both values popped.
	EmcAssembler a;
	// The push of 9 after the bad evaluation is a marker: register 0 would hold 9 if the run went
	// on.
	a.function(0).push(1).push(2).eval(18).push(9).popVar(0).ret();
	load(a);
	state.regs[0] = 0;
	testing::internal::CaptureStderr();
	run();
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Unknown evaluate func: 18"));
	EXPECT_EQ(0, state.regs[0]);
	EXPECT_EQ(Kyra::kScriptStackTop, state.sp);
}

TEST_F(ScriptTest, NegationWorksOnTheTopValueInPlace) {
	struct Case {
		int value, kind, expected;
	};
	// Kind 0 is the logical not, kind 1 changes the sign and kind 2 inverts the bits, which turns
	// 7 into -8.
	const Case cases[] = { { 0, 0, 1 }, { 7, 0, 0 }, { 7, 1, -7 }, { 7, 2, -8 } };
	for (const Case &c : cases) {
		EmcAssembler a;
		a.function(0).push(c.value).negate(c.kind).popVar(0).ret();
		load(a);
		run();
		EXPECT_EQ(c.expected, state.regs[0]) << c.value << " " << c.kind;
	}
}

TEST_F(ScriptTest, CallsPassArgumentsAndLocalsThroughTheFrame) {
	// sub(a, b) = a * 10 + b, with a local holding a * 10.
	EmcAssembler a;
	// The caller pushes 4, then 2, so in the callee argument 2 is 4 and argument 1 is 2. The
	// result is 4 * 10 + 2 = 42, handed back through the return value and not the stack.
	a.function(0).push(4).push(2).call(2, "sub").pushRet().popVar(5).ret();
	// Argument 1 is the one pushed last; local 0 would be the saved frame,
	// so the first local is 1.
	a.label("sub").subSP(1);
	a.op(EmcAssembler::kPushBPAdd, 2).push(10).eval(EmcAssembler::kMul).op(EmcAssembler::kPopBPNeg, 1);
	a.op(EmcAssembler::kPushBPNeg, 1).op(EmcAssembler::kPushBPAdd, 1).eval(EmcAssembler::kAdd).popRet();
	// The slot reserved by subSP has to be released before the return, which finds the saved
	// position and frame on top of the stack.
	a.addSP(1).ret();
	load(a);
	run();
	EXPECT_EQ(42, state.regs[5]);
	EXPECT_EQ(Kyra::kScriptStackTop, state.sp);
}

TEST_F(ScriptTest, ConditionalJumpsAndLoopsRunToTheirEnd) {
	// r1 = 0; for (r0 = 5; r0; --r0) r1 += r0;
	EmcAssembler a;
	a.function(0).push(0).popVar(1).push(5).popVar(0);
	a.label("loop").pushVar(0).ifNotJump("done");
	a.pushVar(1).pushVar(0).eval(EmcAssembler::kAdd).popVar(1);
	// The sum takes in 5, 4, 3, 2 and 1, giving 15; at 0 the test at the loop's head leaves for
	// "done".
	a.pushVar(0).push(1).eval(EmcAssembler::kSub).popVar(0).jump("loop");
	a.label("done").ret();
	load(a);
	run();
	EXPECT_EQ(15, state.regs[1]);
}

TEST_F(ScriptTest, FunctionsStartByTheirOrderTable) {
	EmcAssembler a;
	a.function(0).push(1).popVar(0).ret();
	// Number 1 is left out on purpose, so the order table has a gap between two valid entries.
	a.function(2).push(2).popVar(0).ret();
	load(a);
	EXPECT_EQ(-1, run(1));  // 0xFFFF: no such function
	EXPECT_EQ(Kyra::kScriptEnded, state.ip);
	EXPECT_EQ(-1, run(3));  // past the table
	EXPECT_GT(run(2), 0);
	EXPECT_EQ(2, state.regs[0]);
	// Registers survive initState.
	engine->scriptInterpreter()->initState(&state, &module);
	EXPECT_EQ(2, state.regs[0]);
	EXPECT_EQ(62, state.bp);
}

TEST_F(ScriptTest, OnFmTownsFunctionsStartOneWordLater) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformFMTowns;
	// Must come before load(), which would otherwise start the engine with the default flags.
	start(flags);
	EmcAssembler a;
	a.function(0).push(1).popVar(0).push(2).popVar(0).ret();
	load(a);
	state.regs[0] = 0;
	run();
	// The first push is skipped: popVar takes the 0 at the stack top.
	EXPECT_EQ(2, state.regs[0]);
	engine->scriptInterpreter()->initState(&state, &module);
	engine->scriptInterpreter()->startFunction(&state, 0);
	// The table entry is word 0, and the platform's offset of one makes the start position 1.
	EXPECT_EQ(1, state.ip);
}

TEST_F(ScriptTest, GameFunctionsTakeTheirArgumentsFromTheStack) {
	EmcAssembler a;
	a.function(0).callGame(61, { 7, 7 }).pushRet().popVar(0);  // random(7, 7)
	// Function 5 sets game flag 300 and function 4 reads it back as 1; flag 301 was not set and
	// reads as 0.
	a.callGame(5, { 300 }).callGame(4, { 300 }).pushRet().popVar(1);
	a.callGame(4, { 301 }).pushRet().popVar(2);
	a.ret();
	load(a);
	run();
	EXPECT_EQ(7, state.regs[0]);
	EXPECT_EQ(1, state.regs[1]);
	EXPECT_EQ(0, state.regs[2]);
	EXPECT_EQ(1, engine->queryGameFlag(300));
}

TEST_F(ScriptTest, UnknownGameFunctionsGiveZeroAndTheRunGoesOn) {
	EmcAssembler a;
	// Leaves 5 in the return value first, so the 0 read after the unknown call shows that the call
	// itself replaced it.
	a.function(0).push(5).popRet();
	a.word(0x4EFF);  // game function -1, number 0xFF
	a.pushRet().popVar(0).push(9).popVar(1).ret();
	load(a);
	// A value other than 0, so that the expected 0 must come from the script.
	state.regs[0] = 3;
	testing::internal::CaptureStderr();
	run();
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("calling unimplemented opcode(0xFF)"));
	EXPECT_EQ(0, state.regs[0]);
	EXPECT_EQ(9, state.regs[1]);
}

TEST_F(ScriptTest, TextStringsAreArgumentsByNumber) {
	EmcAssembler a;
	// Ends with the three values on the stack: arguments 0, 1, 2 are 7, 0, 1.
	a.function(0).push(1).push(0).push(7).op(EmcAssembler::kPushRetOrPos, 2);
	load(a, { "FIRST.CPS", "SECOND.WSA" });
	run();
	// The stack grows downwards, one entry per push, and argument n is read at sp + n: entries 57,
	// 58 and 59 hold 7, 0 and 1.
	ASSERT_EQ(57, state.sp);
	EXPECT_STREQ("FIRST.CPS", Kyra::ScriptInterpreter::stackPosString(&state, 1));
	EXPECT_STREQ("SECOND.WSA", Kyra::ScriptInterpreter::stackPosString(&state, 2));
	testing::internal::CaptureStderr();
	// Argument 0 is 7, but the file has just two strings, so the number is out of range and gives
	// an empty string. Argument 10 would be entry 67, beyond the pushed values, and reads as 0.
	EXPECT_STREQ("", Kyra::ScriptInterpreter::stackPosString(&state, 0));
	EXPECT_EQ(0, Kyra::ScriptInterpreter::stackPos(&state, 10));
	testing::internal::GetCapturedStderr();

	EmcAssembler b;
	b.function(0).ret();
	// There is no run() after this load: `state` keeps the old stack, whose argument 1 is still
	// string number 0, now asked of a module without text.
	load(b);
	EXPECT_EQ(nullptr, module.text);
	testing::internal::CaptureStderr();
	EXPECT_STREQ("", Kyra::ScriptInterpreter::stackPosString(&state, 1));
	testing::internal::GetCapturedStderr();
}

TEST_F(ScriptTest, ABrokenScriptEndsWithoutLeavingItsState) {
	struct Case {
		const char *what;
		std::vector<uint16> words;
	};
	// The operands are chosen to overshoot: 0x491E pops into register 0x1E = 30, 0x45FF reads
	// register -1, each 0x4D7F lowers the stack pointer by 127 and 0x4C7F raises it by 127. The
	// last case jumps to its own word 0.
	const Case cases[] = {
		{ "jump past the code", { 0x8000 | 100 } },
		{ "register 30", { 0x431E, 0x491E } },
		{ "register -1", { 0x45FF } },
		{ "stack below 0", { 0x4D7F, 0x4D7F, 0x4305, 0x4305 } },
		{ "pops past the top", { 0x4C7F, 0x0900 } },
		{ "local far above", { 0x4A80 } },
		{ "word operand at the end", { 0x2300 } },
		{ "endless loop", { 0x8000 } },
	};
	testing::internal::CaptureStderr();
	for (const Case &c : cases) {
		EmcFile file;
		file.ordr = { 0 };
		file.data = c.words;
		load(file);
		const int steps = run();
		EXPECT_GT(steps, 0) << c.what;
		// The endless loop breaks no bound, so it is stopped by the cap in run() and its position
		// never becomes kScriptEnded.
		if (std::string(c.what) != "endless loop") {
			EXPECT_LT(steps, 10) << c.what;
			EXPECT_EQ(Kyra::kScriptEnded, state.ip) << c.what;
		}
	}
	testing::internal::GetCapturedStderr();
}

TEST_F(ScriptTest, RunsEndByCommandAndReturnWhereTheirOperandSays) {
	Kyra::ScriptInterpreter &si = *start().scriptInterpreter();
	struct Case {
		const char *what;
		std::vector<uint16> words;
		// Whether the position becomes kScriptEnded. The negate case stops too, but its position
		// stays valid; step() returns false either way.
		bool ends;
	};
	const Case cases[] = {
		{ "push with operand 2", { 0x4202, 0x4305 }, true },
		{ "pop with operand 2", { 0x4305, 0x4802, 0x4305 }, true },
		{ "return at the top of the stack", { 0x4801, 0x4305 }, true },
		{ "set-and-jump at the top of the stack", { 0x1200, 0x4305 }, true },
		{ "negate with operand 3", { 0x4301, 0x5003, 0x4305 }, false },
	};
	for (const Case &c : cases) {
		EmcFile file;
		file.ordr = { 0 };
		file.data = c.words;
		load(file);
		si.initState(&state, &module);
		ASSERT_TRUE(si.startFunction(&state, 0));
		bool running = true;
		// Stops one word short: the last word of each case is a filler that would execute only if
		// the run wrongly continued.
		for (size_t i = 0; i + 1 < c.words.size() && running; ++i)
			running = si.step(&state);
		EXPECT_EQ(c.ends, state.ip == Kyra::kScriptEnded) << c.what;
		EXPECT_FALSE(running) << c.what << ": the step says the run stops";
	}

	// Set-and-jump takes the return value and the position the stack holds.
	EmcAssembler a;
	// The top value, 77, becomes the return value and the 5 beneath it the next position. Six
	// steps run: two pushes, the jump, then the push, pop and return from word 5 on.
	a.function(0).push(5).push(77).op(EmcAssembler::kSetRetAndJump, 0);
	a.word(0x4301).word(0x4301);  // words 3 and 4, skipped
	a.op(EmcAssembler::kPushRetOrPos, 0).popVar(0).ret();
	load(a);
	EXPECT_EQ(6, run());
	EXPECT_EQ(77, state.regs[0]);
	EXPECT_EQ(77, state.retValue);
	EXPECT_EQ(Kyra::kScriptStackTop, state.sp);
}

TEST_F(ScriptTest, AnUnknownCommandStopsTheGame) {
	EmcFile file;
	file.ordr = { 0 };
	// The command number is the low five bits of the high byte: 0x13 is 19, one past the last
	// command, 18. In 0x5F00 further down, the byte-operand flag 0x40 is masked off and 31
	// remains.
	file.data = { 0x1300 };
	load(file);
	Kyra::ScriptInterpreter &si = *engine->scriptInterpreter();
	si.initState(&state, &module);
	si.startFunction(&state, 0);
	EXPECT_DEATH(si.step(&state), "Script unknown command: 19");
	file.data = { 0x5F00 };
	load(file);
	si.initState(&state, &module);
	si.startFunction(&state, 0);
	EXPECT_DEATH(si.step(&state), "Script unknown command: 31");
}

TEST_F(ScriptTest, AQuitRequestEndsEveryRun) {
	EmcAssembler a;
	a.function(0).label("loop").jump("loop");
	load(a);
	Kyra::ScriptInterpreter &si = *engine->scriptInterpreter();
	si.initState(&state, &module);
	si.startFunction(&state, 0);
	si.step(&state);
	EXPECT_TRUE(si.isRunning(&state));
	engine->quitGame();
	// The position still points into the loop; the quit request alone makes isRunning() false.
	EXPECT_FALSE(si.isRunning(&state));
}

TEST_F(ScriptTest, FilesWithoutTheirChunksStopTheGame) {
	struct Case {
		const char *message;
		EmcFile file;
	};
	std::vector<Case> cases(4);
	cases[0].message = "No FORM chunk found in file: 'TEST.EMC'";
	cases[0].file.formTag = false;
	cases[1].message = "No ORDR chunk found in file: 'TEST.EMC'";
	cases[1].file.withOrdr = false;
	cases[2].message = "No DATA chunk found in file: 'TEST.EMC'";
	cases[2].file.withData = false;
	// This file keeps all its chunks; the loop below cuts its data short instead.
	cases[3].message = "Couldn't load DATA chunk from file: 'TEST.EMC'";
	start();
	for (Case &c : cases) {
		c.file.ordr = { 0 };
		c.file.data = { 0x4801 };
		std::vector<byte> bytes = c.file.bytes();
		// Dropping the last byte leaves the DATA chunk one byte shorter than its header says, so
		// the chunk is found but cannot be read in full.
		if (&c == &cases[3])
			bytes.resize(bytes.size() - 1);
		Kyra::ScriptModule m = {};
		// The death test loads in a child process, so `m` stays empty here and needs no unload.
		EXPECT_DEATH(engine->scriptInterpreter()->loadFromBuffer("TEST.EMC", bytes.data(), (uint32)bytes.size(), &m, &engine->opcodes()), c.message);
	}
	// A file that does not exist is reported in the same way as one without a FORM tag.
	EXPECT_DEATH(engine->scriptInterpreter()->load("NONE.EMC", &module, &engine->opcodes()), "No FORM chunk found in file: 'NONE.EMC'");
}

// A file that starts with its FORM header has its FORM chunk, however
// short the rest is: what it lacks is the function table, and the error
// says so.
TEST_F(ScriptTest, AFormHeaderWithoutItsChunksLacksTheOrderTable) {
	start();
	// The first form declares a length of 0; the second declares 4 but ends after two bytes.
	const std::vector<std::vector<byte>> files = {
		{ 'F', 'O', 'R', 'M', 0, 0, 0, 0 },
		{ 'F', 'O', 'R', 'M', 0, 0, 0, 4, 'E', 'M' },
	};
	for (const std::vector<byte> &bytes : files) {
		Kyra::ScriptModule m = {};
		EXPECT_DEATH(engine->scriptInterpreter()->loadFromBuffer("TEST.EMC", bytes.data(), (uint32)bytes.size(), &m, &engine->opcodes()),
		             "No ORDR chunk found in file: 'TEST.EMC'")
		    << bytes.size() << " bytes";
	}
}

// The header check asks only for the "FORM" tag: a file that stops
// before the form's length still has its FORM chunk and lacks the order
// table.
TEST_F(ScriptTest, AFormTagWithoutTheFormLengthLacksTheOrderTable) {
	start();
	// None, two and three of the four length bytes follow the tag.
	const std::vector<std::vector<byte>> files = {
		{ 'F', 'O', 'R', 'M' },
		{ 'F', 'O', 'R', 'M', 0, 0 },
		{ 'F', 'O', 'R', 'M', 0, 0, 0 },
	};
	for (const std::vector<byte> &bytes : files) {
		Kyra::ScriptModule m = {};
		EXPECT_DEATH(engine->scriptInterpreter()->loadFromBuffer("TEST.EMC", bytes.data(), (uint32)bytes.size(), &m, &engine->opcodes()),
		             "No ORDR chunk found in file: 'TEST.EMC'")
		    << bytes.size() << " bytes";
	}
}

TEST_F(ScriptTest, ScriptsLoadThroughTheArchives) {
	EmcAssembler a;
	a.function(0).push(3).popVar(0).ret();
	EmcFile file;
	file.ordr = a.ordr();
	file.data = a.words();
	file.text = { "X" };
	// Written before start(), so the archive is already in the game directory when the engine
	// comes up.
	rig.game.writeFile("STARTUP.PAK", PakWriter().add("_STARTUP.EMC", file.bytes()).bytes());
	start();
	ASSERT_TRUE(engine->scriptInterpreter()->load("_STARTUP.EMC", &module, &engine->opcodes()));
	EXPECT_EQ(&engine->opcodes(), module.opcodes);
	run();
	EXPECT_EQ(3, state.regs[0]);
	engine->scriptInterpreter()->unload(&module);
	EXPECT_EQ(nullptr, module.data);
	// Unloading an already empty module must do nothing, as the fixture's destructor unloads this
	// one yet again.
	engine->scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace
