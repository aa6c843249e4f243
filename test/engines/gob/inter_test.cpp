// The interpreter frame: size tags of the variables, blocks and opcode
// decoding, sub-calls, expressions and the fixed input variables.

#include <gtest/gtest.h>

#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/inter.h"
#include "engines/gob/util.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>

#include <string>
#include <vector>

namespace {

class GobInterTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::Global &g = *_rig.engine->_global;
		_variables.assign(256, 0);
		_sizes.assign(256, 0);
		for (size_t i = 0; i < _sizes.size(); i += 4)
			_sizes[i] = Gob::Inter::kSizeLong;
		g._variables = _variables.data();
		g._variableSizes = _sizes.data();
		g._variablesSize = (uint32)_variables.size();
	}
	void TearDown() override {
		Gob::Global &g = *_rig.engine->_global;
		g._variables = g._variableSizes = nullptr;
		g._variablesSize = 0;
	}

	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// The script: a byte of padding (the start means "ended"), then code.
	void load(const std::vector<byte> &code, size_t at = 1) {
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		game._totSize = (uint32)(code.size() + at);
		game._totData = new byte[game._totSize]();
		memcpy(game._totData + at, code.data(), code.size());
		_rig.engine->_global->_scriptPtr = game._totData + at;
	}

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	GobFixture::Rig _rig;
	std::vector<byte> _variables, _sizes;
};

TEST_F(GobInterTest, WritesKeepTheSizeTagsOfTheirBytes) {
	inter().writeVar16(4, 0x1234); // tag 1 at 4
	inter().writeVar32(5, 0xAABBCCDD);
	EXPECT_EQ(Gob::Inter::kSizeLong, _sizes[5]);
	EXPECT_EQ(0, _sizes[4]);
	EXPECT_EQ(0, _sizes[6]);
	EXPECT_EQ(0, _sizes[8]);
	EXPECT_EQ(0xAABBCCDDu, inter().readVar32(5));

	_sizes[11] = 7;
	inter().writeVarString(8, "abc");
	EXPECT_EQ(std::string("abc"), std::string((const char *)&_variables[8]));
	EXPECT_EQ(0, _sizes[8]);
	EXPECT_EQ(0, _sizes[10]);
	EXPECT_EQ(7, _sizes[11]);

	inter().writeVar16(13, 0xBEEF);
	EXPECT_EQ(Gob::Inter::kSizeWord, _sizes[13]);
	inter().writeVar8(14, 9); // a 16-bit value starting one byte before
	EXPECT_EQ(0, _sizes[13]);
	EXPECT_EQ(9, inter().readVar8(14));

	// Writes outside the block change nothing.
	const std::vector<byte> before = _variables;
	inter().writeVar32(254, 1);
	inter().writeVar32(-4, 1);
	inter().writeVar16(255, 1);
	inter().writeVarString(300, "x");
	EXPECT_EQ(before, _variables);
	inter().writeVarString(250, "longer than the rest");
	EXPECT_EQ(0, _variables[255]);
	EXPECT_EQ(0u, inter().readVar32(254));
}

// An interpreter that notes the function opcode each byte decodes to, as
// row.column, instead of running it.
class DecodingInter : public Gob::Inter_v1 {
public:
	explicit DecodingInter(Gob::GobEngine *vm) : Inter_v1(vm) {}
	bool executeFuncOpcode(byte i, byte j, FuncOpParams &) override {
		decoded.push_back(std::to_string(i) + "." + std::to_string(j));
		return false;
	}
	std::vector<std::string> decoded;
};

TEST_F(GobInterTest, OpcodeBytesDecodeToFuncRowsAndColumns) {
	struct Case {
		byte opcode;
		const char *func;
	} cases[] = { { 0x40, "0.4" }, { 0x4F, "0.4" }, { 0xB3, "0.11" }, { 0xC0, "4.0" },
		          { 0xF0, "1.0" },  { 0xFD, "1.13" }, { 0xE8, "2.8" },  { 0xEF, "2.15" },
		          { 0x30, "0.3" },  { 0x3F, "0.3" },  { 0xFF, "1.15" }, { 0xD0, "3.0" } };
	DecodingInter decoder(_rig.engine.get());
	Gob::Inter *const engineInter = _rig.engine->_inter;
	_rig.engine->_inter = &decoder;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.func);
		decoder.decoded.clear();
		load({ 1, 1, 3, 0, c.opcode });
		decoder.callSub(Gob::Inter::kBlockSubroutine);
		EXPECT_EQ(std::vector<std::string>({ c.func }), decoder.decoded);
		EXPECT_EQ(nullptr, _rig.engine->_global->_scriptPtr);
		EXPECT_EQ(0, decoder._endOfScript);
	}
	_rig.engine->_inter = engineInter;
}

