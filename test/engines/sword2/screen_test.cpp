// The picture of a location: run-length codes, layers in blocks with
// parallax, sprites placed, clipped, scaled and blended, the sorted list,
// the room set-up's scroll decision, the scroll steps and the palette fades.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/program_game.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

using namespace Sword2Fixture;
using Sword2::Screen;
using Sword2::SpriteDesc;

namespace {

// Builds locations and sprites in memory, lets the engine draw them and compares single pixels,
// list entries and palette bytes with values worked out from the input. Tests of a whole display
// start a game whose player registers a frame and run a cycle; tests of one drawing step set the
// room up directly and call the screen themselves. Checks that end the program run in a child
// process. The game area begins at row 40 of the screen, so a room position without scrolling is
// found 40 rows lower.
const uint32 kRoom = 2000;
const uint32 kAnim = 2001;
const uint32 kRunList = 300;


class Sword2ScreenTest : public ::testing::Test {
protected:
	// A room and one animation; the boot script enters the room and runs
	// the player, whose graphic shows the animation in the given list.
	Sword2::Sword2Engine *startInRoom(const ScreenSpec &room, const AnimSpec &anim, uint32 spriteType = 8) {
		_rig.files.game.resource(kRoom) = screenResource(room);
		_rig.files.game.resource(kAnim) = animationResource(anim);
		_rig.files.game.resource(kRunList) = runListResource({ kPlayer });
		// The player's script registers its frame anew in each cycle of logic, which is how the
		// animation reaches a draw list. The default type 8 sends it to the sorted list, where it
		// is ordered among the room's layers.
		_rig.files.playerScripts = { registerFrameEachCycle() };
		_rig.files.playerVars = graphicVars(spriteType, kAnim, 0);
		_rig.files.bootScript = Script()
		                            .pushInt(kRoom)
		                            .pushInt(1)
		                            .call(3, 2)
		                            .pushInt(kRunList)
		                            .call(4, 1)
		                            .endScript()
		                            .code();
		Sword2::Sword2Engine *e = _rig.start();
		EXPECT_NE(nullptr, e);
		return e;
	}

	// One cycle of logic and its display.
	void cycle(Sword2::Sword2Engine *e) {
		// The logic must run before the drawing, because the player's script adds the frame that
		// drawRoom shows.
		e->gameCycle();
		e->_screen->drawRoom();
	}

	// Takes screen positions and not room positions: room (10, 20) is asked for as (10, 60).
	byte pixel(int x, int y) { return sword2System().screenPixel(x, y); }

	// The engine in the room, its palette shown; the screen.
	Screen *inRoom(const ScreenSpec &room) {
		_rig.files.game.resource(kRoom) = screenResource(room);
		EXPECT_NE(nullptr, _rig.start());
		Screen *screen = _rig.engine->_screen;
		// No boot script is set here, so the location is entered by hand. The full palette then
		// shows at once, without the fade a started room goes through, and fade tests begin from a
		// palette at rest.
		screen->setUpLocation(kRoom, 0);
		screen->setFullPalette(0);
		return screen;
	}

	Rig _rig;
};

ScreenSpec plainRoom(int width = 640, int height = 400) {
	ScreenSpec room;
	room.background = Picture(width, height, 1);
	return room;
}

// An uncompressed sprite of the picture at (0, 0).
SpriteDesc rawSprite(const Picture &p, uint16 flags) {
	SpriteDesc s;
	// Zero is a working default for the fields not set below: the sprite lies at the view's
	// corner, and a scale of 0 draws it unscaled.
	memset(&s, 0, sizeof(s));
	s.width = (uint16)p.width;
	s.height = (uint16)p.height;
	s.drawFlags = flags | Sword2::RDSPR_NOCOMPRESSION;
	// The sprite borrows the picture's pixels, so the picture has to outlive it.
	s.data = p.pixels.data();
	s.dataSize = (uint32)p.pixels.size();
	return s;
}

AnimSpec oneFrame(int x, int y, const Picture &p, uint8 flags = 0) {
	AnimSpec a;
	AnimFrame f;
	f.x = x;
	f.y = y;
	f.flags = flags;
	f.picture = p;
	a.frames.push_back(f);
	return a;
}

} // End of anonymous namespace

