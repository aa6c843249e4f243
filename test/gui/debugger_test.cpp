/*
 * Drives a small debugger subclass through its command parser and its console, then checks the
 * printed lines and the variables bound to it. Most tests hand a line straight to parseCommandLine
 * and read the answer back from the console's line buffer. Others attach the debugger and queue
 * waits and keys first, because onFrame runs the console and returns once it has closed. Variables
 * are registered by address, so a line typed at the debugger changes the very fields the test
 * reads. Engine debug levels are shared outside the debugger, so the test that uses them clears
 * them itself.
 */
#include "common/debug-channels.h"
#include "gui/console.h"
#include "gui/debugger.h"
#include "test/gui/gui_fixture.h"

#include <string.h>

#include <string>

using namespace GUI;
using namespace gui_test;

namespace {

// The registered entries hold addresses inside this object, and varsPointer points at its own
// array, so a copy would still refer to the first one. Make it in place and keep it there.
class TestDebugger : public Debugger {
public:
	// The order counts: "abc" must come before "abcdef" for the prefix case, and the help test
	// expects the names in this order. A new entry here also changes the start counts 7 and 6 in
	// the full table test.
	TestDebugger() {
		registerCommand("room", this, &TestDebugger::Cmd_Room);
		registerVariable("abc", &abc, DVAR_INT);
		registerVariable("abcdef", &abcdef, DVAR_INT);
		registerVariable("flag", &flag, DVAR_BYTE);
		registerVariable("name", &name, DVAR_STRING);
		// An array is registered through the address of a pointer to it, not of the array itself.
		// The 4 is the element count that indices are checked against, so 0 to 3 are valid.
		registerVariable("vars", &varsPointer, DVAR_INTARRAY, 4);
		registerVariable("mode", &mode, DVAR_BOOL);
	}
	// The first word kept is the command name itself. Returning true makes parseCommandLine return
	// true, where exit and quit make it return false.
	bool Cmd_Room(int argc, const char **argv) {
		roomArgs.assign(argv, argv + argc);
		return true;
	}
	void preEnter() override { preEnters++; }
	void postEnter() override { postEnters++; }

	// Everything the console shows from its oldest kept line on.
	std::string output() {
		// Unlike lastLines, this includes the current line, so the text ends with whatever stands
		// on it.
		ConsoleDialog *c = console();
		std::string all;
		for (int line = c->firstLineInBuffer(); line <= c->currentLine(); line++)
			all += std::string(c->bufferLine(line).c_str()) + "\n";
		return all;
	}
	std::string lastLines(int n) {
		ConsoleDialog *c = console();
		std::string all;
		for (int line = c->currentLine() - n; line < c->currentLine(); line++)
			all += std::string(c->bufferLine(line).c_str()) + "\n";
		return all;
	}
	using Debugger::registerCommand;
	using Debugger::registerVariable;

