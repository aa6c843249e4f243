/*
 * Tests script functions and verb handling against a running engine. Each test starts the room
 * game in scene 1, then does its work inside a step of the game driver, where it sets engine state
 * by hand, makes one call and compares the state or the queued events afterwards. Script functions
 * are reached by number, either through the fixture's helper or through a thread made here. The
 * event queue is shared with the running game, so tests that count events clear it first and those
 * that queue scripts clear it again before the game quits.
 */
#include "common/config-manager.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/sprite_writer.h"

#include <functional>
#include <stdio.h>
#include <vector>

using namespace SagaFixture;

namespace {

// Numbers handed to Script::scriptFunction to pick the function under test, so they must match the
// positions in the engine's function table.
enum {
	kMainMode = 5,
	kDoAction = 7,
	kPreDialog = 12,
	kGotoScene = 16,
	kSetObjImage = 17,
	kEnableZone = 28
};

const uint16 kKey = Saga::kObjectIdBase + 1;
const uint16 kLamp = Saga::kObjectIdBase + 5;
// Base of the ids that name zones of the action map, while kHitZoneIdBase names those of the
// object map. The zone's index is added to the base, so 0x8001 asks for index 1.
const uint16 kStepZoneIdBase = 0x8000;

// Functions that act on the scene, its zones and the interface, called
// once the room of the actor tests has started.
class SagaSceneFunctionTest : public SagaEngineTest {
protected:
	Saga::SagaEngine *startInRoom() {
		Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
		EXPECT_NE(nullptr, engine) << _driver.lastError();
		return engine;
	}
	// Runs the body in one driver step and quits in the next. The body is executed while play is
	// running, so it may capture the test's locals by reference. A failed ASSERT inside it leaves
	// just the lambda, and the quitting step still follows.
	void playAtStart(std::function<void()> body) {
		const GameDriver::Result r = _driver.play({
			_driver.after(100, body),
			_driver.after(100, [&] { _driver.quit(); }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	static int16 call(Saga::SagaEngine *engine, int number, std::vector<int16> args) {
		return callScriptFunction(engine, number, args);
	}
	// For a function that may end its own thread, as a scene change does.
	static void callAndForget(Saga::SagaEngine *engine, int number, std::vector<int16> args) {
		// The thread is created by hand and marked finished before the call, so it serves as a
		// carrier for the arguments and has no script of its own to go on with. Nothing is read
		// from it afterwards, because the called function may already have ended it.
		Saga::Script &script = *engine->_script;
		Saga::ScriptThread *thread = script.createThread(0, 0);
		thread->_flags |= Saga::kTFlagFinished;
		// Pushed last to first so that the first argument ends on top of the stack: { 2, 0 }
		// pushes 0 and then 2, and the function pops 2 first.
		for (auto it = args.rbegin(); it != args.rend(); ++it)
			thread->push(*it);
		bool stop = false;
		(script.*script.scriptFunction(number).function)(thread, (int)args.size(), stop);
	}
};

TEST_F(SagaSceneFunctionTest, DoActionQueuesTheScriptOfWhatItNames) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::EventList &events = *engine->_events;
		Saga::Actor &actors = *engine->_actor;
		const int sceneModule = engine->_scene->getScriptModuleNumber();
		// Entry points are set by hand to cover both sides of the limit: 0 for the key and the
		// second actor must queue nothing, while 3 and 4 must turn up unchanged in the event.
		actors.getObj(kKey)->_scriptEntry = 0;
		actors.getObj(kLamp)->_scriptEntry = 3;
		actors.getActor(Saga::kActorIdBase)->_scriptEntry = 4;
		Saga::ActorEntry *other = actors.getActor(Saga::kActorIdBase + 1);
		other->_scriptEntry = 0;
		// Zones take their entry from the scene's own data, so the expected numbers are read from
		// the maps. Their scripts belong to the scene's module, whereas those of objects and
		// actors are expected in module 0.
		const int doorScript = engine->_scene->_objectMap->getHitZone(0)->getScriptNumber();
		const int exitScript = engine->_scene->_actionMap->getHitZone(0)->getScriptNumber();
		struct Case {
			uint16 id;
			bool queued;
			int module;
			int entry;
		} cases[] = {
			{ kKey, false, 0, 0 },
			{ kLamp, true, 0, 3 },
			{ Saga::kActorIdBase, true, 0, 4 },
			{ (uint16)(Saga::kActorIdBase + 1), false, 0, 0 },
			{ Saga::kHitZoneIdBase, true, sceneModule, doorScript },
			{ kStepZoneIdBase, true, sceneModule, exitScript },
		};
		for (const Case &c : cases) {
			// Without this the event of the previous case would still be counted, and the size
			// checks below would fail.
			events.clearEvents();
			// The arguments are the target, the verb and the two objects of the sentence. The
			// target comes back as param6, the verb 6 as param3 and the objects as param4 and
			// param5. Ids from 0x8000 up turn negative in the cast to int16 but keep their bits.
			call(engine, kDoAction, { (int16)c.id, 6, (int16)kKey, (int16)kLamp });
			const Common::Array<const Saga::Event *> queued = events.queuedEvents();
			if (!c.queued) {
				EXPECT_EQ(0u, queued.size()) << std::hex << c.id << ": an entry point below 1 runs nothing";
				continue;
			}
			ASSERT_EQ(1u, queued.size()) << std::hex << c.id;
			const Saga::Event &e = *queued[0];
			EXPECT_EQ((uint32)Saga::kEvTOneshot, e.type);
			EXPECT_EQ((uint32)Saga::kScriptEvent, e.code & 0xFF);
			EXPECT_EQ(Saga::kEventExecNonBlocking, e.op);
			EXPECT_EQ(0, e.time);
			EXPECT_EQ(c.module, e.param) << std::hex << c.id;
			EXPECT_EQ(c.entry, e.param2) << std::hex << c.id;
			EXPECT_EQ(6, e.param3);
			EXPECT_EQ(kKey, e.param4);
			EXPECT_EQ(kLamp, e.param5);
			EXPECT_EQ(c.id, e.param6);
		}
		events.clearEvents();
		// The object map has no zone with index 2, so the lookup aborts. The death test runs the
		// call in a child process, which leaves the engine of this test as it was.
		EXPECT_DEATH(call(engine, kDoAction, { (int16)(Saga::kHitZoneIdBase + 2), 0, 0, 0 }),
			"ObjectMap::getHitZone wrong index 0x2");
	});
}

TEST_F(SagaSceneFunctionTest, DisablingAZoneMakesTheProtagonistForgetItsLastZone) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::ActorEntry *protagonist = engine->_actor->protagonist();
		Saga::HitZone *exit = engine->_scene->_actionMap->getHitZone(0);
		Saga::HitZone *door = engine->_scene->_objectMap->getHitZone(0);

