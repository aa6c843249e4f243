#ifndef GRAPHICS_SCALER_SCALEBIT_H
#define GRAPHICS_SCALER_SCALEBIT_H

// The Scale2x and Scale3x edge magnifiers. Pixels are only compared for
// equality, never mixed, so one kernel per pixel size serves every format.

#include "common/types.h"

// Magnifies rows 1 to height of the picture at src by scale (2 or 3) into
// dst: source row i + 1 becomes destination rows scale * i to
// scale * i + scale - 1. Rows 0 and height + 1 and the pixel before and after
// every row are read as neighbours. pixelSize is 1, 2 or 4 bytes; another
// size writes nothing, another scale returns at once. The height must be at
// least kScaleBitMinHeight (graphics/scaler.h).
void scaleBitDriver(uint32 scale, uint8 *dst, uint32 dstPitch, const uint8 *src, uint32 srcPitch, uint32 pixelSize,
                    uint32 width, uint32 height);

// One source row (with the rows above and below it) into two or three
// destination rows of scale * width pixels each.
void scale2xRow8(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width);
void scale2xRow16(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width);
void scale2xRow32(uint8 *dst0, uint8 *dst1, const uint8 *above, const uint8 *centre, const uint8 *below, uint32 width);
void scale3xRow8(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                 uint32 width);
void scale3xRow16(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                  uint32 width);
void scale3xRow32(uint8 *dst0, uint8 *dst1, uint8 *dst2, const uint8 *above, const uint8 *centre, const uint8 *below,
                  uint32 width);

#endif
