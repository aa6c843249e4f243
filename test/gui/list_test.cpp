#include "gui/ListWidget.h"
#include "gui/ScrollBarWidget.h"
#include "test/gui/gui_fixture.h"

#include <stdio.h>

#include <string>

using namespace GUI;
using namespace gui_test;

namespace {

class ListTest : public GuiTest {
protected:
	// A list at (10, 10) of the dialog, which sits at (20, 20).
	void make(int count, int height = 100, bool editable = false) {
		LayoutEvaluator *ev = g_gui.evaluator();
		ev->setVar("TestList.x", 10);
		ev->setVar("TestList.y", 10);
		ev->setVar("TestList.w", 200);
		ev->setVar("TestList.h", height);
		dialog.reset(new LoggingDialog(20, 20, 280, 170));
		list = new ListWidget(dialog.get(), "TestList");
		list->setEditable(editable);
		Common::StringList items;
		for (int i = 0; i < count; i++) {
			char name[16];
			snprintf(name, sizeof(name), "Item %03d", i);
			items.push_back(name);
		}
		list->setList(items);
		rowHeight = theme->getFontHeight() + 2;
	}
	void setItems(std::vector<const char *> names) {
		Common::StringList items;
		for (auto n : names)
			items.push_back(n);
		list->setList(items);
	}
	void openDialog() {
		dialog->open();
		dialog->log.entries.clear();
	}
	bool keyDown(int keycode, uint16 ascii = 0) { return list->handleKeyDown(ascii, keycode, 0); }
	// Dialog coordinates of a row of the list.
	int rowY(int row) const { return 10 + 2 + row * rowHeight + 1; }
	const CommandLog &log() const { return dialog->log; }

