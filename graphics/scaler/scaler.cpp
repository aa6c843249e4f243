/*
 * Holds the pixel format and colour table that the format-dependent scalers share, the simple
 * magnifiers, and the list of modes by name, function and factor. setupScalerTables stores the
 * format and refills the table, and later scaler calls read both, so it must run again whenever
 * the format changes. The magnifiers walk the source row by row and write each pixel as a block,
 * either repeated, darkened through channel masks or blended with its neighbours. scalerAccepts
 * lets a caller test beforehand the conditions that some of them assert or treat as an error.
 */
#include "graphics/scaler/intern.h"

#include "common/debug.h"

#include <new>
#include <stdint.h>
#include <string.h>

// One int under two names: writing through either changes what both read.
int scalerBitFormat = PixelFormat565;
int &scalerPixelFormat = scalerBitFormat;

uint32 *yuvTable = 0;
uint32 *&pixelToYuv = yuvTable;

// The table is allocated once and refilled in place by later calls, so a pointer to it stays valid
// across a change of format. When the allocation fails it stays null, and the next call tries
// again.
template<int format>
void buildYuvTable() {
	if (!yuvTable) {
		// The nothrow form returns null on failure; plain new would throw and the test below would
		// never see it.
		yuvTable = new (std::nothrow) uint32[65536];
		if (!yuvTable) {
			warning("No memory for the HQ colour table; the HQ modes repeat pixels");
			return;
		}
	}
	for (int i = 0; i < 65536; i++) {
		int r, g, b;
		if (format == PixelFormat565) {
			r = ((i >> 11) & 31) << 3;
			g = ((i >> 5) & 63) << 2;
			b = (i & 31) << 3;
		} else {
			r = ((i >> 10) & 31) << 3;
			g = ((i >> 5) & 31) << 3;
			b = (i & 31) << 3;
		}
		// No field can spill into its neighbour: y is at most 187, and u and v stay between 66 and
		// 191. Pure red in 565 (0xF800) has r = 248, so y = 62, u = 190 and v = 97, stored as
		// 0x3EBE61.
		const int y = (r + g + b) / 4;
		const int u = 128 + (r - b) / 4;
		const int v = 128 + (2 * g - r - b) / 8;
		yuvTable[i] = (uint32)((y << 16) | (u << 8) | v);
	}
}

// The template's body is visible only here, so both instances are made here for other sources to
// link against.
template void buildYuvTable<PixelFormat565>();
template void buildYuvTable<PixelFormat555>();

// An existing table is returned as it is, without a check that it matches the current format.
const uint32 *hqColourTable() {
	if (!yuvTable) {
		if (scalerPixelFormat == PixelFormat565)
			buildYuvTable<PixelFormat565>();
		else
			buildYuvTable<PixelFormat555>();
	}
	return yuvTable;
}

// Any other format value is stored too, but leaves the table as it was.
void setupScalerTables(int format) {
	scalerPixelFormat = format;
	if (format == PixelFormat555)
		buildYuvTable<PixelFormat555>();
	else if (format == PixelFormat565)
		buildYuvTable<PixelFormat565>();
}

void scaleNormal1x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (width <= 0 || height <= 0)
		return;
	// Without padding between rows the picture is one continuous block, so a single copy does.
	if ((uint32)width * 2 == srcPitch && srcPitch == dstPitch) {
		memcpy(dstPtr, srcPtr, (size_t)width * height * 2);
		return;
	}
	while (height--) {
		memcpy(dstPtr, srcPtr, (size_t)width * 2);
		srcPtr += srcPitch;
		dstPtr += dstPitch;
	}
}

// The plain scalers build the first output row of each source row and copy
// it to the others.
void scaleNormal2x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	assert(((long)dstPtr & 3) == 0);
	while (height-- > 0) {
		for (int x = 0; x < width; x++) {
			const uint32 pixel = readPixel(srcPtr + 2 * x);
			const uint32 twice = pixel | (pixel << 16);
			memcpy(dstPtr + 4 * x, &twice, 4);
		}
		// A negative width converted to size_t would become an enormous count.
		if (width > 0)
			memcpy(dstPtr + dstPitch, dstPtr, (size_t)width * 4);
		srcPtr += srcPitch;
		dstPtr += 2 * dstPitch;
	}
}

