// The engine's console through the plugin on the headless system: Ctrl+D
// opens it over the game, "room" answers with the current room, and the
// game goes on after "continue".

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/events.h"
#include "gui/console.h"
#include "gui/newgui.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/dialogs.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/console_reply.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

// The number of a script variable, not a count. The boot scripts below add one to it on each pass
// of their loop, so a growing value shows that the game is playing.
const int kFrames = 100;

TEST(KlermConsole, CtrlDOpensTheConsoleAndRoomAnswers) {
	KlermTarget t;
	t.system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	Assembler boot;
	boot.loadRoom(1);
	// The jump target is taken after loadRoom, so the loop runs breakHere and increment again
	// without loading the room each time.
	size_t loop = boot.here();
	boot.breakHere().increment(kFrames).jumpTo(loop);
	KlermTest::Game game;
	game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::Picture(320, 128)));
	game.scripts.push_back({1, 1, boot.code()});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	t.driver.setQuitAction([e] { e->quitGame(); });
	GUI::ConsoleDialog *console = e->getDebugger()->console();
	// The steps capture this by reference, so it has to live outside them: one step fills it and a
	// later one compares with it.
	int framesBefore = 0;
	GameDriver::Result r = t.driver.play({
		t.driver.after(300, [&] { t.driver.key('d', 'd', Common::KBD_CTRL); }),
		t.driver.after(500, [&] {
			EXPECT_TRUE(e->getDebugger()->isAttached());
			t.driver.type("room\r");
		}),
		t.driver.after(500, [&] {
			EXPECT_NE(std::string::npos,
			          consoleText(console).find("Current room: 1 [1] - use 'room <roomnum>' to switch"));
			// Read before "continue" is typed, so the passes the loop makes once the console has
			// closed show as a larger value.
			framesBefore = e->_klermVars[kFrames];
			t.driver.type("continue\r");
		}),
		t.driver.after(600, [&] {
			// Back in the game, which plays on.
			EXPECT_FALSE(e->getDebugger()->isAttached());
			EXPECT_GT(e->_klermVars[kFrames], framesBefore);
			e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// A game for the console: a room with three walk boxes and a door, the ego
// standing in it, and a script the console can start.
struct ConsoleGame {
	KlermTarget t;
	// Both pointers stay null until start() has run. They point at things reached through t and
	// are not deleted here.
	Klerm::KlermEngine *e = nullptr;
	GUI::ConsoleDialog *console = nullptr;
	// Further whole blocks of room 1 (local scripts).
	std::vector<std::vector<byte>> roomBlocks;

	// Object numbers below the actor count name actors, so the door lies above.
	static const int kDoor = 20;
	// The script variable in which a script leaves its mark: script 3 writes 1 and the local
	// script of a later test writes 2, so the value tells which of them ran.
	static const int kStarted = 120;

	// Fill roomBlocks before this call, because the game data is written here and blocks added
	// later would not be in it. It has to stay a void method: ASSERT_TRUE leaves by a plain
	// return, which gtest does not support in a constructor.
	void start() {
		t.system.setOverlaySize(640, 400);
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 4));
		// Both corners belong to a box. Box 1 covers rows 60 to 127 over the full width, and box 2
		// stands right on top of it, ending at row 59. The expected answer of "box 2" and the
		// pixel count after "box 1" both follow from these numbers.
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 319, 127),
		           KlermTest::rectangleBox(100, 20, 140, 59)};
		// Triples, with 0xFF closing a box's row: 1, 1, 1 is what "matrix" prints as [1-1=>1].
		// Boxes 1 and 2 lead only to themselves, and box 0 has no entry.
		r.boxMatrix = {0xFF, 0xFF, 1, 1, 1, 0xFF, 2, 2, 2, 0xFF};
		KlermTest::Object door;
		door.number = kDoor;
		door.name = "door";
		// The position and size come back in the columns of the "objects" answer, so a change here
		// needs the same change there.
		door.x = 64;
		door.y = 32;
		door.width = 16;
		door.height = 24;
		door.images = {KlermTest::detailedPicture(16, 24, 4, 9)};
		r.objects = {door};
		r.blocks = roomBlocks;
		KlermTest::Costume costume;
		costume.number = 1;
		KlermTest::Picture cel(8, 8);
		for (byte &p : cel.pixels)
			p = 3;
		costume.cels = {{cel, -4, -8, 0, 0}};
		costume.commands = {0};
		costume.anims = {{1, 0, 1, false}, {3, 0, 1, false}};

		Assembler boot;
		// Later expectations lean on these values: the door's state 1, which a command turns to 0,
		// the name Hero, and the actor at (120, 100), a point in box 1, whose x a command changes
		// to 150.
		boot.loadRoom(1).setState(kDoor, 1).actorCostume(1, 1).actorName(1, "Hero").putActorInRoom(1, 1).putActor(1, 120, 100);
		// The setup stays outside the loop. Were it repeated, it would put back the actor's
		// position and the door's state after a command had changed them.
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		KlermTest::Game game;
		// Also the upper end of the range that "object 77 name" reports, and it has to be above
		// kDoor.
		game.numGlobalObjects = 30;
		game.rooms.push_back(r);
		// The place to go for "room 2", and for room 200 once that number is mapped to resource 2.
		game.rooms.push_back(KlermTest::pictureRoom(2, KlermTest::Picture(320, 128)));
		game.scripts.push_back({1, 1, boot.code()});
		// The boot script does not start this one, so kStarted becomes 1 only when a console
		// command runs it.
		game.scripts.push_back({3, 1, Assembler().move(kStarted, 1).stopObjectCode().code()});
		game.costumes.push_back(costume);
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
		console = e->getDebugger()->console();
	}

	// The wait comes before the act, which gives the step before it, such as a typed command, time
	// to take effect before this one looks at the result.
	GameDriver::Step later(std::function<void()> act) { return t.driver.after(300, std::move(act)); }
};

