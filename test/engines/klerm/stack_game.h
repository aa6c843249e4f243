#ifndef TEST_ENGINES_KLERM_STACK_GAME_H
#define TEST_ENGINES_KLERM_STACK_GAME_H

// A game of the stack byte code on the headless system: "tentacle"
// (version 6) by default, its files written by the game builder; the HE
// games "fbear" (61), "freddi" (71), "airport" (72), "freddi2" (80), "spyfox" (90),
// "mustard" (99), "pjgames" (100) and the games of the logic modules
// "puttrace" (98), "football", "FreddisFunShop" (99) and "Soccer2004" (100)
// with the index in
// "<game>.he0" and the rooms in "<game>.he1".
//
//   StackGame g;                      // or StackGame g("dig", 7)
//   g.boot(StackAssembler().setVar(200, 7).stopObjectCode());
//   int v = g.var(200);
//
// Tests, benchmarks and fuzz harnesses share it; it holds no GoogleTest.

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <string>

// A game of room 1 (empty) and boot script 1 in the version's formats.
KlermTest::Game stackGame(const KlermTest::StackAssembler &boot, int version);
// The game's two files under the names (and scrambling) of gameid.
void writeStackGame(const TempDir &dir, const std::string &gameid, const KlermTest::Game &g);

struct StackGame {
	KlermTarget t;
	std::string stem;
	int version;
	// The HE version of the game's files ("airport": 72), 0 for the others.
	int heversion;
	Klerm::KlermEngine_v6 *e = nullptr;

	explicit StackGame(const char *gameid = "tentacle", int version = 6);

	KlermTest::Game game(const KlermTest::StackAssembler &boot) const {
		KlermTest::Game g = stackGame(boot, version);
		g.heversion = heversion;
		return g;
	}
	// Writes the game and starts the engine; e stays null when that failed.
	void start(const KlermTest::Game &game);
	// Starts the game of the boot script and runs it to its first break.
	void boot(const KlermTest::StackAssembler &s);
	// Starts the game of the boot script in the one room given, whose entry
	// and exit code is the stack code's end, with that many global objects,
	// and runs the boot script to its first break.
	void bootInRoom(const KlermTest::StackAssembler &s, KlermTest::Room room, int globalObjects);
	int var(int n) const { return e->_klermVars[n]; }
	// Plays the started game until variable counter reaches value, runs
	// check there and quits; the failure of the run, empty when it got
	// there.
	std::string playUntil(int counter, int value, const std::function<void()> &check);
};

// The auxiliary files of "ft"'s action sequences: four ".rip" files of three
// bytes (the name's first letter), five empty frame indexes and four fonts.
void writeActionSequenceFiles(const TempDir &dir);

// A stack game with a save folder of its own.
struct SavingGame : StackGame {
	TempDir saves{"klermsaves"};
	DefaultSaveFileManager manager;
	explicit SavingGame(const char *gameid = "tentacle", int version = 6) : StackGame(gameid, version) {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		t.system.setSavefileManager(&manager);
	}
	~SavingGame() { t.system.setSavefileManager(nullptr); }
};

#endif
