// The ADPCM decoders over arbitrary bytes. The first four bytes choose the
// encoding, the channel count, the block alignment and the request size.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "fuzz/fuzz_kit.h"
#include "sound/adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 4)
		return 0;
	FuzzInput input(data, size);
	const Audio::ADPCMType type = (Audio::ADPCMType)(input.frontByte() % 3);
	const int channels = 1 + (input.frontByte() & 1);
	const uint32 blockAlign = 1 + input.frontByte() * 2;
	const int request = 1 + (input.frontByte() % 64);
	const std::vector<byte> body = input.rest();
	Common::MemoryReadStream in(body.data(), (uint32)body.size());
	Audio::ADPCMInputStream *s = Audio::makeADPCMStream(&in, (uint32)body.size(), type, 22050, channels, blockAlign);
	int16 out[64 + 8];
	for (int i = 0; i < 4 * 4096 && !s->endOfData(); i++) {
		out[request] = 0x1234;
		int got = s->readSamples(out, request);
		fuzzCheck(got >= 0 && got <= request && out[request] == 0x1234);
		if (got == 0)
			break;
	}
	delete s;
	return 0;
}
