// An HE 72 game through the plugin on the headless system: "airport.he0"
// starts on its class, its boot script takes a string from the string
// stack, and a run-length image drawn while the room is first drawn waits
// in the queue and appears once, flipped and cut by the screen's edge as
// the reference draws it; an object of run-length rows shows where it
// stands; a line prints through the Wiz glyphs of its font. Beside them:
// floating objects over an HE 70 room change, objects' transparency, the
// one-piece room background with its mask planes, actors' aux blocks.

#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100, kName = 200, kFirstLetter = 101;
const int kImage = 1;
const int kTransparent = 5;
const byte kOpDrawWizImage = 0xCE;
const int kWidth = 640, kHeight = 480;

KlermTest::Picture imagePicture() {
	KlermTest::Picture p = KlermTest::detailedPicture(93, 47, 8, 21);
	// Holes the image shows the room through.
	for (int y = 0; y < p.height; y += 3)
		for (int x = y % 7; x < p.width; x += 7)
			p.at(x, y) = kTransparent;
	for (byte &c : p.pixels)
		if (c != kTransparent && c < 16)
			c += 16;
	return p;
}

// Plays the started game until its frame counter reaches frames, runs
// check there and quits.
void checkAtFrame(StackGame &g, int frames, const std::function<void()> &check) {
	EXPECT_EQ("", g.playUntil(kFrames, frames, check));
}

} // End of anonymous namespace

TEST(KlermHEGame, AnImageQueuedWhileTheRoomIsDrawnShowsFlippedAndCut) {
	const KlermTest::Picture roomPic = KlermTest::detailedPicture(kWidth, kHeight, 4, 9);
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	room.entryCode = room.exitCode = {0x65};
	const KlermTest::Picture image = imagePicture();

	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).pushString("Buzzy").push(-1).byte_(0xA4).byte_(7).word(kName);
	boot.arrayRead(kName, 0).writeVar(kFirstLetter);
	boot.loadRoom(1);
	// Drawn while the room's first frame is still to come: queued.
	boot.push(kImage).pushWord(-37).push(60).pushWord(Klerm::kWIFFlipX).byte_(kOpDrawWizImage);
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrames).jumpTo(top);

	StackGame g("airport");
	KlermTest::Game game = g.game(boot);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.images.push_back({kImage, 1, KlermTest::WizImage(image).rle(kTransparent).bytes()});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v72he *e = dynamic_cast<Klerm::KlermEngine_v72he *>(g.e);
	ASSERT_NE(nullptr, e);

	std::vector<byte> want = roomPic.pixels;
	KlermTest::referenceDraw(want, kWidth, kHeight, image, -37, 60, Klerm::kWIFFlipX, 0, 0, kWidth, kHeight, kTransparent);
	int covered = 0;
	for (size_t i = 0; i < want.size(); i++)
		covered += want[i] != roomPic.pixels[i];
	ASSERT_GT(covered, 1000);
	checkAtFrame(g, 3, [&] {
		int wrong = 0;
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < kWidth; x++)
				wrong += g.t.system.screenPixel(x, y) != want[y * kWidth + x];
		EXPECT_EQ(0, wrong);
		EXPECT_EQ(0, e->_wiz->_imagesNum);
		EXPECT_EQ('B', g.var(kFirstLetter));
	});
}

