// The HE opcode tables and the handlers of the HE 60 to 80 games, run on
// small games of the stack byte code.

#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

using KlermTest::StackAssembler;

namespace {

const byte kOpArrayOps = 0xA4;
const byte kArrayString = 7;

// Puts the string argument on top of the stack into a string array.
StackAssembler &stringToArray(StackAssembler &s, int var) {
	return s.push(-1).byte_(kOpArrayOps).byte_(kArrayString).word(var);
}

} // End of anonymous namespace

TEST(KlermHEGame, AnHE72GameStartsOnItsClassAndPopsTheStringStackInOrder) {
	StackGame g("airport");
	StackAssembler s;
	s.pushString("AB").pushString("C");
	stringToArray(s, 200);
	stringToArray(s, 201);
	s.arrayRead(200, 0).writeVar(100).arrayRead(201, 0).writeVar(101).arrayRead(201, 1).writeVar(102);
	s.breakHere().stopObjectCode();
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	EXPECT_NE(nullptr, dynamic_cast<Klerm::KlermEngine_v72he *>(g.e));
	EXPECT_EQ('C', g.var(100));
	EXPECT_EQ('A', g.var(101));
	EXPECT_EQ('B', g.var(102));
}
