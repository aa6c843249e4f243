// The NES release's costume sets: switching sets brings the set's sprite
// tiles, its sprite colours and its four data blocks, keeps those blocks in
// memory, and a damaged resource never reaches past its own bytes or past
// the tile table.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/costume_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/nes_writer.h"
#include "test/support/byte_writer.h"

#include <memory>
#include <string.h>
#include <vector>

namespace {

using KlermTest::Assembler;

// The costume numbers of set 0's blocks; set 1's are one higher.
const int kDescriptions = 25, kTiles = 33, kPalette = 35;
const int kBlocksOfASet[] = {25, 27, 29, 31, 33, 35};

// Tile patterns like a sprite sheet's: runs of blank rows between rows of
// varied bits.
std::vector<byte> spritePatterns(int size, int seed) {
	std::vector<byte> p(size);
	uint32 r = 0x1234567u + seed;
	for (int i = 0; i < size; i++) {
		r = r * 1103515245u + 12345u;
		p[i] = (i / 16) % 3 == 0 ? 0 : (byte)(r >> 16);
	}
	return p;
}

struct NESGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start() {
		Assembler boot;
		boot.loadRoom(1).breakHere();
		KlermTest::Game game = KlermTarget::bootGame(boot);
		game.rooms.back() = KlermTest::pictureRoom(1, KlermTest::Picture(320, 128));
		game.numCostumes = 40;
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		e->_game.platform = Common::kPlatformNES;
	}

	void costume(int number, const std::vector<byte> &bytes) {
		byte *p = e->_res->createResource(Klerm::rtCostume, number, (uint32)bytes.size());
		memcpy(p, bytes.data(), bytes.size());
	}

	// Both sets: blocks that name their set and block, the tiles and a
	// palette whose entries show the colour exchange.
	void writeSets() {
		for (int set = 0; set < 2; set++) {
			for (int block : {25, 27, 29, 31})
				costume(block + set, KlermTest::nesResource({(byte)(block + set), 0x11, 0x22}));
			costume(kTiles + set, KlermTest::nesTileResource(spritePatterns(16 * 40, set)));
			std::vector<byte> palette = {0, 13, 29, 5, 0x30, 0x16, 0x27, 0x18, 0, 1, 2, 3, 4, 6, 7, 8};
			palette[15] = (byte)(40 + set);
			costume(kPalette + set, KlermTest::nesResource(palette));
		}
	}
};

TEST(KlermNESCostumeSet, ASetBringsItsTilesColoursAndBlocksAndKeepsThemLoaded) {
	NESGame g;
	g.start();
	g.writeSets();
	Klerm::KlermEngine *e = g.e;
	for (int set : {0, 1, 0}) {
		e->loadNESCostumeSet(set);
		EXPECT_EQ(set, e->_nesCostumeSet);
		const std::vector<byte> patterns = spritePatterns(16 * 40, set);
		EXPECT_EQ(0, memcmp(patterns.data(), e->_nesTiles[0], patterns.size())) << set;
		for (size_t i = patterns.size(); i < sizeof(e->_nesTiles[0]); i++)
			ASSERT_EQ(0, e->_nesTiles[0][i]) << "tile byte " << i << " of set " << set;
		// The ROM's 0 is the engine's 29, its 13 and 29 the engine's 0.
		const byte wantPalette[16] = {29, 0, 0, 5, 0x30, 0x16, 0x27, 0x18, 29, 1, 2, 3, 4, 6, 7, (byte)(40 + set)};
		EXPECT_EQ(0, memcmp(wantPalette, e->_nesPalette[1], 16)) << set;
		const byte *blocks[] = {e->_nesCostumeDescriptions, e->_nesCostumeLengths, e->_nesCostumeOffsets,
		                        e->_nesCostumeData};
		for (int i = 0; i < 4; i++) {
			ASSERT_TRUE(blocks[i]) << i;
			EXPECT_EQ(kBlocksOfASet[i] + set, blocks[i][0]) << "block " << i << " of set " << set;
			EXPECT_EQ(0x11, blocks[i][1]);
		}
		for (int block : kBlocksOfASet) {
			EXPECT_TRUE(e->_res->isLocked(Klerm::rtCostume, block + set)) << block + set;
			EXPECT_FALSE(e->_res->isLocked(Klerm::rtCostume, block + 1 - set)) << block + 1 - set;
		}
	}
	EXPECT_EQ(0, e->_nesTiles[1][0]);
}

