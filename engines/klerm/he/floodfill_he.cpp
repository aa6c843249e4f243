/*
 * Fills the area of one colour around a seed with a stack of row spans instead of recursion. The
 * engine's floodFill picks the buffer and reads the seed's colour, then floodFillScan pops spans,
 * paints what matches in the neighbouring row and pushes new spans. Painting also widens dstBox,
 * which floodFill copies before the state is freed to tell the screen what changed. The scan ends
 * because a painted pixel no longer matches, so the two colours must differ.
 */
#include "engines/klerm/he/floodfill_he.h"

#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

FloodFillState *newFloodFillState(byte *dst, int w, int h, int pitch, const Common::Rect &srcBox, int color1,
                                  int color2) {
	FloodFillState *ffs = (FloodFillState *)calloc(1, sizeof(FloodFillState));
	if (!ffs)
		return 0;
	// MAX keeps the table from being empty for a height of 0, so that doubling it later has an
	// effect. A height of 480 gives 960 spans.
	ffs->fillLineTableCount = MAX(h, 1) * 2;
	ffs->fillLineTable = (FloodFillLine *)malloc(ffs->fillLineTableCount * sizeof(FloodFillLine));
	if (!ffs->fillLineTable) {
		free(ffs);
		return 0;
	}
	ffs->fillLineTableEnd = ffs->fillLineTable + ffs->fillLineTableCount;
	ffs->fillLineTableCur = ffs->fillLineTable;
	ffs->dst = dst;
	ffs->dst_w = w;
	ffs->dst_h = h;
	ffs->pitch = pitch;
	ffs->srcBox = srcBox;
	ffs->color1 = color1;
	ffs->color2 = color2;
	return ffs;
}

// Null is accepted, because floodFill passes on whatever newFloodFillState returned. The pixels at
// dst are left alone.
void deleteFloodFillState(FloodFillState *ffs) {
	if (ffs)
		free(ffs->fillLineTable);
	free(ffs);
}

bool isFloodColor(int x, int y, const FloodFillState *ffs) {
	if (x >= 0 && x < ffs->dst_w && y >= 0 && y < ffs->dst_h)
		return ffs->dst[y * ffs->pitch + x] == ffs->color1;
	// There is no pixel to read off the picture. With two different colours this means no match,
	// so a span stops at the picture's edge even when srcBox reaches past it.
	return ffs->color1 == ffs->color2;
}

void paintFillRect(FloodFillState *ffs, const Common::Rect &r) {
	for (int y = r.top; y <= r.bottom; y++)
		memset(ffs->dst + y * ffs->pitch + r.left, ffs->color2, r.right - r.left + 1);
	// A right side before the left marks a box with nothing painted yet, so the first rectangle
	// replaces it instead of being merged.
	if (ffs->dstBox.right < ffs->dstBox.left) {
		ffs->dstBox = r;
	} else {
		ffs->dstBox.left = MIN(ffs->dstBox.left, r.left);
		ffs->dstBox.top = MIN(ffs->dstBox.top, r.top);
		ffs->dstBox.right = MAX(ffs->dstBox.right, r.right);
		ffs->dstBox.bottom = MAX(ffs->dstBox.bottom, r.bottom);
	}
}

void pushFillLine(FloodFillState *ffs, int y, int x1, int x2, int inc) {
	if (ffs->fillLineTableCur == ffs->fillLineTableEnd) {
		// A ragged area can keep more spans pending than the table was made
		// for: it grows. Every push but the first two follows a painted span,
		// so the table never outgrows the area.
		const int32 count = ffs->fillLineTableCount * 2;
		FloodFillLine *grown = (FloodFillLine *)realloc(ffs->fillLineTable, count * sizeof(FloodFillLine));
		// A failed realloc leaves the old table valid: the scan goes on and loses just this span.
		if (!grown) {
			warning("floodFill: no memory for %d pending spans", count);
			return;
		}
		// The block may have moved, so the position is rebuilt from the old count, before that
		// count is doubled.
		ffs->fillLineTableCur = grown + ffs->fillLineTableCount;
		ffs->fillLineTable = grown;
		ffs->fillLineTableCount = count;
		ffs->fillLineTableEnd = grown + count;
	}
	FloodFillLine *l = ffs->fillLineTableCur++;
	l->y = y;
	l->x1 = x1;
	l->x2 = x2;
	l->inc = inc;
}

