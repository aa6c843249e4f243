// The expression byte code of both parser versions, token by token.

#include <gtest/gtest.h>

#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/parse.h"
#include "test/engines/gob/rig.h"
#include "test/support/debug_capture.h"
#include "test/support/virtual_slot.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<byte> Code;

// Token helpers, named after what the bytes mean.
Code imm16(int v) { return { 20, (byte)(v & 0xFF), (byte)((v >> 8) & 0xFF) }; }
Code imm32(int32 v) {
	return { 19, (byte)v, (byte)(v >> 8), (byte)(v >> 16), (byte)((uint32)v >> 24) };
}
Code str(const char *s) {
	Code c = { 22 };
	c.reserve(strlen(s) + 2);
	c.insert(c.end(), s, s + strlen(s) + 1);
	return c;
}
Code var32(int index) { return { 23, (byte)index, (byte)(index >> 8) }; }
Code op(byte token) { return { token }; }
Code join(std::initializer_list<Code> parts) {
	Code all;
	for (const Code &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

class GobParseTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Global &g = *_rig.engine->_global;
		_variables.assign(400, 0);
		g._variables = _variables.data();
		g._variablesSize = (uint32)_variables.size();
	}
	void TearDown() override {
		_rig.engine->_global->_variables = nullptr;
		_rig.engine->_global->_variablesSize = 0;
	}

	// Puts code as the running script and leaves the pointer at its start.
	void load(const Code &code) {
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		game._totData = new byte[code.size() + 1];
		memcpy(game._totData, code.data(), code.size());
		game._totData[code.size()] = 0xEE;
		game._totSize = (uint32)code.size();
		_rig.engine->_global->_scriptPtr = game._totData;
	}
	size_t consumed() const {
		return _rig.engine->_global->_scriptPtr - _rig.engine->_game->_totData;
	}
	void setVar32(int index, int32 v) { memcpy(&_variables[index * 4], &v, 4); }

	GobFixture::Rig _rig;
	std::vector<byte> _variables;
};

struct ExprCase {
	const char *what;
	Code code;
	byte type;
	int32 value;       // for integer results
	const char *text;  // for string results
};

