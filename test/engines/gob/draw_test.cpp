// The drawing component: invalidated rectangles and their blit, the cursor,
// the capture stack, the version-1 sprite operations and TOT text items.

#include <gtest/gtest.h>

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/scenery.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

struct Rect {
	int16 left, top, right, bottom;
	bool operator==(const Rect &o) const {
		return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
	}
};

std::ostream &operator<<(std::ostream &os, const Rect &r) {
	return os << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

Gob::Font *solidFont() {
	return loadFont(solidLetFont());
}

class GobDrawTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Global &g = *_rig.engine->_global;
		g._videoMode = 0x13;
		g._pPaletteDesc = &g._paletteStruct;
		g._setAllPalette = true;
		Gob::Draw &d = draw();
		// As every TOT starts: no sprite fonts.
		memset(d._spriteFonts, 0xFF, sizeof(d._spriteFonts));
		Gob::Draw::setSurface(d._frontSurface, g._primarySurface);
		d.initScreen();
		d.setSprite(Gob::Draw::kFrontSurface, d._frontSurface);
		d.setSprite(Gob::Draw::kBackSurface, d._backSurface);
		_variables.assign(400, 0);
		_sizes.assign(400, 0);
		g._variables = _variables.data();
		g._variableSizes = _sizes.data();
		g._variablesSize = (uint32)_variables.size();
		_rig.engine->_scenery->_captureCounterPtr = &_captures;
	}
	void TearDown() override {
		Gob::Global &g = *_rig.engine->_global;
		g._variables = g._variableSizes = nullptr;
		g._variablesSize = 0;
		for (Gob::Font *&f : draw()._fonts) {
			delete f;
			f = nullptr;
		}
	}

	Gob::Draw &draw() { return *_rig.engine->_draw; }
	Gob::SurfaceDesc *back() { return draw()._backSurface; }
	Gob::SurfaceDesc *front() { return draw()._frontSurface; }
	static byte at(const Gob::SurfaceDesc *s, int x, int y) { return s->_vidMem[y * s->_width + x]; }

	std::vector<Rect> invalid() {
		std::vector<Rect> r;
		for (int i = 0; i < draw()._invalidCount; i++)
			r.push_back({ draw()._invalidLefts[i], draw()._invalidTops[i], draw()._invalidRights[i],
			              draw()._invalidBottoms[i] });
		return r;
	}

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	// A TOT whose texts are the items given, loaded as the running one.
	void loadTexts(const std::vector<Bytes> &texts, const std::vector<TotResource> &resources = {}) {
		TotFile tot;
		tot.texts = texts;
		tot.resources = resources;
		_rig.game->writeFile("room.tot", writeTot(tot));
		Gob::Game &game = *_rig.engine->_game;
		strcpy(game._totName, "room.tot");
		ASSERT_GT(game.readTotFile("room.tot"), 0);
		game.loadTotTables();
	}

	// An item at (40, 60)-(120, 90) on background colour 1, to be filled in.
	static TextItem framedItem() {
		TextItem item;
		item.left = 40;
		item.top = 60;
		item.right = 120;
		item.bottom = 90;
		item.background = 1;
		return item;
	}

	GobFixture::Rig _rig;
	std::vector<byte> _variables, _sizes;
	int16 _captures = 0;
};

