#include "gui/PopUpWidget.h"
#include "test/gui/gui_fixture.h"

#include <stdio.h>

#include <type_traits>
#include <utility>

using namespace GUI;
using namespace gui_test;

namespace {

class PopUpTest : public GuiTest {
public:
	// A pop-up at (50, 40), 200 x 16, label width 60, in a dialog at the
	// overlay's corner; entries "Entry 0".. with tags 100 + index.
	void make(int count, int selected = -1) {
		LayoutEvaluator *ev = g_gui.evaluator();
		ev->setVar("TestPopUp.x", 50);
		ev->setVar("TestPopUp.y", 40);
		ev->setVar("TestPopUp.w", 200);
		ev->setVar("TestPopUp.h", 16);
		ev->setVar("PopUpWidget.labelSpacing", 0);
		dialog.reset(new LoggingDialog(0, 0, 320, 200));
		popup = new PopUpWidget(dialog.get(), "TestPopUp", "Music:", 60);
		popup->relayout();
		for (int i = 0; i < count; i++) {
			char name[32];
			snprintf(name, sizeof(name), "Entry %d", i);
			popup->appendEntry(name, 100 + i);
		}
		popup->setSelected(selected);
		fh = theme->getFontHeight();
		rowH = fh + 2;
	}
	// Overlay y of a row of a list that opened over the field.
	int listRowY(int row, int selected) const { return 40 - rowH * selected + 1 + row * rowH + rowH / 2; }
	std::vector<uint32> picks() const {
		std::vector<uint32> out;
		for (auto &e : dialog->log.entries)
			if (e.cmd == kPopUpItemSelectedCmd)
				out.push_back(e.data);
		return out;
	}

