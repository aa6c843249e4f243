// Second-game chapters over arbitrary bytes. The input is a list of
// resources, each a big-endian 16-bit length and its bytes: the chapter
// record, then the actor list, the object list, the leader states and the
// chapter's effect table it may name (the record's resource numbers are
// the input's; the fixture chapter fills what it leaves out), then a byte
// for the chapter and one for the actors' entrance. The game, started once,
// loads the chapter (which replaces the last one's cast and objects), then
// names, faces and steps its cast and tries every leader state. Each input
// runs in a reused child: a fatal error on bad data is an answer, not a
// finding.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "engines/saga/actor.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "test/engines/saga/chapter_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/saga_rig.h"

namespace {

// Where the fixture chapter keeps its lists (chapter_writer.h, from 300 on).
const size_t kFirst = 300;
const size_t kObjectList = kFirst + 2, kActorList = kFirst + 3, kLeaderStates = kFirst + 4;
const uint32 kRecords[] = { 0, 326, 517, 677, 805, 968, 1165, 0, 1271 };
const int kChapter = 3;
const size_t kEffectTable = 10 + kChapter;

// The fixture game of the second game with its chapter; the input's
// resources take the places of these.
SagaFixture::GameSpec fixtureGame() {
	using namespace SagaFixture;
	GameSpec game;
	game.row = fullSecondGameRow();
	addChapter(game, kChapter, ChapterSpec(), kFirst);
	return game;
}

// The game started once. Each input swaps the five resources (the fixture's
// own where the input ends first) and loads its chapter, which replaces the
// cast, the objects and the leader states of the last.
struct StartedChapterGame {
	Saga::SagaEngine *engine;
	std::vector<SagaFuzz::ResourceSwap *> swaps;
	std::vector<SagaFixture::Bytes> fixtureBytes;
};

StartedChapterGame *startedChapterGame() {
	using namespace SagaFixture;
	StartedChapterGame *started = new StartedChapterGame();
	SagaRig *rig = SagaFuzz::madeRig();
	const int row = fullSecondGameRow();
	fuzzCheck(row >= 0);
	const GameSpec game = fixtureGame();
	rig->writeRelease(row, gameFiles(game));
	started->engine = rig->start();
	fuzzCheck(started->engine != nullptr);
	Saga::ResourceContext *resources = started->engine->_resource->findContext(Saga::kFileTypeResources, 0);
	Saga::ResourceContext *effects = started->engine->_resource->findContext(Saga::kFileTypeEffects, 0);
	for (size_t target : { (size_t)kRecords[kChapter], kActorList, kObjectList, kLeaderStates }) {
		started->swaps.push_back(new SagaFuzz::ResourceSwap(*rig, resources, (uint32)target));
		started->fixtureBytes.push_back(game.resources.count(target) ? game.resources.at(target) : Bytes());
	}
	started->swaps.push_back(new SagaFuzz::ResourceSwap(*rig, effects, (uint32)kEffectTable));
	started->fixtureBytes.push_back(game.effects.count(kEffectTable) ? game.effects.at(kEffectTable) : Bytes());
	return started;
}

void swapIn(StartedChapterGame &started, FuzzInput &input) {
	for (size_t i = 0; i < started.swaps.size(); ++i) {
		const SagaFixture::Bytes bytes = input.remaining_bytes() >= 2 ? input.front(input.frontBE16()) : started.fixtureBytes[i];
		started.swaps[i]->put(bytes.data(), bytes.size());
	}
}

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	ChapterSpec spec;
	spec.actors.resize(3);
	spec.actors[2].x = 400;
	spec.actors[2].facing = 5;
	GameSpec game;
	addChapter(game, kChapter, spec, kFirst);
	SagaFuzz::writeChunkSeed(dir, "three_actors",
		{ game.resources[kRecords[kChapter]], game.resources[kActorList], game.resources[kObjectList],
			game.resources[kLeaderStates], game.effects[kEffectTable] },
		{ kChapter, 2 });
	// The record alone: the fixture's lists stand.
	SagaFuzz::writeChunkSeed(dir, "record", { game.resources[kRecords[kChapter]] }, {});
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static StartedChapterGame *started = startedChapterGame();
	if (size == 0)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		Saga::SagaEngine *engine = started->engine;
		FuzzInput input(data, size);
		swapIn(*started, input);
		// Chapters 0 to 8, and now and then the negative one.
		const int chapter = input.remaining_bytes() ? (int)input.frontByte() % 10 - 1 : kChapter;
		const int entrance = input.remaining_bytes() ? (int)input.frontByte() : 0;
		engine->_resource->loadGlobalResources(chapter, entrance);
		Saga::Actor &actors = *engine->_actor;
		fuzzCheck(actors.protagonist() != nullptr);
		for (int i = 0; i < actors.actorCount(); ++i) {
			const uint16 id = actors.actorAt(i)->_objectId;
			engine->getObjectName(id);
			for (int frameType = 0; frameType < 3; ++frameType)
				actors.getActorFrameRange(id, frameType);
		}
		for (int i = 0; i < actors.objectCount(); ++i)
			engine->getObjectName(actors.getObj((uint16)(Saga::kObjectIdBase + i))->_objectId);
		for (int state = -1; state <= actors.leaderStateCount(); ++state) {
			actors.setLeaderState(state);
			actors.getActorFrameRange(Saga::kProtagonistId, 0);
		}
	}, data, size);
}
