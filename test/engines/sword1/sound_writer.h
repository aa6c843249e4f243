#ifndef TEST_ENGINES_SWORD1_SOUND_WRITER_H
#define TEST_ENGINES_SWORD1_SOUND_WRITER_H

// Writers of the sound resources: an effect's WAV image and a speech
// cluster ("SPEECH%d.CLU": the index of sections and lines, then each
// line as a WAV header and packed 16-bit samples), little-endian:
//
//   Sword1Fixture::SpeechCluster cluster;
//   cluster.sections.resize(2);
//   cluster.sections[1] = { samplesOfLine0, {} };   // line 1 has no voice
//   dir.writeFile("SPEECH1.CLU", Sword1Fixture::speechClusterBytes(cluster));

#include "test/engines/sword1/cluster_writer.h"

#include <vector>

namespace Sword1Fixture {

// A WAV image of 16-bit (or 8-bit) mono or stereo samples.
Bytes waveBytes(const Bytes &samples, int bits, int channels);

// An AIFF file of signed big-endian 16-bit mono samples at 11025 Hz.
Bytes aiffBytes(const std::vector<int16> &samples);

// The run-length packing of speech: runs of equal samples as (-n, value),
// the rest as (n, n samples).
Bytes packSpeech(const std::vector<int16> &samples);

struct SpeechCluster {
	// Per section, per line, the samples (empty: no voice).
	std::vector<std::vector<std::vector<int16>>> sections;
};
Bytes speechClusterBytes(const SpeechCluster &cluster);
// A line's bytes as the cluster stores them: a WAV header, then packed.
Bytes speechLineBytes(const std::vector<int16> &samples);

} // End of namespace Sword1Fixture

#endif
