#include "test/engines/agos/sound_writer.h"

#include "test/support/byte_writer.h"

namespace AGOSFixture {

std::vector<uint8_t> soundTable(const std::vector<uint32_t> &entries, bool bigEndian) {
	ByteWriter w;
	for (uint32_t e : entries) {
		if (bigEndian)
			w.be32(e);
		else
			w.le32(e);
	}
	return w.bytes();
}

std::vector<uint8_t> soundFile(const std::vector<std::vector<uint8_t>> &sounds, bool bigEndian) {
	std::vector<uint32_t> entries = { 0 };
	uint32_t at = 4 * (uint32_t)(sounds.size() + 1);
	for (const std::vector<uint8_t> &s : sounds) {
		entries.push_back(at);
		at += (uint32_t)s.size();
	}
	std::vector<uint8_t> out = soundTable(entries, bigEndian);
	for (const std::vector<uint8_t> &s : sounds)
		out.insert(out.end(), s.begin(), s.end());
	return out;
}

std::vector<uint8_t> wavSound(const std::vector<int16_t> &samples, unsigned rate) {
	ByteWriter w;
	const uint32_t dataSize = 2 * (uint32_t)samples.size();
	w.tag("RIFF").le32(36 + dataSize).tag("WAVE");
	w.tag("fmt ").le32(16).le16(1).le16(1).le32(rate).le32(rate * 2).le16(2).le16(16);
	w.tag("data").le32(dataSize);
	for (int16_t s : samples)
		w.le16((uint16_t)s);
	return w.bytes();
}

std::vector<uint8_t> rawSound(const std::vector<uint8_t> &samples) {
	ByteWriter w;
	w.be32((uint32_t)samples.size()).raw(samples);
	return w.bytes();
}

std::vector<uint8_t> vocSound(const std::vector<uint8_t> &samples, unsigned rate) {
	ByteWriter w;
	w.tag("Creative Voice File").u8(0x1A).le16(26).le16(0x010A).le16(0x1129);
	// Block 1: a length of 24 bits, the time constant, the codec (8-bit).
	w.u8(1).le24((uint32_t)samples.size() + 2).u8(256 - 1000000 / rate).u8(0);
	w.raw(samples).u8(0);
	return w.bytes();
}

} // namespace AGOSFixture
