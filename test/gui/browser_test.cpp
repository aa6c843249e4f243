/*
 * Runs GUI::BrowserDialog modally and checks its rows, the directory it shows, its result and the
 * path it stores. A test first queues keys, clicks and call() steps, and runModal() then plays
 * them in order, so a call() lambda sees the dialog in mid-run while code after runModal() sees it
 * closed. SetUp() builds a small tree and points browser_lastpath at it, which decides where the
 * dialog starts. The result is 1 for a choice, 0 for Cancel and -1 for Escape.
 */
#include "gui/browser.h"

#include "common/config-manager.h"
#include "common/fs.h"
#include "gui/ListWidget.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace launcher_test;

namespace {

// Binding a reference reads nothing from the constant, so it does not matter which of the two is
// initialized first.
const Common::String &kApp = Common::ConfigManager::kApplicationDomain;

// Copies the texts out of the list, so rows taken in one step can still be compared after the list
// has been filled again.
std::vector<std::string> rows(GUI::BrowserDialog &dlg) {
	std::vector<std::string> out;
	for (uint i = 0; i < dlg.list()->getList().size(); ++i)
		out.push_back(dlg.list()->getList()[i].c_str());
	return out;
}

class BrowserTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		// The names mix upper and lower case on purpose: by byte value "Zeta" would come before
		// "alpha", so only an order that ignores case gives alpha, empty, Zeta.
		tree.file("top/b.txt");
		tree.file("top/A.txt");
		tree.dir("top/Zeta");
		tree.dir("top/alpha/inner");
		tree.dir("top/empty");
		start(tree.path("top"));
		// These points are taken with directory mode on but are also clicked in file mode, so the
		// tests rely on the buttons having the same place in both modes.
		choose = centerIn<GUI::BrowserDialog>("browser_choose", "t", true);
		cancel = centerIn<GUI::BrowserDialog>("browser_cancel", "t", true);
		goUp = centerIn<GUI::BrowserDialog>("browser_up", "t", true);
	}
	void start(const std::string &dir) { cfg().set("browser_lastpath", dir.c_str(), kApp); }
	std::string shown(GUI::BrowserDialog &dlg) { return normalPath(dlg.getDirectory().path()); }

	Common::Point choose, cancel, goUp;
};

