/*
 * Checks a surface's buffer handling, drawing, content shifting and fatal errors by running each
 * operation on a small canvas and comparing the pixels with values worked out by hand. Clipping is
 * tried at 1 and 2 bytes per pixel. Line plotting is tested apart from line drawing: a callback
 * collects the points in a global list, which has to be emptied before each line. The death tests
 * force a bad pixel size or a swapped rectangle and match the message text.
 */
#include "graphics/surface.h"

#include "test/support/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Graphics::Surface;

typedef TestSupport::Canvas OwnedSurface;

TEST(Surface, CreateAndFree) {
	Surface s;
	s.free(); // harmless on an empty surface
	s.create(4, 3, 2);
	EXPECT_EQ(s.w, 4);
	EXPECT_EQ(s.h, 3);
	// The pitch is in bytes: 4 pixels of 2 bytes give 8, and 3 such rows make the 24 bytes that
	// must start as zero.
	EXPECT_EQ(s.pitch, 8);
	ASSERT_NE(s.pixels, nullptr);
	for (int i = 0; i < 24; ++i)
		EXPECT_EQ(static_cast<uint8 *>(s.pixels)[i], 0);
	// A second create releases the first buffer (the leak checker sees it).
	s.create(2, 2, 1);
	EXPECT_EQ(s.pitch, 2);
	s.free();
	EXPECT_EQ(s.pixels, nullptr);
	EXPECT_EQ(s.w, 0);
	EXPECT_EQ(s.bytesPerPixel, 0);
}

TEST(Surface, HLineClipsAndOrders) {
	// Both ends are drawn and may come in either order: 10 to 3 covers columns 3 to 10, 8 pixels.
	// The total is for the whole canvas, so a stray pixel in another row fails too.
	struct Case { int x, y, x2; const char *row; int rowY; int total; };
	const Case cases[] = {
		{10, 5, 3, "...########.", 5, 8},
		{-5, 5, 400, "############", 5, 12},
		{0, -1, 11, "............", 0, 0},
		{0, 8, 11, "............", 7, 0},
		{20, 2, 30, "............", 2, 0},
	};
	for (int bpp = 1; bpp <= 2; ++bpp) {
		for (const Case &c : cases) {
			OwnedSurface o(12, 8, bpp);
			o.s.hLine(c.x, c.y, c.x2, 0xABCD);
			EXPECT_EQ(o.row(c.rowY), c.row) << c.x << "," << c.y << "," << c.x2 << " bpp " << bpp;
			EXPECT_EQ(o.count(), c.total);
		}
	}
	OwnedSurface o(4, 1, 2);
	o.s.hLine(0, 0, 3, 0x12345);
	EXPECT_EQ(o.at(2, 0), 0x2345); // the low 16 bits of the colour
	OwnedSurface b(4, 1, 1);
	b.s.hLine(0, 0, 3, 0x1FF);
	EXPECT_EQ(b.at(2, 0), 0xFF);
}

TEST(Surface, VLineEndsExchanged) {
	for (int bpp = 1; bpp <= 2; ++bpp) {
		OwnedSurface a(5, 10, bpp), b(5, 10, bpp);
		a.s.vLine(2, 1, 7, 9);
		b.s.vLine(2, 7, 1, 9);
		for (int y = 0; y < 10; ++y)
			EXPECT_EQ(a.row(y), b.row(y));
		EXPECT_EQ(a.count(), 7);
		EXPECT_EQ(a.row(1), "..#..");
		EXPECT_EQ(a.row(0), ".....");
		a.s.vLine(-1, 0, 9, 1);
		a.s.vLine(5, 0, 9, 1);
		EXPECT_EQ(a.count(), 7);
		// Clipping leaves rows 0 to 9, so column 0 adds 10 pixels to the 7 in column 2.
		a.s.vLine(0, -4, 100, 1);
		EXPECT_EQ(a.count(), 17);
	}
}

