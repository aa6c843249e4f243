// Room objects through the plugin on the headless system: an object's image
// drawn over the room in its state, and a click on it carried through the
// input script, a sentence and the sentence script to the object's verb code.

#include <gtest/gtest.h>

#include "test/engines/klerm/klerm_target.h"

#include <functional>
#include <string>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kMainTop = 16;
const int kVarVirtMouseX = 20;
const int kVarVirtMouseY = 21;
const int kVarVerbScript = 32;
const int kVarSentenceScript = 33;
const int kFrames = 100;
const int kDoor = 5;
const int kOpen = 3;
const int kFound = 120, kVerb = 121, kOpened = 130;

KlermTest::Object door() {
	KlermTest::Object o;
	o.number = kDoor;
	o.x = 64;
	o.y = 32;
	o.width = 16;
	o.height = 24;
	Picture image = KlermTest::detailedPicture(16, 24, 4, 9);
	for (byte &p : image.pixels)
		p += 16;
	image.codes = {KlermTest::kBasicColumns + 8, KlermTest::kComplex + 8};
	o.images = {image};
	o.verbs = {{kOpen, Assembler().move(kOpened, 42).stopObjectCode().code()}};
	return o;
}

struct ObjectGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	Picture room = KlermTest::detailedPicture(320, 128, 4, 5);

	// The input script; without one, the verb "open" on what lies under the
	// mouse.
	std::function<void(Assembler &)> inputScript;

	void start(const std::function<void(Assembler &)> &frameOne, const std::function<void(Assembler &)> &later = nullptr) {
		Assembler boot;
		boot.move(kVarVerbScript, 5).move(kVarSentenceScript, 6).cursorCommand(1).cursorCommand(3).loadRoom(1);
		frameOne(boot);
		for (int i = 0; i < 4; i++)
			boot.breakHere().increment(kFrames);
		if (later)
			later(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);

		// The input script: the verb "open" on what lies under the mouse.
		Assembler input;
		if (inputScript)
			inputScript(input);
		else
			input.findObjectAt(kFound, kVarVirtMouseX, kVarVirtMouseY).move(kVerb, kOpen).doSentenceVars(kVerb, kFound);
		input.stopObjectCode();
		// The sentence script: the object's code for the verb.
		Assembler sentence;
		sentence.startObjectVars(0x4000 | 1, 0x4000 | 0).stopObjectCode();

		KlermTest::Room r = KlermTest::pictureRoom(1, room);
		r.objects = {door()};
		KlermTest::Game game;
		game.rooms.push_back(r);
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({5, 1, input.code()});
		game.scripts.push_back({6, 1, sentence.code()});
		game.charsets.push_back(KlermTest::simpleFont("O"));
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	GameDriver::Step atFrame(int frame, std::function<void()> act) {
		return t.driver.when([this, frame] { return e->_klermVars[kFrames] >= frame; }, std::move(act));
	}

	// Pixels of the main screen that differ from the room with the door
	// drawn over it (or not).
	int wrongPixels(bool withDoor) const {
		const Picture image = door().images[0];
		int wrong = 0;
		for (int y = 0; y < 128; y++) {
			for (int x = 0; x < 320; x++) {
				byte want = room.at(x, y);
				if (withDoor && x >= 64 && x < 80 && y >= 32 && y < 56)
					want = image.at(x - 64, y - 32);
				wrong += t.system.screenPixel(x, kMainTop + y) != want;
			}
		}
		return wrong;
	}
};

