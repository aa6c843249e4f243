#ifndef FUZZ_GOB_FUZZ_H
#define FUZZ_GOB_FUZZ_H

// What the Gob harnesses share: their seeds, written by the engine's own
// writers into the folder that GOB_SEEDS names (once per run).
//
//   GobFuzz::writeSeedsOnRequest(writeSeeds);   // first thing of an input

#include <stdlib.h>

namespace GobFuzz {

inline void writeSeedsOnRequest(void (*writeSeeds)(const char *dir)) {
	static bool written = false;
	const char *dir = getenv("GOB_SEEDS");
	if (dir && !written)
		writeSeeds(dir);
	written = true;
}

} // End of namespace GobFuzz

#endif
