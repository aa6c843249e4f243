/*
 * Both file builders take their header from wavHeader and append the sample bytes, so the lengths
 * in it come from the vector being written.
 */
#include "test/support/wav_writer.h"

#include "test/support/byte_writer.h"

namespace TestSupport {

std::vector<uint8_t> wavHeader(uint32_t dataBytes, unsigned rate, int channels, int bits) {
	const unsigned frameBytes = channels * bits / 8;
	ByteWriter w;
	// 36 counts what follows this length field besides the samples: "WAVE" (4), the fmt chunk (8 +
	// 16) and the data chunk's header (8).
	w.tag("RIFF").le32(36 + dataBytes).tag("WAVE");
	w.tag("fmt ").le32(16).le16(1).le16(channels).le32(rate).le32(rate * frameBytes).le16(frameBytes).le16(bits);
	w.tag("data").le32(dataBytes);
	return w.bytes();
}

std::vector<uint8_t> wavFile(const std::vector<int16_t> &samples, unsigned rate, int channels) {
	ByteWriter w;
	w.raw(wavHeader(2 * (uint32_t)samples.size(), rate, channels, 16));
	for (int16_t s : samples)
		w.le16((uint16_t)s);
	return w.bytes();
}

std::vector<uint8_t> wavFileOfBytes(const std::vector<uint8_t> &pcm, unsigned rate, int channels, int bits) {
	ByteWriter w;
	w.raw(wavHeader((uint32_t)pcm.size(), rate, channels, bits)).raw(pcm);
	return w.bytes();
}

} // End of namespace TestSupport
