#include "engines/gob/gob.h"
#include "engines/gob/sprite_output.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kSpriteMark0 = 1,
	kSpriteMark1 = 2,
	kPackingLzss = 1,
	kPackingRaw = 2,
	kShortMaxLength = 18,
	kMarkerSize = 4
};

// The words 0x1234 and 0x5678 after the count choose the long-length form.
const byte kLongFormMarker[kMarkerSize] = { 0x34, 0x12, 0x78, 0x56 };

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
	uint32 count = sprBuf[3] | (sprBuf[4] << 8) | (sprBuf[5] << 16) | ((uint32)sprBuf[6] << 24);
	const byte *in = sprBuf + kSpriteHeaderSize;
	const byte *const end = sprBuf + size;
	const bool longForm = (uint32)(end - in) >= kMarkerSize && memcmp(in, kLongFormMarker, kMarkerSize) == 0;
	byte window[kSpriteWindowSize];
	uint32 r;
	if (longForm) {
		in += kMarkerSize;
		memset(window, ' ', kSpriteLongWindowFill);
		memset(window + kSpriteLongWindowFill, 0, kSpriteWindowSize - kSpriteLongWindowFill);
		r = kSpriteLongWindowFill;
	} else {
		memset(window, ' ', kSpriteWindowFill);
		memset(window + kSpriteWindowFill, 0, kSpriteWindowSize - kSpriteWindowFill);
		r = kSpriteWindowFill;
	}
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
			if (!out.put(b))
				break;
			window[r] = b;
			r = (r + 1) & kSpriteWindowMask;
			if (count == 1)
				break;
			count--;
			continue;
		}
		if (end - in < 2)
			break;
		const uint32 pos = in[0] | ((in[1] & 0xF0) << 4);
		uint32 length = (in[1] & 0x0F) + 3;
		in += 2;
		if (longForm && length == kShortMaxLength) {
			if (in >= end)
				break;
			length = *in++ + kShortMaxLength;
		}
		bool rowsDone = false;
		for (uint32 k = 0; k < length; k++) {
			const byte b = window[(pos + k) & kSpriteWindowMask];
			window[r] = b;
			r = (r + 1) & kSpriteWindowMask;
			if (!out.put(b)) {
				rowsDone = true;
				break;
			}
		}
		// The version-2 count goes down by one per reference, whatever its
		// length; the games' data relies on it.
		if (rowsDone || length >= count)
			break;
		count--;
	}
	return 1;
}

} // End of namespace Gob
