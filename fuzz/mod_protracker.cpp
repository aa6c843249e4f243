// The ProTracker loader and player over arbitrary bytes, played for a few
// seconds at a low rate so that many ticks pass.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/amiga_fuzz.h"
#include "sound/mods/protracker.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	installFuzzSystem();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream in(data, (uint32)size);
	Audio::AudioStream *s = Modules::makeProtrackerStream(&in, 4000, (size & 1) != 0);
	playSome(s);
	return 0;
}
