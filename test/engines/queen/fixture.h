#ifndef TEST_ENGINES_QUEEN_FIXTURE_H
#define TEST_ENGINES_QUEEN_FIXTURE_H

// The tests' base: a tiny game directory (see game_dir.h) in the file
// search path, a blank engine environment and the shared headless system.
//
//   class MyTest : public QueenFixture::QueenTestBase {};
//   TEST_F(MyTest, Starts) {
//       std::unique_ptr<Queen::QueenEngine> e(startEngine("PEM10"));
//       EXPECT_EQ(1, e->logic()->currentRoom());
//   }

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/game_dir.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"

namespace QueenFixture {

class QueenTestBase : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		_system.uploads().clear();
		// The system is shared by the folder's tests: without this its clock
		// runs on from the earlier ones, and an engine made now finds an
		// autosave due at its first frame.
		_system.setMillis(0);
	}
	void TearDown() override { Common::File::resetDefaultDirectories(); }

	// An initialised engine over the given rebuilt release.
	Queen::QueenEngine *startEngine(const char *version = "PEM10") {
		_game.writeRebuilt(version);
		return startEngineOnWrittenGame();
	}
	Queen::QueenEngine *startEngineOnWrittenGame() {
		Queen::QueenEngine *engine = new Queen::QueenEngine(&_system);
		EXPECT_EQ(0, engine->init());
		return engine;
	}

	QueenGameDir _game;
	PaletteCountingSystem &_system = sharedSystem();
};

} // namespace QueenFixture

#endif