	int32 abc = 5, abcdef = 6;
	byte flag = 1;
	Common::String name = "Guybrush";
	int32 vars[4] = {10, 11, 12, 13};
	int32 *varsPointer = vars;
	bool mode = false;
	std::vector<std::string> roomArgs;
	int preEnters = 0, postEnters = 0;
};

class DebuggerTest : public GuiTest {
protected:
	// The next frame opens the console of an attached debugger; Escape
	// closes it once it has slid down.
	static void enterAndEscape(TestDebugger &dbg) {
		// These calls only queue events; the console takes them while onFrame runs. Queued after
		// onFrame they would come too late to close it.
		wait(250);
		escape();
		wait(400);
		dbg.onFrame();
	}
};

TEST_F(DebuggerTest, LinesRunCommandsWithTheirWords) {
	TestDebugger dbg;
	struct Case {
		const char *line;
		std::vector<std::string> args;
	} cases[] = {
		{"room 12", {"room", "12"}},
		{"room  a   b", {"room", "a", "b"}},
		{"room x ", {"room", "x"}},
	};
	for (auto &c : cases) {
		// Without this, a line that never reached Cmd_Room could pass on the words of the case
		// before it.
		dbg.roomArgs.clear();
		EXPECT_TRUE(dbg.parseCommandLine(c.line));
		EXPECT_EQ(c.args, dbg.roomArgs) << c.line;
	}
}

// The cases share one debugger and build on each other: "abc" and "abcdef" must run while abc is
// still 5, before "abc 42". A byte keeps the low eight bits, so 300 is stored as 300 - 256 = 44.
// Lines that fail still return true, which leaves the console open.
TEST_F(DebuggerTest, VariablesAreShownAndSet) {
	TestDebugger dbg;
	struct Case {
		const char *line;
		const char *printed;
	} cases[] = {
		{"abc", "(int)abc = 5"},
		{"abcdef", "(int)abcdef = 5"},  // the earlier "abc" is a prefix of it
		{"abc 42", "(int)abc = 42"},
		{"flag", "(byte)flag = 1"},
		{"flag 300", "byteflag = 44"},
		{"name", "(string)name = Guybrush"},
		{"name Elaine", "Failed to set variable name to Elaine - unknown type"},
		{"vars[2]", "(int)vars[2] = 12"},
		{"vars[3] -7", "(int)vars[3] = -7"},
		{"vars", "You must access this array as vars[element]"},
		{"vars[4]", "vars[4] is out of range (array is 4 elements big)"},
		{"vars[-1] 9", "vars[-1] is out of range (array is 4 elements big)"},
		{"mode", "mode = (unknown type)"},
		{"nothing", "Unknown command or variable"},
		{"", "Unknown command or variable"},
	};
	for (auto &c : cases) {
		EXPECT_TRUE(dbg.parseCommandLine(c.line));
		EXPECT_EQ(std::string(c.printed) + "\n", dbg.lastLines(1)) << c.line;
	}
	EXPECT_EQ(42, dbg.abc);
	EXPECT_EQ(44, dbg.flag);
	EXPECT_EQ(-7, dbg.vars[3]);
	// The line "abcdef" printed the 5 of abc under the typed name; the field abcdef itself keeps
	// its 6.
	EXPECT_EQ(6, dbg.abcdef);
}

// A completion is only the part to append, as far as all matching names agree. "debug" fits the
// three debugflag_ commands, which share "flag_" and then differ, so "debugflag_" has nothing to
// add. Registering "helpme" makes "help" match two names with no common next letter.
TEST_F(DebuggerTest, CompletionOfCommandNames) {
	TestDebugger dbg;
	dbg.registerCommand("helpme", &dbg, &TestDebugger::Cmd_Room);
	struct Case {
		const char *input;
		const char *completion;  // null: none
	} cases[] = {
		{"debug", "flag_"}, {"debugflag_", nullptr}, {"help", nullptr}, {"ro", "om"},
		{"e", "xit"},       {"room 1", nullptr},     {"zz", nullptr},   {"", nullptr},
	};
	for (auto &c : cases) {
		// The caller frees the completion with delete[]. Starting from null keeps that valid when
		// none is handed back.
		char *completion = nullptr;
		const bool found = dbg.completeCommand(c.input, completion);
		EXPECT_EQ(c.completion != nullptr, found) << c.input;
		if (c.completion && completion) {
			EXPECT_STREQ(c.completion, completion) << c.input;
		}
		delete[] completion;
	}
}

// 256 commands and 256 variables fit; one more of either, or a command
// without a handler, is a programming error.
TEST_F(DebuggerTest, FullTablesTakeNoMore) {
	// The block runs in a child process, so the tables of later debuggers are unaffected. Seven
	// commands are there from the start, so 249 more fit and the 250th call trips the assertion,
	// well before the loop ends.
	EXPECT_DEATH(
		{
			TestDebugger dbg;
			for (int i = 0; i < 257; i++)
				dbg.registerCommand("room", &dbg, &TestDebugger::Cmd_Room);
		},
		"_dcmd_count < ARRAYSIZE\\(_dcmds\\)");
	// Six variables are registered by the constructor; 250 more fit and the 251st trips the
	// assertion.
	EXPECT_DEATH(
		{
			TestDebugger dbg;
			for (int i = 0; i < 257; i++)
				dbg.registerVariable("abc", &dbg.abc, GUI::Debugger::DVAR_INT);
		},
		"_dvar_count < ARRAYSIZE\\(_dvars\\)");

	// A command entry without its handler.
	EXPECT_DEATH(
		{
			TestDebugger dbg;
			dbg.registerCommand("ghost", (GUI::Debugger::Debuglet *)nullptr);
			dbg.parseCommandLine("ghost");
		},
		"Assertion failed debuglet");

	TestDebugger dbg;  // 7 commands and 6 variables of its own
	// Adds 249 commands to reach exactly 256, the last count that is accepted; the next loop does
	// the same with 250 variables.
	for (int i = 7; i < 256; i++)
		dbg.registerCommand("room", &dbg, &TestDebugger::Cmd_Room);
	for (int i = 6; i < 256; i++)
		dbg.registerVariable("abc", &dbg.abc, GUI::Debugger::DVAR_INT);
	EXPECT_TRUE(dbg.parseCommandLine("room 1"));
	EXPECT_EQ((std::vector<std::string>{"room", "1"}), dbg.roomArgs);
}

// Enabling and disabling go by the level's name regardless of case, while the message repeats the
// word as typed.
TEST_F(DebuggerTest, DebugFlagCommands) {
	TestDebugger dbg;
	Common::clearEngineDebugLevels();
	dbg.parseCommandLine("debugflag_list");
	EXPECT_EQ("Engine debug levels:\n--------------------\nNo engine debug levels\n", dbg.lastLines(3));

	Common::addEngineDebugLevel(4, "scripts", "Track script execution");
	dbg.parseCommandLine("debugflag_list");
	// The second line is the empty one that follows the list.
	EXPECT_EQ("'scripts' - Description: Track script execution\n\n", dbg.lastLines(2));

	// Each enabled value is the state after all lines so far, so the order matters: the failed
	// "debugflag_enable sound" still expects true because "SCRIPTS" was enabled just before.
	struct Case {
		const char *line;
		const char *printed;
		bool enabled;
	} cases[] = {
		{"debugflag_enable", "debugflag_enable <flag>", false},
		{"debugflag_enable SCRIPTS", "Enabled debug flag 'SCRIPTS'", true},
		{"debugflag_enable sound", "Failed to enable debug flag 'sound'", true},
		{"debugflag_disable", "debugflag_disable <flag>", true},
		{"debugflag_disable scripts", "Disabled debug flag 'scripts'", false},
		{"debugflag_disable sound", "Failed to disable debug flag 'sound'", false},
	};
	for (auto &c : cases) {
		EXPECT_TRUE(dbg.parseCommandLine(c.line));
		EXPECT_EQ(std::string(c.printed) + "\n", dbg.lastLines(1)) << c.line;
		EXPECT_EQ(c.enabled, Common::listEngineDebugLevels()[0].enabled) << c.line;
	}
	// The levels outlive the debugger and would otherwise still be there for the next test.
	Common::clearEngineDebugLevels();
}

TEST_F(DebuggerTest, HelpListsCommandsAndVariables) {
	TestDebugger dbg;
	EXPECT_TRUE(dbg.parseCommandLine("help"));
	const std::string out = dbg.output();
	const size_t commands = out.find("Commands are:\n");
	const size_t variables = out.find("Variables are:\n");
	ASSERT_NE(std::string::npos, commands);
	ASSERT_NE(std::string::npos, variables);
	EXPECT_LT(commands, variables);
	// Built-in commands come first because the base constructor registers them before the subclass
	// adds its own.
	EXPECT_NE(std::string::npos, out.find("exit quit help debugflag_list"));
	EXPECT_NE(std::string::npos, out.find("abc abcdef flag name vars mode"));
}

TEST_F(DebuggerTest, ExitAndQuitCloseAndDetach) {
	for (const char *line : {"exit", "quit", "exit now please"}) {
		TestDebugger dbg;
		// False tells the caller to leave the console. Words after the command name do not matter.
		EXPECT_FALSE(dbg.parseCommandLine(line)) << line;
	}
	// Typed at the console, each of them returns to the game detached.
	for (const char *line : {"quit", "exit now please"}) {
		SCOPED_TRACE(line);
		TestDebugger dbg;
		dbg.attach();
		wait(250);
		for (const char *p = line; *p; ++p)
			key(*p, *p);
		key(13, 13);
		wait(400);
		dbg.onFrame();
		EXPECT_FALSE(dbg.isAttached());
		// This feature state goes with being attached: on after attach, off again once detached.
		EXPECT_FALSE(system().getFeatureState((OSystem::Feature)2));
		EXPECT_EQ(0, g_gui.dialogCount());
	}
}

TEST_F(DebuggerTest, AttachedConsoleOpensOnTheNextFrameAndRunsCommands) {
	TestDebugger dbg;
	{
		// The message is the debugger's own copy.
		char message[32];
		strcpy(message, "Room 9 not found");
		dbg.attach(message);
		strcpy(message, "overwritten");
	}
	EXPECT_TRUE(dbg.isAttached());
	EXPECT_TRUE(system().getFeatureState((OSystem::Feature)2));

	wait(250);
	for (const char *p = "room 3\r"; *p; ++p)
		key(*p == '\r' ? 13 : *p, *p);
	for (const char *p = "exit\r"; *p; ++p)
		key(*p == '\r' ? 13 : *p, *p);
	wait(400);
	// One call works through both queued commands, and it returns after "exit" has closed the
	// console.
	dbg.onFrame();

	EXPECT_FALSE(dbg.isAttached());
	EXPECT_FALSE(system().getFeatureState((OSystem::Feature)2));
	// The hooks run once per console session, not once per command line.
	EXPECT_EQ(1, dbg.preEnters);
	EXPECT_EQ(1, dbg.postEnters);
	EXPECT_EQ((std::vector<std::string>{"room", "3"}), dbg.roomArgs);
	const std::string out = dbg.output();
	EXPECT_NE(std::string::npos, out.find("Debugger started, type 'exit' to return to the game.\n"));
	EXPECT_NE(std::string::npos, out.find("ERROR: Room 9 not found\n\n"));
	EXPECT_EQ(0, g_gui.dialogCount());

	// Another frame does nothing until the next attach.
	dbg.onFrame();
	EXPECT_EQ(1, dbg.preEnters);
}

TEST_F(DebuggerTest, AnAttachWithoutAMessageKeepsThePendingOne) {
	TestDebugger dbg;
	dbg.attach("first");
	dbg.attach("second");
	// A later message replaces an earlier one, but an attach without one leaves "second" waiting.
	dbg.attach();
	enterAndEscape(dbg);
	const std::string out = dbg.output();
	EXPECT_NE(std::string::npos, out.find("ERROR: second\n\n"));
	EXPECT_EQ(std::string::npos, out.find("first"));

	// Shown once: the next entry has no message.
	dbg.attach();
	enterAndEscape(dbg);
	const std::string again = dbg.output();
	// The buffer still holds the first session, so equal first and last positions mean that the
	// message was not printed again.
	EXPECT_EQ(again.find("ERROR: second"), again.rfind("ERROR: second"));
}

TEST_F(DebuggerTest, ConsoleClosedByEscapeStaysAttached) {
	TestDebugger dbg;
	dbg.attach();
	enterAndEscape(dbg);
	// Escape only closes the console; detaching takes exit or quit.
	EXPECT_TRUE(dbg.isAttached());
	// The greeting comes only once per debugger.
	dbg.attach();
	enterAndEscape(dbg);
	const std::string out = dbg.output();
	EXPECT_EQ(out.find("Debugger started"), out.rfind("Debugger started"));
}

} // End of anonymous namespace
