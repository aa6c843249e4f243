// Agi picture streams over arbitrary bytes, drawn into a picture buffer
// with guard bytes on both sides: nothing may be written outside it.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "engines/agi/agi.h"
#include "fuzz/fuzz_kit.h"
#include "engines/agi/picture.h"

namespace {

enum { kGuard = 64, kBufferSize = Agi::kPictureWidth * Agi::kPictureHeight };

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static Agi::PictureDecoder decoder(nullptr, nullptr);
	static uint8_t buffer[kBufferSize + 2 * kGuard];
	memset(buffer, 0xA5, sizeof(buffer));
	memset(buffer + kGuard, 0x4F, kBufferSize);
	decoder.drawStream(buffer + kGuard, data, (uint32)size);
	for (int i = 0; i < kGuard; i++) {
		fuzzCheck(buffer[i] == 0xA5);
		fuzzCheck(buffer[kGuard + kBufferSize + i] == 0xA5);
	}
	return 0;
}
