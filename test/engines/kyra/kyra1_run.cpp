#include "test/engines/kyra/kyra1_run.h"

#include "common/config-manager.h"
#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"

Kyra1Run::Kyra1Run(GameDriver &driver, TempGameDir &dir, const Kyra1Game &game) {
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("gameid", "kyra1", Common::ConfigManager::kTransientDomain);
	conf.set("path", dir.path().c_str(), Common::ConfigManager::kTransientDomain);
	game.writeStartable(dir);
	_checksum = game.releaseFileChecksum();
	Kyra::setTestChecksum(Kyra1Game::releaseChecksum(), _checksum.c_str());
	engine = static_cast<Kyra::KyraEngine *>(driver.start(Kyra::registerPlugin, dir.path()));
	if (!engine)
		return;
	Kyra::KyraEngine *e = engine;
	driver.setQuitAction([e] { e->quitGame(); });
}

Kyra1Run::~Kyra1Run() {
	Kyra::setTestChecksum(nullptr, nullptr);
}

bool Kyra1Run::inFirstRoom() const {
	return engine->currentRoom() == 5 && engine->queryGameFlag(200);
}