TEST(KlermConsole, CommandsPrintTheGamesStateAndTheirMistakes) {
	ConsoleGame g;
	g.start();
	struct Case {
		// Owned strings, since one answer is put together at run time from the engine's actor
		// count and a plain pointer into that temporary would dangle.
		std::string command;
		std::string answer;
	};
	// The order matters, as all the commands go to one game: "actors" shows the 150 set by "actor
	// 1 x 150", and "debug" answers differently before and after "debug +scripts". The closing
	// "level -1" undoes "level 2", because the debug level is a global that would outlast this
	// test.
	const std::vector<Case> cases = {
		{"actor", "Syntax: actor <actornum> <command> <parameter>"},
		{"actor 99 x", "Actor 99 is out of range (range: 1 - " + std::to_string(g.e->_numActors) + ")"},
		{"actor 1 x 150", "Actor[1].x = 150"},
		{"actor 1 costume 99", "Costume not changed as 99 exceeds max of 4"},
		{"actor 1 animvar 3 7", "Actor[1].animVar[3] = 7"},
		{"actor 1 condmask 5", "Actor[1]._heCondMask = 0x5"},
		{"actor 1 name", "Name of actor 1: Hero"},
		{"actor 2 name", "Name of actor 2:"},
		{"object 1 name", "Name of object 1: Hero"},
		{"actor 1 jump", "Unknown actor command 'jump'\nUse <ignoreboxes |costume> as command"},
		{"actors", "| 1| 150| 100|"},
		{"box 70", "70 is not a valid box!"},
		{"box 2", "2: [100 x 20] [100 x 59] [140 x 20] [140 x 59], flags=0x00, mask=0, scale=255"},
		{"matrix", "Walk matrix:\n0:\n1: [1-1=>1]\n2: [2-2=>2]"},
		{"objects", "|  20|  64|  32|   16|    24|    1| 0|$00000000|"},
		{"object 20 state", "Unknown object command 'state'\nUse <pickup | state | name> as command"},
		{"object 20 name", "Name of object 20: door"},
		{"object 77 name", "Object 77 is out of range (range: 1 - 30)"},
		{"scripts", "|# | num|offst|sta|typ|fr|rec|fc|cut|"},
		{"script 3", "Syntax: script <scriptnum> <command>"},
		{"script 3 jump", "Unknown script command 'jump'\nUse <kill/stop | run/start> as command"},
		{"importres", "Syntax: importres <restype> <filename> <resnum>"},
		{"importres snd x 1", "Unknown importres type 'snd'"},
		{"importres scr /nonexistent/file 3", "Could not open file /nonexistent/file"},
		{"level -1", "Debugging is now disabled"},
		{"level", "Debugging is not enabled at this time"},
		{"level 2", "Debug level set to level 2"},
		{"debug", "No debug flags are enabled\nAvailable Channels: SCRIPTS, OPCODES,"},
		{"debug +scripts", "Enable SCRIPTS"},
		{"debug", "SCRIPTS - Track script execution"},
		{"debug -Scripts", "Disable SCRIPTS"},
		{"debug ?", "Syntax: Debug +CHANNEL, or Debug -CHANNEL\nAvailable Channels: SCRIPTS,"},
		{"debug ?", "Unknown flag. Type 'Debug ?' for syntax"},
		{"show stack", "Stack tracing on"},
		{"hide sta", "Stack tracing off"},
		{"show", "Syntax: show <parameter>"},
		{"hide what", "Unknown hide parameter 'what'"},
		{"imuse", "Available iMuse commands:\n  panic - Stop all music tracks"},
		{"imuse play 0", "Specify a music resource # from 1-255."},
		{"savegame 1", "Syntax: savegame <slotnum> <name>"},
		{"camera", "Camera: cur (160,"},
		{"level -1", "Debugging is now disabled"},
	};
	std::vector<GameDriver::Step> steps;
	steps.push_back(g.t.driver.afterFrames(3, [&] { g.t.driver.key('d', 'd', Common::KBD_CTRL); }));
	size_t shown = 0;
	// The steps run only in play(), after this loop has ended. Their captured c stays valid
	// because it refers to an element of cases; a loop variable taken by value would be gone by
	// then.
	for (const Case &c : cases) {
		steps.push_back(g.later([&] { g.t.driver.type(c.command + "\r"); }));
		steps.push_back(g.later([&] {
			const std::string text = consoleText(g.console);
			// Each answer is looked for in what came after the last one.
			const size_t at = text.find(c.answer, shown);
			EXPECT_NE(std::string::npos, at) << c.command << "\n" << text.substr(shown);
			// A missing answer leaves the position where it was, so the answers of the following
			// commands can still be found.
			if (at != std::string::npos)
				shown = at + c.answer.size();
			// None of the commands in the table may close the console, or the next one would be
			// typed into the game instead.
			EXPECT_TRUE(g.e->getDebugger()->isAttached()) << c.command;
		}));
	}
	steps.push_back(g.later([&] {
		// What the commands changed.
		EXPECT_EQ(150, g.e->derefActor(1)->_position.x);
		EXPECT_EQ(7, g.e->derefActor(1)->_animVar[3]);
		EXPECT_EQ(-1, gDebugLevel);
		EXPECT_FALSE(g.e->_stackTracing);
		g.t.driver.type("object 20 state 0\r");
	}));
	steps.push_back(g.later([&] {
		// The boot script had set this state to 1, so the 0 comes from the command.
		EXPECT_EQ(0, g.e->getState(ConsoleGame::kDoor));
		g.t.driver.type("box 1\r");
	}));
	steps.push_back(g.later([&] {
		// The box is drawn into the room on the screen at once.
		int boxPixels = 0;
		// Row y of the room is read at screen row 16 + y. Rows 60 to 127 are 68 rows of 320
		// pixels, 21760 in all, and every one must have colour 13, so the box also covers the
		// actor standing in it.
		for (int y = 60; y < 128; y++)
			for (int x = 0; x < 320; x++)
				boxPixels += g.t.system.screenPixel(x, 16 + y) == 13;
		EXPECT_EQ(320 * 68, boxPixels);
		g.t.driver.type("continue\r");
	}));
	steps.push_back(g.later([&] {
		EXPECT_FALSE(g.e->getDebugger()->isAttached());
		g.e->quitGame();
	}));
	// The 42 commands take two waits of 300 each, 25200 together, before the closing steps. That
	// is why the limit is well above the 30000 of the other tests.
	GameDriver::Result r = g.t.driver.play(steps, 120000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermConsole, CommandsThatChangeTheGameCloseTheConsole) {
	struct Case {
		const char *command;
		std::function<bool(Klerm::KlermEngine *)> done;
	};
	const Case cases[] = {
		{"room 2", [](Klerm::KlermEngine *e) { return e->_currentRoom == 2; }},
		{"script 3 start", [](Klerm::KlermEngine *e) { return e->_klermVars[ConsoleGame::kStarted] == 1; }},
		{"scr 3 run", [](Klerm::KlermEngine *e) { return e->_klermVars[ConsoleGame::kStarted] == 1; }},
		{"object 20 pickup", [](Klerm::KlermEngine *e) {
			 return e->whereIsObject(ConsoleGame::kDoor) == Klerm::WIO_INVENTORY && e->getState(ConsoleGame::kDoor) == 1;
		 }},
	};
	for (const Case &c : cases) {
		// Each command gets a new game. In a shared one, the 1 that "script 3 start" leaves in
		// kStarted would let "scr 3 run" pass without doing anything.
		ConsoleGame g;
		g.start();
		// Of these commands only the object one is expected to leave the console open.
		const bool closes = std::string(c.command).find("object") == std::string::npos;
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.afterFrames(3, [&] { g.t.driver.key('d', 'd', Common::KBD_CTRL); }),
			g.later([&] { g.t.driver.type(std::string(c.command) + "\r"); }),
			g.later([&] {
				const bool open = g_gui.topDialog() == (GUI::Dialog *)g.console;
				EXPECT_EQ(!closes, open) << c.command;
				// Typed only while the console is open; after the other commands the letters would
				// reach the game as key presses.
				if (!closes)
					g.t.driver.type("continue\r");
			}),
			g.t.driver.when([&] { return c.done(g.e); }, [&] { g.e->quitGame(); }).within(3000),
		}, 30000);
		EXPECT_TRUE(r.ok()) << c.command << ": " << r.failure;
	}
}

