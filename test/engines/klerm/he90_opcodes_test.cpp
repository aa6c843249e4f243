// The HE 90 to 100 games through the plugin on the headless system: they
// start on their classes with their variables' numbers and start values,
// run frames, and their arithmetic, trigonometry, geometry, array and
// object opcodes give the results the games rely on.

#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100, kResult = 200;

// The HE 90 opcodes the tests name.
enum : byte {
	kOpDupN = 0x0A,
	kOpMin = 0x1D,
	kOpMax = 0x1E,
	kOpSin = 0x1F,
	kOpCos = 0x20,
	kOpSqrt = 0x21,
	kOpAtan2 = 0x22,
	kOpSegmentAngle = 0x23,
	kOpDistance = 0x24,
	kOpMod = 0x30,
	kOpShl = 0x31,
	kOpShr = 0x32,
	kOpXor = 0x33,
	kOpFindAllObjectsWithClassOf = 0x34,
	kOpPolygonOverlap = 0x35,
	kOpCond = 0x36,
	kOpDim2dim2Array = 0x37,
	kOpLinesIntersection = 0x39,
	kOpSortArray = 0x3A,
	kOpKernelGet = 0xC8
};

// One case of the table: its operands and opcode (with its sub-opcode),
// the variables it writes and the values expected there.
struct MathCase {
	const char *what;
	std::vector<int> pushes;
	byte opcode;
	int sub;
	std::vector<int> want;
	int heversion = 0; // 0: every version of the run
};

// The intersection opcode names the two variables it writes after its
// opcode byte: x first, then y.
const int kIntersectX = 300, kIntersectY = 301;

std::vector<MathCase> mathCases() {
	return {
		{"sqrt -5", {-5}, kOpSqrt, -1, {-5}},
		{"sqrt 1", {1}, kOpSqrt, -1, {1}},
		{"sqrt 2", {2}, kOpSqrt, -1, {1}},
		{"sqrt 3", {3}, kOpSqrt, -1, {2}},
		{"sqrt 99", {99}, kOpSqrt, -1, {10}},
		{"sqrt 100", {100}, kOpSqrt, -1, {10}},
		{"atan2 +y", {0, 1}, kOpAtan2, -1, {90}},
		{"atan2 -x", {-1, 0}, kOpAtan2, -1, {180}},
		{"atan2 -y", {0, -1}, kOpAtan2, -1, {270}},
		{"atan2 -x -y", {-1, -1}, kOpAtan2, -1, {225}},
		{"atan2 origin", {0, 0}, kOpAtan2, -1, {0}},
		{"segment angle", {10, 10, 10, 20}, kOpSegmentAngle, -1, {90}},
		{"sin 30", {30}, kOpSin, -1, {49999}},
		{"sin 90", {90}, kOpSin, -1, {100000}},
		{"cos 60", {60}, kOpCos, -1, {50000}},
		{"cos 90", {90}, kOpCos, -1, {0}},
		{"cos 180", {180}, kOpCos, -1, {-100000}},
		{"kernel 1001 is sin", {1001, 30, 2}, kOpKernelGet, -1, {49999}},
		{"mod -7 3", {-7, 3}, kOpMod, -1, {-1}},
		{"mod INT_MIN -1 wraps", {(int)0x80000000, -1}, kOpMod, -1, {0}},
		{"shl by 32", {1, 32}, kOpShl, -1, {0}},
		{"shr of -8 by 40", {-8, 40}, kOpShr, -1, {-1}},
		{"shl by 257 is by 1", {1, 257}, kOpShl, -1, {2}},
		{"shr 256 by 4", {256, 4}, kOpShr, -1, {16}},
		{"xor", {0x0F0F, 0x00FF}, kOpXor, -1, {0x0FF0}},
		{"min", {-3, 7}, kOpMin, -1, {-3}},
		{"max", {-3, 7}, kOpMax, -1, {7}},
		{"cond true", {1, 11, 22}, kOpCond, -1, {11}},
		{"cond false", {0, 11, 22}, kOpCond, -1, {22}},
		{"dup_n of 2", {4, 5, 6}, kOpDupN, 2, {4, 5, 6, 5, 6}},
		{"dup_n of 0", {4}, kOpDupN, 0, {4}},
		{"distance (1,0)", {0, 0, 1, 0}, kOpDistance, 23, {1}},
		{"distance (1,1)", {0, 0, 1, 1}, kOpDistance, 23, {1}},
		{"distance (3,4)", {0, 0, 3, 4}, kOpDistance, 28, {5}},
		{"distance (2,2)", {0, 0, 2, 2}, kOpDistance, 23, {3}},
		{"distance 3d", {0, 0, 0, 2, 3, 6}, kOpDistance, 24, {7}},
		{"lines cross", {0, 0, 10, 10, 0, 10, 10, 0}, kOpLinesIntersection, -1, {1, 5, 5}},
		{"lines parallel", {0, 0, 10, 0, 0, 5, 10, 5}, kOpLinesIntersection, -1, {0, 0, 0}},
		{"lines collinear", {0, 0, 10, 0, 20, 0, 30, 0}, kOpLinesIntersection, -1, {2, 25, 0}},
		{"lines T", {0, 0, 4, 0, 2, -2, 2, 2}, kOpLinesIntersection, -1, {1, 2, 0}},
		{"lines miss", {0, 0, 4, 0, 6, -2, 6, 2}, kOpLinesIntersection, -1, {0, 0, 0}},
		{"point on point", {3, 4, 3, 4, 3, 4, 3, 4}, kOpLinesIntersection, -1, {1, 3, 4}},
		{"point on a vertical", {3, 4, 3, 4, 3, 0, 3, 9}, kOpLinesIntersection, -1, {1, 3, 4}},
		{"point off a line", {3, 4, 3, 4, 0, 0, 10, 10}, kOpLinesIntersection, -1, {0, 0, 0}},
		// The point lists: type, then list B, then list A on top.
		{"rect holds its corner", {1, 9, 9, 2, 0, 0, 9, 9, 4}, kOpPolygonOverlap, -1, {1}},
		{"rect misses the next", {1, 10, 9, 2, 0, 0, 9, 9, 4}, kOpPolygonOverlap, -1, {0}},
		{"circle HE 90", {2, 3, 4, 2, 0, 0, 5, 3}, kOpPolygonOverlap, -1, {0}, 90},
		{"circle HE 99", {2, 3, 4, 2, 0, 0, 5, 3}, kOpPolygonOverlap, -1, {1}, 99},
		{"circle HE 100", {2, 3, 4, 2, 0, 0, 5, 3}, kOpPolygonOverlap, -1, {1}, 100},
		{"rects meet", {3, 5, 5, 20, 20, 4, 0, 0, 5, 5, 4}, kOpPolygonOverlap, -1, {1}},
		{"rects apart", {3, 6, 6, 20, 20, 4, 0, 0, 5, 5, 4}, kOpPolygonOverlap, -1, {0}},
		{"circles", {4, 3, 0, 5, 3, 0, 0, 5, 3}, kOpPolygonOverlap, -1, {1}},
		{"triangle holds", {5, 3, 3, 2, 0, 0, 10, 0, 0, 10, 6}, kOpPolygonOverlap, -1, {1}},
		{"triangle misses", {5, 9, 9, 2, 0, 0, 10, 0, 0, 10, 6}, kOpPolygonOverlap, -1, {0}},
	};
}

