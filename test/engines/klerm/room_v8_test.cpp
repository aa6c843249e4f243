// Rooms of version 8 on the 640 x 480 screen: the "comi" of the
// whole-program runs with its picture and mask plane, its door found by
// name, its actors in front of and behind the mask, a blast object and a
// translated line of text in the NUT font; and the objects of versions 7
// and 8.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/object.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/stack_game.h"

#include <string>

namespace {

using KlermTest::Picture;
using KlermTest::StackAssembler;

struct ComiGame {
	KlermTarget t{"comi"};
	Klerm::KlermEngine_v8 *e = nullptr;

	explicit ComiGame(const char *language = "en") {
		Common::ConfigManager::instance().set("language", language);
		Common::ConfigManager::instance().set("sfx_volume", 201);
		KlermTest::writeComiProgramGame(t.dir);
		e = static_cast<Klerm::KlermEngine_v8 *>(t.start());
		if (e)
			t.driver.setQuitAction([this] { e->quitGame(); });
	}

	// Plays until the scripts have counted the frames, then checks.
	void playUntil(int frames, const std::function<void()> &check) {
		GameDriver::Result r = t.driver.play({t.driver.when([&] { return e->_klermVars[KlermTest::kComiFramesVar] >= frames; },
		                                                    [&] {
			                                                    check();
			                                                    e->quitGame();
		                                                    })},
		                                     20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

// Where a pixel of the screen differs from what should be there.
struct Mismatch {
	int count = 0;
	std::string first;
	void check(int x, int y, int got, int want) {
		if (got != want && count++ == 0)
			first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) + " not " +
			        std::to_string(want);
	}
};

bool inside(int x, int y, int left, int top, int width, int height) {
	return x >= left && x < left + width && y >= top && y < top + height;
}

TEST(KlermRoomsV8, TheProgramsComiShowsItsRoomObjectsActorsBehindTheMaskAndBlasts) {
	ComiGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	const Picture room = KlermTest::detailedPicture(640, 480, 4, 21);
	const Picture door = KlermTest::comiDoorPicture();
	const Picture blast = KlermTest::comiBlastPicture();
	const Picture ego = KlermTest::egoCel();
	g.playUntil(3, [&] {
		EXPECT_EQ(640, g.t.system.getWidth());
		EXPECT_EQ(480, g.t.system.getHeight());
		// The door's record comes from its image, named as in the index.
		const int i = g.e->getObjectIndex(KlermTest::kComiDoor);
		ASSERT_GE(i, 0);
		EXPECT_EQ(KlermTest::kComiDoorX, g.e->_objs[i].x);
		EXPECT_EQ(KlermTest::kComiDoorY, g.e->_objs[i].y);
		EXPECT_EQ(32, g.e->_objs[i].width);
		Mismatch roomPixels, doorPixels, blastPixels, egoPixels;
		for (int y = 0; y < 480; y++)
			for (int x = 0; x < 640; x++) {
				const int got = g.t.system.screenPixel(x, y);
				const int ex = x - (KlermTest::kComiEgoX - 8), ey = y - (KlermTest::kComiEgoY - 24);
				if (inside(x, y, KlermTest::kComiTextX, KlermTest::kComiTextY - 20, 100, 60))
					continue;  // the text's, below
				if (inside(x, y, KlermTest::kComiDoorX, KlermTest::kComiDoorY, 32, 24))
					doorPixels.check(x, y, got, door.at(x - KlermTest::kComiDoorX, y - KlermTest::kComiDoorY));
				else if (inside(x, y, KlermTest::kComiBlastX, KlermTest::kComiBlastY, 16, 16))
					blastPixels.check(x, y, got, blast.at(x - KlermTest::kComiBlastX, y - KlermTest::kComiBlastY));
				else if (inside(ex, ey, 0, 0, 16, 24) && ego.at(ex, ey) != 0)
					egoPixels.check(x, y, got, 64 + ego.at(ex, ey));
				else
					roomPixels.check(x, y, got, room.at(x, y));
			}
		// The second actor stands wholly behind the mask: the room shows.
		EXPECT_EQ(0, roomPixels.count) << roomPixels.first;
		EXPECT_EQ(0, doorPixels.count) << doorPixels.first;
		EXPECT_EQ(0, blastPixels.count) << blastPixels.first;
		EXPECT_EQ(0, egoPixels.count) << egoPixels.first;
		EXPECT_EQ(100, g.e->_klermVars[KlermTest::kComiSfxVar]) << "the registry's SFX Volume is half of sfx_volume";
	});
}

// An object's image block is drawn with the size it claims, as far as the
// room holds it: a size past the room's end had the mask planes read there.
TEST(KlermRoomsV8, AnImageBlockClaimingMoreThanTheRoomHoldsEndsWithTheRoom) {
	ComiGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.playUntil(2, [&] {
		const int i = g.e->getObjectIndex(KlermTest::kComiDoor);
		ASSERT_GE(i, 0);
		const Klerm::ObjectData &od = g.e->_objs[i];
		byte *image = const_cast<byte *>(g.e->getObjectImage(g.e->getObjectImageBlock(od), g.e->getState(od.objectNumber)));
		ASSERT_TRUE(image);
		const byte *room = g.e->getResourceAddress(Klerm::rtRoom, g.e->_roomResource);
		const uint32 rest = g.e->getResourceSize(Klerm::rtRoom, g.e->_roomResource) - (uint32)(image - room);
		const uint32 size = READ_BE_UINT32(image + 4);
		ASSERT_LT(size, rest);
		struct Case {
			uint32 claimed, drawn;
		};
		const Case cases[] = {{size, size}, {rest, rest}, {rest + 1, rest}, {0x7FFFFFFF, rest}};
		for (const Case &c : cases) {
			WRITE_BE_UINT32(image + 4, c.claimed);
			EXPECT_EQ(c.drawn, g.e->imageSizeInRoom(image)) << c.claimed;
			g.e->drawObject(i, 0);
		}
		WRITE_BE_UINT32(image + 4, size);
	});
}

// The engine's own mask plane search, which the drawing keeps to itself.
struct MaskPlaneSearch : Klerm::Gdi {
	static int collect(Klerm::Gdi &gdi, const std::vector<byte> &image, const byte **planes, const byte **ends) {
		return (gdi.*&MaskPlaneSearch::collectMaskPlanes)(image.data(), (uint32)image.size(), planes, ends);
	}
};

// Version 8 keeps a table of the mask planes after the strips; its offsets
// count from 16 bytes into it. A table cut shorter than that holds no plane,
// and every plane found lies inside the image with its block header.
TEST(KlermRoomsV8, TheMaskPlanesOfAnImageLieInsideIt) {
	ComiGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	// As a room of two mask planes sets it.
	g.e->_gdi->_numZBuffer = 3;
	struct Case {
		uint32 tableBytes;
		bool plane;
	};
	// The image: its header and strip count (no strips), then the table:
	// a tag, its size, and the first plane's offset 0.
	const Case cases[] = {{8, false}, {12, false}, {15, false}, {16, false}, {23, false}, {24, true}, {40, true}};
	for (const Case &c : cases) {
		std::vector<byte> image(24 + c.tableBytes, 0);
		WRITE_BE_UINT32(image.data() + 24 + 4, 64);
		const byte *planes[Klerm::kMaxZPlaneList], *ends[Klerm::kMaxZPlaneList];
		MaskPlaneSearch::collect(*g.e->_gdi, image, planes, ends);
		EXPECT_EQ(c.plane, planes[1] != nullptr) << c.tableBytes << " bytes of table";
		const byte *end = image.data() + image.size();
		for (int i = 1; i < Klerm::kMaxZPlaneList; i++) {
			if (!planes[i])
				continue;
			EXPECT_LE(planes[i] + Klerm::kBlockHeaderSize, end) << c.tableBytes << " bytes, plane " << i;
			EXPECT_LE(ends[i], end) << c.tableBytes << " bytes, plane " << i;
		}
	}
}

// The blast text is the tagged line: in English as written, in German
// from "language.tab", drawn in the NUT font's glyphs at the slot's place.
TEST(KlermRoomsV8, TheBlastTextIsTheTranslatedLineInTheNutFont) {
	struct Case {
		const char *language;
		int letters;
	};
	for (const Case &c : {Case{"en", 5}, Case{"de", 2}}) {
		ComiGame g(c.language);
		ASSERT_TRUE(g.e) << g.t.lastError();
		const Picture room = KlermTest::detailedPicture(640, 480, 4, 21);
		g.playUntil(3, [&] {
			// Each glyph's ring of colour 7 stands at its top row and first
			// column; past the last letter the room shows.
			const int top = KlermTest::kComiTextY, w = KlermTest::kComiGlyphWidth;
			for (int i = 0; i < c.letters; i++) {
				EXPECT_EQ(7, g.t.system.screenPixel(KlermTest::kComiTextX + i * w, top + 3)) << c.language << " letter " << i;
				EXPECT_EQ(KlermTest::kComiTextColor, g.t.system.screenPixel(KlermTest::kComiTextX + i * w + 2, top + 3))
				    << c.language << " letter " << i;
			}
			const int after = KlermTest::kComiTextX + c.letters * w + 2;
			EXPECT_EQ(room.at(after, top + 3), g.t.system.screenPixel(after, top + 3)) << c.language;
		});
	}
}

} // End of anonymous namespace

namespace {

// The objects of versions 7 and 8: position, size, parent and facing from
// the image header (version 8's found by the object's name), the walk-to
// point as a hot spot, and an object of another room copied in as a
// floating object with its code (version 8's from the room's code
// resource).
TEST(KlermObjectsV7V8, RecordsComeFromTheImageHeaderAndFloatingObjectsCopyTheirCode) {
	const struct Case {
		const char *game;
		int version;
		int width, height;
		int facing;  // as stored: version 7 a direction code, version 8 an angle
		int direction;
		std::vector<byte> loadFloating;
	} cases[] = {
		// Both load the object from the room the index gives it:
		// o6_resourceRoutines 119 ...
		{"dig", 7, 320, 200, 1, 90, {0x9B, 119}},
		// ... and o8_resourceRoutines 0x3E.
		{"comi", 8, 640, 480, 180, 180, {0xAA, 0x3E}},
	};
	for (const Case &c : cases) {
		KlermTest::Object door;
		door.number = 40;
		door.x = 64;
		door.y = 96;
		door.width = 32;
		door.height = 24;
		door.walkX = 80;
		door.walkY = 130;
		door.facing = c.facing;
		door.parentState = 1;
		door.images = {KlermTest::detailedPicture(32, 24, 4, 3)};
		KlermTest::Object lamp = door;
		lamp.number = 41;
		lamp.x = 16;
		lamp.verbs = {{7, StackAssembler(c.version).stopObjectCode().code()}};
		KlermTest::Room first = KlermTest::pictureRoom(1, KlermTest::detailedPicture(c.width, c.height, 4, 1));
		KlermTest::Room second = KlermTest::pictureRoom(2, KlermTest::detailedPicture(c.width, c.height, 4, 2));
		first.objects = {door};
		second.objects = {lamp};
		first.entryCode = first.exitCode = second.entryCode = second.exitCode = StackAssembler(c.version).stopObjectCode().code();
		StackAssembler boot(c.version);
		boot.loadRoom(1).pushWord(41).raw(c.loadFloating).stopObjectCode();
		StackGame g(c.game, c.version);
		KlermTest::Game game = g.game(boot);
		game.rooms = {first, second};
		game.numGlobalObjects = 100;
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->runBootscript();
		const int i = g.e->getObjectIndex(40);
		ASSERT_GE(i, 0) << c.game;
		const Klerm::ObjectData &od = g.e->_objs[i];
		EXPECT_EQ(64, od.x) << c.game;
		EXPECT_EQ(96, od.y) << c.game;
		EXPECT_EQ(32, od.width) << c.game;
		EXPECT_EQ(24, od.height) << c.game;
		EXPECT_EQ(1, od.parentState) << c.game;
		g.e->putState(40, 1);
		int x = 0, y = 0, dir = 0;
		g.e->getObjectXYPos(40, x, y, dir);
		EXPECT_EQ(80, x) << c.game << ": the hot spot of state 1";
		EXPECT_EQ(130, y) << c.game;
		EXPECT_EQ(c.direction, dir) << c.game;

		const int f = g.e->getObjectIndex(41);
		ASSERT_GE(f, 0) << c.game << ": the floating object";
		EXPECT_NE(0, g.e->_objs[f].flObjectIndex) << c.game;
		EXPECT_EQ(16, g.e->_objs[f].x) << c.game;
		const byte *code = g.e->getObjectCodePointer(41);
		ASSERT_TRUE(code) << c.game;
		EXPECT_EQ(MKTAG('O', 'B', 'C', 'D'), READ_BE_UINT32(code)) << c.game;
	}
}

} // End of anonymous namespace

namespace {

// Get function 216: the blast object under a point, searched from the last
// queued down, leaving out the untouchable ones (class 32); the point is
// taken in the camera's strip and below the screen's top.
TEST(KlermRoomsV8, TheBlastObjectAtAPointIsTheTopmostTouchableOne) {
	ComiGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	g.e->_blastObjectQueuePos = 0;
	g.e->enqueueObject(KlermTest::kComiDoor, 100, 100, 0, 0, 255, 255, 1, 0);
	g.e->enqueueObject(KlermTest::kComiBlastObject, 110, 104, 0, 0, 255, 255, 1, 0);
	const int x = 112 - (g.e->camera._cur.x & 7), y = 106 - g.e->_screenTop;
	EXPECT_EQ(KlermTest::kComiBlastObject, g.e->blastObjectAt(x, y)) << "the later one";
	EXPECT_EQ(KlermTest::kComiDoor, g.e->blastObjectAt(x - 12, y)) << "the door alone there";
	g.e->putClass(KlermTest::kComiBlastObject, 32, true);
	EXPECT_EQ(KlermTest::kComiDoor, g.e->blastObjectAt(x, y)) << "an untouchable one is passed over";
	EXPECT_EQ(0, g.e->blastObjectAt(x - 13, y)) << "left of the door";
	EXPECT_EQ(0, g.e->blastObjectAt(x, y + 100));
}

} // End of anonymous namespace

namespace {

// Version 8 states a room's height in 32 bits: a room taller than the 16
// bits of the other versions is cut to them with a warning, not allocated.
TEST(KlermRoomsV8, ARoomTallerThanSixteenBitsIsCut) {
	KlermTest::Room room{1, {KlermTest::roomHeaderBlock(640, 0x40000000, 0, 8),
	                         KlermTest::v8ImageTable({KlermTest::v8ImageBlock(KlermTest::detailedPicture(640, 8, 4, 3))})}};
	StackGame g("comi", 8);
	KlermTest::Game game = g.game(StackAssembler(8).loadRoom(1).stopObjectCode());
	game.rooms = {room};
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	EXPECT_EQ(0xFFFF, g.e->_roomHeight);
	EXPECT_EQ(0xFFFF, g.e->VAR(g.e->VAR_ROOM_HEIGHT));
}

} // End of anonymous namespace
