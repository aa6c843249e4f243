// The opcodes of versions 6 and 7 beyond the stack machine: actors,
// objects, rooms, verbs and the cursor, waiting, text, sound, the kernel
// functions and the blast objects and texts, through built games.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/bomp_writer.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>

namespace {

using KlermTest::StackAssembler;

const int kResult = 200;
const int kVarEgo = 1;
const int kVarHaveMsg = 3;
const int kVarCameraMinX = 17, kVarCameraMaxX = 18;
const int kVarCursorState = 52;
const int kVarTimerNext = 19;
const int kFrameCounter = 100;

enum : byte {
	kOpDrawObject = 0x61,
	kOpDrawBlastObject = 0x63,
	kOpIfClassOfIs = 0x6D,
	kOpSetClass = 0x6E,
	kOpGetState = 0x6F,
	kOpWalkActorToObj = 0x7D,
	kOpPutActorAtXY = 0x7F,
	kOpPickupObject = 0x84,
	kOpGetActorRoom = 0x8C,
	kOpGetActorElevation = 0xA2,
	kOpGetInventoryCount = 0x93,
	kOpResourceRoutines = 0x9B,
	kOpSaveRestoreVerbs = 0xA5,
	kOpGetPixel = 0xE1,
	kOpGetActorLayer = 0xEC,
	kOpIsSoundRunning = 0x98,
	kOpStartSound = 0x74,
	kOpStopSound = 0x75,
	kOpStartMusic = 0x76,
	kOpStopMusic = 0x69,
	kOpSoundKludge = 0xAC,
	kOpPrintLine = 0xB4,
	kOpPrintText = 0xB5,
	kOpPrintActor = 0xB8,
	kOpTalkActor = 0xBA,
	kOpKernelGet = 0xC8,
	kOpKernelSet = 0xC9,
	kOpFindAllObjects = 0xDD,
	kOpSetBoxSet = 0xE4,
};

// A room of 320 x 128 with its picture and the objects given.
KlermTest::Room pictureRoom(const std::vector<KlermTest::Object> &objects = {}) {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 128, 4, 5));
	room.entryCode = room.exitCode = {0x65};
	room.objects = objects;
	return room;
}

// An object of the room at (x, y) in pixels, 16 x 16, with one image.
KlermTest::Object roomObject(int number, int x, int y, bool blast = false) {
	KlermTest::Object o;
	o.number = number;
	o.x = x;
	o.y = y;
	o.width = o.height = 16;
	o.walkX = x + 4;
	o.walkY = y + 20;
	o.blast = blast;
	o.images = {KlermTest::detailedPicture(16, 16, 8, (unsigned)number)};
	return o;
}

// Starts a game whose boot script enters room 1 first.
void startInRoom(StackGame &g, const StackAssembler &body, const std::vector<KlermTest::Object> &objects = {},
                 int numGlobalObjects = 60) {
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).raw(body.code());
	KlermTest::Game game = g.game(boot);
	game.rooms[0] = pictureRoom(objects);
	game.numGlobalObjects = numGlobalObjects;
	g.start(game);
}

// actorOps 197 selects the actor the other sub-opcodes change.
StackAssembler &selectActor(StackAssembler &s, int actor) {
	return s.call(KlermTest::kOpActorOps, {actor}, 197);
}

