/*
 * Builds sound files in memory: each sound is encoded on its own, then soundFile joins the
 * finished bytes behind a table of their offsets.
 */
#include "test/engines/agos/sound_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/voc_writer.h"
#include "test/support/wav_writer.h"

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
	// Offsets count from the start of the file, past a table of one entry more than the sounds:
	// sounds of 3 and 5 bytes give 0, 12, 15.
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
	return TestSupport::wavFile(samples, rate);
}

std::vector<uint8_t> rawSound(const std::vector<uint8_t> &samples) {
	ByteWriter w;
	// The count stays big-endian even when soundFile writes a little-endian table.
	w.be32((uint32_t)samples.size()).raw(samples);
	return w.bytes();
}

std::vector<uint8_t> vocSound(const std::vector<uint8_t> &samples, unsigned rate) {
	return TestSupport::vocFile(samples, rate);
}

} // namespace AGOSFixture
