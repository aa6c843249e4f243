#ifndef TEST_ENGINES_GOB_SOUND_WRITER_H
#define TEST_ENGINES_GOB_SOUND_WRITER_H

// SND samples: a flag byte, the 24-bit length and the 16-bit rate (both
// big-endian), then the 8-bit samples.
//
//   Bytes snd = GobFixture::writeSnd(Bytes(100, 64), 8000);

#include "test/engines/gob/stk_writer.h"

namespace GobFixture {

// declaredSize < 0: the samples' own count.
Bytes writeSnd(const Bytes &samples, int16 rate, int32 declaredSize = -1);

} // End of namespace GobFixture

#endif
