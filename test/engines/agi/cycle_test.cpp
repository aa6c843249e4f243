// The game clock and the room change of the main cycle.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "test/engines/agi/agi_rig.h"

using namespace AgiFixture;

namespace {

struct CycleRig {
	CycleRig() {
		GameSpec game;
		game.logics[0].code = { 0x00 };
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

} // namespace