TEST(KlermOpcodesV6, ActorOperationsChangeTheCurrentActor) {
	StackAssembler s;
	selectActor(s, 2);
	s.call(KlermTest::kOpActorOps, {3, 1}, 77);       // walk speed
	s.call(KlermTest::kOpActorOps, {40}, 84);         // elevation
	s.call(KlermTest::kOpActorOps, {200}, 92);        // scale
	s.call(KlermTest::kOpActorOps, {9}, 87);          // talk colour
	s.call(KlermTest::kOpActorOps, {7, 33}, 86);      // palette entry 7
	s.call(KlermTest::kOpActorOps, {3}, 227);         // layer
	s.call(KlermTest::kOpActorOps, {12, -20}, 99);    // talk position
	s.call(KlermTest::kOpActorOps, {}, 233);          // frozen
	s.call(KlermTest::kOpActorOps, {}, 95);           // ignores boxes
	s.call(KlermTest::kOpActorOps, {11, 12}, 80);     // talk frames
	s.call(KlermTest::kOpActorOps, {}, 215);          // never turns
	s.call(KlermTest::kOpActorOps, {}, 88).text("Bernard");
	// The query opcodes read back what was set.
	s.call(kOpGetActorElevation, {2}).writeVar(kResult);
	s.call(kOpGetActorLayer, {2}).writeVar(kResult + 1);
	s.call(kOpGetActorRoom, {255}).writeVar(kResult + 2);
	s.stopObjectCode();
	StackGame g;
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const Klerm::Actor *a = g.e->derefActor(2, "test");
	EXPECT_EQ(3u, a->_walkSpeedX);
	EXPECT_EQ(1u, a->_walkSpeedY);
	EXPECT_EQ(40, a->_elevation);
	EXPECT_EQ(200, a->_scaleH);
	EXPECT_EQ(200, a->_scaleV);
	EXPECT_EQ(9, a->_speechColor);
	EXPECT_EQ(33, a->_colorMap[7]);
	EXPECT_EQ(3, a->_drawLayer);
	EXPECT_EQ(12, a->_speechOffsetX);
	EXPECT_EQ(-20, a->_speechOffsetY);
	EXPECT_TRUE(a->_walkState & Klerm::kWalkFrozen);
	EXPECT_TRUE(a->_ignoreBoxes);
	EXPECT_EQ(0, a->_forcedZPlane) << "version 6 keeps the z-plane 0 for an actor off the boxes";
	EXPECT_EQ(11, a->_talkStartAnim);
	EXPECT_EQ(12, a->_talkStopAnim);
	EXPECT_TRUE(a->_noTurning);
	EXPECT_EQ(40, g.var(kResult));
	EXPECT_EQ(3, g.var(kResult + 1));
	EXPECT_EQ(0, g.var(kResult + 2));
	EXPECT_EQ(std::string("Bernard"), std::string((const char *)g.e->getResourceAddress(Klerm::rtActorName, 2)));

}

TEST(KlermOpcodesV6, AScaleOfMinusOneAndAnUnchangedElevationKeepTheActor) {
	// Each turn of the script changes the actor once.
	StackAssembler s;
	selectActor(s, 2);
	s.call(KlermTest::kOpActorOps, {200}, 92).call(KlermTest::kOpActorOps, {40}, 84).breakHere();
	s.call(KlermTest::kOpActorOps, {-1}, 92).breakHere();
	s.call(KlermTest::kOpActorOps, {40}, 84).stopObjectCode();
	StackGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.e->derefActor(2, "test");
	a->_redrawNeeded = false;
	g.e->runAllScripts();
	EXPECT_EQ(200, a->_scaleH);
	EXPECT_TRUE(a->_redrawNeeded) << "-1 asks for a redraw";
	a->_redrawNeeded = false;
	g.e->runAllScripts();
	EXPECT_FALSE(a->_redrawNeeded) << "the same elevation asks for none";
}

TEST(KlermOpcodesV6, ActorsArePutAndWalkBesideEachOther) {
	StackAssembler s;
	for (int actor : {2, 3}) {
		selectActor(s, actor);
		s.call(KlermTest::kOpActorOps, {}, 95);
		s.call(KlermTest::kOpActorOps, {40}, 91);  // width
	}
	s.call(kOpPutActorAtXY, {2, 100, 100, 1});
	s.call(kOpPutActorAtXY, {3, 200, 110, 1});
	// Actor 2 walks up to actor 3, stopping 40 + 20 pixels short.
	s.call(kOpWalkActorToObj, {2, 3, 0});
	// Room 255 keeps the actor in its room; room 0 takes it out.
	s.call(kOpPutActorAtXY, {3, 210, 110, 255});
	s.call(kOpPutActorAtXY, {4, 10, 10, 1}).call(kOpPutActorAtXY, {4, 20, 20, 0});
	s.stopObjectCode();
	StackGame g;
	startInRoom(g, s);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	const Klerm::Actor *walker = g.e->derefActor(2, "test");
	EXPECT_EQ(200 - 60, walker->_walkPlan.walkTarget.x);
	EXPECT_EQ(110, walker->_walkPlan.walkTarget.y);
	EXPECT_EQ(1, g.e->derefActor(3, "test")->_roomNum);
	EXPECT_EQ(210, g.e->derefActor(3, "test")->_position.x);
	EXPECT_EQ(0, g.e->derefActor(4, "test")->_roomNum);
}

