#include "graphics/scaler/hq.h"

namespace {

// The rules of the top-left output pixel. With c the corner neighbour (w1),
// e1 and e2 the edge neighbours beside it (w2 above, w4 left), o1 the edge
// neighbour across from e2 (w6) and o2 the one across from e1 (w8); the
// other corners use the same rules on the mirrored window.
enum Hq2xRule {
	kBlend211Edges,        // A: 2:1:1 with e1, e2
	kBlend211CornerE2,     // B: 2:1:1 with c, e2
	kBlend211CornerE1,     // C: 2:1:1 with c, e1
	kBlend31Corner,        // D: 3:1 with c
	kBlend31E1,            // E: 3:1 with e1
	kBlend31E2,            // F: 3:1 with e2
	kCopyElse211,          // G: e1/e2 differ: copy; else 2:1:1 with e1, e2
	kCopyElse233,          // H: copy; else 2:3:3
	kCopyElse1411,         // I: copy; else 14:1:1
	kCornerElse211,        // J: e1/e2 differ: 3:1 with c; else 2:1:1
	kCornerElse611,        // K: 3:1 with c; else 6:1:1
	kCornerElse233,        // L: 3:1 with c; else 2:3:3
	kE2Else521,            // M: e1/o1 differ: 3:1 with e2; else 5:2:1 with e1, e2
	kE1Else521             // N: e2/o2 differ: 3:1 with e1; else 5:2:1 with e2, e1
};

#define A kBlend211Edges
#define B kBlend211CornerE2
#define C kBlend211CornerE1
#define D kBlend31Corner
#define E kBlend31E1
#define F kBlend31E2
#define G kCopyElse211
#define H kCopyElse233
#define I kCopyElse1411
#define J kCornerElse211
#define K kCornerElse611
#define L kCornerElse233
#define M kE2Else521
#define N kE1Else521

// Row: the pattern's high four bits (w6, w7, w8, w9); column: its low four
// bits (w1, w2, w3, w4).
constexpr uint8 kTopLeftRules[256] = {
	A, A, B, F, A, A, B, F, C, E, J, G, C, E, L, H,
	A, A, B, M, A, A, B, M, C, E, G, G, C, E, D, G,
	A, A, B, F, A, A, B, F, C, E, L, H, C, E, K, I,
	A, A, B, M, A, A, B, M, C, E, K, G, C, E, D, I,
	A, A, B, F, A, A, B, F, C, N, G, G, C, N, K, G,
	A, A, B, F, A, A, B, F, C, E, K, G, C, E, K, G,
	A, A, B, F, A, A, B, F, C, N, D, G, C, N, D, I,
	A, A, B, F, A, A, B, M, C, E, K, G, C, N, D, I,
	A, A, B, F, A, A, B, F, C, E, J, G, C, E, L, H,
	A, A, B, F, A, A, B, F, C, E, K, G, C, E, K, G,
	A, A, B, F, A, A, B, F, C, E, L, H, C, E, K, I,
	A, A, B, F, A, A, B, F, C, E, K, H, C, E, D, I,
	A, A, B, F, A, A, B, F, C, E, K, G, C, E, K, H,
	A, A, B, F, A, A, B, F, C, E, K, G, C, E, D, G,
	A, A, B, F, A, A, B, F, C, E, K, G, C, E, D, I,
	A, A, B, F, A, A, B, F, C, E, D, G, C, E, D, I
};

#undef A
#undef B
#undef C
#undef D
#undef E
#undef F
#undef G
#undef H
#undef I
#undef J
#undef K
#undef L
#undef M
#undef N

constexpr MirroredRules kTopRightRules = mirrorRules(kTopLeftRules, kMirrorLeftRight);
constexpr MirroredRules kBottomLeftRules = mirrorRules(kTopLeftRules, kMirrorTopBottom);
constexpr MirroredRules kBottomRightRules = mirrorRules(kTopLeftRules, kMirrorHalfTurn);

template<int f>
inline uint16 hq2xCorner(int rule, const uint32 *yuv, uint16 p5, uint16 c, uint16 e1, uint16 e2, uint16 o1,
                         uint16 o2) {
	switch (rule) {
	case kBlend211Edges:
		return blend_2_1_1<f>(p5, e1, e2);
	case kBlend211CornerE2:
		return blend_2_1_1<f>(p5, c, e2);
	case kBlend211CornerE1:
		return blend_2_1_1<f>(p5, c, e1);
	case kBlend31Corner:
		return blend_3_1<f>(p5, c);
	case kBlend31E1:
		return blend_3_1<f>(p5, e1);
	case kBlend31E2:
		return blend_3_1<f>(p5, e2);
	case kCopyElse211:
		return yuvDiffers(yuv, e1, e2) ? p5 : blend_2_1_1<f>(p5, e1, e2);
	case kCopyElse233:
		return yuvDiffers(yuv, e1, e2) ? p5 : blend_2_3_3<f>(p5, e1, e2);
	case kCopyElse1411:
		return yuvDiffers(yuv, e1, e2) ? p5 : blend_14_1_1<f>(p5, e1, e2);
	case kCornerElse211:
		return yuvDiffers(yuv, e1, e2) ? blend_3_1<f>(p5, c) : blend_2_1_1<f>(p5, e1, e2);
	case kCornerElse611:
		return yuvDiffers(yuv, e1, e2) ? blend_3_1<f>(p5, c) : blend_6_1_1<f>(p5, e1, e2);
	case kCornerElse233:
		return yuvDiffers(yuv, e1, e2) ? blend_3_1<f>(p5, c) : blend_2_3_3<f>(p5, e1, e2);
	case kE2Else521:
		return yuvDiffers(yuv, e1, o1) ? blend_3_1<f>(p5, e2) : blend_5_2_1<f>(p5, e1, e2);
	default: // kE1Else521
		return yuvDiffers(yuv, e2, o2) ? blend_3_1<f>(p5, e1) : blend_5_2_1<f>(p5, e2, e1);
	}
}

} // End of anonymous namespace

template<int format>
void scaleHQ2xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	const uint32 *yuv = yuvTable;
	hqWalk<2>(srcPtr, srcPitch, dstPtr, dstPitch, width, height, yuv,
	          [yuv](uint8 *out, uint32 dp, const uint16 *w, int pattern, bool flat) {
		const uint16 p5 = w[5];
		if (flat && flatWindowCopies<format>(p5)) {
			writePixel(out, p5);
			writePixel(out + 2, p5);
			writePixel(out + dp, p5);
			writePixel(out + dp + 2, p5);
			return;
		}
		writePixel(out, hq2xCorner<format>(kTopLeftRules[pattern], yuv, p5, w[1], w[2], w[4], w[6], w[8]));
		writePixel(out + 2, hq2xCorner<format>(kTopRightRules.rule[pattern], yuv, p5, w[3], w[2], w[6], w[4], w[8]));
		writePixel(out + dp,
		           hq2xCorner<format>(kBottomLeftRules.rule[pattern], yuv, p5, w[7], w[8], w[4], w[6], w[2]));
		writePixel(out + dp + 2,
		           hq2xCorner<format>(kBottomRightRules.rule[pattern], yuv, p5, w[9], w[8], w[6], w[4], w[2]));
	});
}

template void scaleHQ2xImpl<PixelFormat565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void scaleHQ2xImpl<PixelFormat555>(const uint8 *, uint32, uint8 *, uint32, int, int);

SCALER_FORMAT_ENTRY(scaleHQ2x, scaleHQ2xImpl)
