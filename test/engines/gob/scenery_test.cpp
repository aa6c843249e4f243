// The scenery: static pictures drawn layer by layer in their drawing order,
// redraws inside a rectangle, animation frames placed, clipped and
// measured, slots found and sprites shared, and damaged resources; and the
// animation player's objects drawn over it, and mults played by their keys.

#include <gtest/gtest.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "common/events.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/mult_writer.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

// Resource ids of the test scene.
enum {
	kSpriteA = 0,    // 4x2, pixels 0 to 7
	kSpriteB = 1,    // 2x2 of colour 9
	kPiecesA = 2,    // whole sprite; columns 1-2 of row 0
	kPiecesB = 3,    // whole sprite
	kStatic = 4,
	kBackground = 5, // 8x4 of colour 7
	kAnim = 6,
	kAnimOther = 7,
	kAnimThird = 8,
	kSpare = 9       // what a case puts there
};

const std::vector<PictureDecl> kTwoPictures = { { kPiecesA, 4, 2, kSpriteA }, { kPiecesB, 2, 2, kSpriteB } };

struct Rect {
	int16 left, top, right, bottom;
	bool operator==(const Rect &o) const {
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
};

std::ostream &operator<<(std::ostream &os, const Rect &r) {
	return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

AnimLayerDecl twoFrameLayer() {
	AnimLayerDecl layer;
	layer.tag = 77;
	layer.posX = 50;
	layer.posY = 60;
	layer.deltaX = -3;
	layer.deltaY = 4;
	layer.frames = { { { 1, 0, 0, 0 }, { 2, 0, 10, 0 } }, { { 1, 1, -133, 261 } } };
	return layer;
}

class GobSceneryTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.startDrawing();
		_rig.giveVariables();
		scenery()._captureCounterPtr = &_captures;
		scenery().clearTables();
	}
	void runScene(const Bytes &script) {
		loadScene(script);
		Gob::Inter &inter = *_rig.engine->_inter;
		inter.initControlVars(1);
		inter.callSub(Gob::Inter::kBlockSubroutine);
	}
	void TearDown() override {
		Gob::Global &g = *_rig.engine->_global;
		g._variables = g._variableSizes = nullptr;
		g._variablesSize = 0;
	}

	Gob::Draw &draw() { return *_rig.engine->_draw; }
	Gob::Scenery &scenery() { return *_rig.engine->_scenery; }
	Gob::SurfaceDesc *back() { return draw()._backSurface; }
	byte at(int x, int y) { return back()->_vidMem[y * back()->_width + x]; }
	void clearBack(byte color = 0) { _rig.engine->_video->fillRect(back(), 0, 0, 319, 199, color); }

	static std::vector<TotResource> sceneResources() {
		Bytes a(8);
		for (size_t i = 0; i < a.size(); i++)
			a[i] = (byte)i;
		const Bytes anim = animResource({ twoFrameLayer() });
		return {
			{ rawSprite(a), 4, 2 },
			{ rawSprite(Bytes(4, 9)), 2, 2 },
			{ pieceTable({ { 0, 3, 0, 1 }, { 1, 2, 0, 0 } }) },
			{ pieceTable({ { 0, 1, 0, 1 } }) },
			{ staticResource({ { { 1, 0, 2, 2, 1, 0 },      // drawn last, over the next
			                     { 2, 0, 0, 3, 1, 0 },
			                     { 2, 0, 45, 10, 10, 0 },   // beyond the last drawing order
			                     { 1, 0, 0, 20, 0, 1 } },   // colour 0 shows through
			                   { { 2, 0, 0, 0, 0, 0 } } }) },
			{ rawSprite(Bytes(32, 7)), 8, 4 },
			{ anim },
			{ anim },
			{ anim },
			{ {} },
		};
	}

	// Runs the scene's TOT with script as its code, the script position at
	// its start; returns what f left unread of the script.
	void loadScene(const Bytes &script, std::vector<TotResource> resources = sceneResources()) {
		TotFile tot;
		tot.resources = resources;
		tot.script = script;
		_rig.game->writeFile("scene.tot", writeTot(tot));
		Gob::Game &game = *_rig.engine->_game;
		strcpy(game._totName, "scene.tot");
		ASSERT_GT(game.readTotFile("scene.tot"), 0);
		game.loadTotTables();
		_scriptEnd = game._totData + totScriptOffset() + script.size();
		_rig.engine->_global->_scriptPtr = game._totData + totScriptOffset();
	}
	bool scriptAtEnd() const { return _rig.engine->_global->_scriptPtr == _scriptEnd; }

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	Rect redraw() {
		const Gob::Scenery &s = scenery();
		return { s._redrawLeft, s._redrawTop, s._redrawRight, s._redrawBottom };
	}
	Rect firstPiece() {
		const Gob::Scenery &s = scenery();
		return { s._firstPieceLeft, s._firstPieceTop, s._firstPieceRight, s._firstPieceBottom };
	}

	GobFixture::Rig _rig;
	int16 _captures = 0;
	const byte *_scriptEnd = nullptr;
};

TEST_F(GobSceneryTest, StaticLayersDrawTheirPlanesInDrawingOrderOverTheirBackground) {
	loadScene(staticDescription(2, { kBackground }, kTwoPictures, kStatic));
	draw()._destSprite = 21;
	draw()._rectLeft = draw()._destX = draw()._destY = 33;
	draw()._transparent = 1;
	ASSERT_EQ(102, scenery().loadStatic(0));
	EXPECT_TRUE(scriptAtEnd());
	// Each picture's sprite is loaded into its slot through the drawing
	// parameters, which keep what the last load left in them.
	EXPECT_EQ(18, draw()._destSprite);
	EXPECT_EQ(kSpriteB, draw()._rectLeft);
	EXPECT_EQ(0, draw()._destX);
	EXPECT_EQ(0, draw()._destY);
	EXPECT_EQ(0, draw()._transparent);
	EXPECT_EQ(2, draw()._rectRight);
	EXPECT_EQ(2, draw()._rectBottom);
	EXPECT_EQ(2, scenery().getStaticLayersCount(2));
	EXPECT_EQ(kBackground, scenery().getStaticLayer(2, 0)->backResId);
	EXPECT_EQ(-1, scenery().getStaticLayer(2, 1)->backResId);

	clearBack(5);
	scenery().renderStatic(2, 0);
	struct Case {
		int x, y;
		byte color;
	} cases[] = {
		{ 0, 0, 7 },   { 7, 3, 7 },  { 8, 0, 5 },  // the background, and beyond it
		{ 2, 1, 0 },   { 3, 1, 1 },  { 5, 2, 7 },  // drawing order 2 covers order 0
		{ 4, 2, 6 },                               // order 0's piece still shows below it
		{ 10, 10, 5 },                             // order 45 never appears
		{ 20, 0, 5 },  { 21, 0, 1 }, { 23, 1, 7 }, // transparent colour 0
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.color, at(c.x, c.y)) << c.x << "," << c.y;

	clearBack(5);
	scenery().renderStatic(2, 1);
	EXPECT_EQ(9, at(0, 0));
	EXPECT_EQ(9, at(1, 1));
	EXPECT_EQ(5, at(2, 0));

	clearBack(5);
	scenery().renderStatic(2, 2);  // no such layer
	scenery().renderStatic(4, 0);  // no such static
	EXPECT_EQ(5, at(0, 0));
}