// The console takes the numbers the scripts use: script numbers from the
// global scripts' count on are the room's local scripts, and room numbers
// above 127 of the games before version 7 name rooms through the
// room-number map.
TEST(KlermConsole, TheConsoleTakesLocalScriptAndMappedRoomNumbers) {
	const int kLocalScript = 200;
	struct Case {
		const char *command;
		std::function<bool(Klerm::KlermEngine *)> done;
	};
	const Case cases[] = {
		{"script 200 run", [](Klerm::KlermEngine *e) { return e->_klermVars[ConsoleGame::kStarted] == 2; }},
		{"room 200", [](Klerm::KlermEngine *e) { return e->_currentRoom == 200 && e->_roomResource == 2; }},
	};
	for (const Case &c : cases) {
		ConsoleGame g;
		// The block's data starts with the script's number, and its code follows.
		std::vector<byte> lscr = {(byte)kLocalScript};
		// Writes 2, not the 1 of global script 3, so the check cannot be met by the wrong script.
		const std::vector<byte> code = Assembler().move(ConsoleGame::kStarted, 2).stopObjectCode().code();
		lscr.insert(lscr.end(), code.begin(), code.end());
		g.roomBlocks = {KlermTest::block("LSCR", lscr)};
		g.start();
		// Makes sure 200 is the first number past the global scripts. With a larger count it would
		// name a global script and the case would test something else.
		ASSERT_EQ(kLocalScript, g.e->_numGlobalScripts);
		// The map is indexed by the low seven bits: 200 & 0x7F is 72, so entry 72 leads to
		// resource 2 while the current room is still called 200. This has to follow start(), which
		// creates the engine.
		g.e->_resourceMapper[200 & 0x7F] = 2;
		// Kept outside the steps so that the failure message after play() can show what the
		// console said.
		std::string text;
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.afterFrames(3, [&] { g.t.driver.key('d', 'd', Common::KBD_CTRL); }),
			g.later([&] { g.t.driver.type(std::string(c.command) + "\r"); }),
			g.later([&] {
				// A command that went nowhere leaves the console open.
				text = consoleText(g.console);
				if (g_gui.topDialog() == (GUI::Dialog *)g.console)
					g.t.driver.type("continue\r");
			}),
			g.t.driver.when([&] { return c.done(g.e); }, [&] { g.e->quitGame(); }).within(3000),
		}, 30000);
		EXPECT_TRUE(r.ok()) << c.command << ": " << r.failure << "\n" << text;
	}
}

