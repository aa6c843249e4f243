/*
 * Clicks through the handheld launcher and checks the game entries, the stored configuration and
 * the dialogs that result. Its add button asks about an automatic scan: Yes opens a browser and
 * replaces the games with what the scan finds, while No, or cancelling that browser, leads to the
 * common add flow. Steps are queued before runModal() and aim at dialogs that are not open yet, so
 * the helpers build a copy of each one to find its buttons. Outcomes are read from the game
 * domains and from the ini file.
 */
#include "backends/wince/wince-launcher.h"

#include "common/config-manager.h"
#include "gui/browser.h"
#include "gui/launcher.h"
#include "gui/message.h"
#include "test/backends/wince/actions_fixture.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace launcher_test;

namespace {

// Used both to lay out the copy that locates the buttons and to search the drawn text, so it must
// equal the launcher's wording exactly.
const char *const kScanQuestion = "Do you want to perform an automatic scan ?";
const char *const kNothingFound = "Zivezez could not find any game in the specified directory!";

class CELauncherTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		wince_test::startSdlEvents();
	}

	// The label names the button to click; def and alt are the buttons the real dialog has, since
	// both shape the layout. Without alt the box has a single button.
	Common::Point messageButton(const char *text, const char *label, const char *def = "OK", const char *alt = 0) {
		GUI::MessageDialog probe(text, def, alt);
		return buttonCenter(probe, label);
	}
	Common::Point browserButton(const char *name) { return centerIn<GUI::BrowserDialog>(name, "t", true); }
	Common::Point editOk() {
		// The edit dialog needs an existing domain to work on, so one is added for the
		// measurement. The inner block destroys the dialog before that domain is removed, and
		// removal keeps it out of the lists that domains() returns.
		cfg().addGameDomain("zz-probe");
		Common::Point p;
		{
			GUI::EditGameDialog probe("zz-probe", "");
			p = centerOf(probe, "gameoptions_ok");
		}
		cfg().removeGameDomain("zz-probe");
		return p;
	}
	void addDomain(const char *name, const char *gameid) {
		cfg().addGameDomain(name);
		cfg().set("gameid", gameid, name);
		cfg().set("path", "/nowhere", name);
	}
	std::vector<std::string> domains() {
		std::vector<std::string> out;
		const Common::ConfigManager::DomainMap &games = cfg().getGameDomains();
		for (Common::ConfigManager::DomainMap::const_iterator it = games.begin(); it != games.end(); ++it)
			out.push_back(it->_key.c_str());
		// The map yields its entries in no fixed order; sorting makes the lists comparable.
		std::sort(out.begin(), out.end());
		return out;
	}
	// Paths as the node backend writes them, compared in one form.
	std::string value(const char *key, const std::string &domain) {
		return normalPath(cfg().get(key, domain.c_str()));
	}
};

TEST_F(CELauncherTest, NoRunsTheCommonAddFlow) {
	const std::string dir = tree.dir("games/one");
	tree.file("games/one/alpha.dat");
	// The browser opens at the last path, so Choose takes this directory without any navigation.
	cfg().set("browser_lastpath", dir.c_str(), Common::ConfigManager::kApplicationDomain);
	addDomain("old", "beta");

	CELauncherDialog dlg;
	click(centerOf(dlg, "launcher_addGame_button"));
	click(messageButton(kScanQuestion, "No", "Yes", "No"));
	click(browserButton("browser_choose"));
	click(editOk());
	click(centerOf(dlg, "launcher_quit_button"));
	dlg.runModal();

	EXPECT_TRUE(drewTextContaining(kScanQuestion));
	// The common flow adds to the list, unlike the scan: the old entry stays.
	EXPECT_EQ((std::vector<std::string>{ "alpha", "old" }), domains());
	EXPECT_EQ(dir, value("path", "alpha"));
}

TEST_F(CELauncherTest, YesThenCancelTheBrowserFallsBackToTheCommonFlow) {
	cfg().set("browser_lastpath", tree.dir("games").c_str(), Common::ConfigManager::kApplicationDomain);
	addDomain("old", "beta");
	// Puts the old entry into the file beforehand, so the last check shows that an abandoned scan
	// did not remove it.
	cfg().writeConfigFile();

	CELauncherDialog dlg;
	int browsersSeen = 0;
	click(centerOf(dlg, "launcher_addGame_button"));
	click(messageButton(kScanQuestion, "Yes", "Yes", "No"));
	call([&] { browsersSeen++; });
	click(browserButton("browser_cancel"));
	// The common flow opens its browser again.
	call([&] { browsersSeen += g_gui.dialogCount() == 2; });
	click(browserButton("browser_cancel"));
	click(centerOf(dlg, "launcher_quit_button"));
	dlg.runModal();

	EXPECT_EQ(2, browsersSeen);
	EXPECT_EQ((std::vector<std::string>{ "old" }), domains());
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("[old]"));
}

