#include "graphics/scaler/scalebit.h"

#include "common/debug.h"
#include "graphics/scaler.h"
#include "graphics/scaler/intern.h"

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

// All ones when b holds, else zero, in a pixel's width.
template<typename Pixel>
inline Pixel maskOf(bool b) {
	return (Pixel)(0 - (Pixel)b);
}

// a where mask is set, else b.
template<typename Pixel>
inline Pixel select(Pixel mask, Pixel a, Pixel b) {
	return (Pixel)(b ^ ((a ^ b) & mask));
}

#if defined(__SSE2__)
// The 16-bit rows, the pixel size of every graphics mode, take the rules
// below eight pixels a step. Each step reads the pixels from x - 1 to x + 8,
// no further than the scalar loop that finishes the row.
inline __m128i load8(const uint8 *row, int x) {
	return _mm_loadu_si128((const __m128i *)(row + 2 * x));
}

inline void store8(uint8 *row, int x, __m128i v) {
	_mm_storeu_si128((__m128i *)(row + 2 * x), v);
}

inline __m128i select8(__m128i mask, __m128i a, __m128i b) {
	return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i equal8(__m128i a, __m128i b) {
	return _mm_cmpeq_epi16(a, b);
}

// Where both pairs differ: the edge test of eight pixels.
inline __m128i bothDiffer8(__m128i a, __m128i b, __m128i c, __m128i d) {
	return _mm_andnot_si128(_mm_or_si128(equal8(a, b), equal8(c, d)), _mm_set1_epi32(-1));
}

// The vector steps of the row kernels below; each returns the first pixel
// it left to the scalar loop. This one makes the top row of a Scale2x or
// Scale3x block (the bottom one with the rows exchanged, as below).
template<int factor>
int scaleOuterRow16(uint8 *dst, const uint8 *near, const uint8 *centre, const uint8 *far, int width) {
	int x = 0;
	for (; x + 8 <= width; x += 8) {
		const __m128i pNear = load8(near, x), pFar = load8(far, x), p5 = load8(centre, x);
		const __m128i p4 = load8(centre, x - 1), p6 = load8(centre, x + 1);
		const __m128i edge = bothDiffer8(pNear, pFar, p4, p6);
		const __m128i leftTakes = _mm_and_si128(edge, equal8(p4, pNear));
		const __m128i rightTakes = _mm_and_si128(edge, equal8(p6, pNear));
		const __m128i left = select8(leftTakes, pNear, p5), right = select8(rightTakes, pNear, p5);
		if (factor == 2) {
			store8(dst, 2 * x, _mm_unpacklo_epi16(left, right));
			store8(dst, 2 * x + 8, _mm_unpackhi_epi16(left, right));
		} else {
			const __m128i nearLeft = load8(near, x - 1), nearRight = load8(near, x + 1);
			const __m128i middleTakes = _mm_or_si128(_mm_andnot_si128(equal8(p5, nearRight), leftTakes),
			                                         _mm_andnot_si128(equal8(p5, nearLeft), rightTakes));
			storePixelTriples(dst + 6 * x, left, select8(middleTakes, pNear, p5), right);
		}
	}
	return x;
}

int scale3xMiddleRow16(uint8 *dst, const uint8 *above, const uint8 *centre, const uint8 *below, int width) {
	int x = 0;
	for (; x + 8 <= width; x += 8) {
		const __m128i p2 = load8(above, x), p8 = load8(below, x), p5 = load8(centre, x);
		const __m128i p4 = load8(centre, x - 1), p6 = load8(centre, x + 1);
		const __m128i p1 = load8(above, x - 1), p3 = load8(above, x + 1);
		const __m128i p7 = load8(below, x - 1), p9 = load8(below, x + 1);
		const __m128i edge = bothDiffer8(p2, p8, p4, p6);
		const __m128i leftTakes =
		    _mm_and_si128(edge, _mm_or_si128(_mm_andnot_si128(equal8(p5, p7), equal8(p4, p2)),
		                                     _mm_andnot_si128(equal8(p5, p1), equal8(p4, p8))));
		const __m128i rightTakes =
		    _mm_and_si128(edge, _mm_or_si128(_mm_andnot_si128(equal8(p5, p9), equal8(p6, p2)),
		                                     _mm_andnot_si128(equal8(p5, p3), equal8(p6, p8))));
		storePixelTriples(dst + 6 * x, select8(leftTakes, p4, p5), p5, select8(rightTakes, p6, p5));
	}
	return x;
}
#endif

// The vector steps of a 16-bit row kernel, where there are any.
typedef int (*VectorSteps16)(uint8 *dst, const uint8 *first, const uint8 *centre, const uint8 *last, int width);
#if defined(__SSE2__)
constexpr VectorSteps16 kScale2xOuterSteps = scaleOuterRow16<2>;
constexpr VectorSteps16 kScale3xOuterSteps = scaleOuterRow16<3>;
constexpr VectorSteps16 kScale3xMiddleSteps = scale3xMiddleRow16;
#else
constexpr VectorSteps16 kScale2xOuterSteps = nullptr;
constexpr VectorSteps16 kScale3xOuterSteps = nullptr;
constexpr VectorSteps16 kScale3xMiddleSteps = nullptr;
#endif

// The first pixel a row kernel of this pixel size leaves to its scalar loop.
template<typename Pixel>
inline int vectorSteps(VectorSteps16 steps, uint8 *dst, const uint8 *first, const uint8 *centre, const uint8 *last,
                       uint32 width) {
	return sizeof(Pixel) == 2 && steps ? steps(dst, first, centre, last, (int)width) : 0;
}

// A pixel is on an edge when its upper and lower neighbours differ and so do
// its left and right ones; everywhere else the block is the pixel repeated.
// The lower half of a block is the upper half with the rows above and below
// exchanged, so one pass serves both: `near` is the row on the side of the
// destination row, `far` the row on the other side.
//
// The rules are computed as masks and applied by selection, without a
// branch per pixel: in a game's pictures (dithering, detailed shapes) which
// way a test goes cannot be predicted, and mispredicted branches cost more
// than computing every clause.
template<int factor, typename Pixel>
void scaleOuterRow(uint8 *dst, const uint8 *near, const uint8 *centre, const uint8 *far, uint32 width) {
	const VectorSteps16 steps = factor == 2 ? kScale2xOuterSteps : kScale3xOuterSteps;
	for (int x = vectorSteps<Pixel>(steps, dst, near, centre, far, width); x < (int)width; x++) {
		const Pixel pNear = load<Pixel>(near, x), pFar = load<Pixel>(far, x), p5 = load<Pixel>(centre, x);
		const Pixel p4 = load<Pixel>(centre, x - 1), p6 = load<Pixel>(centre, x + 1);
		const Pixel edge = maskOf<Pixel>(pNear != pFar) & maskOf<Pixel>(p4 != p6);
		const Pixel leftTakes = edge & maskOf<Pixel>(p4 == pNear);
		const Pixel rightTakes = edge & maskOf<Pixel>(p6 == pNear);
		store<Pixel>(dst, factor * x, select<Pixel>(leftTakes, pNear, p5));
		store<Pixel>(dst, factor * x + factor - 1, select<Pixel>(rightTakes, pNear, p5));
		if (factor == 3) {
			// The middle of a Scale3x row.
			const Pixel nearLeft = load<Pixel>(near, x - 1), nearRight = load<Pixel>(near, x + 1);
			const Pixel middleTakes = (leftTakes & maskOf<Pixel>(p5 != nearRight)) |
			                          (rightTakes & maskOf<Pixel>(p5 != nearLeft));
			store<Pixel>(dst, 3 * x + 1, select<Pixel>(middleTakes, pNear, p5));
		}
	}
}

template<typename Pixel>
void scale2xRow(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below,
                uint32 width) {
	scaleOuterRow<2, Pixel>(dst0, above, centre, below, width);
	scaleOuterRow<2, Pixel>(dst1, below, centre, above, width);
}

// The middle row of a Scale3x block: its sides take the left or right
// neighbour, its centre is the pixel.
template<typename Pixel>
void scale3xMiddleRow(uint8 *dst, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width) {
	for (int x = vectorSteps<Pixel>(kScale3xMiddleSteps, dst, above, centre, below, width); x < (int)width; x++) {
		const Pixel p2 = load<Pixel>(above, x), p8 = load<Pixel>(below, x), p5 = load<Pixel>(centre, x);
		const Pixel p4 = load<Pixel>(centre, x - 1), p6 = load<Pixel>(centre, x + 1);
		const Pixel p1 = load<Pixel>(above, x - 1), p3 = load<Pixel>(above, x + 1);
		const Pixel p7 = load<Pixel>(below, x - 1), p9 = load<Pixel>(below, x + 1);
		const Pixel edge = maskOf<Pixel>(p2 != p8) & maskOf<Pixel>(p4 != p6);
		const Pixel leftTakes = edge & ((maskOf<Pixel>(p4 == p2) & maskOf<Pixel>(p5 != p7)) |
		                                (maskOf<Pixel>(p4 == p8) & maskOf<Pixel>(p5 != p1)));
		const Pixel rightTakes = edge & ((maskOf<Pixel>(p6 == p2) & maskOf<Pixel>(p5 != p9)) |
		                                 (maskOf<Pixel>(p6 == p8) & maskOf<Pixel>(p5 != p3)));
		store<Pixel>(dst, 3 * x, select<Pixel>(leftTakes, p4, p5));
		store<Pixel>(dst, 3 * x + 1, p5);
		store<Pixel>(dst, 3 * x + 2, select<Pixel>(rightTakes, p6, p5));
	}
}

// The three destination rows of Scale3x are filled one after the other;
// each pass makes the edge test afresh.
template<typename Pixel>
void scale3xRow(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                uint32 width) {
	scaleOuterRow<3, Pixel>(dst0, above, centre, below, width);
	scale3xMiddleRow<Pixel>(dst1, above, centre, below, width);
	scaleOuterRow<3, Pixel>(dst2, below, centre, above, width);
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
	assert(height >= 2);
	static_assert(kScaleBitMinHeight == 2, "scalerAccepts tells callers the same limit");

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

namespace {

// The driver counts in unsigned values: a negative size taken as it stands
// would become a count of billions of pixels or rows. As no pixels, it
// writes nothing, and as no rows it fails the height check like any other
// rectangle that is too low.
inline uint32 sizeOrZero(int size) {
	return size < 0 ? 0 : (uint32)size;
}

} // End of anonymous namespace

void scaleAdvMame2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	scaleBitDriver(2, dstPtr, dstPitch, srcPtr - srcPitch, srcPitch, 2, sizeOrZero(width), sizeOrZero(height));
}

void scaleAdvMame3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	scaleBitDriver(3, dstPtr, dstPitch, srcPtr - srcPitch, srcPitch, 2, sizeOrZero(width), sizeOrZero(height));
}
