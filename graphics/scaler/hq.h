#ifndef GRAPHICS_SCALER_HQ_H
#define GRAPHICS_SCALER_HQ_H

// What HQ2x and HQ3x share: the 3x3 window walk with its row passes, the
// 8-bit pattern of neighbours that differ from the centre, the blends, and
// the mirrors that derive the rules of every output pixel from the tables of
// one corner and one edge.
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
// (two edge neighbours). Each block writer takes its recipes from this table
// at compile time, so every blend is a few shifts and additions.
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

// The rows of the magnifiers keep every pixel in a spread form, its green
// moved 16 bits up, away from red and blue:
//
//   565: bits 0-4 blue, 11-15 red, 21-26 green
//   555: bits 0-4 blue, 10-14 red, 21-25 green
//
// A weighted sum of up to 16 spread pixels keeps each channel's sum apart
// from the others (blue below bit 9, red below bit 20, green below bit 31),
// so one addition chain blends all three channels. Bit 15 of 555 belongs to
// no channel and is dropped, as every blend drops it.
template<int format>
SCALER_INLINE uint32 spreadPixel(uint32 pixel) {
	return (pixel & PixelMasks<format>::redBlueMask) | ((pixel & PixelMasks<format>::greenMask) << 16);
}

template<int format>
SCALER_INLINE uint16 foldSpreadSum(uint32 sum, int shift) {
	const uint32 x = (sum >> shift) & (PixelMasks<format>::redBlueMask | (PixelMasks<format>::greenMask << 16));
	return (uint16)(x | (x >> 16));
}

// A recipe known at compile time: the weights are constants, so the blend
// folds into a few shifts and additions. p5 is the centre as stored (a copy
// keeps all its bits), s5, c, e1 and e2 the spread forms.
template<int format, int recipe>
SCALER_INLINE uint16 applyHqRecipe(uint16 p5, uint32 s5, uint32 c, uint32 e1, uint32 e2) {
	constexpr HqRecipe r = kHqRecipes[recipe];
	if constexpr (r.keep == 0xFFFF)
		return p5;
	else
		return foldSpreadSum<format>(r.w5 * s5 + r.wc * c + r.w1 * e1 + r.w2 * e2, r.shift);
}

// The tests between two edge neighbours, as bits of a window's pairs.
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
SCALER_INLINE uint16 applyHqRule(int pairs, uint16 p5, uint32 s5, uint32 c, uint32 e1, uint32 e2) {
	if constexpr (testBit < 0 || differ == similar)
		return applyHqRecipe<format, similar>(p5, s5, c, e1, e2);
	else
		return ((pairs >> testBit) & 1) ? applyHqRecipe<format, differ>(p5, s5, c, e1, e2)
		                                : applyHqRecipe<format, similar>(p5, s5, c, e1, e2);
}

// testBits maps the rule's test number (0 none, then the tests of the
// output pixel's position) to a bit of pairs.
#define HQ_APPLY_RULE(format, rules, rule, testBits, cell, c, e1, e2)                                         \
	applyHqRule<format, testBits[rules[rule].test], rules[rule].differ, rules[rule].similar>(                \
	    (cell).pairs, (cell).p5, (cell).s[5], c, e1, e2)

// One source pixel as the block writers see it: the spread forms of its
// window (s[1] to s[9] in reading order, s[5] the centre), the centre as
// stored, and the tests between the edge neighbours. The writers read the
// rows into it before their first store, so no store makes them read again.
struct HqCell {
	uint32 s[10];
	uint16 p5;
	int pairs;
};

// The centre and the pairs travel to a block writer in one register.
SCALER_INLINE uint32 hqPackCentre(uint16 p5, int pairs) {
	return p5 | (uint32)pairs << 16;
}

SCALER_INLINE HqCell hqLoadCell(const uint32 *above, const uint32 *row, const uint32 *below, uint32 centre) {
	return HqCell{{0, above[-1], above[0], above[1], row[-1], row[0], row[1], below[-1], below[0], below[1]},
	              (uint16)centre,
	              (int)(centre >> 16)};
}

