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
	size_t songSize = (data[0] << 8) | data[1];
	const int subsong = data[2];
	data += 3;
	size -= 3;
	if (songSize > size)
		songSize = size;
	Common::MemoryReadStream song(data, (uint32)songSize);
	Common::MemoryReadStream inst(data + songSize, (uint32)(size - songSize));
	Audio::AudioStream *s = Audio::makeRjp1Stream(&song, &inst, subsong, 4000, false);
	playSome(s);
	return 0;
}
