#ifndef TEST_SUPPORT_CANVAS_H
#define TEST_SUPPORT_CANVAS_H

// A surface that frees itself, with readers for asserting on pixels.

#include "graphics/surface.h"

#include <string>

namespace TestSupport {

struct Canvas {
	Graphics::Surface s;

	Canvas(int w, int h, int bytesPerPixel = 1) { s.create(w, h, bytesPerPixel); }
	~Canvas() { s.free(); }
	Canvas(const Canvas &) = delete;
	Canvas &operator=(const Canvas &) = delete;

	int at(int x, int y) const {
		if (s.bytesPerPixel == 1)
			return *static_cast<const uint8 *>(s.getBasePtr(x, y));
		return *static_cast<const uint16 *>(s.getBasePtr(x, y));
	}
	// One character per pixel: '.' for 0, '#' for anything else.
	std::string row(int y) const {
		std::string out;
		for (int x = 0; x < s.w; ++x)
			out += at(x, y) ? '#' : '.';
		return out;
	}
	int count() const {
		int n = 0;
		for (int y = 0; y < s.h; ++y)
			for (int x = 0; x < s.w; ++x)
				n += at(x, y) != 0;
		return n;
	}
};

} // namespace TestSupport

#endif