// What the row passes find between two rows r and r + 1 at one column c,
// one byte per column: whether the colour-table entries differ (the
// magnifiers' test) and whether the spread pixels are unequal, for the pairs
// (r, c)-(r + 1, c), (r, c)-(r + 1, c + 1), (r, c + 1)-(r + 1, c) and, within
// row r, (r, c)-(r, c + 1).
enum {
	kHqMarkDown = 1 << 0,
	kHqMarkDownRight = 1 << 1,
	kHqMarkDownLeft = 1 << 2, // from (r, c + 1) down to (r + 1, c)
	kHqMarkRight = 1 << 3,
	kHqUnequalShift = 4 // the same four, for unequal pixels
};


// A window's code: its pattern (bits 0-7), its pairs (bits 8-11) and which
// neighbours are not the same colour as the centre (bits 16-23, in the
// order of the pattern).
enum {
	kHqPairsShift = 8,
	kHqUnequalCodeShift = 16
};

// Each window reads the marks of four columns: the two of the row above the
// centre (to its left and at it) and the two of the centre's row (ditto).
// These tables turn one column's marks into its share of the code.
struct HqMarkCodes {
	uint32 aboveLeft[256], above[256], left[256], at[256];
};

constexpr HqMarkCodes makeHqMarkCodes() {
	HqMarkCodes t = {};
	for (int m = 0; m < 256; m++) {
		for (int half = 0; half < 2; half++) {
			const int bits = m >> (half * kHqUnequalShift);
			// Differences go to the pattern and the pairs; unequal pixels
			// only to the unequal bits.
			const int patternShift = half ? kHqUnequalCodeShift : 0;
			uint32 aboveLeft = 0, above = 0, left = 0, at = 0;
			// Above the centre, in the column to its left: w1 - w5 and w2 - w4.
			if (bits & kHqMarkDownRight)
				aboveLeft |= 1u << (0 + patternShift);
			if (!half && (bits & kHqMarkDownLeft))
				aboveLeft |= 1u << (kHqPairsShift + kHqDiffer24);
			// Above the centre, at it: w2 - w5, w3 - w5 and w2 - w6.
			if (bits & kHqMarkDown)
				above |= 1u << (1 + patternShift);
			if (bits & kHqMarkDownLeft)
				above |= 1u << (2 + patternShift);
			if (!half && (bits & kHqMarkDownRight))
				above |= 1u << (kHqPairsShift + kHqDiffer26);
			// The centre's row, to its left: w4 - w5, w7 - w5 and w4 - w8.
			if (bits & kHqMarkRight)
				left |= 1u << (3 + patternShift);
			if (bits & kHqMarkDownLeft)
				left |= 1u << (5 + patternShift);
			if (!half && (bits & kHqMarkDownRight))
				left |= 1u << (kHqPairsShift + kHqDiffer48);
			// The centre's row, at it: w6 - w5, w8 - w5, w9 - w5 and w6 - w8.
			if (bits & kHqMarkRight)
				at |= 1u << (4 + patternShift);
			if (bits & kHqMarkDown)
				at |= 1u << (6 + patternShift);
			if (bits & kHqMarkDownRight)
				at |= 1u << (7 + patternShift);
			if (!half && (bits & kHqMarkDownLeft))
				at |= 1u << (kHqPairsShift + kHqDiffer68);
			t.aboveLeft[m] |= aboveLeft;
			t.above[m] |= above;
			t.left[m] |= left;
			t.at[m] |= at;
		}
	}
	return t;
}

constexpr HqMarkCodes kHqMarkCodes = makeHqMarkCodes();

// The code of the window centred at column c, from the marks between the
// row above and the centre's row (top) and between that row and the one
// below (bottom).
SCALER_INLINE uint32 hqWindowCode(const HqMarkCodes &codes, const uint8 *top, const uint8 *bottom, int c) {
	return codes.aboveLeft[top[c - 1]] | codes.above[top[c]] | codes.left[bottom[c - 1]] | codes.at[bottom[c]];
}

