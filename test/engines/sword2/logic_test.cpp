// Sessions over run lists, script levels, and the script functions that
// steer the flow: events, syncs, waiting and the kill list.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"

#include <string>

using namespace Sword2Fixture;

namespace {

const uint32 kListA = 300, kListB = 301;
const uint32 kA = 100, kB = 101, kC = 102;
const uint16 kCountA = 200, kCountB = 201, kOut = 202;

// A script that adds 1 to a variable, then yields.
Bytes countAndYield(uint16 var) {
	return Script().pushInt(1).addToGlobal(var).quit().endScript().code();
}

class Sword2LogicTest : public ::testing::Test {
protected:
	void object(uint32 res, const std::vector<Bytes> &scripts, const char *name = "object") {
		ObjectSpec spec;
		spec.name = name;
		spec.resource = res;
		spec.localVars = Bytes(64, 0);
		spec.scripts = scripts;
		_rig.files.game.resource(res) = objectResource(spec);
	}

	// The engine with run lists A and B; the game starts on list A.
	void start(const std::vector<uint32> &listA, const std::vector<uint32> &listB = {}) {
		_rig.files.game.resource(kListA) = runListResource(listA);
		_rig.files.game.resource(kListB) = runListResource(listB);
		_rig.files.bootScript = Script().pushInt(kListA).call(kFnSetSession, 1).endScript().code();
		ASSERT_NE(nullptr, _rig.start());
		_logic = _rig.engine->_logic;
	}

	int32 var(uint32 n) { return _logic->getVar(n); }

	// A field of an object's hub, as the session left it.
	uint32 hub(uint32 res, int at) {
		Sword2::ResourceManager *r = _rig.engine->_resman;
		const uint32 v = READ_LE_UINT32(r->openResource(res) + at);
		r->releaseResource(res);
		return v;
	}

	// A script function called as the interpreter calls it; the answer's
	// continuation code.
	int32 call(int function, std::vector<int32> args) {
		return _logic->callFunction(function, args.data(), (int)args.size()) & 7;
	}

	// The encoded address of an object's local variables, held open for
	// the rest of the test.
	int32 localsOf(uint32 res, byte **at = nullptr) {
		byte *p = _rig.engine->_resman->openResource(res) + kLocalVarsAt;
		if (at)
			*at = p;
		return (int32)_rig.engine->_memory->encodePointer(p);
	}

	// A started without a session as the running object; the encoded
	// address of its logic structure (its first local variable).
	int32 runningCaller(byte **logic) {
		object(kA, {});
		start({});
		_logic->setVar(0, kA);
		return localsOf(kA, logic);
	}

	// B's script 5 reports the value of kState as its state.
	void reportingTarget() {
		const Bytes idle = Script().quit().endScript().code();
		object(kB, { idle, idle, idle, idle, idle, Script().pushGlobal(kState).popGlobal(1).endScript().code() });
	}

