#ifndef TEST_ENGINES_AGI_AGI_RIG_H
#define TEST_ENGINES_AGI_AGI_RIG_H

// Runs a fixture game through the engine's plugin on the headless system:
// the game is written into a temporary directory, configured as a target,
// detected through a detection row carrying the fixture's checksum, then
// created, initialised and played with scripted events.
//
//   AgiFixture::GameRig rig;
//   rig.write(game);                      // AgiFixture::GameSpec
//   Agi::AgiEngine *vm = rig.create();    // plugin, then init()
//   rig.at(500, [&] { rig.key(13); });    // at 500 ms of game time
//   int result = rig.play();              // go(); quits after the limit

#include "test/engines/agi/agi_writers.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Audio {
class Mixer;
}

namespace Agi {
class AgiEngine;
class GraphicsManager;
struct AgiGameDescription;
}

class DefaultSaveFileManager;

namespace AgiFixture {

// The one system of the test program (the program-wide event manager stays
// bound to the first system that asked for it), with a mixer and a delay
// hook that mixes each wait's sound, runs the timed steps and ends a run
// that hangs.
class AgiSystem : public TestSystem {
public:
	AgiSystem();

	struct Step {
		uint32 at;
		std::function<void()> act;
	};
	void script(std::vector<Step> steps);
	// Game time after which a quit event ends a run that hangs.
	uint32 limitMillis = 0;
	bool hitLimit = false;
	// Loudest sample mixed since the last reset.
	int peak = 0;
	uint32 startMillis = 0;

private:
	void afterWait(uint msecs);

	std::vector<Step> _steps;
	size_t _next = 0;
	std::vector<int16> _mixBuffer;
};

AgiSystem &agiSystem();

class GameRig {
public:
	explicit GameRig(const char *target = "kq1");
	~GameRig();

	// Writes the game and puts a detection row with its checksum first.
	void write(const GameSpec &game, uint16 version = 0x2917, uint32 features = 0);
	// The engine through the plugin, initialised; null when creation failed.
	Agi::AgiEngine *create();
	Agi::AgiEngine *engine() { return _engine.get(); }

	void at(uint32 ms, std::function<void()> act) { _steps.push_back({ ms, std::move(act) }); }
	void key(int keycode, uint16 ascii = 0, byte flags = 0);
	void quit();
	void tap(int x, int y);
	// Starts the steps without go, for a test that drives the engine itself.
	void startScript(uint32 limitMillis = 20000);
	// Runs go with the steps; returns its result.
	int play(uint32 limitMillis = 20000);

	AgiSystem &system() { return _system; }
	const std::string &path() const { return _dir.path(); }
	const std::string &saveDir() const { return _saves.path(); }

private:
	AgiSystem &_system;
	TempGameDir _dir;
	TempDir _saves;
	std::string _target;
	std::unique_ptr<DefaultSaveFileManager> _saveManager;
	std::unique_ptr<Agi::AgiEngine> _engine;
	std::vector<Agi::AgiGameDescription> _table;
	std::string _md5;
	std::string _file;
	std::vector<AgiSystem::Step> _steps;
};

// Reads a text row of the screen back by matching each cell against the
// font, black ink on any other colour; '?' for a cell that matches nothing.
std::string readTextRow(const TestSystem &sys, int row, const Agi::GraphicsManager *gfx, int ink = 0);

} // namespace AgiFixture

#endif
