// The Infogrames bank and score readers and the player over arbitrary bytes:
// the first two bytes give the length of the instruments file, the score
// follows it.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/amiga_fuzz.h"
#include "sound/mods/infogrames.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	installFuzzSystem();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2)
		return 0;
	size_t bankSize = (data[0] << 8) | data[1];
	data += 2;
	size -= 2;
	if (bankSize > size)
		bankSize = size;
	Audio::Infogrames::Instruments bank;
	Common::MemoryReadStream bankIn(data, (uint32)bankSize);
	bank.load(bankIn);
	Audio::Infogrames player(bank, (size & 1) != 0, 4000, 80);
	Common::MemoryReadStream score(data + bankSize, (uint32)(size - bankSize));
	if (!player.load(score))
		return 0;
	int16 out[2048];
	for (int i = 0; i < 8 && !player.endOfData(); i++)
		if (player.readSamples(out, 2048) != 2048)
			__builtin_trap();
	player.unload();
	return 0;
}
