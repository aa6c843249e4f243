/*
 * Runs the launcher dialog against scripted input, a temporary configuration file and fake
 * engines. A typical test prepares domains and game files, builds the dialog, works out click
 * points and queues clicks, keys and call() steps; nothing queued happens until runModal() plays
 * the script. Checks on a state in the middle of the run therefore sit in call() steps, and checks
 * on the outcome follow runModal(). The configuration and modEvents() are shared by the whole
 * binary, so tests that loop over cases clean up between rounds.
 */
#include "gui/launcher.h"

#include "base/version.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/game.h"
#include "gui/ListWidget.h"
#include "gui/browser.h"
#include "gui/chooser.h"
#include "gui/eval.h"
#include "gui/massadd.h"
#include "gui/message.h"
#include "gui/widget.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace launcher_test;

namespace {

// The SDL 1.2 key code of the left Shift key.
const int kShiftKeycode = 304;

// Copies the visible texts in list order into standard strings, which gtest can compare and print.
std::vector<std::string> rows(const GUI::LauncherDialog &dlg) {
	std::vector<std::string> out;
	for (uint i = 0; i < dlg.list()->getList().size(); ++i)
		out.push_back(dlg.list()->getList()[i].c_str());
	return out;
}

// Runs parallel to rows(): entry i is the configuration domain behind row i.
std::vector<std::string> domainsOf(const GUI::LauncherDialog &dlg) {
	std::vector<std::string> out;
	for (uint i = 0; i < dlg.domains().size(); ++i)
		out.push_back(dlg.domains()[i].c_str());
	return out;
}

// The cast is unchecked and callers use the result at once, so the name must exist and belong to a
// button.
GUI::ButtonWidget *button(GUI::Dialog &dlg, const char *name) {
	return static_cast<GUI::ButtonWidget *>(dlg.findWidgetByName(name));
}

// The helpers find click points by building a throwaway dialog of the same kind beforehand,
// because the one to be clicked does not exist until the script is already playing.
class LauncherTest : public LauncherTestBase {
protected:
	// A null gameid or description leaves the key out altogether, which is how tests reach the
	// launcher's fallbacks.
	void addDomain(const char *name, const char *gameid, const char *description) {
		cfg().addGameDomain(name);
		if (gameid)
			cfg().set("gameid", gameid, name);
		if (description)
			cfg().set("description", description, name);
	}

