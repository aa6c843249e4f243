#ifndef SOUND_AIFF_H
#define SOUND_AIFF_H

// Apple AIFF files with uncompressed signed PCM (AIFF-C is not read).

#include "common/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class AudioStream;

// Reads the header from the stream's current position. On success size is
// the byte length of the samples (cut to what the stream holds), rate the
// sample rate, flags Bits16 and Stereo as they apply (the samples are signed
// and big-endian), and the stream stands at the first sample.
bool loadAIFFFromStream(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags);

// The whole sound read into memory; null when the header is refused.
AudioStream *makeAIFFStream(Common::SeekableReadStream &stream);

} // End of namespace Audio

#endif