		// Placed by hand, so that the first call can show the zone being kept and the second show
		// it being dropped.
		protagonist->_zoneUnder = exit;
		call(engine, kEnableZone, { (int16)kStepZoneIdBase, 1 });
		EXPECT_TRUE(exit->getFlags() & Saga::kHitZoneEnabled);
		EXPECT_EQ(exit, protagonist->_zoneUnder) << "enabling keeps it";

		call(engine, kEnableZone, { (int16)kStepZoneIdBase, 0 });
		EXPECT_FALSE(exit->getFlags() & Saga::kHitZoneEnabled) << "type 4 names the action map";
		EXPECT_TRUE(door->getFlags() & Saga::kHitZoneEnabled) << "and not the object map";
		EXPECT_EQ(nullptr, protagonist->_zoneUnder);

		// Index 1 is past the action map's zones, and even a call that enables must stop there
		// instead of touching another zone.
		EXPECT_DEATH(call(engine, kEnableZone, { (int16)(kStepZoneIdBase + 1), 1 }),
			"ObjectMap::getHitZone wrong index 0x1");
	});
}

TEST_F(SagaSceneFunctionTest, MainModeGivesThePanelBackCentredOnTheProtagonist) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Interface &panel = *engine->_interface;
		Saga::Actor &actors = *engine->_actor;
		// Each thing the call has to restore is first put into another state: the camera on a
		// different actor, the panel locked and in null mode, and a stale status line. Otherwise
		// the checks below could pass without the call doing anything.
		actors.setCameraActor(actors.getActor(Saga::kActorIdBase + 1));
		panel.lock();
		panel.setMode(Saga::kPanelNull);
		panel.showStatusText("stale", -1);

		call(engine, kMainMode, {});
		EXPECT_EQ(actors.protagonist(), actors.cameraActor());
		EXPECT_FALSE(panel.isLocked());
		EXPECT_EQ(Saga::kPanelMain, panel.getMode());
		EXPECT_STRNE("stale", panel.statusText()) << "the verb line is drawn again";
	});
}

