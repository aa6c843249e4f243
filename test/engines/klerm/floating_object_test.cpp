// Floating objects: an object of another room copied into a resource of its
// own, drawn and run in the current room, freed by a room change unless
// locked, and freed when it is given away.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/klerm_target.h"

#include <functional>
#include <string>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kMainTop = 16;
const int kFrames = 100;
const int kLamp = 50;
const int kUse = 7;
const int kUsed = 130, kObjectVar = 110, kVerbVar = 111;

KlermTest::Object lamp() {
	KlermTest::Object o;
	o.number = kLamp;
	o.x = 96;
	o.y = 40;
	o.width = 24;
	o.height = 16;
	Picture image = KlermTest::detailedPicture(24, 16, 4, 13);
	for (byte &p : image.pixels)
		p += 32;
	o.images = {image};
	o.verbs = {{kUse, Assembler().move(kUsed, 77).stopObjectCode().code()}};
	return o;
}

// resourceRoutines 4 (load room n), 20 (load object from room n).
Assembler &loadRoomResource(Assembler &a, int room) {
	return a.raw({0x0C, 0x04, (byte)room});
}
Assembler &loadFloatingObject(Assembler &a, int object, int room) {
	return a.raw({0x0C, 0x14, (byte)room, (byte)(object & 0xFF), (byte)(object >> 8)});
}

