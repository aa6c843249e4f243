#ifndef FUZZ_GOB_FUZZ_H
#define FUZZ_GOB_FUZZ_H

// What the Gob harnesses share: their seeds, written by the engine's own
// writers into the folder that GOB_SEEDS names (once per run), and the
// rigs their inputs play on, made once in the parent.
//
//   GobFuzz::writeSeedsOnRequest(writeSeeds);   // first thing of an input
//   static GobFixture::Rig &r = GobFuzz::makeRig(GobFixture::kVersion2);
//   return ForkFuzz::runInReusedChild(1, [&] {
//       GobFuzz::freshEngine(r);                 // as new, whatever came before
//       ...
//   }, data, size);
//
// A rig's engine is made over the system, the files and the settings in
// force then; only the rig made last is fresh. freshEngine leaves a rig
// that another input played on, or that was made before another, with a
// new engine over its own system, files and settings, so that every input
// plays as if alone. An input writes the files it plays, then removes
// with game->removeNotRewritten() those an earlier input wrote and it did
// not; the files written again keep their entries.

#include <stdlib.h>

#include "engines/gob/inter.h"
#include "test/engines/gob/rig.h"
#include "test/support/test_system.h"

namespace GobFuzz {

inline void writeSeedsOnRequest(void (*writeSeeds)(const char *dir)) {
	static bool written = false;
	const char *dir = getenv("GOB_SEEDS");
	if (dir && !written)
		writeSeeds(dir);
	written = true;
}

// The rig whose engine is as it was made, with its system, files and
// settings in force; none once an input played on it.
inline GobFixture::Rig *&freshRig() {
	static GobFixture::Rig *fresh = nullptr;
	return fresh;
}

inline GobFixture::Rig &makeRig(GobFixture::Version version) {
	GobFixture::Rig *r = new GobFixture::Rig(version);
	freshRig() = r;
	return *r;
}

inline void freshEngine(GobFixture::Rig &r) {
	if (&r != freshRig()) {
		r.system->makeCurrent();
		r.startOver();
	}
	freshRig() = nullptr;
}

// A harness's game ends at its first look at the player's input, where a
// quit waits; the scripts look every so many loop passes, so an input's
// loop ran the game's 256 passes of its body first, most of the input's
// time. A few passes still take a loop round and back to what it steers.
const uint32 kPassesPerPoll = 16;

inline void pollSooner(GobFixture::Rig &r) {
	r.engine->_inter->_passesPerPoll = kPassesPerPoll;
}

} // End of namespace GobFuzz

#endif
