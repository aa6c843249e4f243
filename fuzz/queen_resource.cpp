// The Queen data file's entry-table reader over arbitrary bytes, and the
// room and panel picture decoders that read the entries. The first byte
// chooses the reader.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "common/stream.h"
#include "engines/queen/display.h"
#include "engines/queen/resource.h"
#include "fuzz/fuzz_kit.h"

namespace {

uint8 g_picture[Queen::BACKDROP_W * Queen::BACKDROP_H];
uint8 g_palette[256 * 3];

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	FuzzInput input(data, size);
	const uint8 kind = input.frontByte() % 3;
	const std::vector<byte> file = input.rest();
	const uint8 *body = file.data();
	const uint32 bodySize = (uint32)file.size();
	uint16 w = 0, h = 0;
	switch (kind) {
	case 0: {
		Common::MemoryReadStream in(body, bodySize);
		int count = -1;
		Queen::ResourceEntry *table = Queen::Resource::readTableEntries(&in, &count);
		fuzzCheck((table != 0) == (count > 0));
		fuzzCheck((uint32)count * 21 + 2 <= bodySize || count == 0);
		for (int i = 0; i < count; ++i)
			fuzzCheck(strlen(table[i].filename) <= 12);
		delete[] table;
		break;
	}
	case 1:
		Queen::Display::decodePCX(body, bodySize, g_picture, Queen::BACKDROP_W, Queen::BACKDROP_H, &w, &h, g_palette, 0, 256);
		fuzzCheck(w <= Queen::BACKDROP_W && h <= Queen::BACKDROP_H);
		break;
	default:
		Queen::Display::decodeILBM(body, bodySize, g_picture, Queen::BACKDROP_W, Queen::BACKDROP_H, &w, &h, g_palette, 0, 32);
		fuzzCheck(w <= Queen::BACKDROP_W && h <= Queen::BACKDROP_H);
		break;
	}
	return 0;
}