TEST(Sword2RunLength, DecodersFillTheOutputExactly) {
	// The code alternates between a repeat run, count and value, and a copy run, count and bytes.
	// { 3, 7, 2, 1, 2 } gives three 7s, then the two bytes 1 and 2. A repeat count of 0 has no
	// value byte after it. The result is 0 when the output is filled exactly and 1 otherwise; an
	// empty expected list means the output is not compared.
	struct Case {
		const char *name;
		Bytes data;
		uint32 size;
		int result;
		Bytes expected;
	} cases[] = {
		{ "repeat then copy", { 3, 7, 2, 1, 2 }, 5, 0, { 7, 7, 7, 1, 2 } },
		{ "ends after a repeat run", { 4, 9 }, 4, 0, { 9, 9, 9, 9 } },
		{ "copy only", { 0, 3, 4, 5, 6 }, 3, 0, { 4, 5, 6 } },
		{ "copy run past the end", { 0, 4, 1, 2, 3, 4 }, 3, 1, {} },
		{ "repeat run past the end", { 5, 1 }, 4, 1, {} },
		{ "data ends early", { 2, 1 }, 4, 1, {} },
		{ "nothing but zero counts", { 0, 0, 0, 0 }, 2, 1, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes out(c.size, 0xee);
		EXPECT_EQ(c.result, Screen::unpackRle256(out.data(), c.size, c.data.data(), (uint32)c.data.size()));
		if (!c.expected.empty()) {
			EXPECT_EQ(c.expected, out);
		}
	}
	// The 16-colour code: repeats write their byte as it is, copies two
	// pixels a byte, high nibble first; 3 pixels take 2 bytes.
	const byte colours[16] = { 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24 };
	// Traced: two of byte 99, then three pixels from 0x12 and 0x30, which are colours 1, 2 and 3
	// and so 10, 11 and 12. The low nibble of 0x30 is padding. An empty repeat follows, then one
	// pixel from 0x40, colour 4, which is 13.
	const Bytes data = { 2, 99, 3, 0x12, 0x30, 0, 1, 0x40 };
	Bytes out(6, 0);
	EXPECT_EQ(0, Screen::unpackRle16(out.data(), 6, data.data(), (uint32)data.size(), colours));
	EXPECT_EQ(Bytes({ 99, 99, 10, 11, 12, 13 }), out);
	// The builder's encoder and the decoder agree.
	const Bytes pixels = { 1, 2, 3, 4, 4, 4, 4, 6, 7, 8 };
	const Bytes code = rle256(pixels);
	Bytes decoded(pixels.size());
	EXPECT_EQ(0, Screen::unpackRle256(decoded.data(), (uint32)decoded.size(), code.data(), (uint32)code.size()));
	EXPECT_EQ(pixels, decoded);
}

TEST_F(Sword2ScreenTest, TheRoomShowsItsBackgroundLayersAndSprites) {
	ScreenSpec room;
	room.background = Picture(640, 400, 7);
	// A hole in the background shows the parallax layer behind it.
	room.background.fill(200, 200, 20, 20, 0);
	room.bgParallax[0] = Picture(640, 400, 5);
	room.sortLayers.push_back({ 100, 50, Picture(40, 30, 9) });
	Sword2::Sword2Engine *e = startInRoom(room, oneFrame(10, 20, Picture(8, 8, 3)));
	cycle(e);
	EXPECT_EQ(7, pixel(0, 40));
	EXPECT_EQ(7, pixel(639, 439));
	// Room row 210 is inside the hole, which covers 200 to 219 both ways.
	EXPECT_EQ(5, pixel(210, 250));
	EXPECT_EQ(9, pixel(120, 100));
	EXPECT_EQ(3, pixel(10, 60));
	// The frame is 8 x 8 at (10, 20), so its last pixel is screen (17, 67) and the one diagonally
	// beyond shows the background again.
	EXPECT_EQ(3, pixel(17, 67));
	EXPECT_EQ(7, pixel(18, 68));
	EXPECT_EQ(Sword2::SCROLL_NONE, e->_screen->_roomInfo.scrollMode);
	// The palette fades in from black.
	EXPECT_EQ(Sword2::RDFADE_UP, e->_screen->fadeState());
	e->_screen->awaitFade();
	// The palette has four bytes an entry, and in the grey palette entry 200 has the value 200. It
	// is read after the fade, since during it the value is still lower.
	EXPECT_EQ(200, sword2System().palette()[4 * 200]);
}

TEST_F(Sword2ScreenTest, AHoleAnywhereInABlockShowsTheLayerBehind) {
	// The layers are cut into 64 x 64 blocks; a block that holds a hole is
	// drawn as a sprite with holes, one without data not at all.
	struct Case {
		const char *name;
		int x, y, w, h;
	} cases[] = {
		{ "the block's last pixel", 191, 127, 1, 1 },
		{ "a whole block", 192, 256, 64, 64 },
		{ "the last row of a part block", 300, 399, 1, 1 },
		{ "the first pixel of the image", 0, 0, 1, 1 },
	};
	ScreenSpec room;
	room.background = Picture(640, 400, 7);
	for (const Case &c : cases)
		room.background.fill(c.x, c.y, c.w, c.h, 0);
	room.bgParallax[0] = Picture(640, 400, 5);
	// The frame stands at (600, 300), away from the pixels looked at.
	Sword2::Sword2Engine *e = startInRoom(room, oneFrame(600, 300, Picture(8, 8, 3)));
	cycle(e);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(5, pixel(c.x, 40 + c.y));
		EXPECT_EQ(5, pixel(c.x + c.w - 1, 40 + c.y + c.h - 1));
		// The pixel just right of the hole must still be background, so the block was drawn with
		// its hole and not left out.
		EXPECT_EQ(7, pixel(c.x + c.w, 40 + c.y + c.h - 1));
	}
}