TEST_F(GobSceneryTest, RedrawsStayInsideTheRectangleAndFollowTheShownStatics) {
	loadScene(join({ staticDescription(0, {}, kTwoPictures, kStatic),
	                 staticDescription(3, {}, kTwoPictures, kStatic) }));
	ASSERT_EQ(100, scenery().loadStatic(0));
	ASSERT_EQ(103, scenery().loadStatic(0));
	Gob::Scenery &s = scenery();

	clearBack(5);
	s._redrawLeft = 3;
	s._redrawTop = 1;
	s._redrawRight = 4;
	s._redrawBottom = 1;
	s.updateStatic(0, 0, 0);
	EXPECT_EQ(5, at(2, 1));
	EXPECT_EQ(1, at(3, 1));
	EXPECT_EQ(2, at(4, 1));
	EXPECT_EQ(5, at(5, 1));
	EXPECT_EQ(5, at(3, 2));

	clearBack(5);
	s._redrawLeft = 0;
	s._redrawTop = 0;
	s._redrawRight = 319;
	s._redrawBottom = 199;
	s.updateStatic(40, 0, 0);
	s.updateStatic(3, 0, 0);  // only order 45, which is never drawn
	EXPECT_EQ(5, at(2, 1));
	EXPECT_EQ(5, at(10, 10));

	// Layer 0 of static 0, then layer 1 of static 3.
	s._shownStatic = 0x0400;
	s._shownStaticLayer = 0x0100;
	s.updateStatic(0);
	EXPECT_EQ(9, at(0, 0));
	EXPECT_EQ(0, at(2, 1));
	EXPECT_EQ(1, at(21, 0));

	clearBack(5);
	s._shownStatic = -1;
	s.updateStatic(0);
	EXPECT_EQ(5, at(0, 0));
}