// From HE 70 an object image without strips is one block of run-length
// rows, drawn where the object stands and cut by the screen's edge.
TEST(KlermHEGame, AnObjectOfRunLengthRowsIsDrawnCutByTheScreen) {
	const KlermTest::Picture roomPic = KlermTest::detailedPicture(kWidth, kHeight, 4, 4);
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	room.entryCode = room.exitCode = {0x65};
	KlermTest::Object door;
	door.number = 5;
	door.x = 608;
	door.y = 96;
	door.width = 64;
	door.height = 40;
	door.wiz = true;
	door.images = {KlermTest::detailedPicture(64, 40, 8, 2)};
	for (byte &c : door.images[0].pixels)
		c |= 0x80;
	room.objects = {door};

	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1);
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrames);
	// Shown in state 1 from the second frame on.
	boot.pushVar(kFrames).push(2).op(KlermTest::kEq);
	const StackAssembler::Label skip = boot.jumpUnless();
	boot.push(door.number).push(1).byte_(0x61).byte_(63);
	boot.bind(skip);
	boot.jumpTo(top);

	StackGame g("airport");
	KlermTest::Game game = g.game(boot);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.numGlobalObjects = 10;
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();

	checkAtFrame(g, 5, [&] {
		int wrong = 0;
		for (int y = 0; y < kHeight; y++)
			for (int x = 0; x < kWidth; x++) {
				const bool inDoor = x >= 608 && y >= 96 && y < 136;
				const byte want = inDoor ? door.images[0].at(x - 608, y - 96) : roomPic.at(x, y);
				wrong += g.t.system.screenPixel(x, y) != want;
			}
		EXPECT_EQ(0, wrong);
	});
}

namespace {

// Room 1 of the screen's size with object 5 (16 x 24 at 64, 32) in it.
KlermTest::Room roomWithObject5() {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(kWidth, kHeight, 4, 4));
	room.entryCode = room.exitCode = {0x65};
	KlermTest::Object object;
	object.number = 5;
	object.x = 64;
	object.y = 32;
	object.width = 16;
	object.height = 24;
	object.images = {KlermTest::detailedPicture(16, 24, 4, 2)};
	room.objects = {object};
	return room;
}

// Starts the game of the boot script with that room as its only one and
// ten global objects; g.e stays null when it did not start.
void startInRoom(StackGame &g, const StackAssembler &boot, const KlermTest::Room &room) {
	KlermTest::Game game = g.game(boot);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.numGlobalObjects = 10;
	g.start(game);
}

} // End of anonymous namespace

// The HE 72 object finder: an object's polygon decides where it has one,
// its box otherwise, unless the game takes objects by polygon only; of the
// classes only the first is looked at.
TEST(KlermHEGame, ObjectsAreFoundByTheirPolygonsOrBoxesAndTheirFirstClass) {
	const int kPolygonsOnly = 76, kFound = 110;
	const KlermTest::Room room = roomWithObject5();

	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1);
	// Polygon 5, a square away from the box.
	boot.push(5).push(200).push(200).push(220).push(200).push(220).push(220).push(200).push(220).byte_(0xFB).byte_(68);
	// Class 5 of the object set.
	boot.push(5).list({0x85}).byte_(0x6E);
	struct Probe {
		int x, y, polygonsOnly;
	};
	const Probe probes[] = {{70, 40, 0}, {70, 40, 1}, {210, 210, 1}, {5, 5, 0}};
	int n = 0;
	for (const Probe &p : probes) {
		boot.setVar(kPolygonsOnly, p.polygonsOnly).push(p.x).push(p.y).byte_(0xA0).writeVar(kFound + n++);
	}
	// Classes 0x85 (must have 5) and 3 (not looked at); 0x06 (must not have 6).
	boot.setVar(kPolygonsOnly, 0).push(210).push(210).list({0x85, 3}).byte_(0x52).writeVar(kFound + n++);
	boot.push(210).push(210).list({0x05}).byte_(0x52).writeVar(kFound + n++);
	boot.push(210).push(210).list({0x06}).byte_(0x52).writeVar(kFound + n++);
	boot.breakHere().stopObjectCode();

	StackGame g("airport");
	startInRoom(g, boot, room);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	const int want[] = {5, 0, 5, 0, 5, 0, 5};
	for (int i = 0; i < n; i++)
		EXPECT_EQ(want[i], g.var(kFound + i)) << i;
}