// The marks of columns 0 to count - 1 between two rows, given their table
// entries and spread pixels (each array holds count + 1 readable entries).
inline void hqMarkRowsPlain(const uint32 *yuvTop, const uint32 *spreadTop, const uint32 *yuvBottom,
                            const uint32 *spreadBottom, uint8 *marks, int count) {
	for (int c = 0; c < count; c++) {
		marks[c] = (uint8)(yuvEntriesDiffer(yuvTop[c], yuvBottom[c]) * kHqMarkDown |
		                   yuvEntriesDiffer(yuvTop[c], yuvBottom[c + 1]) * kHqMarkDownRight |
		                   yuvEntriesDiffer(yuvTop[c + 1], yuvBottom[c]) * kHqMarkDownLeft |
		                   yuvEntriesDiffer(yuvTop[c], yuvTop[c + 1]) * kHqMarkRight |
		                   (spreadTop[c] != spreadBottom[c]) * (kHqMarkDown << kHqUnequalShift) |
		                   (spreadTop[c] != spreadBottom[c + 1]) * (kHqMarkDownRight << kHqUnequalShift) |
		                   (spreadTop[c + 1] != spreadBottom[c]) * (kHqMarkDownLeft << kHqUnequalShift) |
		                   (spreadTop[c] != spreadTop[c + 1]) * (kHqMarkRight << kHqUnequalShift));
	}
}

#if defined(__SSE2__)
// The same, four columns a step; count is rounded up to a multiple of 4, so
// the arrays need count + 4 readable entries.
inline void hqMarkRowsSse2(const uint32 *yuvTop, const uint32 *spreadTop, const uint32 *yuvBottom,
                           const uint32 *spreadBottom, uint8 *marks, int count) {
	// Per byte |a - b| less the threshold of its channel (V 6, U 7, Y 48) is
	// zero in every byte of a similar pair.
	const __m128i thresholds = _mm_set1_epi32(0x00300706);
	const __m128i zero = _mm_setzero_si128();
	auto similar = [&](__m128i a, __m128i b) {
		const __m128i distance = _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a));
		return _mm_cmpeq_epi32(_mm_subs_epu8(distance, thresholds), zero);
	};
	// The bit where the lanes of a mask are clear (the pair differs).
	auto mark = [](__m128i mask, int bit) { return _mm_andnot_si128(mask, _mm_set1_epi32(bit)); };
	for (int c = 0; c < count; c += 4) {
		const __m128i yt = _mm_loadu_si128((const __m128i *)(yuvTop + c));
		const __m128i yt1 = _mm_loadu_si128((const __m128i *)(yuvTop + c + 1));
		const __m128i yb = _mm_loadu_si128((const __m128i *)(yuvBottom + c));
		const __m128i yb1 = _mm_loadu_si128((const __m128i *)(yuvBottom + c + 1));
		const __m128i st = _mm_loadu_si128((const __m128i *)(spreadTop + c));
		const __m128i st1 = _mm_loadu_si128((const __m128i *)(spreadTop + c + 1));
		const __m128i sb = _mm_loadu_si128((const __m128i *)(spreadBottom + c));
		const __m128i sb1 = _mm_loadu_si128((const __m128i *)(spreadBottom + c + 1));
		// Where all four pairs have equal entries (flat areas) none differs.
		const __m128i same = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi32(yt, yb), _mm_cmpeq_epi32(yt, yb1)),
		                                   _mm_and_si128(_mm_cmpeq_epi32(yt1, yb), _mm_cmpeq_epi32(yt, yt1)));
		__m128i m = zero;
		if (_mm_movemask_epi8(same) != 0xFFFF)
			m = _mm_or_si128(_mm_or_si128(mark(similar(yt, yb), kHqMarkDown), mark(similar(yt, yb1), kHqMarkDownRight)),
			                 _mm_or_si128(mark(similar(yt1, yb), kHqMarkDownLeft), mark(similar(yt, yt1), kHqMarkRight)));
		m = _mm_or_si128(m, _mm_or_si128(_mm_or_si128(mark(_mm_cmpeq_epi32(st, sb), kHqMarkDown << kHqUnequalShift),
		                                              mark(_mm_cmpeq_epi32(st, sb1), kHqMarkDownRight << kHqUnequalShift)),
		                                 _mm_or_si128(mark(_mm_cmpeq_epi32(st1, sb), kHqMarkDownLeft << kHqUnequalShift),
		                                              mark(_mm_cmpeq_epi32(st, st1), kHqMarkRight << kHqUnequalShift))));
		// Each lane holds a value below 256: two packs bring them to bytes.
		const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(m, zero), zero);
		const uint32 four = (uint32)_mm_cvtsi128_si32(bytes);
		memcpy(marks + c, &four, 4);
	}
}
#endif