TEST(KlermOpcodesV6, ObjectClassesStatesAndTheInventory) {
	StackAssembler s;
	// Classes apply from the last item pushed to the first.
	s.push(40).list({0, 133}).call(kOpSetClass);
	s.push(41).list({133, 0}).call(kOpSetClass);
	s.push(41).list({133}).call(kOpIfClassOfIs).writeVar(kResult);
	s.push(41).list({5}).call(kOpIfClassOfIs).writeVar(kResult + 1);
	s.push(40).list({}).call(kOpIfClassOfIs).writeVar(kResult + 2);
	// A state of 0 draws state 1.
	s.call(kOpDrawObject, {42, 0}).call(kOpGetState, {42}).writeVar(kResult + 3);
	// Picked up twice, carried once.
	s.setVar(kVarEgo, 2);
	s.call(kOpPickupObject, {42, 1}).call(kOpPickupObject, {42, 1});
	s.call(kOpGetInventoryCount, {2}).writeVar(kResult + 4);
	s.call(kOpFindAllObjects, {1}).writeVar(kResult + 5);
	s.stopObjectCode();
	StackGame g;
	startInRoom(g, s, {roomObject(42, 64, 32)});
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	EXPECT_EQ(0u, g.e->_classData[40]);
	EXPECT_EQ(1u << 4, g.e->_classData[41] & ~(1u << 31));
	EXPECT_EQ(1, g.var(kResult));
	EXPECT_EQ(0, g.var(kResult + 1));
	EXPECT_EQ(1, g.var(kResult + 2));
	EXPECT_EQ(1, g.var(kResult + 3));
	EXPECT_EQ(1, g.var(kResult + 4));
	EXPECT_EQ(2, g.e->getOwner(42));
	EXPECT_TRUE(g.e->getClass(42, 32)) << "a carried object is untouchable";
	// The array of the room's objects: its size, then the records' objects.
	const int array = g.var(kResult + 5);
	EXPECT_EQ(array, g.var(0));
	EXPECT_EQ(g.e->_numLocalObjects, g.e->readArray(0, 0, 0));
	EXPECT_EQ(42, g.e->readArray(0, 0, 1));
}

TEST(KlermOpcodesV6, RoomOperationsClampTheCameraAndSetTheCycles) {
	StackAssembler s;
	s.call(KlermTest::kOpRoomOps, {0, 1000}, 172);
	s.call(KlermTest::kOpRoomOps, {1, 1}, 187);
	s.call(kOpGetPixel, {-1, 50}).writeVar(kResult);
	s.call(kOpGetPixel, {10, 20}).writeVar(kResult + 1);
	// Locking a local script does nothing.
	s.call(kOpResourceRoutines, {250}, 108);
	s.stopObjectCode();
	StackGame g;
	startInRoom(g, s);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	EXPECT_EQ(160, g.var(kVarCameraMinX));
	EXPECT_EQ(160, g.var(kVarCameraMaxX)) << "a room as wide as the screen";
	EXPECT_EQ(215, g.e->_colorCycles[0].delay);
	EXPECT_EQ(-1, g.var(kResult));
	const Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	EXPECT_EQ(vs.getPixels(10, 20 - vs.topline)[0], g.var(kResult + 1));
}

