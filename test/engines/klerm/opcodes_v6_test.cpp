// The opcodes of versions 6 and 7 beyond the stack machine: actors,
// objects, rooms, verbs and the cursor, waiting, text, sound, the kernel
// functions and the blast objects and texts, through built games.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/smush/smush_player.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/bomp_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <functional>
#include <string>
#include <string.h>
#include <time.h>

namespace {

using KlermTest::StackAssembler;

// Scripts write their answers to variables from this number upward, kResult + n for the nth check,
// and the test reads them back with g.var. The block must stay clear of the engine variables the
// scripts also set, such as kVarCursorState (52) and the sound result (56).
const int kResult = 200;
const int kVarEgo = 1;
const int kVarHaveMsg = 3;
const int kVarCameraMinX = 17, kVarCameraMaxX = 18;
const int kVarCursorState = 52;
const int kVarTimerNext = 19;
// A plain script variable, counted up once per turn by the looping script of
// BlastObjectsLastOneFrame and polled by its driver conditions.
const int kFrameCounter = 100;

// These values hold for the version 6 and 7 byte code. Version 8 numbers its opcodes differently:
// 0xAC is the sound kludge here but starts an actor operation there, and 0xA5 saves verbs here but
// queues a sentence there. Cases for version 8 therefore write raw bytes instead of these names.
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
	// The qualified name is needed because this function hides KlermTest::pictureRoom. The
	// arguments 4 and 5 matter beyond this line: BlastObjectsLastOneFrame builds the same 320 x
	// 128 picture again to know which pixel belongs where.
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
	// The walk-to point differs from the object's corner, so a test can tell which of the two the
	// engine used. For the object at (64, 32) it is (68, 52), the position
	// AnActorPutAtAnObjectStandsAtItsWalkPoint expects.
	o.walkX = x + 4;
	o.walkY = y + 20;
	o.blast = blast;
	// The object's number goes into the picture's arguments, so the image depends on which object
	// it is. Pixels of value 255 in it are transparent when the image is drawn as a blast object.
	o.images = {KlermTest::detailedPicture(16, 16, 8, (unsigned)number)};
	return o;
}

// Starts a game whose boot script enters room 1 first.
void startInRoom(StackGame &g, const StackAssembler &body, const std::vector<KlermTest::Object> &objects = {},
                 int numGlobalObjects = 60) {
	// Sets the timer variable, loads room 1 and then runs the body, all in one boot script. The
	// game is started but the script has not run on return: callers check g.e, change engine state
	// if they need to, and then call runBootscript themselves.
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).raw(body.code());
	KlermTest::Game game = g.game(boot);
	game.rooms[0] = pictureRoom(objects);
	// The object numbers the scripts use with this helper, 55 at most, lie below the default of
	// 60.
	game.numGlobalObjects = numGlobalObjects;
	g.start(game);
}

// actorOps 197 selects the actor the other sub-opcodes change.
StackAssembler &selectActor(StackAssembler &s, int actor) {
	// Returns the assembler it was given, so further operations can be chained onto the selection.
	// The selection lasts in the engine until the next 197, which is why one call serves a whole
	// run of operations.
	return s.call(KlermTest::kOpActorOps, {actor}, 197);
}

// One script sets many properties of actor 2 and then reads some back through query opcodes; the
// rest is checked in the actor itself. Giving nearly every operation its own value makes a value
// stored in the wrong field show up.
TEST(KlermOpcodesV6, ActorOperationsChangeTheCurrentActor) {
	StackAssembler s;
	selectActor(s, 2);
	s.call(KlermTest::kOpActorOps, {3, 1}, 77);       // walk speed
	s.call(KlermTest::kOpActorOps, {40}, 84);         // elevation
	// One operand sets both scales: _scaleH and _scaleV are each expected to be 200.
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
	// The current actor is kept in a byte: 259 names actor 3.
	selectActor(s, 259);
	// 259 is 256 + 3, so the low byte selects actor 3, and the width of 45 must turn up there and
	// not in actor 2.
	s.call(KlermTest::kOpActorOps, {45}, 91);         // width
	// The query opcodes read back what was set.
	s.call(kOpGetActorElevation, {2}).writeVar(kResult);
	s.call(kOpGetActorLayer, {2}).writeVar(kResult + 1);
	// Actor number 255 answers room 0 instead of stopping the game, unlike the kernel functions,
	// which are fatal for a bad actor number.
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
	// The name is kept as a resource of type rtActorName under the actor's number, not in the
	// Actor object.
	EXPECT_EQ(std::string("Bernard"), std::string((const char *)g.e->getResourceAddress(Klerm::rtActorName, 2)));
	EXPECT_EQ(45, g.e->derefActor(3, "test")->_actorWidth);

}

