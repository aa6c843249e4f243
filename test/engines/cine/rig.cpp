/*
 * Builds a Cine engine over a temporary game directory and save folder, so tests can call engine
 * functions directly. The constructor prepares the environment, paths, save manager and font files
 * before it creates the engine and sets up the game data. The default system outlives the rigs, so
 * the destructor detaches what a rig lent to it.
 */
#include "test/engines/cine/rig.h"

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "sound/mixer.h"
#include "engines/cine/prc.h"
#include "test/engines/cine/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

namespace CineFixture {

void writeFontFiles(const TempDir &dir, int gameType, uint32 features) {
	const bool os = gameType == Cine::GType_OS;
	dir.writeFile("texte.dat", fontBytes(fixtureFont(os ? 90 : ((features & Cine::GFeature_AltFont) ? 85 : 78))));
	if (os && !(features & Cine::GFeature_Demo)) {
		std::vector<std::pair<int, int>> metrics(256, std::make_pair(0, 0));
		// Only capitals get an entry: 'C' becomes (2, 7), while the other characters stay (0, 0).
		for (int c = 'A'; c <= 'Z'; ++c)
			metrics[c] = std::make_pair(c - 'A', 7);
		dir.writeFile("poldat.dat", glyphMetricsBytes(metrics));
		dir.writeFile("errmess.dat", failureTextsBytes({ "NOTHING TO SEE" }));
	}
}

TestSystem &cineTestSystem() {
	// Made on the first call and never deleted, so later rigs share it and its mixer.
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(320, 200);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

Rig::Rig(int gameType, int32 platform, int32 language, uint32 features, TestSystem *sharedSystem) {
	system = sharedSystem ? sharedSystem : &cineTestSystem();
	game.reset(new TempGameDir("cine"));
	resetEngineEnvironment(game->path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("fw");
	conf.setActiveDomain("fw");
	saves.reset(new TempDir("cine-saves"));
	conf.set("savepath", saves->path().c_str(), Common::ConfigManager::kTransientDomain);
	saveManager.reset(new DefaultSaveFileManager());
	system->setSavefileManager(saveManager.get());
	memset(&description, 0, sizeof(description));
	description.entry.gameid = "cine";
	description.entry.language = language;
	description.entry.platform = platform;
	description.gameType = gameType;
	description.features = features;
	writeFontFiles(*game, gameType, features);
	engine.reset(new Cine::CineEngine(system));
	engine->setGameDescription(&description);
	engine->setUpGameData();
	Cine::g_cineSaveManager = saveManager.get();
}

Rig::~Rig() {
	// Destroyed before the globals are cleared, so the engine's destructor still runs with the
	// save manager in place.
	engine.reset();
	Cine::g_cineSaveManager = nullptr;
	// The manager is freed with the members after this body; the system must not keep a pointer to
	// it.
	system->setSavefileManager(nullptr);
	Common::File::resetDefaultDirectories();
}

void installGlobalScript(int idx, const std::vector<byte> &code) {
	Cine::ScriptStruct &s = Cine::scriptTable[idx];
	delete[] s.ptr;
	// Empty code still gets one byte, so ptr is never null while size is 0.
	s.ptr = new byte[code.size() ? code.size() : 1];
	memcpy(s.ptr, code.data(), code.size());
	s.size = (uint16)code.size();
	Cine::computeLabelStack(s.ptr, s.stack, s.size);
}

} // End of namespace CineFixture
