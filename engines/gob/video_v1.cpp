#include "engines/gob/gob.h"
#include "engines/gob/lzss.h"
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
	// Version 1 counts every pixel produced, literal or copied; the 16-bit
	// count runs down from 0 through 65535, so 0 stands for 65536.
	const uint32 count = sprBuf[3] | (sprBuf[4] << 8);
	LzssDecoder decoder(sprBuf + kSpriteHeaderSize, sprBuf + size, kSpriteWindowFill, false);
	drawLzssSprite(decoder, out, MIN<uint32>(count ? count : 0x10000, out.pixelsLeft()));
	return 1;
}

} // End of namespace Gob
