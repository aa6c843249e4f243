/*
 * Feeds mouse, key and tickle calls straight into a dialog and checks which child widget hears
 * them, how focus and hover move, and which draw hints remain. Probe widgets record what reaches
 * them, and the recording theme shows what was drawn. Points passed to the dialog count from its
 * own corner, and each probe records them relative to itself. Only the last test goes through the
 * modal loop, where clicks use screen coordinates and must be queued before runModal.
 */
#include "gui/dialog.h"
#include "gui/widget.h"
#include "test/gui/gui_fixture.h"

using namespace GUI;
using namespace gui_test;

namespace {

class DialogTest : public GuiTest {};

// A widget that counts what the dialog hands it.
class Probe : public Widget {
public:
	Probe(GuiObject *boss, int x, int y, int w, int h, bool focusable, int flags = 0)
		: Widget(boss, x, y, w, h), _focusable(focusable) {
		// Assigns rather than adds, so flags set by the base constructor are dropped and a probe
		// has exactly what its test asks for, plus being enabled.
		_flags = kWidgetEnabled | flags;
	}
	// Used for lookups by name; it never wants the focus and keeps the base class's flags.
	Probe(GuiObject *boss, const Common::String &name) : Widget(boss, name), _focusable(false) {}

	bool wantsFocus() override { return _focusable; }
	void receivedFocusWidget() override { received++; }
	void lostFocusWidget() override { lost++; }
	void handleTickle() override { tickles++; }
	void handleMouseEntered(int) override { entered++; }
	void handleMouseLeft(int) override { left++; }
	void handleMouseMoved(int x, int y, int) override { moves.push_back(Common::Point(x, y)); }
	void handleMouseDown(int x, int y, int, int) override { presses.push_back(Common::Point(x, y)); }
	void handleMouseUp(int x, int y, int, int) override { releases.push_back(Common::Point(x, y)); }
	// Returning true reports the key as handled.
	bool handleKeyUp(uint16, int keycode, int) override {
		keyUps.push_back(keycode);
		return true;
	}

