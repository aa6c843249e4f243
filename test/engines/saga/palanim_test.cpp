/*
 * Drives the palette animation player of an engine started on written fixture files and reads the
 * outcome from the current palette. The tests that call startGame get a grey ramp, load cycles as
 * resource bytes, and then step them through cycleStart and the event queue or directly with
 * cycleStep. The ramp must go in before the first step, or it would wipe the cycle's colours. The
 * last test leaves loading, starting and freeing to a scene.
 */
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/palanim.h"

#include "engines/saga/scene.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/palanim_writer.h"
#include "test/engines/saga/scene_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/recording_midi_driver.h"

#include <array>

using namespace SagaFixture;

namespace {

typedef std::array<byte, 3> Rgb;

const Rgb kRed = { 255, 0, 0 }, kGreen = { 0, 255, 0 }, kBlue = { 0, 0, 255 }, kWhite = { 255, 255, 255 };

class SagaPalAnimTest : public SagaEngineTest {
protected:
	void startGame(int row = 0) {
		engine = startRow(row);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		// A grey ramp to cycle over.
		Saga::PalEntry ramp[Saga::kPaletteColors];
		// Entry i becomes (i, i, i), so neighbours differ and comparing with grey(i) tells whether
		// a cycle has written the entry.
		for (int i = 0; i < Saga::kPaletteColors; ++i)
			ramp[i].red = ramp[i].green = ramp[i].blue = (byte)i;
		engine->_gfx->setPalette(ramp, true);
	}
	Rgb color(int index) const {
		const byte *p = engine->_gfx->getCurrentPalette() + index * 4;
		return { p[0], p[1], p[2] };
	}
	Rgb grey(int index) const { return { (byte)index, (byte)index, (byte)index }; }
	int load(const std::vector<PalAnimCycle> &cycles) {
		const Bytes res = palAnimBytes(cycles, engine->isBigEndian());
		return engine->_palanim->loadPalAnim(res.data(), res.size());
	}
	void run(long ms) { engine->_events->process(ms); }

