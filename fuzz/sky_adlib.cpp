// The Sky AdLib channel over arbitrary channel byte code, in a music file
// whose instrument levels are 0 (so that a level never overflows) and
// whose commands without a meaning are taken out of the input. A stream
// must end or loop without hanging, and read and write only inside the
// music file.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/sky/music/adlibchannel.h"
#include "fuzz/fuzz_kit.h"
#include "sound/fmopl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static OplChip *opl = createAdlibOPL(22050);
	const uint32 streamAt = 0x100, streamMax = 0x6FE;
	std::vector<byte> file(0x2500, 0);
	const size_t n = size < streamMax ? size : streamMax;
	for (size_t i = 0; i < n; i++) {
		byte b = data[i];
		const byte nibble = b & 0x0F;
		// Commands 4, 10, 11, 13, 14 and 15 stop the game: left out.
		if (b >= 0x90 && b != 0xFF && (nibble == 4 || nibble == 10 || nibble == 11 || nibble >= 13))
			b = 0xFF;
		file[streamAt + i] = b;
	}
	const Sky::AdlibTables tables = { 0x1480, 0x7FE, 0x1400, 0xDFE, 0xE10, 0xF5F };
	Sky::AdlibChannel channel(opl, file.data(), (uint32)file.size(), tables, (uint16)streamAt);
	for (int poll = 0; poll < 200 && channel.isActive(); poll++)
		channel.process((uint16)(1 + poll % 9));
	int16 samples[64];
	oplGenerate(opl, samples, 64);
	return 0;
}
