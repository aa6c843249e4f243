/*
 * Runs GUI::ChooserDialog modally with queued clicks and keys and checks that runModal() returns
 * the index of the chosen row, or -1 when the dialog is left without a choice. The entries are set
 * before the run, and row() turns an index into a point to click. Steps given to call() look at
 * the dialog while it is open.
 */
#include "gui/chooser.h"

#include "gui/ListWidget.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

using namespace launcher_test;

namespace {

class ChooserTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		choose = centerIn<GUI::ChooserDialog>("defaultChooser_chooser_ok", "Pick", "defaultChooser_", "Choose");
		cancel = centerIn<GUI::ChooserDialog>("defaultChooser_chooser_cancel", "Pick", "defaultChooser_", "Choose");
	}
	static Common::StringList entries(std::initializer_list<const char *> texts) {
		Common::StringList list;
		for (const char *t : texts)
			list.push_back(t);
		return list;
	}
	// The centre of a row of the chooser's list.
	static Common::Point row(GUI::ChooserDialog &dlg, int n) {
		// The layout must be current before the list's geometry is read, since the dialog is not
		// open yet. With rows 12 pixels high, row 2 is clicked 2 + 24 + 6 = 32 pixels below the
		// list's top.
		dlg.relayout();
		GUI::ListWidget *list = dlg.list();
		const int rowH = list->getHeight() / list->getEntriesPerPage();
		return Common::Point(list->getAbsoluteX() + 20, list->getAbsoluteY() + 2 + n * rowH + rowH / 2);
	}
	Common::Point choose, cancel;
};

TEST_F(ChooserTest, TheChooseButtonFollowsTheSelection) {
	GUI::ChooserDialog dlg("Pick the game:", "defaultChooser_", "Choose");
	dlg.setEntries(entries({ "Only one" }));
	click(choose);  // disabled: nothing happens
	call([&] {
		EXPECT_EQ(1, g_gui.dialogCount());
		EXPECT_FALSE(dlg.chooseButton()->isEnabled());
	});
	click(row(dlg, 0));
	call([&] { EXPECT_TRUE(dlg.chooseButton()->isEnabled()); });
	// Clearing the selection and checking the button are separate queued steps, so the check comes
	// after the step that clears has ended.
	call([&] { dlg.list()->setSelected(-1); });
	call([&] { EXPECT_FALSE(dlg.chooseButton()->isEnabled()); });
	click(row(dlg, 0));
	click(choose);
	EXPECT_EQ(0, dlg.runModal());
	EXPECT_TRUE(drewTextContaining("Pick the game:"));
	EXPECT_TRUE(drewTextContaining("Only one"));
}

TEST_F(ChooserTest, DoubleClickReturnsTheRow) {
	GUI::ChooserDialog dlg("Pick", "defaultChooser_", "Choose");
	dlg.setEntries(entries({ "first", "second", "third" }));
	doubleClick(row(dlg, 2));
	EXPECT_EQ(2, dlg.runModal());
}

TEST_F(ChooserTest, CancelAndEscapeReturnMinusOne) {
	for (bool useEscape : { false, true }) {
		SCOPED_TRACE(useEscape);
		GUI::ChooserDialog dlg("Pick", "defaultChooser_", "Choose");
		dlg.setEntries(entries({ "first", "second" }));
		// Row 1 is selected first, so a result of -1 shows that leaving the dialog does not hand
		// back the selection.
		click(row(dlg, 1));
		if (useEscape)
			escape();
		else
			click(cancel);
		EXPECT_EQ(-1, dlg.runModal());
		modEvents().reset();
	}
}

TEST_F(ChooserTest, ChoosingWhileARowIsEditedEndsTheEditAndReturnsTheRow) {
	GUI::ChooserDialog dlg("Pick", "defaultChooser_", "Choose");
	dlg.setEntries(entries({ "first", "second" }));
	click(row(dlg, 1));
	key(Common::KEYCODE_RETURN, 13);  // the list stays editable
	call([&] { EXPECT_TRUE(dlg.list()->isEditing()); });
	// Typing changes the row's text while the edit is open. Choose must still return index 1 and
	// leave no edit running.
	key('x', 'x');
	click(choose);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_FALSE(dlg.list()->isEditing());
}

} // namespace
