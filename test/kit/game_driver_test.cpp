// The game driver over a tiny engine of the test's own: its main loop waits
// 10 ms a frame, a click plays a tone, a right click keeps it busy for 20 s
// of game time (no frames, the idle check fails) and the window's quit ends
// the loop through the system's quit.

#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/engine.h"
#include "sound/mixer.h"
#include "test/support/audio_test_stream.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

namespace {

// The tests read and set the public fields directly. go() reads quit but never sets it, so the
// loop ends only once the action given to setQuitAction has.
class ToneEngine : public Engine {
public:
	explicit ToneEngine(OSystem *system) : Engine(system), _system(system) {}
	int init() override { return 0; }
	int go() override {
		while (!quit) {
			Common::Event event;
			while (_system->pollEvent(event)) {
				if (event.type == Common::kEventLeftButtonDown) {
					clicks.push_back(_system->getMillis());
					_system->getMixer()->playInputStream(Audio::SFX, nullptr, tone(), -1, 255);
				} else if (event.type == Common::kEventRightButtonDown) {
					// Assigned, not added: another right click starts the 20 s anew. Each pass
					// takes off 10, so it lasts 2000 passes.
					busyFor = 20000;
				} else if (event.type == Common::kEventKeyDown) {
					keys += (char)event.kbd.ascii;
				} else if (event.type == Common::kEventQuit) {
					_system->quit();
				}
			}
			if (busyFor > 0) {
				// Busy, but time passes: no wait lets the player in.
				_system->delayMillis(10);
				busyFor -= 10;
				// Skips updateScreen and the frame count, so both stand still while busy; events
				// are still polled on the next pass.
				continue;
			}
			_system->updateScreen();
			_system->delayMillis(10);
			++frames;
		}
		return 0;
	}
	bool idle() const { return busyFor <= 0; }

	bool quit = false;
	int frames = 0;
	int busyFor = 0;
	std::vector<uint32> clicks;
	std::string keys;

private:
	// 100 ms of a square wave of amplitude 8000.
	static Audio::AudioStream *tone() {
		// 2205 samples at 22050 Hz are 100 ms. The sign flips every 20 samples: 0 to 19 are -8000,
		// 20 to 39 are 8000, a period of 40 samples or about 551 Hz.
		std::vector<int16> samples(2205);
		for (size_t i = 0; i < samples.size(); ++i)
			samples[i] = (i / 20) % 2 ? 8000 : -8000;
		return new TestAudioStream(samples, 22050);
	}

	OSystem *_system;
};

GameList detectTone(const FilesystemNodeList &files) {
	GameList games;
	for (FilesystemNodeList::const_iterator f = files.begin(); f != files.end(); ++f)
		if (f->name() == "TONE.DAT")
			games.push_back(GameDescriptor("tone", "Tone"));
	return games;
}

// SetUp and the death test cast the driver's Engine pointer to ToneEngine unchecked, which holds
// only while this makes no other type.
PluginError createTone(OSystem *system, Engine **engine) {
	*engine = new ToneEngine(system);
	return kPluginNoError;
}

EnginePluginRecord *registerTone() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "Tone";
	record->_copyright = "";
	record->_qf = nullptr;
	record->_ef = createTone;
	record->_df = detectTone;
	return record;
}

class GameDriverTest : public ::testing::Test {
protected:
	void SetUp() override {
		_system.setMixer(&_mixer);
		_mixer.setReady(true);
		_game.writeFile("TONE.DAT", "tone");
		resetEngineEnvironment();
		_engine = static_cast<ToneEngine *>(_driver.start(registerTone, _game.path()));
		ASSERT_NE(nullptr, _engine) << _driver.lastError();
		// The lambdas capture this copy, not the fixture, so each stays bound to its own engine
		// when SetUp runs again and changes _engine.
		ToneEngine *engine = _engine;
		_driver.setQuitAction([engine] { engine->quit = true; });
		_driver.setIdleCheck([engine] { return engine->idle(); }, 100);
	}
	// _mixer is declared after _system and so destroyed before it; detaching it here keeps the
	// system from pointing at a dead mixer.
	void TearDown() override { _system.setMixer(nullptr); }

	TempDir _game{ "tone" };
	TestSystem _system;
	Audio::Mixer _mixer;
	GameDriver _driver{ _system };
	ToneEngine *_engine = nullptr;
};

TEST_F(GameDriverTest, DetectsThroughThePlugin) {
	GameList games = GameDriver::detect(registerTone, _game.path());
	ASSERT_EQ(1u, games.size());
	EXPECT_STREQ("tone", games[0].gameid().c_str());
	TempDir empty("tone-empty");
	EXPECT_TRUE(GameDriver::detect(registerTone, empty.path()).empty());
}

