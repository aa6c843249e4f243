/*
 * Starts a generated release through the plugin and undoes the global changes afterwards. The
 * constructor sets up configuration, save manager, files and detector checksum before it starts
 * the engine, because detection and start-up depend on them. Kyra1Play bundles a run with its own
 * folder, system and driver.
 */
#include "test/engines/kyra/kyra1_run.h"

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

Kyra1Run::Kyra1Run(GameDriver &driver, TempGameDir &dir, const Kyra1Game &game)
	: saves("kyra1-saves"), _driver(driver), _saveManager(new DefaultSaveFileManager) {
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain(target());
	conf.setActiveDomain(target());
	conf.set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	driver.system().setSavefileManager(_saveManager.get());
	conf.set("gameid", "kyra1", Common::ConfigManager::kTransientDomain);
	conf.set("path", dir.path().c_str(), Common::ConfigManager::kTransientDomain);
	game.writeStartable(dir);
	for (const auto &file : game.extraFiles)
		dir.writeFile(file.first, file.second);
	if (!game.musicDriver.empty())
		conf.set("music_driver", game.musicDriver.c_str(), Common::ConfigManager::kTransientDomain);
	// Applied last, so a "music_driver" entry here overrides game.musicDriver.
	for (const auto &setting : game.settings)
		conf.set(setting.first.c_str(), setting.second.c_str(), Common::ConfigManager::kTransientDomain);
	// Kept in a member so that the pointer passed on stays valid until the destructor resets it.
	_checksum = game.releaseFileChecksum();
	Kyra::setTestChecksum(game.releaseMd5.c_str(), _checksum.c_str());
	engine = static_cast<Kyra::KyraEngine *>(driver.start(Kyra::registerPlugin, dir.path()));
	if (!engine)
		return;
	Kyra::KyraEngine *e = engine;
	driver.setQuitAction([e] { e->quitGame(); });
}

Kyra1Run::~Kyra1Run() {
	// The engine ends while the save manager is still installed; the system lets go of the manager
	// before the member is destroyed.
	_driver.endEngine();
	_driver.system().setSavefileManager(nullptr);
	Kyra::setTestChecksum(nullptr, nullptr);
}

std::vector<byte> Kyra1Run::saveFile(const std::string &name) const {
	std::vector<byte> bytes;
	std::unique_ptr<Common::InSaveFile> in(_saveManager->openForLoading(name.c_str()));
	if (!in)
		return bytes;
	byte buffer[4096];
	// A short read ends the file: 10000 bytes arrive as 4096, 4096 and 1808, and an exact multiple
	// takes one more read of 0.
	for (;;) {
		const uint32 n = in->read(buffer, sizeof(buffer));
		bytes.insert(bytes.end(), buffer, buffer + n);
		if (n < sizeof(buffer))
			return bytes;
	}
}

// Needs a started engine. The flag stays set after the player leaves, hence the room test.
bool Kyra1Run::inFirstRoom() const {
	return engine->currentRoom() == 5 && engine->queryGameFlag(200);
}

namespace {

// The last milliseconds of a tick wait read the clock without sleeping, so
// the played game's clock moves with every reading as well as with sleeps.
TestSystem::Options playOptions() {
	TestSystem::Options options;
	options.millisPerClockRead = 1;
	return options;
}

} // End of anonymous namespace

Kyra1Play::Kyra1Play(const Kyra1Game &game) : dir("kyra1"), sys(playOptions()), driver(sys), run(driver, dir, game) {}

GameDriver::Result Kyra1Play::playInFirstRoom(const std::function<void()> &act) {
	// Lets the second step quit only after act has returned.
	bool done = false;
	return driver.play({
		driver.when([&] { return run.inFirstRoom(); }, [&] {
			act();
			done = true;
		}).within(20000),
		driver.when([&] { return done; }, [&] { driver.quit(); }),
	});
}
