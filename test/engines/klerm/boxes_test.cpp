// Walk boxes of a built room entered through the plugin: the geometry, the
// path through the box matrix, the matrix the engine builds, scale slots,
// and box data that says more than it holds.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "engines/klerm/actor.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <string>
#include <string.h>
#include <vector>

namespace {

using KlermTest::Assembler;

// Three boxes in a row: 0 touches 1, 1 touches 2.
std::vector<KlermTest::Box> threeBoxes() {
	return {KlermTest::rectangleBox(0, 100, 100, 140), KlermTest::rectangleBox(100, 100, 200, 140),
	        KlermTest::rectangleBox(200, 100, 300, 140)};
}

struct BoxRoom {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	// Enters the room and plays one frame of the boot script.
	void enter(const KlermTest::Room &room, const std::function<void(Assembler &)> &more = nullptr) {
		Assembler boot;
		boot.loadRoom(1);
		if (more)
			more(boot);
		boot.breakHere().quit();
		KlermTest::Game game;
		game.rooms.push_back(room);
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
	}
};

KlermTest::Room boxRoom(const std::vector<KlermTest::Box> &boxes) {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(320, 128));
	room.boxes = boxes;
	return room;
}

TEST(KlermBoxes, PointsInBoxesAndTheBoxAtAPoint) {
	std::vector<KlermTest::Box> boxes = threeBoxes();
	KlermTest::Box line;
	line.ul = line.ur = {10, 10};
	line.ll = line.lr = {60, 60};
	boxes.push_back(line);
	BoxRoom r;
	r.enter(boxRoom(boxes));
	struct Case {
		int box, x, y;
		bool inside;
	};
	const Case cases[] = {
		{1, 150, 120, true}, {1, 200, 140, true}, {1, 201, 120, false}, {1, 150, 99, false},
		// Box 0 stands for "no box" in these games: it holds nothing.
		{0, 50, 120, false},
		// A box that is a line holds what lies within two pixels of it.
		{3, 30, 31, true}, {3, 30, 36, false},
		{255, 50, 120, false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.inside, r.e->isPointInBox(c.box, c.x, c.y)) << c.box << " " << c.x << "," << c.y;
	// The last box that holds the point wins.
	EXPECT_EQ(1, r.e->findBoxAtPoint(100, 120));
	EXPECT_EQ(-1, r.e->findBoxAtPoint(150, 10));
}

TEST(KlermBoxes, TheBuiltMatrixLeadsFromBoxToBox) {
	BoxRoom r;
	r.enter(boxRoom(threeBoxes()), [](Assembler &a) { a.createBoxMatrix(); });
	uint32 size = 0;
	const byte *m = r.e->getResourceAddress(Klerm::rtMatrix, 1);
	ASSERT_TRUE(m);
	const std::vector<byte> want = {0xFF, 0, 0, 0, 1, 2, 1, 0xFF, 0, 0, 0, 1, 1, 1, 2, 2, 2, 0xFF, 0, 1, 1, 2, 2, 2, 0xFF};
	EXPECT_EQ(want, std::vector<byte>(m, m + want.size()));
	EXPECT_EQ(2000u, r.e->getResourceSize(Klerm::rtMatrix, 1));
	r.e->getBoxMatrixBaseAddr(&size);
	EXPECT_EQ(2, r.e->nextBoxTowards(1, 2));
	EXPECT_EQ(1, r.e->nextBoxTowards(2, 1));
	// From no box (box 0) an actor goes straight for its destination; no
	// path leads to no box.
	EXPECT_EQ(2, r.e->nextBoxTowards(0, 2));
	EXPECT_EQ(-1, r.e->nextBoxTowards(2, 0));
	EXPECT_TRUE(r.e->boxesTouch(0, 1));
	EXPECT_FALSE(r.e->boxesTouch(0, 2));
}

TEST(KlermBoxes, BoxesTouchWhereTheirSidesShareMoreThanAPoint) {
	struct Case {
		const char *what;
		KlermTest::Box other;
		bool touch;
	};
	KlermTest::Box point;
	point.ul = point.ur = {100, 120};
	point.ll = point.lr = {100, 120};
	const Case cases[] = {
		{"a shared side", KlermTest::rectangleBox(100, 100, 200, 140), true},
		{"part of a side", KlermTest::rectangleBox(100, 120, 200, 180), true},
		{"only a corner", KlermTest::rectangleBox(100, 140, 200, 180), false},
		{"a gap", KlermTest::rectangleBox(101, 100, 200, 140), false},
		// A side of length 0 on the other box's side is a way through.
		{"a box of one point on the side", point, true},
	};
	for (const Case &c : cases) {
		BoxRoom r;
		r.enter(boxRoom({KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 100, 100, 140), c.other}));
		EXPECT_EQ(c.touch, r.e->boxesTouch(1, 2)) << c.what;
		EXPECT_EQ(c.touch, r.e->boxesTouch(2, 1)) << c.what;
	}
}