TEST_F(GobDrawTest, InvalidatedRectanglesAreAlignedAndOrderedByTop) {
	struct Case {
		const char *what;
		std::vector<Rect> calls;
		std::vector<Rect> recorded;
	} cases[] = {
		{ "aligned to 16-pixel columns", { { 5, 5, 20, 10 } }, { { 0, 5, 31, 10 } } },
		{ "corners ordered", { { 30, 10, 0, 0 } }, { { 0, 0, 31, 10 } } },
		{ "outside the screen", { { 320, 0, 400, 10 }, { 0, 200, 10, 210 }, { -20, -20, -1, -1 } }, {} },
		{ "clipped", { { -40, -5, 330, 250 } }, { { 0, 0, 319, 199 } } },
		{ "inserted by top, then merged into the first",
		  { { 0, 50, 15, 60 }, { 0, 10, 15, 20 }, { 0, 15, 40, 55 } },
		  { { 0, 10, 47, 55 }, { 0, 50, 15, 60 } } },
		{ "a higher top that reaches down merges", { { 0, 50, 15, 60 }, { 20, 40, 30, 52 } }, { { 0, 40, 31, 60 } } },
	};
	for (const Case &c : cases) {
		draw()._invalidCount = 0;
		draw()._nothingInvalid = true;
		for (const Rect &r : c.calls)
			draw().invalidateRect(r.left, r.top, r.right, r.bottom);
		EXPECT_EQ(c.recorded, invalid()) << c.what;
		EXPECT_EQ(c.recorded.empty(), draw()._nothingInvalid) << c.what;
	}

	draw()._invalidCount = 0;
	draw()._drawFlags = Gob::Draw::kNoInvalidate;
	draw().invalidateRect(0, 0, 10, 10);
	EXPECT_TRUE(invalid().empty());
	draw()._drawFlags = 0;

	for (int i = 0; i < 30; i++)
		draw().invalidateRect(0, i * 6, 0, i * 6 + 1);
	EXPECT_EQ(30, draw()._invalidCount);
	draw().invalidateRect(0, 195, 0, 195);
	EXPECT_EQ(std::vector<Rect>({ { 0, 0, 319, 199 } }), invalid());

	// A full list collapses even for a rectangle that would have merged.
	draw()._invalidCount = 0;
	for (int i = 0; i < 30; i++)
		draw().invalidateRect(0, i * 6, 0, i * 6 + 1);
	draw().invalidateRect(0, 0, 0, 0);
	EXPECT_EQ(std::vector<Rect>({ { 0, 0, 319, 199 } }), invalid());
}

TEST_F(GobDrawTest, BlitCopiesTheInvalidatedColumnsOrTheWholeScreenForANewPalette) {
	_rig.engine->_video->fillRect(back(), 0, 0, 319, 199, 7);
	draw()._nothingInvalid = true;
	draw().invalidateRect(5, 5, 20, 10);
	draw().blitInvalidatedRects();
	EXPECT_EQ(7, at(front(), 0, 5));
	EXPECT_EQ(7, at(front(), 31, 10));
	EXPECT_EQ(0, at(front(), 32, 10));
	EXPECT_EQ(0, at(front(), 5, 11));
	EXPECT_TRUE(draw()._nothingInvalid);
	EXPECT_EQ(0, draw()._invalidCount);

	// A pending palette copies everything and shows the palette.
	draw()._palette256[7 * 3] = 63;
	draw()._paletteDirty = true;
	draw().invalidateRect(0, 0, 0, 0);
	draw().blitInvalidatedRects();
	EXPECT_EQ(7, at(front(), 300, 190));
	EXPECT_EQ(0, draw()._invalidCount);
	EXPECT_FALSE(draw()._paletteDirty);
	EXPECT_EQ(63, _rig.engine->_global->_redPalette[7]);

	// The whole-screen copy only runs between the surfaces of slots 20, 21.
	_rig.engine->_video->fillRect(back(), 0, 0, 319, 199, 9);
	draw().freeSprite(Gob::Draw::kFrontSurface);
	draw().copyBackFront(false);
	EXPECT_EQ(7, at(front(), 100, 100));
	draw().setSprite(Gob::Draw::kFrontSurface, front());
	draw().copyBackFront(false);
	EXPECT_EQ(9, at(front(), 100, 100));

	// Nor while slot 20 holds some other surface; toBack copies the other way.
	Gob::SurfaceDesc *other = _rig.engine->_video->createSurface(0x13, 320, 200, 0);
	draw().setSprite(Gob::Draw::kFrontSurface, other);
	_rig.engine->_video->fillRect(front(), 0, 0, 319, 199, 2);
	draw().copyBackFront(true);
	EXPECT_EQ(9, at(back(), 319, 199));
	draw().setSprite(Gob::Draw::kFrontSurface, front());
	draw().copyBackFront(true);
	EXPECT_EQ(2, at(back(), 319, 199));
	EXPECT_EQ(2, at(back(), 0, 0));
}

