#include <gtest/gtest.h>

#include "engines/sword1/eventman.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <stdint.h>
#include <string.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

enum {
	IT_CALL = 1, IT_PUSH = 2, IT_SKIP = 25, IT_POPVAR = 21, IT_SCRIPTEND = 20,
	FN_PAUSE = 19, FN_PAUSE_SECONDS = 20, FN_SEND_SYNC = 29, FN_WAIT_SYNC = 30, FN_ISSUE_EVENT = 35,
	FN_CHECK_FOR_EVENT = 36, FN_ENTER_SECTION = 66, FN_LEAVE_SECTION = 67, FN_RANDOM = 85
};
const int32 kSection5 = 5 * 0x10000;
const uint32 kSection5Scripts = 0x01030004, kSection5Compacts = 0x02030004;
const uint32 kTrace = 1000;  // the scripts' record of what ran

// Compact words: type, status, logic, ..., the script tree at word 27.
std::vector<int32> scriptedObject(int32 script) {
	std::vector<int32> w(85, 0);
	w[1] = ST_RUNS_LOGIC;
	w[2] = LT_RUN_SCRIPT;
	w[27] = 0;                // stackLevel
	w[28] = script;           // scriptIds[0]
	w[33] = script;           // resumePositions[0]
	return w;
}

// Ends with a pause of many cycles, so the script never ends.
std::vector<int32> thenWait(std::vector<int32> code) {
	for (int32 w : std::vector<int32>{ IT_PUSH, 1000, IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND })
		code.push_back(w);
	return code;
}

class Sword1LogicTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_game.path()); }
	void TearDown() override {
		_logic.reset();
		_objects.reset();
		_res.reset();
	}

	Logic &load(const std::vector<std::vector<int32>> &objects, const std::vector<std::vector<int32>> &scripts,
	            std::vector<int32> player = {}, const std::map<uint32, std::vector<std::vector<int32>>> &sections = {}) {
		_logic.reset();
		_objects.reset();
		_res.reset();
		ClusterSet set;
		for (const auto &section : sections)
			set.resource(compactListId(section.first)) = compactSectionBytes(section.second, false);
		addResidentSections(set);
		if (!player.empty())
			set.resource(0x02010000) = compactSectionBytes({ player }, false);
		set.resource(kSection5Compacts) = compactSectionBytes(objects, false);
		set.resource(kSection5Scripts) = scriptModuleBytes(scripts, false);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(5);
		for (const auto &section : sections)
			_objects->enterSection(section.first);
		_logic.reset(new Logic(_objects.get(), _res.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
		_logic->initialize();
		return *_logic;
	}

	Compact *object(uint32 id) { return _objects->fetchObject(id); }

	TempGameDir _game{ "sword1" };
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Logic> _logic;
};

} // End of anonymous namespace

TEST_F(Sword1LogicTest, ASyncIsSeenInTheSameCycleOnlyWhenSentBeforeTheReceiversTurn) {
	const std::vector<std::vector<int32>> scripts = {
		// 0: send a sync to object 1; 1: wait for a sync, then set 100.
		thenWait({ IT_PUSH, kSection5 + 1, IT_PUSH, 7, IT_CALL, FN_SEND_SYNC, 2 }),
		thenWait({ IT_CALL, FN_WAIT_SYNC, 0, IT_PUSH, 1, IT_POPVAR, 100 }),
		// 2: send a sync to object 0.
		thenWait({ IT_PUSH, kSection5, IT_PUSH, 7, IT_CALL, FN_SEND_SYNC, 2 }),
	};
	Logic &logic = load({ scriptedObject(kSection5 + 0), scriptedObject(kSection5 + 1) }, scripts);
	logic.engine();
	EXPECT_EQ(1u, Logic::_scriptVars[100]);
	EXPECT_EQ(0, object(kSection5 + 1)->sync);

	// The sender after the receiver: the receiver sees it a cycle later.
	Logic &later = load({ scriptedObject(kSection5 + 1), scriptedObject(kSection5 + 2) }, scripts);
	later.engine();
	EXPECT_EQ(0u, Logic::_scriptVars[100]);
	EXPECT_EQ(7, object(kSection5)->sync);
	later.engine();
	EXPECT_EQ(1u, Logic::_scriptVars[100]);
	EXPECT_EQ(0, object(kSection5)->sync);
}