	Common::Point editOk() {
		// The edit dialog works on a domain of the configuration, so a temporary one is made for
		// the probe and removed again; otherwise it would show up as an extra game.
		cfg().addGameDomain("zz-probe");
		Common::Point p;
		{
			// The inner block destroys the probe before its domain is removed.
			GUI::EditGameDialog probe("zz-probe", "");
			p = centerOf(probe, "gameoptions_ok");
		}
		cfg().removeGameDomain("zz-probe");
		return p;
	}
	Common::Point browserChoose() { return centerIn<GUI::BrowserDialog>("browser_choose", "t", true); }
	// Pass the full text and both labels that the launcher will show, so that the probe is laid
	// out like the real box. The defaults describe a box with a single "OK" button.
	Common::Point messageButton(const char *text, const char *label, const char *def = "OK", const char *alt = 0) {
		GUI::MessageDialog probe(text, def, alt);
		return buttonCenter(probe, label);
	}
	// Add Game; the browser lists "gone", which disappears before it is chosen.
	void chooseADirectoryThatVanishes(GUI::LauncherDialog &dlg) {
		tree.dir("games/gone");
		tree.file("games/gone/alpha.dat");
		// The browser starts in the parent folder, so "gone" is a row that can be selected.
		cfg().set("browser_lastpath", tree.path("games").c_str(), Common::ConfigManager::kApplicationDomain);
		click(centerOf(dlg, "launcher_addGame_button"));
		// Runs after the pass that opened the browser, so the folder is listed first and deleted
		// before Down and Choose reach it. The function uses only the fixture's tree, so it can
		// run after this helper has returned; a captured local could not.
		call([&] { fs::remove_all(tree.path("games/gone")); });
		key(Common::KEYCODE_DOWN);
		click(browserChoose());
	}
};

// Covers the three sources of a row's text: the domain's own description, the engine's description
// of its gameid, and the engine's description of the domain name.
TEST_F(LauncherTest, GameListIsSortedByDescriptionIgnoringCase) {
	addDomain("b", "alpha", "beta");
	addDomain("a", "alpha", "Alpha");
	addDomain("a2", "alpha", "alpha2");
	addDomain("engine-named", "alpha", nullptr);   // the engine's "Alpha Quest"
	addDomain("gamma", nullptr, nullptr);          // the name is the game id
	addDomain("unknown", "nobodyknows", nullptr);  // not listed
	addDomain("same1", "alpha", "Same");
	addDomain("same2", "alpha", "same");

	GUI::LauncherDialog dlg;
	// Without regard to case, "Alpha" comes before "Alpha Quest" as its prefix, and that before
	// "alpha2" because a space sorts below the digit 2.
	const std::vector<std::string> expected = { "Alpha", "Alpha Quest", "alpha2", "beta", "Gamma Tales", "same", "Same" };
	std::vector<std::string> shown = rows(dlg);
	// The two equal ones may come in either order: the domain map decides.
	ASSERT_EQ(expected.size(), shown.size());
	// Only the first five rows have a fixed place; the last two compare equal.
	for (size_t i = 0; i < 5; ++i)
		EXPECT_EQ(expected[i], shown[i]) << i;
	EXPECT_TRUE((shown[5] == "same" && shown[6] == "Same") || (shown[5] == "Same" && shown[6] == "same"));

	const std::vector<std::string> domains = domainsOf(dlg);
	ASSERT_EQ(shown.size(), domains.size());
	for (size_t i = 0; i < shown.size(); ++i) {
		const std::string &d = domains[i];
		// Ties each row to its domain through the stored description. Domains without one give an
		// empty string here and are checked by index below: "engine-named" at 1 and "gamma" at 4.
		const std::string desc = cfg().get("description", d.c_str()).c_str();
		if (!desc.empty()) {
			EXPECT_EQ(desc, shown[i]) << d;
		}
	}
	EXPECT_EQ("a", domains[0]);
	EXPECT_EQ("engine-named", domains[1]);
	EXPECT_EQ("gamma", domains[4]);
}

TEST_F(LauncherTest, EmptyConfigurationDisablesTheGameButtonsAndQuitRemovesTheLastSelection) {
	// Names a game that has no domain, so there is nothing to select and the stale key has to go.
	cfg().set("lastselectedgame", "gone", Common::ConfigManager::kApplicationDomain);
	GUI::LauncherDialog dlg;
	EXPECT_TRUE(rows(dlg).empty());
	for (const char *name : { "launcher_start_button", "launcher_editGame_button", "launcher_removeGame_button" })
		EXPECT_FALSE(button(dlg, name)->isEnabled()) << name;
	EXPECT_TRUE(button(dlg, "launcher_addGame_button")->isEnabled());

	// A click on the disabled button must do nothing. If it started a game, the run would end
	// before Quit and not with -1.
	click(centerOf(dlg, "launcher_start_button"));
	click(centerOf(dlg, "launcher_quit_button"));
	EXPECT_EQ(-1, dlg.runModal());
	EXPECT_EQ("", std::string(cfg().getActiveDomainName().c_str()));
	EXPECT_FALSE(cfg().hasKey("lastselectedgame", Common::ConfigManager::kApplicationDomain));
	EXPECT_EQ(std::string::npos, tree.read("zivezez.ini").find("lastselectedgame"));
	// read() gives an empty string for a missing file, which would satisfy the check above by
	// itself, so the file's presence is checked too.
	EXPECT_TRUE(fs::exists(iniPath));
}

// Plays the same setup once for each way to start a game and expects the same result: 0 from
// runModal(), the active domain set, and the selection remembered in memory and on disk.
TEST_F(LauncherTest, StartReturnAndDoubleClickRunTheSelectedGame) {
	enum How { kStartButton, kReturnKey, kDoubleClick };
	for (How how : { kStartButton, kReturnKey, kDoubleClick }) {
		SCOPED_TRACE(how);
		cfg().loadConfigFile(iniPath.c_str());
		addDomain("first", "alpha", "First");
		addDomain("second", "beta", "Second");
		cfg().set("lastselectedgame", "second", Common::ConfigManager::kApplicationDomain);
		// The active domain differs from the selected row on purpose, so "second" at the end can
		// only come from the selection.
		cfg().setActiveDomain("first");

		GUI::LauncherDialog dlg;
		// "First" sorts before "Second", so the remembered game is row 1.
		ASSERT_EQ(1, dlg.list()->getSelected());
		switch (how) {
		case kStartButton:
			click(centerOf(dlg, "launcher_start_button"));
			break;
		case kReturnKey:
			key(Common::KEYCODE_RETURN, 13);
			break;
		case kDoubleClick: {
			GUI::ListWidget *list = dlg.list();
			// The list's size and position are read below, so the layout has to be applied first.
			dlg.relayout();
			const int rowH = list->getHeight() / list->getEntriesPerPage();
			// Aims at the middle of the second row: with rows 10 pixels high, 2 + 10 + 5 = 17
			// pixels below the top of the list.
			doubleClick(Common::Point(list->getAbsoluteX() + 20, list->getAbsoluteY() + 2 + rowH + rowH / 2));
			break;
		}
		}
		EXPECT_EQ(0, dlg.runModal());
		EXPECT_EQ("second", std::string(cfg().getActiveDomainName().c_str()));
		EXPECT_EQ("second", std::string(cfg().get("lastselectedgame", Common::ConfigManager::kApplicationDomain).c_str()));
		EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("lastselectedgame=second"));
		// Drops what the closed dialog left in the queue, such as the wait that ends each click,
		// so that it does not run into the next round.
		modEvents().reset();
	}
}