// An interpreter that notes the goblin opcodes the goblin call hands on,
// with the parameter record it prepared for them.
class GoblinCallInter : public Gob::Inter_v1 {
public:
	explicit GoblinCallInter(Gob::GobEngine *vm) : Inter_v1(vm) {}
	void executeGoblinOpcode(int i, GoblinOpParams &params) override {
		number = i;
		seen = params;
	}
	int number = -1;
	GoblinOpParams seen;
};

TEST_F(GobInterTest, TheGoblinCallHandsOnVariable59AsTheResult) {
	GoblinCallInter spy(_rig.engine.get());
	Gob::Inter::FuncOpParams block = { 1, 1, Gob::Inter::kBlockSubroutine };
	// 2005 takes no record; 600 neither.
	for (int16 number : { 2005, 600 }) {
		SCOPED_TRACE(number);
		spy.number = -1;
		load({ (byte)(number & 0xFF), (byte)(number >> 8), 0, 0 });
		EXPECT_FALSE(spy.o1_goblinFunc(block));
		EXPECT_EQ(number, spy.number);
		EXPECT_EQ((int32 *)(void *)(_variables.data() + 59 * 4), spy.seen.resultVariable);
		EXPECT_EQ(0, spy.seen.extraValue);
		EXPECT_EQ(nullptr, spy.seen.targetObject);
	}
	// Variables too few for a variable 59: no result variable.
	_rig.engine->_global->_variablesSize = 59 * 4;
	load({ 0xD5, 0x07, 0, 0 });
	spy.o1_goblinFunc(block);
	EXPECT_EQ(2005, spy.number);
	EXPECT_EQ(nullptr, spy.seen.resultVariable);
}

TEST_F(GobInterTest, BlocksAndSubCallsEndAsTheScriptSays) {
	// A block without commands clears the pointer: no end of script.
	load({ 1, 0, 2, 0 });
	inter().callSub(Gob::Inter::kBlockSubroutine);
	EXPECT_EQ(nullptr, _rig.engine->_global->_scriptPtr);
	EXPECT_EQ(0, inter()._endOfScript);

	// The pointer at the script's start is the end of the script.
	load({ 1, 0, 2, 0 });
	_rig.engine->_global->_scriptPtr = _rig.engine->_game->_totData;
	inter().callSub(Gob::Inter::kBlockSubroutine);
	EXPECT_EQ(1, inter()._endOfScript);

	// A block running past the script's end stops there.
	load({ 1, 200, 2, 0, 0x10 });
	warningsOf([&] { inter().callSub(Gob::Inter::kBlockSubroutine); });
	EXPECT_EQ(nullptr, _rig.engine->_global->_scriptPtr);

	load({ 1, 3 }); // cut inside the block header
	inter().callSub(Gob::Inter::kBlockSubroutine);
	EXPECT_EQ(nullptr, _rig.engine->_global->_scriptPtr);

	load({ 7 });
	EXPECT_DEATH(inter().callSub(Gob::Inter::kBlockSubroutine), "Unknown block type 7 in Inter::callSub()");
}