TEST(KlermNESCostumeSet, DamagedSetsStayInsideTheirBytesAndTheTable) {
	struct Case {
		const char *what;
		int set;
		std::vector<byte> tiles, palette;
		int wantSet;
		size_t wantTileBytes;
		bool paletteKept;
	};
	// Runs that unpack to far more than the table holds.
	std::vector<byte> tooMany;
	for (int i = 0; i < 50; i++)
		tooMany.insert(tooMany.end(), 127, (byte)(i + 1));
	const std::vector<byte> oversized = KlermTest::nesTileResource(tooMany);
	// A length past the resource's end: the stream stops where the bytes do.
	std::vector<byte> longLength = KlermTest::nesTileResource({1, 2, 3, 4});
	longLength[0] = 0xFF;
	longLength[1] = 0xFF;
	const std::vector<byte> palette(16, 7);
	const Case cases[] = {
		{"tiles past the table", 0, oversized, KlermTest::nesResource(palette), 0, 4096, false},
		{"a length past the resource", 1, longLength, KlermTest::nesResource(palette), 1, 4, false},
		{"a palette cut short", 1, longLength, KlermTest::nesResource({1, 2, 3}), 1, 4, true},
		{"a set the release does not have", 7, longLength, KlermTest::nesResource(palette), 0, 4, false},
	};
	for (const Case &c : cases) {
		NESGame g;
		g.start();
		g.writeSets();
		Klerm::KlermEngine *e = g.e;
		const int set = c.wantSet;
		g.costume(kTiles + set, c.tiles);
		g.costume(kPalette + set, c.palette);
		memset(e->_nesTiles[1], 0xAB, sizeof(e->_nesTiles[1]));
		memset(e->_nesPalette[1], 0x3F, 16);
		e->loadNESCostumeSet(c.set);
		EXPECT_EQ(c.wantSet, e->_nesCostumeSet) << c.what;
		size_t filled = 0;
		while (filled < sizeof(e->_nesTiles[0]) && e->_nesTiles[0][filled])
			filled++;
		EXPECT_EQ(c.wantTileBytes, filled) << c.what;
		// The table after it is never written.
		for (size_t i = 0; i < sizeof(e->_nesTiles[1]); i++)
			ASSERT_EQ(0xAB, e->_nesTiles[1][i]) << c.what << ", byte " << i;
		EXPECT_EQ(c.paletteKept ? 0x3F : 7, e->_nesPalette[1][0]) << c.what;
		EXPECT_EQ(kDescriptions + set, e->_nesCostumeDescriptions[0]) << c.what;
	}
}

// A set's tile data fills the sprite table from its start; the tiles past
// it (the cursor's among them) are the ones the table already held.
TEST(KlermNESCostumeSet, ASetOfFewerTilesLeavesTheTilesPastItsOwn) {
	NESGame g;
	g.start();
	g.writeSets();
	Klerm::KlermEngine *e = g.e;
	const std::vector<byte> few = spritePatterns(16 * 2, 1);
	g.costume(kTiles + 1, KlermTest::nesTileResource(few));
	e->loadNESCostumeSet(0);
	const std::vector<byte> first = spritePatterns(16 * 40, 0);
	e->loadNESCostumeSet(1);
	EXPECT_EQ(0, memcmp(few.data(), e->_nesTiles[0], few.size()));
	EXPECT_EQ(0, memcmp(first.data() + few.size(), e->_nesTiles[0] + few.size(), first.size() - few.size()))
	    << "the tiles of set 0 past set 1's two were cleared";
}

