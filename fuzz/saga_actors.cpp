// Saga actors over arbitrary bytes: the protagonist's frame list and sprite
// list and the room's walk mask come from the input (each a big-endian
// 16-bit length and its bytes), the rest are walk targets (two bytes
// each). The first game, started once in scene 1, takes the three in place
// of its own, enters the scene again as it started, walks the protagonist
// to each target for a few action steps, draws and picks. Each input runs
// in a reused child: a fatal error on bad data is an answer, not a finding.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/stream.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/render.h"
#include "engines/saga/rscfile.h"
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
// The walk mask covers the top 32 of the scene's 137 rows; the grid bars
// the rows past a mask's height, as it does for any mask shorter than its
// scene. Each search then spans a quarter of the cells, and every kind of
// cell, edge and door the input draws is still there to walk round: a
// taller mask only repeats the same search over more cells. From the seeds,
// 60 s of 32 rows reached 2120 and 2130 edges where 64 rows reached 2123
// and 2117, running 1.4 times the inputs.
const int kMaskRows = 32;
// The protagonist enters inside the mask.
const int16 kEntryRow = 20;
// Every target plans a path over the whole room, and the followers plan
// again at every step: more targets only repeat such walks.
const int kMaxTargets = 3;
const int kStepsPerTarget = 40;

// The room of scene 1: its walk mask and the protagonist's lists are
// swapped for the input's.
SagaFixture::GameSpec roomOfScene1() {
	using namespace SagaFixture;
	GameSpec game;
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kResourceList;
	descriptor.beginSlope = 20;
	descriptor.endSlope = 100;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kMask, 3 }, { (uint16)kEntries, 12 } }, false);
	game.resources[kEntries] = entryListBytes({ { 60, kEntryRow, 0, 2 } }, false);
	game.resources[kMask] = imageBytes(kWidth, kMaskRows, {}, SagaFixture::Bytes((size_t)kWidth * kMaskRows, 0x0F), false);
	return game;
}

// The first version of saved actor records that holds every field the
// game writes.
const uint32 kWholeActorRecords = 3;

struct StartedRoom {
	SagaFixture::SagaRig *rig;
	Saga::SagaEngine *engine;
	Saga::SavedActorState actorsAtStart;
	SagaFuzz::ResourceSwap *frames, *sprites, *maskSwap;
	SagaFixture::Bytes mask, maskImage;
};

// The game started once; each input swaps the three resources, reloads the
// protagonist's frames, puts the actors back as they started and enters
// scene 1 again (which reads the mask).
StartedRoom *startedRoom() {
	StartedRoom *room = new StartedRoom();
	room->rig = SagaFuzz::madeRig();
	room->rig->writeRelease(0, SagaFixture::gameFiles(roomOfScene1()));
	room->engine = room->rig->start();
	fuzzCheck(room->engine != nullptr);
	std::vector<byte> state(1 << 20);
	Common::MemoryWriteStream out(state.data(), (uint32)state.size());
	room->engine->_actor->saveState(out);
	Common::MemoryReadStream in(state.data(), (uint32)state.size());
	fuzzCheck(room->engine->_actor->loadState(in, kWholeActorRecords, room->actorsAtStart));
	Saga::ResourceContext *resources = room->engine->_resource->findContext(Saga::kFileTypeResources, 0);
	room->frames = new SagaFuzz::ResourceSwap(*room->rig, resources, kProtagonistFrames);
	room->sprites = new SagaFuzz::ResourceSwap(*room->rig, resources, kProtagonistSprites);
	room->maskSwap = new SagaFuzz::ResourceSwap(*room->rig, resources, kMask);
	return room;
}

// Puts the input's three resources in place; the rest of the input stays.
void swapIn(StartedRoom &room, FuzzInput &input) {
	const SagaFixture::Bytes frames = input.front(input.frontBE16());
	const SagaFixture::Bytes sprites = input.front(input.frontBE16());
	SagaFixture::Bytes mask = input.front(input.frontBE16());
	mask.resize((size_t)kWidth * kMaskRows, 0x0F);
	// Inputs in a row often share the mask: its image is made again only
	// when it changes.
	if (mask != room.mask) {
		room.mask = mask;
		room.maskImage = SagaFixture::imageBytes(kWidth, kMaskRows, {}, mask, false);
	}
	room.frames->put(frames.data(), frames.size());
	room.sprites->put(sprites.data(), sprites.size());
	room.maskSwap->put(room.maskImage.data(), room.maskImage.size());
}

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	// A wall of closed mask across the rows with a gap at the bottom, between
	// the protagonist and the first target.
	Bytes mask((size_t)kWidth * kMaskRows, 0x0F);
	for (int y = 2; y < kMaskRows - 10; ++y)
		for (int x = 150; x < 160; ++x)
			mask[(size_t)y * kWidth + x] = 0x1F;
	const Bytes frames = frameListBytes({ sameInEveryDirection(0, 2), sameInEveryDirection(1, 2) }, false, false);
	const Bytes sprites = spriteListBytes({ { -2, -6, 4, 6, Bytes(24, 9) }, { -1, -4, 2, 4, Bytes(8, 5) } }, false, false);
	SagaFuzz::writeChunkSeed(dir, "wall", { frames, sprites, mask }, { 150, 70, 10, 100, 200, 130, 160, 10 });
	SagaFuzz::writeChunkSeed(dir, "noframes", { {}, sprites, {} }, { 100, 100 });
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static StartedRoom *room = startedRoom();
	if (size == 0)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		Saga::SagaEngine *engine = room->engine;
		FuzzInput input(data, size);
		swapIn(*room, input);
		Saga::Actor &actors = *engine->_actor;
		for (int i = 0; i < actors.actorCount(); ++i) {
			Saga::ActorEntry *actor = actors.actorAt(i);
			if (actor->_frameListResourceId == (int)kProtagonistFrames)
				actors.loadActorResources(actor);
		}
		actors.restoreState(room->actorsAtStart);
		engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		engine->_events->process(0);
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
