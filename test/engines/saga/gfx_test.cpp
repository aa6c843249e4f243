/*
 * Tests drawing at two levels. The surface tests work on a bare 8-bit surface and need no engine,
 * while the SagaGfxTest cases start a release and read back the palette or cursor that reached the
 * test system. Fades and palette changes build on the state left by earlier calls in the same
 * test, so their order matters.
 */
#include "engines/saga/gfx.h"

#include "test/engines/saga/saga_fixture.h"

#include <vector>

using namespace SagaFixture;
using Saga::PalEntry;

namespace {

class SagaGfxTest : public SagaEngineTest {
protected:
	static std::vector<PalEntry> uniformPalette(byte value) {
		return std::vector<PalEntry>(Saga::kPaletteColors, PalEntry{ value, value, value });
	}
	// The system palette holds four bytes per colour with red first, so green sits at index * 4 +
	// 1.
	static int screenRed(int index) { return sagaSystem().palette()[index * 4]; }
};

// Owns a surface of one byte per pixel for the length of a test. The tests count on it starting
// out filled with 0.
struct ScratchSurface {
	Saga::Surface surface;
	ScratchSurface(int w, int h) { surface.create(w, h, 1); }
	~ScratchSurface() { surface.free(); }
	byte at(int x, int y) const { return *(const byte *)surface.getBasePtr(x, y); }
};

TEST(SagaSurfaceTest, BlitClipsToTheSurface) {
	ScratchSurface s(8, 4);
	const byte source[] = { 1, 2, 3, 4, 5, 6 };  // 3 x 2
	// The rectangle reaches one column and one row past the 8 x 4 surface, so only source pixels 1
	// and 2 land, at columns 6 and 7 of row 3.
	s.surface.blit(Common::Rect(6, 3, 9, 5), source);
	EXPECT_EQ(1, s.at(6, 3));
	EXPECT_EQ(2, s.at(7, 3));
	EXPECT_EQ(0, s.at(5, 3));
	// One column and one row are cut off, so the first visible pixel is source index 1 * 3 + 1,
	// which holds 5.
	s.surface.blit(Common::Rect(-1, -1, 2, 1), source);
	EXPECT_EQ(5, s.at(0, 0)) << "the part off the left and top is left out";
	EXPECT_EQ(6, s.at(1, 0));
}

TEST(SagaSurfaceTest, PolylinesNeedThreePointsAndClose) {
	ScratchSurface s(16, 16);
	const Common::Point two[] = { { 1, 1 }, { 10, 1 } };
	s.surface.drawPolyLine(two, 2, 7);
	for (int x = 0; x < 16; ++x)
		EXPECT_EQ(0, s.at(x, 1));
	const Common::Point triangle[] = { { 1, 1 }, { 10, 1 }, { 1, 10 } };
	s.surface.drawPolyLine(triangle, 3, 7);
	EXPECT_EQ(7, s.at(5, 1));
	// This pixel lies on the closing edge from (1, 10) back to (1, 1), which the point list
	// doesn't spell out.
	EXPECT_EQ(7, s.at(1, 5)) << "the last point joins the first";
	// The inside of the triangle stays unfilled.
	EXPECT_EQ(0, s.at(4, 4));
}

TEST(SagaSurfaceTest, TheDissolveVisitsEveryPixelButTheFirstTwo) {
	ScratchSurface s(320, 200);
	std::vector<byte> picture(320 * 200, 9);
	picture[5] = 0;
	s.surface.transitionDissolve(picture.data(), Common::Rect(320, 200), 0, 1.0);
	int written = 0;
	for (int i = 0; i < 320 * 200; ++i)
		written += ((const byte *)s.surface.pixels)[i] != 0;
	// Of 64000 pixels, two are not visited and one receives colour 0, which the count can't tell
	// from untouched: 63997 remain.
	EXPECT_EQ(320 * 200 - 2 - 1, written);
	EXPECT_EQ(0, s.at(0, 0));
	EXPECT_EQ(0, s.at(1, 0));

	// With flags 1 the picture's colour 0 leaves what lies under it.
	ScratchSurface masked(320, 200);
	memset(masked.surface.pixels, 4, 320 * 200);
	masked.surface.transitionDissolve(picture.data(), Common::Rect(320, 200), 1, 1.0);
	EXPECT_EQ(4, masked.at(5, 0));
	EXPECT_EQ(9, masked.at(6, 0));

	// Half way only some are written; a source rectangle limits the rest.
	ScratchSurface half(320, 200);
	half.surface.transitionDissolve(picture.data(), Common::Rect(10, 10, 20, 20), 0, 0.5);
	int halfWritten = 0;
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < 320; ++x)
			if (half.at(x, y)) {
				++halfWritten;
				EXPECT_TRUE(x >= 10 && x < 20 && y >= 10 && y < 20) << x << "," << y;
			}
	EXPECT_GT(halfWritten, 0);
	// The source rectangle covers 10 x 10 pixels, so fewer than 100 proves the dissolve is still
	// under way.
	EXPECT_LT(halfWritten, 100);
}

TEST(SagaSurfaceTest, PointsInPolygons) {
	const Common::Point square[] = { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } };
	// An L shape: a column 2 wide and a foot from y 8 to 10. Point (5, 5) is within its bounding
	// box but in the notch, so a plain box test would wrongly accept it.
	const Common::Point ell[] = { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 8 }, { 2, 8 }, { 2, 0 } };
	struct Case {
		const Common::Point *polygon;
		unsigned count;
		Common::Point point;
		bool inside;
	} cases[] = {
		{ square, 4, { 5, 5 }, true }, { square, 4, { 15, 5 }, false }, { square, 4, { 5, -1 }, false },
		{ ell, 6, { 1, 5 }, true }, { ell, 6, { 5, 5 }, false }, { ell, 6, { 5, 9 }, true },
		{ square, 0, { 5, 5 }, false },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.inside, Saga::hitTestPoly(c.polygon, c.count, c.point)) << c.point.x << "," << c.point.y;
}

