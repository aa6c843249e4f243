// The stack machine of versions 6 and 7: a "tentacle" game built here runs
// its arithmetic, jumps, arrays and lists, and shows its first room.

#include <gtest/gtest.h>

#include "engines/klerm/gfx.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_assembler.h"
#include "test/engines/klerm/stack_game.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>

namespace {

using KlermTest::StackAssembler;

// Each test assembles byte code, makes it the boot script of a small game, starts the engine
// in-process and then reads script variables and engine fields. Scripts leave their answers in
// variables from kResult up and keep arrays in variables from kArray up. Tests that look between
// turns start the game and call runBootscript and runAllScripts themselves; tests that need only
// the final state use boot. Fatal errors are run as exit tests, and the room test plays through
// the game driver until a frame counter is reached.
const int kMainTop = 16;
const int kMainHeight = 128;
const int kVarTimerNext = 19;
// Looping scripts add 1 here on each turn; the room test waits for it to reach 3 before it reads
// the screen.
const int kFrameCounter = 100;
// Scripts use offsets up to kResult + 30, so results stay below kArray and never overwrite a
// variable that holds an array.
const int kResult = 200;
// Variables that hold arrays.
const int kArray = 300;
// This is kArray + 1, and kDeclaredArray is kArray + 2. A test that uses these names as well must
// start its own offsets at kArray + 3, or two arrays share a variable.
const int kSecondArray = 301;
const int kDeclaredArray = 302;

// The fixture of these tests: a started "tentacle" game.
struct TentacleGame : StackGame {
	// A failed ASSERT returns from this function only, not from the test that called it. That is
	// why tests check e again before they use it.
	void start(const KlermTest::Game &game) {
		StackGame::start(game);
		ASSERT_TRUE(e) << t.lastError();
	}
};

// The code becomes script 1, the number under which tests look up its slot. Scripts added to the
// game therefore take other numbers, such as 2, 10 and 11.
KlermTest::Game tentacleGame(const StackAssembler &boot) {
	return stackGame(boot, 6);
}

TEST(KlermStackMachine, AVersion6GameStartsWithItsOwnVariables) {
	TentacleGame g;
	g.start(tentacleGame(StackAssembler().stopObjectCode()));
	ASSERT_TRUE(g.e);
	EXPECT_EQ(6, g.e->_game.version);
	EXPECT_EQ(41, g.e->VAR_ROOM_WIDTH);
	EXPECT_EQ(54, g.e->VAR_ROOM_HEIGHT);
	EXPECT_EQ(118, g.e->VAR_RANDOM_NR);
	EXPECT_EQ(60, g.e->VAR_VOICE_MODE);
	EXPECT_EQ(0xFF, g.e->VAR_SUBTITLES_OFF);
	// The boot script has not run at this point, so these values come from starting the engine:
	// the two variables checked above as room width and height already hold 320 and 200.
	EXPECT_EQ(320, g.var(41));
	EXPECT_EQ(200, g.var(54));
	EXPECT_EQ(10000, g.var(76));
}

// The start opcodes: flag 2 lets a script run twice at once, flag 1 keeps
// it running through a freeze; a jump to a script ends the one that jumps.
TEST(KlermStackMachine, ScriptsStartWithTheirFlagsAndJumpAway) {
	const int kLooping = 10, kOther = 11;
	// A script that counts its starts, then waits for ever.
	StackAssembler looping;
	looping.incVar(kResult);
	// The position is taken after the increment, so the jump returns to the break and not to the
	// count. The script then stays alive in its slot, where the test can count it.
	const size_t wait = looping.here();
	looping.breakHere().jumpTo(wait);
	StackAssembler other;
	other.setVar(kResult + 2, 1).stopObjectCode();

	// instances is the number of live slots that hold kLooping, and frozen is how many of those
	// have a freeze count other than 0.
	struct Case {
		const char *what;
		std::function<void(StackAssembler &)> boot;
		int instances, frozen;
	};
	// Opcode 0x6A freezes with 1 on the stack and thaws with 0. Without flag 2 a second start
	// leaves one live slot; with it there are two. Opcode 0xBF takes only the script number and
	// the list, with no flags pushed before them.
	const Case cases[] = {
		{"twice, not recursive", [&](StackAssembler &s) { s.startScript(kLooping).startScript(kLooping); }, 1, 0},
		{"twice, recursive", [&](StackAssembler &s) { s.startScript(kLooping, {}, 2).startScript(kLooping, {}, 2); }, 2, 0},
		{"the quick start that recurses",
		 [&](StackAssembler &s) { s.startScript(kLooping, {}, 2).push(kLooping).list({}).raw({0xBF}); }, 2, 0},
		{"frozen", [&](StackAssembler &s) { s.startScript(kLooping).push(1).raw({0x6A}); }, 1, 1},
		{"freeze-resistant", [&](StackAssembler &s) { s.startScript(kLooping, {}, 1).push(1).raw({0x6A}); }, 1, 0},
		{"frozen, then thawed", [&](StackAssembler &s) { s.startScript(kLooping).push(1).raw({0x6A}).push(0).raw({0x6A}); },
		 1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		StackAssembler boot;
		c.boot(boot);
		boot.stopObjectCode();
		KlermTest::Game game = tentacleGame(boot);
		game.scripts.push_back({kLooping, 1, looping.code()});
		TentacleGame g;
		g.start(game);
		g.e->runBootscript();
		int instances = 0, frozen = 0;
		for (int i = 0; i < Klerm::kNumScriptSlots; i++) {
			const Klerm::ScriptSlot &slot = g.e->vm_slot[i];
			// The status is tested along with the number so that only live slots count.
			if (slot.status != Klerm::ssDead && slot.number == kLooping) {
				instances++;
				frozen += slot.freezeCount != 0;
			}
		}
		EXPECT_EQ(c.instances, instances);
		EXPECT_EQ(c.frozen, frozen);
	}

	StackAssembler jumping;
	// The stack holds the flags, the script number and an empty list for opcode 0xD5. The write to
	// kResult + 1 after it is a marker that must never be reached.
	jumping.push(0).push(kOther).list({}).raw({0xD5}).setVar(kResult + 1, 1).stopObjectCode();
	KlermTest::Game game = tentacleGame(jumping);
	game.scripts.push_back({kOther, 1, other.code()});
	TentacleGame g;
	g.start(game);
	g.e->runBootscript();
	// One more turn runs before the checks, so a jumping script that had merely yielded would have
	// written its marker by now.
	g.e->runAllScripts();
	EXPECT_EQ(1, g.var(kResult + 2)) << "the script jumped to ran";
	EXPECT_EQ(0, g.var(kResult + 1)) << "the script that jumped ended";
	EXPECT_FALSE(g.e->isScriptRunning(1));
}

TEST(KlermStackMachine, ExpressionsPopTheirOperandsInPushOrder) {
	struct Case {
		int a, b;
		KlermTest::StackOp op;
		int want;
	};
	// Operand a is pushed first, so 10 and 3 must give 7 for the subtraction; popped the wrong way
	// round they would give -7. Division rounds toward zero: -7 by 2 is -3. The logical operators
	// give 0 or 1, so 0 or 9 is 1, while the bitwise ones combine bits: 12 and 10 is 8.
	const Case cases[] = {
		{6, 7, KlermTest::kMul, 42},    {-7, 2, KlermTest::kDiv, -3},   {10, 3, KlermTest::kSub, 7},
		{300, -400, KlermTest::kAdd, -100}, {3, 5, KlermTest::kLt, 1}, {5, 3, KlermTest::kLt, 0},
		{5, 5, KlermTest::kLe, 1},      {4, 5, KlermTest::kGe, 0},     {-1, 1, KlermTest::kGt, 0},
		{2, 2, KlermTest::kEq, 1},      {2, 3, KlermTest::kNeq, 1},    {0, 9, KlermTest::kLand, 0},
		{0, 9, KlermTest::kLor, 1},     {12, 10, KlermTest::kBand, 8}, {12, 3, KlermTest::kBor, 15},
	};
	// All expressions go into one script, each with its own result variable. The checks below walk
	// the results in the same order, so a new case in the table needs no other change, but a new
	// one-operand line also needs its value in the list of wants.
	StackAssembler s;
	int n = 0;
	for (const Case &c : cases)
		s.push(c.a).push(c.b).op(c.op).writeVar(kResult + n++);
	// The one-operand operators.
	s.push(2).op(KlermTest::kNot).writeVar(kResult + n++);
	// Any number other than 0 counts as true, so the negation of -1 is 0, just as that of 2 is.
	s.push(-1).op(KlermTest::kNot).writeVar(kResult + n++);
	s.push(0).op(KlermTest::kNot).writeVar(kResult + n++);
	s.push(-5).op(KlermTest::kAbs).writeVar(kResult + n++);
	s.push(9).op(KlermTest::kDup).op(KlermTest::kAdd).writeVar(kResult + n++);
	// n is not advanced here because this is the last result: with 15 table cases and 5
	// one-operand lines it is kResult + 20.
	s.setVar(kResult + n, 41).incVar(kResult + n);
	s.stopObjectCode();

	TentacleGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	n = 0;
	for (const Case &c : cases) {
		EXPECT_EQ(c.want, g.var(kResult + n)) << c.a << " op " << c.op << " " << c.b;
		n++;
	}
	for (int want : {0, 0, 1, 5, 18, 42})
		EXPECT_EQ(want, g.var(kResult + n++));
	// Each operator must take exactly its operands and each write its value; an item left over by
	// any line above would show here.
	EXPECT_EQ(0, g.e->_klermStackPos);
}

TEST(KlermStackMachine, JumpsAndLoopsFollowTheirConditions) {
	StackAssembler s;
	// A false condition goes on after the jump's word.
	s.push(0);
	// With 0 on the stack this jump is not taken, so the write to kResult happens.
	StackAssembler::Label skipped = s.jumpIf();
	s.setVar(kResult, 1);
	s.bind(skipped);
	// A true one jumps over the next write.
	s.push(1);
	StackAssembler::Label taken = s.jumpIf();
	s.setVar(kResult + 1, 1);
	s.bind(taken);
	// Counting to 10 in a loop.
	s.setVar(kResult + 2, 0);
	const size_t top = s.here();
	// The count goes up before the test. For 1 to 9 the comparison gives 1 and the loop goes back
	// to top; at 10 it gives 0, the jump to done is taken, and the variable keeps 10.
	s.incVar(kResult + 2).pushVar(kResult + 2).push(10).op(KlermTest::kLt);
	StackAssembler::Label done = s.jumpUnless();
	s.jumpTo(top);
	s.bind(done);
	s.stopObjectCode();

	TentacleGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(1, g.var(kResult));
	EXPECT_EQ(0, g.var(kResult + 1));
	EXPECT_EQ(10, g.var(kResult + 2));
}

TEST(KlermStackMachine, DelaysEndTheTurnForTheirTicksOrFrames) {
	// Script 2 counts the turns script 1 takes through its waits.
	StackAssembler boot;
	boot.startScript(2);
	// Each wait is followed by a write to a variable of its own, so the checks can tell from the
	// variables how far script 1 has come after each turn.
	boot.call(KlermTest::kOpDelayFrames, {0}).setVar(kResult, 1);
	boot.call(KlermTest::kOpDelayFrames, {1}).setVar(kResult + 1, 1);
	boot.call(KlermTest::kOpDelayFrames, {3}).setVar(kResult + 2, 1);
	// 70001 does not fit the 16-bit word of a push, so it is computed on the stack as 1000 * 70 +
	// 1.
	boot.pushWord(1000).push(70).op(KlermTest::kMul).push(1).op(KlermTest::kAdd);
	boot.call(KlermTest::kOpDelay).setVar(kResult + 3, 1).stopObjectCode();
	StackAssembler counter;
	const size_t top = counter.here();
	counter.incVar(kFrameCounter).breakHere().jumpTo(top);

	KlermTest::Game game = tentacleGame(boot);
	game.scripts.push_back({2, 1, counter.code()});
	TentacleGame g;
	g.start(game);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	EXPECT_EQ(1, g.var(kResult)) << "a count of 0 goes on at once";
	EXPECT_EQ(0, g.var(kResult + 1));
	g.e->runAllScripts();
	EXPECT_EQ(1, g.var(kResult + 1)) << "a count of 1 yields one turn";
	// The count of 3 began in the turn checked just above. Two further turns must leave it
	// waiting, and the third lets the script go on into the long delay.
	for (int i = 0; i < 2; i++)
		g.e->runAllScripts();
	EXPECT_EQ(0, g.var(kResult + 2));
	g.e->runAllScripts();
	EXPECT_EQ(1, g.var(kResult + 2)) << "a count of 3 yields three turns";
	// The delay keeps the low 16 bits of its count.
	int slot = -1;
	// Finds the live slot of script 1; slot stays -1 if the script has ended, which the next
	// assertion reports.
	for (int i = 0; i < Klerm::kNumScriptSlots; i++)
		if (g.e->vm_slot[i].number == 1 && g.e->vm_slot[i].status != Klerm::ssDead)
			slot = i;
	ASSERT_GE(slot, 0);
	EXPECT_EQ(Klerm::ssPaused, g.e->vm_slot[slot].status);
	// 70001 - 65536 leaves 4465. The count must still be whole, as the turns above were run with
	// runAllScripts and not with decreaseScriptDelay.
	EXPECT_EQ(70001 & 0xFFFF, g.e->vm_slot[slot].delay);
}

TEST(KlermStackMachine, DelaysInSecondsBeyondTheCountWaitTheLongest) {
	struct Case {
		int factor;  // seconds: 30000 times this
		int32 delay; // ticks
	};
	// Seconds become ticks at 60 each: 30000 seconds are 1800000 ticks. 30000 * 30000 seconds
	// would be 54000000000 ticks, more than 32 bits hold, so the delay stops at the largest
	// number, or at the lowest for the negative product.
	const Case cases[] = {
		{1, 30000 * 60},
		{30000, INT32_MAX},
		{-30000, INT32_MIN},
	};
	for (const Case &c : cases) {
		StackAssembler boot;
		boot.pushWord(30000).pushWord(c.factor).op(KlermTest::kMul);
		boot.call(KlermTest::kOpDelaySeconds).stopObjectCode();
		TentacleGame g;
		g.start(tentacleGame(boot));
		ASSERT_TRUE(g.e);
		g.e->runBootscript();
		int slot = -1;
		for (int i = 0; i < Klerm::kNumScriptSlots; i++)
			if (g.e->vm_slot[i].number == 1 && g.e->vm_slot[i].status != Klerm::ssDead)
				slot = i;
		ASSERT_GE(slot, 0) << c.factor;
		EXPECT_EQ(c.delay, g.e->vm_slot[slot].delay) << c.factor;
		// A frame later: the lowest delay has passed, without the count
		// running below the lowest number.
		g.e->decreaseScriptDelay(1);
		// Only the negative case comes here: its script runs again with a delay of 0. The others
		// lose exactly one tick, so 1800000 becomes 1799999.
		if (c.delay < 1) {
			EXPECT_EQ(Klerm::ssRunning, g.e->vm_slot[slot].status) << c.factor;
			EXPECT_EQ(0, g.e->vm_slot[slot].delay) << c.factor;
		} else {
			EXPECT_EQ(c.delay - 1, g.e->vm_slot[slot].delay) << c.factor;
		}
	}
}

TEST(KlermStackMachine, ArraysAreMadeWrittenAndRead) {
	StackAssembler s;
	// Ten integers, 0 to 9; 70000 keeps its low 16 bits.
	s.dimArray(KlermTest::kDimInt, kArray, 9);
	// The dimension given is the highest index and not the count, so 9 makes ten elements and
	// index 9 is the last.
	s.arrayWrite(kArray, 9, 1234).arrayRead(kArray, 9).writeVar(kResult);
	s.arrayWrite(kArray, 3, 70000).arrayRead(kArray, 3).writeVar(kResult + 1);
	s.arrayWrite(kArray, 4, -2).arrayRead(kArray, 4).writeVar(kResult + 2);
	// Three rows of four: (0, 5) lies inside, as (1, 1) does.
	s.dim2dimArray(KlermTest::kDimInt, kSecondArray, 2, 3);
	// Only the flat position is bound: row 0, column 5 is 0 * 4 + 5 = 5, the same element as row
	// 1, column 1, which is 1 * 4 + 1.
	s.arrayWriteIndexed(kSecondArray, 0, 5, 55).arrayReadIndexed(kSecondArray, 1, 1).writeVar(kResult + 3);
	s.arrayWriteIndexed(kSecondArray, 2, 3, 77).arrayReadIndexed(kSecondArray, 2, 3).writeVar(kResult + 4);
	// A row assigned from a list, the last item last.
	s.assignRow(kSecondArray, 1, 0, {10, 11, 12, 13});
	s.arrayReadIndexed(kSecondArray, 1, 3).writeVar(kResult + 5);
	// A list written into a new array from base 2 on.
	s.assignIntList(kArray + 3, 2, {7, 8, 9});
	s.arrayRead(kArray + 3, 2).writeVar(kResult + 6).arrayRead(kArray + 3, 4).writeVar(kResult + 7);
	// Writing through a variable that holds no array does nothing.
	s.arrayWrite(kArray + 4, 0, 5);
	// A string, its escapes kept; then freed.
	s.assignString(kArray + 5, 0, std::string("Hi\xFF\x01!"));
	// The string takes five bytes, escapes included, at indexes 0 to 4, so index 1 is 'i' and
	// index 5 is the closing 0.
	s.arrayRead(kArray + 5, 1).writeVar(kResult + 8).arrayRead(kArray + 5, 5).writeVar(kResult + 9);
	s.dimArray(KlermTest::kDimString, kArray + 6, 4).dimArray(KlermTest::kDimFree, kArray + 6);
	s.stopObjectCode();

	KlermTest::Game game = tentacleGame(s);
	game.arrays.push_back({kDeclaredArray, 0, 15, 5});
	TentacleGame g;
	g.start(game);
	ASSERT_TRUE(g.e);
	// The index's arrays exist before any script runs.
	EXPECT_NE(0, g.var(kDeclaredArray));
	// The last column of the declared array can be read and holds 0 before any script has written
	// to it.
	EXPECT_EQ(0, g.e->readArray(kDeclaredArray, 0, 15));
	g.e->runBootscript();
	EXPECT_EQ(1234, g.var(kResult));
	EXPECT_EQ(4464, g.var(kResult + 1));
	EXPECT_EQ(-2, g.var(kResult + 2));
	EXPECT_EQ(55, g.var(kResult + 3));
	EXPECT_EQ(77, g.var(kResult + 4));
	EXPECT_EQ(13, g.var(kResult + 5));
	EXPECT_EQ(7, g.var(kResult + 6));
	EXPECT_EQ(9, g.var(kResult + 7));
	// The write through an empty variable must not make an array either: the variable stays 0.
	EXPECT_EQ(0, g.var(kArray + 4));
	EXPECT_EQ('i', g.var(kResult + 8));
	EXPECT_EQ(0, g.var(kResult + 9));
	EXPECT_EQ(0, g.var(kArray + 6));
	const byte *text = g.e->getStringAddressVar(kArray + 5);
	ASSERT_TRUE(text);
	// The text is built up to its first 0 byte, so equality shows both that the escape bytes were
	// copied and that the string ends right after them.
	EXPECT_EQ(std::string("Hi\xFF\x01!"), std::string((const char *)text));
}

TEST(KlermStackMachine, ListsPickTheirItemsAndRandomPicksDoNotRepeat) {
	StackAssembler s;
	s.push(5).list({1, 5, 9}).call(KlermTest::kOpIsAnyOf).writeVar(kResult);
	s.push(4).list({1, 5, 9}).call(KlermTest::kOpIsAnyOf).writeVar(kResult + 1);
	// Items are counted from 0, so index 2 picks 30. The variant with a default takes it from the
	// top of the stack, above the list, and uses it for both 3 and -1.
	s.push(2).list({10, 20, 30}).call(KlermTest::kOpPickOneOf).writeVar(kResult + 2);
	s.push(3).list({10, 20, 30}).push(99).call(KlermTest::kOpPickOneOfDefault).writeVar(kResult + 3);
	s.push(-1).list({10, 20, 30}).push(99).call(KlermTest::kOpPickOneOfDefault).writeVar(kResult + 4);
	// Seven picks make two full rounds of three and the first pick of a third, which gives two
	// borders between rounds to compare.
	for (int i = 0; i < 7; i++)
		s.pickVarRandom(kArray, {4, 5, 6}).writeVar(kResult + 10 + i);
	// A list of one gives its item every time.
	for (int i = 0; i < 3; i++)
		s.pickVarRandom(kSecondArray, {8}).writeVar(kResult + 20 + i);
	// A variable left with the number of an array that is gone starts a
	// round of its own.
	s.setVar(kArray + 7, 15).pickVarRandom(kArray + 7, {4, 5, 6}).writeVar(kResult + 30);
	// A range from 3 to 3 leaves only one answer. As the last random number of the script it is
	// also the one left in variable 118.
	s.push(3).push(3).call(KlermTest::kOpGetRandomNumberRange).writeVar(kResult + 5);
	s.stopObjectCode();

	TentacleGame g;
	g.boot(s);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(1, g.var(kResult));
	EXPECT_EQ(0, g.var(kResult + 1));
	EXPECT_EQ(30, g.var(kResult + 2));
	EXPECT_EQ(99, g.var(kResult + 3));
	EXPECT_EQ(99, g.var(kResult + 4));
	EXPECT_EQ(3, g.var(kResult + 5));
	EXPECT_EQ(3, g.var(118)) << "the random number is kept in its variable";
	// The order within a round is random, so the picks are compared as a multiset: each item
	// exactly once.
	std::multiset<int> first = {g.var(kResult + 10), g.var(kResult + 11), g.var(kResult + 12)};
	EXPECT_EQ((std::multiset<int>{4, 5, 6}), first);
	std::multiset<int> second = {g.var(kResult + 13), g.var(kResult + 14), g.var(kResult + 15)};
	EXPECT_EQ((std::multiset<int>{4, 5, 6}), second);
	EXPECT_NE(g.var(kResult + 12), g.var(kResult + 13)) << "the last value of a round does not start the next";
	EXPECT_NE(g.var(kResult + 15), g.var(kResult + 16));
	for (int i = 0; i < 3; i++)
		EXPECT_EQ(8, g.var(kResult + 20 + i));
	EXPECT_EQ(1u, first.count(g.var(kResult + 30)));
	// The stale number must have been replaced by that of an array that can be looked up.
	EXPECT_NE(15, g.var(kArray + 7));
	EXPECT_TRUE(g.e->lookUpArray(kArray + 7));
}

TEST(KlermStackMachine, ArrayHeadersOfOldSavesAreSwappedOnlyWhenTheyMakeSense) {
	TentacleGame g;
	g.start(tentacleGame(StackAssembler().stopObjectCode()));
	ASSERT_TRUE(g.e);
	// dim2 and dim1 are highest indexes, as defineArray takes them. header, when not empty, is
	// written over the array's own header; rows and columns are what must stand there after the
	// lookup.
	struct Case {
		const char *what;
		int dim2, dim1;
		std::vector<byte> header;
		int rows, columns;
	};
	const Case cases[] = {
		// Row length 10, integers, one row, each field byte-swapped.
		{"a swapped header", 0, 9, {0x00, 0x0A, 0x00, 0x05, 0x00, 0x01}, 1, 10},
		// 5000 columns: the top bits are set, but swapped it is no header.
		{"a wide array", 0, 4999, {}, 1, 5000},
		{"a tall array", 4499, 0, {}, 4500, 1},
	};
	for (const Case &c : cases) {
		g.e->defineArray(kArray, Klerm::KlermEngine_v6::kIntArray, c.dim2, c.dim1);
		byte *ah = g.e->_res->dataAddress(Klerm::rtString, g.var(kArray));
		ASSERT_TRUE(ah);
		if (!c.header.empty())
			memcpy(ah, c.header.data(), c.header.size());
		// The lookup repairs the header in place, so it has to come before the fields are read. In
		// the swapped case the bytes 00 0A read as 2560 before it and as 10 after it.
		ASSERT_TRUE(g.e->lookUpArray(kArray)) << c.what;
		// Fields are put together from single bytes, low byte first, so the check does not depend
		// on the byte order of the host.
		EXPECT_EQ(c.columns, ah[0] | (ah[1] << 8)) << c.what;
		EXPECT_EQ(5, ah[2] | (ah[3] << 8)) << c.what;
		EXPECT_EQ(c.rows, ah[4] | (ah[5] << 8)) << c.what;
		// Using the last element shows that the bounds and the position are both worked out from
		// the header as it now stands.
		g.e->writeArray(kArray, c.rows - 1, c.columns - 1, 321);
		EXPECT_EQ(321, g.e->readArray(kArray, c.rows - 1, c.columns - 1)) << c.what;
	}
}

TEST(KlermStackMachine, FaultsOfTheStackByteCodeAreFatal) {
	// message is a regular expression matched against the error output, which is why parentheses
	// and brackets in it are escaped.
	struct Case {
		const char *what;
		StackAssembler boot;
		const char *message;
	};
	std::vector<Case> cases;
	cases.push_back({"division by zero", StackAssembler().push(4).push(0).op(KlermTest::kDiv), "division by zero"});
	cases.push_back({"an invalid opcode", StackAssembler().raw({0x04}), "Invalid opcode '4' at"});
	// The jump's word is stored low byte first: 00 F0 is 0xF000, or -4096 as a signed number, far
	// before the first byte of the script.
	cases.push_back({"a jump before the code", StackAssembler().raw({0x73, 0x00, 0xF0}), "Script 1 jumps outside its code"});
	// Only the count of 26 is pushed, without any items. The count must therefore be checked
	// before items are taken, or the stack would run empty and give another message.
	cases.push_back({"a long stack list", StackAssembler().push(0).push(0).push(26).call(KlermTest::kOpStartScript),
	                 "Too many items 26 in stack list, max 25"});
	cases.push_back({"a negative stack list", StackAssembler().push(0).push(0).pushWord(-1).call(KlermTest::kOpStartScript),
	                 "Too many items -1 in stack list, max 25"});
	cases.push_back({"an empty stack", StackAssembler().op(KlermTest::kAdd), "No items on stack to pop\\(\\) for o6_add"});
	cases.push_back({"reading past an array", StackAssembler().dimArray(KlermTest::kDimInt, kArray, 9).arrayRead(kArray, 10),
	                 "readArray: array 300 out of bounds: \\[10,0\\] exceeds \\[10,1\\]"});
	// Row 1, column 0 is flat position 10, one past the ten elements. The message names the column
	// before the row.
	cases.push_back({"writing past an array",
	                 StackAssembler().dimArray(KlermTest::kDimInt, kArray, 9).arrayWriteIndexed(kArray, 1, 0, 1),
	                 "writeArray: array 300 out of bounds: \\[0,1\\] exceeds \\[10,1\\]"});
	cases.push_back({"reading no array", StackAssembler().arrayRead(kArray, 0), "readArray: invalid array 300 \\(0\\)"});
	cases.push_back({"an array larger than the heap", StackAssembler().dim2dimArray(KlermTest::kDimInt, kArray, 30000, 30000),
	                 "defineArray: array 300 of 30001 x 30001 elements cannot be made"});
	// Both dimensions the largest int: their product overflowed 64 bits.
	StackAssembler intMax;
	// Builds 2147483647 from 16-bit words: 32767 * 256 * 256 is 2147418112, and adding 32767 twice
	// and then 1 gives the rest. Each dimension then counts one more element than that, as the
	// message shows.
	intMax.pushWord(32767).pushWord(256).op(KlermTest::kMul).pushWord(256).op(KlermTest::kMul);
	intMax.pushWord(32767).op(KlermTest::kAdd).pushWord(32767).op(KlermTest::kAdd).push(1).op(KlermTest::kAdd);
	StackAssembler widest;
	// 0xC0: an array of two dimensions from the stack.
	widest.raw(intMax.code()).raw(intMax.code()).byte_(0xC0).byte_(KlermTest::kDimInt).word(kArray);
	cases.push_back({"an array of the largest dimensions", widest,
	                 "defineArray: array 300 of 2147483648 x 2147483648 elements cannot be made"});
	// A highest index of -2 means -1 elements, the number the message reports.
	cases.push_back({"a negative dimension", StackAssembler().dimArray(KlermTest::kDimInt, kArray, -2),
	                 "defineArray: array 300 of 1 x -1 elements"});
	cases.push_back({"a bit variable as array", StackAssembler().dimArray(KlermTest::kDimInt, 0x8001, 3),
	                 "Can't define bit variable as array pointer"});
	// The bytes after the opcode are the sub-opcode 198 and the variable, low byte first: 44 + 1 *
	// 256 is 300.
	cases.push_back({"an unknown dimension code", StackAssembler().raw({0xBC, 198, 44, 1}), "o6_dimArray: default case 198"});
	cases.push_back({"a row without an array", StackAssembler().assignRow(kArray, 0, 0, {1}),
	                 "Must DIM a two dimensional array before assigning"});
	cases.push_back({"a negative room", StackAssembler().pushWord(-1).raw({0x7B}), "-1 undefined"});
	// setClass 0 (clear every class) on an object past the table.
	cases.push_back({"clearing the classes of no object", StackAssembler().pushWord(5000).push(0).push(1).raw({0x6E}),
	                 "object 5000 is out of bounds"});
	cases.push_back({"a pick out of range", StackAssembler().push(3).list({1, 2, 3}).call(KlermTest::kOpPickOneOf),
	                 "o6_pickOneOf: 3 out of range \\(0, 2\\)"});
	// Ends an int's range apart: the span and its swaps overflowed an int.
	cases.push_back({"a shuffle of ends far apart",
	                 StackAssembler()
	                     .dimArray(KlermTest::kDimInt, kArray, 9)
	                     .pushWord(-30000)
	                     .pushWord(30000)
	                     .op(KlermTest::kMul)
	                     .pushWord(30000)
	                     .pushWord(30000)
	                     .op(KlermTest::kMul)
	                     .byte_(KlermTest::kOpShuffle)
	                     .word(kArray),
	                 "out of bounds"});
	StackAssembler arrays;
	for (int i = 0; i < 20; i++)
		arrays.dimArray(KlermTest::kDimInt, kArray + i, 1);
	cases.push_back({"more arrays than the game has", arrays, "Out of array pointers, 20 max"});
	// Each fault gets a game of its own. The closing stop lets a script that fails to raise its
	// error end normally, and the exit test then reports it.
	for (Case &c : cases) {
		TentacleGame g;
		g.start(tentacleGame(c.boot.stopObjectCode()));
		ASSERT_TRUE(g.e);
		// The boot script runs in a child process, so the fatal error ends that process with code
		// 1 and the remaining cases still run.
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

TEST(KlermStackMachine, RoomOneOfTheTentacleGameShowsPixelForPixel) {
	KlermTest::Picture pic = KlermTest::detailedPicture(320, kMainHeight, 4, 11);
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.entryCode = room.exitCode = {0x65};
	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1);
	// The loop yields before it counts, so a counter of 3 means the script has yielded three times
	// since it loaded the room.
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrameCounter).jumpTo(top);
	KlermTest::Game game;
	game.version = 6;
	game.rooms.push_back(room);
	game.scripts.push_back({1, 1, boot.code()});

	TentacleGame g;
	g.start(game);
	ASSERT_TRUE(g.e);
	g.t.driver.setQuitAction([&] { g.e->quitGame(); });
	GameDriver::Result r = g.t.driver.play({g.t.driver.when([&] { return g.var(kFrameCounter) >= 3; },
	                                                        [&] {
		                                                        // Wrong pixels are counted and checked once, since
		                                                        // one expectation per pixel could print 40960
		                                                        // failures. Row y of the picture lies kMainTop rows
		                                                        // further down on the screen.
		                                                        int wrong = 0;
		                                                        for (int y = 0; y < kMainHeight; y++)
			                                                        for (int x = 0; x < 320; x++)
				                                                        wrong += g.t.system.screenPixel(x, kMainTop + y) !=
				                                                                 pic.at(x, y);
		                                                        EXPECT_EQ(0, wrong);
		                                                        // A palette entry takes four bytes here, so colour 7
		                                                        // starts at byte 28.
		                                                        const byte *p = g.t.system.palette() + 7 * 4;
		                                                        EXPECT_EQ(7, p[0]);
		                                                        EXPECT_EQ(248, p[1]);
		                                                        EXPECT_EQ(49, p[2]);
		                                                        EXPECT_EQ(1, g.var(4));
		                                                        g.e->quitGame();
	                                                        })},
	                                       20000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

} // End of anonymous namespace

namespace {

// A skipped cutscene sends its script back to the override point; version 7
// also moves the running position there when that script is the current one.
TEST(KlermStackMachine, AbortingACutsceneMovesVersion7sRunningScriptAtOnce) {
	for (int version : {6, 7}) {
		StackGame g(version == 7 ? "dig" : "tentacle", version);
		StackAssembler s;
		s.list({}).call(0x68);  // o6_cutscene
		s.call(0x95);           // o6_beginOverride, then the jump it skips
		// The normal run passes over this jump and stops at the break, which keeps the script
		// alive for the test. The override point leads back to the jump, and so to past.
		StackAssembler::Label past = s.jump();
		s.breakHere().stopObjectCode();
		s.bind(past);
		s.stopObjectCode();
		g.boot(s);
		ASSERT_TRUE(g.e) << g.t.lastError();
		int slot = -1;
		for (int i = 0; i < Klerm::kNumScriptSlots; i++)
			if (g.e->vm_slot[i].number == 1 && g.e->vm_slot[i].status != Klerm::ssDead)
				slot = i;
		ASSERT_GE(slot, 0);
		const uint32 overridePoint = g.e->vm_cutScene.scriptOffs[g.e->vm_cutScene.stackPointer];
		ASSERT_NE(0u, overridePoint);
		// abortCutscene is called from outside a running script, so the script is made the current
		// one by hand. Its position is set to the start of its code, so any move shows as an
		// offset other than 0.
		g.e->_currentScript = slot;
		g.e->refreshScriptBase();
		g.e->_scriptPointer = g.e->_scriptOrgPointer;
		g.e->abortCutscene();
		EXPECT_EQ(overridePoint, g.e->vm_slot[slot].codeOffset);
		// Both versions store the override point in the slot, but only version 7 moves the running
		// position as well; in version 6 it stays at 0.
		EXPECT_EQ(version == 7 ? overridePoint : 0u, (uint32)(g.e->_scriptPointer - g.e->_scriptOrgPointer)) << version;
		EXPECT_EQ(1, g.var(version == 7 ? 9 : 5)) << "the override variable";
		g.e->_currentScript = 0xFF;
	}
}

} // End of anonymous namespace
