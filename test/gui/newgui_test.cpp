#include "gui/widget.h"
#include "graphics/cursorman.h"
#include "test/gui/gui_fixture.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

using namespace GUI;
using namespace gui_test;

namespace {

class NewGuiTest : public GuiTest {};

// The GUI manager is made once per process: the test of the theme it
// starts with runs this executable again, and the child makes it before
// anything else does and writes the style it got.
const char kStartThemeChild[] = "ZZ_NEWGUI_START_THEME_CHILD";

class StartThemeChild : public ::testing::Environment {
public:
	void SetUp() override {
		const char *value = getenv(kStartThemeChild);
		if (!value || !*value)
			return;
		// themepath|gui_theme|result file
		const std::string run(value);
		const size_t first = run.find('|'), second = run.find('|', first + 1);
		system().makeCurrent();
		system().setOverlaySize(320, 200);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("themepath", run.substr(0, first).c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("gui_theme", run.substr(first + 1, second - first - 1).c_str(), Common::ConfigManager::kTransientDomain);
		std::ofstream out(run.substr(second + 1));
		out << g_gui.theme()->getStylefileName().c_str();
		out.close();
		_exit(0);
	}
};
::testing::Environment *const s_startThemeChild = ::testing::AddGlobalTestEnvironment(new StartThemeChild);

std::string startThemeFor(const std::string &themePath, const std::string &setting, const std::string &resultFile) {
	char self[4096];
	const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	const std::string command = std::string("env ") + kStartThemeChild + "='" + themePath + "|" + setting + "|" +
	                            resultFile + "' LSAN_OPTIONS=detect_leaks=0 '" + std::string(self, n > 0 ? n : 0) +
	                            "' > /dev/null 2>&1";
	if (::system(command.c_str()) != 0)
		return "(the child failed)";
	std::ifstream in(resultFile);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST_F(NewGuiTest, StartThemeFollowsTheSettingAndDefaultMeansModern) {
	TempDir dir("themes");
	// A classic-type theme under the modern theme's name shows which name
	// the manager looked for without needing the modern theme's files.
	dir.writeFile("modern.ini", std::string("[theme]\nversion=21\ntype=Classic\n"));
	struct Case {
		const char *setting;
		const char *style;
	} cases[] = {
		{"Default", "modern"},
		{"default", "modern"},
		{"classic (builtin)", "classic (builtin)"},
		{"no-such-style", "classic"},  // falls back to the classic theme
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.setting);
		EXPECT_EQ(c.style, startThemeFor(dir.path(), c.setting, dir.file("result.txt")));
	}
}

// Records the presses it gets and closes on Escape.
class ClickDialog : public Dialog {
public:
	ClickDialog() : Dialog(20, 10, 200, 150) {}
	void handleMouseDown(int x, int y, int button, int clickCount) override {
		presses.push_back({x, y, button, clickCount});
	}
	void handleMouseUp(int x, int y, int button, int clickCount) override { releaseCounts.push_back(clickCount); }
	struct Press {
		int x, y, button, count;
	};
	std::vector<Press> presses;
	std::vector<int> releaseCounts;
};

TEST_F(NewGuiTest, ClickCountingBySpaceAndTime) {
	struct Case {
		const char *name;
		uint32 gap;
		int dx, dy;
		bool right;
		int secondCount;
	} cases[] = {
		{"double click", 400, 2, 2, false, 2},
		{"too late", 500, 0, 0, false, 1},
		{"too far in x", 100, 3, 0, false, 1},
		{"too far in y", 100, 0, -3, false, 1},
		{"right after left", 100, 1, 1, true, 2},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		events().clear();
		ClickDialog d;
		wait(20);
		press(100, 50);
		release(100, 50);
		wait(c.gap);
		if (c.right)
			rightPress(100 + c.dx, 50 + c.dy);
		else
			press(100 + c.dx, 50 + c.dy);
		escape();
		EXPECT_EQ(-1, d.runModal());
		ASSERT_EQ(2u, d.presses.size());
		EXPECT_EQ(1, d.presses[0].count);
		EXPECT_EQ(c.secondCount, d.presses[1].count);
		EXPECT_EQ(c.right ? 2 : 1, d.presses[1].button);
		// Positions reach the dialog relative to its corner.
		EXPECT_EQ(80, d.presses[0].x);
		EXPECT_EQ(40, d.presses[0].y);
		EXPECT_EQ(1, d.releaseCounts[0]);
	}
}

TEST_F(NewGuiTest, ThirdClickOfASeriesCountsThree) {
	ClickDialog d;
	wait(20);
	for (int i = 0; i < 3; i++) {
		press(60, 60);
		release(60, 60);
		wait(100);
	}
	escape();
	d.runModal();
	ASSERT_EQ(3u, d.presses.size());
	EXPECT_EQ(3, d.presses[2].count);
	EXPECT_EQ(3, d.releaseCounts[2]);
}

// Closes itself on the first key; a second dialog records what reaches it.
class CloseOnKeyDialog : public Dialog {
public:
	CloseOnKeyDialog() : Dialog(0, 0, 100, 100) {}
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override {
		keys++;
		close();
		return true;
	}
	int keys = 0;
};

TEST_F(NewGuiTest, EventsAfterTheDialogClosedAreDroppedButQuitIsNot) {
	const int quits = system().quitCount();
	CloseOnKeyDialog d;
	key('a', 'a');
	key('b', 'b');
	push(TestSystem::simpleEvent(Common::kEventQuit));
	d.runModal();
	EXPECT_EQ(1, d.keys);
	EXPECT_EQ(quits + 1, system().quitCount());
	EXPECT_EQ(0u, events().pending());
}

// Opens an inner message box from its key handler.
class OuterDialog : public Dialog {
public:
	OuterDialog() : Dialog(0, 0, 300, 200) {}
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override {
		if (ascii == 'o') {
			Dialog inner(50, 50, 100, 50);
			depthSeen = g_gui.dialogCount() + 1;
			innerResult = inner.runModal();
			afterInner = g_gui.topDialog() == this;
			return true;
		}
		return Dialog::handleKeyDown(ascii, keycode, modifiers);
	}
	int depthSeen = 0;
	int innerResult = 99;
	bool afterInner = false;
};

// Two buttons; the upper one opens a dialog over the lower one's place.
class TwoButtonDialog : public Dialog {
public:
	enum { kOpenCmd = 1000 };
	TwoButtonDialog() : Dialog(0, 0, 300, 200) {
		upper = new ButtonWidget(this, 10, 10, 80, 20, "Upper", kOpenCmd);
		lower = new ButtonWidget(this, 10, 100, 80, 20, "Lower");
	}
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override {
		if (cmd == kOpenCmd) {
			Dialog inner(0, 90, 300, 40);
			inner.runModal();
			return;
		}
		Dialog::handleCommand(sender, cmd, data);
	}
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override {
		if (ascii == 'c') {
			upperLit = (upper->getFlags() & kWidgetHighlighted) != 0;
			lowerLit = (lower->getFlags() & kWidgetHighlighted) != 0;
			return true;
		}
		return Dialog::handleKeyDown(ascii, keycode, modifiers);
	}
	ButtonWidget *upper, *lower;
	bool upperLit = true, lowerLit = false;
};

TEST_F(NewGuiTest, ADialogThatClosesHandsThePointersPlaceBackToTheOneUnderIt) {
	// The pointer left the upper button while the inner dialog was open and
	// rests on the lower one when it closes, without moving again.
	TwoButtonDialog d;
	wait(20);
	move(20, 15);
	click(20, 15);
	move(20, 105);
	escape();  // closes the inner dialog
	wait(20);
	key('c', 'c');
	escape();
	d.runModal();
	EXPECT_FALSE(d.upperLit);
	EXPECT_TRUE(d.lowerLit);
}

TEST_F(NewGuiTest, NestedLoopRunsInsideTheOuterOneAndSetsUpOnce) {
	// The new theme of this test becomes active at the first event.
	Dialog first(0, 0, 10, 10);
	escape();
	first.runModal();
	theme->enables = theme->disables = 0;

	OuterDialog d;
	key('o', 'o');
	escape();  // closes the inner dialog
	wait(20);
	escape();  // closes the outer one
	EXPECT_EQ(-1, d.runModal());
	EXPECT_EQ(2, d.depthSeen);
	EXPECT_EQ(-1, d.innerResult);
	EXPECT_TRUE(d.afterInner);
	EXPECT_EQ(1, theme->enables);
	EXPECT_EQ(1, theme->disables);
	EXPECT_FALSE(g_gui.ownCursorInUse());
}

TEST_F(NewGuiTest, OwnCursorCyclesThroughItsPalette) {
	std::vector<int> phases;
	std::vector<uint32> changeTimes;
	// A dialog whose tickle samples the cursor once per pass.
	class Sampler : public Dialog {
	public:
		Sampler(std::vector<int> &out, std::vector<uint32> &times) : Dialog(0, 0, 100, 100), _out(out), _times(times) {}
		void handleTickle() override {
			const auto &cur = system().cursor();
			if (cur.w == 16 && cur.h == 16) {
				lastCross = cur;
				const int value = cur.image[7 * 16 + 0];
				if (_out.empty() || _out.back() != value) {
					_out.push_back(value);
					_times.push_back(system().getMillis());
				}
			}
		}
		std::vector<int> &_out;
		std::vector<uint32> &_times;
		TestSystem::CursorState lastCross;
	} sampler(phases, changeTimes);
	// The game's cursor stays shown until the first step gives the GUI's
	// own its image.
	const byte gamePixels[4 * 4] = {};
	Graphics::CursorManager::instance().pushCursor(gamePixels, 4, 4, 0, 0, 255, 1);
	wait(1400);
	escape();
	sampler.runModal();
	EXPECT_EQ(4u, system().cursor().w);
	Graphics::CursorManager::instance().popCursor();
	// The phase goes on from where an earlier loop left it.
	ASSERT_GE(phases.size(), 5u);
	for (size_t i = 1; i < phases.size(); i++) {
		EXPECT_EQ((phases[i - 1] + 1) % 4, phases[i]);
		EXPECT_GT(changeTimes[i] - changeTimes[i - 1], 250u);
		EXPECT_LE(changeTimes[i] - changeTimes[i - 1], 270u);
	}

	const auto &cur = sampler.lastCross;
	EXPECT_EQ(7, cur.hotspotX);
	EXPECT_EQ(7, cur.hotspotY);
	EXPECT_EQ(255, cur.image[7 * 16 + 7]);  // the gap around the centre
	EXPECT_EQ(255, cur.image[7 * 16 + 6]);
	EXPECT_NE(255, cur.image[7 * 16 + 5]);
	EXPECT_NE(255, cur.image[14 * 16 + 7]);
	EXPECT_EQ(255, cur.image[0]);
	const byte expectedPalette[] = {255, 255, 255, 0, 255, 255, 255, 0, 171, 171, 171, 0, 87, 87, 87, 0};
	EXPECT_EQ(0, memcmp(expectedPalette, cur.palette.data(), sizeof(expectedPalette)));
}

// Asks for a redraw and shows the active look of each dialog.
TEST_F(NewGuiTest, OnlyTheTopDialogLooksActiveExceptUnderAPopUpList) {
	struct Case {
		bool topDimsInactive;
		std::vector<bool> expected;
	} cases[] = {{true, {false, false, true}}, {false, {false, true, false}}};
	for (auto &c : cases) {
		Dialog a(0, 0, 50, 50), b(10, 10, 50, 50), top(20, 20, 50, 50, c.topDimsInactive);
		a.open();
		b.open();
		top.open();
		theme->openedDialogs.clear();
		g_gui.redraw();
		EXPECT_EQ(c.expected, theme->openedDialogs);
		top.close();
		b.close();
		a.close();
	}
}

class RelayoutCounter : public Dialog {
public:
	RelayoutCounter() : Dialog(0, 0, 100, 100) {}
	void relayout() override {
		relayouts++;
		Dialog::relayout();
	}
	void clearHints() { _drawingHints = 0; }
	int relayouts = 0;
};

TEST_F(NewGuiTest, ScreenChangeRelaysOutEveryStackedDialog) {
	RelayoutCounter lower;
	lower.open();
	EXPECT_EQ(1, lower.relayouts);  // opening lays a dialog out
	RelayoutCounter top;
	push(TestSystem::simpleEvent(Common::kEventScreenChanged));
	escape();
	top.runModal();
	EXPECT_EQ(2, lower.relayouts);
	EXPECT_EQ(2, top.relayouts);
	EXPECT_GE(theme->refreshes, 1);
	lower.close();
}

TEST_F(NewGuiTest, OpeningLaysOutTheNewDialogOrTheWholeStackAfterAScreenChange) {
	RelayoutCounter lower;
	lower.open();
	EXPECT_EQ(1, lower.relayouts);
	lower.close();
	// A dialog opened again reads its layout again and draws as new.
	lower.clearHints();
	lower.open();
	EXPECT_EQ(2, lower.relayouts);
	EXPECT_TRUE(lower.getDrawHints() & Theme::kHintFirstDraw);

	// A screen change that no event told the manager of yet: the next
	// dialog that opens relays out the whole stack.
	system().pushEvent(TestSystem::simpleEvent(Common::kEventScreenChanged));
	Common::Event event;
	ASSERT_TRUE(system().pollEvent(event));
	const int refreshes = theme->refreshes;
	RelayoutCounter top;
	top.open();
	EXPECT_EQ(3, lower.relayouts);
	EXPECT_EQ(1, top.relayouts);
	EXPECT_EQ(refreshes + 1, theme->refreshes);
	top.close();
	lower.close();
}

TEST_F(NewGuiTest, NamedDialogForAnotherOverlaySizeReloadsTheTheme) {
	RelayoutCounter lower;
	lower.open();
	const int refreshes = theme->refreshes;
	EXPECT_EQ(kNormalWidgetSize, g_gui.getWidgetSize());
	system().setOverlaySize(640, 400);
	Dialog first("Reloading");
	EXPECT_EQ(refreshes + 1, theme->refreshes);
	EXPECT_EQ(2, lower.relayouts);  // at its open and for the new size
	// The layout was read again for the larger screen.
	EXPECT_EQ(kBigWidgetSize, g_gui.getWidgetSize());
	// The theme is set up for the new size now.
	Dialog second("Reloading");
	EXPECT_EQ(refreshes + 1, theme->refreshes);
	lower.close();
	system().setOverlaySize(320, 200);
}

TEST_F(NewGuiTest, WidgetSizeAndButtonSizeFollowTheLayout) {
	LayoutEvaluator *ev = g_gui.evaluator();
	struct Case {
		int value;
		int size, w, h;
	} cases[] = {{2, kBigWidgetSize, 108, 24}, {1, kNormalWidgetSize, 72, 16}, {kLayoutUndefined, kNormalWidgetSize, 72, 16},
	             {5, kNormalWidgetSize, 72, 16}};
	for (auto &c : cases) {
		ev->setVar("widgetSize", c.value);
		EXPECT_EQ(c.size, g_gui.getWidgetSize());
		Dialog d(0, 0, 200, 100);
		ButtonWidget *b = d.addButton(&d, 0, 0, "OK", 0, 0);
		EXPECT_EQ(c.w, b->_w);
		EXPECT_EQ(c.h, b->_h);
	}
}

// A switch to a style that does not exist fails with its warning and
// leaves the theme of the given style in place.
void switchToAMissingStyleLeaves(const char *style) {
	testing::internal::CaptureStderr();
	EXPECT_FALSE(g_gui.loadThemeStyle("no-such-style"));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Config 'no-such-style' is NOT usable for themes or not found"));
	ASSERT_NE(nullptr, g_gui.theme());
	EXPECT_STREQ(style, g_gui.theme()->getStylefileName().c_str());
}

TEST_F(NewGuiTest, ThemeSwitchFallsBackToThePreviousTheme) {
	EXPECT_TRUE(g_gui.loadThemeStyle("classic (builtin)"));
	Theme *before = g_gui.theme();
	switchToAMissingStyleLeaves("classic (builtin)");
	(void)before;
	theme = nullptr;  // replaced by the switch
}

TEST_F(NewGuiTest, ThemeFilesOfTheClassicTypeLoadAndOthersBringThePreviousThemeBack) {
	TempDir dir("themes");
	dir.writeFile("red.ini", std::string("[theme]\nversion=21\ntype=Classic\n"));
	dir.writeFile("odd.ini", std::string("[theme]\nversion=21\ntype=strange\n"));
	dir.writeFile("old.ini", std::string("[theme]\nversion=20\ntype=modern\n"));
	RelayoutCounter stacked;
	stacked.open();
	const int relayouts = stacked.relayouts;

	// Replacing a theme adapts the open dialogs to it at once.
	ASSERT_TRUE(g_gui.loadThemeStyle(dir.file("red").c_str()));
	theme = nullptr;  // replaced by the switch
	EXPECT_EQ(relayouts + 1, stacked.relayouts);
	EXPECT_EQ(dir.file("red"), g_gui.theme()->getStylefileName().c_str());

	testing::internal::CaptureStderr();
	EXPECT_FALSE(g_gui.loadThemeStyle(dir.file("odd").c_str()));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("Unsupported theme type 'strange'"));
	ASSERT_NE(nullptr, g_gui.theme());
	EXPECT_EQ(dir.file("red"), g_gui.theme()->getStylefileName().c_str());

