// The opcode set of version 8: a "comi" game built here runs 32-bit words,
// its own opcode numbers, the variable classes of 32-bit numbers and the
// array opcodes with their own sub-opcodes.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/verbs.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/stack_game.h"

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
	s.pushWord(0);
	StackAssembler::Label skip = s.jumpIf();
	s.setVar(kResult + 4, 1);
	s.bind(skip);
	s.stopObjectCode();
	StackGame g("comi", 8);
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	EXPECT_EQ(300000, g.var(kResult)) << "a product past 16 bits";
	EXPECT_EQ(-1, g.var(kResult + 1));
	EXPECT_EQ(0, g.var(kResult + 2)) << "nothing divides by 0";
	EXPECT_EQ(42, g.var(kResult + 3)) << "local 25";
	EXPECT_EQ(0x02, g.e->_bitVars[1]) << "bit 9 is bit 1 of byte 1";
	EXPECT_EQ(1, g.var(kResult + 4));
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
	cases.push_back({"an opcode still to come", v8().pushWord(1).raw({0xAC}), "opcode o8_actorOps is not supported yet"});
	cases.push_back({"an unknown cursor command", v8().raw({0x9C, 0xE9}), "o8_cursorCommand: default case 0xe9"});
	cases.push_back({"an unknown resource routine", v8().pushWord(1).raw({0xAA, 0x4E}), "o8_resourceRoutines: default case 0x4e"});
	cases.push_back({"unlocking no costume", v8().pushWord(9999).raw({0xAA, 0x46}),
	                 "o8_resourceRoutines Illegal Glob type Costume \\(3\\) num 9999"});
	cases.push_back({"a room operation version 8 dropped", v8().raw({0xAB, 0x53}), "o8_roomOps: default case 0x53"});
	cases.push_back({"a verb operation version 8 dropped", v8().raw({0xAE, 0x9F}), "o8_verbops: default case 0x9f"});
	cases.push_back({"an unknown camera operation", v8().raw({0xAD, 0x34}), "o8_cameraOps: default case 0x34"});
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
	s.raw({0xB3, 41});                                        // quit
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

} // End of anonymous namespace