TEST(KlermOpcodesV6, TheCursorCountsAndWaitsGoOnWhenTheyMay) {
	StackAssembler s;
	s.call(KlermTest::kOpCursorCommand, {}, 145);  // state 0
	s.call(KlermTest::kOpCursorCommand, {}, 149);  // -1
	s.pushVar(kVarCursorState).writeVar(kResult);
	s.call(KlermTest::kOpCursorCommand, {}, 148).call(KlermTest::kOpCursorCommand, {}, 148);  // 1
	s.pushVar(kVarCursorState).writeVar(kResult + 1);
	s.setVar(kVarHaveMsg, 0).call(KlermTest::kOpWait, {}, 169).setVar(kResult + 2, 1);
	s.setVar(kVarHaveMsg, 1).call(KlermTest::kOpWait, {}, 169).setVar(kResult + 3, 1);
	s.stopObjectCode();
	StackGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(-1, g.var(kResult));
	EXPECT_EQ(1, g.var(kResult + 1));
	EXPECT_EQ(1, g.var(kResult + 2)) << "no message: the wait goes on at once";
	EXPECT_EQ(0, g.var(kResult + 3)) << "a message: the script waits";
	g.e->_klermVars[kVarHaveMsg] = 0;
	g.e->runAllScripts();
	EXPECT_EQ(1, g.var(kResult + 3));

	StackGame twice;
	twice.start(twice.game(StackAssembler()
	                           .call(KlermTest::kOpCursorCommand, {}, 144)
	                           .call(KlermTest::kOpCursorCommand, {}, 148)
	                           .stopObjectCode()));
	ASSERT_TRUE(twice.e);
	EXPECT_EXIT(twice.e->runBootscript(), testing::ExitedWithCode(1), "Cursor state greater than 1 in script");
}

TEST(KlermOpcodesV6, VerbsAreMadeOnceAndSavedByTheirId) {
	StackAssembler s;
	for (int i = 0; i < 2; i++) {
		s.call(KlermTest::kOpVerbOps, {7}, 196).call(KlermTest::kOpVerbOps, {}, 132);
		s.call(KlermTest::kOpVerbOps, {30, 150}, 128).call(KlermTest::kOpVerbOps, {}, 129);
	}
	s.call(KlermTest::kOpVerbOps, {}, 125).text("Open");
	// Saved with id 3; a second save leaves it as it is.
	s.call(kOpSaveRestoreVerbs, {7, 7, 3}, 141).call(kOpSaveRestoreVerbs, {7, 7, 4}, 141);
	s.stopObjectCode();
	StackGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	int slots = 0, slot = 0;
	for (int i = 1; i < g.e->_numVerbs; i++) {
		if (g.e->_verbs[i].verbId == 7) {
			slots++;
			slot = i;
		}
	}
	EXPECT_EQ(1, slots);
	EXPECT_EQ(30, g.e->_verbs[slot].rect.left);
	EXPECT_EQ(150, g.e->_verbs[slot].rect.top);
	EXPECT_EQ(3, g.e->_verbs[slot].saveId);
	EXPECT_EQ(std::string("Open"), std::string((const char *)g.e->getResourceAddress(Klerm::rtVerb, slot)));
}

TEST(KlermOpcodesV6, PrintOpcodesSetTheirSlotsAndPopTheActorWhereTheyTakeOne) {
	StackAssembler s;
	s.call(kOpPrintText, {}, 72).call(kOpPrintText, {40, 50}, 65).call(kOpPrintText, {}, 255);
	// Slot 1's 254 pops nothing: the 77 stays for the write below.
	s.push(77).call(kOpPrintText, {}, 254).writeVar(kResult);
	// The actor's 254 pops the actor.
	s.push(5).call(kOpPrintActor, {}, 254);
	s.call(kOpPrintLine, {9}, 66);
	s.call(kOpIsSoundRunning, {0}).writeVar(kResult + 1);
	s.stopObjectCode();
	StackGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	const Klerm::TextSlot &text = g.e->_textSlots[1];
	EXPECT_FALSE(text._default.overhead) << "65 after 72 turns the overhead off";
	EXPECT_EQ(40, text._default.xpos);
	EXPECT_EQ(50, text._default.ypos);
	EXPECT_EQ(77, g.var(kResult));
	EXPECT_EQ(0xFF, g.e->_actorToPrintStrFor) << "printLine prints for no actor";
	EXPECT_EQ(9, g.e->_textSlots[0].color);
	EXPECT_EQ(0, g.var(kResult + 1));
	EXPECT_EQ(0, g.e->_klermStackPos);
}

