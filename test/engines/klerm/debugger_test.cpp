// The engine's console through the plugin on the headless system: Ctrl+D
// opens it over the game, "room" answers with the current room, and the
// game goes on after "continue".

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "gui/console.h"
#include "engines/klerm/debugger.h"
#include "test/engines/klerm/klerm_target.h"

#include <string>

namespace {

using KlermTest::Assembler;

const int kFrames = 100;

std::string consoleText(GUI::ConsoleDialog *c) {
	std::string out;
	for (int l = 0; l <= c->currentLine(); ++l) {
		std::string text = c->bufferLine(l).c_str();
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		out += text + "\n";
	}
	return out;
}

TEST(KlermConsole, CtrlDOpensTheConsoleAndRoomAnswers) {
	KlermTarget t;
	t.system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	Assembler boot;
	boot.loadRoom(1);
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

} // End of anonymous namespace
