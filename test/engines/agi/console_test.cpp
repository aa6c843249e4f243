// The debug console and the predictive input dialog.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "gui/console.h"
#include "engines/agi/agi.h"
#include "engines/agi/console.h"
#include "engines/agi/graphics.h"
#include "test/engines/agi/agi_rig.h"
#include "test/support/console_reply.h"
#include "test/support/debug_capture.h"

#include <stdio.h>
#include <string>

using namespace AgiFixture;

namespace {

// Builds a small game, writes it to disk and starts an engine on it, so a test can talk to the
// debug console. If the engine can't be created, vm and console stay null, which is why the tests
// assert vm before they use it; run() passes console on unchecked.
struct ConsoleRig {
	explicit ConsoleRig(uint16 version = 0x2917) {
		rig.system().setOverlaySize(320, 200);
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		GameSpec game;
		// The file layout follows the interpreter version: 0x2917 is not above 0x2999 and gives a
		// version 2 game, while 0x3149 gives a version 3 game.
		game.version = version > 0x2999 ? 3 : 2;
		game.logics[0].code = { 0x00 };
		// The lamp becomes object 0 in room 3; the test of the commands moves it to room 9 and
		// expects it in the objs listing.
		game.objects = { { "lamp", 3 } };
		rig.write(game, version);
		// Start-up output is captured and dropped, so it does not mix with the test's own output.
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm)
			vm->initGameState();
		testing::internal::GetCapturedStdout();
		if (vm)
			console = vm->_console;
	}
	std::string run(const char *line, bool *staysOpen = nullptr) { return consoleReply(console, line, staysOpen); }
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	Agi::Console *console = nullptr;
};

TEST(AgiConsoleTest, ControlDOpensItAndAgiverPrintsTheVersion) {
	struct Case {
		uint16 version;
		const char *reply;
	};
	const Case cases[] = { { 0x2917, "2.917\n" }, { 0x3149, "3.002.149\n" } };
	for (const Case &c : cases) {
		ConsoleRig r(c.version);
		ASSERT_TRUE(r.vm);
		ASSERT_TRUE(r.console);
		// Only Control+D opens it: the engine hands no debugger to the
		// fatal error path, which keeps the base's slot.
		EXPECT_EQ(nullptr, r.vm->getDebugger());
		// Character code 4 is what Control+D stands for in ASCII. Both events are queued first;
		// the handleEvents() call then takes them, and the console must be attached after that
		// single call.
		r.rig.system().pushEvent(TestSystem::keyDown('d', 4, Common::KBD_CTRL));
		r.rig.system().pushEvent(TestSystem::keyUp('d', 4, Common::KBD_CTRL));
		r.vm->handleEvents();
		EXPECT_TRUE(r.console->isAttached());
		EXPECT_EQ(c.reply, r.run("agiver"));
	}
}

TEST(AgiConsoleTest, CommandsChangeTheGame) {
	ConsoleRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	// Variables hold a byte, so 300 is stored as 300 - 256 = 44.
	r.run("setvar 30 300");
	EXPECT_EQ(44, vm->getVar(30));
	// A nonzero argument sets the flag to 1, not to the number given.
	r.run("setflag 5 7");
	EXPECT_EQ(1, vm->getFlag(5));
	// No variable has the number 999. Nothing is checked here beyond the test going on normally
	// with the commands that follow.
	r.run("setvar 999 1");
	r.run("setobj 0 9");
	EXPECT_EQ(9, vm->objectLocation(0));
	EXPECT_EQ("  0]lamp                    (  9)\n", r.run("objs"));
	r.run("step 5");
	EXPECT_EQ(1, vm->_debug.enabled);
	EXPECT_EQ(5, vm->_debug.steps);
	r.run("step");
	// Without a count, step means one step and replaces the 5 left from the command before.
	EXPECT_EQ(1, vm->_debug.steps);
	r.run("cont");
	EXPECT_EQ(0, vm->_debug.enabled);
	r.run("trigger off");
	EXPECT_EQ(1, vm->_debug.ignoretriggers);
	EXPECT_EQ("Usage: logic0 on|off\n", r.run("logic0 maybe"));
	// Flag 5, set above, is the single T in the first row, at the sixth place. Comparing the
	// position with 0 requires the table's header to open the reply.
	std::string flags = r.run("flags");
	EXPECT_EQ(0u, flags.find("    0 1 2 3 4 5 6 7 8 9\n  0 F F F F F T F F F F\n"));
	// runopcode runs one command; a wrong argument count closes the console.
	r.run("runopcode assignn 31 0x10");
	EXPECT_EQ(16, vm->getVar(31));
	bool open = true;
	// quit takes one argument and gets none, so the reply names the wanted count and open turns
	// false.
	EXPECT_EQ("AGI command wants 1 arguments\n", r.run("runopcode quit", &open));
	EXPECT_FALSE(open);
}