TEST(KlermBoxes, TheRoomsMatrixIsReadRowByRowAndTheLastMatchWins) {
	KlermTest::Room room = boxRoom(threeBoxes());
	// Row 0 sends every box by 1, then box 2 by 2; row 1 is cut short.
	room.boxMatrix = {0xFF, 0, 2, 1, 2, 2, 2, 0xFF, 0, 0};
	BoxRoom r;
	r.enter(room);
	EXPECT_EQ(2, r.e->nextBoxTowards(0, 2));
	EXPECT_EQ(1, r.e->nextBoxTowards(0, 1));
	// A row that ends inside a triple, or a matrix that ends before the
	// row, is reported.
	const int level = gDebugLevel;
	gDebugLevel = 0;
	for (int from : {0, 1, 2}) {
		testing::internal::CaptureStdout();
		const int next = r.e->nextBoxTowards(from, from == 2 ? 1 : 2);
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(from == 0 ? 2 : -1, next) << from;
		EXPECT_EQ(from == 0 ? std::string() : std::string("The box matrix apparently is truncated (room 1)\n"), out)
		    << from;
	}
	gDebugLevel = level;
	EXPECT_EQ(2, r.e->nextBoxTowards(2, 2));
	// Indy3's room 46 leads from box 1 into box 0 whatever its matrix says
	// (box 0 is a box there: the game has small headers).
	const Klerm::GameSettings game = r.e->_game;
	const byte noBox = Klerm::Actor::kNoBox;
	Klerm::Actor::kNoBox = 255;
	r.e->_game.id = Klerm::GID_INDY3;
	r.e->_roomResource = 46;
	EXPECT_EQ(0, r.e->nextBoxTowards(1, 0));
	r.e->_roomResource = 1;
	EXPECT_EQ(-1, r.e->nextBoxTowards(1, 0));
	r.e->_game = game;
	Klerm::Actor::kNoBox = noBox;
}

TEST(KlermBoxes, ScaleSlotsGiveTheScaleAlongTheirRamp) {
	KlermTest::Room room = boxRoom(threeBoxes());
	room.scales = {{50, 100, 150, 200}};
	BoxRoom r;
	r.enter(room);
	// Box 1 takes its scale from slot 1.
	r.e->setBoxScale(1, 0x8000 | 0);
	EXPECT_EQ(100, r.e->boxScaleAt(1, 10, 150));
	EXPECT_EQ(1, r.e->boxScaleAt(1, 10, -20));
	EXPECT_EQ(255, r.e->boxScaleAt(1, 10, 400));
	EXPECT_EQ(255, r.e->boxScaleAt(0, 10, 150));
}

