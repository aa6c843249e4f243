// The first game through its plugin: the intro, the start-up scripts and
// the first room on the screen.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/kyra/detection.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

namespace {

TEST(Kyra1GameTest, TheGameStartsInItsFirstRoomUnderThePanel) {
	TempGameDir dir("kyra1");
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("gameid", "kyra1", Common::ConfigManager::kTransientDomain);
	conf.set("path", dir.path().c_str(), Common::ConfigManager::kTransientDomain);
	Kyra1Game game;
	game.writeStartable(dir);
	const std::string checksum = game.releaseFileChecksum();
	Kyra::setTestChecksum(Kyra1Game::releaseChecksum(), checksum.c_str());

	TestSystem sys;
	GameDriver driver(sys);
	Kyra::KyraEngine *engine = static_cast<Kyra::KyraEngine *>(driver.start(Kyra::registerPlugin, dir.path()));
	ASSERT_TRUE(engine) << driver.lastError();
	driver.setQuitAction([engine] { engine->quitGame(); });

	const std::vector<byte> room = game.picture("FOREST1.CPS");
	const std::vector<byte> panel = game.picture("MAIN15.CPS");
	bool checked = false;
	GameDriver::Result r = driver.play({
		driver.when([&] { return engine->currentRoom() == 5; }, [&] {
			checked = true;
			// The room's view and the control panel below it.
			for (int x = 8; x < 312; x += 7)
				EXPECT_EQ(room[20 * 320 + x], sys.screenPixel(x, 20)) << x;
			for (int x = 0; x < 320; x += 9)
				EXPECT_EQ(panel[170 * 320 + x], sys.screenPixel(x, 170)) << x;
			EXPECT_EQ(1, engine->queryGameFlag(200)) << "the room script ran";
			// The mouse at (0, 0) stands in the west band of a room without
			// exits.
			EXPECT_EQ(-2, engine->cursorShown());
			driver.quit();
		}).within(20000),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(checked);
	Kyra::setTestChecksum(nullptr, nullptr);
}

} // End of anonymous namespace
