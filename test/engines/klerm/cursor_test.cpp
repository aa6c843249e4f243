// The cursor of the classic games as the backend gets it: the built-in
// shapes drawn in the colour of the animation step, shown by the cursor
// state, rectangles grabbed from memory, and loom's cursors made of font
// characters.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/detection.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"
#include "test/engines/klerm/bomp_writer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"
#include "test/engines/klerm/klerm_target.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string.h>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kFrameCounter = 100;
const int kVarTimerNext = 19;

struct CursorGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Klerm::KlermEngine_v5 *v5 = nullptr;

	void start(const std::function<void(Assembler &)> &script, const KlermTest::Game &extra = KlermTest::Game()) {
		Assembler boot;
		boot.move(kVarTimerNext, 4).loadRoom(1);
		script(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrameCounter).jumpTo(loop);
		KlermTest::Game game = extra;
		game.rooms = {KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5))};
		game.scripts = {{1, 1, boot.code()}};
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		v5 = static_cast<Klerm::KlermEngine_v5 *>(e);
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrameCounter] >= frame; }, std::move(act));
	}

	const TestSystem::CursorState &cursor() const { return t.system.cursor(); }
};

// The built-in shapes' rows (bit 15 the leftmost column) and hotspots.
const uint16 kCrossHair[16] = {0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0000, 0x7e3f,
                               0x0000, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0080, 0x0000};
const uint16 kArrow[16] = {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7c00, 0x7e00, 0x7f00,
                           0x7f80, 0x78c0, 0x7c00, 0x4600, 0x0600, 0x0300, 0x0300, 0x0180};

// How many pixels of the cursor differ from the shape in colour on 255.
int wrongCursorPixels(const TestSystem::CursorState &c, const uint16 *shape, byte color) {
	if (c.w != 16 || c.h != 16 || c.image.size() < 256)
		return 256;
	int wrong = 0;
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 16; x++)
			wrong += c.image[y * 16 + x] != ((shape[y] & (0x8000 >> x)) ? color : 255);
	return wrong;
}