TEST_F(LauncherTest, OpeningClearsTheActiveDomainAndEscapeEndsWithoutAGame) {
	addDomain("first", "alpha", "First");
	cfg().setActiveDomain("first");
	GUI::LauncherDialog dlg;
	// Checked while the dialog is open, which shows that opening it clears the domain and not just
	// leaving it.
	call([&] { EXPECT_EQ("", std::string(cfg().getActiveDomainName().c_str())); });
	escape();
	EXPECT_EQ(-1, dlg.runModal());
	EXPECT_EQ("", std::string(cfg().getActiveDomainName().c_str()));
	// Nothing was selected: no row is remembered.
	EXPECT_FALSE(cfg().hasKey("lastselectedgame", Common::ConfigManager::kApplicationDomain));
}

TEST_F(LauncherTest, ShiftTurnsTheAddButtonIntoMassAdd) {
	GUI::LauncherDialog dlg;
	GUI::ButtonWidget *add = button(dlg, "launcher_addGame_button");
	// No run loop is active here and pollEvent() never sees the key, so the modifier state that it
	// would track is set by hand, in step with the flags passed to the handler.
	modEvents().modifiers = Common::KBD_SHIFT;
	dlg.handleKeyDown(0, kShiftKeycode, Common::KBD_SHIFT);
	EXPECT_EQ("Mass Add...", std::string(add->getLabel().c_str()));
	modEvents().modifiers = 0;
	// Releasing the key must bring the old label back on the same button.
	dlg.handleKeyUp(0, kShiftKeycode, 0);
	EXPECT_EQ("Add Game...", std::string(add->getLabel().c_str()));
}

// Walks through a refused removal, the removal of the last row, and then removals until the list
// is empty, all in one run of the dialog.
TEST_F(LauncherTest, RemoveAsksFirstAndKeepsTheSelectionInTheList) {
	addDomain("a", "alpha", "A");
	addDomain("b", "alpha", "B");
	addDomain("c", "alpha", "C");
	cfg().set("lastselectedgame", "c", Common::ConfigManager::kApplicationDomain);
	const char *question = "Do you really want to remove this game configuration?";

	GUI::LauncherDialog dlg;
	// Click points are worked out before any step is queued, while all three games are still
	// there.
	const Common::Point remove = centerOf(dlg, "launcher_removeGame_button");
	const Common::Point quit = centerOf(dlg, "launcher_quit_button");
	const Common::Point yes = messageButton(question, "Yes", "Yes", "No");
	const Common::Point no = messageButton(question, "No", "Yes", "No");

	click(remove);
	click(no);
	// After the refusal all three games must remain.
	call([&] { EXPECT_EQ(3u, dlg.domains().size()); });
	click(remove);
	click(yes);
	// "c" was row 2, the last one, so the selection moves up to row 1, "b". The section has left
	// the file as well, so a removal is saved at once and not just on quitting.
	call([&] {
		EXPECT_EQ((std::vector<std::string>{ "a", "b" }), domainsOf(dlg));
		EXPECT_EQ(1, dlg.list()->getSelected());
		EXPECT_FALSE(cfg().hasGameDomain("c"));
		EXPECT_EQ(std::string::npos, tree.read("zivezez.ini").find("[c]"));
	});
	// The selection left by each removal is the target of the next, so two more rounds take "b"
	// and "a" without clicking a row.
	click(remove);
	click(yes);
	click(remove);
	click(yes);
	// With no rows left the selection is -1, and the buttons that need a game are disabled.
	call([&] {
		EXPECT_TRUE(dlg.domains().empty());
		EXPECT_EQ(-1, dlg.list()->getSelected());
		EXPECT_FALSE(button(dlg, "launcher_start_button")->isEnabled());
		EXPECT_FALSE(button(dlg, "launcher_removeGame_button")->isEnabled());
	});
	click(quit);
	EXPECT_EQ(-1, dlg.runModal());
	EXPECT_TRUE(drewTextContaining("Do you really want to remove"));
	EXPECT_TRUE(cfg().getGameDomains().empty());
}

