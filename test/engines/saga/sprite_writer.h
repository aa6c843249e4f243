#ifndef TEST_ENGINES_SAGA_SPRITE_WRITER_H
#define TEST_ENGINES_SAGA_SPRITE_WRITER_H

// Writer of the Saga sprite lists: a count, the images' offsets, then each
// image's header and its run-length coded pixels (0 is transparent).
//
//   SpriteImageSpec arrow{ -1, -2, 3, 2, { 0, 5, 0, 5, 5, 5 } };
//   Bytes list = spriteListBytes({ arrow }, false, false);  // first game, PC

#include "test/engines/saga/resource_writer.h"

#include <vector>

namespace SagaFixture {

struct SpriteImageSpec {
	int offsetX;
	int offsetY;
	int width;
	int height;
	Bytes pixels;  // width x height, top row first
};

// The pairs (transparent run, opaque run) and the opaque pixels.
Bytes spriteRunBytes(const Bytes &pixels);

// Big headers: 32-bit offsets and 16-bit header fields (the second game and
// the Macintosh). bottomRowFirst stores the rows as the second game does.
Bytes spriteListBytes(const std::vector<SpriteImageSpec> &images, bool bigEndian, bool bigHeaders,
	bool bottomRowFirst = false);

} // End of namespace SagaFixture

#endif
