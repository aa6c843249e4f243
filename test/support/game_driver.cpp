/*
 * Plays a game from inside its own waits: while go() runs, the system's delay hook calls
 * afterWait, which mixes sound, tracks idleness and runs at most one script step. Steps usually
 * act by pushing events that the game picks up later. An engine has to come from start, or from
 * create and then init, before play. A late step or an overlong script leads to a quit event; a
 * game that ignores it is stopped by a limit in game time, and one that no longer waits by a
 * watchdog thread in real time.
 */
#include "test/support/game_driver.h"

#include "base/plugins.h"
#include "common/file.h"
#include "common/fs.h"
#include "engines/engine.h"
#include "sound/mixer.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Game time a game may go on after it was asked to quit for a hang.
const uint32 kQuitGraceMillis = 60000;

// Messages count steps from 1: index 0 of 3 gives "step 1 of 3", while index 3 means that only the
// game's end is awaited.
std::string stepName(size_t step, size_t steps) {
	if (step >= steps)
		return "the end of the game after the last of " + std::to_string(steps) + " steps";
	return "step " + std::to_string(step + 1) + " of " + std::to_string(steps);
}

// Ends the process when a run takes longer than its limit in real time.
class Watchdog {
public:
	Watchdog(int seconds, std::function<std::string()> waitingFor)
		: _thread([this, seconds, waitingFor] {
			  std::unique_lock<std::mutex> lock(_mutex);
			  // The predicate covers a run that finished before this wait began, and ignores
			  // spurious wakeups; the result is false only if the time ran out with the flag
			  // unset.
			  if (!_done.wait_for(lock, std::chrono::seconds(seconds), [this] { return _finished; })) {
				  fprintf(stderr, "the game ran %d s without ending, waiting for %s\n", seconds, waitingFor().c_str());
				  // _exit runs no destructors or atexit handlers, which could hang or clash with
				  // the game's thread still inside go().
				  _exit(2);
			  }
		  }) {}
	~Watchdog() {
		{
			// Setting the flag under the mutex keeps it from falling between the thread's check
			// and its sleep, where the notification would be lost and join would last until the
			// limit.
			std::lock_guard<std::mutex> lock(_mutex);
			_finished = true;
		}
		_done.notify_all();
		_thread.join();
	}

private:
	std::mutex _mutex;
	std::condition_variable _done;
	bool _finished = false;
	// Declared last because members are initialised in this order and the thread uses the others
	// at once.
	std::thread _thread;
};

// Registering an engine builds its record with its list of games: made once
// per engine and kept, as the program registers each engine once, so that
// a harness starting a game for every input does not build it each time.
const StaticPlugin &registered(GameDriver::RegisterPlugin registerPlugin) {
	static std::map<GameDriver::RegisterPlugin, std::unique_ptr<StaticPlugin>> plugins;
	std::unique_ptr<StaticPlugin> &plugin = plugins[registerPlugin];
	if (!plugin)
		plugin.reset(new StaticPlugin(registerPlugin()));
	return *plugin;
}

} // namespace

GameDriver::GameDriver(TestSystem &system) : _system(system) {
	_system.setDelayHook([this](uint msecs) { afterWait(msecs); });
	_system.setQuitHook([this] {
		if (_quitAction)
			_quitAction();
	});
	_lastStep = _idleSince = _system.getMillis();
}

GameDriver::~GameDriver() {
	// The hooks capture this and must not outlive the driver. Clearing them first also keeps waits
	// during the engine's destruction out of afterWait.
	_system.setDelayHook(nullptr);
	_system.setQuitHook(nullptr);
	endEngine();
}

void GameDriver::registerEngine(RegisterPlugin registerPlugin) {
	registered(registerPlugin);
}

GameList GameDriver::detect(RegisterPlugin registerPlugin, const std::string &gameDirectory) {
	const StaticPlugin &plugin = registered(registerPlugin);
	FilesystemNodeList files;
	FilesystemNode(Common::String(gameDirectory.c_str())).listDir(files, FilesystemNode::kListAll);
	return plugin.detectGames(files);
}

Engine *GameDriver::start(RegisterPlugin registerPlugin, const std::string &gameDirectory) {
	if (!create(registerPlugin, gameDirectory) || !init())
		return nullptr;
	return _engine.get();
}

Engine *GameDriver::create(RegisterPlugin registerPlugin, const std::string &gameDirectory) {
	// This also drops the idle check, the quit action and the every-wait callback, so they have to
	// be set after create.
	endEngine();
	_lastError.clear();
	Common::File::addDefaultDirectory(Common::String(gameDirectory.c_str()));
	const StaticPlugin &plugin = registered(registerPlugin);
	Engine *engine = nullptr;
	const PluginError err = plugin.createInstance(&_system, &engine);
	// Owned before the check, so that an engine returned along with an error is still freed.
	_engine.reset(engine);
	if (err != kPluginNoError || !engine) {
		_lastError = "the plugin made no engine (error " + std::to_string((int)err) + ")";
		_engine.reset();
		return nullptr;
	}
	return engine;
}

bool GameDriver::init() {
	if (!_engine) {
		_lastError = "no engine to initialise";
		return false;
	}
	const int result = _engine->init();
	if (result != 0) {
		_lastError = "init answered " + std::to_string(result);
		// The pointer that create returned is dead from here on.
		_engine.reset();
		return false;
	}
	return true;
}

void GameDriver::endEngine() {
	_engine.reset();
	_quitAction = nullptr;
	_idle = nullptr;
	_everyWait = nullptr;
}

void GameDriver::setIdleCheck(std::function<bool()> idle, uint32 idleMillis) {
	_idle = std::move(idle);
	_idleMillis = idleMillis;
}