// A new picture of a carried object shows in its cell with the call: in
// modes whose frames leave the panel alone nothing else would paint it.
TEST_F(SagaSceneFunctionTest, SettingAnObjectsImagePaintsTheInventoryAtOnce) {
	GameSpec game = roomGame();
	// The items' sprites: the script's sprite 0 is the list's ninth, colour 95.
	std::vector<SpriteImageSpec> items(10, { 0, 0, 6, 6, Bytes(36, 90) });
	// One sprite differs in colour from the other nine, so the colour of a single pixel tells
	// which picture was painted.
	items[9] = { 0, 0, 6, 6, Bytes(36, 95) };
	game.resources[Saga::description(0).resourceNumbers->mainSprites] = spriteListBytes(items, false, false);
	Saga::SagaEngine *engine = startGameIn(game, 1);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	// A point inside the first inventory cell, (194, 163) on the screen. It has to lie within the
	// 6 by 6 sprite for the colour checks to mean anything.
	const Common::Point firstCell(181 + 13, 148 + 6 + 9);
	// Reads the back buffer afresh at each use, so the same lambda gives the colour before and
	// after the call.
	auto back = [&] { return *(const byte *)engine->_gfx->getBackBuffer().getBasePtr(firstCell.x, firstCell.y); };
	playAtStart([&] {
		ASSERT_EQ(Saga::kPanelMain, engine->_interface->getMode());
		// Sprite 0 of the list has colour 90. Painting it first and asserting the 90 proves that
		// the later 95 comes from the call.
		engine->_actor->getObj(kKey)->_spriteResource = 0;
		engine->_interface->addItem(kKey);
		engine->_interface->redraw();
		ASSERT_EQ(90, back());
		call(engine, kSetObjImage, { (int16)kKey, 0 });
		// The script's number is not stored as it is: 0 becomes 9 in the full list, which is where
		// the sprite of colour 95 was put.
		EXPECT_EQ(9, engine->_actor->getObj(kKey)->_spriteResource);
		EXPECT_EQ(95, back()) << "the cell shows the new picture before any frame";
	});
}

TEST_F(SagaSceneFunctionTest, GotoSceneDropsTheSentenceOfTheOldScene) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Script &script = *engine->_script;
		Saga::Interface &panel = *engine->_interface;
		// Builds half a sentence, a verb with two objects, and opens the conversation panel, so
		// that every part has something to lose when the scene changes.
		script._activeVerb = script.getVerbType(Saga::kVerbLookAt);
		script._pointedObjects[0] = kKey;
		script._pointedObjects[1] = kLamp;
		panel.setMode(Saga::kPanelConverse);
		panel.showStatusText("stale", -1);

		callAndForget(engine, kGotoScene, { 2, 0 });
		EXPECT_EQ(script.getVerbType(Saga::kVerbNone), script._activeVerb);
		EXPECT_EQ(0, script._pointedObjects[0]);
		EXPECT_EQ(0, script._pointedObjects[1]);
		EXPECT_STRNE("stale", panel.statusText()) << "the verb line is drawn again";
		EXPECT_EQ(Saga::kPanelMain, panel.getMode()) << "a conversation ends with the scene";
		EXPECT_FALSE(engine->_quit);
	});
	EXPECT_EQ(2, engine->_scene->currentSceneNumber());
}

