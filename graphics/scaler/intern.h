#ifndef GRAPHICS_SCALER_INTERN_H
#define GRAPHICS_SCALER_INTERN_H

// What the format-dependent scalers share: the channel masks of each pixel
// format, the weighted blends and the HQ colour table.

#include "common/endian.h"
#include "common/types.h"
#include "graphics/scaler.h"

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The per-pixel helpers must be inlined into the pixel loops even where the
// compiler's size heuristics would keep a call.
#if defined(__GNUC__)
#define SCALER_INLINE inline __attribute__((always_inline))
#else
#define SCALER_INLINE inline
#endif

template<int format>
struct PixelMasks;

template<>
struct PixelMasks<PixelFormat565> {
	enum {
		redBlueMask = 0xF81F,
		greenMask = 0x07E0,
		lowBitMask = 0x0821
	};
};

template<>
struct PixelMasks<PixelFormat555> {
	enum {
		redBlueMask = 0x7C1F,
		greenMask = 0x03E0,
		lowBitMask = 0x0421
	};
};

// (w1 * a + w2 * b + w3 * c + w4 * d) / 2^shift for every channel, rounded
// down. The green bits cleared in redBlueMask take the carries of the blue sum
// and the bits that the shift moves down out of red, so red and blue are
// summed in one word; the weights add up to 2^shift. In 555 bit 15 belongs to
// neither mask, so every blended pixel has it clear.
template<int format, uint32 w1, uint32 w2, uint32 w3, uint32 w4, int shift>
SCALER_INLINE uint16 weightedBlend(uint32 a, uint32 b, uint32 c, uint32 d) {
	static_assert(w1 + w2 + w3 + w4 == (1u << shift), "weights must add up to a power of two");
	const uint32 rb = PixelMasks<format>::redBlueMask;
	const uint32 g = PixelMasks<format>::greenMask;
	const uint32 sumRB = w1 * (a & rb) + w2 * (b & rb) + w3 * (c & rb) + w4 * (d & rb);
	const uint32 sumG = w1 * (a & g) + w2 * (b & g) + w3 * (c & g) + w4 * (d & g);
	return (uint16)(((sumRB >> shift) & rb) | ((sumG >> shift) & g));
}

// The blends by their weights, the first argument taking the first weight.
template<int f> inline uint16 blend_1_1(uint32 a, uint32 b) { return weightedBlend<f, 1, 1, 0, 0, 1>(a, b, 0, 0); }
template<int f> inline uint16 blend_3_1(uint32 a, uint32 b) { return weightedBlend<f, 3, 1, 0, 0, 2>(a, b, 0, 0); }
template<int f> inline uint16 blend_7_1(uint32 a, uint32 b) { return weightedBlend<f, 7, 1, 0, 0, 3>(a, b, 0, 0); }
template<int f> inline uint16 blend_2_1_1(uint32 a, uint32 b, uint32 c) { return weightedBlend<f, 2, 1, 1, 0, 2>(a, b, c, 0); }
template<int f> inline uint16 blend_5_2_1(uint32 a, uint32 b, uint32 c) { return weightedBlend<f, 5, 2, 1, 0, 3>(a, b, c, 0); }
template<int f> inline uint16 blend_6_1_1(uint32 a, uint32 b, uint32 c) { return weightedBlend<f, 6, 1, 1, 0, 3>(a, b, c, 0); }
template<int f> inline uint16 blend_2_3_3(uint32 a, uint32 b, uint32 c) { return weightedBlend<f, 2, 3, 3, 0, 3>(a, b, c, 0); }
template<int f> inline uint16 blend_2_7_7(uint32 a, uint32 b, uint32 c) { return weightedBlend<f, 2, 7, 7, 0, 4>(a, b, c, 0); }
template<int f> inline uint16 blend_14_1_1(uint32 a, uint32 b, uint32 c) { return weightedBlend<f, 14, 1, 1, 0, 4>(a, b, c, 0); }
template<int f> inline uint16 blend_1_1_1_1(uint32 a, uint32 b, uint32 c, uint32 d) { return weightedBlend<f, 1, 1, 1, 1, 2>(a, b, c, d); }

// The HQ colour table: for every 16-bit pixel of the stored format, its Y
// (bits 23-16), U (bits 15-8) and V (bits 7-0). Null until the first
// setupScalerTables call with 565 or 555; kept for the life of the program.
extern uint32 *yuvTable;
// The same table under its other name.
extern uint32 *&pixelToYuv;

// The table for the HQ magnifiers: built here for the stored format when no
// setupScalerTables call has built one yet. Null only when there is no
// memory for it.
const uint32 *hqColourTable();

// Builds yuvTable for one format (allocating it on first use).
template<int format>
void buildYuvTable();

inline uint32 absDiff(uint32 a, uint32 b) {
	return a > b ? a - b : b - a;
}

// True when two table entries are noticeably different colours: Y more than
// 48 apart, U more than 7 or V more than 6.
SCALER_INLINE bool yuvEntriesDiffer(uint32 ya, uint32 yb) {
	// Bitwise or: all three are cheap, and a branch per channel would be
	// mispredicted on detailed pictures.
	return ((int)(absDiff(ya & 0xFF0000, yb & 0xFF0000) > 0x300000) | (int)(absDiff(ya & 0xFF00, yb & 0xFF00) > 0x700) |
	        (int)(absDiff(ya & 0xFF, yb & 0xFF) > 6)) != 0;
}

