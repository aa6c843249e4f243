#include "test/engines/sword1/sound_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/wav_writer.h"

namespace Sword1Fixture {

Bytes waveBytes(const Bytes &samples, int bits, int channels) {
	return TestSupport::wavFileOfBytes(samples, 11025, channels, bits);
}

Bytes aiffBytes(const std::vector<int16> &samples) {
	const uint32 dataSize = (uint32)samples.size() * 2;
	ByteWriter w;
	w.tag("FORM").be32(4 + 26 + 16 + dataSize).tag("AIFF");
	w.tag("COMM").be32(18).be16(1).be32((uint32)samples.size()).be16(16);
	// 11025 as an 80-bit extended number.
	w.raw(Bytes{ 0x40, 0x0C, 0xAC, 0x44, 0, 0, 0, 0, 0, 0 });
	w.tag("SSND").be32(8 + dataSize).be32(0).be32(0);
	for (int16 v : samples)
		w.be16((uint16)v);
	return w.bytes();
}

Bytes packSpeech(const std::vector<int16> &samples) {
	ByteWriter w;
	for (size_t i = 0; i < samples.size();) {
		size_t run = 1;
		while (i + run < samples.size() && samples[i + run] == samples[i] && run < 32767)
			run++;
		if (run >= 3) {
			w.le16((uint16)(int16)-(int)run).le16((uint16)samples[i]);
			i += run;
			continue;
		}
		size_t copy = 0;
		while (i + copy < samples.size() && copy < 32767 &&
		       !(i + copy + 2 < samples.size() && samples[i + copy] == samples[i + copy + 1] &&
		         samples[i + copy] == samples[i + copy + 2]))
			copy++;
		w.le16((uint16)copy);
		for (size_t k = 0; k < copy; k++)
			w.le16((uint16)samples[i + k]);
		i += copy;
	}
	return w.bytes();
}

Bytes speechLineBytes(const std::vector<int16> &samples) {
	ByteWriter w;
	w.raw(TestSupport::wavHeader((uint32)samples.size() * 2, 11025, 1, 16)).raw(packSpeech(samples));
	return w.bytes();
}

Bytes speechClusterBytes(const SpeechCluster &cluster) {
	// The index: one word per section pointing at its line table, then the
	// tables of (offset, size) pairs; offsets count from the index's end.
	std::vector<uint32> index(cluster.sections.size());
	Bytes samples;
	for (size_t s = 0; s < cluster.sections.size(); s++) {
		// Line n's size is at word L + 2n of the index, its offset before it.
		index[s] = ((uint32)index.size() + 1) * 4;
		for (const auto &line : cluster.sections[s]) {
			const Bytes bytes = line.empty() ? Bytes() : speechLineBytes(line);
			index.push_back((uint32)samples.size());
			index.push_back((uint32)bytes.size());
			samples.insert(samples.end(), bytes.begin(), bytes.end());
		}
	}
	ByteWriter w;
	w.le32((uint32)(index.size() + 1) * 4);
	for (uint32 v : index)
		w.le32(v);
	w.raw(samples);
	return w.bytes();
}

} // End of namespace Sword1Fixture
