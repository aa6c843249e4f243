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
//   int result = rig.play();              // go() through the game driver

#include "test/engines/agi/agi_writers.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace Audio {
class Mixer;
}

namespace Agi {
class AgiEngine;
class GraphicsManager;
struct GameDescription;
}

class DefaultSaveFileManager;

namespace AgiFixture {

// The one system of the test program (the program-wide event manager stays
// bound to the first system that asked for it), with a ready mixer at the
// synthesiser's rate.
class AgiSystem : public TestSystem {
public:
	AgiSystem();
};

AgiSystem &agiSystem();

class GameRig {
public:
	explicit GameRig(const char *target = "kq1");
	~GameRig();

	// Writes the game and puts a detection row with its checksum first;
	// the row names the game gameId (an Agi game number), -1 for the first
	// King's Quest.
	void write(const GameSpec &game, uint16 version = 0x2917, uint32 features = 0, int gameId = -1);
	// The platform of the written detection row (DOS unless told).
	void setPlatform(int32 platform);
	// The engine through the plugin, initialised (the shared game driver
	// owns it); null when creation failed.
	Agi::AgiEngine *create();
	Agi::AgiEngine *engine() const;

	// A step at ms of game time after the run (or startScript) began; the
	// steps run in the engine's waits, in order.
	void at(uint32 ms, std::function<void()> act) { _steps.push_back({ ms, std::move(act) }); }
	void key(int keycode, uint16 ascii = 0, byte flags = 0) { _driver.key(keycode, ascii ? ascii : (uint16)keycode, flags); }
	void quit() { _driver.quit(); }
	void tap(int x, int y) { _driver.click(x, y); }
	// Runs go with the steps; returns its result. A run longer than the
	// limit is asked to quit and hitLimit() says so.
	int play(uint32 limitMillis = 20000);
	// Starts the steps without go, for a test that drives the engine itself;
	// past the limit the quit event is sent.
	void startScript(uint32 limitMillis = 20000);
	bool hitLimit() const { return _hitLimit; }
	// Loudest sample mixed by the driver since the last reset.
	int peak() const { return _driver.peak(); }
	void resetPeak() { _driver.resetPeak(); }

	AgiSystem &system() { return _system; }
	const std::string &path() const { return _dir.path(); }
	const std::string &saveDir() const { return _saves.path(); }
	// A file of the game directory written after the game.
	void tempWrite(const std::string &name, const std::vector<byte> &bytes) { _dir.writeFile(name, bytes); }

private:
	struct Step {
		uint32 at;
		std::function<void()> act;
	};
	void runSteps();

	AgiSystem &_system;
	TempGameDir _dir;
	TempDir _saves;
	std::string _target;
	std::unique_ptr<DefaultSaveFileManager> _saveManager;
	GameDriver _driver;
	std::vector<Agi::GameDescription> _table;
	std::string _md5;
	std::string _file;
	std::vector<Step> _steps;
	size_t _next = 0;
	uint32 _start = 0;
	uint32 _limit = 0;
	bool _hitLimit = false;
	bool _playing = false;
};

// The rig's engine, created with its game state set up, logic 0 the running one, for tests that run commands by hand;
// null when creation failed.
Agi::AgiEngine *createAtFirstLogic(GameRig &rig);

// Runs one command as the console does, its arguments in the first bytes
// of a zeroed argument buffer.
void runCommand(Agi::AgiEngine *vm, int code, std::initializer_list<int> args);

// Reads a text row of the screen back by matching each cell against the
// font, in ink on any other colour; '?' for a cell that matches nothing.
std::string readTextRow(const TestSystem &sys, int row, const Agi::GraphicsManager *gfx, int ink = 0);

// True when the cells from pixel (x, y) on show exactly the glyphs of the
// text's bytes (any byte, Cyrillic too), in ink on any other colour.
bool showsGlyphs(const TestSystem &sys, int x, int y, const std::string &text, const Agi::GraphicsManager *gfx, int ink = 0);

// With ZZ_AGI_SCREEN set, writes the screen's palette (256 x 4 bytes) and
// pixels (320 x 200) to the file it names, for a look at a test's screen.
void dumpScreenIfAsked(const TestSystem &sys);

} // namespace AgiFixture

#endif
