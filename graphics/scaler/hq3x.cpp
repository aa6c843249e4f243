#include "graphics/scaler/hq.h"

namespace {

// The rule numbers of the tables below, with the corner roles of HQ2x for
// the top-left output pixel (c the corner neighbour w1, e1 and e2 the edge
// neighbours beside it, w2 and w4, o1 across from e2, w6, and o2 across from
// e1, w8) and, for the top output pixel, e the edge neighbour w2 with s1 and
// s2 the edge neighbours at its two ends, w4 and w6. The other positions use
// the same rules on the mirrored window.
//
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

// Corner rules 1 to 12 and their tests (1 e1/e2, 2 e1/o1, 3 e2/o2).
constexpr HqRule kCornerRules[13] = {
	{0, kHqCopy, kHqCopy},        // unused
	{0, kHq211E1E2, kHq211E1E2},  // 1: 2:1:1 with e1, e2
	{0, kHq31C, kHq31C},          // 2: 3:1 with c
	{0, kHq31E1, kHq31E1},        // 3: 3:1 with e1
	{0, kHq31E2, kHq31E2},        // 4: 3:1 with e2
	{1, kHqCopy, kHq211E1E2},     // 5: e1/e2 differ: copy; else 2:1:1
	{1, kHqCopy, kHq277},         // 6: copy; else 2:7:7
	{1, kHqCopy, kHq11E1E2},      // 7: copy; else 1:1 of e1 and e2
	{1, kHq31C, kHq211E1E2},      // 8: 3:1 with c; else 2:1:1
	{1, kHq31C, kHq277},          // 9: 3:1 with c; else 2:7:7
	{1, kHq31C, kHq11E1E2},       // 10: 3:1 with c; else 1:1 of e1 and e2
	{2, kHq31E2, kHq211E1E2},     // 11: e1/o1 differ: 3:1 with e2; else 2:1:1
	{3, kHq31E1, kHq211E1E2},     // 12: e2/o2 differ: 3:1 with e1; else 2:1:1
};

// Edge rules 1 to 8 and their tests (1 e/s1, 2 e/s2), with e in the place
// of e1.
constexpr HqRule kEdgeRules[9] = {
	{0, kHqCopy, kHqCopy},    // unused
	{0, kHq31E1, kHq31E1},    // 1: 3:1 with e
	{0, kHqCopy, kHqCopy},    // 2: copy
	{1, kHqCopy, kHq71E1},    // 3: e/s1 differ: copy; else 7:1 with e
	{1, kHqCopy, kHq31E1},    // 4: copy; else 3:1 with e
	{1, kHqCopy, kHq13E1},    // 5: copy; else 3:1 of e (weight 3) and the centre
	{2, kHqCopy, kHq71E1},    // 6: e/s2 differ: copy; else 7:1 with e
	{2, kHqCopy, kHq31E1},    // 7: copy; else 3:1 with e
	{2, kHqCopy, kHq13E1},    // 8: copy; else 3:1 of e (weight 3) and the centre
};

// The bits of the edge tests (none, e/s1, e/s2) at each edge.
constexpr int kTopTests[3] = {-1, kHqDiffer24, kHqDiffer26};
constexpr int kLeftTests[3] = {-1, kHqDiffer24, kHqDiffer48};
constexpr int kRightTests[3] = {-1, kHqDiffer68, kHqDiffer26};
constexpr int kBottomTests[3] = {-1, kHqDiffer48, kHqDiffer68};

static_assert(hqCornerPatternsKeepTheirRule(kTopLeftRules) && hqCornerPatternsKeepTheirRule(kTopRightRules.rule) &&
                  hqCornerPatternsKeepTheirRule(kBottomLeftRules.rule) &&
                  hqCornerPatternsKeepTheirRule(kBottomRightRules.rule) && hqCornerPatternsKeepTheirRule(kTopRules) &&
                  hqCornerPatternsKeepTheirRule(kLeftRules.rule) && hqCornerPatternsKeepTheirRule(kRightRules.rule) &&
                  hqCornerPatternsKeepTheirRule(kBottomRules.rule) && kCornerRules[kTopLeftRules[0]].test == 0 &&
                  kEdgeRules[kTopRules[0]].test == 0,
              "a pattern of corner neighbours alone must give the block of pattern 0");

template<int format>
struct Hq3xBlocks {
	template<int pattern>
	struct Block {
		static void write(uint8 *out, uint32 dp, const uint32 *above, const uint32 *row, const uint32 *below,
		                  uint32 centre) {
			const HqCell cell = hqLoadCell(above, row, below, centre);
			const uint32 *w = cell.s;
			uint8 *row1 = out + dp;
			uint8 *row2 = row1 + dp;
			writePixels(out,
			            HQ_APPLY_RULE(format, kCornerRules, kTopLeftRules[pattern], kTopLeftTests, cell, w[1],
			                          w[2], w[4]),
			            HQ_APPLY_RULE(format, kEdgeRules, kTopRules[pattern], kTopTests, cell, 0, w[2], 0));
			writePixel(out + 4, HQ_APPLY_RULE(format, kCornerRules, kTopRightRules.rule[pattern], kTopRightTests, cell,
			                                  w[3], w[2], w[6]));
			writePixels(row1, HQ_APPLY_RULE(format, kEdgeRules, kLeftRules.rule[pattern], kLeftTests, cell, 0, w[4], 0),
			            cell.p5);
			writePixel(row1 + 4,
			           HQ_APPLY_RULE(format, kEdgeRules, kRightRules.rule[pattern], kRightTests, cell, 0, w[6], 0));
			writePixels(row2,
			            HQ_APPLY_RULE(format, kCornerRules, kBottomLeftRules.rule[pattern], kBottomLeftTests, cell,
			                          w[7], w[8], w[4]),
			            HQ_APPLY_RULE(format, kEdgeRules, kBottomRules.rule[pattern], kBottomTests, cell, 0, w[8], 0));
			writePixel(row2 + 4, HQ_APPLY_RULE(format, kCornerRules, kBottomRightRules.rule[pattern], kBottomRightTests,
			                                   cell, w[9], w[8], w[6]));
		}
	};
};

} // End of anonymous namespace

template<int format>
void scaleHQ3xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	hqWalk<3, format, Hq3xBlocks<format>::template Block>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

template void scaleHQ3xImpl<PixelFormat565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void scaleHQ3xImpl<PixelFormat555>(const uint8 *, uint32, uint8 *, uint32, int, int);

SCALER_FORMAT_ENTRY(scaleHQ3x, scaleHQ3xImpl)
