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

// Tests: 1 e1/e2, 2 e1/o1, 3 e2/o2.
constexpr HqRule kHq2xRules[] = {
	{0, kHq211E1E2, kHq211E1E2}, {0, kHq211CE2, kHq211CE2}, {0, kHq211CE1, kHq211CE1}, {0, kHq31C, kHq31C},
	{0, kHq31E1, kHq31E1},       {0, kHq31E2, kHq31E2},     {1, kHqCopy, kHq211E1E2},  {1, kHqCopy, kHq233},
	{1, kHqCopy, kHq1411},       {1, kHq31C, kHq211E1E2},   {1, kHq31C, kHq611},       {1, kHq31C, kHq233},
	{2, kHq31E2, kHq521E1E2},    {3, kHq31E1, kHq521E2E1},
};

static_assert(hqCornerPatternsKeepTheirRule(kTopLeftRules) && hqCornerPatternsKeepTheirRule(kTopRightRules.rule) &&
                  hqCornerPatternsKeepTheirRule(kBottomLeftRules.rule) &&
                  hqCornerPatternsKeepTheirRule(kBottomRightRules.rule) && kHq2xRules[kTopLeftRules[0]].test == 0,
              "a pattern of corner neighbours alone must give the block of pattern 0");

template<int format>
struct Hq2xBlocks {
	template<int pattern>
	struct Block {
		static void write(uint8 *out, uint32 dp, const uint32 *above, const uint32 *row, const uint32 *below,
		                  uint32 centre) {
			const HqCell cell = hqLoadCell(above, row, below, centre);
			const uint32 *w = cell.s;
			writePixels(out,
			            HQ_APPLY_RULE(format, kHq2xRules, kTopLeftRules[pattern], kTopLeftTests, cell, w[1],
			                          w[2], w[4]),
			            HQ_APPLY_RULE(format, kHq2xRules, kTopRightRules.rule[pattern], kTopRightTests, cell, w[3],
			                          w[2], w[6]));
			writePixels(out + dp,
			            HQ_APPLY_RULE(format, kHq2xRules, kBottomLeftRules.rule[pattern], kBottomLeftTests, cell,
			                          w[7], w[8], w[4]),
			            HQ_APPLY_RULE(format, kHq2xRules, kBottomRightRules.rule[pattern], kBottomRightTests, cell,
			                          w[9], w[8], w[6]));
		}
	};
};

} // End of anonymous namespace

template<int format>
void scaleHQ2xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	hqWalk<2, format, Hq2xBlocks<format>::template Block>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

template void scaleHQ2xImpl<PixelFormat565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void scaleHQ2xImpl<PixelFormat555>(const uint8 *, uint32, uint8 *, uint32, int, int);

SCALER_FORMAT_ENTRY(scaleHQ2x, scaleHQ2xImpl)
