// The actor functions of the scripts that move, lift, stop and hand over
// actors, called in the plain room with the protagonist standing at
// (160, 400) in world units.

#include "engines/saga/actor.h"
#include "engines/saga/script.h"

#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"

#include <functional>
#include <vector>

using namespace SagaFixture;

namespace {

// Each value selects an entry of the script's function table, so a wrong number would quietly call
// a different function.
enum {
	kScriptWalkTo = 6,
	kKillActorThreads = 13,
	kDoCenterActor = 25,
	kScriptWalkToAsync = 27,
	kSetActorState = 29,
	kScriptWalk = 36,
	kScriptSpecialWalk = 42,
	kScriptWalkRelative = 45,
	kScriptMoveRelative = 46,
	kSetProtagState = 50,
	kChangeActorScene = 55,
	kScriptClimb = 56,
	kSetActorZ = 58
};

// An id is a base plus the index in the list. Scripts pass ids as int16, hence the casts in the
// argument lists below.
const uint16 kFollower = Saga::kActorIdBase + 1;
const uint16 kOther = Saga::kActorIdBase + 3;
const uint16 kKey = Saga::kObjectIdBase + 1;

class SagaActorFunctionTest : public SagaEngineTest {
protected:
	// A fatal failure here keeps the test body from running, so the tests can use _engine without
	// checking it again.
	void SetUp() override {
		_engine = startGameIn(roomGame(), 1);
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
	}
	// Runs the body in one callback once the room has had time to start, then lets the game go on
	// before it quits, so that what the body left behind is still processed.
	void playAtStart(std::function<void()> body) {
		const GameDriver::Result r = _driver.play({
			_driver.after(100, body),
			_driver.after(100, [&] { _driver.quit(); }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
	// The calling thread, so that a test can see whether it waits.
	Saga::ScriptThread *call(int number, std::vector<int16> args) {
		Saga::ScriptThread *thread = nullptr;
		callScriptFunction(_engine, number, args, &thread);
		return thread;
	}
	// All three must hold: the thread waits, it waits for a walk, and for this very actor. Waiting
	// for speech or for somebody else's walk does not count.
	static bool waitsForWalk(const Saga::ScriptThread *thread, const Saga::ActorEntry *actor) {
		return (thread->_flags & Saga::kTFlagWaiting) && thread->_waitKind == Saga::kWaitTypeWalk &&
			thread->_waitObject == actor;
	}

	Saga::SagaEngine *_engine = nullptr;
};

// The goals of the five calls all differ, so one left over from the case before cannot pass for
// the new one.
TEST_F(SagaActorFunctionTest, WalksTakeTheirFlagsAndWaitUnlessToldNot) {
	playAtStart([&] {
		Saga::Actor &actors = *_engine->_actor;
		Saga::ActorEntry *hero = actors.protagonist();
		// Bits 5 to 8. The facing of the third case is 0x20 | (3 << 6) = 0xE0, which lies inside
		// this mask.
		const uint16 kFacingBits = 0x1E0;
		struct Case {
			const char *name;
			int function;
			std::vector<int16> args;
			bool waits;
			uint16 motion;  // under backwards and the facing bits
			Saga::WorldPos goal;
		} cases[] = {
			{ "walk to", kScriptWalkTo, { 1, 320, 400 }, true, 0, Saga::WorldPos(320, 400, 0) },
			{ "walk to, async", kScriptWalkToAsync, { 1, 320, 404 }, false, 0, Saga::WorldPos(320, 404, 0) },
			{ "walk backwards, facing 3 at the end", kScriptWalk, { 1, 320, 408, 0x01 | 0x20 | (3 << 6) }, true,
				Saga::kMotionBackwards | 0x20 | (3 << 6), Saga::WorldPos(320, 408, 0) },
			{ "walk without waiting", kScriptWalk, { 1, 320, 412, 0x02 }, false, 0, Saga::WorldPos(320, 412, 0) },
			{ "walk relative to the key", kScriptWalkRelative, { 1, (int16)kKey, 8, 4, 0x02 }, false, 0,
				Saga::WorldPos(0, 0, 0) },
		};
		Saga::ObjectEntry *key = actors.getObj(kKey);
		key->_place = Saga::WorldPos(300, 396, 0);
		// The goal is the key's place plus the offset from the arguments: 300 + 8 and 396 + 4.
		cases[4].goal = Saga::WorldPos(308, 400, 0);
		for (const Case &c : cases) {
			hero->_place = Saga::WorldPos(160, 400, 0);
			hero->_actionKind = Saga::kActionWait;
			hero->_motionFlags = 0;
			// Set before each call, so that finding the flag cleared afterwards proves that the
			// call did it.
			hero->_recordFlags |= Saga::kActorFollower;
			Saga::ScriptThread *thread = call(c.function, c.args);
			EXPECT_EQ(c.waits, waitsForWalk(thread, hero)) << c.name;
			EXPECT_EQ(c.motion, hero->_motionFlags & (Saga::kMotionBackwards | kFacingBits)) << c.name;
			EXPECT_FALSE(hero->_recordFlags & Saga::kActorFollower) << c.name << ": walking stops following";
			EXPECT_EQ(c.goal.x, hero->_walkGoal.x) << c.name;
			EXPECT_EQ(c.goal.y, hero->_walkGoal.y) << c.name;
			hero->_recordFlags &= ~Saga::kActorFollower;
		}

		// A special walk keeps the follower flag and sets the walking frames.
		hero->_place = Saga::WorldPos(160, 400, 0);
		hero->_recordFlags |= Saga::kActorFollower;
		Saga::ScriptThread *thread = call(kScriptSpecialWalk, { 1, 320, 400, 6 });
		EXPECT_FALSE(waitsForWalk(thread, hero));
		EXPECT_TRUE(hero->_recordFlags & Saga::kActorFollower);
		EXPECT_EQ(6, hero->_walkFrameSet);
		hero->_recordFlags &= ~Saga::kActorFollower;

		// Moving relative puts the actor there at once and takes the facing bits.
		call(kScriptMoveRelative, { 1, (int16)kKey, 8, 4, 0x01 | (5 << 6) });
		EXPECT_EQ(Saga::WorldPos(308, 400, 0), hero->_place);
		EXPECT_EQ(5 << 6, hero->_motionFlags & kFacingBits);
	});
}

TEST_F(SagaActorFunctionTest, StatesHeightsScenesAndTheViewAreSetAsAsked) {
	playAtStart([&] {
		Saga::Actor &actors = *_engine->_actor;
		Saga::Script &script = *_engine->_script;
		Saga::ActorEntry *hero = actors.protagonist();

		// Walk state 1 first wakes the threads waiting for this actor's walk.
		Saga::ScriptThread *waiter = script.createThread(0, 0);
		// A thread made by hand that waits for the protagonist's walk, to see which of the two
		// state changes wakes it.
		waiter->waitWalk(hero);
		hero->_motionFlags = Saga::kMotionBackwards;
		call(kSetActorState, { 1, Saga::kActionFreeze });
		EXPECT_TRUE(waiter->_flags & Saga::kTFlagWaiting) << "another state wakes nobody";
		EXPECT_EQ(Saga::kActionFreeze, hero->_actionKind);
		EXPECT_FALSE(hero->_motionFlags & Saga::kMotionBackwards);
		call(kSetActorState, { 1, Saga::kActionWalkToPoint });
		EXPECT_FALSE(waiter->_flags & Saga::kTFlagWaiting);
		EXPECT_EQ(Saga::kActionWalkToPoint, hero->_actionKind);
		hero->_actionKind = Saga::kActionWait;

		// The ids 0x1FFF and 0x7000 get heights of their own, 50 and 60. That 9 and 11 are still
		// there at the end shows that neither call reached the protagonist or the key.
		struct ZCase {
			uint16 id;
			int16 z;
		} heights[] = { { 1, 9 }, { 0x1FFF, 50 }, { kKey, 11 }, { 0x7000, 60 } };
		for (const ZCase &c : heights)
			call(kSetActorZ, { (int16)c.id, c.z });
		EXPECT_EQ(9, hero->_place.z);
		EXPECT_EQ(11, actors.getObj(kKey)->_place.z);

		call(kChangeActorScene, { (int16)kOther, 7 });
		EXPECT_EQ(7, actors.getActor(kOther)->_homeScene);
		call(kDoCenterActor, { (int16)kOther });
		EXPECT_EQ(actors.getActor(kOther), actors.cameraActor());
		call(kSetProtagState, { 2 });
		EXPECT_EQ(2, actors.leaderState());

		// A climb to height 40 on frame type 3; flag 2 does not wait.
		hero->_recordFlags |= Saga::kActorFollower;
		// The arguments are actor, height, frame type and flags. The climb has to begin at action
		// step 1, and like a walk it ends the following that was switched on above.
		Saga::ScriptThread *thread = call(kScriptClimb, { 1, 40, 3, 2 });
		EXPECT_FALSE(waitsForWalk(thread, hero));
		EXPECT_EQ(Saga::kActionClimb, hero->_actionKind);
		EXPECT_EQ(40, hero->_walkGoal.z);
		EXPECT_EQ(1, hero->_actionStep);
		EXPECT_EQ(3, hero->_cycleSequence);
		EXPECT_FALSE(hero->_recordFlags & Saga::kActorFollower);
		EXPECT_TRUE(waitsForWalk(call(kScriptClimb, { 1, 40, 3, 0 }), hero));
	});
}

// Two of the three threads belong to the same actor, and one of these two makes the call. Its
// actor matches as well, so it is spared only for being the caller.
TEST_F(SagaActorFunctionTest, KillingAnActorsThreadsSparesTheCallerAndOtherActors) {
	playAtStart([&] {
		Saga::Script &script = *_engine->_script;
		auto threadOf = [&](uint16 actor) {
			Saga::ScriptThread *thread = script.createThread(0, 0);
			thread->_threadVars[Saga::kThreadVarActor] = (int16)actor;
			thread->wait(Saga::kWaitTypeSpeech);
			return thread;
		};
		Saga::ScriptThread *victim = threadOf(kFollower);
		Saga::ScriptThread *bystander = threadOf(kOther);
		Saga::ScriptThread *caller = threadOf(kFollower);
		// The caller counts as running, with the one argument on its own stack. The function is
		// called directly here so that the test can choose the calling thread.
		caller->_flags = Saga::kTFlagNone;
		caller->push((int16)kFollower);
		bool stop = false;
		(script.*script.scriptFunction(kKillActorThreads).function)(caller, 1, stop);

		// Compared as a whole and not bit by bit: the aborted flag must have replaced the waiting
		// flag.
		EXPECT_EQ((uint32)Saga::kTFlagAborted, victim->_flags) << "no longer waiting, and removed next";
		EXPECT_EQ((uint32)Saga::kTFlagWaiting, bystander->_flags);
		EXPECT_EQ((uint32)Saga::kTFlagNone, caller->_flags);
		caller->_flags = Saga::kTFlagFinished;
	});
}

} // End of anonymous namespace
