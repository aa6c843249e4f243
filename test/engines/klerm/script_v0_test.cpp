// The opcode set of version 0 on an engine that is never started: its
// one-byte operands and 16-bit jumps, the object pointed at as an implied
// operand, signed comparisons, the bit flags and the actors' flag bits,
// the opcodes without a function that end the script, and the sentence
// kept in engine fields.

#include <gtest/gtest.h>

#include "engines/klerm/actor.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/v0_assembler.h"

#include <string>
#include <vector>

namespace {

using KlermTest::V0Assembler;

// Variables of version 0 and where the scripts here leave what they saw.
const int kVarEgo = 0, kVarOverride = 6;
const int kResult = 100, kSecond = 101;
const int kRunningScript = 7;

struct V0Engine {
	V0Engine()
	    : e(&system, KlermTarget::unstartedGame("maniac", Klerm::GID_MANIAC, 0, 0, Common::kPlatformC64)) {
		e.setupEngine();
		e._numVariables = 800;
		e._numBitVariables = 2048;
		e._numGlobalObjects = 256;
		e._numLocalObjects = 200;
		e._numVerbs = 100;
		e._numInventory = 80;
		e.allocateArrays();
	}

	// Runs code as script kRunningScript in the slot until it ends or runs
	// out of code.
	void run(const V0Assembler &a, int slot = 1, byte where = Klerm::WIO_GLOBAL) {
		code = a.code();
		Klerm::ScriptSlot &ss = e.vm_slot[slot];
		ss = Klerm::ScriptSlot();
		ss.number = kRunningScript;
		ss.status = Klerm::ssRunning;
		ss.where = where;
		e._currentScript = (byte)slot;
		e._lastCodePtr = nullptr;
		e._scriptOrgPointer = e._scriptPointer = code.data();
		e._scriptEnd = code.data() + code.size();
		while (e._currentScript != 0xFF && e._scriptPointer < e._scriptEnd) {
			e._opcode = e.fetchScriptByte();
			e.executeOpcode(e._opcode);
		}
	}

	int var(int n) const { return e._klermVars[n]; }