TEST_F(GobInterTest, TheEgaReleasePausesFiveSecondsAtItsListedCommandsOnly) {
	// A block whose first command lies at 0x09F2 of "avt016.tot" and whose
	// seventh, at 0x0AF3, is the listed one: five string stores of 257
	// bytes lie before it.
	using namespace GobFixture;
	std::vector<Bytes> commands;
	for (int i = 0; i < 5; i++) {
		const std::string text(i < 3 ? 44 : 45, 'x');
		commands.push_back(cmd(0, 9, { var(50), expr({ str(text.c_str()) }) }));
	}
	commands.push_back(cmd(0, 9, { var(40), expr({ imm(7) }) }));
	const Bytes code = block(commands);
	size_t before = 4;
	for (int i = 0; i < 5; i++)
		before += commands[i].size();
	ASSERT_EQ(4u + 0x0AF3 - 0x09F2, before);

	struct Case {
		const char *what;
		uint32 features;
		const char *tot;
		size_t at;
		bool pauses;
	} cases[] = {
		{ "the EGA release", 0x41, "avt016.tot", 0x09F2 - 4, true },
		{ "the same file of the VGA release", 0x01, "avt016.tot", 0x09F2 - 4, false },
		{ "another file", 0x41, "avt017.tot", 0x09F2 - 4, false },
		{ "the block elsewhere in the file", 0x41, "avt016.tot", 0x09F2, false },
	};
	const uint32 features = _rig.engine->_features;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		load(code, c.at);
		strcpy(_rig.engine->_game->_totName, c.tot);
		_rig.engine->_features = c.features;
		inter().writeVariable(40, 0);
		const uint32 start = _rig.system->getMillis();
		inter().callSub(Gob::Inter::kBlockSubroutine);
		const uint32 took = _rig.system->getMillis() - start;
		EXPECT_EQ(7u, inter().variable(40)) << "the command still runs";
		if (c.pauses)
			EXPECT_GE(took, 5000u);
		else
			EXPECT_LT(took, 1000u);
	}
	_rig.engine->_features = features;
}

TEST_F(GobInterTest, ExpressionResultsAndConditions) {
	struct Case {
		std::vector<byte> code;
		byte kind;
		int16 value;
		bool condition;
	} cases[] = {
		{ { 19, 0x70, 0x11, 0x01, 0x00, 99 }, 20, 4464, true },      // 70000: its low 16 bits
		{ { 20, 0, 0, 99 }, 20, 0, false },
		{ { 22, 'a', 0, 99 }, 22, 0, false },                       // a string is no condition
		{ { 20, 1, 0, 36, 20, 1, 0, 99 }, 24, 1, true },
		{ { 20, 1, 0, 36, 20, 2, 0, 99 }, 23, 0, false },
	};
	for (const Case &c : cases) {
		load(c.code);
		int16 value = -99;
		EXPECT_EQ(c.kind, inter().evalExpr(&value));
		EXPECT_EQ(c.value, value);
		load(c.code);
		EXPECT_EQ(c.condition, inter().evalBoolResult());
	}
	load({ 11, 99 }); // a lone not: the value stays
	int16 value = -99;
	inter().evalExpr(&value);
	EXPECT_EQ(-99, value);
}

TEST_F(GobInterTest, KeysMouseAndTimeReachTheirVariables) {
	struct Case {
		int16 key;
		int16 stored;
		bool clears;
	} cases[] = {
		{ 0x1C0D, 13, true }, { 0x3B00, 0x3B00, true }, { 0, 0, false }, { 0x4800, 11, true }, { 0x011B, 27, true },
		{ 0x0E08, 25, true }, { 0x5300, 26, true }, { 0x4B00, 8, true },
	};
	for (const Case &c : cases) {
		_rig.engine->_util->addKeyToBuffer('q');
		inter().storeKey(c.key);
		EXPECT_EQ((uint32)(int32)c.stored, inter().variable(0)) << c.key;
		EXPECT_EQ(c.clears, _rig.engine->_util->keyBufferEmpty()) << c.key;
		_rig.engine->_util->clearKeyBuf();
	}

	_rig.engine->_global->_interMouseX = 17;
	_rig.engine->_global->_interMouseY = -2;
	_rig.engine->_game->_buttonState = 2;
	_rig.engine->_game->_startTime = 100;
	_rig.system->setMillis(350);
	inter().storeKey(0);
	EXPECT_EQ(17u, inter().variable(2));
	EXPECT_EQ(0xFFFFFFFEu, inter().variable(3));
	EXPECT_EQ(2u, inter().variable(4));
	EXPECT_EQ(250u, inter().variable(12));

	inter().renewTimeInVars();
	EXPECT_GE(inter().variable(5), 2000u);
	EXPECT_GE(inter().variable(6), 1u);
	EXPECT_LE(inter().variable(6), 12u);
	EXPECT_EQ(0u, inter().variable(7));
}

} // End of anonymous namespace