TEST(Surface, FillRectClipping) {
	// The right and bottom sides are exclusive: {1, 1, 3, 4} fills 2 x 3 pixels, and {-2, 6, 3, 9}
	// keeps columns 0 to 2 of rows 6 and 7.
	struct Case { int l, t, r, b; int filled; };
	const Case cases[] = {
		{2, 2, 2, 6, 0},          // left == right
		{-10, -10, 100, 100, 80}, // beyond every edge
		{20, 0, 30, 4, 0},        // wholly to the right
		{1, 1, 3, 4, 6},
		{-2, 6, 3, 9, 6},         // bottom-left corner
	};
	for (int bpp = 1; bpp <= 2; ++bpp) {
		for (const Case &c : cases) {
			OwnedSurface o(10, 8, bpp);
			o.s.fillRect(Common::Rect(c.l, c.t, c.r, c.b), 7);
			EXPECT_EQ(o.count(), c.filled) << c.l << "," << c.t << "," << c.r << "," << c.b;
		}
	}
}

TEST(Surface, OutlineRect) {
	OwnedSurface o(6, 5, 2);
	o.s.outlineRect(Common::Rect(0, 0, 1, 1), 3);
	EXPECT_EQ(o.count(), 1);
	EXPECT_EQ(o.at(0, 0), 3);

	OwnedSurface p(6, 5, 1);
	p.s.outlineRect(Common::Rect(1, 1, 5, 4), 3);
	EXPECT_EQ(p.row(0), "......");
	EXPECT_EQ(p.row(1), ".####.");
	EXPECT_EQ(p.row(2), ".#..#.");
	EXPECT_EQ(p.row(3), ".####.");
	EXPECT_EQ(p.row(4), "......");
}

std::vector<std::pair<int, int> > g_points;
// Callback for plotLine. It appends to g_points directly and uses data only to check that the
// caller's pointer arrives unchanged.
void collect(int x, int y, int color, void *data) {
	EXPECT_EQ(color, 42);
	EXPECT_EQ(data, &g_points);
	g_points.push_back(std::make_pair(x, y));
}

TEST(Surface, PlotLinePoints) {
	typedef std::vector<std::pair<int, int> > Points;
	struct Case { int x0, y0, x1, y1; Points expected; };
	// The order of the points counts as well as their positions. On an exact half the slower
	// coordinate lags: from (0, 0) to (4, 2) the line is at 0.5 when x is 1, and y stays 0.
	const Case cases[] = {
		{0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
		{0, 0, 2, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}}},
		{3, 3, 3, 3, {{3, 3}}},
		{5, 0, 0, 0, {{5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}, {0, 0}}},
		{0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
		{2, 0, 0, -2, {{2, 0}, {1, -1}, {0, -2}}},
	};
	for (const Case &c : cases) {
		g_points.clear();
		Graphics::plotLine(c.x0, c.y0, c.x1, c.y1, 42, collect, &g_points);
		EXPECT_EQ(g_points, c.expected) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1;
	}
}

TEST(Surface, DrawLineSkipsPointsOutside) {
	for (int bpp = 1; bpp <= 2; ++bpp) {
		OwnedSurface o(4, 4, bpp);
		// The diagonal has 8 points, -2 to 5, of which 0 to 3 fall on the canvas.
		o.s.drawLine(-2, -2, 5, 5, 1);
		EXPECT_EQ(o.count(), 4);
		for (int i = 0; i < 4; ++i)
			EXPECT_EQ(o.at(i, i), 1);
	}
}

