#include "test/engines/kyra/kyra_rig.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "test/support/engine_env.h"

KyraRig::KyraRig() : game("kyra") {
	resetEngineEnvironment(game.path());
	Common::ConfigManager::instance().set("path", game.path().c_str(), Common::ConfigManager::kTransientDomain);
}

KyraRig::~KyraRig() {
	current.reset();
}

Kyra::GameVariantFlags KyraRig::flags(int gameNumber) {
	Kyra::GameVariantFlags f = { Common::EN_ANY, Common::kPlatformPC, false, false, false, false, (uint8)gameNumber };
	return f;
}

Kyra::KyraEngine &KyraRig::engine(const Kyra::GameVariantFlags &flags) {
	current.reset();
	if (flags.gameNumber == Kyra::kGameKyra2)
		current.reset(new Kyra::KyraEngine_v2(&system, flags));
	else if (flags.gameNumber == Kyra::kGameKyra3)
		current.reset(new Kyra::KyraEngine_v3(&system, flags));
	else
		current.reset(new Kyra::KyraEngine_v1(&system, flags));
	return *current;
}
