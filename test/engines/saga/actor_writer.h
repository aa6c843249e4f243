#ifndef TEST_ENGINES_SAGA_ACTOR_WRITER_H
#define TEST_ENGINES_SAGA_ACTOR_WRITER_H

// Writer of the Saga actor frame lists: one 16-byte record per frame type,
// the four directions (right, left, back, front) as a first sprite and a
// count each.
//
//   FrameSetSpec stand = sameInEveryDirection(0, 1);
//   Bytes frames = frameListBytes({ stand, sameInEveryDirection(1, 2) }, false, false);

#include "test/engines/saga/resource_writer.h"

#include <array>
#include <vector>

namespace SagaFixture {

struct FrameRangeSpec {
	uint16 index;
	int16 count;
};

typedef std::array<FrameRangeSpec, 4> FrameSetSpec;

FrameSetSpec sameInEveryDirection(uint16 index, int16 count);

// The second game stores each count as a byte and a filler byte.
Bytes frameListBytes(const std::vector<FrameSetSpec> &frameTypes, bool bigEndian, bool secondGame);

} // End of namespace SagaFixture

#endif
