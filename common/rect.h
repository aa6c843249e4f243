#ifndef COMMON_RECT_H
#define COMMON_RECT_H

#include "common/debug.h"
#include "common/types.h"

namespace Common {

// A position in screen pixels: x grows to the right, y downwards.
struct Point {
	int16 x;
	int16 y;

	Point() : x(0), y(0) {}
	Point(int16 x1, int16 y1) : x(x1), y(y1) {}

	bool operator==(const Point &p) const { return x == p.x && y == p.y; }
	bool operator!=(const Point &p) const { return !(*this == p); }
};

// An area in screen pixels. left and top are inside, right and bottom are
// the first column and row outside. A valid rectangle (left <= right,
// top <= bottom) may be empty.
struct Rect {
	int16 top, left;
	int16 bottom, right;

	Rect() : top(0), left(0), bottom(0), right(0) {}
	Rect(int16 w, int16 h) : top(0), left(0), bottom(h), right(w) {
		assert(isValidRect());
	}
	Rect(int16 x1, int16 y1, int16 x2, int16 y2) : top(y1), left(x1), bottom(y2), right(x2) {
		assert(isValidRect());
	}

	int16 width() const { return right - left; }
	int16 height() const { return bottom - top; }

	bool isValidRect() const { return left <= right && top <= bottom; }
	bool isEmpty() const { return left >= right || top >= bottom; }

	// Whether the pixel lies inside; right and bottom are outside.
	bool contains(int16 x, int16 y) const {
		return left <= x && x < right && top <= y && y < bottom;
	}
	bool contains(const Point &p) const { return contains(p.x, p.y); }

	// Whether the two areas share at least one pixel.
	bool intersects(const Rect &r) const {
		return left < r.right && r.left < right && top < r.bottom && r.top < bottom;
	}

	// Grows the rectangle to the smallest one that also covers r.
	void extend(const Rect &r) {
		if (r.left < left)
			left = r.left;
		if (r.right > right)
			right = r.right;
		if (r.top < top)
			top = r.top;
		if (r.bottom > bottom)
			bottom = r.bottom;
	}

	void translate(int16 dx, int16 dy) {
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}

	void moveTo(int16 x, int16 y) {
		bottom += y - top;
		right += x - left;
		top = y;
		left = x;
	}

	// Moves every edge into r. A rectangle that does not overlap r ends up
	// with zero width or height on r's border, so callers test width and
	// height for 0 before they draw.
	void clip(const Rect &r) {
		assert(isValidRect());
		assert(r.isValidRect());
		top = clampTo(top, r.top, r.bottom);
		bottom = clampTo(bottom, r.top, r.bottom);
		left = clampTo(left, r.left, r.right);
		right = clampTo(right, r.left, r.right);
	}

	// The bound is the area from 0,0 to maxw,maxh: a negative size is an
	// invalid bound, which clip(const Rect &) reports.
	void clip(int16 maxw, int16 maxh) {
		Rect bound;
		bound.right = maxw;
		bound.bottom = maxh;
		clip(bound);
	}

private:
	static int16 clampTo(int16 v, int16 low, int16 high) {
		if (v < low)
			return low;
		if (v > high)
			return high;
		return v;
	}
};

} // End of namespace Common

#endif
