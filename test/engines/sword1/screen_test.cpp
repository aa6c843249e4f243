// The screen: rooms composed from their layers, sprites, masks and
// parallaxes, the copy of changed cells, scrolling, fades, and bad data.

#include <gtest/gtest.h>

#include "engines/sword1/logic.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/screen.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

const uint16 kRoom = 2;
const uint32 kSprites = 0x04010000;  // the test's frame set
const int kSection = 2;
// Any tag with an "I" second is the run/copy codec.
const char *const kRunCopyTag = "RI  ";

byte picturePixel(int x, int y) {
	return detailedPixel(x, y);
}

Room testRoom(int width, int height, int layers) {
	Room room;
	room.row.layers = layers;
	room.row.width = width;
	room.row.height = height;
	room.row.gridWidth = width / 16 + 16;
	for (int n = 0; n < layers; n++)
		room.row.layerIds[n] = 0x06020000 + n;
	for (int n = 1; n < layers; n++)
		room.row.gridIds[n - 1] = 0x06020010 + n;
	room.row.paletteIds[0] = 0x06020020;
	room.row.paletteIds[1] = 0x06020021;
	room.picture = detailedPicture(width, height);
	room.layerBlocks.resize(layers > 1 ? layers - 1 : 0);
	room.grids.resize(layers > 1 ? layers - 1 : 0);
	return room;
}

RoomDef roomDef(const RoomRow &row) {
	RoomDef def;
	def.totalLayers = row.layers;
	def.sizeX = row.width;
	def.sizeY = row.height;
	def.gridWidth = row.gridWidth;
	memcpy(def.layers, row.layerIds, sizeof(def.layers));
	memcpy(def.grids, row.gridIds, sizeof(def.grids));
	memcpy(def.palettes, row.paletteIds, sizeof(def.palettes));
	memcpy(def.parallax, row.parallaxIds, sizeof(def.parallax));
	return def;
}

// A drawn object: status, where (room coordinates), which frame.
CompactWords spriteObject(int32 status, int32 x, int32 y, int32 frame) {
	CompactWords c;
	c.set(4, status).set(24, kRoom).set(28, frame).set(32, (int32)kSprites).set(100, x).set(104, y);
	return c;
}

Frame frameOf(int width, int height, const Bytes &pixels, const char *compression) {
	Frame f;
	f.width = width;
	f.height = height;
	f.compression = compression;
	f.pixels = pixels;
	return f;
}

class Sword1ScreenTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Screen::restoreRoomTable();
		memset(Logic::_scriptVars, 0, sizeof(Logic::_scriptVars));
		SwordEngine::_state.fadeRooms = false;
	}
	void TearDown() override {
		_screen.reset();
		_objects.reset();
		_res.reset();
		Screen::restoreRoomTable();
	}

	// Writes the room with the objects (section 2) and frames, opens it.
	Screen &open(const Room &room, const std::vector<CompactWords> &objects, const std::vector<Frame> &frames) {
		_screen.reset();
		_objects.reset();
		_res.reset();
		ClusterSet set;
		addResidentSections(set);
		addRoom(set, room);
		std::vector<std::vector<int32>> words;
		for (const CompactWords &c : objects)
			words.push_back(c.words);
		if (words.empty())
			words.push_back(CompactWords().words);
		set.resource(compactListId(kSection)) = compactSectionBytes(words, false);
		if (!frames.empty())
			set.resource(kSprites) = frameSetBytes(frames, false);
		writeClusters(_game, set);
		Screen::roomDefinition(kRoom) = roomDef(room.row);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(kSection);
		_screen.reset(new Screen(&_system, _res.get(), _objects.get()));
		_screen->openRoom(kRoom);
		_width = room.row.width;
		return *_screen;
	}

	// Queues the section's objects by their list bits, as the logic does.
	void queueObjects() {
		for (uint32 n = 0; n < _objects->fetchNoObjects(kSection); n++) {
			const uint32 id = kSection * 0x10000 + n;
			const Compact *c = _objects->fetchObject(id);
			if (c->status & ST_FRONT_LAYER)
				_screen->queueSprite(LIST_FORE, id);
			if (c->status & ST_SORTED_LAYER)
				_screen->queueSprite(LIST_SORT, id);
			if (c->status & ST_BACK_LAYER)
				_screen->queueSprite(LIST_BACK, id);
		}
	}

	byte roomPixel(int x, int y) const { return _screen->screenBuffer()[y * _width + x]; }

	// Fills the system's view with one colour, to see what a copy changes.
	void markView(byte colour) {
		std::vector<byte> marker(640 * 400, colour);
		_system.copyRectToScreen(marker.data(), 640, 0, 40, 640, 400);
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Screen> _screen;
	int _width = 0;
};