TEST_F(GameDriverTest, StepsRunInOrderAndQuitEndsTheMainLoop) {
	const uint32 start = _system.getMillis();
	int framesAtClick = 0, framesAtKey = 0;
	GameDriver::Result r = _driver.play({
		_driver.after(200, [&] {
			// Counted inside the steps, since the loop goes on drawing until the idle quit.
			framesAtClick = _system.updateScreenCount();
			_driver.click(1, 2);
		}),
		_driver.afterFrames(5, [&] {
			framesAtKey = _system.updateScreenCount();
			_driver.type("ab");
		}),
		_driver.quitWhenIdle(),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(_engine->quit);
	EXPECT_EQ(1, _system.quitCount());
	ASSERT_EQ(1u, _engine->clicks.size());
	EXPECT_GE(_engine->clicks[0] - start, 200u);
	EXPECT_LT(_engine->clicks[0] - start, 230u);
	EXPECT_EQ("ab", _engine->keys);
	EXPECT_EQ(5, framesAtKey - framesAtClick);
}

TEST_F(GameDriverTest, ThePeakTellsWhetherSoundWasHeard) {
	// The checks reject -1, so a step that never ran fails them. The second reading comes 150 ms
	// after the click, past the 100 ms tone, so the tone cannot raise the peak again after the
	// reset.
	int before = -1, during = -1;
	GameDriver::Result r = _driver.play({
		_driver.after(100, [&] { before = _driver.peak(); _driver.click(0, 0); }),
		_driver.after(150, [&] { during = _driver.peak(); _driver.resetPeak(); }),
		_driver.after(100, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, before);
	EXPECT_GT(during, 4000);
	// The tone lasted 100 ms; after it nothing sounds.
	EXPECT_EQ(0, _driver.peak());
}

TEST_F(GameDriverTest, IdleStepsWaitForTheIdleCheck) {
	// The engine starts idle, so the script first waits for it to be busy; otherwise the wait for
	// idle could pass at once, before the 20 s began.
	uint32 busyEnded = 0, acted = 0;
	GameDriver::Result r = _driver.play({
		_driver.after(10, [&] { _driver.click(5, 5, true); }),
		_driver.when([&] { return !_engine->idle(); }, [] {}),
		_driver.when([&] { return _engine->idle(); }, [&] { busyEnded = _system.getMillis(); }),
		_driver.whenIdle([&] { acted = _system.getMillis(); }, 0),
		_driver.quitWhenIdle(),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	ASSERT_NE(0u, busyEnded);
	// Idle for its 100 ms after the busy stretch, not before.
	EXPECT_GE(acted - busyEnded, 90u);
	// The subtraction is unsigned: with acted still 0 and busyEnded at 20000 it wraps to
	// 4294947296, which passes the lower bound but fails here.
	EXPECT_LT(acted - busyEnded, 130u);
}

TEST_F(GameDriverTest, AStepThatDoesNotComeFailsClearlyAndTheGameQuits) {
	struct Case {
		const char *name;
		// A stepLimit of 0 gives the step no limit of its own, so the second case runs into
		// runLimit.
		uint32 stepLimit, runLimit;
		const char *failure;
	} const cases[] = {
		{ "the step's own limit", 500, 120000, "step 2 of 3 did not come within 500 ms of game time" },
		{ "the run's limit", 0, 2000, "the script did not end within its time, waiting for step 2 of 3" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A finished run leaves quit set, so each case needs a new engine, even the first, for
		// which the fixture has already run SetUp.
		SetUp();
		const uint32 start = _system.getMillis();
		GameDriver::Result r = _driver.play({
			_driver.after(10, [] {}),
			_driver.when([] { return false; }, [] {}).within(c.stepLimit),
			_driver.quitWhenIdle(),
		}, c.runLimit);
		EXPECT_FALSE(r.ok());
		EXPECT_TRUE(r.hitLimit);
		EXPECT_FALSE(r.scriptDone);
		EXPECT_EQ(c.failure, r.failure);
		EXPECT_TRUE(_engine->quit);
		EXPECT_LT(_system.getMillis() - start, std::max(c.stepLimit, c.runLimit) + 1000);
	}
}

TEST_F(GameDriverTest, AGameThatEndsEarlySaysWhichStepWasLeft) {
	GameDriver::Result r = _driver.play({
		_driver.after(10, [&] { _driver.quit(); }),
		_driver.after(1000, [] {}),
	});
	EXPECT_FALSE(r.ok());
	// Tells an early end from a timeout: the quit at 10 ms comes while step 2 still waits for its
	// 1000 ms.
	EXPECT_FALSE(r.hitLimit);
	EXPECT_EQ("the game ended before step 2 of 2", r.failure);
}

// EXPECT_EXIT runs the block in a child process, so its exit does not end the tests; both the exit
// code and the text on stderr must match. A busyFor of 1 << 30 ms is about 12 days of game time,
// so the engine never turns idle within the run.
TEST(GameDriverDeathTest, AGameThatStopsWaitingEndsTheProcess) {
	EXPECT_EXIT({
		TestSystem system;
		GameDriver driver(system);
		TempDir game("tone");
		driver.start(registerTone, game.path());
		ToneEngine *engine = static_cast<ToneEngine *>(driver.engine());
		// Quitting does not end this game: a minute later the driver gives up.
		driver.setQuitAction([] {});
		engine->busyFor = 1 << 30;
		driver.play({ driver.after(10, [] {}), driver.when([] { return false; }, [] {}) }, 1000);
	}, ::testing::ExitedWithCode(2), "the game did not end after the quit: the script did not end within its time");
}

} // namespace
