/*
 * Doubles a 16-bit picture in both directions with three edge-following filters that share one
 * loop. saiWalk gathers the cells around a pixel, passes them to the filter's lambda and stores
 * the four colours it returns, so nothing carries over from one pixel to the next. Each filter
 * first compares the two diagonals of the centre 2x2, n11 with n22 and n12 with n21. One matching
 * diagonal is followed as an edge, two are settled by diagonalVote, and none leads to blends or
 * finer tests. Only the blends depend on the pixel format f.
 */
#include "graphics/scaler/intern.h"

// 2xSaI, Super2xSaI and SuperEagle: each source pixel becomes a 2x2 block
// chosen by exact equality tests on its 4x4 neighbourhood n[row][column],
// n[1][1] being the pixel itself (rows y-1 to y+2, columns x-1 to x+2).

namespace {

// Indexed by 3 * (number of c, d equal to b but not a) + (number equal to a).
const int kPairVotes[9] = {0, 0, -1, 0, 0, -1, 1, 1, 0};

// Which cells of the 4x4 neighbourhood an algorithm reads; the caller keeps
// exactly those readable around the rectangle.
enum {
	// Bit 4 * r + c stands for n[r][c]. A cell whose bit is clear is never read and reaches the
	// filter as 0, so a filter that starts to use such a cell needs its bit set here and a wider
	// readable frame. diagonalVote counts as a user too: it reads n13 and n31, which
	// scale2xSaIImpl itself does not name.
	kReadAll = 0xFFFF,
	kSkipBottomRight = 0xFFFF & ~(1 << 15),                                  // 2xSaI: no n[3][3]
	kSkipCorners = 0xFFFF & ~((1 << 0) | (1 << 3) | (1 << 12) | (1 << 15)) // SuperEagle
};

struct Neighbourhood {
	uint16 n[4][4];
};

// Walks the rectangle and calls decide(n, out) for every source pixel, where
// out receives top-left, top-right, bottom-left and bottom-right.
template<int cells, typename Decide>
inline void saiWalk(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height,
                    Decide decide) {
	const uint32 sp = srcPitch & ~1u;
	const uint32 dp = dstPitch & ~1u;
	for (int y = 0; y < height; y++) {
		const uint8 *row = srcPtr + y * srcPitch;
		uint8 *out0 = dstPtr + 2 * y * dstPitch;
		uint8 *out1 = out0 + dp;
		for (int x = 0; x < width; x++) {
			Neighbourhood nb;
			// Address of n[0][0], one row up and one pixel (2 bytes) left. Cell r = 1, c = 2 is
			// then origin + sp + 4, which is row + 2 * x + 2, the pixel right of the centre.
			const uint8 *origin = row + 2 * x - sp - 2;
			for (int r = 0; r < 4; r++)
				for (int c = 0; c < 4; c++)
					nb.n[r][c] = (cells & (1 << (4 * r + c))) ? readPixel(origin + r * sp + 2 * c) : 0;
			// Not initialised, so every path through decide has to set all four entries.
			uint16 block[4];
			decide(nb.n, block);
			writePixel(out0 + 4 * x, block[0]);
			writePixel(out0 + 4 * x + 2, block[1]);
			writePixel(out1 + 4 * x, block[2]);
			writePixel(out1 + 4 * x + 2, block[3]);
		}
	}
}

// The vote of both diagonals through the centre 2x2: positive favours the
// rising diagonal (n12, n21), negative the falling one (n11, n22).
inline int diagonalVote(const uint16 (&n)[4][4]) {
	// The more common colour around the centre is taken as background and the other as the line.
	// With n12 = 7 on a surround of 3 = n11, all four pairs vote +1, and the sum 4 favours the 7s.
	const uint16 a = n[1][2], b = n[1][1];
	return pairVote(a, b, n[1][0], n[0][1]) + pairVote(a, b, n[2][0], n[3][1]) + pairVote(a, b, n[3][2], n[2][3]) +
	       pairVote(a, b, n[0][2], n[1][3]);
}

} // End of anonymous namespace

// Gives +1 when c and d both equal b, -1 when both equal a, and 0 for a split or a stranger. For a
// = 7, b = 3: c = d = 3 reads entry 6 (+1), c = d = 7 entry 2 (-1), and one of each entry 4 (0). A
// match with a is counted first, so equal a and b can never give +1.
int pairVote(uint32 a, uint32 b, uint32 c, uint32 d) {
	const int x = (c == a) + (d == a);
	const int y = (c == b && c != a) + (d == b && d != a);
	return kPairVotes[3 * y + x];
}

