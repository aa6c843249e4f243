/*
 * Checks how queued key, mouse and quit events turn into the state that an Input reports. Nearly
 * every test builds a fresh Input, pushes events into the system, calls delay to take them in, and
 * then reads the result. Keys need a second step: delay only remembers them, and checkKeys turns
 * the remembered key into a verb or a request. The system is shared between tests, so clock,
 * screen updates and quits are compared with values taken beforehand.
 */
#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/events.h"
#include "engines/queen/input.h"
#include "test/engines/queen/game_dir.h"
#include "test/support/test_system.h"

using Queen::Input;

namespace {

using QueenFixture::sharedSystem;

class QueenInputTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Leftovers of an earlier test are drained by a zero-length delay.
		Input drain(Common::EN_ANY, &_system);
		drain.delay(0);
	}
	// Key codes from 256 up, such as 282 for F1, have no character and are sent with 0 in its
	// place.
	void press(int keycode, byte flags = 0) {
		// Released at once, so that the event manager does not repeat it.
		_system.pushEvent(TestSystem::keyDown(keycode, keycode < 256 ? keycode : 0, flags));
		_system.pushEvent(TestSystem::keyUp(keycode, keycode < 256 ? keycode : 0, flags));
	}
	TestSystem &_system = sharedSystem();
};

TEST_F(QueenInputTest, DelayZeroPollsAndUpdatesOnceWithoutWaiting) {
	Input input(Common::EN_ANY, &_system);
	const uint32 before = _system.getMillis();
	const int updates = _system.updateScreenCount();
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 5, 5));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 5, 5));
	input.delay(0);
	EXPECT_EQ(before, _system.getMillis());
	EXPECT_EQ(updates + 1, _system.updateScreenCount());
	// One delay gathers both presses: the value 3 holds the left and the right button together.
	EXPECT_EQ(3, input.mouseButton());
	EXPECT_EQ(0u, _system.pendingEventCount());
}

TEST_F(QueenInputTest, DelayWaitsInStepsAndFastModeCutsIt) {
	Input input(Common::EN_ANY, &_system);
	uint32 before = _system.getMillis();
	int updates = _system.updateScreenCount();
	input.delay(100);
	EXPECT_EQ(before + 100, _system.getMillis());
	// 100 ms pass in steps of 10 ms with one screen update each, hence 10 updates.
	EXPECT_EQ(updates + 10, _system.updateScreenCount());

	press('f', Common::KBD_CTRL);
	input.delay(0);
	EXPECT_TRUE(input.fastMode());
	before = _system.getMillis();
	input.delay(100);
	// In fast mode the wait ends after a single step, so 100 ms shrink to 10.
	EXPECT_EQ(before + 10, _system.getMillis());
}

TEST_F(QueenInputTest, IdleTimeGrowsUntilAnEventAndStopsAtItsLimit) {
	Input input(Common::EN_ANY, &_system);
	input.delay(30);
	EXPECT_EQ(30u, input.idleTime());
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 1, 1));
	input.delay(0);
	EXPECT_EQ(0u, input.idleTime());
	input.fastMode(true);
	// The calls ask for 300010 ms in total, which has to exceed the limit for this check to show
	// that the counter stops there.
	for (int i = 0; i < 30001; ++i)
		input.delay(10);
	EXPECT_EQ((uint32)Input::IDLE_TIME_MAX, input.idleTime());
}

TEST_F(QueenInputTest, CtrlDRequestsTheConsoleWithoutCountingAsAKey) {
	Input input(Common::EN_ANY, &_system);
	press('o');
	press('d', Common::KBD_CTRL);
	input.delay(0);
	// The request is already set by delay, before checkKeys runs.
	EXPECT_TRUE(input.debugger());
	input.checkKeys();
	EXPECT_EQ(1, input.keyVerb());  // the 'o' before it, not 'd'
}

TEST_F(QueenInputTest, KeysBecomeVerbsAndRequests) {
	struct Case {
		int keycode;
		int verb;
		bool quickSave, quickLoad;
	} const cases[] = {
		{ ' ', 101, false, false }, { ',', 11, false, false }, { '.', 12, false, false },
		{ '1', 13, false, false }, { '4', 16, false, false }, { 'o', 1, false, false },
		{ 'c', 2, false, false }, { 'm', 3, false, false }, { 'g', 5, false, false },
		{ 'l', 9, false, false }, { 'p', 7, false, false }, { 't', 8, false, false },
		{ 'u', 6, false, false }, { 'x', 0, false, false }, { 282, 20, false, false },
		{ 286, 20, false, false }, { 287, 0, false, true }, { 292, 0, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keycode);
		Input input(Common::EN_ANY, &_system);
		press(c.keycode);
		input.delay(0);
		input.checkKeys();
		EXPECT_EQ(c.verb, input.keyVerb());
		EXPECT_EQ(c.quickSave, input.quickSave());
		EXPECT_EQ(c.quickLoad, input.quickLoad());
	}
}

