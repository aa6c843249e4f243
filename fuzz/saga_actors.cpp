// Saga actors over arbitrary bytes: the protagonist's frame list and sprite
// list and the room's walk mask come from the input (each a big-endian
// 16-bit length and its bytes), the rest are walk targets (two bytes
// each). The first game enters scene 1, walks the protagonist to each
// target for a few action steps, draws and picks. Each input runs in a
// child process: a fatal error on bad data is an answer, not a finding.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/render.h"
#include "engines/saga/scene.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/actor_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/sprite_writer.h"

namespace {

const size_t kDescriptor = SagaFixture::kFirstFreeResource;
const size_t kResourceList = kDescriptor + 1;
const size_t kMask = kDescriptor + 2;
const size_t kEntries = kDescriptor + 3;
const size_t kProtagonistSprites = 37;
const size_t kProtagonistFrames = 135;
const int kWidth = 320;
const int kSceneHeight = 137;
const int kMaxTargets = 6;
const int kStepsPerTarget = 40;

SagaFixture::GameSpec gameWith(FuzzInput &input) {
	using namespace SagaFixture;
	GameSpec game;
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kResourceList;
	descriptor.beginSlope = 20;
	descriptor.endSlope = 100;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kMask, 3 }, { (uint16)kEntries, 12 } }, false);
	game.resources[kEntries] = entryListBytes({ { 60, 90, 0, 2 } }, false);
	game.resources[kProtagonistFrames] = input.front(input.frontBE16());
	game.resources[kProtagonistSprites] = input.front(input.frontBE16());
	Bytes mask = input.front(input.frontBE16());
	mask.resize((size_t)kWidth * kSceneHeight, 0x0F);
	game.resources[kMask] = imageBytes(kWidth, kSceneHeight, {}, mask, false);
	return game;
}

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	// A wall of closed mask with gaps, drawn over a few rows.
	Bytes mask((size_t)kWidth * 16, 0x0F);
	for (int y = 2; y < 16; ++y)
		for (int x = 150; x < 160; ++x)
			mask[(size_t)y * kWidth + x] = 0x1F;
	const Bytes frames = frameListBytes({ sameInEveryDirection(0, 2), sameInEveryDirection(1, 2) }, false, false);
	const Bytes sprites = spriteListBytes({ { -2, -6, 4, 6, Bytes(24, 9) }, { -1, -4, 2, 4, Bytes(8, 5) } }, false, false);
	SagaFuzz::writeChunkSeed(dir, "wall", { frames, sprites, mask }, { 250, 30, 10, 100, 200, 130, 160, 10 });
	SagaFuzz::writeChunkSeed(dir, "noframes", { {}, sprites, {} }, { 100, 100 });
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static SagaFixture::SagaRig *rig = SagaFuzz::madeRig();
	if (size == 0)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		rig->startOver();
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		FuzzInput input(data, size);
		rig->writeRelease(0, SagaFixture::gameFiles(gameWith(input)));
		Saga::SagaEngine *engine = rig->start();
		fuzzCheck(engine != nullptr);
		engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		engine->_events->process(0);
		Saga::Actor &actors = *engine->_actor;
		for (int t = 0; t < kMaxTargets && input.remaining_bytes() >= 2; ++t) {
			const int x = (int)input.frontByte() * 2 - 60;
			const int y = (int)input.frontByte() - 40;
			actors.walkTo(Saga::kProtagonistId, Saga::WorldPos(x * 4, y * 4, 0));
			for (int step = 0; step < kStepsPerTarget; ++step)
				actors.updateActions(0, false);
			engine->_render->drawScene();
			actors.pickAt(Common::Point((int16)(x & 0xFF), (int16)(y & 0x7F)), false);
		}
		engine->_scene->endScene();
	}, data, size);
}
