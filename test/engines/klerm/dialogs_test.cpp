// The engine's small dialogs over a started game: the message texts from the
// game's strings, where the message box stands, how the message, pause,
// question and value dialogs answer keys and clicks, and the key help.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/help.h"
#include "gui/newgui.h"
#include "gui/theme.h"
#include "gui/widget.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

// A game whose boot script keeps string 4 (the pause message) with codes
// the dialogs leave out: a "@" and a variable's value, whose number has a
// zero byte.
struct DialogGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	// With code for the boot script after the room is loaded, the game is
	// left for the driver to play; without, its boot script has run.
	explicit DialogGame(const std::function<void(Assembler &)> &afterLoad = nullptr) {
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		Assembler boot;
		std::vector<byte> loadString = {0x27, 1, 4};
		for (char c : std::string("Game @Paused"))
			loadString.push_back((byte)c);
		loadString.insert(loadString.end(), {0xFF, 0x04, 0x10, 0x00, '!', 0});
		boot.raw(loadString).loadRoom(1);
		if (afterLoad)
			afterLoad(boot);
		size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::Picture(320, 128)));
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
		e = t.start();
		if (e && !afterLoad)
			e->runBootscript();
		if (e)
			t.driver.setQuitAction([this] { e->quitGame(); });
	}

	// The dialog run with these events waiting for it.
	int run(GUI::Dialog &d, const std::vector<Common::Event> &events) {
		for (const Common::Event &ev : events) {
			t.system.pushEvent(ev);
			// A key held down would repeat.
			if (ev.type == Common::kEventKeyDown)
				t.system.pushEvent(TestSystem::keyUp(ev.kbd.keycode, ev.kbd.ascii));
		}
		return e->runDialog(d);
	}
};

Common::Event key(uint16 ascii) {
	return TestSystem::keyDown(ascii, ascii);
}

Common::Event click() {
	return TestSystem::mouseEvent(Common::kEventLeftButtonDown, 5, 5);
}

TEST(KlermDialogs, MessagesComeFromTheGamesStringsWithoutTheirCodes) {
	DialogGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::KlermDialog d(g.e, "klermDummyDialog");
	struct Case {
		int message;
		const char *text;
	};
	const Case cases[] = {
		{4, "Game Paused!"},
		// The game has no string 6: the English text.
		{6, "Are you sure you want to quit?  (Y/N)"},
		{21, "Game title"},
		{0, ""},
		{22, ""},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.text, d.messageText(c.message).c_str()) << c.message;
}

TEST(KlermDialogs, EachVersionTakesItsMessagesFromItsOwnPlace) {
	struct Case {
		const char *gameid, *file;
		int message;
		const char *text;
	};
	const Case cases[] = {
		// Version 8 keeps the texts in the program, each under its
		// translation tag, which the dialog never shows; message 13 has none.
		{"comi", "comi.la0", 4, "Game Paused.  Press SPACE to Continue."},
		{"comi", "comi.la0", 1, "Please insert disk %d. Press ENTER"},
		{"comi", "comi.la0", 13, "Insert save/load game disk"},
		// Version 6 keeps them in string variables the game has not set yet.
		{"tentacle", "tentacle.000", 5, "Are you sure you want to restart?  (Y/N)"},
		// The oldest games have only the English texts.
		{"maniac", "00.LFL", 6, "Are you sure you want to quit?  (Y/N)"},
	};
	for (const Case &c : cases) {
		KlermTarget t(c.gameid);
		t.dir.writeFile(c.file, std::vector<byte>{0xCE, 0xF5, 0, 0, 0, 0});
		ASSERT_EQ(kPluginNoError, t.createOnly()) << c.gameid;
		Klerm::KlermEngine *e = t.engine();
		Klerm::KlermDialog d(e, "klermDummyDialog");
		EXPECT_STREQ(c.text, d.messageText(c.message).c_str()) << c.gameid << " " << c.message;
	}
}

