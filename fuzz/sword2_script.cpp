// The Sword2 script machine over arbitrary byte code: the input is the
// code of the player's script 0 (after one control byte), run on the
// player in a few sessions of a run list that also holds a second object.
// Operands, jumps, variable numbers, levels and function calls come from
// the input. The game is made once and started again for each input. A
// fatal error is a right answer to bad byte code (one child runs input
// after input); a crash, a sanitizer report or a hang is not.
//
// Seeds: SWORD2_SEEDS=<dir> fuzz_sword2_script -runs=0

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engines/sword2/logic.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword2Fixture;

const uint32 kRunList = 300;
const uint32 kOther = 100;
// The longest code an input gives (as the fuzzer's longest input).
const size_t kMaxCode = 65536;
// A run of a script ends the game as caught in a loop after this many
// instructions, more than the longest code holds, so that every piece of
// straight code runs to its end; the game's million let a loop of function
// calls run for seconds.
const uint32 kInstructionsPerRun = 100000;

// Three sessions of the code.
void writeSeed(const char *dir, const char *name, const Bytes &code) {
	Bytes seed(1, 2);
	seed.insert(seed.end(), code.begin(), code.end());
	Sword2Fuzz::writeSeed(dir, name, seed);
}

void writeSeeds(const char *dir) {
	Script arithmetic;
	arithmetic.pushInt(7).pushInt(3).op(OP_TIMES).pushInt(2).op(OP_MINUS).popGlobal(100).pushLocal(4).popLocal(8);
	arithmetic.pushGlobal(100).pushInt(5).op(OP_DIVIDE).popGlobal(101).quit().endScript();
	writeSeed(dir, "arithmetic", arithmetic.code());

	Script flow;
	Script::Label a = flow.label(), b = flow.label(), c = flow.label();
	flow.pushGlobal(100).switchOn({ { 0, a }, { 1, b } }, c);
	flow.bind(a).pushInt(1).popGlobal(100).callAgain(kFnPause, { 0, 2 }).quit().endScript();
	flow.bind(b).pushInt(kOther).pushInt(5).call(kFnSendSync, 2).call(kFnWaitSync, 0).endScript();
	flow.bind(c).pushInt(kOther).pushInt(kOther * 0x10000 + 1).call(kFnSendEvent, 2).call(kFnCheckForEvent, 0).endScript();
	writeSeed(dir, "flow", flow.code());

	Script calls;
	calls.pushLocalAddr(0).pushInt(1).call(kFnPause, 2).pushInt(8 * 0x10000 + 1).call(kFnGosub, 1);
	calls.pushString("start").pushInt(3).call(kFnRandom, 2).call(kFnAddToKillList, 0).quit().endScript();
	writeSeed(dir, "calls", calls.code());
}

// The game of the run, started once. Each input's player object (its
// code as script 0) replaces the last one's, and the game starts again.
struct ScriptGame {
	Rig rig;
	Sword2Fuzz::InputResource player;

	ScriptGame() : player(kPlayer, playerBytes(Bytes(kMaxCode, 0)).size()) {
		Sword2::Logic::setInstructionsPerRun(kInstructionsPerRun);
		rig.files.playerVars = Bytes(64, 0);
		player.reserve(rig.files, playerBytes(Bytes()));
		ObjectSpec other;
		other.resource = kOther;
		other.localVars = Bytes(32, 0);
		other.scripts = { Script().pushInt(1).addToGlobal(102).quit().endScript().code(),
		                  Script().pushInt(1).popGlobal(1).endScript().code() };
		rig.files.game.resource(kOther) = objectResource(other);
		rig.files.game.resource(kRunList) = runListResource({ kPlayer, kOther });
		rig.files.bootScript = Script().pushInt(kRunList).call(kFnSetSession, 1).endScript().code();
		// A music cluster with one short track, so that the code's music
		// plays (or finds no track): without one, every start of music
		// looked for six file names that are not there.
		rig.afterWrite = [](const TempDir &dir) {
			dir.writeFile("music1.clu", plainAudioCluster({ {}, cluSamples(1000, 64) }));
		};
		fuzzCheck(rig.start() != nullptr);
		player.locate(rig);
	}

	Bytes playerBytes(const Bytes &code) const {
		GameFiles files = rig.files;
		files.playerScripts = { code, Script().endScript().code() };
		return playerResource(files);
	}

	Sword2::Sword2Engine *restart(const Bytes &code) {
		Sword2::Sword2Engine *e = rig.engine.get();
		player.put(e->_resman, playerBytes(code));
		Sword2Fuzz::startAgain(e);
		return e;
	}
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	Sword2Fuzz::makeGuiOnce();
	FuzzInput input(data, size);
	const int sessions = 1 + (input.frontByte() & 7);
	Bytes code = input.rest();
	code.resize(std::min(code.size(), kMaxCode));
	static ScriptGame *game = new ScriptGame();
	return ForkFuzz::runInReusedChild(1, [&] {
		sword2System().setQuitHook(ForkFuzz::publishCounters);
		Sword2::Sword2Engine *e = game->restart(code);
		for (int i = 0; i < sessions; i++)
			e->gameCycle();
	}, data, size);
}