TEST_F(LauncherTest, AddingTheSameDirectoryThriceNamesTheTargetsBaseBase1Base2) {
	const std::string dir = tree.dir("games/one");
	tree.file("games/one/alpha.dat");
	// The browser opens in the game folder itself, so Choose takes it without any navigation.
	cfg().set("browser_lastpath", dir.c_str(), Common::ConfigManager::kApplicationDomain);

	GUI::LauncherDialog dlg;
	const Common::Point add = centerOf(dlg, "launcher_addGame_button");
	const Common::Point quit = centerOf(dlg, "launcher_quit_button");
	const Common::Point choose = browserChoose();
	const Common::Point ok = editOk();
	// Each round goes through three dialogs: Add in the launcher, Choose in the browser, OK in the
	// edit dialog. The detected game is the same each time, so only its target name can differ.
	for (int i = 0; i < 3; ++i) {
		click(add);
		click(choose);
		click(ok);
	}
	click(quit);
	EXPECT_EQ(-1, dlg.runModal());

	for (const char *name : { "alpha", "alpha-1", "alpha-2" }) {
		SCOPED_TRACE(name);
		ASSERT_TRUE(cfg().hasGameDomain(name));
		EXPECT_EQ("alpha", std::string(cfg().get("gameid", name).c_str()));
		EXPECT_EQ("Alpha Quest", std::string(cfg().get("description", name).c_str()));
		// All three targets point to the same folder; a path already in use does not stop a game
		// from being added.
		EXPECT_EQ(dir, std::string(cfg().get("path", name).c_str()));
		EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find(std::string("[") + name + "]"));
	}
	// Three additions make exactly three names: the first takes the bare id and numbering starts
	// at 1.
	EXPECT_FALSE(cfg().hasGameDomain("alpha-3"));
	EXPECT_EQ(3u, dlg.domains().size());
	// The game added last stays selected and is remembered.
	EXPECT_EQ("alpha-2", std::string(cfg().get("lastselectedgame", Common::ConfigManager::kApplicationDomain).c_str()));
	EXPECT_TRUE(drewTextContaining("Alpha Quest"));
}

// Runs the add sequence twice, once with a start folder in the host's form and once with
// backslashes, and expects the host's form to be stored both times.
TEST_F(LauncherTest, AnAddedGameIsStoredWithAPathTheHostOpens) {
	const std::string dir = tree.dir("games/one");
	tree.file("games/one/alpha.dat");
	// The browser starts where the last one ended, in either form.
	for (const std::string &start : { dir, windowsForm(dir) }) {
		SCOPED_TRACE(start);
		cfg().set("browser_lastpath", start.c_str(), Common::ConfigManager::kApplicationDomain);
		// The log spans the whole test, so without this the second round would find the folder
		// name drawn in the first.
		theme->calls.clear();
		GUI::LauncherDialog dlg;
		click(centerOf(dlg, "launcher_addGame_button"));
		call([&] { EXPECT_TRUE(drewTextContaining(dir)) << "the browser's folder as the host names it"; });
		click(browserChoose());
		click(editOk());
		click(centerOf(dlg, "launcher_quit_button"));
		EXPECT_EQ(-1, dlg.runModal());
		EXPECT_EQ(dir, std::string(cfg().get("path", "alpha").c_str()));
		// The remembered browser folder also comes back in the host's form when it was set with
		// backslashes.
		EXPECT_EQ(dir, std::string(cfg().get("browser_lastpath").c_str()));
		// Frees the name, so the second round gets "alpha" again and not "alpha-1".
		cfg().removeGameDomain("alpha");
	}
}

TEST_F(LauncherTest, CancellingTheEditDialogTakesTheNewGameAwayAgain) {
	const std::string dir = tree.dir("games/one");
	tree.file("games/one/gamma.dat");
	cfg().set("browser_lastpath", dir.c_str(), Common::ConfigManager::kApplicationDomain);
	// Saved before the snapshot, so the file already holds the browser folder and can be compared
	// whole after the cancel.
	cfg().writeConfigFile();
	const std::string before = tree.read("zivezez.ini");

	GUI::LauncherDialog dlg;
	cfg().addGameDomain("zz-probe");
	Common::Point cancel;
	{
		// Same approach as editOk(), with the Cancel button as the target.
		GUI::EditGameDialog probe("zz-probe", "");
		cancel = centerOf(probe, "gameoptions_cancel");
	}
	cfg().removeGameDomain("zz-probe");

	click(centerOf(dlg, "launcher_addGame_button"));
	click(browserChoose());
	// The domain already exists while the edit dialog is open, so cancelling has to remove it and
	// not merely refrain from adding it.
	call([&] { EXPECT_TRUE(cfg().hasGameDomain("gamma")); });
	click(cancel);
	// Runs after the cancel but before the launcher closes, so the unchanged file is not the work
	// of a save on exit.
	call([&] { EXPECT_EQ(before, tree.read("zivezez.ini")); });
	escape();
	dlg.runModal();
	EXPECT_FALSE(cfg().hasGameDomain("gamma"));
	EXPECT_TRUE(dlg.domains().empty());
}