template<int f>
void scale2xSaIImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	saiWalk<kSkipBottomRight>(srcPtr, srcPitch, dstPtr, dstPitch, width, height,
	                          [](const uint16 (&n)[4][4], uint16 *out) {
		const uint16 n00 = n[0][0], n01 = n[0][1], n02 = n[0][2], n03 = n[0][3];
		const uint16 n10 = n[1][0], n11 = n[1][1], n12 = n[1][2];
		const uint16 n20 = n[2][0], n21 = n[2][1], n22 = n[2][2], n23 = n[2][3];
		const uint16 n30 = n[3][0], n32 = n[3][2];
		uint16 topRight, bottomLeft, bottomRight;

		// Only the falling diagonal matches. Its colour fills the bottom right, while the two side
		// pixels stay unblended only where the outer cells show the edge running on.
		if (n11 == n22 && n12 != n21) {
			if ((n01 == n11 && n12 == n23) || (n11 == n21 && n02 == n11 && n03 == n12 && n01 != n12))
				topRight = n11;
			else
				topRight = blend_1_1<f>(n11, n12);
			if ((n10 == n11 && n21 == n32) || (n11 == n12 && n20 == n11 && n30 == n21 && n10 != n21))
				bottomLeft = n11;
			else
				bottomLeft = blend_1_1<f>(n11, n21);
			bottomRight = n11;
		} else if (n12 == n21 && n11 != n22) {
			if ((n20 == n11 && n02 == n12) || (n01 == n12 && n12 == n22 && n00 == n11 && n02 != n11))
				topRight = n12;
			else
				topRight = blend_1_1<f>(n11, n12);
			if ((n02 == n11 && n20 == n21) || (n10 == n21 && n21 == n22 && n00 == n11 && n20 != n11))
				bottomLeft = n21;
			else
				bottomLeft = blend_1_1<f>(n11, n21);
			bottomRight = n12;
		} else if (n11 == n22 && n12 == n21 && n11 == n12) {
			topRight = bottomLeft = bottomRight = n11;
		} else if (n11 == n22 && n12 == n21) {
			// Both diagonals match in different colours, since the flat case was taken above. The
			// centre 2x2 alone cannot tell line from background, so the surroundings vote, and a
			// tie averages all four.
			topRight = blend_1_1<f>(n11, n12);
			bottomLeft = blend_1_1<f>(n11, n21);
			const int vote = diagonalVote(n);
			if (vote > 0)
				bottomRight = n12;
			else if (vote < 0)
				bottomRight = n11;
			else
				bottomRight = blend_1_1_1_1<f>(n11, n12, n21, n22);
		} else {
			// These are the second halves of the tests in the first two branches, for an edge that
			// shows without a matching diagonal. The two cannot both hold, as one needs n02 equal
			// to n11 and the other unequal.
			if (n11 == n21 && n02 == n11 && n03 == n12 && n01 != n12)
				topRight = n11;
			else if (n01 == n12 && n12 == n22 && n00 == n11 && n02 != n11)
				topRight = n12;
			else
				topRight = blend_1_1<f>(n11, n12);
			if (n11 == n12 && n20 == n11 && n30 == n21 && n10 != n21)
				bottomLeft = n11;
			else if (n10 == n21 && n21 == n22 && n00 == n11 && n20 != n11)
				bottomLeft = n21;
			else
				bottomLeft = blend_1_1<f>(n11, n21);
			bottomRight = blend_1_1_1_1<f>(n11, n12, n21, n22);
		}
		out[0] = n11;
		out[1] = topRight;
		out[2] = bottomLeft;
		out[3] = bottomRight;
	});
}

