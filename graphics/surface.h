#ifndef GRAPHICS_SURFACE_H
#define GRAPHICS_SURFACE_H

#include "common/types.h"
#include "common/rect.h"

namespace Graphics {

// A plain pixel buffer of 1 (palette index) or 2 (16-bit colour) bytes per
// pixel. It has no destructor: a buffer from create() is released only by
// free(), and code that points `pixels` at memory of its own must not free it.
struct Surface {
	void *pixels;
	uint16 w;
	uint16 h;
	uint16 pitch;
	uint8 bytesPerPixel;

	Surface() : pixels(0), w(0), h(0), pitch(0), bytesPerPixel(0) {}

	inline const void *getBasePtr(int x, int y) const {
		return static_cast<const byte *>(pixels) + y * pitch + x * bytesPerPixel;
	}
	inline void *getBasePtr(int x, int y) {
		return static_cast<byte *>(pixels) + y * pitch + x * bytesPerPixel;
	}

	// Releases what the surface held and allocates a zero-filled buffer.
	void create(uint16 width, uint16 height, uint8 bytesPP);
	void free();

	// Lines include both ends; everything is clipped to the surface.
	void hLine(int x, int y, int x2, uint32 color);
	void vLine(int x, int y, int y2, uint32 color);
	void fillRect(const Common::Rect &r, uint32 color);
	void outlineRect(const Common::Rect &r, uint32 color);
	void drawLine(int x0, int y0, int x1, int y1, uint32 color);

	// Moves the first `height` rows of an 8-bit surface by dx columns and dy
	// rows; rows are taken to be `w` bytes apart. Vacated pixels keep their
	// old contents.
	void shiftContents(int dx, int dy, int height);
};

typedef void (*PlotProc)(int x, int y, int color, void *data);

// Bresenham: calls plotProc for every point from (x0, y0) to (x1, y1), both
// ends included, first end first.
void plotLine(int x0, int y0, int x1, int y1, int color, PlotProc plotProc, void *data);

// Point callbacks of drawLine; data is the Surface. Points outside it are skipped.
void plotPoint8(int x, int y, int color, void *data);
void plotPoint16(int x, int y, int color, void *data);

} // End of namespace Graphics

#endif
