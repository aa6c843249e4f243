#ifndef KLERM_BOXES_H
#define KLERM_BOXES_H

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

enum {
	// A box number that never has a record.
	kInvalidBox = 255,
	// Boxes that can have an extra facing (version 7 and later).
	kNumBoxDirectionFlags = 65,
	kNumScaleSlots = 20,
	// Boxes a built matrix can hold.
	kMaxMatrixBoxes = 64,
	kBuiltMatrixSize = 2000
};

enum BoxFlags {
	kBoxXFlip = 0x08,
	kBoxYFlip = 0x10,
	kBoxPlayerRule = 0x20,
	kBoxClosed = 0x40,
	kBoxHidden = 0x80
};

struct BoxCorners {
	Common::Point ul, ur, ll, lr;
};

struct ScaleSlot {
	int32 x1, y1, scale1;
	int32 x2, y2, scale2;
};

// Where a version keeps the parts of its box records; -1: not kept.
struct BoxLayout {
	int firstVersion, lastVersion;
	int countSize;   // bytes of the box count before the records
	int recordSize;
	int maskOffset, flagsOffset, scaleOffset;
	int fieldSize;   // 1, 2 or 4 bytes a corner value, flag, mask or scale
};

const BoxLayout &boxLayoutFor(int version);

bool sideOfLine(Common::Point p1, Common::Point p2, Common::Point p3);
Common::Point nearestPointOnSegment(Common::Point start, Common::Point end, int x, int y);
// The point of the box's outline nearest to (x, y) and its squared
// distance; 0xFFFFFF when every side is too far away.
uint32 nearestPointOnBox(const BoxCorners &box, int x, int y, Common::Point &point);

} // End of namespace Klerm

#endif
