/*
 * Checks Rect and Point: building, clipping, hit tests and moving. Left and top belong to a
 * rectangle while right and bottom lie just past it, so width is right minus left, and equal edges
 * make a rectangle that is empty but valid. An invalid rectangle ends the process with exit code
 * 1, so those cases run in child processes.
 */
#include <gtest/gtest.h>

#include "common/rect.h"

namespace {

using Common::Point;
using Common::Rect;

void expectEdges(const Rect &r, int left, int top, int right, int bottom, const char *what) {
	EXPECT_EQ(left, r.left) << what;
	EXPECT_EQ(top, r.top) << what;
	EXPECT_EQ(right, r.right) << what;
	EXPECT_EQ(bottom, r.bottom) << what;
}

TEST(RectTest, FourCoordinatesAreLeftTopRightBottom) {
	Rect r(10, 20, 30, 40);
	expectEdges(r, 10, 20, 30, 40, "built");
	EXPECT_EQ(20, r.width());
	EXPECT_EQ(20, r.height());
	EXPECT_TRUE(r.isValidRect());

	// Width 0 and height 4: one side of zero length is enough to be empty.
	Rect empty(5, 5, 5, 9);
	EXPECT_TRUE(empty.isValidRect());
	EXPECT_TRUE(empty.isEmpty());
	EXPECT_EQ(0, empty.width());

	Rect sized(8, 6);
	expectEdges(sized, 0, 0, 8, 6, "from a size");
}

TEST(RectDeathTest, InvalidCoordinatesAreFatal) {
	// Each rectangle is wrong on one axis only, left 30 past right 10 here and top 40 past bottom
	// 20 below, so both halves of the check are needed.
	EXPECT_EXIT(Rect(30, 20, 10, 40), ::testing::ExitedWithCode(1), "Assertion failed isValidRect\\(\\)");
	EXPECT_EXIT(Rect(10, 40, 30, 20), ::testing::ExitedWithCode(1), "Assertion failed isValidRect\\(\\)");
}

TEST(RectTest, ClipMovesEveryEdgeInside) {
	// Edges are limited one by one. A rectangle wholly outside therefore collapses onto the
	// nearest border of the bounds: 50, 50, 60, 60 against 8 by 6 becomes 8, 6, 8, 6, which is
	// empty yet valid.
	struct Case {
		const char *name;
		Rect r;
		Rect bounds;
		int left, top, right, bottom;
	} cases[] = {
		{"sticks out top left", Rect(-5, -5, 10, 10), Rect(8, 6), 0, 0, 8, 6},
		{"below and right of it", Rect(50, 50, 60, 60), Rect(8, 6), 8, 6, 8, 6},
		{"above and left of it", Rect(-20, -20, -10, -10), Rect(8, 6), 0, 0, 0, 0},
		{"already inside", Rect(1, 2, 3, 4), Rect(8, 6), 1, 2, 3, 4},
		{"covers the bounds", Rect(-100, -100, 100, 100), Rect(2, 3, 7, 9), 2, 3, 7, 9},
		{"overlaps one side", Rect(5, 1, 12, 3), Rect(8, 6), 5, 1, 8, 3},
	};
	for (const Case &c : cases) {
		// clip changes the rectangle in place, so it works on a copy of the const case.
		Rect r = c.r;
		r.clip(c.bounds);
		expectEdges(r, c.left, c.top, c.right, c.bottom, c.name);
		EXPECT_TRUE(r.isValidRect()) << c.name;
	}
}

TEST(RectTest, ClipToSizeIsClipToOriginRectangle) {
	Rect r(-5, -5, 10, 10);
	r.clip(8, 6);
	expectEdges(r, 0, 0, 8, 6, "clip to size");

	Rect outside(50, 50, 60, 60);
	outside.clip(8, 6);
	EXPECT_EQ(0, outside.width());
	EXPECT_EQ(0, outside.height());
}

TEST(RectDeathTest, ClippingWithAnInvalidRectangleIsFatal) {
	// The edges are set as fields because the four-coordinate constructor would already stop on
	// them, before clip is reached. The "r." in the message tells that the bounds were at fault.
	EXPECT_EXIT(
		{
			Rect r(0, 0, 4, 4);
			Rect bad;
			bad.left = 5;  // built by hand, left of right no more
			bad.right = 1;
			r.clip(bad);
		},
		::testing::ExitedWithCode(1), "Assertion failed r\\.isValidRect\\(\\)");
	// Here the bounds are valid and the clipped rectangle is not, so the message has no "r." in
	// it.
	EXPECT_EXIT(
		{
			Rect bad;
			bad.top = 9;
			bad.bottom = 1;
			bad.clip(Rect(4, 4));
		},
		::testing::ExitedWithCode(1), "Assertion failed isValidRect\\(\\)");
}

// Clipping to a size is clipping against the rectangle from the origin to
// that size: a negative size is an invalid bound, reported as one, not as
// an invalid rectangle being clipped.
TEST(RectDeathTest, ClippingToANegativeSizeReportsTheInvalidBound) {
	struct Case {
		const char *name;
		int16 w, h;
	} cases[] = {
		{"negative width", -1, 6},
		{"negative height", 8, -1},
	};
	// A width of -1 makes the bound 0, 0, -1, 6, whose left lies past its right.
	for (const Case &c : cases) {
		EXPECT_EXIT(
			{
				Rect r(1, 1, 4, 4);
				r.clip(c.w, c.h);
			},
			::testing::ExitedWithCode(1), "Assertion failed r\\.isValidRect\\(\\)")
			<< c.name;
	}
}

TEST(RectTest, ContainsExcludesRightAndBottom) {
	Rect r(10, 20, 30, 40);
	struct Case {
		int x, y;
		bool inside;
	} cases[] = {
		{10, 20, true}, {29, 39, true}, {30, 20, false}, {10, 40, false}, {9, 25, false}, {15, 19, false},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(c.inside, r.contains(c.x, c.y)) << c.x << "," << c.y;
		EXPECT_EQ(c.inside, r.contains(Point(c.x, c.y))) << c.x << "," << c.y;
	}
}

TEST(RectTest, IntersectsNeedsASharedPixel) {
	Rect r(0, 0, 10, 10);
	// These two share the single pixel 9, 9.
	EXPECT_TRUE(r.intersects(Rect(9, 9, 12, 12)));
	EXPECT_FALSE(r.intersects(Rect(10, 0, 12, 10)));  // touching edges only
	EXPECT_FALSE(r.intersects(Rect(0, 10, 10, 12)));
	EXPECT_TRUE(r.intersects(Rect(-5, -5, 20, 20)));
}

TEST(RectTest, ExtendTranslateMoveTo) {
	Rect r(2, 3, 4, 5);
	// The result takes the outermost edge of either rectangle: left -1 and bottom 9 come from the
	// argument, top 3 and right 4 stay.
	r.extend(Rect(-1, 4, 3, 9));
	expectEdges(r, -1, 3, 4, 9, "extend");

	r.translate(10, -3);
	expectEdges(r, 9, 0, 14, 6, "translate");

	// The size before the move is 5 by 6, so right becomes 0 + 5 and bottom 100 + 6.
	r.moveTo(0, 100);
	expectEdges(r, 0, 100, 5, 106, "moveTo keeps the size");
}

TEST(PointTest, Comparison) {
	EXPECT_EQ(Point(3, -4), Point(3, -4));
	EXPECT_NE(Point(3, -4), Point(-4, 3));
	EXPECT_EQ(Point(0, 0), Point());
}

} // End of anonymous namespace