// With no such current actor an actor operation does nothing; a name's
// text after the opcode is passed over rather than run as byte code.
TEST(KlermOpcodesV6, ANameForAMissingActorIsPassedOver) {
	struct Case {
		const char *gameid;
		int version;
	};
	const Case cases[] = {{"tentacle", 6}, {"comi", 8}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		StackAssembler s(c.version);
		if (c.version == 8) {
			// Version 8 selects the current actor with the bytes 0xAC 0x7A where version 6 uses
			// sub-opcode 197, so selectActor cannot be used for it.
			s.pushWord(200).raw({0xAC, 0x7A});  // current actor 200
			s.raw({0xAC, 0x71}).text("BBBB");   // its name
		} else {
			selectActor(s, 200);
			s.call(KlermTest::kOpActorOps, {}, 88).text("BBBB");
		}
		// Writing 7 after the name is the proof that the script pointer ended up just behind the
		// text. Had the letters been taken for opcodes, this write could not be relied on, and the
		// stack check below guards against values left over.
		s.push(7).writeVar(kResult).stopObjectCode();
		StackGame g(c.gameid, c.version);
		g.boot(s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		EXPECT_EQ(7, g.var(kResult)) << "the script goes on after the text";
		EXPECT_EQ(0, g.e->_klermStackPos);
	}
}

// Each handler with sub-opcodes stops the game on one it does not know, and
// on the few it names but does not carry out.
TEST(KlermOpcodesV6, UnknownSubOpcodesAndBadSlotsAreFatal) {
	using KlermTest::StackAssembler;
	// The message is matched as a regular expression against what the dying process prints, so
	// literal parentheses in it are escaped. The boot code lacks its final stop, which the loop
	// appends.
	struct Case {
		const char *what;
		const char *gameid;
		int version;
		StackAssembler boot;
		const char *message;
	};
	std::vector<Case> cases;
	// Actor operations need a current actor before they look at the sub-opcode's operands. The
	// first two cases copy this assembler, so each extends its own code and the shared start stays
	// as it is.
	StackAssembler actor;
	selectActor(actor, 1);
	cases.push_back({"actor operation 90", "tentacle", 6, StackAssembler(actor).call(KlermTest::kOpActorOps, {}, 90),
	                 "o6_actorOps: default case 90"});
	cases.push_back({"palette slot 256", "tentacle", 6, StackAssembler(actor).call(KlermTest::kOpActorOps, {256, 1}, 86),
	                 "o6_actorOps: palette slot 256 is out of bounds"});
	cases.push_back({"room operation 99", "tentacle", 6, StackAssembler().call(KlermTest::kOpRoomOps, {}, 99),
	                 "o6_roomOps: default case 99"});
	cases.push_back({"saving a string", "tentacle", 6, StackAssembler().call(KlermTest::kOpRoomOps, {}, 184),
	                 "save string not implemented"});
	cases.push_back({"loading a string", "tentacle", 6, StackAssembler().call(KlermTest::kOpRoomOps, {}, 185),
	                 "load string not implemented"});
	cases.push_back({"colour cycle 17", "tentacle", 6, StackAssembler().call(KlermTest::kOpRoomOps, {17, 1}, 187),
	                 "o6_roomOps: 187: color cycle 17 is out of bounds"});
	cases.push_back({"resource routine 99", "tentacle", 6, StackAssembler().call(kOpResourceRoutines, {}, 99),
	                 "o6_resourceRoutines: default case 99"});
	cases.push_back({"clearing the heap", "tentacle", 6, StackAssembler().call(kOpResourceRoutines, {}, 116),
	                 "clear heap not working yet"});
	// The handler prints the number in hexadecimal: 99 is 0x63. The wait and text operation
	// messages below do the same, while the actor, room and verb ones print it in decimal.
	cases.push_back({"cursor command 99", "tentacle", 6, StackAssembler().call(KlermTest::kOpCursorCommand, {}, 99),
	                 "o6_cursorCommand: default case 63"});
	cases.push_back({"verb operation 99", "tentacle", 6, StackAssembler().call(KlermTest::kOpVerbOps, {}, 99),
	                 "o6_verbops: default case 99"});
	cases.push_back({"verb save operation 99", "tentacle", 6, StackAssembler().call(kOpSaveRestoreVerbs, {1, 1, 1}, 99),
	                 "o6_saveRestoreVerbs: default case"});
	cases.push_back({"wait 99", "tentacle", 6, StackAssembler().call(KlermTest::kOpWait, {}, 99),
	                 "o6_wait: default case 0x63"});
	cases.push_back({"system operation 99", "tentacle", 6, StackAssembler().call(0xAE, {}, 99),
	                 "o6_systemOps invalid case 99"});
	// The array number follows the sub-opcode as a little-endian word: 0x2C, 0x01 is 0x012C, or
	// 300, the number in the message.
	cases.push_back({"array operation 99", "tentacle", 6, StackAssembler().raw({0xA4, 99, 0x2C, 0x01}),
	                 "o6_arrayOps: default case 99 \\(array 300\\)"});
	cases.push_back({"two-dimensional code 99", "tentacle", 6, StackAssembler().push(1).push(1).raw({0xC0, 99, 0x2C, 0x01}),
	                 "o6_dim2dimArray: default case 99"});
	cases.push_back({"text operation 99", "tentacle", 6, StackAssembler().call(kOpPrintText, {}, 99),
	                 "decodeParseString: default case 0x63"});
	cases.push_back({"the objects of another room", "tentacle", 6, StackAssembler().call(kOpFindAllObjects, {5}),
	                 "o6_findAllObjects: current room is not 5"});
	cases.push_back({"music in version 7", "dig", 7, StackAssembler().call(kOpStartMusic, {1}),
	                 "o6_startMusic\\(\\) It shouldn't be called here for imuse digital"});
	// The loop variable is not const because stopObjectCode appends to the case's own assembler.
	for (Case &c : cases) {
		StackGame g(c.gameid, c.version);
		g.start(g.game(c.boot.stopObjectCode()));
		ASSERT_TRUE(g.e) << g.t.lastError();
		// The script runs inside EXPECT_EXIT, in a child process, so the fatal error ends that
		// child and the loop goes on to the next case. This is why the game is only started above
		// and not booted.
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

TEST(KlermOpcodesV6, AScaleOfMinusOneAndAnUnchangedElevationKeepTheActor) {
	// Each turn of the script changes the actor once.
	StackAssembler s;
	selectActor(s, 2);
	// The first turn, run by boot, gives the actor a known scale of 200 and elevation of 40. The
	// two later turns each repeat one of these operations with a value that must leave the
	// property alone.
	s.call(KlermTest::kOpActorOps, {200}, 92).call(KlermTest::kOpActorOps, {40}, 84).breakHere();
	s.call(KlermTest::kOpActorOps, {-1}, 92).breakHere();
	s.call(KlermTest::kOpActorOps, {40}, 84).stopObjectCode();
	StackGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.e->derefActor(2, "test");
	// The first turn has set this flag already, so it is cleared before each later turn; what is
	// read afterwards then comes from that turn's single operation.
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
	// Both actors get a width of 40 and ignore the boxes, so the distance kept between them
	// follows from their widths and not from the room's walk boxes.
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
	// The high bit also steers the question. 133 asks whether object 41 has class 5 and answers 1;
	// a plain 5 asks whether it lacks the class and answers 0. An empty list sets no condition, so
	// the answer is 1.
	s.push(41).list({133}).call(kOpIfClassOfIs).writeVar(kResult);
	s.push(41).list({5}).call(kOpIfClassOfIs).writeVar(kResult + 1);
	s.push(40).list({}).call(kOpIfClassOfIs).writeVar(kResult + 2);
	// A state of 0 draws state 1.
	s.call(kOpDrawObject, {42, 0}).call(kOpGetState, {42}).writeVar(kResult + 3);
	// Picked up twice, carried once.
	s.setVar(kVarEgo, 2);
	// The second pickup finds the object already owned by the ego, actor 2, and must not add
	// another inventory entry: the count read next is 1.
	s.call(kOpPickupObject, {42, 1}).call(kOpPickupObject, {42, 1});
	s.call(kOpGetInventoryCount, {2}).writeVar(kResult + 4);
	s.call(kOpFindAllObjects, {1}).writeVar(kResult + 5);
	s.stopObjectCode();
	StackGame g;
	startInRoom(g, s, {roomObject(42, 64, 32)});
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	EXPECT_EQ(0u, g.e->_classData[40]);
	// Class n is bit n - 1, so class 5 is 1 << 4. Bit 31, class 32, is masked out of the
	// comparison.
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
	// The opcode returns the array's number and also leaves it in variable 0, which is why
	// readArray is given variable 0 below. Object 42 is still found among the room's objects
	// although it was picked up earlier in the script.
	EXPECT_EQ(array, g.var(0));
	EXPECT_EQ(g.e->_numLocalObjects, g.e->readArray(0, 0, 0));
	EXPECT_EQ(42, g.e->readArray(0, 0, 1));
}

TEST(KlermOpcodesV6, RoomOperationsClampTheCameraAndSetTheCycles) {
	StackAssembler s;
	// Half of the 320-pixel screen is 160, so the lower limit rises from 0 to 160 and the upper
	// one falls from 1000 to 320 - 160 = 160: in this room the camera cannot move.
	s.call(KlermTest::kOpRoomOps, {0, 1000}, 172);
	// Script cycle numbers count from 1 and the table from 0, so cycle 1 is _colorCycles[0]. A
	// delay of 1 is stored as 16384 / 76 = 215.
	s.call(KlermTest::kOpRoomOps, {1, 1}, 187);
	// A point left of the screen answers -1 rather than reading outside the pixel buffer; the
	// second point checks an ordinary read.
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
	const Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	// The opcode takes a screen row while getPixels takes one counted from the top of the virtual
	// screen, hence the subtraction of topline.
	EXPECT_EQ(vs.getPixels(10, 20 - vs.topline)[0], g.var(kResult + 1));
}

TEST(KlermOpcodesV6, TheCursorCountsAndWaitsGoOnWhenTheyMay) {
	StackAssembler s;
	s.call(KlermTest::kOpCursorCommand, {}, 145);  // state 0
	s.call(KlermTest::kOpCursorCommand, {}, 149);  // -1
	s.pushVar(kVarCursorState).writeVar(kResult);
	s.call(KlermTest::kOpCursorCommand, {}, 148).call(KlermTest::kOpCursorCommand, {}, 148);  // 1
	s.pushVar(kVarCursorState).writeVar(kResult + 1);
	// Two waits for the message, each followed by its own marker variable. With kVarHaveMsg at 0
	// the first passes in the same turn; with 1 the second holds the script until the test clears
	// the variable and runs the scripts again.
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

	// The charset colours go to the text slot's charset, which must be one.
	StackGame colors;
	// The list fills the colour map from index 0, so index 1 holds 2 and index 3, past the end of
	// the list, is 0. The same colours are copied to the row of _charsetData that belongs to the
	// charset of text slot 1.
	colors.boot(StackAssembler().list({1, 2, 3}).call(KlermTest::kOpCursorCommand, {}, 157).stopObjectCode());
	ASSERT_TRUE(colors.e);
	EXPECT_EQ(2, colors.e->_charsetColorMap[1]);
	EXPECT_EQ(0, colors.e->_charsetColorMap[3]) << "the colours not given are 0";
	EXPECT_EQ(3, colors.e->_charsetData[colors.e->_textSlots[1]._default.charset][2]);
	StackGame badCharset;
	badCharset.start(
	    badCharset.game(StackAssembler().list({1, 2, 3}).call(KlermTest::kOpCursorCommand, {}, 157).stopObjectCode()));
	ASSERT_TRUE(badCharset.e);
	// The bad charset number has to be planted after the start and before the script runs, which
	// is why this game is started and not booted.
	badCharset.e->_textSlots[1]._default.charset = 40;
	EXPECT_EXIT(badCharset.e->runBootscript(), testing::ExitedWithCode(1), "charset 40 is out of bounds");

	StackGame twice;
	// 144 puts the cursor state at 1 and 148 adds one, giving 2. Going below 0 is allowed, as the
	// first script shows with -1, but going above 1 is fatal.
	twice.start(twice.game(StackAssembler()
	                           .call(KlermTest::kOpCursorCommand, {}, 144)
	                           .call(KlermTest::kOpCursorCommand, {}, 148)
	                           .stopObjectCode()));
	ASSERT_TRUE(twice.e);
	EXPECT_EXIT(twice.e->runBootscript(), testing::ExitedWithCode(1), "Cursor state greater than 1 in script");
}

TEST(KlermOpcodesV6, VerbsAreMadeOnceAndSavedByTheirId) {
	StackAssembler s;
	// The same verb is selected and created twice. The second pass must find the slot of verb 7
	// again and reuse it, so the search below counts exactly one slot with that id.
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
	// Slot 0 is left out of the search. The slot found here is also the number under which the
	// verb's text is kept as an rtVerb resource.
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
	// 72 turns the overhead mode on, 65 sets a position and turns it off again, and 255 stores the
	// slot's values as its defaults. The expectations read _default, so they also prove that the
	// 255 saved them.
	s.call(kOpPrintText, {}, 72).call(kOpPrintText, {40, 50}, 65).call(kOpPrintText, {}, 255);
	// Slot 1's 254 pops nothing: the 77 stays for the write below.
	s.push(77).call(kOpPrintText, {}, 254).writeVar(kResult);
	// The actor's 254 pops the actor.
	s.push(5).call(kOpPrintActor, {}, 254);
	// Printing a line uses text slot 0 and prints for no actor, so _printActor goes from the 5
	// popped just before to 0xFF. The colour is read from the slot's current value because no 255
	// follows to save it.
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
	EXPECT_EQ(0xFF, g.e->_printActor) << "printLine prints for no actor";
	EXPECT_EQ(9, g.e->_textSlots[0].color);
	EXPECT_EQ(0, g.var(kResult + 1));
	EXPECT_EQ(0, g.e->_klermStackPos);
}

// The sound front end's queue requests, kept instead of played.
class QueueRecorder : public Klerm::Sound {
public:
	struct Request {
		int sound, offset, channel, flags;
	};
	explicit QueueRecorder(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	// Overriding the queueing call keeps the request from reaching the base class, so no sound
	// data has to exist for the numbers the scripts start.
	void addSoundToQueue(int sound, int offset, int channel, int flags) override {
		requests.push_back({sound, offset, channel, flags});
	}
	std::vector<Request> requests;
};

// The start-sound opcode queues the sound; the HE games push an offset into
// the sound after it, which goes with the request.
TEST(KlermOpcodesV6, AStartedSoundIsQueuedWithItsOffset) {
	struct Case {
		const char *gameid;
		std::vector<int> pushes;
		int offset;
	};
	// The offset is pushed after the sound number and therefore popped first. For the HE game, 3
	// and 500 must come out as sound 3 at offset 500; with the order mixed up the two fields would
	// be swapped. The other game pushes no offset and gets 0.
	const Case cases[] = {{"tentacle", {3}, 0}, {"fbear", {3, 500}, 500}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		StackAssembler s;
		s.call(kOpStartSound, c.pushes).stopObjectCode();
		StackGame g(c.gameid, 6);
		g.start(g.game(s));
		ASSERT_TRUE(g.e) << g.t.lastError();
		// The recorder has to be in place before the boot script runs, so the game is only started
		// above. The engine's own front end is deleted first and its pointer replaced; the test
		// does not delete the recorder itself.
		QueueRecorder *recorder = new QueueRecorder(g.e);
		delete g.e->_sound;
		g.e->_sound = recorder;
		g.e->runBootscript();
		ASSERT_EQ(1u, recorder->requests.size());
		EXPECT_EQ(3, recorder->requests[0].sound);
		EXPECT_EQ(c.offset, recorder->requests[0].offset);
		EXPECT_EQ(0, recorder->requests[0].channel);
		EXPECT_EQ(0, recorder->requests[0].flags);
		EXPECT_EQ(0, g.e->_klermStackPos);
	}
}

// Sounds and music reach the null sound front end; the scripts go on.
TEST(KlermOpcodesV6, SoundAndMusicOpcodesReachTheSoundFrontEnd) {
	StackAssembler s;
	s.call(kOpStartSound, {3}).call(kOpStartMusic, {2}).call(kOpIsSoundRunning, {3}).writeVar(kResult);
	s.call(kOpStopSound, {3}).call(kOpStopMusic).push(1).push(2).list({7}).op(KlermTest::kPop);
	// The last write shows that the script got past the sound kludge; the test checks no effect of
	// the kludge itself.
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
	// Function 211 asks whether a key is held. The test marks entry 56 of the key table before
	// running, which must answer for 328 and not for its neighbour 327.
	s.list({211, 328}).call(kOpKernelGet).writeVar(kResult + 1);
	s.list({211, 327}).call(kOpKernelGet).writeVar(kResult + 2);
	s.list({209, 42}).call(kOpKernelGet).writeVar(kResult + 3);
	// Function 3 is called for no visible effect: it must neither stop the game nor keep the
	// script from ending.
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

	// The first value of each list is the function's number. Number 99 goes to the get opcode and
	// the others to the set opcode, so the messages name different handlers.
	struct Case {
		const char *gameid;
		int version;
		std::vector<int> list;
		const char *message;
	};
	// The count in the message for 108 includes the function's number itself: 108, 1, 2, 3, 4
	// makes 5 where 6 are expected. Actor 200 does not exist, and the functions taking an actor
	// must say so before using their other values.
	const Case cases[] = {
		{"tentacle", 6, {108, 1, 2, 3, 4}, "o6_kernelSetFunctions sub op 108: expected 6 params but got 5"},
		{"tentacle", 6, {77}, "o6_kernelSetFunctions: default case 77 \\(param count 1\\)"},
		{"tentacle", 6, {99}, "o6_kernelGetFunctions: default case 99"},
		{"dig", 7, {6, 0}, "Assertion failed videoname"},
		// The actor each function names comes first.
		{"tentacle", 6, {107, 200, 5}, "Invalid actor 200 in o6_kernelSetFunctions: 107"},
		{"tentacle", 6, {111, 200, 1, 2}, "Invalid actor 200 in o6_kernelSetFunctions: 111"},
		{"dig", 7, {13, 200, 1, 2, 3}, "Invalid actor 200 in o6_kernelSetFunctions:13"},
		{"dig", 7, {14, 200, 1, 2, 3, 4}, "Invalid actor 200 in o6_kernelSetFunctions:14"},
		{"dig", 7, {77}, "o6_kernelSetFunctions: default case 77 \\(param count 1\\)"},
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
	// Function 6 takes the movie's name from the string in variable 123; without that string it
	// fails the assertion listed in the cases above. No file of this name is written for the test,
	// yet the script must go on and set the result.
	d.dimArray(KlermTest::kDimString, 123, 10).assignString(123, 0, "intro.san");
	d.list({20}).call(kOpKernelSet).list({6, 0}).call(kOpKernelSet).setVar(kResult, 1).stopObjectCode();
	dig.boot(d);
	ASSERT_TRUE(dig.e) << dig.t.lastError();
	EXPECT_EQ(1, dig.var(kResult));
	EXPECT_TRUE(dig.e->_skipNextFadeIn) << "dig skips the screen-on after a movie";
}

// Kernel function 104 frees the floating objects numbered first to last:
// the two values after the function's number.
TEST(KlermOpcodesV6, KernelFunction104FreesTheFloatingObjectsOfItsRange) {
	struct Case {
		int first, last;
		bool freed;
	};
	// Both ends of the range count: 50 to 50 frees object 50, while 51 to 60 and 30 to 49 each
	// miss it by one.
	const Case cases[] = {
		{40, 60, true},
		{50, 50, true},
		{51, 60, false},
		{30, 49, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.first);
		StackAssembler s;
		// Sub-opcode 119 takes the object and then the room it comes from. Room 2 is never
		// entered; it is added to the game below just so that its object 50 can be loaded as a
		// floating one.
		s.call(kOpResourceRoutines, {50, 2}, 119);  // object 50 of room 2 floats here
		s.list({104, c.first, c.last}).call(kOpKernelSet).stopObjectCode();
		StackGame g;
		StackAssembler boot;
		boot.setVar(kVarTimerNext, 4).loadRoom(1).raw(s.code());
		KlermTest::Game game = g.game(boot);
		game.rooms[0] = pictureRoom();
		KlermTest::Room other = pictureRoom({roomObject(50, 64, 32)});
		other.number = 2;
		game.rooms.push_back(other);
		game.numGlobalObjects = 60;
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->runBootscript();
		int floating = 0;
		// Counts the floating-object resources that exist, starting from slot 1. The test looks at
		// the object table as well, since a freed object must vanish from both the resources and
		// the index lookup.
		for (int i = 1; i < g.e->_numFlObject; i++)
			floating += g.e->getResourceAddress(Klerm::rtFlObject, i) != nullptr;
		EXPECT_EQ(c.freed ? 0 : 1, floating);
		EXPECT_EQ(c.freed, g.e->getObjectIndex(50) == -1);
	}
}

// Kernel function 122 hands its values to the music engine and keeps the
// answer, a 16-bit signed number, in the sound-result variable.
TEST(KlermOpcodesV6, TheMusicEnginesAnswerToKernelFunction122IsTheSoundResult) {
	StackAssembler s;
	// Function 122 passes the rest of its list to the music engine. Setting the volume answers 0,
	// reading it back answers 50, the value given, and the unknown song answers -1, which must
	// survive the 16-bit conversion as a negative number.
	s.list({122, 6, 50}).call(kOpKernelSet).pushVar(56).writeVar(kResult);  // master volume 100
	s.list({122, 7}).call(kOpKernelSet).pushVar(56).writeVar(kResult + 1);   // read back halved
	s.list({122, 12, 99, 0, 6, 10}).call(kOpKernelSet).pushVar(56).writeVar(kResult + 2);  // no such song
	s.stopObjectCode();
	StackGame g;
	g.start(g.game(s));
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_TRUE(g.e->_imuse);
	// The scripts above read variable 56 by its literal number, so the test first makes sure that
	// this is the engine's sound-result variable.
	ASSERT_EQ(56, g.e->VAR_SOUNDRESULT);
	// A leftover value that no call returns: reading 50 afterwards proves that the script really
	// wrote this variable.
	g.e->_klermVars[kResult + 1] = 12345;
	g.e->runBootscript();
	EXPECT_EQ(0, g.var(kResult));
	EXPECT_EQ(50, g.var(kResult + 1));
	EXPECT_EQ(-1, g.var(kResult + 2));
}

// The colour cycle's delay is 16384 / (delay * 76) in 16 bits, also for a
// delay whose product overflows an int.
TEST(KlermOpcodesV6, ColourCycleDelaysOfAnyScriptValue) {
	struct Case {
		int delay;
		int stored;
	};
	// 30000 * 30000: the scripts' words are 16 bits, the product is not.
	const int kWide = -1;
	// Worked out: 16384 / 76 is 215 and 16384 / 228 is 71. For 216 the divisor is 16416, larger
	// than the dividend, so the result is 0. A delay of 0 must give 0 without dividing by it.
	// 900000000 * 76 is far beyond 32 bits and must still come out as 0.
	const Case cases[] = {{1, 215}, {3, 71}, {0, 0}, {216, 0}, {kWide, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.delay);
		StackAssembler s;
		s.push(2);
		if (c.delay == kWide)
			s.push(30000).push(30000).op(KlermTest::kMul);
		else
			s.push(c.delay);
		s.call(KlermTest::kOpRoomOps, {}, 187).stopObjectCode();
		StackGame g;
		startInRoom(g, s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		// Several cases expect 0, which an untouched entry might hold as well. The 999 makes sure
		// that the opcode stored the value.
		g.e->_colorCycles[1].delay = 999;
		g.e->runBootscript();
		EXPECT_EQ(c.stored, g.e->_colorCycles[1].delay);
	}
}

// Stamping: version 6 takes every number for an object, moving it in
// 8-pixel units and drawing its state; version 7 takes numbers below 30 for
// actors, put where the script says at the state's scale.
TEST(KlermOpcodesV6, StampingAnObjectOrAnActor) {
	struct Case {
		const char *gameid;
		int version;
		int number, state;
	};
	// Number 20 lies below version 7's limit of 30, so its use as an object shows that version 6
	// has no such limit. Number 5 in version 6 names an object that is not in the room, while an
	// actor 5 does exist and must stay where it was.
	const Case cases[] = {
		{"tentacle", 6, 20, 2},
		{"tentacle", 6, 5, 2},
		{"dig", 7, 5, 300},
		{"dig", 7, 5, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.gameid) + " " + std::to_string(c.number) + " " + std::to_string(c.state));
		StackAssembler s(c.version);
		// An actor in the boxes takes its scale from them when drawn.
		selectActor(s, 5).call(KlermTest::kOpActorOps, {}, 95);
		// The operands are the number, x, y and the state. For an object in version 6 the point
		// (10, 5) is in units of 8 pixels and becomes (80, 40); for an actor in version 7 it is
		// taken as it stands.
		s.push(c.number).push(10).push(5).pushWord(c.state).raw({0xCD}).stopObjectCode();
		StackGame g(c.gameid, c.version);
		StackAssembler boot(c.version);
		boot.setVar(kVarTimerNext, 4).loadRoom(1).raw(s.code());
		KlermTest::Game game = g.game(boot);
		// Version 7's camera stands half a screen inside the room: a room
		// as tall as the screen.
		game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, c.version == 7 ? 200 : 128, 4, 5));
		game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
		game.rooms[0].objects = {roomObject(20, 64, 32)};
		game.numGlobalObjects = 60;
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->runBootscript();
		const Klerm::Actor *a = g.e->derefActor(5, "test");
		const int i = g.e->getObjectIndex(20);
		ASSERT_NE(-1, i);
		if (c.version == 7) {
			EXPECT_EQ(1, a->_roomNum);
			EXPECT_EQ(10, a->_position.x);
			EXPECT_EQ(5, a->_position.y);
			// The state serves as a scale and is cut to a byte: 300 becomes 44. A state of 0
			// stands for the full scale of 255.
			EXPECT_EQ(c.state ? (c.state & 0xFF) : 255, a->_scaleH);
			EXPECT_EQ(a->_scaleH, a->_scaleV);
			EXPECT_FALSE(a->_drawIntoBackground);
		} else if (c.number == 20) {
			EXPECT_EQ(80, g.e->_objs[i].x);
			EXPECT_EQ(40, g.e->_objs[i].y);
			EXPECT_EQ(2, g.e->getState(20));
		} else {
			EXPECT_EQ(0, a->_roomNum) << "version 6 has no actor stamps";
			// The room's own object 20 must keep its x of 64, so the stamp of a number the room
			// lacks changes neither an actor nor another object.
			EXPECT_EQ(64, g.e->_objs[i].x);
		}
	}
}

// The ego enters the room at an object; it walks on only to a real point,
// and in version 6 the camera follows it from there.
TEST(KlermOpcodesV6, TheEgoEntersARoomAndWalksOnlyToARealPoint) {
	struct Case {
		int x, y;
		bool walks;
	};
	// An x of -1 means that there is no point to walk to: the ego stays where it entered and its
	// walk state is 0. With (100, 60) it must be walking there when the script has run.
	const Case cases[] = {{-1, 50, false}, {100, 60, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		StackAssembler s;
		s.setVar(kVarEgo, 2);
		// The operands are the object, the room, and the point's x and y. The ego variable must be
		// set before this, since the opcode takes the actor to move from it.
		s.call(0x85, {42, 1, c.x, c.y});  // o6_loadRoomWithEgo
		s.pushVar(kVarEgo).writeVar(kResult).stopObjectCode();
		StackGame g;
		startInRoom(g, s, {roomObject(42, 64, 32)});
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->runBootscript();
		const Klerm::Actor *ego = g.e->derefActor(2, "test");
		EXPECT_EQ(1, ego->_roomNum);
		EXPECT_EQ(2, g.e->camera._followedActor);
		EXPECT_EQ(0, g.e->VAR(g.e->VAR_WALKTO_OBJ)) << "the object is the walk target only while the room changes";
		EXPECT_EQ(c.walks, ego->_walkState != 0);
		if (c.walks) {
			EXPECT_EQ(c.x, ego->_walkPlan.walkTarget.x);
			EXPECT_EQ(c.y, ego->_walkPlan.walkTarget.y);
		}
	}
}

// Actors put at an object stand at its walk-to point, at one that is
// nowhere at (160, 120); room 255 is the actor's own.
TEST(KlermOpcodesV6, AnActorPutAtAnObjectStandsAtItsWalkPoint) {
	struct Case {
		int object, room;
		int x, y, inRoom;
	};
	// Object 42 has its walk-to point at (64 + 4, 32 + 20). Object 55 is not in the room, which
	// gives the fixed point. With room 255 the actor keeps its own room, still 0 as it was never
	// placed, but its position is set all the same.
	const Case cases[] = {{42, 1, 68, 52, 1}, {55, 1, 160, 120, 1}, {42, 255, 68, 52, 0}};
	for (const Case &c : cases) {
		// Object and room are packed into one number to tell the cases apart in a failure: 42001,
		// 55001 and 42255.
		SCOPED_TRACE(c.object * 1000 + c.room);
		StackAssembler s;
		s.call(0x80, {3, c.object, c.room}).stopObjectCode();  // o6_putActorAtObject
		StackGame g;
		startInRoom(g, s, {roomObject(42, 64, 32)});
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->runBootscript();
		const Klerm::Actor *a = g.e->derefActor(3, "test");
		EXPECT_EQ(c.x, a->_position.x);
		EXPECT_EQ(c.y, a->_position.y);
		EXPECT_EQ(c.inRoom, a->_roomNum);
	}
}

// The camera's limits lie half a screen inside the room's edges.
TEST(KlermOpcodesV6, TheCameraLimitsOfAWideRoom) {
	StackAssembler s;
	s.call(KlermTest::kOpRoomOps, {0, 1000}, 172).stopObjectCode();
	StackGame g;
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).raw(s.code());
	KlermTest::Game game = g.game(boot);
	// With a room of 640 pixels the two limits differ: 160 on the left and 640 - 160 = 480 on the
	// right, cut down from the 1000 the script asked for.
	game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 128, 4, 5));
	game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	EXPECT_EQ(160, g.var(kVarCameraMinX));
	EXPECT_EQ(480, g.var(kVarCameraMaxX));
}

// The wait for a turn: a facing in the actor's place names the actor of
// the actor operations; the script yields while that actor turns.
TEST(KlermOpcodesV6, TheWaitForATurnTakesAFacingForTheCurrentActor) {
	struct Case {
		int operand;
		bool yields;
	};
	// 90 and 0 are taken as facings and stand for the current actor, 2, which is turning. 2 names
	// that actor directly. 3 names the other actor, which is in the room but not turning, so the
	// script goes on in the same turn.
	const Case cases[] = {{90, true}, {0, true}, {2, true}, {3, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.operand);
		StackAssembler s;
		selectActor(s, 2);
		s.call(kOpPutActorAtXY, {2, 50, 50, 1}).call(kOpPutActorAtXY, {3, 80, 50, 1});
		s.call(KlermTest::kOpActorOps, {270}, 231);  // actor 2 turns
		// Unlike the other waits tested here, this one is followed by a word in the byte code.
		// Without it the next opcode's bytes would be read as that word.
		s.call(KlermTest::kOpWait, {c.operand}, 232).word(0).setVar(kResult, 1).stopObjectCode();
		StackGame g;
		startInRoom(g, s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->runBootscript();
		EXPECT_EQ(c.yields ? 0 : 1, g.var(kResult));
	}
}

// The waits for the camera and the sentences: each yields while its
// condition holds and the script goes on once it does not.
TEST(KlermOpcodesV6, TheWaitsForTheCameraAndTheSentences) {
	struct Case {
		const char *what;
		const char *gameid;
		int version, sub;
		std::function<void(Klerm::KlermEngine_v6 *)> set;
		bool waits;
	};
	// The inner function captures by value because it outlives the call that makes it: it is
	// stored in the case and runs once that case's engine exists.
	auto camera = [](int x, int y, int destX, int destY) {
		return [=](Klerm::KlermEngine_v6 *e) {
			e->camera._cur.x = x;
			e->camera._cur.y = y;
			e->camera._dest.x = destX;
			e->camera._dest.y = destY;
		};
	};
	auto sentence = [](int queued, int freezeCount) {
		return [=](Klerm::KlermEngine_v6 *e) {
			e->_sentenceNum = queued;
			e->_sentence[0].freezeCount = freezeCount;
			e->VAR(e->VAR_SENTENCE_SCRIPT) = 15;
		};
	};
	// Version 6 compares columns of 8 pixels: 160 and 167 are both column 20, while 168 is column
	// 21. It ignores the height, so 100 against 140 does not wait. Version 7 compares both
	// coordinates to the pixel.
	const Case cases[] = {
		{"version 6, the same column", "tentacle", 6, 170, camera(160, 100, 167, 100), false},
		{"version 6, the next column", "tentacle", 6, 170, camera(160, 100, 168, 100), true},
		{"version 6 looks across only", "tentacle", 6, 170, camera(160, 100, 160, 140), false},
		{"version 7, one pixel down", "dig", 7, 170, camera(160, 100, 160, 101), true},
		{"version 7, there", "dig", 7, 170, camera(160, 100, 160, 100), false},
		{"no sentence", "tentacle", 6, 171, sentence(0, 0), false},
		{"a sentence not frozen", "tentacle", 6, 171, sentence(1, 0), true},
		{"a frozen sentence", "tentacle", 6, 171, sentence(1, 1), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StackAssembler s(c.version);
		s.call(KlermTest::kOpWait, {}, c.sub).setVar(kResult, 1).stopObjectCode();
		StackGame g(c.gameid, c.version);
		g.start(g.game(s));
		ASSERT_TRUE(g.e) << g.t.lastError();
		// The state is planted between the start and the first run, so the wait meets it on its
		// first try.
		c.set(g.e);
		g.e->runBootscript();
		EXPECT_EQ(c.waits ? 0 : 1, g.var(kResult));
		if (!c.waits)
			continue;
		g.e->runAllScripts();
		EXPECT_EQ(0, g.var(kResult)) << "the wait runs again";
		// Both conditions are lifted whatever the case is about; the one that did not apply is
		// unaffected. The wait is then tried once more and lets the script pass.
		g.e->camera._dest = g.e->camera._cur;
		g.e->_sentenceNum = 0;
		g.e->runAllScripts();
		EXPECT_EQ(1, g.var(kResult));
	}
}

// A sentence takes verb and objects, the third value of versions 6 and 7
// dropped; the stop empties the queue.
TEST(KlermOpcodesV6, SentencesAreQueuedAndStopped) {
	struct Case {
		const char *gameid;
		int version;
		std::vector<int> pushes;
	};
	// The 99 is the value that version 6 must drop: if it were kept, it would show up as the
	// second object in place of 41.
	const Case cases[] = {{"tentacle", 6, {7, 40, 99, 41}}, {"comi", 8, {7, 40, 41}}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gameid);
		StackAssembler s(c.version);
		for (int v : c.pushes)
			s.pushWord(v);
		s.raw({(byte)(c.version == 8 ? 0xA5 : 0x83)});  // o6_doSentence
		// The 55 shows that the script continues with its stack in order after the sentence. The
		// break leaves the sentence in the queue for the test to look at before the next turn runs
		// the stop.
		s.pushWord(55).writeVar(kResult).breakHere();
		s.raw({(byte)(c.version == 8 ? 0x86 : 0xB3)}).stopObjectCode();  // o6_stopSentence
		StackGame g(c.gameid, c.version);
		g.boot(s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		ASSERT_EQ(1, g.e->_sentenceNum);
		EXPECT_EQ(7, g.e->_sentence[0].verb);
		EXPECT_EQ(40, g.e->_sentence[0].objectA);
		EXPECT_EQ(41, g.e->_sentence[0].objectB);
		EXPECT_EQ(55, g.var(kResult));
		EXPECT_EQ(0, g.e->_klermStackPos);
		g.e->runAllScripts();
		EXPECT_EQ(0, g.e->_sentenceNum);
	}
}

// The date and time go into their variables unconverted: years since 1900,
// months from 0; version 8 adds the seconds.
TEST(KlermOpcodesV6, TheDateAndTimeAreTheCalendarsFields) {
	for (int version : {6, 8}) {
		SCOPED_TRACE(version);
		StackAssembler s(version);
		s.raw({(byte)(version == 8 ? 0xB6 : 0xD0)}).stopObjectCode();
		StackGame g(version == 8 ? "comi" : "tentacle", version);
		g.start(g.game(s));
		ASSERT_TRUE(g.e) << g.t.lastError();
		// The clock read before and after: the script's reading is one of them.
		struct tm before, after;
		time_t now = time(0);
		localtime_r(&now, &before);
		g.e->runBootscript();
		now = time(0);
		localtime_r(&now, &after);
		auto read = [&](int var) { return g.e->VAR(var); };
		// Takes a pointer to a field of struct tm, so one function compares every part of the
		// date. Accepting either reading keeps the test from failing when a second, or even the
		// year, changes while the script runs.
		auto either = [&](int var, int tm::*field) { return read(var) == before.*field || read(var) == after.*field; };
		EXPECT_TRUE(either(g.e->VAR_TIMEDATE_YEAR, &tm::tm_year)) << read(g.e->VAR_TIMEDATE_YEAR);
		EXPECT_TRUE(either(g.e->VAR_TIMEDATE_MONTH, &tm::tm_mon)) << read(g.e->VAR_TIMEDATE_MONTH);
		EXPECT_TRUE(either(g.e->VAR_TIMEDATE_DAY, &tm::tm_mday)) << read(g.e->VAR_TIMEDATE_DAY);
		EXPECT_TRUE(either(g.e->VAR_TIMEDATE_HOUR, &tm::tm_hour)) << read(g.e->VAR_TIMEDATE_HOUR);
		EXPECT_TRUE(either(g.e->VAR_TIMEDATE_MINUTE, &tm::tm_min)) << read(g.e->VAR_TIMEDATE_MINUTE);
		if (version == 8) {
			EXPECT_TRUE(either(g.e->VAR_TIMEDATE_SECOND, &tm::tm_sec)) << read(g.e->VAR_TIMEDATE_SECOND);
		}
	}
}

// Pseudo rooms name a real room: the numbers above 127 of the list map to
// it, the others are no pseudo rooms.
TEST(KlermOpcodesV6, PseudoRoomsMapToTheirRealRoom) {
	StackAssembler s;
	// The real room is pushed before the list. Numbers above 127 index the mapper by their low 7
	// bits: 130 goes to entry 2 and 200 to entry 72. 5 lacks the high bit and must leave entry 5
	// alone.
	s.push(3).list({130, 200, 5}).call(0xA1).stopObjectCode();
	StackGame g;
	g.start(g.game(s));
	ASSERT_TRUE(g.e) << g.t.lastError();
	// Clears the 128 entries so that a 3 found later was written by the script, and a 0 in entry 5
	// means that it was not touched.
	memset(g.e->_resourceMapper, 0, 128);
	g.e->runBootscript();
	EXPECT_EQ(3, g.e->_resourceMapper[130 & 0x7F]);
	EXPECT_EQ(3, g.e->_resourceMapper[200 & 0x7F]);
	EXPECT_EQ(0, g.e->_resourceMapper[5]);
	EXPECT_EQ(0, g.e->_klermStackPos);
}

// Talking starts from the talk slot's saved parameters: a colour set by a
// print opcode and not saved is gone.
TEST(KlermOpcodesV6, TalkingStartsFromTheSavedTextParameters) {
	StackAssembler s;
	s.call(KlermTest::kOpCursorCommand, {1}, 156);  // charset 1
	// The colour is set in slot 0, the slot talking uses too, but no 255 saves it. Talking must
	// reload the saved defaults and so lose the 9.
	s.call(kOpPrintLine, {9}, 66);
	s.push(255).call(kOpTalkActor).text("Hi");
	s.stopObjectCode();
	StackGame g;
	KlermTest::Game game = g.game(s);
	// Charset 1, selected by the script, needs glyphs for the letters of the talk text.
	game.charsets.push_back(KlermTest::simpleFont("Hi"));
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	// A guard for the next line: if the saved colour happened to be 9, equality would prove
	// nothing about the reload.
	ASSERT_NE(9, g.e->_textSlots[0]._default.color);
	EXPECT_EQ(g.e->_textSlots[0]._default.color, g.e->_textSlots[0].color);
	EXPECT_EQ(0xFF, g.e->_printActor);
	EXPECT_EQ(std::string("Hi"), std::string((const char *)g.e->_charsetBuffer));
}

// A box set is the room's further "BOXD" and "BOXM" blocks, copied over
// the room's boxes and matrix.
TEST(KlermOpcodesV6, ABoxSetReplacesTheBoxesAndTheMatrix) {
	const std::vector<byte> boxes = {1, 0, 10, 0, 20, 0, 30, 0, 40, 0}, matrix = {0xFF, 1, 2, 3};
	StackAssembler s;
	// Sets are numbered from 1 for the script, with the room's own boxes first, so 2 means the
	// first pair of blocks added below.
	s.call(kOpSetBoxSet, {2}).stopObjectCode();
	StackGame g;
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).raw(s.code());
	KlermTest::Game game = g.game(boot);
	game.rooms[0] = pictureRoom();
	game.rooms[0].blocks.push_back(KlermTest::block("BOXD", boxes));
	game.rooms[0].blocks.push_back(KlermTest::block("BOXM", matrix));
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	// In the matrix resources number 2 holds the boxes and number 1 the matrix. The sizes are
	// asserted before the bytes are compared, because the comparison reads as many bytes as the
	// expected data has.
	const byte *d = g.e->getResourceAddress(Klerm::rtMatrix, 2), *m = g.e->getResourceAddress(Klerm::rtMatrix, 1);
	ASSERT_TRUE(d);
	ASSERT_TRUE(m);
	ASSERT_EQ(boxes.size(), g.e->getResourceSize(Klerm::rtMatrix, 2));
	ASSERT_EQ(matrix.size(), g.e->getResourceSize(Klerm::rtMatrix, 1));
	EXPECT_EQ(boxes, std::vector<byte>(d, d + boxes.size()));
	EXPECT_EQ(matrix, std::vector<byte>(m, m + matrix.size()));
}

// The kernel's queries of the room's objects, the verbs, the actors and
// the boxes' own flags.
TEST(KlermOpcodesV6, KernelQueriesOfObjectsVerbsActorsAndBoxes) {
	StackAssembler s;
	// For object 42, functions 207 and 208 give its position (64, 32) and 210 gives 16 from its
	// size. Functions 213 and 214 give verb 7's position as set with 128, and 212 the animation
	// planted in actor 2 before the run.
	s.list({207, 42}).call(kOpKernelGet).writeVar(kResult);
	s.list({208, 42}).call(kOpKernelGet).writeVar(kResult + 1);
	s.list({210, 42}).call(kOpKernelGet).writeVar(kResult + 2);
	s.call(KlermTest::kOpVerbOps, {7}, 196).call(KlermTest::kOpVerbOps, {}, 132).call(KlermTest::kOpVerbOps, {30, 150}, 128);
	s.list({213, 7}).call(kOpKernelGet).writeVar(kResult + 3);
	s.list({214, 7}).call(kOpKernelGet).writeVar(kResult + 4);
	s.list({212, 2}).call(kOpKernelGet).writeVar(kResult + 5);
	s.breakHere();  // the room's boxes are set up by now
	s.list({215, 3}).call(kOpKernelGet).writeVar(kResult + 6);
	s.list({215, 4}).call(kOpKernelGet).writeVar(kResult + 7);
	s.stopObjectCode();
	StackGame g;
	startInRoom(g, s, {roomObject(42, 64, 32)});
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->derefActor(2, "test")->_currentAnim = 12;
	g.e->runBootscript();
	// The two values differ in their last bit alone. With a low byte of 0xC0 the stored value is
	// the answer; with 0xC1 the query falls back to getBoxFlags for that box. They are planted
	// during the break, after the room's set-up and before the script asks.
	g.e->_boxDirectionFlags[3] = 0x12C0;  // its own flags
	g.e->_boxDirectionFlags[4] = 0x12C1;  // not: the box's
	g.e->runAllScripts();
	EXPECT_EQ(64, g.var(kResult));
	EXPECT_EQ(32, g.var(kResult + 1));
	EXPECT_EQ(16, g.var(kResult + 2));
	EXPECT_EQ(30, g.var(kResult + 3));
	EXPECT_EQ(150, g.var(kResult + 4));
	EXPECT_EQ(12, g.var(kResult + 5));
	EXPECT_EQ(0x12C0, g.var(kResult + 6));
	EXPECT_EQ(g.e->getBoxFlags(4), g.var(kResult + 7));

	// An object that is not in the room has no record.
	StackGame missing;
	// The room holds object 42 but the script asks for 43. The failed lookup gives index 0, which
	// the assertion on i rejects.
	startInRoom(missing, StackAssembler().list({207, 43}).call(kOpKernelGet).stopObjectCode(), {roomObject(42, 64, 32)});
	ASSERT_TRUE(missing.e) << missing.t.lastError();
	EXPECT_EXIT(missing.e->runBootscript(), testing::ExitedWithCode(1), "Assertion failed i ");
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
	// The message counts sets from 0, so the script's 2 appears as set 1 and its 0 as set -1. In
	// the room, set 0 exists as the room's own boxes, which is why 2 is the first number to fail
	// there.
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
			// The room is part of the game's data but this boot script does not load it, so no
			// boxes are in memory.
			game.rooms[0] = pictureRoom();
			g.start(game);
		}
		ASSERT_TRUE(g.e) << g.t.lastError();
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.inRoom << " " << c.set;
	}
}

