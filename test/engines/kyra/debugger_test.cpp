// The first game's console commands.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/kyra/debugger.h"
#include "engines/kyra/staticres.h"
#include "test/support/console_reply.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/kyra1_run.h"
#include "gui/newgui.h"
#include "common/events.h"

#include <string>

namespace {

// Starts an engine on a minimal game and talks to its debugger without running the game loop. The
// pointers are borrowed from rig. Members are destroyed in reverse order, so rig goes before game.
struct KyraDebuggerTest : public ::testing::Test {
	KyraDebuggerTest() {
		rig.system.setOverlaySize(320, 200);
		// The transient domain holds for this process and is not written to the configuration
		// file.
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		game.writeStartable(rig.game);
		engine = &rig.started();
		engine->setupTimers();
		debugger = engine->debugger();
		debugger->console();
	}
	// Returns what the console printed for the line; staysOpen, when given, receives whether the
	// console remains open.
	std::string run(const char *line, bool *staysOpen = nullptr) { return consoleReply(debugger, line, staysOpen); }
	Kyra1Game game;
	KyraRig rig;
	Kyra::KyraEngine *engine = nullptr;
	Kyra::Debugger *debugger = nullptr;
};

TEST_F(KyraDebuggerTest, CommandsWithoutTheirArgumentsSayTheirSyntax) {
	struct Case {
		const char *line;
		const char *says;
	};
	// The numbers lie just outside their ranges: 107 and -2 around -1 to 106, 211 and -1 around 0
	// to 210. "give 1 2" has an argument too many and gets the syntax, not a range message.
	const Case cases[] = {
		{ "enter", "Syntax: room <roomnum> <direction>\n" },
		{ "toggleflag", "Syntax: toggleflag <flag>\n" },
		{ "queryflag", "Syntax: queryflag <flag>\n" },
		{ "settimercountdown 3", "Syntax: settimercountdown <timer> <countdown>\n" },
		{ "give", "Syntax: give <itemid>\n" },
		{ "give 1 2", "Syntax: give <itemid>\n" },
		{ "give 107", "itemid must be any value between (including) -1 and 106\n" },
		{ "give -2", "itemid must be any value between (including) -1 and 106\n" },
		{ "enter 211", "room number must be any value between (including) 0 and 210\n" },
		{ "enter -1", "room number must be any value between (including) 0 and 210\n" },
	};
	for (const Case &c : cases) {
		// Starts as the opposite of what is expected, so the command has to set it.
		bool open = false;
		EXPECT_EQ(c.says, run(c.line, &open)) << c.line;
		EXPECT_TRUE(open) << c.line;
	}
}

TEST_F(KyraDebuggerTest, FlagsTimersAndItems) {
	EXPECT_EQ("Flag 12 is now 1\n", run("toggleflag 12"));
	EXPECT_EQ("Flag 12 is 1\n", run("queryflag 12"));
	EXPECT_EQ("Flag 12 is now 0\n", run("toggleflag 12"));
	EXPECT_EQ("Timer 31 now has countdown 5\n", run("settimercountdown 31 5"));
	EXPECT_EQ(5, engine->timer(31).countdown);
	const std::string timers = run("timers");
	// Timer 5 has its countdown from setupTimers(), timer 31 from the command above. Numbers are
	// padded to two places, hence the blank before the first colon.
	EXPECT_NE(std::string::npos, timers.find("Timer 5 : Active: Yes Countdown: 5"));
	EXPECT_NE(std::string::npos, timers.find("Timer 31: Active: Yes Countdown: 5"));
	run("give 44");
	// Opcode 19 answers 0 while an item is carried and 1 once "give -1" has taken it away. An
	// empty table entry would give -1 and fail the check.
	EXPECT_EQ(0, engine->opcodes()[19] ? (*engine->opcodes()[19])(nullptr) : -1) << "o1_mouseIsPointer: an item is carried";
	run("give -1");
	EXPECT_EQ(1, (*engine->opcodes()[19])(nullptr));
	// Sets flag 0 so that the first two entries of the list differ. A find position of 0 means
	// that the reply begins with the text.
	engine->setGameFlag(0);
	const std::string flags = run("flags");
	EXPECT_EQ(0u, flags.find("(0  ): 1\n(1  ): 0"));
}

TEST_F(KyraDebuggerTest, RoomsAreListedEightToALine) {
	const std::string rooms = run("rooms");
	// Room 0 has a line to itself, since the break follows it; rooms 1 and 2 share the next.
	EXPECT_EQ(0u, rooms.find("0  : FOREST1\n1  : FOREST1   2  : FOREST1"));
	// 65535 is 0xFFFF in 16 bits: no room has been entered yet.
	EXPECT_NE(std::string::npos, rooms.find("Current room: 65535\n"));
}

TEST_F(KyraDebuggerTest, EnterMovesThePlayerAndClosesTheConsole) {
	Kyra::Room *room5 = engine->room(5);
	// Without a direction the facing depends on the room's exits: a west exit gives 2. A typed
	// direction, 7 in the second case, goes before it.
	room5->westExit = 3;
	struct Case {
		const char *line;
		int facing;
	};
	for (const Case &c : { Case{ "enter 5", 2 }, Case{ "enter 5 7", 7 } }) {
		bool open = true;
		run(c.line, &open);
		EXPECT_FALSE(open) << c.line;
		EXPECT_EQ(5, engine->currentRoom()) << c.line;
		EXPECT_EQ(c.facing, engine->character(0).facing) << c.line;
	}
	// 0xFFFF stands for no exit. The change goes through the pointer into the engine's own room,
	// so the next "enter" sees it, and the facing falls to 0.
	room5->westExit = 0xFFFF;
	run("enter 5");
	EXPECT_EQ(0, engine->character(0).facing);
}

// The console of a running game: Ctrl+D in the room opens it, typed
// commands answer in it, "exit" goes back to the game.
TEST(Kyra1ConsoleTest, CtrlDOpensTheConsoleOverTheRunningGame) {
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	g.sys.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	GUI::ConsoleDialog *console = g.run.engine->debugger()->console();
	GameDriver &driver = g.driver;
	auto typeLine = [&](const char *line) {
		driver.type(line);
		driver.key(Common::KEYCODE_RETURN, 13);
	};
	// Searches the whole console text, so each step must wait for words that no earlier step has
	// printed.
	auto shows = [&](const char *text) { return consoleText(console).find(text) != std::string::npos; };
	bool backInTheGame = false;
	// The steps run in order, each waiting for its condition within its limit. The first limit is
	// the longest because the game has to start and reach its first room.
	GameDriver::Result r = driver.play({
		driver.when([&] { return g.run.inFirstRoom(); }, [&] { driver.key('d', 'd', Common::KBD_CTRL); }).within(20000),
		// Keys reach the console once it has slid down.
		driver.when([&] { return g_gui.topDialog() == console && !console->isSliding(); }, [&] { typeLine("enter"); })
		    .within(2000),
		driver.when([&] { return shows("Syntax: room <roomnum> <direction>\n"); }, [&] { typeLine("give 107"); }).within(2000),
		driver.when([&] { return shows("itemid must be any value between (including) -1 and 106\n"); },
		            [&] { typeLine("exit"); }).within(2000),
		driver.when([&] { return !g_gui.topDialog(); }, [&] {
			// Set in the last step, so the test also fails if the play ends without the console
			// having closed.
			backInTheGame = true;
			driver.quit();
		}).within(2000),
	});
	EXPECT_TRUE(r.ok()) << r.failure << "\n" << consoleText(console);
	EXPECT_TRUE(backInTheGame);
}

} // End of anonymous namespace