// The pattern bits of the edge neighbours w2, w4, w6 and w8. In both
// magnifiers a pattern without any of them (only corner neighbours differ)
// gives the block of pattern 0: every output pixel's rule is the one of
// pattern 0, which has no test (hq2x.cpp and hq3x.cpp check it).
enum { kHqEdgePatternBits = 0x5A };

// Whether an output pixel's rules give every pattern without an edge
// neighbour the rule of pattern 0.
constexpr bool hqCornerPatternsKeepTheirRule(const uint8 *rules) {
	for (int p = 0; p < 256; p++)
		if (!(p & kHqEdgePatternBits) && rules[p] != rules[0])
			return false;
	return true;
}

#if defined(__SSE2__)
// The windows 1 to count whose block is not the one of pattern 0 (their
// pattern has an edge neighbour), into windows; returns how many. The
// patterns and pairs of sixteen windows are made at a step from the
// difference marks of their columns, as hqWindowCode makes them one by
// one, and kept in patterns and pairs at the window's column. Bit g of
// fullGroups tells that windows 8g + 1 to 8g + 8 all are such windows. The
// mark rows and the two arrays need 16 entries past count.
inline int hqPatternWindows(const uint8 *top, const uint8 *bottom, int count, int *windows, uint8 *patterns,
                            uint8 *pairs, uint32 &fullGroups) {
	const __m128i zero = _mm_setzero_si128();
	auto bits = [](__m128i v, int mask) { return _mm_and_si128(v, _mm_set1_epi8((char)mask)); };
	int found = 0;
	fullGroups = 0;
	for (int c = 1; c <= count; c += 16) {
		// Marks of the columns left of each window and at it, above the
		// centre's row (t) and below it (b). Shifts of 16-bit lanes by less
		// than the target bit keep each byte's bits in it.
		const __m128i tl = _mm_loadu_si128((const __m128i *)(top + c - 1));
		const __m128i t = _mm_loadu_si128((const __m128i *)(top + c));
		const __m128i bl = _mm_loadu_si128((const __m128i *)(bottom + c - 1));
		const __m128i b = _mm_loadu_si128((const __m128i *)(bottom + c));
		// w1: tl down-right; w2, w3: t down, down-left; w4, w7: bl right,
		// down-left; w6, w8, w9: b right, down, down-right.
		const __m128i pattern = _mm_or_si128(
		    _mm_or_si128(_mm_or_si128(bits(_mm_srli_epi16(tl, 1), 0x01), bits(_mm_slli_epi16(t, 1), 0x02)),
		                 _mm_or_si128(bits(t, 0x04), bits(bl, 0x08))),
		    _mm_or_si128(_mm_or_si128(bits(_mm_slli_epi16(b, 1), 0x10), bits(_mm_slli_epi16(bl, 3), 0x20)),
		                 bits(_mm_slli_epi16(b, 6), 0xC0)));
		// The tests w2/w4 (tl down-left), w2/w6 (t down-right), w4/w8 (bl
		// down-right) and w6/w8 (b down-left).
		const __m128i pair = _mm_or_si128(_mm_or_si128(bits(_mm_srli_epi16(tl, 2), 0x01), bits(t, 0x02)),
		                                  _mm_or_si128(bits(_mm_slli_epi16(bl, 1), 0x04), bits(_mm_slli_epi16(b, 1), 0x08)));
		_mm_storeu_si128((__m128i *)(patterns + c), pattern);
		_mm_storeu_si128((__m128i *)(pairs + c), pair);
		uint32 nonZero = ~(uint32)_mm_movemask_epi8(_mm_cmpeq_epi8(bits(pattern, kHqEdgePatternBits), zero)) & 0xFFFF;
		if (count - c < 15)
			nonZero &= (1u << (count - c + 1)) - 1;
		const int group = (c - 1) / 8;
		fullGroups |= (uint32)((nonZero & 0xFF) == 0xFF) << group;
		fullGroups |= (uint32)((nonZero >> 8) == 0xFF && count - c >= 15) << (group + 1);
		while (nonZero) {
			windows[found++] = c + __builtin_ctz(nonZero);
			nonZero &= nonZero - 1;
		}
	}
	return found;
}
#endif

