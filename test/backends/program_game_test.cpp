// The desktop program itself on the Queen test game, in the shipped modern
// theme and in the built-in classic layout: started from the command line,
// and from the launcher by choosing the game and pressing Start; the game
// shows its picture and the window's close request ends the program.

#include <gtest/gtest.h>

#include "test/engines/queen/game_fixture.h"
#include "test/support/program_run.h"
#include "test/support/temp_dir.h"


#include <string>

using namespace ProgramTest;

namespace {

// The desktop launcher's overlay: the 320x200 launcher screen at the
// default 2x scale, shown one to one in the window.
const int kOverlayW = 640, kOverlayH = 400;

class DesktopGameProgramTest : public ::testing::TestWithParam<bool> {
protected:
	void SetUp() override {
		_game.writeRebuilt("CEM10", QueenGame::gameEntries("CEM10", 0), 0);
		_ini = _dir + "/zivezez.ini";
		writeFile(_ini, "[zivezez]\ngui_theme=" + std::string(GetParam() ? "modern" : "classic (builtin)") +
		                    "\nthemepath=" ZZ_SOURCE_DIR "/themes\n[queen]\ngameid=queen\npath=" + _game.path() +
		                    "\nsavepath=" + _dir + "\n");
	}

	void expectTheGameShown(const ProgramRun &run, const std::string &args) {
		EXPECT_EQ(0, run.exitCode(args)) << readFile(_dir + "/err.txt");
		EXPECT_EQ(std::string::npos, readFile(_dir + "/err.txt").find("rror")) << readFile(_dir + "/err.txt");
		EXPECT_NE(std::string::npos, readFile(_dir + "/out.txt").find("Trying to start game"));
		EXPECT_TRUE(showsAPicture(readFile(_dir + "/screen.bmp")));
	}

	QueenFixture::QueenGameDir _game;
	TempDir _run{ "desktop-game-run" };
	const std::string &_dir = _run.path();
	std::string _ini;
};

TEST_P(DesktopGameProgramTest, StartsTheGameFromTheCommandLine) {
	ProgramRun run(ZZ_BINARY_DIR "/zivezez", _dir);
	run.script << "wait 2500;shot " << _dir << "/screen.bmp;quit";
	expectTheGameShown(run, "--config='" + _ini + "' queen");
}

TEST_P(DesktopGameProgramTest, StartsTheGameFromTheLauncher) {
	const Layout layout(kOverlayW, kOverlayH, GetParam());
	ProgramRun run(ZZ_BINARY_DIR "/zivezez", _dir);
	run.script << "wait 1500;";
	run.tap(layout.rowOf("", "launcher_list", 0));
	run.tap(layout.centreOf("", "launcher_start_button"));
	run.script << "wait 2500;shot " << _dir << "/screen.bmp;quit";
	expectTheGameShown(run, "--config='" + _ini + "'");
}

INSTANTIATE_TEST_SUITE_P(BothThemes, DesktopGameProgramTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) { return info.param ? "modern" : "classic"; });

} // End of anonymous namespace