TEST(SagaSurfaceTest, ThePaletteTestCardHasACellPerColour) {
	ScratchSurface s(320, 200);
	s.surface.drawPalette();
	EXPECT_EQ(0, s.at(3, 3));
	EXPECT_EQ(0, s.at(4, 4));
	EXPECT_EQ(1, s.at(12, 4));
	// Cells are 8 pixels apart from (4, 4), 16 to a row, so (12, 12) is column 1 of row 1: 1 * 16
	// + 1 = 17.
	EXPECT_EQ(17, s.at(12, 12));
	// The last pixel of the last cell, at (131, 131). The next check reads column 132, just
	// outside the grid.
	EXPECT_EQ(255, s.at(4 + 15 * 8 + 7, 4 + 15 * 8 + 7));
	EXPECT_EQ(0, s.at(4 + 16 * 8, 4));
}

TEST_F(SagaGfxTest, PalettesAndFades) {
	Saga::SagaEngine *engine = startRow(0);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Gfx &gfx = *engine->_gfx;
	const std::vector<PalEntry> grey = uniformPalette(200);
	gfx.setPalette(grey.data());
	EXPECT_EQ(200, screenRed(255));

	// The fade follows the square of the fraction: at 0.5 a value of 200 loses a quarter going to
	// black (150) and has gained a quarter coming back (50). Fractions above 1 act as 1.
	struct Case {
		double percent;
		int toBlack;
		int fromBlack;
	} cases[] = { { 0.0, 200, 0 }, { 0.5, 150, 50 }, { 1.0, 0, 200 }, { 1.5, 0, 200 } };
	for (const Case &c : cases) {
		gfx.palToBlack(grey.data(), c.percent);
		EXPECT_EQ(c.toBlack, screenRed(7)) << c.percent;
		gfx.blackToPal(grey.data(), c.percent);
		EXPECT_EQ(c.fromBlack, screenRed(7)) << c.percent;
	}

	// One changed colour must show up in the current palette, the system palette and the global
	// palette alike.
	gfx.setPaletteColor(3, 10, 20, 30);
	Saga::PalEntry current[256];
	gfx.getCurrentPal(current);
	EXPECT_EQ(10, current[3].red);
	EXPECT_EQ(30, current[3].blue);
	EXPECT_EQ(20, sagaSystem().palette()[3 * 4 + 1]);
	EXPECT_EQ(10, gfx.getGlobalPalette()[3].red);
}

TEST_F(SagaGfxTest, TheSecondGameKeepsItsInterfaceColours) {
	Saga::SagaEngine *engine = startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::Gfx &gfx = *engine->_gfx;
	EXPECT_EQ(640, sagaSystem().getWidth());
	// Passing true replaces the top eight colours as well, which puts 90 there for the checks
	// below.
	gfx.setPalette(uniformPalette(90).data(), true);
	gfx.setPalette(uniformPalette(40).data());
	EXPECT_EQ(40, screenRed(247));
	EXPECT_EQ(90, screenRed(248)) << "colours 248 to 255 keep their values";
	// Fades take those colours from the palette the game set.
	gfx.palToBlack(uniformPalette(100).data(), 0.5);
	EXPECT_EQ(75, screenRed(0));
	// Colour 250 fades from the kept 90, not from the 100 passed in: 90 * 0.75 is 67.5, cut to 67.
	EXPECT_EQ(67, screenRed(250));
}

TEST_F(SagaGfxTest, CursorsOfBothGames) {
	Saga::SagaEngine *engine = startRow(0);
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const TestSystem::CursorState &first = sagaSystem().cursor();
	// The pixel indexes below are worked out for a width of 7, so any other width ends the test
	// here.
	ASSERT_EQ(7u, first.w);
	EXPECT_EQ(3, first.hotspotX);
	EXPECT_EQ(0, first.keycolor);
	EXPECT_EQ(2, first.image[3 * 7 + 3]);
	EXPECT_EQ(4, first.image[3 * 7 + 0]);
	EXPECT_EQ(4, first.image[6 * 7 + 3]);
	// The corner holds 0, the key colour, so it is transparent.
	EXPECT_EQ(0, first.image[0]);
	EXPECT_TRUE(first.visible);
	_driver.endEngine();

	engine = startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const TestSystem::CursorState &cross = sagaSystem().cursor();
	ASSERT_EQ(31u, cross.w);
	EXPECT_EQ(15, cross.hotspotY);
	// Start of the middle row. Two pixels out from the centre column 15 the arms are drawn, while
	// the pixels next to the centre are left at 0.
	const int row = 15 * 31;
	EXPECT_EQ(1, cross.image[row + 13]);
	EXPECT_EQ(0, cross.image[row + 14]);
	EXPECT_EQ(0, cross.image[row + 16]);
	EXPECT_EQ(1, cross.image[row + 17]);
	// The index comes to row 13, column 15: the upper arm, two pixels above the centre.
	EXPECT_EQ(1, cross.image[14 * 31 + 15 - 31]);
	EXPECT_EQ(0, cross.image[14 * 31 + 15]);
	engine->_gfx->setCursor(Saga::kCursorBusy);
	EXPECT_EQ(2u, sagaSystem().cursor().w) << "the busy cursor is the game's picture";
	EXPECT_EQ(1, sagaSystem().cursor().image[0]);
}

} // End of anonymous namespace