TEST_F(SagaSceneFunctionTest, GotoANegativeSceneOnlyQuits) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	// Set at the end of the step. The result of play is not checked here, so this flag is what
	// proves that the expectations inside were reached.
	bool called = false;
	// The game ends on its own after this frame, so no step follows.
	_driver.play({ _driver.after(100, [&] {
		Saga::Script &script = *engine->_script;
		script._pointedObjects[0] = kKey;
		callAndForget(engine, kGotoScene, { -1, 0 });
		EXPECT_TRUE(engine->_quit);
		// The key is still in its slot, in contrast to a change to a real scene, which empties
		// both slots: the negative number is handled before any of that clearing.
		EXPECT_EQ(kKey, script._pointedObjects[0]);
		EXPECT_EQ(1, engine->_scene->currentSceneNumber());
		called = true;
	}) });
	EXPECT_TRUE(called);
	EXPECT_EQ(1, engine->_scene->currentSceneNumber());
}

TEST_F(SagaSceneFunctionTest, PreDialogOpensTheConversationPanelOnlyFromTheMainPanel) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Interface &panel = *engine->_interface;
		panel.setMode(Saga::kPanelMain);
		// The reply is there to be removed; with an empty list the count of 0 below would say
		// nothing.
		panel.addReply("hello", 1, 0, 0);
		ASSERT_TRUE(panel.isMainPanelUp());

		call(engine, kPreDialog, {});
		EXPECT_TRUE(panel.isLocked());
		EXPECT_EQ(0, panel.replyCount());
		EXPECT_EQ(Saga::kPanelNull, panel.getMode());
		EXPECT_FALSE(panel.isMainPanelUp()) << "the conversation panel took the main panel's place";

		// Already in a conversation: it stays, emptied and locked.
		panel.unlock();
		panel.addReply("a reply", 2, 0, 0);
		call(engine, kPreDialog, {});
		EXPECT_TRUE(panel.isLocked());
		EXPECT_EQ(0, panel.replyCount());
		EXPECT_FALSE(panel.isMainPanelUp());
		EXPECT_EQ(Saga::kPanelNull, panel.getMode());
	});
}

TEST_F(SagaSceneFunctionTest, AnExitKeepsThePendingSentenceOnlyForTheSceneSubstitute) {
	struct Case {
		int mode;
		bool kept;
	} cases[] = {
		{ Saga::kPanelMain, false },
		{ Saga::kPanelSceneSubstitute, true },
	};
	for (const Case &c : cases) {
		// Leaving by the exit moves the game to scene 2, so each case needs an engine of its own.
		// endEngine at the bottom of the loop closes it before the next one starts.
		Saga::SagaEngine *engine = startInRoom();
		ASSERT_NE(nullptr, engine);
		playAtStart([&] {
			Saga::Script &script = *engine->_script;
			const Saga::HitZone *exit = engine->_scene->_actionMap->getHitZone(0);
			engine->_interface->setMode(c.mode);
			const int lookAt = script.getVerbType(Saga::kVerbLookAt);
			// The verb is already queued and its object chosen, as for a sentence waiting to be
			// carried out. Only the panel mode differs between the two cases.
			script._queuedVerb = lookAt;
			script._pointedObjects[0] = kKey;
			engine->_actor->leaveByExit(Saga::kProtagonistId, exit);
			EXPECT_EQ(2, engine->_scene->currentSceneNumber());
			EXPECT_EQ(c.kept ? lookAt : script.getVerbType(Saga::kVerbNone), script._queuedVerb) << c.mode;
			EXPECT_EQ(c.kept ? kKey : 0, script._pointedObjects[0]) << c.mode;
			// The second case would otherwise go into the quitting step with the substitute's
			// panel still set.
			engine->_interface->setMode(Saga::kPanelMain);
		});
		_driver.endEngine();
	}
}

