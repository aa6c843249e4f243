#ifndef GRAPHICS_SCALER_HQ_H
#define GRAPHICS_SCALER_HQ_H

// What HQ2x and HQ3x share: the 3x3 window walk, the 8-bit pattern of
// neighbours that differ from the centre, and the mirrors that derive the
// rules of every output pixel from the tables of one corner and one edge.
//
// Neighbours are w[1] to w[9] in reading order, w[5] the centre. Pattern bits
// 0 to 7 stand for w1, w2, w3, w4, w6, w7, w8, w9.

#include "graphics/scaler/intern.h"

#include <stddef.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A mirror of the 3x3 window as a permutation of the pattern bits (each
// mirror is its own inverse).
struct PatternMirror {
	uint8 bit[8];
};

constexpr PatternMirror kMirrorNone = {{0, 1, 2, 3, 4, 5, 6, 7}};
constexpr PatternMirror kMirrorLeftRight = {{2, 1, 0, 4, 3, 7, 6, 5}};
constexpr PatternMirror kMirrorTopBottom = {{5, 6, 7, 3, 4, 0, 1, 2}};
constexpr PatternMirror kMirrorHalfTurn = {{7, 6, 5, 4, 3, 2, 1, 0}};
constexpr PatternMirror kMirrorMainDiagonal = {{0, 3, 5, 1, 6, 2, 4, 7}};
constexpr PatternMirror kMirrorOtherDiagonal = {{7, 4, 2, 6, 1, 5, 3, 0}};

constexpr int mirrorPattern(int pattern, const PatternMirror &m) {
	int result = 0;
	for (int i = 0; i < 8; i++)
		if (pattern & (1 << m.bit[i]))
			result |= 1 << i;
	return result;
}

// The rule of one output pixel for every pattern, looked up in the table of
// the top-left corner (or the top edge) through the pixel's mirror.
struct MirroredRules {
	uint8 rule[256];
};

constexpr MirroredRules mirrorRules(const uint8 (&base)[256], const PatternMirror &m) {
	MirroredRules r = {};
	for (int p = 0; p < 256; p++)
		r.rule[p] = base[mirrorPattern(p, m)];
	return r;
}

// An output pixel is the centre copied or a weighted blend of the centre
// with up to three neighbours, here called c (a corner neighbour), e1 and e2
// (two edge neighbours). Evaluating a recipe from a table instead of
// branching on it keeps the pixel loop free of unpredictable jumps.
struct HqRecipe {
	uint8 w5, wc, w1, w2, shift;
	uint16 keep; // 0xFFFF for a copy of the centre, whose bits all stay
};

enum HqRecipeId {
	kHqCopy,
	kHq211E1E2, // 2:1:1 with e1, e2
	kHq211CE2,  // 2:1:1 with c, e2
	kHq211CE1,  // 2:1:1 with c, e1
	kHq31C,     // 3:1 with c
	kHq31E1,    // 3:1 with e1
	kHq31E2,    // 3:1 with e2
	kHq233,     // 2:3:3 with e1, e2
	kHq1411,    // 14:1:1 with e1, e2
	kHq611,     // 6:1:1 with e1, e2
	kHq521E1E2, // 5:2:1, e1 weight 2
	kHq521E2E1, // 5:2:1, e2 weight 2
	kHq277,     // 2:7:7 with e1, e2
	kHq11E1E2,  // 1:1 of e1 and e2, without the centre
	kHq71E1,    // 7:1 with e1
	kHq13E1     // 3:1 of e1 (weight 3) and the centre
};

