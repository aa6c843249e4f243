// Saga scenes over arbitrary bytes. The input is a list of resources, each
// a big-endian 16-bit length and its bytes: the descriptor of scene 1, its
// resource list, then the resources the list may name (numbers from 22
// on). The game loads the scene, runs a few frames of its events, draws
// it, asks its maps and walk mask, and ends it: the first game, or the
// second where the top bit of the first length is set (the length is the
// other 15 bits). The games play in a reused child: a fatal error on bad
// data is an answer, not a finding.
//
// The message box of a damaged background, which the input cannot change,
// is drawn as cheaply as it can be (see madeRigAndGui).

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/config-manager.h"
#include "common/events.h"
#include "engines/saga/events.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/scene.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/saga_fuzz.h"
#include "gui/newgui.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/strings_writer.h"

namespace {

const size_t kDescriptor = SagaFixture::kFirstFreeResource;
// Clear of the second game's fixed resources.
const size_t kSecondDescriptor = 40;
const size_t kMaxResources = 8;
const int kFrames = 6;

const uint16 kSecondGame = 0x8000;

// The input's resources from the descriptor on, and which game they are for.
struct SceneInput {
	bool second = false;
	std::vector<SagaFixture::Bytes> resources;
};

SceneInput sceneInputOf(FuzzInput &input) {
	SceneInput scene;
	for (size_t i = 0; i < kMaxResources && input.remaining_bytes() > 0; ++i) {
		uint16 length = input.frontBE16();
		if (i == 0 && (length & kSecondGame)) {
			scene.second = true;
			length &= ~kSecondGame;
		}
		scene.resources.push_back(input.front(length));
	}
	scene.resources.resize(kMaxResources);
	return scene;
}

// The game of the kind the inputs before played: the next input of that
// kind swaps the resources of scene 1 and plays it on the same engine; an
// input of the other kind starts the other game in its place. Inputs of
// both kinds come mixed, one switch in every few inputs: a child of its own
// for each kind cost a fork and a game start at every switch.
struct SceneGame {
	bool second = false;
	Saga::SagaEngine *engine = nullptr;
	std::vector<SagaFuzz::ResourceSwap *> swaps;
};

SceneGame *sceneGame(SagaFixture::SagaRig &rig, bool second) {
	using namespace SagaFixture;
	static SceneGame *started = nullptr;
	if (started && started->second == second)
		return started;
	if (started) {
		// The engine frees the patches the swaps put in its tables.
		for (SagaFuzz::ResourceSwap *swap : started->swaps)
			delete swap;
		delete started;
	}
	GameSpec game;
	if (second)
		game.row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
	const size_t descriptor = second ? kSecondDescriptor : kDescriptor;
	game.resources[sceneTableResource(game.row)] = sceneTableBytes({ 0, (uint16)descriptor }, false);
	rig.startOver();
	rig.writeRelease(game.row, gameFiles(game));
	started = new SceneGame();
	started->second = second;
	started->engine = rig.start();
	fuzzCheck(started->engine != nullptr);
	Saga::ResourceContext *resources = started->engine->_resource->findContext(Saga::kFileTypeResources, 0);
	for (size_t i = 0; i < kMaxResources; ++i)
		started->swaps.push_back(new SagaFuzz::ResourceSwap(rig, resources, (uint32)(descriptor + i)));
	return started;
}

void writeSeed(const char *dir, const char *name, const std::vector<SagaFixture::Bytes> &resources, bool second = false) {
	SagaFixture::Bytes seed;
	for (const SagaFixture::Bytes &r : resources) {
		seed.push_back((byte)(r.size() >> 8 | (second && seed.empty() ? kSecondGame >> 8 : 0)));
		seed.push_back((byte)r.size());
		seed.insert(seed.end(), r.begin(), r.end());
	}
	writeSeedFile(dir, name, seed);
}

void writeSeeds(const char *dir) {
	using namespace SagaFixture;
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)(kDescriptor + 1);
	const uint16 first = (uint16)(kDescriptor + 2);
	Bytes pixels(40 * 30);
	for (size_t i = 0; i < pixels.size(); ++i)
		pixels[i] = (byte)(i * 7 % 251);
	writeSeed(dir, "room", {
		sceneDescriptorBytes(descriptor, false),
		sceneResourceListBytes({ { first, 2 }, { (uint16)(first + 1), 3 }, { (uint16)(first + 2), 6 },
			{ (uint16)(first + 3), 12 }, { (uint16)(first + 4), 5 } }, false),
		imageBytes(40, 30, Bytes(768, 3), pixels, false),
		imageBytes(40, 30, {}, Bytes(40 * 30, 0x10), false),
		objectMapBytes({ { 1, 0, 0, 0, { { { 1, 1 }, { 20, 20 } }, { { 5, 5 }, { 30, 5 }, { 5, 25 } } } } }, false),
		entryListBytes({ { 1, 2, 3, 4 } }, false),
		stringsTableBytes({ "a", "b" }, false),
	});
	// The second game: its palette is type 27, its object maps are no
	// scene resource.
	SceneDescriptorSpec second = descriptor;
	second.resourceList = (int16)(kSecondDescriptor + 1);
	const uint16 secondFirst = (uint16)(kSecondDescriptor + 2);
	writeSeed(dir, "room_second_game", {
		sceneDescriptorBytes(second, false),
		sceneResourceListBytes({ { secondFirst, 2 }, { (uint16)(secondFirst + 1), 3 }, { (uint16)(secondFirst + 2), 27 },
			{ (uint16)(secondFirst + 3), 12 } }, false),
		imageBytes(40, 30, Bytes(768, 3), pixels, false, true),
		imageBytes(40, 30, {}, Bytes(40 * 30, 0x10), false, true),
		Bytes(800, 9),
		entryListBytes({ { 1, 2, 3, 4 } }, false),
	}, true);
	descriptor.startScript = 0;
	descriptor.flags = 2;
	writeSeed(dir, "palette", {
		sceneDescriptorBytes(descriptor, false),
		sceneResourceListBytes({ { first, 25 }, { (uint16)(first + 1), 7 } }, false),
		Bytes(800, 9),
		objectMapBytes({ { 0, 1, 2, 3, { { { 9, 9 } } } } }, false),
	});
}