// Sentences built as the pointer and buttons would build them: the objects
// under the pointer put in the current slots, then a click commits them.
TEST_F(SagaSceneFunctionTest, TwoObjectSentencesWaitForTheSecondAndRunTheZoneOrTheReceiver) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Script &script = *engine->_script;
		Saga::Actor &actors = *engine->_actor;
		Saga::EventList &events = *engine->_events;
		const uint16 door = Saga::kHitZoneIdBase;
		const uint16 follower = Saga::kActorIdBase + 1;
		actors.getObj(kKey)->_useFlags = 1;
		// The key has no script of its own, so entry 5 in the second case can only come from the
		// follower who receives it.
		actors.getObj(kKey)->_scriptEntry = 0;
		actors.getActor(follower)->_scriptEntry = 5;
		const int doorScript = engine->_scene->_objectMap->getHitZone(0)->getScriptNumber();
		// An entry below 1 queues nothing, so a door without a script would make the first case
		// fail for the wrong reason.
		ASSERT_GT(doorScript, 0);
		const int use = script.getVerbType(Saga::kVerbUse);
		const int give = script.getVerbType(Saga::kVerbGive);
		struct Case {
			const char *name;
			int verb;
			uint16 second;
			int textNumber;
			// The script event: entry, its first and second object.
			int entry;
			uint16 first;
			uint16 with;
		} cases[] = {
			{ "use the key with the door", use, door, 43, doorScript, door, kKey },
			{ "give the key to a follower", give, follower, 42, 5, kKey, follower },
		};
		for (const Case &c : cases) {
			events.clearEvents();
			script.selectVerb(c.verb);
			script._pointedObjects[0] = kKey;
			script._pointedFlags[0] = 1;
			// The first commit only stores the key and asks for a second object. The verb is not
			// queued until the commit below, once slot 1 is filled.
			script.commitObject(true);
			EXPECT_TRUE(script._haveFirstObject && script._needSecondObject) << c.name;
			EXPECT_EQ(script.getVerbType(Saga::kVerbNone), script._queuedVerb) << c.name << ": nothing pending yet";
			// The room's objects have no names.
			char waiting[128];
			snprintf(waiting, sizeof(waiting), engine->interfaceText(c.textNumber), "", "");
			EXPECT_STREQ(waiting, engine->_interface->statusText()) << c.name << ": the second name empty";

			script._pointedObjects[1] = c.second;
			script.commitObject(true);
			EXPECT_EQ(c.verb, script._queuedVerb) << c.name;
			EXPECT_FALSE(script._haveFirstObject || script._needSecondObject) << c.name;
			// Carrying out the sentence queues one script event and empties the slots. For the
			// door the order is turned round: the key was picked first, but the event has the door
			// in param4 and the key in param5. For the follower the key stays first.
			script.performVerb();
			const Common::Array<const Saga::Event *> queued = events.queuedEvents();
			ASSERT_EQ(1u, queued.size()) << c.name;
			EXPECT_EQ(c.entry, queued[0]->param2) << c.name;
			EXPECT_EQ(c.verb, queued[0]->param3) << c.name;
			EXPECT_EQ(c.first, queued[0]->param4) << c.name << ": zones come before objects";
			EXPECT_EQ(c.with, queued[0]->param5) << c.name;
			EXPECT_EQ(Saga::kProtagonistId, queued[0]->param6) << c.name << ": the protagonist acts";
			EXPECT_EQ(script.getVerbType(Saga::kVerbNone), script._queuedVerb);
			EXPECT_EQ(0, script._pointedObjects[0]);
			EXPECT_EQ(0, script._pointedObjects[1]);
		}
		events.clearEvents();
	});
}