	int received = 0, lost = 0, tickles = 0, entered = 0, left = 0;
	std::vector<Common::Point> moves, presses, releases;
	std::vector<int> keyUps;

private:
	bool _focusable;
};

TEST_F(DialogTest, FocusFollowsPressesAndTheReleaseDropsItUnlessKept) {
	Dialog d(10, 10, 300, 180);
	Probe *loose = new Probe(&d, 0, 0, 40, 20, true);
	Probe *keeper = new Probe(&d, 50, 0, 40, 20, true, kWidgetKeepsFocus);
	Probe *plain = new Probe(&d, 100, 0, 40, 20, false);
	// The last child made, plain, does not want the focus, so open passes over it and picks
	// keeper.
	d.open();

	// The newest child that wants the focus gets it at open.
	EXPECT_EQ(keeper, d.getFocusWidget());
	EXPECT_EQ(1, keeper->received);

	d.handleMouseDown(5, 5, 1, 1);
	EXPECT_EQ(loose, d.getFocusWidget());
	EXPECT_EQ(1, keeper->lost);
	EXPECT_EQ(1, loose->received);
	ASSERT_EQ(1u, loose->presses.size());
	EXPECT_EQ(Common::Point(5, 5), loose->presses[0]);
	// The release is delivered to loose first and then takes its focus away, because loose lacks
	// kWidgetKeepsFocus.
	d.handleMouseUp(7, 6, 1, 1);
	EXPECT_EQ(nullptr, d.getFocusWidget());
	EXPECT_EQ(1, loose->lost);
	ASSERT_EQ(1u, loose->releases.size());
	EXPECT_EQ(Common::Point(7, 6), loose->releases[0]);

	d.handleMouseDown(55, 5, 1, 1);
	d.handleMouseUp(55, 5, 1, 1);
	EXPECT_EQ(keeper, d.getFocusWidget());

	// A press on a widget that does not want the focus leaves it where it is.
	d.handleMouseDown(105, 5, 1, 1);
	d.handleMouseUp(105, 5, 1, 1);
	EXPECT_EQ(keeper, d.getFocusWidget());
	EXPECT_EQ(1u, plain->presses.size());
	EXPECT_EQ(0, plain->received);

	// Key releases go to the focused widget.
	d.handleKeyUp('a', 'a', 0);
	EXPECT_EQ(std::vector<int>{'a'}, keeper->keyUps);
	EXPECT_TRUE(loose->keyUps.empty());

	// Closing drops the focus even from a widget that keeps it after a release.
	d.close();
	EXPECT_EQ(nullptr, d.getFocusWidget());
	EXPECT_FALSE(keeper->hasFocus());
}

// Both conditions are needed: the flag alone does not help a widget that cannot take the focus,
// and focus alone brings no tickle.
TEST_F(DialogTest, TickleReachesOnlyAFocusedWidgetThatAsksForIt) {
	struct Case {
		bool focusable;
		int flags;
		int tickles;
	} cases[] = {{true, kWidgetWantsTickle, 1}, {true, 0, 0}, {false, kWidgetWantsTickle, 0}};
	for (auto &c : cases) {
		Dialog d(10, 10, 300, 180);
		Probe *p = new Probe(&d, 0, 0, 40, 20, c.focusable, c.flags);
		d.open();
		d.handleTickle();
		EXPECT_EQ(c.tickles, p->tickles) << c.focusable << " " << c.flags;
		d.close();
	}
}

TEST_F(DialogTest, FocusedWidgetFollowsThePointerAndATrackingOneHearsEachMoveTwice) {
	Dialog d(10, 10, 300, 180);
	Probe *tracking = new Probe(&d, 20, 20, 50, 30, true, kWidgetTracksMouse | kWidgetKeepsFocus);
	d.open();
	ASSERT_EQ(tracking, d.getFocusWidget());

	// The probe stands at (20, 20), so it hears (30 - 20, 25 - 20) = (10, 5).
	d.handleMouseMoved(30, 25, 0);
	EXPECT_EQ(1, tracking->entered);
	EXPECT_EQ(tracking, d.getMouseWidget());
	// Once as the focused widget, once as the one under the pointer.
	ASSERT_EQ(2u, tracking->moves.size());
	EXPECT_EQ(Common::Point(10, 5), tracking->moves[0]);
	EXPECT_EQ(Common::Point(10, 5), tracking->moves[1]);

	// Off the widget: it is left once, and as the focused widget it still
	// hears the move, in its own coordinates.
	d.handleMouseMoved(200, 150, 0);
	EXPECT_EQ(1, tracking->left);
	EXPECT_EQ(nullptr, d.getMouseWidget());
	ASSERT_EQ(3u, tracking->moves.size());
	// Measured from the widget's corner even far outside it: 200 - 20 = 180 and 150 - 20 = 130,
	// beyond its 50 by 30 size.
	EXPECT_EQ(Common::Point(180, 130), tracking->moves[2]);
	d.close();

	Dialog e(10, 10, 300, 180);
	// Without kWidgetTracksMouse the same move arrives once instead of twice, though the widget is
	// focused and under the pointer.
	Probe *still = new Probe(&e, 20, 20, 50, 30, true);
	e.open();
	e.handleMouseMoved(30, 25, 0);
	EXPECT_EQ(1, still->entered);
	EXPECT_EQ(1u, still->moves.size());
	// Closing takes the hover away.
	e.close();
	EXPECT_EQ(1, still->left);
	EXPECT_EQ(nullptr, e.getMouseWidget());
}

TEST_F(DialogTest, RelayoutMarksAFirstDrawThatDrawingClears) {
	Dialog d(10, 10, 300, 180);
	Probe *p = new Probe(&d, 0, 0, 40, 20, false);
	d.open();
	// A draw first clears any mark left by opening, so the marks checked later can only come from
	// relayout.
	d.drawDialog();
	EXPECT_FALSE(d.getDrawHints() & Theme::kHintFirstDraw);
	EXPECT_FALSE(p->getHints() & Theme::kHintFirstDraw);

	d.relayout();
	EXPECT_TRUE(d.getDrawHints() & Theme::kHintFirstDraw);
	EXPECT_TRUE(p->getHints() & Theme::kHintFirstDraw);

	// The theme keeps every recorded call; clearing leaves just those of the next draw to count.
	theme->calls.clear();
	d.drawDialog();
	auto backgrounds = theme->callsOf("dialog");
	ASSERT_EQ(1u, backgrounds.size());
	// Right and bottom are the corner plus the size: 10 + 300 = 310 and 10 + 180 = 190.
	EXPECT_EQ(Common::Rect(10, 10, 310, 190), backgrounds[0].r);
	// The hint must still be set when the background is drawn and is cleared only afterwards, for
	// the dialog and its child alike.
	EXPECT_TRUE(backgrounds[0].b & Theme::kHintFirstDraw);
	EXPECT_EQ((int)Theme::kStateEnabled, backgrounds[0].state);
	EXPECT_FALSE(d.getDrawHints() & Theme::kHintFirstDraw);
	EXPECT_FALSE(p->getHints() & Theme::kHintFirstDraw);

	// A closed dialog draws nothing.
	d.close();
	theme->calls.clear();
	d.drawDialog();
	EXPECT_TRUE(theme->calls.empty());
}

TEST_F(DialogTest, FindByNameLooksAtDirectChildrenOnly) {
	Dialog d(10, 10, 300, 180);
	Probe *outer = new Probe(&d, "outer");
	ContainerWidget *box = new ContainerWidget(&d, 0, 0, 100, 100);
	// Its boss is the container, so it is a grandchild of the dialog and the lookup does not reach
	// it.
	new Probe(box, "inner");
	EXPECT_EQ(outer, d.findWidgetByName("outer"));
	EXPECT_EQ(nullptr, d.findWidgetByName("inner"));
	// Names are compared with case.
	EXPECT_EQ(nullptr, d.findWidgetByName("Outer"));
}

// A dialog opened again starts from result 0, whatever closed it last.
TEST_F(DialogTest, OpeningAgainResetsTheResult) {
	Dialog d(10, 10, 300, 180);
	ButtonWidget *close = new ButtonWidget(&d, 10, 10, 72, 16, "Close", kCloseCmd, 0);
	// Queued first, since runModal returns only when something closes the dialog. Escape yields
	// -1.
	escape();
	EXPECT_EQ(-1, d.runModal());
	// A widget's position is relative to the dialog, so the dialog's corner (10, 10) is added to
	// get screen coordinates; the extra 3 puts the click inside the button.
	click(10 + close->_x + 3, 10 + close->_y + 3);
	// Closing by the button leaves the result at its starting 0; the -1 of the first run must not
	// carry over.
	EXPECT_EQ(0, d.runModal());
	EXPECT_FALSE(d.isVisible());
	EXPECT_EQ(0, g_gui.dialogCount());
}

} // End of anonymous namespace