// The set is saved from save version 47 on; an older save was made in the
// first set. Either way the set's tiles and colours, which are not in the
// save, come back with it. The sets stand in memory (the builder writes no
// NES files), so the load runs from the saved state on.
TEST(KlermNESCostumeSet, ALoadedStateComesBackInItsSetAnOlderOneInTheFirst) {
	struct Case {
		uint32 version;
		Common::Platform platform;
		int wantSet;
	};
	const Case cases[] = {
		{46, Common::kPlatformNES, 0},
		{47, Common::kPlatformNES, 1},
		{71, Common::kPlatformNES, 1},
		// Other platforms have no sets: nothing is changed or loaded.
		{46, Common::kPlatformPC, 1},
	};
	for (const Case &c : cases) {
		NESGame g;
		g.start();
		g.writeSets();
		Klerm::KlermEngine *e = g.e;
		e->_game.platform = c.platform;
		e->_nesCostumeSet = 1;
		Klerm::MemoryWriteStream state;
		Klerm::Serializer out(nullptr, &state, c.version);
		e->saveOrLoad(&out);
		memset(e->_nesTiles[0], 0, sizeof(e->_nesTiles[0]));
		Common::MemoryReadStream in(state.data(), state.size());
		Klerm::Serializer s(&in, nullptr, c.version);
		e->saveOrLoad(&s);
		ASSERT_FALSE(s.failed()) << c.version;
		e->upgradeLoadedState(c.version);
		e->rebuildAfterLoad();
		EXPECT_EQ(c.wantSet, e->_nesCostumeSet) << c.version << " " << c.platform;
		const bool loaded = c.platform == Common::kPlatformNES;
		const std::vector<byte> patterns = spritePatterns(16 * 40, c.wantSet);
		EXPECT_EQ(loaded, memcmp(patterns.data(), e->_nesTiles[0], patterns.size()) == 0) << c.version;
		EXPECT_EQ(loaded ? 40 + c.wantSet : 0, e->_nesPalette[1][15]) << c.version;
		e->_game.platform = Common::kPlatformPC;
	}
}

// The strips of the NES room renderer, open to the test.
struct OpenGdiNES : Klerm::GdiNES {
	explicit OpenGdiNES(Klerm::KlermEngine *e) : Klerm::GdiNES(e) {}
	using Klerm::GdiNES::decodeMask;
	using Klerm::GdiNES::drawStrip;
	using Klerm::GdiNES::prepareDrawBitmap;
};

// A room of NES tiles: the common tiles, the room's tile set after them, its
// name table of 4 columns centred on the screen, the attributes' palettes
// and the mask's columns.
TEST(KlermNESTiles, ARoomOfTilesIsDrawnFromItsNameTableAttributesAndPalette) {
	NESGame g;
	g.start();
	Klerm::KlermEngine *e = g.e;
	// Two common tiles, then the room's 16.
	const std::vector<byte> common = spritePatterns(2 * 16, 1), own = spritePatterns(16 * 16, 2);
	g.costume(37, KlermTest::nesTileResource(common));
	g.costume(38, KlermTest::nesTileResource(own));
	e->initNESSpriteTiles();
	ASSERT_EQ(2, e->_nesBaseTiles);

	ByteWriter gfx;
	gfx.u8(1);  // tile set 1: costume 38
	const byte palette[16] = {0, 13, 29, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18};
	gfx.raw(palette, 16);
	for (int row = 0; row < 16; row++) {
		gfx.u8(0x80 | 4);
		for (int col = 0; col < 4; col++)
			gfx.u8(2 + (row * 4 + col) % 16);
	}
	ByteWriter attributes;
	attributes.u8(0x80 | 64);
	for (int i = 0; i < 64; i++)
		attributes.u8((byte)(i * 37));
	ByteWriter mask;
	mask.u8(1).u8(1);
	for (int row = 0; row < 16; row++)
		mask.u8(0x81).u8(row < 8 ? 0x04 : 0x00);  // column 2 masked in the top half
	ByteWriter room;
	const uint32 gfxAt = 16, attrAt = gfxAt + (uint32)gfx.size(), maskAt = attrAt + (uint32)attributes.size();
	room.le16(0).le16(0).le16(4).le16(0).le16(0).le16(gfxAt).le16(attrAt).le16(maskAt).raw(gfx.bytes());
	room.raw(attributes.bytes()).raw(mask.bytes());
	byte *res = e->_res->createResource(Klerm::rtRoom, 2, (uint32)room.size());
	memcpy(res, room.data(), room.size());

	OpenGdiNES gdi(e);
	gdi.init();
	memcpy(gdi._maskPlaneOffsets, e->_gdi->_maskPlaneOffsets, sizeof(gdi._maskPlaneOffsets));
	gdi.roomChanged(2);
	EXPECT_EQ(14, e->_nesStartStrip);
	EXPECT_EQ(29, e->_nesPalette[0][0]);
	EXPECT_EQ(0, e->_nesPalette[0][1]);
	EXPECT_EQ(0, e->_nesPalette[0][2]);
	EXPECT_EQ(5, e->_nesPalette[0][3]);
	EXPECT_EQ(0, gdi._nes.nametable[5][1]);
	EXPECT_EQ(2 + (5 * 4 + 3) % 16, gdi._nes.nametable[5][5]);
	EXPECT_EQ(0, gdi._nes.nametable[5][6]);

	Klerm::VirtScreen vs = e->_virtscr[Klerm::kMainVirtScreen];
	vs.pitch = 8;
	std::vector<byte> strip(8 * 128);
	int wrong = 0;
	for (int s = 0; s < 4; s++) {
		gdi.drawStrip(strip.data(), &vs, s, 0, 32, 128, s, 0, 0);
		gdi.decodeMask(s, 0, 128, s, 2, 0, 0, false, 0);
		const int x = s + 2;
		for (int r = 0; r < 16; r++) {
			const int p = (gdi._nes.attributes[((r << 2) & 0x30) | ((x >> 2) & 0x0F)] >> (((r & 2) << 1) | (x & 2))) & 3;
			const byte *tile = e->_nesTiles[1] + (2 + (r * 4 + s) % 16) * 16;
			for (int i = 0; i < 8; i++) {
				for (int j = 0; j < 8; j++) {
					const int index = ((tile[i] >> (7 - j)) & 1) | (((tile[i + 8] >> (7 - j)) & 1) << 1) | (p << 2);
					wrong += strip[(r * 8 + i) * 8 + j] != e->_nesPalette[0][index];
				}
				// The mask: the tile's pixels where the room's mask column is set.
				const byte *m = gdi.getMaskBuffer(s, r * 8 + i, 1);
				ASSERT_TRUE(m);
				const bool masked = s == 2 && r < 8;
				EXPECT_EQ(masked ? (byte)(tile[i] | tile[i + 8]) : 0, *m) << s << " " << r << " " << i;
			}
		}
	}
	EXPECT_EQ(0, wrong);
	// The tiles of the common set come before the room's own.
	EXPECT_EQ(0, memcmp(e->_nesTiles[1], common.data(), common.size()));
	EXPECT_EQ(0, memcmp(e->_nesTiles[1] + 32, own.data(), own.size()));
}

