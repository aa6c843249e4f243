#ifndef TEST_ENGINES_SAGA_IMAGE_WRITER_H
#define TEST_ENGINES_SAGA_IMAGE_WRITER_H

// Writer of the Saga full-screen pictures: width, height, four unused
// bytes, the palette, then the pixels with their rows interleaved in groups
// of four, coded as runs of repeated bytes and literals.
//
//   Bytes image = imageBytes(320, 200, palette, pixels, false);   // pixels top row first
//   Bytes stream = imageStreamBytes(interleaved);                  // the code alone

#include "test/engines/saga/resource_writer.h"

namespace SagaFixture {

// Repeats of three or more become runs (0x80-0xBF), the rest literals (0xC0-0xFF).
Bytes imageStreamBytes(const Bytes &decoded);

// The rows as the decoder puts them out: groups of four rows, pixel i of
// row k of a group at 4 i + k; a last partial group padded with zeros.
Bytes interleavedRows(const Bytes &pixels, int width, int height);

// bottomRowFirst stores the rows as the second game's backgrounds are.
Bytes imageBytes(int width, int height, const Bytes &palette, const Bytes &pixels, bool bigEndian,
	bool bottomRowFirst = false);

} // End of namespace SagaFixture

#endif
