// The Sword1 script interpreter over arbitrary byte code: the input's
// little-endian words are the player's script in a small game, which the
// engine starts from a boot position and runs frame by frame for a second
// of game time. Opcodes, operands, jumps, function numbers and their
// arguments all come from the input. A fatal error is a right answer to
// bad code (one child runs input after input); a crash, a sanitizer report or a
// hang is not.
//
// Seeds: SWORD1_SEEDS=<dir> fuzz_sword1_script -runs=0

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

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
#include "engines/sword1/sword1.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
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

TempGameDir &gameDir() {
	static TempGameDir *dir = new TempGameDir("sword1-script-fuzz");
	return *dir;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	writeSeeds();
	const std::vector<int32> script = wordsOf(data, size);
	TestSystem &system = sword1System();
	return ForkFuzz::runInReusedChild(1, [&] {
		system.setQuitHook(ForkFuzz::publishCounters);
		TempGameDir &dir = gameDir();
		resetEngineEnvironment(dir.path());
		GameFiles files;
		files.extra = { "speech1.clu", "speech2.clu" };
		files.clusters.resource(0x02030000) = startRoomCompacts(false);
		CompactWords player;
		player.set(0, 5).set(4, Sword1::ST_RUNS_LOGIC).set(8, Sword1::LT_RUN_SCRIPT);
		player.set(112, Sword1::PLAYER_OBJECT).set(132, Sword1::PLAYER_OBJECT);
		files.clusters.resource(0x02010000) = compactSectionBytes({ player.words }, false);
		files.clusters.resource(Sword1::scriptListId(128)) = scriptModuleBytes({ script }, false);
		files.clusters.resource(Sword1::compactListId(2)) = compactSectionBytes({ { 1 } }, false);
		writeGameFiles(dir, files);
		Sword1::Screen::roomDefinition(2) = Sword1::Screen::roomDefinition(1);

		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.addGameDomain("sword1");
		conf.setActiveDomain("sword1");
		conf.set("gameid", "sword1", Common::ConfigManager::kTransientDomain);
		conf.set("path", (dir.path() + "/").c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("boot_param", 2, Common::ConfigManager::kTransientDomain);

		GameDriver driver(system);
		driver.setWallLimitSeconds(15);
		if (!driver.start(Sword1::registerPlugin, dir.path()))
			return;
		driver.play({ driver.after(1000, [&] { driver.quit(); }) }, 3000);
		driver.endEngine();
	}, data, size);
}