// The console's commands as the console calls them.
struct ConsoleCommands : Klerm::KlermDebugger {
	// A further debugger on the same engine, through which a test calls a command directly. The
	// using-declaration below makes that command public here.
	explicit ConsoleCommands(Klerm::KlermEngine *e) : Klerm::KlermDebugger(e) {}
	using Klerm::KlermDebugger::Cmd_ImportRes;
};

// A script number past the game's table stops the game as creating the
// resource does, as any fatal error of the services the console calls.
TEST(KlermConsoleDeathTest, ImportingAScriptPastTheTableStopsAsCreatingItDoes) {
	ConsoleGame g;
	g.start();
	TempDir dir;
	// The file has to exist: with a missing one the command answers "Could not open file" and
	// never gets as far as creating the resource.
	const std::string path = dir.writeFile("script.bin", KlermTest::block("SCRP", {0xA0}));
	ConsoleCommands commands(g.e);
	// As with main(), the first entry is the command's own name, and the count of 4 passed below
	// includes it.
	const char *argv[] = {"importres", "scr", path.c_str(), "999"};
	// gtest runs the statement in a child process, so the fatal error ends only that process, and
	// the text is matched against its error output.
	EXPECT_DEATH(commands.Cmd_ImportRes(4, argv), "Illegal Glob type");
}

