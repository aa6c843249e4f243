// The layer store and its drawing: blocks cut from parallax images, the
// parallax offset of each layer, the clip of a block to the view, the
// view's step between frames of one cycle and the location pixel.

#include <gtest/gtest.h>

#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

#include <string.h>

using namespace Sword2Fixture;
using Sword2::Screen;

namespace {

const int kWidth = 640;

class Sword2RenderTest : public ::testing::Test {
protected:
	Screen *start() {
		EXPECT_NE(nullptr, _rig.start());
		Screen *screen = _rig.engine->_screen;
		screen->CloseBackgroundLayer();
		screen->resetView();
		return screen;
	}

	// Stores the picture as layer 0 and draws it over a screen of colour 9.
	void storeAndDraw(Screen *screen, const Picture &picture) {
		_image = parallaxImage(picture);
		ASSERT_EQ(Sword2::DRAW_OK, screen->initialiseBackgroundLayer(_image.data(), (uint32)_image.size()));
		memset(screen->getScreen(), 9, kWidth * 480);
		screen->drawParallaxLayer(_image.data(), (uint32)_image.size(), 0);
	}

	byte at(Screen *screen, int x, int y) { return screen->getScreen()[y * kWidth + x]; }

	Rig _rig;
	Bytes _image;
};

} // End of anonymous namespace

TEST_F(Sword2RenderTest, BlocksReadWholeRowsOfTheDecodedImage) {
	Screen *screen = start();
	screen->setLocationSize(640, 400);
	// 65 columns: the second block column holds image column 64, then the
	// bytes that follow it in the decoded image: the next row's start.
	Picture p(65, 2, 0);
	p.fill(0, 0, 65, 1, 3).fill(0, 1, 65, 1, 5);
	p.at(64, 0) = 4;
	storeAndDraw(screen, p);
	EXPECT_EQ(3, at(screen, 0, 40));
	EXPECT_EQ(4, at(screen, 64, 40));
	EXPECT_EQ(5, at(screen, 65, 40));
	EXPECT_EQ(5, at(screen, 127, 40));
	EXPECT_EQ(5, at(screen, 64, 41));
	// The block has no hole inside the image, so it is copied whole, the
	// zeros past the image's end included.
	EXPECT_EQ(0, at(screen, 65, 41));
	EXPECT_EQ(0, at(screen, 0, 42));
	EXPECT_EQ(9, at(screen, 128, 40));
}

TEST_F(Sword2RenderTest, AnEmptyLayerStoresAndDrawsNothing) {
	Screen *screen = start();
	screen->setLocationSize(640, 400);
	storeAndDraw(screen, Picture(128, 128, 0));
	EXPECT_EQ(1, screen->layerCount());
	for (int y = 0; y < 480; y += 7)
		for (int x = 0; x < kWidth; x += 5)
			ASSERT_EQ(9, at(screen, x, y)) << x << "," << y;
}

