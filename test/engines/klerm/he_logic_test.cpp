// The logic modules of the later HE games: what each operation leaves in
// the result variables and returns, the shape array of the shape games,
// the choice of the module by game, and the arithmetic's edges.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "engines/klerm/he/logic_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/he_image_rig.h"

#include <limits.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Klerm;

namespace {

// Each check builds a LogicRig, an HE 98 engine with one logic module, sends operations to the
// module's dispatch and reads the outcome from the return value, the engine variables from 108 on,
// or the shape array. A module keeps state between operations, such as the racing view, so a table
// row can list calls to run before the one it checks. Shape operations need putShape first,
// because it creates the array that kShape stands for. The remaining tests cover segment crossing,
// number conversion, logging, missing arguments and the choice of module by game.
enum Module { kBase, kRace, kFunshop, kFootball, kSoccer };

// The variable the modules' arrays are read through: the engine variable
// of the array selector is this one from HE 95 on, so the selector names
// the array. Another variable holds an array of the script's own.
const int kArrayVar = 116;
const int kScriptArrayVar = 117;
// The corners are four x, y pairs in eight columns from here, 519 to 526; the last y is in 526.
const int kFirstCorner = 519;
// Stands for the shape array's number in a call's arguments.
const int32 kShape = -7;

// One operation with its arguments. The constructor lets a table row write a call as {1004, {49,
// 3}}.
struct Call {
	Call(int op_, std::vector<int32> args_) : op(op_), args(std::move(args_)) {}
	int op;
	std::vector<int32> args;
};

// The engine rig is declared before the module, so the module is destroyed first, while the engine
// it was given still exists.
struct LogicRig {
	HEImageRig rig;
	std::unique_ptr<LogicHE> logic;

	// Builds the module's class directly instead of through LogicHE::create, so the rig's game id
	// plays no part in which module is tested.
	explicit LogicRig(Module module) : rig(98) {
		KlermEngine_v90he *e = engine();
		e->VAR_U32_ARRAY_UNK = kArrayVar;
		switch (module) {
		case kBase:
			logic.reset(new LogicHE(e));
			break;
		case kRace:
			logic.reset(new LogicHErace(e));
			break;
		case kFunshop:
			logic.reset(new LogicHEfunshop(e));
			break;
		case kFootball:
			logic.reset(new LogicHEfootball(e));
			break;
		case kSoccer:
			logic.reset(new LogicHEsoccer(e));
			break;
		}
	}

	// The cast is unchecked and relies on the rig having built an engine of this class, as it is
	// asked to with version 98.
	KlermEngine_v90he *engine() { return (KlermEngine_v90he *)rig.e.get(); }
	// Returns a reference, so tests use it both to preset a variable and to read a result.
	int32 &var(int n) { return rig.e->_klermVars[n]; }

	// Every argument equal to kShape is replaced by the array number from the last putShape, so a
	// plain -7 can't be passed this way.
	int32 call(const Call &c) {
		// Works on a copy, since the array number is known only at run time and the table's row is
		// const.
		std::vector<int32> args = c.args;
		for (int32 &v : args) {
			if (v == kShape)
				v = shapeArray;
		}
		return logic->dispatch(c.op, (int)args.size(), args.data());
	}

	// The shape's four corners in row 0 of a fresh array; the variable
	// holds another array meanwhile.
	void putShape(const std::vector<int32> &corners) {
		KlermEngine_v90he *e = engine();
		// The script's own array gets the same size as the shape's, so a module that used the
		// wrong one would find valid columns there and show up as wrong values.
		e->defineArray(kScriptArrayVar, KlermEngine_v72he::kHEDwordArray, 0, 0, 0, kFirstCorner + 8);
		e->defineArray(kArrayVar, KlermEngine_v72he::kHEDwordArray, 0, 0, 0, kFirstCorner + 8);
		for (int i = 0; i < (int)corners.size(); i++)
			e->writeArray(kArrayVar, 0, kFirstCorner + i, corners[i]);
		// The number has to be kept before the next line overwrites the variable; from then on
		// only shapeArray names the shape.
		shapeArray = var(kArrayVar);
		var(kArrayVar) = var(kScriptArrayVar);
	}
	// Points the array variable at the given array to read it and leaves it there, so check the
	// variable itself before calling this.
	std::vector<int32> arrayRow(int32 array) {
		var(kArrayVar) = array;
		std::vector<int32> corners;
		for (int i = 0; i < 8; i++)
			corners.push_back(engine()->readArray(kArrayVar, 0, kFirstCorner + i));
		return corners;
	}