// An object's palette changes cover its height in rows of 2 x 2 tiles, half
// its height in tiles: an object 3 tiles high changes one row of them.
TEST(KlermNESTiles, AnObjectOfOddHeightChangesTheAttributesOfHalfItsRows) {
	NESGame g;
	g.start();
	Klerm::KlermEngine *e = g.e;
	// Three rows of two tiles, then the palette bits: every block takes 3.
	ByteWriter object;
	for (int row = 0; row < 3; row++)
		object.u8(0x80 | 2).u8(1).u8(2);
	object.u8(0xFF);
	byte *res = e->_res->createResource(Klerm::rtRoom, 2, (uint32)object.size());
	memcpy(res, object.data(), object.size());
	e->_roomResource = 2;

	OpenGdiNES gdi(e);
	gdi.init();
	gdi._objectMode = true;
	Klerm::VirtScreen vs = e->_virtscr[Klerm::kMainVirtScreen];
	// Room column 4 is name table column 6: attribute byte 1, bits 2 and 3
	// for tile rows 0 and 1, bits 6 and 7 for rows 2 and 3.
	gdi.prepareDrawBitmap(res, &vs, 4, 0, 16, 24, 0, 2);
	EXPECT_EQ(1, gdi._nes.objectNametable[2][6]);
	EXPECT_EQ(2, gdi._nes.objectNametable[2][7]);
	EXPECT_EQ(0x0C, gdi._nes.objectAttributes[1]);
}

