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
	FuzzInput input(data, size);
	const uint16 bankSize = input.frontBE16();
	const bool repeat = ((size - 2) & 1) != 0;
	const std::vector<byte> bankBytes = input.front(bankSize);
	const std::vector<byte> scoreBytes = input.rest();
	Audio::Infogrames::Instruments bank;
	Common::MemoryReadStream bankIn(bankBytes.data(), (uint32)bankBytes.size());
	bank.load(bankIn);
	Audio::Infogrames player(bank, repeat, 4000, 80);
	Common::MemoryReadStream score(scoreBytes.data(), (uint32)scoreBytes.size());
	if (!player.load(score))
		return 0;
	int16 out[2048];
	for (int i = 0; i < 8 && !player.endOfData(); i++)
		fuzzCheck(player.readSamples(out, 2048) == 2048);
	player.unload();
	return 0;
}