// A looping script queues the object in one turn, and the game driver compares the real screen
// with the expected pixels, first with the object and then, two turns later, without it.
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
	// Counts the pixels that differ from the expected ones in a 16 x 16 square, 0 meaning a
	// perfect match. Where the image is transparent the room must show through, so the room's own
	// pixel is expected there.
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
	// The -1 stays in place if a driver step is never reached, and then fails the comparison with
	// 0.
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

// The kernel's set functions of versions 6 and 7, one effect each; a
// freeze-resistant script runs beside the one that calls them.
TEST(KlermOpcodesV6, KernelSetFunctionsOfVersions6And7) {
	// Each case plants a state with set, runs one kernel call from the boot script and inspects
	// the engine with check. Script 10 loops beside it so that the functions that freeze or end
	// scripts have one to act on.
	typedef Klerm::KlermEngine_v6 E;
	const int kLooping = 10;
	auto looping = [](E *e) {
		for (int i = 0; i < Klerm::kNumScriptSlots; i++) {
			if (e->vm_slot[i].status != Klerm::ssDead && e->vm_slot[i].number == kLooping)
				return &e->vm_slot[i];
		}
		// The cast gives both returns the same type, which a lambda without a declared return type
		// requires.
		return (Klerm::ScriptSlot *)nullptr;
	};
	struct Case {
		const char *what;
		const char *gameid;
		int version;
		std::vector<int> list;
		std::function<void(E *)> set, check;
	};
	auto nothing = [](E *) {};
	// Gives the palette entries 10 and 20 recognisable values in all three components, so a swap
	// and a copy can be told apart afterwards.
	auto colours = [](E *e) {
		for (int i = 0; i < 3; i++) {
			e->_currentPalette[10 * 3 + i] = 10;
			e->_currentPalette[20 * 3 + i] = 20;
		}
	};
	// The expected numbers follow from the lists: shadow modes 3 + 4 give 7, and a scale of 300 is
	// cut to 300 - 256 = 44. In version 6 function 117 freezes even the freeze-resistant script;
	// in version 7 it spares it.
	const Case cases[] = {
		{"6: 107 scales the actor", "tentacle", 6, {107, 2, 100}, nothing,
		 [](E *e) {
			 EXPECT_EQ(100, e->derefActor(2, "test")->_scaleH);
			 EXPECT_TRUE(e->derefActor(2, "test")->_redrawNeeded);
		 }},
		{"6: 107 with -1 is full size", "tentacle", 6, {107, 2, -1}, [](E *e) { e->derefActor(2, "test")->_scaleH = 50; },
		 [](E *e) { EXPECT_EQ(255, e->derefActor(2, "test")->_scaleH); }},
		{"7: 107 as in version 6", "dig", 7, {107, 2, 300}, nothing,
		 [](E *e) { EXPECT_EQ(300 & 0xFF, e->derefActor(2, "test")->_scaleH); }},
		{"6: 111 adds the shadow modes", "tentacle", 6, {111, 2, 3, 4}, nothing,
		 [](E *e) { EXPECT_EQ(7, e->derefActor(2, "test")->_shadowKind); }},
		{"6: 117 freezes every script", "tentacle", 6, {117}, nothing,
		 [&](E *e) { EXPECT_NE(0, looping(e)->freezeCount); }},
		{"7: 117 leaves the freeze-resistant", "dig", 7, {117}, nothing,
		 [&](E *e) { EXPECT_EQ(0, looping(e)->freezeCount); }},
		{"6: 9 ends the other scripts", "tentacle", 6, {9}, nothing, [&](E *e) { EXPECT_FALSE(looping(e)); }},
		{"6: 120 swaps two colours", "tentacle", 6, {120, 10, 20}, colours,
		 [](E *e) {
			 EXPECT_EQ(20, e->_currentPalette[10 * 3]);
			 EXPECT_EQ(10, e->_currentPalette[20 * 3]);
		 }},
		{"6: 123 copies the first colour onto the second", "tentacle", 6, {123, 10, 20}, colours,
		 [](E *e) {
			 EXPECT_EQ(10, e->_currentPalette[10 * 3]);
			 EXPECT_EQ(10, e->_currentPalette[20 * 3 + 2]);
		 }},
		{"6: 124 sets the save-sound switch", "tentacle", 6, {124, 1}, nothing, [](E *e) { EXPECT_EQ(1, e->_saveSound); }},
		{"7: 124 too", "dig", 7, {124, 1}, nothing, [](E *e) { EXPECT_EQ(1, e->_saveSound); }},
		{"6: 119 queues a blast object", "tentacle", 6, {119, 42, 10, 20, 30, 40, 128, 129, 2}, nothing,
		 [](E *e) {
			 // The size is asserted before entry 0 is read. The assertion works inside the lambda
			 // because it returns nothing.
			 ASSERT_EQ(1, e->_blastObjectQueuePos);
			 const Klerm::BlastObject &b = e->_blastObjectQueue[0];
			 EXPECT_EQ(42, b.number);
			 EXPECT_EQ(10, b.rect.left);
			 EXPECT_EQ(20, b.rect.top);
			 EXPECT_EQ(128, b.scaleX);
			 EXPECT_EQ(129, b.scaleY);
			 EXPECT_EQ(2, b.image);
			 EXPECT_EQ(0, b.mode);
		 }},
		{"7: 118 queues one in mode 3", "dig", 7, {118, 42, 10, 20, 30, 40, 255, 255, 1}, nothing,
		 [](E *e) {
			 ASSERT_EQ(1, e->_blastObjectQueuePos);
			 EXPECT_EQ(3, e->_blastObjectQueue[0].mode);
		 }},
		{"7: 215 turns the subtitles off", "dig", 7, {215, 0}, nothing,
		 [](E *) { EXPECT_FALSE(Common::ConfigManager::instance().getBool("subtitles")); }},
		{"7: 215 and on", "dig", 7, {215, 1}, nothing,
		 [](E *) { EXPECT_TRUE(Common::ConfigManager::instance().getBool("subtitles")); }},
		{"7: 109 builds shadow table 0", "dig", 7, {109, 0, 0, 0, 30, 31}, nothing,
		 [](E *e) {
			 ASSERT_TRUE(e->_shadowPalette);
			 EXPECT_EQ(29, e->_shadowPalette[29]) << "outside the range each colour is itself";
			 EXPECT_EQ(e->remapPaletteColor(0, 0, 0, -1), e->_shadowPalette[30]) << "inside, the darkened colour";
		 }},
	};
	StackAssembler loop;
	const size_t top = loop.here();
	// The script yields in every turn and jumps back, so it stays alive until something ends it.
	// Without the break it would never hand control back to the engine.
	loop.breakHere().jumpTo(top);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The blast objects are objects of the room.
		const bool inRoom = c.list[0] == 118 || c.list[0] == 119;
		StackAssembler s(c.version);
		if (inRoom)
			s.setVar(kVarTimerNext, 4).loadRoom(1);
		// The looping script is started before the kernel function is called, so it already has a
		// slot when the function acts.
		s.startScript(kLooping, {}, 1).list(c.list).call(kOpKernelSet).stopObjectCode();
		StackGame g(c.gameid, c.version);
		KlermTest::Game game = g.game(s);
		game.scripts.push_back({kLooping, 1, loop.code()});
		if (inRoom) {
			game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, c.version == 7 ? 200 : 128, 4, 5));
			game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
			game.rooms[0].objects = {roomObject(42, 64, 32, true)};
			game.numGlobalObjects = 60;
		}
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		c.set(g.e);
		g.e->runBootscript();
		// The check comes right after the boot script and before a frame is drawn, so a queued
		// blast object is still in the queue.
		c.check(g.e);
	}
}

