#ifndef TEST_ENGINES_SAGA_SAGA_RIG_H
#define TEST_ENGINES_SAGA_SAGA_RIG_H

// A Saga game written into a temporary directory, configured as the target
// "ruz", recognised through a detection row carrying its checksums and
// started through the plugin on the headless system:
//
//   SagaFixture::SagaRig rig;
//   rig.writeRelease(0, SagaFixture::firstDemoFiles());
//   Saga::SagaEngine *engine = rig.start();    // plugin, then init(); null on failure
//   rig.driver().play({ ... });                // go() through the game driver
//
// The environment (configuration, file search path) is reset when the rig
// is made; the engine ends with the rig.

#include "test/engines/saga/resource_writer.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

namespace Saga {
class SagaEngine;
}

namespace SagaFixture {

// The one system of the test program.
TestSystem &sagaSystem();

struct GameFile {
	std::string name;
	Bytes bytes;
};

// Room for the resource numbers the engine loads at its start; an empty
// resource reads as nothing there.
const size_t kGameResourceCount = 270;
// The resources followed by empty ones up to kGameResourceCount.
std::vector<Bytes> padded(std::vector<Bytes> resources);

// Where the second game's effects file lists its effect tables.
const size_t kSecondGameEffectNumbers = 265;
// The first resource number no release loads at its start.
const size_t kFirstFreeResource = 20;
// The resources, padded, with the small font (font_writer.h) at each font
// number of the release in `row`, main strings (kMainStrings) and an empty
// script module table unless `resources` gives them.
extern const std::vector<std::string> kMainStrings;
// Where the release in `row` keeps its scene table (also one scene without
// a descriptor unless `resources` gives it), and the second game its busy
// cursor (a 2 x 2 picture unless given).
size_t sceneTableResource(int row);
const size_t kSecondGameBusyCursor = 11;
std::vector<Bytes> gameResources(int row, std::vector<Bytes> resources);

// The three files of a floppy release of the first game; its game
// resources kFirstFreeResource and the next hold { 1, 2, 3 } and { 4 }.
std::vector<GameFile> firstDemoFiles();
// Each file the release in `row` lists, holding one small resource.
std::vector<GameFile> filesOfRow(int row);
// The first row of the game type and language, not of the Macintosh; -1 if none.
int rowOf(int gameType, int32 language);
// A release of the first game with a digital music file and no file sizes
// to match, on the PC or the Macintosh; -1 if none.
int digitalMusicRow(bool macintosh);

class SagaRig;
// A rig, made once and kept, running the floppy demo of firstDemoFiles: the
// engine for benchmarks and fuzz harnesses that feed one part of it.
SagaRig &startedDemoRig();

class SagaRig {
public:
	SagaRig();
	~SagaRig();

	// Writes the files and makes the release in `row` recognise them.
	void writeRelease(int row, const std::vector<GameFile> &files);
	Saga::SagaEngine *start();
	// Puts the rig back as its constructor left it, for another game in the
	// same process: no engine, no files, a blank configuration naming the
	// game, the system started over.
	void startOver();
	// Clears the test row of detection.
	static void forgetRelease();

	TempGameDir &game() { return _game; }
	GameDriver &driver() { return _driver; }

private:
	void nameTheGame();

	TempGameDir _game{ "saga" };
	GameDriver _driver{ sagaSystem() };
};

} // End of namespace SagaFixture

#endif
