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
		if (c.returned != kAny)
			EXPECT_EQ(c.returned, g.var(kResult)) << c.gameid << " " << c.op;
	}
}