// An old scale table becomes a slot from both of its ends: the rows of
// clamped scale (1 or 255) are passed over while the secant to the far end
// keeps getting steeper.
TEST(KlermBoxes, AScaleTablesStraightPartIsFoundFromBothEnds) {
	struct Case {
		const char *what;
		std::function<int(int)> row;
		int y1, scale1, y2, scale2;
	};
	const Case cases[] = {
		{"shrinking downwards", [](int y) { return y <= 30 ? 255 : y >= 157 ? 1 : 255 - (y - 30) * 2; }, 30, 255, 157,
		 1},
		{"growing, clamped only at the top", [](int y) { return y <= 80 ? 1 : 1 + (y - 80); }, 80, 1, 199, 120},
	};
	for (const Case &c : cases) {
		BoxRoom r;
		r.enter(boxRoom(threeBoxes()));
		byte *t = r.e->_res->createResource(Klerm::rtScaleTable, 3, 200);
		for (int y = 0; y < 200; y++)
			t[y] = (byte)c.row(y);
		r.e->convertScaleTableToScaleSlot(3);
		const Klerm::ScaleSlot &s = r.e->_scaleSlots[2];
		EXPECT_EQ(0, s.x1) << c.what;
		EXPECT_EQ(c.y1, s.y1) << c.what;
		EXPECT_EQ(c.scale1, s.scale1) << c.what;
		EXPECT_EQ(0, s.x2) << c.what;
		EXPECT_EQ(c.y2, s.y2) << c.what;
		EXPECT_EQ(c.scale2, s.scale2) << c.what;
	}
}

TEST(KlermBoxes, OneAtlantisRoomDrawsTheActorsOfItsBoxEightOverEveryPlane) {
	std::vector<KlermTest::Box> boxes;
	for (int i = 0; i < 9; i++)
		boxes.push_back(KlermTest::rectangleBox(i * 30, 100, i * 30 + 30, 140, 2));
	BoxRoom r;
	r.enter(boxRoom(boxes));
	struct Case {
		const char *what;
		byte gameId;
		int room, roomResource, box, mask;
	};
	const Case cases[] = {
		{"atlantis, room 225 from resource 94", Klerm::GID_ATLANTIS, 225, 94, 8, 0},
		{"another box", Klerm::GID_ATLANTIS, 225, 94, 7, 2},
		{"another room resource", Klerm::GID_ATLANTIS, 225, 95, 8, 2},
		{"another game", Klerm::GID_MONKEY2, 225, 94, 8, 2},
	};
	const byte gameId = r.e->_game.id;
	for (const Case &c : cases) {
		r.e->_game.id = c.gameId;
		r.e->_currentRoom = c.room;
		r.e->_roomResource = c.roomResource;
		EXPECT_EQ(c.mask, r.e->getBoxMask(c.box)) << c.what;
	}
	r.e->_game.id = gameId;
	r.e->_currentRoom = r.e->_roomResource = 1;
}

// Box data of one version, two boxes: the first holds nothing of interest,
// the second is read back.
std::vector<byte> boxDataOf(int version, const std::vector<int> &second) {
	ByteWriter w;
	const int countSize = version <= 4 ? 1 : version <= 7 ? 2 : 4;
	w.u8(2).fill(0, countSize - 1);
	for (int box = 0; box < 2; box++) {
		std::vector<int> fields = box ? second : std::vector<int>(second.size(), 0);
		for (size_t i = 0; i < fields.size(); i++) {
			if (version <= 2)
				w.u8(fields[i]);
			else if (version == 8)
				w.le32((uint32)fields[i]);
			else if (i < 8)
				w.le16(fields[i] & 0xFFFF);
			else if (version >= 4 && i == fields.size() - 1)
				w.le16(fields[i]);
			else
				w.u8(fields[i]);
		}
	}
	return w.bytes();
}