	int32 shapeArray = 0;
};

// A set-view of the racing game: position (0, 100, 0), the turn angle,
// the horizontal factor 320 / 64 and the vertical one 200 / 40, at
// unit scale `scale`.
Call setView(int angle, int scale = 1) {
	// Position and angle are given in scaled units, the four sizes are not. With scale 2 the
	// position is 200, and the factors come out as 320 / 64 * 2 = 10 and 200 / 40 * 2 = 10.
	return {1100, {0, 100 * scale, 0, 0, angle * scale, 0, 320, 200, 64, 40, scale}};
}

} // namespace

TEST(KlermLogicHE, OperationsWriteTheirVariablesAndReturnTheirValues) {
	// A value no row expects from a calculation, so a variable left alone differs from one set to
	// 0.
	const int32 kUnset = 0x5A5A5A5A;
	// Results are cut toward zero: atan2(1, 2) is 26.56 degrees, times 10 gives 265. For operation
	// 1022 the vector (3, 4, 0) has length 5, so a limit of 2 scales it to (1.2, 1.6, 0), stored
	// as 1, 1, 0. For 1023 the line y = 0 meets the circle of radius 5 around (0, 3) at x = 4 and
	// -4.
	struct Case {
		const char *what;
		Module module;
		// Run in order on the same module first, to set up a view, a position or old results that
		// the checked call must use or overwrite.
		std::vector<Call> before;
		Call call;
		int32 result;
		// Result variables from 108 on.
		std::vector<int32> vars;
	} cases[] = {
		{"race: atan2 in degrees, scale 0 taken as 1", kRace, {}, {1003, {1, 0, 0}}, 1, {90}},
		{"race: atan2 scaled", kRace, {}, {1003, {1, 2, 10}}, 1, {265}},
		{"race: atan2 beyond 32 bits saturates", kRace, {}, {1003, {1, 0, INT_MAX}}, 1, {INT_MAX}},
		{"race: square root truncated", kRace, {}, {1004, {2, 0}}, 1, {1}},
		{"race: square root scaled", kRace, {}, {1004, {49, 3}}, 1, {21}},
		{"race: square root of a negative is NaN, which gives 0", kRace, {}, {1004, {-4, 0}}, 1, {0}},
		{"race: polar with a zero divisor uses angle 0", kRace, {}, {1103, {5, 0, 7}}, 1, {0, 7}},
		{"race: polar at 45 degrees", kRace, {}, {1103, {90, 2, 100}}, 1, {70, 70}},
		{"race: polar of the lowest value by -1 wraps", kRace, {}, {1103, {INT_MIN, -1, 0}}, 1, {0, 0}},
		{"race: reflect on the normal (0, 1)", kRace, {}, {1140, {3, -4, 0, 1}}, 1, {2, 3}},
		{"race: reflect on a normal pointing down", kRace, {}, {1140, {3, 4, 0, -1}}, 1, {2, -4}},
		{"race: set view", kRace, {}, setView(0), 1, {5, 5, -100, 100, -17, 17}},
		{"race: set view at scale 2", kRace, {}, setView(0, 2), 1, {10, 10, -100, 100, 167, -167}},
		{"race: the view's factors", kRace, {setView(0, 2)}, {1110, {}}, 1, {10, 10, 2}},
		{"race: a point ahead maps by its angles", kRace, {setView(0)}, {1120, {10, 100, 10}}, 1, {9, 20}},
		{"race: a point above the view", kRace, {setView(0)}, {1120, {0, 110, 10}}, 1, {0, 29}},
		{"race: a point seen from a turned view", kRace, {{1100, {0, 100, 0, 0, 45, 0, 256, 200, 64, 40, 1}}},
		 {1120, {10, 100, 0}}, 1, {33, 56}},
		{"race: set angles turns the view", kRace, {{1100, {0, 100, 0, 0, 0, 0, 256, 200, 64, 40, 1}}, {1101, {0, 45, 0}}},
		 {1120, {10, 100, 0}}, 1, {33, 56}},
		{"race: set position unchanged gives the unit scale", kRace, {setView(0, 4)}, {1102, {0, 400, 0}}, 4, {}},
		{"race: set position at scale 1, as the game's first call", kRace, {setView(0), {1102, {0, 7, 0}}},
		 {1102, {0, 7, 0}}, 1, {}},
		{"race: set position that moves gives 1", kRace, {setView(0, 4)}, {1102, {8, 400, 0}}, 1, {}},
		{"race: the moved position maps from there", kRace, {setView(0), {1102, {0, 100, -10}}},
		 {1120, {10, 100, 0}}, 1, {9, 20}},
		{"race: turn a point in the plane", kRace, {setView(0)}, {1130, {30, 10, 20}}, 1, {18, 12}},
		{"race: before the view is set the scale is 0", kRace, {}, {1130, {30, 10, 20}}, 1, {0, 0}},
		{"race: an unknown operation does nothing", kRace, {}, {1005, {1, 2}}, 0, {kUnset}},

		{"football: two-point mapping", kFootball, {}, {1004, {2, 1, 10, 12, 21, 20, 3, 4}}, 1, {17, 6, 2, 1}},
		{"football: forward transform", kFootball, {}, {1006, {100, 200, 0}}, 1, {60, 590}},
		{"football: inverse transform", kFootball, {}, {1010, {60, 590}}, 1, {93, 207}},
		{"football: paired formula, near", kFootball, {}, {1007, {0, 100, 100}}, 1, {46, 432}},
		{"football: paired formula, far", kFootball, {}, {1007, {0, 1000, 100}}, 1, {305, 432}},
		{"football: paired formula negates the lowest value by wrapping", kFootball, {}, {1007, {0, 1000, INT_MIN}},
		 1, {-304942358, 1030792631}},
		{"football: a vector within the limit stays", kFootball, {}, {1022, {0, 0, 0, 3, 4, 0, 10}}, 1, {3, 4, 0}},
		{"football: a vector beyond the limit shrinks", kFootball, {}, {1022, {0, 0, 0, 3, 4, 0, 2}}, 1, {1, 1, 0}},
		{"football: a vector's difference wraps in 32 bits", kFootball, {}, {1022, {-1, 0, 0, INT_MAX, 0, 0, 100}},
		 1, {-100, 0, 0}},
		{"football: a line that misses clears the four variables", kFootball, {{1007, {0, 100, 100}}, {1006, {1, 1, 1}}},
		 {1023, {0, 0, 10, 0, 0, 50, 5}}, 1, {0, 0, 0, 0}},
		{"football: a level line through a circle", kFootball, {}, {1023, {0, 0, 10, 0, 0, 3, 5}}, 1, {4, 0, -4, 0}},
		{"football: both crossings ahead of the start come nearest first", kFootball, {},
		 {1023, {-10, 0, 10, 0, 0, 3, 5}}, 1, {-4, 0, 4, 0}},
		{"football: a sloped line through a circle", kFootball, {}, {1023, {0, 0, 10, 10, 0, 0, 5}}, 1, {3, 3, -3, -3}},
		{"football: clear", kFootball, {{1004, {2, 1, 10, 12, 21, 20, 3, 4}}}, {1024, {}}, 1, {0, 0, 0, 0}},
		{"football: an operation it knows to skip", kFootball, {}, {1500, {1}}, 0, {kUnset}},

		{"soccer: scaled sine of radians", kSoccer, {}, {1001, {10, 1}}, 8, {kUnset}},
		{"soccer: product with variable 2", kSoccer, {{0, {-4}}}, {1002, {3}}, -12, {kUnset}},
		{"soccer: the product wraps in 32 bits", kSoccer, {{0, {0x10000}}}, {1002, {0x10001}}, 0x10000, {kUnset}},
		{"soccer: two-point mapping", kSoccer, {}, {1004, {2, 1, 10, 12, 21, 20, 3, 4}}, 1, {17, 6, 2, 1}},
		{"soccer: two-point mapping through one column divides by zero", kSoccer, {},
		 {1004, {0, 0, 5, 1, 1, 5, 1, 1}}, 1, {0, 0, INT_MAX, INT_MAX}},
		{"soccer: an unknown operation", kSoccer, {}, {1003, {1}}, 0, {kUnset}},

		{"funshop: an unknown operation", kFunshop, {}, {1006, {1}}, 0, {kUnset}},
		{"base: any operation", kBase, {}, {1100, {1, 2, 3}}, 1, {kUnset}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// A new rig for each row keeps the view, scale and variables of one row out of the next.
		LogicRig r(c.module);
		// Six variables are preset because the set-view operation, the one with the most results
		// here, fills 108 to 113.
		for (int v = 108; v <= 113; v++)
			r.var(v) = kUnset;
		for (const Call &b : c.before) {
			// Operation 0 stands for the game setting variable 2.
			if (b.op == 0)
				r.var(2) = b.args[0];
			else
				r.call(b);
		}
		EXPECT_EQ(c.result, r.call(c.call));
		// Only the variables a row lists are compared; an empty list checks the return value
		// alone.
		for (int i = 0; i < (int)c.vars.size(); i++)
			EXPECT_EQ(c.vars[i], r.var(108 + i)) << "variable " << 108 + i;
	}
}

// Operation 1005 changes x and y by percentages: with -25 and 10, x = 3 becomes 2.25, stored as 2,
// and y = 5 becomes 5.5, stored as 6. Operation 1004 turns the shape and then moves its bounding
// box to the origin, even at angle 0. The 20 x 10 rectangle turned by 90 degrees therefore covers
// 0 to 10 across and 0 to 20 down.
TEST(KlermLogicHE, ShapesTurnAndScaleInTheirArray) {
	struct Case {
		const char *what;
		Call call;
		std::vector<int32> before, after;
	} cases[] = {
		{"scaled by half its width", {1005, {kShape, 50, 0}}, {10, 10, 20, 10, 20, 20, 10, 20}, {15, 10, 30, 10, 30, 20, 15, 20}},
		{"scaled down and rounded", {1005, {kShape, -25, 10}}, {1, 3, 3, 3, 3, 5, 1, 5}, {1, 3, 2, 3, 2, 6, 1, 6}},
		{"not turned", {1004, {kShape, 0}}, {0, 0, 10, 0, 10, 10, 0, 10}, {0, 0, 10, 0, 10, 10, 0, 10}},
		{"not turned, moved to the origin", {1004, {kShape, 0}}, {30, 40, 40, 40, 40, 50, 30, 50}, {0, 0, 10, 0, 10, 10, 0, 10}},
		{"a quarter turn: each corner takes the next one's place", {1004, {kShape, 90}}, {0, 0, 10, 0, 10, 10, 0, 10},
		 {10, 0, 10, 10, 0, 10, 0, 0}},
		{"a rectangle turned a quarter", {1004, {kShape, 90}}, {0, 0, 20, 0, 20, 10, 0, 10}, {10, 0, 10, 20, 0, 20, 0, 0}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		LogicRig r(kFunshop);
		r.putShape(c.before);
		// Taken before the call, which replaces this number in the variable with the shape's.
		const int32 scriptArray = r.var(kArrayVar);
		EXPECT_EQ(0, r.call(c.call));
		// The selector named the array, and stays in the variable.
		EXPECT_EQ(r.shapeArray, r.var(kArrayVar));
		EXPECT_EQ(c.after, r.arrayRow(r.shapeArray));
		// The script's array must still be all zeros, which shows the operation wrote only to the
		// array its argument named.
		EXPECT_EQ(std::vector<int32>(8, 0), r.arrayRow(scriptArray));
	}
}

TEST(KlermLogicHE, TheArrayReadOperationReadsTheShapeArray) {
	for (Module m : {kFootball, kSoccer}) {
		LogicRig r(m);
		r.putShape({1, 2, 3, 4, 5, 6, 7, -8});
		// Row 0, column 526 holds the last of the eight values; a negative one shows that the sign
		// survives the read.
		EXPECT_EQ(-8, r.call({8221968, {kShape, 0, kFirstCorner + 7}}));
		EXPECT_EQ(r.shapeArray, r.var(kArrayVar));
	}
}

// EXPECT_DEATH runs its statement in a child process, so the rig here stays usable after each
// fatal call.
TEST(KlermLogicHEDeathTest, AShapeWithoutCrossingDiagonalsOrSelectorIsFatal) {
	LogicRig r(kFunshop);
	// All four corners lie on y = 0, so both diagonals run along the same line and have no single
	// crossing point.
	r.putShape({0, 0, 10, 0, 20, 0, 30, 0});
	EXPECT_DEATH(r.call({1004, {kShape, 45}}), "LogicHEfunshop::op_1004: Your shape has defied the laws of physics");
	// With the last two corners swapped, the diagonals become the vertical lines x = 0 and x = 10,
	// which never meet.
	r.putShape({0, 0, 10, 0, 0, 10, 10, 10});
	EXPECT_DEATH(r.call({1004, {kShape, 45}}), "Your shape has defied the laws of physics");

	// A proper square, so that the missing selector variable is the only cause left for the next
	// failure.
	r.putShape({0, 0, 10, 0, 10, 10, 0, 10});
	r.engine()->VAR_U32_ARRAY_UNK = 0xFF;
	EXPECT_DEATH(r.call({1005, {kShape, 10, 10}}), "Illegal access to variable .*VAR_U32_ARRAY_UNK");
}

TEST(KlermLogicHE, SegmentsCrossAtTheRoundedPoint) {
	struct Case {
		int32 x1, y1, x2, y2, x3, y3, x4, y4;
		// 0 means no crossing, 1 a crossing at x, y, and 2 that both segments lie on one line,
		// even if they don't touch. A row with -1 only checks that the call returns.
		int result, x, y;
	} cases[] = {
		{0, 0, 10, 10, 0, 10, 10, 0, 1, 5, 5},
		{0, 0, 10, 0, 0, 1, 10, 1, 0, -1, -1},
		{0, 0, 10, 0, 20, 0, 30, 0, 2, -1, -1},
		// Ends touching count as crossing.
		{0, 0, 10, 0, 10, 0, 10, 10, 1, 10, 0},
		// 2/3 and 4/3 rounded to the nearest, also below zero.
		{0, 0, 1, 2, 0, 2, 2, 0, 1, 1, 1},
		{0, 0, -1, -2, 0, -2, -2, 0, 1, -1, -1},
		// Crossing lines whose segments stop short.
		{0, 0, 1, 1, 10, 0, 0, 10, 0, -1, -1},
		// Products beyond 32 bits wrap instead of trapping.
		{INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN, -1, 0, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << " " << c.x3 << "," << c.y3);
		// Preset to -1 so that the rows with result 0 or 2 also show that x and y are left
		// unwritten.
		int32 x = -1, y = -1;
		const int result = intersectSegments(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, c.x4, c.y4, x, y);
		if (c.result < 0)
			continue;
		EXPECT_EQ(c.result, result);
		EXPECT_EQ(c.x, x);
		EXPECT_EQ(c.y, y);
	}
}

TEST(KlermLogicHE, ConversionsTruncateSaturateAndTakeNaNAsZero) {
	const struct {
		double v;
		// The rounded values fit adding a half and then cutting toward zero: 2.5 gives 3, but -2.9
		// becomes -2.4 and gives -2. The crossing points above differ, as -2/3 goes to -1 there.
		int32 truncated, rounded;
	} cases[] = {
		{2.9, 2, 3}, {-2.9, -2, -2}, {-0.4, 0, 0}, {2.5, 2, 3}, {1e300, INT_MAX, INT_MAX},
		{-1e300, INT_MIN, INT_MIN}, {2147483647.5, INT_MAX, INT_MAX}, {-2147483648.9, INT_MIN, INT_MIN},
		{0.0 / 0.0, 0, 0},
	};
	for (const auto &c : cases) {
		EXPECT_EQ(c.truncated, logicTrunc(c.v)) << c.v;
		EXPECT_EQ(c.rounded, logicRound(c.v)) << c.v;
	}
}

TEST(KlermLogicHE, TheBaseModuleAndUnknownFootballOperationsLogTheCall) {
	// The debug level is global, so it is kept here and put back for the tests that follow.
	const int level = gDebugLevel;
	gDebugLevel = 0;
	struct Case {
		Module module;
		int op;
		std::vector<int32> args;
		int32 result;
		// The standard output must match exactly. A non-empty err needs only to occur in the error
		// output, while an empty one demands that nothing was written there.
		std::string out, err;
	} cases[] = {
		{kBase, 7, {}, 1, "LogicHE::dispatch(7, 0, [])\n", ""},
		{kBase, 2001, {5, -6, 7}, 1, "LogicHE::dispatch(2001, 3, [5, -6, 7])\n", ""},
		{kFootball, 4242, {1}, 0, "LogicHE::dispatch(4242, 1, [1])\n", "4242"},
		{kFootball, 1555, {1}, 0, "", ""},
		{kSoccer, 9, {2, 3}, 0, "LogicHE::dispatch(9, 2, [2, 3])\n", ""},
		{kRace, 9, {2, 3}, 0, "", ""},
		{kFunshop, 9, {2, 3}, 0, "", ""},
	};
	for (const Case &c : cases) {
		LogicRig r(c.module);
		// Capturing starts after the rig is built, so only the call's own output is compared.
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		EXPECT_EQ(c.result, r.call({c.op, c.args}));
		const std::string out = testing::internal::GetCapturedStdout();
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.out, out) << c.op;
		if (c.err.empty()) {
			EXPECT_EQ("", err) << c.op;
		} else {
			EXPECT_NE(std::string::npos, err.find(c.err)) << err;
		}
	}

	// A long list is cut at 255 characters.
	LogicRig r(kBase);
	// Each number takes 8 characters and its separator 2, so the full list would need about 1000,
	// far beyond the limit.
	std::vector<int32> many(100, -1000000);
	testing::internal::CaptureStdout();
	r.call({1, many});
	const std::string out = testing::internal::GetCapturedStdout();
	// Restored before the ASSERT below, which leaves the test on failure and would skip a later
	// restore.
	gDebugLevel = level;
	// The 255 characters kept and the line's newline.
	ASSERT_EQ(256u, out.size());
	EXPECT_EQ("LogicHE::dispatch(1, 100, [-1000000, -1000000", out.substr(0, 45));
	EXPECT_EQ('\n', out.back());
}

TEST(KlermLogicHE, MissingArgumentsReadAsZero) {
	LogicRig r(kRace);
	// These calls go to dispatch directly, because the rig's call always passes a count that
	// matches its list.
	int32 one = 1;
	// The set-view with no scale: the divisions by 0 give limits or NaN.
	EXPECT_EQ(1, r.logic->dispatch(1100, 1, &one));
	// With a count of 0 the null pointer must not be read.
	EXPECT_EQ(1, r.logic->dispatch(1140, 0, nullptr));
	EXPECT_EQ(0, r.var(108));
	LogicRig f(kFootball);
	// A negative count is taken as no arguments, although the pointer is valid: the vector and its
	// limit are all 0.
	EXPECT_EQ(1, f.logic->dispatch(1022, -3, &one));
	EXPECT_EQ(0, f.var(108));
}

TEST(KlermLogicHE, TheGameChoosesItsModule) {
	struct Case {
		int heversion;
		byte id;
		// A null name means that create gives no module: the racing game gets one at version 98
		// but none at 97.
		const char *module;
	} cases[] = {
		{98, GID_PUTTRACE, "race"}, {99, GID_FUNSHOP, "funshop"}, {100, GID_FOOTBALL, "football"},
		{98, GID_SOCCER, "soccer"}, {98, GID_HEGAME, "base"},     {97, GID_PUTTRACE, nullptr},
		{90, GID_HEGAME, nullptr},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.heversion);
		HEImageRig rig(c.heversion);
		// Has to be set before create, which picks the module by the game id.
		rig.e->_game.id = c.id;
		std::unique_ptr<LogicHE> logic(LogicHE::create((KlermEngine_v90he *)rig.e.get()));
		if (!c.module) {
			EXPECT_EQ(nullptr, logic.get());
			continue;
		}
		ASSERT_NE(nullptr, logic.get());
		const std::string module = c.module;
		// Each cast is compared with the expected name in both directions, so the base row passes
		// only if the object is none of the four derived modules.
		EXPECT_EQ(module == "race", dynamic_cast<LogicHErace *>(logic.get()) != nullptr);
		EXPECT_EQ(module == "funshop", dynamic_cast<LogicHEfunshop *>(logic.get()) != nullptr);
		EXPECT_EQ(module == "football", dynamic_cast<LogicHEfootball *>(logic.get()) != nullptr);
		EXPECT_EQ(module == "soccer", dynamic_cast<LogicHEsoccer *>(logic.get()) != nullptr);
		// The version the scripts find in VAR_U32_VERSION.
		EXPECT_EQ(1, logic->versionID());
	}
}
