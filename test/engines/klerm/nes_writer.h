#ifndef TEST_ENGINES_KLERM_NES_WRITER_H
#define TEST_ENGINES_KLERM_NES_WRITER_H

// The resources of the NES release: a 16-bit length before the data, and
// tile patterns packed in the NES run-length stream (a byte with bit 7 and
// its low 7 bits of literals; without bit 7, that many copies of the next
// byte).
//
//   std::vector<byte> tiles = KlermTest::nesTileResource(patterns);
//   std::vector<byte> colours = KlermTest::nesResource(palette);

#include "common/types.h"

#include <vector>

namespace KlermTest {

// The data after its length.
std::vector<byte> nesResource(const std::vector<byte> &data);
// The patterns packed, after the length and the tile count.
std::vector<byte> nesTileResource(const std::vector<byte> &patterns);
// Runs of three or more equal bytes as repeats, the rest as literals.
std::vector<byte> nesStream(const std::vector<byte> &bytes);

} // End of namespace KlermTest

#endif
