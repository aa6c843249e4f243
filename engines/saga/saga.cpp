#include "engines/saga/saga.h"

#include "common/debug.h"
#include "common/file.h"
#include "engines/saga/rscfile.h"

namespace Saga {

namespace {

// Beside the game directory the data files may lie in these folders of it.
const char *const kDataSubdirectories[] = {
	"itedata/", "graphics/", "music/", "sound/", "game/itedata/", "patch/"
};

} // End of anonymous namespace

SagaEngine::SagaEngine(OSystem *syst) : Engine(syst), _resource(0), _gameDescription(0) {
	Common::File::addDefaultDirectory(_gamePath);
	for (const char *subdirectory : kDataSubdirectories)
		Common::File::addDefaultDirectory(_gamePath + subdirectory);
}

SagaEngine::~SagaEngine() {
	delete _resource;
}

int SagaEngine::init() {
	_resource = new Resource(this);
	if (!detectGameForTarget()) {
		showErrorDialog("Error loading game resources.");
		return -1;
	}
	return 0;
}

int SagaEngine::go() {
	// The scenes, scripts and interface come later; there is nothing to run yet.
	return 0;
}

bool SagaEngine::detectGameForTarget() {
	_gameDescription = detectBestMatchingDescription();
	if (!_gameDescription)
		return false;
	return _resource->openContexts();
}

int SagaEngine::getFontDescription(int index) const {
	if (index < 0 || index >= _gameDescription->fontsCount)
		error("Assertion failed: %s (%s, %d)", "index < _gameDescription->fontsCount", "engines/saga/detection", 64);
	return _gameDescription->fontDescriptions[index];
}

} // End of namespace Saga