	ListWidget *list = nullptr;
	int rowHeight = 0;
};

TEST_F(ListTest, EmptyListIgnoresEveryKeyAndPress) {
	make(0);
	openDialog();
	for (int keycode : {13, 273, 274, 280, 281, 278, 279}) {
		keyDown(keycode);
		list->handleKeyUp(0, keycode, 0);
		EXPECT_EQ(-1, list->getSelected()) << keycode;
	}
	keyDown('a', 'a');
	dialog->handleMouseDown(30, rowY(0), 1, 1);
	dialog->handleMouseUp(30, rowY(0), 1, 1);
	EXPECT_EQ(-1, list->getSelected());
	EXPECT_TRUE(log().entries.empty());

	// Drawn, it is its frame alone: no rows, no texts.
	theme->calls.clear();
	list->draw();
	auto frames = theme->callsOf("background");
	ASSERT_EQ(1u, frames.size());
	EXPECT_EQ(Theme::kBackgroundBorder, frames[0].a);
	EXPECT_TRUE(theme->callsOf("text").empty());
}

TEST_F(ListTest, RowsFitTheHeightAndPressesHitRows) {
	make(30);
	EXPECT_EQ((100 - 4) / rowHeight, list->getEntriesPerPage());
	openDialog();
	struct Case {
		int y;
		int item;
	} cases[] = {{10 + 2 + 2 * rowHeight, 2}, {10 + 2 + 3 * rowHeight - 1, 2}, {10 + 1, 2}, {10 + 2, 0}};
	for (auto &c : cases) {
		dialog->handleMouseDown(30, c.y, 1, 1);
		dialog->handleMouseUp(30, c.y, 1, 1);
		EXPECT_EQ(c.item, list->getSelected()) << c.y;
	}
	// Only real changes are announced.
	EXPECT_EQ(2, log().count(kListSelectionChangedCmd));
}

// A theme may move the rows with paddings below zero: every rectangle the
// list draws stays valid, so the values are used as the theme gives them.
TEST_F(ListTest, PaddingsBelowZeroFromAThemeAreTakenAsGiven) {
	LayoutEvaluator *ev = g_gui.evaluator();
	ev->setVar("ListWidget.topPadding", -4);
	ev->setVar("ListWidget.bottomPadding", -6);
	make(30);
	EXPECT_EQ((100 + 4 + 6) / rowHeight, list->getEntriesPerPage());
	openDialog();

	// Row 1 starts rowHeight - 4 below the list's top edge.
	dialog->handleMouseDown(30, 10 + rowHeight - 4, 1, 1);
	dialog->handleMouseUp(30, 10 + rowHeight - 4, 1, 1);
	EXPECT_EQ(1, list->getSelected());

	// The first row is drawn 4 pixels above the list's top (20 + 10).
	theme->calls.clear();
	list->draw();
	bool drewFirstRow = false;
	for (const ThemeCall &c : theme->callsOf("text")) {
		if (c.text == "Item 000") {
			drewFirstRow = true;
			EXPECT_EQ(30 - 4, c.r.top);
		}
	}
	EXPECT_TRUE(drewFirstRow);
}

// The side paddings below zero widen the selected row to the left and to the
// right and start its text left of the row; the rectangles stay valid.
TEST_F(ListTest, SidePaddingsBelowZeroFromAThemeAreTakenAsGiven) {
	LayoutEvaluator *ev = g_gui.evaluator();
	ev->setVar("ListWidget.leftPadding", -1);
	ev->setVar("ListWidget.hlLeftPadding", -2);
	ev->setVar("ListWidget.hlRightPadding", -3);
	make(5);
	list->setNumberingMode(-1);
	openDialog();
	list->setSelected(0);
	theme->calls.clear();
	list->draw();
	bool drewSelectedRow = false;
	for (const ThemeCall &c : theme->callsOf("text")) {
		if (c.text == "Item 000") {
			drewSelectedRow = true;
			// The list's left edge is at 20 + 10; the row is 200 + 2 + 3 wide.
			EXPECT_EQ(30 - 2, c.r.left);
			EXPECT_EQ(30 - 2 + 200 + 2 + 3, c.r.right);
			EXPECT_EQ(-1, c.b);
		}
	}
	EXPECT_TRUE(drewSelectedRow);
}

// The number label spans the highlight padding, the widest label and the
// left padding twice. A left padding that keeps that span is used as given;
// one that would turn the label inside out stops where the span is empty,
// with the layout reader's warning.
TEST_F(ListTest, ALeftPaddingThatWouldInvertTheNumberLabelIsLimited) {
	struct Case {
		int leftPadding;
		bool limited;
	} cases[] = {{-1, false}, {-1000, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.leftPadding);
		g_gui.evaluator()->setVar("ListWidget.hlLeftPadding", 0);
		g_gui.evaluator()->setVar("ListWidget.leftPadding", c.leftPadding);
		testing::internal::CaptureStderr();
		make(5);
		openDialog();
		const std::string warnings = testing::internal::GetCapturedStderr();
		const int labelWidth = theme->getStringWidth(" 5. ");
		const int used = c.limited ? -(labelWidth / 2) : c.leftPadding;
		const std::string warning = "Layout value ListWidget.leftPadding = " + std::to_string(c.leftPadding) +
		                            " is out of range; " + std::to_string(used) + " is used";
		EXPECT_EQ(c.limited, warnings.find(warning) != std::string::npos) << warnings;

		theme->calls.clear();
		list->draw();
		bool drewLabel = false;
		for (const ThemeCall &t : theme->callsOf("text")) {
			if (t.text == " 1. ") {
				drewLabel = true;
				EXPECT_EQ(30, t.r.left);
				EXPECT_EQ(30 + labelWidth + 2 * used, t.r.right);
				EXPECT_EQ(used, t.b);
			}
		}
		EXPECT_TRUE(drewLabel);
	}
}

TEST_F(ListTest, NavigationKeys) {
	make(100);
	const int rows = list->getEntriesPerPage();
	struct Case {
		int start;
		int keycode;
		int result;
	} cases[] = {
		{-1, 274, 0},       {-1, 280, 0},        {0, 273, 0},  {5, 273, 4},   {99, 274, 99}, {0, 281, rows - 1},
		{95, 281, 99},      {3, 280, 0},         {50, 278, 0}, {-1, 279, 99}, {20, 280, 20 - (rows - 1)},
	};
	for (auto &c : cases) {
		list->setSelected(c.start);
		keyDown(c.keycode);
		list->handleKeyUp(0, c.keycode, 0);
		EXPECT_EQ(c.result, list->getSelected()) << c.start << " " << c.keycode;
		EXPECT_LE(list->getCurrentPos(), list->getSelected());
		EXPECT_GT(list->getCurrentPos() + rows, list->getSelected());
	}
	EXPECT_FALSE(keyDown(Common::KEYCODE_F1));
}

// A list shorter than one row shows no row at all. Page Up and Page Down
// still keep the selection to none or an item of the list, and announce only
// such a selection: an index past the end would be read by the next Enter.
TEST_F(ListTest, PagingAListWithoutAWholeRowKeepsTheSelectionInRange) {
	// The paddings take 2 + 2 pixels: one pixel short of a row.
	make(5, 4 + theme->getFontHeight() + 1);
	ASSERT_EQ(0, list->getEntriesPerPage());
	openDialog();
	struct Case {
		int start;
		int keycode;
	} cases[] = {{4, 280}, {2, 280}, {-1, 281}, {0, 281}, {-1, 280}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "from " << c.start << ", key " << c.keycode);
		list->setSelected(c.start);
		dialog->log.entries.clear();
		keyDown(c.keycode);
		list->handleKeyUp(0, c.keycode, 0);
		EXPECT_GE(list->getSelected(), -1);
		EXPECT_LT(list->getSelected(), 5);
		for (const auto &e : log().entries) {
			if (e.cmd == kListSelectionChangedCmd) {
				EXPECT_GE((int)e.data, -1);
				EXPECT_LT((int)e.data, 5);
			}
		}
	}
}

