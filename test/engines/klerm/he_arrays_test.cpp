// The arrays of the HE 72 and later games (two dimensions with first and
// last indices, six element types), their opcodes, and the string stack
// that carries the scripts' string arguments.

#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const byte kOpArrayOps = 0xA4;
const byte kOpDim2DimArray = 0xC0;
const byte kOpRedimArray = 0xEA;
const byte kOpPickVarRandom = 0xE3;

enum : byte {
	kDimNibble = 3,
	kDimByte = 4,
	kDimWord = 5,
	kDimDword = 6
};
enum : byte {
	kString = 7,
	kFormat = 194,
	kFillList = 126,
	kCopy = 127,
	kFillRange = 128
};

const int kArray = 200, kArray2 = 201, kResult = 100;

StackAssembler &dim2(StackAssembler &s, byte code, int var, int dim2end, int dim1end) {
	return s.pushDWord(dim2end).pushDWord(dim1end).byte_(kOpDim2DimArray).byte_(code).word(var);
}

StackAssembler &stringToArray(StackAssembler &s, int var) {
	return s.push(-1).byte_(kOpArrayOps).byte_(kString).word(var);
}

struct HE72Game {
	StackGame g{"airport"};
	Klerm::KlermEngine_v72he *e = nullptr;

	// Boots the script (ended here) and runs it to its end.
	void run(StackAssembler &s) {
		g.boot(s.stopObjectCode());
		e = static_cast<Klerm::KlermEngine_v72he *>(g.e);
	}
	int var(int n) const { return g.var(n); }
	// The elements of the array in the variable, row by row.
	std::vector<int> elements(int var) {
		Klerm::KlermEngine_v72he::ArrayHeaderHE h;
		byte *data;
		std::vector<int> out;
		if (!e->readArrayHeader(var, &h, &data))
			return out;
		for (int r = h.dim2start; r <= h.dim2end; r++)
			for (int c = h.dim1start; c <= h.dim1end; c++)
				out.push_back(e->readArray(var, r, c));
		return out;
	}
	std::string text(int var) { return (const char *)e->getStringAddress(g.var(var)); }
};

} // End of anonymous namespace

TEST(KlermHEArrays, TypesSizesAndValuesOfTheElements) {
	HE72Game t;
	StackAssembler s;
	dim2(s, kDimNibble, kArray, 1, 9);
	dim2(s, kDimWord, kArray2, 0, 3);
	s.arrayWrite(kArray2, 2, 0xFFFF);
	dim2(s, kDimByte, kArray2 + 1, 0, 3);
	s.arrayWrite(kArray2 + 1, 2, 0xFFFF);
	dim2(s, kDimDword, kArray2 + 2, 0, 3);
	s.push(0).push(1).pushDWord(-70000).raw({0x4B}).word(kArray2 + 2);
	s.arrayRead(kArray2, 2).writeVar(kResult).arrayRead(kArray2 + 1, 2).writeVar(kResult + 1);
	t.run(s);
	ASSERT_NE(nullptr, t.e);
	// Nibbles are stored as bytes: 20 of them, the header and the end byte.
	const int nibbles = t.var(kArray);
	EXPECT_EQ(20u + 20 + 1, t.e->getResourceSize(Klerm::rtString, nibbles));
	Klerm::KlermEngine_v72he::ArrayHeaderHE h;
	byte *data;
	ASSERT_TRUE(t.e->readArrayHeader(kArray, &h, &data));
	EXPECT_EQ(Klerm::KlermEngine_v72he::kHEByteArray, h.type);
	EXPECT_EQ(-1, t.var(kResult));
	EXPECT_EQ(255, t.var(kResult + 1));
	EXPECT_EQ(-70000, t.elements(kArray2 + 2)[1]);
}

