#ifndef TEST_ENGINES_SWORD2_AUDIO_WRITER_H
#define TEST_ENGINES_SWORD2_AUDIO_WRITER_H

// Writers of speech and music clusters: the plain form, whose samples are
// delta-coded a byte each, and the index of the compressed forms.
//
//   Sword2Fixture::Bytes track = Sword2Fixture::cluSamples(1000, 220500);  // 10 s at 1000
//   dir.writeFile("music1.clu", Sword2Fixture::plainAudioCluster({ {}, track }));

#include "common/types.h"

#include <vector>

namespace Sword2Fixture {

typedef std::vector<byte> Bytes;

// A plain sample: the first sample, then count - 1 delta bytes of 0 (the
// level stays).
Bytes cluSamples(int16 first, uint32 count);
// A plain cluster: entry i is sample id i; an empty entry is absent.
Bytes plainAudioCluster(const std::vector<Bytes> &samples);
// A compressed cluster's index over the given data (MP3 or Vorbis bytes).
Bytes compressedAudioCluster(const std::vector<Bytes> &data, const std::vector<uint32> &sampleCounts);

// An effect: a WAV file image of 16-bit mono samples in a WAV_FILE
// resource.
Bytes wavResource(const std::vector<int16> &samples, int rate = 22050);

} // End of namespace Sword2Fixture

#endif