// Sounds and music reach the null sound front end; the scripts go on.
TEST(KlermOpcodesV6, SoundAndMusicOpcodesReachTheSoundFrontEnd) {
	StackAssembler s;
	s.call(kOpStartSound, {3}).call(kOpStartMusic, {2}).call(kOpIsSoundRunning, {3}).writeVar(kResult);
	s.call(kOpStopSound, {3}).call(kOpStopMusic).push(1).push(2).list({7}).op(KlermTest::kPop);
	s.list({1, 2, 3}).call(kOpSoundKludge).setVar(kResult + 1, 1);
	s.stopObjectCode();
	StackGame g;
	KlermTest::Game game = g.game(s);
	// Short digital sounds in the room: the front end loads what the
	// opcodes start.
	for (int number : {2, 3})
		game.sounds.push_back({number, 1, KlermTest::deviceSound({KlermTest::sblDeviceBlock(std::vector<byte>(64, 0x80), 0xA6)})});
	g.start(game);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	EXPECT_EQ(1, g.var(kResult)) << "a started sound runs until it is stopped";
	EXPECT_EQ(1, g.var(kResult + 1));
	EXPECT_FALSE(g.e->_sound->isSoundRunning(3));
}

TEST(KlermOpcodesV6, KernelQueriesAnswerFromTheEngine) {
	StackAssembler s;
	s.list({113, -1, 0}).call(kOpKernelGet).writeVar(kResult);
	s.list({211, 328}).call(kOpKernelGet).writeVar(kResult + 1);
	s.list({211, 327}).call(kOpKernelGet).writeVar(kResult + 2);
	s.list({209, 42}).call(kOpKernelGet).writeVar(kResult + 3);
	s.list({3}).call(kOpKernelSet);
	s.stopObjectCode();
	StackGame g;
	startInRoom(g, s, {roomObject(42, 64, 32)});
	ASSERT_TRUE(g.e);
	g.e->_keyDownTable[56] = 1;
	g.e->runBootscript();
	EXPECT_EQ(0, g.var(kResult));
	EXPECT_EQ(1, g.var(kResult + 1)) << "the key with code 56 holds 328";
	EXPECT_EQ(0, g.var(kResult + 2));
	EXPECT_EQ(16, g.var(kResult + 3));

	struct Case {
		const char *gameid;
		int version;
		std::vector<int> list;
		const char *message;
	};
	const Case cases[] = {
		{"tentacle", 6, {108, 1, 2, 3, 4}, "o6_kernelSetFunctions sub op 108: expected 6 params but got 5"},
		{"tentacle", 6, {77}, "o6_kernelSetFunctions: default case 77 \\(param count 1\\)"},
		{"tentacle", 6, {99}, "o6_kernelGetFunctions: default case 99"},
		{"dig", 7, {6, 0}, "Assertion failed videoname"},
	};
	for (const Case &c : cases) {
		StackGame bad(c.gameid, c.version);
		StackAssembler b;
		b.list(c.list).call(c.list[0] == 99 ? kOpKernelGet : kOpKernelSet).stopObjectCode();
		bad.start(bad.game(b));
		ASSERT_TRUE(bad.e) << bad.t.lastError();
		EXPECT_EXIT(bad.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.list[0];
	}
	// Version 7's 20 does nothing; a movie ends at once.
	StackGame dig("dig", 7);
	StackAssembler d;
	d.dimArray(KlermTest::kDimString, 123, 10).assignString(123, 0, "intro.san");
	d.list({20}).call(kOpKernelSet).list({6, 0}).call(kOpKernelSet).setVar(kResult, 1).stopObjectCode();
	dig.boot(d);
	ASSERT_TRUE(dig.e) << dig.t.lastError();
	EXPECT_EQ(1, dig.var(kResult));
	EXPECT_TRUE(dig.e->_skipNextFadeIn) << "dig skips the screen-on after a movie";
}

// A blast object is drawn over one frame and gone the next.
TEST(KlermOpcodesV6, ABoxSetThatIsNotThereIsAClearError) {
	// Before any room is loaded there is no set at all; a room's own boxes
	// are not a second set.
	struct Case {
		bool inRoom;
		int set;
		const char *message;
	};
	const Case cases[] = {
		{false, 2, "Can't find dboxes for set 1"},
		{true, 2, "Can't find dboxes for set 1"},
		{true, 0, "Can't find dboxes for set -1"},
	};
	for (const Case &c : cases) {
		StackGame g;
		StackAssembler s;
		s.call(kOpSetBoxSet, {c.set}).stopObjectCode();
		if (c.inRoom) {
			startInRoom(g, s);
		} else {
			KlermTest::Game game = g.game(s);
			game.rooms[0] = pictureRoom();
			g.start(game);
		}
		ASSERT_TRUE(g.e) << g.t.lastError();
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.inRoom << " " << c.set;
	}
}

TEST(KlermOpcodesV6, BlastObjectsLastOneFrame) {
	StackGame g;
	KlermTest::Object blast = roomObject(42, 0, 0, true);
	StackAssembler s;
	const size_t top = s.here();
	s.incVar(kFrameCounter);
	// Frame 2 queues the object at (100, 40).
	s.pushVar(kFrameCounter).push(2).op(KlermTest::kEq);
	StackAssembler::Label skip = s.jumpUnless();
	s.push(42).push(100).push(40).push(0).push(0).list({}).call(kOpDrawBlastObject);
	s.bind(skip);
	s.breakHere().jumpTo(top);
	KlermTest::Game game = g.game(StackAssembler().setVar(kVarTimerNext, 4).loadRoom(1).raw(s.code()));
	game.rooms[0] = pictureRoom({blast});
	game.numGlobalObjects = 60;
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const KlermTest::Picture &image = blast.images[0];
	const KlermTest::Picture room = KlermTest::detailedPicture(320, 128, 4, 5);
	const int screenTop = 16;
	auto wrongAt = [&](int x0, int y0, bool withImage) {
		int wrong = 0;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++) {
				// 255 is the image's transparent colour.
				const bool fromImage = withImage && image.at(x, y) != 255;
				const byte want = fromImage ? image.at(x, y) : room.at(x0 + x, y0 + y);
				wrong += g.t.system.screenPixel(x0 + x, screenTop + y0 + y) != want;
			}
		return wrong;
	};
	int shown = -1, gone = -1;
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play({g.t.driver.when([&] { return g.var(kFrameCounter) >= 2; },
	                                                        [&] { shown = wrongAt(100, 40, true); }),
	                                        g.t.driver.when([&] { return g.var(kFrameCounter) >= 4; },
	                                                        [&] {
		                                                        gone = wrongAt(100, 40, false);
		                                                        g.e->quitGame();
	                                                        })},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(0, shown) << "the blast object drawn";
	EXPECT_EQ(0, gone) << "the room again where it was";
}

// Version 7's kernel functions 16 and 17 queue the blast-text string; the
// queue is drawn into the main screen and restored again.
TEST(KlermOpcodesV6, Version7BlastTextsAreQueuedDrawnAndCleared) {
	StackGame g("dig", 7);
	StackAssembler s;
	s.dimArray(KlermTest::kDimString, 130, 10).assignString(130, 0, "AB");
	s.list({16, 1, 15, 100, 60}).call(kOpKernelSet).list({17, 1, 14, 10, 70}).call(kOpKernelSet);
	s.stopObjectCode();
	KlermTest::Game game = g.game(s);
	game.charsets.push_back(KlermTest::simpleFont("AB"));
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	ASSERT_EQ(2, g.e->_blastTextQueuePos);
	EXPECT_EQ(std::string("AB"), std::string((const char *)g.e->_blastTextQueue[0].text));
	EXPECT_TRUE(g.e->_blastTextQueue[0].center);
	EXPECT_FALSE(g.e->_blastTextQueue[1].center);
	EXPECT_EQ(14, g.e->_blastTextQueue[1].color);
	const Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	g.e->drawBlastTexts();
	const Common::Rect r = g.e->_blastTextQueue[1].rect;
	EXPECT_EQ(10, r.left);
	EXPECT_FALSE(r.isEmpty());
	int inColor = 0;
	for (int y = r.top; y < r.bottom; y++)
		for (int x = r.left; x < r.right; x++)
			inColor += vs.getPixels(x, y - vs.topline)[0] == 14;
	EXPECT_LT(0, inColor);
	g.e->clearBlastTexts();
	EXPECT_EQ(0, g.e->_blastTextQueuePos);
	inColor = 0;
	for (int y = r.top; y < r.bottom; y++)
		for (int x = r.left; x < r.right; x++)
			inColor += vs.getPixels(x, y - vs.topline)[0] == 14;
	EXPECT_EQ(0, inColor);
}

} // End of anonymous namespace
