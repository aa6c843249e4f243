#include "engines/gob/gob.h"
#include "engines/gob/sprite_output.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

// The first bytes of a packed sprite: 1, 2, then its packing.
enum {
	kSpriteMark0 = 1,
	kSpriteMark1 = 2,
	kPackingRaw = 2
};

} // End of anonymous namespace

char Video_v1::unpackSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
                            int16 transp, SurfaceDesc *dest) {
	if (!dest)
		return 1;
	_vm->validateVideoMode(dest->_mode);
	if (size < 3 || sprBuf[0] != kSpriteMark0 || sprBuf[1] != kSpriteMark1)
		return 0;

	if (sprBuf[2] == kPackingRaw) {
		if (width > 0 && height > 0) {
			// A cut-off picture shows the rows it has.
			const int16 rows = (int16)MIN<uint32>(height, (size - 3) / width);
			if (rows > 0)
				drawRawSprite(sprBuf + 3, width, rows, x, y, transp, dest);
		}
		return 1;
	}

	if (size < kSpriteHeaderSize)
		return 1;
	SpriteOutput out(dest, width, height, x, y, transp != 0);
	if (out.done())
		return 1;
	byte window[kSpriteWindowSize];
	memset(window, ' ', kSpriteWindowFill);
	memset(window + kSpriteWindowFill, 0, kSpriteWindowSize - kSpriteWindowFill);
	uint32 r = kSpriteWindowFill;
	// Version 1 counts every pixel produced, literal or copied.
	uint16 count = sprBuf[3] | (sprBuf[4] << 8);
	const byte *in = sprBuf + kSpriteHeaderSize;
	const byte *const end = sprBuf + size;
	uint16 control = 0;

	for (;;) {
		control >>= 1;
		if (!(control & 0x100)) {
			if (in >= end)
				break;
			control = *in++ | 0xFF00;
		}
		if (control & 1) {
			if (in >= end)
				break;
			const byte b = *in++;
			if (!out.put(b) || count == 1)
				break;
			window[r] = b;
			r = (r + 1) & kSpriteWindowMask;
			count--;
			continue;
		}
		if (end - in < 2)
			break;
		const uint32 pos = in[0] | ((in[1] & 0xF0) << 4);
		const uint32 length = (in[1] & 0x0F) + 3;
		in += 2;
		bool finished = false;
		for (uint32 k = 0; k < length; k++) {
			const byte b = window[(pos + k) & kSpriteWindowMask];
			if (!out.put(b) || count == 1) {
				finished = true;
				break;
			}
			window[r] = b;
			r = (r + 1) & kSpriteWindowMask;
			count--;
		}
		if (finished)
			break;
	}
	return 1;
}

} // End of namespace Gob
