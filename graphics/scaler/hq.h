#ifndef GRAPHICS_SCALER_HQ_H
#define GRAPHICS_SCALER_HQ_H

// What HQ2x and HQ3x share: the 3x3 window walk, the 8-bit pattern of
// neighbours that differ from the centre, and the mirrors that derive the
// rules of every output pixel from the tables of one corner and one edge.
//
// Neighbours are w[1] to w[9] in reading order, w[5] the centre. Pattern bits
// 0 to 7 stand for w1, w2, w3, w4, w6, w7, w8, w9.

#include "graphics/scaler/intern.h"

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

// The pattern of the window: a neighbour equal to the centre costs no table
// read. flat tells whether all eight neighbours equal the centre exactly.
inline int hqPattern(const uint32 *yuv, const uint16 *w, bool &flat) {
	static const int neighbours[8] = {1, 2, 3, 4, 6, 7, 8, 9};
	const uint32 centre = yuv[w[5]];
	int pattern = 0;
	int equal = 0;
	for (int i = 0; i < 8; i++) {
		const uint16 n = w[neighbours[i]];
		if (n == w[5])
			equal++;
		else if (yuvEntriesDiffer(centre, yuv[n]))
			pattern |= 1 << i;
	}
	flat = equal == 8;
	return pattern;
}

// A flat window copies the centre everywhere: every blend of equal pixels
// gives the pixel back, except that it drops the bit that belongs to no
// channel (bit 15 of 555).
template<int format>
inline bool flatWindowCopies(uint16 centre) {
	return (centre & ~(uint32)(PixelMasks<format>::redBlueMask | PixelMasks<format>::greenMask)) == 0;
}

// Walks the source rectangle with a 3x3 window, carrying the left and centre
// columns, and calls writeBlock(out, dp, w, pattern, flat) for every source
// pixel; out addresses the top-left pixel of its factor x factor block.
template<int factor, typename WriteBlock>
inline void hqWalk(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height,
                   const uint32 *yuv, WriteBlock writeBlock) {
	if (height <= 0)
		return;
	const uint32 sp = srcPitch & ~1u;
	const uint32 dp = dstPitch & ~1u;
	for (int y = 0; y < height; y++) {
		const uint8 *s = srcPtr + y * sp;
		uint8 *d = dstPtr + factor * y * dp;
		uint16 w[10];
		w[1] = readPixel(s - sp - 2);
		w[2] = readPixel(s - sp);
		w[4] = readPixel(s - 2);
		w[5] = readPixel(s);
		w[7] = readPixel(s + sp - 2);
		w[8] = readPixel(s + sp);
		for (int x = 0; x < width; x++) {
			const uint8 *r = s + 2 * (x + 1);
			w[3] = readPixel(r - sp);
			w[6] = readPixel(r);
			w[9] = readPixel(r + sp);
			bool flat;
			const int pattern = hqPattern(yuv, w, flat);
			writeBlock(d + 2 * factor * x, dp, w, pattern, flat);
			w[1] = w[2];
			w[2] = w[3];
			w[4] = w[5];
			w[5] = w[6];
			w[7] = w[8];
			w[8] = w[9];
		}
	}
}

#endif
