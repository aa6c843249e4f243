#include "engines/gob/gob.h"
#include "engines/gob/lzss.h"
#include "engines/gob/sprite_output.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kSpriteMark0 = 1,
	kSpriteMark1 = 2,
	kPackingLzss = 1,
	kPackingRaw = 2
};

} // End of anonymous namespace

char Video_v2::unpackSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
                            int16 transp, SurfaceDesc *dest) {
	if (!dest)
		return 1;
	_vm->validateVideoMode(dest->_mode);
	if (size < 3 || sprBuf[0] != kSpriteMark0 || sprBuf[1] != kSpriteMark1)
		return 0;
	if (sprBuf[2] == kPackingRaw) {
		if (width > 0 && height > 0) {
			const int16 rows = (int16)MIN<uint32>(height, (size - 3) / width);
			if (rows > 0)
				drawRawSprite(sprBuf + 3, width, rows, x, y, transp, dest);
		}
		return 1;
	}
	if (sprBuf[2] != kPackingLzss)
		return 0;
	if (size < kSpriteHeaderSize)
		return 1;

	SpriteOutput out(dest, width, height, x, y, transp != 0);
	if (out.done())
		return 1;
	const uint32 count = sprBuf[3] | (sprBuf[4] << 8) | (sprBuf[5] << 16) | ((uint32)sprBuf[6] << 24);
	const byte *in = sprBuf + kSpriteHeaderSize;
	const byte *const end = sprBuf + size;
	const bool longForm = takeLongFormMarker(in, end);
	// The version-2 count goes down by one per item, a reference of any
	// length counting once; the games' data relies on it.
	LzssDecoder decoder(in, end, longForm ? kSpriteLongWindowFill : kSpriteWindowFill, longForm, true, count);
	drawLzssSprite(decoder, out, out.pixelsLeft());
	return 1;
}

} // End of namespace Gob
