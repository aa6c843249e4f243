// The Queen game tables over arbitrary bytes: the input is QUEEN.JAS inside
// a rebuilt data file (an Amiga release, which keeps no version id at a
// fixed place), read by the logic of an engine that initialises itself,
// through its table reader, with the grid section and the five command
// tables read by their owners on the way.
// Whatever the bytes, the reading ends without reading out of bounds or
// allocating more than the file can describe; tables read whole hold every
// record that their counts promise.
//
// The seeds in fuzz/corpus/queen_tables/ are the tables of the test games;
//   QUEEN_TABLES_SEEDS=<dir> fuzz_queen_tables -runs=0
// writes them again.

#include <sanitizer/allocator_interface.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/defaults.h"
#include "bench/queen_room_game.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/command.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/queen/game_dir.h"
#include "test/support/engine_env.h"

namespace {

// The engine as it initialises itself, with a command part for the logic
// to hand the command tables to where the engine makes none of its own.
class TablesEngine : public Queen::QueenEngine {
public:
	explicit TablesEngine(OSystem *system) : Queen::QueenEngine(system), _ownCommand(new Queen::Command(this)) {
		_command = _ownCommand;
		init();
		if (_command != _ownCommand) {
			delete _ownCommand;
			_ownCommand = 0;
		}
	}
	~TablesEngine() override {
		if (_ownCommand) {
			delete _ownCommand;
			_command = 0;
		}
	}

private:
	Queen::Command *_ownCommand;
};

struct Harness {
	Harness() {
		mixer.setReady(true);
		system.setMixer(&mixer);
		resetEngineEnvironment(dir.path());
		Common::ConfigManager::instance().set("music_driver", "null");
		// What the engine holds over tables without a record.
		engineBytes = bytesHeldByAnEngineOver(std::vector<byte>(20, 0));
	}

	size_t bytesHeldByAnEngineOver(const std::vector<byte> &jas) {
		dir.writeRebuilt("aEM10", { { "QUEEN.JAS", jas }, { "QUEEN2.JAS", QueenRoomGame::texts() } });
		const size_t heldBefore = __sanitizer_get_current_allocated_bytes();
		engine = new TablesEngine(&system);
		return __sanitizer_get_current_allocated_bytes() - heldBefore;
	}

	QueenRoomGame::RoomGameSystem system;
	Audio::Mixer mixer;
	QueenFixture::QueenGameDir dir;
	TablesEngine *engine = 0;
	size_t engineBytes = 0;
};

// Every record that the counts of tables read whole promise.
void checkTables(Queen::QueenEngine &engine) {
	Queen::Logic *logic = engine.logic();
	fuzzCheck(logic->currentRoom() <= logic->numRooms());
	for (uint32 r = 0; r <= (uint32)logic->numRooms() + 1; ++r)
		logic->roomData(r);
	fuzzCheck(logic->roomData(logic->numRooms() + 1) == logic->numObjects());
	for (uint32 r = 0; r <= logic->numRooms(); ++r)
		logic->roomSound(r);
	logic->objectData(logic->numObjects());
	logic->itemData(logic->numItems());
	logic->graphicData(logic->numGraphics());
	logic->objectDescription(logic->numObjectDescriptions());
	logic->walkOffData(logic->numWalkOffs());
	logic->furnitureData(logic->numFurniture());
	logic->actorData(logic->numActors());
	logic->graphicAnim(logic->numGraphicAnims());

	Queen::Grid *grid = engine.grid();
	fuzzCheck(grid->numRooms() == logic->numRooms());
	for (uint32 r = 1; r <= grid->numRooms(); ++r) {
		fuzzCheck(grid->objMax(r) < Queen::MAX_ZONES_NUMBER);
		fuzzCheck(grid->areaMax(r) < Queen::MAX_AREAS_NUMBER);
		for (int a = 1; a <= grid->areaMax(r); ++a)
			fuzzCheck(grid->area(r, a) != 0);
	}

	Queen::Command *command = engine.command();
	fuzzCheck(command->commandEntry(command->numCommands()) != 0);
	fuzzCheck(command->condition(command->numConditions()) != 0);
}

void writeFile(const std::string &path, const std::vector<byte> &data) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return;
	fwrite(data.data(), 1, data.size(), f);
	fclose(f);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
	const char *dir = getenv("QUEEN_TABLES_SEEDS");
	if (!dir)
		return 0;
	const std::string base = std::string(dir) + "/";
	// Every table, the command tables too.
	writeFile(base + "room_game", QueenRoomGame::jas(false, "aEM10"));
	// Tables up to the graphics, the rest cut off.
	std::vector<byte> early = QueenFixture::jasFile("aEM10");
	early.resize(128);
	writeFile(base + "cut_after_graphics", early);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Harness *h = new Harness();
	delete h->engine;
	// A few hundred bytes of tables for every byte of the file at most (a
	// room's areas take 198 bytes for its 2-byte entry).
	const size_t held = h->bytesHeldByAnEngineOver(std::vector<byte>(data, data + size));
	fuzzCheck(held < h->engineBytes + 256 * size + 4096);
	if (h->engine->logic()->tablesComplete())
		checkTables(*h->engine);
	return 0;
}