// An NES actor: its frame is a list of sprites in the costume set's
// blocks, read from the last, each tile in its palette group, mirrored with
// negated x when the actor faces right; a sprite off the screen is not drawn.
TEST(KlermNESCostumes, AFrameIsItsSpritesDrawnFromTheSpriteTiles) {
	for (const int direction : {270, 90}) {
		NESGame g;
		g.start();
		Klerm::KlermEngine *e = g.e;
		// Tiles 3 and 4 of the sprite table; the palette of the sprites.
		std::vector<byte> patterns(5 * 16, 0);
		for (int i = 0; i < 8; i++) {
			patterns[3 * 16 + i] = (byte)(0xC0 >> i);
			patterns[3 * 16 + 8 + i] = (byte)(i < 4 ? 0x0F : 0x00);
			patterns[4 * 16 + i] = 0x81;
			patterns[4 * 16 + 8 + i] = (byte)(1 << i);
		}
		g.costume(33, KlermTest::nesTileResource(patterns));
		std::vector<byte> palette(16);
		for (int i = 0; i < 16; i++)
			palette[i] = (byte)(40 + i);
		g.costume(35, KlermTest::nesResource(palette));
		// Costume 1 is entry 3 of the descriptions: frames from 0.
		g.costume(25, KlermTest::nesResource({9, 9, 9, 9, 9, 9, 0, 0}));
		g.costume(29, KlermTest::nesResource({0, 0}));
		// Two sprites: (y 0, tile 3, x 2, group 1) and (low bits first, y 8,
		// tile 4, x -4, group 2); and a third one above the screen (y -60), first.
		g.costume(31, KlermTest::nesResource({0x44, 3, 0x7C, 0x00, 3, 0x09, 0x88, 4, 0xF2}));
		g.costume(27, KlermTest::nesResource({2}));
		e->loadNESCostumeSet(0);
		// The animation table: every animation frame list at 48, one step.
		std::vector<byte> anims;
		for (int i = 0; i < 24; i++)
			anims.insert(anims.end(), {48, 1});
		anims.push_back(0);
		g.costume(1, KlermTest::nesResource(anims));

		Klerm::Actor *a = e->derefActor(1, "test");
		a->_costumeNum = 1;
		a->_direction = direction;
		Klerm::NESCostumeRenderer r(e);
		r._loader.decodeAnimation(a, 0, 0xFFFF);
		EXPECT_EQ(0, a->_limbState.stepPos[0]);
		EXPECT_EQ(1, a->_limbState.loopEnd[0]);
		Klerm::VirtScreen &vs = e->_virtscr[Klerm::kMainVirtScreen];
		for (int y = 0; y < vs.h; y++)
			memset(vs.getPixels(0, y), 0xEE, vs.w);
		r.setCostume(1);
		r._drawX = 100;
		r._drawY = 50;
		r._zPlane = 0;
		r._drawActorNum = 1;
		r.drawCostume(vs, e->_gdi->_numStrips, a, false);

		const bool flipped = direction == 90;
		std::vector<byte> want(vs.w * vs.h, 0xEE);
		struct Sprite {
			int y, tile, x, group;
			bool lowFirst;
		};
		const Sprite sprites[] = {{8, 4, -4, 2, true}, {0, 3, 2, 1, false}};
		for (const Sprite &sp : sprites) {
			const int x = flipped ? -sp.x : sp.x;
			const bool order = flipped ? !sp.lowFirst : sp.lowFirst;
			for (int ty = 0; ty < 8; ty++)
				for (int tx = 0; tx < 8; tx++) {
					const int bit = order ? tx : 7 - tx;
					const byte *t = e->_nesTiles[0] + sp.tile * 16;
					const int c = ((t[ty] >> bit) & 1) | (((t[ty + 8] >> bit) & 1) << 1) | (sp.group << 2);
					if (c & 3)
						want[(50 + sp.y + ty) * vs.w + 100 + x + tx] = e->_nesPalette[1][c];
				}
		}
		int wrong = 0;
		for (int y = 0; y < vs.h; y++)
			for (int x = 0; x < vs.w; x++)
				wrong += *vs.getPixels(x, y) != want[y * vs.w + x];
		EXPECT_EQ(0, wrong) << "facing " << direction;
		// The sprite off the screen still widens the actor's extent.
		EXPECT_EQ(50 - 60, r._extentTop) << direction;
		EXPECT_EQ(50 + 16, r._extentBottom) << direction;
	}
}