inline bool yuvDiffers(const uint32 *table, uint16 a, uint16 b) {
	return yuvEntriesDiffer(table[a], table[b]);
}

inline bool yuvDiffers(uint16 a, uint16 b) {
	return yuvDiffers(yuvTable, a, b);
}

// Pixels are read and written through memcpy or a byte at a time, so no
// pointer or pitch needs to be aligned. On little-endian hosts the copy is
// a single load or store.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
SCALER_INLINE uint16 readPixel(const uint8 *p) {
	uint16 value;
	memcpy(&value, p, 2);
	return value;
}

SCALER_INLINE void writePixel(uint8 *p, uint16 value) {
	memcpy(p, &value, 2);
}

// Two neighbouring pixels in one store.
SCALER_INLINE void writePixels(uint8 *p, uint16 first, uint16 second) {
	const uint32 both = (uint32)first | ((uint32)second << 16);
	memcpy(p, &both, 4);
}
#else
SCALER_INLINE uint16 readPixel(const uint8 *p) {
	return READ_LE_UINT16(p);
}

SCALER_INLINE void writePixel(uint8 *p, uint16 value) {
	WRITE_LE_UINT16(p, value);
}

SCALER_INLINE void writePixels(uint8 *p, uint16 first, uint16 second) {
	WRITE_LE_UINT32(p, (uint32)first | ((uint32)second << 16));
}
#endif

SCALER_INLINE void writePixelPair(uint8 *p, uint16 value) {
	writePixels(p, value, value);
}

#if defined(__SSE2__)
// Stores eight blocks of three 16-bit pixels (a[i], b[i], c[i]) at p, 24
// pixels in three vectors. Every output vector takes its lanes 0, 3, 6 from
// one input, 1, 4, 7 from another and 2, 5 from the third; 32-bit shuffles
// bring those pixels into place, and only b needs a shift by one pixel
// first, its pixels arriving at lanes of the other parity.
SCALER_INLINE void storePixelTriples(uint8 *p, __m128i a, __m128i b, __m128i c) {
	const __m128i lanes036 = _mm_setr_epi16(-1, 0, 0, -1, 0, 0, -1, 0);
	const __m128i lanes147 = _mm_setr_epi16(0, -1, 0, 0, -1, 0, 0, -1);
	const __m128i lanes25 = _mm_setr_epi16(0, 0, -1, 0, 0, -1, 0, 0);
	const __m128i bUp = _mm_slli_si128(b, 2), bDown = _mm_srli_si128(b, 2);
	const __m128i v0 = _mm_or_si128(
	    _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(a, _MM_SHUFFLE(1, 0, 0, 0)), lanes036),
	                 _mm_and_si128(_mm_shuffle_epi32(bUp, _MM_SHUFFLE(1, 1, 0, 0)), lanes147)),
	    _mm_and_si128(_mm_shuffle_epi32(c, _MM_SHUFFLE(0, 0, 0, 0)), lanes25));
	const __m128i v1 = _mm_or_si128(
	    _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(a, _MM_SHUFFLE(2, 2, 3, 1)), lanes147),
	                 _mm_and_si128(_mm_shuffle_epi32(bDown, _MM_SHUFFLE(1, 1, 1, 1)), lanes25)),
	    _mm_and_si128(_mm_shuffle_epi32(c, _MM_SHUFFLE(2, 2, 1, 1)), lanes036));
	const __m128i v2 = _mm_or_si128(
	    _mm_or_si128(_mm_and_si128(_mm_shuffle_epi32(a, _MM_SHUFFLE(3, 3, 3, 3)), lanes25),
	                 _mm_and_si128(_mm_shuffle_epi32(bDown, _MM_SHUFFLE(3, 3, 2, 2)), lanes036)),
	    _mm_and_si128(_mm_shuffle_epi32(c, _MM_SHUFFLE(3, 3, 2, 2)), lanes147));
	_mm_storeu_si128((__m128i *)p, v0);
	_mm_storeu_si128((__m128i *)(p + 16), v1);
	_mm_storeu_si128((__m128i *)(p + 32), v2);
}
#endif

// The 2xSaI family's vote: -1 when c and d both equal a, +1 when both equal b
// (and neither equals a), else 0.
int pairVote(uint32 a, uint32 b, uint32 c, uint32 d);
inline int saiVote(uint32 a, uint32 b, uint32 c, uint32 d) {
	return pairVote(a, b, c, d);
}

// The bodies with one instance per format.
template<int format>
void scaleHQ2xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
template<int format>
void scaleHQ3xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);

// Calls the 565 instance of a body when the stored format is 565 and the 555
// instance otherwise.
#define SCALER_FORMAT_ENTRY(entry, body)                                                                    \
	void entry(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) { \
		if (scalerPixelFormat == PixelFormat565)                                                           \
			body<PixelFormat565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);                      \
		else                                                                                              \
			body<PixelFormat555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);                      \
	}

#endif