// The magnifiers' rows are walked in strips of at most this many source
// columns, so the row buffers have a fixed size.
enum { kHqStripWidth = 256 };

// Buffers of one strip's row: entries for columns -1 to kHqStripWidth, and
// room for the vector steps to read and write past them.
enum { kHqRowEntries = kHqStripWidth + 8 };

inline void hqMarkRows(const uint32 *yuvTop, const uint32 *spreadTop, const uint32 *yuvBottom,
                       const uint32 *spreadBottom, uint8 *marks, int count) {
#if defined(__SSE2__)
	hqMarkRowsSse2(yuvTop, spreadTop, yuvBottom, spreadBottom, marks, count);
#else
	hqMarkRowsPlain(yuvTop, spreadTop, yuvBottom, spreadBottom, marks, count);
#endif
}

// The table entries and spread forms of count pixels of one source row.
template<int format>
SCALER_INLINE void hqLoadRow(const uint32 *table, const uint8 *src, uint32 *yuv, uint32 *spread, int count) {
	int c = 0;
#if defined(__SSE2__)
	// The spread forms eight pixels a step.
	const __m128i redBlue = _mm_set1_epi16((short)PixelMasks<format>::redBlueMask);
	const __m128i green = _mm_set1_epi16((short)PixelMasks<format>::greenMask);
	for (; c + 8 <= count; c += 8) {
		const __m128i pixels = _mm_loadu_si128((const __m128i *)(src + 2 * c));
		const __m128i rb = _mm_and_si128(pixels, redBlue), g = _mm_and_si128(pixels, green);
		_mm_storeu_si128((__m128i *)(spread + c), _mm_unpacklo_epi16(rb, g));
		_mm_storeu_si128((__m128i *)(spread + c + 4), _mm_unpackhi_epi16(rb, g));
		for (int i = 0; i < 8; i++)
			yuv[c + i] = table[readPixel(src + 2 * (c + i))];
	}
#endif
	for (; c < count; c++) {
		const uint16 pixel = readPixel(src + 2 * c);
		yuv[c] = table[pixel];
		spread[c] = spreadPixel<format>(pixel);
	}
}

// One block writer per pattern, so that every pattern's rules are written
// out with constant weights.
typedef void (*HqBlockWriter)(uint8 *out, uint32 dp, const uint32 *above, const uint32 *row, const uint32 *below,
                              uint32 centre);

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

