// The desktop program itself on the engines' test games, in the shipped
// modern theme and in the built-in classic layout: started from the command
// line, and from the launcher by choosing the game and pressing Start; the
// game shows its picture and the window's close request ends the program.
// Games of engines that know real releases only run in the program's
// fixture variant (program_games.h).

#include <gtest/gtest.h>

#include "test/backends/program_games.h"
#include "test/support/program_run.h"
#include "test/support/temp_dir.h"

#include <string>
#include <tuple>

using namespace ProgramTest;

namespace {

// The desktop launcher's overlay: the 320x200 launcher screen at the
// default 2x scale, shown one to one in the window.
const int kOverlayW = 640, kOverlayH = 400;

using Run = std::tuple<const Game *, bool>;

class DesktopGameProgramTest : public ::testing::TestWithParam<Run> {
protected:
	void SetUp() override {
		const Game &game = *std::get<0>(GetParam());
		game.write(_game);
		_ini = _dir + "/zivezez.ini";
		writeFile(_ini, "[zivezez]\ngui_theme=" + std::string(modern() ? "modern" : "classic (builtin)") +
		                    "\nthemepath=" ZZ_SOURCE_DIR "/themes\n[" + game.gameId + "]\ngameid=" + game.gameId +
		                    "\npath=" + _game.path() + "\nsavepath=" + _dir + "\n" + game.settings);
	}

	bool modern() const { return std::get<1>(GetParam()); }
	const Game &game() const { return *std::get<0>(GetParam()); }
	// The desktop program that runs the game, started in the run's folder.
	ProgramRun program() const {
		ProgramRun run(ZZ_BINARY_DIR "/" + programFor(game(), "zivezez"), _dir);
		run.environment = environmentFor(game(), _game.path());
		return run;
	}
	std::string target() const { return std::get<0>(GetParam())->gameId; }

	void expectTheGameShown(const ProgramRun &run, const std::string &args) {
		EXPECT_EQ(0, run.exitCode(args)) << readFile(_dir + "/err.txt");
		EXPECT_EQ(std::string::npos, readFile(_dir + "/err.txt").find("rror")) << readFile(_dir + "/err.txt");
		EXPECT_NE(std::string::npos, readFile(_dir + "/out.txt").find("Trying to start game"));
		EXPECT_TRUE(showsAPicture(readFile(_dir + "/screen.bmp")));
	}

	TempDir _game{ "desktop-game" };
	TempDir _run{ "desktop-game-run" };
	const std::string &_dir = _run.path();
	std::string _ini;
};

TEST_P(DesktopGameProgramTest, StartsTheGameFromTheCommandLine) {
	ProgramRun run = program();
	run.script << "wait 2500;" << game().firstSteps << "shot " << _dir << "/screen.bmp;quit";
	expectTheGameShown(run, "--config='" + _ini + "' " + target());
}

TEST_P(DesktopGameProgramTest, StartsTheGameFromTheLauncher) {
	const Layout layout(kOverlayW, kOverlayH, modern());
	ProgramRun run = program();
	run.script << "wait 1500;";
	run.tap(layout.rowOf("", "launcher_list", 0));
	run.tap(layout.centreOf("", "launcher_start_button"));
	run.script << "wait 2500;" << game().firstSteps << "shot " << _dir << "/screen.bmp;quit";
	expectTheGameShown(run, "--config='" + _ini + "'");
}

INSTANTIATE_TEST_SUITE_P(EveryGame, DesktopGameProgramTest,
                         ::testing::Combine(::testing::ValuesIn(everyGame()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<Run> &info) {
	                         return rowName(*std::get<0>(info.param)) + (std::get<1>(info.param) ? "_modern" : "_classic");
                         });

} // End of anonymous namespace