// A Commodore 64 actor standing still: the step table's second half picks
// each limb's cel, whose two-bit pixels are drawn twice as wide in the
// actor's colours, mirrored when the step code says so.
TEST(KlermC64Costumes, AStandingActorsLimbIsItsCelOfDoubledPixels) {
	for (const int direction : {270, 90}) {
		NESGame g;
		g.start();
		Klerm::KlermEngine *e = g.e;
		// Limb 0's cel: 2 bytes by 3 rows, one byte right, 10 rows up.
		const byte rows[3][2] = {{0xE4, 0x1B}, {0xFF, 0x00}, {0x40, 0x02}};
		const std::vector<byte> c = KlermTest::c64Costume(2, 3, 1, 10, {0xE4, 0x1B, 0xFF, 0x00, 0x40, 0x02});
		byte *res = e->_res->createResource(Klerm::rtCostume, 2, (uint32)c.size());
		memcpy(res, c.data(), c.size());

		Klerm::Actor *a = e->derefActor(1, "test");
		a->_direction = direction;
		a->_walkState = 0;
		Klerm::C64CostumeRenderer r(e);
		r.setCostume(2);
		EXPECT_EQ(11, r._loader._firstCelDepth);
		Klerm::VirtScreen &vs = e->_virtscr[Klerm::kMainVirtScreen];
		for (int y = 0; y < vs.h; y++)
			memset(vs.getPixels(0, y), 0xEE, vs.w);
		r._drawX = 100;
		r._drawY = 60;
		r._zPlane = 0;
		r._drawActorNum = 3;
		r.drawCostume(vs, e->_gdi->_numStrips, a, false);

		const bool flipped = direction == 90;
		const byte palette[4] = {0, 10, 6, 0};
		std::vector<byte> want(vs.w * vs.h, 0xEE);
		const int xOrigin = 100 - (int)a->_actorWidth / 2 + 4 + (flipped ? 0 : 8), yOrigin = 60 - 10;
		for (int row = 0; row < 3; row++)
			for (int j = 0; j < 2; j++) {
				const int x = xOrigin + (flipped ? 8 * (2 - 1 - j) : 8 * j);
				for (int p = 0; p < 4; p++) {
					const int v = flipped ? (rows[row][j] >> (2 * p)) & 3 : (rows[row][j] >> (6 - 2 * p)) & 3;
					if (v)
						want[(yOrigin + row) * vs.w + x + 2 * p] = want[(yOrigin + row) * vs.w + x + 2 * p + 1] = palette[v];
				}
			}
		int wrong = 0;
		for (int y = 0; y < vs.h; y++)
			for (int x = 0; x < vs.w; x++)
				wrong += *vs.getPixels(x, y) != want[y * vs.w + x];
		EXPECT_EQ(0, wrong) << "facing " << direction;
		EXPECT_EQ(50, r._extentTop);
		EXPECT_EQ(53, r._extentBottom);
	}
}


// A column of a Commodore 64 cel that starts within the last 8 pixels of
// the output still shows the pixels that fall inside it; none of it wraps
// round into the next row.
TEST(KlermC64Costumes, AColumnAtTheRightEdgeShowsItsPixelsInsideTheOutput) {
	NESGame g;
	g.start();
	Klerm::KlermEngine *e = g.e;
	// One byte by two rows of colour 2, no offsets.
	const std::vector<byte> c = KlermTest::c64Costume(1, 2, 0, 0, {0xAA, 0xAA});
	byte *res = e->_res->createResource(Klerm::rtCostume, 2, (uint32)c.size());
	memcpy(res, c.data(), c.size());
	Klerm::Actor *a = e->derefActor(1, "test");
	a->_direction = 270;
	a->_walkState = 0;
	Klerm::C64CostumeRenderer r(e);
	r.setCostume(2);
	Klerm::VirtScreen &vs = e->_virtscr[Klerm::kMainVirtScreen];
	vs.xstart = 0;
	for (int y = 0; y < vs.h; y++)
		memset(vs.pixels + y * vs.pitch, 0xEE, vs.pitch);
	// The column's origin: x - 12 + 4, so 4 pixels short of the edge.
	const int width = vs.pitch;
	r._drawX = width - 4 + 8;
	r._drawY = 60;
	r._zPlane = 0;
	r._drawActorNum = 3;
	r.drawCostume(vs, e->_gdi->_numStrips, a, false);
	for (int row = 60; row < 62; row++) {
		for (int x = width - 4; x < width; x++)
			EXPECT_EQ(6, vs.pixels[row * vs.pitch + x]) << "row " << row << ", x " << x;
		for (int x = 0; x < 4; x++)
			EXPECT_EQ(0xEE, vs.pixels[(row + 1) * vs.pitch + x]) << "wrapped into row " << row + 1 << ", x " << x;
	}
}


