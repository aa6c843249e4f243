#include "test/engines/gob/rig.h"

#include "common/config-manager.h"
#include "common/file.h"
#include "common/random.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"
#include "test/engines/gob/tot_writer.h"
#include "sound/mixer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

namespace GobFixture {

std::vector<std::string> releaseFiles(Version version) {
	switch (version) {
	case kVersion2:
		return {};
	case kVersion3:
		return { "imd.itk" };
	case kBargon:
		return { "scaa.imd", "scba.imd", "scbf.imd" };
	default:
		return { "gob.lic" };
	}
}

namespace {

// The rig whose directory and settings the program around the engines
// holds: the one that made its environment last, while it lives.
const Rig *g_environmentOf = nullptr;

} // End of anonymous namespace

Rig::Rig(const StkArchive &intro) : Rig(kVersion1, intro) {
}

Rig::Rig(Version version, const StkArchive &intro) : _intro(intro), _version(version) {
	system.reset(new TestSystem(320, 200));
	mixer.reset(new Audio::Mixer());
	// Ready as a platform's mixer is once its output is open: a mixer that
	// is not has every engine warn that it has no sound.
	mixer->setReady(true);
	system->setMixer(mixer.get());
	game.reset(new TempGameDir("gob"));
	writeStartUpFiles();
	makeEngine(true);
}

void Rig::startOver() {
	takeVariablesBack();
	engine.reset();
	mixer->stopAll();
	game->clearOnRewrite();
	writeStartUpFiles();
	system->startOver();
	makeEngine(g_environmentOf != this);
}

void Rig::writeStartUpFiles() {
	game->writeFile("intro.stk", writeStk(_intro));
	for (const std::string &name : releaseFiles(_version))
		game->writeFile(name, Bytes());
}

void Rig::makeEngine(bool newEnvironment) {
	if (newEnvironment) {
		resetEngineEnvironment(game->path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("gob");
		conf.setActiveDomain("gob");
		conf.set("gameid", "gob", "gob");
		conf.set("path", game->path().c_str(), "gob");
		g_environmentOf = this;
	} else {
		// The engine reads the settings and the search path but changes
		// neither, so the rig's own still hold; random sources start from
		// the fixed seed again.
		Common::RandomSource::setStartSeed(1);
	}
	engine.reset(new Gob::GobEngine(system.get()));
	// The directory gets the same files every time, so the release found
	// in it first is found again: a later engine takes it over instead of
	// looking for it, which cost more than most games played on it.
	if (_found) {
		engine->_features = _found->features;
		engine->_language = _found->language;
		engine->_platform = _found->platform;
		engine->_startTot = _found->startTot;
	}
	if ((_found ? engine->initDetected() : engine->init()) != 0) {
		engine.reset();
		return;
	}
	if (!_found)
		_found.reset(new Found{ engine->_features, engine->_language, engine->_platform, engine->_startTot });
}

Rig::~Rig() {
	if (g_environmentOf == this)
		g_environmentOf = nullptr;
	takeVariablesBack();
	engine.reset();
	system->setMixer(nullptr);
	mixer.reset();
	system.reset();
	Common::File::resetDefaultDirectories();
}

Gob::SurfaceDesc *Rig::screen() const {
	return engine->_global->_primarySurface;
}

void Rig::startDrawing() {
	Gob::Global &g = *engine->_global;
	g._videoMode = 0x13;
	Gob::Draw &d = *engine->_draw;
	Gob::Draw::setSurface(d._frontSurface, g._primarySurface);
	d.initScreen();
	d.setSprite(Gob::Draw::kFrontSurface, d._frontSurface);
	d.setSprite(Gob::Draw::kBackSurface, d._backSurface);
}

void Rig::useLaterVersion(Gob::Inter *inter, size_t variableBytes) {
	Gob::GobEngine &vm = *engine;
	delete vm._inter;
	vm._inter = inter;
	delete vm._parse;
	vm._parse = new Gob::Parse_v2(&vm);
	delete vm._game;
	vm._game = new Gob::Game_v2(&vm);
	vm._game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
	vm._game->clearCollisions();
	vm._scenery->_captureCounterPtr = &_captures;
	startDrawing();
	giveVariables(variableBytes);
}

void Rig::endLaterVersion() {
	Gob::Game &g = *engine->_game;
	g.freeTotTables();
	delete[] g._areas;
	g._areas = nullptr;
	engine->_scenery->_captureCounterPtr = nullptr;
}

bool Rig::loadTot(const TotFile &tot) {
	game->writeFile("room.tot", writeTot(tot));
	Gob::Game &g = *engine->_game;
	g.freeTotTables();
	strcpy(g._totName, "room.tot");
	if (g.readTotFile("room.tot") <= 0)
		return false;
	g.loadTotTables();
	return true;
}

void Rig::runTot(const TotFile &tot) {
	if (!loadTot(tot))
		return;
	Gob::Game &g = *engine->_game;
	engine->_inter->initControlVars(1);
	engine->_global->_scriptPtr = g._totData + totScriptOffset();
	engine->_inter->callSub(Gob::Inter::kBlockSubroutine);
}

void Rig::giveVariables(size_t bytes) {
	variables.assign(bytes, 0);
	variableSizes.assign(bytes, 0);
	Gob::Global &g = *engine->_global;
	g._variables = variables.data();
	g._variableSizes = variableSizes.data();
	g._variablesSize = (uint32)bytes;
}

void Rig::takeVariablesBack() {
	if (!engine || variables.empty())
		return;
	Gob::Global &g = *engine->_global;
	if (g._variables == variables.data()) {
		g._variables = g._variableSizes = nullptr;
		g._variablesSize = 0;
	}
	variables.clear();
	variableSizes.clear();
}

Gob::Font *loadFont(const Bytes &let) {
	byte *data = new byte[let.size()];
	memcpy(data, let.data(), let.size());
	return Gob::Font::fromLetFile(data, (uint32)let.size());
}

} // End of namespace GobFixture
