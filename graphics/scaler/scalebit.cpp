#include "graphics/scaler/scalebit.h"

#include "common/debug.h"
#include "graphics/scaler.h"

#include <string.h>

namespace {

// Row pointers address pixel 0; pixel -1 lies just before it. The loads and
// stores go through memcpy, so rows need no alignment.
template<typename Pixel>
inline Pixel load(const uint8 *row, int x) {
	Pixel p;
	memcpy(&p, row + x * (int)sizeof(Pixel), sizeof(Pixel));
	return p;
}

template<typename Pixel>
inline void store(uint8 *row, int x, Pixel p) {
	memcpy(row + x * (int)sizeof(Pixel), &p, sizeof(Pixel));
}

// A pixel is on an edge when its upper and lower neighbours differ and so do
// its left and right ones; everywhere else the block is the pixel repeated.
// The lower half of a block is the upper half with the rows above and below
// exchanged, so one pass serves both: `near` is the row on the side of the
// destination row, `far` the row on the other side.
template<typename Pixel>
void scale2xOuterRow(uint8 *dst, const uint8 *near, const uint8 *centre, const uint8 *far, uint32 width) {
	for (int x = 0; x < (int)width; x++) {
		const Pixel pNear = load<Pixel>(near, x), pFar = load<Pixel>(far, x), p5 = load<Pixel>(centre, x);
		Pixel left = p5, right = p5;
		if (pNear != pFar) {
			const Pixel p4 = load<Pixel>(centre, x - 1), p6 = load<Pixel>(centre, x + 1);
			if (p4 != p6) {
				left = p4 == pNear ? p4 : p5;
				right = pNear == p6 ? p6 : p5;
			}
		}
		store<Pixel>(dst, 2 * x, left);
		store<Pixel>(dst, 2 * x + 1, right);
	}
}

template<typename Pixel>
void scale2xRow(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below,
                uint32 width) {
	scale2xOuterRow<Pixel>(dst0, above, centre, below, width);
	scale2xOuterRow<Pixel>(dst1, below, centre, above, width);
}

// The top and bottom rows of a Scale3x block, with the same exchange.
template<typename Pixel>
void scale3xOuterRow(uint8 *dst, const uint8 *near, const uint8 *centre, const uint8 *far, uint32 width) {
	for (int x = 0; x < (int)width; x++) {
		const Pixel pNear = load<Pixel>(near, x), pFar = load<Pixel>(far, x), p5 = load<Pixel>(centre, x);
		Pixel a = p5, b = p5, c = p5;
		if (pNear != pFar) {
			const Pixel p4 = load<Pixel>(centre, x - 1), p6 = load<Pixel>(centre, x + 1);
			if (p4 != p6) {
				const Pixel nearLeft = load<Pixel>(near, x - 1), nearRight = load<Pixel>(near, x + 1);
				a = p4 == pNear ? p4 : p5;
				b = ((p4 == pNear && p5 != nearRight) || (pNear == p6 && p5 != nearLeft)) ? pNear : p5;
				c = pNear == p6 ? p6 : p5;
			}
		}
		store<Pixel>(dst, 3 * x, a);
		store<Pixel>(dst, 3 * x + 1, b);
		store<Pixel>(dst, 3 * x + 2, c);
	}
}

// The three destination rows are filled one after the other; each pass makes
// the edge test afresh.
template<typename Pixel>
void scale3xRow(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                uint32 width) {
	scale3xOuterRow<Pixel>(dst0, above, centre, below, width);
	for (int x = 0; x < (int)width; x++) {
		const Pixel p2 = load<Pixel>(above, x), p8 = load<Pixel>(below, x), p5 = load<Pixel>(centre, x);
		Pixel a = p5, c = p5;
		if (p2 != p8) {
			const Pixel p4 = load<Pixel>(centre, x - 1), p6 = load<Pixel>(centre, x + 1);
			if (p4 != p6) {
				const Pixel p1 = load<Pixel>(above, x - 1), p3 = load<Pixel>(above, x + 1);
				const Pixel p7 = load<Pixel>(below, x - 1), p9 = load<Pixel>(below, x + 1);
				a = ((p4 == p2 && p5 != p7) || (p4 == p8 && p5 != p1)) ? p4 : p5;
				c = ((p2 == p6 && p5 != p9) || (p8 == p6 && p5 != p3)) ? p6 : p5;
			}
		}
		store<Pixel>(dst1, 3 * x, a);
		store<Pixel>(dst1, 3 * x + 1, p5);
		store<Pixel>(dst1, 3 * x + 2, c);
	}
	scale3xOuterRow<Pixel>(dst2, below, centre, above, width);
}

} // End of anonymous namespace

void scale2xRow8(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width) {
	scale2xRow<uint8>(dst0, dst1, above, centre, below, width);
}

void scale2xRow16(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width) {
	scale2xRow<uint16>(dst0, dst1, above, centre, below, width);
}

void scale2xRow32(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width) {
	scale2xRow<uint32>(dst0, dst1, above, centre, below, width);
}

void scale3xRow8(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                 uint32 width) {
	scale3xRow<uint8>(dst0, dst1, dst2, above, centre, below, width);
}

void scale3xRow16(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                  uint32 width) {
	scale3xRow<uint16>(dst0, dst1, dst2, above, centre, below, width);
}

void scale3xRow32(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                  uint32 width) {
	scale3xRow<uint32>(dst0, dst1, dst2, above, centre, below, width);
}

void scaleBitDriver(uint32 scale, uint8 *dst, uint32 dstPitch, const uint8 *src, uint32 srcPitch, uint32 pixelSize,
                    uint32 width, uint32 height) {
	// Four times (two passes of Scale2x through a work buffer) has no caller
	// and is not offered.
	if (scale != 2 && scale != 3)
		return;
	assert(height >= kScaleBitMinHeight);

	typedef void (*Row2)(uint8 *, uint8 *, const uint8 *, const uint8 *, const uint8 *, uint32);
	typedef void (*Row3)(uint8 *, uint8 *, uint8 *, const uint8 *, const uint8 *, const uint8 *, uint32);
	Row2 row2 = 0;
	Row3 row3 = 0;
	switch (pixelSize) {
	case 1:
		row2 = scale2xRow8;
		row3 = scale3xRow8;
		break;
	case 2:
		row2 = scale2xRow16;
		row3 = scale3xRow16;
		break;
	case 4:
		row2 = scale2xRow32;
		row3 = scale3xRow32;
		break;
	default:
		return;
	}

	for (uint32 i = 0; i < height; i++) {
		const uint8 *above = src + i * srcPitch;
		uint8 *out = dst + scale * i * dstPitch;
		if (scale == 2)
			row2(out, out + dstPitch, above, above + srcPitch, above + 2 * srcPitch, width);
		else
			row3(out, out + dstPitch, out + 2 * dstPitch, above, above + srcPitch, above + 2 * srcPitch, width);
	}
}

void scaleAdvMame2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	scaleBitDriver(2, dstPtr, dstPitch, srcPtr - srcPitch, srcPitch, 2, width, height);
}

void scaleAdvMame3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	scaleBitDriver(3, dstPtr, dstPitch, srcPtr - srcPitch, srcPitch, 2, width, height);
}