TEST_F(GobDrawTest, BlitHoldsBackWhileThePaletteRegistersOrTheScriptEndForbidIt) {
	Gob::Draw &d = draw();
	Gob::Global &g = *_rig.engine->_global;
	Gob::Video &video = *_rig.engine->_video;
	d._palette256[7 * 3] = 63;
	struct Case {
		const char *what;
		bool regsLoaded;
		int16 mode;
		byte endOfScript;
		int16 cursorIndex;
		byte cursorState;
		bool nothingInvalid, paletteDirty;
		// What the blit leaves.
		bool copied;
		int16 invalidCount;
		bool paletteShown;
		byte cursorStateAfter;
	} cases[] = {
		{ "registers loaded in mode 5", true, 5, 0, 0, 0, false, false, false, 1, false, 0 },
		{ "registers loaded in mode 7", true, 7, 0, 0, 0, false, false, false, 1, false, 0 },
		{ "registers loaded in mode 0x13", true, 0x13, 0, 0, 0, false, false, true, 0, false, 0 },
		{ "the script ended", false, 0x13, 1, 0, 0, false, false, false, 1, false, 0 },
		{ "cursor 4 is settled even when the script ended", false, 0x13, 1, 4, 2, false, false, false, 1, false, 0 },
		{ "nothing invalid shows only the pending palette", false, 0x13, 0, 0, 0, true, true, false, 1, true, 0 },
		{ "a cursor pass in progress shows the cursor", false, 0x13, 0, 0, 1, false, false, true, 0, false, 3 },
		{ "no pass hides it", false, 0x13, 0, 0, 2, false, false, true, 0, false, 0 },
	};
	for (const Case &c : cases) {
		video.fillRect(back(), 0, 0, 319, 199, 7);
		video.clearSurface(front());
		memset(g._redPalette, 0, sizeof(g._redPalette));
		d._invalidCount = 0;
		d._nothingInvalid = true;
		d.invalidateRect(0, 0, 15, 15);
		d._nothingInvalid = c.nothingInvalid;
		d._paletteDirty = c.paletteDirty;
		d._paletteRegsLoaded = c.regsLoaded;
		g._videoMode = c.mode;
		_rig.engine->_inter->_endOfScript = c.endOfScript;
		d._cursorIndex = c.cursorIndex;
		d._cursorState = c.cursorState;

		d.blitInvalidatedRects();
		g._videoMode = 0x13;
		_rig.engine->_inter->_endOfScript = 0;
		d._paletteRegsLoaded = false;

		EXPECT_EQ(c.copied ? 7 : 0, at(front(), 5, 5)) << c.what;
		EXPECT_EQ(c.invalidCount, d._invalidCount) << c.what;
		EXPECT_EQ(c.paletteShown ? 63 : 0, g._redPalette[7]) << c.what;
		EXPECT_EQ(c.paletteShown ? false : c.paletteDirty, d._paletteDirty) << c.what;
		EXPECT_EQ(c.cursorStateAfter, d._cursorState) << c.what;
	}
}

