/*
 * Shrinks or stretches rectangles of 16-bit pixels by blending neighbours with fixed weights. The
 * scalers take their colour masks from lineScalerMasks through s_formatIndex, so
 * selectLineScalerFormat has to run after the pixel format changes and before scaling. Pitches are
 * in bytes. The three reducers that work on columns fill a partial group at the right edge by
 * repeating the last pixel; scaleStretch5To6 and scaleHalf work on whole groups only.
 */
#include "backends/wince/CEScaler.h"

#include "graphics/scaler.h"

const LineScalerMaskSet lineScalerMasks[2] = {
    {0x7C1F, 0x03E0, 0x200802, 0x03E07C1F},
    {0xF81F, 0x07E0, 0x201002, 0x07E0F81F},
};

namespace {

int s_formatIndex = 1;

// Blends on the red-blue and the green part separately so that no channel
// carries into its neighbour.
inline uint16 blend31(uint32 a, uint32 b, uint32 rb, uint32 g) {
	// The gaps between the masked fields take the carries, and the final masks drop the fractions.
	// In 565, blending 0xFFFF with 0 gives 0xBDF7: red and blue 23 of 31, green 47 of 63.
	return (uint16)((((3 * (a & rb) + (b & rb)) >> 2) & rb) | (((3 * (a & g) + (b & g)) >> 2) & g));
}

inline uint16 blend11(uint32 a, uint32 b, uint32 rb, uint32 g) {
	return (uint16)(((((a & rb) + (b & rb)) >> 1) & rb) | ((((a & g) + (b & g)) >> 1) & g));
}

// The pixel at column x of a row of width pixels, the last one past the end:
// the rectangle's right edge need not be a multiple of the group size.
inline uint16 pixelAt(const uint16 *row, int x, int width) {
	return row[x < width ? x : width - 1];
}

} // End of anonymous namespace

void selectLineScalerFormat() {
	s_formatIndex = scalerPixelFormat == PixelFormat555 ? 0 : 1;
}

void scaleThreeQuarterWidth(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                            int height) {
	if (width <= 0)
		return;
	while (height-- > 0) {
		const uint32 rb = lineScalerMasks[s_formatIndex].redBlue;
		const uint32 g = lineScalerMasks[s_formatIndex].green;
		const uint16 *src = (const uint16 *)srcPtr;
		uint16 *dst = (uint16 *)dstPtr;
		for (int x = 0; x < width; x += 4) {
			const uint16 p0 = src[x];
			const uint16 p1 = pixelAt(src, x + 1, width);
			const uint16 p2 = pixelAt(src, x + 2, width);
			const uint16 p3 = pixelAt(src, x + 3, width);
			const int left = width - x;
			*dst++ = blend31(p0, p1, rb, g);
			// A partial group of one to three columns yields one pixel per column, so a width of 6
			// gives 3 + 2 = 5 pixels.
			if (left >= 2)
				*dst++ = blend11(p1, p2, rb, g);
			if (left >= 3)
				*dst++ = blend31(p3, p2, rb, g);
		}
		srcPtr += srcPitch;
		dstPtr += dstPitch;
	}
}

void scaleHalfWidth(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0)
		return;
	while (height-- > 0) {
		const uint32 rb = lineScalerMasks[s_formatIndex].redBlue;
		const uint32 g = lineScalerMasks[s_formatIndex].green;
		const uint16 *src = (const uint16 *)srcPtr;
		uint16 *dst = (uint16 *)dstPtr;
		// An odd last column is averaged with itself and so passes unchanged: width 5 gives 3
		// pixels.
		for (int x = 0; x < width; x += 2)
			*dst++ = blend11(src[x], pixelAt(src, x + 1, width), rb, g);
		srcPtr += srcPitch;
		dstPtr += dstPitch;
	}
}

void scaleSmartphone(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0)
		return;
	// Counts rows written since the last one left out, starting at the rectangle's top: 200 source
	// rows become 175.
	int line = 0;
	while (height > 0) {
		const uint32 rb = lineScalerMasks[s_formatIndex].redBlue;
		const uint32 g = lineScalerMasks[s_formatIndex].green;
		const uint16 *src = (const uint16 *)srcPtr;
		uint16 *dst = (uint16 *)dstPtr;
		for (int x = 0; x < width; x += 3) {
			const uint16 p0 = src[x];
			const uint16 p1 = pixelAt(src, x + 1, width);
			const uint16 p2 = pixelAt(src, x + 2, width);
			*dst++ = blend31(p0, p1, rb, g);
			if (width - x >= 2)
				*dst++ = blend11(p1, p2, rb, g);
		}
		srcPtr += srcPitch;
		dstPtr += dstPitch;
		height--;
		// Every eighth source row is left out.
		if (++line == 7) {
			line = 0;
			srcPtr += srcPitch;
			// This takes height to -1 when the rectangle ends on a seventh row, which is why the
			// loop tests for more than 0.
			height--;
		}
	}
}