	static const uint16 kState = 203;
	Rig _rig;
	Sword2::Logic *_logic = nullptr;
};

TEST_F(Sword2LogicTest, ASessionRunsEachObjectOfTheList) {
	object(kA, { countAndYield(kCountA) });
	object(kB, { countAndYield(kCountB) });
	start({ kA, kB });
	EXPECT_EQ(kListA, _logic->currentRunList());
	// Each script 0 yields, then runs once more from its entry on a cell of
	// its own: two counts each.
	EXPECT_EQ(0, _logic->processSession());
	EXPECT_EQ(2, var(kCountA));
	EXPECT_EQ(2, var(kCountB));
	// The resumed run ends the script without counting; an ended script 0
	// is not started again in the same cycle.
	EXPECT_EQ(0, _logic->processSession());
	EXPECT_EQ(2, var(kCountA));
	// Script 0 starts afresh in the cycle after, and yields again.
	EXPECT_EQ(0, _logic->processSession());
	EXPECT_EQ(4, var(kCountA));
	// The list's end was the last id.
	EXPECT_EQ(0, var(0));
}

TEST_F(Sword2LogicTest, AnEndedScriptZeroStartsAfreshNextCycle) {
	object(kA, { Script().pushInt(1).addToGlobal(kCountA).endScript().code() });
	start({ kA });
	_logic->processSession();
	EXPECT_EQ(0u, hub(kA, kPcsAt));
	EXPECT_EQ(1, var(kCountA));
	_logic->processSession();
	EXPECT_EQ(2, var(kCountA));
}

TEST_F(Sword2LogicTest, AnotherScriptEndingAtLevelZeroStillLeavesScriptZeroItsRun) {
	// Level 0 runs A's script 1, which ends; script 0 is not what ended, so
	// it runs from its entry as on any other turn.
	ObjectSpec a;
	a.resource = kA;
	a.localVars = Bytes(64, 0);
	a.keys = { kA << 16 | 1 };
	a.pcs = { 1 };
	a.scripts = { countAndYield(kCountA), Script().pushInt(1).addToGlobal(kCountB).endScript().code() };
	_rig.files.game.resource(kA) = objectResource(a);
	start({ kA });
	EXPECT_EQ(0, _logic->processSession());
	EXPECT_EQ(1, var(kCountB));
	EXPECT_EQ(1, var(kCountA));
	// The ended script starts afresh next cycle.
	EXPECT_EQ(1u, hub(kA, kPcsAt));
}

TEST_F(Sword2LogicTest, ScriptZeroServesAnObjectBusyAtAHigherLevel) {
	// A sits at level 1 in script 1, which yields three times; its script 0
	// counts. B at level 1 changes the session: its script 0 must not run.
	ObjectSpec a;
	a.resource = kA;
	a.localVars = Bytes(64, 0);
	a.logicLevel = 1;
	a.keys = { kA << 16, (kA << 16) | 1 };
	a.pcs = { 0, 1 };
	a.scripts = { countAndYield(kCountA), Script().quit().quit().quit().quit().code() };
	_rig.files.game.resource(kA) = objectResource(a);
	ObjectSpec b = a;
	b.resource = kB;
	b.keys = { kB << 16, (kB << 16) | 1 };
	b.scripts = { countAndYield(kCountB), Script().pushInt(kListB).call(kFnSetSession, 1).quit().code() };
	_rig.files.game.resource(kB) = objectResource(b);
	object(kC, { countAndYield(kOut) });
	start({ kA }, { kB });
	for (int cycle = 1; cycle <= 3; cycle++) {
		SCOPED_TRACE(cycle);
		EXPECT_EQ(0, _logic->processSession());
		EXPECT_EQ(cycle, var(kCountA));
		// The service run leaves the hub alone: still level 1, script 0's
		// counter untouched.
		EXPECT_EQ(1u, hub(kA, kLevelAt));
		EXPECT_EQ(0u, hub(kA, kPcsAt));
	}
	_logic->changeSession(kListB);
	EXPECT_EQ(1, _logic->processSession());
	EXPECT_EQ(0, var(kCountB));
}

TEST_F(Sword2LogicTest, ChangingTheSessionFinishesTheObjectAndRunsTheNewList) {
	// A adds itself to the kill list and switches to list B, then goes on.
	object(kA, { Script()
	                 .call(kFnAddToKillList, 0)
	                 .call(kFnAddToKillList, 0)
	                 .pushInt(kListB)
	                 .call(kFnSetSession, 1)
	                 .pushInt(1)
	                 .addToGlobal(kCountA)
	                 .quit()
	                 .code() });
	object(kB, { countAndYield(kCountB) });
	object(kC, { countAndYield(kOut) });
	start({ kA, kB }, { kC });
	EXPECT_EQ(1, _logic->processSession());
	// A finished its run; B did not run.
	EXPECT_EQ(1, var(kCountA));
	EXPECT_EQ(0, var(kCountB));
	EXPECT_FALSE(_rig.engine->_resman->isLoaded(kA));
	EXPECT_EQ(0u, _logic->killCount());
	EXPECT_EQ(kListB, _logic->currentRunList());
	// C runs, yields, and its script 0 runs once more from its entry.
	EXPECT_EQ(0, _logic->processSession());
	EXPECT_EQ(2, var(kOut));
}

TEST_F(Sword2LogicTest, EndSessionStopsTheScriptForTheCycle) {
	object(kA, { Script().pushInt(kListB).call(kFnEndSession, 1).pushInt(1).addToGlobal(kCountA).quit().endScript().code() });
	start({ kA }, {});
	EXPECT_EQ(1, _logic->processSession());
	EXPECT_EQ(0, var(kCountA));
}

TEST_F(Sword2LogicTest, GosubRunsTheNewLevelAndComesBack) {
	// Script 0 calls script 1 one level up, once; script 1 ends at once.
	Script s0;
	Script::Label after = s0.label();
	s0.pushGlobal(kOut).skipOnTrue(after).pushInt(1).popGlobal(kOut);
	s0.pushInt(kA * 0x10000 + 1).call(kFnGosub, 1).bind(after).pushInt(1).addToGlobal(kCountA).quit().endScript();
	object(kA, { s0.code(), Script().pushInt(1).addToGlobal(kCountB).endScript().code() });
	start({ kA });
	_logic->processSession();
	EXPECT_EQ(1, var(kCountB));
	// Back at level 0 after the call, which counts and yields; the run of
	// script 0 from its entry that follows skips the call and counts again.
	EXPECT_EQ(2, var(kCountA));
	EXPECT_EQ(0u, hub(kA, kLevelAt));
}

TEST_F(Sword2LogicTest, NewScriptReplacesTheLevelsScript) {
	object(kA, { Script().pushInt(kA * 0x10000 + 1).call(kFnNewScript, 1).code(),
	             Script().pushInt(7).popGlobal(kOut).quit().endScript().code() });
	start({ kA });
	_logic->setVar(2, 5);
	_logic->processSession();
	EXPECT_EQ(7, var(kOut));
	EXPECT_EQ(0, var(2));
	EXPECT_EQ(kA * 0x10000 + 1, hub(kA, kKeysAt));
}

TEST_F(Sword2LogicTest, SyncsWaitForTheirObjectAndEndWithItsTurn) {
	// B waits for a sync that A sends in the second cycle: A counts twice a
	// cycle (its turn and the run of script 0 after its yield) and sends
	// when it resumes at 2.
	Script a;
	Script::Label top = a.label(), skip = a.label();
	a.bind(top).pushGlobal(kCountA).pushInt(2).op(OP_ISEQUAL).skipOnFalse(skip).pushInt(kB).pushInt(42).call(kFnSendSync, 2).bind(skip);
	a.pushInt(1).addToGlobal(kCountA).quit().skipAlways(top);
	Script b;
	b.op(CP_SAVE_MCODE_START).call(kFnWaitSync, 0).pushGlobal(1).popGlobal(kOut).quit().endScript();
	object(kA, { a.code() });
	object(kB, { b.code() });
	start({ kA, kB });
	_logic->processSession();
	EXPECT_EQ(0, var(kOut));
	_logic->processSession();
	EXPECT_EQ(42, var(kOut));
	// Cleared at the end of B's turn.
	for (int i = 0; i < Sword2::MAX_SYNCS; i++)
		EXPECT_EQ(0u, _logic->sync(i).id);
}

TEST_F(Sword2LogicTest, EventsRaiseTheTargetIntoTheirScript) {
	Script a;
	Script::Label skip = a.label();
	a.pushGlobal(kCountA).skipOnTrue(skip).pushInt(kB).pushInt(kB * 0x10000 + 1).call(kFnSendEvent, 2).bind(skip);
	a.pushInt(1).addToGlobal(kCountA).quit().endScript();
	Script b;
	b.call(kFnCheckEventWaiting, 0).pushGlobal(1).addToGlobal(kOut).call(kFnCheckForEvent, 0).quit().endScript();
	object(kA, { a.code() });
	object(kB, { b.code(), Script().pushInt(1).addToGlobal(kCountB).endScript().code() });
	start({ kA, kB });
	_logic->processSession();
	EXPECT_EQ(1, var(kOut));
	EXPECT_EQ(1, var(kCountB));
	EXPECT_EQ(0, _logic->eventCount());
}

TEST_F(Sword2LogicTest, PausesCountCycles) {
	// fnPause takes the logic structure at local offset 0; n cycles repeat
	// n times.
	Script s;
	s.op(CP_SAVE_MCODE_START).pushLocalAddr(0).pushGlobal(kOut).call(kFnPause, 2);
	s.pushInt(1).addToGlobal(kCountA).quit().endScript();
	object(kA, { s.code() });
	start({ kA });
	Sword2::ResourceManager *res = _rig.engine->_resman;
	Sword2::ScriptResource object = { res->openResource(kA), res->fetchLen(kA) };
	for (int32 cycles : { 0, 1, 2 }) {
		SCOPED_TRACE(cycles);
		_logic->setVar(kOut, cycles);
		_logic->setVar(kCountA, 0);
		byte cell[4] = { 0, 0, 0, 0 };
		int runs = 0;
		while (var(kCountA) == 0 && runs < 10) {
			_logic->executeScript(object, object, cell);
			runs++;
		}
		EXPECT_EQ(cycles + 1, runs);
		// The structure is free again for the next pause.
		EXPECT_EQ(0u, READ_LE_UINT32(object.data + kLocalVarsAt));
	}
	// The lowest count wraps to the highest and goes on waiting.
	_logic->setVar(kOut, INT32_MIN);
	_logic->setVar(kCountA, 0);
	byte cell[4] = { 0, 0, 0, 0 };
	for (int run = 0; run < 3; run++)
		_logic->executeScript(object, object, cell);
	EXPECT_EQ(0, var(kCountA));
	EXPECT_EQ((uint32)INT32_MAX - 2, READ_LE_UINT32(object.data + kLocalVarsAt + 4));
	res->releaseResource(kA);
}

TEST_F(Sword2LogicTest, KilledObjectsStayUntilTheSessionChanges) {
	// A asks to be dropped whenever it runs; B changes the session when
	// it has counted to 3.
	object(kA, { Script().call(kFnAddToKillList, 0).pushInt(1).addToGlobal(kCountA).quit().endScript().code() });
	Script b;
	Script::Label change = b.label();
	b.pushInt(1).addToGlobal(kCountB).pushGlobal(kCountB).pushInt(3).op(OP_ISEQUAL).skipOnTrue(change).quit().endScript();
	b.bind(change).pushInt(kListB).call(kFnSetSession, 1).quit().endScript();
	object(kB, { b.code() });
	object(kC, { countAndYield(kOut) });
	start({ kA, kB }, { kC });
	Sword2::ResourceManager *res = _rig.engine->_resman;
	// Lists that run to their end leave the kill list alone.
	int sessions = 0;
	while (_logic->processSession() == 0 && sessions < 10) {
		sessions++;
		EXPECT_EQ(1u, _logic->killCount());
		EXPECT_TRUE(res->isLoaded(kA));
	}
	// B counts twice in the cycles it yields (its turn, then script 0 once
	// more from its entry) and not in those its script ends.
	EXPECT_EQ(2, sessions);
	EXPECT_EQ(3, var(kCountB));
	EXPECT_EQ(0u, _logic->killCount());
	EXPECT_FALSE(res->isLoaded(kA));
	EXPECT_EQ(kListB, _logic->currentRunList());
}

TEST_F(Sword2LogicTest, KillListIgnoresThePlayer) {
	_rig.files.playerScripts = { Script().call(kFnAddToKillList, 0).quit().endScript().code() };
	start({ kPlayer });
	_logic->processSession();
	EXPECT_EQ(0u, _logic->killCount());
}

TEST_F(Sword2LogicTest, TheyDoSendsACommandToAFreeTarget) {
	// B's script 5 reports 1 (free) in the result variable.
	const Bytes idle = Script().quit().endScript().code();
	const Bytes free = Script().pushInt(1).popGlobal(1).endScript().code();
	object(kB, { idle, idle, idle, idle, idle, free });
	// A sends once: the run of its script 0 after its yield finds it done.
	Script a;
	Script::Label sent = a.label();
	a.pushGlobal(kCountA).skipOnTrue(sent).callAgain(kFnTheyDo, { (int32)kB, 33, 1, 2, 3, 4, 5 });
	a.pushInt(1).addToGlobal(kCountA).bind(sent).quit().endScript();
	object(kA, { a.code() });
	start({ kA });
	_logic->processSession();
	EXPECT_EQ((int32)kB, var(9));
	EXPECT_EQ(33, var(59));
	EXPECT_EQ(1, var(10));
	EXPECT_EQ(5, var(61));
	EXPECT_EQ(1, var(kCountA));
	EXPECT_EQ(0u, _rig.engine->_debugger->_waitingFor);
}

TEST_F(Sword2LogicTest, TimedWaitsGiveUpWhenTheirCountRunsOut) {
	reportingTarget();
	byte *logic;
	const int32 l = runningCaller(&logic);
	Sword2::Debugger *console = _rig.engine->_debugger;
	struct Case {
		int32 count;
		int freeAfter;  // tries before the target is free; -1 never
		int tries;
		int32 result;
	} cases[] = { { 1, -1, 1, 1 }, { 3, -1, 3, 1 }, { 3, 1, 2, 0 }, { 5, 0, 1, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.freeAfter));
		_logic->sendEvent(kB, kB << 16 | 1);
		_logic->setVar(kState, 0);
		int tries = 0;
		int32 answer = Sword2::IR_REPEAT;
		while (answer == Sword2::IR_REPEAT && tries < 10) {
			if (tries == c.freeAfter)
				_logic->setVar(kState, 1);
			answer = call(kFnTimedWait, { l, (int32)kB, c.count });
			tries++;
			if (answer == Sword2::IR_REPEAT) {
				EXPECT_EQ(kB, console->_waitingFor);
			}
		}
		EXPECT_EQ(Sword2::IR_CONT, answer);
		EXPECT_EQ(c.tries, tries);
		EXPECT_EQ(c.result, var(1));
		EXPECT_EQ(0u, READ_LE_UINT32(logic));
		EXPECT_EQ(0u, console->_waitingFor);
		// Giving up drops what was asked of the target.
		EXPECT_EQ(c.result ? 0 : 1, _logic->eventCount());
		_logic->clearEventsFor(kB);
	}
}