	Saga::SagaEngine *engine = nullptr;
};

TEST_F(SagaPalAnimTest, ACycleRotatesItsColoursThroughItsListedEntriesEvery100Ms) {
	startGame();
	PalAnimCycle c;
	c.indices = { 40, 41, 42, 43 };
	c.colors = { kRed, kGreen, kBlue, kWhite };
	ASSERT_EQ(0, load({ c }));
	ASSERT_EQ(0, engine->_palanim->cycleStart());

	run(99);
	EXPECT_EQ(grey(40), color(40)) << "the first step comes after 100 ms";
	const std::vector<std::vector<Rgb>> steps = {
		{ kRed, kGreen, kBlue, kWhite }, { kGreen, kBlue, kWhite, kRed }, { kBlue, kWhite, kRed, kGreen },
		{ kWhite, kRed, kGreen, kBlue }, { kRed, kGreen, kBlue, kWhite },
	};
	run(1);
	// At step s entry 40 + i shows colour (s + i) % 4: in step 1 entry 43 takes colour 0, red. The
	// fifth row equals the first, which covers the wrap after four steps.
	for (size_t s = 0; s < steps.size(); ++s) {
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(steps[s][i], color(40 + i)) << "step " << s << " entry " << 40 + i;
		run(100);
	}
	for (int i = 0; i < 4; ++i)
		EXPECT_EQ(grey(i), color(i)) << "the cycle's colours go to its own entries, not to the first ones";
	EXPECT_EQ(grey(44), color(44));
}

TEST_F(SagaPalAnimTest, TheLaterCycleWinsASharedEntryAndLateStepsKeepTheCadence) {
	startGame();
	PalAnimCycle first, second;
	first.indices = { 10, 11 };
	first.colors = { kRed, kGreen };
	second.indices = { 11 };
	// Three colours for one entry: the two lists need not be equally long. On the first step the
	// first cycle's green for entry 11 must give way to this blue.
	second.colors = { kBlue, kWhite, kWhite };
	ASSERT_EQ(0, load({ first, second }));
	engine->_palanim->cycleStart();
	run(130);  // the step runs 30 ms late
	EXPECT_EQ(kRed, color(10));
	EXPECT_EQ(kBlue, color(11));
	// 130 + 69 = 199 ms, one short of the second due time of 200. Counted from the late step it
	// would be 230.
	run(69);
	EXPECT_EQ(kRed, color(10)) << "the next step is due 100 ms after the last was due";
	run(1);
	EXPECT_EQ(kGreen, color(10));
	EXPECT_EQ(kWhite, color(11));

	EXPECT_EQ(0, engine->_palanim->freePalAnim());
	// Freeing leaves the queued step in place, so this count includes it. When it runs it finds
	// nothing loaded and is not replaced.
	const int queued = engine->_events->size();
	run(100);
	EXPECT_EQ(queued - 1, engine->_events->size()) << "a step after the scene's end queues no next one";
	EXPECT_EQ(-1, engine->_palanim->cycleStep(0));
	EXPECT_EQ(-1, engine->_palanim->freePalAnim());
}

TEST_F(SagaPalAnimTest, BadResourcesLoadNothingAndEmptyCyclesStayStill) {
	startGame();
	PalAnimCycle noColours;
	noColours.indices = { 20, 21 };
	PalAnimCycle good;
	good.indices = { 22 };
	good.colors = { kRed };
	// Ten bytes: three 16-bit counts, one index and three colour bytes. The case that drops the
	// last byte therefore loses only the blue of its single colour.
	const Bytes whole = palAnimBytes({ good }, false);
	struct Case {
		const char *name;
		Bytes resource;
		int result;
		const char *warning;
	} cases[] = {
		{ "no data", {}, -1, "" },
		{ "a lone byte", { 1 }, -1, "too short" },
		{ "more entries than bytes", { 0xFF, 0xFF, 0, 0, 0, 0 }, -1, "do not fit" },
		{ "colours cut short", Bytes(whole.begin(), whole.end() - 1), -1, "cut short" },
		{ "a cycle without colours", palAnimBytes({ noColours, good }, false), 0, "has no colours" },
	};
	// The case that loads must stay last, because the step after the loop runs on what it leaves
	// behind. The 99 matches no expected answer, so a result that was never set shows up.
	for (const Case &c : cases) {
		int result = 99;
		expectWarning([&] { result = engine->_palanim->loadPalAnim(c.resource.data(), c.resource.size()); }, c.warning);
		EXPECT_EQ(c.result, result) << c.name;
		EXPECT_EQ(c.result == 0, engine->_palanim->isLoaded()) << c.name;
	}
	engine->_palanim->cycleStep(0);
	EXPECT_EQ(grey(20), color(20));
	EXPECT_EQ(kRed, color(22));
}

TEST_F(SagaPalAnimTest, TheSecondGameCyclesNothing) {
	startGame(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	PalAnimCycle c;
	c.indices = { 1 };
	c.colors = { kRed };
	EXPECT_EQ(0, load({ c }));
	// Loading succeeds for this game too; it is the start that declines, and it must leave no
	// event behind.
	const int queued = engine->_events->size();
	EXPECT_EQ(-1, engine->_palanim->cycleStart());
	EXPECT_EQ(queued, engine->_events->size());
}

TEST_F(SagaPalAnimTest, AScenesCyclingStartsWithTheSceneAndEndsWithIt) {
	// Scene 1: a background and a palette animation (the first game's type 23).
	enum : size_t { kDescriptor = kFirstFreeResource, kList, kBackground, kCycles };
	GameSpec game;
	game.resources[sceneTableResource(0)] = sceneTableBytes({ 0, (uint16)kDescriptor }, false);
	SceneDescriptorSpec descriptor;
	descriptor.resourceList = (int16)kList;
	game.resources[kDescriptor] = sceneDescriptorBytes(descriptor, false);
	game.resources[kList] = sceneResourceListBytes({ { (uint16)kBackground, 2 }, { (uint16)kCycles, 23 } }, false);
	Bytes palette(768);
	for (int i = 0; i < 256; ++i)
		palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = (byte)i;
	game.resources[kBackground] = imageBytes(320, 137, palette, Bytes(320 * 137, 1), false);
	PalAnimCycle c;
	c.indices = { 90, 91 };
	c.colors = { kRed, kBlue };
	game.resources[kCycles] = palAnimBytes({ c }, false);
	game.module = idleModuleSpec();
	writeRelease(0, gameFiles(game));
	engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	engine->_scene->changeScene(1, 0, Saga::kTransitionNoFade);
	ASSERT_TRUE(engine->_palanim->isLoaded());
	run(0);
	EXPECT_EQ(grey(90), color(90)) << "the background's own palette first";
	run(100);
	EXPECT_EQ(kRed, color(90));
	EXPECT_EQ(kBlue, color(91));
	run(100);
	EXPECT_EQ(kBlue, color(90));
	EXPECT_EQ(kRed, color(91));

	engine->_scene->endScene();
	EXPECT_FALSE(engine->_palanim->isLoaded());
	// The two colours swap at each step, so the three steps that fit in 300 ms would leave entry
	// 90 red. An even number of steps would look like none.
	run(300);
	EXPECT_EQ(kBlue, color(90)) << "no step runs after the scene";
}

} // End of anonymous namespace
