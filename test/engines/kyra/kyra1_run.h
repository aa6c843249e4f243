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
// The run puts the release's checksum into the detector for its life.

#include "engines/kyra/kyra.h"

#include <string>

class GameDriver;
class TempGameDir;
struct Kyra1Game;

class Kyra1Run {
public:
	// The configuration's target name, which names the saved games.
	static const char *target() { return "kyra1"; }

	Kyra1Run(GameDriver &driver, TempGameDir &dir, const Kyra1Game &game);
	~Kyra1Run();

	// The first room has been entered and its script has run.
	bool inFirstRoom() const;

	Kyra::KyraEngine *engine = nullptr;

private:
	std::string _checksum;
};

#endif