TEST_F(Sword1LogicTest, APauseOfTwoSecondsLastsTwentyFourCycles) {
	Logic &logic = load({ scriptedObject(kSection5) },
	                    { thenWait({ IT_PUSH, 2, IT_CALL, FN_PAUSE_SECONDS, 1, IT_PUSH, 1, IT_POPVAR, 100 }) });
	int cycles = 0;
	while (Logic::_scriptVars[100] == 0 && cycles < 100) {
		logic.engine();
		cycles++;
	}
	// The cycle that sets the pause counts its first, 23 more count down,
	// and the 25th goes on.
	EXPECT_EQ(25, cycles);
}

TEST_F(Sword1LogicTest, APauseOfTheLowestNumberWrapsRoundAndCountsOn) {
	Logic &logic = load({ scriptedObject(kSection5) }, { { IT_PUSH, INT32_MIN, IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND } });
	for (int cycle = 0; cycle < 3; cycle++)
		logic.engine();
	EXPECT_EQ(LT_COUNTDOWN, object(kSection5)->logic);
	EXPECT_GT(object(kSection5)->pause, INT32_MAX - 3);
}

TEST_F(Sword1LogicTest, ThePlayerWalksItsRouteOneStepPerCycleAndStopsAtAStand) {
	struct Step {
		int32 x, y, step;
	};
	const std::vector<Step> route = { { 100, 200, 0 }, { 108, 200, 1 }, { 116, 201, 2 }, { 124, 202, 3 }, { 132, 202, 4 },
	                                  { 140, 203, 5 }, { 148, 203, 0 }, { 156, 204, 1 } };
	for (uint32 moving : { 0u, 2u }) {
		SCOPED_TRACE(moving);
		std::vector<int32> player = scriptedObject(0);
		player[2] = LT_FOLLOW_ROUTE;
		player[84] = 0x04000000;  // walkAnimRes
		for (size_t i = 0; i < route.size(); i++)
			for (int32 w : { (int32)i, route[i].x, route[i].y, route[i].step, 0 })
				player.push_back(w);
		for (int32 w : { 512, 0, 0, 0, 0 })
			player.push_back(w);
		Logic &logic = load({ scriptedObject(kSection5) }, { thenWait({}) }, player);
		Compact *p = object(PLAYER_OBJECT);
		Logic::_scriptVars[SV_PLAYER_MOVING] = moving;
		std::vector<int32> xs;
		for (int cycle = 0; cycle < 10 && p->logic == LT_FOLLOW_ROUTE; cycle++) {
			logic.engine();
			xs.push_back(p->posX);
		}
		if (moving == 0) {
			EXPECT_EQ((std::vector<int32>{ 100, 108, 116, 124, 132, 140, 148, 156 }), xs);
			EXPECT_EQ(7, p->frame);
		} else {
			// At the step 0 after a step 5, past five steps: standing on
			// the step before.
			EXPECT_EQ((std::vector<int32>{ 100, 108, 116, 124, 132, 140, 140 }), xs);
			EXPECT_EQ(96, p->frame);
		}
		EXPECT_EQ(0u, Logic::_scriptVars[SV_PLAYER_MOVING]);
		EXPECT_EQ(0x04000000, p->resource);
	}
}

