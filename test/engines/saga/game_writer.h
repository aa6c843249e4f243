#ifndef TEST_ENGINES_SAGA_GAME_WRITER_H
#define TEST_ENGINES_SAGA_GAME_WRITER_H

// Writer of a whole Saga game: the files of one release, whose game
// resources and script file hold what the test gives.
//
//   GameSpec game;
//   game.row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
//   game.resources[kFirstFreeResource] = imageBytes(...);
//   game.module = moduleSpec(assembler, { "main" });   // module 0, strings { "zero" }
//   rig.writeRelease(game.row, gameFiles(game));

#include "test/engines/saga/saga_rig.h"
#include "test/engines/saga/script_writer.h"

#include <map>
#include <string>
#include <vector>

namespace SagaFixture {

struct GameSpec {
	int row = 0;
	// Game resources by number, over the fonts and strings of gameResources.
	std::map<size_t, Bytes> resources;
	// With code, module 0 of the module table: its code is script resource 0,
	// its strings script resource 1.
	ModuleCodeSpec module;
	std::vector<std::string> moduleStrings = { "zero", "one", "two" };
	// Sound-effect file resources by number, over the release's own.
	std::map<size_t, Bytes> effects;
};

// The module's entry points at the assembler's labels.
ModuleCodeSpec moduleSpec(const ScriptAssembler &code, const std::vector<std::string> &entries, uint16 staticBytes = 16);

// A module with one entry point that returns at once: threads can be made
// of it where a test calls script functions itself.
ModuleCodeSpec idleModuleSpec();

std::vector<GameFile> gameFiles(const GameSpec &spec);

} // End of namespace SagaFixture

#endif
