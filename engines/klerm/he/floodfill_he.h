#ifndef KLERM_HE_FLOODFILL_HE_H
#define KLERM_HE_FLOODFILL_HE_H

// The seed fill of the HE games, on the screen and inside images: every
// pixel of the seed's colour reached through left, right, up and down
// neighbours inside a limit takes the fill colour.

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

// The screen request of the fill opcodes.
struct FloodFillParameters {
	Common::Rect box; // right and bottom included
	int32 x, y;
	// Bits 0..7: the fill colour; 0x8000: the background buffer.
	int32 flags;
};

// A painted span of row y, x1..x2; row y + inc is still to be scanned.
struct FloodFillLine {
	int32 y, x1, x2, inc;
};

struct FloodFillState {
	FloodFillLine *fillLineTable;
	FloodFillLine *fillLineTableEnd;
	FloodFillLine *fillLineTableCur;
	Common::Rect dstBox; // right and bottom included
	Common::Rect srcBox; // right and bottom included
	byte *dst;
	int32 dst_w, dst_h, pitch;
	int32 color1, color2;
	int32 fillLineTableCount;
};

// A state over dst (w x h, pitch bytes a row) with a stack of 2 x h spans;
// null without memory.
FloodFillState *newFloodFillState(byte *dst, int w, int h, int pitch, const Common::Rect &srcBox, int color1,
                                  int color2);
void deleteFloodFillState(FloodFillState *ffs);
bool isFloodColor(int x, int y, const FloodFillState *ffs);
void paintFillRect(FloodFillState *ffs, const Common::Rect &r);
void pushFillLine(FloodFillState *ffs, int y, int x1, int x2, int inc);
void floodFillScan(int x, int y, FloodFillState *ffs);

} // End of namespace Klerm

#endif
