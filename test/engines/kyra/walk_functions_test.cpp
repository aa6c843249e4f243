// The game functions of the first game that place, walk and scale the
// characters, called from a script.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/animator.h"
#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_rig.h"

#include <string>

namespace {

struct WalkFunctionsTest : public ::testing::Test {
	WalkFunctionsTest() : engine(rig.started()) {
		engine.screen()->setShapePages(5, 3);
		engine.setWalkLimits((uint16)((136 << 8) | 40));
	}
	~WalkFunctionsTest() override { engine.scriptInterpreter()->unload(&module); }
	// Calls the game function with the arguments; its result.
	int call(int function, const std::vector<int> &arguments) {
		return callGameFunction(engine, module, state, function, arguments);
	}
	KyraRig rig;
	Kyra::KyraEngine &engine;
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
};

TEST_F(WalkFunctionsTest, TheScaleTableRunsEvenlyBetweenTwoRows) {
	EXPECT_EQ(1, call(40, { 50, 128, 100, 256 }));
	const uint16 *scale = engine.scaleTable();
	struct Row {
		int row, value;
	};
	for (const Row &r : { Row{ 0, 128 }, Row{ 49, 128 }, Row{ 50, 128 }, Row{ 75, 192 }, Row{ 99, 253 }, Row{ 100, 256 },
	                      Row{ 144, 256 } })
		EXPECT_EQ(r.value, scale[r.row]) << r.row;
	// A first row above the screen: row 0 lies a tenth of the way down.
	call(40, { -10, 100, 90, 200 });
	for (const Row &r : { Row{ 0, 110 }, Row{ 40, 150 }, Row{ 89, 199 }, Row{ 90, 200 } })
		EXPECT_EQ(r.value, scale[r.row]) << r.row;
	call(40, { 50, 128, 100, 256 });
	EXPECT_EQ(256, call(137, { 120 }));
	EXPECT_EQ(77, call(138, { 10, 77 }));
	EXPECT_EQ(77, scale[10]);
	// Rows outside the table are refused.
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, call(137, { 145 }));
	call(138, { -1, 5 });
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("scale table row"));
}

TEST_F(WalkFunctionsTest, CharactersArePlacedOnTheWalkGrid) {
	call(67, { 2, 103, 77 });
	EXPECT_EQ(100, engine.character(2).x1);
	EXPECT_EQ(76, engine.character(2).y1);
	EXPECT_EQ(100, engine.character(2).x2);
	call(67, { 2, -1, 77 });
	EXPECT_EQ(-1, engine.character(2).x1);
	EXPECT_EQ(77, engine.character(2).y1);

	call(73, { 3, 12, 61, 35, 4, 30 });
	const Kyra::Character &ch = engine.character(3);
	EXPECT_EQ(12, ch.sceneId);
	EXPECT_EQ(60, ch.x1);
	EXPECT_EQ(34, ch.y1);
	EXPECT_EQ(4, ch.facing);
	EXPECT_EQ(30, ch.animFrame);
	EXPECT_EQ(12, call(34, { 3 }));
	EXPECT_EQ(60, call(56, { 3 }));
	EXPECT_EQ(34, call(57, { 3 }));
	EXPECT_EQ(4, call(90, { 3 }));
	call(99, { 3, 41 });
	EXPECT_EQ(41, ch.animFrame);
	call(89, { 3, 9 });
	EXPECT_EQ(9, call(112, { 3 }));
	EXPECT_EQ(9, engine.getTimerDelay(Kyra::kTimerPlayerWalk + 3));

	// Characters outside the list touch nothing.
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, call(56, { 11 }));
	call(73, { -1, 1, 2, 3, 4, 5 });
	call(89, { 20, 9 });
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("character 11 out of range"));
}

TEST_F(WalkFunctionsTest, StatusBitsAndTheSpecialEntrance) {
	call(32, { 0x20 });
	EXPECT_EQ(1, call(114, { 0x22 }));
	EXPECT_EQ(0, call(114, { 0x01 }));
	engine.character(0).animFrame = 7;
	call(46, { -1, -1 });
	EXPECT_EQ(88, engine.character(0).animFrame);
}

TEST_F(WalkFunctionsTest, ACharacterWalksToAPointOrNotAtAll) {
	Kyra::Character &ch = engine.character(1);
	ch.sceneId = 9;
	ch.x1 = 100;
	ch.y1 = 80;
	engine.setScaleMode(0);
	// A target inside a closed ring of wall: no way, no move.
	engine.screen()->blockOutRegion(160, 50, 80, 60);
	engine.screen()->fillRect(168, 58, 231, 101, 0, 5);
	EXPECT_EQ(0, call(81, { 1, 200, 80 }));
	EXPECT_EQ(100, ch.x1);
	EXPECT_EQ(80, ch.y1);
	EXPECT_EQ(0, engine.longestPathSteps()) << "no way is no step count";

	EXPECT_EQ(0, call(81, { 1, 140, 70 }));
	EXPECT_EQ(140, ch.x1);
	EXPECT_EQ(70, ch.y1);
	const int longest = engine.longestPathSteps();
	EXPECT_GT(longest, 0);
	// A shorter walk leaves the longest count as it was.
	EXPECT_EQ(0, call(81, { 1, 144, 70 }));
	EXPECT_EQ(144, ch.x1);
	EXPECT_EQ(longest, engine.longestPathSteps());
}