// A redraw runs from the order it is given, below 0 as well: an object of a
// negative order has the planes from the next order on drawn back over it,
// while the full drawing of a layer only knows orders 0 to 39.
TEST_F(GobSceneryTest, ARedrawFromANegativeOrderTakesThePlanesFromThatOrderOn) {
	std::vector<TotResource> resources = sceneResources();
	resources[kSpare] = { staticResource({ { { 2, 0, -1, 30, 30, 0 },     // order -1
	                                         { 2, 0, -3, 40, 30, 0 },     // below the redraw's first order
	                                         { 2, 0, 0, 50, 30, 0 } } }) };
	loadScene(staticDescription(1, {}, kTwoPictures, kSpare), resources);
	Gob::Scenery &s = scenery();
	ASSERT_EQ(101, s.loadStatic(0));

	clearBack(5);
	s.renderStatic(1, 0);
	EXPECT_EQ(5, at(30, 30));
	EXPECT_EQ(5, at(40, 30));
	EXPECT_EQ(9, at(50, 30));

	struct Case {
		const char *what;
		int16 orderFrom;
		byte minusOne, minusThree, zero;
	} cases[] = {
		{ "from order -1", -1, 9, 5, 9 },
		{ "from order -3", -3, 9, 9, 9 },
		{ "from order 0", 0, 5, 5, 9 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		clearBack(5);
		s._redrawLeft = 0;
		s._redrawTop = 0;
		s._redrawRight = 319;
		s._redrawBottom = 199;
		s.updateStatic(c.orderFrom, 1, 0);
		EXPECT_EQ(c.minusOne, at(30, 30));
		EXPECT_EQ(c.minusThree, at(40, 30));
		EXPECT_EQ(c.zero, at(50, 30));
	}

	// Through the shown statics, as the animation player asks after an
	// object of order -2.
	clearBack(5);
	s._shownStatic = 1;
	s._shownStaticLayer = 0;
	s.updateStatic(-1);
	EXPECT_EQ(9, at(30, 30));
	EXPECT_EQ(5, at(40, 30));
}

TEST_F(GobSceneryTest, SearchingFindsALoadedAnimationOrTheLowestFreeSlotAndPicturesShareSprites) {
	const std::vector<PictureDecl> shared = { { kPiecesA, 4, 2, kSpriteA } };
	loadScene(join({ animDescription(0, shared, kAnimOther), animDescription(2, shared, kAnimOther),
	                 animDescription(3, shared, kAnim), animDescription(5, shared, kAnim),
	                 animDescription(5, shared, kAnimThird), val(2) }));
	Gob::Scenery &s = scenery();
	EXPECT_EQ(100, s.loadAnim(0));
	EXPECT_EQ(102, s.loadAnim(0));
	EXPECT_EQ(103, s.loadAnim(0));
	EXPECT_EQ(3, s.loadAnim(1));    // found, its pictures passed over
	EXPECT_EQ(101, s.loadAnim(1));  // new, into the lowest free slot below 5
	EXPECT_EQ(0, s._animPicCount[5]);

	// Every picture uses one sprite: one Draw slot, 19.
	EXPECT_NE(nullptr, draw().sprite(19));
	EXPECT_EQ(nullptr, draw().sprite(18));
	s.freeAnim(-1);  // slot 2, read from the script
	EXPECT_TRUE(scriptAtEnd());
	s.freeAnim(0);
	s.freeAnim(3);
	EXPECT_NE(nullptr, draw().sprite(19));
	s.freeAnim(1);
	EXPECT_EQ(nullptr, draw().sprite(19));
	EXPECT_EQ(-1, s._spriteResId[19]);
}

// Loading into a taken slot, or into one that a reset marked free without
// freeing it, takes the slot over: the pictures it held keep their uses of
// the sprites, and the records they leave behind are not lost memory.
TEST_F(GobSceneryTest, ALoadOverATakenSlotKeepsTheSpriteUsesOfWhatItHeld) {
	const std::vector<PictureDecl> shared = { { kPiecesA, 4, 2, kSpriteA } };
	loadScene(join({ animDescription(0, shared, kAnim), animDescription(0, shared, kAnimOther),
	                 staticDescription(1, { kBackground }, shared, kStatic),
	                 staticDescription(1, { -1 }, shared, kStatic), animDescription(0, shared, kAnim),
	                 staticDescription(1, { -1 }, shared, kStatic) }));
	Gob::Scenery &s = scenery();
	EXPECT_EQ(100, s.loadAnim(0));
	EXPECT_EQ(100, s.loadAnim(0));
	EXPECT_EQ(kAnimOther, s._animResId[0]);
	EXPECT_EQ(101, s.loadStatic(0));
	EXPECT_EQ(101, s.loadStatic(0));
	EXPECT_EQ(-1, s.getStaticLayer(1, 0)->backResId);
	EXPECT_EQ(4, s._spriteUseCount[19]);
	s.freeAnim(0);
	s.freeStatic(1);
	EXPECT_EQ(2, s._spriteUseCount[19]);
	EXPECT_NE(nullptr, draw().sprite(19));

	// A reset forgets the slots and the sprites without freeing them.
	s.clearTables();
	EXPECT_EQ(100, s.loadAnim(0));
	EXPECT_EQ(101, s.loadStatic(0));
	// Draw still holds the old sprite in slot 19: the new one goes below.
	EXPECT_EQ(0, s._spriteUseCount[19]);
	EXPECT_EQ(2, s._spriteUseCount[18]);
	EXPECT_TRUE(scriptAtEnd());
}

// A frame that has nothing to draw measures an empty rectangle: capturing
// first pushes nothing.
TEST_F(GobSceneryTest, AFrameWithNothingToDrawCapturesNothing) {
	AnimLayerDecl layer;
	layer.frames = { { { 1, 9, 0, 0 } } };  // a piece beyond the picture's table
	std::vector<TotResource> resources = sceneResources();
	resources[kSpare] = { animResource({ layer }) };
	loadScene(animDescription(0, kTwoPictures, kSpare), resources);
	Gob::Scenery &s = scenery();
	ASSERT_EQ(100, s.loadAnim(0));
	clearBack(5);
	s.updateAnimLayer(0, 0, 0, Gob::Scenery::kCaptureBackground, 10, 10, 1);
	EXPECT_EQ(0, _captures);
	EXPECT_EQ(0, _rig.engine->_game->_captureDepth);
	EXPECT_EQ(Gob::Scenery::kEmptyRect, s._redrawLeft);
	EXPECT_EQ(5, at(10, 10));
}

// The play loop hands the scenery its count of pushed captures through
// _captureCounterPtr: a captured frame adds one to whatever it points at.
TEST_F(GobSceneryTest, ACapturedFrameCountsThroughTheCaptureCounterPointer) {
	loadScene(animDescription(4, kTwoPictures, kAnim));
	Gob::Scenery &s = scenery();
	ASSERT_EQ(104, s.loadAnim(0));
	int16 count = 3;
	s._captureCounterPtr = &count;
	s.updateAnimLayer(0, 0, 4, Gob::Scenery::kCaptureBackground, 10, 10, 1);
	EXPECT_EQ(4, count);
	EXPECT_EQ(1, _rig.engine->_game->_captureDepth);
	_rig.engine->_game->capturePop(0);
	s._captureCounterPtr = &_captures;
}

TEST_F(GobSceneryTest, AnimationFramesArePlacedClippedAndMeasured) {
	loadScene(animDescription(4, kTwoPictures, kAnim));
	Gob::Scenery &s = scenery();
	ASSERT_EQ(104, s.loadAnim(0));
	Gob::Mult &mult = *_rig.engine->_mult;

	struct Case {
		const char *what;
		int16 frame, x, y, flags;
		Rect redraw, first;
	} cases[] = {
		{ "layer's own x", 0, 1000, 20, 0, { 50, 20, 61, 21 }, { 50, 20, 53, 21 } },
		{ "layer's own y", 0, 7, 1000, 0, { 7, 60, 18, 61 }, { 7, 60, 10, 61 } },
		{ "offsets -133 and +261", 1, 200, 0, 0, { 67, 261, 68, 261 }, { 67, 261, 68, 261 } },
		{ "a frame below 0 is the first", -4, 0, 0, 0, { 0, 0, 11, 1 }, { 0, 0, 3, 1 } },
		{ "clipped to the area", 0, -2, 198, 2, { 0, 198, 9, 199 }, { 0, 198, 1, 199 } },
	};
	for (const Case &c : cases) {
		mult._animLeft = mult._animTop = 0;
		mult._animWidth = 320;
		mult._animHeight = 200;
		s.updateAnimLayer(0, c.frame, 4, c.flags, c.x, c.y, 0);
		EXPECT_EQ(c.redraw, redraw()) << c.what;
		EXPECT_EQ(c.first, firstPiece()) << c.what;
	}

	clearBack(5);
	s.updateAnimLayer(0, 0, 4, 0, 1000, 20, 1);
	EXPECT_EQ(1, at(51, 20));
	EXPECT_EQ(7, at(53, 21));
	EXPECT_EQ(9, at(61, 21));
	EXPECT_EQ(5, at(62, 21));

	// The capture covers the whole frame, measured unclipped, even where
	// the area clips what is drawn.
	mult._animWidth = mult._animHeight = 10;
	clearBack(5);
	s.updateAnimLayer(0, 0, 4, 3, 100, 100, 1);
	EXPECT_EQ(1, _captures);
	EXPECT_EQ(1, _rig.engine->_game->_captureDepth);
	EXPECT_EQ(Gob::Scenery::kEmptyRect, scenery()._redrawLeft);  // nothing drawn
	EXPECT_EQ(5, at(100, 100));
	s.updateAnimLayer(0, 0, 4, 3, 8, 0, 1);
	EXPECT_EQ(2, _captures);
	EXPECT_EQ(0, at(8, 0));
	EXPECT_EQ(5, at(12, 0));  // clipped at the area's edge
	_rig.engine->_game->capturePop(0);
	_rig.engine->_game->capturePop(0);
	_captures = 0;

	// With flag 4 the redraw rectangle is the clip and stays as it was.
	clearBack(5);
	s._redrawLeft = 52;
	s._redrawTop = 20;
	s._redrawRight = 60;
	s._redrawBottom = 20;
	mult._animWidth = 320;
	mult._animHeight = 200;
	s.updateAnimLayer(0, 0, 4, 4, 1000, 20, 1);
	EXPECT_EQ(Rect({ 52, 20, 60, 20 }), redraw());
	EXPECT_EQ(5, at(51, 20));
	EXPECT_EQ(3, at(53, 20));
	EXPECT_EQ(9, at(60, 20));
	EXPECT_EQ(5, at(61, 20));
	EXPECT_EQ(5, at(53, 21));

	s.writeAnimLayerInfo(4, 0, 4 * 10, 4 * 11, 4 * 12, 4 * 13);
	const Gob::Global &g = *_rig.engine->_global;
	const uint32 *vars = (const uint32 *)g._variables;
	EXPECT_EQ((uint32)-3, vars[10]);
	EXPECT_EQ(4u, vars[11]);
	EXPECT_EQ(77u, vars[12]);
	EXPECT_EQ(2u, vars[13]);
}

TEST_F(GobSceneryTest, DamagedResourcesAndDescriptionsWarnAndLoadWhatIsThere) {
	AnimLayerDecl short_ = twoFrameLayer();
	short_.framesCount = 5;
	Bytes overlong = staticResource({ { { 1, 0, 0, 0, 0, 0 } } });
	overlong[4] = 200;  // planes
	Bytes outside = staticResource({ {} });
	outside[2] = 0x40;  // the layer's offset
	Bytes badPieces = staticResource({ { { 5, 0, 0, 0, 0, 0 }, { 1, 9, 0, 0, 0, 0 }, { 0, 0, 0, 0, 0, 0 } } });
	const std::vector<PictureDecl> nine(9, { kPiecesA, 4, 2, kSpriteA });

	struct Case {
		const char *what;
		Bytes resource;
		bool anim;
		Bytes description;
		const char *warning;
		int16 result;
	} cases[] = {
		{ "layer count", w16(50), false, staticDescription(0, {}, kTwoPictures, kSpare),
		  "static resource 9 is too short for its 50 layers", 100 },
		{ "layer outside", outside, false, staticDescription(0, {}, kTwoPictures, kSpare),
		  "layer 0 of static resource 9 lies outside it", 100 },
		{ "plane count", overlong, false, staticDescription(0, {}, kTwoPictures, kSpare),
		  "layer 0 of static resource 9 has 200 planes, room for 1", 100 },
		{ "frame count", animResource({ short_ }), true, animDescription(0, kTwoPictures, kSpare),
		  "layer 0 of animation resource 9 ends inside frame 2 of 5", 100 },
		{ "no resource", {}, true, animDescription(1, kTwoPictures, 40),
		  "no resource 40", 101 },
		{ "slot", staticResource({ {} }), false, staticDescription(12, {}, kTwoPictures, kSpare),
		  "static slot 12 does not exist", -1 },
		{ "pictures", staticResource({ {} }), false, staticDescription(0, {}, nine, kSpare),
		  "static 9 has 9 pictures, only 7 are loaded", 100 },
		{ "piece index", badPieces, false, staticDescription(0, { kBackground }, kTwoPictures, kSpare), "", 100 },
	};
	for (const Case &c : cases) {
		std::vector<TotResource> resources = sceneResources();
		resources[kSpare].data = c.resource;
		loadScene(c.description, resources);
		int16 result = 0;
		const std::string w = warningsOf([&] { result = c.anim ? scenery().loadAnim(0) : scenery().loadStatic(0); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << c.what << ": " << w;
		EXPECT_EQ(c.result, result) << c.what;
		EXPECT_TRUE(scriptAtEnd()) << c.what;
		if (result >= 100) {
			// Whatever loaded draws without reading past its data.
			clearBack(5);
			scenery().renderStatic(result - 100, 0);
			scenery().updateAnimLayer(0, 3, result - 100, 1, 1000, 1000, 1);
			for (int i = 0; i < _captures; i++)
				_rig.engine->_game->capturePop(0);
			_captures = 0;
			if (c.anim)
				scenery().freeAnim(result - 100);
			else
				scenery().freeStatic(result - 100);
		}
	}
}

TEST_F(GobSceneryTest, LayerAndSlotIndicesOutsideTheTablesAreFatal) {
	loadScene(animDescription(0, kTwoPictures, kAnim));
	ASSERT_EQ(100, scenery().loadAnim(0));
	EXPECT_DEATH(scenery().getAnimLayer(0, 1), "Assertion failed layer < _animations\\[index\\].layersCount \\(");
	EXPECT_DEATH(scenery().getStaticLayersCount(10), "Assertion failed index < 10 \\(");
	EXPECT_DEATH(scenery().getAnimLayersCount(-1), "Assertion failed index < 10 \\(");
	EXPECT_DEATH(scenery().writeAnimLayerInfo(0, 2, 0, 4, 8, 12), "Assertion failed layer < _animations");
}

// The sprite table has 50 slots: releasing a number beyond it names the
// failed condition and leaves every slot as it was.
TEST_F(GobSceneryTest, ReleasingASpriteSlotBeyondTheTableWarnsWithTheFailedCondition) {
	Gob::Draw &draw = *_rig.engine->_draw;
	draw.createSpriteSurface(49, 8, 2, 0);
	Gob::SurfaceDesc *last = draw.sprite(49);
	ASSERT_NE(nullptr, last);
	for (int16 slot : { 50, 200 }) {
		const std::string w = warningsOf([&] { draw.freeSprite(slot); });
		EXPECT_NE(std::string::npos, w.find("Assertion failed index < SPRITES_COUNT (")) << slot << ": " << w;
	}
	EXPECT_EQ(last, draw.sprite(49));
}

TEST_F(GobSceneryTest, DrawOpcodesLoadDrawAndFreeScenery) {
	clearBack(5);
	runScene(block({
	    drawOp(26, { staticDescription(1, { kBackground }, kTwoPictures, kStatic) }),
	    drawOp(28, { val(1), val(0) }),
	    drawOp(16, { animDescription(2, kTwoPictures, kAnim) }),
	    drawOp(18, { val(1000), val(30), val(2), val(0), val(0), w16(0) }),
	    drawOp(24, { val(2), val(0), var(10), var(11), var(12), var(13) }),
	    drawOp(29, { val(0x0302), val(0x0100) }),
	    drawOp(17, { val(2) }),
	    drawOp(27, { val(1) }),
	}));
	Gob::Inter &inter = *_rig.engine->_inter;

	EXPECT_EQ(7, at(0, 0));   // the static's background
	EXPECT_EQ(1, at(3, 1));   // and its planes
	EXPECT_EQ(1, at(51, 30)); // the animation's first frame at its own x
	EXPECT_EQ(9, at(61, 31));
	EXPECT_EQ((uint32)-3, inter.variable(10));
	EXPECT_EQ(4u, inter.variable(11));
	EXPECT_EQ(77u, inter.variable(12));
	EXPECT_EQ(2u, inter.variable(13));
	EXPECT_EQ(0x0302, scenery()._shownStatic);
	EXPECT_EQ(0x0100, scenery()._shownStaticLayer);
	EXPECT_EQ(-1, scenery()._staticPicCount[1]);
	EXPECT_EQ(0, scenery()._animPicCount[2]);
	EXPECT_EQ(nullptr, draw().sprite(19));
	EXPECT_EQ(nullptr, draw().sprite(18));
}

TEST_F(GobSceneryTest, MultObjectOpcodesLiveInTheScriptsVariables) {
	Gob::Global &g = *_rig.engine->_global;
	g._varRecordSize = 10;
	clearBack(5);
	runScene(block({
	    drawOp(16, { animDescription(0, kTwoPictures, kAnim) }),
	    drawOp(20, { w16(0), w16(0), w16(320), w16(200), w16(2), var(20), var(22), var(50) }),
	    drawOp(23, { val(1), val(100), val(50), val(0), val(0), val(0), val(0), val(3), val(0), val(0), val(0),
	                 val(0), val(0), val(0) }),
	    drawOp(22, {}),
	    drawOp(25, { val(1), var(80), var(81), var(82), var(83) }),
	}));
	Gob::Inter &inter = *_rig.engine->_inter;
	EXPECT_EQ(100u, inter.variable(21));
	EXPECT_EQ(50u, inter.variable(23));
	EXPECT_EQ(3, (int8)_rig.variables[200 + 40 + 4]);  // object 1's order
	EXPECT_EQ(1, _rig.variables[200 + 40 + 2]);        // advanced to frame 1
	EXPECT_EQ(1, _rig.variables[200 + 6]);             // object 0 stays still
	EXPECT_EQ(1, at(101, 50));
	EXPECT_EQ(9, at(110, 51));
	// Frame 1 lies at (-33, 311): the left edge is kept at 0.
	EXPECT_EQ(0u, inter.variable(80));
	EXPECT_EQ(311u, inter.variable(81));
	EXPECT_EQ((uint32)-32, inter.variable(82));
	EXPECT_EQ(311u, inter.variable(83));
	ASSERT_NE(nullptr, draw().sprite(Gob::Draw::kAnimSurface));
	EXPECT_EQ(5, draw().sprite(Gob::Draw::kAnimSurface)->_vidMem[0]);  // the background at its start

	// The same count keeps the objects; freeing drops them and sprite 22.
	const Gob::Mult::MultObject *objects = _rig.engine->_mult->_multObjects;
	runScene(block({ drawOp(20, { w16(0), w16(0), w16(320), w16(200), w16(2), var(20), var(22), var(50) }) }));
	EXPECT_EQ(objects, _rig.engine->_mult->_multObjects);
	runScene(block({ drawOp(21, {}) }));
	EXPECT_EQ(nullptr, _rig.engine->_mult->_multObjects);
	EXPECT_EQ(nullptr, draw().sprite(Gob::Draw::kAnimSurface));

	struct Case {
		Bytes script;
		const char *warning;
	} cases[] = {
		{ drawOp(20, { w16(0), w16(0), w16(320), w16(200), w16(200), var(20), var(22), var(50) }),
		  "o1_initMult: 200 objects do not fit the variables" },
		{ drawOp(23, { val(4), val(1), val(2), val(0), val(0), val(0), val(0), val(0), val(0), val(0), val(0),
		               val(0), val(0), val(0) }),
		  "No mult object 4 (0 objects)" },
	};
	for (const Case &c : cases) {
		const std::string w = warningsOf([&] { runScene(block({ c.script, drawOp(25, { val(0), var(80), var(81), var(82), var(83) }) })); });
		EXPECT_NE(std::string::npos, w.find(c.warning)) << w;
		EXPECT_EQ(nullptr, _rig.engine->_mult->_multObjects);
	}
	_rig.engine->_mult->freeMult();
}

TEST_F(GobSceneryTest, NewMultObjectsStartWithClearedRectangles) {
	_rig.engine->_global->_varRecordSize = 10;
	runScene(block({ drawOp(20, { w16(0), w16(0), w16(320), w16(200), w16(3), var(20), var(24), var(50) }) }));
	const Gob::Mult &mult = *_rig.engine->_mult;
	ASSERT_NE(nullptr, mult._rectTables);
	for (int i = 0; i < 3; i++) {
		const Gob::Mult::RectEntry &r = mult._rectTables[i];
		const int16 fields[] = { r.dirtyLeft, r.dirtyRight, r.dirtyTop, r.dirtyBottom, r.redraw,
			                     r.left,      r.right,      r.top,      r.bottom };
		for (int16 f : fields)
			EXPECT_EQ(0, f) << "object " << i;
	}
	_rig.engine->_mult->freeMult();
}

// Objects over an animation of two frames in slot 0 (another in slot 1),
// the clean background in colour 5.
class GobMultObjectsTest : public GobSceneryTest {
protected:
	void SetUp() override {
		GobSceneryTest::SetUp();
		loadScene(join({ animDescription(0, kTwoPictures, kAnim), animDescription(1, kTwoPictures, kAnimOther) }));
		ASSERT_EQ(100, scenery().loadAnim(0));
		ASSERT_EQ(101, scenery().loadAnim(0));
		clearBack(5);
		draw().createSpriteSurface(Gob::Draw::kAnimSurface, 320, 200, 0);
		_rig.engine->_video->fillRect(draw().sprite(Gob::Draw::kAnimSurface), 0, 0, 319, 199, 5);
		_animData.assign(2 * Gob::Mult::kAnimDataSize, 0);
		mult().initObjects(2, _x, _y, _animData.data(), Gob::Mult::kAnimDataSize);
	}

	Gob::Mult &mult() { return *_rig.engine->_mult; }
	Gob::Mult::MultAnimData &anim(int i) { return *mult()._multObjects[i].animData; }
	void show(int i, int16 x, int16 y, int8 order, byte ticksPerFrame = 0) {
		_x[i] = x;
		_y[i] = y;
		anim(i).still = 0;
		anim(i).order = order;
		anim(i).ticksPerFrame = ticksPerFrame;
	}

	int32 _x[2] = {}, _y[2] = {};
	std::vector<byte> _animData;
};

TEST_F(GobMultObjectsTest, TheEndOfACycleDoesWhatTheAnimationTypeSays) {
	struct Case {
		byte type, frame;
		byte expectFrame, paused, still, animation, typeAfter, cycleEnded;
		int32 x, y;
	} cases[] = {
		{ 0, 0, 1, 0, 0, 0, 0, 0, 10, 20 },  // not yet at the end
		{ 0, 1, 0, 0, 0, 0, 0, 1, 10, 20 },  // loops
		{ 1, 1, 0, 0, 0, 0, 1, 1, 7, 24 },   // moves by the layer's deltas
		{ 2, 1, 0, 0, 0, 1, 2, 1, 10, 20 },  // the next animation
		{ 3, 1, 0, 0, 0, 0, 4, 1, 10, 20 },  // stops after the next step
		{ 5, 1, 0, 0, 1, 0, 5, 1, 10, 20 },  // becomes still
		{ 6, 1, 1, 1, 0, 0, 6, 1, 10, 20 },  // holds the last frame
		{ 9, 1, 2, 0, 0, 0, 9, 1, 10, 20 },  // unknown: nothing
	};
	for (const Case &c : cases) {
		Gob::Mult::MultAnimData &a = anim(0);
		a = Gob::Mult::MultAnimData();
		a.animationType = c.type;
		a.frame = c.frame;
		a.nextAnimation = 1;
		_x[0] = 10;
		_y[0] = 20;
		mult().advanceAnim(mult()._multObjects[0]);
		EXPECT_EQ(c.expectFrame, a.frame) << (int)c.type;
		EXPECT_EQ(c.paused, a.paused) << (int)c.type;
		EXPECT_EQ(c.still, a.still) << (int)c.type;
		EXPECT_EQ(c.animation, a.animation) << (int)c.type;
		EXPECT_EQ(c.typeAfter, a.animationType) << (int)c.type;
		EXPECT_EQ(c.cycleEnded, a.cycleEnded) << (int)c.type;
		EXPECT_EQ(c.x, _x[0]) << (int)c.type;
		EXPECT_EQ(c.y, _y[0]) << (int)c.type;
	}
}

TEST_F(GobMultObjectsTest, AnObjectStepsByItsSpeedAndWipesWhatItShowedBefore) {
	show(0, 100, 50, 0, 2);
	for (int call = 1; call <= 2; call++) {
		mult().animate();
		EXPECT_EQ(5, at(101, 50)) << call;
	}
	mult().animate();  // every third call
	EXPECT_EQ(1, at(101, 50));
	EXPECT_EQ(9, at(110, 50));
	EXPECT_EQ(1, anim(0).frame);
	mult().animate();
	mult().animate();
	EXPECT_EQ(1, at(101, 50));  // still shown between steps
	mult().animate();           // frame 1 lies below the area: frame 0 is wiped
	EXPECT_EQ(5, at(101, 50));
	EXPECT_EQ(5, at(110, 50));
	EXPECT_EQ(0, anim(0).frame);
	EXPECT_EQ(Gob::Mult::kNothingShown, mult()._multObjects[0].lastLeft);

	// Moved, it is wiped where it was and drawn where it is.
	for (int call = 0; call < 3; call++)
		mult().animate();
	_x[0] = 200;
	anim(0).frame = 0;
	for (int call = 0; call < 3; call++)
		mult().animate();
	EXPECT_EQ(5, at(101, 50));
	EXPECT_EQ(1, at(201, 50));
}

TEST_F(GobMultObjectsTest, OverlappingObjectsDrawInTheirOrder) {
	struct Case {
		int8 order0, order1;
		byte pixel;  // at (102, 50): object 0's colour 2 or object 1's colour 0
	} cases[] = { { 0, 1, 0 }, { 1, 0, 2 } };
	for (const Case &c : cases) {
		clearBack(5);
		_animData.assign(_animData.size(), 0);
		mult().initObjects(2, _x, _y, _animData.data(), Gob::Mult::kAnimDataSize);
		show(0, 100, 50, c.order0);
		show(1, 102, 50, c.order1);
		mult().animate();
		EXPECT_EQ(c.pixel, at(102, 50)) << (int)c.order0;
		EXPECT_EQ(1, at(101, 50));
		EXPECT_EQ(1, anim(0).overlapWith);
		EXPECT_EQ(0, anim(1).overlapWith);
	}
}

// An object whose frame falls wholly outside the animation area draws
// nothing, and the static planes in front of it are redrawn all the same,
// inside the rectangle the scenery last measured.
TEST_F(GobSceneryTest, AnObjectThatDrawsNothingStillRedrawsTheStaticPlanesInFrontOfIt) {
	std::vector<TotResource> resources = sceneResources();
	resources[kSpare].data = staticResource({ { { 2, 0, 1, 100, 50, 0 } } });  // colour 9, order 1
	loadScene(join({ staticDescription(0, {}, kTwoPictures, kSpare), animDescription(0, kTwoPictures, kAnim) }),
	          resources);
	ASSERT_EQ(100, scenery().loadStatic(0));
	ASSERT_EQ(100, scenery().loadAnim(0));
	scenery()._shownStatic = 0;
	scenery()._shownStaticLayer = 0;
	clearBack(5);
	draw().createSpriteSurface(Gob::Draw::kAnimSurface, 320, 200, 0);
	_rig.engine->_video->fillRect(draw().sprite(Gob::Draw::kAnimSurface), 0, 0, 319, 199, 5);

	Gob::Mult &mult = *_rig.engine->_mult;
	std::vector<byte> animData(Gob::Mult::kAnimDataSize, 0);
	int32 x = 100, y = 50;
	mult.initObjects(1, &x, &y, animData.data(), Gob::Mult::kAnimDataSize);
	Gob::Mult::MultAnimData &anim = *mult._multObjects[0].animData;
	anim.still = 0;
	anim.order = 0;
	// Frame 0 measures (100, 50)-(111, 51), right of the area it is drawn in.
	mult._animLeft = mult._animTop = 0;
	mult._animWidth = mult._animHeight = 50;
	mult.animate();
	EXPECT_EQ(Gob::Mult::kNothingShown, mult._multObjects[0].lastLeft);
	EXPECT_EQ(9, at(100, 50));
	EXPECT_EQ(9, at(101, 51));
	EXPECT_EQ(5, at(102, 50));  // nothing of the frame itself
	mult.freeMult();
}

// A mult of one static and one animation: the static at frame 0, object 0
// shown at frame 1, colours 0-2 cycling every third frame (a second ring
// of rate 0 standing still), a sample at frame 2, going on to frame 5.
class GobMultPlayerTest : public GobSceneryTest {
protected:
	void SetUp() override {
		GobSceneryTest::SetUp();
		Gob::Global &g = *_rig.engine->_global;
		g._colorCount = 256;
		g._pPaletteDesc = &g._paletteStruct;
		for (int i = 0; i < 256 * 3; i++)
			_palette[i] = (byte)(i / 3 + 1);
		g._pPaletteDesc->colors = _palette;
	}
	void TearDown() override {
		_rig.engine->_mult->checkFreeMult();
		_rig.engine->_global->_pPaletteDesc->colors = nullptr;
		GobSceneryTest::TearDown();
	}

	static MultFile scene() {
		MultFile m;
		m.staticCount = 1;
		m.animCount = 1;
		m.staticKeys = { { 0, 0 } };
		m.animKeys[0] = { { 1, 0, 100, 50, 0 } };
		MultFile::CycleKey cycle;
		cycle.rates[0] = 3;
		cycle.rings[0][0] = 1;
		cycle.rings[1][0] = 2;
		cycle.rings[2][0] = 3;
		cycle.rings[0][1] = 5;
		cycle.rings[1][1] = 6;
		m.cycleKeys = { cycle };
		m.soundKeys = { { 2, 1, 8000, 0, 1 } };
		// Text keys of command 0 keep the mult going.
		m.textKeys = { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 }, { 5, 0 } };
		return m;
	}

	// descriptions: what follows the opcode in the script, the scene's one
	// static, one animation and one sound when empty.
	void loadMult(const MultFile &mult, const Bytes &item = Bytes(), const Bytes &descriptions = Bytes(),
	              std::vector<TotResource> resources = sceneResources()) {
		_rig.game->writeFile("scene.ext", writeExt({ { item.empty() ? writeMult(mult) : item } }));
		resources[kSpare].data = writeSnd(Bytes(2000, 64), 8000);
		const Bytes scene = descriptions.empty()
		                        ? join({ staticDescription(0, { kBackground }, kTwoPictures, kStatic),
		                                 animDescription(0, kTwoPictures, kAnim), w16(kSpare) })
		                        : descriptions;
		startScript(block({ drawOp(0, { w16(30000), scene }) }), resources);
		Gob::Inter &inter = *_rig.engine->_inter;
		inter.initControlVars(1);
		inter.callSub(Gob::Inter::kBlockSubroutine);
	}

	// The scene's script file with script as its code, the script position
	// at its start.
	void startScript(const Bytes &script, std::vector<TotResource> resources) {
		TotFile tot;
		tot.resources = resources;
		tot.script = script;
		_rig.game->writeFile("scene.tot", writeTot(tot));
		Gob::Game &game = *_rig.engine->_game;
		strcpy(game._totName, "scene.tot");
		strcpy(game._extName, "scene.ext");
		ASSERT_GT(game.readTotFile("scene.tot"), 0);
		game.loadTotTables();
		game.openExtTable();
		_rig.engine->_global->_scriptPtr = game._totData + totScriptOffset();
	}

	Gob::Mult &mult() { return *_rig.engine->_mult; }
	int32 frameVar() { return (int32)_rig.engine->_inter->variable(57); }

	byte _palette[256 * 3];
};

TEST_F(GobMultPlayerTest, KeyFramesPaletteCyclesAndSoundKeysPlayInTheirFrames) {
	loadMult(scene());
	ASSERT_NE(nullptr, mult()._curData);
	EXPECT_NE(-1, scenery()._staticPicCount[0]);
	clearBack(5);
	mult().playMult(-1, 5, 0, 0);
	EXPECT_EQ(5, frameVar());

	EXPECT_EQ(7, at(0, 0));    // the static's background
	// Object 0 from frame 1, its frame 0 at frames 1, 3 and 5, moved by
	// the layer's deltas (-3, 4) after each cycle: at (94, 58), wiped where
	// it was.
	EXPECT_EQ(1, at(95, 58));
	EXPECT_EQ(5, at(101, 50));
	EXPECT_EQ(5, at(98, 54));
	EXPECT_EQ(0, scenery()._shownStatic);
	// Two steps of the ring 0, 1, 2: 2, 0, 1; colours 4 and 5 stand still.
	const Gob::Global &g = *_rig.engine->_global;
	EXPECT_EQ(3, g._redPalette[0]);
	EXPECT_EQ(1, g._redPalette[1]);
	EXPECT_EQ(2, g._redPalette[2]);
	EXPECT_EQ(5, g._redPalette[4]);
	EXPECT_EQ(6, g._redPalette[5]);
	EXPECT_FALSE(_rig.engine->_game->_sounds[19].empty());
	EXPECT_TRUE(_rig.engine->_snd->_sampleActive);
	_rig.engine->_snd->stopSound(0);

	// Past its keys, with no sample playing, the mult ends at once and the
	// objects it made go.
	mult().playMult(10, -1, 0, 0);
	EXPECT_EQ(-1, frameVar());
	EXPECT_EQ(nullptr, mult()._multObjects);

	mult().freeMultKeys();
	EXPECT_EQ(nullptr, mult()._curData);
	EXPECT_EQ(-1, scenery()._staticPicCount[0]);
	EXPECT_EQ(0, scenery()._animPicCount[0]);
	EXPECT_TRUE(_rig.engine->_game->_sounds[19].empty());
}

// A loaded mult's record keeps the file's fade palettes, its count of filled
// sound slots and the running positions of its cycling rings.
TEST_F(GobMultPlayerTest, AMultKeepsItsFadePalettesSoundSlotsAndRingPositionsByTheirNames) {
	MultFile m = scene();
	for (int p = 0; p < 5; p++)
		for (int k = 0; k < 16 * 3; k++)
			m.fadePalettes[p][k] = (byte)(p * 10 + k % 7);
	loadMult(m);
	ASSERT_NE(nullptr, mult()._curData);
	Gob::Mult::MultData &data = *mult()._curData;

	EXPECT_EQ(42, data.fadePalettes[4][2]);
	EXPECT_EQ(13, data.fadePalettes[1][3]);

	EXPECT_EQ(1, data.soundSlotsCount);

	for (int r = 0; r < 4; r++)
		data.cycleIndices[r] = 9;
	// The cycling key of frame 0 starts every ring from its first entry.
	mult().playMult(-1, 0, 0, 0);
	for (int r = 0; r < 4; r++)
		EXPECT_EQ(0, data.cycleIndices[r]) << r;
}

// Variable 58 puts the mult in the background: each input poll of the
// game plays one frame, its base going round variable 58's frames from
// variable 57 on.
TEST_F(GobMultPlayerTest, ABackgroundMultPlaysAFrameAtEachInputPoll) {
	loadMult(scene());
	ASSERT_NE(nullptr, mult()._curData);
	Gob::Inter &inter = *_rig.engine->_inter;
	Gob::Game &game = *_rig.engine->_game;
	int16 x, y, buttons;
	inter.writeVariable(58, 0);
	mult()._curFrame = 40;
	game.checkKeys(&x, &y, &buttons, 0);
	EXPECT_EQ(40, mult()._curFrame) << "no background mode, no frame";
	inter.writeVariable(58, 3);
	std::vector<int32> played;
	for (int i = 0; i < 4; i++) {
		inter.writeVariable(57, 10);
		game.checkKeys(&x, &y, &buttons, 0);
		played.push_back(mult()._curFrame - 1);
	}
	EXPECT_EQ(std::vector<int32>({ 11, 12, 10, 11 }), played);
	inter.writeVariable(58, 0);
}

// The poll's counter is the mult's own frame base: the frame played is the
// base plus variable 57, and variable 57 reads back relative to the base,
// so the script's frame stays put while the base goes round. A mult loaded
// afresh starts from a base of 0.
TEST_F(GobMultPlayerTest, ABackgroundMultCountsItsFramesInItsOwnFrameBase) {
	loadMult(scene());
	ASSERT_NE(nullptr, mult()._curData);
	Gob::Inter &inter = *_rig.engine->_inter;
	Gob::Game &game = *_rig.engine->_game;
	int16 x, y, buttons;
	inter.writeVariable(57, 10);
	inter.writeVariable(58, 3);
	std::vector<int32> played, bases, frames;
	auto poll = [&] {
		game.checkKeys(&x, &y, &buttons, 0);
		played.push_back(mult()._curFrame - 1);
		bases.push_back(mult()._curData->frameStart);
		frames.push_back(frameVar());
	};
	for (int i = 0; i < 4; i++)
		poll();
	EXPECT_EQ(std::vector<int32>({ 11, 12, 10, 11 }), played);
	EXPECT_EQ(std::vector<int32>({ 1, 2, 0, 1 }), bases);
	EXPECT_EQ(std::vector<int32>({ 10, 10, 10, 10 }), frames) << "variable 57 keeps the script's frame";

	inter.writeVariable(58, 0);
	mult().freeMultKeys();
	loadMult(scene());
	ASSERT_NE(nullptr, mult()._curData);
	EXPECT_EQ(0, mult()._curData->frameStart);
	played.clear();
	bases.clear();
	frames.clear();
	inter.writeVariable(57, 10);
	inter.writeVariable(58, 3);
	poll();
	EXPECT_EQ(std::vector<int32>({ 11 }), played) << "the new mult's round starts from its base of 0";
	EXPECT_EQ(std::vector<int32>({ 1 }), bases);
	EXPECT_EQ(std::vector<int32>({ 10 }), frames);
	inter.writeVariable(58, 0);
}

TEST_F(GobMultPlayerTest, AFadeKeySetsItsSixteenColoursAndKeepsTheOthers) {
	MultFile m = scene();
	m.cycleKeys.clear();
	m.soundKeys.clear();
	m.fadePalettes[2][0] = 40;
	m.fadePalettes[2][15 * 3] = 41;
	m.fadeKeys = { { 0, 0, 2, 0 } };
	loadMult(m);
	mult().playMult(-1, 0, 0, 0);
	// The palette set: the fade palette's 16 colours, then the others.
	const byte *colors = _rig.engine->_global->_pPaletteDesc->colors;
	ASSERT_NE(nullptr, colors);
	EXPECT_EQ(40, colors[0]);
	EXPECT_EQ(41, colors[15 * 3]);
	EXPECT_EQ(17, colors[16 * 3]);
	EXPECT_EQ(201, colors[200 * 3]);

	// Two keys of one frame: both act, the later one's palette stays.
	mult().freeMultKeys();
	m.fadePalettes[3][0] = 50;
	m.fadeKeys = { { 0, 0, 2, 0 }, { 0, 0, 3, 0 } };
	loadMult(m);
	mult().playMult(-1, 0, 0, 0);
	colors = _rig.engine->_global->_pPaletteDesc->colors;
	ASSERT_NE(nullptr, colors);
	EXPECT_EQ(50, colors[0]);
	EXPECT_EQ(0, colors[15 * 3]);
}

TEST_F(GobMultPlayerTest, EscapeEndsAMultOnItsFrameOnlyWithTheCheck) {
	struct Case {
		char checkEscape;
		int32 frameAfter;
		bool objectsKept;
	} cases[] = { { 1, -1, false }, { 0, 5, true } };
	for (const Case &c : cases) {
		loadMult(scene());
		_rig.system->pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		mult().playMult(-1, 5, c.checkEscape, 0);
		EXPECT_EQ(c.frameAfter, frameVar()) << (int)c.checkEscape;
		EXPECT_EQ(c.objectsKept, mult()._multObjects != nullptr) << (int)c.checkEscape;
		if (c.checkEscape) {
			EXPECT_EQ(1, mult()._curFrame) << "ended on the first frame";
		}
		_rig.engine->_snd->stopSound(0);
		mult().freeMultKeys();
		_rig.engine->_util->clearKeyBuf();
	}
}

// The layers of an animation key count on over the mult's animations in
// their order: here 3 layers in slot 0, then 4 in slot 1.
TEST_F(GobMultPlayerTest, AnAnimationKeysLayerCountsOnOverTheMultsAnimations) {
	std::vector<TotResource> resources = sceneResources();
	resources[kAnimOther].data = animResource(std::vector<AnimLayerDecl>(3, twoFrameLayer()));
	resources[kAnimThird].data = animResource(std::vector<AnimLayerDecl>(4, twoFrameLayer()));
	const Bytes descriptions =
	    join({ animDescription(0, kTwoPictures, kAnimOther), animDescription(1, kTwoPictures, kAnimThird) });
	struct Case {
		int16 keyLayer;
		byte still, animation, layer;
	} cases[] = {
		{ 2, 0, 0, 2 },  // the first animation's last layer
		{ 3, 0, 1, 0 },  // the second's first
		{ 5, 0, 1, 2 },
		{ 7, 1, 0, 0 },  // beyond them all: the object stays as it was
	};
	for (const Case &c : cases) {
		MultFile m;
		m.animCount = 2;
		m.animKeys[0] = { { 0, c.keyLayer, 100, 50, 0 } };
		std::string w = warningsOf([&] {
			loadMult(m, Bytes(), descriptions, resources);
			mult().playMult(-1, 0, 0, 0);
		});
		ASSERT_NE(nullptr, mult()._multObjects) << c.keyLayer;
		const Gob::Mult::MultAnimData &a = *mult()._multObjects[0].animData;
		EXPECT_EQ(c.still, a.still) << c.keyLayer;
		EXPECT_EQ(c.animation, a.animation) << c.keyLayer;
		EXPECT_EQ(c.layer, a.layer) << c.keyLayer;
		EXPECT_EQ(c.still == 1, w.find("no animation layer 7") != std::string::npos) << w;
		mult().freeMultKeys();
	}
}

TEST_F(GobMultPlayerTest, ARingOfAllSixteenRowsTurnsByOneColour) {
	MultFile m = scene();
	m.soundKeys.clear();
	MultFile::CycleKey cycle;
	cycle.rates[0] = 1;
	for (int row = 0; row < 16; row++)
		cycle.rings[row][0] = (byte)(row + 1);
	m.cycleKeys = { cycle };
	loadMult(m);
	mult().playMult(-1, 0, 0, 0);
	const Gob::Global &g = *_rig.engine->_global;
	for (int i = 0; i < 15; i++)
		EXPECT_EQ(i + 2, g._redPalette[i]) << i;
	EXPECT_EQ(1, g._redPalette[15]) << "the last takes the first's colour";
}

// A mult stopped at its end frame leaves its palette cycling running; the
// next mult, played on from a frame without starting afresh, has keys of
// its own.
TEST_F(GobMultPlayerTest, ACyclingLeftRunningByAnEarlierMultIsNotStepped) {
	MultFile m = scene();
	m.soundKeys.clear();
	loadMult(m);
	mult().playMult(-1, 0, 0, 0);
	ASSERT_TRUE(mult()._palCycleActive);
	mult().freeMultKeys();

	m.cycleKeys.clear();
	loadMult(m);
	const Gob::Global &g = *_rig.engine->_global;
	const byte red0 = g._redPalette[0];
	mult().playMult(0, 0, 0, 0);
	EXPECT_EQ(0, frameVar());
	EXPECT_EQ(red0, g._redPalette[0]);
}

// Sounds take the game's sound slots from the last one down; a mult of more
// sounds than slots still reads each sound's word and no more.
TEST_F(GobMultPlayerTest, SoundsBeyondTheLastSlotAreSkippedOverInTheScript) {
	const int kSounds = Gob::Mult::kMaxSoundSlots + 1;
	MultFile m;
	Bytes words;
	for (int i = 0; i < kSounds; i++) {
		m.soundKeys.push_back({ (int16)i, 1, 8000, 0, 1 });
		words = join({ words, w16((int16)(200 + i)) });
	}
	_rig.game->writeFile("scene.ext", writeExt({ { writeMult(m) } }));
	startScript(join({ words, Bytes(16, 0) }), sceneResources());
	const byte *start = _rig.engine->_global->_scriptPtr;
	const std::string w = warningsOf([&] { mult().loadMult(30000); });
	ASSERT_NE(nullptr, mult()._curData);
	EXPECT_EQ((ptrdiff_t)words.size(), _rig.engine->_global->_scriptPtr - start);
	EXPECT_EQ(Gob::Mult::kMaxSoundSlots, mult()._curData->soundSlotsCount);
	EXPECT_EQ(0, mult()._curData->sndKeys[kSounds - 2].soundIndex);
	EXPECT_EQ(-1, mult()._curData->sndKeys[kSounds - 1].soundIndex);
	EXPECT_NE(std::string::npos, w.find("no sound slot left for sound 220")) << w;
}

TEST_F(GobMultPlayerTest, DamagedMultsWarnOrStopWithAClearError) {
	Bytes truncated = writeMult(scene());
	truncated.resize(truncated.size() - 40);
	const std::string w = warningsOf([&] { loadMult(scene(), truncated); });
	EXPECT_NE(std::string::npos, w.find("text keys, room for 4")) << w;

	MultFile many = scene();
	many.staticCount = 20;
	EXPECT_DEATH(loadMult(many), "Mult 30000 uses 20 statics and 1 animations, at most 10 each");

	// One mult at a time: choosing another or a sub-range is refused.
	EXPECT_DEATH(mult().switchMult(1), "Switching mults not supported for Gob1");
	EXPECT_DEATH(mult().multSub(0), "Switching mults not supported for Gob1");
}

// A count byte of 0x80 to 0xFE is a count below zero: the mult has none of
// those statics or animations, and the rest of the item and of the script
// reads as usual.
TEST_F(GobMultPlayerTest, ACountBelowZeroGivesAMultNoneOfThoseScenes) {
	const struct Case {
		const char *what;
		bool statics;  // the statics' count byte, else the animations'
		byte countByte;
	} cases[] = {
		{ "statics, 0x80", true, 0x80 },
		{ "statics, 0xFE", true, 0xFE },
		{ "animations, 0x80", false, 0x80 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		MultFile m = scene();
		if (c.statics)
			m.staticCount = 0;
		else
			m.animCount = 0;
		Bytes item = writeMult(m);
		item[c.statics ? 0 : 1] = c.countByte;
		// Only the other kind's description, then the sound's, follow the
		// opcode.
		const Bytes descriptions =
			c.statics ? join({ animDescription(0, kTwoPictures, kAnim), w16(kSpare) })
			          : join({ staticDescription(0, { kBackground }, kTwoPictures, kStatic), w16(kSpare) });
		EXPECT_EXIT(
			{
				loadMult(m, item, descriptions);
				const Gob::Mult::MultData *data = mult()._curData;
				const bool read = data && (c.statics ? data->staticCount : data->animCount) <= 0 &&
				                  (c.statics ? data->animCount : data->staticCount) == 1 &&
				                  data->textKeys.size() == 5 && data->sndKeys.size() == 1 &&
				                  data->soundSlotsCount == 1 && data->sndKeys[0].soundIndex == 19;
				fprintf(stderr, read ? "the rest of the mult was read\n" : "the mult was misread\n");
				exit(read ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "the rest of the mult was read");
	}
}

} // End of anonymous namespace