// The same opcodes in the HE 100 table.
byte he100Opcode(byte he90) {
	static const byte kPairs[][2] = {
		{kOpDupN, 0x29}, {kOpMin, 0xC0}, {kOpMax, 0xBF}, {kOpSin, 0xD7}, {kOpCos, 0xA7}, {kOpSqrt, 0xDC},
		{kOpAtan2, 0xA0}, {kOpSegmentAngle, 0xA1}, {kOpDistance, 0xA3}, {kOpMod, 0x44}, {kOpShl, 0x09},
		{kOpShr, 0x0A}, {kOpXor, 0x0B}, {kOpFindAllObjectsWithClassOf, 0xAC}, {kOpPolygonOverlap, 0xC6},
		{kOpCond, 0xA6}, {kOpDim2dim2Array, 0x47}, {kOpLinesIntersection, 0xB2}, {kOpSortArray, 0x03},
		{kOpKernelGet, 0xBE}};
	for (const auto &p : kPairs)
		if (p[0] == he90)
			return p[1];
	return he90;
}

// The boot script of a run: each case's result in variables from
// kResult on, then frames counted.
StackAssembler mathScript(const std::vector<MathCase> &cases, int heversion, std::vector<int> *firstVar) {
	StackAssembler s(heversion >= 100 ? StackAssembler::kHE100 : 6);
	s.setVar(kVarTimerNext, 4);
	int var = kResult;
	for (const MathCase &c : cases) {
		firstVar->push_back(var);
		if (c.heversion && c.heversion != heversion)
			continue;
		for (int v : c.pushes)
			s.push(v);
		s.byte_(heversion >= 100 ? he100Opcode(c.opcode) : c.opcode);
		// dup_n's count is a word after the opcode.
		if (c.opcode == kOpDupN)
			s.word(c.sub);
		else if (c.sub >= 0)
			s.byte_(c.sub);
		if (c.opcode == kOpLinesIntersection) {
			s.word(kIntersectX).word(kIntersectY).writeVar(var);
			s.pushVar(kIntersectX).writeVar(var + 1).pushVar(kIntersectY).writeVar(var + 2);
		} else {
			// The last value pushed is the top: written first.
			for (size_t i = c.want.size(); i-- > 0;)
				s.writeVar(var + (int)i);
		}
		var += (int)c.want.size();
	}
	const size_t top = s.here();
	s.breakHere().incVar(kFrames).jumpTo(top);
	return s;
}

void runMathCases(const char *gameid, int heversion) {
	const std::vector<MathCase> cases = mathCases();
	std::vector<int> firstVar;
	StackGame g(gameid);
	g.boot(mathScript(cases, heversion, &firstVar));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	for (size_t i = 0; i < cases.size(); i++) {
		const MathCase &c = cases[i];
		if (c.heversion && c.heversion != heversion)
			continue;
		for (size_t k = 0; k < c.want.size(); k++)
			EXPECT_EQ(c.want[k], g.var(firstVar[i] + (int)k)) << c.what << " value " << k << " in HE " << heversion;
	}
}

} // End of anonymous namespace

TEST(KlermHE90Opcodes, TheMathsAndGeometryOfHE90) {
	runMathCases("spyfox", 90);
}

TEST(KlermHE90Opcodes, TheMathsAndGeometryOfHE99) {
	runMathCases("mustard", 99);
}

// The HE 100 table has the same handlers under its own numbers.
TEST(KlermHE90Opcodes, TheMathsAndGeometryOfHE100) {
	runMathCases("pjgames", 100);
}

TEST(KlermHE90Opcodes, ModulusByZeroStopsTheGame) {
	StackGame g("spyfox");
	StackAssembler s;
	s.push(5).push(0).byte_(kOpMod).writeVar(kResult).stopObjectCode();
	g.start(g.game(s));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "modulus by zero");
}