TEST_F(ListTest, SetSelectedCentresTheItem) {
	make(100);
	const int rows = list->getEntriesPerPage();
	list->setSelected(50);
	EXPECT_EQ(50 - rows / 2, list->getCurrentPos());
	EXPECT_EQ(1, log().count(kListSelectionChangedCmd));
	list->setSelected(50);
	EXPECT_EQ(1, log().count(kListSelectionChangedCmd));
	list->clearFlags(kWidgetEnabled);
	list->setSelected(7);
	EXPECT_EQ(50, list->getSelected());
	list->setSelected(99);
	// Nothing changes while disabled.
	EXPECT_EQ(50, list->getSelected());
}

TEST_F(ListTest, QuickSelectionTypesTheStartOfAnItem) {
	make(0);
	setItems({"Sam", "Space Quest", "Spy"});
	openDialog();
	keyDown('s', 's');
	system().advanceMillis(100);
	keyDown('p', 'p');
	EXPECT_EQ(1, list->getSelected());
	system().advanceMillis(400);
	keyDown('p', 'p');
	EXPECT_EQ(0, list->getSelected());

	setItems({"Alpha", "Beta", "Gamma"});
	system().advanceMillis(400);
	keyDown('C', 'c');  // first item after C
	EXPECT_EQ(2, list->getSelected());
	system().advanceMillis(400);
	keyDown('z', 'z');  // nothing matches or sorts after Z: no change
	EXPECT_EQ(2, list->getSelected());
	system().advanceMillis(400);
	EXPECT_TRUE(keyDown(315, 315));  // only the low byte, ';', is typed
	EXPECT_EQ(0, list->getSelected());
}

TEST_F(ListTest, DoubleClickOnTheSelectedRow) {
	make(20);
	wait(20);
	click(20 + 30, 20 + rowY(3));
	click(20 + 30, 20 + rowY(3));
	wait(600);
	click(20 + 30, 20 + rowY(5));  // new series on another row
	press(20 + 30, 20 + rowY(5));
	release(20 + 30, 20 + rowY(6));  // second release on another row
	escape();
	dialog->runModal();
	EXPECT_EQ(1, log().count(kListItemDoubleClickedCmd));
	EXPECT_EQ(2, log().count(kListSelectionChangedCmd));
	EXPECT_EQ(5, list->getSelected());
	ASSERT_FALSE(log().entries.empty());
	EXPECT_EQ(3u, log().entries[1].data);
}

