/*
 * Resets process-wide state, so it has to run before the engine is made; the blank configuration
 * is loaded first because the defaults and the driver setting go on top of it.
 */
#include "test/support/engine_env.h"

#include "base/defaults.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/random.h"

void resetEngineEnvironment(const std::string &gameDirectory) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.loadConfigFile("/nonexistent/zz-test-engine.ini");
	registerDefaults();
	Common::RandomSource::setStartSeed(1);
	conf.set("music_driver", "null", Common::ConfigManager::kTransientDomain);
	Common::File::resetDefaultDirectories();
	if (!gameDirectory.empty())
		Common::File::addDefaultDirectory(Common::String(gameDirectory.c_str()));
}
