#ifndef FUZZ_SWORD2_FUZZ_H
#define FUZZ_SWORD2_FUZZ_H

// What the Sword2 harnesses share: their seeds, written by the builder's
// writers when SWORD2_SEEDS names a folder:
//   SWORD2_SEEDS=<dir> fuzz_sword2_<what> -runs=0

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/config-manager.h"
#include "common/types.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fuzz_kit.h"
#include "gui/newgui.h"
#include "test/engines/sword2/game_files.h"
#include "test/support/test_system.h"

namespace Sword2Fuzz {

inline void writeSeed(const char *dir, const char *name, const std::vector<byte> &bytes) {
	writeSeedFile(dir, name, bytes);
}

// Once per run.
inline void writeSeedsOnRequest(void (*writeSeeds)(const char *dir)) {
	static bool written = false;
	const char *dir = getenv("SWORD2_SEEDS");
	if (dir && !written)
		writeSeeds(dir);
	written = true;
}

// Makes the GUI on the game's platform before the first input's child, so
// that a message box (a damaged file's, a refused save's) finds it made
// rather than every child building it again. Such a box says the same
// whatever the bytes, and drawing it cost more than all else an input
// did: the GUI draws in the plain theme, on a small overlay.
inline void makeGuiOnce() {
	static bool made = false;
	if (!made) {
		TestSystem &system = Sword2Fixture::sword2System();
		system.setOverlaySize(80, 50);
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		GUI::NewGui::instance();
	}
	made = true;
}

// Runs the test system's clock thirty times as fast in every wait: a fade
// of 0.75 s then takes three frames of 0.6 s, the first and the second
// partly faded. Fades the same whatever the bytes cost more frames than
// all else an input did (a refused save's message, a script's fades).
inline void quickenClock() {
	TestSystem &system = Sword2Fixture::sword2System();
	system.setDelayHook([](uint msecs) { Sword2Fixture::sword2System().advanceMillis(29 * msecs); });
}

// Starts a game made once again as init starts it: every resource read
// afresh, a new logic (run list, kills, events, syncs, the router and its
// walk grids), the boot script.
inline void startAgain(Sword2::Sword2Engine *e) {
	e->_resman->expelAll();
	delete e->_logic;
	e->_logic = new Sword2::Logic(e);
	e->openPersistentResources();
	e->_logic->setVar(Sword2::DEMO, e->isDemo() ? 1 : 0);
	e->startGame();
	e->_screen->beginGameCycle();
}

// One resource of a game made once whose bytes each input gives anew. The
// cluster file keeps room for the largest; an input's bytes are written
// there, and the resource's length in the cluster's table, which the
// engine read once, becomes theirs: the engine sees what it would read
// from a file that held them.
//
//   Sword2Fuzz::InputResource grid(kGrid, 65536);
//   grid.reserve(rig.files);              // before the start
//   rig.start();
//   grid.locate(rig);                     // after it
//   grid.put(rig.engine->_resman, bytes); // for each input
class InputResource {
public:
	InputResource(uint32 res, size_t capacity) : _res(res), _capacity(capacity) {}

	// Room for the largest, of bytes found nowhere else in the game; the
	// resource's own bytes until the first put.
	void reserve(Sword2Fixture::GameFiles &files, const Sword2Fixture::Bytes &first) {
		fuzzCheck(first.size() <= _capacity);
		_room = first;
		uint32 seed = 0x2545F491;
		while (_room.size() < _capacity) {
			seed = seed * 1103515245 + 12345;
			_room.push_back((byte)(seed >> 16));
		}
		files.game.resource(_res) = _room;
	}

	void locate(Sword2Fixture::Rig &rig) {
		Sword2::ResourceManager *res = rig.engine->_resman;
		for (uint32 c = 0; c < res->clusterCount() && _file.empty(); c++) {
			const Sword2Fixture::Bytes bytes = rig.dir.readFile(res->cluster(c).clusterName);
			const auto at = std::search(bytes.begin(), bytes.end(), _room.begin(), _room.end());
			if (at == bytes.end())
				continue;
			_file = rig.dir.file(res->cluster(c).clusterName);
			_offset = (uint32)(at - bytes.begin());
			// The cluster's table is read with its first resource.
			res->openResource(_res);
			res->releaseResource(_res);
			const Sword2::ResourceFile &cluster = res->cluster(c);
			for (int32 e = 0; e < cluster.entryCount; e++)
				if (cluster.entryTab[e].offset == _offset)
					_entry = &cluster.entryTab[e];
		}
		fuzzCheck(_entry != nullptr);
	}

	void put(Sword2::ResourceManager *res, const Sword2Fixture::Bytes &bytes) {
		fuzzCheck(bytes.size() <= _capacity);
		res->expelResource(_res);
		FILE *f = fopen(_file.c_str(), "r+b");
		fuzzCheck(f != nullptr);
		fuzzCheck(fseek(f, (long)_offset, SEEK_SET) == 0 && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
		fclose(f);
		_entry->length = (uint32)bytes.size();
	}

private:
	uint32 _res;
	size_t _capacity;
	Sword2Fixture::Bytes _room;
	std::string _file;
	uint32 _offset = 0;
	Sword2::ClusterEntry *_entry = nullptr;
};

} // End of namespace Sword2Fuzz

#endif
