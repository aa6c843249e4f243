// The actor and object queries and moves of the version-5 byte code: the
// actor under a point, the closest actor, walking up to another actor,
// picking up the old way, the width of a string, and the scale slots a
// script sets for the boxes that name them.

#include <gtest/gtest.h>

#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/klerm_target.h"

#include <functional>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kFrames = 100;
const int kResult = 120, kResult2 = 121, kResult3 = 122;
const int kVarEgo = 1, kVarRangeMin = 15, kVarRangeMax = 16;

KlermTest::Costume plainCostume() {
	KlermTest::Costume c;
	c.number = 1;
	Picture cel(16, 24);
	for (byte &p : cel.pixels)
		p = 5;
	c.cels = {{cel, -8, -24, 0, 0}};
	c.commands = {0};
	c.anims = {{1, 0, 1, false}, {3, 0, 1, false}};
	return c;
}

struct OpcodeGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void start(const std::function<void(Assembler &)> &script, const std::function<void(KlermTest::Room &)> &room = nullptr,
	           const std::function<void(KlermTest::Game &)> &more = nullptr) {
		KlermTest::Room r = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 8));
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 40, 319, 127)};
		KlermTest::Object cup;
		cup.number = 60;
		cup.x = 40;
		cup.y = 40;
		cup.images = {Picture(8, 8)};
		r.objects = {cup};
		if (room)
			room(r);
		Assembler boot;
		boot.move(kVarEgo, 1).loadRoom(1);
		script(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		KlermTest::Game game;
		game.rooms = {r, KlermTest::pictureRoom(2, KlermTest::detailedPicture(320, 128, 4, 9))};
		game.scripts = {{1, 1, boot.code()}};
		game.costumes = {plainCostume()};
		game.charsets = {KlermTest::simpleFont("Hiow")};
		game.numGlobalObjects = 100;
		if (more)
			more(game);
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	void playUntil(int frame, std::function<void()> check) {
		GameDriver::Result r = t.driver.play({t.driver.when([this, frame] { return e->_klermVars[kFrames] >= frame; },
		                                                    [&] {
			                                                    check();
			                                                    e->quitGame();
		                                                    })},
		                                     20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

Assembler &actorAt(Assembler &a, int actor, int x, int y) {
	return a.actorCostume(actor, 1).putActorInRoom(actor, 1).putActor(actor, x, y);
}

// o5_actorFromPos: R, x, y (words).
Assembler &actorFromPos(Assembler &a, int var, int x, int y) {
	return a.raw({0x15, (byte)(var & 0xFF), (byte)(var >> 8), (byte)(x & 0xFF), (byte)(x >> 8), (byte)(y & 0xFF),
	              (byte)(y >> 8)});
}

TEST(KlermActorOpcodes, TheActorUnderAPointIsTheOneDrawnThere) {
	OpcodeGame g;
	g.start([](Assembler &a) {
		actorAt(a, 2, 100, 100);
		a.breakHere().breakHere();
		// The cel covers x 92..107 and y 76..99.
		actorFromPos(a, kResult, 100, 90);
		actorFromPos(a, kResult2, 100, 60);
		actorFromPos(a, kResult3, 200, 90);
	});
	g.playUntil(1, [&] {
		EXPECT_EQ(2, g.e->_klermVars[kResult]);
		EXPECT_EQ(0, g.e->_klermVars[kResult2]);
		EXPECT_EQ(0, g.e->_klermVars[kResult3]);
		// An actor of the untouchable class is passed over.
		g.e->putClass(2, 32, true);
		EXPECT_EQ(0, g.e->getActorFromPos(100, 90));
	});
}

// o5_getActorWalkBox: R, actor (byte).
Assembler &getActorWalkBox(Assembler &a, int var, int actor) {
	return a.raw({0x7B, (byte)(var & 0xFF), (byte)(var >> 8), (byte)actor});
}

TEST(KlermActorOpcodes, AnActorInNoBoxStandsInBoxZero) {
	struct Case {
		const char *what;
		bool floor;
		int box;
	};
	// Box 0 of these games is never walked on: it is what the scripts see
	// for an actor that stands in no box.
	const Case cases[] = {{"on the floor", true, 1}, {"without a floor", false, 0}};
	for (const Case &c : cases) {
		OpcodeGame g;
		g.start(
		    [](Assembler &a) {
			    actorAt(a, 2, 100, 100);
			    getActorWalkBox(a, kResult, 2);
		    },
		    [&](KlermTest::Room &r) {
			    if (!c.floor)
				    r.boxes.resize(1);
		    });
		g.playUntil(1, [&] { EXPECT_EQ(c.box, g.e->_klermVars[kResult]) << c.what; });
	}
}

// o5_faceActor: actor (byte), object or actor (word).
Assembler &faceActor(Assembler &a, int actor, int obj) {
	return a.raw({0x09, (byte)actor, (byte)(obj & 0xFF), (byte)(obj >> 8)});
}

TEST(KlermActorOpcodes, AnActorFacesWhatIsInTheRoomAndNothingElse) {
	struct Case {
		const char *what;
		int target;
		int wantDirection;
	};
	// Actor 3 stands left in the room, actor 4 to the right but in room 2,
	// the cup (object 60) at x 40.
	const Case cases[] = {
		{"an actor to the left", 3, 270},
		{"an actor of another room", 4, 180},
		{"an object to the left", 60, 270},
	};
	for (const Case &c : cases) {
		OpcodeGame g;
		g.start([&](Assembler &a) {
			actorAt(a, 2, 100, 100);
			actorAt(a, 3, 50, 100);
			a.putActorInRoom(4, 2).putActor(4, 200, 100);
			faceActor(a, 2, c.target);
		});
		g.playUntil(1, [&] { EXPECT_EQ(c.wantDirection, g.e->_actors[2]->_wantedDirection) << c.what; });
	}
}

TEST(KlermActorOpcodes, TheClosestActorWithinTheRangeWinsTheHighestOnATie) {
	OpcodeGame g;
	g.start([](Assembler &a) {
		actorAt(a, 1, 100, 100);
		actorAt(a, 2, 130, 100);
		actorAt(a, 3, 70, 100);
		actorAt(a, 4, 115, 100);
		// Actors 2 and 3 lie 30 away: 3 wins the tie.
		a.move(kVarRangeMin, 2).move(kVarRangeMax, 3).raw({0x66, kResult, 0, 1, 0});
		// With 4 in range, 4 is closest.
		a.move(kVarRangeMax, 4).raw({0x66, kResult2, 0, 1, 0});
		// Actor 5 is in another room: nothing is near.
		a.putActorInRoom(5, 2).move(kVarRangeMin, 5).move(kVarRangeMax, 5).raw({0x66, kResult3, 0, 1, 0});
	});
	g.playUntil(1, [&] {
		EXPECT_EQ(3, g.e->_klermVars[kResult]);
		EXPECT_EQ(4, g.e->_klermVars[kResult2]);
		EXPECT_EQ(255, g.e->_klermVars[kResult3]);
	});
}

TEST(KlermActorOpcodes, AnActorWalksUpToAnotherButNotIntoAnotherRoom) {
	struct Case {
		const char *what;
		int distance;
		int otherRoom;
		int wantX;
	};
	// Scale 255 and width 40: 255 x 40 / 510 + 255 x 40 / 255 = 60 for 255.
	const Case cases[] = {
		{"a distance of 20", 20, 1, 180},
		{"the distance of their widths", 255, 1, 140},
		{"the other actor in another room", 20, 2, 50},
	};
	for (const Case &c : cases) {
		OpcodeGame g;
		g.start([&](Assembler &a) {
			actorAt(a, 1, 50, 100);
			actorAt(a, 2, 200, 100);
			// Both 40 pixels wide (actorOps 16).
			a.raw({0x13, 1, 0x10, 40, 0xFF}).raw({0x13, 2, 0x10, 40, 0xFF});
			a.putActorInRoom(2, c.otherRoom);
			a.raw({0x0D, 1, 2, (byte)c.distance});
		});
		g.playUntil(80, [&] {
			Klerm::Actor *a = g.e->derefActor(1, "test");
			EXPECT_EQ(c.wantX, a->_position.x) << c.what;
			EXPECT_EQ(100, a->_position.y) << c.what;
		});
	}
}

TEST(KlermActorOpcodes, PickingUpTheOldWayPutsARoomObjectInTheEgosInventory) {
	OpcodeGame g;
	g.start([](Assembler &a) {
		// o5_pickupObjectOld 60, then 61, which is in no room.
		a.raw({0x50, 60, 0}).raw({0x50, 61, 0});
	});
	g.playUntil(1, [&] {
		EXPECT_EQ(Klerm::WIO_INVENTORY, g.e->whereIsObject(60));
		EXPECT_EQ(1, g.e->getOwner(60));
		EXPECT_TRUE(g.e->getClass(60, 32));
		EXPECT_EQ(1, g.e->getState(60));
		EXPECT_EQ(1, g.e->getInventoryCount(1));
		EXPECT_NE(Klerm::WIO_INVENTORY, g.e->whereIsObject(61));
	});
	OpcodeGame bad;
	bad.start([](Assembler &a) { a.raw({0x50, 0, 0}); });
	EXPECT_EXIT(bad.playUntil(1, [] {}), testing::ExitedWithCode(1), "pickupObjectOld received invalid index 0 \\(script 1\\)");
}

TEST(KlermActorOpcodes, AStringsWidthIsMeasuredUpToItsEnd) {
	OpcodeGame g;
	g.start([](Assembler &a) {
		// A line shown makes the charset the renderer's own. Talk text
		// waits while the camera moves: the line is said once the room's
		// first frame has brought the camera to rest.
		a.initCharset(1).breakHere().breakHere().print(255, "Hi");
		a.raw({0x27, 0x01, 5, 'H', 'i', 'w', 'o', 'w', 0});
		// o5_getStringWidth R, string 5.
		a.raw({0x67, kResult, 0, 5});
		// A string of three bytes, all written over: no terminator left.
		a.raw({0x27, 0x05, 6, 3}).raw({0x27, 0x03, 6, 0, 'o'}).raw({0x27, 0x03, 6, 1, 'o'}).raw({0x27, 0x03, 6, 2, 'w'});
		a.raw({0x67, kResult2, 0, 6});
	});
	g.playUntil(1, [&] {
		auto width = [&](const char *text) {
			int w = 1;
			for (const char *p = text; *p; p++)
				w += g.e->_charsetRenderer->getCharWidth((byte)*p);
			return w;
		};
		EXPECT_EQ(width("Hiwow"), g.e->_klermVars[kResult]);
		EXPECT_GT(g.e->_klermVars[kResult], 5);
		EXPECT_EQ(width("oow"), g.e->_klermVars[kResult2]);
	});
	OpcodeGame missing;
	missing.start([](Assembler &a) { a.initCharset(1).raw({0x67, kResult, 0, 9}); });
	EXPECT_EXIT(missing.playUntil(1, [] {}), testing::ExitedWithCode(1), "Assertion failed ptr");
}

// A long string (one read from a file may hold megabytes) is measured
// whole, to its end.
TEST(KlermActorOpcodes, ALongStringsWidthCountsEveryCharacter) {
	const int kLength = 1500;
	OpcodeGame g;
	g.start([](Assembler &a) {
		a.initCharset(1).breakHere().breakHere().print(255, "Hi");
		// String 7 of ten zeros, measured every frame.
		a.raw({0x27, 0x05, 7, 10});
		const size_t top = a.here();
		a.raw({0x67, kResult, 0, 7}).breakHere().increment(kFrames).jumpTo(top);
	});
	GameDriver::Result r = g.t.driver.play(
	    {g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 1; },
	                     [&] {
		                     g.e->_res->nukeResource(Klerm::rtString, 7);
		                     byte *text = g.e->_res->createResource(Klerm::rtString, 7, kLength + 1);
		                     memset(text, 'H', kLength);
		                     text[kLength] = 0;
	                     }),
	     g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 3; },
	                     [&] {
		                     EXPECT_EQ(1 + kLength * g.e->_charsetRenderer->getCharWidth('H'), g.e->_klermVars[kResult]);
		                     g.e->quitGame();
	                     })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermActorOpcodes, AScriptsScaleSlotScalesTheActorsInBoxesThatNameIt) {
	// roomOps 7 with operand 2: slot 1 from scale 50 at y 40 to scale 150
	// at y 140; the floor box names slot 1.
	auto setSlot = [](Assembler &a, int slot) { a.raw({0x33, 0x07, 50, 40, 0x00, 150, 140, 0x00, (byte)slot}); };
	OpcodeGame g;
	g.start(
	    [&](Assembler &a) {
		    setSlot(a, 2);
		    actorAt(a, 1, 100, 90);
	    },
	    [](KlermTest::Room &r) { r.boxes[1].scale = 0x8000 | 0; });
	g.playUntil(2, [&] {
		// (150 - 50) x (90 - 40) / 100 + 50
		EXPECT_EQ(100, g.e->derefActor(1, "test")->_scaleH);
	});
	for (int slot : {1, 22}) {
		OpcodeGame bad;
		bad.start([&](Assembler &a) { setSlot(a, slot); });
		EXPECT_EXIT(bad.playUntil(1, [] {}), testing::ExitedWithCode(1), "1 <= slot && slot <= ARRAYSIZE") << slot;
	}
}

// A script's operand n fills scale slot n - 1: operand 2 the first slot,
// 21 the twentieth, and 1 none. A box names slot s as (s - 1) | 0x8000.
TEST(KlermActorOpcodes, ARoomOpsScaleSlotOperandNamesTheSlotBelowIt) {
	auto setSlot = [](Assembler &a, int slot) { a.raw({0x33, 0x07, 50, 40, 0x00, 150, 140, 0x00, (byte)slot}); };
	struct Case {
		int operand, slotInBox;
	};
	const Case cases[] = {{2, 0}, {21, 19}};
	for (const Case &c : cases) {
		// A wrong slot is fatal: the game runs in a child of its own.
		EXPECT_EXIT(
		    {
			    OpcodeGame g;
			    g.start(
			        [&](Assembler &a) {
				        setSlot(a, c.operand);
				        actorAt(a, 1, 100, 90);
			        },
			        [&](KlermTest::Room &r) { r.boxes[1].scale = 0x8000 | c.slotInBox; });
			    int scale = 0;
			    g.playUntil(2, [&] { scale = g.e->derefActor(1, "test")->_scaleH; });
			    // (150 - 50) x (90 - 40) / 100 + 50
			    exit(scale == 100 ? 0 : 2);
		    },
		    testing::ExitedWithCode(0), "")
		    << c.operand;
	}
	OpcodeGame first;
	first.start([&](Assembler &a) { setSlot(a, 1); });
	EXPECT_EXIT(first.playUntil(1, [] {}), testing::ExitedWithCode(1), "1 <= slot && slot <= ARRAYSIZE");
}

// o5_getActorX: R, actor (word).
Assembler &getActorX(Assembler &a, int var, int actor) {
	return a.raw({0x43, (byte)(var & 0xFF), (byte)(var >> 8), (byte)actor, 0});
}

TEST(KlermActorOpcodes, AWalkSpeedSetOnTheWayChangesThePaceAtOnce) {
	int progress[2];
	for (int faster = 0; faster < 2; faster++) {
		OpcodeGame g;
		g.start([&](Assembler &a) {
			actorAt(a, 1, 20, 100);
			a.walkActorTo(1, 300, 100).breakHere().breakHere();
			if (faster)
				a.raw({0x13, 1, 0x02, 16, 2, 0xFF});  // walk speed 16 across, 2 down
			getActorX(a, kResult, 1);
			for (int i = 0; i < 4; i++)
				a.breakHere();
			getActorX(a, kResult2, 1);
		});
		g.playUntil(3, [&] { progress[faster] = g.e->_klermVars[kResult2] - g.e->_klermVars[kResult]; });
	}
	EXPECT_GT(progress[0], 0);
	EXPECT_GE(progress[1], progress[0] * 3 / 2) << "at 16 pixels a step, not the 8 the walk began with";
}

TEST(KlermActorOpcodes, AnActorPutIntoAnotherRoomEndsItsLine) {
	struct Case {
		const char *what;
		int moved, toRoom;
		bool lineGoesOn;
	};
	const Case cases[] = {
		{"the speaker leaves", 2, 2, false},
		{"the speaker is put in the room it is in", 2, 1, true},
		{"another actor leaves", 3, 2, true},
	};
	for (const Case &c : cases) {
		OpcodeGame g;
		g.start([&](Assembler &a) {
			actorAt(a, 2, 100, 100);
			actorAt(a, 3, 160, 100);
			a.initCharset(1).print(2, "Hi how i wow").breakHere().breakHere();
			a.putActorInRoom(c.moved, c.toRoom);
		});
		g.playUntil(2, [&] { EXPECT_EQ(c.lineGoesOn, g.e->_haveMsg != 0) << c.what; });
	}
}

// Monkey2's script 40 waits for a distance of at least 60 that its actors
// never reach; there the distance is never shorter.
TEST(KlermActorOpcodes, Monkey2sScript40MeasuresNoLessThan60) {
	OpcodeGame g;
	const std::vector<byte> measure = {0x34, kResult, 0, 1, 0, 2, 0};
	g.start(
	    [](Assembler &a) {
		    actorAt(a, 1, 100, 100);
		    actorAt(a, 2, 130, 100);
		    a.startScript(40).startScript(41);
	    },
	    nullptr,
	    [&](KlermTest::Game &game) {
		    game.numScripts = 50;
		    game.scripts.push_back({40, 1, Assembler().raw(measure).stopObjectCode().code()});
		    std::vector<byte> other = measure;
		    other[1] = kResult2;
		    game.scripts.push_back({41, 1, Assembler().raw(other).stopObjectCode().code()});
	    });
	g.playUntil(1, [&] {
		EXPECT_EQ(60, g.e->_klermVars[kResult]);
		EXPECT_EQ(30, g.e->_klermVars[kResult2]);
	});
}

} // End of anonymous namespace
