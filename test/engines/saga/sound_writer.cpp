/*
 * Builds Creative Voice and RIFF WAVE files in memory from plain samples.
 */
#include "test/engines/saga/sound_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

Bytes vocBytes(const Bytes &samples, int rate) {
	ByteWriter w;
	w.tag("Creative Voice File").u8(0x1A);
	w.le16(26).le16(0x010A).le16(0x1129);
	// The block size counts the rate and codec bytes too, hence the + 2. The rate byte for 10000
	// Hz is 256 - 100 = 156; 22050 Hz is stored as 211, so it comes back only roughly.
	w.u8(1).le24((uint32)samples.size() + 2).u8(256 - 1000000 / rate).u8(0);
	w.raw(samples);
	w.u8(0);
	return w.bytes();
}

Bytes wavBytes(const std::vector<int16> &samples, int rate, bool stereo) {
	const int channels = stereo ? 2 : 1;
	const uint32 dataSize = (uint32)samples.size() * 2;
	ByteWriter w;
	w.tag("RIFF").le32(36 + dataSize).tag("WAVE");
	w.tag("fmt ").le32(16).le16(1).le16(channels).le32(rate).le32(rate * channels * 2).le16(channels * 2).le16(16);
	w.tag("data").le32(dataSize);
	for (int16 s : samples)
		w.le16((uint16)s);
	return w.bytes();
}

} // End of namespace SagaFixture