// Uses one folder with the data files of two games of the same engine, so detection alone cannot
// decide and the chooser has to ask.
TEST_F(LauncherTest, SeveralGamesInOneDirectoryAreOfferedInTheChooser) {
	const std::string dir = tree.dir("games/two");
	tree.file("games/two/alpha.dat");
	tree.file("games/two/beta.dat");
	cfg().set("browser_lastpath", dir.c_str(), Common::ConfigManager::kApplicationDomain);

	GUI::LauncherDialog dlg;
	const Common::Point add = centerOf(dlg, "launcher_addGame_button");
	// The probes get the chooser's title, layout prefix and button label, so that their buttons
	// sit where the real ones will.
	const Common::Point pick = centerIn<GUI::ChooserDialog>("defaultChooser_chooser_ok", "Pick the game:", "defaultChooser_", "Choose");
	const Common::Point cancel = centerIn<GUI::ChooserDialog>("defaultChooser_chooser_cancel", "Pick the game:", "defaultChooser_", "Choose");

	// Cancel first: nothing is added.
	click(add);
	click(browserChoose());
	click(cancel);
	// Cancelling the chooser must leave no domain behind; this also gives the second attempt a
	// clean start.
	call([&] { EXPECT_TRUE(cfg().getGameDomains().empty()); });
	// Then the second row.
	click(add);
	click(browserChoose());
	// The chooser opens with no row selected: the first Down takes "Alpha Quest" and the second
	// "Beta Saga".
	key(Common::KEYCODE_DOWN);
	key(Common::KEYCODE_DOWN);
	click(pick);
	click(editOk());
	escape();
	dlg.runModal();

	EXPECT_TRUE(drewTextContaining("Pick the game:"));
	EXPECT_TRUE(drewTextContaining("Alpha Quest"));
	ASSERT_TRUE(cfg().hasGameDomain("beta"));
	// Only the chosen game is added, although both were found.
	EXPECT_FALSE(cfg().hasGameDomain("alpha"));
	EXPECT_EQ("Beta Saga", std::string(cfg().get("description", "beta").c_str()));
	EXPECT_EQ(dir, std::string(cfg().get("path", "beta").c_str()));
}

TEST_F(LauncherTest, ADirectoryWithoutAGameGivesAMessage) {
	const std::string dir = tree.dir("games/empty");
	// The folder is not empty, but it holds no "<id>.dat" file, so no engine recognises it.
	tree.file("games/empty/readme.txt");
	cfg().set("browser_lastpath", dir.c_str(), Common::ConfigManager::kApplicationDomain);
	// The full sentence is needed because the probe below is built from it; the check on the drawn
	// text uses only a part.
	const char *text = "Zivezez could not find any game in the specified directory!";

	GUI::LauncherDialog dlg;
	click(centerOf(dlg, "launcher_addGame_button"));
	click(browserChoose());
	click(messageButton(text, "OK"));
	// Closes the launcher, which must still be open after the message was confirmed.
	escape();
	EXPECT_EQ(-1, dlg.runModal());
	EXPECT_TRUE(drewTextContaining("could not find any game"));
	EXPECT_TRUE(cfg().getGameDomains().empty());
}

TEST_F(LauncherTest, ADirectoryThatVanishedGivesAMessageAndTheLauncherGoesOn) {
	GUI::LauncherDialog dlg;
	chooseADirectoryThatVanishes(dlg);
	// Runs while the message is still on screen, before the Escape below dismisses it.
	call([&] { EXPECT_TRUE(drewTextContaining("could not read the directory")); });
	escape();
	// This click only works if the launcher took back control after the message, which is what the
	// test is after.
	click(centerOf(dlg, "launcher_quit_button"));
	EXPECT_EQ(-1, dlg.runModal());
	EXPECT_TRUE(drewTextContaining("could not read the directory"));
	EXPECT_TRUE(cfg().getGameDomains().empty());
}