// The object under the pointer is looked up again whenever the player has
// control, whatever panel shows; while the interface is locked it is not.
TEST_F(SagaSceneFunctionTest, ThePointerIsLookedAtAgainWhileThePlayerHasControl) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Script &script = *engine->_script;
		Saga::Interface &panel = *engine->_interface;
		ASSERT_FALSE(panel.isLocked());
		panel.setMode(Saga::kPanelConverse);
		// The lamp is a marker that is not really under the pointer. If refreshPointer looks again
		// the marker is replaced, and if it does nothing the marker stays, which is how both
		// halves of the test tell the difference.
		script._hoverObject = kLamp;
		script.refreshPointer();
		EXPECT_NE(kLamp, script._hoverObject) << "looked up again in the conversation panel";

		panel.lock();
		script._hoverObject = kLamp;
		script.refreshPointer();
		EXPECT_EQ(kLamp, script._hoverObject) << "nothing while locked";
		panel.unlock();
		panel.setMode(Saga::kPanelMain);

		// A verb the main strings do not name is shown as nothing, with a warning.
		script._leftVerb = 200;
		script._pointedObjects[0] = 0;
		testing::internal::CaptureStderr();
		script.showVerbText(-1);
		EXPECT_NE(std::string::npos,
			testing::internal::GetCapturedStderr().find("StringList::getString wrong index 0xC7"));
		EXPECT_STREQ("", panel.statusText());
	});
}

TEST_F(SagaSceneFunctionTest, RightClickingAnActorTalksAtOnceWithoutWalking) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Script &script = *engine->_script;
		Saga::Actor &actors = *engine->_actor;
		const uint16 other = Saga::kActorIdBase + 3;
		actors.getActor(other)->_scriptEntry = 4;
		engine->_events->clearEvents();
		// Left and right verbs are made to differ: walk to is selected and talk to is on the right
		// button. The false passed to clickPlayfield stands for the right button, so param3 must
		// be talk to.
		script.selectVerb(script.getVerbType(Saga::kVerbWalkTo));
		script._hoverObject = other;
		script._pointedObjects[0] = other;
		script._pointedFlags[0] = 1;
		script._rightVerb = script.getVerbType(Saga::kVerbTalkTo);
		script.clickPlayfield(Common::Point(200, 100), false);

		// The protagonist is still waiting and the event is already queued straight after the
		// click, with no frame in between, so no walk comes before the talk.
		EXPECT_EQ(Saga::kActionWait, actors.protagonist()->_actionKind);
		const Common::Array<const Saga::Event *> queued = engine->_events->queuedEvents();
		ASSERT_EQ(1u, queued.size());
		EXPECT_EQ(4, queued[0]->param2);
		EXPECT_EQ(script.getVerbType(Saga::kVerbTalkTo), queued[0]->param3);
		EXPECT_EQ(other, queued[0]->param4);
		EXPECT_EQ(other, queued[0]->param6) << "an actor acts in its own sentence";
		engine->_events->clearEvents();
	});
}

// Once a look at has been carried out, the selection returns to look at
// after the next sentences; walk to returns to walk to.
TEST_F(SagaSceneFunctionTest, ACarriedOutLookAtBecomesTheDefaultVerb) {
	Saga::SagaEngine *engine = startInRoom();
	ASSERT_NE(nullptr, engine);
	playAtStart([&] {
		Saga::Script &script = *engine->_script;
		const int walkTo = script.getVerbType(Saga::kVerbWalkTo), lookAt = script.getVerbType(Saga::kVerbLookAt);
		const int openVerb = script.getVerbType(Saga::kVerbOpen);
		// The order of the cases matters, since each starts with the default verb left by the one
		// before. Open falls back to look at after the first case and to walk to after the third,
		// though the selected verb is the same both times.
		struct Case {
			int selected;
			int after;
		} cases[] = { { lookAt, lookAt }, { openVerb, lookAt }, { walkTo, walkTo }, { openVerb, walkTo } };
		for (const Case &c : cases) {
			script.selectVerb(c.selected);
			// The queued slots are filled directly, which skips the commit step and tests just
			// what performVerb does with the selection afterwards.
			script._queuedVerb = c.selected;
			script._queuedObjects[0] = kLamp;
			script._queuedObjects[1] = 0;
			script.performVerb();
			EXPECT_EQ(c.after, script._activeVerb) << "after verb " << c.selected;
			EXPECT_EQ(c.after, script._leftVerb) << "after verb " << c.selected;
		}
		engine->_events->clearEvents();
	});
}

} // End of anonymous namespace