TEST_F(GobDrawTest, TheCursorFollowsTheAreaUnderTheMouse) {
	Gob::Draw &d = draw();
	d._cursorWidth = d._cursorHeight = 16;
	Gob::Draw::setSurface(d._cursorSheet, _rig.engine->_video->createSurface(0x13, 64, 16, 2));
	Gob::Draw::setSurface(d._backendCursor, _rig.engine->_video->createSurface(0x13, 16, 16, 0x100));
	_rig.engine->_video->fillRect(d._cursorSheet, 48, 0, 63, 15, 5); // frame 3
	Gob::Game::Collision areas[Gob::Game::kCollisionCount];
	memset(areas, 0xFF, sizeof(areas));
	areas[0] = { 0, 10, 10, 20, 20, 0x0003, 0, 0, 0, 0 };
	areas[1] = { 0, 30, 30, 40, 40, 0x0002, 0, 0, 0, 0 };
	_rig.engine->_game->_areas = areas;
	d._cursorIndex = -1;

	struct Case {
		int16 x, y;
		int16 cursor;
	} cases[] = { { 100, 100, 0 }, { 15, 15, 3 }, { 35, 35, 1 }, { 20, 20, 3 }, { 21, 20, 0 } };
	for (const Case &c : cases) {
		_rig.engine->_global->_interMouseX = c.x;
		_rig.engine->_global->_interMouseY = c.y;
		d.animateCursor(-1);
		EXPECT_EQ(c.cursor, d._cursorIndex) << c.x << "," << c.y;
		EXPECT_EQ(c.x, d._cursorX);
	}
	_rig.engine->_global->_interMouseX = 15;
	_rig.engine->_global->_interMouseY = 15;
	d.animateCursor(-1);
	const TestSystem::CursorState &shown = _rig.system->cursor();
	ASSERT_EQ(16u * 16u, shown.image.size());
	EXPECT_EQ(5, shown.image[0]);
	// The backend cursor shows while a frame is shown with it.
	d._cursorState = 2;
	_rig.engine->_video->retrace(true);
	EXPECT_TRUE(shown.visible);
	d._cursorState = 0;
	_rig.engine->_video->retrace(true);
	EXPECT_FALSE(shown.visible);
	_rig.engine->_video->retrace(false);
	EXPECT_FALSE(shown.visible);

	// Cursors without frames fall back to 1, and without that to none.
	d._cursorFirstFrame[0] = d._cursorFirstFrame[1] = -1;
	_rig.engine->_global->_interMouseX = 100;
	d.animateCursor(-1);
	EXPECT_EQ(0, d._cursorX);
	EXPECT_EQ(0, d._cursorY);
	_rig.engine->_game->_areas = nullptr;
}

TEST_F(GobDrawTest, AnAnimatedCursorStepsThroughItsFramesByItsDelay) {
	Gob::Draw &d = draw();
	d._cursorWidth = d._cursorHeight = 16;
	d._cursorFirstFrame[1] = 2;
	d._cursorLastFrame[1] = 4;
	d._cursorFrameDelay[1] = 5;
	std::vector<int> frames;
	// The waits inside move the clock; each step starts at its own time.
	for (int step = 0; step < 8; step++) {
		_rig.system->setMillis(1000 + step * 25);
		d.animateCursor(1);
		frames.push_back(d._cursorFrame);
	}
	EXPECT_EQ(std::vector<int>({ 2, 2, 3, 3, 4, 4, 2, 2 }), frames);
}

TEST_F(GobDrawTest, TheCursorHotspotComesFromTheScriptVariablesOfTheCursor) {
	Gob::Draw &d = draw();
	Gob::Video &video = *_rig.engine->_video;
	d._cursorWidth = d._cursorHeight = 16;
	Gob::Draw::setSurface(d._cursorSheet, video.createSurface(0x13, 64, 16, 2));
	Gob::Draw::setSurface(d._backendCursor, video.createSurface(0x13, 16, 16, 0x100));
	d._hotspotXVar = 10;
	d._hotspotYVar = 20;
	// Only the low 16 bits of a variable count.
	_rig.engine->_inter->writeVariable(12, 0x10003);
	_rig.engine->_inter->writeVariable(22, 4);
	_rig.engine->_global->_interMouseX = 50;
	_rig.engine->_global->_interMouseY = 60;
	d._cursorIndex = -1;
	d.animateCursor(2);
	EXPECT_EQ(2, d._cursorIndex);
	EXPECT_EQ(47, d._cursorX);
	EXPECT_EQ(56, d._cursorY);
	const TestSystem::CursorState &shown = _rig.system->cursor();
	EXPECT_EQ(3, shown.hotspotX);
	EXPECT_EQ(4, shown.hotspotY);
	EXPECT_EQ(0, shown.keycolor);

	// Without hotspot variables the frame's corner sits on the mouse.
	d._hotspotXVar = d._hotspotYVar = -1;
	d.animateCursor(1);
	EXPECT_EQ(50, d._cursorX);
	EXPECT_EQ(60, d._cursorY);
	EXPECT_EQ(0, shown.hotspotX);
	EXPECT_EQ(0, shown.hotspotY);
}

