#include "graphics/scaler/hq.h"

namespace {

// The rules of the top-left output pixel, with the corner roles of HQ2x: c
// the corner neighbour (w1), e1 and e2 the edge neighbours beside it (w2,
// w4), o1 across from e2 (w6), o2 across from e1 (w8).
enum Hq3xCornerRule {
	kC1 = 1, // 2:1:1 with e1, e2
	kC2,     // 3:1 with c
	kC3,     // 3:1 with e1
	kC4,     // 3:1 with e2
	kC5,     // e1/e2 differ: copy; else 2:1:1
	kC6,     // copy; else 2:7:7
	kC7,     // copy; else 1:1 of e1 and e2
	kC8,     // 3:1 with c; else 2:1:1
	kC9,     // 3:1 with c; else 2:7:7
	kC10,    // 3:1 with c; else 1:1 of e1 and e2
	kC11,    // e1/o1 differ: 3:1 with e2; else 2:1:1
	kC12     // e2/o2 differ: 3:1 with e1; else 2:1:1
};

// The rules of the top output pixel: e the edge neighbour (w2), s1 and s2
// the edge neighbours at its two ends (w4 and w6).
enum Hq3xEdgeRule {
	kE1 = 1, // 3:1 with e
	kE2,     // copy
	kE3,     // e/s1 differ: copy; else 7:1 with e
	kE4,     // copy; else 3:1 with e
	kE5,     // copy; else 3:1 of e (weight 3) and the centre
	kE6,     // e/s2 differ: copy; else 7:1 with e
	kE7,     // copy; else 3:1 with e
	kE8      // copy; else 3:1 of e (weight 3) and the centre
};

// Row: the pattern's high four bits (w6, w7, w8, w9); column: its low four
// bits (w1, w2, w3, w4).
constexpr uint8 kTopLeftRules[256] = {
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 9, 6, 2, 3, 10, 7,
	1, 1, 2, 11, 1, 1, 2, 11, 2, 3, 6, 6, 2, 3, 2, 6,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 10, 7, 2, 3, 8, 5,
	1, 1, 2, 11, 1, 1, 2, 11, 2, 3, 8, 6, 2, 3, 2, 5,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 12, 6, 6, 2, 12, 8, 6,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 8, 6, 2, 3, 8, 6,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 12, 2, 6, 2, 12, 2, 5,
	1, 1, 2, 4, 1, 1, 2, 11, 2, 3, 8, 6, 2, 12, 2, 5,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 9, 6, 2, 3, 10, 7,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 8, 6, 2, 3, 8, 6,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 10, 7, 2, 3, 8, 5,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 8, 7, 2, 3, 2, 5,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 8, 6, 2, 3, 8, 7,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 8, 6, 2, 3, 2, 6,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 8, 6, 2, 3, 2, 5,
	1, 1, 2, 4, 1, 1, 2, 4, 2, 3, 2, 6, 2, 3, 2, 5
};

constexpr uint8 kTopRules[256] = {
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 3, 3, 1, 1, 5, 5,
	1, 1, 6, 8, 1, 1, 6, 8, 1, 1, 2, 3, 1, 1, 6, 2,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 4, 4, 1, 1, 2, 2,
	1, 1, 6, 8, 1, 1, 6, 8, 1, 1, 2, 3, 1, 1, 6, 2,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 3, 3, 1, 1, 2, 3,
	1, 1, 6, 2, 1, 1, 6, 6, 1, 1, 2, 3, 1, 1, 6, 2,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 3, 1, 1, 2, 2,
	1, 1, 2, 2, 1, 1, 6, 8, 1, 1, 2, 3, 1, 1, 6, 3,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 3, 3, 1, 1, 5, 5,
	1, 1, 7, 2, 1, 1, 7, 2, 1, 1, 2, 3, 1, 1, 6, 2,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 4, 4, 1, 1, 2, 2,
	1, 1, 7, 2, 1, 1, 7, 2, 1, 1, 2, 4, 1, 1, 7, 2,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 3, 1, 1, 2, 5,
	1, 1, 2, 2, 1, 1, 6, 2, 1, 1, 2, 3, 1, 1, 6, 6,
	1, 1, 2, 2, 1, 1, 2, 2, 1, 1, 2, 3, 1, 1, 2, 2,
	1, 1, 2, 2, 1, 1, 6, 2, 1, 1, 2, 3, 1, 1, 6, 2
};

constexpr MirroredRules kTopRightRules = mirrorRules(kTopLeftRules, kMirrorLeftRight);
constexpr MirroredRules kBottomLeftRules = mirrorRules(kTopLeftRules, kMirrorTopBottom);
constexpr MirroredRules kBottomRightRules = mirrorRules(kTopLeftRules, kMirrorHalfTurn);
constexpr MirroredRules kLeftRules = mirrorRules(kTopRules, kMirrorMainDiagonal);
constexpr MirroredRules kRightRules = mirrorRules(kTopRules, kMirrorOtherDiagonal);
constexpr MirroredRules kBottomRules = mirrorRules(kTopRules, kMirrorTopBottom);

template<int f>
inline uint16 hq3xCorner(int rule, const uint32 *yuv, uint16 p5, uint16 c, uint16 e1, uint16 e2, uint16 o1,
                         uint16 o2) {
	switch (rule) {
	case kC1:
		return blend_2_1_1<f>(p5, e1, e2);
	case kC2:
		return blend_3_1<f>(p5, c);
	case kC3:
		return blend_3_1<f>(p5, e1);
	case kC4:
		return blend_3_1<f>(p5, e2);
	case kC5:
		return yuvDiffers(yuv, e1, e2) ? p5 : blend_2_1_1<f>(p5, e1, e2);
	case kC6:
		return yuvDiffers(yuv, e1, e2) ? p5 : blend_2_7_7<f>(p5, e1, e2);
	case kC7:
		return yuvDiffers(yuv, e1, e2) ? p5 : blend_1_1<f>(e1, e2);
	case kC8:
		return yuvDiffers(yuv, e1, e2) ? blend_3_1<f>(p5, c) : blend_2_1_1<f>(p5, e1, e2);
	case kC9:
		return yuvDiffers(yuv, e1, e2) ? blend_3_1<f>(p5, c) : blend_2_7_7<f>(p5, e1, e2);
	case kC10:
		return yuvDiffers(yuv, e1, e2) ? blend_3_1<f>(p5, c) : blend_1_1<f>(e1, e2);
	case kC11:
		return yuvDiffers(yuv, e1, o1) ? blend_3_1<f>(p5, e2) : blend_2_1_1<f>(p5, e1, e2);
	default: // kC12
		return yuvDiffers(yuv, e2, o2) ? blend_3_1<f>(p5, e1) : blend_2_1_1<f>(p5, e1, e2);
	}
}

template<int f>
inline uint16 hq3xEdge(int rule, const uint32 *yuv, uint16 p5, uint16 e, uint16 s1, uint16 s2) {
	switch (rule) {
	case kE1:
		return blend_3_1<f>(p5, e);
	case kE2:
		return p5;
	case kE3:
		return yuvDiffers(yuv, e, s1) ? p5 : blend_7_1<f>(p5, e);
	case kE4:
		return yuvDiffers(yuv, e, s1) ? p5 : blend_3_1<f>(p5, e);
	case kE5:
		return yuvDiffers(yuv, e, s1) ? p5 : blend_3_1<f>(e, p5);
	case kE6:
		return yuvDiffers(yuv, e, s2) ? p5 : blend_7_1<f>(p5, e);
	case kE7:
		return yuvDiffers(yuv, e, s2) ? p5 : blend_3_1<f>(p5, e);
	default: // kE8
		return yuvDiffers(yuv, e, s2) ? p5 : blend_3_1<f>(e, p5);
	}
}

} // End of anonymous namespace

