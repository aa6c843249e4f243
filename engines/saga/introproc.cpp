#include "common/debug.h"
#include "engines/saga/scene.h"

namespace Saga {

// The openings of both games are scene procedures of their own; until they
// are part of this build the game starts with an empty scene queue.
void Scene::queueFirstGameIntro() {
	warning("Scene::queueFirstGameIntro: the opening is not available in this build");
}

void Scene::queueSecondGameIntro() {
	warning("Scene::queueSecondGameIntro: the opening is not available in this build");
}

} // End of namespace Saga
