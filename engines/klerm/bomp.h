#ifndef KLERM_BOMP_H
#define KLERM_BOMP_H

#include "common/types.h"

namespace Klerm {

// Run-length images of the later games: each line is a 16-bit LE byte count
// and then runs, a code c giving (c >> 1) + 1 pixels, of one repeated byte
// (c & 1) or of literal bytes.

// The widest line the drawing routine keeps.
enum { kBompLineBufferSize = 1024 };

struct BompDrawParams {
	byte *dst;
	uint16 dstWidth, dstHeight, dstPitch;
	int32 x, y;
	// The first line of the image and the bytes from there to the end of
	// the image data.
	const byte *src;
	uint32 srcSize;
	int32 srcWidth, srcHeight;
	// 255: not scaled.
	byte scaleX, scaleY;
	// A mask plane, one bit a pixel, bit 7 the leftmost of a byte: a set bit
	// hides the pixel.
	const byte *maskPtr;
	int32 maskPitch;
	uint16 shadowMode;
	const byte *shadowPalette;
	byte *actorPalette;
	bool mirror;
};

// One line of len pixels from srcLen bytes of runs; bytes past them read as 0.
void bompDecodeLine(byte *dst, const byte *src, uint32 srcLen, int len);
// The same runs from the right end leftward; a literal run keeps its order.
void bompDecodeLineMirrored(byte *dst, const byte *src, uint32 srcLen, int len);
// Every line of a width x height image into dst of pitch width; false (and
// the rest left as it was) when a line's count reaches past srcSize.
bool decodeBompImage(byte *dst, const byte *src, uint32 srcSize, int width, int height);

// A skip mask for size pixels or lines at scale (a set bit skips, high bit
// first); returns how many are kept.
int bompBuildScaleMask(byte *out, int size, byte scale);
// Pixels whose mask bit is set become transparent.
void bompMaskLine(byte *line, const byte *mask, byte firstBit, int n, byte transparent);
// n pixels to dst in a shadow mode (0, 1 or 3), skipping the transparent value.
void bompWriteLine(int mode, const byte *shadow, const byte *line, byte *dst, int n, byte transparent,
                   bool mapThroughShadow);
void drawBomp(const BompDrawParams &params);

} // End of namespace Klerm

#endif