TEST_F(Sword2LogicTest, TheyDoWeWaitSendsOnceAndWaitsForTheTargetToFinish) {
	reportingTarget();
	byte *logic;
	const int32 l = runningCaller(&logic);
	Sword2::Debugger *console = _rig.engine->_debugger;
	const std::vector<int32> args = { l, (int32)kB, 33, 1, 2, 3, 4, 5 };
	// A command still pending: nothing is sent.
	_logic->setVar(kState, 1);
	_logic->setVar(59, 7);
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnTheyDoWeWait, args));
	EXPECT_EQ(0u, READ_LE_UINT32(logic));
	EXPECT_EQ(kB, console->_waitingFor);
	// Free and nothing pending: the command goes out.
	_logic->setVar(59, 0);
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnTheyDoWeWait, args));
	EXPECT_EQ(1u, READ_LE_UINT32(logic));
	EXPECT_EQ((int32)kB, var(9));
	EXPECT_EQ(33, var(59));
	EXPECT_EQ(1, var(10));
	EXPECT_EQ(5, var(61));
	// The target takes it and is busy.
	_logic->setVar(59, 0);
	_logic->setVar(kState, 0);
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnTheyDoWeWait, args));
	EXPECT_EQ(kB, console->_waitingFor);
	// Free again: it has finished; it is not sent a second time.
	_logic->setVar(9, 0);
	_logic->setVar(kState, 1);
	EXPECT_EQ(Sword2::IR_CONT, call(kFnTheyDoWeWait, args));
	EXPECT_EQ(0u, READ_LE_UINT32(logic));
	EXPECT_EQ(0u, console->_waitingFor);
	EXPECT_EQ(0, var(59));
	EXPECT_EQ(0, var(9));
}