	PopUpWidget *popup = nullptr;
	int fh = 0, rowH = 0;
};

TEST_F(PopUpTest, ListIsPlacedSoTheSelectionCoversTheField) {
	// With label width 60 and spacing 0 the list starts at x 110; the
	// selected row lies over the field, no selection opens a row lower.
	struct Case {
		int count, selected;
	} cases[] = {{5, 2}, {5, -1}, {5, 0}, {1, 0}};
	for (auto &c : cases) {
		make(c.count, c.selected);
		PopUpDialog list(popup, 60, 45);
		EXPECT_EQ(110, list._x);
		EXPECT_EQ(40 - rowH * c.selected, list._y);
		EXPECT_EQ(200 - fh - 60, list._w);
		EXPECT_EQ(c.count * rowH + 2, list._h);
		EXPECT_FALSE(list.isTwoColumns());
	}
}

TEST_F(PopUpTest, TallListsUseTwoColumns) {
	for (int selected : {3, 12}) {
		make(20, selected);
		const int widest = theme->getStringWidth("Entry 10");
		PopUpDialog list(popup, 60, 45);
		ASSERT_TRUE(list.isTwoColumns());
		EXPECT_EQ(10 * rowH + 2, list._h);
		EXPECT_EQ(2 * widest + 11, list._w);
		if (selected >= 10) {
			EXPECT_EQ(110 - list._w / 2, list._x);
			EXPECT_EQ(40 - rowH * (selected - 10), list._y);
		} else {
			EXPECT_EQ(110, list._x);
		}
		EXPECT_GE(list._y, 0);
		EXPECT_LT(list._y + list._h, 200);
	}
	// An odd count gives the left column the larger half.
	make(21, 0);
	PopUpDialog odd(popup, 60, 45);
	EXPECT_EQ(11 * rowH + 2, odd._h);
}

TEST_F(PopUpTest, TwoColumnListsStayOnTheScreen) {
	// A name at least minWidth pixels wide makes the columns that wide.
	auto nameOfWidth = [this](int minWidth) {
		std::string name = "Wide";
		while (theme->getStringWidth(name.c_str()) < minWidth)
			name += 'M';
		return name;
	};
	struct Case {
		const char *name;
		int minWidth, selected;
		int x;  // -1: right edge at the screen's last column
		int w;  // 0: twice the widest name plus 11
	} cases[] = {
		{"wider than the screen", 160, 3, 0, 319},
		{"shifted left past the edge", 115, 12, 0, 0},
		{"running off the right edge", 115, 3, -1, 0},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		make(20, c.selected);
		const std::string wide = nameOfWidth(c.minWidth);
		popup->appendEntry(wide.c_str(), 999);
		PopUpDialog list(popup, 60, 45);
		ASSERT_TRUE(list.isTwoColumns());
		const int expectedW = c.w ? c.w : 2 * theme->getStringWidth(wide.c_str()) + 11;
		ASSERT_LT(expectedW, 320);
		EXPECT_EQ(expectedW, list._w);
		EXPECT_EQ(c.x >= 0 ? c.x : 320 - 1 - expectedW, list._x);
		EXPECT_GE(list._x, 0);
		EXPECT_LT(list._x + list._w, 320);
	}
}

TEST_F(PopUpTest, ClickClickPicksAnEntry) {
	make(5, 2);
	wait(20);
	click(60, 45);  // opens the list; the quick release keeps it open
	wait(20);
	move(150, listRowY(4, 2));
	click(150, listRowY(4, 2));
	wait(20);
	escape();
	EXPECT_EQ(-1, dialog->runModal());
	EXPECT_EQ(4, popup->getSelected());
	EXPECT_EQ((std::vector<uint32>{104}), picks());
}

TEST_F(PopUpTest, PressDragReleasePicksTheEntryUnderTheRelease) {
	make(5, 2);
	wait(20);
	press(60, 45);
	wait(20);
	move(150, listRowY(0, 2));
	release(150, listRowY(0, 2));
	wait(20);
	escape();
	dialog->runModal();
	EXPECT_EQ(0, popup->getSelected());
	EXPECT_EQ((std::vector<uint32>{100}), picks());
}

TEST_F(PopUpTest, ChoicesThatChangeNothingSendNothing) {
	struct Case {
		const char *name;
		std::function<void(PopUpTest &)> script;
	} cases[] = {
		{"release outside after a drag",
		 [](PopUpTest &t) {
			 t.press(60, 45);
			 t.wait(20);
			 t.move(150, t.listRowY(4, 2));
			 t.move(5, 190);
			 t.release(5, 190);
		 }},
		{"Escape in the list",
		 [](PopUpTest &t) {
			 t.press(60, 45);
			 t.wait(20);
			 t.move(150, t.listRowY(4, 2));
			 t.key(Common::KEYCODE_ESCAPE, 27);
		 }},
		{"the entry already selected",
		 [](PopUpTest &t) {
			 t.press(60, 45);
			 t.wait(400);
			 t.move(150, t.listRowY(2, 2));
			 t.release(150, t.listRowY(2, 2));
		 }},
	};
	for (auto &c : cases) {
		SCOPED_TRACE(c.name);
		make(5, 2);
		events().clear();
		wait(20);
		c.script(*this);
		wait(20);
		escape();
		dialog->runModal();
		EXPECT_EQ(2, popup->getSelected());
		EXPECT_TRUE(picks().empty());
		EXPECT_EQ(0, g_gui.dialogCount());
	}
}

TEST_F(PopUpTest, DisabledWidgetDoesNotOpen) {
	make(5, 2);
	popup->clearFlags(kWidgetEnabled);
	wait(20);
	click(60, 45);
	escape();
	EXPECT_EQ(-1, dialog->runModal());
	EXPECT_EQ(2, popup->getSelected());
}

TEST_F(PopUpTest, KeysSkipSeparatorsButHomeAndEndDoNot) {
	make(0);
	popup->appendEntry("First", 1);
	popup->appendEntry("", 0);
	popup->appendEntry("Second", 2);
	popup->appendEntry("", 0);
	dialog->open();
	PopUpDialog list(popup, 60, 45);
	struct Case {
		int keycode;
		int selection;
	} steps[] = {{274, 0}, {274, 2}, {274, 2}, {279, 3}, {273, 2}, {273, 0}, {273, 0}, {278, 0}};
	for (auto &s : steps) {
		list.handleKeyDown(0, s.keycode, 0);
		EXPECT_EQ(s.selection, list.getSelection()) << s.keycode;
	}
	// The wheel moves like the arrow keys; 0 does nothing.
	list.handleMouseWheel(0, 0, 1);
	EXPECT_EQ(2, list.getSelection());
	list.handleMouseWheel(0, 0, 0);
	EXPECT_EQ(2, list.getSelection());
	// The mouse never highlights a separator: it restores the choice.
	list.handleMouseMoved(20, 2 + 1 * rowH + 1, 0);
	EXPECT_EQ(-1, list.getSelection());
	dialog->close();
}

TEST_F(PopUpTest, SelectByTagAndClear) {
	make(4, 0);
	popup->selectByTag(103);
	EXPECT_EQ(3, popup->getSelected());
	popup->selectByTag(999);
	EXPECT_EQ(3, popup->getSelected());
	popup->setSelected(9);
	EXPECT_EQ(-1, popup->getSelected());
	popup->setSelected(1);
	popup->clearEntries();
	EXPECT_EQ(-1, popup->getSelected());
	EXPECT_EQ(0, popup->numEntries());
}

TEST_F(PopUpTest, DrawsLabelAndSelectedName) {
	make(3, 1);
	dialog->open();
	popup->draw();
	auto fields = theme->callsOf("popup");
	ASSERT_EQ(1u, fields.size());
	EXPECT_EQ("Entry 1", fields[0].text);
	EXPECT_EQ(Common::Rect(110, 40, 250, 56), fields[0].r);
	EXPECT_TRUE(theme->drewText("Music:"));
	dialog->close();
}

// A theme may pull the field into the label's room and start its text left
// of the field's edge: the field stays a valid rectangle, so both values are
// used as the theme gives them.
TEST_F(PopUpTest, SpacingAndPaddingBelowZeroFromAThemeAreTakenAsGiven) {
	make(3, 1);
	LayoutEvaluator *ev = g_gui.evaluator();
	ev->setVar("PopUpWidget.labelSpacing", -10);
	ev->setVar("PopUpWidget.leftPadding", -3);
	popup->relayout();
	dialog->open();
	theme->calls.clear();
	popup->draw();
	auto fields = theme->callsOf("popup");
	ASSERT_EQ(1u, fields.size());
	EXPECT_EQ(Common::Rect(50 + 60 - 10, 40, 250, 56), fields[0].r);
	EXPECT_EQ(-3, fields[0].b);
	dialog->close();
}

// A label spacing wider than the field leaves the open list no room: it
// opens at its narrowest with the rectangle check's warning instead of
// drawing its rows inside out.
TEST_F(PopUpTest, ALabelSpacingWiderThanTheFieldOpensTheListAtItsNarrowest) {
	make(3, 1);
	g_gui.evaluator()->setVar("PopUpWidget.labelSpacing", 5000);
	popup->relayout();
	dialog->open();
	testing::internal::CaptureStderr();
	PopUpDialog list(popup, 60, 45);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed isValidRect()")) << warnings;
	EXPECT_EQ(3, list.getWidth());
	theme->calls.clear();
	list.drawDialog();
	for (auto &t : theme->callsOf("text"))
		EXPECT_TRUE(t.r.isValidRect()) << t.text;
	dialog->close();
}

// A one-column list three pixels wide still has room for its rows (one
// pixel of frame on each side, the text one pixel further in): it keeps
// the width the field gives it, and nothing is reported.
TEST_F(PopUpTest, AOneColumnListThreePixelsWideKeepsItsWidth) {
	make(3, 1);
	// 200 wide, label width 60: the field leaves 200 - fh - 60 - spacing.
	g_gui.evaluator()->setVar("PopUpWidget.labelSpacing", 200 - fh - 60 - 3);
	popup->relayout();
	dialog->open();
	testing::internal::CaptureStderr();
	PopUpDialog list(popup, 60, 45);
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_EQ(std::string::npos, warnings.find("Assertion failed")) << warnings;
	EXPECT_FALSE(list.isTwoColumns());
	EXPECT_EQ(3, list.getWidth());
	theme->calls.clear();
	list.drawDialog();
	const std::vector<ThemeCall> texts = theme->callsOf("text");
	EXPECT_EQ(3u, texts.size());
	for (auto &t : texts)
		EXPECT_TRUE(t.r.isValidRect()) << t.text;
	dialog->close();
}

TEST_F(PopUpTest, HoverHighlightsTheFieldAndDisablingGreysTheLabel) {
	make(3, 1);
	dialog->open();
	theme->calls.clear();
	dialog->handleMouseMoved(150, 45, 0);
	EXPECT_TRUE(popup->getFlags() & kWidgetHighlighted);
	auto fields = theme->callsOf("popup");
	ASSERT_EQ(1u, fields.size());
	EXPECT_EQ((int)Theme::kStateHighlighted, fields[0].state);
	EXPECT_EQ((int)Theme::kTextAlignLeft, fields[0].a);
	EXPECT_EQ(4, fields[0].b);  // the built-in left padding

	dialog->handleMouseMoved(150, 150, 0);
	EXPECT_FALSE(popup->getFlags() & kWidgetHighlighted);
	fields = theme->callsOf("popup");
	ASSERT_EQ(2u, fields.size());
	EXPECT_EQ((int)Theme::kStateEnabled, fields[1].state);

	popup->clearFlags(kWidgetEnabled);
	theme->calls.clear();
	popup->draw();
	EXPECT_EQ((int)Theme::kStateDisabled, theme->callsOf("popup")[0].state);
	ThemeCall label{};
	for (auto &t : theme->callsOf("text"))
		if (t.text == "Music:")
			label = t;
	EXPECT_EQ((int)Theme::kStateDisabled, label.state);
	EXPECT_EQ((int)Theme::kTextAlignRight, label.a);
	EXPECT_EQ(Common::Rect(52, 43, 112, 43 + fh), label.r);
	dialog->close();
}

// The list dialog moves its highlight through highlightEntry, highlightNext
// and highlightPrevious and finds the row under a point with entryAt.
class PopUpDialogNameProbe : public PopUpDialog {
public:
	using PopUpDialog::PopUpDialog;

