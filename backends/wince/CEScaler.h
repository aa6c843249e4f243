#ifndef BACKENDS_WINCE_CESCALER_H
#define BACKENDS_WINCE_CESCALER_H

// Fractional reductions and stretches of the 16-bit game picture for small
// handheld screens, in the form of the program's scalers: three quarters of
// the width, half width, two thirds by seven eighths, a 5-to-6 row stretch
// and half size. Width and height count source pixels.

#include "common/types.h"

struct LineScalerMaskSet {
	uint32 redBlue;
	uint32 green;
	uint32 bias;
	uint32 spread;
};

// Column 0 for 555, column 1 for 565.
extern const LineScalerMaskSet lineScalerMasks[2];

// Takes the column of the scalers' stored pixel format (555, else 565).
void selectLineScalerFormat();

void scaleThreeQuarterWidth(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                            int height);
void scaleHalfWidth(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleSmartphone(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleStretch5To6(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);
void scaleHalf(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height);

#endif