// The HE games keep a message's text in the string their variable names:
// from HE 80 the variable holds the array's number with a tag.
TEST(KlermDialogs, AnHEGameTakesItsMessageFromTheStringItsVariableNames) {
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	// Message 4, the pause message, is string variable 93 of version 6.
	const int kPauseVariable = 93;
	const byte kOpArrayOps = 0xA4, kArrayString = 7;
	struct Case {
		const char *gameid;
		const char *string;
		const char *text;
	};
	const Case cases[] = {
		{"airport", "Paused @now", "Paused now"},
		{"freddi2", "Paused @now", "Paused now"},
		// A tag this version does not look up stays in the text.
		{"freddi2", "/TAG/Paused", "/TAG/Paused"},
		{"freddi2", "", "Game Paused.  Press SPACE to Continue."},
	};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		KlermTest::StackAssembler s;
		s.pushString(c.string).push(-1).byte_(kOpArrayOps).byte_(kArrayString).word(kPauseVariable);
		s.breakHere();
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << c.gameid << ": " << g.t.lastError();
		Klerm::KlermDialog d(g.e, "klermDummyDialog");
		EXPECT_STREQ(c.text, d.messageText(4).c_str()) << c.gameid << " " << c.string;
	}
}

TEST(KlermDialogs, AMessageBoxFitsItsTextInTheMiddleOfTheScreen) {
	DialogGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	// A layout pass first: the GUI takes this game's screen (and the font
	// of its size) then, whatever game a test before left it on.
	Klerm::InfoDialog(g.e, "").relayout();
	GUI::Theme *theme = g_gui.theme();
	struct Case {
		std::string text;
		int width;
	};
	const std::string wide(200, 'W');
	const Case cases[] = {
		{"", 16},
		{"Hello", theme->getStringWidth("Hello") + 16},
		// Wider than the screen: the box is as wide as its text and stands
		// off both edges alike.
		{wide, theme->getStringWidth(wide.c_str()) + 16},
	};
	for (const Case &c : cases) {
		Klerm::InfoDialog d(g.e, c.text.c_str());
		d.relayout();
		EXPECT_EQ(c.width, d._w) << c.text;
		EXPECT_EQ(theme->getFontHeight() + 8, d._h) << c.text;
		EXPECT_EQ((320 - c.width) / 2, d._x) << c.text;
		EXPECT_EQ((200 - d._h) / 2, d._y) << c.text;
	}
	// Drawn off the screen's edges, it is clipped there.
	Klerm::InfoDialog d(g.e, wide.c_str());
	EXPECT_EQ('a', g.run(d, {key('a')}));
	EXPECT_LT(d._x, 0);
}

TEST(KlermDialogs, MessageDialogsAnswerKeysAndClicks) {
	enum Kind { kInfo, kPause, kConfirm };
	struct Case {
		const char *what;
		Kind kind;
		std::vector<Common::Event> events;
		int result;
	};
	const Case cases[] = {
		{"a message closes on a key, with the key", kInfo, {key('a')}, 'a'},
		{"a message closes on a click", kInfo, {click()}, 0},
		{"pause: space goes on", kPause, {key(' ')}, 0},
		{"pause: other keys are ignored, Escape closes", kPause, {key('x'), key(27)}, -1},
		{"pause: a click goes on", kPause, {click()}, 0},
		{"question: Y", kConfirm, {key('Y')}, 1},
		{"question: n", kConfirm, {key('n')}, 0},
		{"question: Escape", kConfirm, {key(27)}, -1},
		{"question: other keys wait for the answer", kConfirm, {key('q'), key('y')}, 1},
		{"question: a click is a no", kConfirm, {click()}, 0},
	};
	for (const Case &c : cases) {
		DialogGame g;
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::InfoDialog info(g.e, "text");
		Klerm::PauseDialog pause(g.e, Klerm::kMessagePaused);
		Klerm::ConfirmDialog confirm(g.e, Klerm::kMessageQuit);
		GUI::Dialog *d = c.kind == kInfo ? (GUI::Dialog *)&info : c.kind == kPause ? (GUI::Dialog *)&pause : &confirm;
		EXPECT_EQ(c.result, g.run(*d, c.events)) << c.what;
	}
}