TEST_F(GobParseTest, ExpressionsOfBothVersions) {
	const ExprCase cases[] = {
		{ "5 + 3 * 2", join({ imm16(5), op(2), imm16(3), op(5), imm16(2), op(99) }), 20, 11, nullptr },
		{ "(5 + 3) * 2", join({ op(9), imm16(5), op(2), imm16(3), op(10), op(5), imm16(2), op(99) }), 20, 16, nullptr },
		{ "10 - 2 - 3", join({ imm16(10), op(3), imm16(2), op(3), imm16(3), op(99) }), 20, 5, nullptr },
		{ "1 + 2 | 4", join({ imm16(1), op(2), imm16(2), op(4), imm16(4), op(99) }), 20, 7, nullptr },
		{ "3 + 1 | 1 folds from the top", join({ imm16(3), op(2), imm16(1), op(4), imm16(1), op(99) }), 20, 4, nullptr },
		{ "-7 * 3", join({ op(1), imm16(7), op(5), imm16(3), op(99) }), 20, -21, nullptr },
		{ "7 / 0", join({ imm16(7), op(6), imm16(0), op(99) }), 20, 0, nullptr },
		{ "7 % 0", join({ imm16(7), op(7), imm16(0), op(99) }), 20, 0, nullptr },
		{ "-7 / 2 truncates", join({ op(1), imm16(7), op(6), imm16(2), op(99) }), 20, -3, nullptr },
		{ "2 + 3 < 6", join({ imm16(2), op(2), imm16(3), op(32), imm16(6), op(99) }), 24, 0, nullptr },
		{ "5 >= 6", join({ imm16(5), op(35), imm16(6), op(99) }), 23, 0, nullptr },
		{ "not 5", join({ op(11), imm16(5), op(99) }), 23, 0, nullptr },
		{ "not 0", join({ op(11), imm16(0), op(99) }), 23, 0, nullptr },
		{ "a lone not", join({ op(11), op(99) }), 10, 0, nullptr },
		{ "0 or 5 keeps the left value", join({ imm16(0), op(30), imm16(5), op(99) }), 20, 0, nullptr },
		{ "1 or x skips the rest", join({ imm16(1), op(30), imm16(9), op(2), imm16(1), op(99) }), 24, 0, nullptr },
		// The and-also copies only the right operand's kind.
		{ "(1 or x) and 0", join({ op(9), imm16(1), op(30), imm16(9), op(10), op(31), imm16(0), op(99) }), 20, 0, nullptr },
		{ "(0 and x) or 3 > 2", join({ op(9), imm16(0), op(31), imm16(9), op(10), op(30), imm16(3), op(34), imm16(2), op(99) }), 24, 0, nullptr },
		// A not in front of a group that short-circuits applies to the group.
		{ "not (1 or x)", join({ op(11), op(9), imm16(1), op(30), imm16(9), op(10), op(99) }), 23, 0, nullptr },
		{ "not (0 and x)", join({ op(11), op(9), imm16(0), op(31), imm16(9), op(10), op(99) }), 24, 0, nullptr },
		{ "not (1 or x) or 2 > 1",
		  join({ op(11), op(9), imm16(1), op(30), imm16(9), op(10), op(30), imm16(2), op(34), imm16(1), op(99) }), 24, 0,
		  nullptr },
		{ "32-bit 70000 + 1", join({ imm32(70000), op(2), imm16(1), op(99) }), 20, 70001, nullptr },
		// Sums and differences past the 32-bit range wrap.
		{ "largest + 1 wraps", join({ imm32(0x7FFFFFFF), op(2), imm16(1), op(99) }), 20, (int32)0x80000000, nullptr },
		{ "smallest - 1 wraps", join({ imm32((int32)0x80000000), op(3), imm16(1), op(99) }), 20, 0x7FFFFFFF, nullptr },
		{ "largest + 1 < 0, folded before the comparison",
		  join({ imm32(0x7FFFFFFF), op(2), imm16(1), op(32), imm16(0), op(99) }), 24, 0, nullptr },
		{ "smallest - 1 > 0, folded before the comparison",
		  join({ imm32((int32)0x80000000), op(3), imm16(1), op(34), imm16(0), op(99) }), 24, 0, nullptr },
		{ "sqrt 10", join({ { 29, 0 }, imm16(10), op(10), op(99) }), 20, 3, nullptr },
		{ "sqrt 0", join({ { 29, 1 }, imm16(0), op(10), op(99) }), 20, 0, nullptr },
		{ "square 300", join({ { 29, 5 }, imm16(300), op(10), op(99) }), 20, 90000, nullptr },
		{ "abs -4", join({ { 29, 7 }, op(1), imm16(4), op(10), op(99) }), 20, 4, nullptr },
		{ "random 0", join({ { 29, 10 }, imm16(0), op(10), op(99) }), 20, 0, nullptr },
		{ "a literal", join({ str("goblin"), op(99) }), 22, 0, "goblin" },
		{ "concatenation", join({ str("gob"), op(2), str("lins"), op(99) }), 22, 0, "goblins" },
		{ "variable 3 (set to 42) * 2", join({ var32(3), op(5), imm16(2), op(99) }), 20, 84, nullptr },
		{ "\"abc\" < \"abd\"", join({ str("abc"), op(32), str("abd"), op(99) }), 24, 0, nullptr },
	};
	for (const ExprCase &c : cases) {
		for (int version = 1; version <= 2; version++) {
			std::unique_ptr<Gob::Parse> parse(version == 1 ? (Gob::Parse *)new Gob::Parse_v1(_rig.engine.get())
			                                               : new Gob::Parse_v2(_rig.engine.get()));
			setVar32(3, 42);
			load(c.code);
			_rig.engine->_global->_resultValue = -12345;
			byte type = 0;
			parse->parseExpr(99, &type);
			EXPECT_EQ(c.type, type) << c.what << " (version " << version << ")";
			EXPECT_EQ(c.code.size(), consumed()) << c.what << " (version " << version << ")";
			if (c.type == 20) {
				EXPECT_EQ(c.value, _rig.engine->_global->_resultValue) << c.what << " (version " << version << ")";
			}
			if (c.text) {
				EXPECT_STREQ(c.text, _rig.engine->_global->_resultString) << c.what;
			}
		}
	}
}