	template <class T>
	static auto entryCheck(int) -> decltype((void)std::declval<T &>().highlightEntry(0), std::true_type());
	template <class T>
	static std::false_type entryCheck(...);
	template <class T>
	static auto nextCheck(int) -> decltype((void)std::declval<T &>().highlightNext(), std::true_type());
	template <class T>
	static std::false_type nextCheck(...);
	template <class T>
	static auto previousCheck(int) -> decltype((void)std::declval<T &>().highlightPrevious(), std::true_type());
	template <class T>
	static std::false_type previousCheck(...);
	template <class T>
	static auto atCheck(int) -> decltype((void)std::declval<T &>().entryAt(0, 0), std::true_type());
	template <class T>
	static std::false_type atCheck(...);

	static bool hasHighlightEntry() { return decltype(entryCheck<PopUpDialogNameProbe>(0))::value; }
	static bool hasHighlightNext() { return decltype(nextCheck<PopUpDialogNameProbe>(0))::value; }
	static bool hasHighlightPrevious() { return decltype(previousCheck<PopUpDialogNameProbe>(0))::value; }
	static bool hasEntryAt() { return decltype(atCheck<PopUpDialogNameProbe>(0))::value; }
};

TEST_F(PopUpTest, TheListsHighlightAndHitTestGoByTheirOwnNames) {
	EXPECT_TRUE(PopUpDialogNameProbe::hasHighlightEntry()) << "the list dialog has no highlightEntry (item)";
	EXPECT_TRUE(PopUpDialogNameProbe::hasHighlightNext()) << "the list dialog has no highlightNext";
	EXPECT_TRUE(PopUpDialogNameProbe::hasHighlightPrevious()) << "the list dialog has no highlightPrevious";
	EXPECT_TRUE(PopUpDialogNameProbe::hasEntryAt()) << "the list dialog has no entryAt (x, y)";
}

// Drawing a row of the list needs a real entry: a negative one stops the
// program with the check's condition and the pop-up's source path.
class PopUpRowProbe : public PopUpDialog {
public:
	using PopUpDialog::PopUpDialog;
	using PopUpDialog::drawEntry;
};

using PopUpDeathTest = PopUpTest;

TEST_F(PopUpDeathTest, ANegativeRowNamesThePopUpsSource) {
	make(3, 1);
	PopUpRowProbe list(popup, 60, 45);
	EXPECT_DEATH(list.drawEntry(-1, false), "Assertion failed entry >= 0 \\(gui/PopUpWidget, [0-9]+\\)");
}

} // End of anonymous namespace