// A state with bit 15 set is stored without a redraw; from HE 72 the
// object also leaves the draw queue.
TEST(KlermHEGame, AStateWithBit15LeavesTheStripsAndFromHE72TheDrawQueue) {
	for (const char *gameid : {"fbear", "airport"}) {
		StackGame g(gameid);
		const int width = g.heversion >= 71 ? kWidth : 320, height = g.heversion >= 71 ? kHeight : 144;
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(width, height, 4, 4));
		room.entryCode = room.exitCode = {0x65};
		KlermTest::Object door;
		door.number = 5;
		door.x = 64;
		door.y = 32;
		door.width = 16;
		door.height = 24;
		door.images = {KlermTest::detailedPicture(16, 24, 4, 2)};
		room.objects = {door};
		StackAssembler boot;
		boot.loadRoom(1).breakHere().push(5).pushWord(0x8005).byte_(0x70).breakHere().stopObjectCode();
		KlermTest::Game game = g.game(boot);
		game.rooms.clear();
		game.rooms.push_back(room);
		game.numGlobalObjects = 10;
		g.start(game);
		ASSERT_NE(nullptr, g.e) << gameid;
		g.e->runBootscript();
		g.e->clearDrawObjectQueue();
		g.e->addObjectToDrawQueue(g.e->getObjectIndex(5));
		g.e->runAllScripts();
		EXPECT_EQ(5, g.e->getState(5)) << gameid;
		// From HE 72 the object's entry is blanked in its place.
		ASSERT_EQ(1, g.e->_drawObjectQueNr) << gameid;
		EXPECT_EQ(g.heversion >= 72 ? 0 : g.e->getObjectIndex(5), g.e->_drawObjectQue[0]) << gameid;
	}
}

namespace {

// Room 1 of an HE 71 game with objects 50 and 60.
struct FloatingHEGame : StackGame {
	FloatingHEGame() : StackGame("freddi") {}

	static KlermTest::Object object(int number) {
		KlermTest::Object o;
		o.number = number;
		o.x = 64;
		o.y = 32;
		o.width = 16;
		o.height = 24;
		o.images = {KlermTest::detailedPicture(16, 24, 4, 2)};
		return o;
	}

	void startIt() {
		KlermTest::Game g = game(StackAssembler().loadRoom(1).breakHere().stopObjectCode());
		g.rooms.clear();
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(kWidth, kHeight, 4, 4));
		room.entryCode = room.exitCode = {0x65};
		room.objects = {object(50), object(60)};
		g.rooms.push_back(room);
		g.numGlobalObjects = 100;
		start(g);
		ASSERT_NE(nullptr, e) << t.lastError();
		e->runBootscript();
	}

	int floatingResources() const {
		int n = 0;
		for (int i = 1; i < e->_numFlObject; i++)
			n += e->getResourceAddress(Klerm::rtFlObject, i) != nullptr;
		return n;
	}
};

} // End of anonymous namespace

// From HE 70 a room change keeps a locked floating object aside and gives
// its record back after the new room's own objects (at once when entering
// room 0); an unlocked one is freed; one kept aside is not loaded twice.
TEST(KlermHEGame, LockedFloatingObjectsComeBackAfterTheNewRoomsObjects) {
	FloatingHEGame g;
	g.startIt();
	if (!g.e)
		return;
	Klerm::KlermEngine_v70he *e = static_cast<Klerm::KlermEngine_v70he *>(g.e);
	e->startScene(0, 0, 0);
	e->loadFlObject(50, 1);
	ASSERT_EQ(1, e->getObjectIndex(50));
	const int n = e->_objs[1].flObjectIndex;
	ASSERT_GT(n, 0);
	e->_res->lock(Klerm::rtFlObject, n);

	// The room's objects 50 and 60 take records 1 and 2, the kept copy 3.
	e->startScene(1, 0, 0);
	EXPECT_EQ(0, e->_objs[1].flObjectIndex);
	EXPECT_EQ(60, e->_objs[2].objectNumber);
	EXPECT_EQ(50, e->_objs[3].objectNumber);
	EXPECT_EQ(n, e->_objs[3].flObjectIndex);
	EXPECT_EQ(0, e->_numSavedFlObjects);

	// Kept aside, it is not copied again.
	e->clearRoomObjects();
	EXPECT_EQ(1, e->_numSavedFlObjects);
	e->loadFlObject(50, 1);
	EXPECT_EQ(1, g.floatingResources());
	EXPECT_EQ(-1, e->getObjectIndex(50));
	e->restoreFlObjects();
	EXPECT_EQ(n, e->_objs[1].flObjectIndex);

	e->startScene(0, 0, 0);
	EXPECT_EQ(n, e->_objs[1].flObjectIndex) << "room 0 restores them at once";
	EXPECT_EQ(0, e->_numSavedFlObjects);

	e->_res->unlock(Klerm::rtFlObject, n);
	e->startScene(1, 0, 0);
	EXPECT_EQ(0, g.floatingResources());
	EXPECT_EQ(0, e->_objs[3].objectNumber);
}