TEST_F(GobDrawTest, CapturesRestoreTheBackSurfaceInOrder) {
	Gob::Game &game = *_rig.engine->_game;
	Gob::Video &video = *_rig.engine->_video;
	video.fillRect(back(), 20, 10, 40, 30, 3);
	game.capturePush(20, 10, 21, 21);
	video.fillRect(back(), 0, 0, 319, 199, 8);
	game.capturePush(100, 100, 5, 5);
	video.fillRect(back(), 0, 0, 319, 199, 9);

	draw()._invalidCount = 0;
	game.capturePop(1);
	EXPECT_EQ(8, at(back(), 100, 100));
	EXPECT_EQ(8, at(back(), 104, 104));
	EXPECT_EQ(9, at(back(), 105, 105));
	EXPECT_EQ(std::vector<Rect>({ { 96, 100, 111, 104 } }), invalid());
	game.capturePop(0);
	EXPECT_EQ(9, at(back(), 20, 10));
	EXPECT_EQ(nullptr, draw().sprite(Gob::Draw::kCaptureSurface));
	game.capturePop(1); // empty: nothing
	EXPECT_EQ(0, game._captureDepth);

	for (int i = 0; i < Gob::Game::kMaxCaptures; i++)
		game.capturePush(0, 0, 4, 4);
	EXPECT_EQ(20, game._captureDepth);
	EXPECT_DEATH(game.capturePush(0, 0, 4, 4), "Capture stack overflow");
	while (game._captureDepth)
		game.capturePop(0);
}

TEST_F(GobDrawTest, SpriteOperationsDrawAndInvalidateTheirRectangles) {
	Gob::Draw &d = draw();
	d._destSprite = 101;
	d._destX = 10;
	d._destY = 10;
	d._rectRight = 20;
	d._rectBottom = 20;
	d._fgColor = 4;
	d._drawFlags = Gob::Draw::kBackOffsets;
	d._backOffsetX = 3;
	d._backOffsetY = 4;
	d._invalidCount = 0;
	d.spriteOperation(Gob::Draw::kOpDrawRect);
	EXPECT_EQ(21, d._destSprite);
	EXPECT_EQ(4, at(back(), 13, 14));
	EXPECT_EQ(4, at(back(), 23, 24));
	EXPECT_EQ(0, at(back(), 12, 14));
	EXPECT_EQ(0, at(back(), 18, 18));
	EXPECT_EQ(10, d._destX);
	EXPECT_EQ(10, d._destY);
	EXPECT_EQ(23, d._rectRight);
	EXPECT_EQ(24, d._rectBottom);
	d._drawFlags = 0;

	// Operation 8 leaves a colour above 15 unpainted but still invalidates.
	d._invalidCount = 0;
	d._destX = 50;
	d._destY = 50;
	d._rectRight = 60;
	d._rectBottom = 60;
	d._bgColor = 16;
	d.spriteOperation(Gob::Draw::kOpFillRectLow);
	EXPECT_EQ(0, at(back(), 55, 55));
	EXPECT_EQ(std::vector<Rect>({ { 48, 50, 63, 60 } }), invalid());
	d._bgColor = 6;
	d.spriteOperation(Gob::Draw::kOpFillRectLow);
	EXPECT_EQ(6, at(back(), 55, 55));

	// Fills and copies take a width and a height.
	d._destX = 0;
	d._destY = 100;
	d._rectRight = 4;
	d._rectBottom = 2;
	d._bgColor = 2;
	d.spriteOperation(Gob::Draw::kOpFillRect);
	EXPECT_EQ(2, at(back(), 3, 101));
	EXPECT_EQ(0, at(back(), 4, 101));
	d._srcSprite = 21;
	d._rectLeft = 0;
	d._rectTop = 100;
	d._destX = 200;
	d._destY = 0;
	d._transparent = 0;
	d.spriteOperation(Gob::Draw::kOpBlit);
	EXPECT_EQ(2, at(back(), 203, 1));
	EXPECT_EQ(0, at(back(), 204, 1));

	// Text advances by the glyph width; letters do not move.
	d._fonts[0] = solidFont();
	d._curFont = 0;
	d._text = "AB";
	d._destX = 100;
	d._destY = 150;
	d._fgColor = 12;
	d.spriteOperation(Gob::Draw::kOpPrintText);
	EXPECT_EQ(116, d._destX);
	EXPECT_EQ(12, at(back(), 115, 157));
	d._letter = 'A';
	d.spriteOperation(Gob::Draw::kOpDrawLetter);
	EXPECT_EQ(116, d._destX);
	EXPECT_EQ(12, at(back(), 123, 150));

	// A sprite font: cells of the sheet in slot 3, row by row.
	d.createSpriteSurface(3, 320, 16, 0);
	_rig.engine->_video->fillRect(d.sprite(3), 33 * 8, 0, 33 * 8 + 7, 7, 11);
	d._spriteFonts[1] = { 3, ' ', 8, 8 };
	d._curFont = 1;
	d._letter = 'A';
	d._destX = 0;
	d._destY = 180;
	d._transparent = 1;
	d.spriteOperation(Gob::Draw::kOpDrawLetter);
	EXPECT_EQ(11, at(back(), 0, 180));
	EXPECT_EQ(11, at(back(), 7, 187));

	// Operations on empty slots draw nothing.
	d._destSprite = 5;
	d.spriteOperation(Gob::Draw::kOpFillRect);
	d.spriteOperation(Gob::Draw::kOpPrintText);
}