TEST_F(CELauncherTest, ScanReplacesTheGamesWithWhatItFinds) {
	// Four directories for the scan: two hold the same game, one of them a level deeper, one holds
	// two different games and one holds none. That makes three entries.
	tree.file("games/a/alpha.dat");
	tree.file("games/b/deeper/alpha.dat");
	tree.file("games/c/beta.dat");
	tree.file("games/c/gamma.dat");
	tree.file("games/empty/readme.txt");
	cfg().set("browser_lastpath", tree.dir("games").c_str(), Common::ConfigManager::kApplicationDomain);
	addDomain("old", "beta");

	CELauncherDialog dlg;
	click(centerOf(dlg, "launcher_addGame_button"));
	click(messageButton(kScanQuestion, "Yes", "Yes", "No"));
	click(browserButton("browser_choose"));
	// Checked while the launcher is still open, because its own list must follow the new domains.
	call([&] { EXPECT_EQ(3u, dlg.domains().size()) << "the list is rebuilt"; });
	click(centerOf(dlg, "launcher_quit_button"));
	dlg.runModal();

	// One game per directory (the first detected), the same game twice
	// under a second name; the old entry is gone.
	const std::vector<std::string> found = domains();
	ASSERT_EQ(3u, found.size());
	EXPECT_EQ("alpha", found[0]);
	EXPECT_EQ("alpha-1", found[1]);
	const std::string third = found[2];
	// Which of the two games is detected first in this directory is left open, so either is
	// accepted.
	EXPECT_TRUE(third == "beta" || third == "gamma") << third;
	EXPECT_EQ(tree.path("games/c"), value("path", third));
	// The scan order also decides which directory gets the plain name and which the suffix, so the
	// two paths are compared as a sorted pair.
	std::vector<std::string> alphaPaths = { value("path", "alpha"), value("path", "alpha-1") };
	std::sort(alphaPaths.begin(), alphaPaths.end());
	EXPECT_EQ((std::vector<std::string>{ tree.path("games/a"), tree.path("games/b/deeper") }), alphaPaths);
	const std::string ini = tree.read("zivezez.ini");
	EXPECT_EQ(std::string::npos, ini.find("[old]"));
	EXPECT_NE(std::string::npos, ini.find("[alpha-1]"));
}

TEST_F(CELauncherTest, ScanThatFindsNothingKeepsTheGames) {
	tree.file("games/empty/readme.txt");
	cfg().set("browser_lastpath", tree.dir("games").c_str(), Common::ConfigManager::kApplicationDomain);
	addDomain("old", "beta");
	// Written first, so that the file check at the end can tell whether an empty scan wiped the
	// stored games.
	cfg().writeConfigFile();

	CELauncherDialog dlg;
	click(centerOf(dlg, "launcher_addGame_button"));
	click(messageButton(kScanQuestion, "Yes", "Yes", "No"));
	click(browserButton("browser_choose"));
	// The message has to be answered before the quit click, as it lies on top of the launcher.
	click(messageButton(kNothingFound, "OK"));
	click(centerOf(dlg, "launcher_quit_button"));
	dlg.runModal();

	EXPECT_TRUE(drewTextContaining("could not find any game"));
	EXPECT_EQ((std::vector<std::string>{ "old" }), domains());
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("[old]"));
}

TEST_F(CELauncherTest, AboutShowsTheDeviceBoxAfterTheCommonOne) {
	CELauncherDialog dlg;
	click(centerOf(dlg, "launcher_about_button"));
	call([&] {
		// The launcher and one about box. The count is 2 again in the next check, so the boxes
		// follow each other instead of stacking, and the drawn text is what tells them apart.
		EXPECT_EQ(2, g_gui.dialogCount());
		EXPECT_FALSE(drewTextContaining("Using SDL driver")) << "not before the common one closed";
	});
	escape();  // closes the common about dialog
	call([&] {
		EXPECT_EQ(2, g_gui.dialogCount());
		EXPECT_TRUE(drewTextContaining("Using SDL driver dummy"));
		EXPECT_TRUE(drewTextContaining("Display 0x0 (real 0x0)"));
	});
	key(13, 13);  // its OK answers Return
	call([&] { EXPECT_EQ(1, g_gui.dialogCount()); });
	click(centerOf(dlg, "launcher_quit_button"));
	dlg.runModal();
}

TEST_F(CELauncherTest, RunnerRunsTheHandheldLauncher) {
	// The runner builds its own launcher and blocks until it closes, so the closing step is queued
	// before the call.
	escape();
	EXPECT_EQ(-1, runCELauncherDialog(gui_test::system())) << "closed without a choice";
	// Its add button asks for the scan first.
	click(centerIn<CELauncherDialog>("launcher_addGame_button"));
	click(messageButton(kScanQuestion, "No", "Yes", "No"));
	// Answering No opened the common flow's browser; it has to be closed before the escape can
	// reach the launcher.
	click(browserButton("browser_cancel"));
	escape();
	runCELauncherDialog(gui_test::system());
	EXPECT_TRUE(drewTextContaining(kScanQuestion));
}

TEST_F(CELauncherTest, AboutBoxLayout) {
	CEAboutDialog about;
	EXPECT_EQ(10, about.getAbsoluteX());
	EXPECT_EQ(60, about.getAbsoluteY());
	EXPECT_EQ(300, about.getWidth());
	EXPECT_EQ(77, about.getHeight());
	std::vector<std::string> texts;
	for (GUI::Widget *w = about.firstChild(); w; w = w->next()) {
		if (w->getType() == GUI::kButtonWidget) {
			// Widget positions are absolute, so the dialog's origin of 10,60 is taken off. A
			// button 72 wide, centred in 300, starts at 114.
			EXPECT_EQ((300 - 72) / 2, w->getAbsoluteX() - 10);
			EXPECT_EQ(45, w->getAbsoluteY() - 60);
		} else if (w->getType() == GUI::kStaticTextWidget) {
			texts.push_back(static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str());
			// Each text line spans the whole box.
			EXPECT_EQ(300, w->getWidth());
		}
	}
	std::sort(texts.begin(), texts.end());
	EXPECT_EQ((std::vector<std::string>{ "Display 0x0 (real 0x0)", "Using SDL driver dummy" }), texts);
}

} // namespace