// Between two steps of another character the engine waits in 10 ms steps;
// what is left below that is spent reading the clock, not sleeping (here
// every reading moves the clock by 1 ms).
TEST_F(WalkFunctionsTest, ACharactersStepsWaitInTenMillisecondStepsOnly) {
	Kyra::Character &ch = engine.character(1);
	ch.sceneId = 9;
	engine.setScaleMode(0);
	for (int ticks : { 1, 2, 3, 4, 6, 10 }) {
		ch.x1 = ch.x2 = 100;
		ch.y1 = ch.y2 = 80;
		call(89, { 1, ticks });
		std::vector<uint> sleeps;
		rig.system.setDelayHook([&](uint ms) { sleeps.push_back(ms); });
		rig.system.setMillisPerClockRead(1);
		EXPECT_EQ(0, call(81, { 1, 116, 80 }));
		rig.system.setMillisPerClockRead(0);
		rig.system.setDelayHook(nullptr);
		EXPECT_EQ(116, ch.x1) << ticks;
		for (uint ms : sleeps)
			EXPECT_EQ(10u, ms) << ticks;
	}
}

TEST_F(WalkFunctionsTest, TheMenusWalkSpeedComesBackAfterAScriptsDelay) {
	// Walk speed 2 at the start; the configuration says otherwise only
	// once the menu has stored another one.
	Common::ConfigManager::instance().set("walkspeed", 0, Common::ConfigManager::kTransientDomain);
	call(89, { 0, 20 });
	EXPECT_EQ(20, engine.getTimerDelay(Kyra::kTimerPlayerWalk));
	call(120, {});
	EXPECT_EQ(6, engine.getTimerDelay(Kyra::kTimerPlayerWalk));
}

TEST_F(WalkFunctionsTest, CharactersAreShownWithTheirFacingAndFrame) {
	Kyra::Character &ch = engine.character(2);
	call(76, { 2, 5, 30, 6, 103, 140 });
	EXPECT_EQ(5, ch.sceneId);
	EXPECT_EQ(30, ch.animFrame);
	EXPECT_EQ(6, ch.facing);
	EXPECT_EQ(100, ch.x1);
	EXPECT_EQ(100, ch.x2);
	EXPECT_EQ(140, ch.y1) << "a row below the room view is kept";
	EXPECT_EQ(140, ch.y2);

	// A frame of -1 keeps the frame, a facing of -1 the facing.
	call(58, { 2, 3, -1 });
	EXPECT_EQ(3, ch.facing);
	EXPECT_EQ(30, ch.animFrame);
	call(58, { 2, 4, 41 });
	EXPECT_EQ(4, ch.facing);
	EXPECT_EQ(41, ch.animFrame);
	call(65, { 2, 50, -1, 0 });
	EXPECT_EQ(4, ch.facing);
	EXPECT_EQ(50, ch.animFrame);
	call(65, { 2, 51, 7, 1 });
	EXPECT_EQ(7, ch.facing);
	EXPECT_EQ(51, ch.animFrame);
}

// The player popped into the room stands by the offsets of its standing
// frame, scaled when the script asks or the room scales its characters.
TEST(PopPlayerTest, ThePlayersObjectTakesTheFramesOffsetsAtTheRoomsScale) {
	enum { kFnPopBrandonIntoScene = 48, kFnSetScaleMode = 40, kFnResetScaleMode = 136 };
	KyraRig rig;
	// Every default frame has the offsets -12, -24.
	rig.game.writeFile("KYRA.DAT", Kyra1Game().dat().bytes());
	Kyra::KyraEngine &e = rig.started();
	e.screen()->setShapePages(5, 3);
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	auto call = [&](int number, const std::vector<int> &arguments) { return callGameFunction(e, module, state, number, arguments); };
	struct Case {
		const char *what;
		bool roomScales;
		int scaled;
		int x, y;
	};
	const Case cases[] = {
		{ "unscaled room, unscaled pop", false, 0, 100 - 12, 80 - 24 },
		{ "unscaled room, scaled pop", false, 1, 100 - 6, 80 - 12 },
		{ "scaled room, unscaled pop", true, 0, 100 - 6, 80 - 12 },
		{ "scaled room, scaled pop", true, 1, 100 - 6, 80 - 12 },
	};
	for (const Case &c : cases) {
		// Half size on every row.
		call(kFnSetScaleMode, { 0, 128, 0, 128 });
		if (!c.roomScales)
			call(kFnResetScaleMode, {});
		call(kFnPopBrandonIntoScene, { 103, 81, 3, c.scaled });
		const Kyra::AnimObject &obj = e.animator()->actors()[0];
		EXPECT_EQ(100, e.character(0).x1) << c.what;
		EXPECT_EQ(80, e.character(0).y1) << c.what;
		EXPECT_EQ(7, e.character(0).animFrame) << c.what;
		EXPECT_EQ(3, e.character(0).facing) << c.what;
		EXPECT_EQ(c.x, obj.x1) << c.what;
		EXPECT_EQ(c.y, obj.y1) << c.what;
	}
	e.scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace
