#include "gui/EditTextWidget.h"
#include "gui/TabWidget.h"
#include "test/gui/gui_fixture.h"

using namespace GUI;
using namespace gui_test;

namespace {

class TabTest : public GuiTest {
public:
	// A tab widget at (10, 20) of a dialog at the overlay's corner.
	TabWidget *make(int width, int tabWidth, int tabHeight = 16) {
		LayoutEvaluator *ev = g_gui.evaluator();
		ev->setVar("TabWidget.tabWidth", tabWidth);
		ev->setVar("TabWidget.tabHeight", tabHeight);
		ev->setVar("TabWidget.titleVPad", 2);
		dialog.reset(new LoggingDialog(0, 0, 320, 200));
		return new TabWidget(dialog.get(), 10, 20, width, 150);
	}
};

TEST_F(TabTest, EachTabShowsOnlyItsOwnWidgets) {
	TabWidget *tabs = make(300, 70);
	tabs->addTab("Audio");
	CheckboxWidget *mute = new CheckboxWidget(tabs, 5, 5, 100, 14, "Mute", MKTAG('m', 'u', 't', 'e'), 0);
	tabs->addTab("Video");
	ButtonWidget *apply = new ButtonWidget(tabs, 5, 5, 72, 16, "Apply", MKTAG('a', 'p', 'l', 'y'), 0);
	EXPECT_EQ(1, tabs->getActiveTab());
	dialog->open();

	// Children sit below the tab row: (10 + 5, 20 + 16 + 5) on the overlay.
	EXPECT_EQ(15, apply->getAbsoluteX());
	EXPECT_EQ(41, apply->getAbsoluteY());
	EXPECT_EQ(apply, dialog->findWidget(20, 45));

	tabs->setActiveTab(0);
	EXPECT_EQ(mute, dialog->findWidget(20, 45));
	dialog->handleMouseDown(20, 45, 1, 1);
	dialog->handleMouseUp(20, 45, 1, 1);
	// A command of the tab's widget reaches the dialog unchanged.
	ASSERT_EQ(1u, dialog->log.entries.size());
	EXPECT_EQ((uint32)MKTAG('m', 'u', 't', 'e'), dialog->log.entries[0].cmd);
	EXPECT_EQ(1u, dialog->log.entries[0].data);

	theme->calls.clear();
	tabs->draw();
	EXPECT_EQ(1u, theme->callsOf("checkbox").size());
	EXPECT_TRUE(theme->callsOf("button").empty());
	auto drawn = theme->callsOf("tab");
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ("Audio|Video", drawn[0].text);
	EXPECT_EQ(0, drawn[0].a);
}

TEST_F(TabTest, ClicksInTheTabRowSwitchTabsAndGapsDoNothing) {
	TabWidget *tabs = make(300, 70);
	tabs->addTab("One");
	tabs->addTab("Two");
	tabs->addTab("Three");
	tabs->setActiveTab(0);
	dialog->open();
	struct Case {
		int x;
		int active;
	} cases[] = {{72, 1}, {71, 1}, {10, 0}, {71, 0}, {144, 2}, {143, 2}, {216, 2}, {299, 2}};
	// Spacing 2 (classic theme): tab i spans [72 i, 72 i + 70).
	for (auto &c : cases) {
		dialog->handleMouseDown(10 + c.x, 25, 1, 1);
		dialog->handleMouseUp(10 + c.x, 25, 1, 1);
		EXPECT_EQ(c.active, tabs->getActiveTab()) << c.x;
	}
}

TEST_F(TabTest, NavigationButtonsScrollAnOverflowingRow) {
	TabWidget *tabs = make(200, 70);
	tabs->addTab("One");
	tabs->addTab("Two");
	EXPECT_FALSE(tabs->navButtonsShown());
	tabs->addTab("Three");
	EXPECT_TRUE(tabs->navButtonsShown());  // 210 > 200
	dialog->open();

	// The right button: x in [200 - 10, 200), y in [0, 10) of the widget.
	EXPECT_EQ(tabs->navRight(), dialog->findWidget(10 + 195, 20 + 5));
	EXPECT_EQ(tabs->navLeft(), dialog->findWidget(10 + 180, 20 + 5));
	EXPECT_EQ(tabs, dialog->findWidget(10 + 188, 20 + 5));  // the gap between them
	for (int i = 0; i < 2; i++) {
		dialog->handleMouseDown(10 + 195, 25, 1, 1);
		dialog->handleMouseUp(10 + 195, 25, 1, 1);
	}
	EXPECT_EQ(1, tabs->getFirstVisibleTab());  // 1 + 200 / 70 = 3 is not below 3
	dialog->handleMouseDown(10 + 180, 25, 1, 1);
	dialog->handleMouseUp(10 + 180, 25, 1, 1);
	EXPECT_EQ(0, tabs->getFirstVisibleTab());
	// The dialog saw the navigation commands too.
	EXPECT_EQ(2, dialog->log.count(kTabRightCmd));
	EXPECT_EQ(1, dialog->log.count(kTabLeftCmd));

	theme->calls.clear();
	tabs->draw();
	EXPECT_EQ(2u, theme->callsOf("button").size());
}

TEST_F(TabTest, AutomaticWidthFitsTheTitles) {
	TabWidget *tabs = make(300, 0);
	const int narrow = theme->getStringWidth("Ab");
	tabs->addTab("Ab");
	EXPECT_EQ(std::max(40, narrow + 6), tabs->getTabWidth());
	const char *wide = "A considerably longer title";
	tabs->addTab(wide);
	EXPECT_EQ(std::min(150, theme->getStringWidth(wide) + 6), tabs->getTabWidth());
	tabs->relayout();
	EXPECT_EQ(std::min(150, theme->getStringWidth(wide) + 6), tabs->getTabWidth());
}

TEST_F(TabTest, SwitchingAsksTheDialogToRedrawAndTheActiveTabDoesNot) {
	class CountingDialog : public Dialog {
	public:
		CountingDialog() : Dialog(0, 0, 320, 200) {}
		void draw() override {
			draws++;
			Dialog::draw();
		}
		int draws = 0;
	} d;
	LayoutEvaluator *ev = g_gui.evaluator();
	ev->setVar("TabWidget.tabWidth", 70);
	ev->setVar("TabWidget.tabHeight", 16);
	TabWidget *tabs = new TabWidget(&d, 10, 20, 300, 150);
	tabs->addTab("One");
	tabs->addTab("Two");
	d.open();
	const int before = d.draws;
	d.handleMouseDown(10 + 80, 25, 1, 1);  // the active tab
	EXPECT_EQ(before, d.draws);
	d.handleMouseDown(10 + 5, 25, 1, 1);
	EXPECT_EQ(0, tabs->getActiveTab());
	EXPECT_EQ(before + 1, d.draws);
	d.close();
}

TEST_F(TabTest, RelayoutReachesEveryTabAndPlacesTheButtonsFromTheLayout) {
	LayoutEvaluator *ev = g_gui.evaluator();
	auto place = [&](const char *name, int x, int y) {
		ev->setVar(Common::String(name) + ".x", x);
		ev->setVar(Common::String(name) + ".y", y);
		ev->setVar(Common::String(name) + ".w", 60);
		ev->setVar(Common::String(name) + ".h", 14);
	};
	place("FirstField", 5, 5);
	place("SecondField", 5, 30);
	TabWidget *tabs = make(200, 70);
	tabs->addTab("One");
	EditTextWidget *first = new EditTextWidget(tabs, "FirstField", "a");
	tabs->addTab("Two");
	EditTextWidget *second = new EditTextWidget(tabs, "SecondField", "b");

	place("FirstField", 7, 9);
	place("SecondField", 11, 13);
	ev->setVar("TabWidget.navButtonRightPad", 3);
	ev->setVar("TabWidget.navButtonTopPad", 2);
	ev->setVar("TabWidget.navButtonW", 12);
	ev->setVar("TabWidget.navButtonH", 8);
	tabs->relayout();
	// The hidden tab's widgets are laid out as well as the shown one's.
	auto rectOf = [](const Widget *w) { return Common::Rect(w->_x, w->_y, w->_x + w->_w, w->_y + w->_h); };
	EXPECT_EQ(Common::Rect(7, 9, 67, 23), rectOf(first));
	EXPECT_EQ(Common::Rect(11, 13, 71, 27), rectOf(second));
	// d = 200 - 3: the right button ends there, the left one 2 pixels
	// before the right one starts; both 2 pixels below the top of the row.
	EXPECT_EQ(Common::Rect(197 - 12, 2 - 16, 197, 2 - 16 + 8), rectOf(tabs->navRight()));
	EXPECT_EQ(Common::Rect(197 - 26, 2 - 16, 197 - 14, 2 - 16 + 8), rectOf(tabs->navLeft()));

	// Switching tabs takes the focus from a field of the old tab.
	dialog->open();
	dialog->handleMouseDown(10 + 11 + 3, 20 + 16 + 13 + 3, 1, 1);
	dialog->handleMouseUp(10 + 11 + 3, 20 + 16 + 13 + 3, 1, 1);
	ASSERT_EQ(second, dialog->getFocusWidget());
	tabs->setActiveTab(0);
	EXPECT_EQ(nullptr, dialog->getFocusWidget());
	EXPECT_FALSE(second->hasFocus());
	dialog->close();
}

// The buttons start out as children and leave the chain with the first
// tab; a tab widget is freed whole either way (the sanitizer checks).
TEST_F(TabTest, NavigationButtonsLeaveTheChainWithTheFirstTab) {
	TabWidget *tabs = make(300, 70);
	EXPECT_EQ(tabs->navRight(), tabs->firstChild());
	EXPECT_EQ(tabs->navLeft(), tabs->navRight()->next());
	dialog.reset();

	tabs = make(300, 70);
	tabs->addTab("One");
	EXPECT_EQ(nullptr, tabs->firstChild());
	new ButtonWidget(tabs, 5, 5, 72, 16, "Go", 0, 0);
	tabs->addTab("Two");
	new ButtonWidget(tabs, 5, 5, 72, 16, "Stop", 0, 0);
	dialog.reset();
}

// A widget made before the first tab belongs to no tab: the tabs neither
// show it nor let it take clicks, and it is freed with the tab widget, with
// or without tabs (the sanitizer checks).
TEST_F(TabTest, WidgetsMadeBeforeTheFirstTabAreKeptOutOfEveryTab) {
	TabWidget *tabs = make(300, 70);
	new ButtonWidget(tabs, 5, 5, 72, 16, "Early", MKTAG('e', 'a', 'r', 'l'), 0);
	tabs->addTab("One");
	EXPECT_EQ(nullptr, tabs->firstChild());
	ButtonWidget *late = new ButtonWidget(tabs, 100, 5, 72, 16, "Late", 0, 0);
	tabs->addTab("Two");
	tabs->setActiveTab(0);
	dialog->open();

	theme->calls.clear();
	tabs->draw();
	auto buttons = theme->callsOf("button");
	ASSERT_EQ(1u, buttons.size());
	EXPECT_EQ("Late", buttons[0].text);
	// Where the early button would be, nothing is found.
	EXPECT_EQ(nullptr, dialog->findWidget(20, 45));
	EXPECT_EQ(late, dialog->findWidget(115, 45));
	dialog->handleMouseDown(20, 45, 1, 1);
	dialog->handleMouseUp(20, 45, 1, 1);
	EXPECT_TRUE(dialog->log.entries.empty());
	dialog->close();
	dialog.reset();

	tabs = make(300, 70);
	new ButtonWidget(tabs, 5, 5, 72, 16, "Never tabbed", 0, 0);
	dialog.reset();
}

TEST_F(TabTest, ActiveTabOutOfRangeIsFatal) {
	TabWidget *tabs = make(300, 70);
	tabs->addTab("One");
	EXPECT_DEATH(tabs->setActiveTab(-1), "0 <= tabID && tabID < \\(int\\)_tabs.size\\(\\)");
	EXPECT_DEATH(tabs->setActiveTab(1), "0 <= tabID");
}

} // End of anonymous namespace
