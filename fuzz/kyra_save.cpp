// Saved games of the first game over arbitrary bytes: the input is the
// file, loaded into a first game that has entered its first room. A save
// the game cannot take must leave it running; one it takes must rebuild
// the room without reading or writing outside the engine's tables.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "backends/saves/default/default-saves.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/kyra/kyra.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

struct SaveFuzzGame {
	SaveFuzzGame() : game("kyrasave"), saves("kyrasave-saves") {
		TestSystem &sys = fuzzSystem();
		resetEngineEnvironment(game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("kyra1");
		conf.setActiveDomain("kyra1");
		conf.set("path", game.path().c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		sys.setSavefileManager(&manager);
		Kyra1Game release;
		release.firstRoomExits[1] = 6;
		release.writeStartable(game);
		Kyra::GameVariantFlags flags = { Common::EN_ANY, Common::kPlatformPC, false, false, false, false, Kyra::kGameKyra1 };
		engine = new Kyra::KyraEngine_v1(&sys, flags);
		fuzzCheck(engine->init() == 0);
		engine->startup();
		fuzzCheck(engine->currentRoom() == 5);
	}
	TempGameDir game;
	TempDir saves;
	DefaultSaveFileManager manager;
	Kyra::KyraEngine *engine = nullptr;
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SaveFuzzGame *fuzz = new SaveFuzzGame;
	fuzz->saves.writeFile("kyra1.001", std::vector<byte>(data, data + size));
	fuzz->engine->loadGame("kyra1.001");
	int rooms = 0;
	fuzz->engine->roomTable(rooms);
	fuzzCheck(fuzz->engine->currentRoom() < rooms);
	return 0;
}
