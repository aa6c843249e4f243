#ifndef TEST_ENGINES_AGOS_SOUND_WRITER_H
#define TEST_ENGINES_AGOS_SOUND_WRITER_H

// Files of many digitised sounds behind a table of 32-bit offsets, and the
// sounds they hold:
//
//   std::vector<uint8_t> file = soundFile({ wavSound({ 100, 200 }, 22050), rawSound({ 0x80, 0x90 }) });
//   // sound 1 is the WAV, sound 2 the raw one; entry 0 of the table is 0
//   std::vector<uint8_t> table = soundTable(offsets, true);

#include <cstdint>
#include <vector>

namespace AGOSFixture {

// The table (entry 0 = 0, entry n = where sound n starts), then sounds 1 on.
std::vector<uint8_t> soundFile(const std::vector<std::vector<uint8_t>> &sounds, bool bigEndian = false);

// Raw entries as they stand, in that byte order.
std::vector<uint8_t> soundTable(const std::vector<uint32_t> &entries, bool bigEndian);

// A RIFF WAVE file of 16-bit mono PCM (TestSupport::wavFile).
std::vector<uint8_t> wavSound(const std::vector<int16_t> &samples, unsigned rate);

// A 32-bit big-endian byte count, then the 8-bit samples.
std::vector<uint8_t> rawSound(const std::vector<uint8_t> &samples);

// A Creative Voice File with one block of 8-bit unsigned samples
// (TestSupport::vocFile).
std::vector<uint8_t> vocSound(const std::vector<uint8_t> &samples, unsigned rate);

} // namespace AGOSFixture

#endif