	TestSystem system;
	Klerm::KlermEngine_v0 e;
	std::vector<byte> code;
};

TEST(KlermV0Script, TheTableNamesItsHandlersAndEveryOtherOpcodeEndsTheScript) {
	V0Engine v;
	v.e.setupOpcodes();
	const struct {
		byte opcode;
		const char *name;
	} names[] = {
		{0x00, "o5_stopObjectCode"}, {0x05, "o_stopCurrentScript"}, {0x0F, "o2_clearState02"},
		{0x4F, "o2_clearState02"},   {0x18, "o_jumpRelative"},      {0x1D, "o_setBitVar"},
		{0x58, "o_beginOverride"},   {0xC0, "o_endCutscene"},       {0xE5, "o_loadRoomWithEgo"},
		{0xFB, "o_stopCurrentScript"}, {0xFF, "o2_ifState02"},      {0x94, "o5_print"},
	};
	for (const auto &n : names)
		EXPECT_STREQ(n.name, v.e.getOpcodeName(n.opcode)) << std::hex << (int)n.opcode;
	int stops = 0;
	for (int i = 0; i < 256; i++)
		stops += std::string(v.e.getOpcodeName((byte)i)) == "o_stopCurrentScript";
	EXPECT_EQ(46, stops);
}

TEST(KlermV0Script, OperandsAreBytesJumpsAre16BitAndComparisonsSigned) {
	struct Case {
		const char *what;
		byte opcode;
		int held;      // the variable compared
		byte operand;  // the value it is compared with
		bool continues;
	};
	const Case cases[] = {
		{"5 > -1 holds (signed)", 0x78, -1, 5, true},
		{"5 > 7 fails", 0x78, 7, 5, false},
		{"5 >= 5 holds", 0x04, 5, 5, true},
		{"5 < -1 fails (signed)", 0x44, -1, 5, false},
		{"5 <= 6 holds", 0x38, 6, 5, true},
		{"5 == 5 holds", 0x48, 5, 5, true},
		{"5 != 5 fails", 0x08, 5, 5, false},
	};
	for (const Case &c : cases) {
		V0Engine v;
		v.e.setupOpcodes();
		v.e._klermVars[kSecond] = c.held;
		V0Assembler a;
		// A move of one byte: the word operand is one byte in this version.
		a.op(0x1A, {kResult, 0x7F});
		const V0Assembler::Label failed = a.jumpUnless(c.opcode, {kSecond, c.operand});
		a.op(0x1A, {kResult, 1});
		const V0Assembler::Label end = a.jump();
		a.bind(failed);
		a.op(0x1A, {kResult, 2});
		a.bind(end);
		v.run(a);
		EXPECT_EQ(c.continues ? 1 : 2, v.var(kResult)) << c.what;
	}
}

TEST(KlermV0Script, SumsAndDifferencesPastThe32BitRangeWrap) {
	// A variable a script (or a broken one) left at an end of the range.
	V0Engine v;
	v.e.setupOpcodes();
	v.e._klermVars[kResult] = 0x7FFFFFFF;
	v.e._klermVars[kSecond] = (int)0x80000000;
	V0Assembler a;
	a.op(0x5A, {kResult, 1});  // add
	a.op(0x3A, {kSecond, 1});  // subtract
	v.run(a);
	EXPECT_EQ((int)0x80000000, v.var(kResult));
	EXPECT_EQ(0x7FFFFFFF, v.var(kSecond));
}

TEST(KlermV0Script, StateOpcodesTakeTheObjectFromTheScriptOrThePointedAtOne) {
	V0Engine v;
	v.e.setupOpcodes();
	v.e.putState(5, 0x0F);
	v.e.putState(9, 0x0F);
	v.e._activeObject = 9;
	V0Assembler a;
	a.op(0x0F, {5});        // clear 2 on object 5
	a.op(0x4F);             // clear 2 on the object pointed at: no operand
	a.op(0x1A, {kResult, 3});
	const V0Assembler::Label notSet = a.jumpUnless(0x5F, {});  // 4 set on the pointed-at object?
	a.op(0x1A, {kSecond, 1});
	a.bind(notSet);
	v.run(a);
	EXPECT_EQ(0x0D, v.e.getState(5));
	EXPECT_EQ(0x0D, v.e.getState(9));
	EXPECT_EQ(3, v.var(kResult));
	EXPECT_EQ(1, v.var(kSecond));
}

TEST(KlermV0Script, BitFlagsAreBytesAndActorsCarryFlagBits) {
	V0Engine v;
	v.e.setupOpcodes();
	V0Assembler a;
	a.op(0x1D, {3, 2, 1});   // byte 3 bit 2 set
	a.op(0x1D, {3, 9, 1});   // bit 9 lies outside the byte: nothing
	a.op(0x1D, {4, 0, 1});
	a.op(0x1D, {4, 0, 0});   // and cleared again
	a.op(0x31, {kResult, 3, 2});
	a.op(0x31, {kSecond, 3, 40});
	a.op(0x0B, {2, 0x44, 1});  // actor 2's flags 0x44
	a.op(0x0B, {2, 0x04, 0});  // 0x04 cleared
	a.op(0x1B, {102, 2, 0x40});
	a.op(0x1B, {103, 2, 0x04});
	v.run(a);
	EXPECT_EQ(0x04, v.e._bitVars[3]);
	EXPECT_EQ(0x00, v.e._bitVars[4]);
	EXPECT_EQ(1, v.var(kResult));
	EXPECT_EQ(0, v.var(kSecond));
	EXPECT_EQ(0x40, static_cast<Klerm::ActorC64 *>(v.e._actors[2])->_c64Flags);
	EXPECT_EQ(1, v.var(102));
	EXPECT_EQ(0, v.var(103));
}

TEST(KlermV0Script, AnOpcodeWithoutAFunctionEndsTheScriptInItsSlot) {
	struct Case {
		const char *what;
		int slot;
		byte where;
	};
	const Case cases[] = {
		{"a global script in slot 0 stopped by number", 0, Klerm::WIO_GLOBAL},
		{"an object's code in slot 3", 3, Klerm::WIO_ROOM},
	};
	for (const Case &c : cases) {
		V0Engine v;
		v.e.setupOpcodes();
		V0Assembler a;
		a.op(0x1A, {kResult, 1}).op(0x05).op(0x1A, {kResult, 2});
		v.run(a, c.slot, c.where);
		EXPECT_EQ(1, v.var(kResult)) << c.what;
		EXPECT_EQ(Klerm::ssDead, v.e.vm_slot[c.slot].status) << c.what;
		EXPECT_EQ(0xFF, v.e._currentScript) << c.what;
	}
}

// A script whose code was freed after its last opcode and cannot be had
// again ends there quietly in these versions: the slot is free, nothing
// more of it runs and nothing fails.
TEST(KlermV0Script, AScriptWhoseCodeWentAwayBetweenOpcodesEndsQuietly) {
	V0Engine v;
	v.e.setupOpcodes();
	V0Assembler a;
	a.op(0x1A, {kResult, 1}).op(0x1A, {kSecond, 2});
	v.code = a.code();
	Klerm::ScriptSlot &ss = v.e.vm_slot[2];
	ss = Klerm::ScriptSlot();
	ss.number = kRunningScript;
	ss.status = Klerm::ssRunning;
	ss.where = Klerm::WIO_GLOBAL;
	// Script 7 exists but its code is not loaded, and cannot be.
	v.e._numScripts = 10;
	v.e._res->allocResTypeData(Klerm::rtScript, 0, 10, "script", Klerm::kDynamicResTypeMode);
	// The resource cell the code came from now holds another address.
	byte elsewhere[16] = {};
	byte *cell = elsewhere;
	v.e._lastCodePtr = &cell;
	v.e._currentScript = 2;
	v.e._scriptOrgPointer = v.e._scriptPointer = v.code.data();
	v.e._scriptEnd = v.code.data() + v.code.size();
	v.e.executeScript();
	EXPECT_EQ(0xFF, v.e._currentScript);
	EXPECT_EQ(Klerm::ssDead, ss.status);
	EXPECT_EQ(0, v.var(kResult));
	EXPECT_EQ(0, v.var(kSecond));
	v.e._lastCodePtr = nullptr;
}

TEST(KlermV0Script, TheSentenceFieldsOwnersLightsAndTheirStartValues) {
	V0Engine v;
	v.e.setupOpcodes();
	v.e._activeInventory = 12;
	v.e.putOwner(12, 3);
	V0Assembler a;
	a.op(0x29, {0, 5});        // object 0: the inventory object chosen
	a.op(0x1A, {kResult, 0});
	const V0Assembler::Label other = a.jumpUnless(0x64, {12});  // is 12 the one chosen?
	a.op(0x1A, {kResult, 1});
	a.bind(other);
	a.op(0x70, {2});
	v.run(a);
	EXPECT_EQ(5, v.e.getOwner(12));
	EXPECT_EQ(1, v.var(kResult));
	EXPECT_EQ(11, v.e._currentLights);

	v.e._activeVerb = 4;
	v.e._activeObject = 7;
	v.e.resetSentence();
	EXPECT_EQ(13, v.e._activeVerb);
	EXPECT_EQ(0, v.e._activeObject);
	EXPECT_EQ(0, v.e._activeInventory);

	// The start of a game: the third kid, walking, the lights on.
	v.e._activeVerb = 4;
	v.e._activeObject = 7;
	v.e._activeInventory = 12;
	v.e._currentLights = 0;
	v.e.resetVariables();
	EXPECT_EQ(3, v.var(kVarEgo));
	EXPECT_EQ(13, v.e._activeVerb);
	EXPECT_EQ(0, v.e._activeObject);
	EXPECT_EQ(0, v.e._activeInventory);
	EXPECT_EQ(11, v.e._currentLights);
}

TEST(KlermV0Script, AnOverrideSkipsAByteAndA16BitJump) {
	V0Engine v;
	v.e.setupOpcodes();
	v.e._klermVars[kVarOverride] = 1;
	V0Assembler a;
	a.op(0x1A, {kResult, 1});
	a.op(0x58, {0x18, 0x34, 0x12});  // the jump the skip takes
	a.op(0x1A, {kSecond, 2});
	v.run(a);
	// Just past the opcode: the skip starts at the byte and the jump.
	EXPECT_EQ(4u, v.e.vm_cutScene.scriptOffs[0]);
	EXPECT_EQ(1, v.e.vm_cutScene.script[0]);
	EXPECT_EQ(0, v.var(kVarOverride));
	EXPECT_EQ(2, v.var(kSecond));
}

TEST(KlermV0Script, FaultsOfTheByteCodeAreFatal) {
	struct Case {
		const char *what;
		std::vector<byte> code;
		const char *message;
		int cutsceneLevels;
	};
	const std::vector<Case> cases = {
		{"the unknown opcode", {0x24, 9}, "STUB: o_unknown2\\(9\\)", 0},
		{"a jump out of the code", {0x18, 0x00, 0x10}, "jumps outside its code", 0},
		{"picking up nothing", {0x90, 0}, "pickupObject received invalid index 0", 0},
		{"an override with a full stack", {0x58, 0, 0, 0}, "0 <= idx && idx < 5", 5},
	};
	for (const Case &c : cases) {
		V0Engine v;
		v.e.setupOpcodes();
		v.e.vm_cutScene.stackPointer = c.cutsceneLevels;
		V0Assembler a;
		a.op(c.code[0], std::vector<byte>(c.code.begin() + 1, c.code.end()));
		EXPECT_EXIT(v.run(a), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

TEST(KlermV0Script, TheClosestOfTheFirstSevenActorsIsTheFirstMetAtTheSmallestDistance) {
	V0Engine v;
	v.e.setupOpcodes();
	v.e._currentRoom = 1;
	const struct {
		int actor, x, y;
	} placed[] = {{20, 10, 10}, {3, 14, 10}, {5, 6, 12}, {9, 11, 10}};
	for (const auto &p : placed) {
		v.e._actors[p.actor]->_roomNum = 1;
		v.e._actors[p.actor]->_position = Common::Point(p.x, p.y);
	}
	V0Assembler a;
	// Actors 7 down to 1: 3 and 5 both 4 away, 5 met first; 9, nearer,
	// is past the seven.
	a.op(0x26, {kResult, 20});
	a.op(0x26, {102, 2});        // actor 2 is nowhere: nobody
	v.run(a);
	EXPECT_EQ(5, v.var(kResult));
	EXPECT_EQ(255, v.var(102));
}

} // End of anonymous namespace
