#ifndef TEST_ENGINES_SAGA_PALANIM_WRITER_H
#define TEST_ENGINES_SAGA_PALANIM_WRITER_H

// Writer of the Saga palette animations: colour cycles in, the resource out.
//
//   PalAnimCycle c;
//   c.indices = { 200, 201 };
//   c.colors = { { 255, 0, 0 }, { 0, 255, 0 } };
//   Bytes res = palAnimBytes({ c }, false);

#include "test/engines/saga/resource_writer.h"

#include <array>
#include <vector>

namespace SagaFixture {

struct PalAnimCycle {
	Bytes indices;
	std::vector<std::array<byte, 3>> colors;
};

// The entry count, then per cycle its colour count, index count, indices
// and colours; the counts in the given byte order.
Bytes palAnimBytes(const std::vector<PalAnimCycle> &cycles, bool bigEndian);

} // End of namespace SagaFixture

#endif