TEST(KlermObjects, AnObjectShowsItsImageInItsStateAndGoesAgain) {
	ObjectGame g;
	g.start([](Assembler &a) { a.setState(kDoor, 1); }, [](Assembler &a) { a.setState(kDoor, 0); });
	GameDriver::Result r = g.t.driver.play({
		g.atFrame(2, [&] {
			EXPECT_EQ(0, g.wrongPixels(true));
			EXPECT_EQ(1, g.e->getState(kDoor));
		}),
		g.atFrame(7, [&] {
			EXPECT_EQ(0, g.wrongPixels(false));
			g.e->quitGame();
		}),
	}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermObjects, AClickOnAnObjectRunsItsVerbCode) {
	struct Case {
		const char *what;
		int x, y;
		int found, opened;
	};
	const Case cases[] = {
		{"on the door", 70, kMainTop + 40, kDoor, 42},
		{"beside it", 200, kMainTop + 40, 0, 0},
	};
	for (const Case &c : cases) {
		ObjectGame g;
		g.start([](Assembler &a) { a.setState(kDoor, 1); });
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(2, [&] { g.t.driver.click(c.x, c.y); }),
			g.atFrame(8, [&] {
				EXPECT_EQ(c.found, g.e->_klermVars[kFound]) << c.what;
				EXPECT_EQ(c.opened, g.e->_klermVars[kOpened]) << c.what;
				g.e->quitGame();
			}),
		}, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

TEST(KlermObjects, AVerbClickedThenAnObjectClickedRunTheObjectsCodeForTheVerb) {
	const int kPush = 4;
	struct Case {
		const char *what;
		int verbX;
		int opened;
	};
	const Case cases[] = {
		{"open, then the door", 10, 42},
		{"push, then the door: it has no code for push", 60, 0},
	};
	for (const Case &c : cases) {
		ObjectGame g;
		// A verb click keeps the verb; a room click makes the sentence of the
		// kept verb and the object under the mouse.
		g.inputScript = [](Assembler &a) {
			Assembler::Label notVerb = a.jumpUnlessEqual(0x4000 | 0, 1);
			a.moveVar(kVerb, 0x4000 | 1).stopObjectCode();
			a.bind(notVerb);
			a.findObjectAt(kFound, kVarVirtMouseX, kVarVirtMouseY).doSentenceVars(kVerb, kFound);
		};
		g.start([](Assembler &a) { a.setState(kDoor, 1).initCharset(1).newVerb(kOpen, 10, 160, "O").newVerb(kPush, 60, 160, "O"); });
		GameDriver::Result r = g.t.driver.play({
			g.atFrame(2, [&] { g.t.driver.click(c.verbX + 1, 162); }),
			g.atFrame(4, [&] { g.t.driver.click(70, kMainTop + 40); }),
			g.atFrame(10, [&] {
				EXPECT_EQ(c.verbX == 10 ? kOpen : kPush, g.e->_klermVars[kVerb]) << c.what;
				EXPECT_EQ(kDoor, g.e->_klermVars[kFound]) << c.what;
				EXPECT_EQ(c.opened, g.e->_klermVars[kOpened]) << c.what;
				g.e->quitGame();
			}),
		}, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

TEST(KlermObjects, PickingUpMovesTheObjectsCodeIntoTheInventory) {
	ObjectGame g;
	// Pick the door up (into the ego's pockets), then run its verb code
	// from the inventory copy.
	g.start([](Assembler &a) {
		a.move(1, 1).raw({0x25, kDoor, 0, 1}).move(kVerb, kOpen).move(kFound, kDoor).startObjectVars(kFound, kVerb);
	});
	GameDriver::Result r = g.t.driver.play({g.atFrame(2, [&] {
		EXPECT_EQ(Klerm::WIO_INVENTORY, g.e->whereIsObject(kDoor));
		EXPECT_EQ(1, g.e->getInventoryCount(1));
		EXPECT_EQ(kDoor, g.e->findInventory(1, 1));
		EXPECT_TRUE(g.e->getClass(kDoor, 32));
		EXPECT_EQ(42, g.e->_klermVars[kOpened]);
		g.e->quitGame();
	})}, 20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

// A game of room 1 as given and an empty room 2, booted by boot.
Klerm::KlermEngine *startBesideEmptyRoom(KlermTarget &t, const KlermTest::Room &r, const Assembler &boot) {
	KlermTest::Game game;
	game.numGlobalObjects = 30;
	game.rooms.push_back(r);
	game.rooms.push_back(KlermTest::pictureRoom(2, KlermTest::Picture(320, 128)));
	game.scripts.push_back({1, 1, boot.code()});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	if (e)
		t.driver.setQuitAction([e] { e->quitGame(); });
	return e;
}

// Distances between actors and objects as the scripts' get-distance sees
// them: an actor measures to the point of its walk boxes nearest the
// object's walk point.
TEST(KlermObjects, DistancesFitTheObjectsWalkPointIntoTheActorsBoxes) {
	const int kEgo = 1, kOther = 2, kAway = 3, kAwayToo = 4;
	const int kShelf = 20, kGone = 21;
	Assembler boot;
	boot.loadRoom(1)
	    .putActorInRoom(kEgo, 1)
	    .putActor(kEgo, 120, 100)
	    .putActorInRoom(kOther, 1)
	    .putActor(kOther, 150, 90)
	    .putActorInRoom(kAway, 2)
	    .putActorInRoom(kAwayToo, 2);
	size_t loop = boot.here();
	boot.breakHere().increment(kFrames).jumpTo(loop);
	KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 2));
	r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, 319, 127)};
	// A shelf high on the wall: its walk point lies above the floor box.
	KlermTest::Object shelf;
	shelf.number = kShelf;
	shelf.x = 112;
	shelf.y = 8;
	shelf.width = 16;
	shelf.height = 8;
	shelf.walkX = 120;
	shelf.walkY = 20;
	r.objects = {shelf};
	KlermTarget t;
	Klerm::KlermEngine *e = startBesideEmptyRoom(t, r, boot);
	ASSERT_TRUE(e) << t.lastError();
	struct Case {
		int a, b;
		int distance;
	};
	const Case cases[] = {
		{kEgo, kShelf, 40},    // to (120, 60), the floor's edge, not to (120, 20)
		{kShelf, kEgo, 80},    // an object measures to the actor as it stands
		{kEgo, kOther, 30},    // the larger of the two axes
		{kAway, kAwayToo, 0},  // together in a room that is not shown
		{kEgo, kAway, 255},    // one of them is not here
		{kEgo, kGone, 255},    // an object that is nowhere
	};
	GameDriver::Result res = t.driver.play({t.driver.when([e] { return e->_klermVars[kFrames] >= 2; }, [&] {
		for (const Case &c : cases)
			EXPECT_EQ(c.distance, e->getObjActToObjActDist(c.a, c.b)) << c.a << " to " << c.b;
		e->quitGame();
	})}, 20000);
	EXPECT_TRUE(res.ok()) << res.failure;
}

// The place of a carried object is its carrier's while the carrier stands
// in the room shown; otherwise it has none.
TEST(KlermObjects, ACarriedObjectStandsWhereItsCarrierStands) {
	const int kEgo = 1, kAway = 3, kKey = 20, kCoin = 21, kLoose = 22;
	Assembler boot;
	boot.move(1, kEgo)
	    .loadRoom(1)
	    .putActorInRoom(kEgo, 1)
	    .putActor(kEgo, 120, 100)
	    .putActorInRoom(kAway, 2)
	    .raw({0x25, kKey, 0, 1})   // the ego picks up the key
	    .raw({0x25, kCoin, 0, 1})  // and the coin
	    .raw({0x25, kLoose, 0, 1}); // and the pebble
	size_t loop = boot.here();
	boot.breakHere().increment(kFrames).jumpTo(loop);
	KlermTest::Object key, coin, loose;
	key.number = kKey;
	coin.number = kCoin;
	loose.number = kLoose;
	KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 2));
	r.objects = {key, coin, loose};
	KlermTarget t;
	Klerm::KlermEngine *e = startBesideEmptyRoom(t, r, boot);
	ASSERT_TRUE(e) << t.lastError();
	GameDriver::Result res = t.driver.play({t.driver.when([e] { return e->_klermVars[kFrames] >= 2; }, [&] {
		ASSERT_EQ(Klerm::WIO_INVENTORY, e->whereIsObject(kKey));
		// The coin goes to an actor of another room, the pebble to nobody
		// who is an actor.
		e->putOwner(kCoin, kAway);
		e->putOwner(kLoose, 0);
		struct Case {
			int object;
			int x, y;
		} const cases[] = {
			{kKey, 120, 100},
			{kCoin, -1, -1},
			{kLoose, -1, -1},
		};
		for (const Case &c : cases) {
			EXPECT_EQ(c.x, e->getObjX(c.object)) << c.object;
			EXPECT_EQ(c.y, e->getObjY(c.object)) << c.object;
		}
		e->quitGame();
	})}, 20000);
	EXPECT_TRUE(res.ok()) << res.failure;
}

} // End of anonymous namespace

