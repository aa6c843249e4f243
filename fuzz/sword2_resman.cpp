// The Sword2 resource manager over arbitrary index files and one cluster:
// the input's parts are resource.inf, resource.tab and cd.inf, each after
// its big-endian 16-bit length, then the cluster, written under every
// cluster name. Each resource the index names is loaded and released. A
// fatal error is a right answer to a damaged index or cluster (one child
// runs input after input); a crash, a sanitizer report or a hang is not.
//
// Seeds: SWORD2_SEEDS=<dir> fuzz_sword2_resman -runs=0

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "common/events.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/game_files.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword2Fixture;

void part(ByteWriter &w, const Bytes &b) {
	w.be16((unsigned)b.size()).raw(b);
}

void writeSeed(const char *dir, const char *name, const GameData &game) {
	ByteWriter w;
	part(w, resourceInfBytes(game));
	part(w, resourceTabBytes(game));
	part(w, cdInfBytes(game));
	w.raw(clusterBytes(game, 0));
	Sword2Fuzz::writeSeed(dir, name, w.bytes());
}

void writeSeeds(const char *dir) {
	GameData game;
	game.resource(1) = globalsResource(16);
	game.resource(3) = runListResource({ 8, 9 });
	game.resource(8) = resourceOf(3, "player", Bytes(60, 1));
	writeSeed(dir, "three_resources", game);
	GameData two;
	two.clusters.push_back(Cluster{ "second.clu", 0x01 });
	two.resource(0) = resourceOf(13, "palette", Bytes(16, 2));
	two.resource(2, 1) = resourceOf(8, "text", Bytes(4, 3));
	writeSeed(dir, "two_clusters", two);
}

bool plainName(const std::string &name) {
	return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	Sword2Fuzz::makeGuiOnce();
	FuzzInput input(data, size);
	const Bytes inf = input.front(input.frontBE16());
	const Bytes tab = input.front(input.frontBE16());
	const Bytes cd = input.front(input.frontBE16());
	const Bytes cluster = input.rest();
	// One game folder for the run. Each input's files are written over
	// those of the input before under the same names, and the names it
	// does not write go: emptied and filled again, the folder made every
	// file anew (most of an input's time) and changed its time, so that the
	// file layer listed it again at every opening.
	static TempGameDir *dir = nullptr;
	if (!dir) {
		dir = new TempGameDir("sword2-fuzz");
		resetEngineEnvironment(dir->path());
	}
	return ForkFuzz::runInReusedChild(1, [&] {
		TestSystem &sys = sword2System();
		sys.setQuitHook(ForkFuzz::publishCounters);
		dir->clearOnRewrite();
		dir->writeFile("resource.inf", inf);
		dir->writeFile("resource.tab", tab);
		dir->writeFile("cd.inf", cd);
		// Every line that could be a cluster name reads the same file.
		std::string name;
		for (byte b : inf) {
			if (b == '\n' || b == '\r' || b == 0) {
				if (plainName(name) && name.size() < 20)
					dir->writeFile(name, cluster);
				name.clear();
			} else {
				name += (char)b;
			}
		}
		if (plainName(name) && name.size() < 20)
			dir->writeFile(name, cluster);
		dir->removeNotRewritten();
		Sword2::Sword2Engine engine(&sys);
		engine._memory = new Sword2::MemoryManager(&engine);
		engine._resman = new Sword2::ResourceManager(&engine);
		// A damaged index shows a message box: Return closes it. An earlier
		// input's Return that no box took goes first.
		Common::Event left;
		while (sys.pendingEventCount() > 0 && sys.pollEvent(left)) {
		}
		sys.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		if (!engine._resman->loadIndex())
			return;
		Sword2::ResourceManager *res = engine._resman;
		for (uint32 r = 0; r < res->totalResFiles() && r < 64; r++) {
			if (!res->resourceExists(r))
				continue;
			const byte *bytes = res->openResource(r);
			fuzzCheck(bytes != nullptr && res->fetchLen(r) >= 44);
			res->fetchType(bytes);
			res->releaseResource(r);
		}
		res->nukeAll(false);
	}, data, size);
}
