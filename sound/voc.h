#ifndef SOUND_VOC_H
#define SOUND_VOC_H

// Creative Voice Files: the 8-bit sound effects and speech of many games.

#include "common/types.h"

namespace Common {
class ReadStream;
}

namespace Audio {

class AudioStream;

// The sample rate in Hz of a VOC time constant.
int getSampleRateFromVOCRate(int vocSR);

// Reads the header and the data blocks from the stream's current position
// and gathers the samples of every sound block (8-bit unsigned mono) into one
// malloc'ed buffer that the caller frees. size receives the byte count, rate
// the rate of the last sound block. Null on a bad header or when no sound
// block holds samples.
byte *loadVOCFromStream(Common::ReadStream &stream, int &size, int &rate);

// The loaded samples as a stream that frees them; null when nothing loads.
AudioStream *makeVOCStream(Common::ReadStream &stream);

} // End of namespace Audio

#endif