TEST_F(Sword1LogicTest, AnimationsPlayOneFramePerCycleThenHandBackToTheScript) {
	const uint32 animId = 0x04000003;
	for (int32 logicType : { (int32)LT_PLAY_FULL, (int32)LT_PLAY_FRAMES }) {
		SCOPED_TRACE(logicType);
		std::vector<int32> obj = scriptedObject(kSection5);
		obj[1] |= ST_SCALED;
		obj[2] = logicType;
		obj[11] = 500;           // posX
		obj[56] = (int32)animId;  // animRes
		_logic.reset();
		_objects.reset();
		_res.reset();
		ClusterSet set;
		addResidentSections(set);
		set.resource(kSection5Compacts) = compactSectionBytes({ obj }, false);
		set.resource(kSection5Scripts) = scriptModuleBytes({ thenWait({}) }, false);
		set.resource(animId) = wordResource("Anim", { 3, 10, 20, 4, 11, 21, 5, 12, 22, 6 }, 0, false);
		writeClusters(_game, set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(5);
		_logic.reset(new Logic(_objects.get(), _res.get(), nullptr, nullptr, nullptr, nullptr, nullptr));
		_logic->initialize();
		Compact *cpt = object(kSection5);
		std::vector<int32> frames, xs, drawXs;
		for (int cycle = 0; cycle < 3; cycle++) {
			_logic->engine();
			frames.push_back(cpt->frame);
			xs.push_back(cpt->posX);
			drawXs.push_back(cpt->drawX);
		}
		EXPECT_EQ((std::vector<int32>{ 4, 5, 6 }), frames);
		EXPECT_EQ(LT_RUN_SCRIPT, cpt->logic);
		if (logicType == LT_PLAY_FULL) {
			EXPECT_EQ((std::vector<int32>{ 10, 11, 12 }), xs);
		} else {
			// In place, and a scaled sprite keeps its drawing position.
			EXPECT_EQ((std::vector<int32>{ 500, 500, 500 }), xs);
			EXPECT_EQ((std::vector<int32>{ 0, 0, 0 }), drawXs);
		}
	}
}

TEST_F(Sword1LogicTest, AnEventSwitchesTheFirstListenerToItsScript) {
	const int32 kEvent = 42;
	// Object 0 issues the event for 3 cycles; objects 1 and 2 listen for it
	// with script 1 (sets 100 to their own number + 1) while they idle.
	auto listener = [&](int32 n) {
		std::vector<int32> w = scriptedObject(kSection5 + 2);
		w[1] |= ST_TAKES_EVENTS;
		w[2] = LT_NONE;
		w[70] = kEvent;           // eventTable[0].eventNumber
		w[71] = kSection5 + 1;    // eventTable[0].eventScript
		w[0] = n;
		return w;
	};
	const std::vector<std::vector<int32>> scripts = {
		thenWait({ IT_PUSH, kEvent, IT_PUSH, 3, IT_CALL, FN_ISSUE_EVENT, 2 }),
		thenWait({ 23, 0, IT_POPVAR, 100 }),  // IT_PUSHLONGOFFSET type
		thenWait({}),
	};
	Logic &logic = load({ scriptedObject(kSection5), listener(1), listener(2) }, scripts);
	logic.engine();
	EXPECT_EQ(1u, Logic::_scriptVars[100]);
	EXPECT_EQ(1, object(kSection5 + 1)->scriptStack.stackLevel);
	// Consumed: the second listener never hears it.
	EXPECT_EQ(LT_NONE, object(kSection5 + 2)->logic);

	// Checked by a waiting script: a pause only waits, a check takes it.
	std::vector<int32> checker = scriptedObject(kSection5 + 2);
	checker[70] = kEvent;
	checker[71] = kSection5 + 1;
	checker[0] = 9;
	Logic &checking = load({ scriptedObject(kSection5), checker },
	                       { thenWait({ IT_PUSH, kEvent, IT_PUSH, 3, IT_CALL, FN_ISSUE_EVENT, 2 }),
	                         thenWait({ 23, 0, IT_POPVAR, 100 }),
	                         thenWait({ IT_PUSH, 10, IT_CALL, FN_CHECK_FOR_EVENT, 1, IT_PUSH, 0, IT_CALL, FN_CHECK_FOR_EVENT, 1 }) });
	checking.engine();
	EXPECT_EQ(LT_AWAIT_EVENT, object(kSection5 + 1)->logic);
	EXPECT_EQ(0u, Logic::_scriptVars[100]);
	for (int i = 0; i < 11; i++)
		checking.engine();
	// The event's three cycles are over before the pause ends: the check
	// finds nothing and the script goes on to its long wait.
	EXPECT_EQ(0u, Logic::_scriptVars[100]);
}

TEST_F(Sword1LogicTest, MegasEnterAndLeaveSectionsAndThePlayerNamesTheNextRoom) {
	// Object 0 of section 5 enters it once more (it counts two users then);
	// the player enters section 5 too.
	std::vector<int32> player = scriptedObject(kSection5 + 1);
	Logic &logic = load({ scriptedObject(kSection5) },
	                    { thenWait({ IT_PUSH, 5, IT_CALL, FN_ENTER_SECTION, 1, IT_PUSH, 3, IT_PUSH, 9, IT_CALL, FN_RANDOM, 2 }),
	                      thenWait({ IT_PUSH, 5, IT_CALL, FN_ENTER_SECTION, 1 }) },
	                    player);
	logic.engine();
	EXPECT_EQ(5, object(kSection5)->screen);
	EXPECT_EQ(5u, Logic::_scriptVars[SV_NEXT_ROOM]);
	EXPECT_EQ(0, object(PLAYER_OBJECT)->screen);
	EXPECT_GE(Logic::_scriptVars[SV_RESULT], 3u);
	EXPECT_LE(Logic::_scriptVars[SV_RESULT], 9u);
	EXPECT_DEATH(logic.fnEnterSection(object(kSection5), kSection5, 150, 0, 0, 0, 0, 0), "mega 327680 tried entering section 150");
	EXPECT_DEATH(logic.fnLeaveSection(object(kSection5), kSection5, -1, 0, 0, 0, 0, 0), "mega 327680 leaving section -1");
	// Three users now (the load's, the object's and the player's).
	for (int i = 0; i < 2; i++)
		logic.fnLeaveSection(object(kSection5), kSection5, 5, 0, 0, 0, 0, 0);
	EXPECT_TRUE(_objects->isSectionLoaded(5));
	logic.fnLeaveSection(object(kSection5), kSection5, 5, 0, 0, 0, 0, 0);
	EXPECT_FALSE(_objects->isSectionLoaded(5));
}

TEST_F(Sword1LogicTest, AnObjectThatLeavesItsOwnSectionLastEndsThatSectionsTurn) {
	// Object 0 of section 5, its only user, leaves it; object 1 would run
	// after it in the same cycle.
	Logic &logic = load({ scriptedObject(kSection5), scriptedObject(kSection5 + 1) },
	                    { thenWait({ IT_PUSH, 5, IT_CALL, FN_LEAVE_SECTION, 1 }),
	                      thenWait({ IT_PUSH, 7, IT_POPVAR, (int32)kTrace }) });
	logic.engine();
	EXPECT_FALSE(_objects->isSectionLoaded(5));
	EXPECT_EQ(0u, Logic::_scriptVars[kTrace]) << "the section's other objects have no turn";
	logic.engine();
	EXPECT_EQ(0u, Logic::_scriptVars[kTrace]);
}

TEST_F(Sword1LogicTest, BadLogicStateIsWarnedOrFatal) {
	// A walk whose steps run past the compact stops where it is.
	std::vector<int32> player = scriptedObject(kSection5);
	player[2] = LT_FOLLOW_ROUTE;
	for (int32 w : { 1, 50, 60, 0, 0 })
		player.push_back(w);
	Logic &logic = load({ scriptedObject(kSection5) }, { thenWait({}) }, player);
	logic.engine();
	EXPECT_EQ(50, object(PLAYER_OBJECT)->posX);
	EXPECT_EQ(LT_RUN_SCRIPT, object(PLAYER_OBJECT)->logic);
	// One that starts past them too, with a warning.
	player[57] = 3;  // walkStep
	Logic &past = load({ scriptedObject(kSection5) }, { thenWait({}) }, player);
	testing::internal::CaptureStderr();
	past.engine();
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("walk step 3 lies outside its compact")) << warnings;
	EXPECT_EQ(LT_RUN_SCRIPT, object(PLAYER_OBJECT)->logic);

	// A script that yields without changing anything gives up its turn.
	Logic &yielding = load({ scriptedObject(kSection5) }, { { IT_CALL, FN_SEND_SYNC, 7, IT_SKIP, -4 } });
	testing::internal::CaptureStderr();
	yielding.engine();
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("yields without end in one cycle"));

	std::vector<int32> unknown = scriptedObject(kSection5);
	unknown[2] = 3;
	Logic &bad = load({ unknown }, { thenWait({}) });
	EXPECT_DEATH(bad.engine(), "Fatal error: compact 327680's logic == 3!");
}