TEST_F(Sword2LogicTest, RandomPausesDrawTheirLengthOnceAndEventsCutThemShort) {
	byte *logic;
	const int32 l = runningCaller(&logic);
	// A range of one number: the pause is 2 cycles, whatever the later
	// calls pass.
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnRandomPause, { l, 2, 2 }));
	EXPECT_EQ(1u, READ_LE_UINT32(logic + 4));
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnRandomPause, { l, 50, 50 }));
	EXPECT_EQ(Sword2::IR_CONT, call(kFnRandomPause, { l, 50, 50 }));
	EXPECT_EQ(0u, READ_LE_UINT32(logic));
	for (int i = 0; i < 20; i++) {
		call(kFnRandom, { 3, 5 });
		EXPECT_GE(var(1), 3);
		EXPECT_LE(var(1), 5);
	}
	// A pause for an event waits like a pause until an event comes; then
	// it frees the structure and runs the event's script.
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnPauseForEvent, { l, 10 }));
	EXPECT_EQ(1u, READ_LE_UINT32(logic));
	_logic->sendEvent(kB, kB << 16 | 1);
	_logic->sendEvent(kA, kA << 16 | 1);
	_logic->sendEvent(kC, kA << 16 | 1);
	_logic->sendEvent(kA, kA << 16 | 2);
	EXPECT_EQ(3, _logic->eventCount());
	// Clearing takes every event of the running object and no other.
	EXPECT_EQ(Sword2::IR_CONT, call(kFnClearEvent, {}));
	EXPECT_EQ(2, _logic->eventCount());
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnPauseForEvent, { l, 10 }));
}

