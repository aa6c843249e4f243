// The desktop program as a new player meets it: no game configured, the
// game added through the launcher (Add Game, the folder chosen in the
// browser, OK in the edit dialog, Start), saved in the game's journal, and
// loaded again with --save-slot in a second run. The launcher stores the
// folders itself, so the save goes wherever those paths lead.

#include <gtest/gtest.h>

#include "test/backends/program_games.h"
#include "test/support/program_run.h"
#include "test/support/temp_dir.h"

#include <stdio.h>

#include <string>

using namespace ProgramTest;

namespace {

// The launcher's overlay and the game's picture, both at the default 2x.
const int kOverlayW = 640, kOverlayH = 400;
const int kGameScale = 2;

class LauncherAddedGameTest : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override {
		_ini = _dir + "/zivezez.ini";
		// The only folder the browser shows in the run's folder.
		_gameDir = _run.makeDir("queen");
	}

	bool modern() const { return GetParam(); }

	void writeConfiguration(const std::string &more) {
		writeFile(_ini, "[zivezez]\ngui_theme=" + std::string(modern() ? "modern" : "classic (builtin)") +
		                    "\nthemepath=" ZZ_SOURCE_DIR "/themes\n" + more);
	}

	ProgramRun program() const { return ProgramRun(ZZ_BINARY_DIR "/zivezez", _dir); }

	// A tap on the game's 320x200 picture.
	static void tapGame(ProgramRun &run, int x, int y) { run.tap({ x * kGameScale, y * kGameScale }); }

	static void typeLine(ProgramRun &run, const std::string &text) {
		for (char c : text)
			run.script << "key " << (int)c << ";wait 100;";
		run.script << "key 13;wait 300;";
	}

	// The game's picture a moment after the program started with args.
	std::string startedPicture(const std::string &args) const {
		ProgramRun run = program();
		run.script << "wait 2500;shot " << _dir << "/started.bmp;quit";
		EXPECT_EQ(0, run.exitCode("--config='" + _ini + "' " + args)) << errors();
		return readFile(_dir + "/started.bmp");
	}

	std::string errors() const { return readFile(_dir + "/err.txt"); }

	// The Queen test game in the run's one folder, and a configuration
	// without any game.
	void writeGameAndConfiguration() {
		TempDir game("queen-game");
		writeQueenGame(game);
		_run.writeFile("queen/queen.1c", readFile(game.file("queen.1c")));
		writeConfiguration("");
	}

	// Add Game, then the folder chosen in the browser; the edit dialog opens.
	static void addTheGame(ProgramRun &run, const Layout &layout) {
		run.script << "wait 1500;";
		run.tap(layout.centreOf("", "launcher_addGame_button"));
		// The browser opens in the run's folder, whose one folder is the game's.
		run.tap(layout.rowOf("browser", "browser_list", 0));
		run.tap(layout.centreOf("browser", "browser_choose"));
		run.script << "wait 500;";
	}

	TempDir _run{ "launcher-added" };
	const std::string &_dir = _run.path();
	std::string _ini, _gameDir;
};

TEST_P(LauncherAddedGameTest, SavesInTheJournalAndLoadsInTheNextRun) {
	writeGameAndConfiguration();
	const Layout layout(kOverlayW, kOverlayH, modern());
	{
		ProgramRun run = program();
		addTheGame(run, layout);
		run.tap(layout.centreOf("gameoptions", "gameoptions_ok"));
		run.tap(layout.centreOf("", "launcher_start_button"));
		run.script << "wait 2500;";
		// Joe walks to the right of the room, away from where a game starts.
		tapGame(run, 250, 120);
		run.script << "wait 3000;";
		// The journal (F1): slot 4 of the first page, a new entry named.
		run.script << "key 282;wait 1500;";
		tapGame(run, 200, 10 + 13 * 4);
		tapGame(run, 50, 70);
		typeLine(run, "added");
		run.script << "key 27;wait 1000;shot " << _dir << "/saved.bmp;quit";
		EXPECT_EQ(0, run.exitCode("--config='" + _ini + "'")) << errors();
	}
	const std::string ini = readFile(_ini);
	EXPECT_EQ(std::string::npos, ini.find('\\')) << ini;
	EXPECT_NE(std::string::npos, ini.find("path=" + _gameDir)) << ini;
	EXPECT_EQ(std::string::npos, errors().find("not saved")) << errors();
	ASSERT_TRUE(_run.exists("queen/queen.s04")) << errors();

	// The second run starts from the save: Joe stands where he was saved,
	// not where a new game puts him.
	const std::string loaded = startedPicture("-x 4 queen");
	EXPECT_EQ(std::string::npos, errors().find("WARNING")) << errors();
	const std::string fresh = startedPicture("queen");
	ASSERT_TRUE(showsAPicture(loaded));
	ASSERT_EQ(fresh.size(), loaded.size());
	EXPECT_NE(fresh, loaded);
}

