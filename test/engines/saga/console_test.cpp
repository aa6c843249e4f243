// The debug console's commands, read from what it prints.

#include "common/config-manager.h"
#include "engines/saga/animation.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/scene_writer.h"
#include "test/support/console_reply.h"

#include <string>

using namespace SagaFixture;

namespace {

// Consecutive numbers from the first free resource on, so a new one belongs at the end.
enum : size_t { kDescriptor = kFirstFreeResource, kResourceList, kBackground, kObjectMap };

// Each test calls startInScene first, which starts the engine that run then sends its lines to.
class SagaConsoleTest : public SagaEngineTest {
protected:
	// Scenes 1 and 2 show one background; scene 1's object map has two zones.
	void startInScene(const ModuleCodeSpec &module = idleModuleSpec()) {
		sagaSystem().setOverlaySize(320, 200);
		// The theme is set before the engine starts, and in the transient domain, which is not
		// saved to the configuration file.
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		GameSpec game;
		game.module = module;
		// The index is the scene number: 0 has no descriptor, and 1 and 2 share one, object map
		// included.
		game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor, (uint16)kDescriptor }, false);
		SceneDescriptorSpec descriptor;
		descriptor.resourceList = (int16)kResourceList;
		game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
		game.resources[kResourceList] = sceneResourceListBytes({ { (uint16)kBackground, 2 }, { (uint16)kObjectMap, 6 } }, false);
		game.resources[kBackground] = imageBytes(320, 137, Bytes(768, 60), Bytes(320 * 137, 3), false);
		game.resources[kObjectMap] = objectMapBytes({
			{ 1, 0, 0, 0, { { { 100, 60 }, { 140, 90 } } } },
			{ 2, 0, 0, 0, { { { 10, 10 }, { 20, 20 } } } },
		}, false);
		writeRelease(0, gameFiles(game));
		// The engine is kept in a member, not returned, because the ASSERT checks below need a
		// function that returns void.
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		ASSERT_NE(nullptr, engine->getDebugger());
		engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
		ASSERT_EQ(1, engine->_scene->currentSceneNumber());
	}
	std::string run(const char *line, bool *staysOpen = nullptr) {
		return consoleReply(engine->getDebugger(), line, staysOpen);
	}

	// Null until startInScene has run.
	Saga::SagaEngine *engine = nullptr;
};

TEST_F(SagaConsoleTest, CommandsPrintTheirUsageAndTheScenesZonesAndAnimations) {
	startInScene();
	struct Case {
		const char *line;
		const char *reply;
	} cases[] = {
		{ "scene_change", "Usage: scene_change <Scene number>\n" },
		{ "scene_change 1 2", "Usage: scene_change <Scene number>\n" },
		{ "scene_change 3", "Invalid scene number.\n" },
		{ "scene_change 0", "Invalid scene number.\n" },
		{ "scene_change -1", "Invalid scene number.\n" },
		{ "object_map_info", "2 zone(s) loaded.\n\n" },
		{ "action_map_info", "0 zone(s) loaded.\n\n" },
		{ "anim_info", "There are 0 animations loaded:\n" },
		{ "actor_walk_to 1 2", "Usage: actor_walk_to <Actor id> <lx> <ly>\n" },
		{ "actor_walk_to 0x4000 1 2", "Actor::cmActorWalkTo Invalid actorId 0x4000.\n" },
	};
	// The refused scene numbers lie on both sides of the valid 1 and 2. After each line the scene
	// must still be 1, which shows that a refusal has no side effect.
	for (const Case &c : cases) {
		// Starts false, so the check passes only if the call sets it to true.
		bool staysOpen = false;
		EXPECT_EQ(c.reply, run(c.line, &staysOpen)) << c.line;
		EXPECT_TRUE(staysOpen) << c.line;
		EXPECT_EQ(1, engine->_scene->currentSceneNumber()) << c.line << " changes no scene";
	}

	const Bytes frame = AnimFrame(false).start(0, 0).fill(8, 1).end().bytes;
	const Bytes anim = animationBytes(8, 4, { frame, frame, frame }, 0, false);
	engine->_anim->load(0, anim.data(), anim.size());
	engine->_anim->load(1, anim.data(), anim.size());
	engine->_anim->addFlags(1, Saga::kAnimFlagEndsScene);
	// Slot 2 is left empty on purpose: the count stops there and gives 2, while the list goes on
	// to slot 3. Each animation is written with three frames and is listed with 2.
	engine->_anim->load(3, anim.data(), anim.size());
	EXPECT_EQ("There are 2 animations loaded:\n"
			  "00: Frames: 2 Flags: 0\n"
			  "01: Frames: 2 Flags: 1\n"
			  "03: Frames: 2 Flags: 0\n",
		run("anim_info"))
		<< "counted up to the first empty slot, every one listed";

	// Starts true this time, so that only the command closing the console can make it false.
	bool staysOpen = true;
	run("continue", &staysOpen);
	EXPECT_FALSE(staysOpen);
}

TEST_F(SagaConsoleTest, SceneChangeGoesToTheScene) {
	startInScene();
	// A change that succeeds prints nothing, so the empty reply tells it apart from a usage or
	// error line.
	EXPECT_EQ("", run("scene_change 2"));
	EXPECT_EQ(2, engine->_scene->currentSceneNumber());
	EXPECT_EQ("0 zone(s) loaded.\n\n", run("action_map_info"));
}

TEST_F(SagaConsoleTest, EveryInstructionAThreadRunsIsListed) {
	using namespace Op;
	ScriptAssembler code;
	// Four instructions, the last of them the return that ends the thread, so the listing has
	// exactly four lines.
	code.label("main").enter(0).constint(2).op(kDrop).op(kReturnV);
	startInScene(moduleSpec(code, { "main" }));
	GUI::ConsoleDialog *console = engine->getDebugger()->console();
	// Taken before the thread exists, so that what the console printed earlier stays out of the
	// comparison.
	const int first = console->currentLine();
	engine->_script->createThread(0, 0);
	engine->_script->scheduleThreads(0);
	EXPECT_EQ("opEnter\nopConstint\nopDrop\nopReturnV\n", consoleLines(console, first, console->currentLine()));
}

} // End of anonymous namespace