TEST_F(ListTest, PressOnTheSelectedRowRedrawsWithoutACommand) {
	make(20);
	openDialog();
	list->setSelected(2);
	log();
	dialog->log.entries.clear();
	theme->calls.clear();
	dialog->handleMouseDown(30, rowY(2), 1, 1);
	EXPECT_TRUE(log().entries.empty());
	EXPECT_FALSE(theme->callsOf("text").empty());
}

TEST_F(ListTest, SetListWithFewerItemsKeepsTheViewInRange) {
	make(50);
	list->setSelected(40);
	ASSERT_GT(list->getCurrentPos(), 5);
	setItems({"a", "b", "c"});
	EXPECT_EQ(2, list->getCurrentPos());
	EXPECT_EQ(-1, list->getSelected());
	list->relayout();
	EXPECT_EQ(0, list->getCurrentPos());
}

TEST_F(ListTest, WheelScrollsTheViewNotTheSelection) {
	make(30);
	openDialog();
	list->setSelected(0);
	dialog->handleMouseWheel(30, rowY(1), 1);
	dialog->handleMouseWheel(30, rowY(1), 1);
	EXPECT_EQ(2, list->getCurrentPos());
	EXPECT_EQ(0, list->getSelected());
	dialog->handleMouseWheel(30, rowY(1), -1);
	EXPECT_EQ(1, list->getCurrentPos());
	EXPECT_EQ(1, list->scrollBar()->_currentPos);
}

TEST_F(ListTest, PressesOnTheRightStripPageThroughTheScrollBar) {
	make(30);
	list->setSelected(0);
	openDialog();
	const int rows = list->getEntriesPerPage();
	// The strip is the scroll bar's 9 pixels at the list's right edge; its
	// track below the slider pages down.
	const int stripX = 10 + 200 - 9 + 4;
	EXPECT_EQ(list->scrollBar(), dialog->findWidget(stripX, 10 + 90));
	EXPECT_EQ(list, dialog->findWidget(stripX - 5, 10 + 90));
	theme->calls.clear();
	dialog->handleMouseDown(stripX, 10 + 80, 1, 1);
	dialog->handleMouseUp(stripX, 10 + 80, 1, 1);
	EXPECT_EQ(rows, list->getCurrentPos());
	EXPECT_EQ(0, list->getSelected());
	// The list shows the new page.
	char firstShown[16];
	snprintf(firstShown, sizeof(firstShown), "Item %03d", rows);
	EXPECT_TRUE(theme->drewText(firstShown));
	EXPECT_EQ(0, log().count(kListSelectionChangedCmd));
}

TEST_F(ListTest, EditingInPlace) {
	make(5, 100, true);
	openDialog();
	list->setSelected(1);
	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	EXPECT_TRUE(list->isEditing());
	EXPECT_TRUE(system().getFeatureState((OSystem::Feature)2));
	keyDown(8);
	keyDown('X', 'X');
	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	EXPECT_FALSE(list->isEditing());
	EXPECT_FALSE(system().getFeatureState((OSystem::Feature)2));
	EXPECT_STREQ("Item 00X", list->getList()[1].c_str());
	ASSERT_EQ(1, log().count(kListItemActivatedCmd));

	// Escape aborts and keeps the old text.
	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	keyDown('Y', 'Y');
	keyDown(27);
	EXPECT_FALSE(list->isEditing());
	EXPECT_STREQ("Item 00X", list->getList()[1].c_str());
	EXPECT_EQ(1, log().count(kListItemActivatedCmd));
}

