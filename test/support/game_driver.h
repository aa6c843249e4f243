#ifndef TEST_SUPPORT_GAME_DRIVER_H
#define TEST_SUPPORT_GAME_DRIVER_H

// Plays a whole game on a TestSystem the way a player would: the engine
// comes from its plugin over a game directory, then a script of steps
// clicks and types while the engine's main loop runs.
//
//   TempGameDir dir("mygame");                  // the game's files
//   resetEngineEnvironment(dir.path());
//   GameDriver game(sys);                       // sys: the test's TestSystem
//   ASSERT_EQ(1u, GameDriver::detect(My::registerPlugin, dir.path()).size());
//   My::MyEngine *e = static_cast<My::MyEngine *>(game.start(My::registerPlugin, dir.path()));
//   game.setQuitAction([e] { e->quitGame(); });  // how the main loop ends
//   game.setIdleCheck([e] { return e->waitsForThePlayer(); });
//   GameDriver::Result r = game.play({
//       game.whenIdle([&] { game.click(10, 170); }),
//       game.after(300, [&] { game.key(Common::KEYCODE_F5); }),
//       game.quitWhenIdle(),
//   });
//   EXPECT_TRUE(r.ok()) << r.failure;
//
// How it runs:
// - start does what the program does for a game: the game directory joins
//   the file search path, the plugin's factory makes the engine and init
//   runs; play runs go. The driver owns the engine (endEngine deletes it).
// - Everything happens inside the engine's waits: after each delayMillis
//   the driver mixes the sound of that wait (the backend's audio thread, at
//   the system's output rate, stereo) and keeps its loudest sample (peak),
//   calls the every-wait function, then runs the next step once it is
//   ready. One step runs per wait, in order.
// - whenIdle steps wait until the idle check has held for idleMillis of
//   game time without a break and gap ms have passed since the step before
//   (the frames a click takes to be noticed).
// - Hang limits, in game time: the run (play's limit) and each step (its
//   own, see within) must come in time; when one does not, the result
//   says which step was waiting and the game is asked to quit. A game that
//   still runs a minute later, or a run that takes longer than the wall
//   limit in real time (an engine that stops waiting at all), ends the
//   process with exit code 2 and that message, instead of hanging.
// - The system's quit runs the quit action, as the backend's quit ends the
//   program; quit() here queues the quit event the player's window sends.

#include "common/events.h"
#include "common/game.h"
#include "common/types.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class Engine;
class TestSystem;
struct EnginePluginRecord;

class GameDriver {
public:
	typedef EnginePluginRecord *(*RegisterPlugin)();

	struct Step {
		std::function<bool()> ready;
		std::function<void()> act;
		// Game time the step may wait for, from the step before; 0: only the
		// run's limit applies.
		uint32 limitMillis = 0;

		Step within(uint32 ms) const {
			Step s = *this;
			s.limitMillis = ms;
			return s;
		}
	};

	struct Result {
		int goResult = 0;
		bool scriptDone = false;
		// A step or the whole run did not come in time.
		bool hitLimit = false;
		// What did not come in time, for the test's message.
		std::string failure;

		bool ok() const { return goResult == 0 && scriptDone && !hitLimit; }
	};

	enum { kDefaultIdleMillis = 600, kDefaultGapMillis = 400 };

	explicit GameDriver(TestSystem &system);
	~GameDriver();

	GameDriver(const GameDriver &) = delete;
	GameDriver &operator=(const GameDriver &) = delete;

	TestSystem &system() { return _system; }

	// Registers the engine now: its record is made once and kept for the
	// process (start and detect use it), so that children forked after this
	// find it made.
	static void registerEngine(RegisterPlugin registerPlugin);

	// The games the plugin detects in the directory.
	static GameList detect(RegisterPlugin registerPlugin, const std::string &gameDirectory);

	// A new engine from the plugin over the directory, initialised; null
	// (and the reason in lastError) when the factory or init failed.
	Engine *start(RegisterPlugin registerPlugin, const std::string &gameDirectory);
	// The two halves of start, for a test that changes the game directory
	// between them (a file lost after the target was added): create makes
	// the engine (null and the reason when the factory refused), init runs
	// its init (false, the reason and the engine ended when it failed).
	Engine *create(RegisterPlugin registerPlugin, const std::string &gameDirectory);
	bool init();
	Engine *engine() const { return _engine.get(); }
	const std::string &lastError() const { return _lastError; }
	void endEngine();

	void setQuitAction(std::function<void()> action) { _quitAction = std::move(action); }
	void setIdleCheck(std::function<bool()> idle, uint32 idleMillis = kDefaultIdleMillis);
	// Called after every wait, with that wait's sound mixed.
	void setEveryWait(std::function<void()> f) { _everyWait = std::move(f); }
	// Real seconds a play may take before the process gives up.
	void setWallLimitSeconds(int seconds) { _wallLimitSeconds = seconds; }

	// Runs the engine's go over the steps; limitMillis of game time for all.
	Result play(std::vector<Step> steps, uint32 limitMillis = 120000);

	// Steps.
	Step when(std::function<bool()> ready, std::function<void()> act) const;
	Step whenIdle(std::function<void()> act, uint32 gap = kDefaultGapMillis);
	Step after(uint32 ms, std::function<void()> act);
	Step afterFrames(int frames, std::function<void()> act);
	Step quitWhenIdle();

	// Input, queued on the system.
	void moveMouse(int x, int y);
	void click(int x, int y, bool right = false);
	void key(int keycode, uint16 ascii = 0, byte flags = 0);
	// A key for each character.
	void type(const std::string &text);
	// The window's quit event.
	void quit();

	// The loudest sample mixed since the last reset.
	int peak() const { return _peak; }
	void resetPeak() { _peak = 0; }

	bool scriptDone() const { return _next >= _steps.size(); }
	uint32 lastStepTime() const { return _lastStep; }

private:
	void afterWait(uint msecs);
	void mix(uint msecs);
	void giveUp(const std::string &why);

	TestSystem &_system;
	std::unique_ptr<Engine> _engine;
	std::string _lastError;
	std::function<void()> _quitAction;
	std::function<bool()> _idle;
	uint32 _idleMillis = kDefaultIdleMillis;
	std::function<void()> _everyWait;
	int _wallLimitSeconds = 600;

	std::vector<Step> _steps;
	size_t _next = 0;
	bool _playing = false;
	uint32 _lastStep = 0;
	int _lastStepFrame = 0;
	uint32 _idleSince = 0;
	uint32 _runLimitAt = 0;
	bool _hitLimit = false;
	uint32 _hitLimitAt = 0;
	std::string _failure;
	int _peak = 0;
	std::vector<int16> _mixBuffer;
};

#endif