// The add road cannot go on with a chosen node it cannot list; the launcher
// stays, and the warning says that the browser gave something that is not a
// directory, naming it.
TEST_F(LauncherTest, AChosenDirectoryThatCannotBeListedWarnsThatTheBrowserReturnedNoDirectory) {
	GUI::LauncherDialog dlg;
	chooseADirectoryThatVanishes(dlg);
	escape();
	click(centerOf(dlg, "launcher_quit_button"));
	// Capturing starts right before the run, so output from the setup cannot satisfy the search.
	testing::internal::CaptureStderr();
	EXPECT_EQ(-1, dlg.runModal());
	const std::string err = testing::internal::GetCapturedStderr();
	// The search for "gone" starts at this position, so the name has to follow the phrase and
	// cannot come from an earlier line.
	const size_t at = err.find("browser returned a node that is not a directory: '");
	ASSERT_NE(std::string::npos, at) << err;
	EXPECT_NE(std::string::npos, err.find("gone", at)) << err;
	EXPECT_TRUE(cfg().getGameDomains().empty());
}

TEST_F(LauncherTest, MassAddAsksFirstAndAddsEveryGameOfTheTree) {
	// One game lies in the top folder and one two levels down, next to a folder with no game, so
	// the scan has to descend and must add exactly two.
	tree.file("tree/alpha.dat");
	tree.file("tree/sub/deeper/gamma.dat");
	tree.dir("tree/nothing");
	cfg().set("browser_lastpath", tree.path("tree").c_str(), Common::ConfigManager::kApplicationDomain);
	const char *question = "Do you really want to run the mass game detector? This could potentially add a huge number of games.";

	GUI::LauncherDialog dlg;
	const Common::Point add = centerOf(dlg, "launcher_addGame_button");
	const Common::Point yes = messageButton(question, "Yes", "Yes", "No");
	const Common::Point no = messageButton(question, "No", "Yes", "No");
	// A default node is enough here, since the probe is never run and only the place of its OK
	// button matters.
	const Common::Point massOk = centerIn<GUI::MassAddDialog>("massadddialog_ok", FilesystemNode());

	// Only the press is sent. ModifierEvents changes its state on key events alone, so Shift stays
	// held through the clicks below until the matching release, and both clicks on Add mean mass
	// add.
	push(TestSystem::keyDown(kShiftKeycode, 0, Common::KBD_SHIFT));
	click(add);  // declined: no browser
	click(no);
	click(add);
	click(yes);
	push(TestSystem::keyUp(kShiftKeycode, 0, 0));
	click(browserChoose());
	// Gives the scan time to finish before OK is clicked.
	wait(100);
	click(massOk);
	call([&] { EXPECT_EQ(2u, dlg.domains().size()); });
	escape();
	dlg.runModal();

	EXPECT_TRUE(cfg().hasGameDomain("alpha"));
	EXPECT_TRUE(cfg().hasGameDomain("gamma"));
	// The expected path is built through the same node class, and both sides go through
	// normalPath(), so the separators that the backend writes do not matter.
	const FilesystemNode deeper = FilesystemNode(tree.path("tree").c_str()).getChild("sub").getChild("deeper");
	EXPECT_EQ(normalPath(deeper.path()), normalPath(cfg().get("path", "gamma")));
	EXPECT_EQ(normalPath(FilesystemNode(tree.path("tree").c_str()).path()), normalPath(cfg().get("path", "alpha")));
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("[gamma]"));
	EXPECT_TRUE(drewTextContaining("Scan complete!"));
}

// The centre of a control on the game tab of an edit dialog.
Common::Point gameTabControl(const char *name) {
	// Needs a temporary domain for the same reason as editOk().
	Common::ConfigManager::instance().addGameDomain("zz-probe");
	Common::Point p;
	{
		GUI::EditGameDialog probe("zz-probe", "");
		probe.relayout();
		GUI::Widget *tabs = probe.findWidgetByName("gameoptions_tabwidget");
		// These controls are children of the tab widget and not of the dialog, so the search
		// starts in the tab widget's own chain.
		GUI::Widget *w = GUI::Widget::findWidgetInChainByName(tabs->firstChild(), name);
		EXPECT_TRUE(w != nullptr) << name;
		// The point lies 4 pixels in from the left edge and halfway down. If the widget is
		// missing, the point stays at its default and the expectation above reports it.
		if (w)
			p = Common::Point(w->getAbsoluteX() + 4, w->getAbsoluteY() + w->getHeight() / 2);
	}
	Common::ConfigManager::instance().removeGameDomain("zz-probe");
	return p;
}

