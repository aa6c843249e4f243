#ifndef TEST_SUPPORT_WAV_WRITER_H
#define TEST_SUPPORT_WAV_WRITER_H

// RIFF WAVE files of plain PCM, the one writer of the format for every
// engine's tests, benchmarks and fuzz harnesses:
//
//   dir.writeFile("effect.wav", TestSupport::wavFile({ 100, -100, 100 }, 22050));
//   Bytes stereo = TestSupport::wavFile(leftRight, 11025, 2);     // interleaved
//   Bytes packed = TestSupport::wavHeader(4000, 11025, 1, 16);    // then other data
//
// The header is the 44-byte canonical one: "RIFF", the length after it,
// "WAVE", a 16-byte "fmt " chunk (format 1), then "data" and its length.

#include <stdint.h>

#include <vector>

namespace TestSupport {

// The 44 bytes before dataBytes of samples of the given width (8: unsigned,
// 16: signed little-endian).
std::vector<uint8_t> wavHeader(uint32_t dataBytes, unsigned rate, int channels = 1, int bits = 16);

// A whole file of 16-bit samples, interleaved when there are two channels.
std::vector<uint8_t> wavFile(const std::vector<int16_t> &samples, unsigned rate, int channels = 1);

// A whole file of sample bytes as they stand, 8 or 16 bits wide.
std::vector<uint8_t> wavFileOfBytes(const std::vector<uint8_t> &pcm, unsigned rate, int channels, int bits);

} // End of namespace TestSupport

#endif
