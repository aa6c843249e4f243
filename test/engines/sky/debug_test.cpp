// The console's commands over a made-up game, and the traces of the logic,
// the script commands and the script functions.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "gui/console.h"
#include "engines/sky/compact.h"
#include "engines/sky/debug.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/engines/sky/sky_system.h"
#include "test/support/console_reply.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace SkyFixture;

namespace {

// Each test gets a real Disk, CompactDatabase, Screen, Mouse, Logic and Debugger over a small game
// written to a temporary folder. The script variables and the engine state are static, so they are
// read directly, not through the components.
class SkyDebuggerTest : public ::testing::Test {
protected:
	// The order matters: the game files are written before the Disk opens them, the version goes
	// into the state once the disk can tell it, and each component is built after those whose
	// pointers it takes.
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		_system.setEventManager(nullptr);
		_system.setOverlaySize(320, 200);
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		Sky::SkyEngine::_state = Sky::SystemState();
		// Text without speech is what the info command reports as "Speech: off" and "Text  : on".
		Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_TEXT;
		DataDisk d;
		d.add(60001, gridFile([](int c, int r) { return c == r; }));
		// lamb_friend = 7, fn_skip_intro_code, fn_pause(1).
		d.add(60400, scriptModuleBytes({ { SkyFixture::PUSH_NUMBER, 7, SkyFixture::POP_VAR, 154 * 4, SkyFixture::CALL_MCODE,
		                                   0, 98 * 4, SkyFixture::PUSH_NUMBER, 1, SkyFixture::CALL_MCODE, 1, 60 * 4,
		                                   SkyFixture::SCRIPT_EXIT } }));
		// The player, 3, whose base script the section command sets; joey,
		// 4, on the logic list; the logic list goes on in list 142.
		CompactFile cpt = gameCompactFile({ 4, 0xFFFF, 142 });
		cpt.lists[0][3] = CompactSlot{ 1, objectRecord({ { 12, 200 }, { 14, 150 } }), "player" };
		// Each pair is a byte offset and a value, and "compact joey" prints them back: offset 0 is
		// logic 1, offset 2 status 0x41, offset 6 screen 12, offsets 12 and 14 x/y 160/140. In
		// 0x41 the bits 0 and 6 are set, hence "background" and "logic" are yes.
		cpt.lists[0][4] = CompactSlot{ 1, objectRecord({ { 0, 1 }, { 2, 0x41 }, { 6, 12 }, { 12, 160 }, { 14, 140 } }),
		                               "joey" };
		cpt.lists[0][142] = CompactSlot{ 7, { 3, 0 }, "list2" };
		std::vector<CompactSlot> list1(2);
		// Slot 0 stays null, and slot 1 is a table, not a compact. So "compact list 1" prints just
		// its heading, while adding "all" shows both slots.
		list1[1] = CompactSlot{ 5, { 1, 2 }, "get to" };
		// Placed behind list 0, this becomes section 1. Its slots get the hexadecimal ids 1000 and
		// 1001, and section 2 is the first that does not exist.
		cpt.lists.push_back(list1);
		writeGame(_dir, d, &cpt);
		// The Disk's constructor prints the version it found; the capture keeps that line out of
		// the test's own output.
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		Sky::SkyEngine::_state.dataVersion = _disk->determineVersion();
		_compacts.reset(new Sky::CompactDatabase());
		_screen.reset(new Sky::Screen(&_system, _disk.get(), _compacts.get()));
		_mouse.reset(new Sky::Mouse(&_system, _disk.get(), _compacts.get()));
		// The null argument is the Text component. The script functions run here,
		// fn_skip_intro_code and fn_pause, put no text on the screen.
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get(), _screen.get(), nullptr, _mouse.get()));
		_debugger.reset(new Sky::Debugger(_logic.get(), _mouse.get(), _screen.get(), _compacts.get()));
		_debugger->console();
	}
	// Released in the reverse order of SetUp, as the later components hold pointers to the earlier
	// ones.
	void TearDown() override {
		_debugger.reset();
		_logic.reset();
		_mouse.reset();
		_screen.reset();
		_compacts.reset();
		_disk.reset();
		// The trace test raises the level and leaves it raised; without this line the tests after
		// it would print traces too.
		gDebugLevel = -1;
		Common::File::resetDefaultDirectories();
	}

	// Runs a line; the text it printed, lines joined by "\n".
	std::string run(const char *line) {
		// Starts as false, so the check below fails unless consoleReply reports the console open.
		bool open = false;
		const std::string out = consoleReply(_debugger.get(), line, &open);
		EXPECT_TRUE(open) << line << ": the console stays open";
		return out;
	}

	// Declared first and so destroyed last, after the components that work on the game inside it.
	TempGameDir _dir{ "sky-debug" };
	TestSystem &_system = sharedSystem();
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Screen> _screen;
	std::unique_ptr<Sky::Mouse> _mouse;
	std::unique_ptr<Sky::Logic> _logic;
	std::unique_ptr<Sky::Debugger> _debugger;
};