TEST(AgiConsoleTest, SwitchesAndTheVariableTable) {
	ConsoleRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	struct Case {
		const char *line;
		const char *reply;
		int enabled, logic0, opcodes, ignoreTriggers;
	};
	// The rows run in order on one engine, so the expected values build on the rows before:
	// "logic0 off" still expects opcodes to be 1 because "opcode on" came earlier. A row can't be
	// moved or removed without adjusting those after it.
	const Case cases[] = {
		{ "debug", "", 1, 0, 0, 0 },
		{ "logic0 on", "", 1, 1, 0, 0 },
		{ "opcode on", "", 1, 1, 1, 0 },
		{ "opcode", "Usage: opcode on|off\n", 1, 1, 1, 0 },
		{ "trigger off", "", 1, 1, 1, 1 },
		{ "trigger sometimes", "Usage: trigger on|off\n", 1, 1, 1, 1 },
		{ "trigger on", "", 1, 1, 1, 0 },
		{ "logic0 off", "", 1, 0, 1, 0 },
		{ "opcode off", "", 1, 0, 0, 0 },
		{ "cont", "", 0, 0, 0, 0 },
	};
	// All four switches are compared after each command, so a command that disturbs a switch other
	// than its own fails here, as does a usage error that changes anything.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		EXPECT_EQ(c.reply, r.run(c.line));
		EXPECT_EQ(c.enabled, vm->_debug.enabled);
		EXPECT_EQ(c.logic0, vm->_debug.logic0);
		EXPECT_EQ(c.opcodes, vm->_debug.opcodes);
		EXPECT_EQ(c.ignoreTriggers, vm->_debug.ignoretriggers);
	}
	EXPECT_EQ("command removed from zivezez\n", r.run("crc"));
	vm->setVar(0, 7);
	vm->setVar(254, 200);
	const std::string vars = r.run("vars");
	// 51 rows of five: variables 0 to 254 (the console drops the spaces
	// that end a line).
	EXPECT_EQ(0u, vars.find("000:  7 001:  0 002:  0 003:  0 004:  0\n"));
	EXPECT_NE(std::string::npos, vars.find("250:  0 251:  0 252:  0 253:  0 254:200\n"));
	// A row is five cells of 7 characters, four spaces between them and a line break: 35 + 4 + 1 =
	// 40.
	EXPECT_EQ(51 * 40u, vars.size());
	// The usage line has no line break of its own.
	r.run("setvar 3");
	// The text is still on the console's current line, so that one line is read from the console
	// itself instead of from the reply of run().
	EXPECT_EQ("Usage: setvar <varnum> <value>\n", consoleLines(r.console->console(), r.console->console()->currentLine(),
	                                                            r.console->console()->currentLine() + 1));
}