void scaleStretch5To6(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	// Five rows become six, so 200 give 240. Up to four rows left over at the bottom are not
	// drawn: 203 rows also give 240.
	for (int group = height / 5; group > 0; --group) {
		const uint32 rb = lineScalerMasks[s_formatIndex].redBlue;
		const uint32 gm = lineScalerMasks[s_formatIndex].green;
		const uint16 *l0 = (const uint16 *)srcPtr;
		const uint16 *l1 = (const uint16 *)(srcPtr + srcPitch);
		const uint16 *l2 = (const uint16 *)(srcPtr + 2 * srcPitch);
		const uint16 *l3 = (const uint16 *)(srcPtr + 3 * srcPitch);
		const uint16 *l4 = (const uint16 *)(srcPtr + 4 * srcPitch);
		uint16 *d0 = (uint16 *)dstPtr;
		uint16 *d1 = (uint16 *)(dstPtr + dstPitch);
		uint16 *d2 = (uint16 *)(dstPtr + 2 * dstPitch);
		uint16 *d3 = (uint16 *)(dstPtr + 3 * dstPitch);
		uint16 *d4 = (uint16 *)(dstPtr + 4 * dstPitch);
		uint16 *d5 = (uint16 *)(dstPtr + 5 * dstPitch);
		for (int x = 0; x < width; ++x) {
			const uint32 p0 = l0[x], p1 = l1[x], p2 = l2[x], p3 = l3[x], p4 = l4[x];
			const uint32 g0 = p0 & gm, g1 = p1 & gm, g2 = p2 & gm, g3 = p3 & gm, g4 = p4 & gm;
			d0[x] = (uint16)p0;
			// Output rows 1 to 4 mix two adjacent source rows 3:13, 3:5, 5:3 and 13:3. The
			// red-blue weights are multiples of 16, which lifts red clear of the blue sum of at
			// most 31 * 256. Green gets the same ratios in eighths; its halves are exact because
			// its lowest bit is bit 5.
			d1[x] = (uint16)((((48 * (p0 & rb) + 208 * (p1 & rb)) >> 8) & rb) |
			                 (((2 * g0 - (g0 >> 1) + 6 * g1 + (g1 >> 1)) >> 3) & gm));
			d2[x] = (uint16)((((96 * (p1 & rb) + 160 * (p2 & rb)) >> 8) & rb) | (((3 * g1 + 5 * g2) >> 3) & gm));
			d3[x] = (uint16)((((160 * (p2 & rb) + 96 * (p3 & rb)) >> 8) & rb) | (((5 * g2 + 3 * g3) >> 3) & gm));
			d4[x] = (uint16)((((208 * (p3 & rb) + 48 * (p4 & rb)) >> 8) & rb) |
			                 (((6 * g3 + (g3 >> 1) + 2 * g4 - (g4 >> 1)) >> 3) & gm));
			d5[x] = (uint16)p4;
		}
		srcPtr += 5 * srcPitch;
		dstPtr += 6 * dstPitch;
	}
}

namespace {

// One output pixel of a 2x2 block: green moves to the upper half so that
// the four pixels are summed in one 32-bit addition.
inline uint16 averageBlock(uint32 a, uint32 b, uint32 c, uint32 d, uint32 spread, uint32 bias) {
	// Copying the pixel up 16 bits and masking leaves blue, red and green with room between them
	// for a sum of four.
	a = (a | (a << 16)) & spread;
	b = (b | (b << 16)) & spread;
	c = (c | (c << 16)) & spread;
	d = (d | (d << 16)) & spread;
	// The bias rounds: blue values 1, 1, 0 and 0 sum to 2, the bias makes that 4, and the result
	// is 1 instead of 0.
	const uint32 s = ((a + b + c + d + bias) >> 2) & spread;
	return (uint16)(s | (s >> 16));
}

void scaleHalfKernel(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height,
                     uint32 spread, uint32 bias) {
	// An odd last row or column is dropped: 321 x 201 gives 160 x 100.
	for (int rows = height / 2; rows > 0; --rows) {
		const uint16 *top = (const uint16 *)srcPtr;
		const uint16 *bottom = (const uint16 *)(srcPtr + srcPitch);
		uint16 *dst = (uint16 *)dstPtr;
		int x = 0;
		for (; x + 8 <= width; x += 8) {
			dst[0] = averageBlock(top[x], top[x + 1], bottom[x], bottom[x + 1], spread, bias);
			dst[1] = averageBlock(top[x + 2], top[x + 3], bottom[x + 2], bottom[x + 3], spread, bias);
			dst[2] = averageBlock(top[x + 4], top[x + 5], bottom[x + 4], bottom[x + 5], spread, bias);
			dst[3] = averageBlock(top[x + 6], top[x + 7], bottom[x + 6], bottom[x + 7], spread, bias);
			dst += 4;
		}
		for (; x + 2 <= width; x += 2)
			*dst++ = averageBlock(top[x], top[x + 1], bottom[x], bottom[x + 1], spread, bias);
		srcPtr += 2 * srcPitch;
		dstPtr += dstPitch;
	}
}

} // End of anonymous namespace

void scaleHalf(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	const LineScalerMaskSet &masks = lineScalerMasks[s_formatIndex];
	scaleHalfKernel(srcPtr, srcPitch, dstPtr, dstPitch, width, height, masks.spread, masks.bias);
}