TEST_F(ListTest, HeldEnterStartsThenEndsTheEditThenActivates) {
	make(5, 100, true);
	openDialog();
	list->setSelected(0);
	keyDown(13);  // a fresh press starts editing
	EXPECT_TRUE(list->isEditing());
	keyDown(13);  // repeat: ends the edit
	EXPECT_FALSE(list->isEditing());
	EXPECT_EQ(1, log().count(kListItemActivatedCmd));
	keyDown(13);  // still held: activates
	EXPECT_FALSE(list->isEditing());
	EXPECT_EQ(2, log().count(kListItemActivatedCmd));
}

TEST_F(ListTest, NotEditableListActivatesOnEnter) {
	make(5);
	openDialog();
	list->setSelected(3);
	keyDown(13);
	EXPECT_FALSE(list->isEditing());
	ASSERT_EQ(1, log().count(kListItemActivatedCmd));
	EXPECT_EQ(3u, log().entries.back().data);
}

TEST_F(ListTest, SelectedRowIsInvertedWithFocusAndFramedWithout) {
	make(5);
	list->setNumberingMode(-1);
	openDialog();
	ASSERT_TRUE(list->hasFocus());
	list->setSelected(1);
	const int fh = theme->getFontHeight();
	const int row1 = 30 + 2 + rowHeight;
	// Rows start after the highlight padding (2); their text is shifted by
	// the left padding (4).
	struct Case {
		bool focused;
		bool inverted;
		bool framed;
	} cases[] = {{true, true, false}, {false, false, true}};
	for (auto &c : cases) {
		if (!c.focused)
			dialog->releaseFocus();
		theme->calls.clear();
		list->draw();
		ThemeCall selected{};
		for (auto &t : theme->callsOf("text"))
			if (t.text == "Item 001")
				selected = t;
		// The selected row spans the list less the highlight paddings.
		EXPECT_EQ(Common::Rect(32, row1, 32 + 200 - 2 - 1, row1 + fh), selected.r) << c.focused;
		EXPECT_EQ(c.inverted ? 1 : 0, selected.c);
		EXPECT_EQ(4, selected.b);
		int frames = 0;
		for (auto &b : theme->callsOf("background")) {
			if (b.a == Theme::kBackgroundSmallBorder) {
				frames++;
				EXPECT_EQ(Common::Rect(30, row1 - 1, 30 + 200 - 1, row1 + fh + 1), b.r);
			}
		}
		EXPECT_EQ(c.framed ? 1 : 0, frames);
	}

	// A row that was selected is drawn over its old width once more, so that
	// nothing of its highlight stays.
	const int textRight = 32 + 4 + theme->getStringWidth("Item 001");
	theme->calls.clear();
	list->setSelected(0);
	auto rowRight = [&]() {
		for (auto &t : theme->callsOf("text"))
			if (t.text == "Item 001")
				return (int)t.r.right;
		return -1;
	};
	EXPECT_EQ(32 + 197, rowRight());
	theme->calls.clear();
	list->draw();
	EXPECT_EQ(textRight, rowRight());
}

TEST_F(ListTest, LosingFocusOrPressingAnotherRowDropsTheEdit) {
	make(5, 100, true);
	openDialog();
	list->setSelected(1);
	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	keyDown('Z', 'Z');
	ASSERT_TRUE(list->isEditing());
	dialog->handleMouseDown(30, rowY(3), 1, 1);
	dialog->handleMouseUp(30, rowY(3), 1, 1);
	EXPECT_FALSE(list->isEditing());
	EXPECT_EQ(3, list->getSelected());
	EXPECT_STREQ("Item 001", list->getList()[1].c_str());
	EXPECT_FALSE(system().getFeatureState((OSystem::Feature)2));

	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	keyDown('Z', 'Z');
	ASSERT_TRUE(list->isEditing());
	dialog->releaseFocus();
	EXPECT_FALSE(list->isEditing());
	EXPECT_STREQ("Item 003", list->getList()[3].c_str());
	EXPECT_FALSE(system().getFeatureState((OSystem::Feature)2));
	// Neither way sends the edit as an activation.
	EXPECT_EQ(0, log().count(kListItemActivatedCmd));
}

