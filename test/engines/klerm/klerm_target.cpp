#include "test/engines/klerm/klerm_target.h"

#include "base/defaults.h"
#include "common/config-manager.h"
#include "engines/klerm/detection.h"
#include "test/support/engine_env.h"

#include <string.h>

#include <new>

namespace {

void nameTheTarget(const std::string &gameid, const std::string &path) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("klermtest");
	conf.setActiveDomain("klermtest");
	conf.set("gameid", gameid.c_str());
	conf.set("path", path.c_str());
}

} // End of anonymous namespace

KlermTarget::KlermTarget(const char *gameid, const TestSystem::Options &options)
	: dir("klerm"), system(options), events(&system), driver(system), _gameid(gameid) {
	resetEngineEnvironment(dir.path());
	nameTheTarget(_gameid, dir.path());
	system.setEventManager(&events);
}

KlermTarget::~KlermTarget() {
	_uninitialised.reset();
	driver.endEngine();
	system.setEventManager(nullptr);
}

void KlermTarget::startOver() {
	startOver(_gameid.c_str());
}

void KlermTarget::startOver(const char *gameid) {
	_gameid = gameid;
	_uninitialised.reset();
	driver.endEngine();
	dir.clear();
	resetEngineEnvironment(dir.path());
	nameTheTarget(_gameid, dir.path());
	startOverSystem();
}

void KlermTarget::startOverAroundEngine() {
	// The run's files are written again under the same names in place: the
	// folder keeps its time, so its listing stays cached for the names the
	// engine looks for and the game lacks (each such miss listed the folder).
	dir.clearOnRewrite();
	// What a run set goes with the target's domain and the transient one;
	// the search directories stay, the engine's own among them. Reading the
	// configuration anew looked for its file in every letter case.
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.removeGameDomain("klermtest");
	if (Common::ConfigManager::Domain *transient = conf.getDomain(Common::ConfigManager::kTransientDomain))
		transient->clear();
	conf.set("music_driver", "null", Common::ConfigManager::kTransientDomain);
	nameTheTarget(_gameid, dir.path());
	startOverSystem();
}

void KlermTarget::startOverSystem() {
	system.startOver();
	// The event manager keeps a quit asked for: a new one in its place, at
	// the address the system holds.
	events.~DefaultEventManager();
	new (&events) DefaultEventManager(&system);
}

void KlermTarget::useConfigurationFile() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.loadConfigFile(dir.file("zivezez.ini").c_str());
	registerDefaults();
	nameTheTarget(_gameid, dir.path());
}

PluginError KlermTarget::createOnly() {
	driver.endEngine();
	_uninitialised.reset();
	std::unique_ptr<EnginePluginRecord> record(Klerm::registerEnginePlugin());
	Engine *e = nullptr;
	PluginError err = record->_ef(&system, &e);
	_uninitialised.reset(e);
	return err;
}

Klerm::KlermEngine *KlermTarget::start() {
	_uninitialised.reset();
	return static_cast<Klerm::KlermEngine *>(driver.start(Klerm::registerEnginePlugin, dir.path()));
}

Klerm::KlermEngine *KlermTarget::engine() const {
	Engine *e = _uninitialised ? _uninitialised.get() : driver.engine();
	return static_cast<Klerm::KlermEngine *>(e);
}

Klerm::DetectorResult KlermTarget::unstartedGame(const char *gameid, int id, int version, int heversion,
                                               Common::Platform platform) {
	resetEngineEnvironment();
	Klerm::DetectorResult result;
	memset(&result.game, 0, sizeof(result.game));
	result.game.gameid = gameid;
	result.game.version = (byte)version;
	result.game.heversion = (byte)heversion;
	result.game.id = (byte)id;
	result.game.platform = platform;
	result.fp.pattern = version <= 3 ? "%02d.LFL" : "game.%03d";
	result.fp.genMethod = version <= 3 ? Klerm::kGenRoomNumber : Klerm::kGenDiskNumber;
	result.language = -1;
	result.extra = 0;
	return result;
}

KlermTest::Game KlermTarget::roomGame(const KlermTest::Room &room, const KlermTest::Assembler &boot) {
	KlermTest::Game game;
	game.rooms.push_back(room);
	game.scripts.push_back({1, room.number, boot.code()});
	return game;
}

KlermTest::Game KlermTarget::bootGame(const KlermTest::Assembler &boot) {
	KlermTest::Game game;
	game.rooms.push_back({1, {}});
	game.scripts.push_back({1, 1, boot.code()});
	return game;
}