// HE images carry their transparency in the image header; other version 6
// games draw every object image transparent.
TEST(KlermHEGame, AnObjectsTransparencyComesFromItsImageHeader) {
	const struct Case {
		const char *gameid;
		int imageFlags, flags;
	} cases[] = {{"fbear", 0, 0}, {"fbear", 1, 1}, {"airport", 0, 0}, {"airport", 3, 1}, {"tentacle", 0, 1}};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		const int width = g.heversion >= 71 ? kWidth : 320, height = g.heversion >= 71 ? kHeight : 144;
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(width, height, 4, 4));
		room.entryCode = room.exitCode = {0x65};
		KlermTest::Object door = FloatingHEGame::object(5);
		door.imageFlags = c.imageFlags;
		room.objects = {door};
		KlermTest::Game game = g.game(StackAssembler().loadRoom(1).breakHere().stopObjectCode());
		game.rooms.clear();
		game.rooms.push_back(room);
		game.numGlobalObjects = 10;
		g.start(game);
		ASSERT_NE(nullptr, g.e) << c.gameid;
		g.e->runBootscript();
		const int i = g.e->getObjectIndex(5);
		ASSERT_GT(i, 0) << c.gameid;
		EXPECT_EQ(c.flags, g.e->_objs[i].flags) << c.gameid << " " << c.imageFlags;
	}
}

namespace {

// The "IM00" block of a room image ("RMIM": "RMIH", then "IM00").
std::vector<byte> im00Of(const std::vector<byte> &rmim) {
	const size_t at = 8 + READ_BE_UINT32(rmim.data() + 12);
	return std::vector<byte>(rmim.begin() + at, rmim.begin() + at + READ_BE_UINT32(rmim.data() + at + 4));
}

} // End of anonymous namespace