void scaleNormal3x(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	assert(((long)dstPtr & 1) == 0);
	// A stretch of the output row is built on the stack and copied to the
	// three rows, so the destination sees only block copies.
	enum { kChunk = 256 };
	uint16 chunk[3 * kChunk];
	while (height-- > 0) {
		for (int start = 0; start < width; start += kChunk) {
			// The last stretch may be shorter: a width of 600 is done as 256, 256 and 88 pixels.
			const int n = width - start < kChunk ? width - start : kChunk;
			for (int i = 0; i < n; i++) {
				const uint16 pixel = readPixel(srcPtr + 2 * (start + i));
				chunk[3 * i] = chunk[3 * i + 1] = chunk[3 * i + 2] = pixel;
			}
			uint8 *out = dstPtr + 6 * start;
			memcpy(out, chunk, (size_t)n * 6);
			memcpy(out + dstPitch, chunk, (size_t)n * 6);
			memcpy(out + 2 * dstPitch, chunk, (size_t)n * 6);
		}
		srcPtr += srcPitch;
		dstPtr += 3 * dstPitch;
	}
}

// Every channel times 7/8, rounded down: the darker line of a scan-line pair.
template<int format>
inline uint16 darkenScanLine(uint32 p) {
	// Red and blue are multiplied in one word; the cleared green bits between them absorb blue's
	// carry, and the final mask drops the fraction bits that red shifts down. White in 565
	// (0xFFFF) becomes 0xDEFB: 31 gives 27 and 63 gives 55.
	const uint32 rb = PixelMasks<format>::redBlueMask;
	const uint32 g = PixelMasks<format>::greenMask;
	return (uint16)(((((p & rb) * 7) >> 3) & rb) | ((((p & g) * 7) >> 3) & g));
}

template<int format>
void scaleTV2xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	// An odd pitch is rounded down to a whole number of pixels.
	srcPitch &= ~1u;
	dstPitch &= ~1u;
	while (height-- > 0) {
		uint8 *row0 = dstPtr;
		uint8 *row1 = dstPtr + dstPitch;
		for (int x = 0; x < width; x++) {
			const uint16 pixel = readPixel(srcPtr + 2 * x);
			const uint16 dark = darkenScanLine<format>(pixel);
			writePixel(row0 + 4 * x, pixel);
			writePixel(row0 + 4 * x + 2, pixel);
			writePixel(row1 + 4 * x, dark);
			writePixel(row1 + 4 * x + 2, dark);
		}
		srcPtr += srcPitch;
		dstPtr += 2 * dstPitch;
	}
}

SCALER_FORMAT_ENTRY(scaleTV2x, scaleTV2xImpl)

namespace {

// Per format (565, then 555) and output row and column modulo 4: the
// channels that lose a quarter of their value (row 0 green, blue, red, none;
// rows 1 and 3 all, none, all, none; row 2 red, none, green, blue).
const uint16 dotMatrixMasks[2][4][4] = {
	{
		{0x01E0, 0x0007, 0x3800, 0x0000},
		{0x39E7, 0x0000, 0x39E7, 0x0000},
		{0x3800, 0x0000, 0x01E0, 0x0007},
		{0x39E7, 0x0000, 0x39E7, 0x0000}
	},
	{
		{0x00E0, 0x0007, 0x1C00, 0x0000},
		{0x1CE7, 0x0000, 0x1CE7, 0x0000},
		{0x1C00, 0x0000, 0x00E0, 0x0007},
		{0x1CE7, 0x0000, 0x1CE7, 0x0000}
	}
};

// The shift quarters all channels at once, and the mask removes the bits that fell into the
// channel below. A quarter never exceeds its channel, so the subtraction cannot borrow: 0xFFFF
// with mask 0x39E7 gives 0xC618.
inline uint16 dotMatrixPixel(uint16 c, uint16 mask) {
	return (uint16)(c - ((c >> 2) & mask));
}

} // End of anonymous namespace