TEST_F(QueenInputTest, EachLanguageHasItsVerbKeys) {
	struct Case {
		int32 language;
		const char *keys;
	} const cases[] = {
		{ Common::EN_ANY, "ocmglptu" }, { Common::RU_RUS, "ocmglptu" }, { Common::HB_ISR, "ocmglptu" },
		{ Common::FR_FRA, "ofdnepau" }, { Common::DE_DEU, "osbgpnre" }, { Common::IT_ITA, "acsdgpqu" },
		{ Common::ES_ESP, "acodmthu" },
	};
	// Position i here belongs to letter i of each key string: German 's' stands at index 1 and so
	// gives verb 2.
	const int verbs[8] = { 1, 2, 3, 5, 9, 7, 8, 6 };
	for (const Case &c : cases) {
		for (int i = 0; i < 8; ++i) {
			SCOPED_TRACE(std::string(c.keys) + " " + c.keys[i]);
			Input input(c.language, &_system);
			press(c.keys[i]);
			input.delay(0);
			input.checkKeys();
			// Letters used twice in one language (Italian 'a'...) answer the first.
			const char *first = strchr(c.keys, c.keys[i]);
			EXPECT_EQ(verbs[first - c.keys], input.keyVerb());
		}
	}
	// The constructor itself ends the process for a language without keys; the death test runs it
	// in a child process, so the other tests go on.
	EXPECT_DEATH(Input(Common::CZ_CZE, &_system), "Unknown language");
}

TEST_F(QueenInputTest, LastKeyBetweenFramesWins) {
	Input input(Common::DE_DEU, &_system);
	press('o');
	press('s');
	input.delay(0);
	input.checkKeys();
	EXPECT_EQ(2, input.keyVerb());
	// The key is used up by the check.
	input.clearKeyVerb();
	// Clearing the verb first makes this second check meaningful: a key still remembered would set
	// verb 2 again.
	input.checkKeys();
	EXPECT_EQ(0, input.keyVerb());
}

TEST_F(QueenInputTest, EscapeAndJournalKeysDuringCutawaysAndDialogues) {
	struct Case {
		const char *what;
		int keycode;
		bool cutaway, dialogue, canQuit;
		bool cutawayQuit, talkQuit;
		int verb;
	} const cases[] = {
		{ "escape, cutaway, cannot quit", 27, true, false, false, false, false, 0 },
		{ "escape, cutaway", 27, true, false, true, true, false, 0 },
		{ "escape, dialogue", 27, false, true, true, false, true, 0 },
		{ "F1 outside cutaways", 282, false, false, false, false, false, 20 },
		{ "F1 in a dialogue that can quit", 282, false, true, true, false, true, 20 },
		{ "F5 in a cutaway that can quit", 286, true, false, true, true, true, 20 },
		{ "F5 in a cutaway that cannot quit", 286, true, false, false, false, false, 0 },
	};
	// The three flags must be set before checkKeys, which weighs them against the key. Without
	// canQuit a running cutaway swallows both Escape and F5, so even the verb stays 0. With it, F5
	// ends the cutaway and the talk and still yields verb 20, while Escape ends only what is
	// running.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Input input(Common::EN_ANY, &_system);
		input.cutawayRunning(c.cutaway);
		input.dialogueRunning(c.dialogue);
		input.canQuit(c.canQuit);
		press(c.keycode);
		input.delay(0);
		input.checkKeys();
		EXPECT_EQ(c.cutawayQuit, input.cutawayQuit());
		EXPECT_EQ(c.talkQuit, input.talkQuit());
		EXPECT_EQ(c.verb, input.keyVerb());
	}
}

TEST_F(QueenInputTest, QuitEventAsksTheSystemToQuit) {
	Input input(Common::EN_ANY, &_system);
	const int quits = _system.quitCount();
	_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	input.delay(0);
	EXPECT_EQ(quits + 1, _system.quitCount());
}

} // namespace
