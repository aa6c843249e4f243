#ifndef TEST_ENGINES_TOUCHE_RIG_H
#define TEST_ENGINES_TOUCHE_RIG_H

// The fixture game's engine without its main loop, for benchmarks and fuzz
// harnesses (no GoogleTest): the data file written into a temporary game
// directory, the engine made over it on a headless system with its buffers
// allocated and the start episode set up.
//
//   ToucheFixture::Rig rig;
//   rig.engine->runCycle();

#include "engines/touche/touche.h"

#include <memory>

class TestSystem;
class TempGameDir;
class TempDir;
class DefaultSaveFileManager;

namespace ToucheFixture {

struct Rig {
	Rig();
	~Rig();

	std::unique_ptr<TestSystem> system;
	std::unique_ptr<TempGameDir> game;
	std::unique_ptr<TempDir> saves;
	std::unique_ptr<DefaultSaveFileManager> saveManager;
	std::unique_ptr<Touche::ToucheEngine> engine;
};

} // End of namespace ToucheFixture

#endif
