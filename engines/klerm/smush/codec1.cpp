#include "engines/klerm/smush/codec1.h"

#include "common/endian.h"
#include "common/util.h"

#include <string.h>

namespace Klerm {

namespace {

// Copies the pixels of a literal run that are not 0, the transparent
// colour: eight at a time where none of the eight is 0, as most are.
void copyOpaque(byte *dst, const byte *src, int count) {
	const uint64 ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
	int i = 0;
	for (; i + 8 <= count; i += 8) {
		uint64 eight;
		memcpy(&eight, src + i, 8);
		if (((eight - ones) & ~eight & highs) == 0) {
			memcpy(dst + i, &eight, 8);
			continue;
		}
		for (int k = i; k < i + 8; k++)
			if (src[k])
				dst[k] = src[k];
	}
	for (; i < count; i++)
		if (src[i])
			dst[i] = src[i];
}

} // End of anonymous namespace

void smushDecodeRLE(byte *dst, const byte *src, int left, int top, int width, int height, int pitch, uint32 dstSize,
                    uint32 srcSize) {
	if (height <= 0)
		return;
	const byte *const end = src + srcSize;
	// The position may leave the surface on either side and come back.
	int64 pos = (int64)top * pitch + left;
	for (int line = 0; line < height && end - src >= 2; line++) {
		int count = READ_LE_UINT16(src);
		src += 2;
		while (count > 0 && src < end) {
			const byte code = *src++;
			const int num = (code >> 1) + 1;
			// The part of the run that lies on the surface, found once: a
			// check for every pixel cost more than drawing it.
			const int64 from = pos < 0 ? 0 : pos, to = MIN<int64>(pos + num, (int64)dstSize);
			if (code & 1) {
				if (src >= end)
					return;
				const byte color = *src++;
				if (color && from < to)
					memset(dst + from, color, (size_t)(to - from));
				count -= 2;
			} else {
				if (end - src < num)
					return;
				if (from < to)
					copyOpaque(dst + from, src + (from - pos), (int)(to - from));
				src += num;
				count -= num + 1;
			}
			pos += num;
		}
		pos += pitch - width;
	}
}

} // End of namespace Klerm
