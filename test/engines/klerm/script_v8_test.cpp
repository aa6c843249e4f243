// The opcode set of version 8: a "comi" game built here runs 32-bit words,
// its own opcode numbers, the variable classes of 32-bit numbers and the
// array opcodes with their own sub-opcodes.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/verbs.h"
#include "sound/mixer.h"
#include "test/engines/klerm/game_builder.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/object_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <string.h>

#include <string>

namespace {

using KlermTest::StackAssembler;

const int kResult = 200;
const int kArray = 300;
const uint32 kLocal = 0x40000000, kBit = 0x80000000;

StackAssembler v8() {
	return StackAssembler(8);
}

TEST(KlermStackMachineV8, WordsAreThirtyTwoBitsAndVariablesComeInClasses) {
	StackAssembler s = v8();
	s.pushWord(100000).pushWord(3).op(KlermTest::kMul).writeVar(kResult);
	s.pushWord(-7).pushWord(3).raw({0x16}).writeVar(kResult + 1);  // o8_mod
	s.pushWord(7).pushWord(0).raw({0x16}).writeVar(kResult + 2);
	s.setVar(kLocal | 25, 42).pushVar(kLocal | 25).writeVar(kResult + 3);
	s.setVar(kBit | 9, 1);
	// The distance of two points far apart: more than an int holds.
	s.pushWord(-2000000000).pushWord(0).pushWord(2000000000).pushWord(0).raw({0xEF}).writeVar(kResult + 5);
	s.pushWord(0);
	StackAssembler::Label skip = s.jumpIf();
	s.setVar(kResult + 4, 1);
	s.bind(skip);
	// A delay of more seconds than 32 bits count in frames.
	s.pushWord(1818326176).raw({0x6B});
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(INT32_MAX, g.e->vm_slot[1].delay) << "the boot script's delay waits the longest";
	EXPECT_EQ(300000, g.var(kResult)) << "a product past 16 bits";
	EXPECT_EQ(-1, g.var(kResult + 1));
	EXPECT_EQ(0, g.var(kResult + 2)) << "nothing divides by 0";
	EXPECT_EQ(42, g.var(kResult + 3)) << "local 25";
	EXPECT_EQ(0x02, g.e->_bitVars[1]) << "bit 9 is bit 1 of byte 1";
	EXPECT_EQ(1, g.var(kResult + 4));
	EXPECT_EQ(0x7FFFFFFF, g.var(kResult + 5)) << "a distance past an int stops at its largest";
}

TEST(KlermStackMachineV8, ArraysHoldThirtyTwoBitIntegers) {
	StackAssembler s = v8();
	s.dimArray(KlermTest::kDimInt, kArray, 9).arrayWrite(kArray, 3, 70000).arrayRead(kArray, 3).writeVar(kResult);
	s.assignIntList(kArray + 1, 2, {5, 6, 7}).arrayRead(kArray + 1, 4).writeVar(kResult + 1);
	s.assignString(kArray + 2, 0, "comi");
	s.dim2dimArray(KlermTest::kDimInt, kArray + 3, 2, 3).assignRow(kArray + 3, 1, 0, {1, 2, 3, 4});
	s.arrayReadIndexed(kArray + 3, 1, 3).writeVar(kResult + 2);
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(70000, g.var(kResult)) << "version 8 keeps all 32 bits";
	EXPECT_EQ(7, g.var(kResult + 1)) << "the list from base 2 on, in order";
	EXPECT_EQ(std::string("comi"), std::string((const char *)g.e->getStringAddressVar(kArray + 2)));
	EXPECT_EQ(4, g.var(kResult + 2));
}

TEST(KlermStackMachineV8, FaultsOfVersion8AreFatal) {
	struct Case {
		const char *what;
		StackAssembler boot;
		const char *message;
	};
	std::vector<Case> cases;
	cases.push_back({"a number of the invalid class", v8().pushVar(0x10000000), "Illegal varbits \\(r\\)"});
	cases.push_back({"writing one", v8().setVar(0x20000001, 1), "Illegal varbits \\(w\\)"});
	cases.push_back({"local 26", v8().pushVar(kLocal | 26), "local variable \\(reading\\) 26 is out of bounds"});
	cases.push_back({"an unknown dimension code", v8().pushWord(3).raw({0x70, 13, 1, 0, 0, 0}), "o8_dimArray: default case 0xd"});
	cases.push_back({"a bit variable as array", v8().dimArray(KlermTest::kDimInt, (int)kBit | 4, 3),
	                 "Can't define bit variable as array pointer"});
	cases.push_back({"an actor operation version 8 dropped", v8().pushWord(1).raw({0xAC, 0x7A, 0xAC, 0x66}),
	                 "o8_actorOps: default case 0x66"});
	cases.push_back({"an actor operation past the table", v8().pushWord(1).raw({0xAC, 0x7A, 0xAC, 0x8A}),
	                 "o8_actorOps: default case 0x8a"});
	cases.push_back({"palette slot 32", v8().pushWord(1).raw({0xAC, 0x7A}).pushWord(32).pushWord(5).raw({0xAC, 0x6F}),
	                 "o8_actorOps: palette slot 32 is out of bounds"});
	cases.push_back({"an unknown cursor command", v8().raw({0x9C, 0xEA}), "o8_cursorCommand: default case 0xea"});
	cases.push_back({"locking an object not in the room", v8().list({11, 5}).raw({0xBA}), "objidx != -1"});
	cases.push_back({"an unknown set function", v8().list({99}).raw({0xBA}),
	                 "o8_kernelSetFunctions: default case 0x63 \\(len = 1\\)"});
	cases.push_back({"an unknown get function", v8().list({99, 1}).raw({0xD8}),
	                 "o8_kernelGetFunctions: default case 0x63 \\(len = 2\\)"});
	cases.push_back({"an unknown resource routine", v8().pushWord(1).raw({0xAA, 0x4E}), "o8_resourceRoutines: default case 0x4e"});
	cases.push_back({"unlocking no costume", v8().pushWord(9999).raw({0xAA, 0x46}),
	                 "o8_resourceRoutines Illegal Glob type Costume \\(3\\) num 9999"});
	cases.push_back({"a room operation version 8 dropped", v8().raw({0xAB, 0x53}), "o8_roomOps: default case 0x53"});
	cases.push_back({"a verb operation version 8 dropped", v8().raw({0xAE, 0x9F}), "o8_verbops: default case 0x9f"});
	cases.push_back({"an unknown camera operation", v8().raw({0xAD, 0x34}), "o8_cameraOps: default case 0x34"});
	cases.push_back({"an unknown wait", v8().raw({0x69, 0x24}), "o8_wait: default case 0x24"});
	cases.push_back({"an unknown system operation", v8().raw({0xB3, 0x2A}), "o8_systemOps: invalid case 0x2a"});
	cases.push_back({"an unknown two-dimensional code", v8().raw({0x74, 13, 1, 0, 0, 0}), "o8_dim2dimArray: default case 0xd"});
	cases.push_back({"an unknown array operation", v8().raw({0x76, 23, 1, 0, 0, 0}),
	                 "o8_arrayOps: default case 0x17 \\(array 1\\)"});
	for (Case &c : cases) {
		StackGame g("comi", 8);
		g.start(g.game(c.boot.stopObjectCode()));
		ASSERT_TRUE(g.e) << g.t.lastError();
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace

namespace {

// The waits, the system operations, the movies and the actor queries of
// version 8's own numbers.
TEST(KlermStackMachineV8, WaitsMoviesAndTheSystem) {
	StackAssembler s = v8();
	s.setVar(15, 0).raw({0x69, 31}).setVar(kResult, 1);      // no message: on at once
	s.setVar(15, 1).raw({0x69, 31}).setVar(kResult + 1, 1);  // a message: waits
	s.raw({0xB9}).text("intro.san").setVar(kResult + 2, 1);  // the movie ends at once
	s.pushWord(1).raw({0xED}).writeVar(kResult + 3);          // o8_getActorChore
	s.raw({0xB3, 41}).breakHere();                            // quit
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(1, g.var(kResult));
	EXPECT_EQ(0, g.var(kResult + 1));
	g.e->_klermVars[15] = 0;
	g.e->runAllScripts();
	EXPECT_EQ(1, g.var(kResult + 1));
	EXPECT_EQ(1, g.var(kResult + 2));
	EXPECT_EQ(g.e->derefActor(1, "test")->_currentAnim, g.var(kResult + 3));
	EXPECT_TRUE(g.e->_quitFlag);
}

} // End of anonymous namespace

namespace {

// A font of glyphs w pixels wide, "C" three times as wide.
KlermTest::NutFont fontOfWidth(int w) {
	KlermTest::NutFont font;
	font.glyphs.resize(128);
	for (auto &g : font.glyphs)
		g.picture = KlermTest::Picture(w, 3);
	font.glyphs['C'].picture = KlermTest::Picture(3 * w, 3);
	return font;
}

// o8_getStringWidth measures in the charset it names and leaves the one
// chosen before; the camera and drawing opcodes take their operands.
TEST(KlermStackMachineV8, StringWidthsCameraAndObjectDrawing) {
	StackAssembler s = v8();
	s.pushWord(2).raw({0xF6}).text("ACA").writeVar(kResult);
	s.raw({0xAD, 0x32, 0xAD, 0x33}).setVar(kResult + 1, 1);
	s.pushWord(77).pushWord(123).pushWord(10).pushWord(20).pushWord(1).raw({0x98}).writeVar(kResult + 2);
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.t.dir.writeFile("font0.nut", KlermTest::nutFont(fontOfWidth(2)));
	g.t.dir.writeFile("font2.nut", KlermTest::nutFont(fontOfWidth(5)));
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(1 + 5 + 15 + 5, g.var(kResult)) << "measured in font 2, from a width of 1";
	EXPECT_EQ(0, g.e->_charsetRenderer->getCurID()) << "the charset chosen before";
	EXPECT_EQ(1, g.var(kResult + 1));
	EXPECT_EQ(77, g.var(kResult + 2)) << "o8_drawObject takes its four operands";
}

} // End of anonymous namespace

namespace {

// The cursor counters have no limit in version 8; the resource routines
// lock, unlock and age by type in the order costume, room, script, sound.
TEST(KlermStackMachineV8, CursorCommandsAndResourceRoutines) {
	StackAssembler s = v8();
	s.raw({0x9C, 0xDC, 0x9C, 0xDE});                          // cursor on, then once more
	s.raw({0x9C, 0xE0, 0x9C, 0xE3, 0x9C, 0xE3});              // user-put on, twice off
	s.pushWord(3).pushWord(4).raw({0x9C, 0xE5});              // hotspot
	s.pushWord(3).raw({0x9C, 0xE7});                          // charset of slot 0
	s.pushWord(5).pushWord(6).pushWord(2).raw({0x9C, 0xE8});  // colours, read and ignored
	s.pushWord(7).raw({0x9C, 0xE6});                          // transparency
	s.pushWord(300).pushWord(200).raw({0x9C, 0xE9});          // the pointer moved
	s.pushWord(1).raw({0xAA, 0x3C});                          // charsets: nothing
	s.pushWord(1).raw({0xAA, 0x43});                          // lock room 1
	s.pushWord(1).raw({0xAA, 0x44});                          // lock script 1
	s.pushWord(1).raw({0xAA, 0x48});                          // unlock script 1
	s.pushWord(1).raw({0xAA, 0x4B});                          // room 1's counter
	s.pushWord(55).writeVar(kResult);
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(2, g.e->_cursorState);
	EXPECT_EQ(2, g.e->VAR(g.e->VAR_CURSORSTATE));
	EXPECT_EQ(-1, g.e->_userPut);
	EXPECT_EQ(-1, g.e->VAR(g.e->VAR_USERPUT));
	EXPECT_EQ(3, g.e->_cursor.hotspotX);
	EXPECT_EQ(4, g.e->_cursor.hotspotY);
	EXPECT_EQ(3, g.e->_textSlots[0]._default.charset);
	EXPECT_EQ(300, g.t.system.cursor().x);
	EXPECT_EQ(200, g.t.system.cursor().y);
	EXPECT_TRUE(g.e->_res->isLocked(Klerm::rtRoom, 1));
	EXPECT_FALSE(g.e->_res->isLocked(Klerm::rtScript, 1));
	EXPECT_EQ(127, g.e->_res->usageFlags[Klerm::rtRoom][1] & Klerm::ResourceManager::kUsageMask);
	EXPECT_EQ(55, g.var(kResult)) << "each operation takes its operands";
}

} // End of anonymous namespace

namespace {

// The room operations of version 8: colours, effects, and the temporary
// save and load of slot 1 a script asks for.
TEST(KlermStackMachineV8, RoomOperations) {
	StackAssembler s = v8();
	s.pushWord(40).pushWord(80).pushWord(120).pushWord(10).raw({0xAB, 0x52});  // colour 10
	s.pushWord(0x0102).raw({0xAB, 0x57});                                      // effects
	s.pushWord(255).pushWord(255).pushWord(255).pushWord(20).pushWord(21).raw({0xAB, 0x58});
	s.pushWord(255).pushWord(255).pushWord(255).pushWord(20).pushWord(21).raw({0xAB, 0x5F});
	s.raw({0xAB, 0x5D});                                                       // save slot 1
	s.pushWord(1).raw({0xAB, 0x5E});                                           // a save is pending
	s.pushWord(55).writeVar(kResult);
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(40, g.e->_currentPalette[30]);
	EXPECT_EQ(80, g.e->_currentPalette[31]);
	EXPECT_EQ(120, g.e->_currentPalette[32]);
	EXPECT_EQ(1, g.e->_roomExitEffect);
	EXPECT_EQ(2, g.e->_roomEntryEffect);
	EXPECT_EQ(1, g.e->_saveLoadRequest) << "the load waits for the pending save";
	EXPECT_EQ(1, g.e->_saveLoadSlot);
	EXPECT_TRUE(g.e->_saveLoadTemporary);
	EXPECT_EQ(1, g.e->_saveSound);
	EXPECT_EQ(55, g.var(kResult)) << "each operation takes its operands";

	StackGame load("comi", 8);
	load.boot(v8().pushWord(0).raw({0xAB, 0x5E}).stopObjectCode());
	ASSERT_TRUE(load.e) << load.t.lastError();
	EXPECT_EQ(2, load.e->_saveLoadRequest);
	EXPECT_EQ(1, load.e->_saveLoadSlot);
	EXPECT_EQ(0, load.e->_saveSound);
}

} // End of anonymous namespace

namespace {

// Version 8's verb operations: its own numbers for those of version 6, and
// the verb's charset and the verbs' line spacing of its own.
TEST(KlermStackMachineV8, VerbOperations) {
	StackAssembler s = v8();
	s.pushWord(5).raw({0xAE, 0x96, 0xAE, 0x97});  // verb 5, a new slot
	s.raw({0xAE, 0x99}).text("Use");
	s.pushWord(10).pushWord(20).raw({0xAE, 0x9A, 0xAE, 0x9B});
	s.pushWord(7).raw({0xAE, 0x9D});
	s.pushWord(2).raw({0xAE, 0xA6});
	s.pushWord(12).raw({0xAE, 0xA7});
	s.pushWord('u').raw({0xAE, 0xA2, 0xAE, 0xA5});
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const int slot = g.e->getVerbSlot(5, 0);
	ASSERT_GT(slot, 0);
	const Klerm::VerbSlot &v = g.e->_verbs[slot];
	EXPECT_EQ(std::string("Use"), std::string((const char *)g.e->getResourceAddress(Klerm::rtVerb, slot)));
	EXPECT_EQ(10, v.rect.left);
	EXPECT_EQ(20, v.rect.top);
	EXPECT_EQ(1, v.mode);
	EXPECT_EQ(7, v.color);
	EXPECT_EQ(2, v.charset);
	EXPECT_EQ(12, static_cast<Klerm::KlermEngine_v7 *>(g.e)->_verbLineSpacing);
	EXPECT_EQ('u', v.key);
	EXPECT_EQ(1, v.centered);
}

// A verb is measured and queued in its own charset; the charset chosen
// before comes back afterwards, the first of the fonts as well as the others.
TEST(KlermStackMachineV8, AVerbDrawnInItsCharsetGivesTheChosenOneBack) {
	StackGame g("comi", 8);
	g.t.dir.writeFile("font0.nut", KlermTest::nutFont(fontOfWidth(2)));
	g.t.dir.writeFile("font1.nut", KlermTest::nutFont(fontOfWidth(3)));
	g.t.dir.writeFile("font2.nut", KlermTest::nutFont(fontOfWidth(5)));
	g.boot(v8().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	const int slot = 1;
	Klerm::VerbSlot &v = g.e->_verbs[slot];
	v.verbId = 5;
	v.mode = 1;
	v.type = 0;
	v.saveId = 0;
	v.charset = 2;
	v.rect.left = 10;
	v.rect.top = 20;
	byte *name = g.e->_res->createResource(Klerm::rtVerb, slot, 4);
	memcpy(name, "Use", 4);
	for (int chosen : {1, 0}) {
		g.e->_charsetRenderer->setCurID(chosen);
		g.e->drawVerb(slot, 0);
		EXPECT_EQ(10 + 3 * 5, v.rect.right) << "measured in the verb's charset";
		EXPECT_EQ(chosen, g.e->_charsetRenderer->getCurID()) << "chosen before: " << chosen;
	}
}

// A verb text wider than the room left on its line is split at a blank: the
// start goes on the line and the rest below it. A start whose characters fill
// the room exactly fits, as the whole text would have: it is measured the
// same way as the text that was too wide.
TEST(KlermStackMachineV8, AWideVerbSplitsAtABlankWhoseStartFillsTheLine) {
	StackGame g("comi", 8);
	g.t.dir.writeFile("font0.nut", KlermTest::nutFont(fontOfWidth(2)));
	g.t.dir.writeFile("font1.nut", KlermTest::nutFont(fontOfWidth(3)));
	g.t.dir.writeFile("font2.nut", KlermTest::nutFont(fontOfWidth(5)));
	g.boot(v8().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	const int slot = 1;
	Klerm::VerbSlot &v = e->_verbs[slot];
	v.verbId = 5;
	v.mode = 1;
	v.type = 0;
	v.saveId = 0;
	v.charset = 2;
	v.rect.top = 20;
	memcpy(e->_res->createResource(Klerm::rtVerb, slot, 6), "ab cd", 6);
	e->_verbLineSpacing = 12;
	// "ab cd" is 25 pixels wide in this charset, "ab" 10.
	for (int room : {11, 10}) {
		SCOPED_TRACE(room);
		v.rect.left = (int16)(e->_screenWidth - room);
		e->_blastTextQueuePos = 0;
		e->drawVerb(slot, 0);
		ASSERT_EQ(2, e->_blastTextQueuePos) << "the start on the line, the rest below";
		EXPECT_STREQ("ab", (const char *)e->_blastTextQueue[0].text);
		EXPECT_STREQ("cd", (const char *)e->_blastTextQueue[1].text);
		EXPECT_EQ(20 + 12, e->_blastTextQueue[1].ypos);
		EXPECT_EQ(v.rect.top + 3 + 12, v.rect.bottom) << "the box takes the second line";
	}
}

// A new verb takes the slot the current-verb operation chose, even once that
// slot was saved away; only with no slot chosen does it take a free one.
TEST(KlermStackMachineV8, ANewVerbKeepsTheSlotChosenForIt) {
	const byte kSave = 0x66;
	StackAssembler s = v8();
	s.pushWord(5).raw({0xAE, 0x96, 0xAE, 0x97});  // verb 5 in a free slot
	s.pushWord(5).raw({0xAE, 0x96});              // that slot chosen again
	s.pushWord(5).pushWord(5).pushWord(3).raw({0xB4, kSave});
	s.raw({0xAE, 0x97});                          // new verb in the chosen slot
	s.pushWord(9).raw({0xAE, 0x96, 0xAE, 0x97});  // verb 9 has none: a free one
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	int verb5 = 0, verb9 = 0;
	for (int i = 1; i < g.e->_numVerbs; i++) {
		verb5 += g.e->_verbs[i].verbId == 5;
		verb9 += g.e->_verbs[i].verbId == 9;
	}
	EXPECT_EQ(1, verb5) << "the saved slot was made new, not a second one";
	EXPECT_EQ(1, verb9);
	const int slot = g.e->getVerbSlot(5, 0);
	ASSERT_GT(slot, 0);
	EXPECT_EQ(0, g.e->getVerbSlot(5, 3)) << "the new verb's save id is 0";
	EXPECT_NE(slot, g.e->getVerbSlot(9, 0));
}

// The object image queries read the room's object record (x and y signed,
// width and height unsigned); the z-plane query gives an actor's forced
// plane, or for 100 the plane of its box.
TEST(KlermStackMachineV8, ObjectImageAndZPlaneQueries) {
	KlermTest::Object door;
	door.number = 40;
	door.x = 64;
	door.y = 96;
	door.width = 32;
	door.height = 24;
	door.walkX = 80;
	door.walkY = 130;
	door.images = {KlermTest::detailedPicture(32, 24, 4, 3)};
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 1));
	room.objects = {door};
	room.entryCode = room.exitCode = v8().stopObjectCode().code();
	StackAssembler s = v8();
	s.loadRoom(1);
	for (int i = 0; i < 4; i++)
		s.pushWord(40).raw({(byte)(0xF0 + i)}).writeVar(kResult + i);
	s.pushWord(1).raw({0xAC, 0x7A}).pushWord(3).raw({0xAC, 0x75});  // actor 1 on plane 3
	s.pushWord(1).raw({0xF7}).writeVar(kResult + 4);
	s.pushWord(2).raw({0xAC, 0x7A}).pushWord(255).raw({0xAC, 0x75});  // actor 2 on its box's plane
	s.pushWord(2).raw({0xF7}).writeVar(kResult + 5);
	s.stopObjectCode();
	StackGame g("comi", 8);
	KlermTest::Game game = g.game(s);
	game.rooms = {room};
	game.numGlobalObjects = 100;
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	EXPECT_EQ(64, g.var(kResult));
	EXPECT_EQ(96, g.var(kResult + 1));
	EXPECT_EQ(32, g.var(kResult + 2));
	EXPECT_EQ(24, g.var(kResult + 3));
	EXPECT_EQ(3, g.var(kResult + 4));
	const Klerm::Actor *a = g.e->derefActor(2, "test");
	EXPECT_EQ(100, a->_forcedZPlane);
	EXPECT_NE(100, g.var(kResult + 5)) << "not the forced value";
	EXPECT_EQ(MIN(g.e->getBoxMask(a->_currentBox), (int)g.e->_gdi->_numZBuffer - 1), g.var(kResult + 5));

	StackGame missing("comi", 8);
	KlermTest::Game other = missing.game(v8().loadRoom(1).pushWord(41).raw({0xF2}).stopObjectCode());
	other.rooms = {room};
	other.numGlobalObjects = 100;
	missing.start(other);
	ASSERT_TRUE(missing.e) << missing.t.lastError();
	EXPECT_EXIT(missing.e->runBootscript(), testing::ExitedWithCode(1), "Assertion failed i ");
}

// The talk speed the configuration holds wins over the scripts' own; with
// none, the scripts' value is the talk speed.
TEST(KlermStackMachineV8, TheConfiguredTalkSpeedWinsOverTheScripts) {
	for (bool configured : {true, false}) {
		SCOPED_TRACE(configured);
		Common::ConfigManager &config = Common::ConfigManager::instance();
		auto forget = [&config] {
			for (const Common::String &domain : {Common::ConfigManager::kTransientDomain, config.getActiveDomainName(),
			                                     Common::ConfigManager::kApplicationDomain}) {
				if (!domain.empty() && config.getDomain(domain))
					config.removeKey("talkspeed", domain);
			}
		};
		StackGame g("comi", 8);
		StackAssembler s = v8();
		s.pushWord(5).writeVar(129).stopObjectCode();  // VAR_CHARINC
		g.start(g.game(s));
		ASSERT_TRUE(g.e) << g.t.lastError();
		ASSERT_EQ(129, g.e->VAR_CHARINC);
		forget();
		if (configured)
			config.set("talkspeed", 255, Common::ConfigManager::kTransientDomain);
		g.e->runBootscript();
		EXPECT_EQ(configured ? 9 : 5, g.var(129));
		EXPECT_EQ(configured ? 9 : 5, g.e->getTalkSpeed());
		forget();
	}
}

// Version 8's text operations: the left alignment ends the overhead and the
// wrapping but leaves the centring as it was.
TEST(KlermStackMachineV8, TextOperationsOfTheirOwnNumbers) {
	StackAssembler s = v8();
	s.raw({0x94, 0xCF});                            // overhead
	s.raw({0x94, 0xD2});                            // wrapping, overhead off
	s.raw({0x94, 0xCC});                            // centred
	s.raw({0x94, 0xCF, 0x94, 0xCE});                // overhead, then left
	s.pushWord(3).raw({0x94, 0xCD});                // charset
	s.pushWord(40).pushWord(60).raw({0x94, 0xCA});  // at
	s.raw({0x94, 0xD0});                            // no talk animation
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const Klerm::TextSlot &t = g.e->_textSlots[1];
	EXPECT_TRUE(t.center);
	EXPECT_FALSE(t.overhead);
	EXPECT_FALSE(t.wrapping);
	EXPECT_EQ(3, t.charset);
	EXPECT_EQ(40, t.xpos);
	EXPECT_EQ(60, t.ypos);
	EXPECT_TRUE(t.noTalkAnim);

	// The wait for a turn names its actor as it is: no facing stands for
	// another actor in version 8.
	StackGame bad("comi", 8);
	StackAssembler w = v8();
	w.pushWord(90).raw({0x69, 35}).raw({0, 0, 0, 0}).stopObjectCode();
	bad.start(bad.game(w));
	ASSERT_TRUE(bad.e) << bad.t.lastError();
	EXPECT_EXIT(bad.e->runBootscript(), testing::ExitedWithCode(1), "Invalid actor 90 in o8_wait:SO_WAIT_FOR_TURN");
}

// A random number of a range as wide as the 32-bit words lies in it (the
// width overflowed an int); a range that ends below its start gives its
// start.
TEST(KlermStackMachineV8, RandomNumbersOfTheWidestRangesLieInThem) {
	const struct {
		int min, max;
		int lowest, highest;
	} cases[] = {
	    {-2000000000, 2000000000, -2000000000, 2000000000},
	    {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
	    {5, 5, 5, 5},
	    {10, 3, 10, 10},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.min);
		StackAssembler s = v8();
		for (int i = 0; i < 4; i++)
			s.pushWord(c.min).pushWord(c.max).raw({0xCF}).writeVar(kResult + i);
		s.stopObjectCode();
		StackGame g("comi", 8);
		g.boot(s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		for (int i = 0; i < 4; i++) {
			EXPECT_GE(g.var(kResult + i), c.lowest);
			EXPECT_LE(g.var(kResult + i), c.highest);
		}
	}
}

// The verbs of a range of 32-bit numbers are saved and restored at once:
// only 16-bit numbers name a verb (walking the whole range took minutes).
TEST(KlermStackMachineV8, VerbsOfTheWidestRangeAreSavedAndRestoredAtOnce) {
	const byte kSave = 0x66, kRestore = 0x67;
	StackAssembler s = v8();
	s.pushWord(5).raw({0xAE, 0x96, 0xAE, 0x97});
	s.pushWord(-2000000000).pushWord(2000000000).pushWord(3).raw({0xB4, kSave});
	s.breakHere();
	s.pushWord(-2000000000).pushWord(2000000000).pushWord(3).raw({0xB4, kRestore});
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_GT(g.e->getVerbSlot(5, 3), 0) << "saved";
	g.e->runFrame(1);
	EXPECT_GT(g.e->getVerbSlot(5, 0), 0) << "restored";
}

} // End of anonymous namespace

namespace {

// o8_actorOps: version 8's numbers for version 6's operations, its palette
// of 32 slots, the z-clip's low byte with 255 for "from the box", and the
// speech settings of its own.
TEST(KlermStackMachineV8, ActorOperations) {
	StackAssembler s = v8();
	auto op = [&s](const std::vector<int> &pushes, byte sub) -> StackAssembler & {
		for (int p : pushes)
			s.pushWord(p);
		return s.raw({0xAC, sub});
	};
	op({1}, 0x7A);
	op({5, 3}, 0x65);
	op({7}, 0x68);
	op({8, 9}, 0x69);
	op({10}, 0x6A);
	op({11}, 0x6B);
	op({4}, 0x6C);
	op({6}, 0x6E);
	op({3, 44}, 0x6F);
	op({12}, 0x70);
	op({}, 0x71).text("Guybrush");
	op({30}, 0x72);
	op({128}, 0x73);
	op({255}, 0x75);
	op({2}, 0x78);
	op({10, -50}, 0x79);
	op({260, 77}, 0x7B);
	op({}, 0x7C);
	op({3}, 0x7F);
	op({9}, 0x83);
	op({13}, 0x84);
	op({}, 0x85);
	op({100}, 0x87);
	op({300}, 0x88);
	op({20}, 0x89);
	// Actor 2: other frames, then the defaults; a z-clip of 256 is 0; a
	// scale of -1 keeps the scale; ignoring the boxes draws over every plane.
	op({2}, 0x7A);
	op({9}, 0x6A);
	op({}, 0x67);
	op({}, 0x76);
	op({256}, 0x75);
	op({-1}, 0x73);
	// Actor 3: no z-clip at all.
	op({3}, 0x7A);
	op({}, 0x74);
	s.pushWord(55).writeVar(kResult);
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const Klerm::Actor *a = g.e->derefActor(1, "test");
	EXPECT_EQ(5u, a->_walkSpeedX);
	EXPECT_EQ(3u, a->_walkSpeedY);
	EXPECT_EQ(7, a->_initAnim);
	EXPECT_EQ(8, a->_talkStartAnim);
	EXPECT_EQ(9, a->_talkStopAnim);
	EXPECT_EQ(10, a->_walkAnim);
	EXPECT_EQ(11, a->_standAnim);
	EXPECT_EQ(4, a->_animDelay);
	EXPECT_EQ(6, a->_elevation);
	EXPECT_EQ(44, a->_colorMap[3]);
	EXPECT_EQ(12, a->_speechColor);
	ASSERT_TRUE(g.e->getResourceAddress(Klerm::rtActorName, 1));
	EXPECT_EQ(std::string("Guybrush"), std::string((const char *)g.e->getResourceAddress(Klerm::rtActorName, 1)));
	EXPECT_EQ(30u, a->_actorWidth);
	EXPECT_EQ(128, a->_scaleH);
	EXPECT_EQ(128, a->_scaleV);
	EXPECT_EQ(100, a->_forcedZPlane) << "255 means the box's plane";
	EXPECT_EQ(2, a->_shadowKind);
	EXPECT_EQ(10, a->_speechOffsetX);
	EXPECT_EQ(-50, a->_speechOffsetY);
	EXPECT_EQ(77, a->getAnimVar(4)) << "the index modulo 256";
	EXPECT_TRUE(a->_noTurning);
	EXPECT_EQ(3, a->_drawLayer);
	EXPECT_EQ(9, a->_walkAnimScript);
	EXPECT_EQ(13, a->_talkAnimScript);
	EXPECT_TRUE(a->_walkState & Klerm::kWalkFrozen);
	EXPECT_EQ(100, a->_speechVolume);
	EXPECT_EQ(300, a->_speechFrequency);
	EXPECT_EQ(20, a->_speechPan);

	const Klerm::Actor *b = g.e->derefActor(2, "test");
	EXPECT_EQ(2, b->_walkAnim) << "the default frames";
	EXPECT_EQ(0, b->_forcedZPlane) << "the low byte of 256";
	EXPECT_EQ(255, b->_scaleH);
	EXPECT_TRUE(b->_ignoreBoxes);
	EXPECT_EQ(256, b->_speechFrequency) << "a new actor's speech keeps its rate";
	EXPECT_EQ(0, g.e->derefActor(3, "test")->_forcedZPlane);
	EXPECT_EQ(55, g.var(kResult)) << "each operation takes its operands";
}

} // End of anonymous namespace

namespace {

const byte kKernelSet = 0xBA, kKernelGet = 0xD8;

// A kernel function of the numbers and string arrays (held by variables)
// given in order, then the list's count.
StackAssembler &kernel(StackAssembler &s, byte opcode, const std::vector<int> &values,
                       const std::vector<int> &arrayVars = {}) {
	for (int v : values)
		s.pushWord(v);
	for (int var : arrayVars)
		s.pushVar(var);
	return s.pushWord((int)(values.size() + arrayVars.size())).raw({opcode});
}

// The set functions: the key script, a load request, the scale slots, a
// save that is only traced, blast texts cleared and the quit without a
// dialog.
TEST(KlermStackMachineV8, KernelSetFunctions) {
	StackAssembler s = v8();
	kernel(s, kKernelSet, {29, 'k', 7});
	kernel(s, kKernelSet, {21, 1, 0, 10, 50, 0, 100, 200});
	kernel(s, kKernelSet, {15, 1, 2});
	kernel(s, kKernelSet, {28, 1, 2, 3, 4, 5, 6});
	s.assignString(kArray, 0, "Dock");
	kernel(s, kKernelSet, {26, 5}, {kArray});
	kernel(s, kKernelSet, {32}, {kArray}).pushWord(0);
	s.pushWord(10).pushWord(20).raw({0x97, 202, 0x97, 209}).text("Over the dock").breakHere();
	kernel(s, kKernelSet, {24});
	kernel(s, kKernelSet, {27, 3});
	kernel(s, kKernelSet, {34});
	s.stopObjectCode();
	SavingGame g("comi", 8);
	Common::ConfigManager::instance().set("confirm_exit", false);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::KlermEngine_v8 *e = static_cast<Klerm::KlermEngine_v8 *>(g.e);
	EXPECT_EQ(1, e->_blastTextQueuePos);
	EXPECT_EQ(50, e->_scaleSlots[0].scale1);
	EXPECT_EQ(200, e->_scaleSlots[0].scale2);
	EXPECT_EQ(100, e->_scaleSlots[0].y2);
	e->runAllScripts();
	EXPECT_EQ('k', e->_keyScriptKey);
	EXPECT_EQ(7, e->_keyScriptNumber);
	EXPECT_EQ(0, e->_blastTextQueuePos) << "the blast text is cleared";
	EXPECT_EQ(2, e->_saveLoadRequest);
	EXPECT_EQ(3, e->_saveLoadSlot);
	EXPECT_FALSE(e->_saveLoadTemporary);
	EXPECT_TRUE(e->_quitFlag) << "no dialog when confirm_exit is false";
	Common::InSaveFile *saved = g.manager.openForLoading(e->makeSavegameName(5, false).c_str());
	EXPECT_FALSE(saved) << "the scripts' save leaves nothing";
	delete saved;
}

} // End of anonymous namespace

namespace {

// The get functions: the options screen's registry from the configuration,
// the mixer's volumes halved, the talk frame, the silent digital music and
// a saved game's description into a string array.
TEST(KlermStackMachineV8, KernelGetFunctionsAndTheRegistry) {
	const struct {
		const char *name;
		int value;
	} registry[] = {{"SFX Volume", 127},  {"sfx volume", -1},    {"Music Volume", 50},
	                {"Text Status", 1},   {"Object Names", 0},   {"Saveload Page", 14}};
	StackAssembler s = v8();
	int result = kResult;
	for (const auto &r : registry) {
		s.assignString(kArray, 0, r.name);
		kernel(s, kKernelGet, {224}, {kArray}).writeVar(result++);
	}
	kernel(s, kKernelGet, {220, 1}).writeVar(result++);
	kernel(s, kKernelGet, {218}).writeVar(result++);
	kernel(s, kKernelGet, {225}).writeVar(result++);
	kernel(s, kKernelGet, {221}).writeVar(result++);
	s.stopObjectCode();
	StackGame g("comi", 8);
	Common::ConfigManager &config = Common::ConfigManager::instance();
	config.set("sfx_volume", 255);
	config.set("music_volume", 101);
	config.set("subtitles", true);
	config.set("object_labels", false);
	Audio::Mixer mixer;
	mixer.setReady(true);
	mixer.setVolumeForSoundType(Audio::SFX, 201);
	g.t.system.setMixer(&mixer);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	for (size_t i = 0; i < ARRAYSIZE(registry); i++)
		EXPECT_EQ(registry[i].value, g.var(kResult + (int)i)) << registry[i].name;
	const int after = kResult + (int)ARRAYSIZE(registry);
	EXPECT_EQ(4, g.var(after)) << "the default talk frame";
	EXPECT_EQ(0, g.var(after + 1)) << "no line is spoken: no lip-sync";
	EXPECT_EQ(0, g.var(after + 2)) << "no music plays: position 0";
	EXPECT_EQ(mixer.getVolumeForSoundType(Audio::SFX) / 2, g.var(after + 3));
	EXPECT_GT(g.var(after + 3), 0);
	// The engine goes before the mixer it holds.
	g.t.driver.endEngine();
	g.t.system.setMixer(nullptr);
}

TEST(KlermStackMachineV8, ASavedGamesDescriptionBecomesAStringArray) {
	StackAssembler later = v8();
	kernel(later, kKernelSet, {25, 4, 7});
	kernel(later, kKernelSet, {25, 9, 8});  // no save in slot 9
	later.stopObjectCode();
	SavingGame g("comi", 8);
	KlermTest::Game game = g.game(v8().stopObjectCode());
	game.scripts.push_back({2, 1, later.code()});
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	g.e->_saveLoadDescription = "At the dock";
	ASSERT_TRUE(g.e->saveState(4, false));
	g.e->runScript(2, false, false, 0);
	const byte *array = g.e->getResourceAddress(Klerm::rtString, 7);
	ASSERT_TRUE(array);
	EXPECT_EQ(13, READ_LE_UINT16(array)) << "the row counts two more than the text";
	EXPECT_EQ(Klerm::KlermEngine_v6::kStringArray, READ_LE_UINT16(array + 2));
	EXPECT_EQ(1, READ_LE_UINT16(array + 4));
	EXPECT_EQ(std::string("At the dock"), std::string((const char *)g.e->getStringAddress(7)));
	EXPECT_FALSE(g.e->getResourceAddress(Klerm::rtString, 8)) << "an empty slot leaves the array alone";
}

} // End of anonymous namespace

namespace {

// Version 8's talk text: a message of three lines becomes a block of
// subtitle lines kept 10 pixels inside the 640 x 480 screen.
TEST(KlermStackMachineV8, TalkTextIsABlockOfSubtitleLines) {
	const int w = 4, h = 10;
	const struct Case {
		const char *what;
		bool center;
		int xpos, ypos;
		int x[3];
		int y0;
	} cases[] = {
	    {"left-aligned near the bottom", false, 300, 470, {300, 300, 300}, 480 - 10 - (3 * h + h / 2)},
	    {"centred at the right edge", true, 630, 100, {640 - 10 - 6 - 6, 640 - 10 - 6 - 4, 640 - 10 - 6 - 2}, 100},
	};
	for (const Case &c : cases) {
		StackAssembler s = v8();
		s.pushWord(255).raw({0x8F, 200});
		s.pushWord(c.xpos).pushWord(c.ypos).raw({0x8F, 202});
		if (c.center)
			s.raw({0x8F, 204});
		s.raw({0x8F, 209}).text("AAA\xFF\x01"
		                        "BB\xFF\x01"
		                        "C");
		s.stopObjectCode();
		StackGame g("comi", 8);
		KlermTest::NutFont font;
		font.glyphs.resize(128);
		for (auto &glyph : font.glyphs)
			glyph.picture = KlermTest::Picture(w, h);
		g.t.dir.writeFile("font0.nut", KlermTest::nutFont(font));
		g.boot(s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::KlermEngine_v8 *e = static_cast<Klerm::KlermEngine_v8 *>(g.e);
		ASSERT_EQ(3, e->_subtitleQueuePos) << c.what;
		const char *texts[] = {"AAA", "BB", "C"};
		for (int i = 0; i < 3; i++) {
			const Klerm::SubtitleEntry &st = e->_subtitleQueue[i];
			EXPECT_EQ(std::string(texts[i]), std::string((const char *)st.text)) << c.what;
			EXPECT_EQ(c.x[i], st.xpos) << c.what << " line " << i;
			EXPECT_EQ(c.y0 + i * h, st.ypos) << c.what << " line " << i;
		}
		EXPECT_EQ(2, e->_haveMsg);
		EXPECT_EQ(1, e->VAR(e->VAR_HAVE_MSG)) << "a line that animates its speaker";
	}
}

} // End of anonymous namespace

namespace {

// An object's verbs in version 8 are 32-bit pairs of verb and offset; a
// verb of -1 takes every verb the object has no code of its own for.
TEST(KlermStackMachineV8, ObjectVerbsAreFoundInTheirThirtyTwoBitTable) {
	KlermTest::Object lamp;
	lamp.number = 41;
	lamp.x = 16;
	lamp.y = 16;
	lamp.width = 16;
	lamp.height = 16;
	lamp.images = {KlermTest::detailedPicture(16, 16, 4, 3)};
	lamp.verbs = {{7, v8().setVar(kResult, 7).stopObjectCode().code()},
	              {300, v8().setVar(kResult, 300).stopObjectCode().code()},
	              {0xFF, v8().setVar(kResult, 99).stopObjectCode().code()}};
	KlermTest::Object box = lamp;
	box.number = 42;
	box.verbs = {{7, v8().setVar(kResult + 1, 1).stopObjectCode().code()}};
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 1));
	room.objects = {lamp, box};
	room.entryCode = room.exitCode = v8().stopObjectCode().code();
	StackGame g("comi", 8);
	KlermTest::Game game = g.game(v8().loadRoom(1).stopObjectCode());
	game.rooms = {room};
	game.numGlobalObjects = 100;
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	ASSERT_GE(g.e->getObjectIndex(41), 0);

	const struct {
		int object, verb, result;
	} cases[] = {
	    {41, 7, 7},
	    {41, 300, 300},   // a verb past a byte
	    {41, 3, 99},      // the default handler
	    {42, 3, 0},       // neither the verb nor a default: nothing runs
	};
	for (const auto &c : cases) {
		g.e->_klermVars[kResult] = 0;
		g.e->runObjectScript(c.object, c.verb, false, false, nullptr);
		EXPECT_EQ(c.result, g.var(kResult)) << c.object << " verb " << c.verb;
	}
	EXPECT_EQ(0u, g.e->findVerbHandlerOffset(42, 3));
	EXPECT_NE(0u, g.e->findVerbHandlerOffset(42, 7));
}

} // End of anonymous namespace