// Kernel function 2001 hands its operation and arguments to the game's
// logic module: each module's answers in variables 108 to 110 and in the
// returned value, and each module's version in VAR_U32_VERSION.
TEST(KlermHE90Opcodes, KernelFunction2001ReachesTheGamesLogicModule) {
	const int kVarU32Version = 107;
	const int kAny = (int)0x80000000;
	const struct {
		const char *gameid;
		int op;
		std::vector<int> args;
		std::vector<std::pair<int, int>> vars;
		int returned; // kAny: not looked at
	} cases[] = {
		{"puttrace", 1003, {1, 0, 0}, {{108, 90}}, kAny},
		{"puttrace", 1004, {2, 0}, {{108, 1}}, kAny},
		{"puttrace", 1103, {5, 0, 7}, {{108, 0}, {109, 7}}, kAny},
		{"puttrace", 4321, {}, {}, 0},
		{"football", 1022, {0, 0, 0, 3, 4, 0, 10}, {{108, 3}, {109, 4}, {110, 0}}, kAny},
		{"football", 1022, {0, 0, 0, 3, 4, 0, 2}, {{108, 1}, {109, 1}, {110, 0}}, kAny},
		{"Soccer2004", 1002, {3}, {}, -12},
	};
	for (const auto &c : cases) {
		StackGame g(c.gameid);
		const bool he100 = std::string(c.gameid) == "Soccer2004";
		StackAssembler s(he100 ? StackAssembler::kHE100 : 6);
		// The soccer module multiplies by variable 2.
		s.setVar(kVarTimerNext, -4);
		std::vector<int> list = {2001, c.op};
		list.insert(list.end(), c.args.begin(), c.args.end());
		s.list(list).byte_(he100 ? 0xBE : kOpKernelGet).writeVar(kResult);
		s.stopObjectCode();
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << c.gameid << ": " << g.t.lastError();
		EXPECT_EQ(1, g.var(kVarU32Version)) << c.gameid;
		for (const auto &v : c.vars)
			EXPECT_EQ(v.second, g.var(v.first)) << c.gameid << " " << c.op << " variable " << v.first;
		if (c.returned != kAny) {
			EXPECT_EQ(c.returned, g.var(kResult)) << c.gameid << " " << c.op;
		}
	}
}

