// The Queen frame-bank reader and frame decoders over arbitrary bytes. The
// first byte chooses the PC or the Amiga layout; every frame of a bank that
// loads is unpacked, overpacked onto another slot and fetched.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "common/codes.h"
#include "engines/queen/bankman.h"
#include "fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	FuzzInput input(data, size);
	const int32 platform = (input.frontByte() & 1) ? Common::kPlatformAmiga : Common::kPlatformPC;
	const std::vector<byte> file = input.rest();
	Queen::BankManager bm(0, platform);
	uint8 *bank = new uint8[size];
	if (!file.empty())
		memcpy(bank, file.data(), file.size());
	if (!bm.loadFromBuffer("FUZZ.BBK", 5, bank, (uint32)file.size()))
		return 0;
	const uint16 frames = bm.frameCount(5);
	fuzzCheck(frames < Queen::MAX_BANK_SIZE);
	for (uint16 i = 0; i <= frames + 1; ++i) {
		bm.unpack(i, 40, 5);
		Queen::BobFrame *f = bm.fetchFrame(40);
		uint32 sum = 0;
		for (uint32 p = 0; p < (uint32)f->width * f->height; ++p)
			sum += f->data[p];
		(void)sum;
		bm.overpack(frames + 1 - i, 40, 5);
		bm.fetchFrame(40);
	}
	return 0;
}
