#include "test/engines/touche/rig.h"

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "test/engines/touche/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace ToucheFixture {

Rig::Rig() {
	system.reset(new TestSystem(640, 400));
	game.reset(new TempGameDir("touche"));
	saves.reset(new TempDir("touche-saves"));
	resetEngineEnvironment(game->path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("touche");
	conf.setActiveDomain("touche");
	conf.set("savepath", saves->path().c_str(), Common::ConfigManager::kTransientDomain);
	const FixtureGame fixture = fixtureGame();
	game->writeFile("touche.dat", dataFileBytes(fixture.data));
	for (const auto &s : fixture.speech)
		game->writeFile(s.first, s.second);
	saveManager.reset(new DefaultSaveFileManager());
	system->setSavefileManager(saveManager.get());
	engine.reset(new Touche::ToucheEngine(system.get()));
	engine->installOpcodes();
	engine->res_openArchive();
	engine->res_allocateBuffers();
	engine->resetGame();
	engine->setupNewEpisode();
}

Rig::~Rig() {
	engine.reset();
	system->setSavefileManager(nullptr);
	Common::File::resetDefaultDirectories();
}

} // End of namespace ToucheFixture
