#ifndef KLERM_IMUSE_DIGI_BUNDLE_CODECS_H
#define KLERM_IMUSE_DIGI_BUNDLE_CODECS_H

#include "common/types.h"

namespace Klerm {

namespace BundleCodecs {

// What one block of a bundle entry decompresses to at most.
const int32 kMaxBlockSize = 8192;

// Decodes one block by its codec number into output, which holds
// kMaxBlockSize bytes, and returns the decoded size. The block comes from a
// game file: reads stop at inputSize, a back-reference before the output's
// start ends the block, and data that would decode to more than
// kMaxBlockSize bytes stops there and returns kMaxBlockSize + 1, which the
// caller refuses.
int32 decompressCodec(int32 codec, const byte *input, byte *output, int32 inputSize);

// Packed 12-bit samples (two in three bytes) as 16-bit big-endian signed
// samples in a buffer allocated here, owned by the caller; returns its size.
int32 unpack12BitSamples(const byte *source, byte **compFinal, int32 size);

// The code widths of the variable-width ADPCM codecs by table position.
void buildWidthTable();

} // End of namespace BundleCodecs

} // End of namespace Klerm

#endif
