#ifndef TEST_SUPPORT_VOC_WRITER_H
#define TEST_SUPPORT_VOC_WRITER_H

// Creative Voice files, the one writer of the format for every engine's
// tests, benchmarks and fuzz harnesses:
//
//   dir.writeFile("007.VOC", TestSupport::vocFile(std::vector<uint8_t>(500, 0xF0), 22050));
//   Bytes voice = TestSupport::vocFile(TestSupport::squareWave8(4000, 60), 11111);
//
// The file is the 26-byte header (version 1.10), one sound block (type 1)
// of 8-bit unsigned samples, and the terminator block. The rate is kept as
// the block's time constant holds it, 256 - 1000000 / rate: 11111 Hz is
// stored as 166 and read back as 11111, 10989 Hz as 165.

#include <stdint.h>

#include <vector>

namespace TestSupport {

std::vector<uint8_t> vocFile(const std::vector<uint8_t> &samples, unsigned rate);

// One sound block for each entry of blocks; with loop, a repeat start (type
// 6, endless) before the second block and a repeat end (type 7) after the
// last, so that the blocks from the second on repeat.
std::vector<uint8_t> vocFileOfBlocks(const std::vector<std::vector<uint8_t>> &blocks, unsigned rate, bool loop);

// Unsigned 8-bit samples around 128, swinging by amplitude every eight
// samples: a tone whose loudness a test can measure.
std::vector<uint8_t> squareWave8(int samples, int amplitude);

} // End of namespace TestSupport

#endif
