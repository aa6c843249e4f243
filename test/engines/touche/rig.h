#ifndef TEST_ENGINES_TOUCHE_RIG_H
#define TEST_ENGINES_TOUCHE_RIG_H

// The fixture game's engine without its main loop, for benchmarks and fuzz
// harnesses (no GoogleTest): the data file written into a temporary game
// directory, the engine made over it on a headless system with its buffers
// allocated and the start episode set up.
//
//   ToucheFixture::Rig rig;                  // on a system of its own
//   ToucheFixture::Rig rig(&toucheTestSystem());  // on the program's one
//   rig.engine->runCycle();
//
// A test program that also plays the game through the plugin makes every
// engine on toucheTestSystem() (640 x 400, with a mixer), since only one
// system may exist at a time.

#include "engines/touche/touche.h"

#include <memory>
#include <vector>

class TestSystem;
class TempGameDir;
class TempDir;
class DefaultSaveFileManager;

namespace ToucheFixture {

struct FixtureGame;

TestSystem &toucheTestSystem();

struct Rig {
	// On the given system (640 x 400), or on one of its own; the fixture
	// game, or the given one.
	explicit Rig(TestSystem *on = nullptr, const FixtureGame *game = nullptr);
	~Rig();

	// Puts code in place of the program's byte code (the program's tables
	// stay); false when it does not fit.
	bool placeCode(const std::vector<byte> &code);
	// Runs code as one episode-start slice of key character 0 in place of
	// the program's byte code (the program's tables stay).
	void runStartScript(const std::vector<byte> &code);
	// Replaces the episode's program and decodes its tables.
	void loadProgram(const std::vector<byte> &program);

	std::unique_ptr<TestSystem> ownSystem;
	TestSystem *system;
	std::unique_ptr<TempGameDir> game;
	std::unique_ptr<TempDir> saves;
	std::unique_ptr<DefaultSaveFileManager> saveManager;
	std::unique_ptr<Touche::ToucheEngine> engine;
};

} // End of namespace ToucheFixture

#endif