namespace {

// Names that scripts give to a room's objects go when the room is left;
// an object carried in the inventory keeps its new name.
TEST(KlermObjects, NewNamesOfRoomObjectsGoWithTheRoom) {
	const int kGate = 20, kLamp = 21, kNamed = 120, kLeftAndBack = 121;
	auto setName = [](Assembler &a, int object, const std::string &name) {
		std::vector<byte> op = {0x54, (byte)object, 0};
		op.reserve(name.size() + 4);
		op.insert(op.end(), name.begin(), name.end());
		op.push_back(0);
		a.raw(op);
	};
	Assembler boot;
	boot.move(1, 1).loadRoom(1);
	boot.raw({0x25, kLamp, 0, 1});  // pick up the lamp into the ego's pockets
	setName(boot, kGate, "gate");
	setName(boot, kLamp, "torch");
	boot.move(kNamed, 1).breakHere().breakHere().breakHere().loadRoom(2).breakHere().loadRoom(1).move(kLeftAndBack, 1);
	size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);

	KlermTest::Object gate, lamp;
	gate.number = kGate;
	lamp.number = kLamp;
	KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5));
	r.objects = {gate, lamp};
	KlermTest::Game game;
	game.numGlobalObjects = 30;
	game.rooms.push_back(r);
	game.rooms.push_back(KlermTest::pictureRoom(2, KlermTest::Picture(320, 128)));
	game.scripts.push_back({1, 1, boot.code()});
	KlermTarget t;
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	t.driver.setQuitAction([e] { e->quitGame(); });
	auto name = [e](int object) {
		const byte *n = e->getObjOrActorName(object);
		return n ? std::string((const char *)n) : std::string("(none)");
	};
	GameDriver::Result res = t.driver.play(
	    {t.driver.when([e] { return e->_klermVars[kNamed] == 1; }, [&] {
		     EXPECT_EQ("gate", name(kGate));
		     EXPECT_EQ("torch", name(kLamp));
	     }),
	     t.driver.when([e] { return e->_klermVars[kLeftAndBack] == 1; }, [&] {
		     EXPECT_EQ("object", name(kGate));
		     EXPECT_EQ("torch", name(kLamp));
		     e->quitGame();
	     })},
	    20000);
	EXPECT_TRUE(res.ok()) << res.failure;
}

} // End of anonymous namespace

