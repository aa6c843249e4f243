// Saga saved games over arbitrary bytes: the input is a save file of the
// first game, listed and loaded into the room of the actor tests while it
// runs (started once; each input begins from the game as it started). A
// save the engine takes plays a few frames, is saved again and must load
// again; one it refuses leaves the game playing. Each input runs in a
// reused child: a fatal error on bad data is an answer, not a finding.

#include <stddef.h>
#include <stdint.h>

#include "common/config-manager.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/room_game.h"
#include "test/engines/saga/save_writer.h"

namespace {

const int kFramesAfterLoad = 5;
// The slot the started game is saved in; no input names it.
const char *const kStartingPoint = "ruz.s98";

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	SaveSpec spec;
	spec.items = { Saga::kObjectIdBase + 1, Saga::kObjectIdBase + 2 };
	spec.outsetScene = 1;
	spec.currentScene = 2;
	spec.actors[0].place[0] = 4 * 60;
	spec.actors[0].place[1] = 4 * 100;
	spec.actors[0].scene = 1;
	spec.actors[0].walkSteps = { { 60, 100 }, { 120, 20 }, { 200, 60 } };
	spec.actors[0].walkStepsUsed = 3;
	spec.actors[0].walkStepIndex = 1;
	spec.common = Bytes(32, 1);
	writeSeedFile(dir, "walking", saveBytes(spec));
}

// The room game, started once and saved as it stands in scene 1: each input
// first loads that save back, which puts back what the last one changed
// (the carried objects, the actors, the variables, the scenes).
Saga::SagaEngine *startedRoomGame(SagaFixture::MemorySaves *saves) {
	SagaFixture::SagaRig *rig = SagaFuzz::madeRig();
	SagaFixture::sagaSystem().setSavefileManager(saves);
	rig->writeRelease(0, SagaFixture::gameFiles(SagaFixture::roomGame()));
	Common::ConfigManager::instance().set("start_scene", 1);
	Saga::SagaEngine *engine = rig->start();
	fuzzCheck(engine != nullptr);
	engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
	engine->_events->process(0);
	fuzzCheck(engine->save(kStartingPoint, "start"));
	return engine;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SagaFixture::MemorySaves *saves = new SagaFixture::MemorySaves();
	static Saga::SagaEngine *engine = startedRoomGame(saves);
	if (size == 0)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		const SagaFixture::Bytes start = saves->files.at(kStartingPoint);
		saves->files.clear();
		saves->files[kStartingPoint] = start;
		fuzzCheck(engine->load(kStartingPoint));
		saves->files["ruz.s00"] = SagaFixture::Bytes(data, data + size);
		engine->fillSaveList();
		if (engine->load("ruz.s00")) {
			for (int frame = 0; frame < kFramesAfterLoad; ++frame) {
				engine->_actor->updateActions(0, false);
				engine->_events->process(10);
				engine->_render->drawScene();
			}
			fuzzCheck(engine->save("ruz.s01", engine->saveHeader().name));
			fuzzCheck(engine->load("ruz.s01"));
		}
		engine->_render->drawScene();
		engine->_scene->endScene();
	}, data, size);
}