TEST_F(Sword1LogicTest, EachWaitingLogicHandsBackToTheScriptItsOwnWay) {
	// Script n records 10 + n, then pauses; resuming past its first two
	// instructions records nothing.
	std::vector<std::vector<int32>> scripts;
	for (int32 n = 0; n < 3; n++)
		scripts.push_back(thenWait({ IT_PUSH, 10 + n, IT_POPVAR, (int32)kTrace }));
	const int32 pastTheRecord = scriptEntry(scripts, 1) + 4;
	auto actor = [&](int32 script) {
		std::vector<int32> w = scriptedObject(kSection5 + script);
		w[33] = pastTheRecord;  // the level's resume position
		return w;
	};
	auto run = [&](Logic &logic) { logic.runObjectLogic(object(kSection5), kSection5); };

	// An ended script waits for the next cycle.
	std::vector<int32> ended = actor(1);
	ended[2] = LT_END_SCRIPT;
	Logic &endLogic = load({ ended }, scripts);
	run(endLogic);
	EXPECT_EQ(LT_RUN_SCRIPT, object(kSection5)->logic);
	EXPECT_EQ(0u, Logic::_scriptVars[kTrace]);

	// A restart runs the level's script from its start, at once.
	Logic &restart = load({ actor(1) }, scripts);
	restart.fnRestartScript(object(kSection5), kSection5, 0, 0, 0, 0, 0, 0);
	run(restart);
	EXPECT_EQ(11u, Logic::_scriptVars[kTrace]);

	// A new script takes the level's place.
	Logic &switching = load({ actor(1) }, scripts);
	switching.fnNewScript(object(kSection5), kSection5, kSection5 + 2, 0, 0, 0, 0, 0);
	run(switching);
	EXPECT_EQ(12u, Logic::_scriptVars[kTrace]);
	EXPECT_EQ(kSection5 + 2, object(kSection5)->scriptStack.scriptIds[0]);

	// A bookmark brings back the whole tree as it was.
	std::vector<int32> marked = actor(2);
	marked[33] = kSection5 + 2;
	Logic &bookmark = load({ marked }, scripts);
	Compact *cpt = object(kSection5);
	bookmark.fnSetBookmark(cpt, kSection5, 0, 0, 0, 0, 0, 0);
	cpt->scriptStack.stackLevel = 1;
	cpt->scriptStack.scriptIds[1] = cpt->scriptStack.resumePositions[1] = kSection5 + 1;
	bookmark.fnGotoBookmark(cpt, kSection5, 0, 0, 0, 0, 0, 0);
	run(bookmark);
	EXPECT_EQ(0, cpt->scriptStack.stackLevel);
	EXPECT_EQ(12u, Logic::_scriptVars[kTrace]);

	// One object ends itself on going back to its bookmark.
	std::vector<int32> ender = scriptedObject(kSection5);
	ender[2] = LT_RESTORE_STACK;
	Logic &suicide = load({ scriptedObject(kSection5) }, scripts, {}, { { 0x4F, { {}, ender } } });
	suicide.runObjectLogic(object(0x4F0001), 0x4F0001);
	EXPECT_EQ(0, object(0x4F0001)->status);
	EXPECT_EQ(LT_END_SCRIPT, object(0x4F0001)->logic);
	EXPECT_EQ(0u, Logic::_scriptVars[kTrace]);
}

