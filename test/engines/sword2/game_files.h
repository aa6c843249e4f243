#ifndef TEST_ENGINES_SWORD2_GAME_FILES_H
#define TEST_ENGINES_SWORD2_GAME_FILES_H

// A small Broken Sword 2 game for the engine's tests: the global variables,
// the player (object 8), the start script resources 949 and 19 and the
// detect file, on the writers of cluster_writer.h and script_writer.h:
//
//   Sword2Fixture::GameFiles files;                 // boots and then waits
//   files.bootScript = Script().pushInt(300).call(kFnSetSession, 1).endScript().code();
//   files.game.resource(300) = runListResource({ 8 });
//   Sword2Fixture::writeGameFiles(dir, files);
//
// The rig makes an engine over such a directory on the headless system:
//
//   Sword2Fixture::Rig rig;
//   rig.files.playerScripts[0] = ...;
//   Sword2::Sword2Engine *e = rig.start();          // init done, 0 answered

#include "test/engines/sword2/cluster_writer.h"
#include "test/engines/sword2/script_writer.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class DefaultSaveFileManager;
namespace Common {
class EventManager;
}
class TestSystem;

namespace Sword2 {
class Sword2Engine;
}

namespace Sword2Fixture {

// Enough variables for every number the engine uses.
const uint32 kGlobalCount = 1300;
const uint32 kPlayer = 8;
const uint32 kFullStart = 949;
const uint32 kDemoStart = 19;
const uint32 kNormalPointer = 17;
const size_t kPlayerScripts = 15;
const uint32 kMenuMaster = 44;
// The texts whose line 1 tells the language.
const uint32 kGameTexts = 3258;

struct GameFiles {
	GameData game;
	std::map<uint32, int32> globals;
	// The player's scripts; script 0 runs every cycle once a session runs,
	// and where it yields it runs once more from its entry.
	std::vector<Bytes> playerScripts;
	// Not 0: the player works at logic level 1 in this script, and its
	// script 0 only serves it.
	uint32 playerWorkScript = 0;
	Bytes playerVars = Bytes(64, 0);
	// Script 1 of the start resources (949 and 19), run on the player.
	Bytes bootScript;
	Bytes demoBootScript;
	// The detect file ("players.clu"); empty: none.
	std::string detectFile = "players.clu";
	// Line 1 of the game's texts: the word "save" in its language.
	std::string languageWord = "save";
	// Lines of "startup.inf".
	std::vector<std::string> startup;
	bool writeStartup = true;
};

// A screen manager: script 0 is returned, script 1 is boot.
Bytes screenManagerResource(const char *name, const Bytes &script0, const Bytes &script1);

// The player's object of the files: its variables and scripts.
Bytes playerResource(const GameFiles &files);

void writeGameFiles(const TempDir &dir, GameFiles files);

// The configuration the program writes for a game it starts: its id and
// its path (transient).
void configureGame(const std::string &gameid, const std::string &path);

// The headless system of the engine's tests, made once.
TestSystem &sword2System();

struct Rig {
	Rig();
	~Rig();

	// Writes the files, configures the game id and path, makes the engine
	// and runs its init; null when init did not answer 0. The event queue
	// is empty afterwards.
	Sword2::Sword2Engine *start(const std::string &gameid = "sword2");

	// Settings of the run (transient domain), set before the engine is made.
	std::map<std::string, std::string> settings;
	// Runs after the files are written, before the engine is made.
	std::function<void(const TempDir &)> afterWrite;
	// Whether a Return key waits to close a start-up message box.
	bool closeMessageBox = true;
	// Events of this game alone: a quit of an earlier one is not this one's.
	std::unique_ptr<Common::EventManager> events;
	TempGameDir dir{ "sword2" };
	// The save directory, through the default save-file manager.
	TempDir saves{ "sword2-saves" };
	std::unique_ptr<DefaultSaveFileManager> saveManager;
	GameFiles files;
	std::unique_ptr<Sword2::Sword2Engine> engine;
	int initResult = -1;
};

// The global variable n of the running engine.
int32 globalVar(Sword2::Sword2Engine *e, uint32 n);

} // End of namespace Sword2Fixture

#endif
