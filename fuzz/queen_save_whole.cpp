// The Queen saved-game reader over saves of a whole game's size: as
// fuzz/queen_save.cpp, over a game with the tables of a whole release (150
// rooms, over a thousand objects), whose saves are some 25 KB.
//
// The seed in fuzz/corpus/queen_save_whole/ is a save the engine wrote;
//   QUEEN_SAVE_SEEDS=<dir> fuzz_queen_save_whole -runs=0
// writes it again (after a change to the game's tables).

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include "fuzz/queen_save_harness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("QUEEN_SAVE_SEEDS"))
		QueenSaveFuzz::writeSeeds(dir, true);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return QueenSaveFuzz::playSave(true, data, size);
}
