// The Queen data file's entry-table reader over arbitrary bytes, and the
// room and panel picture decoders that read the entries. The first byte
// chooses the reader.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "common/stream.h"
#include "engines/queen/display.h"
#include "engines/queen/resource.h"

namespace {

void check(bool condition) {
	if (!condition)
		__builtin_trap();
}

uint8 g_picture[Queen::BACKDROP_W * Queen::BACKDROP_H];
uint8 g_palette[256 * 3];

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const uint8 kind = data[0] % 3;
	const uint8 *body = data + 1;
	const uint32 bodySize = (uint32)(size - 1);
	uint16 w = 0, h = 0;
	switch (kind) {
	case 0: {
		Common::MemoryReadStream in(body, bodySize);
		int count = -1;
		Queen::ResourceEntry *table = Queen::Resource::readTableEntries(&in, &count);
		check((table != 0) == (count > 0));
		check((uint32)count * 21 + 2 <= bodySize || count == 0);
		for (int i = 0; i < count; ++i)
			check(strlen(table[i].filename) <= 12);
		delete[] table;
		break;
	}
	case 1:
		Queen::Display::decodePCX(body, bodySize, g_picture, Queen::BACKDROP_W, Queen::BACKDROP_H, &w, &h, g_palette, 0, 256);
		check(w <= Queen::BACKDROP_W && h <= Queen::BACKDROP_H);
		break;
	default:
		Queen::Display::decodeILBM(body, bodySize, g_picture, Queen::BACKDROP_W, Queen::BACKDROP_H, &w, &h, g_palette, 0, 32);
		check(w <= Queen::BACKDROP_W && h <= Queen::BACKDROP_H);
		break;
	}
	return 0;
}