	// A theme of a known type that cannot start.
	testing::internal::CaptureStderr();
	EXPECT_FALSE(g_gui.loadThemeStyle(dir.file("old").c_str()));
	const std::string initErr = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, initErr.find("Could not initialize your preferred theme"));
	ASSERT_NE(nullptr, g_gui.theme());
	EXPECT_EQ(dir.file("red"), g_gui.theme()->getStylefileName().c_str());
	stacked.close();
}

TEST_F(NewGuiTest, FailedSwitchFromAThemeWhoseFileWentFallsBackToTheBuiltInOne) {
	TempDir dir("themes");
	dir.writeFile("red.ini", std::string("[theme]\nversion=21\ntype=Classic\n"));
	RelayoutCounter stacked;
	stacked.open();
	ASSERT_TRUE(g_gui.loadThemeStyle(dir.file("red").c_str()));
	theme = nullptr;  // replaced by the switch
	ASSERT_EQ(0, remove((dir.file("red") + ".ini").c_str()));
	const int relayouts = stacked.relayouts;

	switchToAMissingStyleLeaves("classic (builtin)");
	// The open dialog is laid out for the theme that took over.
	EXPECT_GT(stacked.relayouts, relayouts);
	stacked.close();
}

TEST_F(NewGuiTest, ThemeChangedInsideTheLoopTakesOverAtTheNextEvent) {
	RecordingTheme *next = new RecordingTheme();
	class Switcher : public Dialog {
	public:
		explicit Switcher(RecordingTheme *theme) : Dialog(20, 10, 200, 150), _theme(theme) {}
		bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override {
			if (ascii == 'n') {
				EXPECT_TRUE(g_gui.setTheme(_theme));
				enablesAtSwitch = _theme->enables;
				return true;
			}
			return Dialog::handleKeyDown(ascii, keycode, modifiers);
		}
		RecordingTheme *_theme;
		int enablesAtSwitch = -1;
	} switcher(next);

	key('n', 'n');
	move(50, 50);
	escape();
	switcher.runModal();
	theme = next;

	EXPECT_EQ(0, switcher.enablesAtSwitch);
	// The first event after the switch enabled, refreshed and drew the new
	// theme; the end of the loop disabled it again.
	EXPECT_EQ(1, next->enables);
	EXPECT_GE(next->refreshes, 1);
	EXPECT_EQ(1, next->disables);
	EXPECT_FALSE(next->callsOf("dialog").empty());
	EXPECT_EQ(next, g_gui.theme());
}