// Whether a pixel of the format has such a bit.
template<int format>
constexpr bool hqFormatHasSpareBit() {
	return (PixelMasks<format>::redBlueMask | PixelMasks<format>::greenMask) != 0xFFFF;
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

// Inside a flat area, four windows a step: how many of the next windows
// (at most left) have no marks in their columns and the same centre pixel
// as the flat window before them, each copied into its block. marksTop and
// marksBottom address the marks of the flat window's own column, centres
// and out the next window's centre and block.
template<int factor>
#if defined(__GNUC__)
__attribute__((noinline))
#endif
int hqFlatRun(const uint8 *marksTop, const uint8 *marksBottom, const uint8 *centres, uint8 *out, uint32 dp,
              uint16 pixel, int left) {
	const uint64 four = pixel * 0x0001000100010001ULL;
	int run = 0;
	for (; run + 4 <= left; run += 4) {
		uint32 marks[4];
		memcpy(&marks[0], marksTop + run, 4);
		memcpy(&marks[1], marksTop + run + 1, 4);
		memcpy(&marks[2], marksBottom + run, 4);
		memcpy(&marks[3], marksBottom + run + 1, 4);
		uint64 next;
		memcpy(&next, centres + 2 * run, 8);
		if ((marks[0] | marks[1] | marks[2] | marks[3]) != 0 || next != four)
			break;
		for (int r = 0; r < factor; r++)
			for (int i = 0; i < factor; i++)
				memcpy(out + r * dp + 2 * factor * run + 8 * i, &four, 8);
	}
	return run;
}

#if defined(__SSE2__)
// Four spread sums of weight 4 in, their blends as 16-bit pixels in the low
// half of every lane out, sign-extended so that a signed pack keeps them.
template<int format>
SCALER_INLINE __m128i hqFoldQuarterSums(__m128i sums) {
	const __m128i channels = _mm_set1_epi32(PixelMasks<format>::redBlueMask | (PixelMasks<format>::greenMask << 16));
	const __m128i x = _mm_and_si128(_mm_srli_epi32(sums, 2), channels);
	return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(x, _mm_srli_epi32(x, 16)), 16), 16);
}

// The blends of pattern 0 (every neighbour similar to the centre) for the
// windows of eight centres: 2:1:1 of the centre and the two edge neighbours
// beside each corner, and for HQ3x 3:1 of the centre and the edge neighbour
// at each edge, the centre itself in the middle.
struct HqPatternZeroBlends {
	__m128i topLeft, topRight, bottomLeft, bottomRight, top, left, right, bottom;
};

template<int factor, int format>
SCALER_INLINE HqPatternZeroBlends hqPatternZeroBlends(const uint32 *above, const uint32 *row, const uint32 *below) {
	__m128i halves[2][8];
	for (int h = 0; h < 2; h++) {
		const __m128i s5 = _mm_loadu_si128((const __m128i *)(row + 4 * h));
		const __m128i s4 = _mm_loadu_si128((const __m128i *)(row + 4 * h - 1));
		const __m128i s6 = _mm_loadu_si128((const __m128i *)(row + 4 * h + 1));
		const __m128i s2 = _mm_loadu_si128((const __m128i *)(above + 4 * h));
		const __m128i s8 = _mm_loadu_si128((const __m128i *)(below + 4 * h));
		const __m128i twice = _mm_add_epi32(s5, s5), thrice = _mm_add_epi32(twice, s5);
		const __m128i sums[8] = {
		    _mm_add_epi32(twice, _mm_add_epi32(s2, s4)), _mm_add_epi32(twice, _mm_add_epi32(s2, s6)),
		    _mm_add_epi32(twice, _mm_add_epi32(s8, s4)), _mm_add_epi32(twice, _mm_add_epi32(s8, s6)),
		    _mm_add_epi32(thrice, s2),                   _mm_add_epi32(thrice, s4),
		    _mm_add_epi32(thrice, s6),                   _mm_add_epi32(thrice, s8)};
		for (int i = 0; i < (factor == 3 ? 8 : 4); i++)
			halves[h][i] = hqFoldQuarterSums<format>(sums[i]);
	}
	__m128i packed[8] = {};
	for (int i = 0; i < (factor == 3 ? 8 : 4); i++)
		packed[i] = _mm_packs_epi32(halves[0][i], halves[1][i]);
	return HqPatternZeroBlends{packed[0], packed[1], packed[2], packed[3], packed[4], packed[5], packed[6], packed[7]};
}