// The scripts give a sprite's size: one of gigabytes is refused like an
// empty one, and the slot is left empty.
TEST_F(GobDrawTest, SpritesTooLargeForAnyGameLeaveTheirSlotEmpty) {
	Gob::Draw &d = draw();
	const struct {
		int16 width, height;
		bool made;
	} cases[] = { { 640, 480, true }, { 2048, 2048, true }, { 2049, 2048, false }, { 30000, 30000, false } };
	for (const auto &c : cases) {
		d.createSpriteSurface(3, 8, 8, 0);
		d.createSpriteSurface(3, c.width, c.height, 0);
		EXPECT_EQ(c.made, d.sprite(3) != nullptr) << c.width << "x" << c.height;
	}
}

TEST_F(GobDrawTest, SpriteResourcesComeFromTheTotAndMissingOnesWarn) {
	Bytes pixels(4 * 2, 0);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (byte)(i + 1);
	loadTexts({}, { { rawSprite(pixels), 4, 2 } });
	Gob::Draw &d = draw();
	d._destSprite = 21;
	d._srcSprite = 21;
	d._drawFlags = Gob::Draw::kBackOffsets;
	d._backOffsetX = 100;
	d._rectLeft = 0; // the resource id, never shifted
	d._destX = 10;
	d._destY = 20;
	d._transparent = 0;
	d._invalidCount = 0;
	d.spriteOperation(Gob::Draw::kOpLoadSprite);
	EXPECT_EQ(1, at(back(), 110, 20));
	EXPECT_EQ(8, at(back(), 113, 21));
	EXPECT_EQ(4, d._rectRight);
	EXPECT_EQ(2, d._rectBottom);
	EXPECT_EQ(std::vector<Rect>({ { 96, 20, 127, 21 } }), invalid());
	d._drawFlags = 0;

	d._rectLeft = 3;
	const std::string w = warningsOf([&] { d.spriteOperation(Gob::Draw::kOpLoadSprite); });
	EXPECT_NE(std::string::npos, w.find("Trying to load non-existent sprite (id = 3, count = 1)")) << w;
}