template<int f>
void scaleSuper2xSaIImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                         int height) {
	saiWalk<kReadAll>(srcPtr, srcPitch, dstPtr, dstPitch, width, height, [](const uint16 (&n)[4][4], uint16 *out) {
		const uint16 n00 = n[0][0], n01 = n[0][1], n02 = n[0][2], n03 = n[0][3];
		const uint16 n10 = n[1][0], n11 = n[1][1], n12 = n[1][2];
		const uint16 n20 = n[2][0], n21 = n[2][1], n22 = n[2][2];
		const uint16 n30 = n[3][0], n31 = n[3][1], n32 = n[3][2], n33 = n[3][3];
		uint16 topRight, bottomRight;

		if (n21 == n12 && n11 != n22) {
			// Unlike 2xSaI, the right column gets one colour in both rows whenever a diagonal
			// matches.
			topRight = bottomRight = n21;
		} else if (n11 == n22 && n21 != n12) {
			topRight = bottomRight = n11;
		} else if (n11 == n22 && n21 == n12) {
			const int vote = diagonalVote(n);
			if (vote > 0)
				topRight = n12;
			else if (vote < 0)
				topRight = n11;
			else
				topRight = blend_1_1<f>(n11, n12);
			bottomRight = topRight;
		} else {
			// The colour that repeats in the outer cells goes first into blend_3_1. The
			// bottomRight tests are these with the rows mirrored (0 with 3, 1 with 2).
			if (n12 == n22 && n12 == n01 && n11 != n02 && n12 != n00)
				topRight = blend_3_1<f>(n12, n11);
			else if (n11 == n21 && n11 == n02 && n01 != n12 && n11 != n03)
				topRight = blend_3_1<f>(n11, n12);
			else
				topRight = blend_1_1<f>(n11, n12);
			if (n12 == n22 && n22 == n31 && n21 != n32 && n22 != n30)
				bottomRight = blend_3_1<f>(n22, n21);
			else if (n11 == n21 && n21 == n32 && n31 != n22 && n21 != n33)
				bottomRight = blend_3_1<f>(n21, n22);
			else
				bottomRight = blend_1_1<f>(n21, n22);
		}

		uint16 bottomLeft;
		// The lower left starts from n21, the pixel below, not from n11, and is softened with n11
		// only where the centre's colour runs past it. The topLeft tests mirror these top to
		// bottom.
		if (n11 == n22 && n21 != n12 && n10 == n11 && n11 != n32)
			bottomLeft = blend_1_1<f>(n21, n11);
		else if (n11 == n20 && n12 == n11 && n10 != n21 && n11 != n30)
			bottomLeft = blend_1_1<f>(n21, n11);
		else
			bottomLeft = n21;

		uint16 topLeft;
		if (n21 == n12 && n11 != n22 && n20 == n21 && n21 != n02)
			topLeft = blend_1_1<f>(n21, n11);
		else if (n10 == n21 && n22 == n21 && n20 != n11 && n21 != n00)
			topLeft = blend_1_1<f>(n21, n11);
		else
			topLeft = n11;

		out[0] = topLeft;
		out[1] = topRight;
		out[2] = bottomLeft;
		out[3] = bottomRight;
	});
}

template<int f>
void scaleSuperEagleImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                         int height) {
	saiWalk<kSkipCorners>(srcPtr, srcPitch, dstPtr, dstPitch, width, height, [](const uint16 (&n)[4][4], uint16 *out) {
		const uint16 n01 = n[0][1], n02 = n[0][2];
		const uint16 n10 = n[1][0], n11 = n[1][1], n12 = n[1][2], n13 = n[1][3];
		const uint16 n20 = n[2][0], n21 = n[2][1], n22 = n[2][2], n23 = n[2][3];
		const uint16 n31 = n[3][1], n32 = n[3][2];

		// The block stands for the whole centre 2x2: out[0] to out[3] answer to n11, n12, n21 and
		// n22. A tied vote therefore keeps both colours, each on its own diagonal.
		if (n11 == n22 && n12 == n21) {
			const int vote = diagonalVote(n);
			if (vote > 0) {
				out[0] = out[3] = blend_1_1<f>(n11, n12);
				out[1] = out[2] = n12;
			} else if (vote < 0) {
				out[0] = out[3] = n11;
				out[1] = out[2] = blend_1_1<f>(n11, n12);
			} else {
				out[0] = out[3] = n11;
				out[1] = out[2] = n12;
			}
		} else if (n11 == n22) {
			out[0] = out[3] = n11;
			out[1] = (n01 == n11 || n23 == n11) ? blend_3_1<f>(n11, n12) : blend_1_1<f>(n11, n12);
			out[2] = (n10 == n11 || n32 == n11) ? blend_3_1<f>(n11, n21) : blend_1_1<f>(n11, n21);
		} else if (n12 == n21) {
			out[0] = (n20 == n12 || n02 == n12) ? blend_3_1<f>(n12, n11) : blend_1_1<f>(n11, n12);
			out[1] = out[2] = n12;
			out[3] = (n13 == n12 || n31 == n12) ? blend_3_1<f>(n12, n22) : blend_1_1<f>(n12, n22);
		} else {
			// No diagonal matches, so each corner keeps mostly its own colour and mixes in its two
			// side neighbours, leaving out the one diagonally opposite.
			out[0] = blend_6_1_1<f>(n11, n12, n21);
			out[1] = blend_6_1_1<f>(n12, n11, n22);
			out[2] = blend_6_1_1<f>(n21, n11, n22);
			out[3] = blend_6_1_1<f>(n22, n12, n21);
		}
	});
}

SCALER_FORMAT_ENTRY(scale2xSaI, scale2xSaIImpl)
SCALER_FORMAT_ENTRY(scaleSuper2xSaI, scaleSuper2xSaIImpl)
SCALER_FORMAT_ENTRY(scaleSuperEagle, scaleSuperEagleImpl)