TEST(KlermDialogs, TheValueDisplayStepsWithItsKeysAndClosesAfterAWhile) {
	struct Case {
		const char *what;
		int start;
		std::vector<Common::Event> events;
		int result;
	};
	const Case cases[] = {
		{"up", 3, {key(']'), key('x')}, 4},
		{"down", 3, {key('['), key('['), key('x')}, 1},
		{"five times up at the top stays there", 16, {key(']'), key(']'), key(']'), key(']'), key(']'), key('x')}, 16},
		{"down at the bottom stays there", 0, {key('['), key('x')}, 0},
		{"a click closes it", 5, {click()}, 5},
		{"by itself", 7, {}, 7},
	};
	for (const Case &c : cases) {
		DialogGame g;
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::ValueDisplayDialog d("Music volume: ", 0, 16, c.start, ']', '[');
		const uint32 start = g.t.system.getMillis();
		EXPECT_EQ(c.result, g.run(d, c.events)) << c.what;
		const uint32 open = g.t.system.getMillis() - start;
		if (c.events.empty())
			EXPECT_GE(open, 1500u) << c.what;
		else
			EXPECT_LT(open, 1500u) << c.what;
	}
}

TEST(KlermDialogs, EachStepOfTheValueDisplayKeepsItOpenLonger) {
	DialogGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::ValueDisplayDialog d("Subtitle speed: ", 0, 9, 4, '+', '-');
	const uint32 start = g.t.system.getMillis();
	// A step after a second opens another 1.5 seconds.
	g.t.system.setDelayHook([&, stepped = false](uint32) mutable {
		if (!stepped && g.t.system.getMillis() - start >= 1000) {
			g.t.system.pushEvent(key('+'));
			g.t.system.pushEvent(TestSystem::keyUp('+', '+'));
			stepped = true;
		}
	});
	EXPECT_EQ(5, g.e->runDialog(d));
	g.t.system.setDelayHook(nullptr);
	EXPECT_GE(g.t.system.getMillis() - start, 2500u);
}

TEST(KlermDialogs, TheValueDisplaysBarFillsWithTheValue) {
	struct Case {
		int value;
		// Of the bar's 50 pixels the 46 inside its frame can fill.
		int filled;
	};
	// The full bar first: its colour is the fill colour of the others.
	const Case cases[] = {{9, 46}, {0, 0}, {4, 4 * 50 / 9}};
	DialogGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	OverlayColor fill = 0;
	for (const Case &c : cases) {
		Klerm::ValueDisplayDialog d("Subtitle speed: ", 0, 9, c.value, '+', '-');
		int pixels = -1;
		g.t.system.setDelayHook([&](uint32) {
			if (pixels >= 0)
				return;
			// The bar's middle row, inside its frame.
			const int left = d._x + d._w - 4 - 50 + 2, y = d._y + d._h / 2;
			if (c.value == 9)
				fill = g.t.system.overlayPixel(left, y);
			pixels = 0;
			for (int x = left; x < left + 46; x++)
				pixels += g.t.system.overlayPixel(x, y) == fill;
			g.t.system.pushEvent(key('x'));
			g.t.system.pushEvent(TestSystem::keyUp('x', 'x'));
		});
		EXPECT_EQ(c.value, g.e->runDialog(d));
		EXPECT_EQ(c.filled, pixels) << c.value;
	}
	g.t.system.setDelayHook(nullptr);
}

TEST(KlermDialogs, AValueDisplayIsAsWideAsItsLabelAndBar) {
	DialogGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::InfoDialog(g.e, "").relayout();
	GUI::Theme *theme = g_gui.theme();
	// The second label is wider than the screen: the display is still as
	// wide as label and bar, and draws clipped at the screen's edges.
	for (const std::string &label : {std::string("Music volume: "), std::string(60, 'W')}) {
		Klerm::ValueDisplayDialog d(label.c_str(), 0, 16, 8, ']', '[');
		d.relayout();
		const int width = theme->getStringWidth(label.c_str()) + 16 + 50;
		EXPECT_EQ(width, d._w) << label;
		EXPECT_EQ((320 - width) / 2, d._x) << label;
		EXPECT_EQ(8, g.run(d, {key('x')})) << label;
	}
}