// Writes the pattern-0 block of windows 1 to count (rounded down to eight)
// of a strip's row, whatever their pattern, but for the groups of eight
// that skipGroups marks (whose blocks are all written again), and returns
// how many it went over.
// above, row and below address the spread pixels of window 1's column,
// centres its source pixel, marksTop and marksBottom the marks of the
// column to its left and out its block. Where no marks at all cover eight
// windows, their blocks are their centres repeated, as the blends give.
template<int factor, int format>
int hqPatternZeroRow(uint8 *out, uint32 dp, const uint32 *above, const uint32 *row, const uint32 *below,
                     const uint8 *centres, const uint8 *marksTop, const uint8 *marksBottom, int count,
                     uint32 skipGroups) {
	int c = 0;
	for (; c + 8 <= count; c += 8, out += 16 * factor) {
		if ((skipGroups >> (c / 8)) & 1)
			continue;
		const __m128i p5 = _mm_loadu_si128((const __m128i *)(centres + 2 * c));
		uint64 topMarks[2], bottomMarks[2];
		memcpy(topMarks, marksTop + c, 16);
		memcpy(bottomMarks, marksBottom + c, 16);
		if (!hqFormatHasSpareBit<format>() && (topMarks[0] | bottomMarks[0]) == 0 &&
		    ((topMarks[1] | bottomMarks[1]) & 0xFF) == 0) {
			// A flat stretch: every block is its centre repeated.
			for (int r = 0; r < factor; r++) {
				if (factor == 2) {
					_mm_storeu_si128((__m128i *)(out + r * dp), _mm_unpacklo_epi16(p5, p5));
					_mm_storeu_si128((__m128i *)(out + r * dp + 16), _mm_unpackhi_epi16(p5, p5));
				} else {
					storePixelTriples(out + r * dp, p5, p5, p5);
				}
			}
			continue;
		}
		const HqPatternZeroBlends b = hqPatternZeroBlends<factor, format>(above + c, row + c, below + c);
		if (factor == 2) {
			_mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi16(b.topLeft, b.topRight));
			_mm_storeu_si128((__m128i *)(out + 16), _mm_unpackhi_epi16(b.topLeft, b.topRight));
			_mm_storeu_si128((__m128i *)(out + dp), _mm_unpacklo_epi16(b.bottomLeft, b.bottomRight));
			_mm_storeu_si128((__m128i *)(out + dp + 16), _mm_unpackhi_epi16(b.bottomLeft, b.bottomRight));
		} else {
			storePixelTriples(out, b.topLeft, b.top, b.topRight);
			storePixelTriples(out + dp, b.left, p5, b.right);
			storePixelTriples(out + 2 * dp, b.bottomLeft, b.bottom, b.bottomRight);
		}
	}
	return c;
}
#endif