TEST_F(Sword2RenderTest, LayersScrollInProportionToTheirSize) {
	struct Case {
		const char *name;
		int locationWidth, locationHeight, layerWidth, viewX;
		int firstColumnColour;  // the layer's colour at screen column 0
	} cases[] = {
		// Column c of the layer has colour c / 64 + 1.
		{ "as wide as the view: never scrolls", 640, 400, 960, 100, 1 },
		{ "half way between view and location", 1280, 400, 960, 640, 6 },
		{ "as wide as the location: scrolls with the view", 1280, 400, 1280, 640, 11 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Screen *screen = start();
		screen->setLocationSize((uint16)c.locationWidth, (uint16)c.locationHeight);
		// A late frame jumps straight to the view's target.
		sword2System().setMillis(1000);
		screen->beginGameCycle();
		sword2System().setMillis(2000);
		screen->setScrollGoal((int16)c.viewX, 0);
		screen->beginFrame();
		ASSERT_EQ(c.viewX, screen->viewX());
		Picture p(c.layerWidth, 64, 0);
		for (int x = 0; x < c.layerWidth; x++)
			p.fill(x, 0, 1, 64, (byte)(x / 64 + 1));
		storeAndDraw(screen, p);
		EXPECT_EQ(c.firstColumnColour, at(screen, 0, 40));
		EXPECT_EQ(9, at(screen, 0, 39)) << "the top band stays clear";
	}
}

TEST_F(Sword2RenderTest, ALayerOfMoreThan64BlockColumnsKeepsItsBlocks) {
	// 65 block columns still fit the layer's column count: the last one
	// is stored and drawn like any other.
	const int width = 65 * 64;
	Screen *screen = start();
	screen->setLocationSize((uint16)width, 400);
	sword2System().setMillis(1000);
	screen->beginGameCycle();
	sword2System().setMillis(2000);
	screen->setScrollGoal((int16)(width - 640), 0);
	screen->beginFrame();
	ASSERT_EQ(width - 640, screen->viewX());
	Picture p(width, 1, 0);
	p.at(width - 10, 0) = 7;
	storeAndDraw(screen, p);
	EXPECT_EQ(7, at(screen, 630, 40));
}

TEST_F(Sword2RenderTest, ALayerOfMoreBlockColumnsThanItsByteCountHoldsStaysEmpty) {
	struct Case {
		const char *name;
		int width;
		byte lastColumnColour;  // at the view's right edge, the view at the layer's end
	} cases[] = {
		{ "255 block columns are stored", 255 * 64, 7 },
		{ "256 block columns cannot be counted: the layer stays empty", 255 * 64 + 1, 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Screen *screen = start();
		screen->setLocationSize((uint16)c.width, 400);
		sword2System().setMillis(1000);
		screen->beginGameCycle();
		sword2System().setMillis(2000);
		screen->setScrollGoal((int16)(c.width - 640), 0);
		screen->beginFrame();
		ASSERT_EQ(c.width - 640, screen->viewX());
		// A column count wrapped to 0 would keep blocks that are never drawn
		// nor freed (the leak check reports them).
		Picture p(c.width, 1, 0);
		p.at(c.width - 1, 0) = 7;
		storeAndDraw(screen, p);
		EXPECT_EQ(1, screen->layerCount());
		EXPECT_EQ(c.lastColumnColour, at(screen, 639, 40));
	}
}

TEST_F(Sword2RenderTest, BlocksAreClippedToTheView) {
	Screen *screen = start();
	Sword2::LayerBlock block;
	memset(block.data, 7, sizeof(block.data));
	block.hasHoles = false;
	const Common::Rect view(0, 40, 640, 440);
	memset(screen->getScreen(), 9, kWidth * 480);
	// Touching the clip's left or top edge from outside draws nothing.
	screen->drawBlock(&block, Common::Rect(-64, 100, 0, 164), view);
	screen->drawBlock(&block, Common::Rect(100, -24, 164, 40), view);
	EXPECT_EQ(9, at(screen, 0, 100));
	EXPECT_EQ(9, at(screen, 100, 40));
	// One column and one row inside.
	screen->drawBlock(&block, Common::Rect(-63, 200, 1, 264), view);
	screen->drawBlock(&block, Common::Rect(300, -23, 364, 41), view);
	EXPECT_EQ(7, at(screen, 0, 200));
	EXPECT_EQ(9, at(screen, 1, 200));
	EXPECT_EQ(7, at(screen, 300, 40));
	EXPECT_EQ(9, at(screen, 300, 41));
	EXPECT_EQ(9, at(screen, 300, 39));
}

TEST_F(Sword2RenderTest, AViewOnePixelFromItsTargetJumpsThere) {
	struct Case {
		int target, viewAfter;
	} cases[] = { { 1, 1 }, { -1, -1 }, { 2, 0 }, { 0, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.target);
		Screen *screen = start();
		screen->setLocationSize(1280, 400);
		// Frames that take no time leave an average frame time of 0.
		sword2System().setMillis(5000);
		screen->beginGameCycle();
		screen->setScrollGoal(0, 0);
		for (int i = 0; i < 4; i++) {
			screen->beginFrame();
			screen->endFrame();
		}
		screen->beginGameCycle();
		screen->resetView();
		screen->setScrollGoal((int16)c.target, 0);
		screen->beginFrame();
		ASSERT_EQ(0, screen->viewX());
		// At the target the frame waits out the cycle and ends it; away
		// from it another frame of the cycle follows.
		EXPECT_EQ(c.target == 0, screen->endFrame());
		EXPECT_EQ(c.viewAfter, screen->viewX());
	}
}

TEST_F(Sword2RenderTest, LocationPixelsLandOnlyInTheView) {
	Screen *screen = start();
	memset(screen->getScreen(), 9, kWidth * 480);
	struct Case {
		int x, y;
		bool drawn;
	} cases[] = { { 0, 0, true }, { 639, 399, true }, { 640, 0, false }, { 0, 400, false }, { -1, 0, false }, { 0, -1, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
		screen->plotLocationPixel(c.x, c.y, 3);
		if (c.drawn) {
			EXPECT_EQ(3, at(screen, c.x, c.y + 40));
		}
	}
	int drawn = 0;
	for (int i = 0; i < kWidth * 480; i++)
		drawn += screen->getScreen()[i] == 3;
	EXPECT_EQ(2, drawn);
}