TEST(KlermDialogs, AValueOutsideItsRangeIsFatal) {
	DialogGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EXIT(Klerm::ValueDisplayDialog("Music volume: ", 0, 16, 17, ']', '['), testing::ExitedWithCode(1),
	            "_min <= _value && _value <= _max");
}

TEST(KlermDialogs, AScriptsMessageWaitsForAKeyAndHandsItToTheScript) {
	const int kVarKeypress = 0, kAfter = 120;
	DialogGame g([](Assembler &a) { a.print(252, "Insert the next disk").move(kAfter, 1); });
	ASSERT_TRUE(g.e) << g.t.lastError();
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.after(300, [&] {
			// The script waits in the message.
			EXPECT_NE(nullptr, dynamic_cast<Klerm::InfoDialog *>(g_gui.topDialog()));
			EXPECT_EQ(0, g.e->_klermVars[kAfter]);
			g.t.driver.key('k', 'k');
		}),
		g.t.driver.after(300, [&] {
			EXPECT_EQ(nullptr, g_gui.topDialog());
			EXPECT_EQ('k', g.e->_klermVars[kVarKeypress]);
			EXPECT_EQ(1, g.e->_klermVars[kAfter]);
			g.e->quitGame();
		}),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermDialogs, TheScriptsPauseTheGameUntilSpace) {
	const int kAfter = 121;
	DialogGame g([](Assembler &a) { a.raw({0x98, 2}).move(kAfter, 1); });
	ASSERT_TRUE(g.e) << g.t.lastError();
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.after(300, [&] {
			EXPECT_NE(nullptr, dynamic_cast<Klerm::PauseDialog *>(g_gui.topDialog()));
			g.t.driver.key('x', 'x');
		}),
		g.t.driver.after(300, [&] {
			// Other keys leave the game paused.
			EXPECT_EQ(0, g.e->_klermVars[kAfter]);
			g.t.driver.key(' ', ' ');
		}),
		g.t.driver.after(300, [&] {
			EXPECT_EQ(nullptr, g_gui.topDialog());
			EXPECT_EQ(1, g.e->_klermVars[kAfter]);
			g.e->quitGame();
		}),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermDialogs, AMissingDiskFileIsReportedBeforeTheGameEnds) {
	KlermTarget t;
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	KlermTest::Game game = KlermTarget::bootGame(Assembler().loadRoom(1));
	std::vector<byte> index = KlermTest::indexFile(game);
	KlermTest::scramble(index);
	t.dir.writeFile("monkey2.000", index);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	// The player reads the report and presses a key; then the game ends.
	t.system.setDelayHook([&](uint32) {
		if (dynamic_cast<Klerm::InfoDialog *>(g_gui.topDialog())) {
			fprintf(stderr, "a message is shown\n");
			t.system.pushEvent(key('k'));
		}
	});
	EXPECT_EXIT(e->runBootscript(), testing::ExitedWithCode(1), "a message is shown.*Cannot find file: 'monkey2.001'");
	t.system.setDelayHook(nullptr);
}

TEST(KlermHelp, PreviousAndNextStopAtTheFirstAndLastPage) {
	KlermTarget t("fbear");
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	t.dir.writeFile("fbear.he0", std::vector<byte>{1, 2, 3, 4});
	ASSERT_EQ(kPluginNoError, t.createOnly());
	Klerm::HelpDialog help(t.engine());
	help.relayout();
	GUI::Widget *previous = help.findWidgetByName("klermhelp_prev");
	GUI::Widget *next = help.findWidgetByName("klermhelp_next");
	ASSERT_TRUE(previous && next);
	EXPECT_EQ(1, help.page());
	EXPECT_FALSE(previous->isEnabled());
	EXPECT_TRUE(next->isEnabled());
	// An HE game has two pages.
	help.handleCommand(nullptr, Klerm::kNextPageCmd, 0);
	EXPECT_EQ(2, help.page());
	EXPECT_TRUE(previous->isEnabled());
	EXPECT_FALSE(next->isEnabled());
	help.handleCommand(nullptr, Klerm::kPreviousPageCmd, 0);
	EXPECT_EQ(1, help.page());
	EXPECT_FALSE(previous->isEnabled());
	EXPECT_TRUE(next->isEnabled());
}