// The rig, and the GUI that shows a damaged background's message box. The
// box says the same whatever the bytes, and drawing it in the modern theme
// on the full overlay cost more than all else an input does: it is drawn in
// the plain theme, on a small overlay. The GUI is made here, before the
// first child, so that a child (one for each kind of game, made again
// whenever the kind changes) does not load its theme again.
SagaFixture::SagaRig *madeRigAndGui() {
	SagaFixture::SagaRig *rig = SagaFuzz::madeRig();
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	SagaFixture::sagaSystem().setOverlaySize(80, 50);
	GUI::NewGui::instance();
	return rig;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("ZZ_WRITE_SEEDS"))
		writeSeeds(dir);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// Made before the first child, so that every child writes the same
	// directory and nothing is left behind when a fatal error ends one.
	static SagaFixture::SagaRig *rig = madeRigAndGui();
	if (size == 0)
		return 0;
	return ForkFuzz::runInReusedChild(1, [&] {
		FuzzInput peek(data, size);
		SceneGame &game = *sceneGame(*rig, sceneInputOf(peek).second);
		SagaFixture::sagaSystem().setQuitHook(ForkFuzz::publishCounters);
		FuzzInput input(data, size);
		const SceneInput scene = sceneInputOf(input);
		for (size_t i = 0; i < kMaxResources; ++i)
			game.swaps[i]->put(scene.resources[i].data(), scene.resources[i].size());
		Saga::SagaEngine *engine = game.engine;
		Saga::Scene &sceneState = *engine->_scene;
		// A damaged background shows its message box before the fatal
		// error: Return closes it.
		SagaFixture::sagaSystem().pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		sceneState.changeScene(1, 0, Saga::kTransitionFade);
		for (int frame = 0; frame < kFrames; ++frame) {
			engine->_events->process(Saga::kMaxFrameMillis);
			engine->_render->drawScene();
		}
		sceneState.initDoorsState();
		for (int16 y = -2; y < 210; y += 7) {
			for (int16 x = -2; x < 330; x += 11) {
				const Common::Point p(x, y);
				sceneState._objectMap->hitTest(p);
				sceneState._actionMap->hitTest(p);
				sceneState.canWalk(p);
				Common::Point path = p;
				sceneState.offscreenPath(path);
			}
		}
		engine->_render->setFlag(Saga::RF_OBJECTMAP_TEST);
		engine->_render->drawScene();
		engine->_render->clearFlag(Saga::RF_OBJECTMAP_TEST);
		sceneState.endScene();
		fuzzCheck(!sceneState.isSceneLoaded());
	}, data, size);
}