TEST_F(Sword2ScreenTest, ALayerWithTheSameLowestRowIsDrawnOverAFrame) {
	ScreenSpec room;
	room.background = Picture(640, 400, 1);
	// The layer's rows 50..59 and the frame's 50..59: the frame's key is 59,
	// the layer's 60.
	room.sortLayers.push_back({ 100, 50, Picture(20, 10, 9) });
	Sword2::Sword2Engine *e = startInRoom(room, oneFrame(100, 50, Picture(20, 10, 3)));
	cycle(e);
	// Entries are drawn in rising order of key, so the layer with key 60 covers the frame with key
	// 59.
	EXPECT_EQ(9, pixel(105, 95));
	ASSERT_EQ(2, e->_screen->drawOrderCount());
	EXPECT_EQ(59, e->_screen->sortEntry(0).sortKey);
	EXPECT_EQ(60, e->_screen->sortEntry(1).sortKey);
}

TEST_F(Sword2ScreenTest, BigRoomsScrollAfterThePlayer) {
	// Whether a room scrolls is decided against the whole screen, 640 x 480, but how far against
	// the game area, 640 x 400. A height of 480 therefore gives no scrolling at all, while 481
	// gives 81 rows and not 1.
	struct Case {
		int width, height;
		uint8 mode;
		uint16 maxX, maxY;
	} cases[] = {
		{ 640, 400, Sword2::SCROLL_NONE, 0, 0 },
		// Taller than the game area but not than the whole screen.
		{ 640, 450, Sword2::SCROLL_NONE, 0, 0 },
		{ 640, 480, Sword2::SCROLL_NONE, 0, 0 },
		{ 641, 400, Sword2::SCROLL_FIRST, 1, 0 },
		{ 640, 481, Sword2::SCROLL_FIRST, 0, 81 },
		{ 700, 500, Sword2::SCROLL_FIRST, 60, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
		Rig rig;
		ScreenSpec room;
		room.background = Picture(c.width, c.height, 4);
		rig.files.game.resource(kRoom) = screenResource(room);
		ScreenSpec small;
		small.background = Picture(640, 400, 4);
		rig.files.game.resource(kRoom + 1) = screenResource(small);
		ASSERT_NE(nullptr, rig.start());
		rig.engine->_screen->setUpLocation(kRoom, 1);
		// A reference, so the checks after the second set-up see the new room's values.
		const Sword2::RoomInfo &info = rig.engine->_screen->_roomInfo;
		EXPECT_EQ(c.mode, info.scrollMode);
		EXPECT_EQ(c.maxX, info.maxScrollX);
		EXPECT_EQ(c.maxY, info.maxScrollY);
		EXPECT_EQ(320, info.targetFootX);
		EXPECT_EQ(340, info.targetFootY);
		// A room that does not scroll has no room to scroll in, whatever
		// the room before it had.
		rig.engine->_screen->setUpLocation(kRoom + 1, 1);
		EXPECT_EQ(Sword2::SCROLL_NONE, info.scrollMode);
		EXPECT_EQ(0, info.maxScrollX);
		EXPECT_EQ(0, info.maxScrollY);
	}
}

TEST_F(Sword2ScreenTest, EnteringALocationStopsTheOldOnesEffectsAndMask) {
	const uint32 kEffect = 1200;
	_rig.files.game.resource(kEffect) = wavResource(std::vector<int16>(22050, 3000));
	ScreenSpec lit = plainRoom();
	lit.lightMask = Picture(640, 400, 4);
	_rig.files.game.resource(kRoom + 10) = screenResource(lit);
	Screen *screen = inRoom(plainRoom());
	screen->setUpLocation(kRoom + 10, 0);
	// Shows that the mask and, below, the effect were really there before the room is left, or the
	// checks at the end would hold without anything having been stopped.
	EXPECT_TRUE(screen->hasLightMap());
	_rig.engine->_sound->queueEffect(kEffect, Sword2::kEffectSpot, 0, 16, 0);
	ASSERT_EQ(kEffect, _rig.engine->_sound->effect(0).resource);
	screen->setUpLocation(kRoom, 0);
	EXPECT_EQ(0u, _rig.engine->_sound->effect(0).resource);
	EXPECT_FALSE(screen->_roomInfo.hasLightMask);
	EXPECT_FALSE(screen->hasLightMap());
}

TEST_F(Sword2ScreenTest, ScrollStepsGrowWithTheDistanceUpToEight) {
	ScreenSpec room;
	room.background = Picture(1600, 400, 4);
	_rig.files.game.resource(kRoom) = screenResource(room);
	ASSERT_NE(nullptr, _rig.start());
	Screen *screen = _rig.engine->_screen;
	screen->setUpLocation(kRoom, 1);
	Sword2::RoomInfo &info = screen->_roomInfo;

	// The first update jumps to where the feet stand at x 320.
	info.playerFootX = 320 + 500;
	screen->updateScroll();
	EXPECT_EQ(Sword2::SCROLL_ON, info.scrollMode);
	EXPECT_EQ(500, info.scrollX);

	// The values follow 1 + distance / 16, rounded down and held at 8, with the sign put back: 40
	// gives 1 + 2 = 3, and 112 gives 1 + 7 = 8.
	struct Case {
		int distance, step;
	} cases[] = { { 5, 1 }, { 40, 3 }, { 100, 7 }, { 112, 8 }, { 400, 8 }, { -5, -1 }, { -40, -3 }, { -112, -8 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.distance);
		// Put back for each case, so the distance is counted from 500 and not from where the last
		// step ended.
		info.scrollX = 500;
		info.playerFootX = (int16)(320 + 500 + c.distance);
		screen->updateScroll();
		EXPECT_EQ(500 + c.step, info.scrollX);
	}
	// Feet left of the target point: the desired position is 0.
	info.scrollX = 4;
	info.playerFootX = 100;
	screen->updateScroll();
	EXPECT_EQ(3, info.scrollX);
	// A forced position is clamped to the maximum.
	_rig.engine->_logic->setVar(345, 5000);
	screen->updateScroll();
	// The maximum is 1600 - 640 = 960. The forced position is reached in this single update,
	// without the steps of at most 8.
	EXPECT_EQ(960, info.scrollX);
}

TEST_F(Sword2ScreenTest, SpritesAreClippedToTheViewAndRejectedOutsideIt) {
	Screen *screen = inRoom(plainRoom());
	Picture p(16, 16, 6);
	// The sprites share the pixels of p, which therefore has to stay alive through the loop.
	auto sprite = [&](int x, int y, uint16 scale, uint16 w, uint16 h) {
		SpriteDesc s = rawSprite(p, Sword2::RDSPR_TRANS);
		s.x = (int16)x;
		s.y = (int16)y;
		s.scale = scale;
		s.scaledWidth = w;
		s.scaledHeight = h;
		return s;
	};
	// At scale 256 the scaled size of 1 x 1 is ignored and all 16 x 16 pixels are drawn. The last
	// case has a scaled size that would be too large, yet gives DRAW_OK: a sprite outside the view
	// is turned away before its size is looked at.
	struct Case {
		const char *name;
		SpriteDesc s;
		int32 result;
		int probeX, probeY;
		byte colour;
	} cases[] = {
		{ "inside", sprite(10, 10, 0, 0, 0), Sword2::DRAW_OK, 10, 50, 6 },
		{ "scale 256 is unscaled", sprite(30, 10, 256, 1, 1), Sword2::DRAW_OK, 45, 65, 6 },
		{ "cut at the top of the view", sprite(50, -8, 0, 0, 0), Sword2::DRAW_OK, 50, 40, 6 },
		{ "nothing above the view", sprite(50, -8, 0, 0, 0), Sword2::DRAW_OK, 50, 39, 0 },
		{ "half off the left", sprite(-8, 100, 0, 0, 0), Sword2::DRAW_OK, 7, 140, 6 },
		{ "scaled down", sprite(100, 100, 128, 8, 8), Sword2::DRAW_OK, 107, 147, 6 },
		{ "scaled down, beyond", sprite(200, 100, 128, 8, 8), Sword2::DRAW_OK, 208, 148, 0 },
		{ "too large", sprite(300, 100, 2048, 513, 20), Sword2::DRAW_TOO_LARGE, 300, 140, 0 },
		{ "left edge at 640", sprite(640, 100, 0, 0, 0), Sword2::DRAW_OK, 639, 140, 0 },
		{ "far right", sprite(641, 100, 2048, 600, 600), Sword2::DRAW_OK, 639, 140, 0 },
	};
	for (Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Cleared for each case, so a probe of 0 means that nothing was drawn there. The probes
		// read the engine's own buffer, which renderSprite fills without a display step.
		memset(screen->getScreen(), 0, 640 * 480);
		EXPECT_EQ(c.result, screen->renderSprite(&c.s));
		EXPECT_EQ(c.colour, screen->getScreen()[c.probeY * 640 + c.probeX]);
	}
}

TEST_F(Sword2ScreenTest, ASpriteWiderThanAnyRoomStillDrawsItsVisiblePart) {
	Screen *screen = inRoom(plainRoom());
	struct Case {
		const char *name;
		uint16 flags;
	} cases[] = {
		{ "uncompressed", 0 },
		{ "mirrored", Sword2::RDSPR_FLIP },
	};
	Picture p(5000, 1, 6);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SpriteDesc s = rawSprite(p, (uint16)(Sword2::RDSPR_TRANS | c.flags));
		// Of the 5000 columns, 4900 lie left of the view, so columns 0 to 99 are covered and 100
		// stays empty. The sprite has one colour, so the mirrored case has the same answer.
		s.x = -4900;
		s.y = 10;
		memset(screen->getScreen(), 0, 640 * 480);
		EXPECT_EQ(Sword2::DRAW_OK, screen->renderSprite(&s));
		EXPECT_EQ(6, screen->getScreen()[50 * 640 + 99]);
		EXPECT_EQ(0, screen->getScreen()[50 * 640 + 100]);
	}
}

