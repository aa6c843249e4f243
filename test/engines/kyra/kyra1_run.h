#ifndef TEST_ENGINES_KYRA_KYRA1_RUN_H
#define TEST_ENGINES_KYRA_KYRA1_RUN_H

// A first-game release made by Kyra1Game, started through the plugin on a
// GameDriver:
//
//   TempGameDir dir("kyra1");
//   Kyra1Game game;                       // change the fixture first
//   TestSystem sys;
//   GameDriver driver(sys);
//   Kyra1Run run(driver, dir, game);
//   ASSERT_TRUE(run.engine) << driver.lastError();
//   driver.play({ driver.when([&] { return run.inFirstRoom(); }, ...), ... });
//
// The run puts the release's checksum into the detector for its life; the
// target "kyra1" saves into its own folder, saves.

#include "engines/kyra/kyra.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DefaultSaveFileManager;
struct Kyra1Game;

class Kyra1Run {
public:
	// The configuration's target name, which names the saved games.
	static const char *target() { return "kyra1"; }

	Kyra1Run(GameDriver &driver, TempGameDir &dir, const Kyra1Game &game);
	~Kyra1Run();

	// The first room has been entered and its script has run.
	bool inFirstRoom() const;

	// A save as the game reads it back (uncompressed); empty when missing.
	std::vector<byte> saveFile(const std::string &name) const;

	TempDir saves;
	Kyra::KyraEngine *engine = nullptr;

private:
	GameDriver &_driver;
	std::unique_ptr<DefaultSaveFileManager> _saveManager;
	std::string _checksum;
};

// A run with its own game folder, system and driver:
//
//   Kyra1Play play(game);
//   ASSERT_TRUE(play.run.engine) << play.driver.lastError();
struct Kyra1Play {
	explicit Kyra1Play(const Kyra1Game &game);
	// Plays until the first room is up, runs act once inside the game's
	// wait, then quits.
	GameDriver::Result playInFirstRoom(const std::function<void()> &act);
	TempGameDir dir;
	TestSystem sys;
	GameDriver driver;
	Kyra1Run run;
};

#endif
