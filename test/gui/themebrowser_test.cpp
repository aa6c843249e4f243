#include "gui/themebrowser.h"

#include "common/config-manager.h"
#include "gui/ListWidget.h"
#include "gui/browser.h"
#include "gui/newgui.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace launcher_test;

namespace {

const Common::String &kApp = Common::ConfigManager::kApplicationDomain;

std::string themeIni(const char *name) {
	std::string text = "[theme]\ntype=classic\n";
	if (name)
		text += std::string("name=") + name + "\n";
	return text;
}

class ThemeBrowserTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		choose = centerIn<GUI::ThemeBrowser>("browser_choose");
	}
	// The rows the browser lists when it opens, as name (file).
	std::vector<std::string> listing() {
		GUI::ThemeBrowser dlg;
		std::vector<std::string> out;
		call([&] {
			for (uint i = 0; i < dlg.themes().size(); ++i)
				out.push_back(std::string(dlg.themes()[i].name.c_str()) + " (" + dlg.themes()[i].file.c_str() + ")");
			EXPECT_EQ(dlg.themes().size(), dlg.list()->getList().size());
		});
		escape();
		dlg.runModal();
		return out;
	}
	Common::Point choose;
};

TEST_F(ThemeBrowserTest, WithoutThemeDirectoriesTheBuiltInThemeIsListedAndChosen) {
	GUI::ThemeBrowser dlg;
	key(Common::KEYCODE_DOWN);
	click(choose);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_EQ("Classic (Builtin)", std::string(dlg.getChosenTheme().c_str()));
	// The program's own folders are not scanned: a shipped theme is reached
	// through the theme path.
	ASSERT_EQ(1u, dlg.themes().size());
	EXPECT_TRUE(drewTextContaining("Select a Theme"));
}

// The browser offers what the player configured and what lies in the folder
// it runs from, nothing else: with no theme path and no extra path, an empty
// current folder leaves the built-in theme alone, and a theme put there comes
// right after it.
TEST_F(ThemeBrowserTest, WithoutThemeDirectoriesOnlyTheBuiltInThemeAndTheCurrentFolderAreListed) {
	const fs::path before = fs::current_path();
	tree.dir("here");
	fs::current_path(tree.path("here"));
	const std::vector<std::string> alone = listing();
	tree.file("here/local.ini", themeIni("Local Look"));
	const std::vector<std::string> withLocal = listing();
	fs::current_path(before);

	EXPECT_EQ(std::vector<std::string>({ "Classic (Builtin) (Classic (Builtin))" }), alone);
	EXPECT_EQ(std::vector<std::string>({ "Classic (Builtin) (Classic (Builtin))", "Local Look (local)" }), withLocal);
}

TEST_F(ThemeBrowserTest, ThemesComeInScanOrderNamedByTheirConfigurationOnceEach) {
	tree.file("themes/zebra.ini", themeIni("Zebra Look"));
	tree.file("themes/plain.ini", themeIni(nullptr));          // listed under its file name
	tree.file("themes/again.ini", themeIni("Zebra Look"));     // same name: dropped
	tree.file("themes/notatheme.ini", "[other]\nkey=1\n");     // no [theme] type: dropped
	tree.file("themes/noextension", themeIni("No Extension"));  // empty file name: dropped
	tree.file("extra/1/2/3/deep3.ini", themeIni("Three Down"));
	tree.file("extra/1/2/3/4/5/deep5.ini", themeIni("Five Down"));
	cfg().set("themepath", tree.path("themes").c_str(), kApp);
	cfg().set("extrapath", tree.path("extra").c_str(), kApp);

	const std::vector<std::string> rows = listing();
	ASSERT_FALSE(rows.empty());
	EXPECT_EQ("Classic (Builtin) (Classic (Builtin))", rows[0]);
	auto has = [&](const std::string &row) { return std::find(rows.begin(), rows.end(), row) != rows.end(); };
	EXPECT_TRUE(has("plain (plain)"));
	EXPECT_TRUE(has("Three Down (deep3)"));
	EXPECT_FALSE(has("Five Down (deep5)"));
	EXPECT_FALSE(has("No Extension (noextension)"));
	int zebras = 0;
	for (const std::string &r : rows)
		zebras += r.find("Zebra Look") == 0;
	EXPECT_EQ(1, zebras);
	// The theme path comes before the extra path.
	const auto deep = std::find(rows.begin(), rows.end(), "Three Down (deep3)");
	const auto plain = std::find(rows.begin(), rows.end(), "plain (plain)");
	EXPECT_LT(plain - rows.begin(), deep - rows.begin());
}

// The browser looks four levels below the extra path, the theme lookup
// three: a theme the browser lists is always one the GUI can then load.
TEST_F(ThemeBrowserTest, EveryListedThemeLoads) {
	tree.file("extra/top.ini", themeIni("Top"));
	tree.file("extra/1/2/3/deep3.ini", themeIni("Three Down"));
	tree.file("extra/1/2/3/4/deep4.ini", themeIni("Four Down"));
	cfg().set("extrapath", tree.path("extra").c_str(), kApp);

	std::vector<std::string> files;
	{
		GUI::ThemeBrowser dlg;
		call([&] {
			for (uint i = 1; i < dlg.themes().size(); ++i)
				files.push_back(dlg.themes()[i].file.c_str());
		});
		escape();
		dlg.runModal();
	}
	auto listed = [&](const char *file) { return std::find(files.begin(), files.end(), file) != files.end(); };
	EXPECT_TRUE(listed("top"));
	EXPECT_TRUE(listed("deep3"));
	EXPECT_FALSE(listed("deep4"));
	for (const std::string &file : files)
		EXPECT_TRUE(g_gui.loadThemeStyle(file.c_str())) << file;
	EXPECT_FALSE(g_gui.loadThemeStyle("deep4"));
	theme = new gui_test::RecordingTheme();
	ASSERT_TRUE(g_gui.setTheme(theme));
}

TEST_F(ThemeBrowserTest, ChooseNeedsARowAndADoubleClickChooses) {
	tree.file("themes/bright.ini", themeIni("Bright"));
	cfg().set("themepath", tree.path("themes").c_str(), kApp);
	GUI::ThemeBrowser dlg;
	click(choose);
	call([&] { EXPECT_EQ(1, g_gui.dialogCount()); });
	dlg.relayout();
	GUI::ListWidget *list = dlg.list();
	const int rowH = list->getHeight() / list->getEntriesPerPage();
	doubleClick(Common::Point(list->getAbsoluteX() + 20, list->getAbsoluteY() + 2 + rowH + rowH / 2));
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_EQ("bright", std::string(dlg.getChosenTheme().c_str()));
}

TEST(ThemeBrowserNames, TheExtensionIsCutAtTheLastDot) {
	const std::pair<const char *, const char *> cases[] = {
		{ "modern.zip", "modern" }, { "a.b.ini", "a.b" }, { "noext", "" }, { ".ini", "" }, { "x.", "x" }, { "a", "" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(c.second, std::string(GUI::ThemeBrowser::stripExtension(c.first).c_str())) << c.first;
}

} // namespace
