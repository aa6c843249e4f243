// Writes one of the engines' test games (the rows the whole-program tests
// start) into a folder, so that it can be played by hand:
//
//   zivezez-test-game                     lists the rows
//   zivezez-test-game ROW FOLDER          writes the row's game into FOLDER
//
// and prints how to start it.

#include "test/backends/program_games.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <string.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace {

void listRows() {
	printf("Test games (ROW: game id, program):\n");
	for (const ProgramTest::Game &game : ProgramTest::kGames)
		printf("  %-12s %-10s %s\n", ProgramTest::rowName(game).c_str(), game.gameId,
		       game.program == ProgramTest::kFixtureProgram ? "zivezez-fixtures" : "zivezez");
}

const ProgramTest::Game *findRow(const char *name) {
	for (const ProgramTest::Game &game : ProgramTest::kGames)
		if (ProgramTest::rowName(game) == name)
			return &game;
	return nullptr;
}

} // End of anonymous namespace

int main(int argc, char **argv) {
	if (argc != 3) {
		printf("Usage: %s [ROW FOLDER]\n\n", argv[0]);
		listRows();
		return argc == 1 ? 0 : 2;
	}
	const ProgramTest::Game *game = findRow(argv[1]);
	if (!game) {
		fprintf(stderr, "No test game '%s'.\n\n", argv[1]);
		listRows();
		return 2;
	}
	namespace fs = std::filesystem;
	std::error_code failure;
	const fs::path folder = fs::absolute(argv[2], failure);
	if (!failure)
		fs::create_directories(folder, failure);
	if (failure) {
		fprintf(stderr, "Cannot make the folder '%s': %s\n", argv[2], failure.message().c_str());
		return 1;
	}
	{
		TempDir written("test-game");
		game->write(written);
		fs::copy(written.path(), folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, failure);
	}
	if (failure) {
		fprintf(stderr, "Cannot write the game into '%s': %s\n", folder.c_str(), failure.message().c_str());
		return 1;
	}
	const std::string program = ProgramTest::programFor(*game, "zivezez");
	const std::string environment = ProgramTest::environmentFor(*game, folder.string());
	printf("Wrote the test game '%s' into %s\n", ProgramTest::rowName(*game).c_str(), folder.c_str());
	printf("Start it from the build folder with:\n  %s%s./%s -p '%s' %s\n", environment.c_str(),
	       environment.empty() ? "" : " ", program.c_str(), folder.c_str(), game->gameId);
	if (*game->settings)
		printf("and these lines in the game's section of the configuration file:\n%s", game->settings);
	if (game->program == ProgramTest::kFixtureProgram)
		printf("(Its engine knows only real releases: the fixture program, built with the tests, knows this one.)\n");
	return 0;
}
