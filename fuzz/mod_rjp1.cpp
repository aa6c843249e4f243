// The Rjp1 loader and player over arbitrary bytes: the first two bytes give
// the length of the song file, the rest after it is the instruments file,
// and the third byte the subsong.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/amiga_fuzz.h"
#include "sound/mods/rjp1.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	installFuzzSystem();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 3)
		return 0;
	FuzzInput input(data, size);
	const uint16 songSize = input.frontBE16();
	const int subsong = input.frontByte();
	const std::vector<byte> songBytes = input.front(songSize);
	const std::vector<byte> instBytes = input.rest();
	Common::MemoryReadStream song(songBytes.data(), (uint32)songBytes.size());
	Common::MemoryReadStream inst(instBytes.data(), (uint32)instBytes.size());
	Audio::AudioStream *s = Audio::makeRjp1Stream(&song, &inst, subsong, 4000, false);
	playSome(s);
	return 0;
}
