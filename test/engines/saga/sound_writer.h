#ifndef TEST_ENGINES_SAGA_SOUND_WRITER_H
#define TEST_ENGINES_SAGA_SOUND_WRITER_H

// Writers of the sound files the Saga resources hold besides raw samples:
//
//   Bytes voc = vocBytes(Bytes(100, 0x80), 10000);          // one 8-bit block
//   Bytes wav = wavBytes(std::vector<int16>(50, 0), 22050, false);

#include "test/engines/saga/resource_writer.h"

#include <vector>

namespace SagaFixture {

// A Creative Voice file with one sound block of 8-bit unsigned samples; the
// rate is kept as the file's time constant holds it.
Bytes vocBytes(const Bytes &samples, int rate);

// A RIFF WAVE file of 16-bit signed little-endian samples.
Bytes wavBytes(const std::vector<int16> &samples, int rate, bool stereo);

} // End of namespace SagaFixture

#endif
