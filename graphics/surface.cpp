#include "graphics/surface.h"

#include "common/debug.h"

#include <stdlib.h>
#include <string.h>

namespace Graphics {

static inline int absValue(int v) {
	return v < 0 ? -v : v;
}

void plotLine(int x0, int y0, int x1, int y1, int color, PlotProc plotProc, void *data) {
	const bool steep = absValue(y1 - y0) > absValue(x1 - x0);
	if (steep) {
		int t = x0; x0 = y0; y0 = t;
		t = x1; x1 = y1; y1 = t;
	}

	const int dMajor = absValue(x1 - x0);
	const int dMinor = absValue(y1 - y0);
	const int majorStep = x0 < x1 ? 1 : -1;
	const int minorStep = y0 < y1 ? 1 : -1;
	int error = 0;

	if (steep)
		plotProc(y0, x0, color, data);
	else
		plotProc(x0, y0, color, data);

	while (x0 != x1) {
		x0 += majorStep;
		error += dMinor;
		if (2 * error > dMajor) {
			y0 += minorStep;
			error -= dMajor;
		}
		if (steep)
			plotProc(y0, x0, color, data);
		else
			plotProc(x0, y0, color, data);
	}
}

void plotPoint8(int x, int y, int color, void *data) {
	Surface *s = static_cast<Surface *>(data);
	if (x >= 0 && x < s->w && y >= 0 && y < s->h)
		*static_cast<byte *>(s->getBasePtr(x, y)) = (byte)color;
}

void plotPoint16(int x, int y, int color, void *data) {
	Surface *s = static_cast<Surface *>(data);
	if (x >= 0 && x < s->w && y >= 0 && y < s->h)
		*static_cast<uint16 *>(s->getBasePtr(x, y)) = (uint16)color;
}

void Surface::create(uint16 width, uint16 height, uint8 bytesPP) {
	free();

	w = width;
	h = height;
	bytesPerPixel = bytesPP;
	pitch = (uint16)(width * bytesPP);

	size_t size = (size_t)width * height * bytesPP;
	// calloc(0) may answer null; one byte keeps the assertion meaningful.
	pixels = calloc(size ? size : 1, 1);
	assert(pixels);
}

void Surface::free() {
	::free(pixels);
	pixels = 0;
	w = h = pitch = 0;
	bytesPerPixel = 0;
}

void Surface::hLine(int x, int y, int x2, uint32 color) {
	if (y < 0 || y >= h)
		return;

	if (x2 < x) {
		int t = x; x = x2; x2 = t;
	}
	if (x < 0)
		x = 0;
	if (x2 >= w)
		x2 = w - 1;

	if (bytesPerPixel == 1) {
		if (x2 >= x)
			memset(getBasePtr(x, y), (byte)color, x2 - x + 1);
	} else if (bytesPerPixel == 2) {
		uint16 *ptr = static_cast<uint16 *>(getBasePtr(x, y));
		for (int i = x; i <= x2; ++i)
			*ptr++ = (uint16)color;
	} else {
		error("Surface::hLine: bytesPerPixel must be 1 or 2");
	}
}

void Surface::vLine(int x, int y, int y2, uint32 color) {
	if (x < 0 || x >= w)
		return;

	if (y2 < y) {
		int t = y; y = y2; y2 = t;
	}
	if (y < 0)
		y = 0;
	if (y2 >= h)
		y2 = h - 1;

	if (bytesPerPixel == 1) {
		byte *ptr = static_cast<byte *>(getBasePtr(x, y));
		for (int i = y; i <= y2; ++i, ptr += pitch)
			*ptr = (byte)color;
	} else if (bytesPerPixel == 2) {
		uint16 *ptr = static_cast<uint16 *>(getBasePtr(x, y));
		const int step = pitch / 2;
		for (int i = y; i <= y2; ++i, ptr += step)
			*ptr = (uint16)color;
	} else {
		error("Surface::vLine: bytesPerPixel must be 1 or 2");
	}
}

void Surface::fillRect(const Common::Rect &rect, uint32 color) {
	// Both checks belong to the rectangle: a surface 32768 or more wide or
	// tall has no valid rectangle, and a rectangle with swapped sides is
	// reported by its own check.
	const Common::Rect bounds((int16)w, (int16)h);
	Common::Rect r(rect);

	// Each edge is moved into the surface's range on its own, so a rectangle
	// wholly outside collapses to an empty one, which returns quietly like a
	// line outside the surface does.
	r.clip(bounds);
	if (r.isEmpty())
		return;

	const int top = r.top, left = r.left;
	const int width = r.width();
	int height = r.height();

	if (bytesPerPixel == 1) {
		byte *ptr = static_cast<byte *>(getBasePtr(left, top));
		while (height--) {
			memset(ptr, (byte)color, width);
			ptr += pitch;
		}
	} else if (bytesPerPixel == 2) {
		uint16 *ptr = static_cast<uint16 *>(getBasePtr(left, top));
		const int step = pitch / 2;
		while (height--) {
			for (int i = 0; i < width; ++i)
				ptr[i] = (uint16)color;
			ptr += step;
		}
	} else {
		error("Surface::fillRect: bytesPerPixel must be 1 or 2");
	}
}

void Surface::outlineRect(const Common::Rect &r, uint32 color) {
	hLine(r.left, r.top, r.right - 1, color);
	hLine(r.left, r.bottom - 1, r.right - 1, color);
	vLine(r.left, r.top, r.bottom - 1, color);
	vLine(r.right - 1, r.top, r.bottom - 1, color);
}

void Surface::drawLine(int x0, int y0, int x1, int y1, uint32 color) {
	if (bytesPerPixel == 1)
		plotLine(x0, y0, x1, y1, color, plotPoint8, this);
	else if (bytesPerPixel == 2)
		plotLine(x0, y0, x1, y1, color, plotPoint16, this);
	else
		error("Surface::drawLine: bytesPerPixel must be 1 or 2");
}

void Surface::shiftContents(int dx, int dy, int height) {
	if ((dx == 0 && dy == 0) || height <= 0)
		return;
	// Rows are w bytes apart here; never touch more rows than the buffer has.
	if (height > h)
		height = h;

	byte *base = static_cast<byte *>(pixels);
	const int rowLen = w;

	// A move by the whole height or width or more has nothing to copy.
	if (dy > 0 && dy < height) {
		for (int i = height - 1; i >= dy; --i)
			memcpy(base + i * rowLen, base + (i - dy) * rowLen, rowLen);
	} else if (dy < 0 && -dy < height) {
		for (int i = 0; i <= height + dy - 1; ++i)
			memcpy(base + i * rowLen, base + (i - dy) * rowLen, rowLen);
	}

	if (dx > 0 && dx < rowLen) {
		for (int row = 0; row < height; ++row) {
			byte *line = base + row * rowLen;
			memmove(line + dx, line, rowLen - dx);
		}
	} else if (dx < 0 && -dx < rowLen) {
		for (int row = 0; row < height; ++row) {
			byte *line = base + row * rowLen;
			memmove(line, line - dx, rowLen + dx);
		}
	}
}

} // End of namespace Graphics