constexpr HqRecipe kHqRecipes[] = {
	{1, 0, 0, 0, 0, 0xFFFF}, {2, 0, 1, 1, 2, 0}, {2, 1, 0, 1, 2, 0}, {2, 1, 1, 0, 2, 0},
	{3, 1, 0, 0, 2, 0},      {3, 0, 1, 0, 2, 0}, {3, 0, 0, 1, 2, 0}, {2, 0, 3, 3, 3, 0},
	{14, 0, 1, 1, 4, 0},     {6, 0, 1, 1, 3, 0}, {5, 0, 2, 1, 3, 0}, {5, 0, 1, 2, 3, 0},
	{2, 0, 7, 7, 4, 0},      {0, 0, 1, 1, 1, 0}, {7, 0, 1, 0, 3, 0}, {1, 0, 3, 0, 2, 0},
};

// A rule: the recipe when its test finds the two neighbours different and
// the one when they are similar. Test 0 is no test (both recipes equal).
struct HqRule {
	uint8 test, differ, similar;
};

// A recipe known at compile time: the weights are constants, so the blend
// folds into a few shifts and additions.
template<int format, int recipe>
SCALER_INLINE uint16 applyHqRecipe(uint32 p5, uint32 c, uint32 e1, uint32 e2) {
	constexpr HqRecipe r = kHqRecipes[recipe];
	const uint32 rb = PixelMasks<format>::redBlueMask;
	const uint32 g = PixelMasks<format>::greenMask;
	const uint32 sumRB = r.w5 * (p5 & rb) + r.wc * (c & rb) + r.w1 * (e1 & rb) + r.w2 * (e2 & rb);
	const uint32 sumG = r.w5 * (p5 & g) + r.wc * (c & g) + r.w1 * (e1 & g) + r.w2 * (e2 & g);
	return (uint16)((((sumRB >> r.shift) & rb) | ((sumG >> r.shift) & g)) | (p5 & r.keep));
}

// The tests between two edge neighbours, as bits of HqWindow::pairs.
enum {
	kHqDiffer24 = 0, // w2 and w4
	kHqDiffer26 = 1, // w2 and w6
	kHqDiffer48 = 2, // w4 and w8
	kHqDiffer68 = 3  // w6 and w8
};

// The bits of the corner tests (none, e1/e2, e1/o1, e2/o2) at each corner.
constexpr int kTopLeftTests[4] = {-1, kHqDiffer24, kHqDiffer26, kHqDiffer48};
constexpr int kTopRightTests[4] = {-1, kHqDiffer26, kHqDiffer24, kHqDiffer68};
constexpr int kBottomLeftTests[4] = {-1, kHqDiffer48, kHqDiffer68, kHqDiffer24};
constexpr int kBottomRightTests[4] = {-1, kHqDiffer68, kHqDiffer48, kHqDiffer26};

// One output pixel by a rule known at compile time; testBit is the bit of
// pairs that holds the rule's test, -1 for none.
template<int format, int testBit, int differ, int similar>
SCALER_INLINE uint16 applyHqRule(int pairs, uint32 p5, uint32 c, uint32 e1, uint32 e2) {
	if constexpr (testBit < 0)
		return applyHqRecipe<format, similar>(p5, c, e1, e2);
	else
		return ((pairs >> testBit) & 1) ? applyHqRecipe<format, differ>(p5, c, e1, e2)
		                                : applyHqRecipe<format, similar>(p5, c, e1, e2);
}

// testBits maps the rule's test number (0 none, then the tests of the
// output pixel's position) to a bit of pairs.
#define HQ_APPLY_RULE(format, rules, rule, testBits, pairs, p5, c, e1, e2)                                      \
	applyHqRule<format, testBits[rules[rule].test], rules[rule].differ, rules[rule].similar>(pairs, p5, c, e1, e2)

// The 3x3 window of one source pixel: its pixels, their colour-table
// entries, the pattern, and the tests between the edge neighbours that meet
// at each corner of the window.
struct HqWindow {
	uint16 w[10];
	uint32 yuv[10];
	int pattern;
	bool flat;
	int pairs; // which edge pairs differ, by the kHqDiffer bits
};

