#ifndef TEST_ENGINES_KLERM_BOX_WRITER_H
#define TEST_ENGINES_KLERM_BOX_WRITER_H

// Walk boxes of a version-5 room: the box data ("BOXD"), the box matrix
// ("BOXM") and the scale slots ("SCAL").
//
//   room.boxes = {KlermTest::rectangleBox(0, 100, 160, 140)};
//   room.boxMatrix = {0xFF, 0, 0, 0, 0xFF};     // row 0: box 0 via box 0

#include "common/types.h"

#include <vector>

namespace KlermTest {

struct Point {
	int x, y;
};

struct Box {
	Point ul, ur, lr, ll;
	int mask = 0;
	int flags = 0;
	int scale = 255;
};

// An axis-aligned box from (left, top) to (right, bottom).
Box rectangleBox(int left, int top, int right, int bottom, int mask = 0);

struct ScaleEntry {
	int scale1, y1, scale2, y2;
};

std::vector<byte> boxDataBlock(const std::vector<Box> &boxes);
std::vector<byte> boxMatrixBlock(const std::vector<byte> &matrix);
// Version 8 writes 32-bit numbers.
std::vector<byte> scaleBlock(const std::vector<ScaleEntry> &slots, int version = 5);

} // End of namespace KlermTest

#endif