TEST_F(GobParseTest, TheVersionsDifferInTokensAndCaseAndStringCompares) {
	Gob::Parse_v1 v1(_rig.engine.get());
	Gob::Parse_v2 v2(_rig.engine.get());
	struct Case {
		const char *what;
		Code code;
		byte type1, type2;
	} cases[] = {
		{ "\"Gob\" == \"gob\"", join({ str("Gob"), op(36), str("gob"), op(99) }), 23, 23 },
		{ "\"Gob\" != \"gob\"", join({ str("Gob"), op(37), str("gob"), op(99) }), 24, 23 },
		{ "\"a\" != \"b\"", join({ str("a"), op(37), str("b"), op(99) }), 24, 24 },
	};
	for (const Case &c : cases) {
		byte type = 0;
		load(c.code);
		v1.parseExpr(99, &type);
		EXPECT_EQ(c.type1, type) << c.what;
		load(c.code);
		v2.parseExpr(99, &type);
		EXPECT_EQ(c.type2, type) << c.what;
	}

	// A comparison leaves its left string in the result string.
	load(join({ str("left"), op(36), str("right"), op(99) }));
	v2.parseExpr(99, nullptr);
	EXPECT_STREQ("left", _rig.engine->_global->_resultString);

	// Version 2's 8-bit variable and its character index.
	_variables[8] = 0xFF;
	load({ 18, 8, 0, 99 });
	byte type;
	v2.parseExpr(99, &type);
	EXPECT_EQ(-1, _rig.engine->_global->_resultValue);
	load({ 25, 2, 0, 13, 20, 0, 0, 12, 99 });
	v2.parseExpr(99, &type);
	EXPECT_EQ(20, type);
	EXPECT_EQ(255, _rig.engine->_global->_resultValue);

	// An empty expression: version 2 answers integer 0.
	load({ 99 });
	_rig.engine->_global->_resultValue = 77;
	v2.parseExpr(99, &type);
	EXPECT_EQ(20, type);
	EXPECT_EQ(0, _rig.engine->_global->_resultValue);
}