// The shape games' kernel function 2001 takes the number of a script
// array as its selector and turns or scales the four corners kept in
// row 0 from element 519 on; it returns 0.
TEST(KlermHE90Opcodes, KernelFunction2001TurnsAndScalesAFunShopShape) {
	const int kVarU32Version = 107, kArray = 400, kFirstCorner = 519;
	const struct {
		const char *what;
		int op;
		std::vector<int> args; // after the selector
		std::vector<int> before, after;
	} cases[] = {
		{"scaled by half its width", 1005, {50, 0}, {10, 10, 20, 10, 20, 20, 10, 20}, {15, 10, 30, 10, 30, 20, 15, 20}},
		{"not turned, moved to the origin", 1004, {0}, {30, 40, 40, 40, 40, 50, 30, 50}, {0, 0, 10, 0, 10, 10, 0, 10}},
		{"a quarter turn", 1004, {90}, {0, 0, 20, 0, 20, 10, 0, 10}, {10, 0, 10, 20, 0, 20, 0, 0}},
		{"an unknown operation leaves the shape", 1006, {90}, {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		StackAssembler s;
		s.setVar(kResult, -1);
		s.push(0).push(kFirstCorner + 7).push(0).push(0).push(1).byte_(kOpDim2dim2Array).byte_(6).word(kArray);
		for (int i = 0; i < 8; i++)
			s.arrayWriteIndexed(kArray, 0, kFirstCorner + i, c.before[i]);
		s.push(2001).push(c.op).pushVar(kArray);
		for (int a : c.args)
			s.push(a);
		s.push(3 + (int)c.args.size()).byte_(kOpKernelGet).writeVar(kResult);
		for (int i = 0; i < 8; i++)
			s.arrayReadIndexed(kArray, 0, kFirstCorner + i).writeVar(kResult + 1 + i);
		s.stopObjectCode();
		StackGame g("FreddisFunShop");
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		EXPECT_EQ(1, g.var(kVarU32Version));
		EXPECT_EQ(0, g.var(kResult));
		std::vector<int> corners;
		for (int i = 0; i < 8; i++)
			corners.push_back(g.var(kResult + 1 + i));
		EXPECT_EQ(c.after, corners);
	}
}

// Rows of a 32-bit array sorted by one column, both ways: keys 2^31 or
// more apart come out in order too, which a comparison by difference would
// misorder.
TEST(KlermHE90Opcodes, SortedRowsComeOutInOrder) {
	const int kArray = 400;
	const std::vector<int> keys = {5, 0x7FFFFFFF, -0x7FFFFFFF, 1};
	StackAssembler s;
	s.push(0).push(1).push(0).push(3).push(1).byte_(kOpDim2dim2Array).byte_(6).word(kArray);
	for (int row = 0; row < 4; row++) {
		s.push(row).push(0).pushDWord(keys[row]).byte_(0x4B).word(kArray);
		s.push(row).push(1).push(row).byte_(0x4B).word(kArray);
	}
	// All rows by column 0, ascending; then rows 1 to 3 descending.
	s.push(-1).push(-1).push(0).push(0).push(0).byte_(kOpSortArray).byte_(129).word(kArray);
	for (int row = 0; row < 4; row++)
		s.arrayReadIndexed(kArray, row, 0).writeVar(kResult + row).arrayReadIndexed(kArray, row, 1).writeVar(kResult + 4 + row);
	s.push(1).push(3).push(0).push(0).push(1).byte_(kOpSortArray).byte_(134).word(kArray);
	for (int row = 0; row < 4; row++)
		s.arrayReadIndexed(kArray, row, 0).writeVar(kResult + 8 + row);
	s.stopObjectCode();
	StackGame g("spyfox");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	const std::vector<int> ascending = {-0x7FFFFFFF, 1, 5, 0x7FFFFFFF};
	const std::vector<int> rowsWithThem = {2, 3, 0, 1};
	const std::vector<int> partly = {-0x7FFFFFFF, 0x7FFFFFFF, 5, 1};
	for (int row = 0; row < 4; row++) {
		EXPECT_EQ(ascending[row], g.var(kResult + row)) << "row " << row;
		EXPECT_EQ(rowsWithThem[row], g.var(kResult + 4 + row)) << "the whole row moves, row " << row;
		EXPECT_EQ(partly[row], g.var(kResult + 8 + row)) << "descending, row " << row;
	}
}

// A two-dimensional array takes its bounds in either operand order, and a
// redimension keeps the data in place under new bounds and type: the
// 32-bit element written first reads as its two 16-bit halves. HE 100 has
// its own type bytes and a redimension from 0 of both dimensions.
TEST(KlermHE90Opcodes, ArraysAreDefinedInEitherOrderAndReshapedInPlace) {
	const int kArray = 400;
	struct Header {
		int type, dim1start, dim1end, dim2start, dim2end;
	};
	const struct {
		const char *what;
		const char *gameid;
		std::vector<int> pushes;
		std::vector<byte> code; // the array's variable follows
		Header want;
		std::vector<int> firstValues; // from (dim2start, dim1start) on
	} rows[] = {
		{"order 1", "spyfox", {2, 4, 1, 3, 1}, {kOpDim2dim2Array, 6}, {6, 2, 4, 1, 3}, {0x01020304, 0}},
		{"order 2", "spyfox", {1, 3, 2, 4, 2}, {kOpDim2dim2Array, 6}, {6, 2, 4, 1, 3}, {0x01020304, 0}},
		{"redimensioned to 16-bit", "spyfox", {0, 2, 0, 5}, {0x38, 5}, {5, 0, 5, 0, 2}, {0x0304, 0x0102, 0}},
		{"HE 100, order 2", "pjgames", {1, 3, 2, 4, 2}, {0x47, 43}, {6, 2, 4, 1, 3}, {0x01020304, 0}},
		{"HE 100 redimensioned", "pjgames", {0, 2, 0, 5}, {0x49, 42}, {5, 0, 5, 0, 2}, {0x0304, 0x0102, 0}},
		{"HE 100 redimensioned from 0", "pjgames", {5, 2}, {0x64, 42}, {5, 0, 2, 0, 5}, {0x0304, 0x0102, 0}},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		const bool he100 = std::string(row.gameid) == "pjgames";
		StackAssembler s(he100 ? StackAssembler::kHE100 : 6);
		const bool redim = row.code[0] != kOpDim2dim2Array && row.code[0] != 0x47;
		const byte arrayWrite = he100 ? 0x86 : 0x4B;
		if (redim) {
			// A 3 x 3 32-bit array, 36 bytes like the new shape, with the
			// value written before the redimension.
			s.push(1).push(3).push(2).push(4).push(2).byte_(he100 ? 0x47 : kOpDim2dim2Array).byte_(he100 ? 43 : 6).word(kArray);
			s.push(1).push(2).pushDWord(0x01020304).byte_(arrayWrite).word(kArray);
		}
		for (int v : row.pushes)
			s.push(v);
		s.raw(row.code).word(kArray);
		if (!redim)
			s.push(1).push(2).pushDWord(0x01020304).byte_(arrayWrite).word(kArray);
		s.stopObjectCode();
		StackGame g(row.gameid);
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		Klerm::KlermEngine_v72he *e = dynamic_cast<Klerm::KlermEngine_v72he *>(g.e);
		Klerm::KlermEngine_v72he::ArrayHeaderHE h;
		byte *data;
		ASSERT_TRUE(e->readArrayHeader(kArray, &h, &data));
		EXPECT_EQ(row.want.type, h.type);
		EXPECT_EQ(row.want.dim1start, h.dim1start);
		EXPECT_EQ(row.want.dim1end, h.dim1end);
		EXPECT_EQ(row.want.dim2start, h.dim2start);
		EXPECT_EQ(row.want.dim2end, h.dim2end);
		for (size_t i = 0; i < row.firstValues.size(); i++)
			EXPECT_EQ(row.firstValues[i], e->readArray(kArray, h.dim2start, h.dim1start + (int)i)) << "element " << i;
	}
}

// The jumping script starter ends the script it runs in and starts the
// new one with its arguments, flags (each table's numbers) and cycle.
TEST(KlermHE90Opcodes, TheJumpingStarterWithACycleEndsTheCallingScript) {
	const struct {
		const char *gameid;
		byte opcode, flags;
		bool freezeResistant, recursive;
	} rows[] = {
		{"spyfox", 0x2C, 200, true, true},
		{"spyfox", 0x2C, 195, false, true},
		{"pjgames", 0x59, 128, true, false},
		{"pjgames", 0x59, 200, false, false},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(testing::Message() << row.gameid << " flags " << (int)row.flags);
		const bool he100 = std::string(row.gameid) == "pjgames";
		StackAssembler s(he100 ? StackAssembler::kHE100 : 6);
		s.push(2).push(3).list({41, 42}).byte_(row.opcode).byte_(row.flags);
		s.setVar(kResult, 99).stopObjectCode();
		StackAssembler second(he100 ? StackAssembler::kHE100 : 6);
		second.pushVar(0x4000).writeVar(kResult + 1).pushVar(0x4001).writeVar(kResult + 2);
		const size_t top = second.here();
		second.breakHere().jumpTo(top);
		StackGame g(row.gameid);
		KlermTest::Game game = g.game(s);
		game.scripts.push_back({2, 1, second.code()});
		g.start(game);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		g.e->runBootscript();
		EXPECT_EQ(0, g.var(kResult)) << "the caller went on after the jump";
		EXPECT_EQ(41, g.var(kResult + 1));
		EXPECT_EQ(42, g.var(kResult + 2));
		int found = 0;
		for (const Klerm::ScriptSlot &slot : g.e->vm_slot) {
			if (slot.status == 0)
				continue;
			EXPECT_NE(1, slot.number) << "the calling script is still running";
			if (slot.number == 2) {
				found++;
				EXPECT_EQ(row.freezeResistant, slot.freezeResistant);
				EXPECT_EQ(row.recursive, slot.recursive);
				EXPECT_EQ(3, slot.cycle);
			}
		}
		EXPECT_EQ(1, found);
	}
}

// Kernel functions 42 and 43 set and clear the rectangle that bounds the
// Wiz images drawn without a clip box (right and bottom made exclusive,
// -1 kept); 714 is a debug line and changes nothing.
TEST(KlermHE90Opcodes, KernelFunctionsOfTheWizRectangle) {
	const byte kKernelSet = 0xC9;
	StackAssembler s;
	s.list({42, 10, 20, 30, -1}).byte_(kKernelSet);
	s.list({714, 1, 2, 3}).byte_(kKernelSet);
	s.breakHere();
	s.list({43}).byte_(kKernelSet);
	s.stopObjectCode();
	StackGame g("spyfox");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v90he *e = dynamic_cast<Klerm::KlermEngine_v90he *>(g.e);
	const Common::Rect &r = e->_wiz->_rectOverride;
	EXPECT_TRUE(e->_wiz->_rectOverrideEnabled);
	EXPECT_EQ(10, r.left);
	EXPECT_EQ(20, r.top);
	EXPECT_EQ(31, r.right);
	EXPECT_EQ(-1, r.bottom);
	g.e->runAllScripts();
	EXPECT_FALSE(e->_wiz->_rectOverrideEnabled);
	EXPECT_EQ(31, e->_wiz->_rectOverride.right) << "43 keeps the rectangle";
}

// The values the opcodes refuse stop the game with the number they print.
TEST(KlermHE90Opcodes, RefusedValuesStopTheGame) {
	const struct {
		const char *gameid;
		std::vector<int> pushes;
		std::vector<byte> code;
		const char *message;
	} rows[] = {
		{"spyfox", {26, 1}, {0xC9}, "o90_kernelSetFunctions: default case 26"},
		{"spyfox", {}, {0x44, 10}, "o90_getObjectData: Unknown case 234"},
		{"spyfox", {0, 0, 1, 1}, {0x24, 25}, "o90_getDistanceBetweenPoints: Unknown case 25"},
		{"spyfox", {11, 0, 0}, {0x35}, "o90_getPolygonOverlap: default case 11"},
		{"pjgames", {}, {0xBA, 200}, "o100_getWizData: Unknown case 180"},
		{"pjgames", {}, {0x88, 62}, "o100_systemOps invalid case 1"},
		{"spyfox", {0, 2, 0, 5}, {0x38, 7, 0x90, 0x01}, "o90_redim2dimArray: default type 7"},
		{"pjgames", {5, 2}, {0x64, 44, 0x90, 0x01}, "o100_redimArray: default type 44"},
		{"pjgames", {0, 2, 0, 5}, {0x49, 6, 0x90, 0x01}, "o100_redim2dimArray: default type 6"},
		{"pjgames", {0, 0, 10, 10, 0, 1}, {0x26, 2}, "o100_drawLine: default case 2"},
		{"pjgames", {}, {0x68, 64}, "o100_roomOps: default case 64"},
		{"pjgames", {1}, {0xD3, 6}, "o100_readFile: default case 6"},
		{"pjgames", {1, 2}, {0x90, 4}, "o100_writeFile: default case 4"},
		{"pjgames", {}, {0x17, 1}, "o100_createSound: default case 1"},
		{"pjgames", {1, 2, 3}, {0x27, 62}, "o100_drawObject: default case 62"},
		{"pjgames", {}, {0x8D, 168}, "o100_wait: default case 0xa8"},
		{"pjgames", {}, {0x8B, 136, 0x8B, 136}, "o100_cursorCommand: Cursor state greater than 1 in script"},
	};
	for (const auto &row : rows) {
		const bool he100 = std::string(row.gameid) == "pjgames";
		StackAssembler s(he100 ? StackAssembler::kHE100 : 6);
		for (int v : row.pushes)
			s.push(v);
		s.raw(row.code).stopObjectCode();
		StackGame g(row.gameid);
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), row.message) << row.message;
	}
}