TEST_F(Sword2LogicTest, GetSyncAnswersTheFirstSyncAndLeavesThemAll) {
	start({});
	_logic->setVar(0, kA);
	EXPECT_EQ(Sword2::IR_CONT, call(kFnGetSync, {}));
	EXPECT_EQ(0, var(1));
	EXPECT_EQ(Sword2::IR_REPEAT, call(kFnWaitSync, {}));
	_logic->postSync(kB, 5);
	_logic->postSync(kA, 6);
	_logic->postSync(kA, 7);
	for (int function : { kFnGetSync, kFnWaitSync, kFnGetSync }) {
		EXPECT_EQ(Sword2::IR_CONT, call(function, {}));
		EXPECT_EQ(6, var(1));
	}
	EXPECT_EQ(kA, _logic->sync(2).id);
}

TEST_F(Sword2LogicTest, ResettingTheGlobalsClearsThemAndDropsTheObjects) {
	object(kA, {});
	start({});
	Sword2::ResourceManager *res = _rig.engine->_resman;
	res->openResource(kA);
	res->releaseResource(kA);
	_logic->setVar(kOut, 12);
	_logic->setVar(0, kA);
	_rig.engine->_screen->_roomInfo.scrollMode = Sword2::SCROLL_NONE;
	EXPECT_EQ(Sword2::IR_STOP, call(kFnResetGlobals, {}));
	EXPECT_EQ(0, var(kOut));
	EXPECT_EQ(0, var(0));
	EXPECT_FALSE(res->isLoaded(kA));
	EXPECT_TRUE(res->isLoaded(kPlayer));
	EXPECT_EQ(Sword2::SCROLL_FIRST, _rig.engine->_screen->_roomInfo.scrollMode);
}