TEST_F(Sword1ScreenTest, ARoomIsComposedInListOrderWithMasksAndParallax) {
	Room room = testRoom(640, 400, 2);
	// Layer 1 covers cell (4, 4) (pixels 64-79, 32-39) with colour 230,
	// transparent in its left half; the fore sprite covers 70-77, 36-43.
	Bytes block(128, 0);
	for (int r = 0; r < 8; r++)
		for (int c = 8; c < 16; c++)
			block[r * 16 + c] = 230;
	room.layerBlocks[0].push_back(block);
	// Masks stand on the sprite's bottom row and reach up from there.
	room.grids[0][{ 4, 4 }] = 1;
	room.grids[0][{ 4, 5 }] = 1;
	room.row.parallaxIds[0] = 0x06020030;
	// Parallax row 36: colour 240 over pixels 66-73.
	std::vector<ParallaxLine> lines(400);
	lines[36] = { { 66, Bytes(8, 240) }, { 255, {} }, { 255, {} }, { 255, {} } };
	room.parallax.push_back(parallaxBytes(640, 400, lines, false));

	const Bytes solid201(16 * 8, 201), solid202(32 * 16, 202), solid203(32 * 16, 203);
	Bytes front(8 * 8, 204);
	const std::vector<Frame> frames = {
		frameOf(16, 8, solid201, "NONE"),            // 0: raw
		frameOf(32, 16, rle7Bytes(solid202), "RLE7"),  // 1
		frameOf(32, 16, rle0Bytes(solid203), "RLE0"),  // 2
		frameOf(8, 8, runCopyBytes(front), kRunCopyTag),    // 3: run/copy
	};
	// Sorted by their bottom rows: the first two end on the same row and
	// keep their order; the third ends higher and is drawn first although
	// queued last.
	open(room, {
		spriteObject(ST_BACK_LAYER, 128 + 60, 128 + 40, 0),
		spriteObject(ST_SORTED_LAYER, 128 + 60, 128 + 28, 1),
		spriteObject(ST_SORTED_LAYER, 128 + 76, 128 + 28, 2),
		spriteObject(ST_SORTED_LAYER, 128 + 100, 128 + 20, 1),
		spriteObject(ST_FRONT_LAYER, 128 + 70, 128 + 36, 3),
	}, frames);
	queueObjects();
	_screen->draw();

	struct Case {
		const char *what;
		int x, y;
		byte colour;
	} cases[] = {
		{ "picture", 10, 10, picturePixel(10, 10) },
		{ "back sprite under the sorted ones", 62, 41, 202 },
		{ "back sprite below them", 70, 45, 201 },
		{ "equal bottoms: the later one on top", 80, 30, 203 },
		{ "the first sorted sprite where the later one is not", 62, 29, 202 },
		{ "the higher sprite stands behind the later sprite", 100, 29, 203 },
		{ "the higher sprite where nothing covers it", 110, 25, 202 },
		{ "masked by layer 1 where its block has colour", 78, 34, 230 },
		{ "left half of the block is transparent", 66, 34, 202 },
		{ "parallax over sorted sprites", 67, 36, 240 },
		{ "fore sprite over the mask and the parallax", 72, 36, 204 },
		{ "parallax's transparent pixels keep what is drawn", 65, 36, 202 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.colour, roomPixel(c.x, c.y)) << c.what;

	_screen->updateScreen();
	EXPECT_EQ(203, _system.screenPixel(80, 40 + 30));
	EXPECT_EQ(picturePixel(639, 399), _system.screenPixel(639, 439));
	// Sprites drawn as they are set their mouse area from the frame.
	const Compact *sorted = _objects->fetchObject(0x20001);
	EXPECT_EQ(128 + 60, sorted->hotLeft);
	EXPECT_EQ(128 + 28 + 16, sorted->hotBottom);
}

TEST_F(Sword1ScreenTest, SpritesAreClippedAtTheRoomEdgesAndShrunkWhenScaled) {
	Bytes columns(40 * 4);
	for (int r = 0; r < 4; r++)
		for (int c = 0; c < 40; c++)
			columns[r * 40 + c] = (byte)(130 + c);
	Bytes checker(64 * 32);
	for (int r = 0; r < 32; r++)
		for (int c = 0; c < 64; c++)
			checker[r * 64 + c] = (byte)(c < 32 ? 140 + c / 2 : 200);
	CompactWords scaled = spriteObject(ST_BACK_LAYER | ST_SCALED, 128 + 300, 128 + 100, 1);
	// Scale (0 x y + 32768) / 256 = 128: half size.
	scaled.set(96, 32768);
	open(testRoom(640, 400, 1), {
		spriteObject(ST_BACK_LAYER, 100, 128 + 10, 0),       // 28 pixels left of the picture
		spriteObject(ST_BACK_LAYER, 128 + 620, 128 - 2, 0),  // past the right and top edges
		scaled,
	}, { frameOf(40, 4, columns, "NONE"), frameOf(64, 32, checker, "NONE") });
	queueObjects();
	_screen->draw();
	EXPECT_EQ(130 + 28, roomPixel(0, 10));
	EXPECT_EQ(130 + 39, roomPixel(11, 10));
	EXPECT_EQ(picturePixel(12, 10), roomPixel(12, 10));
	EXPECT_EQ(130, roomPixel(620, 0));
	EXPECT_EQ(130 + 19, roomPixel(639, 1));
	EXPECT_EQ(picturePixel(620, 2), roomPixel(620, 2));
	// Half size: 32 x 16, each column from source column 1 + 2c.
	EXPECT_EQ(140 + 1 / 2, roomPixel(300, 100));
	EXPECT_EQ(140 + 15 / 2, roomPixel(307, 100));
	EXPECT_EQ(picturePixel(332, 100), roomPixel(332, 100));
	EXPECT_EQ(picturePixel(300, 116), roomPixel(300, 116));
	// The shadow colour becomes a stipple: even columns of even rows are cut.
	EXPECT_EQ(picturePixel(316, 100), roomPixel(316, 100));
	EXPECT_EQ(200, roomPixel(317, 100));
	EXPECT_EQ(200, roomPixel(316, 101));
	EXPECT_EQ(picturePixel(317, 101), roomPixel(317, 101));
}

TEST_F(Sword1ScreenTest, AScaledSpriteWiderThan256ColumnsTakesEachColumnFromItsOwnPlace) {
	// 300 columns: the first 256 in one colour, the rest in another.
	Bytes wide(300 * 2);
	for (int r = 0; r < 2; r++)
		for (int c = 0; c < 300; c++)
			wide[r * 300 + c] = (byte)(c < 256 ? 150 : 160);
	CompactWords scaled = spriteObject(ST_BACK_LAYER | ST_SCALED, 128 + 100, 128 + 50, 0);
	scaled.set(96, 32768);  // half size: 150 columns from source columns 1 + 2c
	open(testRoom(640, 400, 1), { scaled }, { frameOf(300, 2, wide, "NONE") });
	queueObjects();
	_screen->draw();
	EXPECT_EQ(150, roomPixel(100 + 127, 50));  // source column 255
	EXPECT_EQ(160, roomPixel(100 + 128, 50));  // source column 257
	EXPECT_EQ(160, roomPixel(100 + 149, 50));  // source column 299
}

// A character far enough into the distance is scaled to no size at all:
// nothing is drawn, but its mouse area follows it, shrunk to where it
// stands, rather than staying where it was last seen.
TEST_F(Sword1ScreenTest, AnObjectScaledToNothingKeepsNoMouseAreaWhereItWasLastDrawn) {
	// (0 x y + 200) / 256 = 0; a fixed mouse area is the scripts' own.
	CompactWords tiny = spriteObject(ST_BACK_LAYER | ST_SCALED, 128 + 300, 128 + 100, 0);
	tiny.set(96, 200);
	CompactWords fixed = spriteObject(ST_BACK_LAYER | ST_SCALED | ST_FIXED_HOT_AREA, 128 + 300, 128 + 100, 0);
	fixed.set(96, 200);
	for (CompactWords *c : { &tiny, &fixed })
		c->set(52, 128 + 10).set(56, 128 + 20).set(60, 128 + 50).set(64, 128 + 60);
	open(testRoom(640, 400, 1), { tiny, fixed }, { frameOf(40, 20, Bytes(40 * 20, 150), "NONE") });
	queueObjects();
	_screen->draw();
	EXPECT_EQ(picturePixel(300, 100), roomPixel(300, 100)) << "nothing drawn";
	const Compact *drawn = _objects->fetchObject(0x20000);
	EXPECT_EQ((std::vector<int32>{ 128 + 300, 128 + 100, 128 + 300, 128 + 100 }),
	          (std::vector<int32>{ drawn->hotLeft, drawn->hotTop, drawn->hotRight, drawn->hotBottom }));
	const Compact *kept = _objects->fetchObject(0x20001);
	EXPECT_EQ((std::vector<int32>{ 128 + 10, 128 + 20, 128 + 50, 128 + 60 }),
	          (std::vector<int32>{ kept->hotLeft, kept->hotTop, kept->hotRight, kept->hotBottom }));
}

// A room wider than the view holds sprites wider than the view too: raw,
// run-length and run/copy frames are drawn whole however wide, within the
// room and the decoding buffer.
TEST_F(Sword1ScreenTest, ASpriteWiderThanTheViewIsDrawnInAWideRoom) {
	Bytes wide(700 * 2);
	for (int r = 0; r < 2; r++)
		for (int c = 0; c < 700; c++)
			wide[r * 700 + c] = (byte)(c < 640 ? 150 : 160);
	const struct {
		const char *name;
		Frame frame;
	} cases[] = {
		{ "raw", frameOf(700, 2, wide, "NONE") },
		{ "RLE7", frameOf(700, 2, rle7Bytes(wide), "RLE7") },
		{ "run/copy", frameOf(700, 2, runCopyBytes(wide), kRunCopyTag) },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		open(testRoom(784, 400, 1), { spriteObject(ST_BACK_LAYER, 128 + 20, 128 + 50, 0) }, { c.frame });
		queueObjects();
		_screen->draw();
		EXPECT_EQ(150, roomPixel(20, 50));
		EXPECT_EQ(150, roomPixel(20 + 639, 51));
		EXPECT_EQ(160, roomPixel(20 + 640, 50));
		EXPECT_EQ(160, roomPixel(20 + 699, 51));
		EXPECT_EQ(picturePixel(20 + 700, 50), roomPixel(20 + 700, 50));
	}
}

TEST_F(Sword1ScreenTest, ABigRoomScrollsToItsTargetAtMostEightPixelsAFrame) {
	Screen &screen = open(testRoom(784, 400, 1), {}, {});
	uint32 *vars = Logic::_scriptVars;
	EXPECT_EQ(2u, vars[SV_SCROLL_MODE]);
	EXPECT_EQ(144u, vars[SV_SCROLL_LIMIT_X]);
	EXPECT_EQ(0u, vars[SV_SCROLL_LIMIT_Y]);
	struct Step {
		int16 targetX;
		uint32 expectedX;
	} steps[] = {
		{ 500, 144 },  // the first frame jumps, clamped to the largest offset
		{ 0, 136 },    // then at most 8 a frame
		{ 0, 128 },
		{ 111, 126 },  // 17 away: 2
		{ 125, 125 },
		{ 125, 125 },
	};
	for (const Step &s : steps) {
		screen.updateScroll(s.targetX, 0);
		EXPECT_EQ(s.expectedX, vars[SV_SCROLL_X]) << "target " << s.targetX;
	}
	EXPECT_EQ(1u, vars[SV_SCROLL_MODE]);
	screen.draw();
	screen.updateScreen();
	EXPECT_EQ(picturePixel(125, 0), _system.screenPixel(0, 40));
	EXPECT_EQ(picturePixel(125 + 639, 399), _system.screenPixel(639, 439));
}

TEST_F(Sword1ScreenTest, AFrameBetweenTwoScrollPositionsShowsTheirAverage) {
	Screen &screen = open(testRoom(784, 400, 1), {}, {});
	uint32 *vars = Logic::_scriptVars;
	screen.updateScroll(500, 0);
	screen.draw();
	EXPECT_FALSE(screen.showHalfStepFrame()) << "the first frame jumps: no step between";
	screen.updateScreen();
	EXPECT_FALSE(screen.showHalfStepFrame()) << "no refresh pending";
	// From 144 towards 0: 8 pixels, the frame between at 140.
	screen.updateScroll(0, 0);
	ASSERT_EQ(136u, vars[SV_SCROLL_X]);
	screen.draw();
	vars[SV_PALETTE_DUE] = 1;
	EXPECT_FALSE(screen.showHalfStepFrame()) << "a palette change is due";
	vars[SV_PALETTE_DUE] = 0;
	markView(7);
	EXPECT_TRUE(screen.showHalfStepFrame());
	EXPECT_EQ(picturePixel(140, 0), _system.screenPixel(0, 40));
	EXPECT_EQ(picturePixel(140 + 639, 399), _system.screenPixel(639, 439));
	screen.updateScreen();
	EXPECT_EQ(picturePixel(136, 0), _system.screenPixel(0, 40));
}

TEST_F(Sword1ScreenTest, ChangedCellsAreCopiedInTheirFrameAndTheNextOnly) {
	Screen &screen = open(testRoom(640, 400, 1), { spriteObject(ST_BACK_LAYER, 128 + 32, 128 + 16, 0) },
	                      { frameOf(16, 8, Bytes(128, 201), "NONE") });
	screen.draw();
	screen.updateScreen();  // the room's first frame copies the whole view
	const struct {
		bool drawSprite;
		bool copied;
	} frames[] = { { true, true }, { false, true }, { false, false } };
	for (const auto &f : frames) {
		if (f.drawSprite)
			queueObjects();
		screen.draw();
		markView(99);
		screen.updateScreen();
		const byte expected = f.drawSprite ? 201 : picturePixel(32, 16);
		EXPECT_EQ(f.copied ? expected : 99, _system.screenPixel(32, 40 + 16));
		EXPECT_EQ(99, _system.screenPixel(60, 40 + 16)) << "a cell nothing was drawn in";
	}
}

TEST_F(Sword1ScreenTest, ChangedCellsFollowAScrollThatIsNoMultipleOfACell) {
	Screen &screen = open(testRoom(784, 480, 1), { spriteObject(ST_BACK_LAYER, 128 + 40, 128 + 20, 0) },
	                      { frameOf(24, 12, Bytes(24 * 12, 201), "NONE") });
	uint32 *vars = Logic::_scriptVars;
	vars[SV_SCROLL_MODE] = 0;
	vars[SV_SCROLL_X] = 8;
	vars[SV_SCROLL_Y] = 4;
	screen.updateScroll(0, 0);
	screen.draw();
	screen.updateScreen();
	queueObjects();
	screen.draw();
	markView(99);
	screen.updateScreen();
	// The sprite covers room pixels 40-63 x 20-31: cells 2-3 x 2-3, so
	// pixels 32-63 x 16-31 are copied, shifted by the scroll.
	struct Case {
		int roomX, roomY;
		bool copied;
	} cases[] = {
		{ 40, 20, true }, { 63, 31, true }, { 32, 16, true }, { 39, 19, true },
		{ 64, 20, false }, { 40, 32, false }, { 31, 20, false },
	};
	for (const Case &c : cases) {
		const byte onScreen = _system.screenPixel(c.roomX - 8, 40 + c.roomY - 4);
		if (c.copied)
			EXPECT_EQ(roomPixel(c.roomX, c.roomY), onScreen) << c.roomX << ", " << c.roomY;
		else
			EXPECT_EQ(99, onScreen) << c.roomX << ", " << c.roomY;
	}
	// The bottom row of the view is half a cell: nothing past row 439.
	EXPECT_EQ(99, _system.screenPixel(0, 439));
}

TEST_F(Sword1ScreenTest, PalettesAreSetAndFaded) {
	Room room = testRoom(640, 400, 1);
	room.palette[0] = Colour{ { 10, 20, 30 } };
	room.palette[1] = Colour{ { 63, 32, 1 } };
	room.spritePalette[0] = Colour{ { 5, 6, 7 } };
	SwordEngine::_state.fadeRooms = true;
	Screen &screen = open(room, {}, {});
	// A room entered with fading starts black and fades up in 16 frames.
	EXPECT_TRUE(screen.isFading());
	EXPECT_EQ(0, _system.palette()[4]);
	for (int frame = 0; frame < 16; frame++) {
		EXPECT_TRUE(screen.isFading()) << frame;
		screen.updateScreen();
	}
	EXPECT_FALSE(screen.isFading());
	const byte *pal = _system.palette();
	EXPECT_EQ(0, pal[0]) << "colour 0 is black whatever the palette holds";
	EXPECT_EQ(252, pal[4]);
	EXPECT_EQ(128, pal[5]);
	EXPECT_EQ(4, pal[6]);
	EXPECT_EQ(20, pal[184 * 4]);
	// Halfway down, then black after 15 frames.
	screen.startFadeOut();
	for (int frame = 0; frame < 8; frame++)
		screen.updateScreen();
	EXPECT_EQ(252 * 8 / 16, _system.palette()[4]);
	for (int frame = 8; frame < 15; frame++)
		screen.updateScreen();
	EXPECT_FALSE(screen.isFading());
	EXPECT_EQ(0, _system.palette()[4]);
	screen.startFadeOut();
	EXPECT_FALSE(screen.isFading()) << "a black screen does not fade out again";
}

TEST(Sword1ScreenCodecs, DecodersRoundTripAndStopAtTheirBuffer) {
	Bytes sprite;
	for (int i = 0; i < 300; i++)
		sprite.push_back(i % 37 < 20 ? (byte)(128 + i % 5) : (byte)(i % 3 ? 0 : 150));
	sprite.insert(sprite.end(), 200, 0);
	sprite.insert(sprite.end(), 130, 77);
	struct Case {
		const char *name;
		Bytes packed;
		bool (*decode)(const byte *, uint32, byte *, uint32);
	} cases[] = {
		{ "RLE7", rle7Bytes(sprite), Screen::decompressRLE7 },
		{ "RLE0", rle0Bytes(sprite), Screen::decompressRLE0 },
		{ "run/copy", runCopyBytes(sprite), Screen::decompressRunCopy },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes out(sprite.size() + 16, 0xEE);
		ASSERT_TRUE(c.decode(c.packed.data(), (uint32)c.packed.size(), out.data(), (uint32)sprite.size()));
		EXPECT_TRUE(std::equal(sprite.begin(), sprite.end(), out.begin()));
		// Into a buffer too small: the decoder stops at its end.
		Bytes small(100 + 16, 0xEE);
		EXPECT_FALSE(c.decode(c.packed.data(), (uint32)c.packed.size(), small.data(), 100));
		for (size_t i = 100; i < small.size(); i++)
			EXPECT_EQ(0xEE, small[i]) << i;
		// Data cut in the middle of a code ends the sprite without reading on.
		EXPECT_TRUE(c.decode(c.packed.data(), 1, out.data(), (uint32)sprite.size()));
	}
}

TEST_F(Sword1ScreenTest, TheLinePlotterDrawsOnePixelAStepAlongTheLongerAxis) {
	struct Case {
		const char *what;
		int x1, y1, x2, y2;
		int inside;  // pixels of the line inside the 640x400 room
	};
	const Case cases[] = {
		{ "horizontal", 10, 5, 30, 5, 21 },
		{ "vertical, upwards", 7, 90, 7, 60, 31 },
		{ "shallow", 0, 0, 40, 9, 41 },
		{ "steep, leftwards", 50, 10, 38, 70, 61 },
		{ "a diagonal", 100, 100, 80, 120, 21 },
		{ "a point", 3, 3, 3, 3, 1 },
		{ "leaving the room", 630, 390, 650, 410, 10 },
		{ "outside the room", -20, -5, -2, -30, 0 },
	};
	for (const Case &c : cases) {
		Room room = testRoom(640, 400, 1);
		room.picture.assign(640 * 400, 7);
		Screen &screen = open(room, {}, {});
		screen.draw();
		screen.plotLine(c.x1, c.y1, c.x2, c.y2);
		std::vector<std::pair<int, int>> plotted;
		for (int y = 0; y < 400; y++)
			for (int x = 0; x < 640; x++)
				if (roomPixel(x, y) == 0)
					plotted.push_back({ x, y });
		ASSERT_EQ((size_t)c.inside, plotted.size()) << c.what;
		if (!c.inside)
			continue;
		// One pixel for each step of the longer axis, each next to the
		// line's exact course.
		const bool wide = abs(c.x2 - c.x1) >= abs(c.y2 - c.y1);
		std::set<int> steps;
		for (const auto &p : plotted) {
			steps.insert(wide ? p.first : p.second);
			const double major = wide ? p.first : p.second;
			const double t = (wide ? c.x2 - c.x1 : c.y2 - c.y1) ? (major - (wide ? c.x1 : c.y1)) / (wide ? c.x2 - c.x1 : c.y2 - c.y1) : 0;
			const double exact = (wide ? c.y1 : c.x1) + t * (wide ? c.y2 - c.y1 : c.x2 - c.x1);
			EXPECT_LE(fabs((wide ? p.second : p.first) - exact), 1.0) << c.what << " at " << p.first << "," << p.second;
		}
		EXPECT_EQ(plotted.size(), steps.size()) << c.what;
		if (c.x1 >= 0 && c.y1 >= 0) {
			EXPECT_EQ(0, roomPixel(c.x1, c.y1)) << c.what;
		}
		if (c.x2 < 640 && c.y2 < 400) {
			EXPECT_EQ(0, roomPixel(c.x2, c.y2)) << c.what;
		}
	}
}

class Sword1ScreenBadDataTest : public Sword1ScreenTest {};

TEST_F(Sword1ScreenBadDataTest, RoomsWithoutARowOrALegalSizeEndTheGameNamingTheRoom) {
	struct Case {
		int width, height, layers;
		const char *message;
	} cases[] = {
		{ 0, 0, 0, "Room 2 has no entry in the room table" },
		{ 650, 400, 1, "Illegal screensize: 2: 650/400" },
		{ 640, 404, 1, "Illegal screensize: 2: 640/404" },
		{ 640, 400, 5, "Room 2: 5 layers in the room table" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Room room = testRoom(640, 400, c.layers < 1 ? 1 : (c.layers > 4 ? 4 : c.layers));
		room.row.width = c.width;
		room.row.height = c.height;
		room.row.layers = c.layers;
		EXPECT_DEATH(open(room, {}, {}), c.message);
	}
	Room shortPicture = testRoom(640, 400, 1);
	shortPicture.picture.resize(1000);
	EXPECT_DEATH(open(shortPicture, {}, {}), "Room 2: its picture 06020000 holds 1000 bytes, it needs 256000");
}

TEST_F(Sword1ScreenBadDataTest, ParallaxLinesStartingPastTheResourceDrawNothing) {
	Room room = testRoom(640, 400, 1);
	room.row.parallaxIds[0] = 0x06020030;
	std::vector<ParallaxLine> lines(400, ParallaxLine{ { 0, Bytes(200, 240) }, { 255, {} }, { 255, {} } });
	Bytes parallax = parallaxBytes(640, 400, lines, false);
	// The line table follows the 20-byte header; offsets that wrap round
	// when a run's two bytes are added, and ones at the very end.
	const uint32 badOffsets[] = { 0xFFFFFFFF, 0xFFFFFFFE, (uint32)parallax.size() - 1, (uint32)parallax.size() };
	for (int line = 0; line < 4; line++)
		for (int b = 0; b < 4; b++)
			parallax[20 + 4 * line + b] = (byte)(badOffsets[line] >> (8 * b));
	room.parallax.push_back(parallax);
	open(room, {}, {});
	_screen->draw();
	for (int line = 0; line < 4; line++)
		EXPECT_EQ(picturePixel(10, line), roomPixel(10, line)) << "line " << line;
	EXPECT_EQ(240, roomPixel(10, 4));
}

TEST_F(Sword1ScreenBadDataTest, AParallaxLineOfEmptyPairsEndsWithinTwiceItsWidth) {
	// Pairs of two zero counts pass no pixel; a line is read for at most
	// twice its area's width in pairs, so that pixels after more empty
	// pairs than that are not drawn (nor are the next lines' bytes read on).
	struct Case {
		int emptyPairs;
		bool drawn;
	} cases[] = { { 0, true }, { 1281, true }, { 1282, false }, { 20000, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.emptyPairs);
		Room room = testRoom(640, 400, 1);
		room.row.parallaxIds[0] = 0x06020030;
		ParallaxLine line(c.emptyPairs, { 0, {} });
		line.push_back({ 0, Bytes(5, 240) });
		line.push_back({ 255, {} });
		line.push_back({ 255, {} });
		line.push_back({ 255, {} });
		room.parallax.push_back(parallaxBytes(640, 400, std::vector<ParallaxLine>(2, line), false));
		open(room, {}, {});
		_screen->draw();
		EXPECT_EQ(c.drawn ? 240 : picturePixel(2, 1), roomPixel(2, 1));
	}
}

TEST_F(Sword1ScreenBadDataTest, EmptyPairsAmongRunsPassNoPixelAndCountTowardTheLinesPairs) {
	// Runs of empty pairs of every length around the words they are read
	// in, before, between and after pairs that draw; the line's pair count
	// takes each of them. The lines after them skip the view, and the
	// last one's empties run to the resource's end.
	const auto empties = [](int n) { return ParallaxLine(n, { 0, {} }); };
	const auto join = [](std::initializer_list<ParallaxLine> parts) {
		ParallaxLine line;
		for (const ParallaxLine &part : parts)
			line.insert(line.end(), part.begin(), part.end());
		return line;
	};
	const ParallaxLine rest = { { 255, {} }, { 255, {} }, { 255, {} } };
	struct Case {
		ParallaxLine line;
		std::vector<std::pair<int, int>> pixels;  // x and its colour, -1 for the picture's
	} cases[] = {
		{ join({ empties(3), { { 5, Bytes(4, 241) } }, empties(7), { { 2, Bytes(3, 242) } }, rest }),
		  { { 4, -1 }, { 5, 241 }, { 8, 241 }, { 9, -1 }, { 10, -1 }, { 11, 242 }, { 13, 242 }, { 14, -1 } } },
		{ join({ empties(1), { { 0, Bytes(1, 241) } }, empties(4), { { 0, Bytes(1, 242) } }, empties(5),
		         { { 0, Bytes(1, 243) } }, empties(8), { { 1, Bytes(1, 244) } }, empties(21), { { 0, Bytes(2, 245) } }, rest }),
		  { { 0, 241 }, { 1, 242 }, { 2, 243 }, { 3, -1 }, { 4, 244 }, { 5, 245 }, { 6, 245 }, { 7, -1 } } },
		// 1 + 1279 + 1 pairs are within the 1282 a 640-pixel line may take;
		// two more empties put the last pair past them.
		{ join({ { { 1, Bytes(1, 246) } }, empties(1279), { { 0, Bytes(1, 247) } }, rest }), { { 1, 246 }, { 2, 247 } } },
		{ join({ { { 1, Bytes(1, 246) } }, empties(1281), { { 0, Bytes(1, 247) } }, rest }), { { 1, 246 }, { 2, -1 } } },
		{ join({ { { 3, Bytes(2, 248) } }, empties(12) }), { { 3, 248 }, { 4, 248 }, { 5, -1 } } },  // line 399 too
	};
	const int lines = (int)(sizeof(cases) / sizeof(cases[0]));
	Room room = testRoom(640, 400, 1);
	room.row.parallaxIds[0] = 0x06020030;
	std::vector<ParallaxLine> table;
	for (const Case &c : cases)
		table.push_back(c.line);
	table.resize(400);
	table.back() = cases[lines - 1].line;
	Bytes parallax = parallaxBytes(640, 400, table, false);
	// One byte more, half a pair: the last line's empties end on it.
	parallax.push_back(0);
	room.parallax.push_back(parallax);
	open(room, {}, {});
	_screen->draw();
	for (int y = 0; y < lines; y++)
		for (const auto &pixel : cases[y].pixels)
			EXPECT_EQ(pixel.second < 0 ? picturePixel(pixel.first, y) : pixel.second, roomPixel(pixel.first, y))
			    << "line " << y << ", x " << pixel.first;
	for (int x = 0; x < 6; x++)
		EXPECT_EQ(x == 3 || x == 4 ? 248 : picturePixel(x, 399), roomPixel(x, 399)) << "x " << x;
}

TEST_F(Sword1ScreenBadDataTest, SpritesThatDoNotFitAreLeftOutWithAWarning) {
	Frame pastResource = frameOf(16, 8, rle7Bytes(Bytes(128, 201)), "RLE7");
	pastResource.claimedSize = 255;
	Frame rawPastResource = frameOf(16, 8, Bytes(64, 201), "NONE");
	struct Case {
		const char *name;
		Frame frame;
		int32 scaleBase;  // 0: not scaled
		const char *warning;
	} cases[] = {
		{ "RLE larger than the buffer", frameOf(300, 200, rle7Bytes(Bytes(60000, 201)), "RLE7"), 0,
		  "does not fit the decoding buffer" },
		{ "RLE0 larger than the buffer", frameOf(250, 250, rle0Bytes(Bytes(62500, 201)), "RLE0"), 0,
		  "does not fit the decoding buffer" },
		{ "too wide for the decoding buffer", frameOf(50001, 1, rle7Bytes(Bytes(50001, 201)), "RLE7"), 0,
		  "does not fit the decoding buffer" },
		{ "raw pixels past the resource", rawPastResource, 0, "runs past its resource" },
		{ "scaled past 160 columns", frameOf(200, 2, Bytes(400, 201), "NONE"), 65536, "does not fit the shrinking buffer" },
		{ "scaled by a factor from bad data", frameOf(600, 1, Bytes(600, 201), "NONE"), 0x40000000,
		  "does not fit the shrinking buffer" },
		{ "packed data past the resource", pastResource, 0, "run past its resource" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		CompactWords object = spriteObject(ST_BACK_LAYER | (c.scaleBase ? ST_SCALED : 0), 128 + 10, 128 + 10, 0);
		object.set(96, c.scaleBase);
		std::vector<Frame> frames = { c.frame };
		open(testRoom(640, 400, 1), { object }, frames);
		queueObjects();
		testing::internal::CaptureStderr();
		_screen->draw();
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		EXPECT_EQ(picturePixel(10, 10), roomPixel(10, 10));
	}
}

// A wide sprite placed far above the room by bad data is cut away whole,
// without the offset of its first visible row passing 32 bits.
TEST_F(Sword1ScreenBadDataTest, AWideSpriteFarAboveTheRoomIsCutAway) {
	open(testRoom(784, 400, 1), { spriteObject(ST_BACK_LAYER, 128 + 10, -4000000, 0) },
	     { frameOf(600, 1, Bytes(600, 201), "NONE") });
	queueObjects();
	_screen->draw();
	EXPECT_EQ(picturePixel(10, 0), roomPixel(10, 0));
}

} // End of anonymous namespace