// Version 7's movie function plays the file its string names at the rate
// the scripts set (14 when none, and always for "sq3.san"); the Macintosh
// demo of Full Throttle keeps one movie under a shorter name.
TEST(KlermOpcodesV6, Version7MoviesPlayByNameAndRate) {
	struct Case {
		const char *what;
		const char *name, *file;
		bool macDemo;
		int rate, playedRate;
		bool plays;
	};
	// In the last case the file has the short name, but without the demo's platform and flag the
	// engine looks for the full name and finds nothing: no frames are played, though the rate is
	// still set to 14.
	const Case cases[] = {
		{"the rate the script set", "intro.san", "intro.san", false, 20, 20, true},
		{"the rate when none was set", "intro.san", "intro.san", false, 0, 14, true},
		{"sq3.san at its own rate", "sq3.san", "sq3.san", false, 20, 14, true},
		{"the Macintosh demo's short name", "jumpgorge.san", "jumpgorg.san", true, 0, 14, true},
		{"the short name is the demo's only", "jumpgorge.san", "jumpgorg.san", false, 0, 14, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StackAssembler s(7);
		s.dimArray(KlermTest::kDimString, 123, 20).assignString(123, 0, c.name);
		// A rate of 0 in the table means that the script does not call function 15 at all, which
		// tests the default.
		if (c.rate)
			s.list({15, c.rate}).call(kOpKernelSet);
		s.list({6, 0}).call(kOpKernelSet).stopObjectCode();
		StackGame g("ft", 7);
		KlermTest::Movie movie;
		// Three frames, so that the frame count tells a movie played to its end from one that was
		// not found.
		for (int i = 0; i < 3; i++)
			movie.frames.push_back({KlermTest::codec1Object(KlermTest::Picture(8, 8))});
		g.t.dir.writeFile(c.file, KlermTest::movieFile(movie));
		g.start(g.game(s));
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
		ASSERT_EQ(123, e->VAR_MOVIE_FILE);
		if (c.macDemo) {
			// The platform and demo flag are changed once the game has started and before its
			// script asks for the movie, so they affect just the choice of the file name.
			e->_game.platform = Common::kPlatformMacintosh;
			e->_game.features |= Klerm::GF_DEMO;
		}
		e->runBootscript();
		EXPECT_EQ(c.playedRate, e->_movieFrameRate);
		EXPECT_EQ(c.plays ? 3 : 0, e->_smushPlayer->frameCount());
	}
}

// Version 7's kernel functions 16 and 17 queue the blast-text string; the
// queue is drawn into the main screen and restored again.
TEST(KlermOpcodesV6, Version7BlastTextsAreQueuedDrawnAndCleared) {
	StackGame g("dig", 7);
	StackAssembler s;
	s.dimArray(KlermTest::kDimString, 130, 10).assignString(130, 0, "AB");
	// The values after the function's number are the charset, the colour, x and y. Function 16
	// centres the text on its point, while 17 starts it there, so the second text's rectangle
	// begins at x 10.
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
	const Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	// Called directly instead of through a frame, so the test can look at the screen between
	// drawing and clearing.
	g.e->drawBlastTexts();
	// A copy and not a reference: the same area is searched again after the queue has been
	// cleared.
	const Common::Rect r = g.e->_blastTextQueue[1].rect;
	EXPECT_EQ(10, r.left);
	EXPECT_FALSE(r.isEmpty());
	// Counts pixels of colour 14, the second text's colour, inside its rectangle. There must be
	// some after drawing and none after clearing, which shows that the background was put back and
	// not just the queue emptied.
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