// The HE 100 table's renumbered handlers do the earlier tables' work:
// actor properties, arrays defined and freed, a script started with the
// HE 100 flags and in a cycle.
TEST(KlermHE90Opcodes, TheHE100RenumberedHandlers) {
	const int kActor = 2, kString = 410, kFreed = 411;
	StackAssembler s(StackAssembler::kHE100);
	s.push(kActor).byte_(0x00).byte_(129);
	s.push(3).byte_(0x00).byte_(59);
	s.push(7).byte_(0x00).byte_(63);
	s.push(5).byte_(0x00).byte_(70);
	s.push(10).byte_(0x1F).byte_(77).word(kString);
	s.push(4).byte_(0x1F).byte_(43).word(kFreed);
	s.byte_(0x1F).byte_(135).word(kFreed);
	// Script 2 freeze-resistant and recursive; script 3 with neither, in
	// cycle 2.
	s.push(2).list({}).byte_(0x7C).byte_(129);
	s.push(3).push(2).list({}).byte_(0x5A).byte_(199);
	s.stopObjectCode();
	StackAssembler wait(StackAssembler::kHE100);
	const size_t top = wait.here();
	wait.breakHere().jumpTo(top);
	StackGame g("pjgames");
	KlermTest::Game game = g.game(s);
	game.scripts.push_back({2, 1, wait.code()});
	game.scripts.push_back({3, 1, wait.code()});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	const Klerm::Actor *a = g.e->derefActor(kActor, "test");
	EXPECT_EQ(-3, a->_drawLayer);
	EXPECT_EQ(7, a->_heRenderPalette);
	EXPECT_EQ(5, a->_heColorMapNum);
	Klerm::KlermEngine_v72he *e = dynamic_cast<Klerm::KlermEngine_v72he *>(g.e);
	Klerm::KlermEngine_v72he::ArrayHeaderHE h;
	byte *data;
	ASSERT_TRUE(e->readArrayHeader(kString, &h, &data));
	EXPECT_EQ(Klerm::KlermEngine_v72he::kHEStringArray, h.type);
	EXPECT_EQ(10, h.dim1end);
	EXPECT_EQ(0, g.var(kFreed));
	int found = 0;
	for (const Klerm::ScriptSlot &slot : g.e->vm_slot) {
		if (slot.status == 0)
			continue;
		if (slot.number == 2) {
			found++;
			EXPECT_TRUE(slot.freezeResistant);
			EXPECT_TRUE(slot.recursive);
		} else if (slot.number == 3) {
			found++;
			EXPECT_FALSE(slot.freezeResistant) << "199 is HE 90's number";
			EXPECT_FALSE(slot.recursive);
			EXPECT_EQ(2, slot.cycle);
		}
	}
	EXPECT_EQ(2, found);
}

