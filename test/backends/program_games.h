#ifndef TEST_BACKENDS_PROGRAM_GAMES_H
#define TEST_BACKENDS_PROGRAM_GAMES_H

// The engines' test games that runs of the whole program start: each one
// written into a folder by its engine's writers, with its target's id.
//
//   const ProgramTest::Game &game = ProgramTest::kGames[1];
//   game.write(dir);            // then: zivezez --config=... <game.gameId>

#include "test/engines/agi/program_game.h"
#include "test/engines/agos/program_game.h"
#include "test/engines/cine/program_game.h"
#include "test/engines/gob/program_fixture.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/kyra/program_game.h"
#include "test/engines/queen/game_fixture.h"
#include "test/engines/saga/program_game.h"
#include "test/engines/sky/room_game.h"
#include "test/engines/sword1/start_game.h"
#include "test/engines/sword2/program_game.h"
#include "test/engines/touche/program_game.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

#include <string>
#include <vector>

namespace ProgramTest {

// Which build of a program runs a game: the real one, or its fixture
// variant, whose detection also knows the release the game's writer names
// (engines that recognise real releases only).
enum Program { kRealProgram, kFixtureProgram };

struct Game {
	const char *gameId;
	void (*write)(const TempDir &dir);
	// What the player types once the game has started, before the picture
	// is looked at (an input script's steps; Escape skips an introduction).
	const char *firstSteps;
	// More settings of the target, "key=value\n" lines.
	const char *settings;
	// A 640x480 game, which a smartphone's screen refuses.
	bool highResolution;
	// Whether the handheld program asks for a right-click key at the game's
	// start (a game played with the left button alone is not asked).
	bool asksForRightClick = true;
	// The handheld program asks for a key to hide its toolbar and offers
	// the zoom keys before the game starts.
	bool handheldAsksToolbarAndZoom = false;
	Program program = kRealProgram;
	// The handheld's device class for the game's runs when its picture
	// does not fit the first class's screen (empty: the first class).
	const char *handheldDevice = "";
	// The row's name in the tests when another row has the same game id
	// (empty: the game id).
	const char *rowName = "";
};

inline std::string rowName(const Game &game) {
	return *game.rowName ? game.rowName : game.gameId;
}

// The file of the program (zivezez, zivezez-ce) that runs the game.
inline std::string programFor(const Game &game, const std::string &program) {
	return game.program == kFixtureProgram ? program + "-fixtures" : program;
}

// The environment that tells a fixture program where the game lies.
inline std::string environmentFor(const Game &game, const std::string &gameDir) {
	return game.program == kFixtureProgram ? std::string(FixtureRelease::kGamesVariable) + "='" + gameDir + "'" : "";
}

inline void writeQueenGame(const TempDir &dir) {
	dir.writeFile("queen.1c", QueenFixture::rebuiltDataFile("CEM10", QueenGame::gameEntries("CEM10", 0), 0));
}

const Game kGames[] = {
	{ "queen", writeQueenGame, "", "", false },
	{ "gob", GobFixture::writeProgramGame, "", "", false },
	// A version-2 game: its wide room scrolls by the mouse's buttons.
	{ "gob", GobFixture::writeV2ProgramGame, "", "", false, true, false, kRealProgram, "", "gob2" },
	{ "sky", SkyFixture::writeRoomGame, "key 27;wait 1000;", "", false },
	// Its start position 1 enters the test room.
	{ "sword1", Sword1Fixture::writeProgramGame, "", "boot_param=1\n", true, true, true },
	{ "monkey2", KlermTest::writeProgramGame, "", "", false, false },
	{ "maniac", KlermTest::writeV2ProgramGame, "", "music_driver=pcspk\n", false, false },
	// The Commodore 64 release of version 0, from its disk images.
	{ "maniac", KlermTest::writeV0ProgramGame, "", "", false, false, false, kRealProgram, "", "maniac_c64" },
	{ "dig", KlermTest::writeDigProgramGame, "", "", false, false },
	// Played with both buttons; the toolbar hides and the picture zooms by keys.
	{ "comi", KlermTest::writeComiProgramGame, "", "", true, true, true },
	// An HE 72 game: 640x480, not for a smartphone's screen.
	{ "airport", KlermTest::writeAirportProgramGame, "", "", true, false, false, kRealProgram, "640x480" },
	// An HE 90 game of 640x480 with an animated sprite in a group.
	{ "spyfox", KlermTest::writeSpyfoxProgramGame, "", "", true, false, false, kRealProgram, "640x480" },
	{ "sword2", Sword2Fixture::writeProgramGame, "", "", true, true, true },
	{ "elvira1", AGOSFixture::writeProgramGame, "", "", false, false, false, kFixtureProgram },
	{ "simon1", AGOSFixture::writeSimon1ProgramGame, "", "", false, false, false, kFixtureProgram },
	// 496x400: too large for a smartphone's and a 240x320 Pocket PC's screen.
	{ "dimp", AGOSFixture::writeDimpProgramGame, "", "", true, false, false, kFixtureProgram, "640x480" },
	{ "ruz", SagaFixture::writeProgramGame, "", "start_scene=1\n", false, false, false, kFixtureProgram },
	// The introduction's pictures carry no palettes: it plays black for
	// about nine seconds, then the first room shows.
	{ "kyra1", KyraFixture::writeProgramGame, "wait 11000;", "", false, false, false, kFixtureProgram },
	// The second game's demo: its opening, then the title and its menu.
	{ "kyra2", KyraFixture::writeDemo2ProgramGame, "wait 6000;", "", false, false, false, kFixtureProgram },
	{ "kq1", AgiFixture::writeProgramGame, "", "", false, false, false, kFixtureProgram },
	{ "fw", CineFixture::writeProgramGame, "", "", false, true, false, kFixtureProgram },
	// 640x400: not for a smartphone's screen.
	{ "touche", ToucheFixture::writeProgramGame, "", "", true },
};

// Every row, for the tests' parameter lists.
inline std::vector<const Game *> everyGame() {
	std::vector<const Game *> games;
	for (const Game &game : kGames)
		games.push_back(&game);
	return games;
}

} // End of namespace ProgramTest

#endif
