// The NES cartridge through the plugin, on a test cartridge whose layout
// the test hands the engine: the index and room files built from the
// cartridge, a room of NES tiles with its attributes, text in the letters
// of the character map, and the cursor from sprite tile 250.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/md5.h"
#include "engines/klerm/file.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/nes_rom_writer.h"
#include "test/engines/klerm/old_game_writer.h"

#include <functional>
#include <string>

namespace {

using KlermTest::NESGamePieces;
using KlermTest::V2Assembler;

const int kBooted = 103;

struct NESRig {
	KlermTarget t{"maniac"};
	Klerm::KlermEngine *e = nullptr;
	KlermTest::NESRomImage image;
	char md5[33];
	Klerm::KlermNESFile::KnownRom known;
	std::string out;

	~NESRig() { Klerm::KlermNESFile::setTestRoms(nullptr, 0); }

	int var(int n) const { return e->_klermVars[n]; }

	bool start(const NESGamePieces &pieces, const V2Assembler &boot) {
		image = KlermTest::nesRomImage(KlermTest::nesGame(pieces, boot.code()));
		const std::string file = t.dir.writeFile("Maniac Mansion (U).prg", image.bytes);
		if (!Common::md5_file_string(file.c_str(), md5))
			return false;
		known = {md5, "the test cartridge", 1, &image.layout};
		Klerm::KlermNESFile::setTestRoms(&known, 1);
		testing::internal::CaptureStdout();
		e = t.start();
		out = testing::internal::GetCapturedStdout();
		if (!e)
			return false;
		t.driver.setQuitAction([this] { e->quitGame(); });
		return true;
	}
};

// Bits b0 and b1 of pixel (x, y) of a tile of 16 bytes.
int tilePixel(const byte *tile, int x, int y) {
	return ((tile[y] >> (7 - x)) & 1) | (((tile[y + 8] >> (7 - x)) & 1) << 1);
}

// The NES screen: a band of 16 rows, the text line (16 pixels to the
// right), then the room.
const int kTextTop = 16, kTextLeft = 16;
const int kMainTop = 32;

TEST(KlermNESGame, ATestCartridgeStartsWithARoomOfTilesTextAndTheSpriteCursor) {
	NESRig rig;
	const NESGamePieces pieces = KlermTest::nesGamePieces();
	V2Assembler boot;
	// Actor 1 in costume 1 stands at column 20, row 50: pixel (160, 100).
	boot.raw({0xAB, 0}).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 20, 50).actorCostume(1, 1);
	boot.loadRoom(1).cursorCommand((0xF7 << 8) | 1).print(255, "HI");
	boot.assignVarByte(kBooted, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	ASSERT_TRUE(rig.start(pieces, boot)) << rig.t.lastError();
	EXPECT_NE(std::string::npos, rig.out.find("NES V1 game detected")) << rig.out;
	EXPECT_EQ(Common::kPlatformNES, rig.e->_game.platform);
	EXPECT_EQ(256, rig.e->_screenWidth);

	int wrong = 0, firstX = -1, firstY = -1, textAt = -1, spriteX = -1, spriteY = -1;
	TestSystem::CursorState cursor;
	GameDriver::Result r = rig.t.driver.play({
	    rig.t.driver.when([&] { return rig.var(kBooted) == 1; }, [] {}).within(3000),
	    rig.t.driver.after(500, [&] {
		    const byte *roomPalette = rig.e->_nesPalette[0];
		    for (int y = 0; y < 128; y++) {
			    for (int x = 0; x < 256; x++) {
				    const int col = x / 8, row = y / 8, column = col + 2;
				    const byte tile = pieces.nametable[row * NESGamePieces::kColumns + col];
				    const byte *pattern = &pieces.roomTiles[(tile - NESGamePieces::kCommonTiles) * 16];
				    const byte a = pieces.attributes[((row << 2) & 0x30) | ((column >> 2) & 0x0F)];
				    const int group = (a >> (((row & 2) << 1) | (column & 2))) & 3;
				    const byte want = roomPalette[(group << 2) | tilePixel(pattern, x % 8, y % 8)];
				    // The actor's sprites: its third lies 60 rows above it.
				    if (x >= 144 && x < 200 && y >= 32 && y < 120)
					    continue;
				    if (rig.t.system.screenPixel(x, kMainTop + y) != want && wrong++ == 0) {
					    firstX = x;
					    firstY = y;
				    }
			    }
		    }
		    // "HI" in the letters' tiles; the narrator's colour 0 takes the
		    // colours of the text without a colour of its own.
		    const byte *textPalette = roomPalette + 8;
		    for (int x0 = 0; x0 + 16 <= 256 && textAt < 0; x0 += 8) {
			    bool same = true;
			    for (int i = 0; i < 2 && same; i++) {
				    const byte *glyph = &pieces.commonTiles[pieces.charsetMap[(i ? 'I' : 'H') - 32] * 16];
				    for (int y = 0; y < 8 && same; y++)
					    for (int x = 0; x < 8 && same; x++)
						    same = rig.t.system.screenPixel(x0 + 8 * i + x, kTextTop + y) == textPalette[tilePixel(glyph, x, y)];
			    }
			    if (same)
				    textAt = x0;
		    }
		    // Sprite tile 3 in the sprite colours of group 1, transparent
		    // where its bits are 0, either way round.
		    const byte *tile3 = &pieces.spriteTiles[3 * 16];
		    for (int y0 = kMainTop; y0 + 8 <= kMainTop + 128 && spriteX < 0; y0++) {
			    for (int x0 = 0; x0 + 8 <= 256 && spriteX < 0; x0++) {
				    for (bool mirrored : {false, true}) {
					    bool same = true;
					    for (int y = 0; y < 8 && same; y++)
						    for (int x = 0; x < 8 && same; x++) {
							    const int v = tilePixel(tile3, mirrored ? 7 - x : x, y);
							    same = !v || rig.t.system.screenPixel(x0 + x, y0 + y) == rig.e->_nesPalette[1][4 + v];
						    }
					    if (same) {
						    spriteX = x0;
						    spriteY = y0;
					    }
				    }
			    }
		    }
		    cursor = rig.t.system.cursor();
		    rig.e->quitGame();
	    }),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, wrong) << "first at " << firstX << ", " << firstY;
	EXPECT_EQ(kTextLeft, textAt) << "the line of text";
	EXPECT_EQ(160 + 2, spriteX) << "the actor's sprite at its x offset";
	EXPECT_EQ(kMainTop + 100, spriteY);
	ASSERT_EQ(8u, cursor.w);
	ASSERT_EQ(8u, cursor.h);
	int wrongCursor = 0;
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 8; x++)
			wrongCursor += cursor.image[y * 8 + x] != rig.e->_nesPalette[1][tilePixel(&pieces.spriteTiles[250 * 16], x, y)];
	EXPECT_EQ(0, wrongCursor);
}

// The NES keeps the cursor flag in the interface state and replaces only
// the interface flags; its verbs stand one column further right, all in
// colour 1, and only the first 12 have keys; its sentence line starts 16
// pixels in, in colour 0.
TEST(KlermNESGame, TheInterfaceVerbsAndSentenceLineOfTheNES) {
	const int kOpenVerb = 5;
	struct Case {
		const char *what;
		std::function<void(V2Assembler &)> code;
		std::function<void(Klerm::KlermEngine_v2 *)> check;
	};
	const Case cases[] = {
		{"the cursor stays a flag of the state", [](V2Assembler &a) { a.cursorCommand(0x1700); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(0x10, e->_userState);
			 EXPECT_EQ(1, e->_userPut);
		 }},
		{"only the interface flags are replaced", [](V2Assembler &a) { a.cursorCommand(0x8500); },
		 [](Klerm::KlermEngine_v2 *e) { EXPECT_EQ(0x90, e->_userState); }},
		{"the cursor off clears its flag", [](V2Assembler &a) { a.cursorCommand(0x8700); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ(0x80, e->_userState);
			 EXPECT_EQ(0, e->_userPut);
		 }},
		{"verbs: keys for 12, one column in, colour 1",
		 [](V2Assembler &a) { a.newVerb(6, 1, 21, 12, "Push").newVerb(7, 10, 21, 13, "Pull"); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_EQ('v', e->_verbs[12].key);
			 EXPECT_EQ(0, e->_verbs[13].key);
			 EXPECT_EQ(16, e->_verbs[12].rect.left);
			 EXPECT_EQ(21 * 8, e->_verbs[12].rect.top);
			 EXPECT_EQ(1, e->_verbs[12].color);
			 EXPECT_EQ(1, e->_verbs[12].highlightColor);
			 EXPECT_EQ(1, e->_verbs[12].dimColor);
		 }},
		{"the sentence line", [=](V2Assembler &a) { a.doSentence(kOpenVerb, 0, 0, 2); },
		 [](Klerm::KlermEngine_v2 *e) {
			 EXPECT_STREQ("Open", (const char *)e->_sentenceBuf);
			 // Where the line ends: 16 pixels in, then four letters of 8.
			 EXPECT_EQ(16 + 4 * 8, e->_textSlots[2].xpos);
			 EXPECT_EQ(0, e->_textSlots[2].color);
		 }},
	};
	for (const Case &c : cases) {
		NESRig rig;
		V2Assembler boot;
		boot.raw({0xAB, 0}).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 20, 50).actorCostume(1, 1);
		boot.loadRoom(1).cursorCommand((0xF7 << 8) | 1).newVerb(kOpenVerb, 1, 20, 1, "Open");
		c.code(boot);
		boot.assignVarByte(kBooted, 1);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		ASSERT_TRUE(rig.start(KlermTest::nesGamePieces(), boot)) << rig.t.lastError();
		GameDriver::Result r = rig.t.driver.play({
		    rig.t.driver.when([&] { return rig.var(kBooted) == 1; }, [&] { rig.e->quitGame(); }).within(3000),
		}, 30000);
		ASSERT_TRUE(r.ok()) << c.what << ": " << r.failure;
		SCOPED_TRACE(c.what);
		c.check(static_cast<Klerm::KlermEngine_v2 *>(rig.e));
	}
}

} // End of anonymous namespace

namespace {

// A NES room narrower than the screen is widened to the screen's 256
// pixels; a wider one keeps its width, to scroll through.
TEST(KlermNESGame, ARoomIsAtLeastAsWideAsTheScreen) {
	NESRig rig;
	V2Assembler boot;
	boot.loadRoom(1).assignVarByte(kBooted, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	ASSERT_TRUE(rig.start(KlermTest::nesGamePieces(), boot)) << rig.t.lastError();
	rig.e->runBootscript();
	ASSERT_EQ(1, rig.e->_currentRoom);
	byte *room = rig.e->getResourceAddress(Klerm::rtRoom, rig.e->_roomResource);
	ASSERT_TRUE(room);
	struct Case {
		int tiles;
		int width;
	};
	const Case cases[] = {{28, 256}, {32, 256}, {40, 320}, {64, 512}};
	for (const Case &c : cases) {
		WRITE_LE_UINT16(room + 4, c.tiles);
		rig.e->initRoomSubBlocks();
		EXPECT_EQ(c.width, rig.e->_roomWidth) << c.tiles;
	}
}

} // End of anonymous namespace