// HE 100's resources: a selected image's size without its block header, a
// lock of a script number beyond the global scripts (2048 from HE 99) left
// alone, an image selected, loaded and locked.
TEST(KlermHE90Opcodes, TheHE100ResourceSelection) {
	const std::vector<byte> image = KlermTest::WizImage(KlermTest::detailedPicture(12, 10, 4, 2)).rle(5).bytes();
	StackAssembler s(StackAssembler::kHE100);
	s.push(1).byte_(0xB7).byte_(40).writeVar(kResult);
	s.pushWord(3000).byte_(0x34).byte_(66).byte_(0x34).byte_(132).byte_(0x34).byte_(137);
	s.push(1).byte_(0x34).byte_(40).byte_(0x34).byte_(47).byte_(0x34).byte_(132);
	s.push(0).byte_(0xB6).byte_(40).writeVar(kResult + 1);
	s.stopObjectCode();
	StackGame g("pjgames");
	KlermTest::Game game = g.game(s);
	game.images.push_back({1, 1, image});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	EXPECT_EQ((int)image.size() - 8, g.var(kResult));
	EXPECT_EQ(100, g.var(kResult + 1));
	EXPECT_TRUE(g.e->_res->isLocked(Klerm::rtImage, 1));
}

// HE 100's text sub-opcodes of the print opcodes: position, colour,
// centring and the saved defaults under their own numbers; the earlier
// tables' numbers are refused.
TEST(KlermHE90Opcodes, TheHE100TextSubOpcodes) {
	const byte kPrintText = 0x58;
	StackAssembler s(StackAssembler::kHE100);
	s.push(33).push(44).byte_(kPrintText).byte_(6);
	s.push(9).byte_(kPrintText).byte_(20);
	s.byte_(kPrintText).byte_(12);
	s.byte_(kPrintText).byte_(92);
	s.stopObjectCode();
	StackGame g("pjgames");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	const Klerm::TextParams &d = g.e->_textSlots[1]._default;
	EXPECT_EQ(33, d.xpos);
	EXPECT_EQ(44, d.ypos);
	EXPECT_EQ(9, d.color);
	EXPECT_TRUE(d.center);

	StackAssembler bad(StackAssembler::kHE100);
	bad.push(33).push(44).byte_(kPrintText).byte_(65).stopObjectCode();
	StackGame g2("pjgames");
	g2.start(g2.game(bad));
	ASSERT_NE(nullptr, g2.e) << g2.t.lastError();
	EXPECT_EXIT(g2.e->runBootscript(), testing::ExitedWithCode(1), "decodeParseString: default case 65");
}

// The objects of the room by their classes, and one object's size,
// position and image count through o90_getObjectData; an object not in
// the room answers 0.
TEST(KlermHE90Opcodes, TheRoomsObjectsByClassAndTheirData) {
	const int kList = kResult + 20;
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 9));
	room.entryCode = room.exitCode = {0x65};
	for (int n : {5, 6}) {
		KlermTest::Object o;
		o.number = n;
		o.x = 64 * n;
		o.y = 40;
		o.width = 32;
		o.height = 16;
		o.wiz = true;
		o.images = {KlermTest::detailedPicture(32, 16, 4, n), KlermTest::detailedPicture(32, 16, 4, n + 1)};
		room.objects.push_back(o);
	}
	StackAssembler s;
	s.setVar(kVarTimerNext, 4).loadRoom(1);
	s.push(6).list({3 | 0x80}).byte_(0x6E);
	s.push(1).list({3 | 0x80}).byte_(kOpFindAllObjectsWithClassOf).writeVar(kList);
	s.push(1).list({}).byte_(kOpFindAllObjectsWithClassOf).writeVar(kList + 1);
	s.push(1).list({3}).byte_(kOpFindAllObjectsWithClassOf).writeVar(kList + 2);
	s.push(6).byte_(0x44).byte_(57);
	int var = kResult;
	for (int sub : {32, 33, 38, 39, 36})
		s.byte_(0x44).byte_(sub).writeVar(var++);
	s.push(9).byte_(0x44).byte_(57);
	s.byte_(0x44).byte_(32).writeVar(var++);
	s.stopObjectCode();
	StackGame g("spyfox");
	KlermTest::Game game = g.game(s);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.numGlobalObjects = 10;
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	const std::vector<int> want = {32, 16, 6 * 64, 40, 2, 0};
	for (size_t i = 0; i < want.size(); i++)
		EXPECT_EQ(want[i], g.var(kResult + (int)i)) << "query " << i;
	// Each array: the count, then the objects.
	const std::vector<std::vector<int>> lists = {{6}, {5, 6}, {5}};
	for (size_t l = 0; l < lists.size(); l++) {
		g.e->_klermVars[0] = g.var(kList + (int)l);
		std::vector<int> got;
		const int count = g.e->readArray(0, 0, 0);
		for (int k = 1; k <= count; k++)
			got.push_back(g.e->readArray(0, 0, k));
		std::sort(got.begin(), got.end());
		EXPECT_EQ(lists[l], got) << "list " << l;
	}
}