// An HE room background in one piece: the bit stream drawn whole or
// leaving its transparent colour's pixels as they were, a fill, a code of
// nothing; the mask planes decoded over the whole screen in every case,
// a strip without mask data keeping its plane as it was.
TEST(KlermHEGame, ARoomBackgroundInOnePieceDrawsItsCodesAndMaskPlanes) {
	const int kRoomTransparent = 5, kBefore = 7, kMaskBefore = 0xAA, kFill = 0x2A;
	KlermTest::Picture pic = KlermTest::detailedPicture(kWidth, kHeight, 8, 9);
	for (int y = 0; y < kHeight; y += 2)
		pic.at((y * 13) % kWidth, y) = kRoomTransparent;
	// Plane 1: strip 1 whole and a block of strips 2 to 5, rows 100 to 199;
	// the other strips are empty, stored without mask data.
	KlermTest::MaskPlane plane(kWidth, kHeight);
	for (int y = 100; y < 200; y++)
		for (int x = 16; x < 48; x++)
			plane.set(x, y);
	for (int y = 0; y < kHeight; y++)
		for (int x = 8; x < 16; x++)
			plane.set(x, y);

	StackGame g("freddi");
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.planes = {plane};
	room.transparentColor = kRoomTransparent;
	room.entryCode = room.exitCode = {0x65};
	KlermTest::Game game = g.game(StackAssembler().loadRoom(1).breakHere().stopObjectCode());
	game.rooms[0] = room;
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	ASSERT_EQ(2, g.e->_gdi->_numZBuffer);

	const std::vector<byte> zp01 = KlermTest::zplaneBlock(1, plane);
	const struct Case {
		const char *what;
		std::vector<byte> image;
		int shown;  // -1: the picture; -2: the picture over kBefore
	} cases[] = {
		{"bit stream", im00Of(KlermTest::bmapRoomImageBlock(pic, 8, {plane})), -1},
		{"transparent bit stream", im00Of(KlermTest::bmapRoomImageBlock(pic, 8, {plane}, true)), -2},
		{"fill", KlermTest::block("IM00", [&] {
			 std::vector<byte> b = KlermTest::block("BMAP", {150, kFill});
			 b.insert(b.end(), zp01.begin(), zp01.end());
			 return b;
		 }()),
		 kFill},
		{"unknown code", KlermTest::block("IM00", [&] {
			 std::vector<byte> b = KlermTest::block("BMAP", {151, kFill});
			 b.insert(b.end(), zp01.begin(), zp01.end());
			 return b;
		 }()),
		 kBefore},
	};
	Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	for (const Case &c : cases) {
		for (int y = 0; y < vs.h; y++) {
			memset(vs.getBackPixels(0, y), kBefore, vs.w);
			for (int s = 0; s < kWidth / 8; s++)
				*g.e->_gdi->getMaskBuffer(s, y, 1) = kMaskBefore;
		}
		g.e->_gdi->drawBMAPBg(c.image.data(), (uint32)c.image.size(), &vs);
		int wrongPixels = 0, wrongMask = 0;
		for (int y = 0; y < kHeight; y++) {
			for (int x = 0; x < kWidth; x++) {
				const byte p = pic.at(x, y);
				const int want = c.shown == -1 ? p : c.shown == -2 ? (p == kRoomTransparent ? kBefore : p) : c.shown;
				wrongPixels += vs.getPixels(x, y)[0] != want;
			}
			for (int s = 0; s < kWidth / 8; s++) {
				// Strips 1 to 5 hold mask data, the others none.
				const byte want = s >= 1 && s <= 5 ? plane.bits[y * (kWidth / 8) + s] : kMaskBefore;
				wrongMask += *g.e->_gdi->getMaskBuffer(s, y, 1) != want;
			}
		}
		EXPECT_EQ(0, wrongPixels) << c.what;
		EXPECT_EQ(0, wrongMask) << c.what;
	}
}

// Kernel functions 26 (an actor's aux block made empty, its visible flag
// kept) and 20 (a visible one queued); the queued areas are restored from
// the background before the actors are drawn, empty ones left alone.
TEST(KlermHEGame, AnActorsAuxBlockIsQueuedAndRestoredFromTheBackground) {
	auto sides = [](const Common::Rect &r) { return std::vector<int>{r.left, r.top, r.right, r.bottom}; };
	auto kernel = [](StackAssembler &s, int function) -> StackAssembler & {
		return s.push(function).push(1).push(2).byte_(0xC9);
	};
	StackAssembler boot;
	boot.loadRoom(1);
	kernel(boot, 26).breakHere();
	kernel(boot, 20).breakHere();
	kernel(boot, 20).breakHere().stopObjectCode();
	StackGame g("airport");
	KlermTest::Game game = g.game(boot);
	game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(kWidth, kHeight, 4, 4));
	game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v71he *e = static_cast<Klerm::KlermEngine_v71he *>(g.e);
	Klerm::Actor *a = e->derefActor(1, "test");
	a->_auxBlock.visible = true;
	a->_auxBlock.r = Common::Rect(10, 20, 30, 40);
	e->runBootscript();
	EXPECT_EQ(std::vector<int>({0, 0, -1, -2}), sides(a->_auxBlock.r)) << "26 empties the block";
	EXPECT_TRUE(a->_auxBlock.visible);

	a->_auxBlock.r = Common::Rect(10, 20, 30, 40);
	e->runAllScripts();
	ASSERT_EQ(1, e->_auxBlocksNum);
	EXPECT_EQ(std::vector<int>({10, 20, 30, 40}), sides(e->_auxBlocks[0].rect));
	a->_auxBlock.visible = false;
	e->runAllScripts();
	EXPECT_EQ(1, e->_auxBlocksNum) << "an invisible block is not queued";

	Klerm::VirtScreen &vs = e->_virtScreens[Klerm::kMainVirtScreen];
	for (int y = 0; y < vs.h; y++) {
		memset(vs.getPixels(0, y), 7, vs.w);
		memset(vs.getBackPixels(0, y), 9, vs.w);
	}
	e->processActors();
	EXPECT_EQ(0, e->_auxBlocksNum);
	EXPECT_EQ(9, vs.getPixels(10, 20)[0]);
	EXPECT_EQ(9, vs.getPixels(29, 39)[0]);
	EXPECT_EQ(7, vs.getPixels(30, 20)[0]);
	EXPECT_EQ(7, vs.getPixels(10, 40)[0]);

	// An actor whose costume has no auxiliary frames cannot draw one.
	e->queueAuxFrame(1, 9);
	EXPECT_EXIT(e->processActors(), testing::ExitedWithCode(1), "Assertion failed akax");
}