TEST(KlermHEArrays, FillsCopiesAndReshapes) {
	HE72Game t;
	StackAssembler s;
	// 5 4 3 5 4 3 and 1 2 3 1 2 3 over one row of six.
	s.push(0).push(0).push(0).push(5).push(5).push(3).byte_(kOpArrayOps).byte_(kFillRange).word(kArray);
	s.push(0).push(0).push(0).push(5).push(1).push(3).byte_(kOpArrayOps).byte_(kFillRange).word(kArray + 1);
	// 7 8 over two rows of three, starting again after the last value.
	s.push(0).push(1).push(0).push(2).list({7, 8}).byte_(kOpArrayOps).byte_(kFillList).word(kArray + 2);
	// Rows 0..2 of a four-row array to rows 1..3 of the same array.
	s.push(0).push(3).push(0).push(1).list({1, 2, 3, 4, 5, 6, 7, 8}).byte_(kOpArrayOps).byte_(kFillList).word(kArray + 3);
	s.push(1).push(3).push(0).push(1).push(0).push(2).push(0).push(1);
	s.byte_(kOpArrayOps).byte_(kCopy).word(kArray + 3).word(kArray + 3);
	// 10 x 10 bytes reshaped as 1 x 100.
	dim2(s, kDimByte, kArray + 4, 9, 9);
	s.push(0).push(99).byte_(kOpRedimArray).byte_(4).word(kArray + 4);
	t.run(s);
	ASSERT_NE(nullptr, t.e);
	EXPECT_EQ((std::vector<int>{5, 4, 3, 5, 4, 3}), t.elements(kArray));
	EXPECT_EQ((std::vector<int>{1, 2, 3, 1, 2, 3}), t.elements(kArray + 1));
	EXPECT_EQ((std::vector<int>{7, 8, 7, 8, 7, 8}), t.elements(kArray + 2));
	EXPECT_EQ((std::vector<int>{1, 2, 1, 2, 3, 4, 5, 6}), t.elements(kArray + 3));
	EXPECT_EQ(100u, t.elements(kArray + 4).size());
}

TEST(KlermHEArrays, StringsFromTheStackAndFormats) {
	HE72Game t;
	StackAssembler s;
	s.pushString("x");
	stringToArray(s, kArray2);
	s.pushString("%d-%s, 100%%").push(-1).push(12).pushVar(kArray2).push(1);
	s.byte_(kOpArrayOps).byte_(kFormat).word(kArray);
	// A string array is a string argument too.
	s.pushVar(kArray).byte_(kOpArrayOps).byte_(kString).word(kArray + 1);
	t.run(s);
	ASSERT_NE(nullptr, t.e);
	EXPECT_EQ("12-x, 100%%", t.text(kArray));
	EXPECT_EQ("12-x, 100%%", t.text(kArray + 1));
	EXPECT_EQ(1, t.e->_stringLength);
}

// The string stack holds strings up to its second last byte: a string
// whose 0 lands there fits (the one a byte longer is fatal, below).
TEST(KlermHEArrays, AStringUpToTheStacksLastByteButOneFits) {
	HE72Game t;
	StackAssembler s;
	s.pushString(std::string(4093, 'a'));
	t.run(s);
	ASSERT_NE(nullptr, t.e);
	EXPECT_EQ(4095, t.e->_stringLength);
}

TEST(KlermHEArrays, ADeckDealsEveryCardBeforeItShufflesAgain) {
	HE72Game t;
	StackAssembler s;
	for (int i = 0; i < 6; i++)
		s.list({4, 5, 6}).byte_(kOpPickVarRandom).word(kArray).writeVar(kResult + i);
	t.run(s);
	ASSERT_NE(nullptr, t.e);
	for (int deal = 0; deal < 2; deal++) {
		std::vector<int> cards = {t.var(kResult + 3 * deal), t.var(kResult + 3 * deal + 1), t.var(kResult + 3 * deal + 2)};
		std::sort(cards.begin(), cards.end());
		EXPECT_EQ((std::vector<int>{4, 5, 6}), cards) << deal;
	}
}