// A line holds a key code and then the words it stands for. On the keypad both good and home are
// 4663, which gives the "next" button two words to switch between; hello is alone on 43556.
void writePredictiveDictionary(const std::string &dir) {
	FILE *f = fopen((dir + "/pred.txt").c_str(), "w");
	fputs("4663 good home\n\n43556 hello\n", f);
	fclose(f);
}

// The centre of a keypad button of the dialog.
struct Button {
	int x, y;
};
// The index is the digit, so kKey[4] is the 4 key. Digits 1 to 9 fill three rows from the top, and
// 0 stands below them at the left.
const Button kKey[10] = { { 75, 122 }, { 75, 77 }, { 135, 77 }, { 195, 77 }, { 75, 92 },
	                      { 135, 92 }, { 195, 92 }, { 75, 107 }, { 135, 107 }, { 195, 107 } };
const Button kNext = { 122, 122 };
const Button kMode = { 202, 122 };
const Button kOk = { 242, 142 };
const Button kBack = { 254, 59 };
const Button kCancel = { 182, 142 };

TEST(AgiPredictiveTest, KeypadDigitsBecomeDictionaryWords) {
	struct Case {
		const char *name;
		std::vector<Button> taps;
		const char *result;
	};
	// With the codes of the dictionary, 4 and 3 match the start of 43556 and show its first two
	// letters, "he". A sixth digit after 43556 matches nothing and leaves "hello", while 0 accepts
	// the word and adds a space.
	const Case cases[] = {
		{ "first word", { kKey[4], kKey[6], kKey[6], kKey[3] }, "good" },
		{ "next word", { kKey[4], kKey[6], kKey[6], kKey[3], kNext }, "home" },
		{ "next wraps", { kKey[4], kKey[6], kKey[6], kKey[3], kNext, kNext }, "good" },
		{ "partial word", { kKey[4], kKey[3] }, "he" },
		{ "code stops at the dictionary", { kKey[4], kKey[3], kKey[5], kKey[5], kKey[6], kKey[5] }, "hello" },
		{ "zero accepts the word", { kKey[4], kKey[3], kKey[5], kKey[5], kKey[6], kKey[0] }, "hello " },
		{ "digits mode", { kMode, kKey[4], kKey[2] }, "42" },
		{ "letters mode only lengthens the code", { kMode, kMode, kKey[4], kKey[4], kKey[3] }, "" },
		{ "letters mode keeps the word", { kKey[4], kKey[3], kMode, kMode, kKey[5] }, "he" },
		{ "back in letters mode cuts the word to the code", { kKey[4], kKey[3], kMode, kMode, kBack }, "h" },
		{ "back takes a letter away", { kKey[4], kKey[3], kBack }, "h" },
		{ "back on the last key leaves no word", { kKey[4], kBack }, "" },
		{ "back on the last digit in digits mode", { kMode, kKey[4], kBack }, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConsoleRig r;
		ASSERT_TRUE(r.vm);
		writePredictiveDictionary(r.rig.path());
		// Taps are scheduled 100 apart with OK after the last, all before the dialog starts,
		// because runPredictiveInput() does not return until the dialog has ended.
		uint32 t = 100;
		for (const Button &b : c.taps) {
			// The button is captured by value: the tap runs later, when the loop variable is gone.
			r.rig.at(t, [&r, b] { r.rig.tap(b.x, b.y); });
			t += 100;
		}
		r.rig.at(t, [&r] { r.rig.tap(kOk.x, kOk.y); });
		r.rig.startScript(5000);
		bool accepted = r.vm->runPredictiveInput();
		EXPECT_TRUE(accepted);
		EXPECT_STREQ(c.result, r.vm->_predictiveResult);
	}
}

TEST(AgiPredictiveTest, EveryDigitPressInTheThirdModeLengthensTheKeyCode) {
	// Two presses of 4 in the third mode make the code 44; back in the first
	// mode "<" leaves 4, which the dictionary matches with hello's h.
	ConsoleRig r;
	ASSERT_TRUE(r.vm);
	writePredictiveDictionary(r.rig.path());
	uint32 t = 100;
	// The mode button goes round three modes, so the third press of it returns to the first. OK is
	// part of this list, so no separate tap follows.
	for (const Button &b : { kMode, kMode, kKey[4], kKey[4], kMode, kBack, kOk }) {
		r.rig.at(t, [&r, b] { r.rig.tap(b.x, b.y); });
		t += 100;
	}
	r.rig.startScript(5000);
	EXPECT_TRUE(r.vm->runPredictiveInput());
	EXPECT_STREQ("h", r.vm->_predictiveResult);
}

// Pixels of a colour in the cell at (x, y) of the working screen.
int cellPixels(Agi::AgiEngine *vm, int x, int y, int colour) {
	// The count lies between 0 and 64. The whole cell must lie on the 320 pixel wide screen, since
	// the index is not checked.
	int n = 0;
	for (int row = 0; row < 8; row++)
		for (int col = 0; col < 8; col++)
			n += vm->_gfx->workingScreen()[(y + row) * 320 + x + col] == colour;
	return n;
}

TEST(AgiPredictiveTest, TheFieldShowsWhatOkHandsBack) {
	struct Case {
		const char *name;
		std::vector<Button> taps;
		std::string result;
	};
	// In the last case 43556 gives "hello" and 0 adds a space; the first "<" removes the space and
	// the second the o, leaving "hell".
	const Case cases[] = {
		{ "a partial word", { kKey[4], kKey[3] }, "he" },
		{ "the next word", { kKey[4], kKey[6], kKey[6], kKey[3], kNext }, "home" },
		{ "back on the last key", { kKey[4], kBack }, "" },
		{ "back into the accepted text",
		  { kKey[4], kKey[3], kKey[5], kKey[5], kKey[6], kKey[0], kBack, kBack }, "hell" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConsoleRig r;
		ASSERT_TRUE(r.vm);
		Agi::AgiEngine *vm = r.vm;
		writePredictiveDictionary(r.rig.path());
		uint32 t = 100;
		for (const Button &b : c.taps) {
			r.rig.at(t, [&r, b] { r.rig.tap(b.x, b.y); });
			t += 100;
		}
		// The field's cells from column 8 of row 7, white on black.
		std::string inked;
		// The field is read while the dialog is still open, 100 after the last tap and 100 before
		// OK. It yields one character per cell, '#' where there is a white pixel.
		r.rig.at(t, [&] {
			for (int cell = 0; cell < 23; cell++)
				inked += cellPixels(vm, 64 + 8 * cell, 56, 15) ? '#' : ' ';
		});
		r.rig.at(t + 100, [&r] { r.rig.tap(kOk.x, kOk.y); });
		r.rig.startScript(5000);
		EXPECT_TRUE(vm->runPredictiveInput());
		EXPECT_EQ(c.result, vm->_predictiveResult);
		// "he" becomes two '#' and 21 blanks. Comparing the full width also catches letters left
		// over behind a shortened word.
		std::string expected(23, ' ');
		for (size_t i = 0; i < c.result.size(); i++)
			expected[i] = c.result[i] == ' ' ? ' ' : '#';
		EXPECT_EQ(expected, inked);
	}
}

TEST(AgiPredictiveTest, ZeroEndsTheMatchAndBackTakesTheSpaceAway) {
	ConsoleRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	writePredictiveDictionary(r.rig.path());
	// "next" stands on colour 12 while the shown code has two words, on 7
	// once "(0) " has ended the word.
	int nextOn12 = -1, nextOn7AfterZero = -1, nextOn12AfterZero = -1;
	uint32 t = 100;
	// 4663 is the code shared by good and home, so "next" has a second word to offer when its
	// colour is read.
	for (int digit : { 4, 6, 6, 3 }) {
		r.rig.at(t, [&r, digit] { r.rig.tap(kKey[digit].x, kKey[digit].y); });
		t += 100;
	}
	r.rig.at(t, [&] { nextOn12 = cellPixels(vm, 120, 120, 12); });
	// The 0 is tapped 50 after the first reading, and the second reading waits another 100, so
	// each sees its own state of the button.
	r.rig.at(t + 50, [&r] { r.rig.tap(kKey[0].x, kKey[0].y); });
	r.rig.at(t + 150, [&] {
		nextOn7AfterZero = cellPixels(vm, 120, 120, 7);
		nextOn12AfterZero = cellPixels(vm, 120, 120, 12);
	});
	r.rig.at(t + 200, [&r] { r.rig.tap(kBack.x, kBack.y); });
	r.rig.at(t + 300, [&r] { r.rig.tap(kOk.x, kOk.y); });
	r.rig.startScript(5000);
	EXPECT_TRUE(vm->runPredictiveInput());
	// The readings start at -1, so these checks also fail if a scheduled reading never ran.
	EXPECT_GT(nextOn12, 0);
	EXPECT_GT(nextOn7AfterZero, 0);
	EXPECT_EQ(0, nextOn12AfterZero);
	// "<" with no code left removed the space that "(0) " added.
	EXPECT_STREQ("good", vm->_predictiveResult);
	EXPECT_EQ(0, vm->_game.window.active);

	// Cancel and Escape give nothing back and keep the last result.
	for (bool escape : { false, true }) {
		SCOPED_TRACE(escape ? "escape" : "cancel");
		GameRig &rig = r.rig;
		// A 4 alone would give "h", so a result that is still "good" afterwards shows that the
		// typed letter was discarded. The engine is the one used above, since its last result is
		// what must survive.
		rig.at(100, [&rig] { rig.tap(kKey[4].x, kKey[4].y); });
		rig.at(200, [&rig, escape] {
			if (escape)
				rig.key(Common::KEYCODE_ESCAPE, 27);
			else
				rig.tap(kCancel.x, kCancel.y);
		});
		rig.startScript(5000);
		EXPECT_FALSE(vm->runPredictiveInput());
		EXPECT_STREQ("good", vm->_predictiveResult);
		EXPECT_EQ(0, vm->_game.window.active);
	}
}

// The load reports the lines that hold something and every word it read
// after a line's first token, also the words it could not place on the
// keypad.
TEST(AgiPredictiveTest, LoadingTheDictionaryCountsItsLinesAndTheWordsRead) {
	struct Case {
		const char *name;
		const char *text;
		const char *report;
	};
	// In the second text x is the line's first token and is not counted, which leaves hello and
	// w_rld as the 2 words; the spaces around the line add nothing.
	const Case cases[] = {
		{ "empty lines are not counted", "4663 good home\n\n43556 hello\n", "Loaded 2 lines with 3 words" },
		{ "a word with a character off the keypad is read but not placed", "  x hello w_rld  \n",
		  "Loaded 1 lines with 2 words" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConsoleRig r;
		ASSERT_TRUE(r.vm);
		FILE *f = fopen((r.rig.path() + "/pred.txt").c_str(), "w");
		ASSERT_TRUE(f);
		fputs(c.text, f);
		fclose(f);
		// The loader is called directly, without the dialog, and its debug output is searched for
		// the report, so other output around it does no harm.
		const std::string out = TestSupport::debugOutput(0, 0, [&] { r.vm->loadPredictiveDictionary(); });
		EXPECT_NE(std::string::npos, out.find(c.report)) << out;
	}
}

TEST(AgiPredictiveTest, WithoutADictionaryTheDialogDoesNotOpen) {
	ConsoleRig r;
	ASSERT_TRUE(r.vm);
	// No pred.txt was written and no taps are scheduled: the call has to return false by itself.
	EXPECT_FALSE(r.vm->runPredictiveInput());
	EXPECT_EQ(0, r.vm->_game.window.active);
}

} // namespace
