#ifndef FUZZ_SWORD2_FUZZ_H
#define FUZZ_SWORD2_FUZZ_H

// What the Sword2 harnesses share: their seeds, written by the builder's
// writers when SWORD2_SEEDS names a folder:
//   SWORD2_SEEDS=<dir> fuzz_sword2_<what> -runs=0

#include <stdlib.h>

#include <string>
#include <vector>

#include "common/types.h"
#include "fuzz/fuzz_kit.h"
#include "gui/newgui.h"
#include "test/engines/sword2/game_files.h"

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
// rather than every child building it again.
inline void makeGuiOnce() {
	static bool made = false;
	if (!made) {
		Sword2Fixture::sword2System();
		GUI::NewGui::instance();
	}
	made = true;
}

} // End of namespace Sword2Fuzz

#endif
