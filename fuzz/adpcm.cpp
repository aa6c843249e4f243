// The ADPCM decoders over arbitrary bytes. The first four bytes choose the
// encoding, the channel count, the block alignment and the request size.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "sound/adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4)
		return 0;
	const Audio::ADPCMType type = (Audio::ADPCMType)(data[0] % 3);
	const int channels = 1 + (data[1] & 1);
	const uint32 blockAlign = 1 + data[2] * 2;
	const int request = 1 + (data[3] % 64);
	Common::MemoryReadStream in(data + 4, (uint32)(size - 4));
	Audio::ADPCMInputStream *s = Audio::makeADPCMStream(&in, (uint32)(size - 4), type, 22050, channels, blockAlign);
	int16 out[64 + 8];
	for (int i = 0; i < 4 * 4096 && !s->endOfData(); i++) {
		out[request] = 0x1234;
		int got = s->readSamples(out, request);
		if (got < 0 || got > request || out[request] != 0x1234)
			__builtin_trap();
		if (got == 0)
			break;
	}
	delete s;
	return 0;
}
