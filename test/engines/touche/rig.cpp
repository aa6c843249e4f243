/*
 * Builds an engine over freshly written game files and lets callers swap in script code or a whole
 * program. The constructor prepares directories, configuration and save manager before it makes
 * the engine, then opens the archive and sets up the episode. Later calls write straight into the
 * engine's program buffer, so each builds on what the last one left.
 */
#include "test/engines/touche/rig.h"

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "sound/mixer.h"
#include "test/engines/touche/data_writer.h"
#include "test/engines/touche/program_game.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

namespace ToucheFixture {

TestSystem &toucheTestSystem() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(Touche::kScreenWidth, Touche::kScreenHeight);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

Rig::Rig(TestSystem *on, const FixtureGame *gameFiles) : system(on) {
	if (!system) {
		ownSystem.reset(new TestSystem(Touche::kScreenWidth, Touche::kScreenHeight));
		system = ownSystem.get();
	}
	game.reset(new TempGameDir("touche"));
	saves.reset(new TempDir("touche-saves"));
	resetEngineEnvironment(game->path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("touche");
	conf.setActiveDomain("touche");
	conf.set("savepath", saves->path().c_str(), Common::ConfigManager::kTransientDomain);
	writeGameFiles(*game, gameFiles ? *gameFiles : fixtureGame());
	saveManager.reset(new DefaultSaveFileManager());
	system->setSavefileManager(saveManager.get());
	engine.reset(new Touche::ToucheEngine(system));
	engine->installOpcodes();
	engine->res_openArchive();
	engine->res_allocateBuffers();
	engine->resetGame();
	engine->setupNewEpisode();
}

bool Rig::placeCode(const std::vector<byte> &code) {
	Touche::ToucheEngine *e = engine.get();
	const uint32 at = e->_programCodeOffset;
	// Testing the offset first keeps the unsigned subtraction from wrapping round to a huge free
	// space.
	if (at > (uint32)Touche::kMaxProgramDataSize || code.size() > Touche::kMaxProgramDataSize - at)
		return false;
	if (!code.empty())
		memcpy(e->_programData + at, code.data(), code.size());
	// Counts tables plus new code: 20 bytes at offset 100 give 120, and older code past that is
	// cut off.
	e->_programDataSize = at + code.size();
	return true;
}

void Rig::runStartScript(const std::vector<byte> &code) {
	Touche::ToucheEngine *e = engine.get();
	if (!placeCode(code))
		return;
	e->_currentKeyCharNum = 0;
	// Back to the last stack slot, whatever depth an earlier script left.
	e->_keyCharsTable[0].scriptTop = Touche::kKeyCharStackSize - 1;
	e->_scriptState.stopMode = Touche::kStopKeepRunning;
	e->runCurrentKeyCharScript(1);
}

void Rig::loadProgram(const std::vector<byte> &program) {
	Touche::ToucheEngine *e = engine.get();
	// A longer program is cut to the buffer's size and still decoded.
	const size_t n = program.size() < (size_t)Touche::kMaxProgramDataSize ? program.size() : (size_t)Touche::kMaxProgramDataSize;
	memcpy(e->_programData, program.data(), n);
	e->_programDataSize = n;
	e->res_decodeProgramData();
}

Rig::~Rig() {
	// The engine goes while its system and save manager still exist; the manager is detached
	// before the members are destroyed.
	engine.reset();
	system->setSavefileManager(nullptr);
	Common::File::resetDefaultDirectories();
}

} // End of namespace ToucheFixture
