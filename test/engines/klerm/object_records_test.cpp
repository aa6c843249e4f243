// The object records of a room and the global tables behind them, on a
// version 6 game of one room: where an object is, the inventory closing up
// behind an item given away, which object a point hits, the strips an
// object draws into and the draw queue's size.

#include <gtest/gtest.h>

#include "engines/klerm/gfx.h"
#include "engines/klerm/object.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/stack_game.h"

#include <string.h>

#include <vector>

namespace {

using KlermTest::StackAssembler;

const int kLeft = 5, kRight = 6, kOver = 7, kEgo = 1;

KlermTest::Object object(int number, int x, int width) {
	KlermTest::Object o;
	o.number = number;
	o.x = x;
	o.y = 32;
	o.width = width;
	o.height = 24;
	o.images = {KlermTest::detailedPicture(width, 24, 4, 2 + number)};
	return o;
}

struct RecordsGame {
	StackGame g;
	Klerm::KlermEngine_v6 *e = nullptr;

	// The room: an object on the two leftmost strips and more, one on the
	// rightmost, and one over the first.
	void start() {
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 144, 4, 7));
		room.objects = {object(kLeft, 0, 32), object(kRight, 288, 32), object(kOver, 16, 32)};
		g.bootInRoom(StackAssembler().loadRoom(1).stopObjectCode(), room, 20);
		e = g.e;
		ASSERT_TRUE(e) << g.t.lastError();
		ASSERT_EQ(1, e->_currentRoom);
		// The screen window follows the new room's camera at the next frame.
		e->updateCameraPosition();
		for (int obj : {kLeft, kRight, kOver})
			e->putState(obj, 1);
	}

	std::vector<int> dirtyStrips() const {
		std::vector<int> strips;
		for (int s = 0; s < 40; s++) {
			if (e->testGfxUsageBit(s, Klerm::USAGE_BIT_DIRTY))
				strips.push_back(s);
		}
		return strips;
	}
};

TEST(KlermObjectRecords, WhereAnObjectIs) {
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	EXPECT_EQ(Klerm::WIO_NOT_FOUND, e->whereIsObject(0));
	EXPECT_EQ(Klerm::WIO_NOT_FOUND, e->whereIsObject(e->_numGlobalObjects));
	EXPECT_EQ(Klerm::WIO_ROOM, e->whereIsObject(kLeft));
	// Owned by the room, but not in the room loaded.
	e->putOwner(12, e->_ownerRoomValue);
	EXPECT_EQ(Klerm::WIO_NOT_FOUND, e->whereIsObject(12));
}

// Giving away the second of three items moves the third, and its code,
// into the second's slot.
TEST(KlermObjectRecords, TheInventoryClosesUpBehindAnItemGivenAway) {
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	const int items[3] = {11, 12, 13};
	for (int i = 0; i < 3; i++) {
		e->putOwner(items[i], kEgo);
		e->_inventory[i] = (uint16)items[i];
		byte *code = e->_res->createResource(Klerm::rtInventory, i, 4);
		memset(code, 0xA0 + i, 4);
	}
	e->clearOwnerOf(12);
	EXPECT_EQ(11, e->_inventory[0]);
	EXPECT_EQ(13, e->_inventory[1]);
	EXPECT_EQ(0, e->_inventory[2]);
	ASSERT_TRUE(e->_res->address[Klerm::rtInventory][1]);
	EXPECT_EQ(0xA2, e->getResourceAddress(Klerm::rtInventory, 1)[0]) << "the third item's code moved with it";
	EXPECT_FALSE(e->_res->address[Klerm::rtInventory][2]);
	EXPECT_EQ(2, e->getInventoryCount(kEgo));
	EXPECT_EQ(13, e->findInventory(kEgo, 2));
}

// Of two objects on a point the record found first wins; a child is hit
// only while its parent is in the child's parent state.
TEST(KlermObjectRecords, ThePointHitsTheFirstRecordAndChildrenFollowTheirParents) {
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	const int left = e->getObjectIndex(kLeft), over = e->getObjectIndex(kOver);
	ASSERT_GT(left, 0);
	ASSERT_GT(over, 0);
	e->refreshObjectStates();
	const int first = left < over ? kLeft : kOver;
	EXPECT_EQ(first, e->findObject(20, 40));
	// The first record becomes the other's child, shown in its state 2.
	const int child = left < over ? left : over, parent = left < over ? over : left;
	e->_objs[child].parent = (byte)parent;
	e->_objs[child].parentState = 2;
	EXPECT_EQ(e->_objs[parent].objectNumber, e->findObject(20, 40)) << "the parent is in state 1";
	EXPECT_EQ(0, e->findObject(5, 40)) << "nor does the child's own part of its box count";
	e->putState(e->_objs[parent].objectNumber, 2);
	e->refreshObjectStates();
	EXPECT_EQ(e->_objs[child].objectNumber, e->findObject(20, 40));
}

// An object drawn with arg n > 0 takes only its strips among the n leftmost
// of the screen, with arg -n among the n rightmost; a background redraw
// takes them all.
TEST(KlermObjectRecords, TheStripsAnObjectDrawsInto) {
	struct Case {
		int object, arg;
		bool redraw;
		std::vector<int> strips;
	};
	const Case cases[] = {
		{kLeft, 0, false, {0, 1, 2, 3}}, {kLeft, 2, false, {0, 1}}, {kLeft, -2, false, {}},
		{kRight, -2, false, {38, 39}}, {kRight, 2, false, {}}, {kLeft, 2, true, {0, 1, 2, 3}},
	};
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	ASSERT_EQ(0, e->_screenStartStrip);
	ASSERT_EQ(39, e->_screenEndStrip);
	for (const Case &c : cases) {
		memset(e->gfxUsageBits, 0, sizeof(e->gfxUsageBits));
		e->_backgroundNeedsRedraw = c.redraw;
		e->drawObject(e->getObjectIndex(c.object), c.arg);
		EXPECT_EQ(c.strips, r.dirtyStrips()) << c.object << " " << c.arg << " " << c.redraw;
	}
	e->_backgroundNeedsRedraw = false;
}