template<int format>
void scaleHQ3xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	const uint32 *yuv = yuvTable;
	hqWalk<3>(srcPtr, srcPitch, dstPtr, dstPitch, width, height, yuv,
	          [yuv](uint8 *out, uint32 dp, const uint16 *w, int pattern, bool flat) {
		const uint16 p5 = w[5];
		uint8 *row1 = out + dp;
		uint8 *row2 = row1 + dp;
		if (flat && flatWindowCopies<format>(p5)) {
			for (int i = 0; i < 6; i += 2) {
				writePixel(out + i, p5);
				writePixel(row1 + i, p5);
				writePixel(row2 + i, p5);
			}
			return;
		}
		writePixel(out, hq3xCorner<format>(kTopLeftRules[pattern], yuv, p5, w[1], w[2], w[4], w[6], w[8]));
		writePixel(out + 2, hq3xEdge<format>(kTopRules[pattern], yuv, p5, w[2], w[4], w[6]));
		writePixel(out + 4, hq3xCorner<format>(kTopRightRules.rule[pattern], yuv, p5, w[3], w[2], w[6], w[4], w[8]));
		writePixel(row1, hq3xEdge<format>(kLeftRules.rule[pattern], yuv, p5, w[4], w[2], w[8]));
		writePixel(row1 + 2, p5);
		writePixel(row1 + 4, hq3xEdge<format>(kRightRules.rule[pattern], yuv, p5, w[6], w[8], w[2]));
		writePixel(row2, hq3xCorner<format>(kBottomLeftRules.rule[pattern], yuv, p5, w[7], w[8], w[4], w[6], w[2]));
		writePixel(row2 + 2, hq3xEdge<format>(kBottomRules.rule[pattern], yuv, p5, w[8], w[4], w[6]));
		writePixel(row2 + 4,
		           hq3xCorner<format>(kBottomRightRules.rule[pattern], yuv, p5, w[9], w[8], w[6], w[4], w[2]));
	});
}

template void scaleHQ3xImpl<PixelFormat565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void scaleHQ3xImpl<PixelFormat555>(const uint8 *, uint32, uint8 *, uint32, int, int);

SCALER_FORMAT_ENTRY(scaleHQ3x, scaleHQ3xImpl)