TEST_F(Sword2ScreenTest, SurfacesAndLightMapsWiderThanAnyRoomAreMade) {
	Screen *screen = inRoom(plainRoom());
	Picture p(5000, 1, 6);
	SpriteDesc raw = rawSprite(p, 0);
	Sword2::Surface surface;
	ASSERT_EQ(Sword2::DRAW_OK, screen->makeSurface(&raw, surface));
	// The last pixel of the row, which is there only if the full width was made.
	EXPECT_EQ(6, surface.pixels[4999]);
	screen->freeSurface(surface);

	const Bytes mask = rle256(Bytes(5000, 3));
	SpriteDesc light;
	memset(&light, 0, sizeof(light));
	light.width = 5000;
	light.height = 1;
	light.data = mask.data();
	light.dataSize = (uint32)mask.size();
	// Its result is not checked: with no map open it would answer MASK_NOT_OPEN. It makes sure
	// that the opening below is not refused because of an earlier map.
	screen->closeLightMap();
	EXPECT_EQ(Sword2::DRAW_OK, screen->openLightMap(&light));
	EXPECT_EQ(Sword2::DRAW_OK, screen->closeLightMap());
}

TEST_F(Sword2ScreenTest, BlendedSpritesWithoutTrueColourCoverHalfThePixels) {
	// A setting has to be in place before inRoom starts the engine.
	_rig.settings["gfx_details"] = "0";
	Screen *screen = inRoom(plainRoom());
	Picture p(4, 4, 6);
	SpriteDesc s = rawSprite(p, Sword2::RDSPR_TRANS | Sword2::RDSPR_BLEND);
	s.blend = 4 << 8;
	memset(screen->getScreen(), 0, 640 * 480);
	ASSERT_EQ(Sword2::DRAW_OK, screen->renderSprite(&s));
	for (int i = 0; i < 4; i++)
		for (int j = 0; j < 4; j++)
			EXPECT_EQ((i & 1) == (j & 1) ? 6 : 0, screen->getScreen()[(40 + i) * 640 + j]) << i << "," << j;
}