// An actor's user conditions through kernel functions 1969 (bits 16 to 30
// only) and its properties through o90_getActorData; the font stub's
// answers.
TEST(KlermHE90Opcodes, ActorConditionsPropertiesAndTheFontStub) {
	const int kActor = 2;
	StackGame g("spyfox");
	// The condition word: bits 16 to 30 from the script, the others kept.
	StackAssembler t;
	t.push(kActor).call(0x9D, {}, 197);
	t.push(4).call(0x9D, {}, 43);
	t.push(6).call(0x9D, {}, 175);
	t.push(1969).push(kActor).pushDWord((int)0xFFFF1234).push(3).byte_(0xC9);
	t.push(1969).push(kActor).push(2).byte_(0xC8).writeVar(kResult);
	t.push(kActor).push(2).push(1).byte_(0x2A).writeVar(kResult + 1);
	t.push(kActor).push(0).push(5).byte_(0x2A).writeVar(kResult + 2);
	t.push(kActor).push(0).push(6).byte_(0x2A).writeVar(kResult + 3);
	t.byte_(0xA5).byte_(57).writeVar(kResult + 4);
	t.pushString("font").push(-1).push(2).byte_(0xA5).byte_(42).writeVar(kResult + 5);
	t.stopObjectCode();
	g.start(g.game(t));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::Actor *a = g.e->derefActor(kActor, "test");
	a->_heCondMask = 0x80000001;
	g.e->runBootscript();
	EXPECT_EQ(0x7FFF0000, g.var(kResult));
	EXPECT_EQ((int)0xFFFF0001, (int)a->_heCondMask);
	EXPECT_EQ(1, g.var(kResult + 1)) << "user condition 2";
	EXPECT_EQ(-4, g.var(kResult + 2)) << "the layer as stored";
	EXPECT_EQ(6, g.var(kResult + 3));
	EXPECT_EQ(1, g.var(kResult + 4));
	EXPECT_EQ(-1, g.var(kResult + 5));
}

// HE 100's pending sound: selected once, queued twice by two starts,
// which leave the request as it was (flag 2 keeps the sound system from
// merging the two).
TEST(KlermHE90Opcodes, AnHE100SoundRequestQueuedTwice) {
	const int kSound = 50, kVarLastSound = 50;
	StackAssembler s(StackAssembler::kHE100);
	s.push(kSound).byte_(0x77).byte_(132);
	s.byte_(0x77).byte_(128);
	s.byte_(0x77).byte_(92).byte_(0x77).byte_(92);
	s.stopObjectCode();
	StackGame g("pjgames");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	EXPECT_EQ(2, g.e->_sound->playQueueLength());
	EXPECT_EQ(kSound, g.var(kVarLastSound));
	const Klerm::KlermEngine_v70he::PendingSound &p = dynamic_cast<Klerm::KlermEngine_v70he *>(g.e)->_heSndPending;
	EXPECT_EQ(kSound, p.sound);
	EXPECT_EQ(2, p.flags);
	EXPECT_EQ(11025, p.frequency);
}

// HE 100's cursor and array sub-opcodes under their own numbers: the
// cursor and the player's input switched, a string assigned from the
// string stack; HE 80's cursor number is refused.
TEST(KlermHE90Opcodes, TheHE100CursorAndArraySubOpcodes) {
	const int kVarCursorState = 19, kVarUserPut = 20, kString = 420;
	StackAssembler s(StackAssembler::kHE100);
	s.byte_(0x8B).byte_(134).byte_(0x8B).byte_(139);
	s.pushVar(kVarCursorState).writeVar(kResult).pushVar(kVarUserPut).writeVar(kResult + 1);
	s.byte_(0x8B).byte_(135);
	s.pushString("hello").push(-1).byte_(0x04).byte_(77).word(kString);
	s.arrayRead(kString, 1).writeVar(kResult + 2);
	s.stopObjectCode();
	StackGame g("pjgames");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	EXPECT_EQ(1, g.var(kResult));
	EXPECT_EQ(1, g.var(kResult + 1));
	EXPECT_EQ(0, g.var(kVarCursorState));
	EXPECT_EQ('e', g.var(kResult + 2));

	StackAssembler bad(StackAssembler::kHE100);
	bad.byte_(0x8B).byte_(0x90).stopObjectCode();
	StackGame g2("pjgames");
	g2.start(g2.game(bad));
	ASSERT_NE(nullptr, g2.e) << g2.t.lastError();
	EXPECT_EXIT(g2.e->runBootscript(), testing::ExitedWithCode(1), "o100_cursorCommand: default case 90");
}

// HE 100's waits: each continues when there is nothing to wait for and
// ends the script's turn otherwise; the camera counts in 8-pixel columns.
TEST(KlermHE90Opcodes, TheHE100WaitsEndTheTurnOnlyWhileThereIsSomethingToWaitFor) {
	// kIdle: a script that is not running.
	const int kActor = 1, kIdle = 77;
	const struct {
		const char *what;
		byte code;
		int cameraX, cameraDest, haveMessage, walkState, sentenceScript;
		bool waits;
	} rows[] = {
		{"an actor standing", 128, 160, 160, 0, 0, kIdle, false},
		{"an actor walking", 128, 160, 160, 0, 2, kIdle, true},
		{"the camera in its column", 129, 161, 167, 0, 0, kIdle, false},
		{"the camera a column away", 129, 161, 168, 0, 0, kIdle, true},
		{"no message", 130, 160, 160, 0, 0, kIdle, false},
		{"a message", 130, 160, 160, 1, 0, kIdle, true},
		{"no sentence script running", 131, 160, 160, 0, 0, kIdle, false},
		{"the sentence script running", 131, 160, 160, 0, 0, 1, true},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		StackAssembler s(StackAssembler::kHE100);
		if (row.code == 128)
			s.push(kActor).byte_(0x8D).byte_(row.code).word(0);
		else
			s.byte_(0x8D).byte_(row.code);
		s.setVar(kResult, 1).stopObjectCode();
		StackGame g("pjgames");
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		g.e->camera._cur.x = row.cameraX;
		g.e->camera._dest.x = row.cameraDest;
		g.e->_klermVars[g.e->VAR_HAVE_MSG] = row.haveMessage;
		g.e->derefActor(kActor, "test")->_walkState = row.walkState;
		g.e->_klermVars[g.e->VAR_SENTENCE_SCRIPT] = row.sentenceScript;
		g.e->runBootscript();
		EXPECT_EQ(row.waits ? 0 : 1, g.var(kResult));
		if (!row.waits)
			continue;
		// Nothing left to wait for: the wait lets the script go on.
		g.e->camera._dest.x = row.cameraX;
		g.e->_klermVars[g.e->VAR_HAVE_MSG] = 0;
		g.e->derefActor(kActor, "test")->_walkState = 0;
		g.e->_klermVars[g.e->VAR_SENTENCE_SCRIPT] = kIdle;
		g.e->runAllScripts();
		EXPECT_EQ(1, g.var(kResult));
	}
}