TEST_F(Sword2LogicTest, ATotalRestartStartsScriptOneAtLevelZero) {
	Script a;
	Script::Label again = a.label();
	a.pushGlobal(kCountA).skipOnTrue(again).pushInt(1).addToGlobal(kCountA).call(kFnTotalRestart, 0);
	a.bind(again).pushInt(1).addToGlobal(kOut).quit().endScript();
	ObjectSpec spec;
	spec.resource = kA;
	spec.localVars = Bytes(8, 0);
	spec.logicLevel = 1;
	spec.keys = { kA << 16, kA << 16 | 1, kA << 16 };
	spec.pcs = { 0, 1, 0 };
	spec.scripts = { countAndYield(kCountB), a.code() };
	_rig.files.game.resource(kA) = objectResource(spec);
	start({ kA });
	_logic->processSession();
	// Script 1 ran again from its entry, now at level 0, in the same turn.
	EXPECT_EQ(1, var(kCountA));
	EXPECT_EQ(1, var(kOut));
	EXPECT_EQ(0u, hub(kA, kLevelAt));
	EXPECT_EQ(kA << 16, hub(kA, kKeysAt));
}

// An object at level 2 whose script calls one more level up.
void runObjectAtTheTopLevel() {
	Rig rig;
	ObjectSpec spec;
	spec.resource = kA;
	spec.localVars = Bytes(8, 0);
	spec.logicLevel = 2;
	spec.keys = { kA << 16, kA << 16, kA << 16 };
	spec.scripts = { Script().pushInt(kA << 16).call(kFnGosub, 1).code() };
	rig.files.game.resource(kA) = objectResource(spec);
	rig.files.game.resource(kListA) = runListResource({ kA });
	rig.files.bootScript = Script().pushInt(kListA).call(kFnSetSession, 1).endScript().code();
	rig.start();
	rig.engine->_logic->processSession();
}

