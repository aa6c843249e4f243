#ifndef KLERM_SMUSH_CODEC1_H
#define KLERM_SMUSH_CODEC1_H

#include "common/types.h"

namespace Klerm {

// The run-length lines of frame objects (codecs 1 and 3) and of NUT glyphs:
// per line a 16-bit little-endian byte count, then codes whose low bit says
// a run of one colour or literal pixels, (code >> 1) + 1 of them; colour 0
// is transparent in both. The rectangle starts at column left, row top of a
// surface whose rows are pitch bytes apart, and each line carries on pitch -
// width bytes after its last pixel, so a line longer or shorter than width
// shifts the lines after it.
//
// The data comes from the game's files: reads stop at srcSize and writes
// outside the dstSize bytes of the surface are dropped.
void smushDecodeRLE(byte *dst, const byte *src, int left, int top, int width, int height, int pitch, uint32 dstSize,
                    uint32 srcSize);

} // End of namespace Klerm

#endif