// Types into the real edit fields, so it covers the caret keys and the filter on the ID field as
// well as the renaming of the domain.
TEST_F(LauncherTest, EditingRenamesAndRedescribesTheGameInTheList) {
	addDomain("first", "alpha", "First");
	addDomain("other", "beta", "Other");
	cfg().set("lastselectedgame", "first", Common::ConfigManager::kApplicationDomain);

	GUI::LauncherDialog dlg;
	const Common::Point name = gameTabControl("gameoptions_desc");
	const Common::Point id = gameTabControl("gameoptions_domain");
	click(centerOf(dlg, "launcher_editGame_button"));
	click(name);
	key(279);  // End
	// Five backspaces from the end erase the five letters of "First".
	for (int i = 0; i < 5; ++i)
		key(8, 8);
	for (char c : std::string("Zeta"))
		key(c, c);
	click(id);
	// Moves the caret behind "first". Of the characters typed next only '-' and '2' are accepted,
	// which gives "first-2".
	key(279);
	// Only letters, digits, '-' and '_' go into an ID.
	for (char c : std::string("-2! ."))
		key(c, c);
	click(editOk());
	click(centerOf(dlg, "launcher_quit_button"));
	EXPECT_EQ(-1, dlg.runModal());

	EXPECT_FALSE(cfg().hasGameDomain("first"));
	ASSERT_TRUE(cfg().hasGameDomain("first-2"));
	EXPECT_EQ("Zeta", std::string(cfg().get("description", "first-2").c_str()));
	// "First" stood before "Other" while "Zeta" comes after it, so the list was sorted again and
	// the domains moved along with their rows.
	EXPECT_EQ((std::vector<std::string>{ "Other", "Zeta" }), rows(dlg));
	EXPECT_EQ((std::vector<std::string>{ "other", "first-2" }), domainsOf(dlg));
	const std::string ini = tree.read("zivezez.ini");
	EXPECT_NE(std::string::npos, ini.find("[first-2]"));
	// The closing bracket is part of the search, so the new section "[first-2]" does not match.
	EXPECT_EQ(std::string::npos, ini.find("[first]"));
}

// Editing a game that has no description of its own shows the engine's
// description of its game id (the domain name when it has no "gameid"),
// and OK keeps it as the game's own.
TEST_F(LauncherTest, EditingAGameWithoutADescriptionOffersTheEnginesOne) {
	struct Case {
		const char *domain, *gameid, *expected;
	} const cases[] = {
		{ "mine", "alpha", "Alpha Quest" },
		{ "gamma", nullptr, "Gamma Tales" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.domain);
		// The file saved by the first round still holds its game. Removing it before loading lets
		// the second round start with an empty list.
		fs::remove(iniPath);
		cfg().loadConfigFile(iniPath.c_str());
		addDomain(c.domain, c.gameid, nullptr);
		cfg().set("path", "/games/here", c.domain);
		cfg().set("lastselectedgame", c.domain, Common::ConfigManager::kApplicationDomain);

		GUI::LauncherDialog dlg;
		// The only game in the list is also the remembered one, so Edit has a target without a
		// click on a row.
		ASSERT_EQ(0, dlg.list()->getSelected());
		click(centerOf(dlg, "launcher_editGame_button"));
		click(editOk());
		click(centerOf(dlg, "launcher_quit_button"));
		EXPECT_EQ(-1, dlg.runModal());
		// Nothing was typed in the edit dialog, so the text can only come from what the
		// description field offered.
		EXPECT_EQ(c.expected, std::string(cfg().get("description", c.domain).c_str()));
		EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find(std::string("description=") + c.expected));
		modEvents().reset();
	}
}

// The classic theme with a logo picture.
class LogoTheme : public gui_test::RecordingTheme {
public:
	// The surface's pixels are allocated here and released in the destructor; the theme keeps
	// ownership and getImage() merely lends out a pointer.
	LogoTheme() { _logo.create(8, 4, sizeof(OverlayColor)); }
	~LogoTheme() override { _logo.free(); }
	bool hasImages() const override { return true; }
	// Only id 0 has a picture; other ids give null although hasImages() answers true.
	const Graphics::Surface *getImage(int id) const override { return id == 0 ? &_logo : nullptr; }

private:
	Graphics::Surface _logo;
};

