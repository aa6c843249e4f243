#include "gui/massadd.h"

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace launcher_test;

namespace {

// Detects nothing; each detection takes the time that the test gives it on
// the manual clock, so that a scan spans several slices.
uint32 g_detectionMillis = 0;

class SlowPlugin : public ScriptedPlugin {
public:
	SlowPlugin() : ScriptedPlugin({ "Slow Engine", {} }) {}
	GameList detectGames(const FilesystemNodeList &fslist) const override {
		gui_test::system().advanceMillis(g_detectionMillis);
		return GameList();
	}
};

class SlowProvider : public PluginProvider {
public:
	PluginList *getPlugins() override {
		PluginList *list = new PluginList();
		list->push_back(new SlowPlugin());
		return list;
	}
};

std::string label(GUI::Widget *w) { return static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str(); }

class MassAddTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		static bool slowLoaded = false;
		if (!slowLoaded) {
			slowLoaded = true;
			PluginMan.addPluginProvider(new SlowProvider());
			PluginMan.loadPlugins();
		}
		g_detectionMillis = 0;
		ok = centerIn<GUI::MassAddDialog>("massadddialog_ok", FilesystemNode());
		cancel = centerIn<GUI::MassAddDialog>("massadddialog_cancel", FilesystemNode());
	}
	void TearDown() override {
		g_detectionMillis = 0;
		LauncherTestBase::TearDown();
	}
	FilesystemNode node(const char *rel) { return FilesystemNode(tree.path(rel).c_str()); }
	static std::string dirText(GUI::MassAddDialog &dlg) { return label(dlg.findWidgetByName("massadddialog_dirprogress")); }
	static std::string gameText(GUI::MassAddDialog &dlg) { return label(dlg.findWidgetByName("massadddialog_gameprogress")); }
	static GUI::Widget *okButton(GUI::MassAddDialog &dlg) { return dlg.findWidgetByName("massadddialog_ok"); }

	Common::Point ok, cancel;
};

TEST_F(MassAddTest, AnEmptyDirectoryCompletesAtOnceWithNoGame) {
	tree.dir("empty");
	GUI::MassAddDialog dlg(node("empty"));
	EXPECT_FALSE(okButton(dlg)->isEnabled());
	call([&] {
		EXPECT_EQ("Scan complete!", dirText(dlg));
		EXPECT_EQ("Discovered 0 games.", gameText(dlg));
		EXPECT_TRUE(okButton(dlg)->isEnabled());
	});
	click(ok);
	dlg.runModal();
	EXPECT_TRUE(cfg().getGameDomains().empty());
	// OK writes the configuration even when nothing was found.
	EXPECT_TRUE(fs::exists(iniPath));
}

TEST_F(MassAddTest, TheWalkFindsOneGamePerDirectoryRootFirstAndOkRegistersThem) {
	tree.file("root/alpha.dat");
	tree.file("root/a/b/beta.dat");
	tree.file("root/two/gamma.dat");  // two engines know something here:
	tree.file("root/two/alpha.dat");  // only the first plugin's game counts
	cfg().addGameDomain("alpha");     // taken already: the new one gets a suffix

	GUI::MassAddDialog dlg(node("root"));
	call([&] {
		ASSERT_EQ(3u, dlg.found().size());
		EXPECT_EQ("alpha", std::string(dlg.found()[0].gameid().c_str()));
		EXPECT_EQ(tree.path("root"), normalPath(dlg.found()[0].getVal("path")));
		EXPECT_EQ("Discovered 3 games.", gameText(dlg));
	});
	testing::internal::CaptureStdout();
	key(Common::KEYCODE_RETURN, '\n');  // the OK button's key
	dlg.runModal();
	const std::string out = testing::internal::GetCapturedStdout();

	EXPECT_NE(std::string::npos, out.find("  Added gameid 'alpha', desc 'Alpha Quest'\n"));
	EXPECT_NE(std::string::npos, out.find("  Added gameid 'beta', desc 'Beta Saga'\n"));
	EXPECT_EQ(std::string::npos, out.find("gamma"));
	ASSERT_TRUE(cfg().hasGameDomain("alpha-1"));
	ASSERT_TRUE(cfg().hasGameDomain("alpha-2"));
	ASSERT_TRUE(cfg().hasGameDomain("beta"));
	EXPECT_EQ(tree.path("root/a/b"), normalPath(cfg().get("path", "beta")));
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("[beta]"));
}

// A folder's name becomes the target's path in the configuration file; one
// with a line break would add a target and keys of its own choosing when
// the file is read again. That game is not added; the others are.
TEST_F(MassAddTest, AFolderWithALineBreakInItsNameAddsNoTarget) {
	tree.file("root/a\n[evil]\nsavepath=/tmp\n/beta.dat");
	tree.file("root/plain/alpha.dat");
	GUI::MassAddDialog dlg(node("root"));
	call([&] { EXPECT_EQ("Discovered 2 games.", gameText(dlg)); });
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	key(Common::KEYCODE_RETURN, '\n');
	dlg.runModal();
	const std::string out = testing::internal::GetCapturedStdout();
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("line break")) << err;
	EXPECT_EQ(std::string::npos, out.find("'beta'")) << out;
	EXPECT_TRUE(cfg().hasGameDomain("alpha"));
	EXPECT_FALSE(cfg().hasGameDomain("beta"));
	EXPECT_FALSE(cfg().hasGameDomain("evil"));
	const std::string ini = tree.read("zivezez.ini");
	EXPECT_EQ(std::string::npos, ini.find("evil")) << ini;
	EXPECT_NE(std::string::npos, ini.find("[alpha]")) << ini;
}

TEST_F(MassAddTest, TheScanRunsInSlicesAndCancelAddsNothing) {
	for (const char *d : { "t/a", "t/b", "t/c", "t/d" })
		tree.dir(d);
	tree.file("t/a/alpha.dat");
	g_detectionMillis = 30;  // two directories fit into one slice

	GUI::MassAddDialog dlg(node("t"));
	call([&] {
		EXPECT_EQ("Scanned 2 directories ...", dirText(dlg));
		EXPECT_FALSE(okButton(dlg)->isEnabled());
	});
	key(Common::KEYCODE_RETURN, '\n');  // disabled: nothing happens
	call([&] { EXPECT_EQ(1, g_gui.dialogCount()); });
	click(cancel);
	dlg.runModal();
	EXPECT_FALSE(dlg.scanComplete());
	EXPECT_TRUE(cfg().getGameDomains().empty());
	EXPECT_FALSE(fs::exists(iniPath));
}

TEST_F(MassAddTest, ADirectoryThatVanishesDuringTheScanIsSkippedAndReported) {
	for (const char *d : { "t/a", "t/b", "t/c" })
		tree.dir(d);
	tree.file("t/b/beta.dat");
	g_detectionMillis = 50;  // one directory per slice

	GUI::MassAddDialog dlg(node("t"));
	call([&] {
		EXPECT_EQ("Scanned 1 directories ...", dirText(dlg));
		// The listing of t is done; "c" goes before it is scanned.
		fs::remove_all(tree.path("t/c"));
	});
	wait(200);
	call([&] {
		EXPECT_TRUE(dlg.scanComplete());
		EXPECT_EQ(1, dlg.failedDirCount());
		EXPECT_NE(std::string::npos, dirText(dlg).find("could not be read"));
		EXPECT_EQ("Discovered 1 games.", gameText(dlg));
	});
	click(ok);
	dlg.runModal();
	EXPECT_TRUE(cfg().hasGameDomain("beta"));
}

} // namespace