#include "common/endian.h"
#include "engines/klerm/object.h"
#include "test/engines/klerm/stack_game.h"

namespace {

// From version 6 an object of the loaded room can be asked for by any room:
// its code and image are found where they were loaded from, without looking
// in the room named.
TEST(KlermObjects, TheLoadedObjectIsFoundFirstWhenAskedSo) {
	StackGame g;
	KlermTest::Game game = g.game(KlermTest::StackAssembler().loadRoom(2).stopObjectCode());
	KlermTest::Room two = KlermTest::pictureRoom(2, KlermTest::detailedPicture(320, 128, 4, 7));
	two.objects = {door()};
	KlermTest::Room three = KlermTest::pictureRoom(3, KlermTest::detailedPicture(320, 128, 4, 8));
	// The stack code's end of the room code.
	for (KlermTest::Room *r : {&two, &three})
		r->entryCode = r->exitCode = KlermTest::StackAssembler().stopObjectCode().code();
	game.rooms.push_back(two);
	game.rooms.push_back(three);
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	ASSERT_EQ(2, g.e->_currentRoom);
	const int idx = g.e->getObjectIndex(kDoor);
	ASSERT_GT(idx, 0);
	const byte *room = g.e->getResourceAddress(Klerm::rtRoom, 2);
	Klerm::FindObjectInRoom fo;
	g.e->findObjectInRoom(&fo, Klerm::FIND_CODE | Klerm::FIND_IMAGE | Klerm::FIND_LOADED_FIRST, kDoor, 3);
	EXPECT_EQ(room + g.e->_objs[idx].OBCDoffset, fo.obcd);
	EXPECT_EQ(room + g.e->_objs[idx].OBIMoffset, fo.obim);
	ASSERT_TRUE(fo.cdhd);
	EXPECT_EQ(kDoor, READ_LE_UINT16(fo.cdhd));
}

} // End of anonymous namespace

#include "engines/klerm/gfx.h"
#include "engines/klerm/he/wiz_he.h"

namespace {

// The HE games from 70 on: an object is hit in its polygon as in its box,
// and the scripts can stop the drawing of objects for a while.
TEST(KlermObjects, HEObjectsAreHitInTheirPolygonsAndTheirDrawingCanBeStopped) {
	StackGame g("freddi");
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 7));
	KlermTest::Object heDoor;
	heDoor.number = kDoor;
	heDoor.x = 64;
	heDoor.y = 32;
	heDoor.width = 16;
	heDoor.height = 24;
	heDoor.images = {KlermTest::detailedPicture(16, 24, 4, 2)};
	room.objects = {heDoor};
	g.bootInRoom(KlermTest::StackAssembler().loadRoom(1).stopObjectCode(), room, 10);
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_EQ(1, g.e->_currentRoom);
	Klerm::KlermEngine_v70he *e = static_cast<Klerm::KlermEngine_v70he *>(g.e);
	// The screen window follows the new room's camera at the next frame.
	e->updateCameraPosition();
	// The door's box is x 64..79, y 32..55; its polygon lies to the right.
	EXPECT_EQ(kDoor, e->findObject(70, 40));
	EXPECT_EQ(0, e->findObject(150, 40));
	e->_wiz->polygonStore(kDoor, false, 140, 30, 160, 30, 160, 50, 140, 50);
	EXPECT_EQ(kDoor, e->findObject(150, 40));
	EXPECT_EQ(kDoor, e->findObject(70, 40)) << "the box still counts";
	EXPECT_EQ(0, e->findObject(200, 40));

	const int idx = e->getObjectIndex(kDoor);
	ASSERT_GT(idx, 0);
	e->putState(kDoor, 1);
	struct Case {
		bool skipped;
		bool drawn;
	};
	const Case cases[] = {{true, false}, {false, true}};
	for (const Case &c : cases) {
		memset(e->gfxUsageBits, 0, sizeof(e->gfxUsageBits));
		e->_skipDrawObject = c.skipped;
		e->drawObject(idx, 0);
		EXPECT_EQ(c.drawn, e->testGfxUsageBit(8, Klerm::USAGE_BIT_DIRTY)) << c.skipped;
	}
}

} // End of anonymous namespace