// An object lower than one row of eight has no rows left to draw once its
// height is rounded down, but the strips it covers are still marked for the
// next redraw.
TEST(KlermObjectRecords, AnObjectWithNoWholeRowStillMarksItsStrips) {
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	const int i = e->getObjectIndex(kLeft);
	ASSERT_GT(i, 0);
	memset(e->gfxUsageBits, 0, sizeof(e->gfxUsageBits));
	e->_backgroundNeedsRedraw = false;
	e->_objs[i].height = 4;
	e->drawObject(i, 0);
	EXPECT_EQ(0, e->_objs[i].height) << "the height is stored rounded down";
	EXPECT_EQ(std::vector<int>({0, 1, 2, 3}), r.dirtyStrips());
}

TEST(KlermObjectRecords, TheDrawQueueHoldsTwoHundredObjects) {
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	const int idx = e->getObjectIndex(kLeft);
	for (int i = 0; i < 200; i++)
		e->addObjectToDrawQueue(idx);
	EXPECT_EQ(200, e->_drawObjectQueNr);
	EXPECT_EXIT(e->addObjectToDrawQueue(idx), testing::ExitedWithCode(1), "Draw Object Que overflow");
	e->processDrawQueue();
	EXPECT_EQ(0, e->_drawObjectQueNr);

	// A removed record leaves its places blank: they still count, and the
	// others are drawn in their order.
	const int right = e->getObjectIndex(kRight);
	e->addObjectToDrawQueue(idx);
	e->addObjectToDrawQueue(right);
	e->addObjectToDrawQueue(idx);
	e->removeObjectFromDrawQueue(idx);
	EXPECT_EQ(3, e->_drawObjectQueNr);
	EXPECT_EQ(std::vector<int>({0, right, 0}),
	          std::vector<int>(e->_drawObjectQue, e->_drawObjectQue + e->_drawObjectQueNr));
	memset(e->gfxUsageBits, 0, sizeof(e->gfxUsageBits));
	e->processDrawQueue();
	EXPECT_EQ(std::vector<int>({36, 37, 38, 39}), r.dirtyStrips());
}

// Leaving the room drops what was queued for it: its objects and blast
// objects have no records in the next room.
TEST(KlermObjectRecords, ARoomChangeEmptiesBothQueues) {
	RecordsGame r;
	r.start();
	Klerm::KlermEngine_v6 *e = r.e;
	e->addObjectToDrawQueue(e->getObjectIndex(kLeft));
	e->enqueueObject(kRight, 10, 20, 0, 0, 255, 255, 1, 0);
	ASSERT_EQ(1, e->_blastObjectQueuePos);
	e->startScene(0, 0, 0);
	EXPECT_EQ(0, e->_drawObjectQueNr);
	EXPECT_EQ(0, e->_blastObjectQueuePos);
}

} // End of anonymous namespace

namespace {

// From version 7 the state 255 steps to the next image, after the last back
// to the first.
TEST(KlermObjectRecords, StateTwoHundredFiftyFiveStepsThroughTheImages) {
	StackGame g("dig", 7);
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 200, 4, 7));
	KlermTest::Object door = object(kLeft, 0, 32);
	door.images = {KlermTest::detailedPicture(32, 24, 4, 2), KlermTest::detailedPicture(32, 24, 4, 3),
	               KlermTest::detailedPicture(32, 24, 4, 4)};
	room.objects = {door};
	g.bootInRoom(StackAssembler().loadRoom(1).stopObjectCode(), room, 20);
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_EQ(3, g.e->getObjectImageCount(kLeft));
	struct Case {
		int from, to;
	};
	const Case cases[] = {{1, 2}, {2, 3}, {3, 1}, {0, 1}};
	for (const Case &c : cases) {
		g.e->putState(kLeft, c.from);
		g.e->setObjectState(kLeft, 255, -1, -1);
		EXPECT_EQ(c.to, g.e->getState(kLeft)) << c.from;
	}
}

} // End of anonymous namespace

namespace {

// From version 7 the code header's byte is the parent state as it stands;
// only the older headers read 0x80 as state 1 and keep the low four bits.
TEST(KlermObjectRecords, LaterCodeHeadersKeepTheParentStateByteWhole) {
	StackGame g("dig", 7);
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 200, 4, 7));
	KlermTest::Object child = object(kLeft, 0, 32), other = object(kRight, 64, 32);
	child.parent = 2;
	child.parentState = 0x80;
	other.parentState = 0x23;
	room.objects = {child, other};
	g.bootInRoom(StackAssembler().loadRoom(1).stopObjectCode(), room, 20);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const int c = g.e->getObjectIndex(kLeft), o = g.e->getObjectIndex(kRight);
	ASSERT_GT(c, 0);
	ASSERT_GT(o, 0);
	EXPECT_EQ(0x80, g.e->_objs[c].parentState);
	EXPECT_EQ(0x23, g.e->_objs[o].parentState);
}

} // End of anonymous namespace
