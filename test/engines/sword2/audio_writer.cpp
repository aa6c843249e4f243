/*
 * Builds audio cluster and effect images in memory for tests to write out. Both cluster writers
 * lay down a zeroed index, then append each sample and patch its offset and sizes into the index.
 * An empty entry is skipped, so its index record stays zero.
 */
#include "test/engines/sword2/audio_writer.h"

#include "test/engines/sword2/cluster_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/wav_writer.h"

namespace Sword2Fixture {

Bytes cluSamples(int16 first, uint32 count) {
	Bytes b;
	b.push_back((byte)(first & 0xff));
	b.push_back((byte)((uint16)first >> 8));
	// Two bytes hold the first sample and one each further sample, so a count of 4 gives 5 bytes.
	b.resize(count + 1, 0);
	return b;
}

Bytes plainAudioCluster(const std::vector<Bytes> &samples) {
	ByteWriter w;
	w.le32((uint32)samples.size()).le32(0);
	const size_t index = w.size();
	for (size_t i = 0; i < samples.size(); i++)
		w.le32(0).le32(0);
	for (size_t i = 0; i < samples.size(); i++) {
		if (samples[i].empty())
			continue;
		w.patchLE32(index + 8 * i, (uint32)w.size());
		w.patchLE32(index + 8 * i + 4, (uint32)samples[i].size());
		w.raw(samples[i]);
	}
	return w.bytes();
}

Bytes compressedAudioCluster(const std::vector<Bytes> &data, const std::vector<uint32> &sampleCounts) {
	ByteWriter w;
	w.le32((uint32)data.size()).le32(0).le32(0);
	const size_t index = w.size();
	for (size_t i = 0; i < data.size(); i++)
		w.le32(0).le32(0).le32(0);
	for (size_t i = 0; i < data.size(); i++) {
		if (data[i].empty())
			continue;
		w.patchLE32(index + 12 * i, (uint32)w.size());
		// The sample counts run parallel to the data and are not checked, so each entry with data
		// needs one.
		w.patchLE32(index + 12 * i + 4, sampleCounts[i]);
		w.patchLE32(index + 12 * i + 8, (uint32)data[i].size());
		w.raw(data[i]);
	}
	return w.bytes();
}

Bytes wavResource(const std::vector<int16> &samples, int rate) {
	return resourceOf(11, "effect", TestSupport::wavFile(samples, rate));
}

} // End of namespace Sword2Fixture