struct FloatingGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Picture room = KlermTest::detailedPicture(320, 128, 4, 6);

	void start(const std::function<void(Assembler &)> &script) {
		Assembler boot;
		boot.loadRoom(1);
		script(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		KlermTest::Room other = KlermTest::pictureRoom(2, KlermTest::detailedPicture(320, 128, 4, 7));
		other.objects = {lamp()};
		KlermTest::Game game;
		game.rooms = {KlermTest::pictureRoom(1, room), other, KlermTest::pictureRoom(3, room)};
		game.scripts = {{1, 1, boot.code()}};
		game.numGlobalObjects = 100;
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrames] >= frame; }, std::move(act));
	}

	int loadedFloatingObjects() const {
		int n = 0;
		for (int i = 1; i < e->_numFlObject; i++)
			n += e->getResourceAddress(Klerm::rtFlObject, i) != nullptr;
		return n;
	}

	int wrongLampPixels() const {
		const Picture image = lamp().images[0];
		int wrong = 0;
		for (int y = 0; y < 128; y++)
			for (int x = 0; x < 320; x++) {
				byte want = room.at(x, y);
				if (x >= 96 && x < 120 && y >= 40 && y < 56)
					want = image.at(x - 96, y - 40);
				wrong += t.system.screenPixel(x, kMainTop + y) != want;
			}
		return wrong;
	}

	void play(std::vector<GameDriver::Step> steps) {
		GameDriver::Result r = t.driver.play(steps, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

TEST(KlermFloatingObjects, AnObjectOfAnotherRoomShowsAndRunsHere) {
	FloatingGame g;
	g.start([](Assembler &a) {
		loadRoomResource(a, 2);
		loadFloatingObject(a, kLamp, 2);
		// Loading it again makes no second copy.
		loadFloatingObject(a, kLamp, 2);
		a.setState(kLamp, 1).move(kObjectVar, kLamp).move(kVerbVar, kUse).startObjectVars(kObjectVar, kVerbVar);
	});
	g.play({g.atFrame(2, [&] {
		EXPECT_EQ(Klerm::WIO_FLOBJECT, g.e->whereIsObject(kLamp));
		EXPECT_EQ(1, g.loadedFloatingObjects());
		EXPECT_EQ(77, g.e->_klermVars[kUsed]);
		EXPECT_EQ(0, g.wrongLampPixels());
		const int idx = g.e->getObjectIndex(kLamp);
		ASSERT_GT(idx, 0);
		EXPECT_EQ(8u, g.e->_objs[idx].OBCDoffset);
		const byte *flob = g.e->getResourceAddress(Klerm::rtFlObject, g.e->_objs[idx].flObjectIndex);
		EXPECT_EQ(0, memcmp(flob, "BOLF", 4));
		EXPECT_EQ(g.e->getResourceSize(Klerm::rtFlObject, g.e->_objs[idx].flObjectIndex), READ_BE_UINT32(flob + 4));
		g.e->quitGame();
	})});
}

TEST(KlermFloatingObjects, ARoomChangeFreesThemUnlessLockedAndGivingThemAwayFreesThem) {
	FloatingGame g;
	g.start([](Assembler &a) {
		loadRoomResource(a, 2);
		loadFloatingObject(a, kLamp, 2);
		a.breakHere().breakHere().breakHere().loadRoom(3).breakHere().breakHere().breakHere().loadRoom(1);
	});
	g.play({g.atFrame(0,
	                  [&] {
		                  ASSERT_EQ(1, g.loadedFloatingObjects());
		                  // Locked, it goes along into room 3.
		                  const int idx = g.e->getObjectIndex(kLamp);
		                  g.e->_res->lock(Klerm::rtFlObject, g.e->_objs[idx].flObjectIndex);
	                  }),
	        g.t.driver.when([&] { return g.e->_currentRoom == 3; },
	                        [&] {
		                        EXPECT_EQ(Klerm::WIO_FLOBJECT, g.e->whereIsObject(kLamp));
		                        const int idx = g.e->getObjectIndex(kLamp);
		                        g.e->_res->unlock(Klerm::rtFlObject, g.e->_objs[idx].flObjectIndex);
	                        }),
	        // Unlocked, the next room change frees it.
	        g.t.driver.when([&] { return g.e->_currentRoom == 1; },
	                        [&] {
		                        EXPECT_EQ(Klerm::WIO_NOT_FOUND, g.e->whereIsObject(kLamp));
		                        EXPECT_EQ(0, g.loadedFloatingObjects());
		                        // Loaded again and given to nobody: gone too.
		                        g.e->loadFlObject(kLamp, 2);
		                        EXPECT_EQ(1, g.loadedFloatingObjects());
		                        g.e->setOwnerOf(kLamp, 0);
		                        EXPECT_EQ(0, g.loadedFloatingObjects());
		                        g.e->quitGame();
	                        })});
}

TEST(KlermFloatingObjects, AnObjectMissingFromItsRoomIsAClearError) {
	FloatingGame g;
	g.start([](Assembler &a) {
		loadRoomResource(a, 2);
		loadFloatingObject(a, 51, 2);
	});
	EXPECT_EXIT(g.play({g.atFrame(2, [&] { g.e->quitGame(); })}), testing::ExitedWithCode(1),
	            "Object 51 not found in room 2");
}

} // End of anonymous namespace

namespace {

// Picking up a floating object takes its code from its own copy, so it works
// from the room it floats in, and its verbs run from the inventory.
TEST(KlermFloatingObjects, PickingOneUpCarriesItsCodeIntoTheInventory) {
	FloatingGame g;
	g.start([](Assembler &a) {
		loadRoomResource(a, 2);
		loadFloatingObject(a, kLamp, 2);
		// Picked up in room 1 (room 0: the current room), where its code
		// is not.
		a.raw({0x25, (byte)(kLamp & 0xFF), (byte)(kLamp >> 8), 0});
		a.move(kObjectVar, kLamp).move(kVerbVar, kUse).startObjectVars(kObjectVar, kVerbVar);
	});
	g.play({g.atFrame(2, [&] {
		EXPECT_EQ(Klerm::WIO_INVENTORY, g.e->whereIsObject(kLamp));
		EXPECT_EQ(77, g.e->_klermVars[kUsed]);
		const byte *code = g.e->getObjectCodePointer(kLamp);
		ASSERT_TRUE(code);
		EXPECT_EQ(MKTAG('O', 'B', 'C', 'D'), READ_BE_UINT32(code));
		EXPECT_EQ(g.e->getResourceSize(Klerm::rtInventory, 0), READ_BE_UINT32(code + 4));
		g.e->quitGame();
	})});
}

} // End of anonymous namespace