TEST(KlermHelp, EachGameHasItsPagesOfKeys) {
	struct Case {
		const char *what;
		int id, version, platform, page;
		const char *title;
		int rows;
		const char *lastKey, *lastDescription;
	};
	const Case cases[] = {
		{"version 5: the key to skip a line", Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 1,
		 "Common keyboard commands:", 12, "Tab", "Simulate right mouse button"},
		{"version 4: no such key", Klerm::GID_MONKEY_VGA, 4, Common::kPlatformPC, 1, "Common keyboard commands:", 11,
		 "Tab", "Simulate right mouse button"},
		{"special keys", Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 2, "Special keyboard commands:", 15, "",
		 "  or incorrect game behaviour."},
		{"the game's verbs", Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 3, "Main game controls:", 9, "y",
		 "pull (Yank)"},
		{"SegaCD verbs end with the dialogue keys", Klerm::GID_MONKEY_CD, 5, Common::kPlatformSegaCD, 3,
		 "Main game controls:", 11, "KeyDown", "Highlight next dialogue"},
		{"maniac on the NES", Klerm::GID_MANIAC, 2, Common::kPlatformNES, 3, "Main game controls:", 12, "v",
		 "Turn off"},
		{"maniac's kids", Klerm::GID_MANIAC, 2, Common::kPlatformNES, 4, "Other game controls:", 12, "F3", "Third kid"},
		{"zak from version 3", Klerm::GID_ZAK, 3, Common::kPlatformFMTowns, 4, "Other game controls:", 15, "F4",
		 "Leslie"},
		{"indy3's inventory page", Klerm::GID_INDY3, 3, Common::kPlatformPC, 4, "Other game controls:", 9, "l",
		 "Scroll list down"},
		{"indy3's biplane", Klerm::GID_INDY3, 3, Common::kPlatformPC, 6, "Biplane controls (numpad):", 9, "3",
		 "Fly to lower right"},
		{"an HE game has no verbs page", Klerm::GID_HEGAME, 6, Common::kPlatformWindows, 3, "Main game controls:", 0,
		 "", ""},
		{"a page a game lacks keeps the title", Klerm::GID_MONKEY2, 5, Common::kPlatformPC, 5, "(kept)", 0, "", ""},
	};
	for (const Case &c : cases) {
		Common::String title = "(kept)";
		Common::String keys[Klerm::kHelpLinesPerPage], descriptions[Klerm::kHelpLinesPerPage];
		for (int i = 0; i < Klerm::kHelpLinesPerPage; i++)
			keys[i] = descriptions[i] = "old";
		Klerm::helpPageText(c.id, c.version, c.platform, c.page, title, keys, descriptions);
		EXPECT_STREQ(c.title, title.c_str()) << c.what;
		int rows = 0;
		for (int i = 0; i < Klerm::kHelpLinesPerPage; i++)
			if (!keys[i].empty() || !descriptions[i].empty())
				rows = i + 1;
		EXPECT_EQ(c.rows, rows) << c.what;
		if (c.rows) {
			EXPECT_STREQ(c.lastKey, keys[c.rows - 1].c_str()) << c.what;
			EXPECT_STREQ(c.lastDescription, descriptions[c.rows - 1].c_str()) << c.what;
		}
	}
	struct Count {
		int id, pages;
	};
	const Count counts[] = {{Klerm::GID_INDY3, 6}, {Klerm::GID_MANIAC, 4}, {Klerm::GID_ZAK, 4}, {Klerm::GID_PASS, 2},
	                        {Klerm::GID_HEGAME, 2}, {Klerm::GID_CUP, 2},    {Klerm::GID_MONKEY2, 3}, {Klerm::GID_CMI, 3}};
	for (const Count &c : counts)
		EXPECT_EQ(c.pages, Klerm::helpPageCount(c.id)) << c.id;
}

} // End of anonymous namespace