TEST_F(GobDrawTest, TextItemsFillDrawShapesAndPrintValues) {
	TextItem item = framedItem();
	item.shapes = { { 0, 0, 80, 0, 0x05 }, { 2, 20, 10, 25, 0x26 } };
	Bytes &s = item.stream;
	const Bytes pos = textPosition(8, 8);
	s.insert(s.end(), pos.begin(), pos.end());
	const Bytes fc = textFontColor(0, 2);
	s.insert(s.end(), fc.begin(), fc.end());
	s.push_back('A');
	s.push_back(0xBA);
	s.push_back('B');
	item.variables = { { 3, 10 } };
	loadTexts({ writeTextItem(item) });
	draw()._fonts[0] = solidFont();
	_rig.engine->_inter->writeVariable(10, 5);

	draw().printTotText(0);
	EXPECT_EQ(1, at(back(), 100, 80));     // background
	EXPECT_EQ(5, at(back(), 60, 60));      // the line along the top
	EXPECT_EQ(6, at(back(), 45, 83));      // the filled shape
	EXPECT_EQ(2, at(back(), 48, 68));      // 'A' in font 0, colour 2
	EXPECT_EQ(std::string("00,05"), draw()._text);
	// The value takes one cell: 'B' follows at the cell after the mark.
	EXPECT_EQ(2, at(back(), 64, 68));
	EXPECT_EQ(21, draw()._destSprite);

	struct Case {
		byte format;
		int32 value;
		const char *text;
	} cases[] = {
		{ 0, -12, "-12" }, { 3, 12345, "123,45" }, { 3, -5, "-0,05" }, { 2, 7, "00,7" },
	};
	for (const Case &c : cases) {
		item.variables = { { c.format, 10 } };
		loadTexts({ writeTextItem(item) });
		_rig.engine->_inter->writeVariable(10, (uint32)c.value);
		draw().printTotText(0);
		EXPECT_EQ(std::string(c.text), draw()._text) << c.value;
	}
	_rig.engine->_inter->writeVarString(40, "name");
	item.variables = { { 1, 10 } };
	loadTexts({ writeTextItem(item) });
	draw().printTotText(0);
	EXPECT_EQ(std::string("name"), draw()._text);

	// A mark without its record ends the item with a warning.
	item.variables.clear();
	loadTexts({ writeTextItem(item) });
	const std::string w = warningsOf([&] { draw().printTotText(0); });
	EXPECT_NE(std::string::npos, w.find("lacks the record")) << w;
}

// The early games read a text item in place up to its end byte: the size
// its table entry records does not cut it short (only the text data's own
// end does).
TEST_F(GobDrawTest, ATextItemIsReadToItsEndByteWhateverSizeItsEntryRecords) {
	TextItem item = framedItem();
	item.shapes = { { 0, 0, 80, 0, 0x05 } };
	item.stream = join({ textPosition(8, 8), textFontColor(0, 2), Bytes({ 'A', 0xBA, 'B' }) });
	item.variables = { { 0, 10 } };
	const Bytes whole = writeTextItem(item);
	draw()._fonts[0] = solidFont();
	_rig.engine->_inter->writeVariable(10, 7);

	// Entries that record fewer bytes than the item holds: the rest of it
	// is the next entry's, lying right after it in the text data.
	for (size_t recorded : { (size_t)9, (size_t)11, whole.size() - 23 }) {
		SCOPED_TRACE(recorded);
		loadTexts({ Bytes(whole.begin(), whole.begin() + recorded), Bytes(whole.begin() + recorded, whole.end()) });
		memset(back()->_vidMem, 0, back()->_width * back()->_height);
		draw()._text = nullptr;
		draw().printTotText(0);
		EXPECT_EQ(1, at(back(), 100, 80));  // background
		EXPECT_EQ(5, at(back(), 60, 60));   // the shape after the first nine bytes
		EXPECT_EQ(2, at(back(), 48, 68));   // 'A'
		EXPECT_EQ(2, at(back(), 64, 68));   // 'B', a cell after the value's mark
		ASSERT_NE(nullptr, draw()._text);   // the value, from the record after the end byte
		EXPECT_EQ(std::string("7"), draw()._text);
	}
}

// An item is read up to its end byte, but never past the text data: an
// item that is the last of the data and lacks its end byte stops there.
TEST_F(GobDrawTest, ATextItemWithoutItsEndByteStopsAtTheEndOfTheTextData) {
	TextItem item = framedItem();
	item.stream = join({ textPosition(8, 8), textFontColor(0, 2), Bytes({ 'A', 'B', 2, 16 }) });
	const Bytes whole = writeTextItem(item);
	draw()._fonts[0] = solidFont();
	// Cut before the end byte, and inside the last position command.
	for (size_t cut : { (size_t)1, (size_t)3 }) {
		SCOPED_TRACE(cut);
		loadTexts({ Bytes(whole.begin(), whole.end() - cut) });
		memset(back()->_vidMem, 0, back()->_width * back()->_height);
		draw().printTotText(0);
		EXPECT_EQ(2, at(back(), 48, 68));  // 'A'
		EXPECT_EQ(2, at(back(), 56, 68));  // 'B'
	}
}

