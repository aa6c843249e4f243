// The main cycle: the game clock, the keys, the room change, and the
// engine's drawing log and priority bands.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agi/agi.h"
#include "test/engines/agi/agi_rig.h"

#include <string.h>
#include <type_traits>

using namespace AgiFixture;

// A stand-in found by Agi::GameState only while the engine declares no type
// of that name itself.
namespace AgiNameProbe {
struct GameState {};
}
namespace Agi {
using namespace AgiNameProbe;
}

namespace {

struct CycleRig {
	explicit CycleRig(const Bytes &logic0 = { 0x00 }) {
		GameSpec game;
		game.logics[0].code = logic0;
		game.logics[4].code = { 0x00 };
		rig.write(game);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm) {
			vm->initGameState();
			vm->_cycleCounter = 0;
		}
		testing::internal::GetCapturedStdout();
	}
	void cycles(int n) {
		for (int i = 0; i < n; i++)
			vm->updateClock();
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
};

TEST(AgiClockTest, OneSecondPassesEveryTwentyCycles) {
	CycleRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.clockEnabled = 1;
	r.cycles(20);
	EXPECT_EQ(0, r.vm->getVar(Agi::vSeconds));
	r.cycles(1);
	EXPECT_EQ(1, r.vm->getVar(Agi::vSeconds));
	r.cycles(20 * 9);
	EXPECT_EQ(10, r.vm->getVar(Agi::vSeconds));
}

TEST(AgiClockTest, AStoppedClockLosesItsSecondsInsteadOfCatchingUp) {
	CycleRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.clockEnabled = 0;
	r.cycles(190);
	EXPECT_EQ(0, r.vm->getVar(Agi::vSeconds));
	// Started again half way through a second, the next second comes after
	// the rest of it, not at once for every second missed.
	r.vm->_game.clockEnabled = 1;
	r.cycles(10);
	EXPECT_EQ(0, r.vm->getVar(Agi::vSeconds));
	r.cycles(1);
	EXPECT_EQ(1, r.vm->getVar(Agi::vSeconds));
}

TEST(AgiClockTest, SecondsRollIntoMinutesHoursAndDays) {
	struct Case {
		const char *name;
		int seconds, minutes, hours, days;
		int wantSeconds, wantMinutes, wantHours, wantDays;
	};
	const Case cases[] = {
		{ "a plain second", 10, 5, 1, 0, 11, 5, 1, 0 },
		{ "a minute", 59, 5, 1, 0, 0, 6, 1, 0 },
		{ "an hour", 59, 59, 1, 0, 0, 0, 2, 0 },
		{ "a day", 59, 59, 23, 3, 0, 0, 0, 4 },
		{ "the days wrap as a byte", 59, 59, 23, 255, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CycleRig r;
		ASSERT_TRUE(r.vm);
		r.vm->_game.clockEnabled = 1;
		r.vm->setVar(Agi::vSeconds, c.seconds);
		r.vm->setVar(Agi::vMinutes, c.minutes);
		r.vm->setVar(Agi::vHours, c.hours);
		r.vm->setVar(Agi::vDays, c.days);
		r.cycles(21);
		EXPECT_EQ(c.wantSeconds, r.vm->getVar(Agi::vSeconds));
		EXPECT_EQ(c.wantMinutes, r.vm->getVar(Agi::vMinutes));
		EXPECT_EQ(c.wantHours, r.vm->getVar(Agi::vHours));
		EXPECT_EQ(c.wantDays, r.vm->getVar(Agi::vDays));
	}
}

TEST(AgiRoomTest, EgoEntersAtTheBorderOppositeTheOneItTouched) {
	struct Case {
		const char *name;
		int border;
		int wantX, wantY;
	};
	// Ego stands at (70, 100) and is 10 pixels wide.
	const Case cases[] = {
		{ "no border", 0, 70, 100 },
		{ "top", 1, 70, 167 },
		{ "right", 2, 0, 100 },
		{ "bottom", 3, 70, 37 },
		{ "left", 4, 150, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CycleRig r;
		ASSERT_TRUE(r.vm);
		Agi::ViewTableEntry &ego = r.vm->_game.viewTable[0];
		ego.xPos = 70;
		ego.yPos = 100;
		ego.xSize = 10;
		r.vm->setVar(Agi::vBorderTouchEgo, c.border);
		r.vm->enterRoom(4);
		EXPECT_EQ(c.wantX, ego.xPos);
		EXPECT_EQ(c.wantY, ego.yPos);
		EXPECT_EQ(0, r.vm->getVar(Agi::vBorderTouchEgo));
	}
}

TEST(AgiRoomTest, ANewRoomResetsTheObjectsAndNamesBothRooms) {
	CycleRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->setVar(Agi::vCurRoom, 2);
	vm->setVar(Agi::vBorderCode, 3);
	vm->setVar(Agi::vBorderTouchObj, 7);
	vm->_game.horizon = 80;
	vm->_game.playerControl = 0;
	vm->_game.block.active = 1;
	vm->_game.viewTable[0].currentView = 9;
	for (int i : { 0, 5, 254 }) {
		Agi::ViewTableEntry &v = vm->_game.viewTable[i];
		v.flags = Agi::fDrawn | Agi::fAnimated;
		v.stepSize = v.stepInterval = v.stepCountdown = 5;
		v.cycleInterval = v.cycleCountdown = 4;
	}
	vm->enterRoom(4);
	EXPECT_EQ(2, vm->getVar(Agi::vPrevRoom));
	EXPECT_EQ(4, vm->getVar(Agi::vCurRoom));
	EXPECT_EQ(0, vm->getVar(Agi::vBorderCode));
	EXPECT_EQ(0, vm->getVar(Agi::vBorderTouchObj));
	EXPECT_EQ(9, vm->getVar(Agi::vEgoViewResource));
	EXPECT_EQ(36, vm->_game.horizon);
	EXPECT_EQ(1, vm->_game.playerControl);
	EXPECT_EQ(0, vm->_game.block.active);
	EXPECT_EQ(1, vm->getFlag(Agi::fNewRoomExec));
	EXPECT_EQ(1, vm->_game.exitAllLogics);
	EXPECT_NE(0, vm->_game.dirLogic[4].flags & Agi::kResLoaded);
	for (int i : { 0, 5, 254 }) {
		SCOPED_TRACE(i);
		const Agi::ViewTableEntry &v = vm->_game.viewTable[i];
		EXPECT_EQ(Agi::fUpdating, v.flags);
		EXPECT_EQ(1, v.stepSize);
		EXPECT_EQ(1, v.stepInterval);
		EXPECT_EQ(1, v.stepCountdown);
		EXPECT_EQ(1, v.cycleInterval);
		EXPECT_EQ(1, v.cycleCountdown);
	}
}

// One main cycle: the key it takes reaches variable 19 only with a
// character in its low byte; with no input line the key is kept for
// have.key.
TEST(AgiMainCycleTest, TheCyclesKeyReachesVariable19AndTheLastKeyPress) {
	struct Case {
		const char *name;
		int key;
		int wantVar19;
	};
	const Case cases[] = {
		{ "a letter", 'a', 'a' },
		{ "an arrow", Agi::KEY_UP, 55 },
		{ "a function key", Agi::KEY_F1, 55 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CycleRig r;
		ASSERT_TRUE(r.vm);
		r.vm->_game.inputMode = Agi::kInputNone;
		r.vm->setVar(Agi::vKey, 55);
		r.vm->queueKey(c.key);
		EXPECT_EQ(1, r.vm->runCycle());
		EXPECT_EQ(c.wantVar19, r.vm->getVar(Agi::vKey));
		EXPECT_EQ(c.key, r.vm->_game.keypress);
	}
}

// Escape on the command line opens the menu, which takes the same cycle:
// the cycle reports that the interpreter must not run.
TEST(AgiMainCycleTest, EscapeHandsTheSameCycleToTheMenu) {
	CycleRig r;
	ASSERT_TRUE(r.vm);
	r.vm->_game.inputMode = Agi::kInputNormal;
	r.vm->_game.inputEnabled = 1;
	r.vm->queueKey('a');
	EXPECT_EQ(1, r.vm->runCycle());
	r.vm->queueKey(Agi::KEY_ESCAPE);
	EXPECT_EQ(0, r.vm->runCycle());
	EXPECT_EQ(Agi::kInputMenu, r.vm->_game.inputMode);
}

// A room change ends logic 0, which runs again in the same interpreter
// cycle with the border and word variables cleared.
TEST(AgiMainCycleTest, ARoomChangeRunsLogicZeroAgainInTheSameCycle) {
	// v32 = v9; v30 += 1; if (v31 == 0) { v31 = 1; v9 = 9; new.room(4) } return
	const Bytes logic0 = { 0x04, 32, 9, 0x01, 30, 0xFF, 0x01, 31, 0, 0xFF, 11, 0, 0x03, 31, 1, 0x03, 9, 9, 0x03, 4, 7, 0x12, 4, 0x00 };
	CycleRig r(logic0);
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->runInterpreterCycle();
	EXPECT_EQ(2, vm->getVar(30));
	EXPECT_EQ(0, vm->getVar(32));
	EXPECT_EQ(4, vm->getVar(Agi::vCurRoom));
	EXPECT_EQ(0, vm->getVar(Agi::vBorderCode));
	EXPECT_EQ(0, vm->getVar(Agi::vWordNotFound));
	// The new-room flag lasts the cycle in which the room was entered.
	EXPECT_EQ(0, vm->getFlag(Agi::fNewRoomExec));
}

// The cycle delay is read once the cycle has run: a change made while the
// cycle waited (here by the test, as the console would) counts at once.
TEST(AgiMainCycleTest, TheCycleDelayCountsFromTheCycleThatChangedIt) {
	// if (!isset(200)) v10 = 255; if (isset(200)) quit(1); return
	const Bytes logic0 = { 0xFF, 0xFD, 0x07, 200, 0xFF, 3, 0, 0x03, 10, 255,
		                   0xFF, 0x07, 200, 0xFF, 2, 0, 0x86, 1, 0x00 };
	GameRig rig;
	GameSpec game;
	game.logics[0].code = logic0;
	rig.write(game);
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	int cycleOfTheChange = -1;
	rig.at(1000, [&] {
		vm->setFlag(200, 1);
		vm->setVar(Agi::vTimeDelay, 0);
		cycleOfTheChange = vm->_cycleCounter;
	});
	EXPECT_EQ(0, rig.play(5000));
	testing::internal::GetCapturedStdout();
	EXPECT_FALSE(rig.hitLimit());
	ASSERT_NE(-1, cycleOfTheChange);
	// The cycle whose wait saw the change counts one on the clock and runs
	// the interpreter, which quits.
	EXPECT_EQ(1, (vm->_cycleCounter - cycleOfTheChange + 20) % 20);
}

TEST(AgiEngineTest, TheDrawingLogGrowsAndKeepsEveryEntryInOrder) {
	CycleRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	vm->clearDrawingLog();
	// Past its first 32 entries and past the first doubling.
	for (int i = 0; i < 70; i++)
		vm->logDrawing(Agi::kDrawingAddToPicture, i, 1, 2, 3, -4, 5, 300 + i);
	ASSERT_EQ(70, vm->drawingLogCount());
	for (int i : { 0, 31, 32, 63, 64, 69 }) {
		SCOPED_TRACE(i);
		const Agi::DrawingLogEntry &e = vm->drawingLogEntry(i);
		EXPECT_EQ(Agi::kDrawingAddToPicture, e.type);
		EXPECT_EQ(i, e.p[0]);
		EXPECT_EQ(-4, e.p[4]);
		EXPECT_EQ(300 + i, e.p[6]);
	}
	vm->clearDrawingLog();
	EXPECT_EQ(0, vm->drawingLogCount());
	vm->logDrawing(Agi::kDrawingPicture, 7, 1);
	EXPECT_EQ(7, vm->drawingLogEntry(0).p[0]);
	vm->freeDrawingLog();
	EXPECT_EQ(0, vm->drawingLogCount());
}

TEST(AgiEngineTest, ReplayingTheDrawingLogKeepsEveryEntryWhoseResourceDoesNotLoad) {
	// Neither picture 5 nor view 9 is in the game: a restored log that names
	// them still draws what it can and keeps them, so a later save holds
	// the whole log it was restored from.
	struct Case {
		const char *name;
		Agi::DrawingLogEntry entry;
		bool clearsThePicture;
	};
	const Case cases[] = {
		{ "picture drawn over a cleared buffer", { Agi::kDrawingPicture, { 5, 1, 0, 0, 0, 0, 0 } }, true },
		{ "view added to the picture", { Agi::kDrawingAddToPicture, { 9, 1, 2, 30, 100, 4, 0 } }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CycleRig r;
		ASSERT_TRUE(r.vm);
		Agi::AgiEngine *vm = r.vm;
		ASSERT_TRUE(vm->_game.sbuf);
		// The picture of the room the player restored from.
		memset(vm->_game.sbuf, 0x00, 160 * 168);
		vm->clearDrawingLog();
		vm->replayDrawing(c.entry);

		if (c.clearsThePicture) {
			int left = 0;
			for (int i = 0; i < 160 * 168; i++)
				left += vm->_game.sbuf[i] == 0x00;
			EXPECT_EQ(0, left) << "pixels of the old room's picture are left";
		}
		EXPECT_EQ(1, vm->drawingLogCount());
		if (vm->drawingLogCount() < 1)
			continue;
		const Agi::DrawingLogEntry &kept = vm->drawingLogEntry(0);
		EXPECT_EQ(c.entry.type, kept.type);
		int keptParams = c.entry.type == Agi::kDrawingPicture ? 2 : 7;
		for (int i = 0; i < keptParams; i++)
			EXPECT_EQ(c.entry.p[i], kept.p[i]) << "parameter " << i;
	}
}

TEST(AgiEngineTest, TheGameStateRecordGoesByItsOwnName) {
	// The record every script value lives in is Agi::GameState, the type of
	// the engine's game state.
	EXPECT_FALSE((std::is_same<Agi::GameState, AgiNameProbe::GameState>::value))
	    << "the engine declares no Agi::GameState";
	EXPECT_TRUE((std::is_same<Agi::GameState, decltype(Agi::AgiEngine::_game)>::value));
}

TEST(AgiEngineTest, AFreshGameHasPriorityBandsOfTwelveRowsFromFour) {
	CycleRig r;
	ASSERT_TRUE(r.vm);
	struct Case {
		int row;
		int priority;
	};
	const Case cases[] = { { 0, 4 }, { 47, 4 }, { 48, 5 }, { 59, 5 }, { 60, 6 }, { 155, 13 }, { 156, 14 }, { 167, 14 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.row);
		EXPECT_EQ(c.priority, r.vm->_game.priTable[c.row]);
	}
}

} // namespace
