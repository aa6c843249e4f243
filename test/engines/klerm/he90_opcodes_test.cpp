// The HE 90 to 100 games through the plugin on the headless system: they
// start on their classes with their variables' numbers and start values,
// run frames, and their arithmetic, trigonometry, geometry, array and
// object opcodes give the results the games rely on.

#include "common/endian.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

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
// opcode byte: y first, then x.
const int kIntersectY = 300, kIntersectX = 301;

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
		{"rects meet", {3, 5, 5, 20, 20, 4, 0, 0, 5, 5, 4}, kOpPolygonOverlap, -1, {1}},
		{"rects apart", {3, 6, 6, 20, 20, 4, 0, 0, 5, 5, 4}, kOpPolygonOverlap, -1, {0}},
		{"circles", {4, 3, 0, 5, 3, 0, 0, 5, 3}, kOpPolygonOverlap, -1, {1}},
		{"triangle holds", {5, 3, 3, 2, 0, 0, 10, 0, 0, 10, 6}, kOpPolygonOverlap, -1, {1}},
		{"triangle misses", {5, 9, 9, 2, 0, 0, 10, 0, 0, 10, 6}, kOpPolygonOverlap, -1, {0}},
	};
}

// The boot script of a run: each case's result in variables from
// kResult on, then frames counted.
StackAssembler mathScript(const std::vector<MathCase> &cases, int heversion, std::vector<int> *firstVar) {
	StackAssembler s;
	s.setVar(kVarTimerNext, 4);
	int var = kResult;
	for (const MathCase &c : cases) {
		firstVar->push_back(var);
		if (c.heversion && c.heversion != heversion)
			continue;
		for (int v : c.pushes)
			s.push(v);
		s.byte_(c.opcode);
		// dup_n's count is a word after the opcode.
		if (c.opcode == kOpDupN)
			s.word(c.sub);
		else if (c.sub >= 0)
			s.byte_(c.sub);
		if (c.opcode == kOpLinesIntersection) {
			s.word(kIntersectY).word(kIntersectX).writeVar(var);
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

TEST(KlermHE90Opcodes, ModulusByZeroStopsTheGame) {
	StackGame g("spyfox");
	StackAssembler s;
	s.push(5).push(0).byte_(kOpMod).writeVar(kResult).stopObjectCode();
	g.start(g.game(s));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "modulus by zero");
}