// HE 100's object drawing: positions in 8-pixel units (-100 keeps one),
// state 0 of the state-only form draws state 1, state -1 only moves.
TEST(KlermHE90Opcodes, TheHE100ObjectDrawingForms) {
	const int kObject = 42;
	const struct {
		const char *what;
		std::vector<int> pushes;
		byte code;
		int x, y, state;
		bool queued;
	} rows[] = {
		{"placed with a state", {kObject, 3, 4, 2}, 7, 24, 32, 2, true},
		{"placed", {kObject, 5, 6}, 6, 40, 48, 1, true},
		{"placed but not drawn", {kObject, 5, 6, -1}, 7, 40, 48, 0, false},
		{"left in place", {kObject, -100, 6}, 6, 64, 32, 1, true},
		{"state 0 draws state 1", {kObject, 0}, 40, 64, 32, 1, true},
		{"state 3", {kObject, 3}, 40, 64, 32, 3, true},
	};
	for (const auto &row : rows) {
		SCOPED_TRACE(row.what);
		StackAssembler s(StackAssembler::kHE100);
		s.setVar(kVarTimerNext, 4).loadRoom(1);
		for (int v : row.pushes)
			s.push(v);
		s.byte_(0x27).byte_(row.code).stopObjectCode();
		KlermTest::Object o;
		o.number = kObject;
		o.x = 64;
		o.y = 32;
		o.width = o.height = 16;
		o.walkX = 68;
		o.walkY = 52;
		o.images = {KlermTest::detailedPicture(16, 16, 8, kObject)};
		StackGame g("pjgames");
		KlermTest::Game game = g.game(s);
		game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 5));
		game.rooms[0].entryCode = game.rooms[0].exitCode = {0x66};
		game.rooms[0].objects = {o};
		game.numGlobalObjects = 60;
		g.start(game);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		g.e->clearDrawObjectQueue();
		g.e->runBootscript();
		const int index = g.e->getObjectIndex(kObject);
		ASSERT_GE(index, 0);
		EXPECT_EQ(row.x, g.e->_objs[index].x);
		EXPECT_EQ(row.y, g.e->_objs[index].y);
		EXPECT_EQ(row.state, g.e->getState(kObject));
		EXPECT_EQ(row.queued, g.e->_drawObjectQueNr > 0);
	}
}

// HE 100's system message: 80 and 131 take the text and go on; another
// byte stops the game.
TEST(KlermHE90Opcodes, TheHE100SystemMessage) {
	StackAssembler s(StackAssembler::kHE100);
	s.pushString("Insert disk 2").push(-1).byte_(0x72).byte_(80);
	s.pushString("Loading").push(-1).byte_(0x72).byte_(131);
	s.pushString("Bad").push(-1).byte_(0x72).byte_(81);
	s.stopObjectCode();
	StackGame g("pjgames");
	g.start(g.game(s));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	// The stop names 81: the two bytes before it were taken.
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "o100_setSystemMessage: default case 81");
}

// HE 100's room sub-opcodes under their own numbers: 139 the scroll limits
// (cut to the room), 63 a colour of the room's palette.
TEST(KlermHE90Opcodes, TheHE100RoomSubOpcodes) {
	StackAssembler s(StackAssembler::kHE100);
	s.setVar(kVarTimerNext, 4).loadRoom(1);
	s.pushWord(400).pushWord(2000).byte_(0x68).byte_(139);
	s.push(10).push(20).push(30).push(7).byte_(0x68).byte_(63);
	s.stopObjectCode();
	StackGame g("pjgames");
	KlermTest::Game game = g.game(s);
	game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(1280, 480, 4, 5));
	game.rooms[0].entryCode = game.rooms[0].exitCode = {0x66};
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	EXPECT_EQ(400, g.var(g.e->VAR_CAMERA_MIN_X));
	EXPECT_EQ(1280 - 320, g.var(g.e->VAR_CAMERA_MAX_X));
	// The room's palette of an HE 99 or later game is palette slot 1.
	Klerm::KlermEngine_v99he *e = dynamic_cast<Klerm::KlermEngine_v99he *>(g.e);
	EXPECT_EQ(10, e->getHEPaletteColorComponent(1, 7, 0));
	EXPECT_EQ(20, e->getHEPaletteColorComponent(1, 7, 1));
	EXPECT_EQ(30, e->getHEPaletteColorComponent(1, 7, 2));
}

// HE 100's line in pixel mode (20): every second point from (0, 40) to
// (4, 40) in colour 7, and the end point.
TEST(KlermHE90Opcodes, TheHE100PixelLine) {
	StackAssembler s(StackAssembler::kHE100);
	s.breakHere();
	s.push(0).push(40).push(4).push(40).push(7).push(2).byte_(0x26).byte_(20);
	s.breakHere().stopObjectCode();
	StackGame g("pjgames");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	const int row = 40 - vs.topline;
	for (int x = 0; x < 12; x++)
		*vs.getPixels(x, row) = 0;
	g.e->runAllScripts();
	std::vector<int> drawn;
	for (int x = 0; x < 12; x++)
		if (*vs.getPixels(x, row) == 7)
			drawn.push_back(x);
	EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), drawn);
}

// HE 100's sound building under its own numbers: 0 selects the sound
// built, 92 and 53 keep it, 128 appends one to it (here two sounds the
// game has not, which stops the game naming the first).
TEST(KlermHE90Opcodes, TheHE100SoundBuildingSubOpcodes) {
	StackAssembler s(StackAssembler::kHE100);
	s.pushWord(30000).byte_(0x17).byte_(0);
	s.byte_(0x17).byte_(92).byte_(0x17).byte_(53);
	s.pushWord(30001).byte_(0x17).byte_(128);
	s.stopObjectCode();
	StackGame g("pjgames");
	g.start(g.game(s));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "Assertion failed snd1Ptr \\(sound 30000\\)");
}
