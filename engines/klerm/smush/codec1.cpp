#include "engines/klerm/smush/codec1.h"

#include "common/endian.h"

namespace Klerm {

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
			if (code & 1) {
				if (src >= end)
					return;
				const byte color = *src++;
				if (color) {
					for (int i = 0; i < num; i++)
						if ((uint64)(pos + i) < dstSize)
							dst[pos + i] = color;
				}
				count -= 2;
			} else {
				if (end - src < num)
					return;
				for (int i = 0; i < num; i++)
					if (src[i] && (uint64)(pos + i) < dstSize)
						dst[pos + i] = src[i];
				src += num;
				count -= num + 1;
			}
			pos += num;
		}
		pos += pitch - width;
	}
}

} // End of namespace Klerm
