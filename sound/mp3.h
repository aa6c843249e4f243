#ifndef SOUND_MP3_H
#define SOUND_MP3_H

// MPEG audio layer 3, decoded with libmad while the mixer pulls samples.

#include "common/types.h"

namespace Common {
class File;
class SeekableReadStream;
}

namespace Audio {

class AudioStream;

// Plays the window of file from startTime for duration milliseconds
// (duration 0: to the end), numLoops times (0: for ever). With
// disposeAfterUse the stream deletes the file. Data that holds no MPEG
// audio gives a stream that ends at once.
AudioStream *makeMP3Stream(Common::File *file, bool disposeAfterUse, uint32 startTime, uint32 duration,
                           uint numLoops);

// Copies size bytes (0: up to the end) from the stream's current position
// and plays the copy once. The source stays the caller's.
AudioStream *makeMP3Stream(Common::SeekableReadStream *stream, uint32 size);

// One sample of the decoder's fixed point (28 fraction bits) as 16 bits,
// rounded and clamped: 1.0 gives 32767, -1.0 gives -32768.
int16 convertMadSample(int32 sample);

} // End of namespace Audio

#endif
