// The Sword1 sprite decoders over arbitrary packed data: the first byte
// picks the codec, the next two the size of the sprite's buffer (at most
// the screen's 50,000 bytes), the rest is the packed data. A decoder never
// writes past the buffer, says so when the data would not fit, and a
// decoder that succeeds into one buffer gives the same pixels into a larger
// one.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/sword1/screen.h"
#include "fuzz/fuzz_kit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	FuzzInput input(data, size);
	typedef bool (*Decoder)(const byte *, uint32, byte *, uint32);
	const Decoder decoders[] = { Sword1::Screen::decompressRLE7, Sword1::Screen::decompressRLE0,
	                             Sword1::Screen::decompressRunCopy };
	const Decoder decode = decoders[input.frontByte() % 3];
	const uint32 destSize = input.frontBE16() % (Sword1::RLE_BUFFER_SIZE + 1);
	const std::vector<byte> packed = input.rest();
	// Exactly the buffer's size on the heap, so a write past it is caught.
	std::vector<byte> dest(destSize);
	std::vector<byte> larger((size_t)destSize + 70000, 0);
	const bool fits = decode(packed.data(), (uint32)packed.size(), dest.data(), destSize);
	const bool fitsLarger = decode(packed.data(), (uint32)packed.size(), larger.data(), (uint32)larger.size());
	if (fits) {
		fuzzCheck(fitsLarger);
		fuzzCheck(destSize == 0 || memcmp(dest.data(), larger.data(), destSize) == 0);
	}
	return 0;
}