TEST(KlermCursor, TheBuiltinCursorTurnsThroughItsColoursTwoFramesEach) {
	CursorGame g;
	g.start([](Assembler &a) { a.cursorCommand(1); });
	const byte colors[4] = {15, 15, 7, 8};
	std::vector<GameDriver::Step> steps;
	std::vector<int> seen;
	for (int frame = 2; frame < 12; frame++) {
		steps.push_back(g.atFrame(frame, [&] {
			EXPECT_TRUE(g.cursor().visible);
			EXPECT_EQ(8, g.cursor().hotspotX);
			EXPECT_EQ(7, g.cursor().hotspotY);
			EXPECT_EQ(255, g.cursor().keycolor);
			// The colour of the last even step drawn.
			const byte want = colors[((g.e->_cursor.animationStep - 1) >> 1) & 3];
			EXPECT_EQ(0, wrongCursorPixels(g.cursor(), kCrossHair, want)) << "step " << (int)g.e->_cursor.animationStep;
			seen.push_back(g.cursor().image[8]);
		}));
	}
	steps.push_back(g.atFrame(12, [&] { g.e->quitGame(); }));
	GameDriver::Result r = g.t.driver.play(steps, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	for (int color : {15, 7, 8})
		EXPECT_NE(seen.end(), std::find(seen.begin(), seen.end(), color)) << "colour " << color;
}

// The cursor's animation switch turns the colours in version 5; versions
// 3 and 4 keep their cursor.
TEST(KlermCursor, Versions3And4DoNotAnimateTheBuiltinCursor) {
	CursorGame g;
	g.start([](Assembler &) {});
	const Klerm::GameSettings game = g.e->_game;
	for (int version : {3, 4, 5}) {
		g.e->_game.version = version;
		g.e->_cursor.animate = 1;
		g.e->_cursor.animationStep = 2;
		g.v5->animateCursor();
		EXPECT_EQ(version == 5 ? 3 : 2, g.e->_cursor.animationStep) << version;
	}
	g.e->_game = game;
	g.t.driver.endEngine();
}

TEST(KlermCursor, ScriptsChooseTheShapeAndShowOrHideIt) {
	CursorGame g;
	// Cursor 2 (the arrow), shown; then hidden a few frames later by a
	// second "soft off".
	g.start([](Assembler &a) {
		a.raw({0x2C, 0x0C, 2}).cursorCommand(1);
		a.breakHere().breakHere().breakHere().breakHere().cursorCommand(5).cursorCommand(6).cursorCommand(6);
	});
	GameDriver::Result r = g.t.driver.play(
	    {g.t.driver.when([&] { return g.e->_cursor.animationStep >= 2; },
	               [&] {
		               EXPECT_TRUE(g.cursor().visible);
		               EXPECT_EQ(1, g.cursor().hotspotX);
		               EXPECT_EQ(1, g.cursor().hotspotY);
		               const byte color = g.cursor().image[1 * 16 + 1];
		               EXPECT_EQ(0, wrongCursorPixels(g.cursor(), kArrow, color));
	               }),
	     g.atFrame(2,
	               [&] {
		               EXPECT_FALSE(g.cursor().visible);
		               g.e->quitGame();
	               })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermCursor, GrabbedCursorsUpTo8192BytesAreTakenAndTransparencyReplacesAColour) {
	CursorGame g;
	g.start([](Assembler &) {});
	std::vector<byte> image(200 * 64);
	for (size_t i = 0; i < image.size(); i++)
		image[i] = (byte)(i * 31 % 253);
	g.e->_cursor.animate = 1;
	// 128 x 64 from a source 200 pixels wide: exactly 8192 bytes.
	g.e->grabCursor(image.data(), 128, 64, 200);
	EXPECT_EQ(0, g.e->_cursor.animate);
	ASSERT_EQ(128u, g.cursor().w);
	ASSERT_EQ(64u, g.cursor().h);
	int wrong = 0;
	for (int y = 0; y < 64; y++)
		for (int x = 0; x < 128; x++)
			wrong += g.cursor().image[y * 128 + x] != image[y * 200 + x];
	EXPECT_EQ(0, wrong);

	const byte color = image[5];
	std::vector<byte> before = g.cursor().image;
	g.e->setCursorTransparency(255);
	EXPECT_EQ(before, g.cursor().image);
	g.e->setCursorTransparency(color);
	int replaced = 0, kept = 0;
	for (size_t i = 0; i < before.size(); i++) {
		if (before[i] == color)
			replaced += g.cursor().image[i] == 255;
		else
			kept += g.cursor().image[i] == before[i];
	}
	EXPECT_EQ((int)std::count(before.begin(), before.end(), color), replaced);
	EXPECT_EQ((int)before.size() - replaced, kept);

	std::vector<byte> big(96 * 96);
	EXPECT_EXIT(g.e->grabCursor(big.data(), 96, 96, 96), testing::ExitedWithCode(1), "grabCursor: grabbed cursor too big");
}

// A rectangle of the screen is read from the buffer row by row at the
// screen's pitch: one reaching past a row's end goes on with the next row,
// as long as it stays inside the buffer.
TEST(KlermCursor, AScreenGrabPastARowsEndReadsOnFromTheNextRow) {
	CursorGame g;
	g.start([](Assembler &) {});
	Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	ASSERT_TRUE(vs.pixels);
	const int row = 2, x = vs.pitch - 8;
	for (int i = 0; i < 3 * vs.pitch; i++)
		vs.pixels[row * vs.pitch + i] = (byte)(1 + i * 7 % 251);
	g.e->grabCursor(x, vs.topline + row, 16, 2);
	ASSERT_EQ(16u, g.cursor().w);
	ASSERT_EQ(2u, g.cursor().h);
	int wrong = 0;
	for (int r = 0; r < 2; r++)
		for (int c = 0; c < 16; c++)
			wrong += g.cursor().image[r * 16 + c] != vs.pixels[(row + r) * vs.pitch + x + c];
	EXPECT_EQ(0, wrong);
	g.t.driver.endEngine();
}

TEST(KlermCursor, ABompImageBecomesTheCursorStripsWide) {
	CursorGame g;
	g.start([](Assembler &) {});
	// Two strips by one: 16 x 8 pixels.
	KlermTest::Picture pic = KlermTest::detailedPicture(16, 8, 8, 4);
	std::vector<byte> bomp = KlermTest::bompBlock(pic);
	g.e->_cursor.animate = 1;
	g.e->useBompCursor(bomp.data(), (uint32)bomp.size(), 2, 1);
	EXPECT_EQ(0, g.e->_cursor.animate);
	ASSERT_EQ(16u, g.cursor().w);
	ASSERT_EQ(8u, g.cursor().h);
	EXPECT_EQ(pic.pixels, g.cursor().image);
	std::vector<byte> big = KlermTest::bompBlock(KlermTest::Picture(96, 96));
	EXPECT_EXIT(g.e->useBompCursor(big.data(), (uint32)big.size(), 12, 12), testing::ExitedWithCode(1),
	            "useBompCursor: cursor too big \\(9216\\)");
}

TEST(KlermCursor, AnObjectImageBecomesTheCursorAndTheScreenStaysAsItWas) {
	CursorGame g;
	g.start([](Assembler &) {});
	GameDriver::Result r = g.t.driver.play({g.atFrame(1, [&] {
		Klerm::VirtScreen *vs = &g.e->_virtScreens[0];
		std::vector<byte> before;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 24; x++)
				before.push_back(*vs->getPixels(x, y));
		// Three strips by two, with transparent pixels in a transparent codec.
		KlermTest::Picture pic = KlermTest::detailedPicture(24, 16, 8, 6);
		for (int i = 0; i < 24 * 16; i += 5)
			pic.pixels[i] = 255;
		pic.codes = {KlermTest::kBasicColumnsTransparent + 8};
		std::vector<byte> im = KlermTest::imageBlock("IM01", pic);
		g.e->useImageCursor(im.data(), (uint32)im.size(), 3, 2);
		ASSERT_EQ(24u, g.cursor().w);
		ASSERT_EQ(16u, g.cursor().h);
		EXPECT_EQ(pic.pixels, g.cursor().image);
		std::vector<byte> after;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 24; x++)
				after.push_back(*vs->getPixels(x, y));
		EXPECT_EQ(before, after);
		g.e->quitGame();
	})},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermCursor, LoomDrawsCursorsFromFontCharactersOtherGamesStop) {
	// The last death comes while the game runs, with its timer thread: a
	// fork then may copy a lock that thread holds.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	KlermTest::Game extra;
	extra.charsets = {KlermTest::simpleFont("A")};
	CursorGame g;
	g.start([](Assembler &a) { a.initCharset(1); }, extra);
	// The builder's game is monkey2: the character cursors stop it.
	EXPECT_EXIT(g.v5->setBuiltinCursorImage(1, 'A'), testing::ExitedWithCode(1), "sub-opcode 10 \\(cursor 1, character 65\\)");
	EXPECT_EXIT(g.v5->setBuiltinCursorHotspot(1, 3, 4), testing::ExitedWithCode(1), "sub-opcode 11");

	GameDriver::Result r = g.t.driver.play({g.atFrame(2, [&] {
		g.e->_game.id = Klerm::GID_LOOM;
		g.v5->setBuiltinCursorImage(1, 'A');
		g.v5->setBuiltinCursorHotspot(1, 3, 4);
		const KlermTest::Picture &glyph = extra.charsets[0].glyphs['A'].picture;
		int wrong = 0;
		for (int y = 0; y < 17; y++)
			for (int x = 0; x < 16; x++) {
				const bool inGlyph = x < glyph.width && y < glyph.height && glyph.at(x, y) != 0;
				wrong += inGlyph != ((g.v5->_builtinCursorShapes[1][y] & (0x8000 >> x)) != 0);
			}
		EXPECT_EQ(0, wrong);
		// The new shape shows as cursor 1, at its new hotspot.
		g.e->_builtinCursorNumber = 1;
		g.v5->setBuiltinCursor(0);
		EXPECT_EQ(3, g.cursor().hotspotX);
		EXPECT_EQ(4, g.cursor().hotspotY);
		int glyphPixels = 0;
		for (int y = 0; y < glyph.height && y < 16; y++)
			for (int x = 0; x < glyph.width; x++)
				glyphPixels += glyph.at(x, y) != 0;
		EXPECT_EQ(glyphPixels, (int)std::count(g.cursor().image.begin(), g.cursor().image.end(), 15));
		EXPECT_EXIT(g.v5->setBuiltinCursorImage(4, 'A'), testing::ExitedWithCode(1), "index >= 0 && index < 4");
		g.e->quitGame();
	})},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// An engine of a version-2 game, never initialised: the cursor needs no
// more than the game's settings.
struct OldestGame {
	TestSystem system;
	Klerm::DetectorResult result;
	std::unique_ptr<Klerm::KlermEngine_v2> engine;

	OldestGame(int version, Common::Platform platform)
	    : result(KlermTarget::unstartedGame("maniac", Klerm::GID_MANIAC, version, 0, platform)),
	      engine(new Klerm::KlermEngine_v2(&system, result)) {}
};

TEST(KlermCursor, TheOldestGamesDrawCrossHairsOfTheirPlatform) {
	struct Case {
		const char *what;
		int version;
		Common::Platform platform;
		int n;
		byte color;
		uint w, h;
		int hotspotX, hotspotY;
	};
	const Case cases[] = {
		{"PC, version 2", 2, Common::kPlatformPC, 2, 7, 23, 21, 11, 10},
		{"PC, version 1", 1, Common::kPlatformPC, 3, 11, 23, 21, 11, 10},
		{"Amiga", 2, Common::kPlatformAmiga, 0, 15, 15, 15, 7, 7},
	};
	for (const Case &c : cases) {
		OldestGame g(c.version, c.platform);
		g.engine->setBuiltinCursor(c.n);
		const TestSystem::CursorState &cursor = g.system.cursor();
		ASSERT_EQ(c.w, cursor.w) << c.what;
		ASSERT_EQ(c.h, cursor.h) << c.what;
		EXPECT_EQ(c.hotspotX, cursor.hotspotX) << c.what;
		EXPECT_EQ(c.hotspotY, cursor.hotspotY) << c.what;
		// The pixels the cross-hair covers, as offsets from the hotspot.
		std::set<std::pair<int, int>> want;
		auto mirrored = [&](int dx, int dy) {
			for (int sx : {1, -1})
				for (int sy : {1, -1})
					want.insert({sx * dx, sy * dy});
		};
		if (c.platform == Common::kPlatformAmiga) {
			for (int d = 3; d <= 7; d++) {
				mirrored(d, 0);
				mirrored(0, d);
			}
			for (int j = 1; j <= 2; j++) {
				mirrored(j + 3, j);
				mirrored(j, j + 3);
			}
		} else {
			for (int d = 5; d <= 11; d++)
				mirrored(d, 0);
			for (int d = 3; d <= 10; d++)
				mirrored(0, d);
			for (int k = 1; k <= 3; k++) {
				mirrored(k + 5, k);
				mirrored(k, k + 3);
			}
			mirrored(7, 1);
			mirrored(1, 5);
		}
		EXPECT_EQ(c.platform == Common::kPlatformAmiga ? 36u : 62u, want.size()) << c.what;
		std::set<std::pair<int, int>> got;
		for (uint y = 0; y < cursor.h; y++)
			for (uint x = 0; x < cursor.w; x++) {
				const byte p = cursor.image[y * cursor.w + x];
				if (p != 255) {
					EXPECT_EQ(c.color, p) << c.what;
					got.insert({(int)x - c.hotspotX, (int)y - c.hotspotY});
				}
			}
		EXPECT_EQ(want, got) << c.what;
	}
}

// The NES cursor is sprite tile 250 in the sprite colours, the second set
// of four for cursor 3; its last pixel's colour is the transparent one.
TEST(KlermCursor, TheNESCursorIsSpriteTile250) {
	for (const int n : {1, 3}) {
		OldestGame g(1, Common::kPlatformNES);
		Klerm::KlermEngine_v2 *e = g.engine.get();
		byte *tile = e->_nesTiles[0] + 250 * 16;
		for (int i = 0; i < 8; i++) {
			tile[i] = (byte)(0xF0 >> (i % 4));  // plane 0
			tile[i + 8] = (byte)(i < 4 ? 0xAA : 0x00);  // plane 1
		}
		for (int i = 0; i < 16; i++)
			e->_nesPalette[1][i] = (byte)(40 + i);
		e->setBuiltinCursor(n);
		const TestSystem::CursorState &cursor = g.system.cursor();
		ASSERT_EQ(8u, cursor.w);
		ASSERT_EQ(8u, cursor.h);
		EXPECT_EQ(0, cursor.hotspotX);
		for (int i = 0; i < 8; i++)
			for (int j = 0; j < 8; j++) {
				const int b0 = (tile[i] >> (7 - j)) & 1, b1 = (tile[i + 8] >> (7 - j)) & 1;
				EXPECT_EQ(40 + (b0 | b1 << 1 | (n == 3 ? 4 : 0)), cursor.image[i * 8 + j]) << n << " at " << j << "," << i;
			}
		EXPECT_EQ(cursor.image[63], cursor.keycolor) << n;
	}
}

TEST(KlermCursor, TheLaterGamesDefaultCursorsAreArrows) {
	{
		TestSystem system;
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("samnmax", Klerm::GID_SAMNMAX, 6, 0, Common::kPlatformPC);
		Klerm::KlermEngine_v6 engine(&system, result);
		engine.setDefaultCursor();
		const TestSystem::CursorState &c = system.cursor();
		ASSERT_EQ(16u, c.w);
		ASSERT_EQ(13u, c.h);
		EXPECT_EQ(7, c.hotspotX);
		EXPECT_EQ(6, c.hotspotY);
		EXPECT_EQ(255, c.keycolor);
		// A white cross with black edges: row 6 white across, column 7 white
		// down, rows 5 and 7 black beside it.
		EXPECT_EQ(15, c.image[6 * 16 + 0]);
		EXPECT_EQ(15, c.image[0 * 16 + 7]);
		EXPECT_EQ(0, c.image[5 * 16 + 2]);
		EXPECT_EQ(0, c.image[12 * 16 + 6]);
		EXPECT_EQ(255, c.image[0 * 16 + 0]);
		EXPECT_EQ(255, c.image[6 * 16 + 15]);
	}
	{
		TestSystem system;
		const Klerm::DetectorResult result = KlermTarget::unstartedGame("freddi", Klerm::GID_HEGAME, 6, 70, Common::kPlatformPC);
		Klerm::KlermEngine_v70he engine(&system, result);
		engine.setDefaultCursor();
		const TestSystem::CursorState &c = system.cursor();
		ASSERT_EQ(32u, c.w);
		ASSERT_EQ(32u, c.h);
		EXPECT_EQ(2, c.hotspotX);
		EXPECT_EQ(2, c.hotspotY);
		EXPECT_EQ(2, c.targetScale);
		// Row 1 is 3800: columns 2 to 4 drawn; row 0 and rows from 22 empty.
		for (int x = 0; x < 32; x++) {
			EXPECT_EQ(x >= 2 && x <= 4 ? 254 : 5, c.image[1 * 32 + x]) << x;
			EXPECT_EQ(5, c.image[x]);
			EXPECT_EQ(5, c.image[22 * 32 + x]);
		}
		// The cursor's own colours: 254 white, 255 black.
		EXPECT_EQ(255, c.palette[254 * 4]);
		EXPECT_EQ(255, c.palette[254 * 4 + 2]);
		EXPECT_EQ(0, c.palette[255 * 4]);
	}
}

// A version-6 room holding object 7: its code header gives the size in
// pixels, its image header the hotspot, and image 1 holds a BOMP block.
std::vector<byte> v6CursorRoom(const KlermTest::Picture &pic, int imhdBytes) {
	using KlermTest::block;
	ByteWriter rmhd;
	rmhd.le16(320).le16(144).le16(1);
	ByteWriter cdhd;
	cdhd.le16(7).le16(0).le16(0).le16(pic.width).le16(pic.height).le16(0);
	ByteWriter imhd;
	imhd.le16(7).le16(1);
	while ((int)imhd.bytes().size() < 18)
		imhd.le16(0);
	imhd.le16(3).le16(5);
	std::vector<byte> imhdBytesV = imhd.bytes();
	imhdBytesV.resize(imhdBytes);
	ByteWriter obim;
	obim.raw(block("IMHD", imhdBytesV)).raw(block("IM01", KlermTest::bompBlock(pic)));
	ByteWriter room;
	room.raw(block("RMHD", rmhd.bytes())).raw(block("OBCD", block("CDHD", cdhd.bytes()))).raw(block("OBIM", obim.bytes()));
	return block("ROOM", room.bytes());
}

TEST(KlermCursor, TheLaterGamesTakeCursorsFromObjectImagesAndResetToTheArrow) {
	TestSystem system;
	const Klerm::DetectorResult result = KlermTarget::unstartedGame("samnmax", Klerm::GID_SAMNMAX, 6, 0, Common::kPlatformPC);
	Klerm::KlermEngine_v6 engine(&system, result);
	engine._numRooms = 2;
	engine._numLocalObjects = 4;
	engine._numGlobalObjects = 10;
	engine.allocateArrays();
	engine._res->allocResTypeData(Klerm::rtBuffer, 0, 10, "buffer", Klerm::kDynamicResTypeMode);
	engine.resetKlerm();
	// A reset leaves the arrow.
	EXPECT_EQ(16u, system.cursor().w);
	EXPECT_EQ(13u, system.cursor().h);

	KlermTest::Picture pic = KlermTest::detailedPicture(16, 8, 8, 4);
	const struct {
		const char *what;
		int imhdBytes;
		unsigned w, h;
	} cases[] = {
	    // Without the hotspot the cursor stays the arrow.
	    {"header short of the hotspot", 20, 16, 13},
	    {"whole header", 22, 16, 8},
	};
	for (const auto &c : cases) {
		engine.setDefaultCursor();
		std::vector<byte> room = v6CursorRoom(pic, c.imhdBytes);
		byte *res = engine._res->createResource(Klerm::rtRoom, 1, (uint32)room.size());
		memcpy(res, room.data(), room.size());
		engine.setCursorFromImg(7, 1, 1);
		const TestSystem::CursorState &cur = system.cursor();
		EXPECT_EQ(c.w, cur.w) << c.what;
		EXPECT_EQ(c.h, cur.h) << c.what;
		if (c.w == 16 && c.h == 8) {
			EXPECT_EQ(pic.pixels, cur.image) << c.what;
			EXPECT_EQ(3, cur.hotspotX);
			EXPECT_EQ(5, cur.hotspotY);
		}
	}
	// The room of the last case is loaded: it has no image for state 2.
	EXPECT_EXIT(engine.setCursorFromImg(7, 1, 2), testing::ExitedWithCode(1), "Assertion failed dataptr");
}

} // End of anonymous namespace