// Goes through four states: no images at all, images with the logo hidden, the logo shown, and
// hidden again. The last three use one dialog that is laid out anew, so the logo has to be created
// and removed while the dialog lives.
TEST_F(LauncherTest, TheLogoAndTheShortVersionComeOnlyWithAThemeThatWantsThem) {
	GUI::LayoutEvaluator *ev = g_gui.evaluator();
	// Without images there is no logo, whatever the layout says.
	ev->setVar("launcher_logo.visible", 1);
	{
		GUI::LauncherDialog dlg;
		EXPECT_EQ(nullptr, dlg.logo());
		EXPECT_EQ(gFullVersion, std::string(static_cast<GUI::StaticTextWidget *>(dlg.findWidgetByName("launcher_version"))->getLabel().c_str()));
	}

	theme = new LogoTheme();
	ASSERT_TRUE(g_gui.setTheme(theme));
	// Fetched again because the pointer above was taken while the previous theme was set.
	ev = g_gui.evaluator();
	const char *const geometry[] = { "launcher_logo.x", "launcher_logo.y", "launcher_logo.w", "launcher_logo.h" };
	// Paired by index with the names above: x 100, y 2, width 8, height 4. The size is that of the
	// theme's picture.
	const int values[] = { 100, 2, 8, 4 };
	for (int i = 0; i < 4; ++i)
		ev->setVar(geometry[i], values[i]);
	ev->setVar("launcher_logo.visible", 0);

	GUI::LauncherDialog dlg;
	GUI::StaticTextWidget *version = static_cast<GUI::StaticTextWidget *>(dlg.findWidgetByName("launcher_version"));
	EXPECT_EQ(nullptr, dlg.logo());
	EXPECT_EQ(gFullVersion, std::string(version->getLabel().c_str()));

	ev->setVar("launcher_logo.visible", 1);
	ev->setVar("launcher_version.align", GUI::Theme::kTextAlignRight);
	// The new variables take effect in the existing dialog only once the layout is applied again.
	dlg.relayout();
	ASSERT_NE(nullptr, dlg.logo());
	EXPECT_EQ(8, dlg.logo()->getImage().w);
	// With the logo shown, the version label switches from the full version to the date.
	EXPECT_EQ(gVersionDate, std::string(version->getLabel().c_str()));
	EXPECT_EQ(GUI::Theme::kTextAlignRight, version->getAlign());

	ev->setVar("launcher_logo.visible", 0);
	dlg.relayout();
	EXPECT_EQ(nullptr, dlg.logo());
	// The widget must also be gone from the dialog's chain, not just from the logo pointer.
	EXPECT_EQ(nullptr, dlg.findWidgetByName("launcher_logo"));
	EXPECT_EQ(gFullVersion, std::string(version->getLabel().c_str()));
	// The rest of the chain survived the logo's removal.
	EXPECT_NE(nullptr, dlg.findWidgetByName("launcher_quit_button"));
}

// keys fill the descriptor, existing lists the domains made beforehand, and expected is the name
// that must be returned.
struct RegisterCase {
	const char *name;
	std::vector<std::pair<std::string, std::string>> keys;
	std::vector<std::string> existing;
	const char *expected;
};

TEST_F(LauncherTest, RegisterDetectedGameFindsAFreeNameAndWritesTheKnownKeys) {
	const RegisterCase cases[] = {
		{ "free base name", { { "gameid", "alpha" }, { "description", "Alpha Quest" } }, {}, "alpha" },
		{ "taken twice", { { "gameid", "alpha" }, { "description", "A" } }, { "alpha", "alpha-1" }, "alpha-2" },
		{ "taken in other letter case", { { "gameid", "alpha" }, { "description", "A" } }, { "ALPHA" }, "alpha-1" },
		{ "preferred target", { { "gameid", "alpha" }, { "description", "A" }, { "preferredtarget", "alpha-cd" } }, {}, "alpha-cd" },
		{ "empty values", { { "gameid", "alpha" }, { "description", "A" }, { "language", "" }, { "platform", "pc" } }, {}, "alpha" },
	};
	for (const RegisterCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Registering does not save, so loading the file again drops the domains of the previous
		// case.
		cfg().loadConfigFile(iniPath.c_str());
		for (const std::string &d : c.existing)
			cfg().addGameDomain(d.c_str());
		GameDescriptor game;
		for (const auto &kv : c.keys)
			game[kv.first.c_str()] = kv.second.c_str();

		// A taken name gets the first free number: with "alpha" and "alpha-1" present the result
		// is "alpha-2". "ALPHA" also blocks "alpha", since names are compared without regard to
		// case.
		const Common::String name = GUI::registerDetectedGame(game);
		EXPECT_EQ(c.expected, std::string(name.c_str()));
		for (const auto &kv : c.keys) {
			// Empty values are skipped, and "preferredtarget" only decides the name. In the last
			// case "platform" is therefore stored as "pc", while "language" must not exist as a
			// key at all.
			const bool stored = !kv.second.empty() && kv.first != "preferredtarget";
			EXPECT_EQ(stored, cfg().hasKey(kv.first.c_str(), name)) << kv.first;
			if (stored) {
				EXPECT_EQ(kv.second, std::string(cfg().get(kv.first.c_str(), name).c_str()));
			}
		}
		// Registering does not save.
		EXPECT_EQ(std::string::npos, tree.read("zivezez.ini").find(std::string("[") + c.expected + "]"));
	}
}

} // namespace