TEST_F(GobParseTest, AComparisonWithAJoinedStringOnItsRightComparesTheJoinedString) {
	// The joined string on the right lives in the result string, where the
	// comparison also puts its left string: the right one must be read
	// before it is overwritten.
	const Code bc = join({ str("b"), op(2), str("c") });
	const Code bcInParentheses = join({ op(9), bc, op(10) });
	struct Case {
		const char *what;
		Code code;
		byte type;
		const char *left;
	} cases[] = {
		{ "\"a\" == \"b\" + \"c\"", join({ str("a"), op(36), bc, op(99) }), 23, "a" },
		{ "\"bc\" == \"b\" + \"c\"", join({ str("bc"), op(36), bc, op(99) }), 24, "bc" },
		{ "\"a\" != \"b\" + \"c\"", join({ str("a"), op(37), bc, op(99) }), 24, "a" },
		{ "\"a\" < \"b\" + \"c\"", join({ str("a"), op(32), bc, op(99) }), 24, "a" },
		{ "\"bb\" < \"b\" + \"c\"", join({ str("bb"), op(32), bc, op(99) }), 24, "bb" },
		{ "\"bb\" >= \"b\" + \"c\"", join({ str("bb"), op(35), bc, op(99) }), 23, "bb" },
		{ "\"a\" == (\"b\" + \"c\")", join({ str("a"), op(36), bcInParentheses, op(99) }), 23, "a" },
		{ "\"bc\" == (\"b\" + \"c\")", join({ str("bc"), op(36), bcInParentheses, op(99) }), 24, "bc" },
	};
	for (const Case &c : cases) {
		for (int version = 1; version <= 2; version++) {
			std::unique_ptr<Gob::Parse> parse(version == 1 ? (Gob::Parse *)new Gob::Parse_v1(_rig.engine.get())
			                                               : new Gob::Parse_v2(_rig.engine.get()));
			load(c.code);
			byte type = 0;
			parse->parseExpr(99, &type);
			EXPECT_EQ(c.type, type) << c.what << " (version " << version << ")";
			EXPECT_EQ(c.code.size(), consumed()) << c.what << " (version " << version << ")";
			// The comparison still leaves its left string in the result string.
			EXPECT_STREQ(c.left, _rig.engine->_global->_resultString) << c.what << " (version " << version << ")";
		}
	}
}

TEST_F(GobParseTest, ValueExpressionsWrapAtSixteenBits) {
	Gob::Parse_v1 v1(_rig.engine.get());
	Gob::Parse_v2 v2(_rig.engine.get());
	struct Case {
		const char *what;
		Code code;
		int16 value;
	} cases[] = {
		{ "70000", join({ imm32(70000), op(99) }), 4464 },
		{ "5 + 3 * 2", join({ imm16(5), op(2), imm16(3), op(5), imm16(2), op(99) }), 11 },
		{ "(5 + 3) * 2", join({ op(9), imm16(5), op(2), imm16(3), op(10), op(5), imm16(2), op(99) }), 16 },
		{ "-3 - 4", join({ op(1), imm16(3), op(3), imm16(4), op(99) }), -7 },
		{ "300 * 300", join({ imm16(300), op(5), imm16(300), op(99) }), (int16)(90000 & 0xFFFF) },
		{ "9 / 0", join({ imm16(9), op(6), imm16(0), op(99) }), 0 },
		{ "abs -9", join({ { 29, 7 }, op(1), imm16(9), op(10), op(99) }), 9 },
		{ "variable 3", join({ var32(3), op(99) }), 42 },
	};
	for (const Case &c : cases) {
		for (Gob::Parse *parse : { (Gob::Parse *)&v1, (Gob::Parse *)&v2 }) {
			setVar32(3, 42);
			load(c.code);
			EXPECT_EQ(c.value, parse->parseValExpr(99)) << c.what;
			EXPECT_EQ(c.code.size(), consumed()) << c.what;
		}
	}

	// A function's result is left in the result integer here too.
	for (Gob::Parse *parse : { (Gob::Parse *)&v1, (Gob::Parse *)&v2 }) {
		load(join({ { 29, 7 }, op(1), imm16(9), op(10), op(2), imm16(1), op(99) }));
		EXPECT_EQ(10, parse->parseValExpr(99));
		EXPECT_EQ(9, _rig.engine->_global->_resultValue);
	}
}