TEST_F(BrowserTest, ListsDirectoriesFirstIgnoringCaseAndOnlyDirectoriesInDirectoryMode) {
	struct Case {
		bool directoriesOnly;
		std::vector<std::string> rows;
	};
	const Case cases[] = {
		{ false, { "alpha/", "empty/", "Zeta/", "A.txt", "b.txt" } },
		{ true, { "alpha", "empty", "Zeta" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.directoriesOnly);
		GUI::BrowserDialog dlg("Pick", c.directoriesOnly);
		call([&] {
			EXPECT_EQ(c.rows, rows(dlg));
			EXPECT_EQ(-1, dlg.list()->getSelected());
		});
		escape();
		EXPECT_EQ(-1, dlg.runModal());
		modEvents().reset();
	}
	EXPECT_TRUE(drewTextContaining("Pick"));
}

TEST_F(BrowserTest, DirectoryModeChoosesTheSelectedRowOrTheDirectoryShown) {
	{
		GUI::BrowserDialog dlg("Pick", true);
		// Nothing is selected when the dialog opens (-1), so the first Down lands on row 0.
		key(Common::KEYCODE_DOWN);  // "alpha"
		click(choose);
		EXPECT_EQ(1, dlg.runModal());
		EXPECT_EQ(tree.path("top/alpha"), normalPath(dlg.getChoice().path()));
		// Chosen, not entered.
		EXPECT_EQ(tree.path("top"), shown(dlg));
	}
	// An empty directory leaves no row to select, so Choose has to fall back to the directory
	// shown.
	start(tree.path("top/empty"));
	{
		GUI::BrowserDialog dlg("Pick", true);
		call([&] { EXPECT_TRUE(rows(dlg).empty()); });
		click(choose);
		EXPECT_EQ(1, dlg.runModal());
		EXPECT_EQ(tree.path("top/empty"), normalPath(dlg.getChoice().path()));
	}
}

TEST_F(BrowserTest, ReturnEntersADirectoryAndChoosesAFile) {
	GUI::BrowserDialog dlg("Pick", false);
	key(Common::KEYCODE_DOWN);  // "alpha/"
	key(Common::KEYCODE_RETURN, 13);
	call([&] {
		EXPECT_EQ(tree.path("top/alpha"), shown(dlg));
		EXPECT_EQ((std::vector<std::string>{ "inner/" }), rows(dlg));
		EXPECT_EQ(-1, dlg.list()->getSelected());
	});
	// Go up lists "top" again, where the last of the five rows is a file. Return on it ends the
	// run with 1 instead of entering anything.
	click(goUp);
	key(Common::KEYCODE_END);  // "b.txt"
	key(Common::KEYCODE_RETURN, 13);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_EQ(tree.path("top/b.txt"), normalPath(dlg.getChoice().path()));
}

TEST_F(BrowserTest, FileModeChooseNeedsARowAndEntersADirectoryRow) {
	GUI::BrowserDialog dlg("Pick", false);
	click(choose);  // nothing selected: nothing happens
	call([&] { EXPECT_EQ(1, g_gui.dialogCount()); });
	key(Common::KEYCODE_DOWN);
	key(Common::KEYCODE_DOWN);  // "empty/"
	click(choose);
	call([&] {
		EXPECT_EQ(tree.path("top/empty"), shown(dlg));
		EXPECT_EQ(-1, dlg.list()->getSelected());
	});
	// Choose only entered a directory here and never ended the run, so after Cancel there is still
	// no valid choice.
	click(cancel);
	EXPECT_EQ(0, dlg.runModal());
	EXPECT_FALSE(dlg.getChoice().isValid());
}

TEST_F(BrowserTest, CancelAndEscapeKeepThePreviousChoice) {
	GUI::BrowserDialog dlg("Pick", true);
	// No row is selected, so this chooses "top" itself. The two runs that follow reuse the same
	// dialog and must leave that choice alone.
	click(choose);
	ASSERT_EQ(1, dlg.runModal());
	const std::string first = normalPath(dlg.getChoice().path());
	click(cancel);
	EXPECT_EQ(0, dlg.runModal());
	escape();
	EXPECT_EQ(-1, dlg.runModal());
	EXPECT_EQ(first, normalPath(dlg.getChoice().path()));
}

TEST_F(BrowserTest, GoUpAtTheTopOfTheTreeStaysThere) {
	start("/");
	GUI::BrowserDialog dlg("Pick", true);
	// The contents of the real root differ between machines, so the rows listed before the click
	// serve as the expected value.
	std::vector<std::string> before;
	call([&] { before = rows(dlg); });
	click(goUp);
	call([&] {
		EXPECT_EQ("/", shown(dlg));
		EXPECT_EQ(before, rows(dlg));
	});
	escape();
	dlg.runModal();
}

TEST_F(BrowserTest, TheLastDirectoryIsRememberedAndAVanishedOneFallsBackToTheCurrentDirectory) {
	{
		GUI::BrowserDialog dlg("Pick", true);
		key(Common::KEYCODE_DOWN);
		key(Common::KEYCODE_RETURN, 13);  // into "alpha"
		escape();
		dlg.runModal();
		// Even a cancelled run remembers where it was.
		EXPECT_EQ(tree.path("top/alpha"), normalPath(cfg().get("browser_lastpath")));
		// Without the key, the same browser starts where it was.
		cfg().removeKey("browser_lastpath", kApp);
		escape();
		dlg.runModal();
		EXPECT_EQ(tree.path("top/alpha"), shown(dlg));
	}
	// SetUp() creates no such directory. The fallback has to show up both in the dialog and in the
	// stored key, which the run overwrites.
	start(tree.path("deleted"));
	GUI::BrowserDialog dlg("Pick", true);
	escape();
	dlg.runModal();
	const std::string current = normalPath(FilesystemNode(".").path());
	EXPECT_EQ(current, shown(dlg));
	EXPECT_EQ(current, normalPath(cfg().get("browser_lastpath")));
}

TEST_F(BrowserTest, ADirectoryThatVanishedShowsEmptyAndGoUpListsItsParentAgain) {
	GUI::BrowserDialog dlg("Pick", true);
	// Deleting inside the run means the list was already filled: the row "alpha" is still there
	// for Down and Return although its directory is gone.
	call([&] { fs::remove_all(tree.path("top/alpha")); });
	key(Common::KEYCODE_DOWN);
	key(Common::KEYCODE_RETURN, 13);
	call([&] {
		EXPECT_EQ(1, g_gui.dialogCount());
		EXPECT_TRUE(rows(dlg).empty());
		EXPECT_EQ(tree.path("top/alpha"), shown(dlg));
	});
	click(goUp);
	call([&] { EXPECT_EQ((std::vector<std::string>{ "empty", "Zeta" }), rows(dlg)); });
	escape();
	EXPECT_EQ(-1, dlg.runModal());
}

// Entering a directory that cannot be listed shows it empty, with its path,
// and nothing else: no message stops the walk, and Go up still works.
TEST_F(BrowserTest, ADirectoryThatCannotBeListedIsShownEmptyWithoutAMessage) {
	for (bool directoriesOnly : { true, false }) {
		SCOPED_TRACE(directoriesOnly);
		// The previous pass deleted "alpha" and the key may have moved, so both are set up again
		// before the second mode is tried.
		tree.dir("top/alpha/inner");
		start(tree.path("top"));
		GUI::BrowserDialog dlg("Pick", directoriesOnly);
		call([&] { fs::remove_all(tree.path("top/alpha")); });
		key(Common::KEYCODE_DOWN);
		key(Common::KEYCODE_RETURN, 13);
		call([&] {
			EXPECT_EQ(1, g_gui.dialogCount());
			EXPECT_FALSE(drewTextContaining("could not read"));
			EXPECT_TRUE(rows(dlg).empty());
			EXPECT_EQ(tree.path("top/alpha"), shown(dlg));
			EXPECT_EQ(tree.path("top/alpha"), normalPath(cfg().get("browser_lastpath")));
		});
		click(goUp);
		call([&] { EXPECT_EQ(tree.path("top"), shown(dlg)); });
		escape();
		EXPECT_EQ(-1, dlg.runModal());
		modEvents().reset();
	}
}

TEST_F(BrowserTest, DoubleClickOnARowEntersIt) {
	GUI::BrowserDialog dlg("Pick", true);
	// The row's position is needed before runModal(), so the layout is brought up to date first.
	dlg.relayout();
	GUI::ListWidget *list = dlg.list();
	const int rowH = list->getHeight() / list->getEntriesPerPage();
	// "Zeta" is row 2 in directory mode. With rows 10 pixels high the y offset is 2 + 2 * 10 + 5 =
	// 27, the middle of the third row.
	const Common::Point zeta(list->getAbsoluteX() + 20, list->getAbsoluteY() + 2 + 2 * rowH + rowH / 2);
	doubleClick(zeta);
	call([&] { EXPECT_EQ(tree.path("top/Zeta"), shown(dlg)); });
	escape();
	dlg.runModal();
}

} // namespace