namespace {

bool rowInBox(const FloodFillState *ffs, int y) {
	return ffs->srcBox.top <= y && y <= ffs->srcBox.bottom;
}

// Paints x1..x2 of row y when the span holds a pixel.
void paintSpan(FloodFillState *ffs, int y, int x1, int x2) {
	if (x1 <= x2)
		paintFillRect(ffs, Common::Rect(x1, y, x2, y));
}

// The painted box before anything is painted: no span can lie in it.
void makeEmptyBox(Common::Rect &r) {
	r.left = r.top = 12345;
	r.right = r.bottom = -12345;
}

} // End of anonymous namespace

void floodFillScan(int x, int y, FloodFillState *ffs) {
	makeEmptyBox(ffs->dstBox);
	// The span pushed last is popped first, so the seed's row is painted before the row below. A
	// seed at y 3 pushes (3, +1) and (4, -1), and the second scans row 4 - 1 = 3.
	if (rowInBox(ffs, y + 1))
		pushFillLine(ffs, y, x, x, 1);
	if (rowInBox(ffs, y))
		pushFillLine(ffs, y + 1, x, x, -1);
	while (ffs->fillLineTableCur > ffs->fillLineTable) {
		// The span is copied because the pushes below reuse its slot and may move the table.
		const FloodFillLine line = *--ffs->fillLineTableCur;
		const int x1 = line.x1, xEnd = line.x2, inc = line.inc;
		const int row = line.y + inc;
		int cx = x1;
		while (cx >= ffs->srcBox.left && isFloodColor(cx, row, ffs))
			cx--;
		int start;
		bool scanRight;
		if (cx == x1) {
			// Nothing matched at the parent's left end: look for a start.
			scanRight = false;
		} else {
			paintSpan(ffs, row, cx + 1, x1);
			start = cx + 1;
			// A span that reaches past its parent may lead round a corner, so the overhang is
			// scanned back towards the parent's row. A parent of 10..20 and a span of 7..24 send
			// back 7..9 here and 21..24 further down.
			if (start < x1 && rowInBox(ffs, row - inc))
				pushFillLine(ffs, row, start, x1 - 1, -inc);
			cx = x1 + 1;
			scanRight = true;
		}
		for (;;) {
			if (scanRight) {
				const int from = cx;
				while (cx <= ffs->srcBox.right && isFloodColor(cx, row, ffs))
					cx++;
				paintSpan(ffs, row, from, cx - 1);
				if (rowInBox(ffs, row + inc))
					pushFillLine(ffs, row, start, cx - 1, inc);
				if (cx - 1 > xEnd && rowInBox(ffs, row - inc))
					pushFillLine(ffs, row, xEnd + 1, cx - 1, -inc);
			}
			// The pixel at cx has already failed the test or lies past the box, so the search for
			// another span under the same parent starts one further on.
			cx++;
			while (cx <= xEnd && !isFloodColor(cx, row, ffs))
				cx++;
			if (cx > xEnd)
				break;
			start = cx;
			scanRight = true;
		}
	}
}

void KlermEngine_v90he::floodFill(FloodFillParameters *ffp) {
	VirtScreen *vs = &_virtScreens[kMainVirtScreen];
	const bool background = (ffp->flags & 0x8000) && vs->backBuf;
	byte *dst = background ? vs->getBackPixels(0, 0) : vs->getPixels(0, 0);
	const int color2 = ffp->flags & 0xFF;
	const bool inside = ffp->x >= 0 && ffp->x < vs->w && ffp->y >= 0 && ffp->y < vs->h;
	// A seed outside the screen takes the fill colour as its own, which skips the fill below.
	const int color1 = inside ? dst[ffp->y * vs->pitch + ffp->x] : color2;
	debug(5, "floodFill() x=%d y=%d color1=%d ffp->flags=0x%X", ffp->x, ffp->y, color1, ffp->flags);
	Common::Rect painted;
	makeEmptyBox(painted);
	if (color1 != color2) {
		FloodFillState *ffs = newFloodFillState(dst, vs->w, vs->h, vs->pitch, ffp->box, color1, color2);
		if (ffs) {
			floodFillScan(ffp->x, ffp->y, ffs);
			painted = ffs->dstBox;
		}
		deleteFloodFillState(ffs);
	}
	debug(5, "%s %d, %d, %d, %d", "floodFill() dirty_rect", painted.left, painted.top, painted.right, painted.bottom);
	// This is set even when nothing was painted, so it has to come before the early return.
	setGlobalVariable(119, 1);
	if (painted.left > painted.right)
		return;
	// The painted box holds its right column and bottom row; a restored
	// rectangle ends before them.
	if (ffp->flags & 0x8000)
		restoreBackgroundRect(Common::Rect(painted.left, painted.top, painted.right + 1, painted.bottom + 1));
	else
		markRectAsDirty(kMainVirtScreen, painted.left, painted.right, painted.top, painted.bottom + 1);
}

} // End of namespace Klerm