TEST(KlermHEArrays, FaultsOfTheArraysAndTheStringStackAreFatal) {
	struct Case {
		const char *what;
		StackAssembler boot;
		const char *message;
	};
	std::vector<Case> cases;
	{
		StackAssembler s;
		dim2(s, kDimDword, kArray, 0, 9);
		s.arrayRead(kArray, 10);
		cases.push_back({"a column past the end", s, "readArray: array 200 out of bounds: \\[10, 0\\] exceeds \\[0..9, 0..0\\]"});
	}
	{
		StackAssembler s;
		dim2(s, kDimByte, kArray, 9, 9);
		s.push(9).push(9).byte_(kOpRedimArray).byte_(5).word(kArray);
		cases.push_back({"a reshape to another size", s, "redimArray: array [0-9]+ redim mismatch"});
	}
	{
		StackAssembler s;
		dim2(s, kDimDword, kArray, 60000, 60000);
		cases.push_back({"an array larger than the heap", s, "defineArray: array of 60001 x 60001 elements is too large"});
	}
	cases.push_back({"a pop of the empty string stack", StackAssembler().push(-1).byte_(kOpArrayOps).byte_(kString).word(kArray),
	                 "String stack underflow"});
	cases.push_back({"a read of no array", StackAssembler().arrayRead(kArray, 0), "readArray: Reference to zeroed array pointer"});
	{
		StackAssembler s;
		for (int i = 0; i < 5; i++)
			s.pushString(std::string(1000, 'a'));
		cases.push_back({"more strings than the stack holds", s, "String stack overflow"});
	}
	// Its 0 would leave the stack pointer past the stack's last byte.
	cases.push_back({"a string up to the stack's last byte", StackAssembler().pushString(std::string(4094, 'a')),
	                 "String stack overflow"});
	// A string argument or a deck naming no array fails as reading it does.
	cases.push_back({"a string argument naming no array", StackAssembler().push(9).byte_(kOpArrayOps).byte_(kString).word(kArray),
	                 "readArray: invalid array 0 \\(9\\)"});
	cases.push_back({"a string argument of array 0", StackAssembler().push(0).byte_(kOpArrayOps).byte_(kString).word(kArray),
	                 "readArray: Reference to zeroed array pointer"});
	cases.push_back({"a deck in a variable naming no array",
	                 StackAssembler().push(9).writeVar(kArray).list({4, 5}).byte_(kOpPickVarRandom).word(kArray),
	                 "readArray: invalid array 200 \\(9\\)"});
	for (Case &c : cases) {
		StackGame g("airport");
		g.start(g.game(c.boot.stopObjectCode()));
		ASSERT_TRUE(g.e);
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

// An array a script keeps to itself goes when that script ends, stopped
// or at its end; the others stay.
TEST(KlermHEArrays, ArraysKeptToAScriptGoWithIt) {
	const byte kOpLocalizeArray = 0xE2;
	StackAssembler boot, second;
	dim2(boot, kDimByte, kArray, 0, 3);
	dim2(boot, kDimByte, kArray + 2, 0, 3);
	boot.pushVar(kArray + 2).byte_(kOpLocalizeArray);
	boot.startScriptHE(2);
	boot.breakHere().stopObjectCode();
	dim2(second, kDimByte, kArray + 3, 0, 3);
	second.pushVar(kArray + 3).byte_(kOpLocalizeArray).stopObjectCode();

	StackGame g("airport");
	KlermTest::Game game = g.game(boot);
	game.scripts.push_back({2, 1, second.code()});
	g.start(game);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	auto present = [&](int var) {
		const int n = g.var(var);
		return n > 0 && g.e->_res->address[Klerm::rtString][n] != nullptr;
	};
	EXPECT_TRUE(present(kArray)) << "an array no script keeps";
	EXPECT_FALSE(present(kArray + 3)) << "the ended script's array";
	EXPECT_EQ(0, g.e->_arraySlot[g.var(kArray + 3)]);
	EXPECT_TRUE(present(kArray + 2)) << "the array of the script still running";
	g.e->runAllScripts();
	EXPECT_FALSE(present(kArray + 2));
	EXPECT_TRUE(present(kArray));
}

// The list of an assignment at an offset is as long as the script makes
// it: the list opcodes' limit of 128 values is not its own.
TEST(KlermHEArrays, AnAssignmentAtAnOffsetTakesMoreThan128Values) {
	const byte kAssignList = 208;
	const int kValues = 130;
	HE72Game t;
	StackAssembler s;
	for (int i = 1; i <= kValues; i++)
		s.push(i);
	s.push(kValues).push(2).byte_(kOpArrayOps).byte_(kAssignList).word(kArray);
	t.run(s);
	ASSERT_NE(nullptr, t.e);
	const std::vector<int> elements = t.elements(kArray);
	ASSERT_EQ((size_t)kValues + 2, elements.size());
	EXPECT_EQ(1, elements[2]) << "the value pushed first goes to the offset";
	EXPECT_EQ(kValues, elements[kValues + 1]);
}