// Equal pixels have equal entries, so comparing the entries alone gives the
// same pattern as first comparing the pixels; a window whose neighbours all
// equal the centre has pattern 0 and no edge pair that differs.
SCALER_INLINE void hqClassify(HqWindow &win) {
	const uint16 p5 = win.w[5];
#if defined(__SSE2__)
	// w[1] to w[8] in one load (w[5] compares equal to itself).
	const __m128i row = _mm_loadu_si128((const __m128i *)&win.w[1]);
	win.flat = _mm_movemask_epi8(_mm_cmpeq_epi16(row, _mm_set1_epi16((short)p5))) == 0xFFFF && win.w[9] == p5;
#else
	win.flat = win.w[1] == p5 && win.w[2] == p5 && win.w[3] == p5 && win.w[4] == p5 && win.w[6] == p5 &&
	           win.w[7] == p5 && win.w[8] == p5 && win.w[9] == p5;
#endif
	if (win.flat) {
		win.pattern = 0;
		win.pairs = 0;
		return;
	}
	const uint32 *yuv = win.yuv;
#if defined(__SSE2__)
	// All twelve comparisons at once: per byte |a - b| less the threshold of
	// its channel (V 6, U 7, Y 48) is zero in every byte of a similar pair.
	const __m128i thresholds = _mm_set1_epi32(0x00300706);
	const __m128i zero = _mm_setzero_si128();
	auto similarMask = [&](__m128i a, __m128i b) {
		const __m128i distance = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
		const __m128i over = _mm_subs_epu8(distance, thresholds);
		return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(over, zero)));
	};
	const __m128i centre = _mm_set1_epi32((int)yuv[5]);
	const __m128i first = _mm_loadu_si128((const __m128i *)&yuv[1]);  // y1 y2 y3 y4
	const __m128i second = _mm_loadu_si128((const __m128i *)&yuv[6]); // y6 y7 y8 y9
	win.pattern = ~(similarMask(first, centre) | (similarMask(second, centre) << 4)) & 0xFF;
	// The edge pairs (y2, y4), (y2, y6), (y4, y8), (y6, y8) as two vectors.
	const __m128i y4y6 = _mm_unpacklo_epi32(_mm_srli_si128(first, 12), second);
	const __m128i left = _mm_unpacklo_epi64(_mm_shuffle_epi32(first, _MM_SHUFFLE(1, 1, 1, 1)), y4y6);
	const __m128i right = _mm_unpacklo_epi64(y4y6, _mm_shuffle_epi32(second, _MM_SHUFFLE(2, 2, 2, 2)));
	win.pairs = ~similarMask(left, right) & 15;
#else
	static const int neighbours[8] = {1, 2, 3, 4, 6, 7, 8, 9};
	int pattern = 0;
	for (int i = 0; i < 8; i++)
		pattern |= (int)yuvEntriesDiffer(yuv[5], yuv[neighbours[i]]) << i;
	win.pattern = pattern;
	win.pairs = (int)yuvEntriesDiffer(yuv[2], yuv[4]) << kHqDiffer24 | (int)yuvEntriesDiffer(yuv[2], yuv[6]) << kHqDiffer26 |
	            (int)yuvEntriesDiffer(yuv[4], yuv[8]) << kHqDiffer48 | (int)yuvEntriesDiffer(yuv[6], yuv[8]) << kHqDiffer68;
#endif
}

// One block writer per pattern, so that every pattern's rules are written
// out with constant weights and a pixel costs a single indirect call.
typedef void (*HqBlockWriter)(uint8 *out, uint32 dp, const HqWindow &win);

struct HqBlockWriters {
	HqBlockWriter writer[256];
};

template<template<int> class Block, size_t... patterns>
constexpr HqBlockWriters makeHqBlockWriters(std::index_sequence<patterns...>) {
	return HqBlockWriters{{&Block<patterns>::write...}};
}

// A flat window copies the centre everywhere: every blend of equal pixels
// gives the pixel back, except that it drops the bit that belongs to no
// channel (bit 15 of 555).
template<int format>
inline bool flatWindowCopies(uint16 centre) {
	return (centre & ~(uint32)(PixelMasks<format>::redBlueMask | PixelMasks<format>::greenMask)) == 0;
}

