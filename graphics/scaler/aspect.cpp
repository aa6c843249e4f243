#include "graphics/scaler/intern.h"

#include <stddef.h>
#include <string.h>

// Every 5 real lines 5k .. 5k+4 become 6 stretched lines 6k .. 6k+5: copies
// of 5k and 5k+4 at 6k and 6k+5, and between them blends of neighbouring
// lines. Blended lines are made two pixels at a time in 32-bit words.

namespace {

template<int format>
struct WordMasks;

template<>
struct WordMasks<PixelFormat565> {
	enum : uint32 {
		halving = 0x7BEF7BEF,
		lowBit = 0x08210821,
		quartering = 0x39E739E7,
		lowTwoBits = 0x18631863
	};
};

template<>
struct WordMasks<PixelFormat555> {
	enum : uint32 {
		halving = 0x3DEF3DEF,
		lowBit = 0x04210421,
		quartering = 0x1CE71CE7,
		lowTwoBits = 0x0C630C63
	};
};

// (3a + b) / 4 per channel of both pixels, rounded down.
template<int format>
inline uint32 blendWords31(uint32 a, uint32 b) {
	const uint32 q = WordMasks<format>::quartering;
	const uint32 l = WordMasks<format>::lowTwoBits;
	return 3 * ((a >> 2) & q) + ((b >> 2) & q) + (((3 * (a & l) + (b & l)) >> 2) & l);
}

// (a + b) / 2 per channel of both pixels, rounded down.
template<int format>
inline uint32 blendWords11(uint32 a, uint32 b) {
	const uint32 h = WordMasks<format>::halving;
	return ((a >> 1) & h) + ((b >> 1) & h) + (a & b & WordMasks<format>::lowBit);
}

template<int format, bool weightOnSource, bool halves>
inline void blendLine(uint8 *dst, const uint8 *src, const uint8 *above, int words) {
	for (int j = 0; j < words; j++) {
		uint32 s, a;
		memcpy(&s, src + 4 * j, 4);
		memcpy(&a, above + 4 * j, 4);
		uint32 d;
		if (halves)
			d = blendWords11<format>(s, a);
		else
			d = weightOnSource ? blendWords31<format>(s, a) : blendWords31<format>(a, s);
		memcpy(dst + 4 * j, &d, 4);
	}
}

template<int format>
int stretchForAspectImpl(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int realTop) {
	const int last = (realTop + height - 1) + (realTop + height) / 5;
	// A rectangle without columns has nothing to stretch; a negative width
	// taken as a byte count for the copied lines would run past the surface.
	if (last < y || width <= 0)
		return last - y + 1;

	uint8 *const column = buf + 2 * x;
	// Real line r of the picture lies on surface line r + lineShift.
	const ptrdiff_t lineShift = (ptrdiff_t)y - realTop;
	const int words = width / 2;
	int fiveTimes = 5 * last + 4;
	for (int s = last; s >= y; s--, fiveTimes -= 5) {
		const int r = fiveTimes / 6;
		const uint8 *src = column + (r + lineShift) * (ptrdiff_t)pitch;
		uint8 *dst = column + (ptrdiff_t)s * pitch;
		switch (s % 6) {
		case 1:
			blendLine<format, true, false>(dst, src, src - pitch, words);
			break;
		case 2:
		case 3:
			blendLine<format, false, true>(dst, src, src - pitch, words);
			break;
		case 4:
			blendLine<format, false, false>(dst, src, src - pitch, words);
			break;
		default:
			if (src != dst)
				memcpy(dst, src, (size_t)width * 2);
			break;
		}
	}
	return last - y + 1;
}

} // End of anonymous namespace

int stretchForAspect(uint8 *buf, uint32 pitch, int width, int height, int x, int y, int realTop) {
	if (scalerPixelFormat == PixelFormat565)
		return stretchForAspectImpl<PixelFormat565>(buf, pitch, width, height, x, y, realTop);
	return stretchForAspectImpl<PixelFormat555>(buf, pitch, width, height, x, y, realTop);
}

void alignRectToStretchGrid(int &x, int &y, int &w, int &h) {
	// An empty rectangle is aligned like any other: the caller clips the
	// result and drops what is left empty.
	// Whole groups of 5 lines: a group's 6 stretched lines are made from its
	// own 5 lines alone, so neither the top line nor the lines below the
	// rectangle are blended with lines that an earlier update left behind.
	const int topOffset = ((y % 5) + 5) % 5;
	y -= topOffset;
	h += topOffset;
	const int bottomOffset = (((y + h) % 5) + 5) % 5;
	if (bottomOffset)
		h += 5 - bottomOffset;

	// Blended lines are made two pixels at a time.
	if (x & 1) {
		x--;
		w++;
	}
	if (w & 1)
		w++;
}
