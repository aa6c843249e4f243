#ifndef FUZZ_KYRA_FUZZ_ENGINE_H
#define FUZZ_KYRA_FUZZ_ENGINE_H

// One initialised first-game engine for a fuzz run, over a game directory
// that holds a KYRA.DAT of the writers and whatever the harness writes.

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/kyra/kyra.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

inline TempGameDir &kyraFuzzGameDir() {
	static TempGameDir *game = nullptr;
	if (!game) {
		game = new TempGameDir("kyrafuzz");
		resetEngineEnvironment(game->path());
		Common::ConfigManager::instance().set("path", game->path().c_str(), Common::ConfigManager::kTransientDomain);
		game->writeFile("KYRA.DAT", KyraDatWriter().bytes());
	}
	return *game;
}

inline Kyra::KyraEngine &kyraFuzzEngine() {
	static Kyra::KyraEngine *engine = nullptr;
	if (!engine) {
		fuzzSystem();
		kyraFuzzGameDir();
		Kyra::GameVariantFlags flags = { Common::EN_ANY, Common::kPlatformPC, false, false, false, false, Kyra::kGameKyra1 };
		engine = new Kyra::KyraEngine_v1(&fuzzSystem(), flags);
		fuzzCheck(engine->init() == 0);
	}
	return *engine;
}

#endif