TEST_F(Sword2ScreenTest, ShadingDarkensSpritesWithoutChangingTheirData) {
	ScreenSpec room = plainRoom();
	room.lightMask = Picture(640, 400, 16);
	Screen *screen = inRoom(room);
	EXPECT_TRUE(screen->_roomInfo.hasLightMask);
	Picture p(4, 4, 200);
	SpriteDesc s = rawSprite(p, Sword2::RDSPR_TRANS | Sword2::RDSPR_SHADOW);
	ASSERT_EQ(Sword2::DRAW_OK, screen->renderSprite(&s));
	// Grey 200 at half light is grey 100, found through the match table.
	EXPECT_EQ(100, screen->getScreen()[40 * 640]);
	// The sprite's data points into the picture, so shading in place would have changed this
	// pixel.
	EXPECT_EQ(200, p.pixels[0]);
	// The room's set-up has already opened its light map. A second one is refused until it is
	// closed, and closing twice is refused as well.
	EXPECT_EQ(Sword2::MASK_ALREADY_OPEN, screen->openLightMap(&s));
	EXPECT_EQ(Sword2::DRAW_OK, screen->closeLightMap());
	EXPECT_EQ(Sword2::MASK_NOT_OPEN, screen->closeLightMap());
}

TEST_F(Sword2ScreenTest, FadesRunOverTheirTimeAndRefuseEachOther) {
	Screen *screen = inRoom(plainRoom());
	TestSystem &sys = sword2System();
	EXPECT_EQ(0, screen->fadeOut(0.75f));
	// A fade in progress is not replaced; the new one has to wait until the first has ended.
	EXPECT_EQ((int32)Sword2::FADE_INCOMPLETE, screen->fadeIn(0.75f));
	sys.advanceMillis(375);
	screen->fadeStep();
	// 375 ms is half of 0.75 s, so entry 200 is near 100. The margin of 2 leaves room for
	// rounding.
	EXPECT_NEAR(100, sys.palette()[4 * 200], 2);
	// The total is now 775 ms, past the end of the fade, and the next step must stop at black and
	// go no further.
	sys.advanceMillis(400);
	screen->fadeStep();
	EXPECT_EQ(Sword2::RDFADE_BLACK, screen->fadeState());
	EXPECT_EQ(0, sys.palette()[4 * 200]);
	EXPECT_EQ(0, screen->fadeIn(0.75f));
	sys.advanceMillis(750);
	screen->fadeStep();
	EXPECT_EQ(Sword2::RDFADE_NONE, screen->fadeState());
	EXPECT_EQ(200, sys.palette()[4 * 200]);

	const byte colour[4] = { 255, 128, 1, 0 };
	screen->setColours(187, 1, colour, Sword2::RDPAL_INSTANT);
	EXPECT_EQ(255, sys.palette()[4 * 187]);
	// The neighbouring entry keeps its grey, so exactly the one entry asked for was changed.
	EXPECT_EQ(186, sys.palette()[4 * 186]);
	screen->darkenPalette();
	// Each component is halved and rounded down: 255 gives 127, 128 gives 64 and 1 gives 0.
	EXPECT_EQ(127, sys.palette()[4 * 187]);
	EXPECT_EQ(64, sys.palette()[4 * 187 + 1]);
	EXPECT_EQ(0, sys.palette()[4 * 187 + 2]);
}

