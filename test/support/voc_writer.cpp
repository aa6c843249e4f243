#include "test/support/voc_writer.h"

#include "test/support/byte_writer.h"

namespace TestSupport {

std::vector<uint8_t> vocFile(const std::vector<uint8_t> &samples, unsigned rate) {
	ByteWriter w;
	// The header: its own size, the version and the version's check code.
	w.tag("Creative Voice File").u8(0x1A).le16(26).le16(0x010A).le16(0x1129);
	// The sound block's length counts the time constant and the codec (0: 8-bit).
	w.u8(1).le24((uint32_t)samples.size() + 2).u8(256 - 1000000 / rate).u8(0);
	w.raw(samples).u8(0);
	return w.bytes();
}

std::vector<uint8_t> vocFileOfBlocks(const std::vector<std::vector<uint8_t>> &blocks, unsigned rate, bool loop) {
	ByteWriter w;
	w.tag("Creative Voice File").u8(0x1A).le16(26).le16(0x010A).le16(0x1129);
	for (size_t i = 0; i < blocks.size(); i++) {
		if (loop && i == 1)
			w.u8(6).le24(2).le16(0xFFFF);
		w.u8(1).le24((uint32_t)blocks[i].size() + 2).u8(256 - 1000000 / rate).u8(0);
		w.raw(blocks[i]);
	}
	if (loop)
		w.u8(7).le24(0);
	w.u8(0);
	return w.bytes();
}

std::vector<uint8_t> squareWave8(int samples, int amplitude) {
	std::vector<uint8_t> out(samples);
	for (int i = 0; i < samples; ++i)
		out[i] = (uint8_t)((i / 8) % 2 ? 128 + amplitude : 128 - amplitude);
	return out;
}

} // End of namespace TestSupport