TEST_F(GobParseTest, VariableIndexesArraysAndSkipping) {
	Gob::Parse_v2 v2(_rig.engine.get());
	struct Case {
		const char *what;
		Code code;
		int16 offset;
	} cases[] = {
		{ "32-bit 7", { 23, 7, 0 }, 28 },
		{ "string 2 char 3", { 25, 2, 0, 13, 20, 3, 0, 12 }, 11 },
		{ "32-bit array 1 [2][1] of 3x4", { 26, 1, 0, 2, 3, 4, 20, 2, 0, 12, 20, 1, 0, 12 }, (1 + 2 * 4 + 1) * 4 },
		{ "16-bit 5", { 17, 5, 0 }, 10 },
		{ "8-bit 5", { 18, 5, 0 }, 5 },
		{ "a negative index", { 23, 0xFF, 0xFF }, -4 },
		{ "no variable", { 20, 1, 0 }, 0 },
	};
	for (const Case &c : cases) {
		load(c.code);
		EXPECT_EQ(c.offset, v2.parseVarIndex()) << c.what;
	}

	// Skipping stops at the matching parenthesis, past nested pairs.
	const Code nested = join({ op(9), imm16(1), op(10), op(2), op(9), str("x"), op(10), op(10), imm16(5), op(99) });
	load(nested);
	v2.skipExpr(10);
	EXPECT_EQ(nested.size() - 4, consumed());

	// Version 1 knows the 32-bit and string variables only; the later
	// tokens name no variable and take only their own byte.
	Gob::Parse_v1 v1(_rig.engine.get());
	const Code v1Cases[] = { { 17, 5, 0 }, { 18, 5, 0 }, { 24, 5, 0 }, { 16, 5, 0, 1, 3, 20, 1, 0, 12 } };
	for (const Code &c : v1Cases) {
		load(c);
		EXPECT_EQ(0, v1.parseVarIndex()) << (int)c[0];
		EXPECT_EQ(1u, consumed()) << (int)c[0];
	}
	load({ 25, 2, 0, 13, 20, 3, 0, 12 });
	EXPECT_EQ(11, v1.parseVarIndex());

	// References keep their kind in the top four bits and come back to the
	// same address; an unknown kind or an offset past 28 bits is fatal.
	Gob::Global &g = *_rig.engine->_global;
	load({ 99 });
	const int32 inVars = v2.encodePtr(g._variables + 12, 1);
	EXPECT_EQ(0x1000000C, inVars);
	EXPECT_EQ(g._variables + 12, v2.decodePtr(inVars));
	EXPECT_EQ((byte *)g._resultString + 3, v2.decodePtr(v2.encodePtr((byte *)g._resultString + 3, 2)));
	EXPECT_EQ(_rig.engine->_game->_totData, v2.decodePtr(v2.encodePtr(_rig.engine->_game->_totData, 0)));
	EXPECT_DEATH(v2.encodePtr(g._variables, 3), "Unknown pointer type");
	EXPECT_DEATH(v2.encodePtr(g._variables + 0x10000000, 1), "offset & 0xF0000000");
	EXPECT_DEATH(v2.decodePtr(3 << 28), "Unknown pointer type");
	EXPECT_DEATH(v2.decodePtr((int32)0x80000000), "Unknown pointer type");
}

TEST_F(GobParseTest, BadScriptsEndSafely) {
	Gob::Parse_v2 v2(_rig.engine.get());
	byte type;
	const Code cases[] = {
		{ 22, 'a', 'b' },                   // an unterminated literal
		{ 19, 1 },                          // a cut-off immediate
		{ 23, 0x00, 0x40, 99 },             // a variable far outside the block
		Code(40, 9),                        // more parentheses than the stack holds
		Code(200, 29),                      // functions nested without end
		{ 26, 0, 0, 255 },                  // 255 dimensions, no sizes
		{ 9, 9, 9 },                        // no stop token
	};
	for (const Code &c : cases) {
		load(c);
		v2.parseExpr(99, &type);
		EXPECT_LE(consumed(), c.size());
		load(c);
		v2.parseValExpr(99);
		EXPECT_LE(consumed(), c.size());
		load(c);
		v2.skipExpr(10);
		EXPECT_LE(consumed(), c.size());
	}
	// Concatenations beyond 200 bytes stop at the result string's end.
	Code longText = str(std::string(150, 'x').c_str());
	load(join({ longText, op(2), longText, op(99) }));
	v2.parseExpr(99, &type);
	EXPECT_EQ(199u, strlen(_rig.engine->_global->_resultString));
}

} // End of anonymous namespace