TEST(KlermConsole, TheConsoleTheVolumeKeysAndTheQuitQuestionInOneGame) {
	ConsoleGame g;
	g.start();
	Common::ConfigManager::instance().set("music_volume", 192);
	Common::ConfigManager::instance().set("confirm_exit", true);
	int frames = 0;
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.afterFrames(3, [&] { g.t.driver.key('d', 'd', Common::KBD_CTRL); }),
		g.later([&] { g.t.driver.type("room\r"); }),
		g.later([&] {
			EXPECT_NE(std::string::npos, consoleText(g.console).find("Current room: 1 [1] - use 'room <roomnum>' to switch"));
			g.t.driver.type("continue\r");
		}),
		g.later([&] { g.t.driver.key(']', ']'); }),
		g.later([&] {
			// The volume shows over the game for a while, then goes by itself.
			EXPECT_NE(nullptr, dynamic_cast<Klerm::ValueDisplayDialog *>(g_gui.topDialog()));
		}),
		g.t.driver.after(1700, [&] {
			// The display closes 1.5 seconds after its last step, and this wait of 1700 is longer.
			EXPECT_EQ(nullptr, g_gui.topDialog());
			// One press of the key raised the volume by 16, from 192 to 208.
			EXPECT_EQ(208, Common::ConfigManager::instance().getInt("music_volume"));
			g.t.driver.quit();
		}),
		g.later([&] {
			// With confirm_exit set, a request to quit first brings up the question.
			EXPECT_NE(nullptr, dynamic_cast<Klerm::ConfirmDialog *>(g_gui.topDialog()));
			g.t.driver.key('n', 'n');
		}),
		g.later([&] {
			EXPECT_FALSE(g.e->_quitFlag);
			frames = g.e->_klermVars[kFrames];
		}),
		g.later([&] {
			// After a "no" the game must really go on, not just stay open, so the counter has to
			// have grown since the step before.
			EXPECT_GT(g.e->_klermVars[kFrames], frames);
			g.t.driver.quit();
		}),
		g.later([&] { g.t.driver.key('y', 'y'); }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(g.e->_quitFlag);
}

TEST(KlermConsole, ChannelMessagesPrintWhenTheirChannelIsOn) {
	struct Case {
		const char *what;
		const char *enable;
		int level;
		uint32 mask;
		bool printed;
	};
	// With no channel switched on, the level alone decides, and the two middle rows mark the
	// border: 9 prints and 8 does not.
	const Case cases[] = {
		{"its channel on", "SCRIPTS", -1, 0x4, true},
		{"another channel on", "ACTORS", -1, 0x4, false},
		{"no channel, level 9", nullptr, 9, 0x4, true},
		{"no channel, level 8", nullptr, 8, 0x4, false},
		{"the general channel at level 9", nullptr, 9, 0x1, true},
	};
	for (const Case &c : cases) {
		KlermTarget t;
		t.write(KlermTarget::bootGame(Assembler().breakHere()));
		ASSERT_TRUE(t.start()) << t.lastError();
		if (c.enable)
			Common::enableEngineDebugLevel(c.enable);
		// The level is a global shared by all tests, so it is saved here and put back below.
		const int level = gDebugLevel;
		gDebugLevel = c.level;
		// No ASSERT may stand between here and the end of the capture: its early return would
		// leave the output captured and the level changed.
		testing::internal::CaptureStdout();
		Klerm::debugChannelMessage(c.mask, "Loading room %d", 7);
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		EXPECT_EQ(c.printed, out.find("Loading room 7") != std::string::npos) << c.what;
	}
	// A room change tells of itself on the general channel, so at level 9.
	KlermTarget t;
	t.write(KlermTarget::bootGame(Assembler().breakHere()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const int level = gDebugLevel;
	// No channel is switched on for this part, so the level has to let the message through.
	gDebugLevel = 9;
	testing::internal::CaptureStdout();
	e->startScene(0, 0, 0);
	const std::string out = testing::internal::GetCapturedStdout();
	gDebugLevel = level;
	EXPECT_NE(std::string::npos, out.find("Loading room 0"));
}

} // End of anonymous namespace
