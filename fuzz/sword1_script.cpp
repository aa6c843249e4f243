// The Sword1 script interpreter over arbitrary byte code: the input's
// little-endian words are the player's script in a small game, which the
// engine starts from a boot position and runs frame by frame for a second
// of game time. Opcodes, operands, jumps, function numbers and their
// arguments all come from the input. The game is made once; before each
// input the engine is put back as the game's restart does. A fatal error
// is a right answer to bad code (one child runs input after input); a
// crash, a sanitizer report or a hang is not.
//
// Seeds: SWORD1_SEEDS=<dir> fuzz_sword1_script -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <stdio.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword1Fixture;

enum {
	IT_CALL = 1, IT_PUSH = 2, IT_PUSHVARIABLE = 3, IT_PLUS = 6, IT_SCRIPTEND = 20, IT_POPVAR = 21, IT_SKIPONFALSE = 24,
	IT_SWITCH = 26, FN_PLAY_SEQUENCE = 17, FN_PAUSE = 19, FN_RANDOM = 81
};
const size_t kMaxWords = 1024;

std::vector<int32> wordsOf(const uint8_t *data, size_t size) {
	std::vector<int32> words;
	for (size_t i = 0; i + 4 <= size && words.size() < kMaxWords; i += 4)
		words.push_back((int32)(data[i] | data[i + 1] << 8 | data[i + 2] << 16 | (uint32)data[i + 3] << 24));
	return words;
}

std::vector<uint8_t> bytesOf(const std::vector<int32> &words) {
	std::vector<uint8_t> bytes;
	for (int32 w : words)
		for (int s = 0; s < 32; s += 8)
			bytes.push_back((uint8_t)((uint32)w >> s));
	return bytes;
}

void writeSeeds() {
	const char *dir = getenv("SWORD1_SEEDS");
	if (!dir)
		return;
	writeSeedFile(dir, "arithmetic", bytesOf({ IT_PUSHVARIABLE, 700, IT_PUSH, 3, IT_PLUS, IT_POPVAR, 700, IT_PUSH, 2,
	                                          IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND }));
	writeSeedFile(dir, "branches", bytesOf({ IT_PUSH, 0, IT_SKIPONFALSE, 4, IT_PUSH, 1, IT_POPVAR, 701, IT_PUSH, 2,
	                                        IT_SWITCH, 2, 1, 3, 2, 5, 2, IT_SCRIPTEND }));
	writeSeedFile(dir, "functions", bytesOf({ IT_PUSH, 10, IT_CALL, FN_RANDOM, 1, IT_PUSH, 4, IT_CALL, FN_PLAY_SEQUENCE,
	                                         1, IT_PUSH, 1, IT_CALL, FN_PAUSE, 1, IT_SCRIPTEND }));
}

// The game of the run, made once: its files, with the script module at a
// fixed size in its cluster, and the engine started on them. Each input
// writes its module over the one before, in place, so that the cluster
// description stays as the engine read it.
struct ScriptGame {
	TempGameDir dir{ "sword1-script-fuzz" };
	std::string cluster;
	size_t moduleAt = 0;
	size_t moduleSize = 0;
	GameDriver driver{ sword1System() };
	Sword1::SwordEngine *engine = nullptr;

	ScriptGame() {
		resetEngineEnvironment(dir.path());
		// A module of the longest script: its length is the resource's.
		const Bytes longest = scriptModuleBytes({ std::vector<int32>(kMaxWords, 0x5C5C5C5C) }, false);
		moduleSize = longest.size();
		GameFiles files;
		files.extra = { "speech1.clu", "speech2.clu" };
		files.clusters.resource(0x02030000) = startRoomCompacts(false);
		CompactWords player;
		player.set(0, 5).set(4, Sword1::ST_RUNS_LOGIC).set(8, Sword1::LT_RUN_SCRIPT);
		player.set(112, Sword1::PLAYER_OBJECT).set(132, Sword1::PLAYER_OBJECT);
		files.clusters.resource(0x02010000) = compactSectionBytes({ player.words }, false);
		files.clusters.resource(Sword1::scriptListId(128)) = longest;
		files.clusters.resource(Sword1::compactListId(2)) = compactSectionBytes({ { 1 } }, false);
		writeGameFiles(dir, files);
		cluster = clusterName(Sword1::scriptListId(128) >> 24) + ".CLU";
		const Bytes clusterBytes = dir.readFile(cluster);
		const auto found = std::search(clusterBytes.begin(), clusterBytes.end(), longest.begin(), longest.end());
		fuzzCheck(found != clusterBytes.end());
		moduleAt = (size_t)(found - clusterBytes.begin());
		Sword1::Screen::roomDefinition(2) = Sword1::Screen::roomDefinition(1);

		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("sword1");
		conf.setActiveDomain("sword1");
		conf.set("gameid", "sword1", Common::ConfigManager::kTransientDomain);
		conf.set("path", (dir.path() + "/").c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("boot_param", 2, Common::ConfigManager::kTransientDomain);
		driver.setWallLimitSeconds(15);
		engine = static_cast<Sword1::SwordEngine *>(driver.start(Sword1::registerPlugin, dir.path()));
		fuzzCheck(engine != nullptr);
	}

	// The script's module over the last one's, the rest of its size zero:
	// the header bounds the script numbers by the script's own length, and
	// code run past the script's end meets opcode 0, an invalid operator.
	void writeModule(const std::vector<int32> &script) {
		Bytes module = scriptModuleBytes({ script }, false);
		module.resize(moduleSize, 0);
		FILE *f = fopen(dir.file(cluster).c_str(), "r+b");
		fuzzCheck(f != nullptr);
		fuzzCheck(fseek(f, (long)moduleAt, SEEK_SET) == 0 && fwrite(module.data(), 1, module.size(), f) == module.size());
		fclose(f);
	}

	// What a fresh engine holds after its init, as the game's own restart
	// puts it back: the room an earlier input left (also by a fatal error)
	// closed, the resources dropped, logic, objects and mouse anew, nothing
	// playing.
	void restart() {
		engine->_sound->closeRoom();
		engine->_screen->closeRoom();
		sword1System().getMixer()->stopAll();
		engine->resetComponents();
		Sword1::EngineState &state = Sword1::SwordEngine::_state;
		state.mustQuit = false;
		state.panelMode = Sword1::PANEL_NEW_GAME;
		state.restoredGame = 0;
		state.currentCd = 0;
		state.restartRequested = false;
	}
};

ScriptGame &game() {
	static ScriptGame *g = new ScriptGame();
	return *g;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	writeSeeds();
	const std::vector<int32> script = wordsOf(data, size);
	ScriptGame &g = game();
	return ForkFuzz::runInReusedChild(1, [&] {
		sword1System().setQuitHook(ForkFuzz::publishCounters);
		g.restart();
		g.writeModule(script);
		// A second of game time from the boot position; the room loop ends
		// as on the player's quit.
		g.driver.play({ g.driver.after(1000, [] { Sword1::SwordEngine::_state.mustQuit = true; }) }, 3000);
	}, data, size);
}
