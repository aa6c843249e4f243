#ifndef FUZZ_SKY_FUZZ_H
#define FUZZ_SKY_FUZZ_H

// What the Sky harnesses share: a file of the game written again in part.
// The dinner table of a release holds thousands of entries, of which an
// input changes one or two; the rest stays on disk from the first input.
//
//   SkyFuzz::writeInPlace(dir, "sky.dnr", 4, entries, false);   // a few bytes at 4
//   SkyFuzz::writeInPlace(dir, "sky.dsk", at, module, true);    // the file ends behind them

#include <stdio.h>
#include <unistd.h>

#include <vector>

#include "common/types.h"
#include "fuzz/fuzz_kit.h"
#include "test/support/temp_dir.h"

namespace SkyFuzz {

// Writes bytes at a place of a file that exists; the file then ends behind
// them when cut is set.
inline void writeInPlace(const TempDir &dir, const char *name, long at, const std::vector<byte> &bytes, bool cut) {
	FILE *f = fopen(dir.file(name).c_str(), "r+b");
	fuzzCheck(f != nullptr);
	fuzzCheck(fseek(f, at, SEEK_SET) == 0);
	if (!bytes.empty())
		fuzzCheck(fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
	fflush(f);
	if (cut)
		fuzzCheck(ftruncate(fileno(f), at + (long)bytes.size()) == 0);
	fclose(f);
}

} // End of namespace SkyFuzz

#endif