// A line printed in an HE 72 game through a font whose glyphs are Wiz
// images: its letters' set pixels in the line's colour where it was put,
// the room around and between them untouched.
TEST(KlermHEGame, ALinePrintsThroughTheWizGlyphsOfItsFont) {
	const int kTextX = 100, kTextY = 200, kTextColour = 77;
	const KlermTest::Picture roomPic = KlermTest::detailedPicture(kWidth, kHeight, 4, 9);
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	room.entryCode = room.exitCode = {0x65};
	KlermTest::Charset font;
	font.bitsPerPixel = 8;
	font.wizGlyphs = true;
	for (int c : {'A', 'B'}) {
		KlermTest::Picture glyph(6, 7);
		for (int y = 0; y < 7; y++)
			for (int x = 0; x < 6; x++)
				glyph.at(x, y) = ((x + y + c) % 3) == 0 ? 1 : 0;
		font.glyphs[c] = {glyph};
	}

	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).call(KlermTest::kOpCursorCommand, {1}, 156);
	boot.call(0xB4, {}, 254).call(0xB4, {kTextX, kTextY}, 65).call(0xB4, {kTextColour}, 66).call(0xB4, {}, 75).text("AB");
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrames).jumpTo(top);
	StackGame g("airport");
	KlermTest::Game game = g.game(boot);
	game.rooms[0] = room;
	game.charsets.push_back(font);
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	checkAtFrame(g, 5, [&] {
		int set = 0, wrong = 0;
		for (int y = 0; y < 7; y++)
			for (int x = 0; x < 12; x++) {
				const KlermTest::Picture &glyph = font.glyphs[x < 6 ? 'A' : 'B'].picture;
				const bool on = glyph.at(x % 6, y) == 1;
				const byte got = g.t.system.screenPixel(kTextX + x, kTextY + y);
				set += on;
				wrong += got != (on ? kTextColour : roomPic.at(kTextX + x, kTextY + y));
			}
		EXPECT_GT(set, 20);
		EXPECT_EQ(0, wrong);
		EXPECT_EQ(roomPic.at(kTextX + 13, kTextY + 3), g.t.system.screenPixel(kTextX + 13, kTextY + 3));
	});
}

// An object picked up joins the ego's inventory, from its own room for a
// room of 0; up to HE 70 it also turns untouchable and takes state 1, from
// HE 71 on it keeps its class and state.
TEST(KlermHEGame, APickedUpObjectIsMarkedTakenOnlyUpToHE70) {
	const int kEgo = 3;
	for (int heversion : {70, 71}) {
		SCOPED_TRACE(heversion);
		StackAssembler boot;
		boot.setVar(1, kEgo).loadRoom(1);
		boot.push(5).push(0).byte_(0x84);
		boot.breakHere().stopObjectCode();
		StackGame g("freddi");
		startInRoom(g, boot, roomWithObject5());
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		g.e->_game.heversion = (byte)heversion;
		g.e->runBootscript();
		EXPECT_EQ(kEgo, g.e->getOwner(5));
		EXPECT_EQ(5, g.e->findInventory(kEgo, 1));
		EXPECT_EQ(heversion <= 70, g.e->getClass(5, 32));
		EXPECT_EQ(heversion <= 70 ? 1 : 0, g.e->getState(5));
	}
}