template<int factor>
SCALER_INLINE void writeFlatBlock(uint8 *out, uint32 dp, uint16 pixel) {
	for (int row = 0; row < factor; row++) {
		writePixelPair(out + row * dp, pixel);
		if (factor == 3)
			writePixel(out + row * dp + 4, pixel);
	}
}

// Without a colour table the magnifiers repeat every pixel.
template<int factor>
void hqRepeatPixels(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	const uint32 sp = srcPitch & ~1u;
	const uint32 dp = dstPitch & ~1u;
	for (int y = 0; y < height; y++)
		for (int x = 0; x < width; x++)
			writeFlatBlock<factor>(dstPtr + factor * y * dp + 2 * factor * x, dp, readPixel(srcPtr + y * sp + 2 * x));
}

// Walks the source rectangle with a 3x3 window, carrying the left and centre
// columns with their table entries, and calls writeBlock(out, dp, window)
// for every source pixel that is not in a flat area; out addresses the
// top-left pixel of its factor x factor block. Flat areas are copied here,
// a run at a time.
template<int factor, int format, typename WriteBlock>
inline void hqWalk(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height,
                   WriteBlock writeBlock) {
	if (height <= 0)
		return;
	const uint32 *yuv = hqColourTable();
	if (!yuv) {
		hqRepeatPixels<factor>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
		return;
	}
	const uint32 sp = srcPitch & ~1u;
	const uint32 dp = dstPitch & ~1u;
	HqWindow win;
	for (int y = 0; y < height; y++) {
		const uint8 *s = srcPtr + y * sp;
		uint8 *d = dstPtr + factor * y * dp;
		win.w[1] = readPixel(s - sp - 2);
		win.w[2] = readPixel(s - sp);
		win.w[4] = readPixel(s - 2);
		win.w[5] = readPixel(s);
		win.w[7] = readPixel(s + sp - 2);
		win.w[8] = readPixel(s + sp);
		win.yuv[1] = yuv[win.w[1]];
		win.yuv[2] = yuv[win.w[2]];
		win.yuv[4] = yuv[win.w[4]];
		win.yuv[5] = yuv[win.w[5]];
		win.yuv[7] = yuv[win.w[7]];
		win.yuv[8] = yuv[win.w[8]];
		for (int x = 0; x < width; x++) {
			const uint8 *r = s + 2 * (x + 1);
			win.w[3] = readPixel(r - sp);
			win.w[6] = readPixel(r);
			win.w[9] = readPixel(r + sp);
			win.yuv[3] = yuv[win.w[3]];
			win.yuv[6] = yuv[win.w[6]];
			win.yuv[9] = yuv[win.w[9]];
			hqClassify(win);
			const uint16 p5 = win.w[5];
			if (win.flat && flatWindowCopies<format>(p5)) {
				writeFlatBlock<factor>(d + 2 * factor * x, dp, p5);
				// While the next column is the same colour the window stays
				// the same.
				while (x + 1 < width) {
					const uint8 *next = r + 2;
					if (readPixel(next - sp) != p5 || readPixel(next) != p5 || readPixel(next + sp) != p5)
						break;
					x++;
					r = next;
					writeFlatBlock<factor>(d + 2 * factor * x, dp, p5);
				}
			} else {
				writeBlock(d + 2 * factor * x, dp, win);
			}
			win.w[1] = win.w[2];
			win.w[2] = win.w[3];
			win.w[4] = win.w[5];
			win.w[5] = win.w[6];
			win.w[7] = win.w[8];
			win.w[8] = win.w[9];
			win.yuv[1] = win.yuv[2];
			win.yuv[2] = win.yuv[3];
			win.yuv[4] = win.yuv[5];
			win.yuv[5] = win.yuv[6];
			win.yuv[7] = win.yuv[8];
			win.yuv[8] = win.yuv[9];
		}
	}
}

#endif
