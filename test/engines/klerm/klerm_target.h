#ifndef TEST_ENGINES_KLERM_KLERM_TARGET_H
#define TEST_ENGINES_KLERM_KLERM_TARGET_H

// A Klerm target on the headless system: a temporary game directory, a blank
// program around it whose active domain names the game and its path, and the
// kit's game driver that makes the engine through the plugin as the program
// does.
//
//   KlermTarget t;                          // "monkey2" in its own directory
//   t.write(game);                          // the builder's files
//   Klerm::KlermEngine *e = t.start();      // plugin, then init; null: t.lastError()
//   GameDriver::Result r = t.driver.play({...});
//
// Tests, benchmarks and fuzz harnesses share it; it holds no GoogleTest.

#include "backends/events/default/default_events.h"
#include "base/plugins.h"
#include "common/codes.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/game_builder.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>

struct KlermTarget {
	TempGameDir dir;
	TestSystem system;
	DefaultEventManager events;
	GameDriver driver;

	explicit KlermTarget(const char *gameid = "monkey2", const TestSystem::Options &options = TestSystem::Options());
	~KlermTarget();

	KlermTarget(const KlermTarget &) = delete;
	KlermTarget &operator=(const KlermTarget &) = delete;

	// Puts the target back as its constructor left it, for another game in
	// the same process: no engine, no files, a blank configuration naming the
	// game, no events waiting, no quit asked, the clock at 0.
	void startOver();
	// The same, the target now naming gameid.
	void startOver(const char *gameid);
	// The same but for the engine, which stays as it is, for another run of
	// its game on it: the settings the run made go with the target's and
	// the transient domain; the search directories stay. Its files go when
	// the next run's are written (dir.removeNotRewritten()), but those
	// written again.
	void startOverAroundEngine();

	// The configuration is read from and written to "zivezez.ini" in the game
	// directory, for a test that looks at what the engine wrote there.
	void useConfigurationFile();

	void write(const KlermTest::Game &game, const std::string &fileStem = "monkey2") const {
		KlermTest::writeGame(dir, game, fileStem);
	}

	// The engine the plugin makes, not initialised; engine() has it.
	PluginError createOnly();
	// The engine from the plugin, initialised by the driver; null when either
	// failed (lastError says why).
	Klerm::KlermEngine *start();
	Klerm::KlermEngine *engine() const;
	const std::string &lastError() const { return driver.lastError(); }

	// The game of one boot script in room 1.
	static KlermTest::Game bootGame(const KlermTest::Assembler &boot);
	// The settings of a game whose engine a test makes itself and never
	// starts (the engine environment is reset first).
	static Klerm::DetectorResult unstartedGame(const char *gameid, int id, int version, int heversion,
	                                           Common::Platform platform);
	// The game of one room and a boot script in it.
	static KlermTest::Game roomGame(const KlermTest::Room &room, const KlermTest::Assembler &boot);

private:
	// No events, no quit asked, the clock at 0.
	void startOverSystem();

	std::string _gameid;
	std::unique_ptr<Engine> _uninitialised;
};

#endif