GameDriver::Result GameDriver::play(std::vector<Step> steps, uint32 limitMillis) {
	Result result;
	if (!_engine) {
		result.failure = "no engine to play";
		return result;
	}
	_steps = std::move(steps);
	_next = 0;
	// The clocks start afresh, so time spent in init does not count towards the first step.
	_lastStep = _idleSince = _system.getMillis();
	_lastStepFrame = _system.updateScreenCount();
	_runLimitAt = _lastStep + limitMillis;
	_hitLimit = false;
	_failure.clear();
	_playing = true;
	{
		// The block ends the watchdog as soon as go() returns.
		Watchdog watchdog(_wallLimitSeconds, [this] { return stepName(_next, _steps.size()); });
		result.goResult = _engine->go();
	}
	_playing = false;
	result.scriptDone = scriptDone();
	const size_t stoppedAt = _next, total = _steps.size();
	_steps.clear();
	_next = 0;
	result.hitLimit = _hitLimit;
	result.failure = _failure;
	// A reason recorded by giveUp wins; this one is for a game that ended early by itself.
	if (!result.scriptDone && result.failure.empty())
		result.failure = "the game ended before " + stepName(stoppedAt, total);
	return result;
}

GameDriver::Step GameDriver::when(std::function<bool()> ready, std::function<void()> act) const {
	Step s;
	s.ready = std::move(ready);
	s.act = std::move(act);
	return s;
}

GameDriver::Step GameDriver::whenIdle(std::function<void()> act, uint32 gap) {
	return when(
		[this, gap] {
			const uint32 now = _system.getMillis();
			// Both spans must have passed. With gap 500 and _idleMillis 200, a step at 1000 and
			// the last busy wait at 1400 make this due at 1600.
			return now - _lastStep >= gap && now - _idleSince >= _idleMillis;
		},
		std::move(act));
}

GameDriver::Step GameDriver::after(uint32 ms, std::function<void()> act) {
	return when([this, ms] { return _system.getMillis() - _lastStep >= ms; }, std::move(act));
}

GameDriver::Step GameDriver::afterFrames(int frames, std::function<void()> act) {
	return when([this, frames] { return _system.updateScreenCount() - _lastStepFrame >= frames; }, std::move(act));
}

GameDriver::Step GameDriver::quitWhenIdle() {
	return whenIdle([this] { quit(); });
}

void GameDriver::moveMouse(int x, int y) {
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, x, y));
}

void GameDriver::click(int x, int y, bool right) {
	moveMouse(x, y);
	_system.pushEvent(TestSystem::mouseEvent(right ? Common::kEventRightButtonDown : Common::kEventLeftButtonDown, x, y));
	_system.pushEvent(TestSystem::mouseEvent(right ? Common::kEventRightButtonUp : Common::kEventLeftButtonUp, x, y));
}

void GameDriver::key(int keycode, uint16 ascii, byte flags) {
	_system.pushEvent(TestSystem::keyDown(keycode, ascii, flags));
	_system.pushEvent(TestSystem::keyUp(keycode, ascii, flags));
}

void GameDriver::type(const std::string &text) {
	// Through uint8 first, since a signed char above 127 would give a negative key code.
	for (char c : text)
		key((uint8)c, (uint8)c);
}

void GameDriver::quit() {
	_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
}

void GameDriver::afterWait(uint msecs) {
	mix(msecs);
	if (_everyWait)
		_everyWait();
	const uint32 now = _system.getMillis();
	// Without an idle check each wait restarts the idle time, so none builds up for whenIdle.
	if (!_idle || !_idle())
		_idleSince = now;
	if (_next < _steps.size()) {
		Step &s = _steps[_next];
		// Readiness is asked before the limit, so a step that becomes ready late but on this very
		// wait still runs.
		if (s.ready()) {
			// The script moves on before act runs: if act itself waits, afterWait is entered again
			// and must not find the same step.
			_lastStep = now;
			_lastStepFrame = _system.updateScreenCount();
			++_next;
			s.act();
		} else if (s.limitMillis && now - _lastStep > s.limitMillis) {
			giveUp(stepName(_next, _steps.size()) + " did not come within " + std::to_string(s.limitMillis) +
			       " ms of game time");
		}
	}
	// Waits outside go(), such as those in init, have no run limit.
	if (!_playing)
		return;
	if (now > _runLimitAt)
		giveUp("the script did not end within its time, waiting for " + stepName(_next, _steps.size()));
	if (_hitLimit && now > _hitLimitAt + kQuitGraceMillis) {
		fprintf(stderr, "the game did not end after the quit: %s\n", _failure.c_str());
		_exit(2);
	}
}

void GameDriver::giveUp(const std::string &why) {
	// afterWait comes here again on each wait past the limit. Without this return, _hitLimitAt
	// would keep moving, the grace time would never run out and quit events would pile up.
	if (_hitLimit)
		return;
	_hitLimit = true;
	_hitLimitAt = _system.getMillis();
	_failure = why;
	quit();
}

void GameDriver::mix(uint msecs) {
	Audio::Mixer *mixer = _system.getMixer();
	if (!mixer || !msecs)
		return;
	// Rounded down: 22050 Hz and 10 ms give 220 frames, which are 440 samples or 880 bytes in
	// 16-bit stereo.
	const uint frames = (uint)_system.getOutputSampleRate() * msecs / 1000;
	_mixBuffer.resize(frames * 2);
	Audio::Mixer::mixCallback(mixer, (byte *)_mixBuffer.data(), (int)(frames * 4));
	for (int16 v : _mixBuffer)
		_peak = std::max(_peak, std::abs((int)v));
}
