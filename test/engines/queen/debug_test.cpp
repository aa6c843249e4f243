/*
 * Types command lines into the engine's debug console and checks the reply text, whether the
 * console stays open, and what the command changed in the game. The fixture starts a new engine
 * for each test and makes room 1 current. The lines go through run(), and state left by one line
 * is still there for the next line of the same test.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "gui/console.h"
#include "engines/queen/debug.h"
#include "engines/queen/graphics.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/fixture.h"
#include "test/support/console_reply.h"

#include <memory>
#include <string>

using namespace QueenFixture;

namespace {

class QueenDebuggerTest : public QueenTestBase {
protected:
	void SetUp() override {
		QueenTestBase::SetUp();
		// The console lays itself out on the overlay.
		_system.setOverlaySize(320, 200);
		// Set before startEngine(), so the engine and its console come up with this theme already
		// chosen.
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		_engine.reset(startEngine());
		// The cast is unchecked; the assertion below only catches a null pointer. The debugger
		// comes from the engine, so the pointer is good only as long as _engine is.
		_debugger = static_cast<Queen::Debugger *>(_engine->getDebugger());
		ASSERT_NE(nullptr, _debugger);
		_debugger->console();
		_engine->logic()->currentRoom(1);
	}

	// Runs a line; the text it printed, lines joined by "\n".
	std::string run(const char *line, bool *staysOpen = nullptr) { return consoleReply(_debugger, line, staysOpen); }

	std::unique_ptr<Queen::QueenEngine> _engine;
	Queen::Debugger *_debugger = nullptr;
};

// The cases share one engine and their order matters: the second "areas" undoes the first, and "gs
// 7" reads back the 42 stored by the line before it.
TEST_F(QueenDebuggerTest, RepliesOfTheCommands) {
	struct Case {
		const char *line;
		const char *reply;
		bool staysOpen;
	} const cases[] = {
		{ "areas", "Room areas display on\n", true },
		{ "areas", "Room areas display off\n", true },
		{ "bob 3", "Usage: bob bobnum command parameter\n", true },
		{ "bob 70 x 5", "Bob 70 is out of range (range: 0 - 64)\n", true },
		{ "bob -1 x 5", "Bob -1 is out of range (range: 0 - 64)\n", true },
		{ "bob 3 x 120", "bob[3].x = 120\n", true },
		{ "bob 3 y 33", "bob[3].y = 33\n", true },
		{ "bob 3 frame", "bob[3].frameNum = 0\n", true },
		{ "bob 3 speed 4", "bob[3].speed = 4\n", true },
		{ "bob 3 spin 4", "Unknown bob command 'spin'\n", true },
		{ "gs", "Usage: gs slotnum value\n", true },
		{ "gs 7 42", "GAMESTATE[7] was 0 now 42\n", true },
		{ "gs 7", "GAMESTATE[7] is 42\n", true },
		{ "song", "Usage: song songnum\n", true },
		{ "song 5", "Playing song 5\n", true },
		{ "asm", "Usage: asm smnum\n", true },
		{ "items", "Enabled all inventory items\n", true },
		{ "info", "Version: PEM10\nAudio compression: 0\n", true },
		{ "room", "Current room: 1 (ROOM1), use 'room <roomnum>' to switch\n", true },
		{ "room 0", "Room 0 is out of range (range: 1 - 2)\n", true },
		{ "room 9", "Room 9 is out of range (range: 1 - 2)\n", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		// Starts as false while the table expects true, so a run that never sets the flag fails.
		bool open = false;
		EXPECT_EQ(c.reply, run(c.line, &open));
		EXPECT_EQ(c.staysOpen, open);
	}
}

TEST_F(QueenDebuggerTest, CommandsChangeTheGame) {
	Queen::Bob *bob = _engine->graphics()->bob(3);
	// A value other than 0, so that the reset done by "frame" without a parameter shows.
	bob->frameNum = 9;
	const bool wasActive = bob->active;
	run("bob 3 frame");
	EXPECT_EQ(0, bob->frameNum);
	run("bob 3 toggle");
	EXPECT_NE(wasActive, bob->active);

	run("areas");
	EXPECT_EQ(1, _debugger->flags() & 1);
	run("areas");
	EXPECT_EQ(0, _debugger->flags() & 1);

	run("gs 12 -3");
	EXPECT_EQ(-3, _engine->logic()->gameState(12));

	// A negative name stands for an item not carried; "items" has to turn -1 back into 1.
	_engine->logic()->itemData(1)->name = -1;
	run("items");
	EXPECT_EQ(1, _engine->logic()->itemData(1)->name);
}

TEST_F(QueenDebuggerTest, RoomChangeClosesTheConsole) {
	// A position away from 0,0, so that the zeros checked below can only come from the room
	// change.
	_engine->logic()->joePos(50, 60);
	bool open = true;
	run("room 2", &open);
	EXPECT_FALSE(open);
	EXPECT_EQ(2, _engine->logic()->newRoom());
	EXPECT_EQ(_engine->logic()->roomData(2) + 1, _engine->logic()->entryObj());
	EXPECT_EQ(0, _engine->logic()->joeX());
	EXPECT_EQ(0, _engine->logic()->joeY());
}

TEST_F(QueenDebuggerTest, AsmRunsTheSpecialMoveAndCloses) {
	// Special move 19 of the game marks game-state slot 167.
	_engine->logic()->startGame();
	// The slot has to be 0 beforehand, or the 1 below would prove nothing about the command.
	ASSERT_EQ(0, _engine->logic()->gameState(167));
	bool open = true;
	run("asm 19", &open);
	EXPECT_FALSE(open);
	EXPECT_EQ(1, _engine->logic()->gameState(167));
}

TEST_F(QueenDebuggerTest, BobTableListsTheActiveBobs) {
	// Starting the engine may leave bobs active, and each would add a row to the exact table
	// expected below.
	for (int i = 0; i < Queen::MAX_BOBS_NUMBER; ++i)
		_engine->graphics()->bob(i)->active = false;
	Queen::Bob *bob = _engine->graphics()->bob(5);
	bob->active = true;
	bob->x = 12;
	bob->y = 34;
	bob->scale = 100;
	bob->frameNum = 7;
	bob->xflip = true;
	bob->animating = false;
	bob->moving = true;
	bob->endx = 8;
	bob->endy = 140;
	// The three flags print as digits: xflip 1, animating 0, moving 1. The numbers are
	// right-aligned in their columns.
	EXPECT_EQ("+--------------------------------+\n"
		"|# |  x|  y|f|scl|frm|a|m| ex| ey|\n"
		"+--+---+---+-+---+---+-+-+---+---+\n"
		"| 5| 12| 34|1|100|  7|0|1|  8|140|\n"
		"+--------------------------------+\n",
		run("bobs"));
}

} // namespace