TEST(KlermBoxes, EachVersionLaysItsBoxRecordsOutItsOwnWay) {
	struct Case {
		int version;
		std::vector<int> record;
		std::vector<int> corners;  // ul, ur, lr, ll as x, y
		int mask, flags, scale;
	};
	const Case cases[] = {
		// x1, x2, y1, y2, mask; no flags.
		{0, {10, 30, 5, 25, 2}, {10, 5, 30, 5, 30, 25, 10, 25}, 2, 0, 255},
		// upper y, lower y, the four x, mask, flags.
		{2, {5, 25, 10, 30, 8, 32, 3, 0x41}, {10, 5, 30, 5, 32, 25, 8, 25}, 3, 0x41, 255},
		// corners ul, ur, lr, ll, mask, flags; no scale.
		{3, {10, 5, 30, 5, 32, 25, 8, 25, 4, 0x20}, {10, 5, 30, 5, 32, 25, 8, 25}, 4, 0x20, 255},
		{4, {10, 5, 30, 5, 32, 25, 8, 25, 4, 0x20, 99}, {10, 5, 30, 5, 32, 25, 8, 25}, 4, 0x20, 99},
		{5, {10, 5, 30, 5, 32, 25, 8, 25, 4, 0x20, 99}, {10, 5, 30, 5, 32, 25, 8, 25}, 4, 0x20, 99},
		// Everything in 32 bits, stored upside down and mirrored: the
		// corners come back in order. Mask, flags, scale slot, scale, unused.
		{8, {32, 25, 8, 25, 10, 5, 30, 5, 6, 0x10, 0, 77, 0}, {10, 5, 30, 5, 32, 25, 8, 25}, 6, 0x10, 77},
	};
	BoxRoom r;
	r.enter(boxRoom(threeBoxes()));
	const Klerm::GameSettings game = r.e->_game;
	for (const Case &c : cases) {
		std::vector<byte> data = boxDataOf(c.version, c.record);
		r.e->_res->nukeResource(Klerm::rtMatrix, 2);
		memcpy(r.e->_res->createResource(Klerm::rtMatrix, 2, (uint32)data.size()), data.data(), data.size());
		r.e->_game.version = c.version;
		EXPECT_EQ(2, r.e->getNumBoxes()) << "version " << c.version;
		const Klerm::BoxCorners b = r.e->getBoxCoordinates(1);
		EXPECT_EQ(c.corners, std::vector<int>({b.ul.x, b.ul.y, b.ur.x, b.ur.y, b.lr.x, b.lr.y, b.ll.x, b.ll.y}))
		    << "version " << c.version;
		EXPECT_EQ(c.mask, r.e->getBoxMask(1)) << "version " << c.version;
		EXPECT_EQ(c.flags, r.e->getBoxFlags(1)) << "version " << c.version;
		EXPECT_EQ(c.scale, r.e->getBoxScale(1)) << "version " << c.version;
		EXPECT_EQ(c.scale, r.e->boxScaleAt(1, 20, 20)) << "version " << c.version;
		// Up to version 4 the box past the last one is the last one.
		if (c.version <= 4) {
			EXPECT_EQ(c.mask, r.e->getBoxMask(2)) << "version " << c.version;
		}
		if (c.version <= 2) {
			EXPECT_EXIT(r.e->setBoxScale(1, 10), testing::ExitedWithCode(1), "This should not ever be called!");
		}
		r.e->_game = game;
	}
}

TEST(KlermBoxes, BrokenBoxDataIsCaught) {
	KlermTest::Room room = boxRoom(threeBoxes());
	std::vector<byte> boxd = KlermTest::boxDataBlock(threeBoxes());
	// The count says five, the data holds three.
	boxd[8] = 5;
	room.boxes.clear();
	room.blocks = {boxd};
	BoxRoom r;
	r.enter(room);
	EXPECT_EQ(5, r.e->getNumBoxes());
	EXPECT_EQ(nullptr, r.e->boxRecord(4));
	EXPECT_EQ(0, r.e->getBoxFlags(4));
	EXPECT_EXIT(r.e->boxRecord(7), testing::ExitedWithCode(1), "box 7 is out of bounds \\(0,4\\)");
	EXPECT_EXIT(r.e->getBoxCoordinates(4), testing::ExitedWithCode(1), "Assertion failed bp");
}

// Sides are compared only in the games whose boxes have free corners.
TEST(KlermBoxes, TheOldestGamesNeverCompareBoxSides) {
	BoxRoom r;
	r.enter(boxRoom(threeBoxes()));
	ASSERT_TRUE(r.e->boxesTouch(0, 1));
	EXPECT_EXIT(
	    {
		    r.e->_game.version = 2;
		    r.e->boxesTouch(0, 1);
	    },
	    testing::ExitedWithCode(1), "Assertion failed _game.version >= 3");
	EXPECT_EXIT(
	    {
		    r.e->_game.version = 2;
		    Common::Point p;
		    r.e->derefActor(1, "test")->crossingPoint(0, 1, 1, p);
	    },
	    testing::ExitedWithCode(1), "Assertion failed _vm->_game.version >= 3");
}

} // End of anonymous namespace