// The lines run in order on one debugger, and some build on earlier ones: the second "showgrid"
// turns off what the first turned on, and "scriptvar lamb_friend" reads the 5 set just before.
// List 141, which logic_list_no holds, appears as 008D in the logiclist reply.
TEST_F(SkyDebuggerTest, RepliesOfTheCommands) {
	struct Case {
		const char *line;
		const char *reply;
	} const cases[] = {
		{ "info", "Beneath a Steel Sky version: 0.0368\nSpeech: off\nText  : on\n" },
		{ "showgrid", "Show grid: On\n" },
		{ "showgrid", "Show grid: Off\n" },
		{ "reloadgrid", "Grid reloaded\n" },
		{ "compact", "Example: \"compact foster\" dumps compact \"foster\"\n"
		             "Example: \"compact list 1\" lists all compacts from section 1\n"
		             "Example: \"compact list 1 all\" lists all entities from section 1\n" },
		// Slot 0 is named, but id 0 means none.
		{ "compact foster", "Unknown compact: 'foster'\n" },
		{ "compact nobody", "Unknown compact: 'nobody'\n" },
		{ "compact list2", "Can't dump binary data\n" },
		{ "compact joey", "Compact joey: id = 0004, section 0, id 4\n"
		                  "logic      : 0001: SCRIPT\n"
		                  "status     : 0041\n"
		                  "           : background  : yes\n"
		                  "           : foreground  : no\n"
		                  "           : sort list   : no\n"
		                  "           : recreate    : no\n"
		                  "           : mouse       : no\n"
		                  "           : collision   : no\n"
		                  "           : logic       : yes\n"
		                  "           : on grid     : no\n"
		                  "           : ar priority : no\n"
		                  "sync       : 0000\n"
		                  "screen     : 12\n"
		                  "place      : 0000: foster\n"
		                  "get to tab : 0000: foster\n"
		                  "x/y        : 160/140\n" },
		{ "compact list 2", "Section number 2 does not exist\n" },
		{ "compact list 1", "Compacts in section 1:\n" },
		{ "compact list 1 ALL", "Compacts in section 1:\n"
		                        "1000:       null                 (null), 1001: GETTOTABLE                 get to\n" },
		{ "logiccmd", "Example: logiccmd fn_printf 42\n" },
		{ "logiccmd fn_nothing 1", "Unknown function: 'fn_nothing'\n" },
		{ "logiccmd fn_skip_intro_code", "" },
		{ "scriptvar", "Example: scriptvar lamb_friend <value>\n" },
		{ "scriptvar lamb_friend 5", "lamb_friend = 5\n" },
		{ "scriptvar lamb_friend", "lamb_friend = 5\n" },
		{ "scriptvar Lamb_friend", "Unknown ScriptVar: 'Lamb_friend'\n" },
		{ "scriptvar man_loc3 9", "man_loc3 = 9\n" },
		{ "scriptvar logic_list_no", "logic_list_no = 141\n" },
		{ "section", "Example: section 4\n" },
		{ "section 7", "Unknown section '7'\n" },
		{ "section x", "Unknown section 'x'\n" },
		{ "logiclist", "Current LogicList: 008D (logic list)\n"
		               " Cpt 0004 (joey) (COMPACT)\n"
		               "New List: 008E (list2)\n"
		               " Cpt 0003 (player) (COMPACT)\n" },
		{ "logiclist now", "logiclist does not expect any parameters\n"
		                   "Current LogicList: 008D (logic list)\n"
		                   " Cpt 0004 (joey) (COMPACT)\n"
		                   "New List: 008E (list2)\n"
		                   " Cpt 0003 (player) (COMPACT)\n" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.reply, run(c.line)) << c.line;
	// The command prints nothing, so its reply cannot tell whether the function ran.
	EXPECT_TRUE(Sky::SkyEngine::_state.introDone) << "logiccmd called the function";
	EXPECT_EQ(5u, Sky::Logic::_scriptVariables[154]);
	// man_loc3 is the last of the 837 names, which makes its index 836.
	EXPECT_EQ(9u, Sky::Logic::_scriptVariables[836]);
}

TEST_F(SkyDebuggerTest, ListsHoldEveryNameAndSectionSixPlaysInFour) {
	// The console keeps the last 256 lines.
	GUI::ConsoleDialog *console = _debugger->console();
	// Output is measured by line numbers, because the 837 lines of the first list are more than
	// the console keeps and the returned text could not hold them.
	int first = console->currentLine();
	run("scriptvar list");
	EXPECT_EQ(837, console->currentLine() - first);
	// currentLine() is the line still open for writing, so the last printed one is one above it.
	EXPECT_EQ("man_loc3", std::string(console->bufferLine(console->currentLine() - 1).c_str()));
	EXPECT_EQ("glass_stolen", std::string(console->bufferLine(console->currentLine() - 7).c_str()));
	first = console->currentLine();
	const std::string functions = run("logiccmd list");
	EXPECT_EQ(115, console->currentLine() - first);
	// These 115 lines fit the console, so the text is complete, and position 0 means the list
	// begins with these two names.
	EXPECT_EQ(0u, functions.find("fn_cache_chip\nfn_cache_fast\n"));

	struct Case {
		const char *line;
		uint32 section;
		uint16 baseScript;
	} const cases[] = { { "section 6", 4, 115 }, { "section 0", 0, 106 }, { "section 3", 3, 109 } };
	for (const Case &c : cases) {
		// A value other than 0 beforehand, so that the 0 found below must come from the command.
		_compacts->compactAt(3)->megaSet = 144;
		EXPECT_EQ("", run(c.line)) << c.line;
		EXPECT_EQ(c.section, Sky::Logic::_scriptVariables[Sky::CUR_SECTION]) << c.line;
		// Sections 0 and 3 give 106 + 0 and 106 + 3, but section 6 gives 115, a script of its own
		// although it plays in section 4.
		EXPECT_EQ(c.baseScript, _compacts->compactAt(3)->level0Script) << c.line;
		EXPECT_EQ(0, _compacts->compactAt(3)->megaSet) << c.line;
	}
}

TEST_F(SkyDebuggerTest, TracesNameTheHandlerTheCommandsAndTheFunctions) {
	gDebugLevel = 6;
	Sky::Compact *joey = _compacts->compactAt(4);
	joey->level0Script = 0;  // module 0, script 0
	testing::internal::CaptureStdout();
	// One pass over the logic list; joey has logic 1, which the trace names Logic::script.
	_logic->engine();
	const std::string trace = testing::internal::GetCapturedStdout();
	EXPECT_NE(std::string::npos, trace.find("LOGIC: Logic::script\n")) << trace;
	// pop_var's operand is a byte offset: 154 * 4 = 616 leads back to variable 154, whose name is
	// printed.
	EXPECT_NE(std::string::npos, trace.find("SCRIPT: push_number\n 7\n \nSCRIPT: pop_var\n lamb_friend\n \n")) << trace;
	EXPECT_NE(std::string::npos, trace.find("SCRIPT: call_mcode\n 0\n 392\n \nMCODE: fn_skip_intro_code(0, 0, 0)\n"))
	    << trace;
	// The first operand counts the arguments and the second is the function number times 4: 240 /
	// 4 = 60 is fn_pause. Arguments not given are shown as 0.
	EXPECT_NE(std::string::npos, trace.find("SCRIPT: call_mcode\n 1\n 240\n \nMCODE: fn_pause(1, 0, 0)\n")) << trace;
	EXPECT_EQ(7u, Sky::Logic::_scriptVariables[154]);
}

} // End of anonymous namespace