TEST_F(Sword2LogicTest, EventSlotsAreSharedAndSyncsOverflowWithAWarning) {
	start({});
	Sword2::Logic *l = _logic;
	// A second event replaces the first while no free slot lies before it.
	l->sendEvent(kA, 0x10001);
	l->sendEvent(kA, 0x20002);
	EXPECT_EQ(kA, l->event(0).id);
	EXPECT_EQ(0x20002u, l->event(0).interact_id);
	EXPECT_EQ(1, l->eventCount());
	// With a free slot before it, the object holds two: the earlier slot
	// is the one that runs.
	l->sendEvent(kB, 0x30003);
	l->clearOneEvent(kA);
	l->sendEvent(kB, 0x40004);
	EXPECT_EQ(kB, l->event(0).id);
	EXPECT_EQ(0x40004u, l->event(0).interact_id);
	EXPECT_EQ(kB, l->event(1).id);
	EXPECT_EQ(2, l->eventCount());
	l->clearEventsFor(kB);
	EXPECT_EQ(0, l->eventCount());
	// The player's action runs script 2 of the target.
	l->queuePlayerAction(8, 300);
	EXPECT_EQ(300u * 0x10000 + 2, l->event(0).interact_id);

	l->setVar(0, (int32)kC);
	EXPECT_EQ(-1, l->findSync());
	EXPECT_EQ(0, l->eventWaiting());
	for (int i = 0; i < 10; i++)
		l->postSync(i == 3 ? kC : kA, (uint32)i);
	EXPECT_EQ(3, l->findSync());
	testing::internal::CaptureStderr();
	l->postSync(kC, 99);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("No free sync slot"));
	for (int i = 0; i < 10; i++)
		EXPECT_NE(99u, l->sync(i).sync) << i;
	l->clearSyncsFor(kA);
	EXPECT_EQ(kC, l->sync(3).id);
	EXPECT_EQ(0u, l->sync(0).id);
}

TEST(Sword2LogicDeathTest, ScriptsPastTheThirdLevelAreFatal) {
	EXPECT_DEATH(runObjectAtTheTopLevel(), "Assertion failed _curObjectHub.getLogicLevel\\(\\) < 3");
}

TEST(Sword2LogicDeathTest, RunListsMustNameGameObjects) {
	EXPECT_DEATH({
		Rig rig;
		rig.files.game.resource(kListA) = runListResource({ 1 });
		rig.files.bootScript = Script().pushInt(kListA).call(kFnSetSession, 1).endScript().code();
		rig.start();
		rig.engine->_logic->processSession();
	}, "fetchType\\(id\\) == GAME_OBJECT");
}

TEST(Sword2LogicDeathTest, WaitingNeedsAGameObjectAndNamesItsArgument) {
	// Resource 1 (the global variables) is no game object.
	const struct {
		uint16 function;
		std::vector<int32> args;
		const char *message;
	} cases[] = {
		{ kFnWeWait, { 1 }, "fetchType\\(params\\[0\\]\\) == GAME_OBJECT" },
		{ kFnTheyDo, { 1, 3, 0, 0, 0, 0, 0 }, "fetchType\\(params\\[0\\]\\) == GAME_OBJECT" },
		{ kFnTimedWait, { 0, 1, 5 }, "fetchType\\(params\\[1\\]\\) == GAME_OBJECT" },
		{ kFnTheyDoWeWait, { 0, 1, 3, 0, 0, 0, 0, 0 }, "fetchType\\(params\\[1\\]\\) == GAME_OBJECT" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.function);
		EXPECT_DEATH({
			Rig rig;
			Script s;
			for (size_t i = 0; i < c.args.size(); i++) {
				// The logic structure is the object's first local variable.
				if (i == 0 && (c.function == kFnTimedWait || c.function == kFnTheyDoWeWait))
					s.pushLocalAddr(0);
				else
					s.pushInt(c.args[i]);
			}
			rig.files.playerScripts = { s.call(c.function, (uint8)c.args.size()).quit().code() };
			rig.files.game.resource(kListA) = runListResource({ kPlayer });
			rig.files.bootScript = Script().pushInt(kListA).call(kFnSetSession, 1).endScript().code();
			rig.start();
			rig.engine->_logic->processSession();
		}, c.message);
	}
}

TEST(Sword2LogicDeathTest, StartingAnEventThatIsNotThereIsFatal) {
	EXPECT_DEATH({
		Rig rig;
		rig.start();
		rig.engine->_logic->sendEvent(kA, 0x10000);
		rig.engine->_logic->setVar(0, (int32)kB);
		rig.engine->_logic->startEvent();
	}, "startEvent\\(\\) can't find event for id 101");
}

TEST(Sword2LogicDeathTest, TheEleventhEventIsFatal) {
	EXPECT_DEATH({
		Rig rig;
		rig.start();
		for (uint32 id = 1; id <= 11; id++)
			rig.engine->_logic->sendEvent(id, 0x10000);
	}, "sendEvent\\(\\) ran out of event slots");
}

} // End of anonymous namespace