// The classic theme has no cursor, so the GUI shows its own over the
// game's while a loop runs; a theme switch before or inside the loop must
// leave the game's cursor on top when it ends.
TEST_F(NewGuiTest, ThemeSwitchesAroundTheLoopGiveTheGameItsCursorBack) {
	ASSERT_TRUE(g_gui.loadThemeStyle("classic (builtin)"));
	theme = nullptr;  // replaced by the switch
	// The game's cursor over one of the launcher's.
	const byte cursorPixels[4 * 4] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
	Graphics::CursorManager::instance().pushCursor(cursorPixels, 3, 3, 0, 0, 255, 1);
	Graphics::CursorManager::instance().pushCursor(cursorPixels, 4, 4, 1, 2, 255, 1);
	auto expectTheGamesCursor = [] {
		const auto &cur = system().cursor();
		EXPECT_EQ(4u, cur.w);
		EXPECT_EQ(4u, cur.h);
		EXPECT_EQ(1, cur.hotspotX);
		EXPECT_EQ(2, cur.hotspotY);
	};

	class Switcher : public Dialog {
	public:
		Switcher() : Dialog(20, 10, 200, 150) {}
		bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override {
			if (ascii == 'n') {
				crossShown = system().cursor().w == 16;
				testing::internal::CaptureStderr();
				switched = g_gui.loadThemeStyle("no-such-style");
				testing::internal::GetCapturedStderr();
				return true;
			}
			return Dialog::handleKeyDown(ascii, keycode, modifiers);
		}
		bool crossShown = false;
		bool switched = true;
	};

	// The switch made before this loop takes over at its first event.
	{
		Switcher plain;
		wait(300);
		move(40, 40);
		escape();
		plain.runModal();
		expectTheGamesCursor();
	}

	// A failed switch inside the loop brings the old theme back.
	{
		Switcher switcher;
		wait(300);
		key('n', 'n');
		wait(300);
		move(50, 50);
		escape();
		switcher.runModal();
		EXPECT_TRUE(switcher.crossShown);
		EXPECT_FALSE(switcher.switched);
		EXPECT_STREQ("classic (builtin)", g_gui.theme()->getStylefileName().c_str());
		expectTheGamesCursor();
	}
	Graphics::CursorManager::instance().popCursor();
	Graphics::CursorManager::instance().popCursor();
}