// Walks the source rectangle a strip of columns at a time and, for every
// source pixel, either copies the centre into its factor x factor block
// (every neighbour the same colour) or writes the block with
// Block<pattern>::write. Every source row is looked up in the colour table
// once, and the comparisons between two rows are made once for all the
// windows that share them.
template<int factor, int format, template<int> class Block>
inline void hqWalk(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	static constexpr HqBlockWriters writers = makeHqBlockWriters<Block>(std::make_index_sequence<256>());
	if (height <= 0 || width <= 0)
		return;
	const uint32 *table = hqColourTable();
	if (!table) {
		hqRepeatPixels<factor>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
		return;
	}
	const uint32 sp = srcPitch & ~1u;
	const uint32 dp = dstPitch & ~1u;
	// Entry c of a row is column c - 1 of the strip. Two rows of table
	// entries, three of spread pixels and two of marks roll down the strip.
	uint32 yuvRows[2][kHqRowEntries] = {};
	uint32 spreadRows[3][kHqRowEntries] = {};
	uint8 markRows[2][kHqRowEntries] = {};
	const HqMarkCodes &codes = kHqMarkCodes;
	for (int x0 = 0; x0 < width; x0 += kHqStripWidth) {
		const int n = width - x0 < kHqStripWidth ? width - x0 : kHqStripWidth;
		const uint8 *strip = srcPtr + 2 * x0 - 2;
		hqLoadRow<format>(table, strip - sp, yuvRows[0], spreadRows[0], n + 2);
		hqLoadRow<format>(table, strip, yuvRows[1], spreadRows[1], n + 2);
		hqMarkRows(yuvRows[0], spreadRows[0], yuvRows[1], spreadRows[1], markRows[0], n + 1);
		for (int y = 0; y < height; y++) {
			const uint8 *s = strip + y * sp;
			// Row y is in yuvRows[(y + 1) & 1] and spreadRows[(y + 1) % 3];
			// row y + 1 takes the place of row y - 1.
			uint32 *yuvCentre = yuvRows[(y + 1) & 1], *yuvBelow = yuvRows[y & 1];
			const uint32 *above = spreadRows[y % 3];
			const uint32 *row = spreadRows[(y + 1) % 3];
			uint32 *below = spreadRows[(y + 2) % 3];
			hqLoadRow<format>(table, s + sp, yuvBelow, below, n + 2);
			// The marks between rows y - 1 and y were made for the row
			// before; those between y and y + 1 replace the ones before.
			const uint8 *top = markRows[y & 1];
			uint8 *bottom = markRows[(y + 1) & 1];
			hqMarkRows(yuvCentre, row, yuvBelow, below, bottom, n + 1);
			uint8 *const rowOut = dstPtr + factor * y * dp + 2 * factor * x0;
			int first = 1;
#if defined(__SSE2__)
			// Most windows of a game's pictures have pattern 0 or are flat,
			// whose blends give the same block as a copy (flatWindowCopies):
			// a vector pass writes that block for every window, without a
			// branch, and the other windows are found and written again
			// with the block of their pattern. Groups of eight windows that
			// all have another pattern (busy rooms) skip the vector pass.
			const int vectorWindows = n & ~7;
			int pending[kHqStripWidth];
			uint8 patterns[kHqRowEntries + 16], pairs[kHqRowEntries + 16];
			uint32 fullGroups;
			const int pendingCount = hqPatternWindows(top, bottom, vectorWindows, pending, patterns, pairs, fullGroups);
			hqPatternZeroRow<factor, format>(rowOut, dp, above + 1, row + 1, below + 1, s + 2, top, bottom, n, fullGroups);
			for (int i = 0; i < pendingCount; i++) {
				const int c = pending[i];
				writers.writer[patterns[c]](rowOut + 2 * factor * (c - 1), dp, above + c, row + c, below + c,
				                            hqPackCentre(readPixel(s + 2 * c), pairs[c]));
			}
			first = vectorWindows + 1;
#endif
			uint8 *d = rowOut + 2 * factor * (first - 1);
			for (int c = first; c <= n; c++, d += 2 * factor) {
				const uint16 p5 = readPixel(s + 2 * c);
				// No marks at all in the columns of this window and the next:
				// the start of a flat area, copied without the lookups. A
				// lone flat window is left to the pattern-0 blends below,
				// which give the same block; testing for it alone would
				// mispredict all over speckled and dithered pictures. (The
				// columns past the strip may hold any marks; the window's
				// own are always there.)
				uint32 topMarks, bottomMarks;
				memcpy(&topMarks, top + c - 1, 4);
				memcpy(&bottomMarks, bottom + c - 1, 4);
				if ((topMarks | bottomMarks) == 0 && flatWindowCopies<format>(p5)) {
					writeFlatBlock<factor>(d, dp, p5);
					const int run = hqFlatRun<factor>(top + c, bottom + c, s + 2 * (c + 1), d + 2 * factor, dp, p5, n - c);
					c += run;
					d += 2 * factor * run;
					continue;
				}
				const uint32 code = hqWindowCode(codes, top, bottom, c);
				// Pattern 0, every neighbour similar to the centre (gradients,
				// dithering), is most of the blocks of a game's pictures:
				// written here, not through the table. A flat window has
				// pattern 0 too; its blends give the centre back wherever a
				// copy would (flatWindowCopies), so it needs no test of its
				// own.
				const int pattern = (int)(code & 0xFF);
				const uint32 centre = hqPackCentre(p5, (int)((code >> kHqPairsShift) & 15));
				if (pattern == 0)
					Block<0>::write(d, dp, above + c, row + c, below + c, centre);
				else
					writers.writer[pattern](d, dp, above + c, row + c, below + c, centre);
			}
		}
	}
}

#endif
