#include "test/engines/gob/rig.h"

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/gob/global.h"
#include "engines/gob/video.h"
#include "sound/mixer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

namespace GobFixture {

Rig::Rig(const StkArchive &intro) : _intro(intro) {
	system.reset(new TestSystem(320, 200));
	mixer.reset(new Audio::Mixer());
	system->setMixer(mixer.get());
	game.reset(new TempGameDir("gob"));
	makeEngine();
}

void Rig::startOver() {
	engine.reset();
	mixer->stopAll();
	game->clear();
	system->startOver();
	makeEngine();
}

void Rig::makeEngine() {
	game->writeFile("intro.stk", writeStk(_intro));
	game->writeFile("gob.lic", Bytes());
	resetEngineEnvironment(game->path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("gob");
	conf.setActiveDomain("gob");
	conf.set("gameid", "gob", "gob");
	conf.set("path", game->path().c_str(), "gob");
	engine.reset(new Gob::GobEngine(system.get()));
	if (engine->init() != 0)
		engine.reset();
}

Rig::~Rig() {
	engine.reset();
	system->setMixer(nullptr);
	mixer.reset();
	system.reset();
	Common::File::resetDefaultDirectories();
}

Gob::SurfaceDesc *Rig::screen() const {
	return engine->_global->_primarySurface;
}

Gob::Font *loadFont(const Bytes &let) {
	byte *data = new byte[let.size()];
	memcpy(data, let.data(), let.size());
	return Gob::Font::fromLetFile(data, (uint32)let.size());
}

} // End of namespace GobFixture