TEST_F(ListTest, CaretBlinksOnlyWhileTheEditedRowIsInView) {
	make(30, 100, true);
	openDialog();
	list->setSelected(0);
	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	ASSERT_TRUE(list->isEditing());
	auto caretsAfterABlink = [&]() {
		theme->calls.clear();
		system().advanceMillis(400);
		list->handleTickle();
		return theme->callsOf("caret").size();
	};
	EXPECT_EQ(1u, caretsAfterABlink());
	// The wheel scrolls the edited row above the view.
	dialog->handleMouseWheel(30, rowY(1), 1);
	ASSERT_EQ(1, list->getCurrentPos());
	EXPECT_TRUE(list->isEditing());
	EXPECT_EQ(0u, caretsAfterABlink());
	EXPECT_EQ(0u, caretsAfterABlink());

	// Scrolled back, the row shows its caret again; below the page, where
	// the caret would reach past the list's bottom edge, it is not drawn.
	dialog->handleMouseWheel(30, rowY(1), -1);
	ASSERT_EQ(0, list->getCurrentPos());
	EXPECT_EQ(1u, caretsAfterABlink());
	keyDown(27);  // Escape drops the edit
	ASSERT_FALSE(list->isEditing());
	const int perPage = list->getEntriesPerPage();
	list->setSelected(perPage + 4);
	keyDown(13);
	list->handleKeyUp(0, 13, 0);
	ASSERT_TRUE(list->isEditing());
	EXPECT_EQ(1u, caretsAfterABlink());
	while (list->getSelected() - list->getCurrentPos() < perPage + 1)
		dialog->handleMouseWheel(30, rowY(1), -1);
	const int caretTop = rowY(perPage + 1) - 10;  // relative to the list
	ASSERT_GE(caretTop + theme->getFontHeight() - 1, list->getHeight());
	EXPECT_EQ(0u, caretsAfterABlink());
	EXPECT_EQ(0u, caretsAfterABlink());
}

TEST_F(ListTest, NumberedRowsStartTheirTextAtOneColumn) {
	make(12);
	openDialog();
	theme->calls.clear();
	list->draw();
	std::vector<int> numberRights, textLefts;
	for (auto &c : theme->callsOf("text")) {
		if (c.text.find(". ") != std::string::npos)
			numberRights.push_back(c.r.right);
		else
			textLefts.push_back(c.r.left);
	}
	ASSERT_FALSE(textLefts.empty());
	ASSERT_EQ(textLefts.size(), numberRights.size());
	const int labelWidth = theme->getStringWidth("12. ");
	for (int left : textLefts)
		EXPECT_EQ(20 + 10 + 2 + 4 + labelWidth, left);
	// The label of the last row sets the width even when it is not shown.
	ASSERT_LT(list->getEntriesPerPage(), 12);
	EXPECT_TRUE(theme->drewText(" 1. "));
	EXPECT_FALSE(theme->drewText("12. "));
}

// A caller that breaks the selection's range stops the program with the
// check's condition and the list's source path.
using ListDeathTest = ListTest;

TEST_F(ListDeathTest, OutOfRangeSelectionsNameTheListsSource) {
	make(3);
	EXPECT_DEATH(list->setSelected(3),
	             "Assertion failed item >= -1 && item < \\(int\\)_list.size\\(\\) \\(gui/ListWidget, [0-9]+\\)");
	EXPECT_DEATH(list->setSelected(-2),
	             "Assertion failed item >= -1 && item < \\(int\\)_list.size\\(\\) \\(gui/ListWidget, [0-9]+\\)");
	struct AbortProbe : ListWidget {
		using ListWidget::abortEditMode;
	};
	void (ListWidget::*abortEdit)() = &AbortProbe::abortEditMode;
	EXPECT_DEATH((list->*abortEdit)(),
	             "Assertion failed _selectedItem >= 0 \\(gui/ListWidget, [0-9]+\\)");
}

} // End of anonymous namespace
