#include "engines/engine.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/system.h"
#include "gui/debugger.h"
#include "gui/message.h"
#include "sound/mixer.h"

#include <stdio.h>

#ifndef ConfMan
#define ConfMan Common::ConfigManager::instance()
#endif

Engine *g_engine = 0;

namespace {

// The hooks of the fatal-error path while an engine runs. The global may be
// cleared while the engine that set them lives: the message then stays as
// it is and no console opens.
void decorateWithEngine(const char *in, char *out, int outSize) {
	if (g_engine)
		g_engine->errorString(in, out, outSize);
	else if (outSize > 0)
		snprintf(out, outSize, "%s", in);
}

void openEngineDebugger(const char *message) {
	// A smartphone has no keyboard to type into the console.
	if (g_system && g_system->getFeatureState(OSystem::kFeatureSmartphoneDevice))
		return;
	GUI::Debugger *debugger = g_engine ? g_engine->getDebugger() : 0;
	if (debugger && !debugger->isAttached()) {
		debugger->attach(message);
		debugger->onFrame();
	}
}

} // End of anonymous namespace

Engine::Engine(OSystem *syst)
	: _system(syst),
	  _mixer(_system->getMixer()),
	  _timerManager(_system->getTimerManager()),
	  _eventManager(_system->getEventManager()),
	  _saveFileManager(_system->getSavefileManager()),
	  _target(ConfMan.getActiveDomainName()),
	  _gamePath(ConfMan.get("path")) {
	g_engine = this;
	g_messageDecorator = decorateWithEngine;
	// A hook the program installed before (a fuzz run ends a fatal error
	// without a console) stays.
	if (!g_fatalErrorDebugger)
		g_fatalErrorDebugger = openEngineDebugger;
	_autosaveSeconds = ConfMan.getInt("autosave_period");
}

Engine::~Engine() {
	// The derived engine's destructor has run; its sounds must not outlive it.
	if (_mixer)
		_mixer->stopAll();
	g_engine = 0;
	g_messageDecorator = 0;
	if (g_fatalErrorDebugger == openEngineDebugger)
		g_fatalErrorDebugger = 0;
}

void Engine::errorString(const char *bufIn, char *bufOut, int bufOutSize) {
	if (bufOutSize <= 0)
		return;
	snprintf(bufOut, bufOutSize, "%s", bufIn);
}

GUI::Debugger *Engine::getDebugger() {
	return 0;
}

bool Engine::isAutosaveDue(uint32 lastSaveTime) const {
	// 0 switches autosaving off; a negative period from a hand-edited
	// configuration would otherwise save at every check.
	if (_autosaveSeconds <= 0)
		return false;
	// Signed, so that a clock that wrapped or a save time in the future
	// reads as "not yet".
	const int32 elapsed = (int32)(_system->getMillis() - lastSaveTime);
	return (int64)elapsed > (int64)_autosaveSeconds * 1000;
}

void Engine::checkCD() {
}

static bool isDefaultModeName(const Common::String &mode) {
	return mode.equalsIgnoreCase("normal") || mode.equalsIgnoreCase("default");
}

void Engine::initCommonGraphics(bool defaultTo1XScaler) {
	const Common::ConfigManager::Domain *transientDomain = ConfMan.getDomain(Common::ConfigManager::kTransientDomain);
	const Common::ConfigManager::Domain *gameDomain = ConfMan.getActiveDomain();

	assert(transientDomain);

	const bool useDefaultMode = !transientDomain->contains("gfx_mode") &&
	                            (!gameDomain || !gameDomain->contains("gfx_mode") ||
	                             isDefaultModeName(gameDomain->get("gfx_mode")));

	if (useDefaultMode && defaultTo1XScaler)
		_system->setGraphicsMode("1x");
	else if (ConfMan.hasKey("gfx_mode"))
		_system->setGraphicsMode(ConfMan.get("gfx_mode").c_str());

	// The features change only for a game whose own domain names them; the
	// value read may still come from the command line, which is looked up
	// first.
	if (gameDomain) {
		if (gameDomain->contains("aspect_ratio"))
			_system->setFeatureState(OSystem::kFeatureAspectCorrection, ConfMan.getBool("aspect_ratio"));
		if (gameDomain->contains("fullscreen"))
			_system->setFeatureState(OSystem::kFeatureFullScreen, ConfMan.getBool("fullscreen"));
	}
}

void Engine::showErrorDialog(const Common::String &msg) {
	_system->setWindowCaption("Error");

	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(320, 200);
	_system->endGFXTransaction();

	GUI::MessageDialog dialog(msg, "OK", 0);
	dialog.runModal();
}

void Engine::showSaveFailure(const Common::String &fileName) {
	GUI::MessageDialog dialog(Common::String("Failed to save game state to file:\n\n") + fileName, "OK", 0);
	dialog.runModal();
}