TEST_F(Sword1LogicTest, TalkersWaitForTheirListenerAndGiveUpWhenItsEventRunsOut) {
	std::vector<std::vector<int32>> scripts = { thenWait({ IT_PUSH, 10, IT_POPVAR, (int32)kTrace }) };
	std::vector<int32> listener(85, 0);
	const int32 kListener = kSection5 + 1;

	// Waiting until the listener says it is ready.
	Logic &waiting = load({ scriptedObject(kSection5), listener }, scripts);
	Compact *talker = object(kSection5);
	object(kListener)->status = ST_IN_CONVERSATION;
	EXPECT_EQ(CALL_YIELD, waiting.fnWeWait(talker, kSection5, kListener, 0, 0, 0, 0, 0));
	EXPECT_EQ(0, object(kListener)->status & ST_IN_CONVERSATION) << "the listener is asked anew";
	waiting.runObjectLogic(talker, kSection5);
	EXPECT_EQ(LT_AWAIT_LISTENER, talker->logic);
	object(kListener)->status |= ST_IN_CONVERSATION;
	waiting.runObjectLogic(talker, kSection5);
	EXPECT_EQ(10u, Logic::_scriptVars[kTrace]);

	// Opening a talk waits while the partner's event lasts, then fails.
	struct Case {
		const char *name;
		bool ready;
		int cyclesToRun;
		int32 signal;
	} cases[] = {
		{ "the partner comes", true, 1, kListener },
		{ "its event runs out", false, 2, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Logic &opening = load({ scriptedObject(kSection5), listener }, scripts);
		talker = object(kSection5);
		opening.fnIssueEvent(talker, kSection5, kListener, 2, 0, 0, 0, 0);
		opening.fnStartTalk(talker, kSection5, kListener, 0, 0, 0, 0, 0);
		if (c.ready)
			object(kListener)->status = ST_IN_CONVERSATION;
		for (int cycle = 1; cycle <= c.cyclesToRun; cycle++) {
			EXPECT_EQ(0u, Logic::_scriptVars[kTrace]) << cycle;
			opening.engine();
		}
		EXPECT_EQ(10u, Logic::_scriptVars[kTrace]);
		EXPECT_EQ(c.signal, talker->signalWord);
	}

	// Asking this question of this character leaves its variable open.
	Logic &asking = load({ scriptedObject(kSection5) }, scripts, {}, { { 0x21, { {}, listener } } });
	Logic::_scriptVars[122] = 5;
	talker = object(kSection5);
	object(0x210001)->status = ST_IN_CONVERSATION;
	EXPECT_EQ(CALL_YIELD, asking.fnTheyDoWeWait(talker, kSection5, 0x210001, 1, 7, 0x2100A8, 9, 0));
	EXPECT_EQ(0u, Logic::_scriptVars[122]);
	const Compact *asked = object(0x210001);
	EXPECT_EQ(0, asked->status & ST_IN_CONVERSATION);
	EXPECT_EQ(1, asked->signalWord);
	EXPECT_EQ(7, asked->arg1);
	EXPECT_EQ(0x2100A8, asked->arg2);
	EXPECT_EQ(9, asked->arg3);
	EXPECT_EQ(LT_AWAIT_LISTENER, talker->logic);
	EXPECT_EQ(0x210001, talker->signalWord);
	Logic::_scriptVars[122] = 5;
	asking.fnTheyDoWeWait(talker, kSection5, 0x210001, 2, 7, 0x2100A8, 9, 0);
	EXPECT_EQ(5u, Logic::_scriptVars[122]) << "another instruction";
}

TEST(Sword1EventManager, EventsAgeOutAndTwentyAreTheMostAtOnce) {
	EventManager events;
	events.fnIssueEvent(nullptr, 0, 42, 3);
	for (int service = 0; service < 3; service++) {
		EXPECT_TRUE(events.isEventPending(42)) << service;
		events.ageEvents();
	}
	EXPECT_FALSE(events.isEventPending(42));
	// A slot frees once its event has aged out.
	for (int i = 0; i < 20; i++)
		events.fnIssueEvent(nullptr, 0, 100 + i, 1);
	events.ageEvents();
	for (int i = 0; i < 20; i++)
		events.fnIssueEvent(nullptr, 0, 200 + i, 5);
	EXPECT_TRUE(events.isEventPending(219));
	EXPECT_DEATH(events.fnIssueEvent(nullptr, 0, 300, 5), "EventManager ran out of event slots!");
}

TEST(Sword1EventManager, EveryMatchPushesALevelAndACheckTakesOnlyTheFirst) {
	EventManager events;
	Compact listener;
	memset(&listener, 0, sizeof(listener));
	listener.eventTable[0] = { 42, 0x50001 };
	listener.eventTable[2] = { 43, 0x50002 };
	// A pause only waits: the table is not looked at.
	events.fnIssueEvent(nullptr, 0, 43, 5);
	events.fnIssueEvent(nullptr, 0, 42, 5);
	EXPECT_EQ(CALL_YIELD, events.fnCheckForEvent(&listener, 0x50000, 10));
	EXPECT_EQ(10, listener.pause);
	EXPECT_EQ(LT_AWAIT_EVENT, listener.logic);
	EXPECT_TRUE(events.isEventPending(42));
	// A check takes the first pair's event only.
	EXPECT_EQ(CALL_YIELD, events.fnCheckForEvent(&listener, 0x50000, 0));
	EXPECT_EQ(LT_RUN_SCRIPT, listener.logic);
	EXPECT_EQ(1, listener.scriptStack.stackLevel);
	EXPECT_EQ(0x50001, listener.scriptStack.scriptIds[1]);
	EXPECT_EQ(0x50001, listener.scriptStack.resumePositions[1]);
	EXPECT_FALSE(events.isEventPending(42));
	EXPECT_TRUE(events.isEventPending(43));
	EXPECT_EQ(CALL_YIELD, events.fnCheckForEvent(&listener, 0x50000, 0));
	EXPECT_EQ(CALL_GO_ON, events.fnCheckForEvent(&listener, 0x50000, 0));
	// hasEventFor takes every match, one level each, in the pairs' order.
	listener.scriptStack.stackLevel = 0;
	events.fnIssueEvent(nullptr, 0, 42, 5);
	events.fnIssueEvent(nullptr, 0, 43, 5);
	events.fnIssueEvent(nullptr, 0, 42, 5);
	events.hasEventFor(&listener, 0x50000);
	EXPECT_EQ(3, listener.scriptStack.stackLevel);
	EXPECT_EQ(0x50001, listener.scriptStack.scriptIds[1]);
	EXPECT_EQ(0x50001, listener.scriptStack.scriptIds[2]);
	EXPECT_EQ(0x50002, listener.scriptStack.scriptIds[3]);
	EXPECT_FALSE(events.isEventPending(42));
	EXPECT_FALSE(events.isEventPending(43));
	// A full script stack leaves the event for another listener.
	listener.scriptStack.stackLevel = SCRIPT_STACK_LEVELS - 1;
	events.fnIssueEvent(nullptr, 0, 42, 5);
	testing::internal::CaptureStderr();
	events.hasEventFor(&listener, 0x50000);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no script level left"));
	EXPECT_EQ(SCRIPT_STACK_LEVELS - 1, listener.scriptStack.stackLevel);
	EXPECT_TRUE(events.isEventPending(42));
}