TEST(Surface, ShiftContents) {
	// Each byte records where it started, with the row in the high four bits and the column in the
	// low four.
	auto fill = [](OwnedSurface &o) {
		for (int y = 0; y < o.s.h; ++y)
			for (int x = 0; x < o.s.w; ++x)
				*static_cast<uint8 *>(o.s.getBasePtr(x, y)) = (uint8)(y * 16 + x);
	};
	OwnedSurface o(5, 6, 1);
	fill(o);
	o.s.shiftContents(0, 0, 6);
	o.s.shiftContents(3, 2, 0);
	for (int y = 0; y < 6; ++y)
		for (int x = 0; x < 5; ++x)
			EXPECT_EQ(o.at(x, y), y * 16 + x);

	// Source and destination rows overlap. Row 4 must receive the old row 2, which fails if row 0
	// has already been copied over row 2.
	o.s.shiftContents(0, 2, 6);
	for (int x = 0; x < 5; ++x) {
		EXPECT_EQ(o.at(x, 0), x);
		EXPECT_EQ(o.at(x, 1), 16 + x);
		for (int y = 2; y < 6; ++y)
			EXPECT_EQ(o.at(x, y), (y - 2) * 16 + x);
	}

	fill(o);
	// Content moves 2 left and 1 up, so (0, 0) receives the old (2, 1), which is 18.
	o.s.shiftContents(-2, -1, 6);
	for (int y = 0; y < 5; ++y) {
		for (int x = 0; x < 3; ++x)
			EXPECT_EQ(o.at(x, y), (y + 1) * 16 + x + 2);
		EXPECT_EQ(o.at(3, y), (y + 1) * 16 + 3); // vacated columns keep the row's old bytes
	}

	fill(o);
	o.s.shiftContents(2, 0, 3);
	EXPECT_EQ(o.at(2, 0), 0);
	EXPECT_EQ(o.at(4, 2), 32 + 2);
	EXPECT_EQ(o.at(4, 3), 48 + 4); // row 3 is beyond the height

	// Offsets as large as the surface, or a height beyond it, stay inside.
	fill(o);
	o.s.shiftContents(7, 9, 100);
	o.s.shiftContents(-5, -6, 6);
	EXPECT_EQ(o.at(0, 0), 0);
}

TEST(SurfaceDeathTest, FatalErrors) {
	OwnedSurface o(4, 4, 1);
	// Overwriting the field reaches the size checks. EXPECT_DEATH runs its statement in a child
	// process, so the test continues after each fatal error.
	o.s.bytesPerPixel = 3;
	EXPECT_DEATH(o.s.hLine(0, 0, 3, 1), "Surface::hLine: bytesPerPixel must be 1 or 2");
	EXPECT_DEATH(o.s.vLine(0, 0, 3, 1), "Surface::vLine: bytesPerPixel must be 1 or 2");
	EXPECT_DEATH(o.s.fillRect(Common::Rect(0, 0, 2, 2), 1), "Surface::fillRect: bytesPerPixel must be 1 or 2");
	EXPECT_DEATH(o.s.drawLine(0, 0, 3, 3, 1), "Surface::drawLine: bytesPerPixel must be 1 or 2");
	// Early returns come before the size check.
	o.s.hLine(0, 10, 3, 1);
	o.s.vLine(10, 0, 3, 1);
	o.s.fillRect(Common::Rect(10, 0, 20, 4), 1);
	o.s.fillRect(Common::Rect(0, -8, 4, -2), 1);
	// The size is valid again, so the swapped sides are what ends the next call.
	o.s.bytesPerPixel = 1;
	Common::Rect bad;
	bad.left = 3;
	bad.right = 1;
	EXPECT_DEATH(o.s.fillRect(bad, 1), "isValidRect");
}

// The rectangle's own check reports a rectangle whose sides are swapped, in
// its own words and from its own source.
TEST(SurfaceDeathTest, AnInvalidFillRectangleIsReportedByTheRectanglesCheck) {
	OwnedSurface o(4, 4, 1);
	struct Case {
		const char *what;
		int16 top, left, bottom, right;
	};
	const Case cases[] = {{"right before left", 0, 3, 2, 1}, {"bottom above top", 3, 0, 1, 2}};
	for (const Case &c : cases) {
		Common::Rect bad;
		bad.top = c.top;
		bad.left = c.left;
		bad.bottom = c.bottom;
		bad.right = c.right;
		// The pattern also wants a common/rect path inside the parentheses, so a check located in
		// the surface's own source would not match.
		EXPECT_DEATH(o.s.fillRect(bad, 1), "Assertion failed isValidRect\\(\\) \\([^)]*common/rect") << c.what;
	}
	// A surface too wide for a rectangle's 16-bit sides fails the same check.
	OwnedSurface wide(40000, 1, 1);
	// The argument itself is valid; 40000 becomes -25536 in 16 bits, which puts the surface's
	// right side before its left side at 0.
	EXPECT_DEATH(wide.s.fillRect(Common::Rect(0, 0, 1, 1), 1), "Assertion failed isValidRect\\(\\) \\([^)]*common/rect");
}

} // namespace
