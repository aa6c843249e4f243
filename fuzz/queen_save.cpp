// The Queen saved-game reader over arbitrary bytes: the input is a slot's
// file, which the engine loads through its save-file manager while a game
// (the small one of bench/queen_room_game.h) runs. Each input starts from the
// same state, loaded from a save of the game's start. The engine writes its
// state before and after the load; the two blocks must be equal (the save
// was turned down whole and the restore step did not run) or the second
// must be the file's own block as the loader takes it in (the save was
// taken whole and the restore step ran), and then the loaded room is
// entered. The slot list shows the file's description, always ended.
// Nothing may read out of bounds.
//
// The seeds in fuzz/corpus/queen_save/ are saves that the engine wrote;
//   QUEEN_SAVE_SEEDS=<dir> fuzz_queen_save -runs=0
// writes them again (after a change to the game's tables).

#include <stdlib.h>

#include "fuzz/queen_save_harness.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	if (const char *dir = getenv("QUEEN_SAVE_SEEDS"))
		QueenSaveFuzz::writeSeeds(dir, false);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return QueenSaveFuzz::playSave(false, data, size);
}