namespace {

TEST_F(GobParseTest, AStringKindWithoutItsReferenceReadsAsEmpty) {
	// A comparison keeps its left value under the false kind, and or-else
	// then copies the string kind onto it: the value names no reference.
	Gob::Parse_v2 v2(_rig.engine.get());
	load(join({ imm32(0x30000000), op(36), imm16(5), op(30), str("x"), op(99) }));
	strcpy(_rig.engine->_global->_resultString, "old");
	byte type;
	v2.parseExpr(99, &type);
	EXPECT_EQ(22, type);
	EXPECT_STREQ("", _rig.engine->_global->_resultString);
	EXPECT_LT(strlen(_rig.engine->_global->_resultString), 200u);
}

} // End of anonymous namespace

namespace {

// The evaluation stacks hold 20 entries: an expression that fills all of
// them, the last one included, is evaluated whole.
TEST_F(GobParseTest, AnExpressionThatFillsAllTwentyStackEntriesIsEvaluatedWhole) {
	Gob::Parse_v1 v1(_rig.engine.get());
	Gob::Parse_v2 v2(_rig.engine.get());
	// Ten terms and nine additive operators wait on the stack until the
	// end token arrives in the twentieth entry.
	Code sum;
	for (int term = 1; term <= 10; term++) {
		if (term > 1)
			sum = join({ sum, op(2) });
		sum = join({ sum, imm16(term) });
	}
	sum = join({ sum, op(99) });
	// Eighteen opening parentheses, the value, and the first closing one
	// read in the twentieth entry.
	Code nested = join({ Code(18, 9), imm16(7), Code(18, 10), op(99) });
	struct Case {
		const char *what;
		Code code;
		int32 value;
	} cases[] = { { "1 + 2 + ... + 10", sum, 55 }, { "((((...7...))))", nested, 7 } };
	for (const Case &c : cases) {
		for (Gob::Parse *parse : { (Gob::Parse *)&v1, (Gob::Parse *)&v2 }) {
			const int version = parse == &v1 ? 1 : 2;
			load(c.code);
			byte type = 0;
			_rig.engine->_global->_resultValue = -1;
			parse->parseExpr(99, &type);
			EXPECT_EQ(20, type) << c.what << " (version " << version << ")";
			EXPECT_EQ(c.value, _rig.engine->_global->_resultValue) << c.what << " (version " << version << ")";
			EXPECT_EQ(c.code.size(), consumed()) << c.what << " (version " << version << ")";
			load(c.code);
			EXPECT_EQ(c.value, parse->parseValExpr(99)) << c.what << " (version " << version << ")";
			EXPECT_EQ(c.code.size(), consumed()) << c.what << " (version " << version << ")";
		}
	}
}

} // End of anonymous namespace

namespace {

// A reference whose offset needs more than 28 bits stops with the check's
// condition, the source file and the line.
TEST_F(GobParseTest, AnOffsetBeyondTwentyEightBitsFailsWithTheCheckAndItsSourceFile) {
	Gob::Parse_v2 v2(_rig.engine.get());
	const uintptr_t base = (uintptr_t)_rig.engine->_global->_variables;
	const byte *far = (const byte *)(base + 0x10000000u);
	EXPECT_DEATH(v2.encodePtr(far, 1), "Assertion failed \\(offset & 0xF0000000\\) == 0 \\([^,]*parse\\.cpp, [0-9]+\\)");
}

} // End of anonymous namespace

