#ifndef SOUND_VORBIS_H
#define SOUND_VORBIS_H

// Ogg Vorbis, decoded with the integer Tremor decoder while the mixer pulls
// samples.

#include "common/types.h"

namespace Common {
class File;
class SeekableReadStream;
}

namespace Audio {

class AudioStream;

// Plays the window of file from startTime for duration milliseconds
// (duration 0: to the end), numLoops times (0: for ever). With
// disposeAfterUse the stream deletes the file, also when the data is not
// Ogg Vorbis: the result is then null, with a warning.
AudioStream *makeVorbisStream(Common::File *file, bool disposeAfterUse, uint32 startTime, uint32 duration,
                              uint numLoops);

// Copies size bytes (0: up to the end) from the stream's current position
// and plays the copy once; null when the copy is not Ogg Vorbis. The source
// stays the caller's.
AudioStream *makeVorbisStream(Common::SeekableReadStream *stream, uint32 size);

} // End of namespace Audio

#endif