TEST_F(Sword2ScreenTest, FramesGoToTheListTheirTypeNamesAndEqualKeysKeepTheirOrder) {
	// Frames 2 x 2 with their lowest row at 20, 20 and 10.
	for (uint32 n = 0; n < 3; n++)
		_rig.files.game.resource(kAnim + n) = animationResource(oneFrame(0, n == 2 ? 9 : 19, Picture(2, 2, 1)));
	Screen *screen = inRoom(plainRoom());
	// One bit for each list, in the order of the list numbers: type 1 is list 0 and type 64 is
	// list 6.
	const uint32 lists[] = { 1, 2, 4, 8, 16, 32, 64 };
	for (int n = 0; n < 7; n++) {
		SCOPED_TRACE(lists[n]);
		screen->clearDrawLists();
		// The shading bit does not change the list.
		screen->addFrame(nullptr, graphicVars(lists[n] | 0x10000, kAnim, 0).data(), nullptr);
		for (int other = 0; other < 7; other++)
			EXPECT_EQ(other == n ? 1 : 0, screen->listCount(other)) << other;
	}
	// Types that name no single list: none at all, two bits together, a bit past the last list,
	// and the shading bit alone. Such a frame is dropped without an error.
	for (uint32 type : { 0u, 3u, 128u, 0x10000u }) {
		SCOPED_TRACE(type);
		screen->clearDrawLists();
		screen->addFrame(nullptr, graphicVars(type, kAnim, 0).data(), nullptr);
		for (int list = 0; list < 7; list++)
			EXPECT_EQ(0, screen->listCount(list));
	}
	screen->clearDrawLists();
	// The order of adding is 1, 0, 2 with keys 20, 20 and 10. Sorting brings frame 2 to the front
	// and must leave 1 before 0, or sprites with the same lowest row would change places.
	for (uint32 n : { 1u, 0u, 2u })
		screen->addFrame(nullptr, graphicVars(8, kAnim + n, 0).data(), nullptr);
	screen->drawRoom();
	ASSERT_EQ(3, screen->drawOrderCount());
	EXPECT_EQ(kAnim + 2, screen->sortEntry(0).animation);
	EXPECT_EQ(kAnim + 1, screen->sortEntry(1).animation);
	EXPECT_EQ(kAnim, screen->sortEntry(2).animation);
	EXPECT_EQ(20, screen->sortEntry(1).sortKey);
	EXPECT_EQ(20, screen->sortEntry(2).sortKey);
}

