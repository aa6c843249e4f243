// The game timers: their table, when they fire, and their procedures.

#include <gtest/gtest.h>

#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/main_trace.h"

#include <string.h>

#include <vector>

namespace {

struct TimerTest : public ::testing::Test {
	TimerTest() : engine(rig.started()) {
		rig.system.setMillis(1000);
		engine.setupTimers();
	}
	KyraRig rig;
	Kyra::KyraEngine &engine;
};

TEST_F(TimerTest, TheTableStartsWithEveryTimerActive) {
	struct Case {
		int timer;
		int32 countdown;
		bool procedure;
	};
	const Case cases[] = {
		{ 0, -1, false }, { 4, -1, false }, { 5, 5, false }, { 8, 9, false }, { 13, 420, false }, { 14, 600, true },
		{ 15, 11, true }, { 16, 7200, true }, { 19, 600, true }, { 21, 18000, false }, { 28, 21600, false },
		{ 31, -1, true }, { 32, 9, true }, { 33, 3, true },
	};
	for (const Case &c : cases) {
		const Kyra::TimerState &t = engine.timer(c.timer);
		EXPECT_EQ(1, t.active) << c.timer;
		EXPECT_EQ(c.countdown, t.countdown) << c.timer;
		EXPECT_EQ(c.procedure, t.func != nullptr) << c.timer;
		EXPECT_EQ(0u, t.nextRun) << c.timer;
	}
}

TEST_F(TimerTest, DueTimersFireAndAreScheduledAgain) {
	engine.updateGameTimers();
	// Every counting timer was due at 0: now again in countdown ticks.
	EXPECT_EQ(1000u + 5 * 16, engine.timer(5).nextRun);
	EXPECT_EQ(1000u + 420 * 16, engine.timer(12).nextRun);
	// -1 never fires and never moves.
	EXPECT_EQ(0u, engine.timer(0).nextRun);
	EXPECT_EQ(0u, engine.timer(31).nextRun);
	// The earliest due time among all timers: the never-firing ones at 0.
	EXPECT_EQ(0u, engine.timersDue());

	engine.setTimerDelay(0, 100);
	engine.setTimerDelay(31, 1000);
	engine.setTimerDelay(4, 100);
	engine.disableTimer(4);
	rig.system.setMillis(1100);
	engine.updateGameTimers();
	EXPECT_EQ(1100u + 100 * 16, engine.timer(0).nextRun);
	EXPECT_EQ(1100u + 5 * 16, engine.timer(5).nextRun);
	// A disabled timer keeps its due time and still counts for the earliest.
	EXPECT_EQ(0u, engine.timer(4).nextRun);
	EXPECT_EQ(0u, engine.timersDue());
	engine.enableTimer(4);
	engine.updateGameTimers();
	EXPECT_EQ(1100u + 100 * 16, engine.timer(4).nextRun);
	// Timers 1 to 3 never fire and keep the earliest due time at 0.
	EXPECT_EQ(0u, engine.timersDue());
	for (int t = 1; t <= 3; ++t)
		engine.setTimerDelay(t, 50);
	engine.updateGameTimers();
	EXPECT_EQ(1000u + 7 * 16, engine.timersDue());  // timers 6 and 9, due since the first run

	// Before the earliest due time nothing runs.
	rig.system.setMillis(1110);
	engine.setTimerCountdown(6, 2);
	EXPECT_EQ(1110u + 32, engine.timer(6).nextRun);
	EXPECT_EQ(2, engine.getTimerDelay(6));
}

TEST_F(TimerTest, WalkSpeedsAreTicksPerStep) {
	const int ticks[] = { 11, 9, 6, 5, 3 };
	for (int speed = 0; speed < 5; ++speed) {
		engine.setWalkspeed((uint8)speed);
		EXPECT_EQ(ticks[speed], engine.getTimerDelay(5)) << speed;
	}
	EXPECT_DEATH(engine.setWalkspeed(5), "speed < 5");
}

TEST_F(TimerTest, TheAmbientTimerSetsOneClearFlag) {
	engine.character(0).sceneId = 3;
	engine.setGameFlag(17);
	engine.setGameFlag(18);
	engine.setGameFlag(20);
	engine.timerSetFlags(16);
	EXPECT_EQ(1, engine.queryGameFlag(19));
	// All four set: nothing changes.
	engine.timerSetFlags(16);
	for (int f = 17; f <= 20; ++f)
		EXPECT_EQ(1, engine.queryGameFlag(f));
	EXPECT_EQ(0, engine.queryGameFlag(21));
	// Nothing in room 28.
	engine.resetGameFlag(19);
	engine.character(0).sceneId = 28;
	engine.timerSetFlags(16);
	EXPECT_EQ(0, engine.queryGameFlag(19));
}

TEST_F(TimerTest, TheTextFadeAndTheSpecialFormStepsAreRequests) {
	engine.updateGameTimers();
	EXPECT_FALSE(engine.textFadeRequested());
	engine.setTextFadeTimerCountdown(1);
	EXPECT_EQ(60, engine.getTimerDelay(31));
	rig.system.setMillis(1000 + 60 * 16);
	engine.updateGameTimers();
	EXPECT_TRUE(engine.textFadeRequested());

	EXPECT_EQ(10, engine.statusBit1StepPending());
	engine.setBrandonStatusBits(Kyra::kBrandonSpecialForm1);
	rig.system.setMillis(1000 + 60 * 16 + 9 * 16);
	engine.updateGameTimers();
	EXPECT_EQ(1, engine.statusBit1StepPending());
	EXPECT_EQ(10, engine.statusBit5StepPending());
}

TEST_F(TimerTest, TheHeadTimerStepsTheHeadAndRedrawsBothSpeakers) {
	Kyra::AnimObject *actors = engine.animator()->actors();
	const int kSequence[] = { 4, 5, 4, 5, 4, 5, 0, 1, 4, 5, 4, 4, 6, 4, 8, 1, 9, 4 };
	// Nobody talks: nothing moves.
	engine.setChatState(0xFF, -1);
	actors[0].refreshFlag = 0;
	engine.timerUpdateHeadAnims(15);
	EXPECT_EQ(0, actors[0].refreshFlag);

	engine.setChatState(2, 2);
	for (int round = 0; round < 2; ++round) {
		for (int frame : kSequence) {
			for (int c = 0; c < 5; ++c)
				actors[c].refreshFlag = 0;
			engine.timerUpdateHeadAnims(15);
			EXPECT_EQ(frame, engine.headFrame());
			EXPECT_EQ(1, actors[0].refreshFlag);
			EXPECT_EQ(1, actors[2].refreshFlag);
			EXPECT_EQ(0, actors[1].refreshFlag);
		}
	}
}

TEST(AmuletTimerTest, TheAmuletGlowsWithTheJewelsTheFlagsShow) {
	KyraRig rig;
	Kyra1Game game;
	game.write(rig.game);
	Kyra::KyraEngine &engine = rig.started();
	engine.screen()->setAnimBlockPtr(3750);
	engine.loadItems();
	engine.setupTimers();
	engine.setGameFlag(87);   // jewel 1, drawn last with entry 325
	engine.setGameFlag(0xF1);
	const uint32 t0 = rig.system.getMillis();
	// The glow's waits spend their last milliseconds reading the clock.
	rig.system.setMillisPerClockRead(1);
	engine.timerRedrawAmulet(19);
	rig.system.setMillisPerClockRead(0);
	EXPECT_GE(rig.system.getMillis() - t0, 11u * 3 * 16);
	EXPECT_EQ(-1, engine.timer(19).countdown);
	EXPECT_EQ(0, engine.queryGameFlag(0xF1)) << "the amulet has recovered";
	Kyra::Screen &screen = *engine.screen();
	memset(screen.getPagePtr(10), 0, 64000);
	screen.drawShape(10, engine.shapeTableEntry(325), 0, 0, 0, 0);
	EXPECT_EQ(screen.getPagePixel(10, 5, 5), screen.getPagePixel(0, 231 + 5, 170 + 5));
	// Jewel 2 is not shown: its place keeps the panel.
	EXPECT_EQ(0, screen.getPagePixel(0, 275 + 5, 170 + 5));
	EXPECT_EQ(screen.getPagePixel(10, 5, 5), rig.system.screenPixel(231 + 5, 170 + 5));
}

// The timer operations the world frame, the scripts and the walk call name
// themselves on the "Main" channel at level 9, each one on its own.
TEST_F(TimerTest, TheTimerOperationsTraceTheirNamesOnTheMainChannel) {
	expectEachTracesItsName({
		{ "KyraEngine::updateGameTimers(", [&] { engine.updateGameTimers(); } },
		{ "KyraEngine::clearNextEventTickCount(", [&] { engine.clearNextEventTickCount(); } },
		{ "KyraEngine::setTimerDelay(", [&] { engine.setTimerDelay(20, 7200); } },
		{ "KyraEngine::getTimerDelay(", [&] { engine.getTimerDelay(20); } },
		{ "KyraEngine::setTimerCountdown(", [&] { engine.setTimerCountdown(20, 7200); } },
		{ "KyraEngine::enableTimer(", [&] { engine.enableTimer(20); } },
		{ "KyraEngine::disableTimer(", [&] { engine.disableTimer(20); } },
		{ "KyraEngine::setTextFadeTimerCountdown(", [&] { engine.setTextFadeTimerCountdown(15); } },
		{ "KyraEngine::setWalkspeed(", [&] { engine.setWalkspeed(2); } },
	});
}

// Each glow step waits its three ticks with the room still animated: a
// changed object is drawn and copied to the screen during the glow, not
// left for the next frame.
TEST(AmuletTimerTest, TheRoomGoesOnMovingWhileTheAmuletGlows) {
	KyraRig rig;
	Kyra1Game game;
	game.write(rig.game);
	Kyra::KyraEngine &engine = rig.started();
	engine.screen()->setAnimBlockPtr(3750);
	engine.loadItems();
	engine.setupTimers();
	engine.character(0).x1 = 100;
	engine.character(0).y1 = 100;
	engine.animator()->animAddNPC(0);
	Kyra::AnimObject &player = engine.animator()->actors()[0];
	ASSERT_EQ(1, player.refreshFlag);
	engine.setGameFlag(87);
	rig.system.setMillisPerClockRead(1);
	engine.drawAmulet();
	EXPECT_EQ(0, player.refreshFlag) << "the player's changed rectangle was not copied during the glow";
}

} // End of anonymous namespace