namespace {

TEST_F(GobParseTest, AValueExpressionOpeningWithAnAdditiveOperatorFoldsItIntoTheFirstEntry) {
	// The operator takes the bottom entry, whose value starts at 0, so the
	// operand is added to, taken from or or-ed into 0 when the end comes.
	Gob::Parse_v2 v2(_rig.engine.get());
	struct Case {
		const char *what;
		Code code;
		int16 value;
	} cases[] = {
		{ "+ 5", join({ op(2), imm16(5), op(99) }), 5 },
		{ "- 5", join({ op(3), imm16(5), op(99) }), -5 },
		{ "or 6", join({ op(4), imm16(6), op(99) }), 6 },
	};
	for (const Case &c : cases) {
		load(c.code);
		EXPECT_EQ(c.value, v2.parseValExpr(99)) << c.what;
		EXPECT_EQ(c.code.size(), consumed()) << c.what;
	}
}

} // End of anonymous namespace

namespace {

TEST_F(GobParseTest, OnlyAStoreTargetReportsTheCharacterIndexItReads) {
	// The "Parser" channel names the character index of a store target; an
	// evaluated string operand picks its byte without a line of its own.
	Gob::Parse_v1 v1(_rig.engine.get());
	Gob::Parse_v2 v2(_rig.engine.get());
	const Code target = { 25, 2, 0, 13, 20, 3, 0, 12 };
	const Code operand = join({ target, op(99) });
	// Element 1 of a string array of 4, character 3.
	const Code arrayTarget = { 28, 1, 0, 1, 4, 20, 1, 0, 12, 13, 20, 3, 0, 12 };
	const Code arrayOperand = join({ arrayTarget, op(99) });
	struct Case {
		const char *what;
		Gob::Parse *parse;
		std::function<void(Gob::Parse &)> evaluate;
		const Code *code;
		bool reported;
	} cases[] = {
		{ "version 1 store target", &v1, [](Gob::Parse &p) { p.parseVarIndex(); }, &target, true },
		{ "version 2 store target", &v2, [](Gob::Parse &p) { p.parseVarIndex(); }, &target, true },
		{ "version 1 expression", &v1, [](Gob::Parse &p) { p.parseExpr(99, nullptr); }, &operand, false },
		{ "version 2 expression", &v2, [](Gob::Parse &p) { p.parseExpr(99, nullptr); }, &operand, false },
		{ "version 1 value expression", &v1, [](Gob::Parse &p) { p.parseValExpr(99); }, &operand, false },
		{ "version 2 value expression", &v2, [](Gob::Parse &p) { p.parseValExpr(99); }, &operand, false },
		{ "version 2 array store target", &v2, [](Gob::Parse &p) { p.parseVarIndex(); }, &arrayTarget, true },
		{ "version 2 array expression", &v2, [](Gob::Parse &p) { p.parseExpr(99, nullptr); }, &arrayOperand, false },
		{ "version 2 array value expression", &v2, [](Gob::Parse &p) { p.parseValExpr(99); }, &arrayOperand, false },
	};
	for (const Case &c : cases) {
		load(*c.code);
		const std::string out = TestSupport::debugOutput(5, Gob::kDebugParser, [&] { c.evaluate(*c.parse); });
		EXPECT_EQ(c.code->size(), consumed()) << c.what;
		EXPECT_EQ(c.reported, out.find("parse subscript = 3") != std::string::npos) << c.what << ":\n" << out;
	}
}

TEST_F(GobParseTest, TheThreeParseOperationsComeFirstInTheVirtualTableAndTheDestructorsAfterThem) {
	if (!hasVirtualSlots())
		GTEST_SKIP() << "the virtual table's layout cannot be read here";
	// Both versions keep the base's layout: the three evaluations in this
	// order, then the two destructor entries.
	EXPECT_EQ(0, virtualSlot(&Gob::Parse::parseVarIndex));
	EXPECT_EQ(1, virtualSlot(&Gob::Parse::parseValExpr));
	EXPECT_EQ(2, virtualSlot(&Gob::Parse::parseExpr));
	EXPECT_EQ(0, virtualSlot(&Gob::Parse_v1::parseVarIndex));
	EXPECT_EQ(2, virtualSlot(&Gob::Parse_v2::parseExpr));
}

} // End of anonymous namespace