// A value takes one cell when bit 7 of its format is clear (what follows
// is drawn over the rest of it); otherwise the stream goes on after it, and
// the spaces or a position on the same row after it count as one cell.
TEST_F(GobDrawTest, ValuesFlowAsTheirFormatSays) {
	draw()._fonts[0] = loadFont(digitsAndXLetFont());
	_rig.engine->_inter->writeVariable(10, 12345);
	const Bytes start = join({ textPosition(0, 0), textFontColor(0, 5), Bytes({ 0xBA }) });
	const Bytes x = join({ textFontColor(0, 6), Bytes({ 'X' }) });
	struct Case {
		const char *what;
		byte format;
		Bytes after;
		int xCell; // the cell of the 'X' on the item's first row
	} cases[] = {
		{ "one cell", 0x00, x, 1 },
		{ "one cell, the spaces drawn", 0x00, join({ Bytes({ ' ', ' ' }), x }), 3 },
		{ "right after it", 0x80, x, 5 },
		{ "the spaces as one", 0x80, join({ Bytes({ ' ', ' ', ' ' }), x }), 6 },
		{ "the spaces and a position on its row as one", 0x80,
		  join({ Bytes({ ' ' }), textPosition(0, 16), x }), 6 },
		{ "a position on its row as one", 0x80, join({ textPosition(0, 16), x }), 6 },
		{ "a position on another row is taken", 0x80, join({ textPosition(0, 0), x }), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextItem item;
		item.left = item.top = 16;
		item.right = 300;
		item.bottom = 100;
		item.background = 16;
		item.stream = join({ start, c.after });
		item.variables = { { c.format, 10 } };
		loadTexts({ writeTextItem(item) });
		_rig.engine->_video->fillRect(back(), 0, 0, 319, 199, 0);
		draw().printTotText(0);
		const int at_x = 16 + 8 * c.xCell;
		EXPECT_EQ(6, at(back(), at_x, 16));
		EXPECT_EQ(c.xCell < 5 ? 5 : 0, at(back(), at_x + 4, 16));
		EXPECT_EQ(5, at(back(), 16 + 8 * 4 + 7, 16)); // the value's last digit
	}

	// Before the first position the letters start at x = -1.
	TextItem item;
	item.left = item.top = 16;
	item.right = 300;
	item.bottom = 100;
	item.background = 16;
	item.stream = join({ textFontColor(0, 5), Bytes({ '1' }) });
	loadTexts({ writeTextItem(item) });
	_rig.engine->_video->fillRect(back(), 0, 0, 319, 199, 0);
	draw().printTotText(0);
	EXPECT_EQ(5, at(back(), 0, 16));
	EXPECT_EQ(5, at(back(), 6, 23));
	EXPECT_EQ(0, at(back(), 7, 16));
}

TEST_F(GobDrawTest, TextItemsCanSaveAndRestoreTheirBackground) {
	TextItem item;
	item.left = 16;
	item.top = 16;
	item.right = 31;
	item.bottom = 31;
	item.background = 4;
	loadTexts({ writeTextItem(item) });
	_rig.engine->_video->fillRect(back(), 0, 0, 319, 199, 9);
	draw()._drawFlags = Gob::Draw::kCaptureText;
	draw().printTotText(0);
	EXPECT_EQ(4, at(back(), 20, 20));
	EXPECT_EQ(1, _captures);
	// Waiting for the player before the background comes back.
	_rig.engine->_game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
	_rig.engine->_game->clearCollisions();
	_rig.system->pushEvent(TestSystem::keyDown(' ', ' '));
	draw()._drawFlags = Gob::Draw::kRestoreText | Gob::Draw::kWaitAfterText;
	draw().printTotText(0);
	EXPECT_EQ(9, at(back(), 20, 20));
	EXPECT_EQ(0, _captures);
	EXPECT_TRUE(_rig.engine->_util->keyBufferEmpty());
	draw()._drawFlags = 0;
}

} // End of anonymous namespace