void scaleDotMatrix(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	const uint16(*masks)[4];
	if (scalerPixelFormat == PixelFormat565)
		masks = dotMatrixMasks[0];
	else if (scalerPixelFormat == PixelFormat555)
		masks = dotMatrixMasks[1];
	else
		error("Unknown bit format %d", scalerPixelFormat);

	for (int y = 0; y < height; y++) {
		// Each source row covers two pattern rows, so the pattern repeats every two source rows.
		const uint16 *mask0 = masks[(2 * y) & 3];
		const uint16 *mask1 = masks[(2 * y + 1) & 3];
		uint8 *row0 = dstPtr + 2 * y * dstPitch;
		uint8 *row1 = row0 + dstPitch;
		const uint8 *src = srcPtr + y * srcPitch;
		for (int x = 0; x < width; x++) {
			const uint16 c = readPixel(src + 2 * x);
			// Either 0 or 2, so column + 1 stays inside the four-entry mask row.
			const int column = (2 * x) & 3;
			writePixel(row0 + 4 * x, dotMatrixPixel(c, mask0[column]));
			writePixel(row0 + 4 * x + 2, dotMatrixPixel(c, mask0[column + 1]));
			writePixel(row1 + 4 * x, dotMatrixPixel(c, mask1[column]));
			writePixel(row1 + 4 * x + 2, dotMatrixPixel(c, mask1[column + 1]));
		}
	}
}

template<int format>
void scale1o5xImpl(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	assert(((long)dstPtr & 1) == 0);
	// Source pixels are taken in 2x2 blocks, and an odd size is rounded up to a whole block. A
	// width of 5 reads 6 pixels and writes 9 per row, so both buffers need that room, and likewise
	// for the height.
	for (int j = 0; 2 * j < height; j++) {
		const uint8 *src0 = srcPtr + 2 * j * srcPitch;
		const uint8 *src1 = src0 + srcPitch;
		uint8 *row0 = dstPtr + 3 * j * dstPitch;
		uint8 *row1 = row0 + dstPitch;
		uint8 *row2 = row1 + dstPitch;
		for (int i = 0; 2 * i < width; i++) {
			const uint16 a = readPixel(src0 + 4 * i);
			const uint16 b = readPixel(src0 + 4 * i + 2);
			const uint16 c = readPixel(src1 + 4 * i);
			const uint16 d = readPixel(src1 + 4 * i + 2);
			uint8 *out0 = row0 + 6 * i;
			uint8 *out1 = row1 + 6 * i;
			uint8 *out2 = row2 + 6 * i;
			// The four source pixels land in the corners of the 3x3 block, the edges average the
			// two corners beside them, and the centre averages all four.
			writePixel(out0, a);
			writePixel(out0 + 2, blend_1_1<format>(a, b));
			writePixel(out0 + 4, b);
			writePixel(out1, blend_1_1<format>(a, c));
			writePixel(out1 + 2, blend_1_1_1_1<format>(a, b, c, d));
			writePixel(out1 + 4, blend_1_1<format>(b, d));
			writePixel(out2, c);
			writePixel(out2 + 2, blend_1_1<format>(c, d));
			writePixel(out2 + 4, d);
		}
	}
}

SCALER_FORMAT_ENTRY(scale1o5x, scale1o5xImpl)

const ScalerMode scalerModes[kScalerModeCount] = {
	{"1x", "Normal (no scaling)", scaleNormal1x, 1},
	{"2x", "2x", scaleNormal2x, 2},
	{"3x", "3x", scaleNormal3x, 3},
	{"2xsai", "2xSAI", scale2xSaI, 2},
	{"super2xsai", "Super2xSAI", scaleSuper2xSaI, 2},
	{"supereagle", "SuperEagle", scaleSuperEagle, 2},
	{"advmame2x", "AdvMAME2x", scaleAdvMame2x, 2},
	{"advmame3x", "AdvMAME3x", scaleAdvMame3x, 3},
	{"hq2x", "HQ2x", scaleHQ2x, 2},
	{"hq3x", "HQ3x", scaleHQ3x, 3},
	{"tv2x", "TV2x", scaleTV2x, 2},
	{"dotmatrix", "DotMatrix", scaleDotMatrix, 2}
};

// The answer for scaleDotMatrix depends on the format stored at the time of the call, so ask after
// setupScalerTables. Scalers without a condition here are accepted.
bool scalerAccepts(ScalerFunction scaler, const uint8 *dstPtr, int height) {
	if (scaler == scaleAdvMame2x || scaler == scaleAdvMame3x)
		return height >= kScaleBitMinHeight;
	if (scaler == scaleNormal2x)
		return ((uintptr_t)dstPtr & 3) == 0;
	if (scaler == scaleNormal3x || scaler == scale1o5x)
		return ((uintptr_t)dstPtr & 1) == 0;
	if (scaler == scaleDotMatrix)
		return scalerPixelFormat == PixelFormat565 || scalerPixelFormat == PixelFormat555;
	return true;
}
