#ifndef SOUND_WAVE_H
#define SOUND_WAVE_H

// RIFF WAVE files with PCM, IMA ADPCM or Microsoft ADPCM data.

#include "common/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class AudioStream;

// Reads the header from the stream's current position. On success size is
// the byte length of the data chunk (cut to what the stream holds), rate the
// samples per second, flags the raw flags of the (decoded) samples, and the
// stream stands at the first data byte. The format type and the block
// alignment are stored as soon as they are read, also when the file is then
// refused.
bool getWavInfo(Common::SeekableReadStream &stream, int &size, int &rate, byte &flags,
                uint16 *wavType = 0, int *blockAlign = 0);

// The whole sound, decoded into memory; null when the header is refused.
AudioStream *makeWAVStream(Common::SeekableReadStream &stream);

} // End of namespace Audio

#endif