// Clearing the lists starts the sorted one at the number of the room's layers, so one layer and 29
// frames fill it and the next frame ends the program. The line printed in between is part of the
// expected output, which shows that the end did not come earlier.
TEST(Sword2ScreenDeathTest, TheSortedListCountsTheRoomsLayers) {
	EXPECT_DEATH({
		Rig rig;
		ScreenSpec room = plainRoom();
		room.sortLayers.push_back({ 100, 50, Picture(20, 10, 9) });
		rig.files.game.resource(kRoom) = screenResource(room);
		rig.files.game.resource(kAnim) = animationResource(oneFrame(0, 0, Picture(2, 2, 1)));
		rig.start();
		Screen *screen = rig.engine->_screen;
		screen->setUpLocation(kRoom, 0);
		screen->clearDrawLists();
		const Bytes graphic = graphicVars(8, kAnim, 0);
		for (int i = 0; i < 29; i++)
			screen->addFrame(nullptr, graphic.data(), nullptr);
		fprintf(stderr, "29 frames and the layer fit\n");
		screen->addFrame(nullptr, graphic.data(), nullptr);
	}, "29 frames and the layer fit\n(.|\n)*Assertion failed _curSort < MAX_sort_sprites");
}

TEST(Sword2ScreenDeathTest, ALocationNeedsAScreenAndADecodableLightMask) {
	EXPECT_DEATH({
		Rig rig;
		rig.start();
		rig.engine->_screen->setUpLocation(0, 1);
	}, "Assertion failed res");
	// The light mask is the last thing in the file: cut short, it cannot
	// fill the location.
	ScreenSpec lit = plainRoom();
	lit.lightMask = Picture(640, 400, 4);
	Bytes file = screenResource(lit);
	// Two bytes less leave the mask's code unfinished, so the decoder cannot fill the 640 x 400
	// pixels and the set-up ends the program.
	file.resize(file.size() - 2);
	EXPECT_DEATH({
		Rig rig;
		rig.files.game.resource(kRoom) = file;
		rig.start();
		rig.engine->_screen->setUpLocation(kRoom, 1);
	}, "Could not open light mask");
}

// Each list has its own limit. Type 1 goes to the first background list, and seven frames are more
// than that one takes.
TEST(Sword2ScreenDeathTest, ListOverflowsAreFatal) {
	EXPECT_DEATH({
		Rig rig;
		AnimSpec anim = oneFrame(0, 0, Picture(2, 2, 1));
		rig.files.game.resource(kAnim) = animationResource(anim);
		rig.start();
		const Bytes graphic = graphicVars(1, kAnim, 0);
		rig.engine->_screen->clearDrawLists();
		for (int i = 0; i < 7; i++)
			rig.engine->_screen->addFrame(nullptr, graphic.data(), nullptr);
	}, "Assertion failed _curBgp0 < MAX_bgp0_sprites");
}

TEST(Sword2ScreenFile, ThePaletteStartsBlackEachTimeItIsFetched) {
	ScreenSpec room = plainRoom();
	room.palette = greyPalette();
	// The first entry gets a value that is not black, so that the zeros found below must have been
	// written by screenPalette.
	room.palette[0] = room.palette[1] = room.palette[2] = room.palette[3] = 77;
	Bytes file = screenResource(room);
	const Sword2::ResourceData screen = { file.data(), (uint32)file.size(), kRoom };
	for (int pass = 0; pass < 2; pass++) {
		const byte *colours = Sword2::screenPalette(screen);
		for (int i = 0; i < 4; i++)
			EXPECT_EQ(0, colours[i]) << pass;
		EXPECT_EQ(1, colours[4]);
	}
	const uint32 at = Sword2::screenHeader(screen).palette + Sword2::RESOURCE_HEADER_SIZE;
	// The black entry is written into the resource itself and not into a copy, so the data handed
	// in must be writable.
	EXPECT_EQ(0, file[at]);
	EXPECT_EQ(0, file[at + 3]);
}