// The mask planes hold the strips of the whole room; an actor's pixels
// find their mask bits at the strips of the room they stand on, wherever
// the screen has scrolled to. Here the room is scrolled 8 strips and the
// mask covers the strips under the actor: the NES and C64 renderers both
// hide it, and draw it when the mask is clear.
struct ScrolledMaskCase {
	const char *name;
	bool nes;
};

int pixelsChangedBehindScrolledMask(bool nes, bool masked) {
	NESGame g;
	g.start();
	Klerm::KlermEngine *e = g.e;
	Klerm::Actor *a = e->derefActor(1, "test");
	a->_direction = 270;
	a->_walkState = 0;
	std::unique_ptr<Klerm::BaseCostumeRenderer> r;
	if (nes) {
		std::vector<byte> patterns(5 * 16, 0xFF);
		g.costume(33, KlermTest::nesTileResource(patterns));
		std::vector<byte> palette(16);
		for (int i = 0; i < 16; i++)
			palette[i] = (byte)(40 + i);
		g.costume(35, KlermTest::nesResource(palette));
		g.costume(25, KlermTest::nesResource({9, 9, 9, 9, 9, 9, 0, 0}));
		g.costume(29, KlermTest::nesResource({0, 0}));
		// One sprite: y 0, tile 3, x 0, group 1.
		g.costume(31, KlermTest::nesResource({0x00, 3, 0x01}));
		g.costume(27, KlermTest::nesResource({0}));
		e->loadNESCostumeSet(0);
		std::vector<byte> anims;
		for (int i = 0; i < 24; i++)
			anims.insert(anims.end(), {48, 1});
		anims.push_back(0);
		g.costume(1, KlermTest::nesResource(anims));
		a->_costumeNum = 1;
		Klerm::NESCostumeRenderer *n = new Klerm::NESCostumeRenderer(e);
		r.reset(n);
		n->_loader.decodeAnimation(a, 0, 0xFFFF);
		n->setCostume(1);
	} else {
		const std::vector<byte> c = KlermTest::c64Costume(1, 3, 0, 0, {0xFF, 0xFF, 0xFF});
		byte *res = e->_res->createResource(Klerm::rtCostume, 2, (uint32)c.size());
		memcpy(res, c.data(), c.size());
		Klerm::C64CostumeRenderer *k = new Klerm::C64CostumeRenderer(e);
		r.reset(k);
		k->setCostume(2);
	}
	Klerm::VirtScreen &vs = e->_virtscr[Klerm::kMainVirtScreen];
	vs.xstart = 64;
	for (int y = 0; y < vs.h; y++)
		memset(vs.pixels + y * vs.pitch, 0xEE, vs.pitch);
	// Plane 1 set on every row of the room strips 18 to 23 (x 144 to 191),
	// under an actor drawn at x 100 of the scrolled screen (room x 164).
	Klerm::Gdi &gdi = *e->_gdi;
	int maskRows = 0;
	for (int y = 0; y < vs.h; y++) {
		byte *m = gdi.getMaskBuffer(0, y, 1);
		if (!m)
			continue;
		maskRows++;
		for (int s = 18; s < 24 && s < gdi._numStrips; s++)
			m[s] = masked ? 0xFF : 0x00;
	}
	EXPECT_GE(maskRows, 80);
	r->_drawX = 100;
	r->_drawY = 60;
	r->_zPlane = 1;
	r->_drawActorNum = 1;
	r->drawCostume(vs, gdi._numStrips, a, false);
	int changed = 0;
	for (int y = 0; y < vs.h; y++)
		for (int x = 0; x < vs.pitch; x++)
			changed += vs.pixels[y * vs.pitch + x] != 0xEE;
	return changed;
}

TEST(KlermNESCostumes, AnActorOfAScrolledRoomIsMaskedByTheStripsItStandsOn) {
	const ScrolledMaskCase cases[] = {{"NES", true}, {"C64", false}};
	for (const ScrolledMaskCase &c : cases) {
		EXPECT_GT(pixelsChangedBehindScrolledMask(c.nes, false), 0) << c.name;
		EXPECT_EQ(0, pixelsChangedBehindScrolledMask(c.nes, true)) << c.name;
	}
}

} // End of anonymous namespace