// Just added, the game holds no audio settings of its own: its options show
// the registered defaults (not those its engine registers only once it
// starts), and taking over its audio settings stores what they showed.
TEST_P(LauncherAddedGameTest, AJustAddedGameShowsAndStoresTheRegisteredSubtitleDefaults) {
	writeGameAndConfiguration();
	const Layout layout(kOverlayW, kOverlayH, modern());
	// The Audio tab is the third of the tab row; its widgets lie below it.
	const Point tabs = { layout.var("gameoptions.x") + layout.var("gameoptions_tabwidget.x"),
	                     layout.var("gameoptions.y") + layout.var("gameoptions_tabwidget.y") };
	const int tabWidth = layout.var("TabWidget.tabWidth"), tabHeight = layout.var("TabWidget.tabHeight");
	const Point audioTab = { tabs.x + 2 * (tabWidth + (modern() ? 0 : 2)) + tabWidth / 2, tabs.y + tabHeight / 2 };
	const Point audioBox = { tabs.x + layout.var("gameoptions_audioCheckbox.x") + 5,
	                         tabs.y + tabHeight + layout.var("gameoptions_audioCheckbox.y") +
	                             layout.var("gameoptions_audioCheckbox.h") / 2 };
	ProgramRun run = program();
	addTheGame(run, layout);
	run.tap(audioTab);
	run.tap(audioBox);
	run.script << "shot " << _dir << "/audio.bmp;";
	run.tap(layout.centreOf("gameoptions", "gameoptions_ok"));
	run.script << "wait 500;quit";
	EXPECT_EQ(0, run.exitCode("--config='" + _ini + "'")) << errors();
	const std::string ini = readFile(_ini);
	const size_t queen = ini.find("[queen]");
	ASSERT_NE(std::string::npos, queen) << ini;
	const std::string domain = ini.substr(queen);
	EXPECT_NE(std::string::npos, domain.find("subtitles=false")) << ini;
	EXPECT_NE(std::string::npos, domain.find("talkspeed=60")) << ini;
}

// A configuration written by an earlier build, with the game folder in
// backslashes: the game still starts, saves and loads.
TEST_P(LauncherAddedGameTest, AnOlderConfigurationWithBackslashesSavesAndLoads) {
	TempDir game("queen-game");
	writeQueenGame(game);
	_run.writeFile("queen/queen.1c", readFile(game.file("queen.1c")));
	std::string windowsForm = _gameDir + "/";
	for (char &c : windowsForm)
		if (c == '/')
			c = '\\';
	writeConfiguration("[queen]\ngameid=queen\npath=" + windowsForm + "\n");
	{
		ProgramRun run = program();
		run.script << "wait 2500;key 292;wait 1000;quit";  // F11: quick save
		EXPECT_EQ(0, run.exitCode("--config='" + _ini + "' queen")) << errors();
	}
	EXPECT_EQ(std::string::npos, errors().find("not saved")) << errors();
	EXPECT_TRUE(_run.exists("queen/queen.s00")) << errors();
}

// Started directly, without run.sh's --themepath and away from the themes'
// folder, the program finds no modern theme: it says so, falls back to the
// classic style and still shows the launcher.
TEST(LauncherStartedDirectlyTest, WithoutAThemePathTheLauncherFallsBackToTheClassicStyle) {
	TempDir run("started-directly");
	writeFile(run.file("zivezez.ini"), "[zivezez]\ngui_theme=modern\n");
	ProgramRun program(ZZ_BINARY_DIR "/zivezez", run.path());
	program.script << "wait 1500;shot " << run.file("launcher.bmp") << ";quit";
	EXPECT_EQ(0, program.exitCode("--config='" + run.file("zivezez.ini") + "'"));
	const std::string errors = readFile(run.file("err.txt"));
	EXPECT_NE(std::string::npos, errors.find("Config 'modern' is NOT usable for themes or not found")) << errors;
	EXPECT_NE(std::string::npos, errors.find("falling back to classic style")) << errors;
	EXPECT_EQ(std::string::npos, errors.find("Couldn't")) << errors;
	EXPECT_TRUE(showsAPicture(readFile(run.file("launcher.bmp")))) << errors;
}

// A game named on the command line that cannot start shows its error in
// the theme before the launcher ever ran; OK on it brings the launcher up
// in the same theme with its own fonts, once the game's end has cleared the
// file search directories.
TEST(LauncherStartedDirectlyTest, AGameThatCannotStartLeavesTheLauncherItsThemesFonts) {
	TempDir run("cannot-start");
	TempDir game("sword2-game");
	Sword2Fixture::writeProgramGame(game);
	for (const char *name : { "resource.tab", "RESOURCE.TAB" })
		remove(game.file(name).c_str());
	writeFile(run.file("zivezez.ini"), "[zivezez]\ngui_theme=modern\nthemepath=" ZZ_SOURCE_DIR "/themes\n");
	ProgramRun program(ZZ_BINARY_DIR "/zivezez", run.path());
	program.script << "wait 1500;key 13;wait 2500;quit";
	program.exitCode("--config='" + run.file("zivezez.ini") + "' -p '" + game.path() + "' sword2");
	const std::string errors = readFile(run.file("err.txt"));
	EXPECT_NE(std::string::npos, errors.find("resource.tab")) << errors;
	EXPECT_EQ(std::string::npos, errors.find("Couldn't load")) << errors;
}

INSTANTIATE_TEST_SUITE_P(BothThemes, LauncherAddedGameTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "modern" : "classic"; });

} // End of anonymous namespace