TEST_F(NewGuiTest, StackHoldsTenDialogs) {
	std::vector<std::unique_ptr<Dialog>> dialogs;
	for (int i = 0; i < 10; i++) {
		dialogs.emplace_back(new Dialog(0, 0, 10, 10));
		dialogs.back()->open();
	}
	EXPECT_EQ(10, g_gui.dialogCount());
	EXPECT_DEATH(Dialog(0, 0, 10, 10).open(), "_size < MAX_SIZE");
	for (int i = 0; i < 10; i++)
		g_gui.closeTopDialog();
	g_gui.closeTopDialog();  // an empty stack is left alone
	EXPECT_EQ(0, g_gui.dialogCount());
}

} // End of anonymous namespace

namespace {

// A test makes a system for each game while the GUI lives on: a dialog
// opened after the first system is gone must use the one there now.
TEST_F(NewGuiTest, DialogsUseTheSystemThereWhenTheyOpen) {
	system().advanceMillis(1000);
	{
		TestSystem game(320, 200);
		game.advanceMillis(70000);
		ClickDialog d;
		d.open();
		EXPECT_EQ(game.getMillis(), g_gui.getMillis());
		d.close();
		g_gui.closeTopDialog();
	}
	ClickDialog d;
	d.open();
	EXPECT_EQ(system().getMillis(), g_gui.getMillis());
	d.close();
	g_gui.closeTopDialog();
}

} // namespace