TEST(Sword2ScreenFile, LayerImagesComeFromTheirOffsets) {
	ScreenSpec room = plainRoom(64, 64);
	room.bgParallax[0] = Picture(64, 64, 5);
	Bytes file = screenResource(room);
	const Sword2::ResourceData screen = { file.data(), (uint32)file.size(), kRoom };
	const Sword2::ScreenFileHeader header = Sword2::screenHeader(screen);
	uint32 size = 0;
	const byte *background = Sword2::screenBackgroundImage(screen, size);
	// Offsets in the screen header count from behind the resource header, so that size has to be
	// added to each of them.
	EXPECT_EQ(file.data() + Sword2::RESOURCE_HEADER_SIZE + header.screen + Sword2::BackgroundHeader::SIZE, background);
	// The size reaches to the end of the file, past the end of this image, so it is an upper bound
	// and not the image's own length.
	EXPECT_EQ(file.size() - (background - file.data()), size);
	EXPECT_EQ(64, READ_LE_UINT16(background));
	const byte *parallax = Sword2::screenBackParallax(screen, 0, size);
	EXPECT_EQ(file.data() + Sword2::RESOURCE_HEADER_SIZE + header.bg_parallax[0], parallax);

	// With one background parallax the background is still layer 2.
	Screen::LayerImages images;
	Screen::locationLayers(screen, images);
	// Places 0 and 1 belong to the back parallax layers, 2 to the background, 3 and 4 to the fore
	// parallax layers. An absent layer leaves its place null and the others do not move up.
	EXPECT_EQ(parallax, images.image[0]);
	EXPECT_EQ(nullptr, images.image[1]);
	EXPECT_EQ(background, images.image[2]);
	EXPECT_EQ(nullptr, images.image[3]);
	EXPECT_EQ(nullptr, images.image[4]);
}

TEST(Sword2ScreenFile, FrameEntriesAreReadWithoutCheckingTheFrameCount) {
	AnimSpec spec;
	for (int i = 0; i < 2; i++) {
		AnimFrame f;
		// The frames differ in position, so reading the second entry gives (11, 21) and cannot be
		// mistaken for the first.
		f.x = 10 + i;
		f.y = 20 + i;
		f.picture = Picture(2, 2, 9);
		spec.frames.push_back(f);
	}
	Bytes file = animationResource(spec);
	// The header counts one frame; the table holds a second entry.
	WRITE_LE_UINT16(file.data() + Sword2::RESOURCE_HEADER_SIZE + 1, 1);
	const Sword2::ResourceData anim = { file.data(), (uint32)file.size(), kAnim };
	// Run apart, so that a fatal error shows as a failure of this test.
	EXPECT_EXIT(
	    {
		    const Sword2::FrameEntry e = Sword2::animFrameEntry(anim, 1);
		    byte *data = nullptr;
		    uint32 size = 0;
		    const Sword2::FrameHead h = Sword2::animFrameHeader(anim, 1, data, size);
		    exit(e.x == 11 && e.y == 21 && h.width == 2 && h.height == 2 ? 0 : 1);
	    },
	    testing::ExitedWithCode(0), "");
}

// An offset of 0 stands for a layer that is not there. The plain room has no parallax layers, so
// those two cases use the file as written, while the background's offset has to be set to 0 first.
TEST(Sword2ScreenFileDeathTest, AbsentLayersAreFatal) {
	ScreenSpec room = plainRoom(64, 64);
	const Bytes written = screenResource(room);
	struct Case {
		const char *name;
		int which;  // 0 the background, 1 a back parallax, 2 a fore parallax
		const char *message;
	} cases[] = {
		{ "background", 0, "Assertion failed mscreenHeader.screen" },
		{ "back parallax", 1, "Assertion failed mscreenHeader.bg_parallax\\[layer\\]" },
		{ "fore parallax", 2, "Assertion failed mscreenHeader.fg_parallax\\[layer\\]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes file = written;
		// A zero screen offset would otherwise show the header as a picture.
		if (c.which == 0)
			WRITE_LE_UINT32(file.data() + Sword2::RESOURCE_HEADER_SIZE + 12, 0);
		const Sword2::ResourceData screen = { file.data(), (uint32)file.size(), kRoom };
		uint32 size;
		EXPECT_DEATH({
			if (c.which == 0)
				Sword2::screenBackgroundImage(screen, size);
			else if (c.which == 1)
				Sword2::screenBackParallax(screen, 1, size);
			else
				Sword2::screenForeParallax(screen, 0, size);
		}, c.message);
	}
}

TEST_F(Sword2ScreenTest, WithoutARoomTheDisplayBuildLeavesThePointerAlone) {
	const uint32 kPointer = 800;
	_rig.files.game.resource(kPointer) = mouseResource(4, 4, 0, 0, { 201, 202, 203 });
	Sword2::Sword2Engine *e = _rig.start();
	ASSERT_NE(nullptr, e);
	// No boot script was given, so no location has been entered.
	ASSERT_EQ(0u, e->_screen->_roomInfo.roomResource);
	e->_mouse->setCursor(kPointer);
	// The pointer's pictures are coloured 201, 202 and 203. Finding 201 both before and after
	// drawRoom shows that its animation has not moved on.
	ASSERT_EQ(201, sword2System().cursor().image[5]);
	// No room: the build stops before the pointer's animation step.
	e->_screen->drawRoom();
	EXPECT_EQ(201, sword2System().cursor().image[5]);
}
